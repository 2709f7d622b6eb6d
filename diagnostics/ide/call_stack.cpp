// The debugger's walk along the call stack of a stopped session: popping a frame makes the session
// look as it does in the caller (its routine instance and routine, code position, lines, class,
// group and current object), so that the variable queries and the stack location answer for the
// frame being viewed; pushing puts the last popped frame back exactly as it was. Nothing runs
// between a pop and its push. Also the stack location of the innermost routine.
//
// Relies on the routine frames of the types layer (each keeps the routine's ids and what its
// caller was running), the current-instance stack and the line tables of the interpreter.
#include "diagnostics/ide/results.h"

#include "interpreter/interpreter.h"

namespace {

// One popped frame: the session words the pop changed, each named after the session field it
// saves, in the order the debugger's tools know.
struct OB_SAVED_FRAME {
    OB_ROUTINE_FRAME* frame;  // the innermost frame, taken off the routine stack
    OB_ROUTINE_INST* routine_inst;
    void* running_routine_record;
    unsigned long runtime_word;  // reserved: the window layer keeps no word per frame
    void* group_stack_top;       // reserved: a call makes its group current without the stack
    OB_GROUP* current_group;
    OB_RTINST* instance;
    void* current_array;
    OT_RETURN_VAL* return_slot;  // the three words of the innermost call, cleared by the pop
    OT_RETURN_VAL* returned_slot;
    unsigned long arg_count;
    shlist_node* instance_top;  // the current-instance record let go, or null
    unsigned long class_handle;
    unsigned long pc;
    OB_PCODE_BLK* pcode;
    OB_ROUTINE_FRAME* top_frame;  // the three frame words
    OB_CONPOOL* routine_pool;
    unsigned long current_group_id;
    unsigned long line_index;
    unsigned long debug_line;
    unsigned long trace_line;
};
static_assert(sizeof(OB_SAVED_FRAME) == 84, "OB_SAVED_FRAME is 21 words");

OB_ROUTINE_FRAME* innermost(const obthis* s)
{
    const shlist* stack = s->routine_stack;
    return stack && stack->last ? static_cast<OB_ROUTINE_FRAME*>(stack->last->data) : nullptr;
}

bool pop_frame(obthis* s)
{
    OB_ROUTINE_FRAME* frame = innermost(s);
    if (!frame)
        return false;
    if (!s->saved_frames && !(s->saved_frames = shlist_new(s->storage, s->session_pool)))
        return false;
    auto* saved = static_cast<OB_SAVED_FRAME*>(qwstg_alc(s->storage, sizeof(OB_SAVED_FRAME), s->session_pool));
    if (!saved)
        return false;
    *saved = {frame,
              s->routine_inst,
              s->running_routine_record,
              0,
              nullptr,
              s->current_group,
              s->instance,
              s->current_array,
              s->return_slot,
              s->returned_slot,
              s->arg_count,
              nullptr,
              s->class_handle,
              s->pc,
              s->pcode,
              s->top_frame,
              s->routine_pool,
              s->current_group_id,
              s->line_index,
              s->debug_line,
              s->trace_line};
    if (!shlist_insert(s->saved_frames, saved)) {
        qwstg_fee(s->storage, saved);
        return false;
    }
    ob_unlink_routine_frame(s);
    saved->instance_top = ob_rtinst_stack_lower(s);
    s->return_slot = nullptr;
    s->returned_slot = nullptr;
    s->arg_count = 0;
    if (s->call_depth > 0)
        --s->call_depth;

    // The caller: its frame is the innermost now; what it was running when it made the call was
    // saved in the frame just taken off.
    OB_ROUTINE_FRAME* caller = innermost(s);
    s->top_frame = caller;
    s->routine_inst = caller ? caller->routine : nullptr;
    s->running_routine_record = frame->running_record;
    s->routine_pool = frame->routine_pool;
    OB_GROUP* group = caller && caller->group_id != OB_NO_GROUP ? ob_get_group(s, caller->group_id) : nullptr;
    s->current_group = group;
    s->current_group_id = group ? group->id : OB_NO_GROUP;
    if (caller) {
        s->class_handle = frame->class_handle;
        s->pc = frame->pc;
        s->pcode = frame->pcode;
        s->line_index = frame->line;
        s->debug_line = frame->debug_line;
        s->trace_line = frame->trace_line;
    }
    return true;
}

bool push_frame(obthis* s)
{
    shlist* list = s->saved_frames;
    auto* saved = list && list->last ? static_cast<OB_SAVED_FRAME*>(list->last->data) : nullptr;
    if (!saved)
        return false;
    if (!ob_relink_routine_frame(s, saved->frame))
        return false;
    ob_init_obinst_ref_list(s);
    ob_rtinst_stack_raise(s, saved->instance_top);
    s->routine_inst = saved->routine_inst;
    s->running_routine_record = saved->running_routine_record;
    s->current_group = saved->current_group;
    s->current_group_id = static_cast<unsigned short>(saved->current_group_id);
    s->instance = saved->instance;
    s->current_array = saved->current_array;
    s->return_slot = saved->return_slot;
    s->returned_slot = saved->returned_slot;
    s->arg_count = saved->arg_count;
    s->class_handle = saved->class_handle;
    s->pc = saved->pc;
    s->pcode = saved->pcode;
    s->top_frame = saved->top_frame;
    s->routine_pool = saved->routine_pool;
    s->line_index = saved->line_index;
    s->debug_line = saved->debug_line;
    s->trace_line = saved->trace_line;
    ++s->call_depth;
    shlist_get_last(list);
    shlist_remove(list);
    qwstg_fee(s->storage, saved);
    return true;
}

}  // namespace

