// The process manager: made once per process, it registers the application's session, makes
// further sessions of that application, and closes the sessions it made at shutdown.
// Relies on the session objects, the session record's library list and default application,
// and the window layer's executable instance (hook row).
#include "sessions/process/process_mgr.h"

#include <string.h>

#include <new>
#include <string>
#include <vector>

#include "sessions/window_hooks.h"

namespace {

OB_PROCESS_MGR* volatile g_manager = nullptr;

// Held while the manager is taken out of g_manager to be freed, and while a session object
// removes itself from the manager: the last reference of a session object can go on any thread
// (a transport's reader, a reply's wait), also while the process frees the manager.
CRITICAL_SECTION* manager_lock()
{
    static CRITICAL_SECTION lock;
    static const bool ready = (InitializeCriticalSection(&lock), true);
    (void)ready;
    return &lock;
}

}  // namespace

namespace qw::sessions {

char** copy_library_names(obthis* s, long* count)
{
    *count = 0;
    if (!s || !s->liblist)
        return nullptr;
    std::vector<const char*> names;
    size_t text_bytes = 0;
    for (shlist_node* node = s->liblist->first; node; node = node->next) {
        auto* entry = static_cast<LibraryListEntry*>(node->data);
        if (entry && entry->kind == OB_LIB_APPLICATION && entry->name) {
            names.push_back(entry->name);
            text_bytes += strlen(entry->name) + 1;
        }
    }
    if (names.empty())
        return nullptr;
    auto* block = static_cast<char**>(QwHeap_malloc(sizeof(char*) * names.size() + text_bytes));
    if (!block)
        return nullptr;
    char* text = reinterpret_cast<char*>(block + names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        size_t n = strlen(names[i]) + 1;
        memcpy(text, names[i], n);
        block[i] = text;
        text += n;
    }
    *count = static_cast<long>(names.size());
    return block;
}

char* default_application_name(obthis* s)
{
    if (!s || !s->default_appl_library)
        return nullptr;
    size_t n = strlen(s->default_appl_library);
    if (const char* dot = strrchr(s->default_appl_library, '.'))
        n = static_cast<size_t>(dot - s->default_appl_library);
    auto* name = static_cast<char*>(QwHeap_malloc(n + 1));
    if (name) {
        memcpy(name, s->default_appl_library, n);
        name[n] = 0;
    }
    return name;
}

void remove_from_process_mgr(OB_SESSION_OBJECT* object)
{
    EnterCriticalSection(manager_lock());
    if (OB_PROCESS_MGR* manager = g_manager)
        manager->remove_session(object);
    LeaveCriticalSection(manager_lock());
}

bool take_from_process_mgr(OB_SESSION_OBJECT* object)
{
    EnterCriticalSection(manager_lock());
    OB_PROCESS_MGR* manager = g_manager;
    const bool taken = manager && manager->take_session(object);
    LeaveCriticalSection(manager_lock());
    return taken;
}

HINSTANCE exe_instance(obthis* s)
{
    if (ob_window_hooks().exe_instance)
        return ob_window_hooks().exe_instance(s);
    return GetModuleHandleA(nullptr);
}

}  // namespace qw::sessions

OB_PROCESS_MGR::OB_PROCESS_MGR() { InitializeCriticalSection(&lock_); }

OB_PROCESS_MGR::~OB_PROCESS_MGR()
{
    if (registered_)
        registered_->Release();
    while (head_) {
        Node* next = head_->next;
        delete head_;
        head_ = next;
    }
    QwHeap_free(application_);
    QwHeap_free(libraries_);
    DeleteCriticalSection(&lock_);
}

void __stdcall OB_PROCESS_MGR::destroy() { delete this; }

void __stdcall OB_PROCESS_MGR::set_exe_instance(HINSTANCE instance)
{
    EnterCriticalSection(&lock_);
    instance_ = instance;
    LeaveCriticalSection(&lock_);
}

long OB_PROCESS_MGR::add_created(OB_SESSION_OBJECT* object)
{
    Node* node = new (std::nothrow) Node{nullptr, nullptr, object};
    if (!node)
        return OB_E_FAIL;
    object->AddRef();
    EnterCriticalSection(&lock_);
    node->next = head_;
    if (head_)
        head_->prev = node;
    head_ = node;
    if (!tail_)
        tail_ = node;
    LeaveCriticalSection(&lock_);
    return 0;
}

long __stdcall OB_PROCESS_MGR::create_session(OB_SESSION_OBJECT** out)
{
    if (!out)
        return OB_E_FAIL;
    *out = nullptr;
    // The registration is copied under the lock; the session is made outside it.
    EnterCriticalSection(&lock_);
    if (!registered_) {
        LeaveCriticalSection(&lock_);
        return OB_E_FAIL;
    }
    OB_SESSION_OBJECT* share = registered_;
    share->AddRef();
    HINSTANCE instance = instance_;
    long machine_code = machine_code_;
    long count = library_count_;
    std::vector<char*> libraries(libraries_, libraries_ + count);
    std::string name = application_ ? application_ : "";
    bool has_name = application_ != nullptr;
    LeaveCriticalSection(&lock_);
    long result = ob_session_object_create(instance, has_name ? name.c_str() : nullptr,
                                           libraries.empty() ? nullptr : libraries.data(), count, machine_code, share,
                                           out);
    share->Release();
    if (result >= 0 && *out && add_created(*out) < 0) {
        (*out)->Release();
        *out = nullptr;
        result = OB_E_FAIL;
    }
    return result;
}

