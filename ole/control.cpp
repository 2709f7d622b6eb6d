// The OLE control object: creation and destruction, taking an object in and letting it go,
// clearing, the small operations of the control, its dispatcher, the ambient and extended
// properties it offers an ActiveX control and the property-change events of its script object.
// Activation and drawing are control_activation.cpp, the container interfaces container_sites.cpp.
#include "ole/control.h"

#include <oledlg.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "diagnostics/ide/ide.h"
#include "objects/instances/local/local.h"
#include "ole/error_events.h"
#include "ole/messages.h"
#include "ole/type_enumeration.h"
#include "windows/windowlayer.h"

namespace qw::ole {
namespace {

// The controls alive on this thread: a pointer handed in is only trusted when it is one of them.
thread_local std::vector<Control*> t_live;

constexpr char kReferenceSource[] = "qwroict";
constexpr long kReferenceLine = 2629;
constexpr char kOcxStorageName[] = "QWOCXSTORAGE";
constexpr char kEventRequestEdit[] = "propertyrequestedit";
constexpr char kEventPropertyChanged[] = "propertychanged";
constexpr char kDisplayModeKey[] = "\\DisplayMode";
constexpr char kSizeModeValue[] = "SizeMode";
constexpr char kPreloadVariable[] = "QWPreLoadControl";
constexpr DWORD kMiscActivateWhenVisible = 0x100, kMiscInvisibleAtRuntime = 0x400, kMiscActsLikeButton = 0x1000;
constexpr DWORD kMiscNoFocusMask = 0x16400;
// The user-defined types of a default property that make an option button or a tri-state box.
const GUID kExclusiveOption = {0x6650430B, 0xBE0F, 0x101A, {0x8B, 0xBB, 0x00, 0xAA, 0x00, 0x30, 0x0C, 0xAB}};
const GUID kTriState = {0x6650430A, 0xBE0F, 0x101A, {0x8B, 0xBB, 0x00, 0xAA, 0x00, 0x30, 0x0C, 0xAB}};

// The shown cursor for the length of a long OLE call.
class WaitCursor {
public:
    WaitCursor() : previous_(SetCursor(LoadCursor(nullptr, IDC_WAIT))) {}
    ~WaitCursor() { SetCursor(previous_); }

private:
    HCURSOR previous_;
};

template <class T>
void ReleaseInto(T*& p)
{
    if (p) {
        T* held = p;
        p = nullptr;
        held->Release();
    }
}

// A run of the object that may throw (a server's fault): the result, E_UNEXPECTED for a throw.
template <class F>
HRESULT Guarded(F f)
{
    try {
        return f();
    } catch (...) {
        return E_UNEXPECTED;
    }
}

char* SessionString(obthis* s, const char* text) { return ob_dup_string(s, text ? text : ""); }

std::string ClassIdText(IOleObject* object)
{
    CLSID id{};
    if (!object || FAILED(object->GetUserClassID(&id)))
        return std::string();
    wchar_t wide[40];
    return StringFromGUID2(id, wide, 40) ? AnsiText(wide) : std::string();
}

// An instance field that holds a number (the extended properties never write anything else).
bool NumericField(obthis* s, OB_RTINST* instance, unsigned long field)
{
    OT_DATA_NODE* node = instance ? ob_get_field_data(s, instance, field) : nullptr;
    if (!node || (node->flags & OT_FLAG_ARRAY))
        return false;
    switch (node->type) {
    case OT_TYPE_INT:
    case OT_TYPE_LONG:
    case OT_TYPE_REAL:
    case OT_TYPE_BOOL:
    case OT_TYPE_UINT:
    case OT_TYPE_ULONG: return true;
    default: return false;
    }
}

} // namespace

/* ---- the platform's colour encoding into RGB */
COLORREF PlatformColour(long colour)
{
    const unsigned long c = static_cast<unsigned long>(colour);
    int system = -1;
    if (c & 0x80000000u)
        system = COLOR_SCROLLBAR + 1;  // system colour 1
    else if (c & 0x02000000u)
        system = COLOR_WINDOWTEXT;
    else if (c & 0x10000000u)
        system = COLOR_APPWORKSPACE;
    else if (c & 0x40000000u)
        system = COLOR_WINDOW;
    else if (c & 0x04000000u)
        system = COLOR_BTNFACE;
    else if (c & 0x08000000u)
        system = static_cast<int>(c & 0xFFFF);
    if (system < 0)
        return c & 0xFFFFFF;
    return GetSysColor(system) & 0xFFFFFF;
}

Control* ControlOf(void* pointer)
{
    if (!pointer)
        return nullptr;
    auto it = std::find(t_live.begin(), t_live.end(), static_cast<Control*>(pointer));
    return it != t_live.end() ? *it : nullptr;
}

Control::Control()
{
    drop_target_site.Attach(this);
    advise_sink.Attach(this);
    client_site.Attach(this);
    document_site.Attach(this);
    frame_site.Attach(this);
    ui_window_site.Attach(this);
    inplace_site.Attach(this);
    drop_source.Attach(this);
    control_site.Attach(this);
    link_container.Attach(this);
    property_sink.Attach(this);
    ambient.Attach(this);
    event_dispatch.Attach(this);
    simple_frame.Attach(this);
    extended.Attach(this);
}

long Control::Make(QWROIINITINFO* info, Control** out)
{
    *out = nullptr;
    Application* a = CurrentApplication();
    if (!a)
        return kCtlNoRuntime;
    Control* c = Create<Control>(a->context, a->pool);
    if (!c)
        return kCtlAllocFailed;
    t_live.push_back(c);

    // The base: the host's records, the script object's events, the doc-window entry.
    c->site = info->site;
    c->callback = info->callback;
    c->callback_word = info->context;
    c->session = static_cast<obthis*>(info->session);
    c->display_name = Create<String>(a->context, a->pool);
    c->container_name = Create<String>(a->context, a->pool);
    c->link_text = Create<String>(a->context, a->pool);
    c->member_name = Create<String>(a->context, a->pool);
    c->source_file = Create<String>(a->context, a->pool);
    c->opened_file = Create<String>(a->context, a->pool);
    if (c->display_name)
        c->display_name->Assign(std::string(info->display_name, strnlen(info->display_name, 128)).c_str());
    if (c->container_name)
        c->container_name->Assign(std::string(info->container_name, strnlen(info->container_name, 128)).c_str());
    if (info->instance && *info->instance && c->session) {
        c->instance = static_cast<OB_RTINST*>(*info->instance);
        ob_insert_inst_ref_dbg(c->session, c->instance, &c->instance, kReferenceSource, kReferenceLine);
    }
    c->references = 1;
    if (c->site)
        c->site->AddRef();
    if (c->instance && !c->DesignModeNow())
        SetUpErrorNotificationEvents(c->session, c->instance, &c->error_event, &c->external_exception_event);
    if (HWND doc = c->DocWindowOfHost()) {
        long position = a->FindDocWindow(doc);
        if (position <= 0 && a->AddDocWindow(doc) == 0)
            position = a->FindDocWindow(doc);
        if (DocWindow* entry = position > 0 ? a->DocWindowAt(position) : nullptr)
            if (entry->AddControl(c) == 0)
                c->doc_window = doc;
    }
    c->life = kLifeReady;

    // The OLE part.
    c->app_data = a->data;
    c->picture_stale = 1;
    c->control_info.cb = sizeof(CONTROLINFO);
    c->draw_format = FORMATETC{0, nullptr, DVASPECT_CONTENT, -1, TYMED_NULL};
    c->status = c->app_data ? kStatusReady : kStatusNoRuntime;
    if (!c->display_name || !c->container_name || !c->link_text || !c->member_name || !c->source_file ||
        !c->opened_file)
        c->status = kStatusNone;

    long failure = 0;
    switch (c->status) {
    case kStatusReady: break;
    case kStatusNoRuntime: failure = kCtlNoRuntime; break;
    case kStatusDestroying: failure = kCtlBeingDestroyed; break;
    default: failure = kCtlCreateFailed; break;
    }
    if (failure) {
        c->references = 0;
        c->DropReference();
        return failure;
    }
    if (c->instance && c->session) {
        // The script object automates the object through a dispatcher of its own session.
        if (qw::ole::CreateDispatcher(c->session, c->instance, &c->dispatcher) == 0 && c->dispatcher)
            c->dispatcher->control = c;
    } else if (long r = c->CreateDispatcher(); r != 0) {
        c->references = 0;
        c->DropReference();
        return r;
    }
    *out = c;
    return 0;
}

void Control::DropReference()
{
    if (--references >= 1)
        return;
    Destroy(1);
}

Control::~Control()
{
    status = kStatusDestroying;
    ReleaseObject();
    if (font)
        DeleteObject(font);
    font = nullptr;
    drop_target_site.Detach();
    advise_sink.Detach();
    client_site.Detach();
    document_site.Detach();
    frame_site.Detach();
    ui_window_site.Detach();
    inplace_site.Detach();
    drop_source.Detach();
    control_site.Detach();
    link_container.Detach();
    property_sink.Detach();
    ambient.Detach();
    event_dispatch.Detach();
    simple_frame.Detach();
    extended.Detach();
    if (drop_target) {
        drop_target = 0;
        OnSetIsDropTarget();
    }
    ReleaseInto(site);
    if (app_data)
        app_data->objects++;
    CoFreeUnusedLibraries();
    if (app_data)
        app_data->objects--;

    // The base's part.
    life = kLifeDestroying;
    Clear(true);
    if (dispatcher) {
        dispatcher->control = nullptr;
        ReleaseDispatcher(dispatcher);
        dispatcher = nullptr;
    }
    for (String** text : {&display_name, &container_name, &link_text, &member_name, &source_file, &opened_file})
        if (*text) {
            (*text)->Destroy(1);
            *text = nullptr;
        }
    if (doc_window)
        if (Application* a = CurrentApplication()) {
            const long position = a->FindDocWindow(doc_window);
            if (DocWindow* entry = position > 0 ? a->DocWindowAt(position) : nullptr) {
                entry->RemoveControl(this);
                if (entry->ControlCount() == 0)
                    a->RemoveDocWindow(doc_window);
            }
        }
    if (instance && session)
        ob_clear_instance_ref_no_del(session, &instance);
    instance = nullptr;
    t_live.erase(std::remove(t_live.begin(), t_live.end(), this), t_live.end());
}

/* ---- the host */

bool Control::DesignModeNow()
{
    int design = 1;
    const SiteAnswer a = Ask(&IROIControlSite::IsDesignMode, &design);
    return !a.handled || design != 0;
}

HRESULT Control::NotifyHost(HRESULT (STDMETHODCALLTYPE IROIControlSite::*op)(int, int*), int code)
{
    if (DesignModeNow())
        return S_OK;
    const SiteAnswer a = Ask(op, code);
    return a.handled ? a.result : S_OK;
}

HWND Control::DocWindowOfHost()
{
    HWND doc = nullptr;
    if (Ask(&IROIControlSite::GetDoc, &doc).handled && doc)
        return doc;
    HWND own = nullptr;
    if (Ask(&IROIControlSite::Window, &own).handled && own)
        return GetParent(own);
    return nullptr;
}

long Control::Repaint()
{
    if (!site)
        return -99;
    const SiteAnswer a = Ask(&IROIControlSite::Invalidate);
    return a.handled ? 0 : static_cast<long>(a.result);
}

void Control::RepaintAfterViewChange()
{
    if (ui_active || drawing_now || releasing)
        return;
    picture_stale = 1;
    Repaint();
}

/* ---- taking an object in */

long Control::TakeObject(IUnknown* made, IStorage* storage, int kind)
{
    IOleObject* ole = nullptr;
    if (!made || FAILED(made->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&ole))) || !ole) {
        if (storage)
            storage->Release();
        return kCtlNoObject;
    }
    object = ole;
    root_storage = storage;
    link_kind = kind;
    if (kind == kLinkLinked)
        object->QueryInterface(IID_IOleLink, reinterpret_cast<void**>(&link));
    if (app_data)
        app_data->ActiveUp();
    // An object that answers IOleControl is an ActiveX control.
    IOleControl* probe = nullptr;
    if (SUCCEEDED(object->QueryInterface(IID_IOleControl, reinterpret_cast<void**>(&probe))) && probe) {
        is_ocx = 1;
        probe->Release();
    }
    return 0;
}

