// The stored source of a group's main class (the class named like the group), which the group
// layer writes into the group's source entry and reads back from it. The text lives in the class
// entry, in the group's sub-pool.
#include "objects/types/types.h"

#include <string.h>

namespace {

OB_CLASS_ENTRY* main_class_entry(obthis* s, OB_GROUP* group)
{
    const char* name = ob_types_group_name(group);
    if (!s || !name || !group->typedefs)
        return nullptr;
    unsigned short id = ob_type_reference(s, group, name);
    if (id == OB_NO_CLASS)
        return nullptr;
    OB_GROUP* where = group;
    OB_CLASS_ENTRY* entry = ob_get_class_entry(s, &where, &id);
    return where == group ? entry : nullptr;
}

}  // namespace

const char* QWAPI ob_group_main_source(obthis* s, OB_GROUP* group)
{
    try {
        OB_CLASS_ENTRY* entry = main_class_entry(s, group);
        return entry ? entry->source : nullptr;
    } catch (...) {
        return nullptr;
    }
}

long QWAPI ob_store_group_main_source(obthis* s, OB_GROUP* group, const char* text)
{
    try {
        OB_CLASS_ENTRY* entry = text ? main_class_entry(s, group) : nullptr;
        if (!entry)
            return 0;
        const unsigned long length = static_cast<unsigned long>(strlen(text) + 1);
        char* copy = static_cast<char*>(qwstg_alc(s->storage, length, group->pool));
        if (!copy)
            return 0;
        memcpy(copy, text, length);
        if (entry->source)
            qwstg_fee(s->storage, entry->source);
        entry->source = copy;
        entry->source_length = length;
        return 1;
    } catch (...) {
        return 0;
    }
}
