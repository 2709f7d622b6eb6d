/* Graph texts: attributes from a text element's display-attribute record, tilde escapes,
 * measuring, anchors and boxes, and the output line by line. Every measure and output selects the
 * element's font on the context it is given and restores the context afterwards. */
#include "graph/text_output.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mbstring.h>
#include <string_view>
#include <vector>

#include "values/formats.h"

namespace qw::graph {
namespace {

constexpr double kDegree = 0.01745328888888889;
constexpr size_t kMaskSize = 512;
constexpr char kDefaultFace[] = "Arial";
constexpr char kGeneralFormat[] = "[General]";

/* Offsets of the display-attribute record as the graph keeps it. */
constexpr size_t kAttrTextColor = 8, kAttrBackColor = 12, kAttrAutosize = 18, kAttrAlign = 22, kAttrFont = 26;

template <typename T>
T fieldAt(const unsigned char* record, size_t offset)
{
    T v;
    std::memcpy(&v, record + offset, sizeof v);
    return v;
}

bool recordSet(const unsigned char* record)
{
    for (size_t i = 0; i < kDisplayAttrBytes; ++i)
        if (record[i])
            return true;
    return false;
}

LOGFONTA defaultFont()
{
    LOGFONTA f{};
    f.lfWeight = FW_NORMAL;
    f.lfOutPrecision = OUT_STROKE_PRECIS;
    f.lfClipPrecision = 0x30;
    f.lfQuality = PROOF_QUALITY;
    f.lfPitchAndFamily = 0x26;
    std::strcpy(f.lfFaceName, kDefaultFace);
    return f;
}

int hexDigit(char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1; }

}  // namespace

/* A font of a draw pass made for one context, with its measures there once read. */
struct PassFont {
    LOGFONTA key{};
    HDC dc = nullptr;
    HFONT font = nullptr; /* null: the slot is free */
    unsigned made = 0;    /* when it was made, in the pass's count */
    int in_use = 0;       /* scopes holding it selected: never deleted while one does */
    bool have_widths = false, have_metrics = false;
    INT widths[256];
    TEXTMETRICA metrics{};
};

/* The fonts of a draw pass, in slots that stay where they are while scopes point at them. A pass
 * keeps at most kSlots, the one least lately made and not in use giving way to a new one (a font
 * shrunk step by step makes one per step). */
struct PassFonts {
    static constexpr size_t kSlots = 16;
    PassFont slots[kSlots];
    unsigned made = 0;
    /* The contexts the pass selected its fonts into, each with the font to put back at the end:
     * a pass's font stays selected from one text to the next, since selecting a font costs more
     * than measuring and writing a short text. */
    struct Selected {
        HDC dc;
        HGDIOBJ restore;
    };
    std::vector<Selected> selected;

    bool ours(HGDIOBJ font) const
    {
        for (const PassFont& f : slots)
            if (f.font && f.font == font)
                return true;
        return false;
    }
    /* Selects the pass's font f into its context unless it is there: false when it cannot be. */
    bool select(PassFont& f)
    {
        const HGDIOBJ current = GetCurrentObject(f.dc, OBJ_FONT);
        if (current == f.font)
            return true;
        if (!SelectObject(f.dc, f.font))
            return false;
        if (ours(current))
            return true;
        /* the context's own font, or one its owner selected since the pass's last text */
        for (Selected& s : selected)
            if (s.dc == f.dc) {
                s.restore = current;
                return true;
            }
        selected.push_back({f.dc, current});
        return true;
    }
    /* Deletes the font of slot f, first putting back its context's own font where it is selected. */
    void release(PassFont& f)
    {
        if (GetCurrentObject(f.dc, OBJ_FONT) == f.font)
            for (const Selected& s : selected)
                if (s.dc == f.dc)
                    SelectObject(s.dc, s.restore);
        DeleteObject(f.font);
        f.font = nullptr;
    }
    /* Puts back the contexts' own fonts where a font of the pass is selected. */
    void restore()
    {
        for (const Selected& s : selected)
            if (ours(GetCurrentObject(s.dc, OBJ_FONT)))
                SelectObject(s.dc, s.restore);
        selected.clear();
    }
};

namespace {

/* The pass open on this thread (TextPass), or null: measures and outputs outside a pass make and
 * read everything again. A plain pointer, so that a thread's end has nothing to undo. */
thread_local PassFonts* t_pass_fonts = nullptr;

bool sameFont(const LOGFONTA& a, const LOGFONTA& b)
{
    return std::memcmp(&a, &b, offsetof(LOGFONTA, lfFaceName)) == 0 &&
           std::strncmp(a.lfFaceName, b.lfFaceName, LF_FACESIZE) == 0;
}

/* The element's font selected into dc for one measure or output, and its measures there: the
 * pass's font and measures when a pass is open (kept to its end), else made for this scope. */
class FontScope {
public:
    FontScope(const TextAttrs& attrs, HDC dc) : dc_(dc)
    {
        if (t_pass_fonts)
            kept_ = passFont(*t_pass_fonts, attrs.font, dc);
        if (kept_) {
            ++kept_->in_use;
            selected_ = t_pass_fonts->select(*kept_);
            return;
        }
        font_ = CreateFontIndirectA(&attrs.font);
        old_ = font_ ? SelectObject(dc, font_) : nullptr;
    }
    ~FontScope()
    {
        if (old_)
            SelectObject(dc_, old_);
        if (kept_)
            --kept_->in_use;
        if (font_)
            DeleteObject(font_);
    }
    FontScope(const FontScope&) = delete;
    FontScope& operator=(const FontScope&) = delete;
    bool ok() const { return selected_ || old_ != nullptr; }

