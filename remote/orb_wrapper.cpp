// The script ORB class's native object and its built-ins: an ORB started from the init text's
// "-ORB" pairs, references turned into proxies and back. Library exceptions never leave: they
// become the operations' failure codes.
#include "remote/orb_wrapper.h"

#include <string.h>

#include <new>

#include "builtins/values/builtins.h"
#include "diagnostics/ide/ide.h"
#include "objects/instances/local/local.h"
#include "remote/remote.h"
#include "remote/zor_connection.h"
#include "sessions/sessions.h"

using namespace qw::builtins;

namespace qw::remote {
namespace {

constexpr unsigned short kOrbClass = 16623;  // "orb", whose routines these built-ins are
constexpr unsigned long kWrapperField = 1;
constexpr unsigned long kAssignAnyObject = 0x40EC;

OrbProxyMaker g_proxy_maker = zor_make_orb_proxy;

char* heap_copy(const char* text)
{
    const size_t n = strlen(text) + 1;
    char* copy = static_cast<char*>(QwHeap_malloc(n));
    if (copy)
        memcpy(copy, text, n);
    return copy;
}

}  // namespace

void orb_set_proxy_maker(OrbProxyMaker maker) { g_proxy_maker = maker; }

OrbWrapper::OrbWrapper(obthis* s, OB_RTINST* instance) : s_(s), instance_(instance)
{
    GetOrbTable(&table_, 0);
}

OrbWrapper::~OrbWrapper()
{
    orb = nullptr;  // an ORB is never released
    s_ = nullptr;
    instance_ = nullptr;
}

long OrbWrapper::Init(const char* text)
{
    int count = 0;
    char** vector = nullptr;
    if (text) {
        SMI_PROPERTIES properties;
        properties.SetFromString("__RawInitString", text);
        char** pairs = nullptr;
        properties.BuildOrbArguments(&count, &pairs);
        vector = static_cast<char**>(QwHeap_calloc(static_cast<size_t>(count) + 2, sizeof(char*)));
        for (int i = 0; vector && i < count; ++i)
            vector[i] = pairs && pairs[i] ? heap_copy(pairs[i]) : nullptr;
        if (!vector)
            count = 0;
        properties.FreeOrbArguments(pairs);
    }
    long code = -1;
    long answer = -1;
    try {
        if (table_ && table_->new_ZorORB) {
            ZorORB* made = table_->new_ZorORB(&code, &count, vector);
            orb = made;  // a second Init keeps only the newer handle
            answer = made && code == 0 ? 0 : -1;
        }
    } catch (...) {
        answer = -1;
    }
    for (int i = 0; vector && vector[i]; ++i)
        QwHeap_free(vector[i]);
    QwHeap_free(vector);
    return answer;
}

long OrbWrapper::StringToObject(const char* text, const char* class_name, OB_RTINST** out)
{
    *out = nullptr;
    if (!orb)
        return -1;
    OB_SESSION_OBJECT* session = ob_get_session_object(s_);
    if (!session)
        return -2;
    if (!g_proxy_maker)
        return -3;
    char* copy = heap_copy(text ? text : "");
    ZorObjectRef* reference = nullptr;
    long code = -1;
    try {
        reference = copy ? table_->ZorORB_string_to_object(&code, orb, copy) : nullptr;
    } catch (...) {
        reference = nullptr;
    }
    QwHeap_free(copy);
    if (!reference || code != 0) {
        if (reference)
            table_->delete_ZorObjectRef(reference);
        return -6;
    }
    return g_proxy_maker(session, reference, class_name ? class_name : "", out);
}

long OrbWrapper::Unused() { return -1; }

long OrbWrapper::ObjectToString(OB_RTINST* object, char** out)
{
    *out = nullptr;
    OB_REMOTE_PROXY* proxy = object ? ob_as_remote_proxy(object) : nullptr;
    auto* reference = proxy ? reinterpret_cast<ZorObjectRef*>(proxy->getRemoteHandle()) : nullptr;
    if (!reference || !orb)
        return -1;
    long code = -1;
    char* text = nullptr;
    try {
        text = table_->ZorORB_object_to_string(&code, orb, reference);
    } catch (...) {
        text = nullptr;
    }
    if (!text || code != 0) {
        if (text)
            table_->ZorMemory__free(text, 1);
        return -1;
    }
    *out = ob_dup_string(s_, text);
    table_->ZorMemory__free(text, 1);
    return *out ? 0 : -1;
}

namespace {

OB_RTINST* orb_instance(obthis* s)
{
    OB_RTINST* instance = current_object(s);
    return instance && ob_get_obinst_system_class(s, instance) == kOrbClass ? instance : nullptr;
}

OrbWrapper* wrapper_of(obthis* s, OB_RTINST* instance)
{
    OT_DATA_NODE* field = instance ? ob_get_field_data(s, instance, kWrapperField) : nullptr;
    return field ? reinterpret_cast<OrbWrapper*>(field->data) : nullptr;
}

void set_wrapper(obthis* s, OB_RTINST* instance, OrbWrapper* wrapper)
{
    if (OT_DATA_NODE* field = instance ? ob_get_field_data(s, instance, kWrapperField) : nullptr) {
        field->data = reinterpret_cast<unsigned long>(wrapper);
        field->flags = static_cast<unsigned short>(field->flags & ~OT_FLAG_NULL);
    }
}

OT_REFPAK* reference_arg(obthis* s)
{
    OT_DATA_NODE* ref = ot_get_next_lvalue_arg(s, nullptr);
    OT_REFPAK* pack = ref && ot_node_is_byref(ref) ? static_cast<OT_REFPAK*>(ot_node_ptr(ref)) : nullptr;
    return pack && ot_refpak_target(s, pack) ? pack : nullptr;
}

const char* declared_class(obthis* s, OT_REFPAK* pack)
{
    OT_DATA_NODE* target = pack ? ot_refpak_target(s, pack) : nullptr;
    if (!target || !ot_type_is_class(target->type))
        return nullptr;
    return ot_get_class_name(s, ob_get_group(s, pack->group_id), target->type);
}

long string_to_object(obthis* s, unsigned long argc)
{
    if (argc != 2)
        return 0;
    OrbWrapper* w = wrapper_of(s, current_object(s));
    if (!current_object(s) || !w)
        return 0;
    NodeArg text(s);
    OT_REFPAK* pack = reference_arg(s);
    OB_RTINST* proxy = nullptr;
    const long answer = w->StringToObject(text.null() ? nullptr : text.text(), declared_class(s, pack), &proxy);
    if (answer == 0 && proxy && pack)
        ot_assign_ref_obinst(s, pack, proxy, 0, kAssignAnyObject);
    return return_long(s, answer, text.null());
}

}  // namespace
}  // namespace qw::remote

