/* The prompt for criteria "Specify Retrieval Criteria" (dialog 16): before a grid whose columns
 * ask for it retrieves, the user types search criteria into a criteria grid in query mode, one
 * column per column of the grid, and OK merges them into the grid's select. The criteria rows
 * accepted last are kept with the grid and shown again the next time. Relies on syntax generation
 * from a description, query mode (query_mode.cpp) and the shared dialog helpers. */
#include <stdio.h>
#include <string.h>
#include <string>
#include <vector>
#include "foundation/foundation.h"
#include "grid/authoring/dialogs.h"
#include "grid/data/data.h"
#include "grid/data/item_text.h"
#include "grid/view/view.h"

using namespace qw::grid::authoring;

namespace {

// The dialog's record hangs on the window under this property name. It is attached in
// WM_INITDIALOG, and each path that closes the dialog detaches it before EndDialog.
constexpr const char kProperty[] = "PQRYDLG";

/* Controls of dialog 16. */
enum : int { kFrame = 110, kCriteriaGrid = 111, kHelp = 112 };
/* The criteria grid's notifications to the dialog: focus OK, focus Cancel, accept. */
enum : int { kNotifyToOk = 0x900, kNotifyToCancel = 0x901, kNotifyAccept = 0x904 };
/* The criteria grid window: child, visible, clipping siblings and children, border, both bars. */
constexpr DWORD kGridStyle = 0x56B00003;
// Both messages go to the criteria grid when the user accepts, and a negative answer to either
// keeps the dialog open.
constexpr UINT kMsgAcceptText = 0x53A, kMsgGetSqlSelect = 0x53B;

// The answer comes from the instance's own pool, so it is copied into a string and then given back
// to that same pool. A null answer becomes an empty string, which callers can compare or pass to
// atol without a check.
std::string describe(RF_INSTANCE* grid, const std::string& request)
{
    char* answer = rfDescribeCore(grid, request.c_str());
    std::string text = answer ? answer : "";
    if (answer)
        rfPoolFree(grid, answer);
    return text;
}

// The parameters are long, so patterns must use %ld even where the caller passes an int. The
// result is cut at 255 characters, which is why names and value lists are appended to it by the
// callers instead of being formatted in.
std::string format(const char* pattern, long a, long b = 0, long c = 0)
{
    char text[256];
    snprintf(text, sizeof text, pattern, a, b, c);
    return text;
}

/* The value list text tilde-escaped for a quoted Modify value. */
std::string escaped(const char* text)
{
    // A quote or line break inside a value would end or split the quoted Modify text, and a bare
    // tilde would start an escape. For example, 5" becomes 5~" and a~b becomes a~~b. A null text
    // gives an empty result.
    std::string out;
    for (const char* p = text; p && *p; p++) {
        switch (*p) {
        case '"': out += "~\""; break;
        case '\n': out += "~n"; break;
        case '\r': out += "~r"; break;
        case '~': out += "~~"; break;
        default: out += *p;
        }
    }
    return out;
}

/* The first three data values of a value list ("display<TAB>value/..."), "//" standing for "/". */
std::string firstThreeValues(const char* values)
{
    // Display texts are skipped and only data values are kept: "On<TAB>1/Off<TAB>0/" gives "1/0/".
    // Fewer than three entries are fine, and an entry without a tab ends the scan.
    std::string out;
    int taken = 0;
    for (const char* p = values; p && *p && taken < 3;) {
        const char* tab = strchr(p, '\t');
        if (!tab)
            break;
        std::string value;
        const char* q = tab + 1;
        for (; *q; q++) {
            // The doubled slash must be tested before the single one, or a slash inside a value
            // would be taken for the end of the entry.
            if (*q == '/' && q[1] == '/') {
                value += '/';
                q++;
            } else if (*q == '/') {
                break;
            } else {
                value += *q;
            }
        }
        out += escaped(value.c_str()) + "/";
        taken++;
        // Steps over the separating slash, but stays on the terminator at the end of the text so
        // that the loop condition stops there.
        p = *q ? q + 1 : q;
    }
    return out;
}

/* Yes or no as the grid column's own attribute says. */
std::string yesNo(RF_INSTANCE* grid, int c, const char* attribute)
{
    // Any answer other than yes, in whatever case, counts as no, including an empty one or the "?"
    // given for an attribute the column lacks.
    std::string answer = describe(grid, format("#%ld.", c) + attribute);
    return _stricmp(answer.c_str(), "yes") == 0 ? "yes" : "no";
}

/* The Modify text that makes the criteria grid's columns fit for criteria. */
std::string columnStatements(RF_INSTANCE* grid, RF_INSTANCE* criteria, bool prompt, int* first_shown)
{
    // Columns are numbered from 1 and column_limit is one past the last. The criteria grid has a
    // column for each grid column, hidden ones included, so #n means the same column in both, and
    // statements built from the grid's definition can be applied to the criteria grid.
    const RF_DEFINITION* def = grid->definition;
    std::string m;
    *first_shown = 0;
    for (int c = 1; c < def->column_limit; c++) {
        const RF_COLUMN& col = def->columns[c];
        if (col.db_name)
            m += format("#%ld.dbname=\"", c) + escaped(col.db_name) + "\" ";
        // Hiding applies only when the prompt runs for the grid itself. A column is then left out
        // unless it is flagged for the criteria dialog and has a database name to search on. When
        // parent names are given, every column stays visible.
        const bool hidden = prompt && (!(col.flags & RF_COLF_CRITERIA_DIALOG) || !col.db_name);
        if (hidden) {
            m += format("#%ld.visible=0 #%ld.tabsequence=0 ", c, c);
            continue;
        }
        // Remembers the first visible column so that the caller can put the cursor there. It stays
        // 0 when every column is hidden, and the caller then leaves the position alone.
        if (!*first_shown)
            *first_shown = c;
        const RF_GOB* object = col.object;
        const auto* part = object ? static_cast<const RF_GOB_COLUMN*>(object->part) : nullptr;
        // Without an object of its own in the grid, the column has no edit style to carry over, so
        // it takes only the override setting.
        if (!part) {
            m += format("#%ld.criteria.override_edit=yes ", c);
            continue;
        }
        m += format("#%ld.alignment=0 column_%ld_t.alignment=0 ", c, c);
        // Narrow columns are widened to 1000 to leave room for an operator and a value; one of 400
        // becomes 1000, while one of 1500 keeps its width. An answer that is not a number reads as
        // 0 and is widened too.
        if (atol(describe(criteria, format("#%ld.width", c)).c_str()) < 1000)
            m += format("#%ld.width=1000 ", c);
        const uint32_t kind = part->edit_flags & RF_EDIT_KIND_MASK;
        const bool override_edit = (part->column_options & RF_COLOPT_CRITERIA_OVERRIDE) != 0;
        bool typed_freely = false;
        // A drop-down grid column keeps its list, but the limit is lifted, typing is allowed and
        // case is left alone, so that an expression can be entered as well as a listed value. With
        // the override option none of this is written, and the column gets override_edit further
        // down instead.
        if (kind & RF_EDIT_DDRF) {
            if (!override_edit) {
                m += format("#%ld.ddrf.limit=0 #%ld.ddrf.allowedit=yes #%ld.ddrf.case=any ", c, c, c);
                m += format("#%ld.ddrf.autohscroll=yes #%ld.ddrf.useasborder=no #%ld.ddrf.autoretrieve=yes ", c, c, c);
                if (part->edit.data_column)
                    m += format("#%ld.ddrf.datacolumn=", c) + part->edit.data_column + " ";
                if (part->edit.display_column)
                    m += format("#%ld.ddrf.displaycolumn=", c) + part->edit.display_column + " ";
                m += format("#%ld.ddrf.hscrollbar=", c) + yesNo(grid, c, "ddrf.hscrollbar") + " ";
                m += format("#%ld.ddrf.hsplitscroll=", c) + yesNo(grid, c, "ddrf.hsplitscroll") + " ";
                if (part->edit.name)
                    m += format("#%ld.ddrf.name=", c) + part->edit.name + " ";
                m += format("#%ld.ddrf.percentwidth=%ld ", c, part->edit.percent_width);
                m += format("#%ld.ddrf.vscrollbar=", c) + yesNo(grid, c, "ddrf.vscrollbar") + " ";
            }
        } else if ((kind & (RF_EDIT_DDLB | RF_EDIT_CHECKBOX | RF_EDIT_RADIOBUTTONS)) ||
                   ((kind & RF_EDIT_EDIT) && col.code_table)) {
            // Check boxes, radio buttons and edits with a code table all become drop-down lists
            // here, because their own styles cannot hold a typed expression. The code table
            // supplies the entries of the list.
            if (!override_edit) {
                m += format("#%ld.ddlb.limit=0 #%ld.ddlb.allowedit=yes #%ld.ddlb.case=any ", c, c, c);
                m += format("#%ld.ddlb.autohscroll=yes #%ld.ddlb.useasborder=no ", c, c);
                if ((kind & RF_EDIT_DDLB) && yesNo(grid, c, "ddlb.sorted") == "yes")
                    m += format("#%ld.ddlb.sorted=yes ", c);
                m += format("#%ld.ddlb.vscrollbar=", c) + yesNo(grid, c, "ddlb.vscrollbar") + " ";
                if (kind & RF_EDIT_CHECKBOX)
                    m += format("#%ld.values=\"", c) + firstThreeValues(col.values) + "\" ";
                else if (col.values && *col.values)
                    m += format("#%ld.values=\"", c) + escaped(col.values) + "\" ";
            }
        } else {
            typed_freely = true;
        }
        if (part->column_options & RF_COLOPT_CRITERIA_REQUIRED)
            m += format("#%ld.criteria.required=yes column_%ld_t.font.underline=1 ", c, c);
        // Plain columns end up here along with those whose option asks for it, so a column has
        // either a list built above or the override, not both.
        if (override_edit || typed_freely)
            m += format("#%ld.criteria.override_edit=yes ", c);
    }
    return m;
}

/* The arrows above the columns that drop a list down. */
std::string arrowStatements(RF_INSTANCE* criteria)
{
    std::string m;
    const RF_DEFINITION* def = criteria->definition;
    for (int c = 1; c < def->column_limit; c++) {
        // Two attributes are asked for in one call and answered on separate lines. "?\n?"
        // therefore means the column has neither kind of list and needs no arrow. This reads the
        // criteria grid as already modified, so columnStatements must have been applied first.
        std::string answer = describe(criteria, format("#%ld.ddlb.autohscroll #%ld.ddrf.autohscroll", c, c));
        if (answer == "?\n?" || answer.empty())
            continue;
        const long x = atol(describe(criteria, format("#%ld.x", c)).c_str());
        m += "create text(band=header color='0' alignment='1' border='0'";
        m += " y='20' height='125' width='500' font.face='Wingdings'";
        m += " font.height='-8' font.weight='400' font.family='0'";
        m += " font.pitch='2' font.charset='2' background.mode='1'";
        m += format("x='%ld' text='~242' background.color='%ld') ", x, static_cast<long>(GetSysColor(COLOR_WINDOW)));
    }
    return m;
}

/* The style text of the criteria grid from the font of the dialog's OK button (a property page's
 * is its sheet's). */
std::string styleText(HWND dialog)
{
    HWND ok = GetDlgItem(dialog, IDOK);
    if (!ok)
        ok = GetDlgItem(GetParent(dialog), IDOK);
    // A null font means the control uses the system font. Nothing is selected then, and the
    // metrics below describe the font already in the device context.
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(ok, WM_GETFONT, 0, 0));
    HDC dc = GetDC(ok);
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    char face[LF_FACESIZE] = "";
    GetTextFaceA(dc, sizeof face, face);
    // Character height without internal leading, turned from pixels into points and negated to
    // mark it as a point size. With a height of 16, leading of 3 and 96 pixels per inch, 13 * 72 /
    // 96 is 9.75, which MulDiv rounds to 10, giving -10.
    const int points = -MulDiv(tm.tmHeight - tm.tmInternalLeading, 72, GetDeviceCaps(dc, LOGPIXELSY));
    // The earlier font has to be put back before the device context is released, since the
    // selected one belongs to the button.
    if (old)
        SelectObject(dc, old);
    ReleaseDC(ok, dc);
    int family = 0;
    switch (tm.tmPitchAndFamily & 0xF0) {
    case FF_ROMAN: family = 1; break;
    case FF_SWISS: family = 2; break;
    case FF_MODERN: family = 3; break;
    case FF_SCRIPT: family = 4; break;
    case FF_DECORATIVE: family = 5; break;
    default: break;
    }
    const int pitch = (tm.tmPitchAndFamily & 1) ? 1 : (tm.tmPitchAndFamily & 2) ? 2 : 0;
    const long face_colour = static_cast<long>(GetSysColor(COLOR_BTNFACE));
    const long text_colour = static_cast<long>(GetSysColor(COLOR_WINDOWTEXT));
    const long window_colour = static_cast<long>(GetSysColor(COLOR_WINDOW));
    char text[1024];
    snprintf(text, sizeof text,
             "rowframe(color= %ld units=%d) text(font.height=%d font.weight=%d font.italic=%d font.underline=%d "
             "font.charset=%d font.pitch=%d font.family=%d font.face=\"%s\" color=%ld ) column(font.height=%d "
             "font.weight=%d font.italic=%d font.underline=%d font.charset=%d font.pitch=%d font.family=%d "
             "font.face=\"%s\" color=%ld Background.Color=%ld Background.Mode=2)  style(type=grid)",
             face_colour, 2, points, 400, tm.tmItalic ? 1 : 0, tm.tmUnderlined ? 1 : 0, tm.tmCharSet, pitch, family,
             face, text_colour, points, 400, tm.tmItalic ? 1 : 0, tm.tmUnderlined ? 1 : 0, tm.tmCharSet, pitch,
             family, face, text_colour, window_colour);
    return text;
}

