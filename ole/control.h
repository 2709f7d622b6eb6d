/* Inside ole/: the OLE control object (QWROICONTROL with its one implementation QWOLEDATAOBJECT)
 * behind every OLE 2 object and ActiveX control a window or a grid shows. It owns the embedded
 * object and the interfaces got from it, the object's storage, the container interfaces the
 * object talks back to (one small adapter object each, embedded here and detached before the
 * control goes) and the cached picture it is drawn from. Everything it needs of its host it asks
 * through the host's IROIControlSite. A control belongs to the thread that made it and is
 * allocated in that thread's OLE record; nothing here locks. */
#ifndef QW_OLE_CONTROL_H
#define QW_OLE_CONTROL_H

#include <windows.h>
#include <ole2.h>
#include <docobj.h>
#include <ocidl.h>
#include <olectl.h>
#include <oledlg.h>

#include "interpreter/interpreter.h"
#include "ole/dispatcher.h"
#include "ole/ole.h"
#include "ole/runtime.h"
#include "ole/utility.h"

namespace qw::ole {

/* Internal codes of the control object (their texts are the layer's error table). */
constexpr long kCtlNoRuntime = -4004;
constexpr long kCtlNull = -4008;
constexpr long kCtlNoNotify = -4018;
constexpr long kCtlSiteWindow = -4019;
constexpr long kCtlSiteFrameWindow = -4020;
constexpr long kCtlSiteRectangle = -4021;
constexpr long kCtlSiteScrolled = -4022;
constexpr long kCtlSiteIsMdi = -4023;
constexpr long kCtlSiteClipping = -4024;
constexpr long kCtlSiteAccelerators = -4025;
constexpr long kCtlSiteFrameRect = -4026;
constexpr long kCtlSiteWindowRect = -4027;
constexpr long kCtlSiteFrameBorder = -4030;
constexpr long kCtlSiteWindowBorder = -4031;
constexpr long kCtlCannotPaste = -4033;
constexpr long kCtlNoDragDrop = -4056;
constexpr long kCtlNoBlob = -4074;
constexpr long kCtlInsertClassFailed = -4101;
constexpr long kCtlSiteDoc = -4104;
constexpr long kCtlNoObject = -4105;
constexpr long kCtlVerbFailed = -4106;
constexpr long kCtlVerbLinkClass = -4107;
constexpr long kCtlVerbNotAvailable = -4108;
constexpr long kCtlVerbNotImplemented = -4109;
constexpr long kCtlVerbOther = -4110;
constexpr long kCtlBindFailed = -4124;
constexpr long kCtlOle1 = -4135;
constexpr long kCtlLinkText = -4143;
constexpr long kCtlCannotDeactivate = -4149;
constexpr long kCtlSiteDesignMode = -4154;
constexpr long kCtlCreateFailed = -6009;
constexpr long kCtlAllocFailed = -6013;
constexpr long kCtlNoStorageObject = -6054;
constexpr long kCtlClipboardUnreadable = -6057;
constexpr long kCtlBadActivation = -6055;
constexpr long kCtlDropTarget = -6081;
constexpr long kCtlHostNames = -6083;
constexpr long kCtlBindContext = -6118;
constexpr long kCtlLongName = -6123;
constexpr long kCtlShortName = -6124;
constexpr long kCtlNotInPlace = -6141;
constexpr long kCtlNoIDispatch = -6146;
constexpr long kCtlTypeInfo = -6147;
constexpr long kCtlTypeAttr = -6148;
constexpr long kCtlNoConnectionPoints = -6149;
constexpr long kCtlPropertyNotify = -6150;
constexpr long kCtlEventConnection = -6151;
constexpr long kCtlTaskAllocator = -6164;
constexpr long kCtlDispatchFailed = -6204;
constexpr long kCtlOtherExtent = -6215;
constexpr long kCtlNameEntry = -6216;
constexpr long kCtlNameText = -6217;
constexpr long kCtlEventName = -6218;
constexpr long kCtlNoBoundSource = -6248;
constexpr long kCtlNameList = -6278;
constexpr long kCtlBeingDestroyed = -6281;

/* Codes the control hands the host site's notifications. */
constexpr int kNotifyDragEnter = 2;
constexpr int kNotifyDragWithin = 3;
constexpr int kNotifyDragLeave = 4;
constexpr int kNotifyDataChange = 6;
constexpr int kNotifyViewChange = 7;
constexpr int kNotifySave = 8;
constexpr int kNotifyRename = 9;
constexpr int kNotifyClose = 10;
constexpr int kNotifySaveObject = 11;
/* Codes of the notification callback: the in-place lock taken and let go. */
constexpr int32_t kCallbackLock = 85;
constexpr int32_t kCallbackUnlock = 86;
/* The private message the advise sink posts to the script object's window for a data change. */
constexpr UINT kMsgDeferredNotify = 0x501;

/* The default extent of an ActiveX control that reports none in design mode (3 x 2 inches). */
constexpr LONG kDefaultExtentX = 7620, kDefaultExtentY = 5080;

class Control;

/* The shape of every embedded interface object: the COM table, its own count (never frees
 * anything) and the control it forwards to (null once detached). */
template <class I>
class Embedded : public I {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    void Attach(Control* control)
    {
        owner = control;
        cookie = 0;
    }
    void Detach() { owner = nullptr; }