long __stdcall OB_PROCESS_MGR::create_session_for(const char* application, char** libraries, long count,
                                                  long machine_code, OB_SESSION_OBJECT** out)
{
    if (!out)
        return OB_E_FAIL;
    *out = nullptr;
    EnterCriticalSection(&lock_);
    HINSTANCE instance = instance_;
    LeaveCriticalSection(&lock_);
    long result = ob_session_object_create(instance, application, libraries, count, machine_code, nullptr, out);
    if (result >= 0 && *out && add_created(*out) < 0) {
        (*out)->Release();
        *out = nullptr;
        result = OB_E_FAIL;
    }
    return result;
}

void __stdcall OB_PROCESS_MGR::remove_session(OB_SESSION_OBJECT* object) { take_session(object); }

bool OB_PROCESS_MGR::take_session(OB_SESSION_OBJECT* object)
{
    bool taken = false;
    EnterCriticalSection(&lock_);
    for (Node* node = head_; node; node = node->next) {
        if (node->object != object)
            continue;
        (node->prev ? node->prev->next : head_) = node->next;
        (node->next ? node->next->prev : tail_) = node->prev;
        delete node;
        taken = true;
        break;
    }
    LeaveCriticalSection(&lock_);
    return taken;
}

long __stdcall OB_PROCESS_MGR::register_session(OB_SESSION_OBJECT* object)
{
    if (!object)
        return OB_E_FAIL;
    obthis* s = object->session();
    EnterCriticalSection(&lock_);
    if (registered_ || !s) {
        LeaveCriticalSection(&lock_);
        return OB_E_FAIL;
    }
    object->AddRef();
    registered_ = object;
    QwHeap_free(application_);
    QwHeap_free(libraries_);
    application_ = qw::sessions::default_application_name(s);
    libraries_ = qw::sessions::copy_library_names(s, &library_count_);
    instance_ = qw::sessions::exe_instance(s);
    machine_code_ = s->machine_code;
    LeaveCriticalSection(&lock_);
    return 0;
}

void OB_PROCESS_MGR::forget_application()
{
    QwHeap_free(application_);
    application_ = nullptr;
    QwHeap_free(libraries_);
    libraries_ = nullptr;
    library_count_ = 0;
    instance_ = nullptr;
    machine_code_ = 0;
}

long __stdcall OB_PROCESS_MGR::shut_down()
{
    // Links first, on a copy, so that no session is closed while a peer still reaches it.
    std::vector<OB_SESSION_OBJECT*> all;
    EnterCriticalSection(&lock_);
    for (Node* node = head_; node; node = node->next)
        all.push_back(node->object);
    if (registered_)
        all.push_back(registered_);
    for (OB_SESSION_OBJECT* object : all)
        object->AddRef();
    LeaveCriticalSection(&lock_);
    for (OB_SESSION_OBJECT* object : all) {
        object->close_links();
        object->Release();
    }
    for (;;) {
        EnterCriticalSection(&lock_);
        Node* node = head_;
        if (node) {
            head_ = node->next;
            (head_ ? head_->prev : tail_) = nullptr;
        }
        LeaveCriticalSection(&lock_);
        if (!node)
            break;
        OB_SESSION_OBJECT* object = node->object;
        delete node;
        object->close();
        object->Release();  // the list's reference
    }
    EnterCriticalSection(&lock_);
    forget_application();
    LeaveCriticalSection(&lock_);
    return 0;
}

CRITICAL_SECTION* __stdcall OB_PROCESS_MGR::lock() { return &lock_; }

long OB_PROCESS_MGR::session_count()
{
    EnterCriticalSection(&lock_);
    long count = 0;
    for (Node* node = head_; node; node = node->next)
        ++count;
    LeaveCriticalSection(&lock_);
    return count;
}

extern "C" {

long QWAPI ob_get_process_mgr(OB_PROCESS_MGR** out)
{
    try {
        if (!out)
            return OB_E_FAIL;
        OB_PROCESS_MGR* manager = g_manager;
        if (!manager) {
            auto* made = new (std::nothrow) OB_PROCESS_MGR;
            if (!made) {
                *out = nullptr;
                return OB_E_FAIL;
            }
            // Two threads may both make one: the first to publish wins, the other's goes.
            manager = static_cast<OB_PROCESS_MGR*>(InterlockedCompareExchangePointer(
                reinterpret_cast<void* volatile*>(&g_manager), made, nullptr));
            if (manager)
                made->destroy();
            else
                manager = made;
        }
        *out = manager;
        return 0;
    } catch (...) {
        return OB_E_FAIL;
    }
}

long QWAPI ob_destroy_process_mgr(void)
{
    try {
        if (OB_PROCESS_MGR* manager = g_manager)
            manager->shut_down();
        return 0;
    } catch (...) {
        return OB_E_FAIL;
    }
}

void QWAPI ob_free_process_mgr(void)
{
    try {
        EnterCriticalSection(manager_lock());
        auto* manager = static_cast<OB_PROCESS_MGR*>(
            InterlockedExchangePointer(reinterpret_cast<void* volatile*>(&g_manager), nullptr));
        LeaveCriticalSection(manager_lock());
        if (manager)
            manager->destroy();
    } catch (...) {
    }
}

long QWAPI ob_register_session_thread(obthis* s)
{
    try {
        if (!s)
            return 0;
        ob_enter_critical_section(s);
        s->owner_thread = static_cast<long>(GetCurrentThreadId());
        ob_leave_critical_section(s);
        OB_PROCESS_MGR* manager = nullptr;
        OB_SESSION_OBJECT* object = ob_get_session_object(s);
        if (!object || ob_get_process_mgr(&manager) < 0 || !manager)
            return 0;
        return manager->register_session(object) >= 0 ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

}  // extern "C"
