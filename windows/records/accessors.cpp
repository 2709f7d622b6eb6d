// The exported accessors of the window-layer record, the list of open windows for the debugger,
// and whether data stores get a window.
// Relies on the window-layer record, the active objects, the profile and the context services.
#include "windows/windowlayer.h"

#include "diagnostics/ide/ide.h"

#include <string.h>

#include "foundation/services.h"
#include "sessions/sessions.h"
#include "windows/messages.h"

namespace {

// One row of FN_RtWndInfo, packed: {0, class name, "window", the variable's value node, zeros}.
#pragma pack(push, 1)
struct WindowInfoRow {
    unsigned short zero;
    const char* class_name;
    const char* kind;
    unsigned long node_data;
    unsigned short node_flags;
    unsigned short node_type;
    unsigned char reserved[56];
};
#pragma pack(pop)
static_assert(sizeof(WindowInfoRow) == 74, "FN_RtWndInfo rows are 74 bytes");

constexpr const char* kWindowKind = "window";
constexpr const char* kYes = "YES";
constexpr const char* kNo = "NO";

// A component host's transaction service answers one of these codes.
bool runs_under_component_host()
{
    ContextService* service = QW_GetContextService(QW_CONTEXT_TRANSACTION);
    if (!service)
        return false;
    const long code = service->server_code();
    return code == 1 || code == 2 || code == 3 || code == 5;
}

}  // namespace

using namespace qw::windows;

extern "C" {

long QWAPI FN_RtActive(obthis* s) { return record_of(s) ? record_of(s)->running : 0; }

HWND QWAPI FN_RtActiveWnd(obthis* s)
{
    FN_RUNTIME_REC* rec = record_of(s);
    return rec && FN_ActObjCount(s) > 0 ? rec->frame_window : nullptr;
}

long QWAPI FN_RtRespCnt(obthis* s) { return record_of(s) ? record_of(s)->response_count : 0; }

void QWAPI FN_RtSuspend(obthis* s, long flag)
{
    if (FN_RUNTIME_REC* rec = record_of(s))
        rec->suspended = flag;
}

long QWAPI FN_RtSuspended(obthis* s) { return record_of(s) ? record_of(s)->suspended : 0; }

// A halt stops the session's scripts and closes its windows.
void QWAPI FN_RtTerminate(obthis* s, long suspend) { FN_WndCloseAll(s, suspend); }

OB_RTINST* QWAPI FN_GetApplicationObInst(obthis* s) { return record_of(s) ? record_of(s)->application : nullptr; }

HINSTANCE QWAPI FN_GetExeInstance(obthis* s) { return record_of(s) ? record_of(s)->exe_instance : nullptr; }

void QWAPI FN_RunSetHelperWindow(obthis* s, HWND window)
{
    if (FN_RUNTIME_REC* rec = record_of(s))
        rec->helper_window = window;
}

void* QWAPI FN_RtWndInfo(obthis* s, long* count)
{
    if (count)
        *count = 0;
    FN_RUNTIME_REC* rec = record_of(s);
    if (!rec || !rec->active_objects)
        return nullptr;
    const long windows = shlist_get_count(rec->active_objects);
    auto* rows = static_cast<WindowInfoRow*>(qwstg_alc(s->storage, (windows ? windows : 1) * sizeof(WindowInfoRow),
                                                       nullptr));
    if (!rows)
        return nullptr;
    long n = 0;
    for (shlist_node* node = rec->active_objects->first; node; node = node->next) {
        auto* record = static_cast<CTLDATA*>(node->data);
        if (!record || (record->class_code & 0xFFFF) != FN_CLASS_WINDOW || !record->object)
            continue;
        const char* name = ob_get_obinst_class_name(s, record->object);
        OT_DATA_NODE* variable = name ? ob_get_global_var_data(s, name) : nullptr;
        if (!variable)
            continue;
        WindowInfoRow& row = rows[n++];
        memset(&row, 0, sizeof row);
        row.class_name = name;
        row.kind = kWindowKind;
        memcpy(&row.node_data, variable, 8);
    }
    if (count)
        *count = n;
    return rows;
}

long QWAPI FN_GetDataStoreHWNDUsage(void)
{
    char value[16] = "";
    OS_UtilGetProfStr(text::kDataStoreSection, text::kDataStoreKey, runs_under_component_host() ? kNo : kYes, value,
                      sizeof value);
    return lstrcmpiA(value, kYes) == 0 ? 1 : 0;
}

}  // extern "C"
