// Drag and drop of controls inside the application (not OLE drag and drop): the script's Drag, a
// control's automatic drag on a button press, the cursor (the drag icon or a no-drop cursor) and
// the feedback while the mouse moves (an outline of the control, the frame of a list view's
// selected items, or a list or tree view's drag image), and the notifications of the windows under
// the cursor (enter, within, leave, drop), which become their drag events.
//
// One drag at a time per session; its state lives in the drag words of the window-layer record.
// The windows that last received a notification and the feedback drawn on the screen are kept for
// the process, which drags one control at a time.
//
// Relies on the records and lookups, the shared resources (cursors), the image lists of controls/
// and the event firing of the windows that receive the notifications.
#include "windows/windowlayer.h"

#include <commctrl.h>
#include <string.h>

#include "controls/controls.h"
#include "interpreter/interpreter.h"
#include "objects/instances/local/local.h"
#include "windows/procedure/window_record.h"

namespace qw::windows {

namespace {

// The drag words of the window-layer record: 1 the dragging window, 2 and 3 the start point on
// the screen, 4 the target window, 5 the flags, 6 and 7 the image's hot spot, 8 the outline pen,
// 9 the cursor showing, 10 the drag cursor, 11 the no-drop cursor, 12 the drag image list, 13 the
// drag region.
enum : long {
    kDefaultArrow = 0x01, // the drag cursor is the stock arrow: no drag icon was given
    kSuspended = 0x02,    // mouse moves do not track the drag
    kDropping = 0x04,     // the drop notification is being sent
    kNoDropShown = 0x08,  // the last cursor chosen was the no-drop cursor
};

// A drag word read and written as the handle it holds.
template <class T>
struct Slot {
    long& word;
    operator T() const { return reinterpret_cast<T>(word); }
    Slot& operator=(T value)
    {
        word = reinterpret_cast<long>(value);
        return *this;
    }
};
Slot<HWND> dragging(FN_RUNTIME_REC* rec) { return {rec->drag1}; }
Slot<HWND> target(FN_RUNTIME_REC* rec) { return {rec->drag4}; }
Slot<HPEN> outline_pen(FN_RUNTIME_REC* rec) { return {rec->drag8}; }
Slot<HCURSOR> drag_cursor(FN_RUNTIME_REC* rec) { return {rec->drag10}; }
Slot<HCURSOR> no_drop_cursor(FN_RUNTIME_REC* rec) { return {rec->drag11}; }
Slot<QWImageList> drag_images(FN_RUNTIME_REC* rec) { return {rec->drag12}; }
Slot<HRGN> drag_region(FN_RUNTIME_REC* rec) { return {rec->drag13}; }
bool flag(const FN_RUNTIME_REC* rec, long bit) { return (rec->drag5 & bit) != 0; }
void set_flag(FN_RUNTIME_REC* rec, long bit, bool on) { rec->drag5 = on ? rec->drag5 | bit : rec->drag5 & ~bit; }

constexpr char kArrow[] = "arrow!", kNoSymbol[] = "nosymbol!";
constexpr unsigned long kDragIconField = 9, kAutoDragField = 10;
constexpr UINT kTopFlags = 0x33;  // no size, no move, no activation, frame changed
constexpr COLORREF kOutlineColour = RGB(128, 128, 128);

// The codes of enter, within, leave and drop: a window's private messages, and the notification
// codes a control's parent gets by the control's kind (none for drawing objects and kind 0).
struct DragCodes {
    UINT code[4];
};
constexpr DragCodes kWindowCodes = {{0x802, 0x804, 0x803, 0x801}};
constexpr DragCodes kNone = {{0, 0, 0, 0}};
constexpr DragCodes kKindCodes[] = {
    kNone,                          // 0
    {{0x13, 0x15, 0x14, 0x12}},     // 1 buttons, pictures, texts, graphs
    {{0xA01, 0xA03, 0xA02, 0xA00}}, // 2 grid controls, data stores
    {{0x15, 0x17, 0x16, 0x14}},     // 3 drop-down lists
    {{0x60E, 0x610, 0x60F, 0x60D}}, // 4 edits
    {{0x11, 0x13, 0x12, 0x10}},     // 5 list boxes
    {{0x16, 0x18, 0x17, 0x15}},     // 6 scroll bars, trackbars
    {{0x1A, 0x1C, 0x1B, 0x19}},     // 7 user objects
    kNone,                          // 8 drawing objects
    {{0x20, 0x21, 0x22, 0x23}},     // 9 OLE controls
    {{0x5B, 0x5D, 0x5C, 0x5A}},     // 10 tabs
    {{0x5B, 0x5D, 0x5C, 0x5A}},     // 11 rich text
    {{0x5B, 0x5D, 0x5C, 0x5A}},     // 12 list views
    {{0x5B, 0x5D, 0x5C, 0x5A}},     // 13 tree views
    {{0x5B, 0x5D, 0x5C, 0x5A}},     // 14 progress bars
};
enum { kEnter = 0, kWithin = 1, kLeave = 2, kDrop = 3 };

// The classes whose automatic-drag field starts a drag on a button press.
constexpr unsigned short kAutoDragClasses[] = {
    FN_CLASS_USER_OBJECT,      FN_CLASS_GRID_CONTROL,   FN_CLASS_PICTURE,        FN_CLASS_STATIC_TEXT,
    FN_CLASS_CHECK_BOX,        FN_CLASS_COMMAND_BUTTON, FN_CLASS_DROPDOWN_LIST,  FN_CLASS_DROPDOWN_PICTURE_LIST,
    FN_CLASS_GRAPH,            FN_CLASS_GROUP_BOX,      FN_CLASS_HPROGRESS_BAR,  FN_CLASS_VPROGRESS_BAR,
    FN_CLASS_HSCROLL_BAR,      FN_CLASS_VSCROLL_BAR,    FN_CLASS_HTRACKBAR,      FN_CLASS_VTRACKBAR,
    FN_CLASS_LIST_BOX,         FN_CLASS_PICTURE_LIST_BOX, FN_CLASS_LIST_VIEW,    FN_CLASS_MULTILINE_EDIT,
    FN_CLASS_OLE_CONTROL,      FN_CLASS_OLE_CUSTOM_CONTROL, FN_CLASS_RADIO_BUTTON, FN_CLASS_RICH_TEXT_EDIT,
    FN_CLASS_SINGLE_LINE_EDIT, FN_CLASS_STATIC_HYPERLINK, FN_CLASS_TAB,          FN_CLASS_TREE_VIEW,
    FN_CLASS_EDIT_MASK,        FN_CLASS_PICTURE_BUTTON, FN_CLASS_PICTURE_HYPERLINK};

unsigned short code_of(const CTLDATA* r) { return static_cast<unsigned short>(r->class_code & 0xFFFF); }

// ---- what the process remembers

HWND g_last_receiver = nullptr;     // the window that last received a notification
HWND g_previous_receiver = nullptr; // the one before it
bool g_cleaning = false;            // a cleanup is releasing the capture

// The feedback drawn on the screen: the top-level window it is drawn in, the outline rectangle
// (that window's client coordinates) and the mouse position it was drawn for (screen).
struct Feedback {
    HWND window = nullptr;
    bool shown = false;
    RECT outline = {};
    POINT mouse = {};
};
Feedback g_feedback;

FN_RUNTIME_REC* record_of_window(HWND window) { return window ? FN_RtRecFromHwnd(window) : nullptr; }

// The nearest ancestor (or the window) whose class name starts with "FNWN".
HWND top_level(HWND window)
{
    for (HWND w = window; w; w = GetParent(w)) {
        char name[8] = "";
        if (GetClassNameA(w, name, sizeof name) && strncmp(name, "FNWN", 4) == 0)
            return w;
    }
    return window ? GetAncestor(window, GA_ROOT) : nullptr;
}

bool same_process(HWND window)
{
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    return process == GetCurrentProcessId();
}

// The nearest window of the process (the window or an ancestor) that has a control record.
HWND with_record(HWND window)
{
    if (!window || !same_process(window))
        return nullptr;
    for (HWND w = window; w; w = GetParent(w))
        if (FN_CtlFromHwnd(w))
            return w;
    return nullptr;
}

void release_cursor(obthis* s, HCURSOR cursor, bool shared)
{
    if (!cursor)
        return;
    if (shared)
        FN_ResRelease(s, cursor);
    else
        DestroyIcon(cursor);
}

// ---- feedback

HDC feedback_dc(HWND window) { return GetDCEx(window, nullptr, DCX_CLIPSIBLINGS | DCX_CACHE); }

// The outline or the region drawn once (XOR: a second drawing takes it away).
void draw_frame(FN_RUNTIME_REC* rec, HWND window, const RECT& box)
{
    HDC dc = feedback_dc(window);
    if (!dc)
        return;
    if (HRGN region = drag_region(rec)) {
        const int saved = SaveDC(dc);
        SetROP2(dc, R2_XORPEN);
        HRGN moved = CreateRectRgn(0, 0, 0, 0);
        CombineRgn(moved, region, nullptr, RGN_COPY);
        OffsetRgn(moved, box.left, box.top);
        SetBrushOrgEx(dc, box.left, box.top, nullptr);
        HBRUSH brush = rec->pattern_brush ? rec->pattern_brush : static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
        FrameRgn(dc, moved, brush, 1, 1);
        DeleteObject(moved);
        RestoreDC(dc, saved);
    } else if (HPEN pen = outline_pen(rec)) {
        const int rop = SetROP2(dc, R2_XORPEN);
        HGDIOBJ old_pen = SelectObject(dc, pen);
        HGDIOBJ old_brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
        Rectangle(dc, box.left, box.top, box.right, box.bottom);
        SelectObject(dc, old_brush);
        SelectObject(dc, old_pen);
        SetROP2(dc, rop);
    }
    ReleaseDC(window, dc);
}

POINT in_window(HWND window, POINT screen)
{
    RECT box = {};
    GetWindowRect(window, &box);
    return {screen.x - box.left, screen.y - box.top};
}

// The feedback's starting place: the dragged window's rectangle (a region: its origin) in the
// top-level window's client coordinates, and the image drag begun with the cursor merged in.
void init_feedback(FN_RUNTIME_REC* rec, HWND dragged, POINT mouse)
{
    g_feedback = Feedback{};
    g_feedback.window = top_level(dragged);
    g_feedback.mouse = mouse;
    RECT box = {};
    GetWindowRect(dragged, &box);
    MapWindowPoints(nullptr, g_feedback.window, reinterpret_cast<POINT*>(&box), 2);
    if (drag_region(rec)) {
        // A region is in the dragged window's client coordinates: its origin is what moves.
        POINT origin = {0, 0};
        MapWindowPoints(dragged, g_feedback.window, &origin, 1);
        box = {origin.x, origin.y, origin.x, origin.y};
    }
    g_feedback.outline = box;
    if (QWImageList images = drag_images(rec)) {
        QWImageList_BeginDrag(images, 0, rec->drag6, rec->drag7);
        HCURSOR cursor = GetCursor();
        ICONINFO info = {};
        if (cursor && GetIconInfo(cursor, &info)) {
            const int cx = GetSystemMetrics(SM_CXCURSOR), cy = GetSystemMetrics(SM_CYCURSOR);
            if (QWImageList merged = QWImageList_Create(cx, cy, ILC_MASK | ILC_COLOR32, 1, 0)) {
                QWImageList_ReplaceIcon(merged, -1, cursor);
                QWImageList_SetDragCursorImage(merged, 0, static_cast<int>(info.xHotspot), static_cast<int>(info.yHotspot));
                QWImageList_Destroy(merged);
            }
            if (info.hbmMask)
                DeleteObject(info.hbmMask);
            if (info.hbmColor)
                DeleteObject(info.hbmColor);
        }
    }
}

void show_feedback(FN_RUNTIME_REC* rec, POINT mouse)
{
    if (g_feedback.shown || !g_feedback.window)
        return;
    if (drag_images(rec)) {
        ShowCursor(FALSE);
        UpdateWindow(g_feedback.window);
        const POINT at = in_window(g_feedback.window, mouse);
        QWImageList_DragEnter(g_feedback.window, at.x, at.y);
    } else {
        OffsetRect(&g_feedback.outline, mouse.x - g_feedback.mouse.x, mouse.y - g_feedback.mouse.y);
        draw_frame(rec, g_feedback.window, g_feedback.outline);
    }
    g_feedback.mouse = mouse;
    g_feedback.shown = true;
}

void hide_feedback(FN_RUNTIME_REC* rec)
{
    if (!g_feedback.shown)
        return;
    if (drag_images(rec)) {
        QWImageList_DragLeave(g_feedback.window);
        ShowCursor(TRUE);
    } else {
        draw_frame(rec, g_feedback.window, g_feedback.outline);
    }
    g_feedback.shown = false;
}

// The feedback follows the mouse; into another top-level window it is taken away from the old one
// first (its coordinates follow).
void move_feedback(FN_RUNTIME_REC* rec, HWND under, POINT mouse)
{
    HWND top = under ? top_level(under) : g_feedback.window;
    if (top && top != g_feedback.window) {
        hide_feedback(rec);
        MapWindowPoints(g_feedback.window, top, reinterpret_cast<POINT*>(&g_feedback.outline), 2);
        g_feedback.window = top;
        show_feedback(rec, mouse);
        return;
    }
    if (!g_feedback.shown) {
        show_feedback(rec, mouse);
        return;
    }
    if (drag_images(rec)) {
        const POINT at = in_window(g_feedback.window, mouse);
        QWImageList_DragMove(at.x, at.y);
    } else {
        draw_frame(rec, g_feedback.window, g_feedback.outline);
        OffsetRect(&g_feedback.outline, mouse.x - g_feedback.mouse.x, mouse.y - g_feedback.mouse.y);
        draw_frame(rec, g_feedback.window, g_feedback.outline);
    }
    g_feedback.mouse = mouse;
}

void end_feedback(FN_RUNTIME_REC* rec)
{
    hide_feedback(rec);
    if (drag_images(rec))
        QWImageList_EndDrag();
    g_feedback = Feedback{};
}

// ---- the list and tree views' own feedback

// Two or more selected items: the frame of their joined icon and label areas (the list view's
// client coordinates); fewer: the focused item's drag image.
void list_view_feedback(FN_RUNTIME_REC* rec, HWND list, POINT mouse)
{
    const LRESULT focused = SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED);
    if (focused < 0)
        return;
    if (SendMessageA(list, LVM_GETSELECTEDCOUNT, 0, 0) < 2) {
        POINT origin = {};
        auto images = reinterpret_cast<QWImageList>(
            SendMessageA(list, LVM_CREATEDRAGIMAGE, static_cast<WPARAM>(focused), reinterpret_cast<LPARAM>(&origin)));
        if (images) {
            drag_images(rec) = images;
            rec->drag6 = mouse.x - origin.x;
            rec->drag7 = mouse.y - origin.y;
        }
        return;
    }
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    for (LRESULT k = SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED); k >= 0;
         k = SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(k), LVNI_SELECTED)) {
        for (int part : {LVIR_ICON, LVIR_LABEL}) {
            RECT box = {};
            box.left = part;
            if (!SendMessageA(list, LVM_GETITEMRECT, static_cast<WPARAM>(k), reinterpret_cast<LPARAM>(&box)))
                continue;
            HRGN piece = CreateRectRgnIndirect(&box);
            CombineRgn(region, region, piece, RGN_OR);
            DeleteObject(piece);
        }
    }
    drag_region(rec) = region;
}

