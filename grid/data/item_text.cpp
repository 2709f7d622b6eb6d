/* Item values as text: the edit text the in-place editor shows, the display text of painting and
 * GetItemString, and the way back, where a typed text becomes a value of the column's type after
 * the checks of length, code table, required flag and validation rule, with the ItemError
 * notification and message of a rejected text. Relies on the row store, the evaluator's masks and
 * rules and the engine's message table. */
#include <math.h>
#include <mbstring.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "foundation/services.h"
#include "grid/data/hooks.h"
#include "grid/data/item_kinds.h"
#include "grid/data/item_text.h"
#include "values/formats.h"
#include "values/values.h"

using namespace qw::grid::data;

namespace {

/* Message numbers of the engine's string table. */
constexpr uint16_t kMsgValueRequired = 34;
constexpr uint16_t kMsgFailsValidation = 62;
constexpr uint16_t kMsgCriteriaInvalid = 101;
constexpr uint16_t kMsgCaption = 146;
/* The longest item text a message quotes. */
constexpr size_t kMessageTextMax = 80;
/* The largest single-precision value and the tolerance of the real check. */
constexpr double kRealMax = 3.4028234663852886e38;
constexpr double kRealTolerance = 1.1920928955078125e-07;
constexpr double kULongMax = 4294967295.0;
/* The display kinds of the evaluator's masks. */
constexpr int kMaskString = 1, kMaskNumber = 2, kMaskDate = 3, kMaskTime = 5;

// The copy belongs to the grid's storage and is given back with qwstg_fee(g->stg, ...). A null
// text becomes an empty string, so callers that must tell null from empty test before they copy.
char* poolCopy(RF_INSTANCE* g, const char* text) { return qwstg_strdup(g->stg, text ? text : "", g->stg_pool); }

bool isNumericType(int type)
{
    return type == RF_COLTYPE_NUMBER || type == RF_COLTYPE_DECIMAL || type == RF_COLTYPE_REAL ||
           type == RF_COLTYPE_LONG || type == RF_COLTYPE_ULONG;
}

/* A numeric value as a double (long and ulong as integers). */
double numberOf(const void* value, int type)
{
    switch (type) {
    case RF_COLTYPE_NUMBER: return *static_cast<const double*>(value);
    case RF_COLTYPE_REAL: return *static_cast<const float*>(value);
    case RF_COLTYPE_LONG: return *static_cast<const int32_t*>(value);
    case RF_COLTYPE_ULONG: return *static_cast<const uint32_t*>(value);
    case RF_COLTYPE_DECIMAL: {
        double d = 0;
        ConvDecToDouble(&d, static_cast<const PSH_DEC*>(value));
        return d;
    }
    default: return 0;
    }
}

/* The microseconds of a time appended after the time separator, without trailing zeros. */
void appendMicroseconds(char* out, size_t size, long usec)
{
    // Zero adds nothing, not even the separator. Otherwise the number is padded to six digits
    // first, so that cutting trailing zeros keeps its place value: with a colon as separator
    // 500000 gives ":5", and 1500 becomes 001500 and then ":0015".
    if (!usec)
        return;
    char sep[8] = ":";
    GetProfileStringA("intl", "sTime", ":", sep, sizeof sep);
    char digits[16];
    snprintf(digits, sizeof digits, "%6.6ld", usec);
    for (size_t n = strlen(digits); n > 0 && digits[n - 1] == '0'; --n)
        digits[n - 1] = 0;
    size_t used = strlen(out);
    if (used < size)
        snprintf(out + used, size - used, "%s%s", sep, digits);
}

int editKind(uint32_t flags) { return static_cast<int>(flags & RF_EDIT_KIND_MASK); }

/* The required and empty-is-null options of an edit-style word, by kind. */
bool styleRequired(uint32_t flags)
{
    switch (editKind(flags)) {
    case RF_EDIT_EDIT: return flags & RF_EDITF_EDIT_REQUIRED;
    case RF_EDIT_DDLB:
    case RF_EDIT_DDRF: return flags & RF_EDITF_CODE_TABLE;
    case RF_EDIT_EDITMASK: return flags & RF_EDITF_MASK_REQUIRED;
    default: return false;
    }
}
bool styleEmptyIsNull(uint32_t flags)
{
    switch (editKind(flags)) {
    case RF_EDIT_EDIT: return flags & RF_EDITF_EDIT_EMPTY_NULL;
    case RF_EDIT_DDLB:
    case RF_EDIT_DDRF: return flags & RF_EDITF_LIST_EMPTY_NULL;
    default: return false;
    }
}

/* The code-table entry whose display text, else data value, is the text; null for none. */
const RF_CODE_ENTRY* codeEntry(const RF_CODE_TABLE* table, const char* text)
{
    // Display texts win over data values. With one entry showing 1 for the data 2 and another
    // showing X for the data 1, a typed 1 finds the first entry and stands for 2.
    const RF_CODE_ENTRY* e = rfCodeTableFind(table, text, 1);
    return e ? e : rfCodeTableFind(table, text, 0);
}

/* The type check of a non-null text. */
bool textFitsType(RF_INSTANCE* g, const char* text, int column)
{
    const RF_COLUMN& col = g->definition->columns[column];
    char normal[256];
    switch (col.coltype) {
    case RF_COLTYPE_NUMBER:
    case RF_COLTYPE_DECIMAL: return shIsValidReal(text) != 0;
    case RF_COLTYPE_REAL: {
        if (!shIsValidReal(text) || strlen(text) >= sizeof normal)
            return false;
        shNormalizeReal(normal, text);
        return fabs(strtod(normal, nullptr)) <= kRealMax * (1 + kRealTolerance);
    }
    case RF_COLTYPE_LONG:
    case RF_COLTYPE_ULONG: {
        if (!shIsValidReal(text) || strlen(text) >= sizeof normal)
            return false;
        shNormalizeReal(normal, text);
        double d = strtod(normal, nullptr);
        // The range is tested on the double, before anything is cut to 32 bits. A long takes
        // -2147483648 to 2147483647; a ulong takes what lies above -1, up to 4294967295, so -0.5
        // passes and -1 doesn't.
        if (col.coltype == RF_COLTYPE_LONG)
            return d >= -2147483648.0 && d <= 2147483647.0;
        return d > -1.0 && d <= kULongMax;
    }
    case RF_COLTYPE_DATETIME:
    case RF_COLTYPE_DATE:
    case RF_COLTYPE_TIME: {
        PSH_TIME t;
        int mode = col.coltype == RF_COLTYPE_DATETIME ? SHDT_MODE_DATETIME
                   : col.coltype == RF_COLTYPE_DATE   ? SHDT_MODE_DATE
                                                      : SHDT_MODE_TIME;
        return shdtParse(&t, text, mode) == 0;
    }
    case RF_COLTYPE_CHAR:
    case RF_COLTYPE_TIMESTAMP:
        // The column length includes the terminating zero, so a length of 11 admits 10 bytes; a
        // length of 0 or 1 means no limit. Bytes are counted, not characters, which matters for
        // double-byte texts.
        return col.length <= 1 || strlen(text) <= static_cast<size_t>(col.length - 1);
    default: return true;
    }
}

// Compares the parts that the column's type holds: the caller leaves out the time for a date
// column and the date for a time column, so leftovers in the other fields don't make equal items
// look changed.
bool sameTime(const PSH_TIME& a, const PSH_TIME& b, bool date, bool time)
{
    if (date && (a.day != b.day || a.month != b.month || a.year != b.year))
        return false;
    return !time || (a.usec == b.usec && a.second == b.second && a.minute == b.minute && a.hour == b.hour);
}

/* A valid text converted to the column's form; *equal when it is the current item's value. */
void* convertText(RF_INSTANCE* g, const char* text, int column, const void* current, int decimal_kept, bool* equal)
{
    // A null result has two meanings: with *equal set the item already holds this value, otherwise
    // the allocation failed or the type can't be typed in. A non-null result is a new block in the
    // grid's storage, laid out as the column stores it, and the caller owns it.
    const RF_COLUMN& col = g->definition->columns[column];
    char normal[256];
    *equal = false;
    auto alloc = [&](size_t n) { return qwstg_alc(g->stg, n, g->stg_pool); };
    auto normalized = [&]() -> double {
        snprintf(normal, sizeof normal, "%s", text);
        shNormalizeReal(normal, normal);
        return strtod(normal, nullptr);
    };
    switch (col.coltype) {
    case RF_COLTYPE_CHAR:
    case RF_COLTYPE_TIMESTAMP:
        *equal = current && strcmp(static_cast<const char*>(current), text) == 0;
        return *equal ? nullptr : poolCopy(g, text);
    case RF_COLTYPE_NUMBER: {
        double d = normalized();
        *equal = current && *static_cast<const double*>(current) == d;
        if (*equal)
            return nullptr;
        auto* v = static_cast<double*>(alloc(sizeof(double)));
        if (v)
            *v = d;
        return v;
    }
    case RF_COLTYPE_DECIMAL: {
        snprintf(normal, sizeof normal, "%s", text);
        if (!decimal_kept)
            shNormalizeReal(normal, normal);
        PSH_DEC parsed{}, rounded{};
        ConvAsciiToDecimal(&parsed, normal);
        // Rounding to the column's scale comes before the comparison, so that digits the column
        // can't hold don't count as a change: with a scale of 2, a typed 12.3401 over a stored
        // 12.34 is equal and nothing is stored.
        RoundDecimal(&rounded, &parsed, col.scale);
        *equal = current && memcmp(current, &rounded, sizeof rounded) == 0;
        if (!*equal && current) {
            double a = 0, b = 0;
            ConvDecToDouble(&a, static_cast<const PSH_DEC*>(current));
            ConvDecToDouble(&b, &rounded);
            *equal = a == b;
        }
        if (*equal)
            return nullptr;
        auto* v = static_cast<PSH_DEC*>(alloc(sizeof(PSH_DEC)));
        if (v)
            *v = rounded;
        return v;
    }
    case RF_COLTYPE_DATETIME:
    case RF_COLTYPE_DATE:
    case RF_COLTYPE_TIME: {
        PSH_TIME t{};
        int mode = col.coltype == RF_COLTYPE_DATETIME ? SHDT_MODE_DATETIME
                   : col.coltype == RF_COLTYPE_DATE   ? SHDT_MODE_DATE
                                                      : SHDT_MODE_TIME;
        shdtParse(&t, text, mode);
        if (current)
            *equal = sameTime(*static_cast<const PSH_TIME*>(current), t, col.coltype != RF_COLTYPE_TIME,
                              col.coltype != RF_COLTYPE_DATE);
        if (*equal)
            return nullptr;
        auto* v = static_cast<PSH_TIME*>(alloc(sizeof(PSH_TIME)));
        if (v)
            *v = t;
        return v;
    }
    case RF_COLTYPE_REAL: {
        // Narrowed to float before the comparison: a stored real 0.1 differs from the double 0.1,
        // so comparing doubles would report a change for the very same number.
        float f = static_cast<float>(normalized());
        *equal = current && *static_cast<const float*>(current) == f;
        if (*equal)
            return nullptr;
        auto* v = static_cast<float*>(alloc(sizeof(float)));
        if (v)
            *v = f;
        return v;
    }
    case RF_COLTYPE_LONG:
    case RF_COLTYPE_ULONG: {
        snprintf(normal, sizeof normal, "%s", text);
        shNormalizeReal(normal, normal);
        // Both types are handled as one 32-bit word, which makes the comparison and the store the
        // same for either: -1 in a long column becomes 0xFFFFFFFF.
        uint32_t word = col.coltype == RF_COLTYPE_LONG ? static_cast<uint32_t>(strtol(normal, nullptr, 10))
                                                       : static_cast<uint32_t>(strtoul(normal, nullptr, 10));
        *equal = current && *static_cast<const uint32_t*>(current) == word;
        if (*equal)
            return nullptr;
        auto* v = static_cast<uint32_t*>(alloc(sizeof(uint32_t)));
        if (v)
            *v = word;
        return v;
    }
    default: return nullptr; /* blobs are not typed in */
    }
}

/* Reads primary row index's item (disk-aware); give it back with release. */
struct ItemRead {
    // Rows count from 0 here and are looked up in the data owner's definition. The storage mode is
    // kept in the object so that fetch and release use the same one.
    ItemRead(RF_INSTANCE* g, int32_t row, int column) : owner(rfDataOwner(g)), column(column)
    {
        RF_DEFINITION* def = owner->definition;
        mode = def->storage_mode;
        // Outside these ranges value stays null, so a caller can't tell a missing row or column
        // from a null item and must check the ranges itself if that matters.
        if (row >= 0 && row < def->buffers[RF_PRIMARY].count && column >= 1 && column < def->column_limit)
            value = rfItemValueFetch(owner, column, mode, def->buffers[RF_PRIMARY].rows[row]->items[column]);
    }
    // The pointer in value is good only as long as this object lives; what is needed later has to
    // be copied first.
    ~ItemRead() { rfItemValueRelease(owner, column, mode, value); }
    ItemRead(const ItemRead&) = delete;
    ItemRead& operator=(const ItemRead&) = delete;
    RF_INSTANCE* owner;
    int column;
    int mode = 0;
    void* value = nullptr;
};

bool rowDeleted(RF_INSTANCE* g, int32_t row)
{
    RF_BUFFER& buf = rfDataOwner(g)->definition->buffers[RF_PRIMARY];
    return row >= 0 && row < buf.count && (rfRowHeader(buf.rows[row])->status() & RF_ROWF_DELETED);
}

bool isNullText(const char* text)
{
    // The comparison ignores case, so NULL! is null too; a null pointer answers false and has to
    // be handled by the caller.
    return text && _mbsicmp(reinterpret_cast<const unsigned char*>(text), reinterpret_cast<const unsigned char*>("null!")) == 0;
}

} // namespace

