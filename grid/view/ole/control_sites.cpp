/* The grid's two control sites, what an OLE control asks of its host: QWROIControlSite_RFB for
 * the object of a database-blob cell and QWROIControlSite_RFG for an OLE object of a definition.
 * Both start from one base that answers every operation "not implemented" (flag 0, E_NOTIMPL) and
 * answer only what the grid serves. A site lives on the process heap, is handed to its control at
 * construction and goes with the control's last release of it. Relies on the OLE objects and blob
 * items of this folder. */
#include <string.h>

#include <new>

#include "foundation/foundation.h"
#include "grid/data/data.h"
#include "grid/view/view.h"
#include "ole/ole.h"

namespace {

// The hex literal exceeds a signed 32-bit long and so has an unsigned type; the cast turns it into
// the negative HRESULT that FAILED() recognises.
constexpr HRESULT kNotImplemented = static_cast<HRESULT>(0x80004001L);

// Expands to a whole method body, so it is used in place of braces and needs the method to name
// its last parameter "flag". Other parameters can stay unnamed: whatever they point to is left
// unwritten, so a caller must not read an out value after this result.
#define NOT_IMPLEMENTED(...)                 \
    {                                        \
        *flag = QWROI_SITE_HANDLED;          \
        return kNotImplemented;              \
    }

// Holds the reference count and a default for each operation, so a derived site overrides only
// what it answers differently. Flag and HRESULT are two separate answers: the defaults mark the
// call as handled and still return a failure code, while some overrides return S_OK with the flag
// at not handled.
class GridSite : public IROIControlSite {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        // Without somewhere to store the pointer nothing can be handed out, so this is tested
        // before either branch writes through it.
        if (!out)
            return E_POINTER;
        // Both identifiers yield the same pointer, which keeps COM's identity rule: asking any
        // interface of the object for IUnknown must give one address.
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IROIControlSite)) {
            *out = static_cast<IROIControlSite*>(this);
            // The caller receives a counted reference and owes one Release for it.
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // A new site starts at 0, not at the usual 1, so the first AddRef, made by the control, brings
    // the count to 1.
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&count_)); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The count is kept in a local because the object may be gone by the time of the return;
        // reading count_ again there would touch freed memory.
        const LONG left = InterlockedDecrement(&count_);
        if (left == 0) {
            // The memory came from QwHeap_malloc with placement new, so a plain delete would be
            // wrong: the destructor runs first and the block is then given back to the same heap.
            // The destructor is virtual, so the derived site is destroyed as a whole.
            this->~GridSite();
            QwHeap_free(this);
        }
        return static_cast<ULONG>(left);
    }
    // These bodies also serve any call made while the base constructor is still running, since
    // virtual calls do not reach the derived class at that stage.
    HRESULT STDMETHODCALLTYPE Invalidate(int* flag) override NOT_IMPLEMENTED()
    HRESULT STDMETHODCALLTYPE InPlaceDeactivated(int* flag) override NOT_IMPLEMENTED()
    HRESULT STDMETHODCALLTYPE NotifyDragEnter(int, int* flag) override NOT_IMPLEMENTED()
    HRESULT STDMETHODCALLTYPE NotifyDragWithin(int, int* flag) override NOT_IMPLEMENTED()
    HRESULT STDMETHODCALLTYPE NotifyDragLeave(int, int* flag) override NOT_IMPLEMENTED()
    HRESULT STDMETHODCALLTYPE NotifyViewChange(int, int* flag) override NOT_IMPLEMENTED()
    HRESULT STDMETHODCALLTYPE NotifyDataChange(int, int* flag) override NOT_IMPLEMENTED()
    HRESULT STDMETHODCALLTYPE NotifySave(int, int* flag) override NOT_IMPLEMENTED()
    HRESULT STDMETHODCALLTYPE NotifyRename(int, int* flag) override NOT_IMPLEMENTED()
    HRESULT STDMETHODCALLTYPE NotifyClose(int, int* flag) override NOT_IMPLEMENTED()
    HRESULT STDMETHODCALLTYPE SetCopyCursor(int* flag) override NOT_IMPLEMENTED()
    HRESULT STDMETHODCALLTYPE SetMoveCursor(int* flag) override NOT_IMPLEMENTED()
    HRESULT STDMETHODCALLTYPE SetLinkCursor(int* flag) override NOT_IMPLEMENTED()
    HRESULT STDMETHODCALLTYPE RestoreCursor(int* flag) override NOT_IMPLEMENTED()
    HRESULT STDMETHODCALLTYPE OnUIActivate(int* flag) override NOT_IMPLEMENTED()
    HRESULT STDMETHODCALLTYPE OnUIDeactivate(int* flag) override NOT_IMPLEMENTED()
    HRESULT STDMETHODCALLTYPE OnInPlaceKillFocus(int* flag) override NOT_IMPLEMENTED()
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG*, int, int* flag) override NOT_IMPLEMENTED()
    HRESULT STDMETHODCALLTYPE OnInPlaceActivate(int* flag) override NOT_IMPLEMENTED()
    HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate(int* flag) override NOT_IMPLEMENTED()
    HRESULT STDMETHODCALLTYPE DeactivateAndUndo(int* flag) override NOT_IMPLEMENTED()
    HRESULT STDMETHODCALLTYPE DiscardUndoState(int* flag) override NOT_IMPLEMENTED()
    HRESULT STDMETHODCALLTYPE Scroll(SIZE, int* flag) override NOT_IMPLEMENTED()
    HRESULT STDMETHODCALLTYPE OnInPlaceSetFocus(int* flag) override NOT_IMPLEMENTED()
    HRESULT STDMETHODCALLTYPE ContentsChanged(int* flag) override NOT_IMPLEMENTED()
    HRESULT STDMETHODCALLTYPE NaturalRectChanged(RECT*, int* flag) override NOT_IMPLEMENTED()
    HRESULT STDMETHODCALLTYPE PosRectChanged(RECT*, int* flag) override NOT_IMPLEMENTED()
    HRESULT STDMETHODCALLTYPE ContentsCleared(int* flag) override NOT_IMPLEMENTED()
    HRESULT STDMETHODCALLTYPE SetFrameBorder(RECT*, int* flag) override NOT_IMPLEMENTED()
    HRESULT STDMETHODCALLTYPE SetWindowBorder(RECT*, int* flag) override NOT_IMPLEMENTED()
    HRESULT STDMETHODCALLTYPE EnableModeless(int, int* flag) override NOT_IMPLEMENTED()
    HRESULT STDMETHODCALLTYPE SetStatusText(LPCOLESTR, int* flag) override NOT_IMPLEMENTED()
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(int, int* flag) override NOT_IMPLEMENTED()
    HRESULT STDMETHODCALLTYPE FrameRectangle(RECT*, int* flag) override NOT_IMPLEMENTED()
    HRESULT STDMETHODCALLTYPE WindowRectangle(RECT*, int* flag) override NOT_IMPLEMENTED()
    HRESULT STDMETHODCALLTYPE GetDoc(HWND*, int* flag) override NOT_IMPLEMENTED()
    HRESULT STDMETHODCALLTYPE Window(HWND*, int* flag) override NOT_IMPLEMENTED()
    HRESULT STDMETHODCALLTYPE FrameWindow(HWND*, int* flag) override NOT_IMPLEMENTED()
    HRESULT STDMETHODCALLTYPE IsMDI(int*, int* flag) override NOT_IMPLEMENTED()
    HRESULT STDMETHODCALLTYPE InPlaceAccelerators(HACCEL*, int*, int* flag) override NOT_IMPLEMENTED()
    HRESULT STDMETHODCALLTYPE Rectangle(RECT*, int* flag) override NOT_IMPLEMENTED()
    HRESULT STDMETHODCALLTYPE ScrolledRectangle(RECT*, int* flag) override NOT_IMPLEMENTED()
    HRESULT STDMETHODCALLTYPE ClippingRectangle(RECT*, int* flag) override NOT_IMPLEMENTED()
    HRESULT STDMETHODCALLTYPE CheckFrameBorder(RECT*, int* flag) override NOT_IMPLEMENTED()
    HRESULT STDMETHODCALLTYPE CheckWindowBorder(RECT*, int* flag) override NOT_IMPLEMENTED()
    HRESULT STDMETHODCALLTYPE MenuGroupCount(int*, int* flag) override NOT_IMPLEMENTED()
    HRESULT STDMETHODCALLTYPE GetMenuGroups(void*, int* flag) override NOT_IMPLEMENTED()
    HRESULT STDMETHODCALLTYPE DesignFlagA(int*, int* flag) override NOT_IMPLEMENTED()
    HRESULT STDMETHODCALLTYPE DesignFlagB(int*, int* flag) override NOT_IMPLEMENTED()
    HRESULT STDMETHODCALLTYPE RunModeFlag(int*, int* flag) override NOT_IMPLEMENTED()
    HRESULT STDMETHODCALLTYPE IsDesignMode(int* out, int* flag) override
    {
        *out = 0;
        *flag = QWROI_SITE_HANDLED;
        // Neither derived site overrides this, so a control in either one is told 0, with the flag
        // saying that the value counts.
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ForeColor(int*, int* flag) override NOT_IMPLEMENTED()
    HRESULT STDMETHODCALLTYPE BackColor(int*, int* flag) override NOT_IMPLEMENTED()
    HRESULT STDMETHODCALLTYPE Font(void**, int* flag) override NOT_IMPLEMENTED()
    HRESULT STDMETHODCALLTYPE TextAlignment(int*, int* flag) override NOT_IMPLEMENTED()
    HRESULT STDMETHODCALLTYPE UseDocumentWindow(int* out, int* flag) override
    {
        *out = 1;
        *flag = QWROI_SITE_HANDLED;
        // Also shared by both sites: each answers 1.
        return S_OK;
    }
    // Has to be virtual, because Release destroys the site through the base type.
    virtual ~GridSite() = default;
    // Tells make() whether the control kept a reference during construction.
    bool held() const { return count_ > 0; }

protected:
    // Hands the site to the control while it is still being built. This works because count_ and
    // grid_ are initialised before the body runs, so an AddRef from the control is counted from 0.
    // The members of the derived class are not set yet, so the control can rely on nothing beyond
    // the base methods during this call.
    GridSite(RF_INSTANCE* grid, void* control) : grid_(grid) { QWROI_ControlSetIROIClientSite(control, this); }
    /* Handled with a result. */
    static HRESULT answered(int* flag, HRESULT result = S_OK)
    {
        *flag = QWROI_SITE_HANDLED;
        return result;
    }
    // Changed only by the interlocked calls in AddRef and Release; make() reads it once through
    // held().
    LONG count_ = 0;
    // Borrowed, never freed here. The blob site uses it for the window and for repainting; the
    // object site works through its object instead.
    RF_INSTANCE* grid_;
};

