/* The table of the handlers whose Parts come later (handlers.h): no stand-in row is filled, so
 * every caller takes its plain answer (0, or nothing) until the owner's row is installed.
 * Relies on the object model's instance record. */
#include "grid/view/handlers.h"
#include "grid/view/view.h"

namespace {

qw::foundation::HookTable<RF_VIEW_HANDLERS> g_handlers;

} // namespace

const RF_VIEW_HANDLERS& rfViewHandlers() { return g_handlers.rows(); }
void rfViewInstallHandlers(const RF_VIEW_HANDLERS& rows) { g_handlers.install(rows); }
RF_VIEW_HANDLERS rfViewExchangeHandlers(const RF_VIEW_HANDLERS& rows) { return g_handlers.exchange(rows); }

void rfViewPendingHandlerRows(RF_VIEW_HANDLERS*) {}
