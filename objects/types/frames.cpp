// The session's routine stack: a frame per call holds the routine instance (a copy of the routine
// record with locals of its own, made in the frame's own block) and the session state the caller
// restores when it is popped. Opening a call's routine instance pushes the frame of the routine a
// module id names, moves the call's arguments into its first locals and makes it the session's
// running routine (its p-code block from the start, its constant pool); closing it pops the frame
// and gives the caller back the block, program counter and pool it had. A call's open and close
// are each one pass of this file.
// Also the declaration side of routines: declaring one in a class, opening it for declaration so
// that its constants and locals go to its pools, and the access check of class members.
// Relies on the routine lists, the symbol blocks, the group table and the interpreter's rows.
#include "objects/types/types.h"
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

// What a frame is pushed for: the routine record and its group (null for none), the pool of blocks
// too large for the session's spare frames, the routine's ids, the opener's two words, and the
// call's `count` argument nodes (two words each, the value and then the flags and the type; null
// for none).
struct OB_FRAME_PUSH {
    OB_GROUP* group;
    OB_ROUTINE_REC* record;
    qwstg_subpool* pool;
    unsigned short group_id;
    unsigned short class_id;
    unsigned short routine_id;
    unsigned long word1;
    unsigned long word2;
    const unsigned long* args;
    unsigned long count;
};

constexpr char kPushing[] = "Pushing Group_id = %d, Class_id = %04x, Mod_id = %d\n";
constexpr char kPopping[] = "Popping Group_id = %d, Class_id = %04x, Mod_id = %d\n";

// The execution level whose starting depth a pop may return to (none: depth 0 only).
long level_depth(const obthis* s)
{
    return s->levels && s->level_count ? s->levels[s->level_count - 1].call_depth : 0;
}

// A call's frame, its node on the session's routine stack, its routine instance and the
// instance's own locals lookup with its entries (as ob_make_routine_inst makes them) in one block:
// a call takes one block at its push and gives it back at its pop, and the routine stack takes no
// node of its own. The frame comes first, so that the block and its frame are one address.
// The instance's header is the block's own too: the routine list moves its headers when it grows,
// which it may do while the routine runs (a routine declared in its class meanwhile).
struct FrameBlock {
    OB_ROUTINE_FRAME frame;
    shlist_node node;
    OB_ROUTINE_INST inst;
    OB_ROUTINE_HEADER header;
    OB_LOOKUP lookup;
    OB_LOOKUP_ENTRY entries[1];  // as many as the record's lookup uses
};
static_assert(offsetof(FrameBlock, frame) == 0, "a frame block starts with its frame");

FrameBlock* block_of(OB_ROUTINE_FRAME* frame) { return reinterpret_cast<FrameBlock*>(frame); }

// The blocks of frames with few locals are the session's spare blocks, of the heap and not of
// its storage: a call then takes no block of the session's storage (whose counts stand as they
// were without the call) and, once the session has made a call as deep before, none of the heap.
// A frame made so says so in its reserved word, and its pop gives the block back. The spares are
// a chain (each block's first word the next, its second the length of the chain from it), freed
// with the session record.
constexpr unsigned short kSpareBlock = 0x5346;
constexpr unsigned long kSpareLocals = 24;
constexpr size_t kSpareBytes = offsetof(FrameBlock, entries) + kSpareLocals * OB_LOOKUP_ENTRY_SIZE;
constexpr uintptr_t kSpareKept = 64;

void* take_spare(obthis* s)
{
    if (auto** spare = static_cast<void**>(s->spare_frames)) {
        s->spare_frames = spare[0];
        return spare;
    }
    return malloc(kSpareBytes);
}

void give_back_spare(obthis* s, void* block)
{
    auto** chain = static_cast<void**>(s->spare_frames);
    const uintptr_t length = chain ? reinterpret_cast<uintptr_t>(chain[1]) : 0;
    if (length >= kSpareKept) {
        free(block);
        return;
    }
    auto** b = static_cast<void**>(block);
    b[0] = chain;
    b[1] = reinterpret_cast<void*>(length + 1);
    s->spare_frames = b;
}

// An argument's node taken over by its local: the value, then the flags and the type as one
// word, as the routine's first pushes of its locals read them (two half-word stores there would
// hold up the read that follows them at once).
[[gnu::always_inline]] inline void take_argument(OB_LOOKUP_ENTRY& local, const unsigned long* arg)
{
    local.data = arg[0];
    // Most arguments keep their flags as they are: only a reference pack's change, out of the way.
    unsigned long shape = arg[1];
    const unsigned short flags = ob_argument_local_flags(static_cast<unsigned short>(shape));
    if (flags != static_cast<unsigned short>(shape)) [[unlikely]]
        shape = (shape & 0xFFFF0000ul) | flags;
    static_assert(offsetof(OB_LOOKUP_ENTRY, type) == offsetof(OB_LOOKUP_ENTRY, flags) + 2,
                  "an entry's flags and type are one word");
    memcpy(&local.flags, &shape, sizeof shape);
}

