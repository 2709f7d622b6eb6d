/* The syntax compiler: syntax texts of the generators and the result-set interface compile into
 * the records (checked field by field), and bad syntax fails with a bounded message. */
#include <gtest/gtest.h>
#include <string.h>
#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>
#include "expr_fixture.h"
#include "generated_texts.h"
#include "round_trip.h"
#include "grid/data/data.h"
#include "grid/export/export.h"
#include "tests/support/guarded_page.h"

namespace {

/* A compiled grid, released at the end of the test. */
struct Grid {
    /* every text that compiles also makes the writer's round trip */
    explicit Grid(const char* syntax) : inst(rfCompile(syntax, error, nullptr, 0))
    {
        // A failed compile skips the round trip and leaves inst null, so the test's own assertion
        // can report the message in error.
        if (inst)
            expectRoundTrip(inst, syntax);
    }
    // This also runs after a failed compile, which is fine because rfFree takes null and answers
    // 0.
    ~Grid() { rfFree(inst); }
    // The pointer is handed out unchecked, so a test asserts that inst is not null before it uses
    // the arrow, def() or object().
    RF_INSTANCE* operator->() const { return inst; }
    RF_DEFINITION* def() const { return inst->definition; }
    // Objects are numbered from 0 in the order in which the syntax text names them, whatever band
    // they belong to.
    RF_GOB* object(int i) const { return inst->object_order[i]; }
    RF_INSTANCE* inst;
    // The compile in the constructor's initialiser list fills this buffer. An initialiser here
    // would run after inst is set and wipe the message.
    char error[RF_COMPILE_ERROR_SIZE];
};

// An absent attribute gives null, which EXPECT_STREQ reports as a mismatch, so a missing value
// fails the check and does not crash the test.
const char* constant(const RF_ATTR_VALUE* v) { return v ? v->constant_text : nullptr; }
// The fallback is a number that no check here expects, so an absent attribute fails its comparison
// and is not taken for a real 0.
int raw(const RF_ATTR_VALUE* v) { return v ? v->raw_value : -99999; }

/* Result-set syntax, as the grids made from result sets write it. */
const char kResultSetSyntax[] =
    "release 9;\r\nrowframe()\r\nheader()\r\nsummary()\r\nfooter()\r\ndetail()\r\ntable(\r\n"
    "column=(type=char(10) updatewhereclause=yes name=emp_name dbname='emp_name')\r\n"
    "column=(type=long updatewhereclause=yes name=emp_id dbname='emp_id')\r\n"
    ")\r\nhtmltable()";

TEST(Compile, MinimalResultSetSyntax)
{
    Grid g(kResultSetSyntax);
    ASSERT_NE(g.inst, nullptr) << g.error;
    EXPECT_TRUE(rfIsInstance(g.inst));
    EXPECT_EQ(memcmp(g->tag, "xrf", 4), 0);
    // Columns are indexed from 1 and the limit is one past the last: two columns give 3, and slot
    // 0 is no column of the syntax.
    EXPECT_EQ(g.def()->column_limit, 3);
    EXPECT_EQ(g.def()->columns[1].coltype, RF_COLTYPE_CHAR);
    // The stored length is one more than the declared size, so char(10) gives 11.
    EXPECT_EQ(g.def()->columns[1].length, 11);
    EXPECT_STREQ(g.def()->columns[1].name, "emp_name");
    EXPECT_STREQ(g.def()->columns[1].db_name, "emp_name");
    EXPECT_EQ(g.def()->columns[2].coltype, RF_COLTYPE_LONG);
    // The flag is kept in the negative: updatewhereclause=yes leaves it clear, and only a no sets
    // it.
    EXPECT_EQ(g.def()->columns[2].flags & RF_COLF_NOT_IN_WHERE, 0);
    EXPECT_EQ(g.def()->source_kind, RF_SOURCE_NONE);
    EXPECT_EQ(g.def()->update_table, nullptr); /* the grid cannot update */
    EXPECT_NE(g->detail_band, nullptr);
    EXPECT_NE(g->header_bands, nullptr);
    EXPECT_NE(g->htmltable, nullptr);
    // The rowframe section is empty, so this colour and the one row per detail below are the
    // defaults.
    EXPECT_EQ(g->background_color, 0x40000000u);
    EXPECT_EQ(g->rows_per_detail, 1);
    EXPECT_EQ(g->release, 9);
}

/* A handle is live from its compile to its free; a block that only looks like a grid, or a grid
 * already freed, is refused without being read. */
TEST(Compile, LiveInstancesAreTheRegisteredOnes)
{
    char error[RF_COMPILE_ERROR_SIZE];
    RF_INSTANCE* inst = rfCompile(kResultSetSyntax, error, nullptr, 0);
    ASSERT_NE(inst, nullptr) << error;
    EXPECT_TRUE(rfIsInstance(inst));
    // The block carries the same four tag bytes that a compiled grid has, with zeros after them,
    // so a test that trusted the tag alone would accept it. The alignment makes the cast pointer a
    // properly aligned one.
    alignas(RF_INSTANCE) unsigned char lookalike[sizeof(RF_INSTANCE)] = {'x', 'r', 'f', 0};
    EXPECT_FALSE(rfIsInstance(reinterpret_cast<RF_INSTANCE*>(lookalike)));
    EXPECT_EQ(rfFree(inst), 1);
    // The handle is compared after its grid is gone, so the answer has to come from the register
    // of live grids and not from the freed memory.
    EXPECT_FALSE(rfIsInstance(inst));
    EXPECT_EQ(rfFree(inst), 0) << "a second free of the handle";
    EXPECT_EQ(rfCompile("release 9;\ntable(column=(type=nosuch name=a))", error, nullptr, 0), nullptr);
}

/* The live test takes no lock: while one thread makes and frees hundreds of grids (the table of
 * live grids grows several times and fills with freed slots), other threads testing grids made
 * before never see one refused, and the freed handles are refused afterwards. */
TEST(Compile, LiveTestWhileOtherThreadsMakeAndFreeGrids)
{
    const char syntax[] = "release 9;\ntable(column=(type=long name=a))\n";
    char error[RF_COMPILE_ERROR_SIZE];
    std::vector<RF_INSTANCE*> kept;
    // These grids are made before the testers start and freed after they have ended, so any
    // refusal that a tester counts is a wrong answer.
    for (int i = 0; i < 20; ++i)
        kept.push_back(rfCompile(syntax, error, nullptr, 0));
    ASSERT_EQ(std::count(kept.begin(), kept.end(), nullptr), 0) << error;

    std::atomic<bool> done{false};
    // Both tester threads add to these counters, hence the atomics. The tests count guards against
    // a vacuous pass in which no tester ever ran its loop.
    std::atomic<long> refused{0}, tests{0};
    auto tester = [&] {
        while (!done.load()) {
            for (RF_INSTANCE* g : kept)
                refused += !rfIsInstance(g);
            tests += static_cast<long>(kept.size());
        }
    };
    // From here to the joins the test must not return early, because destroying a std::thread that
    // is still joinable ends the process. That is why the loop below uses EXPECT and not ASSERT.
    std::thread first(tester), second(tester);
    std::vector<RF_INSTANCE*> freed;
    for (int round = 0; round < 3; ++round) {
        std::vector<RF_INSTANCE*> made;
        char made_error[RF_COMPILE_ERROR_SIZE];
        // All 300 grids of a round are made before the first is freed, so with the 20 kept ones up
        // to 320 are live at once. Freeing one at a time would leave the table small.
        for (int i = 0; i < 300; ++i)
            made.push_back(rfCompile(syntax, made_error, nullptr, 0));
        for (RF_INSTANCE* g : made) {
            EXPECT_TRUE(rfIsInstance(g));
            rfFree(g);
        }
        // The dead handles are only collected here and judged after the joins. An address may come
        // up again in a later round, so a handle freed early can be live again for a while.
        freed.insert(freed.end(), made.begin(), made.end());
    }
    done = true;
    first.join();
    second.join();
    EXPECT_GT(tests.load(), 0);
    EXPECT_EQ(refused.load(), 0) << "live grids refused while others were made and freed";
    for (RF_INSTANCE* g : freed) {
        // Only handles that are not among the kept grids must be refused, since the kept ones are
        // still live at this point.
        if (std::find(kept.begin(), kept.end(), g) == kept.end()) {
            EXPECT_FALSE(rfIsInstance(g)) << "a freed grid's handle";
        }
    }
    // Each kept grid is tested just before and just after its own free, so the release of its
    // neighbours must not have changed its answer.
    for (RF_INSTANCE* g : kept) {
        EXPECT_TRUE(rfIsInstance(g));
        rfFree(g);
        EXPECT_FALSE(rfIsInstance(g));
    }
}

/* A thread answers the test of the grid it tested last from its own record until any grid is
 * freed: a grid this thread found live and another thread freed is refused, and so is a grid
 * made at a freed grid's address, found live, then freed by this thread or another; item access
 * then answers that there is no grid. */
TEST(Compile, ALiveAnswerGoesWithTheFreeOfTheGrid)
{
    const char syntax[] = "release 9;\ntable(column=(type=long name=a))\n";
    char error[RF_COMPILE_ERROR_SIZE];
    // The join makes the free complete before the caller goes on, so the next test of the handle
    // has one right answer and does not race with the other thread.
    auto freeElsewhere = [](RF_INSTANCE* g) { std::thread([g] { EXPECT_EQ(rfFree(g), 1); }).join(); };
    /* a grid made at the address of the grid this thread freed last (grids made and freed again
     * meanwhile leave the storage as it was, so it gives the address back at once or after a few
     * grids), or null */
    auto makeAt = [&](const RF_INSTANCE* address) -> RF_INSTANCE* {
        // A grid that lands at another address is freed before the next try, so at most one trial
        // grid is live at a time. A failed compile also ends the loop, with null, and the caller's
        // assertion stops the test.
        for (int i = 0; i < 50; ++i) {
            RF_INSTANCE* made = rfCompile(syntax, error, nullptr, 0);
            if (made == address || !made)
                return made;
            rfFree(made);
        }
        return nullptr;
    };

    RF_INSTANCE* g = rfCompile(syntax, error, nullptr, 0);
    ASSERT_NE(g, nullptr) << error;
    EXPECT_TRUE(rfIsInstance(g));
    // The second question in a row is the one that this thread can answer from its own record, so
    // both ways of answering are exercised before the free.
    EXPECT_TRUE(rfIsInstance(g)) << "asked again";
    freeElsewhere(g);
    EXPECT_FALSE(rfIsInstance(g)) << "freed by another thread after this one found it live";

    // The same steps run twice, once with the last free made by this thread and once by another,
    // because a thread's record has to lapse in both cases.
    for (bool by_this_thread : {true, false}) {
        SCOPED_TRACE(by_this_thread ? "freed by this thread" : "freed by another thread");
        RF_INSTANCE* target = rfCompile(syntax, error, nullptr, 0);
        ASSERT_NE(target, nullptr) << error;
        // Testing the first grid puts its address into this thread's record. The grid made later
        // at that address must not inherit an outdated answer, either as live or as freed.
        EXPECT_TRUE(rfIsInstance(target));
        ASSERT_EQ(rfFree(target), 1);
        RF_INSTANCE* again = makeAt(target);
        ASSERT_NE(again, nullptr) << "no grid was made again at a freed grid's address";
        EXPECT_TRUE(rfIsInstance(again));
        long v = 5;
        // The row error shows that the call accepted the handle and got as far as looking for row
        // 1, which a grid without rows lacks. The same call after the free must stop at the handle
        // and answer RF_E_NO_GRID.
        EXPECT_EQ(rfSetItemLongWorker(again, 1, 1, &v), RF_E_ROW) << "a live grid without rows";
        if (by_this_thread)
            ASSERT_EQ(rfFree(again), 1);
        else
            freeElsewhere(again);
        EXPECT_FALSE(rfIsInstance(again));
        EXPECT_EQ(rfSetItemLongWorker(again, 1, 1, &v), RF_E_NO_GRID);
        double d = 0;
        EXPECT_EQ(rfGetItemDoubleWorker(again, 1, 1, &d, RF_PRIMARY, 0), RF_E_NO_GRID);
    }
}

TEST(Compile, AHandleToMemoryThatCannotBeReadIsRefusedUnread)
{
    qwt::GuardedPage page;
    ASSERT_TRUE(page.ok());
    // The pointer is the first byte past the usable page. Reading even the tag through it would
    // fault, so reaching the end of the test shows that the handle is judged by its address alone.
    auto* g = reinterpret_cast<RF_INSTANCE*>(page.begin() + page.size()); /* the page no one may touch */
    EXPECT_FALSE(rfIsInstance(g));
    long v = 5;
    double d = 0;
    // The item calls must test the handle before they look at any field of the grid, and these
    // three would fault if they did not.
    EXPECT_EQ(rfSetItemLongWorker(g, 1, 1, &v), RF_E_NO_GRID);
    EXPECT_EQ(rfGetItemDoubleWorker(g, 1, 1, &d, RF_PRIMARY, 0), RF_E_NO_GRID);
    EXPECT_EQ(rfGetNextModifiedRowWorker(g, 0, RF_PRIMARY), RF_E_NO_GRID);
}

TEST(Compile, TildeEscapesInTexts)
{
    // A tilde makes the next character literal: ~\" in the source gives a quote and ~~ gives one
    // tilde. The backslash has no such role in the syntax, so c:\\dir comes through with its
    // single backslash.
    Grid g("release 9;\ntable(column=(type=char(5) name=a))\n"
           "text(band=header text=\"say ~\"hi~\" c:\\dir ~~x\" x=\"1\" y=\"1\" height=\"10\" width=\"10\" name=t1)");
    ASSERT_NE(g.inst, nullptr) << g.error;
    ASSERT_EQ(g->object_count, 1);
    RF_GOB* t = g.object(0);
    EXPECT_EQ(t->kind, RF_KIND_TEXT);
    // The text has no header section, yet an object placed in the header finds a band to belong
    // to.
    EXPECT_EQ(t->band, g->header_bands);
    EXPECT_STREQ(t->name, "t1");
    EXPECT_STREQ(constant(static_cast<RF_GOB_TEXT*>(t->part)->text), "say \"hi\" c:\\dir ~x");
    EXPECT_EQ(raw(t->x), 1);
    // Each position or size value records its axis, 1 for horizontal and 2 for vertical. The axis
    // also keeps equal numbers apart when values are shared.
    EXPECT_EQ(t->x->axis, 1);
    EXPECT_EQ(t->height->axis, 2);
}

TEST(Compile, NamesAreLowerCased)
{
    // Both names are given with capitals. The column is still found by the lower-case a in the
    // expression, and the name of the compute is stored as total_sal.
    Grid g("release 9;\ntable(column=(type=number name=A dbname=\"t.a\"))\n"
           "compute(band=detail expression=\"a * 2\" name=Total_Sal x=\"1\" y=\"1\" height=\"1\" width=\"1\")");
    ASSERT_NE(g.inst, nullptr) << g.error;
    RF_GOB* c = g.object(0);
    EXPECT_STREQ(c->name, "total_sal");
    auto* comp = static_cast<RF_GOB_COMPUTE*>(c->part);
    ASSERT_NE(comp->expression, nullptr);
    EXPECT_STREQ(reinterpret_cast<RF_EXPR_ROOT*>(comp->expression)->text, "a * 2");
    EXPECT_EQ(comp->result_kind, 2);
    // The dump shows the resolved tree: root code first, then the operator's number with its
    // operands. Here a has become column 1, and 48 is the number of the multiplication.
    EXPECT_EQ(dump(comp->expression), "R35((48 #1 2))");
    EXPECT_EQ(g->compute_count, 1);
    /* the compute shows column 1 */
    ASSERT_NE(g.def()->columns[1].objects, nullptr);
    EXPECT_EQ(shlist_get_first(g.def()->columns[1].objects), c);
}

TEST(Compile, NumberedHeaderBands)
{
    // The bracketed numbers in the text count from 1, while header_index counts from 0. So
    // header[2] is the second band of the chain, with index 1, and the text placed in header[2]
    // hangs there.
    Grid g("release 9;\nheader[1](height=80)\nheader[2](height=60 color=\"255\")\ndetail(height=20)\n"
           "text(band=header[2] text=\"x\" name=t)");
    ASSERT_NE(g.inst, nullptr) << g.error;
    RF_BAND* first = g->header_bands;
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->next, nullptr);
    // Two numbered sections make exactly two bands: the chain is linked through next and ends
    // after the second.
    EXPECT_EQ(first->next->next, nullptr);
    EXPECT_EQ(first->header_index, 0);
    EXPECT_EQ(first->height, 80);
    EXPECT_EQ(first->next->header_index, 1);
    EXPECT_EQ(first->next->height, 60);
    EXPECT_EQ(raw(first->next->color), 255);
    EXPECT_EQ(g.object(0)->band, first->next);
    EXPECT_EQ(g->detail_band->height, 20);
}

