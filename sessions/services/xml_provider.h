/* The XML service provider: the binding of the platform's XML wrapper library, whose operations
 * the built-in XML functions and the grid engine's XML export call. A provider is made even when
 * the library cannot be loaded; its operations then answer 0. Part of the sessions layer's front
 * door (sessions/sessions.h); include that. */
#ifndef QW_SESSIONS_SERVICES_XML_PROVIDER_H
#define QW_SESSIONS_SERVICES_XML_PROVIDER_H

#include <windows.h>

#include "foundation/qwapi.h"

inline constexpr GUID IID_QwXMLServiceProvider = {0x7D49F221, 0xC7AF, 0x11D5, {0x95, 0x9B, 0x00, 0xB0, 0xD0, 0x24, 0x63, 0x1C}};

/* The provider's operations in their slot order (0 to 2 are IUnknown's); each forwards to the
 * library entry of the same name and answers its result, 0 when the entry is not bound. */
struct QwXMLServiceProvider : IUnknown {
    virtual long STDMETHODCALLTYPE CreateXMLDOMDocument(void** document) = 0;
    virtual long STDMETHODCALLTYPE CreateXMLSAXParser(void** parser) = 0;
    virtual long STDMETHODCALLTYPE CreateXMLTrace(void** trace) = 0;
    virtual long STDMETHODCALLTYPE ConvertNodeToDocument(void* node, void** out) = 0;
    virtual long STDMETHODCALLTYPE ConvertNodeToText(void* node, void** out) = 0;
    virtual long STDMETHODCALLTYPE ConvertNodeToElement(void* node, void** out) = 0;
    virtual long STDMETHODCALLTYPE ConvertNodeToAttr(void* node, void** out) = 0;
    virtual long STDMETHODCALLTYPE ConvertTextToNode(void* text, void** out) = 0;
    virtual long STDMETHODCALLTYPE ConvertElementToNode(void* element, void** out) = 0;
    virtual long STDMETHODCALLTYPE ConvertDocumentTypeToNode(void* type, void** out) = 0;
    virtual long STDMETHODCALLTYPE ConvertXMLDeclToNode(void* declaration, void** out) = 0;
    virtual long STDMETHODCALLTYPE ConvertProcessingInstructionToNode(void* instruction, void** out) = 0;
    virtual long STDMETHODCALLTYPE ConvertAttrToNode(void* attribute, void** out) = 0;
    virtual long STDMETHODCALLTYPE ConvertCommentToNode(void* comment, void** out) = 0;
    virtual long STDMETHODCALLTYPE ConvertCDATASectionToNode(void* section, void** out) = 0;
    virtual long STDMETHODCALLTYPE IsEncodingSupported(void* encoding, void* out) = 0;
    virtual long STDMETHODCALLTYPE GetSupportedEncodings(void* list, void* out) = 0;
    virtual long STDMETHODCALLTYPE StringToFileEncoded(void* text, void* file, void* encoding) = 0;
    virtual long STDMETHODCALLTYPE GetDefaultEncoding(void** encoding) = 0;
    virtual long STDMETHODCALLTYPE SetLocale(void* locale, void* out) = 0;
    virtual long STDMETHODCALLTYPE GetLocale(void* locale, void* out) = 0;
};

QW_EXTERN_C_BEGIN

/* Makes a provider (count 1) into *provider: 0, or E_OUTOFMEMORY with a null result. The wrapper
 * library "qwxerces90.dll" and its parser library are loaded by full path from the runtime's folder;
 * the last release frees it only when its DllCanUnloadNow agrees. */
long QWAPI QW_CreateXMLServiceProvider(QwXMLServiceProvider** provider);
/* Loads the platform's Java library from the runtime's folder and answers its QW_CreateJavaVM of the two arguments, or
 * E_FAIL when the library or the entry is missing. */
long QWAPI QW_CreateJavaVM(void* first, void* second);

QW_EXTERN_C_END

#endif
