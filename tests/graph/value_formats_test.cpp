// The format records of values: a category shares the category axis texts' record, which changes
// in place for every category that shares it; a time takes a record of its own; a value's own
// record is copied before it changes while another value holds it; and the category axis, the
// category labels and a pie's legend show categories through the record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graph/elements.h"
#include "graph/layout.h"
#include "tests/graph/graph_fixture.h"
#include "values/values.h"

namespace {

using namespace qw::graph;

class ValueFormats : public qw_test::GraphFixture {
protected:
    void category(uint16_t node_type, const PSH_TIME& t)
    {
        BGR_VALUE_NODE node{const_cast<PSH_TIME*>(&t), 0x0D00, node_type};
        ASSERT_GT(BGR_InsertCategoryObData(graph, 0, &node), 0);
    }
    void categoryFormat(const char* format)
    {
        BGR_DISPLAY_DEF d{};
        ASSERT_EQ(BGR_GetDisplayAttributes(graph, 6, &d), 0);
        d.format = format;
        BGR_SetDisplayAttributes(graph, 6, &d);
    }
};

TEST_F(ValueFormats, CategoriesShareTheAxisTextsFormatAndATimeHasOneOfItsOwn)
{
    BGR_SetCategoryDataType(graph, kTypeDateTime);
    categoryFormat("[General]");
    PSH_TIME date{}, time{};
    shdtBuildTime(&date, 2024, 3, 1, 0, 0, 0, 0);
    date.hour = PSH_TIME_NO_TIME;
    shdtBuildTime(&time, 1900, 1, 1, 10, 5, 0, 0);
    time.year = PSH_TIME_NO_DATE;
    category(14, date);
    category(13, time);
    ASSERT_EQ(g->categories.size(), 2u);
    // the time has no date and sorts first
    Value& clock = g->categories[0].value;
    Value& day = g->categories[1].value;
    EXPECT_EQ(day.format, g->text_records[6]);
    EXPECT_FALSE(day.owns_format);
    ASSERT_TRUE(clock.owns_format);
    EXPECT_EQ(clock.format->text, "[TIME]");
    EXPECT_EQ(g->text_records[6]->text, "[General]") << "the axis's record is not the time's";

    categoryFormat("yyyy");
    EXPECT_EQ(valueDisplay(&day), "2024") << "the shared record changed in place";
    EXPECT_EQ(valueDisplay(&clock), "10:05:00");

    // a copy holds the same record until one of them changes it
    Value copy = clock;
    formatSet(valueFormatRecord(&copy), "hh", 5);
    EXPECT_EQ(clock.format->text, "[TIME]");
    EXPECT_EQ(valueDisplay(&copy), "10");
}

TEST_F(ValueFormats, TheCategoryAxisIsLabelledThroughItsDisplayFormat)
{
    BGR_CreateSeries(graph, "s", 0);
    PSH_TIME day{};
    for (int month : {1, 2}) {
        shdtBuildTime(&day, 2024, month, 15, 0, 0, 0, 0);
        day.hour = PSH_TIME_NO_TIME;
        double value = month * 10.0;
        BGR_VALUE_NODE nodes[2] = {{&day, 0x0D00, 14}, {&value, 0x0D00, 4}};
        ASSERT_GT(BGR_InsertItemObData(graph, 1, 0, nodes, 2), 0);
    }
    categoryFormat("mm/yyyy");
    qw_test::Canvas canvas(300, 200);
    ASSERT_GE(BGR_ShowGraphDirect(graph, canvas.dc(), canvas.dc(), 0, 0, 300, 200), 0);
    std::vector<std::string> labels;
    for (const auto& e : graphScene(graph)->elements())
        if (auto* t = dynamic_cast<const TextElement*>(e.get()); t && t->clicked == kObjCategory)
            labels.push_back(t->text);
    EXPECT_EQ(labels, (std::vector<std::string>{"01/2024", "02/2024"}));
    EXPECT_STREQ(BGR_GetCategoryLabel(graph, 2), "02/2024");

    // a pie's legend lists its categories in the same format
    BGR_SetGraphType(graph, 12);
    BGR_SetLegend(graph, 1);
    ASSERT_GE(BGR_ShowGraphDirect(graph, canvas.dc(), canvas.dc(), 0, 0, 300, 200), 0);
    labels.clear();
    for (const auto& e : graphScene(graph)->elements())
        if (auto* t = dynamic_cast<const TextElement*>(e.get()); t && t->clicked == kObjCategory)
            labels.push_back(t->text);
    EXPECT_EQ(labels, (std::vector<std::string>{"01/2024", "02/2024"}));
}

}  // namespace
