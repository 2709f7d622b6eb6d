/* The legend: one entry per series (per category on pies), each a swatch that looks like the
 * series' mark and its text, inside a framed box. Overlay series, drawn as lines, are listed first
 * on area, bar and column graphs. */
#include <cmath>

#include "graph/elements.h"
#include "graph/expression_anchor.h"
#include "graph/layout.h"

namespace qw::graph {
namespace {

constexpr long kLegendLayer = 99999;
// Compared with the pass's type and not its kind, so a type that draws as kKindLine under another
// number does not count as a line here.
constexpr long kLineType = 11;

struct Entry {
    // Indexes the graph's series or categories after subtracting 1. It is not the row in the
    // legend, since overlay series are moved to the front.
    long number; /* series or category, 1-based */
    std::string text;
};

// Both the measuring and the drawing of the legend take their texts from here, so the room
// reserved fits the same strings. An empty label falls back to the category's value or the series'
// name.
std::vector<Entry> entries(const Pass& p)
{
    std::vector<Entry> out;
    Graph* g = p.g;
    if (p.kind == kKindPie) {
        for (size_t c = 0; c < g->categories.size(); ++c) {
            Category& cat = g->categories[c];
            TextContext at;
            at.category = static_cast<long>(c) + 1;
            out.push_back({at.category, displayText(g, kTextLegend, at,
                                                    cat.label.empty() ? valueDisplay(&cat.value) : cat.label)});
        }
        return out;
    }
    // Pass 0 takes the overlay series and pass 1 the rest: A, B (overlay), C come out as B, A, C
    // with numbers 2, 1, 3. Other kinds run pass 1 alone with the filter off, so a series is still
    // listed once.
    const bool two_passes = p.kind == kKindArea || p.kind == kKindBar || p.kind == kKindColumn;
    for (int pass = two_passes ? 0 : 1; pass < 2; ++pass)
        for (size_t i = 0; i < g->series.size(); ++i) {
            const Series& s = g->series[i];
            if (two_passes && (s.overlay != 0) != (pass == 0))
                continue;
            TextContext at;
            at.series = static_cast<long>(i) + 1;
            out.push_back({at.series, displayText(g, kTextLegend, at, s.label.empty() ? s.name : s.label)});
        }
    return out;
}

}  // namespace

// Holds the same conditions under which layoutLegend draws; keep them in step, or room is reserved
// for a legend that is not drawn.
bool legendShown(const Graph* g)
{
    if (!g->settings[kSetLegend])
        return false;
    return drawKind(g->settings[kSetType]) == kKindPie ? !g->categories.empty() : g->series.size() >= 2;
}

// The two maxima are independent and may come from different entries. A failed measurement gives
// -1 and leaves the maxima found so far.
long legendTextExtent(Pass& p, long* width, long* height)
{
    *width = *height = 0;
    if (!p.g->settings[kSetLegend])
        return 1;
    const TextAttrs attrs = textAttrs(p.g, kTextLegend);
    for (const Entry& e : entries(p)) {
        long w, h;
        if (measureText(attrs, p.scene->ref, e.text, &w, &h) < 0)
            return -1;
        *width = std::max(*width, w);
        *height = std::max(*height, h);
    }
    return 0;
}

// Needs the legend rectangle from layoutGraph. The early returns add nothing to the scene, and
// they also keep the entry count above zero for the divisions by n below.
long layoutLegend(Pass& p)
{
    const Graph* g = p.g;
    const long position = g->settings[kSetLegend];
    if (!position)
        return 1;
    if (p.kind == kKindPie && g->categories.empty())
        return 2;
    if (p.kind != kKindPie && g->series.size() < 2)
        return 3;
    std::vector<Entry> list = entries(p);
    const Box& L = p.layout.box[kBoxLegend];
    long h = g->height / 25, w = g->width / 25;
    if (p.kind == kKindScatter || p.type == kLineType) {
        h = h * 7 / 8;
        w = w * 7 / 8;
    }
    // The side margin follows the graph's width, the vertical one the legend box's height. A width
    // of 700 gives 56 / 3 = 18.
    const long mx = static_cast<long>(std::trunc(0.5 + 0.08 * g->width)) / 3;
    const long my = static_cast<long>(std::trunc(0.5 + 0.08 * L.height));
    const long n = static_cast<long>(list.size());
    const bool vertical = position == 1 || position == 2;
    long pitch, x = L.left + mx, y, text_width;
    if (vertical) {
        pitch = (L.height - 3 * (my / 2)) / n;
        // At most 7/8 of the pitch, so that swatches in neighbouring rows keep a gap. From here on
        // y is the lower edge of a swatch, which reaches up to y - h.
        h = std::min(h, 7 * pitch / 8);
        y = L.top + pitch;
        text_width = L.width - (mx + w);
    } else {
        pitch = (L.width - 3 * mx) / n;
        // Many entries side by side leave little room for text, so a swatch wider than a quarter
        // of the pitch shrinks to a sixth. A 688 wide box with mx = 18 and six entries has a pitch
        // of 105; a swatch of 28 exceeds 26 and becomes 17.
        if (w > pitch / 4)
            w = pitch / 6;
        y = L.top + L.height - 3 * my;
        text_width = pitch - (mx + w);
    }

    const TextAttrs attrs = textAttrs(g, kTextLegend);
    auto frame = std::make_unique<BoxElement>(kObjLegend, 0, 0, kLegendLayer,
                                              RECT{L.left, L.top, L.width, L.height});
    Style framed;
    // A transparent text background is no colour to fill with, so the graph's own background
    // stands in.
    framed.fore = attrs.back & kTransparent ? g->style.back : resolveColor(attrs.back);
    framed.back = resolveColor(attrs.color);
    framed.shade = framed.fore;
    frame->ownStyle(framed);
    p.scene->add(std::move(frame));

    for (Entry& e : list) {
        const long tx = x + mx + w;
        textClip(attrs, p.scene->ref, text_width, h + 4 * my, &e.text); /* an entry keeps to its box */
        const bool pie = p.kind == kKindPie;
        auto text = std::make_unique<TextElement>(pie ? kObjCategory : kObjSeries, pie ? 0 : e.number,
                                                  pie ? e.number : 0, -1, tx, y, RECT{tx, y - h, text_width, h},
                                                  e.text, attrs, 0, 2);
        text->painter = kObjLegend;
        p.scene->add(std::move(text));
        if (pie) {
            auto box = std::make_unique<BoxElement>(kObjCategory, 0, e.number, kNoLayer, RECT{x, y - h, w, h});
            Style swatch;
            // Only with a single series does a category match one slice whose own style the swatch
            // can show. Categories may outnumber the items, hence the bounds test; without an item
            // style the default colour of the category number is used.
            const Item* only = g->series.size() == 1 && e.number <= static_cast<long>(g->series[0].items.size())
                                   ? &g->series[0].items[e.number - 1]
                                   : nullptr;
            if (only && only->style)
                swatch = *only->style;
            else
                swatch.fore = defaultColor(e.number);
            box->ownStyle(swatch);
            p.scene->add(std::move(box));
        } else {
            const Series& s = g->series[e.number - 1];
            const bool as_line = s.overlay || p.type == kLineType || p.kind == kKindScatter;
            // For series drawn as lines the symbol wins over the line, and the line over the box.
            // A series with neither symbol nor line still gets a box, so no entry is left without
            // a swatch.
            if (const PointSymbol symbol = pointSymbol(p.g, s, nullptr); as_line && symbol.code) {
                auto m = std::make_unique<MarkerElement>(kObjSeries, e.number, -1, kNoLayer, x + w / 2, y - h / 2,
                                                         std::min(w, h), symbol.code, symbol.bitmap);
                // Series swatches point into the graph's series instead of owning a style, so
                // g->series must stay in place while the scene uses them.
                m->style = &s.style;
                // Only the low byte is tested for the absence of a line; the element gets the
                // whole value.
                p.scene->add(std::move(m));
            } else if (as_line && (s.line_type & 0xFF) != kLineNone) {
                auto l = std::make_unique<LineElement>(kObjSeries, e.number, -1, kNoLayer, POINT{x, y - h / 2},
                                                       POINT{x + w, y - h / 2}, s.line_type);
                l->style = &s.style;
                p.scene->add(std::move(l));
            } else {
                auto box = std::make_unique<BoxElement>(kObjSeries, e.number, -1, kNoLayer, RECT{x, y - h, w, h});
                box->style = &s.style;
                p.scene->add(std::move(box));
            }
        }
        if (vertical)
            y += pitch;
        else
            x += pitch;
    }
    return 0;
}

}  // namespace qw::graph
