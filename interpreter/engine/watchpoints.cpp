// Watchpoints: the variable a watch descriptor names, the watchpoint records with the value last
// seen, the comparison that tells a change, and the watchpoints that leave scope with their
// routine or whose instance is gone. A field watch of a local session holds a counted reference
// on the instance, taken through the record's instance word, which the instance's destruction
// clears.
#include <cstring>

#include "interpreter/interpreter.h"
#include "interpreter/engine/debug_internal.h"
#include "interpreter/engine/remote_debug.h"

namespace qw::engine {

namespace {

constexpr char kSource[] = "rtdebug";
// Shared by all sessions and raised with an interlocked increment. It starts at zero, so the first
// id handed out is 1 and 0 stays free to mean "choose an id" in rt_create_watchpoint.
volatile long g_next_watch_id;

// Values whose data lives apart from the node and that the saved value copies.
bool separately_stored(const OT_DATA_NODE* n)
{
    // Arrays, nulls and nodes with a zero data word own nothing the saved copy would have to
    // duplicate or free; for them the node itself is the whole saved value.
    if (ot_node_is_array(n) || ot_node_is_null(n) || !n->data)
        return false;
    switch (n->type) {
    case OT_TYPE_DOUBLE:
    case OT_TYPE_DEC:
    case OT_TYPE_STRING:
    case OT_TYPE_BLOB:
    case OT_TYPE_DATE:
    case OT_TYPE_TIME:
    case OT_TYPE_DATETIME:
    case OT_TYPE_LONGLONG:
        break;
    default:
        return false;
    }
    const unsigned style = ot_node_style(n);
    return style == OT_STYLE_APART || style == OT_STYLE_CONST;
}

// Frees the copied data, then zeroes the node, so a second call finds no data and frees nothing.
// The test must stay the same as in save_value, since it alone decides whether the pointer belongs
// to the record.
void release_saved(obthis* s, RT_WATCHPOINT* w)
{
    if (separately_stored(&w->saved))
        qwstg_fee(s->storage, ot_node_ptr(&w->saved));
    w->saved = {};
}

void save_value(obthis* s, RT_WATCHPOINT* w)
{
    // The old copy goes first: the assignment below overwrites the only pointer to it.
    release_saved(s, w);
    // This copies the node only, so a string would still point at the variable's own text. The
    // duplication that follows gives the record its own data, which later changes to the variable
    // cannot touch.
    w->saved = *w->watched;
    if (separately_stored(&w->saved))
        ot_dup_node_data(s, &w->saved);
}

// The flags of two values agree; a copy held apart agrees with the constant it was made from.
bool same_flags(const OT_DATA_NODE* a, const OT_DATA_NODE* b)
{
    constexpr unsigned short kCopyBits = OT_STYLE_MASK | OT_FLAG_BORROWED;
    if (a->flags == b->flags)
        return true;
    // A difference in any bit outside the style and borrowed bits, such as the null flag being set
    // or cleared, counts as a change.
    if ((a->flags ^ b->flags) & ~kCopyBits)
        return false;
    const unsigned sa = ot_node_style(a), sb = ot_node_style(b);
    return (sa == OT_STYLE_APART || sa == OT_STYLE_CONST) && (sb == OT_STYLE_APART || sb == OT_STYLE_CONST);
}

// Type and flags are compared first, so the code below may read both nodes as the same type. It
// then compares by identity, by data word or by content, depending on the type.
bool values_equal(obthis* s, OT_DATA_NODE* now, OT_DATA_NODE* saved)
{
    if (now->type != saved->type || !same_flags(now, saved))
        return false;
    const unsigned type = now->type;
    // Arrays compare by the array they refer to: storing into an item leaves the data word alone
    // and is no change here. To follow one item, the watch has to be made on that item.
    if (ot_node_is_array(now))
        return now->data == saved->data;
    // A class value held apart is compared by its reference, so altering a field inside the
    // instance goes unnoticed. Otherwise only the low 16 bits hold the value and the upper half is
    // ignored.
    if (ot_type_is_class(type))
        return ot_node_style(now) == OT_STYLE_APART ? now->data == saved->data
                                                    : (now->data & 0xFFFF) == (saved->data & 0xFFFF);
    switch (type) {
    case OT_TYPE_INT:
    case OT_TYPE_BOOL:
    case OT_TYPE_UINT:
    case OT_TYPE_CHAR:
        return (now->data & 0xFFFF) == (saved->data & 0xFFFF);
    case OT_TYPE_LONG:
    case OT_TYPE_ULONG:
        return now->data == saved->data;
    case OT_TYPE_REAL: {
        float a, b;
        std::memcpy(&a, &now->data, sizeof a);
        std::memcpy(&b, &saved->data, sizeof b);
        return a == b;
    }
    case OT_TYPE_DOUBLE:
    case OT_TYPE_DEC:
    case OT_TYPE_STRING:
    case OT_TYPE_BLOB:
    case OT_TYPE_DATE:
    case OT_TYPE_TIME:
    case OT_TYPE_DATETIME:
    case OT_TYPE_LONGLONG:
        // Null values of the same flags are equal; a null never reaches the content compare.
        if (ot_node_is_null(now))
            return true;
        // If either side has no data, the two are equal only when both have none, which keeps a
        // zero pointer out of the content compare.
        if (!now->data || !saved->data)
            return now->data == saved->data;
        return ot_is_value_equal(s, now, saved) != 0;
    // For the remaining types, only a change of type or flags, tested at the top, is reported.
    default:
        return true;
    }
}

// Follows the nodes directly instead of using shlist_get_first and shlist_get_next, so the list's
// own current position does not move.
bool in_list(shlist* list, const void* data)
{
    for (shlist_node* n = list ? list->first : nullptr; n; n = n->next)
        if (n->data == data)
            return true;
    return false;
}

}  // namespace

// Returns the first record whose variable changed and saves the new value at once, so the same
// change is not reported twice. Records after it are not examined in that call: if two variables
// changed, the first call returns one and the next call the other.
RT_WATCHPOINT* changed_watchpoint(obthis* s)
{
    shlist* list = s->watchpoints;
    shlist_node* n = list ? list->first : nullptr;
    while (n) {
        auto* w = static_cast<RT_WATCHPOINT*>(n->data);
        // Step on before the record is handled, because the deletion below removes its node from
        // the list.
        n = n->next;
        // has_instance stays 1 when destruction clears the instance word, so this pair means the
        // instance is gone and w->watched points into it. The check must therefore come before the
        // value is read. The callback runs first, while the record still exists.
        if (w->has_instance && !w->instance) {
            if (RT_DEBUG_SCOPE_FN callback = scope_callback(s))
                callback(w->depth, w, s->debug_context);
            rt_delete_watchpoint(s, w);
            continue;
        }
        if (w->watched && !values_equal(s, w->watched, &w->saved)) {
            save_value(s, w);
            return w;
        }
    }
    return nullptr;
}

}  // namespace qw::engine

