// qwcore's wiring: after it ran, no required row of any of qwcore's hook tables is empty (a row
// an owner marks required but forgets to fill here is caught), and the load steps run in order,
// stop at a failed required step, go on past a failed optional one, and are undone backwards.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "controls/hooks.h"
#include "database/dbi/dbi.h"
#include "database/sql/sql.h"
#include "dlls/qwcore/wiring.h"
#include "interpreter/interpreter.h"
#include "objects/libfiles.h"
#include "sessions/window_hooks.h"

namespace {

using qw::qwcore::LoadStep;

// The required rows of a table that are empty, by name.
template <class Rows>
std::string missing_rows(const Rows& rows)
{
    std::string missing;
    Rows::each_row([&](const char* name, qw::foundation::HookNeed need, auto row) {
        if (need == qw::foundation::HookNeed::required && !(rows.*row))
            missing += std::string(missing.empty() ? "" : " ") + name;
    });
    return missing;
}

// Reads a table that only has install and exchange.
template <class Rows>
Rows current_rows(Rows (*exchange)(const Rows&))
{
    const Rows rows = exchange({});
    exchange(rows);
    return rows;
}

TEST(Wiring, FillsEveryRequiredRowOfEveryTable)
{
    // Only what the wiring fills counts: every table starts empty.
    const RT_HOOKS interpreter_rows = rt_exchange_hooks({});
    const OB_SESSION_HOOKS session_rows = ob_exchange_session_hooks({});
    const OB_GLBSYM_READER glbsym_rows = ob_exchange_glbsym_reader({});
    const OB_WINDOW_HOOKS window_rows = ob_exchange_window_hooks({});
    const DBI_TXN_SERVER_HOOKS txn_rows = dbi_exchange_txn_server_hooks({});
    const CONTROLS_HOOKS controls_rows = controls_hooks().exchange({});
    EXPECT_STREQ(rt_missing_required_hook(), "free_value_stack") << "the first required row, empty";

    qw::qwcore::install_wiring();
    EXPECT_EQ(rt_missing_required_hook(), nullptr) << "what the run start checks";
    EXPECT_EQ(missing_rows(rt_hooks()), "");
    EXPECT_EQ(missing_rows(ob_session_hooks()), "");
    EXPECT_EQ(missing_rows(current_rows(ob_exchange_glbsym_reader)), "");
    EXPECT_EQ(missing_rows(ob_window_hooks()), "");
    EXPECT_EQ(missing_rows(current_rows(dbi_exchange_txn_server_hooks)), "");
    EXPECT_EQ(missing_rows(controls_hooks().rows()), "");

    rt_exchange_hooks(interpreter_rows);
    ob_exchange_session_hooks(session_rows);
    ob_exchange_glbsym_reader(glbsym_rows);
    ob_exchange_window_hooks(window_rows);
    dbi_exchange_txn_server_hooks(txn_rows);
    controls_hooks().exchange(controls_rows);
}

// Optional rows whose callers have a plain path of their own without them (answering 0, keeping
// last run's values, showing nothing), so that a run never says they are missing.
TEST(Wiring, FillsTheOptionalRowsOfGroupMaintenanceRunEndsAndTheErrorLog)
{
    const RT_HOOKS interpreter_rows = rt_exchange_hooks({});
    const OB_SESSION_HOOKS session_rows = ob_exchange_session_hooks({});
    qw::qwcore::install_wiring();
    const OB_SESSION_HOOKS& session = ob_session_hooks();
    EXPECT_TRUE(session.copy_class_entries && session.move_class_entries && session.delete_class_entries);
    EXPECT_TRUE(session.reset_group_shared);
    EXPECT_TRUE(session.free_class_caches);
    EXPECT_TRUE(rt_hooks().write_log);
    rt_exchange_hooks(interpreter_rows);
    ob_exchange_session_hooks(session_rows);
}

// Vendor registration reaches the Windows registry through the sessions layer's registry object.
TEST(Wiring, VendorsAreRegisteredInTheRegistry)
{
    const DBI_REGISTRY_HOOKS saved = dbi_exchange_registry_hooks({});
    qw::qwcore::install_wiring();
    ASSERT_EQ(DBI_RegisterVendor("QwWiringTestVendor", "qwODB90"), 0);
    char text[64] = "";
    DWORD type = 0, length = sizeof text;
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Corvane\\Quillenworks\\9.0\\Vendors", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExA(key, "QwWiringTestVendor", nullptr, &type, reinterpret_cast<BYTE*>(text), &length),
              ERROR_SUCCESS);
    EXPECT_STREQ(text, "qwODB90");
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(DBI_RegisterVendor("QwWiringTestVendor", nullptr), 0);  // an empty text
    length = sizeof text;
    RegQueryValueExA(key, "QwWiringTestVendor", nullptr, &type, reinterpret_cast<BYTE*>(text), &length);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(DBI_UnRegisterVendor("QwWiringTestVendor"), 0);
    EXPECT_EQ(RegQueryValueExA(key, "QwWiringTestVendor", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(DBI_UnRegisterVendor("QwWiringTestVendor"), static_cast<long>(0x80040400));  // no such value
    RegCloseKey(key);
    dbi_exchange_registry_hooks(saved);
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