TEST(Compile, GroupsShareEqualAggregates)
{
    // The first compute names trailer.1 and group 1 before the group section is read, and the
    // second does so after it. Both must end up in the same trailer band with the same aggregate.
    Grid g("release 9;\ntable(column=(type=char(10) name=dept) column=(type=number name=salary))\n"
           "compute(band=trailer.1 expression=\"sum(salary for group 1)\" name=s1)\n"
           "group(level=1 header.height=76 trailer.height=64 newpage=no resetpagecount=yes by=(\"dept\") sort=\"dept A\")\n"
           "compute(band=trailer.1 expression=\"sum(salary for group 1)\" name=s2)\n"
           "column(band=header.1 id=1 name=dept)");
    ASSERT_NE(g.inst, nullptr) << g.error;
    ASSERT_NE(g->groups, nullptr);
    RF_GROUP* grp = g->groups;
    EXPECT_EQ(grp->next, nullptr);
    // Level 1 in the text is stored as level 0, while group_levels below counts the groups and is
    // therefore 1.
    EXPECT_EQ(grp->level, 0);
    EXPECT_EQ(grp->key_count, 1);
    EXPECT_EQ(dump(grp->keys[0]), "R37(#1)");
    EXPECT_STREQ(grp->key_texts[0], "dept");
    EXPECT_EQ(grp->newpage, 0);
    EXPECT_EQ(grp->resetpagecount, 1);
    ASSERT_NE(grp->sort, nullptr);
    EXPECT_EQ(grp->sort->count, 1);
    EXPECT_EQ(grp->header_band->height, 76);
    EXPECT_EQ(grp->trailer_band->height, 64);
    EXPECT_EQ(g->group_levels, 1);
    // Only the header height of the group is added here: 76, without the trailer's 64.
    EXPECT_EQ(g->group_headers_height, 76u);
    ASSERT_NE(grp->aggregates, nullptr);
    // The two equal sums are registered once. Both computes then refer to the same slot, which
    // their dumps show as 0:0.
    EXPECT_EQ(grp->aggregates->count, 1);
    EXPECT_EQ(g.object(0)->band, grp->trailer_band);
    EXPECT_EQ(g.object(2)->band, grp->header_band);
    EXPECT_EQ(dump(static_cast<RF_GOB_COMPUTE*>(g.object(0)->part)->expression), "R35((91 0:0))");
    EXPECT_EQ(dump(static_cast<RF_GOB_COMPUTE*>(g.object(1)->part)->expression), "R35((91 0:0))");
}

