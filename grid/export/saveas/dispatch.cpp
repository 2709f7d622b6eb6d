// The save-as dispatcher: the one entry behind every save of a grid's rows as a file. It asks for
// a file name and type when none is given, then hands the rows to the writer of the type: the
// engine's text and worksheet engines, the runtime's file-type writers, the report file.
// Relies on the request's column operations, the runtime's writers (CreateFileType), the saved
// grid (rfSaveReportFile) and the save-file dialog of the foundation.
#include "grid/export/saveas/saveas.h"

#include <windows.h>
#include <commdlg.h>
#include <mbstring.h>
#include <objbase.h>

#include <stdio.h>
#include <string.h>

#include "database/dbi/dbi.h"
#include "foundation/foundation.h"
#include "grid/data/data.h"
#include "grid/data/item_text.h"
#include "grid/export/saved/saved.h"
#include "grid/model/hooks.h"
#include "grid/export/xml/xml.h"
#include "grid/model/model.h"
#include "grid/view/view.h"
#include "ole/ole.h"

using namespace qw::grid::saveas;

namespace {

constexpr long kLastType = 20;
constexpr int kReportNameChars = 256; /* the longest name of a report file, in UTF-16 characters */
constexpr unsigned kFilterFirstString = 272;
constexpr unsigned kFilterStrings = 4;
constexpr size_t kFilterSize = 1024;

// The entries of the save-file dialog's filter, in order (index from 1): the type and the flags
// each one chooses.
struct FilterEntry {
    int32_t type;
    uint32_t flags;
};
constexpr FilterEntry kFilterEntries[] = {
    {3, 0},  {3, RF_SAVEAS_HEADINGS},  {8, 0},  {9, 0},  {7, 0},  {1, 0},
    {1, RF_SAVEAS_HEADINGS},  {15, RF_SAVEAS_OWN_FILE},  {15, RF_SAVEAS_OWN_FILE | RF_SAVEAS_HEADINGS},
    {20, RF_SAVEAS_OWN_FILE},  {20, RF_SAVEAS_OWN_FILE | RF_SAVEAS_HEADINGS},  {14, 0},  {19, 0},  {12, 0},
    {10, 0}, {4, 0},  {4, RF_SAVEAS_HEADINGS},  {2, 0},  {2, RF_SAVEAS_HEADINGS},  {5, 0},
    {5, RF_SAVEAS_HEADINGS},  {6, 0},  {6, RF_SAVEAS_HEADINGS},  {13, 0},  {17, 0},  {18, 0},
};

// The entry the dialog opens with for a type, without and with headings (0: none chosen).
int32_t initialEntry(int32_t type, bool headings)
{
    struct Pair {
        int32_t plain, with_headings;
    };
    static const Pair kByType[kLastType + 1] = {
        {19, 19}, {6, 7},   {18, 19}, {1, 2},   {16, 17}, {20, 21}, {22, 23}, {5, 5},   {3, 3},   {4, 4},  {15, 15},
        {19, 19}, {14, 14}, {24, 24}, {12, 12}, {8, 9},   {19, 19}, {25, 25}, {26, 26}, {13, 13}, {10, 11},
    };
    if (type < 0 || type > kLastType)
        return 19;
    return headings ? kByType[type].with_headings : kByType[type].plain;
}

// The code of CreateFileType for a save-as type of the file-type path.
unsigned fileTypeCode(int32_t type)
{
    switch (type) {
    case 11:
        return QW_SAVE_CLIPBOARD;
    case 15:
        return QW_SAVE_EXCEL_BIFF5;
    case 20:
        return QW_SAVE_EXCEL_BIFF8;
    default:
        return static_cast<unsigned>(type);
    }
}

bool fileTypePath(int32_t type) { return (type >= 3 && type <= 11) || type == 15 || type == 20; }

HINSTANCE engineModule()
{
    HMODULE module = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&engineModule), &module);
    return module;
}

// The grid's current help topic becomes its help.typeid.saveas setting (empty without one: the
// dialog's hook then shows the default topic).
void setSaveAsHelpTopic(RF_INSTANCE* g)
{
    const char* topic = "";
    for (int i = 0; i < g->help_typeid_count; ++i)
        if (g->help_topics[i].dialog && _stricmp(g->help_topics[i].dialog, "saveas") == 0 && g->help_topics[i].topic)
            topic = g->help_topics[i].topic;
    char* copy = qwstg_strdup(g->stg, topic, g->stg_pool);
    if (g->help_typeid)
        qwstg_fee(g->stg, g->help_typeid);
    g->help_typeid = copy;
}

