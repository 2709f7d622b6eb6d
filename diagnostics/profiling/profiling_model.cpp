// The profiling model: building it from the trace (invocations accumulated recursively, lines
// closed as execution moves on, call records per calling line), the totals and percentages, the
// merged call lists, names, and the end of the model with the script objects of its natives.
// Relies on the trace file reader, the group map and the progress notifier.
#include "diagnostics/profiling/profiling_model.h"

#include "interpreter/interpreter.h"

#include <algorithm>

namespace {

// A routine activity carrying this group id is charged to the system pseudo-routine rather than to
// a class.
constexpr uint16_t kNoGroupId = 0xFFFF;
// Same value as kNoGroupId but a class id: it marks the one class that has no group.
constexpr uint16_t kEsqlClass = 0xFFFF;
// Only the low 14 bits of a class id select its slot, so ids differing just in the top two bits
// share one class entry.
constexpr uint16_t kClassIndexMask = 0x3FFF;
constexpr int kTraceAlways = 0, kTraceActivities = 400, kTraceAccumulate = 401;
constexpr const char* kFellOff = "Fell off end of trace file\n";
constexpr const char* kInconsistent = "Consistency error in trace file\n";

// Kinds rejected here never reach accumulate, so its loop and routine_of need only handle these
// six.
bool relevant(unsigned kind)
{
    switch (kind) {
    case OB_ACT_ROUTINE:
    case OB_ACT_LINE:
    case OB_ACT_ESQL:
    case OB_ACT_OBJECT_CREATE:
    case OB_ACT_OBJECT_DESTROY:
    case OB_ACT_GARBAGE_COLLECT:
        return true;
    default:
        return false;
    }
}

}  // namespace

void ProfileStatistics::add_self(int64_t v)
{
    self += v;
    min_self = std::min(min_self, v);
    max_self = std::max(max_self, v);
}

void ProfileStatistics::add_total(int64_t v)
{
    total += v;
    min_total = std::min(min_total, v);
    max_total = std::max(max_total, v);
}

// Works in whole thousandths of a percent, so the result is cut and not rounded: 1 of 3 gives
// 100000 / 3 = 33333, hence 33.333.
double profile_percent(int64_t v, int64_t b)
{
    if (b == 0)
        return 0.0;
    return static_cast<double>(v * 100000 / b) * 0.001;
}

// Adding to a fresh record amounts to copying the figures, since its sums start at 0 and its
// minima at INT64_MAX. The pointers and percentages are left alone; merge_outgoing sets those
// itself.
void ProfileCall::add(const ProfileCall& o)
{
    hits += o.hits;
    self += o.self;
    total += o.total;
    non_recursive_total += o.non_recursive_total;
    min_self = std::min(min_self, o.min_self);
    max_self = std::max(max_self, o.max_self);
    min_total = std::min(min_total, o.min_total);
    max_total = std::max(max_total, o.max_total);
}

// Both references are updated so that the next line starts where this one ended, with no callee
// time yet. With start 100, t 160 and callee_time 25, the line gains a total of 60 and a self time
// of 35, and start becomes 160.
void ProfileLine::close(int64_t t, int64_t& start, int64_t& callee_time)
{
    const int64_t elapsed = t - start;
    stats.hits += 1;
    stats.add_self(elapsed - callee_time);
    stats.add_total(elapsed);
    start = t;
    callee_time = 0;
}

// ---- routines

ProfileRoutine::~ProfileRoutine()
{
    for (ProfileLine* l : lines)
        delete l;
    // The outgoing records are not deleted here: each one is also in the incoming list of the
    // routine it calls, which owns it.
    for (ProfileCall* c : incoming)
        delete c;
}

std::string ProfileRoutine::name(bool strip) const
{
    switch (kind) {
    case PROF_ESQL:
        return ob_trace_statement_name(id);
    case PROF_SYSTEM_ROOT:
        return "<System>";
    case PROF_GARBAGE_COLLECT:
        return "<Garbage Collect>";
    case PROF_OBJECT_CREATE:
        return "<Object Create>";
    case PROF_OBJECT_DESTROY:
        return "<Object Destroy>";
    default:
        break;
    }
    // The system pseudo-routine has no class and so ends here too, as does any function while no
    // group map is loaded.
    if (!cls || !cls->group || !model->map)
        return "<unknown>";
    return model->map->routine_signature(cls->group->id, cls->id, id, strip);
}