TEST(Compile, GeneratedGraphObject)
{
    Grid g(kGeneratedGraph);
    ASSERT_NE(g.inst, nullptr) << g.error;
    ASSERT_EQ(g->object_count, 1);
    RF_GOB* gr = g.object(0);
    EXPECT_EQ(gr->kind, RF_KIND_GRAPH);
    EXPECT_STREQ(gr->name, "gr_1");
    EXPECT_EQ(gr->band, g->background_band);
    EXPECT_EQ(gr->flags, RF_GOBF_SIZETODISPLAY); /* resizeable=0 moveable=0 sizetodisplay=1 */
    auto* part = static_cast<RF_GOB_GRAPH*>(gr->part);
    EXPECT_EQ(raw(part->graph_type), 7);
    EXPECT_STREQ(constant(part->title), "Title");
    EXPECT_EQ(raw(part->rotation), -20);
    EXPECT_EQ(part->range, 0);
    EXPECT_EQ(part->category, nullptr); /* category='' */
    EXPECT_EQ(raw(part->title_dispattr.font.weight), 700);
    EXPECT_STREQ(constant(part->title_dispattr.font.face), "Arial");
    EXPECT_EQ(raw(part->values_axis.labeldispattr.font.escapement), 900);
    EXPECT_STREQ(constant(part->series_axis.label), "(None)");
    EXPECT_EQ(raw(part->category_axis.maximumvalue), 5);
    EXPECT_EQ(raw(part->legend), 4);
    // The colour is held in a signed raw_value, so the cast lets it be compared with the unsigned
    // constant without mixing signs.
    EXPECT_EQ(static_cast<uint32_t>(raw(part->legend_dispattr.backcolor)), 536870912u);
    // One graph object is enough to set a flag on the whole grid, next to the record of the object
    // itself.
    EXPECT_NE(g->state_flags & RF_STATE_GRAPH_OBJECTS, 0u);
    EXPECT_EQ(g->presentation_style, 3);
    EXPECT_EQ(g->print_orientation, 1);
    EXPECT_EQ(g->print_margin_left, 24);
}

TEST(Compile, GeneratedOleObject)
{
    Grid g(kGeneratedOle);
    ASSERT_NE(g.inst, nullptr) << g.error;
    RF_GOB* ole = g.object(0);
    EXPECT_EQ(ole->kind, RF_KIND_OLE);
    EXPECT_EQ(ole->flags & RF_GOBF_SIZETODISPLAY, RF_GOBF_SIZETODISPLAY);
    // As with graphs, the presence of an OLE object is noted on the grid and not only in the
    // object's own part.
    EXPECT_NE(g->view_flags2 & RF_VIEW2_OLE_OBJECTS, 0u);
    EXPECT_EQ(raw(static_cast<RF_GOB_OLE*>(ole->part)->contentsallowed), 2);
    EXPECT_EQ(raw(g->htmltable->cell_padding), 1);
    EXPECT_EQ(raw(g->htmltable->generate_css), 0);
    // The yes/no attribute keeps both forms: raw_value is the 0 it was converted to, and text is
    // the word as written.
    EXPECT_STREQ(g->htmltable->generate_css->text, "no");
}

TEST(Compile, BadSyntaxAnswersNullWithABoundedMessage)
{
    const std::string long_name(300, 'n');
    const std::string overlong = "release 9;\ntext(band=detail name=" + long_name + ")";
    // A failure message can quote the faulty word, as the next test shows for a type name. The
    // 600-letter type and the 300-letter name check that such a message still ends inside the
    // buffer.
    const std::string long_text = "release 9;\ntable(column=(type=" + std::string(600, 'q') + " name=a))";
    static const struct {
        const char* what;
        const char* syntax;
    } cases[] = {
        {"bad type word", "release 9;\ntable(column=(type=bogus name=a))"},
        {"unknown keyword", "release 9;\ntext(band=detail bogus=1)"},
        {"unknown section", "release 9;\nwidget(x=1)"},
        {"unterminated string", "release 9;\ntext(band=detail text=\"open)"},
        {"missing parenthesis", "release 9;\ntext(band=detail text=\"a\""},
        {"missing release", "table(column=(type=long name=a))"},
        {"unknown band", "release 9;\ntext(band=nowhere)"},
        {"column out of range", "release 9;\ntable(column=(type=long name=a))\ncolumn(id=2)"},
        {"bad expression", "release 9;\ntable(column=(type=long name=a))\ncompute(expression=\"a +\")"},
        {"unknown computed field", "release 9;\ncompute(expression=\"nosuch * 2\" name=c)"},
        {"number for a text", "release 9;\ntext(x=\"wide\")"},
        {"group level", "release 9;\ngroup(level=2)"},
        {"data row cut", "release 9;\ntable(column=(type=long name=a) column=(type=long name=b))\ndata(1, 2, 3)"},
        {"data type", "release 9;\ntable(column=(type=long name=a))\ndata(\"x\")"},
        {"overlong name", overlong.c_str()},
        {"overlong type word", long_text.c_str()},
    };
    for (const auto& c : cases) {
        char error[RF_COMPILE_ERROR_SIZE];
        // Filling the buffer with x first makes a missing message visible. If the compiler wrote
        // nothing, or left out the terminator, strnlen would answer the full size and the check
        // below would fail.
        memset(error, 'x', sizeof error);
        EXPECT_EQ(rfCompile(c.syntax, error, nullptr, 0), nullptr) << c.what;
        size_t length = strnlen(error, sizeof error);
        EXPECT_LT(length, sizeof error) << c.what;
        // Failing with an empty message is an error too, because the caller would have nothing to
        // show.
        EXPECT_GT(length, 0u) << c.what;
    }
    /* a null error buffer is allowed */
    EXPECT_EQ(rfCompile("release 9; nonsense(", nullptr, nullptr, 0), nullptr);
    // A null syntax is answered with null like any bad text, even when there is no buffer for a
    // message.
    EXPECT_EQ(rfCompile(nullptr, nullptr, nullptr, 0), nullptr);
}

