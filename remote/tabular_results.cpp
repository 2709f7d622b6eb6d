// Result sets as the application server's tabular results: ZorResultSet offers the platform's
// result-set interface over a ResultSet record in ORB memory (one typed sequence per column, with
// the null indicators), reads such a record from a request stream, converts any other result set
// into one, and the entry table's reader and writer hooks that the marshalling layer calls.
// Relies on the ORB entry table and the records and wire form of remote/tds_writer.h, the value
// objects, and the decimal and date conversions of values/.
#include "remote/tabular_results.h"

#include <limits.h>
#include <string.h>

#include <new>
#include <string>
#include <vector>

#include "values/values.h"

namespace qw::remote {

using namespace TabularResults;

namespace {

const ZorAllocSite kResultSetSite = {0, "ResultSet*", "tabular_results", __LINE__};
const ZorAllocSite kColumnSite = {0, "Column*", "tabular_results", __LINE__};
const ZorAllocSite kBinarySite = {0, "BCD::Binary*", "tabular_results", __LINE__};
const ZorAllocSite kDecimalSite = {0, "BCD::Decimal*", "tabular_results", __LINE__};
const ZorAllocSite kDateSite = {0, "MJD::Date*", "tabular_results", __LINE__};
const ZorAllocSite kTimeSite = {0, "MJD::Time*", "tabular_results", __LINE__};
const ZorAllocSite kTimestampSite = {0, "MJD::Timestamp*", "tabular_results", __LINE__};
const ZorAllocSite kOctetSite = {0, "CORBA::Octet*", "tabular_results", __LINE__};

constexpr size_t kBcdRoom = 24;
constexpr unsigned long kUnsignedFlag = 0x80;

// Value types of the result-set interface.
enum : long {
    kValueInt = 1, kValueLong = 2, kValueReal = 3, kValueDouble = 4, kValueDecimal = 5, kValueString = 6,
    kValueBoolean = 7, kValueAny = 8, kValueUInt = 9, kValueULong = 10, kValueBlob = 11, kValueDate = 12,
    kValueTime = 13, kValueDateTime = 14,
};

ZOR_ORB_TABLE* t() { return orb_entries(); }
void orb_free(void* block)
{
    if (block)
        t()->ZorMemory__free(block, 1);
}

// What a sequence's elements are.
enum class Element { byte, shortint, longint, real, dbl, text, octets, timestamp };

size_t element_size(Element e)
{
    switch (e) {
    case Element::byte: return 1;
    case Element::shortint: return 2;
    case Element::longint:
    case Element::real:
    case Element::text: return 4;
    case Element::dbl: return 8;
    case Element::octets: return sizeof(ZorSequence);
    case Element::timestamp: return sizeof(Timestamp);
    }
    return 1;
}

// A buffer of n zeroed elements (octet elements empty sequences that own nothing yet).
void* new_buffer(const ZorAllocSite* site, Element e, unsigned long n)
{
    if (n > ULONG_MAX / element_size(e))
        throw CORBA::NO_MEMORY();
    const size_t size = element_size(e) * (n ? n : 1);
    void* buffer = orb_alloc(site, static_cast<unsigned long>(size));
    memset(buffer, 0, size);
    return buffer;
}

void init_sequence(ZorSequence* s, const ZorAllocSite* site, Element e)
{
    s->buffer = new_buffer(site, e, 1);
    s->length = 0;
    s->maximum = 1;
    s->release = 1;
}

// Frees an owned sequence's elements that own memory, then its buffer.
void free_sequence(ZorSequence* s, Element e)
{
    if (!s->release || !s->buffer)
        return;
    const unsigned long slots = static_cast<unsigned long>(t()->ZorMemory_size(s->buffer) / element_size(e));
    if (e == Element::text) {
        for (unsigned long i = 0; i < slots; ++i)
            orb_free(static_cast<char**>(s->buffer)[i]);
    } else if (e == Element::octets) {
        for (unsigned long i = 0; i < slots; ++i) {
            ZorSequence& inner = static_cast<ZorSequence*>(s->buffer)[i];
            if (inner.release)
                orb_free(inner.buffer);
        }
    }
    orb_free(s->buffer);
    s->buffer = nullptr;
}

// Makes room for n elements: grows only when n exceeds both the length and the maximum, and then
// straight to n (existing elements moved, new ones zeroed).
void grow(ZorSequence* s, const ZorAllocSite* site, Element e, unsigned long n)
{
    if (n > s->length && n > s->maximum) {
        void* bigger = new_buffer(site, e, n);
        if (s->buffer)
            memcpy(bigger, s->buffer, element_size(e) * s->length);
        if (s->release && s->buffer)
            orb_free(s->buffer);  // the moved elements now belong to the new buffer
        s->buffer = bigger;
        s->maximum = n;
        s->release = 1;
    }
    s->length = n;
}

// Counts come from the peer: a buffer grows as the elements arrive (doubling, up to the count),
// so a count the stream does not hold the elements of ends in the stream's MARSHAL status, not in
// a buffer sized by the count alone.
constexpr unsigned long kFirstRoom = 64;

unsigned long next_room(unsigned long had, unsigned long count)
{
    const unsigned long wanted = had < kFirstRoom ? kFirstRoom : (had > ULONG_MAX / 2 ? ULONG_MAX : had * 2);
    return wanted < count ? wanted : count;
}

struct SequenceOf {
    ZorSequence* sequence;
    Element element;
    const ZorAllocSite* site;
};

// The data sequence of a column's type, or none.
bool data_of(Column* c, SequenceOf* out)
{
    switch (c->type) {
    case kBit: *out = {&c->bits, Element::byte, &kOctetSite}; return true;
    case kTinyInt: *out = {&c->tinyints, Element::byte, &kOctetSite}; return true;
    case kSmallInt: *out = {&c->smallints, Element::shortint, &kColumnSite}; return true;
    case kInteger: *out = {&c->integers, Element::longint, &kColumnSite}; return true;
    case kReal: *out = {&c->reals, Element::real, &kColumnSite}; return true;
    case kFloat:
    case kDouble: *out = {&c->doubles, Element::dbl, &kColumnSite}; return true;
    case kChar:
    case kVarChar:
    case kLongVarChar: *out = {&c->texts, Element::text, &kColumnSite}; return true;
    case kBinary:
    case kVarBinary:
    case kLongVarBinary: *out = {&c->binaries, Element::octets, &kBinarySite}; return true;
    case kNumeric:
    case kDecimal:
    case kBigInt: *out = {&c->decimals, Element::octets, &kDecimalSite}; return true;
    case kDate: *out = {&c->dates, Element::dbl, &kDateSite}; return true;
    case kTime: *out = {&c->times, Element::dbl, &kTimeSite}; return true;
    case kTimestamp: *out = {&c->timestamps, Element::timestamp, &kTimestampSite}; return true;
    default: return false;
    }
}

// Every sequence of a column with its element kind, in field order.
template <class F>
void each_sequence(Column* c, F f)
{
    f(&c->bits, Element::byte, &kOctetSite);
    f(&c->tinyints, Element::byte, &kOctetSite);
    f(&c->smallints, Element::shortint, &kColumnSite);
    f(&c->integers, Element::longint, &kColumnSite);
    f(&c->reals, Element::real, &kColumnSite);
    f(&c->doubles, Element::dbl, &kColumnSite);
    f(&c->texts, Element::text, &kColumnSite);
    f(&c->binaries, Element::octets, &kBinarySite);
    f(&c->decimals, Element::octets, &kDecimalSite);
    f(&c->dates, Element::dbl, &kDateSite);
    f(&c->times, Element::dbl, &kTimeSite);
    f(&c->timestamps, Element::timestamp, &kTimestampSite);
    f(&c->nulls, Element::byte, &kOctetSite);
}

void init_column(Column* c)
{
    memset(c, 0, sizeof *c);
    each_sequence(c, [](ZorSequence* s, Element e, const ZorAllocSite* site) { init_sequence(s, site, e); });
}

void free_column(Column* c)
{
    orb_free(c->text0);
    orb_free(c->text1);
    c->text0 = c->text1 = nullptr;
    each_sequence(c, [](ZorSequence* s, Element e, const ZorAllocSite*) { free_sequence(s, e); });
}

ResultSet* new_record()
{
    auto* record = static_cast<ResultSet*>(orb_alloc(&kResultSetSite, sizeof(ResultSet)));
    record->word = 0;
    record->columns = {};
    try {
        record->columns.buffer = new_buffer(&kColumnSite, Element::byte, sizeof(Column));
        record->columns.maximum = 1;
        record->columns.release = 1;
        init_column(static_cast<Column*>(record->columns.buffer));
    } catch (...) {
        orb_free(record->columns.buffer);
        orb_free(record);
        throw;
    }
    return record;
}

void free_record(ResultSet* record)
{
    if (!record)
        return;
    ZorSequence& columns = record->columns;
    if (columns.release && columns.buffer) {
        const unsigned long slots = static_cast<unsigned long>(t()->ZorMemory_size(columns.buffer) / sizeof(Column));
        for (unsigned long i = 0; i < slots; ++i)
            free_column(&static_cast<Column*>(columns.buffer)[i]);
        orb_free(columns.buffer);
    }
    orb_free(record);
}

// Grows the columns sequence to n: new columns are empty ones, existing ones are moved.
void grow_columns(ResultSet* record, unsigned long n)
{
    ZorSequence& columns = record->columns;
    if (n > columns.length && n > columns.maximum) {
        auto* bigger = static_cast<Column*>(orb_alloc(&kColumnSite, static_cast<unsigned long>(sizeof(Column) * n)));
        unsigned long made = 0;
        try {
            for (; made < n; ++made) {
                if (made < columns.length) {
                    bigger[made] = static_cast<Column*>(columns.buffer)[made];
                    init_column(&static_cast<Column*>(columns.buffer)[made]);  // the old slot gives its data away
                } else {
                    init_column(&bigger[made]);
                }
            }
        } catch (...) {
            for (unsigned long i = 0; i < made; ++i)
                free_column(&bigger[i]);
            orb_free(bigger);
            throw;
        }
        if (columns.release && columns.buffer) {
            const unsigned long slots = static_cast<unsigned long>(t()->ZorMemory_size(columns.buffer) / sizeof(Column));
            for (unsigned long i = 0; i < slots; ++i)
                free_column(&static_cast<Column*>(columns.buffer)[i]);
            orb_free(columns.buffer);
        }
        columns.buffer = bigger;
        columns.maximum = n;
        columns.release = 1;
    }
    columns.length = n;
}

char* orb_string(const char* text)
{
    char* copy = t()->ZorString_dup(text ? text : "");
    if (!copy)
        throw CORBA::NO_MEMORY();
    return copy;
}

char* read_text(ZorStream* s)
{
    char* text = nullptr;
    unsigned long length = 0;
    s->ops->read_string(s, &text, &length);
    return text;
}

void read_column(ZorStream* s, Column* c)
{
    const ZorStreamOps* o = s->ops;
    c->word0 = o->read_ulong(s);
    c->word1 = o->read_ulong(s);
    c->word2 = o->read_ulong(s);
    orb_free(c->text0);
    c->text0 = read_text(s);
    orb_free(c->text1);
    c->text1 = read_text(s);
    c->type = o->read_long(s);
    if (s->status != 0)
        return;
    SequenceOf data;
    if (data_of(c, &data)) {
        ZorSequence* v = data.sequence;
        if (c->type == kTinyInt) {
            void* bytes = nullptr;
            unsigned long length = 0;
            o->read_binary(s, &bytes, &length);
            if (s->status == 0) {
                free_sequence(v, Element::byte);
                v->buffer = bytes;
                v->length = length;
                v->maximum = bytes ? static_cast<unsigned long>(t()->ZorMemory_size(bytes)) : 0;
                v->release = 1;
            }
        } else {
            const unsigned long count = o->read_ulong(s);
            if (s->status == 0)
                grow(v, data.site, data.element, 0);
            for (unsigned long i = 0; s->status == 0 && i < count; ++i) {
                if (i >= v->length)
                    grow(v, data.site, data.element, next_room(i, count));
                switch (data.element) {
                case Element::byte: static_cast<unsigned char*>(v->buffer)[i] = o->read_boolean(s); break;
                case Element::shortint: static_cast<short*>(v->buffer)[i] = o->read_short(s); break;
                case Element::longint: static_cast<long*>(v->buffer)[i] = o->read_long(s); break;
                case Element::real: static_cast<float*>(v->buffer)[i] = o->read_float(s); break;
                case Element::dbl: static_cast<double*>(v->buffer)[i] = o->read_double(s); break;
                case Element::text: {
                    char*& slot = static_cast<char**>(v->buffer)[i];
                    orb_free(slot);
                    slot = read_text(s);
                    break;
                }
                case Element::octets: {
                    ZorSequence& inner = static_cast<ZorSequence*>(v->buffer)[i];
                    void* bytes = nullptr;
                    unsigned long length = 0;
                    o->read_binary(s, &bytes, &length);
                    if (inner.release)
                        orb_free(inner.buffer);
                    inner = {bytes, length, bytes ? static_cast<unsigned long>(t()->ZorMemory_size(bytes)) : 0, 1};
                    break;
                }
                case Element::timestamp: {
                    Timestamp& stamp = static_cast<Timestamp*>(v->buffer)[i];
                    stamp.date = o->read_double(s);
                    stamp.time = o->read_double(s);
                    break;
                }
                }
            }
        }
    }
    if (s->status != 0)
        return;
    const unsigned long nulls = o->read_ulong(s);
    if (s->status == 0)
        grow(&c->nulls, &kOctetSite, Element::byte, 0);
    for (unsigned long i = 0; s->status == 0 && i < nulls; ++i) {
        if (i >= c->nulls.length)
            grow(&c->nulls, &kOctetSite, Element::byte, next_room(i, nulls));
        static_cast<unsigned char*>(c->nulls.buffer)[i] = o->read_boolean(s);
    }
}

bool is_null_row(const Column* c, unsigned long row)
{
    return row < c->nulls.length && static_cast<const unsigned char*>(c->nulls.buffer)[row] != 0;
}

bool known_type(long type)
{
    switch (type) {
    case kBit: case kTinyInt: case kBigInt: case kLongVarBinary: case kVarBinary: case kBinary: case kLongVarChar:
    case kChar: case kNumeric: case kDecimal: case kInteger: case kSmallInt: case kFloat: case kReal: case kDouble:
    case kVarChar: case kDate: case kTime: case kTimestamp: return true;
    default: return false;
    }
}

}  // namespace

long sqlTypeForValueType(long value_type, long width, unsigned long* flags)
{
    *flags = 0;
    switch (value_type) {
    case kValueInt: return kSmallInt;
    case kValueUInt: *flags = kUnsignedFlag; return kSmallInt;
    case kValueLong: return kInteger;
    case kValueULong: *flags = kUnsignedFlag; return kInteger;
    case kValueReal: return kReal;
    case kValueDouble: return kDouble;
    case kValueDecimal: return kDecimal;
    case kValueString: return width < 256 ? kVarChar : kLongVarChar;
    case kValueBoolean: return kBit;
    case kValueBlob: return kLongVarBinary;
    case kValueDate: return kDate;
    case kValueTime: return kTime;
    case kValueDateTime: return kTimestamp;
    default: return 0;
    }
}

long valueTypeForSqlType(long sql_type, unsigned long flags)
{
    const bool is_unsigned = (flags & kUnsignedFlag) != 0;
    switch (sql_type) {
    case kChar: case kVarChar: case kLongVarChar: return kValueString;
    case kNumeric: case kDecimal: case kBigInt: return kValueDecimal;
    case kInteger: return is_unsigned ? kValueULong : kValueLong;
    case kSmallInt: case kTinyInt: return is_unsigned ? kValueUInt : kValueInt;
    case kFloat: case kDouble: return kValueDouble;
    case kReal: return kValueReal;
    case kDate: return kValueDate;
    case kTime: return kValueTime;
    case kTimestamp: return kValueDateTime;
    case kBit: return kValueBoolean;
    case kLongVarBinary: case kVarBinary: case kBinary: return kValueBlob;
    default: return 0;
    }
}

// ---- ZorResultSet

ZorResultSet* ZorResultSet::Make()
{
    ResultSet* record = new_record();
    auto* made = new (std::nothrow) ZorResultSet(record);
    if (!made) {
        free_record(record);
        throw CORBA::NO_MEMORY();
    }
    return made;
}

ZorResultSet::ZorResultSet(ResultSet* record) : record_(record) {}

ZorResultSet::~ZorResultSet()
{
    try {
        free_record(record_);
    } catch (...) {
    }
}

HRESULT __stdcall ZorResultSet::QueryInterface(REFIID id, void** out)
{
    if (!out)
        return E_POINTER;
    if (IsEqualGUID(id, IID_IUnknown) || IsEqualGUID(id, ext::IID_QwResultSet) || IsEqualGUID(id, kZorResultSetId)) {
        AddRef();
        *out = static_cast<ext::QwResultSet*>(this);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG __stdcall ZorResultSet::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&references_)); }

