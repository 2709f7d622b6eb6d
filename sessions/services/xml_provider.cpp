// The XML service provider: the binding of the platform's XML wrapper library, loaded by full path
// from the runtime's folder with the parser library it is built on, its entries bound in a fixed
// order and each provider operation forwarding to one. A provider is made even without the
// library; every operation then answers 0. The Java entry loads the platform's Java library the same way.
// Relies on the object factory of the service objects.
#include "sessions/services/xml_provider.h"

#include <cstring>
#include <new>

#include "foundation/foundation.h"
#include "foundation/companions.h"
#include "sessions/services/service_objects.h"

namespace qw::services {
namespace {

constexpr char kParserLibrary[] = "xerces-c_2_1_0.dll";
constexpr char kWrapperLibrary[] = "qwxerces90.dll";

// The library's entries in binding order.
enum Entry {
    kCanUnloadNow,
    kCreateDocument,
    kCreateParser,
    kCreateTrace,
    kSetObjectFactory,
    kNodeToDocument,
    kNodeToText,
    kNodeToElement,
    kNodeToAttr,
    kTextToNode,
    kElementToNode,
    kDocumentTypeToNode,
    kDeclToNode,
    kInstructionToNode,
    kAttrToNode,
    kCommentToNode,
    kSectionToNode,
    kIsEncodingSupported,
    kGetSupportedEncodings,
    kStringToFileEncoded,
    kGetDefaultEncoding,
    kSetLocale,
    kGetLocale,
    kEntryCount
};
constexpr const char* kEntryNames[kEntryCount] = {
    "DllCanUnloadNow",
    "QW_CreateXMLDOMDocument",
    "QW_CreateXMLSAXParser",
    "QW_CreateXMLTrace",
    "QW_SetObjectFactory",
    "QW_ConvertNodeToDocument",
    "QW_ConvertNodeToText",
    "QW_ConvertNodeToElement",
    "QW_ConvertNodeToAttr",
    "QW_ConvertTextToNode",
    "QW_ConvertElementToNode",
    "QW_ConvertDocumentTypeToNode",
    "QW_ConvertXMLDeclToNode",
    "QW_ConvertProcessingInstructionToNode",
    "QW_ConvertAttrToNode",
    "QW_ConvertCommentToNode",
    "QW_ConvertCDATASectionToNode",
    "QW_IsEncodingSupported",
    "QW_GetSupportedEncodings",
    "QW_StringToFileEncoded",
    "QW_GetDefaultEncoding",
    "QW_SetLocale",
    "QW_GetLocale",
};

using Entry0 = long(__stdcall*)();
using Entry1 = long(__stdcall*)(void*);
using Entry2 = long(__stdcall*)(void*, void*);
using Entry3 = long(__stdcall*)(void*, void*, void*);

// The parser library from the runtime's own folder, unless the process has that one already; the
// wrapper's own load reports what is missing.
void load_parser_library()
{
    if (!os_loaded_companion(kParserLibrary))
        os_open_companion(kParserLibrary);
}

class Provider final : public QwXMLServiceProvider {
public:
    Provider()
    {
        load_parser_library();
        module_ = os_open_companion(kWrapperLibrary);
        if (module_)
            for (int i = 0; i < kEntryCount; ++i)
                entries_[i] = reinterpret_cast<void*>(GetProcAddress(module_, kEntryNames[i]));
        if (entries_[kSetObjectFactory] && QW_CreateQWObjectFactory(&factory_) == 0 && factory_)
            reinterpret_cast<Entry1>(entries_[kSetObjectFactory])(factory_);
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (iid != IID_IUnknown && iid != IID_QwXMLServiceProvider)
            return E_NOINTERFACE;
        *out = this;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&count_)); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const LONG left = InterlockedDecrement(&count_);
        if (left == 0)
            delete this;
        return static_cast<ULONG>(left);
    }
    long STDMETHODCALLTYPE CreateXMLDOMDocument(void** document) override { return call(kCreateDocument, document); }
    long STDMETHODCALLTYPE CreateXMLSAXParser(void** parser) override { return call(kCreateParser, parser); }
    long STDMETHODCALLTYPE CreateXMLTrace(void** trace) override { return call(kCreateTrace, trace); }
    long STDMETHODCALLTYPE ConvertNodeToDocument(void* a, void** b) override { return call(kNodeToDocument, a, b); }
    long STDMETHODCALLTYPE ConvertNodeToText(void* a, void** b) override { return call(kNodeToText, a, b); }
    long STDMETHODCALLTYPE ConvertNodeToElement(void* a, void** b) override { return call(kNodeToElement, a, b); }
    long STDMETHODCALLTYPE ConvertNodeToAttr(void* a, void** b) override { return call(kNodeToAttr, a, b); }
    long STDMETHODCALLTYPE ConvertTextToNode(void* a, void** b) override { return call(kTextToNode, a, b); }
    long STDMETHODCALLTYPE ConvertElementToNode(void* a, void** b) override { return call(kElementToNode, a, b); }
    long STDMETHODCALLTYPE ConvertDocumentTypeToNode(void* a, void** b) override
    {
        return call(kDocumentTypeToNode, a, b);
    }
    long STDMETHODCALLTYPE ConvertXMLDeclToNode(void* a, void** b) override { return call(kDeclToNode, a, b); }
    long STDMETHODCALLTYPE ConvertProcessingInstructionToNode(void* a, void** b) override
    {
        return call(kInstructionToNode, a, b);
    }
    long STDMETHODCALLTYPE ConvertAttrToNode(void* a, void** b) override { return call(kAttrToNode, a, b); }
    long STDMETHODCALLTYPE ConvertCommentToNode(void* a, void** b) override { return call(kCommentToNode, a, b); }
    long STDMETHODCALLTYPE ConvertCDATASectionToNode(void* a, void** b) override { return call(kSectionToNode, a, b); }
    long STDMETHODCALLTYPE IsEncodingSupported(void* a, void* b) override { return call(kIsEncodingSupported, a, b); }
    long STDMETHODCALLTYPE GetSupportedEncodings(void* a, void* b) override
    {
        return call(kGetSupportedEncodings, a, b);
    }
    long STDMETHODCALLTYPE StringToFileEncoded(void* a, void* b, void* c) override
    {
        return entries_[kStringToFileEncoded] ? reinterpret_cast<Entry3>(entries_[kStringToFileEncoded])(a, b, c) : 0;
    }
    long STDMETHODCALLTYPE GetDefaultEncoding(void** encoding) override { return call(kGetDefaultEncoding, encoding); }
    long STDMETHODCALLTYPE SetLocale(void* a, void* b) override { return call(kSetLocale, a, b); }
    long STDMETHODCALLTYPE GetLocale(void* a, void* b) override { return call(kGetLocale, a, b); }

private:
    // The library goes only when it answers that it may be unloaded.
    ~Provider()
    {
        if (module_) {
            const bool may_unload =
                entries_[kCanUnloadNow] && reinterpret_cast<Entry0>(entries_[kCanUnloadNow])() == S_OK;
            if (may_unload)
                FreeLibrary(module_);
        }
        module_ = nullptr;
        memset(entries_, 0, sizeof entries_);
        if (factory_)
            factory_->Release();
    }
    template <typename A>
    long call(Entry e, A a)
    {
        return entries_[e] ? reinterpret_cast<Entry1>(entries_[e])(reinterpret_cast<void*>(a)) : 0;
    }
    template <typename A, typename B>
    long call(Entry e, A a, B b)
    {
        return entries_[e] ? reinterpret_cast<Entry2>(entries_[e])(reinterpret_cast<void*>(a), reinterpret_cast<void*>(b))
                           : 0;
    }

    LONG count_ = 1;
    QwObjectFactory* factory_ = nullptr;
    HMODULE module_ = nullptr;
    void* entries_[kEntryCount] = {};
};

}  // namespace
}  // namespace qw::services

extern "C" long QWAPI QW_CreateXMLServiceProvider(QwXMLServiceProvider** provider)
{
    if (!provider)
        return E_POINTER;
    *provider = new (std::nothrow) qw::services::Provider();
    return *provider ? 0 : E_OUTOFMEMORY;
}

extern "C" long QWAPI QW_CreateJavaVM(void* first, void* second)
{
    char name[16] = "qw";
    strcat(name, "jvm");
    strcat(name, "90");
    strcat(name, ".dll");
    HMODULE module = os_loaded_companion(name);
    if (!module)
        module = os_open_companion(name);
    if (!module)
        return E_FAIL;
    auto entry = reinterpret_cast<long(__stdcall*)(void*, void*)>(
        reinterpret_cast<void*>(GetProcAddress(module, "QW_CreateJavaVM")));
    return entry ? entry(first, second) : E_FAIL;
}
