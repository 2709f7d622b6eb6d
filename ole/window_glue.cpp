// The window layer's OLE glue: the routines its message loop and window procedures call to keep
// in-place activation, UI activation, focus, border space, menu merging and the window close in
// step with the objects of OLE controls, and with the in-place objects of grids (reached through
// the grid engine's entries that the window layer bound). The OLE part of a window's OLE control:
// its object made, drawn and let go, and the OLE messages of its window procedure.
#include "ole/window_glue.h"

#include <string.h>

#include <string>
#include <vector>

#include "builtins/values/builtins.h"
#include "controls/controls.h"
#include "objects/instances/local/local.h"
#include "objects/libfiles.h"
#include "ole/control.h"

namespace qw::ole {
namespace {

// Each window object remembers its own UI-active control window in this property.
constexpr char kUIActiveProperty[] = "QwOleUIActiveControl";
constexpr char kInPlaceProperty[] = "QWOLEIP";
constexpr unsigned long kControlField = 12;
constexpr unsigned long kMergeOptionField = 21;
constexpr long kCloseCode = 16;
constexpr UINT kMsgDeactivateRetry = 0x500;
constexpr WORD kNotifyGotFocus = 16, kNotifyLostFocus = 17;
constexpr long kActivatePrimary = 7;
constexpr long kActivationOnFocus = 2, kActivationOnDoubleClick = 1;
// The display type of an OLE control that shows its object as an ActiveX document.
constexpr long kDisplayAsDocument = 2;
constexpr LONG kOcmBase = 0x2000;
constexpr int kMenuEntrySize = 140;
// Fields of the two OLE control classes the object is told of, and an OLE control's class-data
// words for its settings; the verbs that hide and show an object.
constexpr unsigned long kVisibleField = 2, kBackColourField = 17, kDisplayNameField = 23;
constexpr unsigned long kContentsAllowedField = 20, kDisplayTypeField = 22, kLinkUpdateField = 26, kSizeModeField = 28;
constexpr unsigned long kFirstFontField = 26, kDisplayDataField = 35;
constexpr int kContentsWord = 4, kLinkUpdateWord = 5, kSizeModeWord = 13;
constexpr int kVerbShow = -1, kVerbHide = -3;
// The stored data of an OLE control's object: its name and its block's index.
constexpr unsigned long kStoredNameField = 21;

unsigned short CodeOf(const CTLDATA* r) { return r ? static_cast<unsigned short>(r->class_code & 0xFFFF) : 0; }
bool IsOleControl(const CTLDATA* r)
{
    return CodeOf(r) == FN_CLASS_OLE_CONTROL || CodeOf(r) == FN_CLASS_OLE_CUSTOM_CONTROL;
}
bool IsActiveX(const CTLDATA* r) { return CodeOf(r) == FN_CLASS_OLE_CUSTOM_CONTROL; }

long* OleWords(const CTLDATA* r) { return IsOleControl(r) ? static_cast<long*>(r->runtime_data) : nullptr; }
void* ControlOfRecord(const CTLDATA* r)
{
    const long* words = OleWords(r);
    return words ? reinterpret_cast<void*>(words[FN_OLE_CONTROL_OBJECT]) : nullptr;
}
const long* ClassWords(const CTLDATA* r) { return IsOleControl(r) ? static_cast<const long*>(r->class_data) : nullptr; }

void NotifyParent(HWND control, WORD code)
{
    SendMessageA(GetParent(control), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), code),
                 reinterpret_cast<LPARAM>(control));
}

HWND UIActiveOf(HWND window) { return static_cast<HWND>(GetPropA(window, kUIActiveProperty)); }

HWND GridOf(FN_RUNTIME_REC* rec) { return rec ? static_cast<HWND>(rec->inplace_grid) : nullptr; }

// The toolbar list of a window's frame (a sheet's bars are its frame's), null when it has none.
ToolBar* ToolbarsOf(HWND window)
{
    const FN_WINDOW_REC* w = window ? FN_WndRecord(FN_CtlFromHwnd(fnOleFrameWindow(window))) : nullptr;
    return w ? static_cast<ToolBar*>(w->toolbar) : nullptr;
}

// The frame's toolbars make room for an in-place object's own: hidden while it is active.
void ShowToolbars(ToolBar* list, long show)
{
    if (list)
        FN_ToolBarShowAll(list, show ? 1 : 0);
}

// A grid control's class-data words (its toolbar list in FN_GRID_TOOLBAR_WORD), null for another
// window.
long* GridWords(HWND grid)
{
    CTLDATA* r = FN_CtlFromHwnd(grid);
    return r && CodeOf(r) == FN_CLASS_GRID_CONTROL ? static_cast<long*>(r->class_data) : nullptr;
}

