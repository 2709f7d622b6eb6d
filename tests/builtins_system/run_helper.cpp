// The helper program Run starts in the tests: it writes the show command it was started with and
// its command line into the file its first argument names, then ends.
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    GetStartupInfoA(&startup);
    FILE* out = std::fopen(argv[1], "w");
    if (!out)
        return 1;
    std::fprintf(out, "%d\n%s", (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : -1,
                 GetCommandLineA());
    std::fclose(out);
    return 0;
}
