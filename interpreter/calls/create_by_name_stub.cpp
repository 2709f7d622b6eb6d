// Stand-in of instance creation by class name until it lands: no instance is made by name.
// Replaced in place by its owner.
#include "interpreter/calls/calls.h"

long QWAPI rt_create_obinst(obthis*, const char*, OB_RTINST** instance)
{
    if (instance)
        *instance = nullptr;
    return 0;
}