    long count = 0;
    Control* owner = nullptr;
    DWORD cookie = 0;
};

#define QW_UNKNOWN_OF(I)                                                                           \
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override                     \
    {                                                                                              \
        return Embedded<I>::QueryInterface(iid, out);                                              \
    }                                                                                              \
    ULONG STDMETHODCALLTYPE AddRef() override { return Embedded<I>::AddRef(); }                   \
    ULONG STDMETHODCALLTYPE Release() override { return Embedded<I>::Release(); }

/* The drop target and drop source count only their own references (the drag machinery holds
 * them, not the object). */
class DropTargetSite final : public Embedded<IDropTarget> {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++count); }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--count); }
    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject*, DWORD, POINTL, DWORD* effect) override;
    HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* effect) override;
    HRESULT STDMETHODCALLTYPE DragLeave() override;
    HRESULT STDMETHODCALLTYPE Drop(IDataObject*, DWORD, POINTL, DWORD* effect) override;
};

class AdviseSinkSite final : public Embedded<IAdviseSink> {
public:
    QW_UNKNOWN_OF(IAdviseSink)
    void STDMETHODCALLTYPE OnDataChange(FORMATETC*, STGMEDIUM*) override;
    void STDMETHODCALLTYPE OnViewChange(DWORD aspect, LONG index) override;
    void STDMETHODCALLTYPE OnRename(IMoniker*) override;
    void STDMETHODCALLTYPE OnSave() override;
    void STDMETHODCALLTYPE OnClose() override;
};

class ClientSite final : public Embedded<IOleClientSite> {
public:
    QW_UNKNOWN_OF(IOleClientSite)
    HRESULT STDMETHODCALLTYPE SaveObject() override;
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker** out) override;
    HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** out) override;
    HRESULT STDMETHODCALLTYPE ShowObject() override;
    HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override;
    HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override;
};

class DocumentSite final : public Embedded<IOleDocumentSite> {
public:
    QW_UNKNOWN_OF(IOleDocumentSite)
    HRESULT STDMETHODCALLTYPE ActivateMe(IOleDocumentView* view) override;
};

class InPlaceFrameSite final : public Embedded<IOleInPlaceFrame> {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return Embedded::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return Embedded::Release(); }
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* out) override;
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL enter) override;
    HRESULT STDMETHODCALLTYPE GetBorder(RECT* out) override;
    HRESULT STDMETHODCALLTYPE RequestBorderSpace(LPCBORDERWIDTHS widths) override;
    HRESULT STDMETHODCALLTYPE SetBorderSpace(LPCBORDERWIDTHS widths) override;
    HRESULT STDMETHODCALLTYPE SetActiveObject(IOleInPlaceActiveObject* object, LPCOLESTR name) override;
    HRESULT STDMETHODCALLTYPE InsertMenus(HMENU shared, OLEMENUGROUPWIDTHS* widths) override;
    HRESULT STDMETHODCALLTYPE SetMenu(HMENU shared, HOLEMENU descriptor, HWND object_window) override;
    HRESULT STDMETHODCALLTYPE RemoveMenus(HMENU shared) override;
    HRESULT STDMETHODCALLTYPE SetStatusText(LPCOLESTR text) override;
    HRESULT STDMETHODCALLTYPE EnableModeless(BOOL enable) override;
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG* message, WORD command) override;
};

