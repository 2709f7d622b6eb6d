/* Flat area graphs: every series fills the band between its value line and the base line, one
 * trapezoid per segment, the first series of the list painted last, on top. A trapezoid is filled
 * and outlined in the point's colour, so that neighbours show no seam; hidden lines at the points
 * answer clicks on data points. */
#include <cmath>

#include "graph/elements.h"
#include "graph/layout.h"

namespace qw::graph {
namespace {

constexpr long kAreaLayer = 75000;

/* The point's style with its foreground resolved and taken as its background too. */
Style areaStyle(const Series& s, const Item& item)
{
    Style st = item.style ? *item.style : s.style;
    st.fore = resolveColor(st.fore);
    st.back = st.fore;
    return st;
}

void addArea(Pass& p, long series, long layer, const Style& style, std::vector<POINT> points)
{
    auto e = std::make_unique<AreaElement>(series, layer, std::move(points));
    e->ownStyle(style);
    p.scene->add(std::move(e));
}

std::vector<POINT> band(long x1, long x2, long y1, long y2, long base)
{
    return {{x1, base}, {x1, y1}, {x2, y2}, {x2, base}, {x1, base}};
}

}  // namespace

long layoutArea(Pass& p)
{
    const Graph* g = p.g;
    const int n = p.slots();
    if (n == 0)
        return -1;
    const Box& plot = p.plot();
    const AxisScale& v = p.values;
    const double base_value = v.maximum < 0 ? v.maximum : v.minimum > 0 ? v.minimum : 0.0;
    AxisScale linear = v;
    linear.scale_type = kScaleLinear;
    const long b = p.value_dates ? plot.bottom() : valueToPos(linear, plot.bottom(), plot.top, base_value);
    const long texts_width = p.layout.box[kBoxHorzTexts].width;
    const double step = n == 1 ? texts_width - 1 : static_cast<double>(texts_width - 1) / (n - 1);
    const long category_drop = g->axes[1].settings[kAxisDrop], value_drop = g->axes[2].settings[kAxisDrop];

    long layer = kAreaLayer;
    for (long i = static_cast<long>(g->series.size()); i >= 1; --i) {
        const Series& s = g->series[i - 1];
        if (s.overlay)
            continue;
        const long count = static_cast<long>(s.items.size());
        auto numberAt = [&](long j, double* out) {
            return j >= 1 && j <= count && !s.items[j - 1].null && p.hasValue(s.items[j - 1].y, out);
        };
        for (long j = 1; j <= count; ++j) {
            double value;
            if (!numberAt(j, &value))
                continue;
            const Item& item = s.items[j - 1];
            const Style style = areaStyle(s, item);
            const long x = plot.left + static_cast<long>(std::trunc((j - 1) * step + 0.5));
            const long y = p.valuePos(item.y, value, plot.bottom(), plot.top);
            double previous, next;
            const bool has_previous = numberAt(j - 1, &previous), has_next = numberAt(j + 1, &next);
            if (n == 1) {
                addArea(p, i, layer, style,
                        band(plot.left + 1, plot.left + static_cast<long>(std::trunc(step + 0.5)), y, y, b));
            } else if (has_previous) {
                const long xp = plot.left + static_cast<long>(std::trunc((j - 2) * step + 0.5));
                const long yp = p.valuePos(s.items[j - 2].y, previous, plot.bottom(), plot.top);
                addArea(p, i, layer, style, band(xp + 1, x, yp, y, b));
            } else if (!has_next) {
                /* an isolated point: a sliver two pixels wide */
                const long from = j == 1 ? x + 1 : j == count ? x - 2 : x - 1;
                addArea(p, i, layer, style, band(from, from + 2, y, y, b));
            }
            auto hit = std::make_unique<LineElement>(kObjItem, i, j, -1, POINT{x, b}, POINT{x, y}, 0);
            hit->hidden = true;
            hit->selector = 1;
            hit->style = &s.style;
            p.scene->add(std::move(hit));
            if ((category_drop & 0xFF) != kLineNone && count > 2 && j >= 2 && j < count)
                p.scene
                    ->add(std::make_unique<LineElement>(kObjItem, i, j, -1, POINT{x, y}, POINT{x, b + 1},
                                                        category_drop))
                    ->style = &g->style;
            if ((value_drop & 0xFF) != kLineNone && j >= 2)
                p.scene
                    ->add(std::make_unique<LineElement>(kObjItem, i, j, -1, POINT{plot.left, y}, POINT{x + 1, y},
                                                        value_drop))
                    ->style = &g->style;
        }
        --layer;
    }
    return 0;
}

}  // namespace qw::graph
