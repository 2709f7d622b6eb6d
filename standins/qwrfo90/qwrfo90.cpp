// qwrfo90.dll: the grid companion library of built-in grid definitions. The module itself holds
// no code; the build appends the library of its compiled definitions (the .srd files beside this
// one) behind the image, where the grid engine's library loader finds them by entry name.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