TEST(Compile, FailureNamesTheFault)
{
    char error[RF_COMPILE_ERROR_SIZE];
    rfCompile("release 9;\ntable(column=(type=bogus name=a))", error, nullptr, 0);
    EXPECT_NE(strstr(error, "bogus"), nullptr) << error;
    // The text 'x' stands as an operand of a multiplication, where a number is needed. The wording
    // of the expression parser has to reach the compile error unchanged.
    rfCompile("release 9;\ntable(column=(type=long name=a))\ncompute(expression=\"a + 'x' * 2\" name=c)", error, nullptr, 0);
    EXPECT_NE(strstr(error, "Expecting NUMBER expression."), nullptr) << error;
}

TEST(Compile, TableSourceArgumentsAndMarkers)
{
    // Four columns are declared, so column_limit is 5 below, and every column number in the checks
    // counts from 1.
    Grid g("release 9;\ntable(\n"
           " column=(type=char(20) update=yes key=yes identity=yes updatewhereclause=no criteria.dialog=yes\n"
           "   initial=\"spaces\" values=\"Red\tR/Blue\tB/A//B\tAB/\" validation=\"len(gettext()) > 0\"\n"
           "   validationmsg=\"'Name needed'\" name=emp_name dbname=\"employee.emp_name\")\n"
           " column=(type=decimal(2) name=salary)\n"
           " column=(type=number compute=\"salary * 2\" name=double_salary)\n"
           " column=(type= name=photo)\n"
           " retrieve=\"SELECT emp_name FROM employee WHERE dept = :dept AND x = ':dept' AND y = :deptx AND z = :NAMES\"\n"
           " update=\"employee\" updatewhere=1 updatekeyinplace=yes\n"
           " arguments=((\"dept\", number), (\"names\", stringlist))\n"
           " sort=\"emp_name A salary D\" filter=\"salary > 0\" retrieve.asneeded=yes data.storage=disk\n"
           " crosstabdata=\"a\tb\" crosstabdata(2)=\"k 2\"\n"
           " delete.method=\"sp_del\" delete.type=sp delete.arguments=((\"p1\", column=\"emp_name\", in, orig), (\"p2\", unused))\n"
           ")");
    ASSERT_NE(g.inst, nullptr) << g.error;
    RF_DEFINITION* d = g.def();
    EXPECT_EQ(d->column_limit, 5);
    const RF_COLUMN& name = d->columns[1];
    // Five words of the column each set one flag. Four do so with yes, while updatewhereclause
    // sets its flag with no.
    EXPECT_EQ(name.flags, RF_COLF_UPDATE | RF_COLF_KEY | RF_COLF_IDENTITY | RF_COLF_NOT_IN_WHERE | RF_COLF_CRITERIA_DIALOG);
    EXPECT_STREQ(name.initial, "spaces");
    ASSERT_NE(name.code_table, nullptr);
    // In the values text a tab parts the display from the data and a slash ends an entry. A
    // doubled slash is a literal one, so A//B gives A/B, and the closing slash does not open a
    // fourth entry.
    ASSERT_EQ(name.code_table->count, 3);
    EXPECT_STREQ(name.code_table->entries[0].display, "Red");
    EXPECT_STREQ(name.code_table->entries[0].data, "R");
    EXPECT_STREQ(name.code_table->entries[2].display, "A/B");
    EXPECT_STREQ(name.code_table->entries[2].data, "AB");
    ASSERT_NE(name.validation, nullptr);
    // The two expressions of a column get different root kinds: the validation must yield a truth
    // value and the message a text.
    EXPECT_EQ(name.validation->code, RF_ROOT_BOOLEAN);
    EXPECT_EQ(name.validation_msg->code, RF_ROOT_STRING);
    EXPECT_EQ(d->columns[2].coltype, RF_COLTYPE_DECIMAL);
    // For a decimal the number in parentheses is the scale, not a length as it is for char.
    EXPECT_EQ(d->columns[2].scale, 2);
    // A column with a compute expression takes its value from other columns, so it is marked as
    // not fetched and counted in computed_column_count.
    EXPECT_EQ(d->columns[3].marks & RF_COLM_NOT_FETCHED, RF_COLM_NOT_FETCHED);
    EXPECT_EQ(dump(reinterpret_cast<RF_EXPR_NODE*>(d->columns[3].compute)), "R35((48 #2 2))");
    // An empty type word is accepted and means an untyped blob, which also sets has_blob_columns
    // for the whole definition.
    EXPECT_EQ(d->columns[4].coltype, RF_COLTYPE_BLOB_UNTYPED);
    EXPECT_EQ(d->has_blob_columns, 1);
    EXPECT_EQ(d->computed_column_count, 1);
    ASSERT_NE(d->keys, nullptr);
    ASSERT_EQ(d->keys->count, 1);
    EXPECT_EQ(d->keys->columns[0], 1);

    EXPECT_EQ(d->source_kind, RF_SOURCE_RETRIEVE);
    // A reference to a declared argument is replaced by the byte 1. The quoted ':dept' stays, as
    // it is inside a literal, and so does :deptx, which is a longer name that was not declared.
    // The match ignores case, so :NAMES is the argument names.
    EXPECT_STREQ(d->select, "SELECT emp_name FROM employee WHERE dept = \x01 AND x = ':dept' AND y = :deptx AND z = \x01");
    ASSERT_NE(d->markers, nullptr);
    ASSERT_EQ(d->markers->count, 2);
    EXPECT_STREQ(rfMarkerEntries(d->markers)[0].reference, ":dept");
    // Each marker keeps the reference as it was written and the index of its argument, counted
    // from 0, in the order in which the markers stand in the select.
    EXPECT_EQ(rfMarkerEntries(d->markers)[0].index, 0);
    EXPECT_STREQ(rfMarkerEntries(d->markers)[1].reference, ":NAMES");
    EXPECT_EQ(rfMarkerEntries(d->markers)[1].index, 1);
    ASSERT_NE(d->args, nullptr);
    ASSERT_EQ(d->args->count, 2);
    EXPECT_EQ(rfArgEntries(d->args)[0].type, RF_ARG_TYPE_NUMBER);
    EXPECT_EQ(rfArgEntries(d->args)[0].array, 0);
    EXPECT_EQ(rfArgEntries(d->args)[1].type, RF_ARG_TYPE_STRING);
    // A list argument has the type of its elements plus the array mark, so stringlist is a string
    // with array set to 1.
    EXPECT_EQ(rfArgEntries(d->args)[1].array, 1);
    EXPECT_STREQ(d->update_table, "employee");
    EXPECT_EQ(d->where_option, 1);
    EXPECT_NE(d->flags & RF_DEFF_KEY_IN_PLACE, 0u);
    EXPECT_NE(d->retrieve_flags & RF_RETRIEVE_AS_NEEDED, 0u);
    EXPECT_EQ(d->storage_mode, RF_STORAGE_DISK);
    ASSERT_NE(d->sort, nullptr);
    EXPECT_EQ(d->sort->count, 2);
    // Sort keys count from 0, so keys[1] is salary, and its D makes it descending.
    EXPECT_EQ(d->sort->keys[1].descending, 1);
    EXPECT_EQ(dump(d->filter), "R34((4 #2 0))");
    EXPECT_STREQ(d->crosstab_data, "a\tb");
    ASSERT_EQ(d->crosstab_data_count, 2);
    EXPECT_EQ(d->crosstab_data_lines[0], nullptr);
    EXPECT_STREQ(d->crosstab_data_lines[1], "k 2");
    const RF_METHOD& del = d->methods[RF_METHOD_DELETE];
    EXPECT_EQ(del.kind, 1);
    EXPECT_STREQ(del.procedure, "sp_del");
    ASSERT_EQ(del.arg_count, 2);
    EXPECT_EQ(del.args[0].source, RF_MARG_COLUMN);
    // The column name in the argument list is resolved to its number at compile time: emp_name is
    // column 1.
    EXPECT_EQ(del.args[0].column, 1);
    EXPECT_EQ(del.args[0].value, 4);
    // An unused argument still takes its place in the list, so the positions of the procedure's
    // arguments are kept.
    EXPECT_EQ(del.args[1].source, RF_MARG_UNUSED);
}

TEST(Compile, ProcedureAndUnboundSources)
{
    Grid p("release 9;\ntable(column=(type=long name=a) procedure=\"exec sp_list :a\" arguments=((\"a\", number)))");
    ASSERT_NE(p.inst, nullptr) << p.error;
    EXPECT_EQ(p.def()->source_kind, RF_SOURCE_PROCEDURE);
    // Argument references in a procedure call are replaced in the same way as those in a select.
    EXPECT_STREQ(p.def()->select, "exec sp_list \x01");
    Grid u("release 9;\ntable(column=(type=long name=a) unbound=\"yes\")");
    ASSERT_NE(u.inst, nullptr) << u.error;
    EXPECT_EQ(u.def()->source_kind, RF_SOURCE_UNBOUND);
}

