// Routine instances of a call: opening one pushes a routine frame for the routine a module id
// names, moves the call's arguments into its first locals and makes it the session's running
// routine (its p-code block from the start, its constant pool); closing pops the frame and gives
// the caller back the block, program counter and pool it had.
// Relies on the routine frames and routine lists of this folder.
#include "objects/types/types.h"

#include <string.h>

namespace {

constexpr unsigned short kPassMask = 0x00C0;
constexpr unsigned short kByReference = 0x0080;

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
    OB_ROUTINE_REC* r = ob_fetch_routine(entry, id, nullptr);
    if (!r || !r->header || r->header->state != 1)
        return nullptr;
    *routine_id = id;
    return r;
}

// Moves one argument into a local: the local's initial value is freed (a local the push left for
// its argument has none), the node taken over (a reference pack keeps only its pass mark).
void move_into_local(obthis* s, OB_LOOKUP_ENTRY* local, const unsigned long* arg, bool taken_over)
{
    struct Node {
        unsigned long data;
        unsigned short flags;
        unsigned short type;
    };
    auto* node = reinterpret_cast<Node*>(&local->data);
    if (const auto& rows = ob_types_value_rows(); rows.free_node_value && !(taken_over && ob_local_taken_over(*local)))
        rows.free_node_value(s, reinterpret_cast<OT_DATA_NODE*>(node));
    memcpy(node, arg, sizeof *node);
    if ((node->flags & kPassMask) == kByReference)
        node->flags = kByReference;
}

long open_inst(obthis* s, OB_GROUP* group, OB_CLASS_ENTRY* entry, unsigned short module_id, const void* args,
               unsigned long count, unsigned long kind)
{
    unsigned short routine_id = OB_NO_INDEX;
    OB_ROUTINE_REC* record = module_routine(entry, module_id, &routine_id);
    if (!s || !record)
        return 0;
    const unsigned short group_id = group ? group->id : OB_NO_GROUP;
    const auto* nodes = static_cast<const unsigned long*>(args);
    // Arguments that all have a local are moved in at once: the push leaves those locals to them.
    const unsigned long used = record->locals.lookup ? record->locals.lookup->used : 0;
    const bool taken_over = nodes && count <= used;
    OB_ROUTINE_INST* inst = ob_push_routine_frame(s, group, record, s->lvalue_pool, group_id, ob_class_entry_id(entry),
                                                  routine_id, kind, count, taken_over ? count : 0);
    if (!inst)
        return 0;
    for (unsigned long i = 0; i < count; ++i) {
        OB_LOOKUP_ENTRY* local = ob_routine_local(inst, i);
        if (!local || !nodes) {
            ob_pop_routine(s);
            return 0;
        }
        move_into_local(s, local, nodes + 2 * i, taken_over);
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
        return open_inst(s, group, entry, module_id, args, count, kind);
    } catch (...) {
        return 0;
    }
}

long QWAPI ob_open_module_inst(obthis* s, OB_GROUP* group, OB_CLASS_ENTRY* entry, unsigned short module_id,
                               unsigned long kind)
{
    try {
        return open_inst(s, group, entry, module_id, nullptr, 0, kind);
    } catch (...) {
        return 0;
    }
}

void QWAPI ob_close_routine_inst(obthis* s)
{
    try {
        if (!s)
            return;
        // The frame being popped saved what its caller was running.
        const OB_ROUTINE_FRAME* frame = s->top_frame;
        OB_PCODE_BLK* pcode = frame ? frame->pcode : nullptr;
        const unsigned long pc = frame ? frame->pc : 0;
        OB_CONPOOL* pool = frame ? frame->routine_pool : nullptr;
        void* record = frame ? frame->running_record : nullptr;
        s->routine_inst = ob_pop_routine(s);
        s->pcode = pcode;
        s->pc = pc;
        s->routine_pool = pool;
        s->running_routine_record = record;
    } catch (...) {
    }
}

QW_EXTERN_C_END