/* The criteria grid's compiled definition: one column_n per grid column, headed by its name. */
RF_INSTANCE* compileCriteriaGrid(HWND dialog, RF_QRY_DIALOG* record)
{
    RF_INSTANCE* grid = record->grid;
    const RF_DEFINITION* def = grid->definition;
    const int count = def->column_limit - 1;
    if (count < 1)
        return nullptr;
    // The description is a header followed by one entry per column, so the buffer is sized from
    // the offset of the array. Starting from zeros leaves each field not set below at zero.
    std::vector<char> bytes(offsetof(RF_SYNTAX_DESC, columns) + sizeof(RF_SYNTAX_DESC_COLUMN) * count, 0);
    auto* desc = reinterpret_cast<RF_SYNTAX_DESC*>(bytes.data());
    desc->count = static_cast<int16_t>(count);
    for (int c = 1; c <= count; c++) {
        const RF_COLUMN& col = def->columns[c];
        RF_SYNTAX_DESC_COLUMN& d = desc->columns[c - 1];
        // These names are relied on elsewhere: columnStatements addresses the headings as
        // column_n_t, and rfCriteriaAccept looks up a heading by adding _t to the column name.
        snprintf(d.name, sizeof d.name, "column_%d", c);
        // Blob columns are described as character columns, so that their criteria can be typed as
        // text.
        d.type = col.coltype == RF_COLTYPE_BLOB || col.coltype == RF_COLTYPE_BLOB_UNTYPED ? static_cast<uint8_t>(RF_COLTYPE_CHAR) : col.coltype;
        // A character column's stored length is one more than its text length, so 11 gives 10;
        // other types use their display length. Anything below 1 is raised to 1.
        d.length = col.coltype == RF_COLTYPE_CHAR ? col.length - 1 : col.display_length;
        if (d.length < 1)
            d.length = 1;
        d.scale = static_cast<int16_t>(col.scale);
        d.heading = col.name ? col.name : col.db_name;
    }
    const std::string style = styleText(dialog);
    char error[RF_COMPILE_ERROR_SIZE] = "";
    char* syntax = rfSyntaxFromDesc(grid->stg, grid->stg_pool, desc, record->select, record->arguments,
                                    style.c_str(), error);
    if (!syntax)
        return nullptr;
    RF_INSTANCE* criteria = rfCompile(syntax, error, nullptr, 0);
    // The syntax text is needed only for the compile and is freed whether or not that succeeded. A
    // failed compile reaches the caller as null.
    qwstg_fee(grid->stg, syntax);
    return criteria;
}

