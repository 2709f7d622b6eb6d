// The component adapter's log and error policy: lines reach the logging context service with their
// newline (cut at 511 characters), trace lines follow ZOR_LOGFILE at run time, the policy texts
// parse as the settings ask, and the guarded call judges each operation by its own rule (status,
// messages, transaction abort).
#include <gtest/gtest.h>
#include <windows.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "remote/appserver.h"
#include "sessions/sessions.h"

using namespace qw::remote;

namespace {

// Swaps recording doubles into the process's logging and transaction context services, then drives
// the component adapter's log, trace and guarded-call functions and compares what the doubles
// received. The doubles write to the globals g_log and g_aborts, which the fixture clears before
// each test and the table test clears again before each row. Policy parsing is tested apart from
// this, from plain texts, without the fixture or the environment. The guarded-call table feeds in
// a body result and a request status, and checks the returned result, the final status, the lines
// and the abort count.
std::vector<std::string> g_log;
// Counts SetAbort calls, so a test can tell one abort from a repeated one.
int g_aborts = 0;

struct Logging final : LoggingContextService {
    long __stdcall server_code() override { return 1; }
    long __stdcall second() override { return 0; }
    void __stdcall destroy(long) override {}
    // The result 5 is an arbitrary marker: the first log test expects QWZorLog to hand it back,
    // which shows that the service's own result reaches the caller.
    long __stdcall WriteLog(const char* text) override
    {
        g_log.push_back(text);
        return 5;
    }
};

struct Transaction final : TransactionContextService {
    long __stdcall server_code() override { return 1; }
    long __stdcall second() override { return 0; }
    void __stdcall destroy(long) override {}
    long __stdcall SetComplete() override { return 1; }
    // The comma expression counts the call and still answers 1.
    long __stdcall SetAbort() override { return ++g_aborts, 1; }
    long __stdcall EnableCommit() override { return 1; }
    long __stdcall DisableCommit() override { return 1; }
    long __stdcall IsInTransaction() override { return 1; }
    long __stdcall IsTransactionAborted() override { return 0; }
};

class ComponentLog : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_log.clear();
        g_aborts = 0;
        // Installing a service returns the one it replaces; both are kept so that TearDown can put
        // them back.
        saved_log_ = QW_SetContextService(QW_CONTEXT_LOGGING, &log_);
        saved_txn_ = QW_SetContextService(QW_CONTEXT_TRANSACTION, &txn_);
    }
    void TearDown() override
    {
        // The doubles are members of the fixture and end with it, so the process-wide slots must
        // stop pointing at them here, before the next test or other code uses the services.
        QW_SetContextService(QW_CONTEXT_LOGGING, saved_log_);
        QW_SetContextService(QW_CONTEXT_TRANSACTION, saved_txn_);
        // A null value removes the variable, so a test that stopped half-way cannot leave tracing
        // switched on for the next one.
        SetEnvironmentVariableA("ZOR_LOGFILE", nullptr);
    }
    Logging log_;
    Transaction txn_;
    ContextService* saved_log_ = nullptr;
    ContextService* saved_txn_ = nullptr;
};

TEST_F(ComponentLog, LinesGoToTheLoggingServiceWithTheirNewline)
{
    EXPECT_EQ(QWZorLog("QW Unable to create session for %s", "n_bank"), 5);
    // 600 characters exceed the limit of 511, so 89 are dropped; the newline comes on top, making
    // a line of 512 characters.
    const std::string long_text(600, 'x');
    QWZorLog("%s", long_text.c_str());
    ASSERT_EQ(g_log.size(), 2u);
    EXPECT_EQ(g_log[0], "QW Unable to create session for n_bank\n");
    EXPECT_EQ(g_log[1], std::string(511, 'x') + "\n") << "cut at 511, the newline after the cut";

    // Puts back what was installed before the test, which the next check takes to be no service at
    // all. TearDown restores the same value again, which changes nothing.
    QW_SetContextService(QW_CONTEXT_LOGGING, saved_log_);
    EXPECT_EQ(QWZorLog("dropped"), 0) << "without an installed service nothing is written";
    EXPECT_EQ(g_log.size(), 2u);
}

// The variable is removed, set to an empty text and removed again within one process. One line out
// of three calls shows that the setting is looked up at each call and not remembered from the
// first.
TEST_F(ComponentLog, TraceLinesFollowTheEnvironmentAtRunTime)
{
    SetEnvironmentVariableA("ZOR_LOGFILE", nullptr);
    component_trace("CQW_Object::Initialize: Session created.");
    EXPECT_TRUE(g_log.empty());
    SetEnvironmentVariableA("ZOR_LOGFILE", "");
    component_trace("CQW_Object::invoke succeeded for %s", "n_bank");
    SetEnvironmentVariableA("ZOR_LOGFILE", nullptr);
    component_trace("CQW_Object::Initialize: Session created.");
    EXPECT_EQ(g_log, (std::vector<std::string>{"CQW_Object::invoke succeeded for n_bank\n"}))
        << "an empty value counts as defined";
}

