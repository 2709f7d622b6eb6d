// Calls of external functions that scripts declare: the entry is bound by name from a library of
// the root session's cache, the arguments are marshalled into a native argument block in the
// standard calling convention (arrays and structures packed into buffers of their own), the entry
// is called with a checked stack, and the native result becomes the return value; by-reference
// arrays and structures are read back from their buffers afterwards (a by-reference scalar is
// passed as the address of the variable's own data, so the callee writes into it directly).
// The caller brackets the call in the engine's foreign-call scope, so that a halt from outside
// never unwinds the marshalling or the callee.
// Relies on the foundation's argument blocks and checked call, the value nodes, the assignments
// and reference packs of the operators, and the runtime instances' field slots.
#include "interpreter/interpreter.h"

#include "foundation/callc_results.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr long kErrUnsupported = 20510;    // "Unsupported argument type in DLL function %s"
constexpr long kErrOpenLibrary = 20514;    // "Error opening DLL library %s for external function"
constexpr long kErrNoEntry = 20515;        // "Error calling external function %s"
constexpr long kErrStack = 20542;          // "... (invalid stack pointer on return from function call)"
constexpr long kErrNullStructure = 20568;  // "NULL object reference cannot be passed to external DLL function %s"

constexpr size_t kTimeSize = 12;   // a date, time or datetime record
constexpr size_t kSpareBytes = 8;  // after the data of a native buffer, for callees that overrun
constexpr char kConfigDataSource[] = "sqlconfigdatasource";
constexpr unsigned long kConfigAttributesArg = 3;  // the attribute list, ';'-separated

// How each simple type travels: the bytes of the native result it comes back in (0: not a
// result type; os_callc's result size, so a 64-bit integer comes from EDX:EAX and an 8-byte
// floating-point value from ST0) and the bytes of one array item or structure field (0: not packed).
struct TypeRow {
    signed char result;
    unsigned char packed;
};
constexpr TypeRow kTypes[] = {
    {4, 0},  // void
    {4, 2},  // integer
    {4, 4},  // long
    {8, 4},  // real
    {8, 8},  // double
    {8, 8},  // decimal, as a double
    {4, 4},  // string: the text's address
    {4, 2},  // boolean
    {0, 0},  // any
    {4, 2},  // unsigned integer
    {4, 4},  // unsigned long
    {4, 4},  // blob: the bytes' address
    {4, 4},  // date: the record's address
    {4, 4},  // time
    {4, 4},  // datetime
    {0, 0},  // cursor
    {0, 0},  // dbproc
    {0, 0},  // basictype
    {4, 1},  // character
    {0, 0},  // objhandle
    {OS_CALLC_RESULT_INT64, 8},  // longlong
};
static_assert(sizeof kTypes / sizeof kTypes[0] == OT_TYPE_LONGLONG + 1, "one row per simple type");

TypeRow row_of(unsigned short type) { return type <= OT_TYPE_LONGLONG ? kTypes[type] : TypeRow{0, 0}; }

bool is_structure(const OT_DATA_NODE* n)
{
    return ot_type_is_class(n->type) && !ot_node_is_array(n) && (n->flags & OT_FLAG_AUTOINST);
}

// The data a pointer-valued node holds (texts, blobs, records, 8- and 16-byte numbers), null when
// it has none.
void* data_of(obthis* s, OT_DATA_NODE* n) { return n->data ? ot_get_valptr(s, n) : nullptr; }

using Bytes = std::vector<unsigned char>;

void append(Bytes& b, const void* p, size_t n)
{
    const auto* c = static_cast<const unsigned char*>(p);
    b.insert(b.end(), c, c + n);
}
template <class T>
void append_as(Bytes& b, T value)
{
    append(b, &value, sizeof value);
}

double as_double(const PSH_DEC* d)
{
    double v = 0;
    if (d)
        ConvDecToDouble(&v, d);
    return v;
}

// ---- packing: array items and structure fields, in order, without padding

void pack_structure(obthis* s, Bytes& b, OB_RTINST* instance);

