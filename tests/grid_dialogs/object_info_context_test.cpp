/* The object information context over a compiled grid: the bands in display order with their
 * numbers, keys and sort keys, the objects of a band without internal ones, the column walk that
 * stops at a blob, and the table block with its argument rows, expanded select, methods and the
 * stored rows as a "data(" text. */
#include <windows.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "dlls/qwrfeng/wiring.h"
#include "grid/authoring/authoring.h"
#include "grid/data/data.h"

namespace {

// Compiles small grid texts and reads them back through the information context: bands, objects,
// columns, the table block and stored rows. A test compiles a grid, begins a context on it, walks
// it and ends the context; the grid is freed when its holder leaves scope. The context remembers
// the band reached last, and the object calls answer for that band. The constant exists only for
// its initialiser, which installs the wiring before a test body compiles its first grid.
const bool kWiring = (qw::qwrfeng::install_wiring(), true);

// Owns one compiled grid for the length of a test. ASSERT cannot be used in a constructor, so a
// failed compile is only recorded here, with its message; the rfInfoBegin that follows answers 0
// for the null grid and stops the test there.
struct Compiled {
    explicit Compiled(const char* syntax)
    {
        char error[RF_COMPILE_ERROR_SIZE] = {};
        grid = rfCompile(syntax, error, nullptr, 0);
        EXPECT_TRUE(grid) << error;
    }
    ~Compiled() { rfFree(grid); }
    RF_INSTANCE* grid;
};

// The tests depend on the order in this text: the blob is the third of four columns, so one column
// lies behind it, and x is the second object of the detail band.
const char kGrouped[] =
    "release 9;\nrowframe(units=1)\nheader[1](height=80 color=\"255\")\nheader[2](height=60)\ndetail(height=20)\n"
    "table(column=(type=char(10) name=dept dbname=\"emp.dept\" key=yes update=yes)"
    " column=(type=long name=x criteria.dialog=yes updatewhereclause=no) column=(type=blob name=photo)"
    " column=(type=long name=y)\n"
    " retrieve=\"SELECT dept, x FROM emp WHERE x > :low\" update=\"emp\" updatewhere=1 updatekeyinplace=yes"
    " arguments=((\"low\", number), (\"names\", stringlist)) sort=\"dept A x D\" filter=\"x > 0\"\n"
    " delete.method=\"sp_del\" delete.type=sp delete.arguments=((\"p1\", column=\"dept\", in, orig), (\"p2\", unused)))\n"
    "group(level=1 header.height=30 trailer.height=20 newpage=yes by=(\"dept\") sort=\"dept D\")\n"
    "text(band=header text=\"Dept\" x=1 y=1 width=50 height=18 name=t1)\n"
    "text(band=background text=\"Draft\" x=1 y=1 width=50 height=18 name=bg)\n"
    "text(band=foreground text=\"Mark\" x=1 y=1 width=50 height=18 name=fg)\n"
    "column(band=detail id=1 x=1 y=1 width=50 height=18 name=dept)\n"
    "column(band=detail id=2 x=60 y=1 width=50 height=18 name=x visible=\"1\")\n";

TEST(InfoContext, TheBandsComeInDisplayOrder)
{
    Compiled c(kGrouped);
    RF_INFO_CONTEXT info;
    ASSERT_EQ(rfInfoBegin(c.grid, &info), 1);
    EXPECT_EQ(info.column, -1);
    std::vector<std::pair<int, int>> bands;
    RF_INFO_BAND band{};
    // The first call and the later ones fill the same record, so what a band has to say must be
    // checked or copied before the next step.
    for (long more = rfInfoRegionFirst(&info, &band); more; more = rfInfoRegionNext(&info, &band)) {
        bands.push_back({band.kind, band.number});
        // Header numbers count from 0, so header[1] of the syntax, 80 high, is number 0. The
        // group's number is its level, 1.
        if (band.kind == RF_BAND_HEADER && band.number == 0) {
            EXPECT_EQ(band.height, 80);
            EXPECT_STREQ(band.color, "255");
        }
        if (band.kind == RF_BAND_GROUP_HEADER) {
            ASSERT_EQ(band.key_count, 1);
            EXPECT_STREQ(band.keys[0], "dept");
            ASSERT_TRUE(band.sort);
            ASSERT_EQ(band.sort->count, 1);
            EXPECT_STREQ(band.sort->keys[0].text, "dept");
            // The direction is a lower-case letter although the syntax writes "dept D".
            EXPECT_EQ(band.sort->keys[0].direction, 'd');
            EXPECT_EQ(band.new_page, 1);
            EXPECT_EQ(band.reset_page_count, 0);
        }
        if (band.kind == RF_BAND_GROUP_TRAILER) {
            EXPECT_EQ(band.sort, nullptr) << "sort keys belong to the header";
        }
    }
    // Pairs of kind and number. Kinds 3 and 4 are reported although the syntax has no line for
    // them; the background (7) comes first and the foreground (8) last.
    const std::vector<std::pair<int, int>> expected{{7, 0}, {1, 0}, {1, 1}, {5, 1}, {2, 0}, {6, 1}, {3, 0}, {4, 0}, {8, 0}};
    EXPECT_EQ(bands, expected);
    EXPECT_EQ(rfInfoRegionNext(&info, &band), 0) << "the end stays the end";
    rfInfoEnd(&info);
}

TEST(InfoContext, ObjectsAndColumnsAreWalkedInOrder)
{
    Compiled c(kGrouped);
    RF_INFO_CONTEXT info;
    ASSERT_EQ(rfInfoBegin(c.grid, &info), 1);
    RF_INFO_BAND band{};
    long more = rfInfoRegionFirst(&info, &band);
    // The object walk has no band argument, so the band walk must be left standing on the detail
    // band.
    while (more && band.kind != RF_BAND_DETAIL)
        more = rfInfoRegionNext(&info, &band);
    ASSERT_TRUE(more);
    std::vector<std::string> names;
    for (RF_GOB* o = rfInfoGetFirstObject(&info); o; o = rfInfoGetNextObject(&info)) {
        names.push_back(o->name ? o->name : "?");
        EXPECT_EQ(rfInfoGetObjectType(&info, o), RF_KIND_COLUMN);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"dept", "x"}));
    /* an internal object is not the tool's */
    RF_GOB* x = band.first_object->next;
    x->flags |= RF_GOBF_INTERNAL;
    // The band walk is moved on and restarted so that the objects are read afresh with the flag
    // set. The loop needs no end test because the detail band was found above.
    rfInfoRegionNext(&info, &band);
    rfInfoRegionFirst(&info, &band);
    while (band.kind != RF_BAND_DETAIL)
        rfInfoRegionNext(&info, &band);
    ASSERT_TRUE(rfInfoGetFirstObject(&info));
    // Only dept is left: x is skipped while it carries the internal flag, which is taken off again
    // below.
    EXPECT_EQ(rfInfoGetNextObject(&info), nullptr);
    x->flags &= ~RF_GOBF_INTERNAL;
    // A copy takes the unknown kind, so the grid's own object keeps its real one.
    RF_GOB odd = *x;
    odd.kind = 15;
    EXPECT_EQ(rfInfoGetObjectType(&info, &odd), -1);

    RF_INFO_COLUMN col{};
    // The column walk reads the table's columns and does not depend on the band reached above.
    ASSERT_EQ(rfInfoGetFirstColumn(&info, &col), 1);
    EXPECT_STREQ(col.name, "dept");
    EXPECT_STREQ(col.db_name, "emp.dept");
    EXPECT_EQ(col.length, 10);
    EXPECT_EQ(col.type, RF_COLTYPE_CHAR);
    EXPECT_EQ(col.key, 1);
    EXPECT_EQ(col.update, 1);
    // Nothing is written for dept's where clause, so 1 is the default; x turns it off with
    // updatewhereclause=no.
    EXPECT_EQ(col.update_where, 1);
    ASSERT_EQ(rfInfoGetNextColumn(&info, &col), 1);
    EXPECT_EQ(col.column, 2);
    EXPECT_EQ(col.criteria_dialog, 1);
    EXPECT_EQ(col.update_where, 0);
    // Column y lies behind the blob and is not reached, though the table block still counts four
    // columns.
    EXPECT_EQ(rfInfoGetNextColumn(&info, &col), 0) << "the blob column ends the walk";
    rfInfoEnd(&info);
}

