// Host variables: the type maps, substitution into the statement text (literals of bind style 0,
// numbered or "?" markers with bind parameter entries otherwise), marker counting, writing fetched
// values through the output references and releasing them.
// String values never reach the text raw: a literal is quoted with its quote doubled inside.
// Relies on the interpreter's value reads and reference packs, the display formats ([GENERAL])
// and the database interface's literal requests.
#include <stdio.h>
#include <string.h>

#include "database/esql/statements.h"
#include "values/formats.h"

namespace qw::esql {

namespace {

// Turns host variables into statement text or bind parameters before a statement runs and writes
// fetched values back afterwards. host_vars pairs value nodes with their indicators; substitute
// and substitute_markers walk the text with a Builder, copying the pieces between variables and
// letting it add a literal or a marker with a DBI_PARAM. Those parameters collect in the
// connection's pending list, which the next Builder on that connection empties. assign_row goes
// the other way, from bind buffers to reference packs, so it has to run before release_vars frees
// the packs.
constexpr unsigned short kIndicatorFollows = 1, kReleaseAfter = 2;
constexpr size_t kNumberSize = 100;
constexpr size_t kGeneralSize = 50;
constexpr int kMaskBlockSize = 512;

bool is_null(const OT_DATA_NODE* n) { return ot_node_is_null(n); }

PSH_TIME time_of(obthis* s, OT_DATA_NODE* n)
{
    PSH_TIME t = {};
    if (const void* p = ot_get_valptr(s, n))
        memcpy(&t, p, sizeof t);
    // A date or a time fills only half of the structure; the sentinel in hour or year tells a
    // reader that the other half is absent, which plain zeros could not.
    if (n->type == OT_TYPE_DATE)
        t.hour = PSH_TIME_NO_TIME;
    else if (n->type == OT_TYPE_TIME)
        t.year = PSH_TIME_NO_DATE;
    return t;
}

std::string string_of(obthis* s, OT_DATA_NODE* n)
{
    if (n->type == OT_TYPE_CHAR && !ot_node_is_array(n)) {
        // A zero character becomes the empty string, not a string holding one zero byte.
        const char c = static_cast<char>(ot_get_char_value(s, n));
        return std::string(c ? 1 : 0, c);
    }
    const char* t = ot_get_string_value(s, n);
    return t ? t : "";
}

// The decimal separator of the cached [intl] settings; "." counts as none.
char separator()
{
    QWSHR_INTL intl;
    qwshr_get_intl(&intl);
    return intl.sDecimal[0] && intl.sDecimal[0] != '.' ? intl.sDecimal[0] : 0;
}

std::string general(double value)
{
    // The mask is compiled once, on the first call, and is only read after that, so later
    // conversions share it.
    static const struct Mask {
        unsigned char block[kMaskBlockSize] = {};
        Mask() { shformatCmplNumericMask(block, "[GENERAL]", kMaskBlockSize); }
    } mask;
    char out[kGeneralSize + 1] = {};
    shformatDouble(out, kGeneralSize, mask.block, value, 0);
    return out;
}

// What number formatting needs to know about the driver and the locale, gathered once per Builder
// so that the driver is not asked again for each value.
struct Literals {
    DBI_SESSION* session;
    char sep;
    long numeric_driver;  // request 250
    long decimal_driver;  // request 221

