/* The drawing attributes of data points beyond their colour, and the line and symbol settings of
 * series: a point's background and shade colours, fill pattern, line type, line colour and symbol,
 * each the series' until the point gets its own (a line type or symbol of 88 reads the series'),
 * its date-time values; a series' line type word, line colour and symbol. */
#include "graph/graph_record.h"

namespace qw::graph {
namespace {

constexpr long kKindPie = 12;
// Points need not exist for the line type and symbol getters to succeed: they answer 0 and hand
// back this number, so a caller has to look at the value as well as at the result.
constexpr long kMissing = 99;        /* the line type and symbol read for a missing point */
constexpr long kRefusedSymbol = 77;  /* a symbol that cannot be set */

using ColorField = uint32_t Style::*;

// Gives a point its private style on the first change, as a copy of the whole series style.
// Setting one attribute therefore detaches the others too: after a point's fill is set, a later
// change of the series' background no longer reaches it. The series is not checked here, so
// callers look up the item first.
Style& ownStyle(Graph* g, long series, Item* it)
{
    if (!it->style)
        it->style = std::make_unique<Style>(seriesAt(g, series)->style);
    return *it->style;
}

// The member pointer chooses which colour of the style is read, so one body serves the background
// and shade getters. The lookup goes from the point's own style to the pie defaults and then to
// the series' style, and a result of -1 leaves the output untouched.
long getItemColour(void* graph, long series, long item, uint32_t* out, ColorField field)
{
    Graph* g = asGraph(graph);
    Item* it = itemAt(g, series, item);
    if (!it || !out)
        return -1;
    if (it->style) {
        *out = resolveColor((*it->style).*field);
    } else if (drawKind(g->settings[kSetType]) == kKindPie) {
        // a pie slice that was never coloured: the default colour of its number and its shade
        const uint32_t fore = defaultColor(item);
        *out = field == &Style::shade ? defaultShade(fore) : field == &Style::fore ? fore
                                                                                  : resolveColor(seriesAt(g, series)->style.back);
    } else {
        *out = resolveColor(seriesAt(g, series)->style.*field);
    }
    return 0;
}

// Answers 0 when the colour changed and 1 when the point's style already held it. Even then the
// point keeps the private style made on the way and the graph is marked for redrawing, because
// both happen before the comparison.
long setItemColour(void* graph, long series, long item, uint32_t colour, ColorField field)
{
    Graph* g = asGraph(graph);
    Item* it = itemAt(g, series, item);
    if (!it)
        return -1;
    g->needs_redraw = true;
    Style& style = ownStyle(g, series, it);
    // The colour is resolved before it is compared and stored, so a later call with the same
    // colour finds an equal value and answers 1.
    const uint32_t value = resolveColor(colour);
    if (style.*field == value)
        return 1;
    style.*field = value;
    return 0;
}

/* The line type word a point draws with: its own, or the series'. */
long itemLineWord(const Series& s, const Item& it) { return it.line_type == kSeriesStyle ? s.line_type : it.line_type; }

/* Reads a point's line type word: 0 (a missing point reads 99), -1 without an output, -2 for no
 * series (99 stored). */
long readItemLine(void* graph, long series, long item, long* word)
{
    Graph* g = asGraph(graph);
    Series* s = seriesAt(g, series);
    // The word is filled in before the error return because the callers split it into their
    // outputs whatever the result is.
    if (!s) {
        *word = kMissing;
        return -2;
    }
    Item* it = itemAt(g, series, item);
    *word = it ? itemLineWord(*s, *it) : kMissing;
    return 0;
}

}  // namespace
}  // namespace qw::graph

using namespace qw::graph;

