// Opening a URL in the user's default browser, through the shell's association of the URL's
// scheme.
#include "foundation/files/files.h"

#include <shellapi.h>

extern "C" long QWAPI shRunDefltBrowser(const char* url)
{
    if (!url || !*url)
        return 1;
    // ShellExecute answers a value above 32 when it started the program.
    const auto started = reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, "open", url, nullptr, nullptr, SW_SHOWNORMAL));
    return started > 32 ? 0 : 1;
}
