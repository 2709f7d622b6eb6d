// Stand-ins of the runtime classes' invoke operations until routine execution runs them: no
// script routine runs, so a static invoke answers as for a class without that script (0, nothing
// ran, no value), a dynamic one finds no routine and a posted one is refused. Replaced in place by
// routine execution.
#include "interpreter/interpreter.h"

long ob_rtclass_invoke(obthis*, OB_RUNTIME_CLASS*, OB_RTINST*, unsigned long, unsigned long, OT_DATA_NODE*,
                       OT_DATA_NODE*)
{
    return 0;
}

long ob_rtclass_invoke_dynamic(obthis*, OB_RUNTIME_CLASS*, OB_RTINST*, long optional, const char*, unsigned long,
                               OT_DATA_NODE*, OT_DATA_NODE*)
{
    return optional ? OB_S_NOT_RUN : OB_E_INVOKE_NO_ROUTINE;
}

long ob_rtclass_invoke_async(obthis*, OB_RUNTIME_CLASS*, OB_RTINST*, unsigned long, const char*, OT_DATA_NODE*,
                             unsigned long, long)
{
    return OB_E_INVOKE_NO_ROUTINE;
}
