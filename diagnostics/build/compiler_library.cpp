/* The compiler library's evaluation of an expression in the current context, for breakpoint
 * conditions. The library is outside this system; its entry is bound by name on first use and
 * kept for the process. After a failed evaluation the session's compiler context holds the
 * compiler's messages: a list in the context's seventh word whose first record's third word is
 * the text. */
#include "diagnostics/diagnostics.h"

#include "objects/libfiles.h"

#include <map>
#include <mutex>

namespace {

constexpr char kEvaluateEntry[] = "cm_evaluate_expression";
using EvaluateFn = long(QWAPI*)(void* context, const char* text, OT_DATA_NODE* value);

EvaluateFn evaluate_entry()
{
    static EvaluateFn entry;
    if (!entry) {
        // A companion of the platform: taken from the runtime's own folder only.
        if (HMODULE library = os_open_companion(LMI_COMPILER_LIBRARY))
            entry = reinterpret_cast<EvaluateFn>(os_get_funcptr(kEvaluateEntry, library));
    }
    return entry;
}

}  // namespace

long ob_cm_evaluate_expression(obthis* s, const char* text, OT_DATA_NODE* value)
{
    EvaluateFn entry = s && text && value ? evaluate_entry() : nullptr;
    return entry && entry(s->compiler_context, text, value) == 1 ? 1 : 0;
}

const char* ob_cm_first_error(obthis* s)
{
    auto* context = s ? static_cast<void**>(s->compiler_context) : nullptr;
    auto* list = context ? static_cast<shlist*>(context[6]) : nullptr;
    auto* record = list && list->first ? static_cast<void**>(list->first->data) : nullptr;
    return record ? static_cast<const char*>(record[2]) : nullptr;
}

namespace {

template <class Fn>
Fn compiler_entry(const char* name)
{
    if (HMODULE library = os_open_companion(LMI_COMPILER_LIBRARY))
        return reinterpret_cast<Fn>(os_get_funcptr(name, library));
    return nullptr;
}

}  // namespace

CM_SCANNER* ob_cm_scanner(obthis* s)
{
    // One scanner per session, made on first use; the compiler library owns it.
    static CM_SCN_INIT_FN init;
    static std::mutex lock;
    static std::map<obthis*, CM_SCANNER*> scanners;
    if (!s)
        return nullptr;
    std::lock_guard<std::mutex> hold(lock);
    CM_SCANNER*& scanner = scanners[s];
    if (!scanner) {
        if (!init)
            init = compiler_entry<CM_SCN_INIT_FN>("scn_init");
        if (init)
            scanner = init(s->trace, s->storage);
    }
    return scanner;
}

long ob_cm_scan_source(CM_SCANNER* scanner, CM_GETCH_FN getch)
{
    static CM_SCN_SOURCE_FN source;
    if (!source)
        source = compiler_entry<CM_SCN_SOURCE_FN>("scn_source");
    return scanner && source ? source(scanner, getch) : 0;
}