void pack_array(obthis* s, Bytes& b, OT_DATA_NODE* node);

// One value of an array or a structure; `field` allows a fixed-size blob in line.
void pack_one(obthis* s, Bytes& b, OT_DATA_NODE* n, bool field)
{
    if (ot_node_is_array(n)) {
        pack_array(s, b, n);
        return;
    }
    if (is_structure(n)) {
        if (auto* instance = static_cast<OB_RTINST*>(ot_node_ptr(n)))
            pack_structure(s, b, instance);
        return;
    }
    switch (n->type) {
    case OT_TYPE_INT:
    case OT_TYPE_UINT:
    case OT_TYPE_BOOL:
        append_as(b, static_cast<unsigned short>(n->data));
        break;
    case OT_TYPE_LONG:
    case OT_TYPE_ULONG:
    case OT_TYPE_REAL:
        append_as(b, static_cast<unsigned long>(n->data));
        break;
    case OT_TYPE_DOUBLE:
    case OT_TYPE_LONGLONG: {
        unsigned char bytes[8] = {};
        if (const void* d = data_of(s, n))
            std::memcpy(bytes, d, 8);
        append(b, bytes, 8);
        break;
    }
    case OT_TYPE_DEC:
        append_as(b, as_double(static_cast<const PSH_DEC*>(data_of(s, n))));
        break;
    case OT_TYPE_CHAR:
        append_as(b, static_cast<unsigned char>(n->data));
        break;
    case OT_TYPE_BLOB: {
        void* blob = data_of(s, n);
        if (field && (n->flags & OT_FLAG_MODIFIER_MASK) == OT_FLAG_FIXED_BLOB) {
            if (blob)
                append(b, ob_blob_bytes(blob), ob_blob_length(blob));
        } else {
            append_as(b, blob ? ob_blob_bytes(blob) : nullptr);
        }
        break;
    }
    case OT_TYPE_STRING:
    case OT_TYPE_DATE:
    case OT_TYPE_TIME:
    case OT_TYPE_DATETIME:
        append_as(b, data_of(s, n));
        break;
    default:
        break;  // adds nothing
    }
}

void pack_array(obthis* s, Bytes& b, OT_DATA_NODE* node)
{
    auto* array = static_cast<OB_NARRAY*>(ot_node_ptr(node));
    const unsigned long count = array ? ot_array_num_items(s, array) : 0;
    for (unsigned long i = 0; i < count; ++i)
        if (OT_DATA_NODE* item = ot_array_index(s, array, i))
            pack_one(s, b, item, false);
}

void pack_structure(obthis* s, Bytes& b, OB_RTINST* instance)
{
    unsigned long count = 0;
    instance->getFieldCount(&count);
    for (unsigned long i = 0; i < count; ++i) {
        OT_DATA_NODE* field = nullptr;
        if (instance->getFieldAddress(i, &field) == 0 && field)
            pack_one(s, b, field, true);
    }
}

// ---- reading back: the same widths in the same order

struct Reader {
    const unsigned char* at;
    const unsigned char* end;
    template <class T>
    T take()
    {
        T v{};
        if (at + sizeof v <= end)
            std::memcpy(&v, at, sizeof v);
        at += sizeof v;
        return v;
    }
    void skip(size_t n) { at += n; }
};

void read_back_structure(obthis* s, Reader& r, OB_RTINST* instance);
void read_back_array(obthis* s, Reader& r, OT_DATA_NODE* node);

// A text the callee may have re-pointed: a copy of the new text stored apart, or a null.
void read_back_text(obthis* s, Reader& r, OT_DATA_NODE* n)
{
    const char* text = r.take<const char*>();
    if (text == data_of(s, n))
        return;
    ot_free_out_node(s, n);
    char* copy = text ? ob_dup_string(s, text) : nullptr;
    ot_node_set_ptr(n, copy);
    n->flags = static_cast<unsigned short>((n->flags & ~(OT_STYLE_MASK | OT_FLAG_NULL)) | OT_FLAGS_APART);
    if (!copy)
        n->flags |= OT_FLAG_NULL;
}