class InPlaceUIWindowSite final : public Embedded<IOleInPlaceUIWindow> {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return Embedded::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return Embedded::Release(); }
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* out) override;
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetBorder(RECT* out) override;
    HRESULT STDMETHODCALLTYPE RequestBorderSpace(LPCBORDERWIDTHS widths) override;
    HRESULT STDMETHODCALLTYPE SetBorderSpace(LPCBORDERWIDTHS widths) override;
    HRESULT STDMETHODCALLTYPE SetActiveObject(IOleInPlaceActiveObject* object, LPCOLESTR name) override;
};

class InPlaceSite final : public Embedded<IOleInPlaceSite> {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return Embedded::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return Embedded::Release(); }
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* out) override;
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override;
    HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override;
    HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override;
    HRESULT STDMETHODCALLTYPE OnUIActivate() override;
    HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** window, RECT* position,
                                               RECT* clip, OLEINPLACEFRAMEINFO* info) override;
    HRESULT STDMETHODCALLTYPE Scroll(SIZE extent) override;
    HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL) override;
    HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override;
    HRESULT STDMETHODCALLTYPE DiscardUndoState() override;
    HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override;
    HRESULT STDMETHODCALLTYPE OnPosRectChange(LPCRECT position) override;
};

class DropSourceSite final : public Embedded<IDropSource> {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++count); }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--count); }
    HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD keys) override;
    HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD effect) override;
};

/* The link container the system Links dialogs walk: the control's one link (key 1), reached
 * through the object's IOleLink; the dialogs talk ANSI. */
class LinkContainerSite final : public Embedded<IOleUILinkContainerA> {
public:
    QW_UNKNOWN_OF(IOleUILinkContainerA)
    DWORD STDMETHODCALLTYPE GetNextLink(DWORD link) override;
    HRESULT STDMETHODCALLTYPE SetLinkUpdateOptions(DWORD link, DWORD options) override;
    HRESULT STDMETHODCALLTYPE GetLinkUpdateOptions(DWORD link, DWORD* options) override;
    HRESULT STDMETHODCALLTYPE SetLinkSource(DWORD link, LPSTR name, ULONG file_length, ULONG* eaten,
                                            WINBOOL validate) override;
    HRESULT STDMETHODCALLTYPE GetLinkSource(DWORD link, LPSTR* name, ULONG* file_length, LPSTR* full_type,
                                            LPSTR* short_type, WINBOOL* available, WINBOOL* selected) override;
    HRESULT STDMETHODCALLTYPE OpenLinkSource(DWORD link) override;
    HRESULT STDMETHODCALLTYPE UpdateLink(DWORD link, WINBOOL show_error, WINBOOL reserved) override;
    HRESULT STDMETHODCALLTYPE CancelLink(DWORD link) override;

private:
    /* The object's IOleLink for the one valid key (a reference added), else null. */
    IOleLink* LinkOf(DWORD key);
};

class ControlSite final : public Embedded<IOleControlSite> {
public:
    QW_UNKNOWN_OF(IOleControlSite)
    HRESULT STDMETHODCALLTYPE OnControlInfoChanged() override;
    HRESULT STDMETHODCALLTYPE LockInPlaceActive(BOOL lock) override;
    HRESULT STDMETHODCALLTYPE GetExtendedControl(IDispatch** out) override;
    HRESULT STDMETHODCALLTYPE TransformCoords(POINTL* himetric, POINTF* container, DWORD flags) override;
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG*, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnFocus(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ShowPropertyFrame() override;
};

class PropertyNotifySite final : public Embedded<IPropertyNotifySink> {
public:
    QW_UNKNOWN_OF(IPropertyNotifySink)
    HRESULT STDMETHODCALLTYPE OnChanged(DISPID id) override;
    HRESULT STDMETHODCALLTYPE OnRequestEdit(DISPID id) override;
};

/* The three dispatch objects: ambient properties, the control's events, the extended control. */
class AmbientDispatch final : public Embedded<IDispatch> {
public:
    QW_UNKNOWN_OF(IDispatch)
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* out) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** out) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID* ids) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID, WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                                     UINT*) override;
};

class EventDispatch final : public Embedded<IDispatch> {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return Embedded::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return Embedded::Release(); }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* out) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** out) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID* ids) override
    {
        if (ids)
            ids[0] = 0;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override;
    IID events = IID_NULL; /* the object's default event interface, answered for itself */
};