// The stored kind stays PROF_FUNCTION for events; the group map is asked each time, so without a
// map an event is reported as a function.
int ProfileRoutine::script_kind() const
{
    if (kind == PROF_FUNCTION && cls && cls->group && model->map &&
        model->map->is_event(cls->group->id, cls->id, id))
        return PROF_EVENT;
    return kind;
}

// Finds the line by binary search or inserts it in place, which keeps the list ascending. Callers
// may hold the pointer, because an insertion moves only the pointers in the vector and not the
// lines.
ProfileLine* ProfileRoutine::line(uint32_t number)
{
    auto at = std::lower_bound(lines.begin(), lines.end(), number,
                               [](const ProfileLine* l, uint32_t n) { return l->number < n; });
    if (at != lines.end() && (*at)->number == number)
        return *at;
    if (number != 0)
        has_lines = true;
    return *lines.insert(at, new ProfileLine(number, this));
}

// Keeps one record per calling line, so repeated calls from the same line add up in it. A new
// record is entered in three lists, but only the incoming list of the called routine owns it. The
// calling line must not be null.
ProfileCall* ProfileRoutine::call_from(ProfileLine* calling_line)
{
    for (ProfileCall* c : incoming)
        if (c->calling_line == calling_line)
            return c;
    auto* c = new ProfileCall;
    c->called = this;
    c->calling_line = calling_line;
    c->calling_routine = calling_line->routine;
    incoming.push_back(c);
    calling_line->outgoing.push_back(c);
    calling_line->routine->outgoing.push_back(c);
    return c;
}

// Derives the routine's figures from its incoming calls, then the percentages that depend on them.
// Each call record is completed in two passes: its callee shares when the called routine is
// computed, its caller share when the calling routine is.
void ProfileRoutine::compute_totals(int64_t root_total)
{
    // The root has no incoming calls; build has already filled in its statistics, and resetting
    // them would lose the run's total.
    if (kind != PROF_SYSTEM_ROOT) {
        stats = ProfileStatistics();
        for (const ProfileCall* c : incoming) {
            stats.hits += c->hits;
            stats.self += c->self;
            // Summing the plain totals would count recursion twice. If a routine runs 100 ticks
            // and 60 of them are in a call to itself, the totals add up to 160, while the
            // non-recursive ones give 100.
            stats.total += c->non_recursive_total;
            stats.min_self = std::min(stats.min_self, c->min_self);
            stats.max_self = std::max(stats.max_self, c->max_self);
            stats.min_total = std::min(stats.min_total, c->min_total);
            stats.max_total = std::max(stats.max_total, c->max_total);
        }
        percent_self = profile_percent(stats.self, root_total);
        percent_total = profile_percent(stats.total, root_total);
    }
    for (ProfileCall* c : incoming) {
        c->percent_callee_self = profile_percent(c->self, stats.self);
        c->percent_callee_total = profile_percent(c->total, stats.total);
    }
    for (ProfileCall* c : outgoing)
        c->percent_caller_total = profile_percent(c->total, stats.total);
    for (ProfileLine* l : lines) {
        l->percent_self = profile_percent(l->stats.self, stats.self);
        l->percent_total = profile_percent(l->stats.total, stats.total);
    }
}

void ProfileRoutine::merge_outgoing()
{
    if (outgoing_merged_)
        return;
    // Set before the work, so a routine with nothing to merge is not searched again on each
    // request.
    outgoing_merged_ = true;
    std::vector<ProfileCall*> list;
    bool any = false;
    for (ProfileCall* c : outgoing) {
        auto same = std::find_if(list.begin(), list.end(),
                                 [c](const ProfileCall* m) { return m->called == c->called; });
        if (same == list.end()) {
            list.push_back(c);
            continue;
        }
        // The second call to a routine triggers a new record that starts as a copy of the first.
        // The original must not be added to, because it still serves the unmerged view.
        if (!(*same)->merged) {
            auto m = std::make_unique<ProfileCall>();
            m->merged = true;
            m->called = c->called;
            m->calling_routine = this;
            m->add(**same);
            *same = m.get();
            merged_owned_.push_back(std::move(m));
        }
        (*same)->add(*c);
        any = true;
    }
    // Leaving the member empty tells outgoing_calls and incoming_calls to use the plain list.
    if (!any)
        return;
    merged_outgoing_ = std::move(list);
    // Originals in the list already have their percentages from compute_totals; only the new
    // records lack them.
    for (ProfileCall* m : merged_outgoing_)
        if (m->merged) {
            m->percent_callee_self = profile_percent(m->self, m->called->stats.self);
            m->percent_callee_total = profile_percent(m->total, m->called->stats.total);
            m->percent_caller_total = profile_percent(m->total, stats.total);
        }
}