void MoveFocus(HWND target)
{
    if (SendMessageA(target, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
        SendMessageA(target, EM_SETSEL, 0, static_cast<LPARAM>(0xFFFE0000u));
    SetFocus(target);
}

// The menu-bar items of the window's document window, with their records (freed by the caller).
struct MenuBar {
    obthis* s = nullptr;
    FN_MENU_ITEM** items = nullptr;
    long count = 0;
    HWND doc = nullptr;
    MenuBar(obthis* session, HWND window) : s(session)
    {
        doc = fnOleDocWindow(window);
        const FN_WINDOW_REC* w = FN_WndRecord(FN_CtlFromHwnd(doc));
        if (!s || !w || !w->menu)
            return;
        items = FN_ActMenuCollect(s, nullptr, w->menu, &count);
        if (!items)
            count = 0;
    }
    ~MenuBar()
    {
        FN_RUNTIME_REC* rec = qw::windows::record_of(s);
        if (items && rec)
            qwstg_fee(rec->storage, items);
    }
    // A shown item of the bar itself (the collection also holds the items of its pop-ups) whose
    // merge option takes part in menu merging.
    bool Merged(const FN_MENU_ITEM* item) const
    {
        if (!item || !item->visible || !item->top_level || !item->object)
            return false;
        const long option = ob_get_int_field(s, item->object, kMergeOptionField);
        return option == kGroupFile || option == kGroupWindow || option == kGroupContainer;
    }
};

} // namespace
} // namespace qw::ole

using namespace qw::ole;

QW_EXTERN_C_BEGIN

HWND QWAPI fnOleFrameWindow(HWND window)
{
    HWND w = window;
    while (w && (GetWindowLongA(w, GWL_STYLE) & WS_CHILD))
        w = GetParent(w);
    return w ? w : window;
}

HWND QWAPI fnOleDocWindow(HWND window)
{
    HWND frame = fnOleFrameWindow(window);
    HWND client = frame ? GetDlgItem(frame, kMdiClientId) : nullptr;
    if (!client)
        return frame;
    HWND doc = frame;
    for (HWND up = GetParent(window); up && up != client; up = GetParent(up))
        doc = up;
    return doc;
}

CTLDATA* QWAPI fnOleWindowObject(HWND window)
{
    for (HWND w = window; w; w = GetParent(w))
        if (CTLDATA* r = FN_CtlFromHwnd(w))
            return r;
    return nullptr;
}

void* QWAPI fnOleControlOfInstance(obthis* s, OB_RTINST* instance)
{
    return ControlOfRecord(FN_CtlFromObInst(s, instance));
}

long QWAPI fnOleActivateVerb(void* control, long kind)
{
    QWROIACTIVATION a{};
    a.kind = kind;
    return static_cast<short>(QWROI_ControlActivate(control, &a) & 0xFFFF);
}

void QWAPI fnOleSetUIActive(obthis* s, HWND control, long activate)
{
    FN_RUNTIME_REC* rec = qw::windows::record_of(s);
    if (rec)
        rec->inplace_window = activate ? control : nullptr;
    ShowToolbars(ToolbarsOf(control), !activate);
    if (CTLDATA* r = FN_CtlFromHwnd(control))
        if (long* words = OleWords(r))
            for (int k = 0; k < 4; ++k)
                words[FN_OLE_WINDOW_BORDERS + k] = words[FN_OLE_FRAME_BORDERS + k] = 0;
    // The first window object from the control up to its frame remembers it.
    HWND frame = fnOleFrameWindow(control);
    for (HWND w = GetParent(control); w; w = GetParent(w)) {
        if (FN_WndRecord(FN_CtlFromHwnd(w))) {
            if (activate)
                SetPropA(w, kUIActiveProperty, control);
            else
                RemovePropA(w, kUIActiveProperty);
            break;
        }
        if (w == frame)
            break;
    }
}