long Control::AttachObject(bool check_size)
{
    if (!object)
        return kCtlNoObject;
    {
        int design = 1;
        design_mode = Ask(&IROIControlSite::IsDesignMode, &design).handled ? (design != 0) : 1;
    }
    object->GetMiscStatus(DVASPECT_CONTENT, &misc_status);

    if (is_ocx && SUCCEEDED(object->QueryInterface(IID_IOleControl, reinterpret_cast<void**>(&ole_control))) &&
        ole_control) {
        control_info.cb = sizeof(CONTROLINFO);
        if (SUCCEEDED(ole_control->GetControlInfo(&control_info)))
            control_info_valid = 1;
        display_type = kDisplayContent;
        IConnectionPointContainer* points = nullptr;
        if (FAILED(object->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&points))) ||
            !points)
            return kCtlNoConnectionPoints;
        // The default event interface and the map of its events to script events; a control
        // without class information fires no script events but is hosted all the same.
        SetUpEvents();
        long failure = 0;
        if (!IsEqualIID(event_dispatch.events, IID_NULL)) {
            IConnectionPoint* point = nullptr;
            if (FAILED(points->FindConnectionPoint(event_dispatch.events, &point)) || !point ||
                FAILED(point->Advise(static_cast<IDispatch*>(&event_dispatch), &event_cookie)))
                failure = kCtlEventConnection;
            if (point)
                point->Release();
        }
        if (!failure) {
            IConnectionPoint* point = nullptr;
            if (SUCCEEDED(points->FindConnectionPoint(IID_IPropertyNotifySink, &point)) && point) {
                if (FAILED(point->Advise(static_cast<IPropertyNotifySink*>(&property_sink), &property_cookie)))
                    failure = kCtlPropertyNotify;
                point->Release();
            }
        }
        points->Release();
        if (failure)
            return failure;
        // A class may ask to be stretched to its control.
        const std::string id = ClassIdText(object);
        HKEY key = nullptr;
        if (!id.empty() && RegOpenKeyExA(HKEY_CLASSES_ROOT, ("CLSID\\" + id + kDisplayModeKey).c_str(), 0, KEY_READ,
                                         &key) == ERROR_SUCCESS) {
            char mode[2] = {};
            DWORD size = sizeof mode;
            if (RegQueryValueExA(key, kSizeModeValue, nullptr, nullptr, reinterpret_cast<BYTE*>(mode), &size) ==
                    ERROR_SUCCESS &&
                mode[0] == '1')
                size_mode = 1;
            RegCloseKey(key);
        }
    } else {
        is_ocx = 0;
    }

    if (GetEnvironmentVariableA(kPreloadVariable, nullptr, 0) > 0 && !OleIsRunning(object)) {
        WaitCursor wait;
        OleRun(object);
    }

    // The property names and the two property events of the script object.
    if (!design_mode && instance && session) {
        unsigned long matches = 0, count = 0;
        long is_event = 0, varargs = 0;
        unsigned short* types = nullptr;
        unsigned short id = kNoEvent;
        if (ob_lookup_routine_by_name(session, instance, kEventRequestEdit, &id, &matches, &is_event, &count, &types,
                                      &varargs) == 0 &&
            is_event && count == 2)
            request_edit_event = id;
        if (types)
            QwHeap_free(types);
        types = nullptr;
        id = kNoEvent;
        if (ob_lookup_routine_by_name(session, instance, kEventPropertyChanged, &id, &matches, &is_event, &count,
                                      &types, &varargs) == 0 &&
            is_event && count == 1)
            property_changed_event = id;
        if (types)
            QwHeap_free(types);
        long failure = 0;
        IDispatch* dispatch = nullptr;
        if (FAILED(object->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch))) || !dispatch) {
            failure = kCtlNoIDispatch;
        } else {
            ITypeInfo* info = nullptr;
            const HRESULT hr = dispatch->GetTypeInfo(0, LOCALE_USER_DEFAULT, &info);
            TYPEATTR* attr = nullptr;
            if (hr == TYPE_E_LIBNOTREGISTERED) {
            } else if (FAILED(hr) || !info) {
                failure = kCtlTypeInfo;
            } else if (FAILED(info->GetTypeAttr(&attr)) || !attr) {
                failure = kCtlTypeAttr;
            } else {
                for (UINT i = 0; i < attr->cVars && !failure; ++i) {
                    VARDESC* var = nullptr;
                    if (FAILED(info->GetVarDesc(i, &var)) || !var)
                        break;
                    if (request_edit_event != kNoEvent || property_changed_event != kNoEvent) {
                        BSTR name = nullptr;
                        info->GetDocumentation(var->memid, &name, nullptr, nullptr, nullptr);
                        if (!property_names) {
                            property_names = Create<RefTable>(context, pool);
                            auto* first = property_names ? Create<String>(context, pool) : nullptr;
                            auto* entry = first ? static_cast<PropertyName*>(AllocAppMem(sizeof(PropertyName))) : nullptr;
                            if (!property_names)
                                failure = kCtlNameList;
                            else if (!entry) {
                                failure = kCtlNameEntry;
                                if (first)
                                    first->Destroy(1);
                            } else {
                                entry->id = -1;
                                entry->name = first;
                                property_names->Insert(entry, 0);
                            }
                        }
                        if (!failure) {
                            auto* entry = static_cast<PropertyName*>(AllocAppMem(sizeof(PropertyName)));
                            String* text = entry ? Create<String>(context, pool) : nullptr;
                            if (!entry)
                                failure = kCtlNameEntry;
                            else if (!text) {
                                failure = kCtlNameText;
                                void* block = entry;
                                FreeAppMem(&block);
                            } else {
                                text->AssignWide(name);
                                entry->id = var->memid;
                                entry->name = text;
                                property_names->Insert(entry, 0);
                            }
                        }
                        SysFreeString(name);
                    }
                    if (var->memid == 0 && var->elemdescVar.tdesc.vt == VT_USERDEFINED) {
                        ITypeInfo* user = nullptr;
                        TYPEATTR* ua = nullptr;
                        if (SUCCEEDED(info->GetRefTypeInfo(var->elemdescVar.tdesc.hreftype, &user)) && user &&
                            SUCCEEDED(user->GetTypeAttr(&ua)) && ua) {
                            if (IsEqualGUID(ua->guid, kExclusiveOption))
                                is_exclusive = 1;
                            else if (IsEqualGUID(ua->guid, kTriState))
                                is_tristate = 1;
                            user->ReleaseTypeAttr(ua);
                        }
                        if (user)
                            user->Release();
                    }
                    info->ReleaseVarDesc(var);
                }
            }
            if (attr)
                info->ReleaseTypeAttr(attr);
            if (info)
                info->Release();
            dispatch->Release();
        }
        if (failure && is_ocx)
            return failure;
    }

    GetViewObject();
    object->Advise(&advise_sink, &object_advise);
    if (link_kind == kLinkEmbedded)
        OleSetContainedObject(object, TRUE);
    IDataObject* data = nullptr;
    if (SUCCEEDED(object->QueryInterface(IID_IDataObject, reinterpret_cast<void**>(&data))) && data) {
        FORMATETC f = draw_format;
        if (FAILED(data->DAdvise(&f, ADVF_NODATA, &advise_sink, &data_advise)))
            data_advise = 0;
        data->Release();
    }
    PositionFromExtent();
    if (check_size)
        SizeCheck(false);
    ComputeDrawAspect();

    if ((((misc_status & kMiscActivateWhenVisible) && !(misc_status & kMiscInvisibleAtRuntime)) ||
         display_type == kDisplayDocument) &&
        !design_mode) {
        LONG verb = OLEIVERB_INPLACEACTIVATE;
        int use_doc = 0;
        Ask(&IROIControlSite::UseDocumentWindow, &use_doc);
        if (!OleIsRunning(object)) {
            WaitCursor wait;
            OleRun(object);
        }
        HWND parent = nullptr;
        RECT r{};
        if (link_kind == kLinkEmbedded && !is_ocx ? true : (is_ocx && use_doc == 1)) {
            parent = DocWindowOfHost();
            Ask(&IROIControlSite::ScrolledRectangle, &r);
        } else {
            Ask(&IROIControlSite::Window, &parent);
            if (parent)
                GetClientRect(parent, &r);
        }
        if (display_type == kDisplayDocument) {
            OpenViewState();
            verb = OLEIVERB_SHOW;
        }
        if (parent)
            Guarded([&] { return object->DoVerb(verb, nullptr, &client_site, -1, parent, &r); });
    }
    return 0;
}

