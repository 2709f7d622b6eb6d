// The two ways a grid becomes HTML: the form of a web grid (the exported form generator and the
// grid control's built-in) and the page text of Describe's DATA.HTML and DATA.HTMLTABLE and of
// SaveAs's two HTML types. Both build one generation context, choose the renderer by the grid's
// presentation and HTML level (grid renderer for grid and crosstab presentations, absolute
// positions for HTML 4.0, a table otherwise) and run the grid through it. While a grid generates,
// bit 24 of its state word is set, on every path.
// Relies on the renderers and the generation context of this folder and the grid's storage.
#include "grid/web/web.h"

#include <string.h>

#include "grid/model/model.h"

namespace qw::grid::web {

namespace {

constexpr long kNoForm = -5;

class Generating {
public:
    explicit Generating(RF_INSTANCE* grid) : grid_(grid) { grid_->state_flags |= RF_STATE_WEB_GENERATING; }
    ~Generating() { grid_->state_flags &= ~RF_STATE_WEB_GENERATING; }
    Generating(const Generating&) = delete;
    Generating& operator=(const Generating&) = delete;

private:
    RF_INSTANCE* grid_;
};

bool hasNoPage(const RF_INSTANCE* grid)
{
    const int16_t style = grid->presentation_style;
    return grid->object_count == 0 || style == RF_STYLE_GRAPH || style == RF_STYLE_COMPOSITE ||
           style == RF_STYLE_OLE || style == RF_STYLE_RICHTEXT;
}

// The renderer for the context (which it then owns); null when memory ran out.
CrfHTMLRenderer* chooseRenderer(CrfHTMLGenContext* context, int32_t tabFirst, int32_t tabLast)
{
    if (context->gridStyle)
        return new (std::nothrow) CrfHTMLGridRenderer(context);
    if (context->html40)
        return new (std::nothrow) CrfHTMLAbsPositionRenderer(context);
    return new (std::nothrow) CrfHTMLTableRenderer(context, tabFirst, tabLast, 8, 8, 1);
}

void run(RF_INSTANCE* grid, CrfHTMLRenderer* renderer, RF_HTML_BUFFER* out)
{
    RF_TEXT_RENDER_RUN runState;
    rfTextRenderInit(&runState, renderer, grid);
    rfTextRenderRun(&runState, out, 0);
    rfTextRenderDone(&runState);
}

}  // namespace

long rfHtmlFormGenerate(RF_INSTANCE* grid, char** html, char** style, const char* action, long firstRow,
                        long lastRow, long firstTab, long lastTab)
{
    *html = nullptr;
    *style = nullptr;
    if (grid->presentation_style == RF_STYLE_GRAPH)
        return kNoForm;
    Generating generating(grid);
    auto* context = new (std::nothrow) CrfHTMLGenContext(grid);
    if (!context)
        return kNoForm;
    if (!context->tagWriter || hasNoPage(grid)) {
        delete context;
        return kNoForm;
    }
    context->formAction = action;
    context->webGridMode = 0;
    context->inputForm = 1;
    context->firstRow = firstRow < 1 ? -1 : firstRow - 1;
    context->lastRow = lastRow < 1 ? -1 : lastRow;
    const int32_t tabFirst = static_cast<int16_t>(firstTab) < 1 ? 0 : static_cast<int16_t>(firstTab);
    const int32_t tabLast = static_cast<int16_t>(lastTab) < 1 ? 1000 : static_cast<int16_t>(lastTab);
    CrfHTMLRenderer* renderer = chooseRenderer(context, tabFirst, tabLast);
    if (!renderer) {
        delete context;
        return kNoForm;
    }
    RF_HTML_BUFFER out{};
    run(grid, renderer, &out);
    delete renderer;
    *html = qwstg_strdup(grid->stg, out.text ? out.text : "", grid->stg_pool);
    *style = qwstg_strdup(grid->stg, "  ", grid->stg_pool);
    rfHtmlBufFree(&out);
    return 0;
}

void rfHtmlPageText(RF_INSTANCE* grid, int noInputForm, int ignoreWebGridMode, qwstg_context* stg,
                    qwstg_subpool* pool, char** head, size_t* headCapacity, size_t* headLength, char** body,
                    size_t* bodyCapacity, size_t* bodyLength)
{
    Generating generating(grid);
    auto* context = new (std::nothrow) CrfHTMLGenContext(grid);
    if (!context)
        return;
    if (!context->tagWriter) {
        delete context;
        return;
    }
    if (noInputForm)
        context->inputForm = 0;
    if (ignoreWebGridMode)
        context->webGridMode = 0;
    if (!context->webGridMode) {
        rfStrAppend(stg, pool, head, headCapacity, headLength, "<title>");
        rfStrAppend(stg, pool, head, headCapacity, headLength, grid->message_title ? grid->message_title : "");
        rfStrAppend(stg, pool, head, headCapacity, headLength, "</title>");
        rfStrAppend(stg, pool, head, headCapacity, headLength, "\r\n");
    }
    RF_HTML_BUFFER out{};
    if (!hasNoPage(grid)) {
        if (CrfHTMLRenderer* renderer = chooseRenderer(context, -1, -1)) {
            run(grid, renderer, &out);
            delete renderer;
        } else {
            delete context;
        }
    } else {
        context->generateCSS = 0;
        CrfHTMLTableRenderer table(context, -1, -1, 8, 8, 1);
        table.WriteDataTable(grid, &out);
    }
    rfStrAppendN(stg, pool, body, bodyCapacity, bodyLength, out.text ? out.text : "", out.text ? out.length : 0);
    rfHtmlBufPark(&out); /* the next page's body */
}

}  // namespace qw::grid::web

long QWAPI rfGenerateHTMLForm(HWND window, char** html, char** style, const char* action, long firstRow,
                              long lastRow, long firstTab, long lastTab, long)
{
    if (html)
        *html = nullptr;
    if (style)
        *style = nullptr;
    try {
        RF_INSTANCE* grid = window && IsWindow(window) ? rfInstanceOfWindow(window) : nullptr;
        if (!grid || !html || !style)
            return -5;
        return qw::grid::web::rfHtmlFormGenerate(grid, html, style, action, firstRow, lastRow, firstTab, lastTab);
    } catch (...) {
        return -5;
    }
}