    /* The widths of the 256 characters, null when they cannot be read. */
    const INT* widths()
    {
        if (!selected_)
            return GetCharWidthA(dc_, 0, 255, widths_) ? widths_ : nullptr;
        if (!kept_->have_widths)
            kept_->have_widths = GetCharWidthA(dc_, 0, 255, kept_->widths) != 0;
        return kept_->have_widths ? kept_->widths : nullptr;
    }
    /* The font's metrics, null when they cannot be read. */
    const TEXTMETRICA* metrics()
    {
        if (!selected_)
            return GetTextMetricsA(dc_, &metrics_) ? &metrics_ : nullptr;
        if (!kept_->have_metrics)
            kept_->have_metrics = GetTextMetricsA(dc_, &kept_->metrics) != 0;
        return kept_->have_metrics ? &kept_->metrics : nullptr;
    }
    /* The metrics, or zeros where they cannot be read (as the output of a text takes them). */
    TEXTMETRICA metricsOrZero()
    {
        const TEXTMETRICA* tm = metrics();
        return tm ? *tm : TEXTMETRICA{};
    }

private:
    /* The pass's font of these attributes for dc, made now if it is not yet kept; null when it
     * cannot be made or every slot is in use (the scope then makes its own). */
    static PassFont* passFont(PassFonts& fonts, const LOGFONTA& key, HDC dc)
    {
        PassFont* free = nullptr;
        for (PassFont& f : fonts.slots) {
            if (f.font && f.dc == dc && sameFont(f.key, key))
                return &f;
            if (!f.in_use && (!free || (free->font && (!f.font || f.made < free->made))))
                free = &f;
        }
        if (!free)
            return nullptr;
        const HFONT font = CreateFontIndirectA(&key);
        if (!font)
            return nullptr;
        if (free->font)
            fonts.release(*free);
        *free = PassFont{};
        free->key = key;
        free->dc = dc;
        free->font = font;
        free->made = ++fonts.made;
        return free;
    }

