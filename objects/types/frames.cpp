// The session's routine stack: a frame per call holds the routine instance (a copy of the routine
// record with locals of its own, made in the frame's own block) and the session state the caller
// restores when it is popped. Opening a call's routine instance pushes the frame of the routine a
// module id names, moves the call's arguments into its first locals and makes it the session's
// running routine (its p-code block from the start, its constant pool); closing it pops the frame
// and gives the caller back the block, program counter and pool it had. A call's open and close
// are each one pass, of the parts in call_frames.h, where the engine's call road makes them inline.
// Also the declaration side of routines: declaring one in a class, opening it for declaration so
// that its constants and locals go to its pools, and the access check of class members.
// Relies on the routine lists, the symbol blocks, the group table and the interpreter's rows.
#include "objects/types/types.h"
#include "objects/types/call_frames.h"
#include "objects/types/routine_parts.h"
#include "objects/groups/group_trace.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace qw::frames;

constexpr char kPushing[] = "Pushing Group_id = %d, Class_id = %04x, Mod_id = %d\n";
constexpr char kPopping[] = "Popping Group_id = %d, Class_id = %04x, Mod_id = %d\n";

// The parts of routine records that running frames keep (ob_frames_keep_routine_parts): each
// with its session and frame, freed when that frame is. Rare (a routine declared again or deleted
// while it runs), so a pop asks only the count.
struct KeptParts {
    obthis* s;
    const OB_ROUTINE_FRAME* frame;
    OB_ROUTINE_REC parts;
    long with_code;
};
std::mutex kept_lock;
std::vector<KeptParts> kept_parts;

// The pools of groups gone from a session while a frame ran their code
// (ob_frames_keep_group_pool): each freed once no frame of the session runs it, at the session's
// next return to level 0 (the whole call that ran it is over then) or with the routine stack.
struct KeptPool {
    obthis* s;
    qwstg_context* storage;
    qwstg_subpool* pool;
    unsigned short group_id;
};
std::vector<KeptPool> kept_pools;

// Whether the frame runs a routine of the group: of its id, or its code or constants in its pool.
bool runs_pool(const OB_ROUTINE_FRAME* frame, const qwstg_subpool* pool, unsigned short group_id)
{
    const OB_ROUTINE_INST* inst = frame ? frame->routine : nullptr;
    if (!inst)
        return false;
    return frame->group_id == group_id || (inst->pcode && qw::storage::pool_of(inst->pcode) == pool) ||
           (inst->conpool && qw::storage::pool_of(inst->conpool) == pool);
}

bool stack_runs_pool(const obthis* s, const qwstg_subpool* pool, unsigned short group_id)
{
    for (const shlist_node* n = s->routine_stack ? s->routine_stack->first : nullptr; n; n = n->next)
        if (runs_pool(static_cast<const OB_ROUTINE_FRAME*>(n->data), pool, group_id))
            return true;
    return false;
}

// Frees the session's kept pools that no frame runs (every one when `all`).
[[gnu::noinline]] void free_kept_pools(obthis* s, bool all)
{
    std::vector<KeptPool> going;
    {
        std::lock_guard<std::mutex> hold(kept_lock);
        for (size_t i = 0; i < kept_pools.size();)
            if (kept_pools[i].s == s && (all || !stack_runs_pool(s, kept_pools[i].pool, kept_pools[i].group_id))) {
                going.push_back(kept_pools[i]);
                kept_pools.erase(kept_pools.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                ++i;
            }
        kept_pool_count.store(kept_pools.size(), std::memory_order_relaxed);
    }
    for (const KeptPool& k : going)
        qwstg_free_pool(k.storage, k.pool);
}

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
    // The arguments go in with the push, which moves each into its local (over the initial value of
    // a local that does not take it at once). More arguments than locals (or none given) fail the
    // call before anything is pushed: the caller frees the values of a call that did not run, so
    // none of them may have gone into a frame that the failure frees.
    const OB_LOOKUP* image = record->locals.lookup;
    if (count && (!nodes || count > (image ? image->used : 0)))
        return 0;
    return open_frame(s, {group, record, s->lvalue_pool, group_id, ob_class_entry_id(entry), routine_id, kind,
                          count, nodes, count, entry, nullptr})
               ? 1
               : 0;
}

}  // namespace

