/* The text drawer of the grid and the controls: text broken into lines at the rectangle's width
 * and at line breaks, each line aligned on its own, justified lines, and a line spacing of its own
 * for columns that ask for it; and text turned by its font's escapement. The device context's
 * state is saved and put back; drawing never fails. Relies on GDI only. */
#include <math.h>
#include <string.h>

#include <string>
#include <vector>

#include "foundation/drawing.h"

namespace qw::foundation {
namespace {

struct Line {
    size_t start, length;
    bool ends_paragraph;
};

int widthOf(HDC dc, const char* text, size_t length)
{
    SIZE size{};
    if (length == 0 || !GetTextExtentPoint32A(dc, text, static_cast<int>(length), &size))
        return 0;
    return size.cx;
}

/* The paragraph [start, end) broken at blanks into lines no wider than width (a word wider than
 * the width keeps a line of its own). */
void breakParagraph(HDC dc, const char* text, size_t start, size_t end, int width, std::vector<Line>& lines)
{
    size_t line = start;
    while (true) {
        if (width <= 0 || widthOf(dc, text + line, end - line) <= width) {
            lines.push_back({line, end - line, true});
            return;
        }
        /* the longest run of whole words that fits */
        size_t fit = 0;
        for (size_t i = line; i < end; ++i)
            if (text[i] == ' ' && widthOf(dc, text + line, i - line) <= width)
                fit = i;
        if (fit == 0) {
            size_t blank = line;
            while (blank < end && text[blank] != ' ')
                ++blank;
            if (blank >= end) {
                lines.push_back({line, end - line, true});
                return;
            }
            fit = blank;
        }
        lines.push_back({line, fit - line, false});
        line = fit;
        while (line < end && text[line] == ' ')
            ++line;
        if (line >= end)
            return;
    }
}

int blanksIn(const char* text, size_t length)
{
    int n = 0;
    for (size_t i = 0; i < length; ++i)
        n += text[i] == ' ';
    return n;
}

} // namespace
} // namespace qw::foundation

using namespace qw::foundation;

int QWAPI shWinDrawText(HDC dc, const char* text, int length, RECT* rect, UINT flags, HRGN clip)
{
    if (!dc || !text || !rect)
        return 0;
    const size_t n = length < 0 ? strlen(text) : static_cast<size_t>(length);
    const bool measure = (flags & SH_DT_CALCRECT) != 0;
    const int saved = SaveDC(dc);
    if (!measure)
        SelectClipRgn(dc, clip);
    SetTextAlign(dc, TA_LEFT | TA_TOP | TA_NOUPDATECP);

    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    const int spacing = (flags & SH_DT_LINESPACING) ? static_cast<int>(lround(1.2 * (tm.tmHeight - tm.tmInternalLeading)))
                                                    : tm.tmHeight;
    const int width = rect->right - rect->left;

    std::vector<Line> lines;
    for (size_t start = 0; start <= n;) {
        size_t end = start;
        while (end < n && text[end] != '\r' && text[end] != '\n')
            ++end;
        breakParagraph(dc, text, start, end, width, lines);
        if (end >= n)
            break;
        start = end + (text[end] == '\r' && end + 1 < n && text[end + 1] == '\n' ? 2 : 1);
    }
    if (n == 0)
        lines.clear();

    for (size_t i = 0; i < lines.size() && !measure; ++i) {
        const Line& l = lines[i];
        const char* s = text + l.start;
        const int y = rect->top + static_cast<int>(i) * spacing;
        const int w = widthOf(dc, s, l.length);
        int x = rect->left;
        if (flags & SH_DT_RIGHT)
            x = rect->right - w;
        else if (flags & SH_DT_CENTER)
            x = rect->left + (width - w) / 2;
        int breaks = blanksIn(s, l.length);
        if ((flags & SH_DT_JUSTIFY) && !l.ends_paragraph && breaks > 0 && w < width) {
            SetTextJustification(dc, width - w, breaks);
            TextOutA(dc, rect->left, y, s, static_cast<int>(l.length));
            SetTextJustification(dc, 0, 0);
        } else {
            TextOutA(dc, x, y, s, static_cast<int>(l.length));
        }
    }
    RestoreDC(dc, saved);
    if (lines.empty())
        return 0;
    return static_cast<int>(lines.size() - 1) * spacing + tm.tmHeight;
}

