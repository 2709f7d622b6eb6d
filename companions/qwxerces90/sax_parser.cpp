// The SAX parser of the XML companion: each parse runs a Xerces-C SAX parser set from the
// validation scheme and the three option flags (namespaces, schema, schema full checking), which
// are Xerces-C's own settings of those names. The first error, fatal or of validity, ends the parse
// and is kept with its message, the system identifier of the entity it lies in (the document's
// name as the script gave it) and its line and column.
//
// What a document may make the parser read besides itself is what the application asked for: the
// external DTD subset when the document is validated (scheme 1, or 2 with a DOCTYPE), the schemas
// it names when the schema flag is on, and external entities, general and parameter, only with
// scheme 1, where a validating parser must read them. Anything else reads as empty, so an entity
// naming a local file brings nothing of it into the document or its error text. Entity expansions
// are counted and a document that makes too many fails (an expansion bomb ends there); what the
// parser holds at once is capped (a large entity expanded into an attribute value again and again
// ends there), and a file is read as a stream through the parser's buffers, so a large document
// needs no more memory than a small one. Texts come in as string value objects read through their own interface,
// in the process's code page; messages go out in it. Relies on Xerces-C (initialised by library.cpp) and the
// companion interfaces of the parse built-ins.
#include "companions/qwxerces90/sax_parser.h"

#include <cstddef>
#include <new>
#include <string>

#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/MemoryManager.hpp>
#include <xercesc/parsers/SAXParser.hpp>
#include <xercesc/sax/DTDHandler.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLEntityResolver.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLResourceIdentifier.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "values/values.h"

