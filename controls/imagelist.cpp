// The image list: 27 exports that forward to the common-controls library when it is bound, and
// otherwise work on the platform's own lists. An own list keeps all its images side by side in one
// image strip and one monochrome mask strip ((capacity + 1) images wide: the last slot is where
// drawing composes an image), with cached memory contexts; the process-wide drag image is an own
// list of four slots (image, composition, two saved backgrounds).
// Relies on: the common-controls binding, the foundation's heap, the blend patterns 11000 and
// 11001 of the controls' resources.
#include <windows.h>

#include <commctrl.h>

#include "controls/class_registry.h"
#include "controls/controls.h"
#include "controls/imagelist_comctl.h"
#include "foundation/foundation.h"

namespace qw::controls {
namespace {

constexpr DWORD kMagic = 0x47414D49;  // "IMAG"
constexpr DWORD kDSna = 0x00220326;   // destination AND NOT source
constexpr DWORD kDPna = 0x000A0329;   // destination AND NOT pattern
constexpr DWORD kPatOr = 0x00FA0089;  // pattern OR destination
constexpr int kBlend25Bitmap = 11000;
constexpr int kBlend50Bitmap = 11001;
constexpr int kDragSlots = 4;  // image, composition, two backgrounds
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);

// In the mask strip a 1 bit means transparent, a 0 bit opaque. Transparent pixels of the image
// strip hold the background colour, or black for CLR_NONE; the drawing code relies on this and
// paint_background brings it about.
struct ImageList {
    // Set by create and cleared by destroy; is_own looks for it.
    DWORD magic;
    HBITMAP image;
    // Null for a list made without ILC_MASK; masked tests just this.
    HBITMAP mask;
    // The strips stay selected into these two contexts for as long as they exist, so a strip can
    // be exchanged only by way of make_strips or free_strips.
    HDC image_dc;
    HDC mask_dc;
    // Depth of nested begin and end calls; the screen context and the scratch selections last
    // until it falls to 0.
    int use;
    HDC screen;
    // Contexts for the caller's bitmaps, made on first use and kept until destroy.
    HDC scratch[2];
    // The bitmaps the scratch contexts were created with, put back by the outermost end.
    HGDIOBJ previous[2];
    int cx, cy;
    int count;
    // Slots usable for images. The strips hold one more, and its index equals this value.
    int capacity;
    int grow;
    UINT flags;
    COLORREF background;
    // Image index for each overlay number, stored at number - 1.
    int overlay[4];
    // Says which background slot is current: 2 + drag_toggle holds what lies under the shown drag
    // image.
    int drag_toggle;
    int drag_shown;
    // Top left corner of the drag image, that is the pointer position minus the hot spot.
    int drag_x, drag_y;
    int hot_x, hot_y;
    HWND drag_window;
    // The original bitmaps of image_dc and mask_dc, selected again before the contexts are
    // deleted.
    HGDIOBJ image_old, mask_old;
};

// Counts drag lists and merge results too; the blend brushes exist while it is above 0.
int g_live = 0;
HBRUSH g_blend25 = nullptr, g_blend50 = nullptr;
ImageList* g_drag = nullptr;
// The drag image before a cursor image was merged in, or null when none was. Each new cursor image
// starts from it, so earlier ones do not pile up.
ImageList* g_drag_base = nullptr;

bool masked(const ImageList* il) { return il->mask != nullptr; }
// CLR_NONE is a marker and no colour; the image strip uses black in its place.
COLORREF or_black(COLORREF c) { return c == CLR_NONE ? kBlack : c; }

HBRUSH pattern_brush(int resource) {
    HBITMAP bitmap = LoadBitmapA(module_instance(), MAKEINTRESOURCEA(resource));
    if (!bitmap)
        return nullptr;
    HBRUSH brush = CreatePatternBrush(bitmap);
    // The brush stays usable after its bitmap is deleted.
    DeleteObject(bitmap);
    return brush;
}

// Use count and the screen context: every drawing operation runs between begin and end.
HDC screen_of(ImageList* il) {
    if (!il->screen)
        il->screen = GetDC(nullptr);
    return il->screen;
}
void begin(ImageList* il) { ++il->use; }
// Calls nest: add runs replace inside its own pair, and the inner end then releases nothing
// because use is still 1.
void end(ImageList* il) {
    if (--il->use > 0)
        return;
    il->use = 0;
    // Takes the caller's bitmaps out of the scratch contexts. Until then they can be neither
    // deleted nor selected elsewhere.
    for (int i = 0; i < 2; ++i) {
        if (il->scratch[i] && il->previous[i]) {
            SelectObject(il->scratch[i], il->previous[i]);
            il->previous[i] = nullptr;
        }
    }
    if (il->screen) {
        ReleaseDC(nullptr, il->screen);
        il->screen = nullptr;
    }
}

// Call between begin and end, since only end takes the bitmap out again. White background and
// black text make mask bits expand to all ones and all zeros.
HDC scratch(ImageList* il, int which, HBITMAP bitmap) {
    if (!il->scratch[which]) {
        il->scratch[which] = CreateCompatibleDC(screen_of(il));
        SetBkColor(il->scratch[which], kWhite);
        SetTextColor(il->scratch[which], kBlack);
    }
    HGDIOBJ old = SelectObject(il->scratch[which], bitmap);
    // Only the first selection yields the context's original bitmap; later ones would return an
    // earlier caller's bitmap.
    if (!il->previous[which])
        il->previous[which] = old;
    return il->scratch[which];
}

// The caller deletes this context; it carries the same white and black setting as the scratch
// contexts.
HDC memory_dc(ImageList* il) {
    HDC dc = CreateCompatibleDC(screen_of(il));
    SetBkColor(dc, kWhite);
    SetTextColor(dc, kBlack);
    return dc;
}

// Strips of (capacity + 1) images; the old strips' first `keep` columns are carried over.
bool make_strips(ImageList* il, int capacity, int keep) {
    // A capacity of 4 with images 16 wide gives strips of 80 pixels, the last 16 being the
    // composition slot.
    const int width = (capacity + 1) * il->cx;
    HBITMAP image = CreateCompatibleBitmap(screen_of(il), width, il->cy);
    HBITMAP mask = (il->flags & ILC_MASK) ? CreateBitmap(width, il->cy, 1, 1, nullptr) : nullptr;
    // Both strips or none: on failure the list still has its old strips and capacity.
    if (!image || ((il->flags & ILC_MASK) && !mask)) {
        if (image)
            DeleteObject(image);
        if (mask)
            DeleteObject(mask);
        return false;
    }
    if (!il->image_dc)
        il->image_dc = memory_dc(il);
    if (mask && !il->mask_dc)
        il->mask_dc = memory_dc(il);
    // The old strips are still selected into the cached contexts here, so they can serve as the
    // source.
    if (keep > 0) {
        HDC dc = memory_dc(il);
        HGDIOBJ old = SelectObject(dc, image);
        BitBlt(dc, 0, 0, keep, il->cy, il->image_dc, 0, 0, SRCCOPY);
        if (mask) {
            SelectObject(dc, mask);
            BitBlt(dc, 0, 0, keep, il->cy, il->mask_dc, 0, 0, SRCCOPY);
        }
        // A bitmap fits into one context at a time, so the new strips must leave this one before
        // the cached contexts take them.
        SelectObject(dc, old);
        DeleteDC(dc);
    }
    HGDIOBJ old_image = SelectObject(il->image_dc, image);
    if (!il->image_old)
        il->image_old = old_image;
    // The old strip has just been replaced in its context and can be deleted now, not sooner.
    if (il->image)
        DeleteObject(il->image);
    il->image = image;
    if (mask) {
        HGDIOBJ old_mask = SelectObject(il->mask_dc, mask);
        if (!il->mask_old)
            il->mask_old = old_mask;
        if (il->mask)
            DeleteObject(il->mask);
        il->mask = mask;
    }
    il->capacity = capacity;
    return true;
}

// Contexts go first, as a bitmap cannot be deleted while selected. The null tests let it run on a
// half-built list, and the cleared fields let make_strips start afresh.
void free_strips(ImageList* il) {
    if (il->image_dc) {
        SelectObject(il->image_dc, il->image_old);
        DeleteDC(il->image_dc);
    }
    if (il->mask_dc) {
        SelectObject(il->mask_dc, il->mask_old);
        DeleteDC(il->mask_dc);
    }
    if (il->image)
        DeleteObject(il->image);
    if (il->mask)
        DeleteObject(il->mask);
    il->image_dc = il->mask_dc = nullptr;
    il->image = il->mask = nullptr;
    il->image_old = il->mask_old = nullptr;
}

// Transparent pixels of the image strip over [x, x + w): cleared, then given the colour.
void paint_background(ImageList* il, int x, int w, int h) {
    // Keeps opaque pixels, where the mask is 0, and turns transparent ones to black.
    BitBlt(il->image_dc, x, 0, w, h, il->mask_dc, x, 0, kDSna);
    // The target's background colour is what 1 bits of the mask become in the OR below; 0 bits
    // become black and change nothing.
    SetBkColor(il->image_dc, or_black(il->background));
    BitBlt(il->image_dc, x, 0, w, h, il->mask_dc, x, 0, SRCPAINT);
    // White must come back, because the other blits from the mask count on it.
    SetBkColor(il->image_dc, kWhite);
}

// A negative capacity counts as 0 and a grow below 1 as 1, so the list can always be extended.
// Returns null when memory or a strip cannot be had.
ImageList* create(int cx, int cy, UINT flags, int capacity, int grow) {
    auto* il = static_cast<ImageList*>(QwHeap_malloc(sizeof(ImageList)));
    if (!il)
        return nullptr;
    *il = ImageList{};
    il->magic = kMagic;
    il->cx = cx;
    il->cy = cy;
    il->flags = flags;
    il->grow = grow < 1 ? 1 : grow;
    il->background = CLR_NONE;
    begin(il);
    bool ok = make_strips(il, capacity < 0 ? 0 : capacity, 0);
    end(il);
    if (!ok) {
        free_strips(il);
        QwHeap_free(il);
        return nullptr;
    }
    // Counted only once the strips exist, so the failure path above must not go through destroy.
    if (g_live++ == 0) {
        g_blend25 = pattern_brush(kBlend25Bitmap);
        g_blend50 = pattern_brush(kBlend50Bitmap);
    }
    return il;
}

// Null is accepted. No operation may be open on the list, since the scratch contexts are deleted
// without taking bitmaps out of them.
void destroy(ImageList* il) {
    if (!il)
        return;
    free_strips(il);
    for (HDC dc : il->scratch)
        if (dc)
            DeleteDC(dc);
    // Cleared before the memory goes, so that the mark is not left behind in the freed block.
    il->magic = 0;
    QwHeap_free(il);
    if (--g_live == 0) {
        if (g_blend25)
            DeleteObject(g_blend25);
        if (g_blend50)
            DeleteObject(g_blend50);
        g_blend25 = g_blend50 = nullptr;
    }
}

// Does not check the index. The whole bitmap is copied, not one image: 48 pixels at index 2 of a
// list 16 wide fill columns 32 to 79, slots 2 to 4. add relies on this.
BOOL replace(ImageList* il, int i, HBITMAP image, HBITMAP mask) {
    BITMAP bm{};
    if (!image || !GetObjectA(image, sizeof bm, &bm))
        return FALSE;
    begin(il);
    const int x = i * il->cx;
    BitBlt(il->image_dc, x, 0, bm.bmWidth, bm.bmHeight, scratch(il, 0, image), 0, 0, SRCCOPY);
    if (masked(il)) {
        BITMAP mbm{};
        if (mask && GetObjectA(mask, sizeof mbm, &mbm))
            BitBlt(il->mask_dc, x, 0, mbm.bmWidth, mbm.bmHeight, scratch(il, 1, mask), 0, 0, SRCCOPY);
        else
            PatBlt(il->mask_dc, x, 0, bm.bmWidth, bm.bmHeight, BLACKNESS);  // no mask: opaque
        // Restores the rule that transparent pixels carry the background colour, whatever the
        // source bitmap had there.
        paint_background(il, x, bm.bmWidth, bm.bmHeight);
    }
    end(il);
    return TRUE;
}

// Returns the index of the first new image, or -1 with the list unchanged if the bitmap is invalid
// or the strips cannot grow.
int add(ImageList* il, HBITMAP image, HBITMAP mask) {
    BITMAP bm{};
    if (!image || !GetObjectA(image, sizeof bm, &bm))
        return -1;
    // One bitmap may carry several images side by side; 48 pixels at a width of 16 add three.
    const int n = bm.bmWidth / il->cx;
    begin(il);
    if (il->count + n > il->capacity) {
        // Grows by the list's step, or by more if that is too little: capacity and count 4, step 2
        // and three new images give 6, raised to 7.
        int capacity = il->capacity + il->grow;
        if (capacity < il->count + n)
            capacity = il->count + n;
        if (!make_strips(il, capacity, il->count * il->cx)) {
            end(il);
            return -1;
        }
    }
    const int first = il->count;
    il->count += n;
    replace(il, first, image, mask);
    end(il);
    return first;
}

// A list without masks ignores the colour and adds the images as opaque ones.
int add_masked(ImageList* il, HBITMAP image, COLORREF colour) {
    if (!masked(il))
        return add(il, image, nullptr);
    BITMAP bm{};
    if (!image || !GetObjectA(image, sizeof bm, &bm))
        return -1;
    begin(il);
    HBITMAP mask = CreateBitmap(bm.bmWidth, bm.bmHeight, 1, 1, nullptr);
    // replace will ask for this same bitmap in the same scratch slot, so it is never wanted in two
    // contexts at once.
    HDC source = scratch(il, 0, image);
    HDC mono = memory_dc(il);
    HGDIOBJ old = SelectObject(mono, mask);
    SetBkColor(source, colour);  // pixels of this colour become 1, transparent
    BitBlt(mono, 0, 0, bm.bmWidth, bm.bmHeight, source, 0, 0, SRCCOPY);
    // The scratch context is cached, so its usual background colour has to be put back.
    SetBkColor(source, kWhite);
    // The new mask must leave this context before add selects it into the second scratch one.
    SelectObject(mono, old);
    DeleteDC(mono);
    int result = add(il, image, mask);
    // Comes before the deletion below: replace left the mask selected in a scratch context, and
    // the outermost end takes it out.
    end(il);
    DeleteObject(mask);
    return result;
}

// Made by prepare and used by output and QWImageList_GetIcon. A plan naming the composition slot
// holds only until the next prepare on that list overwrites the slot.
struct DrawPlan {
    int slot;      // source slot
    bool opaque;   // drawn with SRCCOPY
    bool as_mask;  // the mask goes to the target
};

// Steps 2 to 4 of drawing: colours and style, the simple or composed source.
DrawPlan prepare(ImageList* il, int i, COLORREF bk, COLORREF fg, UINT style) {
    const bool blend = (style & (ILD_BLEND25 | ILD_BLEND50)) != 0;
    // Blending towards the default colour means the system's highlight colour.
    if (blend && fg == CLR_DEFAULT)
        fg = GetSysColor(COLOR_HIGHLIGHT);
    // Blending with no colour thins the image out instead of tinting it, which works only on a
    // transparent ground.
    if (blend && fg == CLR_NONE)
        bk = CLR_NONE;
    if (bk == CLR_DEFAULT)
        bk = il->background;
    // This step and the next make the two ways of asking for transparency equal. ILD_NORMAL on a
    // list with background CLR_NONE thus draws transparently, on a list with a white one opaquely.
    if (bk == CLR_NONE)
        style |= ILD_TRANSPARENT;
    if (style & ILD_TRANSPARENT)
        bk = CLR_NONE;
    // ILD_IMAGE overrides the steps above: the picture is drawn opaque, with the list's own
    // background.
    if (style & ILD_IMAGE) {
        bk = il->background;
        style &= ~ILD_TRANSPARENT;
    }
    // The overlay number sits in bits 8 to 11, so a style with 0x200 asks for overlay 2. Numbers
    // above 4 are ignored.
    int overlay = static_cast<int>((style & ILD_OVERLAYMASK) >> 8);
    if (overlay > 4)
        overlay = 0;
    const bool with_mask = (style & ILD_MASK) != 0;
    // The strip already shows this background behind the image, so nothing has to be composed and
    // the image's own slot is the source. A list without masks ends here too, and then blend and
    // overlay have no effect.
    if (!masked(il) || (!blend && !overlay && bk == il->background)) {
        DrawPlan plan{i, true, masked(il) && with_mask};
        if (masked(il) && with_mask)
            plan.opaque = !(style & ILD_TRANSPARENT);
        else if (masked(il) && (style & ILD_TRANSPARENT))
            plan.opaque = false;
        return plan;
    }
    // The slot after the last usable one; composing there leaves the stored images untouched.
    const int s = il->capacity;
    const int cx = il->cx, cy = il->cy;
    const int xs = s * cx, xi = i * cx;
    HBRUSH brush = (style & ILD_BLEND25) ? g_blend25 : g_blend50;
    // The composed mask is wanted only when output will read it: for a transparent drawing or for
    // the mask itself.
    if (bk == CLR_NONE || with_mask) {
        BitBlt(il->mask_dc, xs, 0, cx, cy, il->mask_dc, xi, 0, SRCCOPY);
        if (blend && fg == CLR_NONE) {
            HGDIOBJ old = SelectObject(il->mask_dc, brush);
            // Pattern bits set further mask pixels to 1, so part of the image becomes transparent
            // in a regular dither.
            PatBlt(il->mask_dc, xs, 0, cx, cy, kPatOr);
            SelectObject(il->mask_dc, old);
        }
        if (overlay)
            BitBlt(il->mask_dc, xs, 0, cx, cy, il->mask_dc, il->overlay[overlay - 1] * cx, 0, SRCAND);
    }
    BitBlt(il->image_dc, xs, 0, cx, cy, il->image_dc, xi, 0, SRCCOPY);
    if (blend) {
        HGDIOBJ old = SelectObject(il->image_dc, brush);
        // Clears the pixels where the pattern is 1, making room for the blend colour.
        PatBlt(il->image_dc, xs, 0, cx, cy, kDPna);
        // The cleared pixels are already black, so black needs no second step; with CLR_NONE they
        // are hidden by the thinned mask.
        if (fg != CLR_NONE && fg != kBlack) {
            SetBkColor(il->image_dc, fg);
            PatBlt(il->image_dc, xs, 0, cx, cy, kPatOr);
            SetBkColor(il->image_dc, kWhite);
        }
        SelectObject(il->image_dc, old);
        // The dither went over transparent pixels as well. They are cleared here, so that the XOR
        // below lands on zeros and leaves exactly the wanted background.
        BitBlt(il->image_dc, xs, 0, cx, cy, il->mask_dc, xi, 0, kDSna);
        if (bk != CLR_NONE && bk != kBlack) {
            SetBkColor(il->image_dc, bk);
            BitBlt(il->image_dc, xs, 0, cx, cy, il->mask_dc, xi, 0, SRCINVERT);
            SetBkColor(il->image_dc, kWhite);
        }
    } else if (bk != il->background) {
        // Transparent pixels hold the old background, and XOR with old ^ new turns it into the new
        // one: 0xFFFFFF ^ 0xFFFF00 gives 0x0000FF. For CLR_NONE they end up black, as the OR in
        // output needs.
        SetBkColor(il->image_dc, or_black(il->background) ^ or_black(bk));
        BitBlt(il->image_dc, xs, 0, cx, cy, il->mask_dc, xi, 0, SRCINVERT);
        SetBkColor(il->image_dc, kWhite);
    }
    if (overlay) {
        const int xo = il->overlay[overlay - 1] * cx;
        // Punches a black hole where the overlay is opaque, and the XOR that follows fills it with
        // the overlay's pixels.
        BitBlt(il->image_dc, xs, 0, cx, cy, il->mask_dc, xo, 0, SRCAND);
        BitBlt(il->image_dc, xs, 0, cx, cy, il->image_dc, xo, 0, SRCINVERT);
        // Around its opaque part the overlay slot holds the list's background, which the XOR above
        // also mixed in. A second XOR with the same colour cancels it; black had no effect to
        // cancel.
        if (il->background != CLR_NONE && il->background != kBlack) {
            SetBkColor(il->image_dc, il->background);
            BitBlt(il->image_dc, xs, 0, cx, cy, il->mask_dc, xo, 0, SRCINVERT);
            SetBkColor(il->image_dc, kWhite);
        }
    }
    return DrawPlan{s, bk != CLR_NONE, with_mask};
}

// Copies the planned slot to the target: the mask alone, the image alone, or mask and image in two
// steps for transparency.
void output(ImageList* il, const DrawPlan& plan, HDC dc, int x, int y, int w, int h) {
    const int xs = plan.slot * il->cx;
    if (masked(il) && plan.as_mask) {
        BitBlt(dc, x, y, w, h, il->mask_dc, xs, 0, plan.opaque ? SRCCOPY : SRCAND);
        return;
    }
    if (plan.opaque) {
        BitBlt(dc, x, y, w, h, il->image_dc, xs, 0, SRCCOPY);
        return;
    }
    // The target's colours decide how mask bits expand, so they are forced to white and black:
    // transparent pixels keep the target, opaque ones turn black for the OR to fill. The caller's
    // colours are put back afterwards.
    COLORREF old_bk = SetBkColor(dc, kWhite);
    COLORREF old_text = SetTextColor(dc, kBlack);
    BitBlt(dc, x, y, w, h, il->mask_dc, xs, 0, SRCAND);
    SetBkColor(dc, old_bk);
    SetTextColor(dc, old_text);
    BitBlt(dc, x, y, w, h, il->image_dc, xs, 0, SRCPAINT);
}

// A width or height of 0 or less, or above the image's own, means full size; a smaller one shows
// the top left part. The index is not checked here.
BOOL draw_ex(ImageList* il, int i, HDC dc, int x, int y, int w, int h, COLORREF bk, COLORREF fg, UINT style) {
    if (!il)
        return FALSE;
    if (w <= 0 || w > il->cx)
        w = il->cx;
    if (h <= 0 || h > il->cy)
        h = il->cy;
    begin(il);
    DrawPlan plan = prepare(il, i, bk, fg, style);
    output(il, plan, dc, x, y, w, h);
    end(il);
    return TRUE;
}

// The mark is the first member, so four accessible bytes are enough to read it. Only merge asks
// this question.
bool is_own(const void* handle) {
    return handle && !IsBadWritePtr(const_cast<void*>(handle), sizeof(DWORD)) &&
           static_cast<const ImageList*>(handle)->magic == kMagic;
}

// Returns a new one-image list that the caller must destroy, or null if a list is not an own one
// or an index is out of range.
ImageList* merge(ImageList* a, int ia, ImageList* b, int ib, int dx, int dy) {
    if (!is_own(a) || !is_own(b) || ia < 0 || ia >= a->count || ib < 0 || ib >= b->count)
        return nullptr;
    int xa = 0, ya = 0, xb = dx, yb = dy;
    // A negative offset moves the first image instead of the second: dx of -5 puts a at 5 and b at
    // 0. Two images 16 wide then need 21 pixels; with dx of 10 they need 26.
    if (dx < 0) {
        xa = -dx;
        xb = 0;
    }
    if (dy < 0) {
        ya = -dy;
        yb = 0;
    }
    const int w = xa + a->cx > xb + b->cx ? xa + a->cx : xb + b->cx;
    const int h = ya + a->cy > yb + b->cy ? ya + a->cy : yb + b->cy;
    ImageList* m = create(w, h, ILC_MASK, 1, 0);
    if (!m)
        return nullptr;
    // Set by hand, because the picture is drawn straight into slot 0 without add.
    m->count = 1;
    begin(m);
    // Starts wholly transparent; the ANDs below then open every pixel that either image covers.
    PatBlt(m->mask_dc, 0, 0, w, h, WHITENESS);
    m->background = a->background;
    PatBlt(m->image_dc, 0, 0, w, h, BLACKNESS);
    draw_ex(a, ia, m->image_dc, xa, ya, 0, 0, CLR_DEFAULT, CLR_DEFAULT, ILD_NORMAL);
    // Drawn transparently, so that the first image shows through around the second.
    draw_ex(b, ib, m->image_dc, xb, yb, 0, 0, CLR_DEFAULT, CLR_DEFAULT, ILD_TRANSPARENT);
    auto and_mask = [&](ImageList* src, int index, int x, int y) {
        if (masked(src))
            BitBlt(m->mask_dc, x, y, src->cx, src->cy, src->mask_dc, index * src->cx, 0, SRCAND);
        else
            PatBlt(m->mask_dc, x, y, src->cx, src->cy, BLACKNESS);
    };
    and_mask(a, ia, xa, ya);
    and_mask(b, ib, xb, yb);
    end(m);
    return m;
}

// Draws the icon on white and on black; both agree where it is opaque and differ where it is
// transparent, which yields image and mask. Index -1 appends. Returns the index used, or -1 on
// failure.
int replace_icon(ImageList* il, int i, HICON icon) {
    if (!icon)
        return -1;
    const int icx = GetSystemMetrics(SM_CXICON), icy = GetSystemMetrics(SM_CYICON);
    begin(il);
    HDC screen = screen_of(il);
    HDC dc = memory_dc(il);
    HDC small = memory_dc(il);
    HBITMAP on_white = CreateCompatibleBitmap(screen, icx, icy);
    HBITMAP on_black = CreateCompatibleBitmap(screen, icx, icy);
    HBITMAP image = CreateCompatibleBitmap(screen, il->cx, il->cy);
    HBITMAP white_small = CreateCompatibleBitmap(screen, il->cx, il->cy);
    HBITMAP mask = CreateBitmap(il->cx, il->cy, 1, 1, nullptr);
    HGDIOBJ old = SelectObject(dc, on_white);
    PatBlt(dc, 0, 0, icx, icy, WHITENESS);
    DrawIconEx(dc, 0, 0, icon, icx, icy, 0, nullptr, DI_NORMAL);
    SelectObject(dc, on_black);
    PatBlt(dc, 0, 0, icx, icy, BLACKNESS);
    DrawIconEx(dc, 0, 0, icon, icx, icy, 0, nullptr, DI_NORMAL);
    // The black version, scaled to the list's size, is the image.
    HGDIOBJ old_small = SelectObject(small, image);
    // This mode drops surplus rows and columns without mixing colours, so both versions lose the
    // same ones and still match pixel by pixel.
    SetStretchBltMode(small, COLORONCOLOR);
    StretchBlt(small, 0, 0, il->cx, il->cy, dc, 0, 0, icx, icy, SRCCOPY);
    // White XOR black is white where the icon is transparent: that, in one bit, is the mask.
    SelectObject(small, white_small);
    SelectObject(dc, on_white);
    StretchBlt(small, 0, 0, il->cx, il->cy, dc, 0, 0, icx, icy, SRCCOPY);
    // The image left the other context when white_small was selected there, so it can serve as a
    // source here.
    SelectObject(dc, image);
    BitBlt(small, 0, 0, il->cx, il->cy, dc, 0, 0, SRCINVERT);
    SelectObject(dc, mask);
    // In the copy to one bit, pixels equal to the source's background colour become 1, here the
    // white, transparent ones.
    SetBkColor(small, kWhite);
    BitBlt(dc, 0, 0, il->cx, il->cy, small, 0, 0, SRCCOPY);
    // Image and mask must be free of these contexts before add or replace selects them into the
    // scratch ones.
    SelectObject(dc, old);
    SelectObject(small, old_small);
    DeleteDC(dc);
    DeleteDC(small);
    int result;
    if (i == -1)
        result = add(il, image, mask);
    else
        result = replace(il, i, image, mask) ? i : -1;
    // The bitmaps below may still be in the scratch contexts; end takes them out so that they can
    // be deleted.
    end(il);
    DeleteObject(on_white);
    DeleteObject(on_black);
    DeleteObject(white_small);
    DeleteObject(image);
    DeleteObject(mask);
    return result;
}

// ---- drag image ----------------------------------------------------------------------------

HDC drag_dc() {
    // DCX_WINDOW makes the drag coordinates count from the window's outer corner, not its client
    // area, and DCX_LOCKWINDOWUPDATE allows drawing while the window is locked. Each context got
    // here needs its ReleaseDC.
    return GetDCEx(g_drag->drag_window, nullptr, DCX_WINDOW | DCX_CACHE | DCX_LOCKWINDOWUPDATE);
}

// Saves the screen under the image, builds the result in slot 1 and shows it with one copy, so no
// half-drawn state appears. The drag image must not be on the screen yet, or it would be saved as
// background.
void compose_and_show(HDC dc, int background_slot) {
    ImageList* d = g_drag;
    const int cx = d->cx, cy = d->cy;
    BitBlt(d->image_dc, background_slot * cx, 0, cx, cy, dc, d->drag_x, d->drag_y, SRCCOPY);
    BitBlt(d->image_dc, cx, 0, cx, cy, d->image_dc, background_slot * cx, 0, SRCCOPY);
    BitBlt(d->image_dc, cx, 0, cx, cy, d->mask_dc, 0, 0, SRCAND);
    BitBlt(d->image_dc, cx, 0, cx, cy, d->image_dc, 0, 0, SRCPAINT);
    BitBlt(dc, d->drag_x, d->drag_y, cx, cy, d->image_dc, cx, 0, SRCCOPY);
}

// Does nothing and returns TRUE when there is no drag, no window, or the wanted state already
// holds; FALSE means that no context could be had.
BOOL drag_show(BOOL show) {
    ImageList* d = g_drag;
    if (!d || !d->drag_window)
        return TRUE;
    if (show && !d->drag_shown) {
        HDC dc = drag_dc();
        if (!dc)
            return FALSE;
        begin(d);
        // Uses the slot that is not current: toggle 0 saves into slot 3, and the toggle then
        // becomes 1, so 2 + drag_toggle names slot 3.
        const int slot = 2 + (1 - d->drag_toggle);
        compose_and_show(dc, slot);
        d->drag_toggle = 1 - d->drag_toggle;
        d->drag_shown = 1;
        end(d);
        ReleaseDC(d->drag_window, dc);
    } else if (!show && d->drag_shown) {
        HDC dc = drag_dc();
        if (!dc)
            return FALSE;
        // Hiding means copying the saved background over the image.
        BitBlt(dc, d->drag_x, d->drag_y, d->cx, d->cy, d->image_dc, (2 + d->drag_toggle) * d->cx, 0, SRCCOPY);
        d->drag_shown = 0;
        ReleaseDC(d->drag_window, dc);
    }
    return TRUE;
}

// Replaces any earlier drag list and copies the image, so the source list need not outlive the
// drag. Nothing appears before drag_enter.
BOOL begin_drag(ImageList* il, int i, int hot_x, int hot_y) {
    if (g_drag)
        destroy(g_drag);
    // A mask is forced even if the source has none, because compose_and_show and drag_move read
    // slot 0 of it.
    g_drag = create(il->cx, il->cy, il->flags | ILC_MASK, kDragSlots, 0);
    g_drag_base = nullptr;
    if (!g_drag)
        return FALSE;
    // All four slots count as used; merge needs this to accept index 0 of the list.
    g_drag->count = kDragSlots;
    begin(g_drag);
    begin(il);
    BitBlt(g_drag->image_dc, 0, 0, il->cx, il->cy, il->image_dc, i * il->cx, 0, SRCCOPY);
    if (masked(il))
        BitBlt(g_drag->mask_dc, 0, 0, il->cx, il->cy, il->mask_dc, i * il->cx, 0, SRCCOPY);
    else
        PatBlt(g_drag->mask_dc, 0, 0, il->cx, il->cy, BLACKNESS);
    end(il);
    end(g_drag);
    g_drag->background = CLR_NONE;
    g_drag->hot_x = hot_x;
    g_drag->hot_y = hot_y;
    return TRUE;
}

// Frees the lists and touches no window: the image must be taken off the screen first, with
// drag_leave or drag_show.
void end_drag() {
    if (g_drag_base && g_drag_base != g_drag)
        destroy(g_drag_base);
    if (g_drag)
        destroy(g_drag);
    g_drag = g_drag_base = nullptr;
}

BOOL drag_enter(HWND window, int x, int y) {
    if (!g_drag)
        return FALSE;
    // With the pointer at 100 and a hot spot of 8, the image starts at 92. The position must be
    // set before drag_show reads it.
    g_drag->drag_x = x - g_drag->hot_x;
    g_drag->drag_y = y - g_drag->hot_y;
    g_drag->drag_window = window;
    if (!drag_show(TRUE)) {
        g_drag->drag_window = nullptr;
        return FALSE;
    }
    return TRUE;
}

// The window argument is unused; the one given to drag_enter is released. If hiding fails, that
// window is kept.
BOOL drag_leave(HWND) {
    if (!g_drag)
        return FALSE;
    if (!drag_show(FALSE))
        return FALSE;
    g_drag->drag_window = nullptr;
    return TRUE;
}

// Returns FALSE when no image is shown or the position stays the same.
BOOL drag_move(int x, int y) {
    ImageList* d = g_drag;
    if (!d || !d->drag_shown)
        return FALSE;
    const int nx = x - d->hot_x, ny = y - d->hot_y;
    if (nx == d->drag_x && ny == d->drag_y)
        return FALSE;
    HDC dc = drag_dc();
    if (!dc)
        return FALSE;
    begin(d);
    const int cx = d->cx, cy = d->cy;
    // Old and new background use different slots, so the old one is still whole while the new one
    // is gathered.
    const int old_slot = 2 + d->drag_toggle, new_slot = 2 + (1 - d->drag_toggle);
    const RECT old_rect{d->drag_x, d->drag_y, d->drag_x + cx, d->drag_y + cy};
    const RECT new_rect{nx, ny, nx + cx, ny + cy};
    // The new background: the screen, except where the old image covers it (from the old slot).
    BitBlt(d->image_dc, new_slot * cx, 0, cx, cy, dc, nx, ny, SRCCOPY);
    RECT overlap{};
    // With an image 32 wide moving from 100 to 110, columns 110 to 131 overlap; there the screen
    // shows the drag image, so column 0 of the new slot takes column 10 of the old one, 22 columns
    // in all.
    if (IntersectRect(&overlap, &old_rect, &new_rect)) {
        const int w = overlap.right - overlap.left, h = overlap.bottom - overlap.top;
        BitBlt(d->image_dc, new_slot * cx + overlap.left - nx, overlap.top - ny, w, h, d->image_dc,
               old_slot * cx + overlap.left - d->drag_x, overlap.top - d->drag_y, SRCCOPY);
    }
    // Slot 1: the image over the new background.
    BitBlt(d->image_dc, cx, 0, cx, cy, d->image_dc, new_slot * cx, 0, SRCCOPY);
    BitBlt(d->image_dc, cx, 0, cx, cy, d->mask_dc, 0, 0, SRCAND);
    BitBlt(d->image_dc, cx, 0, cx, cy, d->image_dc, 0, 0, SRCPAINT);
    // Where the rectangles overlap, the old background gets the image drawn at its new place, so
    // restoring it leaves the image there.
    if (overlap.right > overlap.left) {
        // In the same example, column 10 of the old slot now receives column 0 of the composed
        // picture.
        const int w = overlap.right - overlap.left, h = overlap.bottom - overlap.top;
        BitBlt(d->image_dc, old_slot * cx + overlap.left - d->drag_x, overlap.top - d->drag_y, w, h, d->image_dc,
               cx + overlap.left - nx, overlap.top - ny, SRCCOPY);
    }
    // The old place is restored first, then the new one drawn; the shared part shows the moved
    // image from the first copy on, which avoids flicker.
    BitBlt(dc, d->drag_x, d->drag_y, cx, cy, d->image_dc, old_slot * cx, 0, SRCCOPY);
    BitBlt(dc, nx, ny, cx, cy, d->image_dc, cx, 0, SRCCOPY);
    d->drag_x = nx;
    d->drag_y = ny;
    // From here on the new slot is the current background, as drag_show and the next move expect.
    d->drag_toggle = 1 - d->drag_toggle;
    end(d);
    ReleaseDC(d->drag_window, dc);
    return TRUE;
}

BOOL set_drag_cursor_image(ImageList* il, int i, int dx, int dy) {
    if (!il || i < 0 || i >= il->count || !g_drag)
        return FALSE;
    // Merging starts from the picture without a cursor, even if one was set before.
    ImageList* base = g_drag_base ? g_drag_base : g_drag;
    ImageList* merged = merge(base, 0, il, i, dx, dy);
    if (!merged)
        return FALSE;
    HWND window = g_drag->drag_window;
    const bool shown = g_drag->drag_shown != 0;
    const int x = g_drag->drag_x + g_drag->hot_x + (dx < 0 ? dx : 0);
    const int y = g_drag->drag_y + g_drag->hot_y + (dy < 0 ? dy : 0);
    // Hiding needs the old list, since its slots hold the saved background; it has to happen
    // before that list is destroyed.
    if (shown)
        drag_leave(window);
    // A negative offset shifts the base picture inside the merged one, so its hot spot moves
    // along: dx of -5 turns 8 into 13.
    int hot_x = base->hot_x - (dx < 0 ? dx : 0);
    int hot_y = base->hot_y - (dy < 0 ? dy : 0);
    ImageList* saved = base;
    if (g_drag != saved)
        destroy(g_drag);
    // Cleared so that begin_drag does not destroy the base list, which lives on in saved.
    g_drag = nullptr;
    g_drag_base = nullptr;
    begin_drag(merged, 0, hot_x, hot_y);
    // begin_drag resets this pointer, so it can be set only afterwards.
    g_drag_base = saved;
    if (shown)
        drag_enter(window, x, y);
    // begin_drag copied the picture into its own list, so the merged one is no longer needed.
    destroy(merged);
    return TRUE;
}

// Gives the library's entry as a function pointer, or null when comctl_entry has none, in which
// case the export goes on with the own list.
template <class F>
F bound(ComctlSlot slot) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(comctl_entry(slot)));
}