TEST(Compile, ColumnObjectsAndEditStyles)
{
    Grid g("release 9;\ntable(column=(type=char(10) name=a values=\"X\tx/\") column=(type=long name=b)"
           " column=(type=char(5) name=c))\n"
           "column(band=detail id=1 x=\"9\" y=\"4\" height=\"76\" width=\"329\" tabsequence=10 row_in_detail=2"
           " format=\"[general]\" edit.limit=10 edit.case=upper edit.autoselect=yes edit.autohscroll=yes"
           " edit.focusrectangle=no font.face=\"MS Sans Serif\" font.height=\"-8\" background.mode=\"1\""
           " background.color=\"553648127\" alignment=\"1\" name=a)\n"
           "column(id=2 ddlb.sorted=yes ddlb.case=lower ddlb.limit=3 name=b)\n"
           "column(id=3 checkbox.3d=yes checkbox.text=\"On?\" checkbox.on=\"Y\" checkbox.off=\"N\" checkbox.other=\"?\")\n"
           "column(id=3 radiobuttons.threed=yes radiobuttons.columns=2)\n"
           "column(id=1 name=a2)\n"
           "column(id=2 editmask.mask=\"###\" editmask.spin=yes editmask.spinincr=5)\n"
           "column(id=2 ddrf.name=d_dept ddrf.displaycolumn=name ddrf.datacolumn=id ddrf.percentwidth=150 ddrf.case=upper)");
    ASSERT_NE(g.inst, nullptr) << g.error;
    // The cast is valid only because every object of this syntax is a column; an object of another
    // kind has a different part behind the same pointer.
    auto part = [&](int i) { return static_cast<RF_GOB_COLUMN*>(g.object(i)->part); };
    RF_GOB* a = g.object(0);
    EXPECT_EQ(part(0)->column, 1);
    EXPECT_EQ(part(0)->tab_sequence, 10);
    // The row is written counting from 1 and stored counting from 0, so 2 becomes 1.
    EXPECT_EQ(part(0)->row_in_detail, 1);
    // The style comes with one bit for each of three options. The focus rectangle has a field of
    // its own, checked below, so its no leaves no trace in these flags.
    EXPECT_EQ(part(0)->edit_flags, RF_EDIT_EDIT | 0x80000000u | 0x20000000u | 0x08000000u);
    EXPECT_EQ(part(0)->edit_limit, 10);
    EXPECT_EQ(part(0)->edit.focus_rectangle, 0);
    EXPECT_STREQ(a->format->constant_text, "[general]");
    EXPECT_EQ(a->format->code, RF_ROOT_FORMAT);
    ASSERT_NE(a->font, nullptr);
    EXPECT_STREQ(constant(a->font->face), "MS Sans Serif");
    EXPECT_EQ(raw(a->font->height), -8);
    EXPECT_EQ(raw(a->background.color), 553648127);
    EXPECT_EQ(raw(a->alignment), 1);
    // The option bits have to be read together with the style. The top bit is set here by the
    // words of a drop-down list, and it is set above by those of a plain edit.
    EXPECT_EQ(part(1)->edit_flags, RF_EDIT_DDLB | 0x80000000u | 0x01000000u);
    EXPECT_EQ(part(1)->edit_limit, 3);
    EXPECT_EQ(part(2)->edit_flags, RF_EDIT_CHECKBOX | 0x20000000u | 0x40000000u);
    EXPECT_STREQ(part(2)->edit.check_text, "On?");
    EXPECT_STREQ(part(2)->edit.check_other, "?");
    EXPECT_EQ(part(3)->edit_flags, RF_EDIT_RADIOBUTTONS | 0x40000000u);
    // For radio buttons this field holds the number of columns, while for the edit and list styles
    // above it holds the limit on the text.
    EXPECT_EQ(part(3)->edit_limit, 2);
    /* without an edit style: 0x40000002 when the column has a values text, else an edit */
    EXPECT_EQ(part(4)->edit_flags, RF_EDIT_DEFAULT_WITH_VALUES);
    EXPECT_EQ(part(5)->edit_flags, RF_EDIT_EDITMASK | 0x20000000u);
    EXPECT_STREQ(part(5)->edit.mask->constant_text, "###");
    EXPECT_EQ(part(5)->edit.spin_increment, 5);
    // The upper-case word sets the same bit here as it does for the edit style.
    EXPECT_EQ(part(6)->edit_flags, RF_EDIT_DDRF | 0x08000000u);
    EXPECT_STREQ(part(6)->edit.name, "d_dept");
    EXPECT_EQ(part(6)->edit.percent_width, 150);
    /* the first object of a column is its display object; all of them are listed with it */
    EXPECT_EQ(g.def()->columns[1].object, a);
    EXPECT_EQ(shlist_get_count(g.def()->columns[1].objects), 2);
    // Three objects show column 2, at positions 1, 5 and 6. The lookup by column answers the first
    // of them, as it does for the display object.
    EXPECT_EQ(g.def()->objects_by_column[2], g.object(1));
}

TEST(Compile, ObjectFlagsAndShapes)
{
    Grid g("release 9;\nrectangle(band=header x='0' y='10' height='4' width='500' brush.hatch='6' brush.color='0'"
           " pen.style='5' pen.width='10' pen.color='553648127' background.mode='1' background.color='553648127')\n"
           "line(band=footer x1=\"1\" y1=\"2\" x2=\"30\" y2=\"2\" slideup=allabove slideleft=yes righttoleft=yes)\n"
           "text(text=\"a\" moveable=1 resizeable=1 hidesnaked=yes height.autosize=yes sizetodisplay=1"
           " html.link=\"http://h\" html.linktarget=\"_blank\" html.valueishtml=\"yes\" visible=\"0\tif(1 > 0, 1, 0)\")\n"
           "button(text=\"Go\" action=3 defaultpicture=yes suppresseventprocessing=yes)\n"
           "roundrectangle(ellipseheight=\"36\" ellipsewidth=\"41\")\n"
           "bitmap(filename=\"a.bmp\" invert=\"0\")\n"
           "report(dataobject=\"d_child\" nest_arguments=\"1, 'x'\" newpage=yes)\n"
           "groupbox(text=\"Box\")");
    ASSERT_NE(g.inst, nullptr) << g.error;
    auto* rect = static_cast<RF_GOB_SHAPE*>(g.object(0)->part);
    EXPECT_EQ(raw(rect->brush.hatch), 6);
    EXPECT_EQ(raw(rect->pen.width), 10);
    EXPECT_EQ(rect->pen.width->axis, 1);
    EXPECT_EQ(g.object(1)->flags, RF_GOBF_SLIDEUP_ALL | RF_GOBF_SLIDELEFT | RF_GOBF_RIGHTTOLEFT);
    EXPECT_EQ(raw(static_cast<RF_GOB_SHAPE*>(g.object(1)->part)->x2), 30);
    EXPECT_EQ(g.object(1)->band, g->footer_band);
    RF_GOB* t = g.object(2);
    EXPECT_EQ(t->flags, RF_GOBF_MOVEABLE | RF_GOBF_RESIZEABLE | RF_GOBF_HIDESNAKED | RF_GOBF_HEIGHT_AUTOSIZE |
                            RF_GOBF_SIZETODISPLAY);
    EXPECT_STREQ(constant(t->html.url), "http://h");
    EXPECT_STREQ(constant(t->html.target), "_blank");
    EXPECT_STREQ(constant(t->html_valueishtml), "yes");
    // The value has two parts around a tab. The constant 0 goes to raw_value and the expression to
    // expr, so the constant stays 0 although the expression itself would yield 1.
    EXPECT_EQ(raw(t->visible), 0);
    EXPECT_STREQ(t->visible->text, "0\tif(1 > 0, 1, 0)");
    EXPECT_EQ(dump(t->visible->expr), "(143 (4 1 0) 1 0)");
    auto* b = static_cast<RF_GOB_BUTTON*>(g.object(3)->part);
    EXPECT_EQ(b->action, 3);
    // The syntax says nothing about enabling the button, so the enabled flag is the default and
    // the other two come from the words given.
    EXPECT_EQ(b->button_flags, RF_BUTTONF_ENABLED | RF_BUTTONF_DEFAULT_PICTURE | RF_BUTTONF_SUPPRESS_EVENTS);
    EXPECT_EQ(raw(static_cast<RF_GOB_SHAPE*>(g.object(4)->part)->ellipse_width), 41);
    EXPECT_STREQ(constant(static_cast<RF_GOB_BITMAP*>(g.object(5)->part)->filename), "a.bmp");
    auto* r = static_cast<RF_GOB_REPORT*>(g.object(6)->part);
    EXPECT_STREQ(r->dataobject, "d_child");
    // Nested reports are numbered from 1, independently of the object order, where this one has
    // index 6.
    EXPECT_EQ(r->report_number, 1);
    ASSERT_NE(r->nest_arguments, nullptr);
    // The quoted arguments are parsed as one list expression, here with the two items 1 and 'x'.
    EXPECT_EQ(reinterpret_cast<RF_EXPR_LISTNODE*>(r->nest_arguments)->count, 2);
    // A single nested report marks the whole grid as composite.
    EXPECT_NE(g->view_flags2 & RF_VIEW2_COMPOSITE, 0u);
    EXPECT_EQ(g.object(7)->kind, RF_KIND_GROUPBOX);
}

