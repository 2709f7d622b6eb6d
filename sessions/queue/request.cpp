// The request base: reference count, sequence number and reply address.
#include "sessions/queue/request.h"

#include <string.h>

#include <new>

OB_REQUEST::OB_REQUEST() : sequence_(sh_get_next_sequence_number()) {}

OB_REQUEST::~OB_REQUEST() { QwHeap_free(reply_address_); }

// Finds no interface for any id, and clears the caller's pointer so that a failed query leaves
// nothing stale in it.
HRESULT __stdcall OB_REQUEST::QueryInterface(REFIID, void** out)
{
    if (out)
        *out = nullptr;
    return OB_E_NOINTERFACE;
}

ULONG __stdcall OB_REQUEST::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }

// The result is 0 whatever count remains. The first AddRef must come before the first Release:
// from a new object's count of 0 a Release goes to -1, which is not 0, so nothing is destroyed.
ULONG __stdcall OB_REQUEST::Release()
{
    if (InterlockedDecrement(&refs_) == 0)
        destroy();
    return 0;
}

void __stdcall OB_REQUEST::destroy() { delete this; }

long __stdcall OB_REQUEST::set_reply_address_text(const char* text)
{
    QWIID id;
    if (!qw::sessions::parse_id(text, &id))
        return OB_E_FAIL;
    set_reply_address(&id);
    return 0;
}

// The block is allocated on the first call and reused afterwards. If that allocation fails the
// address stays unset, and get_reply_address goes on answering zeros. A null id leaves the present
// address alone.
void __stdcall OB_REQUEST::set_reply_address(const QWIID* id)
{
    if (!id)
        return;
    if (!reply_address_)
        reply_address_ = static_cast<QWIID*>(QwHeap_malloc(sizeof(QWIID)));
    if (reply_address_)
        *reply_address_ = *id;
}

void __stdcall OB_REQUEST::get_reply_address(QWIID* id)
{
    if (!id)
        return;
    if (reply_address_)
        *id = *reply_address_;
    else
        memset(id, 0, sizeof *id);
}

void __stdcall OB_REQUEST::set_sequence_number(long number) { sequence_ = number; }

long __stdcall OB_REQUEST::get_sequence_number() { return sequence_; }

void __stdcall OB_REQUEST::notify_hook(obthis*) {}

namespace {

class OB_REPLY_REQUEST final : public OB_REQUEST {
public:
    // Replaces the number that the base constructor has just drawn from the process counter.
    explicit OB_REPLY_REQUEST(long sequence) { set_sequence_number(sequence); }
    long __stdcall execute(obthis*) override { return 0; }
    long __stdcall abort(obthis*) override { return 0; }
    long __stdcall cancel(obthis*) override { return 0; }
    long __stdcall is_synchronous() override { return 0; }
    long __stdcall is_local() override { return 0; }
    long __stdcall is_reply() override { return 1; }
};

}  // namespace

OB_REQUEST* ob_reply_request_create(long sequence) { return new (std::nothrow) OB_REPLY_REQUEST(sequence); }
