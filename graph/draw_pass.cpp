/* The draw pass of a graph: the type's flags and the value axis scaled for the data; the texts
 * measured for the layout, the title shrunk to fit when its size is automatic; then the
 * background, the title and the axis labels, the legend, the elements of the graph's type with
 * the axes and the overlay lines, and every shape painted in layer order. After a layout without
 * room only the background, the title and the legend are drawn. */
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "graph/elements.h"
#include "graph/expression_anchor.h"
#include "graph/layout.h"

namespace qw::graph {
namespace {

// All the font shrinking loops stop at this magnitude, so a text that can never fit still ends its
// loop; a font already this small is left as it is.
constexpr int kMinFontHeight = 4;

/* The smallest and largest value to scale the value axis for: the data points, or on stacked
 * graphs the running sums of each category's positive and negative values. */
void dataRange(const Pass& p, double* low, double* high, bool x)
{
    *low = DBL_MAX;
    *high = -DBL_MAX;
    const Graph* g = p.g;
    // The running sums start at 0, so a stacked range takes in zero as soon as there is one
    // category. Values 5, -2 and 3 in one category give a low of -2 and a high of 8. Overlay
    // series are left out here, while the other branch counts them.
    if (p.stacked) {
        for (int c = 1; c <= p.slots(); ++c) {
            double positive = 0, negative = 0;
            for (const Series& s : g->series) {
                double v;
                if (s.overlay || static_cast<int>(s.items.size()) < c || s.items[c - 1].null)
                    continue;
                // A value that is not a number counts as its category's 1-based number, so the
                // third category adds 3.
                if (!valueNumber(s.items[c - 1].y, &v))
                    v = c;
                (v < 0 ? negative : positive) += v;
            }
            *low = std::min(*low, negative);
            *high = std::max(*high, positive);
        }
    } else {
        for (const Series& s : g->series)
            for (const Item& item : s.items) {
                double v;
                // Here a value that is not a number is skipped, not replaced as in the stacked
                // sums.
                if (!item.null && valueNumber(x ? item.x : item.y, &v)) {
                    *low = std::min(*low, v);
                    *high = std::max(*high, v);
                }
            }
    }
    // With no usable value the two limits still hold their crossed starting values; both become 0
    // so that the scaling gets a valid range.
    if (*low > *high)
        *low = *high = 0;
}

/* An axis scaled for data from low to high with its own settings. */
AxisScale axisScale(const Axis& axis, double low, double high)
{
    AxisScale a;
    a.automatic = axis.settings[kAxisAutoScale] != 0;
    a.scale_type = axis.settings[kAxisScaleType];
    a.minimum = axis.minimum;
    a.maximum = axis.maximum;
    a.round_to = axis.round_to;
    a.major_divisions = static_cast<int>(axis.settings[kAxisMajorDivs]);
    a.minor_divisions = static_cast<int>(axis.settings[kAxisMinorDivs]);
    // The fields above carry the axis's own settings in, and the scale is completed in place from
    // them and the data range, so they must be set before this call.
    scaleAxis(&a, low, high);
    return a;
}

/* Measures a text with automatic size, moving its font height toward 0 while it is wider than the
 * room and the height's magnitude exceeds 4. */
long fitWidth(TextAttrs* attrs, HDC dc, const std::string& text, long room, long* width, long* height)
{
    // A failed first measurement is returned at once, with the font unchanged. Otherwise the
    // caller's attributes keep the reduced height and must be the ones used to draw the text, or
    // it will not match the size reported here.
    long r = textExtent(*attrs, dc, text, width, height);
    if (r != 0 || !attrs->autosize)
        return r;
    while (*width > room && std::labs(attrs->font.lfHeight) > kMinFontHeight) {
        // The step keeps the sign, because GDI reads a negative height as character height and a
        // positive one as cell height: -12 goes to -11, and 12 to 11.
        attrs->font.lfHeight += attrs->font.lfHeight > 0 ? -1 : 1;
        textExtent(*attrs, dc, text, width, height);
    }
    return 0;
}

/* A text element centred by its own alignment in a layout rectangle. */
void addText(Pass& p, long type, const Box& box, const std::string& text, const TextAttrs& attrs)
{
    if (text.empty())
        return;
    long x = box.left, y = box.top;
    // The anchor starts at the box's corner and is moved by the alignment; if that fails, the text
    // is left out without an error to the caller.
    if (textAnchor(attrs, p.scene->ref, text, box.width, box.height, &x, &y) != 0)
        return;
    // The RECT carries width and height in its right and bottom members, as TextElement expects,
    // not the far edges.
    auto e = std::make_unique<TextElement>(type, 0, 0, -1, x, y, RECT{box.left, box.top, box.width, box.height},
                                           text, attrs, 88, 88);
    p.scene->add(std::move(e));
}

// Projection is tested before stacking, so a projected stacked graph goes to the 3D layout and
// p.stacked is left for that function to read.
long layoutData(Pass& p)
{
    switch (p.kind) {
    case kKindBar:
        return p.projected ? layoutBars3D(p) : p.stacked ? layoutStackedBars(p) : layoutBars(p);
    case kKindColumn:
        return p.projected ? layoutColumns3D(p) : p.stacked ? layoutStackedColumns(p) : layoutColumns(p);
    case kKindLine:
        return p.projected ? layoutLines3D(p) : layoutLines(p, 0);
    case kKindArea:
        return p.projected ? layoutArea3D(p) : layoutArea(p);
    case kKindPie:
        return p.projected ? layoutPie3D(p) : layoutPie(p);
    case kKindScatter:
        return layoutScatter(p);
    default:
        return 0;
    }
}

}  // namespace

// Prepares the pass for one graph. The graph pointer, the kind and the stacked flag have to be set
// before dataRange runs, since it reads them both directly and through slots().
void Pass::begin(Graph* graph, Scene* s)
{
    g = graph;
    scene = s;
    type = g->settings[kSetType];
    kind = drawKind(type);
    three_d = g->three_d != 0;
    objects_3d = g->objects_3d != 0;
    stacked = g->stacked != 0;
    projected = three_d;
    pie_labels = textAttrs(g, kTextPie);
    // Integer division: a height of 400 gives ticks of 5 and 2, and a height below 75 gives a
    // major tick of 0.
    major_tick = g->height / 75;
    minor_tick = g->height / 150;
    double low, high;
    dataRange(*this, &low, &high, false);
    values = axisScale(g->axes[2], low, high);
    // The date scale is tried only for date-time values, and the flag is set only if that scaling
    // succeeds; otherwise positions come from the numeric scale built just above.
    value_dates = g->settings[kSetValueType] == kTypeDateTime && scaleGraphDateTimeAxis(g, 2, &dates) == 0;
    // Only scatter graphs place points by a numeric x value, so only they scale axis 1 from the
    // data.
    if (kind == kKindScatter) {
        dataRange(*this, &low, &high, true);
        xvalues = axisScale(g->axes[1], low, high);
        x_dates = g->settings[kSetCategoryType] == kTypeDateTime && scaleGraphDateTimeAxis(g, 1, &xdates) == 0;
    }
}

// For a date-time value on a date axis this can return true with the number at 0. The number is
// then no position; valuePos reads the time from the value itself, so pass it the same value and
// the same x flag.
bool Pass::hasValue(const Value& v, double* number, bool x) const
{
    if (valueNumber(v, number))
        return true;
    *number = 0;
    return v.type == kTypeDateTime && dateAxis(x ? 1 : 2);
}

long Pass::valuePos(const Value& v, double number, long from, long to, bool x) const
{
    // The date test comes first because the number given for a date-time value may be just the 0
    // set by hasValue.
    if (v.type == kTypeDateTime && dateAxis(x ? 1 : 2))
        return dateTimeToPos(x ? xdates : dates, from, to, &v.time);
    return valueToPos(x ? xvalues : values, from, to, number);
}

// The reference points into this Pass and must not outlive it. Any axis number other than 2
// selects the horizontal scale.
const AxisScale& Pass::scale(int axis) const
{
    if (axis == 2)
        return value_dates ? static_cast<const AxisScale&>(dates) : values;
    return x_dates ? static_cast<const AxisScale&>(xdates) : xvalues;
}

// The longest of the category list and all the series decides: 4 categories and a series of 6
// items make 6 slots, so items without a category still get room.
int Pass::slots() const
{
    int n = static_cast<int>(g->categories.size());
    for (const Series& s : g->series)
        n = std::max(n, static_cast<int>(s.items.size()));
    return n;
}

BarLayout Pass::bars(double length) const
{
    BarLayout b;
    b.length = length;
    b.slots = slots();
    int k = 0;
    // Overlay series are drawn as lines and take no share of a slot's width. The count is then
    // held at 1 or more, even if every series is an overlay.
    for (const Series& s : g->series)
        k += s.overlay ? 0 : 1;
    b.series = std::max(k, 1);
    b.objects_3d = objects_3d;
    b.stacked_or_3d = stacked || three_d;
    // The settings are percentages, so 25 becomes 0.25; 3D objects ignore the overlap setting.
    b.overlap = objects_3d ? 0.0 : g->settings[kSetOverlap] / 100.0;
    b.gap = g->settings[kSetGap] / 100.0;
    return b;
}

double Pass::depthFraction() const
{
    const long percent = g->settings[kSetDepth];
    // Zero or a negative setting means full depth. Others are held between 0.1 and 5: 50 gives
    // 0.5, 5 gives 0.1 and 800 gives 5.
    return percent <= 0 ? 1.0 : std::clamp(percent / 100.0, 0.1, 5.0);
}

long Pass::depth() const
{
    // Rounded to whole pixels: a width of 33 at 50 percent is 16.5, which becomes 17. The box is
    // filled by layoutGraph, so this is meaningful only after the layout.
    return static_cast<long>(std::trunc(layout.box[kBoxHorzTexts].width * depthFraction() + 0.5));
}

double Pass::depthLength(bool column) const
{
    // Unlike depth(), this is not rounded, and it takes its length from the plot's width when the
    // graph is not a column graph.
    return column ? (layout.box[kBoxHorzTexts].width - 2) * depthFraction() : plot().width * depthFraction();
}

// Bars grow from zero where the scale contains it, else from the end nearest to zero: a scale of
// 10 to 50 gives from, and one of -50 to -10 gives to. A date scale has no zero and uses from.
long Pass::baseLine(long from, long to) const
{
    if (value_dates)
        return from;
    if (values.minimum <= 0 && values.maximum >= 0)
        return valueToPos(values, from, to, 0.0);
    return values.maximum >= 0 ? from : to;
}

// Returns the layout's result; a nonzero one still leaves a painted picture, but without axes and
// data. Measuring uses ref and the background goes to dc. The steps depend on each other: scale,
// measure, lay out, project, add elements, then order and paint.
long drawGraph(Graph* g, Scene* scene, HDC ref, HDC dc, Layout* layout)
{
    scene->clear();
    scene->ref = ref;
    scene->dc = dc;
    const TextPass texts;
    Pass p;
    p.begin(g, scene);
    const long W = g->width, H = g->height;
    // Eight percent of each side, rounded to the nearest pixel: a width of 640 gives 51.
    g->margin_x = static_cast<long>(std::trunc(0.5 + 0.08 * W));
    g->margin_y = static_cast<long>(std::trunc(0.5 + 0.08 * H));

    TextAttrs general = textAttrs(g, 0);
    {
        const HFONT font = CreateFontIndirectA(&general.font);
        const HGDIOBJ old = SelectObject(ref, font);
        TEXTMETRICA tm{};
        GetTextMetricsA(ref, &tm);
        // The old font goes back in before the deletion, because GDI must not delete a font that
        // is still selected into a device context.
        SelectObject(ref, old);
        DeleteObject(font);
        p.cw = tm.tmAveCharWidth;
        p.ch = tm.tmHeight;
    }

    LayoutInput in;
    in.width = W;
    in.height = H;
    in.cw = p.cw;
    in.ch = p.ch;
    in.kind = p.kind;
    in.three_d = p.three_d;
    in.objects_3d = p.objects_3d;
    // The plot's length is not known before the layout, so only the counts, flags and fractions of
    // this record carry meaning here.
    in.object_bars = p.bars(0);

    TextAttrs title = textAttrs(g, kTextTitle);
    const std::string title_text = displayText(g, kTextTitle, {}, g->title);
    long w, h;
    // The room leaves one average character free on each side. If the title cannot be measured,
    // four fifths of the general text height is reserved: 16 for a height of 20.
    in.title_height = fitWidth(&title, ref, title_text, W - 2 * p.cw, &w, &h) == 0 ? h : 4 * p.ch / 5;

    in.legend_position = g->settings[kSetLegend];
    in.legend_shown = legendShown(g);
    // A pie's legend has an entry per category, the other kinds one per series.
    in.legend_entries = p.kind == kKindPie ? static_cast<long>(g->categories.size())
                                           : static_cast<long>(g->series.size());
    if (in.legend_shown)
        legendTextExtent(p, &in.legend_width, &in.legend_height);

    const bool bar = p.kind == kKindBar;
    const std::string series_label = displayText(g, kTextSeriesLabel, {}, g->axes[0].label);
    // Bars lie on their side, so the value axis (2) runs horizontally and the category axis (1)
    // vertically; the texts, labels and object codes below are swapped to match.
    const int horizontal_axis = bar ? 2 : 1, vertical_axis = bar ? 1 : 2;
    // One and a half major ticks in whole pixels: a tick of 5 gives 7.
    const long T = 3 * p.major_tick / 2;
    in.tick_horz = in.tick_vert = T;
    if (p.kind != kKindPie) {
        axisTextExtent(p, horizontal_axis, &w, &h);
        in.horz_texts = h;
        axisTextExtent(p, vertical_axis, &w, &h);
        in.vert_texts = w;
        if (p.three_d) {
            /* the series names along the depth, and the series axis's title beside them */
            in.tick_series = T;
            axisTextExtent(p, 0, &w, &h);
            in.series_texts = w;
            if (textExtent(textAttrs(g, kTextSeriesLabel), ref, series_label, &w, &h) == 0)
                in.series_label = w;
        }
    }
    const int horizontal_label = bar ? kTextValueLabel : kTextCategoryLabel;
    const int vertical_label = bar ? kTextCategoryLabel : kTextValueLabel;
    // These are copies, so shrinking them lasts for this pass and leaves the graph's own settings
    // alone.
    TextAttrs hl = textAttrs(g, horizontal_label), vl = textAttrs(g, vertical_label);
    const std::string horizontal_text = displayText(g, horizontal_label, {}, g->axes[horizontal_axis].label);
    const std::string vertical_text = displayText(g, vertical_label, {}, g->axes[vertical_axis].label);
    if (textExtent(hl, ref, horizontal_text, &w, &h) == 0)
        in.horz_label = h;
    if (textExtent(vl, ref, vertical_text, &w, &h) == 0)
        in.vert_label = w;
    /* a rotated vertical label with automatic size shrinks until it fits the body's height */
    const long e = vl.font.lfEscapement;
    // Escapement is in tenths of a degree, so these are the quarter turns, where the text's length
    // is its height h. That h comes from the measurement just above, so no other textExtent call
    // may come between.
    if (vl.autosize && (e == 900 || e == 2700)) {
        // What the title and the gaps leave of the height: with H 400, ch 15 and a title of 20, it
        // is 400 - 10 - 28 - 5 = 357.
        const long room = H - 2 * (p.ch / 3) - (p.ch / 3 + in.title_height + p.ch / 5) - p.ch / 3;
        while (h > room && std::labs(vl.font.lfHeight) > kMinFontHeight) {
            vl.font.lfHeight += vl.font.lfHeight > 0 ? -1 : 1;
            textExtent(vl, ref, vertical_text, &w, &h);
            in.vert_label = w;
        }
    }

    long result;
    if (p.kind == kKindPie) {
        /* labels of automatic size shrink while wider than a quarter of the body */
        pieLabelExtent(p, &in.pie_label_width, &in.pie_label_height);
        // The first layout is needed to learn the body's width; if the labels shrink, a second one
        // uses their new size. The font is reduced in p.pie_labels itself, so later steps of the
        // pass see the same size.
        result = layoutGraph(in, &p.layout);
        const long quarter = p.layout.box[kBoxBody].width / 4;
        if (p.pie_labels.autosize && in.pie_label_width > quarter) {
            while (in.pie_label_width > quarter && std::labs(p.pie_labels.font.lfHeight) > kMinFontHeight) {
                p.pie_labels.font.lfHeight += p.pie_labels.font.lfHeight > 0 ? -1 : 1;
                pieLabelExtent(p, &in.pie_label_width, &in.pie_label_height);
            }
            result = layoutGraph(in, &p.layout);
        }
    } else {
        result = layoutGraph(in, &p.layout);
    }
    if (p.projected) {
        const Box& body = p.layout.box[kBoxBody];
        ViewSettings view;
        view.width = body.width;
        view.height = body.height;
        /* a pie turns about the middle of its own depth, the others about the middle of their box */
        view.depth = p.kind == kKindPie ? std::trunc(2 * p.depthFraction() * (p.layout.size / 2)) : p.depth();
        view.cx = p.layout.center_x;
        view.cy = p.layout.center_y;
        view.elevation = static_cast<int16_t>(g->settings[kSetElevation]);
        view.rotation = static_cast<int16_t>(g->settings[kSetRotation]);
        // The perspective is never passed on below 1.
        view.perspective = std::max<int16_t>(1, static_cast<int16_t>(g->settings[kSetPerspective]));
        view.fit = p.kind != kKindPie;
        scene->projection.setup(view);
        if (result == 0 && p.kind != kKindPie && rightSideShows(p)) {
            /* the vertical axis block moves to the right of the plot, which starts at the body's left */
            Box* r = p.layout.box;
            // The plot's left edge lands one tick length from the body's left: with the body at
            // 10, a tick of 7 and the plot at 60, all three boxes move by 43 and the plot starts
            // at 17.
            const long shift = r[kBoxPlot].left - (body.left + in.tick_vert);
            for (int i : {kBoxPlot, kBoxHorzTexts, kBoxHorzLabel})
                r[i].left -= shift;
            // Read after the plot has moved, so the texts touch its new right edge and the label
            // follows them.
            r[kBoxVertTexts].left = r[kBoxPlot].right();
            r[kBoxVertLabel].left = r[kBoxVertTexts].right();
            p.layout.center_x = r[kBoxPlot].left + r[kBoxPlot].width / 2;
            // Moving the plot moves the centre of the view, so the projection must be set up again
            // before anything is tested or drawn with it.
            view.cx = p.layout.center_x;
            scene->projection.setup(view);
        }
        if (result == 0 && p.kind != kKindPie && topSideShows(p)) {
            /* the horizontal axis title and texts move over the plot, which starts under them */
            Box* r = p.layout.box;
            // The label must take the plot's old top before the plot is moved down, and each box
            // then stacks on the one before. With the plot at 50, a label of 12 and texts of 15,
            // the plot ends up at 77.
            r[kBoxHorzLabel].top = r[kBoxPlot].top;
            r[kBoxHorzTexts].top = r[kBoxHorzLabel].bottom();
            r[kBoxPlot].top = r[kBoxHorzTexts].bottom();
            for (int i : {kBoxVertLabel, kBoxVertTexts, kBoxSeriesLabel, kBoxSeriesTexts})
                r[i].top = r[kBoxPlot].top;
            p.layout.center_y = r[kBoxPlot].top + r[kBoxPlot].height / 2;
            view.cy = p.layout.center_y;
            scene->projection.setup(view);
        }
    }

    // The background goes first, since painting it after the shapes would cover them.
    fillRect(scene->cache, g->style, dc, 0, 0, W, H, g->settings[kSetBorder] != 0);
    addText(p, kObjTitle, p.layout.box[kBoxTitle], title_text, title);
    if (result == 0 && p.kind != kKindPie) {
        long fw, fh;
        // The horizontal label can shrink only now, when its box has a width; the layout reserved
        // the height of the unshrunk text. The vertical label was already reduced before the
        // layout.
        fitWidth(&hl, ref, horizontal_text, p.layout.box[kBoxHorzLabel].width, &fw, &fh);
        addText(p, bar ? kObjValueLabel : kObjCategoryLabel, p.layout.box[kBoxHorzLabel], horizontal_text, hl);
        addText(p, bar ? kObjCategoryLabel : kObjValueLabel, p.layout.box[kBoxVertLabel], vertical_text, vl);
        if (p.three_d)
            addText(p, kObjSeriesLabel, p.layout.box[kBoxSeriesLabel], series_label,
                    textAttrs(g, kTextSeriesLabel));
    }
    if (in.legend_shown)
        layoutLegend(p);
    if (result == 0 && p.kind == kKindPie) {
        p.projected ? layoutPie3D(p) : layoutPie(p);
    } else if (result == 0) {
        // Flat lines and scatter points are laid out after the front part of the axes, all other
        // kinds before it.
        const bool axes_first = (p.kind == kKindLine && !p.projected) || p.kind == kKindScatter;
        drawAxesBack(p);
        if (axes_first)
            drawAxesFront(p);
        layoutData(p);
        if (!axes_first)
            drawAxesFront(p);
        // Overlay series of bar, column and area graphs are added last, as lines over the data.
        // Bars need their own versions because their value axis is horizontal.
        if (p.projected) {
            if (p.kind == kKindBar)
                layoutBarOverlayLines3D(p);
            else if (p.kind == kKindColumn || p.kind == kKindArea)
                layoutLines3D(p, 1);
        } else if (p.kind == kKindBar)
            layoutBarOverlayLines(p);
        else if (p.kind == kKindColumn || p.kind == kKindArea)
            layoutLines(p, 1);
    }
    /* the anchor lives for one pass, unless a host borrowed it */
    anchorDestroy(g);
    // The order is built from the elements present at this moment, so everything must have been
    // added before this call, and painting must follow it.
    scene->buildOrder();
    scene->paint();
    // The layout is optional for the caller; it is copied out even when the result reports a
    // failure.
    if (layout)
        *layout = p.layout;
    return result;
}

}  // namespace qw::graph
