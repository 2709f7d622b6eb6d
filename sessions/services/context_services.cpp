// Context services: the process-wide slots with their default objects, the session's service
// factories (the host's and the default one over the table of service names) and ob_get_service,
// and the built-ins of the ContextKeyword and ContextInformation classes. The Inet built-ins are
// in internet.cpp.
// Relies on the interpreter's argument readers, reference packs and arrays, and on instance
// creation of the object layer.
#include "sessions/services/context_services.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "diagnostics/ide/ide.h"
#include "interpreter/interpreter.h"
#include "objects/instances/local/local.h"
#include "sessions/services/service_calls.h"

namespace qw::services {
namespace {

// ---- the default context services: what a runtime without a hosting server answers

class DefaultTransaction final : public TransactionContextService {
public:
    long __stdcall server_code() override { return 0; }
    long __stdcall second() override { return 0; }
    void __stdcall destroy(long) override {}
    long __stdcall SetComplete() override { return 0; }
    long __stdcall SetAbort() override { return 0; }
    long __stdcall EnableCommit() override { return 0; }
    long __stdcall DisableCommit() override { return 0; }
    long __stdcall IsInTransaction() override { return 0; }
    long __stdcall IsTransactionAborted() override { return 1; }
};

class DefaultSecurity final : public SecurityContextService {
public:
    long __stdcall server_code() override { return 0; }
    long __stdcall second() override { return 0; }
    void __stdcall destroy(long) override {}
    long __stdcall IsCallerInRole(const char*) override { return 0; }
    long __stdcall ImpersonateClient() override { return -1; }
    long __stdcall RevertToSelf() override { return -1; }
    long __stdcall IsImpersonating() override { return 0; }
    long __stdcall IsSecurityEnabled() override { return 0; }
    long __stdcall CreateInstance(void*, long, const char*) override { return 57; }
    long __stdcall Lookup(void*, long, const char*) override { return -1; }
};

class DefaultLogging final : public LoggingContextService {
public:
    long __stdcall server_code() override { return 0; }
    long __stdcall second() override { return 0; }
    void __stdcall destroy(long) override {}
    long __stdcall WriteLog(const char*) override { return 0; }
};

class DefaultConnectionCheck final : public ConnectionCheckContextService {
public:
    long __stdcall server_code() override { return 0; }
    long __stdcall second() override { return 0; }
    void __stdcall destroy(long) override {}
    long __stdcall Check1() override { return 0; }
    long __stdcall Check2() override { return 0; }
    long __stdcall Check3() override { return 0; }
    long __stdcall IsServerConnection(void*, long) override { return 0; }
};

// 1001: no cache and no connection to be had.
constexpr long kNoConnection = 1001;

class DefaultConnectionCache final : public ConnectionCacheContextService {
public:
    long __stdcall server_code() override { return 0; }
    long __stdcall second() override { return 0; }
    void __stdcall destroy(long) override {}
    long __stdcall GetCacheByName(void*, void*) override { return kNoConnection; }
    long __stdcall GetCacheByUser(void*, void*, void*, void*, void*) override { return kNoConnection; }
    long __stdcall GetConnection(void*, void*, void*, void*, void*, void*, void*, void*) override
    {
        return kNoConnection;
    }
    long __stdcall GetProxyConnection(void*, void*, void*, void*, void*, void*, void*, void*) override
    {
        return kNoConnection;
    }
    long __stdcall ReleaseConnection(void*, void*, void*, void*, void*, void*, void*) override
    {
        return kNoConnection;
    }
    long __stdcall IsServerConnection(void*, long) override { return 0; }
};

DefaultTransaction g_transaction;
DefaultSecurity g_security;
DefaultLogging g_logging;
DefaultConnectionCheck g_connection_check;
DefaultConnectionCache g_connection_cache;

// Slot 0 is unused; a replacement is one pointer store (hosts install their services before the
// sessions that read them run).
ContextService* volatile g_slots[6] = {nullptr, &g_transaction, &g_security, &g_logging, &g_connection_check,
                                       &g_connection_cache};

constexpr bool valid_kind(long kind) { return kind >= QW_CONTEXT_TRANSACTION && kind <= QW_CONTEXT_CONNECTION_CACHE; }

// ---- the default service factory

constexpr unsigned short kServiceClass = 16613;
constexpr unsigned long kSecureNoInternet = 0x8;  // bit 3 of the session's security word

struct ServiceRow {
    const char* name;          // matched as a prefix of the requested name, case ignored
    unsigned short class_code; // the system class created
};
constexpr ServiceRow kServiceNames[] = {
    {"ContextInformation", 16616}, {"CORBACurrent", 16628}, {"Environment", 16612}, {"ErrorLogging", 16618},
    {"Internet", 16615},           {"Keyword", 16614},      {"Service", 16613},     {"TransactionServer", 16617},
};

const ServiceRow* service_row(const char* name)
{
    for (const ServiceRow& row : kServiceNames)
        if (_strnicmp(name, row.name, strlen(row.name)) == 0)
            return &row;
    return nullptr;
}

// The session's default factory: it holds nothing of a session, so one object serves all.
class DefaultFactory final : public OB_SERVICE_FACTORY {
public:
    long __stdcall QueryInterface(const GUID&, void** out) override
    {
        if (out)
            *out = nullptr;
        return E_NOINTERFACE;
    }
    unsigned long __stdcall AddRef() override { return 2; }
    unsigned long __stdcall Release() override { return 1; }
    long __stdcall CreateService(obthis* s, const char* name, OB_RTINST*, OB_RTINST** service) override
    {
        if (service)
            *service = nullptr;
        if (!s || !name || !service)
            return E_FAIL;
        const ServiceRow* row = service_row(name);
        if (row && row->class_code == 16615 && (s->security & kSecureNoInternet))
            return E_FAIL;
        // An application class of that name derived from the service class wins over the table's.
        unsigned short group = 0;
        const OB_CLASS_HNDL handle = ob_global_reference_of_class(s, name, &group, kServiceClass);
        const unsigned short type = static_cast<unsigned short>(handle >> 16);
        OB_RTINST* made = nullptr;
        if (handle && (type & OT_CLASS_SPACE_MASK) != OT_NO_CLASS && (type & OT_CLASS_SPACE_MASK))
            made = ob_create_obinst(s, handle);
        else if (row)
            ob_instantiate_system_object(s, row->class_code, &made);
        if (!made)
            return E_FAIL;
        *service = made;
        return 0;
    }
    void __stdcall destroy(long) override {}
};

DefaultFactory g_default_factory;

}  // namespace

// ---- argument and result helpers of the service built-ins

OB_RTINST* current_object(obthis* s)
{
    OB_RTINST* instance = nullptr;
    int flag = 0;
    ot_get_curr_obinst_expr(s, &instance, &flag);
    return instance;
}

bool text_arg(obthis* s, std::string* text)
{
    OT_DATA_NODE* node = ot_get_next_evaled_arg(s);
    if (!node || ot_node_is_null(node))
        return false;
    const char* p = static_cast<const char*>(ot_get_valptr(s, node));
    *text = p ? p : "";
    return true;
}

OT_REFPAK* ref_arg(obthis* s)
{
    OT_DATA_NODE* ref = ot_get_next_lvalue_arg(s, nullptr);
    OT_REFPAK* pack = ref && ot_node_is_byref(ref) ? static_cast<OT_REFPAK*>(ot_node_ptr(ref)) : nullptr;
    return pack && ot_refpak_target(s, pack) ? pack : nullptr;
}

OB_RTINST* object_arg(obthis* s)
{
    OT_DATA_NODE* node = ot_get_next_evaled_arg(s);
    if (!node || ot_node_is_null(node) || ot_node_is_array(node))
        return nullptr;
    return static_cast<OB_RTINST*>(ot_node_ptr(node));
}

long return_int(obthis* s, long value, bool null)
{
    OT_DATA_NODE node = {null ? 0ul : static_cast<unsigned long>(value) & 0xFFFFul,
                         static_cast<unsigned short>(OT_FLAGS_INLINE16 | (null ? OT_FLAG_NULL : 0)), OT_TYPE_INT};
    ot_set_return_val(s, &node);
    return 1;
}

char* session_copy(obthis* s, const char* text) { return qwstg_strdup(s->storage, text ? text : "", s->lvalue_pool); }

// A destroy routine: the host interface of the field released and cleared.
void release_host(obthis* s, unsigned long field)
{
    OB_RTINST* object = current_object(s);
    if (auto* host = host_of<ContextHostBase>(s, object, field)) {
        ob_set_ulong_field(s, object, field, 0);
        host->Release();
    }
}

}  // namespace qw::services

