// The XML companion's entries: the parser factory that the runtime's XML service provider binds,
// and the unload check it asks before it frees the library. Xerces-C is initialised before the
// first parser is made and terminated when the library is freed; at the process's end nothing is
// undone, as other threads may have stopped inside a parse.
// Relies on Xerces-C's platform layer.
#include <windows.h>

#include <xercesc/util/PanicHandler.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include "companions/qwxerces90/sax_parser.h"

namespace {

namespace xc = XERCES_CPP_NAMESPACE;

CRITICAL_SECTION g_start_lock;
bool g_started = false;

// Xerces-C's own answer to a failure of its platform layer ends the process; this one ends the
// initialisation instead, which the factory then reports.
struct Panicked {};
class Panic final : public xc::PanicHandler {
public:
    void panic(const PanicReasons) override { throw Panicked{}; }
};
Panic g_panic;

bool start_parser_library()
{
    EnterCriticalSection(&g_start_lock);
    if (!g_started) {
        try {
            xc::XMLPlatformUtils::Initialize(xc::XMLUni::fgXercescDefaultLocale, nullptr, &g_panic);
            g_started = true;
        } catch (...) {
        }
    }
    const bool started = g_started;
    LeaveCriticalSection(&g_start_lock);
    return started;
}

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID at_process_end)
{
    if (reason == DLL_PROCESS_ATTACH) {
        InitializeCriticalSection(&g_start_lock);
        DisableThreadLibraryCalls(instance);
    } else if (reason == DLL_PROCESS_DETACH && !at_process_end) {
        if (g_started) {
            try {
                xc::XMLPlatformUtils::Terminate();
            } catch (...) {
            }
            g_started = false;
        }
        DeleteCriticalSection(&g_start_lock);
    }
    return TRUE;
}

HRESULT __stdcall DllCanUnloadNow() { return qw::xmlcompanion::g_live_objects == 0 ? S_OK : S_FALSE; }

// A new parser (count 1) into *parser: 0, or an HRESULT with a null parser.
long __stdcall QW_CreateXMLSAXParser(void** parser)
{
    if (!parser)
        return E_POINTER;
    *parser = nullptr;
    if (!start_parser_library())
        return E_FAIL;
    *parser = qw::xmlcompanion::make_sax_parser();
    return *parser ? S_OK : E_OUTOFMEMORY;
}

}  // extern "C"