TEST(InfoContext, TheTableBlockWithItsArgumentsMethodsAndSource)
{
    Compiled c(kGrouped);
    RF_INFO_CONTEXT info;
    ASSERT_EQ(rfInfoBegin(c.grid, &info), 1);
    RF_INFO_TABLE t{};
    ASSERT_EQ(rfInfoTable(&info, &t), 1);
    ASSERT_TRUE(t.sort);
    ASSERT_EQ(t.sort->count, 2);
    EXPECT_STREQ(t.sort->keys[1].text, "x");
    EXPECT_EQ(t.sort->keys[1].direction, 'd');
    ASSERT_TRUE(t.arguments);
    ASSERT_EQ(t.arguments->count, 2);
    EXPECT_STREQ(t.arguments->rows[0].name, "low");
    EXPECT_EQ(t.arguments->rows[0].type, 1) << "a number";
    EXPECT_EQ(t.arguments->rows[1].type, 4) << "a list of strings";
    EXPECT_STREQ(t.update_table, "emp");
    EXPECT_STREQ(t.filter, "x > 0");
    EXPECT_STREQ(t.source, "SELECT dept, x FROM emp WHERE x > :low");
    EXPECT_EQ(t.data, nullptr) << "no stored rows";
    EXPECT_EQ(t.column_count, 4);
    EXPECT_EQ(t.source_kind, 2);
    EXPECT_EQ(t.update_where, 1);
    EXPECT_EQ(t.key_in_place, 1);
    EXPECT_EQ(t.updatable, 1);
    EXPECT_EQ(t.in_memory, 1);
    // The column count is in the low word and the source kind in the high word: 4 and 2 give
    // 0x20004.
    EXPECT_EQ(rfInfoTableExtract(&t), 4 | (2 << 16));
    ASSERT_TRUE(t.delete_method);
    EXPECT_EQ(t.insert_method, nullptr);
    EXPECT_STREQ(t.delete_method->name, "sp_del");
    ASSERT_EQ(t.delete_method->arg_count, 2);
    EXPECT_STREQ(t.delete_method->args[0].name, "p1");
    EXPECT_STREQ(t.delete_method->args[0].takes, "dept");
    EXPECT_EQ(t.delete_method->args[0].direction, 1);
    EXPECT_EQ(t.delete_method->args[0].original, 1);
    EXPECT_EQ(t.delete_method->args[1].takes, nullptr);
    // The array holds one entry more than arg_count, so a reader may also stop at the null name.
    EXPECT_EQ(t.delete_method->args[2].name, nullptr) << "the closing zeroed entry";
    rfInfoEnd(&info);
}