    HDC dc_;
    PassFont* kept_ = nullptr;
    bool selected_ = false; /* the pass's font is selected: it stays at the scope's end */
    HFONT font_ = nullptr;
    HGDIOBJ old_ = nullptr;
    INT widths_[256];
    TEXTMETRICA metrics_{};
};

std::vector<std::string> splitLines(const std::string& decoded)
{
    std::vector<std::string> lines(1);
    for (char c : decoded) {
        if (c == '\n')
            lines.emplace_back();
        else if (c != '\r')
            lines.back() += c;
    }
    return lines;
}

}  // namespace

TextPass::TextPass() : outer_(t_pass_fonts), fonts_(new PassFonts) { t_pass_fonts = fonts_; }

TextPass::~TextPass()
{
    t_pass_fonts = outer_;
    fonts_->restore();
    for (PassFont& f : fonts_->slots)
        if (f.font)
            DeleteObject(f.font);
    delete fonts_;
}

TextAttrs textAttrs(const Graph* g, int kind)
{
    TextAttrs a;
    const unsigned char* record = g->text[kind];
    if (recordSet(record)) {
        a.color = fieldAt<uint32_t>(record, kAttrTextColor);
        a.back = fieldAt<uint32_t>(record, kAttrBackColor);
        a.autosize = fieldAt<int32_t>(record, kAttrAutosize) != 0;
        a.halign = fieldAt<int32_t>(record, kAttrAlign);
        a.font = fieldAt<LOGFONTA>(record, kAttrFont);
        if (!a.font.lfFaceName[0])
            std::strcpy(a.font.lfFaceName, kDefaultFace);
    } else {
        a.font = defaultFont();
    }
    a.format = g->text_format[kind];
    const long s = static_cast<int16_t>(std::min(g->width, g->height)) / 20;
    if (a.autosize)
        a.font.lfHeight = kind == kTextTitle ? static_cast<long>(std::trunc(s * 1.5)) : s;
    else if (g->font_height[kind])
        a.font.lfHeight = g->font_height[kind];
    return a;
}

std::string decodeText(const std::string& text)
{
    std::string out;
    const unsigned char* src = reinterpret_cast<const unsigned char*>(text.c_str());
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        const char c = text[i];
        if (c != '~' || i + 1 >= n || _mbsbtype(src, i) != 0) {
            out += c;
            continue;
        }
        const char e = text[++i];
        switch (e) {
        case 'b':
        case 'B':
            out += '\b';
            break;
        case 'f':
        case 'F':
        case 'v':
        case 'V':
            out += '\v';
            break;
        case 'n':
        case 'N':
            out += '\n';
            break;
        case 'r':
        case 'R':
            out += '\r';
            break;
        case 't':
        case 'T':
            out += '\t';
            break;
        case 'h':
        case 'H':
        case 'o':
        case 'O': {
            const bool hex = e == 'h' || e == 'H';
            int value = 0, digits = 0;
            while (digits < (hex ? 2 : 3) && i + 1 < n) {
                const int d = hex                                        ? hexDigit(text[i + 1])
                              : text[i + 1] >= '0' && text[i + 1] <= '7' ? text[i + 1] - '0'
                                                                         : -1;
                if (d < 0)
                    break;
                value = value * (hex ? 16 : 8) + d;
                ++digits;
                ++i;
            }
            if (!digits || !value)
                return out; /* the byte 0 ends the text */
            out += static_cast<char>(value);
            break;
        }
        default:
            if (e >= '0' && e <= '9') {
                int value = e - '0', digits = 1;
                while (digits < 3 && i + 1 < n && text[i + 1] >= '0' && text[i + 1] <= '9') {
                    value = value * 10 + (text[++i] - '0');
                    ++digits;
                }
                if (value % 256 == 0)
                    return out;
                out += static_cast<char>(value % 256);
            } else {
                out += e;
            }
        }
    }
    return out;
}

UINT textAlignFlags(long halign, long vanchor)
{
    UINT flags = halign == 0   ? TA_LEFT
                 : halign == 1 ? TA_CENTER
                 : halign == 2 ? TA_RIGHT
                               : static_cast<UINT>(halign);
    if (vanchor == 1)
        flags = (flags & ~0xFFu) | ((flags + TA_BOTTOM) & 0xFF);
    else if (vanchor == 2)
        flags = (flags & ~0xFFu) | ((flags + TA_BASELINE) & 0xFF);
    return flags;
}

long textLineHeight(const TextAttrs& attrs, HDC dc)
{
    FontScope font(attrs, dc);
    const TEXTMETRICA* tm = font.ok() ? font.metrics() : nullptr;
    return tm ? tm->tmHeight + tm->tmExternalLeading : 0;
}

