/* Stand-ins of the handlers whose Parts come later (handlers.h): the paint handler validates the
 * window and fills its background so that no WM_PAINT repeats; every other one does nothing and
 * answers 0. Relies on the object model's instance record. */
#include "grid/view/handlers.h"
#include "grid/view/view.h"

namespace {

qw::foundation::HookTable<RF_VIEW_HANDLERS> g_handlers;

LRESULT paintStandIn(RF_INSTANCE* instance)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(instance->hwnd, &ps);
    if (dc) {
        FillRect(dc, &ps.rcPaint, GetSysColorBrush(COLOR_WINDOW));
        EndPaint(instance->hwnd, &ps);
    }
    return 0;
}

} // namespace

const RF_VIEW_HANDLERS& rfViewHandlers() { return g_handlers.rows(); }
void rfViewInstallHandlers(const RF_VIEW_HANDLERS& rows) { g_handlers.install(rows); }
RF_VIEW_HANDLERS rfViewExchangeHandlers(const RF_VIEW_HANDLERS& rows) { return g_handlers.exchange(rows); }

void rfViewPendingHandlerRows(RF_VIEW_HANDLERS* rows)
{
    rows->on_paint = paintStandIn;
}
