// The session object of native extensions (one per runtime session, made on first need): its
// native-call stack with the base call record, local frames, local and global references, the
// session-held and acquired values and the properties; the operations of the session interface
// for lookups, call information, invocation, exceptions, classes, fields and references.
//
// What native code hands back is checked against what this session handed out and still holds
// (live frames, references, values, the current call): anything else gets the operation's
// failure answer and nothing is read, written or freed through it.
//
// Relies on the interpreter (nodes, storage, invocation), the object manager's classes and
// prototypes, and the dispatch loop for ProcessMessage.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "objects/instances/local/local.h"
#include "sessions/dispatch/dispatch.h"
#include "sessions/extensions/ext_ops.h"
#include "sessions/process/session_object.h"

namespace qw::ext {

// ---- references
void refs_add(obthis* s, RefList& list, OB_RTINST* object, long line)
{
    // A null object is ignored, so callers may pass on a result without testing it first.
    if (!object)
        return;
    for (HeldRef& r : list)
        if (r.object == object) {
            // An object listed already gets no second entry: added three times, it has one entry
            // with count 3, one registration with the interpreter, and needs three removals.
            ++r.count;
            return;
        }
    list.push_back({object, 1});
    // The registered address is that of the field inside the list entry. The entry must therefore
    // be pushed first, and must not move until ob_clear_instance_ref is given the same address.
    ob_insert_inst_ref_dbg(s, object, &list.back().object, kSource, line);
}

void refs_remove(obthis* s, RefList& list, OB_RTINST* object)
{
    // An object that is not in the list is passed over silently; no count drops below zero for it.
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->object == object) {
            if (--it->count <= 0) {
                // Clear before erase: the registered slot lives in the entry and is gone once the
                // entry is erased.
                ob_clear_instance_ref(s, &it->object);
                list.erase(it);
            }
            return;
        }
}

void refs_clear(obthis* s, RefList& list)
{
    // Emptiness is tested afresh on each turn, so an entry appended while a release runs scripts
    // is cleared too.
    while (!list.empty()) {
        ob_clear_instance_ref(s, &list.front().object);
        list.pop_front();
    }
}

// ---- frames and call records
Frame* frame_new() { return new (std::nothrow) Frame(); }

// The frame must be out of its call record already: releasing an object can run its destroy
// scripts, and a collection there walks every listed frame.
void frame_delete(obthis* s, Frame* f)
{
    if (!f)
        return;
    // The owned values and nodes are moved to local vectors first, so the frame no longer lists
    // anything that is being freed.
    std::vector<Value*> values;
    values.swap(f->values);
    std::vector<OT_DATA_NODE*> nodes;
    nodes.swap(f->nodes);
    // Views are nodes the frame only noted and does not own, so they are forgotten without
    // freeing.
    f->views.clear();
    for (Value* v : values)
        value_destroy(v);
    // Nodes made by frame_new_node belong to the frame: first what the node holds is freed, then
    // the node.
    for (OT_DATA_NODE* n : nodes) {
        node_free_data(s, n);
        delete n;
    }
    // As with HeldRef, the registered slot is the list element itself, so it is cleared before it
    // is popped.
    while (!f->objects.empty()) {
        ob_clear_instance_ref(s, &f->objects.front());
        f->objects.pop_front();
    }
    delete f;
}

// Makes a record that already has one frame, so innermost_frame finds a place for new handles as
// soon as the record is on the stack. On failure it gives null and leaves nothing allocated.
CallRecord* call_new(obthis* s, OB_GROUP* group, OB_RTINST* instance, void* proto)
{
    auto* r = new (std::nothrow) CallRecord();
    if (!r)
        return nullptr;
    r->s = s;
    r->group = group;
    r->instance = instance;
    r->proto = proto;
    Frame* f = frame_new();
    if (!f) {
        delete r;
        return nullptr;
    }
    r->frames.push_back(f);
    return r;
}

