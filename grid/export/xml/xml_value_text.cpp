// The texts that the control and expression items of an export template write: a control's value
// for a row by its kind and column type, a table blob as hexadecimal digits, a nested report as XML
// of its own in the same document, and an expression's result by its root's type. Dates take the
// ISO forms, numbers and strings the general display forms. Nothing here fails: what cannot be
// made is the empty text.
// Relies on the grid's rows (grid/data) and its expression evaluation (grid/expr/eval).
#include <stdio.h>
#include <string.h>

#include "grid/data/item_text.h"
#include "grid/export/xml/xml_internal.h"

namespace qw::grid::xml {
namespace {

// Copies a text allocated from the grid's storage and frees the original, so callers must not use
// the pointer afterwards. Null gives the empty text.
std::string poolText(RF_INSTANCE* grid, char* text)
{
    std::string out = text ? text : "";
    if (text)
        qwstg_fee(grid->stg, text);
    return out;
}

// Does not return null, because the callers build a std::string from the result.
const char* stringAttr(RF_INSTANCE* grid, RF_ATTR_VALUE* attr)
{
    const char* text = attr ? rfEvalStringAttr(grid, attr) : nullptr;
    return text ? text : "";
}

// The stored item of a 1-based row's column, fetched (copied from disk storage when needed).
class Item {
public:
    // Takes a 1-based row and a column from 1 to column_limit - 1; row 3 reads rows[2]. Anything
    // outside leaves value_ and owner_ null, so the callers need to test only value().
    Item(RF_INSTANCE* grid, int column, int32_t row) : column_(column)
    {
        source_ = rfXMLRowSource(grid);
        if (!source_ || row < 1 || row > source_->buffers[RF_PRIMARY].count || column < 1 ||
            column >= source_->column_limit)
            return;
        owner_ = rfDataOwner(grid);
        value_ = rfItemValueFetch(owner_, column, source_->storage_mode,
                                  source_->buffers[RF_PRIMARY].rows[row - 1]->items[column]);
    }
    ~Item()
    {
        // owner_ is set only after the checks passed, so it also tells that source_ is valid and
        // there is something to release.
        if (owner_)
            rfItemValueRelease(owner_, column_, source_->storage_mode, value_);
    }
    // A copy would release the same fetched value twice.
    Item(const Item&) = delete;
    Item& operator=(const Item&) = delete;
    const void* value() const { return value_; }
    int type() const { return value_ ? source_->columns[column_].coltype : 0; }

private:
    RF_DEFINITION* source_ = nullptr;
    RF_INSTANCE* owner_ = nullptr;
    int column_;
    void* value_ = nullptr;
};

std::string columnText(RF_INSTANCE* grid, int column, int32_t row, bool t)
{
    Item item(grid, column, row);
    if (!item.value())
        return {};
    std::string out;
    switch (item.type()) {
    case RF_COLTYPE_CHAR:
    case RF_COLTYPE_TIMESTAMP:
        // The text is copied into the returned string before the item's destructor releases the
        // value.
        return static_cast<const char*>(item.value());
    case RF_COLTYPE_NUMBER:
    case RF_COLTYPE_TIME:
    case RF_COLTYPE_DECIMAL:
    case RF_COLTYPE_REAL:
    case RF_COLTYPE_LONG:
    case RF_COLTYPE_ULONG:
        return poolText(grid, rfValueToDisplayText(grid, item.value(), item.type(), nullptr));
    case RF_COLTYPE_DATE:
        rfXMLFormatDate(static_cast<const PSH_TIME*>(item.value()), &out);
        return out;
    case RF_COLTYPE_DATETIME:
        rfXMLFormatDateTime(static_cast<const PSH_TIME*>(item.value()), t, &out);
        return out;
    // Blob columns end here with an empty text; their bytes are written only through a table blob
    // control.
    default:
        return {};
    }
}

std::string hexOf(const unsigned char* bytes, size_t n)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    if (n <= 4)  // a block without data beyond its length word
        return out;
    out.reserve(n * 2);
    for (size_t i = 0; i < n; ++i) {
        // The high half of the byte comes first, so the byte 63 (0x3F) becomes "3F".
        out.push_back(kDigits[bytes[i] >> 4]);
        out.push_back(kDigits[bytes[i] & 15]);
    }
    return out;
}

// A table blob: the bytes of its blob item, or of the data file its text item names.
std::string blobHexText(RF_INSTANCE* grid, RF_GOB* control, int32_t row)
{
    auto* part = static_cast<RF_GOB_TABLEBLOB*>(control->part);
    if (!part)
        return {};
    Item item(grid, part->column, row);
    if (!item.value())
        return {};
    if (item.type() == RF_COLTYPE_BLOB || item.type() == RF_COLTYPE_BLOB_UNTYPED) {
        const auto* block = static_cast<const unsigned char*>(item.value());
        uint32_t length = 0;
        // memcpy reads the length without requiring the block to be aligned for a 32-bit value.
        memcpy(&length, block, sizeof length);
        return hexOf(block + sizeof length, length);
    }
    // Only a text item can name a file; other column types give the empty text.
    if (item.type() != RF_COLTYPE_CHAR)
        return {};
    HANDLE f = CreateFileA(static_cast<const char*>(item.value()), GENERIC_READ, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return {};
    std::string bytes;
    const DWORD size = GetFileSize(f, nullptr);
    DWORD got = 0;
    if (size != INVALID_FILE_SIZE) {
        bytes.resize(size);
        // An empty file or a short read gives no text at all rather than part of the data.
        if (!size || !ReadFile(f, bytes.data(), size, &got, nullptr) || got != size)
            bytes.clear();
    }
    CloseHandle(f);
    return hexOf(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// Dates are evaluated directly to get the ISO forms; other results go through the control's own
// formatting. rfFormatValue is not given a row, so grid->eval_row has to be set first.
std::string computeText(RF_INSTANCE* grid, RF_GOB* control, int32_t row, bool t)
{
    auto* part = static_cast<RF_GOB_COMPUTE*>(control->part);
    RF_EXPR_NODE* root = part ? part->expression : nullptr;
    if (!root)
        return {};
    grid->eval_row = row - 1;
    if (root->code == RF_ROOT_DATE || root->code == RF_ROOT_DATETIME) {
        int32_t last = rfXMLRowCount(grid) - 1;
        // The row index is held to the last row: row 5 of 3 rows evaluates at index 2, and with no
        // rows last is -1 and index 0 is used.
        RF_EVAL_CONTEXT c = rfEvalContext(grid, row - 1 > last ? (last < 0 ? 0 : last) : row - 1);
        const PSH_TIME value = rfExprEvalDateTime(root, &c);
        std::string out;
        if (root->code == RF_ROOT_DATE)
            rfXMLFormatDate(&value, &out);
        else
            rfXMLFormatDateTime(&value, t, &out);
        return out;
    }
    long result = 0;
    return poolText(grid, rfFormatValue(grid, control, &result));
}

// Renders a nested report straight into parent, in the same document, and returns no text. The row
// is passed on 0-based, and a child that was resolved is released at the end.
void nestedReport(RF_INSTANCE* grid, RF_GOB* control, int32_t row, RF_XML_EXPORT_SETTINGS* settings,
                  const Node& parent)
{
    if (!settings)
        return;
    RF_INSTANCE* child = rfNestResolve(grid, row - 1, control);
    if (!child)
        return;
    auto* nested = new RF_XML_EXPORT_SETTINGS;
    rfXMLSettingsCreate(nested, child);
    // A set outer makes CreateOutputDocument borrow the outer document and use outer_node as its
    // content, and keeps the settings' destructor from deleting that document.
    nested->outer = settings;
    nested->outer_node = parent;
    nested->document = settings->document;
    {
        // The inner block ends the renderer's life before the child it works on is released.
        CrfXMLRenderer renderer(nested);
        CrfRenderScope(&renderer, child).Run();
    }
    rfNestRelease(child);
}

}  // namespace

// Gives the text of a control for a 1-based row. A report control is the exception: it returns the
// empty text and adds its output to parent as a side effect.
std::string rfXMLControlText(RF_INSTANCE* grid, RF_GOB* control, int32_t row, bool t,
                             RF_XML_EXPORT_SETTINGS* settings, const Node& parent)
{
    if (!grid || !control)
        return {};
    switch (control->kind) {
    case RF_KIND_BITMAP: {
        auto* part = static_cast<RF_GOB_BITMAP*>(control->part);
        std::string name = part ? stringAttr(grid, part->filename) : "";
        // A bitmap is written as its file name with forward slashes, not as picture data.
        for (char& c : name)
            if (c == '\\')
                c = '/';
        return name;
    }
    case RF_KIND_COLUMN: {
        auto* part = static_cast<RF_GOB_COLUMN*>(control->part);
        return part ? columnText(grid, part->column, row, t) : std::string();
    }
    case RF_KIND_COMPUTE:
        return computeText(grid, control, row, t);
    case RF_KIND_TEXT:
    case RF_KIND_GROUPBOX: {
        auto* part = static_cast<RF_GOB_TEXT*>(control->part);
        return part ? stringAttr(grid, part->text) : "";
    }
    case RF_KIND_BUTTON: {
        auto* part = static_cast<RF_GOB_BUTTON*>(control->part);
        return part ? stringAttr(grid, part->text) : "";
    }
    case RF_KIND_TABLEBLOB:
        return blobHexText(grid, control, row);
    case RF_KIND_REPORT:
        nestedReport(grid, control, row, settings, parent);
        return {};
    default:
        return {};
    }
}

// Evaluates a compiled expression for a 1-based row and writes it according to the type of its
// root; a null root gives the empty text.
std::string rfXMLExprText(RF_INSTANCE* grid, RF_EXPR_NODE* root, int32_t row, bool t)
{
    if (!grid || !root)
        return {};
    grid->eval_row = row - 1;
    int32_t at = row - 1;
    const int32_t last = rfXMLRowCount(grid) - 1;
    // The upper limit is applied before the lower one, so that with no rows, where last is -1, the
    // index still ends at 0.
    if (at > last)
        at = last;
    if (at < 0)
        at = 0;
    switch (root->code) {
    case RF_ROOT_BOOLEAN:
    case RF_ROOT_NUMBER:
    case RF_ROOT_INTEGER:
    case RF_ROOT_STRING:
    case RF_ROOT_BITMAP:
        return poolText(grid, rfValueToTextAt(grid, root, at));
    case RF_ROOT_DATE:
    case RF_ROOT_DATETIME: {
        RF_EVAL_CONTEXT c = rfEvalContext(grid, at);
        const PSH_TIME value = rfExprEvalDateTime(root, &c);
        std::string out;
        if (root->code == RF_ROOT_DATE)
            rfXMLFormatDate(&value, &out);
        else
            rfXMLFormatDateTime(&value, t, &out);
        return out;
    }
    case RF_ROOT_TIME: {
        RF_EVAL_CONTEXT c = rfEvalContext(grid, at);
        const PSH_TIME v = rfExprEvalDateTime(root, &c);
        // An hour of PSH_TIME_NO_TIME marks a missing time, which must not be printed as digits.
        if (v.hour == PSH_TIME_NO_TIME)
            return {};
        char text[32];
        // The fraction is written only when it is not zero, padded to six digits: 250 microseconds
        // after 09:05:07 give "09:05:07.000250", and the full second gives "09:05:07".
        if (v.usec)
            snprintf(text, sizeof text, "%2.2d:%2.2d:%2.2d.%6.6ld", v.hour, v.minute, v.second,
                     static_cast<long>(v.usec));
        else
            snprintf(text, sizeof text, "%2.2d:%2.2d:%2.2d", v.hour, v.minute, v.second);
        return text;
    }
    default:
        return {};
    }
}

}  // namespace qw::grid::xml