extern "C" {

long QWAPI ob_dbg_pop_call_stack_ntimes(obthis* s, unsigned long n)
{
    try {
        if (!s)
            return 0;
        for (unsigned long i = 0; i < n; ++i)
            if (!pop_frame(s))
                return 0;
        return 1;
    } catch (...) {
        return 0;
    }
}

long QWAPI ob_dbg_push_call_stack_ntimes(obthis* s, unsigned long n)
{
    try {
        if (!s)
            return 0;
        for (unsigned long i = 0; i < n; ++i)
            if (!push_frame(s))
                return 0;
        return 1;
    } catch (...) {
        return 0;
    }
}

void ob_dbg_restore_call_stack(obthis* s)
{
    shlist* list = s ? s->saved_frames : nullptr;
    if (!list)
        return;
    while (list->last) {
        if (push_frame(s))
            continue;
        // A frame the stack could not take back (no memory for the stack itself): its record goes.
        auto* saved = static_cast<OB_SAVED_FRAME*>(list->last->data);
        shlist_get_last(list);
        shlist_remove(list);
        qwstg_fee(s->storage, saved);
    }
    shlist_delete(list);
    s->saved_frames = nullptr;
}

OB_STACK_LOCATION* QWAPI ob_get_current_stack_location(obthis* s)
{
    try {
        OB_ROUTINE_FRAME* frame = s ? innermost(s) : nullptr;
        if (!frame || !frame->routine)
            return nullptr;
        // The routine's prototype in its class gives the vtable id.
        OB_GROUP* group = frame->group_id != OB_NO_GROUP ? ob_get_group(s, frame->group_id) : nullptr;
        unsigned short class_id = frame->class_id;
        OB_CLASS_ENTRY* entry = group ? ob_get_class_entry(s, &group, &class_id) : nullptr;
        const OB_ROUTINE_HEADER* header = frame->routine->header;
        unsigned short vtable_id = OB_NO_INDEX;
        if (entry && entry->protos && entry->record && header && header->proto < entry->record->protos)
            vtable_id = entry->protos[header->proto].vtable_id;
        auto* location = qw::ide::result_record<OB_STACK_LOCATION>(s);
        if (!location)
            return nullptr;
        location->classHandle = ob_make_class_hndl(frame->group_id, frame->class_id);
        location->vtableId = vtable_id;
        location->line = static_cast<unsigned long>(rt_get_current_line(s));
        location->reserved2 = 0;
        location->session = s;
        return location;
    } catch (...) {
        return nullptr;
    }
}

}  // extern "C"