ULONG __stdcall ZorResultSet::Release()
{
    const long left = InterlockedDecrement(&references_);
    if (left == 0) {
        delete this;
        return 0;
    }
    return static_cast<ULONG>(left);
}

Column* ZorResultSet::column(long index) const
{
    if (index < 1 || static_cast<unsigned long>(index) > record_->columns.length)
        return nullptr;
    return &static_cast<Column*>(record_->columns.buffer)[index - 1];
}

bool ZorResultSet::in_rows(long row) const { return row >= 1 && static_cast<unsigned long>(row) <= record_->word; }

HRESULT __stdcall ZorResultSet::GetRowCount(long* count)
{
    if (count)
        *count = static_cast<long>(record_->word);
    return S_OK;
}

HRESULT __stdcall ZorResultSet::GetColumnCount(long* count)
{
    if (count)
        *count = static_cast<long>(record_->columns.length);
    return S_OK;
}

HRESULT __stdcall ZorResultSet::GetColumnMetaData(long index, StringValue** name, long* label_or_reserved, long* type,
                                                  long* width, long* reserved)
{
    Column* c = column(index);
    if (!c)
        return E_INVALIDARG;
    const long value_type = valueTypeForSqlType(c->type, c->word0);
    if (type)
        *type = value_type;
    if (width)
        *width = static_cast<long>(value_type == kValueDecimal ? c->word2 : c->word1);
    if (reserved)
        *reserved = 0;
    // The second output is a word that every implementer of the interface sets to 0 and no caller
    // releases: the label is not handed out through it.
    if (label_or_reserved)
        *label_or_reserved = 0;
    return name ? CreateString(c->text0 ? c->text0 : "", name) : S_OK;
}