void tree_view_feedback(FN_RUNTIME_REC* rec, HWND tree, POINT mouse)
{
    const auto item = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
    if (!item)
        return;
    auto images = reinterpret_cast<QWImageList>(SendMessageA(tree, TVM_CREATEDRAGIMAGE, 0, reinterpret_cast<LPARAM>(item)));
    if (!images)
        return;
    RECT text = {};
    memcpy(&text, &item, sizeof item);  // the item goes in, its text rectangle comes out
    SendMessageA(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&text));
    int cx = 0, cy = 0;
    QWImageList_GetIconSize(images, &cx, &cy);
    drag_images(rec) = images;
    rec->drag6 = mouse.x - (text.left - cx);
    rec->drag7 = mouse.y - text.top;
}

// ---- cursors

// 0: over the client area of a window of the process with a record (the drag cursor); 1: the
// no-drop cursor. The window with the record is handed out.
long choose_cursor(FN_RUNTIME_REC* rec, POINT screen, HWND* found)
{
    HWND under = WindowFromPoint(screen);
    HWND w = with_record(under);
    if (found)
        *found = w;
    long result = 1;
    if (w) {
        const LRESULT hit = DefWindowProcA(w, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
        const bool control = !FN_WndRecord(FN_CtlFromHwnd(w));
        if (hit == HTCLIENT || IsIconic(w) || (control && hit == HTNOWHERE))
            result = 0;
    }
    SetCursor(result ? no_drop_cursor(rec) : drag_cursor(rec));
    return result;
}

// The drag cursor of a control: its drag icon (field 9) as a private copy, else the shared stock
// arrow with the default flag.
HCURSOR make_cursor(obthis* s, HWND window, const char* name, long* default_arrow)
{
    *default_arrow = 0;
    if (name && *name) {
        if (HICON loaded = FN_ResLoad(s, window, name)) {
            HICON copy = FN_ResCopyIcon(s, nullptr, loaded);
            FN_ResRelease(s, loaded);
            if (copy)
                return copy;
        }
    }
    *default_arrow = 1;
    return FN_ResCursorGet(s, window, kArrow);
}

// A notification to a window (its private message) or a control's parent (WM_COMMAND).
// While a drag notification is handled (its event script runs) the drag is not tracked: a move
// reaching the dragged window from a loop the script runs (a message box, Yield) would send
// notifications in the middle of the one being handled, or end the drag under the drop.
class TrackingSuspended {
public:
    explicit TrackingSuspended(FN_RUNTIME_REC* rec) : rec_(rec), was_(rec && flag(rec, kSuspended))
    {
        if (rec_)
            set_flag(rec_, kSuspended, true);
    }
    ~TrackingSuspended()
    {
        if (rec_)
            set_flag(rec_, kSuspended, was_);
    }
    TrackingSuspended(const TrackingSuspended&) = delete;
    TrackingSuspended& operator=(const TrackingSuspended&) = delete;

private:
    FN_RUNTIME_REC* rec_;
    bool was_;
};

bool send_notification(HWND window, CTLDATA* r, int which)
{
    if (!window || !IsWindow(window) || !r)
        return false;
    TrackingSuspended suspended(record_of_window(window));
    if (code_of(r) == FN_CLASS_WINDOW) {
        SendMessageA(window, kWindowCodes.code[which], 0, 0);
        return true;
    }
    const long kind = r->kind;
    if (kind < 0 || kind >= static_cast<long>(sizeof kKindCodes / sizeof kKindCodes[0]))
        return false;
    const UINT code = kKindCodes[kind].code[which];
    if (!code)
        return false;
    SendMessageA(GetParent(window), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window), code), reinterpret_cast<LPARAM>(window));
    return true;
}

