// The label presentation: one copy of every designer object per label cell, placed across or
// down, cut at the label's edges, hidden for rows the last sheet lacks; a second setup copies
// only the designer's objects; the cells' outlines by shape; a sheet too large for a detail line.
#include <gtest/gtest.h>
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "foundation/storage_fail.h"
#include "grid/data/data.h"
#include "grid/view/view.h"
#include "tests/foundation/child_run.h"
#include "tests/support/grid_host.h"
#include "tests/support/render_harness.h"

namespace {

// Labels 100 x 40 with spacings 10 and 5, three across and ten down; three rows of data.
std::string Syntax(const char* extra = "")
{
    return std::string("release 9;\nrowframe(units=1 processing=2 label.width=100 label.height=40 label.rows=10 "
                       "label.columns=3 label.columns.spacing=10 label.rows.spacing=5 ") +
           extra +
           ")\ndetail(height=45)\ntable(column=(type=long name=a))\n"
           "column(band=detail id=1 name=a x=\"5\" y=\"5\" width=\"50\" height=\"20\")\n"
           "text(band=detail text=\"wide\" name=wide x=\"20\" y=\"5\" width=\"200\" height=\"10\")\n"
           "text(band=detail text=\"far\" name=far x=\"150\" y=\"5\" width=\"20\" height=\"10\")\n"
           "data(1 2 3)\n";
}

// The same with a text shown for the odd values of a only.
std::string WithOdd()
{
    std::string s = Syntax();
    s.insert(s.find("data("), "text(band=detail text=\"odd\" name=odd x=\"5\" y=\"30\" width=\"50\" "
                              "height=\"10\" visible=\"1~tif(mod(a,2)=1,1,0)\")\n");
    return s;
}

class Labels : public ::testing::Test {
protected:
    RF_INSTANCE* Grid(const std::string& syntax)
    {
        grid_ = qwt::CompileGrid(syntax.c_str());
        if (grid_)
            rfSetupInstance(grid_);
        return grid_;
    }
    void TearDown() override
    {
        if (grid_)
            rfFree(grid_);
    }
    // The copies of the designer's object, by cell.
    std::vector<RF_GOB*> Copies(const char* name) const
    {
        std::vector<RF_GOB*> out;
        for (RF_GOB* o = grid_->detail_band->first_object; o; o = o->next)
            if ((o->flags & RF_GOBF_INTERNAL) && o->name && strcmp(o->name, name) == 0)
                out.push_back(o);
        return out;
    }
    // Every copy in the detail band, whoever's.
    int CopyCount() const
    {
        int n = 0;
        for (RF_GOB* o = grid_->detail_band->first_object; o; o = o->next)
            n += (o->flags & RF_GOBF_INTERNAL) ? 1 : 0;
        return n;
    }
    int Cell(RF_GOB* copy) const { return static_cast<RF_OBJECT_CACHE*>(copy->size_cache)->slide_group - 1; }
    int32_t Value(RF_ATTR_VALUE* a) const { return rfAttrForRow(grid_, a); }
    RF_INSTANCE* grid_ = nullptr;
};

TEST_F(Labels, EveryDesignerObjectIsCopiedOncePerCell)
{
    ASSERT_NE(Grid(Syntax()), nullptr);
    EXPECT_EQ(grid_->rows_per_detail, 30);
    EXPECT_TRUE(grid_->view_flags & RF_VIEW_PRINT_PREVIEW);
    EXPECT_EQ(grid_->detail_band->height, (40 + 5) * 10);
    for (const char* name : {"a", "wide", "far"}) {
        std::vector<RF_GOB*> copies = Copies(name);
        ASSERT_EQ(copies.size(), 30u) << name;
        for (size_t k = 0; k < copies.size(); ++k)
            EXPECT_EQ(Cell(copies[k]), static_cast<int>(k)) << name;
    }
    std::vector<RF_GOB*> a = Copies("a");
    // across: cell 1 right of cell 0, cell 3 starts the second label row
    EXPECT_EQ(Value(a[1]->x), 5 + 110);
    EXPECT_EQ(Value(a[1]->y), 5);
    EXPECT_EQ(Value(a[3]->x), 5);
    EXPECT_EQ(Value(a[3]->y), 5 + 45);
    EXPECT_EQ(static_cast<RF_GOB_COLUMN*>(a[4]->part)->row_in_detail, 4);
    EXPECT_NE(a[4]->part, a[5]->part);
}

TEST_F(Labels, TopDownPutsCellOneBelowCellZero)
{
    ASSERT_NE(Grid(Syntax("label.topdown=yes")), nullptr);
    std::vector<RF_GOB*> a = Copies("a");
    ASSERT_EQ(a.size(), 30u);
    EXPECT_EQ(Value(a[1]->x), 5);
    EXPECT_EQ(Value(a[1]->y), 5 + 45);
    EXPECT_EQ(Value(a[10]->x), 5 + 110) << "the second label column";
}

TEST_F(Labels, CopiesAreCutAtTheLabelsEdges)
{
    ASSERT_NE(Grid(Syntax()), nullptr);
    std::vector<RF_GOB*> wide = Copies("wide");
    EXPECT_EQ(Value(wide[0]->width), 101 - 20) << "cut at the label's right edge";
    EXPECT_EQ(Value(wide[1]->x), 130);
    EXPECT_EQ(Value(wide[1]->width), 211 - 130);
    for (RF_GOB* beyond : Copies("far")) {
        ASSERT_NE(beyond->visible, nullptr);
        EXPECT_EQ(Value(beyond->visible), 0) << "starts right of its label: hidden in cell " << Cell(beyond);
    }
}

TEST_F(Labels, CopiesOfMissingRowsAreHidden)
{
    ASSERT_NE(Grid(Syntax()), nullptr);
    grid_->eval_row = 0;
    std::vector<RF_GOB*> wide = Copies("wide");
    EXPECT_EQ(Value(wide[2]->visible), 1) << "row 3 exists";
    EXPECT_EQ(Value(wide[3]->visible), 0) << "there is no row 4";
    RF_GOB* designer = grid_->detail_band->first_object;
    ASSERT_FALSE(designer->flags & RF_GOBF_INTERNAL);
    EXPECT_EQ(Value(designer->visible), 0) << "the designer's object is hidden";
}

TEST_F(Labels, ASecondSetupCopiesOnlyTheDesignersObjects)
{
    ASSERT_NE(Grid(Syntax()), nullptr);
    rfLabelStyleSetup(grid_);
    EXPECT_EQ(Copies("a").size(), 30u);
    int designers = 0;
    for (RF_GOB* o = grid_->detail_band->first_object; o; o = o->next)
        designers += (o->flags & RF_GOBF_INTERNAL) ? 0 : 1;
    EXPECT_EQ(designers, 3);
    rfLabelStyleRemove(grid_);
    EXPECT_TRUE(Copies("a").empty());
    EXPECT_EQ(grid_->detail_band->last_object->name, std::string("far"));
}

// A designer's own visibility, none or an expression, is what every setup copies and what the
// removal gives back: the setup's hiding of the designer is never taken for its own.
TEST_F(Labels, TheDesignersOwnVisibilitySurvivesSetupsAndTheRemoval)
{
    ASSERT_NE(Grid(WithOdd()), nullptr);
    for (int setup = 2; setup <= 3; ++setup) {
        ASSERT_EQ(rfModifyCore(grid_, "label.columns=3"), nullptr) << "setup " << setup;
        grid_->eval_row = 0;
        std::vector<RF_GOB*> a = Copies("a"), wide = Copies("wide"), odd = Copies("odd");
        ASSERT_EQ(odd.size(), 30u) << "setup " << setup;
        EXPECT_EQ(a[0]->visible, nullptr) << "a column's copy shows what its row has, setup " << setup;
        EXPECT_EQ(Value(wide[2]->visible), 1) << "row 3 exists, setup " << setup;
        EXPECT_EQ(Value(wide[3]->visible), 0) << "there is no row 4, setup " << setup;
        // a = 1, 2, 3 in the rows of cells 0, 1 and 2
        EXPECT_EQ(Value(odd[0]->visible), 1) << "setup " << setup;
        EXPECT_EQ(Value(odd[1]->visible), 0) << "setup " << setup;
        EXPECT_EQ(Value(odd[2]->visible), 1) << "setup " << setup;
    }
    rfLabelStyleRemove(grid_);
    RF_GOB* a = grid_->detail_band->first_object;
    ASSERT_STREQ(a->name, "a");
    EXPECT_EQ(a->visible, nullptr);
    EXPECT_EQ(a->next->visible, nullptr) << "wide";
    RF_GOB* odd = grid_->detail_band->last_object;
    ASSERT_STREQ(odd->name, "odd");
    ASSERT_NE(odd->visible, nullptr);
    grid_->eval_row = 1;
    EXPECT_EQ(Value(odd->visible), 0) << "a = 2 in row 2";
    grid_->eval_row = 2;
    EXPECT_EQ(Value(odd->visible), 1) << "a = 3 in row 3";
}

// Modify on the designers' objects of a label grid: a destroyed one takes its copies with it
// before its records are freed, a created one gets its copies, and a designer's new attribute
// value shows in every copy, never a value it let go of.
TEST_F(Labels, ModifyOfTheDesignersObjectsRemakesTheirCopies)
{
    ASSERT_NE(Grid(Syntax()), nullptr);
    ASSERT_EQ(rfModifyCore(grid_, "destroy wide"), nullptr);
    ASSERT_EQ(CopyCount(), 60) << "a and far, 30 cells each";
    EXPECT_EQ(Copies("a").size(), 30u);
    EXPECT_EQ(Copies("far").size(), 30u);
    ASSERT_EQ(rfModifyCore(grid_, "create text(band=detail text=\"new\" name=made x=\"5\" y=\"30\" "
                                  "width=\"40\" height=\"8\")"),
              nullptr);
    ASSERT_EQ(CopyCount(), 90);
    std::vector<RF_GOB*> made = Copies("made");
    ASSERT_EQ(made.size(), 30u);
    EXPECT_EQ(Value(made[1]->x), 5 + 110);
    EXPECT_EQ(Value(made[3]->y), 30 + 45);
    ASSERT_EQ(rfModifyCore(grid_, "a.color='255' far.color='65280'"), nullptr);
    ASSERT_EQ(CopyCount(), 90);
    EXPECT_EQ(Value(Copies("a")[4]->color), 255);
    EXPECT_EQ(Value(Copies("far")[29]->color), 65280);
    ASSERT_EQ(rfModifyCore(grid_, "label.columns=3"), nullptr);
    EXPECT_EQ(CopyCount(), 90) << "a later setup copies the same designers";
    EXPECT_EQ(rfModifyCore(grid_, "destroy column a"), nullptr);
    EXPECT_EQ(CopyCount(), 60);
    // a read of a freed record (a copy's name, a bitmap copy's part, which it shares with its
    // designer) is a fault with the heap's fill switch
    EXPECT_EQ(qw_test::run_child("QW_HEAP_FILL", "1", "LabelsChild.*"), 0u);
}

class LabelsChild : public Labels {};

TEST_F(LabelsChild, ADestroyedBitmapTakesItsCopiesWithIt)
{
    if (!qw_test::switch_set("QW_HEAP_FILL"))
        GTEST_SKIP();
    std::string s = Syntax();
    s.insert(s.find("data("), "bitmap(band=detail filename=\"logo.bmp\" x=\"60\" y=\"5\" width=\"20\" "
                              "height=\"20\" name=pic)\n");
    ASSERT_NE(Grid(s), nullptr);
    ASSERT_EQ(CopyCount(), 120);
    ASSERT_EQ(rfModifyCore(grid_, "destroy pic"), nullptr);
    ASSERT_EQ(rfModifyCore(grid_, "label.columns=3 destroy wide"), nullptr);
    ASSERT_EQ(CopyCount(), 60);
    EXPECT_EQ(Copies("far").size(), 30u);
}

// Every setup of the style makes its copies and records, and a Modify of a detail object sets the
// style up again: what one setup made is given back by the next, so that a script that changes a
// label's object at every statement keeps the grid's storage as it was.
TEST_F(Labels, SetupsAgainKeepTheGridsStorage)
{
    std::string s = Syntax();
    s.insert(s.find("data("), "compute(band=detail expression=\"a * 2\" name=twice x=\"5\" y=\"30\" "
                              "width=\"40\" height=\"8\" visible=\"1~tif(a>1,1,0)\")\n");
    ASSERT_NE(Grid(s), nullptr);
    const char* const kStatements[] = {"label.columns=3", "wide.color='%d'", "twice.visible='1~tif(a>%d,1,0)'"};
    for (const char* statement : kStatements) {
        auto blocks = [&] {
            qwstg_statistics st;
            qwstg_stat(grid_->stg, &st);
            return st.used_blocks;
        };
        long before = 0;
        for (int i = 0; i < 22; ++i) {
            char text[80];
            snprintf(text, sizeof text, statement, i);
            ASSERT_EQ(rfModifyCore(grid_, text), nullptr) << text;
            if (i == 1)
                before = blocks();
        }
        EXPECT_EQ(blocks(), before) << statement;
        EXPECT_EQ(CopyCount(), 120) << statement;
    }
}

// The written syntax and Describe give the definition as the designer wrote it, not the style's
// copies or its hiding of the designer's objects: the syntax compiled again is the same label grid.
TEST_F(Labels, TheWrittenSyntaxAndDescribeAreTheDesignersDefinition)
{
    ASSERT_NE(Grid(WithOdd()), nullptr);
    EXPECT_EQ(std::string(rfDescribeCore(grid_, "odd.visible wide.visible")), "1\tif(mod(a,2)=1,1,0)\n");
    const char* text = rfSyntaxWrite(grid_);
    ASSERT_NE(text, nullptr);
    const std::string written = text;
    auto count = [&](const std::string& what) {
        int n = 0;
        for (size_t at = written.find(what); at != std::string::npos; at = written.find(what, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("column(band="), 1);
    EXPECT_EQ(count("text(band="), 3);
    EXPECT_EQ(count("visible="), 1) << written;
    rfFree(grid_);
    grid_ = nullptr;
    ASSERT_NE(Grid(written), nullptr) << written;
    EXPECT_EQ(CopyCount(), 120);
    grid_->eval_row = 0;
    std::vector<RF_GOB*> odd = Copies("odd"), wide = Copies("wide");
    ASSERT_EQ(odd.size(), 30u);
    EXPECT_EQ(Value(odd[0]->visible), 1);
    EXPECT_EQ(Value(odd[1]->visible), 0);
    EXPECT_EQ(Value(wide[1]->visible), 1);
    EXPECT_EQ(Value(wide[3]->visible), 0) << "there is no row 4";
}

// The column settings and the object moves of the grid control in a label grid: a column's new
// format or border reaches every copy, never a record the designer let go of, and an object put
// in front stays among the designers' objects, so that a later setup copies each once.
TEST_F(Labels, ColumnSettingsAndMovesReachTheCopies)
{
    ASSERT_NE(Grid(Syntax()), nullptr);
    ASSERT_EQ(rfSetColumnFormatWorker(grid_, 1, "#,##0"), 0);
    ASSERT_EQ(rfSetBorderStyleWorker(grid_, 1, 2), 0);
    std::vector<RF_GOB*> a = Copies("a");
    ASSERT_EQ(a.size(), 30u);
    ASSERT_NE(a[5]->format, nullptr);
    EXPECT_STREQ(a[5]->format->text, "#,##0");
    EXPECT_EQ(Value(a[7]->border), 2);
    ASSERT_EQ(rfPositionWorker(grid_, "wide", nullptr, 1), 0);
    EXPECT_EQ(CopyCount(), 90);
    ASSERT_EQ(rfModifyCore(grid_, "label.columns=3"), nullptr);
    EXPECT_EQ(CopyCount(), 90);
    RF_GOB* third = grid_->detail_band->first_object->next->next;
    ASSERT_STREQ(third->name, "wide") << "in front of the designers' objects";
    EXPECT_FALSE(third->flags & RF_GOBF_INTERNAL);
}

// A setup that runs out of storage at any of its requests leaves the designers' objects where
// they were (a copy that got no record of its own for a position would move its designer's), and
// the next setup makes every copy.
TEST_F(Labels, ASetupOutOfStorageLeavesTheDesignersWhereTheyWere)
{
    std::string s = Syntax();
    s.insert(s.find("data("), "line(band=detail name=rule x1=\"5\" y1=\"35\" x2=\"95\" y2=\"35\")\n");
    ASSERT_NE(Grid(s), nullptr);
    ASSERT_EQ(CopyCount(), 120);
    RF_GOB* a = grid_->detail_band->first_object;
    RF_GOB* wide = a->next;
    RF_GOB* beyond = wide->next;
    auto* rule = static_cast<RF_GOB_SHAPE*>(beyond->next->part);
    // a whole setup of these four objects in 30 cells makes fewer than 3000 requests
    for (int n = 1; n < 3000; ++n) {
        qwstg_fail_switch(grid_->stg, n, 0);
        rfLabelStyleSetup(grid_);
        qwstg_fail_switch(grid_->stg, 0, 0);
        ASSERT_EQ(Value(a->x), 5) << "request " << n;
        ASSERT_EQ(Value(a->y), 5) << "request " << n;
        ASSERT_EQ(Value(wide->width), 200) << "request " << n;
        ASSERT_EQ(Value(beyond->x), 150) << "request " << n;
        ASSERT_EQ(Value(rule->x2), 95) << "request " << n;
        ASSERT_EQ(Value(rule->y1), 35) << "request " << n;
    }
    rfLabelStyleSetup(grid_);
    ASSERT_EQ(CopyCount(), 120);
    EXPECT_EQ(Value(Copies("a")[1]->x), 5 + 110);
    auto* ends = static_cast<RF_GOB_SHAPE*>(Copies("rule")[4]->part);
    EXPECT_EQ(Value(ends->x1), 5 + 110) << "cell 4: the second label of the second row";
    EXPECT_EQ(Value(ends->y1), 35 + 45);
}

// A copy's lists of the objects it slides against, the copies of its own cell, go with it: a
// sliding object set up again and again keeps the grid's storage.
TEST_F(Labels, SlidingCopiesGiveBackTheirLists)
{
    std::string s = Syntax();
    s.insert(s.find("data("), "text(band=detail text=\"next\" name=nxt x=\"60\" y=\"5\" width=\"30\" "
                              "height=\"10\" slideleft=yes)\n");
    ASSERT_NE(Grid(s), nullptr);
    long before = 0;
    for (int setup = 0; setup < 12; ++setup) {
        rfLabelStyleSetup(grid_);
        int listed = 0;
        for (RF_GOB* copy : Copies("nxt")) {
            rfSlideLeftList(grid_, copy, 10000);
            const auto* cache = static_cast<RF_OBJECT_CACHE*>(copy->size_cache);
            listed += cache->slide_left_list && shlist_get_count(cache->slide_left_list) > 0;
        }
        ASSERT_EQ(listed, 30) << "each slides against a and wide of its cell";
        qwstg_statistics st;
        qwstg_stat(grid_->stg, &st);
        if (setup == 1)
            before = st.used_blocks;
    }
    qwstg_statistics st;
    qwstg_stat(grid_->stg, &st);
    EXPECT_EQ(st.used_blocks, before);
}

TEST_F(Labels, OutlinesByShape)
{
    const struct {
        const char* shape;
        DWORD record;
    } cases[] = {{"label.shape=oval", EMR_ELLIPSE}, {"label.shape=rectangle", EMR_RECTANGLE},
                 {"label.shape=roundrectangle", EMR_ROUNDRECT}};
    for (const auto& t : cases) {
        ASSERT_NE(Grid(Syntax(t.shape)), nullptr);
        grid_->view_flags2 |= RF_VIEW2_METAFILE;
        qwt::MetafileRecord rec = qwt::RecordMetafile([&](HDC dc) {
            RF_PAINT_CONTEXT c;
            rfPaintContextInit(&c, dc);
            rfLabelOutlines(grid_, &c);
            rfPaintContextEnd(&c);
        });
        int shapes = 0, others = 0;
        for (DWORD type : rec.types) {
            shapes += type == t.record;
            others += (type == EMR_ELLIPSE || type == EMR_RECTANGLE || type == EMR_ROUNDRECT) && type != t.record;
        }
        EXPECT_EQ(shapes, 30) << t.shape;
        EXPECT_EQ(others, 0) << t.shape;
        rfFree(grid_);
        grid_ = nullptr;
    }
}

TEST_F(Labels, ASheetBeyondSixteenBitsIsRefused)
{
    std::string s = Syntax();
    s.replace(s.find("label.rows=10"), 13, "label.rows=200");
    s.replace(s.find("label.columns=3"), 15, "label.columns=200");
    ASSERT_NE(Grid(s), nullptr);
    EXPECT_TRUE(Copies("a").empty());
    EXPECT_LT(grid_->rows_per_detail, 2);
}

} // namespace
