/* Front door of the XSL-FO export: a grid as one XSL-FO document (prolog, page masters, the header
 * and footer as static content, one flow with an absolutely positioned block container per
 * object), for Describe's DATA.XSLFO, SaveAs type 18 and the PDF export through an XSL-FO
 * processor. The renderer is a text renderer of the render run; the writer owns the three output
 * buffers and sets the grid to 1000 units per inch while it lives, so that every length is in
 * thousandths of an inch (grids measured in pixels keep pixels). Nothing here throws.
 * Relies on the render run, the element style record and the cell builders of grid/web. */
#ifndef QW_GRID_EXPORT_XSLFO_XSLFO_H
#define QW_GRID_EXPORT_XSLFO_XSLFO_H

#include <stddef.h>

#include <string>

#include "grid/web/web.h"

namespace qw::grid::xslfo {

/* The text writer of the document. Lengths are thousandths of an inch (pixels for pixel grids). */
class CrfXSLFO {
public:
    explicit CrfXSLFO(RF_INSTANCE* grid);
    ~CrfXSLFO();
    CrfXSLFO(const CrfXSLFO&) = delete;
    CrfXSLFO& operator=(const CrfXSLFO&) = delete;

    /* The prolog and page masters into out: the body below the header (of headerHeight), the
     * footer below the body. */
    void BeginDocument(RF_HTML_BUFFER* out, long contentWidth, long contentHeight, long footerHeight,
                       long headerHeight = 0);
    void OpenFlow();
    void BeginRegionAfter();
    void EndRegionAfter();
    void BeginRegionBefore();
    void EndRegionBefore();
    void BlockContainer(const RF_HTML_STYLE* style);
    void BlockContainerEnd();
    void PageBreak();
    void Picture(const char* src, long height, long width, const RF_HTML_STYLE* style);
    void Button(const char* label, RF_HTML_STYLE* style);
    void CheckBox(const RF_HTML_STYLE* style, int on, int threed, int scale);
    void PictureButton(const char* src, const RF_HTML_STYLE* style);
    /* The size of a check or radio mark in thousandths of an inch. */
    long MarkSize(const RF_HTML_STYLE* style, int threed, int scale) const;
    void RadioButton(const RF_HTML_STYLE* style, int on, int threed, int scale);
    void Line(const RF_HTML_STYLE* style);
    /* A block of the text (nothing for null); mode 1 a line end before the text, 2 after, 3 both. */
    void Block(const char* text, const RF_HTML_STYLE* style, int mode, bool data = false);
    /* The XML escape of a text of the code page, in UTF-8 on a single-byte system. */
    void WriteText(const char* text, unsigned long codePage, int mode, bool data = false);
    void NewLine();
    void AppendStaticContent(RF_HTML_BUFFER* out);
    /* Closes the flow, the page sequence and the root and appends the body to out. */
    void EndDocument(RF_HTML_BUFFER* out);

    /* The buffer writing goes to now. */
    RF_HTML_BUFFER* Target();
    void Write(const char* text);
    void WriteLength(long value);
    /* A length of the grid as text, in inches ("1.500in"). */
    std::string LengthText(long value) const;
    /* A length of the grid in thousandths of an inch and back: the same number but for a grid
     * whose units are pixels, whose lengths stay pixels of the screen it had before the writer. */
    long Thousandths(long length) const;
    long GridLength(long thousandths) const;
    /* The flow of a page's body: ten inches on letter paper, seven and a half when it lies on its
     * side (in the grid's lengths). */
    long PageFlowHeight() const;
    void WriteColour(unsigned long colour);
    /* The attributes of a positioned box (its background left out when asked). */
    void BoxAttributes(const RF_HTML_STYLE* style, bool background = true);
    void TextAttributes(const RF_HTML_STYLE* style);

