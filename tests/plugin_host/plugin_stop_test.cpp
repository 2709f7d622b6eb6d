// FN_PluginStop and the process-wide state (the group loader manager, the process manager): a
// plug-in started sharing a host's session leaves that state to the host, which goes on working
// and ends cleanly; a plug-in that was the process's last user takes the state with it. The
// sessions run the runtime's default application from qwcore.dll itself.
#include <gtest/gtest.h>

#include <windows.h>

#include "objects/groups/groups.h"
#include "sessions/process/process_mgr.h"
#include "tests/support/box_answer.h"
#include "windows/windowlayer.h"

namespace {

constexpr const char* kDefaultApplication = "__qw_default_application";

HINSTANCE runtime_module() { return GetModuleHandleA("qwcore.dll"); }

// A plug-in session without a window or an object, sharing `share` (or alone).
struct Plugin {
    explicit Plugin(obthis* share)
        : started(FN_PluginStart(runtime_module(), nullptr, nullptr, 0, 0, 0, 0, 0, share, nullptr, nullptr, nullptr,
                                 &storage, &session, nullptr, nullptr, nullptr))
    {
    }
    long stop() { return FN_PluginStop(&session, &storage, nullptr, nullptr); }
    qwstg_context* storage = nullptr;
    obthis* session = nullptr;
    long started;
};

std::string application_class(obthis* s)
{
    OB_RTINST* app = s ? FN_GetApplicationObInst(s) : nullptr;
    const char* name = nullptr;
    if (app)
        app->getClassName(&name);
    return name ? name : "";
}

class PluginStop : public ::testing::Test {
protected:
    qwt::BoxAnswer boxes_;
};

TEST_F(PluginStop, AHostWhoseSessionAPluginSharedGoesOnWorkingAndEndsCleanly)
{
    qwstg_context* storage = qwstg_begin(0);
    long status = -1;
    obthis* host = FN_RuntimeCreate(runtime_module(), nullptr, nullptr, 0, storage, 0, nullptr, &status);
    ASSERT_NE(host, nullptr);

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Plugin plugin(host);
        ASSERT_EQ(plugin.started, FN_PLUGIN_OK);
        ASSERT_NE(plugin.session, nullptr);
        EXPECT_EQ(plugin.session->system_group, host->system_group) << "the host's system types, shared";
        EXPECT_EQ(plugin.stop(), 0);
        EXPECT_EQ(plugin.session, nullptr);
        EXPECT_EQ(plugin.storage, nullptr);

        // The host's groups are still there: its application's class is found, and a runtime
        // made sharing it starts from them.
        EXPECT_EQ(application_class(host), kDefaultApplication);
        qwstg_context* beside_storage = qwstg_begin(0);
        obthis* beside = FN_RuntimeCreate(runtime_module(), nullptr, nullptr, 0, beside_storage, 0, host, &status);
        ASSERT_NE(beside, nullptr) << "a runtime sharing the host after the plug-in stopped";
        EXPECT_EQ(beside->system_group, host->system_group);
        EXPECT_EQ(application_class(beside), kDefaultApplication);
        EXPECT_EQ(FN_RuntimeDestroy(beside), 1);
        qwstg_end(beside_storage);
    }
    EXPECT_EQ(FN_RuntimeDestroy(host), 1) << "the host's own end, after its plug-ins";
    qwstg_end(storage);
}

TEST_F(PluginStop, TheLastUsersStopFreesTheProcessWideState)
{
    Plugin plugin(nullptr);
    ASSERT_EQ(plugin.started, FN_PLUGIN_OK);
    EXPECT_EQ(application_class(plugin.session), kDefaultApplication);
    // The plug-in's session registered as the process's application.
    ASSERT_EQ(ob_register_session_thread(plugin.session), 1);
    EXPECT_EQ(plugin.stop(), 0);

    // Both managers were freed: the ones asked for now are new, with no loader ever made and no
    // application registered.
    GroupLoaderMgr* loaders = nullptr;
    ASSERT_EQ(ob_get_group_loader_mgr(&loaders), 0u);
    ASSERT_NE(loaders, nullptr);
    EXPECT_EQ(loaders->loaders, nullptr) << "the plug-in's loader manager is gone";
    EXPECT_EQ(loaders->system_group, nullptr);
    OB_PROCESS_MGR* process = nullptr;
    ASSERT_EQ(ob_get_process_mgr(&process), 0);
    ASSERT_NE(process, nullptr);
    EXPECT_EQ(process->registered(), nullptr) << "the plug-in's process manager is gone";

    // And a plug-in started afterwards runs as the first did.
    Plugin next(nullptr);
    ASSERT_EQ(next.started, FN_PLUGIN_OK);
    EXPECT_EQ(application_class(next.session), kDefaultApplication);
    EXPECT_EQ(ob_register_session_thread(next.session), 1);
    EXPECT_EQ(next.stop(), 0);
}

}  // namespace