long QWAPI fnOleDeactivateInPlace(obthis* s, HWND window, long no_repost, long close_code)
{
    FN_RUNTIME_REC* rec = qw::windows::record_of(s);
    if (!rec)
        return 1;
    HWND candidate = rec->inplace_window;
    if (window && FN_WndRecord(FN_CtlFromHwnd(window)))
        candidate = UIActiveOf(window);
    if (!candidate)
        return 1;
    if (window && fnOleDocWindow(candidate) != window && !(ob_get_mode(s) & 1))
        return 1;  // the object belongs to another window and stays active
    void* control = ControlOfRecord(FN_CtlFromHwnd(candidate));
    if (!control)
        return 1;
    rec->inplace_window = nullptr;
    const int packed = QWROI_ControlInPlaceDeactivate(control);
    const long code = static_cast<short>((static_cast<uint32_t>(packed) >> 16) & 0xFFFF);
    if (code == QWROI_CANNOT_DEACTIVATE) {
        rec->inplace_window = candidate;
        if (!no_repost)
            PostMessageA(candidate, kMsgDeactivateRetry, reinterpret_cast<WPARAM>(window), close_code);
        return 0;
    }
    if (code == 0) {
        RemovePropA(window ? window : fnOleDocWindow(candidate), kUIActiveProperty);
        DrawMenuBar(fnOleFrameWindow(candidate));
    }
    return 1;
}

long QWAPI fnOleQueryFrameHook(obthis* s, HWND window)
{
    HWND grid = GridOf(qw::windows::record_of(s));
    return grid ? FN_GridOleDeactivate(grid, 0, window) : 1;
}

void QWAPI fnOleFrameActivated(obthis* s, HWND window, long frame, long activate)
{
    FN_RUNTIME_REC* rec = qw::windows::record_of(s);
    if (!rec)
        return;
    if (HWND grid = GridOf(rec)) {
        FN_GridOleActivate(grid, activate);
        ShowToolbars(ToolbarsOf(window), !activate);
        return;
    }
    if (!FN_WndRecord(FN_CtlFromHwnd(window)))
        return;
    HWND control = UIActiveOf(window);
    void* object = control && IsChild(window, control) ? ControlOfRecord(FN_CtlFromHwnd(control)) : nullptr;
    if (!object)
        return;
    QWROI_ControlInPlaceWindowActivated(object, frame, activate);
    if (!frame)
        ShowToolbars(ToolbarsOf(control), !activate);
}

void QWAPI fnOleResizeBorder(obthis* s, long frame)
{
    FN_RUNTIME_REC* rec = qw::windows::record_of(s);
    if (!rec)
        return;
    if (HWND grid = GridOf(rec)) {
        FN_GridOleResize(grid);
        return;
    }
    HWND control = rec->inplace_window;
    void* object = control ? ControlOfRecord(FN_CtlFromHwnd(control)) : nullptr;
    if (!object)
        return;
    RECT r{};
    GetClientRect(frame ? fnOleFrameWindow(control) : fnOleDocWindow(control), &r);
    QWROI_ControlInPlaceResizeBorder(object, frame, &r);
}

long QWAPI fnOlePointInIPWindow(obthis* s, long x, long y)
{
    FN_RUNTIME_REC* rec = qw::windows::record_of(s);
    HWND control = rec ? rec->inplace_window : nullptr;
    void* object = control ? ControlOfRecord(FN_CtlFromHwnd(control)) : nullptr;
    return object ? QWROI_ControlPointInIPWindow(object, x, y) : 0;
}

long QWAPI fnOleCountMenuGroups(obthis* s, HWND window)
{
    MenuBar bar(s, window);
    long n = 0;
    for (long i = 0; i < bar.count; ++i)
        if (bar.Merged(bar.items[i]))
            ++n;
    return n;
}

void QWAPI fnOleGetMenuGroups(obthis* s, HWND window, void* entries)
{
    MenuBar bar(s, window);
    if (!entries)
        return;
    const bool zoomed = bar.doc && IsZoomed(bar.doc);
    auto* out = static_cast<MenuEntry*>(entries);
    for (long i = 0; i < bar.count; ++i) {
        const FN_MENU_ITEM* item = bar.items[i];
        if (!bar.Merged(item))
            continue;
        const UINT position = static_cast<UINT>(item->position + (zoomed ? 1 : 0));
        MenuEntry e{};
        e.popup = item->sub_menu;
        e.flags = GetMenuState(item->menu, position, MF_BYPOSITION | MF_POPUP) & 0xFF;
        GetMenuStringA(item->menu, position, e.text, 64, MF_BYPOSITION | MF_POPUP);
        e.kind = ob_get_int_field(s, item->object, kMergeOptionField);
        memcpy(out++, &e, sizeof e);
    }
}