/* The texts of the first rows of criteria: a tab between columns, CR LF between rows. */
std::string criteriaText(RF_INSTANCE* criteria, long rows)
{
    // Rows count from 0 here, while loadCriteria and the cursor calls count from 1.
    const RF_DEFINITION* def = criteria->definition;
    const RF_BUFFER& buffer = def->buffers[RF_PRIMARY];
    std::string out;
    for (long r = 0; r < rows && r < buffer.count; r++) {
        if (r)
            out += "\r\n";
        // The tab is written before the cell is examined, so empty cells keep their place. With
        // three columns and only the second filled with >5, the row reads "<TAB>>5<TAB>", and
        // loadCriteria puts the text back into column 2.
        for (int c = 1; c < def->column_limit; c++) {
            if (c > 1)
                out += '\t';
            RF_GOB* object = def->columns[c].object;
            if (!object || !buffer.rows[r] || !buffer.rows[r]->items[c])
                continue;
            if (char* text = rfItemFormattedText(criteria, static_cast<int32_t>(r), object)) {
                out += text;
                rfPoolFree(criteria, text);
            }
        }
    }
    return out;
}

/* Types the kept criteria texts into the criteria rows, as the user would. */
void loadCriteria(RF_INSTANCE* criteria, const char* text)
{
    // Reads the layout that criteriaText writes. An empty line still uses up a row, so criteria in
    // row 2 return to row 2, and lines beyond RF_CRITERIA_ROWS are ignored.
    const int columns = criteria->definition->column_limit - 1;
    long row = 1;
    for (const char* line = text; *line && row <= RF_CRITERIA_ROWS; row++) {
        const char* end = line + strcspn(line, "\r\n");
        const char* cell = line;
        for (int c = 1; c <= columns && cell <= end; c++) {
            const char* stop = cell;
            while (stop < end && *stop != '\t')
                stop++;
            // Empty cells are passed over without being touched. For the others the order matters:
            // the position is set first because the text goes to the current cell, and it is
            // accepted before the cursor moves on.
            if (stop > cell) {
                std::string value(cell, stop);
                rfSetCurrentRowColWorker(criteria, static_cast<int32_t>(row), c);
                rfSetCurrentTextWorker(criteria, value.c_str());
                rfAcceptTextCore(criteria, 0, 0);
            }
            // Steps past the tab. After the last cell this lands beyond the end of the line, and
            // the test cell <= end stops the loop even if columns remain, so a short line fills
            // only its first columns.
            cell = stop + 1;
        }
        // Continues from the true end of the line, which drops cells beyond the last column. CR
        // LF, a lone CR or a lone LF each count as one row break.
        line = end;
        if (*line == '\r')
            line++;
        if (*line == '\n')
            line++;
    }
}