    // DBI_NumericString rewrites the buffer in place, and only when a separator other than "." or
    // the driver's answer calls for it; otherwise the text passes through unchanged.
    std::string numeric(std::string text) const
    {
        if (sep || numeric_driver) {
            char buffer[kNumberSize] = {};
            strncpy(buffer, text.c_str(), sizeof buffer - 1);
            DBI_NumericString(session, buffer, static_cast<short>(kNumberSize), sep, numeric_driver, 1);
            text = buffer;
        }
        return text;
    }
};

// Numbers are written bare, dates in the driver's own form where it has one, and types without a
// case of their own as quoted text. A null becomes the keyword null whatever its type.
std::string literal(obthis* s, const Literals& l, OT_DATA_NODE* n, bool dq_literals)
{
    if (is_null(n))
        return "null";
    char buffer[64];
    switch (n->type) {
    case OT_TYPE_INT:
        // The cast to short restores the sign of a 16-bit value: the bits 0xFFFF print as -1 here,
        // but as 65535 in the OT_TYPE_UINT case.
        snprintf(buffer, sizeof buffer, "%i", static_cast<int>(static_cast<short>(ot_get_int_value(s, n))));
        return buffer;
    case OT_TYPE_BOOL:
        return ot_get_int_value(s, n) ? "1" : "0";
    case OT_TYPE_LONG:
        snprintf(buffer, sizeof buffer, "%li", ot_get_long_value(s, n));
        return buffer;
    case OT_TYPE_UINT:
        snprintf(buffer, sizeof buffer, "%u", static_cast<unsigned>(ot_get_uint_value(s, n) & 0xFFFF));
        return buffer;
    case OT_TYPE_ULONG:
        snprintf(buffer, sizeof buffer, "%lu", ot_get_ulong_value(s, n));
        return buffer;
    case OT_TYPE_LONGLONG:
        snprintf(buffer, sizeof buffer, "%lld", ot_get_longlong_value(s, n));
        return buffer;
    case OT_TYPE_REAL:
        return l.numeric(general(static_cast<double>(ot_get_float_value(s, n))));
    case OT_TYPE_DOUBLE:
        return l.numeric(general(ot_get_double_value(s, n)));
    case OT_TYPE_DEC: {
        PSH_DEC* d = ot_get_dec_value(s, n);
        // The text starts as "0", so a node that yields no decimal still gives a valid number.
        char text[kNumberSize] = "0";
        if (d) {
            ConvDecimalToAscii(text, d);
            // The decimal was handed out from the session's storage and belongs to this code once
            // read, so it is released as soon as its text exists.
            qwstg_fee(s->storage, d);
        }
        std::string out = l.numeric(text);
        // This step works on the result of numeric, so the decimal form is applied to text that
        // already has its final separator.
        if (l.decimal_driver) {
            char buffer2[kNumberSize] = {};
            strncpy(buffer2, out.c_str(), sizeof buffer2 - 1);
            DBI_DecimalString(l.session, buffer2);
            out = buffer2;
        }
        return out;
    }
    case OT_TYPE_DATE:
    case OT_TYPE_TIME:
    case OT_TYPE_DATETIME: {
        PSH_TIME t = time_of(s, n);
        char* text = nullptr;
        DBI_DateString(l.session, &t, &text);
        if (text && *text)
            return text;
        // A driver without date literals gets the ISO form.
        if (n->type == OT_TYPE_DATE)
            snprintf(buffer, sizeof buffer, "'%04d-%02d-%02d'", t.year + PSH_TIME_YEAR_BASE, t.month + 1, t.day);
        else if (n->type == OT_TYPE_TIME)
            snprintf(buffer, sizeof buffer, "'%02d:%02d:%02d'", t.hour, t.minute, t.second);
        else
            snprintf(buffer, sizeof buffer, "'%04d-%02d-%02d %02d:%02d:%02d'", t.year + PSH_TIME_YEAR_BASE,
                     t.month + 1, t.day, t.hour, t.minute, t.second);
        return buffer;
    }
    default:
        return quote(string_of(s, n), dq_literals);
    }
}

// A bind parameter entry of the value, zeroed, with its own copy of the value.
DBI_PARAM* param_of(obthis* s, OT_DATA_NODE* n, const std::string& marker)
{
    auto* p = static_cast<DBI_PARAM*>(qwstg_alc(s->storage, sizeof(DBI_PARAM), nullptr));
    if (!p)
        return nullptr;
    memset(p, 0, sizeof *p);
    p->type = param_type_of(n->type);
    // The copy stops one byte short of the array, and the memset above supplies the terminator.
    strncpy(p->name, marker.c_str(), sizeof p->name - 1);
    if (is_null(n)) {
        // An indicator of -1 marks the null; value stays a null pointer and the type is still set.
        p->indicator = -1;
        return p;
    }
    auto copy = [&](const void* data, size_t size) {
        // One byte more than the data is allocated and zeroed, so text is terminated although its
        // length does not count that byte.
        p->value = qwstg_alc(s->storage, size + 1, nullptr);
        if (p->value) {
            memcpy(p->value, data, size);
            static_cast<char*>(p->value)[size] = 0;
        }
    };
    switch (n->type) {
    case OT_TYPE_INT:
    case OT_TYPE_BOOL:
    case OT_TYPE_UINT: {
        // 16 bits, widened to 32 as the type's sign says, so a reader of either width agrees.
        const uint16_t bits = static_cast<uint16_t>(ot_get_int_value(s, n));
        // For the bits 0xFFFF an unsigned value widens to 65535 and a signed one to -1.
        const int32_t v = n->type == OT_TYPE_UINT ? static_cast<int32_t>(bits) : static_cast<int16_t>(bits);
        copy(&v, sizeof v);
        break;
    }
    case OT_TYPE_LONG:
    case OT_TYPE_ULONG: {
        // Signed and unsigned share the same 32 bits here; p->type tells the reader which is
        // meant.
        const uint32_t v = static_cast<uint32_t>(ot_get_long_value(s, n));
        copy(&v, sizeof v);
        break;
    }
    case OT_TYPE_REAL: {
        const float v = ot_get_float_value(s, n);
        copy(&v, sizeof v);
        break;
    }
    case OT_TYPE_DOUBLE: {
        const double v = ot_get_double_value(s, n);
        copy(&v, sizeof v);
        break;
    }
    case OT_TYPE_LONGLONG: {
        const long long v = ot_get_longlong_value(s, n);
        copy(&v, sizeof v);
        break;
    }
    case OT_TYPE_DEC: {
        PSH_DEC* d = ot_get_dec_value(s, n);
        // A decimal that cannot be read is sent as an all-zero PSH_DEC, so the entry still carries
        // a value of the right size.
        PSH_DEC zero = {};
        copy(d ? d : &zero, sizeof(PSH_DEC));
        if (d)
            qwstg_fee(s->storage, d);
        break;
    }
    case OT_TYPE_DATE:
    case OT_TYPE_TIME:
    case OT_TYPE_DATETIME: {
        const PSH_TIME t = time_of(s, n);
        copy(&t, sizeof t);
        break;
    }
    default: {
        const std::string text = string_of(s, n);
        copy(text.data(), text.size());
        // Text carries its byte count in both fields, 3 for "abc". The fixed-size types leave both
        // at the 0 set by the memset.
        p->indicator = p->length = static_cast<int32_t>(text.size());
        break;
    }
    }
    return p;
}

// Counterpart of param_of. The value goes first, because its pointer is read from the entry that
// the second call releases.
void free_param(obthis* s, DBI_PARAM* p)
{
    if (p->value)
        qwstg_fee(s->storage, p->value);
    qwstg_fee(s->storage, p);
}

// Assembles one statement: the caller alternates text and value in statement order and takes the
// result at the end. Marker numbers start again with each Builder, so one instance must serve a
// whole statement.
class Builder {
public:
    Builder(obthis* s, RTDB_CONNECTION* c, long bind_style) : s_(s), c_(c), style_(bind_style)
    {
        l_.session = c->session;
        l_.numeric_driver = static_cast<long>(ask(c->session, DBIREQ_NUMERIC_LITERALS));
        l_.decimal_driver = static_cast<long>(ask(c->session, DBIREQ_DECIMAL_LITERALS));
        // The two questions above may have left a status behind; clearing it keeps them from being
        // taken for a failure of the statement.
        c->session->status = 0;
        l_.sep = separator();
        // Parameters left from an earlier statement would otherwise be bound ahead of this one's.
        clear_pending(s, c);
        out_.reserve(1000);
    }
    void text(const std::string& piece) { out_ += piece; }
    // Answers false when a parameter entry cannot be made or queued. The marker is already in the
    // text by then, so the caller must drop the result instead of running it.
    bool value(OT_DATA_NODE* n)
    {
        if (style_ == 0) {
            out_ += literal(s_, l_, n, c_->dq_literals != 0);
            return true;
        }
        // Style 1 numbers its markers, so two values give ":1" and ":2"; other non-zero styles
        // write "?" and rely on the order of the pending list alone.
        const std::string marker = style_ == 1 ? ":" + std::to_string(++markers_) : std::string("?");
        out_ += marker;
        DBI_PARAM* p = param_of(s_, n, marker);
        if (!p)
            return false;
        // The list is created with the first parameter, so a statement without bound values leaves
        // pending null.
        if (!c_->pending)
            c_->pending = shlist_new(s_->storage, nullptr);
        if (!c_->pending || !shlist_insert(c_->pending, p)) {
            // Until the list accepts the entry it is owned here; clear_pending would not find it.
            free_param(s_, p);
            return false;
        }
        return true;
    }
    std::string& result() { return out_; }

private:
    obthis* s_;
    RTDB_CONNECTION* c_;
    long style_;
    Literals l_ = {};
    long markers_ = 0;
    std::string out_;
};

}  // namespace

// Maps an interpreter type to the driver's type for a bind. Types without a case, such as
// OT_TYPE_CHAR, are exchanged as strings.
int32_t bind_type_of(unsigned short t)
{
    switch (t) {
    case OT_TYPE_INT: case OT_TYPE_BOOL: return DBI_TYPE_INTEGER;
    case OT_TYPE_LONG: return DBI_TYPE_LONG2;
    case OT_TYPE_REAL: return DBI_TYPE_REAL;
    case OT_TYPE_DOUBLE: return DBI_TYPE_DOUBLE;
    case OT_TYPE_DEC: return DBI_TYPE_DECIMAL;
    case OT_TYPE_UINT: return DBI_TYPE_UINT;
    case OT_TYPE_ULONG: return DBI_TYPE_ULONG;
    case OT_TYPE_BLOB: return DBI_TYPE_BLOB;
    case OT_TYPE_DATE: return DBI_TYPE_DATE;
    case OT_TYPE_TIME: return DBI_TYPE_TIME;
    case OT_TYPE_DATETIME: return DBI_TYPE_DATETIME;
    case OT_TYPE_LONGLONG: return DBI_TYPE_LONGLONG;
    default: return DBI_TYPE_STRING;
    }
}

// Parameters use the same map except that DBI_TYPE_STRING is sent as DBI_TYPE_TEXT.
int32_t param_type_of(unsigned short t)
{
    const int32_t type = bind_type_of(t);
    return type == DBI_TYPE_STRING ? DBI_TYPE_TEXT : type;
}

// Several driver types fold into one answer, DBI_TYPE_LONG and DBI_TYPE_LONG2 for instance, so the
// mapping cannot be reversed. Types without a case are reported as strings.
long parameter_type_of(int32_t driver_type)
{
    switch (driver_type) {
    case DBI_TYPE_DOUBLE: case DBI_TYPE_DOUBLE2: return RTDB_PT_DOUBLE;
    case DBI_TYPE_DECIMAL: return RTDB_PT_DECIMAL;
    case DBI_TYPE_LONG: case DBI_TYPE_LONG2: return RTDB_PT_LONG;
    case DBI_TYPE_INTEGER: case DBI_TYPE_INTEGER2: return RTDB_PT_INTEGER;
    case DBI_TYPE_DATE: return RTDB_PT_DATE;
    case DBI_TYPE_TIME: return RTDB_PT_TIME;
    case DBI_TYPE_DATETIME: return RTDB_PT_DATETIME;
    case DBI_TYPE_BOOLEAN: return RTDB_PT_BOOLEAN;
    case DBI_TYPE_UINT: return RTDB_PT_UINT;
    case DBI_TYPE_ULONG: return RTDB_PT_ULONG;
    case DBI_TYPE_REAL: return RTDB_PT_REAL;
    default: return RTDB_PT_STRING;
    }
}

// Only the quote that encloses the literal is doubled: it's becomes 'it''s' with single quotes,
// but "it's" when dq_literals is set.
std::string quote(const std::string& text, bool dq_literals)
{
    const char q = dq_literals ? '"' : '\'';
    std::string out(1, q);
    for (char ch : text) {
        if (ch == q)
            out += q;
        out += ch;
    }
    out += q;
    return out;
}

// Each entry is released before the list that leads to it. pending is then set to null, so a
// repeated call does nothing and the next parameter starts a new list.
void clear_pending(obthis* s, RTDB_CONNECTION* c)
{
    if (!c->pending)
        return;
    for (shlist_node* n = c->pending->first; n; n = n->next)
        free_param(s, static_cast<DBI_PARAM*>(n->data));
    shlist_delete(c->pending);
    c->pending = nullptr;
}

// Counts the "?" outside quoted literals and optionally collects their offsets. In x='a?' or y=?
// the first one lies inside quotes, so the count is 1 and the position 12. A double quote opens a
// literal only when dq_literals is set.
long count_markers(const std::string& text, bool dq_literals, std::vector<size_t>* positions)
{
    long count = 0;
    char open = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (open) {
            if (ch == open) {
                if (i + 1 < text.size() && text[i + 1] == open)
                    ++i;  // a doubled quote stays inside
                else
                    open = 0;
            }
        } else if (ch == '\'' || (ch == '"' && dq_literals)) {
            open = ch;
        } else if (ch == '?') {
            ++count;
            if (positions)
                positions->push_back(i);
        }
    }
    return count;
}