namespace {

// The grid's in-place record and the session's window-layer record of a grid window; false when
// the grid has no in-place record (the notification then does nothing).
bool GridInPlace(HWND grid, uint8_t** info, obthis** s, FN_RUNTIME_REC** rec)
{
    *info = static_cast<uint8_t*>(FN_GridOleControlInfo(grid));
    *s = FN_RtFromHwnd(grid);
    *rec = qw::windows::record_of(*s);
    return *info && *rec;
}

// The grid's in-place record: host frame at byte 8, menu count at 20, entries at 24, frame state
// at 28.
constexpr size_t kHostFrame = 8, kMenuCount = 20, kMenuEntries = 24, kFrameState = 28;

// The client window of the MDI frame that holds the grid (the frame's child 2000, or the host's
// client of a form), null outside an MDI frame: the window the grid makes room in for an object's
// border space, which it must never take for the frame itself.
HWND HostClientOf(HWND grid, const FN_RUNTIME_REC* rec)
{
    if (HWND client = GetDlgItem(fnOleFrameWindow(grid), kMdiClientId))
        return client;
    return rec->mdi_client && IsChild(rec->mdi_client, grid) ? rec->mdi_client : nullptr;
}

}  // namespace

long QWAPI fnOleOnUIActivate(HWND grid)
{
    uint8_t* info;
    obthis* s;
    FN_RUNTIME_REC* rec;
    if (!GridInPlace(grid, &info, &s, &rec))
        return 1;
    HWND host = HostClientOf(grid, rec);
    memcpy(info + kHostFrame, &host, sizeof host);
    rec->inplace_grid = grid;
    // the grid keeps the list it hid, to show it again when the object's interface goes
    ToolBar* list = ToolbarsOf(grid);
    if (long* words = GridWords(grid))
        words[FN_GRID_TOOLBAR_WORD] = reinterpret_cast<long>(list);
    ShowToolbars(list, 0);
    return 1;
}

long QWAPI fnOleOnUIDeactivate(HWND grid)
{
    uint8_t* info;
    obthis* s;
    FN_RUNTIME_REC* rec;
    if (!GridInPlace(grid, &info, &s, &rec))
        return 1;
    rec->inplace_grid = nullptr;
    // The kept list is shown only while it is still the frame's: a frame that went meanwhile
    // took its bars with it.
    long* words = GridWords(grid);
    ToolBar* kept = words ? reinterpret_cast<ToolBar*>(words[FN_GRID_TOOLBAR_WORD]) : nullptr;
    if (words)
        words[FN_GRID_TOOLBAR_WORD] = 0;
    ToolBar* list = ToolbarsOf(grid);
    if (list && (!kept || kept == list))
        ShowToolbars(list, 1);
    return 1;
}

long QWAPI fnOleMenuGroupCount(HWND grid)
{
    uint8_t* info;
    obthis* s;
    FN_RUNTIME_REC* rec;
    if (!GridInPlace(grid, &info, &s, &rec))
        return 1;
    const int32_t count = static_cast<int32_t>(fnOleCountMenuGroups(s, grid));
    memcpy(info + kMenuCount, &count, sizeof count);
    return 1;
}

long QWAPI fnOleFillMenuGroups(HWND grid)
{
    uint8_t* info;
    obthis* s;
    FN_RUNTIME_REC* rec;
    if (!GridInPlace(grid, &info, &s, &rec))
        return 1;
    void* entries = nullptr;
    memcpy(&entries, info + kMenuEntries, sizeof entries);
    fnOleGetMenuGroups(s, grid, entries);
    return 1;
}

long QWAPI fnOleQueryFrameState(HWND grid)
{
    uint8_t* info;
    obthis* s;
    FN_RUNTIME_REC* rec;
    if (!GridInPlace(grid, &info, &s, &rec))
        return 1;
    const int16_t state = HostClientOf(grid, rec) ? 1 : 0;
    memcpy(info + kFrameState, &state, sizeof state);
    return 1;
}

long QWAPI fnOleGridNotify(HWND grid, long code)
{
    switch (code) {
    case 0x926: return fnOleOnUIActivate(grid);
    case 0x927: return fnOleOnUIDeactivate(grid);
    case 0x928: return fnOleMenuGroupCount(grid);
    case 0x929: return fnOleFillMenuGroups(grid);
    case 0x930: return fnOleQueryFrameState(grid);
    default: return 0;
    }
}

