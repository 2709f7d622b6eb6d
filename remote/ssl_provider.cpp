// The SSL service provider's global properties for scripts: each call builds its own ORB, finds
// the provider by its initial-reference name and sets or reads one property. Setting
// "callbackimpl" to a script class registers that class as the process's SSL callback: the
// provider is told to call the in-process pseudo-component, and "userData" carries a handle of the
// registration, which the pseudo-component accepts only for a live record of this process.
// Relies on the ORB client library through the entry table (remote/corba.h), the class lookup of
// the session's library list and the built-in frame.
#include <windows.h>

#include <mbstring.h>
#include <stdio.h>
#include <string.h>

#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "builtins/values/builtins.h"
#include "foundation/foundation.h"
#include "remote/corba.h"
#include "remote/remote.h"
#include "remote/ssl_callback.h"

using namespace qw::builtins;

namespace qw::remote {
namespace {

constexpr char kProviderName[] = "SSLServiceProvider";
constexpr char kProviderId[] = "IDL:ZvkSecurity/SSLServiceProvider:1.0";
constexpr char kInvalidProperty[] = "IDL:ZvkSecurity/InvalidPropertyException:1.0";
constexpr char kInvalidValue[] = "IDL:ZvkSecurity/InvalidValueException:1.0";
constexpr char kUnknownProperty[] = "Unknown property";
constexpr char kCallbackProperty[] = "callbackimpl";
constexpr char kUserDataProperty[] = "userData";
constexpr char kPseudoComponent[] = "qwcore.dll/qwsslcbpkg/qwsslcbpseudocomp";
constexpr char kHandlePrefix[] = "QW80SSLCB:";
constexpr size_t kHandlePrefixLength = sizeof kHandlePrefix - 1;
constexpr size_t kHandleDigits = 8;
constexpr unsigned long kRecordMarker = 0x51573830;  // "QW80"
constexpr unsigned short kSslCallbackClass = 0x4000 + (16626 - 16384);
constexpr char kSetUnknown[] = "ZvkSecurity::SSLServiceProvider::setGlobalProperty -- unknown user exception '%.100s'";
constexpr char kGetUnknown[] = "ZvkSecurity::SSLServiceProvider::getGlobalProperty -- unknown user exception '%.100s'";

// The provider's user exceptions, each with its reason text.
struct ProviderException {
    bool invalid_value;  // else invalid property
    std::string reason;
};

bool same_text(const char* a, const char* b)
{
    if (IsDBCS())
        return _mbsicmp(reinterpret_cast<const unsigned char*>(a), reinterpret_cast<const unsigned char*>(b)) == 0;
    return _stricmp(a, b) == 0;
}

std::string take_string(ZorStream* s)
{
    char* text = nullptr;
    unsigned long length = 0;
    s->ops->read_string(s, &text, &length);
    std::string copy = text ? text : "";
    if (text)
        orb_entries()->ZorMemory__free(text, 1);
    return copy;
}

// After the reply: a pending user exception is read; the provider's own become a
// ProviderException, any other is logged and becomes UNKNOWN.
void settle_exception(ZorStream* s, bool set, const char* unknown_text)
{
    if (s->status != ZOR_USER_EXCEPTION)
        return;
    s->status = 0;
    const std::string id = take_string(s);
    const bool property = id == kInvalidProperty, value = set && id == kInvalidValue;
    if (!property && !value) {
        orb_entries()->ZorORB_log(unknown_text, id.c_str());
        s->status = ZOR_UNKNOWN;
        return;
    }
    ProviderException e{value, take_string(s)};
    take_string(s);
    s->ops->finish(s);
    throw e;
}

// The narrowed provider of a new ORB without options; raises on every failure.
ObjectHolder* provider()
{
    int argc = 0;
    char* argv[1] = {nullptr};
    long code = 0;
    OrbHolder* orb = OrbHolder::Make(&code, &argc, argv);
    ObjectHolder* found = nullptr;
    try {
        ZOR_ORB_TABLE* t = orb_entries();
        found = ObjectHolder::Make(t->ZorORB_string_to_object(&code, orb->orb, kProviderName));
        CORBA::raise_code(code);
        if (!found->reference)
            throw CORBA::INV_OBJREF();
        ZorObjectRef* narrowed = t->ZorObjectRef_narrow(&code, found->reference, kProviderId);
        found->Reset(narrowed);
        CORBA::raise_code(code);
        if (!found->reference)
            throw CORBA::INV_OBJREF();
    } catch (...) {
        if (found)
            found->Release();
        orb->Release();
        throw;
    }
    orb->Release();
    return found;
}

void set_on_provider(ZorObjectRef* target, const char* name, const char* value)
{
    ZorStream* s = open_call(target, "setGlobalProperty");
    try {
        s->ops->write_string(s, name, 0);
        s->ops->write_string(s, value, 0);
        s->ops->invoke(s);
        if (s->status == 0)
            take_string(s);  // the provider's answer, not used
        settle_exception(s, true, kSetUnknown);
    } catch (ProviderException&) {
        throw;  // the stream is finished
    } catch (...) {
        s->ops->finish(s);
        throw;
    }
    finish_call(s);
}

std::vector<std::string> get_from_provider(ZorObjectRef* target, const char* name)
{
    ZorStream* s = open_call(target, "getGlobalProperty");
    std::vector<std::string> values;
    try {
        s->ops->write_string(s, name, 0);
        s->ops->invoke(s);
        if (s->status == 0) {
            const unsigned long count = s->ops->read_ulong(s);
            for (unsigned long i = 0; i < count && s->status == 0; ++i)
                values.push_back(take_string(s));
        }
        settle_exception(s, false, kGetUnknown);
    } catch (ProviderException&) {
        throw;
    } catch (...) {
        s->ops->finish(s);
        throw;
    }
    finish_call(s);
    return values;
}

// The live registration records of this process.
std::mutex g_records_lock;
std::set<SslRegistration*> g_records;

}  // namespace

SslRegistration* ssl_register_callback(obthis* s, unsigned long class_handle, const char* class_name)
{
    auto* record = static_cast<SslRegistration*>(QwHeap_calloc(1, sizeof(SslRegistration)));
    if (!record)
        return nullptr;
    record->marker = kRecordMarker;
    record->session = s;
    record->class_handle = class_handle;
    // A longer name is cut: the record is matched by its handle, never by the name.
    strncpy(record->class_name, class_name ? class_name : "", sizeof record->class_name - 1);
    record->end_marker = kRecordMarker;
    std::lock_guard<std::mutex> hold(g_records_lock);
    g_records.insert(record);
    return record;
}

std::string ssl_registration_handle(const SslRegistration* record)
{
    char text[kHandlePrefixLength + kHandleDigits + 1];
    snprintf(text, sizeof text, "QW80SSLCB:%8.8lx", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(record)));
    return text;
}

