// The style-sheet and HTML 4.0 tag writers. The first turns each element's style record into a
// shared CSS class (equal styles share one rule of the sheet); the second adds positions and sizes
// and keeps the grid at 1000 units per inch while it lives. Relies on the HTML 3.2 writer, the
// grid instance's resolution, units and background colour, and the presentation's colour and
// picture-cache helpers.
#include "grid/web/web.h"

#include "grid/model/model.h"
#include "grid/view/view.h"

#include <stdio.h>
#include <string.h>

namespace qw::grid::web {

namespace {

// A colour with a bit set in this top byte is a special grid colour, not a plain one; WriteColor
// and the layer rules test the mask before they treat the low three bytes as red, green and blue.
constexpr unsigned long kColorFlags = 0xFF000000u;
// Both values pass through StyleAttributes with their sign turned: 0x7FFE is written as
// TABINDEX=-32766 and 0x7FFD as -32765.
constexpr short kNoFocusTab1 = 0x7FFE;
constexpr short kNoFocusTab2 = 0x7FFD;
// CrfHTML40::Unit depends on this value: it turns a length into inches by placing a decimal point
// before the last three digits, which is right only at 1000 units an inch.
constexpr short kHtmlResolution = 1000;

struct SystemColorName {
    unsigned long value;
    const char* name;
};
// The CSS system colours Internet Explorer knows, by the grid's system colour values.
constexpr SystemColorName kSystemColors[] = {
    {0x02000000, "windowtext"},      {0x04000000, "buttonface"},
    {0x08000000, "scrollbar"},       {0x08000004, "menu"},
    {0x08000006, "windowframe"},     {0x08000007, "menutext"},
    {0x0800000A, "activeborder"},    {0x0800000B, "inactiveborder"},
    {0x0800000D, "highlight"},       {0x0800000E, "highlighttext"},
    {0x08000010, "buttonshadow"},    {0x08000012, "buttontext"},
    {0x08000014, "buttonhighlight"}, {0x10000000, "appworkspace"},
    {0x40000000, "window"},
};

// Returns a CSS fragment that starts with its own semicolon, so it can follow any earlier property
// of the rule. An unknown border gives null, and ClassOf then writes no border property.
const char* border_style(short border)
{
    switch (border) {
    case 0:
        return ";BORDER-STYLE:none";
    case 1:
        return ";BORDER-STYLE:groove";
    case 2:
        return ";BORDER-STYLE:solid";
    case 3:
        return ";BORDER-STYLE:double";
    case 4:
        // Three CSS values stand for top, left and right together, and bottom, so this draws a
        // line under the element and nothing on the other sides.
        return ";BORDER-STYLE:none none solid";
    case 5:
    case 8:
        return ";BORDER-STYLE:inset";
    case 6:
    case 7:
        return ";BORDER-STYLE:outset";
    default:
        return nullptr;
    }
}

// Builds the text by which ClassOf recognises equal styles. It has to cover each field that the
// rule body reads: a property added to the rule but not to this key would let two different styles
// share one class. Position, size and tab index stay out because they are written per element.
std::string style_key(const RF_HTML_STYLE* style)
{
    std::string key = style->font;
    key += style->italic ? 'I' : 'N';
    key += style->underline ? 'U' : 'N';
    key += style->strikeOut ? 'S' : 'N';
    key += style->transparent ? 'T' : 'O';
    key += static_cast<char>('0' + (style->alignment & 0xFF));
    key += static_cast<char>('0' + (style->border & 0xFF));
    char numbers[32];
    // Fixed-width hex keeps neighbouring numbers apart without separators: weight 700 (0x2BC)
    // gives 02BC, and a text colour of 0xFF gives 000000FF.
    snprintf(numbers, sizeof numbers, "%04X%08lX%08lX", static_cast<unsigned>(style->fontWeight & 0xFFFF),
             style->textColor, style->backColor);
    return key + numbers;
}

}  // namespace

// Opens the sheet at once, so ClassOf can append rules from the first element on; CopyTo writes
// the matching end. The HTML comment mark hides the rules from browsers that do not know the STYLE
// element.
CrfHTML32WithStyleSheet::CrfHTML32WithStyleSheet(RF_INSTANCE* g, const char* n, int ie, int netscape,
                                                 int gridStyle)
    : CrfHTML32(ie, netscape, gridStyle), name(n), grid(g), sheet{}
{
    SheetAppend("<STYLE TYPE=\"text/css\">");
    SheetNewLine();
    SheetAppend("<!--");
    SheetNewLine();
}

CrfHTML32WithStyleSheet::~CrfHTML32WithStyleSheet() { rfHtmlBufFree(&sheet); }

void CrfHTML32WithStyleSheet::SheetAppend(const char* text) { rfHtmlBufAppendStr(&sheet, text); }

void CrfHTML32WithStyleSheet::SheetNewLine() { SheetAppend("\r\n"); }

// Closes the sheet and puts it in front of the body that the base class copies. The closing lines
// go into the sheet itself, so this belongs after the last element and once per writer: a second
// call would close the sheet again.
void CrfHTML32WithStyleSheet::CopyTo(RF_HTML_BUFFER* buffer)
{
    SheetAppend("-->");
    SheetNewLine();
    SheetAppend("</STYLE>");
    SheetNewLine();
    if (sheet.text)
        rfHtmlBufAppend(buffer, sheet.text, sheet.length);
    rfHtmlBufAppendStr(buffer, "\r\n");
    CrfHTML32::CopyTo(buffer);
}

// The lowest byte is red and is written first, the reverse of reading the number in hex:
// 0x00FF8000 becomes #0080ff.
void CrfHTML32WithStyleSheet::WriteHexColor(unsigned long rgb)
{
    rfHtmlBufAppendFormat(&sheet, "#%02lx%02lx%02lx", rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

// Answers a string constant that the caller must not free, or null when the value is not in the
// table. The match is on the whole value, flag byte included.
const char* rfHtmlSystemColorName(unsigned long color)
{
    const char* found = nullptr;
    for (const SystemColorName& c : kSystemColors)
        if (c.value == color)
            found = c.name;
    return found;
}

// Writes a colour value to the sheet in the form the browser can take. A plain colour becomes hex;
// a flagged one becomes a system colour name for Internet Explorer, or "transparent" when the
// table has no name for it.
void CrfHTML32WithStyleSheet::WriteColor(unsigned long color)
{
    if ((color & kColorFlags) == 0) {
        WriteHexColor(color);
    } else if (!isIE) {
        // Other browsers know no system colours: the grid's own background stands in.
        WriteHexColor(rfResolveColor(grid ? grid->background_color : 0x40000000u));
    } else {
        const char* found = rfHtmlSystemColorName(color);
        SheetAppend(found ? found : "transparent");
    }
}

// Gives the style its class and writes the rule the first time a key is seen. A new key keeps the
// classId the caller brought; a known key overwrites the caller's classId with the stored one, so
// the element refers to the rule already in the sheet.
void CrfHTML32WithStyleSheet::ClassOf(RF_HTML_STYLE* style)
{
    std::string key = style_key(style);
    auto found = classes_.find(key);
    bool is_new = found == classes_.end();
    if (is_new)
        classes_.emplace(key, style->classId);
    else
        style->classId = found->second;

    // The number is in hex and underscores become hyphens: name "my_grid" with classId 26 gives
    // my-grid1A. The rule selector and the CLASS attribute both use this text, so the replacement
    // must come before either is written.
    snprintf(style->className, sizeof style->className, "%s%lX", name ? name : "", style->classId);
    for (char* p = style->className; *p; ++p)
        if (*p == '_')
            *p = '-';
    if (!is_new)
        return;

    SheetAppend(".");
    SheetAppend(style->className);
    SheetAppend("{");
    // A back colour of 0 counts as no background here, the same as the transparent mark.
    if (!style->transparent && style->backColor != 0) {
        SheetAppend(";background-color:");
        WriteColor(style->backColor);
        SheetAppend("; width:100%");
    } else if (isIE) {
        SheetAppend(";background-color:transparent");
    }
    // A style without a font gets no text properties at all: colour, weight, alignment and border
    // are skipped along with it.
    if (style->font[0]) {
        SheetAppend(";COLOR:");
        WriteColor(style->textColor);
        // Navigator gets size and family as separate properties. The font text is cut at its first
        // blank, so "10pt Arial" gives size 10pt and family Arial; without a blank the whole text
        // is the size and the family stays empty.
        if (isNetscape) {
            std::string font = style->font;
            size_t blank = font.find(' ');
            std::string size = font.substr(0, blank);
            std::string family = blank == std::string::npos ? std::string() : font.substr(blank + 1);
            SheetAppend(";font-size:");
            SheetAppend(size.c_str());
            SheetAppend(";font-family:");
            SheetAppend(family.c_str());
        } else {
            SheetAppend(";FONT:");
            SheetAppend(style->font);
        }
        SheetAppend(style->italic ? ";FONT-STYLE:italic" : ";FONT-STYLE:normal");
        SheetAppend(style->fontWeight > 500 ? ";FONT-WEIGHT:bold" : ";FONT-WEIGHT:normal");
        if (style->underline)
            SheetAppend(";TEXT-DECORATION:underline");
        if (style->strikeOut)
            SheetAppend(";TEXT-DECORATION:line-through");
        if (!style->underline && !style->strikeOut)
            SheetAppend(";TEXT-DECORATION:none");
        SheetAppend(style->alignment == 1   ? ";TEXT-ALIGN:right"
                    : style->alignment == 2 ? ";TEXT-ALIGN:center"
                                            : ";TEXT-ALIGN:left");
        if (const char* border = border_style(style->border))
            SheetAppend(border);
    }
    SheetAppend("}");
    SheetNewLine();
}

// Writes the CLASS attribute into the tag being built, while any new rule goes to the sheet. A
// tabIndex of -1 means none is set, and inputFlag limits the attribute to input elements.
void CrfHTML32WithStyleSheet::StyleAttributes(RF_HTML_STYLE* style, int inputFlag)
{
    ClassOf(style);
    if (style->className[0]) {
        Append(" CLASS=");
        Append(style->className);
    }
    if (inputFlag && style->tabIndex != -1) {
        // Negative tab indexes make the client library refuse focus to the control.
        long tab = style->tabIndex;
        if (style->tabIndex == kNoFocusTab1 || style->tabIndex == kNoFocusTab2)
            tab = -tab;
        AppendFormat(" TABINDEX=%ld", tab);
    }
}

// Switches the grid to HTML units for the writer's whole life. The destructor restores them
// through the same pointer, so the grid must outlive the writer.
CrfHTML40::CrfHTML40(RF_INSTANCE* g, const char* n, int ie, int netscape, int gridStyle)
    : CrfHTML32WithStyleSheet(g, n, ie, netscape, gridStyle), savedResolution{-1, -1, -1, -1}
{
    UseHtmlUnits();
    // No picture sized at the old resolution may survive.
    if (grid)
        rfFreePictureCache(grid);
}

// Restores the resolution before dropping the pictures, so those loaded next are sized for the
// grid's own units again.
CrfHTML40::~CrfHTML40()
{
    UseGridUnits();
    if (grid)
        rfFreePictureCache(grid);
}

// Saves the four resolutions before overwriting them. A second call without UseGridUnits between
// would save 1000 as the old value and lose the real one.
void CrfHTML40::UseHtmlUnits()
{
    if (!grid)
        return;
    savedResolution[0] = grid->device_dpi_x;
    savedResolution[1] = grid->screen_dpi_x;
    savedResolution[2] = grid->device_dpi_y;
    savedResolution[3] = grid->screen_dpi_y;
    grid->device_dpi_x = grid->screen_dpi_x = grid->device_dpi_y = grid->screen_dpi_y = kHtmlResolution;
}

// The -1 in the first entry marks that nothing was saved, in which case the grid is left alone.
void CrfHTML40::UseGridUnits()
{
    if (!grid || savedResolution[0] == -1)
        return;
    grid->device_dpi_x = savedResolution[0];
    grid->screen_dpi_x = savedResolution[1];
    grid->device_dpi_y = savedResolution[2];
    grid->screen_dpi_y = savedResolution[3];
}

// Pads to four digits so that one stays before the point: 5 becomes 0005 and then 0.005in, 1250
// becomes 1.250in. With grid units of 1 the number is written as it is, without a suffix.
std::string CrfHTML40::Unit(long value) const
{
    char text[32];
    if (grid && grid->units == 1) {
        snprintf(text, sizeof text, "%ld", value);
        return text;
    }
    snprintf(text, sizeof text, "%04ld", value);
    std::string inches = text;
    inches.insert(inches.size() - 3, ".");
    return inches + "in";
}

// Adds the element's own place and size to the shared class. The base call comes first because it
// may write a complete class rule to the sheet, which must not land inside the layer rule begun
// below.
void CrfHTML40::StyleAttributes(RF_HTML_STYLE* style, int inputFlag)
{
    CrfHTML32WithStyleSheet::StyleAttributes(style, inputFlag);
    std::string place;
    // In grid style the surrounding table places the element, so only the size is written. A
    // coordinate or size of -1 means not set and is left out.
    if (!gridStyle) {
        place = style->absolute ? "position:absolute" : "position:relative";
        if (style->x != -1)
            place += "; left:" + Unit(style->x);
        if (style->y != -1)
            place += "; top:" + Unit(style->y);
    }
    std::string size;
    if (style->width != -1)
        size += "; width:" + Unit(style->width);
    if (style->height != -1)
        size += "; height:" + Unit(style->height);

    if (isNetscape) {
        // Navigator places layers through ID rules of the sheet.
        char layer[32];
        // The number is drawn per call, not per style, so equal styles at different places still
        // get separate layer rules.
        snprintf(layer, sizeof layer, "layer%lX", static_cast<unsigned long>(sh_get_next_sequence_number()));
        SheetAppend("#");
        SheetAppend(layer);
        SheetAppend(" {");
        SheetAppend(place.c_str());
        // A transparent layer over a grid with a flagged background colour gets that background
        // resolved to hex, since system colour names are kept for Internet Explorer.
        if (style->transparent && grid && (grid->background_color & kColorFlags)) {
            SheetAppend("; background-color:");
            WriteHexColor(rfResolveColor(grid->background_color));
        }
        SheetAppend(size.c_str());
        SheetAppend("}");
        SheetNewLine();
        Append(" ID=");
        Append(layer);
    } else {
        Append(" STYLE=\"");
        Append(place.c_str());
        Append(size.c_str());
        Append("\"");
    }
    if (inputFlag && style->readOnly)
        Append(" READONLY");
}

}  // namespace qw::grid::web
