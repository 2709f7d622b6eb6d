// Painting of the toolbar windows and their items: the prepared faces, the item looks (disabled,
// greyed, down, indeterminate, checked, hot, plain), captions, drop parts, grippers, separators
// and borders; pictures by command id, the colour button's swatch, the pickers' bitmaps and the
// recolouring at a system colour change. Relies on the foundation's edge drawing and colour maps.
#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "controls/class_registry.h"
#include "controls/hooks.h"
#include "controls/toolbar.h"
#include "foundation/foundation.h"

using namespace qw::controls::toolbar;

namespace {

constexpr int kHatchBitmap = 102;
constexpr int kCheckedBitmap = 103;
constexpr int kSampleBitmap = 2410;
constexpr int kColourLetters = 307;
constexpr DWORD kRopEmboss = 0xB8074A;  // the pattern where the mask is black
constexpr DWORD kRopPattern = 0xE20746; // the pattern where the mask is white
constexpr int kAskPicture = 0x41E;      // to the owner: wParam 18, lParam the command id
constexpr const char* kSampleText = "123456789";

// Command ids whose pictures are stock bitmaps of other ids; searched in this order.
struct PictureRow {
    WORD id, bitmap;
};
constexpr PictureRow kPictureMap[] = {
    {720, 1450},  {722, 1450},  {724, 1420},  {726, 1392},  {736, 1392},  {738, 1676},  {728, 1760},
    {730, 1760},  {732, 1774},  {734, 1812},  {1066, 1684}, {1078, 1278}, {1280, 1000}, {1282, 1002},
    {1284, 1004}, {1286, 1022}, {1288, 1014}, {1310, 1018}, {1312, 1414}, {1314, 1030}, {1320, 1016},
    {1424, 1006}, {1426, 1022}, {1428, 1024}, {1430, 1034}, {1434, 1014}, {1612, 1324}, {1758, 2492},
    {1794, 1064}, {1814, 1746}, {1930, 2570}, {1932, 1274}, {2008, 1032}, {2124, 1552}, {2126, 1738},
    {2138, 1006}, {2146, 1414}, {2148, 1684}, {2150, 2144}, {2154, 1680}, {2162, 1266}, {2174, 1014},
    {2176, 1064}, {2296, 1016}, {2302, 2288}, {2304, 1450}, {2306, 2300}, {2308, 1452}, {2310, 1438},
    {2312, 2290}, {2314, 1450}, {2316, 2300}, {2318, 1452}, {2320, 1438}, {2322, 2290}, {2346, 1290},
    {2350, 2472}, {2010, 1746}, {2014, 1616}, {2016, 1438}, {2018, 2018}, {2020, 2290}, {2022, 2290},
    {2012, 1934}, {1108, 1450}, {1110, 2300}, {800, 1392},
};
static_assert(sizeof kPictureMap / sizeof kPictureMap[0] == 67, "the stock picture map has 67 rows");

// The arrow of a drop part: light pixels first, then dark ones.
constexpr POINT kArrowLight[] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {0, 1}, {1, 2}, {2, 3}, {5, 2}, {4, 3}};
constexpr POINT kArrowDark[] = {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {2, 2}, {3, 2}, {4, 2}, {3, 3}};

enum Look { kPlain, kHot, kChecked, kIndeterminate, kDown, kGreyed, kDisabled };

Look item_look(const ToolItem* item)
{
    int state = item->state;
    if (item->choice)
        state |= item->choice->state & QWTIS_DISABLED ? QWTIS_GREYED : 0;
    bool greyed = (state & QWTIS_GREYED) != 0;
    if ((state & QWTIS_DISABLED) && !greyed)
        return kDisabled;
    if (greyed)
        return kGreyed;
    if (state & QWTIS_DOWN)
        return kDown;
    if (state & QWTIS_INDETERMINATE)
        return kIndeterminate;
    if (state & QWTIS_CHECKED)
        return kChecked;
    if (state & QWTIS_HOT)
        return kHot;
    return kPlain;
}

HBITMAP filled_bitmap(int w, int h, COLORREF colour)
{
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, std::max(w, 1), std::max(h, 1));
    HDC dc = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT r = {0, 0, w, h};
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    SelectObject(dc, old);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return bitmap;
}

HBITMAP face_bitmap(int w, int h, bool pressed)
{
    HBITMAP bitmap = filled_bitmap(w, h, GetSysColor(COLOR_BTNFACE));
    if (pressed) {
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, bitmap);
        RECT r = {0, 0, w, h};
        osDrawEdge3D(dc, &r, OS_EDGE_SUNKENOUTER, OS_SIDE_ALL | OS_EDGE_MIDDLE);
        SelectObject(dc, old);
        DeleteDC(dc);
    }
    return bitmap;
}