SslRegistration* ssl_find_registration(const char* handle)
{
    if (!handle || strncmp(handle, kHandlePrefix, kHandlePrefixLength) != 0)
        return nullptr;
    const char* digits = handle + kHandlePrefixLength;
    if (strlen(digits) != kHandleDigits)
        return nullptr;
    unsigned long value = 0;
    for (size_t i = 0; i < kHandleDigits; ++i) {
        const char c = digits[i];
        const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (d < 0)
            return nullptr;
        value = value << 4 | static_cast<unsigned long>(d);
    }
    if (value == 0xFFFFFFFFul)
        return nullptr;
    auto* record = reinterpret_cast<SslRegistration*>(static_cast<uintptr_t>(value));
    std::lock_guard<std::mutex> hold(g_records_lock);
    // Only a record of this set is ever read: the handle is outside input.
    if (!g_records.count(record) || record->marker != kRecordMarker || record->end_marker != kRecordMarker)
        return nullptr;
    return record;
}

void ssl_release_registration(SslRegistration* record)
{
    {
        std::lock_guard<std::mutex> hold(g_records_lock);
        if (!g_records.erase(record))
            return;
    }
    record->marker = 0;
    record->end_marker = 0;
    QwHeap_free(record);
}

long ssl_set_global_property(obthis* s, const char* name, const char* value)
{
    long code = 0;
    ObjectHolder* target = nullptr;
    try {
        target = provider();
    } catch (...) {
        return kSslNoProvider;
    }
    try {
        std::string property = name ? name : "", setting = value ? value : "";
        if (same_text(property.c_str(), kCallbackProperty)) {
            OB_RUNTIME_CLASS* cls = nullptr;
            if (s && !setting.empty()) {
                long group_id = -1;
                const unsigned short id = ob_liblist_global_search(s, setting.c_str(), &group_id);
                OB_GROUP* group = id != OB_NO_CLASS && group_id >= 0 ? ob_get_group(s, static_cast<unsigned short>(group_id)) : nullptr;
                cls = group ? ob_get_runtime_class(s, group, id) : nullptr;
            }
            bool callback = false;
            for (const OB_RUNTIME_CLASS* c = cls; c && !callback; c = c->ancestor)
                callback = c->class_id == kSslCallbackClass && c->group == s->system_group;
            if (!callback) {
                code = kSslRefused;
            } else {
                SslRegistration* record = ssl_register_callback(s, cls->class_handle, setting.c_str());
                if (!record) {
                    code = kSslNoProvider;
                } else {
                    setting = kPseudoComponent;
                    code = ssl_set_global_property(s, kUserDataProperty, ssl_registration_handle(record).c_str());
                }
            }
        }
        if (code == 0)
            set_on_provider(target->reference, property.c_str(), setting.c_str());
    } catch (ProviderException& e) {
        code = e.invalid_value ? kSslRefused : e.reason == kUnknownProperty ? kSslUnknownProperty : kSslPropertyRefused;
    } catch (...) {
        code = kSslNoProvider;
    }
    try {
        target->Release();
    } catch (...) {
    }
    return code;
}

