// Owner draw: the controls the window layer draws itself on WM_DRAWITEM (pictures, picture
// hyperlinks, static texts and static hyperlinks, picture buttons, graphs and OLE controls, and the
// items of picture list boxes and drop-down picture list boxes), the border of a static text
// painted after its non-client area, and the answers to WM_MEASUREITEM and WM_DELETEITEM.
//
// Pictures are drawn from the image their run-time data holds (word 0: made from the picture name,
// drawing/pictures.cpp, or by the script's SetPicture), graphs by the graph engine (grid/); a
// picture or graph without one shows the dotted frame.
//
// Relies on the records of windows/records, the stored colours of windows/resources and the image
// lists of the custom controls.
#include "windows/windowlayer.h"

#include "controls/controls.h"
#include "controls/theme_parts.h"
#include "windows/grid/engine.h"
#include "foundation/foundation.h"

namespace qw::windows {

namespace {

constexpr unsigned long kTransparent = 0x20000000;
constexpr long kBorderBox = 2;  // the static text's one-pixel frame
// Class-data words of static texts and pictures.
enum { kTextAlignment = 0, kTextFocusRectangle = 2, kTextFillPattern = 3, kTextDisabledLook = 6 };
enum { kPictureInvert = 2, kPictureFocusRectangle = 3 };
// Run-time data word of pictures and picture hyperlinks: the image shown.
enum { kPictureImage = 0 };

unsigned short code_of(const CTLDATA* r) { return static_cast<unsigned short>(r->class_code & 0xFFFF); }
long word(const CTLDATA* r, int k) { return r->class_data ? static_cast<const long*>(r->class_data)[k] : 0; }
long runtime_word(const CTLDATA* r, int k)
{
    return r->runtime_data ? static_cast<const long*>(r->runtime_data)[k] : 0;
}
bool transparent(unsigned long colour) { return (colour & kTransparent) != 0; }
bool is_picture(const CTLDATA* r)
{
    return code_of(r) == FN_CLASS_PICTURE || code_of(r) == FN_CLASS_PICTURE_HYPERLINK;
}
// The classes whose run-time word 0 holds the image they show.
bool holds_picture(const CTLDATA* r) { return is_picture(r) || code_of(r) == FN_CLASS_PICTURE_BUTTON; }
constexpr UINT_PTR kAnimationTimer = 13;

void focus_rectangle(HDC dc, RECT rect, int inset)
{
    InflateRect(&rect, -inset, -inset);
    DrawFocusRect(dc, &rect);
}

bool focused(const DRAWITEMSTRUCT* item) { return (item->itemState & ODS_FOCUS) || item->itemAction == ODA_FOCUS; }

void dotted_frame(HDC dc, const RECT& rect)
{
    HPEN pen = CreatePen(PS_DOT, 1, GetSysColor(COLOR_WINDOWFRAME));
    HGDIOBJ old_pen = SelectObject(dc, pen);
    HGDIOBJ old_brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, rect.left, rect.top, rect.right, rect.bottom);
    SelectObject(dc, old_brush);
    SelectObject(dc, old_pen);
    DeleteObject(pen);
}

void draw_picture(CTLDATA* r, const DRAWITEMSTRUCT* item)
{
    HDC dc = item->hDC;
    if (auto* image = reinterpret_cast<osImageRecord*>(runtime_word(r, kPictureImage)))
        osImageDraw(image, dc, item->rcItem.left, item->rcItem.top);
    else
        dotted_frame(dc, item->rcItem);
    if (word(r, kPictureInvert))
        PatBlt(dc, item->rcItem.left, item->rcItem.top, item->rcItem.right - item->rcItem.left,
               item->rcItem.bottom - item->rcItem.top, DSTINVERT);
    if (focused(item) && word(r, kPictureFocusRectangle))
        focus_rectangle(dc, item->rcItem, 1);
}

void draw_static_text(CTLDATA* r, const DRAWITEMSTRUCT* item)
{
    // A hyperlink keeps its link address in its run-time data.
    constexpr int kLinkAddress = 5;
    if (code_of(r) == FN_CLASS_STATIC_HYPERLINK && r->runtime_data && word(r, kLinkAddress))
        static_cast<long*>(r->runtime_data)[0] = word(r, kLinkAddress);
    HDC dc = item->hDC;
    RECT rect = item->rcItem;
    if (!transparent(r->background_colour)) {
        HBRUSH brush = CreateSolidBrush(FN_ColorResolve(r->background_colour));
        FillRect(dc, &rect, brush);
        DeleteObject(brush);
    }
    HGDIOBJ old_font = r->font ? SelectObject(dc, r->font) : nullptr;
    const int old_mode = SetBkMode(dc, TRANSPARENT);
    const long alignment = word(r, kTextAlignment);
    UINT format = DT_WORDBREAK | (alignment == 1 ? DT_CENTER : alignment == 2 ? DT_RIGHT : DT_LEFT);
    if (r->ex_style & WS_EX_RTLREADING)
        format |= DT_RTLREADING;
    const char* text = r->text ? r->text : "";
    const COLORREF old_colour = GetTextColor(dc);
    if (word(r, kTextDisabledLook) && !IsWindowEnabled(item->hwndItem)) {
        RECT raised = rect;
        OffsetRect(&raised, 1, 1);
        SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
        DrawTextA(dc, text, -1, &raised, format);
        SetTextColor(dc, GetSysColor(COLOR_BTNSHADOW));
        DrawTextA(dc, text, -1, &rect, format);
    } else {
        SetTextColor(dc, FN_ColorResolve(r->text_colour));
        DrawTextA(dc, text, -1, &rect, format);
    }
    SetTextColor(dc, old_colour);
    SetBkMode(dc, old_mode);
    if (old_font)
        SelectObject(dc, old_font);
    if (focused(item) && word(r, kTextFocusRectangle))
        focus_rectangle(dc, item->rcItem, 0);
}

// The state a themed push button is drawn in: hot (pressed while selected), else an enabled
// default button's, disabled, focused (as a default button's) or normal.
int themed_button_state(const CTLDATA* r, const DRAWITEMSTRUCT* item, bool hot)
{
    enum { kNormal = 1, kHot = 2, kPressed = 3, kDisabled = 4, kDefaulted = 5 };
    enum { kDefault = 1 };
    if (hot)
        return (item->itemState & ODS_SELECTED) ? kPressed : kHot;
    const bool disabled = (item->itemState & ODS_DISABLED) != 0;
    if (word(r, kDefault) && !disabled)
        return kDefaulted;
    if (disabled)
        return kDisabled;
    return (item->itemState & ODS_FOCUS) ? kDefaulted : kNormal;
}

// A picture button: its frame (with a theme helper the themed push button in its state; else a
// default button's outer line, a sunken edge while pressed, else a raised one), the face, its
// picture inset by 3 (shifted by 1,1 while pressed, without a theme), and the text inset by 2 with
// the class data's placement.
void draw_picture_button(CTLDATA* r, const DRAWITEMSTRUCT* item)
{
    enum { kDefault = 1, kAlignment = 7, kPlacement = 8 };
    constexpr long kInset = 3;
    HDC dc = item->hDC;
    RECT rect = item->rcItem;
    auto* theme = static_cast<ThemeButton*>(r->theme_helper);
    const bool pressed = !theme && (item->itemState & ODS_SELECTED) != 0;
    if (theme) {
        theme->Draw(dc, themed_button_state(r, item, theme->hot), &item->rcItem);
        InflateRect(&rect, -kInset, -kInset);
    } else {
        if (word(r, kDefault)) {
            FrameRect(dc, &rect, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
            InflateRect(&rect, -1, -1);
        }
        DrawEdge(dc, &rect, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_ADJUST);
    }
    FillRect(dc, &rect, GetSysColorBrush(COLOR_BTNFACE));
    if (pressed)
        OffsetRect(&rect, 1, 1);
    if (auto* image = reinterpret_cast<osImageRecord*>(runtime_word(r, kPictureImage)))
        osImageDraw(image, dc, item->rcItem.left + kInset + (pressed ? 1 : 0), item->rcItem.top + kInset + (pressed ? 1 : 0));
    InflateRect(&rect, -2, -2);
    const long alignment = word(r, kAlignment), placement = word(r, kPlacement);
    UINT format = alignment == 1 ? DT_CENTER : alignment == 2 ? DT_RIGHT : DT_LEFT;
    format |= placement == 0   ? DT_WORDBREAK | DT_TOP
              : placement == 1 ? DT_SINGLELINE | DT_TOP
              : placement == 2 ? DT_SINGLELINE | DT_VCENTER
                               : DT_SINGLELINE | DT_BOTTOM;
    HGDIOBJ old_font = r->font ? SelectObject(dc, r->font) : nullptr;
    const int old_mode = SetBkMode(dc, TRANSPARENT);
    const COLORREF old_colour = SetTextColor(
        dc, GetSysColor((r->style & WS_DISABLED) ? COLOR_BTNSHADOW : COLOR_BTNTEXT));
    DrawTextA(dc, r->text ? r->text : "", -1, &rect, format);
    SetTextColor(dc, old_colour);
    SetBkMode(dc, old_mode);
    if (old_font)
        SelectObject(dc, old_font);
    if (item->itemState & ODS_FOCUS)
        focus_rectangle(dc, item->rcItem, 3);
}

// An item of a picture list box or drop-down picture list box: item data is the 1-based image.
void draw_list_item(CTLDATA* r, const DRAWITEMSTRUCT* item, bool drop_down)
{
    HDC dc = item->hDC;
    if (item->itemID == static_cast<UINT>(-1)) {
        if (focused(item))
            DrawFocusRect(dc, &item->rcItem);
        return;
    }
    const bool selected = (item->itemState & ODS_SELECTED) != 0;
    const bool disabled = (item->itemState & ODS_DISABLED) != 0;
    const COLORREF background = selected                ? GetSysColor(COLOR_HIGHLIGHT)
                                : disabled && drop_down ? GetSysColor(COLOR_BTNFACE)
                                                        : FN_ColorResolve(r->background_colour);
    const COLORREF text_colour = selected   ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                 : disabled ? GetSysColor(COLOR_GRAYTEXT)
                                            : FN_ColorResolve(r->text_colour);
    const COLORREF old_background = SetBkColor(dc, background);
    const COLORREF old_text = SetTextColor(dc, text_colour);
    ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &item->rcItem, nullptr, 0, nullptr);
    const bool right = (r->ex_style & WS_EX_RIGHT) != 0;
    const long width = runtime_word(r, 1), height = runtime_word(r, 2);
    auto* images = reinterpret_cast<QWImageList>(runtime_word(r, 0));
    const long top = item->rcItem.top + ((item->rcItem.bottom - item->rcItem.top) - height) / 2;
    if (images && item->itemData > 0)
        QWImageList_Draw(images, static_cast<int>(item->itemData) - 1, dc,
                         right ? item->rcItem.right - width : item->rcItem.left, top, ILD_NORMAL);
    const UINT get_length = drop_down ? CB_GETLBTEXTLEN : LB_GETTEXTLEN;
    const UINT get_text = drop_down ? CB_GETLBTEXT : LB_GETTEXT;
    const LRESULT length = SendMessageA(item->hwndItem, get_length, item->itemID, 0);
    if (length > 0) {
        char* text = static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, static_cast<size_t>(length) + 1));
        if (text) {
            text[0] = 0;
            SendMessageA(item->hwndItem, get_text, item->itemID, reinterpret_cast<LPARAM>(text));
            RECT area = item->rcItem;
            if (right)
                area.right -= width + 2;
            else
                area.left += width + 2;
            DrawTextA(dc, text, -1, &area,
                      DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | (right ? DT_RIGHT | DT_RTLREADING : DT_LEFT));
            HeapFree(GetProcessHeap(), 0, text);
        }
    }
    SetTextColor(dc, old_text);
    SetBkColor(dc, old_background);
    if (item->itemState & ODS_FOCUS)
        DrawFocusRect(dc, &item->rcItem);
}

}  // namespace

}  // namespace qw::windows

