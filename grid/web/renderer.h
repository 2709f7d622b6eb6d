/* The HTML renderers of a grid page and the text render run that drives them (included by
 * grid/web/web.h). The run walks the grid's bands, groups and rows in one fixed order and calls the
 * renderer's operations; the renderer writes the page through the generation context's tag writer
 * and takes its client script from the template sections. Three renderers lay the bands out: the
 * absolute-position renderer (HTML 4.0, every object at its own place), the table renderer (one
 * table whose columns come from the objects' edges) and the grid renderer (the same for the grid
 * and crosstab presentations). Nothing here throws.
 * Relies on the table layout of the presentation (grid/view/table_layout.h), the generation
 * context, the tag writers and the template arguments of this folder. */
#ifndef QW_GRID_WEB_RENDERER_H
#define QW_GRID_WEB_RENDERER_H

#include <set>
#include <string>
#include <vector>

#include "grid/view/table_layout.h"

class CrfTextRenderer;
struct RF_GROUP_BREAK;

/* The client mark of an object's dependency record (its RF_OBJECT_CACHE flags): the object got its
 * client definition on the page being written. */
#define RF_OCACHE_CLIENT_MARK 0x0001u

/* ---- The text render run. */
struct RF_TEXT_RENDER_RUN {
    CrfTextRenderer* renderer;
    RF_INSTANCE* grid;
};
void rfTextRenderInit(RF_TEXT_RENDER_RUN* run, CrfTextRenderer* renderer, RF_INSTANCE* grid);
/* Drives the renderer over the grid: the header bands once, per row the group headers that break
 * there, the detail, the group trailers that end there, then the summary and footer once, and the
 * page into out. flag is handed to the summary and footer bands' RenderBand. The grid's current
 * row is restored afterwards. */
void rfTextRenderRun(RF_TEXT_RENDER_RUN* run, RF_HTML_BUFFER* out, int flag);
void rfTextRenderDone(RF_TEXT_RENDER_RUN* run);

/* The operations a text renderer answers to the run, in the run's order. Row numbers are 0-based
 * rows of the primary buffer; bandPass is 1 outside the rows (header, summary, footer), 0 inside. */
class CrfTextRenderer {
public:
    virtual ~CrfTextRenderer() = default;
    virtual void Begin(RF_INSTANCE* grid) = 0;
    /* The page's rows [first, end) taken step rows at a time; answers end. */
    virtual int32_t GetRowRange(int32_t* first, int32_t* end, int32_t* step) = 0;
    virtual void BeginDocument() = 0;
    virtual void BeginRow(int32_t row, int bandPass) = 0;
    virtual void EndRow(int32_t row, int bandPass) = 0;
    virtual void RegionAttributes(RF_HTML_BUFFER* buffer, RF_BAND* band) = 0;
    virtual void RenderBand(RF_BAND* band, int32_t row, int bandPass) = 0;
    /* The region of a detail or group band, rendered once per row (WriteRows(row, 0, end)); null
     * when memory ran out. */
    virtual CrfTextRegion* CreateRegion(RF_BAND* band) = 0;
    virtual void EndDocument(RF_HTML_BUFFER* out) = 0;
};

namespace qw::grid::web {

/* The renderer of a page's content and client script; the band layout is the derived renderers'.
 * It owns the generation context (and through it the tag writer). */
/* The font step's answer for one object whose font, alignment and background are constants: the
 * same for every row of a page, so it is worked out once a page (cell_builders.cpp). */
struct RF_HTML_FONT_MEMO {
    const RF_FONT_ATTRS* font;
    const RF_BACKGROUND* background;
    const RF_ATTR_VALUE* alignment;
    unsigned long textColor, fallback; /* the inputs besides the constants */
    RF_HTML_STYLE result;              /* the fields the font step sets */
};

/* A column's position, size, border, protection and colour when none of them is an expression:
 * the same for every row of a page, read once a page (cell_builders.cpp). */
struct RF_HTML_LAYOUT_MEMO {
    const RF_GOB* object;
    long x, y, width, border, protect, color;
    long gridHeight, height; /* in the grid's units (the line count) and in the writer's */
};

class CrfHTMLRenderer : public CrfTextRenderer {
public:
    /* context may be null: Begin builds one from the grid. */
    explicit CrfHTMLRenderer(CrfHTMLGenContext* context);
    ~CrfHTMLRenderer() override;
    CrfHTMLRenderer(const CrfHTMLRenderer&) = delete;
    CrfHTMLRenderer& operator=(const CrfHTMLRenderer&) = delete;

