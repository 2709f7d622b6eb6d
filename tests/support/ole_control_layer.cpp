// The control layer over OLE32 (ole_control_layer.h).
#include "tests/support/ole_control_layer.h"

#include <stdint.h>
#include <string.h>

#include <algorithm>

namespace qwt {

namespace {

OleControlLayer* g_layer = nullptr;

std::wstring wide(const char* text)
{
    const int n = MultiByteToWideChar(CP_ACP, 0, text ? text : "", -1, nullptr, 0);
    std::wstring out(static_cast<size_t>(n > 0 ? n : 1), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text ? text : "", -1, &out[0], n);
    return out;
}

OleControl* known(void* control)
{
    auto& live = g_layer->live;
    auto* c = static_cast<OleControl*>(control);
    return std::find(live.begin(), live.end(), c) != live.end() ? c : nullptr;
}

int record(const char* name, void* control, const std::string& arguments = "")
{
    OleControl* c = known(control);
    g_layer->calls.push_back({name, c, arguments});
    return c ? 0 : QWROI_NO_CONTROL;
}

IStorage* memoryStorage(ILockBytes** bytes_out = nullptr)
{
    ILockBytes* bytes = nullptr;
    IStorage* storage = nullptr;
    if (FAILED(CreateILockBytesOnHGlobal(nullptr, TRUE, &bytes)))
        return nullptr;
    if (FAILED(StgCreateDocfileOnILockBytes(bytes, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0,
                                            &storage)))
        storage = nullptr;
    if (bytes_out && storage)
        *bytes_out = bytes;
    else
        bytes->Release();
    return storage;
}

} // namespace

/* The advise sink of one control's object. */
class OleSink final : public IAdviseSink {
public:
    explicit OleSink(OleControl* control) : control_(control) {}
    void Forget() { control_ = nullptr; }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override
    {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IAdviseSink)) {
            *out = static_cast<IAdviseSink*>(this);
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
    void STDMETHODCALLTYPE OnDataChange(FORMATETC*, STGMEDIUM*) override {}
    void STDMETHODCALLTYPE OnViewChange(DWORD, LONG) override
    {
        notify(0);
        if (control_ && control_->site) {
            int flag = QWROI_SITE_NOT_HANDLED;
            control_->site->Invalidate(&flag);
        }
    }
    void STDMETHODCALLTYPE OnRename(IMoniker*) override {}
    void STDMETHODCALLTYPE OnSave() override
    {
        notify(10);
        if (control_ && control_->site) {
            int flag = QWROI_SITE_NOT_HANDLED;
            control_->site->NotifyClose(0, &flag); /* operation 13 */
        }
    }
    void STDMETHODCALLTYPE OnClose() override {}

private:
    void notify(int32_t code)
    {
        if (!control_ || !control_->info.callback)
            return;
        int32_t words[QWROI_NOTIFY_WORDS] = {code};
        control_->info.callback(words, control_->info.context);
    }
    ULONG count_ = 1;
    OleControl* control_;
};

namespace {

/* Lets go of a control's object (its sink, storage and the layer's own reference stay with the
 * layer's list). */
void unload(OleControl* c)
{
    if (c->object) {
        if (c->connection)
            c->object->Unadvise(c->connection);
        IViewObject* view = nullptr;
        if (SUCCEEDED(c->object->QueryInterface(IID_IViewObject, reinterpret_cast<void**>(&view)))) {
            view->SetAdvise(DVASPECT_CONTENT, 0, nullptr);
            view->Release();
        }
        c->object->Release();
        c->object = nullptr;
    }
    c->connection = 0;
    if (c->sink) {
        c->sink->Forget();
        c->sink->Release();
        c->sink = nullptr;
    }
    if (c->storage) {
        c->storage->Release();
        c->storage = nullptr;
    }
}

/* Takes a newly made object into the control: the sink, the host names, the layer's list. */
int attach(OleControl* c, IOleObject* object, IStorage* storage)
{
    unload(c);
    c->object = object;
    c->storage = storage;
    c->sink = new OleSink(c);
    object->Advise(c->sink, &c->connection);
    IViewObject* view = nullptr;
    if (SUCCEEDED(object->QueryInterface(IID_IViewObject, reinterpret_cast<void**>(&view)))) {
        view->SetAdvise(DVASPECT_CONTENT, 0, c->sink);
        view->Release();
    }
    if (!c->display_name.empty())
        object->SetHostNames(wide(c->info.container_name).c_str(), wide(c->display_name.c_str()).c_str());
    object->AddRef();
    g_layer->objects.push_back(object);
    return 0;
}

int QWAPI Create(QWROIINITINFO* info, void** out)
{
    *out = nullptr;
    g_layer->calls.push_back({"Create", nullptr, info->display_name});
    auto* c = new OleControl;
    c->info = *info;
    c->display_name = info->display_name;
    g_layer->live.push_back(c);
    *out = c;
    return 0;
}
int QWAPI Destroy(void* control)
{
    OleControl* c = known(control);
    g_layer->calls.push_back({"Destroy", c, ""});
    if (!c)
        return QWROI_NO_CONTROL;
    g_layer->live.erase(std::find(g_layer->live.begin(), g_layer->live.end(), c));
    unload(c);
    if (c->site)
        c->site->Release();
    delete c;
    return 0;
}
int QWAPI SetSite(void* control, IROIControlSite* site)
{
    if (record("SetIROIClientSite", control))
        return QWROI_NO_CONTROL;
    OleControl* c = known(control);
    if (site)
        site->AddRef();
    if (c->site)
        c->site->Release();
    c->site = site;
    return 0;
}
int QWAPI SetDropTarget(void* control, int v)
{
    return record("SetIsDropTarget", control, std::to_string(v)) ? QWROI_NO_CONTROL : (known(control)->drop_target = v, 0);
}
int QWAPI SetDisplayType(void* control, int v)
{
    return record("SetDisplayType", control, std::to_string(v)) ? QWROI_NO_CONTROL : (known(control)->display_type = v, 0);
}
int QWAPI SetContents(void* control, int v)
{
    return record("SetContentsAllowed", control, std::to_string(v)) ? QWROI_NO_CONTROL
                                                                      : (known(control)->contents_allowed = v, 0);
}
int QWAPI SetLink(void* control, int v)
{
    return record("SetLinkUpdateOptions", control, std::to_string(v)) ? QWROI_NO_CONTROL
                                                                        : (known(control)->link_option = v, 0);
}
/* The object of a template file: its class from the file, the object loaded from a copy of the
 * file's storage. */
int QWAPI Insert(void* control, QWROIINSERT* r)
{
    if (record("Insert", control, r->file_name))
        return QWROI_NO_CONTROL;
    const std::wstring name = wide(r->file_name);
    CLSID cls{};
    IStorage* file = nullptr;
    if (FAILED(GetClassFile(name.c_str(), &cls)) ||
        FAILED(StgOpenStorage(name.c_str(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0, &file)))
        return QWROI_PACK(-4100, QWROI_FAILED);
    IStorage* copy = memoryStorage();
    IOleObject* object = nullptr;
    const bool ok = copy && SUCCEEDED(file->CopyTo(0, nullptr, nullptr, copy)) &&
                    SUCCEEDED(OleLoad(copy, IID_IOleObject, nullptr, reinterpret_cast<void**>(&object)));
    file->Release();
    if (!ok) {
        if (copy)
            copy->Release();
        return QWROI_PACK(-4100, QWROI_FAILED);
    }
    return attach(known(control), object, copy);
}
int QWAPI InsertClass(void* control, QWROIINSERTCLASS* r)
{
    if (record("InsertClass", control, r->prog_id))
        return QWROI_NO_CONTROL;
    CLSID cls{};
    IStorage* storage = nullptr;
    IOleObject* object = nullptr;
    if (FAILED(CLSIDFromProgID(wide(r->prog_id).c_str(), &cls)) || !(storage = memoryStorage()))
        return QWROI_PACK(-4101, QWROI_FAILED);
    if (FAILED(OleCreate(cls, IID_IOleObject, OLERENDER_NONE, nullptr, nullptr, storage,
                         reinterpret_cast<void**>(&object)))) {
        storage->Release();
        return QWROI_PACK(-4101, QWROI_FAILED);
    }
    return attach(known(control), object, storage);
}
int QWAPI Activate(void* control, QWROIACTIVATION* r)
{
    if (record("Activate", control, std::to_string(r->kind) + " " + std::to_string(r->verb)))
        return QWROI_NO_CONTROL;
    OleControl* c = known(control);
    if (!c->object)
        return QWROI_PACK(-4102, QWROI_FAILED);
    static const LONG kVerbs[] = {OLEIVERB_OPEN, OLEIVERB_SHOW, OLEIVERB_HIDE, OLEIVERB_UIACTIVATE, 0,
                                  OLEIVERB_DISCARDUNDOSTATE, 0, OLEIVERB_PRIMARY, OLEIVERB_INPLACEACTIVATE};
    const LONG verb = r->kind == 6 ? r->verb : (r->kind >= 0 && r->kind <= 8 ? kVerbs[r->kind] : OLEIVERB_PRIMARY);
    return SUCCEEDED(c->object->DoVerb(verb, r->message, nullptr, 0, r->parent, &r->rect))
               ? 0
               : QWROI_PACK(-4102, QWROI_FAILED);
}
int QWAPI Clear(void* control)
{
    if (record("Clear", control))
        return QWROI_NO_CONTROL;
    unload(known(control));
    return 0;
}
int QWAPI SetName(void* control, const char* text)
{
    if (record("SetDisplayName", control, text ? text : ""))
        return QWROI_NO_CONTROL;
    OleControl* c = known(control);
    c->display_name = text ? text : "";
    if (c->object)
        c->object->SetHostNames(wide(c->info.container_name).c_str(), wide(c->display_name.c_str()).c_str());
    return 0;
}
/* The object from a blob: its 4-byte size, then a compound-file image. */
int QWAPI SetBinary(void* control, const void* blob)
{
    if (record("SetBinary", control))
        return QWROI_NO_CONTROL;
    if (!blob)
        return QWROI_NO_BLOB;
    OleControl* c = known(control);
    int32_t n = 0;
    memcpy(&n, blob, 4);
    if (n <= 0) {
        unload(c);
        return 0;
    }
    ILockBytes* bytes = nullptr;
    IStorage* storage = nullptr;
    IOleObject* object = nullptr;
    ULONG written = 0;
    ULARGE_INTEGER at{};
    bool ok = SUCCEEDED(CreateILockBytesOnHGlobal(nullptr, TRUE, &bytes)) &&
              SUCCEEDED(bytes->WriteAt(at, static_cast<const char*>(blob) + 4, static_cast<ULONG>(n), &written)) &&
              SUCCEEDED(StgOpenStorageOnILockBytes(bytes, nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, nullptr, 0,
                                                   &storage)) &&
              SUCCEEDED(OleLoad(storage, IID_IOleObject, nullptr, reinterpret_cast<void**>(&object)));
    if (bytes)
        bytes->Release();
    if (!ok) {
        if (storage)
            storage->Release();
        return QWROI_PACK(-4103, QWROI_FAILED);
    }
    return attach(c, object, storage);
}
int QWAPI GetBinary(void* control, QWROIBINARY* r)
{
    memset(r, 0, sizeof *r);
    if (record("GetBinary", control))
        return QWROI_NO_CONTROL;
    OleControl* c = known(control);
    if (!c->object)
        return 0;
    const std::string image = OleControlLayer::Image(c->object);
    if (image.size() <= 4)
        return QWROI_PACK(-4104, QWROI_FAILED);
    r->memory = GlobalAlloc(GMEM_MOVEABLE, image.size() - 4);
    r->data = GlobalLock(r->memory);
    memcpy(r->data, image.data() + 4, image.size() - 4);
    r->size = static_cast<uint32_t>(image.size() - 4);
    return 0;
}
int QWAPI FreeBinary(void*, QWROIBINARY* r)
{
    g_layer->calls.push_back({"FreeBinary", nullptr, ""});
    if (r->memory) {
        GlobalUnlock(r->memory);
        GlobalFree(r->memory);
    }
    memset(r, 0, sizeof *r);
    return 0;
}
int QWAPI HasBinary(void* control, int* out)
{
    *out = 0;
    if (record("HasBinary", control))
        return QWROI_NO_CONTROL;
    *out = known(control)->object ? 1 : 0;
    return 0;
}
int QWAPI Show(void* control, const QWROI_DRAW_RECORD* r)
{
    const RECT& q = r->rect;
    if (record("Show", control,
               std::to_string(q.left) + "," + std::to_string(q.top) + "," + std::to_string(q.right) + "," +
                   std::to_string(q.bottom)))
        return QWROI_NO_CONTROL;
    OleControl* c = known(control);
    c->shown = q;
    ++c->shows;
    return c->object && FAILED(OleDraw(c->object, DVASPECT_CONTENT, r->dc, &q)) ? QWROI_PACK(-4105, QWROI_FAILED)
                                                                                : 0;
}
int QWAPI GetDataObject(void* control, IDataObject** out)
{
    *out = nullptr;
    if (record("sysGetOleIDataObject", control))
        return QWROI_NO_CONTROL;
    OleControl* c = known(control);
    if (c->object && SUCCEEDED(c->object->QueryInterface(IID_IDataObject, reinterpret_cast<void**>(out))))
        return 0;
    return QWROI_PACK(-6141, QWROI_FAILED);
}
int QWAPI SaveSame(void* control, int flag) { return record("SaveSameStorage", control, std::to_string(flag)); }
int QWAPI Deactivate(void* control)
{
    return record("InPlaceDeactivate", control) ? QWROI_NO_CONTROL : g_layer->deactivate_answer;
}
int QWAPI WindowActivated(void* control, int activate, int flag)
{
    return record("InPlaceWindowActivated", control, std::to_string(activate) + " " + std::to_string(flag));
}
int QWAPI ResizeBorder(void* control, int frame, RECT*)
{
    return record("InPlaceResizeBorder", control, std::to_string(frame));
}
int QWAPI PointIn(void* control, int x, int y)
{
    return record("PointInIPWindow", control, std::to_string(x) + "," + std::to_string(y)) ? 0 : g_layer->point_answer;
}
int QWAPI IsOcx(void* control, int* out)
{
    *out = 0;
    if (record("GetIsOCX", control))
        return QWROI_NO_CONTROL;
    *out = g_layer->is_ocx;
    return 0;
}

} // namespace

OleControlLayer::OleControlLayer()
{
    ole_ = OleInitialize(nullptr);
    g_layer = this;
    QWROI_CONTROL_TABLE t{};
    t.Create = Create;
    t.Destroy = Destroy;
    t.SetIROIClientSite = SetSite;
    t.SetIsDropTarget = SetDropTarget;
    t.SetDisplayType = SetDisplayType;
    t.SetContentsAllowed = SetContents;
    t.SetLinkUpdateOptions = SetLink;
    t.Insert = Insert;
    t.InsertClass = InsertClass;
    t.Activate = Activate;
    t.Clear = Clear;
    t.SetDisplayName = SetName;
    t.SetBinary = SetBinary;
    t.GetBinary = GetBinary;
    t.FreeBinary = FreeBinary;
    t.HasBinary = HasBinary;
    t.Show = Show;
    t.sysGetOleIDataObject = GetDataObject;
    t.SaveSameStorage = SaveSame;
    t.InPlaceDeactivate = Deactivate;
    t.InPlaceWindowActivated = WindowActivated;
    t.InPlaceResizeBorder = ResizeBorder;
    t.PointInIPWindow = PointIn;
    t.GetIsOCX = IsOcx;
    QWROI_ControlExchangeTable(&t, &previous_);
}

OleControlLayer::~OleControlLayer()
{
    QWROI_ControlExchangeTable(&previous_, nullptr);
    for (OleControl* c : live) {
        unload(c);
        if (c->site)
            c->site->Release();
        delete c;
    }
    for (IOleObject* o : objects)
        o->Release();
    g_layer = nullptr;
    if (SUCCEEDED(ole_))
        OleUninitialize();
}

OleControlLayer& OleControlLayer::current() { return *g_layer; }

int OleControlLayer::Count(const std::string& name) const
{
    return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&](const OleCall& c) { return c.name == name; }));
}

