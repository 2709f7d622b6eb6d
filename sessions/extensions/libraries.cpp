// Extension libraries at run time: the registry of a group loader, the library entries (loaded by
// the file name the prototypes store on the first bind, found again whatever the case of the
// name), the sessions attached to each and told when they start and stop using it, the class
// objects in their nonvisual and visual kinds, and the release of a group's class objects.
// Every call into the library runs in the foreign-call guard.
// Relies on the group loader, the runtime classes and the interpreter's extension errors.
#include "sessions/extensions/libraries.h"

#include <mbstring.h>

#include <algorithm>
#include <mutex>
#include <unordered_set>
#include <new>

#include "sessions/extensions/ext_ops.h"
#include "sessions/extensions/foreign_guard.h"

namespace qw::ext {

// The library entries and class objects alive in the process. A group can outlive its loader's
// registry (a session's group table lets it go later), and a runtime class keeps the class object
// it cached: both are tested against this set before they are followed.
// The set is never destroyed: a loader may be freed at process exit, after static destructors ran.
namespace {
std::mutex& live_lock()
{
    static auto* lock = new std::mutex;
    return *lock;
}
std::unordered_set<const void*>& live()
{
    static auto* set = new std::unordered_set<const void*>;
    return *set;
}

void remember(const void* p)
{
    std::lock_guard<std::mutex> hold(live_lock());
    live().insert(p);
}
void forget(const void* p)
{
    std::lock_guard<std::mutex> hold(live_lock());
    live().erase(p);
}
}  // namespace

bool is_live(const void* p)
{
    std::lock_guard<std::mutex> hold(live_lock());
    return p && live().count(p) != 0;
}

NativeClass* cached_class(OB_RUNTIME_CLASS* rc)
{
    if (!rc || !rc->native_class)
        return nullptr;
    if (is_live(rc->native_class))
        return static_cast<NativeClass*>(rc->native_class);
    rc->native_class = nullptr;
    return nullptr;
}

namespace {

constexpr unsigned short kUserObject = 16491;
constexpr long kErrLoading = 20600;
constexpr long kErrUnloading = 20601;

class Lock {
public:
    explicit Lock(CRITICAL_SECTION* cs) : cs_(cs) { EnterCriticalSection(cs_); }
    ~Lock() { LeaveCriticalSection(cs_); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    CRITICAL_SECTION* cs_;
};

bool names_equal(const char* a, const char* b)
{
    if (!a || !b)
        return false;
    CPINFO cp = {};
    return GetCPInfo(CP_ACP, &cp) && cp.MaxCharSize > 1
               ? _mbsicmp(reinterpret_cast<const unsigned char*>(a), reinterpret_cast<const unsigned char*>(b)) == 0
               : _stricmp(a, b) == 0;
}

Library* library_new(Registry* r, const char* file)
{
    auto* l = new (std::nothrow) Library();
    remember(l);
    if (!l)
        return nullptr;
    InitializeCriticalSection(&l->lock);
    l->registry = r;
    l->file = file;
    return l;
}

// Loads the module and binds the five run-time entries; an exception raises 20600.
bool load(obthis* s, Library* l)
{
    if (l->module)
        return true;
    struct Loaded {
        HMODULE module;
        void* entries[5];
    } loaded = {};
    const char* file = l->file.c_str();
    const unsigned long fault = guarded([&loaded, file] {
        loaded.module = LoadLibraryA(file);
        if (!loaded.module)
            return;
        const char* names[5] = {QWX_ENTRY_CREATE_NONVISUAL, QWX_ENTRY_CREATE_VISUAL, QWX_ENTRY_INVOKE_GLOBAL,
                                QWX_ENTRY_DRAW_VISUAL, QWX_ENTRY_NOTIFY};
        for (int i = 0; i < 5; ++i)
            loaded.entries[i] = reinterpret_cast<void*>(GetProcAddress(loaded.module, names[i]));
    });
    if (fault || !loaded.module) {
        // A library that cannot be had is the script's error too: it names the file.
        rt_raise_ext_error(s, kErrLoading, file, "", "");
        l->module = nullptr;
        return false;
    }
    l->module = loaded.module;
    l->create_nonvisual = reinterpret_cast<QWX_CreateObject_fn>(loaded.entries[0]);
    l->create_visual = reinterpret_cast<QWX_CreateObject_fn>(loaded.entries[1]);
    l->invoke_global = reinterpret_cast<QWX_InvokeGlobalFunction_fn>(loaded.entries[2]);
    l->draw = reinterpret_cast<QWX_DrawVisualObject_fn>(loaded.entries[3]);
    l->notify = reinterpret_cast<QWX_Notify_fn>(loaded.entries[4]);
    return true;
}

void unload(obthis* s, Library* l)
{
    if (l->notify) {
        std::vector<obthis*> listed;
        {
            Lock lock(&l->lock);
            listed = l->sessions;
        }
        for (obthis* session : listed)
            l->detach_session(session);
    }
    (void)s;
    if (l->module) {
        HMODULE module = l->module;
        guarded([module] { FreeLibrary(module); });
    }
    for (NativeClass* c : l->classes) {
        forget(c);
        delete c;
    }
    DeleteCriticalSection(&l->lock);
    forget(l);
    delete l;
}

}  // namespace

// ---- library entries
NativeClass* Library::find_class(const char* name)
{
    Lock l(&lock);
    for (NativeClass* c : classes)
        if (names_equal(c->name.c_str(), name))
            return c;
    return nullptr;
}

void Library::attach_session(obthis* s)
{
    if (!notify || !s)
        return;
    bool appended = false;
    {
        Lock l(&lock);
        if (std::find(sessions.begin(), sessions.end(), s) == sessions.end()) {
            sessions.push_back(s);
            appended = true;
        }
    }
    if (!appended)
        return;
    IQW_ExtSession* session = ob_get_ext_session(s);
    QWX_Notify_fn fn = notify;
    RtForeignCallScope foreign;
    if (guarded([fn, session] { fn(session, QWX_NOTIFY_ATTACH); })) {
        rt_raise_ext_error(s, kErrLoading, file.c_str(), "", "");
        module = nullptr;
    }
}

void Library::detach_session(obthis* s)
{
    if (!notify || !s)
        return;
    bool listed = false;
    {
        Lock l(&lock);
        auto it = std::find(sessions.begin(), sessions.end(), s);
        if (it != sessions.end()) {
            sessions.erase(it);
            listed = true;
        }
    }
    if (!listed)
        return;
    IQW_ExtSession* session = ob_get_ext_session(s);
    QWX_Notify_fn fn = notify;
    RtForeignCallScope foreign;
    if (guarded([fn, session] { fn(session, QWX_NOTIFY_DETACH); }))
        rt_raise_ext_error(s, kErrUnloading, file.c_str(), "", "");
}

long Library::add_ref()
{
    InterlockedIncrement(&refs);
    return 0;
}

long Library::release(obthis* s)
{
    if (refs <= 0)
        return static_cast<long>(0x80004005L);
    if (InterlockedDecrement(&refs) == 0 && classes.empty())
        registry->unload_library(s, this);
    return 0;
}

// ---- class objects
IQW_ExtNativeObject* NativeClass::create_object(obthis* s, OB_RTINST* instance, bool* faulted)
{
    *faulted = false;
    QWX_CreateObject_fn fn = visual ? library->create_visual : library->create_nonvisual;
    // A library without the entry its class needs makes no native object.
    if (!fn)
        return nullptr;
    IQW_ExtSession* session = ob_get_ext_session(s);
    struct Out {
        IQW_ExtNativeObject* native;
        long result;
    } out = {nullptr, -1};
    const char* class_name = name.c_str();
    RtForeignCallScope foreign;
    if (guarded([&out, fn, session, instance, class_name] { out.result = fn(session, instance, class_name, &out.native); })) {
        *faulted = true;
        return nullptr;
    }
    return out.result < 0 ? nullptr : out.native;
}

bool NativeClass::destroy_object(IQW_ExtNativeObject* native)
{
    if (!native)
        return true;
    RtForeignCallScope foreign;
    return guarded([native] { native->Destroy(); }) == 0;
}

long NativeClass::invoke(obthis* s, OB_RTINST* instance, const OB_PROTO* proto, OB_EXT_CALLINFO* info,
                         bool* faulted)
{
    *faulted = false;
    IQW_ExtSession* session = ob_get_ext_session(s);
    long answer = -1;
    unsigned long fault = 0;
    RtForeignCallScope foreign;
    if (!instance) {
        QWX_InvokeGlobalFunction_fn fn = library->invoke_global;
        if (!fn)
            return QWX_E_FAILED;
        const char* routine = ob_proto_name(group, *proto);
        fault = guarded([&answer, fn, session, routine, info] { answer = fn(session, routine ? routine : "", info); });
    } else {
        auto* native = static_cast<IQW_ExtNativeObject*>(ob_get_underlying_object(s, instance));
        if (!native)
            return QWX_E_FAILED;
        const long method = proto->vtable_id;
        fault = guarded([&answer, native, session, instance, method, info] {
            answer = native->Invoke(session, instance, method, info);
        });
    }
    if (fault) {
        *faulted = true;
        return QWX_E_FAILED;
    }
    if (answer != 0)
        return QWX_E_FAILED;
    if (info->return_value)
        ot_set_return_val(s, of(info->return_value)->node);
    return QWX_OK;
}

// ---- the registry
NativeClass* Registry::get_class(obthis* s, const char* file, OB_GROUP* group, unsigned short class_id,
                                 unsigned short ancestor_id)
{
    Library* found = nullptr;
    {
        Lock l(&lock);
        for (Library* lib : libraries)
            if (names_equal(lib->file.c_str(), file)) {
                found = lib;
                break;
            }
        if (!found) {
            found = library_new(this, file);
            if (!found)
                return nullptr;
            libraries.push_back(found);
        }
    }
    OB_RUNTIME_CLASS* rc = ob_get_runtime_class(s, group, class_id);
    const char* class_name = rc ? rc->class_name : nullptr;
    if (!class_name)
        return nullptr;
    if (NativeClass* c = found->find_class(class_name); c && c->group == group)
        return c;
    Lock l(&found->lock);
    for (NativeClass* c : found->classes)
        if (c->group == group && names_equal(c->name.c_str(), class_name))
            return c;
    if (!load(s, found))
        return nullptr;
    auto* c = new (std::nothrow) NativeClass();
    remember(c);
    if (!c)
        return nullptr;
    c->name = class_name;
    c->entry_name = std::string(class_name) + ".udo";
    c->group = group;
    c->class_id = class_id;
    c->ancestor_id = ancestor_id;
    c->library = found;
    OB_GROUP* g = group;
    c->visual = ob_get_ancestor_system_class(s, &g, class_id) == kUserObject;
    found->classes.push_back(c);
    return c;
}

void Registry::remove_group(obthis* s, Library* library, OB_GROUP* group)
{
    {
        // Every class object of the group goes: a group may hold several classes of one library.
        Lock l(&library->lock);
        for (size_t i = 0; i < library->classes.size();) {
            if (library->classes[i]->group != group) {
                ++i;
                continue;
            }
            forget(library->classes[i]);
            delete library->classes[i];
            library->classes[i] = library->classes.back();
            library->classes.pop_back();
        }
    }
    Lock l(&lock);
    if (library->refs + static_cast<LONG>(library->classes.size()) == 0) {
        auto it = std::find(libraries.begin(), libraries.end(), library);
        if (it != libraries.end()) {
            *it = libraries.back();
            libraries.pop_back();
            unload(s, library);
        }
    }
}

void Registry::unload_library(obthis* s, Library* library)
{
    Lock l(&lock);
    auto it = std::find(libraries.begin(), libraries.end(), library);
    if (it == libraries.end())
        return;
    *it = libraries.back();
    libraries.pop_back();
    unload(s, library);
}

Library* Registry::find_by_module(HMODULE module)
{
    Lock l(&lock);
    for (Library* lib : libraries)
        if (lib->module == module)
            return lib;
    return nullptr;
}

NativeClass* Registry::find_class(const char* name)
{
    Lock l(&lock);
    for (Library* lib : libraries)
        if (NativeClass* c = lib->find_class(name))
            return c;
    return nullptr;
}

Registry* registry_of(obthis* s)
{
    GroupLoader* loader = s ? ob_session_loader(s) : nullptr;
    if (!loader)
        return nullptr;
    Lock l(&loader->lock);
    if (!loader->extensions) {
        auto* r = new (std::nothrow) Registry();
        if (!r)
            return nullptr;
        InitializeCriticalSection(&r->lock);
        loader->extensions = r;
    }
    return static_cast<Registry*>(loader->extensions);
}

void registry_free(void* registry)
{
    auto* r = static_cast<Registry*>(registry);
    if (!r)
        return;
    {
        Lock l(&r->lock);
        for (Library* lib : r->libraries)
            unload(nullptr, lib);
        r->libraries.clear();
    }
    DeleteCriticalSection(&r->lock);
    delete r;
}

void registry_remove_group(obthis* s, OB_GROUP* group)
{
    auto* library = group ? static_cast<Library*>(group->extension) : nullptr;
    if (group)
        group->extension = nullptr;
    if (!library || !is_live(library) || !library->registry)
        return;
    library->registry->remove_group(s, library, group);
}

NativeClass* class_object(obthis* s, OB_GROUP* group, unsigned short class_id, const OB_PROTO* proto)
{
    if (!s || !group || !proto || ob_proto_kind(*proto) != OB_IMPL_NATIVE_EXT)
        return nullptr;
    OB_RUNTIME_CLASS* rc = ob_get_runtime_class(s, group, class_id);
    if (NativeClass* cached = cached_class(rc))
        return cached;
    if (!ob_get_ext_session(s))
        return nullptr;
    OB_GROUP* g = group;
    unsigned short id = class_id;
    OB_CLASS_ENTRY* entry = ob_get_class_entry(s, &g, &id);
    const unsigned short ancestor = entry && entry->record ? entry->record->super : kNoClass;
    const char* file = group->typedefs ? ob_conpool_text(group->typedefs->conpool, proto->library) : nullptr;
    Registry* r = registry_of(s);
    if (!file || !*file || !r)
        return nullptr;
    NativeClass* c = r->get_class(s, file, group, class_id, ancestor);
    if (c) {
        if (rc)
            rc->native_class = c;
        group->extension = c->library;
    }
    return c;
}

void ext_session_detach_libraries(obthis* s)
{
    GroupLoader* loader = s ? s->loader : nullptr;
    auto* r = loader ? static_cast<Registry*>(loader->extensions) : nullptr;
    if (!r)
        return;
    std::vector<Library*> libraries;
    {
        Lock l(&r->lock);
        libraries = r->libraries;
    }
    for (Library* lib : libraries)
        lib->detach_session(s);
}

}  // namespace qw::ext