using namespace qw::engine;

// The descriptor's owner is an instance for a field and a variable table otherwise, so the flag
// must be tested before the cast. A missing owner or an index at or beyond the table's used count
// gives null.
OT_DATA_NODE* rt_watchpoint_target(obthis* s, const OB_VARIABLE_INFO* d)
{
    if (!s || !d)
        return nullptr;
    if (d->flags & OB_VARINFO_FIELD)
        return d->owner ? ot_get_field_lv(s, static_cast<OB_RTINST*>(d->owner), d->index) : nullptr;
    auto* table = static_cast<OB_LOOKUP*>(d->owner);
    if (!table || !table->entries || d->index >= table->used)
        return nullptr;
    OB_LOOKUP_ENTRY* entry = &table->entries[d->index];
    auto* node = reinterpret_cast<OT_DATA_NODE*>(&entry->data);
    // An argument passed by reference: the caller's variable, field or field item.
    if ((node->flags & OT_PASS_MASK) != OT_PASS_BYREF || !node->data)
        return node;
    const auto* pack = static_cast<const OT_REFPAK*>(ot_node_ptr(node));
    // The target is an instance only for the field and item kinds; for the simple kind the same
    // pointer is the variable's node.
    auto* instance = static_cast<OB_RTINST*>(pack->target);
    switch (pack->kind) {
    case OT_REFPAK_SIMPLE: return static_cast<OT_DATA_NODE*>(pack->target);
    case OT_REFPAK_FIELD: return instance ? ot_get_field_lv(s, instance, pack->field) : nullptr;
    default: return instance ? ot_get_field_item_lv(s, instance, pack->field, pack->item) : nullptr;
    }
}

