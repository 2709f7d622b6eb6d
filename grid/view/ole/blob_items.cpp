/* The OLE objects of database-blob cells: the item of each cell (RF_OLE_BLOB_ITEM) kept in step in
 * three places (the database, written only by the grid's update; a temporary file per item, the
 * working copy; the OLE control, loaded while the object is drawn or open); the object made from a
 * template file or a class, opened, painted, saved to its file when the server saved it; the blob
 * read and written through the database interface with the key clause expanded into SQL literals;
 * the control layer's callback and the grid window's message 0x548. Only columns shown by a
 * table-blob object hold items. Relies on the rows (grid/data), the database interface, the files
 * of the presentation (view.h) and the control entries (ole/ole.h). */
#include <stdio.h>
#include <string.h>

#include <string>

#include "database/dbi/dbi.h"
#include "grid/data/data.h"
#include "grid/data/item_text.h"
#include "grid/view/view.h"
#include "ole/ole.h"
#include "values/values.h"
#include "values/formats.h"

namespace {

constexpr char kContainerName[] = "Rowframe";
constexpr char kNoName[] = "No Name";
constexpr uint16_t kMsgBlobWriteFailed = 32;
// UpdateRow compares the session status with this after a write; equality is treated like a write
// that touched no row.
constexpr long kNoRowMatched = 100;
// Longest table, column and reference names in bytes. Longer names are refused rather than cut,
// since a shortened name could match a different table or column.
constexpr size_t kTableMost = 267, kColumnMost = 138, kReferenceMost = 255;

// Null for a null object, for one of another kind and for a table blob without its part, so a
// caller needs a single test before using the part.
RF_GOB_TABLEBLOB* blobOf(RF_GOB* o) { return o && o->kind == RF_KIND_TABLEBLOB ? static_cast<RF_GOB_TABLEBLOB*>(o->part) : nullptr; }

/* A column whose items are blob items: of blob type and shown by a table blob. */
bool blobColumn(RF_DEFINITION* def, int c)
{
    // Columns count from 1, so a column_limit of 4 admits 1, 2 and 3. Code that reads a slot as a
    // blob item must pass this test first, because the slots of other columns hold ordinary
    // values.
    if (!def || c < 1 || c >= def->column_limit)
        return false;
    const RF_COLUMN& col = def->columns[c];
    return (col.coltype == RF_COLTYPE_BLOB || col.coltype == RF_COLTYPE_BLOB_UNTYPED) && blobOf(col.object);
}

// A plain reinterpretation of the slot without any check: the row must be non-null and the column
// must have passed blobColumn. Null means that the cell has no item yet.
RF_OLE_BLOB_ITEM* slotOf(RF_ROW* row, int c) { return reinterpret_cast<RF_OLE_BLOB_ITEM*>(row->items[c]); }
void setSlot(RF_ROW* row, int c, RF_OLE_BLOB_ITEM* item) { row->items[c] = reinterpret_cast<RF_ITEM_SLOT>(item); }

// The checked way to an item: null for a column that is not a blob column, a buffer or row out of
// range, an empty row pointer or an empty slot.
RF_OLE_BLOB_ITEM* itemAt(RF_INSTANCE* g, int buffer, int32_t row, int c)
{
    RF_DEFINITION* def = g->definition;
    if (!blobColumn(def, c) || buffer < 0 || buffer >= RF_BUFFER_COUNT)
        return nullptr;
    const RF_BUFFER& b = def->buffers[buffer];
    return row >= 0 && row < b.count && b.rows[row] ? slotOf(b.rows[row], c) : nullptr;
}

/* Evaluates a string attribute for the item's row; eval_row is put back. */
std::string stringFor(RF_INSTANCE* g, RF_ATTR_VALUE* attribute, int32_t row, bool* present)
{
    *present = attribute != nullptr;
    // The missing attribute is reported through present, because an attribute that evaluates to an
    // empty text returns the same empty string.
    if (!attribute)
        return {};
    const int32_t saved = g->eval_row;
    g->eval_row = row;
    const char* text = rfEvalStringAttr(g, attribute);
    // Copied into a string of its own before eval_row is put back, so the caller holds no pointer
    // into the evaluator's result.
    std::string out = text ? text : "";
    g->eval_row = saved;
    return out;
}

// The fallback name is used only when the object has no name attribute; one that evaluates to an
// empty text gives an empty name.
std::string displayName(RF_INSTANCE* g, RF_GOB_TABLEBLOB* part, int32_t row)
{
    bool present = false;
    std::string name = stringFor(g, part->client_name, row, &present);
    return present ? name : kNoName;
}

// Shows the hourglass for the lifetime of a local variable. The destructor puts the former cursor
// back on every way out, including the early returns of rfOleBlobInsert and rfOleBlobOpen.
class WaitCursor {
public:
    WaitCursor() : previous_(SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_WAIT)))) {}
    ~WaitCursor() { SetCursor(previous_); }

private:
    HCURSOR previous_;
};