RF_GOB_COLUMN* rfColumnPart(RF_GOB* object)
{
    return object && object->kind == RF_KIND_COLUMN ? static_cast<RF_GOB_COLUMN*>(object->part) : nullptr;
}

RF_GOB* rfCurrentColumnObject(RF_INSTANCE* g)
{
    RF_DEFINITION* def = g ? g->definition : nullptr;
    // current_column is an index into tab_columns, not a column number; the column number is found
    // in the part of the object returned.
    if (!def || !def->tab_columns || def->current_column < 0 || def->current_column >= def->tab_column_count)
        return nullptr;
    return def->tab_columns[def->current_column];
}

char* rfValueToEditText(RF_INSTANCE* g, const void* value, int type)
{
    if (!value)
        return poolCopy(g, "");
    // In query mode the rows hold criteria typed as text (see rfQueryAcceptText), whatever the
    // column's type, so the value is read as a string before the type is looked at. Taking the
    // criterion >5 for a long would read its characters as a number.
    if (g->state_flags & RF_STATE_QUERY_MODE)
        return poolCopy(g, static_cast<const char*>(value));
    char out[256];
    out[0] = 0;
    const auto* t = static_cast<const PSH_TIME*>(value);
    switch (type) {
    case RF_COLTYPE_CHAR:
    case RF_COLTYPE_TIMESTAMP: return poolCopy(g, static_cast<const char*>(value));
    case RF_COLTYPE_NUMBER:
    case RF_COLTYPE_REAL:
    case RF_COLTYPE_DECIMAL:
    case RF_COLTYPE_LONG:
    case RF_COLTYPE_ULONG:
        if (const char* mask = rfDefaultMaskNumber(g)) {
            if (type == RF_COLTYPE_DECIMAL)
                shformatDecimal(out, sizeof out, mask, static_cast<const PSH_DEC*>(value), 0);
            else
                shformatDouble(out, sizeof out, mask, numberOf(value, type), 0);
        }
        break;
    case RF_COLTYPE_DATETIME:
        // The year is kept from 1900 and the month from 0: year 124, month 0, day 5 gives
        // 2024-01-05. The form is fixed and doesn't follow the regional settings.
        snprintf(out, sizeof out, "%4.4d-%2.2d-%2.2d %2.2d:%2.2d:%2.2d:%6.6ld", t->year + 1900, t->month + 1, t->day,
                 t->hour, t->minute, t->second, static_cast<long>(t->usec));
        break;
    case RF_COLTYPE_DATE: snprintf(out, sizeof out, "%4.4d-%2.2d-%2.2d", t->year + 1900, t->month + 1, t->day); break;
    case RF_COLTYPE_TIME:
        snprintf(out, sizeof out, "%2.2d:%2.2d:%2.2d:%6.6ld", t->hour, t->minute, t->second, static_cast<long>(t->usec));
        break;
    default: break;
    }
    return poolCopy(g, out);
}