// What copy_entries saw on the way: a local that gets an initial value, an argument whose local
// does not take it at once (it is moved in over the initial value after the push).
enum : unsigned { kSomeInitial = 1, kSomeArgumentLeft = 2 };

// The record's locals, entry by entry: a routine has a handful, for which the C runtime's copy
// (a call, under the emulation layer a slow one) costs more than the copy (this file is built
// without the compiler's turning of such loops into that call).
// The first `count` locals that ob_local_taken_over allows take the call's argument nodes (two
// words each: the value, then the flags and the type) in place of the image's value; a reference
// pack keeps only its pass mark.
[[gnu::always_inline]] inline unsigned copy_entries(OB_LOOKUP_ENTRY* to, const OB_LOOKUP_ENTRY* from,
                                                    unsigned long used, const unsigned long* args,
                                                    unsigned long count)
{
    unsigned seen = 0;
    for (unsigned long i = 0; i < used; ++i) {
        to[i] = from[i];
        if (i < count && ob_local_taken_over(from[i])) {
            take_argument(to[i], &args[2 * i]);
            continue;
        }
        if (i < count)
            seen |= kSomeArgumentLeft;
        if (ob_local_gets_initial_value(from[i], i, 0))
            seen |= kSomeInitial;
    }
    return seen;
}

// Moves the arguments the copy left into their locals: each local's initial value is freed, the
// argument's node taken over (a reference pack keeps only its pass mark).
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

// The block of a call's frame: the routine instance a copy of the record with its lookup and
// entries copied into the block, the arguments moved into the locals that take them at once, the
// other locals given their initial values for the group. The push fills the frame's words; `left`
// says whether arguments are left for it to move in.
[[gnu::always_inline]] inline FrameBlock* make_frame_block(obthis* s, OB_GROUP* group, OB_ROUTINE_REC* record,
                                                           qwstg_subpool* pool, const unsigned long* args,
                                                           unsigned long count, bool& left)
{
    const OB_LOOKUP* image = record->locals.lookup;
    const unsigned long used = image ? image->used : 0;
    const bool spare = used <= kSpareLocals;
    auto* b = static_cast<FrameBlock*>(
        spare ? take_spare(s) : qwstg_alc(s->storage, offsetof(FrameBlock, entries) + used * OB_LOOKUP_ENTRY_SIZE, pool));
    if (!b)
        return nullptr;
    b->frame.reserved = spare ? kSpareBlock : 0;
    OB_ROUTINE_INST* inst = &b->inst;
    static_cast<OB_ROUTINE_REC&>(*inst) = *record;
    if (record->header) {
        b->header = *record->header;
        inst->header = &b->header;
    }
    left = false;
    if (image) {
        // The copy ob_lookup_copy makes: the record's lookup with entries of its own.
        b->lookup = *image;
        b->lookup.capacity = used;
        b->lookup.allocated = static_cast<unsigned short>(used * OB_LOOKUP_ENTRY_SIZE);
        b->lookup.entries = used ? b->entries : nullptr;
        inst->locals.lookup = &b->lookup;
        // A call whose locals are all its arguments' has none to give.
        const unsigned seen = used ? copy_entries(b->entries, image->entries, used, args, args ? count : 0) : 0;
        if (seen & kSomeInitial)
            ob_init_routine_locals(s, group, &inst->locals, inst, args ? count : 0);
        left = (seen & kSomeArgumentLeft) != 0;
    }
    return b;
}

// Whether a local's node holds a value stored apart: not null (bit 0) and of storage style 3, the
// nodes of which alone the interpreter's free has anything to give back.
constexpr unsigned short kNullFlag = 0x0001u;
constexpr unsigned short kStyleApart = 0x0C00u;
inline bool holds_apart(const OB_LOOKUP_ENTRY& e) { return (e.flags & (OB_STYLE_BITS | kNullFlag)) == kStyleApart; }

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
std::atomic<unsigned long> kept_count{0};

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
std::atomic<unsigned long> kept_pool_count{0};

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
        kept_count.store(kept_parts.size(), std::memory_order_relaxed);
    }
    for (KeptParts& k : going)
        ob_free_routine_parts(s, &k.parts, k.with_code);
}

