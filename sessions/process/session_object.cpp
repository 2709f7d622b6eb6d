// The session object: its identity and interfaces, closing and the detach when its session is
// destroyed, the per-instance handles, requests and outgoing calls forwarded to the session's
// queue, and the creation of sessions that it owns.
// Relies on the request queue and the session threads, the window layer's runtime creation and
// teardown (hook rows), the process manager, and the stubs of the extension and call layers.
#include "sessions/process/session_object.h"

#include <algorithm>
#include <new>
#include <vector>

#include "objects/instances/local/local.h"
#include "sessions/calls/calls.h"
#include "sessions/dispatch/dispatch.h"
#include "sessions/extensions/ext_session.h"
#include "sessions/process/process_mgr.h"
#include "sessions/window_hooks.h"

const GUID IID_OB_SESSION_OBJECT = {0x0643C2D3, 0xBF4A, 0x11D1, {0x97, 0xB1, 0x00, 0x80, 0x5F, 0x8A, 0x48, 0x32}};
const GUID IID_OB_INPROC_CALL_FACTORY = {0x80202300, 0xBF38, 0x11D1, {0x97, 0xB1, 0x00, 0x80, 0x5F, 0x8A, 0x48, 0x32}};
const GUID IID_OB_SESSION_LISTENER = {0x0643C2D2, 0xBF4A, 0x11D1, {0x97, 0xB1, 0x00, 0x80, 0x5F, 0x8A, 0x48, 0x32}};

// The three lists live beside the object: it can outlive its session and its storage.
struct OB_SESSION_OBJECT::Lists {
    std::vector<OB_INSTANCE_HANDLE*> handles;  // newest first; a handle leaves when it goes
    std::vector<OB_SESSION_LINK*> links;       // newest first; a link leaves when it goes
    std::vector<OB_SESSION_OBJECT*> peers;     // plain pointers
};

namespace {

void destroy_runtime(obthis* s)
{
    if (ob_window_hooks().runtime_destroy)
        ob_window_hooks().runtime_destroy(s);
    else
        ob_mgr_terminate(s);
}

}  // namespace

OB_SESSION_OBJECT::OB_SESSION_OBJECT(obthis* s, bool owns, qwstg_context* storage)
    : session_(s), owns_session_(owns ? 1 : 0), storage_(storage)
{
    InitializeCriticalSection(&lock_);
    lists_ = new Lists;
}

OB_SESSION_OBJECT::~OB_SESSION_OBJECT()
{
    delete lists_;
    DeleteCriticalSection(&lock_);
}

OB_SESSION_OBJECT* OB_SESSION_OBJECT::create(obthis* s, bool owns, qwstg_context* storage)
{
    OB_SESSION_OBJECT* object = nullptr;
    try {
        object = new OB_SESSION_OBJECT(s, owns, storage);
    } catch (...) {
        return nullptr;
    }
    object->call_factory_ = ob_inproc_call_factory_create(object);
    return object;
}

HRESULT __stdcall OB_SESSION_OBJECT::QueryInterface(REFIID id, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (IsEqualGUID(id, IID_OB_SESSION_OBJECT)) {
        AddRef();
        *out = this;
        return 0;
    }
    if (IsEqualGUID(id, IID_OB_INPROC_CALL_FACTORY) && call_factory_) {
        call_factory_->AddRef();
        *out = call_factory_;
        return 0;
    }
    return OB_E_NOINTERFACE;
}

ULONG __stdcall OB_SESSION_OBJECT::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }

ULONG __stdcall OB_SESSION_OBJECT::Release()
{
    LONG left = InterlockedDecrement(&refs_);
    if (left == 0)
        close();
    return static_cast<ULONG>(left);
}

void __stdcall OB_SESSION_OBJECT::destroy() { delete_object(); }

