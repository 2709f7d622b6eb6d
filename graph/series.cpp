/* The series of a graph: created by name (a name met again answers the existing series), kept in
 * the order of the series sort, numbered from 1, with colours by position until one is set. */
#include "graph/graph_record.h"
#include "graph/names.h"

#include <cstring>

#include <string.h>

namespace qw::graph {
namespace {

// Series `from` and those after it are recoloured, because an insert or erase at `from` changes
// the positions only from there on. `from` must be at least 1, since it is turned into the index n
// - 1.
void colourByPosition(Graph* g, long from)
{
    for (long n = from; n <= static_cast<long>(g->series.size()); ++n) {
        Series& s = g->series[n - 1];
        // A series with a colour set by the caller keeps all three of its colours, wherever it
        // moves.
        if (s.own_style)
            continue;
        s.style.fore = defaultColor(n);
        s.style.shade = defaultShade(s.style.fore);
        s.style.back = g->style.fore;
    }
}

/* The text that makes a series created with a name beginning with it (in any letter case) an
 * overlay series; the name is kept without it. */
constexpr char kOverlayPrefix[] = "@OVERLAY\t";
/* The graph types whose series styles differ, and the line style and symbol codes involved. */
constexpr long kLineType = 11, kPieType = 12, kScatterType = 13, kNoLine = 5, kBitmapSymbol = 77;
// Leaves out the terminating zero, which no longer name would match: 10 bytes less 1 compares 9
// characters, the tab included.
constexpr size_t kOverlayPrefixLength = sizeof kOverlayPrefix - 1;

/* The name without an overlay prefix; *overlay tells whether it had one. */
const char* stripOverlay(const char* name, bool* overlay)
{
    const bool has = name && _strnicmp(name, kOverlayPrefix, kOverlayPrefixLength) == 0;
    if (overlay)
        *overlay = has;
    // The result points into the caller's text, so it lives only as long as that text; a null name
    // comes back as null.
    return has ? name + kOverlayPrefixLength : name;
}

// Answers the 1-based number of the first series with this name, or -1. The prefix is dropped
// before comparing, so "@overlay\tSales" finds "Sales"; the rest must match in letter case. The
// name must not be null, because it is compared with a std::string.
long findName(const Graph* g, const char* name)
{
    const char* stripped = stripOverlay(name, nullptr);
    for (size_t i = 0; i < g->series.size(); ++i)
        if (g->series[i].name == stripped)
            return static_cast<long>(i) + 1;
    return -1;
}

using ColorField = uint32_t Style::*;

long getColor(void* graph, long n, uint32_t* out, ColorField field)
{
    Series* s = seriesAt(asGraph(graph), n);
    if (!s)
        return -1;
    // A null `out` is accepted: the call then only tells whether the series exists.
    if (out)
        *out = resolveColor(s->style.*field);
    return 0;
}

long setColor(void* graph, long n, uint32_t color, ColorField field)
{
    Graph* g = asGraph(graph);
    Series* s = seriesAt(g, n);
    if (!s)
        return -1;
    g->needs_redraw = true;
    // Set even when the colour turns out to be the same, so setting any one colour takes the
    // series out of the colouring by position for good.
    s->own_style = true;
    const uint32_t value = resolveColor(color);
    if (s->style.*field == value)
        return 1;
    s->style.*field = value;
    return 0;
}

}  // namespace

// Resets the line type and symbol to what the graph's type calls for, on creation and again for
// each series when the type changes. The overlay flag is settled before it is tested, so a series
// that loses it keeps the type's own defaults.
void seriesStyleDefaults(Graph* g, long n)
{
    Series* s = seriesAt(g, n);
    if (!s)
        return;
    const long type = g->settings[kSetType];
    s->line_type = type == kLineType ? 0 : kNoLine;
    // A bitmap symbol survives a change of type, unless the series is still an overlay below.
    if (s->symbol != kBitmapSymbol)
        s->symbol = type == kLineType || type == kScatterType ? bgrDefaultSymbol(n) : 0;
    const long kind = drawKind(type);
    if (kind == kLineType || kind == kPieType || kind == kScatterType)
        s->overlay = 0;
    if (s->overlay) {
        s->line_type = 0;
        s->symbol = bgrDefaultSymbol(n);
    }
}

// Packs style and width into one value, the style in the low byte and the width above it: style 2
// with width 3 gives 2 | 768 = 770.
long lineTypeWord(long style, long width)
{
    // the special styles keep no width
    return style == 5 || style == kSeriesStyle || style == 99 ? style : style | (width << 8);
}

}  // namespace qw::graph