// Makes an item with no control and no flags set; the zero fill matters because later code tests
// both. The caller has to put it in the row's slot. Null when memory runs out.
RF_OLE_BLOB_ITEM* newItem(RF_INSTANCE* g, int32_t row, int column, int buffer)
{
    auto* item = static_cast<RF_OLE_BLOB_ITEM*>(qwstg_alc(g->stg, sizeof(RF_OLE_BLOB_ITEM), g->stg_pool));
    if (!item)
        return nullptr;
    memset(item, 0, sizeof *item);
    item->temp_file = rfTempFileName(g);
    item->row = row;
    item->column = static_cast<int16_t>(column);
    item->grid = g;
    item->buffer = static_cast<int16_t>(buffer);
    item->window = g->hwnd;
    return item;
}

// Gives back the control and the temporary file first, since both are reached through the record,
// and then the record itself. A slot that still points to the item must be cleared by the caller.
void freeItem(RF_INSTANCE* g, RF_OLE_BLOB_ITEM* item)
{
    rfOleBlobRelease(g, item);
    qwstg_fee(g->stg, item);
}

/* The rectangle of an item in a row: the object's x and width, y from the row's top. */
void itemRect(RF_INSTANCE* g, RF_GOB* o, int pane, const RF_BAND* band, int32_t row_top, RECT* r)
{
    // The attributes are evaluated without a row being passed, so the grid's eval_row must already
    // name the item's row. Right and bottom are built from the converted left and top: a left of
    // 40 and a width of 100 give a right of 140.
    r->left = rfObjXToWindow(g, pane, rfAttrForRow(g, o->x), 1);
    r->right = r->left + rfAttrForRow(g, o->width);
    r->top = rfObjYToWindow(g, band, row_top + rfAttrForRow(g, o->y), 1);
    r->bottom = r->top + rfAttrForRow(g, o->height);
}

// Takes a row number that is valid in the primary buffer; it is not checked here. A row without
// line records answers 0.
int32_t rowTop(RF_INSTANCE* g, int32_t row)
{
    RF_ROW* r = g->definition->buffers[RF_PRIMARY].rows[row];
    RF_ROW_HEADER* h = rfRowHeader(r);
    RF_LINE_RECORD* line = h && h->lines ? h->lines[g->definition->line_record_index] : nullptr;
    return line ? line->y : 0;
}

/* The temporary file loaded into the control: true when the control holds data afterwards. */
bool loadFromTemp(RF_INSTANCE* g, RF_OLE_BLOB_ITEM* item)
{
    // A control that already holds data is left as it is, so the file does not overwrite an object
    // that is open or was just inserted.
    int has = 0;
    QWROI_ControlHasBinary(item->control, &has);
    if (has)
        return true;
    void* block = item->temp_file ? rfReadWholeFile(g, item->temp_file) : nullptr;
    if (!block)
        return false;
    // While the mark is set, rfOleBlobSiteCallback does not invalidate the grid. Without it, a
    // notification sent during the load could cause a repaint, which could load again.
    item->flags |= RF_BLOBF_BUSY;
    QWROI_ControlSetBinary(item->control, block);
    qwstg_fee(g->stg, block);
    item->flags &= ~RF_BLOBF_BUSY;
    return true;
}

/* The last part of a database name (after its last "."). */
std::string shortName(const char* name)
{
    // For example, "dbo.photo.image" gives "image", a name without a dot is returned whole, and a
    // null name gives an empty string.
    if (!name)
        return {};
    const char* dot = strrchr(name, '.');
    return dot ? dot + 1 : name;
}

/* A name delimited by the driver, the text itself when the driver leaves the answer empty. */
std::string delimited(DBI_SESSION* s, const std::string& name)
{
    // Room for every byte doubled, a delimiter at each end and the terminating zero: a name of 5
    // bytes gets 13. The string is then cut to the length the driver really wrote.
    std::string out(2 * name.size() + 3, '\0');
    DBI_DelimitReservedWord(s, name.c_str(), &out[0]);
    out.resize(strlen(out.c_str()));
    return out.empty() ? name : out;
}

/* The builder as a std::string appended through the runtime's growable text. */
struct Builder {
    char** text;
    long* capacity;
    long* length;
};

// Bytes from 0x80 up count as part of a name, so names in national characters are not cut short.
// The argument must be unsigned, or isalnum would receive negative values.
bool isNameByte(unsigned char c) { return isalnum(c) || c == '_' || c == '$' || c >= 0x80; }

/* The session status set for a refused request (a name that does not fit). */
void refuse(DBI_SESSION* s)
{
    if (s)
        s->status = -4;
}

} // namespace

/* ---- item values as SQL literals */