// The save-file dialog: 1 with the request's name, type and flags replaced, 0 when cancelled.
int savePrompt(RF_SAVEAS_REQUEST* r)
{
    HINSTANCE module = engineModule();
    char filter[kFilterSize + 2] = {};
    size_t used = 0;
    for (unsigned i = 0; i < kFilterStrings && used < kFilterSize; ++i)
        used += static_cast<size_t>(
            LoadStringA(module, kFilterFirstString + i, filter + used, static_cast<int>(kFilterSize - used)));
    for (size_t i = 0; i < used; ++i)
        if (filter[i] == '|')
            filter[i] = 0;
    char name[MAX_PATH];
    snprintf(name, sizeof name, "%s", r->file);
    char folder[MAX_PATH];
    snprintf(folder, sizeof folder, "%s", r->file);
    char* cut = strrchr(folder, '\\');
    if (!cut)
        cut = strrchr(folder, '/');
    if (cut)
        *cut = 0;
    else
        folder[0] = 0;
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
    ofn.hwndOwner = r->grid->hwnd ? rfTopLevelParent(r->grid->hwnd, 0) : nullptr;
    ofn.hInstance = module;
    ofn.lpstrFilter = filter;
    ofn.nFilterIndex = static_cast<DWORD>(initialEntry(r->type, (r->flags & RF_SAVEAS_HEADINGS) != 0));
    ofn.lpstrFile = name;
    ofn.nMaxFile = sizeof name;
    ofn.lpstrInitialDir = folder[0] ? folder : nullptr;
    ofn.lpstrDefExt = "*.*";
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_ENABLEHOOK;
    if (r->grid->help_file && *r->grid->help_file)
        ofn.Flags |= OFN_SHOWHELP;
    ofn.lCustData = reinterpret_cast<LPARAM>(r->grid);
    ofn.lpfnHook = reinterpret_cast<LPOFNHOOKPROC>(RF_ImportDlgProc);
    setSaveAsHelpTopic(r->grid);
    HWND top = r->grid->hwnd ? rfTopLevelParent(r->grid->hwnd, 1) : nullptr;
    HWND focus = GetFocus();
    if (top)
        EnableWindow(top, FALSE);
    const int chosen = osFileGetSaveFileName(&ofn);
    if (top)
        EnableWindow(top, TRUE);
    if (focus)
        SetFocus(focus);
    if (!chosen)
        return 0;
    snprintf(r->file, sizeof r->file, "%s", name);
    const DWORD entry = ofn.nFilterIndex;
    r->flags = 0;
    if (entry >= 1 && entry <= sizeof kFilterEntries / sizeof kFilterEntries[0]) {
        r->type = kFilterEntries[entry - 1].type;
        r->flags = kFilterEntries[entry - 1].flags;
    } else {
        r->type = 2;
        r->flags = RF_SAVEAS_HEADINGS;
    }
    return 1;
}

// Whether the save may go on with a name (asking for one where the grid may show dialogs).
int checkName(RF_SAVEAS_REQUEST* r)
{
    if (r->type == 11)
        return 1;
    if (r->type != 0 && r->file[0])
        return 1;
    if (r->grid->view_flags2 & RF_VIEW2_NO_DIALOGS)
        return 0;
    if (r->type == 0) {
        r->type = 2;
        r->flags |= RF_SAVEAS_HEADINGS;
    }
    return savePrompt(r);
}

// A date, time or date-time of an SQL save without a database to give its literal: a quoted ISO
// literal, which SQLite and PostgreSQL both read (bare, 2000-01-04 would be a subtraction).
const char* sqlDateText(const PSH_TIME* t, int32_t kind, char* text, size_t size)
{
    const int year = t->year + PSH_TIME_YEAR_BASE, month = t->month + 1;
    if (kind == RF_SAVEAS_DATE)
        snprintf(text, size, "'%4.4d-%2.2d-%2.2d'", year, month, t->day);
    else if (kind == RF_SAVEAS_TIME)
        snprintf(text, size, "'%2.2d:%2.2d:%2.2d'", t->hour, t->minute, t->second);
    else
        snprintf(text, size, "'%4.4d-%2.2d-%2.2d %2.2d:%2.2d:%2.2d'", year, month, t->day, t->hour, t->minute,
                 t->second);
    return text;
}

constexpr char kCorvaneKind[] = "corvane";
constexpr int kVendorSetting = 0; /* the database kind, first of the grid's own transaction settings */

