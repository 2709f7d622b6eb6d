/* The layout arithmetic of a graph: title at the top, the legend on its side, the body below the
 * title, and inside the body the axis labels, the axis texts and the plot area. All divisions
 * truncate toward zero. */
#include "graph/layout.h"

#include <algorithm>
#include <cmath>

namespace qw::graph {
namespace {

// The kinds that give up a further cw/3 of plot width at the right. A flat column graph keeps it,
// and pies return before this is asked.
bool narrowsPlot(const LayoutInput& in)
{
    return (in.three_d && in.kind == kKindColumn) || in.kind == kKindArea || in.kind == kKindBar ||
           in.kind == kKindLine || in.kind == kKindScatter;
}

}  // namespace

// Works from the outside in: the title, then legend and body by the legend's position, then the
// body cut up for the axes. Clearing *out first means that a box not reached stays empty, as the
// axis boxes of a pie do.
long layoutGraph(const LayoutInput& in, Layout* out)
{
    *out = Layout{};
    Box* r = out->box;
    const long W = in.width, H = in.height, cw = in.cw, ch = in.ch;
    const long cw3 = cw / 3, ch3 = ch / 3;

    r[kBoxTitle] = {cw, ch / 5, W - 2 * cw, in.title_height};
    const long y0 = ch3 + in.title_height + ch / 5;

    Box& legend = r[kBoxLegend];
    Box& body = r[kBoxBody];
    /* An entry needs room for its margin, its swatch and the gap before its text: W/35 + 4(cw/3)
     * alone leaves the texts of a side legend cut at the graph's edge. */
    const long entry_room = W / 25 + 2 * (static_cast<long>(0.5 + 0.08 * W) / 3) + cw3;
    // The entry room repeats the swatch width and the two margins of layoutLegend, so the two must
    // change together. With W = 700 and cw = 9 it is 28 + 2 * 18 + 3 = 67 against 20 + 12 = 32,
    // and 67 is added.
    const long lw = in.legend_width + std::max(W / 35 + 4 * cw3, entry_room);
    const long lh = in.legend_height + in.legend_height / 10;
    // A hidden legend counts as position 0, so a bad position gives -1 only while the legend is
    // shown.
    const long position = in.legend_shown ? in.legend_position : 0;
    switch (position) {
    case 0:
        body = {cw3, y0 + ch3, W - 2 * cw3, H - 2 * ch3 - (y0 + ch3)};
        break;
    case 1:
    case 2: {
        const long L = std::min(lw, W / 2), height = lh * in.legend_entries + 5 * ch3;
        if (position == 1) {
            legend = {cw3, (H - height) / 2, L, height};
            body.left = cw3 + L + cw3;
            body.width = W - body.left - cw3;
        } else {
            legend = {W - 2 * cw3 - L, (H - height) / 2, L, height};
            body.left = cw3;
            body.width = legend.left - 2 * cw3;
        }
        body.top = y0 + ch3;
        body.height = H - 2 * ch3 - body.top;
        break;
    }
    case 3:
    case 4: {
        // One row of text sets the height only between 4 * ch3 and H / 2; a taller row falls back
        // to the minimum too. With ch = 18 and H = 400, 30 stays 30 but 210 becomes 24.
        const long height = lh > 4 * ch3 && lh < H / 2 ? lh : 4 * ch3;
        if (position == 3) {
            legend = {2 * cw3, y0 + ch3, W - 4 * cw3, height};
            const long top = legend.top + legend.height + 3 * ch3;
            body = {cw3, top, W - 2 * cw3, H - top - ch3};
        } else {
            legend = {2 * cw3, H - height - ch, W - 4 * cw3, height};
            body = {cw3, y0 + ch3, W - 2 * cw3, legend.top - 2 * ch3 - y0};
        }
        break;
    }
    default:
        return -1;
    }

    if (in.objects_3d && (in.kind == kKindColumn || in.kind == kKindBar)) {
        r[kBoxPlot] = body;
        BarLayout b = in.object_bars;
        b.length = in.kind == kKindColumn ? body.width : body.height;
        const long n = static_cast<long>(barUnitWidth(b));
        // Half of n / sqrt(2), truncated twice: n = 40 gives 28, then 14. The body loses this at
        // the top and the right, while its left and bottom edges stay.
        const long depth = static_cast<long>(std::sqrt(double(n) * n * 0.5)) / 2;
        body.top += depth;
        body.width -= depth;
        body.height -= depth;
    }
    if (body.width <= 0 || body.height <= 0)
        return kNoRoom;

    if (in.kind == kKindPie) {
        const long dw = body.width - 2 * in.pie_label_width, dh = body.height - 2 * in.pie_label_height;
        if (dw < 10 || dh < 10)
            return kNoRoom;
        // Labels take room on both sides: a 300 by 200 body with 40 by 15 labels leaves 220 by
        // 170, so the size is 170.
        out->size = std::min(dw, dh);
        out->center_x = body.left + body.width / 2;
        out->center_y = body.top + body.height / 2;
        return 0;
    }

    const long HT = std::min(in.horz_texts, H / 3) + in.tick_horz;
    const long VT = std::min(in.vert_texts, W / 3) + in.tick_vert;
    const long ST = in.three_d ? std::min(in.series_texts, W / 3) + in.tick_series : 0;
    const long HL = std::min(in.horz_label, H / 3);
    const long VL = std::min(in.vert_label, W / 4);
    const long SL = in.three_d ? std::min(in.series_label, W / 5) : 0;

    const long X = body.left + VL + VT + cw / 5;
    // Series texts and series label overlap in this margin, so the larger need counts and not
    // their sum.
    const long R = std::max(ST, in.tick_series + SL);
    long PW = body.width - (VL + VT + cw / 5 + R);
    if (narrowsPlot(in))
        PW -= cw3;
    r[kBoxHorzLabel] = {X, body.top + body.height - HL, PW, HL};
    const long V = body.height - HT - HL;
    r[kBoxVertLabel] = {body.left, body.top, VL, V};
    r[kBoxHorzTexts] = {X, body.top + V, PW, HT};
    r[kBoxVertTexts] = {body.left + VL + cw / 5, body.top, VT, V};
    if (in.three_d) {
        r[kBoxSeriesTexts] = {X + PW, body.top, ST, V};
        // Either way this is R - tick_series, which puts the label tick_series to the right of the
        // narrowed plot.
        const long o = SL + in.tick_series > ST ? SL : ST - in.tick_series;
        r[kBoxSeriesLabel] = {body.left + body.width - cw3 - o, body.top, SL, V};
    }
    r[kBoxPlot] = {X, body.top, PW, V};
    if (PW <= 0 || V <= 0)
        return kNoRoom;
    out->center_x = X + PW / 2;
    out->center_y = body.top + V / 2;
    out->size = std::min(PW, V);
    return 0;
}

}  // namespace qw::graph
