/* The routine table of the grid's script routines (made from routine_table.h), their exported
 * entries, and the works this folder does itself: rows and counts, current row and column,
 * selection, row ids, messages, Describe, and the argument handling of Retrieve, SaveAs and the
 * imports. The other works are their owners' (the operations, items, update, sort and filter). */
#include <string.h>
#include "grid/data/hooks.h"
#include "grid/data/messages.h"
#include "grid/data/routines.h"
#include "grid/model/model.h"

namespace qw::grid::data {

namespace {

constexpr uint32_t ANY = 0xFFFFFFFFu;
// The values start at 101 so that a row's wparam or lparam can hold either a literal 0 or 1 or an
// argument reference: ARG1 is 101 for the first argument and ARG2 is 102 for the second.
constexpr int16_t ARG1 = kArg1, ARG2 = kArg1 + 1;
constexpr bool NULLS = true, KEEP = false;
using enum RoutineResult;
using enum RoutineMap;

/* Grid messages the works send to a rich-text grid themselves. */
constexpr UINT kMsgPrint = 0x517, kMsgUpdate = 0x518, kMsgSaveAs = 0x519, kMsgRetrieve = 0x51A,
               kMsgGetRow = 0x521, kMsgGetColumn = 0x522, kMsgImport = 0x530, kMsgGetSqlSelect = 0x53B;
/* The script's import-type enumeration. */
constexpr unsigned short kTypeImportType = 16458;

bool richText(const RF_INSTANCE* grid) { return grid->presentation_style == RF_STYLE_RICHTEXT; }

// SendMessageA returns only after the window has handled the message, so callers may pass
// addresses of their own locals in lparam, as the import request and the select text do. Without a
// window the result is -1, the same failure value the works return themselves.
long send(RF_INSTANCE* grid, UINT message, WPARAM wparam, LPARAM lparam)
{
    return grid->hwnd ? static_cast<long>(SendMessageA(grid->hwnd, message, wparam, lparam)) : -1;
}

// String arguments travel as pointers in the long slots. Nothing is checked here, so i must be an
// argument that was read and that the routine's row declares as a string.
const char* text(const RoutineCall& call, int i) { return reinterpret_cast<const char*>(call.arg[i]); }

/* A script save-as type value as the file-type code of the save-as writers. */
long saveAsCode(long value)
{
    // Codes are one above the script values up to 14, and two above from 15 to 18, so code 16 is
    // never produced: 0 gives 1, 14 gives 15, 15 gives 17, 18 gives 20. Values outside both ranges
    // pass unchanged.
    if (value >= 0 && value <= 14)
        return value + 1;
    if (value >= 15 && value <= 18)
        return value + 2;
    return value;
}

/* The import kind of a source and a script import type (0: none given). */
uint16_t importKind(int source, bool typed, long type)
{
    // Without a type only a file has a kind of its own; a string or the clipboard is taken as
    // text. The other kinds are a base per format plus the source, so the source constants serve
    // as offsets and their values must fit every base.
    if (!typed)
        return static_cast<uint16_t>(source == RF_IMPORT_FILE ? RF_IMPORT_FILE_UNTYPED : RF_IMPORT_TEXT + source);
    if (type == 1)
        return static_cast<uint16_t>(RF_IMPORT_TEXT + source);
    if (type == 2)
        return static_cast<uint16_t>(RF_IMPORT_CSV + source);
    if (type == 15)
        return static_cast<uint16_t>(RF_IMPORT_XML + source);
    // These two types can only be read from a file. With a string or the clipboard they fall
    // through to the unsupported kind, as does every type not tested above.
    if (source == RF_IMPORT_FILE && (type == 7 || type == 8))
        return RF_IMPORT_DBASE + RF_IMPORT_FILE;
    return RF_IMPORT_UNSUPPORTED;
}

/* The import routines' arguments: an optional import type, the source text (not for the
 * clipboard), then the range, read up to the first null. */
long runImport(RF_INSTANCE* grid, RoutineCall& call, int source)
{
    obthis* s = call.s;
    unsigned long left = call.count;
    // Fetching an argument consumes it, and whether it is a type shows only afterwards. For a
    // string or file import, a first argument that is no type therefore stays in first and is used
    // below as the source text.
    OT_DATA_NODE* first = left ? ot_get_next_evaled_arg(s) : nullptr;
    bool typed = false;
    long type = 0;
    // The type is recognised by its exact enumeration id or by an id whose top two bits are 10,
    // that is 0x8000 to 0xBFFF.
    if (first && (first->type == kTypeImportType || (first->type & 0xC000) == 0x8000)) {
        typed = true;
        // A null type is an error with its own code, -3, and a result that is not null. A null
        // source or range argument instead makes the script's result null.
        if (ot_node_is_null(first)) {
            call.result_null = false;
            return -3;
        }
        type = static_cast<long>(static_cast<int16_t>(first->data));
        --left;
        first = nullptr;
    }
    // These starting values remain for every trailing argument the script leaves out.
    RF_IMPORT_REQUEST request{nullptr, importKind(source, typed, type), 1, -1, -1, -1, -1};
    if (source != RF_IMPORT_CLIPBOARD && left) {
        OT_DATA_NODE* node = first ? first : ot_get_next_evaled_arg(s);
        first = nullptr;
        --left;
        if (!node || ot_node_is_null(node)) {
            call.result_null = true;
            return -1;
        }
        request.source = static_cast<const char*>(ot_node_ptr(node));
    }
    int32_t* rows[] = {&request.first_row, &request.last_row};
    int16_t* columns[] = {&request.first_column, &request.last_column, &request.first_target_column};
    // Slots 0 and 1 are the rows, slots 2 to 4 the columns. With three arguments left, for
    // example, first_row, last_row and first_column are set, and the last column and target column
    // keep their starting values.
    for (int i = 0; i < 5 && left; ++i, --left) {
        bool is_null = false;
        long v;
        if (i == 2) {
            // Only the first column may be given by name as well as by number; the other two
            // column slots are read as plain integers.
            v = rfScriptColumnArg(s, grid, &is_null);
        } else {
            int null_flag = 0;
            v = i < 2 ? ot_get_longarg(s, &null_flag) : ot_get_intarg(s, &null_flag);
            is_null = null_flag != 0;
        }
        if (is_null) {
            call.result_null = true;
            return -1;
        }
        if (i < 2)
            *rows[i] = v;
        else
            *columns[i - 2] = static_cast<int16_t>(v);
    }
    /* a file import without a name asks for the file */
    bool ask = source == RF_IMPORT_FILE && (!request.source || !*request.source);
    RF_IMPORT_REQUEST* passed = ask ? nullptr : &request;
    // The request lives in this stack frame, which is sufficient because the send is synchronous.
    if (richText(grid))
        return send(grid, kMsgImport, 0, reinterpret_cast<LPARAM>(passed));
    return rfOpImport(grid, 0, passed);
}

} // namespace

/* ---- works of this folder */

long rw_accept_text(RF_INSTANCE* g, RoutineCall&) { return rfOpAcceptText(g, 0, 0); }
long rw_insert_row(RF_INSTANCE* g, RoutineCall& c) { return rfOpInsertRow(g, c.arg[0]); }
long rw_reselect_row(RF_INSTANCE* g, RoutineCall& c) { return rfOpReselectRow(g, c.arg[0]); }
long rw_sort(RF_INSTANCE* g, RoutineCall&) { return rfOpSort(g); }
long rw_set_sort(RF_INSTANCE* g, RoutineCall& c) { return rfOpSetSort(g, text(c, 0)); }
long rw_filter(RF_INSTANCE* g, RoutineCall&) { return rfOpFilter(g); }
long rw_set_filter(RF_INSTANCE* g, RoutineCall& c) { return rfOpSetFilter(g, text(c, 0)); }
long rw_get_clicked_column(RF_INSTANCE* g, RoutineCall&) { return rfOpGetClickedColumn(g); }
long rw_get_clicked_row(RF_INSTANCE* g, RoutineCall&) { return rfOpGetClickedRow(g); }
long rw_set_tab_order(RF_INSTANCE* g, RoutineCall& c) { return rfOpSetTabOrder(g, static_cast<int>(c.arg[0]), static_cast<int>(c.arg[1])); }
long rw_group_calc(RF_INSTANCE* g, RoutineCall&) { return rfOpGroupCalc(g); }
/* Modify is the object model's: an empty text when every statement applied, else its error text. */
long rw_modify(RF_INSTANCE* g, RoutineCall& c)
{
    // A null from the core means success. The result is a text pointer carried in a long, so
    // success is turned into an allocated empty text instead of a null pointer.
    char* error = rfModifyCore(g, text(c, 0));
    return reinterpret_cast<long>(error ? error : qwstg_strdup(g->stg, "", g->stg_pool));
}

long rw_delete_row(RF_INSTANCE* g, RoutineCall& c) { return rfOpDeleteRow(g, c.arg[0]); }
long rw_reset(RF_INSTANCE* g, RoutineCall&) { return rfOpReset(g); }
long rw_row_count(RF_INSTANCE* g, RoutineCall&) { return rfOpRowCount(g); }
long rw_deleted_count(RF_INSTANCE* g, RoutineCall&) { return rfOpDeletedCount(g); }
long rw_filtered_count(RF_INSTANCE* g, RoutineCall&) { return rfOpFilteredCount(g); }
long rw_modified_count(RF_INSTANCE* g, RoutineCall&) { return rfOpModifiedCount(g); }
long rw_get_row(RF_INSTANCE* g, RoutineCall&) { return rfOpGetRow(g); }
long rw_get_column(RF_INSTANCE* g, RoutineCall&) { return static_cast<long>(rfOpGetColumn(g, 0)); }
// The flag 1 asks for the name instead of the number, so the long returned here carries a text
// pointer.
long rw_get_column_name(RF_INSTANCE* g, RoutineCall&) { return static_cast<long>(rfOpGetColumn(g, 1)); }

long rw_set_row(RF_INSTANCE* g, RoutineCall& c)
{
    // The worker sets row and column together, so the present column is read first and passed back
    // to keep it. A rich-text grid is asked through its window for its position.
    long column = richText(g) ? send(g, kMsgGetColumn, 0, 0) : static_cast<long>(rfOpGetColumn(g, 0));
    return rfSetCurrentRowColWorker(g, c.arg[0], static_cast<int>(column));
}

long rw_set_column(RF_INSTANCE* g, RoutineCall& c)
{
    // The mirror of rw_set_row: the present row is kept while the column changes.
    long row = richText(g) ? send(g, kMsgGetRow, 0, 0) : rfOpGetRow(g);
    return rfSetCurrentRowColWorker(g, row, static_cast<int>(c.arg[0]));
}

long rw_scroll_next_row(RF_INSTANCE* g, RoutineCall&) { return rfOpScrollNextRow(g); }
long rw_scroll_prior_row(RF_INSTANCE* g, RoutineCall&) { return rfOpScrollPriorRow(g); }
long rw_scroll_next_page(RF_INSTANCE* g, RoutineCall&) { return rfOpScrollNextPage(g); }
long rw_scroll_prior_page(RF_INSTANCE* g, RoutineCall&) { return rfOpScrollPriorPage(g); }
long rw_scroll_to_row(RF_INSTANCE* g, RoutineCall& c)
{
    // A missing window is the one failure reported; after that the answer is 1, whatever the
    // scroll returned.
    if (!g->hwnd)
        return -1;
    rfOpScrollToRow(g, c.arg[0]);
    return 1;
}
long rw_select_row(RF_INSTANCE* g, RoutineCall& c) { return rfSelectRowWorker(g, c.arg[0], c.arg[1] != 0, 1); }
long rw_get_selected_row(RF_INSTANCE* g, RoutineCall& c) { return rfOpGetSelectedRow(g, c.arg[0]); }
long rw_is_selected(RF_INSTANCE* g, RoutineCall& c) { return rfOpIsSelected(g, c.arg[0]); }

long rw_get_sql_select(RF_INSTANCE* g, RoutineCall&)
{
    char* select = nullptr;
    long r = richText(g) ? send(g, kMsgGetSqlSelect, 0, reinterpret_cast<LPARAM>(&select)) : rfOpGetSQLSelect(g, &select);
    // A failed call may still have left a text behind. It is freed to the grid's pool and the
    // result becomes a null pointer; on success the text is handed to the caller.
    if (r < 0 && select) {
        rfPoolFree(g, select);
        select = nullptr;
    }
    return reinterpret_cast<long>(select);
}
long rw_set_sql_select(RF_INSTANCE* g, RoutineCall& c) { return rfOpSetSQLSelect(g, text(c, 0)); }

long rw_update(RF_INSTANCE* g, RoutineCall& c)
{
    // The script's two flags are the opposites of what the operation takes, and an omitted one
    // counts as true. No arguments give 0 and 0, a single false gives skip_accept 1, and true with
    // false gives keep_flags 1.
    int skip_accept = c.given >= 1 && !c.arg[0] ? 1 : 0;
    int keep_flags = c.given >= 2 && !c.arg[1] ? 1 : 0;
    if (richText(g))
        return send(g, kMsgUpdate, skip_accept, keep_flags);
    return rfOpUpdate(g, skip_accept, keep_flags);
}

long rw_save_as(RF_INSTANCE* g, RoutineCall& c)
{
    /* all three arguments or none: none asks for the file, as text with headings */
    const char* file = c.given >= 3 ? text(c, 0) : nullptr;
    // The sign of the code carries the headings and its size the file type. Type 1 with headings
    // becomes -2 and without them 2; fewer than three arguments read also give -2, with a null
    // file name.
    long code = c.given >= 3 ? saveAsCode(c.arg[1]) : saveAsCode(1);
    if (c.given < 3 || c.arg[2])
        code = -code;
    if (richText(g))
        return send(g, kMsgSaveAs, static_cast<WPARAM>(code), reinterpret_cast<LPARAM>(file));
    return rfOpSaveAs(g, code, file);
}

long rw_print(RF_INSTANCE* g, RoutineCall& c)
{
    // An omitted flag counts as 1.
    long flag = c.given >= 1 ? c.arg[0] : 1;
    if (richText(g))
        return send(g, kMsgPrint, static_cast<WPARAM>(flag), 0);
    return rfOpPrint(g, flag, 0);
}
long rw_print_cancel(RF_INSTANCE* g, RoutineCall&) { return rfOpPrintCancel(g); }

long rw_import_clipboard(RF_INSTANCE* g, RoutineCall& c) { return runImport(g, c, RF_IMPORT_CLIPBOARD); }
long rw_import_string(RF_INSTANCE* g, RoutineCall& c) { return runImport(g, c, RF_IMPORT_STRING); }
long rw_import_file(RF_INSTANCE* g, RoutineCall& c) { return runImport(g, c, RF_IMPORT_FILE); }

long rw_retrieve(RF_INSTANCE* g, RoutineCall& c)
{
    /* the retrieval arguments are the retrieve's own list; without arguments the list is null */
    if (c.count == 0)
    {
        // The yield flag is 1 when the object's class has a script for the retrieve-row event. It
        // is worked out here because the operation and the message both take it ready-made.
        int yield = rfScriptRetrieveYields(c.s, c.object);
        return richText(g) ? send(g, kMsgRetrieve, yield, 0) : rfOpRetrieve(g, yield, nullptr);
    }
    return rfScriptRetrieveWithArgs(g, c);
}

long rw_get_row_id(RF_INSTANCE* g, RoutineCall& c)
{
    // Without a second argument the primary buffer is meant, here and in the reverse lookup below.
    return rfRowIdFromRowInBuffer(g, c.arg[0], c.given >= 2 ? static_cast<int>(c.arg[1]) : RF_PRIMARY);
}
long rw_get_row_from_id(RF_INSTANCE* g, RoutineCall& c)
{
    return rfRowFromRowIdInBuffer(g, static_cast<unsigned long>(c.arg[0]), c.given >= 2 ? static_cast<int>(c.arg[1]) : RF_PRIMARY);
}
long rw_none(RF_INSTANCE*, RoutineCall&) { return 0; }
// This is the grid's own text and not a copy, so the receiver must not free it.
long rw_get_message_text(RF_INSTANCE* g, RoutineCall&) { return reinterpret_cast<long>(g->error_text); }
long rw_describe(RF_INSTANCE* g, RoutineCall& c) { return reinterpret_cast<long>(rfDescribeGrid(g, text(c, 0))); }

/* ---- works of the subsystems above, through the data side's rows */

long rw_save_as_ascii(RF_INSTANCE* g, RoutineCall& c)
{
    // A missing or null file name is answered with -1 and not with a null result.
    c.result_null = false;
    if (c.given == 0 || !text(c, 0))
        return -1;
    // An omitted or null separator falls back to its default, while an empty text is kept as
    // given. A file name and ";" alone give ";" between fields, the double quote around them and
    // CR LF after each row.
    auto pick = [&](int i, const char* fallback) { return c.given > i && text(c, i) ? text(c, i) : fallback; };
    const auto& hooks = rfDataHooks();
    if (!hooks.save_as_text)
        return -1;
    RF_QUERY_ASIDE aside(g); /* the data rows are saved, not the criteria rows */
    return hooks.save_as_text(g, text(c, 0), pick(1, "\t"), pick(2, "\""), pick(3, "\r\n"));
}

long rw_generate_html_form(RF_INSTANCE* g, RoutineCall& c)
{
    const auto& hooks = rfDataHooks();
    if (!hooks.html_form)
        return -1;
    // Script arguments 3 to 7 overwrite these defaults from the front. With five arguments read,
    // range[0] and range[1] are set, the next two stay -1 and the buffer stays primary.
    long range[5] = {-1, -1, -1, -1, RF_PRIMARY};
    for (int i = 3; i < c.given && i < 8; ++i)
        range[i - 3] = c.arg[i];
    char* syntax = nullptr;
    char* style = nullptr;
    const long r = hooks.html_form(g, &syntax, &style, text(c, 2), range);
    /* both reference arguments receive their text, an empty one when none was made */
    char* texts[2] = {syntax, style};
    for (int i = 0; i < 2; ++i) {
        OT_REFPAK* pack = nullptr;
        if (c.given > i)
            rfReferencedVariable(c.s, c.arg[i], &pack);
        // An argument that designates no variable leaves pack null and is skipped. The variable
        // receives a copy in the session's storage, because the hook's text belongs to the grid's
        // storage and is freed right after; the copy must come first.
        if (pack)
            ot_assign_ref_string(c.s, pack, qwstg_strdup(c.s->storage, texts[i] ? texts[i] : "", c.s->lvalue_pool), 0);
        if (texts[i])
            qwstg_fee(g->stg, texts[i]);
    }
    return r;
}

long rw_set_html_action(RF_INSTANCE* g, RoutineCall& c)
{
    const auto& hooks = rfDataHooks();
    return hooks.html_action ? hooks.html_action(g, text(c, 0), text(c, 1)) : -1;
}

long rw_crosstab_dialog(RF_INSTANCE* g, RoutineCall&)
{
    const auto& hooks = rfDataHooks();
    if (!g->hwnd || !hooks.crosstab_dialog)
        return -1;
    // The dialog's true or false becomes 0 or -1, the same -1 as for a missing window or hook.
    return hooks.crosstab_dialog(g) ? 0 : -1;
}

/* ---- the table and the exported entries */

#define RF_ROUTINE_ROW(name, args, result, map, no_grid, security, work, message, wp, lp, rule) \
    {#name, args, result, map, no_grid, security, work, message, wp, lp, rule},
// The table, the index enumeration and the exported entries all expand the same macro list, so
// their order cannot drift apart. External linkage comes from the extern declaration in
// routines.h; a const array alone would be local to this unit.
const RoutineRow kRoutines[] = {RF_ROUTINE_TABLE(RF_ROUTINE_ROW)};
#undef RF_ROUTINE_ROW
const int kRoutineCount = static_cast<int>(sizeof kRoutines / sizeof kRoutines[0]);

namespace {
/* The index of each row, for the entries. */
enum RoutineIndex {
// Each enumerator equals the position of its row in kRoutines, which lets an entry reach its row
// without a search by name.
#define RF_ROUTINE_INDEX(name, ...) kIndex_##name,
    RF_ROUTINE_TABLE(RF_ROUTINE_INDEX)
#undef RF_ROUTINE_INDEX
};
} // namespace

} // namespace qw::grid::data

// The entries are expanded at global scope, hence the full qualification. What they return is
// rfRunRoutine's 1 or 0 for a refusal; the routine's own result reaches the script through the
// return value set by the frame.
#define RF_ROUTINE_ENTRY(name, ...)                                                                \
    long QWAPI RF_##name(obthis* s, unsigned long count)                                           \
    {                                                                                              \
        return qw::grid::data::rfRunRoutine(s, count, qw::grid::data::kRoutines[qw::grid::data::kIndex_##name]); \
    }
RF_ROUTINE_TABLE(RF_ROUTINE_ENTRY)
#undef RF_ROUTINE_ENTRY