class SimpleFrameSite final : public Embedded<ISimpleFrameSite> {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override { return Embedded::QueryInterface(iid, out); }
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE PreMessageFilter(HWND window, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result,
                                               DWORD* cookie) override;
    HRESULT STDMETHODCALLTYPE PostMessageFilter(HWND, UINT, WPARAM, LPARAM, LRESULT*, DWORD) override { return S_FALSE; }
};

class ExtendedDispatch final : public Embedded<IDispatch> {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override { return Embedded::QueryInterface(iid, out); }
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* out) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** out) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                     EXCEPINFO*, UINT*) override;
};

#undef QW_UNKNOWN_OF

/* One entry of a shared menu: the host's pop-up, its flags, its text and its group kind. */
struct MenuEntry {
    HMENU popup;
    uint32_t flags;
    char text[128];
    int32_t kind;
};
static_assert(sizeof(MenuEntry) == 140, "a menu group entry is 140 bytes");
constexpr int32_t kGroupFile = 0, kGroupWindow = 2, kGroupContainer = 4;

struct SharedMenu {
    HMENU window_group = nullptr;
    int16_t count = 0;
    MenuEntry* entries = nullptr;
};

/* What the host site answers: its result and whether it dealt with the call. */
struct SiteAnswer {
    HRESULT result = E_FAIL;
    bool handled = false;
};

/* The verbs record of AddVerbsToMenu and Select (18 bytes). */
#pragma pack(push, 1)
struct VerbMenu {
    int32_t use_object;
    int32_t add_verbs;
    HMENU menu;
    int16_t position;
    int16_t first_verb;
    int16_t last_verb;
};
#pragma pack(pop)
static_assert(sizeof(VerbMenu) == 18, "the verbs record is 18 bytes");

constexpr int kLifeConstructing = 0, kLifeReady = 1, kLifeDestroying = 3;
constexpr int kStatusNone = 0, kStatusReady = 1, kStatusNoRuntime = 2, kStatusDestroying = 12;
constexpr int kLinkEmbedded = 0, kLinkLinked = 1, kLinkUnknown = 99;
constexpr int kDisplayIcon = 0, kDisplayContent = 1, kDisplayDocument = 2;

class Storage;

/* What the user chose in the Insert Object dialog: a new object of a class, an object from a
 * file (embedded or linked) or an ActiveX control, shown as content or as the icon given. */
struct InsertChoice {
    bool create_new = false;
    bool from_file = false;
    bool link = false;
    bool control = false;
    CLSID id = CLSID_NULL;
    const char* file = nullptr;
    HGLOBAL icon = nullptr; /* a METAFILEPICT, freed by the creation */
};

class Control : public StorageObject {
public:
    Control();
    ~Control() override;

    /* ---- creation, references and the object's life */
    static long Make(QWROIINITINFO* info, Control** out);
    void AddReference() { ++references; }
    /* Drops a reference; the last destroys the control. */
    void DropReference();
    /* Takes a newly made or loaded object in (the attach steps); check_size runs the size check. */
    long AttachObject(bool check_size);
    void ReleaseObject();
    long Clear(bool notify);
    long CloseObject(int force, int* still_held);
    /* The object took over: IOleObject from an IUnknown, the storage it lives in. */
    long TakeObject(IUnknown* object, IStorage* storage, int link_kind);