void read_back_one(obthis* s, Reader& r, OT_DATA_NODE* n, bool field)
{
    if (ot_node_is_array(n)) {
        read_back_array(s, r, n);
        return;
    }
    if (is_structure(n)) {
        if (auto* instance = static_cast<OB_RTINST*>(ot_node_ptr(n)))
            read_back_structure(s, r, instance);
        return;
    }
    switch (n->type) {
    case OT_TYPE_INT:
    case OT_TYPE_UINT:
    case OT_TYPE_BOOL:
        n->data = r.take<unsigned short>();
        n->flags &= ~OT_FLAG_NULL;
        break;
    case OT_TYPE_LONG:
    case OT_TYPE_ULONG:
    case OT_TYPE_REAL:
        n->data = r.take<unsigned long>();
        n->flags &= ~OT_FLAG_NULL;
        break;
    case OT_TYPE_CHAR:
        n->data = r.take<unsigned char>();
        n->flags &= ~OT_FLAG_NULL;
        break;
    case OT_TYPE_DOUBLE:
        ot_assign_lvalue_double(s, n, r.take<double>(), 0);
        break;
    case OT_TYPE_LONGLONG:
        ot_assign_lvalue_longlong(s, n, r.take<long long>(), 0);
        break;
    case OT_TYPE_DEC: {
        const double d = r.take<double>();
        PSH_DEC dec = {};
        ConvDoubleToDecimal(&dec, &d);
        ot_assign_lvalue_dec(s, n, &dec, 0);
        break;
    }
    case OT_TYPE_STRING:
        read_back_text(s, r, n);
        break;
    case OT_TYPE_BLOB: {
        void* blob = data_of(s, n);
        if (field && (n->flags & OT_FLAG_MODIFIER_MASK) == OT_FLAG_FIXED_BLOB) {
            const size_t bytes = blob ? ob_blob_length(blob) : 0;
            if (blob && r.at + bytes <= r.end)
                std::memcpy(ob_blob_bytes(blob), r.at, bytes);
            r.skip(bytes);
        } else {
            r.skip(4);
        }
        break;
    }
    case OT_TYPE_DATE:
    case OT_TYPE_TIME:
    case OT_TYPE_DATETIME:
        r.skip(4);
        break;
    default:
        break;
    }
}

void read_back_array(obthis* s, Reader& r, OT_DATA_NODE* node)
{
    auto* array = static_cast<OB_NARRAY*>(ot_node_ptr(node));
    const unsigned long count = array ? ot_array_num_items(s, array) : 0;
    for (unsigned long i = 0; i < count; ++i)
        if (OT_DATA_NODE* item = ot_array_index(s, array, i))
            read_back_one(s, r, item, false);
}

// Fields are read back in place: the field's own node (getFieldAddress) takes the new value.
void read_back_structure(obthis* s, Reader& r, OB_RTINST* instance)
{
    unsigned long count = 0;
    instance->getFieldCount(&count);
    for (unsigned long i = 0; i < count; ++i) {
        OT_DATA_NODE* field = nullptr;
        if (instance->getFieldAddress(i, &field) == 0 && field)
            read_back_one(s, r, field, true);
    }
}

// ---- one call

// A by-reference array or structure: its native buffer and the node read back into.
struct RefRecord {
    std::unique_ptr<Bytes> buffer;
    OT_DATA_NODE* target;
    OT_REFPAK* pack;  // null for a by-value argument
};

struct Call {
    obthis* s;
    const char* name;
    std::vector<RefRecord> refs;
    std::vector<std::unique_ptr<char[]>> texts;  // private copies handed to the callee
};

