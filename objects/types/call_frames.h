/* The open and close of a call's routine frame, inline for the roads that make one on every call
 * (the engine's call road) and built from the same parts as frames.cpp's own open and close,
 * which every other caller goes through. A call that a trace may write about, or whose routine
 * record is no longer the row it was found at, takes frames.cpp's out-of-line road.
 * Included only by the engine's call road, frames.cpp and variables.cpp (whose value rows a pop
 * reads where they lie): everything else opens and closes frames through types.h. */
#ifndef QW_OBJECTS_TYPES_CALL_FRAMES_H
#define QW_OBJECTS_TYPES_CALL_FRAMES_H

#include "objects/types/types.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>

namespace qw::frames {

/* What a frame is pushed for: the routine record and its group (null for none), the pool of blocks
 * too large for the session's spare frames, the routine's ids, the opener's two words, the call's
 * `count` argument nodes (two words each, the value and then the flags and the type; null for
 * none), the class entry whose routine list the opener found holding the record as the row of
 * the routine id, defined (null where it did not look), and the block the opener found kept. */
struct FramePush {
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
    const OB_CLASS_ENTRY* entry;
    const void* kept;  // the session's next spare block, found kept for the record (kept_for), or null
};

/* A call's frame, its node on the session's routine stack, its routine instance and the
 * instance's own locals lookup with its entries (as ob_make_routine_inst makes them) in one block:
 * a call takes one block at its push and gives it back at its pop, and the routine stack takes no
 * node of its own. The frame comes first, so that the block and its frame are one address.
 * The instance's header is the block's own too: the routine list moves its headers when it grows,
 * which it may do while the routine runs (a routine declared in its class meanwhile). */
struct FrameBlock {
    OB_ROUTINE_FRAME frame;
    shlist_node node;
    // The record the instance, its header and its lookup were last made from (null: none, or not
    // to be trusted), kept through the block's return to the spares (which writes only its first
    // two words): see reuse_frame_block.
    const OB_ROUTINE_REC* made_for;
    unsigned long made_generation;        // ob_routine_words_generation then
    const OB_LOOKUP_ENTRY* made_entries;  // the record's locals then (null for none), and how many
    unsigned long made_used;
    // Of those locals (bit i for local i), the ones that take a call's argument over
    // (ob_local_taken_over) and the ones that get an initial value when no argument is taken
    // (ob_local_gets_initial_value): their declarations stand as long as the block is kept.
    unsigned long made_taken;
    unsigned long made_initial;
    // The class entry whose routine list held the record then as the row of made_routine_id,
    // defined (null: not known), as still_routine asks.
    const OB_CLASS_ENTRY* made_entry;
    unsigned short made_routine_id;
    OB_ROUTINE_INST inst;
    OB_ROUTINE_HEADER header;
    OB_LOOKUP lookup;
    OB_LOOKUP_ENTRY entries[1];  // as many as the record's lookup uses
};
static_assert(offsetof(FrameBlock, frame) == 0, "a frame block starts with its frame");

inline FrameBlock* block_of(OB_ROUTINE_FRAME* frame) { return reinterpret_cast<FrameBlock*>(frame); }

/* The blocks of frames with few locals are the session's spare blocks, of the heap and not of
 * its storage: a call then takes no block of the session's storage (whose counts stand as they
 * were without the call) and, once the session has made a call as deep before, none of the heap.
 * A frame made so says so in its reserved word, and its pop gives the block back. The spares are
 * a chain (each block's first word the next, its second the length of the chain from it), freed
 * with the session record. The chain is last in, first out: a routine called again at the depth
 * it ran at (an event fired again and again, a function called in a loop) takes back the block it
 * gave back, and finds it made for its record already (reuse_frame_block). */
inline constexpr unsigned short kSpareBlock = 0x5346;
inline constexpr unsigned long kSpareLocals = 24;
inline constexpr size_t kSpareBytes = offsetof(FrameBlock, entries) + kSpareLocals * OB_LOOKUP_ENTRY_SIZE;
inline constexpr uintptr_t kSpareKept = 64;
static_assert(kSpareLocals < 32, "a spare block's locals are bits of a word");

inline FrameBlock* take_spare(obthis* s)
{
    if (auto** spare = static_cast<void**>(s->spare_frames)) [[likely]] {
        s->spare_frames = spare[0];
        return reinterpret_cast<FrameBlock*>(spare);
    }
    auto* b = static_cast<FrameBlock*>(malloc(kSpareBytes));
    if (b)
        b->made_for = nullptr;
    return b;
}

inline void give_back_spare(obthis* s, void* block)
{
    auto** chain = static_cast<void**>(s->spare_frames);
    const uintptr_t length = chain ? reinterpret_cast<uintptr_t>(chain[1]) : 0;
    if (length >= kSpareKept) [[unlikely]] {
        free(block);
        return;
    }
    auto** b = static_cast<void**>(block);
    b[0] = chain;
    b[1] = reinterpret_cast<void*>(length + 1);
    s->spare_frames = b;
}

/* An argument's node taken over by its local: the value, then the flags and the type as one
 * word, as the routine's first pushes of its locals read them (two half-word stores there would
 * hold up the read that follows them at once). */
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

/* What copy_entries saw on the way: a local that gets an initial value, an argument whose local
 * does not take it at once (it is moved in over the initial value after the push). */
enum : unsigned { kSomeInitial = 1, kSomeArgumentLeft = 2 };

/* The record's locals, entry by entry: a routine has a handful, for which the C runtime's copy
 * (a call, under the emulation layer a slow one) costs more than the copy (the files that include
 * this are built without the compiler's turning of such loops into that call).
 * The first `count` locals that ob_local_taken_over allows take the call's argument nodes (two
 * words each: the value, then the flags and the type) in place of the image's value; a reference
 * pack keeps only its pass mark. */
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

/* Moves the arguments the copy left into their locals: each local's initial value is freed, the
 * argument's node taken over (a reference pack keeps only its pass mark). */
void move_arguments_in(obthis* s, OB_ROUTINE_INST* inst, const OB_LOOKUP* image, const unsigned long* args,
                       unsigned long count);

/* A spare block whose instance, header and lookup were last made from the record (made_for), reset
 * for a call instead of made again: taken only while the routine words generation stands where it
 * stood when the block was made (every write of the words the making copies or trusts moves it:
 * the record's code, constants, locals, header and source, its lookup, its entries' declarations
 * and its names' table; a routine declared again or deleted, a local declared in it, a group
 * loaded or freed), and the instance's own lookup is as it was made (not grown by the run that
 * had it). Then only the locals' values are written, as the making writes them (each entry's
 * declaration words stand as made). */
[[gnu::always_inline]] inline bool kept_block(const FrameBlock* b, const OB_ROUTINE_REC* record)
{
    return b->made_for == record && b->made_generation == ob_routine_words_generation();
}

/* The session's next spare block where it was made for the record found as the row of its routine
 * id in the entry's list, defined, with nothing written since (kept_block), else null: the record
 * is then still that row (still_routine) without a look at the list. */
[[gnu::always_inline]] inline const FrameBlock* kept_for(const obthis* s, const OB_CLASS_ENTRY* entry,
                                                         const OB_MODULE_ROUTINE& found)
{
    const auto* b = static_cast<const FrameBlock*>(s->spare_frames);
    return b && entry && b->made_entry == entry && b->made_routine_id == found.routine_id &&
                   kept_block(b, found.record)
               ? b
               : nullptr;
}

/* kept_block's reset of the block taken for the record: false with nothing written (the block is
 * made as new). The locals that take the call's arguments take them, the others get the record's
 * values back, as copy_entries writes them (each entry's declaration words stand as made). */
[[gnu::always_inline]] inline bool reuse_frame_block(obthis* s, OB_GROUP* group, FrameBlock* b,
                                                     const unsigned long* args, unsigned long count, bool& left)
{
    const OB_LOOKUP& l = b->lookup;
    const unsigned long used = b->made_used;
    const OB_LOOKUP_ENTRY* const from = b->made_entries;
    if (from && (b->inst.locals.lookup != &l || l.used != used || l.entries != (used ? b->entries : nullptr)))
        return false;
    left = false;
    if (!used)
        return true;
    OB_LOOKUP_ENTRY* to = b->entries;
    const unsigned long given = args ? (count < used ? count : used) : 0;
    const unsigned long all = (1ul << used) - 1;
    const unsigned long given_bits = (1ul << given) - 1;
    const unsigned long taken = given_bits & b->made_taken;
    for (unsigned long i = 0; i < given; ++i)
        if (taken & (1ul << i))
            take_argument(to[i], &args[2 * i]);
    // The others, when there are some: their values as the record holds them.
    if (const unsigned long rest = all & ~taken) [[unlikely]] {
        for (unsigned long i = 0; i < used; ++i)
            if (rest & (1ul << i)) {
                to[i].data = from[i].data;
                to[i].flags = from[i].flags;
                to[i].type = from[i].type;
            }
        if (b->made_initial & rest)
            ob_init_routine_locals(s, group, &b->inst.locals, &b->inst, given);
        left = (given_bits & ~taken) != 0;
    }
    return true;
}

/* The block of a call's frame made anew (in `b`, a spare block taken already, or in one taken
 * here): the routine instance a copy of the record with its lookup and entries copied into the
 * block, the arguments moved into the locals that take them at once, the other locals given their
 * initial values for the group. */
[[gnu::always_inline]] inline FrameBlock* make_frame_block_in(obthis* s, FrameBlock* b, const FramePush& p, bool& left)
{
    OB_GROUP* const group = p.group;
    OB_ROUTINE_REC* const record = p.record;
    const unsigned long* const args = p.args;
    const unsigned long count = p.count;
    const OB_LOOKUP* image = record->locals.lookup;
    const unsigned long used = image ? image->used : 0;
    if (b && used > kSpareLocals) [[unlikely]] {
        give_back_spare(s, b);
        b = nullptr;
    }
    const bool spare = b || used <= kSpareLocals;
    if (!b)
        b = static_cast<FrameBlock*>(spare ? take_spare(s)
                                           : qwstg_alc(s->storage, offsetof(FrameBlock, entries) + used * OB_LOOKUP_ENTRY_SIZE,
                                                       p.pool));
    if (!b)
        return nullptr;
    b->frame.reserved = spare ? kSpareBlock : 0;
    // The generation the copies below are made in, read before them.
    const unsigned long generation = ob_routine_words_generation();
    b->made_for = nullptr;
    OB_ROUTINE_INST* inst = &b->inst;
    static_cast<OB_ROUTINE_REC&>(*inst) = *record;
    if (record->header) {
        b->header = *record->header;
        inst->header = &b->header;
    }
    left = false;
    if (image) {
        // The copy ob_lookup_copy makes: the record's lookup with entries of its own. Field by
        // field: a whole record's copy is a string move here, whose start costs more than the copy.
        OB_LOOKUP& l = b->lookup;
        l.allocated = static_cast<unsigned short>(used * OB_LOOKUP_ENTRY_SIZE);
        l.entries = used ? b->entries : nullptr;
        l.growth_bytes = image->growth_bytes;
        l.capacity = used;
        l.step = image->step;
        l.used = image->used;
        l.symtab = image->symtab;
        l.conpool = image->conpool;
        l.pool = image->pool;
        inst->locals.lookup = &b->lookup;
        // A call whose locals are all its arguments' has none to give.
        const unsigned seen = used ? copy_entries(b->entries, image->entries, used, args, args ? count : 0) : 0;
        if (seen & kSomeInitial) [[unlikely]]
            ob_init_routine_locals(s, group, &inst->locals, inst, args ? count : 0);
        left = (seen & kSomeArgumentLeft) != 0;
    }
    // Kept for the record only where no write came in meanwhile (the locals' initial values may
    // run code).
    if (spare && generation == ob_routine_words_generation()) {
        b->made_for = record;
        b->made_generation = generation;
        b->made_entries = image ? image->entries : nullptr;
        b->made_used = used;
        b->made_taken = 0;
        b->made_initial = 0;
        for (unsigned long i = 0; i < used; ++i) {
            if (ob_local_taken_over(image->entries[i]))
                b->made_taken |= 1ul << i;
            if (ob_local_gets_initial_value(image->entries[i], i, 0))
                b->made_initial |= 1ul << i;
        }
        b->made_entry = p.entry;
        b->made_routine_id = p.routine_id;
    }
    return b;
}

/* The block of a call's frame: the block kept for the record where the session's next spare is
 * (reuse_frame_block), else one made anew. The push fills the frame's words; `left` says whether
 * arguments are left for it to move in. */
[[gnu::always_inline]] inline FrameBlock* make_frame_block(obthis* s, const FramePush& p, bool& left)
{
    left = false;
    if (auto* kept = static_cast<FrameBlock*>(s->spare_frames); kept && (kept == p.kept || kept_block(kept, p.record))) {
        s->spare_frames = *reinterpret_cast<void**>(kept);
        kept->frame.reserved = kSpareBlock;
        if (reuse_frame_block(s, p.group, kept, p.args, p.count, left)) [[likely]]
            return kept;
        return make_frame_block_in(s, kept, p, left);
    }
    return make_frame_block_in(s, nullptr, p, left);
}

/* The routine stack is a list whose nodes live in the frames' blocks; readers walk it as any list
 * (first to last, the innermost frame last). Linking and unlinking keep its count, and its
 * current node on the last, as the list's own insert and a read of the last would. */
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
    if (!frame || n != &block_of(frame)->node) [[unlikely]]
        qwstg_fee(stack->context, n);
    return frame;
}

