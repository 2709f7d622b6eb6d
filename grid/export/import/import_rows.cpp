/* The importer base (its text format's record and field splitting) and the row loop. */
#include "grid/export/import/import.h"

#include <string.h>

#include "grid/data/hooks.h"
#include "grid/data/item_text.h"

namespace {

// Splits delimited text into records and fields and drives the import of records into grid rows.
// The base class keeps one read position that the read and skip calls move forward, so the order
// of those calls decides which field comes next. The row loop opens the importer, then for each
// record takes a row, skips the unwanted leading fields, and reads, checks and stores values until
// the fields, the columns or the record run out. It reaches the source only through the importer's
// calls, so it works for other formats too. However the loop ends, the importer is closed and the
// grid refreshed.
constexpr uint16_t kMsgImportInvalid = 95; /* "Item validation error on IMPORT.  Continue IMPORT?" */
constexpr uint16_t kMsgCaption = 146;
constexpr UINT kMsgRichTextImported = 0xBEB;

bool lineEnd(char c) { return c == '\r' || c == '\n'; }

/* Past one record end: one CR, then one LF. */
const char* pastLineEnd(const char* p)
{
    // Either half may be missing, so a lone CR, a lone LF and CR LF each count as one end, while
    // LF CR counts as two.
    if (*p == '\r')
        ++p;
    if (*p == '\n')
        ++p;
    return p;
}

/* At the end of the text, or at a final lone line end. */
bool atTextEnd(const char* p) { return !*p || (lineEnd(*p) && !*pastLineEnd(p)); }

/* Past a quoted field's closing quote (a doubled quote stands inside it), or at the text's end. */
const char* pastQuoted(const char* p)
{
    for (++p; *p; ++p) {
        if (*p != '"')
            continue;
        // In "a""b" the second quote is followed by another, so both are passed and the scan goes
        // on to b; the last quote has no partner and closes the field.
        if (p[1] != '"')
            return p + 1;
        ++p;
    }
    return p;
}

} // namespace

/* At the record's end from a field's start: a line end inside a quoted field is the field's own. */
const char* CRF_ImportData::RecordEnd(const char* p) const
{
    const bool quotes = format_ == RF_IMPORT_TEXT || format_ == RF_IMPORT_CSV;
    bool field_start = true;
    while (*p && !lineEnd(*p)) {
        // A quote groups text only where a field begins. In ab"c it is plain text, and a line end
        // after it still ends the record.
        if (field_start && quotes && *p == '"') {
            p = pastQuoted(p);
            field_start = false;
            continue;
        }
        field_start = *p == separator_;
        ++p;
    }
    return p;
}

bool CRF_ImportData::importable(const RF_INSTANCE* grid, int column)
{
    const RF_COLUMN& col = grid->definition->columns[column];
    return col.coltype != RF_COLTYPE_BLOB && !col.compute && !(col.flags & RF_COLF_DESTROYED);
}

CRF_ImportData::CRF_ImportData(RF_INSTANCE* grid, qwstg_context* stg, qwstg_subpool* pool, const RF_IMPORT_REQUEST* r)
    : grid_(grid), stg_(stg), pool_(pool)
{
    ask_on_error_ = grid && (grid->view_flags2 & RF_VIEW2_NO_MESSAGES) ? 0 : 1;
    const uint16_t kind = r->kind;
    // When several source bits are set, file wins over string and string over clipboard.
    source_kind_ = kind & RF_IMPORT_FILE ? RF_IMPORT_FILE
                   : kind & RF_IMPORT_STRING ? RF_IMPORT_STRING
                   : kind & RF_IMPORT_CLIPBOARD ? RF_IMPORT_CLIPBOARD
                                                : RF_IMPORT_UNSUPPORTED;
    // Only the pointer is kept, so the caller's text or file name must stay valid while the
    // importer uses it.
    source_ = source_kind_ == RF_IMPORT_FILE || source_kind_ == RF_IMPORT_STRING ? r->source : nullptr;
    start_row_ = r->first_row < 2 ? 1 : r->first_row;
    end_row_ = r->last_row <= 0 ? 0x7FFFFFFF : r->last_row;
    start_column_ = r->first_column < 1 ? 1 : r->first_column;
    grid_start_column_ = r->first_target_column < 1 ? 1 : r->first_target_column;
    current_row_ = start_row_ - 1; /* the records before the start row are passed */
    separator_ = kind & RF_IMPORT_CSV && !(kind & RF_IMPORT_TEXT) ? ',' : '\t';
    format_ = kind & RF_IMPORT_XML && !(kind & RF_IMPORT_TEXT) ? RF_IMPORT_XML
              : separator_ == ','                               ? RF_IMPORT_CSV
                                                                : RF_IMPORT_TEXT;
    importable_count_ = 3;
    if (grid && grid->definition) {
        importable_count_ = 0;
        for (int c = 1; c < grid->definition->column_limit; ++c)
            importable_count_ += importable(grid, c);
    }
    // The last field that still has a column to go to. With fields from 2, columns from 3 and 5
    // importable columns this is 4: fields 2, 3 and 4 for places 3, 4 and 5. A missing or larger
    // last column becomes one more than this, and the row loop's own column check ends the record.
    const int fitting = start_column_ + importable_count_ - grid_start_column_;
    end_column_ = r->last_column >= 1 && r->last_column <= fitting
                      ? r->last_column
                      : static_cast<int16_t>(start_column_ - grid_start_column_ + importable_count_ + 1);
}

