// The common part of the service objects: the interlocked count, QueryInterface over IUnknown and
// the object's own interface id, and allocation on the process heap without exceptions, so that
// any of the three libraries may release them. Internal to sessions/services.
#ifndef QW_SESSIONS_SERVICES_SERVICE_BASE_H
#define QW_SESSIONS_SERVICES_SERVICE_BASE_H

#include <cerrno>
#include <cstdlib>
#include <new>

#include "sessions/services/service_objects.h"

namespace qw::services {

// Derived is the final class, destroyed by the last Release.
template <class Derived, class Interface, const GUID& Id>
class ServiceBase : public Interface {
public:
    HRESULT __stdcall QueryInterface(REFIID iid, void** out) override
    {
        if (out == nullptr)
            return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, Id)) {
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
        const LONG left = InterlockedDecrement(&refs_);
        if (left == 0)
            delete static_cast<Derived*>(this);
        return static_cast<ULONG>(left);
    }

    static void* operator new(size_t size, const std::nothrow_t&) noexcept { return QwHeap_malloc(size); }
    static void operator delete(void* block) noexcept { QwHeap_free(block); }

protected:
    ServiceBase() = default;
    ~ServiceBase() = default;

private:
    LONG refs_ = 1;
};

// Hands a new object out, or E_OUTOFMEMORY with a null output.
template <class Object, class Interface>
long hand_out(Object* object, Interface** out)
{
    if (out == nullptr) {
        if (object)
            object->Release();
        return E_POINTER;
    }
    *out = object;
    return object ? S_OK : E_OUTOFMEMORY;
}

// The text of a string value object ("" for none).
inline const char* text_of(StringValue* value)
{
    const char* text = nullptr;
    if (value == nullptr || FAILED(value->GetText(&text)) || text == nullptr)
        return "";
    return text;
}

// A new string value object of the text; null when memory runs out.
inline StringValue* string_of(const char* text)
{
    StringValue* value = nullptr;
    if (FAILED(::CreateString(text ? text : "", &value)))
        return nullptr;
    return value;
}

// A base-10 number that takes the whole text.
inline bool whole_number(const char* text, long* value)
{
    if (!text || !*text)
        return false;
    char* end = nullptr;
    errno = 0;
    const long v = strtol(text, &end, 10);
    if (errno != 0 || *end != 0)
        return false;
    *value = v;
    return true;
}

}  // namespace qw::services

#endif
