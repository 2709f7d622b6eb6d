// Shared objects: a non-visual object registered by name, run in a session of its own on that
// session's thread, listed in a table of the application's root session that every session of
// the application reaches. Registering makes the session through the process manager and creates
// the object there with a synchronous request; unregistering posts the release of its instance
// handle to that session and lets the session object go.
// Relies on the process manager, session objects and their instance handles, the request queue
// with its pending calls and replies, and the interpreter's argument readers.
#include "sessions/shared/shared_objects.h"

#include <windows.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "diagnostics/ide/ide.h"
#include "interpreter/interpreter.h"
#include "objects/instances/local/local.h"
#include "sessions/dispatch/dispatch.h"
#include "sessions/process/process_mgr.h"

struct OB_SHARED_OBJECT {
    OB_SESSION_OBJECT* shared_session;  // counted
    long instance_id;
    char* class_name;
    char* name;                         // the table key
    OB_INSTANCE_HANDLE* handle;         // lives on the reference its creation took
};

struct OB_SHARED_OBJECT_TABLE {
    obthis* root;
    shhash* hash;
    qwstg_context* storage;
    CRITICAL_SECTION lock;
    OB_SHARED_OBJECT_TABLE* next;  // the tables of other applications of the process
};

namespace qw::shared {
namespace {

constexpr unsigned short kResultEnum = 16562;
constexpr long kBuckets = 31;
constexpr long kRetry = static_cast<long>(0x80040C60L);
enum : long { kSuccess = 1, kNone = 19, kRegistered = 20, kBad = 22, kNoSession = 23 };

// The tables by root session (the session record has no word of its own for it).
OB_SHARED_OBJECT_TABLE* g_tables = nullptr;

CRITICAL_SECTION& tables_lock()
{
    static struct Lock {
        Lock() { InitializeCriticalSection(&section); }
        CRITICAL_SECTION section;
    } lock;
    return lock.section;
}

OB_SHARED_OBJECT_TABLE* table_of(obthis* s, bool create)
{
    obthis* root = ob_root_session(s);
    EnterCriticalSection(&tables_lock());
    OB_SHARED_OBJECT_TABLE* t = g_tables;
    while (t && t->root != root)
        t = t->next;
    if (!t && create) {
        t = static_cast<OB_SHARED_OBJECT_TABLE*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof *t));
        qwstg_context* storage = t ? qwstg_begin(0) : nullptr;
        shhash* hash = storage ? shhash_new_arg(kBuckets, obSharedObjectKeyFunc, 1, SHHASH_MODE_TEXT, storage,
                                                nullptr, nullptr)
                               : nullptr;
        if (!hash) {
            if (storage)
                qwstg_end(storage);
            HeapFree(GetProcessHeap(), 0, t);
            t = nullptr;
        } else {
            t->root = root;
            t->storage = storage;
            t->hash = hash;
            InitializeCriticalSection(&t->lock);
            t->next = g_tables;
            g_tables = t;
        }
    }
    LeaveCriticalSection(&tables_lock());
    return t;
}

char* heap_copy(const char* text)
{
    const size_t n = strlen(text) + 1;
    auto* copy = static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, n));
    if (copy)
        memcpy(copy, text, n);
    return copy;
}

bool alive(OB_SHARED_OBJECT* e) { return e->shared_session && e->handle && e->handle->get_instance(); }

// ---- the requests

// Creates the object in the shared session and answers the caller with a reply.
class CreateRequest final : public OB_REQUEST {
public:
    CreateRequest(const char* class_name, OB_SESSION_OBJECT* shared, OB_SESSION_OBJECT* caller)
        : class_name_(class_name), shared_(shared), caller_(caller)
    {
        shared_->AddRef();
        caller_->AddRef();
    }
    ~CreateRequest() override
    {
        shared_->Release();
        caller_->Release();
    }
    long __stdcall execute(obthis* s) override
    {
        ++s->call_depth;
        unsigned short group = 0;
        const OB_CLASS_HNDL handle = ob_global_reference(s, class_name_.c_str(), &group);
        const unsigned short type = static_cast<unsigned short>(handle >> 16);
        OB_RTINST* instance = nullptr;
        if (handle && (type & OT_CLASS_SPACE_MASK) != OT_NO_CLASS && (type & OT_CLASS_SPACE_MASK))
            instance = ob_create_obinst(s, handle);
        OB_INSTANCE_HANDLE* made = nullptr;
        if (instance && shared_->instance_handle_for(instance, &made) == 0 && made)
            instance_id_ = made->get_id();  // the reference stays: the entry's handle lives on it
        else if (instance)
            ob_destroy_obinst(s, instance);
        if (OB_REQUEST* reply = ob_reply_request_create(get_sequence_number())) {
            reply->AddRef();
            caller_->add_request(reply);
            reply->Release();
        }
        if (--s->call_depth == 0)
            rt_hit_level_0(s);
        return 0;
    }
    long __stdcall abort(obthis*) override { return OB_E_FAIL; }
    long __stdcall cancel(obthis*) override { return 0; }
    long __stdcall is_synchronous() override { return 1; }
    long __stdcall is_local() override { return 0; }
    long __stdcall is_reply() override { return 0; }
    long instance_id() const { return instance_id_; }

private:
    std::string class_name_;
    long instance_id_ = 0;
    OB_SESSION_OBJECT* shared_;
    OB_SESSION_OBJECT* caller_;
};

