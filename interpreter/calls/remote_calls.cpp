// Remote procedure calls: a database procedure declared as a routine of a transaction object and
// called like a function. The transaction's driver session block is found through the embedded-
// SQL rows (the layer above); the driver is asked for its capabilities, every argument becomes an
// 80-byte parameter record of the database interface (scalars, one-dimensional arrays, blobs,
// output parameters for by-reference arguments), the procedure runs, and the result and the
// output parameters come back into the script's values.
// Relies on the database interface's requests, the value nodes, the decimal texts of values and
// the reference-pack assignments of the operators.
#include "interpreter/interpreter.h"

#include "database/dbi/dbi.h"
#include "database/sql/sql.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr long kErrUnsupported = 20510;   // "Unsupported argument type in DLL function %s"
constexpr long kErrNoRpc = 25006;         // "Database Interface does not support Remote Procedure Calls"
constexpr long kErrNoArrays = 25007;      // "Database Interface does not support Array variables (function %s)"
constexpr long kErrEmptyBlob = 25008;     // "Blob variable for %s cannot be empty"
constexpr long kErrTooLarge = 25009;      // "Maximum %s size %ld (%ld) exceeded for %s"
constexpr long kErrNotConnected = 25708;  // "Transaction not connected"

constexpr int32_t kRequestCapabilities = 249;
constexpr int32_t kRequestNumericText = 250;

// Data type codes of the database interface's parameters.
enum : long {
    kText = 2,
    kDouble = 3,
    kLong = 5,
    kShort = 6,
    kDate = 7,
    kTime = 8,
    kDateTime = 9,
    kBlob = 15,
    kUShort = 19,
    kULong = 20,
    kReal = 21,
    kLongLong = 23
};
constexpr long kSlot = 44;             // decimal texts, dates and longlongs travel in 44-byte buffers
constexpr long kStringResult = 32767;  // the result buffer of a procedure returning text
constexpr size_t kTimeSize = 12;

// What the driver answers to the capability request.
struct Capabilities {
    unsigned short arrays, null_indicators, length_arrays, unused6, blobs, blob_limited, array_limited, unused14,
        largest_blob, largest_array, indicator_width, length_width;
};
static_assert(sizeof(Capabilities) == 24, "the capability record is 24 bytes");

// One parameter of the call, as the database interface reads it.
struct RpcParam {
    void* value;
    long indicator;  // -1 null
    long length;
    long precision;
    long type;
    unsigned char reserved20[20];
    unsigned short output;
    unsigned short array;
    unsigned short reserved44;
    unsigned short numeric_text;
    void* out_record;
    long count;
    unsigned char reserved56[4];
    void* indicators;
    void* lengths;
    unsigned char reserved68[12];
};
static_assert(sizeof(RpcParam) == 80 && offsetof(RpcParam, type) == 16 && offsetof(RpcParam, output) == 40 &&
                  offsetof(RpcParam, numeric_text) == 46 && offsetof(RpcParam, out_record) == 48 &&
                  offsetof(RpcParam, indicators) == 60 && offsetof(RpcParam, lengths) == 64,
              "the parameter record is 80 bytes");

// Where an output parameter is written back: kept by the call, not read by the driver.
struct OutRecord {
    OT_DATA_NODE* target;
    OT_REFPAK* pack;
    unsigned short type;
};

struct Call {
    obthis* s;
    DBI_SESSION* dbi;
    const char* name;
    Capabilities caps;
    bool normalise;
    shlist* list;
    std::vector<RpcParam*> params;
    std::vector<OutRecord> outs;  // parallel to params (target null for inputs)

    void* alloc(size_t bytes)
    {
        void* p = qwstg_alc(dbi->storage, bytes ? bytes : 1, dbi->subpool);
        if (p)
            std::memset(p, 0, bytes ? bytes : 1);
        return p;
    }
};

long fail(Call& c, long id)
{
    _rt_formatted_error(c.s, id, c.name);
    return 0;
}

// The value of a non-null decimal as a numeric text in a 44-byte buffer.
bool decimal_text(Call& c, RpcParam& p, const PSH_DEC* d)
{
    char* text = static_cast<char*>(c.alloc(kSlot));
    if (!text)
        return false;
    if (d) {
        ConvDecimalToAscii(text, d);
        p.precision = DecimalPrecision(d);
    }
    if (c.normalise)
        DBI_NumericString(c.dbi, text, kSlot, ',', 1, 1);
    p.value = text;
    p.length = kSlot;
    p.numeric_text = 1;
    return true;
}