// OK and the criteria grid's own accept notification do the same work: only when rfCriteriaAccept
// returns 1 is the record marked accepted and the dialog closed. Otherwise the dialog stays open
// for correction.
void onCommand(HWND dialog, RF_QRY_DIALOG* record, int id, int code)
{
    if (id == kCriteriaGrid) {
        switch (code) {
        case kNotifyToOk:
            SetFocus(GetDlgItem(dialog, IDOK));
            return;
        case kNotifyToCancel:
            SetFocus(GetDlgItem(dialog, IDCANCEL));
            return;
        case kNotifyAccept:
            if (rfCriteriaAccept(dialog, record)) {
                record->accepted = 1;
                detachRecord(dialog, kProperty);
                EndDialog(dialog, 1);
            }
            // Reached after a successful accept as well. EndDialog only marks the dialog for
            // closing, so the criteria window still exists at this point.
            rfSetRC(record->criteria, 1, nullptr);
            return;
        default:
            return;
        }
    }
    switch (id) {
    case IDOK:
        if (rfCriteriaAccept(dialog, record)) {
            record->accepted = 1;
            detachRecord(dialog, kProperty);
            EndDialog(dialog, 1);
        }
        return;
    case IDCANCEL:
        // The accepted flag is left at zero, and that, not the dialog's return value, tells
        // rfQryDialog that the user cancelled.
        detachRecord(dialog, kProperty);
        EndDialog(dialog, 0);
        return;
    case kHelp:
        rfDialogHelp(record->grid, nullptr);
        return;
    default:
        return;
    }
}

} // namespace