void Control::ComputeDrawAspect()
{
    if (display_type != kDisplayIcon) {
        draw_format.dwAspect = DVASPECT_CONTENT;
        draw_format.tymed = TYMED_NULL;
        return;
    }
    draw_format.dwAspect = DVASPECT_ICON;
    draw_format.tymed = TYMED_MFPICT;
    if (!object)
        return;
    IDataObject* data = nullptr;
    FORMATETC icon = {CF_METAFILEPICT, nullptr, DVASPECT_ICON, -1, TYMED_MFPICT};
    if (SUCCEEDED(object->QueryInterface(IID_IDataObject, reinterpret_cast<void**>(&data))) && data) {
        const bool has = data->QueryGetData(&icon) == S_OK;
        data->Release();
        if (has)
            return;
    }
    CLSID id{};
    if (FAILED(object->GetUserClassID(&id)))
        return;
    HGLOBAL picture_block = OleGetIconOfClass(id, nullptr, TRUE);
    IOleCache* cache = nullptr;
    if (picture_block && SUCCEEDED(object->QueryInterface(IID_IOleCache, reinterpret_cast<void**>(&cache))) && cache) {
        DWORD connection = 0;
        cache->Cache(&icon, ADVF_PRIMEFIRST | ADVF_NODATA | ADVF_ONLYONCE, &connection);
        STGMEDIUM medium{};
        medium.tymed = TYMED_MFPICT;
        medium.hMetaFilePict = picture_block;
        if (SUCCEEDED(cache->SetData(&icon, &medium, TRUE)))
            picture_block = nullptr;
        cache->Release();
    }
    if (picture_block) {
        if (auto* mf = static_cast<METAFILEPICT*>(GlobalLock(picture_block))) {
            DeleteMetaFile(mf->hMF);
            GlobalUnlock(picture_block);
        }
        GlobalFree(picture_block);
    }
}

