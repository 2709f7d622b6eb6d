// The SQL text analyser and the outer-join builder against the recording driver, which answers
// the vendor requests as each case scripts them.
#include "database/sql/sql.h"
#include "tests/database/fixture.h"

using dbtest::DbiTest;

namespace {

// The answer carries only the address of this array and no count, so the array has static storage
// and stays valid after the handler returns.
const char* const kHints[] = {"holdlock", ""};
void QWAPI answer_hints(DBI_SESSION* b)
{
    // Pointers travel through the session as integers; whoever takes this answer has to cast it
    // back to the same array type.
    b->answer = reinterpret_cast<uintptr_t>(kHints);
}

// Gives each case its own logged-in and connected session. The "user" passed to DBI_Connect is the
// owner expected below for tables whose SQL names none.
class ParserTest : public DbiTest {
protected:
    void SetUp() override
    {
        // The base fixture has to be up first, because login and tst are used right after it.
        DbiTest::SetUp();
        s = login();
        DBI_Connect(s, "db", "user", "pw", "");
        tst.reset();
        // Installed last, after login, connect and reset, so that none of those steps can displace
        // it before a case runs.
        tst.handler(DBIREQ_185, answer_hints);
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp: the session goes while the base fixture it was
        // made from is still there.
        DBI_Disconnect(s);
        DbiTest::TearDown();
    }
    /* The table list as "owner.table correlation [holdlock]" texts. */
    std::vector<std::string> tables(const char* sql)
    {
        shlist* list = nullptr;
        long correlation = 0;
        DBI_ParseFrom(s, sql, &list, &correlation);
        std::vector<std::string> out;
        // An absent list and an empty one both give an empty vector, so a statement without tables
        // needs no special case.
        for (shlist_node* n = list ? list->first : nullptr; n; n = n->next) {
            auto* t = static_cast<DBI_TABLEREF*>(n->data);
            std::string text = std::string(t->owner) + "." + t->table;
            if (t->correlation[0]) text += std::string(" ") + t->correlation;
            if (t->holdlock) text += " holdlock";
            out.push_back(text);
        }
        // The nodes are freed only now, after their texts have been copied into out.
        DBI_FreePrepList(s, &list);
        return out;
    }
    DBI_SESSION* s = nullptr;
};

// Words inside quotes and SQL comments are not taken for clauses. A nested select gives its inner
// table, or its own correlation name if it has one: "(select y from t) d" lists user.d, not
// user.t. Exact repeats collapse, but the same table under a correlation name is a separate entry,
// so "t, t, t x" gives two.
TEST_F(ParserTest, TableListsOfTheFromClause)
{
    using V = std::vector<std::string>;
    struct Case {
        const char* sql;
        V expected;
    } cases[] = {
        {"select a from t where x = 'from y'", {"user.t"}},
        {"select a from t /* from u */", {"user.t"}},
        {"select * from t1, t2 a, owner.t3 holdlock where x = 1", {"user.t1", "user.t2 a", "owner.t3 holdlock"}},
        {"select x from (select y from t)", {"user.t"}},
        {"select x from (select y from t) d", {"user.d"}},
        {"select a from dbo..t", {"user.t"}},
        {"select a from \"my table\" order by a", {"user.my table"}},
        {"select a.x from a left outer join b on a.x = b.y", {"user.a", "user.b"}},
        {"select a from t, t, t x", {"user.t", "user.t x"}},
        {"select (select max(x) from u) from t group by a", {"user.t"}},
        {"select 1", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tables(c.sql), c.expected) << c.sql;
}

TEST_F(ParserTest, UnexpectedTokenInTheFromClauseIsAParseError)
{
    // Both outputs start at 1, so the checks for null and 0 prove that the failing call wrote
    // them. The fake pointer must not be followed.
    shlist* list = reinterpret_cast<shlist*>(1);
    long correlation = 1;
    // The stray token is the pair of double quotes after the table name; one bad token discards
    // the whole list, including the t already read.
    DBI_ParseFrom(s, "select a from t \"\"", &list, &correlation);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(correlation, 0);
    EXPECT_EQ(s->status, 999);
    EXPECT_EQ(s->answer, 0u);
    EXPECT_STREQ(s->message, "Error parsing command: Unexpected token in FROM clause, could not create table list.");
}

TEST_F(ParserTest, OuterJoinsOfTheFromClause)
{
    // With a null table list argument the call hands back the join list through s->answer instead.
    // The condition in the where clause adds no join, hence the count of 1 below.
    DBI_ParseFrom(s, "select a.x from a left outer join b on a.x = b.y where a.x > 1", nullptr, nullptr);
    ASSERT_EQ(s->status, 0);
    auto* joins = reinterpret_cast<shlist*>(s->answer);
    // These are ASSERTs because the lines after them follow the pointers; a failure has to end the
    // case here.
    ASSERT_NE(joins, nullptr);
    ASSERT_EQ(joins->count, 1);
    auto* j = static_cast<DBI_JOIN*>(joins->first->data);
    EXPECT_STREQ(j->left_table, "user.a");
    EXPECT_STREQ(j->right_table, "user.b");
    // Columns are spelled out in full, so a.x in the SQL comes back with the owner in front.
    EXPECT_STREQ(j->left_column, "user.a.x");
    EXPECT_STREQ(j->right_column, "user.b.y");
    EXPECT_STREQ(j->op, "=");
    // outer_column repeats the column of the side the join names: the left one here, the right one
    // for the right outer join below. The comparison is of text, not of addresses.
    EXPECT_STREQ(j->outer_column, j->left_column);

    DBI_ParseFrom(s, "select * from a right outer join b on a.x = b.y", nullptr, nullptr);
    j = static_cast<DBI_JOIN*>(reinterpret_cast<shlist*>(s->answer)->first->data);
    EXPECT_STREQ(j->outer_column, j->right_column);

    // A second condition in the same ON clause is refused here: status 999 and no list, rather
    // than a list with only the first join.
    DBI_ParseFrom(s, "select * from a left outer join b on a.x = b.y and a.z = b.w", nullptr, nullptr);
    EXPECT_EQ(s->status, 999);
    EXPECT_EQ(s->answer, 0u);
}

// Like kHints, handed over by address alone, so it must outlive the handler call.
const char* const kClauseEnds[] = {"limit", ""};
void QWAPI answer_clause_ends(DBI_SESSION* b) { b->answer = reinterpret_cast<uintptr_t>(kClauseEnds); }

// Counts the used blocks of the session's storage around one parse and one free. Equal counts mean
// that the list, its nodes and the names they hold were all given back.
TEST_F(ParserTest, TableAndJoinListsAreFreedWhole)
{
    tst.handler(DBIREQ_184, answer_clause_ends);
    struct Case {
        const char* sql;
        // Chooses which list is tested: true asks for the table list through the argument, false
        // passes null there and takes the join list from s->answer.
        bool tables;
    } cases[] = {
        {"select a.x from a left outer join b on a.x = b.y", false},
        {"select * from a left outer join b on a.x = b.y left outer join c on b.y = c.z", false},
        {"select a.x from a left outer join b on a.x = b.y", true},
        {"select * from t1, t2 a limit 3", true},
    };
    for (const Case& c : cases) {
        qwstg_statistics before{}, after{};
        // Taken anew for every case, so one case's blocks cannot hide or cause a difference in the
        // next.
        qwstg_stat(s->storage, &before);
        shlist* list = nullptr;
        DBI_ParseFrom(s, c.sql, c.tables ? &list : nullptr, nullptr);
        ASSERT_EQ(s->status, 0) << c.sql;
        if (!c.tables)
            list = reinterpret_cast<shlist*>(s->answer);
        ASSERT_NE(list, nullptr) << c.sql;
        // Takes the address of the pointer because it also clears it; the same call frees table
        // lists and join lists.
        DBI_FreePrepList(s, &list);
        EXPECT_EQ(list, nullptr);
        qwstg_stat(s->storage, &after);
        EXPECT_EQ(after.used_blocks, before.used_blocks) << c.sql;
    }
    // No outer join: no join list, whatever the driver answered for its clause-ending words.
    s->answer = 1;
    DBI_ParseFrom(s, "select a from t, u limit 3", nullptr, nullptr);
    EXPECT_EQ(s->status, 0);
    // The answer was 1 before the call and the handler may put the address of kClauseEnds there,
    // so 0 shows that the analyser itself cleared it.
    EXPECT_EQ(s->answer, 0u);
}

// Offsets count from zero: "select a from t " is 16 characters long, so "order by" starts at 16.
TEST_F(ParserTest, KeywordsClauseTailsAndItems)
{
    long found = 0, offset = 0, length = 0;
    DBI_LookForKeyWord(s, "order by", "select a from t order by x", &found, &offset, &length);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(offset, 16);
    EXPECT_EQ(length, 8);
    // The keyword is matched character by character, so two blanks between its words are enough to
    // miss it.
    DBI_LookForKeyWord(s, "order by", "select a from t order  by x", &found, &offset, &length);
    EXPECT_EQ(found, 0);
    // The quoted, double-quoted and commented "from" are passed over, and case is ignored: the
    // real FROM stands at 34. The length output may be null.
    DBI_LookForKeyWord(s, "from", "select 'from' \"from\" /* from */ a FROM t", &found, &offset, nullptr);
    EXPECT_EQ(offset, 34);

    struct Tail {
        const char* sql;
        const char* tail;  // null: none
    } tails[] = {
        {"select a from t where b = 1 order by a", "where b = 1 order by a"},
        {"select a from t group by a having count(*) > 1", "group by a having count(*) > 1"},
        {"select a from t having count(*) > 1", "having count(*) > 1"},
        {"select a from t order by a", "order by a"},
        {"select a from t", nullptr},
    };
    for (const Tail& t : tails) {
        const char* tail = nullptr;
        // The tail runs from the first of where, group by, having or order by to the end of the
        // statement, so later clauses stay in it.
        DBI_ParseBasicSelect(s, t.sql, &tail);
        if (t.tail)
            EXPECT_STREQ(tail, t.tail) << t.sql;
        else
            EXPECT_EQ(tail, nullptr) << t.sql;
    }

    struct Item {
        short number;
        const char* text;
    } items[] = {{1, "total"}, {2, "c"}, {3, nullptr}};
    for (const Item& item : items) {
        char* text = nullptr;
        // Items are numbered from 1. A name given with "as" wins over the expression, so item 1 is
        // "total" and not "a+b"; a number past the last item gives null.
        DBI_GetColumnExpression(s, "select a+b as total, c from t", item.number, &text);
        if (item.text)
            EXPECT_STREQ(text, item.text);
        else
            EXPECT_EQ(text, nullptr);
    }

    struct Aggregate {
        const char* sql;
        long flag;
    } aggregates[] = {{"select count(*) from t", 1}, {"select distinct a from t", 1}, {"select a, sum(b) from t", 0},
                      // the first word of the select list decides before anything after it
                      {"select a from t group by a", 0}, {"select a from t union select b from u", 0}};
    for (const Aggregate& a : aggregates) {
        // Starts at -1, a value no case expects, so a flag left unwritten fails the 0 cases as
        // well as the 1 cases.
        long flag = -1;
        DBI_ParseKeyWords(s, a.sql, &flag);
        EXPECT_EQ(flag, a.flag) << a.sql;
    }
}

TEST_F(ParserTest, KeywordTests)
{
    // One buffer with pointers into it, because DBI_DoCompare also looks at the character before
    // its argument. "rder" at 3 is followed by a blank, so only the "o" before it can make the
    // result 0.
    const char text[] = "x order by,y";
    EXPECT_EQ(DBI_DoCompare(text + 2, "ORDER BY"), 1);
    EXPECT_EQ(DBI_DoCompare(text + 3, "rder"), 0);  // inside a word
    EXPECT_EQ(DBI_DoCompare(text + 11, "Y"), 1);   // one character: no test around it
    // The "First" forms test the start of the text and still need the word to end there, which is
    // why "selected" fails. Only the form with skip passes over leading blanks and line ends.
    EXPECT_EQ(DBI_DoCompareFirst("select a", "SELECT"), 1);
    EXPECT_EQ(DBI_DoCompareFirst("selected", "select"), 0);
    EXPECT_EQ(DBI_DoCompareFirstWithSkip(" \r\n select", "select"), 1);
}

void QWAPI reject_select(DBI_SESSION* b)
{
    // The word in question arrives in arg_ptr; status 1 turns it down, and any other word leaves
    // the status as it was.
    if (_stricmp(reinterpret_cast<char*>(b->arg_ptr), "select") == 0)
        b->status = 1;
}

TEST_F(ParserTest, IdentifiersAndSquishedSyntax)
{
    DBI_IDENTIFIER id{};
    const char* text = "owner.t.col rest";
    // The cursor is the input and the rest of the structure is filled in by the call. The three
    // parts are read right to left: the last is the name, then the qualifier, then the owner.
    id.cursor = text;
    const char* next = nullptr;
    DBI_ParseIdentifier(s, &id, &next);
    EXPECT_STREQ(id.name, "col");
    EXPECT_STREQ(id.qualifier, "t");
    EXPECT_STREQ(id.owner, "owner");
    // next has moved past the blank after the identifier, ready for the following word.
    EXPECT_STREQ(next, "rest");

    tst.handler(DBIREQ_19, reject_select);
    DBI_IDENTIFIER reserved{};
    reserved.cursor = "select";
    DBI_ParseIdentifier(s, &reserved, nullptr);
    // The driver's refusal ends up in the identifier's own error field, while the session status
    // is back at 0 so that later calls do not see a failure.
    EXPECT_EQ(reserved.error, 1);
    EXPECT_EQ(s->status, 0);

    char* squished = nullptr;
    // Runs of blanks shrink to one outside quotes only; inside single or double quotes they belong
    // to the value or name and are kept.
    DBI_SquishSyntax(storage, nullptr, "a   b  'x   y'  \"p  q\"", &squished);
    EXPECT_STREQ(squished, "a b 'x   y' \"p  q\"");
}

TEST_F(ParserTest, AnsiAndEscapeOuterJoins)
{
    // Builds one join by hand, without the parser. left decides which column is copied to
    // outer_column, and that alone makes the builder write LEFT or RIGHT.
    auto join = [&](const char* lt, const char* rt, const char* lc, const char* rc, bool left) {
        auto* j = static_cast<DBI_JOIN*>(qwstg_alc(storage, sizeof(DBI_JOIN), nullptr));
        // Fields not set below stay zero. That includes op, and the text built from such a join
        // still has "=".
        memset(j, 0, sizeof *j);
        j->left_table = qwstg_strdup(storage, lt, nullptr);
        j->right_table = qwstg_strdup(storage, rt, nullptr);
        j->left_column = qwstg_strdup(storage, lc, nullptr);
        j->right_column = qwstg_strdup(storage, rc, nullptr);
        j->outer_column = qwstg_strdup(storage, left ? lc : rc, nullptr);
        return j;
    };
    shlist* list = shlist_new(storage, nullptr);
    shlist_insert(list, join("a", "b", "a.x", "b.y", true));
    // The list is passed through arg_text by a cast. It is set once, and the later calls rely on
    // it still pointing to this same, growing list.
    s->arg_text = reinterpret_cast<char*>(list);
    // Style 2 wraps the join in the {oj ...} escape; style 0, used further down, gives the bare
    // ANSI text.
    long style = 2;
    DBI_OuterJoinSyntax_ANSI(s, &style);
    EXPECT_STREQ(reinterpret_cast<char*>(s->answer), "{oj \"a\" LEFT OUTER JOIN \"b\" ON \"a\".\"x\" = \"b\".\"y\"}");

    // The list now holds three joins. The two between a and b merge into one ON clause with AND,
    // and c with d starts a new group after a comma.
    shlist_insert(list, join("a", "b", "a.z", "b.w", true));
    shlist_insert(list, join("c", "d", "c.k", "d.k", false));
    style = 0;
    // Turns off the double quotes around names that the first text had.
    s->no_delimit = 1;
    DBI_OuterJoinSyntax_ANSI(s, &style);
    EXPECT_STREQ(reinterpret_cast<char*>(s->answer),
                 "a LEFT OUTER JOIN b ON a.x = b.y AND a.z = b.w, c RIGHT OUTER JOIN d ON c.k = d.k");

    // A table joined in two separate groups is reported to the driver; the text is still built.
    shlist_insert(list, join("a", "e", "a.q", "e.q", true));
    DBI_OuterJoinSyntax_ANSI(s, &style);
    const TST_RECORD* report = tst.last(DBIREQ_241);
    ASSERT_NE(report, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char*>(report->block.arg_ptr),
                 "ERROR OJ Syntax: Table is referenced in separate outer joins.");
}

}  // namespace

namespace {

// Makes a new list on every call: id and name for t1, a single k for any other table. The table
// name arrives in arg_text.
void QWAPI answer_columns(DBI_SESSION* b)
{
    // Allocated from the session's own storage, since the list has to outlive this handler.
    shlist* list = shlist_new(b->storage, nullptr);
    const bool first = strcmp(b->arg_text, "t1") == 0;
    for (const char* name : first ? std::vector<const char*>{"id", "name"} : std::vector<const char*>{"k"}) {
        auto* c = static_cast<DBI_COLUMN*>(qwstg_alc(b->storage, sizeof(DBI_COLUMN), nullptr));
        memset(c, 0, sizeof *c);
        c->name = qwstg_strdup(b->storage, name, nullptr);
        shlist_insert(list, c);
    }
    b->answer = reinterpret_cast<uintptr_t>(list);
}

TEST_F(ParserTest, SelectListItems)
{
    auto items = [&](const char* sql, shlist* tables, short resolve) {
        shlist* list = nullptr;
        DBI_ParseColList(s, sql, tables, resolve, &list);
        std::vector<std::string> out;
        for (shlist_node* n = list ? list->first : nullptr; n; n = n->next) {
            auto* c = static_cast<DBI_COLUMNREF*>(n->data);
            // An expression has no table to show, so it is marked with "expr:" instead. Its text
            // keeps the "as" part, as in "b+c as total".
            std::string text = c->expression ? std::string("expr:") + c->text : std::string(c->table) + "|" + c->text;
            if (c->correlation[0]) text += std::string(" as ") + c->correlation;
            out.push_back(text);
        }
        DBI_FreeColBlkList(s, &list);
        return out;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(items("select distinct a, t.b, owner.t.c, b+c as total, 'x', 5, count(*) from t", nullptr, 0),
              (V{"|a", "t|b", "t|c", "expr:b+c as total", "expr:'x'", "expr:5", "expr:count(*)"}));
    EXPECT_EQ(items("select * from t", nullptr, 0), V{});  // a star needs the table list

    shlist* tables = nullptr;
    DBI_ParseFrom(s, "select *, x.* from t1, t2 x", &tables, nullptr);
    tst.handler(DBIREQ_TABLE_COLUMNS, answer_columns);
    // A bare star takes the columns of every table in order and leaves the table blank; "x.*"
    // takes only those of t2 and keeps x as the table.
    EXPECT_EQ(items("select *, x.* from t1, t2 x", tables, 0), (V{"|id", "|name", "|k", "x|k"}));
    // The driver is asked by real table name: the last star was "x.*", yet the request names t2.
    EXPECT_STREQ(tst.last(DBIREQ_TABLE_COLUMNS)->text[TST_ARG_TEXT], "t2");
    // With resolve set, a correlation name is replaced by its table and moves to the correlation
    // field, so x.k becomes "t2|k as x".
    EXPECT_EQ(items("select x.k, t1.id from t1, t2 x", tables, 1), (V{"t2|k as x", "t1|id"}));
    // The item calls only read the table list, so it could serve both of them and is freed here by
    // its owner.
    DBI_FreePrepList(s, &tables);
}

}  // namespace

namespace {

TEST_F(ParserTest, GroupAndOrderItems)
{
    auto items = [&](const char* sql, short kind) {
        shlist* list = nullptr;
        // Kind 1 reads the group by items and kind 2 the order by items; each list stops where its
        // clause ends, as at "having" here.
        DBI_ParseColSubset(s, sql, nullptr, kind, 0, &list);
        std::vector<std::string> out;
        for (shlist_node* n = list ? list->first : nullptr; n; n = n->next) {
            auto* c = static_cast<DBI_COLUMNREF*>(n->data);
            // Only a descending item is marked, so an item without a direction and one with "asc"
            // look alike.
            out.push_back(std::string(c->table) + "|" + c->text + (c->ascending ? "" : " desc"));
        }
        DBI_FreeColBlkList(s, &list);
        return out;
    };
    using V = std::vector<std::string>;
    const char* sql = "select a, t.b from t group by a, t.b having count(*) > 1 order by 2 desc, t.b asc, upper(a)";
    EXPECT_EQ(items(sql, 1), (V{"|a", "t|b"}));
    // A position such as 2 is kept as its text and not looked up in the select list.
    EXPECT_EQ(items(sql, 2), (V{"|2 desc", "t|b", "|upper(a)"}));
    EXPECT_EQ(items("select a from t group by all a", 1), (V{"|all"}));
    EXPECT_EQ(items("select a from t", 2), V{});
}

// Predicates as "left|op|right|connector"; the fault as offset and length (0, 0 when none).
struct WhereResult {
    std::vector<std::string> predicates;
    long offset = 0, length = 0, status = 0;
};

class WhereTest : public ParserTest {
protected:
    // Kind 3 reads the where clause and kind 4 the having clause.
    WhereResult where(const char* sql, short kind = 3)
    {
        WhereResult r;
        shlist* list = nullptr;
        DBI_ParseWhere(s, sql, kind, &list, &r.offset, &r.length);
        // Copied before the list is freed, so that it is the status of the parse itself.
        r.status = s->status;
        // The list comes back twice, through the argument and through s->answer. It is one list,
        // so it is freed once.
        EXPECT_EQ(s->answer, reinterpret_cast<uintptr_t>(list)) << sql;
        for (shlist_node* n = list ? list->first : nullptr; n; n = n->next) {
            auto* p = static_cast<DBI_PREDICATE*>(n->data);
            r.predicates.push_back(std::string(p->left) + "|" + p->op + "|" + p->right + "|" + p->connector);
        }
        DBI_FreeWhereList(s, &list);
        EXPECT_EQ(list, nullptr);
        return r;
    }
};

// An operator of several words is one operator, as in "is not" or ">= all". The "and" of a between
// belongs to its right side: "1 and 5". An opening parenthesis stays on the left operand, while
// the closing one of a group is dropped.
TEST_F(WhereTest, PredicatesOfTheWhereAndHavingClauses)
{
    using V = std::vector<std::string>;
    struct Case {
        const char* sql;
        short kind;
        V expected;
    } cases[] = {
        {"select a from t where a = 1 and b <> 'x y' or c between 1 and 5 order by a", 3,
         {"a|=|1|and", "b|<>|'x y'|or", "c|between|1 and 5|"}},
        {"select a from t where (a = 1 or b = 2) and c in (1, 2)", 3, {"(a|=|1|or", "b|=|2|and", "c|in|(1, 2)|"}},
        {"select a from t where a is not null and b not like 'x%'", 3, {"a|is not|null|and", "b|not like|'x%'|"}},
        {"select a from t where x = 'where y = 2'", 3, {"x|=|'where y = 2'|"}},
        {"select a from t /* where q = 1 */ where a >= all (select b from u)", 3, {"a|>= all|(select b from u)|"}},
        {"select a, sum_b from t group by a having sum_b >= 10", 4, {"sum_b|>=|10|"}},
        {"select a from t group by a", 4, {}},
        {"select a from t", 3, {}},
    };
    for (const Case& c : cases) {
        const WhereResult r = where(c.sql, c.kind);
        EXPECT_EQ(r.predicates, c.expected) << c.sql;
        EXPECT_EQ(r.status, 0) << c.sql;
        EXPECT_EQ(r.offset, 0) << c.sql;
        EXPECT_EQ(r.length, 0) << c.sql;
    }
}

// Offsets count from the start of the statement, not of the clause. "select a from t where " is 22
// characters, so the "~" after "a " is at 24.
TEST_F(WhereTest, AFaultGivesItsWordAndKeepsThePredicatesBeforeIt)
{
    using V = std::vector<std::string>;
    struct Case {
        const char* sql;
        long offset, length;
        V kept;
    } cases[] = {
        // "not b" at 32: a "not" takes the word after it.
        {"select a from t where a = 1 and not b = 2", 32, 5, {"a|=|1|and"}},
        {"select a from t where exists (select 1 from u)", 22, 6, {}},
        {"select a from t where a ~ 1", 24, 1, {}},
        {"select a from t where = 1", 22, 1, {}},
        {"select a from t where a = /* c */ 1", 26, 2, {}},
        {"select a from t where f(x) = 1", 23, 3, {}},
        // Parentheses still open at the end: the fault is the end of the text.
        {"select a from t where a = 1 and (b = 2", 38, 0, {"a|=|1|and", "(b|=|2|"}},
    };
    for (const Case& c : cases) {
        const WhereResult r = where(c.sql);
        EXPECT_EQ(r.status, 999) << c.sql;
        EXPECT_EQ(r.offset, c.offset) << c.sql;
        EXPECT_EQ(r.length, c.length) << c.sql;
        EXPECT_EQ(r.predicates, c.kept) << c.sql;
        // The session carries the same fault position as the two outputs: offset in arg_ptr,
        // length in arg_int.
        EXPECT_EQ(s->arg_ptr, static_cast<uintptr_t>(c.offset)) << c.sql;
        EXPECT_EQ(s->arg_int, c.length) << c.sql;
    }
}

void QWAPI refuse_where(DBI_SESSION* b)
{
    // A status with a made-up fault position. The statement in the case is valid, so these numbers
    // can only have come from here.
    b->status = 7;
    b->arg_ptr = 12;
    b->arg_int = 3;
}

TEST_F(WhereTest, TheDriverIsAskedFirstForWhereClauses)
{
    tst.handler(DBIREQ_238, refuse_where);
    WhereResult r = where("select a from t where a = 1");
    EXPECT_EQ(r.offset, 12);
    EXPECT_EQ(r.length, 3);
    EXPECT_EQ(r.status, 7);
    EXPECT_EQ(r.predicates, std::vector<std::string>{});
    // Having clauses are the analyser's alone.
    r = where("select a from t group by a having a > 1", 4);
    // refuse_where is still installed, so getting the predicate back shows that its refusal did
    // not apply to this kind.
    EXPECT_EQ(r.predicates, std::vector<std::string>{"a|>|1|"});
}

// Without the registry rows of the wiring, registering fails visibly; a vendor must have a name.
TEST(Vendors, RegisteringNeedsANameAndTheRegistryRows)
{
    // The hooks are shared by the whole process. The exchange returns the old set, which is put
    // back at the end for whatever runs next.
    const DBI_REGISTRY_HOOKS saved = dbi_exchange_registry_hooks({});
    EXPECT_EQ(DBI_RegisterVendor("v", "x"), static_cast<long>(E_FAIL));
    EXPECT_EQ(DBI_UnRegisterVendor("v"), static_cast<long>(E_FAIL));
    // Static, so that the lambda below can write to it without a capture.
    static std::string g_seen;
    DBI_REGISTRY_HOOKS rows = {};
    rows.set_string = [](HKEY root, const char* key, const char* name, const char* text) -> long {
        // Root, key, name and value go into one string, so a single comparison checks the whole
        // row.
        g_seen = std::string(root == HKEY_LOCAL_MACHINE ? "HKLM\\" : "?\\") + key + "|" + name + "=" + text;
        return 0;
    };
    dbi_exchange_registry_hooks(rows);
    EXPECT_EQ(DBI_RegisterVendor("", "x"), static_cast<long>(E_INVALIDARG));
    EXPECT_EQ(DBI_RegisterVendor(nullptr, "x"), static_cast<long>(E_INVALIDARG));
    // Both bad names were turned down before the hook was called, so no row was written.
    EXPECT_EQ(g_seen, "");
    // A null second argument is accepted, and the hook receives it as an empty text.
    EXPECT_EQ(DBI_RegisterVendor("v", nullptr), 0);
    EXPECT_EQ(g_seen, "HKLM\\Software\\Corvane\\Quillenworks\\9.0\\Vendors|v=");
    dbi_exchange_registry_hooks(saved);
}

}  // namespace