CRF_ImportData::~CRF_ImportData() = default;

// A column of 0 means that none has been given for this record yet. The row loop resets it for
// each record and passes over columns that can't be imported.
long CRF_ImportData::NextColumn(int16_t* column)
{
    *column = *column == 0 ? grid_start_column_ : static_cast<int16_t>(*column + 1);
    return 0;
}

long CRF_ImportData::NextRecord()
{
    if (!position_)
        return -1;
    // Fields left unread are dropped here, so a record with more fields than the import takes
    // doesn't spill into the next row.
    position_ = RecordEnd(position_);
    // A line end that closes the text starts no further record, but a blank line in the middle
    // does.
    if (atTextEnd(position_))
        return -1;
    position_ = pastLineEnd(position_);
    return 0;
}

long CRF_ImportData::ReadValue(char** text)
{
    const char* p = position_;
    // At the record's end a skip succeeds without moving, so short records can be skipped over,
    // while a real read reports that no field is left.
    if (!p || !*p || lineEnd(*p)) {
        if (!text)
            return 0;
        *text = nullptr;
        return RF_IMPORT_E_EMPTY;
    }
    const char* start = p;
    size_t length = 0;
    bool quoted = *p == '"' && (format_ == RF_IMPORT_TEXT || format_ == RF_IMPORT_CSV);
    char* value = nullptr;
    if (quoted) {
        /* the value runs to the next single double quote, line ends included */
        const char* q = ++p;
        // A doubled quote adds one to the length: "a""b" gives 3, and the copy below takes 4 bytes
        // with its NUL. Without a closing quote the value runs to the end of the text.
        for (; *q; ++q, ++length) {
            if (*q == '"' && q[1] != '"')
                break;
            if (*q == '"')
                ++q;
        }
        if (text) {
            value = static_cast<char*>(qwstg_alc(stg_, length + 1, pool_));
            if (!value)
                return RF_IMPORT_E_READ;
            size_t n = 0;
            for (const char* c = p; c < q; ++c) {
                value[n++] = *c;
                if (*c == '"')
                    ++c;
            }
            value[n] = 0;
        }
        p = *q ? q + 1 : q;
        while (*p && *p != separator_ && !lineEnd(*p))
            ++p; /* what follows the closing quote is dropped */
    } else {
        while (*p && *p != separator_ && !lineEnd(*p))
            ++p;
        length = static_cast<size_t>(p - start);
        if (text) {
            value = static_cast<char*>(qwstg_alc(stg_, length + 1, pool_));
            if (!value)
                return RF_IMPORT_E_READ;
            memcpy(value, start, length);
            value[length] = 0;
        }
    }
    // One separator is taken with its field, so the position stands at the next field's start or
    // at the line end. Two separators in a row therefore give an empty value, not a missing one.
    if (*p == separator_)
        ++p;
    position_ = p;
    if (text)
        *text = value;
    return 0;
}

long CRF_ImportData::SkipColumns()
{
    for (int i = 1; i < start_column_; ++i)
        if (long answer = ReadValue(nullptr))
            return answer;
    return 0;
}

long CRF_ImportData::SkipRows()
{
    if (!position_)
        return RF_IMPORT_E_NO_RECORD;
    // Start row 3 passes two records. Whole records are passed, so line ends inside quoted fields
    // don't count as rows.
    for (int32_t i = 1; i < start_row_ && *position_; ++i)
        position_ = pastLineEnd(RecordEnd(position_));
    return atTextEnd(position_) ? RF_IMPORT_E_NO_RECORD : 0;
}

