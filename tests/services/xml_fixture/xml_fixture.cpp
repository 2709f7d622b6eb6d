// The tests' XML wrapper library: each entry answers something the test can check (the sum of its
// arguments, a fixed document), it keeps the object factory it was given, and it refuses to be
// unloaded while the environment variable QW_XML_FIXTURE_BUSY is set.
#include <windows.h>

namespace {
void* g_factory = nullptr;
}

extern "C" {

HRESULT __stdcall DllCanUnloadNow() { return GetEnvironmentVariableA("QW_XML_FIXTURE_BUSY", nullptr, 0) ? S_FALSE : S_OK; }

long __stdcall QW_SetObjectFactory(void* factory)
{
    g_factory = factory;
    return 0;
}

long __stdcall QW_CreateXMLDOMDocument(void** document)
{
    *document = reinterpret_cast<void*>(0x1234);
    return 11;
}

long __stdcall QW_ConvertNodeToText(void* node, void** out)
{
    *out = node;
    return 100 + static_cast<long>(reinterpret_cast<INT_PTR>(node));
}

long __stdcall QW_StringToFileEncoded(void* a, void* b, void* c)
{
    return static_cast<long>(reinterpret_cast<INT_PTR>(a) + reinterpret_cast<INT_PTR>(b) + reinterpret_cast<INT_PTR>(c));
}

long __stdcall QW_GetLocale(void* a, void* b)
{
    return static_cast<long>(reinterpret_cast<INT_PTR>(a) * reinterpret_cast<INT_PTR>(b));
}

void* __stdcall fixture_factory() { return g_factory; }

}  // extern "C"
