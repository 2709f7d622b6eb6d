/* The OLE servers of the tests (qwoleservers.dll): six in-process classes with IOleObject,
 * IDataObject, IPersistStorage, IViewObject2 and in-place activation (IRunnableObject only when
 * told to refuse running), registered in the test prefix by DllRegisterServer; the fifth is an
 * ActiveX control (IOleControl and a property-notification connection point). Each keeps what it
 * receives behind IQwServerProbe, which the tests read; they are installed nowhere else. */
#ifndef QW_STANDINS_OLESERVERS_OLESERVERS_H
#define QW_STANDINS_OLESERVERS_OLESERVERS_H

#include <windows.h>
#include <ole2.h>

/* The picture: Draw fills the rectangle with the colour its "Contents" stream keeps. */
inline const CLSID CLSID_QwsPicture = {0x6D1B3A10, 0x2C4E, 0x4F51, {0x9A, 0x0B, 0x51, 0x57, 0x41, 0x4E, 0x44, 0x01}};
/* The chart: its user type names a chart server. */
inline const CLSID CLSID_QwsChart = {0x6D1B3A10, 0x2C4E, 0x4F51, {0x9A, 0x0B, 0x51, 0x57, 0x41, 0x4E, 0x44, 0x02}};
/* The sheet, with the worksheet class id the grid recognises and an automation object of its own. */
inline const CLSID CLSID_QwsSheet = {0x00020820, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
/* The document: also a file object (IPersistFile over a compound file of its class) and an item
 * container whose one item is QWS_DOCUMENT_ITEM; it refuses to bind any other item. */
inline const CLSID CLSID_QwsDocument = {0x6D1B3A10, 0x2C4E, 0x4F51, {0x9A, 0x0B, 0x51, 0x57, 0x41, 0x4E, 0x44, 0x04}};
/* The control: IOleControl with one accelerator (F2) and "eats return", a connection point for
 * IPropertyNotifySink; in-place activation makes a child window of the container's. */
inline const CLSID CLSID_QwsControl = {0x6D1B3A10, 0x2C4E, 0x4F51, {0x9A, 0x0B, 0x51, 0x57, 0x41, 0x4E, 0x44, 0x05}};

/* The control's events, its default source interface (IProvideClassInfo answers the class from the
 * type library QWS_TYPE_LIBRARY, which DllRegisterServer writes beside the library): Clicked()
 * and Changed(long value). */
inline const IID DIID_QwsControlEvents = {0x6D1B3A10, 0x2C4E, 0x4F51, {0x9A, 0x0B, 0x51, 0x57, 0x41, 0x4E, 0x44, 0x07}};
inline const GUID LIBID_QwsServers = {0x6D1B3A10, 0x2C4E, 0x4F51, {0x9A, 0x0B, 0x51, 0x57, 0x41, 0x4E, 0x44, 0x08}};
#define QWS_EVENT_CLICKED 1
#define QWS_EVENT_CHANGED 2
#define QWS_TYPE_LIBRARY "qwoleservers.tlb"
#define QWS_TYPE_LIBRARY_W L"qwoleservers.tlb"
/* The control's toolbox bitmap: this resource id of the library (registered as "<path>,<id>"). */
#define QWS_CONTROL_BITMAP 101
#define QWS_CONTROL_BITMAP_TEXT "101"

/* The link: an embedded object that answers IOleLink, keeping the source it is given (its
 * IsUpToDate answers S_FALSE). */
inline const CLSID CLSID_QwsLink = {0x6D1B3A10, 0x2C4E, 0x4F51, {0x9A, 0x0B, 0x51, 0x57, 0x41, 0x4E, 0x44, 0x06}};

#define QWS_PICTURE_PROGID "QwStandin.Picture.1"
#define QWS_CHART_PROGID "QwStandin.Chart.1"
#define QWS_SHEET_PROGID "Excel.Sheet.8"
#define QWS_DOCUMENT_PROGID "Word.Document.8"
#define QWS_CONTROL_PROGID "QwStandin.Control.1"
#define QWS_LINK_PROGID "QwStandin.Link.1"

#define QWS_DOCUMENT_ITEM "Body"

#define QWS_PICTURE_TYPE "Picture Stand-in"
#define QWS_CHART_TYPE "Microsoft Graph Chart"
#define QWS_SHEET_TYPE "Microsoft Excel Worksheet"
#define QWS_DOCUMENT_TYPE "Microsoft Word Document"
#define QWS_CONTROL_TYPE "Control Stand-in"
#define QWS_LINK_TYPE "Link Stand-in"

/* What a new object of a class refuses: the DWORD "Refusals" under
 * HKCU\Software\QwStandins\<prog id> (read when the object is made), of these bits. */
#define QWS_REFUSE_PERSIST_STORAGE 0x1 /* it answers no IPersistStorage */
#define QWS_REFUSE_RUN 0x2             /* it answers IRunnableObject, whose Run fails */

/* {6D1B3A10-2C4E-4F51-9A0B-51574E440F0F} */
inline const IID IID_IQwServerProbe = {0x6D1B3A10, 0x2C4E, 0x4F51, {0x9A, 0x0B, 0x51, 0x57, 0x4E, 0x44, 0x0F, 0x0F}};

/* What a stand-in object received, and two requests the tests make of it. */
struct IQwServerProbe : public IUnknown {
    /* The log, one line per event: "SetHostNames <container>|<object>", "DoVerb <verb>", "Update",
     * "Close", "Block <size>" (the size of a SetData block) and "SetData <format>", "GetData
     * <format>", "SaveState", "LoadState" (the control's property-set stream), the link's
     * "SetUpdateOptions <n>", "SetSourceMoniker <name>|(none)", "SetSourceDisplayName <name>",
     * "Put <target>=<value>" (automation puts: "Cells(r,c)" or "Cells(r,c).Value"), "Load",
     * "Save"; in-place activation: "InPlace <l>,<t>,<r>,<b>" (the position the site gave),
     * "UIActivate", "UIDeactivate", "InPlaceDeactivate", "SetObjectRects <l>,<t>,<r>,<b>", "Accel
     * <key>", "FrameActivate <0|1>", "DocActivate <0|1>", "ResizeBorder"; the control: "Ambient
     * <id>", "Mnemonic <key>", "Freeze <0|1>". The text is cut to the capacity. */
    virtual HRESULT STDMETHODCALLTYPE Log(char* buffer, ULONG capacity) = 0;
    /* The format and bytes of the last SetData (the block's bytes up to its first zero byte). */
    virtual HRESULT STDMETHODCALLTYPE LastData(UINT* format, char* buffer, ULONG capacity, ULONG* size) = 0;
    /* The picture's colour (every class keeps one); the object counts as changed. */
    virtual HRESULT STDMETHODCALLTYPE SetColour(COLORREF colour) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetColour(COLORREF* colour) = 0;
    /* Tells the advise sinks of a save (IAdviseSink::OnSave) or a view change (OnViewChange). */
    virtual HRESULT STDMETHODCALLTYPE RaiseSave() = 0;
    virtual HRESULT STDMETHODCALLTYPE RaiseViewChange() = 0;
    /* The misc status the object reports (until set: the DWORD "MiscStatus" under
     * HKCU\Software\QwStandins\<prog id> when there is one, else 0), and a refusal of in-place
     * deactivation. */
    virtual HRESULT STDMETHODCALLTYPE SetMiscStatus(DWORD status) = 0;
    virtual HRESULT STDMETHODCALLTYPE RefuseDeactivation(BOOL refuse) = 0;
    /* Tells the property-notification sink of a change or asks it for an edit (its answer). */
    virtual HRESULT STDMETHODCALLTYPE RaisePropertyChanged(DISPID id) = 0;
    virtual HRESULT STDMETHODCALLTYPE RaiseRequestEdit(DISPID id) = 0;
    /* The object's in-place window (null while not in-place active). */
    virtual HRESULT STDMETHODCALLTYPE InPlaceWindow(HWND* out) = 0;
    /* Border widths the object sets on its frame when its user interface activates (null: none);
     * logged "SetBorderSpace <HRESULT in 8 hex digits>". */
    virtual HRESULT STDMETHODCALLTYPE AskBorderSpace(const RECT* widths) = 0;
    /* The control fires an event at the sink advised on its events' connection point (Changed
     * with the argument, Clicked without; logged "Event <id>"): the sink's answer, or
     * CONNECT_E_NOCONNECTION without one. */
    virtual HRESULT STDMETHODCALLTYPE RaiseEvent(DISPID id, LONG argument) = 0;
};

#endif