template <class T>
bool put(Call& c, RpcParam& p, long type, T value, size_t bytes = sizeof(T))
{
    p.type = type;
    if (!(p.value = c.alloc(std::max(bytes, sizeof value))))
        return false;
    std::memcpy(p.value, &value, sizeof value);
    return true;
}

// A text of `length` bytes with its NUL. An output parameter's buffer is as large as a text
// result's, and its length says so: the driver writes the procedure's text into it.
bool put_text(Call& c, RpcParam& p, const char* text, long length)
{
    p.type = kText;
    const long size = p.output ? std::max(length, kStringResult) : length;
    char* copy = static_cast<char*>(c.alloc(static_cast<size_t>(size)));
    if (!copy)
        return false;
    if (text)
        std::memcpy(copy, text, static_cast<size_t>(length - 1));
    p.value = copy;
    p.length = size;
    return true;
}

bool put_time(Call& c, RpcParam& p, long type, const PSH_TIME* value)
{
    p.type = type;
    auto* record = static_cast<PSH_TIME*>(c.alloc(kSlot));
    if (!record)
        return false;
    if (value)
        *record = *value;
    if (value && type == kDate)
        record->hour = PSH_TIME_NO_TIME;
    if (value && type == kTime) {
        record->year = PSH_TIME_NO_DATE;
        record->spare = 0;
    }
    p.value = record;
    p.length = kSlot;
    return true;
}

// A scalar argument's value record by the declared type; false after the error.
bool scalar(Call& c, RpcParam& p, OT_DATA_NODE* n, unsigned short type)
{
    obthis* s = c.s;
    const bool null = ot_node_is_null(n);
    if (null)
        p.indicator = -1;
    void* data = null || !n->data ? nullptr : ot_get_valptr(s, n);
    switch (type) {
    case OT_TYPE_INT:
    case OT_TYPE_BOOL:
        return put(c, p, kShort, static_cast<short>(null ? 0 : ot_convert_to_int(s, n)));
    case OT_TYPE_UINT:
        return put(c, p, kUShort, static_cast<unsigned short>(null ? 0 : ot_convert_to_uint(s, n)));
    case OT_TYPE_LONG:
        return put(c, p, kLong, static_cast<long>(null ? 0 : ot_convert_to_long(s, n)));
    case OT_TYPE_ULONG:
        return put(c, p, kULong, static_cast<unsigned long>(null ? 0 : ot_convert_to_ulong(s, n)));
    case OT_TYPE_REAL:
        return put(c, p, kReal, null ? 0.0f : ot_convert_to_float(s, n));
    case OT_TYPE_DOUBLE:
        return put(c, p, kDouble, null ? 0.0 : ot_convert_to_double(s, n));
    case OT_TYPE_LONGLONG:
        return put(c, p, kLongLong, null ? 0LL : ot_convert_to_longlong(s, n), kSlot);
    case OT_TYPE_DEC:
        p.type = kText;
        return decimal_text(c, p, null ? nullptr : ot_convert_to_dec(s, n));
    case OT_TYPE_STRING: {
        const char* text = static_cast<const char*>(data);
        return put_text(c, p, text, text ? static_cast<long>(std::strlen(text)) + 1 : 1);
    }
    case OT_TYPE_CHAR: {
        const char one = null ? '\0' : static_cast<char>(n->data);
        return put_text(c, p, &one, null ? 1 : 2);
    }
    case OT_TYPE_DATE:
        return put_time(c, p, kDate, static_cast<const PSH_TIME*>(data));
    case OT_TYPE_TIME:
        return put_time(c, p, kTime, static_cast<const PSH_TIME*>(data));
    case OT_TYPE_DATETIME:
        return put_time(c, p, kDateTime, static_cast<const PSH_TIME*>(data));
    case OT_TYPE_BLOB: {
        if (!c.caps.blobs)
            break;
        p.type = kBlob;
        const unsigned long size = data ? ob_blob_length(data) : 0;
        if (null) {
            p.length = 1;
            return (p.value = c.alloc(1)) != nullptr;
        }
        if (size == 0)
            return fail(c, kErrEmptyBlob);
        if (c.caps.blob_limited && size > c.caps.largest_blob) {
            _rt_formatted_error(s, kErrTooLarge, "blob", static_cast<long>(c.caps.largest_blob),
                                static_cast<long>(size), c.name);
            return false;
        }
        auto* copy = static_cast<unsigned char*>(c.alloc(size + OB_BLOB_COUNT_SIZE));
        if (!copy)
            return false;
        std::memcpy(copy, data, size + OB_BLOB_COUNT_SIZE);
        p.value = copy;
        p.length = static_cast<long>(size);
        return true;
    }
    default:
        break;
    }
    return fail(c, kErrUnsupported);
}

