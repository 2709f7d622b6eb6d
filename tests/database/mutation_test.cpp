// Mutated SQL texts, structured select descriptors and DBParm texts through the analysers: no
// crash, every failure through the status, and the session's storage as it was before.
#include <stdlib.h>

#include "database/sql/sql.h"
#include "tests/database/fixture.h"

using dbtest::DbiTest;

namespace {

/* Inputs per seed: QW_MUTATION_COUNT when it names a count, else the short form every run takes. */
long mutation_count()
{
    const char* text = getenv("QW_MUTATION_COUNT");
    char* end = nullptr;
    const long n = text ? strtol(text, &end, 10) : 0;
    // The whole text has to be a number from 1 to 100000000. An empty text, "50x", "0" or a value
    // too large for strtol falls back to 2000.
    return text && end != text && *end == 0 && n > 0 && n <= 100000000 ? n : 2000;
}

/* A small deterministic generator, so that a failing input can be found again. */
struct Random {
    uint32_t state;
    uint32_t next()
    {
        // The unsigned arithmetic wraps at 32 bits by definition, so a seed gives the same
        // sequence in each run. The lowest bits of such a generator repeat quickly and are shifted
        // out, which leaves 24-bit values.
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    // An empty range gives 0 and avoids a division by zero.
    size_t below(size_t n) { return n ? next() % n : 0; }
};

// Applies one to four random edits to a copy of the seed: insert a piece, erase up to six
// characters, overwrite one, cut the rest off, or insert one printable character.
std::string mutate(Random& r, std::string text)
{
    // Tokens that mean something to the analysers, such as quotes, brackets, comment marks and
    // keywords, so that edits often hit a parsing decision.
    static const char* const pieces[] = {"'", "\"", "(", ")", "/*", "*/", ",", ".", "..", "{oj ", "}", " from ",
                                         " where ", " left outer join ", " on ", "=", "~", "\001", "  ", "QWSELECT(",
                                         "TABLE(", "NAME=", "ARG(", "''", "*"};
    const int edits = 1 + static_cast<int>(r.below(4));
    for (int e = 0; e < edits; ++e) {
        // The position may be one past the end, where an insertion appends; erasing and
        // overwriting check for that first.
        const size_t at = r.below(text.size() + 1);
        switch (r.below(5)) {
        case 0: text.insert(at, pieces[r.below(sizeof pieces / sizeof *pieces)]); break;
        case 1: if (at < text.size()) text.erase(at, 1 + r.below(6)); break;
        // The new character is 1 to 255 and never 0. With no zero byte inside, c_str() shows the
        // analysers the whole text and strlen agrees with its size.
        case 2: if (at < text.size()) text[at] = static_cast<char>(1 + r.below(255)); break;
        case 3: text.resize(at); break;
        default: text.insert(at, 1, static_cast<char>(' ' + r.below(95))); break;
        }
    }
    return text;
}

TEST_F(DbiTest, MutatedInputsFailThroughTheStatusAndLeaveStorageAsItWas)
{
    DBI_SESSION* s = login();
    DBI_Connect(s, "db", "user", "", "");
    const char* const seeds[] = {
        "select a, b+c as total, count(*) from owner.t1 x, t2 holdlock where x.a = 'from y' /* from */ group by a "
        "having count(*) > 1 order by a",
        "select * from a left outer join b on a.x = b.y left outer join c on b.y = c.z where a.q in (1,2)",
        "select x from (select y from dbo..t) d, {oj e left outer join f on e.k = f.k}",
        "QWSELECT( VERSION(400) TABLE(NAME=\"employee\" ALIAS=\"e\") COLUMN(NAME=\"e.emp_id\") "
        "JOIN(LEFT=\"e.a\" OP=\"=\" RIGHT=\"d.b\" OUTER1=\"e.a\") WHERE(EXP1=\"e.dept_id\" OP=\"in\" EXP2=\":dept\" "
        "LOGIC=\"and\") WHERE(EXP1=\"x\" OP=\"=\" NEST=QWSELECT( TABLE(NAME=\"z\") COLUMN(NAME=\"z.a\"))) "
        "GROUP(ALL=yes) HAVING(EXP1=\"count(*)\" OP=\">\" EXP2=\"1\")) ORDER(NAME=\"e.emp_id\" ASC=yes) "
        "UNION(QWSELECT( TABLE(NAME=\"u\") COLUMN(NAME=\"u.a\"))) ARG(NAME=\"dept\" TYPE=number)",
        "SQLCache=20,CacheName='my ''pool''',DisableBind=Yes, CommitOnDisconnect='No',X",
    };
    // Taken after the connection, so that the final comparison covers the analysers alone.
    qwstg_statistics before{}, after{};
    qwstg_stat(storage, &before);
    // One generator serves all seeds and also picks arguments inside the loop. An added or removed
    // draw therefore changes the inputs that follow it.
    Random r{20261227u};
    long failures = 0;
    for (const char* seed : seeds) {
        for (long i = 0, n = mutation_count(); i < n; ++i) {
            std::string text = mutate(r, seed);
            const char* sql = text.c_str();
            // Each analyser leaves the storage as it found it; a leak names the analyser and the input.
            qwstg_statistics c0{}, c1{};
            // Compares the blocks in use with the last reading and then takes a new reading as the
            // base, so a leak is reported once, under the analyser that caused it.
            auto check = [&](const char* what) {
                qwstg_stat(storage, &c1);
                if (c1.used_blocks != c0.used_blocks) { ADD_FAILURE() << what << " leaks on: " << text; }
                qwstg_stat(storage, &c0);
            };
            qwstg_stat(storage, &c0);
            shlist* tables = nullptr;
            long correlation = 0;
            DBI_ParseFrom(s, sql, &tables, &correlation);
            // 999 is the analyser's failure status; a failed parse must not hand out a partial
            // list.
            if (s->status == 999) {
                ++failures;
                EXPECT_EQ(tables, nullptr);
            }
            DBI_FreePrepList(s, &tables);
            check("tables");
            // Without result pointers the join list comes back in answer. Clearing it first keeps
            // an older address from being taken for a list and freed again.
            s->answer = 0;
            DBI_ParseFrom(s, sql, nullptr, nullptr);
            if (s->status == 0) {
                auto* joins = reinterpret_cast<shlist*>(s->answer);
                DBI_FreePrepList(s, &joins);
            }
            check("joins");
            shlist* items = nullptr;
            DBI_ParseColList(s, sql, nullptr, 0, &items);
            DBI_FreeColBlkList(s, &items);
            DBI_ParseColSubset(s, sql, nullptr, static_cast<short>(1 + r.below(2)), 1, &items);
            DBI_FreeColBlkList(s, &items);
            check("items");
            shlist* predicates = nullptr;
            long fault = 0, fault_length = 0;
            DBI_ParseWhere(s, sql, static_cast<short>(3 + r.below(2)), &predicates, &fault, &fault_length);
            // The fault position has to lie within the text, its end included.
            EXPECT_GE(fault, 0);
            EXPECT_LE(static_cast<size_t>(fault), strlen(sql));
            DBI_FreeWhereList(s, &predicates);
            check("predicates");
            // These results are not checked; the call only has to survive the input.
            long found, offset, length;
            DBI_LookForKeyWord(s, "order by", sql, &found, &offset, &length);
            const char* tail = nullptr;
            DBI_ParseBasicSelect(s, sql, &tail);
            char* item = nullptr;
            DBI_GetColumnExpression(s, sql, static_cast<short>(1 + r.below(3)), &item);
            DBI_FreeMem(s, item);
            long flag;
            DBI_ParseKeyWords(s, sql, &flag);
            char* squished = nullptr;
            DBI_SquishSyntax(storage, nullptr, sql, &squished);
            // The result may be the input pointer itself, and that memory belongs to the
            // std::string.
            if (squished != sql)
                qwstg_fee(storage, squished);
            DBI_IDENTIFIER id{};
            id.cursor = sql;
            id.table = static_cast<int32_t>(r.below(2));
            DBI_ParseIdentifier(s, &id, nullptr);
            char* converted = nullptr;
            // Clears what the analysers before left behind, so the check below sees the outcome of
            // the conversion alone: 0 or its own failure code 140.
            s->status = 0;
            DBI_QWToSQL(sql, storage, nullptr, s, &converted);
            EXPECT_TRUE(s->status == 0 || s->status == 140);
            qwstg_fee(storage, converted);
            check("qwselect");
            // DBI_QWToArgs is given a writable, zero-terminated copy, so the text shown in a
            // failure message stays as it was.
            std::vector<char> copy(text.begin(), text.end());
            copy.push_back(0);
            void* arguments = nullptr;
            DBI_QWToArgs(copy.data(), storage, nullptr, &arguments);
            qwstg_fee(storage, arguments);
            check("args");
            // The same text as a DBParm: parsed, one item replaced.
            char* saved = s->dbparm;
            // The session's own text is set aside, because DBI_ReplaceDbParm changes s->dbparm and
            // the text it leaves there is freed below.
            s->dbparm = qwstg_strdup(storage, sql, nullptr);
            shlist* parms = nullptr;
            DBI_ParseParms(s, &parms);
            DBI_FreeParmList(s, &parms);
            DBI_ReplaceDbParm(s, "SQLCache", "7");
            qwstg_fee(storage, s->dbparm);
            s->dbparm = saved;
            check("dbparm");
        }
    }
    qwstg_stat(storage, &after);
    EXPECT_EQ(after.used_blocks, before.used_blocks);
    EXPECT_EQ(after.bytes_in_use, before.bytes_in_use);
    EXPECT_GT(failures, 0);  // the mutations do reach the error paths
    DBI_Disconnect(s);
}

}  // namespace