void OB_SESSION_OBJECT::delete_object()
{
    if (owns_session_ && storage_)
        qwstg_end(storage_);
    if (call_factory_)
        call_factory_->Release();
    call_factory_ = nullptr;
    qw::sessions::remove_from_process_mgr(this);
    delete this;
}

OB_SESSION_OBJECT* __stdcall OB_SESSION_OBJECT::identity() { return this; }

long __stdcall OB_SESSION_OBJECT::has_work()
{
    obthis* s = session();
    return s && s->request_queue ? s->request_queue->has_work() : 0;
}

void __stdcall OB_SESSION_OBJECT::close()
{
    if (closing_ == OB_SESSION_OPEN) {
        EnterCriticalSection(&lock_);
        if (closing_ == OB_SESSION_OPEN) {
            closing_ = OB_SESSION_CLOSING;
            obthis* s = session_;
            if (owns_session_) {
                const bool activated = activated_ != 0;
                LeaveCriticalSection(&lock_);
                if (!s)
                    return;
                // The session's destruction detaches this object and, when no reference is
                // left, deletes it: nothing here may touch the object afterwards.
                if (activated) {
                    ob_deactivate_session(s, 1);
                } else {
                    ob_ext_session_destroy(s);
                    destroy_runtime(s);
                }
                return;
            }
            if (s) {
                ob_enter_critical_section(s);
                if (s->session_object == this)
                    s->session_object = nullptr;
                ob_leave_critical_section(s);
            }
            session_ = nullptr;
            LeaveCriticalSection(&lock_);
            // A wrapping object that nobody holds any more has nothing left to wait for.
            if (refs_ == 0)
                delete_object();
            return;
        }
        LeaveCriticalSection(&lock_);
    }
    // Session gone: the last release deletes the object; an earlier close leaves it to that.
    if (closing_ == OB_SESSION_GONE && refs_ == 0)
        delete_object();
}

long __stdcall OB_SESSION_OBJECT::create_object_using(const char* class_name, OB_RTINST** out)
{
    if (out)
        *out = nullptr;
    obthis* s = session();
    if (!s || !out)
        return OB_E_FAIL;
    OT_DATA_NODE made = {};
    const long result = ob_create_object_using(s, &made, nullptr, class_name);
    if (result == 0)
        *out = static_cast<OB_RTINST*>(ot_node_ptr(&made));
    return result;
}

void (*OB_SESSION_OBJECT::adding_observer)(OB_SESSION_OBJECT*) = nullptr;
void (*OB_SESSION_OBJECT::end_waiting_observer)(OB_SESSION_OBJECT*) = nullptr;

namespace {
// The adds under way on this thread, so that a session ending on it does not wait for its own.
thread_local long t_adding = 0;
}  // namespace

// The session read here stays valid for the add: its end waits in close_requests until the adds
// under way are done.
long __stdcall OB_SESSION_OBJECT::add_request(OB_REQUEST* request)
{
    EnterCriticalSection(&lock_);
    obthis* s = requests_closed_ ? nullptr : session_;
    if (s)
        ++requests_in_flight_;
    LeaveCriticalSection(&lock_);
    if (!s)
        return OB_E_FAIL;
    ++t_adding;
    if (adding_observer)
        adding_observer(this);
    const long result = ob_add_request(s, request);
    --t_adding;
    EnterCriticalSection(&lock_);
    --requests_in_flight_;
    LeaveCriticalSection(&lock_);
    return result;
}

void OB_SESSION_OBJECT::close_requests()
{
    EnterCriticalSection(&lock_);
    requests_closed_ = 1;
    // An add is a short enqueue; one that runs a synchronous request at once runs on the
    // session's own thread, which is the one ending it.
    while (requests_in_flight_ > t_adding) {
        LeaveCriticalSection(&lock_);
        if (end_waiting_observer)
            end_waiting_observer(this);
        Sleep(1);
        EnterCriticalSection(&lock_);
    }
    LeaveCriticalSection(&lock_);
}