// Frees the values of the frame's locals (ob_symblock_free_values' work, without its call for
// each frame) and the frame's block. With the row for values held apart, a local that holds
// nothing apart (a long, a null) costs no call.
[[gnu::always_inline]] inline void free_frame(obthis* s, OB_ROUTINE_FRAME* frame, const OB_TYPES_VALUE_ROWS& rows)
{
    const OB_LOOKUP* l = frame->routine ? frame->routine->locals.lookup : nullptr;
    if (l && l->entries) {
        if (rows.free_held_value) {
            for (unsigned long i = 0; i < l->used; ++i)
                if (OB_LOOKUP_ENTRY& e = l->entries[i]; holds_apart(e) && ob_variable_value_freed(e))
                    rows.free_held_value(s, reinterpret_cast<OT_DATA_NODE*>(&e.data));
        } else if (rows.free_node_value) {
            for (unsigned long i = 0; i < l->used; ++i)
                if (OB_LOOKUP_ENTRY& e = l->entries[i]; ob_variable_value_freed(e))
                    rows.free_node_value(s, reinterpret_cast<OT_DATA_NODE*>(&e.data));
        }
    }
    if (kept_count.load(std::memory_order_relaxed)) [[unlikely]]
        free_kept_parts(s, frame);
    if (frame->reserved == kSpareBlock)
        give_back_spare(s, frame);
    else
        qwstg_fee(s->storage, frame);
}

// The routine stack is a list whose nodes live in the frames' blocks; readers walk it as any list
// (first to last, the innermost frame last). Linking and unlinking keep its count, and its
// current node on the last, as the list's own insert and a read of the last would.
[[gnu::always_inline]] inline void link_frame(shlist* stack, OB_ROUTINE_FRAME* frame)
{
    shlist_node* n = &block_of(frame)->node;
    n->data = frame;
    n->next = nullptr;
    n->prev = stack->last;
    if (stack->last)
        stack->last->next = n;
    else
        stack->first = n;
    stack->last = n;
    stack->current = n;
    ++stack->count;
}

[[gnu::always_inline]] inline OB_ROUTINE_FRAME* unlink_last_frame(shlist* stack)
{
    shlist_node* n = stack ? stack->last : nullptr;
    if (!n)
        return nullptr;
    stack->last = n->prev;
    if (n->prev)
        n->prev->next = nullptr;
    else
        stack->first = nullptr;
    stack->current = stack->last;
    --stack->count;
    auto* frame = static_cast<OB_ROUTINE_FRAME*>(n->data);
    // A node the list made itself (a frame put on the stack by the list's own insert) is its own
    // block.
    if (!frame || n != &block_of(frame)->node)
        qwstg_fee(stack->context, n);
    return frame;
}

bool ensure_stack(obthis* s) { return s->routine_stack || (s->routine_stack = shlist_new(s->storage, nullptr)); }

[[gnu::always_inline]] inline OB_ROUTINE_INST* push_frame(obthis* s, const OB_FRAME_PUSH& p)
{
    if (!ensure_stack(s))
        return nullptr;
    bool left = false;
    FrameBlock* block = make_frame_block(s, p.group, p.record, p.pool, p.args, p.count, left);
    if (!block)
        return nullptr;
    OB_ROUTINE_FRAME* frame = &block->frame;
    OB_ROUTINE_INST* inst = &block->inst;
    frame->routine = inst;
    frame->group_id = p.group_id;
    frame->class_id = p.class_id;
    frame->routine_id = p.routine_id;
    frame->caller[0] = p.word1;
    frame->caller[1] = p.word2;
    frame->class_handle = s->class_handle;
    frame->pc = s->pc;
    frame->pcode = s->pcode ? s->pcode : inst->pcode;
    frame->running_record = s->running_routine_record;
    frame->routine_pool = s->routine_pool;
    frame->line = s->line_index;
    frame->debug_line = s->debug_line;
    frame->trace_line = s->trace_line;
    link_frame(s->routine_stack, frame);
    s->top_frame = frame;
    ++s->call_depth;
    if (left)
        move_arguments_in(s, inst, p.record->locals.lookup, p.args, p.count);
    return inst;
}

// The push and the pop with the trace's scope and line, while the channel may write. The push
// takes its words by value: a call that is not traced then keeps them in registers, where a
// reference would have the untraced push, too, write them to memory and read them back.
[[gnu::noinline]] OB_ROUTINE_INST* traced_push(obthis* s, OB_FRAME_PUSH p)
{
    ObTraceScope scope(s, OB_TRACE_DECLARATIONS, "ob_push_routine");
    OB_GTRACE(s, OB_TRACE_DECLARATIONS, kPushing, p.group_id, p.class_id, p.routine_id);
    return push_frame(s, p);
}