long QWAPI fnOlePreTranslateMessage(MSG* m)
{
    if (!m)
        return 0;
    const UINT msg = m->message;
    if ((msg >= WM_KEYFIRST && msg <= WM_KEYLAST) || (msg >= WM_MOUSEFIRST && msg <= 0x209)) {
        CTLDATA* q = fnOleWindowObject(m->hwnd);
        void* control = IsActiveX(q) ? ControlOfRecord(q) : nullptr;
        if (control && QWROI_ControlInPlaceTranslateAccel(control, m)) {
            FN_IdleStampInput(q->hwnd);
            return 1;
        }
    }
    if (msg == WM_KEYDOWN && m->wParam == VK_TAB) {
        CTLDATA* q = fnOleWindowObject(m->hwnd);
        if (!q || !FN_CtlFromHwnd(m->hwnd))
            return 0;
        if (SendMessageA(m->hwnd, WM_GETDLGCODE, 0, 0) & DLGC_WANTTAB)
            return 0;
        HWND t = GetKeyState(VK_SHIFT) < 0 ? q->previous_tab : q->next_tab;
        if (!t) {
            const FN_WINDOW_REC* w = FN_WndRecord(FN_CtlFromHwnd(q->owner_window));
            t = w ? w->first_tab : nullptr;
        }
        CTLDATA* p = t ? fnOleWindowObject(t) : nullptr;
        long taken = 0;
        if (IsActiveX(p) && p != q) {
            void* next = ControlOfRecord(p);
            int ok = 0;
            if (next && QWROI_ControlGetOKToSetFocus(next, &ok) == 0 && ok &&
                QWROI_ControlUIActivate(next) == 0) {
                taken = 1;
                NotifyParent(p->hwnd, kNotifyGotFocus);
            }
        }
        if (IsActiveX(q)) {
            if (p != q) {
                if (void* own = ControlOfRecord(q))
                    QWROI_ControlUIDeactivate(own);
                fnOleQueryFrameHook(q->session, nullptr);
                fnOleDeactivateInPlace(q->session, GetParent(q->hwnd), 0, 0);
                NotifyParent(q->hwnd, kNotifyLostFocus);
            }
            if (!taken && t)
                MoveFocus(t);
            return 1;
        }
        if (!taken && CodeOf(q) == FN_CLASS_TREE_VIEW) {
            if (t)
                MoveFocus(t);
            return 1;
        }
        return taken;
    }
    if (msg == WM_LBUTTONDOWN) {
        CTLDATA* f = fnOleWindowObject(GetFocus());
        CTLDATA* p = fnOleWindowObject(m->hwnd);
        if (IsActiveX(p) && p != f) {
            SetFocus(m->hwnd);
            NotifyParent(p->hwnd, kNotifyGotFocus);
        }
        if (f) {
            if (IsActiveX(f) && f != p) {
                if (void* own = ControlOfRecord(f))
                    QWROI_ControlUIDeactivate(own);
                NotifyParent(f->hwnd, kNotifyLostFocus);
            }
            if (obthis* s = FN_RtFromHwnd(f->hwnd)) {
                fnOleQueryFrameHook(s, nullptr);
                fnOleDeactivateInPlace(s, GetParent(f->hwnd), 0, 0);
            }
        }
        return 0;
    }
    if (msg == WM_LBUTTONUP || msg == WM_LBUTTONDBLCLK || msg == WM_RBUTTONDOWN || msg == WM_RBUTTONUP) {
        CTLDATA* q = fnOleWindowObject(m->hwnd);
        if (IsActiveX(q)) {
            const char* event = msg == WM_LBUTTONUP       ? "qwm_bnclicked"
                                : msg == WM_LBUTTONDBLCLK ? "qwm_bndoubleclicked"
                                : msg == WM_RBUTTONDOWN   ? "qwm_rbuttondown"
                                                          : "qwm_rbuttonup";
            FN_EvtFireHwnd(q->hwnd, m->wParam, m->lParam, FN_SysEvtSrch(event));
            FN_IdleStampInput(q->hwnd);
        }
        return 0;
    }
    return 0;
}

/* ---- a window's OLE control */

long QWAPI FN_OleLoadStoredData(obthis* s, const char* library, const char* name, long index, void* control)
{
    if (!s || !library || !name || !*name || !control || index < 0)
        return 0;
    const std::string entry = std::string(name) + ".bin";
    if (entry.size() >= LMI_NAME_FIELD)
        return 0;
    LMI_LIBRARY* lib = LMI_OpenRuntimeLibrary(s, s->storage, library);
    if (!lib)
        return 0;
    std::vector<char> bytes;
    if (LMI_OpenEntry(lib, entry.c_str(), LMI_MODE_READ, nullptr) == 0) {
        char chunk[4096];
        for (long n; (n = LMI_ReadEntry(lib, chunk, sizeof chunk)) > 0;)
            bytes.insert(bytes.end(), chunk, chunk + n);
        LMI_CloseEntry(lib);
    }
    LMI_CloseLibrary(lib);
    // The blocks follow one another, each its 32-bit length and its bytes; a length the entry
    // does not hold ends the walk without a block.
    size_t at = 0;
    for (long k = 0;; ++k) {
        int32_t length = 0;
        if (bytes.size() - at < sizeof length)
            return 0;
        memcpy(&length, bytes.data() + at, sizeof length);
        if (length < 0 || static_cast<size_t>(length) > bytes.size() - at - sizeof length)
            return 0;
        if (k == index)
            return QWROI_ControlSetBinary(control, bytes.data() + at) == 0 ? 1 : 0;
        at += sizeof length + static_cast<size_t>(length);
    }
}