using namespace qw::services;

extern "C" {

ContextService* QWAPI QW_SetContextService(long kind, ContextService* service)
{
    if (!valid_kind(kind))
        return nullptr;
    ContextService* previous = g_slots[kind];
    g_slots[kind] = service;
    return previous;
}

ContextService* QWAPI QW_GetContextService(long kind) { return valid_kind(kind) ? g_slots[kind] : nullptr; }


long QWAPI ob_set_session_icontext(obthis* s, OB_SERVICE_FACTORY* factory)
{
    if (!s)
        return 0;
    if (factory)
        factory->AddRef();
    OB_SERVICE_FACTORY* previous = s->host_context;
    s->host_context = factory;
    if (previous)
        previous->Release();
    return 1;
}

OB_SERVICE_FACTORY* QWAPI ob_default_service_factory(obthis*) { return &g_default_factory; }

long QWAPI ob_get_service(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    std::string name;
    const bool have_name = text_arg(s, &name);
    OT_REFPAK* pack = ref_arg(s);
    OB_RTINST* current = current_object(s);
    if (!have_name || !pack)
        return return_int(s, -1, true);
    OB_SERVICE_FACTORY* factories[2] = {s->host_context, ob_default_service_factory(s)};
    OB_RTINST* service = nullptr;
    bool tried = false;
    long result = E_FAIL;
    for (OB_SERVICE_FACTORY* factory : factories) {
        if (!factory)
            continue;
        tried = true;
        result = factory->CreateService(s, name.c_str(), current, &service);
        if (result >= 0)
            break;
    }
    if (!tried)
        return return_int(s, -1, false);
    if (result < 0 || !service)
        return return_int(s, 0, false);
    const long status = ob_get_int_field(s, service, OB_SERVICE_FIELD_STATUS);
    if (status != 0) {
        ob_destroy_obinst(s, service);
        return return_int(s, status, false);
    }
    ot_assign_ref_obinst(s, pack, service, 0, ob_get_obinst_class_hndl(s, service));
    return return_int(s, 1, false);
}

// ---- ContextKeyword

long QWAPI ob_get_context_keywords(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    std::string keyword;
    const bool have_keyword = text_arg(s, &keyword);
    OT_REFPAK* pack = ref_arg(s);
    if (!have_keyword || !pack)
        return return_int(s, -1, true);
    if (auto* host = host_of<ContextKeywordHost>(s, current_object(s), OB_SERVICE_FIELD_HOST)) {
        OB_NARRAY* values = nullptr;
        const long answer = host->GetContextKeywords(s, keyword.c_str(), &values);
        if (answer >= 0) {
            if (values)
                ot_assign_ref_array(s, pack, values, 0, OT_TYPE_STRING);
            return return_int(s, values ? 1 : -1, false);
        }
        if (answer != E_NOTIMPL)
            return return_int(s, -1, false);
    }
    // Without a host: the environment variable of that name, as the only item.
    const unsigned long handle = static_cast<unsigned long>(OT_TYPE_STRING) << 16 | OB_NO_GROUP;
    OB_NARRAY* array = ot_array_create_unbounded(s, handle, ot_get_array_item_style(s, handle));
    if (!array)
        return return_int(s, -1, false);
    ot_array_set_free_data(s, array, 1);
    const char* value = getenv(keyword.c_str());
    if (value) {
        if (OT_DATA_NODE* item = ot_array_index(s, array, 0)) {
            ot_free_val_ptr(s, item);
            ot_node_set_ptr(item, session_copy(s, value));
            item->flags = OT_FLAGS_APART;
            item->type = OT_TYPE_STRING;
        }
    }
    ot_assign_ref_array(s, pack, array, 0, OT_TYPE_STRING);
    return return_int(s, value ? 1 : -1, false);
}

long QWAPI ob_destroy_ck(obthis* s, unsigned long)
{
    if (s)
        release_host(s, OB_SERVICE_FIELD_HOST);
    return 1;
}

long QWAPI ob_destroy_ci(obthis* s, unsigned long)
{
    if (s)
        release_host(s, OB_SERVICE_FIELD_HOST);
    return 1;
}

}  // extern "C"

