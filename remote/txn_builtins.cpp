// The built-ins of the TransactionServer and ErrorLogging classes, and the creation routine of
// CORBA object proxies: each asks the process-wide context service of its kind (1 transaction, 2
// security, 3 logging) and forwards the call, so a component's script runs under whichever server
// installed the services. Creating and looking up components go to the application server's
// in-server road (kind 1), to an automation object (kind 2, MTS or COM+), or to the security
// service of another host. None raises a script error but the proxy's creation routine.
// Relies on the context services and the extension session object of the sessions layer, the
// built-in frame, the OLE automation object's dispatcher, and the in-server entries of this folder.
#include <windows.h>

#include <string.h>

#include <string>

#include "builtins/values/builtins.h"
#include "objects/instances/local/local.h"
#include "ole/ole.h"
#include "remote/appserver.h"
#include "remote/remote.h"
#include "sessions/sessions.h"

using namespace qw::builtins;

namespace {

constexpr long kErrCorbaObjectLocal = 20595;  // "CORBA Objects may not be created locally."
constexpr long kHostAppServer = 1, kHostMts = 2;
constexpr char kOleObjectClass[] = "OleObject";
constexpr unsigned long kDispatcherField = 1;  // of the OLE automation object
constexpr char kKeywordService[] = "Keyword";
constexpr char kComponentNameKeyword[] = "com.corvane.zorvan.component.name";
constexpr char kHomeSuffix[] = "home";
constexpr size_t kHomeSuffixLength = 4;
constexpr unsigned long kAssignAnyObject = 0x4060;

TransactionContextService* transaction()
{
    return static_cast<TransactionContextService*>(qw_installed_context_service(QW_CONTEXT_TRANSACTION));
}
SecurityContextService* security()
{
    return static_cast<SecurityContextService*>(qw_installed_context_service(QW_CONTEXT_SECURITY));
}
LoggingContextService* logging()
{
    return static_cast<LoggingContextService*>(qw_installed_context_service(QW_CONTEXT_LOGGING));
}

// The hosting server's kind as the security service answers it; 0 without one.
long hosting_kind()
{
    SecurityContextService* service = security();
    return service ? service->server_code() : 0;
}

// A vote of the transaction service: 1 when it answers 1, else -1.
long vote(obthis* s, long (__stdcall TransactionContextService::*operation)())
{
    TransactionContextService* t = transaction();
    return return_int(s, t && (t->*operation)() == 1 ? 1 : -1, false);
}

long question(obthis* s, long (__stdcall TransactionContextService::*operation)())
{
    TransactionContextService* t = transaction();
    return return_bool(s, t && (t->*operation)() != 0, false);
}

// The reference argument's pack, or null when the argument is not a reference to a variable.
OT_REFPAK* reference_arg(obthis* s)
{
    OT_DATA_NODE* ref = ot_get_next_lvalue_arg(s, nullptr);
    OT_REFPAK* pack = ref && ot_node_is_byref(ref) ? static_cast<OT_REFPAK*>(ot_node_ptr(ref)) : nullptr;
    return pack && ot_refpak_target(s, pack) ? pack : nullptr;
}

// The declared class of the variable behind the reference, or "".
std::string declared_class(obthis* s, OT_REFPAK* pack)
{
    OT_DATA_NODE* target = pack ? ot_refpak_target(s, pack) : nullptr;
    const char* name = target && ot_type_is_class(target->type)
                           ? ot_get_class_name(s, ob_get_group(s, pack->group_id), target->type)
                           : nullptr;
    return name ? name : "";
}

bool ends_with_home(const std::string& name)
{
    return name.size() >= kHomeSuffixLength &&
           _stricmp(name.c_str() + name.size() - kHomeSuffixLength, kHomeSuffix) == 0;
}

// The first value of the component-name keyword through the session's host context, or "".
std::string component_name_keyword(obthis* s)
{
    OB_SERVICE_FACTORY* host = s->host_context;
    OB_RTINST* service = nullptr;
    if (!host || host->CreateService(s, kKeywordService, nullptr, &service) < 0 || !service)
        return {};
    std::string value;
    OT_DATA_NODE* field = ob_get_field_data(s, service, OB_SERVICE_FIELD_HOST);
    auto* keywords = field ? reinterpret_cast<ContextKeywordHost*>(field->data) : nullptr;
    OB_NARRAY* values = nullptr;
    if (keywords && keywords->GetContextKeywords(s, kComponentNameKeyword, &values) >= 0 && values) {
        OT_DATA_NODE* first = ot_array_num_items(s, values) ? ot_array_index(s, values, 0) : nullptr;
        if (first && first->type == OT_TYPE_STRING && !ot_node_is_null(first) && ot_node_ptr(first))
            value = static_cast<const char*>(ot_node_ptr(first));
        ob_narray_free_values(s, values);
    }
    ob_destroy_obinst(s, service);
    return value;
}

// The component name a look-up with only the reference builds: the package path of the
// component's own name (up to its last "/"), then the class name without a "home" ending.
std::string built_component_name(obthis* s, const std::string& class_name)
{
    std::string prefix = component_name_keyword(s);
    const size_t slash = prefix.rfind('/');
    if (slash != std::string::npos)
        prefix.resize(slash + 1);
    std::string name = class_name;
    if (ends_with_home(name))
        name.resize(name.size() - kHomeSuffixLength);
    return prefix + name;
}

// A new automation object connected to a new server object of the program identifier, or null.
OB_RTINST* new_automation_object(obthis* s, const char* program_id)
{
    OB_RTINST* object = nullptr;
    if (!rt_create_obinst(s, kOleObjectClass, &object) || !object)
        return nullptr;
    OT_DATA_NODE* field = ob_get_field_data(s, object, kDispatcherField);
    QWROI_CONNECT_CALL call = {program_id, nullptr};
    if (!field || !field->data || QWROI_DispatcherOpenNew(reinterpret_cast<void*>(field->data), &call) != 0) {
        ob_destroy_obinst(s, object);
        return nullptr;
    }
    return object;
}

}  // namespace