char* rfValueToDisplayText(RF_INSTANCE* g, const void* value, int type, RF_GOB* object)
{
    RF_GOB_COLUMN* part = rfColumnPart(object);
    /* the display format applies to an edit-style column object only */
    RF_GOB* formatted = part && editKind(part->edit_flags) == RF_EDIT_EDIT ? object : nullptr;
    // The current column, when it has the edit mask style, shows dates and times in the fixed form
    // of rfValueToEditText and not by a display mask. This applies to the column object, whichever
    // row's value is passed in.
    RF_GOB_COLUMN* editing = rfColumnPart(rfCurrentColumnObject(g));
    if (editing && editing == part && editKind(editing->edit_flags) == RF_EDIT_EDITMASK &&
        (type == RF_COLTYPE_DATETIME || type == RF_COLTYPE_DATE || type == RF_COLTYPE_TIME))
        return rfValueToEditText(g, value, type);
    if (!value)
        return type == RF_COLTYPE_BLOB || type == RF_COLTYPE_BLOB_UNTYPED ? nullptr : poolCopy(g, "");
    size_t size = 256;
    const char* text = type == RF_COLTYPE_CHAR || type == RF_COLTYPE_TIMESTAMP ? static_cast<const char*>(value) : nullptr;
    const char* mask = nullptr;
    if (formatted) {
        int kind = isNumericType(type)                                          ? kMaskNumber
                   : type == RF_COLTYPE_DATE || type == RF_COLTYPE_DATETIME      ? kMaskDate
                   : type == RF_COLTYPE_TIME                                     ? kMaskTime
                                                                                 : kMaskString;
        mask = rfObjectFormatMask(g, formatted, kind);
        if (text && mask && strlen(text) + strlen(mask) + 10 > size)
            size = strlen(text) + strlen(mask) + 10;
    }
    auto* out = static_cast<char*>(qwstg_alc(g->stg, size, g->stg_pool));
    if (!out)
        return nullptr;
    out[0] = 0;
    int n = static_cast<int>(size);
    const auto* t = static_cast<const PSH_TIME*>(value);
    switch (type) {
    case RF_COLTYPE_CHAR:
    case RF_COLTYPE_TIMESTAMP:
        if (mask)
            shformatString(out, n, mask, text, 0);
        else
            snprintf(out, size, "%s", text);
        break;
    case RF_COLTYPE_DECIMAL:
        if (const char* m = mask ? mask : rfDefaultMaskNumber(g))
            shformatDecimal(out, n, m, static_cast<const PSH_DEC*>(value), 0);
        break;
    case RF_COLTYPE_REAL:
        if (const char* m = mask ? mask : rfDefaultMaskNumber(g))
            shformatReal(out, n, m, static_cast<const float*>(value), 0);
        break;
    case RF_COLTYPE_NUMBER:
    case RF_COLTYPE_LONG:
    case RF_COLTYPE_ULONG:
        if (const char* m = mask ? mask : rfDefaultMaskNumber(g))
            shformatDouble(out, n, m, numberOf(value, type), 0);
        break;
    case RF_COLTYPE_DATETIME:
    case RF_COLTYPE_DATE:
    case RF_COLTYPE_TIME: {
        const char* m = mask;
        // Without a mask from the object, a datetime that has no time part, or whose time is
        // exactly midnight, is shown by the date mask: 2024-01-05 00:00:00 appears as a date
        // alone. One microsecond is enough to bring in the datetime mask.
        if (!m)
            m = type == RF_COLTYPE_DATE                                                  ? rfDefaultMaskDate(g)
                : type == RF_COLTYPE_TIME                                                ? rfDefaultMaskTime(g)
                : !rfHasTime(*t) || (!t->hour && !t->minute && !t->second && !t->usec)   ? rfDefaultMaskDate(g)
                                                                                         : rfDefaultMaskDateTime(g);
        if (m)
            shformatDateTime(out, n, m, t, 0);
        // Microseconds are added only where a default mask was used; a mask that came from the
        // object settles the whole text by itself.
        if (!mask && type != RF_COLTYPE_DATE && rfHasTime(*t))
            appendMicroseconds(out, size, t->usec);
        break;
    }
    default: qwstg_fee(g->stg, out); return nullptr;
    }
    return out;
}