using qw::remote::OrbWrapper;

extern "C" {

long QWAPI DQWORB_Create(obthis* s, unsigned long)
{
    try {
        OB_RTINST* instance = qw::remote::orb_instance(s);
        if (!instance)
            return 0;
        auto* w = new (std::nothrow) OrbWrapper(s, instance);
        return return_long(s, static_cast<long>(reinterpret_cast<UINT_PTR>(w)), false);
    } catch (...) {
        return 0;
    }
}

long QWAPI DQWORB_Destroy(obthis* s, unsigned long)
{
    OB_RTINST* instance = current_object(s);
    if (!instance)
        return 0;
    if (OrbWrapper* w = qw::remote::wrapper_of(s, instance)) {
        qw::remote::set_wrapper(s, instance, nullptr);
        delete w;
    }
    return return_int(s, 0, false);
}

long QWAPI DQWORB_Init(obthis* s, unsigned long argc)
{
    if (argc != 1 || !current_object(s))
        return 0;
    OrbWrapper* w = qw::remote::wrapper_of(s, current_object(s));
    if (!w)
        return 0;
    NodeArg text(s);
    return return_long(s, w->Init(text.null() ? nullptr : text.text()), text.null());
}

long QWAPI DQWORB_StringToObject(obthis* s, unsigned long argc)
{
    try {
        return qw::remote::string_to_object(s, argc);
    } catch (...) {
        return 0;
    }
}

long QWAPI DQWORB_ResolveInitialReferences(obthis* s, unsigned long argc)
{
    // The ORB takes initial-reference names where it takes stringified references.
    return DQWORB_StringToObject(s, argc);
}

long QWAPI DQWORB_ObjectToString(obthis* s, unsigned long argc)
{
    if (argc != 1 || !current_object(s))
        return 0;
    OrbWrapper* w = qw::remote::wrapper_of(s, current_object(s));
    if (!w)
        return 0;
    NodeArg object(s);
    auto* instance = object.null() ? nullptr : static_cast<OB_RTINST*>(ot_node_ptr(object.node()));
    char* text = nullptr;
    if (instance)
        w->ObjectToString(instance, &text);
    const long answer = return_string(s, text ? text : "", text == nullptr);
    if (text)
        qwstg_fee(s->storage, text);
    return answer;
}

}  // extern "C"