extern "C" {

long QWAPI BGR_GetItemBkColor(void* graph, long series, long item, uint32_t* out)
{
    return getItemColour(graph, series, item, out, &Style::back);
}

long QWAPI BGR_GetItemShadeColor(void* graph, long series, long item, uint32_t* out)
{
    return getItemColour(graph, series, item, out, &Style::shade);
}

long QWAPI BGR_SetItemBkColor(void* graph, long series, long item, uint32_t colour)
{
    return setItemColour(graph, series, item, colour, &Style::back);
}

long QWAPI BGR_SetItemShadeColor(void* graph, long series, long item, uint32_t colour)
{
    return setItemColour(graph, series, item, colour, &Style::shade);
}

long QWAPI BGR_GetItemFill(void* graph, long series, long item, int16_t* out)
{
    Graph* g = asGraph(graph);
    Item* it = itemAt(g, series, item);
    if (!it || !out)
        return -1;
    *out = static_cast<int16_t>(it->style ? it->style->fill : seriesAt(g, series)->style.fill);
    return 0;
}

// Follows the same steps as setItemColour: the first call copies the series' style, and a pattern
// that is already in place answers 1 but leaves the point with that copy.
long QWAPI BGR_SetItemFill(void* graph, long series, long item, long pattern)
{
    Graph* g = asGraph(graph);
    Item* it = itemAt(g, series, item);
    if (!it)
        return -1;
    g->needs_redraw = true;
    Style& style = ownStyle(g, series, it);
    if (style.fill == pattern)
        return 1;
    style.fill = pattern;
    return 0;
}

long QWAPI BGR_GetItemLineType(void* graph, long series, long item, int16_t* out)
{
    if (!out)
        return -1;
    long word = 0;
    // Only the low byte, the line style, is handed out, and the outcome -2 still stores 99 in the
    // output. The width is available through the Ex variant.
    const long r = readItemLine(graph, series, item, &word);
    *out = static_cast<int16_t>(word & 0xFF);
    return r;
}

long QWAPI BGR_GetItemLineTypeEx(void* graph, long series, long item, int16_t* style, int16_t* width)
{
    if (!style || !width)
        return -1;
    long word = 0;
    // The word packs the style in its low byte and the width in bits 8 to 15: 0x0302 gives style 2
    // and width 3. The missing-point word 99 fits in the low byte, so it reads as style 99 with
    // width 0.
    const long r = readItemLine(graph, series, item, &word);
    *style = static_cast<int16_t>(word & 0xFF);
    *width = static_cast<int16_t>((word >> 8) & 0xFF);
    return r;
}

// Stores the whole word, width bits included, without touching the point's style. Storing 88 makes
// the point follow its series again; itemLineWord compares the full word, so 88 combined with a
// width counts as the point's own setting.
long QWAPI BGR_SetItemLineType(void* graph, long series, long item, long word)
{
    Graph* g = asGraph(graph);
    Item* it = itemAt(g, series, item);
    if (!it)
        return -1;
    it->line_type = word;
    g->needs_redraw = true;
    return 0;
}

long QWAPI BGR_SetItemLineTypeEx(void* graph, long series, long item, long style, long width)
{
    return BGR_SetItemLineType(graph, series, item, lineTypeWord(style, width));
}

long QWAPI BGR_GetItemLineColor(void* graph, long series, long item, uint32_t* out)
{
    if (!out)
        return -1;
    Graph* g = asGraph(graph);
    Series* s = seriesAt(g, series);
    if (!s)
        return -2;
    // Unlike the line type and symbol getters, a missing point is an error here, and the output
    // stays unwritten for it as for a missing series (-2).
    Item* it = itemAt(g, series, item);
    if (!it)
        return -1;
    // its own line colour, its own colours, the series' line colour, the series' colours
    const uint32_t colour = it->own_line ? it->line_colour
                            : it->style  ? it->style->fore
                            : s->own_line ? s->line_colour
                                          : s->style.fore;
    *out = resolveColor(colour);
    return 0;
}

// The line colour lives beside the style, so setting it makes no private style and the point's
// other colours go on following the series.
long QWAPI BGR_SetItemLineColor(void* graph, long series, long item, uint32_t colour)
{
    Graph* g = asGraph(graph);
    Item* it = itemAt(g, series, item);
    if (!it)
        return -1;
    g->needs_redraw = true;
    const uint32_t value = resolveColor(colour);
    // The flag is tested along with the colour because line_colour means nothing until own_line is
    // set; a first call is thus stored even if the field happens to hold the same value.
    if (it->own_line && it->line_colour == value)
        return 1;
    it->own_line = true;
    it->line_colour = value;
    return 0;
}

long QWAPI BGR_GetItemBitmapEnum(void* graph, long series, long item, long* out)
{
    if (!out)
        return -1;
    Graph* g = asGraph(graph);
    Series* s = seriesAt(g, series);
    if (!s)
        return -2;
    Item* it = itemAt(g, series, item);
    *out = !it ? kMissing : it->symbol == kSeriesStyle ? s->symbol : it->symbol;
    return 0;
}

long QWAPI BGR_SetItemBitmapEnum(void* graph, long series, long item, long symbol)
{
    Graph* g = asGraph(graph);
    Item* it = itemAt(g, series, item);
    // Symbol 77 is turned away before anything is stored, while 88 passes and returns the point to
    // its series' symbol.
    if (!it || symbol == kRefusedSymbol)
        return -1;
    it->symbol = symbol;
    g->needs_redraw = true;
    return 0;
}

// Selector 0 reads the x value and 1 the y value. Selector 2 answers the series number passed in
// and leaves the output alone, but it still needs an existing point and an output pointer.
long QWAPI BGR_GetItemDateTime(void* graph, long series, long item, long selector, PSH_TIME* out)
{
    Item* it = itemAt(asGraph(graph), series, item);
    if (!it || !out)
        return -1;
    if (selector == 2)
        return series;
    if (selector != 0 && selector != 1)
        return -1;
    const Value& v = selector == 0 ? it->x : it->y;
    // The null mark concerns the y value only, so a point without a value still gives its x
    // date-time.
    if (v.type != kTypeDateTime || (selector == 1 && it->null))
        return -1;
    *out = v.time;
    return 0;
}

long QWAPI BGR_GetSeriesLineType(void* graph, long n, int16_t* out)
{
    if (!out)
        return -1;
    Series* s = seriesAt(asGraph(graph), n);
    if (!s)
        return -2;
    *out = static_cast<int16_t>(s->line_type & 0xFF);
    return 0;
}

long QWAPI BGR_SetSeriesLineType(void* graph, long n, long word)
{
    Graph* g = asGraph(graph);
    Series* s = seriesAt(g, n);
    if (!s)
        return -1;
    // Points whose word is 88 hold no copy, so they read the new word at once; points with their
    // own word are unaffected.
    s->line_type = word;
    g->needs_redraw = true;
    return 0;
}

long QWAPI BGR_GetSeriesLineColor(void* graph, long n, uint32_t* out)
{
    if (!out)
        return -1;
    Series* s = seriesAt(asGraph(graph), n);
    if (!s)
        return -2;
    *out = resolveColor(s->own_line ? s->line_colour : s->style.fore);
    // Without a line colour of its own the series draws in its foreground colour, so changing that
    // colour also changes this answer until a line colour is set.
    return 0;
}

long QWAPI BGR_SetSeriesLineColor(void* graph, long n, uint32_t colour)
{
    Graph* g = asGraph(graph);
    Series* s = seriesAt(g, n);
    if (!s)
        return -1;
    g->needs_redraw = true;
    const uint32_t value = resolveColor(colour);
    // As for points, 1 means that this very colour had already been set explicitly; a series
    // merely showing it through its foreground gets it stored and answers 0.
    if (s->own_line && s->line_colour == value)
        return 1;
    s->own_line = true;
    s->line_colour = value;
    return 0;
}

long QWAPI BGR_SetSeriesBitmapEnum(void* graph, long n, long symbol)
{
    Graph* g = asGraph(graph);
    Series* s = seriesAt(g, n);
    if (!s || symbol == kRefusedSymbol)
        return -1;
    // An unchanged symbol causes no redraw and still answers 0, where the colour setters answer 1.
    if (s->symbol != symbol) {
        s->symbol = symbol;
        g->needs_redraw = true;
    }
    return 0;
}

}  // extern "C"