/* The object of a database-blob cell. */
class QWROIControlSite_RFB final : public GridSite {
public:
    // The item must already have its grid set, as it is read before item_ is stored.
    QWROIControlSite_RFB(RF_OLE_BLOB_ITEM* item, void* control) : GridSite(item->grid, control), item_(item) {}

    HRESULT STDMETHODCALLTYPE Invalidate(int* flag) override { return repaint(flag, S_OK); }
    HRESULT STDMETHODCALLTYPE NotifyDragEnter(int, int* flag) override { return repaint(flag, S_OK); }
    HRESULT STDMETHODCALLTYPE NotifyDragWithin(int, int* flag) override { return repaint(flag, S_OK); }
    HRESULT STDMETHODCALLTYPE NotifyDragLeave(int, int* flag) override { return repaint(flag, S_OK); }
    HRESULT STDMETHODCALLTYPE NotifyViewChange(int, int* flag) override { return repaint(flag, S_OK); }
    // Repaints like its neighbours, but the control still gets the "not implemented" code; only
    // the result differs, not the effect.
    HRESULT STDMETHODCALLTYPE NotifyDataChange(int, int* flag) override { return repaint(flag, kNotImplemented); }
    HRESULT STDMETHODCALLTYPE NotifySave(int, int* flag) override
    {
        // Comes before the repaint: SendMessageA returns only after the window has processed the
        // message, so the changed object is dealt with before the grid is invalidated.
        changed();
        return repaint(flag, S_OK);
    }
    HRESULT STDMETHODCALLTYPE NotifyRename(int, int* flag) override { return repaint(flag, S_OK); }
    HRESULT STDMETHODCALLTYPE NotifyClose(int, int* flag) override
    {
        // Closing reports the change as saving does, but asks for no repaint.
        changed();
        return answered(flag);
    }
    HRESULT STDMETHODCALLTYPE GetDoc(HWND* out, int* flag) override
    {
        *out = grid_->hwnd;
        return answered(flag);
    }
    // Same window as GetDoc: the control is given the grid's own window for both.
    HRESULT STDMETHODCALLTYPE Window(HWND* out, int* flag) override
    {
        *out = grid_->hwnd;
        return answered(flag);
    }
    // Copies the item's rectangle as it stands at the moment of the call, so later changes to the
    // item show up only when the control asks again.
    HRESULT STDMETHODCALLTYPE Rectangle(RECT* out, int* flag) override
    {
        *out = item_->rect;
        return answered(flag);
    }
    // No separate scrolled position is kept; both questions get the same rectangle.
    HRESULT STDMETHODCALLTYPE ScrolledRectangle(RECT* out, int* flag) override { return Rectangle(out, flag); }

private:
    HRESULT repaint(int* flag, HRESULT result)
    {
        // The busy flag suppresses only the invalidation. The control gets the same flag and
        // result either way, so it cannot tell that the repaint was skipped.
        if (!(item_->flags & RF_BLOBF_BUSY))
            rfInvalidate(grid_, nullptr, 1);
        return answered(flag, result);
    }
    /* The grid window copies the object into the item's temporary file and marks it changed. */
    void changed()
    {
        // Without a window there is nobody to take the message, and the change goes unreported.
        // The item travels as a bare pointer in the last argument, which suffices because the call
        // is synchronous.
        if (grid_->hwnd)
            SendMessageA(grid_->hwnd, RF_MSG_OLE_BLOB_CHANGED, 0, reinterpret_cast<LPARAM>(item_));
    }
    // Borrowed: the site neither copies nor frees the item, so the item has to stay valid for as
    // long as the control may call.
    RF_OLE_BLOB_ITEM* item_;
};