// A null text stands for a setting that is not defined. N, no and FALSE switch the abort off,
// while 0 and off leave it on; an unrecognised fatal mode such as reboot falls back to rollback.
TEST(ComponentPolicy, SettingsTexts)
{
    const struct {
        const char *rollback, *fatal;
        bool abort;
        FatalMode mode;
    } cases[] = {
        {nullptr, nullptr, true, kFatalRollback},  {"N", nullptr, false, kFatalRollback},
        {"no", nullptr, false, kFatalRollback},    {"FALSE", nullptr, false, kFatalRollback},
        {"0", nullptr, true, kFatalRollback},      {"off", nullptr, true, kFatalRollback},
        {nullptr, "RESTART", true, kFatalRestart}, {nullptr, "shutdown", true, kFatalShutdown},
        {nullptr, "Continue", true, kFatalRollback}, {nullptr, "reboot", true, kFatalRollback},
    };
    for (const auto& c : cases) {
        const ErrorPolicy p = parse_error_policy(c.rollback, c.fatal);
        // Both fields are checked in every row, so a text for one setting must also leave the
        // other at its default. A dash in the failure text marks an absent setting.
        EXPECT_EQ(p.abort_on_runtime_error, c.abort) << (c.rollback ? c.rollback : "-");
        EXPECT_EQ(p.fatal_mode, c.mode) << (c.fatal ? c.fatal : "-");
    }
}

// The process's own policy is the default one here (neither setting is defined): fatal outcomes
// roll back and runtime errors abort.
TEST_F(ComponentLog, GuardedOperationsAreJudgedByTheirRules)
{
    // A marker that tells the body to throw instead of returning; it must stay different from any
    // real result used in the table.
    constexpr long kThrows = 12345;
    const GuardedNames names = {"bank", "teller", "of_deposit"};
    // Each row pairs one operation with an outcome. The same result is judged differently by
    // operation: -1 is fatal for canreuse and load, passes silently for invoke with status 1, and
    // counts as a runtime error for activate with status 25.
    const struct {
        GuardedOperation operation;
        long body;          // the body's result, or kThrows
        long status_in;     // the request status the body leaves
        // A fatal outcome turns a request status of 0 into 11, except in the load row, where it
        // stays 0; a status the body has already set, such as 18 or 25, is kept.
        long status_out;
        std::vector<std::string> log;
        int aborts;
    } cases[] = {
        {GuardedOperation::invoke, 0, 0, 0, {}, 0},
        {GuardedOperation::invoke, -1, 1, 1, {}, 0},
        {GuardedOperation::invoke, -99, 0, 11,
         {"Fatal Error Occurs when try to invoke QW method of_deposit in bank/teller.\n",
          "Fatal Error Occurs in QW Component, Transaction Rollbacked.\n"}, 1},
        {GuardedOperation::invoke, kThrows, 0, 11,
         {"Fatal Error Occurs when try to invoke QW method of_deposit in bank/teller.\n",
          "Fatal Error Occurs in QW Component, Transaction Rollbacked.\n"}, 1},
        {GuardedOperation::invoke, -5, 18, 18,
         {"CORBA Runtime Error Occurs when try to invoke QW method of_deposit in bank/teller.\n"}, 1},
        {GuardedOperation::activate, -10, 0, 11,
         {"Fatal Error Occurs when try to activate QW Component bank/teller.\n",
          "Fatal Error Occurs in QW Component, Transaction Rollbacked.\n"}, 1},
        {GuardedOperation::activate, -1, 25, 25,
         {"Runtime Error Occurs when try to activate QW Component bank/teller.\n"}, 1},
        {GuardedOperation::deactivate, -98, 0, 0, {}, 0},
        {GuardedOperation::canreuse, -1, 0, 11,
         {"Fatal Error Occurs when try to determine resuability of QW Component bank/teller.\n",
          "Fatal Error Occurs in QW Component, Transaction Rollbacked.\n"}, 1},
        {GuardedOperation::destroy, 0, 5, 5,
         {"Runtime Error Occurs when try to destroy QW Component bank/teller.\n"}, 1},
        {GuardedOperation::load, -1, 0, 0,
         {"Fatal Error Occurs When try to load QW Component: bank/teller.\n",
          "Fatal Error Occurs in QW Component, Transaction Rollbacked.\n"}, 1},
        {GuardedOperation::create, 1, 0, 0, {}, 0},
    };
    for (const auto& c : cases) {
        // Rows share the globals, so without this reset a row would also be charged with the lines
        // and aborts of those before it.
        g_log.clear();
        g_aborts = 0;
        long status = 0;
        // The body writes the same variable whose address guarded receives, so the status is set
        // before the outcome is judged and may be replaced afterwards.
        const long result = guarded(c.operation, &status, names, [&]() -> long {
            status = c.status_in;
            if (c.body == kThrows)
                throw std::runtime_error("escaping");
            return c.body;
        });
        // The row number comes from the element's address, which works only because the loop
        // variable is a reference into the array; a copy would give a meaningless number.
        const int row = static_cast<int>(&c - cases);
        // An escaping exception comes back as -99 and is then treated like a body that returned
        // -99: the two invoke rows expect the same lines, status 11 and one abort. Other results
        // are returned unchanged.
        EXPECT_EQ(result, c.body == kThrows ? -99 : c.body) << row;
        EXPECT_EQ(status, c.status_out) << row;
        EXPECT_EQ(g_log, c.log) << row;
        EXPECT_EQ(g_aborts, c.aborts) << row;
    }
}

// Before the repository read the names are not known and print as null texts.
TEST_F(ComponentLog, UnknownNamesPrintAsNull)
{
    // Passes a null status pointer as well as empty names, so guarded has to judge a fatal create
    // with no status to read or write.
    guarded(GuardedOperation::create, nullptr, GuardedNames{}, [] { return -1L; });
    // Stops the test if nothing was logged, since reading the first element of an empty vector is
    // undefined.
    ASSERT_FALSE(g_log.empty());
    EXPECT_EQ(g_log[0], "Fatal Error Occurs When try to create QW Component: (null)/(null).\n");
}

}  // namespace
