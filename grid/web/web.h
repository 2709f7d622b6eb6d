/* Front door of the grid's web generation. So far: the growable text buffer of every HTML,
 * client-script and XSL-FO writer, the three escapes of generated text (HTML, URL, script string),
 * the element style record one object and row is written with, and the HTML 3.2 tag writer.
 * The buffer is the foundation's template buffer, so one buffer passes between the tag writer,
 * the template expander and the page assembly. Nothing here throws.
 * Relies on the foundation (heap, template expander, sequence numbers). */
#ifndef QW_GRID_WEB_WEB_H
#define QW_GRID_WEB_WEB_H

#include "foundation/foundation.h"
#include "foundation/services.h"

#include <stddef.h>
#include <string.h>

#include <string>
#include <unordered_map>

#include "grid/model/model.h"

/* text: a heap block (QwHeap_realloc), zero-terminated once anything was appended, null while
 * empty; capacity: bytes reserved; length: bytes used before the terminating zero. A buffer starts
 * zeroed; whoever declares it frees it with rfHtmlBufFree, and one handed on as text changes owner
 * with the pointer. */
using RF_HTML_BUFFER = SH_TEMPLATE_BUFFER;

/* The element style record of one object and row: built by the renderers' regions, filled by the
 * cell builders, read by the tag writers (and the XSL-FO writer). Colours are the grid's encoding
 * (red in the low byte; flag bits in the high byte name a system colour). Positions and sizes are
 * device units at the grid's current resolution, -1 when not given. */
struct RF_HTML_STYLE {
    unsigned long textColor;
    unsigned long backColor;
    unsigned long classId; /* the CSS class name's number */
    long x, y, width, height;
    long fontPixelHeight;
    long charWidth;
    unsigned long codePage;
    short alignment;  /* 1 right, 2 centre, anything else left */
    short fontWeight; /* above 500 is bold */
    short tabIndex;   /* -1: none */
    short border;     /* border style 0 to 8, -1: none */
    short lines;      /* text lines the cell shows */
    long italic, underline, strikeOut, transparent;
    long bandPass; /* header, summary and footer cells of the table regions */
    long absolute; /* 1 absolute, 0 relative */
    long enabled;
    long readOnly;
    long multiLine;
    char font[64];      /* CSS font text: "10pt Arial" */
    char className[64]; /* filled by the style-sheet writer */
};
static_assert(offsetof(RF_HTML_STYLE, alignment) == 40 && offsetof(RF_HTML_STYLE, italic) == 52 &&
                  offsetof(RF_HTML_STYLE, font) == 88 && sizeof(RF_HTML_STYLE) == 216,
              "RF_HTML_STYLE is shared with the XSL-FO writer: keep its layout");

/* Bit 24 of the grid's state word: the grid is generating HTML (set on every path's way in, cleared
 * on its way out). */
#define RF_STATE_WEB_GENERATING 0x01000000u

/* The post-back of a page: the context text replayed, then the action performed on the grid of the
 * window. 0 when nothing was to do, else the action's result; -5 for no grid, an unknown action or a
 * context that does not parse, -4 when the host cancelled, -2 for a grid without items or update
 * table. */
/* The groups of rfGenJSFile (each written only when exactly 1) and the flag values of the expansion. */
struct RF_JS_FILE_OPTIONS {
    long common;
    long dates;
    long numbers;
    long strings;
    long clientEvents;
    long clientScriptable;
    long javaScript40;
};
static_assert(sizeof(RF_JS_FILE_OPTIONS) == 28, "seven 32-bit options");

QW_EXTERN_C_BEGIN
short QWAPI rfSetHTMLAction(HWND window, const char* action, const char* context);
/* The HTML form of the grid of the window and its style text, copies in the grid's storage (the
 * caller frees them): 0; -5 for a window without a grid or a grid without an HTML form (both
 * outputs null). Rows 1-based (below 1: from the first, to the last); tabs below 1: 0 and 1000. */
long QWAPI rfGenerateHTMLForm(HWND window, char** html, char** style, const char* action, long firstRow,
                              long lastRow, long firstTab, long lastTab, long reserved);