    void Begin(RF_INSTANCE* grid) override;
    int32_t GetRowRange(int32_t* first, int32_t* end, int32_t* step) override;
    void BeginDocument() override;
    void BeginRow(int32_t row, int bandPass) override;
    void EndRow(int32_t, int) override {}
    void RegionAttributes(RF_HTML_BUFFER* buffer, RF_BAND* band) override;
    void EndDocument(RF_HTML_BUFFER* out) override;

    /* ---- Objects (the regions call these for every object and row). */
    /* 0 when the object writes nothing for the row, else its visible value (1 without one). */
    virtual long IsRenderable(RF_GOB* object);
    virtual void RenderCell(RF_GOB* object, RF_HTML_STYLE* style, const char* text);
    /* The events and appended HTML of a table cell holding a text; 1 when it is one. */
    virtual int CellAttributes(RF_HTML_BUFFER* buffer, RF_GOB* object, RF_HTML_STYLE* style);
    /* name=value of each argument (URL-encoded, "NULL" for null) joined by "&"; the count. */
    virtual int AppendLinkArgs(RF_HTML_BUFFER* buffer, const RF_HTML_LINK* link, int first);
    virtual void RenderText(RF_GOB* object, RF_HTML_STYLE* style, const char* text, const RF_HTML_LINK* link,
                            RF_ATTR_VALUE* valueIsHtml, RF_ATTR_VALUE* appendedHtml, int stripMarks);
    /* The object's control name for the current row (valid until the next call). */
    virtual const char* ControlName(RF_GOB* object);
    virtual void RenderListBox(RF_GOB* object, RF_HTML_STYLE* style, const char* text);
    virtual void RenderDropDownGrid(RF_GOB* object, RF_HTML_STYLE* style, const char* text);
    virtual void RenderRadioButtons(RF_GOB* object, RF_HTML_STYLE* style, const char* text, int disabled);
    virtual void RenderCheckBox(RF_GOB* object, RF_HTML_STYLE* style, const char* text, int disabled);
    virtual void RenderEditMask(RF_GOB* object, RF_HTML_STYLE* style, const char* text);
    virtual void RenderEdit(RF_GOB* object, RF_HTML_STYLE* style, const char* text);
    virtual void RenderColumn(RF_GOB* object, RF_HTML_STYLE* style, const char* text);
    virtual void RenderColumnPicture(RF_GOB* object, RF_HTML_STYLE* style, const char* text);
    virtual void RenderCompute(RF_GOB* object, RF_HTML_STYLE* style, const char* text);
    virtual void RenderComputePicture(RF_GOB* object, RF_HTML_STYLE* style, const char* text);
    virtual void RenderTextObject(RF_GOB* object, RF_HTML_STYLE* style, const char* text);
    virtual void RenderBitmap(RF_GOB* object, RF_HTML_STYLE* style, const char* text);
    virtual void RenderButton(RF_GOB* object, RF_HTML_STYLE* style, const char* text);
    /* Group boxes and shapes have no HTML form. */
    virtual void RenderGroupFrame(RF_GOB*, RF_HTML_STYLE*, const char*) {}
    virtual void RenderEllipse(RF_GOB*, RF_HTML_STYLE*, const char*) {}
    virtual void RenderLine(RF_GOB*, RF_HTML_STYLE*, const char*) {}
    virtual void RenderRectangle(RF_GOB*, RF_HTML_STYLE*, const char*) {}
    virtual void RenderRoundRectangle(RF_GOB*, RF_HTML_STYLE*, const char*) {}
    virtual void RenderObject(RF_GOB* object, RF_HTML_STYLE* style, const char* text);

    /* ---- Client data of the page. */
    /* The "RowCreation" script of a row: key text, status and one literal per column. */
    virtual void BuildRowScript(RF_HTML_BUFFER* buffer, int32_t row);
    /* 0 detail, 1 header, foreground or background, 2 footer, 3 summary, 4 group bands. */
    virtual int RegionNumber(RF_GOB* object);
    virtual void DefineComputes(RF_HTML_BUFFER* buffer, int column, RF_GOB* object);
    virtual void DefineColumns(RF_HTML_BUFFER* buffer, int column, RF_GOB* object);
    virtual void BuildColumnScript(RF_HTML_BUFFER* buffer, int column);
    virtual void WritePageScript();
    virtual void WriteControlCompletion();
    virtual void WriteLayerFormControl();
    /* Writes a template section into buffer once per page (or its client script file instead). */
    virtual void EmitSection(RF_HTML_BUFFER* buffer, const char* name);
    virtual void EmitSections(RF_HTML_BUFFER* buffer, const std::vector<const char*>& names);
    /* Compiles an expression into a named client function; the name or "null" into out. */
    virtual void WriteExprFunction(RF_HTML_BUFFER* buffer, const char* objectName, const char* role,
                                   RF_EXPR_NODE* expression, int mode, std::string* out);