char* rfItemFormattedText(RF_INSTANCE* g, int32_t row, RF_GOB* object)
{
    RF_GOB_COLUMN* part = rfColumnPart(object);
    if (!part)
        return poolCopy(g, "");
    ItemRead item(g, row, part->column);
    // Query mode has to be tested here as well: the display path reads the value by the column's
    // type, but a criteria row holds text.
    if (g->state_flags & RF_STATE_QUERY_MODE)
        return poolCopy(g, static_cast<const char*>(item.value));
    char* text = rfValueToDisplayText(g, item.value, columnType(g, part->column), object);
    return text ? text : poolCopy(g, "");
}

char* rfItemEditText(RF_INSTANCE* g, int32_t row, int column)
{
    ItemRead item(g, row, column);
    return rfValueToEditText(g, item.value, columnType(g, column));
}

char* rfCurrentItemEditText(RF_INSTANCE* g)
{
    RF_GOB* object = rfCurrentColumnObject(g);
    RF_GOB_COLUMN* part = rfColumnPart(object);
    if (!part)
        return nullptr;
    // The object may belong to a later row than the current one: with current_row 4 and
    // row_in_detail 1, row 5 is read. rfAcceptText adds the same offset, so text is shown from and
    // stored into the same item.
    int32_t row = g->definition->current_row + part->row_in_detail;
    ItemRead item(g, row, part->column);
    if (!item.value) {
        /* a null item shows the display value of the code table's "null!" entry */
        const RF_CODE_TABLE* table = g->definition->columns[part->column].code_table;
        for (int32_t i = 0; table && i < table->count; ++i)
            if (table->entries[i].data && isNullText(table->entries[i].data))
                return poolCopy(g, table->entries[i].display);
    }
    if (editKind(part->edit_flags) == RF_EDIT_DDRF)
        return rfValueToEditText(g, item.value, columnType(g, part->column));
    return rfItemFormattedText(g, row, object);
}