/* Writes the client library groups into a script file: 0; 0x80004005 for no file name or no
 * template; 0x80000000 when the file cannot be opened. */
long QWAPI rfGenJSFile(const char* fileName, const RF_JS_FILE_OPTIONS* options);
QW_EXTERN_C_END

namespace qw::grid::web {

/* Appends count bytes; when the free room is not larger than count the capacity grows by
 * max(capacity / 4, 512) + count first, so the zero always fits. 0 when the heap cannot grow the
 * buffer (the buffer is then unchanged), else 1. */
int rfHtmlBufAppend(RF_HTML_BUFFER* buffer, const char* text, size_t count);
/* Appends a zero-terminated text; null appends nothing. */
int rfHtmlBufAppendStr(RF_HTML_BUFFER* buffer, const char* text);
/* Grows the capacity to at least capacity bytes ahead of a long run of appends, whose growth steps
 * then copy nothing; 0 when the heap cannot (the buffer is unchanged), else 1. */
int rfHtmlBufReserve(RF_HTML_BUFFER* buffer, unsigned long capacity);
/* Appends one character; with one free byte or less the capacity grows by 501 first. */
int rfHtmlBufAppendChar(RF_HTML_BUFFER* buffer, char c);
/* Appends printf-formatted text (at most 255 bytes of it). */
int rfHtmlBufAppendFormat(RF_HTML_BUFFER* buffer, const char* format, ...) __attribute__((format(printf, 2, 3)));
/* Frees the text (null is ignored); the fields are left as they are. */
void rfHtmlBufFree(RF_HTML_BUFFER* buffer);
/* A page's body is its largest text, and a fresh one of that size costs the system a page of
 * memory mapped in for every 4 KB written. A thread keeps the body of its last page (1 KB to 16 MB
 * of room) for the next one: rfHtmlBufPark takes a buffer no longer needed (freeing the one kept
 * before, or this one when it is out of that range; the fields are left as they are), and
 * rfHtmlBufReservePage reserves as rfHtmlBufReserve does, from the kept buffer when it has the
 * room (the buffer's text moved into it). */
void rfHtmlBufPark(RF_HTML_BUFFER* buffer);
int rfHtmlBufReservePage(RF_HTML_BUFFER* buffer, unsigned long capacity);

/* The escapes of generated text. Each copies a double-byte character of the code page (a lead byte
 * followed by a valid trail byte) as a pair, unexamined. codePage 0 is the ANSI code page.
 * HTML: '"' &quot;, '<' &lt;, '>' &gt;, '&' &amp; unless "&amp;" or "&nbsp;" starts there, CR
 * dropped, LF "<BR>" unless keepNewlines. Null text appends nothing. For the texts the renderer
 * composes itself (blank runs as &nbsp;, the labels of text objects). */
void rfHtmlEscape(RF_HTML_BUFFER* buffer, const char* text, int keepNewlines, unsigned codePage = 0);
/* The same for data (an item's value, an attribute's value): every '&' becomes &amp;, so that a
 * browser shows the stored text whatever it holds. */
void rfHtmlEscapeValue(RF_HTML_BUFFER* buffer, const char* text, int keepNewlines, unsigned codePage = 0);
/* URL: blank, '"', '`' and # % & / : ; < = > ? @ [ \ ] ^ { | } ~ become %XX; the rest is copied. */
void rfUrlEncode(RF_HTML_BUFFER* buffer, const char* text, unsigned codePage = 0);
/* Inside a double-quoted script literal: '"' \", CR \r, LF \n, '\' \\, and the character after a
 * '<' when it is '/' or '!' (\/ and \!), so that data can neither end the page's script element nor
 * open the comment that would keep it open past its end. */
void rfScriptEscape(RF_HTML_BUFFER* buffer, const char* text, unsigned codePage = 0);

/* A style record with its initial values and the next sequence number as its class id. */
void rfHtmlStyleInit(RF_HTML_STYLE* style);

/* The tag writer's template expander: forwards to the foundation's expander handle. */
class SH_TEMPLATE_EXPANDER_IFC {
public:
    virtual ~SH_TEMPLATE_EXPANDER_IFC() = default;
    virtual void ExpandText(const char* text, RF_HTML_BUFFER* buffer, SH_TEMPLATE_ARGS* args) = 0;
    virtual void ExpandSection(const char* text, const char* section, RF_HTML_BUFFER* buffer,
                               SH_TEMPLATE_ARGS* args) = 0;
};

class SH_TEMPLATE_EXPANDER : public SH_TEMPLATE_EXPANDER_IFC {
public:
    SH_TEMPLATE_EXPANDER();
    ~SH_TEMPLATE_EXPANDER() override;
    SH_TEMPLATE_EXPANDER(const SH_TEMPLATE_EXPANDER&) = delete;
    SH_TEMPLATE_EXPANDER& operator=(const SH_TEMPLATE_EXPANDER&) = delete;
    void ExpandText(const char* text, RF_HTML_BUFFER* buffer, SH_TEMPLATE_ARGS* args) override;
    void ExpandSection(const char* text, const char* section, RF_HTML_BUFFER* buffer,
                       SH_TEMPLATE_ARGS* args) override;

private:
    SH_TEMPLATE_EXPANDER_HANDLE* handle_;
};

/* The HTML 3.2 tag writer: one operation per tag, appending to its body. Optional text arguments
 * may be null (skipped); those named required may not. Numbers carry their own "not given" (-1, 0
 * or 0xFFFF as each operation says). A null style is "not given". The style-sheet and HTML 4.0
 * writers derive from it and change the operations they name. */
class CrfHTML32 {
public:
    CrfHTML32(int isIE, int isNetscape, int gridStyle);
    virtual ~CrfHTML32();
    CrfHTML32(const CrfHTML32&) = delete;
    CrfHTML32& operator=(const CrfHTML32&) = delete;

