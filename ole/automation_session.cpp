// The automation session object: the runtime it starts on first need (a runtime of its own
// library list sharing the master runtime's system types, the automation error hook, the host
// context), its dual interface, objects made by class name or by a generated server's class id
// (read from that class's registry key), script instances wrapped for COM, GUID texts, and the
// server's exception records and error hook.
#include "ole/automation_objects.h"

#include <mbstring.h>
#include <stdio.h>
#include <string.h>

#include "foundation/foundation.h"
#include "foundation/companions.h"
#include "interpreter/interpreter.h"
#include "objects/instances/local/local.h"
#include "ole/messages.h"
#include "ole/txn_server.h"
#include "windows/windowlayer.h"

namespace qw::ole {

// Runs a script runtime on behalf of COM clients. CreateSession builds a Session and, for any
// class id but the session's own, reads that class's registry key and creates its object at once.
// The runtime starts with the first object, from the library list and binary kind set by then, so
// both must be in place earlier. Objects live in a table whose positions start at 1, which leaves
// 0 to mean the session itself and negative values to mean errors. Script errors reach the client
// in two steps: the hook records them in the thread's data, and TakePendingScriptError turns them
// into the HRESULT of the running call.
const CLSID kAutomationSessionClass = {0x99990001, 0x9999, 0x1000, {0x80, 0x00, 0x08, 0x00, 0x09, 0xac, 0x61, 0xa9}};
const IID kAutomationSessionInterface = {0x99990004, 0x9999, 0x1000, {0x80, 0x00, 0x08, 0x00, 0x09, 0xac, 0x61, 0xa9}};
const GUID kAutomationTypeLibrary = {0x99990002, 0x9999, 0x1000, {0x80, 0x00, 0x08, 0x00, 0x09, 0xac, 0x61, 0xa9}};
const IID kInboundObjectInterface = {0x99990011, 0x9999, 0x1000, {0x80, 0x00, 0x08, 0x00, 0x09, 0xac, 0x61, 0xa9}};
const CLSID kPropertyPageClass = {0x99990010, 0x9999, 0x1000, {0x80, 0x00, 0x08, 0x00, 0x09, 0xac, 0x61, 0xa9}};

namespace {

// Serves both as the first entry of a registered class's library list and as the companion module
// StartRuntime falls back to.
constexpr char kCoreLibraryEntry[] = "qwcore.dll";
constexpr char kServerKey[] = "\\Quillenworks";
constexpr char kBinaryTypeKey[] = "BinaryType";
constexpr char kLibraryListKey[] = "LibraryList";
constexpr char kClassNameKey[] = "ClassName";
constexpr char kPcode[] = "PCODE";
constexpr char kMcode[] = "MCODE";
constexpr DWORD kStorageFlags = 0x2002;
// Size in bytes of the buffer for a registry value, terminator included. A longer value makes
// RegQueryValueA fail, and SubkeyValue then reports it as missing.
constexpr size_t kRegistryText = 1024;
constexpr size_t kErrorText = 511;
constexpr HRESULT kScriptErrorBase = static_cast<HRESULT>(0x80040000);
// Keeps script error numbers in the low half clear of the first 512 values above the base.
constexpr unsigned short kScriptErrorOffset = 512;
constexpr float kRuntimeVersion = 9.0f;
constexpr long kVersionParts[] = {9, 0, 1, 7204, 0x20010};

// The error-information support object every session and inbound object hands out.
class SupportErrorInfo final : public ISupportErrorInfo {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        // The pointer goes out without counting, which is fine for an object that lives as long as
        // the module.
        if (iid == IID_IUnknown || iid == IID_ISupportErrorInfo) {
            *out = this;
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The counts are constants because the one instance is static and is not freed by a release.
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 0; }
    HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID) override { return S_OK; }
};
SupportErrorInfo g_support_error_info;

// Gives the id in its "{...}" registry form, or an empty string when COM cannot produce it;
// callers treat empty as failure.
std::string ClassIdText(REFCLSID id)
{
    LPOLESTR text = nullptr;
    if (FAILED(StringFromCLSID(id, &text)) || !text)
        return {};
    std::string ansi = AnsiText(text);
    // StringFromCLSID allocates the text with the COM task allocator, so it goes back there once
    // the copy is made.
    CoTaskMemFree(text);
    return ansi;
}

// Reads the default value of a subkey, not a named value of the key itself. On failure *out keeps
// its old content.
bool SubkeyValue(HKEY key, const char* subkey, std::string* out)
{
    char buffer[kRegistryText] = {};
    LONG length = sizeof buffer;
    if (RegQueryValueA(key, subkey, buffer, &length) != ERROR_SUCCESS)
        return false;
    // Registry strings may be stored without a terminator, so the last byte is forced to zero.
    buffer[sizeof buffer - 1] = '\0';
    *out = buffer;
    return true;
}

// The runtime of a session bound to the calling thread for the length of a call.
class ThreadBinding {
public:
    explicit ThreadBinding(obthis* s) { rt_move_thread(s); }
    ~ThreadBinding() { rt_clear_thread(); }
    // A copy would clear the thread's binding a second time, possibly in the middle of another
    // call.
    ThreadBinding(const ThreadBinding&) = delete;
    ThreadBinding& operator=(const ThreadBinding&) = delete;
};

} // namespace