    /* The object's display text and element style for the row (the cell builders). */
    void BuildCell(RF_GOB* object, RF_HTML_STYLE* style, char* text, int32_t row, unsigned long bandColor);

    RF_INSTANCE* instance = nullptr;
    CrfHTMLGenContext* context;
    long currentRow = -1;
    long bandPass = 0;
    const char* templateText;
    CrfHTMLTemplateArgs args;
    long firstRow = -1;
    long lastRow = -1;
    std::set<std::string> emittedSections;
    std::string controlName;
    std::string formName;
    long layerFormCount = 0;
    long extraHeight = 0;
    std::vector<RF_HTML_FONT_MEMO> fontMemos;
    std::vector<RF_HTML_LAYOUT_MEMO> layoutMemos;
    /* The columns the page's client functions read (validation rules of shown columns, computed
     * fields, formats): the row records carry them beside the shown and the key columns. */
    std::set<int> clientColumns;
    bool recordClientColumns = true;
    /* Whether a row record carries the column's value: a column object shows it, it is a key of
     * the update, or a client function reads it. The others stay on the server. */
    bool RowCarries(int column) const;

protected:
    CrfHTML32* tags() const { return context ? context->tagWriter : nullptr; }
    bool Web() const { return context && context->webGridMode; }
    bool Script() const { return context && context->generateJavaScript; }
    bool InputForm() const { return context && context->inputForm; }
    /* A layer browser (Navigator before 6 with spans) writes every control in a form of its own. */
    bool LayerBrowser() const;
    void LayerOpen(RF_HTML_STYLE* style);
    void LayerClose();
    /* Expands a section into a fresh buffer with args reset to the current row and the object. */
    std::string Events(const char* section, RF_GOB* object, long column = -1);
    /* A section expanded into the tag writer's text, inside its own script block. */
    void ScriptBlock(const char* section);
    void Expand(const char* section, RF_HTML_BUFFER* buffer);
    const char* StringAttr(RF_ATTR_VALUE* attr);
    long NumberAttr(RF_ATTR_VALUE* attr, long absent);
    /* The link's URL with its arguments; empty for no link. */
    std::string LinkUrl(const RF_HTML_LINK* link);
    void RenderPicture(RF_GOB* object, RF_HTML_STYLE* style, const char* text, const RF_HTML_LINK* link,
                       RF_ATTR_VALUE* appendedHtml);
    /* A column's required mark ($5) from its edit style. */
    int Required(RF_GOB* object);
};

/* A scratch text buffer freed at the end of its scope. */
struct RF_HTML_SCRATCH {
    RF_HTML_BUFFER b{};
    RF_HTML_SCRATCH() = default;
    ~RF_HTML_SCRATCH() { rfHtmlBufFree(&b); }
    RF_HTML_SCRATCH(const RF_HTML_SCRATCH&) = delete;
    RF_HTML_SCRATCH& operator=(const RF_HTML_SCRATCH&) = delete;
    const char* text() const { return b.text ? b.text : ""; }
};
/* Text comparison and search of the ANSI code page (double-byte aware where it is multibyte). */
bool rfHtmlSameText(const char* a, const char* b);
const char* rfHtmlFindChar(const char* text, char c);
/* A band's colour attribute for the grid's current row (0 without one). */
unsigned long rfBandColour(RF_INSTANCE* grid, RF_BAND* band);
/* The group breaks of a primary row (null without groups or before the rows were grouped). */
const RF_GROUP_BREAK* rfRowGroupBreaks(RF_INSTANCE* grid, int32_t row);

/* The arguments of a link or self link: "name=value ..." with each value an expression of the
 * row (a value that does not parse stays as written); quoted values may hold blanks. */
struct RF_LINK_ARG {
    std::string name;
    std::string value;
    bool isNull;
};
std::vector<RF_LINK_ARG> rfHtmlLinkArgs(RF_INSTANCE* grid, const char* text, long row);
/* Clears the client mark of every object of the grid. */
void rfHtmlClearClientMarks(RF_INSTANCE* grid);

/* ---- The compiler of grid expressions into client script. */
enum RF_EXPR_SCRIPT_MODE {
    RFXS_BOOLEAN = 0,
    RFXS_STRING = 1,
    RFXS_NUMBER = 2,
    RFXS_FORMAT = 3,
    RFXS_INTEGER = 4,
    RFXS_DATETIME = 5
};
struct RF_EXPR_SCRIPT_CTX {
    std::string statements;                       /* the compile result */
    int failed = 0;                               /* a node without a client form was met */
    int javaScript40 = 0;                         /* the browser runs 4.0-level script */
    std::vector<const char*>* sections = nullptr; /* the template sections the code calls */
    unsigned temps = 0;                           /* the next temporary's number */
    int indent = 1;
    std::vector<int> columns; /* the columns the code reads from the rows */
};
void rfExprScriptInit(RF_EXPR_SCRIPT_CTX* context, int javaScript40);
/* The body of a client function that assigns the expression's value (in the mode's kind) to the
 * variable, its first line the source as a comment; null when a node has no client form. The
 * sections the code calls are appended to the list (when given), in request order. */
const char* rfExprScriptCompile(RF_EXPR_SCRIPT_CTX* context, int mode, const RF_EXPR_NODE* root,
                                const char* variable, std::vector<const char*>* sections);
void rfExprScriptFree(RF_EXPR_SCRIPT_CTX* context);
/* The source of a statement root as a script comment line (the "BAD EXPR SOURCE" text for another node). */
void rfExprScriptComment(std::string* text, const RF_EXPR_NODE* root);

/* A column object's display text for a primary row (0-based, its row within the detail band
 * included) into text, as the grid shows it: through its code table, edit mask or display format,
 * the name in definition mode, the criterion in query mode; the format's colour (0: none). */
long rfHtmlColumnText(RF_INSTANCE* grid, RF_GOB* object, int32_t row, char* text);

/* The cell builders: the object's text into text (the definition's text size) and its style for
 * the row; objects without an HTML form get an empty text. */
void rfHtmlRenderObject(CrfHTMLRenderer* renderer, RF_GOB* object, RF_HTML_STYLE* style, char* text, int32_t row,
                        unsigned long bandColor);

/* HTML 4.0: each band instance a positioned SPAN stacked below the previous one. */
class CrfHTMLAbsPositionRenderer : public CrfHTMLRenderer {
public:
    explicit CrfHTMLAbsPositionRenderer(CrfHTMLGenContext* context) : CrfHTMLRenderer(context) {}
    void BeginDocument() override;
    void RenderBand(RF_BAND* band, int32_t row, int bandPass) override;
    CrfTextRegion* CreateRegion(RF_BAND* band) override;
    void EndDocument(RF_HTML_BUFFER* out) override;