// Builds the criteria grid in place of the frame control. The order of steps matters: compile,
// create the window, adapt the columns, add arrows, switch to query mode, then load the kept
// criteria. Returns 0 with record->criteria null if there is no grid to show, and 1 otherwise.
int rfCriteriaGridBuild(HWND dialog, RF_QRY_DIALOG* record)
{
    RF_INSTANCE* grid = record->grid;
    /* a page built again gets a new criteria grid */
    if (record->criteria && IsWindow(record->criteria))
        DestroyWindow(record->criteria);
    record->criteria = nullptr;
    if (!grid->help_file || !*grid->help_file)
        ShowWindow(GetDlgItem(dialog, kHelp), SW_HIDE);
    RF_INSTANCE* criteria = compileCriteriaGrid(dialog, record);
    if (!criteria)
        return 0;
    HWND frame = GetDlgItem(dialog, kFrame);
    RECT area{};
    GetWindowRect(frame, &area);
    // Converts the rectangle's two corners from screen to dialog coordinates, as the child window
    // is positioned relative to the dialog.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&area), 2);
    if (grid->library_list && grid->library_count > 0)
        rfSetLibrary(criteria, static_cast<const char* const*>(grid->library_list), grid->library_count);
    HWND window = rfCreateWindow("qwrf90", "", kGridStyle, area.left, area.top, area.right - area.left,
                                 area.bottom - area.top, dialog,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(kCriteriaGrid)), nullptr, criteria);
    if (!window) {
        // No window has taken over the compiled instance, so it has to be freed here.
        rfFree(criteria);
        return 0;
    }
    record->criteria = window;
    int first_shown = 0;
    std::string statements = columnStatements(grid, criteria, record->parent_names == nullptr, &first_shown);
    rfPoolFree(criteria, rfModifyCore(criteria, statements.c_str()));
    std::string arrows = arrowStatements(criteria);
    if (!arrows.empty())
        rfPoolFree(criteria, rfModifyCore(criteria, arrows.c_str()));
    // Placing the window right after the frame in the z-order gives it the frame's place in the
    // tab order. The frame can then be hidden, having served only to mark the area.
    SetWindowPos(window, frame, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    ShowWindow(frame, SW_HIDE);
    RF_DEFINITION* def = grid->definition;
    rfSetTrans(window, def->app_session ? def->app_session : def->session_in_use);
    // Query mode must be on before the kept texts are loaded, because they are criteria such as >5
    // and not values of the column's type.
    rfPoolFree(criteria, rfModifyCore(criteria, "rowframe.querymode=yes"));
    if (grid->criteria_data && *grid->criteria_data)
        loadCriteria(criteria, grid->criteria_data);
    SetFocus(window);
    if (first_shown)
        rfSetCurrentRowCol(window, 1, first_shown);
    return 1;
}