void rfOleBlobAppendKeyValue(RF_INSTANCE* g, DBI_SESSION* s, RF_ROW** rows, int32_t row, int column, std::string* out)
{
    // Appends the value to out and leaves what is already there. Rows is the row array of the
    // buffer that row indexes, and the column must be valid, as neither is checked.
    RF_DEFINITION* def = g->definition;
    const int type = def->columns[column].coltype;
    void* value = rfItemValueFetch(g, column, def->storage_mode, rows[row]->items[column]);
    // A null item becomes the bare word NULL, without quotes. Nothing was fetched in that case, so
    // the early return skips the release at the end.
    if (!value) {
        *out += "NULL";
        return;
    }
    char buffer[256] = {};
    switch (type) {
    case RF_COLTYPE_CHAR: {
        *out += '\'';
        // A quote within the text is doubled so that it does not end the literal: O'Neil is
        // written as 'O''Neil'.
        for (const char* p = static_cast<const char*>(value); *p; ++p) {
            if (*p == '\'')
                *out += '\'';
            *out += *p;
        }
        *out += '\'';
        break;
    }
    /* numbers are written locale-free: a decimal comma would turn "IN (:v)" into two values */
    case RF_COLTYPE_NUMBER:
        // Fifteen significant digits keep the shortest familiar form: 0.1 is written as 0.1, where
        // seventeen digits would give 0.10000000000000001.
        snprintf(buffer, sizeof buffer, "%.15g", *static_cast<const double*>(value));
        *out += buffer;
        break;
    case RF_COLTYPE_REAL:
        // Seven digits fit a float's precision. The float 0.1 widened to double would print as
        // 0.100000001490116 with the fifteen digits used above, and might then fail to match the
        // key.
        snprintf(buffer, sizeof buffer, "%.7g", static_cast<double>(*static_cast<const float*>(value)));
        *out += buffer;
        break;
    case RF_COLTYPE_LONG:
        snprintf(buffer, sizeof buffer, "%ld", static_cast<long>(*static_cast<const int32_t*>(value)));
        *out += buffer;
        break;
    case RF_COLTYPE_ULONG:
        snprintf(buffer, sizeof buffer, "%lu", static_cast<unsigned long>(*static_cast<const uint32_t*>(value)));
        *out += buffer;
        break;
    case RF_COLTYPE_DECIMAL:
        ConvDecimalToAscii(buffer, static_cast<const PSH_DEC*>(value));
        *out += buffer;
        break;
    case RF_COLTYPE_DATETIME:
    case RF_COLTYPE_DATE:
    case RF_COLTYPE_TIME: {
        // A copy, because the date and time cases overwrite some of its fields and the row's own
        // value must stay as it is.
        PSH_TIME t = *static_cast<const PSH_TIME*>(value);
        if (type == RF_COLTYPE_DATE)
            t.hour = 0xFF;
        if (type == RF_COLTYPE_TIME) {
            t.year = static_cast<int16_t>(0x8001);
            t.spare = 0;
        }
        char* literal = nullptr;
        DBI_DateString(s, &t, &literal);
        // The text belongs to the driver and goes back through DBI_FreeMem. When the driver gives
        // none, nothing is appended.
        if (literal) {
            *out += literal;
            DBI_FreeMem(s, literal);
        }
        break;
    }
    default:
        break; /* timestamps and blobs give no literal */
    }
    // Pairs with the fetch above. A case that returned directly instead of breaking would skip it.
    rfItemValueRelease(g, column, def->storage_mode, value);
}

/* The key clause with its references replaced by the row's values; false when a reference name is
 * too long (it would name another column when cut). */
bool rfOleBlobExpandKeyClause(RF_INSTANCE* g, DBI_SESSION* s, RF_GOB* o, RF_ROW** rows, int32_t row, std::string* out)
{
    // The object must be a table blob, since its part is used unchecked. The text is appended to
    // out, which already holds the caller's FROM and WHERE. Example: with id 7 in the row, "id =
    // :id" becomes "id = 7".
    const char* text = blobOf(o)->key_clause;
    if (!text)
        return true;
    RF_DEFINITION* def = g->definition;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        // A colon followed by a digit is not a reference and is copied as it stands. A column
        // number therefore has to be written with "#", as in ":#3".
        if (*p == ':' && (isalpha(p[1]) || p[1] >= 0x80 || p[1] == '#')) {
            ++p;
            if (*p == '#')
                ++p;
            std::string name;
            while (*p && isNameByte(*p)) {
                // Both bytes of a double-byte character are taken together. The second one can be
                // an ordinary ASCII value that isNameByte rejects, which would end the name in the
                // middle of a character.
                if (IsDBCSLeadByte(*p) && p[1]) {
                    name += static_cast<char>(*p++);
                }
                name += static_cast<char>(*p++);
            }
            if (name.size() > kReferenceMost)
                return false;
            int column = 0;
            // Digits at the front mean a column number, so ":#3" takes column 3. Other names are
            // compared without regard to case, and the first column that matches wins; 0 stands
            // for none found.
            if (!name.empty() && isdigit(static_cast<unsigned char>(name[0])))
                column = atoi(name.c_str());
            else
                for (int c = 1; c < def->column_limit && !column; ++c)
                    if (def->columns[c].name && _stricmp(def->columns[c].name, name.c_str()) == 0)
                        column = c;
            if (column >= 1 && column < def->column_limit)
                rfOleBlobAppendKeyValue(g, s, rows, row, column, out);
            continue;
        }
        // Quoted text is copied unchanged, so a colon in it starts no reference: ':id' within
        // quotes stays those three characters.
        if (*p == '\'') {
            *out += static_cast<char>(*p++);
            while (*p) {
                // A doubled quote is a quote character within the literal and does not end it. In
                // 'a'':b' the scan stays in quoted mode, and ":b" is not replaced.
                if (*p == '\'' && p[1] == '\'') {
                    *out += "''";
                    p += 2;
                    continue;
                }
                const bool end = *p == '\'';
                *out += static_cast<char>(*p++);
                if (end)
                    break;
            }
            continue;
        }
        // The second byte of a double-byte character is copied with its first, so that it is not
        // examined as a quote or a colon.
        if (IsDBCSLeadByte(*p) && p[1])
            *out += static_cast<char>(*p++);
        *out += static_cast<char>(*p++);
    }
    return true;
}

