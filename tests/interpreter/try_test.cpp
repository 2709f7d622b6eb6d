// Try, catch, finally and throw within a routine: where execution continues after an exception
// in each state of the try statement, the finally subroutine, the errors of a stray return, the
// throw of objects and nulls, and HALT in a server component.
#include <gtest/gtest.h>

#include "tests/interpreter/test_hooks.h"
#include "tests/support/test_instance.h"

static qwt::TestInstance g_instance_2000;  // stands where an object of its own is needed

using namespace qwt;

namespace {

OB_RTINST* const kThrown = static_cast<OB_RTINST*>(&g_instance_2000);

// Raised errors leave an exception object (a stand-in address) and are recorded.
class TryTest : public ::testing::Test {
protected:
    TryTest() : hooks_(exception_hooks()) { numbers_.clear(); }
    ~TryTest() override
    {
        s_.get()->pending_exception = nullptr;
        s_.get()->caught_exception = nullptr;
    }

    static RT_HOOKS exception_hooks()
    {
        RT_HOOKS h = rt_hooks();
        h.create_error_exception = [](obthis*, RT_ERROR_STRUCT* record, const char*) {
            numbers_.push_back(record->number);
            return kThrown;
        };
        return h;
    }

    TestSession s_;
    HookScope hooks_;
    static std::vector<long> numbers_;
};
std::vector<long> TryTest::numbers_;

constexpr const char* kRaise = "SM_PUSH_CONST_DOUBLE double(1)\n SM_PUSH_CONST_DOUBLE double(0)\n SM_DIV_DOUBLE\n";

TEST_F(TryTest, NormalFlowRunsTheFinallyBlockAndCloses)
{
    RunResult r = run(s_, R"(
            SM_PUSH_TRY catch fin
            SM_PUSH_CONST_INT 1
            SM_POP
            SM_GOSUB fin
            SM_POP_TRY
            SM_PUSH_CONST_INT 5
            SM_RETURN 1 0
        catch:
            SM_PUSH_CONST_INT 6
            SM_RETURN 1 0
        fin:
            SM_RETURN_SUB
    )");
    EXPECT_EQ(r.as_int(), 5);
    EXPECT_TRUE(numbers_.empty());
    EXPECT_EQ(rt_current_try(s_), nullptr);
    EXPECT_EQ(rt_current_gosub(s_), nullptr);
}

TEST_F(TryTest, AnExceptionInTheCatchClauseGoesToTheFinallyBlock)
{
    RunResult r = run(s_, std::string("SM_PUSH_TRY catch fin\n") + kRaise + "SM_PUSH_CONST_INT 1\n SM_RETURN 1 0\n"
                          "catch:\n" + kRaise + "SM_PUSH_CONST_INT 2\n SM_RETURN 1 0\n"
                          "fin:\n SM_PUSH_CONST_INT 3\n SM_RETURN 1 0");
    EXPECT_EQ(r.as_int(), 3);
    EXPECT_EQ(numbers_, (std::vector<long>{1, 1}));
}

// In the finally block an exception marks the statement done: execution goes on after the failing
// instruction, the exception waits in the caught field until SM_POP_TRY passes it on.
TEST_F(TryTest, AnExceptionInTheFinallyBlockWaitsForTheEndOfTheStatement)
{
    RunResult r = run(s_, std::string("SM_PUSH_TRY catch fin\n SM_GOSUB fin\n SM_PUSH_CONST_INT 4\n SM_RETURN 1 0\n"
                                      "catch:\n SM_PUSH_CONST_INT 2\n SM_RETURN 1 0\n"
                                      "fin:\n") + kRaise + "SM_POP\n SM_RETURN_SUB");
    EXPECT_EQ(r.as_int(), 4);
    EXPECT_EQ(s_.get()->caught_exception, kThrown);
    ASSERT_NE(rt_current_try(s_), nullptr);
    EXPECT_EQ(rt_current_try(s_)->state, RT_TRY_DONE);
    ob_pop_exception(s_);
    EXPECT_EQ(s_.get()->pending_exception, kThrown);
    EXPECT_EQ(s_.get()->caught_exception, nullptr);
    // An empty try stack answers null and leaves the exception fields alone.
    s_.get()->caught_exception = kThrown;
    EXPECT_EQ(ob_pop_exception(s_), nullptr);
    EXPECT_EQ(s_.get()->caught_exception, kThrown);
}

TEST_F(TryTest, ThrowingObjectsAndNulls)
{
    RunResult r = run(s_, R"(
            SM_PUSH_TRY catch fin
            SM_PUSH_CONST_REF )" + std::to_string(qwt::word_of(kThrown)) + R"(L
            SM_THROW_EXCEPTION
            SM_PUSH_CONST_INT 1
            SM_RETURN 1 0
        catch:
            SM_PUSH_CONST_INT 2
            SM_RETURN 1 0
        fin:
            SM_RETURN_SUB
    )");
    EXPECT_EQ(r.as_int(), 2);
    EXPECT_EQ(s_.get()->caught_exception, kThrown);  // the object thrown (at 0x2000)
    EXPECT_TRUE(numbers_.empty());
    rt_pop_level_records(s_);
    // A null object raises 20502; without a try block the routine leaves with a null any.
    RunResult n = run(s_, "SM_PUSH_NULL 16384\n SM_THROW_EXCEPTION\n SM_PUSH_CONST_INT 1\n SM_RETURN 1 0");
    EXPECT_EQ(numbers_, (std::vector<long>{2}));
    EXPECT_EQ(n.node().type, OT_TYPE_ANY);
    EXPECT_TRUE(n.is_null());
    EXPECT_EQ(s_.get()->pending_exception, kThrown);
}

// A return from a finally block that no SM_GOSUB entered within a try statement raises 25014.
TEST_F(TryTest, ReturnSubWithoutTryRaises)
{
    RT_HOOKS h = rt_hooks();
    h.create_error_exception = [](obthis*, RT_ERROR_STRUCT* record, const char*) -> OB_RTINST* {
        numbers_.push_back(record->number);
        return nullptr;  // nothing pending: execution goes on after SM_RETURN_SUB
    };
    HookScope quiet(h);
    RunResult r = run(s_, "SM_GOSUB sub\n SM_PUSH_CONST_INT 1\n SM_RETURN 1 0\n"
                          "sub:\n SM_RETURN_SUB\n SM_PUSH_CONST_INT 2\n SM_RETURN 1 0");
    EXPECT_EQ(r.as_int(), 2);
    EXPECT_EQ(numbers_, (std::vector<long>{15}));  // 25014 is shown as R0015
    EXPECT_EQ(rt_current_gosub(s_), nullptr);
}

TEST_F(TryTest, HaltInAServerComponentRaises)
{
    static long state;
    RT_HOOKS h = rt_hooks();
    h.transaction_state = [](obthis*) { return state; };
    HookScope service(h);
    for (long answer : {1, 2, 3, 5}) {
        state = answer;
        numbers_.clear();
        run(s_, "SM_HALT 0\n SM_PUSH_CONST_INT 1\n SM_RETURN 1 0");
        EXPECT_EQ(numbers_, (std::vector<long>{104})) << answer;  // 20604
        s_.get()->pending_exception = nullptr;
    }
}

}  // namespace
