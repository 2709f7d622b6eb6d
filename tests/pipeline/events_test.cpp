// The pipeline's events: a class derived from the system's pipeline class has its pipe start,
// meter and end scripts run by their system events (qwm_pipestart 647, qwm_pipemeter 646,
// qwm_pipeend 645), the events the run's notifications fire on the pipeline object. The classes
// come from the runtime's own system type group.
#include "tests/ide/fixture.h"

#include <string>

#include "windows/events/events.h"

namespace {

constexpr unsigned short kPipeline = 16511;

// Each event's script counts its runs in its own counter.
OT_DATA_NODE g_runs[3] = {{0, OT_FLAGS_INLINE32, OT_TYPE_LONG}, {0, OT_FLAGS_INLINE32, OT_TYPE_LONG},
                          {0, OT_FLAGS_INLINE32, OT_TYPE_LONG}};

std::string count_in(int counter)
{
    return "SM_PUSH_CONST_REF " + std::to_string(reinterpret_cast<unsigned long>(&g_runs[counter])) +
           "L\n SM_INCR_LONG 0 0\n SM_RETURN 0 0";
}

class PipelineEvents : public idetest::QueryTest {
protected:
    void more_entries(std::vector<std::pair<std::string, qwlib::Bytes>>& entries) override
    {
        qwlib::Typedef t;
        t.cls("n_pipe", 0x8000)
            .super(kPipeline)
            .event("pipestart", qwlib::kNoEvent).code(count_in(0))
            .event("pipemeter", qwlib::kNoEvent).code(count_in(1))
            .event("pipeend", qwlib::kNoEvent).code(count_in(2));
        qwlib::assign_vtables(t, &qwlib::system_typedef());
        qwlib::Group g("n_pipe");
        g.glbsyms.push_back({"n_pipe", 0xFFFF, 0, 0x8000, qwlib::kDeclClass});
        g.tail = qwlib::tables(qwlib::SymBlock(), t);
        entries.push_back({"n_pipe.udo", g.serialize()});
    }
};

TEST_F(PipelineEvents, TheSystemEventsRunTheirScripts)
{
    for (OT_DATA_NODE& counter : g_runs)
        counter.data = 0;
    // A collection after every event, as a slow run gets from the timed one: the test keeps the
    // pipeline by a reference record, as any holder of an object does.
    s()->gc_time_limit = 0;
    unsigned short group_id = 0;
    OB_RTINST* pipe = ob_create_obinst(s(), ob_global_reference(s(), "n_pipe", &group_id));
    ASSERT_NE(pipe, nullptr);
    ob_insert_instance_ref(s(), pipe, &pipe);
    // {start, meter, end} runs after each event.
    const struct {
        long event;
        unsigned long runs[3];
    } steps[] = {{647, {1, 0, 0}}, {646, {1, 1, 0}}, {646, {1, 2, 0}}, {645, {1, 2, 1}}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.event);
        EXPECT_EQ(FN_EvtFire(s(), pipe, 0, 0, step.event), FN_EVT_RAN);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(g_runs[i].data, step.runs[i]) << i;
    }
    ASSERT_NE(pipe, nullptr) << "kept through the collections";
    ob_destroy_obinst(s(), pipe);
    EXPECT_EQ(pipe, nullptr) << "the destruction clears the reference";
}

}  // namespace
