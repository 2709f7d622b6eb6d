// The libraries a root session opened for external functions: closed when a run stops and when
// the session ends.
// Relies on the foundation's dynamic libraries and lists.
#include "interpreter/interpreter.h"

extern "C" {

void QWAPI ot_close_dll_libraries(obthis* s)
{
    if (!s || s->root || !s->external_libraries)
        return;
    shlist* list = s->external_libraries;
    for (shlist_node* n = list->first; n; n = n->next) {
        auto* library = static_cast<OT_DLL_LIBRARY*>(n->data);
        if (!library)
            continue;
        if (library->handle)
            os_closelib(static_cast<HMODULE>(library->handle));
        qwstg_fee(s->storage, library->name);
        qwstg_fee(s->storage, library);
    }
    shlist_delete(list);
    s->external_libraries = nullptr;
}

}  // extern "C"
