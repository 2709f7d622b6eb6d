// Type-information sessions: finding or making the record of a library list, the auxiliary
// session behind a list of its own, references on records, and the end of every record with the
// definitions and caches built in it.
// Relies on the object manager's session life cycle and groups, the interpreter's run state, the
// library cache's work units and the window layer's rows (FN_Init, FN_RuntimeDestroy, the link).
#include "sessions/reflection/definitions.h"

#include <windows.h>

#include <cstring>
#include <set>
#include <vector>

#include "foundation/foundation.h"
#include "interpreter/interpreter.h"
#include "objects/libfiles.h"
#include "sessions/sessions.h"

namespace qw::reflection {
namespace {

constexpr const char* kStorageName = "Type Information";
constexpr unsigned long kStorageFlags = 0x2002;
constexpr const char* kDefaultApplication = "__qw_default_application";

bool same_names(char* const* a, char* const* b, unsigned long count)
{
    for (unsigned long i = 0; i < count; ++i)
        if (std::strcmp(a[i], b[i]) != 0)
            return false;
    return true;
}

bool matches(const OB_TYPEINFO_SESSION* record, char* const* names, unsigned long count)
{
    if (!record->names)
        return count == 0 && record->count == 0;
    return record->count == count && same_names(record->names, names, count);
}

char* heap_copy(const char* text)
{
    const size_t bytes = std::strlen(text) + 1;
    char* copy = static_cast<char*>(QwHeap_malloc(bytes));
    if (copy)
        std::memcpy(copy, text, bytes);
    return copy;
}

// Every record of the process, so that a class entry's caches can be found from the session
// that lets go of the entry; the lock guards the set only (a record is used on its owner's thread).
CRITICAL_SECTION* records_lock()
{
    static CRITICAL_SECTION lock;
    static const bool ready = (InitializeCriticalSection(&lock), true);
    (void)ready;
    return &lock;
}

std::set<OB_TYPEINFO_SESSION*>& records()
{
    static std::set<OB_TYPEINFO_SESSION*> all;
    return all;
}

void register_record(OB_TYPEINFO_SESSION* record, bool add)
{
    EnterCriticalSection(records_lock());
    try {
        if (add)
            records().insert(record);
        else
            records().erase(record);
    } catch (...) {
    }
    LeaveCriticalSection(records_lock());
}

}  // namespace
}  // namespace qw::reflection

using namespace qw::reflection;

OB_TYPEINFO_SESSION::OB_TYPEINFO_SESSION() { register_record(this, true); }

OB_TYPEINFO_SESSION::~OB_TYPEINFO_SESSION()
{
    register_record(this, false);
    ending = true;
    // Script objects that still hold definitions of this record read null from now on.
    std::vector<Definition*> definitions(built.begin(), built.end());
    for (Definition* d : definitions)
        if (d->script)
            ob_set_native_ptr_field(d->script_session, d->script, nullptr);
    if (names && owner_list) {
        for (void* data = shlist_get_first(owner_list); data; data = shlist_get_next(owner_list)) {
            auto* other = static_cast<OB_TYPEINFO_SESSION*>(data);
            if (other->names && other->count == count && same_names(other->names, names, count)) {
                shlist_remove(owner_list);
                break;
            }
        }
    }
    for (auto& [entry, cache] : caches)
        QwHeap_free(cache.nested);
    caches.clear();
    for (Definition* d : definitions)
        delete d;
    built.clear();
    if (runtime && runtime != owner)
        ob_end_typeinfo_runtime(owner, runtime);
    if (names) {
        for (unsigned long i = 0; i < count; ++i)
            QwHeap_free(names[i]);
        QwHeap_free(names);
    }
}

void ob_end_typeinfo_runtime(obthis* owner, obthis* runtime)
{
    if (!runtime || runtime == owner)
        return;
    qwstg_context* storage = runtime->storage;
    if (const auto destroy = ob_window_hooks().runtime_destroy)
        destroy(runtime);
    else
        ob_mgr_terminate(runtime);
    if (owner)
        rt_add_task(owner);
    if (storage)
        qwstg_end(storage);
}

