// The call-tree model: nodes made from the records in file order, composites filled until the
// exit that closes them, the exit tests, and the end of the model with the nodes' script objects.
// Relies on the trace file reader, the group map and the progress notifier.
#include "diagnostics/profiling/call_tree.h"

#include "interpreter/interpreter.h"

namespace {
constexpr uint16_t kNoGroupId = 0xFFFF;
constexpr int kTraceAlways = 0, kTraceActivities = 400, kTraceAccumulate = 401;
constexpr const char* kFellOff = "Fell off end of trace file\n";
constexpr const char* kInconsistent = "Consistency error in trace file\n";
}  // namespace

TraceTree* TraceTreeNode::tree() { return parent ? parent->tree() : nullptr; }

TraceTreeComposite::~TraceTreeComposite()
{
    for (TraceTreeNode* n : children)
        delete n;
}

void TraceTreeComposite::destroy_script_objects()
{
    for (TraceTreeNode* n : children)
        n->destroy_script_objects();
    destroy_script_object();
}

TraceTreeRoutine::TraceTreeRoutine(TraceTreeComposite* parent, const TraceRoutine& r)
    : TraceTreeSpan(parent, r.time), group_id(r.group_id), class_id(r.class_id), routine_id(r.routine_id),
      object_id(r.object_id)
{
}

bool TraceTreeRoutine::exit_test(const TraceActivityNode& exit)
{
    auto* r = dynamic_cast<const TraceRoutine*>(&exit);
    if (!r)
        return false;
    // The pseudo-routine of a run begun inside a routine takes the identity of the exit closing it.
    if (group_id == kNoGroupId) {
        group_id = r->group_id;
        class_id = r->class_id;
        routine_id = r->routine_id;
        object_id = r->object_id;
        return true;
    }
    return r->group_id == kNoGroupId ||
           (r->group_id == group_id && r->class_id == class_id && r->routine_id == routine_id);
}

TraceTreeObject::TraceTreeObject(TraceTreeComposite* parent, const TraceObject& o)
    : TraceTreeSpan(parent, o.time), group_id(o.group_id), class_id(o.class_id), object_id(o.object_id),
      creation(o.creation)
{
}

TraceTree::~TraceTree() { discard(); }

OB_TRACE_RESULT TraceTree::set_trace_file_name(const char* name)
{
    return built ? OB_TRACE_MODEL_BUILT : name_file(name);
}

std::unique_ptr<TraceActivityNode> TraceTree::next_record()
{
    std::unique_ptr<TraceActivityNode> a(reader.NextActivity());
    if (a && rt_trace_on(session, kTraceActivities))
        rt_trace(session, kTraceActivities, "%s\n", a->description());
    // The tree takes every record: the progress event's answer changes nothing here.
    if (a)
        progress.step(1);
    return a;
}

int TraceTree::accumulate(std::unique_ptr<TraceActivityNode>& current, TraceTreeComposite* parent)
{
    rt_trace(session, kTraceAccumulate, "TraceTree::accumulateTreeData enter\n");
    TraceTreeComposite* opened = nullptr;
    TraceTreeNode* made = nullptr;
    const TraceActivityNode& a = *current;
    if (auto* r = dynamic_cast<const TraceRoutine*>(&a))
        made = opened = new TraceTreeRoutine(parent, *r);
    else if (auto* o = dynamic_cast<const TraceObject*>(&a))
        made = opened = new TraceTreeObject(parent, *o);
    else if (a.kind == OB_ACT_GARBAGE_COLLECT)
        made = opened = new TraceTreeGarbageCollect(parent, a.time);
    else if (auto* l = dynamic_cast<const TraceLine*>(&a))
        made = new TraceTreeLine(parent, *l);
    else if (auto* m = dynamic_cast<const TraceMessage*>(&a))
        made = new TraceTreeMessage(parent, *m);
    else if (auto* e = dynamic_cast<const TraceESQL*>(&a)) {
        auto* statement = new TraceTreeESQL(parent, *e);
        parent->children.push_back(statement);
        current = next_record();
        // Activities inside the statement (an event fired during it) are not lost: they take their
        // places after the statement, at its level, and its own exit still gives its exit time.
        while (current && current->sub_kind != OB_ACT_EXIT)
            if (accumulate(current, parent) < 0)
                return -1;
        if (current && current->kind == OB_ACT_ESQL) {
            statement->exit = current->time;
            current = next_record();
        }
        return 1;
    }
    if (made)
        parent->children.push_back(made);
    if (opened && current->sub_kind == OB_ACT_ENTRY) {
        current = next_record();
        while (current && current->sub_kind != OB_ACT_EXIT)
            if (accumulate(current, opened) < 0)
                return -1;
        if (!current) {
            rt_trace(session, kTraceAlways, kFellOff);
            return -1;
        }
        if (!opened->exit_test(*current)) {
            rt_trace(session, kTraceAlways, kInconsistent);
            return -1;
        }
        opened->record_exit(current->time);
    }
    current = next_record();
    rt_trace(session, kTraceAccumulate, "TraceTree::accumulateTreeData exit\n");
    return 1;
}

OB_TRACE_RESULT TraceTree::build()
{
    const OB_TRACE_RESULT r = begin_build(session);
    if (r != OB_TRACE_OK)
        return r;
    std::unique_ptr<TraceActivityNode> current = next_record();
    while (current) {
        while (current && current->sub_kind != OB_ACT_EXIT)
            if (accumulate(current, this) < 0)
                break;
        while (current && current->sub_kind == OB_ACT_EXIT)
            current = next_record();
    }
    reader.Close();
    built = true;
    return OB_TRACE_OK;
}

void TraceTree::discard()
{
    for (TraceTreeNode* n : children) {
        n->destroy_script_objects();
        delete n;
    }
    children.clear();
    end_build();
    built = false;
}
