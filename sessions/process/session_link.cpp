// A link from a session object to a peer's: it tells the peer's session through link and
// unlink requests, forwards to the peer, and tells its listeners when the session goes.
#include "sessions/process/session_object.h"

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

#include "foundation/foundation.h"

namespace {

// Runs in the peer's session: the linking object joins (or leaves) the peer's linked list.
class LinkRequest final : public OB_REQUEST {
public:
    LinkRequest(OB_SESSION_OBJECT* linking, bool link) : linking_(linking), link_(link) { linking_->AddRef(); }
    ~LinkRequest() override { linking_->Release(); }
    long __stdcall execute(obthis* s) override
    {
        OB_SESSION_OBJECT* own = ob_get_session_object(s);
        if (!own)
            return OB_E_FAIL;
        if (link_)
            own->add_linked_peer(linking_);
        else
            own->remove_linked_peer(linking_);
        return 0;
    }
    long __stdcall abort(obthis*) override { return 0; }
    long __stdcall cancel(obthis*) override { return 0; }
    long __stdcall is_synchronous() override { return 0; }
    long __stdcall is_local() override { return 0; }
    long __stdcall is_reply() override { return 0; }

private:
    OB_SESSION_OBJECT* linking_;
    bool link_;
};

void send(OB_SESSION_OBJECT* peer, OB_SESSION_OBJECT* linking, bool link)
{
    auto* request = new (std::nothrow) LinkRequest(linking, link);
    if (!request)
        return;
    request->AddRef();  // held over the add: a refused request goes here
    peer->add_request(request);
    request->Release();
}

}  // namespace

struct OB_SESSION_LINK::Listeners : std::vector<std::pair<IUnknown*, OB_SESSION_LISTENER*>> {};

OB_SESSION_LINK::OB_SESSION_LINK(OB_SESSION_OBJECT* owner, OB_SESSION_OBJECT* peer) : owner_(owner), peer_(peer)
{
    InitializeCriticalSection(&lock_);
    listeners_ = new Listeners;
    owner_->AddRef();
    peer_->AddRef();
}

OB_SESSION_LINK::~OB_SESSION_LINK()
{
    for (auto& entry : *listeners_)
        entry.second->Release();
    delete listeners_;
    owner_->Release();
    peer_->Release();
    DeleteCriticalSection(&lock_);
}

OB_SESSION_LINK* OB_SESSION_LINK::create(OB_SESSION_OBJECT* owner, OB_SESSION_OBJECT* peer)
{
    OB_SESSION_LINK* link = nullptr;
    try {
        link = new OB_SESSION_LINK(owner, peer);
    } catch (...) {
        return nullptr;
    }
    send(peer, owner, true);
    return link;
}

HRESULT __stdcall OB_SESSION_LINK::QueryInterface(REFIID id, void** out) { return peer_->QueryInterface(id, out); }

ULONG __stdcall OB_SESSION_LINK::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }

bool OB_SESSION_LINK::add_ref_unless_gone() { return qw::add_ref_unless_gone(refs_); }

ULONG __stdcall OB_SESSION_LINK::Release()
{
    LONG left = InterlockedDecrement(&refs_);
    if (left == 0) {
        unlink();
        destroy();
    }
    return static_cast<ULONG>(left);
}

void __stdcall OB_SESSION_LINK::destroy() { delete this; }

OB_SESSION_LINK* __stdcall OB_SESSION_LINK::identity() { return this; }

long __stdcall OB_SESSION_LINK::has_work() { return peer_->has_work(); }

void __stdcall OB_SESSION_LINK::unlink()
{
    send(peer_, owner_, false);
    owner_->remove_link(this);
}

long __stdcall OB_SESSION_LINK::create_object_using(const char* class_name, OB_RTINST** out)
{
    return peer_->create_object_using(class_name, out);
}

long __stdcall OB_SESSION_LINK::add_request(OB_REQUEST* request) { return peer_->add_request(request); }

long __stdcall OB_SESSION_LINK::reserved9() { return 0; }

long __stdcall OB_SESSION_LINK::add_listener(IUnknown* listener)
{
    OB_SESSION_LISTENER* face = nullptr;
    if (!listener ||
        FAILED(listener->QueryInterface(IID_OB_SESSION_LISTENER, reinterpret_cast<void**>(&face))) || !face)
        return OB_E_NOINTERFACE;
    EnterCriticalSection(&lock_);
    listeners_->emplace_back(listener, face);
    LeaveCriticalSection(&lock_);
    return 0;
}

long __stdcall OB_SESSION_LINK::remove_listener(IUnknown* listener)
{
    OB_SESSION_LISTENER* face = nullptr;
    EnterCriticalSection(&lock_);
    auto& all = *listeners_;
    auto at = std::find_if(all.begin(), all.end(), [listener](const auto& e) { return e.first == listener; });
    if (at != all.end()) {
        face = at->second;
        all.erase(at);
    }
    LeaveCriticalSection(&lock_);
    if (!face)
        return OB_E_FAIL;
    face->Release();
    return 0;
}

void __stdcall OB_SESSION_LINK::session_gone()
{
    EnterCriticalSection(&lock_);
    std::vector<std::pair<IUnknown*, OB_SESSION_LISTENER*>> all = *listeners_;
    for (auto& entry : all)
        entry.second->AddRef();
    LeaveCriticalSection(&lock_);
    for (auto& entry : all) {
        entry.second->session_gone(1, 1);
        entry.second->Release();
    }
}

void __stdcall OB_SESSION_LINK::reserved13() {}

OB_SESSION_OBJECT* __stdcall OB_SESSION_LINK::peer() { return peer_; }
