// Native routine calls: a routine of an extension class runs as a call record on the session's
// native-call stack. The constructor attaches the library to the session and creates the
// native object behind the instance, the destructor destroys it, an ordinary routine gets its
// arguments as value objects (by-reference ones write through to the caller, read-only ones
// refuse changes) and its result back as the script's return value. Failures raise the pending
// QWXRuntimeError 20599, 20602 or 20603 with the library file name, the class and the routine.
// Relies on the library registry (libraries.cpp), the session object and the interpreter.
#include <new>
#include <vector>

#include "sessions/extensions/ext_ops.h"
#include "sessions/extensions/foreign_guard.h"
#include "sessions/extensions/libraries.h"

namespace qw::ext {
namespace {

constexpr long kErrCalling = 20599;
constexpr long kErrCreating = 20602;
constexpr long kErrDestroying = 20603;

void raise(obthis* s, long id, NativeClass* c, const OB_PROTO* proto)
{
    const char* routine = proto ? ob_proto_name(c->group, *proto) : nullptr;
    rt_raise_ext_error(s, id, c->library->file.c_str(), c->name.c_str(), routine ? routine : "");
}

// What an ordinary routine's call record calls: the native object of an extension class's
// instance (or the library's global-function entry), or the native object bound to a proxy, which
// is reached by routine name and named in errors without a library.
struct Target {
    NativeClass* cls = nullptr;
    IQW_ExtProxyObject* native = nullptr;
    const char* class_name = "";
};

void raise_for(obthis* s, long id, const Target& t, OB_GROUP* group, const OB_PROTO* proto)
{
    if (t.cls) {
        raise(s, id, t.cls, proto);
        return;
    }
    const char* routine = proto ? ob_proto_name(group, *proto) : nullptr;
    rt_raise_ext_error(s, id, "", t.class_name ? t.class_name : "", routine ? routine : "");
}

}  // namespace

const char* proxy_routine_name(OB_GROUP* group, const OB_PROTO& proto)
{
    if (proto.alias != OB_NO_INDEX && group && group->typedefs)
        if (const char* alias = ob_conpool_text(group->typedefs->conpool, proto.alias))
            return alias;
    const char* name = ob_proto_name(group, proto);
    return name ? name : "";
}

namespace {

long call_target(obthis* s, CallRecord* record, const Target& t, OB_GROUP* group, const OB_PROTO* proto,
                 OB_EXT_CALLINFO* info, bool* faulted)
{
    if (t.cls)
        return t.cls->invoke(s, record->instance, proto, info, faulted);
    *faulted = false;
    if (!t.native)
        return QWX_E_FAILED;
    IQW_ExtSession* session = ob_get_ext_session(s);
    IQW_ExtProxyObject* native = t.native;
    OB_RTINST* proxy = record->instance;
    const char* name = proxy_routine_name(group, *proto);
    long answer = -1;
    RtForeignCallScope foreign;
    if (guarded([&] { answer = native->Invoke(session, proxy, name, info); })) {
        *faulted = true;
        return QWX_E_FAILED;
    }
    if (answer != 0)
        return QWX_E_FAILED;
    ot_set_return_val(s, of(info->return_value)->node);
    return QWX_OK;
}

// The system class's own event (0 create, 1 destroy) on the instance, without arguments.
void run_system_event(obthis* s, OB_GROUP* group, unsigned short class_id, OB_RTINST* instance, unsigned short event)
{
    OB_RUNTIME_CLASS* rc = ob_get_runtime_class(s, group, class_id);
    if (rc && rc->ancestor && instance)
        ob_rtclass_invoke(s, rc->ancestor, instance, event, 0, nullptr, nullptr);
}

long create_native(obthis* s, CallRecord* record, NativeClass* c)
{
    OB_RTINST* instance = record->instance;
    if (!instance)
        return static_cast<long>(0x80004005L);
    if (ob_get_underlying_object(s, instance))
        return 0;
    bool faulted = false;
    IQW_ExtNativeObject* native = c->create_object(s, instance, &faulted);
    if (faulted)
        raise(s, kErrCreating, c, static_cast<const OB_PROTO*>(record->proto));
    if (!native)
        return static_cast<long>(0x80004005L);
    ob_set_underlying_object(s, instance, native);
    return 0;
}

void destroy_native(obthis* s, CallRecord* record, NativeClass* c)
{
    OB_RTINST* instance = record->instance;
    auto* native = instance ? static_cast<IQW_ExtNativeObject*>(ob_get_underlying_object(s, instance)) : nullptr;
    if (!native)
        return;
    ob_set_underlying_object(s, instance, nullptr);
    if (!c->destroy_object(native))
        raise(s, kErrDestroying, c, static_cast<const OB_PROTO*>(record->proto));
}

// Releases the call's private copy of an argument. The caller's object stays the caller's: the
// copy was lent it without a reference record of its own, and where the native code stored it
// there again the copy's record goes without destroying it, since the caller may hold it without
// one. A value the native code stored in its place is the copy's own and is released as any.
void release_copy(obthis* s, OT_DATA_NODE& copy, const OT_DATA_NODE& given)
{
    if (node_holds_object(&copy) && copy.data && copy.data == given.data) {
        ob_clear_instance_ref_no_del(s, &copy.data);
        copy.data = 0;
        return;
    }
    node_free_data(s, &copy);
}

// An ordinary routine: the arguments prepared from the caller's nodes for the declared
// parameters, the native code called, everything the call made released.
long invoke_routine(obthis* s, CallRecord* record, const Target& c, OB_GROUP* group, const OB_PROTO* proto,
                    OT_DATA_NODE* args, unsigned long count)
{
    unsigned long declared = ob_proto_arg_count(*proto);
    const OB_PROTO_ARG* formals = ob_proto_args(group, *proto);
    if (declared && formals && ob_arg_pass_mode(formals[declared - 1]) == OB_PASS_VARLIST)
        --declared;
    // Fewer arguments than declared would leave parameters without a caller's node.
    if (count < declared || (declared && !formals) || (count && !args)) {
        raise_for(s, kErrCalling, c, group, proto);
        return 0;
    }
    std::vector<OT_DATA_NODE> nodes(args, args + count);
    std::vector<bool> own(count, false);
    OB_GROUP* const saved = s->current_group;
    s->current_group = group;
    for (unsigned long i = 0; i < declared; ++i) {
        const OB_PROTO_ARG& a = formals[i];
        const unsigned mode = ob_arg_pass_mode(a);
        OT_DATA_NODE& n = nodes[i];
        if (mode == OB_PASS_REFERENCE && (args[i].flags & OT_PASS_MASK) == OT_PASS_BYREF)
            continue;  // the native side writes through to the caller's variable
        // A private copy of the caller's value, with the declared pass mode.
        rtDataCopy(s, &n, &args[i], 1);
        n.flags &= static_cast<unsigned short>(~(OT_PASS_MASK | OT_FLAG_BORROWED));
        if (mode == OB_PASS_READONLY)
            n.flags |= OT_PASS_READONLY;
        if (ot_node_is_array(&args[i]) && !(a.flags & 1))
            n.flags &= static_cast<unsigned short>(~OT_FLAG_ARRAY);
        // An autoinstantiated object's copy is a new instance: the copy's own, with its record.
        if (node_holds_object(&n) && n.data && n.data != args[i].data)
            ob_insert_instance_ref(s, reinterpret_cast<OB_RTINST*>(n.data), &n.data);
        own[i] = true;
    }
    ArgList* list = arglist_new(s, static_cast<long>(count), count ? nodes.data() : nullptr);
    Value* ret = value_new_owned(s);
    if (!list || !ret) {
        s->current_group = saved;
        arglist_destroy(list);
        value_destroy(ret);
        for (unsigned long i = 0; i < count; ++i)
            if (own[i])
                release_copy(s, nodes[i], args[i]);
        raise_for(s, kErrCalling, c, group, proto);
        return 0;
    }
    for (unsigned long i = 0; i < count; ++i) {
        list->values[i].group_id = group->id;
        list->values[i].class_id = i < declared ? formals[i].type : nodes[i].type;
    }
    ot_init_node_for_type(s, ret->node, (static_cast<unsigned long>(proto->ret_type) << 16) | group->id);
    ret->node->flags |= OT_FLAG_NULL;
    ret->group_id = group->id;
    ret->class_id = proto->ret_type;
    s->current_group = saved;
    OB_EXT_CALLINFO info = {face(list), face(ret), nullptr};
    if (ot_type_is_class(proto->ret_type) && !(ret->node->flags & OT_FLAG_ENUM))
        info.return_class = ob_get_runtime_class(s, group, proto->ret_type);
    record->current = &info;
    bool faulted = false;
    const long answer = call_target(s, record, c, group, proto, &info, &faulted);
    record->current = nullptr;
    if (answer != 0 || faulted || record->failed)
        raise_for(s, kErrCalling, c, group, proto);
    // The return value's data now belongs to the return slot when the call succeeded.
    if (answer != 0)
        node_free_data(s, ret->node);
    for (unsigned long i = 0; i < count; ++i)
        if (own[i])
            release_copy(s, nodes[i], args[i]);
    arglist_destroy(list);
    value_destroy(ret);
    return 0;
}

}  // namespace

long native_call(obthis* s, OB_GROUP* group, unsigned short class_id, OB_RTINST* instance, unsigned short proto_index,
                 OT_DATA_NODE* args, unsigned long count)
{
    ExtSession* e = of(ob_get_ext_session(s));
    OB_GROUP* g = group;
    unsigned short id = class_id;
    OB_CLASS_ENTRY* entry = ob_get_class_entry(s, &g, &id);
    if (!e || !entry || !entry->record || !entry->protos || proto_index >= entry->record->protos)
        return 0;
    const OB_PROTO* proto = &entry->protos[proto_index];
    NativeClass* c = class_object(s, group, class_id, proto);
    if (!c)
        return 0;
    CallRecord* record = call_new(s, group, instance, const_cast<OB_PROTO*>(proto));
    if (!record)
        return 0;
    e->stack.push_back(record);
    long failed = 0;
    switch (proto->vtable_id) {
    case 0:
        c->library->attach_session(s);
        failed = create_native(s, record, c);
        run_system_event(s, group, class_id, instance, 0);
        break;
    case 1:
        run_system_event(s, group, class_id, instance, 1);
        destroy_native(s, record, c);
        break;
    default: {
        Target target;
        target.cls = c;
        invoke_routine(s, record, target, group, proto, args, count);
        break;
    }
    }
    e->stack.pop_back();
    call_delete(record);
    return failed ? 0 : 1;
}

long proxy_call(obthis* s, OB_GROUP* group, OB_RTINST* proxy, IQW_ExtProxyObject* native, const char* class_name,
                const OB_PROTO* proto, OT_DATA_NODE* args, unsigned long count)
{
    ExtSession* e = of(ob_get_ext_session(s));
    CallRecord* record = e ? call_new(s, group, proxy, const_cast<OB_PROTO*>(proto)) : nullptr;
    if (!record)
        return static_cast<long>(0x80004005L);
    e->stack.push_back(record);
    Target target;
    target.native = native;
    target.class_name = class_name;
    invoke_routine(s, record, target, group, proto, args, count);
    e->stack.pop_back();
    call_delete(record);
    return 0;
}

}  // namespace qw::ext