bool rowsFromDatabase(const RF_DEFINITION* d)
{
    return d->source_kind == RF_SOURCE_RETRIEVE || d->source_kind == RF_SOURCE_PROCEDURE;
}

// A date, time or date-time of an SQL save as the database's own literal: the value marked as a
// date (no time) or a time (no date) first. Null when the database gives none or refuses the
// request (an error status, which the save does not keep: the quoted form stands in).
const char* sqlDateLiteral(DBI_SESSION* session, PSH_TIME value, int32_t kind)
{
    if (kind == RF_SAVEAS_DATE) {
        value.hour = PSH_TIME_NO_TIME;
    } else if (kind == RF_SAVEAS_TIME) {
        value.year = PSH_TIME_NO_DATE;
        reinterpret_cast<unsigned char*>(&value)[sizeof value - 1] = 0;
    }
    char* literal = nullptr;
    DBI_DateString(session, &value, &literal);
    const bool given = !DBI_ErrorSQL(session) && literal;
    session->status = 0;
    return given ? literal : nullptr;
}

// Types 3 to 11, 15 and 20: the rows through a writer of the runtime.
long saveThroughFileType(RF_SAVEAS_REQUEST* r)
{
    RF_INSTANCE* g = r->grid;
    rfAcceptText(g, nullptr); /* its answer does not stop the save */
    FileType* writer = CreateFileType(fileTypeCode(r->type));
    if (!writer)
        return -1;
    const int32_t n = rfSaveAsColumnCount(g);
    const int32_t rows = rfBufferRowCount(g->definition, RF_PRIMARY);
    /* an SQL save of rows from the database takes the database's date literals, connecting the
       grid's own transaction for the call when nothing is connected */
    DBI_SESSION* session = nullptr;
    int opened = 0;
    const bool sql = r->type == 10 && rowsFromDatabase(g->definition);
    if (sql)
        session = rfCallSessionBegin(g, &opened);
    const char* kind = g->definition->db_settings[kVendorSetting];
    if (sql && kind &&
        (IsDBCS() ? _mbsicmp(reinterpret_cast<const unsigned char*>(kind),
                             reinterpret_cast<const unsigned char*>(kCorvaneKind)) == 0
                  : _stricmp(kind, kCorvaneKind) == 0))
        r->flags |= RF_SAVEAS_CORVANE;
    osSaveContext* record = writer->ops->begin(writer, g->stg, g->stg_pool, r->type == 11 ? nullptr : r->file, rows,
                                               n, r->flags);
    if (!record) {
        rfCallSessionEnd(g, session, opened);
        QwHeap_free(writer);
        return -1;
    }
    long result = rows;
    try {
        if (n > 0)
            rfSaveAsColumnMap(r);
        for (int32_t i = 0; i < n && result >= 0; ++i) {
            rfSaveAsDescribeColumn(r, i);
            if (!writer->ops->header(writer, record, r->heading, r->width, r->kind))
                result = -1;
        }
        char text[40];
        for (int32_t row = 0; row < rows && result >= 0; ++row)
            for (int32_t i = 0; i < n && result >= 0; ++i) {
                rfSaveAsFetchItem(r, row, i);
                const void* value = r->value;
                if (value && r->type == 10 &&
                    (r->kind == RF_SAVEAS_DATETIME || r->kind == RF_SAVEAS_DATE || r->kind == RF_SAVEAS_TIME)) {
                    const char* literal = session ? sqlDateLiteral(session, r->time, r->kind) : nullptr;
                    value = literal ? literal : sqlDateText(&r->time, r->kind, text, sizeof text);
                }
                if (!writer->ops->cell(writer, record, value))
                    result = -1;
            }
    } catch (const ContentFailure&) {
        result = -1;
    } catch (const ColumnFailure&) {
        result = -1;
    }
    writer->ops->end(writer, record);
    rfCallSessionEnd(g, session, opened);
    QwHeap_free(writer);
    return result;
}

// Type 12: the grid, with its rows, in a report file; 0 when the file cannot be made (a name too
// long for the compound file's 256 characters among the reasons: it is never cut).
long saveReportFile(RF_SAVEAS_REQUEST* r)
{
    wchar_t name[kReportNameChars + 1] = {};
    if (!MultiByteToWideChar(CP_ACP, 0, r->file, -1, name, kReportNameChars + 1))
        return 0;
    QWROI_Init();
    IStorage* storage = nullptr;
    long result = 0;
    if (SUCCEEDED(StgCreateDocfile(name, STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, &storage)) &&
        storage) {
        rfSaveReportFile(r->grid, storage, 0);
        storage->Commit(STGC_DEFAULT);
        storage->Release();
        result = rfBufferRowCount(r->grid->definition, RF_PRIMARY);
    }
    QWROI_Term();
    return result;
}