void call_delete(CallRecord* r)
{
    // Null is accepted; ob_get_ext_session counts on this when the base record could not be made.
    if (!r)
        return;
    while (!r->frames.empty()) {
        Frame* f = r->frames.back();
        // Popping before frame_delete meets that function's precondition. Frames go innermost
        // first.
        r->frames.pop_back();
        frame_delete(r->s, f);
    }
    // Local references belong to the call as a whole and not to a frame, so they are dropped after
    // the last frame.
    refs_clear(r->s, r->local_refs);
    delete r;
}

CallRecord* innermost_call(ExtSession* e) { return e && !e->stack.empty() ? e->stack.back() : nullptr; }
Frame* innermost_frame(ExtSession* e)
{
    CallRecord* r = innermost_call(e);
    return r && !r->frames.empty() ? r->frames.back() : nullptr;
}

// Keeps the object referenced until the innermost frame goes, and returns it in every case, even
// when no frame exists to hold it. Unlike refs_add it does not count: holding one object twice
// makes two entries.
OB_RTINST* frame_hold_object(ExtSession* e, OB_RTINST* object)
{
    Frame* f = innermost_frame(e);
    if (!f || !object)
        return object;
    f->objects.push_back(object);
    ob_insert_inst_ref_dbg(e->s, object, &f->objects.back(), kSource, kFrameRefLine);
    return object;
}

// The new node starts as a null of type any and is owned by the innermost frame, so the caller
// must not delete it. Null when there is no frame or no memory.
OT_DATA_NODE* frame_new_node(ExtSession* e)
{
    Frame* f = innermost_frame(e);
    if (!f)
        return nullptr;
    auto* n = new (std::nothrow) OT_DATA_NODE{0, OT_FLAGS_NULL_APART, OT_TYPE_ANY};
    if (n)
        f->nodes.push_back(n);
    return n;
}

// With a frame present, ownership passes to it and frame_delete destroys the value. Without one, v
// comes back unowned.
Value* frame_hold_value(ExtSession* e, Value* v)
{
    Frame* f = innermost_frame(e);
    if (f && v)
        f->values.push_back(v);
    return v;
}

// Decides by comparing addresses, so h itself is never dereferenced. Owned becomes true just for a
// node in some frame's own node list; a view, a value's node or an argument is known but not
// owned.
bool handle_known(ExtSession* e, OT_DATA_NODE* h, bool* owned)
{
    if (owned)
        *owned = false;
    if (!e || !h)
        return false;
    // All calls and all their frames are searched, since an outer native call may still use its
    // handles while an inner one runs.
    for (CallRecord* r : e->stack)
        for (Frame* f : r->frames) {
            if (std::find(f->nodes.begin(), f->nodes.end(), h) != f->nodes.end()) {
                if (owned)
                    *owned = true;
                return true;
            }
            if (f->views.count(h))
                return true;
            // The nodes of the value objects the frame keeps (the any reads).
            for (Value* v : f->values)
                if (v->node == h)
                    return true;
        }
    // The nodes of the values this session holds: call information, acquired values.
    for (Value* v : e->held)
        if (v->node == h || resolve(e->s, v->node) == h)
            return true;
    for (Value* v : e->acquired)
        if (v->node == h)
            return true;
    for (CallRecord* r : e->stack)
        if (r->current) {
            // An argument's node may resolve to a different node; either address is accepted. A
            // null argument list skips the loop.
            ArgList* l = of(r->current->arguments);
            for (long i = 0; l && i < l->count; ++i)
                if (l->values[i].node == h || resolve(e->s, l->values[i].node) == h)
                    return true;
            if (r->current->return_value && of(r->current->return_value)->node == h)
                return true;
        }
    return false;
}