inline bool ensure_stack(obthis* s) { return s->routine_stack || (s->routine_stack = shlist_new(s->storage, nullptr)); }

[[gnu::always_inline]] inline OB_ROUTINE_INST* push_frame(obthis* s, const FramePush& p)
{
    if (!ensure_stack(s)) [[unlikely]]
        return nullptr;
    bool left = false;
    FrameBlock* block = make_frame_block(s, p, left);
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
    if (left) [[unlikely]]
        move_arguments_in(s, inst, p.record->locals.lookup, p.args, p.count);
    return inst;
}

/* Whether a local's node holds a value stored apart: not null (bit 0) and of storage style 3, the
 * nodes of which alone the interpreter's free has anything to give back. */
inline constexpr unsigned short kNullFlag = 0x0001u;
inline constexpr unsigned short kStyleApart = 0x0C00u;
inline bool holds_apart(const OB_LOOKUP_ENTRY& e) { return (e.flags & (OB_STYLE_BITS | kNullFlag)) == kStyleApart; }

/* How many records of routine parts running frames keep (ob_frames_keep_routine_parts): rare
 * (a routine declared again or deleted while it runs), so a pop asks only the count; the parts
 * the frame keeps are freed with it by free_kept_parts. */
extern std::atomic<unsigned long> kept_parts_count;
void free_kept_parts(obthis* s, const OB_ROUTINE_FRAME* frame);
/* How many pools of groups gone while a frame ran their code wait for the next return to level 0
 * (ob_frames_free_kept_pools frees them then): rare, so a return asks only the count. */
