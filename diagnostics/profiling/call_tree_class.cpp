// The script classes of the call-tree model: TraceTree (naming the trace file, building and
// destroying the tree, its top-level nodes) and the node classes, whose routines answer names,
// times in seconds and children, and null without a native.
// Relies on the model and the shared routines and results of the trace script classes.
#include "diagnostics/profiling/call_tree.h"
#include "diagnostics/profiling/model_routines.h"

namespace {

using namespace qw::profiling;
using qw::builtins::RefArg;

// Gives scripts access to the call tree of one trace file. A call enters through with<T>, which
// looks up the native behind the current object and passes null when there is none of that type,
// so a missing native becomes a null or empty answer. Nodes hold ids and raw ticks; the group map
// and tick rate that turn these into names and seconds belong to the tree, reached through the
// parent links. A script names a file, builds the model, then walks down from the tree's entry
// list.
constexpr unsigned short kTreeNodeCode = 16581;
// A routine of this class id is shown to scripts without a class name.
constexpr unsigned short kGlobalFunctionsClass = 16569;
// Both ends count as system classes: 16384 and 32767 are inside, 16383 and 32768 are not. The
// global functions' id 16569 lies inside too, so those routines also answer an empty library name.
constexpr unsigned short kSystemClassFirst = 0x4000, kSystemClassLast = 0x7FFF;

// The tree's group map, for the names of a node.
TraceGroupMap* map_of(TraceTreeNode* n)
{
    // Null has two causes here: no node, or a tree whose map is not there, as before a build or
    // after end_build. A non-null map therefore also proves that the node exists, which the
    // callers below rely on before they read its ids.
    TraceTree* t = n ? n->tree() : nullptr;
    return t ? t->map : nullptr;
}

long node_seconds(obthis* s, TraceTreeNode* n, uint64_t ticks)
{
    // The tick rate is kept once, in the tree, read from the file header when the file was named.
    // The null flag depends on the node alone: a node with 0 ticks answers a time of 0, not null.
    TraceTree* t = n ? n->tree() : nullptr;
    return return_seconds(s, static_cast<int64_t>(ticks), t ? t->ticks_per_second : 0, n == nullptr);
}

// The text is dropped when there is no node, so callers may pass a fallback without checking which
// case they are in; a script sees that fallback only for an existing node.
long node_text(obthis* s, TraceTreeNode* n, const std::string& text) { return return_text(s, n ? text : "", !n); }

std::string qualified_name(TraceTreeNode* n, uint16_t group, uint16_t class_id)
{
    // The ids mean something only together with the map of the same trace, so without a map the
    // name is empty.
    TraceGroupMap* map = map_of(n);
    return map ? map->qualified_class_name(group, class_id) : "";
}

bool is_system_class(uint16_t class_id) { return class_id >= kSystemClassFirst && class_id <= kSystemClassLast; }

}  // namespace