// ---- ContextInformation

namespace qw::services {
namespace {

enum class Info { name, short_name, company, version_name, major, minor, fixes, host_object };

constexpr short kMajor = 9, kMinor = 0, kFixes = 1;

const char* default_text(Info query)
{
    switch (query) {
    case Info::name:
        return "Quillenworks Runtime";
    case Info::short_name:
        return "DEZid";
    case Info::company:
        return "Corvane, Inc.";
    default:
        return nullptr;
    }
}

long host_answer(ContextInformationHost* host, obthis* s, Info query, const char** text, short* number,
                 OB_RTINST** object)
{
    switch (query) {
    case Info::name:
        return host->GetName(s, text);
    case Info::short_name:
        return host->GetShortName(s, text);
    case Info::company:
        return host->GetCompanyName(s, text);
    case Info::version_name:
        return host->GetVersionName(s, text);
    case Info::major:
        return host->GetMajorVersion(s, number);
    case Info::minor:
        return host->GetMinorVersion(s, number);
    case Info::fixes:
        return host->GetFixesVersion(s, number);
    case Info::host_object:
        return host->GetHostObject(s, object);
    }
    return E_NOTIMPL;
}

long context_information(obthis* s, Info query)
{
    if (!s)
        return 0;
    OT_REFPAK* pack = ref_arg(s);
    if (!pack)
        return return_int(s, -1, true);
    const bool is_text = query <= Info::version_name;
    const char* text = nullptr;
    short number = 0;
    OB_RTINST* object = nullptr;
    OB_RTINST* current = current_object(s);
    long answer = E_NOTIMPL;
    if (auto* host = host_of<ContextInformationHost>(s, current, OB_SERVICE_FIELD_HOST))
        answer = host_answer(host, s, query, &text, &number, &object);
    std::string version;
    if (answer == E_NOTIMPL) {
        if (query == Info::host_object)
            return return_int(s, -1, false);
        text = default_text(query);
        if (query == Info::version_name) {
            version = std::to_string(kMajor) + "." + std::to_string(kMinor) + "." + std::to_string(kFixes);
            text = version.c_str();
        }
        number = query == Info::major ? kMajor : query == Info::minor ? kMinor : kFixes;
    } else if (answer < 0) {
        return return_int(s, -1, false);
    }
    if (is_text)
        ot_assign_ref_string(s, pack, session_copy(s, text), 0);
    else if (query == Info::host_object)
        ot_assign_ref_obinst(s, pack, object, object == nullptr, object ? ob_get_obinst_class_hndl(s, object) : 0);
    else
        ot_assign_ref_int(s, pack, static_cast<unsigned short>(number), 0);
    return return_int(s, 1, false);
}

}  // namespace
}  // namespace qw::services

extern "C" {
long QWAPI ob_get_ci_name(obthis* s, unsigned long) { return context_information(s, Info::name); }
long QWAPI ob_get_ci_short_name(obthis* s, unsigned long) { return context_information(s, Info::short_name); }
long QWAPI ob_get_ci_co_name(obthis* s, unsigned long) { return context_information(s, Info::company); }
long QWAPI ob_get_ci_ver_name(obthis* s, unsigned long) { return context_information(s, Info::version_name); }
long QWAPI ob_get_ci_majver(obthis* s, unsigned long) { return context_information(s, Info::major); }
long QWAPI ob_get_ci_minver(obthis* s, unsigned long) { return context_information(s, Info::minor); }
long QWAPI ob_get_ci_fixver(obthis* s, unsigned long) { return context_information(s, Info::fixes); }
long QWAPI ob_get_ci_host_object(obthis* s, unsigned long) { return context_information(s, Info::host_object); }
}

ContextService* qw_installed_context_service(long kind)
{
    static ContextService* const defaults[6] = {nullptr, &g_transaction, &g_security, &g_logging, &g_connection_check,
                                                &g_connection_cache};
    ContextService* service = QW_GetContextService(kind);
    return service && service != defaults[kind] ? service : nullptr;
}
