/* Scatter graphs: every point at its (x, y) through the two value axes (numbers, or date-times by
 * the calendar), with its series' symbol, joined to the point before it in series order, and drop
 * lines to both axes. */
#include "graph/elements.h"
#include "graph/layout.h"

namespace qw::graph {
namespace {

// The joining lines and the drop lines share this layer, so their order among themselves comes
// from the order in which they are added.
constexpr long kScatterLayer = 50000;

}  // namespace

long layoutScatter(Pass& p)
{
    const Graph* g = p.g;
    const Box& plot = p.plot();
    const long left = plot.left, right = plot.right(), top = plot.top, bottom = plot.top + plot.height - 1;
    // The symbol size follows the graph's size in whole pixels: 640 by 480 gives 1120 / 100 = 11.
    const long size = (g->width + g->height) / 100;
    const long category_drop = g->axes[1].settings[kAxisDrop], value_drop = g->axes[2].settings[kAxisDrop];
    // Among flat shapes of one layer the scene paints the newest first, so adding the last series
    // first leaves its lines on top.
    for (long i = static_cast<long>(g->series.size()); i >= 1; --i) {
        const Series& s = g->series[i - 1];
        POINT previous{};
        bool previous_set = false;
        for (long j = 1; j <= static_cast<long>(s.items.size()); ++j) {
            const Item& item = s.items[j - 1];
            double xv, yv;
            // A point lacking either coordinate also breaks the joining line: with point 3 of 5
            // missing, only 1-2 and 4-5 are joined.
            if (item.null || !p.hasValue(item.x, &xv, true) || !p.hasValue(item.y, &yv)) {
                previous_set = false;
                continue;
            }
            const POINT pt{p.valuePos(item.x, xv, left, right, true), p.valuePos(item.y, yv, bottom, top)};
            const Style& style = item.style ? *item.style : s.style;
            if (const PointSymbol symbol = pointSymbol(p.g, s, &item); symbol.code) {
                auto m = std::make_unique<MarkerElement>(kObjItem, i, j, -1, pt.x, pt.y, size, symbol.code,
                                                         symbol.bitmap);
                // The marker borrows the style from the graph record, which must stay in place
                // while the element is drawn; the joining line below takes a copy instead.
                m->style = &style;
                p.scene->add(std::move(m));
            }
            const long line = s.line_type & 0xFF;
            // A segment takes its line type from the series and its style from the point it ends
            // at. It is registered for the whole series (-1), whereas the drop lines carry the
            // point's number.
            if (previous_set && line != kLineNone && line != 88) {
                auto e = std::make_unique<LineElement>(kObjSeries, i, -1, kScatterLayer, previous, pt,
                                                       s.line_type);
                e->ownStyle(style);
                p.scene->add(std::move(e));
            }
            if ((category_drop & 0xFF) != kLineNone)
                p.scene
                    ->add(std::make_unique<LineElement>(kObjItem, i, j, kScatterLayer, pt, POINT{pt.x, bottom},
                                                        category_drop))
                    ->style = &g->style;
            // The line runs one pixel past the point because GDI leaves out a line's end pixel.
            if ((value_drop & 0xFF) != kLineNone)
                p.scene
                    ->add(std::make_unique<LineElement>(kObjItem, i, j, kScatterLayer, POINT{left, pt.y},
                                                        POINT{pt.x + 1, pt.y}, value_drop))
                    ->style = &g->style;
            previous = pt;
            previous_set = true;
        }
    }
    return 0;
}

}  // namespace qw::graph