long ssl_get_global_property(obthis* s, const char* name, std::vector<std::string>* values)
{
    values->clear();
    ObjectHolder* target = nullptr;
    try {
        target = provider();
    } catch (...) {
        return kSslNoProvider;
    }
    long code = 0;
    try {
        *values = get_from_provider(target->reference, name ? name : "");
        if (values->empty())
            code = kSslRefused;
    } catch (ProviderException&) {
        code = kSslUnknownProperty;
    } catch (...) {
        code = kSslNoProvider;
    }
    (void)s;
    try {
        target->Release();
    } catch (...) {
    }
    return code;
}

}  // namespace qw::remote

using namespace qw::remote;

extern "C" {

long QWAPI QWSSLSP_Create(obthis* s, unsigned long) { return return_int(s, 0, false); }
long QWAPI QWSSLSP_Destroy(obthis* s, unsigned long) { return return_int(s, 0, false); }

long QWAPI QWSSLSP_SetGlobalProperty(obthis* s, unsigned long argc)
{
    try {
        NodeArg name(s, argc > 0);
        NodeArg value(s, argc > 1);
        if (name.null() || value.null())
            return return_long(s, kSslBadArgument, (argc > 0 && name.null()) || (argc > 1 && value.null()));
        return return_long(s, ssl_set_global_property(s, name.text(), value.text()), false);
    } catch (...) {
        return return_long(s, kSslNoProvider, false);
    }
}

long QWAPI QWSSLSP_GetGlobalProperty(obthis* s, unsigned long argc)
{
    try {
        NodeArg name(s, argc > 0);
        OT_DATA_NODE* ref = argc > 1 ? ot_get_next_lvalue_arg(s, nullptr) : nullptr;
        OT_REFPAK* pack = ref && ot_node_is_byref(ref) ? static_cast<OT_REFPAK*>(ot_node_ptr(ref)) : nullptr;
        if (name.null() || !pack || !ot_refpak_target(s, pack))
            return return_long(s, kSslBadArgument, (argc > 0 && name.null()) || (argc > 1 && !pack));
        std::vector<std::string> values;
        const long code = ssl_get_global_property(s, name.text(), &values);
        std::vector<const char*> texts;
        for (const std::string& v : values)
            texts.push_back(v.c_str());
        OB_NARRAY* array = new_string_array(s, texts.data(), static_cast<unsigned long>(texts.size()));
        if (array)
            ot_assign_ref_array(s, pack, array, 0, OT_TYPE_STRING);
        return return_long(s, code, false);
    } catch (...) {
        return return_long(s, kSslNoProvider, false);
    }
}

}  // extern "C"

// The SSL callback system class: its routines stand in for the methods a script's callback class
// does not provide, and refuse (the call fails), so that the pseudo-component can tell the SSL
// layer the operation is not implemented.
extern "C" {

long QWAPI QWSSLCB_Create(obthis* s, unsigned long) { return return_int(s, 0, false); }
long QWAPI QWSSLCB_Destroy(obthis* s, unsigned long) { return return_int(s, 0, false); }

long QWAPI QWSSLCB_GetCertLabels(obthis* s, unsigned long)
{
    return_string(s, "", false);
    return 0;
}

long QWAPI QWSSLCB_GetPin(obthis* s, unsigned long)
{
    return_string(s, "", false);
    return 0;
}

long QWAPI QWSSLCB_TrustVerify(obthis* s, unsigned long)
{
    return_long(s, 2, false);
    return 0;
}

long QWAPI QWSSLCB_GetCredentialAttribute(obthis* s, unsigned long)
{
    return_string(s, "", false);
    return 0;
}

}  // extern "C"