    virtual void Anchor(const char* name, const char* href, const char* target, const char* attributes,
                        const char* more);
    virtual void AnchorEnd();
    virtual void LineBreak();
    virtual void Div(const char* attributes, RF_HTML_STYLE* style);
    virtual void DivEnd();
    virtual void Form(const char* name, const char* method, const char* action, const char* attributes);
    virtual void FormEnd();
    virtual void Layer(const char* backColor);
    virtual void Image(const char* src, const char* alt, long height, long width, const char* attributes,
                       RF_HTML_STYLE* style);
    virtual void InputButton(const char* name, const char* label, const char* events, RF_HTML_STYLE* style);
    virtual void InputCheckBox(const char* name, const char* value, int isOn, const char* attributes,
                               short tabIndex, int guardClick, const char* more);
    virtual void InputHidden(const char* name, const char* value, const char* attributes, RF_HTML_STYLE* style,
                             int htmlEscape);
    virtual void InputImage(const char* name, const char* src, const char* alt, const char* events,
                            RF_HTML_STYLE* style);
    virtual void InputPassword(const char* name, int size, int maxLength, const char* value,
                               const char* attributes, RF_HTML_STYLE* style, const char* more);
    virtual void InputRadio(const char* name, const char* value, int isOn, const char* attributes, short tabIndex,
                            int guardClick, const char* more);
    virtual void InputReset(const char* name, const char* label, const char* ignored, RF_HTML_STYLE* style);
    virtual void InputSubmit(const char* name, const char* label, const char* ignored, RF_HTML_STYLE* style);
    virtual void InputText(const char* ignored1, const char* ignored2, const char* name, int size, int maxLength,
                           const char* value, const char* attributes, RF_HTML_STYLE* style, const char* more);
    virtual void Option(const char* value, int selected);
    virtual void Script(const char* language, const char* src);
    virtual void ScriptEnd();
    virtual void Select(const char* name, const char* attributes, RF_HTML_STYLE* style, const char* more);
    virtual void SelectEnd();
    virtual void Span(const char* attributes, RF_HTML_STYLE* style, const char* more);
    virtual void SpanEnd();
    virtual void Table(int border, RF_HTML_STYLE* style, long borderWidth, long ignored, long cellSpacing,
                       long cellPadding, long width);
    virtual void TableEnd();
    virtual void Cell(const char* attributes, RF_HTML_STYLE* style, int colSpan, int rowSpan, int width,
                      int noWrap);
    virtual void CellEnd();
    virtual void TextArea(const char* name, int rows, int cols, int wrap, const char* attributes,
                          RF_HTML_STYLE* style, const char* more);
    virtual void TextAreaEnd();
    virtual void HeaderCell(const char* attributes, RF_HTML_STYLE* style, int colSpan, int rowSpan, int width);
    virtual void HeaderCellEnd();
    virtual void Row(const char* attributes, RF_HTML_STYLE* style);
    virtual void RowEnd();
    virtual void UseHtmlUnits();
    virtual void UseGridUnits();
    virtual void Comment(const char* text);
    virtual void Escaped(const char* text, int keepNewlines);
    /* Data (an item's value, an attribute's value) escaped strictly (rfHtmlEscapeValue). */
    void EscapedValue(const char* text, int keepNewlines);
    virtual void Write(const char* text);
    virtual void WriteScript(const char* text);
    virtual void ExpandSection(const char* templateText, const char* section, SH_TEMPLATE_ARGS* args,
                               RF_HTML_BUFFER* target);
    virtual void ExpandText(const char* text, SH_TEMPLATE_ARGS* args, RF_HTML_BUFFER* target);
    virtual void NewLine();
    virtual void UrlEncode(RF_HTML_BUFFER* buffer, const char* text);
    virtual void ScriptEncode(RF_HTML_BUFFER* buffer, const char* text);
    virtual void CopyTo(RF_HTML_BUFFER* buffer);
    virtual void StyleAttributes(RF_HTML_STYLE* style, int inputFlag);