long measureText(const TextAttrs& attrs, HDC dc, const std::string& text, long* width, long* height)
{
    *width = *height = 0;
    if (text.empty())
        return 1;
    FontScope font(attrs, dc);
    if (!font.ok())
        return -1;
    const INT* widths = font.widths();
    const TEXTMETRICA* tm = widths ? font.metrics() : nullptr;
    if (!tm)
        return -2;
    /* the widest of the lines (a carriage return takes no room) */
    long widest = 0, w = 0, lines = 1;
    for (unsigned char c : decodeText(text)) {
        if (c == '\n') {
            widest = std::max(widest, w);
            w = 0;
            ++lines;
        } else if (c != '\r') {
            w += widths[c];
        }
    }
    *width = std::max(widest, w);
    *height = lines * (tm->tmHeight + tm->tmExternalLeading);
    return 0;
}

long textExtent(const TextAttrs& attrs, HDC dc, const std::string& text, long* width, long* height)
{
    long w, h;
    const long r = measureText(attrs, dc, text, &w, &h);
    if (r != 0) {
        *width = *height = 0;
        return r;
    }
    const long e = attrs.font.lfEscapement;
    if (e == 0 || e == 1800 || e == 3600) {
        *width = w;
        *height = h;
    } else if (e == 900 || e == 2700) {
        *width = h;
        *height = w;
    } else {
        const double a = e * 0.1 * kDegree, b = a + 90 * kDegree;
        *width = static_cast<long>(std::trunc(std::fabs(w * std::cos(a)) + 0.5) +
                                   std::trunc(std::fabs(h * std::cos(b)) + 0.5));
        *height = static_cast<long>(std::trunc(std::fabs(w * std::sin(a)) + 0.5) +
                                    std::trunc(std::fabs(h * std::sin(b)) + 0.5));
    }
    return 0;
}

long textAnchor(const TextAttrs& attrs, HDC dc, const std::string& text, long box_width, long box_height, long* x,
                long* y)
{
    long w, h;
    const long r = measureText(attrs, dc, text, &w, &h);
    if (r == 1)
        return 1;
    if (r != 0)
        return -2;
    long dx;
    switch (attrs.halign) {
    case 0:
        dx = -(w / 2);
        *x += 1;
        break;
    case 2:
        dx = w / 2;
        *x += box_width - 1;
        break;
    default:
        dx = 0;
        *x += box_width / 2;
        break;
    }
    const long dy = attrs.vanchor == 1 ? -(h / 2) : h / 2;
    *y += box_height / 2 + 1;
    const long e = attrs.font.lfEscapement;
    if (e == 0) {
        *y -= dy;
    } else {
        const double a = e * 0.1 * kDegree;
        *x += static_cast<int16_t>(std::trunc(std::cos(a) * dx - std::sin(a) * dy));
        *y -= static_cast<int16_t>(std::trunc(std::sin(a) * dx + std::cos(a) * dy));
    }
    return 0;
}

namespace {

/* The chord through (x, y) in a box of w by h at angle a: from the anchor to the box's edge in both
 * directions along the text. */
long chord(double a, long x, long y, long w, long h)
{
    const double c = std::cos(a), s = std::sin(a);
    const long right = std::fabs(c) <= 0.00001 ? w - x : std::labs(static_cast<long>((w - x) / c));
    const long left = std::fabs(c) <= 0.00001 ? x : std::labs(static_cast<long>(x / c));
    const long top = std::fabs(s) <= 0.00001 ? y : std::labs(static_cast<long>(y / s));
    const long bottom = std::fabs(s) <= 0.00001 ? h - y : std::labs(static_cast<long>((h - y) / s));
    return std::min(right, top) + std::min(bottom, left);
}

}  // namespace

