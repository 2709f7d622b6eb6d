/* Flat pie graphs: every series a ring around the plot centre, the last series outermost; every
 * positive value a slice of its share of the series total, from twelve o'clock clockwise, pulled
 * out along its middle by the point's explode percentage. The pie shrinks so that exploded slices
 * stay within the plot; a pie of one series labels its slices at the end of leader lines. */
#include <cmath>

#include "graph/elements.h"
#include "graph/expression_anchor.h"
#include "graph/layout.h"

namespace qw::graph {
namespace {

constexpr double kTwelve = 1.570796, kTurn = 6.283184;

double pointValue(const Item& item, long j)
{
    double v;
    return valueNumber(item.y, &v) ? v : static_cast<double>(j);
}

long trunc(double x) { return static_cast<long>(std::trunc(x)); }

/* A slice of a series: its point, its angles, its exploded centre and its colours. */
struct Slice {
    long j;
    double a1, a2, mid;
    long x, y;
    Style style;
};

/* The slices of the positive values of a series around (cx, cy), exploded along their middles by
 * their percentage of radius; none when the series' total is not positive. Points without a colour
 * of their own take the default cycle by position, shaded at half intensity. */
std::vector<Slice> slicesOf(const Series& s, long cx, long cy, double radius)
{
    std::vector<Slice> out;
    double total = 0;
    for (long j = 1; j <= static_cast<long>(s.items.size()); ++j)
        if (!s.items[j - 1].null)
            total += pointValue(s.items[j - 1], j);
    if (total <= 0)
        return out;
    double share = 0, a1 = kTwelve;
    for (long j = 1; j <= static_cast<long>(s.items.size()); ++j) {
        const Item& item = s.items[j - 1];
        const double v = pointValue(item, j);
        if (item.null || v <= 0)
            continue;
        share += v / total;
        const double a2 = kTwelve + kTurn * share, mid = (a1 + a2) * 0.5;
        const double e = item.explode * 0.01;
        Style style = item.style ? *item.style : s.style;
        style.fore = resolveColor(style.fore);
        style.back = resolveColor(style.back);
        style.shade = resolveColor(style.shade);
        if (!item.style || item.style->fore == s.style.fore) {
            style.fore = defaultColor(j);
            style.shade = defaultShade(style.fore);
        }
        out.push_back({j, a1, a2, mid, cx - trunc(std::cos(mid) * radius * e),
                       cy - trunc(std::sin(mid) * radius * e), style});
        a1 = a2;
    }
    return out;
}

}  // namespace

double pieRadius(const Graph* g, double r0)
{
    if (r0 <= 0)
        return 1.0;
    const long m = static_cast<long>(g->series.size());
    double largest = 0;
    for (long i = m; i >= 1; --i) {
        const Series& s = g->series[i - 1];
        long explode = 0, most = 0;
        for (const Item& item : s.items) {
            explode = item.explode;
            most = std::max(most, explode);
        }
        largest = std::max(largest, most * 0.01 * r0 * std::sqrt(double(i) / m));
    }
    return r0 * r0 / (largest + r0);
}

/* The label of slice j of series i. */
std::string pieLabel(Graph* g, long i, long j, const std::string& format)
{
    const Item& item = g->series[i - 1].items[j - 1];
    TextContext at;
    at.series = i;
    at.point = j;
    return displayText(g, kTextPie, at,
                       item.y.type == kTypeNumber ? formatNumber(item.y.number, format.c_str())
                                                  : labelText(item.y));
}

long layoutPie(Pass& p)
{
    const Graph* g = p.g;
    const long m = static_cast<long>(g->series.size());
    if (m == 0)
        return 1;
    const long r0 = p.layout.size / 2;
    const double R = pieRadius(g, r0);
    const long cx = p.layout.center_x, cy = p.layout.center_y;
    const TextAttrs& label_attrs = p.pie_labels;
    for (long i = m; i >= 1; --i) {
        const Series& s = g->series[i - 1];
        const long ro = trunc(R * i / m + 0.5), ri = trunc(R * (i - 1) / m + 0.5);
        for (const Slice& sl : slicesOf(s, cx, cy, ro)) {
            const long j = sl.j, sx = sl.x, sy = sl.y;
            const double mid = sl.mid;
            auto slice = std::make_unique<SliceElement>(i, j, sx, sy, ro, sl.a2, sl.a1);
            slice->ownStyle(sl.style);
            p.scene->add(std::move(slice));
            if (m == 1) {
                const std::string text = pieLabel(p.g, i, j, label_attrs.format);
                if (!text.empty()) {
                    const long rm = (ri + ro) / 2;
                    const POINT from{sx - trunc(std::cos(mid) * rm - 0.5), sy - trunc(std::sin(mid) * rm - 0.5)};
                    const POINT to{cx - trunc(std::cos(mid) * 1.1 * r0 - 0.5),
                                   cy - trunc(std::sin(mid) * 1.1 * r0 - 0.5)};
                    p.scene->add(std::make_unique<LineElement>(kObjItem, i, j, -1, from, to, 0))->style =
                        &g->style;
                    auto label = std::make_unique<TextElement>(kObjItem, i, j, -1, to.x, to.y, RECT{0, 0, -1, -1},
                                                               text, label_attrs, to.x <= cx ? 2 : 0,
                                                               to.y < cy ? 1 : 0);
                    label->painter = 12;
                    p.scene->add(std::move(label));
                }
            }
        }
    }
    return 0;
}

/* The 3D pie: the rings stand in depth rows, the last series at the back, their radii growing with
 * the square root of their number; labels of a pie of one series are placed at the projected
 * outer edge of their slice. */
long layoutPie3D(Pass& p)
{
    const Graph* g = p.g;
    const long m = static_cast<long>(g->series.size());
    if (m == 0)
        return 1;
    const long r0 = p.layout.size / 2;
    const double R = pieRadius(g, r0);
    const long cx = p.layout.center_x, cy = p.layout.center_y;
    const double gap = g->settings[kSetGap] / 100.0;
    const double Dp = 2 * p.depthFraction() * R;
    const double rd = std::trunc(Dp) / ((m + 1) * gap + m);
    const long depth = trunc(rd + 0.5), row_step = trunc((gap + 1) * rd + 0.5);
    long z = trunc(Dp - 0.5 - gap * rd) - trunc(rd + 0.5) - 1;
    const TextAttrs& label_attrs = p.pie_labels;
    for (long i = m; i >= 1; --i, z -= row_step) {
        const Series& s = g->series[i - 1];
        const double r = R * std::sqrt(double(i) / m);
        const long ro = trunc(r + 0.5);
        for (const Slice& sl : slicesOf(s, cx, cy, r)) {
            const long j = sl.j, sx = sl.x, sy = sl.y;
            const double mid = sl.mid;
            auto slice = std::make_unique<Slice3DElement>(i, j, sx, sy, ro, sl.a2, sl.a1, z, depth);
            slice->ownStyle(sl.style);
            p.scene->add(std::move(slice));
            const std::string text = m == 1 ? pieLabel(p.g, i, j, label_attrs.format) : std::string();
            if (!text.empty()) {
                const Point3 inner{sx - trunc((std::cos(mid) * r + 1) * 0.5),
                                   sy - trunc((std::sin(mid) * r + 1) * 0.5), z - 1};
                const Point3 outer{sx - trunc(std::cos(mid) * r * 1.1), sy - trunc(std::sin(mid) * r * 1.1), z};
                const Point3 edge = p.scene->projection.project(outer);
                auto leader = std::make_unique<LineElement>(kObjItem, i, j, z - 1, POINT{inner.x, inner.y},
                                                            POINT{outer.x, outer.y}, 0);
                leader->model = true;
                leader->za = inner.z;
                leader->zb = outer.z;
                leader->style = &g->style;
                p.scene->add(std::move(leader));
                const Point3 centre = p.scene->projection.project({cx, cy, z});
                auto label = std::make_unique<TextElement>(kObjItem, i, j, -1, edge.x, edge.y, RECT{0, 0, -1, -1},
                                                           text, label_attrs, edge.x <= centre.x ? 2 : 0,
                                                           edge.y <= centre.y ? 1 : 0);
                label->painter = 12;
                p.scene->add(std::move(label));
            }
        }
    }
    return 0;
}

void pieLabelExtent(Pass& p, long* width, long* height)
{
    *width = *height = 0;
    const Graph* g = p.g;
    if (g->series.size() != 1)
        return;
    const TextAttrs& attrs = p.pie_labels;
    const Series& s = g->series[0];
    for (long j = 1; j <= static_cast<long>(s.items.size()); ++j) {
        long w, h;
        if (!s.items[j - 1].null &&
            textExtent(attrs, p.scene->ref, pieLabel(p.g, 1, j, attrs.format), &w, &h) == 0) {
            *width = std::max(*width, w);
            *height = std::max(*height, h);
        }
    }
}

}  // namespace qw::graph