/* ---- items */

void rfOleBlobRelease(RF_INSTANCE* g, RF_OLE_BLOB_ITEM* item)
{
    if (!item)
        return;
    // Both pointers are nulled once their resource is gone, so a second release of the same item
    // does nothing. The record itself stays allocated; freeItem frees it where that is wanted.
    if (item->control) {
        QWROI_ControlDestroy(item->control);
        item->control = nullptr;
    }
    if (item->temp_file) {
        wchar_t wide[256] = {};
        // The name is kept in the ANSI code page, while the remove call takes a wide path.
        MultiByteToWideChar(CP_ACP, 0, item->temp_file, -1, wide, 255);
        rfRemoveFileW(g, wide);
        qwstg_fee(g->stg, item->temp_file);
        item->temp_file = nullptr;
    }
}

// Can be called for an item of any column: what is not a blob item is left alone. It releases what
// the item holds but not the record.
void rfOleBlobItemFreed(RF_INSTANCE* g, int column, void* item)
{
    if (g && item && blobColumn(g->definition, column))
        rfOleBlobRelease(g, static_cast<RF_OLE_BLOB_ITEM*>(item));
}

// Clears the changed mark on the items of one row, so that the next rfOleBlobUpdateRow does not
// write them again. rfOleBlobUpdateRow leaves the mark set even when it succeeds.
void rfOleBlobRowWritten(RF_INSTANCE* g, RF_ROW* row)
{
    RF_DEFINITION* def = g ? g->definition : nullptr;
    if (!def || !row)
        return;
    for (int c = 1; c < def->column_limit; ++c)
        if (blobColumn(def, c))
            if (RF_OLE_BLOB_ITEM* item = slotOf(row, c))
                item->flags &= static_cast<uint16_t>(~RF_BLOBF_CHANGED);
}

// Destroys the controls of the primary buffer's items and then discards the rows. The order
// matters, because the items are reached through the rows.
void rfOleBlobDestroyAll(RF_INSTANCE* g)
{
    RF_DEFINITION* def = g ? g->definition : nullptr;
    if (!def || !def->has_blob_columns)
        return;
    const RF_BUFFER& b = def->buffers[RF_PRIMARY];
    for (int32_t r = 0; r < b.count; ++r)
        for (int c = 1; c < def->column_limit; ++c)
            if (RF_OLE_BLOB_ITEM* item = blobColumn(def, c) && b.rows[r] ? slotOf(b.rows[r], c) : nullptr)
                if (item->control) {
                    QWROI_ControlDestroy(item->control);
                    // Nulled so that a later release of the item does not destroy the control a
                    // second time.
                    item->control = nullptr;
                }
    rfDiscardAllRows(g, 0);
}

// Brings each item's row and buffer back in line with its real place after rows have moved.
// rfOleBlobSaveToTemp uses these two fields to pick the row it marks as changed, so stale values
// would mark another row.
void rfOleBlobRenumberRows(RF_INSTANCE* g, int include_filter)
{
    RF_DEFINITION* def = g ? g->definition : nullptr;
    if (!def || !def->has_blob_columns)
        return;
    for (int buffer = RF_PRIMARY; buffer <= (include_filter ? RF_FILTER : RF_DELETE); ++buffer) {
        const RF_BUFFER& b = def->buffers[buffer];
        for (int32_t r = 0; r < b.count; ++r)
            for (int c = 1; c < def->column_limit; ++c)
                if (RF_OLE_BLOB_ITEM* item = blobColumn(def, c) && b.rows[r] ? slotOf(b.rows[r], c) : nullptr) {
                    item->row = r;
                    item->buffer = static_cast<int16_t>(buffer);
                }
    }
}

