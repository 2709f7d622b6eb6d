// The common part of every value object: the interlocked reference count, QueryInterface over
// IUnknown and the object's own interface, and allocation on the process heap (QwHeap) without
// exceptions. Also the helpers the value files share: text copies and snapshot enumerators.
// Internal to values/; relies on value_objects.h and the foundation heap.
#ifndef QW_VALUES_VALUE_BASE_H
#define QW_VALUES_VALUE_BASE_H

#include <new>

#include "values/value_objects.h"

namespace qwv {

template <class Interface>
struct InterfaceId;
template <>
struct InterfaceId<StringValue> {
    static constexpr const GUID& value = IID_QwStringValue;
};
template <>
struct InterfaceId<BlobValue> {
    static constexpr const GUID& value = IID_QwBlobValue;
};
template <>
struct InterfaceId<ListValue> {
    static constexpr const GUID& value = IID_QwListValue;
};
template <>
struct InterfaceId<StringDictionary> {
    static constexpr const GUID& value = IID_QwStringDictionary;
};
template <>
struct InterfaceId<ValueEnumerator> {
    static constexpr const GUID& value = IID_QwValueEnumerator;
};
template <>
struct InterfaceId<DateTimeValue> {
    static constexpr const GUID& value = IID_QwDateTimeValue;
};
template <>
struct InterfaceId<DecimalValue> {
    static constexpr const GUID& value = IID_QwDecimalValue;
};

// Derived is the final implementation class; it is destroyed by the last Release.
template <class Derived, class Interface>
class ValueBase : public Interface {
public:
    HRESULT __stdcall QueryInterface(REFIID iid, void** out) override
    {
        if (out == nullptr)
            return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, InterfaceId<Interface>::value)) {
            *out = static_cast<Interface*>(this);
            this->AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG __stdcall AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
    ULONG __stdcall Release() override
    {
        LONG left = InterlockedDecrement(&refs_);
        if (left == 0)
            delete static_cast<Derived*>(this);
        return static_cast<ULONG>(left);
    }

    static void* operator new(size_t size, const std::nothrow_t&) noexcept { return QwHeap_malloc(size); }
    static void operator delete(void* block) noexcept { QwHeap_free(block); }

protected:
    ValueBase() = default;
    ~ValueBase() = default;

private:
    LONG refs_ = 1;
};

// Hands a new object out through *out, or answers E_OUTOFMEMORY with *out null.
template <class Interface, class Impl>
HRESULT hand_out(Impl* object, Interface** out)
{
    *out = object;
    return object != nullptr ? S_OK : E_OUTOFMEMORY;
}

// A NUL-terminated heap copy of n bytes of text; null when memory runs out.
char* copy_text(const char* text, size_t n);

// A new string object over n bytes of text (the object copies them).
HRESULT make_string(const char* text, size_t n, StringValue** out);

// The text of any string object ("" when it has none); false for a null object or a failure.
bool text_of(StringValue* s, const char*& text);

// A new enumerator over a copy of the items (each gets a reference; null items stay null).
HRESULT make_enumerator(IUnknown* const* items, long count, ValueEnumerator** out);

inline void release(IUnknown* p)
{
    if (p != nullptr)
        p->Release();
}

inline void add_ref(IUnknown* p)
{
    if (p != nullptr)
        p->AddRef();
}

}  // namespace qwv

#endif