// Folds the flat node array into variables. With three nodes and kIndicatorFollows on the first,
// the result is two variables: node 0 with node 1 as its indicator, then node 2 alone. The results
// point into nodes, which must outlive them.
std::vector<HostVar> host_vars(const Descriptor& d, unsigned long n, OT_DATA_NODE* nodes)
{
    std::vector<HostVar> vars;
    for (unsigned long i = 0; nodes && i < n; ++i) {
        HostVar v;
        v.node = &nodes[i];
        // The flags are indexed by node, not by variable, and the bound check keeps a flagged last
        // node from reading past the array.
        if ((d.flags(i) & kIndicatorFollows) && i + 1 < n)
            v.indicator = &nodes[++i];
        vars.push_back(v);
    }
    return vars;
}

void release_vars(obthis* s, const Descriptor& d, unsigned long n, OT_DATA_NODE* nodes)
{
    for (unsigned long i = 0; nodes && i < n; ++i)
        if ((d.flags(i) & kReleaseAfter) && ot_node_is_byref(&nodes[i])) {
            ot_free_refpak(s, static_cast<OT_REFPAK*>(ot_node_ptr(&nodes[i])));
            // The node still held the address of the freed pack; clearing the data and the pass
            // bits keeps later code from following it.
            nodes[i].data = 0;
            nodes[i].flags = static_cast<unsigned short>(nodes[i].flags & ~OT_PASS_MASK);
        }
}