TEST(Compile, EqualAttributeRootsAreSharedOnce)
{
    Grid g("release 9;\ntext(text=\"a\" x=\"9\" y=\"9\" color=\"0\")\ntext(text=\"b\" x=\"9\" y=\"9\" color=\"0\")");
    ASSERT_NE(g.inst, nullptr) << g.error;
    RF_GOB* a = g.object(0);
    RF_GOB* b = g.object(1);
    EXPECT_EQ(a->x, b->x);
    // The mark tells the release code that more than one attribute may point to this value, so
    // freeing it with the first object would leave the second with a dead pointer.
    EXPECT_EQ(a->x->shared, 1);
    EXPECT_NE(a->x, a->y); /* the same text on another axis is another value */
    EXPECT_EQ(a->color, b->color);
    // Sharing depends on equal contents: the two texts differ, a and b, and so each keeps its own
    // value.
    EXPECT_NE(static_cast<RF_GOB_TEXT*>(a->part)->text, static_cast<RF_GOB_TEXT*>(b->part)->text);
}

TEST(Compile, RowframeSettings)
{
    Grid g("release 3;\nrowframe(units=2 timer_interval=500 color=16777215 processing=1 rows_per_detail=3"
           " row.resize=1 grid.lines=2 grid.columnmove=yes selected.mouse=no message.title=\"T\"\n"
           " help.file=\"h.hlp\" help.typeid=\"1\" help.command=1 help.typeid.setsort=\"7\" HELP.TYPEID.RETRIEVE.CRITERIA=\"8\"\n"
           " hidegrayline=yes htmlrf=yes Rowframe.NoUserPrompt='yes' sparse=\"1\t2\" font.bias=1 crosstab.dynamic=yes\n"
           " print.documentname=\"doc\" print.orientation=2 print.margin.left=110 print.copies=2 print.collate=yes"
           " print.preview=true print.preview.buttons=yes print.buttons=yes print.cliptext=yes print.custompage.width=210\n"
           " label.width=100 label.shape=oval label.sheet=yes label.rows=3\n"
           " richtext.headerfooter=yes richtext.readonly=yes richtext.backcolor=255 richtext.initialfile=\"a.rtf\")");
    ASSERT_NE(g.inst, nullptr) << g.error;
    EXPECT_EQ(g->release, 3);
    EXPECT_EQ(g->units, 2);
    EXPECT_EQ(g->refresh_interval, 500);
    EXPECT_EQ(g->background_color, 16777215u);
    EXPECT_EQ(g->presentation_style, 1);
    // The rows per detail come from the word here, while a syntax without it gets 1.
    EXPECT_EQ(g->rows_per_detail, 3);
    EXPECT_EQ(g->row_resize, 1);
    EXPECT_EQ(g->grid_lines, 2);
    EXPECT_NE(g->view_flags2 & RF_VIEW2_COLUMN_MOVE, 0u);
    EXPECT_STREQ(g->message_title, "T");
    EXPECT_STREQ(g->help_file, "h.hlp");
    EXPECT_EQ(g->help_command, 1);
    // Only the entries with a dialog name after help.typeid are counted. The plain help.typeid is
    // not one of them, so the three words give two topics.
    ASSERT_EQ(g->help_typeid_count, 2);
    EXPECT_STREQ(g->help_topics[0].dialog, "setsort");
    // The dialog name is the rest of the keyword, lower-cased even when the whole word was written
    // in capitals, and it may contain a dot.
    EXPECT_STREQ(g->help_topics[1].dialog, "retrieve.criteria");
    EXPECT_STREQ(g->help_topics[1].topic, "8");
    // The mask limits the comparison to the three flags under test, so other model flags may be
    // set without failing it.
    EXPECT_EQ(g->model_flags & (RF_MODEL_HIDEGRAYLINE | RF_MODEL_NOUSERPROMPT | RF_MODEL_CROSSTAB_DYNAMIC),
              RF_MODEL_HIDEGRAYLINE | RF_MODEL_NOUSERPROMPT | RF_MODEL_CROSSTAB_DYNAMIC);
    // The preview switch is written as true and the other switches as yes, and both spellings must
    // turn the option on.
    EXPECT_NE(g->view_flags & RF_VIEW_PRINT_PREVIEW, 0u);
    EXPECT_NE(g->state_flags & RF_STATE_HTMLRF, 0u);
    EXPECT_STREQ(g->sparse_text, "1\t2");
    EXPECT_EQ(g->font_bias, 1);
    EXPECT_STREQ(g->print_document_name, "doc");
    EXPECT_EQ(g->print_orientation, 2);
    EXPECT_EQ(g->print_margin_left, 110);
    EXPECT_EQ(g->print_copies, 2);
    EXPECT_NE(g->view_flags2 & RF_VIEW2_PRINT_COLLATE, 0u);
    EXPECT_EQ(g->view_flags3 & (RF_VIEW3_PREVIEW_BUTTONS | RF_VIEW3_PRINT_BUTTONS), RF_VIEW3_PREVIEW_BUTTONS | RF_VIEW3_PRINT_BUTTONS);
    EXPECT_NE(g->print_state & RF_PRINT_CLIPTEXT, 0u);
    EXPECT_EQ(g->custom_page_width, 210);
    EXPECT_EQ(g->label_width, 100);
    // A word such as oval is stored as its number, so the writer has to turn 3 back into the word
    // for the round trip.
    EXPECT_EQ(g->label_shape, 3);
    EXPECT_EQ(g->label_sheet, 1);
    EXPECT_EQ(g->label_rows, 3);
    ASSERT_NE(g->richtext_settings, nullptr);
    EXPECT_EQ(g->richtext_settings->headerfooter, 1);
    // The read-only word of the rich text settings lands in the field named displayonly.
    EXPECT_EQ(g->richtext_settings->displayonly, 1);
    EXPECT_EQ(g->richtext_settings->backcolor, 255);
    EXPECT_STREQ(g->richtext_settings->initialfile, "a.rtf");
}