// `traced`: the channel may write, and the pop's line goes to it.
template <bool traced>
[[gnu::always_inline]] inline OB_ROUTINE_INST* pop_frame(obthis* s)
{
    const OB_TYPES_VALUE_ROWS& rows = ob_types_value_rows();
    if (OB_ROUTINE_FRAME* frame = unlink_last_frame(s->routine_stack)) {
        if (traced)
            OB_GTRACE(s, OB_TRACE_DECLARATIONS, kPopping, frame->group_id, frame->class_id, frame->routine_id);
        free_frame(s, frame, rows);
    }
    // The debugger hears of watchpoints gone out of scope; a session that has none has nothing
    // to tell.
    if (obthis* watcher = s->link ? s->link : s; watcher->watchpoints && rows.watchpoints_out_of_scope)
        rows.watchpoints_out_of_scope(watcher, s->call_depth);
    if (s->call_depth > 0) {
        --s->call_depth;
        if ((s->call_depth == 0 || s->call_depth == level_depth(s)) && rows.hit_level_0)
            rows.hit_level_0(s);
    }
    const shlist_node* last = s->routine_stack ? s->routine_stack->last : nullptr;
    auto* top = last ? static_cast<OB_ROUTINE_FRAME*>(last->data) : nullptr;
    s->top_frame = top;
    return top ? top->routine : nullptr;
}

[[gnu::noinline]] OB_ROUTINE_INST* traced_pop(obthis* s)
{
    ObTraceScope scope(s, OB_TRACE_DECLARATIONS, "ob_pop_routine");
    return pop_frame<true>(s);
}

// The open of a call's routine instance and its close, each one pass: the frame pushed and the
// routine made the session's running one from the start of its block; the frame popped and what
// its caller was running (saved in the frame) running again.
[[gnu::always_inline]] inline OB_ROUTINE_INST* open_frame(obthis* s, const OB_FRAME_PUSH& p)
{
    OB_ROUTINE_INST* inst = sh_dbg_wanted(s->trace) ? traced_push(s, p) : push_frame(s, p);
    if (!inst)
        return nullptr;
    s->routine_inst = inst;
    s->pcode = inst->pcode;
    s->pc = 0;
    s->routine_pool = inst->conpool;
    s->running_routine_record = p.record;
    return inst;
}

[[gnu::always_inline]] inline void close_frame(obthis* s)
{
    const OB_ROUTINE_FRAME* frame = s->top_frame;
    OB_PCODE_BLK* pcode = frame ? frame->pcode : nullptr;
    const unsigned long pc = frame ? frame->pc : 0;
    OB_CONPOOL* pool = frame ? frame->routine_pool : nullptr;
    void* record = frame ? frame->running_record : nullptr;
    s->routine_inst = sh_dbg_wanted(s->trace) ? traced_pop(s) : pop_frame<false>(s);
    s->pcode = pcode;
    s->pc = pc;
    s->routine_pool = pool;
    s->running_routine_record = record;
}

// The channel's state word is read once: a trace that may write gets the scope and the lines.
OB_ROUTINE_INST* push_traced_or_not(obthis* s, const OB_FRAME_PUSH& push)
{
    return sh_dbg_wanted(s->trace) ? traced_push(s, push) : push_frame(s, push);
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
    // The arguments go in with the push, which moves each into its local (over the initial value of
    // a local that does not take it at once). More arguments than locals (or none given) fail the
    // call before anything is pushed: the caller frees the values of a call that did not run, so
    // none of them may have gone into a frame that the failure frees.
    const OB_LOOKUP* image = record->locals.lookup;
    if (count && (!nodes || count > (image ? image->used : 0)))
        return 0;
    return open_frame(s, {group, record, s->lvalue_pool, group_id, ob_class_entry_id(entry), routine_id, kind,
                          count, nodes, count})
               ? 1
               : 0;
}

}  // namespace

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
        return push_traced_or_not(s,
                                  {group, record, pool, group_id, class_id, routine_id, word1, word2, nullptr, 0});
    } catch (...) {
        return nullptr;
    }
}

OB_ROUTINE_INST* QWAPI ob_pop_routine(obthis* s)
{
    try {
        if (!s)
            return nullptr;
        return sh_dbg_wanted(s->trace) ? traced_pop(s) : pop_frame<false>(s);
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
            kept_count.store(kept_parts.size(), std::memory_order_relaxed);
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
    return ob_var_declare(s, block, name, flags, 0, type, status);
}

unsigned short QWAPI ob_local_array_declare(obthis* s, const char* name, unsigned short type,
                                            unsigned short flags, const void* bounds, unsigned long* status)
{
    if (!s)
        return OB_NO_INDEX;
    OB_SYMBLOCK* block = s->decl_routine ? &s->decl_routine->locals
                                         : s->current_group ? s->current_group->shared_symbols : nullptr;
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
