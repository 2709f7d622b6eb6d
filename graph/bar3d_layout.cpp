/* 3D bar and column graphs: every series a row in depth, the last series at the back, every data
 * point a box. Boxes are laid out from the back row forward and, within a row, from the far side,
 * so that falling layer keys paint what lies behind first. */
#include <cmath>
#include <cstdlib>

#include "graph/elements.h"
#include "graph/layout.h"

namespace qw::graph {
namespace {

// Key of the first box laid out; later boxes count down from here across all rows, so a key is not
// used twice.
constexpr long kBoxLayer = 75000;
constexpr long kBoxLayerStep = 6;

long box3d(Pass& p, bool column)
{
    const Graph* g = p.g;
    if (g->series.empty())
        return -2;
    const Box& plot = p.plot();
    const BarLayout b = p.bars(column ? plot.width : plot.height);
    if (b.slots == 0)
        return -1;
    const double w = barUnitWidth(b), pitch = barPitch(b), gap_width = barGap(b);
    const double gap = b.gap;
    const double D = p.depthLength(column);
    const long m = static_cast<long>(g->series.size());
    // The depth is shared by m rows and m + 1 gaps, a gap being a fraction of a row. With D = 100,
    // three series and gap 1, rd is 100 / 7 = 14.29, row_step is 29 and z starts at 69, so the
    // rows sit at 69, 40 and 11.
    const double rd = std::trunc(D) / ((m + 1) * gap + m);
    const long row_step = static_cast<long>(std::trunc((gap + 1) * rd + 0.5));
    long z = static_cast<long>(std::trunc(D - 1.0 - (gap * rd + 0.5) - rd));
    const long base = column ? p.baseLine(plot.bottom(), plot.top) : p.baseLine(plot.left, plot.right());
    // This changes just the order in which points receive their layer keys. Positions come from j,
    // so they are the same either way.
    const bool reverse = column ? g->settings[kSetRotation] > 0 : g->settings[kSetElevation] < 0;

    long layer = kBoxLayer;
    for (long i = m; i >= 1; --i) {
        const Series& s = g->series[i - 1];
        // An overlay takes no box and leaves z alone, so the next series gets the row it would
        // have had.
        if (s.overlay)
            continue;
        const long count = static_cast<long>(s.items.size());
        for (long k = 0; k < count; ++k) {
            const long j = reverse ? count - k : k + 1;
            const Item& item = s.items[j - 1];
            double v;
            // A point without a value uses up no layer key, but its place along the axis stays
            // empty because the others are placed by their own j.
            if (item.null || !p.hasValue(item.y, &v))
                continue;
            std::unique_ptr<BoxElement3D> e;
            if (column) {
                const double x = plot.left + gap_width + (j - 1) * pitch;
                const long pos = p.valuePos(item.y, v, plot.bottom(), plot.top);
                // The box is anchored at its lower edge: screen y grows downward, so max(base,
                // pos) is the lower end for values on either side of the base line.
                e = std::make_unique<BoxElement3D>(i, j, layer, static_cast<long>(std::trunc(x + 0.5)),
                                                   std::max(base, pos), z, static_cast<long>(w),
                                                   std::labs(base - pos), static_cast<long>(rd));
            } else {
                const double y = plot.bottom() - j * pitch;
                const long pos = p.valuePos(item.y, v, plot.left, plot.right());
                const long wt = static_cast<long>(w);
                // y is the upper edge of the bar, since bars count upward from the plot's bottom;
                // adding wt gives the lower edge, the same anchor as for columns.
                e = std::make_unique<BoxElement3D>(i, j, layer, std::min(base, pos),
                                                   wt + static_cast<long>(std::trunc(y + 0.5)), z,
                                                   std::labs(pos - base), wt, static_cast<long>(rd));
            }
            // The element gets a pointer into the graph's own data, the point's style if it has
            // one, else the series'. The series and items must therefore stay in place while the
            // scene uses it.
            e->style = item.style ? item.style.get() : &s.style;
            p.scene->add(std::move(e));
            layer -= kBoxLayerStep;
        }
        z -= row_step;
    }
    return 0;
}

}  // namespace

long layoutColumns3D(Pass& p) { return box3d(p, true); }

long layoutBars3D(Pass& p) { return box3d(p, false); }

}  // namespace qw::graph