long Control::GetViewObject()
{
    IUnknown* from = link_kind != kLinkEmbedded && link ? static_cast<IUnknown*>(link) : static_cast<IUnknown*>(object);
    if (!from)
        return kCtlNoObject;
    if (!view2 && !view) {
        if (FAILED(from->QueryInterface(IID_IViewObject2, reinterpret_cast<void**>(&view2))))
            view2 = nullptr;
        if (!view2 && FAILED(from->QueryInterface(IID_IViewObject, reinterpret_cast<void**>(&view))))
            view = nullptr;
    }
    IViewObject* v = view2 ? view2 : view;
    if (!v)
        return kCtlNoObject;
    draw_format = FORMATETC{0, nullptr, DVASPECT_CONTENT, -1, TYMED_ISTORAGE};
    v->SetAdvise(DVASPECT_CONTENT, ADVF_PRIMEFIRST, &advise_sink);
    view_requested = 1;
    return 0;
}

/* ---- letting the object go */

void Control::ReleaseObject()
{
    if (releasing)
        return;
    releasing = 1;
    const bool was_ocx = is_ocx != 0;
    InPlaceDeactivate(1);
    ReleaseInto(inplace_object);
    if (selection) {
        selection->use_object = 0;
        Select(selection);
    }
    if (data_advise && object) {
        IDataObject* data = nullptr;
        if (SUCCEEDED(object->QueryInterface(IID_IDataObject, reinterpret_cast<void**>(&data))) && data) {
            data->DUnadvise(data_advise);
            data->Release();
        }
    }
    data_advise = 0;
    if (object && !was_ocx && OleIsRunning(object))
        Guarded([&] { return object->Close(OLECLOSE_NOSAVE); });
    DestroyEventMap();
    if (property_names) {
        for (long i = 1; i <= property_names->Count(); ++i)
            if (auto* entry = static_cast<PropertyName*>(property_names->Get(i))) {
                if (entry->name)
                    entry->name->Destroy(1);
                void* block = entry;
                FreeAppMem(&block);
            }
        property_names->Destroy(1);
        property_names = nullptr;
    }
    if (dispatcher)
        dispatcher->Clear();
    ReleaseInto(link);
    if (object && (property_cookie || event_cookie)) {
        IConnectionPointContainer* points = nullptr;
        if (SUCCEEDED(object->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&points))) &&
            points) {
            IConnectionPoint* point = nullptr;
            if (property_cookie && SUCCEEDED(points->FindConnectionPoint(IID_IPropertyNotifySink, &point)) && point) {
                point->Unadvise(property_cookie);
                point->Release();
            }
            point = nullptr;
            if (event_cookie && SUCCEEDED(points->FindConnectionPoint(event_dispatch.events, &point)) && point) {
                point->Unadvise(event_cookie);
                point->Release();
            }
            points->Release();
        }
    }
    property_cookie = event_cookie = 0;
    event_dispatch.events = IID_NULL;
    ReleaseInto(ole_control);
    ReleaseInto(active_object);
    for (IViewObject** v : {reinterpret_cast<IViewObject**>(&view2), &view})
        if (*v) {
            (*v)->SetAdvise(Aspect(), 0, nullptr);
            ReleaseInto(*v);
        }
    ComputeDrawAspect();
    if (object) {
        if (object_advise)
            object->Unadvise(object_advise);
        object_advise = 0;
        IOleObject* held = object;
        object = nullptr;
        held->SetClientSite(nullptr);
        Guarded([&] {
            held->Release();
            return S_OK;
        });
        if (app_data)
            app_data->ActiveDown();
    }
    ReleaseInto(root_storage);
    ReleaseInto(document_view);
    ReleaseInto(view_state);
    ReleaseInto(ocx_storage);
    if (source_file)
        source_file->Assign("");
    if (opened_file)
        opened_file->Assign("");
    if (picture)
        DeleteObject(picture);
    picture = nullptr;
    picture_width = picture_height = 0;
    picture_stale = 1;
    is_ocx = 0;
    control_info_valid = 0;
    misc_status = 0;
    link_kind = kLinkUnknown;
    request_edit_event = property_changed_event = kNoEvent;
    releasing = 0;
}