void rfReloadEditText(RF_INSTANCE* g)
{
    char* text = rfCurrentItemEditText(g);
    /* the presentation loads it as it loads a cell it enters: a value list's display text, an
     * edit mask's form, a drop-down list's selection */
    if (const auto load = rfDataHooks().load_edit_text)
        load(g, text);
    else if (g->edit_hwnd && IsWindow(g->edit_hwnd))
        SetWindowTextA(g->edit_hwnd, text ? text : "");
    if (!rfIsInstance(g))
        return; /* the text went with the grid's storage */
    qwstg_fee(g->stg, text);
    // Cleared after the load, so a change flagged while the text was being set is undone too; the
    // editor now shows the item's own value and rfAcceptText has nothing to store.
    g->state_flags &= ~RF_STATE_EDIT_CHANGED;
}

// Answers 0 to 3. rfTextToItemValue takes 0 and 1 as rejected, 2 as accepted in spite of the
// failed check, and 3 as dropped without holding the user. 0 comes after the message box or when
// messages are switched off; 1 to 3 come from the host's event.
int rfItemError(RF_INSTANCE* g, const char* text, RF_GOB* object, int32_t row, int column, int required)
{
    (void)object;
    void* saved = g->error_frame;
    if (rfNotifyWanted(g, RFN_ITEMVALIDATIONERROR)) {
        g->event_args[0] = static_cast<uint32_t>(row + 1);
        g->event_args[1] = reinterpret_cast<uint32_t>(object ? object->vm_object : nullptr);
        g->event_args[2] = reinterpret_cast<uint32_t>(text);
        // The earlier pointer is saved and put back because a handler can start another validation
        // and come through here again.
        char* previous = g->validating_text;
        g->validating_text = const_cast<char*>(text);
        long answer = rfNotifyAfterEvent(g, RFN_ITEMVALIDATIONERROR);
        g->validating_text = previous;
        if (answer >= 1 && answer <= 3)
            return static_cast<int>(answer);
    }
    if (g->view_flags2 & RF_VIEW2_NO_MESSAGES)
        return 0;
    char quoted[kMessageTextMax + 1];
    snprintf(quoted, sizeof quoted, "%s", text ? text : "null!");
    char* message = nullptr;
    const RF_COLUMN& col = g->definition->columns[column];
    // The message is chosen in this order: the fixed criteria text in query mode, then the
    // column's own message evaluated for this row, then, when that is missing or empty, the
    // standard text for a required value or a failed validation.
    if (g->state_flags & RF_STATE_QUERY_MODE)
        message = rfLoadMessageText(g->stg, g->stg_pool, kMsgCriteriaInvalid, nullptr);
    else if (col.validation_msg)
        message = rfValueToTextAt(g, col.validation_msg, row);
    if (message && !*message) {
        qwstg_fee(g->stg, message);
        message = nullptr;
    }
    if (!message)
        message = rfLoadMessageText(g->stg, g->stg_pool, required ? kMsgValueRequired : kMsgFailsValidation, nullptr, quoted);
    char* caption = g->message_title ? nullptr : rfLoadMessageText(g->stg, g->stg_pool, kMsgCaption, nullptr);
    HWND window = g->hwnd;
    osMessageBox(message ? message : "", g->message_title ? g->message_title : caption ? caption : "",
                 MB_ICONEXCLAMATION | MB_TASKMODAL | MB_OK);
    /* the grid may have gone while the box was open */
    rfGridAliveOrJump(g, window, saved, RFN_DBERROR);
    qwstg_fee(g->stg, message);
    qwstg_fee(g->stg, caption);
    return 0;
}