// Releases the entry's instance handle in the shared session, which lets the instance go.
class ReleaseRequest final : public OB_REQUEST {
public:
    explicit ReleaseRequest(OB_INSTANCE_HANDLE* handle) : handle_(handle) {}
    ~ReleaseRequest() override
    {
        if (handle_)
            handle_->Release();
    }
    long __stdcall execute(obthis*) override
    {
        OB_INSTANCE_HANDLE* h = handle_;
        handle_ = nullptr;
        if (h)
            h->Release();
        return 0;
    }
    long __stdcall abort(obthis*) override { return 0; }
    long __stdcall cancel(obthis*) override { return 0; }
    long __stdcall is_synchronous() override { return 0; }
    long __stdcall is_local() override { return 0; }
    long __stdcall is_reply() override { return 0; }

private:
    OB_INSTANCE_HANDLE* handle_;
};

// Ends an entry that is out of the table: the release of its handle posted to its session, the
// names freed, the session object let go.
void destroy_entry(OB_SHARED_OBJECT* e)
{
    if (e->shared_session) {
        if (e->handle) {
            if (auto* release = new (std::nothrow) ReleaseRequest(e->handle)) {
                release->AddRef();
                if (e->shared_session->add_request(release) != 0)
                    release->cancel(nullptr);
                release->Release();
            } else {
                e->handle->Release();
            }
        }
        e->shared_session->Release();
    }
    HeapFree(GetProcessHeap(), 0, e->class_name);
    HeapFree(GetProcessHeap(), 0, e->name);
    HeapFree(GetProcessHeap(), 0, e);
}

// Takes the entry of that name out of the table: 1, or 19 when there is none.
long unregister(OB_SHARED_OBJECT_TABLE* t, const char* name)
{
    EnterCriticalSection(&t->lock);
    auto* e = static_cast<OB_SHARED_OBJECT*>(shhash_search_unique(t->hash, name));
    if (e)
        shhash_remove(t->hash);
    LeaveCriticalSection(&t->lock);
    if (!e)
        return kNone;
    destroy_entry(e);
    return kSuccess;
}

// The live entry of that name (a dead one is taken out): its class name and a reference to its
// handle, or false.
bool lookup(OB_SHARED_OBJECT_TABLE* t, const char* name, std::string* class_name, OB_INSTANCE_HANDLE** handle,
            OB_SESSION_OBJECT** session)
{
    EnterCriticalSection(&t->lock);
    auto* e = static_cast<OB_SHARED_OBJECT*>(shhash_search_unique(t->hash, name));
    const bool live = e && alive(e);
    if (live) {
        if (class_name)
            *class_name = e->class_name;
        if (handle) {
            e->handle->AddRef();
            *handle = e->handle;
        }
        if (session) {
            e->shared_session->AddRef();
            *session = e->shared_session;
        }
    }
    LeaveCriticalSection(&t->lock);
    if (e && !live)
        unregister(t, name);
    return live;
}

long return_result(obthis* s, long value)
{
    OT_DATA_NODE node = {static_cast<unsigned long>(value), OT_FLAGS_ENUM_CONST, kResultEnum};
    ot_set_return_val(s, &node);
    return 1;
}

bool text_arg(obthis* s, std::string* text)
{
    OT_DATA_NODE* node = ot_get_next_evaled_arg(s);
    if (!node || ot_node_is_null(node))
        return false;
    const char* p = static_cast<const char*>(ot_get_valptr(s, node));
    *text = p ? p : "";
    return true;
}

OT_REFPAK* ref_arg(obthis* s)
{
    OT_DATA_NODE* ref = ot_get_next_lvalue_arg(s, nullptr);
    OT_REFPAK* pack = ref && ot_node_is_byref(ref) ? static_cast<OT_REFPAK*>(ot_node_ptr(ref)) : nullptr;
    return pack && ot_refpak_target(s, pack) ? pack : nullptr;
}

