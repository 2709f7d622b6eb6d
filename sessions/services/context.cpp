// Service contexts: a table from 16-byte service ids to counted service objects (17 chained
// buckets made at the first insertion, never grown; the hash is the exclusive or of the id's four
// 32-bit words), a list of attached objects, an optional parent whose services a lookup falls back
// to, and a critical section that callers sharing the context take through Lock and Unlock.
#include "sessions/services/context_services.h"
#include "sessions/services/service_base.h"

#include <cstring>

namespace qw::services {
namespace {

constexpr unsigned long kBuckets = 17;

struct Entry {
    Entry* next;
    GUID id;
    IUnknown* service;
};

unsigned long bucket_of(REFGUID id)
{
    unsigned long words[4];
    memcpy(words, &id, sizeof words);
    return (words[0] ^ words[1] ^ words[2] ^ words[3]) % kBuckets;
}

class Context final : public ServiceBase<Context, QwServiceContext, IID_QwServiceContext> {
public:
    explicit Context(QwServiceContext* parent) : parent_(parent)
    {
        if (parent_)
            parent_->AddRef();
        if (FAILED(::CreateList(&attached_)))
            attached_ = nullptr;
        InitializeCriticalSection(&lock_);
    }
    ~Context()
    {
        if (parent_)
            parent_->Release();
        Clear();
        DeleteCriticalSection(&lock_);
        if (attached_)
            attached_->Release();
        QwHeap_free(table_);
    }

    HRESULT __stdcall GetService(REFGUID id, IUnknown** service) override
    {
        if (service == nullptr)
            return E_POINTER;
        *service = nullptr;
        if (Entry* e = find(id)) {
            *service = e->service;
            if (*service)
                (*service)->AddRef();
            return S_OK;
        }
        return parent_ ? parent_->GetService(id, service) : E_FAIL;
    }
    HRESULT __stdcall SetService(REFGUID id, IUnknown* service) override
    {
        if (service)
            service->AddRef();
        if (Entry* e = find(id)) {
            if (e->service)
                e->service->Release();
            e->service = service;
            return S_OK;
        }
        if (!table_) {
            table_ = static_cast<Entry**>(QwHeap_malloc(kBuckets * sizeof(Entry*)));
            if (table_)
                memset(table_, 0, kBuckets * sizeof(Entry*));
        }
        auto* entry = table_ ? static_cast<Entry*>(QwHeap_malloc(sizeof(Entry))) : nullptr;
        if (!entry) {
            if (service)
                service->Release();
            return E_OUTOFMEMORY;
        }
        *entry = {nullptr, id, service};
        Entry** link = &table_[bucket_of(id)];
        while (*link)
            link = &(*link)->next;
        *link = entry;
        return S_OK;
    }
    HRESULT __stdcall RemoveService(REFGUID id) override
    {
        if (!table_)
            return E_FAIL;
        for (Entry** link = &table_[bucket_of(id)]; *link; link = &(*link)->next) {
            Entry* e = *link;
            if (IsEqualGUID(e->id, id)) {
                *link = e->next;
                if (e->service)
                    e->service->Release();
                QwHeap_free(e);
                return S_OK;
            }
        }
        return E_FAIL;
    }
    HRESULT __stdcall Clear() override
    {
        ValueEnumerator* items = nullptr;
        if (attached_ && SUCCEEDED(attached_->GetEnumerator(&items)) && items) {
            IUnknown* item = nullptr;
            while (items->Next(1, &item, nullptr) == S_OK) {
                if (item) {
                    static_cast<QwContextAttachment*>(item)->ContextCleared();
                    item->Release();
                }
                item = nullptr;
            }
            items->Release();
        }
        if (table_)
            for (unsigned long b = 0; b < kBuckets; ++b)
                while (Entry* e = table_[b]) {
                    table_[b] = e->next;
                    if (e->service)
                        e->service->Release();
                    QwHeap_free(e);
                }
        return S_OK;
    }
    HRESULT __stdcall Attach(IUnknown* object) override { return attached_ ? attached_->Add(object) : E_POINTER; }
    HRESULT __stdcall Detach(IUnknown* object) override { return attached_ ? attached_->Remove(object) : E_POINTER; }
    HRESULT __stdcall Lock() override
    {
        EnterCriticalSection(&lock_);
        return S_OK;
    }
    HRESULT __stdcall Unlock() override
    {
        LeaveCriticalSection(&lock_);
        return S_OK;
    }
    HRESULT __stdcall GetParent(QwServiceContext** parent) override
    {
        if (parent == nullptr)
            return E_POINTER;
        *parent = parent_;
        if (!parent_)
            return E_FAIL;
        parent_->AddRef();
        return S_OK;
    }

private:
    Entry* find(REFGUID id) const
    {
        if (!table_)
            return nullptr;
        for (Entry* e = table_[bucket_of(id)]; e; e = e->next)
            if (IsEqualGUID(e->id, id))
                return e;
        return nullptr;
    }

    QwServiceContext* parent_;
    Entry** table_ = nullptr;
    ListValue* attached_ = nullptr;
    CRITICAL_SECTION lock_;
};

}  // namespace
}  // namespace qw::services

long QWAPI QW_CreateContext(void** context)
{
    return QW_CreateNestedContext(nullptr, reinterpret_cast<QwServiceContext**>(context));
}

long QWAPI QW_CreateNestedContext(QwServiceContext* parent, QwServiceContext** context)
{
    using namespace qw::services;
    return hand_out<Context, QwServiceContext>(new (std::nothrow) Context(parent), context);
}
