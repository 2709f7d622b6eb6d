// Process-wide state set at load (module instance, new-shell flag), the floating-point signal
// handler, the message boxes of the load and assertion paths with their test hook, and osAssert.
// Relies on: user32 message boxes, the C runtime's signal and _fpreset.
#include "foundation/process.h"

#include <float.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>

#include "foundation/mbcs.h"
#include "foundation/trace.h"

int osNewShell = 0;

namespace {

constexpr unsigned kNewShellMajor = 4;
constexpr const char* kAssertFormat = "%s,\nfile %s, line %u\n\nAbort, Debug Break, Ignore?";
constexpr const char* kAssertCaption = "Assertion Failure";

HINSTANCE g_instance = nullptr;
OS_MESSAGEBOX_HOOK volatile g_box_hook = nullptr;
OS_MESSAGEBOX_OWNER_HOOK volatile g_box_owner_hook = nullptr;

// A floating-point fault resets the unit and lets the computation go on; the handler must be
// installed again after every signal.
void on_fpe(int) {
    _fpreset();
    signal(SIGFPE, on_fpe);
}

}  // namespace

extern "C" {

void QWAPI os_process_fpe_install(void) { signal(SIGFPE, on_fpe); }

void QWAPI os_process_init(HINSTANCE instance) {
    g_instance = instance;
    IsDBCS();  // the code page is decided now, once
    DWORD major = LOBYTE(LOWORD(GetVersion()));
    osNewShell = major >= kNewShellMajor ? 1 : 0;
}

HINSTANCE QWAPI os_get_instance(void) { return g_instance ? g_instance : GetModuleHandleA(nullptr); }

OS_MESSAGEBOX_HOOK QWAPI osSetMessageBoxHook(OS_MESSAGEBOX_HOOK hook) {
    return reinterpret_cast<OS_MESSAGEBOX_HOOK>(
        InterlockedExchangePointer(reinterpret_cast<void* volatile*>(&g_box_hook), reinterpret_cast<void*>(hook)));
}

int QWAPI osMessageBox(const char* text, const char* caption, unsigned int type) {
    OS_MESSAGEBOX_HOOK hook = g_box_hook;
    if (hook)
        return hook(text, caption, type);
    return MessageBoxA(nullptr, text, caption, type | MB_TASKMODAL | MB_SETFOREGROUND);
}

OS_MESSAGEBOX_OWNER_HOOK QWAPI osSetMessageBoxOwnerHook(OS_MESSAGEBOX_OWNER_HOOK hook) {
    return reinterpret_cast<OS_MESSAGEBOX_OWNER_HOOK>(InterlockedExchangePointer(
        reinterpret_cast<void* volatile*>(&g_box_owner_hook), reinterpret_cast<void*>(hook)));
}

int QWAPI osMessageBoxOwner(HWND owner, const char* text, const char* caption, unsigned int type) {
    if (OS_MESSAGEBOX_OWNER_HOOK hook = g_box_owner_hook)
        return hook(owner, text, caption, type);
    if (OS_MESSAGEBOX_HOOK hook = g_box_hook)
        return hook(text, caption, type);
    return MessageBoxA(owner, text, caption, type);
}

void QWAPI osAssert(const char* message, const char* source, unsigned int line) {
    char text[1024];
    snprintf(text, sizeof text, kAssertFormat, message ? message : "", source ? source : "", line);
    switch (osMessageBox(text, kAssertCaption, MB_ABORTRETRYIGNORE | MB_ICONSTOP)) {
    case IDABORT:
        ExitProcess(3);
    case IDRETRY:
        DebugBreak();
        break;
    default:
        break;
    }
}

}  // extern "C"