ULONG Control::ClientSiteRelease()
{
    const long left = --client_site_count;
    if (left < 1 && status != kStatusDestroying)
        ReleaseObject();
    return static_cast<ULONG>(left < 0 ? 0 : left);
}

long Control::CloseObject(int force, int* still_held)
{
    *still_held = 0;
    if (object) {
        const bool design = DesignModeNow();
        if (design || force || !is_ocx) {
            if (force)
                is_ocx = 0;
            ReleaseObject();
        } else {
            *still_held = 1;
        }
    }
    LeaveStorage();
    Repaint();
    return 0;
}

long Control::Clear(bool notify)
{
    LeaveStorage();
    const bool had = object != nullptr;
    int still_held = 0;
    if (status != kStatusDestroying) {
        if (long r = CloseObject(1, &still_held); r != 0)
            return r;
    }
    // A failed creation may have left its new storage behind.
    if (!object && status != kStatusDestroying) {
        ReleaseInto(root_storage);
        ReleaseInto(ocx_storage);
    }
    if (notify && had && !still_held) {
        Ask(&IROIControlSite::ContentsCleared);
        if (link_text)
            link_text->Assign("");
    }
    if (dispatcher)
        dispatcher->Clear();
    life = life == kLifeDestroying ? life : kLifeReady;
    if (app_data)
        app_data->objects++;
    CoFreeUnusedLibraries();
    if (app_data)
        app_data->objects--;
    return 0;
}

/* ---- the object's names, data and flags */

long Control::ClassName(obthis* s, DWORD form, char** out)
{
    *out = nullptr;
    if (!object)
        return kCtlNull;
    LPOLESTR name = nullptr;
    if (FAILED(object->GetUserType(form, &name)) || !name)
        return form == USERCLASSTYPE_FULL ? kCtlLongName : kCtlShortName;
    *out = SessionString(s, AnsiText(name).c_str());
    CoTaskMemFree(name);
    return 0;
}

long Control::UserClassName(char* buffer, int size)
{
    if (!object)
        return E_FAIL;
    IMalloc* allocator = nullptr;
    if (FAILED(CoGetMalloc(1, &allocator)) || !allocator)
        return kCtlTaskAllocator;
    allocator->Release();
    LPOLESTR name = nullptr;
    if (FAILED(object->GetUserType(USERCLASSTYPE_FULL, &name)) || !name)
        return kCtlLongName;
    if (buffer && size > 0) {
        const int n = WideCharToMultiByte(CP_ACP, 0, name, -1, buffer, size, nullptr, nullptr);
        if (n <= 0)
            buffer[size - 1] = 0;
    }
    CoTaskMemFree(name);
    return 0;
}

long Control::GetDocFileName(obthis* s, char** out)
{
    *out = SessionString(s, opened_file ? opened_file->Text() : "");
    return 0;
}

long Control::LinkItem(obthis* s, char** out)
{
    *out = nullptr;
    std::string text;
    // The object is asked itself, as the links dialogs ask it: an object made by its class that
    // answers IOleLink is a link too, though the control took it in as embedded.
    IOleLink* held = link;
    if (held)
        held->AddRef();
    else if (!object || FAILED(object->QueryInterface(IID_IOleLink, reinterpret_cast<void**>(&held))))
        held = nullptr;
    if (held) {
        LPOLESTR name = nullptr;
        if (SUCCEEDED(held->GetSourceDisplayName(&name)) && name) {
            text = AnsiText(name);
            CoTaskMemFree(name);
        }
        held->Release();
    }
    *out = SessionString(s, text.c_str());
    return *out ? 0 : kCtlLinkText;
}

long Control::CanPaste(int* out)
{
    *out = 0;
    IDataObject* clip = nullptr;
    if (contents_allowed != 1 && SUCCEEDED(OleGetClipboard(&clip)) && clip) {
        *out = OleQueryCreateFromData(clip) == S_OK ? 1 : 0;
        clip->Release();
    }
    return 0;
}