// Replaces each variable's source text, which runs from before_end up to after_start. For "where
// id = :x" these are 11 and 13, so bind style 0 with the value 7 gives "where id = 7". A variable
// without a recorded position, or a value that cannot be added, ends the work with ok false.
Substitution substitute(obthis* s, RTDB_CONNECTION* c, const std::string& text, const Descriptor& d,
                        const std::vector<HostVar>& inputs, long bind_style, bool skip_first)
{
    Builder b(s, c, bind_style);
    Substitution result;
    size_t at = 0;
    const size_t length = text.size();
    for (size_t i = 0; i < inputs.size(); ++i) {
        unsigned short before_end = 0, after_start = 0;
        // Positions are counted per variable, without indicators. With skip_first the first
        // recorded position is passed over, so input 0 uses position 1.
        if (!d.position(static_cast<unsigned long>(i + (skip_first ? 1 : 0)), &before_end, &after_start)) {
            result.ok = false;
            return result;
        }
        if (before_end > length)
            b.text(" ");
        else if (before_end >= at)
            b.text(text.substr(at, before_end - at));
        if (!b.value(inputs[i].node)) {
            result.ok = false;
            return result;
        }
        // The clamp matters because substr throws when its start lies beyond the end of the text;
        // a start equal to the length just gives an empty piece.
        at = after_start > length ? length : after_start;
    }
    b.text(text.substr(at));
    result.text = std::move(b.result());
    return result;
}

