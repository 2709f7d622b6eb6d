/* Bitmap objects: the picture file of the row loaded into an image sized for the object's inner
 * rectangle (the image request of fourteen fields), printed as a device-independent bitmap or
 * drawn on the screen with its animation, inverted when asked, and freed after the paint when
 * what names it is dynamic. Relies on the foundation's images, the dispatch's object box and
 * animation table. */
#include "foundation/foundation.h"
#include "grid/view/view.h"

namespace {

constexpr char kImageTag[] = "vovazo2";
constexpr unsigned long kImageFlags = 0x04000000ul;
constexpr unsigned long kImageTransparent = 0x84000000ul;

RF_GOB_BITMAP* bitmapOf(RF_GOB* object)
{
    return object && object->kind == RF_KIND_BITMAP ? static_cast<RF_GOB_BITMAP*>(object->part) : nullptr;
}

bool dynamic(const RF_ATTR_VALUE* attribute) { return attribute && attribute->dynamic; }

osImageRecord* loadImage(RF_INSTANCE* g, RF_PAINT_CONTEXT* c, RF_GOB_BITMAP* part, const RECT& inner)
{
    const char* name = rfEvalStringAttr(g, part->filename);
    if (!name || !*name)
        return nullptr;
    osImageRequest request{};
    request.storage = g->stg;
    request.pool = g->stg_pool;
    request.dc = c->hdc;
    request.name = name;
    request.library_list = static_cast<const char* const*>(g->library_list);
    request.tag = kImageTag;
    request.flags = part->transparentcolor ? kImageTransparent : kImageFlags;
    request.transparent = part->transparentcolor ? rfResolveColor(static_cast<uint32_t>(rfAttrForRow(g, part->transparentcolor))) : 0;
    request.session = g->session;
    request.width = inner.right - inner.left;
    request.height = inner.bottom - inner.top;
    request.page = static_cast<int16_t>(rfAttrForRow(g, part->page));
    request.rotation = static_cast<int16_t>(rfAttrForRow(g, part->rotation));
    request.file_resolver = g->file_resolver;
    return osImageCreate(&request);
}

/* On the screen: the image, and while its animation runs the frame that is due. */
void drawOnScreen(RF_INSTANCE* g, RF_PAINT_CONTEXT* c, RF_GOB* object, osImageRecord* image, const RECT& inner)
{
    osImageDraw(image, c->hdc, inner.left, inner.top);
    long delay = 0;
    if (!osAnimatedPictureTimer(image, &delay) || !g->hwnd)
        return;
    const int32_t slot = rfAnimationSlot(g, object, -1, nullptr, 1);
    if (slot < 0)
        return; /* no room in the table: a still picture */
    auto* entry = static_cast<RF_ANIMATION_ENTRY*>(g->anim_entries) + slot;
    if (entry->frame_due) {
        entry->frame_due = 0;
        osAnimatedPictureNext(image);
        osAnimatedPictureTimer(image, &delay);
        osImageDraw(image, c->hdc, inner.left, inner.top);
    }
    entry->delay = static_cast<int32_t>(delay);
}

} // namespace

void rfDrawBitmapObject(RF_INSTANCE* g, RF_PAINT_CONTEXT* c, RF_GOB* object)
{
    RF_GOB_BITMAP* part = bitmapOf(object);
    RF_OBJECT_BOX box;
    if (!part || !rfObjectBox(g, c, object, 1, &box))
        return;
    if (!rfObjectBorderThenContent(g, c, object, &box))
        return;
    if (!part->image)
        part->image = loadImage(g, c, part, box.inner);
    auto* image = static_cast<osImageRecord*>(part->image);
    if (!image)
        return; /* tried again at the next paint */
    if (g->view_flags & RF_VIEW_PRINTING)
        osImagePrint(image, c->hdc, box.inner.left, box.inner.top);
    else
        drawOnScreen(g, c, object, image, box.inner);
    if (part->invert && static_cast<int16_t>(rfAttrForRow(g, part->invert)))
        InvertRect(c->hdc, &box.inner);
    if (dynamic(part->filename) || dynamic(part->rotation) || dynamic(part->page) || dynamic(part->transparentcolor))
        rfFreeObjectImage(object);
}

void rfFreeObjectImage(RF_GOB* object)
{
    RF_GOB_BITMAP* part = bitmapOf(object);
    if (!part || !part->image)
        return;
    osImageDestroy(static_cast<osImageRecord*>(part->image));
    part->image = nullptr;
}

/* The palette of a bitmap object's loaded picture (pictures of 256 colours or fewer carry their
 * colour table), or null. */
HPALETTE rfObjectPalette(RF_GOB* object)
{
    RF_GOB_BITMAP* part = bitmapOf(object);
    const auto* image = part ? static_cast<const osImageRecord*>(part->image) : nullptr;
    return image ? image->palette : nullptr;
}
