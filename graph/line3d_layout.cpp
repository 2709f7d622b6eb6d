/* 3D line and area graphs: every series stands in its own depth row, the last series at the back.
 * A 3D line is a ribbon of one quad per segment; a 3D area is a row of slabs, one per stretch in
 * which the values keep their sign, split where the line crosses the base line. Hidden lines and
 * slabs at the points answer clicks on data points. */
#include <cmath>

#include "graph/axis_scale.h"
#include "graph/elements.h"
#include "graph/layout.h"

namespace qw::graph {
namespace {

constexpr long kRowLayer = 75000;
constexpr long kOverlayLayer = 25000;
constexpr long kBarOverlayLayer = 50000;
constexpr long kRowLayerStep = 4;

long trunc(double x) { return static_cast<long>(std::trunc(x)); }

/* The depth rows of the series: the row depth, the step from row to row and the first (back) row. */
struct Rows {
    double depth;
    long step, first;
};

Rows rows(const Pass& p)
{
    const double D = (p.layout.box[kBoxHorzTexts].width - 2) * p.depthFraction();
    const double gap = p.g->settings[kSetGap] / 100.0;
    const long m = static_cast<long>(p.g->series.size());
    const double rd = std::trunc(D) / ((m + 1) * gap + m);
    return {rd, trunc((gap + 1) * rd + 0.5), trunc(D - 1.0 - (gap * rd + 0.5) - rd)};
}

bool valueAt(const Series& s, long j, double* v)
{
    if (j < 1 || j > static_cast<long>(s.items.size()) || s.items[j - 1].null)
        return false;
    if (!valueNumber(s.items[j - 1].y, v))
        *v = static_cast<double>(j);
    return true;
}

void hiddenHit(Pass& p, long series, long point, long x, long y, long z, long depth)
{
    auto hit = std::make_unique<LineElement>(kObjItem, series, point, kNoLayer, POINT{x, y}, POINT{x, y}, 0);
    hit->model = true;
    hit->za = z - 1;
    hit->zb = z + depth;
    hit->hidden = true;
    p.scene->add(std::move(hit));
}

/* One segment of a series' 3D line, a ribbon from a to b of the row's depth; the next segment's
 * layer lies behind it. */
void ribbon(Pass& p, const Series& s, long series, const Point3& a, const Point3& b, long depth, long* layer)
{
    auto e = std::make_unique<RibbonElement>(kObjSeries, series, -1, *layer, a, b, depth);
    e->style = &s.style;
    p.scene->add(std::move(e));
    *layer -= kRowLayerStep;
}

}  // namespace

long layoutLines3D(Pass& p, int overlay)
{
    const Graph* g = p.g;
    const int n = p.slots();
    if (n == 0)
        return 1;
    const Box& plot = p.plot();
    const long texts_width = p.layout.box[kBoxHorzTexts].width;
    double step = n == 1 ? texts_width : static_cast<double>(texts_width) / (n - 1);
    double x0 = plot.left;
    if (overlay && p.kind == kKindColumn) {
        /* over columns a point stands in the middle of its category's group */
        const BarLayout b = p.bars(plot.width);
        step = barPitch(b);
        x0 = plot.left + static_cast<long>(std::trunc(barGap(b) + step)) / 2;
    }
    const Rows r = rows(p);
    const bool reverse = static_cast<int16_t>(g->settings[kSetRotation]) > 0;
    long z = r.first, layer = overlay ? kOverlayLayer : kRowLayer;
    if (overlay) {
        /* the overlay ribbons stand in front of the graph's own rows */
        long leading = 0;
        while (leading < static_cast<long>(g->series.size()) && g->series[static_cast<size_t>(leading)].overlay)
            ++leading;
        z -= (static_cast<long>(g->series.size()) - leading) * r.step;
    }
    Point3 previous;
    LineWalk walk; /* a 3D line always breaks at null points */
    walk.overlay = overlay != 0;
    walk.reverse = reverse;
    walkLines(
        g, walk, [](long, const Series&) {},
        [&](long i, long j, const Item&, double v, bool joined) {
            const Point3 pt{static_cast<long>(x0) + trunc((j - 1) * step + 0.5),
                            valueToPos(p.values, plot.bottom(), plot.top, v), z};
            if (joined) {
                const bool forward = previous.x <= pt.x;
                ribbon(p, g->series[i - 1], i, forward ? previous : pt, forward ? pt : previous, trunc(r.depth),
                       &layer);
            }
            hiddenHit(p, i, j, pt.x, pt.y, z, trunc(r.depth));
            previous = pt;
        },
        [&](long, const Series&) { z -= r.step; });
    return 0;
}

long layoutArea3D(Pass& p)
{
    const Graph* g = p.g;
    const int n = p.slots();
    if (n == 0)
        return -1;
    if (g->series.empty())
        return -2;
    const Box& plot = p.plot();
    const long texts_width = p.layout.box[kBoxHorzTexts].width;
    const double step = n == 1 ? texts_width : static_cast<double>(texts_width) / (n - 1);
    const long half = trunc(step * 0.2);
    const Rows r = rows(p);
    const AxisScale& v = p.values;
    const double base_value = v.maximum < 0 ? v.maximum : v.minimum > 0 ? v.minimum : 0.0;
    AxisScale linear = v;
    linear.scale_type = kScaleLinear;
    const long b = p.value_dates ? plot.bottom() : valueToPos(linear, plot.bottom(), plot.top, base_value);
    const long depth = trunc(r.depth);
    long z = r.first, layer = kRowLayer;
    for (long i = static_cast<long>(g->series.size()); i >= 1; --i) {
        const Series& s = g->series[i - 1];
        if (s.overlay)
            continue;
        const long count = static_cast<long>(s.items.size());
        std::vector<POINT> outline;
        bool negative = false;
        POINT last{};
        auto close = [&](long j) {
            if (outline.empty())
                return;
            if (last.y != b)
                outline.push_back({last.x, b});
            auto e = std::make_unique<SlabElement>(kObjSeries, i, -1, layer, std::move(outline), z, depth);
            (void)j;
            e->style = &s.style;
            p.scene->add(std::move(e));
            layer -= kRowLayerStep;
            outline.clear();
        };
        for (long j = 1; j <= count; ++j) {
            double value;
            if (!valueAt(s, j, &value)) {
                close(j - 1 >= 1 ? j - 1 : 1);
                continue;
            }
            const long x = plot.left + trunc((j - 1) * step + 0.5);
            const long y = p.valuePos(s.items[j - 1].y, value, plot.bottom(), plot.top);
            const bool neg = value < 0;
            if (outline.empty()) {
                outline.push_back({x, b});
                negative = neg;
            } else if (neg != negative) {
                const long dx = x - last.x, dy = last.y - y;
                const long cross = dx > 0 && std::labs(dy) >= 1
                                       ? last.x + trunc(double(last.y - b) / dy * dx + 0.5)
                                       : last.x;
                outline.push_back({cross, b});
                last = {cross, b};
                close(j);
                outline.push_back({cross, b});
                negative = neg;
            }
            outline.push_back({x, y});
            last = {x, y};
            if (count == 1) {
                outline.push_back({plot.left + trunc(step + 0.5), y});
                last = outline.back();
            }
            auto hit = std::make_unique<SlabElement>(
                kObjItem, i, j, layer - 1,
                std::vector<POINT>{{x - half, b}, {x - half, y}, {x + half, y}, {x + half, b}}, z - 1, depth);
            hit->hidden = true;
            p.scene->add(std::move(hit));
            double next;
            if (j == count || !valueAt(s, j + 1, &next))
                close(j);
        }
        z -= r.step;
    }
    return 0;
}

long layoutBarOverlayLines3D(Pass& p)
{
    const Graph* g = p.g;
    if (p.slots() == 0)
        return 1;
    const Box& plot = p.plot();
    const BarLayout b = p.bars(plot.height);
    const double pitch = barPitch(b);
    const long y0 = plot.bottom() - trunc(barGap(b) + pitch) / 2;
    /* the depth rows of the bars */
    const double D = p.depthLength(false);
    const long m = static_cast<long>(g->series.size());
    const double rd = std::trunc(D) / ((m + 1) * b.gap + m);
    const long row_step = trunc((b.gap + 1) * rd + 0.5);
    long leading = 0;
    while (leading < m && g->series[static_cast<size_t>(leading)].overlay)
        ++leading;
    /* in front of the bars' rows */
    long z = trunc(D - 1.0 - (b.gap * rd + 0.5) - rd) - (m - leading) * row_step;
    AxisScale linear = p.values;
    linear.scale_type = kScaleLinear;
    long layer = kBarOverlayLayer;
    Point3 previous;
    LineWalk walk;
    walk.overlay = true;
    walkLines(
        g, walk, [](long, const Series&) {},
        [&](long i, long j, const Item&, double v, bool joined) {
            const Point3 pt{valueToPos(linear, plot.left, plot.right(), v), y0 - trunc((j - 1) * pitch + 0.5), z};
            if (joined)
                ribbon(p, g->series[i - 1], i, previous, pt, trunc(rd), &layer);
            hiddenHit(p, i, j, pt.x, pt.y, z, trunc(rd));
            previous = pt;
        },
        [&](long, const Series&) { z -= row_step; });
    return 0;
}

}  // namespace qw::graph
