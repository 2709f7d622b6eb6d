/* Button objects: a push button inside a grid with its picture (a picture file, or the engine's
 * default picture of its action, recoloured to the system's 3-D colours), its caption and its
 * state (normal, hot, held, pressed, disabled), themed or with the classic 3-D border; left out of
 * print and preview unless the grid asks for them. Relies on the paint half of this folder, the
 * engine's bitmap resources and the foundation's pictures. */
#include <initializer_list>

#include "foundation/foundation.h"
#include "grid/view/paint/cells.h"

using namespace qw::grid::view;

namespace {

// Both this flag and the next must be set before a held button is drawn as pressed.
constexpr uint32_t kLeftButtonDown = 0x00000001u;   /* view_flags2 */
constexpr uint32_t kButtonShownPressed = 0x08000000u; /* view_flags3 */
/* The push-button part's states. */
constexpr int kPushNormal = 1, kPushHot = 2, kPushPressed = 3, kPushDisabled = 4;
constexpr int kBorderRaisedOutside = 7, kBorderGroove = 8;
/* The default pictures: resource 200 for the two retrieve actions, then one per action. */
constexpr int kFirstPicture = 200;
constexpr int kLastAction = 20;

bool printing(const RF_INSTANCE* g) { return (g->view_flags & RF_VIEW_PRINTING) != 0; }

RECT moved(const RECT& r, const POINT& by) { return RECT{r.left + by.x, r.top + by.y, r.right + by.x, r.bottom + by.y}; }

/* The file's image at the picture area's size, made with the picture's own options. */
osImageRecord* fileImage(RF_INSTANCE* g, RF_PAINT_CONTEXT* c, RF_GOB_BUTTON* part, const RECT& area)
{
    const char* name = part->filename ? rfEvalStringAttr(g, part->filename) : nullptr;
    if (!name || !*name)
        return nullptr;
    // Fields not assigned below stay zero, so without a transparent colour the image is requested
    // with no flags.
    osImageRequest request{};
    request.storage = g->stg;
    request.pool = g->stg_pool;
    request.dc = c->hdc;
    request.name = name;
    request.width = area.right - area.left;
    request.height = area.bottom - area.top;
    if (part->transparentcolor) {
        request.flags |= OS_IMAGE_TRANSPARENT;
        request.transparent = rfResolveColor(static_cast<uint32_t>(rfAttrForRow(g, part->transparentcolor)));
    }
    request.page = static_cast<int16_t>(rfAttrForRow(g, part->page));
    request.rotation = static_cast<int16_t>(rfAttrForRow(g, part->rotation));
    return osImageCreate(&request);
}

// True when an attribute that names or shapes the picture is dynamic. The image then belongs to
// one row's values and cannot stay in the part for the next paint.
bool dynamicPicture(const RF_GOB_BUTTON* part)
{
    for (const RF_ATTR_VALUE* a : {part->filename, part->rotation, part->page, part->transparentcolor})
        if (a && a->dynamic)
            return true;
    return false;
}

// part->image is kept between paints unless the picture is dynamic. A failed load leaves it null,
// so the next paint tries again. While the button shows pressed, its animation stands still.
void drawFilePicture(RF_INSTANCE* g, RF_PAINT_CONTEXT* c, RF_GOB* o, RF_GOB_BUTTON* part, const RECT& area,
                     const POINT& corner, bool pressed)
{
    auto* image = static_cast<osImageRecord*>(part->image);
    if (!image)
        part->image = image = fileImage(g, c, part, area);
    if (!image)
        return;
    if (printing(g)) {
        osImagePrint(image, c->hdc, corner.x, corner.y);
    } else {
        osImageDraw(image, c->hdc, corner.x, corner.y);
        long delay = 0;
        if (!pressed && osAnimatedPictureTimer(image, &delay)) {
            /* a running animation moves on one frame each time its timer has elapsed */
            const int32_t slot = rfAnimationSlot(g, o, -1, nullptr, 1);
            if (slot >= 0) {
                RF_ANIMATION_ENTRY& entry = static_cast<RF_ANIMATION_ENTRY*>(g->anim_entries)[slot];
                // The timer is read again only after the picture has moved on, so that the delay
                // stored below belongs to the frame now showing.
                if (entry.frame_due) {
                    entry.frame_due = 0;
                    osAnimatedPictureNext(image);
                    osAnimatedPictureDraw(image, g->hwnd, corner.x, corner.y);
                    osAnimatedPictureTimer(image, &delay);
                }
                entry.delay = delay;
            }
        }
    }
    if (dynamicPicture(part)) {
        osImageDestroy(image);
        part->image = nullptr;
    }
}

void drawDefaultPicture(RF_INSTANCE* g, RF_PAINT_CONTEXT* c, int action, const RECT& area, const POINT& corner)
{
    const int id = rfDefaultButtonPicture(action);
    if (!id)
        return;
    HBITMAP loaded = LoadBitmapA(rfEngineModule(), MAKEINTRESOURCEA(id));
    if (!loaded)
        return;
    const int width = area.right - area.left, height = area.bottom - area.top;
    HBITMAP sized = osPictureSize(c->hdc, loaded, width, height);
    if (sized) {
        shBitmapColorMap3D(g->stg, g->stg_pool, sized);
        HDC memory = CreateCompatibleDC(c->hdc);
        HGDIOBJ old = SelectObject(memory, sized);
        BitBlt(c->hdc, corner.x, corner.y, width, height, memory, 0, 0, SRCCOPY);
        // The bitmap has to leave the memory DC before DeleteObject can free it.
        SelectObject(memory, old);
        DeleteDC(memory);
        DeleteObject(sized);
    }
    // Released here whether or not the sized copy could be made.
    DeleteObject(loaded);
}

} // namespace

