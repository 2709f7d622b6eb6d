// The XSL-FO writer: the prolog and page masters, the body flow and the static contents of the
// header and footer, positioned block containers and blocks with the attributes of an element
// style record, pictures, buttons, and check boxes, radio buttons and lines drawn as SVG, and the
// XML escape of texts (UTF-8 on a single-byte system). While it lives the grid measures at 1000
// units per inch (a grid of pixels keeps pixels of its screen, which it writes as inches), and
// every length is written in inches.
// Relies on the output buffer of grid/web and the presentation's colours and picture cache.
#include "grid/export/xslfo/xslfo.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>

#include "grid/expr/eval/eval.h"
#include "grid/view/view.h"

namespace qw::grid::xslfo {

namespace {

constexpr int16_t kResolution = 1000;
// The page in thousandths of an inch: letter paper, the quarter-inch margins of its two sides
// together, the inch a page keeps below its flow, and print.orientation's value for a page on its
// side.
constexpr long kLetterWidth = 8500, kLetterHeight = 11000, kSideMargins = 500, kPageSpare = 1000;
constexpr int16_t kLandscape = 1;
constexpr unsigned long kWesternCodePage = 1252;
constexpr const char* kFoNamespace = "http://www.w3.org/1999/XSL/Format";
constexpr const char* kSvgNamespace = "http://www.w3.org/2000/svg";
// The marks and lines are SVG in an instream foreign object, which is inline: a block holds it, as
// the block container it is written into may hold blocks only.
constexpr const char* kMarkOpen = "<fo:block>\r\n<fo:instream-foreign-object>\r\n<svg:svg xmlns:svg=\"";
constexpr const char* kMarkClose = "</svg:g>\r\n</svg:svg>\r\n</fo:instream-foreign-object>\r\n</fo:block>\r\n";

void append(RF_HTML_BUFFER* b, const char* text) { qw::grid::web::rfHtmlBufAppendStr(b, text); }

// Thousandths of an inch as inches, with at least four digits: 1500 gives 1.500in, 5 0.005in.
std::string inchText(long thousandths)
{
    char text[32];
    snprintf(text, sizeof text, "%04ld", thousandths);
    std::string inches = text;
    inches.insert(inches.size() - 3, ".");
    return inches + "in";
}

// A screen's resolution as the grid kept it (0 counts as 96, as the grid's conversions count it).
long screenPixelsPerInch(short resolution) { return resolution > 0 ? resolution : 96; }

// The point size of a font text ("10pt Helvetica": 10), 0 without one.
long pointSize(const char* font)
{
    const char* p = strchr(font, 'p');
    return p ? atol(font) : 0;
}

// The size part of a font text, before its first blank ("10pt").
std::string sizeText(const char* font)
{
    const char* blank = strchr(font, ' ');
    return blank ? std::string(font, static_cast<size_t>(blank - font)) : std::string(font);
}

// The XML encoding of the document: UTF-8 on a single-byte system, else the charset of the ANSI
// code page's own bytes, which the texts keep there. The registry's web charset names those bytes
// (shift_jis for code page 932); its body charset is the form mail converts to (iso-2022-jp for
// 932), by which a reader would decode the bytes wrongly, so a registry without a web charset (as
// Wine's) gives way to the charsets of the double-byte code pages below, and the body charset
// serves only for a code page outside them.
struct WebCharset {
    unsigned codePage;
    const char* name;
};
constexpr WebCharset kWebCharsets[] = {{932, "shift_jis"}, {936, "gbk"}, {949, "ks_c_5601-1987"}, {950, "big5"}};

std::string registryCharset(HKEY key, const char* value)
{
    char text[64] = {};
    DWORD size = sizeof text - 1, type = 0;
    if (RegQueryValueExA(key, value, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        return "";
    return text;
}

std::string encodingName()
{
    CPINFO info{};
    if (!GetCPInfo(CP_ACP, &info) || info.MaxCharSize < 2)
        return "UTF-8";
    const unsigned codePage = GetACP();
    char path[64];
    snprintf(path, sizeof path, "MIME\\Database\\Codepage\\%u", codePage);
    HKEY h = nullptr;
    std::string web, body;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path, 0, KEY_READ, &h) == ERROR_SUCCESS) {
        web = registryCharset(h, "WebCharset");
        body = registryCharset(h, "BodyCharset");
        RegCloseKey(h);
    }
    if (!web.empty())
        return web;
    for (const WebCharset& c : kWebCharsets)
        if (c.codePage == codePage)
            return c.name;
    return body.empty() ? "UTF-8" : body;
}

const char* borderText(short border)
{
    switch (border) {
    case 1:
        return " border-style=\"groove\" border-width=\"0.001in\"";
    case 2:
        return " border-style=\"solid\" border-width=\"0.001in\"";
    case 3:
        return " border-style=\"double\" border-width=\"0.001in\"";
    case 4:
        return " border-style=\"none none solid\" border-width=\"0.001in\"";
    case 5:
    case 8:
        return " border-style=\"inset\" border-width=\"0.001in\"";
    case 6:
    case 7:
        return " border-style=\"outset\" border-width=\"0.001in\"";
    default:
        return nullptr;
    }
}

}  // namespace

CrfXSLFO::CrfXSLFO(RF_INSTANCE* g) : grid(g)
{
    savedResolution[0] = grid->screen_dpi_x;
    savedResolution[1] = grid->screen_dpi_y;
    savedResolution[2] = grid->device_dpi_x;
    savedResolution[3] = grid->device_dpi_y;
    grid->screen_dpi_x = grid->screen_dpi_y = grid->device_dpi_x = grid->device_dpi_y = kResolution;
    rfFreePictureCache(grid);
    CPINFO info{};
    dbcsCodePage = GetCPInfo(CP_ACP, &info) && info.MaxCharSize == 2 ? 1 : 0;
}

CrfXSLFO::~CrfXSLFO()
{
    grid->screen_dpi_x = savedResolution[0];
    grid->screen_dpi_y = savedResolution[1];
    grid->device_dpi_x = savedResolution[2];
    grid->device_dpi_y = savedResolution[3];
    rfFreePictureCache(grid);
    qw::grid::web::rfHtmlBufFree(&body);
    qw::grid::web::rfHtmlBufFree(&regionAfter);
    qw::grid::web::rfHtmlBufFree(&regionBefore);
}

RF_HTML_BUFFER* CrfXSLFO::Target()
{
    switch (target) {
    case 1:
        return &regionBefore;
    case 4:
        return &regionAfter;
    default:
        return &body;
    }
}

void CrfXSLFO::Write(const char* text) { append(Target(), text); }

long CrfXSLFO::Thousandths(long length) const
{
    return grid->units == 1 ? MulDiv(length, 1000, screenPixelsPerInch(savedResolution[0])) : length;
}

long CrfXSLFO::GridLength(long thousandths) const
{
    return grid->units == 1 ? MulDiv(thousandths, screenPixelsPerInch(savedResolution[0]), 1000) : thousandths;
}

long CrfXSLFO::PageFlowHeight() const
{
    return GridLength((grid->print_orientation == kLandscape ? kLetterWidth : kLetterHeight) - kPageSpare);
}

std::string CrfXSLFO::LengthText(long value) const { return inchText(Thousandths(value)); }

void CrfXSLFO::WriteLength(long value) { Write(LengthText(value).c_str()); }

void CrfXSLFO::WriteColour(unsigned long c)
{
    if (c & 0xFF000000u) {
        Write("silver");
        return;
    }
    char text[16];
    snprintf(text, sizeof text, "#%02lx%02lx%02lx", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    Write(text);
}

void CrfXSLFO::BeginDocument(RF_HTML_BUFFER* out, long contentWidth, long contentHeight, long footer, long header)
{
    // Letter paper (on its side for a grid printed so), wider for content wider than the paper
    // less its side margins and higher for content higher than its flow, in thousandths of an inch.
    const bool side = grid->print_orientation == kLandscape;
    const long width = std::max(side ? kLetterHeight : kLetterWidth, Thousandths(contentWidth) + kSideMargins);
    const long height = std::max(side ? kLetterWidth : kLetterHeight, Thousandths(contentHeight) + kPageSpare);
    std::string background;
    const uint32_t colour = grid->background_color;
    if (colour & 0x60000000u) {
        background = "transparent";
    } else {
        const COLORREF rgb = (colour & 0xFF000000u) ? rfResolveColor(colour) : colour;
        char text[16];
        snprintf(text, sizeof text, "#%02lx%02lx%02lx", rgb & 0xFFul, (rgb >> 8) & 0xFFul, (rgb >> 16) & 0xFFul);
        background = text;
    }
    char prolog[128];
    snprintf(prolog, sizeof prolog, "<?xml version=\"1.0\" encoding=\"%s\"?>\r\n", encodingName().c_str());
    append(out, prolog);
    append(out, (std::string("<fo:root xmlns:fo=\"") + kFoNamespace + "\">\r\n").c_str());
    append(out, "<fo:layout-master-set>\r\n");
    auto length = [&](long value) { append(out, LengthText(value).c_str()); };
    auto inches = [&](long thousandths) { append(out, inchText(thousandths).c_str()); };
    for (const char* master : {"first", "rest"}) {
        append(out, "<fo:simple-page-master\r\n");
        append(out, "margin-right=\"0.25in\" margin-left=\"0.25in\"");
        if (footer == 0)
            append(out, " margin-bottom=\"0.25in\"");
        append(out, " margin-top=\"0.25in\"\r\n");
        append(out, "page-width=\"");
        inches(width);
        append(out, "\" page-height=\"");
        inches(height);
        append(out, (std::string("\" master-name=\"") + master + "\">\r\n").c_str());
        append(out, "<fo:region-body");
        append(out, " background-color=\"");
        append(out, background.c_str());
        if (footer != 0) {
            append(out, "\" margin-bottom=\"");
            length(footer);
        }
        // the body, whose background would cover the header, begins below it
        if (header != 0) {
            append(out, "\" margin-top=\"");
            length(header);
        }
        append(out, "\"/>\r\n");
        // The regions in the order XSL-FO gives them (body, before, after): a processor refuses a
        // page master whose region-after comes first.
        if (header != 0) {
            append(out, "<fo:region-before extent=\"");
            length(header);
            append(out, "\"/>\r\n");
        } else {
            append(out, "<fo:region-before/>\r\n");
        }
        if (footer != 0) {
            append(out, "<fo:region-after extent=\"");
            length(footer);
            append(out, "\"/>\r\n");
        }
        append(out, "</fo:simple-page-master>\r\n");
    }
    append(out, "<fo:page-sequence-master master-name=\"psmRF\">\r\n"
                "<fo:repeatable-page-master-alternatives>\r\n"
                "<fo:conditional-page-master-reference master-reference=\"first\"\r\n"
                "page-position=\"first\" />\r\n"
                "<fo:conditional-page-master-reference master-reference=\"rest\"\r\n"
                "page-position=\"rest\" />\r\n"
                "<!-- recommended fallback procedure -->\r\n"
                "<fo:conditional-page-master-reference master-reference=\"rest\" />\r\n"
                "</fo:repeatable-page-master-alternatives>\r\n"
                "</fo:page-sequence-master>\r\n"
                "</fo:layout-master-set>\r\n"
                "<fo:page-sequence master-reference=\"psmRF\">\r\n");
}

void CrfXSLFO::OpenFlow()
{
    target = 2;
    Write("<fo:flow flow-name=\"xsl-region-body\">\r\n");
}

void CrfXSLFO::BeginRegionAfter()
{
    target = 4;
    Write("<fo:static-content flow-name=\"xsl-region-after\">\r\n");
}

void CrfXSLFO::EndRegionAfter()
{
    Write("</fo:static-content>\r\n");
    target = 2;
}

void CrfXSLFO::BeginRegionBefore()
{
    target = 1;
    Write("<fo:static-content flow-name=\"xsl-region-before\">\r\n");
}

void CrfXSLFO::EndRegionBefore()
{
    Write("</fo:static-content>\r\n");
    target = 2;
}

void CrfXSLFO::BoxAttributes(const RF_HTML_STYLE* s, bool background)
{
    if (!background) {
    } else if (!s->transparent && s->backColor != 0) {
        Write(" background-color=\"");
        WriteColour(s->backColor);
        Write("\"");
    } else {
        Write(" background-color=\"transparent\"");
    }
    if (s->border == 0 && s->transparent) {
        Write(" border-style=\"solid\" border-width=\"0.001in\" border-color=\"");
        const uint32_t g = grid->background_color;
        WriteColour((g & 0xFF000000u) ? rfResolveColor(g) : s->backColor);
        Write("\"");
    } else if (s->border == 0) {
        Write(" border-style=\"none\"");
    } else if (const char* b = borderText(s->border)) {
        Write(b);
    }
    Write(s->absolute ? " position=\"absolute\"" : " position=\"relative\"");
    if (s->x != -1) {
        Write(" left=\"");
        WriteLength(s->x);
        Write("\"");
    }
    if (s->y != -1) {
        Write(" top=\"");
        WriteLength(s->y);
        Write("\"");
    }
    if (s->width != -1) {
        Write(" width=\"");
        WriteLength(s->width);
        Write("\"");
    }
    if (s->height != -1) {
        // at least a line of the font: 16.7 thousandths of an inch a point
        long height = Thousandths(s->height);
        if (strchr(s->font, 'p')) {
            const double least = pointSize(s->font) * 16.7;
            if (height < least) {
                height = static_cast<long>(least);
                if (height < least)
                    ++height;
            }
        }
        Write(" height=\"");
        Write(inchText(height).c_str());
        Write("\"");
    }
}

void CrfXSLFO::TextAttributes(const RF_HTML_STYLE* s)
{
    if (!s->transparent && s->backColor != 0) {
        Write(" background-color=\"");
        WriteColour(s->backColor);
        Write("\"");
    } else {
        Write(" background-color=\"transparent\"");
    }
    if (s->font[0]) {
        Write(" color=\"");
        WriteColour(s->textColor);
        Write("\"");
        const char* blank = strchr(s->font, ' ');
        Write(" font-size=\"");
        Write(sizeText(s->font).c_str());
        Write("\" font-family=\"");
        Write(blank ? blank + 1 : "");
        Write("\"");
        Write(s->italic ? " font-style=\"italic\"" : " font-style=\"normal\"");
        Write(s->fontWeight > 500 ? " font-weight=\"bold\"" : " font-weight=\"normal\"");
        /* one decoration: underline wins over strike-out */
        if (s->underline)
            Write(" text-decoration=\"underline\"");
        else if (s->strikeOut)
            Write(" text-decoration=\"line-through\"");
        else
            Write(" text-decoration=\"none\"");
    }
    switch (s->alignment) {
    case 1:
        Write(" text-align=\"right\"");
        break;
    case 2:
        Write(" text-align=\"center\"");
        break;
    case 3:
        Write(" text-align=\"justify\"");
        break;
    default:
        Write(" text-align=\"left\"");
        break;
    }
    if (s->border == 0)
        Write(" border-style=\"none\"");
    else if (const char* b = borderText(s->border))
        Write(b);
}

void CrfXSLFO::BlockContainer(const RF_HTML_STYLE* style)
{
    Write("<fo:block-container");
    if (style)
        BoxAttributes(style);
    Write(">\r\n");
}

void CrfXSLFO::BlockContainerEnd() { Write("</fo:block-container>\r\n"); }

void CrfXSLFO::PageBreak() { Write("<fo:block break-before=\"page\"/>\r\n"); }

// A picture is placed by a table: the first column indents it, the first row moves it down. The
// cells that only make room hold an empty block, as a table cell must hold at least one block for
// a processor to take the document.
void CrfXSLFO::Picture(const char* src, long height, long width, const RF_HTML_STYLE* style)
{
    const bool table = style && style->x != -1;
    if (table) {
        Write("<fo:table>\r\n<fo:table-column column-width=\"");
        WriteLength(style->x);
        Write("\"/>\r\n");
        if (width != -1) {
            Write("<fo:table-column column-width=\"");
            WriteLength(width);
            Write("\"/>\r\n");
        }
        Write("<fo:table-body>\r\n");
        if (style->y != -1) {
            Write("<fo:table-row><fo:table-cell height=\"");
            WriteLength(style->y);
            Write("\"><fo:block/></fo:table-cell></fo:table-row>\r\n");
        }
        Write("<fo:table-row><fo:table-cell><fo:block/></fo:table-cell>\r\n<fo:table-cell");
        if (height != -1) {
            Write(" height=\"");
            WriteLength(height);
            Write("\"");
        }
        Write(">\r\n");
    }
    Write("<fo:block><fo:external-graphic src=\"");
    if (src)
        WriteText(src, kWesternCodePage, 0);
    Write("\"");
    if (height != -1) {
        Write(" content-height=\"");
        WriteLength(height);
        Write("\"");
    }
    if (width != -1) {
        Write(" content-width=\"");
        WriteLength(width);
        Write("\"");
    }
    Write("/></fo:block>\r\n");
    if (table)
        Write("</fo:table-cell>\r\n</fo:table-row>\r\n</fo:table-body>\r\n</fo:table>\r\n");
}

void CrfXSLFO::Button(const char* label, RF_HTML_STYLE* style)
{
    style->border = -1;
    /* without a colour of its own a button is silver */
    const bool silver = style->backColor == 0;
    Write("<fo:block-container border-style=\"outset\" border-width=\"0.02in\"");
    BoxAttributes(style, !silver);
    if (silver)
        Write(" background-color=\"silver\" border-color=\"silver\"");
    Write(">\r\n<fo:block");
    TextAttributes(style);
    Write(">\r\n");
    if (label)
        WriteText(label, style->codePage, 0);
    Write("\r\n</fo:block>\r\n</fo:block-container>\r\n");
}

void CrfXSLFO::PictureButton(const char* src, const RF_HTML_STYLE* style)
{
    const bool table = style && style->x != -1;
    if (table) {
        Write("<fo:table>\r\n<fo:table-column column-width=\"");
        WriteLength(style->x);
        Write("\"/>\r\n");
        if (style->width != -1) {
            Write("<fo:table-column column-width=\"");
            WriteLength(style->width);
            Write("\"/>\r\n");
        }
        Write("<fo:table-body>\r\n");
        if (style->y != -1) {
            Write("<fo:table-row><fo:table-cell height=\"");
            WriteLength(style->y);
            Write("\"><fo:block/></fo:table-cell></fo:table-row>\r\n");
        }
        Write("<fo:table-row><fo:table-cell><fo:block/></fo:table-cell>\r\n<fo:table-cell>\r\n");
    }
    Write("<fo:block border-style=\"outset\" border-width=\"0.02in\" background-color=\"silver\" "
          "border-color=\"silver\">\r\n<fo:external-graphic src=\"");
    if (src)
        WriteText(src, kWesternCodePage, 0);
    Write("\"");
    if (style && style->width != -1) {
        Write(" content-width=\"");
        WriteLength(style->width);
        Write("\"");
    }
    if (style && style->height != -1) {
        Write(" content-height=\"");
        WriteLength(style->height);
        Write("\"");
    }
    Write("/></fo:block>\r\n");
    if (table)
        Write("</fo:table-cell>\r\n</fo:table-row>\r\n</fo:table-body>\r\n</fo:table>\r\n");
}

long CrfXSLFO::MarkSize(const RF_HTML_STYLE* style, int threed, int scale) const
{
    return scale && !threed ? 10 * pointSize(style->font) : 100;
}

void CrfXSLFO::CheckBox(const RF_HTML_STYLE* style, int on, int threed, int scale)
{
    std::string size = " width=\"8\" height=\"8\"";
    long s = 10;
    if (scale && !threed) {
        const std::string points = sizeText(style->font);
        size = " width=\"" + points + "\" height=\"" + points + "\"";
        s = pointSize(style->font);
    }
    Write(kMarkOpen);
    Write(kSvgNamespace);
    Write("\"");
    Write(size.c_str());
    Write(">\r\n<svg:g style=\"fill:white; stroke:#000000\">\r\n<svg:rect x=\"0\" y=\"0\"");
    Write(size.c_str());
    Write("/>\r\n");
    if (on) {
        if (threed) {
            Write("<svg:polyline points=\"1,4 3,7 7,1\"/>\r\n");
        } else if (scale) {
            char text[96];
            snprintf(text, sizeof text, "<svg:polyline points=\"%ld,%ld %ld,%ld %ld,%ld\"/>\r\n", s / 4, s / 2,
                     3 * s / 8, 3 * s / 4, 7 * s / 8, s / 8);
            Write(text);
        } else {
            Write("<svg:line x1=\"0\" y1=\"0\" x2=\"8\" y2=\"8\"/>\r\n<svg:line x1=\"0\" y1=\"8\" x2=\"8\" "
                  "y2=\"0\"/>\r\n");
        }
    }
    Write(kMarkClose);
}

void CrfXSLFO::RadioButton(const RF_HTML_STYLE* style, int on, int threed, int scale)
{
    std::string size = " width=\"10\" height=\"10\"";
    std::string circle = " cx=\"5\" cy=\"5\" r=\"4\"";
    long h = 5;
    if (scale && !threed) {
        const std::string points = sizeText(style->font);
        size = " width=\"" + points + "\" height=\"" + points + "\"";
        h = pointSize(style->font) / 2;
        char text[64];
        snprintf(text, sizeof text, " cx=\"%ld\" cy=\"%ld\" r=\"%ld\"", h, h, h - 1);
        circle = text;
    }
    Write(kMarkOpen);
    Write(kSvgNamespace);
    Write("\"");
    Write(size.c_str());
    Write(">\r\n<svg:g style=\"fill:white; stroke:#000000\">\r\n<svg:circle");
    Write(circle.c_str());
    Write("/>\r\n");
    if (on) {
        /* a dot of at least one unit, also for small fonts */
        char text[96];
        snprintf(text, sizeof text, "<svg:circle cx=\"%ld\" cy=\"%ld\" r=\"%ld\" fill=\"black\"/>\r\n", h, h,
                 h - 4 > 0 ? h - 4 : 1);
        Write(text);
    }
    Write(kMarkClose);
}

void CrfXSLFO::Line(const RF_HTML_STYLE* style)
{
    Write(kMarkOpen);
    Write(kSvgNamespace);
    Write("\"");
    if (style) {
        if (style->width != -1) {
            Write(" width=\"");
            WriteLength(style->width);
            Write("\"");
        }
        if (style->height != -1) {
            Write(" height=\"");
            Write(inchText(style->height == 0 ? 100 : Thousandths(style->height)).c_str());
            Write("\"");
        }
    }
    Write(">\r\n<svg:g style=\"fill:currentColor; stroke:#000000; stroke-width:0.001in\">\r\n"
          "<svg:line x1=\"0\" y1=\"0\"");
    if (style) {
        if (style->width != -1) {
            Write(" x2=\"");
            WriteLength(style->width);
            Write("\"");
        }
        if (style->height != -1) {
            Write(" y2=\"");
            Write(inchText(Thousandths(style->height) <= 200 ? 0 : Thousandths(style->height)).c_str());
            Write("\"");
        }
    }
    Write("/>\r\n");
    Write(kMarkClose);
}

void CrfXSLFO::Block(const char* text, const RF_HTML_STYLE* style, int mode, bool data)
{
    if (!text)
        return;
    Write("<fo:block");
    TextAttributes(style);
    Write(">");
    WriteText(text, style->codePage, mode, data);
    Write("</fo:block>\r\n");
}

void CrfXSLFO::WriteText(const char* text, unsigned long codePage, int mode, bool data)
{
    if (!text)
        return;
    RF_HTML_BUFFER* out = Target();
    if (mode == 1 || mode == 3)
        append(out, "\r\n");
    std::string bytes = text;
    bool utf8 = false;
    if (codePage != kWesternCodePage && !dbcsCodePage && *text) {
        const int wide = MultiByteToWideChar(codePage, 0, text, -1, nullptr, 0);
        if (wide > 0) {
            std::wstring w(static_cast<size_t>(wide), L'\0');
            if (MultiByteToWideChar(codePage, 0, text, -1, w.data(), wide) > 0) {
                const int n = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, nullptr, 0, nullptr, nullptr);
                std::string converted(static_cast<size_t>(n > 0 ? n : 1), '\0');
                if (n > 0 &&
                    WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, converted.data(), n, nullptr, nullptr) > 0) {
                    converted.resize(strlen(converted.c_str()));
                    bytes = converted;
                    utf8 = true;
                }
            }
        }
    }
    std::string o;
    const char* p = bytes.c_str();
    while (*p) {
        const unsigned char b = static_cast<unsigned char>(*p);
        if (*p == '\r') {
            ++p;
        } else if (*p == '"') {
            o += "&quot;";
            ++p;
        } else if (*p == '&') {
            // composed text that is already escaped is not escaped twice; data (an item's value) always is
            o += !data && (strncmp(p, "&amp;", 5) == 0 || strncmp(p, "&nbsp;", 6) == 0) ? "&" : "&amp;";
            ++p;
        } else if (*p == '<') {
            size_t tag = strncmp(p, "<fo:page-number/>", 17) == 0  ? 17
                         : strncmp(p, "<fo:page-count/>", 16) == 0 ? 16
                                                                   : 0;
            if (tag) {
                o.append(p, tag);
                p += tag;
            } else {
                o += "&lt;";
                ++p;
            }
        } else if (*p == '>') {
            o += "&gt;";
            ++p;
        } else if (!utf8 && b == 0x80) {
            o += "&#x20AC;";
            ++p;
        } else if (!utf8 && b == 0xA3 && static_cast<unsigned char>(p[1]) == 0xA4) {
            o += "&#x00A5;";
            p += 2;
        } else if (!utf8 && b >= 0x80 && codePage == kWesternCodePage && !dbcsCodePage) {
            o += static_cast<char>(0xC0 | (b >> 6));
            o += static_cast<char>(0x80 | (b & 0x3F));
            ++p;
        } else {
            o += *p++;
        }
    }
    append(out, o.c_str());
    if (mode == 2 || mode == 3)
        append(out, "\r\n");
}