std::string OleControlLayer::Arguments(const std::string& name) const
{
    for (auto i = calls.rbegin(); i != calls.rend(); ++i)
        if (i->name == name)
            return i->arguments;
    return "(none)";
}

std::string OleControlLayer::Image(IUnknown* object)
{
    IPersistStorage* persist = nullptr;
    if (!object || FAILED(object->QueryInterface(IID_IPersistStorage, reinterpret_cast<void**>(&persist))))
        return "";
    ILockBytes* bytes = nullptr;
    IStorage* storage = memoryStorage(&bytes);
    std::string out;
    if (storage && SUCCEEDED(OleSave(persist, storage, FALSE)) && SUCCEEDED(storage->Commit(STGC_DEFAULT))) {
        persist->SaveCompleted(nullptr);
        STATSTG stat{};
        HGLOBAL memory = nullptr;
        if (SUCCEEDED(bytes->Stat(&stat, STATFLAG_NONAME)) && SUCCEEDED(GetHGlobalFromILockBytes(bytes, &memory))) {
            const auto size = static_cast<int32_t>(stat.cbSize.QuadPart);
            const char* data = static_cast<const char*>(GlobalLock(memory));
            out.assign(reinterpret_cast<const char*>(&size), 4);
            out.append(data, static_cast<size_t>(size));
            GlobalUnlock(memory);
        }
    }
    if (storage)
        storage->Release();
    if (bytes)
        bytes->Release();
    persist->Release();
    return out;
}

} // namespace qwt