extern "C" {

// ---- TraceTree

long QWAPI trTree_GetCollectionTime(obthis* s, unsigned long)
{
    return with<TraceTree>(s, [&](TraceTree* t) { return source_collection_time(s, t); });
}

long QWAPI trTree_GetNumberOfActivities(obthis* s, unsigned long)
{
    // Unlike the collection time, a missing native gives the number 0 here and not null.
    return with<TraceTree>(s, [&](TraceTree* t) { return source_activity_count(s, t); });
}

long QWAPI trTree_GetTraceFileName(obthis* s, unsigned long)
{
    return with<TraceTree>(s, [&](TraceTree* t) { return source_file_name(s, t); });
}

long QWAPI trTree_GetTraceApplicationName(obthis* s, unsigned long)
{
    return with<TraceTree>(s, [&](TraceTree* t) { return source_application_name(s, t); });
}

long QWAPI trTree_SetTraceFileName(obthis* s, unsigned long count)
{
    // The one routine that works on an object without a native: it makes the TraceTree and binds
    // it to the object. A tree that is already built refuses a new name with 13.
    return with<TraceTree>(s, [&](TraceTree* t) { return set_trace_file_name_routine(s, count, t); });
}

long QWAPI trTree_BuildModel(obthis* s, unsigned long count)
{
    // The false makes a null progress argument answer 16 as an ordinary result; the Profiling
    // class passes true and gets a null one. With fewer than three arguments the build runs
    // without progress.
    return with<TraceTree>(s, [&](TraceTree* t) { return build_model_routine(s, count, t, false); });
}

long QWAPI trTree_DestroyModel(obthis* s, unsigned long)
{
    // Needs a built tree, else 12. The native goes too, so the file must be named again before the
    // next build.
    return with<TraceTree>(s, [&](TraceTree* t) { return destroy_model_routine(s, t); });
}

long QWAPI trTree_DeleteModel(obthis* s, unsigned long)
{
    // Also accepts a tree that was named but not built, or no tree at all, and answers 1 in these
    // cases as well.
    return with<TraceTree>(s, [&](TraceTree* t) { return delete_model_routine(s, t); });
}

// ---- every node, and every composite's (and the tree's) children

long QWAPI treeNode_GetActivityType(obthis* s, unsigned long)
{
    return with<TraceTreeNode>(
        s, [&](TraceTreeNode* n) { return qw::builtins::return_int(s, n ? n->activity_type() : 0, !n); });
}

long QWAPI treeNode_GetParentNode(obthis* s, unsigned long)
{
    return with<TraceTreeNode>(s, [&](TraceTreeNode* n) {
        // The tree has no parent, and its direct children have the tree as theirs; both end up as
        // a null parent, which is where a script climbing upwards stops.
        TraceTreeComposite* p = n ? n->parent : nullptr;
        // A top-level node's parent is the tree, which is no node for scripts.
        if (p && p == n->tree())
            p = nullptr;
        return return_native(s, kTreeNodeCode, p);
    });
}

long QWAPI treeComposite_EntryList(obthis* s, unsigned long)
{
    // TraceTree is a composite as well, so one routine serves the top level and the nodes below
    // it.
    return with<TraceTreeComposite>(s, [&](TraceTreeComposite* c) {
        RefArg target(s);
        if (!target.pack)
            return return_trace_result(s, 0, true);
        // Nodes always have a list, even an empty one; the tree has one only once it is built, so
        // asking too early gives 12.
        if (!c || !c->has_entry_list())
            return return_trace_result(s, OB_TRACE_NO_MODEL);
        // The range constructor converts the node pointers to their base class and keeps file
        // order. Just the pointers are copied: the composite still owns its children, and they go
        // with the model.
        assign_object_list(s, target, "TraceTreeNode",
                           std::vector<NativeSystemObject*>(c->children.begin(), c->children.end()));
        return return_trace_result(s, OB_TRACE_OK);
    });
}

// ---- TraceTreeRoutine

long QWAPI treeRoutine_GetName(obthis* s, unsigned long)
{
    return with<TraceTreeRoutine>(s, [&](TraceTreeRoutine* r) {
        // A null routine gives a null map, so the test on the map also guards the reads of r's
        // ids.
        TraceGroupMap* map = map_of(r);
        return node_text(
            s, r, map ? map->routine_signature(r->group_id, r->class_id, r->routine_id, true) : "<unknown>");
    });
}

long QWAPI treeRoutine_GetClassName(obthis* s, unsigned long)
{
    return with<TraceTreeRoutine>(s, [&](TraceTreeRoutine* r) {
        // A global function answers an empty, non-null text, so scripts can tell it from an object
        // without a native.
        return node_text(
            s, r, r && r->class_id != kGlobalFunctionsClass ? qualified_name(r, r->group_id, r->class_id) : "");
    });
}

long QWAPI treeRoutine_GetLibraryName(obthis* s, unsigned long)
{
    return with<TraceTreeRoutine>(s, [&](TraceTreeRoutine* r) {
        TraceGroupMap* map = map_of(r);
        // System classes answer an empty library name, without asking the map.
        return node_text(s, r, map && !is_system_class(r->class_id) ? map->library_name(r->group_id) : "");
    });
}

long QWAPI treeRoutine_GetIsEvent(obthis* s, unsigned long)
{
    return with<TraceTreeRoutine>(s, [&](TraceTreeRoutine* r) {
        TraceGroupMap* map = map_of(r);
        // Without a map the answer is false; null is kept for a missing native.
        return qw::builtins::return_bool(s, map && map->is_event(r->group_id, r->class_id, r->routine_id), !r);
    });
}

long QWAPI treeRoutine_GetEnterTimerValue(obthis* s, unsigned long)
{
    return with<TraceTreeRoutine>(s, [&](TraceTreeRoutine* r) { return node_seconds(s, r, r ? r->enter : 0); });
}

long QWAPI treeRoutine_GetExitTimerValue(obthis* s, unsigned long)
{
    // The exit starts at 0 and is filled in by record_exit, so a span whose exit was not recorded
    // answers 0.
    return with<TraceTreeRoutine>(s, [&](TraceTreeRoutine* r) { return node_seconds(s, r, r ? r->exit : 0); });
}

long QWAPI treeRoutine_GetObjectId(obthis* s, unsigned long)
{
    return with<TraceTreeRoutine>(
        s, [&](TraceTreeRoutine* r) { return qw::builtins::return_ulong(s, r ? r->object_id : 0, !r); });
}

// ---- TraceTreeGarbageCollect

long QWAPI treeGC_GetEnterTimerValue(obthis* s, unsigned long)
{
    return with<TraceTreeGarbageCollect>(
        s, [&](TraceTreeGarbageCollect* g) { return node_seconds(s, g, g ? g->enter : 0); });
}

long QWAPI treeGC_GetExitTimerValue(obthis* s, unsigned long)
{
    return with<TraceTreeGarbageCollect>(
        s, [&](TraceTreeGarbageCollect* g) { return node_seconds(s, g, g ? g->exit : 0); });
}

// ---- TraceTreeObject

long QWAPI treeObject_GetClassName(obthis* s, unsigned long)
{
    return with<TraceTreeObject>(s, [&](TraceTreeObject* o) {
        // No exception for the global functions' class here, unlike the class name of a routine.
        return node_text(s, o, o ? qualified_name(o, o->group_id, o->class_id) : "");
    });
}

long QWAPI treeObject_GetObjectId(obthis* s, unsigned long)
{
    return with<TraceTreeObject>(
        s, [&](TraceTreeObject* o) { return qw::builtins::return_ulong(s, o ? o->object_id : 0, !o); });
}

long QWAPI treeObject_GetIsCreate(obthis* s, unsigned long)
{
    // Answers the number 1 or 0, not a boolean as treeRoutine_GetIsEvent does.
    return with<TraceTreeObject>(
        s, [&](TraceTreeObject* o) { return qw::builtins::return_ulong(s, o && o->creation ? 1 : 0, !o); });
}

long QWAPI treeObject_GetEnterTimerValue(obthis* s, unsigned long)
{
    return with<TraceTreeObject>(s, [&](TraceTreeObject* o) { return node_seconds(s, o, o ? o->enter : 0); });
}

long QWAPI treeObject_GetExitTimerValue(obthis* s, unsigned long)
{
    return with<TraceTreeObject>(s, [&](TraceTreeObject* o) { return node_seconds(s, o, o ? o->exit : 0); });
}

// ---- leaves

long QWAPI treeLine_GetLineNumber(obthis* s, unsigned long)
{
    return with<TraceTreeLine>(
        s, [&](TraceTreeLine* l) { return qw::builtins::return_ulong(s, l ? l->line : 0, !l); });
}

long QWAPI treeLine_GetTimerValue(obthis* s, unsigned long)
{
    return with<TraceTreeLine>(s, [&](TraceTreeLine* l) { return node_seconds(s, l, l ? l->time : 0); });
}

long QWAPI treeESQL_GetName(obthis* s, unsigned long)
{
    // The leaf stores just a statement number; the trace library supplies its name, so no group
    // map is needed.
    return with<TraceTreeESQL>(
        s, [&](TraceTreeESQL* e) { return node_text(s, e, e ? ob_trace_statement_name(e->statement) : ""); });
}

long QWAPI treeESQL_GetEnterTimerValue(obthis* s, unsigned long)
{
    return with<TraceTreeESQL>(s, [&](TraceTreeESQL* e) { return node_seconds(s, e, e ? e->enter : 0); });
}

long QWAPI treeESQL_GetExitTimerValue(obthis* s, unsigned long)
{
    return with<TraceTreeESQL>(s, [&](TraceTreeESQL* e) { return node_seconds(s, e, e ? e->exit : 0); });
}

// The user and error leaves share one native: each class's routines answer only for their kind.
namespace {
TraceTreeMessage* message_of(obthis* s, unsigned kind)
{
    // Looks the native up again and compares its kind, because the type alone cannot tell a user
    // event from an error. A user routine run on an error's native therefore answers null.
    TraceTreeMessage* m = this_native<TraceTreeMessage>(s);
    return m && m->kind == kind ? m : nullptr;
}
}  // namespace

// The parameter kind is replaced wherever that word stands in the body, so the body must not say
// m->kind; the comparison is left to message_of.
#define QW_MESSAGE_ROUTINES(prefix, kind)                                                                         \
    long QWAPI prefix##_GetMessage(obthis* s, unsigned long)                                                      \
    {                                                                                                             \
        return with<TraceTreeMessage>(s, [&](TraceTreeMessage*) {                                                 \
            TraceTreeMessage* m = message_of(s, kind);                                                            \
            return node_text(s, m, m ? m->message : "");                                                          \
        });                                                                                                       \
    }                                                                                                             \
    long QWAPI prefix##_GetTimerValue(obthis* s, unsigned long)                                                   \
    {                                                                                                             \
        return with<TraceTreeMessage>(s, [&](TraceTreeMessage*) {                                                 \
            TraceTreeMessage* m = message_of(s, kind);                                                            \
            return node_seconds(s, m, m ? m->time : 0);                                                           \
        });                                                                                                       \
    }
QW_MESSAGE_ROUTINES(treeUser, OB_ACT_USER)
QW_MESSAGE_ROUTINES(treeError, OB_ACT_ERROR)
#undef QW_MESSAGE_ROUTINES

long QWAPI treeUser_GetArgument(obthis* s, unsigned long)
{
    return with<TraceTreeMessage>(s, [&](TraceTreeMessage*) {
        // One field, number, serves both kinds: the argument of a user event here, the severity of
        // an error in treeError_GetSeverity. The kind check keeps one from being read as the
        // other.
        TraceTreeMessage* m = message_of(s, OB_ACT_USER);
        return qw::builtins::return_long(s, m ? static_cast<long>(m->number) : 0, !m);
    });
}

long QWAPI treeError_GetSeverity(obthis* s, unsigned long)
{
    return with<TraceTreeMessage>(s, [&](TraceTreeMessage*) {
        TraceTreeMessage* m = message_of(s, OB_ACT_ERROR);
        return qw::builtins::return_long(s, m ? static_cast<long>(m->number) : 0, !m);
    });
}

}  // extern "C"