HRESULT __stdcall ZorResultSet::GetItemString(long row, long index, StringValue** value)
{
    if (value)
        *value = nullptr;
    Column* c = column(index);
    if (!c || !in_rows(row) || !value)
        return E_INVALIDARG;
    if (c->type != kChar && c->type != kVarChar && c->type != kLongVarChar)
        return known_type(c->type) ? E_INVALIDARG : E_FAIL;
    const unsigned long r = static_cast<unsigned long>(row - 1);
    if (is_null_row(c, r) || r >= c->texts.length)
        return S_OK;
    const char* text = static_cast<char**>(c->texts.buffer)[r];
    return CreateString(text ? text : "", value);
}

HRESULT ZorResultSet::time_item(long row, long index, long sql_type, DateTimeValue** value)
{
    if (value)
        *value = nullptr;
    Column* c = column(index);
    if (!c || !in_rows(row) || !value)
        return E_INVALIDARG;
    if (c->type != sql_type)
        return known_type(c->type) ? E_INVALIDARG : E_FAIL;
    const unsigned long r = static_cast<unsigned long>(row - 1);
    if (is_null_row(c, r))
        return S_OK;
    PSH_TIME when = {};
    if (sql_type == kTimestamp) {
        if (r >= c->timestamps.length)
            return S_OK;
        const Timestamp& stamp = static_cast<Timestamp*>(c->timestamps.buffer)[r];
        shMJDTimestampTodt(&when, stamp.date, stamp.time);
        return CreateDateTimeFromPSH_TIME(&when, value);
    }
    const ZorSequence& days = sql_type == kDate ? c->dates : c->times;
    if (r >= days.length)
        return S_OK;
    const double day = static_cast<double*>(days.buffer)[r];
    if (sql_type == kDate) {
        shMJDDateTodt(&when, day);
        return CreateDateFromPSH_TIME(&when, value);
    }
    shMJDTimeTodt(&when, day);
    return CreateTimeFromPSH_TIME(&when, value);
}

