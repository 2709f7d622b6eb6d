/* The runtime cache of a session's open libraries: during a run every library the loader reads is
 * opened once and kept, keyed by its full path lower-cased. A work-unit stop closes the files (so
 * other programs may write them while a response window waits) and keeps the handles; their next
 * use reopens the file and reads the directory again when the header changed. The record belongs
 * to the session and is used on its owner thread only, so it takes no lock. Relies on the
 * library layer, the session record and the foundation's hash tables. */
#include "objects/libfiles/library.h"
#include "objects/objects.h"

#define LMI_CACHE_MAGIC 0x4C4D4943u
#define LMI_CACHE_BUCKETS 17

struct LmiCache {
    uint32_t magic;
    qwstg_context* storage;
    shhash* handles;                    /* LMI_LIBRARY by key */
    LmiVec<char*> names;                /* keys of the session's library list, as last copied */
};

namespace {

const char* QWAPI handle_key(void* entry, void*)
{
    return static_cast<LMI_LIBRARY*>(entry)->key;
}

LmiCache* cache_of(obthis* session)
{
    if (!session) return nullptr;
    LmiCache* cache = static_cast<LmiCache*>(session->library_cache);
    return cache && cache->magic == LMI_CACHE_MAGIC ? cache : nullptr;
}

bool key_of(const char* name, char* key)
{
    char full[MAX_PATH];
    if (!lmi_resolve_path(name, true, full)) return false;
    lmi_path_key(full, key);
    return true;
}

void free_names(LmiCache* cache)
{
    for (uint32_t i = 0; i < cache->names.count; ++i) qwstg_fee(cache->storage, cache->names.items[i]);
    cache->names.count = 0;
}

/* The keys of the session's library list. */
void copy_names(LmiCache* cache, obthis* session)
{
    free_names(cache);
    if (!session->liblist) return;
    for (shlist_node* node = session->liblist->first; node; node = node->next) {
        const LibraryListEntry* entry = static_cast<const LibraryListEntry*>(node->data);
        char key[MAX_PATH];
        if (!entry || !entry->name || !key_of(entry->name, key)) continue;
        char* copy = qwstg_strdup(cache->storage, key, nullptr);
        if (copy && !cache->names.push(cache->storage, copy)) qwstg_fee(cache->storage, copy);
    }
}

bool listed(const LmiCache* cache, const char* key)
{
    for (uint32_t i = 0; i < cache->names.count; ++i)
        if (strcmp(cache->names.items[i], key) == 0) return true;
    return false;
}

/* Takes the handle out of the cache and closes it for good. */
void drop(LmiCache* cache, LMI_LIBRARY* library)
{
    if (shhash_search(cache->handles, library->key) == library) shhash_remove(cache->handles);
    library->cache = nullptr;
    lmi_close_for_good(library);
}

/* Every cached handle, so the table may change while they are handled. */
LmiVec<LMI_LIBRARY*> snapshot(LmiCache* cache)
{
    LmiVec<LMI_LIBRARY*> all = {};
    for (void* entry = shhash_get_first(cache->handles); entry; entry = shhash_get_next(cache->handles))
        all.push(cache->storage, static_cast<LMI_LIBRARY*>(entry));
    return all;
}

} // namespace

long QWAPI LMI_StartRuntimeSession(obthis* session, qwstg_context* storage)
{
    try {
        if (!session || !storage) return LMI_ERR_IO;
        if (session->library_cache) return LMI_ERR_NOT_LIBRARY;
        LmiCache* cache = static_cast<LmiCache*>(qwstg_alc(storage, sizeof(LmiCache), nullptr));
        if (!cache) return LMI_ERR_NO_MEMORY;
        memset(cache, 0, sizeof *cache);
        cache->storage = storage;
        cache->handles = shhash_new(LMI_CACHE_BUCKETS, handle_key, 1, SHHASH_MODE_TEXT, storage, nullptr);
        if (!cache->handles) {
            qwstg_fee(storage, cache);
            return LMI_ERR_NO_MEMORY;
        }
        cache->magic = LMI_CACHE_MAGIC;
        copy_names(cache, session);
        session->library_cache = cache;
        return LMI_OK;
    } catch (...) {
        return LMI_ERR_IO;
    }
}