    /* The body written so far (null while empty). */
    const char* Text() const { return body.text; }

    int isIE;
    int isNetscape;
    int gridStyle; /* grid or crosstab presentation: the derived writers write no positions */
    long version;  /* the browser's major version, set by the generation context */
    RF_HTML_BUFFER body;
    SH_TEMPLATE_EXPANDER expander;

protected:
    void Append(const char* text);
    /* A tag's text of known length: the tags of every cell of a page, copied in place while the
     * body has room beyond it (as rfHtmlBufAppend would copy them), else appended by it. */
    template <size_t N>
    void AppendLiteral(const char (&text)[N])
    {
        if (body.capacity - body.length > N - 1) {
            memcpy(body.text + body.length, text, N - 1);
            body.length += N - 1;
            body.text[body.length] = 0;
            return;
        }
        rfHtmlBufAppend(&body, text, N - 1);
    }
    void AppendFormat(const char* format, long value);
    /* Controls of this browser carry style attributes (all but Netscape before 6). */
    bool StylesInputs() const;
    /* This browser disables controls (Internet Explorer from 4, Netscape from 6). */
    bool CanDisable() const;
    void InputCheck(const char* type, const char* name, const char* value, int isOn, const char* attributes,
                    short tabIndex, int guardClick, const char* more);
    void InputEntry(const char* type, const char* name, int size, int maxLength, const char* value,
                    const char* attributes, RF_HTML_STYLE* style, const char* more);
    void InputLabelled(const char* type, const char* name, const char* label, RF_HTML_STYLE* style);
};

/* The style-sheet writer: every element given a style gets a CSS class; elements whose font,
 * colours, decoration, alignment, border and weight are equal share one class and one rule. The
 * sheet is written in front of the body by CopyTo (once per page). */
class CrfHTML32WithStyleSheet : public CrfHTML32 {
public:
    CrfHTML32WithStyleSheet(RF_INSTANCE* grid, const char* name, int isIE, int isNetscape, int gridStyle);
    ~CrfHTML32WithStyleSheet() override;

    void CopyTo(RF_HTML_BUFFER* buffer) override;
    void StyleAttributes(RF_HTML_STYLE* style, int inputFlag) override;

