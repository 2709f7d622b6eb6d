// The development environment's library as the generator registry sees it, for the component
// tests: loaded under its own name (qwsys90.dll), its QW_GetContext answers a service context
// whose registry view is the tests' key HKEY_CURRENT_USER\Software\QwTests\DevelopmentView;
// its help entry QW_HelpForDialogEx records the owner and topic it was called with, which
// QwTest_LastHelp answers (the caller keeps the library loaded between the two).
#include <windows.h>

#include "sessions/services/context_services.h"
#include "sessions/services/service_objects.h"
#include "values/values.h"

namespace {

constexpr GUID kRegistryView = {0x00E541AA, 0xAF00, 0x11D1, {0xBB, 0x3E, 0x00, 0x00, 0x86, 0x09, 0x5D, 0xDA}};

QwServiceContext* g_context = nullptr;

QwServiceContext* make_context()
{
    void* made = nullptr;
    if (QW_CreateContext(&made) != 0 || !made)
        return nullptr;
    auto* context = static_cast<QwServiceContext*>(made);
    StringValue* name = nullptr;
    QwRegistry* view = nullptr;
    if (SUCCEEDED(CreateString("Software\\QwTests\\DevelopmentView", &name)) &&
        QW_CreateNTRegistry(HKEY_CURRENT_USER, name, KEY_ALL_ACCESS, &view) == 0 && view) {
        context->SetService(kRegistryView, view);
        view->Release();
    }
    if (name)
        name->Release();
    return context;
}

}  // namespace

extern "C" __declspec(dllexport) QwServiceContext* QWAPI QW_GetContext()
{
    if (!g_context)
        g_context = make_context();
    return g_context;
}

namespace {
struct HelpCall {
    LONG_PTR owner;
    long topic;
    int calls;
} g_help{};
}  // namespace

extern "C" __declspec(dllexport) void QWAPI QW_HelpForDialogEx(LONG_PTR owner, long topic)
{
    g_help.owner = owner;
    g_help.topic = topic;
    ++g_help.calls;
}

extern "C" __declspec(dllexport) int QWAPI QwTest_LastHelp(LONG_PTR* owner, long* topic)
{
    *owner = g_help.owner;
    *topic = g_help.topic;
    return g_help.calls;
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_DETACH && g_context) {
        g_context->Release();
        g_context = nullptr;
    }
    return TRUE;
}
