// Timing objects: Start and Stop of the system's timing class, and the process-wide timer
// manager that maps Windows thread timers back to the objects they tick. A tick runs the
// object's timer event on the thread that started the timer, while that thread pumps messages.
// Relies on the process manager's lock, the object's fields and its static invoke.
#include "sessions/shared/shared_objects.h"

#include <windows.h>

#include "interpreter/interpreter.h"
#include "objects/instances/local/local.h"
#include "sessions/process/process_mgr.h"

namespace qw::shared {
namespace {

constexpr unsigned long kRunningField = 1;
constexpr unsigned long kIntervalField = 2;
constexpr unsigned long kTimerEvent = 24;
constexpr char kReferenceSource[] = "obtimer";
constexpr long kReferenceLine = 43;
constexpr double kLongestMs = 4294967295.0;

// Set once, under the process manager's lock, and read without it. Nothing here frees it, so a
// pointer once read stays good.
OB_TIMER_MGR* volatile g_manager = nullptr;

OB_RTINST* current_object(obthis* s)
{
    OB_RTINST* instance = nullptr;
    int flag = 0;
    ot_get_curr_obinst_expr(s, &instance, &flag);
    return instance;
}

long return_int(obthis* s, long value)
{
    // Only the low 16 bits travel in the node, so -1 goes out as 0xFFFF.
    OT_DATA_NODE node = {static_cast<unsigned long>(value) & 0xFFFFul, OT_FLAGS_INLINE16, OT_TYPE_INT};
    ot_set_return_val(s, &node);
    return 1;
}

// The running flag: 1 or 0, or -1 when it cannot be read.
long running(obthis* s, OB_RTINST* object)
{
    // A missing object or an unreadable field gives -1, which both Start (wants 0) and Stop (wants
    // 1) refuse; a null flag counts as not running.
    OT_DATA_NODE field = {};
    if (!object || ob_get_field(s, object, kRunningField, &field) != 0)
        return -1;
    return !ot_node_is_null(&field) && field.data ? 1 : 0;
}

long set_running(obthis* s, OB_RTINST* object, bool value)
{
    OT_DATA_NODE node = {value ? 1ul : 0ul, OT_FLAGS_INLINE16, OT_TYPE_BOOL};
    return ob_set_field(s, object, kRunningField, &node);
}

// Unlinks and frees the node (the manager lock held).
void unlink(OB_TIMER_MGR* m, OB_TIMER_NODE* n)
{
    (n->prev ? n->prev->next : m->first) = n->next;
    (n->next ? n->next->prev : m->last) = n->prev;
    // Frees the entry without touching its object reference, so that must be gone by now:
    // timer_Stop clears it first, and obTimerProc comes here only when it is null.
    HeapFree(GetProcessHeap(), 0, n->item);
    HeapFree(GetProcessHeap(), 0, n);
}

}  // namespace
}  // namespace qw::shared

using namespace qw::shared;

extern "C" {

long QWAPI ob_get_timer_object_mgr(OB_TIMER_MGR** out)
{
    if (!out)
        return -1;
    *out = g_manager;
    if (*out)
        return 0;
    OB_PROCESS_MGR* process = nullptr;
    if (ob_get_process_mgr(&process) != 0 || !process)
        return -1;
    CRITICAL_SECTION* lock = process->lock();
    EnterCriticalSection(lock);
    // Looked at again under the lock, since two threads can both have found it null above; the
    // second must take the first one's manager.
    if (!g_manager) {
        auto* m = static_cast<OB_TIMER_MGR*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(OB_TIMER_MGR)));
        if (m) {
            // Done before g_manager is set, because other threads pick the pointer up without a
            // lock and enter m->lock at once.
            InitializeCriticalSection(&m->lock);
            g_manager = m;
        }
    }
    LeaveCriticalSection(lock);
    *out = g_manager;
    return *out ? 0 : -1;
}

