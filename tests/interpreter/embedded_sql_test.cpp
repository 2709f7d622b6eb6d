// The embedded-SQL instructions: what each pops and hands to the embedded-SQL runtime (recorded by
// rows standing in for it), the host-variable arrays, the answers, the SQL trace events around a
// statement, and the visible failure when the runtime is not there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/interpreter/test_hooks.h"

using namespace qwt;

namespace {

std::vector<std::string> g_calls;
long g_answer = 1;

std::string word(const void* p) { return std::to_string(reinterpret_cast<unsigned long>(p)); }
std::string vars(const OT_DATA_NODE* v, unsigned long n)
{
    std::string text = "[";
    for (unsigned long i = 0; i < n; ++i)
        text += (i ? "," : "") + std::to_string(v[i].data);
    return text + "]";
}

class SqlRows {
public:
    SqlRows() : saved_(rt_exchange_sql_hooks(rows()))
    {
        g_calls.clear();
        g_answer = 1;
    }
    ~SqlRows() { rt_exchange_sql_hooks(saved_); }

private:
    static RT_SQL_HOOKS rows()
    {
        RT_SQL_HOOKS h = {};
        // Host variables in stack order, the deepest first.
        h.rtdb_pop_hostvars = [](obthis* s, unsigned long n) {
            auto* v = static_cast<OT_DATA_NODE*>(qwstg_alc(s->storage, (n + 1) * sizeof(OT_DATA_NODE), s->lvalue_pool));
            for (unsigned long i = n; i-- > 0;)
                v[i] = ot_stack_pop(s)->node;
            return v;
        };
        h.rtdb_pop_string = [](obthis* s) { return static_cast<char*>(ot_node_ptr(&ot_stack_pop(s)->node)); };
        h.rtdb_commit = [](obthis*, RTDB_OBJECT t) {
            g_calls.push_back("commit " + word(t));
            return g_answer;
        };
        h.rtdb_open = [](obthis*, unsigned long n, OT_DATA_NODE* v, RTDB_OBJECT t, RTDB_OBJECT c) {
            g_calls.push_back("open " + vars(v, n) + " " + word(t) + " " + word(c));
            return g_answer;
        };
        h.rtdb_fetch = [](obthis*, RTDB_STMT stmt, unsigned long n, OT_DATA_NODE* v, RTDB_OBJECT t, RTDB_OBJECT c) {
            g_calls.push_back("fetch " + std::to_string(stmt) + " " + vars(v, n) + " " + word(t) + " " + word(c));
            return g_answer;
        };
        h.rtdb_select = [](obthis*, RTDB_STMT stmt, unsigned long c, unsigned long d, OT_DATA_NODE* a, OT_DATA_NODE* b,
                           RTDB_OBJECT t) {
            g_calls.push_back("select " + std::to_string(stmt) + " " + vars(a, c) + " " + vars(b, d) + " " + word(t));
            return g_answer;
        };
        h.rtdb_prepare = [](obthis*, RTDB_OBJECT dynamic, const char* text, RTDB_OBJECT t) {
            g_calls.push_back("prepare " + word(dynamic) + " '" + text + "' " + word(t));
            return g_answer;
        };
        h.rtdb_fetchwithdesc = [](obthis*, RTDB_STMT stmt, RTDB_OBJECT a, RTDB_OBJECT b, RTDB_OBJECT c) {
            g_calls.push_back("fetchwithdesc " + std::to_string(stmt) + " " + word(a) + " " + word(b) + " " + word(c));
            return g_answer;
        };
        return h;
    }
    RT_SQL_HOOKS saved_;
};

TEST(EmbeddedSql, OperandsReachTheRuntime)
{
    struct Case {
        const char* listing;
        const char* call;
    } cases[] = {
        {"SM_PUSH_CONST_REF 7L\n SM_DBCOMMIT", "commit 7"},
        // OPEN: n host variables on top of the transaction, the cursor below.
        {"SM_PUSH_CONST_REF 9L\n SM_PUSH_CONST_REF 7L\n SM_PUSH_CONST_REF 1L\n SM_PUSH_CONST_REF 2L\n SM_DBOPEN 2",
         "open [1,2] 7 9"},
        // FETCH: the transaction on top, the cursor, then the host variables.
        {"SM_PUSH_CONST_REF 5L\n SM_PUSH_CONST_REF 9L\n SM_PUSH_CONST_REF 7L\n SM_DBFETCH 3 1 1", "fetch 65539 [5] 7 9"},
        // SELECT: the transaction, c host variables, then d.
        {"SM_PUSH_CONST_REF 3L\n SM_PUSH_CONST_REF 4L\n SM_PUSH_CONST_REF 1L\n SM_PUSH_CONST_REF 7L\n SM_DBSELECT 12 0 1 2",
         "select 12 [1] [3,4] 7"},
        {"SM_PUSH_CONST_REF 8L\n SM_PUSH_CONST_STRING string(SELECT 1)\n SM_PUSH_CONST_REF 7L\n SM_DBPREPARE",
         "prepare 8 'SELECT 1' 7"},
        // The descriptor statements hand on the top, the third and the second object.
        {"SM_PUSH_CONST_REF 3L\n SM_PUSH_CONST_REF 2L\n SM_PUSH_CONST_REF 1L\n SM_DBFETCHWITHDESC 4 0",
         "fetchwithdesc 4 1 3 2"},
    };
    for (const Case& c : cases) {
        TestSession s;
        SqlRows rows;
        RunResult r = run(s, std::string(c.listing) + "\n SM_PUSH_CONST_INT 1\n SM_RETURN 1 0");
        EXPECT_EQ(r.code, RT_EXEC_OK) << c.listing;
        ASSERT_EQ(g_calls.size(), 1u) << c.listing;
        EXPECT_EQ(g_calls[0], c.call);
    }
}

TEST(EmbeddedSql, AnswersTracesAndAMissingRuntime)
{
    {
        // SELECT succeeds on any non-zero answer; a zero answer ends the routine.
        TestSession s;
        SqlRows rows;
        g_answer = 5;
        const std::string select = "SM_PUSH_CONST_REF 7L\n SM_DBSELECT 1 0 0 0\n SM_RETURN 0 0";
        EXPECT_EQ(run(s, select).code, RT_EXEC_OK);
        g_answer = 0;
        EXPECT_EQ(run(s, select).code, RT_EXEC_FAILED);
    }
    {
        TestSession s;
        SqlRows rows;
        Recorder rec;
        rec.want_events(s, RT_TRACE_SQL);
        run(s, "SM_PUSH_CONST_REF 7L\n SM_DBCOMMIT\n SM_RETURN 0 0");
        ASSERT_EQ(g_recorded.events.size(), 2u);
        EXPECT_EQ(g_recorded.events[0].kind, RT_ACTIVITY_SQL);
        EXPECT_EQ(g_recorded.events[0].sub_kind, 1);
        EXPECT_EQ(g_recorded.events[0].a, 5u);  // the opcode
        EXPECT_EQ(g_recorded.events[1].sub_kind, 2);
    }
    {
        // No embedded-SQL runtime: the statement fails where the script sees it.
        TestSession s;
        RaisedErrors raised;
        RT_SQL_HOOKS none = {};
        RT_SQL_HOOKS saved = rt_exchange_sql_hooks(none);
        EXPECT_EQ(run(s, "SM_PUSH_CONST_REF 7L\n SM_DBSTART\n SM_RETURN 0 0").code, RT_EXEC_FAILED);
        EXPECT_EQ(raised.take_number(), 11);  // 25010
        rt_exchange_sql_hooks(saved);
    }
}

}  // namespace