extern "C" {

RT_WATCHPOINT* QWAPI rt_create_watchpoint(obthis* s, OB_VARIABLE_INFO* d, long kind, long extra, long id)
{
    try {
        if (!s || !s->watchpoints || !d)
            return nullptr;
        // Constants, and indirect fields read through functions, have no node to watch.
        if ((d->flags & OB_VARINFO_CONSTANT) ||
            ((d->flags & OB_VARINFO_FIELD) && (d->flags & OB_VARINFO_INDIRECT)))
            return nullptr;
        // In a remote session the descriptor already carries the node's address; a local session
        // looks it up from owner and index.
        OT_DATA_NODE* node = s->remote_debugging ? reinterpret_cast<OT_DATA_NODE*>(d->data) : rt_watchpoint_target(s, d);
        if (node && d->watchItem && !s->remote_debugging) {
            auto* array = ot_node_is_array(node) ? static_cast<OB_NARRAY*>(ot_node_ptr(node)) : nullptr;
            // The descriptor counts items from 0 and the lookup from 1, so itemIndex 0 asks for
            // item 1. An item watch on something that is not an array yields no node and no
            // watchpoint.
            node = array ? ob_array_item(s, array, d->itemIndex + 1) : nullptr;
        }
        if (!node)
            return nullptr;
        auto* w = static_cast<RT_WATCHPOINT*>(qwstg_alc(s->storage, sizeof(RT_WATCHPOINT), s->session_pool));
        if (!w)
            return nullptr;
        *w = {};
        w->watched = node;
        w->id = id == 0 ? InterlockedIncrement(&g_next_watch_id) : id;
        // Other kinds keep depth 0 from the cleared record, which keeps them out of the scope
        // notice while call_depth is above 0.
        if (kind == RT_WATCH_LOCAL)
            w->depth = s->call_depth;
        if (kind == RT_WATCH_FIELD && d->owner) {
            w->has_instance = 1;
            w->instance = static_cast<OB_RTINST*>(d->owner);
            // The address of the record's own word is registered, so the record must not move
            // while it holds the reference.
            if (!s->remote_debugging)
                ob_insert_inst_ref_dbg(s, w->instance, &w->instance, kSource, __LINE__);
        }
        save_value(s, w);
        if ((s->remote_debugging && remote_set_watchpoint(d, w->id, extra) != 0) || !shlist_insert(s->watchpoints, w)) {
            // The reference is dropped before the record is freed, because it was registered with
            // an address inside that record.
            if (w->has_instance && !s->remote_debugging)
                ob_clear_instance_ref_no_del(s, &w->instance);
            release_saved(s, w);
            qwstg_fee(s->storage, w);
            return nullptr;
        }
        return w;
    } catch (...) {
        return nullptr;
    }
}

void QWAPI rt_delete_watchpoint(obthis* s, RT_WATCHPOINT* w)
{
    try {
        // The pointer is looked up by address before it is read, so one that is not in the list is
        // ignored.
        if (!s || !w || !in_list(s->watchpoints, w))
            return;
        if (s->remote_debugging)
            remote_unset_watchpoint(w->id);
        else if (w->has_instance && w->instance)
            ob_clear_instance_ref_no_del(s, &w->instance);
        // shlist_remove takes only the list, so this walk first brings the list's current position
        // to the record.
        for (void* data = shlist_get_first(s->watchpoints); data; data = shlist_get_next(s->watchpoints))
            if (data == w) {
                shlist_remove(s->watchpoints);
                break;
            }
        release_saved(s, w);
        qwstg_fee(s->storage, w);
    } catch (...) {
    }
}

RT_WATCHPOINT* QWAPI rt_find_watchpoint_for_watchid(obthis* s, long id)
{
    for (shlist_node* n = s && s->watchpoints ? s->watchpoints->first : nullptr; n; n = n->next)
        if (static_cast<RT_WATCHPOINT*>(n->data)->id == id)
            return static_cast<RT_WATCHPOINT*>(n->data);
    return nullptr;
}

RT_WATCHPOINT* QWAPI rt_find_watchpoint_for_address(obthis* s, const OT_DATA_NODE* node)
{
    for (shlist_node* n = s && s->watchpoints && node ? s->watchpoints->first : nullptr; n; n = n->next)
        if (static_cast<RT_WATCHPOINT*>(n->data)->watched == node)
            return static_cast<RT_WATCHPOINT*>(n->data);
    return nullptr;
}

// Reports records at the current depth or deeper: with call_depth 3, a local watch set at depth 3
// is reported and one at depth 2 is not. It must run before the depth is lowered, or the caller's
// watches would be reported too. Nothing is deleted here.
void QWAPI rt_notify_watchpoints_out_of_scope(obthis* s)
{
    try {
        RT_DEBUG_SCOPE_FN callback = s ? scope_callback(s) : nullptr;
        if (!callback || !s->watchpoints)
            return;
        for (shlist_node* n = s->watchpoints->first; n;) {
            auto* w = static_cast<RT_WATCHPOINT*>(n->data);
            // Taken before the callback, so the callback may delete the record it is given.
            n = n->next;
            if (w->depth >= s->call_depth)
                callback(w->depth, w, s->debug_context);
        }
    } catch (...) {
    }
}

}  // extern "C"
