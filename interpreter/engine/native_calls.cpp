// Script code run from native code: a script function called with plain values (the grid engine's
// expressions call application functions so), a compiled expression evaluated to its value, and
// the trace line of such calls. Results in the session's lvalue sub-pool belong to the caller.
// Relies on routine execution, the engine, the current-group stack and the call interface.
#include "interpreter/interpreter.h"

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kTraceRoutines = 30;
constexpr size_t kTimeSize = 12;  // a date, time or datetime value
constexpr unsigned long kArgsInPlace = 8;  // a function call's arguments kept without a heap block

std::string upper(const char* text)
{
    std::string t = text ? text : "";
    if (!t.empty())
        CharUpperBuffA(t.data(), static_cast<DWORD>(t.size()));
    return t;
}

// A value node for an argument given by address (null for a null argument), its data copied into
// the lvalue sub-pool.
OT_DATA_NODE argument(obthis* s, unsigned short type, const void* value)
{
    OT_DATA_NODE n = {0, OT_FLAGS_APART, type};
    if (!value) {
        n.flags |= OT_FLAG_NULL;
        return n;
    }
    if (type == OT_TYPE_BOOL) {  // a 32-bit value, kept in the node
        n.data = *static_cast<const long*>(value) != 0;
        n.flags = OT_FLAGS_INLINE32;
        return n;
    }
    void* copy = nullptr;
    switch (type) {
    case OT_TYPE_DOUBLE:
    case OT_TYPE_LONGLONG:
        copy = qwstg_alc(s->storage, 8, s->lvalue_pool);
        if (copy)
            memcpy(copy, value, 8);
        break;
    case OT_TYPE_STRING:
        copy = ob_dup_string(s, static_cast<const char*>(value));
        break;
    case OT_TYPE_DATE:
    case OT_TYPE_TIME:
    case OT_TYPE_DATETIME:
        copy = qwstg_alc(s->storage, kTimeSize, s->lvalue_pool);
        if (copy)
            memcpy(copy, value, kTimeSize);
        break;
    default:
        break;  // not passed by native callers
    }
    ot_node_set_ptr(&n, copy);
    if (!copy)
        n.flags |= OT_FLAG_NULL;
    return n;
}

// A double, longlong or decimal value of a node gets a block of its own (style apart).
void own_block(obthis* s, OT_DATA_NODE* n)
{
    if (ot_node_is_array(n))
        return;
    size_t bytes = 0;
    if (n->type == OT_TYPE_DOUBLE || n->type == OT_TYPE_LONGLONG)
        bytes = 8;
    else if (n->type == OT_TYPE_DEC)
        bytes = sizeof(PSH_DEC);
    if (!bytes)
        return;
    void* copy = nullptr;
    if (!ot_node_is_null(n))
        if (const void* value = ot_get_valptr(s, n))
            if ((copy = qwstg_alc(s->storage, bytes, s->lvalue_pool)) != nullptr)
                memcpy(copy, value, bytes);
    ot_node_set_ptr(n, copy);
    n->flags = static_cast<unsigned short>(OT_FLAGS_APART | (n->flags & OT_FLAG_NULL));
}

}  // namespace

extern "C" {

void QWAPI ot_dbg_funccall(obthis* s, const char* text, OB_GROUP* group, unsigned short class_id,
                           const char* routine)
{
    if (!s || !s->trace || !sh_dbg_query(s->trace, kTraceRoutines))
        return;
    const char* class_name = group ? ob_type_slot_name(s, group, class_id) : nullptr;
    const char* entry = group ? ob_get_group_name(s, group->id) : nullptr;
    rt_trace(s, kTraceRoutines, "%s %s for class %s, lib entry %s\n", text ? text : "", upper(routine).c_str(),
             upper(class_name).c_str(), upper(entry).c_str());
}

OT_DATA_NODE* QWAPI ot_func_call(obthis* s, OB_FUNCCALL_INFO* call, void** values)
{
    if (!s || !call)
        return nullptr;
    try {
        OB_GROUP* g = call->group_id == OB_NO_GROUP ? nullptr : ob_get_group(s, call->group_id);
        unsigned short class_id = call->class_id;
        OB_CLASS_ENTRY* e = g ? ob_get_class_entry(s, &g, &class_id) : nullptr;
        if (!e || !e->record || !e->protos)
            return nullptr;
        // The routine's prototype by its module index, and the vtable id it runs under.
        const OB_PROTO* proto = nullptr;
        for (unsigned short i = 0; i < e->record->protos && !proto; ++i)
            if (e->protos[i].module_id == call->module_id)
                proto = &e->protos[i];
        if (!proto)
            return nullptr;
        // The argument nodes in place for the usual few, on the heap beyond them.
        OT_DATA_NODE in_place[kArgsInPlace];
        std::vector<OT_DATA_NODE> on_heap;
        OT_DATA_NODE* args = in_place;
        if (call->arg_count > kArgsInPlace) {
            on_heap.resize(call->arg_count);
            args = on_heap.data();
        }
        for (unsigned long i = 0; i < call->arg_count; ++i)
            args[i] = argument(s, call->arg_types ? call->arg_types[i] : static_cast<unsigned short>(OT_TYPE_ANY),
                               values ? values[i] : nullptr);
        const unsigned long handle = (static_cast<unsigned long>(class_id) << 16) | g->id;
        // The routine lines only while the session's channel may write one (its state word read
        // in place: every query answers 0 otherwise).
        if (sh_dbg_wanted(s->trace))
            ot_dbg_funccall(s, "Executing RF function", g, class_id, call->name);
        // The routine takes the arguments over as its locals.
        const long result = rtRoutineExec(s, handle, nullptr, RT_BY_CLASS, 1, call->arg_count ? args : nullptr,
                                          call->arg_count, proto->vtable_id, 0, 1);
        if (sh_dbg_wanted(s->trace))
            ot_dbg_funccall(s, "End RF function", g, class_id, call->name);
        if (result != RT_RAN && result != RT_NOTHING_RAN)
            return nullptr;
        OT_RETURN_VAL* slot = ot_take_return_val(s, nullptr);
        if (!slot)
            return nullptr;
        own_block(s, &slot->node);
        return &slot->node;
    } catch (...) {
        return nullptr;
    }
}

OT_DATA_NODE* QWAPI ot_eval_expr(obthis* s, OB_GROUP* group, OB_CLASS_ENTRY* class_entry, OB_PCODE_BLK* block,
                                 OT_DATA_NODE* out)
{
    if (!s || !block)
        return nullptr;
    try {
        s->halt = 0;
        ob_push_current_group(s, group);
        ++s->call_depth;
        const unsigned long depth = ot_stack_depth(s);
        // While a debug session runs, the expression sees the current object.
        const bool with_instance = (s->breakpoints || s->watchpoints) && s->routine_stack;
        ob_set_curr_rtinst_and_return(s, with_instance ? s->instance : nullptr);
        const unsigned long result = rt_execute_pcode(s, class_entry, block);
        ob_unset_curr_rtinst_and_return(s);
        ob_pop_current_group(s, 1);
        --s->call_depth;
        if (result != RT_EXEC_OK || ot_stack_depth(s) <= depth) {
            if (ot_stack_depth(s) > depth)
                s->stack_top = s->stack_base + depth;
            return nullptr;
        }
        OT_STACK_ENTRY* top = ot_stack_pop(s);
        own_block(s, &top->node);
        if (out)
            *out = top->node;
        return &top->node;
    } catch (...) {
        return nullptr;
    }
}

}  // extern "C"