namespace {

// A stored-data name up to its first ".".
std::string StoredName(const char* text)
{
    std::string name(text ? text : "");
    if (const size_t dot = name.find('.'); dot != std::string::npos)
        name.resize(dot);
    return name;
}

long StoredIndex(const CTLDATA* record)
{
    const long* cd = ClassWords(record);
    return cd ? cd[FN_OLE_STORED_INDEX_WORD] : 0;
}

// An OLE control's stored data: the entry of the class, among the object's class and its
// ancestors, whose group bears the stored-data name (field 21, cut at its first "."), at the
// control's stored-data index.
void LoadStoredDataOfObject(obthis* s, const CTLDATA* record, void* control)
{
    OB_RTINST* object = record->object;
    const char* field = static_cast<const char*>(ob_get_ptr_field(s, object, kStoredNameField));
    if (!field || !*field)
        return;
    const std::string name = StoredName(field);
    OB_RUNTIME_CLASS* cls = nullptr;
    if (object->getClassRef(&cls) < 0)
        return;
    for (; cls; cls = cls->ancestor) {
        const unsigned short group = static_cast<unsigned short>(cls->class_handle & 0xFFFF);
        const char* group_name = ob_get_group_name(s, group);
        if (group_name && lstrcmpiA(group_name, name.c_str()) == 0) {
            FN_OleLoadStoredData(s, ob_get_group_lib(s, group), name.c_str(), StoredIndex(record), control);
            return;
        }
    }
}

// A control without object (a record made by a host): its stored-data name names a class along
// the library list, whose library holds the data.
void LoadStoredDataOfClass(obthis* s, const CTLDATA* record, void* control)
{
    const long* cd = ClassWords(record);
    const std::string name = StoredName(cd ? reinterpret_cast<const char*>(cd[FN_OLE_STORED_NAME_WORD]) : nullptr);
    if (name.empty())
        return;
    long group = -1;
    if (ob_liblist_global_search(s, name.c_str(), &group) == 0xC000 || group < 0)
        return;
    FN_OleLoadStoredData(s, ob_get_group_lib(s, static_cast<unsigned short>(group)), name.c_str(),
                         StoredIndex(record), control);
}

}  // namespace

long QWAPI fnOleControlCreate(obthis* s, CTLDATA* record, const char* container_name, const char* object_name)
{
    long* words = OleWords(record);
    if (!s || !words || words[FN_OLE_CONTROL_OBJECT])
        return 0;
    IROIControlSite* site = nullptr;
    fnOleNewSiteCallbacks(record, s, &site);
    if (!site)
        return 0;
    QWROIINITINFO info{};
    lstrcpynA(info.container_name, container_name ? container_name : "", sizeof info.container_name);
    lstrcpynA(info.display_name, object_name ? object_name : "", sizeof info.display_name);
    info.session = s;
    info.instance = reinterpret_cast<void**>(&record->object);
    info.site = site;
    void* control = nullptr;
    site->AddRef();  // held across the creation: a failed one frees the site with the last release
    const int made = QWROI_ControlCreate(&info, &control);
    site->Release();
    if (made != 0 || !control)
        return 0;
    words[FN_OLE_CONTROL_OBJECT] = reinterpret_cast<long>(control);
    if (const long* cd = ClassWords(record))
        if (CodeOf(record) == FN_CLASS_OLE_CONTROL) {
            QWROI_ControlSetDisplayType(control, static_cast<int>(cd[FN_OLE_DISPLAY_TYPE_WORD]));
            QWROI_ControlSetContentsAllowed(control, static_cast<int>(cd[kContentsWord]));
            QWROI_ControlSetLinkUpdateOptions(control, static_cast<int>(cd[kLinkUpdateWord]));
            QWROI_ControlSetSizeMode(control, static_cast<int>(cd[kSizeModeWord]));
        }
    // Data the record holds is the object's, in place of any stored data.
    if (const long* cd = ClassWords(record); cd && cd[FN_OLE_BINARY_WORD]) {
        QWROI_ControlSetBinary(control, reinterpret_cast<const void*>(cd[FN_OLE_BINARY_WORD]));
        return 1;
    }
    if (!record->object) {
        LoadStoredDataOfClass(s, record, control);
        return 1;
    }
    ob_set_long_field(s, record->object, kControlField, reinterpret_cast<long>(control));
    LoadStoredDataOfObject(s, record, control);
    // While the application runs, an object invisible at run time leaves its control hidden; any
    // other shows with its window, or is told to hide with it.
    FN_RUNTIME_REC* rec = qw::windows::record_of(s);
    if (!rec || !rec->running)
        return 1;
    if (fnOleInvisibleAtRuntime(record)) {
        ob_set_int_field(s, record->object, kVisibleField, 0);
        if (record->hwnd)
            ShowWindow(record->hwnd, SW_HIDE);
    } else if (record->style & WS_VISIBLE)
        ShowWindow(record->hwnd, SW_SHOW);
    else
        QWROI_ControlDoVerb(control, kVerbHide);
    return 1;
}

