// The libraries a root session opened for external functions: opened once per name whatever its
// case, under the root session's lock, and closed when a run stops and when the session ends.
// Relies on the foundation's dynamic libraries and lists.
#include "interpreter/interpreter.h"

namespace {

// Counts the closings of root sessions' library lists; a prototype row bound before the last one
// binds again.
volatile LONG g_epoch = 1;

// The root session's library of that name, opened when it is not in the list yet.
void* library_handle(obthis* root, const char* name)
{
    if (!root->external_libraries && !(root->external_libraries = shlist_new(root->storage, nullptr)))
        return nullptr;
    for (shlist_node* n = root->external_libraries->first; n; n = n->next) {
        auto* library = static_cast<OT_DLL_LIBRARY*>(n->data);
        if (library && library->name && lstrcmpiA(library->name, name) == 0)
            return library->handle;
    }
    HMODULE module = os_openlib(name, nullptr, nullptr);
    if (!module)
        return nullptr;
    auto* library = static_cast<OT_DLL_LIBRARY*>(qwstg_alc(root->storage, sizeof(OT_DLL_LIBRARY), nullptr));
    char* copy = qwstg_strdup(root->storage, name, nullptr);
    if (!library || !copy || !shlist_insert(root->external_libraries, library)) {
        qwstg_fee(root->storage, library);
        qwstg_fee(root->storage, copy);
        os_closelib(module);
        return nullptr;
    }
    *library = {module, copy};
    return module;
}

}  // namespace

extern "C" {

void* QWAPI ot_open_dll_library(obthis* s, const char* library, long* status)
{
    if (status)
        *status = 0;
    if (!s || !library || !*library)
        return nullptr;
    obthis* root = ob_root_session(s);
    CRITICAL_SECTION* lock = root->root_lock;
    if (lock)
        EnterCriticalSection(lock);
    void* handle = nullptr;
    try {
        handle = library_handle(root, library);
    } catch (...) {
        handle = nullptr;
    }
    if (lock)
        LeaveCriticalSection(lock);
    if (status)
        *status = handle ? 1 : 0;
    return handle;
}

void* QWAPI ot_bind_dll_function(obthis* s, const char* library, const char* entry)
{
    if (!entry || !*entry)
        return nullptr;
    void* handle = ot_open_dll_library(s, library, nullptr);
    return handle ? os_get_funcptr(entry, static_cast<HMODULE>(handle)) : nullptr;
}

unsigned long ot_dll_library_epoch() { return static_cast<unsigned long>(g_epoch); }

void QWAPI ot_close_dll_libraries(obthis* s)
{
    if (!s || s->root || !s->external_libraries)
        return;
    InterlockedIncrement(&g_epoch);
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