/* An OLE object of the definition: the answers of its notification callback. */
class QWROIControlSite_RFG final : public GridSite {
public:
    // The object's part must be an RF_GOB_OLE with its grid set; the cast is unchecked and the
    // part is dereferenced before the base is built.
    QWROIControlSite_RFG(RF_GOB* object, void* control)
        : GridSite(static_cast<RF_GOB_OLE*>(object->part)->grid, control), object_(object)
    {
    }

    // Each of these sends its own code in word 0 of a record. The integer argument that some of
    // them receive is not passed on, so the callback learns which event occurred but not its
    // detail.
    HRESULT STDMETHODCALLTYPE Invalidate(int* flag) override { return notify(0, flag); }
    HRESULT STDMETHODCALLTYPE NotifyDragEnter(int, int* flag) override { return notify(2, flag); }
    HRESULT STDMETHODCALLTYPE NotifyDragWithin(int, int* flag) override { return notify(3, flag); }
    HRESULT STDMETHODCALLTYPE NotifyDragLeave(int, int* flag) override { return notify(4, flag); }
    HRESULT STDMETHODCALLTYPE NotifyViewChange(int, int* flag) override { return notify(6, flag); }
    HRESULT STDMETHODCALLTYPE NotifyDataChange(int, int* flag) override { return notify(7, flag); }
    HRESULT STDMETHODCALLTYPE NotifySave(int, int* flag) override { return notify(8, flag); }
    HRESULT STDMETHODCALLTYPE NotifyRename(int, int* flag) override { return notify(9, flag); }
    HRESULT STDMETHODCALLTYPE NotifyClose(int, int* flag) override { return notify(10, flag); }
    HRESULT STDMETHODCALLTYPE OnUIActivate(int* flag) override { return notify(18, flag); }
    HRESULT STDMETHODCALLTYPE OnUIDeactivate(int* flag) override { return notify(19, flag); }
    HRESULT STDMETHODCALLTYPE OnInPlaceKillFocus(int* flag) override { return notify(81, flag); }
    HRESULT STDMETHODCALLTYPE SetFrameBorder(RECT* widths, int* flag) override
    {
        // Sets word 0 to 71 and all other words to zero.
        int32_t record[QWROI_NOTIFY_WORDS] = {71};
        // The rectangle takes words 2 to 5, word 1 staying 0: widths of 1, 2, 3, 4 give the record
        // 71, 0, 1, 2, 3, 4.
        memcpy(record + 2, widths, sizeof *widths);
        *flag = RF_ole_control_notify(record, object_) ? QWROI_SITE_NOT_HANDLED : QWROI_SITE_HANDLED;
        // Here the callback's return value matters: nonzero sets the flag to not handled, zero to
        // handled. The HRESULT is S_OK in both cases, so only the flag carries the decision.
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE FrameRectangle(RECT* out, int* flag) override { return rect(57, out, flag); }
    // Asks the callback with the same code, 57, as the frame rectangle.
    HRESULT STDMETHODCALLTYPE WindowRectangle(RECT* out, int* flag) override { return FrameRectangle(out, flag); }
    HRESULT STDMETHODCALLTYPE GetDoc(HWND* out, int* flag) override { return window(49, out, flag, S_OK); }
    // The handle is still fetched and stored, although the result reads "not implemented"; the two
    // calls beside it return S_OK.
    HRESULT STDMETHODCALLTYPE Window(HWND* out, int* flag) override { return window(50, out, flag, kNotImplemented); }
    HRESULT STDMETHODCALLTYPE FrameWindow(HWND* out, int* flag) override { return window(51, out, flag, S_OK); }
    HRESULT STDMETHODCALLTYPE IsMDI(int* out, int* flag) override { return word(55, out, flag); }
    HRESULT STDMETHODCALLTYPE Rectangle(RECT* out, int* flag) override { return rect(52, out, flag); }
    // Goes out as code 52, like Rectangle; only the clipping rectangle has a code of its own, 54.
    HRESULT STDMETHODCALLTYPE ScrolledRectangle(RECT* out, int* flag) override { return Rectangle(out, flag); }
    HRESULT STDMETHODCALLTYPE ClippingRectangle(RECT* out, int* flag) override { return rect(54, out, flag); }
    HRESULT STDMETHODCALLTYPE MenuGroupCount(int* out, int* flag) override { return word(73, out, flag); }
    HRESULT STDMETHODCALLTYPE GetMenuGroups(void* entries, int* flag) override
    {
        int32_t record[QWROI_NOTIFY_WORDS] = {74};
        // The address itself goes into word 2 and nothing is copied back after the call, so the
        // caller's entries can be filled only through this pointer.
        record[2] = static_cast<int32_t>(reinterpret_cast<intptr_t>(entries));
        RF_ole_control_notify(record, object_);
        return answered(flag);
    }
    // Both design flags give the same answer, taken from the object's flags without asking the
    // callback.
    HRESULT STDMETHODCALLTYPE DesignFlagA(int* out, int* flag) override { return displayFlag(out, flag); }
    HRESULT STDMETHODCALLTYPE DesignFlagB(int* out, int* flag) override { return displayFlag(out, flag); }
    // Unlike the base version, these four return S_OK with the flag at not handled, and leave the
    // out value untouched.
    HRESULT STDMETHODCALLTYPE ForeColor(int*, int* flag) override { return notDealtWith(flag); }
    HRESULT STDMETHODCALLTYPE BackColor(int*, int* flag) override { return notDealtWith(flag); }
    HRESULT STDMETHODCALLTYPE Font(void**, int* flag) override { return notDealtWith(flag); }
    HRESULT STDMETHODCALLTYPE TextAlignment(int*, int* flag) override { return notDealtWith(flag); }

private:
    // For events that need no reply: the callback's return value and anything it writes into the
    // record are dropped, and the control is told S_OK and handled.
    HRESULT notify(int code, int* flag)
    {
        int32_t record[QWROI_NOTIFY_WORDS] = {code};
        RF_ole_control_notify(record, object_);
        return answered(flag);
    }
    HRESULT window(int code, HWND* out, int* flag, HRESULT result)
    {
        // The words after the code start at zero, so if the callback leaves word 2 alone the
        // control receives a null window handle.
        int32_t record[QWROI_NOTIFY_WORDS] = {code};
        RF_ole_control_notify(record, object_);
        *out = reinterpret_cast<HWND>(static_cast<intptr_t>(record[2]));
        return answered(flag, result);
    }
    // Like window(), but the reply in word 2 is a plain integer, 0 if the callback writes none.
    HRESULT word(int code, int* out, int* flag)
    {
        int32_t record[QWROI_NOTIFY_WORDS] = {code};
        RF_ole_control_notify(record, object_);
        *out = record[2];
        return answered(flag);
    }
    HRESULT rect(int code, RECT* out, int* flag)
    {
        int32_t record[QWROI_NOTIFY_WORDS] = {code};
        RF_ole_control_notify(record, object_);
        // The reply is read from words 2 to 5, the place where SetFrameBorder puts its rectangle.
        // A callback that writes nothing yields an empty rectangle of zeros.
        memcpy(out, record + 2, sizeof *out);
        return answered(flag);
    }
    HRESULT displayFlag(int* out, int* flag)
    {
        *out = (object_->flags & RF_GOBF_SIZETODISPLAY) ? 0 : 1;
        // The sense is inverted: an object with RF_GOBF_SIZETODISPLAY set reports 0, one without
        // it reports 1.
        return answered(flag);
    }
    static HRESULT notDealtWith(int* flag)
    {
        *flag = QWROI_SITE_NOT_HANDLED;
        return S_OK;
    }
    // Borrowed, and passed to the callback with each record, so it has to outlive the control's
    // use of the site.
    RF_GOB* object_;
};

// Builds either kind of site for its owner and settles who frees it: the control if it took a
// reference, this function if it did not.
template <class Site, class Owner>
IUnknown* make(Owner* owner, void* control)
{
    // Taken from the same heap that Release gives the block back to; the two must stay paired.
    void* memory = QwHeap_malloc(sizeof(Site));
    if (!memory)
        return nullptr;
    // The control is given the site inside this constructor, so by the next line its decision is
    // already visible in the count: 1 or more if it kept the site, 0 if not.
    Site* site = new (memory) Site(owner, control);
    if (!site->held()) {
        /* the control did not take it: nobody would free it */
        site->~Site();
        // With a count of 0 no Release will ever come, so the clean-up that Release would do is
        // done here, in the same order.
        QwHeap_free(memory);
        return nullptr;
    }
    // No reference is added for the caller: the pointer stays valid only while the control holds
    // the site, and a caller that wants to keep it needs its own AddRef.
    return site;
}

} // namespace

// Null means either that memory ran out or that the control did not keep the site; the two are not
// told apart.
IUnknown* rfOleMakeBlobSite(RF_OLE_BLOB_ITEM* item, void* control)
{
    return make<QWROIControlSite_RFB>(item, control);
}

// Follows the same ownership rule as the blob version: the pointer returned is not a reference to
// release.
IUnknown* rfOleMakeObjectSite(RF_GOB* object, void* control)
{
    return make<QWROIControlSite_RFG>(object, control);
}