// Expects an item without a control, because the pointer is overwritten without destroying an
// earlier one. Success or failure is seen only in item->control, which is null on failure, and
// callers test it.
void rfOleBlobCreateControl(RF_INSTANCE* g, RF_OLE_BLOB_ITEM* item, obthis* session, const char* name)
{
    QWROIINITINFO info{};
    strncpy(info.display_name, name ? name : "", sizeof info.display_name - 1); /* cut to 127 bytes */
    strncpy(info.container_name, kContainerName, sizeof info.container_name - 1);
    info.callback = reinterpret_cast<QWROI_NOTIFY_CALLBACK>(rfOleBlobSiteCallback);
    // The control hands this pointer back to rfOleBlobSiteCallback, so the item must stay at its
    // address for as long as the control exists.
    info.context = item;
    info.session = session ? reinterpret_cast<void**>(session)[2] : nullptr;
    void* control = nullptr;
    if (QWROI_ControlCreate(&info, &control) != 0 || !control) {
        item->control = nullptr;
        return;
    }
    item->control = control;
    rfOleMakeBlobSite(item, control);
    QWROI_ControlSetIsDropTarget(control, 0);
    QWROI_ControlSetDisplayType(control, 1);
    QWROI_ControlSetContentsAllowed(control, 2);
    QWROI_ControlSetLinkUpdateOptions(control, 0);
    (void)g;
}

void rfOleBlobInsert(RF_INSTANCE* g, RF_GOB* o, int32_t row, int column)
{
    RF_GOB_TABLEBLOB* part = blobOf(o);
    RF_DEFINITION* def = g->definition;
    if (!part || !blobColumn(def, column) || row < 0 || row >= def->buffers[RF_PRIMARY].count)
        return;
    WaitCursor wait;
    rfUpdateGridWindow(g);
    RF_ROW* cell_row = def->buffers[RF_PRIMARY].rows[row];
    RF_OLE_BLOB_ITEM* item = slotOf(cell_row, column);
    // An item already in the cell is reused with its temporary file and control; otherwise a new
    // one goes into the slot. It stays there even if a later step fails.
    if (!item) {
        if (!(item = newItem(g, row, column, RF_PRIMARY)))
            return;
        setSlot(cell_row, column, item);
    }
    bool present = false;
    const std::string file = stringFor(g, part->template_file, row, &present);
    std::string cls;
    // A template file takes precedence: the class is evaluated only when the file name is empty.
    if (file.empty())
        cls = stringFor(g, part->ole_class, row, &present);
    /* a path or class that does not fit its field is refused: cut, it names another one */
    if (file.size() >= QWROI_NAME_SIZE || cls.size() >= QWROI_NAME_SIZE)
        return;
    if (!item->control)
        rfOleBlobCreateControl(g, item, g->session, displayName(g, part, row).c_str());
    if (!item->control)
        return;
    if (!file.empty()) {
        QWROIINSERT record{};
        strcpy(record.file_name, file.c_str());
        QWROI_ControlInsert(item->control, &record);
    } else {
        QWROIINSERTCLASS record{};
        strcpy(record.prog_id, cls.c_str());
        QWROI_ControlInsertClass(item->control, &record);
    }
}

// Activates the object in the given rectangle of the grid's window. It answers 0 when there is no
// control, no data to load or the activation fails.
int rfOleBlobOpen(RF_INSTANCE* g, RF_OLE_BLOB_ITEM* item, const RECT* rect)
{
    if (!item->control || !loadFromTemp(g, item))
        return 0;
    WaitCursor wait;
    QWROIACTIVATION a{};
    a.kind = 0;
    a.parent = g->hwnd;
    a.rect = *rect;
    // Set before the activation because a repaint during it would otherwise clear the control at
    // the end of rfOleBlobPaint. A failed activation takes the mark back.
    item->flags |= RF_BLOBF_KEPT;
    if (QWROI_ControlActivate(item->control, &a) < 0) {
        item->flags &= ~RF_BLOBF_KEPT;
        return 0;
    }
    rfInvalidate(g, nullptr, 1);
    rfUpdateGridWindow(g);
    return 1;
}

void rfOleBlobActivate(RF_INSTANCE* g, RF_GOB* o, int32_t row, int column, long)
{
    if (!g || !g->definition || (g->view_flags2 & RF_VIEW2_NESTED_CHILD) || !blobOf(o))
        return;
    // Text being edited has to be accepted first; if it is refused, the object is not opened.
    if (!rfAcceptText(g, nullptr))
        return;
    rfUpdateGridWindow(g);
    // A grid that shares another's rows passes the request to the owner, using the owner's own
    // object for the same column. It then returns without touching an item itself.
    if (RF_INSTANCE* owner = g->definition->share_owner) {
        RF_GOB* same = owner->definition && column > 0 && column < owner->definition->column_limit
                           ? owner->definition->columns[column].object
                           : nullptr;
        if (same && same != o)
            rfOleBlobActivate(owner, same, row, column, 0);
        return;
    }
    RF_OLE_BLOB_ITEM* item = itemAt(g, RF_PRIMARY, row, column);
    // rfOleBlobInsert reports no failure, so the cell is looked up again and the item and its
    // control are tested afterwards.
    if (!item) {
        rfOleBlobInsert(g, o, row, column);
        item = itemAt(g, RF_PRIMARY, row, column);
    }
    if (!item || !item->control)
        return;
    item->row = row;
    item->buffer = RF_PRIMARY;
    const int32_t saved = g->eval_row;
    // itemRect evaluates the object's position for eval_row, so this must be the opened row while
    // the rectangle is computed.
    g->eval_row = row;
    RECT r;
    itemRect(g, o, 0, o->band, rowTop(g, row), &r);
    g->eval_row = saved;
    // Kept in the item because rfOleBlobSiteCallback answers the control's questions about its
    // rectangle from here.
    item->rect = r;
    rfOleBlobOpen(g, item, &r);
}

