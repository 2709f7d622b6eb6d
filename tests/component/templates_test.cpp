// The template runtimes: two threads asking for the template of one machine-code flag at once get
// one template, made by one of them while the other waits. The maker is held inside the runtime's
// creation until the second thread either waits for the template (as it must) or reaches the
// creation itself, so no timing decides the outcome. Runs in a program of its own: the templates
// live for the process.
#include <windows.h>

#include <thread>

#include <gtest/gtest.h>

#include "sessions/component/runtime_objects.h"
#include "sessions/window_hooks.h"

namespace {

HANDLE g_maker_inside;
HANDLE g_second_arrived;
volatile LONG g_creations;
obthis g_made;

obthis* create_template(HINSTANCE, const char* name, char**, long, qwstg_context*, long machine_code,
                        obthis* share, long*)
{
    if (name || share)
        return nullptr;  // only templates are asked for here
    if (InterlockedIncrement(&g_creations) == 1) {
        SetEvent(g_maker_inside);
        WaitForSingleObject(g_second_arrived, INFINITE);
    } else {
        SetEvent(g_second_arrived);  // a second creation: nothing kept the second thread out
    }
    return machine_code ? &g_made : nullptr;  // the template without machine code cannot be made
}

void second_waits(long) { SetEvent(g_second_arrived); }

TEST(ComponentTemplates, OneThreadMakesTheTemplateOfAFlagAndTheOtherWaitsForIt)
{
    using namespace qw::component;
    g_maker_inside = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    g_second_arrived = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    OB_WINDOW_HOOKS rows = {};
    rows.runtime_create = create_template;
    const OB_WINDOW_HOOKS saved = ob_exchange_window_hooks(rows);
    template_wait_observer = second_waits;

    obthis* got[2] = {};
    std::thread maker([&] { got[0] = template_runtime(1); });
    WaitForSingleObject(g_maker_inside, INFINITE);
    std::thread second([&] { got[1] = template_runtime(1); });
    maker.join();
    second.join();
    EXPECT_EQ(g_creations, 1);
    EXPECT_EQ(got[0], &g_made);
    EXPECT_EQ(got[1], &g_made);
    EXPECT_NE(g_made.flags & OB_FLAG_COMPONENT, 0u);
    EXPECT_EQ(template_runtime(1), &g_made);
    EXPECT_EQ(g_creations, 1) << "made once for the process";

    // The other flag has a template of its own; one that cannot be made is not tried again.
    EXPECT_EQ(template_runtime(0), nullptr);
    EXPECT_EQ(g_creations, 2);
    EXPECT_EQ(template_runtime(0), nullptr);
    EXPECT_EQ(g_creations, 2);

    template_wait_observer = nullptr;
    ob_exchange_window_hooks(saved);
    CloseHandle(g_maker_inside);
    CloseHandle(g_second_arrived);
}

}  // namespace