/* Rotated text: the lines laid out as if unrotated inside the rectangle, then turned about the
 * rectangle's pivot by the font's escapement (tenths of a degree, counter-clockwise). */
int QWAPI shDrawText(HDC dc, const char* text, RECT* rect, const LOGFONTA* font, UINT flags, HDC measure)
{
    if (!dc || !text || !rect || !font)
        return 0;
    if (!measure)
        measure = dc;
    LOGFONTA upright = *font;
    upright.lfEscapement = upright.lfOrientation = 0;
    HFONT flat = CreateFontIndirectA(&upright);
    LOGFONTA turned = *font;
    turned.lfOrientation = turned.lfEscapement;
    HFONT rotated = CreateFontIndirectA(&turned);
    if (!flat || !rotated) {
        if (flat)
            DeleteObject(flat);
        if (rotated)
            DeleteObject(rotated);
        return 0;
    }
    /* the lines and their unrotated extents, measured on the measuring context */
    HGDIOBJ old_measure = SelectObject(measure, flat);
    TEXTMETRICA tm{};
    GetTextMetricsA(measure, &tm);
    std::vector<std::pair<size_t, size_t>> lines;
    const size_t n = strlen(text);
    for (size_t start = 0;;) {
        size_t end = start;
        while (end < n && text[end] != '\r' && text[end] != '\n')
            ++end;
        lines.emplace_back(start, end - start);
        if (end >= n)
            break;
        start = end + (text[end] == '\r' && end + 1 < n && text[end + 1] == '\n' ? 2 : 1);
    }
    std::vector<int> widths;
    for (const auto& line : lines)
        widths.push_back(widthOf(measure, text + line.first, line.second));
    SelectObject(measure, old_measure);

    const int width = rect->right - rect->left, height = rect->bottom - rect->top;
    const int block = static_cast<int>(lines.size()) * tm.tmHeight;
    int top = rect->top; /* SH_ROT_TOP: lines from the top */
    if (flags & SH_ROT_VCENTER)
        top = rect->top + (height - block) / 2;
    else if (flags & SH_ROT_BOTTOM)
        top = rect->bottom - block;
    const double pivot_x = (flags & SH_ROT_PIVOT_HCENTER) ? rect->left + width / 2.0 : rect->left;
    const double pivot_y = (flags & SH_ROT_PIVOT_TOP) ? rect->top : rect->top + height / 2.0;
    const double angle = font->lfEscapement * 3.14159265358979323846 / 1800.0;
    const double c = cos(angle), s = sin(angle);

    const int saved = SaveDC(dc);
    SelectObject(dc, rotated);
    SetTextAlign(dc, TA_LEFT | TA_TOP | TA_NOUPDATECP);
    for (size_t i = 0; i < lines.size(); ++i) {
        int x = rect->left;
        if (flags & SH_ROT_RIGHT)
            x = rect->right - widths[i];
        else if (flags & SH_ROT_CENTER)
            x = rect->left + (width - widths[i]) / 2;
        const double dx = x - pivot_x, dy = top + static_cast<int>(i) * tm.tmHeight - pivot_y;
        /* counter-clockwise on a screen whose y grows downwards */
        const int rx = static_cast<int>(lround(pivot_x + dx * c + dy * s));
        const int ry = static_cast<int>(lround(pivot_y - dx * s + dy * c));
        TextOutA(dc, rx, ry, text + lines[i].first, static_cast<int>(lines[i].second));
    }
    RestoreDC(dc, saved);
    DeleteObject(flat);
    DeleteObject(rotated);
    return block;
}
