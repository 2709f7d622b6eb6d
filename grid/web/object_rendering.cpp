// The objects of a page: which objects write HTML for a row, their control names, links with their
// arguments, texts (in a span, optionally inside a link), computed fields, pictures, and the client
// event sections expanded into each element. Column input controls and buttons have files of their
// own. Data reaches the page only through the tag writer's escapes.
// Relies on the cell builders, the tag writers, the template arguments and the evaluator.
#include "grid/web/web.h"

#include <string.h>

#include "grid/data/data.h"
#include "grid/expr/eval/eval.h"
#include "grid/view/view.h"

namespace qw::grid::web {

namespace {

constexpr uint32_t kShowDefinition = 0x20; /* view_flags: the grid shows its definition */

// A URL inside HREF="...": a double quote of the data would end the attribute.
std::string quoteSafe(const std::string& url)
{
    std::string out;
    for (char c : url)
        out += c == '"' ? std::string("%22") : std::string(1, c);
    return out;
}

}  // namespace

std::vector<RF_LINK_ARG> rfHtmlLinkArgs(RF_INSTANCE* grid, const char* text, long row)
{
    std::vector<RF_LINK_ARG> out;
    if (!text)
        return out;
    const char* p = text;
    long evalRow = row >= 0 ? row + 1 : (grid->definition ? grid->definition->current_row + 1 : 1);
    if (evalRow < 1)
        evalRow = 1;
    while (*p) {
        while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')
            ++p;
        if (!*p)
            break;
        const char* nameStart = p;
        while (*p && *p != '=' && *p != ' ')
            ++p;
        std::string name(nameStart, static_cast<size_t>(p - nameStart));
        while (*p == ' ')
            ++p;
        std::string expression;
        if (*p == '=') {
            ++p;
            while (*p == ' ')
                ++p;
            if (*p == '\'' || *p == '"') {
                const char quote = *p++;
                while (*p && *p != quote) {
                    if (*p == '~' && p[1])
                        ++p;
                    expression += *p++;
                }
                if (*p)
                    ++p;
            } else {
                while (*p && *p != ' ')
                    expression += *p++;
            }
        }
        if (name.empty())
            continue;
        RF_LINK_ARG arg{name, expression, false};
        if (!expression.empty()) {
            if (char* value = rfDescribeEvaluate(grid, expression.c_str(), evalRow)) {
                arg.value = value;
                qwstg_fee(grid->stg, value);
            }
        } else {
            arg.isNull = true;
        }
        out.push_back(arg);
    }
    return out;
}

void CrfHTMLRenderer::BuildCell(RF_GOB* object, RF_HTML_STYLE* style, char* text, int32_t row,
                                unsigned long bandColor)
{
    rfHtmlRenderObject(this, object, style, text, row, bandColor);
}

bool CrfHTMLRenderer::LayerBrowser() const
{
    return context && context->isNetscape && context->wrapInSpan && context->browserVersion < 6;
}

void CrfHTMLRenderer::LayerOpen(RF_HTML_STYLE* style)
{
    if (!LayerBrowser())
        return;
    tags()->Span(nullptr, style, nullptr);
    tags()->Form(formName.c_str(), "", "", nullptr);
}

void CrfHTMLRenderer::LayerClose()
{
    if (!LayerBrowser())
        return;
    tags()->FormEnd();
    if (Script())
        WriteLayerFormControl();
    tags()->SpanEnd();
}

std::string CrfHTMLRenderer::Events(const char* section, RF_GOB* object, long column)
{
    RF_HTML_SCRATCH events;
    args.Set(currentRow, column, object ? object->name : nullptr);
    Expand(section, &events.b);
    return events.text();
}

const char* CrfHTMLRenderer::StringAttr(RF_ATTR_VALUE* attr)
{
    return attr ? rfEvalStringAttr(instance, attr) : nullptr;
}

long CrfHTMLRenderer::NumberAttr(RF_ATTR_VALUE* attr, long absent)
{
    if (!attr)
        return absent;
    return attr->dynamic || attr->expr ? rfEvalNumericAttr(instance, attr) : attr->raw_value;
}

long CrfHTMLRenderer::IsRenderable(RF_GOB* object)
{
    if (!object)
        return 0;
    switch (object->kind) {
    case RF_KIND_COLUMN:
    case RF_KIND_COMPUTE:
    case RF_KIND_TEXT:
    case RF_KIND_BITMAP:
        break;
    case RF_KIND_BUTTON: {
        auto* part = static_cast<RF_GOB_BUTTON*>(object->part);
        const int action = part ? part->action : 0;
        if (action == 3 || action == 8 || action == 9 || (action >= 14 && action <= 20))
            return 0;
        if (action >= 10 && action <= 13 && !InputForm())
            return 0;
        break;
    }
    default:
        return 0;
    }
    if (!object->visible)
        return 1;
    return NumberAttr(object->visible, 1);
}

void CrfHTMLRenderer::RenderCell(RF_GOB* object, RF_HTML_STYLE* style, const char* text)
{
    if (IsRenderable(object))
        RenderObject(object, style, text);
}

void CrfHTMLRenderer::RenderObject(RF_GOB* object, RF_HTML_STYLE* style, const char* text)
{
    switch (object->kind) {
    case RF_KIND_COLUMN:
        if (currentRow >= 0)
            RenderColumn(object, style, text);
        break;
    case RF_KIND_COMPUTE:
        RenderCompute(object, style, text);
        break;
    case RF_KIND_TEXT:
        RenderTextObject(object, style, text);
        break;
    case RF_KIND_BITMAP:
        RenderBitmap(object, style, text);
        break;
    case RF_KIND_BUTTON:
        RenderButton(object, style, text);
        break;
    case RF_KIND_GROUPBOX:
        RenderGroupFrame(object, style, text);
        break;
    case RF_KIND_ELLIPSE:
        RenderEllipse(object, style, text);
        break;
    case RF_KIND_LINE:
        RenderLine(object, style, text);
        break;
    case RF_KIND_RECTANGLE:
        RenderRectangle(object, style, text);
        break;
    case RF_KIND_ROUNDRECTANGLE:
        RenderRoundRectangle(object, style, text);
        break;
    default:
        break;
    }
}

const char* CrfHTMLRenderer::ControlName(RF_GOB* object)
{
    controlName = object && object->name ? object->name : "no_name";
    if (object && object->band && object->band == instance->detail_band)
        controlName += "_" + std::to_string(currentRow);
    return controlName.c_str();
}

int CrfHTMLRenderer::AppendLinkArgs(RF_HTML_BUFFER* buffer, const RF_HTML_LINK* link, int first)
{
    if (!link || !link->args)
        return 0;
    int count = 0;
    for (const RF_LINK_ARG& a : rfHtmlLinkArgs(instance, StringAttr(link->args), currentRow)) {
        if (count || !first)
            rfHtmlBufAppendChar(buffer, '&');
        rfHtmlBufAppendStr(buffer, a.name.c_str());
        rfHtmlBufAppendChar(buffer, '=');
        tags()->UrlEncode(buffer, a.isNull ? "NULL" : a.value.c_str());
        ++count;
    }
    return count;
}

std::string CrfHTMLRenderer::LinkUrl(const RF_HTML_LINK* link)
{
    const char* url = link ? StringAttr(link->url) : nullptr;
    if (!url || !*url)
        return std::string();
    RF_HTML_SCRATCH out;
    rfHtmlBufAppendStr(&out.b, url);
    if (link->args) {
        const bool question = rfHtmlFindChar(url, '?') != nullptr;
        if (!question)
            rfHtmlBufAppendChar(&out.b, '?');
        AppendLinkArgs(&out.b, link, question ? 0 : 1);
    }
    return quoteSafe(out.text());
}

void CrfHTMLRenderer::RenderText(RF_GOB* object, RF_HTML_STYLE* style, const char* text, const RF_HTML_LINK* link,
                                 RF_ATTR_VALUE* valueIsHtml, RF_ATTR_VALUE* appendedHtml, int stripMarks)
{
    CrfHTML32* t = tags();
    if (context->wrapInSpan) {
        const std::string events = Web() && Script() ? Events("TextEvents", object) : std::string();
        t->Span(events.c_str(), style, StringAttr(appendedHtml));
    }
    const std::string url = LinkUrl(link);
    if (!url.empty())
        t->Anchor(ControlName(object), url.c_str(), StringAttr(link->target), nullptr, nullptr);
    RF_HTML_SCRATCH label;
    if (stripMarks) {
        rfHtmlLabelText(&label.b, text);
        text = label.text();
    }
    if (NumberAttr(valueIsHtml, 0))
        t->Write(text);
    else if (stripMarks)
        t->Escaped(text, 0);
    else
        t->EscapedValue(text, 0); /* a column's or a compute's value */
    if (!url.empty())
        t->AnchorEnd();
    if (context->wrapInSpan)
        t->SpanEnd();
}

int CrfHTMLRenderer::CellAttributes(RF_HTML_BUFFER* buffer, RF_GOB* object, RF_HTML_STYLE*)
{
    if (!object)
        return 0;
    const bool text = object->kind == RF_KIND_TEXT || (object->kind == RF_KIND_COLUMN && !InputForm());
    if (!IsRenderable(object) || !text)
        return 0;
    if (Web() && Script()) {
        args.Set(currentRow, -1, object->name);
        Expand("TextEvents", buffer);
    }
    const char* appended = StringAttr(object->html_appendedhtml);
    if (appended && *appended) {
        rfHtmlBufAppendChar(buffer, ' ');
        rfHtmlBufAppendStr(buffer, appended);
    }
    return 1;
}

void CrfHTMLRenderer::RegionAttributes(RF_HTML_BUFFER* buffer, RF_BAND*)
{
    if (!Script())
        return;
    args.Set(currentRow, -1, "rowframe");
    Expand("RegionEvents", buffer);
}

void CrfHTMLRenderer::RenderTextObject(RF_GOB* object, RF_HTML_STYLE* style, const char* text)
{
    RenderText(object, style, text, &object->html, object->html_valueishtml, object->html_appendedhtml, 1);
}

void CrfHTMLRenderer::RenderCompute(RF_GOB* object, RF_HTML_STYLE* style, const char* text)
{
    auto* part = static_cast<RF_GOB_COMPUTE*>(object->part);
    if (part && part->expression && part->expression->code == RF_ROOT_BITMAP &&
        !(instance->view_flags & kShowDefinition)) {
        RenderComputePicture(object, style, text);
        return;
    }
    auto* cache = static_cast<RF_OBJECT_CACHE*>(object->size_cache);
    if (InputForm() && Web() && cache && (cache->flags & RF_OCACHE_CLIENT_MARK)) {
        style->readOnly = 1;
        const std::string events = Events("ComputeEvents", object);
        const char* appended = StringAttr(object->html_appendedhtml);
        LayerOpen(style);
        const long size = style->charWidth > 0 ? style->width / style->charWidth : 0;
        tags()->InputText(nullptr, nullptr, ControlName(object), static_cast<int>(size), 0, text, events.c_str(),
                          style, appended);
        LayerClose();
        return;
    }
    RenderText(object, style, text, &object->html, object->html_valueishtml, object->html_appendedhtml, 0);
}

void CrfHTMLRenderer::RenderPicture(RF_GOB* object, RF_HTML_STYLE* style, const char* text,
                                    const RF_HTML_LINK* link, RF_ATTR_VALUE* appendedHtml)
{
    CrfHTML32* t = tags();
    const std::string url = LinkUrl(link);
    std::string events;
    bool anchor = false;
    if (!url.empty()) {
        if (Script())
            events = Events("AnchorEvents", object);
        t->Anchor(ControlName(object), url.c_str(), StringAttr(link->target), events.c_str(),
                  StringAttr(appendedHtml));
        anchor = true;
    } else if (Script()) {
        events = Events("ImgEvents", object);
    }
    const char* imageEvents = anchor ? nullptr : events.c_str();
    if (context->isNetscape && context->wrapInSpan) {
        t->Span(nullptr, style, nullptr);
        t->Image(text, nullptr, style->height, style->width, imageEvents, nullptr);
        t->SpanEnd();
    } else if (context->isNetscape) {
        t->Image(text, nullptr, style->height, style->width, imageEvents, style);
    } else {
        t->Image(text, nullptr, -1, -1, imageEvents, style);
    }
    if (anchor)
        t->AnchorEnd();
}

void CrfHTMLRenderer::RenderColumnPicture(RF_GOB* object, RF_HTML_STYLE* style, const char* text)
{
    RenderPicture(object, style, text, &object->html, object->html_appendedhtml);
}

void CrfHTMLRenderer::RenderComputePicture(RF_GOB* object, RF_HTML_STYLE* style, const char* text)
{
    RenderPicture(object, style, text, &object->html, object->html_appendedhtml);
}

void CrfHTMLRenderer::RenderBitmap(RF_GOB* object, RF_HTML_STYLE* style, const char* text)
{
    RenderPicture(object, style, text, &object->html, object->html_appendedhtml);
}

}  // namespace qw::grid::web