namespace qw::frames {

std::atomic<unsigned long> kept_parts_count{0};
std::atomic<unsigned long> kept_pool_count{0};

[[gnu::noinline]] void free_kept_parts(obthis* s, const OB_ROUTINE_FRAME* frame)
{
    std::vector<KeptParts> going;
    {
        std::lock_guard<std::mutex> hold(kept_lock);
        for (size_t i = 0; i < kept_parts.size();)
            if (kept_parts[i].s == s && kept_parts[i].frame == frame) {
                going.push_back(kept_parts[i]);
                kept_parts.erase(kept_parts.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                ++i;
            }
        kept_parts_count.store(kept_parts.size(), std::memory_order_relaxed);
    }
    for (KeptParts& k : going)
        ob_free_routine_parts(s, &k.parts, k.with_code);
}

void move_arguments_in(obthis* s, OB_ROUTINE_INST* inst, const OB_LOOKUP* image, const unsigned long* args,
                       unsigned long count)
{
    const OB_TYPES_VALUE_ROWS& rows = ob_types_value_rows();
    OB_LOOKUP_ENTRY* locals = inst->locals.lookup->entries;
    for (unsigned long i = 0; i < count; ++i) {
        if (ob_local_taken_over(image->entries[i]))
            continue;
        auto* node = reinterpret_cast<OT_DATA_NODE*>(&locals[i].data);
        if (rows.free_node_value)
            rows.free_node_value(s, node);
        take_argument(locals[i], &args[2 * i]);
    }
}

[[gnu::noinline]] OB_ROUTINE_INST* traced_push(obthis* s, FramePush p)
{
    ObTraceScope scope(s, OB_TRACE_DECLARATIONS, "ob_push_routine");
    OB_GTRACE(s, OB_TRACE_DECLARATIONS, kPushing, p.group_id, p.class_id, p.routine_id);
    return push_frame(s, p);
}

[[gnu::noinline]] OB_ROUTINE_INST* traced_pop(obthis* s)
{
    ObTraceScope scope(s, OB_TRACE_DECLARATIONS, "ob_pop_routine");
    return pop_frame(s, [s](const OB_ROUTINE_FRAME* frame) {
        OB_GTRACE(s, OB_TRACE_DECLARATIONS, kPopping, frame->group_id, frame->class_id, frame->routine_id);
    });
}

}  // namespace qw::frames


OB_ROUTINE_FRAME* ob_unlink_routine_frame(obthis* s) { return s ? unlink_last_frame(s->routine_stack) : nullptr; }

long ob_relink_routine_frame(obthis* s, OB_ROUTINE_FRAME* frame)
{
    if (!s || !frame || !ensure_stack(s))
        return 0;
    link_frame(s->routine_stack, frame);
    return 1;
}

QW_EXTERN_C_BEGIN

OB_ROUTINE_INST* QWAPI ob_push_routine(obthis* s, OB_ROUTINE_REC* record, qwstg_subpool* pool,
                                       unsigned short group_id, unsigned short class_id,
                                       unsigned short routine_id, unsigned long word1, unsigned long word2)
{
    try {
        if (!s || !record)
            return nullptr;
        OB_GROUP* group = group_id == OB_NO_GROUP ? nullptr : ob_types_group(s, group_id);
        const FramePush push = {group, record, pool, group_id, class_id, routine_id, word1, word2, nullptr, 0, nullptr, nullptr};
        return sh_dbg_wanted(s->trace) ? traced_push(s, push) : push_frame(s, push);
    } catch (...) {
        return nullptr;
    }
}

OB_ROUTINE_INST* QWAPI ob_pop_routine(obthis* s)
{
    try {
        if (!s)
            return nullptr;
        return sh_dbg_wanted(s->trace) ? traced_pop(s) : untraced_pop(s);
    } catch (...) {
        return nullptr;
    }
}

void QWAPI ob_free_routine_frames(obthis* s)
{
    if (!s || !s->routine_stack)
        return;
    const OB_TYPES_VALUE_ROWS& rows = ob_types_value_rows();
    while (OB_ROUTINE_FRAME* frame = unlink_last_frame(s->routine_stack))
        free_frame(s, frame, rows);
    shlist_delete(s->routine_stack);
    s->routine_stack = nullptr;
    s->top_frame = nullptr;
    if (kept_pool_count.load(std::memory_order_relaxed))
        free_kept_pools(s, true);
}

long ob_frames_keep_routine_parts(obthis* s, const OB_ROUTINE_REC* r, long with_code)
{
    try {
        if (!s || !r || !s->routine_stack)
            return 0;
        // The outermost frame running the parts closes last of those that run them.
        for (const shlist_node* n = s->routine_stack->first; n; n = n->next) {
            const auto* frame = static_cast<const OB_ROUTINE_FRAME*>(n->data);
            const OB_ROUTINE_INST* inst = frame ? frame->routine : nullptr;
            if (!inst || !((r->conpool && inst->conpool == r->conpool) ||
                           (with_code && r->pcode && inst->pcode == r->pcode)))
                continue;
            std::lock_guard<std::mutex> hold(kept_lock);
            kept_parts.push_back({s, frame, *r, with_code});
            kept_parts_count.store(kept_parts.size(), std::memory_order_relaxed);
            return 1;
        }
        return 0;
    } catch (...) {
        return 0;  // the parts are freed at once, as before
    }
}

long ob_frames_keep_group_pool(obthis* s, qwstg_context* storage, qwstg_subpool* pool, unsigned short group_id)
{
    try {
        if (!s || !storage || !pool || !stack_runs_pool(s, pool, group_id))
            return 0;
        std::lock_guard<std::mutex> hold(kept_lock);
        kept_pools.push_back({s, storage, pool, group_id});
        kept_pool_count.store(kept_pools.size(), std::memory_order_relaxed);
        return 1;
    } catch (...) {
        return 0;  // the pool is freed at once, as before
    }
}

void ob_frames_free_kept_pools(obthis* s)
{
    if (s && kept_pool_count.load(std::memory_order_relaxed)) [[unlikely]]
        free_kept_pools(s, false);
}

unsigned short QWAPI ob_rout_declare(obthis* s, OB_GROUP* group, OB_CLASS_ENTRY* entry, const char* name,
                                     const char* alias, long is_event, long external, unsigned short proto,
                                     unsigned long value, unsigned short* routine_id, qwstg_subpool* pool,
                                     long with_code, unsigned long* status)
{
    unsigned long local = 0;
    unsigned long& st = status ? *status : local;
    try {
        st = OB_SYM_POOL_REFUSED;
        if (routine_id)
            *routine_id = OB_NO_INDEX;
        if (!s || !entry || !name || !entry->modules.lookup)
            return OB_NO_INDEX;
        ObTraceScope scope(s, OB_TRACE_DECLARATIONS, "ob_rout_declare");
        (void)group;
        (void)alias;
        const std::string key = is_event && name[0] != '+' ? std::string("+") + name : std::string(name);
        unsigned long sym = OB_SYM_OK;
        const unsigned short module = ob_looksym_declare(s, &entry->modules, key.c_str(), &sym);
        if (module == OB_NO_INDEX) {
            st = sym == OB_SYM_DUPLICATE ? OB_SYM_DUPLICATE : OB_SYM_POOL_REFUSED;
            return OB_NO_INDEX;
        }
        ob_class_tables_changed();
        OB_LOOKUP_ENTRY& e = entry->modules.lookup->entries[module];
        e.data = value;
        e.flags = OB_TYPE_ENTRY_FLAGS;
        e.type = OB_NO_CLASS;
        unsigned short id = OB_NO_INDEX;
        if (!external) {
            const unsigned short existing =
                entry->protos && entry->record && proto < entry->record->protos ? entry->protos[proto].routine_id
                                                                               : OB_NO_INDEX;
            if (existing != OB_NO_INDEX && entry->routines &&
                (existing & OB_ROUTINE_INDEX_MASK) < entry->routines->used) {
                ob_reuse_routine(s, entry->routines, existing, proto, pool, with_code);
                id = existing;
            } else {
                id = ob_add_routine(s, entry->routines, is_event, proto, pool);
                if (id == OB_NO_INDEX)
                    return OB_NO_INDEX;
            }
        }
        // The declaration word keeps the routine id, so that the routine can be opened before
        // the class's prototypes are processed.
        e.decl = id;
        if (routine_id)
            *routine_id = id;
        st = OB_SYM_OK;
        return module;
    } catch (...) {
        st = OB_SYM_POOL_REFUSED;
        return OB_NO_INDEX;
    }
}

long QWAPI ob_open_routine(obthis* s, OB_GROUP*, OB_CLASS_ENTRY* entry, unsigned short module_id)
{
    if (!s || !entry || !entry->modules.lookup || module_id >= entry->modules.lookup->used)
        return 0;
    const OB_LOOKUP_ENTRY& e = entry->modules.lookup->entries[module_id];
    if (!(e.flags & OB_ENTRY_DECLARED))
        return 0;
    unsigned short id = e.decl;
    if (entry->protos && entry->record && e.data < entry->record->protos &&
        entry->protos[e.data].routine_id != OB_NO_INDEX)
        id = entry->protos[e.data].routine_id;
    long is_event = 0;
    OB_ROUTINE_REC* r = id == OB_NO_INDEX ? nullptr : ob_fetch_routine(entry, id, &is_event);
    if (!r || !r->header || r->header->state != 1)
        return 0;
    s->decl_routine = r;
    s->decl_routine_pool = r->conpool;
    return 1;
}

void QWAPI ob_close_routine(obthis* s)
{
    if (!s)
        return;
    s->decl_routine = nullptr;
    s->decl_routine_pool = nullptr;
}

unsigned short QWAPI ob_local_var_declare(obthis* s, const char* name, unsigned short type, unsigned short flags,
                                          unsigned long* status)
{
    if (!s)
        return OB_NO_INDEX;
    OB_SYMBLOCK* block = s->decl_routine ? &s->decl_routine->locals
                                         : s->current_group ? s->current_group->shared_symbols : nullptr;
    // A routine's locals are part of its declaration (frames made for the routine before read
    // otherwise: reuse_frame_block).
    if (s->decl_routine)
        ob_declarations_changed();
    return ob_var_declare(s, block, name, flags, 0, type, status);
}

unsigned short QWAPI ob_local_array_declare(obthis* s, const char* name, unsigned short type,
                                            unsigned short flags, const void* bounds, unsigned long* status)
{
    if (!s)
        return OB_NO_INDEX;
    OB_SYMBLOCK* block = s->decl_routine ? &s->decl_routine->locals
                                         : s->current_group ? s->current_group->shared_symbols : nullptr;
    if (s->decl_routine)
        ob_declarations_changed();
    return ob_array_declare(s, block, name, flags, 0, type, bounds, status);
}

long QWAPI ob_is_class_member_accessable(obthis*, long access, long context, long other_group, long extra)
{
    // Kind 0 sees every level; kind 1 too, unless the member's class lies in another group (then
    // as kind 2); kind 2 all but levels 1 and 3 (3 with the extra flag); kind 3 only level 0.
    if (context == 1 && !other_group)
        return 1;
    switch (context) {
    case 0:
        return 1;
    case 1:
    case 2:
        return access == 1 || (access == 3 && !extra) ? 0 : 1;
    case 3:
        return access == 0 ? 1 : 0;
    default:
        return 0;
    }
}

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
            close_frame(s);
    } catch (...) {
    }
}

QW_EXTERN_C_END