HRESULT __stdcall ZorResultSet::GetItemDateTime(long row, long index, DateTimeValue** value)
{
    return time_item(row, index, kTimestamp, value);
}
HRESULT __stdcall ZorResultSet::GetItemDate(long row, long index, DateTimeValue** value)
{
    return time_item(row, index, kDate, value);
}
HRESULT __stdcall ZorResultSet::GetItemTime(long row, long index, DateTimeValue** value)
{
    return time_item(row, index, kTime, value);
}

HRESULT __stdcall ZorResultSet::GetItemNumber(long row, long index, double* value, long* is_null)
{
    if (is_null)
        *is_null = 0;
    Column* c = column(index);
    if (!c || !in_rows(row) || !value)
        return E_INVALIDARG;
    const unsigned long r = static_cast<unsigned long>(row - 1);
    const bool is_unsigned = (c->word0 & kUnsignedFlag) != 0;
    auto item = [&](const ZorSequence& s, auto sample) -> decltype(sample) {
        return r < s.length ? static_cast<const decltype(sample)*>(s.buffer)[r] : decltype(sample){};
    };
    switch (c->type) {
    case kInteger: {
        const long v = item(c->integers, 0L);
        *value = is_unsigned ? static_cast<double>(static_cast<unsigned long>(v)) : static_cast<double>(v);
        break;
    }
    case kSmallInt: {
        const short v = item(c->smallints, short{});
        *value = is_unsigned ? static_cast<double>(static_cast<unsigned short>(v)) : static_cast<double>(v);
        break;
    }
    case kFloat:
    case kDouble: *value = item(c->doubles, 0.0); break;
    case kReal: *value = item(c->reals, 0.0f); break;
    case kBit: *value = static_cast<signed char>(item(c->bits, static_cast<unsigned char>(0))); break;
    case kTinyInt: *value = item(c->tinyints, static_cast<unsigned char>(0)); break;
    default:
        if (known_type(c->type))
            return E_INVALIDARG;
        *value = 0;
        return E_FAIL;
    }
    if (is_null_row(c, r)) {
        *value = 0;
        if (is_null)
            *is_null = 1;
    }
    return S_OK;
}