    RF_INSTANCE* grid;
    RF_HTML_BUFFER body{};
    RF_HTML_BUFFER regionAfter{};
    RF_HTML_BUFFER regionBefore{};
    short target = 2; /* 2 body, 4 region-after, 1 region-before */
    short savedResolution[4];
    long dbcsCodePage;
};

/* The XSL-FO renderer of the render run (every presentation it accepts is laid out by absolute
 * positions, on pages of the writer's flow height). */
class CrfXSLFORenderer : public CrfTextRenderer {
public:
    CrfXSLFORenderer() = default;
    ~CrfXSLFORenderer() override { delete writer; }
    CrfXSLFORenderer(const CrfXSLFORenderer&) = delete;
    CrfXSLFORenderer& operator=(const CrfXSLFORenderer&) = delete;

    void Begin(RF_INSTANCE* grid) override;
    int32_t GetRowRange(int32_t* first, int32_t* end, int32_t* step) override;
    void BeginDocument() override;
    void BeginRow(int32_t row, int bandPass) override;
    void EndRow(int32_t, int) override {}
    void RegionAttributes(RF_HTML_BUFFER*, RF_BAND*) override {}

    virtual long IsRenderable(RF_GOB* object);
    virtual void RenderCell(RF_GOB* object, RF_HTML_STYLE* style, const char* text);
    virtual void WriteTextBlock(RF_GOB* object, RF_HTML_STYLE* style, const char* text, int mnemonics);
    virtual void RenderRadioButtons(RF_GOB* object, RF_HTML_STYLE* style, const char* text);
    virtual void RenderCheckBox(RF_GOB* object, RF_HTML_STYLE* style, const char* text);
    virtual void RenderColumn(RF_GOB* object, RF_HTML_STYLE* style, const char* text);
    virtual void RenderCompute(RF_GOB* object, RF_HTML_STYLE* style, const char* text);
    virtual void RenderComputePicture(RF_GOB* object, RF_HTML_STYLE* style, const char* text)
    {
        RenderBitmap(object, style, text);
    }
    virtual void RenderTextObject(RF_GOB* object, RF_HTML_STYLE* style, const char* text);
    virtual void RenderBitmap(RF_GOB* object, RF_HTML_STYLE* style, const char* text);
    virtual void RenderButton(RF_GOB* object, RF_HTML_STYLE* style, const char* text);
    virtual void RenderLine(RF_GOB* object, RF_HTML_STYLE* style, const char* text);
    virtual void RenderObject(RF_GOB* object, RF_HTML_STYLE* style, const char* text);

    /* Writes a band's objects for the row (y moved down by yOffset; buttons left out when asked). */
    void WriteObjects(RF_BAND* band, int32_t row, int32_t limit, long yOffset, int skipButtons, char* text);
    /* A page break: the writer's break block, the page count, pageY back to the header's bottom. */
    void BreakPage();

    RF_INSTANCE* grid = nullptr;
    CrfXSLFO* writer = nullptr;
    long currentRow = -1;
    long wrapInContainer = 1;
    long bandBottom = 0;
    long maxRight = 0;
    long contentHeight = 0;
    long paginate = 0;
    long pageY = 0;
    long pictureY = 0;
    long footerHeight = 0;
    long headerHeight = 0;
    long pageCount = 1;
};

class CrfXSLFOAbsPositionRenderer : public CrfXSLFORenderer {
public:
    CrfXSLFOAbsPositionRenderer() { paginate = 1; }
    void RenderBand(RF_BAND* band, int32_t row, int bandPass) override;
    CrfTextRegion* CreateRegion(RF_BAND* band) override;
    void EndDocument(RF_HTML_BUFFER* out) override;
};

/* The text and style of an object for a row, as the XSL-FO writer needs them. */
void rfXslfoRenderObject(CrfXSLFORenderer* renderer, RF_GOB* object, RF_HTML_STYLE* style, char* text, int32_t row,
                         unsigned long bandColor);

/* Appends the grid's XSL-FO document to the growable string (nothing for a grid without objects
 * or of the graph, composite, OLE or rich-text presentation). */
void rfRenderXSLFO(RF_INSTANCE* grid, qwstg_context* stg, qwstg_subpool* pool, char** text, size_t* capacity,
                   size_t* length);

}  // namespace qw::grid::xslfo

#endif