long __stdcall OB_SESSION_OBJECT::reserved9() { return 0; }
long __stdcall OB_SESSION_OBJECT::reserved10() { return 0; }
long __stdcall OB_SESSION_OBJECT::reserved11() { return 0; }

void __stdcall OB_SESSION_OBJECT::close_links()
{
    // A link whose last release runs on another thread meanwhile is left to that thread.
    EnterCriticalSection(&lock_);
    std::vector<OB_SESSION_LINK*> links;
    for (OB_SESSION_LINK* link : lists_->links)
        if (link->add_ref_unless_gone())
            links.push_back(link);
    LeaveCriticalSection(&lock_);
    for (OB_SESSION_LINK* link : links) {
        link->session_gone();
        link->Release();
    }
}

obthis* __stdcall OB_SESSION_OBJECT::session()
{
    EnterCriticalSection(&lock_);
    obthis* s = session_;
    LeaveCriticalSection(&lock_);
    return s;
}

long __stdcall OB_SESSION_OBJECT::activate()
{
    EnterCriticalSection(&lock_);
    activated_ = 1;
    obthis* s = session_;
    LeaveCriticalSection(&lock_);
    return s ? ob_activate_session(s) : OB_E_FAIL;
}

// The session record is gone already: only the object's own fields are touched.
void __stdcall OB_SESSION_OBJECT::detach_session()
{
    EnterCriticalSection(&lock_);
    session_ = nullptr;
    // What held this object for the session's sake lets go now: the process manager's list, and
    // the handles still listed, which went with the session's instances and which no request
    // reaches any more (a holder gone for good, as a remote client that left without releasing
    // its objects, would otherwise keep this object, and the session's storage with it, until
    // the process ends). Their holders keep the handles themselves.
    std::vector<OB_INSTANCE_HANDLE*> handles;
    handles.swap(lists_->handles);
    LeaveCriticalSection(&lock_);
    LONG let_go = qw::sessions::take_from_process_mgr(this) ? 1 : 0;
    for (OB_INSTANCE_HANDLE* handle : handles)
        if (handle->session_gone())
            ++let_go;
    EnterCriticalSection(&lock_);
    // Those references are still counted until here, so no other release reached 0.
    InterlockedExchangeAdd(&refs_, -let_go);
    const bool unheld = refs_ == 0;
    if (!unheld)
        closing_ = OB_SESSION_GONE;
    LeaveCriticalSection(&lock_);
    if (unheld)
        delete_object();
}

long __stdcall OB_SESSION_OBJECT::instance_handle_by_id(long id, OB_INSTANCE_HANDLE** out)
{
    if (!out)
        return OB_E_FAIL;
    *out = nullptr;
    // A handle whose count reached 0 is still listed until its releasing thread takes it out: it
    // is not handed out again (that thread deletes it).
    EnterCriticalSection(&lock_);
    for (OB_INSTANCE_HANDLE* handle : lists_->handles)
        if (handle->get_id() == id && handle->add_ref_unless_gone()) {
            *out = handle;
            break;
        }
    LeaveCriticalSection(&lock_);
    return *out ? 0 : OB_E_NO_INSTANCE_HANDLE;
}

bool OB_SESSION_OBJECT::has_instance_handle(long id)
{
    EnterCriticalSection(&lock_);
    bool found = false;
    for (OB_INSTANCE_HANDLE* handle : lists_->handles)
        found = found || handle->get_id() == id;
    LeaveCriticalSection(&lock_);
    return found;
}

long __stdcall OB_SESSION_OBJECT::instance_handle_for(OB_RTINST* instance, OB_INSTANCE_HANDLE** out)
{
    if (!out)
        return OB_E_FAIL;
    *out = nullptr;
    EnterCriticalSection(&lock_);
    auto& handles = lists_->handles;
    for (OB_INSTANCE_HANDLE* handle : handles)
        if (handle->get_instance() == instance && handle->add_ref_unless_gone()) {
            *out = handle;
            break;
        }
    if (!*out) {
        // (A handle of the instance on its way out leaves the list by itself.)
        auto* handle = new (std::nothrow) OB_INSTANCE_HANDLE(this, instance, sh_get_next_sequence_number());
        if (handle) {
            handle->AddRef();
            handles.insert(handles.begin(), handle);
        }
        *out = handle;
    }
    LeaveCriticalSection(&lock_);
    return *out ? 0 : OB_E_FAIL;
}