// Width of one element of an array parameter and its type code; 0 for an element type that
// cannot travel.
long element_width(unsigned short type, long& code)
{
    switch (type) {
    case OT_TYPE_INT:
    case OT_TYPE_BOOL:
        code = kShort;
        return 2;
    case OT_TYPE_UINT:
        code = kUShort;
        return 2;
    case OT_TYPE_LONG:
        code = kLong;
        return 4;
    case OT_TYPE_ULONG:
        code = kULong;
        return 4;
    case OT_TYPE_REAL:
        code = kReal;
        return 4;
    case OT_TYPE_DOUBLE:
        code = kDouble;
        return 8;
    case OT_TYPE_DEC:
        code = kText;
        return kSlot;
    case OT_TYPE_STRING:
        code = kText;
        return 1;  // widened to the longest text below
    case OT_TYPE_DATE:
        code = kDate;
        return kSlot;
    case OT_TYPE_TIME:
        code = kTime;
        return kSlot;
    case OT_TYPE_DATETIME:
        code = kDateTime;
        return kSlot;
    default:
        return 0;
    }
}

// The byte length an element stores in the length array.
long element_length(unsigned short type, long width)
{
    switch (type) {
    case OT_TYPE_DATE:
    case OT_TYPE_TIME:
    case OT_TYPE_DATETIME:
        return static_cast<long>(kTimeSize);
    default:
        return width;
    }
}

void put_width(unsigned char* at, long value, long width)
{
    std::memcpy(at, &value, static_cast<size_t>(std::min<long>(width, sizeof value)));
}

bool array(Call& c, RpcParam& p, OT_DATA_NODE* node)
{
    obthis* s = c.s;
    if (!c.caps.arrays)
        return fail(c, kErrNoArrays);
    auto* a = static_cast<OB_NARRAY*>(ot_node_ptr(node));
    if (!a || ot_array_num_dimensions(s, a) > 1 || ot_type_is_class(node->type))
        return fail(c, kErrUnsupported);
    long width = element_width(node->type, p.type);
    if (!width)
        return fail(c, kErrUnsupported);
    const unsigned long n = ot_array_num_items(s, a);
    if (node->type == OT_TYPE_STRING)
        for (unsigned long i = 0; i < n; ++i)
            if (const char* t = static_cast<const char*>(ot_node_ptr(ot_array_index(s, a, i))))
                width = std::max<long>(width, static_cast<long>(std::strlen(t)) + 1);
    const long total = width * static_cast<long>(n);
    if (c.caps.array_limited && total > c.caps.largest_array) {
        _rt_formatted_error(s, kErrTooLarge, "array", static_cast<long>(c.caps.largest_array), total, c.name);
        return false;
    }
    auto* values = static_cast<unsigned char*>(c.alloc(static_cast<size_t>(total)));
    unsigned char* indicators = c.caps.null_indicators
                                    ? static_cast<unsigned char*>(c.alloc(n * c.caps.indicator_width))
                                    : nullptr;
    unsigned char* lengths = c.caps.length_arrays ? static_cast<unsigned char*>(c.alloc(n * c.caps.length_width))
                                                  : nullptr;
    if (!values || (c.caps.null_indicators && !indicators) || (c.caps.length_arrays && !lengths))
        return false;
    for (unsigned long i = 0; i < n; ++i) {
        OT_DATA_NODE* item = ot_array_index(s, a, i);
        unsigned char* at = values + i * width;
        const bool null = !item || ot_node_is_null(item);
        if (null && indicators)
            std::memset(indicators + i * c.caps.indicator_width, 0xFF, c.caps.indicator_width);
        if (lengths)
            put_width(lengths + i * c.caps.length_width, element_length(node->type, width), c.caps.length_width);
        if (!item || null)
            continue;
        const void* data = item->data ? ot_get_valptr(s, item) : nullptr;
        switch (node->type) {
        case OT_TYPE_INT:
        case OT_TYPE_BOOL:
        case OT_TYPE_UINT:
        case OT_TYPE_LONG:
        case OT_TYPE_ULONG:
        case OT_TYPE_REAL:
            std::memcpy(at, &item->data, static_cast<size_t>(width));
            break;
        case OT_TYPE_DOUBLE:
            if (data)
                std::memcpy(at, data, 8);
            break;
        case OT_TYPE_DEC:
            if (data)
                ConvDecimalToAscii(reinterpret_cast<char*>(at), static_cast<const PSH_DEC*>(data));
            break;
        case OT_TYPE_STRING:
            if (data)
                std::memcpy(at, data, std::strlen(static_cast<const char*>(data)) + 1);
            break;
        default:  // dates, times, datetimes
            if (data)
                std::memcpy(at, data, kTimeSize);
            break;
        }
    }
    p.value = values;
    p.length = width;
    p.array = 1;
    p.count = static_cast<long>(n);
    p.indicators = indicators;
    p.lengths = lengths;
    p.numeric_text = node->type == OT_TYPE_DEC ? 1 : 0;
    return true;
}

