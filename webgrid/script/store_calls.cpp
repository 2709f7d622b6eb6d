// Arguments, results and data store calls of the component library's natives, and the text forms
// of the grid's enumerations, dates and times.
#include "webgrid/script/store_calls.h"

#include <ctype.h>
#include <stdlib.h>
#include <string.h>

#include "objects/instances/local/local.h"
#include "objects/objects.h"
#include "values/values.h"
#include "values/formats.h"

namespace qw::webgrid::script {
namespace {

// Follows a by-reference argument to the value node it stands for, so that read_args sees the
// caller's variable and not the reference pack. It goes one level deep and only for a simple pack.
// A null node, a plain value or another kind of pack comes back as it was given.
const OT_DATA_NODE* resolved(const OT_DATA_NODE* n)
{
    if (n && ot_node_is_byref(n)) {
        auto* pack = static_cast<OT_REFPAK*>(ot_node_ptr(n));
        if (pack && pack->kind == OT_REFPAK_SIMPLE)
            return static_cast<const OT_DATA_NODE*>(pack->target);
    }
    return n;
}

struct Named {
    const char* text;
    long value;
};
constexpr Named kBuffers[] = {{"PRIMARY", 0}, {"DELETE", 1}, {"FILTER", 2}};
constexpr Named kItemStates[] = {{"NOTMODIFIED", 0}, {"DATAMODIFIED", 1}, {"NEW", 2}, {"NEWMODIFIED", 3}};
// Indexed directly by the status value, so the order must match the values 0 to 3 in kItemStates.
constexpr const char* kItemStateTexts[] = {"NotModified!", "DataModified!", "New!", "NewModified!"};
constexpr Named kSaveAsTypes[] = {
    {"CLIPBOARD", 10}, {"CSV", 2},        {"DBASE2", 7}, {"DBASE3", 8},    {"DIF", 6},       {"EXCEL", 0},
    {"EXCEL5", 14},    {"HTMLTABLE", 13}, {"PDF", 17},   {"MTREPORT", 11}, {"SQLINSERT", 9}, {"SYLK", 3},
    {"TEXT", 1},       {"WKS", 4},        {"WK1", 5},    {"WMF", 12},      {"XML", 15},      {"XSLFO", 16}};

// The names with or without their trailing "!", in any letter case.
template <size_t N>
bool named(const Named (&table)[N], const std::string& text, long* value)
{
    // The table is in capitals and has no "!", so "NotModified!" becomes "NOTMODIFIED" and gives
    // 0. One trailing "!" is removed, and value is written only on a match.
    std::string t = upper(text);
    if (!t.empty() && t.back() == '!')
        t.pop_back();
    for (const Named& n : table)
        if (t == n.text) {
            *value = n.value;
            return true;
        }
    return false;
}

// Tests the single character at i. A position past the end counts as no digit.
bool all_digits_at(const std::string& t, size_t i)
{
    return i < t.size() && isdigit(static_cast<unsigned char>(t[i]));
}

}  // namespace

std::string upper(std::string t)
{
    // toupper is undefined for negative values other than EOF, which bytes above 127 would give
    // where char is signed, hence the cast to unsigned char.
    for (char& c : t)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return t;
}

// Only blanks are cut, not tabs or line ends. For "  abc " the first kept position is 2 and the
// last is 4, so 4 - 2 + 1 = 3 characters stay.
std::string trim(const std::string& t)
{
    const size_t a = t.find_first_not_of(' ');
    if (a == std::string::npos)
        return "";
    return t.substr(a, t.find_last_not_of(' ') - a + 1);
}

// Fetching an argument moves on to the next one, so a native calls this once and works from the
// returned copies. The vector has exactly count entries: an argument without a node stays a null
// Value of type 0, and a null argument still keeps its type.
std::vector<Value> read_args(obthis* s, unsigned long count)
{
    std::vector<Value> values;
    for (unsigned long i = 0; i < count; ++i) {
        const OT_DATA_NODE* n = resolved(ot_get_next_evaled_arg(s));
        Value v;
        if (n) {
            v.type = n->type;
            v.null = ot_node_is_null(n);
            if (!v.null) {
                switch (n->type) {
                case OT_TYPE_STRING:
                    v.text = ot_node_ptr(n) ? static_cast<const char*>(ot_node_ptr(n)) : "";
                    break;
                case OT_TYPE_LONG:
                case OT_TYPE_ULONG:
                    v.number = static_cast<long>(n->data);
                    break;
                case OT_TYPE_DOUBLE:
                    v.real = ot_node_ptr(n) ? *static_cast<const double*>(ot_node_ptr(n)) : 0.0;
                    break;
                default:
                    // The 16-bit types sit in the low half of data. Going through short restores
                    // the sign: 0xFFFF reads as -1.
                    v.number = static_cast<short>(n->data & 0xFFFF);
                    break;
                }
            }
        }
        values.push_back(v);
    }
    return values;
}

long return_text(obthis* s, const std::string& text, bool null)
{
    // The result needs its own copy, as text belongs to the caller and the node is not marked
    // borrowed. The extra byte holds the terminator. If no memory comes back, the result is set to
    // null, just as for a null text.
    char* copy = null ? nullptr : static_cast<char*>(qwstg_alc(s->storage, text.size() + 1, s->lvalue_pool));
    if (copy)
        memcpy(copy, text.c_str(), text.size() + 1);
    OT_DATA_NODE node = {reinterpret_cast<unsigned long>(copy),
                         static_cast<unsigned short>(OT_FLAGS_APART | (copy ? 0 : OT_FLAG_NULL)), OT_TYPE_STRING};
    ot_set_return_val(s, &node);
    return 1;
}

long return_int(obthis* s, long value, bool null)
{
    // The cast keeps the low 16 bits and clears the rest, so -1 is stored as 0xFFFF and a value
    // outside the 16-bit range wraps: 70000 becomes 4464.
    OT_DATA_NODE node = {null ? 0ul : static_cast<unsigned short>(value),
                         static_cast<unsigned short>(OT_FLAGS_INLINE16 | (null ? OT_FLAG_NULL : 0)), OT_TYPE_INT};
    ot_set_return_val(s, &node);
    return 1;
}

long return_long(obthis* s, long value, bool null)
{
    OT_DATA_NODE node = {null ? 0ul : static_cast<unsigned long>(value),
                         static_cast<unsigned short>(OT_FLAGS_INLINE32 | (null ? OT_FLAG_NULL : 0)), OT_TYPE_LONG};
    ot_set_return_val(s, &node);
    return 1;
}

long return_double(obthis* s, double value, bool null)
{
    ot_set_return_double(s, &value, null ? 1 : 0);
    return 1;
}

long return_none(obthis* s)
{
    ot_no_return_val(s);
    return 1;
}

// The text is copied into this object and the node keeps the address of that copy, so the Args
// must live until the call has returned. The addresses hold for up to 16 texts in one Args.
Args& Args::text(const std::string& t)
{
    texts_.reserve(16);  // the nodes point into the texts: no reallocation after the first
    texts_.push_back(t);
    nodes_.push_back({reinterpret_cast<unsigned long>(texts_.back().c_str()), OT_FLAGS_APART | OT_FLAG_BORROWED,
                      OT_TYPE_STRING});
    return *this;
}

Args& Args::text_or_null(const Value& v)
{
    if (v.null) {
        nodes_.push_back({0, OT_FLAGS_NULL_APART | OT_FLAG_BORROWED, OT_TYPE_STRING});
        return *this;
    }
    return text(v.text);
}

Args& Args::number(long v)
{
    nodes_.push_back({static_cast<unsigned long>(v), OT_FLAGS_INLINE32, OT_TYPE_LONG});
    return *this;
}

Args& Args::integer(long v)
{
    nodes_.push_back({static_cast<unsigned short>(v), OT_FLAGS_INLINE16, OT_TYPE_INT});
    return *this;
}

Args& Args::flag(long v, bool null)
{
    // Any nonzero value is passed as 1.
    nodes_.push_back(
        {v ? 1ul : 0ul, static_cast<unsigned short>(OT_FLAGS_INLINE16 | (null ? OT_FLAG_NULL : 0)), OT_TYPE_BOOL});
    return *this;
}

Args& Args::real(double v)
{
    // As with the texts, the nodes hold addresses of the elements, so the reserve keeps up to 16
    // numbers in place.
    reals_.reserve(16);
    reals_.push_back(v);
    nodes_.push_back(
        {reinterpret_cast<unsigned long>(&reals_.back()), OT_FLAGS_APART | OT_FLAG_BORROWED, OT_TYPE_DOUBLE});
    return *this;
}

Args& Args::enumeration(long v, unsigned short type, bool null)
{
    nodes_.push_back({null ? 0ul : static_cast<unsigned short>(v),
                      static_cast<unsigned short>(OT_FLAGS_ENUM_CONST | (null ? OT_FLAG_NULL : 0)), type});
    return *this;
}

// Only the address is stored: the record must stay alive and unchanged until the call is made. A
// null pointer makes a null argument of the given type.
Args& Args::time(const PSH_TIME* record, unsigned short type)
{
    nodes_.push_back({reinterpret_cast<unsigned long>(record),
                      static_cast<unsigned short>(OT_FLAGS_APART | OT_FLAG_BORROWED | (record ? 0 : OT_FLAG_NULL)),
                      type});
    return *this;
}

Args& Args::object(OB_RTINST* o, unsigned short type)
{
    nodes_.push_back({reinterpret_cast<unsigned long>(o), OT_FLAGS_APART | OT_FLAG_BORROWED, type});
    return *this;
}

// Passes the pack itself by reference, the form that resolved() unwraps on the reading side. The
// pack and its target stay with the caller and must outlive the call.
Args& Args::reference(OT_REFPAK* pack, unsigned short type)
{
    nodes_.push_back({reinterpret_cast<unsigned long>(pack), OT_FLAGS_APART | OT_PASS_BYREF, type});
    return *this;
}

Args& Args::same(const Value& v)
{
    switch (v.type) {
    case OT_TYPE_STRING:
        return text_or_null(v);
    case OT_TYPE_LONG:
        return number(v.number);
    case OT_TYPE_DOUBLE:
        return real(v.real);
    case OT_TYPE_BOOL:
        return flag(v.number, v.null);
    default:
        return integer(v.number);
    }
}

// A failed call and a null result both give 0, so a caller that must tell them from a real 0 asks
// null() first. Doubles are cut toward zero (2.9 gives 2), and a text is read up to its first
// character that is no digit ("12abc" gives 12).
long Result::number() const
{
    if (null())
        return 0;
    switch (node.type) {
    case OT_TYPE_LONG:
    case OT_TYPE_ULONG:
        return static_cast<long>(node.data);
    case OT_TYPE_DOUBLE:
        return ot_node_ptr(&node) ? static_cast<long>(*static_cast<const double*>(ot_node_ptr(&node))) : 0;
    case OT_TYPE_STRING:
        return ot_node_ptr(&node) ? atol(static_cast<const char*>(ot_node_ptr(&node))) : 0;
    default:
        return static_cast<short>(node.data & 0xFFFF);
    }
}

double Result::real() const
{
    if (!null() && node.type == OT_TYPE_DOUBLE && ot_node_ptr(&node))
        return *static_cast<const double*>(ot_node_ptr(&node));
    return static_cast<double>(number());
}

std::string Result::text() const
{
    if (null())
        return "";
    if (node.type == OT_TYPE_STRING)
        return ot_node_ptr(&node) ? static_cast<const char*>(ot_node_ptr(&node)) : "";
    return std::to_string(number());
}

// The pointer leads into the result's own storage, so it must be used or copied before drop().
const PSH_TIME* Result::record() const
{
    if (null() || (node.type != OT_TYPE_DATE && node.type != OT_TYPE_TIME && node.type != OT_TYPE_DATETIME))
        return nullptr;
    return static_cast<const PSH_TIME*>(ot_node_ptr(&node));
}

// A missing session or store, or a negative return from the engine, leaves ok false. The readers
// then answer 0, empty text or a null record, so callers need no separate error path.
Result call(obthis* s, OB_RTINST* store, StoreRow row, Args& args)
{
    Result r;
    if (!s || !store)
        return r;
    // Stands in for an empty argument list, whose data() may be a null pointer.
    OT_DATA_NODE none = {};
    auto& nodes = args.nodes();
    r.ok = ob_invoke_static(store, nullptr, row, static_cast<unsigned long>(nodes.size()),
                            nodes.empty() ? &none : nodes.data(), &r.node) >= 0;
    return r;
}

Result call(obthis* s, OB_RTINST* store, StoreRow row)
{
    Args none;
    return call(s, store, row, none);
}

// Frees only a value held apart from the node and owned by it; null, inline and borrowed values
// and objects are left alone. Clearing ok makes a second drop do nothing and turns later reads
// into null results, so text or records must be read first.
void drop(obthis* s, Result& r)
{
    if (r.ok && !ot_node_is_null(&r.node) && !(r.node.flags & OT_FLAG_BORROWED) &&
        (r.node.flags & OT_STYLE_MASK) == (OT_FLAGS_APART & OT_STYLE_MASK) && ot_node_ptr(&r.node) &&
        !ot_type_is_class(r.node.type))
        ot_free_val_ptr(s, &r.node);
    r.ok = false;
}

bool buffer_of(const std::string& text, long* value) { return named(kBuffers, text, value); }
bool item_status_of(const std::string& text, long* value) { return named(kItemStates, text, value); }
bool saveas_of(const std::string& text, long* value) { return named(kSaveAsTypes, text, value); }

bool item_status_text(long value, std::string* text)
{
    // Keeps the index within the four texts.
    if (value < 0 || value > 3)
        return false;
    *text = kItemStateTexts[value];
    return true;
}

bool parse_date(const std::string& text, PSH_TIME* record)
{
    return shdtParse(record, text.c_str(), SHDT_MODE_DATE) == 0;
}

bool parse_time(const std::string& text, PSH_TIME* record)
{
    return shdtParse(record, text.c_str(), SHDT_MODE_TIME) == 0;
}

// Tries each split from the left, starting with a date part of four characters, and takes the
// first where both parts convert. Shorter texts skip the loop and can only be a plain date.
bool parse_datetime(const std::string& text, PSH_TIME* record)
{
    PSH_TIME date = {}, time = {};
    const size_t length = text.size();
    // The split between the date part and the time part never falls inside a number.
    for (size_t pos = 4; pos <= length; ++pos) {
        const std::string date_text = trim(text.substr(0, pos));
        const std::string time_text = trim(text.substr(pos));
        if (!parse_date(date_text, &date) || !parse_time(time_text, &time))
            continue;
        // In "2024-01-15 10:30" a split into "2024-01-1" and "5 10:30" is refused here, because
        // digits stand on both sides of it.
        if (pos < length && all_digits_at(text, pos - 1) && all_digits_at(text, pos))
            continue;
        // The parsed record counts years from 1900 and months from 0, so 124 and 0 are passed on
        // as 2024 and 1.
        shdtBuildTime(record, date.year + 1900, date.month + 1, date.day, time.hour, time.minute, time.second, 0);
        return true;
    }
    if (parse_date(trim(text), &date)) {
        shdtBuildTime(record, date.year + 1900, date.month + 1, date.day, 0, 0, 0, 0);
        return true;
    }
    return false;
}

// The mask has to be compiled before it can be applied; one that does not compile gives an empty
// text. A null record is passed on with the null indicator set to 1.
std::string format_time(const PSH_TIME* record, const char* mask)
{
    char compiled[128];
    if (shformatCmplDateTimeMask(compiled, mask, sizeof compiled) != SHFORMAT_OK)
        return "";
    char out[128] = {};
    shformatDateTime(out, sizeof out, compiled, record, record ? 0 : 1);
    return out;
}

}  // namespace qw::webgrid::script
