// qwcore's wiring: after it ran, no required row of the runtime's hook tables is empty (a row an
// owner marks required but forgets to fill here is caught), and the load steps run in order,
// stop at a failed required step, go on past a failed optional one, and are undone backwards.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "dlls/qwcore/wiring.h"
#include "interpreter/interpreter.h"

namespace {

using qw::qwcore::LoadStep;

TEST(Wiring, FillsEveryRequiredRow)
{
    const RT_HOOKS interpreter_rows = rt_exchange_hooks({});
    const OB_SESSION_HOOKS session_rows = ob_exchange_session_hooks({});
    EXPECT_STREQ(rt_missing_required_hook(), "free_value_stack") << "the first required row, empty";

    qw::qwcore::install_wiring();
    EXPECT_EQ(rt_missing_required_hook(), nullptr);

    rt_exchange_hooks(interpreter_rows);
    ob_exchange_session_hooks(session_rows);
}

std::string g_log;

template <char Name, bool Succeeds>
bool attach(HINSTANCE)
{
    g_log += '+';
    g_log += Name;
    return Succeeds;
}

template <char Name>
void detach(HINSTANCE)
{
    g_log += '-';
    g_log += Name;
}

constexpr auto kRequired = qw::foundation::HookNeed::required;
constexpr auto kOptional = qw::foundation::HookNeed::optional;

TEST(LoadSteps, RunInOrderAndAreUndoneBackwards)
{
    const struct {
        const char* what;
        std::array<LoadStep, 4> steps;
        bool complete;
        const char* attached;
        const char* detached;
    } cases[] = {
        {"all succeed",
         {{{"a", kRequired, attach<'a', true>, detach<'a'>},
           {"b", kOptional, nullptr, detach<'b'>},
           {"c", kRequired, attach<'c', true>, nullptr},
           {"d", kOptional, attach<'d', true>, detach<'d'>}}},
         true,
         "+a+c+d",
         "-d-b-a"},
        {"a failed optional step is not undone, the load goes on",
         {{{"a", kRequired, attach<'a', true>, detach<'a'>},
           {"b", kOptional, attach<'b', false>, detach<'b'>},
           {"c", kRequired, attach<'c', true>, detach<'c'>},
           {"d", kOptional, attach<'d', true>, detach<'d'>}}},
         true,
         "+a+b+c+d",
         "-d-c-a"},
        {"a failed required step stops the load; the steps before it are undone",
         {{{"a", kRequired, attach<'a', true>, detach<'a'>},
           {"b", kOptional, nullptr, detach<'b'>},
           {"c", kRequired, attach<'c', false>, detach<'c'>},
           {"d", kOptional, attach<'d', true>, detach<'d'>}}},
         false,
         "+a+c",
         "-b-a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::array<bool, 4> done = {};
        g_log.clear();
        EXPECT_EQ(qw::qwcore::attach_steps(c.steps, nullptr, done), c.complete);
        EXPECT_EQ(g_log, c.attached);
        g_log.clear();
        qw::qwcore::detach_steps(c.steps, nullptr, done);
        EXPECT_EQ(g_log, c.detached);
        EXPECT_EQ(done, (std::array<bool, 4>{})) << "every flag cleared";
    }
}

TEST(LoadSteps, MoreStepsThanFlagsIsAnIncompleteLoad)
{
    const std::array<LoadStep, 2> steps = {
        {{"a", kRequired, attach<'a', true>, detach<'a'>}, {"b", kRequired, attach<'b', true>, detach<'b'>}}};
    std::array<bool, 1> done = {};
    g_log.clear();
    EXPECT_FALSE(qw::qwcore::attach_steps(steps, nullptr, done));
    EXPECT_EQ(g_log, "+a") << "only the steps that have a flag run";
    g_log.clear();
    qw::qwcore::detach_steps(steps, nullptr, done);
    EXPECT_EQ(g_log, "-a");
}

}  // namespace
