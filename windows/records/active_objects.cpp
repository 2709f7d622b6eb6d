// The session's active objects (the control records of its live windows, controls, drawing
// objects and data stores) and the lookups from a window handle or an object to a record and its
// session. Lookups read the list's nodes directly and leave its current position alone, so a
// walker that removes entries while events run inside its walk keeps its place.
// The window -> record index beside the "CTLDATA" property is process-wide (sessions on several
// threads open windows), under its own lock; each thread keeps its last answers while the index
// stays as it was.
// Relies on the window-layer record, the object fields and references of objects/instances.
#include "windows/windowlayer.h"

#include "diagnostics/ide/ide.h"

#include <unordered_map>
#include <vector>

#include "foundation/foundation.h"
#include "foundation/thread_records.h"

#include "windows/messages.h"
#include "windows/records/layer_state.h"
#include "windows/records/object_fields.h"

namespace qw::windows {

namespace {

constexpr long kReferenceLine = 1; // line word of the references this file takes

template <class Visit>
CTLDATA* find_record(FN_RUNTIME_REC* rec, Visit&& matches)
{
    if (!rec || !rec->active_objects)
        return nullptr;
    for (shlist_node* node = rec->active_objects->first; node; node = node->next) {
        auto* record = static_cast<CTLDATA*>(node->data);
        if (record && matches(record))
            return record;
    }
    return nullptr;
}

bool is_data_store(const CTLDATA* record) { return (record->class_code & 0xFFFF) == FN_CLASS_DATA_STORE; }

// The index, and the count of its changes, moved under its lock after each change.
struct RecordIndex {
    qw::CriticalSection lock;
    std::unordered_map<HWND, CTLDATA*> by_window;
    volatile LONG changes = 0;
};

RecordIndex& record_index()
{
    static RecordIndex index;
    return index;
}

void index_changed(RecordIndex& index) { InterlockedIncrement(&index.changes); }

// What the index answered a thread for a window, kept while the count of its changes stands where
// it stood when the answer was asked: every event asks for its window's record, mostly for the few
// windows it has just asked for, and the index's lock and search are then not taken again.
struct KeptAnswer {
    HWND window;
    CTLDATA* record;
    LONG changes;
};
constexpr unsigned kKeptAnswers = 16;  // a power of two
struct KeptAnswers {
    KeptAnswer rows[kKeptAnswers];
};

// The record the layer attached to the window, or null when it attached none (the property may
// still have been set by other code: the caller asks the window then).
CTLDATA* indexed_record(HWND window)
{
    RecordIndex& index = record_index();
    // Read before the search: a change made meanwhile moves the count past what the row keeps.
    const LONG changes = index.changes;
    KeptAnswers* kept = qw::foundation::thread_record<KeptAnswers>();
    const auto at = reinterpret_cast<ULONG_PTR>(window);
    KeptAnswer* row = kept ? &kept->rows[(at ^ (at >> 4) ^ (at >> 9)) & (kKeptAnswers - 1)] : nullptr;
    if (row && row->window == window && row->changes == changes)
        return row->record;
    CTLDATA* record;
    {
        qw::Lock lock(index.lock);
        const auto found = index.by_window.find(window);
        record = found == index.by_window.end() ? nullptr : found->second;
    }
    if (row)
        *row = {window, record, changes};
    return record;
}

}  // namespace

void attach_control_record(HWND window, CTLDATA* record)
{
    if (!window || !control_property())
        return;
    SetPropA(window, MAKEINTATOM(control_property()), record);
    RecordIndex& index = record_index();
    qw::Lock lock(index.lock);
    index.by_window[window] = record;
    index_changed(index);
}

void detach_control_record(HWND window)
{
    if (!window)
        return;
    {
        RecordIndex& index = record_index();
        qw::Lock lock(index.lock);
        index.by_window.erase(window);
        index_changed(index);
    }
    if (control_property())
        RemovePropA(window, MAKEINTATOM(control_property()));
}

void forget_control_record(const CTLDATA* record)
{
    if (!record)
        return;
    RecordIndex& index = record_index();
    qw::Lock lock(index.lock);
    std::erase_if(index.by_window, [&](const auto& entry) { return entry.second == record; });
    index_changed(index);
}

void remove_active_object(obthis* s, CTLDATA* record)
{
    FN_RUNTIME_REC* rec = record_of(s);
    if (!rec || !rec->active_objects || !record)
        return;
    shlist* list = rec->active_objects;
    shlist_node* saved = shlist_get_handle(list);
    for (shlist_node* node = list->first; node; node = node->next) {
        if (node->data != record)
            continue;
        const bool was_current = node == saved;
        shlist_set_current(list, node);
        shlist_remove(list);
        // Removing the walker's own node moves it on to the next one, as shlist_remove does.
        if (!was_current)
            shlist_set_current(list, saved);
        break;
    }
    if (record->hwnd && record->kind != FN_KIND_DRAWING && control_property() &&
        GetPropA(record->hwnd, MAKEINTATOM(control_property())) == record)
        RemovePropA(record->hwnd, MAKEINTATOM(control_property()));
    forget_control_record(record);
}

CTLDATA* window_control_record(HWND window, bool alive)
{
    if (!window || !control_property())
        return nullptr;
    // A record the layer attached to a live window of its own: the window is this process's. The
    // window manager is asked whether the window lives (each ask costs about as much as a whole
    // event of a windowless object) only where the caller does not know it.
    if (CTLDATA* record = indexed_record(window); record && record->hwnd == window)
        return alive || IsWindow(window) ? record : nullptr;
    // A handle of another process would give a pointer of its address space; a handle that names
    // no window has no thread (and leaves the error IsWindow would).
    DWORD process = 0;
    if (!GetWindowThreadProcessId(window, &process) || process != GetCurrentProcessId())
        return nullptr;
    return static_cast<CTLDATA*>(GetPropA(window, MAKEINTATOM(control_property())));
}

}  // namespace qw::windows