long Control::CanPasteLink(int* out)
{
    *out = 0;
    IDataObject* clip = nullptr;
    if (contents_allowed != 0 && SUCCEEDED(OleGetClipboard(&clip)) && clip) {
        *out = OleQueryLinkFromData(clip) == S_OK ? 1 : 0;
        clip->Release();
    }
    return 0;
}

long Control::CanPasteSpecial(int* out)
{
    *out = 0;
    IDataObject* clip = nullptr;
    if (FAILED(OleGetClipboard(&clip)) || !clip)
        return 0;
    const bool create = OleQueryCreateFromData(clip) == S_OK;
    const bool linkable = OleQueryLinkFromData(clip) == S_OK;
    clip->Release();
    *out = (contents_allowed == 0 && create) || (contents_allowed == 1 && linkable) ||
                   (contents_allowed == 2 && (create || linkable))
               ? 1
               : 0;
    return 0;
}

long Control::DisplayAsDefault(int flag)
{
    if (is_ocx && ole_control) {
        display_as_default = flag;
        ole_control->OnAmbientPropertyChange(DISPID_AMBIENT_DISPLAYASDEFAULT);
    }
    return 0;
}

long Control::AttributeChanged(int attribute)
{
    if (!is_ocx || !ole_control)
        return 0;
    DISPID id = 0;
    if (attribute == 17)
        id = DISPID_AMBIENT_BACKCOLOR;
    else if (attribute >= 26 && attribute <= 33)
        id = DISPID_AMBIENT_FONT;
    else if (attribute == 34)
        id = DISPID_AMBIENT_FORECOLOR;
    else if (attribute == 35)
        id = DISPID_AMBIENT_TEXTALIGN;
    if (id)
        ole_control->OnAmbientPropertyChange(id);
    return 0;
}

long Control::WindowAttributeChanged(int attribute)
{
    if (!is_ocx || !ole_control)
        return 0;
    DISPID id = 0;
    if (attribute == 10)
        id = DISPID_AMBIENT_DISPLAYNAME;
    else if (attribute == 23)
        id = DISPID_AMBIENT_BACKCOLOR;
    else if (attribute >= 26 && attribute <= 29)
        id = DISPID_AMBIENT_SCALEUNITS;
    if (id)
        ole_control->OnAmbientPropertyChange(id);
    return 0;
}

long Control::FreezeEvents(int freeze)
{
    if (!is_ocx || !ole_control)
        return 0;
    if (freeze)
        ++freeze_count;
    else if (freeze_count > 0)
        --freeze_count;
    ole_control->FreezeEvents(freeze ? TRUE : FALSE);
    return 0;
}

long Control::EatsEscape(int* out)
{
    *out = is_ocx && control_info_valid && (control_info.dwFlags & CTRLINFO_EATS_ESCAPE) ? 1 : 0;
    return 0;
}

long Control::EatsReturn(int* out)
{
    *out = is_ocx && control_info_valid && (control_info.dwFlags & CTRLINFO_EATS_RETURN) ? 1 : 0;
    return 0;
}

long Control::GetIsButton(int* out)
{
    *out = (misc_status & kMiscActsLikeButton) ? 1 : 0;
    return 0;
}

long Control::GetIsOCX(int* out)
{
    *out = is_ocx;
    return 0;
}

long Control::GetOKToSetFocus(int* out)
{
    *out = (misc_status & kMiscNoFocusMask) ? 0 : 1;
    return 0;
}

long Control::GetInvisibleAtRuntime(int* out)
{
    *out = is_ocx ? static_cast<int>(misc_status & kMiscInvisibleAtRuntime) : 0;
    return 0;
}

long Control::GetIUnknown(IUnknown** out)
{
    *out = nullptr;
    if (!object)
        return kCtlNoObject;
    object->AddRef();
    *out = object;
    return 0;
}

long Control::ReleaseNativePointer(unsigned long number)
{
    return handed_out.Release(number) ? 0 : kCtlNoObject;
}

long Control::HandOutNativePointer(IUnknown** out)
{
    const long r = GetIUnknown(out);
    return r == 0 && !handed_out.Add(context, pool, out) ? kCtlNoObject : r;
}

long Control::GetDataObject(IDataObject** out)
{
    *out = nullptr;
    if (!object)
        return kCtlNull;
    if (FAILED(object->QueryInterface(IID_IDataObject, reinterpret_cast<void**>(out))) || !*out) {
        *out = nullptr;
        return kCtlNotInPlace;
    }
    return 0;
}

long Control::HasBinary(int* out)
{
    *out = object || root_storage || link || ocx_storage ? 1 : 0;
    return 0;
}

long Control::ReportError(int a, int b, int c)
{
    (void)b;
    (void)c;
    if (!session || !instance)
        return 0;
    return qw::ole::ReportError(session, instance, error_event, a, "", false);
}

long Control::SetIROIClientSite(IROIControlSite* next)
{
    if (next)
        next->AddRef();
    ReleaseInto(site);
    site = next;
    return 0;
}

long Control::SetHostNames()
{
    if (!object)
        return kCtlHostNames;
    const std::wstring container = WideText(container_name ? container_name->Text() : "");
    const std::wstring name = WideText(display_name ? display_name->Text() : "");
    return SUCCEEDED(object->SetHostNames(container.c_str(), name.c_str())) ? 0 : kCtlHostNames;
}

long Control::SetDisplayName(const char* text)
{
    if (display_name)
        display_name->Assign(text ? text : "");
    return object ? SetHostNames() : 0;
}

long Control::SetDisplayType(int type)
{
    if (is_ocx || type == display_type)
        return 0;
    display_type = type;
    if (object) {
        picture_stale = 1;
        ComputeDrawAspect();
        Repaint();
    }
    return 0;
}

long Control::SetExtentChanged(int flag)
{
    extent_changed = flag;
    return 0;
}

long Control::AddVerbsToMenu(const VerbMenu* record)
{
    HMENU popup = nullptr;
    OleUIAddVerbMenuA(record->use_object ? object : nullptr, nullptr, record->menu, record->position,
                      record->first_verb, record->last_verb, FALSE, 0, &popup);
    verbs_menu = popup;
    return 0;
}