    /* The style sheet written so far. */
    const char* SheetText() const { return sheet.text; }

    const char* name; /* the grid's client object name, not owned */
    RF_INSTANCE* grid;
    RF_HTML_BUFFER sheet;

protected:
    void SheetAppend(const char* text);
    void SheetNewLine();
    void ClassOf(RF_HTML_STYLE* style);
    /* A colour of the grid's encoding as CSS text, into the style sheet. */
    void WriteColor(unsigned long color);
    /* "#rrggbb" of an RGB value (red in the low byte). */
    void WriteHexColor(unsigned long rgb);

private:
    std::unordered_map<std::string, unsigned long> classes_; /* style key -> class number */
};

/* The HTML 4.0 writer: positions and sizes as a STYLE attribute (for Navigator as an ID selecting a
 * rule of the sheet). While it lives the grid measures at 1000 units per inch, so positions come
 * out in thousandths of an inch and are written in inches; grids measured in pixels keep pixels. */
class CrfHTML40 : public CrfHTML32WithStyleSheet {
public:
    CrfHTML40(RF_INSTANCE* grid, const char* name, int isIE, int isNetscape, int gridStyle);
    ~CrfHTML40() override;

    void UseHtmlUnits() override;
    void UseGridUnits() override;
    void StyleAttributes(RF_HTML_STYLE* style, int inputFlag) override;

    /* A length as CSS text: the bare number in pixels, else thousandths of an inch as inches. */
    std::string Unit(long value) const;

    short savedResolution[4]; /* device x, screen x, device y, screen y; -1 until saved */
};

/* The CSS name of a system colour of the grid's encoding; null for a colour outside the table. */
const char* rfHtmlSystemColorName(unsigned long color);

/* Everything one generation knows about the grid and the browser: the evaluated htmlgen and
 * htmltable settings, the browser's class and version (from HTMLGEN.BROWSER), the choice of HTML
 * 3.2, style sheet or HTML 4.0, the client-script switches, the row range, the web paging state
 * and the tag writer, which the context owns. */
class CrfHTMLGenContext {
public:
    explicit CrfHTMLGenContext(RF_INSTANCE* grid);
    ~CrfHTMLGenContext();
    CrfHTMLGenContext(const CrfHTMLGenContext&) = delete;
    CrfHTMLGenContext& operator=(const CrfHTMLGenContext&) = delete;

    /* Writes a SCRIPT element loading the file, once per page (reopen: close the open inline SCRIPT
     * first and open a new one after). 0x80000000 when the file setting is empty, else 0. */
    long IncludeCommonJSFile(int reopen) { return IncludeScriptFile(commonJSFile, reopen); }
    long IncludeDateJSFile(int reopen) { return IncludeScriptFile(dateJSFile, reopen); }
    long IncludeNumberJSFile(int reopen) { return IncludeScriptFile(numberJSFile, reopen); }
    long IncludeStringJSFile(int reopen) { return IncludeScriptFile(stringJSFile, reopen); }
    long IncludeUserJSFile(int reopen) { return IncludeScriptFile(userJSFile, reopen); }
    /* resourceBase joined with a path (the path alone when it holds "//" or there is no base);
     * 0, or 0x80004005 when out is too small. */
    long ResolveResourceURL(const char* path, char* out, size_t size) const;

