/* The four OLE stand-in classes of the tests and their registration (oleservers.h). One object
 * type serves all four; its kind decides the class id, the user type and whether it has an
 * automation object. An object keeps a colour and the bytes of its last SetData in its "Contents"
 * stream (the colour's four bytes, then the data), and logs what it is told. Single-threaded, as
 * the tests that use it are. */
#include "standins/oleservers/oleservers.h"

#include <oleauto.h>
#include <olectl.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "standins/com/dispatch_members.h"
#include "standins/com/registration.h"

namespace {

// Serves six in-process COM classes from one object type. DllGetClassObject finds the class in a
// table, a Factory makes a Server of that kind, and the kind decides which interfaces the object
// gives out. Containers drive the object through its OLE interfaces, and it notes what they do in
// a log that the tests read through IQwServerProbe, which also sets refusals and raises
// notifications. Automation objects hold a reference to their Server and write to the same log.
// DllMain must have stored the module handle before a window, the registration or the type library
// path needs it.
HMODULE g_module = nullptr;

// The value is also the index into kClasses, so a new kind goes before kKindCount and its row to
// the same place in the table.
enum Kind { kPicture, kChart, kSheet, kDocument, kControl, kLink, kKindCount };

struct ClassRow {
    const CLSID* clsid;
    const char* prog_id;
    const char* user_type;
};
// Rows stand in the order of Kind: kSheet is 2 and must find the sheet's row at index 2. The
// registration entries walk this table too, so a row added here is registered without further
// code.
const ClassRow kClasses[kKindCount] = {
    {&CLSID_QwsPicture, QWS_PICTURE_PROGID, QWS_PICTURE_TYPE},
    {&CLSID_QwsChart, QWS_CHART_PROGID, QWS_CHART_TYPE},
    {&CLSID_QwsSheet, QWS_SHEET_PROGID, QWS_SHEET_TYPE},
    {&CLSID_QwsDocument, QWS_DOCUMENT_PROGID, QWS_DOCUMENT_TYPE},
    {&CLSID_QwsControl, QWS_CONTROL_PROGID, QWS_CONTROL_TYPE},
    {&CLSID_QwsLink, QWS_LINK_PROGID, QWS_LINK_TYPE},
};

const wchar_t kContents[] = L"Contents";

/* A DWORD a new object of the class starts with, for a container that asks before a test can
 * reach the object: the value under HKCU\Software\QwStandins\<prog id>, 0 without. */
DWORD startingValue(int kind, const char* name)
{
    // For the picture the key is Software\QwStandins\QwStandin.Picture.1. RRF_RT_REG_DWORD makes a
    // value of another type fail, which counts as 0. A Server reads its values while it is
    // constructed, so a later change in the registry reaches new objects only.
    const std::string key = std::string("Software\\QwStandins\\") + kClasses[kind].prog_id;
    DWORD value = 0, size = sizeof value;
    if (RegGetValueA(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_REG_DWORD, nullptr, &value, &size) !=
        ERROR_SUCCESS)
        return 0;
    return value;
}

std::string narrow(LPCOLESTR text)
{
    if (!text)
        return "";
    // Holds 511 bytes and the terminator. A longer text makes the conversion fail, so the result
    // is then empty and not cut.
    char out[512];
    const int n = WideCharToMultiByte(CP_ACP, 0, text, -1, out, sizeof out, nullptr, nullptr);
    return n > 0 ? std::string(out) : std::string();
}

LPOLESTR taskString(const char* text)
{
    // The length -1 makes the count include the terminator, so "Body" gives 5. The memory comes
    // from the COM task allocator because the strings go out through COM methods, whose callers
    // free them with CoTaskMemFree.
    const int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    auto* out = static_cast<LPOLESTR>(CoTaskMemAlloc(sizeof(OLECHAR) * static_cast<size_t>(n)));
    if (out)
        MultiByteToWideChar(CP_ACP, 0, text, -1, out, n);
    return out;
}

std::string variantText(const VARIANT& v)
{
    // The conversion goes into a copy, so the caller's argument keeps its type. The text is taken
    // out before VariantClear frees the string; a value that has no text form is logged as "?".
    VARIANT copy;
    VariantInit(&copy);
    if (FAILED(VariantChangeType(&copy, const_cast<VARIANT*>(&v), 0, VT_BSTR)))
        return "?";
    std::string out = narrow(copy.bstrVal);
    VariantClear(&copy);
    return out;
}

class Server;

/* The sheet's automation object: the workbook ("ActiveSheet" answers the sheet), the sheet
 * ("Cells" answers a range or takes a put) and a range ("Value" takes a put). */
class Automation final : public IDispatch {
public:
    // The level decides which member Invoke accepts: the book takes id 1, the sheet id 2, a range
    // id 3. The control level has none, so calls on it end in DISP_E_MEMBERNOTFOUND.
    enum Level { kBook, kSheetLevel, kRange, kControlLevel };
    Automation(Server* owner, Level level, long row = 0, long column = 0);
    ~Automation();
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override
    {
        return qws::com::queryDispatch(this, riid, out);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++count_; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG n = --count_;
        if (!n)
            delete this;
        return n;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override
    {
        *n = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** out) override
    {
        *out = nullptr;
        /* the control's automation object has a type library that is not registered */
        return level_ == kControlLevel ? TYPE_E_LIBNOTREGISTERED : E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override
    {
        // The id of a name is its place here plus one: ActiveSheet 1, Cells 2, Value 3. Invoke
        // compares with these numbers, so the order must not change alone. Names resolve alike on
        // all levels, without regard to case.
        static const char* const kNames[] = {"ActiveSheet", "Cells", "Value"};
        HRESULT hr = S_OK;
        for (UINT i = 0; i < count; ++i) {
            ids[i] = DISPID_UNKNOWN;
            for (DISPID k = 0; k < 3; ++k)
                if (_stricmp(narrow(names[i]).c_str(), kNames[k]) == 0)
                    ids[i] = k + 1;
            // An unknown name fails the call but does not stop the loop: for "Cells" and "Foo" the
            // ids are 2 and DISPID_UNKNOWN, and the result is DISP_E_UNKNOWNNAME.
            if (ids[i] == DISPID_UNKNOWN)
                hr = DISP_E_UNKNOWNNAME;
        }
        return hr;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                     EXCEPINFO*, UINT*) override;

private:
    // The first reference belongs to whoever makes the object, so it is handed out without another
    // AddRef.
    ULONG count_ = 1;
    Server* owner_;
    Level level_;
    // Set for a range and 0 on the other levels; they are the cell named in the log line of a put.
    long row_, column_;
};

/* A connection point of the control for one interface (IPropertyNotifySink, or the events
 * dispinterface), with one sink; it lives in its server. */
template <class Sink>
class SinkPoint final : public IConnectionPoint {
public:
    // The owner is kept without a reference. The point is a member of its server, and a counted
    // pointer back would keep the server alive for good.
    SinkPoint(IUnknown* owner, const IID& iid) : owner_(owner), iid_(iid) {}
    ~SinkPoint()
    {
        if (sink)
            sink->Release();
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override
    {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IConnectionPoint)) {
            *out = static_cast<IConnectionPoint*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The point has no count of its own. A client that holds the point holds the whole server, so
    // the member cannot go away under it.
    ULONG STDMETHODCALLTYPE AddRef() override { return owner_->AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return owner_->Release(); }
    HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* out) override
    {
        *out = iid_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer** out) override
    {
        return owner_->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(out));
    }
    HRESULT STDMETHODCALLTYPE Advise(IUnknown* unknown, DWORD* cookie) override
    {
        // One sink at a time, which is why the cookie can be the fixed value 1. A second Advise is
        // refused until Unadvise has emptied the place.
        if (sink)
            return CONNECT_E_ADVISELIMIT;
        // The sink is asked for the point's own interface, so iid_ and the template argument must
        // fit together; for the events the id is that of the dispinterface and the pointer is an
        // IDispatch. The reference that QueryInterface takes is the one released in Unadvise or in
        // the destructor.
        if (!unknown || FAILED(unknown->QueryInterface(iid_, reinterpret_cast<void**>(&sink))))
            return CONNECT_E_CANNOTCONNECT;
        *cookie = 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override
    {
        if (cookie != 1 || !sink)
            return CONNECT_E_NOCONNECTION;
        sink->Release();
        sink = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections** out) override
    {
        *out = nullptr;
        return E_NOTIMPL;
    }
    Sink* sink = nullptr;

private:
    IUnknown* owner_;
    IID iid_;
};

/* The type library of the control's events, kept in QWS_TYPE_LIBRARY beside this library and
 * made there when it is missing: the events dispinterface (Clicked(), Changed(long value)) and
 * the control's coclass, whose default source it is. */
std::wstring typeLibraryPath()
{
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(g_module, path, MAX_PATH);
    std::wstring out(path, n);
    // Cuts after the last separator of the module's path, so "C:\t\qwoleservers.dll" gives
    // "C:\t\qwoleservers.tlb". Without a separator find_last_of gives npos, npos + 1 is 0, and the
    // bare file name remains.
    return out.substr(0, out.find_last_of(L"\\/") + 1) + QWS_TYPE_LIBRARY_W;
}

HRESULT addEvent(ICreateTypeInfo* info, UINT index, MEMBERID id, const wchar_t* name, const wchar_t* argument)
{
    // Describes the single LONG input an event may have. It is used when an argument name is
    // given; with a null name the event takes no parameters.
    ELEMDESC parameter = {};
    parameter.tdesc.vt = VT_I4;
    parameter.paramdesc.wParamFlags = PARAMFLAG_FIN;
    FUNCDESC f = {};
    f.memid = id;
    f.funckind = FUNC_DISPATCH;
    f.invkind = INVOKE_FUNC;
    f.callconv = CC_STDCALL;
    f.cParams = argument ? 1 : 0;
    f.lprgelemdescParam = argument ? &parameter : nullptr;
    f.elemdescFunc.tdesc.vt = VT_VOID;
    // The function's own name comes first and counts, so an event with one parameter passes 2
    // names and one without passes 1.
    LPOLESTR names[] = {const_cast<LPOLESTR>(name), const_cast<LPOLESTR>(argument)};
    HRESULT hr = info->AddFuncDesc(index, &f);
    if (SUCCEEDED(hr))
        hr = info->SetFuncAndParamNames(index, names, argument ? 2 : 1);
    return hr;
}

HRESULT makeTypeLibrary(const std::wstring& path)
{
    ICreateTypeLib2* lib = nullptr;
    // Creates the library in memory for that path; SaveAllChanges below writes the file. From here
    // to the end the steps run while hr is good, and the first failure skips the rest but still
    // reaches the releases.
    HRESULT hr = CreateTypeLib2(SYS_WIN32, path.c_str(), &lib);
    if (FAILED(hr))
        return hr;
    lib->SetGuid(LIBID_QwsServers);
    lib->SetName(const_cast<LPOLESTR>(L"QwStandinServers"));
    lib->SetVersion(1, 0);
    ICreateTypeInfo* events = nullptr;
    ICreateTypeInfo* coclass = nullptr;
    ITypeInfo* events_info = nullptr;
    ITypeLib* std_lib = nullptr;
    ITypeInfo* dispatch_info = nullptr;
    HREFTYPE ref = 0;
    hr = lib->CreateTypeInfo(const_cast<LPOLESTR>(L"QwsControlEvents"), TKIND_DISPATCH, &events);
    if (SUCCEEDED(hr))
        hr = events->SetGuid(DIID_QwsControlEvents);
    // Gives the dispinterface its IDispatch base from the standard OLE library. This step is
    // optional: its results do not go into hr, so the library is still made where the standard one
    // cannot be loaded.
    if (SUCCEEDED(hr) && SUCCEEDED(LoadRegTypeLib(IID_StdOle, 2, 0, 0, &std_lib)) &&
        SUCCEEDED(std_lib->GetTypeInfoOfGuid(IID_IDispatch, &dispatch_info)) &&
        SUCCEEDED(events->AddRefTypeInfo(dispatch_info, &ref)))
        events->AddImplType(0, ref);
    if (SUCCEEDED(hr))
        hr = addEvent(events, 0, QWS_EVENT_CLICKED, L"Clicked", nullptr);
    if (SUCCEEDED(hr))
        hr = addEvent(events, 1, QWS_EVENT_CHANGED, L"Changed", L"value");
    if (SUCCEEDED(hr))
        hr = lib->CreateTypeInfo(const_cast<LPOLESTR>(L"QwsControl"), TKIND_COCLASS, &coclass);
    if (SUCCEEDED(hr))
        hr = coclass->SetGuid(CLSID_QwsControl);
    if (SUCCEEDED(hr))
        hr = events->QueryInterface(IID_ITypeInfo, reinterpret_cast<void**>(&events_info));
    // A reference number belongs to the type info that issued it, so the coclass asks for its own
    // here and the earlier value of ref is overwritten.
    if (SUCCEEDED(hr))
        hr = coclass->AddRefTypeInfo(events_info, &ref);
    if (SUCCEEDED(hr))
        hr = coclass->AddImplType(0, ref);
    // The two flags mark the events as the default source interface, which is how a container that
    // reads the class information learns what to advise on.
    if (SUCCEEDED(hr))
        hr = coclass->SetImplTypeFlags(0, IMPLTYPEFLAG_FSOURCE | IMPLTYPEFLAG_FDEFAULT);
    if (SUCCEEDED(hr))
        hr = lib->SaveAllChanges();
    // The pointers start out null, so those not reached after a failure are passed over. The
    // library itself is released last.
    for (IUnknown* u : {static_cast<IUnknown*>(events_info), static_cast<IUnknown*>(dispatch_info),
                        static_cast<IUnknown*>(std_lib), static_cast<IUnknown*>(coclass), static_cast<IUnknown*>(events)})
        if (u)
            u->Release();
    lib->Release();
    return hr;
}

/* The control's class information, from the type library (made first when it is missing). */
HRESULT controlClassInfo(ITypeInfo** out)
{
    *out = nullptr;
    const std::wstring path = typeLibraryPath();
    ITypeLib* lib = nullptr;
    // REGKIND_NONE loads the file without registering it. When that fails the file is made and
    // loaded once more; if it cannot be made, the error of the first load is returned.
    HRESULT hr = LoadTypeLibEx(path.c_str(), REGKIND_NONE, &lib);
    if (FAILED(hr) && SUCCEEDED(makeTypeLibrary(path)))
        hr = LoadTypeLibEx(path.c_str(), REGKIND_NONE, &lib);
    if (FAILED(hr))
        return hr;
    // The type info carries its own reference, so the library pointer can be released right after.
    hr = lib->GetTypeInfoOfGuid(CLSID_QwsControl, out);
    lib->Release();
    return hr;
}

std::string rectText(const RECT& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// Each base brings its own IUnknown, so code that needs the object's identity casts through
// IOleObject. Where two bases declare the same method, one override serves both: GetWindow answers
// for the two in-place interfaces, GetClassID and IsDirty for the two persistence interfaces. The
// reference count is a plain number, so the object must stay on one thread.
class Server final : public IOleObject,
                     public IDataObject,
                     public IPersistStorage,
                     public IViewObject2,
                     public IOleInPlaceObject,
                     public IOleInPlaceActiveObject,
                     public IOleControl,
                     public IConnectionPointContainer,
                     public IProvideClassInfo,
                     public IOleLink,
                     public IRunnableObject,
                     public IPersistFile,
                     public IOleItemContainer,
                     public IQwServerProbe {
public:
    // The two connection points receive the object while it is still being built; they store the
    // pointer and do not call through it yet.
    explicit Server(Kind kind)
        : kind_(kind), misc_(startingValue(kind, "MiscStatus")), refusals_(startingValue(kind, "Refusals")),
          point_(static_cast<IOleObject*>(this), IID_IPropertyNotifySink),
          events_(static_cast<IOleObject*>(this), DIID_QwsControlEvents)
    {
    }

    void log(const std::string& line) { log_.push_back(line); }

    /* IUnknown, for every base */
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override
    {
        *out = nullptr;
        // IUnknown and IOleObject must give the same pointer, since COM compares objects by it.
        // Later branches depend on the kind and the refusal bits: with both bits set, the object
        // answers IRunnableObject and neither IPersistStorage nor IPersist. A further interface
        // needs its branch here as well as its base class.
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IOleObject))
            *out = static_cast<IOleObject*>(this);
        else if (IsEqualIID(riid, IID_IDataObject))
            *out = static_cast<IDataObject*>(this);
        else if ((IsEqualIID(riid, IID_IPersistStorage) || IsEqualIID(riid, IID_IPersist)) &&
                 !(refusals_ & QWS_REFUSE_PERSIST_STORAGE))
            *out = static_cast<IPersistStorage*>(this);
        else if (IsEqualIID(riid, IID_IRunnableObject) && (refusals_ & QWS_REFUSE_RUN))
            *out = static_cast<IRunnableObject*>(this);
        else if (IsEqualIID(riid, IID_IPersistFile) && kind_ == kDocument)
            *out = static_cast<IPersistFile*>(this);
        else if ((IsEqualIID(riid, IID_IOleItemContainer) || IsEqualIID(riid, IID_IOleContainer) ||
                  IsEqualIID(riid, IID_IParseDisplayName)) &&
                 kind_ == kDocument)
            *out = static_cast<IOleItemContainer*>(this);
        else if (IsEqualIID(riid, IID_IViewObject2) || IsEqualIID(riid, IID_IViewObject))
            *out = static_cast<IViewObject2*>(this);
        else if (IsEqualIID(riid, IID_IQwServerProbe))
            *out = static_cast<IQwServerProbe*>(this);
        else if (IsEqualIID(riid, IID_IOleInPlaceObject) || IsEqualIID(riid, IID_IOleWindow))
            *out = static_cast<IOleInPlaceObject*>(this);
        else if (IsEqualIID(riid, IID_IOleInPlaceActiveObject))
            *out = static_cast<IOleInPlaceActiveObject*>(this);
        else if (IsEqualIID(riid, IID_IOleControl) && kind_ == kControl)
            *out = static_cast<IOleControl*>(this);
        else if (IsEqualIID(riid, IID_IConnectionPointContainer) && kind_ == kControl)
            *out = static_cast<IConnectionPointContainer*>(this);
        else if (IsEqualIID(riid, IID_IProvideClassInfo) && kind_ == kControl)
            *out = static_cast<IProvideClassInfo*>(this);
        else if (IsEqualIID(riid, IID_IOleLink) && kind_ == kLink)
            *out = static_cast<IOleLink*>(this);
        else if (IsEqualIID(riid, IID_IDispatch) && (kind_ == kSheet || kind_ == kControl)) {
            *out = static_cast<IDispatch*>(new Automation(this, kind_ == kSheet ? Automation::kBook : Automation::kControlLevel));
            // Leaves before the common AddRef: what goes out is a separate Automation object that
            // already has its first reference and holds one on this server. Each request makes a
            // new one.
            return S_OK;
        }
        if (!*out)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++count_; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG n = --count_;
        if (!n)
            delete this;
        return n;
    }

    /* IOleObject */
    HRESULT STDMETHODCALLTYPE SetClientSite(IOleClientSite* site) override
    {
        // The new site is referenced before the old one is released. Passing the same site again
        // would otherwise risk destroying it in between. Null lets go of the site.
        if (site)
            site->AddRef();
        if (site_)
            site_->Release();
        site_ = site;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetClientSite(IOleClientSite** out) override
    {
        *out = site_;
        if (site_)
            site_->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetHostNames(LPCOLESTR container, LPCOLESTR object) override
    {
        log("SetHostNames " + narrow(container) + "|" + narrow(object));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Close(DWORD) override
    {
        log("Close");
        // A refusal set by a test applies to the container's own InPlaceDeactivate, not to Close.
        // It is lifted for the call below and then put back, so an active object does leave its
        // window here. The log shows "Close" followed by "InPlaceDeactivate".
        const bool refuse = refuse_;
        refuse_ = false;
        InPlaceDeactivate();
        refuse_ = refuse;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker** out) override
    {
        *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetClipboardData(DWORD, IDataObject** out) override
    {
        *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE DoVerb(LONG verb, LPMSG, IOleClientSite* site, LONG, HWND parent, LPCRECT) override
    {
        log("DoVerb " + std::to_string(verb));
        // Activation verbs go on to activate, where the primary verb counts as UI activation.
        // Other verbs, such as show or hide, are logged and succeed without doing anything; the
        // control's properties verb answers E_NOTIMPL.
        if (verb == OLEIVERB_INPLACEACTIVATE)
            return activate(site, parent, false);
        if (verb == OLEIVERB_UIACTIVATE || verb == OLEIVERB_PRIMARY)
            return activate(site, parent, true);
        if (verb == OLEIVERB_PROPERTIES && kind_ == kControl)
            return E_NOTIMPL;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE EnumVerbs(IEnumOLEVERB** out) override
    {
        *out = nullptr;
        return OLEOBJ_E_NOVERBS;
    }
    HRESULT STDMETHODCALLTYPE Update() override
    {
        log("Update");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE IsUpToDate() override { return kind_ == kLink ? S_FALSE : S_OK; }
    HRESULT STDMETHODCALLTYPE GetUserClassID(CLSID* out) override
    {
        *out = *kClasses[kind_].clsid;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetUserType(DWORD, LPOLESTR* out) override
    {
        *out = taskString(kClasses[kind_].user_type);
        return *out ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE SetExtent(DWORD, SIZEL* size) override
    {
        extent_ = *size;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetExtent(DWORD, SIZEL* size) override
    {
        *size = extent_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Advise(IAdviseSink* sink, DWORD* connection) override
    {
        if (!sink)
            return E_INVALIDARG;
        sink->AddRef();
        // The connection number is the position plus one, so 0 is not handed out. Places are not
        // reused: after sinks 1 and 2, dropping 1 and advising again gives 3.
        sinks_.push_back(sink);
        *connection = static_cast<DWORD>(sinks_.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD connection) override
    {
        if (connection < 1 || connection > sinks_.size() || !sinks_[connection - 1])
            return OLE_E_NOCONNECTION;
        sinks_[connection - 1]->Release();
        // The place is emptied, not erased, so later numbers still find their sinks. A second
        // Unadvise with the same number meets the null and gets OLE_E_NOCONNECTION.
        sinks_[connection - 1] = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE EnumAdvise(IEnumSTATDATA** out) override
    {
        *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetMiscStatus(DWORD, DWORD* status) override
    {
        *status = misc_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }

    /* IDataObject: takes blocks, hands out the last one as CF_TEXT; the control also keeps its
     * state in a property-set stream */
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override
    {
        if (QueryGetData(format) != S_OK)
            return DV_E_FORMATETC;
        // One byte more than the data, for the terminator that CF_TEXT needs. An empty object does
        // not get here, since QueryGetData refuses the format while there is no data.
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, data_.size() + 1);
        char* bytes = block ? static_cast<char*>(GlobalLock(block)) : nullptr;
        if (!bytes)
            return E_OUTOFMEMORY;
        memcpy(bytes, data_.c_str(), data_.size() + 1);
        GlobalUnlock(block);
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = block;
        // Null means the receiver owns the block and frees it with ReleaseStgMedium.
        medium->pUnkForRelease = nullptr;
        log("GetData " + std::to_string(format->cfFormat));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC* format, STGMEDIUM* medium) override
    {
        // The object itself, as containers copy it: its class and its "Contents" in the storage.
        if (format && medium && (format->tymed & TYMED_ISTORAGE) && medium->tymed == TYMED_ISTORAGE && medium->pstg &&
            (format->cfFormat == RegisterClipboardFormatA("Embed Source") ||
             format->cfFormat == RegisterClipboardFormatA("Embedded Object"))) {
            WriteClassStg(medium->pstg, *kClasses[kind_].clsid);
            // Save clears the changed flag, but writing a copy into someone else's storage does
            // not save the object in its own. The flag is therefore put back, and a changed object
            // stays changed.
            const bool dirty = dirty_;
            const HRESULT hr = Save(medium->pstg, FALSE);
            dirty_ = dirty;
            return hr;
        }
        if (kind_ != kControl || !format || format->cfFormat != propsetFormat() || !medium ||
            medium->tymed != TYMED_ISTREAM || !medium->pstm)
            return DV_E_FORMATETC;
        // The same layout as the "Contents" stream: the four bytes of the colour, then the data
        // without a length or terminator. A control with the data "ab" writes 6 bytes. SetData
        // reads it back in this order.
        ULONG written = 0;
        HRESULT hr = medium->pstm->Write(&colour_, sizeof colour_, &written);
        if (SUCCEEDED(hr) && !data_.empty())
            hr = medium->pstm->Write(data_.data(), static_cast<ULONG>(data_.size()), &written);
        log("SaveState");
        return hr;
    }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override
    {
        return format && format->cfFormat == CF_TEXT && (format->tymed & TYMED_HGLOBAL) && !data_.empty()
                   ? S_OK
                   : DV_E_FORMATETC;
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override
    {
        out->ptd = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) override
    {
        if (kind_ == kControl && format && format->cfFormat == propsetFormat() && medium &&
            medium->tymed == TYMED_ISTREAM && medium->pstm) {
            // Restores what GetDataHere wrote to a property-set stream. It replaces colour and
            // data but leaves format_ and the changed flag alone, since this is a restored state
            // and not a new block.
            ULONG read = 0;
            HRESULT hr = medium->pstm->Read(&colour_, sizeof colour_, &read);
            char buffer[4096];
            data_.clear();
            while (SUCCEEDED(hr) && SUCCEEDED(medium->pstm->Read(buffer, sizeof buffer, &read)) && read > 0)
                data_.append(buffer, read);
            log("LoadState");
            return S_OK;
        }
        if (!format || !medium || medium->tymed != TYMED_HGLOBAL || !medium->hGlobal)
            return DV_E_TYMED;
        const SIZE_T size = GlobalSize(medium->hGlobal);
        const char* bytes = static_cast<const char*>(GlobalLock(medium->hGlobal));
        if (!bytes)
            return E_OUTOFMEMORY;
        // Stops at the first zero byte, or at the block's end when there is none. GlobalSize can
        // be larger than the text: a block of 16 bytes holding "abc" and a zero is logged as
        // "Block 16" while the data is "abc".
        data_.assign(bytes, strnlen(bytes, size));
        GlobalUnlock(medium->hGlobal);
        format_ = format->cfFormat;
        dirty_ = true;
        log("Block " + std::to_string(size));
        log("SetData " + std::to_string(format_));
        // With release set the medium has become the object's to free. That has to wait until the
        // bytes are copied and the block is unlocked.
        if (release)
            ReleaseStgMedium(medium);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC** out) override
    {
        *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override
    {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA** out) override
    {
        *out = nullptr;
        return OLE_E_ADVISENOTSUPPORTED;
    }

    /* IPersistStorage */
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* out) override
    {
        *out = *kClasses[kind_].clsid;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE IsDirty() override { return dirty_ ? S_OK : S_FALSE; }
    HRESULT STDMETHODCALLTYPE InitNew(IStorage*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Load(IStorage* storage) override
    {
        IStream* stream = nullptr;
        // A storage without a "Contents" stream may come from an OLE 1 object, so that form is
        // tried next. The error of this call goes along and is returned when the other stream is
        // missing too.
        HRESULT hr = storage->OpenStream(kContents, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream);
        if (FAILED(hr))
            return LoadOle1Native(storage, hr);
        ULONG read = 0;
        hr = stream->Read(&colour_, sizeof colour_, &read);
        char buffer[4096];
        data_.clear();
        // The stream does not say how long the data is, so blocks are read until one brings
        // nothing. The colour must be read first, because the data starts right behind it.
        while (SUCCEEDED(hr) && SUCCEEDED(stream->Read(buffer, sizeof buffer, &read)) && read > 0)
            data_.append(buffer, read);
        stream->Release();
        log("Load");
        return S_OK;
    }
    // A storage converted from an OLE 1 object keeps its native data in the stream "\1Ole10Native":
    // their size (four bytes) and the bytes; they become the object's data.
    HRESULT LoadOle1Native(IStorage* storage, HRESULT missing)
    {
        IStream* stream = nullptr;
        if (FAILED(storage->OpenStream(L"\1Ole10Native", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream)))
            return missing;
        DWORD size = 0;
        ULONG read = 0;
        HRESULT hr = stream->Read(&size, sizeof size, &read);
        // Tracks whether the size and then the bytes arrived in full. With a stated size of 5 and
        // only 3 bytes in the stream, the data is emptied and STG_E_READFAULT returned. A size of
        // 0 is accepted and gives empty data. The colour is not touched, as this form does not
        // carry one.
        bool whole = SUCCEEDED(hr) && read == sizeof size;
        data_.assign(whole ? size : 0, '\0');
        if (whole && size > 0) {
            hr = stream->Read(&data_[0], size, &read);
            whole = SUCCEEDED(hr) && read == size;
        }
        stream->Release();
        if (!whole) {
            data_.clear();
            return STG_E_READFAULT;
        }
        log("LoadNative");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Save(IStorage* storage, BOOL) override
    {
        IStream* stream = nullptr;
        // STGM_CREATE replaces an existing stream. Without that, shorter data would leave the end
        // of the old data behind, and Load, which reads to the end, would take it in.
        HRESULT hr = storage->CreateStream(kContents, STGM_CREATE | STGM_WRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &stream);
        if (FAILED(hr))
            return hr;
        ULONG written = 0;
        hr = stream->Write(&colour_, sizeof colour_, &written);
        if (SUCCEEDED(hr) && !data_.empty())
            hr = stream->Write(data_.data(), static_cast<ULONG>(data_.size()), &written);
        stream->Release();
        log("Save");
        dirty_ = false;
        return hr;
    }
    // The object keeps no pointer to a storage between calls; Load and Save use the one they are
    // given. So there is nothing to take up again here and nothing to let go of in
    // HandsOffStorage.
    HRESULT STDMETHODCALLTYPE SaveCompleted(IStorage*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE HandsOffStorage() override { return S_OK; }

    /* IViewObject2 */
    HRESULT STDMETHODCALLTYPE Draw(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, HDC dc, LPCRECTL bounds, LPCRECTL,
                                   BOOL(STDMETHODCALLTYPE*)(ULONG_PTR), ULONG_PTR) override
    {
        if (!dc || !bounds)
            return E_INVALIDARG;
        RECT r{bounds->left, bounds->top, bounds->right, bounds->bottom};
        HBRUSH brush = CreateSolidBrush(colour_);
        FillRect(dc, &r, brush);
        DeleteObject(brush);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, LOGPALETTE** out) override
    {
        *out = nullptr;
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Freeze(DWORD, LONG, void*, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unfreeze(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetAdvise(DWORD, DWORD, IAdviseSink* sink) override
    {
        // One view sink is kept, referenced before the old one is released in case both are the
        // same. Null ends the connection.
        if (sink)
            sink->AddRef();
        if (view_sink_)
            view_sink_->Release();
        view_sink_ = sink;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink) override
    {
        // The caller may leave out what it does not need, so each pointer is tested. The aspect
        // and flags passed to SetAdvise are not stored; the answer is the content aspect and no
        // flags.
        if (aspects)
            *aspects = DVASPECT_CONTENT;
        if (flags)
            *flags = 0;
        if (sink) {
            *sink = view_sink_;
            if (view_sink_)
                view_sink_->AddRef();
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetExtent(DWORD, LONG, DVTARGETDEVICE*, LPSIZEL size) override
    {
        *size = extent_;
        return S_OK;
    }

    /* IOleInPlaceObject and IOleInPlaceActiveObject */
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* out) override
    {
        *out = window_;
        return window_ ? S_OK : E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE InPlaceDeactivate() override
    {
        // Logged before the tests below, so the line shows the request even when it is refused or
        // the object is not active.
        log("InPlaceDeactivate");
        if (refuse_)
            return E_FAIL;
        if (!inplace_site_)
            return S_OK;
        // The user interface goes first: UIDeactivate still needs the frame, the document window
        // and the site, which are let go of further down.
        UIDeactivate();
        if (window_)
            DestroyWindow(window_);
        window_ = nullptr;
        // The member is cleared before the site is told. If the site calls back into
        // InPlaceDeactivate, that call finds no site and returns, so neither the notification nor
        // the releases happen twice.
        IOleInPlaceSite* site = inplace_site_;
        inplace_site_ = nullptr;
        site->OnInPlaceDeactivate();
        site->Release();
        if (frame_)
            frame_->Release();
        if (ui_window_)
            ui_window_->Release();
        frame_ = nullptr;
        ui_window_ = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE UIDeactivate() override
    {
        if (!ui_active_)
            return S_OK;
        // Cleared before the outside calls, so a nested call returns at once. The frame and the
        // document window are then told to forget their active object, which undoes what activate
        // set.
        ui_active_ = false;
        log("UIDeactivate");
        if (frame_)
            frame_->SetActiveObject(nullptr, nullptr);
        if (ui_window_)
            ui_window_->SetActiveObject(nullptr, nullptr);
        if (inplace_site_)
            inplace_site_->OnUIDeactivate(FALSE);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetObjectRects(LPCRECT position, LPCRECT) override
    {
        if (position)
            log("SetObjectRects " + rectText(*position));
        // The rectangle holds corners while MoveWindow takes a width and height: 10,20,110,70 puts
        // a window of 100 by 50 at 10,20. The clip rectangle is not used.
        if (window_ && position)
            MoveWindow(window_, position->left, position->top, position->right - position->left,
                       position->bottom - position->top, FALSE);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ReactivateAndUndo() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG message) override
    {
        if (!message)
            return E_INVALIDARG;
        // Logs the virtual key number, for example "Accel 116" for F5. S_OK tells the caller that
        // the key was used up, which happens for F5; S_FALSE leaves the key to the container.
        log("Accel " + std::to_string(message->wParam));
        return message->wParam == VK_F5 ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE OnFrameWindowActivate(BOOL activate) override
    {
        log("FrameActivate " + std::to_string(activate ? 1 : 0));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnDocWindowActivate(BOOL activate) override
    {
        log("DocActivate " + std::to_string(activate ? 1 : 0));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override
    {
        log("ResizeBorder");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return S_OK; }

    /* IOleControl */
    HRESULT STDMETHODCALLTYPE GetControlInfo(CONTROLINFO* info) override
    {
        if (!info || info->cb < sizeof(CONTROLINFO))
            return E_INVALIDARG;
        // Made on the first call and shared by the controls of this process, so asking again does
        // not create another table. cAccel below must match the number of entries.
        static HACCEL table = [] {
            ACCEL keys[1] = {{FVIRTKEY, VK_F2, 1}};
            return CreateAcceleratorTableA(keys, 1);
        }();
        info->hAccel = table;
        info->cAccel = 1;
        info->dwFlags = CTRLINFO_EATS_RETURN;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnMnemonic(MSG* message) override
    {
        log("Mnemonic " + std::to_string(message ? message->wParam : 0));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnAmbientPropertyChange(DISPID id) override
    {
        log("Ambient " + std::to_string(id));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE FreezeEvents(BOOL freeze) override
    {
        log("Freeze " + std::to_string(freeze ? 1 : 0));
        return S_OK;
    }

    /* IConnectionPointContainer */
    HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** out) override
    {
        *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID riid, IConnectionPoint** out) override
    {
        *out = nullptr;
        // The points are members, so nothing is created; the AddRef that follows lands on the
        // server.
        if (IsEqualIID(riid, IID_IPropertyNotifySink))
            *out = &point_;
        else if (IsEqualIID(riid, DIID_QwsControlEvents))
            *out = &events_;
        else
            return CONNECT_E_NOCONNECTION;
        (*out)->AddRef();
        return S_OK;
    }

    /* IProvideClassInfo (the control) */
    HRESULT STDMETHODCALLTYPE GetClassInfo(ITypeInfo** out) override { return controlClassInfo(out); }

    /* IOleLink (the link class): keeps its source as a moniker or a display name */
    HRESULT STDMETHODCALLTYPE SetUpdateOptions(DWORD options) override
    {
        log("SetUpdateOptions " + std::to_string(options));
        update_options_ = options;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetUpdateOptions(DWORD* options) override
    {
        *options = update_options_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetSourceMoniker(IMoniker* moniker, REFCLSID) override
    {
        // A link's source is either a moniker or a name. Setting one clears the other, so the two
        // getters cannot report different sources. The new moniker is referenced before the old
        // one is released.
        if (moniker)
            moniker->AddRef();
        if (source_)
            source_->Release();
        source_ = moniker;
        source_name_.clear();
        log("SetSourceMoniker " + (moniker ? monikerText(moniker) : std::string("(none)")));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetSourceMoniker(IMoniker** out) override
    {
        *out = source_;
        if (!source_)
            return MK_E_UNAVAILABLE;
        source_->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetSourceDisplayName(LPCOLESTR name) override
    {
        // The name is kept as text and not parsed into a moniker, so GetSourceMoniker answers
        // MK_E_UNAVAILABLE afterwards.
        if (source_)
            source_->Release();
        source_ = nullptr;
        source_name_ = narrow(name);
        log("SetSourceDisplayName " + source_name_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetSourceDisplayName(LPOLESTR* out) override
    {
        *out = nullptr;
        // A moniker wins over the stored name. An empty name counts as no source, which also
        // covers a moniker that cannot give its display name.
        const std::string name = source_ ? monikerText(source_) : source_name_;
        if (name.empty())
            return MK_E_UNAVAILABLE;
        *out = taskString(name.c_str());
        return *out ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE BindToSource(DWORD, IBindCtx*) override { return MK_E_UNAVAILABLE; }
    HRESULT STDMETHODCALLTYPE BindIfRunning() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetBoundSource(IUnknown** out) override
    {
        *out = nullptr;
        return MK_E_UNAVAILABLE;
    }
    HRESULT STDMETHODCALLTYPE UnbindSource() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Update(IBindCtx*) override
    {
        log("Update");
        return S_OK;
    }

    /* IRunnableObject, answered only by an object that refuses to run */
    HRESULT STDMETHODCALLTYPE GetRunningClass(CLSID* out) override
    {
        *out = *kClasses[kind_].clsid;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Run(IBindCtx*) override
    {
        log("Run refused");
        return E_FAIL;
    }
    BOOL STDMETHODCALLTYPE IsRunning() override { return FALSE; }
    HRESULT STDMETHODCALLTYPE LockRunning(BOOL, BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetContainedObject(BOOL) override { return S_OK; }

    /* IPersistFile (the document): a compound file of the class, read as its storage is */
    HRESULT STDMETHODCALLTYPE Load(LPCOLESTR name, DWORD) override
    {
        IStorage* storage = nullptr;
        HRESULT hr = StgOpenStorage(name, nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0, &storage);
        if (FAILED(hr))
            return hr;
        // The argument's type selects the IPersistStorage version of Load, which copies what it
        // needs, so the storage can be closed at once. The file name is taken over only after
        // success; a failed load leaves GetCurFile answering the earlier name.
        hr = Load(storage);
        storage->Release();
        if (SUCCEEDED(hr))
            file_ = name;
        return hr;
    }
    HRESULT STDMETHODCALLTYPE Save(LPCOLESTR, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SaveCompleted(LPCOLESTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetCurFile(LPOLESTR* out) override
    {
        *out = taskString(narrow(file_.c_str()).c_str());
        return *out ? S_OK : E_OUTOFMEMORY;
    }

    /* IOleItemContainer (the document): its one item is QWS_DOCUMENT_ITEM; it refuses any other */
    HRESULT STDMETHODCALLTYPE ParseDisplayName(IBindCtx*, LPOLESTR, ULONG*, IMoniker** out) override
    {
        *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE EnumObjects(DWORD, IEnumUnknown** out) override
    {
        *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE LockContainer(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetObject(LPOLESTR item, DWORD, IBindCtx*, REFIID riid, void** out) override
    {
        *out = nullptr;
        // Calls the overload that takes an item name, not the one of IRunnableObject. The
        // comparison regards case. The item found is the document object itself, so its interfaces
        // are those of QueryInterface.
        if (IsRunning(item) != S_OK)
            return MK_E_NOOBJECT;
        return static_cast<IOleObject*>(this)->QueryInterface(riid, out);
    }
    HRESULT STDMETHODCALLTYPE GetObjectStorage(LPOLESTR, IBindCtx*, REFIID, void** out) override
    {
        *out = nullptr;
        return MK_E_NOSTORAGE;
    }
    HRESULT STDMETHODCALLTYPE IsRunning(LPOLESTR item) override
    {
        return item && narrow(item) == QWS_DOCUMENT_ITEM ? S_OK : MK_E_NOOBJECT;
    }

    /* IQwServerProbe */
    HRESULT STDMETHODCALLTYPE SetMiscStatus(DWORD status) override
    {
        misc_ = status;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE AskBorderSpace(const RECT* widths) override
    {
        // The widths are copied and used at the next UI activation. An object whose interface is
        // already active does not ask its frame until it is activated again.
        border_request_ = widths != nullptr;
        if (widths)
            border_ = *widths;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE RefuseDeactivation(BOOL refuse) override
    {
        refuse_ = refuse != FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE RaisePropertyChanged(DISPID id) override
    {
        // The sink's own answer comes back to the test; E_FAIL is the answer when nobody is
        // connected.
        return point_.sink ? point_.sink->OnChanged(id) : E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE RaiseRequestEdit(DISPID id) override
    {
        return point_.sink ? point_.sink->OnRequestEdit(id) : E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE RaiseEvent(DISPID id, LONG argument) override
    {
        if (!events_.sink)
            return CONNECT_E_NOCONNECTION;
        VARIANT value;
        VariantInit(&value);
        value.vt = VT_I4;
        value.lVal = argument;
        // Changed carries its value and other ids nothing: event 2 with argument 7 sends one LONG
        // of 7, while event 1 with the same argument sends none and the 7 is dropped.
        DISPPARAMS params = {id == QWS_EVENT_CHANGED ? &value : nullptr, nullptr, id == QWS_EVENT_CHANGED ? 1u : 0u, 0};
        // Logged before the call, so the line stands ahead of whatever the sink makes the object
        // log.
        log("Event " + std::to_string(id));
        return events_.sink->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
    }
    HRESULT STDMETHODCALLTYPE InPlaceWindow(HWND* out) override
    {
        *out = window_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Log(char* buffer, ULONG capacity) override
    {
        std::string all;
        for (const std::string& line : log_)
            all += line + "\n";
        if (!buffer || !capacity)
            return E_INVALIDARG;
        // Writes at most capacity - 1 characters and a terminator. Reading does not empty the log,
        // so a later call returns the earlier lines again.
        snprintf(buffer, capacity, "%s", all.c_str());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE LastData(UINT* format, char* buffer, ULONG capacity, ULONG* size) override
    {
        if (format)
            *format = format_;
        if (size)
            *size = static_cast<ULONG>(data_.size());
        if (buffer && capacity) {
            // The copy is cut but the reported size is not: with 10 bytes of data and a capacity
            // of 4, three bytes and a zero are written while size is 10. The size does not count
            // the terminator.
            const size_t n = data_.size() < capacity - 1 ? data_.size() : capacity - 1;
            memcpy(buffer, data_.data(), n);
            buffer[n] = 0;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetColour(COLORREF colour) override
    {
        colour_ = colour;
        dirty_ = true;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetColour(COLORREF* colour) override
    {
        *colour = colour_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE RaiseSave() override
    {
        AddRef(); /* a sink may let go of the object */
        // The loop runs over a copy, because a sink that calls Advise during OnSave could make the
        // member vector move its elements. Places emptied by Unadvise are null and passed over.
        std::vector<IAdviseSink*> sinks = sinks_;
        for (IAdviseSink* s : sinks)
            if (s)
                s->OnSave();
        Release();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE RaiseViewChange() override
    {
        // Holds the object during the call, since the sink may drop the last outside reference;
        // Release can then delete it, so no member may be used after that line.
        AddRef();
        if (view_sink_)
            view_sink_->OnViewChange(DVASPECT_CONTENT, -1);
        Release();
        return S_OK;
    }

private:
    static CLIPFORMAT propsetFormat()
    {
        // The format's name is the class id in text form: 38 characters with the braces, plus the
        // terminator. Registering a name again gives the same number within a session, so it can
        // be looked up on each call and agrees with a container that uses the same name.
        wchar_t wide[40];
        StringFromGUID2(CLSID_PersistPropset, wide, 40);
        return static_cast<CLIPFORMAT>(RegisterClipboardFormatA(narrow(wide).c_str()));
    }
    static std::string monikerText(IMoniker* moniker)
    {
        IBindCtx* bind = nullptr;
        LPOLESTR name = nullptr;
        std::string text;
        // The moniker allocates the name and the caller frees it. A failure at either step leaves
        // the text empty, which GetSourceDisplayName treats as no source.
        if (SUCCEEDED(CreateBindCtx(0, &bind)) && SUCCEEDED(moniker->GetDisplayName(bind, nullptr, &name)) && name) {
            text = narrow(name);
            CoTaskMemFree(name);
        }
        if (bind)
            bind->Release();
        return text;
    }

    /* In-place activation through the site's IOleInPlaceSite, as a real server does it: ask, tell,
     * take the window context, make the window; then, for UI activation, become the active object. */
    HRESULT activate(IOleClientSite* given, HWND parent, bool ui)
    {
        // The site passed with the verb goes before the stored one. Without a site, or with one
        // that has no in-place interface, the verb succeeds and the object stays inactive.
        IOleClientSite* site = given ? given : site_;
        if (!site)
            return S_OK;
        // An object that is already in place skips this part, so a later UI activation adds the
        // user interface to the existing window.
        if (!inplace_site_) {
            IOleInPlaceSite* ip = nullptr;
            if (FAILED(site->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(&ip))) || !ip)
                return S_OK;
            if (ip->CanInPlaceActivate() != S_OK) {
                log("CanInPlaceActivate refused");
                ip->Release();
                return OLEOBJ_S_CANNOT_DOVERB_NOW;
            }
            ip->OnInPlaceActivate();
            RECT position{}, clip{};
            OLEINPLACEFRAMEINFO info{};
            // The structure must state its size before the site fills it in.
            info.cb = sizeof info;
            if (FAILED(ip->GetWindowContext(&frame_, &ui_window_, &position, &clip, &info))) {
                log("GetWindowContext failed");
                ip->Release();
                return E_FAIL;
            }
            log("InPlace " + rectText(position));
            // A caller that gives no parent window gets the site's own window as the parent.
            if (!parent)
                ip->GetWindow(&parent);
            window_ = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, position.left, position.top,
                                      position.right - position.left, position.bottom - position.top, parent, nullptr,
                                      g_module, nullptr);
            // Marks the object as in-place active. The reference from QueryInterface moves into
            // the member, so it is not released here but in InPlaceDeactivate or the destructor.
            inplace_site_ = ip;
        }
        if (ui && !ui_active_) {
            // A failing OnUIActivate stops the other kinds, which then stay in place without their
            // user interface. The control goes on and becomes UI active all the same.
            if (FAILED(inplace_site_->OnUIActivate()) && kind_ != kControl)
                return E_FAIL;
            ui_active_ = true;
            log("UIActivate");
            // From here the frame and the document window can call this object, for example for
            // accelerators; UIDeactivate takes the pointers back.
            if (frame_)
                frame_->SetActiveObject(static_cast<IOleInPlaceActiveObject*>(this), L"Stand-in");
            if (ui_window_)
                ui_window_->SetActiveObject(static_cast<IOleInPlaceActiveObject*>(this), L"Stand-in");
            if (frame_ && border_request_) {
                char line[64];
                // The answer of the frame goes into the log, so S_OK shows as "SetBorderSpace
                // 00000000" and a refusal shows its code.
                wsprintfA(line, "SetBorderSpace %08lX", static_cast<unsigned long>(frame_->SetBorderSpace(&border_)));
                log(line);
            }
        }
        return S_OK;
    }

    // Private, so objects end through Release and cannot live on the stack. It lets go of what is
    // still held without notifying the site: a container that wants the notifications must close
    // or deactivate first. The connection points release their sinks in their own destructors.
    ~Server()
    {
        if (window_)
            DestroyWindow(window_);
        if (frame_)
            frame_->Release();
        if (ui_window_)
            ui_window_->Release();
        if (inplace_site_)
            inplace_site_->Release();
        for (IAdviseSink* s : sinks_)
            if (s)
                s->Release();
        if (view_sink_)
            view_sink_->Release();
        if (site_)
            site_->Release();
        if (source_)
            source_->Release();
    }

    // Starts at 1 for the maker; Factory gives that reference back once the caller has its
    // interface.
    ULONG count_ = 1;
    Kind kind_;
    COLORREF colour_ = RGB(255, 255, 255);
    std::string data_;
    UINT format_ = 0;
    bool dirty_ = false;
    // In HIMETRIC, hundredths of a millimetre, so a new object is one inch wide and one inch high.
    SIZEL extent_{2540, 2540};
    IOleClientSite* site_ = nullptr;
    // Non-null means in-place active; activate and InPlaceDeactivate decide by it. The frame and
    // document window below are taken and released along with it.
    IOleInPlaceSite* inplace_site_ = nullptr;
    IOleInPlaceFrame* frame_ = nullptr;
    IOleInPlaceUIWindow* ui_window_ = nullptr;
    HWND window_ = nullptr;
    bool ui_active_ = false;
    bool refuse_ = false;
    DWORD misc_ = 0;
    DWORD refusals_ = 0;
    SinkPoint<IPropertyNotifySink> point_;
    SinkPoint<IDispatch> events_;
    bool border_request_ = false;
    RECT border_{};
    IAdviseSink* view_sink_ = nullptr;
    // Indexed by connection number minus one; dropped connections stay as null places.
    std::vector<IAdviseSink*> sinks_;
    std::vector<std::string> log_;
    DWORD update_options_ = OLEUPDATE_ALWAYS;
    IMoniker* source_ = nullptr;
    std::string source_name_;
    std::wstring file_;
};

Automation::Automation(Server* owner, Level level, long row, long column)
    : owner_(owner), level_(level), row_(row), column_(column)
{
    // Keeps the server alive as long as a book, sheet or range is held, even when the container
    // has let go of the object itself. The destructor gives the reference back.
    static_cast<IOleObject*>(owner_)->AddRef();
}

Automation::~Automation() { static_cast<IOleObject*>(owner_)->Release(); }

HRESULT STDMETHODCALLTYPE Automation::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                             EXCEPINFO*, UINT*)
{
    const UINT n = params ? params->cArgs : 0;
    auto number = [&](UINT index) -> long {
        /* arguments arrive in reverse order */
        VARIANT v;
        VariantInit(&v);
        // An argument that cannot be turned into a LONG counts as 0. The source variant stays as
        // it was, since the result goes into v.
        if (FAILED(VariantChangeType(&v, &params->rgvarg[index], 0, VT_I4)))
            return 0;
        return v.lVal;
    };
    if (level_ == kBook && id == 1) {
        // A caller that wants no result gets no object, as nobody would release it. Otherwise the
        // new object's first reference passes to the caller.
        if (result) {
            VariantInit(result);
            result->vt = VT_DISPATCH;
            result->pdispVal = new Automation(owner_, kSheetLevel);
        }
        return S_OK;
    }
    if (level_ == kSheetLevel && id == 2) {
        if (flags & DISPATCH_PROPERTYPUT) {
            if (n != 3)
                return DISP_E_BADPARAMCOUNT;
            // The new value comes first and the row last: Cells(3,4)=x arrives as x, 4, 3, so
            // number(2) is the row 3 and number(1) the column 4.
            owner_->log("Put Cells(" + std::to_string(number(2)) + "," + std::to_string(number(1)) +
                        ")=" + variantText(params->rgvarg[0]));
            return S_OK;
        }
        if (n != 2)
            return DISP_E_BADPARAMCOUNT;
        if (result) {
            VariantInit(result);
            result->vt = VT_DISPATCH;
            // Without a value the arguments move down by one: Cells(3,4) arrives as 4, 3, so the
            // row is at index 1 and the column at index 0.
            result->pdispVal = new Automation(owner_, kRange, number(1), number(0));
        }
        return S_OK;
    }
    // Accepts a put alone; reading Value ends in DISP_E_MEMBERNOTFOUND. The ".Value" in the log
    // line tells this form from a put straight to Cells.
    if (level_ == kRange && id == 3 && (flags & DISPATCH_PROPERTYPUT) && n == 1) {
        owner_->log("Put Cells(" + std::to_string(row_) + "," + std::to_string(column_) +
                    ").Value=" + variantText(params->rgvarg[0]));
        return S_OK;
    }
    return DISP_E_MEMBERNOTFOUND;
}

class Factory final : public IClassFactory {
public:
    explicit Factory(Kind kind) : kind_(kind) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override
    {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
            *out = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++count_; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG n = --count_;
        if (!n)
            delete this;
        return n;
    }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** out) override
    {
        *out = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        // The server starts with one reference. When QueryInterface succeeds the count goes to 2
        // and the Release leaves 1 for the caller; when the interface is refused the Release
        // brings it to 0 and the server is deleted.
        auto* server = new Server(kind_);
        const HRESULT hr = static_cast<IOleObject*>(server)->QueryInterface(riid, out);
        static_cast<IOleObject*>(server)->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

private:
    ULONG count_ = 1;
    Kind kind_;
};

std::string guidText(const CLSID& id)
{
    // Braces, digits and hyphens make 38 characters, so 40 leaves room for the terminator.
    wchar_t wide[40];
    StringFromGUID2(id, wide, 40);
    return narrow(wide);
}

} // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        // Used later for the library's own path and as the instance for in-place windows.
        g_module = module;
        DisableThreadLibraryCalls(module);
    }
    return TRUE;
}

HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void** out)
{
    *out = nullptr;
    for (int k = 0; k < kKindCount; ++k)
        if (IsEqualCLSID(clsid, *kClasses[k].clsid)) {
            // The row number is the kind. As in CreateInstance, the Release after QueryInterface
            // leaves the caller's reference, or deletes the factory when the interface was
            // refused.
            auto* factory = new Factory(static_cast<Kind>(k));
            const HRESULT hr = factory->QueryInterface(riid, out);
            factory->Release();
            return hr;
        }
    return CLASS_E_CLASSNOTAVAILABLE;
}

/* The tests hold the objects as long as they like: the library stays. */
HRESULT WINAPI DllCanUnloadNow(void) { return S_FALSE; }

HRESULT WINAPI DllRegisterServer(void)
{
    char path[MAX_PATH];
    if (!GetModuleFileNameA(g_module, path, sizeof path))
        return SELFREG_E_CLASS;
    // Stops at the first class that cannot be registered; rows written before it stay. The
    // control's extra keys below go under the same class id text, so both must come from guidText.
    for (const ClassRow& c : kClasses)
        if (!qws::com::registerInprocClass(guidText(*c.clsid), c.prog_id, c.user_type, path))
            return SELFREG_E_CLASS;
    /* The control is listed among controls, with its toolbox bitmap and its events' library. */
    const std::string control = "CLSID\\" + guidText(CLSID_QwsControl);
    if (!qws::com::setClassKey(control + "\\Control", nullptr, "") ||
        !qws::com::setClassKey(control + "\\ToolboxBitmap32", nullptr, std::string(path) + "," QWS_CONTROL_BITMAP_TEXT) ||
        !qws::com::setClassKey(control + "\\TypeLib", nullptr, guidText(LIBID_QwsServers)))
        return SELFREG_E_CLASS;
    // Writes the type library during registration even if one is there, so that it matches the
    // current definitions; controlClassInfo makes it only when loading fails.
    return FAILED(makeTypeLibrary(typeLibraryPath())) ? SELFREG_E_TYPELIB : S_OK;
}

HRESULT WINAPI DllUnregisterServer(void)
{
    // Goes through the same table as the registration. The type library file beside the module is
    // left where it is.
    for (const ClassRow& c : kClasses)
        qws::com::unregisterClass(guidText(*c.clsid), c.prog_id);
    return S_OK;
}

} // extern "C"