int rfOleBlobLoad(RF_INSTANCE* g, RF_GOB* o, RF_OLE_BLOB_ITEM* item, const void* blob)
{
    RF_GOB_TABLEBLOB* part = blobOf(o);
    if (!part)
        return 0;
    rfOleBlobCreateControl(g, item, g->session, displayName(g, part, item->row).c_str());
    if (!item->control)
        return 0;
    // The answer is kept because it decides the result after the save. The save passes 0 for
    // modified: data just read from the database must not be marked as changed and written back.
    const int answer = QWROI_ControlSetBinary(item->control, blob);
    rfOleBlobSaveToTemp(g, item, 0);
    return answer == 0 ? 1 : 0;
}

// Writes the control's data to the item's temporary file. With modified set, it also marks the
// item and its row for the next update and repaints the cell wherever it is shown. The item must
// have a control.
void rfOleBlobSaveToTemp(RF_INSTANCE* g, RF_OLE_BLOB_ITEM* item, int modified)
{
    QWROIBINARY binary{};
    QWROI_ControlGetBinary(item->control, &binary);
    item->flags |= RF_BLOBF_IN_TEMP;
    // An empty object leaves the file untouched and marks nothing as changed. The binary is still
    // handed back here, as on the normal path.
    if (binary.size == 0) {
        QWROI_ControlFreeBinary(item->control, &binary);
        return;
    }
    const bool written = item->temp_file && rfWriteWholeFile(g, item->temp_file, binary.data, binary.size) != 0;
    QWROI_ControlFreeBinary(item->control, &binary);
    // The changed mark is set only once the file has been written, because rfOleBlobUpdateRow
    // sends the file's contents and not the control's.
    if (!written || !modified)
        return;
    item->flags |= RF_BLOBF_CHANGED;
    RF_DEFINITION* def = g->definition;
    const RF_BUFFER& b = def->buffers[item->buffer];
    if (item->row >= 0 && item->row < b.count)
        if (RF_ROW_HEADER* h = rfRowHeader(b.rows[item->row]))
            h->status() |= RF_ROWF_BLOB_CHANGED;
    // Items of the other buffers are marked but not repainted.
    if (item->buffer != RF_PRIMARY)
        return;
    RF_GOB* o = def->columns[item->column].object;
    RECT r;
    if (rfItemRect(g, &r, item->row, o, 0))
        rfInvalidate(g, &r, 1);
    // With a split grid the same cell can show in both panes, so the second is invalidated too.
    if (g->split_x && rfItemRect(g, &r, item->row, o, 1))
        rfInvalidate(g, &r, 1);
    /* the grids sharing the rows show the same object: their cell too */
    RF_INSTANCE* owner = def->share_owner ? def->share_owner : g;
    shlist* family = owner->definition ? owner->definition->share_list : nullptr;
    if (!family)
        return;
    auto refresh = [&](RF_INSTANCE* other) {
        // The grid that was repainted above is skipped, and so is an entry that is no longer a
        // live grid.
        RF_DEFINITION* d = other && other != g && rfIsInstance(other) ? other->definition : nullptr;
        RF_GOB* same = d && item->column < d->column_limit ? d->columns[item->column].object : nullptr;
        if (!same)
            return;
        if (rfItemRect(other, &r, item->row, same, 0))
            rfInvalidate(other, &r, 1);
        if (other->split_x && rfItemRect(other, &r, item->row, same, 1))
            rfInvalidate(other, &r, 1);
    };
    refresh(owner);
    for (auto* other = static_cast<RF_INSTANCE*>(shlist_get_first(family)); other;
         other = static_cast<RF_INSTANCE*>(shlist_get_next(family)))
        refresh(other);
}

void rfOleBlobPaint(RF_INSTANCE* g, RF_PAINT_CONTEXT* c, int32_t row, RF_GOB* o)
{
    RF_GOB_TABLEBLOB* part = blobOf(o);
    if (!part || !g->definition)
        return;
    RF_OLE_BLOB_ITEM* item = itemAt(g, RF_PRIMARY, row, part->column);
    // An item whose data has not yet passed through rfOleBlobSaveToTemp is not drawn.
    if (!item || !item->control || !(item->flags & RF_BLOBF_IN_TEMP))
        return;
    /* the row it is drawn in is where it lies now (rows may have moved since it was made) */
    item->row = row;
    item->buffer = RF_PRIMARY;
    RECT r;
    itemRect(g, o, c->pane, c->band, c->row_offset, &r);
    item->rect = r;
    if (!(g->view_flags2 & 0x40000u) && c->update_region && !RectInRegion(c->update_region, &r) &&
        !(item->flags & RF_BLOBF_BUSY))
        return;
    // Set while the item is being loaded or drawn: a nested paint of the same item stops here
    // instead of using the control in the middle of that work.
    if (item->flags & RF_BLOBF_BUSY)
        return;
    item->flags |= RF_BLOBF_BUSY;
    if (!loadFromTemp(g, item)) {
        item->flags &= ~RF_BLOBF_BUSY;
        return;
    }
    item->flags |= RF_BLOBF_BUSY; /* loadFromTemp clears it */
    QWROI_DRAW_RECORD record{};
    record.dc = c->hdc;
    record.rect = r;
    record.window = record.window_again = g->hwnd;
    QWROI_ControlShow(item->control, &record);
    // An object that is neither open nor freshly retrieved gives up its data after drawing, and
    // the next paint loads it again from the temporary file.
    if (!(item->flags & RF_BLOBF_KEPT))
        QWROI_ControlClear(item->control);
    item->flags &= ~RF_BLOBF_BUSY;
}

