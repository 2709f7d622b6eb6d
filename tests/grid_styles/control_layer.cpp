// The recording control layer of the OLE tests (control_layer.h).
#include "tests/grid_styles/control_layer.h"

#include <stdint.h>
#include <string.h>

#include <algorithm>

namespace olet {

namespace {

// Stands in for the OLE control object: the constructor at the end puts these functions into the
// control table, and each one logs its call and then reads or changes a plain Control. All of them
// reach the current layer through this pointer, so they can run only while a ControlLayer exists.
// A handle counts as a control only while it is in the layer's live list, which Create fills and
// Destroy empties. Tests steer the answers through the layer's fields and read the results from
// its call log and its controls.
ControlLayer* g_layer = nullptr;

// Compares addresses only and never reads through the handle, so a null or already destroyed
// pointer simply gives null.
Control* known(void* control)
{
    auto& live = g_layer->live;
    auto* c = static_cast<Control*>(control);
    return std::find(live.begin(), live.end(), c) != live.end() ? c : nullptr;
}

// Logs the call even when the handle is unknown, with a null control in the entry. Callers take a
// nonzero result as the sign to stop before they dereference known().
int record(const char* name, void* control)
{
    Control* c = known(control);
    g_layer->calls.push_back({name, c});
    return c ? 0 : QWROI_NO_CONTROL;
}

int QWAPI Create(QWROIINITINFO* info, void** out)
{
    *out = nullptr;
    // Logged ahead of the refusal, so a refused attempt still counts as a call while created stays
    // unchanged.
    g_layer->calls.push_back({"Create", nullptr});
    if (g_layer->refuse_create)
        return QWROI_PACK(QWROI_NO_RUNTIME, QWROI_FAILED);
    auto* c = new Control;
    c->info = *info;
    g_layer->live.push_back(c);
    ++g_layer->created;
    *out = c;
    return 0;
}
int QWAPI Destroy(void* control)
{
    Control* c = known(control);
    g_layer->calls.push_back({"Destroy", c});
    if (!c)
        return QWROI_NO_CONTROL;
    // Leaves the live list before the site is released: a call coming back from that Release finds
    // the handle unknown, and the layer's destructor cannot delete the control a second time.
    g_layer->live.erase(std::find(g_layer->live.begin(), g_layer->live.end(), c));
    if (c->site)
        c->site->Release();
    delete c;
    ++g_layer->destroyed;
    return 0;
}
int QWAPI SetSite(void* control, IROIControlSite* site)
{
    if (record("SetIROIClientSite", control))
        return QWROI_NO_CONTROL;
    Control* c = known(control);
    // The new reference is taken before the old one is dropped, so setting the same site again
    // cannot bring its count to zero in between.
    if (site)
        site->AddRef();
    if (c->site)
        c->site->Release();
    c->site = site;
    return 0;
}
int QWAPI SetDropTarget(void* control, int v)
{
    // The comma expression stores the value and yields 0; known() is reached only after record()
    // has accepted the handle.
    return record("SetIsDropTarget", control) ? QWROI_NO_CONTROL : (known(control)->drop_target = v, 0);
}
int QWAPI SetDisplayType(void* control, int v)
{
    return record("SetDisplayType", control) ? QWROI_NO_CONTROL : (known(control)->display_type = v, 0);
}
int QWAPI SetContents(void* control, int v)
{
    return record("SetContentsAllowed", control) ? QWROI_NO_CONTROL : (known(control)->contents_allowed = v, 0);
}
int QWAPI SetLink(void* control, int v)
{
    return record("SetLinkUpdateOptions", control) ? QWROI_NO_CONTROL : (known(control)->link_option = v, 0);
}
int QWAPI Insert(void* control, QWROIINSERT* r)
{
    if (record("Insert", control))
        return QWROI_NO_CONTROL;
    known(control)->inserts.push_back(std::string("file:") + r->file_name);
    // Only the flag changes and data keeps its bytes, so after an insert into a new control
    // HasBinary answers 1 while GetBinary gives size 0 until a test fills data.
    known(control)->has_data = true;
    return 0;
}
int QWAPI InsertClass(void* control, QWROIINSERTCLASS* r)
{
    if (record("InsertClass", control))
        return QWROI_NO_CONTROL;
    known(control)->inserts.push_back(std::string("class:") + r->prog_id);
    known(control)->has_data = true;
    return 0;
}
int QWAPI Activate(void* control, QWROIACTIVATION*)
{
    if (record("Activate", control))
        return QWROI_NO_CONTROL;
    ++known(control)->activations;
    return 0;
}
int QWAPI Clear(void* control)
{
    if (record("Clear", control))
        return QWROI_NO_CONTROL;
    known(control)->has_data = false;
    return 0;
}
int QWAPI SetName(void* control, const char* text)
{
    if (record("SetDisplayName", control))
        return QWROI_NO_CONTROL;
    known(control)->display_name = text ? text : "";
    return 0;
}
int QWAPI SetBinary(void* control, const void* blob)
{
    if (record("SetBinary", control))
        return QWROI_NO_CONTROL;
    if (!blob)
        return QWROI_NO_BLOB;
    int32_t n = 0;
    // A blob is a 4-byte length followed by that many bytes: 7 and then "IMAGE-1" makes data those
    // seven characters. A length of 0 is accepted and leaves the control without data.
    memcpy(&n, blob, 4);
    Control* c = known(control);
    c->data.assign(static_cast<const char*>(blob) + 4, static_cast<size_t>(n));
    c->has_data = n > 0;
    return 0;
}
int QWAPI GetBinary(void* control, QWROIBINARY* r)
{
    // Cleared before the handle is checked, so on failure or with empty data the caller holds a
    // zeroed record that FreeBinary accepts.
    memset(r, 0, sizeof *r);
    if (record("GetBinary", control))
        return QWROI_NO_CONTROL;
    const std::string& d = known(control)->data;
    if (d.empty())
        return 0;
    // The block stays locked while the caller reads r->data; FreeBinary unlocks and frees it.
    r->memory = GlobalAlloc(GMEM_MOVEABLE, d.size());
    r->data = GlobalLock(r->memory);
    memcpy(r->data, d.data(), d.size());
    r->size = static_cast<uint32_t>(d.size());
    return 0;
}
int QWAPI FreeBinary(void*, QWROIBINARY* r)
{
    g_layer->calls.push_back({"FreeBinary", nullptr});
    if (r->memory) {
        GlobalUnlock(r->memory);
        GlobalFree(r->memory);
    }
    // Zeroing the record makes a second FreeBinary on it do nothing.
    memset(r, 0, sizeof *r);
    return 0;
}
int QWAPI HasBinary(void* control, int* out)
{
    *out = 0;
    if (record("HasBinary", control))
        return QWROI_NO_CONTROL;
    *out = known(control)->has_data ? 1 : 0;
    return 0;
}
int QWAPI Show(void* control, const QWROI_DRAW_RECORD* r)
{
    if (record("Show", control))
        return QWROI_NO_CONTROL;
    Control* c = known(control);
    c->shown = r->rect;
    ++c->shows;
    // Runs after the rectangle and count are stored, so the hook already sees this call's values.
    if (g_layer->inside_show)
        g_layer->inside_show(c);
    return 0;
}
int QWAPI GetDataObject(void* control, IDataObject** out)
{
    *out = nullptr;
    if (record("sysGetOleIDataObject", control))
        return QWROI_NO_CONTROL;
    if (g_layer->data_object) {
        // The caller gets a reference of its own to release; the layer's pointer stays as it was.
        g_layer->data_object->AddRef();
        *out = g_layer->data_object;
        return 0;
    }
    return QWROI_PACK(-6141, QWROI_FAILED);
}
int QWAPI SaveSame(void* control, int) { return record("SaveSameStorage", control); }
int QWAPI Deactivate(void* control)
{
    return record("InPlaceDeactivate", control) ? QWROI_NO_CONTROL : g_layer->deactivate_answer;
}
int QWAPI WindowActivated(void* control, int, int) { return record("InPlaceWindowActivated", control); }
int QWAPI ResizeBorder(void* control, int, RECT*) { return record("InPlaceResizeBorder", control); }
int QWAPI PointIn(void* control, int, int)
{
    // The result is itself the answer, so an unknown handle gives 0 here and not an error code.
    return record("PointInIPWindow", control) ? 0 : g_layer->point_answer;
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

ControlLayer::ControlLayer()
{
    // Set before the table is exchanged, so that no call can arrive without a layer to record it.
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
    // Keeps the replaced table in previous_ for the destructor to put back.
    QWROI_ControlExchangeTable(&t, &previous_);
}

ControlLayer::~ControlLayer()
{
    // The earlier table returns first, so new calls no longer come here; g_layer is cleared last
    // because releasing a site may still lead to code that uses it.
    QWROI_ControlExchangeTable(&previous_, nullptr);
    // Frees the controls that were never destroyed, without logging a Destroy or raising
    // destroyed.
    for (Control* c : live) {
        if (c->site)
            c->site->Release();
        delete c;
    }
    g_layer = nullptr;
}

ControlLayer& ControlLayer::current() { return *g_layer; }

int ControlLayer::Count(const std::string& name) const
{
    // Matches the whole logged name, which is the table member's and not the function's here:
    // "SetIROIClientSite" counts, "SetSite" finds nothing, and "Insert" leaves out "InsertClass".
    return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&](const Call& c) { return c.name == name; }));
}

} // namespace olet