using namespace qw::ext;

long ob_ext_native_call(obthis* s, OB_GROUP* group, unsigned short class_id, OB_RTINST* instance,
                        unsigned short proto_index, OT_DATA_NODE* args, unsigned long count)
{
    try {
        return native_call(s, group, class_id, instance, proto_index, args, count);
    } catch (...) {
        return 0;
    }
}

void ob_ext_remove_group(obthis* s, OB_GROUP* group)
{
    try {
        registry_remove_group(s, group);
    } catch (...) {
    }
}

void ob_ext_registry_free(void* registry)
{
    try {
        registry_free(registry);
    } catch (...) {
    }
}

QW_EXTERN_C long QWAPI obMtppNormalBody(obthis* s, unsigned long count, OB_GROUP* group, unsigned long class_handle,
                                        unsigned long, unsigned long routine)
{
    try {
        if (!s)
            return static_cast<long>(0x80004005L);
        const unsigned short class_id = static_cast<unsigned short>(class_handle >> 16);
        const unsigned long n = count & 0xFFFF;
        return native_call(s, group, class_id, s->instance, static_cast<unsigned short>(routine),
                           n ? s->args.args : nullptr, n)
                   ? 0
                   : static_cast<long>(0x80004005L);
    } catch (...) {
        return static_cast<long>(0x80004005L);
    }
}