    /* ---- operations of the control (the numbers of the operations' contract) */
    long Activate(QWROIACTIVATION* record);
    long AddVerbsToMenu(const VerbMenu* record);
    long DoVerb(int verb);
    long AttributeChanged(int attribute);
    long CanPaste(int* out);
    long CanPasteLink(int* out);
    long CanPasteSpecial(int* out);
    long ClassName(obthis* s, DWORD form, char** out);
    long DisplayAsDefault(int flag);
    long GetDocFileName(obthis* s, char** out);
    long Repaint();
    long FreezeEvents(int freeze);
    long EatsEscape(int* out);
    long EatsReturn(int* out);
    long GetIsButton(int* out);
    long GetIsOCX(int* out);
    long GetOKToSetFocus(int* out);
    long GetIsExclusive(int* out)
    {
        *out = is_exclusive;
        return 0;
    }
    long GetIsTriState(int* out)
    {
        *out = is_tristate;
        return 0;
    }
    long GetIUnknown(IUnknown** out);
    long HasBinary(int* out);
    long ReportError(int a, int b, int c);
    long UIDeactivate();
    long InPlaceDeactivate(int force);
    long InPlaceWindowActivated(int frame, int activate);
    long InPlaceResizeBorder(int frame, RECT* rect);
    long InPlaceSetObjectRects(RECT* position, RECT* clip);
    long InPlaceTranslateAccel(MSG* message);
    long InsertClass(const QWROIINSERTCLASS* record);
    long GetInvisibleAtRuntime(int* out);
    long LinkItem(obthis* s, char** out);
    long GetBinary(HGLOBAL* out);
    long OnSetIsDropTarget();
    long PointInIPWindow(int x, int y);
    /* A number a script gives back: released when GetNativePointer handed it out here, else
     * kCtlNoObject. */
    long ReleaseNativePointer(unsigned long number);
    /* GetIUnknown for a script: the pointer is kept until the script gives it back. */
    long HandOutNativePointer(IUnknown** out);
    long Save(int same_storage);
    long Select(const VerbMenu* record);
    long SetIROIClientSite(IROIControlSite* site);
    long SetHostNames();
    long SetDisplayType(int type);
    long CreateDispatcher();
    long CreateFromBlob(const void* blob);
    long CreateFromHGlobal(HGLOBAL memory);
    long SetExtentChanged(int flag);
    long Show(const QWROI_DRAW_RECORD* record);
    long TranslateAccelerator(MSG* message);
    long UpdateDispatcher();
    long GetInPlaceWindow(HWND* out);
    long WindowAttributeChanged(int attribute);
    long UserClassName(char* buffer, int size);
    long GetOleStorage(IStorage** out);
    long GetDataObject(IDataObject** out);
    /* The class's type information: the Browse Control sheet, a walk for the caller, a list. */
    long BrowseClass(HWND owner);
    long EnumSyntax(struct EnumRequest* request);
    long ListBox(const QWROI_LISTBOX_INFO* record);
    long SetDisplayName(const char* text);
    long ClipboardCopy();
    long ClipboardCut();
    long ClipboardPaste();
    long ClipboardPasteLink();
    long ClipboardPasteSpecial(HWND* owner);
    long UpdateLinksDialog();
    long GetObjectData(obthis* s, void** out);
    /* The event sink: the default source interface found and the event map built from it (0, or a
     * failure of the sink's codes; no source interface is 0 and no map); an incoming event run as
     * its script event (Invoke's answer); the map's routine of a member id (kNoEvent when none). */
    long SetUpEvents();
    long BuildEventMap(ITypeInfo* events);
    void DestroyEventMap();
    unsigned short EventRoutine(DISPID id) const;
    HRESULT InvokeEvent(DISPID id, DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception);
    HRESULT InvokeErrorEvent(DISPPARAMS* params);
    long Insert(QWROIINSERT* record);
    long Open(const struct QWROIOPEN* record);
    long SaveAs(const struct QWROISAVEAS* record);
    long SaveToStorage(const struct QWROISAVEAS* record);
    long SaveToFile(const struct QWROISAVEAS* record);
    long DoDragDrop();
    /* The object's data in a clipboard format: into a new session blob or string, or set from
     * bytes (a text with its terminating zero). */
    long GetDataBinary(obthis* s, UINT format, void** out);
    long GetDataString(obthis* s, UINT format, char** out);
    long SetDataBinary(UINT format, const void* blob);
    long SetDataString(UINT format, const char* text);
    long RunHelp(HWND owner);
    /* The object the Insert Object dialog's answer describes, and the script events of an ActiveX
     * control declared through the request (kind 6) when one is given. */
    long InsertFromDialogResult(const QWROI_OLEUIINSERTOBJECT* result, struct EnumRequest* request);