long Control::Select(const VerbMenu* record)
{
    if (record->add_verbs)
        AddVerbsToMenu(record);
    if (record->use_object) {
        if (!selection)
            selection = static_cast<VerbMenu*>(AllocAppMem(sizeof(VerbMenu)));
        if (selection && selection != record)
            *selection = *record;
    } else if (selection) {
        void* block = selection;
        selection = nullptr;
        FreeAppMem(&block);
    }
    return 0;
}

long Control::TranslateAccelerator(MSG* message)
{
    if (!is_ocx || !control_info_valid || !ole_control || !message || !control_info.hAccel)
        return 0;
    WORD command = 0;
    if (!IsAccelerator(control_info.hAccel, control_info.cAccel, message, &command))
        return 0;
    ole_control->OnMnemonic(message);
    return 1;
}

long Control::OnSetIsDropTarget()
{
    HWND window = nullptr;
    Ask(&IROIControlSite::Window, &window);
    if (drop_target) {
        if (!window)
            return kCtlDropTarget;
        CoLockObjectExternal(&drop_target_site, TRUE, FALSE);
        if (FAILED(RegisterDragDrop(window, &drop_target_site))) {
            CoLockObjectExternal(&drop_target_site, FALSE, TRUE);
            return kCtlDropTarget;
        }
        return 0;
    }
    if (window && SUCCEEDED(RevokeDragDrop(window)))
        CoLockObjectExternal(&drop_target_site, FALSE, TRUE);
    ReleaseInto(drag_data);
    return 0;
}

/* ---- the class's type information */

long Control::BrowseClass(HWND owner)
{
    if (!object)
        return kCtlNoObject;
    return BrowseControl(owner, ClassIdText(object).c_str());
}

long Control::EnumSyntax(EnumRequest* request)
{
    if (!object)
        return kCtlNoObject;
    return EnumClassTypeInfo(ClassIdText(object).c_str(), request);
}

long Control::ListBox(const QWROI_LISTBOX_INFO* record)
{
    if (!object)
        return kCtlNoObject;
    if (record->mode < kEnumFunctions || record->mode > kEnumProperties)
        return 0;
    EnumRequest request;
    request.kind = record->mode;
    request.receiver = ListReceiver;
    request.value = record->window;
    return EnumClassTypeInfo(ClassIdText(object).c_str(), &request);
}

/* ---- the dispatcher */

long Control::CreateDispatcher()
{
    Dispatcher* made = nullptr;
    const long r = qw::ole::CreateDispatcher(session, instance, &made);
    if (r != 0)
        return r;
    if (dispatcher)
        ReleaseDispatcher(dispatcher);
    dispatcher = made;
    dispatcher->control = this;
    UpdateDispatcher();
    return 0;
}

long Control::UpdateDispatcher()
{
    if (!object)
        return kCtlNoObject;
    CLSID id{};
    if (SUCCEEDED(object->GetUserClassID(&id)) && CoIsOle1Class(id))
        return kCtlOle1;
    if (!OleIsRunning(object)) {
        WaitCursor wait;
        OleRun(object);
    }
    if (!dispatcher || dispatcher->state != kCleared)
        return 0;
    IUnknown* source = nullptr;
    if (link) {
        if (FAILED(link->GetBoundSource(&source)) || !source)
            return kCtlNoBoundSource;
    } else {
        source = object;
        source->AddRef();
    }
    IDispatch* dispatch = nullptr;
    const HRESULT hr = source->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
    source->Release();
    if (FAILED(hr) || !dispatch)
        return kCtlDispatchFailed;
    const long r = dispatcher->Assign(dispatch);
    dispatch->Release();
    return r;
}

/* ---- ambient and extended properties */

HRESULT Control::Ambient(DISPID id, VARIANT* result)
{
    VariantInit(result);
    auto boolean = [result](bool b) {
        result->vt = VT_BOOL;
        result->boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    };
    auto colour = [&](HRESULT (STDMETHODCALLTYPE IROIControlSite::*op)(int*, int*)) {
        int c = 0x40000000;
        if (!Ask(op, &c).handled)
            c = 0x40000000;
        result->vt = VT_I4;
        result->lVal = static_cast<LONG>(PlatformColour(c));
        return S_OK;
    };
    switch (id) {
    case DISPID_AMBIENT_AUTOCLIP:
    case DISPID_AMBIENT_SUPPORTSMNEMONICS:
    case DISPID_AMBIENT_MESSAGEREFLECT: return boolean(true);
    case DISPID_AMBIENT_DISPLAYASDEFAULT: return boolean(display_as_default != 0);
    case DISPID_AMBIENT_SHOWHATCHING:
    case DISPID_AMBIENT_SHOWGRABHANDLES: return boolean(false);
    case DISPID_AMBIENT_UIDEAD: return boolean(design_mode != 0);
    case DISPID_AMBIENT_USERMODE: return boolean(design_mode == 0);
    case DISPID_AMBIENT_TEXTALIGN: {
        int align = 0;
        if (!Ask(&IROIControlSite::TextAlignment, &align).handled)
            return DISP_E_MEMBERNOTFOUND;
        result->vt = VT_I2;
        result->iVal = static_cast<SHORT>(align == 1 ? 2 : align == 2 ? 3 : 1);
        return S_OK;
    }
    case DISPID_AMBIENT_LOCALEID:
        result->vt = VT_I4;
        result->lVal = dispatcher ? static_cast<LONG>(dispatcher->locale) : LOCALE_USER_DEFAULT;
        return S_OK;
    case DISPID_AMBIENT_FORECOLOR: return colour(&IROIControlSite::ForeColor);
    case DISPID_AMBIENT_BACKCOLOR: return colour(&IROIControlSite::BackColor);
    case DISPID_AMBIENT_DISPLAYNAME:
        if (!display_name || display_name->Length() == 0)
            return DISP_E_MEMBERNOTFOUND;
        result->vt = VT_BSTR;
        result->bstrVal = SysAllocString(WideText(display_name->Text()).c_str());
        return S_OK;
    case DISPID_AMBIENT_SCALEUNITS: return DISP_E_MEMBERNOTFOUND;
    default: boolean(false); return DISP_E_MEMBERNOTFOUND;
    }
}