ISupportErrorInfo* SupportErrorInfoObject() { return &g_support_error_info; }

// Code 3 gives wCode 1003 and the third-indexed text; a code beyond the table gives an empty
// description. The strings pass to the owner of the record, who frees them.
void FillException(EXCEPINFO* info, unsigned short code, const char* source)
{
    if (!info)
        return;
    memset(info, 0, sizeof *info);
    info->wCode = static_cast<WORD>(1000 + code);
    const char* text = code < sizeof kAutomationExceptionTexts / sizeof *kAutomationExceptionTexts
                           ? kAutomationExceptionTexts[code]
                           : "";
    info->bstrDescription = SysAllocString(WideText(text).c_str());
    info->bstrSource = SysAllocString(WideText(source && *source ? source : kDefaultSource).c_str());
    info->bstrHelpFile = SysAllocString(L"");
    info->scode = DISP_E_EXCEPTION;
}

HRESULT TakePendingScriptError(HRESULT result)
{
    ApplicationData* data = CurrentApplicationData();
    if (!data)
        return result;
    // Error number 5 gives 0x80040000 | 517, that is 0x80040205. A result that already failed is
    // kept, since it says more about the call itself.
    if (data->pending_error && SUCCEEDED(result))
        result = kScriptErrorBase | (data->pending_error_number + kScriptErrorOffset);
    // Cleared even when the result was not changed; otherwise the next successful call on this
    // thread would report an old error.
    data->pending_error = false;
    data->pending_error_number = 0;
    return result;
}

// Called by the runtime when a script error occurs. It leaves the details in the thread's COM
// error object and the number in the thread's data, where the end of the running call picks it up.
void QWAPI AutomationErrorHook(RT_ERROR_STRUCT* record, long* answer, long* action)
{
    if (answer)
        *answer = 0;  // handled: nothing is shown
    if (action)
        *action = 0;  // the session's application halts with its close event
    std::string text;
    unsigned short number = 1;
    // A record with neither text nor number says nothing useful, so it is treated like a missing
    // one: the general text and number 1.
    if (record && (record->text || record->number)) {
        number = record->number;
        if (record->text && *record->text)
            text += std::string(record->text) + " : ";
        text += std::to_string(number) + " : ";
        for (const char* part : {record->window, record->object, record->routine})
            if (part && *part)
                text += std::string(part) + " : ";
        text += std::to_string(record->line);
    } else {
        text = kAutomationUnknownError;
    }
    if (text.size() > kErrorText)
        text.resize(kErrorText);
    ICreateErrorInfo* create = nullptr;
    if (SUCCEEDED(CreateErrorInfo(&create)) && create) {
        // The temporary wide string lives until the end of this statement, and the error object
        // keeps its own copy.
        create->SetDescription(const_cast<LPOLESTR>(WideText(text.c_str()).c_str()));
        create->SetGUID(IID_IDispatch);
        create->SetSource(const_cast<LPOLESTR>(WideText(kAutomationErrorSource).c_str()));
        IErrorInfo* info = nullptr;
        if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info))) && info) {
            SetErrorInfo(0, info);
            // SetErrorInfo took its own reference for the thread, so both local references are
            // given back here and below.
            info->Release();
        }
        create->Release();
    }
    if (ApplicationData* data = CurrentApplicationData()) {
        data->pending_error = true;
        // Twelve bits at most: 4095 + 512 is 4607, which still fits the low half of the HRESULT
        // and leaves the base's high half unchanged.
        data->pending_error_number = static_cast<unsigned short>(number & 0x0FFF);
    }
}

