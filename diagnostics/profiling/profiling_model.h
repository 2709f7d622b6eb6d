/* The profiling model: a closed trace file read once and aggregated into classes, routines, lines
 * and call edges, each with hit counts and self and total times (minima, maxima, percentages), in
 * timer ticks until a script asks for seconds. The natives behind the script classes Profiling,
 * ProfileClass, ProfileRoutine, ProfileLine and ProfileCall. */
#ifndef QW_DIAGNOSTICS_PROFILING_PROFILING_MODEL_H
#define QW_DIAGNOSTICS_PROFILING_PROFILING_MODEL_H

#include "diagnostics/profiling/model_source.h"
#include "diagnostics/profiling/native_system_object.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ProfilingModel;
class ProfileClass;
class ProfileRoutine;
class ProfileLine;

/* Hits, self and total times with their extremes; minima start at the largest tick count. */
struct ProfileStatistics {
    uint32_t hits = 0;
    int64_t self = 0, min_self = INT64_MAX, max_self = 0;
    int64_t total = 0, min_total = INT64_MAX, max_total = 0;
    void add_self(int64_t v);
    void add_total(int64_t v);
};

/* v against b as a percentage cut after three decimals; 0 when b is 0. */
double profile_percent(int64_t v, int64_t b);

/* Routine kinds as scripts see them (the system enumerated type 16578). */
enum ProfileRoutineKind {
    PROF_FUNCTION = 1,
    PROF_EVENT = 2,
    PROF_ESQL = 3,
    PROF_SYSTEM_ROOT = 4,
    PROF_GARBAGE_COLLECT = 5,
    PROF_OBJECT_CREATE = 6,
    PROF_OBJECT_DESTROY = 7
};

/* One call edge: from a calling line (none for a call merged by called routine) to a routine. */
class ProfileCall : public NativeSystemObject {
public:
    const char* class_name() const override { return "ProfileCall"; }
    void add(const ProfileCall& other);

    ProfileRoutine* called = nullptr;
    ProfileLine* calling_line = nullptr;
    ProfileRoutine* calling_routine = nullptr;
    uint32_t hits = 0;
    int64_t self = 0, min_self = INT64_MAX, max_self = 0;
    int64_t total = 0, min_total = INT64_MAX, max_total = 0;
    int64_t non_recursive_total = 0;
    double percent_caller_total = 0, percent_callee_self = 0, percent_callee_total = 0;
    bool merged = false;
};

class ProfileLine : public NativeSystemObject {
public:
    ProfileLine(uint32_t number, ProfileRoutine* routine) : number(number), routine(routine) {}
    const char* class_name() const override { return "ProfileLine"; }
    /* Closes the line at t: elapsed since its start, less the callee time, is its self time. */
    void close(int64_t t, int64_t& start, int64_t& callee_time);

    uint32_t number;
    ProfileRoutine* routine;
    ProfileStatistics stats;
    double percent_self = 0, percent_total = 0;
    std::vector<ProfileCall*> outgoing;
};

class ProfileRoutine : public NativeSystemObject {
public:
    ProfileRoutine(ProfilingModel* model, ProfileClass* cls, uint16_t id, int kind)
        : id(id), kind(kind), cls(cls), model(model)
    {
    }
    ~ProfileRoutine() override;
    const char* class_name() const override { return "ProfileRoutine"; }

    std::string name(bool strip) const;
    /* The kind scripts see: an event for a function whose name begins with "+". */
    int script_kind() const;
    /* The incoming calls (merged by calling routine when asked and there is a merge). */
    const std::vector<ProfileCall*>& incoming_calls(bool merged);
    /* The outgoing calls (merged by called routine when asked and there are lines but 0). */
    const std::vector<ProfileCall*>& outgoing_calls(bool merged);
    ProfileCall* call_from(ProfileLine* calling_line);
    ProfileLine* line(uint32_t number);
    void compute_totals(int64_t root_total);
    /* Merges the outgoing calls by called routine once; the list stays empty when nothing merged. */
    void merge_outgoing();
    /* Every native this routine owns and itself, for the end of the model. */
    void destroy_script_objects();

    uint16_t id;
    int kind;
    ProfileClass* cls;
    ProfilingModel* model;
    std::vector<ProfileLine*> lines;    /* owned, ascending line number */
    std::vector<ProfileCall*> incoming; /* owned, one per calling line */
    std::vector<ProfileCall*> outgoing; /* the callees' records */
    bool has_lines = false;
    ProfileStatistics stats;
    double percent_self = 0, percent_total = 0;
    int active = 0;

private:
    std::vector<ProfileCall*> merged_outgoing_, merged_incoming_;
    std::vector<std::unique_ptr<ProfileCall>> merged_owned_;
    bool outgoing_merged_ = false, incoming_merged_ = false;
};

struct ProfGroup;

class ProfileClass : public NativeSystemObject {
public:
    ProfileClass(ProfilingModel* model, ProfGroup* group, uint16_t id) : id(id), group(group), model(model) {}
    const char* class_name() const override { return "ProfileClass"; }

    std::string name() const;
    std::string library_name() const;
    /* The routine of the id (kept sorted, added to the model's list when new). */
    ProfileRoutine* routine(uint16_t routine_id, int kind);
    /* The "<Object Create>" (creation) or "<Object Destroy>" routine, made on first use. */
    ProfileRoutine* object_routine(bool creation);
    /* Routines by id, then the create and destroy routines when they exist. */
    std::vector<ProfileRoutine*> routine_list() const;

    uint16_t id;      /* 0xFFFF for "<ESQL>" */
    ProfGroup* group; /* null for "<ESQL>" */
    ProfilingModel* model;
    std::vector<ProfileRoutine*> routines;
    ProfileRoutine* create_routine = nullptr;
    ProfileRoutine* destroy_routine = nullptr;
};

struct ProfGroup {
    uint16_t id = 0;
    uint32_t time = 0;
    std::string entry_name;
    std::vector<std::unique_ptr<ProfileClass>> classes; /* by class id & 0x3FFF */
    ProfileClass* class_of(ProfilingModel* model, uint16_t class_id);
};

/* The native of a Profiling object. */
class ProfilingModel : public NativeSystemObject, public TraceModelSource {
public:
    explicit ProfilingModel(obthis* s) : session(s) {}
    ~ProfilingModel() override;
    const char* class_name() const override { return "Profiling"; }

    /* 1 with the file's ticks per second taken; the reader's open result; 13 when built. */
    OB_TRACE_RESULT set_trace_file_name(const char* name);
    OB_TRACE_RESULT build();
    /* Every routine, class and group with its script object, the map and its session. */
    void discard();
    void add_routine(ProfileRoutine* r) { routines.push_back(r); }

    /* "<ESQL>" first, then the classes of each group by group id and class id. */
    std::vector<ProfileClass*> class_list() const;

    obthis* session;
    bool built = false;
    std::vector<std::unique_ptr<ProfGroup>> groups; /* by trace group id */
    std::vector<ProfileRoutine*> routines;          /* owned, in order of creation */
    ProfileRoutine* root = nullptr;
    ProfileRoutine* garbage_collect = nullptr;
    std::unique_ptr<ProfileRoutine> system_routine; /* the pseudo-routine, in no list */
    std::unique_ptr<ProfileClass> esql;

private:
    ProfGroup* group_of(uint16_t group_id);
    ProfileRoutine* routine_of(const TraceActivityNode& a);
    std::unique_ptr<TraceActivityNode> next_relevant();
    bool accumulate(std::unique_ptr<TraceActivityNode>& current, ProfileLine* calling_line, int64_t& elapsed);
};

#endif
