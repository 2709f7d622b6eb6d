/* The DB control object: a reference-counted COM-style object that drivers and hosts exchange
 * with the runtime. It carries two string values, an attached interface, a kind (1, 2 or 3) with
 * the interface pointers and values of that kind. 40 bytes, fixed slot order. */
#include <string.h>
#include "database/dbi/internal.h"
#include "foundation/foundation.h"
#include "values/values.h"

namespace {

/* {9E025260-F401-11D1-AC3D-006097558E28} */
constexpr GUID kDBControlIID = {0x9E025260, 0xF401, 0x11D1, {0xAC, 0x3D, 0x00, 0x60, 0x97, 0x55, 0x8E, 0x28}};

struct DBControl;

struct DBControlTable {
    HRESULT(WINAPI* QueryInterface)(DBControl*, REFIID, void**);
    ULONG(WINAPI* AddRef)(DBControl*);
    ULONG(WINAPI* Release)(DBControl*);
    HRESULT(WINAPI* GetAttached)(DBControl*, IUnknown**);
    HRESULT(WINAPI* SetAttached)(DBControl*, IUnknown*);
    HRESULT(WINAPI* GetKind)(DBControl*, long*);
    HRESULT(WINAPI* GetString1)(DBControl*, StringValue**);
    HRESULT(WINAPI* GetString2)(DBControl*, StringValue**);
    HRESULT(WINAPI* GetFirst)(DBControl*, IUnknown**);
    HRESULT(WINAPI* GetValue)(DBControl*, long*);
    HRESULT(WINAPI* GetSecond)(DBControl*, long*, IUnknown**, IUnknown**);
    HRESULT(WINAPI* MakeKind1)(DBControl*, IUnknown*);
    HRESULT(WINAPI* MakeKind2)(DBControl*, long);
    HRESULT(WINAPI* MakeKind3)(DBControl*, long, IUnknown*, IUnknown*);
};

#pragma pack(push, 1)
struct DBControl {
    const DBControlTable* table;
    StringValue* string1;
    StringValue* string2;
    IUnknown* attached;
    volatile LONG references;
    long kind;
    long value;
    IUnknown* first;
    IUnknown* second;
    long value2;
};
#pragma pack(pop)
static_assert(sizeof(DBControl) == 40, "DB control object");

template <class T>
void release(T*& p)
{
    if (p != nullptr)
        p->Release();
    p = nullptr;
}

template <class T>
T* with_reference(T* p)
{
    if (p != nullptr)
        p->AddRef();
    return p;
}

HRESULT WINAPI QueryInterface(DBControl* self, REFIID iid, void** out)
{
    if (out == nullptr)
        return E_INVALIDARG;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, kDBControlIID)) {
        *out = self;
        InterlockedIncrement(&self->references);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG WINAPI AddRef(DBControl* self)
{
    return static_cast<ULONG>(InterlockedIncrement(&self->references));
}

ULONG WINAPI Release(DBControl* self)
{
    LONG left = InterlockedDecrement(&self->references);
    if (left != 0)
        return static_cast<ULONG>(left);
    release(self->first);
    release(self->second);
    release(self->string1);
    release(self->string2);
    release(self->attached);
    QwHeap_free(self);
    return 0;
}

HRESULT WINAPI GetAttached(DBControl* self, IUnknown** out)
{
    if (out == nullptr) return E_INVALIDARG;
    *out = with_reference(self->attached);
    return S_OK;
}

HRESULT WINAPI SetAttached(DBControl* self, IUnknown* object)
{
    with_reference(object);
    release(self->attached);
    self->attached = object;
    return S_OK;
}

HRESULT WINAPI GetKind(DBControl* self, long* out)
{
    if (out == nullptr) return E_INVALIDARG;
    *out = self->kind;
    return S_OK;
}

HRESULT WINAPI GetString1(DBControl* self, StringValue** out)
{
    if (out == nullptr) return E_INVALIDARG;
    *out = with_reference(self->string1);
    return S_OK;
}

HRESULT WINAPI GetString2(DBControl* self, StringValue** out)
{
    if (out == nullptr) return E_INVALIDARG;
    *out = with_reference(self->string2);
    return S_OK;
}

HRESULT WINAPI GetFirst(DBControl* self, IUnknown** out)
{
    if (out == nullptr) return E_INVALIDARG;
    *out = with_reference(self->first);
    return S_OK;
}

HRESULT WINAPI GetValue(DBControl* self, long* out)
{
    if (out == nullptr) return E_INVALIDARG;
    *out = self->value;
    return S_OK;
}

HRESULT WINAPI GetSecond(DBControl* self, long* value, IUnknown** first, IUnknown** second)
{
    if (value == nullptr || first == nullptr || second == nullptr) return E_INVALIDARG;
    *value = self->value2;
    *first = with_reference(self->first);
    *second = with_reference(self->second);
    return S_OK;
}

HRESULT WINAPI MakeKind1(DBControl* self, IUnknown* first)
{
    if (first == nullptr) return E_INVALIDARG;
    with_reference(first);
    release(self->first);
    self->first = first;
    self->kind = 1;
    return S_OK;
}

HRESULT WINAPI MakeKind2(DBControl* self, long value)
{
    if (value == 0) return E_INVALIDARG;
    self->value = value;
    self->kind = 2;
    return S_OK;
}

HRESULT WINAPI MakeKind3(DBControl* self, long value, IUnknown* first, IUnknown* second)
{
    if (first == nullptr) return E_INVALIDARG;
    with_reference(first);
    with_reference(second);
    release(self->first);
    release(self->second);
    self->first = first;
    self->second = second;
    self->value2 = value;
    self->kind = 3;
    return S_OK;
}

constexpr DBControlTable kTable = {QueryInterface, AddRef,  Release,    GetAttached, SetAttached,
                                   GetKind,        GetString1, GetString2, GetFirst, GetValue,
                                   GetSecond,      MakeKind1, MakeKind2,  MakeKind3};

} // namespace

HRESULT QWAPI QW_CreateDBControl(long kind, const char* text1, const char* text2, void** object)
{
    if (object == nullptr)
        return E_INVALIDARG;
    *object = nullptr;
    auto* control = static_cast<DBControl*>(QwHeap_malloc(sizeof(DBControl)));
    if (control == nullptr)
        return E_OUTOFMEMORY;
    memset(control, 0, sizeof *control);
    control->table = &kTable;
    control->references = 1;
    control->kind = kind;
    if ((text1 != nullptr && FAILED(CreateString(text1, &control->string1))) ||
        (text2 != nullptr && FAILED(CreateString(text2, &control->string2)))) {
        Release(control);
        return E_OUTOFMEMORY;
    }
    *object = control;
    return S_OK;
}
