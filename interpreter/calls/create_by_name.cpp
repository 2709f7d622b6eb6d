// Creation of an object by a class name found among the globals of the library list, for callers
// that have a name and no variable (the plug-in start, the component factories). The local
// objects, a floor above, make the instance through the interpreter's hook row.
#include "interpreter/calls/calls.h"
#include "interpreter/values/hooks.h"

QW_EXTERN_C_BEGIN

long QWAPI rt_create_obinst(obthis* s, const char* class_name, OB_RTINST** instance)
{
    try {
        if (instance)
            *instance = nullptr;
        if (!s || !class_name || !instance)
            return 0;
        long group_id = -1;
        const unsigned short class_id = ob_liblist_global_search(s, class_name, &group_id);
        if (class_id == OB_NO_CLASS || group_id < 0)
            return 0;
        OB_GROUP* group = ob_get_group(s, static_cast<unsigned short>(group_id));
        const auto& create = rt_hooks().create_local_object;
        if (!group || !create)
            return 0;
        *instance = create(s, group, class_id);
        return *instance ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

QW_EXTERN_C_END