TEST(InfoContext, StoredRowsBecomeADataText)
{
    Compiled c("release 9;\nrowframe(units=1)\ndetail(height=20)\n"
               "table(column=(type=char(10) name=k) column=(type=number name=n) column=(type=long name=l))\n"
               "data(\"a~\"b\" 1.5 null \"c\" 2 7)\n");
    RF_INFO_CONTEXT info;
    ASSERT_EQ(rfInfoBegin(c.grid, &info), 1);
    RF_INFO_TABLE t{};
    ASSERT_EQ(rfInfoTable(&info, &t), 1);
    // Two rows of three values run on without a row mark. A value is followed by a comma and a
    // blank, the last one too, but a null by a blank only. The quote inside the text keeps its
    // tilde.
    EXPECT_STREQ(t.data, "data(\"a~\"b\", 1.5, null \"c\", 2, 7, )");
    EXPECT_EQ(t.source_kind, 1) << "no source";
    EXPECT_EQ(t.source, nullptr);
    EXPECT_EQ(t.updatable, 0);
    EXPECT_EQ(rfInfoSparse(&info), nullptr);
    rfInfoEnd(&info);
    // A null grid and a null band record are both answered with 0.
    EXPECT_EQ(rfInfoBegin(nullptr, &info), 0);
    EXPECT_EQ(rfInfoRegionFirst(&info, nullptr), 0);
}

} // namespace