// Builds the text through procedures looked up at run time, so a missing library or procedure
// becomes a return code. *text is written only on success.
long NewGuidText(std::string* text)
{
    using Create = RPC_STATUS(RPC_ENTRY*)(UUID*);
    using ToString = RPC_STATUS(RPC_ENTRY*)(UUID*, unsigned char**);
    using Free = RPC_STATUS(RPC_ENTRY*)(unsigned char**);
    HMODULE rpc = LoadLibraryA("rpcrt4.dll");
    if (!rpc)
        return kGuidNoLibrary;
    auto create = reinterpret_cast<Create>(reinterpret_cast<void*>(GetProcAddress(rpc, "UuidCreate")));
    auto to_string = reinterpret_cast<ToString>(reinterpret_cast<void*>(GetProcAddress(rpc, "UuidToStringA")));
    auto free_string = reinterpret_cast<Free>(reinterpret_cast<void*>(GetProcAddress(rpc, "RpcStringFreeA")));
    long result = 0;
    UUID id;
    unsigned char* string = nullptr;
    if (!create || !to_string || !free_string) {
        result = kGuidNoProcedures;
    } else {
        // A locally unique id is no failure: the id is still new on this machine.
        const RPC_STATUS status = create(&id);
        if (status != RPC_S_OK && status != RPC_S_UUID_LOCAL_ONLY)
            result = status == RPC_S_UUID_NO_ADDRESS ? kGuidNoAddress : kGuidCreate;
        else if (to_string(&id, &string) != RPC_S_OK || !string)
            result = kGuidToText;
        else
            *text = std::string("{") + reinterpret_cast<char*>(_mbsupr(string)) + "}";
        // Still null when UuidToStringA was not reached, in which case there is nothing to free.
        if (string)
            free_string(&string);
    }
    // Must come after the string is freed, because free_string points into this library.
    FreeLibrary(rpc);
    return result;
}

// ---- the session

Session::Session(Application* r) : record(r) {}

// Creates the parts the other methods use without a null check, so a session must not be used
// before this returned 0. After a failure the destructor copes with the parts that are missing.
long Session::Construct()
{
    name_ = Create<String>(context, pool);
    if (!name_)
        return kSessionNameText;
    name_->Assign(kAutomationAppName);
    libraries_ = Create<String>(context, pool);
    if (!libraries_)
        return kSessionListText;
    objects_ = Create<RefTable>(context, pool);
    if (!objects_)
        return kSessionObjectTable;
    return 0;
}

// The order matters: the inbound objects go first, while the runtime that holds their instances
// still exists, and the runtime goes last.
Session::~Session()
{
    if (objects_) {
        // Counting down keeps the positions still to be visited valid while entries are removed.
        for (long i = objects_->Count(); i >= 1; --i)
            if (auto* o = static_cast<InboundObject*>(objects_->Get(i))) {
                // Taken out of the table before it is destroyed, so that the table holds no
                // pointer to a dead object meanwhile.
                objects_->Remove(i);
                ThreadBinding bind(runtime);
                o->Destroy(1);
            }
        objects_->Destroy(1);
    }
    if (type_info_)
        type_info_->Release();
    if (name_)
        name_->Destroy(1);
    if (libraries_)
        libraries_->Destroy(1);
    if (ApplicationData* data = record ? record->data : nullptr)
        if (data->objects > 0)
            --data->objects;
    StopRuntime();
}

void Session::StopRuntime()
{
    // Covers a session that never made an object and therefore has no runtime.
    if (!runtime)
        return;
    if (host_context_) {
        // The runtime lets go of the context before the release, so it is not left with a pointer
        // to a freed object during its own shutdown.
        ob_set_session_icontext(runtime, nullptr);
        host_context_->Release();
        host_context_ = nullptr;
    }
    // The storage context ends after the runtime, since the runtime was created in it.
    FN_RuntimeDestroy(runtime);
    runtime = nullptr;
    if (storage_)
        qwstg_end(storage_);
    storage_ = nullptr;
    // The reference the start took went back with the runtime's window layer (FN_Uninit).
}

// Records a failure for the method that is running. Invoke sees pending_ and answers with it; when
// a client calls the method directly through the interface, exception_ is null and just the
// HRESULT tells.
HRESULT Session::Fail(unsigned short code)
{
    FillException(exception_, code, Name());
    pending_ = DISP_E_EXCEPTION;
    return pending_;
}

