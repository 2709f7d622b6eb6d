// Check boxes, radio buttons and group boxes of the three-dimensional look, and the check
// pictures that the grid engine draws in its cells. Eight 13 by 13 pictures of 4 bits (bitmaps
// 20 to 27) use the standard 16 colours by role; six cached copies have their palettes rewritten
// from the system colours before every draw, so the pixels never change.
// Relies on: the look's state (look3d_state.h), the controls' module instance for the bitmaps.
#include <windows.h>

#include <cstdlib>

#include "controls/class_registry.h"
#include "controls/controls.h"
#include "controls/look3d_state.h"
#include "foundation/foundation.h"

namespace qw::controls::look3d {
namespace {

constexpr int kPixelBytes = 104;  // 13 rows of 8 bytes (7 used, padded to 4-byte rows)
// Both caption buffers have one byte more than this, so GetWindowTextA can store 260 characters
// and the terminator; a longer caption is cut there.
constexpr int kTextMax = 260;
constexpr COLORREF kGridTransparent = RGB(128, 0, 0);

// The roles of the picture colours, with the standard colour that names each.
enum Role { kBlack, kMaroon, kGrey, kSilver, kRed, kYellow, kCyan, kWhite, kRoleCount };
// The order must follow Role, because map_check_palette uses the role number as the index here.
constexpr COLORREF kRoleColours[kRoleCount] = {
    RGB(0, 0, 0),       RGB(128, 0, 0),   RGB(128, 128, 128), RGB(192, 192, 192),
    RGB(255, 0, 0),     RGB(255, 255, 0), RGB(0, 255, 255),   RGB(255, 255, 255),
};

// The palette must come straight after the header, because info is cast to BITMAPINFO for
// GetDIBits, SetDIBitsToDevice and SetDIBits, which look for the colour table there.
struct CheckImage {
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD palette[16];
    } info;
    BYTE bits[kPixelBytes];
    // Worked out once, from the palette as it was loaded. It can't be worked out again after
    // set_role has run, because the standard colours that identify the entries are gone by then.
    BYTE index[kRoleCount];  // palette entry of each role
    // Stays false when the bitmap can't be loaded or read, so the next image_of or
    // fill_check_images tries again.
    bool filled;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

enum Cached { kCheck, kRaisedCheck, kRadio, kRaisedRadio, kFlatRadio, kFlatCheck, kCachedCount };
// Static storage starts zeroed, so filled is false for all six. The raised, lowered and grid
// drawings share these images, and a palette keeps the colours of its last user; a new drawing
// path must therefore set all eight roles itself.
CheckImage g_images[kCachedCount];

// The resource of each cached image on the new shell and on an older system.
int resource_of(Cached image) {
    switch (image) {
    case kCheck:
        return osNewShell ? 25 : 20;
    case kRaisedCheck:
        return osNewShell ? 22 : 21;
    case kRadio:
        return 23;
    case kRaisedRadio:
        return 24;
    case kFlatRadio:
        return 27;
    default:
        return 26;
    }
}

// For each role, the palette entry nearest to its colour (sum of the byte differences; the first
// entry wins a tie).
void map_check_palette(CheckImage& image) {
    // For example, if the palette had no exact grey, an entry of (192,192,192) would be 64 * 3 =
    // 192 away from kGrey and one of (128,0,0) would be 256 away, so the first would be chosen.
    // The bytes are promoted to int before the subtraction, so a negative difference doesn't wrap.
    for (int role = 0; role < kRoleCount; ++role) {
        int best = 0;
        int best_distance = 0x7FFFFFFF;
        for (int e = 0; e < 16; ++e) {
            const RGBQUAD& q = image.info.palette[e];
            int d = std::abs(q.rgbBlue - GetBValue(kRoleColours[role])) +
                    std::abs(q.rgbGreen - GetGValue(kRoleColours[role])) +
                    std::abs(q.rgbRed - GetRValue(kRoleColours[role]));
            if (d < best_distance) {
                best_distance = d;
                best = e;
            }
        }
        image.index[role] = static_cast<BYTE>(best);
    }
}

// Reads the resource as 4-bit rows plus a 16-entry colour table. The bitmap is loaded as a DIB
// section so that its own colours survive instead of being converted to those of the screen, which
// map_check_palette depends on. The bitmap is deleted whether or not the read succeeds, since the
// cache keeps its own copy of the pixels.
void fill_image(CheckImage& image, int resource, HDC screen) {
    HBITMAP loaded = static_cast<HBITMAP>(LoadImageA(module_instance(), MAKEINTRESOURCEA(resource),
                                                     IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    if (!loaded)
        return;
    image.info.header = {};
    image.info.header.biSize = sizeof image.info.header;
    image.info.header.biWidth = kCheckSize;
    // A positive height means bottom-up rows. The drawing calls pass this same header back, so the
    // stored rows and their description stay in step.
    image.info.header.biHeight = kCheckSize;
    image.info.header.biPlanes = 1;
    image.info.header.biBitCount = 4;
    image.info.header.biCompression = BI_RGB;
    if (GetDIBits(screen, loaded, 0, kCheckSize, image.bits, reinterpret_cast<BITMAPINFO*>(&image.info),
                  DIB_RGB_COLORS)) {
        map_check_palette(image);
        image.filled = true;
    }
    DeleteObject(loaded);
}

// Loads on first use. The image returned can still be unfilled if loading failed.
CheckImage& image_of(Cached which) {
    CheckImage& image = g_images[which];
    if (!image.filled) {
        HDC screen = GetDC(nullptr);
        fill_image(image, resource_of(which), screen);
        ReleaseDC(nullptr, screen);
    }
    return image;
}

// RGBQUAD stores blue first, while a COLORREF has red in its lowest byte, hence the explicit
// order: RGB(255,128,0) becomes {0,128,255,0}. If two roles were mapped to the same palette entry,
// the one set last would win.
void set_role(CheckImage& image, Role role, COLORREF colour) {
    image.info.palette[image.index[role]] = {GetBValue(colour), GetGValue(colour), GetRValue(colour), 0};
}

COLORREF dark_shadow() { return GetSysColor(osNewShell ? COLOR_3DDKSHADOW : COLOR_WINDOWFRAME); }
COLORREF light() { return GetSysColor(osNewShell ? COLOR_3DLIGHT : COLOR_BTNFACE); }

// Sets the four roles that don't depend on the button's state. The caller must still set kRed,
// kYellow, kWhite and kMaroon before drawing, or they keep the colours of the previous drawing.
void set_frame_roles(CheckImage& image) {
    set_role(image, kBlack, dark_shadow());
    set_role(image, kGrey, GetSysColor(COLOR_BTNSHADOW));
    set_role(image, kSilver, light());
    set_role(image, kCyan, GetSysColor(COLOR_BTNHIGHLIGHT));
}

bool is_check_style(int bs) {
    return bs == BS_CHECKBOX || bs == BS_AUTOCHECKBOX || bs == BS_3STATE || bs == BS_AUTO3STATE;
}
bool is_radio_style(int bs) { return bs == BS_RADIOBUTTON || bs == BS_AUTORADIOBUTTON; }

// Decides whether this code paints the control or leaves it to the previous window procedure.
// Raised controls are drawn here on both systems, lowered ones only without the new shell.
bool drawn_here(HWND button) {
    const int type = type_of(button);
    return type == kBorderRaised || (type == kBorderLowered && !osNewShell);
}

// Besides asking for a brush, the message lets the parent set the text and background colours of
// the DC. paint_check_button reads that background back through GetBkColor, so this call has to
// come before its drawing. The callers only borrow the brush and must not delete it.
HBRUSH parent_brush(HWND button, HDC dc) {
    auto brush = reinterpret_cast<HBRUSH>(SendMessageA(GetParent(button), WM_CTLCOLORBTN,
                                                       reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(button)));
    if (!brush)
        brush = state().face_brush ? state().face_brush : GetSysColorBrush(COLOR_BTNFACE);
    return brush;
}

// Disabled text on the new shell is drawn twice: a highlight copy one pixel right and down, then
// the shadow-coloured text over it, which looks engraved. The order matters, and so does the
// transparent background mode set by the callers; an opaque second pass would paint over the
// highlight. The DC's text colour is put back afterwards.
void draw_disabled_aware_text(HDC dc, HWND button, const char* text, RECT r, UINT format) {
    if (IsWindowEnabled(button)) {
        DrawTextA(dc, text, -1, &r, format);
        return;
    }
    COLORREF old = GetTextColor(dc);
    if (osNewShell) {
        RECT shifted = r;
        OffsetRect(&shifted, 1, 1);
        SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
        DrawTextA(dc, text, -1, &shifted, format);
    }
    SetTextColor(dc, GetSysColor(COLOR_BTNSHADOW));
    DrawTextA(dc, text, -1, &r, format);
    SetTextColor(dc, old);
}

// With paint set it must run inside WM_PAINT, because it uses BeginPaint; otherwise it draws at
// once on a window DC. The image and text flags select the parts to redraw.
void paint_check_button(HWND button, bool paint, bool image, bool text) {
    // A partial redraw is honoured only while the button holds the mouse capture. In other cases
    // both parts are drawn, whatever the caller asked for.
    if (GetCapture() != button)
        image = text = true;
    PAINTSTRUCT ps{};
    HDC dc = paint ? BeginPaint(button, &ps) : GetDC(button);
    HBRUSH brush = parent_brush(button, dc);
    RECT client{};
    GetClientRect(button, &client);
    // Outside WM_PAINT the background is filled only when both parts follow, since filling for one
    // part would wipe out the other.
    if ((paint && ps.fErase) || (!paint && image && text))
        FillRect(dc, &client, brush);
    const LONG style = GetWindowLongA(button, GWL_STYLE);
    const bool box_right = (style & BS_LEFTTEXT) != 0;
    const bool raised = type_of(button) == kBorderRaised;
    const int button_state = static_cast<int>(SendMessageA(button, BM_GETSTATE, 0, 0));
    if (image) {
        CheckImage& picture =
            image_of(is_radio_style(style & 0x0F) ? (raised ? kRaisedRadio : kRadio) : (raised ? kRaisedCheck : kCheck));
        const bool pushed = (button_state & BST_PUSHED) != 0;
        const int check = button_state & 3;
        set_frame_roles(picture);
        // The check state is tested before the pushed state, so a checked button keeps its mark in
        // the window text colour while pressed. An unchecked button that isn't pushed gets
        // COLOR_WINDOW for red, yellow and white alike, so the mark's pixels vanish into the
        // field.
        set_role(picture, kRed,
                 check == BST_CHECKED         ? GetSysColor(COLOR_WINDOWTEXT)
                 : check == BST_INDETERMINATE ? GetSysColor(COLOR_BTNSHADOW)
                 : pushed                     ? light()
                                              : GetSysColor(COLOR_WINDOW));
        set_role(picture, kYellow, GetSysColor(check == BST_INDETERMINATE || pushed ? COLOR_BTNFACE : COLOR_WINDOW));
        set_role(picture, kWhite, GetSysColor(pushed ? COLOR_BTNFACE : COLOR_WINDOW));
        // Takes the background colour that the parent may have set during parent_brush, so these
        // pixels blend with the surroundings.
        set_role(picture, kMaroon, GetBkColor(dc));
        const int x = box_right ? client.right - kCheckSize : client.left;
        // In a client area 20 high this gives 10 - 7 = 3, so the 13 rows cover 3 to 15.
        const int y = client.bottom / 2 - 7;
        SetDIBitsToDevice(dc, x, y, kCheckSize, kCheckSize, 0, 0, 0, kCheckSize, picture.bits,
                          reinterpret_cast<BITMAPINFO*>(&picture.info), DIB_RGB_COLORS);
    }
    if (text) {
        HGDIOBJ old_font = nullptr;
        // A null font means the control uses the system font, so the DC is left as it is and
        // nothing needs restoring later.
        if (auto font = reinterpret_cast<HFONT>(SendMessageA(button, WM_GETFONT, 0, 0)))
            old_font = SelectObject(dc, font);
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        char caption[kTextMax + 1] = "";
        GetWindowTextA(button, caption, sizeof caption);
        const int bx = state().border_cx ? state().border_cx : GetSystemMetrics(SM_CXBORDER);
        const int by = state().border_cy ? state().border_cy : GetSystemMetrics(SM_CYBORDER);
        RECT r = client;
        if (box_right) {
            r.left = bx;
            r.right = client.right - kCheckSize - 2 * bx;
        } else {
            // Moves both edges. With an average character width of 7 and a border of 1, the text
            // starts 7 + 13 - 1 = 19 pixels in and the right edge lies 19 beyond the client area.
            OffsetRect(&r, tm.tmAveCharWidth + kCheckSize - bx, 0);
        }
        UINT format = DT_SINGLELINE | DT_VCENTER;
        if (style & BS_RIGHT) {
            format |= DT_RIGHT | DT_RTLREADING;
            if (box_right) {
                r.left -= tm.tmAveCharWidth + kCheckSize + 4 * bx;
                r.right -= 4 * bx;
            } else {
                // Makes up for the shift above: with the same numbers the right edge moves back by
                // 7 + 13 + 1 = 21 and ends 2 pixels inside the client area.
                r.right -= tm.tmAveCharWidth + kCheckSize + bx;
            }
        }
        int old_mode = SetBkMode(dc, TRANSPARENT);
        draw_disabled_aware_text(dc, button, caption, r, format);
        SetBkMode(dc, old_mode);
        SIZE extent{};
        const int length = lstrlenA(caption);
        GetTextExtentPoint32A(dc, caption, length, &extent);
        int width = extent.cx;
        // DrawTextA doesn't show the ampersand that marks the access key, but the measured extent
        // includes it. One average character width is taken off for the first one found, so the
        // result is an estimate.
        for (const char* p = caption; *p; ++p)
            if (*p == '&') {
                width -= tm.tmAveCharWidth;
                break;
            }
        const int middle = (r.top + r.bottom) / 2;
        // With r.left 19, a border of 1 and a text width of 40, a left-hand box gives a focus
        // rectangle from 16 to 61, which leaves 3 pixels before the text and 2 after it.
        RECT focus{r.left - bx - (box_right ? 0 : 2 * bx), middle - tm.tmHeight / 2 - by,
                   r.left - bx + width + 3 * bx, 0};
        focus.bottom = focus.top + tm.tmHeight + 2 * by;
        if (style & BS_RIGHT) {
            focus.left = r.right - width - 2 * bx;
            focus.right = r.right + 2 * bx;
        }
        if (length) {
            // DrawFocusRect inverts pixels, so a second call at the same place would remove the
            // rectangle. Painting the outline with the background brush first clears any old one,
            // and the result then depends only on BST_FOCUS.
            FrameRect(dc, &focus, brush);
            if (button_state & BST_FOCUS)
                DrawFocusRect(dc, &focus);
        }
        if (old_font)
            SelectObject(dc, old_font);
    }
    if (paint)
        EndPaint(button, &ps);
    else
        ReleaseDC(button, dc);
}

// The caption is laid out first because its width decides where the top line is interrupted; the
// frame is drawn after that.
void paint_group_frame(HWND button) {
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(button, &ps);
    HGDIOBJ old_font = nullptr;
    if (auto font = reinterpret_cast<HFONT>(SendMessageA(button, WM_GETFONT, 0, 0)))
        old_font = SelectObject(dc, font);
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    // Sent after the default colours are set so that the parent can override them. The returned
    // brush isn't needed, as no background is filled here.
    SendMessageA(GetParent(button), WM_CTLCOLORBTN, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(button));
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    RECT client{};
    GetClientRect(button, &client);
    const LONG style = GetWindowLongA(button, GWL_STYLE);
    const bool right = (style & BS_RIGHT) == BS_RIGHT;
    char caption[kTextMax + 1] = "";
    GetWindowTextA(button, caption, sizeof caption);
    int gap_left = client.left + 6, gap_right = gap_left;
    if (caption[0]) {
        SIZE extent{};
        GetTextExtentPoint32A(dc, caption, lstrlenA(caption), &extent);
        int width = extent.cx;
        for (const char* p = caption; *p; ++p)
            if (*p == '&') {
                width -= tm.tmAveCharWidth;
                break;
            }
        // With client.left 0 and a width of 50, the text runs from 9 to 61 and the gap from 6 to
        // 61. For right alignment in a client area 200 wide, the text runs from 139 to 191 and the
        // gap from 135 to 191.
        RECT text_rect{client.left + 9, client.top, client.left + width + 11, client.top + tm.tmHeight};
        UINT format = DT_SINGLELINE;
        if (right) {
            text_rect.left = client.right - width - 11;
            text_rect.right = client.right - 9;
            format |= DT_RTLREADING;
        }
        int old_mode = SetBkMode(dc, TRANSPARENT);
        draw_disabled_aware_text(dc, button, caption, text_rect, format);
        SetBkMode(dc, old_mode);
        gap_right = text_rect.right;
        gap_left = right ? text_rect.right - width - 6 : client.left + 6;
    }
    const int bx = state().border_cx ? state().border_cx : GetSystemMetrics(SM_CXBORDER);
    const int by = state().border_cy ? state().border_cy : GetSystemMetrics(SM_CYBORDER);
    const bool raised = type_of(button) == kBorderRaised;
    // Two polylines: one a border inside, one at the outer edge; the top line leaves the text's gap.
    auto frame = [&](int inset_x, int top, int right_in, int bottom_in, HPEN pen) {
        HGDIOBJ old = SelectObject(dc, pen ? pen : GetStockObject(BLACK_PEN));
        POINT p[6] = {{gap_left, top},
                      {client.left + inset_x, top},
                      {client.left + inset_x, client.bottom - bottom_in},
                      {client.right - right_in, client.bottom - bottom_in},
                      {client.right - right_in, top},
                      {gap_right, top}};
        if (!caption[0])
            p[5] = p[0];
        Polyline(dc, p, 6);
        SelectObject(dc, old);
    };
    // With borders of 1, a 200 by 100 client area and a text height of 16, this line has its sides
    // at x 1 and 199, its top at 9 and its bottom at 99. The second has 0, 198, 8 and 98, so it is
    // the same shape one border up and to the left. Swapping the pens turns the look from lowered
    // to raised, and the second call wins where the lines cross.
    frame(bx, tm.tmHeight / 2 + by, bx, by, raised ? state().shadow_pen : state().highlight_pen);
    frame(0, tm.tmHeight / 2, 2 * bx, 2 * by, raised ? state().highlight_pen : state().shadow_pen);
    if (old_font)
        SelectObject(dc, old_font);
    EndPaint(button, &ps);
}

// The shadows of the parent that fall inside a group box.
void paint_shadow_inside(HWND group, HRGN region) {
    RECT r{};
    GetWindowRect(group, &r);
    MapWindowPoints(nullptr, GetParent(group), reinterpret_cast<POINT*>(&r), 2);
    HDC dc = GetDC(group);
    // The region is in the parent's client coordinates. Moving the window origin makes the group's
    // DC use them too: for a group at (30,40), the region's point (35,50) lands at (5,10) in the
    // group. The region is not deleted here.
    SetWindowOrgEx(dc, r.left, r.top, nullptr);
    FillRgn(dc, region, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    ReleaseDC(group, dc);
}

}  // namespace

// Loads ahead of time what image_of would otherwise load on first use. Filled images are skipped,
// so it can be called repeatedly, and the palettes already mapped are left alone. The caller keeps
// ownership of the DC.
void fill_check_images(HDC screen) {
    for (int i = 0; i < kCachedCount; ++i)
        if (!g_images[i].filled)
            fill_image(g_images[i], resource_of(static_cast<Cached>(i)), screen);
}

}  // namespace qw::controls::look3d

using namespace qw::controls::look3d;

extern "C" {

// Handles the messages that affect the look and passes the rest to the previous procedure.
// Owner-drawn buttons go to the general procedure before anything else is looked up.
LRESULT CALLBACK QWC_ButtonProc3D(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    const LONG style = GetWindowLongA(window, GWL_STYLE);
    const int bs = style & 0x0F;
    if (bs == BS_OWNERDRAW)
        return QWC_NormalProc3D(window, message, wparam, lparam);
    WNDPROC previous = previous_proc(window, "button");
    if (message == WM_NCDESTROY)
        return destroy_control(window, previous, wparam, lparam);
    const bool check_or_radio = is_check_style(bs) || is_radio_style(bs);
    const bool group = bs == BS_GROUPBOX;
    const bool drawn = drawn_here(window);
    auto call = [&](UINT m, WPARAM w, LPARAM l) { return CallWindowProcA(previous, window, m, w, l); };
    switch (message) {
    case WM_MOVE:
    case WM_WINDOWPOSCHANGING:
    case WM_WINDOWPOSCHANGED:
        if (group) {
            HWND parent = GetParent(window);
            auto held = reinterpret_cast<UINT_PTR>(GetPropA(parent, kShadowProp));
            // The parent's property holds either a region handle or one of two marker values, so
            // the markers must be excluded before deleting. The deleted handle is replaced at once
            // by the recompute marker, so that no later paint uses it.
            if (held != kShadowNone && held != kShadowRecompute) {
                DeleteObject(reinterpret_cast<HRGN>(held));
                SetPropA(parent, kShadowProp, reinterpret_cast<HANDLE>(kShadowRecompute));
                InvalidateRect(window, nullptr, TRUE);
            }
        }
        break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
        // Turning redraw off keeps the previous procedure from drawing its own look while it
        // updates its state. The visibility test is needed because WM_SETREDRAW with TRUE sets the
        // visible style, which would reveal a hidden button.
        if (check_or_radio && drawn && IsWindowVisible(window)) {
            SendMessageA(window, WM_SETREDRAW, FALSE, 0);
            LRESULT result = call(message, wparam, lparam);
            SendMessageA(window, WM_SETREDRAW, TRUE, 0);
            InvalidateRect(window, nullptr, FALSE);
            paint_check_button(window, false, false, true);
            return result;
        }
        break;
    case WM_PAINT: {
        bool painted = false;
        if (drawn && check_or_radio) {
            paint_check_button(window, true, true, true);
            return 0;
        }
        if (drawn && group) {
            paint_group_frame(window);
            painted = true;
        }
        // The shadow must go on top of the group box, so a group not drawn here is first painted
        // by the previous procedure. If paint_group_frame has run, its EndPaint has already
        // finished the update and the previous procedure is skipped.
        if (group) {
            if (HRGN region = shadow_region(GetParent(window))) {
                if (!painted)
                    call(message, wparam, lparam);
                paint_shadow_inside(window, region);
                return 0;
            }
        }
        if (painted)
            return 0;
        break;
    }
    case WM_ERASEBKGND:
        // A parent with WS_CLIPCHILDREN doesn't paint beneath its children, so the control has to
        // fill its own background. Returning 1 reports it as erased, and the WM_PAINT that follows
        // then finds fErase clear and skips its own fill.
        if ((check_or_radio || group) && (GetWindowLongA(GetParent(window), GWL_STYLE) & WS_CLIPCHILDREN)) {
            HDC dc = reinterpret_cast<HDC>(wparam);
            RECT client{};
            GetClientRect(window, &client);
            FillRect(dc, &client, parent_brush(window, dc));
            return 1;
        }
        break;
    case BM_SETCHECK:
    case BM_SETSTATE:
        if (check_or_radio && drawn && IsWindowVisible(window)) {
            SendMessageA(window, WM_SETREDRAW, FALSE, 0);
            // The state is compared before and after the call, so setting a check mark that is
            // already there draws nothing. Redraw has to be on again before painting, because a
            // window without the visible style has nothing to draw on.
            LRESULT before = call(BM_GETSTATE, 0, 0);
            LRESULT result = call(message, wparam, lparam);
            LRESULT after = call(BM_GETSTATE, 0, 0);
            SendMessageA(window, WM_SETREDRAW, TRUE, 0);
            if (LOWORD(before) != LOWORD(after))
                paint_check_button(window, false, true, false);
            return result;
        }
        break;
    default:
        break;
    }
    return call(message, wparam, lparam);
}

// Returns a new bitmap on success, which the caller must delete, or null for a type other than 2
// or 4 or when a load fails. A state that is neither checked nor indeterminate is drawn as
// unchecked.
HBITMAP QWAPI GetCheckBitmap(HDC dc, WORD type, WORD state, COLORREF, BOOL three_d) {
    int resource;
    Cached which;
    if (type == 2) {
        resource = three_d ? 25 : 26;
        which = three_d ? kCheck : kFlatCheck;
    } else if (type == 4) {
        resource = three_d ? 23 : 27;
        which = three_d ? kRadio : kFlatRadio;
    } else {
        return nullptr;
    }
    CheckImage& picture = image_of(which);
    if (!picture.filled)
        return nullptr;
    const bool checked = state == BST_CHECKED;
    const bool third = state == BST_INDETERMINATE;
    set_frame_roles(picture);
    // In the flat look an unchecked picture gets the transparent colour for both red and yellow,
    // so the cell shows through. In the three-dimensional look the same state uses COLOR_WINDOW
    // for red, yellow and white.
    set_role(picture, kRed,
             checked   ? GetSysColor(COLOR_WINDOWTEXT)
             : !three_d ? kGridTransparent
             : third    ? GetSysColor(COLOR_BTNSHADOW)
                        : GetSysColor(COLOR_WINDOW));
    set_role(picture, kYellow,
             third      ? GetSysColor(osNewShell ? COLOR_BTNHIGHLIGHT : COLOR_BTNFACE)
             : three_d  ? GetSysColor(COLOR_WINDOW)
                        : kGridTransparent);
    set_role(picture, kWhite, GetSysColor(third && osNewShell ? COLOR_BTNHIGHLIGHT : COLOR_WINDOW));
    // The outside of radio buttons stays the grid's transparent colour, whatever background a
    // button painted with this image last.
    set_role(picture, kMaroon, kGridTransparent);
    HBITMAP bitmap = LoadBitmapA(qw::controls::module_instance(), MAKEINTRESOURCEA(resource));
    if (!bitmap)
        return nullptr;
    // Replaces the pixels of the freshly loaded bitmap with the cached ones, seen through the
    // palette just set. The resource therefore supplies the bitmap to write into, while the
    // picture comes from the cache.
    SetDIBits(dc, bitmap, 0, kCheckSize, picture.bits, reinterpret_cast<BITMAPINFO*>(&picture.info), DIB_RGB_COLORS);
    return bitmap;
}

}  // extern "C"