HRESULT __stdcall ZorResultSet::GetItemDecimal(long row, long index, DecimalValue** value)
{
    if (value)
        *value = nullptr;
    Column* c = column(index);
    if (!c || !in_rows(row) || !value)
        return E_INVALIDARG;
    if (c->type != kNumeric && c->type != kDecimal && c->type != kBigInt)
        return known_type(c->type) ? E_INVALIDARG : E_FAIL;
    const unsigned long r = static_cast<unsigned long>(row - 1);
    if (is_null_row(c, r) || r >= c->decimals.length)
        return S_OK;
    const ZorSequence& bcd = static_cast<ZorSequence*>(c->decimals.buffer)[r];
    // A peer's value longer than the room is refused rather than cut.
    if (bcd.length > kBcdRoom)
        return E_INVALIDARG;
    unsigned char bytes[kBcdRoom] = {};
    if (bcd.buffer)
        memcpy(bytes, bcd.buffer, bcd.length);
    PSH_DEC number = {};
    if (!shBCDToDec(bytes, static_cast<int>(bcd.length), &number))
        return E_FAIL;
    return CreateDecimalFromPSH_DEC(&number, value);
}

HRESULT __stdcall ZorResultSet::Reserved12(void* source)
{
    return fillFrom(static_cast<ext::QwResultSet*>(source));
}

