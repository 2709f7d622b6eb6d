/* The graph engine's module: the library instance whose string and bitmap resources the engine
 * loads, remembered once at the library's attach. */
#include "graph/graph.h"

namespace {
HINSTANCE g_module = nullptr;
} // namespace

QW_EXTERN_C long QWAPI BGR_Init(HINSTANCE module)
{
    g_module = module;
    return 1;
}

HINSTANCE bgrModule()
{
    return g_module;
}