// A native buffer of an array or a structure; its address goes into the argument block.
bool add_buffer(Call& c, os_vablock* block, OT_DATA_NODE* target, OT_REFPAK* pack)
{
    auto buffer = std::make_unique<Bytes>();
    if (ot_node_is_array(target)) {
        pack_array(c.s, *buffer, target);
    } else {
        auto* instance = static_cast<OB_RTINST*>(ot_node_ptr(target));
        if (!instance) {
            _rt_formatted_error(c.s, kErrNullStructure, c.name);
            return false;
        }
        pack_structure(c.s, *buffer, instance);
    }
    buffer->resize(buffer->size() + kSpareBytes);
    const bool added = os_vabuild_ptrarg(c.s->storage, block, buffer->data()) != 0;
    c.refs.push_back({std::move(buffer), target, pack});
    return added;
}

// The attribute list of the data-source configuration call: ';' become NULs, in a copy of the
// caller's text (which may be a pooled constant or a read-only argument).
const char* attribute_list(Call& c, const char* text)
{
    const size_t n = std::strlen(text);
    auto copy = std::make_unique<char[]>(n + 2);
    std::memcpy(copy.get(), text, n);
    copy[n] = copy[n + 1] = '\0';
    for (size_t i = 0; i < n; ++i)
        if (copy[i] == ';')
            copy[i] = '\0';
    c.texts.push_back(std::move(copy));
    return c.texts.back().get();
}

bool marshal_value(Call& c, os_vablock* block, OT_DATA_NODE* n, unsigned short declared, unsigned long index)
{
    obthis* s = c.s;
    qwstg_context* ctx = s->storage;
    if (ot_node_is_array(n) || (ot_type_is_class(declared) && is_structure(n)))
        return add_buffer(c, block, n, nullptr);
    const bool null = ot_node_is_null(n);
    long slot = 0;  // a 32-bit argument slot
    switch (declared) {
    case OT_TYPE_INT:
        slot = null ? 0 : static_cast<short>(ot_convert_to_int(s, n));
        break;
    case OT_TYPE_UINT:
        slot = null ? 0 : static_cast<unsigned short>(ot_convert_to_uint(s, n));
        break;
    case OT_TYPE_BOOL:
    case OT_TYPE_CHAR:
        slot = static_cast<short>(n->data);
        break;
    case OT_TYPE_LONG:
        slot = null ? 0 : ot_convert_to_long(s, n);
        break;
    case OT_TYPE_ULONG:
        slot = static_cast<long>(null ? 0 : ot_convert_to_ulong(s, n));
        break;
    case OT_TYPE_REAL: {
        const float f = null ? 0.0f : ot_convert_to_float(s, n);
        std::memcpy(&slot, &f, sizeof f);
        break;
    }
    case OT_TYPE_DOUBLE:
    case OT_TYPE_DEC: {
        const double d = null ? 0.0 : ot_convert_to_double(s, n);
        return os_vabuild_add(ctx, block, 8, &d) != 0;
    }
    case OT_TYPE_STRING: {
        const char* text = null ? nullptr : static_cast<const char*>(data_of(s, n));
        if (text && index == kConfigAttributesArg && ob_names_equal(c.name, kConfigDataSource))
            text = attribute_list(c, text);
        return os_vabuild_ptrarg(ctx, block, text) != 0;
    }
    case OT_TYPE_BLOB: {
        void* blob = null ? nullptr : data_of(s, n);
        return os_vabuild_ptrarg(ctx, block, blob ? ob_blob_bytes(blob) : nullptr) != 0;
    }
    case OT_TYPE_DATE:
    case OT_TYPE_TIME:
    case OT_TYPE_DATETIME:
        return os_vabuild_ptrarg(ctx, block, null ? nullptr : data_of(s, n)) != 0;
    default:
        _rt_formatted_error(s, kErrUnsupported, c.name);
        return false;
    }
    return os_vabuild_add(ctx, block, 4, &slot) != 0;
}

