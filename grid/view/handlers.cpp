/* The table of the grid window procedure's handlers (handlers.h): the rows qwrfeng's wiring
 * installs, which the window procedure and the current cell call. Relies on the hook-table
 * template. */
#include "grid/view/handlers.h"
#include "grid/view/view.h"

namespace {

qw::foundation::HookTable<RF_VIEW_HANDLERS> g_handlers;

} // namespace

const RF_VIEW_HANDLERS& rfViewHandlers() { return g_handlers.rows(); }
void rfViewInstallHandlers(const RF_VIEW_HANDLERS& rows) { g_handlers.install(rows); }
RF_VIEW_HANDLERS rfViewExchangeHandlers(const RF_VIEW_HANDLERS& rows) { return g_handlers.exchange(rows); }
