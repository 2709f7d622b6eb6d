/* The call-tree model: a closed trace file rebuilt as a tree of what happened, each routine
 * invocation, object creation or destruction and collection a node holding what happened inside
 * it in order, lines, statements, user events and errors its leaves; nothing is aggregated. The
 * natives behind the script class TraceTree and the trace-tree node classes. */
#ifndef QW_DIAGNOSTICS_PROFILING_CALL_TREE_H
#define QW_DIAGNOSTICS_PROFILING_CALL_TREE_H

#include "diagnostics/profiling/model_source.h"
#include "diagnostics/profiling/native_system_object.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TraceTree;
class TraceTreeComposite;

class TraceTreeNode : public NativeSystemObject {
public:
    explicit TraceTreeNode(TraceTreeComposite* parent) : parent(parent) {}
    /* The tree the node belongs to (the parent's answer; the tree answers itself). */
    virtual TraceTree* tree();
    /* The activity kind the node stands for; 11 for the tree. */
    virtual int activity_type() const = 0;
    /* The node's and its descendants' script objects destroyed, for the end of the model. */
    virtual void destroy_script_objects() { destroy_script_object(); }

    TraceTreeComposite* parent;
};

class TraceTreeComposite : public TraceTreeNode {
public:
    using TraceTreeNode::TraceTreeNode;
    ~TraceTreeComposite() override;
    virtual void record_exit(uint64_t) {}
    /* Whether the exit record closes this node. */
    virtual bool exit_test(const TraceActivityNode& exit) = 0;
    virtual bool has_entry_list() const { return true; }
    void destroy_script_objects() override;

    std::vector<TraceTreeNode*> children; /* owned, in file order */
};

/* A routine, a collection or an object's creation or destruction: entered and left. */
class TraceTreeSpan : public TraceTreeComposite {
public:
    TraceTreeSpan(TraceTreeComposite* parent, uint64_t enter) : TraceTreeComposite(parent), enter(enter) {}
    void record_exit(uint64_t t) override { exit = t; }
    uint64_t enter, exit = 0;
};

class TraceTreeRoutine : public TraceTreeSpan {
public:
    TraceTreeRoutine(TraceTreeComposite* parent, const TraceRoutine& r);
    const char* class_name() const override { return "TraceTreeRoutine"; }
    int activity_type() const override { return OB_ACT_ROUTINE; }
    bool exit_test(const TraceActivityNode& exit) override;
    uint16_t group_id, class_id, routine_id;
    uint32_t object_id;
};

class TraceTreeGarbageCollect : public TraceTreeSpan {
public:
    using TraceTreeSpan::TraceTreeSpan;
    const char* class_name() const override { return "TraceTreeGarbageCollect"; }
    int activity_type() const override { return OB_ACT_GARBAGE_COLLECT; }
    bool exit_test(const TraceActivityNode& exit) override { return exit.kind == OB_ACT_GARBAGE_COLLECT; }
};

class TraceTreeObject : public TraceTreeSpan {
public:
    TraceTreeObject(TraceTreeComposite* parent, const TraceObject& o);
    const char* class_name() const override { return "TraceTreeObject"; }
    int activity_type() const override { return creation ? OB_ACT_OBJECT_CREATE : OB_ACT_OBJECT_DESTROY; }
    bool exit_test(const TraceActivityNode& exit) override
    {
        return static_cast<int>(exit.kind) == activity_type();
    }
    uint16_t group_id, class_id;
    uint32_t object_id;
    bool creation;
};

class TraceTreeLine : public TraceTreeNode {
public:
    TraceTreeLine(TraceTreeComposite* parent, const TraceLine& l)
        : TraceTreeNode(parent), line(l.line), time(l.time)
    {
    }
    const char* class_name() const override { return "TraceTreeLine"; }
    int activity_type() const override { return OB_ACT_LINE; }
    uint32_t line;
    uint64_t time;
};

class TraceTreeESQL : public TraceTreeNode {
public:
    TraceTreeESQL(TraceTreeComposite* parent, const TraceESQL& e)
        : TraceTreeNode(parent), statement(e.statement), enter(e.time)
    {
    }
    const char* class_name() const override { return "TraceTreeESQL"; }
    int activity_type() const override { return OB_ACT_ESQL; }
    uint32_t statement;
    uint64_t enter, exit = 0;
};

/* A user event (kind 7) or an error (kind 8). */
class TraceTreeMessage : public TraceTreeNode {
public:
    TraceTreeMessage(TraceTreeComposite* parent, const TraceMessage& m)
        : TraceTreeNode(parent), kind(m.kind), time(m.time), number(m.number), message(m.message)
    {
    }
    const char* class_name() const override { return kind == OB_ACT_USER ? "TraceTreeUser" : "TraceTreeError"; }
    int activity_type() const override { return static_cast<int>(kind); }
    unsigned kind;
    uint64_t time;
    uint32_t number;
    std::string message;
};

/* The native of a TraceTree object; its children are the top-level nodes. */
class TraceTree : public TraceTreeComposite, public TraceModelSource {
public:
    explicit TraceTree(obthis* s) : TraceTreeComposite(nullptr), session(s) {}
    ~TraceTree() override;
    const char* class_name() const override { return "TraceTree"; }
    TraceTree* tree() override { return this; }
    int activity_type() const override { return 11; }
    bool exit_test(const TraceActivityNode&) override { return false; }
    bool has_entry_list() const override { return built; }

    /* 13 when built, else the file named (the reader's open result). */
    OB_TRACE_RESULT set_trace_file_name(const char* name);
    OB_TRACE_RESULT build();
    /* Every node with its script object, the map and its session. */
    void discard();

    obthis* session;
    bool built = false;

private:
    std::unique_ptr<TraceActivityNode> next_record();
    /* 1, or -1 when the trace ends inside the node or an exit does not close it. */
    int accumulate(std::unique_ptr<TraceActivityNode>& current, TraceTreeComposite* parent);
};

#endif