void __stdcall OB_SESSION_OBJECT::remove_instance_handle(OB_INSTANCE_HANDLE* handle)
{
    EnterCriticalSection(&lock_);
    auto& handles = lists_->handles;
    handles.erase(std::remove(handles.begin(), handles.end(), handle), handles.end());
    LeaveCriticalSection(&lock_);
}

long __stdcall OB_SESSION_OBJECT::push_pending_call(long sequence)
{
    obthis* s = session();
    return s ? ob_queue_push_pending_call(s, sequence) : OB_E_FAIL;
}

long __stdcall OB_SESSION_OBJECT::wait_for_reply(OB_REQUEST** reply)
{
    obthis* s = session();
    return s ? ob_wait_for_reply(s, reply) : OB_E_FAIL;
}

long __stdcall OB_SESSION_OBJECT::cancel_pending_calls()
{
    obthis* s = session();
    return s ? ob_queue_cancel_pending_calls(s) : OB_E_FAIL;
}

long __stdcall OB_SESSION_OBJECT::link_to(IUnknown* peer, OB_SESSION_LINK** out)
{
    if (!out)
        return OB_E_FAIL;
    *out = nullptr;
    if (!peer)
        return 0;
    EnterCriticalSection(&lock_);
    auto& links = lists_->links;
    for (OB_SESSION_LINK* link : links)
        if (static_cast<IUnknown*>(link->peer()) == peer && link->add_ref_unless_gone()) {
            *out = link;
            break;
        }
    if (!*out) {
        OB_SESSION_OBJECT* object = nullptr;
        if (SUCCEEDED(peer->QueryInterface(IID_OB_SESSION_OBJECT, reinterpret_cast<void**>(&object))) && object) {
            if (OB_SESSION_LINK* link = OB_SESSION_LINK::create(this, object)) {
                links.insert(links.begin(), link);
                link->AddRef();
                *out = link;
            }
            object->Release();
        }
    }
    LeaveCriticalSection(&lock_);
    return 0;
}

void __stdcall OB_SESSION_OBJECT::remove_link(OB_SESSION_LINK* link)
{
    EnterCriticalSection(&lock_);
    auto& links = lists_->links;
    links.erase(std::remove(links.begin(), links.end(), link), links.end());
    LeaveCriticalSection(&lock_);
}

void __stdcall OB_SESSION_OBJECT::add_linked_peer(OB_SESSION_OBJECT* peer)
{
    EnterCriticalSection(&lock_);
    lists_->peers.insert(lists_->peers.begin(), peer);
    LeaveCriticalSection(&lock_);
}

void __stdcall OB_SESSION_OBJECT::remove_linked_peer(OB_SESSION_OBJECT* peer)
{
    EnterCriticalSection(&lock_);
    auto& peers = lists_->peers;
    auto at = std::find(peers.begin(), peers.end(), peer);
    if (at != peers.end())
        peers.erase(at);
    LeaveCriticalSection(&lock_);
}

long OB_SESSION_OBJECT::linked_peer_count()
{
    EnterCriticalSection(&lock_);
    long count = static_cast<long>(lists_->peers.size());
    LeaveCriticalSection(&lock_);
    return count;
}

long __stdcall OB_SESSION_OBJECT::closing_state() { return closing_; }