const std::vector<ProfileCall*>& ProfileRoutine::outgoing_calls(bool merged)
{
    if (merged && has_lines) {
        merge_outgoing();
        if (!merged_outgoing_.empty())
            return merged_outgoing_;
    }
    return outgoing;
}

// The merged view is assembled from the callers' merged outgoing lists, so both directions hand
// out the same record for a caller and callee. The result is built on first request and kept.
const std::vector<ProfileCall*>& ProfileRoutine::incoming_calls(bool merged)
{
    if (!merged)
        return incoming;
    if (!incoming_merged_) {
        incoming_merged_ = true;
        std::vector<ProfileRoutine*> callers;
        bool any = false;
        for (ProfileCall* c : incoming)
            if (c->calling_routine &&
                std::find(callers.begin(), callers.end(), c->calling_routine) == callers.end()) {
                callers.push_back(c->calling_routine);
                c->calling_routine->merge_outgoing();
                any = any || !c->calling_routine->merged_outgoing_.empty();
            }
        if (any)
            for (ProfileRoutine* caller : callers) {
                // A caller that merged nothing has at most one record for this routine, so its
                // plain list serves as well.
                const auto& from = caller->merged_outgoing_.empty() ? caller->outgoing : caller->merged_outgoing_;
                for (ProfileCall* c : from)
                    if (c->called == this &&
                        std::find(merged_incoming_.begin(), merged_incoming_.end(), c) == merged_incoming_.end())
                        merged_incoming_.push_back(c);
            }
    }
    return merged_incoming_.empty() ? incoming : merged_incoming_;
}

void ProfileRoutine::destroy_script_objects()
{
    for (ProfileLine* l : lines)
        l->destroy_script_object();
    for (ProfileCall* c : incoming)
        c->destroy_script_object();
    // Merged records seen through merged_incoming_ belong to the callers, and each caller handles
    // its own here.
    for (auto& m : merged_owned_)
        m->destroy_script_object();
    destroy_script_object();
}

// ---- classes and groups

std::string ProfileClass::name() const
{
    // Only the ESQL class is created without a group.
    if (!group)
        return "<ESQL>";
    return model->map ? model->map->qualified_class_name(group->id, id) : "";
}

std::string ProfileClass::library_name() const
{
    if (!group || !model->map)
        return "";
    return model->map->library_name(group->id);
}

// The kind matters only when the routine is new; an existing routine keeps the one it was created
// with.
ProfileRoutine* ProfileClass::routine(uint16_t routine_id, int kind)
{
    auto at = std::lower_bound(routines.begin(), routines.end(), routine_id,
                               [](const ProfileRoutine* r, uint16_t n) { return r->id < n; });
    if (at != routines.end() && (*at)->id == routine_id)
        return *at;
    auto* r = new ProfileRoutine(model, this, routine_id, kind);
    // This appends to the model's list, not to the one being searched, so the insert position
    // stays valid.
    model->add_routine(r);
    routines.insert(at, r);
    return r;
}

// These routines have id 0 and are held in their own fields, so they cannot be confused with a
// function of id 0 in the sorted list.
ProfileRoutine* ProfileClass::object_routine(bool creation)
{
    ProfileRoutine*& r = creation ? create_routine : destroy_routine;
    if (!r) {
        r = new ProfileRoutine(model, this, 0, creation ? PROF_OBJECT_CREATE : PROF_OBJECT_DESTROY);
        model->add_routine(r);
    }
    return r;
}

// Returns a copy, so appending the two extra routines does not disturb the sorted list that
// routine() searches.
std::vector<ProfileRoutine*> ProfileClass::routine_list() const
{
    std::vector<ProfileRoutine*> list = routines;
    if (create_routine)
        list.push_back(create_routine);
    if (destroy_routine)
        list.push_back(destroy_routine);
    return list;
}

ProfileClass* ProfGroup::class_of(ProfilingModel* model, uint16_t class_id)
{
    // Slots grow in steps of 15: index 20 gives (20 / 15 + 1) * 15 = 30. Growing moves only the
    // owning pointers, so class pointers handed out earlier stay valid.
    const size_t index = class_id & kClassIndexMask;
    if (index >= classes.size())
        classes.resize((index / 15 + 1) * 15);
    if (!classes[index])
        classes[index] = std::make_unique<ProfileClass>(model, this, class_id);
    return classes[index].get();
}

// ---- the model