HRESULT __stdcall ZorResultSet::Reserved13() { return S_OK; }

void ZorResultSet::readFrom(ZorStream* s)
{
    ResultSet* record = new_record();
    try {
        const ZorStreamOps* o = s->ops;
        record->word = o->read_ulong(s);
        const unsigned long count = o->read_ulong(s);
        for (unsigned long i = 0; i < count && s->status == 0; ++i) {
            if (i >= record->columns.length)
                grow_columns(record, next_room(i, count));
            read_column(s, &static_cast<Column*>(record->columns.buffer)[i]);
        }
    } catch (...) {
        free_record(record);
        throw;
    }
    if (s->status != 0) {  // what was read of a record the stream did not hold goes
        free_record(record);
        return;
    }
    free_record(record_);
    record_ = record;
}

HRESULT ZorResultSet::fillFrom(ext::QwResultSet* source)
{
    if (!source)
        return E_POINTER;
    try {
        ResultSet* record = new_record();
        free_record(record_);
        record_ = record;
        long columns = 0, rows = 0;
        HRESULT result = source->GetColumnCount(&columns);
        if (SUCCEEDED(result))
            result = source->GetRowCount(&rows);
        if (FAILED(result))
            return result;
        if (columns < 0 || rows < 0)
            return E_INVALIDARG;
        record_->word = static_cast<unsigned long>(rows);
        grow_columns(record_, static_cast<unsigned long>(columns));
        const unsigned long n = static_cast<unsigned long>(rows);
        std::vector<long> types(static_cast<size_t>(columns), 0);
        // Describe.
        for (long i = 1; i <= columns; ++i) {
            StringValue* name = nullptr;
            long second = 0, type = 0, width = 0, reserved = 0;
            result = source->GetColumnMetaData(i, &name, &second, &type, &width, &reserved);
            const char* name_text = nullptr;
            const char* label_text = nullptr;  // no implementer of the interface gives a label
            if (name)
                name->GetText(&name_text);
            Column* c = column(i);
            const std::string fallback = "col" + std::to_string(i);
            char* made_name = nullptr;
            char* made_label = nullptr;
            try {
                made_name = orb_string(name_text ? name_text : fallback.c_str());
                made_label = orb_string(label_text ? label_text : "");
            } catch (...) {
                orb_free(made_name);
                if (name)
                    name->Release();
                throw;
            }
            if (name)
                name->Release();
            orb_free(c->text0);
            orb_free(c->text1);
            c->text0 = made_name;
            c->text1 = made_label;
            if (FAILED(result))
                return result;
            unsigned long flags = 0;
            c->type = sqlTypeForValueType(type, width, &flags);
            c->word0 = flags;
            c->word1 = static_cast<unsigned long>(width);
            c->word2 = type == kValueDecimal ? static_cast<unsigned long>(width) : 0;
            types[static_cast<size_t>(i - 1)] = type;
            grow(&c->nulls, &kOctetSite, Element::byte, n);
            SequenceOf data;
            if (data_of(c, &data))
                grow(data.sequence, data.site, data.element, n);
        }
        // Fill, row by row.
        result = S_OK;
        for (unsigned long r = 1; r <= n; ++r) {
            for (long i = 1; i <= columns; ++i) {
                Column* c = column(i);
                const unsigned long at = r - 1;
                unsigned char& null = static_cast<unsigned char*>(c->nulls.buffer)[at];
                const long row = static_cast<long>(r);
                switch (types[static_cast<size_t>(i - 1)]) {
                case kValueDecimal: {
                    DecimalValue* value = nullptr;
                    result = source->GetItemDecimal(row, i, &value);
                    if (FAILED(result))
                        return result;
                    null = value ? 0 : 1;
                    if (value) {
                        PSH_DEC number = {};
                        value->GetRecord(&number);
                        value->Release();
                        unsigned char packed[kBcdRoom + 8] = {};
                        int length = 0;
                        shDecToBCD(packed, &length, &number);
                        ZorSequence& bcd = static_cast<ZorSequence*>(c->decimals.buffer)[at];
                        grow(&bcd, &kOctetSite, Element::byte, static_cast<unsigned long>(length));
                        memcpy(bcd.buffer, packed, static_cast<size_t>(length));
                    }
                    break;
                }
                case kValueString: {
                    StringValue* value = nullptr;
                    result = source->GetItemString(row, i, &value);
                    if (FAILED(result))
                        return result;
                    const char* text = nullptr;
                    if (value)
                        value->GetText(&text);
                    null = value ? 0 : 1;
                    char*& slot = static_cast<char**>(c->texts.buffer)[at];
                    char* copy = nullptr;
                    try {
                        copy = orb_string(text ? text : "");
                    } catch (...) {
                        if (value)
                            value->Release();
                        throw;
                    }
                    if (value)
                        value->Release();
                    orb_free(slot);
                    slot = copy;
                    break;
                }
                case kValueDate:
                case kValueTime:
                case kValueDateTime: {
                    const long type = types[static_cast<size_t>(i - 1)];
                    DateTimeValue* value = nullptr;
                    result = type == kValueDate   ? source->GetItemDate(row, i, &value)
                             : type == kValueTime ? source->GetItemTime(row, i, &value)
                                                  : source->GetItemDateTime(row, i, &value);
                    if (FAILED(result))
                        return result;
                    null = value ? 0 : 1;
                    PSH_TIME when = {};
                    if (value) {
                        value->GetRecord(&when);
                        value->Release();
                    }
                    if (type == kValueDateTime) {
                        Timestamp& stamp = static_cast<Timestamp*>(c->timestamps.buffer)[at];
                        stamp = {};
                        if (!null)
                            shdtToMJDTimestamp(&when, &stamp.date, &stamp.time);
                    } else {
                        double& day = static_cast<double*>(type == kValueDate ? c->dates.buffer : c->times.buffer)[at];
                        day = 0;
                        if (!null)
                            type == kValueDate ? shdtToMJDDate(&when, &day) : shdtToMJDTime(&when, &day);
                    }
                    break;
                }
                case kValueAny: return E_FAIL;
                case kValueBlob: break;  // an empty binary, not null
                default: {
                    double number = 0;
                    long is_null = 0;
                    result = source->GetItemNumber(row, i, &number, &is_null);
                    if (FAILED(result))
                        return result;
                    null = is_null ? 1 : 0;
                    if (is_null)
                        break;
                    switch (types[static_cast<size_t>(i - 1)]) {
                    case kValueInt:
                    case kValueUInt:
                        static_cast<short*>(c->smallints.buffer)[at] = static_cast<short>(static_cast<long>(number));
                        break;
                    case kValueLong:
                    case kValueULong:
                        static_cast<long*>(c->integers.buffer)[at] = static_cast<long>(static_cast<long long>(number));
                        break;
                    case kValueReal: static_cast<float*>(c->reals.buffer)[at] = static_cast<float>(number); break;
                    case kValueDouble: static_cast<double*>(c->doubles.buffer)[at] = number; break;
                    case kValueBoolean:
                        static_cast<unsigned char*>(c->bits.buffer)[at] = static_cast<unsigned char>(number != 0);
                        break;
                    default: break;
                    }
                    break;
                }
                }
            }
        }
        return result;
    } catch (CORBA::NO_MEMORY&) {
        throw;
    } catch (...) {
        return E_FAIL;
    }
}

}  // namespace qw::remote