void delete_object(auto& handle)
{
    if (handle)
        DeleteObject(handle);
    handle = nullptr;
}

HFONT small_font(int height)
{
    LOGFONTA font{};
    font.lfHeight = height;
    strcpy(font.lfFaceName, "Small Fonts");
    return shCreateFontIndirect(&font);
}

int six_points()
{
    HDC screen = GetDC(nullptr);
    int height = -MulDiv(6, GetDeviceCaps(screen, LOGPIXELSY), 72);
    ReleaseDC(nullptr, screen);
    return height;
}

void blit(HDC dc, int x, int y, int w, int h, HBITMAP bitmap, int sx, int sy, DWORD rop)
{
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(dc, x, y, w, h, memory, sx, sy, rop);
    SelectObject(memory, old);
    DeleteDC(memory);
}

void draw_arrow(HDC dc, int x, int y, bool disabled)
{
    COLORREF light = GetSysColor(disabled ? COLOR_BTNHIGHLIGHT : COLOR_BTNFACE);
    COLORREF dark = GetSysColor(disabled ? COLOR_BTNSHADOW : COLOR_BTNTEXT);
    for (POINT p : kArrowLight)
        SetPixel(dc, x + p.x, y + p.y, light);
    for (POINT p : kArrowDark)
        SetPixel(dc, x + p.x, y + p.y, dark);
}

// A monochrome mask of the button: white where the picture shows the face or highlight colour
// (and around the picture), black elsewhere.
HBITMAP picture_mask(const Metrics& m, HBITMAP picture, int w, int h)
{
    HBITMAP mask = CreateBitmap(w, h, 1, 1, nullptr);
    HDC mdc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mdc, mask);
    PatBlt(mdc, 0, 0, w, h, WHITENESS);
    if (picture) {
        HDC pdc = CreateCompatibleDC(nullptr);
        HGDIOBJ pold = SelectObject(pdc, picture);
        SetBkColor(pdc, GetSysColor(COLOR_BTNFACE));
        BitBlt(mdc, m.picture_x, m.picture_y, m.picture_width, m.picture_height, pdc, 0, 0, SRCCOPY);
        SetBkColor(pdc, GetSysColor(COLOR_BTNHIGHLIGHT));
        BitBlt(mdc, m.picture_x, m.picture_y, m.picture_width, m.picture_height, pdc, 0, 0, SRCPAINT);
        SelectObject(pdc, pold);
        DeleteDC(pdc);
    }
    SelectObject(mdc, old);
    DeleteDC(mdc);
    return mask;
}

void draw_caption(ToolBar* set, HDC dc, const ToolItem* item, int x, int y, int push, bool embossed)
{
    if (!(set->flags & QWTB_TEXTMODE) || !item->text || !*item->text)
        return;
    const char* comma = strchr(item->text, ',');
    int length = comma ? static_cast<int>(comma - item->text) : lstrlenA(item->text);
    RECT r = {x + 1 + push, y + push, x + set->m.button_width - 2 + push, y + set->m.button_height - 4 + push};
    HGDIOBJ old = SelectObject(dc, set->text_font ? set->text_font : GetStockObject(DEFAULT_GUI_FONT));
    int mode = SetBkMode(dc, TRANSPARENT);
    UINT format = DT_CENTER | DT_SINGLELINE | DT_BOTTOM | DT_NOPREFIX;
    if (embossed) {
        COLORREF face = GetSysColor(COLOR_BTNFACE);
        COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
        COLORREF dark = GetSysColor(COLOR_BTNSHADOW);
        if (light == face)
            light = GetSysColor(COLOR_WINDOW);
        if (dark == face)
            dark = GetSysColor(COLOR_GRAYTEXT);
        RECT lower = r;
        OffsetRect(&lower, 1, 1);
        SetTextColor(dc, light);
        DrawTextA(dc, item->text, length, &lower, format);
        SetTextColor(dc, dark);
    } else {
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    }
    DrawTextA(dc, item->text, length, &r, format);
    SetBkMode(dc, mode);
    SelectObject(dc, old);
}