bool object_known(ExtSession* e, OB_RTINST* o)
{
    if (!e || !o)
        return false;
    for (const HeldRef& r : e->globals)
        if (r.object == o)
            return true;
    for (CallRecord* r : e->stack) {
        if (r->instance == o)
            return true;
        for (const HeldRef& l : r->local_refs)
            if (l.object == o)
                return true;
        for (Frame* f : r->frames)
            if (std::find(f->objects.begin(), f->objects.end(), o) != f->objects.end())
                return true;
        // Objects that merely arrive as arguments count as known, although no reference list names
        // them.
        if (r->current) {
            ArgList* l = of(r->current->arguments);
            for (long i = 0; l && i < l->count; ++i) {
                OT_DATA_NODE* n = resolve(e->s, l->values[i].node);
                if (n && node_holds_object(n) && reinterpret_cast<OB_RTINST*>(n->data) == o)
                    return true;
            }
        }
    }
    for (Value* v : e->held) {
        OT_DATA_NODE* n = resolve(e->s, v->node);
        if (n && node_holds_object(n) && reinterpret_cast<OB_RTINST*>(n->data) == o)
            return true;
    }
    for (Value* v : e->acquired)
        if (node_holds_object(v->node) && reinterpret_cast<OB_RTINST*>(v->node->data) == o)
            return true;
    // The pending exception is accepted even when no list holds it.
    return e->s->pending_exception == o;
}

bool value_known(ExtSession* e, IQW_ExtValue* v)
{
    // The order matters: value_alive must vouch for the pointer before of(v)->s is read. A live
    // value of another session is refused.
    return e && v && value_alive(v) && of(v)->s == e->s;
}

bool callinfo_known(ExtSession* e, OB_EXT_CALLINFO* info)
{
    if (!e || !info)
        return false;
    for (CallRecord* r : e->stack)
        if (r->current == info)
            return true;
    // An info that is not the current one of a running call is recognised by its return value,
    // which must be alive, of this session and listed in held. With a null return value it is
    // unknown.
    if (!info->return_value || !value_known(e, info->return_value))
        return false;
    return std::find(e->held.begin(), e->held.end(), of(info->return_value)) != e->held.end();
}

bool class_known(ExtSession* e, OB_RUNTIME_CLASS* cls) { return e && cls && e->classes.count(cls); }
QWX_CLASS* hand_class(ExtSession* e, OB_RUNTIME_CLASS* cls)
{
    // Records the class so that class_known accepts it later. Null passes through unrecorded,
    // which lets a failed lookup be returned directly.
    if (e && cls)
        e->classes.insert(cls);
    return cls;
}

bool group_known(ExtSession* e, OB_GROUP* g) { return e && g && e->groups.count(g); }
QWX_GROUP* hand_group(ExtSession* e, OB_GROUP* g)
{
    if (e && g)
        e->groups.insert(g);
    return g;
}

bool array_known(ExtSession* e, OB_NARRAY* a)
{
    if (!e || !a)
        return false;
    // The pointer a is only compared, never followed; what is read are nodes the session itself
    // lists.
    auto holds = [a](const OT_DATA_NODE* n) {
        return n && ot_node_is_array(n) && reinterpret_cast<OB_NARRAY*>(n->data) == a;
    };
    for (CallRecord* r : e->stack) {
        for (Frame* f : r->frames) {
            for (OT_DATA_NODE* n : f->nodes)
                if (holds(n))
                    return true;
            for (OT_DATA_NODE* n : f->views)
                if (holds(n))
                    return true;
            for (Value* v : f->values)
                if (holds(resolve(e->s, v->node)))
                    return true;
        }
        if (r->current) {
            ArgList* l = of(r->current->arguments);
            for (long i = 0; l && i < l->count; ++i)
                if (holds(resolve(e->s, l->values[i].node)))
                    return true;
        }
    }
    for (Value* v : e->held)
        if (holds(resolve(e->s, v->node)))
            return true;
    for (Value* v : e->acquired)
        if (holds(v->node))
            return true;
    return false;
}

void note_view(ExtSession* e, OT_DATA_NODE* n)
{
    // Without a frame the view is not recorded. It stays known until its frame is deleted.
    if (Frame* f = innermost_frame(e); f && n)
        f->views.insert(n);
}

ExtSession* ext_of(obthis* s) { return s ? static_cast<ExtSession*>(s->extension_session) : nullptr; }

}  // namespace qw::ext

using namespace qw::ext;