    const char* resourceBase = nullptr;
    const char* commonJSFile = nullptr;
    const char* dateJSFile = nullptr;
    const char* numberJSFile = nullptr;
    const char* stringJSFile = nullptr;
    const char* userJSFile = nullptr;
    long netscapeLayers = 0;
    RF_INSTANCE* grid;
    long sequence = 0;
    long webGridMode = 0;
    long fourGLWeb = 0;
    long gridStyle = 0;
    long inputForm = 0;
    const char* formAction = nullptr;
    long firstRow = -1;
    long lastRow = -1;
    long generateCSS = 0;
    long html40 = 0;
    long generateJavaScript = 1;
    long clientEvents = 1;
    long clientValidation = 1;
    long clientScriptable = 0;
    long clientFormatting = 1;
    long clientComputedFields = 1;
    long firstOnPage = 1;
    long javaScript40 = 0;
    long isMSIE = 0;
    long isNetscape = 0;
    long isOpera = 0;
    long browserVersion = 0;
    long wrapInSpan = 1;
    long tabIndexBase = 0;
    long noWrap = 0;
    long border = -1;
    long cellSpacing = -1;
    long cellPadding = -1;
    long width = -1;
    long pageSize = 0;
    long firstRowOnPage = 0;
    const char* objectName = "htmlrf";
    const char* browser = nullptr;
    const char* selfLink = nullptr;
    const char* selfLinkArgs = nullptr;
    long encodeSelfLinkArgs = 1;
    CrfHTML32* tagWriter = nullptr; /* null only when memory ran out */

private:
    long IncludeScriptFile(const char* file, int reopen);
    void DetectBrowser();
    void ApplyIE(const char* q);
    void ApplyNetscape(const char* mozillaVersion);
    void ApplyOpera(const char* q);
    /* The file URLs already written into the page; copies, since settings texts are reused. */
    std::unordered_map<std::string, int> includedFiles_;
    std::string objectName_, browser_;
};

/* The grid's web paging state and generation number (its htmlgen record, made when the syntax has
 * none); null only when memory ran out. */
RF_HTMLGEN* rfWebState(RF_INSTANCE* grid);

/* The flags and placeholders of client-script expansion: flags from the generation context,
 * placeholder values from the fields the renderer sets before it expands a section. Texts are
 * borrowed. */
class CrfHTMLTemplateArgs : public SH_TEMPLATE_ARGS {
public:
    explicit CrfHTMLTemplateArgs(CrfHTMLGenContext* context);
    /* Row (0-based), column (1-based) and object name ("no_name" for null); everything else reset. */
    void Set(long row, long column, const char* name);
    void SetContext(CrfHTMLGenContext* context) { context_ = context; }
    int TestFlag(const char* name) override;
    const char* Value(char c) override;