HRESULT STDMETHODCALLTYPE Session::QueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // All three ids give the same pointer, which COM requires for IUnknown so that clients can
    // compare identities.
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == kAutomationSessionInterface)
        *out = static_cast<IQWAutomationSession*>(this);
    else if (iid == IID_ISupportErrorInfo) {
        *out = &g_support_error_info;  // uncounted, and no reference of the session (see inbound_object.cpp)
        return S_OK;
    } else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

// The count starts at 0, so a new session has no reference until someone adds one.
ULONG STDMETHODCALLTYPE Session::AddRef() { return ++references_; }

ULONG STDMETHODCALLTYPE Session::Release()
{
    // The destructor may run below, and destroying script objects needs the runtime bound to this
    // thread.
    rt_move_thread(runtime);
    const ULONG left = references_ ? --references_ : 0;
    if (left == 0)
        Destroy(1);
    // Nothing here may touch a member, as the session may be gone by now; left is a local for that
    // reason.
    rt_clear_thread();
    return left;
}

HRESULT STDMETHODCALLTYPE Session::GetTypeInfoCount(UINT* count)
{
    if (!count)
        return E_POINTER;
    *count = 1;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Session::GetTypeInfo(UINT, LCID lcid, ITypeInfo** info)
{
    if (!info)
        return E_POINTER;
    *info = nullptr;
    // Loaded once and kept, so the language of the first successful call holds for later ones. A
    // failed load leaves the pointer null and the next call tries again.
    if (!type_info_) {
        ITypeLib* library = nullptr;
        HRESULT hr = LoadRegTypeLib(kAutomationTypeLibrary, 1, 0, PRIMARYLANGID(lcid), &library);
        if (FAILED(hr))
            return hr;
        hr = library->GetTypeInfoOfGuid(kAutomationSessionInterface, &type_info_);
        library->Release();
        if (FAILED(hr))
            return hr;
    }
    // The caller gets its own reference; the cached one is released in the destructor.
    type_info_->AddRef();
    *info = type_info_;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Session::GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids)
{
    if (iid != IID_NULL)
        return DISP_E_UNKNOWNINTERFACE;
    ITypeInfo* info = nullptr;
    const HRESULT hr = GetTypeInfo(0, lcid, &info);
    if (FAILED(hr))
        return hr;
    const HRESULT answer = info->GetIDsOfNames(names, count, ids);
    info->Release();
    return answer;
}

HRESULT STDMETHODCALLTYPE Session::Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params,
                                          VARIANT* result, EXCEPINFO* exception, UINT* argument_error)
{
    if (iid != IID_NULL)
        return E_INVALIDARG;
    // Before the first object the runtime is still null, and the binding is made with that null.
    ThreadBinding bind(runtime);
    // Lets Fail reach the caller's record from inside the interface method. It is reset before
    // returning, because the record is valid just for this call.
    exception_ = exception;
    pending_ = S_OK;
    HRESULT hr;
    try {
        ITypeInfo* info = nullptr;
        hr = GetTypeInfo(0, lcid, &info);
        if (SUCCEEDED(hr)) {
            // The type information maps the dispatch id to the dual interface and calls the method
            // on this object, so scripting clients and direct callers run the same code.
            hr = info->Invoke(static_cast<IQWAutomationSession*>(this), id, flags, params, result, exception,
                              argument_error);
            info->Release();
        }
    } catch (...) {
        hr = FAILED(pending_) ? pending_ : DISP_E_EXCEPTION;
    }
    // Runs for failed calls as well, so that a recorded script error is cleared with the call that
    // caused it.
    hr = TakePendingScriptError(hr);
    exception_ = nullptr;
    // A failure noted by Fail wins over the result of the type library's call and over a script
    // error.
    return FAILED(pending_) ? pending_ : hr;
}

