/* Graph texts: the text attributes of a text element (font, colours, alignment, automatic size),
 * tilde escapes, measuring of multi-line and rotated text, the anchor of a text in a box, the
 * number and date formats of labels through the display formats of the values layer, and the
 * output of a text line by line. Internal to the graph engine. */
#ifndef QW_GRAPH_TEXT_OUTPUT_H
#define QW_GRAPH_TEXT_OUTPUT_H

#include <windows.h>

#include <string>

#include "graph/graph_record.h"

namespace qw::graph {

/* The text elements of a graph, by their number in the display-attribute entries. */
enum TextKind : int {
    kTextTitle = 1,
    kTextSeriesLabel = 2,
    kTextCategoryLabel = 3,
    kTextValueLabel = 4,
    kTextSeriesAxis = 5,
    kTextCategoryAxis = 6,
    kTextValueAxis = 7,
    kTextLegend = 8,
    kTextPie = 9
};

struct TextAttrs {
    LOGFONTA font{};
    uint32_t color = 0; /* text colour word */
    uint32_t back = kTransparentText;
    bool autosize = true;
    long halign = 0;  /* 0 left, 1 centre, 2 right (88 and 99 centre) */
    long vanchor = 1; /* 0 top, 1 bottom, 2 baseline */
    std::string format; /* display format of numbers (empty: general) */
    static constexpr uint32_t kTransparentText = 0x20FFFFFFu;
};

/* While one lives, the texts this thread measures and draws make each font once per context and
 * read its widths and metrics there once, keeping them to its end: a graph's pass measures and draws
 * hundreds of labels in a few fonts. Opened by a pass whose contexts keep their mapping and
 * device for its length; a pass opened inside another keeps its own. */
struct PassFonts;
class TextPass {
public:
    TextPass();
    ~TextPass();
    TextPass(const TextPass&) = delete;
    TextPass& operator=(const TextPass&) = delete;

private:
    PassFonts* outer_;
    PassFonts* fonts_;
};

/* The text and background colours, background mode, text alignment and brush of a paint's target
 * as the shapes drawn last set them, with the values they had before: shapes drawn one after another
 * (a series' symbols, an axis's labels) set only what changes from one to the next, and the paint
 * puts the values back before a shape that reads the target as it was, and at its end. */
class HeldAttrs {
public:
    explicit HeldAttrs(HDC dc = nullptr) : dc_(dc) {}
    HDC dc() const { return dc_; }
    void textColor(COLORREF colour);
    void backColor(COLORREF colour);
    void backMode(int mode);
    void textAlign(UINT flags);
    /* false when the brush cannot be selected */
    bool brush(HGDIOBJ brush);
    /* The target's text colour before the held changes. */
    COLORREF originalTextColor() const;
    /* The brush selected now (null: the target's own). */
    HGDIOBJ heldBrush() const { return brush_set_ ? brush_ : nullptr; }
    void restoreBackMode();
    void restoreBrush();
    /* Every held value put back. */
    void restore();

private:
    /* One setting: whether it is held, its value now and the target's own. */
    template <typename T>
    struct Held {
        bool set = false;
        T value{}, own{};
        /* apply sets a value on the target and answers the one it replaced */
        template <typename Apply>
        void hold(T v, Apply apply)
        {
            if (!set) {
                own = apply(v);
                set = true;
            } else if (value != v) {
                apply(v);
            }
            value = v;
        }
        template <typename Apply>
        void putBack(Apply apply)
        {
            if (set)
                apply(own);
            set = false;
        }
    };
    HDC dc_;
    Held<COLORREF> text_, back_;
    Held<int> mode_;
    Held<UINT> align_;
    bool brush_set_ = false;
    HGDIOBJ brush_ = nullptr, old_brush_ = nullptr;
};

/* The attributes of text element kind of the graph: its display-attribute record, or the
 * engine's defaults (Arial, automatic size, left-aligned, transparent) when none was set; the
 * font height is the element's own when given, else the automatic height min(W, H) / 20 (one and
 * a half times that for the title). */
TextAttrs textAttrs(const Graph* g, int kind);

/* Expands the tilde escapes of a graph text. */
std::string decodeText(const std::string& text);
/* SetTextAlign flags of a horizontal alignment and a vertical anchor. */
UINT textAlignFlags(long halign, long vanchor);
/* tmHeight + tmExternalLeading of the attributes' font on dc. */
long textLineHeight(const TextAttrs& attrs, HDC dc);
/* The unrotated size of a (decoded) text: 0, 1 with 0 by 0 for an empty text, -1 when the font
 * cannot be selected, -2 when the character widths cannot be read. */
long measureText(const TextAttrs& attrs, HDC dc, const std::string& text, long* width, long* height);
/* The size of the text turned by its escapement. */
long textExtent(const TextAttrs& attrs, HDC dc, const std::string& text, long* width, long* height);
/* The drawing point of a text in a box of the given size whose left top is (*x, *y): 0, 1 for an
 * empty text, -2 when measuring fails. */
long textAnchor(const TextAttrs& attrs, HDC dc, const std::string& text, long box_width, long box_height, long* x,
                long* y);
/* Cuts a text to the line length a box offers along its escapement (its width, its height when
 * turned a quarter, else the shorter chord through the first two lines' anchors), at the first line
 * end: 0; -1 for a null text; -2 when the font cannot be selected, -3 when the widths cannot be read.
 * A box without room empties the text. */
long textClip(const TextAttrs& attrs, HDC dc, long box_width, long box_height, std::string* text);
/* Scales the font height of automatically sized attributes so that the text fits a box: by the
 * smaller of the box's and the turned text's width and height ratios (times the number of lines
 * when that is below a half), kept to 16 bits. 0; -1 when the attributes are not of automatic
 * size, -2 for a box without room, -3 for a text without extent. */
long textFitFont(TextAttrs* attrs, HDC dc, const std::string& text, long box_width, long box_height);
/* The box of a text drawn at (x, y) with its alignment: 0, -1 when it cannot be measured. */
long textBox(const TextAttrs& attrs, HDC dc, const std::string& text, long x, long y, long halign, long vanchor,
             RECT* box);
/* Writes the text line by line from (x, y) on dc, in dc's logical units (ref measured it),
 * alignment codes 88 meaning the attributes' own; the output stops at the first empty line. 0. */
long drawText(const TextAttrs& attrs, HDC ref, HDC dc, const std::string& text, long x, long y, long halign,
              long vanchor);
/* drawText leaving the colours, background mode and alignment it sets held for the next shape (held
 * is dc's). */
long drawTextHeld(const TextAttrs& attrs, HeldAttrs* held, const std::string& text, long x, long y, long halign,
                  long vanchor);

/* A number as the label of an axis, in the display format (empty: "[General]"). */
std::string formatNumber(double value, const char* format = nullptr);
/* A label value of the graph: text as it is, numbers in the general format, dates and times. */
std::string labelText(const Value& value);

}  // namespace qw::graph

#endif
