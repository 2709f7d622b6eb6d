// The request base: reference count, sequence number and reply address.
#include "sessions/queue/request.h"

#include <string.h>

OB_REQUEST::OB_REQUEST() : sequence_(sh_get_next_sequence_number()) {}

OB_REQUEST::~OB_REQUEST() { QwHeap_free(reply_address_); }

HRESULT __stdcall OB_REQUEST::QueryInterface(REFIID, void** out)
{
    if (out)
        *out = nullptr;
    return OB_E_NOINTERFACE;
}

ULONG __stdcall OB_REQUEST::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }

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