namespace {

/* The box of a field that failed validation: true to go on without it. */
bool continueAfterInvalid(RF_INSTANCE* g)
{
    char* text = rfLoadMessageText(g->stg, g->stg_pool, kMsgImportInvalid, nullptr);
    char* caption = g->message_title ? nullptr : rfLoadMessageText(g->stg, g->stg_pool, kMsgCaption, nullptr);
    int answer = osMessageBox(text ? text : "", g->message_title ? g->message_title : caption ? caption : "",
                              MB_YESNO | MB_ICONQUESTION | MB_TASKMODAL);
    qwstg_fee(g->stg, text);
    qwstg_fee(g->stg, caption);
    return answer == IDYES;
}

void markNewModified(RF_INSTANCE* g, int32_t index)
{
    rfSetItemStatusWorker(g, index + 1, 0, RF_PRIMARY, RF_NEW_MODIFIED);
}

/* The grid after its rows changed: aggregates, graphs, OLE objects and groups (not for criteria
 * rows), then the positions, scroll bars and a repaint. */
void refreshAfterImport(RF_INSTANCE* g, bool was_empty, bool query)
{
    const auto& hooks = rfDataHooks();
    // Criteria rows are not data, so aggregates and groups stay as they are.
    if (!query) {
        g->state_flags |= RF_STATE_AGGR_DIRTY;
        rfDataObjectsRefresh(g);
        if (g->groups)
            rfRegroup(g);
    }
    if (!g->hwnd)
        return;
    if (!query && hooks.layout_pages)
        hooks.layout_pages(g, 0);
    if (hooks.update_row_positions)
        hooks.update_row_positions(g);
    if (hooks.update_scroll_bars)
        hooks.update_scroll_bars(g);
    if (hooks.screen_invalidate)
        hooks.screen_invalidate(g, nullptr, 1);
    if (was_empty && rfDataOwner(g)->definition->buffers[RF_PRIMARY].count)
        rfSetCurrentRowColWorker(g, 1, 1);
}

} // namespace

long rfImportRows(CRF_ImportData* imp)
{
    RF_INSTANCE* g = imp->Grid();
    if (!g || !g->definition)
        return RF_IMPORT_E_RANGE;
    if (long opened = imp->Open())
        return opened;
    RF_DEFINITION* def = g->definition;
    // A reference to the live buffer: its count grows as rows are appended, which the append check
    // below depends on.
    const RF_BUFFER& rows = rfDataOwner(g)->definition->buffers[RF_PRIMARY];
    const bool was_empty = rows.count == 0;
    const bool query = g->state_flags & RF_STATE_QUERY_MODE;
    long imported = 0, last = 0;
    // The current row starts one below the start row, so rows 3 to 5 give three passes.
    while (imp->CurrentRow() < imp->EndRow()) {
        imp->SetCurrentRow(imp->CurrentRow() + 1);
        // The count before the append is the new row's index, counted from 0.
        int32_t target = rows.count;
        if (query) {
            /* record n fills criteria row n; there are no more rows to make */
            target = imp->CurrentRow() - 1;
            if (target >= rows.count)
                break;
        } else {
            rfRowAppendNew(g);
            if (rows.count == target)
                break; /* no row can be made: every column is computed */
        }
        if ((last = imp->SkipColumns()) != 0)
            break;
        int16_t column = 0;
        bool stop = false;
        for (int field = imp->StartColumn(); field <= imp->EndColumn(); ++field) {
            // A template import reports this code with a record's first value, so it is ignored
            // for the first field and ends the record only after that.
            if (imp->NextColumn(&column) == RF_IMPORT_E_END_COLUMNS && field != imp->StartColumn())
                break;
            // With a template the importer gives the same column until its value is read. This
            // loop still ends, because the mapping keeps importable columns only.
            while (column >= 1 && column < def->column_limit && !CRF_ImportData::importable(g, column))
                imp->NextColumn(&column);
            if (column < 1 || column >= def->column_limit)
                break;
            char* text = nullptr;
            long read = imp->ReadValue(&text);
            // A short record is no error: the row keeps what was read and counts as imported.
            if (read == RF_IMPORT_E_EMPTY)
                break;
            if (read) {
                last = read;
                stop = true;
                break;
            }
            if (text && !*text) {
                qwstg_fee(g->stg, text);
                continue; /* an empty field keeps the item */
            }
            RF_GOB* object = def->columns[column].object;
            int valid = 1;
            if (query) {
                /* a criterion is kept as the text given (the check takes the text) */
                valid = rfQueryAcceptText(g, text, object, target, column);
            } else {
                void* value = rfTextToItemValue(g, text, target, column, object, &valid,
                                                imp->FormatCode() == RF_IMPORT_DBASE);
                qwstg_fee(g->stg, text);
                if (valid && value)
                    rfRowSetItem(g, target, column, value);
            }
            if (valid)
                continue;
            // When questions are turned off, the first invalid field ends the whole import.
            if (imp->AskOnError() && continueAfterInvalid(g))
                continue; /* the field is dropped */
            // The unfinished row stays in the grid, so it gets its status although it isn't
            // counted.
            if (!query)
                markNewModified(g, target);
            last = RF_IMPORT_E_INVALID;
            stop = true;
            break;
        }
        if (stop)
            break;
        if (!query)
            markNewModified(g, target);
        ++imported;
        if ((last = imp->NextRecord()) != 0)
            break;
    }
    imp->Close();
    refreshAfterImport(g, was_empty, query);
    // An error takes the place of the count, but rows brought in before it remain in the grid.
    if (last != 0 && last != RF_IMPORT_E_NO_RECORD)
        return last;
    if (g->presentation_style == RF_STYLE_RICHTEXT && g->hwnd)
        SendMessageA(g->hwnd, kMsgRichTextImported, 0, 0);
    return imported;
}
