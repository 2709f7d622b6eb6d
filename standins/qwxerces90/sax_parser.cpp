// The SAX parser of the XML wrapper library's stand-in: QW_CreateXMLSAXParser makes a parser of
// the interface the XML parse built-ins use (QwXMLSAXParser). A document is checked by the
// platform's SAX reader (ISAXXMLReader of the system's XML services) with an error handler that
// keeps the first fatal error, its message and the locator's line and column; the file name is
// the error's system identifier. Texts come in as string value objects and are read through their
// own interface, so the library needs nothing of the runtime but the interfaces.
// Relies on COM and the system's XML services (msxml2.h).
#include <windows.h>
#include <msxml2.h>

#include <string>

#include "builtins/system/system_builtins.h"
#include "values/values.h"

namespace {

// The platform's SAX reader (version 3 of the system's XML services).
const CLSID kSaxReader = {0x3124C396, 0xFB13, 0x4836, {0xA6, 0xAD, 0x13, 0x17, 0xF1, 0x71, 0x36, 0x88}};
const IID kIidSaxReader = {0xA4F96ED0, 0xF829, 0x476E, {0x81, 0xC0, 0xCD, 0xC7, 0xBD, 0x2A, 0x08, 0x02}};
const IID kIidErrorHandler = {0xA60511C4, 0xCCF5, 0x479E, {0x98, 0xA3, 0xDC, 0x8D, 0xC5, 0x45, 0xB7, 0xD0}};

constexpr long kTaken = 1, kRefused = 0;
constexpr long kWellFormed = 0, kNotWellFormed = 1;
constexpr long kMostScheme = 2;

// Objects of the library alive: DllCanUnloadNow lets it go only at none.
LONG g_objects = 0;

std::string narrow(const wchar_t* text, UINT code_page = CP_ACP)
{
    if (!text)
        return {};
    const int n = WideCharToMultiByte(code_page, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1)
        return {};
    std::string out(static_cast<size_t>(n - 1), '\0');
    WideCharToMultiByte(code_page, 0, text, -1, out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring widen(const char* text, size_t length)
{
    if (length == 0)
        return {};
    const int n = MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(length), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(length), out.data(), n);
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

// The base of the library's COM objects: one reference count, counted among the live objects.
template <class Interface>
class Counted : public Interface {
public:
    Counted() { InterlockedIncrement(&g_objects); }
    virtual ~Counted() { InterlockedDecrement(&g_objects); }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (iid != IID_IUnknown && !takes(iid))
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

protected:
    virtual bool takes(REFIID) const { return false; }

private:
    LONG count_ = 1;
};

// A parse's error: the parser's message, the document's name (none for a text) and the position.
struct Failure {
    bool failed = false;
    std::string message, system_id;
    long line = 0, column = 0;
};

class ErrorInfo final : public Counted<QwXMLErrorInfo> {
public:
    explicit ErrorInfo(Failure failure) : failure_(std::move(failure)) {}
    long STDMETHODCALLTYPE GetErrorMessage(const char** text) override
    {
        return give(text, failure_.message);
    }
    long STDMETHODCALLTYPE GetSystemId(const char** text) override { return give(text, failure_.system_id); }
    long STDMETHODCALLTYPE GetLine(long* line) override { return number(line, failure_.line); }
    long STDMETHODCALLTYPE GetColumn(long* column) override { return number(column, failure_.column); }

private:
    static long give(const char** out, const std::string& text)
    {
        if (!out || text.empty())
            return 0;
        *out = text.c_str();
        return 1;
    }
    static long number(long* out, long value)
    {
        if (!out || value <= 0)
            return 0;
        *out = value;
        return 1;
    }
    Failure failure_;
};

// The SAX reader's error handler: the first fatal error with the locator's position; the reader
// is told to stop there. Errors and warnings of validation are not kept: the parse checks that the
// document is well formed.
class ErrorHandler final : public Counted<ISAXErrorHandler> {
public:
    explicit ErrorHandler(Failure* failure) : failure_(failure) {}
    HRESULT WINAPI error(ISAXLocator*, const wchar_t*, HRESULT) override { return S_OK; }
    HRESULT WINAPI fatalError(ISAXLocator* locator, const wchar_t* message, HRESULT code) override
    {
        if (failure_->failed)
            return code;
        failure_->failed = true;
        std::string text = narrow(message);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
            text.pop_back();
        failure_->message = text;
        int line = 0, column = 0;
        if (locator && SUCCEEDED(locator->getLineNumber(&line)) && SUCCEEDED(locator->getColumnNumber(&column))) {
            failure_->line = line;
            failure_->column = column;
        }
        return code;
    }
    HRESULT WINAPI ignorableWarning(ISAXLocator*, const wchar_t*, HRESULT) override { return S_OK; }

protected:
    bool takes(REFIID iid) const override { return iid == kIidErrorHandler; }

private:
    Failure* failure_;
};

// What SetDefaultHandler gives: a handler object the caller holds for the parse's length.
class DefaultHandler final : public Counted<IUnknown> {};

// COM for the calling thread while a parse runs, when the thread has none yet.
class ComScope {
public:
    ComScope() : mine_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
    ~ComScope()
    {
        if (mine_)
            CoUninitialize();
    }

private:
    bool mine_;
};

class SaxParser final : public Counted<QwXMLSAXParser> {
public:
    ~SaxParser() override
    {
        if (handler_)
            handler_->Release();
    }
    long STDMETHODCALLTYPE SetDefaultHandler(void*, long, IUnknown** handler) override
    {
        if (!handler)
            return kRefused;
        if (!handler_)
            handler_ = new DefaultHandler;
        handler_->AddRef();
        *handler = handler_;
        return kTaken;
    }
    long STDMETHODCALLTYPE SetValidationScheme(long scheme) override
    {
        if (scheme < 0 || scheme > kMostScheme)
            return kRefused;
        scheme_ = scheme;
        return kTaken;
    }
    long STDMETHODCALLTYPE SetDoNamespaces(long on) override { return store(&namespaces_, on); }
    long STDMETHODCALLTYPE SetDoSchema(long on) override { return store(&schema_, on); }
    long STDMETHODCALLTYPE SetSchemaFullChecking(long on) override { return store(&full_checking_, on); }

    long STDMETHODCALLTYPE ParseFile(void* file_name) override
    {
        failure_ = {};
        std::string name;
        if (!text_of(file_name, &name))
            return fail("no file name", "");
        std::string bytes;
        const DWORD error = read_file(name, &bytes);
        if (error != ERROR_SUCCESS)
            return fail(system_message(error), name);
        return parse_bytes(bytes, name);
    }
    long STDMETHODCALLTYPE ParseString(void* text) override
    {
        failure_ = {};
        std::string document;
        if (!text_of(text, &document))
            return fail("no text", "");
        // The text is the script's, in the code page of the process.
        const std::wstring wide = widen(document.data(), document.size());
        BSTR b = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
        VARIANT input;
        VariantInit(&input);
        input.vt = VT_BSTR;
        input.bstrVal = b;
        const long answer = run(input, "");
        VariantClear(&input);
        return answer;
    }
    long STDMETHODCALLTYPE GetErrorInfo(QwXMLErrorInfo** info) override
    {
        if (!info)
            return kRefused;
        *info = nullptr;
        if (!failure_.failed)
            return kRefused;
        *info = new ErrorInfo(failure_);
        return kTaken;
    }

private:
    static long store(long* setting, long value)
    {
        *setting = value;
        return kTaken;
    }
    static std::string system_message(DWORD error)
    {
        char text[512] = "";
        const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                                       text, sizeof text, nullptr);
        std::string message(text, n);
        while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
            message.pop_back();
        return message.empty() ? "could not read the file" : message;
    }
    static DWORD read_file(const std::string& name, std::string* bytes)
    {
        HANDLE file = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return GetLastError();
        LARGE_INTEGER size{};
        DWORD error = ERROR_SUCCESS;
        if (!GetFileSizeEx(file, &size) || size.HighPart != 0 || size.LowPart > 0x7FFFFFFF) {
            error = ERROR_FILE_TOO_LARGE;
        } else {
            bytes->resize(size.LowPart);
            DWORD got = 0;
            if (size.LowPart && (!ReadFile(file, bytes->data(), size.LowPart, &got, nullptr) || got != size.LowPart))
                error = GetLastError() ? GetLastError() : ERROR_READ_FAULT;
        }
        CloseHandle(file);
        return error;
    }
    long fail(const std::string& message, const std::string& system_id)
    {
        failure_.failed = true;
        failure_.message = message;
        failure_.system_id = system_id;
        return kNotWellFormed;
    }
    // A file's bytes go to the reader as a byte array, so that it reads their encoding itself.
    long parse_bytes(const std::string& bytes, const std::string& name)
    {
        SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size()));
        if (!array)
            return fail(system_message(ERROR_NOT_ENOUGH_MEMORY), name);
        void* data = nullptr;
        if (SUCCEEDED(SafeArrayAccessData(array, &data))) {
            memcpy(data, bytes.data(), bytes.size());
            SafeArrayUnaccessData(array);
        }
        VARIANT input;
        VariantInit(&input);
        input.vt = VT_ARRAY | VT_UI1;
        input.parray = array;
        const long answer = run(input, name);
        VariantClear(&input);
        return answer;
    }
    long run(const VARIANT& input, const std::string& name)
    {
        ComScope com;
        ISAXXMLReader* reader = nullptr;
        if (FAILED(CoCreateInstance(kSaxReader, nullptr, CLSCTX_INPROC_SERVER, kIidSaxReader,
                                    reinterpret_cast<void**>(&reader))) ||
            !reader)
            return fail("the system's SAX reader is not available", name);
        auto* handler = new ErrorHandler(&failure_);
        reader->putErrorHandler(handler);
        const HRESULT parsed = reader->parse(input);
        reader->putErrorHandler(nullptr);
        reader->Release();
        handler->Release();
        if (SUCCEEDED(parsed) && !failure_.failed)
            return kWellFormed;
        if (!failure_.failed)
            fail(system_message(static_cast<DWORD>(parsed)), name);
        failure_.system_id = name;
        return kNotWellFormed;
    }

    IUnknown* handler_ = nullptr;
    long scheme_ = kMostScheme;
    long namespaces_ = 0, schema_ = 0, full_checking_ = 0;
    Failure failure_;
};

}  // namespace

extern "C" {

HRESULT __stdcall DllCanUnloadNow() { return g_objects == 0 ? S_OK : S_FALSE; }

long __stdcall QW_CreateXMLSAXParser(void** parser)
{
    if (!parser)
        return 0;
    *parser = static_cast<QwXMLSAXParser*>(new SaxParser);
    return 1;
}

}  // extern "C"
