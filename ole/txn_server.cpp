// The transaction-server bridge: which server hosts the process, the votes and questions of its
// transaction service, its connection services and log, its object context (taken from the module
// the server has loaded; never loaded here), the commit and abort of the transaction-context
// automation object, and the host context of automation-served sessions with its context
// information object.
#include "ole/txn_server.h"

#include <mbstring.h>
#include <string.h>

#include <string>

#include "interpreter/interpreter.h"
#include "objects/instances/local/local.h"
#include "ole/dispatcher.h"
#include "ole/messages.h"
#include "ole/ole.h"
#include "ole/runtime.h"

namespace qw::ole {

const IID kObjectContextId = {0x51372ae0, 0xcae7, 0x11cf, {0xbe, 0x81, 0x00, 0xaa, 0x00, 0xa2, 0xfa, 0x25}};
const IID kObjectControlId = {0x51372aec, 0xcae7, 0x11cf, {0xbe, 0x81, 0x00, 0xaa, 0x00, 0xa2, 0xfa, 0x25}};
const IID kTransactionContextExId = {0x7999fc22, 0xd3c6, 0x11cf, {0xac, 0xab, 0x00, 0xa0, 0x24, 0xa5, 0x5a, 0xef}};
const CLSID kTransactionContextExClass = {0x5cb66670, 0xd3d4, 0x11cf, {0xac, 0xab, 0x00, 0xa0, 0x24, 0xa5, 0x5a, 0xef}};

namespace {

constexpr char kMtsModule[] = "mtxex.dll";
constexpr char kComPlusModule[] = "comsvcs.dll";
constexpr char kAppServerModule[] = "libzordispatch.dll";
constexpr char kObjectContextEntry[] = "GetObjectContext";
constexpr unsigned long kHostField = 2;
constexpr unsigned short kKeywordClassCode = 16614, kInformationClassCode = 16616;
constexpr size_t kLogSlack = 8;

// The component kinds' names by hosting kind.
struct KindNames {
    const char* name;
    const char* short_name;
};
constexpr KindNames kKindNames[] = {
    {"Quillenworks ActiveX Server", "QWActXSvr"},
    {"Quillenworks Zorvan Component", "QWZorvan"},
    {"Quillenworks MTS Component", "QWMTS"},
    {"Quillenworks EJB Component", "QWEJB"},
    {"Quillenworks NORMAL APP Component", "QWAPP"},
    {"Quillenworks NORMAL SERVER Component", "QWSVR"},
};

TransactionContextService* Transaction()
{
    return static_cast<TransactionContextService*>(qw_installed_context_service(QW_CONTEXT_TRANSACTION));
}
LoggingContextService* Logging()
{
    return static_cast<LoggingContextService*>(qw_installed_context_service(QW_CONTEXT_LOGGING));
}
ConnectionCheckContextService* ConnectionCheck()
{
    return static_cast<ConnectionCheckContextService*>(qw_installed_context_service(QW_CONTEXT_CONNECTION_CHECK));
}
ConnectionCacheContextService* ConnectionCache()
{
    return static_cast<ConnectionCacheContextService*>(qw_installed_context_service(QW_CONTEXT_CONNECTION_CACHE));
}

long Which()
{
    TransactionContextService* t = Transaction();
    return t ? t->server_code() : kHostNone;
}

// Copies a text byte for byte (a double-byte character stays whole) and answers its end.
char* CopyText(char* to, const char* from)
{
    const size_t n = strlen(from);
    memcpy(to, from, n);
    return to + n;
}

// ContextInformation's host: the component kind of the hosting server, nothing else.
class ContextInformation final : public ContextInformationHost {
public:
    ContextInformation() : kind_(Which()) {}
    long __stdcall QueryInterface(const GUID&, void** out) override
    {
        if (out)
            *out = nullptr;
        return E_NOINTERFACE;
    }
    unsigned long __stdcall AddRef() override { return ++references_; }
    unsigned long __stdcall Release() override
    {
        if (references_ && --references_ == 0) {
            delete this;
            return 0;
        }
        return references_;
    }
    long __stdcall GetName(obthis* s, const char** out) override { return Name(s, out, false); }
    long __stdcall GetShortName(obthis* s, const char** out) override { return Name(s, out, true); }
    long __stdcall GetCompanyName(obthis*, const char**) override { return E_NOTIMPL; }
    long __stdcall GetVersionName(obthis*, const char**) override { return E_NOTIMPL; }
    long __stdcall GetMajorVersion(obthis*, short*) override { return E_NOTIMPL; }
    long __stdcall GetMinorVersion(obthis*, short*) override { return E_NOTIMPL; }
    long __stdcall GetFixesVersion(obthis*, short*) override { return E_NOTIMPL; }
    long __stdcall GetHostObject(obthis*, OB_RTINST**) override { return E_FAIL; }

private:
    long Name(obthis* s, const char** out, bool short_name)
    {
        if (kind_ < kHostNone || kind_ > kHostServer || !s || !out)
            return E_NOTIMPL;
        const KindNames& row = kKindNames[kind_];
        *out = ob_pool_strdup(s, short_name ? row.short_name : row.name, s->lvalue_pool);
        return 0;
    }
    unsigned long references_ = 0;
    long kind_;
};

// The host context of an automation-served session: "Keyword" and "ContextInformation".
class ContextProvider final : public OB_SERVICE_FACTORY {
public:
    long __stdcall QueryInterface(const GUID&, void** out) override
    {
        if (out)
            *out = nullptr;
        return E_NOINTERFACE;
    }
    unsigned long __stdcall AddRef() override { return ++references_; }
    unsigned long __stdcall Release() override
    {
        if (references_ && --references_ == 0)
            delete this;
        return 0;
    }
    long __stdcall CreateService(obthis* s, const char* name, OB_RTINST*, OB_RTINST** service) override
    {
        if (service)
            *service = nullptr;
        if (!s || !name || !service)
            return E_FAIL;
        const bool keyword = _mbsicmp(reinterpret_cast<const unsigned char*>(name),
                                      reinterpret_cast<const unsigned char*>(kServiceKeyword)) == 0;
        const bool information = !keyword && _mbsicmp(reinterpret_cast<const unsigned char*>(name),
                                                       reinterpret_cast<const unsigned char*>(kServiceInformation)) == 0;
        if (!keyword && !information)
            return E_FAIL;
        // The class by name (an application's class of that name first), else the system class.
        OB_RTINST* made = nullptr;
        if (!rt_create_obinst(s, keyword ? kServiceKeywordClass : kServiceInformation, &made) || !made)
            ob_instantiate_system_object(s, keyword ? kKeywordClassCode : kInformationClassCode, &made);
        if (!made)
            return E_FAIL;
        unsigned long host = 0;
        if (information) {
            ContextInformation* info = new (std::nothrow) ContextInformation();
            if (info)
                info->AddRef();
            host = reinterpret_cast<unsigned long>(static_cast<ContextInformationHost*>(info));
        }
        if (OT_DATA_NODE* field = ob_get_field_data(s, made, kHostField))
            *field = OT_DATA_NODE{host, static_cast<unsigned short>(OT_FLAGS_INLINE32), OT_TYPE_ULONG};
        *service = made;
        return 0;
    }
    void __stdcall destroy(long) override { delete this; }

private:
    unsigned long references_ = 0;
};

using GetObjectContextEntry = HRESULT(WINAPI*)(void** context);

// The transaction context of the current automation object (field 3), or null.
ITransactionContextEx* ClientContext(obthis* s)
{
    OB_RTINST* object = nullptr;
    int null = 0;
    ot_get_curr_obinst_expr(s, &object, &null);
    if (null || !object)
        return nullptr;
    OT_DATA_NODE* field = ob_get_field_data(s, object, kClientTxnContextField);
    return field ? reinterpret_cast<ITransactionContextEx*>(field->data) : nullptr;
}

long ClientVote(obthis* s, bool commit)
{
    OB_RTINST* object = nullptr;
    int null = 0;
    ot_get_curr_obinst_expr(s, &object, &null);
    if (null || !object)
        return 0;
    ITransactionContextEx* context = ClientContext(s);
    const bool done = context && SUCCEEDED(commit ? context->Commit() : context->Abort());
    OT_DATA_NODE n = {static_cast<unsigned short>(done ? 1 : -1), static_cast<unsigned short>(OT_FLAGS_INLINE16),
                      OT_TYPE_INT};
    ot_set_return_val(s, &n);
    return 1;
}

} // namespace

OB_SERVICE_FACTORY* CreateContextProvider()
{
    ContextProvider* provider = new (std::nothrow) ContextProvider();
    if (provider)
        provider->AddRef();
    return provider;
}

HRESULT CreateInServerContext(REFCLSID class_id, IUnknown** made)
{
    *made = nullptr;
    IObjectContext* context = nullptr;
    HRESULT hr = QWROI_TxnServerObjectContext(reinterpret_cast<void**>(&context));
    if (FAILED(hr) || !context)
        return FAILED(hr) ? hr : E_FAIL;
    hr = context->CreateInstance(class_id, IID_IUnknown, reinterpret_cast<void**>(made));
    context->Release();
    if (FAILED(hr))
        *made = nullptr;
    return *made ? hr : E_FAIL;
}

} // namespace qw::ole

