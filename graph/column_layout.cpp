/* Clustered column layout. Categories run left to right at the category pitch; within a category
 * the series stand side by side, each shifted by the bar width less the overlap; overlay series
 * take no place. Bars rise from the base line (the value axis origin when the axis holds zero)
 * to the value's position. */
#include "graph/column_layout.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace qw::graph {
namespace {

constexpr long kTypes3DObjects[] = {3, 5, 8, 10};  // graph types drawn with 3D objects
// First key handed out; it moves by 3 for each point of each plain series.
constexpr long kFirstLayer = 75010;

bool objects3d(long type)
{
    return std::find(std::begin(kTypes3DObjects), std::end(kTypes3DObjects), type) != std::end(kTypes3DObjects);
}

bool numberOf(const Item& item, double* out)
{
    return !item.null && valueNumber(item.y, out);
}

}  // namespace

// Copies the axis settings into a fresh scale, finds the data range and lets scaleAxis compute the
// rest; the graph itself is not changed. Overlay series count towards the range too. On a manual
// scale the range found here has no effect on the bounds.
AxisScale scaleValueAxis(const Graph* g)
{
    const Axis& axis = g->axes[2];
    AxisScale a;
    a.automatic = axis.settings[kAxisAutoScale] != 0;
    a.scale_type = axis.settings[kAxisScaleType];
    a.minimum = axis.minimum;
    a.maximum = axis.maximum;
    a.round_to = axis.round_to;
    a.major_divisions = static_cast<int>(axis.settings[kAxisMajorDivs]);
    a.minor_divisions = static_cast<int>(axis.settings[kAxisMinorDivs]);
    // The inverted start values make the first number set both bounds. If they are still inverted
    // after the loop there was no number at all, and the range becomes 0 to 0, which an automatic
    // linear scale widens to 0 to 10.
    double low = DBL_MAX, high = -DBL_MAX;
    for (const Series& s : g->series)
        for (const Item& item : s.items) {
            double v;
            if (numberOf(item, &v)) {
                low = std::min(low, v);
                high = std::max(high, v);
            }
        }
    if (low > high)
        low = high = 0;
    scaleAxis(&a, low, high);
    return a;
}

// The output is cleared before the checks, so it is empty when -2 (no series) or -1 (no slots)
// comes back. The value scale must already be computed, as by scaleValueAxis.
long layoutColumns(const Graph* g, const PlotArea& plot, const AxisScale& values, std::vector<BarElement>* out)
{
    out->clear();
    if (g->series.empty())
        return -2;
    BarLayout b;
    b.length = plot.width;
    b.slots = static_cast<int>(g->categories.size());
    int k = 0, leading_overlays = 0;
    bool leading = true;
    for (const Series& s : g->series) {
        // A series may have more points than there are categories; the longest one then sets the
        // number of slots.
        b.slots = std::max(b.slots, static_cast<int>(s.items.size()));
        if (s.overlay) {
            leading_overlays += leading ? 1 : 0;
        } else {
            ++k;
            leading = false;
        }
    }
    if (b.slots == 0)
        return -1;
    const long type = g->settings[kSetType];
    b.series = std::max(k, 1);
    b.objects_3d = objects3d(type);
    // Overlap and gap are stored in percent: 50 becomes 0.5. With 3D objects the overlap is
    // ignored and the bars stand edge to edge.
    b.overlap = b.objects_3d ? 0.0 : g->settings[kSetOverlap] / 100.0;
    b.gap = g->settings[kSetGap] / 100.0;
    const long w = static_cast<long>(barUnitWidth(b));
    const double step = std::ceil((1 - b.overlap) * w);
    const double pitch = barPitch(b);
    const double x0 = plot.left + barGap(b);

    const long bottom = plot.top + plot.height, top = plot.top;
    long base;
    // If the axis does not hold zero, bars rise from the bottom for positive bounds and hang from
    // the top for negative ones. An automatic logarithmic axis has a minimum above zero, so its
    // bars start at the bottom.
    if (values.minimum <= 0 && values.maximum >= 0)
        base = valueToPos(values, bottom, top, 0.0);
    else
        base = values.maximum >= 0 ? bottom : top;

    long layer = kFirstLayer;
    for (long i = static_cast<long>(g->series.size()); i >= 1; --i) {
        const Series& s = g->series[i - 1];
        if (s.overlay)
            continue;
        // With length 300, 4 slots, 2 series, overlap 50, gap 100 and left 0, x0 is 27.2 and step
        // 14: the first category has its bars at 27 and 41, the second, 68.2 further on, at 95 and
        // 109.
        double x = x0 + (i - leading_overlays - 1) * step;
        for (long j = 1; j <= static_cast<long>(s.items.size()); ++j) {
            double v;
            if (numberOf(s.items[j - 1], &v)) {
                const long p = valueToPos(values, bottom, top, v);
                out->push_back({i, j, static_cast<long>(std::trunc(x + 0.5)), std::min(base, p), w,
                                std::labs(base - p), layer});
            }
            // Position and key advance for a point without a number too, so an empty place stays
            // in the cluster and the following points keep their category.
            x += pitch;
            layer += b.objects_3d ? 3 : -3;
        }
    }
    return 0;
}

}  // namespace qw::graph
