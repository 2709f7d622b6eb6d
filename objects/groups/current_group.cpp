// The session's current group and its stack: making a group current saves the one it replaces,
// and popping makes the saved one current again; a group the session lets go of is current no
// more. A cell of the stack is a small record holding the saved group's id; a caller that keeps a
// popped record (a saved debugger frame) asks for it not to be freed. Relies on the session
// record, the group accessor and the foundation's lists.
#include "objects/groups/group_trace.h"
#include "objects/objects.h"

namespace {

struct OB_GROUP_STACK_RECORD {
    unsigned short group_id;
    unsigned short reserved;
};

const char* name_of(obthis* s, const OB_GROUP* group)
{
    const char* name = group ? ob_get_group_name(s, group->id) : nullptr;
    return name ? name : "<none>";
}

void make_current(obthis* s, OB_GROUP* group)
{
    s->current_group = group;
    s->current_group_id = group ? group->id : OB_NO_GROUP;
}

}  // namespace

QW_EXTERN_C_BEGIN

void QWAPI ob_push_current_group(obthis* s, OB_GROUP* group)
{
    try {
        if (!s)
            return;
        // With no group current there is nothing to save: a later pop restores what was pushed
        // before.
        if (s->current_group) {
            if (!s->group_stack)
                s->group_stack = shlist_new(s->storage, s->session_pool);
            auto* record = static_cast<OB_GROUP_STACK_RECORD*>(
                qwstg_alc(s->storage, sizeof(OB_GROUP_STACK_RECORD), nullptr));
            if (!record || !s->group_stack)
                return;
            record->group_id = s->current_group->id;
            record->reserved = 0;
            if (!shlist_insert(s->group_stack, record)) {
                qwstg_fee(s->storage, record);
                return;
            }
        }
        make_current(s, group);
    } catch (...) {
    }
}

void QWAPI ob_pop_current_group(obthis* s, long release)
{
    try {
        if (!s)
            return;
        auto* record = s->group_stack && s->group_stack->count > 0
                           ? static_cast<OB_GROUP_STACK_RECORD*>(shlist_get_last(s->group_stack))
                           : nullptr;
        if (!record) {
            make_current(s, nullptr);
            return;
        }
        shlist_remove(s->group_stack);
        make_current(s, ob_get_group(s, record->group_id));
        if (release)
            qwstg_fee(s->storage, record);
    } catch (...) {
    }
}

long QWAPI ob_open_group_id(obthis* s, unsigned short id)
{
    try {
        OB_GROUP* group = s ? ob_get_group(s, id) : nullptr;
        if (!group)
            return 0;
        OB_GTRACE(s, OB_TRACE_GROUPS, "Group : %s\n", name_of(s, group));
        ob_push_current_group(s, group);
        return s->current_group == group ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

void QWAPI ob_close_group(obthis* s)
{
    if (!s)
        return;
    OB_GTRACE(s, OB_TRACE_GROUPS, "In ob_close_group: %s\n", name_of(s, s->current_group));
    ob_pop_current_group(s, 1);
}

void QWAPI ob_forget_current_group(obthis* s, const OB_GROUP* group)
{
    if (s && group && s->current_group == group)
        make_current(s, nullptr);
}

QW_EXTERN_C_END
