// The client side of the ORB client library: completion codes raised as typed CORBA exceptions,
// ORB memory for holders and stubs, and the steps that every stub operation shares.
#include <string.h>
#include "remote/corba.h"

namespace qw::remote {

ZOR_ORB_TABLE* orb_entries()
{
    ZOR_ORB_TABLE* table = nullptr;
    if (GetOrbTable(&table, 0) != 0 || !table)
        throw CORBA::INITIALIZE();
    return table;
}

namespace CORBA {

void raise_code(long code)
{
    switch (code) {
    case 0:
        return;
#define QW_CORBA_RAISE(number, id) \
    case number:                   \
        throw id();
        QW_CORBA_SYSTEM_EXCEPTIONS(QW_CORBA_RAISE)
#undef QW_CORBA_RAISE
    default:
        throw UNKNOWN();
    }
}

const char* system_exception_name(long code)
{
    switch (code) {
    case 0:
        return nullptr;
#define QW_CORBA_NAME(number, id) \
    case number:                  \
        return "CORBA::" #id;
        QW_CORBA_SYSTEM_EXCEPTIONS(QW_CORBA_NAME)
#undef QW_CORBA_NAME
    default:
        return "CORBA::UNKNOWN";
    }
}

}  // namespace CORBA

void* orb_alloc(const ZorAllocSite* site, unsigned long size)
{
    ZOR_ORB_TABLE* t = orb_entries();
    void* memory = t->ZorMemory__alloc ? t->ZorMemory__alloc(site, size, 0) : nullptr;
    if (!memory)
        throw CORBA::NO_MEMORY();
    return memory;
}

namespace {
const ZorAllocSite kObjectSite = {0, "Object*", "orb_client_library", __LINE__};
const ZorAllocSite kOrbSite = {0, "ORB*", "orb_client_library", __LINE__};
}  // namespace

ObjectHolder* ObjectHolder::Make(ZorObjectRef* reference)
{
    void* memory;
    try {
        memory = orb_alloc(&kObjectSite, sizeof(ObjectHolder));
    } catch (...) {
        if (reference)
            orb_entries()->delete_ZorObjectRef(reference);
        throw;
    }
    ObjectHolder* holder = new (memory) ObjectHolder();
    holder->reference = reference;
    return holder;
}

void ObjectHolder::Release()
{
    Reset(nullptr);
    ZOR_ORB_TABLE* t = orb_entries();
    this->~ObjectHolder();
    t->ZorMemory__free(this, 1);
}

void ObjectHolder::Reset(ZorObjectRef* next)
{
    if (reference && reference != next)
        orb_entries()->delete_ZorObjectRef(reference);
    reference = next;
}

ZorObjectRef* ObjectHolder::Take()
{
    ZorObjectRef* r = reference;
    reference = nullptr;
    return r;
}

OrbHolder* OrbHolder::Make(long* code, int* argc, char** argv)
{
    OrbHolder* holder = new (orb_alloc(&kOrbSite, sizeof(OrbHolder))) OrbHolder();
    long status = -1;
    holder->orb = orb_entries()->new_ZorORB(&status, argc, argv);
    if (code)
        *code = status;
    if (status != 0) {
        holder->Release();
        CORBA::raise_code(status);
    }
    return holder;
}

void OrbHolder::Release()
{
    ZOR_ORB_TABLE* t = orb_entries();
    this->~OrbHolder();
    t->ZorMemory__free(this, 1);
}

void StubBase::Destroy()
{
    ZOR_ORB_TABLE* t = orb_entries();
    ZorObjectRef* r = reference;
    void* memory = memory_;
    reference = nullptr;
    this->~StubBase();
    if (r)
        t->delete_ZorObjectRef(r);
    t->ZorMemory__free(memory, 1);
}

ZorStream* open_call(ZorObjectRef* target, const char* operation)
{
    long code = 0;
    ZorStream* stream = orb_entries()->new_ZorStream(&code, target, 0, operation);
    if (code != 0 && stream)
        stream->ops->finish(stream);
    CORBA::raise_code(code);
    if (!stream)
        throw CORBA::INV_OBJREF();
    return stream;
}

void settle_unknown_user_exception(ZorStream* stream, const char* unknown_text)
{
    if (stream->status != ZOR_USER_EXCEPTION)
        return;
    stream->status = 0;
    char* id = nullptr;
    unsigned long length = 0;
    stream->ops->read_string(stream, &id, &length);
    ZOR_ORB_TABLE* t = orb_entries();
    t->ZorORB_log(unknown_text, id ? id : "");
    if (id)
        t->ZorMemory__free(id, 1);
    stream->status = ZOR_UNKNOWN;
}

void finish_call(ZorStream* stream)
{
    long status = stream->status;
    stream->ops->finish(stream);
    CORBA::raise_code(status);
}

}  // namespace qw::remote