// One value node built from a packed value of the declared type, assigned through the pack or
// into the target.
void write_back_value(obthis* s, OT_DATA_NODE* target, OT_REFPAK* pack, unsigned short type, const void* at,
                      long width, bool null)
{
    const long is_null = null ? 1 : 0;
    OT_REFPAK simple = {OT_REFPAK_SIMPLE, OB_NO_GROUP, type, target->flags, 0, target, 0, 0, 0};
    OT_REFPAK* to = pack ? pack : &simple;
    auto get = [&](auto v) {
        std::memcpy(&v, at, sizeof v);
        return v;
    };
    switch (type) {
    case OT_TYPE_INT:
        ot_assign_ref_int(s, to, get(static_cast<unsigned short>(0)), is_null);
        break;
    case OT_TYPE_BOOL:
        ot_assign_ref_bool(s, to, get(static_cast<unsigned short>(0)), is_null);
        break;
    case OT_TYPE_UINT:
        ot_assign_ref_uint(s, to, get(static_cast<unsigned short>(0)), is_null);
        break;
    case OT_TYPE_CHAR:
        ot_assign_ref_char(s, to, get(static_cast<unsigned char>(0)), is_null);
        break;
    case OT_TYPE_LONG:
        ot_assign_ref_long(s, to, get(0L), is_null);
        break;
    case OT_TYPE_ULONG:
        ot_assign_ref_ulong(s, to, get(0UL), is_null);
        break;
    case OT_TYPE_REAL:
        ot_assign_ref_float(s, to, get(0.0f), is_null);
        break;
    case OT_TYPE_DOUBLE:
    case OT_TYPE_LONGLONG: {
        const auto words = get(0ULL);
        (type == OT_TYPE_DOUBLE ? ot_assign_ref_double : ot_assign_ref_longlong)(
            s, to, static_cast<unsigned long>(words), static_cast<unsigned long>(words >> 32), is_null);
        break;
    }
    case OT_TYPE_DEC: {
        PSH_DEC d = {};
        if (!null)
            ConvAsciiToDecimal(&d, static_cast<const char*>(at));
        ot_assign_ref_dec(s, to, &d, is_null);
        break;
    }
    // Texts, records and blobs: the target takes over a copy in the session's storage.
    case OT_TYPE_STRING: {
        std::vector<char> text(static_cast<size_t>(width) + 1, '\0');
        std::memcpy(text.data(), at, static_cast<size_t>(width));
        ot_assign_ref_string(s, to, null ? nullptr : ob_dup_string(s, text.data()), is_null);
        break;
    }
    case OT_TYPE_DATE:
    case OT_TYPE_TIME:
    case OT_TYPE_DATETIME: {
        auto* t = null ? nullptr : static_cast<PSH_TIME*>(qwstg_alc(s->storage, kTimeSize, s->lvalue_pool));
        if (t)
            std::memcpy(t, at, kTimeSize);
        (type == OT_TYPE_DATE   ? ot_assign_ref_date
         : type == OT_TYPE_TIME ? ot_assign_ref_time
                                : ot_assign_ref_datetime)(s, to, t, is_null);
        break;
    }
    case OT_TYPE_BLOB: {
        void* blob = nullptr;
        if (!null) {
            const unsigned long length = ob_blob_length(at);
            if ((blob = ob_alloc_counted_block(s, length, nullptr)) != nullptr)
                std::memcpy(ob_blob_bytes(blob), static_cast<const unsigned char*>(at) + OB_BLOB_COUNT_SIZE,
                            length);
        }
        ot_assign_ref_blob(s, to, blob, is_null);
        break;
    }
    default:
        break;
    }
}