// No further check runs once one has failed. There are three outcomes: a new value that the caller
// owns; null with *valid 1 when there is nothing to store, such as a null text, a value equal to
// the current one or a text the host dropped; null with *valid 0 for a rejected text.
void* rfTextToItemValue(RF_INSTANCE* g, const char* text, int32_t row, int column, RF_GOB* object, int* valid,
                        int decimal_kept)
{
    *valid = 1;
    RF_DEFINITION* def = g->definition;
    RF_COLUMN& col = def->columns[column];
    bool ok = !text || textFitsType(g, text, column);
    int required = 0;
    RF_GOB_COLUMN* part = rfColumnPart(object);
    /* a display value of the code table stands for its data value */
    const RF_CODE_ENTRY* entry = text ? codeEntry(col.code_table, text) : nullptr;
    // The swap changes the local pointer only: the caller keeps and later frees the text as typed,
    // while the rule and the conversion below see the data value.
    if (entry && entry->data)
        text = entry->data;
    if (ok && part && g->presentation_style != RF_STYLE_RICHTEXT) {
        if (text && editKind(part->edit_flags) == RF_EDIT_EDIT && (part->edit_flags & RF_EDITF_CODE_TABLE) && !entry)
            ok = false;
        if (!text && styleRequired(part->edit_flags)) {
            ok = false;
            required = 1;
        }
    }
    if (ok && col.validation) {
        // The text under test is published in validating_text while the rule runs, and the earlier
        // pointer is put back so that a nested validation leaves the outer one intact. Only a
        // result of exactly 1 passes.
        char* previous = g->validating_text;
        g->validating_text = const_cast<char*>(text);
        RF_EVAL_CONTEXT context = rfEvalContext(g, row);
        ok = rfExprEvalBool(col.validation, &context) == 1;
        g->validating_text = previous;
    }
    if (!ok) {
        int answer = rfItemError(g, text, object, row, column, required);
        if (answer == 0 || answer == 1) {
            *valid = 0;
            return nullptr;
        }
        if (answer == 3)
            return nullptr;
    }
    if (!text)
        return nullptr;
    // A text that equals the current item gives null as well, with *valid still 1, so an unchanged
    // edit raises no change event in rfAcceptText.
    ItemRead item(g, row, column);
    bool equal = false;
    return convertText(g, text, column, item.value, decimal_kept, &equal);
}

/* The criteria text of query mode: quoted when it is an operator word, checked by query mode's
 * criteria check, and stored as text into the criteria row. */
int rfQueryAcceptText(RF_INSTANCE* g, char* text, RF_GOB* object, int32_t row, int column)
{
    // Only a text that consists of the operator word alone is quoted: and becomes 'and', which
    // takes n + 3 bytes for the two quotes and the terminator, 6 here. Longer criteria that merely
    // contain such a word are left as they are.
    static const char* const kOperatorWords[] = {"and", "or", "in", "like"};
    for (const char* word : kOperatorWords)
        if (text && _mbsicmp(reinterpret_cast<const unsigned char*>(text), reinterpret_cast<const unsigned char*>(word)) == 0) {
            size_t n = strlen(text);
            auto* quoted = static_cast<char*>(qwstg_alc(g->stg, n + 3, g->stg_pool));
            if (quoted)
                snprintf(quoted, n + 3, "'%s'", text);
            qwstg_fee(g->stg, text);
            text = quoted;
            break;
        }
    const auto& check = rfDataHooks().query_criteria_check;
    if (text && check && !check(g, text, column, row)) {
        int answer = rfItemError(g, text, object, row, column, 0);
        qwstg_fee(g->stg, text);
        return answer == 2 || answer == 3 ? 1 : 0;
    }
    long changed = 0;
    // RF_STATE_ITEM_CHANGING guards against recursion: a handler that accepts text again from
    // inside the event raises no second change event.
    if (!(g->state_flags & RF_STATE_ITEM_CHANGING) && rfNotifyWanted(g, RFN_ITEMCHANGE)) {
        g->event_args[0] = static_cast<uint32_t>(row + 1);
        g->event_args[1] = reinterpret_cast<uint32_t>(object ? object->vm_object : nullptr);
        g->event_args[2] = reinterpret_cast<uint32_t>(text);
        g->state_flags |= RF_STATE_ITEM_CHANGING;
        changed = rfNotifyAfterEvent(g, RFN_ITEMCHANGE);
        g->state_flags &= ~RF_STATE_ITEM_CHANGING;
    }
    g->state_flags &= ~RF_STATE_EDIT_CHANGED;
    // The host's 1 rejects the text and answers 0; its 2 drops the text and answers 1, so the user
    // can move on. Other answers store the criteria.
    if (changed == 1 || changed == 2) {
        qwstg_fee(g->stg, text);
        return changed == 2 ? 1 : 0;
    }
    if (!rfRowSetItem(g, row, column, text))
        return 0; /* the disk storage could not take the value: the edit keeps the text */
    rfInvalidateColumnObjects(g, column, row);
    return 1;
}

