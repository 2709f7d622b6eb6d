// The variable and field records of the debugger (OB_VARIABLE_INFO): what a record says of its
// watchpoint. Relies on the record layout of the front door only.
#include "diagnostics/ide/ide.h"

extern "C" void* QWAPI ob_get_info_watchpoint(obthis*, const OB_VARIABLE_INFO* info)
{
    return info ? info->watchpoint : nullptr;
}