using namespace qw::windows;

extern "C" {

CTLDATA* QWAPI FN_ActObjAdd(obthis* s, CTLDATA* record, HWND owner)
{
    FN_RUNTIME_REC* rec = record_of(s);
    if (!rec || !record)
        return nullptr;
    if (!rec->active_objects && !(rec->active_objects = shlist_new(rec->storage, nullptr)))
        return nullptr;
    const auto code = static_cast<unsigned short>(record->class_code & 0xFFFF);
    if (record->object) {
        if (code != FN_CLASS_DATA_STORE) {
            set_object_long_field(record->object, 0, reinterpret_cast<long>(record->hwnd));
            ob_insert_inst_ref_dbg(s, record->object, &record->object, text::kActiveObjectReferenceSource,
                                   kReferenceLine);
        } else {
            ob_insert_local_inst_ref_dbg(s, record->object, &record->object, text::kActiveObjectReferenceSource,
                                         kReferenceLine);
        }
    }
    const long kind = control_kind(code);
    record->kind = kind == FN_KIND_WINDOWLESS ? static_cast<long>(FN_KIND_NONE) : kind;
    record->session = s;
    record->owner_window = owner;
    if (record->kind != FN_KIND_DRAWING && record->hwnd)
        attach_control_record(record->hwnd, record);
    if (!shlist_insert(rec->active_objects, record))
        return nullptr;
    return record;
}

long QWAPI FN_ActObjCount(obthis* s)
{
    FN_RUNTIME_REC* rec = record_of(s);
    long count = 0;
    find_record(rec, [&](CTLDATA* record) {
        count += is_data_store(record) ? 0 : 1;
        return false;
    });
    return count;
}

void QWAPI FN_RtBroadcast(obthis* s, unsigned short class_code, UINT message, unsigned short wparam,
                          LPARAM lparam)
{
    // The windows are taken first: a handler may release records, and with them list nodes.
    std::vector<HWND> windows;
    find_record(record_of(s), [&](CTLDATA* record) {
        if ((record->class_code & 0xFFFF) == class_code && record->hwnd)
            windows.push_back(record->hwnd);
        return false;
    });
    for (HWND window : windows)
        if (IsWindow(window))
            SendMessageA(window, message, wparam, lparam);
}

CTLDATA* QWAPI FN_ActObjFind(obthis* s, CTLDATA* record)
{
    return find_record(record_of(s), [&](CTLDATA* candidate) { return candidate == record; });
}

CTLDATA* QWAPI FN_ActObjFindByHwnd(obthis* s, HWND window)
{
    if (!window)
        return nullptr;
    return find_record(record_of(s), [&](CTLDATA* record) { return record->hwnd == window; });
}

long QWAPI FN_RtHandle(obthis* s, HWND window) { return FN_ActObjFindByHwnd(s, window) ? 1 : 0; }

CTLDATA* QWAPI FN_CtlFromHwnd(HWND window) { return window_control_record(window, false); }

obthis* QWAPI FN_RtFromHwnd(HWND window)
{
    CTLDATA* record = FN_CtlFromHwnd(window);
    return record ? record->session : nullptr;
}

obthis* QWAPI FN_RtFromHwnd2(HWND window) { return FN_RtFromHwnd(window); }

FN_RUNTIME_REC* QWAPI FN_RtRecFromHwnd(HWND window) { return record_of(FN_RtFromHwnd(window)); }

void* QWAPI FN_RtWndProp(HWND window, long kind)
{
    switch (kind) {
    case 0:
    case 1: return FN_RtFromHwnd(window);
    case 2: return FN_RtRecFromHwnd(window);
    case 3:
    case 4: return FN_CtlFromHwnd(window);
    default: return nullptr;
    }
}

CTLDATA* QWAPI FN_CtlFromObInst(obthis* s, OB_RTINST* object)
{
    if (!s || !object)
        return nullptr;
    // A window object's handle in its field 0 finds its record at once; only a record of this
    // object is taken, so another kind of object, whose field 0 holds anything else, is never
    // answered wrongly and is looked up among the active objects. No walk of the class chain.
    // An object whose field 0 holds no handle (a window not open, a windowless object) goes straight
    // to the walk.
    if (auto window = reinterpret_cast<HWND>(object_long_field_inline(object, 0)))
        if (CTLDATA* record = FN_CtlFromHwnd(window); record && record->object == object)
            return record;
    return find_record(record_of(s), [&](CTLDATA* record) { return record->object == object; });
}

CTLDATA* QWAPI FN_GraphFromSubObject(obthis* s, OB_RTINST* sub_object, long* slot)
{
    if (slot)
        *slot = -1;
    if (!sub_object)
        return nullptr;
    // A graph's run-time data holds its graph, then its sub-objects' slots.
    return find_record(record_of(s), [&](CTLDATA* record) {
        if ((record->class_code & 0xFFFF) != FN_CLASS_GRAPH || !record->runtime_data)
            return false;
        auto* slots = static_cast<OB_RTINST**>(record->runtime_data) + FN_GRAPH_PARTS;
        for (unsigned long i = 0; i < FN_GRAPH_PART_COUNT; ++i) {
            if (slots[i] == sub_object) {
                if (slot)
                    *slot = static_cast<long>(i);
                return true;
            }
        }
        return false;
    });
}

}  // extern "C"