void write_back(Call& c, RpcParam& p, OutRecord& out)
{
    obthis* s = c.s;
    if (!p.array) {
        const long width = out.type == OT_TYPE_STRING ? p.length : kSlot;
        write_back_value(s, out.target, out.pack, out.type, p.value, width, p.indicator == -1);
        return;
    }
    auto* a = static_cast<OB_NARRAY*>(ot_node_ptr(out.target));
    const unsigned long n = a ? std::min<unsigned long>(ot_array_num_items(s, a),
                                                        static_cast<unsigned long>(p.count))
                              : 0;
    const auto* values = static_cast<const unsigned char*>(p.value);
    const auto* indicators = static_cast<const unsigned char*>(p.indicators);
    for (unsigned long i = 0; i < n; ++i) {
        OT_DATA_NODE* item = ot_array_index(s, a, i);
        if (!item)
            continue;
        bool null = false;
        if (indicators) {
            null = true;
            for (unsigned w = 0; w < c.caps.indicator_width; ++w)
                null = null && indicators[i * c.caps.indicator_width + w] == 0xFF;
        }
        write_back_value(s, item, nullptr, out.type, values + i * p.length, p.length, null);
    }
}

// The procedure's result by the declared return type.
void set_return(obthis* s, unsigned short type, const unsigned char* buffer)
{
    OT_DATA_NODE n = {0, OT_FLAGS_INLINE16, type};
    switch (type) {
    case OT_TYPE_INT:
    case OT_TYPE_BOOL:
    case OT_TYPE_UINT:
    case OT_TYPE_CHAR: {
        unsigned short v = 0;
        std::memcpy(&v, buffer, sizeof v);
        n.data = v;
        break;
    }
    case OT_TYPE_LONG:
    case OT_TYPE_ULONG:
        std::memcpy(&n.data, buffer, 4);
        n.flags = OT_FLAGS_INLINE32;
        break;
    case OT_TYPE_REAL: {
        double d = 0;
        std::memcpy(&d, buffer, sizeof d);
        const float f = static_cast<float>(d);
        std::memcpy(&n.data, &f, sizeof f);
        n.flags = OT_FLAGS_REAL;
        break;
    }
    case OT_TYPE_DOUBLE: {
        double d = 0;
        std::memcpy(&d, buffer, sizeof d);
        ot_set_return_double(s, &d, 0);
        return;
    }
    case OT_TYPE_DEC: {
        PSH_DEC d = {};
        ConvAsciiToDecimal(&d, reinterpret_cast<const char*>(buffer));
        ot_set_return_dec(s, &d, 0);
        return;
    }
    case OT_TYPE_STRING:
        n = {0, OT_FLAGS_APART, type};
        ot_node_set_ptr(&n, ob_dup_string(s, reinterpret_cast<const char*>(buffer)));
        break;
    case OT_TYPE_DATE:
    case OT_TYPE_TIME:
    case OT_TYPE_DATETIME: {
        void* copy = qwstg_alc(s->storage, kTimeSize, s->lvalue_pool);
        if (!copy)
            return;
        std::memcpy(copy, buffer, kTimeSize);
        n = {0, OT_FLAGS_APART, type};
        ot_node_set_ptr(&n, copy);
        break;
    }
    default:
        return;  // no result buffer was asked for: no value
    }
    ot_set_return_val(s, &n);
}

// The result buffer of a return type: its type code and size (0: none).
long result_kind(unsigned short type, long& size)
{
    switch (type) {
    case OT_TYPE_INT:
    case OT_TYPE_BOOL:
    case OT_TYPE_UINT:
    case OT_TYPE_CHAR:
        size = 2;
        return kShort;
    case OT_TYPE_LONG:
    case OT_TYPE_ULONG:
        size = 4;
        return kLong;
    case OT_TYPE_REAL:
    case OT_TYPE_DOUBLE:
        size = 8;
        return kDouble;
    case OT_TYPE_DEC:
        size = kSlot;
        return kText;  // one form: the decimal as a numeric text
    case OT_TYPE_STRING:
        size = kStringResult;
        return kText;
    case OT_TYPE_DATE:
    case OT_TYPE_TIME:
    case OT_TYPE_DATETIME:
        size = kSlot;
        return kDateTime;
    default:
        size = 0;
        return 0;
    }
}