void clear(FN_RUNTIME_REC* rec)
{
    dragging(rec) = nullptr;
    target(rec) = nullptr;
}

}  // namespace

}  // namespace qw::windows

using namespace qw::windows;

extern "C" {

long QWAPI FN_DragNotify(HWND window, CTLDATA* r, long index)
{
    if (!r) {
        if (g_last_receiver && g_last_receiver != window)
            send_notification(g_last_receiver, FN_CtlFromHwnd(g_last_receiver), kLeave);
        g_last_receiver = nullptr;
        return 0;
    }
    int which = static_cast<int>(index);
    if (index == -2) {
        g_last_receiver = nullptr;
        which = kEnter;
    } else if (index == -1) {
        if (window == g_last_receiver) {
            which = kWithin;
        } else {
            if (g_last_receiver)
                send_notification(g_last_receiver, FN_CtlFromHwnd(g_last_receiver), kLeave);
            g_last_receiver = nullptr;
            which = kEnter;
        }
    }
    if (which < kEnter || which > kDrop)
        return 0;
    if (!send_notification(window, r, which))
        return 0;
    g_previous_receiver = g_last_receiver;
    g_last_receiver = window;
    return 1;
}

long QWAPI FN_DragCleanup(HWND window)
{
    FN_RUNTIME_REC* rec = record_of_window(window);
    if (!rec || !dragging(rec))
        return -1;
    obthis* s = FN_RtFromHwnd(window);
    if (GetCapture() == dragging(rec)) {
        g_cleaning = true;
        ReleaseCapture();
        g_cleaning = false;
    }
    // What is drawn is taken away once (the no-drop cursor already took it away).
    SetCursor(nullptr);
    end_feedback(rec);
    if (drag_region(rec)) {
        DeleteObject(drag_region(rec));
        drag_region(rec) = nullptr;
    }
    if (outline_pen(rec)) {
        DeleteObject(outline_pen(rec));
        outline_pen(rec) = nullptr;
    }
    if (drag_images(rec)) {
        QWImageList_Destroy(drag_images(rec));
        drag_images(rec) = nullptr;
    }
    release_cursor(s, drag_cursor(rec), flag(rec, kDefaultArrow));
    release_cursor(s, no_drop_cursor(rec), true);
    drag_cursor(rec) = nullptr;
    no_drop_cursor(rec) = nullptr;
    set_flag(rec, kNoDropShown, false);
    return 1;
}

long QWAPI FN_DragBegin(HWND window, POINT* point)
{
    CTLDATA* r = FN_CtlFromHwnd(window);
    FN_RUNTIME_REC* rec = record_of_window(window);
    obthis* s = FN_RtFromHwnd(window);
    if (!r || !rec || !s || !point)
        return -1;
    if (dragging(rec) && GetCapture() != dragging(rec)) {
        FN_DragCleanup(dragging(rec));
        clear(rec);
    }
    if (dragging(rec))
        return -1;
    UpdateWindow(window);
    SetCapture(window);
    dragging(rec) = window;
    target(rec) = window;
    long default_arrow = 0;
    const char* icon = r->object ? static_cast<const char*>(ob_get_ptr_field(s, r->object, kDragIconField)) : nullptr;
    drag_cursor(rec) = make_cursor(s, window, icon, &default_arrow);
    set_flag(rec, kDefaultArrow, default_arrow != 0);
    no_drop_cursor(rec) = FN_ResCursorGet(s, window, kNoSymbol);
    POINT mouse = *point;
    if (code_of(r) == FN_CLASS_LIST_VIEW)
        list_view_feedback(rec, window, mouse);
    else if (code_of(r) == FN_CLASS_TREE_VIEW)
        tree_view_feedback(rec, window, mouse);
    if (!drag_images(rec) && !drag_region(rec))
        outline_pen(rec) = CreatePen(PS_INSIDEFRAME, 2 * GetSystemMetrics(SM_CXBORDER), kOutlineColour);
    POINT screen = mouse;
    ClientToScreen(window, &screen);
    rec->drag2 = screen.x;
    rec->drag3 = screen.y;
    set_flag(rec, kNoDropShown, choose_cursor(rec, screen, nullptr) != 0);
    if (default_arrow) {
        SetWindowPos(top_level(window), nullptr, 0, 0, 0, 0, kTopFlags);
        init_feedback(rec, window, screen);
        if (!flag(rec, kNoDropShown))
            show_feedback(rec, screen);
    } else {
        HCURSOR arrow = FN_ResCursorGet(s, window, kArrow);
        HCURSOR previous = SetCursor(arrow);
        init_feedback(rec, window, screen);
        SetCursor(previous);
        FN_ResRelease(s, arrow);
    }
    FN_DragNotify(window, r, -2);
    return 1;
}

long QWAPI FN_DragTrack(HWND window, POINT* point)
{
    FN_RUNTIME_REC* rec = record_of_window(window);
    if (!rec || !dragging(rec) || flag(rec, kSuspended) || !point) {
        if (rec)
            set_flag(rec, kNoDropShown, false);
        return 0;
    }
    if (GetCapture() != dragging(rec) || window != dragging(rec)) {
        FN_DragCleanup(dragging(rec));
        clear(rec);
        return 1;
    }
    POINT screen = *point;
    ClientToScreen(window, &screen);
    HWND found = nullptr;
    const bool was_no_drop = flag(rec, kNoDropShown);
    const bool no_drop = choose_cursor(rec, screen, &found) != 0;
    if (flag(rec, kDefaultArrow)) {
        if (!no_drop)
            move_feedback(rec, found, screen);  // moves, or shows after the no-drop cursor
        else if (!was_no_drop)
            hide_feedback(rec);
    }
    set_flag(rec, kNoDropShown, no_drop);
    HWND receiver = found ? found : WindowFromPoint(screen);
    if (FN_DragNotify(receiver, found ? FN_CtlFromHwnd(found) : nullptr, -1))
        target(rec) = found;
    return 1;
}

long QWAPI FN_DragDrop(HWND window)
{
    FN_RUNTIME_REC* rec = record_of_window(window);
    if (!rec || !dragging(rec) || flag(rec, kDropping))
        return -1;
    FN_DragCleanup(dragging(rec));
    if (HWND to = target(rec)) {
        set_flag(rec, kDropping, true);
        FN_DragNotify(to, FN_CtlFromHwnd(to), kDrop);
        set_flag(rec, kDropping, false);
    }
    // The drag state stays readable while the drop's events run (DraggedObject, the list view's
    // move of its selection).
    clear(rec);
    return 1;
}

void QWAPI FN_DragCheckCapture(HWND window)
{
    FN_RUNTIME_REC* rec = record_of_window(window);
    if (g_cleaning || !rec || !dragging(rec) || GetCapture() == dragging(rec))
        return;
    FN_DragCleanup(dragging(rec));
    clear(rec);
}

void QWAPI FN_DragAbort(HWND window)
{
    FN_RUNTIME_REC* rec = record_of_window(window);
    if (!rec || !dragging(rec))
        return;
    FN_DragCleanup(dragging(rec));
    clear(rec);
}

long QWAPI FN_DragAutoCheck(HWND window)
{
    FN_RUNTIME_REC* rec = record_of_window(window);
    if (rec && dragging(rec) && !flag(rec, kSuspended))
        return 1;
    CTLDATA* r = FN_CtlFromHwnd(window);
    if (!r || !r->object || !r->session)
        return 0;
    for (unsigned short code : kAutoDragClasses)
        if (code == code_of(r))
            return ob_get_int_field(r->session, r->object, kAutoDragField);
    return 0;
}

void QWAPI FN_DragCursorRefresh(HWND window, long default_arrow)
{
    FN_RUNTIME_REC* rec = record_of_window(window);
    if (!rec || !dragging(rec))
        return;
    if (flag(rec, kDefaultArrow) && !default_arrow)
        hide_feedback(rec);
    set_flag(rec, kDefaultArrow, default_arrow != 0);
    POINT at = {};
    GetCursorPos(&at);
    set_flag(rec, kNoDropShown, choose_cursor(rec, at, nullptr) != 0);
}

HCURSOR QWAPI FN_DragMakeCursor(obthis* s, HWND window, const char* name, long* default_arrow)
{
    long ignored = 0;
    return s ? make_cursor(s, window, name, default_arrow ? default_arrow : &ignored) : nullptr;
}

void QWAPI FN_DragIconChanged(obthis* s, CTLDATA* r)
{
    FN_RUNTIME_REC* rec = record_of(s);
    if (!rec || !r || !dragging(rec) || !r->object)
        return;
    release_cursor(s, drag_cursor(rec), flag(rec, kDefaultArrow));
    long default_arrow = 0;
    drag_cursor(rec) = make_cursor(s, dragging(rec), static_cast<const char*>(ob_get_ptr_field(s, r->object, kDragIconField)),
                                   &default_arrow);
    FN_DragCursorRefresh(dragging(rec), default_arrow);
}

HWND QWAPI FN_DragSource(obthis* s)
{
    FN_RUNTIME_REC* rec = record_of(s);
    return rec ? static_cast<HWND>(dragging(rec)) : nullptr;
}

long QWAPI FN_DragControl(obthis* s, OB_RTINST* object, long mode)
{
    try {
        CTLDATA* r = s && object ? FN_CtlFromObInst(s, object) : nullptr;
        FN_RUNTIME_REC* rec = record_of(s);
        if (!r || !rec || !r->hwnd || r->kind == FN_KIND_DRAWING)
            return -1;
        switch (mode) {
        case 0: {
            POINT at = {};
            GetCursorPos(&at);
            RECT box = {};
            GetWindowRect(r->hwnd, &box);
            // The cursor brought onto the nearest point of a visible control, its edges included.
            if (IsWindowVisible(r->hwnd) && !PtInRect(&box, at)) {
                at.x = at.x < box.left ? box.left : at.x > box.right ? box.right : at.x;
                at.y = at.y < box.top ? box.top : at.y > box.bottom ? box.bottom : at.y;
                SetCursorPos(at.x, at.y);
            }
            ScreenToClient(r->hwnd, &at);
            return FN_DragBegin(r->hwnd, &at);
        }
        case 1: return FN_DragDrop(r->hwnd);
        case 2:
            FN_DragCleanup(r->hwnd);
            clear(rec);
            return 1;
        default: return -1;
        }
    } catch (...) {
        return -1;
    }
}

long QWAPI fnDraggedObject(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    HWND source = FN_DragSource(s);
    CTLDATA* r = source ? FN_CtlFromHwnd(source) : nullptr;
    OT_DATA_NODE node = {0, static_cast<unsigned short>(OT_FLAGS_APART | OT_FLAG_NULL), FN_TYPE_DRAG_OBJECT};
    if (r && r->object)
        node = {reinterpret_cast<unsigned long>(r->object), static_cast<unsigned short>(OT_FLAGS_APART), code_of(r)};
    ot_set_return_val(s, &node);
    return 1;
}

long QWAPI FN_ListBoxItemAtCursor(obthis* s, OB_RTINST* object)
{
    CTLDATA* r = s && object ? FN_CtlFromObInst(s, object) : nullptr;
    if (!r || !r->hwnd)
        return -1;
    const DWORD position = GetMessagePos();
    POINT at = {static_cast<short>(LOWORD(position)), static_cast<short>(HIWORD(position))};
    ScreenToClient(r->hwnd, &at);
    const LRESULT height = SendMessageA(r->hwnd, LB_GETITEMHEIGHT, 0, 0);
    if (height <= 0 || at.y < 0)
        return -1;
    const long index = static_cast<long>(SendMessageA(r->hwnd, LB_GETTOPINDEX, 0, 0)) + at.y / static_cast<long>(height) + 1;
    return index > static_cast<long>(SendMessageA(r->hwnd, LB_GETCOUNT, 0, 0)) ? -1 : index;
}

}  // extern "C"
