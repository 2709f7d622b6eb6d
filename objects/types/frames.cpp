// The session's routine stack: a frame per call holds the routine instance (a copy of the routine
// record with locals of its own, made in the frame's own block) and the session state the caller
// restores when it is popped.
// Also the declaration side of routines: declaring one in a class, opening it for declaration so
// that its constants and locals go to its pools, and the access check of class members.
// Relies on the routine lists, the symbol blocks, the group table and the interpreter's rows.
#include "objects/types/types.h"
#include "objects/groups/group_trace.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

namespace {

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
struct FrameBlock {
    OB_ROUTINE_FRAME frame;
    shlist_node node;
    OB_ROUTINE_INST inst;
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

// The record's locals, entry by entry: a routine has a handful, for which the C runtime's copy
// (a call, under the emulation layer a slow one) costs more than the copy. Kept a loop of its own.
[[gnu::optimize("no-tree-loop-distribute-patterns")]] void copy_entries(OB_LOOKUP_ENTRY* to,
                                                                          const OB_LOOKUP_ENTRY* from,
                                                                          unsigned long count)
{
    for (unsigned long i = 0; i < count; ++i)
        to[i] = from[i];
}

// The block of a call's frame: the routine instance a copy of the record with its lookup and
// entries copied into the block, the locals given their initial values for the group (but the
// arguments' own, see ob_init_routine_locals). The push fills the frame's words.
FrameBlock* make_frame_block(obthis* s, OB_GROUP* group, OB_ROUTINE_REC* record, qwstg_subpool* pool,
                             unsigned long taken_over)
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
    if (image) {
        // The copy ob_lookup_copy makes: the record's lookup with entries of its own.
        b->lookup = *image;
        b->lookup.capacity = used;
        b->lookup.allocated = static_cast<unsigned short>(used * OB_LOOKUP_ENTRY_SIZE);
        b->lookup.entries = used ? b->entries : nullptr;
        copy_entries(b->entries, image->entries, used);
        inst->locals.lookup = &b->lookup;
    }
    if (used)
        ob_init_routine_locals(s, group, &inst->locals, inst, taken_over);
    return b;
}

// Frees the values of the frame's locals and the frame's block.
void free_frame(obthis* s, OB_ROUTINE_FRAME* frame)
{
    if (frame->routine && frame->routine->locals.lookup && frame->routine->locals.lookup->used)
        ob_symblock_free_values(s, &frame->routine->locals);
    if (frame->reserved == kSpareBlock)
        give_back_spare(s, frame);
    else
        qwstg_fee(s->storage, frame);
}

// The routine stack is a list whose nodes live in the frames' blocks; readers walk it as any list
// (first to last, the innermost frame last). Linking and unlinking keep its count, and its
// current node on the last, as the list's own insert and a read of the last would.
void link_frame(shlist* stack, OB_ROUTINE_FRAME* frame)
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

OB_ROUTINE_FRAME* unlink_last_frame(shlist* stack)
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

}  // namespace

OB_ROUTINE_INST* ob_push_routine_frame(obthis* s, OB_GROUP* group, OB_ROUTINE_REC* record, qwstg_subpool* pool,
                                       unsigned short group_id, unsigned short class_id, unsigned short routine_id,
                                       unsigned long word1, unsigned long word2, unsigned long taken_over)
{
    ObTraceScope scope(s, OB_TRACE_DECLARATIONS, "ob_push_routine");
    OB_GTRACE(s, OB_TRACE_DECLARATIONS, kPushing, group_id, class_id, routine_id);
    if (!ensure_stack(s))
        return nullptr;
    FrameBlock* block = make_frame_block(s, group, record, pool, taken_over);
    if (!block)
        return nullptr;
    OB_ROUTINE_FRAME* frame = &block->frame;
    OB_ROUTINE_INST* inst = &block->inst;
    frame->routine = inst;
    frame->group_id = group_id;
    frame->class_id = class_id;
    frame->routine_id = routine_id;
    frame->caller[0] = word1;
    frame->caller[1] = word2;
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
    return inst;
}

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
        return ob_push_routine_frame(s, group, record, pool, group_id, class_id, routine_id, word1, word2, 0);
    } catch (...) {
        return nullptr;
    }
}

OB_ROUTINE_INST* QWAPI ob_pop_routine(obthis* s)
{
    try {
        if (!s)
            return nullptr;
        ObTraceScope scope(s, OB_TRACE_DECLARATIONS, "ob_pop_routine");
        if (OB_ROUTINE_FRAME* frame = unlink_last_frame(s->routine_stack)) {
            OB_GTRACE(s, OB_TRACE_DECLARATIONS, kPopping, frame->group_id, frame->class_id, frame->routine_id);
            free_frame(s, frame);
        }
        // The debugger hears of watchpoints gone out of scope; a session that has none has
        // nothing to tell.
        obthis* watcher = s->link ? s->link : s;
        if (const auto& rows = ob_types_value_rows(); rows.watchpoints_out_of_scope && watcher->watchpoints)
            rows.watchpoints_out_of_scope(watcher, s->call_depth);
        if (s->call_depth > 0) {
            --s->call_depth;
            if ((s->call_depth == 0 || s->call_depth == level_depth(s)) && ob_types_value_rows().hit_level_0)
                ob_types_value_rows().hit_level_0(s);
        }
        auto* top = s->routine_stack && s->routine_stack->last
                        ? static_cast<OB_ROUTINE_FRAME*>(s->routine_stack->last->data)
                        : nullptr;
        s->top_frame = top;
        return top ? top->routine : nullptr;
    } catch (...) {
        return nullptr;
    }
}

void QWAPI ob_free_routine_frames(obthis* s)
{
    if (!s || !s->routine_stack)
        return;
    while (OB_ROUTINE_FRAME* frame = unlink_last_frame(s->routine_stack))
        free_frame(s, frame);
    shlist_delete(s->routine_stack);
    s->routine_stack = nullptr;
    s->top_frame = nullptr;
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

QW_EXTERN_C_END