// The object made in the shared session: the create request's instance id, 0 when none was made.
long create_in(obthis* s, OB_SESSION_OBJECT* shared, const char* class_name)
{
    OB_SESSION_OBJECT* caller = ob_get_session_object(s);
    if (!caller)
        return 0;
    long id = 0;
    long waited;
    do {
        auto* request = new (std::nothrow) CreateRequest(class_name, shared, caller);
        if (!request)
            return 0;
        request->AddRef();
        QWIID address = {};
        ob_queue_get_reply_address(s, &address);
        request->set_reply_address(&address);
        ob_queue_push_pending_call(s, request->get_sequence_number());
        waited = shared->add_request(request);
        OB_REQUEST* reply = nullptr;
        if (waited == 0)
            waited = ob_wait_for_reply(s, &reply);
        else
            ob_queue_cancel_pending_calls(s);
        if (reply)
            reply->Release();
        id = request->instance_id();
        request->Release();
    } while (waited == kRetry);
    return waited == 0 ? id : 0;
}

long register_object(obthis* s, const std::string& class_name, const std::string& name)
{
    OB_SHARED_OBJECT_TABLE* t = class_name.empty() || name.empty() ? nullptr : table_of(s, true);
    if (!t)
        return kBad;
    if (lookup(t, name.c_str(), nullptr, nullptr, nullptr))
        return kRegistered;
    auto* e = static_cast<OB_SHARED_OBJECT*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(OB_SHARED_OBJECT)));
    if (!e)
        return kBad;
    OB_PROCESS_MGR* manager = nullptr;
    if (ob_get_process_mgr(&manager) != 0 || !manager || manager->create_session(&e->shared_session) != 0 ||
        !e->shared_session) {
        e->shared_session = nullptr;
        destroy_entry(e);
        return kNoSession;
    }
    e->shared_session->activate();
    e->class_name = heap_copy(class_name.c_str());
    e->name = heap_copy(name.c_str());
    if (!e->class_name || !e->name) {
        destroy_entry(e);
        return kBad;
    }
    e->instance_id = create_in(s, e->shared_session, class_name.c_str());
    OB_INSTANCE_HANDLE* handle = nullptr;
    if (e->instance_id == 0 || e->shared_session->instance_handle_by_id(e->instance_id, &handle) != 0 || !handle) {
        destroy_entry(e);
        return kBad;
    }
    e->handle = handle;
    handle->Release();  // the lookup's reference; the creation's keeps it
    EnterCriticalSection(&t->lock);
    const int inserted = shhash_insert(t->hash, e);
    LeaveCriticalSection(&t->lock);
    if (inserted != SHHASH_INSERTED) {
        // Another registration of the name won: this one's session and object go again.
        destroy_entry(e);
        return inserted == SHHASH_DUPLICATE ? kRegistered : kBad;
    }
    return kSuccess;
}

// A new dynamic string array of the texts.
OB_NARRAY* string_array(obthis* s, const std::vector<std::string>& texts)
{
    const unsigned long handle = static_cast<unsigned long>(OT_TYPE_STRING) << 16 | OB_NO_GROUP;
    OB_NARRAY* array = ot_array_create_unbounded(s, handle, ot_get_array_item_style(s, handle));
    if (!array)
        return nullptr;
    ot_array_set_free_data(s, array, 1);
    for (size_t i = 0; i < texts.size(); ++i)
        if (OT_DATA_NODE* item = ot_array_index(s, array, static_cast<unsigned long>(i))) {
            ot_free_val_ptr(s, item);
            ot_node_set_ptr(item, qwstg_strdup(s->storage, texts[i].c_str(), s->lvalue_pool));
            item->flags = OT_FLAGS_APART;
            item->type = OT_TYPE_STRING;
        }
    return array;
}

constinit qw::foundation::HookTable<OB_SHARED_HOOKS> g_hooks;

}  // namespace
}  // namespace qw::shared

using namespace qw::shared;

void ob_install_shared_object_hooks(const OB_SHARED_HOOKS& hooks) { g_hooks.install(hooks); }
const OB_SHARED_HOOKS& ob_shared_object_hooks() { return g_hooks.rows(); }
OB_SHARED_HOOKS ob_exchange_shared_object_hooks(const OB_SHARED_HOOKS& hooks) { return g_hooks.exchange(hooks); }