IQW_ExtSession* QWAPI ob_get_ext_session(obthis* s)
{
    try {
        if (!s)
            return nullptr;
        // Later calls return the same object.
        if (ExtSession* e = ext_of(s))
            return face(e);
        auto* e = new (std::nothrow) ExtSession();
        if (!e)
            return nullptr;
        e->vtbl = ext_session_table();
        e->s = s;
        // The base record has no group, instance or prototype and stands for code outside any
        // native call. With the frame pushed below it holds two frames, and the second is the
        // innermost.
        CallRecord* base = call_new(s, nullptr, nullptr, nullptr);
        Frame* second = frame_new();
        if (!base || !second) {
            // The second frame is not in the record yet, so it is deleted separately; it is still
            // empty and needs no frame_delete.
            call_delete(base);
            delete second;
            delete e;
            return nullptr;
        }
        base->frames.push_back(second);
        e->stack.push_back(base);
        // Published last: after an earlier failure the session still has no extension object, and
        // the next call tries again.
        s->extension_session = e;
        return face(e);
    } catch (...) {
        // No C++ exception may cross into the caller, which can be C or built by another compiler;
        // list growth can throw.
        return nullptr;
    }
}

void ob_ext_session_destroy(obthis* s)
{
    try {
        ExtSession* e = ext_of(s);
        if (!e)
            return;
        // Libraries are detached while the session object is still complete and reachable through
        // ext_of.
        ext_session_detach_libraries(s);
        e->held.clear();
        for (Value* v : e->acquired) {
            // The data is freed through v->node, so this has to come before the value is
            // destroyed.
            node_free_data(s, v->node);
            value_destroy(v);
        }
        e->acquired.clear();
        e->props.clear();
        // From here ext_of gives null, so a collection started by the releases below leaves
        // ob_ext_mark_references at once and does not walk lists being taken apart.
        s->extension_session = nullptr;
        refs_clear(s, e->globals);
        // Innermost call first, the base record last.
        while (!e->stack.empty()) {
            call_delete(e->stack.back());
            e->stack.pop_back();
        }
        for (void* block : e->handed_blocks)
            qwstg_fee(s->storage, block);
        delete e;
    } catch (...) {
    }
}

void QWAPI ob_ext_mark_references(obthis* s)
{
    try {
        ExtSession* e = ext_of(s);
        if (!e)
            return;
        for (Value* v : e->held)
            ob_mark_value_references(s, v->node);
        for (Value* v : e->acquired)
            ob_mark_value_references(s, v->node);
        // A reference whose object is being released was cleared to null, and is still listed.
        for (HeldRef& r : e->globals)
            if (r.object)
                r.object->markUsed();
        // Every call on the stack is marked, not just the innermost, because outer native calls
        // resume with what they hold.
        for (CallRecord* r : e->stack) {
            for (HeldRef& l : r->local_refs)
                if (l.object)
                    l.object->markUsed();
            if (r->current) {
                if (r->current->return_value)
                    ob_mark_value_references(s, of(r->current->return_value)->node);
                ArgList* l = of(r->current->arguments);
                for (long i = 0; l && i < l->count; ++i)
                    ob_mark_value_references(s, l->values[i].node);
            }
            for (Frame* f : r->frames) {
                for (OB_RTINST* o : f->objects)
                    if (o)
                        o->markUsed();
                // Of the frame's own nodes, just arrays with data are followed; objects held by
                // the frame are marked through its object list above.
                for (OT_DATA_NODE* n : f->nodes)
                    if ((n->flags & OT_FLAG_ARRAY) && n->data)
                        ob_mark_value_references(s, n);
                for (Value* v : f->values)
                    ob_mark_value_references(s, v->node);
            }
        }
    } catch (...) {
    }
}

OB_EXT_ARGLIST* QWAPI ob_ext_arglist_create(obthis* s, long count, OT_DATA_NODE* nodes)
{
    try {
        // A null session or a failed creation both give null.
        ArgList* l = s ? arglist_new(s, count, nodes) : nullptr;
        return l ? face(l) : nullptr;
    } catch (...) {
        return nullptr;
    }
}