using namespace qw::remote;

long ZorResultSet_fromStream(void** result_set, ZorStream* stream)
{
    if (result_set)
        *result_set = nullptr;
    if (!result_set || !stream)
        return E_POINTER;
    ZorResultSet* made = ZorResultSet::Make();
    made->AddRef();
    try {
        made->readFrom(stream);
    } catch (...) {
        made->Release();
        throw;
    }
    *result_set = static_cast<qw::ext::QwResultSet*>(made);
    return 0;
}

long ZorResultSet_toStream(void* result_set, ZorStream* stream, qw::remote::TDS::Writer* writer)
{
    auto* source = static_cast<IUnknown*>(result_set);
    if (!source || !stream)
        return E_POINTER;
    ZorResultSet* own = nullptr;
    void* asked = nullptr;
    if (source->QueryInterface(kZorResultSetId, &asked) == S_OK && asked) {
        own = static_cast<ZorResultSet*>(static_cast<qw::ext::QwResultSet*>(asked));
    } else {
        qw::ext::QwResultSet* other = nullptr;
        if (source->QueryInterface(qw::ext::IID_QwResultSet, reinterpret_cast<void**>(&other)) != S_OK || !other)
            return E_NOINTERFACE;
        own = ZorResultSet::Make();
        own->AddRef();
        const long filled = own->fillFrom(other);
        other->Release();
        if (filled < 0) {
            own->Release();
            return filled;
        }
    }
    try {
        if (writer)
            writer->write__ResultSet(own->record());
        else
            TabularResults::WriteResultSetRecord(stream, own->record());
    } catch (...) {
        own->Release();
        throw;
    }
    own->Release();
    return 0;
}
