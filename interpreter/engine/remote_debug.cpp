// The remote-debugging library and the built-ins that drive it. The handle, its bound entries
// and the id counters of the lists are process-wide and used by the session threads that debug.
#include "interpreter/interpreter.h"
#include "interpreter/engine/remote_debug.h"

#include <winerror.h>

#include <cstring>
#include <vector>

namespace qw::engine {

namespace {

constexpr const char* kEntryNames[kRemoteEntryCount] = {
    "dbg_InitZorvanDebug",     "dbg_SetComponents",       "dbg_ReleaseZorvanDebug", "dbg_setRemoteBreakpoint",
    "dbg_unsetRemoteBreakpoint", "dbg_setRemoteWatchpoint", "dbg_unsetRemoteWatchpoint"};

HMODULE g_library;
void* g_entries[kRemoteEntryCount];

}  // namespace

void* remote_entry(RemoteEntry entry)
{
    if (g_entries[entry])
        return g_entries[entry];
    // A companion of the platform: taken from the runtime's own folder only.
    if (!g_library)
        g_library = os_open_companion(kRemoteDebugLibrary);
    if (!g_library)
        return nullptr;
    g_entries[entry] = os_get_funcptr(kEntryNames[entry], g_library);
    return g_entries[entry];
}

void remote_release()
{
    if (g_library)
        os_closelib(g_library);
    g_library = nullptr;
    for (void*& entry : g_entries)
        entry = nullptr;
}

long remote_breakpoint(obthis* s, RT_STOP_RECORD* record, bool set)
{
    auto entry = reinterpret_cast<RemoteBreakpointFn>(remote_entry(set ? kSetBreakpoint : kUnsetBreakpoint));
    if (!entry)
        return E_FAIL;
    RtForeignCallScope foreign;
    return entry(s, record) < 0 ? E_FAIL : 0;
}

long remote_set_watchpoint(OB_VARIABLE_INFO* descriptor, long id, long extra)
{
    auto entry = reinterpret_cast<RemoteSetWatchFn>(remote_entry(kSetWatchpoint));
    if (!entry)
        return E_FAIL;
    RtForeignCallScope foreign;
    return entry(descriptor, id, extra) < 0 ? E_FAIL : 0;
}

long remote_unset_watchpoint(long id)
{
    auto entry = reinterpret_cast<RemoteUnsetWatchFn>(remote_entry(kUnsetWatchpoint));
    if (!entry)
        return E_FAIL;
    RtForeignCallScope foreign;
    return entry(id) < 0 ? E_FAIL : 0;
}

namespace {

void return_int(obthis* s, long value)
{
    OT_DATA_NODE node = {static_cast<unsigned long>(value) & 0xFFFF, OT_FLAGS_INLINE16, OT_TYPE_INT};
    ot_set_return_val(s, &node);
}

const char* text_arg(obthis* s)
{
    int is_null = 0;
    const void* text = ot_get_valptr_arg(s, &is_null);
    return is_null || !text ? "" : static_cast<const char*>(text);
}

}  // namespace

}  // namespace qw::engine

using namespace qw::engine;

extern "C" {

long QWAPI rt_zorvandebugsetup(obthis* s, unsigned long)
{
    try {
        if (!s)
            return 0;
        const char* first = text_arg(s);
        int is_null = 0;
        const unsigned long number = ot_get_uintarg(s, &is_null);
        const char* second = text_arg(s);
        const char* third = text_arg(s);
        const char* fourth = text_arg(s);
        auto entry = reinterpret_cast<RemoteInitFn>(remote_entry(kInitDebug));
        if (!entry)
            return 0;
        short answer;
        {
            RtForeignCallScope foreign;
            answer = entry(s, first, number, second, third, fourth);
        }
        return_int(s, answer);
        return 1;
    } catch (...) {
        return 0;
    }
}

long QWAPI rt_setselectedcomponents(obthis* s, unsigned long)
{
    try {
        if (!s)
            return 0;
        OT_DATA_NODE* list = ot_get_next_evaled_arg_no_convert(s);
        OT_DATA_NODE* out = ot_get_next_lvalue_arg(s, nullptr);
        auto entry = reinterpret_cast<RemoteSetComponentsFn>(remote_entry(kSetComponents));
        if (!entry)
            return 0;
        // Each item is "package::component"; the texts are split in place at their colons.
        std::vector<char*> packages, components;
        auto* array = list && ot_node_is_array(list) ? static_cast<OB_NARRAY*>(ot_node_ptr(list)) : nullptr;
        const unsigned long count = array ? ob_narray_item_count(array) : 0;
        for (unsigned long i = 1; i <= count; ++i) {
            auto* item = static_cast<OT_DATA_NODE*>(ob_array_item(s, array, i));
            char* text = item && !ot_node_is_null(item) ? static_cast<char*>(ot_get_valptr(s, item)) : nullptr;
            if (!text)
                continue;
            char* colon = std::strchr(text, ':');
            char* component = colon ? colon : text + std::strlen(text);
            while (*component == ':')
                *component++ = '\0';
            packages.push_back(text);
            components.push_back(component);
        }
        char* reply = nullptr;
        short answer;
        {
            RtForeignCallScope foreign;
            answer = entry(s, packages.data(), components.data(), static_cast<long>(packages.size()), &reply);
        }
        if (reply && out && ot_node_is_byref(out))
            ot_assign_ref_string(s, static_cast<OT_REFPAK*>(ot_node_ptr(out)), qwstg_strdup(s->storage, reply, s->lvalue_pool),
                                 0);
        return_int(s, answer);
        return 1;
    } catch (...) {
        return 0;
    }
}

long QWAPI rt_zorvandebugrelease(obthis* s, unsigned long)
{
    try {
        if (!s)
            return 0;
        auto entry = reinterpret_cast<RemoteReleaseFn>(remote_entry(kReleaseDebug));
        long answer = 0;
        if (entry) {
            RtForeignCallScope foreign;
            answer = entry(s);
        }
        remote_release();
        if (!entry)
            return 0;
        return_int(s, answer);
        return 1;
    } catch (...) {
        return 0;
    }
}

}  // extern "C"
