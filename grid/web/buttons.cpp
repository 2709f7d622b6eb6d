// The button objects of a page: with client script a button (or picture button) that calls the
// page's client object; without it a self link that carries the button's action and the page's
// context back to the page's own URL; outside web grid mode a submit input or the button's text.
// Relies on the object rendering of this folder, the context text and the tag writers.
#include "grid/web/web.h"

#include <string.h>

#include "grid/expr/eval/eval.h"
#include "grid/view/view.h"

namespace qw::grid::web {

namespace {

constexpr const char* kNoSelfLink = "****** ERROR NO SELF LINK SPECIFIED! ******";
constexpr size_t kPictureUrlSize = 512;

// The web action of a button action number; null for the numbers that have none.
const char* actionName(long action)
{
    switch (action) {
    case 1:
    case 2:
        return "Retrieve";
    case 4:
        return "PageNext";
    case 5:
        return "PagePrior";
    case 6:
        return "PageFirst";
    case 7:
        return "PageLast";
    case 10:
        return "DeleteRow";
    case 11:
        return "AppendRow";
    case 12:
        return "InsertRow";
    case 13:
        return "Update";
    default:
        return nullptr;
    }
}

}  // namespace

void CrfHTMLRenderer::RenderButton(RF_GOB* object, RF_HTML_STYLE* style, const char* text)
{
    auto* part = static_cast<RF_GOB_BUTTON*>(object->part);
    if (!part)
        return;
    CrfHTML32* t = tags();
    if (!(part->button_flags & RF_BUTTONF_ENABLED))
        style->enabled = 0;
    const char* action = actionName(part->action);
    const bool defaultPicture = (part->button_flags & RF_BUTTONF_DEFAULT_PICTURE) != 0;

    if (Web() && Script()) {
        const char* file = StringAttr(part->filename);
        const bool picture = (action && defaultPicture) || (file && *file);
        args.Set(currentRow, -1, object->name);
        args.action = action ? action : "";
        RF_HTML_SCRATCH events;
        Expand(picture ? "ImageButtonEvents" : "ButtonEvents", &events.b);
        RF_HTML_SCRATCH label;
        rfHtmlLabelText(&label.b, text);
        LayerOpen(style);
        if (picture) {
            const std::string path = action && defaultPicture ? std::string(action) + ".gif" : std::string(file);
            char url[kPictureUrlSize] = {};
            if (context->ResolveResourceURL(path.c_str(), url, sizeof url) == 0 && url[0])
                t->InputImage(ControlName(object), url, label.text(), events.text(), style);
        } else {
            t->InputButton(ControlName(object), label.text(), events.text(), style);
        }
        LayerClose();
        return;
    }

    if (Web()) {
        if (!action)
            return;
        RF_HTML_SCRATCH url;
        const char* self = context->selfLink && *context->selfLink ? context->selfLink : kNoSelfLink;
        rfHtmlBufAppendStr(&url.b, self);
        const bool question = rfHtmlFindChar(self, '?') != nullptr;
        if (!question)
            rfHtmlBufAppendChar(&url.b, '?');
        const std::vector<RF_LINK_ARG> selfArgs = rfHtmlLinkArgs(instance, context->selfLinkArgs, currentRow);
        if (!selfArgs.empty()) {
            int count = 0;
            for (const RF_LINK_ARG& a : selfArgs) {
                if (count++ || question)
                    rfHtmlBufAppendChar(&url.b, '&');
                rfHtmlBufAppendStr(&url.b, a.name.c_str());
                rfHtmlBufAppendChar(&url.b, '=');
                t->UrlEncode(&url.b, a.isNull ? "NULL" : a.value.c_str());
            }
            rfHtmlBufAppendChar(&url.b, '&');
        } else if (question) {
            rfHtmlBufAppendChar(&url.b, '&');
        }
        const std::string name = context->objectName;
        rfHtmlBufAppendStr(&url.b, (name + "_action=").c_str());
        t->UrlEncode(&url.b, action);
        rfHtmlBufAppendStr(&url.b, ("&" + name + "_context=").c_str());
        RF_HTML_SCRATCH contextText;
        rfBuildContext(&contextText.b, instance, context);
        t->UrlEncode(&url.b, contextText.text());
        std::string href = url.text();
        for (size_t at = href.find('"'); at != std::string::npos; at = href.find('"', at))
            href.replace(at, 1, "%22");
        t->Anchor(ControlName(object), href.c_str(), nullptr, nullptr, nullptr);
        t->Escaped(text, 0);
        t->AnchorEnd();
        return;
    }

    if (InputForm()) {
        LayerOpen(style);
        t->InputSubmit(object->name ? object->name : "", text, nullptr, style);
        LayerClose();
        return;
    }
    RenderText(object, style, text, nullptr, nullptr, nullptr, 1);
}

}  // namespace qw::grid::web