// A plain cast without a check: it holds only for handles that handle_of gave out.
ImageList* own(QWImageList handle) { return reinterpret_cast<ImageList*>(handle); }
QWImageList handle_of(ImageList* il) { return reinterpret_cast<QWImageList>(il); }

}  // namespace

int live_own_image_lists() { return g_live; }

}  // namespace qw::controls

using namespace qw::controls;

// Each export forwards to the bound library's entry of the same name when there is one.
#define QW_FORWARD(slot, type, ...)                  \
    if (auto f = bound<type>(slot))                 \
        return f(__VA_ARGS__);

extern "C" {

QWImageList QWAPI QWImageList_Create(int cx, int cy, UINT flags, int initial, int grow) {
    QW_FORWARD(kCreate, QWImageList(WINAPI*)(int, int, UINT, int, int), cx, cy, flags, initial, grow)
    return handle_of(create(cx, cy, flags, initial, grow));
}

BOOL QWAPI QWImageList_Destroy(QWImageList list) {
    QW_FORWARD(kDestroy, BOOL(WINAPI*)(QWImageList), list)
    destroy(own(list));
    return TRUE;
}

int QWAPI QWImageList_GetImageCount(QWImageList list) {
    QW_FORWARD(kGetImageCount, int(WINAPI*)(QWImageList), list)
    return own(list)->count;
}

int QWAPI QWImageList_Add(QWImageList list, HBITMAP image, HBITMAP mask) {
    QW_FORWARD(kAdd, int(WINAPI*)(QWImageList, HBITMAP, HBITMAP), list, image, mask)
    return add(own(list), image, mask);
}

int QWAPI QWImageList_ReplaceIcon(QWImageList list, int index, HICON icon) {
    QW_FORWARD(kReplaceIcon, int(WINAPI*)(QWImageList, int, HICON), list, index, icon)
    return replace_icon(own(list), index, icon);
}

COLORREF QWAPI QWImageList_SetBkColor(QWImageList list, COLORREF colour) {
    QW_FORWARD(kSetBkColor, COLORREF(WINAPI*)(QWImageList, COLORREF), list, colour)
    ImageList* il = own(list);
    COLORREF old = il->background;
    il->background = colour;
    // The background is stored in the pixels themselves, so the used slots are repainted; slots
    // filled later get it from replace.
    if (masked(il) && il->count > 0) {
        begin(il);
        paint_background(il, 0, il->count * il->cx, il->cy);
        end(il);
    }
    return old;
}

COLORREF QWAPI QWImageList_GetBkColor(QWImageList list) {
    QW_FORWARD(kGetBkColor, COLORREF(WINAPI*)(QWImageList), list)
    return own(list)->background;
}

BOOL QWAPI QWImageList_SetOverlayImage(QWImageList list, int image, int overlay) {
    QW_FORWARD(kSetOverlayImage, BOOL(WINAPI*)(QWImageList, int, int), list, image, overlay)
    ImageList* il = own(list);
    if (image >= il->count || overlay < 1 || overlay > 4)
        return FALSE;
    // Only the index is kept, so the overlay shows whatever image later stands at that place.
    il->overlay[overlay - 1] = image;
    return TRUE;
}

BOOL QWAPI QWImageList_Draw(QWImageList list, int index, HDC dc, int x, int y, UINT style) {
    QW_FORWARD(kDraw, BOOL(WINAPI*)(QWImageList, int, HDC, int, int, UINT), list, index, dc, x, y, style)
    return draw_ex(own(list), index, dc, x, y, 0, 0, CLR_DEFAULT, CLR_DEFAULT, style);
}

BOOL QWAPI QWImageList_Replace(QWImageList list, int index, HBITMAP image, HBITMAP mask) {
    QW_FORWARD(kReplace, BOOL(WINAPI*)(QWImageList, int, HBITMAP, HBITMAP), list, index, image, mask)
    replace(own(list), index, image, mask);
    return TRUE;
}

int QWAPI QWImageList_AddMasked(QWImageList list, HBITMAP image, COLORREF mask_colour) {
    QW_FORWARD(kAddMasked, int(WINAPI*)(QWImageList, HBITMAP, COLORREF), list, image, mask_colour)
    return add_masked(own(list), image, mask_colour);
}

BOOL QWAPI QWImageList_DrawEx(QWImageList list, int index, HDC dc, int x, int y, int dx, int dy, COLORREF bk,
                              COLORREF fg, UINT style) {
    QW_FORWARD(kDrawEx, BOOL(WINAPI*)(QWImageList, int, HDC, int, int, int, int, COLORREF, COLORREF, UINT), list,
               index, dc, x, y, dx, dy, bk, fg, style)
    return draw_ex(own(list), index, dc, x, y, dx, dy, bk, fg, style);
}

BOOL QWAPI QWImageList_Remove(QWImageList list, int index) {
    QW_FORWARD(kRemove, BOOL(WINAPI*)(QWImageList, int), list, index)
    ImageList* il = own(list);
    // Empties the list but keeps strips and capacity, so images can be added again without
    // allocation.
    if (index == -1) {
        il->count = 0;
        return TRUE;
    }
    // The last image needs no copying; lowering the count is enough.
    if (index == il->count - 1) {
        --il->count;
        return TRUE;
    }
    if (index < 0 || index >= il->count)
        return FALSE;
    --il->count;
    begin(il);
    // Slots move down in rising order, so each is read before it is overwritten: removing 1 of 5
    // images copies 2 to 1, 3 to 2 and 4 to 3.
    for (int j = index; j < il->count; ++j) {
        BitBlt(il->image_dc, j * il->cx, 0, il->cx, il->cy, il->image_dc, (j + 1) * il->cx, 0, SRCCOPY);
        if (masked(il))
            BitBlt(il->mask_dc, j * il->cx, 0, il->cx, il->cy, il->mask_dc, (j + 1) * il->cx, 0, SRCCOPY);
    }
    end(il);
    return TRUE;
}

HICON QWAPI QWImageList_GetIcon(QWImageList list, int index, UINT style) {
    QW_FORWARD(kGetIcon, HICON(WINAPI*)(QWImageList, int, UINT), list, index, style)
    ImageList* il = own(list);
    const int icx = GetSystemMetrics(SM_CXICON), icy = GetSystemMetrics(SM_CYICON);
    begin(il);
    DrawPlan plan = prepare(il, index, CLR_DEFAULT, CLR_DEFAULT, style);
    HDC screen = screen_of(il);
    HBITMAP colour = CreateCompatibleBitmap(screen, icx, icy);
    HBITMAP mask = CreateBitmap(icx, icy, 1, 1, nullptr);
    HDC dc = memory_dc(il);
    HGDIOBJ old = SelectObject(dc, colour);
    const int xs = plan.slot * il->cx;
    if (masked(il) && plan.as_mask)
        BitBlt(dc, 0, 0, icx, icy, il->mask_dc, xs, 0, SRCCOPY);
    else
        BitBlt(dc, 0, 0, icx, icy, il->image_dc, xs, 0, SRCCOPY);
    SelectObject(dc, mask);
    // In an icon's mask 0 means opaque, as in the list, so an opaque drawing takes an all-black
    // mask and others copy the list's.
    if (plan.opaque || !masked(il))
        PatBlt(dc, 0, 0, icx, icy, BLACKNESS);
    else
        BitBlt(dc, 0, 0, icx, icy, il->mask_dc, xs, 0, SRCCOPY);
    SelectObject(dc, old);
    DeleteDC(dc);
    end(il);
    ICONINFO info{TRUE, 0, 0, mask, colour};
    HICON icon = CreateIconIndirect(&info);
    // CreateIconIndirect made its own copies, so both bitmaps are released here; the caller owns
    // the icon.
    DeleteObject(colour);
    DeleteObject(mask);
    return icon;
}

QWImageList QWAPI QWImageList_LoadImage(HINSTANCE module, LPCSTR name, int cx, int grow, COLORREF mask_colour,
                                        UINT type, UINT load_flags) {
    QW_FORWARD(kLoadImage, QWImageList(WINAPI*)(HINSTANCE, LPCSTR, int, int, COLORREF, UINT, UINT), module, name,
               cx, grow, mask_colour, type, load_flags)
    if (cx <= 0)
        return nullptr;
    if (type == IMAGE_BITMAP) {
        auto bitmap = static_cast<HBITMAP>(LoadImageA(module, name, IMAGE_BITMAP, 0, 0, 0));
        if (!bitmap)
            return nullptr;
        BITMAP bm{};
        GetObjectA(bitmap, sizeof bm, &bm);
        const bool with_mask = mask_colour != CLR_NONE;
        // The bitmap's height becomes the image height and its width gives the capacity: 80 pixels
        // at cx 16 make room for 5. With CLR_NONE as mask colour the list has no mask.
        ImageList* il = create(cx, bm.bmHeight, with_mask ? ILC_MASK : 0, bm.bmWidth / cx, grow);
        if (il) {
            if (with_mask)
                add_masked(il, bitmap, mask_colour);
            else
                add(il, bitmap, nullptr);
        }
        DeleteObject(bitmap);
        return handle_of(il);
    }
    if (type == IMAGE_ICON || type == IMAGE_CURSOR) {
        auto icon = static_cast<HICON>(LoadImageA(module, name, type, 0, 0, 0));
        if (!icon)
            return nullptr;
        // The height keeps the system's icon or cursor proportions: cx of 16 with 32 by 32 icons
        // gives 16.
        const int h = type == IMAGE_ICON ? cx * GetSystemMetrics(SM_CYICON) / GetSystemMetrics(SM_CXICON)
                                         : cx * GetSystemMetrics(SM_CYCURSOR) / GetSystemMetrics(SM_CXCURSOR);
        ImageList* il = create(cx, h, ILC_MASK, 1, grow);
        if (il)
            replace_icon(il, -1, icon);
        if (type == IMAGE_ICON)
            DestroyIcon(icon);
        else
            DestroyCursor(icon);
        return handle_of(il);
    }
    return nullptr;
}

BOOL QWAPI QWImageList_BeginDrag(QWImageList list, int index, int hot_x, int hot_y) {
    QW_FORWARD(kBeginDrag, BOOL(WINAPI*)(QWImageList, int, int, int), list, index, hot_x, hot_y)
    return begin_drag(own(list), index, hot_x, hot_y);
}

void QWAPI QWImageList_EndDrag(void) {
    if (auto f = bound<void(WINAPI*)(void)>(kEndDrag)) {
        f();
        return;
    }
    end_drag();
}

BOOL QWAPI QWImageList_DragEnter(HWND window, int x, int y) {
    QW_FORWARD(kDragEnter, BOOL(WINAPI*)(HWND, int, int), window, x, y)
    return drag_enter(window, x, y);
}

BOOL QWAPI QWImageList_DragLeave(HWND window) {
    QW_FORWARD(kDragLeave, BOOL(WINAPI*)(HWND), window)
    return drag_leave(window);
}

BOOL QWAPI QWImageList_DragMove(int x, int y) {
    QW_FORWARD(kDragMove, BOOL(WINAPI*)(int, int), x, y)
    return drag_move(x, y);
}

BOOL QWAPI QWImageList_SetDragCursorImage(QWImageList list, int index, int dx, int dy) {
    QW_FORWARD(kSetDragCursorImage, BOOL(WINAPI*)(QWImageList, int, int, int), list, index, dx, dy)
    return set_drag_cursor_image(own(list), index, dx, dy);
}

BOOL QWAPI QWImageList_DragShowNolock(BOOL show) {
    QW_FORWARD(kDragShowNolock, BOOL(WINAPI*)(BOOL), show)
    drag_show(show);
    return TRUE;
}

// Hands out the drag list itself, not a copy, so the caller must not destroy it. Without a drag
// the result is null and both points stay untouched.
QWImageList QWAPI QWImageList_GetDragImage(POINT* position, POINT* hot_spot) {
    QW_FORWARD(kGetDragImage, QWImageList(WINAPI*)(POINT*, POINT*), position, hot_spot)
    if (g_drag) {
        if (position)
            *position = {g_drag->drag_x, g_drag->drag_y};
        if (hot_spot)
            *hot_spot = {g_drag->hot_x, g_drag->hot_y};
    }
    return handle_of(g_drag);
}

BOOL QWAPI QWImageList_GetIconSize(QWImageList list, int* cx, int* cy) {
    QW_FORWARD(kGetIconSize, BOOL(WINAPI*)(QWImageList, int*, int*), list, cx, cy)
    if (cx)
        *cx = own(list)->cx;
    if (cy)
        *cy = own(list)->cy;
    return TRUE;
}

// Discards all images, since their pixels no longer fit the slots; capacity, background and
// overlay indices stay.
BOOL QWAPI QWImageList_SetIconSize(QWImageList list, int cx, int cy) {
    QW_FORWARD(kSetIconSize, BOOL(WINAPI*)(QWImageList, int, int), list, cx, cy)
    ImageList* il = own(list);
    begin(il);
    free_strips(il);
    il->count = 0;
    il->cx = cx;
    il->cy = cy;
    make_strips(il, il->capacity, 0);
    end(il);
    return TRUE;
}

BOOL QWAPI QWImageList_GetImageInfo(QWImageList list, int index, IMAGEINFO* info) {
    QW_FORWARD(kGetImageInfo, BOOL(WINAPI*)(QWImageList, int, IMAGEINFO*), list, index, info)
    ImageList* il = own(list);
    if (!info)
        return FALSE;
    // These are the list's own strips, still selected into its contexts; the caller may not delete
    // them. Index 2 at a width of 16 gives columns 32 to 48.
    info->hbmImage = il->image;
    info->hbmMask = il->mask;
    info->Unused1 = 0;
    info->Unused2 = 0;
    info->rcImage = {index * il->cx, 0, (index + 1) * il->cx, il->cy};
    return TRUE;
}

QWImageList QWAPI QWImageList_Merge(QWImageList first, int first_index, QWImageList second, int second_index,
                                    int dx, int dy) {
    QW_FORWARD(kMerge, QWImageList(WINAPI*)(QWImageList, int, QWImageList, int, int, int), first, first_index,
               second, second_index, dx, dy)
    return handle_of(merge(own(first), first_index, own(second), second_index, dx, dy));
}

}  // extern "C"
