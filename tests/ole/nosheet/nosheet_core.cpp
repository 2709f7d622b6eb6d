// A qwcore.dll of its own for the OLE tests: it loads, and exports no property sheet.
extern "C" __declspec(dllexport) int __cdecl nosheet_core(void) { return 1; }