    /* ---- the contents' working steps (0 or a negative code) */
    void RefreshDesignMode();
    long CreateNewStorage();
    long CreateOcxStorage(IStorage* in, IStorage** out);
    long OpenOcxStorage(IStorage* in, IStorage** out);
    /* The view-state stream of an ActiveX document in the root storage, opened or made there. */
    long OpenViewState();
    void LinkSetup();
    long InsertClassName(const char* prog_id);
    long CreateFromFile(const char* file, const char* item, bool as_link);
    long CreateFromDialog(const InsertChoice& choice);
    long InsertOleControl(REFCLSID id);
    long CreateFromData(IDataObject* data, bool as_link);
    long OpenFile(const char* name, bool convert);
    long OpenFromStorage();
    /* Takes the block (freed with the storage made on it, or here). */
    long CreateFromBlobMemory(HGLOBAL block);
    long CreateFromBlobBytes(const void* blob);
    long LoadOleObject();
    long LoadOleControl();
    long SaveObject(bool same_storage, IStorage* target, IOleObject* which);
    long SaveObjectInto(bool same_storage, IStorage* into, IOleObject* which);
    long SaveToHGlobal(HGLOBAL* handle);
    long SaveToBlob(obthis* s, void** out);
    /* Re-opens the object's sub-storage by its member name from a storage as its root storage. */
    long ReopenSubStorage(IStorage* in);
    /* Joins a storage object's control list (leaving the previous one), and leaves it. */
    void AttachToStorage(Storage* storage);
    void LeaveStorage();

    /* ---- drag and drop and the transfers (drag_drop.cpp) */
    IDataObject* MakeDragData(SIZEL extent, const POINTL* position);
    long RunDrag(bool* moved);
    long PasteFromClipboard(bool as_link);
    long ApplyPasteSpecial(OLEUIPASTESPECIALA* result);
    /* The property-set stream of an ActiveX control (object and storage default to the control's). */
    long SaveControlState(IOleObject* which, IStorage* storage);
    long LoadControlState(IOleObject* which, IStorage* storage);

