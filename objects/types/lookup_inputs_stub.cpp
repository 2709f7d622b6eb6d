// Stand-ins of the global-search entries that routine lookup and routine execution read, until
// this layer's global searches are built: the application and global-function searches answer
// "none" (no default application, no global function along the library list). Replaced in place
// by their owners.
#include "objects/types/types.h"

QW_EXTERN_C_BEGIN

OB_GROUP* QWAPI ob_get_appl_info(obthis*, unsigned short* class_id)
{
    if (class_id)
        *class_id = OB_NO_CLASS;
    return nullptr;
}

unsigned short QWAPI ob_global_func_decl_search(obthis*, const char*, long* group_id, unsigned short* word)
{
    if (group_id)
        *group_id = -1;
    if (word)
        *word = OB_NO_CLASS;
    return OB_NO_INDEX;
}

QW_EXTERN_C_END
