/* The layout of clustered column graphs: the bars of every data point, with their rectangles in
 * device pixels, their series and point and their drawing layer, from the plot area and the
 * scaled value axis. Internal to the graph engine. */
#ifndef QW_GRAPH_COLUMN_LAYOUT_H
#define QW_GRAPH_COLUMN_LAYOUT_H

#include <vector>

#include "graph/axis_scale.h"
#include "graph/graph_record.h"

namespace qw::graph {

struct PlotArea {
    long left, top, width, height;
};

struct BarElement {
    long series, point; /* 1-based */
    long x, y, width, height;
    long layer;
};

/* The value axis scaled for the smallest and largest value of the graph's data points (0 to 0
 * without any), with the axis's own settings. */
AxisScale scaleValueAxis(const Graph* g);
/* The bars of a clustered column graph: 0, -1 without data points and categories, -2 without
 * series. */
long layoutColumns(const Graph* g, const PlotArea& plot, const AxisScale& values, std::vector<BarElement>* out);

}  // namespace qw::graph

#endif