extern "C" {

const char* QWAPI obSharedObjectKeyFunc(void* entry, void*)
{
    return entry ? static_cast<OB_SHARED_OBJECT*>(entry)->name : nullptr;
}

long QWAPI ob_SharedObjectRegister(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    if (ob_get_mode(s) == OB_MODE_BUILD)
        return 1;
    std::string class_name, name;
    const bool have_class = text_arg(s, &class_name);
    const bool have_name = text_arg(s, &name);
    return return_result(s, have_class && have_name ? register_object(s, class_name, name) : kBad);
}

long QWAPI ob_SharedObjectGet(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    if (ob_get_mode(s) == OB_MODE_BUILD)
        return 1;
    std::string name, class_name;
    const bool have_name = text_arg(s, &name);
    OT_REFPAK* pack = ref_arg(s);
    OB_SHARED_OBJECT_TABLE* t = have_name && !name.empty() ? table_of(s, false) : nullptr;
    OB_INSTANCE_HANDLE* handle = nullptr;
    OB_SESSION_OBJECT* shared = nullptr;
    if (!t || !lookup(t, name.c_str(), &class_name, &handle, &shared))
        return return_result(s, kNone);
    // The proxy over the link to the shared session is the remote layer's; until it is given one,
    // no proxy can be made.
    long result = kBad;
    OB_RTINST* proxy = nullptr;
    OB_SESSION_LINK* link = nullptr;
    OB_SESSION_OBJECT* caller = ob_get_session_object(s);
    if (caller && caller->link_to(shared, &link) == 0 && link) {
        if (auto create = ob_shared_object_hooks().create_remote_object)
            proxy = create(caller, link, handle->get_id(), class_name.c_str());
        link->Release();
    }
    if (proxy && pack) {
        ot_assign_ref_obinst(s, pack, proxy, 0, ob_get_obinst_class_hndl(s, proxy));
        result = kSuccess;
    }
    // The proxy keeps the lookup's reference of the handle; its end gives it back.
    if (!proxy)
        handle->Release();
    shared->Release();
    return return_result(s, result);
}

long QWAPI ob_SharedObjectUnregister(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    if (ob_get_mode(s) == OB_MODE_BUILD)
        return 1;
    std::string name;
    const bool have_name = text_arg(s, &name);
    OB_SHARED_OBJECT_TABLE* t = have_name && !name.empty() ? table_of(s, false) : nullptr;
    return return_result(s, t ? unregister(t, name.c_str()) : kNone);
}

long QWAPI ob_SharedObjectDirectory(obthis* s, unsigned long argc)
{
    if (!s)
        return 0;
    if (ob_get_mode(s) == OB_MODE_BUILD)
        return 1;
    OT_REFPAK* names_pack = ref_arg(s);
    OT_REFPAK* classes_pack = argc > 1 ? ref_arg(s) : nullptr;
    std::vector<std::string> names, classes, dead;
    if (OB_SHARED_OBJECT_TABLE* t = table_of(s, false)) {
        EnterCriticalSection(&t->lock);
        for (auto* e = static_cast<OB_SHARED_OBJECT*>(shhash_get_first(t->hash)); e;
             e = static_cast<OB_SHARED_OBJECT*>(shhash_get_next(t->hash))) {
            if (alive(e)) {
                names.push_back(e->name);
                classes.push_back(e->class_name);
            } else {
                dead.push_back(e->name);
            }
        }
        LeaveCriticalSection(&t->lock);
        for (auto d = dead.rbegin(); d != dead.rend(); ++d)
            unregister(t, d->c_str());
    }
    if (names_pack)
        if (OB_NARRAY* array = string_array(s, names))
            ot_assign_ref_array(s, names_pack, array, 0, OT_TYPE_STRING);
    if (classes_pack)
        if (OB_NARRAY* array = string_array(s, classes))
            ot_assign_ref_array(s, classes_pack, array, 0, OT_TYPE_STRING);
    return return_result(s, kSuccess);
}

void QWAPI ob_SharedObjectTableDestroy(obthis* s)
{
    if (!s || s->root)
        return;
    OB_SHARED_OBJECT_TABLE* t = table_of(s, false);
    if (!t)
        return;
    ob_enter_critical_section(s);
    for (;;) {
        EnterCriticalSection(&t->lock);
        auto* e = static_cast<OB_SHARED_OBJECT*>(shhash_get_first(t->hash));
        std::string name = e ? e->name : "";
        LeaveCriticalSection(&t->lock);
        if (!e)
            break;
        unregister(t, name.c_str());
    }
    EnterCriticalSection(&tables_lock());
    for (OB_SHARED_OBJECT_TABLE** at = &g_tables; *at; at = &(*at)->next)
        if (*at == t) {
            *at = t->next;
            break;
        }
    LeaveCriticalSection(&tables_lock());
    shhash_delete(t->hash);
    DeleteCriticalSection(&t->lock);
    qwstg_end(t->storage);
    HeapFree(GetProcessHeap(), 0, t);
    ob_leave_critical_section(s);
}

}  // extern "C"