void CrfXSLFO::NewLine() { Write("\r\n"); }

namespace {

// Whether a region's static content holds a formatting object: a processor refuses an empty one
// (a band without objects), which is then left out.
bool holdsObjects(const RF_HTML_BUFFER& region)
{
    if (!region.text)
        return false;
    const char* inner = strchr(region.text, '>');
    const char* end = strstr(region.text, "</fo:static-content>");
    if (!inner || !end)
        return true;
    for (const char* p = inner + 1; p < end; ++p)
        if (*p == '<')
            return true;
    return false;
}

}  // namespace

void CrfXSLFO::AppendStaticContent(RF_HTML_BUFFER* out)
{
    if (holdsObjects(regionBefore))
        append(out, regionBefore.text);
    if (holdsObjects(regionAfter))
        append(out, regionAfter.text);
}

void CrfXSLFO::EndDocument(RF_HTML_BUFFER* out)
{
    /* a processor refuses an empty flow too: a grid whose detail band and rows write nothing (its
     * objects all in the header, no rows) keeps its pages with an empty block */
    const char* flow = body.text ? strstr(body.text, "<fo:flow ") : nullptr;
    if (flow && !strchr(strchr(flow, '>') + 1, '<'))
        append(&body, "<fo:block/>\r\n");
    append(&body, "</fo:flow>\r\n</fo:page-sequence>\r\n</fo:root>");
    append(out, body.text ? body.text : "");
}

}  // namespace qw::grid::xslfo