// Pairs markers and values from left to right until either runs out. "a=? and b=?" with the single
// value 5 and bind style 0 becomes "a=5 and b=?"; surplus values are ignored.
Substitution substitute_markers(obthis* s, RTDB_CONNECTION* c, const std::string& text,
                                const std::vector<OT_DATA_NODE>& values, long bind_style)
{
    Builder b(s, c, bind_style);
    Substitution result;
    std::vector<size_t> positions;
    count_markers(text, c->dq_literals != 0, &positions);
    size_t at = 0;
    for (size_t i = 0; i < positions.size() && i < values.size(); ++i) {
        b.text(text.substr(at, positions[i] - at));
        // Builder::value takes a node it may modify, so it gets a copy and the caller's list stays
        // as it was.
        OT_DATA_NODE v = values[i];
        if (!b.value(&v)) {
            result.ok = false;
            return result;
        }
        at = positions[i] + 1;
    }
    b.text(text.substr(at));
    result.text = std::move(b.result());
    return result;
}

// Binds and outputs are matched by index, and the shorter of the two ends the loop. The type of
// the target, not that of the bind, decides how the buffer is read, so the bind must have been set
// up for the same type.
void assign_row(obthis* s, DBI_BIND* binds, long count, const std::vector<HostVar>& outputs)
{
    for (size_t i = 0; i < outputs.size() && static_cast<long>(i) < count; ++i) {
        DBI_BIND& b = binds[i];
        const OT_DATA_NODE* n = outputs[i].node;
        if (!ot_node_is_byref(n))
            continue;
        auto* pack = static_cast<OT_REFPAK*>(ot_node_ptr(n));
        const int32_t indicator = b.indicator ? *b.indicator : 0;
        const long null = indicator == -1;
        const unsigned char* data = static_cast<const unsigned char*>(b.data);
        // Copies raw bytes, so the buffer needs no particular alignment. A null or a missing
        // buffer yields zeros, which gives the assignments a defined value to pass beside the null
        // flag.
        auto read = [&](auto& v) {
            memset(&v, 0, sizeof v);
            if (data && !null)
                memcpy(&v, data, sizeof v);
        };
        switch (pack->type) {
        case OT_TYPE_INT:
        case OT_TYPE_BOOL:
        case OT_TYPE_UINT: {
            uint16_t v;
            read(v);
            ot_assign_ref_int(s, pack, v, null);
            break;
        }
        case OT_TYPE_LONG:
        case OT_TYPE_ULONG: {
            uint32_t v;
            read(v);
            ot_assign_ref_long(s, pack, static_cast<long>(v), null);
            break;
        }
        case OT_TYPE_REAL: {
            float v;
            read(v);
            ot_assign_ref_float(s, pack, v, null);
            break;
        }
        case OT_TYPE_DOUBLE:
        case OT_TYPE_LONGLONG: {
            // The eight bytes travel as two 32-bit words in memory order, which puts the low half
            // in v[0] on little-endian Windows.
            uint32_t v[2];
            read(v);
            if (pack->type == OT_TYPE_DOUBLE)
                ot_assign_ref_double(s, pack, v[0], v[1], null);
            else
                ot_assign_ref_longlong(s, pack, v[0], v[1], null);
            break;
        }
        case OT_TYPE_DEC: {
            PSH_DEC v;
            read(v);
            ot_assign_ref_dec(s, pack, &v, null);
            break;
        }
        case OT_TYPE_BLOB:
            // The blob buffer is handed over: the bind record lets go of it.
            ot_assign_ref_blob(s, pack, null ? nullptr : b.data, null);
            // A null hands nothing over, so in that case the bind record keeps its buffer.
            if (!null)
                b.data = nullptr;
            break;
        case OT_TYPE_DATE:
        case OT_TYPE_TIME:
        case OT_TYPE_DATETIME: {
            // The assignment receives this structure by pointer, so it is allocated from the
            // session's storage instead of being a local that ends with the case.
            auto* t = static_cast<PSH_TIME*>(qwstg_alc(s->storage, sizeof(PSH_TIME), s->lvalue_pool));
            if (!t)
                break;
            read(*t);
            ot_assign_ref_date(s, pack, t, null);
            break;
        }
        case OT_TYPE_CHAR:
            ot_assign_ref_char(s, pack, data && !null ? data[0] : 0, null);
            break;
        default: {
            const char* text = data && !null ? reinterpret_cast<const char*>(data) : "";
            ot_assign_ref_string(s, pack, qwstg_strdup(s->storage, text, s->lvalue_pool), null);
            break;
        }
        }
        // The indicator variable gets the low 16 bits, so -1 arrives as 0xFFFF, which a signed
        // integer reads as -1. It is itself assigned as not null.
        if (outputs[i].indicator && ot_node_is_byref(outputs[i].indicator))
            ot_assign_ref_int(s, static_cast<OT_REFPAK*>(ot_node_ptr(outputs[i].indicator)),
                              static_cast<unsigned short>(static_cast<int16_t>(indicator)), 0);
    }
}

}  // namespace qw::esql
