// qwjvm90.dll of the tests: a stand-in of the Java library whose entry answers what it was given
// (the first argument's address less the second's), so that a caller sees both forwarded.
#include <windows.h>

extern "C" long __stdcall QW_CreateJavaVM(void* first, void* second)
{
    return static_cast<long>(reinterpret_cast<INT_PTR>(first) - reinterpret_cast<INT_PTR>(second));
}
