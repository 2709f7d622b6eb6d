// A record attached to a window under the property "shPROP", and the exact-text lookups in list
// boxes and combo boxes that dialogs use.
//
// Relies on USER32 and KERNEL32's local memory only.
#include "foundation/drawing.h"

namespace {

constexpr const char* kProperty = "shPROP";

}  // namespace

QW_EXTERN_C_BEGIN

void* QWAPI shPropSet(HWND window, void* record)
{
    if (!window)
        return record;
    auto block = static_cast<HLOCAL>(GetPropA(window, kProperty));
    if (!block) {
        block = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, sizeof(void*));
        if (!block)
            return record;
        if (!SetPropA(window, kProperty, block)) {
            LocalFree(block);
            return record;
        }
    }
    if (auto* slot = static_cast<void**>(LocalLock(block))) {
        *slot = record;
        LocalUnlock(block);
    }
    return record;
}

void* QWAPI shPropGet(HWND window)
{
    auto block = window ? static_cast<HLOCAL>(GetPropA(window, kProperty)) : nullptr;
    auto* slot = block ? static_cast<void**>(LocalLock(block)) : nullptr;
    return slot ? *slot : nullptr;
}

int QWAPI shPropRelease(HWND window, UINT message)
{
    auto block = window ? static_cast<HLOCAL>(GetPropA(window, kProperty)) : nullptr;
    if (!block)
        return 0;
    LocalUnlock(block);
    if (message == WM_NCDESTROY) {
        RemovePropA(window, kProperty);
        LocalFree(block);
    }
    return 1;
}

int QWAPI shIsStringInListBox(HWND list, const char* text, int, int)
{
    return list && text ? static_cast<int>(SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                        reinterpret_cast<LPARAM>(text)))
                        : -1;
}

int QWAPI shIsStringInDDLB(HWND combo, const char* text, int, int)
{
    return combo && text ? static_cast<int>(SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                         reinterpret_cast<LPARAM>(text)))
                         : -1;
}

QW_EXTERN_C_END
