/* The built-in actions of a grid's button objects (retrieve, paging, sort, filter, row insertion
 * and deletion, update, save, print, preview and query mode), run when the user clicks a button,
 * with the host's clicking and clicked notifications around them; and the property assignment
 * that such an action makes without marking the syntax as modified. */
#include <stdio.h>
#include <string.h>
#include <windows.h>
#include "database/dbi/dbi.h"
#include "foundation/foundation.h"
#include "grid/data/database.h"
#include "grid/data/error_frame.h"
#include "grid/data/hooks.h"

using namespace qw::grid::data;

namespace {

/* The presentation's state bits that the actions read: the rulers of print preview and print
 * preview itself (view_flags), query sort (view_flags2). */
constexpr uint32_t kViewPreviewRulers = 0x00000004u;
constexpr uint32_t kViewPrintPreview = 0x00001000u;
constexpr uint32_t kView2QuerySort = 0x40000000u;

/* The engine's message of an update button on a grid without an update table. */
constexpr uint16_t kMsgNoUpdateCapability = 87;

/* The grid message that scrolls the new row into view after an insertion (scroll command 5). */
constexpr UINT kScrollToNewRow = 0x52D;

// The values are the codes held in a button's action field, which rfButtonAction passes on
// unchanged. They count up from 0 to 20 for kQueryClear, so a name put in the middle would shift
// the meaning of every later code.
enum ButtonCode {
    kUserDefined = 0,
    kRetrieveYielding,
    kRetrieve,
    kCancel,
    kNextPage,
    kPriorPage,
    kFirstPage,
    kLastPage,
    kSort,
    kFilter,
    kDeleteRow,
    kAppendRow,
    kInsertRow,
    kUpdate,
    kSaveRowsAs,
    kPrint,
    kPreview,
    kPreviewRulers,
    kQueryMode,
    kQuerySort,
    kQueryClear,
};

bool inQueryMode(const RF_INSTANCE* g) { return g->state_flags & RF_STATE_QUERY_MODE; }
bool inPreview(const RF_INSTANCE* g) { return (g->view_flags & kViewPrintPreview) != 0; }
bool querySortOn(const RF_INSTANCE* g) { return g->view_flags2 & kView2QuerySort; }

// A grid without a window has no redraw state to switch, so the call does nothing then.
void setRedraw(RF_INSTANCE* g, BOOL on)
{
    if (g->hwnd)
        SendMessageA(g->hwnd, WM_SETREDRAW, on, 0);
}

void refresh(RF_INSTANCE* g)
{
    // The hook is optional; without it no refresh is asked for.
    if (const auto& hooks = rfDataHooks(); hooks.screen_invalidate)
        hooks.screen_invalidate(g, nullptr, 1);
}

/* Redraw off for the life of the scope; on again and the whole window refreshed at its end. */
class QuietRepaint {
public:
    // The window is remembered beside the grid because the work in the scope may end the grid, and
    // the destructor must be able to ask about it without reading the grid's memory.
    explicit QuietRepaint(RF_INSTANCE* g) : g_(g), window_(g->hwnd) { setRedraw(g_, FALSE); }
    ~QuietRepaint()
    {
        // A grid that went away during the action is left untouched.
        if (!rfGridAlive(g_, window_))
            return;
        setRedraw(g_, TRUE);
        refresh(g_);
    }
    QuietRepaint(const QuietRepaint&) = delete;
    QuietRepaint& operator=(const QuietRepaint&) = delete;

private:
    RF_INSTANCE* g_;
    HWND window_;
};

/* The session of the action: the one in use, else the application's (SetTransObject). */
DBI_SESSION* actionSession(const RF_INSTANCE* g)
{
    const RF_DEFINITION* def = g->definition;
    return def->session_in_use ? def->session_in_use : def->app_session;
}

bool hasRows(RF_INSTANCE* g) { return rfOpRowCount(g) > 0; }

/* The columns in the tab sequence (what grid message 0x54D answers). */
bool hasTabColumns(const RF_INSTANCE* g) { return g->definition->tab_column_count != 0; }

// A button without a band never counts as in the detail band, even when the grid has no detail
// band and both pointers are null.
bool inDetailBand(const RF_INSTANCE* g, const RF_GOB* button) { return button->band && button->band == g->detail_band; }

// Does nothing in query mode. The commit needs both a session and at least one row after the
// retrieve; the answer is the retrieve's own result either way.
long retrieve(RF_INSTANCE* g, int yield)
{
    if (inQueryMode(g))
        return 0;
    DBI_SESSION* session = actionSession(g);
    long result = rfOpRetrieve(g, yield, nullptr);
    if (session && hasRows(g))
        DBI_Commit(session);
    return result;
}

long sortOrFilter(RF_INSTANCE* g, bool sort)
{
    // A negative answer from the set step ends the action with 0, before redraw is switched off,
    // so the window is not refreshed for nothing.
    if ((sort ? rfOpSetSort(g, nullptr) : rfOpSetFilter(g, nullptr)) < 0)
        return 0;
    QuietRepaint quiet(g);
    long result = sort ? rfOpSort(g) : rfOpFilter(g);
    // Groups are recalculated after the rows changed order or number, and still inside the quiet
    // scope, so the window is repainted once with the finished state.
    rfOpGroupCalc(g);
    return result;
}

// Serves both append, which passes 0, and insert, which passes a row number. The groups, the
// scroll and the window message follow only when a positive row number came back; any other answer
// is returned as it is.
long insertRow(RF_INSTANCE* g, long before)
{
    if (!hasTabColumns(g))
        return RF_E_COLUMN;
    QuietRepaint quiet(g);
    long row = rfOpInsertRow(g, before);
    if (row > 0) {
        rfOpGroupCalc(g);
        rfOpScrollToRow(g, row);
        if (g->hwnd)
            rfSendMessage(g->hwnd, kScrollToNewRow, 0, 0);
    }
    return row;
}

// Answers RF_E_COLUMN without tab columns, 0 when there is no session, in query mode or without an
// update table, 1 after a committed update and -1 after one rolled back.
long update(RF_INSTANCE* g)
{
    if (!hasTabColumns(g))
        return RF_E_COLUMN;
    DBI_SESSION* session = actionSession(g);
    if (!session || inQueryMode(g))
        return 0;
    char* table = rfDescribeCore(g, "rowframe.table.updatetable");
    // Decided before the description is freed, because the test reads its first character. A null
    // description and one that starts with a question mark both count as no update table.
    const bool none = !table || table[0] == '?';
    if (table)
        qwstg_fee(g->stg, table);
    if (none) {
        char* text = rfLoadMessageText(g->stg, g->stg_pool, kMsgNoUpdateCapability, nullptr);
        rfShowGridMessage(g, text, RF_MSG_CAPTION);
        if (text)
            qwstg_fee(g->stg, text);
        return 0;
    }
    rfOpAcceptText(g, 0, 0);
    if (rfOpUpdate(g, 0, 0) >= 0) {
        DBI_Commit(session);
        return 1;
    }
    DBI_RollBack(actionSession(g));
    return -1;
}

// Runs the action of one code and gives the value that rfButtonAction returns and also hands to
// the clicked notification. The scrolling, row, update, save and print actions pass on a result;
// the property actions answer 0.
long runAction(RF_INSTANCE* g, RF_GOB* button, int code)
{
    switch (code) {
    case kRetrieveYielding:
        return retrieve(g, 1);
    case kRetrieve:
        return retrieve(g, 0);
    case kCancel:
        // Without a session or without rows there is nothing to cancel. Otherwise the running work
        // is cancelled first and the transaction rolled back after it.
        if (DBI_SESSION* session = actionSession(g); session && hasRows(g)) {
            rfDBCancelWorker(g);
            DBI_RollBack(session);
        }
        return 0;
    case kNextPage:
        return rfOpScrollNextPage(g);
    case kPriorPage:
        return rfOpScrollPriorPage(g);
    case kFirstPage:
        return rfOpScrollToRow(g, 1);
    case kLastPage:
        return rfOpScrollToRow(g, 99999999);
    case kSort:
        return sortOrFilter(g, true);
    case kFilter:
        return sortOrFilter(g, false);
    case kDeleteRow:
        if (!hasTabColumns(g))
            return RF_E_COLUMN;
        // click_row counts from 0 and the row operations from 1, so a click_row of 4 deletes row
        // 5. A button outside the detail band belongs to no row and passes 0.
        return rfOpDeleteRow(g, inDetailBand(g, button) ? g->click_row + 1 : 0);
    case kAppendRow:
        return insertRow(g, 0);
    case kInsertRow:
        // In the detail band the new row goes in at the clicked row; elsewhere it goes in at the
        // grid's current row.
        return insertRow(g, inDetailBand(g, button) ? g->click_row + 1 : rfOpGetRow(g));
    case kUpdate:
        return update(g);
    case kSaveRowsAs:
        // The text being edited must be accepted before the rows are saved; when it is refused the
        // action ends with 1 and nothing is written.
        if (rfOpAcceptText(g, 0, 0) < 0)
            return 1;
        return rfOpSaveAs(g, 0, nullptr);
    case kPrint:
        return shIsThereAPrinter() ? rfOpPrint(g, 0, 0) : 0;
    case kPreview:
        if (shIsThereAPrinter())
            rfApplyProperty(g, inPreview(g) ? "rowframe.print.preview=no" : "rowframe.print.preview=yes");
        return 0;
    case kPreviewRulers:
        // The rulers belong to print preview, so outside it the button changes nothing.
        if (shIsThereAPrinter() && inPreview(g))
            rfApplyProperty(g, (g->view_flags & kViewPreviewRulers) ? "rowframe.print.preview.rulers=no"
                                                                    : "rowframe.print.preview.rulers=yes");
        return 0;
    case kQueryMode:
        if (inQueryMode(g)) {
            rfApplyProperty(g, "rowframe.querymode=no");
        } else {
            QuietRepaint quiet(g);
            rfApplyProperty(g, "rowframe.querymode=yes");
        }
        return 0;
    // In query mode the button toggles query sort. Outside it query sort is always switched on,
    // and if its bit was already set, query mode is switched on first.
    case kQuerySort: {
        QuietRepaint quiet(g);
        if (inQueryMode(g)) {
            rfApplyProperty(g, querySortOn(g) ? "rowframe.querysort=no" : "rowframe.querysort=yes");
        } else {
            if (querySortOn(g))
                rfApplyProperty(g, "rowframe.querymode=yes");
            rfApplyProperty(g, "rowframe.querysort=yes");
        }
        return 0;
    }
    case kQueryClear: {
        QuietRepaint quiet(g);
        // Query sort goes off before the criteria are cleared, and one quiet scope covers both
        // assignments.
        rfApplyProperty(g, "rowframe.querysort=no");
        rfApplyProperty(g, "rowframe.queryclear=yes");
        return 0;
    }
    default: /* user defined, and codes past the last */
        return 0;
    }
}

} // namespace