constexpr char kPageStart[] = "<HTML>\n<BODY>\n";
constexpr char kPageEnd[] = "\n</BODY>\n</HTML>\n";

// Types 14 and 16: the grid's table (type 14: without input form and web grid mode), type 16 as a
// whole document around it. No body from the generator makes no file.
long saveHtmlPage(RF_SAVEAS_REQUEST* r)
{
    RF_INSTANCE* g = r->grid;
    const RF_MODEL_HOOKS& hooks = rfModelHooks();
    if (!hooks.html_page_text)
        return -1;
    RF_SYNTAX_WRITER head{g->stg, g->stg_pool, nullptr, 0, 0, 0};
    RF_SYNTAX_WRITER body{g->stg, g->stg_pool, nullptr, 0, 0, 0};
    const bool document = r->type == 16;
    const int plain = document ? 0 : 1;
    hooks.html_page_text(g, plain, plain, &head, &body);
    long result = -1;
    OS_FILE file{};
    if (body.text && body.length && !body.failed && !head.failed &&
        osFileOpenNew(g->stg, g->stg_pool, &file, r->file, 0)) {
        bool whole = true;
        auto put = [&](const char* text, size_t n) {
            if (whole && n)
                whole = osFileWrite(&file, text, static_cast<unsigned long>(n)) == static_cast<long>(n);
        };
        if (document)
            put(kPageStart, sizeof kPageStart - 1);
        put(head.text, head.length);
        put(body.text, body.length);
        if (document)
            put(kPageEnd, sizeof kPageEnd - 1);
        if (!whole)
            osFileClose(&file, 0);
        else if (osFileClose(&file, 1))
            result = rfBufferRowCount(g->definition, RF_PRIMARY);
    }
    qwstg_fee(g->stg, head.text);
    qwstg_fee(g->stg, body.text);
    return result;
}

// Type 18: the grid's XSL-FO document in a file (nothing made when the grid renders none).
long saveXslfo(RF_SAVEAS_REQUEST* r)
{
    RF_INSTANCE* g = r->grid;
    const RF_MODEL_HOOKS& hooks = rfModelHooks();
    if (!hooks.xslfo_text)
        return -1;
    RF_SYNTAX_WRITER text{g->stg, g->stg_pool, nullptr, 0, 0, 0};
    hooks.xslfo_text(g, &text);
    long result = -1;
    OS_FILE file{};
    if (text.length && !text.failed && osFileOpenNew(g->stg, g->stg_pool, &file, r->file, 0)) {
        if (osFileWrite(&file, text.text, static_cast<unsigned long>(text.length)) != static_cast<long>(text.length))
            osFileClose(&file, 0);
        else if (osFileClose(&file, 1))
            result = rfBufferRowCount(g->definition, RF_PRIMARY);
    }
    qwstg_fee(g->stg, text.text);
    return result;
}

}  // namespace

long rfSaveAsDispatch(RF_INSTANCE* grid, const char* file, long type)
{
    if (!grid || !grid->definition)
        return -1;
    RF_SAVEAS_REQUEST request;
    /* a name that does not fit is refused, never cut (the shorter name would be another file) */
    if (file && strlen(file) >= sizeof request.file && type != 11 && type != -11)
        return type == 12 || type == -12 ? 0 : -1;
    rfSaveAsRequestInit(&request, grid, file, type);
    if (!checkName(&request)) {
        rfSaveAsRequestFree(&request);
        return -2;
    }
    long result = -1;
    const int32_t t = request.type;
    {
    RF_WAIT_CURSOR wait;
    if (t == 1)
        result = rfSaveAsSheetRender(&request);
    else if (fileTypePath(t))
        result = saveThroughFileType(&request);
    else if (t == 12)
        result = saveReportFile(&request);
    else if (t == 13)
        result = rfSaveAsMetafileFile(grid, request.file);
    else if (t == 14 || t == 16)
        result = saveHtmlPage(&request);
    else if (t == 18)
        result = saveXslfo(&request);
    else if (t == 19)
        result = rfSaveAsPdf(grid, request.file);
    else if (t == 17)
        result = rfSaveAsXML(grid, request.file);
    else if (t >= 13 && t <= kLastType)
        result = -1; /* no writer of this engine takes the type */
    else
        result = rfSaveAsTextRender(&request);
    }
    rfSaveAsRequestFree(&request);
    return result;
}