// Works on the row in eval_row, so the caller has to set that first; a negative value does
// nothing. The name is cut to 127 bytes, as it is when the control is created.
void rfOleBlobSetDisplayName(RF_INSTANCE* g, RF_GOB* o)
{
    RF_GOB_TABLEBLOB* part = blobOf(o);
    if (!part || !g->definition || g->eval_row < 0)
        return;
    RF_OLE_BLOB_ITEM* item = itemAt(g, RF_PRIMARY, g->eval_row, part->column);
    /* the name of the row the item lies in now */
    if (item && item->control)
        QWROI_ControlSetDisplayName(item->control, displayName(g, part, g->eval_row).substr(0, 127).c_str());
}

// Reads the blobs of one primary row from the database into new items. Column 0 means every blob
// column, and another number just that one: 3 runs the loop once, with c at 3. It stops with 0 at
// the first refused request or driver error; columns read before that keep their new items.
int rfOleBlobRetrieveRow(RF_INSTANCE* g, DBI_SESSION* s, int32_t row, int column)
{
    RF_DEFINITION* def = g->definition;
    if (!def || !s || row < 0 || row >= def->buffers[RF_PRIMARY].count)
        return 0;
    RF_ROW** rows = def->buffers[RF_PRIMARY].rows;
    for (int c = column ? column : 1; c < (column ? column + 1 : def->column_limit); ++c) {
        if (!blobColumn(def, c))
            continue;
        RF_GOB* o = def->columns[c].object;
        RF_GOB_TABLEBLOB* part = blobOf(o);
        const std::string table = part->table ? part->table : "";
        const std::string name = shortName(def->columns[c].db_name ? def->columns[c].db_name : def->columns[c].name);
        std::string request = " FROM " + delimited(s, table) + " WHERE ";
        if (table.size() > kTableMost || name.size() > kColumnMost ||
            !rfOleBlobExpandKeyClause(g, s, o, rows, row, &request)) {
            refuse(s);
            return 0;
        }
        void* blob = nullptr;
        DBI_ReadBlob(s, g->stg, g->stg_pool, delimited(s, name).c_str(), delimited(s, table).c_str(), request.c_str(),
                     &blob);
        if (s->status != 0)
            return 0;
        // No blob came back, which is not an error: the cell keeps the item it had.
        if (!blob)
            continue;
        if (RF_OLE_BLOB_ITEM* old = slotOf(rows[row], c)) {
            // The slot is emptied before the item is freed, so the row does not point to released
            // memory in between.
            setSlot(rows[row], c, nullptr);
            freeItem(g, old);
        }
        if (RF_OLE_BLOB_ITEM* item = newItem(g, row, c, RF_PRIMARY)) {
            setSlot(rows[row], c, item);
            if (rfOleBlobLoad(g, o, item, blob)) {
                // Keeps the data in the control after painting, since it has just been loaded.
                item->flags |= RF_BLOBF_KEPT;
            } else {
                setSlot(rows[row], c, nullptr);
                freeItem(g, item);
            }
        }
        DBI_FreeMem(s, blob);
    }
    return 1;
}