// Returns 1 when the criteria are taken and the dialog may close, 0 when it must stay open. On
// success record->result holds the select, and the grid's kept criteria are replaced.
int rfCriteriaAccept(HWND, RF_QRY_DIALOG* record)
{
    RF_INSTANCE* grid = record->grid;
    HWND window = record->criteria;
    RF_INSTANCE* criteria = window ? rfInstanceOfWindow(window) : nullptr;
    if (!criteria) {
        /* no criteria grid: OK forgets the kept criteria and stays */
        qwstg_fee(grid->stg, grid->criteria_data);
        grid->criteria_data = nullptr;
        return 0;
    }
    // Text still being typed in the current cell has to be accepted first, or the required check
    // and the select would miss it.
    if (SendMessageA(window, kMsgAcceptText, 0, 0) < 0)
        return 0;
    long row = 0;
    short column = 0;
    char name[256] = "";
    // A row above 0 means that a required column lacks its criterion. The user is told which one,
    // and the cursor is put on that cell.
    rfCriteriaFindRequired(criteria, &row, &column, name, 0, 1);
    if (row > 0) {
        std::string heading = describe(criteria, std::string(name) + "_t.text");
        // Falls back to the column name with its words capitalised when the heading has no text or
        // the description fails, so the message still names a column.
        if (heading.empty() || heading == "?" || heading == "!") {
            char* capitalised = qwstg_strdup(grid->stg, name, grid->stg_pool);
            if (capitalised) {
                qwstg_str_wordcap(capitalised);
                heading = capitalised;
                qwstg_fee(grid->stg, capitalised);
            }
        }
        char* text = messageText(grid, kMsgRequiredEquality, heading.c_str());
        showMessage(grid, text, kMsgErrorCaption);
        qwstg_fee(grid->stg, text);
        rfSetCurrentRowCol(window, row, column);
        rfOpScrollToRow(grid, row);
        SetFocus(window);
        return 0;
    }
    char* select = nullptr;
    if (SendMessageA(window, kMsgGetSqlSelect, 0, reinterpret_cast<LPARAM>(&select)) < 0)
        return 0;
    // The select came from the criteria grid's pool, and that grid goes away with the dialog. The
    // copy is made in the grid's storage so that it outlives the dialog.
    record->result = select ? qwstg_strdup(grid->stg, select, grid->stg_pool) : nullptr;
    if (select)
        rfPoolFree(criteria, select);
    /* the criteria rows up to the last one used, as tab-separated texts */
    std::string data = criteriaText(criteria, rfCriteriaRowsUsed(criteria));
    // The kept criteria are replaced only after every check has passed, so an OK refused for a
    // missing entry leaves the previous ones in place.
    qwstg_fee(grid->stg, grid->criteria_data);
    grid->criteria_data = nullptr;
    // Only separators, as in "<TAB><TAB>", means that no cell was filled. Nothing is kept then,
    // and the next prompt starts empty.
    if (data.find_first_not_of("\t\r\n") != std::string::npos)
        grid->criteria_data = qwstg_strdup(grid->stg, data.c_str(), grid->stg_pool);
    return 1;
}

