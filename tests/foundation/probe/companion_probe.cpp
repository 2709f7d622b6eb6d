// A companion probe: a DLL that says which of the copies it is.
extern "C" __declspec(dllexport) int __cdecl probe_identity(void) { return QW_PROBE_IDENTITY; }