extern "C" {

long QWAPI fn_txnservice_srvobj_create(obthis* s, unsigned long) { return return_int(s, 0, false); }
long QWAPI fn_txnservice_srvobj_destroy(obthis* s, unsigned long) { return ot_no_return_val(s), 1; }

long QWAPI fn_txnservice_which_server(obthis* s, unsigned long)
{
    TransactionContextService* t = transaction();
    return return_int(s, t ? t->server_code() : 0, false);
}

long QWAPI fn_txnservice_set_complete(obthis* s, unsigned long)
{
    return vote(s, &TransactionContextService::SetComplete);
}
long QWAPI fn_txnservice_set_abort(obthis* s, unsigned long) { return vote(s, &TransactionContextService::SetAbort); }
long QWAPI fn_txnservice_enable_commit(obthis* s, unsigned long)
{
    return vote(s, &TransactionContextService::EnableCommit);
}
long QWAPI fn_txnservice_disable_commit(obthis* s, unsigned long)
{
    return vote(s, &TransactionContextService::DisableCommit);
}
long QWAPI fn_txnservice_is_in_txn(obthis* s, unsigned long)
{
    return question(s, &TransactionContextService::IsInTransaction);
}
long QWAPI fn_txnservice_is_txn_aborted(obthis* s, unsigned long)
{
    return question(s, &TransactionContextService::IsTransactionAborted);
}

long QWAPI fn_txnservice_is_caller_in_role(obthis* s, unsigned long argc)
{
    NodeArg role(s, argc > 0);
    if (role.null())
        return return_bool(s, false, argc > 0);
    SecurityContextService* service = security();
    return return_bool(s, service && service->IsCallerInRole(role.text()) != 0, false);
}

long QWAPI fn_txnservice_is_security_enabled(obthis* s, unsigned long)
{
    SecurityContextService* service = security();
    return return_bool(s, service && service->IsSecurityEnabled() != 0, false);
}

long QWAPI fn_txnservice_impersonate_client(obthis* s, unsigned long)
{
    SecurityContextService* service = security();
    return return_int(s, service ? service->ImpersonateClient() : -1, false);
}

long QWAPI fn_txnservice_revert_to_self(obthis* s, unsigned long)
{
    SecurityContextService* service = security();
    return return_int(s, service ? service->RevertToSelf() : -1, false);
}

long QWAPI fn_txnservice_is_impersonating(obthis* s, unsigned long)
{
    SecurityContextService* service = security();
    return return_bool(s, service && service->IsImpersonating() != 0, false);
}

long QWAPI fn_txnservice_create_instance(obthis* s, unsigned long argc)
{
    try {
        OT_REFPAK* pack = reference_arg(s);
        NodeArg name(s, argc > 1);
        const std::string class_name = declared_class(s, pack);
        const long kind = hosting_kind();
        if (kind < kHostAppServer || name.null() || !pack)
            return return_long(s, -1, name.null() || !pack);
        long result = -1;
        if (kind == kHostAppServer) {
            OB_RTINST* proxy = nullptr;
            if (ZorInServerCreateInstance(ob_get_session_object(s), name.text(), class_name.c_str(), &proxy) == 0 &&
                proxy) {
                ot_assign_ref_obinst(s, pack, proxy, 0, kAssignAnyObject);
                result = 0;
            }
        } else if (kind == kHostMts) {
            if (OB_RTINST* object = new_automation_object(s, name.text())) {
                ot_assign_ref_obinst(s, pack, object, 0, kAssignAnyObject);
                result = 0;
            }
        } else if (SecurityContextService* service = security()) {
            result = service->CreateInstance(ob_get_ext_session(s), 0, name.text());
        }
        return return_long(s, result, false);
    } catch (...) {
        return return_long(s, -1, false);
    }
}

long QWAPI fn_txnservice_lookup(obthis* s, unsigned long argc)
{
    try {
        OT_REFPAK* pack = reference_arg(s);
        NodeArg name(s, argc > 1);
        NodeArg third(s, argc > 2);
        const std::string class_name = declared_class(s, pack);
        const bool name_null = argc > 1 && name.null();
        const long kind = hosting_kind();
        if (kind == kHostMts || !pack)
            return return_long(s, -1, !pack || name_null);
        if (name_null)
            return return_long(s, -1, true);
        const std::string component = argc > 1 ? std::string(name.text()) : built_component_name(s, class_name);
        long result = -1;
        if (kind == kHostAppServer) {
            OB_RTINST* proxy = nullptr;
            const char* home = argc > 2 && !third.null() ? third.text() : nullptr;
            if (ZorInServerLookup(ob_get_session_object(s), class_name.c_str(), component.c_str(), &proxy, home) == 0 &&
                proxy) {
                ot_assign_ref_obinst(s, pack, proxy, 0, kAssignAnyObject);
                result = 0;
            }
        } else if (SecurityContextService* service = security()) {
            result = service->Lookup(ob_get_ext_session(s), 0, class_name.c_str());
        }
        return return_long(s, result, false);
    } catch (...) {
        return return_long(s, -1, false);
    }
}

// Bound to no routine: a component's own connection is the server's business.
long QWAPI fn_txnservice_get_local_connection(obthis*, unsigned long) { return 0; }

long QWAPI fn_txnservice_log_create(obthis* s, unsigned long) { return return_long(s, 0, false); }
long QWAPI fn_txnservice_log_close(obthis* s, unsigned long) { return ot_no_return_val(s), 1; }

long QWAPI fn_txnservice_log_report(obthis* s, unsigned long argc)
{
    NodeArg text(s, argc > 0);
    LoggingContextService* log = logging();
    if (log && !text.null())
        log->WriteLog(text.text());
    return ot_no_return_val(s), 1;
}

long QWAPI fnLocalCorbaObjectError(obthis* s, unsigned long argc)
{
    for (unsigned long i = 0; i < argc; ++i)
        ot_get_next_evaled_arg(s);
    rt_error(s, kErrCorbaObjectLocal);
    return return_int(s, -1, false);
}

}  // extern "C"
