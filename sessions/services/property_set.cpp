// Property sets: named texts in one string dictionary and their notes in another; and the object
// factory through which an outside library makes the runtime's own value objects.
#include "sessions/services/service_base.h"

#include <cstdio>

namespace qw::services {
namespace {

// Pairs two string dictionaries under the same names, with the values dictionary deciding which
// names exist. A note can be read or set only for a name that has a value, and removing a value
// takes its note along. Integers have no storage of their own: they become decimal text and pass
// through the same Set and Get. The constructor makes both dictionaries but cannot report failure,
// so the exported creator asks made() before handing the object out. The second class merely
// forwards to the runtime's creation functions.
class PropertySet final : public ServiceBase<PropertySet, QwPropertySet, IID_QwPropertySet> {
public:
    bool made() const { return values_ && notes_; }
    PropertySet()
    {
        if (FAILED(CreateStringDictionaryWithFlags(1, 8, &values_)))
            values_ = nullptr;
        if (FAILED(CreateStringDictionaryWithFlags(1, 8, &notes_)))
            notes_ = nullptr;
    }
    ~PropertySet()
    {
        if (values_)
            values_->Release();
        if (notes_)
            notes_->Release();
    }

    HRESULT __stdcall Get(StringValue* name, StringValue** value) override
    {
        if (!value)
            return E_POINTER;
        *value = nullptr;
        IUnknown* found = nullptr;
        const HRESULT r = values_->Lookup(name, &found);
        *value = static_cast<StringValue*>(found);
        return r;
    }
    HRESULT __stdcall Set(StringValue* name, StringValue* value) override { return values_->Insert(name, value); }
    HRESULT __stdcall Remove(StringValue* name) override
    {
        const HRESULT r = values_->Remove(name);
        // The note goes only once the value is gone; its result is ignored because a name may have
        // no note.
        if (SUCCEEDED(r))
            notes_->Remove(name);
        return r;
    }
    HRESULT __stdcall Enumerate(ValueEnumerator** values) override { return values_->GetValueEnumerator(values); }
    HRESULT __stdcall GetInteger(StringValue* name, long* value) override
    {
        if (!value)
            return E_POINTER;
        *value = 0;
        StringValue* text = nullptr;
        const HRESULT r = Get(name, &text);
        if (FAILED(r))
            return r;
        const bool ok = whole_number(text_of(text), value);
        if (text)
            text->Release();
        // A failed conversion puts the output back to 0, whatever the helper left there.
        if (!ok) {
            *value = 0;
            return E_FAIL;
        }
        return S_OK;
    }
    HRESULT __stdcall SetInteger(StringValue* name, long value) override
    {
        // The longest 32-bit value, "-2147483648", takes 11 characters and the terminator.
        char digits[16];
        snprintf(digits, sizeof digits, "%ld", value);
        StringValue* text = string_of(digits);
        if (!text)
            return E_OUTOFMEMORY;
        const HRESULT r = Set(name, text);
        text->Release();
        return r;
    }
    HRESULT __stdcall GetNote(StringValue* name, StringValue** note) override
    {
        if (!note)
            return E_POINTER;
        *note = nullptr;
        IUnknown* found = nullptr;
        const HRESULT exists = values_->Lookup(name, &found);
        if (FAILED(exists))
            return exists;
        // The lookup served only to prove that the name exists, so the reference it gave is
        // dropped at once.
        if (found)
            found->Release();
        IUnknown* stored = nullptr;
        if (SUCCEEDED(notes_->Lookup(name, &stored)) && stored) {
            *note = static_cast<StringValue*>(stored);
            return S_OK;
        }
        // A name with a value but no note succeeds with an empty text, so failure is left for
        // unknown names and lack of memory.
        return (*note = string_of("")) ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT __stdcall SetNote(StringValue* name, StringValue* note) override
    {
        IUnknown* found = nullptr;
        const HRESULT exists = values_->Lookup(name, &found);
        if (FAILED(exists))
            return exists;
        if (found)
            found->Release();
        return notes_->Insert(name, note);
    }

private:
    StringDictionary* values_ = nullptr;
    StringDictionary* notes_ = nullptr;
};

class ObjectFactory final : public ServiceBase<ObjectFactory, QwObjectFactory, IID_QwObjectFactory> {
public:
    HRESULT __stdcall CreateString(const char* text, StringValue** string) override { return ::CreateString(text, string); }
    HRESULT __stdcall CreateList(ListValue** list) override { return ::CreateList(list); }
};

}  // namespace
}  // namespace qw::services

long QWAPI QW_CreatePropertySet(QwPropertySet** set)
{
    using namespace qw::services;
    auto* object = new (std::nothrow) PropertySet;
    // Either dictionary may be missing here, which is why the destructor tests each for null.
    if (object && !object->made()) {
        object->Release();
        object = nullptr;
    }
    return hand_out<PropertySet, QwPropertySet>(object, set);
}

long QWAPI QW_CreateQWObjectFactory(QwObjectFactory** factory)
{
    using namespace qw::services;
    return hand_out<ObjectFactory, QwObjectFactory>(new (std::nothrow) ObjectFactory, factory);
}
