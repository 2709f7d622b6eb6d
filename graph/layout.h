/* The layout of a graph's draw pass: the ten layout rectangles of title, legend, body, axis
 * labels, axis texts and plot area; the state of one pass (the graph, its scene, the scaled value
 * axis and the type's flags); and the routines that turn the graph into elements: the bar and
 * column layouts, the line layouts, the legend and the axes. Internal to the graph engine. */
#ifndef QW_GRAPH_LAYOUT_H
#define QW_GRAPH_LAYOUT_H

#include "graph/axis_scale.h"
#include "graph/datetime_scale.h"
#include "graph/scene.h"

namespace qw::graph {

enum LayoutIndex : int {
    kBoxTitle = 0,
    kBoxLegend,
    kBoxBody,
    kBoxHorzLabel,
    kBoxVertLabel,
    kBoxSeriesLabel,
    kBoxHorzTexts,
    kBoxVertTexts,
    kBoxSeriesTexts,
    kBoxPlot,
    kBoxCount
};
enum BaseKind : long {
    kKindArea = 0,
    kKindBar = 1,
    kKindColumn = 6,
    kKindLine = 11,
    kKindPie = 12,
    kKindScatter = 13
};
constexpr long kNoRoom = 1001;
/* The one-value axis settings the drawing reads, by their place in the axis entries. */
enum AxisField : int {
    kAxisDrop = 1,
    kAxisFrameLine = 2,
    kAxisMajorGrid = 4,
    kAxisMajorTicStyle = 5,
    kAxisMinorGrid = 7,
    kAxisMinorTicStyle = 8,
    kAxisOrigin = 9,
    kAxisPrimary = 10,
    kAxisSecondary = 11,
    kAxisShadeBackEdge = 12,
    kAxisEveryN = 13
};

struct Box {
    long left = 0, top = 0, width = 0, height = 0;
    long right() const { return left + width; }
    long bottom() const { return top + height; }
};

struct Layout {
    Box box[kBoxCount];
    long center_x = 0, center_y = 0, size = 0;
};

/* What the layout arithmetic needs, measured by the draw pass: sizes in pixels, the title's
 * height (the measured one, or (4 ch)/5 for an empty title), the legend's widest and tallest
 * entry text, the axis texts and labels, and T, the room of each axis's ticks. */
struct LayoutInput {
    long width = 0, height = 0, cw = 0, ch = 0;
    long title_height = 0;
    long legend_position = 0;
    bool legend_shown = false;
    long legend_width = 0, legend_height = 0, legend_entries = 0;
    long kind = kKindColumn;
    bool three_d = false, objects_3d = false;
    BarLayout object_bars; /* with 3D objects: the bars whose depth the body gives up (length unset) */
    long horz_texts = 0, vert_texts = 0, series_texts = 0; /* text height, text width, text width */
    long horz_label = 0, vert_label = 0, series_label = 0; /* label height, label width, label width */
    long tick_horz = 0, tick_vert = 0, tick_series = 0;
    long pie_label_width = 0, pie_label_height = 0;
};

/* Lays the rectangles out: 0, -1 for a legend position outside 0 to 4, 1001 when there is no room
 * for the plot (the rectangles as far as computed). */
long layoutGraph(const LayoutInput& in, Layout* out);

/* One draw pass over a graph. */
struct Pass {
    Graph* g = nullptr;
    Scene* scene = nullptr;
    Layout layout;
    AxisScale values;
    AxisScale xvalues; /* scatter graphs: the category axis scaled for the x values */
    /* The value axis, and a scatter graph's x axis, when its data type is a date-time and its
     * values gave it a calendar scale: its dates place the points and walk the labels. */
    DateTimeScale dates, xdates;
    bool value_dates = false, x_dates = false;
    long type = 6, kind = kKindColumn;
    bool three_d = false, stacked = false, objects_3d = false;
    bool projected = false; /* 3D graphs: their elements (and axes) in model coordinates */
    long cw = 0, ch = 0;
    long major_tick = 0, minor_tick = 0; /* tick lengths: H/75 and H/150 */
    TextAttrs pie_labels;                /* the pie labels' attributes, shrunk to fit by the layout */

