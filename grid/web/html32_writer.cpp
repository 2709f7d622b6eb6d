// The HTML 3.2 tag writer: one operation per tag, each appending its exact text to the writer's
// body, and the template expander it owns. The browser flags decide which attributes a control may
// carry; style attributes themselves come only from the derived writers (StyleAttributes writes
// nothing here). Relies on the buffer and escapes of this folder and the foundation's expander.
#include "grid/web/web.h"

#include <stddef.h>
#include <string.h>

namespace qw::grid::web {

// The handle may be null; both expand methods then write nothing and report nothing.
SH_TEMPLATE_EXPANDER::SH_TEMPLATE_EXPANDER() : handle_(shCreateTemplateExpander()) {}

SH_TEMPLATE_EXPANDER::~SH_TEMPLATE_EXPANDER() { shDestroyTemplateExpander(handle_); }

void SH_TEMPLATE_EXPANDER::ExpandText(const char* text, RF_HTML_BUFFER* buffer, SH_TEMPLATE_ARGS* args)
{
    if (handle_)
        handle_->ExpandText(text, buffer, args);
}

void SH_TEMPLATE_EXPANDER::ExpandSection(const char* text, const char* section, RF_HTML_BUFFER* buffer,
                                         SH_TEMPLATE_ARGS* args)
{
    if (handle_)
        handle_->ExpandSection(text, section, buffer, args);
}

namespace {

// The initial values of a record.
constexpr RF_HTML_STYLE initialStyle()
{
    // Everything starts at zero, then -1 marks the measures, tab index and border as not given,
    // since 0 is a real value for them. A new record is absolute and enabled.
    RF_HTML_STYLE s{};
    s.x = s.y = s.width = s.height = -1;
    s.fontPixelHeight = -1;
    s.charWidth = -1;
    s.codePage = 1252;
    s.tabIndex = -1;
    s.border = -1;
    s.lines = -1;
    s.absolute = 1;
    s.enabled = 1;
    return s;
}

constexpr RF_HTML_STYLE kInitialStyle = initialStyle();

}  // namespace

// A record is made for every cell of a page: the fields before the two texts are copied, and the
// texts are made empty (their bytes past the end are never read).
void rfHtmlStyleInit(RF_HTML_STYLE* style)
{
    // Only fields declared before font get their initial values here. A field added behind it
    // would be left unset, so put new ones in front or set them below.
    memcpy(style, &kInitialStyle, offsetof(RF_HTML_STYLE, font));
    style->font[0] = 0;
    style->className[0] = 0;
    // Set after the copy, which could otherwise overwrite it; the number is drawn anew for each
    // record.
    style->classId = static_cast<unsigned long>(sh_get_next_sequence_number());
}

// version stays 0 until the generation context sets it after construction. Until then CanDisable
// is false, and StylesInputs is false for Netscape.
CrfHTML32::CrfHTML32(int ie, int netscape, int grid)
    : isIE(ie), isNetscape(netscape), gridStyle(grid), version(0), body{}
{
}

// Frees whatever text is still held; after CopyTo has handed the body over, that is nothing.
CrfHTML32::~CrfHTML32() { rfHtmlBufFree(&body); }

void CrfHTML32::Append(const char* text) { rfHtmlBufAppendStr(&body, text); }

void CrfHTML32::AppendFormat(const char* format, long value) { rfHtmlBufAppendFormat(&body, format, value); }

// Netscape before version 6 gets no style attributes on its input controls; every other browser,
// an unrecognised one included, does.
bool CrfHTML32::StylesInputs() const { return !(isNetscape && version < 6); }

// Opera and unrecognised browsers have neither flag set, so they count as unable to disable a
// control whatever their version.
bool CrfHTML32::CanDisable() const { return (isIE && version >= 4) || (isNetscape && version >= 6); }

// target and more may be null and are then left out. The blank written after NAME separates it
// from whatever comes next.
void CrfHTML32::Anchor(const char* name, const char* href, const char* target, const char* attributes,
                       const char* more)
{
    Append("<A HREF=\"");
    Append(href);
    Append("\" NAME=\"");
    Append(name);
    Append("\" ");
    if (target) {
        Append("TARGET= \"");
        Escaped(target, 0);
        Append("\"");
    }
    Append(attributes);
    if (more) {
        Append(" ");
        Append(more);
    }
    Append(">");
}

void CrfHTML32::AnchorEnd() { Append("</A>"); }

void CrfHTML32::LineBreak() { Append("<BR>"); }

// The attributes follow the tag or the style directly, with no blank between, so the caller's text
// must begin with one. The same holds for most tags below; only the extra text called more gets a
// blank from the writer.
void CrfHTML32::Div(const char* attributes, RF_HTML_STYLE* style)
{
    Append("<DIV");
    if (style)
        StyleAttributes(style, 0);
    Append(attributes);
    Append(">");
    NewLine();
}

void CrfHTML32::DivEnd()
{
    Append("</DIV>");
    NewLine();
}

void CrfHTML32::Form(const char* name, const char* method, const char* action, const char* attributes)
{
    Append("<FORM  NAME=\"");
    Append(name);
    Append("\" METHOD=\"");
    Append(method);
    Append("\" ACTION=\"");
    // The action is escaped because a URL with arguments holds ampersands, which must not be read
    // as entities inside the attribute.
    Escaped(action, 0);
    Append("\"");
    Append(attributes);
    Append(">");
    NewLine();
}

void CrfHTML32::FormEnd()
{
    Append("</FORM>");
    NewLine();
}

// ILAYER is Navigator 4's inline layer. A null or empty colour leaves the background attribute
// out.
void CrfHTML32::Layer(const char* backColor)
{
    Append("<ILAYER");
    if (backColor && *backColor) {
        Append(" BGCOLOR=\"");
        Append(backColor);
        Append("\"");
    }
    Append(">");
    NewLine();
}

void CrfHTML32::Image(const char* src, const char* alt, long height, long width, const char* attributes,
                      RF_HTML_STYLE* style)
{
    Append("<IMG SRC=\"");
    Escaped(src, 0);
    Append("\"");
    // A null alt leaves the attribute out, while an empty one writes ALT="", which marks a picture
    // without meaning for the reader.
    if (alt) {
        Append(" ALT=\"");
        Escaped(alt, 0);
        Append("\"");
    }
    // -1 means the size was not given; 0 is written as a real size.
    if (height != -1)
        AppendFormat(" HEIGHT=%li", height);
    if (width != -1)
        AppendFormat(" WIDTH=%li", width);
    if (style)
        StyleAttributes(style, 1);
    Append(attributes);
    Append(">");
}

// style is read without a check and must not be null, unlike in the other button methods. A
// disabled button on Navigator 4 comes out with neither style, DISABLED nor events.
void CrfHTML32::InputButton(const char* name, const char* label, const char* events, RF_HTML_STYLE* style)
{
    Append("<INPUT TYPE=\"button\" NAME=\"");
    Append(name);
    Append("\" VALUE=\"");
    Escaped(label, 0);
    Append("\"");
    if (StylesInputs())
        StyleAttributes(style, 1);
    if (style->enabled) {
        Append(events);
    } else if (CanDisable()) {
        // An older browser cannot disable a control: its events are dropped instead.
        Append(" DISABLED");
        Append(events);
    }
    Append(">");
}

// Shared body of the check box and the radio button, which differ only in their TYPE.
void CrfHTML32::InputCheck(const char* type, const char* name, const char* value, int isOn, const char* attributes,
                           short tabIndex, int guardClick, const char* more)
{
    Append("<INPUT TYPE=\"");
    Append(type);
    Append("\" NAME=\"");
    Append(name);
    Append("\"");
    if (isOn)
        Append(" CHECKED");
    Append(" VALUE=\"");
    EscapedValue(value, 0);
    Append("\"");
    // A tab index of -1 has the bits 0xFFFF as an unsigned short and means none was given; 0 is
    // written as TABINDEX=0.
    if (static_cast<unsigned short>(tabIndex) != 0xFFFF)
        AppendFormat(" TABINDEX=%ld", static_cast<long>(tabIndex));
    // The guard takes the place of the caller's attributes, so any events in them are dropped. Its
    // handler returns false, which cancels the click, when the page's isNav4 flag is false; more
    // is still written afterwards.
    if (guardClick)
        Append(" onClick=\"{if (HTRF_RowframeClass.isNav4 == false) return false;}\"");
    else
        Append(attributes);
    if (more) {
        Append(" ");
        Append(more);
    }
    Append(">");
}

void CrfHTML32::InputCheckBox(const char* name, const char* value, int isOn, const char* attributes,
                              short tabIndex, int guardClick, const char* more)
{
    InputCheck("checkbox", name, value, isOn, attributes, tabIndex, guardClick, more);
}

void CrfHTML32::InputRadio(const char* name, const char* value, int isOn, const char* attributes, short tabIndex,
                           int guardClick, const char* more)
{
    InputCheck("radio", name, value, isOn, attributes, tabIndex, guardClick, more);
}

// Newlines are kept in hidden values, while the other controls pass 0 for that argument.
void CrfHTML32::InputHidden(const char* name, const char* value, const char* attributes, RF_HTML_STYLE* style,
                            int htmlEscape)
{
    Append("<INPUT TYPE=\"hidden\" NAME=\"");
    Append(name);
    Append("\" VALUE=\"");
    if (htmlEscape) {
        EscapedValue(value, 1);
    } else {
        // The script-string form is what the page's script reads back; it is HTML-escaped as well,
        // since a backslash does not stop a quote from ending the attribute.
        RF_HTML_BUFFER scripted = {};
        // The first escape needs a buffer of its own because its result is the input of the
        // second. It is local to this branch and must be freed before leaving it.
        rfScriptEscape(&scripted, value);
        EscapedValue(scripted.text, 1);
        rfHtmlBufFree(&scripted);
    }
    Append("\"");
    if (style)
        StyleAttributes(style, 0);
    Append(attributes);
    Append(">");
}

// style must not be null: both branches read it. The Netscape branch returns early and never calls
// StyleAttributes, so the frame is written out as a fixed style.
void CrfHTML32::InputImage(const char* name, const char* src, const char* alt, const char* events,
                           RF_HTML_STYLE* style)
{
    if (isNetscape) {
        // Navigator gets a framed picture that acts as the button.
        Append("<DIV STYLE=\"DISPLAY:block;VISIBILITY:visible;BORDER-WIDTH:3px;BORDER-STYLE:outset;\">");
        // The link that carries the events is opened only for an enabled picture. The closing text
        // below tests the same flag, and the two must stay in step or the anchor tags no longer
        // match.
        if (style->enabled) {
            Append("<A HREF=\"#\" ");
            Append(events);
            Append(">");
        }
        Append("<IMG NAME=\"");
        Append(name);
        Append("\" SRC=\"");
        Append(src);
        Append("\"");
        if (alt) {
            Append(" ALT=\"");
            Escaped(alt, 0);
            Append("\"");
        }
        AppendFormat(" WIDTH=%ld", style->width);
        AppendFormat(" HEIGHT=%ld", style->height);
        Append(style->enabled ? "> </A>" : "> ");
        Append("</DIV>");
        return;
    }
    Append("<INPUT TYPE=\"image\" NAME=\"");
    Append(name);
    Append("\" SRC=\"");
    Append(src);
    Append("\"");
    if (alt) {
        Append(" ALT=\"");
        Escaped(alt, 0);
        Append("\"");
    }
    // This changes the caller's record, so a record used again for another control keeps the
    // border.
    if (style->border == -1)
        style->border = 7;  // a raised border for the style-sheet writers
    StyleAttributes(style, 1);
    if (style->enabled) {
        // Only IE is tested here, since Netscape has already returned above. In any other browser
        // a disabled picture simply loses its events.
        Append(events);
    } else if (isIE && version >= 4) {
        Append(" DISABLED style=\"filter:gray\"");
        Append(events);
    }
    Append(">");
}

// Shared body of the text and password fields. A size or maxLength of 0 or less is left out, so
// the browser's own default applies.
void CrfHTML32::InputEntry(const char* type, const char* name, int size, int maxLength, const char* value,
                           const char* attributes, RF_HTML_STYLE* style, const char* more)
{
    Append("<INPUT TYPE=\"");
    Append(type);
    Append("\" NAME=\"");
    Append(name);
    Append("\"");
    if (size > 0)
        AppendFormat(" SIZE=%ld", static_cast<long>(size));
    if (maxLength > 0)
        AppendFormat(" MAXLENGTH=%ld", static_cast<long>(maxLength));
    // Null writes no VALUE at all, while an empty text writes VALUE="".
    if (value) {
        Append(" VALUE=\"");
        EscapedValue(value, 0);
        Append("\"");
    }
    if (style && StylesInputs())
        StyleAttributes(style, 1);
    Append(attributes);
    if (more) {
        Append(" ");
        Append(more);
    }
    Append(">");
}

void CrfHTML32::InputPassword(const char* name, int size, int maxLength, const char* value, const char* attributes,
                              RF_HTML_STYLE* style, const char* more)
{
    InputEntry("password", name, size, maxLength, value, attributes, style, more);
}

// The two unnamed arguments have no use in this writer; the rest goes to InputEntry unchanged.
void CrfHTML32::InputText(const char*, const char*, const char* name, int size, int maxLength, const char* value,
                          const char* attributes, RF_HTML_STYLE* style, const char* more)
{
    InputEntry("text", name, size, maxLength, value, attributes, style, more);
}

// Shared body of the reset and submit buttons. It writes no events and does not look at
// style->enabled, so a disabled record still gives a working button. style may be null here.
void CrfHTML32::InputLabelled(const char* type, const char* name, const char* label, RF_HTML_STYLE* style)
{
    Append("<INPUT TYPE=\"");
    Append(type);
    Append("\" NAME=\"");
    Append(name);
    Append("\" VALUE=\"");
    Escaped(label, 0);
    Append("\"");
    if (style && StylesInputs())
        StyleAttributes(style, 1);
    Append(">");
}

// The unnamed argument is accepted but not written, here and in InputSubmit.
void CrfHTML32::InputReset(const char* name, const char* label, const char*, RF_HTML_STYLE* style)
{
    InputLabelled("reset", name, label, style);
}

void CrfHTML32::InputSubmit(const char* name, const char* label, const char*, RF_HTML_STYLE* style)
{
    InputLabelled("submit", name, label, style);
}

// Writes the opening tag only; the caller adds the visible label behind it. HTML lets the end tag
// be left out.
void CrfHTML32::Option(const char* value, int selected)
{
    Append("<OPTION VALUE=\"");
    EscapedValue(value, 0);
    Append("\"");
    if (selected)
        Append(" SELECTED");
    Append(">");
}

void CrfHTML32::Script(const char* language, const char* src)
{
    Append("<SCRIPT LANGUAGE=\"");
    Append(language);
    // With a source the element stays empty and the caller closes it at once with ScriptEnd, as
    // IncludeScriptFile does. A null or empty source opens an inline block, whose code starts on a
    // new line.
    if (src && *src) {
        Append("\" SRC=\"");
        Append(src);
        Append("\">");
        return;
    }
    Append("\">");
    NewLine();
}

void CrfHTML32::ScriptEnd()
{
    Append("</SCRIPT>");
    NewLine();
}

// The options must follow before SelectEnd closes the list. Style attributes are held back under
// the same rule as for the input fields.
void CrfHTML32::Select(const char* name, const char* attributes, RF_HTML_STYLE* style, const char* more)
{
    Append("<SELECT NAME=\"");
    Append(name);
    Append("\"");
    if (style && StylesInputs())
        StyleAttributes(style, 1);
    Append(attributes);
    if (more) {
        Append(" ");
        Append(more);
    }
    Append(">");
}

void CrfHTML32::SelectEnd() { Append("</SELECT>"); }

void CrfHTML32::Span(const char* attributes, RF_HTML_STYLE* style, const char* more)
{
    Append("<SPAN");
    if (style)
        StyleAttributes(style, 0);
    Append(attributes);
    if (more) {
        Append(" ");
        Append(more);
    }
    Append(">");
}

void CrfHTML32::SpanEnd() { Append("</SPAN>"); }

// The unnamed argument is not used. For spacing, padding and width -1 means not given, so a
// spacing of 0 is still written; that matters because browsers put a gap between cells by default.
void CrfHTML32::Table(int border, RF_HTML_STYLE* style, long borderWidth, long, long cellSpacing, long cellPadding,
                      long width)
{
    Append("<TABLE");
    if (style)
        StyleAttributes(style, 0);
    if (cellSpacing != -1)
        AppendFormat(" CELLSPACING=%li", cellSpacing);
    if (cellPadding != -1)
        AppendFormat(" CELLPADDING=%li", cellPadding);
    // With border set, a width of -1 or 0 gives a bare BORDER. Without it, 0 gives BORDER=0 and -1
    // gives nothing. A width of 3 gives BORDER=3 in both cases.
    if ((borderWidth == -1 || borderWidth == 0) && border)
        Append(" BORDER");
    else if (borderWidth != -1)
        AppendFormat(" BORDER=%li", borderWidth);
    if (width != -1)
        AppendFormat(" WIDTH=%li", width);
    Append(">");
    NewLine();
}

void CrfHTML32::TableEnd()
{
    Append("</TABLE>");
    NewLine();
}

void CrfHTML32::Cell(const char* attributes, RF_HTML_STYLE* style, int colSpan, int rowSpan, int width, int noWrap)
{
    AppendLiteral("<TD");
    if (noWrap)
        Append(" NOWRAP");
    if (style) {
        StyleAttributes(style, 0);
        // Other alignments write nothing, since a data cell is left-aligned by default.
        if (style->alignment == 1)
            Append(" ALIGN=right");
        else if (style->alignment == 2)
            Append(" ALIGN=center");
    }
    // A span of 1 is the HTML default, so only larger ones are written.
    if (colSpan > 1)
        AppendFormat(" COLSPAN=%ld", static_cast<long>(colSpan));
    if (rowSpan > 1)
        AppendFormat(" ROWSPAN=%ld", static_cast<long>(rowSpan));
    // Widths are eighths of an inch in device units, not percentages: no percent sign follows.
    if (width > 0)
        AppendFormat(" WIDTH=%ld", static_cast<long>(width));
    Append(attributes);
    AppendLiteral(">");
}

void CrfHTML32::CellEnd() { AppendLiteral("</TD>"); }

// No newline follows the tag: everything appended from here until TextAreaEnd is the content of
// the field.
void CrfHTML32::TextArea(const char* name, int rows, int cols, int wrap, const char* attributes,
                         RF_HTML_STYLE* style, const char* more)
{
    Append("    <TEXTAREA NAME=\"");
    Append(name);
    Append("\"");
    if (rows > 0)
        AppendFormat(" ROWS=%ld", static_cast<long>(rows));
    if (cols > 0)
        AppendFormat(" COLS=%ld", static_cast<long>(cols));
    // Browsers wrap by default, so turning it off has to be written out rather than left away.
    Append(wrap ? " WRAP" : " WRAP=\"off\"");
    if (style)
        StyleAttributes(style, 1);
    Append(attributes);
    if (more) {
        Append(" ");
        Append(more);
    }
    Append(">");
}

void CrfHTML32::TextAreaEnd() { Append("</TEXTAREA>"); }

void CrfHTML32::HeaderCell(const char* attributes, RF_HTML_STYLE* style, int colSpan, int rowSpan, int width)
{
    Append("<TH");
    if (style) {
        StyleAttributes(style, 0);
        // Browsers centre a header cell by default, so here left must be written and centre (2) is
        // the one left out, the reverse of Cell. Without a style no alignment is written and the
        // text is centred.
        if (style->alignment == 1)
            Append(" ALIGN=right");
        else if (style->alignment != 2)
            Append(" ALIGN=left");
    }
    if (colSpan > 1)
        AppendFormat(" COLSPAN=%ld", static_cast<long>(colSpan));
    if (rowSpan > 1)
        AppendFormat(" ROWSPAN=%ld", static_cast<long>(rowSpan));
    if (width > 0)
        AppendFormat(" WIDTH=%ld", static_cast<long>(width));
    Append(attributes);
    Append(">");
}

void CrfHTML32::HeaderCellEnd() { Append("</TH>"); }

void CrfHTML32::Row(const char* attributes, RF_HTML_STYLE* style)
{
    AppendLiteral("<TR");
    if (style)
        StyleAttributes(style, 0);
    Append(attributes);
    AppendLiteral(">");
}

void CrfHTML32::RowEnd() { AppendLiteral("</TR>"); }

// This writer puts out the numbers it is given and writes no style measures, so there are no units
// to switch, here or in UseGridUnits.
void CrfHTML32::UseHtmlUnits() {}

void CrfHTML32::UseGridUnits() {}

// The text is appended as it stands, so it must not contain "-->", which would end the comment
// early.
void CrfHTML32::Comment(const char* text)
{
    Append("<!-- ");
    Append(text);
    Append(" -->");
}

void CrfHTML32::Escaped(const char* text, int keepNewlines) { rfHtmlEscape(&body, text, keepNewlines); }

// Used for the values of entry fields, check boxes, options and hidden fields; button labels, ALT
// texts and URLs go through Escaped.
void CrfHTML32::EscapedValue(const char* text, int keepNewlines) { rfHtmlEscapeValue(&body, text, keepNewlines); }

// No escaping takes place here or in WriteScript: the caller passes finished markup or script.
void CrfHTML32::Write(const char* text) { Append(text); }

void CrfHTML32::WriteScript(const char* text) { Append(text); }

// A null target means the writer's own body. With a target the body is left unchanged, so a
// section can be expanded for use elsewhere.
void CrfHTML32::ExpandSection(const char* templateText, const char* section, SH_TEMPLATE_ARGS* args,
                              RF_HTML_BUFFER* target)
{
    expander.ExpandSection(templateText, section, target ? target : &body, args);
}

void CrfHTML32::ExpandText(const char* text, SH_TEMPLATE_ARGS* args, RF_HTML_BUFFER* target)
{
    expander.ExpandText(text, target ? target : &body, args);
}

void CrfHTML32::NewLine() { AppendLiteral("\r\n"); }

// This and ScriptEncode write to the caller's buffer, not to the body.
void CrfHTML32::UrlEncode(RF_HTML_BUFFER* buffer, const char* text) { rfUrlEncode(buffer, text); }

void CrfHTML32::ScriptEncode(RF_HTML_BUFFER* buffer, const char* text) { rfScriptEscape(buffer, text); }

// An empty buffer takes the body whole, the writer left empty: the body is a page's largest text,
// and the writer has no use for it once it is out.
void CrfHTML32::CopyTo(RF_HTML_BUFFER* buffer)
{
    // Nothing has been written, so the caller's buffer stays as it is.
    if (!body.text)
        return;
    if (!buffer->text) {
        *buffer = body;
        // The text now belongs to the caller's buffer. Without this reset the destructor would
        // free it as well, and later tags would be appended to memory the writer no longer owns.
        body = RF_HTML_BUFFER{};
        return;
    }
    // On this path the text is copied and the writer keeps its body, so a second call would append
    // the same text again.
    rfHtmlBufAppend(buffer, body.text, body.length);
}

// Called by the tag methods with 1 for pictures and visible controls, and with 0 for containers,
// table parts and hidden fields.
void CrfHTML32::StyleAttributes(RF_HTML_STYLE*, int) {}

}  // namespace qw::grid::web