namespace {

struct ExtendedRow {
    const char* name;
    DISPID id;
    long field;  /* -1: none */
    VARTYPE type;
    bool writable;
};
// The extended control's properties; the end entry is matched like the others.
constexpr ExtendedRow kExtended[] = {
    {"name", static_cast<DISPID>(0x80010000), -1, VT_BSTR, false},
    {"visible", static_cast<DISPID>(0x80010007), 2, VT_BOOL, true},
    {"parent", static_cast<DISPID>(0x80010008), -1, VT_DISPATCH, false},
    {"cancel", static_cast<DISPID>(0x80010025), 25, VT_BOOL, true},
    {"default", static_cast<DISPID>(0x80010026), 24, VT_BOOL, true},
    {"x", static_cast<DISPID>(0x8001CC00), 4, VT_R4, true},
    {"left", static_cast<DISPID>(0x8001CC00), 4, VT_R4, true},
    {"y", static_cast<DISPID>(0x8001CC01), 5, VT_R4, true},
    {"top", static_cast<DISPID>(0x8001CC01), 5, VT_R4, true},
    {"width", static_cast<DISPID>(0x8001CC02), 6, VT_R4, true},
    {"height", static_cast<DISPID>(0x8001CC03), 7, VT_R4, true},
    {"hwnd", static_cast<DISPID>(0x8001CC04), 0, VT_I4, false},
    {"__eol__", static_cast<DISPID>(0x80020006), -1, VT_EMPTY, false},
};

const ExtendedRow* ExtendedById(DISPID id)
{
    for (const ExtendedRow& row : kExtended)
        if (row.id == id && row.type != VT_EMPTY)
            return &row;
    return nullptr;
}

} // namespace

HRESULT Control::ExtendedNames(LPOLESTR* names, UINT count, DISPID* ids)
{
    HRESULT hr = S_OK;
    for (UINT i = 0; i < count; ++i) {
        ids[i] = DISPID_UNKNOWN;
        const std::string name = names && names[i] ? AnsiText(names[i]) : std::string();
        for (const ExtendedRow& row : kExtended)
            if (lstrcmpiA(name.c_str(), row.name) == 0) {
                ids[i] = row.id;
                break;
            }
        if (ids[i] == DISPID_UNKNOWN)
            hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

HRESULT Control::ExtendedInvoke(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result)
{
    if (flags & DISPATCH_METHOD)
        return DISP_E_MEMBERNOTFOUND;
    const ExtendedRow* row = ExtendedById(id);
    if (flags & DISPATCH_PROPERTYGET) {
        if (!result)
            return E_INVALIDARG;
        VariantClear(result);
        if (!row)
            return Ambient(id, result);
        switch (row->type) {
        case VT_BSTR: {
            const char* cls = instance && session ? ob_get_obinst_class_name(session, instance) : nullptr;
            result->vt = VT_BSTR;
            result->bstrVal = SysAllocString(WideText(cls ? cls : "").c_str());
            return S_OK;
        }
        case VT_DISPATCH:
            result->vt = VT_DISPATCH;
            result->pdispVal = nullptr;
            return S_OK;
        default: break;
        }
        const long value = instance && session ? ob_get_long_field(session, instance, row->field) : 0;
        if (row->type == VT_BOOL) {
            result->vt = VT_BOOL;
            result->boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
        } else if (row->type == VT_R4) {
            result->vt = VT_R4;
            result->fltVal = static_cast<float>(value);
        } else {
            result->vt = VT_I4;
            result->lVal = value;
        }
        return S_OK;
    }
    if (!(flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)))
        return DISP_E_MEMBERNOTFOUND;
    if (!params || params->cArgs != 1)
        return DISP_E_BADPARAMCOUNT;
    VARIANT value;
    VariantInit(&value);
    const HRESULT converted = VariantChangeType(&value, &params->rgvarg[0], 0, VT_I4);
    if (FAILED(converted))
        return DISP_E_TYPEMISMATCH;
    if (!row)
        return converted;
    if (!row->writable)
        return DISP_E_MEMBERNOTFOUND;
    // Only a field that holds a number takes the value: nothing else of the object is overwritten.
    if (!session || !instance || !NumericField(session, instance, static_cast<unsigned long>(row->field)))
        return DISP_E_MEMBERNOTFOUND;
    ob_set_long_field(session, instance, static_cast<unsigned long>(row->field), value.lVal);
    FN_FieldUpdate(session, instance, static_cast<unsigned long>(row->field), 0);
    return S_OK;
}

/* ---- the property-change events */

void Control::RunPropertyEvent(unsigned short routine, DISPID id, bool request, bool* refused)
{
    if (refused)
        *refused = false;
    if (routine == kNoEvent || !property_names || !session || !instance)
        return;
    const PropertyName* found = nullptr;
    for (long i = 1; i <= property_names->Count() && !found; ++i)
        if (auto* entry = static_cast<PropertyName*>(property_names->Get(i)); entry && entry->id == id && id != -1)
            found = entry;
    if (!found || !found->name)
        return;
    char* text = ob_dup_string(session, found->name->Text());
    OT_DATA_NODE args[2] = {
        {reinterpret_cast<unsigned long>(text), static_cast<unsigned short>(OT_FLAGS_APART), OT_TYPE_STRING}, {}};
    unsigned long count = 1;
    OT_DATA_NODE flag = {0, static_cast<unsigned short>(OT_FLAGS_INLINE16), OT_TYPE_BOOL};
    OT_REFPAK* pack = nullptr;
    if (request) {
        pack = ot_build_simple_refpak(session, &flag, 0xFFFF);
        if (!pack)
            return;
        args[1] = {reinterpret_cast<unsigned long>(pack), static_cast<unsigned short>(flag.flags | OT_PASS_BYREF),
                   flag.type};
        count = 2;
    }
    rtRoutineExec(session, 0, instance, RT_BY_INSTANCE, 0, args, count, routine, 1, 0);
    if (pack)
        ot_free_refpak(session, pack);
    if (refused)
        *refused = (flag.data & 0xFFFF) != 0;
}

} // namespace qw::ole
