// A generator library for the component tests: its factory makes a generator for any class id,
// whose description is the class id's text after "Test generator ".
#include <string.h>

#include <string>

#include "sessions/component/component.h"

namespace {

// Made by Factory with a count of 1, which belongs to the caller. It keeps its own copy of the
// class id, so the caller's id may go once the constructor returns.
class Generator final : public QWIGenerator {
public:
    explicit Generator(const QWCLSID& id) : id_(id) {}
    QWRESULT QWAPI QueryInterface(const QWIID* id, void** out) override
    {
        // The two ids known here get the same pointer; for another id `out` is left as it was.
        if (!QWUtil_IsEqualQWIID(id, &QWIID_QWIGenerator) && !QWUtil_IsEqualQWIID(id, &QWIID_QWIUnknown))
            return QWRESULT_FAIL;
        // The reference handed out is the caller's to release.
        AddRef();
        *out = this;
        return QWRESULT_OK;
    }
    unsigned long QWAPI AddRef() override { return ++count_; }
    unsigned long QWAPI Release() override
    {
        unsigned long left = --count_;
        if (!left)
            delete this;
        return left;
    }
    QWRESULT QWAPI Generate(QWIUnknown*) override { return QWRESULT_OK; }
    QWRESULT QWAPI GetDescription(QWIString** out) override
    {
        QWIString* id_text = nullptr;
        const char* text = nullptr;
        if (QWUtil_StringForQWCLSID(&id_, &id_text) < 0)
            return QWRESULT_FAIL;
        // `text` is read while id_text is still held; the description copies it before the release
        // below.
        id_text->GetText(&text);
        const std::string description = std::string("Test generator ") + text;
        id_text->Release();
        return CreateQWIString(description.c_str(), out);
    }

private:
    // Private, so a generator can only go through Release.
    ~Generator() = default;
    QWCLSID id_;
    unsigned long count_ = 1;
};

// Hands out generators that do not refer back to it, so it may be released before them.
class Factory final : public QWIGeneratorFactory {
public:
    QWRESULT QWAPI QueryInterface(const QWIID*, void**) override { return QWRESULT_FAIL; }
    unsigned long QWAPI AddRef() override { return ++count_; }
    unsigned long QWAPI Release() override
    {
        unsigned long left = --count_;
        if (!left)
            delete this;
        return left;
    }
    QWRESULT QWAPI CreateGenerator(const QWCLSID* id, QWIGenerator** out) override
    {
        // A null argument fails before anything is made.
        if (!id || !out)
            return QWRESULT_FAIL;
        *out = new Generator(*id);
        return QWRESULT_OK;
    }

private:
    unsigned long count_ = 1;
};

}  // namespace

// The exported entry of the library: the caller receives a factory with one reference of its own.
extern "C" __declspec(dllexport) QWRESULT QWAPI CreateQWIGeneratorFactory(QWIGeneratorFactory** out)
{
    if (!out)
        return QWRESULT_FAIL;
    *out = new Factory();
    return QWRESULT_OK;
}