extern "C" {

obthis* QWAPI ob_create_typeinfo_runtime(obthis* owner, const char* storage_name, char** libraries,
                                         unsigned long count)
{
    if (!owner)
        return nullptr;
    obthis* s = nullptr;
    qwstg_context* storage = qwstg_begin_allocflags(0, kStorageFlags);
    if (storage) {
        storage->name = storage_name;
        s = ob_mgr_init(owner->trace, storage);
        if (!s)
            qwstg_end(storage);
    }
    const auto& rows = ob_window_hooks();
    if (s) {
        ob_set_mode(s, OB_MODE_RUNTIME);
        s->flags |= OB_FLAG_HOST_SESSION;
        rt_init(s, storage);
        s->run_mode = 0;
        s->machine_code = 0;
        // The owner's runtime library: the auxiliary session loads from the same one.
        if (owner->runtime_library && !s->runtime_library)
            s->runtime_library = qwstg_strdup(s->storage, owner->runtime_library, s->session_pool);
        bool ok = rows.init_window_layer && rows.init_window_layer(s, storage);
        if (ok) {
            ob_set_liblist(s, libraries, count);
            ok = rt_start_run(s) != 0;
        }
        if (!ok) {
            if (rows.runtime_destroy)
                rows.runtime_destroy(s);
            else
                ob_mgr_terminate(s);
            qwstg_end(storage);
            s = nullptr;
        } else if (ob_share_typedef_group(s, owner)) {
            // Without the default application names that need the application group are not found.
            const unsigned short group = ob_group_reference(s, nullptr, kDefaultApplication, kApplicationClass);
            if (group != OB_NO_GROUP && rows.link_project && rows.link_project(s, group) == 1) {
                ob_class_reference(s, group, kDefaultApplication);
                ob_set_default_appl(s, ob_get_group_lib(s, group), kDefaultApplication);
            }
        }
    }
    rt_add_task(owner);
    return s;
}

OB_TYPEINFO_SESSION* QWAPI ob_get_typeinfo_session(obthis* s, char** libraries, unsigned long count)
{
    if (!s)
        return nullptr;
    if (!libraries)
        count = 0;
    if (!s->typeinfo_sessions)
        s->typeinfo_sessions = shlist_new(s->storage, nullptr);
    if (!s->typeinfo_sessions)
        return nullptr;
    for (void* data = shlist_get_first(s->typeinfo_sessions); data; data = shlist_get_next(s->typeinfo_sessions))
        if (matches(static_cast<OB_TYPEINFO_SESSION*>(data), libraries, count))
            return static_cast<OB_TYPEINFO_SESSION*>(data);
    obthis* runtime = s;
    if (count) {
        runtime = ob_create_typeinfo_runtime(s, kStorageName, libraries, count);
        if (!runtime)
            return nullptr;  // no record keeps a missing session: every question finds nothing
    }
    auto* record = new OB_TYPEINFO_SESSION;
    record->runtime = runtime;
    record->owner = s;
    record->storage = runtime != s ? runtime->storage : nullptr;
    record->owner_list = s->typeinfo_sessions;
    if (count) {
        record->names = static_cast<char**>(QwHeap_malloc(count * sizeof(char*)));
        bool ok = record->names != nullptr;
        for (unsigned long i = 0; ok && i < count; ++i)
            ok = (record->names[i] = heap_copy(libraries[i])) != nullptr;
        record->count = ok ? count : 0;
        if (!ok) {
            delete record;
            return nullptr;
        }
    }
    if (!shlist_insert(s->typeinfo_sessions, record)) {
        record->owner_list = nullptr;
        delete record;
        return nullptr;
    }
    record->refs = 1;
    return record;
}

long QWAPI ob_release_typeinfo_session(OB_TYPEINFO_SESSION* record)
{
    if (!record)
        return 0;
    const long refs = --record->refs;
    if (!record->names || record->ending)
        return refs;
    if (refs == 0)
        delete record;
    else if (refs == 1)
        LMI_StopRuntimeWorkUnit(record->runtime, record->runtime->storage);
    return refs;
}

void QWAPI ob_free_typeinfo_sessions(obthis* s)
{
    if (!s || !s->typeinfo_sessions)
        return;
    shlist* list = s->typeinfo_sessions;
    while (void* data = shlist_get_first(list)) {
        auto* record = static_cast<OB_TYPEINFO_SESSION*>(data);
        if (record->names && record->runtime != s)
            LMI_StopRuntimeSession(record->runtime, record->runtime->storage);
        shlist_remove(list);
        record->owner_list = nullptr;
        delete record;
    }
    shlist_delete(list);
    s->typeinfo_sessions = nullptr;
}

void ob_free_class_typeinfo_caches(obthis* s, const OB_CLASS_ENTRY* entry)
{
    if (!s || !entry)
        return;
    EnterCriticalSection(records_lock());
    std::vector<OB_TYPEINFO_SESSION*> mine;
    try {
        for (OB_TYPEINFO_SESSION* record : records())
            if (record->owner == s || record->runtime == s)
                mine.push_back(record);
    } catch (...) {
    }
    LeaveCriticalSection(records_lock());
    // The definitions stay with their record (scripts may hold them); only the cache that would
    // hand them out for the entry goes.
    for (OB_TYPEINFO_SESSION* record : mine) {
        const auto found = record->caches.find(entry);
        if (found == record->caches.end())
            continue;
        QwHeap_free(found->second.nested);
        record->caches.erase(found);
    }
}

}  // extern "C"