// 1 means that nothing holds the user in the cell, so it is also the answer when there is nothing
// to accept: no current column, a row outside the owner's buffer, or a deleted row outside query
// mode. 0 means that the text was not taken.
int rfAcceptText(RF_INSTANCE* g, const char* given)
{
    RF_DEFINITION* def = g->definition;
    RF_GOB* object = rfCurrentColumnObject(g);
    RF_GOB_COLUMN* part = rfColumnPart(object);
    if ((g->state_flags & (RF_STATE_QUERY_ROWS | RF_STATE_EDIT_BLOCKED)) || !part || !rfHasDefinitionItems(g))
        return 1;
    int32_t row = def->current_row + part->row_in_detail;
    int column = part->column;
    if (row < 0 || row >= rfDataOwner(g)->definition->buffers[RF_PRIMARY].count || column < 1 || column >= def->column_limit)
        return 1;
    if (rowDeleted(g, row) && !(g->state_flags & RF_STATE_QUERY_MODE))
        return 1;
    /* the text: "null!" is null, an empty text is null when the style says so, none is the editor's */
    char* text = nullptr;
    if (given) {
        bool is_null = isNullText(given) || (!*given && styleEmptyIsNull(part->edit_flags));
        text = is_null ? nullptr : poolCopy(g, given);
    } else {
        const auto& rows = rfEvalHooks();
        text = rows.edit_text ? rows.edit_text(g) : nullptr;
        if (!text && g->pending_edit_text)
            text = poolCopy(g, g->pending_edit_text);
        if (text && (isNullText(text) || (!*text && styleEmptyIsNull(part->edit_flags)))) {
            qwstg_fee(g->stg, text);
            text = nullptr;
        }
    }
    if (g->state_flags & RF_STATE_QUERY_MODE) {
        if (!(g->state_flags & RF_STATE_EDIT_CHANGED)) {
            qwstg_fee(g->stg, text);
            return 1;
        }
        // rfQueryAcceptText takes over the text, so it is neither freed nor used here afterwards.
        return rfQueryAcceptText(g, text, object, row, column);
    }
    bool required = styleRequired(part->edit_flags);
    void* value = nullptr;
    {
        // The inner block gives the current value back before the change event runs, since a
        // handler may replace the rows the value points into.
        ItemRead current(g, row, column);
        if (!(g->state_flags & RF_STATE_EDIT_CHANGED)) {
            qwstg_fee(g->stg, text);
            // An untouched cell is still checked: a required item that is null raises the error
            // without any typing. Here 2 and 3 both let the user go, as there is no text to store.
            if (required && !current.value) {
                int answer = rfItemError(g, nullptr, object, row, column, 1);
                return answer >= 2 ? 1 : 0;
            }
            return 1;
        }
        int valid = 1;
        value = rfTextToItemValue(g, text, row, column, object, &valid, 0);
        // A null value goes on to the store in just one case: no text, a current value that isn't
        // null, and an item that isn't required. Then the item is set to null. With valid 1 the
        // edit counts as settled and its flag is cleared; with valid 0 the flag stays, so the text
        // is tried again.
        if (!value && (text || current.value == nullptr || required)) {
            /* rejected, equal to the current value, or null on a null or required item */
            qwstg_fee(g->stg, text);
            if (valid == 1)
                g->state_flags &= ~RF_STATE_EDIT_CHANGED;
            return valid;
        }
    }
    /* the host hears of the change first; a retrieve or reset it runs meanwhile makes the value
     * stale (the definition's row counter moves back or the row is gone) */
    uint32_t rows_made = def->row_id_counter;
    long answer = 0;
    if (!(g->state_flags & RF_STATE_ITEM_CHANGING) && rfNotifyWanted(g, RFN_ITEMCHANGE)) {
        g->event_args[0] = static_cast<uint32_t>(row + 1);
        g->event_args[1] = reinterpret_cast<uint32_t>(object->vm_object);
        g->event_args[2] = reinterpret_cast<uint32_t>(text);
        char* previous = g->validating_text;
        g->validating_text = text;
        g->state_flags |= RF_STATE_ITEM_CHANGING;
        answer = rfNotifyAfterEvent(g, RFN_ITEMCHANGE); /* a grid that went leaves for its frame */
        g->state_flags &= ~RF_STATE_ITEM_CHANGING;
        g->validating_text = previous;
    }
    // The host turned the value down. The message quotes its display form, which has to be made
    // before the value is freed. Here 3 is the one answer that lets the user leave; the others, 2
    // included, keep the user in the cell.
    if (answer == 1) {
        char* shown = rfValueToDisplayText(g, value, columnType(g, column), object);
        qwstg_fee(g->stg, value);
        int error = rfItemError(g, shown, object, row, column, 0);
        qwstg_fee(g->stg, shown);
        qwstg_fee(g->stg, text);
        return error == 3 ? 1 : 0;
    }
    RF_BUFFER& buf = rfDataOwner(g)->definition->buffers[RF_PRIMARY];
    // The value is dropped without an error and the edit counts as settled, since storing it could
    // overwrite a different row that has meanwhile come to this index.
    if (answer == 2 || row >= buf.count || def->row_id_counter < rows_made) {
        qwstg_fee(g->stg, value);
        qwstg_fee(g->stg, text);
        g->state_flags &= ~RF_STATE_EDIT_CHANGED;
        return 1;
    }
    // Invalidated before and after the store, so the objects are marked both with the old value in
    // place and with the new one.
    rfInvalidateColumnObjects(g, column, row);
    if (!rfRowSetItem(g, row, column, value)) {
        qwstg_fee(g->stg, text); /* the disk storage could not take the value: the edit keeps the text */
        return 0;
    }
    g->state_flags |= RF_STATE_AGGR_DIRTY;
    rfInvalidateColumnObjects(g, column, row);
    g->state_flags &= ~RF_STATE_EDIT_CHANGED;
    qwstg_fee(g->stg, text);
    if (def->share_owner || def->share_list)
        rfShareItemChanged(rfDataOwner(g), g, row, column);
    return 1;
}

long rfAcceptTextCore(RF_INSTANCE* g, long, long)
{
    int accepted = rfAcceptText(g, nullptr);
    // Once accepted, the pending text is dropped; kept longer, it would hide the item's value in
    // rfGetCurrentTextWorker. After a rejection it stays for another try, and the answer becomes
    // -1.
    if (accepted == 1 && (g->style_flags & RF_WSF_WINDOWLESS) && !g->hwnd && g->pending_edit_text) {
        qwstg_fee(g->stg, g->pending_edit_text);
        g->pending_edit_text = nullptr;
    }
    return accepted ? accepted : -1;
}