using namespace qw::graph;

extern "C" {

long QWAPI BGR_CreateSeries(void* graph, const char* name, long position)
{
    Graph* g = asGraph(graph);
    if (!g || position < 0)
        return -1;
    const char* text = name ? name : "";
    // An existing series is returned untouched: neither the position nor an overlay prefix in the
    // name has an effect on it.
    if (long found = findName(g, text); found > 0)
        return found;
    const long count = static_cast<long>(g->series.size());
    const long sort = g->settings[kSetSeriesSort];
    long at;  // 1-based place
    if (sort == kSortAscending || sort == kSortDescending) {
        at = 1;
        // Stops at the first series that must come after the new one; `position` is ignored here.
        // Ascending, "B" into "A", "C" passes "A", stops at "C" and gets place 2.
        while (at <= count) {
            const int c = std::strcmp(text, g->series[at - 1].name.c_str());
            if (sort == kSortAscending ? c < 0 : c > 0)
                break;
            ++at;
        }
    } else {
        // Position 0 or one past the end appends: with 3 series, 9 becomes 4, while 2 inserts
        // before the second.
        at = position == 0 || position > count ? count + 1 : position;
    }
    bool overlay = false;
    const char* stripped = stripOverlay(text, &overlay);
    Series s;
    s.name = stripped;
    s.label = stripped;
    g->series.insert(g->series.begin() + (at - 1), std::move(s));
    // The series behind the new one have moved up by one, so their default colours are reassigned
    // too.
    colourByPosition(g, at);
    seriesStyleDefaults(g, at);
    if (overlay)
        BGR_SetSeriesOverlay(graph, at, 1); /* refused by the kinds that take no overlays */
    g->needs_redraw = true;
    return at;
}

long QWAPI BGR_DestroySeries(void* graph, long n)
{
    Graph* g = asGraph(graph);
    if (!seriesAt(g, n))
        return -1;
    g->series.erase(g->series.begin() + (n - 1));
    // The series after the erased one now have numbers one lower; if the last was erased, nothing
    // is recoloured.
    colourByPosition(g, n);
    g->needs_redraw = true;
    return 0;
}

long QWAPI BGR_GetSeriesByName(void* graph, const char* name)
{
    Graph* g = asGraph(graph);
    // A null name is not found, whereas creating a series takes it as the empty name.
    return g && name ? findName(g, name) : -1;
}

long QWAPI BGR_GetSeriesCount(void* graph)
{
    Graph* g = asGraph(graph);
    return g ? static_cast<long>(g->series.size()) : 0;
}

const char* QWAPI BGR_GetSeriesName(void* graph, long n)
{
    Series* s = seriesAt(asGraph(graph), n);
    // The pointer belongs to the series' string: copy the text before renaming, adding or removing
    // series.
    return s ? s->name.c_str() : nullptr;
}

long QWAPI BGR_SetSeriesName(void* graph, long n, const char* name)
{
    Graph* g = asGraph(graph);
    Series* s = seriesAt(g, n);
    if (!s)
        return -1;
    // Only the name changes; the label and the place in the order stay, even when the series are
    // sorted.
    s->name = name ? name : "";
    g->needs_redraw = true;
    return 0;
}

long QWAPI BGR_GetSeriesColor(void* graph, long n, uint32_t* out)
{
    return getColor(graph, n, out, &Style::fore);
}
long QWAPI BGR_GetSeriesBkColor(void* graph, long n, uint32_t* out)
{
    return getColor(graph, n, out, &Style::back);
}
long QWAPI BGR_GetSeriesShadeColor(void* graph, long n, uint32_t* out)
{
    return getColor(graph, n, out, &Style::shade);
}
long QWAPI BGR_SetSeriesColor(void* graph, long n, uint32_t color)
{
    return setColor(graph, n, color, &Style::fore);
}
long QWAPI BGR_SetSeriesBkColor(void* graph, long n, uint32_t color)
{
    return setColor(graph, n, color, &Style::back);
}
long QWAPI BGR_SetSeriesShadeColor(void* graph, long n, uint32_t color)
{
    return setColor(graph, n, color, &Style::shade);
}

long QWAPI BGR_GetSeriesFill(void* graph, long n, int16_t* out)
{
    Series* s = seriesAt(asGraph(graph), n);
    if (!s)
        return -1;
    if (out)
        *out = static_cast<int16_t>(s->style.fill);
    return 0;
}

long QWAPI BGR_SetSeriesFill(void* graph, long n, long pattern)
{
    Graph* g = asGraph(graph);
    Series* s = seriesAt(g, n);
    if (!s)
        return -1;
    g->needs_redraw = true;
    // The same pattern answers 1, but a redraw has been requested by then. Setting a pattern
    // leaves own_style alone, so the colours still follow the position.
    if (s->style.fill == pattern)
        return 1;
    s->style.fill = pattern;
    return 0;
}

// Splits the value packed by lineTypeWord: 770 gives style 2 and width 3. The styles stored
// without a width read back as width 0.
long QWAPI BGR_GetSeriesLineTypeEx(void* graph, long n, int16_t* style, int16_t* width)
{
    if (!style || !width)
        return -1;
    Series* s = seriesAt(asGraph(graph), n);
    if (!s)
        return -2;
    *style = static_cast<int16_t>(s->line_type & 0xFF);
    *width = static_cast<int8_t>((s->line_type >> 8) & 0xFF);
    return 0;
}

long QWAPI BGR_SetSeriesLineTypeEx(void* graph, long n, long style, long width)
{
    Graph* g = asGraph(graph);
    Series* s = seriesAt(g, n);
    if (!s)
        return -1;
    s->line_type = lineTypeWord(style, width);
    g->needs_redraw = true;
    return 0;
}

long QWAPI BGR_GetSeriesOverlay(void* graph, long n, long* out)
{
    if (!out)
        return -1;
    Series* s = seriesAt(asGraph(graph), n);
    if (!s)
        return -2;
    *out = s->overlay;
    return 0;
}

long QWAPI BGR_SetSeriesOverlay(void* graph, long n, long flag)
{
    Graph* g = asGraph(graph);
    Series* s = seriesAt(g, n);
    if (!s)
        return -1;
    const long kind = drawKind(g->settings[kSetType]);
    if (kind == 11 || kind == 12 || kind == 13) {  // line, pie and scatter graphs take no overlays
        // Refusing also clears the flag, and answers 1 without requesting a redraw.
        s->overlay = 0;
        return 1;
    }
    s->overlay = flag ? 1 : 0;
    // Turning the flag on replaces the line type and symbol; turning it off leaves them as they
    // are.
    if (flag) {
        s->line_type = 0;
        s->symbol = bgrDefaultSymbol(n);
    }
    g->needs_redraw = true;
    return 0;
}

long QWAPI BGR_GetSeriesBitmapEnum(void* graph, long n, long* out)
{
    if (!out)
        return -1;
    Series* s = seriesAt(asGraph(graph), n);
    if (!s)
        return -2;
    *out = s->symbol;
    return 0;
}

}  // extern "C"