long QWAPI fnOleInvisibleAtRuntime(CTLDATA* record)
{
    void* control = ControlOfRecord(record);
    int invisible = 0;
    return control && QWROI_ControlGetInvisibleAtRuntime(control, &invisible) == 0 && invisible ? 1 : 0;
}

void QWAPI fnOleExtentChanged(CTLDATA* record)
{
    if (void* control = ControlOfRecord(record))
        QWROI_ControlExtentChanged(control, 1);
}

void QWAPI fnOleControlField(obthis* s, CTLDATA* record, unsigned long field)
{
    void* control = ControlOfRecord(record);
    if (!s || !control || !record->object)
        return;
    const bool custom = IsActiveX(record);
    const long* cd = ClassWords(record);
    switch (field) {
    case kVisibleField:
        // the window was shown or hidden: the object follows (a custom control shows itself too)
        if (!ob_get_int_field(s, record->object, kVisibleField))
            QWROI_ControlDoVerb(control, kVerbHide);
        else if (custom)
            QWROI_ControlDoVerb(control, kVerbShow);
        return;
    case kDisplayNameField: {
        const char* name = static_cast<const char*>(ob_get_ptr_field(s, record->object, field));
        QWROI_ControlSetDisplayName(control, name ? name : "");
        return;
    }
    default: break;
    }
    if (custom) {
        // the ambient properties the control reads from its container
        if (field == kBackColourField || (field >= kFirstFontField && field <= kDisplayDataField))
            QWROI_ControlAttributeChanged(control, static_cast<int>(field));
        return;
    }
    if (!cd)
        return;
    switch (field) {
    case kDisplayTypeField: QWROI_ControlSetDisplayType(control, static_cast<int>(cd[FN_OLE_DISPLAY_TYPE_WORD])); break;
    case kContentsAllowedField: QWROI_ControlSetContentsAllowed(control, static_cast<int>(cd[kContentsWord])); break;
    case kLinkUpdateField: QWROI_ControlSetLinkUpdateOptions(control, static_cast<int>(cd[kLinkUpdateWord])); break;
    case kSizeModeField: QWROI_ControlSetSizeMode(control, static_cast<int>(cd[kSizeModeWord])); break;
    default: break;
    }
}

void QWAPI fnOleControlDestroy(CTLDATA* record)
{
    long* words = OleWords(record);
    if (!words || !words[FN_OLE_CONTROL_OBJECT])
        return;
    void* control = reinterpret_cast<void*>(words[FN_OLE_CONTROL_OBJECT]);
    words[FN_OLE_CONTROL_OBJECT] = 0;
    if (FN_RUNTIME_REC* rec = qw::windows::record_of(record->session))
        if (rec->inplace_window == record->hwnd)
            rec->inplace_window = nullptr;
    QWROI_ControlDestroy(control);
}

long QWAPI fnOleControlDraw(CTLDATA* record, HDC dc, const RECT* rect)
{
    void* control = ControlOfRecord(record);
    if (!control || !rect)
        return 0;
    QWROI_DRAW_RECORD draw{dc, *rect, record->hwnd, GetParent(record->hwnd)};
    QWROI_ControlShow(control, &draw);
    return 1;
}

