// The launcher: everything an application does happens inside qwcore.
#include <windows.h>

#include "windows/windowlayer.h"

namespace {
constexpr int kApplicationIcon = 1000;  // icon resource id of the application in its executable
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show_command)
{
    return FN_RunExecutable(instance, previous, command_line, show_command,
                            MAKEINTRESOURCEA(kApplicationIcon), 0);
}