using namespace qw::ole;

extern "C" {

long QWAPI QWROI_TxnServerFigureOutWhich(void)
{
    const long kind = Which();
    RecordHostingKind(kind);
    return kind;
}

long QWAPI QWROI_TxnServerWhich(void) { return Which(); }

long QWAPI QWROI_IsJavaVMHostByServer(void)
{
    const long kind = Which();
    return kind == kHostAppServer || kind == kHostEjb ? 1 : 0;
}

long QWAPI QWROI_IsTxnServerNativeSupported(void)
{
    const long kind = Which();
    return kind == kHostAppServer || kind == kHostMts ? 1 : 0;
}

long QWAPI QWROI_IsInServer(void)
{
    const long kind = Which();
    return kind >= kHostAppServer && kind <= kHostEjb ? 1 : 0;
}

long QWAPI QWROI_TxnServerObjectContext(void** context)
{
    if (!context)
        return E_POINTER;
    *context = nullptr;
    HMODULE module = nullptr;
    switch (RecordedHostingKind()) {
    case kHostMts:
        module = GetModuleHandleA(kMtsModule);
        if (!module)
            module = GetModuleHandleA(kComPlusModule);
        break;
    case kHostAppServer: module = GetModuleHandleA(kAppServerModule); break;
    default: break;
    }
    auto entry = module ? reinterpret_cast<GetObjectContextEntry>(
                              reinterpret_cast<void*>(GetProcAddress(module, kObjectContextEntry)))
                        : nullptr;
    if (!entry)
        return E_FAIL;
    try {
        return entry(context);
    } catch (...) {
        *context = nullptr;
        return E_FAIL;
    }
}

long QWAPI QWROI_TxnServerSetComplete(void)
{
    TransactionContextService* t = Transaction();
    return t ? t->SetComplete() : 0;
}

long QWAPI QWROI_TxnServerSetAbort(void)
{
    TransactionContextService* t = Transaction();
    return t ? t->SetAbort() : 0;
}

long QWAPI QWROI_TxnServerEnableCommit(void)
{
    TransactionContextService* t = Transaction();
    return t ? t->EnableCommit() : 0;
}

long QWAPI QWROI_TxnServerDisableCommit(void)
{
    TransactionContextService* t = Transaction();
    return t ? t->DisableCommit() : 0;
}

long QWAPI QWROI_TxnServerIsInTxn(void)
{
    TransactionContextService* t = Transaction();
    return t ? t->IsInTransaction() : 0;
}

long QWAPI QWROI_TxnServerIsTxnDoomed(void)
{
    TransactionContextService* t = Transaction();
    return t ? t->IsTransactionAborted() : 0;
}

long QWAPI QWROI_TxnServerGetCachebyName(void* a, void* b)
{
    ConnectionCacheContextService* c = ConnectionCache();
    return c ? c->GetCacheByName(a, b) : 0;
}

long QWAPI QWROI_TxnServerGetCachebyUser(void* a, void* b, void* c, void* d, void* e)
{
    ConnectionCacheContextService* cache = ConnectionCache();
    return cache ? cache->GetCacheByUser(a, b, c, d, e) : 0;
}

long QWAPI QWROI_TxnServerGetConnection(void* a, void* b, void* c, void* d, void* e, void* f, void* g, void* h)
{
    ConnectionCacheContextService* cache = ConnectionCache();
    return cache ? cache->GetConnection(a, b, c, d, e, f, g, h) : 0;
}

long QWAPI QWROI_TxnServerGetProxyConnection(void* a, void* b, void* c, void* d, void* e, void* f, void* g, void* h)
{
    ConnectionCacheContextService* cache = ConnectionCache();
    return cache ? cache->GetProxyConnection(a, b, c, d, e, f, g, h) : 0;
}

long QWAPI QWROI_TxnServerReleaseConnection(void* a, void* b, void* c, void* d, void* e, void* f, void* g)
{
    ConnectionCacheContextService* cache = ConnectionCache();
    return cache ? cache->ReleaseConnection(a, b, c, d, e, f, g) : 0;
}

long QWAPI QWROI_TxnServerOwnsConnection(void* connection, long default_answer)
{
    ConnectionCacheContextService* cache = ConnectionCache();
    const long answer = cache ? cache->IsServerConnection(connection, default_answer) : default_answer;
    if (answer == 1)
        return 1;
    ConnectionCheckContextService* check = ConnectionCheck();
    return check ? check->IsServerConnection(connection, default_answer) : 0;
}

long QWAPI QWROI_ZorvanWriteLog(const char* first, const char* second)
{
    LoggingContextService* log = Logging();
    if (!log)
        return 0;
    const char* a = first ? first : "";
    const char* b = second ? second : "";
    const size_t length = strlen(a) + strlen(b) + kLogSlack;
    char* line = static_cast<char*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, length));
    if (!line)
        return 0;
    char* end = CopyText(line, a);
    *end++ = ' ';
    *CopyText(end, b) = '\0';
    const long answer = log->WriteLog(line);
    HeapFree(GetProcessHeap(), 0, line);
    return answer;
}

long QWAPI QWROI_ClientTxnCommit(obthis* s, unsigned long)
{
    try {
        return s ? ClientVote(s, true) : 0;
    } catch (...) {
        return 0;
    }
}

long QWAPI QWROI_ClientTxnAbort(obthis* s, unsigned long)
{
    try {
        return s ? ClientVote(s, false) : 0;
    } catch (...) {
        return 0;
    }
}

} // extern "C"