QW_EXTERN_C INT_PTR QWAPI rfQryDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam)
{
    // An exception must not pass out through the Windows callback, so it ends here and the message
    // counts as not handled.
    try {
        if (message == WM_INITDIALOG) {
            auto* record = reinterpret_cast<RF_QRY_DIALOG*>(lparam);
            attachRecord(dialog, kProperty, record);
            rfCriteriaGridBuild(dialog, record);
            shCenterWindow(dialog);
            // FALSE tells Windows not to set the default focus, which keeps the focus that
            // rfCriteriaGridBuild gave to the criteria grid.
            return FALSE;
        }
        return commonDialogMessage<RF_QRY_DIALOG>(dialog, message, wparam, kProperty, onCommand);
    } catch (...) {
        return FALSE;
    }
}

// Runs the prompt modally and returns text the caller owns, or null when it was refused, cancelled
// or failed. Without parent names the text is the new select; with them it is the tab-separated
// criteria.
QW_EXTERN_C char* QWAPI rfQryDialog(HWND window, char* select, void* parent_names, const char* criteria,
                                     const RF_ARG_ROWS* arguments)
{
    RF_INSTANCE* grid = window ? rfInstanceOfWindow(window) : nullptr;
    try {
        if (!grid)
            return nullptr;
        // From here on the passed select belongs to this function and is freed on every way out,
        // early returns and exceptions included. Callers must not use it afterwards; what they get
        // back is a separate copy.
        struct FreeSelect {
            RF_INSTANCE* grid;
            char* select;
            ~FreeSelect() { qwstg_fee(grid->stg, select); }
        } free_select{grid, select};
        if (grid->view_flags2 & RF_VIEW2_NO_DIALOGS)
            return nullptr;
        if (rfCanChangeQryMode(grid) != 1) {
            char* text = messageText(grid, kMsgNoCriteria);
            showMessage(grid, text, kMsgErrorCaption);
            qwstg_fee(grid->stg, text);
            return nullptr;
        }
        WaitCursor wait;
        // Criteria handed in by the caller take the place of those kept with the grid, so that the
        // dialog opens showing them.
        if (parent_names && criteria) {
            qwstg_fee(grid->stg, grid->criteria_data);
            grid->criteria_data = qwstg_strdup(grid->stg, criteria, grid->stg_pool);
        }
        RF_QRY_DIALOG record{};
        record.grid = grid;
        record.select = select;
        record.parent_names = parent_names;
        record.arguments = arguments;
        HWND top = rfTopLevelParent(window, 0);
        HWND owner = rfTopLevelParent(window, 1);
        // Records whether this call disabled the window, so a window that was already disabled is
        // not enabled afterwards.
        const bool disabled = top && IsWindowEnabled(top);
        if (disabled)
            EnableWindow(top, FALSE);
        DialogBoxParamA(dialogModule(), MAKEINTRESOURCEA(kCriteriaDialog), owner, rfQryDlgProc,
                        reinterpret_cast<LPARAM>(&record));
        if (disabled)
            EnableWindow(top, TRUE);
        if (!record.accepted) {
            qwstg_fee(grid->stg, record.result);
            return nullptr;
        }
        if (!parent_names)
            return record.result;
        qwstg_fee(grid->stg, record.result);
        // With nothing entered an empty string is returned instead of null, so the caller can tell
        // an OK without criteria from a cancel.
        return qwstg_strdup(grid->stg, grid->criteria_data ? grid->criteria_data : "", grid->stg_pool);
    } catch (...) {
        return nullptr;
    }
}

char* rfCriteriaPromptRun(RF_INSTANCE* grid, char* select)
{
    // The vector must stay alive until the dialog closes, because the record only points into it.
    // The call is modal, so a local is enough.
    std::vector<char> arguments = rfArgumentRows(grid->definition);
    return rfQryDialog(grid->hwnd, select, nullptr, nullptr, reinterpret_cast<const RF_ARG_ROWS*>(arguments.data()));
}
