/* The reader of a closed trace file: its header checked, its activity records handed out one by
 * one as activity objects, its group and library tables walked. The script class TraceFile and
 * the profiling and call-tree models read through it. */
#ifndef QW_DIAGNOSTICS_TRACE_TRACE_READER_H
#define QW_DIAGNOSTICS_TRACE_TRACE_READER_H

#include "diagnostics/diagnostics.h"
#include "diagnostics/profiling/native_system_object.h"
#include "diagnostics/trace/trace_format.h"
#include "diagnostics/trace/trace_group_map.h"

#include <cstdio>
#include <string>

/* One activity record. The description is built in one buffer shared by every activity, valid
 * until the next description (cut at 1023 characters). */
class TraceActivityNode {
public:
    TraceActivityNode(uint64_t time, unsigned kind, unsigned sub_kind) : time(time), kind(kind), sub_kind(sub_kind) {}
    virtual ~TraceActivityNode() = default;
    virtual const char* description() const;
    virtual const char* class_name() const = 0;

    uint64_t time;
    unsigned kind;
    unsigned sub_kind;

protected:
    /* The shared buffer with the kind, sub-kind and time written, and its length. */
    static char* start_description(const TraceActivityNode& a, size_t& used);
};

class TraceRoutine : public TraceActivityNode {
public:
    using TraceActivityNode::TraceActivityNode;
    const char* description() const override;
    const char* class_name() const override { return "TraceRoutine"; }
    uint16_t group_id = 0, class_id = 0, routine_id = 0;
    uint32_t object_id = 0;
};

class TraceLine : public TraceActivityNode {
public:
    using TraceActivityNode::TraceActivityNode;
    const char* description() const override;
    const char* class_name() const override { return "TraceLine"; }
    uint32_t line = 0;
};

class TraceESQL : public TraceActivityNode {
public:
    using TraceActivityNode::TraceActivityNode;
    const char* description() const override;
    const char* class_name() const override { return "TraceESQL"; }
    uint32_t statement = 0;
};

class TraceObject : public TraceActivityNode {
public:
    using TraceActivityNode::TraceActivityNode;
    const char* description() const override;
    const char* class_name() const override { return "TraceObject"; }
    uint16_t group_id = 0, class_id = 0;
    uint32_t object_id = 0;
    bool creation = false;
};

/* User and Error records: the argument or severity and the message. */
class TraceMessage : public TraceActivityNode {
public:
    using TraceActivityNode::TraceActivityNode;
    const char* description() const override;
    const char* class_name() const override { return kind == OB_ACT_USER ? "TraceUser" : "TraceError"; }
    uint32_t number = 0;
    std::string message;
};

class TraceBeginEnd : public TraceActivityNode {
public:
    using TraceActivityNode::TraceActivityNode;
    const char* description() const override;
    const char* class_name() const override { return "TraceBeginEnd"; }
    std::string label;
};

class TraceGarbageCollect : public TraceActivityNode {
public:
    using TraceActivityNode::TraceActivityNode;
    const char* class_name() const override { return "TraceGarbageCollect"; }
};

struct TraceGroupItem {
    uint16_t group_id;
    uint32_t time;
    std::string name;
};

/* The native of a script TraceFile object, and the reader the models embed. */
class TraceFile : public NativeSystemObject {
public:
    TraceFile() = default;
    ~TraceFile() override;
    const char* class_name() const override { return "TraceFile"; }
    /* 1; 5 for a null name or a file that cannot be read; 9 when one is open; 11 when the header
     * is not that of a closed trace file (the file is closed again). */
    virtual OB_TRACE_RESULT Open(const char* file_name);
    virtual OB_TRACE_RESULT Close();
    /* Back to the first activity record (8 without a file). */
    virtual OB_TRACE_RESULT Reset();
    /* The next record as a new activity (the caller deletes it), or null at the group table, at
     * a byte that is no kind from 1 to 10, at the end of the file or without a file. */
    virtual TraceActivityNode* NextActivity();
    /* The table walks lose the activity position: Reset afterwards. False at the end. */
    virtual bool FirstGroup(TraceGroupItem& item);
    virtual bool NextGroup(TraceGroupItem& item);
    virtual bool FirstLibrary(std::string& name);
    virtual bool NextLibrary(std::string& name);
    /* Builds the group map of the open file in a private session of the caller's (false when its
     * libraries cannot be set up: no map then). The activity position is lost: Reset afterwards. */
    virtual bool BuildGroupMap(obthis* caller);

    /* The map, or null before BuildGroupMap or when it failed. */
    TraceGroupMap* group_map() const { return group_map_; }
    /* The map handed over to a model that outlives the reader's use of it. */
    TraceGroupMap* take_group_map()
    {
        TraceGroupMap* map = group_map_;
        group_map_ = nullptr;
        return map;
    }

    bool is_open() const { return file_ != nullptr; }
    const OB_TRACE_HEADER& header() const { return header_; }
    const std::string& file_name() const { return name_; }

    OB_TRACE_RESULT last_error = OB_TRACE_OK;

private:
    bool read_header();

    FILE* file_ = nullptr;
    TraceGroupMap* group_map_ = nullptr;
    std::string name_;
    OB_TRACE_HEADER header_ = {};
    uint32_t group_position_ = 0, library_position_ = 0;
};

#endif