void CALLBACK obTimerProc(HWND, UINT, UINT_PTR timer, DWORD)
{
    OB_TIMER_MGR* m = g_manager;
    if (!m)
        return;
    OB_RTINST* object = nullptr;
    EnterCriticalSection(&m->lock);
    for (OB_TIMER_NODE* n = m->first; n; n = n->next) {
        if (n->item->timer != timer)
            continue;
        // timer_Start registered the address of this field as the reference to the object, so it
        // reads null once the object is gone.
        if (!n->item->object) {
            // The object went while its timer ran.
            KillTimer(nullptr, timer);
            unlink(m, n);
        } else {
            object = n->item->object;
        }
        // Must follow unlink, which freed n: the loop may not go on to n->next.
        break;
    }
    LeaveCriticalSection(&m->lock);
    // Run after the lock is left, so that a long event does not hold up Start, Stop and ticks on
    // other threads.
    if (object) {
        OT_DATA_NODE out = {};
        ob_invoke_static(object, nullptr, kTimerEvent, 0, nullptr, &out);
    }
}

long QWAPI timer_Start(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    double interval = 0;
    int null = 0;
    ot_get_doublearg(s, &interval, &null);
    const double ms = interval * 1000.0;
    // The negated test also turns away NaN. 1.5 seconds gives 1500 ms; the upper limit is the
    // largest value the cast to UINT below can hold.
    if (null || !(interval > 0) || ms > kLongestMs)
        return return_int(s, -1);
    OB_RTINST* object = current_object(s);
    if (running(s, object) != 0)
        return return_int(s, -1);
    OB_TIMER_MGR* m = nullptr;
    if (ob_get_timer_object_mgr(&m) != 0)
        return return_int(s, -1);
    // With no window, Windows picks the id itself and ties the timer to this thread. Ticks come
    // only while the thread pumps messages, so none arrives before the node is linked below.
    const UINT_PTR timer = SetTimer(nullptr, 0, static_cast<UINT>(ms), obTimerProc);
    if (!timer)
        return return_int(s, -1);
    auto* node = static_cast<OB_TIMER_NODE*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(OB_TIMER_NODE)));
    auto* item = static_cast<OB_TIMER_ENTRY*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(OB_TIMER_ENTRY)));
    if (!node || !item) {
        KillTimer(nullptr, timer);
        HeapFree(GetProcessHeap(), 0, node);
        HeapFree(GetProcessHeap(), 0, item);
        return return_int(s, -1);
    }
    item->timer = timer;
    node->item = item;
    EnterCriticalSection(&m->lock);
    item->object = object;
    // The reference is tied to the field inside the heap entry, not to a local, so its address
    // holds until unlink frees the entry.
    ob_insert_inst_ref_dbg(s, object, &item->object, kReferenceSource, kReferenceLine);
    node->prev = m->last;
    (m->last ? m->last->next : m->first) = node;
    m->last = node;
    LeaveCriticalSection(&m->lock);
    OT_DATA_NODE stored = {reinterpret_cast<unsigned long>(&interval), OT_FLAGS_APART, OT_TYPE_DOUBLE};  // copied
    if (ob_set_field(s, object, kIntervalField, &stored) != 0 || set_running(s, object, true) != 0)
        return return_int(s, -1);
    return return_int(s, 1);
}

long QWAPI timer_Stop(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    OB_RTINST* object = current_object(s);
    if (running(s, object) != 1)
        return return_int(s, -1);
    OB_TIMER_MGR* m = nullptr;
    if (ob_get_timer_object_mgr(&m) == 0) {
        EnterCriticalSection(&m->lock);
        for (OB_TIMER_NODE* n = m->first; n; n = n->next)
            if (n->item->object == object) {
                KillTimer(nullptr, n->item->timer);
                // Comes before unlink, which frees the memory that holds the reference.
                ob_clear_instance_ref(s, &n->item->object);
                unlink(m, n);
                break;
            }
        LeaveCriticalSection(&m->lock);
    }
    return return_int(s, set_running(s, object, false) == 0 ? 1 : -1);
}

}  // extern "C"
