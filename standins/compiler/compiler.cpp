/* The compiler library's stand-in. The real library adds an application's icons and version
 * resources to a new executable; the stand-in leaves the executable as the launcher template
 * made it and answers success. Relies only on the signature in objects/libfiles.h. */
#include "objects/libfiles.h"

extern "C" int QWAPI cm_addResourcesToExe(qwstg_context* storage, const char* target, const char* source_library,
                                          long template_selector, const LMI_BUILD_REQUEST_HEAD* request)
{
    (void)storage;
    (void)source_library;
    (void)template_selector;
    (void)request;
    return target != nullptr;
}

/* The entry has the signature the runtime calls it with (this fails to compile otherwise). */
[[maybe_unused]] static constexpr LMI_ADD_RESOURCES_FN kSignatureCheck = cm_addResourcesToExe;
