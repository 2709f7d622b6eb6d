// The read-only overlay of two registries: lookups answer from the first, else from the second;
// enumerations list the first's items, then the second's, through split indexes that remember
// where the first ran out.
#include "sessions/services/service_base.h"

namespace qw::services {
namespace {

// Presents two registries as one without copying anything: each request is passed on when it is
// made. Single values are asked of the first and, if that fails, of the second. Enumerations go
// through split(), which keeps the index where the first stopped answering, so a caller should
// count up from 0. Opening a key repeats the pairing one level down when both sides have it. The
// methods that would change something return E_NOTIMPL.
constexpr DWORD kNoSplit = 0xFFFFFFFF;

// Names are not compared between the two sides, so one present in both is enumerated twice, while
// a lookup by name gives the first's.
class DualRegistry final : public ServiceBase<DualRegistry, QwRegistry, IID_QwRegistry> {
public:
    // Takes its own reference on each side, given back in the destructor. Both pointers must be
    // non-null, which the exported creator checks beforehand.
    DualRegistry(QwRegistry* first, QwRegistry* second) : first_(first), second_(second)
    {
        first_->AddRef();
        second_->AddRef();
    }
    ~DualRegistry()
    {
        first_->Release();
        second_->Release();
    }

    HRESULT __stdcall CreateKey(StringValue*, REGSAM, QwRegistry** out) override
    {
        if (out)
            *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT __stdcall OpenKey(StringValue* name, REGSAM access, QwRegistry** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        QwRegistry* a = nullptr;
        QwRegistry* b = nullptr;
        const HRESULT first = first_->OpenKey(name, access, &a);
        // The result is dropped because b itself tells whether the second has the key; if neither
        // has it, the first's error is returned.
        second_->OpenKey(name, access, &b);
        if (a && b) {
            auto* both = new (std::nothrow) DualRegistry(a, b);
            // The new pair holds its own references, so these go whether or not it could be made.
            a->Release();
            b->Release();
            *out = both;
            return both ? S_OK : E_OUTOFMEMORY;
        }
        if (a || b) {
            *out = a ? a : b;
            return S_OK;
        }
        return first;
    }
    HRESULT __stdcall DeleteKey(StringValue*) override { return E_NOTIMPL; }
    HRESULT __stdcall EnumKey(DWORD index, StringValue** name) override
    {
        return split(key_split_, index, [&](QwRegistry* r, DWORD i) { return r->EnumKey(i, name); });
    }
    HRESULT __stdcall EnumStringValue(DWORD index, StringValue** name, StringValue** text) override
    {
        return split(value_split_, index, [&](QwRegistry* r, DWORD i) { return r->EnumStringValue(i, name, text); });
    }
    HRESULT __stdcall EnumValue(DWORD index, StringValue** name, DWORD* type, BYTE* data, DWORD* length) override
    {
        return split(value_split_, index,
                     [&](QwRegistry* r, DWORD i) { return r->EnumValue(i, name, type, data, length); });
    }
    HRESULT __stdcall SetString(StringValue*, StringValue*) override { return E_NOTIMPL; }
    HRESULT __stdcall SetInteger(StringValue*, long) override { return E_NOTIMPL; }
    HRESULT __stdcall SetValue(StringValue*, DWORD, const BYTE*, DWORD) override { return E_NOTIMPL; }
    HRESULT __stdcall GetString(StringValue* name, StringValue** text) override
    {
        const HRESULT r = first_->GetString(name, text);
        return SUCCEEDED(r) ? r : second_->GetString(name, text);
    }
    HRESULT __stdcall GetInteger(StringValue* name, long* value) override
    {
        const HRESULT r = first_->GetInteger(name, value);
        return SUCCEEDED(r) ? r : second_->GetInteger(name, value);
    }
    HRESULT __stdcall GetValue(StringValue* name, DWORD* type, BYTE* data, DWORD* length) override
    {
        const HRESULT r = first_->GetValue(name, type, data, length);
        return SUCCEEDED(r) ? r : second_->GetValue(name, type, data, length);
    }
    HRESULT __stdcall DeleteValue(StringValue*) override { return E_NOTIMPL; }

private:
    // Below the split the first registry answers; at or past it the second, from index - split.
    template <class Call>
    HRESULT split(DWORD& split_index, DWORD index, Call call)
    {
        // With three items in the first, index 3 fails there, the split becomes 3 and the second
        // is asked for index 0; index 4 then goes straight to the second as 1.
        if (index < split_index) {
            const HRESULT r = call(first_, index);
            if (SUCCEEDED(r))
                return r;
            split_index = index;
        }
        return call(second_, index - split_index);
    }

    QwRegistry* first_;
    QwRegistry* second_;
    // Starts at the highest DWORD so that the first is asked until it fails.
    DWORD key_split_ = kNoSplit;
    DWORD value_split_ = kNoSplit;
};

}  // namespace
}  // namespace qw::services

long QWAPI QW_CreateDualRegistry(QwRegistry* first, QwRegistry* second, QwRegistry** registry)
{
    using namespace qw::services;
    if (!registry)
        return E_POINTER;
    *registry = nullptr;
    if (!first || !second)
        return E_POINTER;
    return hand_out<DualRegistry, QwRegistry>(new (std::nothrow) DualRegistry(first, second), registry);
}