extern std::atomic<unsigned long> kept_pool_count;

/* Frees the values of the frame's locals (ob_symblock_free_values' work, without its call for
 * each frame) and the frame's block. With the row for values held apart, a local that holds
 * nothing apart (a long, a null) costs no call. */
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
    if (kept_parts_count.load(std::memory_order_relaxed)) [[unlikely]]
        free_kept_parts(s, frame);
    if (frame->reserved == kSpareBlock) [[likely]]
        give_back_spare(s, frame);
    else
        qwstg_fee(s->storage, frame);
}

/* The value rows (ob_types_value_rows), read where they lie: a pop asks three of them. */
extern constinit qw::foundation::HookTable<OB_TYPES_VALUE_ROWS> value_rows_table;

/* The execution level whose starting depth a pop may return to (none: depth 0 only). */
inline long level_depth(const obthis* s)
{
    return s->levels && s->level_count ? s->levels[s->level_count - 1].call_depth : 0;
}

/* The pop of the innermost frame; `tell(frame)` writes its line where a trace may write. The
 * routine instance of the frame below it, now the innermost, or null. */
template <class Tell>
[[gnu::always_inline]] inline OB_ROUTINE_INST* pop_frame(obthis* s, Tell tell)
{
    const OB_TYPES_VALUE_ROWS& rows = value_rows_table.rows();
    if (OB_ROUTINE_FRAME* frame = unlink_last_frame(s->routine_stack)) {
        tell(frame);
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

[[gnu::always_inline]] inline OB_ROUTINE_INST* untraced_pop(obthis* s)
{
    return pop_frame(s, [](const OB_ROUTINE_FRAME*) {});
}

/* The push and the pop with the trace's scope and line, while the channel may write. The push
 * takes its words by value: a call that is not traced then keeps them in registers, where a
 * reference would have the untraced push, too, write them to memory and read them back. */
OB_ROUTINE_INST* traced_push(obthis* s, FramePush p);
OB_ROUTINE_INST* traced_pop(obthis* s);

/* The open of a call's routine instance and its close, each one pass: the frame pushed and the
 * routine made the session's running one from the start of its block; the frame popped and what
 * its caller was running (saved in the frame) running again. */
/* `channel`: sh_dbg_wanted of the session's trace channel, which the caller has asked already. */
[[gnu::always_inline]] inline OB_ROUTINE_INST* open_frame(obthis* s, const FramePush& p, bool channel)
{
    OB_ROUTINE_INST* inst = channel ? traced_push(s, p) : push_frame(s, p);
    if (!inst)
        return nullptr;
    s->routine_inst = inst;
    s->pcode = inst->pcode;
    s->pc = 0;
    s->routine_pool = inst->conpool;
    s->running_routine_record = p.record;
    return inst;
}

[[gnu::always_inline]] inline OB_ROUTINE_INST* open_frame(obthis* s, const FramePush& p)
{
    return open_frame(s, p, sh_dbg_wanted(s->trace));
}

[[gnu::always_inline]] inline void close_frame(obthis* s)
{
    const OB_ROUTINE_FRAME* frame = s->top_frame;
    OB_PCODE_BLK* pcode = frame ? frame->pcode : nullptr;
    const unsigned long pc = frame ? frame->pc : 0;
    OB_CONPOOL* pool = frame ? frame->routine_pool : nullptr;
    void* record = frame ? frame->running_record : nullptr;
    s->routine_inst = sh_dbg_wanted(s->trace) ? traced_pop(s) : untraced_pop(s);
    s->pcode = pcode;
    s->pc = pc;
    s->routine_pool = pool;
    s->running_routine_record = record;
}

/* Whether a record found before is still the row of its routine id in the class's routine list
 * (the list's records move when it grows) and still defined. */
inline bool still_routine(const OB_CLASS_ENTRY* entry, const OB_MODULE_ROUTINE& found)
{
    const OB_ROUTLIST* list = entry ? entry->routines : nullptr;
    const unsigned index = found.routine_id & OB_ROUTINE_INDEX_MASK;
    return list && found.record && index < list->used && &list->records[index] == found.record &&
           found.record->header && found.record->header->state == 1;
}

/* ob_open_found_routine_inst inline, for a record still found where it was (every other call goes
 * the whole way): 1 opened, 0 with nothing pushed. More arguments than locals (or none given) fail
 * the call before anything is pushed: the caller frees the values of a call that did not run, so
 * none of them may have gone into a frame that the failure frees. `channel`: sh_dbg_wanted of the
 * session's trace channel as the caller asked it (the form without it asks). */
[[gnu::always_inline]] inline long open_found(obthis* s, OB_GROUP* group, OB_CLASS_ENTRY* entry,
                                              unsigned short module_id, const OB_MODULE_ROUTINE& found,
                                              const void* args, unsigned long count, unsigned long kind,
                                              bool channel)
{
    if (!s) [[unlikely]]
        return ob_open_found_routine_inst(s, group, entry, module_id, found, const_cast<void*>(args), count, kind);
    // A block kept for the record as the entry's row answers still_routine and holds its locals' count.
    const FrameBlock* const kept = kept_for(s, entry, found);
    if (!kept && !still_routine(entry, found)) [[unlikely]]
        return ob_open_found_routine_inst(s, group, entry, module_id, found, const_cast<void*>(args), count, kind);
    OB_ROUTINE_REC* const record = found.record;
    const auto* nodes = static_cast<const unsigned long*>(args);
    if (count) {
        const OB_LOOKUP* image = kept ? nullptr : record->locals.lookup;
        const unsigned long used = kept ? kept->made_used : image ? image->used : 0;
        if (!nodes || count > used)
            return 0;
    }
    return open_frame(s,
                      {group, record, s->lvalue_pool, group ? group->id : static_cast<unsigned short>(OB_NO_GROUP),
                       ob_class_entry_id(entry), found.routine_id, kind, count, nodes, count, entry, kept},
                      channel)
               ? 1
               : 0;
}

[[gnu::always_inline]] inline long open_found(obthis* s, OB_GROUP* group, OB_CLASS_ENTRY* entry,
                                              unsigned short module_id, const OB_MODULE_ROUTINE& found,
                                              const void* args, unsigned long count, unsigned long kind)
{
    return open_found(s, group, entry, module_id, found, args, count, kind, s && sh_dbg_wanted(s->trace));
}

}  // namespace qw::frames

#endif
