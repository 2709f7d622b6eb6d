/* Bar and column layouts: clustered and stacked, flat or with 3D objects. Columns stand on the
 * base line of the value axis; bars are the same turned by a quarter, categories running upward
 * from the bottom of the plot. Overlay series take no place in a cluster; they are drawn as lines
 * afterwards. Layer keys fall from the first category on, so that with 3D objects the faces of a
 * later bar cover the ones behind it. */
#include <cmath>
#include <cstdlib>

#include "graph/elements.h"
#include "graph/layout.h"

namespace qw::graph {
namespace {

// Starting key for clustered bars; it runs on through all series.
constexpr long kClusterLayer = 75010;
// Starting key for stacks, taken afresh for each category and separately for its positive and
// negative part.
constexpr long kStackLayer = 75000;

// When this returns false for a null item, out has not been written, so callers must test the
// result before reading the number.
bool numberOf(const Item& item, double* out) { return !item.null && valueNumber(item.y, out); }

/* The number of series that are no overlays (at least 1) and of overlays before the first one. */
void countSeries(const Graph* g, int* plain, int* leading_overlays)
{
    // The overlays ahead of the first plain series are counted apart because clustered() subtracts
    // them from the series number. With an overlay followed by two plain series, lead is 1 and
    // series 2 and 3 get offsets 0 and 1 in the cluster.
    int k = 0, lead = 0;
    bool leading = true;
    for (const Series& s : g->series) {
        if (s.overlay) {
            lead += leading ? 1 : 0;
        } else {
            ++k;
            leading = false;
        }
    }
    *plain = std::max(k, 1);
    *leading_overlays = lead;
}

// Series and point are 1-based and must exist. The style is a pointer into the graph's data, so
// the series and items must not move while the element is in use.
void addBar(Pass& p, long series, long point, long layer, long x, long y, long w, long h, long base, bool column)
{
    auto e = std::make_unique<BarElement>(series, point, layer, x, y, w, h, base, p.objects_3d, column);
    const Series& s = p.g->series[series - 1];
    const Item& item = s.items[point - 1];
    e->style = item.style ? item.style.get() : &s.style;
    p.scene->add(std::move(e));
}

long clustered(Pass& p, bool column)
{
    const Graph* g = p.g;
    if (g->series.empty())
        return -2;
    const Box& plot = p.plot();
    const BarLayout b = p.bars(column ? plot.width : plot.height);
    if (b.slots == 0)
        return -1;
    int k, lead;
    countSeries(g, &k, &lead);
    const long w = static_cast<long>(barUnitWidth(b));
    // Neighbouring series are shifted by whole pixels, rounded up as in barGroupWidth: w = 27 with
    // overlap 0.5 gives 14.
    const double step = std::ceil((1 - b.overlap) * w);
    const double pitch = barPitch(b);
    const long base = column ? p.baseLine(plot.bottom(), plot.top) : p.baseLine(plot.left, plot.right());
    // Columns start one gap in from the left. Bars start one gap above the bottom and work upward,
    // which is why step and pitch are subtracted for them.
    const double start = column ? plot.left + barGap(b) : plot.bottom() - barGap(b);

    long layer = kClusterLayer;
    for (long i = static_cast<long>(g->series.size()); i >= 1; --i) {
        const Series& s = g->series[i - 1];
        if (s.overlay)
            continue;
        double at = column ? start + (i - lead - 1) * step : start - (i - lead - 1) * step;
        for (long j = 1; j <= static_cast<long>(s.items.size()); ++j) {
            double v;
            const bool made = numberOf(s.items[j - 1], &v);
            if (made && column) {
                const long pos = valueToPos(p.values, plot.bottom(), plot.top, v);
                addBar(p, i, j, layer, static_cast<long>(std::trunc(at + 0.5)), std::min(base, pos), w,
                       std::labs(base - pos), w, true);
            } else if (made) {
                const long pos = valueToPos(p.values, plot.left, plot.right(), v);
                // For bars, at is the lower edge, so the width is taken off to get the top.
                addBar(p, i, j, layer, std::min(base, pos), static_cast<long>(std::trunc(at + 0.5)) - w,
                       std::labs(pos - base), w, w, false);
            }
            // The position advances for a point without a number as well, so later points stay in
            // their own category.
            at += column ? pitch : -pitch;
            // Columns spend a layer key on a missing point, bars do not. The key rises by 3 per
            // point with 3D objects and falls by 3 without them.
            if (column || made)
                layer += p.objects_3d ? 3 : -3;
        }
    }
    return 0;
}

long stacked(Pass& p, bool column)
{
    const Graph* g = p.g;
    // No series counts as success here, while clustered() reports -2.
    if (g->series.empty())
        return 0;
    const Box& plot = p.plot();
    const BarLayout b = p.bars(column ? plot.width : plot.height);
    if (b.slots == 0)
        return -1;
    const long w = static_cast<long>(barUnitWidth(b));
    const double pitch = barPitch(b);
    const long from = column ? plot.bottom() : plot.left, to = column ? plot.top : plot.right();
    const long base = p.baseLine(from, to);
    // This is an unmodified copy of the value axis scale, so the sums below are placed with the
    // axis's own scale type.
    AxisScale linear = p.values;
    double at = column ? plot.left + barGap(b) : plot.bottom() - barGap(b);
    for (long c = 1; c <= b.slots; ++c) {
        // Positive and negative values keep their own sum, end and layer key, so within a category
        // the two stacks grow away from the base line in opposite directions and do not disturb
        // each other.
        double positive = 0, negative = 0;
        long positive_end = base, negative_end = base;
        long positive_layer = kStackLayer, negative_layer = kStackLayer;
        for (long i = 1; i <= static_cast<long>(g->series.size()); ++i) {
            const Series& s = g->series[i - 1];
            if (s.overlay || static_cast<long>(s.items.size()) < c || s.items[c - 1].null)
                continue;
            double v;
            // A value that cannot be read as a number counts as its category number: text in
            // category 3 stacks a height of 3.
            if (!valueNumber(s.items[c - 1].y, &v))
                v = static_cast<double>(c);
            long* end;
            long layer;
            double sum;
            if (v < 0) {
                // A logarithmic axis has no place for a negative sum, so the value is left out
                // before it touches the stack.
                if (p.values.scale_type != kScaleLinear)
                    continue;
                negative += v;
                sum = negative;
                end = &negative_end;
                // Going outward from the base line, keys rise on the negative side, from 75004,
                // and fall on the positive side, from 74996.
                layer = negative_layer += 4;
            } else if (v > 0) {
                positive += v;
                sum = positive;
                end = &positive_end;
                layer = positive_layer -= 4;
            } else {
                continue;
            }
            // The running sum is placed, not the single value, and the segment reaches from the
            // previous end to it, so neighbours meet without a gap and rounding does not add up.
            // On an axis of 0 to 100 drawn from 400 to 100, values 30 and 50 end at 310 and 160,
            // the second being 150 long.
            const long pos = valueToPos(linear, from, to, sum);
            const long lo = std::min(*end, pos), extent = std::labs(pos - *end);
            // The position is truncated here, whereas clustered() rounds it.
            if (column)
                addBar(p, i, c, layer, static_cast<long>(std::trunc(at)), lo, w, extent, w, true);
            else
                addBar(p, i, c, layer, lo, static_cast<long>(std::trunc(at)) - w, extent, w, w, false);
            *end = pos;
        }
        at += column ? pitch : -pitch;
    }
    return 0;
}

}  // namespace

long layoutColumns(Pass& p) { return clustered(p, true); }

long layoutBars(Pass& p) { return clustered(p, false); }

long layoutStackedColumns(Pass& p) { return stacked(p, true); }

long layoutStackedBars(Pass& p) { return stacked(p, false); }

}  // namespace qw::graph
