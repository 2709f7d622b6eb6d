// The handle of one instance reached through a session object: it holds the object and the
// instance, and leaves the object's list when its last reference goes.
// Relies on the runtime instances' reference counting (the interpreter's hook rows).
#include "sessions/process/session_object.h"

#include "foundation/foundation.h"

#include "interpreter/interpreter.h"

namespace {
constexpr const char* kInstanceRefSource = "oblclses";
constexpr long kInstanceRefLine = 1;
}  // namespace

OB_INSTANCE_HANDLE::OB_INSTANCE_HANDLE(OB_SESSION_OBJECT* owner, OB_RTINST* instance, long id)
    : id_(id), owner_(owner), instance_(instance)
{
    owner_->AddRef();
    if (instance_)
        instance_->addReference(&instance_, 0, kInstanceRefSource, kInstanceRefLine);
}

OB_INSTANCE_HANDLE::~OB_INSTANCE_HANDLE() = default;

HRESULT __stdcall OB_INSTANCE_HANDLE::QueryInterface(REFIID, void** out)
{
    if (out)
        *out = nullptr;
    return OB_E_NOINTERFACE;
}

ULONG __stdcall OB_INSTANCE_HANDLE::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }

bool OB_INSTANCE_HANDLE::add_ref_unless_gone() { return qw::add_ref_unless_gone(refs_); }

ULONG __stdcall OB_INSTANCE_HANDLE::Release()
{
    LONG left = InterlockedDecrement(&refs_);
    if (left != 0)
        return static_cast<ULONG>(left);
    // The owner's session may have ended and let go of it already (session_gone).
    if (auto* owner = static_cast<OB_SESSION_OBJECT*>(
            InterlockedExchangePointer(reinterpret_cast<void* volatile*>(&owner_), nullptr))) {
        owner->remove_instance_handle(this);
        obthis* s = owner->session();
        owner->Release();
        if (instance_ && s)
            ob_clear_instance_ref(s, &instance_);
    }
    instance_ = nullptr;
    delete this;
    return 0;
}

bool OB_INSTANCE_HANDLE::session_gone()
{
    if (!add_ref_unless_gone())
        return false;
    const bool took = InterlockedExchangePointer(reinterpret_cast<void* volatile*>(&owner_), nullptr) != nullptr;
    if (took)
        instance_ = nullptr;
    Release();
    return took;
}

long __stdcall OB_INSTANCE_HANDLE::get_id() { return id_; }

void __stdcall OB_INSTANCE_HANDLE::set_id(long id) { id_ = id; }

OB_RTINST* __stdcall OB_INSTANCE_HANDLE::get_instance() { return instance_; }

// The destroy operation clears every slot that refers to the instance, this handle's among them.
long __stdcall OB_INSTANCE_HANDLE::notify_instance()
{
    OB_RTINST* instance = instance_;
    return instance ? instance->destroy(0, 0) : OB_E_FAIL;
}
