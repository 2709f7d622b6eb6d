/* The axes of flat graphs: the axis line and the frame line opposite it, tick marks, grid lines, the
 * origin line, and the tick labels as text elements. The value axis stands left of the plot (at
 * its bottom on bar graphs) and is labelled on its divisions, from zero upward and then downward so
 * that zero is labelled once, a date-time axis from its minimum step by step in calendar units;
 * the category axis labels the middle of each category group. */
#include <cmath>

#include "graph/elements.h"
#include "graph/expression_anchor.h"
#include "graph/layout.h"

namespace qw::graph {
namespace {

constexpr long kAxisLayer = 99999;
constexpr long kOriginLayer = -1;
constexpr int kSeriesAxis = 0, kCategoryAxis = 1, kValueAxis = 2;

long rnd(double x) { return static_cast<long>(std::trunc(x + 0.5)); }

struct Label {
    long index;   /* 1-based in walk order; the category number on a category axis */
    double along; /* position along the axis */
    std::string text;
};

/* One axis placed along a side of the plot. */
struct Placement {
    bool vertical;
    long from, to;          /* the pixels of the axis's minimum and maximum ends */
    long axis_at, opposite; /* the cross coordinate of the axis line and of the frame line */
    long label_at;          /* the cross coordinate the labels start at */
    int side;               /* the side the ticks point to: -1 left, +1 down */
    POINT at(long along, long cross) const { return vertical ? POINT{cross, along} : POINT{along, cross}; }
};

std::string categoryText(Graph* g, long c)
{
    if (c < 1 || c > static_cast<long>(g->categories.size()))
        return std::to_string(c);
    Category& cat = g->categories[c - 1];
    TextContext at;
    at.category = c;
    return displayText(g, kTextCategoryAxis, at, cat.label.empty() ? valueDisplay(&cat.value) : cat.label);
}

/* Series i's name on the series axis. */
std::string seriesText(Graph* g, long i)
{
    const Series& s = g->series[i - 1];
    TextContext at;
    at.series = i;
    return displayText(g, kTextSeriesAxis, at, s.label.empty() ? s.name : s.label);
}

/* The labels of the value axis on its divisions in walk order: from zero up, then from zero down;
 * from the minimum up, or from the maximum down when everything is negative. */
std::vector<Label> valueLabels(Graph* g, int element, const AxisScale& a, const Placement& at, const char* format)
{
    const int n = a.divisions > 0 ? a.divisions : 5;
    const double lo = toScale(a.scale_type, a.minimum), hi = toScale(a.scale_type, a.maximum);
    std::vector<int> order;
    if (lo < 0 && hi > 0 && a.scale_type == kScaleLinear) {
        const int zero = static_cast<int>(std::lround(-lo / (hi - lo) * n));
        for (int k = zero; k <= n; ++k)
            order.push_back(k);
        for (int k = zero - 1; k >= 0; --k)
            order.push_back(k);
    } else if (hi <= 0 && lo < 0) {
        for (int k = n; k >= 0; --k)
            order.push_back(k);
    } else {
        for (int k = 0; k <= n; ++k)
            order.push_back(k);
    }
    std::vector<Label> out;
    long index = 1;
    for (int k : order) {
        double v = fromScale(a.scale_type, lo + (hi - lo) * k / n);
        if (std::fabs(v) < 1e-9 * std::max(std::fabs(a.minimum), std::fabs(a.maximum)))
            v = 0;
        const double along = at.from + (at.to - at.from) * static_cast<double>(k) / n;
        TextContext context;
        context.has_value = true;
        context.value = v;
        out.push_back({index++, along, displayText(g, element, context, formatNumber(v, format))});
    }
    return out;
}

/* The labels of a date-time axis: from its minimum one step at a time up to its maximum, each at
 * its calendar place and shown through the axis's display format. A step so small that the walk
 * would not end in reasonable time (microseconds over years) stops after kMostDateLabels. */
constexpr size_t kMostDateLabels = 2000;
std::vector<Label> dateLabels(Graph* g, int element, const DateTimeScale& a, const Placement& at)
{
    std::vector<Label> out;
    PSH_TIME t = a.low;
    do {
        Value v;
        v.type = kTypeDateTime;
        v.time = t;
        v.has_date = t.year != PSH_TIME_NO_DATE;
        v.has_time = t.hour != PSH_TIME_NO_TIME;
        valueShareFormat(&v, g->text_records[element]);
        out.push_back({static_cast<long>(out.size()) + 1,
                       static_cast<double>(dateTimeToPos(a, at.from, at.to, &t)),
                       displayText(g, element, TextContext{}, valueDisplay(&v))});
    } while (out.size() < kMostDateLabels && nextDateTimeLabel(a, &t));
    return out;
}

/* The labels of an axis that holds values, numbers or date-times. */
std::vector<Label> axisValueLabels(const Pass& p, int axis, int element, const Placement& at, const char* format)
{
    if (p.dateAxis(axis))
        return dateLabels(p.g, element, axis == kValueAxis ? p.dates : p.xdates, at);
    return valueLabels(p.g, element, p.scale(axis), at, format);
}

/* The labels of the category axis: the middle of each group on bar and column graphs, evenly
 * from the start on area and line graphs. */
std::vector<Label> categoryLabels(const Pass& p, const Placement& at, double* step_out)
{
    const int C = p.slots();
    std::vector<Label> out;
    if (C == 0 || (p.g->categories.empty() && p.kind != kKindColumn && p.kind != kKindBar))
        return out;
    const long L = std::labs(at.to - at.from);
    const double dir = at.to >= at.from ? 1.0 : -1.0;
    double first, step;
    if (p.kind == kKindBar || p.kind == kKindColumn) {
        const BarLayout b = p.bars(L);
        step = barPitch(b);
        first = at.from + dir * (barGap(b) + step) / 2;
    } else if (C == 1) {
        step = 0;
        first = at.from + dir * L / 2.0;
    } else {
        step = static_cast<double>(L) / (C - 1);
        first = at.from;
    }
    *step_out = step;
    for (long c = 1; c <= C; ++c)
        out.push_back({c, first + dir * step * (c - 1), categoryText(p.g, c)});
    return out;
}

/* (from, to) of a tick at c by the tick style, side and length. */
void tickExtent(long style, long c, int side, long length, long* from, long* to)
{
    switch (style) {
    case 1:
        *from = side == 1 ? c - length : c;
        *to = side == 1 ? c : c + length;
        break;
    case 2:
        *from = side == -1 ? c - length : c;
        *to = side == -1 ? c : c + length;
        break;
    case 3:
        *from = c - length;
        *to = c + length;
        break;
    default:
        *from = *to = c;
        break;
    }
}

/* A line of an axis; on 3D bars and columns in model coordinates at the given depth. */
void line(Pass& p, long clicked, POINT a, POINT b, long style, long layer = kAxisLayer, long z = 0)
{
    if ((style & 0xFF) == kLineNone)
        return;
    auto e = std::make_unique<LineElement>(clicked, 0, 0, layer, a, b, style);
    e->style = &p.g->style;
    e->model = p.projected;
    e->za = e->zb = z;
    p.scene->add(std::move(e));
}

void tick(Pass& p, const Placement& at, long clicked, long along, long style, long length)
{
    if (!style)
        return;
    long from, to;
    tickExtent(style, at.axis_at, at.side, length, &from, &to);
    line(p, clicked, at.at(along, from), at.at(along, to + 1), 0);
}

/* The alignment codes of a vertical axis's labels by their rotation r (0 to 3599) and side code s
 * (2 left of the axis, 0 right of it). */
void verticalAlign(long r, long s, long* halign, long* vanchor)
{
    *halign = s;
    if (r == 0)
        *vanchor = 0;
    else if (r == 900)
        *halign = 1, *vanchor = s == 2 ? 1 : 0;
    else if (r == 2700)
        *halign = 1, *vanchor = s == 0 ? 1 : 0;
    else if (r <= 450)
        *vanchor = s == 2 ? 1 : 0;
    else if (r < 3150)
        *vanchor = 2;
    else
        *vanchor = s != 2 ? 1 : 0;
}

/* The alignment codes and the anchor's shift of a horizontal axis's labels by their escapement as
 * stored and the top flag f: a label turned a quarter is centred on its tick by half the widest
 * label's (turned) width. */
void horizontalAlign(long r, long f, long widest, long* halign, long* vanchor, long* shift)
{
    *shift = 0;
    if (r == 900) {
        *halign = f == 1 ? 0 : 2, *vanchor = 0, *shift = -widest / 2;
    } else if (r == 2700) {
        *halign = f == 1 ? 2 : 0, *vanchor = 0, *shift = widest / 2;
    } else if (r >= 1 && r <= 1800) {
        *halign = f == 1 ? 0 : 2, *vanchor = r > 450 ? 2 : f;
    } else if (r >= 1801 && r <= 3599) {
        *halign = f == 1 ? 2 : 0, *vanchor = r < 3150 ? 2 : f;
    } else {
        *halign = 1, *vanchor = f;
    }
}

/* The outline a turned label of a vertical axis keeps to: its band (left, width) over the label's
 * height h about the label at y, slanted along the text when that is not turned by quarters (the
 * side toward the axis moved by the band's width times the slope). */
std::vector<POINT> verticalLabelClip(long r, bool left_side, long left, long width, long h, long halign,
                                     long vanchor, long y)
{
    const long y0 = (r == 900 || r == 2700 || halign == 1) ? -h / 2 : vanchor == 1 ? -h : 0;
    std::vector<POINT> pts = {{left, y0}, {left + width, y0}, {left + width, y0 + h}, {left, y0 + h}, {left, y0}};
    if (r % 900 != 0) {
        const double t = r == 450 ? 1.0 : r == 3150 ? -1.0 : std::tan(r * 0.001745328888888889);
        if (std::fabs(t) > 0.0001) {
            const long d = std::lround(width * t);
            if (left_side)
                for (int i : {0, 3, 4})
                    pts[i].y += d;
            else
                for (int i : {1, 2})
                    pts[i].y -= d;
        }
    }
    for (POINT& pt : pts)
        pt.y += y;
    return pts;
}

/* The same for a label of a horizontal axis at x: a box w wide over the band (top, height), right
 * of the label when the text starts there, left of it when the text ends there, centred when it is
 * centred or turned a quarter; slanted text moves the edge away from the axis along its slope. */
std::vector<POINT> horizontalLabelClip(long r, bool top_side, long top, long height, long w, long halign, long x)
{
    const long x0 = (r == 900 || r == 2700 || halign == 1) ? -w / 2 : halign == 2 ? -w : 0;
    std::vector<POINT> pts = {{x0, top}, {x0 + w, top}, {x0 + w, top + height}, {x0, top + height}, {x0, top}};
    if (r % 900 != 0) {
        const double t = r == 450 ? 1.0 : r == 3150 ? -1.0 : std::tan(r * 0.001745328888888889);
        if (std::fabs(t) > 0.0001) {
            const long d = std::lround(height * t);
            if (top_side)
                for (int i : {0, 1, 4})
                    pts[i].x += d;
            else
                for (int i : {2, 3})
                    pts[i].x -= d;
        }
    }
    for (POINT& pt : pts)
        pt.x += x;
    return pts;
}

/* Draws one axis: its lines, the labels with their ticks and grid lines. */
void drawAxis(Pass& p, int axis, const Placement& at)
{
    const Axis& a = p.g->axes[axis];
    const long* s = a.settings;
    if ((s[kAxisPrimary] & 0xFF) == kLineNone)
        return;
    const bool values = axis == kValueAxis || p.kind == kKindScatter;
    const long type = axis == kValueAxis ? kObjValueAxis : kObjCategoryAxis;
    const long across = axis == kValueAxis ? kObjCategoryAxis : kObjValueAxis; /* the perpendicular axis */
    line(p, type, at.at(at.from, at.axis_at), at.at(at.to, at.axis_at), s[kAxisPrimary]);
    line(p, type, at.at(at.from, at.opposite), at.at(at.to, at.opposite), s[kAxisSecondary]);

    const AxisScale& v = p.scale(axis);
    if (values && v.minimum < 0 && v.maximum > 0 && v.scale_type == kScaleLinear) {
        const long zero = valueToPos(v, at.from, at.to, 0.0);
        line(p, across, at.at(zero, at.axis_at), at.at(zero, at.opposite), s[kAxisOrigin], kOriginLayer);
    }

    double category_step = 0;
    const int element = axis == kValueAxis ? kTextValueAxis : kTextCategoryAxis;
    const TextAttrs attrs = textAttrs(p.g, element);
    const std::vector<Label> labels = values ? axisValueLabels(p, axis, element, at, attrs.format.c_str())
                                             : categoryLabels(p, at, &category_step);
    if (labels.empty())
        return;
    const long rotation = ((attrs.font.lfEscapement % 3600) + 3600) % 3600;
    long widest = 0, tallest = 0;
    for (const Label& l : labels) {
        long w, h;
        textExtent(attrs, p.scene->ref, l.text, &w, &h);
        widest = std::max(widest, w);
        tallest = std::max(tallest, h);
    }
    const long every = s[kAxisEveryN] > 0 ? static_cast<int16_t>(s[kAxisEveryN]) : 1;
    const int n = v.divisions > 0 ? v.divisions : 5;
    const double spacing = values ? std::fabs(double(at.to - at.from)) / n : category_step;
    const long band = at.vertical ? p.layout.box[kBoxVertTexts].width : p.layout.box[kBoxHorzTexts].height;
    const long minor = values ? s[kAxisMinorDivs] : 0;

    for (const Label& l : labels) {
        const long pos = rnd(l.along);
        const bool shown = (l.index - 1) % every == 0;
        if (shown) {
            std::unique_ptr<TextElement> e;
            const long cat = values ? 0 : l.index, clicked = values ? type : kObjCategory;
            long halign, vanchor;
            if (at.vertical) {
                const bool left = at.side < 0;
                verticalAlign(rotation, left ? 2 : 0, &halign, &vanchor);
                const long h = rnd(spacing) * every;
                if (rotation == 0)
                    e = std::make_unique<TextElement>(clicked, 0, cat, -1, at.label_at, pos - tallest / 2,
                                                      RECT{left ? at.label_at - band : at.label_at, pos, band, h},
                                                      l.text, attrs, halign, vanchor);
                else {
                    e = std::make_unique<TextElement>(clicked, 0, cat, -1, at.label_at, pos, RECT{0, 0, -1, -1},
                                                      l.text, attrs, halign, vanchor);
                    e->clip = verticalLabelClip(rotation, left, left ? at.label_at - band : at.label_at, band,
                                                    rotation % 900 == 0 ? h : std::min(tallest, rnd(spacing)) * every,
                                                    halign, vanchor, pos);
                }
            } else {
                long shift;
                horizontalAlign(attrs.font.lfEscapement, at.side < 0 ? 1 : 0, widest, &halign, &vanchor, &shift);
                const long w = std::min(widest, rnd(spacing ? spacing : widest)) * every;
                e = std::make_unique<TextElement>(
                    clicked, 0, cat, -1, pos + shift, at.label_at,
                    rotation == 0 ? RECT{pos - w / 2, at.side < 0 ? at.label_at - band : at.label_at, w, band}
                                  : RECT{0, 0, -1, -1},
                    l.text, attrs, halign, vanchor);
                if (rotation != 0) {
                    /* one category has no spacing: its label keeps the widest label's room */
                    const long room = rnd(spacing ? spacing : widest);
                    const long cw = (rotation % 900 == 0 ? std::min(widest, room) : room) * every;
                    e->clip = horizontalLabelClip(rotation, at.side < 0,
                                                  at.side < 0 ? at.label_at - band : at.label_at, band, cw, halign,
                                                  pos);
                }
            }
            e->painter = type;
            e->model = p.projected;
            p.scene->add(std::move(e));
        }
        if (shown || values)
            tick(p, at, type, pos, s[kAxisMajorTicStyle], p.major_tick);
        const bool inside = at.vertical ? pos < at.from : pos > at.from;
        if (inside || !values)
            if (pos != at.from)
                line(p, type, at.at(pos, at.axis_at), at.at(pos, at.opposite), s[kAxisMajorGrid], kAxisLayer,
                     p.projected ? p.depth() : 0);
        if (values && minor >= 1) {
            /* minor ticks toward the next division; a decade of a logarithmic axis also gets the
             * eight ticks of 2 to 9 times its start */
            const double step = (at.to - at.from) / static_cast<double>(n) / minor;
            const bool decades = v.scale_type == kScaleLog10;
            for (long i = 1; i <= minor; ++i) {
                const double from = l.along + (i - 1) * step, to = l.along + i * step;
                if (at.vertical ? rnd(to) < at.to : rnd(to) > at.to)
                    break;
                for (int k = 2; decades && k <= 9; ++k) {
                    const double d = (to - from) * std::log10(double(k));
                    tick(p, at, type,
                         rnd(from) + static_cast<long>(d < 0 ? -std::floor(-d + 0.5) : std::floor(d + 0.5)),
                         s[kAxisMinorTicStyle], p.minor_tick);
                }
                if (i == minor)
                    break;
                const long m = rnd(to);
                tick(p, at, type, m, s[kAxisMinorTicStyle], p.minor_tick);
                line(p, type, at.at(m, at.axis_at), at.at(m, at.opposite), s[kAxisMinorGrid], kAxisLayer,
                     p.projected ? p.depth() : 0);
            }
        }
    }
}

/* The side tests of 3D graphs: the vertical axis stands at the right when the view is turned so
 * that the right side shows, the floor at the top when the box is seen from below. */
}  // namespace

bool rightSideShows(const Pass& p)
{
    if (!p.projected || p.kind == kKindPie || static_cast<int16_t>(p.g->settings[kSetRotation]) <= 0)
        return false;
    const long x = p.g->width - p.g->margin_x, y = p.g->height / 2, d = p.depth() - 2;
    return p.scene->projection.project({x, y, d}).x <= p.scene->projection.project({x, y, 0}).x;
}

namespace {

bool rightSide(const Pass& p) { return rightSideShows(p); }

}  // namespace

bool topSideShows(const Pass& p)
{
    if (!p.projected || p.kind == kKindPie || static_cast<int16_t>(p.g->settings[kSetElevation]) >= 0)
        return false;
    const long x = p.g->width / 2, y = p.g->margin_y, d = p.depth() - 2;
    return p.scene->projection.project({x, y, d}).y >= p.scene->projection.project({x, y, 0}).y;
}

namespace {

bool topSide(const Pass& p) { return topSideShows(p); }

Placement vertical(const Pass& p)
{
    const Box& plot = p.plot();
    const long T = 3 * p.major_tick / 2;
    if (rightSide(p))
        return {true, plot.bottom(), plot.top, plot.right(), plot.left, plot.right() + T, +1};
    return {true, plot.bottom(), plot.top, plot.left, plot.right(), plot.left - T, -1};
}

Placement horizontal(const Pass& p)
{
    const Box& plot = p.plot();
    const long T = 3 * p.major_tick / 2;
    if (topSide(p))
        return {false, plot.left, plot.right(), plot.top, plot.bottom(), plot.top - T, -1};
    return {false, plot.left, plot.right(), plot.bottom(), plot.top, plot.bottom() + T, +1};
}

/* A line along the depth of a 3D graph's box. */
void depthLine(Pass& p, long clicked, Point3 a, Point3 b, long style)
{
    if ((style & 0xFF) == kLineNone)
        return;
    auto e = std::make_unique<LineElement>(clicked, 0, 0, kAxisLayer, POINT{a.x, a.y}, POINT{b.x, b.y}, style);
    e->style = &p.g->style;
    e->model = true;
    e->za = a.z;
    e->zb = b.z;
    p.scene->add(std::move(e));
}

/* A wall of the axis: filled in the shade style first when the axis shades its back edge, then
 * outlined in the axis's frame style. */
void wall(Pass& p, const Axis& axis, const Point3 (&corners)[4])
{
    const long* s = axis.settings;
    if ((s[kAxisPrimary] & 0xFF) == kLineNone || (s[kAxisFrameLine] & 0xFF) == kLineNone)
        return;
    if (s[kAxisShadeBackEdge])
        p.scene->add(std::make_unique<WallElement>(corners, true, 0))->style = &p.g->style;
    p.scene->add(std::make_unique<WallElement>(corners, false, s[kAxisFrameLine]))->style = &p.g->style;
}

}  // namespace

long drawAxesBack(Pass& p)
{
    if (!p.projected || p.kind == kKindPie)
        return 0;
    const Box& plot = p.plot();
    const long left = plot.left, right = plot.right(), top = plot.top, bottom = plot.bottom(), D = p.depth();
    const bool right_side = rightSide(p), top_side = topSide(p);
    const bool bar = p.kind == kKindBar;
    const Axis& series = p.g->axes[0];
    const Axis& horizontal = p.g->axes[bar ? kValueAxis : kCategoryAxis];
    const Axis& vertical = p.g->axes[bar ? kCategoryAxis : kValueAxis];
    const long floor = top_side ? top : bottom, ceiling = top_side ? bottom : top;
    const long edge = right_side ? right : left, opposite = right_side ? left : right;

    wall(p, series, {{left, top, D}, {right, top, D}, {right, bottom, D}, {left, bottom, D}});
    if ((series.settings[kAxisPrimary] & 0xFF) != kLineNone) {
        depthLine(p, kObjSeriesAxis, {edge, floor, 0}, {edge, floor, D}, series.settings[kAxisPrimary]);
        depthLine(p, kObjSeriesAxis, {edge, ceiling, 0}, {edge, ceiling, D}, series.settings[kAxisSecondary]);
    }
    wall(p, horizontal, {{left, floor, D}, {right, floor, D}, {right, floor, 0}, {left, floor, 0}});
    wall(p, vertical, {{edge, top, 0}, {edge, top, D}, {edge, bottom, D}, {edge, bottom, 0}});

    const long grid = series.settings[kAxisMajorGrid];
    const long count = static_cast<long>(p.g->series.size());
    if ((grid & 0xFF) == kLineNone || count == 0)
        return 1;
    const bool on_side = (vertical.settings[kAxisFrameLine] & 0xFF) != kLineNone;
    const bool on_floor = (horizontal.settings[kAxisFrameLine] & 0xFF) != kLineNone;
    const double step = static_cast<double>(D) / (count + 1);
    for (long k = 1; k <= count; ++k) {
        const long z = rnd(k * step);
        if (z <= 0 || z > D)
            continue;
        if (on_floor)
            depthLine(p, kObjSeriesAxis, {edge, floor, z}, {opposite, floor, z}, grid);
        if (on_side)
            depthLine(p, kObjSeriesAxis, {edge, floor, z}, {edge, ceiling, z}, grid);
    }
    return 0;
}

void axisTextExtent(Pass& p, int axis, long* width, long* height)
{
    *width = *height = 0;
    if ((p.g->axes[axis].settings[kAxisPrimary] & 0xFF) == kLineNone)
        return;
    if (axis == kSeriesAxis) {
        const TextAttrs attrs = textAttrs(p.g, kTextSeriesAxis);
        for (long i = 1; i <= static_cast<long>(p.g->series.size()); ++i) {
            long w, h;
            textExtent(attrs, p.scene->ref, seriesText(p.g, i), &w, &h);
            *width = std::max(*width, w);
            *height = std::max(*height, h);
        }
        return;
    }
    const bool horizontal_values = p.kind == kKindBar;
    Placement at = (axis == kValueAxis) != horizontal_values ? vertical(p) : horizontal(p);
    double step = 0;
    const bool values = axis == kValueAxis || p.kind == kKindScatter;
    const int element = axis == kValueAxis ? kTextValueAxis : kTextCategoryAxis;
    const TextAttrs attrs = textAttrs(p.g, element);
    const std::vector<Label> labels = values ? axisValueLabels(p, axis, element, at, attrs.format.c_str())
                                             : categoryLabels(p, at, &step);
    for (const Label& l : labels) {
        long w, h;
        textExtent(attrs, p.scene->ref, l.text, &w, &h);
        *width = std::max(*width, w);
        *height = std::max(*height, h);
    }
}

/* The series names of a 3D graph along the depth at the right edge of the floor (the left when the
 * right side shows), one row step apart from the front, overlay series in the front rows. */
void drawSeriesAxis(Pass& p)
{
    const Axis& axis = p.g->axes[kSeriesAxis];
    if (!p.projected || (axis.settings[kAxisPrimary] & 0xFF) == kLineNone || p.g->series.empty())
        return;
    const Box& plot = p.plot();
    const long T = 3 * p.major_tick / 2;
    const bool left = rightSide(p);
    const long x = left ? plot.left - T : plot.right() + T, y = topSide(p) ? plot.top : plot.bottom();
    const TextAttrs attrs = textAttrs(p.g, kTextSeriesAxis);
    long tallest = 0, w, h;
    for (long i = 1; i <= static_cast<long>(p.g->series.size()); ++i) {
        textExtent(attrs, p.scene->ref, seriesText(p.g, i), &w, &h);
        tallest = std::max(tallest, h);
    }
    const long count = static_cast<long>(p.g->series.size());
    const long every = axis.settings[kAxisEveryN] > 0 ? static_cast<int16_t>(axis.settings[kAxisEveryN]) : 1;
    const double step = static_cast<double>(p.depth()) / (count + 1);
    double depth = step;
    const bool overlays_first = p.kind != kKindLine && p.kind != kKindScatter;
    for (int run = overlays_first ? 0 : 1; run < 2; ++run) {
        long considered = 0;
        for (long i = 1; i <= count; ++i) {
            const Series& s = p.g->series[i - 1];
            if (overlays_first && (s.overlay != 0) != (run == 0))
                continue;
            if (considered++ % every != 0)
                continue;
            auto e = std::make_unique<TextElement>(kObjSeries, i, 0, -1, x, y - tallest / 2, RECT{0, 0, -1, -1},
                                                   seriesText(p.g, i), attrs, left ? 2 : 0, 0);
            e->painter = kObjSeriesAxis;
            e->model = true;
            e->z = rnd(depth);
            p.scene->add(std::move(e));
            if (const long style = axis.settings[kAxisMajorTicStyle]) {
                long from, to;
                tickExtent(style, left ? plot.left : plot.right(), left ? -1 : 1, p.major_tick, &from, &to);
                depthLine(p, kObjSeriesAxis, {from, y, rnd(depth)}, {to, y, rnd(depth)}, 0);
            }
            depth += step;
        }
    }
}

long drawAxesFront(Pass& p)
{
    if (p.kind == kKindPie)
        return 0;
    drawSeriesAxis(p);
    const bool bar = p.kind == kKindBar;
    drawAxis(p, bar ? kValueAxis : kCategoryAxis, horizontal(p));
    drawAxis(p, bar ? kCategoryAxis : kValueAxis, vertical(p));
    return 0;
}

}  // namespace qw::graph