// Reads the modified mark, makes the assignment, then writes the mark back. Error texts from
// either assignment are freed without being reported, so a caller cannot tell that an assignment
// failed.
void rfApplyProperty(RF_INSTANCE* g, const char* assignment)
{
    char* modified = rfDescribeCore(g, "rowframe.syntax.modified");
    if (char* error = rfModifyCore(g, assignment))
        qwstg_fee(g->stg, error);
    // Only a plain "yes" or "no" is written back; a null or any other answer leaves the mark as
    // the assignment left it.
    if (modified && (strcmp(modified, "yes") == 0 || strcmp(modified, "no") == 0)) {
        // The longest text is 25 characters of name and equals sign plus "yes", 29 bytes with the
        // terminator.
        char restore[48];
        snprintf(restore, sizeof restore, "rowframe.syntax.modified=%s", modified);
        if (char* error = rfModifyCore(g, restore))
            qwstg_fee(g->stg, error);
    }
    if (modified)
        qwstg_fee(g->stg, modified);
}

// Sends the clicking notification, runs the action and sends the clicked one, all inside the
// grid's error frame. Answers 0 for anything that is not a button, for a disabled button and for a
// click the host turned down, so 0 does not show that an action ran.
long rfButtonAction(RF_INSTANCE* g, RF_GOB* button)
{
    if (!g || !button || button->kind != RF_KIND_BUTTON || !button->part)
        return 0;
    return atEntryEdge(g, 0, [&]() -> long {
        const auto* part = static_cast<const RF_GOB_BUTTON*>(button->part);
        if (!(part->button_flags & RF_BUTTONF_ENABLED))
            return 0;
        // A button that suppresses events still runs its action; only the two notifications are
        // left out.
        const bool notify = !(part->button_flags & RF_BUTTONF_SUPPRESS_EVENTS);
        const uint32_t row_word = static_cast<uint32_t>(g->click_row + 1);
        OB_RTINST* object = nullptr;
        if (notify) {
            object = rfObjectVmInstance(g, button);
            rfSetNotifyWords(g, row_word, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(object)), 0, 0, 0);
            g->pending_ref = object;
            // Any answer but 0 stops the click here: the action does not run and no clicked
            // notification follows.
            if (rfNotifyAfterEvent(g, RFN_BUTTONCLICKING) != 0)
                return 0;
        }
        long result = runAction(g, button, part->action);
        if (notify) {
            /* the first notification released its object: one that nothing else held is gone */
            object = rfObjectVmInstance(g, button);
            // The words differ from those of the first notification: there the object is the
            // second word, here the action's result is second and the object third.
            rfSetNotifyWords(g, row_word, static_cast<uint32_t>(result),
                             static_cast<uint32_t>(reinterpret_cast<uintptr_t>(object)), 0, 0);
            g->pending_ref = object;
            rfNotifyAfterEvent(g, RFN_BUTTONCLICKED);
        }
        return result;
    });
}
