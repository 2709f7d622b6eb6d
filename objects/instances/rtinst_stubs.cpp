// Stand-ins of the runtime instances' operations until runtime instances are built: there are none
// yet, so nothing is destroyed and no instance has a known class or chain. Replaced in place by
// the runtime instances.
#include "objects/instances/instances.h"

long QWAPI ob_rtinst_destroy(obthis*, OB_RTINST*, long, long) { return 0; }

long QWAPI ob_get_rtinst_class_id(obthis*, OB_RTINST*, unsigned short* group_id, unsigned short* class_id)
{
    if (group_id)
        *group_id = 0xFFFF;
    if (class_id)
        *class_id = 0xC000;
    return 0;
}

OB_RTINST* QWAPI ob_get_primary_rtinst(obthis*, OB_RTINST*) { return nullptr; }