// Takes the list as given, with null meaning empty, and without the core library entry that
// SetLibraryList puts in front. StartRuntime reads the entries when it creates the runtime, so the
// list has to be set before the first object.
HRESULT STDMETHODCALLTYPE Session::SetLibraries(BSTR list)
{
    libraries_->AssignWide(list ? list : L"");
    if (UpdateLibraryListMembers() < 0)
        return Fail(kExceptionMemory);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Session::GetLibraries(BSTR* list)
{
    if (!list)
        return E_POINTER;
    *list = SysAllocString(WideText(libraries_->Text()).c_str());
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Session::SetBinaryKind(long kind)
{
    // Any nonzero value is stored as 1, which keeps the field comparable with the kinds read from
    // the registry.
    binary_kind = kind ? 1 : 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Session::GetBinaryKind(long* kind)
{
    if (!kind)
        return E_POINTER;
    *kind = binary_kind == 1 ? 1 : 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Session::CreateScriptObject(BSTR class_name, IDispatch** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (!class_name)
        return Fail(kExceptionMemory);
    const std::string name = AnsiText(class_name);
    const long position = CreateByName(name.c_str(), CLSID_NULL);
    // A class that cannot be created is answered with S_OK and a null object, so the client has to
    // test the object.
    if (position < 0)
        return S_OK;
    // Position 0 stands for the session, which a client gets when it passes the automation class's
    // own id as the name.
    IDispatch* made = position == 0 ? static_cast<IDispatch*>(this) : static_cast<IDispatch*>(ObjectAt(position));
    made->AddRef();
    *object = made;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Session::NewGuidText(BSTR* text, long* result)
{
    std::string guid;
    const long r = qw::ole::NewGuidText(&guid);
    long answer = 0;
    // Folds the internal codes into the small numbers clients see; a failed conversion to text
    // falls to the default, -9.
    switch (r) {
    case 0: break;
    case kGuidNoLibrary: answer = -1; break;
    case kGuidNoProcedures:
    case kGuidNoAddress: answer = -2; break;
    case kGuidCreate: answer = -3; break;
    default: answer = -9; break;
    }
    // -4 means the GUID was made but its BSTR could not be allocated. Without a text pointer the
    // GUID is dropped and the answer stays 0.
    if (!r && text && !(*text = SysAllocString(WideText(guid.c_str()).c_str())))
        answer = -4;
    if (result)
        *result = answer;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Session::WriteRegistryScript(BSTR class_id, BSTR class_name, BSTR prog_id, short major,
                                                       short minor, BSTR description, BSTR file_name, long* result)
{
    long r = -1;
    try {
        // The script records the session's current library list and binary kind, so the client
        // sets both before this call.
        r = WriteRegistryScriptFile(AnsiText(class_id), AnsiText(class_name), AnsiText(prog_id), major, minor,
                                    AnsiText(description), AnsiText(file_name), Libraries(), binary_kind);
    } catch (const std::bad_alloc&) {
        r = -1;
    }
    if (result)
        *result = r;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Session::WriteTypeLibrary(BSTR class_id, BSTR class_name, long, long lcid, short major,
                                                    short minor, BSTR description, long help_context, BSTR help_file,
                                                    BSTR library_id, BSTR library_file, BSTR registry_file,
                                                    long* result)
{
    long r = -1;
    try {
        r = WriteTypeLibraryFile(this, AnsiText(class_id), AnsiText(class_name), lcid, major, minor,
                                 AnsiText(description), help_context, AnsiText(help_file), AnsiText(library_id),
                                 AnsiText(library_file), AnsiText(registry_file));
    } catch (const std::bad_alloc&) {
        r = -1;
    }
    if (result)
        *result = r;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Session::RuntimeVersion(float* version)
{
    if (version)
        *version = kRuntimeVersion;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Session::RuntimeVersionParts(long* a, long* b, long* c, long* d, long* e)
{
    long* outs[] = {a, b, c, d, e};
    // Null pointers are skipped, so a client can ask for some of the parts.
    for (int i = 0; i < 5; ++i)
        if (outs[i])
            *outs[i] = kVersionParts[i];
    return S_OK;
}

// Prepends the core library: "app.dll" is stored as "qwcore.dll;app.dll". An empty list is refused
// with kSessionNoList and leaves the old list in place.
long Session::SetLibraryList(const char* text)
{
    if (!text || !*text)
        return kSessionNoList;
    libraries_->Assign(kCoreLibraryEntry);
    libraries_->Append(";");
    libraries_->Append(text);
    return UpdateLibraryListMembers();
}

long Session::UpdateLibraryListMembers()
{
    try {
        // The split below writes terminators into the text, so it works on a copy and Libraries()
        // still returns the list with its semicolons.
        list_copy_ = libraries_->Text();
        entries_.clear();
        // The entries point into list_copy_, so any change to that string has to rebuild them. The
        // first entry exists even for an empty list.
        entries_.push_back(list_copy_.data());
        // The search steps by whole multibyte characters. "a;;b" gives the three entries "a", ""
        // and "b": empty ones are kept.
        for (unsigned char* p = reinterpret_cast<unsigned char*>(list_copy_.data());
             (p = _mbschr(p, ';')) != nullptr;) {
            *p++ = '\0';
            entries_.push_back(reinterpret_cast<char*>(p));
        }
    } catch (const std::bad_alloc&) {
        return kSessionListCopy;
    }
    return 0;
}

// Creates the runtime on first need and returns 0 at once when there is one. The members are set
// after the creation succeeded, so a failed start leaves the session unchanged and can be tried
// again.
long Session::StartRuntime()
{
    if (runtime)
        return 0;
    obthis* master = nullptr;
    // The master runtime depends on the binary kind, which is why the kind must be settled before
    // this point.
    if (!record || record->GetMasterRuntime(binary_kind, &master) || !master)
        return kSessionRuntimeFailed;
    qwstg_context* storage = qwstg_begin(kStorageFlags);
    if (!storage)
        return kSessionStorage;
    long status = 0;
    obthis* made = FN_RuntimeCreate(ModuleInstance() ? ModuleInstance() : os_loaded_companion(kCoreLibraryEntry), nullptr,
                                    entries_.data(), static_cast<long>(entries_.size()), storage, binary_kind, master,
                                    &status);
    if (!made) {
        // No runtime took over the storage, so it is ended here; later it is StopRuntime's job.
        qwstg_end(storage);
        return kSessionRuntimeFailed;
    }
    // The flag and the hook are in place before any script runs in this runtime, so the first
    // object's errors already go to AutomationErrorHook.
    made->flags |= OB_FLAG_AUTOMATION;
    made->host_error_hook = reinterpret_cast<void*>(&AutomationErrorHook);
    if (HostedByServer(QWROI_TxnServerWhich()))
        made->transaction_server = 1;
    runtime = made;
    storage_ = storage;
    QWROI_Init();  // one more reference of the thread's record, which the runtime's FN_Uninit gives back
    host_context_ = CreateContextProvider();
    if (host_context_)
        ob_set_session_icontext(runtime, host_context_);
    return 0;
}

// Returns the new object's table position, 0 for the session itself or an error code. Callers must
// therefore not read 0 as a failure.
long Session::CreateByName(const char* class_name, REFCLSID class_id)
{
    CLSID parsed;
    const std::wstring wide = WideText(class_name);
    // Tested before the runtime starts, so asking for the session by its id costs no runtime.
    if (SUCCEEDED(CLSIDFromString(const_cast<LPOLESTR>(wide.c_str()), &parsed)) && parsed == kAutomationSessionClass)
        return 0;
    if (const long r = StartRuntime())
        return r;
    ThreadBinding bind(runtime);
    OB_RTINST* instance = nullptr;
    if (!rt_create_obinst(runtime, class_name, &instance) || !instance)
        return kInboundCreateFailed;
    // The true argument marks the instance as owned by the inbound object; Wrap passes false for
    // instances that belong to someone else.
    InboundObject* object = Create<InboundObject>(context, pool, this, instance, true, class_id, class_name);
    if (!object) {
        // Without the wrapper nothing else would own the instance, so it is destroyed by hand.
        ob_destroy_obinst(runtime, instance);
        return kInboundAllocation;
    }
    const long position = objects_->Insert(object, 0);
    // Zero is refused along with negative values, because a returned 0 would be taken for the
    // session.
    if (position <= 0) {
        object->Destroy(1);
        return kSessionObjectTable;
    }
    return position;
}

// Reads the settings under "CLSID\{id}\Quillenworks" and then creates the object. The steps share
// result: after the first failure the later ones are skipped, and the key is still closed.
long Session::CreateObjectInstance(REFCLSID class_id)
{
    const std::string text = ClassIdText(class_id);
    if (text.empty())
        return kSessionClassText;
    HKEY key = nullptr;
    const std::string path = std::string("CLSID\\") + text + kServerKey;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return kSessionClassKey;
    long result = 0;
    std::string binary, list, class_name;
    // A missing value is accepted and keeps the current kind, unlike the library list and class
    // name, which are required.
    if (SubkeyValue(key, kBinaryTypeKey, &binary)) {
        const long kind = lstrcmpiA(binary.c_str(), kPcode) == 0 ? 0 : lstrcmpiA(binary.c_str(), kMcode) == 0 ? 1 : -1;
        // Once objects exist the runtime runs with one kind, so a class registered for the other
        // is refused. With objects of kind 0 in the table, "MCODE" fails and "pcode" passes, as
        // case is ignored.
        if (kind < 0 || (objects_->Count() > 0 && kind != binary_kind))
            result = kSessionBinaryType;
        else
            binary_kind = kind;
    }
    // Has to precede CreateByName, which starts the runtime from these entries.
    if (!result && (!SubkeyValue(key, kLibraryListKey, &list) || SetLibraryList(list.c_str()) < 0))
        result = kSessionLibraryList;
    if (!result && (!SubkeyValue(key, kClassNameKey, &class_name) || class_name.empty()))
        result = kSessionClassName;
    RegCloseKey(key);
    return result ? result : CreateByName(class_name.c_str(), class_id);
}

long Session::Wrap(OB_RTINST* instance, VARIANT* out)
{
    if (!instance || !out)
        return kInboundAllocation;
    InboundObject* object = Create<InboundObject>(context, pool, this, instance, false, CLSID_NULL, "");
    if (!object)
        return kInboundAllocation;
    const long position = objects_->Insert(object, 0);
    if (position <= 0) {
        object->Destroy(1);
        return kSessionObjectTable;
    }
    // VariantInit does not release earlier content, so the caller passes an empty variant. On the
    // failures above, the variant is left untouched.
    VariantInit(out);
    out->vt = VT_DISPATCH;
    out->pdispVal = object;
    // This reference belongs to the variant; the VariantClear of its owner gives it back.
    object->AddRef();
    return 0;
}

// Takes an object out of the table and destroys it, so the caller must not use the pointer
// afterwards. Returns the position it had, or 0 when it is not in the table and nothing was done.
long Session::RemoveObject(InboundObject* object)
{
    for (long i = objects_->Count(); i >= 1; --i)
        if (objects_->Get(i) == object) {
            objects_->Remove(i);
            object->Destroy(1);
            return i;
        }
    return 0;
}

InboundObject* Session::ObjectAt(long position) const
{
    // The cast holds because InboundObject pointers are what CreateByName and Wrap insert.
    return static_cast<InboundObject*>(objects_->Get(position));
}

// On success neither pointer carries a reference from here, so the caller adds its own before
// releasing anything. Both outputs are null after a failure.
long CreateSession(Application* record, REFCLSID class_id, Session** session, IUnknown** object)
{
    *session = nullptr;
    *object = nullptr;
    if (!record)
        return kTaskNotInitialised;
    Session* made = Create<Session>(record->context, record->pool, record);
    if (!made)
        return kSessionNameText;
    long r = made->Construct();
    if (!r && class_id != kAutomationSessionClass)
        r = made->CreateObjectInstance(class_id);
    if (r < 0) {
        // Takes down whatever was built so far, including a runtime that was started before the
        // object failed.
        made->Destroy(1);
        return r;
    }
    *session = made;
    *object = r == 0 ? static_cast<IUnknown*>(static_cast<IQWAutomationSession*>(made))
                     : static_cast<IUnknown*>(static_cast<IQWInboundObject*>(made->ObjectAt(r)));
    return 0;
}

obthis* SessionRuntime(Session* session) { return session ? session->runtime : nullptr; }

// Looks the name up without a session or a runtime. A name too long for the buffer makes the read
// fail and gives 0, as does an empty one; size counts the terminator.
long RegisteredClassName(REFCLSID class_id, char* buffer, unsigned long size)
{
    if (!buffer || !size)
        return 0;
    buffer[0] = '\0';
    const std::string text = ClassIdText(class_id);
    if (text.empty())
        return 0;
    HKEY key = nullptr;
    const std::string path = std::string("CLSID\\") + text + kServerKey;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return 0;
    LONG length = static_cast<LONG>(size);
    const bool read = RegQueryValueA(key, kClassNameKey, buffer, &length) == ERROR_SUCCESS;
    buffer[size - 1] = '\0';
    RegCloseKey(key);
    return read && buffer[0] ? 1 : 0;
}

// Takes the session as a void pointer for callers that do not know the class; it must really be a
// Session, as the cast is not checked.
long WrapInstance(void* session, OB_RTINST* instance, VARIANT* out)
{
    return session ? static_cast<Session*>(session)->Wrap(instance, out) : kInboundAllocation;
}

} // namespace qw::ole
