// The routine stub template's one call: the grid engine's or the rich-text library's entry of the
// row, bound by name on first use and called with the session and the argument count; and the
// placeholder that stands in a row for a function the runtime does not export yet.
//
// Relies on the interpreter's external-library list (ot_get_dll_funcptr_by_name) and the trace.
#include <windows.h>

#include "foundation/foundation.h"
#include "interpreter/interpreter.h"
#include "sysclasses/sysclasses.h"

namespace qw::sysclasses {
namespace {

constexpr long kErrBadFunctionReference = 20521;  // "Bad runtime function reference"
constexpr int kTraceGenerated = 31;                 // failures of generated code

// The session's current group, swapped in and put back on every path.
class CurrentGroup {
public:
    CurrentGroup(obthis* s, OB_GROUP* group) : s_(s), group_(s->current_group), id_(s->current_group_id)
    {
        s->current_group = group;
        s->current_group_id = group ? group->id : 0xFFFF;
    }
    ~CurrentGroup()
    {
        s_->current_group = group_;
        s_->current_group_id = id_;
    }
    CurrentGroup(const CurrentGroup&) = delete;
    CurrentGroup& operator=(const CurrentGroup&) = delete;

private:
    obthis* s_;
    OB_GROUP* group_;
    unsigned short id_;
};

// A root session closes the libraries it opened when it ends, but a cache word is never cleared:
// the entry's module stays loaded for the life of the process before its address is kept.
bool pin_module_of(const void* address)
{
    HMODULE module = nullptr;
    return GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                              static_cast<LPCSTR>(address), &module) != 0;
}

}  // namespace

long sc_run_stub(obthis* s, SC_STUB_ROW* row, unsigned long argument_count)
{
    if (!s || !row)
        return 0;
    ++s->call_depth;
    s->status = 0;
    long result = 0;
    {
        CurrentGroup swap(s, sc_module_group(s, g_modules[SC_MODULE_TYPEDEF]));
        OB_NATIVE_ROUTINE entry = row->cache.load(std::memory_order_acquire);
        if (!entry) {
            // A failed binding has raised 20514 or 20515 and leaves the cache null: the next call
            // tries again.
            void* address = ot_get_dll_funcptr_by_name(s, row->library, row->entry);
            if (address && pin_module_of(address)) {
                entry = reinterpret_cast<OB_NATIVE_ROUTINE>(address);
                row->cache.store(entry, std::memory_order_release);
            }
        }
        if (entry) {
            result = entry(s, argument_count & 0xFFFF);
            if (s->halt)
                result = 0;
        }
    }
    // From the depth as it is now: the entry may have changed it.
    --s->call_depth;
    return result;
}

long sc_run_placeholder(obthis* s, const char* name)
{
    if (!s)
        return 0;
    sh_dbg_set_this(s->trace);
    _sh_dbg_out(kTraceGenerated, "The runtime function %s is not available", name ? name : "");
    rt_error(s, kErrBadFunctionReference);
    return 0;
}

}  // namespace qw::sysclasses