using namespace qw::windows;

extern "C" {

long QWAPI FN_OwnerDraw(obthis*, CTLDATA* record, DRAWITEMSTRUCT* item)
{
    if (!record || !item || !item->hDC)
        return 0;
    const bool selection_only = item->itemAction == ODA_SELECT;
    switch (code_of(record)) {
    case FN_CLASS_PICTURE:
    case FN_CLASS_PICTURE_HYPERLINK:
        if (selection_only)
            return 0;
        draw_picture(record, item);
        return 1;
    case FN_CLASS_STATIC_TEXT:
    case FN_CLASS_STATIC_HYPERLINK:
        if (selection_only)
            return 0;
        draw_static_text(record, item);
        return 1;
    case FN_CLASS_GRAPH:
        if (selection_only)
            return 0;
        if (!grid::graph_draw(record, item))
            dotted_frame(item->hDC, item->rcItem);
        if (focused(item) && grid::graph_focus_rectangle(record))
            focus_rectangle(item->hDC, item->rcItem, 0);
        return 1;
    case FN_CLASS_OLE_CONTROL:
    case FN_CLASS_OLE_CUSTOM_CONTROL: {
        // The control object shows itself; without one, the dotted frame.
        if (selection_only)
            return 0;
        const auto draw = fn_layer_hooks().ole_control_draw;
        if (!draw || !draw(record, item->hDC, &item->rcItem))
            dotted_frame(item->hDC, item->rcItem);
        const long* words = static_cast<const long*>(record->class_data);
        if (focused(item) && words && words[0])
            focus_rectangle(item->hDC, item->rcItem, 0);
        return 1;
    }
    case FN_CLASS_PICTURE_LIST_BOX:
        draw_list_item(record, item, false);
        return 1;
    case FN_CLASS_DROPDOWN_PICTURE_LIST:
        draw_list_item(record, item, true);
        return 1;
    case FN_CLASS_PICTURE_BUTTON:
        draw_picture_button(record, item);
        return 1;
    default:
        return 0;
    }
}

osImageRecord* QWAPI FN_CtlPictureImage(CTLDATA* record)
{
    return record && holds_picture(record) ? reinterpret_cast<osImageRecord*>(runtime_word(record, kPictureImage)) : nullptr;
}

long QWAPI FN_CtlSetPictureImage(obthis* s, CTLDATA* record, osImageRecord* image)
{
    if (!record || !is_picture(record) || !record->runtime_data)
        return 0;
    FN_CtlFreePicture(s, record);
    static_cast<long*>(record->runtime_data)[kPictureImage] = reinterpret_cast<long>(image);
    return 1;
}

void QWAPI FN_CtlFreePicture(obthis*, CTLDATA* record)
{
    if (record && (code_of(record) == FN_CLASS_OLE_CONTROL || code_of(record) == FN_CLASS_OLE_CUSTOM_CONTROL)) {
        if (fn_layer_hooks().ole_control_destroy)
            fn_layer_hooks().ole_control_destroy(record);
        return;
    }
    if (record && code_of(record) == FN_CLASS_GRAPH) {
        grid::graph_free(record);
        return;
    }
    if (!record || !holds_picture(record) || !record->runtime_data)
        return;
    long* words = static_cast<long*>(record->runtime_data);
    if (words[kPictureImage] && record->hwnd && IsWindow(record->hwnd))
        KillTimer(record->hwnd, kAnimationTimer);
    osImageDestroy(reinterpret_cast<osImageRecord*>(words[kPictureImage]));
    words[kPictureImage] = 0;
}

long QWAPI FN_OwnerMeasureOrDelete(CTLDATA* record)
{
    if (!record)
        return 0;
    const unsigned short code = code_of(record);
    return code == FN_CLASS_PICTURE_LIST_BOX || code == FN_CLASS_DROPDOWN_PICTURE_LIST ? 1 : 0;
}

void QWAPI FN_StaticTextNCPaint(CTLDATA* record)
{
    if (!record || !record->hwnd || record->border != kBorderBox)
        return;
    HDC dc = GetWindowDC(record->hwnd);
    if (!dc)
        return;
    RECT rect;
    GetWindowRect(record->hwnd, &rect);
    OffsetRect(&rect, -rect.left, -rect.top);
    const bool clear = transparent(record->background_colour);
    const int old_mode = SetBkMode(dc, clear ? TRANSPARENT : OPAQUE);
    if (!clear)
        SetBkColor(dc, FN_ColorResolve(record->background_colour));
    HBRUSH brush = CreateSolidBrush(FN_ColorResolve(record->text_colour));
    FrameRect(dc, &rect, brush);
    DeleteObject(brush);
    SetBkMode(dc, old_mode);
    ReleaseDC(record->hwnd, dc);
}

}  // extern "C"