namespace qw::xmlcompanion {

LONG g_live_objects = 0;

namespace {

namespace xc = XERCES_CPP_NAMESPACE;

constexpr long kParsed = 0, kFailed = 1;
constexpr long kParseErrorKind = 1;
constexpr long kNeverScheme = 0, kAlwaysScheme = 1, kAutoScheme = 2;
// Entity expansions one document may make: real documents stay far below it, and an expansion
// bomb reaches it within its first few levels.
constexpr XMLSize_t kEntityExpansionLimit = 64000;
// The memory one parse may hold at once: a streamed document of any size takes a few megabytes,
// its grammars little more.
constexpr XMLSize_t kParseMemoryCap = 64u << 20;

const char kOutOfMemory[] = "Not enough memory to parse the document.";
const char kTooMuchMemory[] = "The document needs more memory than a parse may take (64 MB).";
const char kNoText[] = "The document is not a text.";
const char kStopped[] = "The parser stopped on an unexpected error.";

std::string narrow(const XMLCh* text)
{
    if (!text || !*text)
        return {};
    const int n = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1)
        return {};
    std::string out(static_cast<size_t>(n - 1), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, -1, out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring widen(const std::string& text)
{
    if (text.empty())
        return {};
    const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

// The text of a string value object, or false when it is none.
bool text_of(void* value, std::string* text)
{
    auto* string = static_cast<StringValue*>(value);
    const char* bytes = nullptr;
    long length = 0;
    if (!string || FAILED(string->GetText(&bytes)) || FAILED(string->GetLength(&length)) || !bytes || length < 0)
        return false;
    text->assign(bytes, static_cast<size_t>(length));
    return true;
}

long position(XMLFileLoc at) { return at > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<long>(at); }

// The base of the library's objects: one reference count, counted among the live objects.
template <class Interface>
class Counted : public Interface {
public:
    Counted() { InterlockedIncrement(&g_live_objects); }
    virtual ~Counted() { InterlockedDecrement(&g_live_objects); }
    Counted(const Counted&) = delete;
    Counted& operator=(const Counted&) = delete;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (iid != IID_IUnknown)
            return E_NOINTERFACE;
        *out = static_cast<Interface*>(this);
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

private:
    LONG count_ = 1;
};

// The memory of one parse: every block the parser and its input take, counted while it lives; a
// block that would take the parse past the cap is refused as memory running out, which ends the
// parse.
class CappedMemory final : public xc::MemoryManager {
public:
    xc::MemoryManager* getExceptionMemoryManager() override { return xc::XMLPlatformUtils::fgMemoryManager; }
    void* allocate(XMLSize_t size) override
    {
        if (size > kParseMemoryCap - held_) {
            refused_ = true;
            throw xc::OutOfMemoryException();
        }
        auto* block = static_cast<unsigned char*>(::operator new(kHeader + size, std::nothrow));
        if (!block)
            throw xc::OutOfMemoryException();
        *reinterpret_cast<XMLSize_t*>(block) = size;
        held_ += size;
        return block + kHeader;
    }
    void deallocate(void* p) override
    {
        if (!p)
            return;
        unsigned char* block = static_cast<unsigned char*>(p) - kHeader;
        held_ -= *reinterpret_cast<XMLSize_t*>(block);
        ::operator delete(block);
    }
    bool refused() const { return refused_; }

private:
    static constexpr size_t kHeader = alignof(std::max_align_t);  // the block's size, keeping the alignment
    XMLSize_t held_ = 0;
    bool refused_ = false;
};

// A parse's error: the parser's message, the system identifier of its entity (empty for a text)
// and its position (none for a file that could not be opened).
struct Failure {
    bool failed = false;
    std::string message, system_id;
    long line = 0, column = 0;
};

class ErrorInfo final : public Counted<QwXMLErrorInfo> {
public:
    explicit ErrorInfo(Failure failure) : failure_(std::move(failure)) {}
    long STDMETHODCALLTYPE GetKind(long* kind) override { return number(kind, kParseErrorKind); }
    long STDMETHODCALLTYPE GetErrorMessage(const char** text) override { return give(text, failure_.message); }
    long STDMETHODCALLTYPE GetSystemId(const char** text) override { return give(text, failure_.system_id); }
    long STDMETHODCALLTYPE GetLine(long* line) override { return number(line, failure_.line); }
    long STDMETHODCALLTYPE GetColumn(long* column) override { return number(column, failure_.column); }

private:
    static long give(const char** out, const std::string& text)
    {
        if (!out)
            return E_POINTER;
        *out = text.empty() ? nullptr : text.c_str();
        return text.empty() ? E_FAIL : S_OK;
    }
    static long number(long* out, long value)
    {
        if (!out)
            return E_POINTER;
        *out = value;
        return value > 0 ? S_OK : E_FAIL;
    }
    Failure failure_;
};

// The plain default handler of the parse built-ins: their parse checks the document and delivers
// nothing.
class DefaultHandler final : public Counted<IUnknown> {};

// Thrown by the error handler to end the parse at its first error.
struct Stop {};

class FirstError final : public xc::ErrorHandler {
public:
    explicit FirstError(Failure* failure) : failure_(failure) {}
    void warning(const xc::SAXParseException&) override {}
    void error(const xc::SAXParseException& e) override { stop(e); }
    void fatalError(const xc::SAXParseException& e) override { stop(e); }
    void resetErrors() override {}

private:
    [[noreturn]] void stop(const xc::SAXParseException& e)
    {
        failure_->failed = true;
        failure_->message = narrow(e.getMessage());
        failure_->system_id = narrow(e.getSystemId());
        failure_->line = position(e.getLineNumber());
        failure_->column = failure_->line > 0 ? position(e.getColumnNumber()) : 0;
        throw Stop{};
    }
    Failure* failure_;
};

// The Xerces-C parser of one parse, which answers for a document's external resources itself. The
// scanner asks for the external DTD subset as it asks for an external entity: right after the
// DOCTYPE (without an internal subset) or after the internal subset's end, which the parser is
// told of while it has a DTD handler, the next request is the subset.
class Reader final : public xc::SAXParser, public xc::XMLEntityResolver, public xc::DTDHandler {
public:
    Reader(long scheme, xc::MemoryManager* memory)
        : xc::SAXParser(nullptr, memory), scheme_(scheme), memory_(memory)
    {
        setXMLEntityResolver(this);
        setDTDHandler(this);
    }

    void notationDecl(const XMLCh* const, const XMLCh* const, const XMLCh* const) override {}
    void unparsedEntityDecl(const XMLCh* const, const XMLCh* const, const XMLCh* const,
                            const XMLCh* const) override
    {
    }
    void resetDocType() override {}

    void doctypeDecl(const xc::DTDElementDecl& root, const XMLCh* const public_id, const XMLCh* const system_id,
                     const bool has_internal, const bool has_external) override
    {
        xc::SAXParser::doctypeDecl(root, public_id, system_id, has_internal, has_external);
        has_subset_ = has_external;
        subset_next_ = has_external && !has_internal;
    }
    void endIntSubset() override
    {
        xc::SAXParser::endIntSubset();
        subset_next_ = has_subset_;
    }

    xc::InputSource* resolveEntity(xc::XMLResourceIdentifier* resource) override
    {
        bool read = false;
        switch (resource->getResourceIdentifierType()) {
        case xc::XMLResourceIdentifier::SchemaGrammar:
        case xc::XMLResourceIdentifier::SchemaImport:
        case xc::XMLResourceIdentifier::SchemaInclude:
        case xc::XMLResourceIdentifier::SchemaRedefine:
            read = true;  // asked for only with the schema flag on
            break;
        case xc::XMLResourceIdentifier::ExternalEntity:
            if (subset_next_) {
                subset_next_ = false;
                read = scheme_ != kNeverScheme;
            } else {
                read = scheme_ == kAlwaysScheme;
            }
            break;
        default:
            break;
        }
        if (read)
            return nullptr;  // the parser's own resolution: a local file (it has no network access)
        static const XMLByte kNothing = 0;
        return new (memory_) xc::MemBufInputSource(&kNothing, 0, resource->getSystemId(), false, memory_);
    }

private:
    long scheme_;
    xc::MemoryManager* memory_;
    bool has_subset_ = false, subset_next_ = false;
};

class SaxParser final : public Counted<QwXMLSAXParser> {
public:
    long STDMETHODCALLTYPE SetValidationScheme(long scheme) override
    {
        if (scheme < kNeverScheme || scheme > kAutoScheme)
            return E_INVALIDARG;
        scheme_ = scheme;
        return S_OK;
    }
    long STDMETHODCALLTYPE SetDoNamespaces(long on) override { return store(&namespaces_, on); }
    long STDMETHODCALLTYPE SetDoSchema(long on) override { return store(&schema_, on); }
    long STDMETHODCALLTYPE SetSchemaFullChecking(long on) override { return store(&full_checking_, on); }
    // The grid importer's handlers deliver rows, which nothing of the runtime asks this library for.
    long STDMETHODCALLTYPE CreateHandler(void*, void*, long kind, IUnknown** handler) override
    {
        if (!handler)
            return E_POINTER;
        *handler = nullptr;
        if (kind != QW_XML_HANDLER_DEFAULT)
            return E_NOTIMPL;
        *handler = new (std::nothrow) DefaultHandler;
        return *handler ? S_OK : E_OUTOFMEMORY;
    }

    long STDMETHODCALLTYPE ParseFile(void* file_name) override
    {
        failure_ = {};
        std::string name;
        if (!text_of(file_name, &name))
            return fail(kNoText);
        const std::wstring path = widen(name);
        return run(
            [&](Reader& reader, xc::MemoryManager* memory, std::string* document_id) {
                xc::LocalFileInputSource source(path.c_str(), memory);
                *document_id = narrow(source.getSystemId());
                reader.parse(source);
            },
            name);
    }
    long STDMETHODCALLTYPE ParseString(void* text) override
    {
        failure_ = {};
        std::string document;
        if (!text_of(text, &document))
            return fail(kNoText);
        // The script's text is already characters: an encoding its declaration names is not applied.
        const std::wstring wide = widen(document);
        return run(
            [&](Reader& reader, xc::MemoryManager* memory, std::string*) {
                xc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(wide.data()),
                                             wide.size() * sizeof(wchar_t), L"", false, memory);
                source.setEncoding(xc::XMLUni::fgUTF16LEncodingString);
                reader.parse(source);
            },
            "");
    }
    long STDMETHODCALLTYPE GetErrorInfo(QwXMLErrorInfo** info) override
    {
        if (!info)
            return E_POINTER;
        *info = nullptr;
        if (!failure_.failed)
            return S_FALSE;
        *info = new (std::nothrow) ErrorInfo(failure_);
        return *info ? S_OK : E_OUTOFMEMORY;
    }
    // The library has no trace objects to take.
    long STDMETHODCALLTYPE SetTrace(IUnknown*) override { return E_NOTIMPL; }

private:
    static long store(long* setting, long value)
    {
        *setting = value != 0;
        return S_OK;
    }
    long fail(const char* message)
    {
        failure_.failed = true;
        failure_.message = message;
        return kFailed;
    }
    // One parse by the given step over a parser set from the settings. The errors of the document
    // itself (the file's full path, or none, as the parser names it) name it as the script did.
    template <class Parse>
    long run(Parse parse, const std::string& name)
    {
        std::string document_id;
        CappedMemory memory;
        try {
            xc::SecurityManager limits;
            limits.setEntityExpansionLimit(kEntityExpansionLimit);
            Reader reader(scheme_, &memory);
            reader.setSecurityManager(&limits);
            reader.setValidationScheme(scheme_ == kNeverScheme    ? xc::SAXParser::Val_Never
                                       : scheme_ == kAlwaysScheme ? xc::SAXParser::Val_Always
                                                                  : xc::SAXParser::Val_Auto);
            reader.setDoNamespaces(namespaces_ != 0);
            reader.setDoSchema(schema_ != 0);
            reader.setValidationSchemaFullChecking(full_checking_ != 0);
            reader.setLoadExternalDTD(scheme_ != kNeverScheme);
            FirstError errors(&failure_);
            reader.setErrorHandler(&errors);
            parse(reader, &memory, &document_id);
        } catch (const Stop&) {
        } catch (const xc::OutOfMemoryException&) {
            fail(memory.refused() ? kTooMuchMemory : kOutOfMemory);
        } catch (const xc::XMLException& e) {
            failure_.failed = true;
            failure_.message = narrow(e.getMessage());
        } catch (const xc::SAXException& e) {
            failure_.failed = true;
            failure_.message = narrow(e.getMessage());
        } catch (const std::bad_alloc&) {
            fail(kOutOfMemory);
        } catch (...) {
            fail(kStopped);
        }
        if (!failure_.failed)
            return kParsed;
        if (failure_.message.empty())
            failure_.message = kStopped;
        if (failure_.system_id.empty() || failure_.system_id == document_id)
            failure_.system_id = name;
        return kFailed;
    }

    long scheme_ = kAutoScheme;
    long namespaces_ = 0, schema_ = 0, full_checking_ = 0;
    Failure failure_;
};

}  // namespace

QwXMLSAXParser* make_sax_parser() { return new (std::nothrow) SaxParser; }

}  // namespace qw::xmlcompanion