COLORREF resolve_colour(unsigned long colour)
{
    if (auto hook = controls_hooks().rows().color_resolve)
        return hook(colour);
    if (colour & 0x8000000UL)
        return GetSysColor(static_cast<int>(colour & 0xFFFFFF) & 0x1F);
    if (colour & 0x40000000UL)
        return GetSysColor(COLOR_WINDOW);
    if (colour & 0x2000000UL)
        return GetSysColor(COLOR_WINDOWTEXT);
    if (colour & 0x10000000UL)
        return GetSysColor(COLOR_APPWORKSPACE);
    if (colour & 0x4000000UL)
        return GetSysColor(COLOR_BTNFACE);
    return colour & 0xFFFFFF;
}

}  // namespace

namespace qw::controls {
char toolbar_colour_letter(unsigned long colour) { return toolbar::colour_letter(colour); }
}  // namespace qw::controls

namespace qw::controls::toolbar {

// The letter written over a colour button's swatch for a stored colour value, 0 for none.
char colour_letter(unsigned long colour)
{
    if (!(colour & 0x7F000000UL))
        return 0;
    if (colour & 0x1000000UL)
        return 'C';
    if (colour & 0x40000000UL)
        return 'W';
    if (colour & 0x2000000UL)
        return 'T';
    if (colour & 0x10000000UL)
        return 'A';
    if (colour & 0x4000000UL)
        return 'B';
    if (colour & 0x20000000UL)
        return 'N';
    switch (colour & 0xFFFFFF) {
    case 0: return 'S';
    case 1: return 'D';
    case 4: return 'M';
    case 6: return 'F';
    case 10: case 11: case 16: case 20: case 21: case 22: return 'B';
    case 13: return 'H';
    case 128: case 129: case 130: case 131: return 'L';
    case 2: case 3: case 7: case 9: case 14: case 17: case 18: case 19: case 23: case 24: return 'T';
    default: return 0;
    }
}

void create_brushes(ToolBar* set)
{
    set->face_brush = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    set->highlight_brush = CreateSolidBrush(GetSysColor(COLOR_BTNHIGHLIGHT));
    set->shadow_brush = CreateSolidBrush(GetSysColor(COLOR_BTNSHADOW));
    // The checked pattern in the highlight and face colours (its set bits are highlight).
    if (HBITMAP pattern = LoadBitmapA(set->module, MAKEINTRESOURCEA(kCheckedBitmap))) {
        set->checked_bitmap = filled_bitmap(8, 8, GetSysColor(COLOR_BTNFACE));
        HDC source = CreateCompatibleDC(nullptr);
        HDC target = CreateCompatibleDC(nullptr);
        HGDIOBJ sold = SelectObject(source, pattern);
        HGDIOBJ told = SelectObject(target, set->checked_bitmap);
        SetTextColor(target, GetSysColor(COLOR_BTNFACE));
        SetBkColor(target, GetSysColor(COLOR_BTNHIGHLIGHT));
        BitBlt(target, 0, 0, 8, 8, source, 0, 0, SRCCOPY);
        SelectObject(source, sold);
        SelectObject(target, told);
        DeleteDC(source);
        DeleteDC(target);
        DeleteObject(pattern);
    }
    set->checked_brush = set->checked_bitmap ? CreatePatternBrush(set->checked_bitmap)
                                             : CreateSolidBrush(GetSysColor(COLOR_BTNHIGHLIGHT));
    set->hatch_bitmap = LoadBitmapA(set->module, MAKEINTRESOURCEA(kHatchBitmap));
    set->hatch_brush = set->hatch_bitmap ? CreatePatternBrush(set->hatch_bitmap) : CreateHatchBrush(HS_BDIAGONAL, 0);
    int inside = std::max(set->frame_width - set->border_width, 1);
    set->frame_pen = CreatePen(PS_INSIDEFRAME, inside, GetSysColor(COLOR_WINDOWFRAME));
    set->border_pen = CreatePen(PS_SOLID, set->border_width, GetSysColor(COLOR_WINDOWFRAME));
    set->caption_font = small_font(13 - 2 * set->border_width);
    LOGFONTA control{};
    control.lfHeight = 13;
    control.lfWeight = FW_BOLD;
    strcpy(control.lfFaceName, "MS Sans Serif");
    set->control_font = shCreateFontIndirect(&control);
    set->tooltip = CreateWindowExA(0, QW_TOOLTIP_CLASS, "", WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0, set->frame,
                                   nullptr, set->module, nullptr);
    if (set->tooltip)
        SendMessageA(set->tooltip, TTM_ACTIVATE, (set->flags & QWTB_TIPSMODE) ? TRUE : FALSE, 0);
}

void delete_brushes(ToolBar* set)
{
    delete_object(set->face_brush);
    delete_object(set->highlight_brush);
    delete_object(set->shadow_brush);
    delete_object(set->checked_brush);
    delete_object(set->checked_bitmap);
    delete_object(set->hatch_brush);
    delete_object(set->hatch_bitmap);
    delete_object(set->frame_pen);
    delete_object(set->border_pen);
    delete_object(set->caption_font);
    delete_object(set->control_font);
    delete_object(set->text_font);
    if (set->tooltip)
        DestroyWindow(set->tooltip);
    set->tooltip = nullptr;
}

void build_faces(ToolBar* set)
{
    delete_faces(set);
    const Metrics& m = set->m;
    set->face_up = face_bitmap(m.button_width, m.button_height, false);
    set->face_down = face_bitmap(m.button_width, m.button_height, true);
    set->drop_up = face_bitmap(m.drop_width, m.drop_height, false);
    set->drop_down = face_bitmap(m.drop_width, m.drop_height, true);
    set->glyph_size = {6, 4};
    set->glyph_pos = {(m.drop_width - set->glyph_size.cx) / 2,
                      (m.button_height - set->glyph_size.cy) / 2 + 2 * set->border_width};
}

void delete_faces(ToolBar* set)
{
    delete_object(set->face_up);
    delete_object(set->face_down);
    delete_object(set->drop_up);
    delete_object(set->drop_down);
    delete_object(set->glyph);
}

HBITMAP load_picture(ToolBar* set, int id, HWND owner)
{
    if (id == QWTI_SEPARATOR_ID || id <= 0)
        return nullptr;
    int resource = 0;
    if (owner)
        resource = static_cast<int>(SendMessageA(owner, kAskPicture, 18, id)) & 0xFFFF;
    if (!resource)
        resource = FN_ToolItemMap(id);
    auto bitmap = static_cast<HBITMAP>(
        LoadImageA(set->module, MAKEINTRESOURCEA(resource), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    if (bitmap) {
        shBitmapColorMap3D(set->context, set->pool, bitmap);
        return bitmap;
    }
    auto icon = static_cast<HICON>(LoadImageA(set->module, MAKEINTRESOURCEA(id), IMAGE_ICON, 16, 16, 0));
    if (!icon)
        return nullptr;
    bitmap = filled_bitmap(16, 16, GetSysColor(COLOR_BTNFACE));
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    DrawIconEx(dc, 0, 0, icon, 16, 16, 0, nullptr, DI_NORMAL);
    SelectObject(dc, old);
    DeleteDC(dc);
    DestroyIcon(icon);
    return bitmap;
}

void repaint_item(ToolBar* set, ToolItem* item, int state, HWND window)
{
    item->state = static_cast<WORD>(state);
    if (item->control && item->drop_shown)
        EnableWindow(item->control, (state & QWTIS_DISABLED) ? FALSE : TRUE);
    if (!window)
        return;
    HDC dc = GetDC(window);
    FN_ToolBarPaintItem(set, item, dc, nullptr, nullptr);
    ReleaseDC(window, dc);
}

}  // namespace qw::controls::toolbar

extern "C" {

int QWAPI FN_ToolItemMap(int id)
{
    for (const PictureRow& row : kPictureMap)
        if (row.id == id)
            return row.bitmap;
    return id & 0xFFFF;
}

void QWAPI FN_ToolItemLoad(ToolBar* set, ToolItem* item, int id)
{
    if (!set || !item)
        return;
    release_picture(set, item, false);
    ToolGroup* g = set->pressed_group >= 0 ? find_group(set, set->pressed_group) : nullptr;
    if (set->cursor >= 0 && set->cursor < set->groups.count)
        g = set->groups.at(set->cursor);
    item->picture = load_picture(set, id, g ? g->owner : nullptr);
}

void QWAPI FN_ToolBarSetFont(ToolBar* set, const char* face, int height, HBITMAP sample_bitmap, const char* sample_text)
{
    if (!set)
        return;
    LOGFONTA font{};
    font.lfHeight = height ? height : six_points();
    strncpy(font.lfFaceName, face && *face ? face : "Small Fonts", LF_FACESIZE - 1);
    if (set->text_font)
        DeleteObject(set->text_font);
    set->text_font = shCreateFontIndirect(&font);
    // The sample caption without its ampersands, with a blank before and after.
    char sample[300];
    const char* text = sample_text ? sample_text : kSampleText;
    int n = 0;
    sample[n++] = ' ';
    for (const char* p = text; *p && n < static_cast<int>(sizeof sample) - 2; ++p)
        if (*p != '&')
            sample[n++] = *p;
    sample[n++] = ' ';
    sample[n] = 0;
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, set->text_font);
    SIZE extent{};
    GetTextExtentPoint32A(dc, sample, n, &extent);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    set->m.sample_text = extent;
    HBITMAP bitmap = sample_bitmap;
    bool loaded = false;
    if (!bitmap) {
        bitmap = LoadBitmapA(set->module, MAKEINTRESOURCEA(kSampleBitmap));
        loaded = true;
    }
    BITMAP info{};
    if (bitmap && GetObjectA(bitmap, sizeof info, &info))
        set->m.sample_picture = {info.bmWidth, info.bmHeight};
    else
        set->m.sample_picture = {16, 16};
    if (loaded && bitmap)
        DeleteObject(bitmap);
    compute_metrics(set);
    build_faces(set);
    relayout(set);
}

void QWAPI FN_ToolBarPaintItem(ToolBar* set, ToolItem* item, HDC dc, HDC, HDC)
{
    if (!set || !item || !dc || !item->visible || item->id == QWTI_SEPARATOR_ID)
        return;
    if (item->kind == QWTI_CONTROL && item->drop_shown)
        return;
    const Metrics& m = set->m;
    int x = item->rect.left, y = item->rect.top;
    int w = m.button_width, h = m.button_height;
    Look look = item_look(item);
    bool pressed = look == kDown || look == kChecked;
    int push = pressed ? 1 : 0;
    HBITMAP picture = item->picture;
    if (pressed && item->down_picture && !(set->flags & QWTB_TEXTMODE))
        picture = item->down_picture;
    blit(dc, x, y, w, h, pressed ? set->face_down : set->face_up, 0, 0, SRCCOPY);
    bool embossed = look == kDisabled || look == kGreyed;
    bool patterned = look == kChecked || look == kIndeterminate;
    HBITMAP mask = embossed || patterned ? picture_mask(m, picture, w, h) : nullptr;
    if (!embossed && picture) {
        int px = x + m.picture_x + push, py = y + m.picture_y + push;
        unsigned long transparency = picture == item->down_picture ? item->down_transparency : item->transparency;
        if (transparency & 0x20000000UL) {
            // Drawn onto a face-filled copy first, so the transparent colour shows the face.
            HBITMAP copy = filled_bitmap(m.picture_width, m.picture_height, GetSysColor(COLOR_BTNFACE));
            HDC cdc = CreateCompatibleDC(dc);
            HGDIOBJ old = SelectObject(cdc, copy);
            osDrawTransparentBitmap(cdc, picture, 0, 0, transparency & 0xFFFFFF);
            BitBlt(dc, px, py, m.picture_width, m.picture_height, cdc, 0, 0, SRCCOPY);
            SelectObject(cdc, old);
            DeleteDC(cdc);
            DeleteObject(copy);
        } else {
            blit(dc, px, py, m.picture_width, m.picture_height, picture, 0, 0, SRCCOPY);
        }
    }
    if (look == kHot && !(item->state & QWTIS_DROPDOWN)) {
        RECT r = {x, y, x + w, y + h};
        osDrawEdge3D(dc, &r, OS_EDGE_RAISEDINNER, OS_SIDE_ALL);
    }
    if (mask) {
        HDC mdc = CreateCompatibleDC(dc);
        HGDIOBJ mold = SelectObject(mdc, mask);
        COLORREF text = SetTextColor(dc, RGB(0, 0, 0));
        COLORREF back = SetBkColor(dc, RGB(255, 255, 255));
        if (embossed) {
            HGDIOBJ bold = SelectObject(dc, set->highlight_brush);
            BitBlt(dc, x + 3, y + 3, w - 4, h - 4, mdc, 2, 2, kRopEmboss);
            SelectObject(dc, set->shadow_brush);
            BitBlt(dc, x + 2, y + 2, w - 4, h - 4, mdc, 2, 2, kRopEmboss);
            SelectObject(dc, bold);
        } else {
            // The pattern over the background, shifted with the picture so the picture stays.
            HBITMAP shifted = CreateBitmap(w, h, 1, 1, nullptr);
            HDC sdc = CreateCompatibleDC(dc);
            HGDIOBJ sold = SelectObject(sdc, shifted);
            PatBlt(sdc, 0, 0, w, h, WHITENESS);
            BitBlt(sdc, push, push, w - push, h - push, mdc, 0, 0, SRCCOPY);
            HGDIOBJ bold = SelectObject(dc, set->checked_brush);
            SetBrushOrgEx(dc, x, y, nullptr);
            BitBlt(dc, x + 2, y + 2, w - 4, h - 4, sdc, 2, 2, kRopPattern);
            SelectObject(dc, bold);
            SelectObject(sdc, sold);
            DeleteDC(sdc);
            DeleteObject(shifted);
        }
        SetTextColor(dc, text);
        SetBkColor(dc, back);
        SelectObject(mdc, mold);
        DeleteDC(mdc);
        DeleteObject(mask);
    }
    draw_caption(set, dc, item, x, y, push, embossed);
    if (item_is_wide(item)) {
        bool disabled = look == kDisabled || look == kGreyed;
        if (item->drop_shown) {
            bool down = (item->state & QWTIS_DROPDOWN) != 0;
            int dx = x + w;
            blit(dc, dx, y, m.drop_width, m.drop_height, down ? set->drop_down : set->drop_up, 0, 0, SRCCOPY);
            int dp = down ? 1 : 0;
            draw_arrow(dc, dx + set->glyph_pos.x + dp, y + set->glyph_pos.y + dp, disabled);
            if ((item->state & QWTIS_HOT) && !disabled) {
                RECT r = {dx, y, dx + m.drop_width, y + m.drop_height};
                osDrawEdge3D(dc, &r, OS_EDGE_RAISEDINNER, OS_SIDE_ALL);
            }
        } else {
            draw_arrow(dc, x + m.picture_x + m.picture_width - 3 + push, y + m.picture_y + m.picture_height - 5 + push,
                       disabled);
        }
    }
}

void QWAPI FN_ToolBarPaint(HWND window, HDC dc, int shift)
{
    ToolBar* set = window_set(window);
    PoolList<ToolGroup>* list = window_groups(window);
    if (!set || !list)
        return;
    RECT client;
    GetClientRect(window, &client);
    if (!shift)
        FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    bool old_look = !osNewShell;
    HotItem& hot = hot_item();
    bool hot_here = false;
    for (int i = list->count - 1; i >= 0; --i) {
        ToolGroup* g = list->at(i);
        if (g == hot.group)
            hot_here = true;
        if (g->slot->alignment == QWTB_ALIGN_FLOAT)
            continue;
        RECT r = g->slot->docked;
        if (old_look)
            osDrawEdge2D(dc, &r, COLOR_WINDOWFRAME, OS_DRAW_SYSCOLOR | OS_SIDE_ALL);
        else
            osDrawEdge3D(dc, &r, OS_EDGE_RAISEDINNER, OS_SIDE_ALL | OS_EDGE_MIDDLE);
    }
    if (!hot_here && hot.window == window)
        hot = {};
    UINT border = 0;
    bool border_chosen = false;
    const Metrics& m = set->m;
    for (ToolGroup* g : *list) {
        int alignment = g->slot->alignment;
        bool floating = alignment == QWTB_ALIGN_FLOAT;
        if (!floating && (g->flags & QWTG_LAYOUTPENDING))
            layout_side(set, window, shift);
        if (!border_chosen) {
            border_chosen = true;
            switch (alignment) {
            case QWTB_ALIGN_TOP: border = old_look ? OS_SIDE_BOTTOM : OS_SIDE_TOP; break;
            case QWTB_ALIGN_BOTTOM: border = old_look ? OS_SIDE_TOP : OS_SIDE_BOTTOM; break;
            case QWTB_ALIGN_LEFT: border = old_look ? OS_SIDE_RIGHT : OS_SIDE_TOP | OS_SIDE_BOTTOM; break;
            case QWTB_ALIGN_RIGHT: border = old_look ? OS_SIDE_LEFT : OS_SIDE_TOP | OS_SIDE_BOTTOM; break;
            default: border = 0; break;
            }
        }
        const RECT& r = g->slot->docked;
        if (!floating) {
            if (alignment == QWTB_ALIGN_TOP || alignment == QWTB_ALIGN_BOTTOM) {
                int top = r.top + m.inset + 1 + (r.top == 0 ? 1 : 0);
                int bottom = r.bottom - 2 * m.inset;
                RECT a = {r.left + m.inset + 3, top, r.left + m.inset + 6, bottom};
                RECT b = {a.right, top, a.right + 2, bottom};
                osDrawEdge3D(dc, &a, OS_EDGE_RAISEDINNER, OS_SIDE_ALL);
                osDrawEdge3D(dc, &b, OS_EDGE_RAISEDINNER, OS_SIDE_ALL);
            } else {
                int left = r.left + m.inset + 1, right = r.right - 2 * m.inset;
                RECT a = {left, r.top + m.inset + 4, right, r.top + m.inset + 7};
                RECT b = {left, a.bottom, right, a.bottom + 3};
                osDrawEdge3D(dc, &a, OS_EDGE_RAISEDINNER, OS_SIDE_ALL);
                osDrawEdge3D(dc, &b, OS_EDGE_RAISEDINNER, OS_SIDE_ALL);
            }
        }
        bool drawn_button = false;
        int previous_top = -1;
        int separators = 0;
        RECT run{};
        bool vertical = alignment == QWTB_ALIGN_LEFT || alignment == QWTB_ALIGN_RIGHT;
        for (ToolItem* item : g->items) {
            if (!item->visible || item->parent_dropdown)
                continue;
            if (floating && previous_top >= 0 && item->rect.top != previous_top) {
                int ly = item->rect.top - 4;
                RECT line = {r.left, ly, r.right, ly + 1};
                FillRect(dc, &line, GetSysColorBrush(COLOR_BTNSHADOW));
                OffsetRect(&line, 0, 1);
                FillRect(dc, &line, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
            }
            previous_top = item->rect.top;
            if (item->id == QWTI_SEPARATOR_ID) {
                if (separators++ == 0)
                    run = {item->rect.left, item->rect.top, item->rect.left, item->rect.top};
                run.right = item->rect.left + item->rect.right;
                run.bottom = item->rect.top + item->rect.bottom;
                continue;
            }
            if (separators && drawn_button && (set->flags & QWTB_TEXTMODE) == 0) {
                if (vertical) {
                    int ly = (run.top + run.bottom) / 2 - 1;
                    RECT line = {item->rect.left, ly, item->rect.left + m.button_width, ly + 1};
                    FillRect(dc, &line, GetSysColorBrush(COLOR_BTNSHADOW));
                    OffsetRect(&line, 0, 1);
                    FillRect(dc, &line, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
                } else {
                    int lx = (run.left + run.right) / 2 - 1;
                    RECT line = {lx, item->rect.top, lx + 1, item->rect.top + m.button_height};
                    FillRect(dc, &line, GetSysColorBrush(COLOR_BTNSHADOW));
                    OffsetRect(&line, 1, 0);
                    FillRect(dc, &line, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
                }
            }
            separators = 0;
            FN_ToolBarPaintItem(set, item, dc, nullptr, nullptr);
            drawn_button = true;
        }
        if (hot.group == g && hot.item) {
            hot.item->state &= ~QWTIS_HOT;
            FN_ToolBarPaintItem(set, hot.item, dc, nullptr, nullptr);
            hot = {};
        }
    }
    if (border && !shift) {
        if (old_look)
            osDrawEdge2D(dc, &client, COLOR_WINDOWFRAME, OS_DRAW_SYSCOLOR | border);
        else
            osDrawEdge3D(dc, &client, OS_EDGE_SUNKENOUTER | OS_EDGE_RAISEDINNER, border);
    }
}

HBITMAP QWAPI FN_ToolItemGetBitmap(ToolBar* set, int id, const char* caption, HBITMAP bitmap)
{
    if (!set)
        return nullptr;
    const Metrics& m = set->m;
    bool down = id != QWTI_SEPARATOR_ID && (id & 1);
    int base = down ? id - 1 : id;
    bool wide = id >= 700 && id <= 819;
    int w = m.button_width + (wide ? m.drop_width : 0), h = m.button_height;
    HBITMAP result = filled_bitmap(w, h, GetSysColor(COLOR_BTNFACE));
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, result);
    blit(dc, 0, 0, m.button_width, h, down ? set->face_down : set->face_up, 0, 0, SRCCOPY);
    HBITMAP picture = bitmap;
    bool given = bitmap != nullptr;
    if (!picture)
        picture = load_picture(set, base, nullptr);
    int push = down ? 1 : 0;
    if (picture)
        blit(dc, m.picture_x + push, m.picture_y + push, m.picture_width, m.picture_height, picture, 0, 0, SRCCOPY);
    if (caption && (set->flags & QWTB_TEXTMODE)) {
        ToolItem temporary{};
        temporary.text = const_cast<char*>(caption);
        draw_caption(set, dc, &temporary, 0, 0, push, false);
    }
    if (wide && given) {
        blit(dc, m.button_width, 0, m.drop_width, h, set->drop_up, 0, 0, SRCCOPY);
        draw_arrow(dc, m.button_width + set->glyph_pos.x, set->glyph_pos.y, false);
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    if (picture)
        DeleteObject(picture);
    return result;
}

void QWAPI FN_ToolItemSetColor(ToolBar* set, HWND owner, int id, unsigned long colour)
{
    if (!set)
        return;
    for (ToolGroup* g : set->groups) {
        if (owner && g->owner != owner)
            continue;
        for (ToolItem* item : g->items) {
            if (item->id != id)
                continue;
            item->colour = colour;
            if (!item->picture)
                item->picture = filled_bitmap(16, 16, GetSysColor(COLOR_BTNFACE));
            HDC dc = CreateCompatibleDC(nullptr);
            HGDIOBJ old = SelectObject(dc, item->picture);
            COLORREF rgb = resolve_colour(colour);
            HBRUSH brush = CreateSolidBrush(rgb);
            RECT swatch = {7, 6, 15, 14};
            FillRect(dc, &swatch, brush);
            DeleteObject(brush);
            if (char letter = colour_letter(colour)) {
                // The letter comes from the letters' string, so a translation can change it.
                char letters[32] = "ABCDFHLMNSTW";
                LoadStringA(set->module, kColourLetters, letters, sizeof letters);
                const char* at = strchr("ABCDFHLMNSTW", letter);
                int index = at ? static_cast<int>(at - "ABCDFHLMNSTW") : 0;
                char text[2] = {index < lstrlenA(letters) ? letters[index] : letter, 0};
                HFONT font = small_font(six_points());
                HGDIOBJ fold = SelectObject(dc, font);
                SetBkMode(dc, TRANSPARENT);
                bool light = GetRValue(rgb) > 128 || GetGValue(rgb) > 128 || GetBValue(rgb) > 128;
                SetTextColor(dc, light ? RGB(0, 0, 0) : RGB(255, 255, 255));
                DrawTextA(dc, text, 1, &swatch, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
                SelectObject(dc, fold);
                DeleteObject(font);
            }
            SelectObject(dc, old);
            DeleteDC(dc);
            if (g->window)
                repaint_item(set, item, item->state, g->window);
        }
    }
}

void QWAPI FN_ToolBarSysColorChange(ToolBar* set)
{
    if (!set)
        return;
    delete_brushes(set);
    create_brushes(set);
    build_faces(set);
    COLORREF now[3] = {GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_BTNHIGHLIGHT)};
    for (ToolGroup* g : set->groups)
        for (ToolItem* item : g->items) {
            if (!item->picture)
                continue;
            if (set->mapped_set)
                shBitmapColorMap(set->context, set->pool, item->picture, set->mapped, now, 3);
            else
                shBitmapColorMap3D(set->context, set->pool, item->picture);
        }
    memcpy(set->mapped, now, sizeof now);
    set->mapped_set = 1;
    for (ToolGroup* g : set->groups)
        if (g->window)
            InvalidateRect(g->window, nullptr, TRUE);
}

void QWAPI FN_ToolItemDrawStock(ToolBar* set, HDC dc, int x, int y, const char* name)
{
    if (!set || !dc || !name)
        return;
    WORD saved = set->flags;
    if (saved & QWTB_TEXTMODE) {
        set->flags &= ~QWTB_TEXTMODE;
        compute_metrics(set);
        build_faces(set);
    }
    HBITMAP picture = nullptr;
    if (strchr(name, '!')) {
        auto hook = controls_hooks().rows().bitmap_id;
        WORD id = hook ? hook(name) : 0xFFFF;
        if (id != 0xFFFF)
            picture = static_cast<HBITMAP>(
                LoadImageA(set->module, MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    } else {
        picture = static_cast<HBITMAP>(LoadImageA(nullptr, name, IMAGE_BITMAP, 0, 0,
                                                  LR_LOADFROMFILE | LR_CREATEDIBSECTION));
    }
    if (picture)
        shBitmapColorMap3D(set->context, set->pool, picture);
    ToolItem item{};
    item.id = 1;
    item.visible = 1;
    item.picture = picture;
    item.rect = {x, y, 0, 0};
    FN_ToolBarPaintItem(set, &item, dc, nullptr, nullptr);
    if (picture)
        DeleteObject(picture);
    if (saved & QWTB_TEXTMODE) {
        set->flags = saved;
        compute_metrics(set);
        build_faces(set);
    }
}

int QWAPI FN_ToolItemListStock(void*, HWND window, UINT message)
{
    auto hook = controls_hooks().rows().bitmap_name;
    int count = 0;
    if (hook && window)
        for (long i = 0;; ++i) {
            const char* name = hook(i);
            if (!name)
                break;
            SendMessageA(window, message, 0, reinterpret_cast<LPARAM>(name));
            ++count;
        }
    return count + 1;
}

}  // extern "C"
