// The object walk: the band order, each band's objects from first to last, the kind filter on its
// low byte, and the first object whose callback answers non-zero as the result.
#include <gtest/gtest.h>

#include <string>

#include "grid/view/view.h"
#include "tests/grid_layout/grid_fixture.h"

namespace {

// The band and name arguments are string literals joined by the preprocessor, so a band such as
// "trailer.2" goes into the syntax unchanged. Two kinds of object are needed for the kind filter
// to have something to tell apart.
#define TEXT_OBJ(band, name) "text(band=" band " name=" name " text=\"t\" x=1 y=1 width=5 height=5)\n"
#define LINE_OBJ(band, name) "line(band=" band " name=" name " x1=\"0\" y1=\"0\" x2=\"5\" y2=\"0\" pen.style=\"0\" pen.width=\"1\" pen.color=\"0\" background.mode=\"2\" background.color=\"0\")\n"

// Written out of the walk's order, so that the order comes from the bands and not the syntax.
constexpr char kEveryBand[] =
    "release 9;\nrowframe(units=1)\nheader(height=20)\ndetail(height=20)\nfooter(height=20)\n"
    "summary(height=20)\ntable(column=(type=long name=a) column=(type=long name=b))\n"
    "group(level=1 header.height=10 trailer.height=10 by=(\"a\"))\n"
    "group(level=2 header.height=10 trailer.height=10 by=(\"b\"))\n"
    TEXT_OBJ("background", "bg") TEXT_OBJ("trailer.2", "t2") TEXT_OBJ("header.2", "h2") TEXT_OBJ("trailer.1", "t1")
    TEXT_OBJ("header.1", "h1") TEXT_OBJ("summary", "sum") TEXT_OBJ("footer", "foot") TEXT_OBJ("detail", "d1")
    LINE_OBJ("detail", "d2") TEXT_OBJ("detail", "d3") TEXT_OBJ("header", "head") TEXT_OBJ("foreground", "fg")
    "data(1 2 3 4)\n";

// What one walk carries through its untyped data pointer. Each visited name is followed by a
// space, which is why the expected strings end in one.
struct Visit {
    std::string names;
    std::string stop_at;
};

int32_t Record(RF_INSTANCE*, RF_GOB* object, void* data)
{
    auto* visit = static_cast<Visit*>(data);
    visit->names += std::string(object->name ? object->name : "?") + " ";
    // The name is appended before this comparison, so the object that stops the walk is still
    // listed. An empty stop_at would match an object without a name; every object in these grids
    // has one, so a default Visit runs to the end.
    return visit->stop_at == (object->name ? object->name : "");
}

class ObjectWalk : public gl::GridFixture {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no walk starts when the syntax
    // fails to compile.
    void SetUp() override { ASSERT_NE(Grid(kEveryBand), nullptr); }
};

TEST_F(ObjectWalk, VisitsTheBandsInDrawingOrder)
{
    struct Case {
        uint16_t filter;
        const char* names;
    } cases[] = {
        {0, "fg head d1 d2 d3 foot sum h1 t1 h2 t2 bg "},
        {RF_KIND_LINE, "d2 "},
        {0x0100 | RF_KIND_LINE, "d2 "}, // only the low byte names the kind
        {0x0200 | RF_KIND_TEXT, "fg head d1 d3 foot sum h1 t1 h2 t2 bg "},
        {0x0300, ""}, // a non-zero filter of low byte 0 passes the bitmaps only
    };
    for (const Case& c : cases) {
        // Record only appends, so each case needs a fresh Visit.
        Visit visit;
        EXPECT_EQ(rfForEachObject(grid_, &visit, Record, c.filter), nullptr);
        EXPECT_EQ(visit.names, c.names) << "filter " << c.filter;
    }
}

TEST_F(ObjectWalk, StopsAtTheFirstObjectWhoseCallbackAnswers)
{
    // In the syntax t2, h2 and t1 come before h1, yet they must be missing from names: the walk
    // reaches h1 right after sum and ends there.
    Visit visit{"", "h1"};
    RF_GOB* found = rfForEachObject(grid_, &visit, Record, 0);
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found->name, "h1");
    EXPECT_EQ(visit.names, "fg head d1 d2 d3 foot sum h1 ");
}

// Only the order inside a band is reversed, d1 d2 d3 becoming d3 d2 d1; the bands keep their
// order. With the text filter the line d2 drops out, leaving d3 d1.
TEST_F(ObjectWalk, TheTopmostFirstWalkTakesEachBandFromItsLastObject)
{
    const struct {
        uint16_t filter;
        const char* names;
    } cases[] = {
        {0, "fg head d3 d2 d1 foot sum h1 t1 h2 t2 bg "},
        {RF_KIND_TEXT, "fg head d3 d1 foot sum h1 t1 h2 t2 bg "},
    };
    for (const auto& c : cases) {
        Visit visit;
        EXPECT_EQ(rfForEachObjectEx(grid_, &visit, Record, c.filter), nullptr);
        EXPECT_EQ(visit.names, c.names) << "filter " << c.filter;
    }
    Visit stop{"", "d2"};
    EXPECT_STREQ(rfForEachObjectEx(grid_, &stop, Record, 0)->name, "d2");
}

TEST(ObjectWalkWithoutLayers, SkipsTheAbsentForegroundAndBackground)
{
    RF_INSTANCE* grid = qwt::CompileGrid("release 9;\nrowframe(units=1)\ndetail(height=20)\n"
                                         "table(column=(type=long name=a))\n" TEXT_OBJ("detail", "d") TEXT_OBJ("summary", "s"));
    ASSERT_NE(grid, nullptr);
    Visit visit;
    EXPECT_EQ(rfForEachObject(grid, &visit, Record, 0), nullptr);
    EXPECT_EQ(visit.names, "d s ");
    // Without a callback nothing can answer, so the result is null.
    EXPECT_EQ(rfForEachObject(grid, &visit, nullptr, 0), nullptr);
    // This test compiles its grid without the fixture, so it frees it itself.
    rfFree(grid);
}

} // namespace