TEST(Compile, CrosstabDefinitionAndForeignBlocks)
{
    Grid g("release 9;\nrowframe(crosstab.dynamic = yes units=0 processing=4)\n"
           "table(column=(type=char(10) name=dept) column=(type=number name=salary))\n"
           "crosstab(columns=\"year\" rows=\"dept\" values=\"sum(salary for crosstab)\" sourcenames = \"dept, year, salary\""
           " crosstabonly=yes band=foreground )\r\n"
           "export.xml(headGroups=\"1\" metadatatype=0 savemetadata=0 template=(name=\"t1\" xml=\"<a>(</a>\"))\r\n"
           "import.xml()\r\n"
           "htmlgen(clientevents=\"1\" pagesize=\"20\" generatejavascript=\"yes\")");
    ASSERT_NE(g.inst, nullptr) << g.error;
    RF_GOB* x = g.object(0);
    EXPECT_EQ(x->kind, RF_KIND_CROSSTAB);
    EXPECT_EQ(x->band, g->foreground_band);
    auto* xt = static_cast<RF_GOB_CROSSTAB*>(x->part);
    EXPECT_STREQ(xt->columns, "year"); /* parsed against the source definition when used */
    EXPECT_STREQ(xt->values, "sum(salary for crosstab)");
    EXPECT_STREQ(xt->source_names, "dept, year, salary");
    EXPECT_EQ(xt->crosstab_only, 1);
    // The dynamic switch is a word of the rowframe section, not of the crosstab, and is carried
    // over to the crosstab object. The blanks around its equals sign must not matter.
    EXPECT_EQ(xt->dynamic, 1);
    /* the setting blocks are read into the definition's chains */
    IRF_DataTemplateList* chain = rfExportChain(g.def());
    ASSERT_NE(chain, nullptr);
    auto* props = static_cast<IRF_ExportDataXMLTemplateListProp*>(chain->GetProperties());
    EXPECT_EQ(props->GetHeadGroups(), 1);
    ASSERT_EQ(rfTemplateListCount(chain->GetFirstTemplate()), 1);
    const char* xml = nullptr;
    chain->GetFirstTemplate()->GetXml()->GetText(&xml);
    // The template holds an opening parenthesis without its partner. Inside quotes it must not
    // count, or the end of the block would be missed.
    EXPECT_STREQ(xml, "<a>(</a>");
    EXPECT_EQ(chain->FindById(1), nullptr);
    ASSERT_NE(rfImportChain(g.def()), nullptr);
    // The import block is empty, yet its chain exists and starts at the very template that the
    // export block read. The two chains share the template and do not hold copies.
    EXPECT_EQ(rfImportChain(g.def())->GetFirstTemplate(), chain->GetFirstTemplate());
    ASSERT_NE(g->htmlgen, nullptr);
    EXPECT_EQ(raw(g->htmlgen->page_size), 20);
    // Yes is stored as 1, while the page size next to it is read as a plain number.
    EXPECT_EQ(raw(g->htmlgen->generate_javascript), 1);
    EXPECT_EQ(raw(g->htmlgen->client_events), 1);
}

TEST(Compile, StoredRows)
{
    // There are nine columns but only seven values in each row, because the computed column c and
    // the blob h take none. The commas between the nulls of the second row are left out and it
    // still reads as one full row.
    Grid g("release 9;\ntable(column=(type=char(5) name=a) column=(type=long name=b) column=(type=number compute=\"b * 2\" name=c)"
           " column=(type=datetime name=d) column=(type=date name=e) column=(type=time name=f) column=(type=decimal(2) name=g)"
           " column=(type=blob name=h) column=(type=real name=i))\n"
           "data(\"x~\"y\", -12, 1999-12-31 23:59:58:123456, 2000-02-29, 10:20:30:000001, 12.50, 1.5, null null null null null null null)");
    ASSERT_NE(g.inst, nullptr) << g.error;
    RF_DEFINITION* d = g.def();
    ASSERT_EQ(d->stored_row_count, 2);
    const RF_STORED_VALUE* r = d->stored_rows[0];
    // Values are indexed by column number, from 1, so r[1] is column a.
    EXPECT_STREQ(r[1].text, "x\"y");
    EXPECT_EQ(r[2].integer, -12);
    EXPECT_EQ(r[3].is_null, 1); /* computed: no value */
    // The year counts from 1900, so 1999 is stored as 99.
    EXPECT_EQ(r[4].time->year, 99);
    EXPECT_EQ(r[4].time->second, 58);
    EXPECT_EQ(r[4].time->usec, 123456);
    // The month counts from 0, so February is 1, while the day keeps its usual number. The date
    // also needs 2000 to be taken as a leap year.
    EXPECT_EQ(r[5].time->month, 1);
    EXPECT_EQ(r[5].time->day, 29);
    EXPECT_EQ(r[6].time->hour, 10);
    EXPECT_EQ(r[6].time->usec, 1);
    EXPECT_EQ(r[7].decimal->scale, 2);
    // A decimal is stored as a whole number with a scale: 12.50 with scale 2 is 1250. The trailing
    // zero therefore counts.
    EXPECT_EQ(r[7].decimal->mag[0], 1250);
    EXPECT_EQ(r[8].is_null, 1); /* blob */
    EXPECT_DOUBLE_EQ(r[9].number, 1.5);
    // The nulls reach every column, including the computed one and the blob, for which the text
    // supplied no word.
    for (int c = 1; c <= 9; c++)
        EXPECT_EQ(d->stored_rows[1][c].is_null, 1) << c;
}

TEST(Compile, RichTextColumnsWithoutBand)
{
    Grid g("release 9;\nrowframe(processing=7)\ntable(column=(type=char(10) name=emp_name))\n"
           "detail(text=\"Name: \")\n"
           "column(name=emp_name id=1 visible=\"1\" lineremove=no multiline=no width.autosize=yes width=\"0\""
           " alignment=\"0\" tabsequence=1 format=\"[general]\" )");
    ASSERT_NE(g.inst, nullptr) << g.error;
    // Neither the syntax nor the column names a band, and the object goes to the detail band by
    // default.
    EXPECT_EQ(g.object(0)->band, g->detail_band);
    EXPECT_STREQ(constant(g->detail_band->text), "Name: ");
    // Words set to no add nothing, so of the three options only the automatic width shows up in
    // the flags.
    EXPECT_EQ(static_cast<RF_GOB_COLUMN*>(g.object(0)->part)->column_options, RF_COLOPT_WIDTH_AUTOSIZE);
}

TEST(Compile, ComputedFieldsMayReferToLaterOnes)
{
    Grid g("release 9;\ntable(column=(type=number name=salary))\n"
           "compute(expression=\"total + 1\" name=plus_one)\n"
           "compute(expression=\"salary * 2\" name=total)\n"
           "compute(expression=\"string(plus_one) + 'x'\" name=label)");
    ASSERT_NE(g.inst, nullptr) << g.error;
    // The first compute refers to total, which is declared after it. The reference is kept as a
    // name, shown with an at sign, where a column would show its number.
    EXPECT_EQ(dump(static_cast<RF_GOB_COMPUTE*>(g.object(0)->part)->expression), "R35((49 @total 1))");
    // The kind of the third field is 1 as it yields text, against the 2 of the numeric compute in
    // an earlier test. It depends on plus_one, whose type in turn depends on total.
    EXPECT_EQ(static_cast<RF_GOB_COMPUTE*>(g.object(2)->part)->result_kind, 1);
    EXPECT_EQ(g->compute_count, 3);
    char error[RF_COMPILE_ERROR_SIZE];
    // Forward references make circles possible: here a needs b and b needs a. Neither type can be
    // settled, so the whole compile must fail and not run on for ever.
    EXPECT_EQ(rfCompile("release 9;\ncompute(expression=\"b + 1\" name=a)\ncompute(expression=\"a + 1\" name=b)", error,
                        nullptr, 0),
              nullptr);
}

TEST(Compile, ReleaseEntries)
{
    EXPECT_EQ(rfFree(nullptr), 0);
    // The release line alone is a complete syntax, and the null error buffer is accepted on
    // success as well.
    RF_INSTANCE* inst = rfCompile("release 9;", nullptr, nullptr, 0);
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(rfFree(inst), 1);
    qwstg_context* stg = qwstg_begin(0);
    // The text is allocated from the same storage that is passed to the free, and the storage
    // itself is ended only afterwards.
    rfSyntaxFree(stg, qwstg_strdup(stg, "release 9;", nullptr));
    rfSyntaxFree(stg, nullptr);
    qwstg_end(stg);
}

TEST(Compile, KeywordLookupIsCaseInsensitive)
{
    static const RF_KEYWORD table[] = {{"band", 1}, {"font.face", 2}, {"x", 3}};
    EXPECT_EQ(rfKeywordLookup("BAND", table, 3), 1);
    EXPECT_EQ(rfKeywordLookup("Font.Face", table, 3), 2);
    // A word that is not in the table gives 0xFFFF, a number callers must keep clear of in their
    // tables. The last check shows that the count rules: with 0 entries even x is not found.
    EXPECT_EQ(rfKeywordLookup("y", table, 3), 0xFFFF);
    EXPECT_EQ(rfKeywordLookup("x", table, 0), 0xFFFF);
}

} // namespace

