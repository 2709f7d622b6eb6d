// Registers or removes the in-process servers of a DLL in the prefix it runs in, through the DLL's
// own DllRegisterServer or DllUnregisterServer: "register <dll>" or "unregister <dll>". Exit code
// 0 on success.
#include <windows.h>

#include <stdio.h>
#include <string.h>

int main(int argc, char** argv)
{
    if (argc != 3 || (strcmp(argv[1], "register") != 0 && strcmp(argv[1], "unregister") != 0)) {
        fprintf(stderr, "usage: %s register|unregister <dll>\n", argv[0]);
        return 2;
    }
    HMODULE module = LoadLibraryA(argv[2]);
    if (!module) {
        fprintf(stderr, "%s: cannot load (%lu)\n", argv[2], GetLastError());
        return 1;
    }
    using Entry = HRESULT(WINAPI*)();
    const char* name = strcmp(argv[1], "register") == 0 ? "DllRegisterServer" : "DllUnregisterServer";
    auto entry = reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    const HRESULT hr = entry ? entry() : E_NOTIMPL;
    FreeLibrary(module);
    if (FAILED(hr)) {
        fprintf(stderr, "%s: %s failed (0x%08lx)\n", argv[2], name, static_cast<unsigned long>(hr));
        return 1;
    }
    return 0;
}