long QWAPI fnOleControlMessage(CTLDATA* record, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result)
{
    if (!IsOleControl(record) || !result)
        return 0;
    *result = 0;
    void* control = ControlOfRecord(record);
    obthis* s = FN_RtFromHwnd(record->hwnd);
    switch (message) {
    case kMsgDeactivateRetry: {
        // a refused deactivation tried again, and the close it held back
        HWND window = reinterpret_cast<HWND>(wparam);
        if (s && fnOleDeactivateInPlace(s, window, 1, 0) == 1 && lparam == kCloseCode && window)
            PostMessageA(window, WM_CLOSE, 0, 0);
        return 1;
    }
    case kMsgDeferredNotify: {
        IROIControlSite* site = nullptr;
        if (s && control && lparam != 0 && QWROI_ControlGetIROIControlSite(control, &site) == 0 && site) {
            int flag = QWROI_SITE_NOT_HANDLED;
            const int code = static_cast<int>(lparam);
            switch (code) {
            case kNotifyDataChange: site->NotifyDataChange(code, &flag); break;
            case kNotifyViewChange: site->NotifyViewChange(code, &flag); break;
            case kNotifySave: site->NotifySave(code, &flag); break;
            case kNotifyRename: site->NotifyRename(code, &flag); break;
            default: break;
            }
            site->Release();
        }
        return 1;
    }
    case WM_SETFOCUS: {
        if (!control)
            return 0;
        const long* cd = ClassWords(record);
        if (CodeOf(record) == FN_CLASS_OLE_CONTROL) {
            if (cd && cd[FN_OLE_ACTIVATION_WORD] == kActivationOnFocus)
                fnOleActivateVerb(control, kActivatePrimary);
        } else {
            int ok = 0;
            if (QWROI_ControlGetOKToSetFocus(control, &ok) == 0 && ok)
                QWROI_ControlUIActivate(control);
        }
        return 0;  // the focus notification still goes on
    }
    case WM_LBUTTONDBLCLK: {
        const long* cd = ClassWords(record);
        if (control && CodeOf(record) == FN_CLASS_OLE_CONTROL && cd &&
            cd[FN_OLE_ACTIVATION_WORD] == kActivationOnDoubleClick)
            fnOleActivateVerb(control, kActivatePrimary);
        return 0;
    }
    case WM_LBUTTONDOWN: {
        // A press ends the in-place activation in the control's window, drags the object when the
        // control drags automatically, and activates an OLE control that activates on a click.
        HWND parent = GetParent(record->hwnd);
        if (s) {
            fnOleQueryFrameHook(s, parent);
            fnOleDeactivateInPlace(s, parent, 0, 0);
        }
        if (control && FN_DragAutoCheck(record->hwnd))
            QWROI_ControlDoDragDrop(control);
        const long* cd = ClassWords(record);
        if (control && CodeOf(record) == FN_CLASS_OLE_CONTROL && cd && cd[FN_OLE_ACTIVATION_WORD] == kActivationOnFocus)
            fnOleActivateVerb(control, kActivatePrimary);
        return 0;  // the press's event still fires
    }
    default: break;
    }
    // A window closing: an ActiveX document in the control is deactivated in place first.
    static const UINT doc_close = RegisterWindowMessageA(FN_ACTIVEX_DOC_CLOSE_MESSAGE);
    if (message == doc_close) {
        const long* cd = ClassWords(record);
        if (control && cd && cd[FN_OLE_DISPLAY_TYPE_WORD] == kDisplayAsDocument)
            QWROI_ControlInPlaceDeactivate(control);
        return 0;  // then its event
    }
    const bool reflected = (message >= WM_DRAWITEM && message <= WM_CHARTOITEM) || message == WM_COMPAREITEM ||
                           message == WM_NOTIFY || message == WM_COMMAND || message == WM_HSCROLL ||
                           message == WM_VSCROLL || message == WM_PARENTNOTIFY ||
                           (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC);
    if (reflected && control) {
        LRESULT answer = 0;
        if (QWROI_ControlReflectMessage(control, record->hwnd, message, wparam, lparam, &answer) == 1) {
            *result = answer;
            return 1;
        }
    }
    return 0;
}

LRESULT QWAPI QWROI_OLEIPSubClass(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    try {
        HGLOBAL block = static_cast<HGLOBAL>(GetPropA(window, kInPlaceProperty));
        auto* words = block ? static_cast<void**>(GlobalLock(block)) : nullptr;
        if (!words)
            return 0;
        void* control = words[0];
        auto previous = reinterpret_cast<WNDPROC>(words[1]);
        if (message == WM_SETFOCUS || message == WM_KILLFOCUS) {
            IROIControlSite* site = nullptr;
            if (QWROI_ControlGetIROIControlSite(control, &site) == 0 && site) {
                int flag = QWROI_SITE_NOT_HANDLED;
                if (message == WM_SETFOCUS)
                    site->OnInPlaceSetFocus(&flag);
                else
                    site->OnInPlaceKillFocus(&flag);
                site->Release();
            }
        }
        const LRESULT answer = previous ? CallWindowProcA(previous, window, message, wparam, lparam) : 0;
        GlobalUnlock(block);
        return answer;
    } catch (...) {
        return 0;
    }
}

QW_EXTERN_C_END