// Writes the changed blobs of one row, with column 0 again meaning all blob columns. On failure it
// returns 0, sets the session status to -4 and, if the caller passed a text buffer, leaves the
// failed request in it.
int rfOleBlobUpdateRow(RF_INSTANCE* g, DBI_SESSION* s, RF_ROW** rows, int32_t row, int column, char** text,
                       long* capacity, long* length)
{
    RF_DEFINITION* def = g->definition;
    // Declared outside the loop because the failure report at the end quotes the request of the
    // column that failed.
    std::string request;
    bool failed = false;
    for (int c = column ? column : 1; c < (column ? column + 1 : def->column_limit) && !failed; ++c) {
        if (!blobColumn(def, c))
            continue;
        RF_OLE_BLOB_ITEM* item = slotOf(rows[row], c);
        // Items that were only loaded or displayed do not carry the changed mark, so they cost no
        // write.
        if (!item || !(item->flags & RF_BLOBF_CHANGED))
            continue;
        RF_GOB* o = def->columns[c].object;
        RF_GOB_TABLEBLOB* part = blobOf(o);
        const std::string table = part->table ? part->table : "";
        const std::string name = shortName(def->columns[c].db_name ? def->columns[c].db_name : def->columns[c].name);
        request = " FROM " + table + " WHERE ";
        if (table.size() > kTableMost || name.size() > kColumnMost ||
            !rfOleBlobExpandKeyClause(g, s, o, rows, row, &request)) {
            failed = true;
            break;
        }
        void* data = item->temp_file ? rfReadWholeFile(g, item->temp_file) : nullptr;
        if (!data) {
            /* an empty blob: a size of 0 */
            data = qwstg_alc(g->stg, 4, g->stg_pool);
            if (data)
                memset(data, 0, 4);
        }
        // Preset to 1 so that only a driver that sets it to 0 reports that no row was written; one
        // that leaves it alone counts as successful.
        s->answer = 1;
        DBI_WriteBlob(s, g->stg, g->stg_pool, delimited(s, name).c_str(), delimited(s, table).c_str(),
                      request.c_str(), data);
        if (data)
            qwstg_fee(g->stg, data);
        /* no row matched the key clause: the driver's "not found" status, or no row written */
        if (s->status == kNoRowMatched || (s->status == 0 && s->answer == 0)) {
            if (char* m = rfLoadMessageText(g->stg, g->stg_pool, kMsgBlobWriteFailed, nullptr)) {
                snprintf(s->message, sizeof s->message, "%s", m);
                qwstg_fee(g->stg, m);
            }
            failed = true;
        } else if (s->status != 0) {
            failed = true;
        }
    }
    if (!failed)
        return 1;
    if (s)
        s->status = -4;
    // The three pointers describe one growable text, so all are needed. The old contents are
    // dropped, and the buffer is reused for "UPDATEBLOB " and the request.
    if (text && capacity && length) {
        *length = 0;
        if (*text)
            (*text)[0] = 0;
        qwstg_str_build(g->stg, g->stg_pool, text, capacity, length, "UPDATEBLOB ");
        qwstg_str_build(g->stg, g->stg_pool, text, capacity, length, request.c_str());
    }
    return 0;
}

// Called by the control with the item given at its creation. Record[0] selects the case, and
// answers are written from record[2] on. The result is 0 in every case.
QW_EXTERN_C int QWAPI rfOleBlobSiteCallback(int32_t* record, RF_OLE_BLOB_ITEM* item)
{
    // The caller is on the other side of a C interface, so no C++ exception may leave this
    // function.
    try {
        if (!record || !item || !rfIsInstance(item->grid))
            return 0;
        RF_INSTANCE* g = item->grid;
        switch (record[0]) {
        case 0: case 2: case 3: case 4: case 6: case 7: case 8: case 9:
            // Notifications caused by the grid's own loading and drawing are ignored, as
            // repainting for them would start the same work again.
            if (!(item->flags & RF_BLOBF_BUSY))
                rfInvalidate(g, nullptr, 1);
            break;
        case 10:
            // Posted rather than handled here, so the data is fetched after the control's call has
            // returned. The item may be gone by then, which is why rfOleBlobChanged searches for
            // it first.
            if (g->hwnd)
                PostMessageA(g->hwnd, RF_MSG_OLE_BLOB_CHANGED, 0, reinterpret_cast<LPARAM>(item));
            break;
        case 49: case 50:
            record[2] = static_cast<int32_t>(reinterpret_cast<intptr_t>(g->hwnd));
            break;
        case 52: case 53:
            // The four 32-bit numbers of the rectangle fill record[2] to record[5].
            memcpy(record + 2, &item->rect, sizeof item->rect);
            break;
        case 87:
            record[2] = 1;
            break;
        default:
            break;
        }
    } catch (...) {
    }
    return 0;
}

LRESULT rfOleBlobChanged(RF_INSTANCE* g, LPARAM lparam)
{
    /* only an item of this grid's buffers as they are now: a posted pointer may be gone or foreign */
    auto* wanted = reinterpret_cast<RF_OLE_BLOB_ITEM*>(lparam);
    RF_DEFINITION* def = g ? g->definition : nullptr;
    if (!def || !wanted || !def->has_blob_columns)
        return 0;
    // The posted pointer is only compared until a slot with the same address is found; it is not
    // followed before that. If no slot matches, the message is dropped.
    for (int buffer = RF_PRIMARY; buffer < RF_BUFFER_COUNT; ++buffer) {
        const RF_BUFFER& b = def->buffers[buffer];
        for (int32_t r = 0; r < b.count; ++r)
            for (int c = 1; c < def->column_limit; ++c)
                if (blobColumn(def, c) && b.rows[r] && slotOf(b.rows[r], c) == wanted) {
                    /* where it is now: rows inserted, deleted, sorted or filtered since it was
                     * made moved it, and the mark belongs to its own row */
                    wanted->row = r;
                    wanted->buffer = static_cast<int16_t>(buffer);
                    rfOleBlobSaveToTemp(g, wanted, 1);
                    return 0;
                }
    }
    return 0;
}