long textClip(const TextAttrs& attrs, HDC dc, long box_width, long box_height, std::string* text)
{
    if (!text)
        return -1;
    if (text->empty())
        return 0;
    if (box_width < 1 || box_height < 1) {
        text->clear();
        return 0;
    }
    FontScope font(attrs, dc);
    if (!font.ok())
        return -2;
    const INT* widths = font.widths();
    const TEXTMETRICA* tm = widths ? font.metrics() : nullptr;
    if (!tm)
        return -3;
    const std::string decoded = decodeText(*text);
    const long e = attrs.font.lfEscapement;
    long room;
    if (e == 0 || e == 1800)
        room = box_width;
    else if (e == 900 || e == 2700)
        room = box_height;
    else {
        const double a = e * 0.1 * kDegree, b = (e * 0.1 + 270) * kDegree;
        long x = 0, y = 0;
        textAnchor(attrs, dc, *text, box_width, box_height, &x, &y);
        const long d = tm->tmHeight + tm->tmExternalLeading;
        const long x2 = x + static_cast<long>(std::trunc(std::cos(b) * d));
        const long y2 = y - static_cast<long>(std::trunc(std::sin(b) * d));
        room = std::min(chord(a, x, y, box_width, box_height), chord(a, x2, y2, box_width, box_height));
    }
    std::string out;
    long used = 0;
    for (char c : decoded) {
        if (c == '\n' || c == '\r' || used + widths[static_cast<unsigned char>(c)] > room)
            break;
        used += widths[static_cast<unsigned char>(c)];
        out += c == '~' ? "~~" : std::string(1, c); /* the text stays in its escaped form */
    }
    *text = room < 1 ? std::string() : out;
    return 0;
}

long textFitFont(TextAttrs* attrs, HDC dc, const std::string& text, long box_width, long box_height)
{
    if (!attrs->autosize)
        return -1;
    if (box_width < 1 || box_height < 1)
        return -2;
    long w = 0, h = 0;
    textExtent(*attrs, dc, text, &w, &h);
    if (w == 0 || h == 0)
        return -3;
    const long lines = static_cast<long>(splitLines(decodeText(text)).size());
    double ratio = std::min(static_cast<double>(box_width) / w, static_cast<double>(box_height) / h);
    /* a text of several lines shrunk below half keeps the room of its lines */
    if (lines > 1 && ratio < 0.5)
        ratio *= lines;
    attrs->font.lfHeight = static_cast<int16_t>(std::trunc(attrs->font.lfHeight * ratio));
    return 0;
}

long textBox(const TextAttrs& attrs, HDC dc, const std::string& text, long x, long y, long halign, long vanchor,
             RECT* box)
{
    long w, h;
    if (textExtent(attrs, dc, text, &w, &h) < 0)
        return -1;
    if (halign == 88)
        halign = attrs.halign;
    if (vanchor == 88)
        vanchor = attrs.vanchor;
    long ox = halign == 2 ? w : halign == 0 ? 0 : w / 2, oy = 0;
    if (vanchor == 1 || vanchor == 2) {
        FontScope font(attrs, dc);
        const TEXTMETRICA tm = font.metricsOrZero();
        oy = vanchor == 1 ? tm.tmHeight + tm.tmExternalLeading : tm.tmAscent;
    }
    *box = RECT{x - ox, y - oy, x - ox + w, y - oy + h};
    return 0;
}

namespace {

/* The lines of a decoded text (carriage returns left out) from (x, y) down along its escapement, up
 * to the first empty one. */
void writeLines(const TextAttrs& attrs, HDC dc, const std::string& decoded, long line_height, long x, long y)
{
    const long e = attrs.font.lfEscapement;
    const double b = (e * 0.1 + 270) * kDegree;
    std::string cleaned;
    for (size_t start = 0, k = 0; start <= decoded.size(); ++k) {
        size_t end = decoded.find('\n', start);
        if (end == std::string::npos)
            end = decoded.size();
        std::string_view line(decoded.data() + start, end - start);
        start = end + 1;
        if (line.find('\r') != std::string_view::npos) {
            cleaned.clear();
            for (char c : line)
                if (c != '\r')
                    cleaned += c;
            line = cleaned;
        }
        if (line.empty())
            break;
        POINT p{x, y};
        const long d = static_cast<long>(k) * line_height;
        if (e == 0) {
            p.y += d;
        } else {
            p.x += static_cast<long>(std::trunc(std::cos(b) * d));
            p.y -= static_cast<long>(std::trunc(std::sin(b) * d));
        }
        /* Positions are in the target's logical units, as those of every other shape: the
         * target's own mapping applies, whatever context measured the text. */
        TextOutA(dc, p.x, p.y, line.data(), static_cast<int>(line.size()));
    }
}

}  // namespace