// A by-reference argument: the address the callee writes through.
bool marshal_reference(Call& c, os_vablock* block, OT_DATA_NODE* arg)
{
    OT_REFPAK* pack = ot_node_is_byref(arg) ? static_cast<OT_REFPAK*>(ot_node_ptr(arg)) : nullptr;
    OT_DATA_NODE* target = pack ? ot_refpak_target(c.s, pack) : arg;
    if (!target) {
        _rt_formatted_error(c.s, kErrNullStructure, c.name);
        return false;
    }
    if (ot_node_is_array(target) || is_structure(target))
        return add_buffer(c, block, target, pack);
    void* address = target;  // inline values: the node's first word is the value
    switch (target->type) {
    case OT_TYPE_DOUBLE:
    case OT_TYPE_STRING:
    case OT_TYPE_DEC:
    case OT_TYPE_LONGLONG:
    case OT_TYPE_DATE:
    case OT_TYPE_TIME:
    case OT_TYPE_DATETIME:
        address = data_of(c.s, target);
        break;
    case OT_TYPE_BLOB:
        address = data_of(c.s, target);
        if (address)
            address = ob_blob_bytes(address);
        break;
    default:
        break;
    }
    return os_vabuild_ptrarg(c.s->storage, block, address) != 0;
}

// The native result as the return value; false (after 20510) for a type that cannot be one.
bool set_return(obthis* s, const char* name, unsigned short type, const unsigned char* result)
{
    unsigned long word = 0;
    std::memcpy(&word, result, 4);
    double d = 0;
    std::memcpy(&d, result, 8);
    OT_DATA_NODE n = {0, OT_FLAGS_INLINE16, type};
    switch (type) {
    case OT_TYPE_VOID:
        return true;
    case OT_TYPE_INT:
    case OT_TYPE_UINT:
    case OT_TYPE_BOOL:
    case OT_TYPE_CHAR:
        n.data = word & 0xFFFF;
        break;
    case OT_TYPE_LONG:
    case OT_TYPE_ULONG:
        n = {word, OT_FLAGS_INLINE32, type};
        break;
    case OT_TYPE_REAL: {
        const float f = static_cast<float>(d);
        n.flags = OT_FLAGS_REAL;
        std::memcpy(&n.data, &f, sizeof f);
        break;
    }
    case OT_TYPE_DOUBLE:
        ot_set_return_double(s, &d, 0);
        return true;
    case OT_TYPE_DEC: {
        PSH_DEC dec = {};
        ConvDoubleToDecimal(&dec, &d);
        ot_set_return_dec(s, &dec, 0);
        return true;
    }
    case OT_TYPE_LONGLONG: {
        long long v = 0;
        std::memcpy(&v, result, 8);
        ot_set_return_longlong(s, &v, 0);
        return true;
    }
    case OT_TYPE_STRING: {
        const char* text = reinterpret_cast<const char*>(word);
        n = {0, OT_FLAGS_APART, type};
        ot_node_set_ptr(&n, ob_dup_string(s, text ? text : ""));
        break;
    }
    case OT_TYPE_DATE:
    case OT_TYPE_TIME:
    case OT_TYPE_DATETIME: {
        void* copy = qwstg_alc(s->storage, kTimeSize, s->lvalue_pool);
        if (!copy)
            return false;
        if (word)
            std::memcpy(copy, reinterpret_cast<const void*>(word), kTimeSize);
        else
            std::memset(copy, 0, kTimeSize);
        n = {0, OT_FLAGS_APART, type};
        ot_node_set_ptr(&n, copy);
        break;
    }
    default:
        _rt_formatted_error(s, kErrUnsupported, name);
        return false;
    }
    ot_set_return_val(s, &n);
    return true;
}

// Whether the entry is bound again on this call: on its first in this root session (the row is
// shared by the loader's sessions, and another root session's list may be the only one that
// holds the library), after any root session closed its libraries (a later session may sit at
// an ended one's address), and on every call while late binding is on and the group is locked
// for writing.
bool must_bind(obthis* s, OB_GROUP* g, const OB_PROTO_ROW* row)
{
    if (!row->cached || row->bound_by != ob_root_session(s) || row->epoch != ot_dll_library_epoch())
        return true;
    if (!s->late_binding || !g || !s->group_table || g->id >= s->group_count)
        return false;
    return s->group_table[g->id].lock_state == OB_LOCK_WRITE;
}

