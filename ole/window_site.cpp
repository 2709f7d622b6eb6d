// QWROIControlSite_Wnd: what a window's OLE control asks of the window layer. One per control,
// made from the process heap when the window layer creates the control's object and gone with
// the object's last release of it. It holds no reference on the control record or the session:
// every operation looks the session up again from the control window and fails (or does
// nothing) once the window is gone. Relies on the window-layer glue (window_glue.cpp) and the
// window layer's records.
#include <string.h>

#include <map>
#include <new>

#include "builtins/values/builtins.h"
#include "objects/instances/local/local.h"
#include "ole/window_glue.h"

namespace qw::ole {
namespace {

// Added to a notification code before it goes into the high word of WM_COMMAND's wParam, so code 3
// reaches the parent as 33.
constexpr int kNotificationBase = 30;
// Field index on the control's object. DragCursor reads it as a string and passes it to FN_ResLoad
// as the resource name.
constexpr unsigned long kDragIconField = 9;
constexpr unsigned long kStorageField = 25;
// Field indexes that PosRectChanged writes on the object. The update after each pair names the
// second index of that pair.
constexpr unsigned long kFieldX = 4, kFieldY = 5, kFieldWidth = 6, kFieldHeight = 7;
constexpr long kUnitsAcross = 1, kUnitsDown = 2;

// The drag cursor each session shows during an OLE drag (its record has no word for it).
thread_local std::map<obthis*, HCURSOR> t_drag_cursors;

// Sets the handled flag whatever the result is, so a method answering E_NOTIMPL still reports the
// call as handled. The flag is written without a test and must not be null.
HRESULT Answered(int* flag, HRESULT result = S_OK)
{
    *flag = QWROI_SITE_HANDLED;
    return result;
}

// The methods fall into a few groups that share private helpers: events go through Notify to the
// parent window, cursor requests through DragCursor, border requests through FrameBorder and
// WindowBorder, and property queries through Record. Session and Record are the gate for anything
// that touches window-layer data, so new methods should start from them rather than from the
// stored pointers.
class WindowSite final : public IROIControlSite {
public:
    // The record must be non-null here because its window handle is read at once. That handle is
    // the key for every later lookup.
    WindowSite(CTLDATA* record, obthis* s) : record_(record), window_(record->hwnd), session_(s) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IROIControlSite)) {
            *out = static_cast<IROIControlSite*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&count_)); }
    // The object was built with placement new on QwHeap memory, so it is destroyed by hand and
    // given back to the same heap; a plain delete would not match. The count is returned from a
    // local because the member is gone after the free.
    ULONG STDMETHODCALLTYPE Release() override
    {
        const LONG left = InterlockedDecrement(&count_);
        if (left == 0) {
            this->~WindowSite();
            QwHeap_free(this);
        }
        return static_cast<ULONG>(left);
    }

    // The null rectangle marks the whole client area for repainting, and TRUE has the background
    // erased first.
    HRESULT STDMETHODCALLTYPE Invalidate(int* flag) override
    {
        InvalidateRect(window_, nullptr, TRUE);
        return Answered(flag);
    }
    HRESULT STDMETHODCALLTYPE InPlaceDeactivated(int* flag) override { return Answered(flag, E_NOTIMPL); }
    // This and the other Notify methods that take a code differ only by the code the caller
    // passes; the parent's reply comes back through the flag.
    HRESULT STDMETHODCALLTYPE NotifyDragEnter(int code, int* flag) override { return Notify(code, flag); }
    HRESULT STDMETHODCALLTYPE NotifyDragWithin(int code, int* flag) override { return Notify(code, flag); }
    HRESULT STDMETHODCALLTYPE NotifyDragLeave(int code, int* flag) override { return Notify(code, flag); }
    HRESULT STDMETHODCALLTYPE NotifyViewChange(int code, int* flag) override { return Notify(code, flag); }
    HRESULT STDMETHODCALLTYPE NotifyDataChange(int code, int* flag) override { return Notify(code, flag); }
    HRESULT STDMETHODCALLTYPE NotifySave(int code, int* flag) override { return Notify(code, flag); }
    HRESULT STDMETHODCALLTYPE NotifyRename(int code, int* flag) override { return Notify(code, flag); }
    HRESULT STDMETHODCALLTYPE NotifyClose(int code, int* flag) override { return Notify(code, flag); }
    // Copy, move and link all show the same cursor, since the icon comes from the object's own
    // field and not from the kind of drop.
    HRESULT STDMETHODCALLTYPE SetCopyCursor(int* flag) override { return DragCursor(flag); }
    HRESULT STDMETHODCALLTYPE SetMoveCursor(int* flag) override { return DragCursor(flag); }
    HRESULT STDMETHODCALLTYPE SetLinkCursor(int* flag) override { return DragCursor(flag); }
    // Gives up the session's drag cursor without setting another one. With no cursor recorded,
    // nothing is released and the call still counts as handled.
    HRESULT STDMETHODCALLTYPE RestoreCursor(int* flag) override
    {
        obthis* s = Session();
        if (!s)
            return E_FAIL;
        DropDragCursor(s);
        return Answered(flag);
    }
    HRESULT STDMETHODCALLTYPE OnUIActivate(int* flag) override
    {
        obthis* s = Session();
        if (!s)
            return E_FAIL;
        fnOleSetUIActive(s, window_, 1);
        return Answered(flag);
    }
    HRESULT STDMETHODCALLTYPE OnUIDeactivate(int* flag) override
    {
        obthis* s = Session();
        if (!s)
            return E_FAIL;
        fnOleSetUIActive(s, window_, 0);
        return Answered(flag);
    }
    // Unlike the UI activation calls above, a vanished session is not an error here: there is
    // nothing left to deactivate and the call is answered as handled.
    HRESULT STDMETHODCALLTYPE OnInPlaceKillFocus(int* flag) override
    {
        if (obthis* s = Session())
            fnOleDeactivateInPlace(s, window_, 0, 0);
        return Answered(flag);
    }
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG*, int, int* flag) override { return Answered(flag, E_NOTIMPL); }
    HRESULT STDMETHODCALLTYPE OnInPlaceActivate(int* flag) override { return Answered(flag, E_NOTIMPL); }
    HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate(int* flag) override { return Answered(flag, E_NOTIMPL); }
    HRESULT STDMETHODCALLTYPE DeactivateAndUndo(int* flag) override { return Answered(flag, E_NOTIMPL); }
    HRESULT STDMETHODCALLTYPE DiscardUndoState(int* flag) override { return Answered(flag, E_NOTIMPL); }
    HRESULT STDMETHODCALLTYPE Scroll(SIZE, int* flag) override { return Answered(flag, E_NOTIMPL); }
    HRESULT STDMETHODCALLTYPE OnInPlaceSetFocus(int* flag) override { return Answered(flag, E_NOTIMPL); }
    HRESULT STDMETHODCALLTYPE ContentsChanged(int* flag) override { return Answered(flag, E_NOTIMPL); }
    HRESULT STDMETHODCALLTYPE NaturalRectChanged(RECT*, int* flag) override { return Answered(flag, E_NOTIMPL); }
    HRESULT STDMETHODCALLTYPE PosRectChanged(RECT* r, int* flag) override;
    // Sets the object's storage field to null. A live record without an object is accepted and
    // changes nothing, whereas a lost session or record fails.
    HRESULT STDMETHODCALLTYPE ContentsCleared(int* flag) override
    {
        obthis* s = Session();
        CTLDATA* record = Record();
        if (!s || !record)
            return E_FAIL;
        if (record->object)
            ob_set_obinst_field(s, record->object, kStorageField, nullptr);
        return Answered(flag);
    }
    // A refused border still returns S_OK; only the flag tells the caller that the space was not
    // granted. On success the widths are stored and, under an MDI frame, the client window is
    // moved.
    HRESULT STDMETHODCALLTYPE SetFrameBorder(RECT* widths, int* flag) override
    {
        *flag = FrameBorder(widths, true) ? QWROI_SITE_HANDLED : QWROI_SITE_NOT_HANDLED;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetWindowBorder(RECT* widths, int* flag) override
    {
        *flag = WindowBorder(widths, true) ? QWROI_SITE_HANDLED : QWROI_SITE_NOT_HANDLED;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE EnableModeless(int, int* flag) override { return Answered(flag, E_NOTIMPL); }
    HRESULT STDMETHODCALLTYPE SetStatusText(LPCOLESTR, int* flag) override { return Answered(flag, E_NOTIMPL); }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(int, int* flag) override { return Answered(flag, E_NOTIMPL); }
    // Under an MDI frame the answer is the frame's client area less the status line, so an 800 by
    // 600 area with a 20 pixel line gives a bottom of 580. Otherwise it is the document window's
    // client area.
    HRESULT STDMETHODCALLTYPE FrameRectangle(RECT* out, int* flag) override
    {
        HWND frame = fnOleFrameWindow(window_), doc = fnOleDocWindow(window_);
        HWND client = frame ? GetDlgItem(frame, kMdiClientId) : nullptr;
        if (frame != doc && client) {
            GetClientRect(frame, out);
            out->bottom -= HelpLineHeight(frame);
        } else {
            GetClientRect(doc, out);
        }
        return Answered(flag);
    }
    HRESULT STDMETHODCALLTYPE WindowRectangle(RECT* out, int* flag) override
    {
        GetClientRect(fnOleDocWindow(window_), out);
        return Answered(flag);
    }
    HRESULT STDMETHODCALLTYPE GetDoc(HWND* out, int* flag) override
    {
        *out = fnOleDocWindow(window_);
        return Answered(flag);
    }
    HRESULT STDMETHODCALLTYPE Window(HWND* out, int* flag) override
    {
        *out = window_;
        return Answered(flag);
    }
    HRESULT STDMETHODCALLTYPE FrameWindow(HWND* out, int* flag) override
    {
        *out = fnOleFrameWindow(window_);
        return Answered(flag);
    }
    // Goes by the kind in the frame's record, whereas the border and rectangle code looks for the
    // client child window. A frame without a record answers 0.
    HRESULT STDMETHODCALLTYPE IsMDI(int* out, int* flag) override
    {
        const FN_WINDOW_REC* w = FN_WndRecord(FN_CtlFromHwnd(fnOleFrameWindow(window_)));
        *out = w && w->kind == FN_WND_MDI_FRAME ? 1 : 0;
        return Answered(flag);
    }
    HRESULT STDMETHODCALLTYPE InPlaceAccelerators(HACCEL* out, int* count, int* flag) override
    {
        *out = nullptr;
        *count = 0;
        return Answered(flag, E_NOTIMPL);
    }
    // The control's client area in the document window's client coordinates. The RECT is mapped as
    // two points, its top-left and bottom-right corners.
    HRESULT STDMETHODCALLTYPE Rectangle(RECT* out, int* flag) override
    {
        GetClientRect(window_, out);
        MapWindowPoints(window_, fnOleDocWindow(window_), reinterpret_cast<POINT*>(out), 2);
        return Answered(flag);
    }
    HRESULT STDMETHODCALLTYPE ScrolledRectangle(RECT* out, int* flag) override { return Rectangle(out, flag); }
    HRESULT STDMETHODCALLTYPE ClippingRectangle(RECT* out, int* flag) override
    {
        RECT c{};
        GetClientRect(fnOleDocWindow(window_), &c);
        // These are the widths last stored through WindowBorder. They read as all zero once the
        // record is gone, which leaves the whole client area.
        const RECT b = Borders(FN_OLE_WINDOW_BORDERS);
        *out = RECT{c.left + b.left, c.top + b.top, c.right - b.left - b.right, c.bottom - b.top - b.bottom};
        return Answered(flag);
    }
    // Runs the same test as SetFrameBorder, but with store false it neither saves the widths nor
    // moves the MDI client.
    HRESULT STDMETHODCALLTYPE CheckFrameBorder(RECT* widths, int* flag) override
    {
        *flag = FrameBorder(widths, false) ? QWROI_SITE_HANDLED : QWROI_SITE_NOT_HANDLED;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CheckWindowBorder(RECT* widths, int* flag) override
    {
        *flag = WindowBorder(widths, false) ? QWROI_SITE_HANDLED : QWROI_SITE_NOT_HANDLED;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE MenuGroupCount(int* out, int* flag) override
    {
        obthis* s = Session();
        if (!s)
            return E_FAIL;
        *out = static_cast<int>(fnOleCountMenuGroups(s, window_));
        return Answered(flag);
    }
    // With the session gone the entries are left untouched and the call still answers handled,
    // while MenuGroupCount fails in the same case.
    HRESULT STDMETHODCALLTYPE GetMenuGroups(void* entries, int* flag) override
    {
        if (obthis* s = Session())
            fnOleGetMenuGroups(s, window_, entries);
        return Answered(flag);
    }
    HRESULT STDMETHODCALLTYPE DesignFlagA(int* out, int* flag) override
    {
        *out = DesignWord() ? 1 : 0;
        return Answered(flag);
    }
    HRESULT STDMETHODCALLTYPE DesignFlagB(int* out, int* flag) override { return DesignFlagA(out, flag); }
    // The inverse of DesignFlagA. A lost record makes the design word 0, so this then answers 1.
    HRESULT STDMETHODCALLTYPE RunModeFlag(int* out, int* flag) override
    {
        *out = DesignWord() ? 0 : 1;
        return Answered(flag);
    }
    // Passes the design word on as stored, while DesignFlagA and RunModeFlag reduce it to 0 or 1.
    HRESULT STDMETHODCALLTYPE IsDesignMode(int* out, int* flag) override
    {
        *out = static_cast<int>(DesignWord());
        return Answered(flag);
    }
    HRESULT STDMETHODCALLTYPE ForeColor(int* colour, int* flag) override
    {
        CTLDATA* record = Record();
        *colour = record ? static_cast<int>(record->text_colour) : 0;
        return Answered(flag);
    }
    HRESULT STDMETHODCALLTYPE BackColor(int* colour, int* flag) override
    {
        CTLDATA* record = Record();
        *colour = record ? static_cast<int>(record->background_colour) : 0;
        return Answered(flag);
    }
    // Hands out the address of the description inside the record, not a copy, so the pointer is
    // good only as long as the record is.
    HRESULT STDMETHODCALLTYPE Font(void** font, int* flag) override
    {
        CTLDATA* record = Record();
        *font = record ? &record->font_description : nullptr;
        return Answered(flag);
    }
    HRESULT STDMETHODCALLTYPE TextAlignment(int* out, int* flag) override
    {
        CTLDATA* record = Record();
        const long* words = record ? static_cast<const long*>(record->class_data) : nullptr;
        *out = words ? static_cast<int>(words[FN_OLE_ALIGNMENT_WORD]) : 0;
        return Answered(flag);
    }
    HRESULT STDMETHODCALLTYPE UseDocumentWindow(int* out, int* flag) override
    {
        *out = 0;
        return Answered(flag, E_NOTIMPL);
    }

private:
    // Private, so that outside code cannot delete a site and has to go through Release, which uses
    // the matching heap.
    virtual ~WindowSite() = default;
    // The window is tested on every call, so a site that outlives its control gets null here
    // instead of a stale session.
    obthis* Session() const { return IsWindow(window_) ? FN_RtFromHwnd(window_) : nullptr; }
    // The record of the window, while it is still the one the site was made for.
    CTLDATA* Record() const
    {
        CTLDATA* record = IsWindow(window_) ? FN_CtlFromHwnd(window_) : nullptr;
        // The saved pointer is only compared, not followed. If the handle now leads to a different
        // record, the site treats its own as gone.
        return record == record_ ? record : nullptr;
    }
    long DesignWord() const
    {
        CTLDATA* record = Record();
        const long* words = record ? static_cast<const long*>(record->runtime_data) : nullptr;
        return words ? words[FN_OLE_DESIGN_MODE] : 0;
    }
    // Reads four consecutive words as left, top, right and bottom, starting at the given index.
    // StoreBorders must keep the same order.
    RECT Borders(int first) const
    {
        CTLDATA* record = Record();
        const long* words = record ? static_cast<const long*>(record->runtime_data) : nullptr;
        return words ? RECT{words[first], words[first + 1], words[first + 2], words[first + 3]} : RECT{};
    }
    void StoreBorders(int first, const RECT& b)
    {
        CTLDATA* record = Record();
        if (long* words = record ? static_cast<long*>(record->runtime_data) : nullptr) {
            words[first] = b.left;
            words[first + 1] = b.top;
            words[first + 2] = b.right;
            words[first + 3] = b.bottom;
        }
    }
    static long HelpLineHeight(HWND frame)
    {
        const FN_WINDOW_REC* w = FN_WndRecord(FN_CtlFromHwnd(frame));
        return w && w->status_line ? w->status_height : 0;
    }
    // Sends the event synchronously to the parent as WM_COMMAND, like an ordinary control
    // notification. Code 3 from a control with id 105 gives high word 33 and low word 105, that is
    // 0x00210069. The parent's answer becomes the flag, and a negative one also turns the result
    // into E_FAIL.
    HRESULT Notify(int code, int* flag)
    {
        obthis* s = Session();
        // Code 0 is never forwarded. Both it and a lost session count as handled, so the caller
        // sees no failure.
        if (!s || code == 0) {
            *flag = QWROI_SITE_HANDLED;
            return S_OK;
        }
        const WPARAM w = (static_cast<WPARAM>((code + kNotificationBase) & 0xFFFF) << 16) |
                         (static_cast<WPARAM>(GetDlgCtrlID(window_)) & 0xFFFF);
        HWND parent = reinterpret_cast<HWND>(GetWindowLongPtrA(window_, GWLP_HWNDPARENT));
        const LRESULT answer = SendMessageA(parent, WM_COMMAND, w, reinterpret_cast<LPARAM>(window_));
        *flag = static_cast<int>(answer);
        return answer < 0 ? E_FAIL : S_OK;
    }
    // Finds only a cursor set on the same thread, because the map is thread-local. DestroyCursor
    // is the fallback for when FN_ResRelease returns zero, and the entry is erased last because
    // both calls read the handle from it.
    static void DropDragCursor(obthis* s)
    {
        auto it = t_drag_cursors.find(s);
        if (it == t_drag_cursors.end())
            return;
        if (!FN_ResRelease(s, it->second))
            DestroyCursor(it->second);
        t_drag_cursors.erase(it);
    }
    // Returns S_OK on every path. The flag starts at 0 and becomes 1 only once a cursor has really
    // been set, so a missing object, name or icon reads as not handled.
    HRESULT DragCursor(int* flag)
    {
        *flag = 0;
        obthis* s = Session();
        CTLDATA* record = Record();
        if (!s || !record || !record->object)
            return S_OK;
        const char* name = static_cast<const char*>(ob_get_ptr_field(s, record->object, kDragIconField));
        if (!name || !*name)
            return S_OK;
        HICON loaded = FN_ResLoad(s, window_, name);
        if (!loaded)
            return S_OK;
        // The loaded icon is released right after copying. The copy belongs to the map until
        // DropDragCursor gives it up.
        HICON copy = FN_ResCopyIcon(s, nullptr, loaded);
        FN_ResRelease(s, loaded);
        if (!copy)
            return S_OK;
        // The new cursor is shown before the old one is dropped, since a cursor must not be
        // destroyed while in use. The drop must also come before the map assignment, which would
        // otherwise overwrite the old handle and leak it.
        SetCursor(copy);
        DropDragCursor(s);
        t_drag_cursors[s] = copy;
        *flag = 1;
        return S_OK;
    }
    // The four-side test against the document window: the control must leave the widths free.
    bool WindowBorder(const RECT* b, bool store)
    {
        HWND doc = fnOleDocWindow(window_);
        RECT w{}, c{};
        GetWindowRect(window_, &w);
        // Brings the control's screen rectangle into the document window's client coordinates, so
        // that both rectangles can be compared side by side.
        MapWindowPoints(nullptr, doc, reinterpret_cast<POINT*>(&w), 2);
        GetClientRect(doc, &c);
        // Each side is tested on its own, and an exact fit passes. A control 30 pixels from the
        // left edge allows a left border of 30 but refuses 31.
        if (w.top - c.top < b->top || w.left - c.left < b->left || c.right - w.right < b->right ||
            c.bottom - w.bottom < b->bottom)
            return false;
        if (store)
            StoreBorders(FN_OLE_WINDOW_BORDERS, *b);
        return true;
    }
    bool FrameBorder(const RECT* b, bool store)
    {
        HWND frame = fnOleFrameWindow(window_), doc = fnOleDocWindow(window_);
        HWND client = frame ? GetDlgItem(frame, kMdiClientId) : nullptr;
        // Without a separate frame holding an MDI client, the request is judged against the
        // document window, and the widths go into the window borders instead of the frame borders.
        if (frame == doc || !client)
            return WindowBorder(b, store);
        RECT w{}, c{};
        GetWindowRect(window_, &w);
        MapWindowPoints(nullptr, client, reinterpret_cast<POINT*>(&w), 2);
        GetClientRect(client, &c);
        // The client window will shift by the left and top widths and shrink by both sums, so the
        // room right of and below the control must cover the sums. With a client 600 wide and the
        // control ending at 500, widths 40 and 50 fit, but 60 and 50 do not.
        if (c.right - w.right < b->left + b->right || c.bottom - w.bottom < b->top + b->bottom)
            return false;
        if (!store)
            return true;
        RECT r{};
        GetClientRect(frame, &r);
        r.bottom -= HelpLineHeight(frame);
        // SetWindowPos takes a width and a height, hence both borders come off each. For a frame
        // area of 800 by 580 and borders left 10, top 20, right 10, bottom 0, the client lands at
        // 10,20 with size 780 by 560.
        SetWindowPos(client, nullptr, r.left + b->left, r.top + b->top, r.right - b->left - b->right,
                     r.bottom - b->top - b->bottom, SWP_NOZORDER | SWP_NOACTIVATE);
        StoreBorders(FN_OLE_FRAME_BORDERS, *b);
        return true;
    }

    // Starts at zero, so a new site belongs to nobody until its first AddRef or successful
    // QueryInterface.
    LONG count_ = 0;
    CTLDATA* record_;
    HWND window_;
    obthis* session_;
};

// Resizes the control to fit its object by writing position and size into the object's fields,
// converted by FN_ConvertUnits. It does not move the window itself. A missing session, record,
// object or rectangle fails before anything is written.
HRESULT STDMETHODCALLTYPE WindowSite::PosRectChanged(RECT* r, int* flag)
{
    obthis* s = Session();
    CTLDATA* record = Record();
    if (!s || !record || !record->object || !r)
        return E_FAIL;
    RECT w{}, c{};
    GetWindowRect(window_, &w);
    GetClientRect(window_, &c);
    // the object's rectangle is the client area: the frame of the control window comes on top
    const long width = (r->right - r->left) + (w.right - w.left) - (c.right - c.left);
    // For an object 100 high in a window 60 high with a 56 high client area, the 4 pixels of frame
    // are added and the result is 104.
    const long height = (r->bottom - r->top) + (w.bottom - w.top) - (c.bottom - c.top);
    // A rectangle at 0,0 is taken as carrying a size only, and the position then comes from the
    // record. If either coordinate is nonzero, both are used.
    const bool given = r->left != 0 || r->top != 0;
    const long x = given ? r->left : record->x, y = given ? r->top : record->y;
    ob_set_long_field(s, record->object, kFieldX, FN_ConvertUnits(x, kUnitsAcross));
    ob_set_long_field(s, record->object, kFieldY, FN_ConvertUnits(y, kUnitsDown));
    // Called once per pair and only after both fields are written, so the update does not run with
    // a new x and an old y.
    FN_FieldUpdate(s, record->object, kFieldY, 0);
    ob_set_long_field(s, record->object, kFieldWidth, FN_ConvertUnits(width, kUnitsAcross));
    ob_set_long_field(s, record->object, kFieldHeight, FN_ConvertUnits(height, kUnitsDown));
    FN_FieldUpdate(s, record->object, kFieldHeight, 0);
    return Answered(flag);
}

} // namespace

} // namespace qw::ole

// Makes the site for a control. The return value is 1 on every path, so success can be told only
// by a non-null *out. The site comes back with a count of zero, and the receiver has to take the
// first reference.
QW_EXTERN_C long QWAPI fnOleNewSiteCallbacks(CTLDATA* record, obthis* s, IROIControlSite** out)
{
    if (!out)
        return 1;
    *out = nullptr;
    if (!record)
        return 1;
    void* memory = QwHeap_malloc(sizeof(qw::ole::WindowSite));
    // A failed allocation leaves *out at the null set above. The memory must come from QwHeap
    // because Release frees it there.
    if (memory)
        *out = new (memory) qw::ole::WindowSite(record, s);
    return 1;
}
