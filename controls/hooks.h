/* The calls of the custom controls up a floor, as hook rows filled in qwcore's wiring file (a
 * front door of controls/ for the wiring file). */
#ifndef QW_CONTROLS_HOOKS_H
#define QW_CONTROLS_HOOKS_H

#include "foundation/hook_table.h"
#include "foundation/qwapi.h"

/* get_printer_info (the built-ins' PRP_GetPrinterInfo): driver, device and port of the current
 * printer into buffers of 300 characters; 1 when all three exist. Optional: without it there is
 * no printer device context and the font lists hold screen fonts only. */
#define CONTROLS_HOOKS_TABLE(X) \
    X(optional, int, get_printer_info, (char* driver, char* device, char* port))
QW_HOOK_ROWS(CONTROLS_HOOKS, CONTROLS_HOOKS_TABLE)

void controls_install_hooks(const CONTROLS_HOOKS& rows);
/* The rows now in force (tests stand in for an owner with exchange). */
qw::foundation::HookTable<CONTROLS_HOOKS>& controls_hooks();

#endif