// Actions 1 and 2 share 200, action 3 gives 201 and action 20 gives 218. Zero means that the
// action has no picture.
int rfDefaultButtonPicture(int action)
{
    if (action == 1 || action == 2)
        return kFirstPicture;
    if (action >= 3 && action <= kLastAction)
        return kFirstPicture - 2 + action;
    return 0;
}

// Paints from back to front: the background or themed face, the picture, its greying, the caption,
// the focus rectangle and the classic border. The rectangles are settled before the picture is
// drawn, because the themed face replaces them.
void rfDrawButtonObject(RF_INSTANCE* g, RF_PAINT_CONTEXT* c, RF_GOB* o)
{
    auto* part = static_cast<RF_GOB_BUTTON*>(o->part);
    if (!part)
        return;
    if (printing(g) && !(g->view_flags3 & RF_VIEW3_PRINT_BUTTONS))
        return;
    if ((g->view_flags & RF_VIEW_PRINT_PREVIEW) && !(g->view_flags3 & RF_VIEW3_PREVIEW_BUTTONS))
        return;
    const int32_t row = g->eval_row;
    const bool disabled = !(part->button_flags & RF_BUTTONF_ENABLED);
    // Held means that the press began on this object in this row, which a disabled button cannot
    // claim. Pressed asks for more, so a button can be held, and keep its focus rectangle, without
    // looking pushed in.
    const bool held = !disabled && g->pressed_object == o && g->pressed_row == row;
    const bool pressed = held && (g->view_flags2 & kLeftButtonDown) && (g->view_flags3 & kButtonShownPressed);

    RECT r;
    r.left = rfObjXToWindow(g, c->pane, rfObjectX(g, o, c, row), 1);
    r.right = r.left + static_cast<int16_t>(rfAttrForRow(g, o->width));
    r.top = rfObjYToWindow(g, c->band, c->row_offset + rfObjectY(g, o, c, row), 1);
    r.bottom = r.top + static_cast<int16_t>(rfObjectHeight(g, o, c, row, 1));
    // Tested before the font, the colours and the picture are set up, so a button outside the
    // update area costs no image load.
    if (!rfRectMeetsUpdate(g, c, &r))
        return;

    int insets[4];
    POINT unit{1, 1};
    rfBorderInsets(g, kBorderRaisedOutside, insets, &unit);
    // The border is drawn outwards from inner and so ends at the edge of r. For r = 0,0,80,24 at
    // scale 1 the insets are 2: inner is 2,2,78,22, picture 1,1,78,22 and caption 3,3,77,21.
    // Pressed, the caption shows at 4,4,78,22.
    const RECT inner{r.left + insets[0], r.top + insets[1], r.right - insets[2], r.bottom - insets[3]};
    RECT picture{inner.left - unit.x, inner.top - unit.y, inner.right, inner.bottom};
    if (pressed)
        picture = moved(picture, unit);
    RECT caption{inner.left + unit.x, inner.top + unit.y, inner.right - unit.x, inner.bottom - unit.y};
    RECT caption_shown = pressed ? moved(caption, unit) : caption;

    RF_FONT_ENTRY* font = rfGetControlFont(g, o->font, c, 0);
    rfSetBackground(g, &o->background, c);
    CRFCTRL_DrawService* service = cellDrawService(g);
    if (c->transparent == 0) {
        if (service) {
            // Disabled wins over pressed, and pressed over hot. The pane is compared only in a
            // split grid.
            int state = kPushNormal;
            const RF_DRAW_TRACKING& t = service->tracking;
            if (disabled)
                state = kPushDisabled;
            else if (pressed)
                state = kPushPressed;
            else if (t.object == reinterpret_cast<int32_t>(o) && t.row == row &&
                     (!g->split_x || t.column == static_cast<int16_t>(c->pane)))
                state = kPushHot;
            service->DrawPushButton(c->hdc, state, &r);
            // Starts as the full rectangle, so content holds usable values even if the call leaves
            // it alone. The result replaces the picture and caption rectangles together, which
            // also drops the one-unit shift of a pressed button.
            RECT content = r;
            service->GetPushButtonContentRect(c->hdc, state, &r, &content);
            InflateRect(&content, -1, -1);
            picture = caption = caption_shown = content;
        } else {
            fillWithBackground(c, r);
        }
    }
    // Taken only now, since the themed branch may have replaced the picture rectangle.
    const POINT corner{picture.left, picture.top};
    if (part->button_flags & RF_BUTTONF_DEFAULT_PICTURE)
        drawDefaultPicture(g, c, part->action, picture, corner);
    else
        drawFilePicture(g, c, o, part, picture, corner, pressed);
    // Must come after the picture and before the caption, which has its own disabled look and
    // would otherwise be greyed as well.
    if (disabled)
        osDisableSrcImage(g->stg, g->stg_pool, c->hdc, picture.left, picture.top, picture.right, picture.bottom);

    if (cellHighlighted(g, o, row, true))
        rfSetTextColor(g, 0x08000000u | COLOR_HIGHLIGHTTEXT, c);
    else
        rfSetTextColor(g, static_cast<uint32_t>(rfAttrForRow(g, o->color)), c);
    const char* text = part->text ? rfEvalStringAttr(g, part->text) : nullptr;
    if (!text)
        text = "";
    const int h = static_cast<int16_t>(rfAttrForRow(g, part->htextalign));
    const int v = static_cast<int16_t>(rfAttrForRow(g, part->vtextalign));
    UINT flags = h == 1 ? DT_LEFT : h == 2 ? DT_RIGHT : DT_CENTER;
    // DT_BOTTOM and DT_VCENTER work only together with DT_SINGLELINE. The wrapping case 3
    // therefore has no vertical placement and starts at the top.
    flags |= v == 1 ? DT_SINGLELINE : v == 2 ? (DT_SINGLELINE | DT_BOTTOM) : v == 3 ? DT_WORDBREAK
                                                                              : (DT_SINGLELINE | DT_VCENTER);
    const bool metafile = (g->view_flags2 & RF_VIEW2_METAFILE) != 0;
    LOGFONTA logfont{};
    if (font)
        logfont = font->logfont;
    if (c->transparent == 0) {
        SetBkMode(c->hdc, TRANSPARENT);
        // The first match wins: a disabled button whose height sizes itself is drawn by
        // shWinDrawText and gets no embossing. Only the last branch uses the shifted caption
        // rectangle.
        if (metafile) {
            rfDrawRotatedText(g, c, text, &caption, &logfont, flags);
        } else if (o->flags & RF_GOBF_HEIGHT_AUTOSIZE) {
            RECT j = caption;
            shWinDrawText(c->hdc, text, -1, &j, flags, c->clip_region);
        } else if (disabled) {
            /* the embossed caption: white one step down and right, then the grey text */
            const COLORREF saved = GetTextColor(c->hdc);
            RECT emboss{caption.left + 2, caption.top + 2, caption.right, caption.bottom};
            SetTextColor(c->hdc, RGB(255, 255, 255));
            DrawTextA(c->hdc, text, -1, &emboss, flags);
            SetTextColor(c->hdc, GetSysColor(COLOR_GRAYTEXT));
            RECT j = caption;
            DrawTextA(c->hdc, text, -1, &j, flags);
            SetTextColor(c->hdc, saved);
        } else {
            RECT k = caption_shown;
            rendererDrawText(g, c->hdc, text, &k, flags);
        }
        SetBkMode(c->hdc, OPAQUE);
    } else if (metafile) {
        rfDrawRotatedText(g, c, text, &caption, &logfont, flags);
    } else {
        RECT k = caption_shown;
        rendererDrawText(g, c->hdc, text, &k, flags);
    }
    if (held)
        DrawFocusRect(c->hdc, &caption_shown);
    // Comes last so that the picture cannot cover it. The service is null while printing, so
    // printed buttons get this border even in a themed grid.
    if (!service)
        rfDrawBorder(g, c, o, &inner, pressed ? kBorderGroove : kBorderRaisedOutside, nullptr);
}