    long row = -1;
    long column = -1;
    const char* action = nullptr;
    const char* objectName = "no_name";
    const char* body = nullptr;
    const char* displayFormat = nullptr;
    const char* editFormat = nullptr;
    long autoSelect = 0;
    long numbers[5] = {-1, -1, -1, -1, -1};
    long booleans[5] = {};
    const char* text = nullptr;

private:
    const char* Number(long n);
    char numberText_[64] = {};
    CrfHTMLGenContext* context_;
};

/* The context text (the post-back reads it back): "(" object name, first row on page ")", then the
 * grid's changes: "(" generation, the seal in quotes, then (DeleteRow keys), (InsertRow i (items))
 * and (ModifyRow i keys (changed items)), then ")". Keys are the update's key columns as
 * retrieved. The seal is the keyed hash of the header and the changes (rfContextSealed). */
void rfBuildContext(RF_HTML_BUFFER* buffer, RF_INSTANCE* grid, const CrfHTMLGenContext* context);
/* The changes block without a seal: "(" generation, a blank, the changes, ")". */
void rfAppendRowChanges(RF_HTML_BUFFER* buffer, RF_INSTANCE* grid, long generation);
/* A context text of the grid (a header and an earlier-changes block without a seal) with the seal
 * of what it says put after the block's generation number; the text unchanged when it does not
 * parse or no seal can be made. */
std::string rfContextSealed(RF_INSTANCE* grid, const char* text);
/* The keyed hash of a context's content under the process's own random key, 64 hexadecimal
 * digits (empty when the system's cryptographic provider cannot be used), and its check. */
std::string rfContextSeal(const std::string& content);
bool rfContextSealMatches(const std::string& content, const std::string& seal);
/* A text the context carries but the page may not show (a password's value), hidden under the
 * process's own key: a random nonce and the text's bytes under a keystream of it, in hexadecimal
 * digits (empty when the provider cannot be used). rfContextReveal gives the text back; false for
 * a text that is no such form. The seal over the context keeps the form from being changed. */
std::string rfContextHide(const std::string& text);
bool rfContextReveal(const std::string& hidden, std::string* text);
/* Whether an object shows the column through a password edit (its value never reaches a page). */
bool rfPasswordColumn(const RF_INSTANCE* grid, int column);
/* HMAC with SHA-256 of the data under the key, through the system's cryptographic provider. */
bool rfHmacSha256(const void* key, size_t key_size, const void* data, size_t size, unsigned char out[32]);
void rfAppendKeyValues(RF_HTML_BUFFER* buffer, RF_INSTANCE* grid, const RF_ROW* row);
/* One item "(column 1 )" for null, else "(column 0 literal)" by the column's type. */
void rfAppendContextValue(RF_HTML_BUFFER* buffer, RF_INSTANCE* grid, int column, const void* value);
/* A value as a client-script literal ("null" for null). */
void rfAppendScriptValue(RF_HTML_BUFFER* buffer, RF_INSTANCE* grid, int column, const void* value);
/* ~n, ~r, ~', ~~ and ~" in place of LF, CR, the quotes and the tilde. */
void rfAppendTildeEscaped(RF_HTML_BUFFER* buffer, const char* text);

/* The locale masks from WIN.INI [intl], into out (at least 100 characters): the short or long
 * date mask and the time mask are written; the currency masks are appended to out's text. */
void rfHtmlDateMask(char* out, int longForm);
void rfHtmlTimeMask(char* out);
void rfHtmlCurrencyMask(char* out);
void rfHtmlNegCurrencyMask(char* out);
/* A label as HTML: "&&" gives "&amp;", "&nbsp;" stays, any other "&" (an accelerator) is dropped. */
void rfHtmlLabelText(RF_HTML_BUFFER* buffer, const char* text);
/* The first count characters of text into out with blanks as "&nbsp;", within the grid's cell text
 * size (unbounded without a grid): what does not fit is skipped. */
void rfHtmlBlankText(const RF_INSTANCE* grid, char* out, const char* text, long count);

/* The client script template (resource "TEMPLATE" 400 of the engine's module), zero-terminated;
 * null when the module carries none. */
const char* rfHtmlClientTemplate();

/* The workers of rfSetHTMLAction. The context apply hands out the posted current row (-1 for none)
 * and a heap copy of the posted sort text (null for none).
 *
 * What a browser posts is held to what its page offered. A record of earlier changes is replayed
 * only under the seal the server wrote with it (a context whose seal does not match, or an
 * unsealed block that holds changes, is refused whole). The browser's own changes are taken only
 * for rows of the page as written (the range this grid recorded when it wrote the page, or the
 * sealed first row on page and the page size), only into columns that an editable column object
 * of the detail band shows (tab order, not protected for the row, not display only), a key column
 * of a kept row only when the column is updatable, inserted and deleted rows only when the page
 * offered them (an insert, append or delete button, or the client's scriptable methods); they
 * come in the client's order (changed rows, then deleted, then inserted). Every record is checked
 * before any is applied, so that a refusal (-5) leaves the rows as they were. */
short rfHtmlActionApply(RF_INSTANCE* grid, const char* action, const char* context);
short rfHtmlContextApply(RF_INSTANCE* grid, const char* context, long* currentRow, char** sortText);

}  // namespace qw::grid::web

#include "grid/web/renderer.h"

/* ---- Presentation text (ascii_renderer.cpp): the grid written as it is laid out, every cell the
 *      object's displayed text between the quote texts followed by the separator, each line ended
 *      by the line-end text (a null text writes nothing); 1, or -1 when the file cannot be made or
 *      a write failed (the file keeps what was written). The window form answers -1 for a window
 *      that is not a grid. */
long rfSaveAsAsciiFile(RF_INSTANCE* grid, const char* file, const char* separator, const char* quote,
                       const char* line_end);
QW_EXTERN_C long QWAPI rfSaveAsAscii(HWND window, const char* file, const char* separator, const char* quote,
                                     const char* line_end);

#endif