namespace {

TEST(CompileGenerated, LayoutsOfTheGeneratorsCompile)
{
    static const struct {
        const char* what;
        const char* syntax;
        int objects;
    } cases[] = {
        {"tabular", kGeneratedTabular, 8},
        {"group", kGeneratedGroup, 6},
        {"description", kGeneratedFromDescription, 7},
        {"anchor", kGeneratedAnchor, 1},
    };
    for (const auto& c : cases) {
        // Building a Grid compiles the text and also sends it through the round trip, so each
        // layout is tested for writing as well as for reading.
        Grid g(c.syntax);
        ASSERT_NE(g.inst, nullptr) << c.what << ": " << g.error;
        EXPECT_EQ(g->object_count, c.objects) << c.what;
    }
}

TEST(CompileGenerated, TabularRecords)
{
    Grid g(kGeneratedTabular);
    ASSERT_NE(g.inst, nullptr) << g.error;
    EXPECT_STREQ(g->message_title, "Emp \"list\"");
    EXPECT_STREQ(g.def()->update_table, "dbo.employee");
    EXPECT_EQ(g.def()->columns[3].coltype, RF_COLTYPE_TIMESTAMP);
    EXPECT_EQ(g.def()->columns[3].flags & RF_COLF_NOT_IN_WHERE, RF_COLF_NOT_IN_WHERE);
    // The validation resolves to a nested tree: function 147 inside function 164, compared by
    // operator 4 with 0 under a truth-value root.
    EXPECT_EQ(dump(g.def()->columns[2].validation), "R34((4 (164 (147)) 0))");
    RF_GOB* name = g.object(0);
    EXPECT_STREQ(constant(name->tag), "t\"x");
    auto* col = static_cast<RF_GOB_COLUMN*>(name->part);
    EXPECT_STREQ(col->accelerator, "n");
    EXPECT_STREQ(col->edit.name, "e_name");
    EXPECT_STREQ(col->edit.format->constant_text, "!!");
    EXPECT_EQ(col->edit_flags, RF_EDIT_EDIT | 0x80000000u | 0x20000000u | 0x00080000u | 0x08000000u);
    EXPECT_STREQ(constant(static_cast<RF_GOB_TEXT*>(g.object(1)->part)->text), "Emp\r\nName");
    auto* mask = static_cast<RF_GOB_COLUMN*>(g.object(4)->part);
    /* a later family word starts the edit style afresh */
    EXPECT_EQ(mask->edit_flags, RF_EDIT_RADIOBUTTONS | 0x80000000u | 0x40000000u);
    EXPECT_STREQ(mask->edit.spin_range, "0~100");
    EXPECT_STREQ(g.object(6)->format->constant_text, "[shortdate]");
    EXPECT_EQ(dump(static_cast<RF_GOB_COMPUTE*>(g.object(6)->part)->expression), "R41((130))");
}

TEST(CompileGenerated, GroupLayoutRecords)
{
    Grid g(kGeneratedGroup);
    ASSERT_NE(g.inst, nullptr) << g.error;
    EXPECT_EQ(g.object(0)->band, g->footer_band);
    EXPECT_EQ(g.object(1)->band, g->groups->header_band);
    EXPECT_EQ(g->groups->aggregates->count, 1);
    // Aggregates over a group hang on the group and those over the whole table on the definition,
    // so each list holds just one entry.
    EXPECT_EQ(g.def()->table_aggregates->count, 1);
    ASSERT_NE(g.def()->sort, nullptr);
    EXPECT_EQ(g.def()->sort->count, 1);
    EXPECT_EQ(g->summary_band->height, 93);
    EXPECT_EQ(g->header_bands->height, 300);
}

TEST(CompileGenerated, DescriptionLayoutRecords)
{
    Grid g(kGeneratedFromDescription);
    ASSERT_NE(g.inst, nullptr) << g.error;
    EXPECT_EQ(g.object(0)->kind, RF_KIND_CROSSTAB);
    EXPECT_EQ(static_cast<RF_GOB_CROSSTAB*>(g.object(0)->part)->dynamic, 1);
    EXPECT_EQ(g.def()->columns[3].coltype, RF_COLTYPE_BLOB_UNTYPED);
    EXPECT_EQ(g.object(2)->width->raw_value, 200);
    EXPECT_EQ(dump(static_cast<RF_GOB_COMPUTE*>(g.object(3)->part)->expression), "R37((94 #1 ' Total'))");
    // An expression made of a constant alone still gets a root, with the constant itself in place
    // of an operator.
    EXPECT_EQ(dump(static_cast<RF_GOB_COMPUTE*>(g.object(4)->part)->expression), "R37('Grand Total')");
    EXPECT_EQ(g.object(6)->band, g->header_bands->next);
}

} // namespace

namespace {

// The number of blocks in use lets a test see that something was given back to a storage without
// knowing which blocks an object owns.
long usedBlocks(qwstg_context* stg)
{
    qwstg_statistics st;
    qwstg_stat(stg, &st);
    return st.used_blocks;
}

TEST(ObjectRelease, FreesOwnValuesKeepsSharedOnesAndUnlinks)
{
    Grid g("release 9;\ntable(column=(type=char(10) name=a))\n"
           "text(text=\"one\" x=\"9\" y=\"4\" font.face=\"Arial\" font.height=\"-8\" name=t1)\n"
           "column(id=1 x=\"9\" y=\"4\" edit.name=\"e\" format=\"[general]\" name=c1)\n"
           "text(text=\"two\" x=\"9\" y=\"4\" name=t2)");
    ASSERT_NE(g.inst, nullptr) << g.error;
    // The object pointers are fetched before any release, because releasing an object takes it out
    // of the order and would shift the later indexes.
    RF_GOB* t1 = g.object(0);
    RF_GOB* c1 = g.object(1);
    RF_GOB* t2 = g.object(2);
    RF_ATTR_VALUE* shared_x = t1->x;
    // The test rests on this sharing: t1 is released first, and t2 must keep the value that both
    // point to.
    ASSERT_EQ(shared_x, t2->x);
    long before = usedBlocks(g->stg);
    rfObjectReleaseAttrs(g.inst, t1);
    // The count must fall, as t1 has values that nobody shares, such as its text and its font.
    EXPECT_LT(usedBlocks(g->stg), before);
    EXPECT_EQ(t1->font, nullptr);
    EXPECT_EQ(t1->x, nullptr);
    EXPECT_EQ(t1->band, nullptr);
    // The release also takes the object out of the chain of its band. The next object becomes the
    // first, and its prev is cleared so that nothing points back to t1.
    EXPECT_EQ(g->detail_band->first_object, c1);
    EXPECT_EQ(c1->prev, nullptr);
    EXPECT_EQ(g->object_count, 2);
    /* the value it shared lives on with the other text */
    EXPECT_EQ(t2->x->raw_value, 9);
    EXPECT_STREQ(t2->x->text, "9");
    rfObjectReleaseAttrs(g.inst, c1);
    // Column 1 had c1 as its only object, so both its display object and its list must be empty
    // now, or later users of the column would follow a released object.
    EXPECT_EQ(g.def()->columns[1].object, nullptr);
    EXPECT_EQ(shlist_get_count(g.def()->columns[1].objects), 0);
    EXPECT_EQ(g->detail_band->first_object, t2);
    // With only t2 left, both ends of the chain must meet on it.
    EXPECT_EQ(g->detail_band->last_object, t2);
}

} // namespace

/* A syntax whose export.xml block fails after its first template (an unknown word, a missing
 * value) leaves no template behind: the fuzz driver's input as it cut it down, and two more. */
TEST(Compile, AFailedExportBlockKeepsNoTemplate)
{
#define TABLE "release 9;\ntable(column=(type=long name=a))\n"
    static const char* const syntaxes[] = {
        "release 9rowframe(units=1)detail(height=0)table(column=(type=char(0)name=e)column=(type=long name=n))"
        "column(band=detail name=l id=2name=\"0\"y=\"\"width=\"\"height=\"\"tabsequence=0)htmlgen(pagesize=2)"
        "data(\"\"1\"\"2\"\"3)export.xml(useTemplate=\"\"template=(name=\"\"xml=\"\")c)",
        TABLE "export.xml(template=(name=\"t1\" xml=\"<a/>\") template=(name=\"t2\" xml=\"<b/>\") bogus=1)",
        TABLE "export.xml(template=(name=\"t1\" xml=\"<a/>\") metadatatype=)",
    };
#undef TABLE
    // The count is read from the storage that a null context stands for, because the grid's own
    // storage cannot be asked once the compile has failed.
    auto heap_blocks = [] {
        qwstg_statistics st{};
        qwstg_stat(nullptr, &st);
        return st.used_blocks;
    };
    for (const char* syntax : syntaxes) {
        char error[RF_COMPILE_ERROR_SIZE];
        // The first failing compile only warms up. Blocks that are allocated once and then kept
        // would otherwise look like a leak in the measured second run.
        EXPECT_EQ(rfCompile(syntax, error, nullptr, 0), nullptr) << syntax;
        const long before = heap_blocks();
        EXPECT_EQ(rfCompile(syntax, error, nullptr, 0), nullptr) << syntax;
        // Equal counts mean that the failure gave back the first template too, although it had
        // been read in full before the fault was met.
        EXPECT_EQ(heap_blocks(), before) << syntax;
    }
}