ProfilingModel::~ProfilingModel() { discard(); }

OB_TRACE_RESULT ProfilingModel::set_trace_file_name(const char* name)
{
    return built ? OB_TRACE_MODEL_BUILT : name_file(name);
}

ProfGroup* ProfilingModel::group_of(uint16_t group_id)
{
    if (group_id >= groups.size())
        groups.resize((group_id / 15 + 1) * 15);
    // A group the file's table does not list gets an entry of its own; its names stay unresolved.
    if (!groups[group_id]) {
        groups[group_id] = std::make_unique<ProfGroup>();
        groups[group_id]->id = group_id;
    }
    return groups[group_id].get();
}

// Maps an activity to its routine, creating the group, class and routine on first sight. It is
// used for entries and exits alike, so that accumulate can compare the two by pointer.
ProfileRoutine* ProfilingModel::routine_of(const TraceActivityNode& a)
{
    if (auto* r = dynamic_cast<const TraceRoutine*>(&a)) {
        if (r->group_id == kNoGroupId) {
            // Not passed to add_routine, so it is missing from the routine list and gets no
            // totals; discard has to treat it separately.
            if (!system_routine)
                system_routine = std::make_unique<ProfileRoutine>(this, nullptr, 0xFFFF, PROF_FUNCTION);
            return system_routine.get();
        }
        return group_of(r->group_id)->class_of(this, r->class_id)->routine(r->routine_id, PROF_FUNCTION);
    }
    if (auto* e = dynamic_cast<const TraceESQL*>(&a)) {
        if (!esql)
            esql = std::make_unique<ProfileClass>(this, nullptr, kEsqlClass);
        return esql->routine(static_cast<uint16_t>(e->statement), PROF_ESQL);
    }
    if (auto* o = dynamic_cast<const TraceObject*>(&a))
        return group_of(o->group_id)->class_of(this, o->class_id)->object_routine(o->creation);
    // Whatever is left is taken as garbage collection, which relies on next_relevant having
    // dropped the other kinds.
    if (!garbage_collect) {
        garbage_collect = new ProfileRoutine(this, nullptr, 0, PROF_GARBAGE_COLLECT);
        add_routine(garbage_collect);
    }
    return garbage_collect;
}

// Returns null only at the end of the trace. Activities are traced before the filter, so the trace
// output also shows the ones that are then dropped.
std::unique_ptr<TraceActivityNode> ProfilingModel::next_relevant()
{
    for (;;) {
        std::unique_ptr<TraceActivityNode> a(reader.NextActivity());
        if (!a)
            return nullptr;
        if (rt_trace_on(session, kTraceActivities))
            rt_trace(session, kTraceActivities, "%s\n", a->description());
        // A step the progress event answered false skips the activity just read.
        if (!progress.step(1))
            continue;
        if (relevant(a->kind))
            return a;
    }
}

// Handles one invocation, calling itself for nested entries. On entry current is the entry
// activity; on success it is the activity after the matching exit, and elapsed is set. On false,
// current is null or the exit that did not match, and the failure passes up through the open
// levels to build.
bool ProfilingModel::accumulate(std::unique_ptr<TraceActivityNode>& current, ProfileLine* calling_line,
                                int64_t& elapsed)
{
    rt_trace(session, kTraceAccumulate, "Profiling::accumulateProfileData enter\n");
    ProfileRoutine* r = routine_of(*current);
    const auto t0 = static_cast<int64_t>(current->time);
    // Counts the open invocations of this routine, which is how recursion is recognised at the
    // exit.
    r->active += 1;
    ProfileLine* line = r->line(0);
    // callee holds the nested time of the open line and is reset when that line closes;
    // all_callees runs over the whole invocation.
    int64_t start = t0, callee = 0, all_callees = 0;
    current = next_relevant();
    while (current) {
        if (auto* l = dynamic_cast<const TraceLine*>(current.get())) {
            ProfileLine* next = r->line(l->line);
            if (next != line) {
                line->close(static_cast<int64_t>(l->time), start, callee);
                line = next;
            }
            current = next_relevant();
        } else if (current->sub_kind == OB_ACT_ENTRY) {
            int64_t inner = 0;
            if (!accumulate(current, line, inner))
                return false;
            callee += inner;
            all_callees += inner;
        } else {
            break;
        }
    }
    if (!current) {
        rt_trace(session, kTraceAlways, kFellOff);
        return false;
    }
    ProfileRoutine* exit_routine = routine_of(*current);
    // Read only after routine_of, which may just have created the system routine. An exit is
    // accepted if it matches the entry or if either side is the system routine.
    ProfileRoutine* system = system_routine.get();
    if (r != system && exit_routine != r && exit_routine != system) {
        rt_trace(session, kTraceAlways, kInconsistent);
        return false;
    }
    const auto t1 = static_cast<int64_t>(current->time);
    line->close(t1, start, callee);
    // Keeps the self time from going negative: with 40 ticks between entry and exit but 45 in
    // callees, elapsed becomes 45 and self 0.
    elapsed = std::max(t1 - t0, all_callees);
    if (r->active > 0)
        r->active -= 1;
    // The system routine gets no call record, but its elapsed time still goes back to the caller
    // as callee time.
    if (r != system) {
        ProfileCall* k = r->call_from(calling_line);
        k->hits += 1;
        const int64_t self = elapsed - all_callees;
        k->self += self;
        k->total += elapsed;
        // The count has already been lowered, so only the outermost invocation of a recursive
        // chain adds its time here.
        if (r->active == 0)
            k->non_recursive_total += elapsed;
        k->min_self = std::min(k->min_self, self);
        k->max_self = std::max(k->max_self, self);
        k->min_total = std::min(k->min_total, elapsed);
        k->max_total = std::max(k->max_total, elapsed);
    }
    // Moves past the exit, so that the caller goes on with the next activity at its own level.
    current = next_relevant();
    rt_trace(session, kTraceAccumulate, "Profiling::accumulateProfileData exit\n");
    return true;
}

