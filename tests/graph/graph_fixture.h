// A graph in its own storage context for the drawing tests, with (category, value) points added by
// series and the elements of a layout collected by class.
#ifndef QW_TESTS_GRAPH_GRAPH_FIXTURE_H
#define QW_TESTS_GRAPH_GRAPH_FIXTURE_H

#include <gtest/gtest.h>

#include <vector>

#include "foundation/storage.h"
#include "graph/elements.h"
#include "graph/layout.h"
#include "tests/support/dib_canvas.h"

namespace qw_test {

using Points = std::vector<std::pair<long, long>>;
inline Points pointsOf(const std::vector<POINT>& points)
{
    Points out;
    for (const POINT& p : points)
        out.emplace_back(p.x, p.y);
    return out;
}

class GraphFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        storage = qwstg_begin(0);
        graph = BGR_CreateGraph(nullptr, storage, nullptr, 200, 300);
        ASSERT_NE(graph, nullptr);
        g = qw::graph::asGraph(graph);
        scene.ref = scene.dc = CreateCompatibleDC(nullptr);  // texts are measured on it
    }
    void TearDown() override
    {
        DeleteDC(scene.ref);
        BGR_DestroyGraph(graph);
        qwstg_end(storage);
    }
    void add(long series, const char* category, double value)
    {
        BGR_VALUE_NODE nodes[2] = {{const_cast<char*>(category), 0x0D00, 6}, {&value, 0x0D00, 4}};
        ASSERT_GT(BGR_InsertItemObData(graph, series, 0, nodes, 2), 0);
    }
    // A pass over the graph with the given plot area, as the draw pass starts one.
    qw::graph::Pass pass(qw::graph::Box plot)
    {
        qw::graph::Pass p;
        p.begin(g, &scene);
        p.layout.box[qw::graph::kBoxPlot] = plot;
        p.layout.box[qw::graph::kBoxHorzTexts] = {plot.left, plot.bottom(), plot.width, 20};
        p.layout.box[qw::graph::kBoxVertTexts] = {plot.left - 30, plot.top, 30, plot.height};
        return p;
    }
    template <typename T>
    std::vector<const T*> elements() const
    {
        std::vector<const T*> out;
        for (const auto& e : scene.elements())
            if (auto* t = dynamic_cast<const T*>(e.get()))
                out.push_back(t);
        return out;
    }
    qwstg_context* storage = nullptr;
    void* graph = nullptr;
    qw::graph::Graph* g = nullptr;
    qw::graph::Scene scene;
};

}  // namespace qw_test

#endif
