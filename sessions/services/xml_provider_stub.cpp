// The XML service provider until the binding of the XML wrapper library is built: the provider the
// binding makes when the library cannot be loaded, whose every operation answers 0 (so no parser
// and no document can be had).
#include "sessions/services/xml_provider.h"

#include <new>

namespace {

class AbsentLibraryProvider final : public QwXMLServiceProvider {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (iid != IID_IUnknown)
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
    long STDMETHODCALLTYPE CreateXMLDOMDocument(void**) override { return 0; }
    long STDMETHODCALLTYPE CreateXMLSAXParser(void**) override { return 0; }
    long STDMETHODCALLTYPE CreateXMLTrace(void**) override { return 0; }
    long STDMETHODCALLTYPE ConvertNodeToDocument(void*, void**) override { return 0; }
    long STDMETHODCALLTYPE ConvertNodeToText(void*, void**) override { return 0; }
    long STDMETHODCALLTYPE ConvertNodeToElement(void*, void**) override { return 0; }
    long STDMETHODCALLTYPE ConvertNodeToAttr(void*, void**) override { return 0; }
    long STDMETHODCALLTYPE ConvertTextToNode(void*, void**) override { return 0; }
    long STDMETHODCALLTYPE ConvertElementToNode(void*, void**) override { return 0; }
    long STDMETHODCALLTYPE ConvertDocumentTypeToNode(void*, void**) override { return 0; }
    long STDMETHODCALLTYPE ConvertXMLDeclToNode(void*, void**) override { return 0; }
    long STDMETHODCALLTYPE ConvertProcessingInstructionToNode(void*, void**) override { return 0; }
    long STDMETHODCALLTYPE ConvertAttrToNode(void*, void**) override { return 0; }
    long STDMETHODCALLTYPE ConvertCommentToNode(void*, void**) override { return 0; }
    long STDMETHODCALLTYPE ConvertCDATASectionToNode(void*, void**) override { return 0; }
    long STDMETHODCALLTYPE IsEncodingSupported(void*, void*) override { return 0; }
    long STDMETHODCALLTYPE GetSupportedEncodings(void*, void*) override { return 0; }
    long STDMETHODCALLTYPE StringToFileEncoded(void*, void*, void*) override { return 0; }
    long STDMETHODCALLTYPE GetDefaultEncoding(void**) override { return 0; }
    long STDMETHODCALLTYPE SetLocale(void*, void*) override { return 0; }
    long STDMETHODCALLTYPE GetLocale(void*, void*) override { return 0; }

private:
    LONG count_ = 1;
};

}  // namespace

extern "C" long QWAPI QW_CreateXMLServiceProvider(QwXMLServiceProvider** provider)
{
    if (!provider)
        return E_POINTER;
    *provider = new (std::nothrow) AbsentLibraryProvider();
    return *provider ? 0 : E_OUTOFMEMORY;
}