OB_TRACE_RESULT ProfilingModel::build()
{
    const OB_TRACE_RESULT r = begin_build(session);
    if (r != OB_TRACE_OK)
        return r;
    TraceGroupItem item;
    for (bool more = reader.FirstGroup(item); more; more = reader.NextGroup(item)) {
        ProfGroup* g = group_of(item.group_id);
        g->entry_name = item.name;
        g->time = item.time;
    }
    reader.Reset();

    // Must be the first routine added, because the totals below are computed in list order.
    root = new ProfileRoutine(this, nullptr, 0, PROF_SYSTEM_ROOT);
    add_routine(root);
    ProfileLine* top = root->line(0);
    int64_t root_total = 0;
    std::unique_ptr<TraceActivityNode> current = next_relevant();
    while (current) {
        while (current && current->sub_kind == OB_ACT_ENTRY) {
            int64_t elapsed = 0;
            if (!accumulate(current, top, elapsed))
                break;
            // Only completed top-level invocations count, so time between them is not part of the
            // 100 percent.
            root_total += elapsed;
        }
        while (current && current->sub_kind != OB_ACT_ENTRY)
            current = next_relevant();
    }
    reader.Close();

    // The root first, so that the top-level calls' share of the caller is taken of the whole run.
    root->stats = ProfileStatistics();
    root->stats.hits = 1;
    // The default minimum is INT64_MAX, and no call record exists to lower it for the root.
    root->stats.min_self = root->stats.max_self = 0;
    root->stats.total = root->stats.min_total = root->stats.max_total = root_total;
    root->percent_self = 0.0;
    root->percent_total = 100.0;
    for (ProfileRoutine* routine : routines)
        routine->compute_totals(root_total);
    built = true;
    return OB_TRACE_OK;
}

// Script objects go first, while the natives they stand for still exist; then the routines with
// their lines and calls, and last the classes and groups.
void ProfilingModel::discard()
{
    for (ProfileRoutine* r : routines)
        r->destroy_script_objects();
    if (system_routine)
        system_routine->destroy_script_objects();
    for (auto& g : groups)
        if (g)
            for (auto& c : g->classes)
                if (c)
                    c->destroy_script_object();
    if (esql)
        esql->destroy_script_object();
    // Classes hold only borrowed routine pointers, so each routine is deleted once, from this
    // list.
    for (ProfileRoutine* r : routines)
        delete r;
    routines.clear();
    system_routine.reset();
    esql.reset();
    groups.clear();
    // Both were in the routine list and are already deleted, so only the pointers need clearing.
    root = garbage_collect = nullptr;
    end_build();
    built = false;
}

// The pointers remain owned by the model and are valid until discard; slots never filled are
// passed over.
std::vector<ProfileClass*> ProfilingModel::class_list() const
{
    std::vector<ProfileClass*> list;
    if (esql)
        list.push_back(esql.get());
    for (const auto& g : groups)
        if (g)
            for (const auto& c : g->classes)
                if (c)
                    list.push_back(c.get());
    return list;
}