long drawText(const TextAttrs& attrs, HDC, HDC dc, const std::string& text, long x, long y, long halign,
              long vanchor)
{
    const std::string decoded = decodeText(text);
    FontScope font(attrs, dc);
    const TEXTMETRICA tm = font.metricsOrZero();
    const long line_height = tm.tmHeight + tm.tmExternalLeading;
    const bool transparent = (attrs.back & 0x20000000u) != 0;
    const int old_mode = transparent ? SetBkMode(dc, TRANSPARENT) : 0;
    const COLORREF old_color = SetTextColor(dc, resolveColor(attrs.color) & 0xFFFFFF);
    const COLORREF old_back = SetBkColor(dc, attrs.back & 0xFFFFFF);
    const UINT old_align = SetTextAlign(
        dc, textAlignFlags(halign == 88 ? attrs.halign : halign, vanchor == 88 ? attrs.vanchor : vanchor));
    writeLines(attrs, dc, decoded, line_height, x, y);
    SetTextAlign(dc, old_align);
    SetBkColor(dc, old_back);
    SetTextColor(dc, old_color);
    if (transparent)
        SetBkMode(dc, old_mode);
    return 0;
}

long drawTextHeld(const TextAttrs& attrs, HeldAttrs* held, const std::string& text, long x, long y, long halign,
                  long vanchor)
{
    HDC dc = held->dc();
    const std::string decoded = decodeText(text);
    FontScope font(attrs, dc);
    const TEXTMETRICA tm = font.metricsOrZero();
    const long line_height = tm.tmHeight + tm.tmExternalLeading;
    if (attrs.back & 0x20000000u)
        held->backMode(TRANSPARENT);
    else
        held->restoreBackMode();
    held->textColor(resolveColor(attrs.color) & 0xFFFFFF);
    held->backColor(attrs.back & 0xFFFFFF);
    held->textAlign(textAlignFlags(halign == 88 ? attrs.halign : halign, vanchor == 88 ? attrs.vanchor : vanchor));
    writeLines(attrs, dc, decoded, line_height, x, y);
    return 0;
}

void HeldAttrs::textColor(COLORREF colour)
{
    text_.hold(colour, [&](COLORREF c) { return SetTextColor(dc_, c); });
}

void HeldAttrs::backColor(COLORREF colour)
{
    back_.hold(colour, [&](COLORREF c) { return SetBkColor(dc_, c); });
}

void HeldAttrs::backMode(int mode)
{
    mode_.hold(mode, [&](int m) { return SetBkMode(dc_, m); });
}

void HeldAttrs::textAlign(UINT flags)
{
    align_.hold(flags, [&](UINT f) { return SetTextAlign(dc_, f); });
}

bool HeldAttrs::brush(HGDIOBJ brush)
{
    if (!brush_set_) {
        old_brush_ = SelectObject(dc_, brush);
        if (!old_brush_)
            return false;
        brush_set_ = true;
    } else if (brush_ != brush && !SelectObject(dc_, brush)) {
        return false;
    }
    brush_ = brush;
    return true;
}

COLORREF HeldAttrs::originalTextColor() const { return text_.set ? text_.own : GetTextColor(dc_); }

void HeldAttrs::restoreBackMode()
{
    mode_.putBack([&](int m) { return SetBkMode(dc_, m); });
}

void HeldAttrs::restoreBrush()
{
    if (brush_set_)
        SelectObject(dc_, old_brush_);
    brush_set_ = false;
}

void HeldAttrs::restore()
{
    align_.putBack([&](UINT f) { return SetTextAlign(dc_, f); });
    back_.putBack([&](COLORREF c) { return SetBkColor(dc_, c); });
    text_.putBack([&](COLORREF c) { return SetTextColor(dc_, c); });
    restoreBackMode();
    restoreBrush();
}

std::string formatNumber(double value, const char* format)
{
    unsigned char mask[kMaskSize];
    const char* text = format && *format ? format : kGeneralFormat;
    if (shformatCmplNumericMask(mask, text, sizeof mask) != SHFORMAT_OK &&
        shformatCmplNumericMask(mask, kGeneralFormat, sizeof mask) != SHFORMAT_OK) {
        Value v;
        v.type = kTypeNumber;
        v.number = value;
        return valueText(v);
    }
    char out[256];
    shformatDouble(out, sizeof out, mask, value, 0);
    return out;
}

std::string labelText(const Value& value)
{
    return value.type == kTypeNumber ? formatNumber(value.number) : valueText(value);
}

}  // namespace qw::graph
