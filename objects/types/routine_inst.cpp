// Routine instances of a call: opening one pushes a routine frame for the routine a module id
// names, moves the call's arguments into its first locals and makes it the session's running
// routine (its p-code block from the start, its constant pool); closing pops the frame and gives
// the caller back the block, program counter and pool it had.
// Relies on the routine frames and routine lists of this folder.
#include "objects/types/frames.h"

#include <string.h>

namespace {

// The routine record a module id names: the module lookup's entry gives the prototype, whose
// routine id names the routine (the entry's own word when the prototype has none).
OB_ROUTINE_REC* module_routine(OB_CLASS_ENTRY* entry, unsigned short module_id, unsigned short* routine_id)
{
    if (!entry || !entry->modules.lookup || module_id >= entry->modules.lookup->used)
        return nullptr;
    const OB_LOOKUP_ENTRY& e = entry->modules.lookup->entries[module_id];
    if (!(e.flags & OB_ENTRY_DECLARED))
        return nullptr;
    unsigned short id = e.decl;
    if (entry->protos && entry->record && e.data < entry->record->protos &&
        entry->protos[e.data].routine_id != OB_NO_INDEX)
        id = entry->protos[e.data].routine_id;
    if (id == OB_NO_INDEX)
        return nullptr;
    // ob_fetch_routine's look-up written out: it runs on every call.
    const OB_ROUTLIST* list = entry->routines;
    const unsigned index = id & OB_ROUTINE_INDEX_MASK;
    OB_ROUTINE_REC* r = list && index < list->used ? &list->records[index] : nullptr;
    if (!r || !r->header || r->header->state != 1)
        return nullptr;
    *routine_id = id;
    return r;
}

// Moves one argument into a local the push gave an initial value: that value is freed, the node
// taken over (a reference pack keeps only its pass mark).
void move_into_local(obthis* s, const OB_TYPES_VALUE_ROWS& rows, OB_LOOKUP_ENTRY* local, const unsigned long* arg)
{
    struct Node {
        unsigned long data;
        unsigned short flags;
        unsigned short type;
    };
    auto* node = reinterpret_cast<Node*>(&local->data);
    if (rows.free_node_value)
        rows.free_node_value(s, reinterpret_cast<OT_DATA_NODE*>(node));
    memcpy(node, arg, sizeof *node);
    node->flags = ob_argument_local_flags(node->flags);
}

// Whether a record found before is still the row of its routine id in the class's routine list
// (the list's records move when it grows) and still defined.
bool still_routine(const OB_CLASS_ENTRY* entry, const OB_MODULE_ROUTINE& found)
{
    const OB_ROUTLIST* list = entry ? entry->routines : nullptr;
    const unsigned index = found.routine_id & OB_ROUTINE_INDEX_MASK;
    return list && found.record && index < list->used && &list->records[index] == found.record &&
           found.record->header && found.record->header->state == 1;
}

[[gnu::always_inline]] inline long open_inst(obthis* s, OB_GROUP* group, OB_CLASS_ENTRY* entry,
                                             unsigned short module_id, const OB_MODULE_ROUTINE* found,
                                             const void* args, unsigned long count, unsigned long kind)
{
    unsigned short routine_id = OB_NO_INDEX;
    OB_ROUTINE_REC* record = nullptr;
    if (found && still_routine(entry, *found)) {
        record = found->record;
        routine_id = found->routine_id;
    } else {
        record = module_routine(entry, module_id, &routine_id);
    }
    if (!s || !record)
        return 0;
    const unsigned short group_id = group ? group->id : OB_NO_GROUP;
    const auto* nodes = static_cast<const unsigned long*>(args);
    // Arguments that all have a local go in with the push, which moves each into its local (over
    // the initial value of a local that does not take it at once).
    const OB_LOOKUP* image = record->locals.lookup;
    const bool in_place = nodes && count <= (image ? image->used : 0);
    const OB_FRAME_PUSH push = {group,
                                record,
                                s->lvalue_pool,
                                group_id,
                                ob_class_entry_id(entry),
                                routine_id,
                                kind,
                                count,
                                in_place ? nodes : nullptr,
                                count};
    if (in_place || !count)
        return ob_open_routine_frame(s, push) ? 1 : 0;
    OB_ROUTINE_INST* inst = ob_push_routine_frame(s, push);
    if (!inst)
        return 0;
    // More arguments than locals (or none given): as many as have a local are moved in before the
    // call fails.
    const OB_TYPES_VALUE_ROWS& rows = ob_types_value_rows();
    for (unsigned long i = 0; i < count; ++i) {
        OB_LOOKUP_ENTRY* local = ob_routine_local(inst, i);
        if (!local || !nodes) {
            ob_pop_routine(s);
            return 0;
        }
        move_into_local(s, rows, local, nodes + 2 * i);
    }
    s->routine_inst = inst;
    s->pcode = inst->pcode;
    s->pc = 0;
    s->routine_pool = inst->conpool;
    s->running_routine_record = record;
    return 1;
}

}  // namespace

QW_EXTERN_C_BEGIN

long QWAPI ob_open_routine_inst(obthis* s, OB_GROUP* group, OB_CLASS_ENTRY* entry, unsigned short module_id,
                                void* args, unsigned long count, unsigned long kind)
{
    try {
        return open_inst(s, group, entry, module_id, nullptr, args, count, kind);
    } catch (...) {
        return 0;
    }
}

long QWAPI ob_open_module_inst(obthis* s, OB_GROUP* group, OB_CLASS_ENTRY* entry, unsigned short module_id,
                               unsigned long kind)
{
    try {
        return open_inst(s, group, entry, module_id, nullptr, nullptr, 0, kind);
    } catch (...) {
        return 0;
    }
}

OB_MODULE_ROUTINE ob_module_routine(OB_CLASS_ENTRY* entry, unsigned short module_id)
{
    OB_MODULE_ROUTINE found = {nullptr, OB_NO_INDEX};
    found.record = module_routine(entry, module_id, &found.routine_id);
    return found;
}

long ob_open_found_routine_inst(obthis* s, OB_GROUP* group, OB_CLASS_ENTRY* entry, unsigned short module_id,
                                OB_MODULE_ROUTINE found, void* args, unsigned long count, unsigned long kind)
{
    try {
        return open_inst(s, group, entry, module_id, &found, args, count, kind);
    } catch (...) {
        return 0;
    }
}

void QWAPI ob_close_routine_inst(obthis* s)
{
    try {
        if (s)
            ob_close_routine_frame(s);
    } catch (...) {
    }
}

QW_EXTERN_C_END
