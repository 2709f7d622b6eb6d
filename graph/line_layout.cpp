/* Flat line layouts: the series of a line graph, and the overlay series drawn as lines over area,
 * column and bar graphs. Consecutive segments of one style form one polyline; a null point breaks
 * the line unless the graph joins its neighbours; symbols and drop lines are elements of their
 * own. */
#include <cmath>

#include "graph/elements.h"
#include "graph/layout.h"

namespace qw::graph {
namespace {

// Turns the points of line series into polylines, markers and drop lines in the pass's scene. Both
// layouts hand walkLines callbacks that receive the points, and both return 1 without adding
// anything when there are no slots, else 0. layoutLines gathers points into a run and flushes it
// when the style changes, the line breaks or the series ends. layoutBarOverlayLines swaps the axes
// for horizontal bars and adds every segment as its own element.
constexpr long kCategoryDropLayer = 25000;
constexpr long kBarOverlayLayer = 50000;

// Only these four fields decide whether neighbouring segments share a polyline.
bool sameStyle(const Style& a, const Style& b)
{
    return a.fore == b.fore && a.back == b.back && a.shade == b.shade && a.fill == b.fill;
}

const Style& pointStyle(const Series& s, const Item& item) { return item.style ? *item.style : s.style; }

// Integer division: a 600 by 400 graph gives 10, and a width and height summing to less than 100
// give 0.
long symbolSize(const Graph* g) { return (g->width + g->height) / 100; }

void addMarker(Pass& p, const Series& s, const Item& item, long series, long point, long layer, long x, long y)
{
    const PointSymbol symbol = pointSymbol(p.g, s, &item);
    if (!symbol.code)
        return;
    auto m = std::make_unique<MarkerElement>(kObjItem, series, point, layer, x, y, symbolSize(p.g), symbol.code,
                                             symbol.bitmap);
    // This points into the graph's own series or item, so that data must stay in place while the
    // element uses it.
    m->style = &pointStyle(s, item);
    p.scene->add(std::move(m));
}

/* The polyline of a run of points, in a copy of the run's style. */
void flush(Pass& p, std::vector<POINT>* run, const Style& style, long series, long layer, long line_style)
{
    // A single point has no segment to draw, but the run is still emptied for the next one.
    if (run->size() >= 2) {
        auto e = std::make_unique<PolylineElement>(series, layer, *run, line_style);
        e->ownStyle(style);
        p.scene->add(std::move(e));
    }
    run->clear();
}

}  // namespace

long layoutLines(Pass& p, int overlay)
{
    const Graph* g = p.g;
    const int n = p.slots();
    if (n == 0)
        return 1;
    const Box& plot = p.plot();
    const long texts_width = p.layout.box[kBoxHorzTexts].width;
    const bool over_columns = overlay && p.kind == kKindColumn;
    double x0 = plot.left, step = 0;
    if (over_columns) {
        const BarLayout b = p.bars(plot.width);
        step = barPitch(b);
        // The first point sits on the middle of the first column group: gap 10 and pitch 40 give
        // an offset of 25.
        x0 = plot.left + static_cast<long>(std::trunc(barGap(b) + step)) / 2;
    } else if (n == 1) {
        x0 = plot.left + texts_width / 2;
    } else {
        // The first and last slots land on the two ends of the texts' width: 300 wide with 4 slots
        // gives offsets 0, 100, 200 and 300.
        step = static_cast<double>(texts_width) / (n - 1);
    }
    const Axis& categories = g->axes[1];
    const Axis& values = g->axes[2];
    const long category_drop = categories.settings[kAxisDrop];
    const long value_drop = values.settings[kAxisDrop];

    long layer = -1;
    std::vector<POINT> run;
    const Style* run_style = nullptr;
    // Not reset between series, so the first point of each series must arrive with joined false.
    POINT previous{};
    LineWalk walk;
    walk.overlay = overlay != 0;
    walk.join_nulls = g->settings[kSetNullPlot] != 0;
    walk.count_texts = false;
    walkLines(
        g, walk,
        [&](long, const Series&) {
            run.clear();
            run_style = nullptr;
        },
        [&](long i, long j, const Item& item, double v, bool joined) {
            const Series& s = g->series[i - 1];
            // Rounding the whole offset, not the step, keeps errors from adding up: step 33.3 at j
            // = 3 gives 67.
            const long x = static_cast<long>(x0 + std::trunc((j - 1) * step + 0.5));
            const long y = valueToPos(p.values, plot.bottom(), plot.top, v);
            const POINT pt{x, y};
            const Style& style = pointStyle(s, item);
            // The low byte alone tells whether a line is drawn; markers and drop lines do not
            // depend on it.
            if ((s.line_type & 0xFF) != kLineNone) {
                if (joined) {
                    // After a gap the run still ends at the point before it, so comparing its end
                    // with previous detects the break.
                    const bool joins = !run.empty() && run.back().x == previous.x && run.back().y == previous.y &&
                                       run_style && sameStyle(*run_style, style);
                    if (joins) {
                        run.push_back(pt);
                    } else {
                        if (run_style)
                            flush(p, &run, *run_style, i, layer, s.line_type);
                        // The new run repeats the previous point so that the lines meet. A segment
                        // takes the style of its end point: if C differs from A and B, the runs
                        // are A-B and B-C.
                        run = {previous, pt};
                        run_style = &style;
                    }
                }
                previous = pt;
            }
            // The first series walked has its line at layer -1, value drops at -51 and markers at
            // -101; the next has -2, -52 and -102.
            addMarker(p, s, item, i, j, layer - 100, x, y);
            if (!overlay && j > 1) {
                const bool last = j == static_cast<long>(s.items.size());
                if ((category_drop & 0xFF) != kLineNone &&
                    (!last || (categories.settings[kAxisSecondary] & 0xFF) == kLineNone))
                    p.scene->add(std::make_unique<LineElement>(kObjItem, i, j, kCategoryDropLayer, pt,
                                                               POINT{x, plot.bottom()}, category_drop));
                if ((value_drop & 0xFF) != kLineNone)
                    p.scene->add(std::make_unique<LineElement>(kObjItem, i, j, layer - 50, POINT{plot.left, y},
                                                               POINT{x + 1, y}, value_drop));
            }
        },
        [&](long i, const Series& s) {
            // The last run is still pending here and must be flushed before the layer moves on.
            if (run_style)
                flush(p, &run, *run_style, i, layer, s.line_type);
            --layer;
        });
    return 0;
}

long layoutBarOverlayLines(Pass& p)
{
    const Graph* g = p.g;
    if (p.slots() == 0)
        return 1;
    const Box& plot = p.plot();
    const BarLayout b = p.bars(plot.height);
    const double pitch = barPitch(b);
    // Categories run upwards from the bottom: bottom 300, gap 10 and pitch 40 put the first point
    // at 275 and the second at 235.
    const long y0 = plot.bottom() - static_cast<long>(std::trunc(barGap(b) + pitch)) / 2;
    POINT previous{};
    LineWalk walk;
    walk.overlay = true;
    walkLines(
        g, walk, [](long, const Series&) {},
        [&](long i, long j, const Item& item, double v, bool joined) {
            const Series& s = g->series[i - 1];
            /* the layer of a series counts every series after it, overlay or not */
            const long layer = kBarOverlayLayer - (static_cast<long>(g->series.size()) - i);
            const POINT pt{valueToPos(p.values, plot.left, plot.right(), v),
                           y0 - static_cast<long>(std::trunc((j - 1) * pitch + 0.5))};
            if (joined && (s.line_type & 0xFF) != kLineNone) {
                auto e = std::make_unique<LineElement>(kObjSeries, i, -1, layer, previous, pt, s.line_type);
                e->ownStyle(pointStyle(s, item));
                p.scene->add(std::move(e));
            }
            addMarker(p, s, item, i, j, layer, pt.x, pt.y);
            // Updated even when the series has no line, and only after the segment that starts
            // from the old value.
            previous = pt;
        },
        [](long, const Series&) {});
    return 0;
}

}  // namespace qw::graph