    /* ---- what the container interfaces use */
    HRESULT SiteQueryInterface(REFIID iid, void** out);
    ULONG ClientSiteAddRef() { return static_cast<ULONG>(++client_site_count); }
    ULONG ClientSiteRelease();
    bool DesignModeNow();                 /* the host's IsDesignMode; no site or no answer: true */
    /* Tells the host through a notification operation unless it is in design mode (no site
     * counts as design mode); the host's answer, S_OK when it was not told. */
    HRESULT NotifyHost(HRESULT (STDMETHODCALLTYPE IROIControlSite::*op)(int, int*), int code);
    HRESULT WindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** window, RECT* position, RECT* clip,
                          OLEINPLACEFRAMEINFO* info);
    HRESULT Ambient(DISPID id, VARIANT* result);
    HRESULT ExtendedNames(LPOLESTR* names, UINT count, DISPID* ids);
    HRESULT ExtendedInvoke(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result);
    long ReflectMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result);
    void RepaintAfterViewChange();
    DWORD Aspect() const { return draw_format.dwAspect ? draw_format.dwAspect : static_cast<DWORD>(DVASPECT_CONTENT); }
    bool DocumentMode() const { return display_type == kDisplayDocument; }
    HWND DocWindowOfHost();               /* GetDoc, else the parent of Window; null without answer */
    HRESULT ShowPropertyFrame();
    void RunPropertyEvent(unsigned short routine, DISPID id, bool request, bool* refused);
    long PositionFromExtent();
    long SizeCheck(bool close_after);
    long ApplyExtent(bool close_after);
    long Rectangles(RECT* position, RECT* clip);
    void ComputeDrawAspect();
    long GetViewObject();
    HRESULT InsertMenus(HMENU shared, OLEMENUGROUPWIDTHS* widths);
    HRESULT SetMenu(HMENU shared, HOLEMENU descriptor, HWND object_window);
    HRESULT RemoveMenus(HMENU shared);

    /* ---- the host site's operations: the call with the site's answer word, answered or not
     * (never answered without a site) */
    template <class... P, class... A>
    SiteAnswer Ask(HRESULT (STDMETHODCALLTYPE IROIControlSite::*op)(P...), A... args)
    {
        SiteAnswer a;
        if (!site)
            return a;
        int flag = QWROI_SITE_NOT_HANDLED;
        a.result = (site->*op)(args..., &flag);
        a.handled = flag == QWROI_SITE_HANDLED;
        return a;
    }

    /* ---- data (QWROICONTROL) */
    long references = 0;
    Control* next_in_storage = nullptr;
    String* display_name = nullptr;
    String* container_name = nullptr;
    String* link_text = nullptr;
    String* member_name = nullptr;
    QWROI_NOTIFY_CALLBACK callback = nullptr;
    void* callback_word = nullptr;
    IROIControlSite* site = nullptr;
    void* storage_object = nullptr;
    Dispatcher* dispatcher = nullptr;
    int drop_target = 0;
    int contents_allowed = 0;
    int link_update = 0;
    int display_type = kDisplayContent;
    int size_mode = 0;
    obthis* session = nullptr;
    OB_RTINST* instance = nullptr;
    unsigned short external_exception_event = kNoEvent;
    unsigned short error_event = kNoEvent;
    int life = kLifeConstructing;
    HWND doc_window = nullptr;            /* the doc-window entry the control is kept in */

    /* ---- data (QWOLEDATAOBJECT) */
    DropTargetSite drop_target_site;
    AdviseSinkSite advise_sink;
    ClientSite client_site;
    DocumentSite document_site;
    InPlaceFrameSite frame_site;
    InPlaceUIWindowSite ui_window_site;
    InPlaceSite inplace_site;
    DropSourceSite drop_source;
    ControlSite control_site;
    LinkContainerSite link_container;
    PropertyNotifySite property_sink;
    AmbientDispatch ambient;
    EventDispatch event_dispatch;
    SimpleFrameSite simple_frame;
    ExtendedDispatch extended;
    long client_site_count = 1;
    IDataObject* drag_data = nullptr;
    int dragging_now = 0;
    ApplicationData* app_data = nullptr;
    IViewObject* view = nullptr;
    IViewObject2* view2 = nullptr;
    IOleInPlaceActiveObject* active_object = nullptr;
    LPCOLESTR active_name = nullptr;
    IOleInPlaceObject* inplace_object = nullptr;
    SharedMenu* shared_menu = nullptr;
    HMENU saved_frame_menu = nullptr;
    HWND menu_object_window = nullptr;
    int releasing = 0, is_ocx = 0, inplace_active = 0, ui_active = 0, frame_menu_installed = 0, view_change_running = 0;
    IOleObject* object = nullptr;
    IOleControl* ole_control = nullptr;
    IOleLink* link = nullptr;
    IOleDocumentView* document_view = nullptr;
    IStream* view_state = nullptr;
    IStorage* root_storage = nullptr;
    IStorage* ocx_storage = nullptr;
    HMENU verbs_menu = nullptr;
    VerbMenu* selection = nullptr;
    FORMATETC draw_format{};
    RECT object_rect{};
    RECT applied_rect{};
    int modified = 0, view_requested = 0, running_locked = 0;
    int design_mode = 1;
    DWORD misc_status = 0;
    CONTROLINFO control_info{};
    int control_info_valid = 0, display_as_default = 0, extent_changed = 0, is_exclusive = 0, is_tristate = 0;
    int freeze_count = 0;
    DWORD data_advise = 0, object_advise = 0, property_cookie = 0, event_cookie = 0;
    RefTable* event_map = nullptr;
    RefTable* property_names = nullptr;
    unsigned short request_edit_event = kNoEvent, property_changed_event = kNoEvent;
    HBITMAP picture = nullptr;
    int picture_width = 0, picture_height = 0, picture_stale = 1;
    RECT natural_rect{};
    HFONT font = nullptr;
    int link_kind = kLinkUnknown;
    int link_source_available = 0;
    int saving_now = 0;
    int creation_status = 0;
    String* source_file = nullptr;
    String* opened_file = nullptr;
    HandedOutPointers handed_out; /* the object's pointers a script holds as numbers */
    int status = kStatusNone;
    long lock_count = 0;
    int deactivation_pending = 0;
    int setting_extent = 0, deactivating_now = 0, drawing_now = 0;
};

/* The grid engine's entries: a method of a grid's OLE object and the properties its control
 * answers, with their arguments in the session's frame; 1 ran (the return value set), 0 failed. */
long InvokeQWMethodRow(void* control, obthis* s);
long GetPropertyForRFRow(void* control, obthis* s, const char* name);

/* The Insert Object dialog for a control not made yet (QWROI_ControlDialog). */
long ControlDialog(QWROI_CONTROL_DIALOG* record);

/* The control a pointer handed out names, or null (checked against the thread's live controls). */
Control* ControlOf(void* pointer);
/* One entry of the property-name list. */
struct PropertyName {
    DISPID id;
    String* name;
};

} // namespace qw::ole

#endif