    long pageHeight = 0;
    long pageWidth = 0;
};

/* The page as one table over the table grid of the objects' edges (the table-grid base first). */
class CrfHTMLTableRenderer : public CrfSGMLTableRenderer, public CrfHTMLRenderer {
public:
    CrfHTMLTableRenderer(CrfHTMLGenContext* context, int32_t tabFirst, int32_t tabLast, int16_t resolutionX = 8,
                         int16_t resolutionY = 8, int32_t resolve = 1);
    void Begin(RF_INSTANCE* grid) override;
    void BeginDocument() override;
    void RenderBand(RF_BAND* band, int32_t row, int bandPass) override;
    CrfTextRegion* CreateRegion(RF_BAND* band) override;
    void EndDocument(RF_HTML_BUFFER* out) override;
    /* The rows as a plain table with the column headings, without the render run. */
    void WriteDataTable(RF_INSTANCE* grid, RF_HTML_BUFFER* out);
    ~CrfHTMLTableRenderer() override;

private:
    /* The region of each band, laid out once per document: the table's edges are fixed when the
     * document begins, so a band's cell matrix is the same for every row. */
    std::vector<std::pair<RF_BAND*, CrfTextRegion*>> regions_;
};

/* The table renderer of the grid and crosstab presentations. */
class CrfHTMLGridRenderer : public CrfHTMLTableRenderer {
public:
    explicit CrfHTMLGridRenderer(CrfHTMLGenContext* context) : CrfHTMLTableRenderer(context, -1, -1, 8, 8, 1) {}
};

/* The page generation entries. rfHtmlFormGenerate: the form of a web grid and its style text
 * ("  "), copies in the grid's storage; 0, or -5 for a presentation without an HTML form. range:
 * first row, last row (1-based, below 1 all), first tab, last tab. */
long rfHtmlFormGenerate(RF_INSTANCE* grid, char** html, char** style, const char* action, long firstRow,
                        long lastRow, long firstTab, long lastTab);
/* Describe's DATA.HTML (0, 0), DATA.HTMLTABLE (1, 0) and SaveAs types 14 (1, 1) and 16 (0, 0): the
 * title line into head (unless web grid mode) and the page into body, appended. */
void rfHtmlPageText(RF_INSTANCE* grid, int noInputForm, int ignoreWebGridMode, qwstg_context* stg,
                    qwstg_subpool* pool, char** head, size_t* headCapacity, size_t* headLength, char** body,
                    size_t* bodyCapacity, size_t* bodyLength);

}  // namespace qw::grid::web

#endif