void release(Call& c)
{
    for (RpcParam* p : c.params) {
        qwstg_fee(c.dbi->storage, p->value);
        qwstg_fee(c.dbi->storage, p->indicators);
        qwstg_fee(c.dbi->storage, p->lengths);
        qwstg_fee(c.dbi->storage, p);
    }
    if (c.list)
        shlist_delete(c.list);
}

long run(obthis* s, OB_RTINST* transaction, OB_GROUP* g, const char* name, OT_DATA_NODE* args, unsigned long count,
         const OB_PROTO* proto, const char* external)
{
    const auto& sql = rt_sql_hooks();
    DBI_SESSION* dbi = sql.rtdb_transaction_resolve ? sql.rtdb_transaction_resolve(s, transaction, 1) : nullptr;
    if (!dbi) {
        _rt_formatted_error(s, kErrNotConnected);
        return 0;
    }
    Call c{s, dbi, name, {}, false, nullptr, {}, {}};
    dbi->request = kRequestCapabilities;
    dbi->arg_ptr = reinterpret_cast<uintptr_t>(&c.caps);
    dbi->answer = 0;
    DBI_AttrInfo(dbi);
    if (!dbi->answer)
        return fail(c, kErrNoRpc);
    dbi->request = kRequestNumericText;
    dbi->answer = 0;
    DBI_AttrInfo(dbi);
    c.normalise = dbi->answer != 0;

    const OB_PROTO_ARG* formals = ob_proto_args(g, *proto);
    const unsigned long declared = ob_proto_arg_count(*proto);
    c.outs.reserve(count);  // output parameters point at their records
    bool built = (c.list = shlist_new(dbi->storage, dbi->subpool)) != nullptr;
    for (unsigned long i = 0; i < count && built; ++i) {
        const OB_PROTO_ARG* formal = formals && i < declared ? &formals[i] : nullptr;
        auto* p = static_cast<RpcParam*>(c.alloc(sizeof(RpcParam)));
        if (!p || !shlist_insert(c.list, p)) {
            qwstg_fee(dbi->storage, p);
            built = false;
            break;
        }
        c.params.push_back(p);
        c.outs.push_back({nullptr, nullptr, formal ? formal->type : args[i].type});
        OT_DATA_NODE* value = &args[i];
        if (formal && ob_arg_pass_mode(*formal) == OB_PASS_REFERENCE) {
            OT_REFPAK* pack = ot_node_is_byref(value) ? static_cast<OT_REFPAK*>(ot_node_ptr(value)) : nullptr;
            OT_DATA_NODE* target = pack ? ot_refpak_target(s, pack) : value;
            if (!target)
                built = fail(c, kErrUnsupported);
            c.outs.back() = {target, pack, c.outs.back().type};
            p->output = 1;
            p->out_record = &c.outs.back();
            value = target;
        }
        if (!built)
            break;
        if (ot_node_is_array(value))
            built = array(c, *p, value);
        else if (ot_type_is_class(c.outs.back().type))
            built = fail(c, kErrUnsupported);
        else
            built = scalar(c, *p, value, c.outs.back().type);
    }
    if (built) {
        long size = 0;
        const long kind = result_kind(proto->ret_type, size);
        std::vector<unsigned char> result(static_cast<size_t>(size) + 1, 0);
        DBI_RPC_DoCall(dbi, external && *external ? external : name, c.list, reinterpret_cast<void*>(kind),
                       size ? result.data() : nullptr, size);
        if (sql.rtdb_set_status)
            sql.rtdb_set_status(s, transaction, dbi);
        if (size)
            set_return(s, proto->ret_type, result.data());
        for (size_t i = 0; i < c.params.size(); ++i)
            if (c.params[i]->output && c.outs[i].target)
                write_back(c, *c.params[i], c.outs[i]);
    }
    release(c);
    return built ? 1 : 0;
}

}  // namespace

extern "C" long QWAPI ot_run_rpcfunccall(obthis* s, OB_RTINST* transaction, OB_GROUP* group, unsigned short,
                                         const char* name, OT_DATA_NODE* args, unsigned long count,
                                         OB_PROTO_ROW* entry, const char* external)
{
    if (!s || !entry || !entry->proto || (count && !args))
        return 0;
    try {
        return run(s, transaction, group, name ? name : "", args, count, entry->proto, external);
    } catch (...) {
        return 0;
    }
}
