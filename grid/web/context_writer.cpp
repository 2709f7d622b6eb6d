// The context text a page carries to the browser and back: the page's object name and first row,
// then the changes the grid holds (rows to delete, inserted and changed rows, found again by their
// key values) under the seal of the post-back, and the two literal forms of item values: the
// context literal and the client-script literal (a password's item hidden). The post-back reads
// what this writes. Relies on the grid's row buffers, item values, key columns, the decimal
// conversion and the context seal.
#include "grid/web/web.h"

#include "grid/data/data.h"
#include "values/values.h"

#include <stdio.h>

#include <string>

namespace qw::grid::web {

namespace {

constexpr int kDecimalText = 40;

// The item of a column a row carries in the context text; columns without a literal form
// (timestamps, blobs) are left out, so the reader always meets whole items.
bool has_literal(uint8_t type)
{
    return type != RF_COLTYPE_TIMESTAMP && type != RF_COLTYPE_BLOB && type != RF_COLTYPE_BLOB_UNTYPED &&
           type >= 1 && type <= 13;
}

uint8_t type_of(const RF_INSTANCE* grid, int column) { return grid->definition->columns[column].coltype; }

class Fetched {
public:
    Fetched(RF_INSTANCE* grid, int column, RF_ITEM_SLOT slot)
        : grid_(grid), column_(column), mode_(grid->definition->storage_mode),
          value_(rfItemValueFetch(grid, column, mode_, slot))
    {
    }
    ~Fetched()
    {
        if (value_)
            rfItemValueRelease(grid_, column_, mode_, value_);
    }
    Fetched(const Fetched&) = delete;
    Fetched& operator=(const Fetched&) = delete;
    const void* get() const { return value_; }

private:
    RF_INSTANCE* grid_;
    int column_;
    int mode_;
    void* value_;
};

// A password's item: its text hidden (rfContextHide), so that the page carries the change without
// showing it; a null item when it cannot be hidden. A text is hidden as it stands; the literals of
// the other types are quoted and hold nothing to escape, so their text is what lies between the quotes.
void append_hidden_item(RF_HTML_BUFFER* buffer, RF_INSTANCE* grid, int column, const void* value)
{
    std::string text;
    if (type_of(grid, column) == RF_COLTYPE_CHAR) {
        text = static_cast<const char*>(value);
    } else {
        RF_HTML_BUFFER literal{};
        rfAppendContextValue(&literal, grid, column, value);
        const std::string written = literal.text ? std::string(literal.text, literal.length) : std::string();
        rfHtmlBufFree(&literal);
        const size_t open = written.find('\''), close = written.rfind('\'');
        if (open != std::string::npos && open < close)
            text = written.substr(open + 1, close - open - 1);
    }
    const std::string hidden = rfContextHide(text);
    if (hidden.empty())
        rfHtmlBufAppendFormat(buffer, "(%d 1 )", column);
    else
        rfHtmlBufAppendFormat(buffer, "(%d 0 '%s')", column, hidden.c_str());
}

void append_item(RF_HTML_BUFFER* buffer, RF_INSTANCE* grid, int column, RF_ITEM_SLOT slot)
{
    if (!has_literal(type_of(grid, column)))
        return;
    Fetched value(grid, column, slot);
    if (value.get() && rfPasswordColumn(grid, column))
        append_hidden_item(buffer, grid, column, value.get());
    else
        rfAppendContextValue(buffer, grid, column, value.get());
}

}  // namespace

void rfAppendTildeEscaped(RF_HTML_BUFFER* buffer, const char* text)
{
    if (!text)
        return;
    for (const char* p = text; *p; ++p) {
        if (IsDBCSLeadByte(static_cast<BYTE>(*p)) && p[1]) {
            rfHtmlBufAppendChar(buffer, p[0]);
            rfHtmlBufAppendChar(buffer, p[1]);
            ++p;
            continue;
        }
        switch (*p) {
        case '\n':
            rfHtmlBufAppendStr(buffer, "~n");
            break;
        case '\r':
            rfHtmlBufAppendStr(buffer, "~r");
            break;
        case '\'':
            rfHtmlBufAppendStr(buffer, "~'");
            break;
        case '~':
            rfHtmlBufAppendStr(buffer, "~~");
            break;
        case '"':
            rfHtmlBufAppendStr(buffer, "~\"");
            break;
        default:
            rfHtmlBufAppendChar(buffer, *p);
            break;
        }
    }
}

void rfAppendContextValue(RF_HTML_BUFFER* buffer, RF_INSTANCE* grid, int column, const void* value)
{
    rfHtmlBufAppendFormat(buffer, "(%d", column);
    if (!value) {
        rfHtmlBufAppendStr(buffer, " 1 )");
        return;
    }
    rfHtmlBufAppendStr(buffer, " 0 ");
    switch (type_of(grid, column)) {
    case RF_COLTYPE_CHAR:
        rfHtmlBufAppendChar(buffer, '\'');
        rfAppendTildeEscaped(buffer, static_cast<const char*>(value));
        rfHtmlBufAppendChar(buffer, '\'');
        break;
    case RF_COLTYPE_NUMBER:
        rfHtmlBufAppendFormat(buffer, "'%.20g'", *static_cast<const double*>(value));
        break;
    case RF_COLTYPE_DATETIME: {
        const auto* t = static_cast<const PSH_TIME*>(value);
        rfHtmlBufAppendFormat(buffer, "'%4.4d-%2.2d-%2.2d %2.2d:%2.2d:%2.2d:%6.6ld'", t->year + 1900, t->month + 1,
                              t->day, t->hour, t->minute, t->second, static_cast<long>(t->usec));
        break;
    }
    case RF_COLTYPE_DATE: {
        const auto* t = static_cast<const PSH_TIME*>(value);
        rfHtmlBufAppendFormat(buffer, "'%4.4d-%2.2d-%2.2d'", t->year + 1900, t->month + 1, t->day);
        break;
    }
    case RF_COLTYPE_TIME: {
        const auto* t = static_cast<const PSH_TIME*>(value);
        rfHtmlBufAppendFormat(buffer, "'%2.2d:%2.2d:%2.2d:%6.6ld'", t->hour, t->minute, t->second,
                              static_cast<long>(t->usec));
        break;
    }
    case 9:
        rfHtmlBufAppendStr(buffer, *static_cast<const long*>(value) ? "'1'" : "'0'");
        break;
    case RF_COLTYPE_DECIMAL: {
        char text[kDecimalText] = {};
        ConvDecimalToAscii(text, static_cast<const PSH_DEC*>(value));
        rfHtmlBufAppendFormat(buffer, "'%s'", text);
        break;
    }
    case RF_COLTYPE_REAL:
        rfHtmlBufAppendFormat(buffer, "'%.10g'", *static_cast<const float*>(value));
        break;
    case RF_COLTYPE_LONG:
        rfHtmlBufAppendFormat(buffer, "'%ld'", *static_cast<const long*>(value));
        break;
    case RF_COLTYPE_ULONG:
        rfHtmlBufAppendFormat(buffer, "'%lu'", *static_cast<const unsigned long*>(value));
        break;
    default:
        break;
    }
    rfHtmlBufAppendChar(buffer, ')');
}

void rfAppendScriptValue(RF_HTML_BUFFER* buffer, RF_INSTANCE* grid, int column, const void* value)
{
    if (!value) {
        rfHtmlBufAppendStr(buffer, "null");
        return;
    }
    switch (type_of(grid, column)) {
    case RF_COLTYPE_CHAR:
        rfHtmlBufAppendChar(buffer, '"');
        rfScriptEscape(buffer, static_cast<const char*>(value));
        rfHtmlBufAppendChar(buffer, '"');
        break;
    case RF_COLTYPE_NUMBER:
        rfHtmlBufAppendFormat(buffer, "%.20g", *static_cast<const double*>(value));
        break;
    case RF_COLTYPE_DATETIME: {
        const auto* t = static_cast<const PSH_TIME*>(value);
        rfHtmlBufAppendFormat(buffer, "new RF_DatetimeClass(%d,%d,%d,%d,%d,%d,%ld)", t->year, t->month, t->day,
                              t->hour, t->minute, t->second, static_cast<long>(t->usec));
        break;
    }
    case RF_COLTYPE_DATE: {
        const auto* t = static_cast<const PSH_TIME*>(value);
        rfHtmlBufAppendFormat(buffer, "new RF_DateClass(%d,%d,%d)", t->year, t->month, t->day);
        break;
    }
    case RF_COLTYPE_TIME: {
        const auto* t = static_cast<const PSH_TIME*>(value);
        rfHtmlBufAppendFormat(buffer, "new RF_TimeClass(%d,%d,%d,%ld)", t->hour, t->minute, t->second,
                              static_cast<long>(t->usec));
        break;
    }
    case 9:
        rfHtmlBufAppendStr(buffer, *static_cast<const long*>(value) ? "true" : "false");
        break;
    case RF_COLTYPE_DECIMAL: {
        char text[kDecimalText] = {};
        ConvDecimalToAscii(text, static_cast<const PSH_DEC*>(value));
        rfHtmlBufAppendStr(buffer, text);
        break;
    }
    case RF_COLTYPE_REAL:
        rfHtmlBufAppendFormat(buffer, "%.10g", *static_cast<const float*>(value));
        break;
    case RF_COLTYPE_LONG:
        rfHtmlBufAppendFormat(buffer, "%ld", *static_cast<const long*>(value));
        break;
    case RF_COLTYPE_ULONG:
        rfHtmlBufAppendFormat(buffer, "%lu", *static_cast<const unsigned long*>(value));
        break;
    default:
        rfHtmlBufAppendStr(buffer, "null");
        break;  // no client form: the argument stays well-formed
    }
}

void rfAppendKeyValues(RF_HTML_BUFFER* buffer, RF_INSTANCE* grid, const RF_ROW* row)
{
    rfHtmlBufAppendChar(buffer, '(');
    const RF_KEY_LIST* keys = grid->definition->keys;
    const RF_ROW_HEADER* header = rfRowHeader(row);
    for (int k = 0; keys && k < keys->count; ++k) {
        const int column = keys->columns[k];
        RF_ITEM_SLOT slot = row->items[column];
        // A key as it was retrieved finds the row on the server even after the page changed it.
        if (header->originals && header->originals[column] != RF_NO_ORIGINAL)
            slot = header->originals[column];
        append_item(buffer, grid, column, slot);
    }
    rfHtmlBufAppendChar(buffer, ')');
}

void rfAppendRowChanges(RF_HTML_BUFFER* buffer, RF_INSTANCE* grid, long generation)
{
    RF_DEFINITION* def = grid->definition;
    rfHtmlBufAppendFormat(buffer, "(%ld ", generation);
    const RF_BUFFER& deleted = def->buffers[RF_DELETE];
    for (int32_t i = 0; i < deleted.count; ++i) {
        if (!(rfRowHeader(deleted.rows[i])->status() & RF_ROWF_DELETED))
            continue;
        rfHtmlBufAppendStr(buffer, "(DeleteRow ");
        rfAppendKeyValues(buffer, grid, deleted.rows[i]);
        rfHtmlBufAppendChar(buffer, ')');
    }
    const RF_BUFFER& primary = def->buffers[RF_PRIMARY];
    for (int32_t i = 0; i < primary.count; ++i) {
        const RF_ROW* row = primary.rows[i];
        const RF_ROW_HEADER* header = rfRowHeader(row);
        if (header->status() == 0 || (header->status() & RF_ROWF_WRITTEN))
            continue;
        if (header->status() & RF_ROWF_NEW) {
            rfHtmlBufAppendFormat(buffer, "(InsertRow %ld (", static_cast<long>(i));
            for (int c = 1; c < def->column_limit; ++c)
                append_item(buffer, grid, c, row->items[c]);
            rfHtmlBufAppendStr(buffer, "))");
        } else if (header->status() & (RF_ROWF_MODIFIED | RF_ROWF_KEY_CHANGED)) {
            rfHtmlBufAppendFormat(buffer, "(ModifyRow %ld ", static_cast<long>(i));
            rfAppendKeyValues(buffer, grid, row);
            rfHtmlBufAppendStr(buffer, " (");
            for (int c = 1; c < def->column_limit; ++c)
                if (header->originals && header->originals[c] != RF_NO_ORIGINAL)
                    append_item(buffer, grid, c, row->items[c]);
            rfHtmlBufAppendStr(buffer, "))");
        }
    }
    rfHtmlBufAppendChar(buffer, ')');
}

void rfBuildContext(RF_HTML_BUFFER* buffer, RF_INSTANCE* grid, const CrfHTMLGenContext* context)
{
    RF_HTML_SCRATCH text;
    rfHtmlBufAppendChar(&text.b, '(');
    rfHtmlBufAppendStr(&text.b, context->objectName);
    rfHtmlBufAppendFormat(&text.b, " %ld)", context->firstRowOnPage);
    rfAppendRowChanges(&text.b, grid, context->sequence);
    // The browser hands the text back: the seal lets the post-back take only what this wrote.
    rfHtmlBufAppendStr(buffer, rfContextSealed(grid, text.text()).c_str());
}

}  // namespace qw::grid::web