    /* Starts a pass over the graph: the type's flags, the tick lengths, the value axis scaled for
     * the data (the stacked sums on stacked graphs). */
    void begin(Graph* graph, Scene* s);
    /* The bar widths along an axis of length pixels. */
    BarLayout bars(double length) const;
    /* The slot count: the larger of the category count and every series' point count. */
    int slots() const;
    const Box& plot() const { return layout.box[kBoxPlot]; }
    /* The base line of the value axis between from (its minimum end) and to; from on a date-time
     * axis. */
    long baseLine(long from, long to) const;
    /* Whether a point's value (x: its x value on a scatter graph) has a place on its axis: a
     * number, or a date-time on a date-time axis; the number in *number (0 for a date-time). */
    bool hasValue(const Value& v, double* number, bool x = false) const;
    /* The coordinate of the value between from (the axis minimum) and to: a date-time on a
     * date-time axis by the calendar, anything else as the number given. */
    long valuePos(const Value& v, double number, long from, long to, bool x = false) const;
    /* The scale of axis 1 (the x axis of a scatter graph) or 2, numeric or date-time, and whether it
     * is a date-time one. */
    const AxisScale& scale(int axis) const;
    bool dateAxis(int axis) const { return axis == 2 ? value_dates : x_dates; }
    /* The depth fraction (0.1 to 5, 1 when unset); the depth of the plot box in pixels; the depth
     * the rows of 3D columns (the axis texts' width) or bars (the plot's width) share. */
    double depthFraction() const;
    long depth() const;
    double depthLength(bool column) const;
};

/* The bar and column layouts: 0, -1 without data points and categories, -2 without series (the
 * stacked forms answer 0 then). */
long layoutColumns(Pass& p);
long layoutBars(Pass& p);
long layoutStackedColumns(Pass& p);
long layoutStackedBars(Pass& p);
/* The walk of the line layouts, flat and 3D, over the points their lines join: the series of one
 * kind (the overlay series, or the others) from the last to the first, each series' points from
 * the first (from the last when reversed). A null point breaks the line unless nulls are joined; a
 * value that is no number stands for its point number when texts count, else it breaks the line
 * too. begin(i, series) opens a series, point(i, j, item, value, joined) takes each point with a
 * value (joined: the line runs on from the point before), end(i, series) closes the series. */
struct LineWalk {
    bool overlay = false;
    bool reverse = false;
    bool join_nulls = false;
    bool count_texts = true;
};
template <class Begin, class Visit, class End>
void walkLines(const Graph* g, const LineWalk& w, Begin&& begin, Visit&& point, End&& end)
{
    for (long i = static_cast<long>(g->series.size()); i >= 1; --i) {
        const Series& s = g->series[i - 1];
        if ((s.overlay != 0) != w.overlay)
            continue;
        begin(i, s);
        bool joined = false;
        const long count = static_cast<long>(s.items.size());
        for (long k = 0; k < count; ++k) {
            const long j = w.reverse ? count - k : k + 1;
            const Item& item = s.items[j - 1];
            double v = 0;
            const bool number = !item.null && valueNumber(item.y, &v);
            if (!item.null && !number && w.count_texts)
                v = static_cast<double>(j);
            if (item.null || (!number && !w.count_texts)) {
                if (!w.join_nulls)
                    joined = false;
                continue;
            }
            point(i, j, item, v, joined);
            joined = true;
        }
        end(i, s);
    }
}

/* Flat lines: overlay 0 the series of a line graph, 1 the overlay series of area and column
 * graphs; the overlay series of bar graphs. 1 without data points, else 0. */
long layoutLines(Pass& p, int overlay);
long layoutBarOverlayLines(Pass& p);
/* 3D columns and bars: 0, -1 without data points and categories, -2 without series. */
long layoutColumns3D(Pass& p);
long layoutBars3D(Pass& p);
/* 3D lines (1 without data points, else 0) and 3D areas (-1 without data points, -2 without
 * series, else 0). */
/* overlay 1: the overlay series of a 3D area or column graph, as ribbons in front of its rows. */
long layoutLines3D(Pass& p, int overlay = 0);
/* The overlay series of a 3D bar graph: ribbons whose values run along the horizontal axis, in
 * front of the bars' rows. */
long layoutBarOverlayLines3D(Pass& p);
long layoutArea3D(Pass& p);
/* Flat areas: -1 without data points, else 0. */
long layoutArea(Pass& p);
/* Flat pies: 1 without series, else 0; the radius left for a pie of radius r0 whose slices are
 * exploded; the widest and tallest slice label of a pie of one series. */
long layoutPie(Pass& p);
long layoutPie3D(Pass& p);
double pieRadius(const Graph* g, double r0);
/* The widest and tallest label of a pie of one series, with the pass's pie label attributes. */
void pieLabelExtent(Pass& p, long* width, long* height);
/* Scatter graphs: 0. */
long layoutScatter(Pass& p);

/* The legend: its widest and tallest entry text (1 when it has no position), and its entries in
 * the legend rectangle (1 no position, 2 a pie without categories, 3 fewer than two series). */
bool legendShown(const Graph* g);
long legendTextExtent(Pass& p, long* width, long* height);
long layoutLegend(Pass& p);

/* The axes of flat graphs: the widest and tallest tick label of the category and value axes, and
 * their lines, ticks, grid lines and labels. */
void axisTextExtent(Pass& p, int axis, long* width, long* height);
long drawAxesFront(Pass& p);
/* Whether a 3D graph is turned so that its right side shows: its vertical axis stands at the right. */
bool rightSideShows(const Pass& p);
/* Whether a 3D graph is seen from below: its floor and horizontal axis stand at the top. */
bool topSideShows(const Pass& p);
/* The open box of 3D bars and columns: the back wall, the floor and the side wall with the series
 * axis along the depth and its grid lines. 0; 1 when no series grid lines were asked for. */
long drawAxesBack(Pass& p);

/* The whole pass: layout, background, title, axis labels, legend, the type's elements, the axes,
 * then every shape painted in order. The layout's answer. */
long drawGraph(Graph* g, Scene* scene, HDC ref, HDC dc, Layout* layout = nullptr);
/* The draw passes a graph has run and the scene of its last one (null before its first). */
long drawPasses(void* graph);
const Scene* graphScene(void* graph);
/* The layout of the graph's last drawing (null before its first). */
const Layout* drawnLayout(void* graph);
/* The title of the kept picture written again with a text (as the drawing shows it) of the same
 * width: its box filled with the graph's background, the title element made with the text and
 * painted there, so that the picture stays and the rest of it is not drawn again. 0; -1 when the
 * graph has no picture of its current state or no title in it. */
long redrawTitle(Graph* g, const std::string& text);

}  // namespace qw::graph

#endif