long QWAPI LMI_StopRuntimeSession(obthis* session, qwstg_context* storage)
{
    try {
        (void)storage;
        LmiCache* cache = cache_of(session);
        if (!cache) return LMI_ERR_NOT_LIBRARY;
        LmiVec<LMI_LIBRARY*> all = snapshot(cache);
        for (uint32_t i = 0; i < all.count; ++i) drop(cache, all.items[i]);
        all.release(cache->storage);
        shhash_delete(cache->handles);
        free_names(cache);
        cache->names.release(cache->storage);
        cache->magic = 0;
        session->library_cache = nullptr;
        qwstg_fee(cache->storage, cache);
        return LMI_OK;
    } catch (...) {
        return LMI_ERR_IO;
    }
}

long QWAPI LMI_StopRuntimeWorkUnit(obthis* session, qwstg_context* storage)
{
    try {
        (void)storage;
        LmiCache* cache = cache_of(session);
        if (!cache) return LMI_ERR_NOT_LIBRARY;
        for (void* entry = shhash_get_first(cache->handles); entry; entry = shhash_get_next(cache->handles))
            lmi_close_file(static_cast<LMI_LIBRARY*>(entry));
        return LMI_OK;
    } catch (...) {
        return LMI_ERR_IO;
    }
}

LMI_LIBRARY* QWAPI LMI_OpenRuntimeLibrary(obthis* session, qwstg_context* storage, const char* path)
{
    try {
        LmiCache* cache = cache_of(session);
        if (!cache) return LMI_OpenLibrary(storage, path, LMI_MODE_READ, 0);
        char full[MAX_PATH];
        char key[MAX_PATH];
        if (!lmi_resolve_path(path, true, full)) return nullptr;
        lmi_path_key(full, key);
        LMI_LIBRARY* library = static_cast<LMI_LIBRARY*>(shhash_search(cache->handles, key));
        if (library) {
            if (lmi_ensure_open(library) == LMI_OK && library->load_error == LMI_OK) return library;
            drop(cache, library); /* its file changed beyond use: open it anew */
        }
        if (lmi_open_path(cache->storage, full, false, &library) != LMI_OK) return nullptr;
        if (shhash_insert(cache->handles, library) == SHHASH_INSERTED) library->cache = cache;
        return library; /* not cached when the table refused it: the caller's close closes it */
    } catch (...) {
        return nullptr;
    }
}

long QWAPI LMI_RefreshRuntimeLibList(obthis* session)
{
    try {
        LmiCache* cache = cache_of(session);
        if (!cache) return LMI_ERR_NOT_LIBRARY;
        copy_names(cache, session);
        char runtime[MAX_PATH];
        lmi_path_key(lmi_runtime_module_path(), runtime);
        LmiVec<LMI_LIBRARY*> all = snapshot(cache);
        for (uint32_t i = 0; i < all.count; ++i) {
            LMI_LIBRARY* library = all.items[i];
            if (strcmp(library->key, runtime) != 0 && !listed(cache, library->key)) drop(cache, library);
        }
        all.release(cache->storage);
        return LMI_OK;
    } catch (...) {
        return LMI_ERR_IO;
    }
}

long QWAPI LMI_RemoveLibraryHashEntry(obthis* session, const char* path)
{
    try {
        LmiCache* cache = cache_of(session);
        char key[MAX_PATH];
        if (!cache || !key_of(path, key)) return LMI_ERR_NOT_LIBRARY;
        LMI_LIBRARY* library = static_cast<LMI_LIBRARY*>(shhash_search(cache->handles, key));
        if (!library) return LMI_ERR_NOT_LIBRARY;
        drop(cache, library);
        return LMI_OK;
    } catch (...) {
        return LMI_ERR_IO;
    }
}