long run(obthis* s, OB_GROUP* g, const char* name, OT_DATA_NODE* args, unsigned long count, OB_PROTO_ROW* row)
{
    const OB_PROTO* proto = row->proto;
    if (must_bind(s, g, row)) {
        const OB_CONPOOL* pool = g && g->typedefs ? g->typedefs->conpool : nullptr;
        const char* alias = proto->alias != 0xFFFF ? ob_conpool_text(pool, proto->alias) : nullptr;
        const unsigned long epoch = ot_dll_library_epoch();
        void* bound = ot_get_dll_funcptr_by_name(s, ob_conpool_text(pool, proto->library),
                                                 alias && *alias ? alias : name);
        if (!bound)
            return 0;
        row->cached = reinterpret_cast<unsigned long>(bound);
        row->bound_by = ob_root_session(s);
        row->epoch = epoch;
    }
    // Read once: a session of another root may bind the shared row again meanwhile.
    void* const entry = reinterpret_cast<void*>(row->cached);
    const long result_size = row_of(proto->ret_type).result;
    const OB_PROTO_ARG* formals = ob_proto_args(g, *proto);
    const unsigned long declared = ob_proto_arg_count(*proto);

    Call c{s, name, {}, {}};
    os_vablock* block = nullptr;
    if (!os_vabuild_start(s->storage, &block, nullptr))
        return 0;
    bool marshalled = true;
    for (unsigned long i = 0; i < count && marshalled; ++i) {
        const OB_PROTO_ARG* formal = formals && i < declared ? &formals[i] : nullptr;
        const unsigned short type = formal ? formal->type : args[i].type;
        if (formal && ob_arg_pass_mode(*formal) == OB_PASS_REFERENCE)
            marshalled = marshal_reference(c, block, &args[i]);
        else
            marshalled = marshal_value(c, block, &args[i], type, i);
    }
    long size = 0;
    void* bytes = os_vabuild_end(s->storage, block, &size);
    if (marshalled && !result_size)
        marshalled = (_rt_formatted_error(s, kErrUnsupported, name), false);
    long answer = 0;
    if (marshalled) {
        unsigned char result[8] = {};
        const int clean = os_callc(entry, bytes, size, result, result_size);
        bool go_on = clean != 0;
        if (!clean)
            go_on = _rt_formatted_error(s, kErrStack, name) == 1;
        if (go_on && set_return(s, name, proto->ret_type, result)) {
            for (RefRecord& r : c.refs) {
                if (!r.pack)
                    continue;
                Reader reader{r.buffer->data(), r.buffer->data() + r.buffer->size()};
                if (ot_node_is_array(r.target))
                    read_back_array(s, reader, r.target);
                else if (auto* instance = static_cast<OB_RTINST*>(ot_node_ptr(r.target)))
                    read_back_structure(s, reader, instance);
                if (r.pack->kind != OT_REFPAK_SIMPLE)
                    ot_refpak_written(s, r.pack);
            }
            answer = clean ? 1 : 0;
        }
    }
    qwstg_fee(s->storage, bytes);
    return answer;
}

}  // namespace

extern "C" {

void* QWAPI ot_get_dll_funcptr_by_name(obthis* s, const char* library, const char* entry)
{
    if (!s)
        return nullptr;
    long status = 0;
    void* handle = ot_open_dll_library(s, library, &status);
    if (!handle) {
        _rt_formatted_error(s, kErrOpenLibrary, library ? library : "");
        return nullptr;
    }
    void* address = entry && *entry ? os_get_funcptr(entry, static_cast<HMODULE>(handle)) : nullptr;
    if (!address)
        _rt_formatted_error(s, kErrNoEntry, entry ? entry : "");
    return address;
}

long QWAPI ot_run_dllfunccall(obthis* s, OB_GROUP* group, unsigned short, const char* name, OT_DATA_NODE* args,
                              unsigned long count, OB_PROTO_ROW* entry)
{
    if (!s || !entry || !entry->proto || (count && !args))
        return 0;
    try {
        return run(s, group, name ? name : "", args, count, entry);
    } catch (...) {
        return 0;
    }
}

}  // extern "C"