void* __stdcall OB_SESSION_OBJECT::runtime_class_by_name(const char* name)
{
    obthis* s = session();
    if (!s || !name)
        return nullptr;
    long group_id = -1;
    const unsigned short id = ob_liblist_global_search(s, name, &group_id);
    OB_GROUP* group = id != OB_NO_CLASS && group_id >= 0 ? ob_get_group(s, static_cast<unsigned short>(group_id)) : nullptr;
    return group ? ob_get_runtime_class(s, group, id) : nullptr;
}

namespace {

// A session in its own storage context, owned by a new object with one reference.
long own_new_session(obthis* s, qwstg_context* storage, OB_SESSION_OBJECT** out)
{
    OB_SESSION_OBJECT* object = OB_SESSION_OBJECT::create(s, true, storage);
    if (!object) {
        destroy_runtime(s);
        qwstg_end(storage);
        return OB_E_FAIL;
    }
    ob_enter_critical_section(s);
    s->session_object = object;
    ob_leave_critical_section(s);
    object->AddRef();
    *out = object;
    return 0;
}

}  // namespace

extern "C" {

OB_SESSION_OBJECT* QWAPI ob_get_session_object(obthis* s)
{
    try {
        if (!s)
            return nullptr;
        ob_enter_critical_section(s);
        if (!s->session_object)
            s->session_object = OB_SESSION_OBJECT::create(s, false, nullptr);
        OB_SESSION_OBJECT* object = s->session_object;
        ob_leave_critical_section(s);
        return object;
    } catch (...) {
        return nullptr;
    }
}

long QWAPI ob_session_object_create(HINSTANCE instance, const char* application, char** libraries, long count,
                                    long machine_code, OB_SESSION_OBJECT* share, OB_SESSION_OBJECT** out)
{
    try {
        if (!out)
            return OB_E_FAIL;
        *out = nullptr;
        if (!ob_window_hooks().runtime_create)
            return OB_E_FAIL;
        qwstg_context* storage = qwstg_begin_nofast(QWSTG_DEFAULT_PAGE_SIZE);
        if (!storage)
            return OB_E_FAIL;
        long status = 0;
        obthis* s = ob_window_hooks().runtime_create(instance, application, libraries, count, storage,
                                                     machine_code, share ? share->session() : nullptr, &status);
        if (!s || !status) {
            if (s)
                destroy_runtime(s);
            qwstg_end(storage);
            return OB_E_FAIL;
        }
        return own_new_session(s, storage, out);
    } catch (...) {
        return OB_E_FAIL;
    }
}

long QWAPI ob_session_object_create_like(OB_SESSION_OBJECT* like, OB_SESSION_OBJECT** out)
{
    try {
        if (!out)
            return OB_E_FAIL;
        *out = nullptr;
        obthis* s = like ? like->session() : nullptr;
        if (!s)
            return OB_E_FAIL;
        long count = 0;
        char* name = qw::sessions::default_application_name(s);
        char** libraries = qw::sessions::copy_library_names(s, &count);
        long result = ob_session_object_create(qw::sessions::exe_instance(s), name, libraries, count, s->machine_code,
                                               like, out);
        QwHeap_free(libraries);
        QwHeap_free(name);
        return result;
    } catch (...) {
        return OB_E_FAIL;
    }
}

long QWAPI ob_session_object_create_child(OB_SESSION_OBJECT* parent, OB_SESSION_OBJECT** out)
{
    try {
        if (!out)
            return OB_E_FAIL;
        *out = nullptr;
        obthis* s = parent ? parent->session() : nullptr;
        if (!s || !ob_window_hooks().runtime_create_child)
            return OB_E_FAIL;
        qwstg_context* storage = qwstg_begin_nofast(QWSTG_DEFAULT_PAGE_SIZE);
        if (!storage)
            return OB_E_FAIL;
        obthis* child = nullptr;
        if (ob_window_hooks().runtime_create_child(s, storage, &child) < 0 || !child) {
            qwstg_end(storage);
            return OB_E_FAIL;
        }
        return own_new_session(child, storage, out);
    } catch (...) {
        return OB_E_FAIL;
    }
}

}  // extern "C"