long rfOpAcceptText(RF_INSTANCE* g, long first, long second)
{
    RF_GRID_SCOPE scope(g, false);
    if (!scope.instance || !scope.instance->definition)
        return -1;
    return rfAcceptTextCore(scope.instance, first, second);
}

/* ---- the current cell's text */

namespace {

/* Rich-text control messages of the current text. */
constexpr UINT kRichSetText = 0xBBC, kRichTextPointer = 0xC1C, kRichTextLength = 0xC1D;

/* -3 unless the grid has rows, a current column and focusable columns. */
long currentCellCheck(RF_INSTANCE* g)
{
    // Callers test the answer as a condition, which relies on RF_OK being 0. Rows are counted at
    // the data owner, while the current column is the grid's own.
    if (rfIsNestedChild(g) || !g->definition)
        return RF_E_NO_CURRENT;
    if (!rfDataOwner(g)->definition->buffers[RF_PRIMARY].count || !rfCurrentColumnObject(g) || !rfHasDefinitionItems(g))
        return RF_E_NO_CURRENT;
    return RF_OK;
}

} // namespace

long rfGetCurrentTextWorker(RF_INSTANCE* g, char* out, long length, long* text_length)
{
    if (rfIsNestedChild(g))
        return RF_E_NO_CURRENT;
    if (g->presentation_style == RF_STYLE_RICHTEXT) {
        // The control answers with a pointer to its own text, so it is not freed here. Without a
        // window, or with a null pointer or a negative length, there is no current text.
        auto* text = g->hwnd ? reinterpret_cast<const char*>(SendMessageA(g->hwnd, kRichTextPointer, 0, 0)) : nullptr;
        long n = g->hwnd ? static_cast<long>(SendMessageA(g->hwnd, kRichTextLength, 0, 0)) : -1;
        if (!text || n < 0)
            return RF_E_NO_CURRENT;
        // The full length is reported even when out is null or too small, so a caller can ask for
        // the length first, allocate one byte more and call again, as rw_get_text does.
        if (text_length)
            *text_length = n;
        if (out && length > 0)
            snprintf(out, static_cast<size_t>(length), "%s", text);
        return RF_OK;
    }
    if (long check = currentCellCheck(g))
        return check;
    const auto& rows = rfEvalHooks();
    // The sources are tried in order: the editor's text, then a pending text, then the item as the
    // editor would show it. The first that gives a text wins, so typing that is not yet accepted
    // hides the stored value.
    char* text = rows.edit_text ? rows.edit_text(g) : nullptr;
    if (!text && g->pending_edit_text)
        text = poolCopy(g, g->pending_edit_text);
    if (!text)
        text = rfCurrentItemEditText(g);
    if (!text)
        return RF_E_NULL;
    if (text_length)
        *text_length = static_cast<long>(strlen(text));
    if (out && length > 0)
        snprintf(out, static_cast<size_t>(length), "%s", text);
    qwstg_fee(g->stg, text);
    return RF_OK;
}

long rfSetCurrentTextWorker(RF_INSTANCE* g, const char* text)
{
    if (rfIsNestedChild(g) || g->presentation_style == RF_STYLE_CROSSTAB)
        return RF_E_NO_CURRENT;
    if (g->presentation_style == RF_STYLE_RICHTEXT) {
        if (g->hwnd)
            SendMessageA(g->hwnd, kRichSetText, 0, reinterpret_cast<LPARAM>(text));
        return RF_OK;
    }
    if (long check = currentCellCheck(g))
        return check;
    // With an edit window the text goes into it; otherwise it waits in pending_edit_text,
    // replacing an earlier one. A null text counts as an empty text in both cases.
    if (g->edit_hwnd && IsWindow(g->edit_hwnd)) {
        SetWindowTextA(g->edit_hwnd, text ? text : "");
    } else {
        qwstg_fee(g->stg, g->pending_edit_text);
        g->pending_edit_text = poolCopy(g, text);
    }
    // Without this flag rfAcceptText would take the cell as untouched and drop the new text.
    g->state_flags |= RF_STATE_EDIT_CHANGED;
    return RF_OK;
}

// An error code comes back in place of a length, so a caller has to test for the codes before
// using the answer as a size.
long rfCurrentTextLength(RF_INSTANCE* g)
{
    long length = 0;
    long answer = rfGetCurrentTextWorker(g, nullptr, 0, &length);
    return answer == RF_OK ? length : answer;
}

void* rfCompileRegExp(qwstg_context* stg, const char* pattern)
{
    if (!stg || !pattern)
        return nullptr;
    /* the buffer starts at the pattern's length and grows by 30 bytes while the compiler asks for
       more; no compiled form is larger than 4 bytes a character and its header, so the growth
       ends well before the limit */
    const long length = static_cast<long>(strnlen(pattern, 0x7FFFFF));
    // For a 10-character pattern the limit is 144, so the sizes tried are 10, 40, 70, 100 and 130.
    // An empty pattern starts at 2 and may grow to 62. The cap on the counted length keeps 8 *
    // length within a 32-bit long.
    const long limit = 8 * length + 64;
    for (long size = length ? length : 2; size <= limit; size += 30) {
        void* buffer = qwstg_alc(stg, static_cast<unsigned long>(size), nullptr);
        if (!buffer)
            return nullptr;
        const int rc = shregExprCmpl(buffer, pattern, size);
        // The caller owns the buffer and has to free it in the same storage.
        if (rc == SHREGEXPR_OK)
            return buffer;
        qwstg_fee(stg, buffer);
        if (rc != SHREGEXPR_TOO_SMALL)
            return nullptr;
    }
    return nullptr;
}
