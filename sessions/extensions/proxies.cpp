// OB_OBJECT_PROXY: an instance of a script class whose routines a native object serves. It has the
// class's fields (its own copy of the instance image), is listed in its group's instance list and
// is counted and collected like every instance; a routine the class inherits from a system class
// runs through that class, every other one reaches the bound native object's Invoke by name as a
// proxy call. A clone gets its own fields and list entry and shares the binding: the native object
// and the library reference it holds are given back once, by the last proxy bound to it.
// Relies on the runtime instances, the group instance lists, the interpreter's value storage and
// routine lookup, and the library registry (libraries.cpp) for the module a native object names.
#include "sessions/extensions/proxies.h"

#include <cstring>
#include <ctime>
#include <new>
#include <vector>

#include "objects/instances/local/local.h"
#include "sessions/extensions/ext_ops.h"
#include "sessions/extensions/foreign_guard.h"
#include "sessions/extensions/libraries.h"

namespace qw::ext {
namespace {

constexpr int kTraceInstances = 23;
constexpr int kTraceClasses = 25;
constexpr int kTraceMarks = 110;
constexpr long kErrNoDynamic = 20565;
constexpr long kErrAsyncReference = 20573;
constexpr long kErrNotNonvisual = 20577;
// The system classes whose objects may be passed to a proxy's routines besides autoinstantiated ones.
constexpr unsigned short kPassableClasses[] = {16483, 16522, 16620, 16622};
constexpr OT_DATA_NODE kNullAny = {0, OT_FLAGS_INLINE32 | OT_FLAG_NULL, OT_TYPE_ANY};
// The activity records of the trace file: creation and destruction, each begun and ended.
enum { kActivityCreate = 5, kActivityDestroy = 6, kActivityBegin = 1, kActivityEnd = 2 };

void activity(obthis* s, unsigned long kind_bit, long kind, long sub_kind, unsigned long class_handle, const void* proxy)
{
    if (rt_trace_event_wanted(s, kind_bit) && rt_hooks().trace_event)
        rt_hooks().trace_event(s, kind, sub_kind, class_handle, reinterpret_cast<unsigned long>(proxy), 0);
}

// A class with fields whose ancestors' groups changed after its own group was built gets its
// instance image again when the session checks ancestors, once: the runtime class then carries
// the time of the rebuild, later than its group's build. False when the rebuild failed.
bool image_current(obthis* s, OB_RUNTIME_CLASS* cls, OB_GROUP* group, unsigned short class_id)
{
    if (!cls->field_count || !s->ancestor_check || cls->built > group->built ||
        ob_is_ancestor_group_newer(s, group, class_id) != 1)
        return true;
    if (ob_build_instance_image(s, group, class_id) != 0)
        return false;
    OB_GROUP* g = group;
    unsigned short id = class_id;
    OB_CLASS_ENTRY* e = ob_get_class_entry(s, &g, &id);
    if (!e || !e->record)
        return false;
    cls->image = e->image;
    cls->field_count = e->image ? e->record->image_items : 0;
    const unsigned long now = static_cast<unsigned long>(time(nullptr));
    cls->built = now > group->built ? now : group->built + 1;
    return true;
}

// One native object bound to proxies: the proxy it was bound to and that proxy's clones share it.
struct Binding {
    IQW_ExtProxyObject* native;
    Library* library;
    long users;
};

void* module_of(IQW_ExtProxyObject* native)
{
    void* module = nullptr;
    RtForeignCallScope foreign;
    if (guarded([&] { module = native->GetModule(); }))
        return nullptr;
    return module;
}

// One user less; the last releases the native object and gives its library reference back (a
// library nobody uses any more is unloaded then).
void unbind(obthis* s, Binding* b)
{
    if (!b || --b->users > 0)
        return;
    IQW_ExtProxyObject* native = b->native;
    Library* library = b->library;
    delete b;
    {
        RtForeignCallScope foreign;
        guarded([native] { native->Release(); });
    }
    if (library && is_live(library))
        library->release(s);
}

bool passable_object(obthis* s, OB_RTINST* o)
{
    if (ob_is_rtinst_autoinstantiate(s, o) == 1)
        return true;
    OB_RUNTIME_CLASS* rc = ob_get_rtinst_class_ref(o);
    OB_GROUP* g = rc ? rc->group : nullptr;
    const unsigned short code = g ? ob_get_ancestor_system_class(s, &g, rc->class_id) : OB_NO_CLASS;
    for (unsigned short c : kPassableClasses)
        if (code == c)
            return true;
    return false;
}

// The arguments of a proxy call: objects must be nonvisual (20577), and a call without result takes
// none by reference (20573). False after raising.
bool arguments_pass(obthis* s, unsigned long argc, const OT_DATA_NODE* args, bool without_result)
{
    for (unsigned long i = 0; i < argc; ++i) {
        const OT_DATA_NODE& n = args[i];
        if (ot_type_is_class(n.type) && ot_node_style(&n) == OT_STYLE_APART && !ot_node_is_array(&n) &&
            !ot_node_is_byref(&n) && !ot_node_is_null(&n) && n.data &&
            !passable_object(s, static_cast<OB_RTINST*>(ot_node_ptr(&n)))) {
            rt_error(s, kErrNotNonvisual);
            return false;
        }
        if (without_result && ot_node_is_byref(&n)) {
            rt_error(s, kErrAsyncReference);
            return false;
        }
    }
    return true;
}

// Nodes given, or the top `argc` entries of the value stack copied.
std::vector<OT_DATA_NODE> argument_nodes(obthis* s, unsigned long argc, OT_DATA_NODE* args)
{
    std::vector<OT_DATA_NODE> nodes;
    if (args)
        nodes.assign(args, args + argc);
    else if (argc && ot_stack_depth(s) >= argc)
        for (unsigned long i = argc; i > 0; --i)
            nodes.push_back(ot_stack_top(s, i)->node);
    return nodes;
}

struct OB_OBJECT_PROXY final : OB_RTINST {
    OB_OBJECT_PROXY() = default;
    explicit OB_OBJECT_PROXY(const OB_OBJECT_PROXY& source);

    long initialize(obthis* s, OB_RUNTIME_CLASS* cls);
    long deinitialize();
    void bind(IQW_ExtProxyObject* native, Library* library);

    long __stdcall destruct(long delete_flag) override;
    long __stdcall destroy(long mode, long force) override;
    long __stdcall getClassRef(OB_RUNTIME_CLASS** out) override
    {
        *out = rclass;
        return 0;
    }
    long __stdcall getClassName(const char** out) override
    {
        *out = class_name;
        return 0;
    }
    long __stdcall getParent(OB_RTINST** out) override
    {
        *out = nullptr;
        return 0;
    }
    long __stdcall getFieldCount(unsigned long* out) override
    {
        *out = slot_count();
        return 0;
    }
    long __stdcall getFirstUserField(unsigned long* out) override;
    long __stdcall getField(unsigned long index, OT_DATA_NODE* out) override
    {
        if (index >= slot_count())
            return OB_E_FAIL;
        *out = slots[index];
        return 0;
    }
    long __stdcall reserved11(unsigned long, OT_DATA_NODE*) override { return OB_E_FAIL; }
    long __stdcall getFieldAddress(unsigned long index, OT_DATA_NODE** out) override
    {
        // Checked as the field value is: a proxy without fields has no slots at all.
        *out = index < slot_count() ? &slots[index] : nullptr;
        return *out ? 0 : OB_E_FAIL;
    }
    long __stdcall reserved13(unsigned long, unsigned long) override { return OB_E_FAIL; }
    long __stdcall setField(unsigned long, OT_DATA_NODE*) override { return OB_E_FAIL; }
    long __stdcall reserved15(unsigned long, unsigned long) override { return OB_E_FAIL; }
    long __stdcall invokeDynamic(OB_RUNTIME_CLASS*, long, const char*, unsigned long, OT_DATA_NODE*,
                                 OT_DATA_NODE*) override
    {
        rt_error(session, kErrNoDynamic);
        return OB_E_FAIL;
    }
    long __stdcall invokeStatic(OB_RUNTIME_CLASS* cls, unsigned long vtable_id, unsigned long argc,
                                OT_DATA_NODE* args, OT_DATA_NODE* out) override;
    long __stdcall invokeDynamicAsync(OB_RUNTIME_CLASS*, unsigned long, unsigned long, unsigned long,
                                      unsigned long) override
    {
        rt_error(session, kErrNoDynamic);
        return OB_E_FAIL;
    }
    long __stdcall invokeStaticAsync(OB_RUNTIME_CLASS* cls, unsigned long vtable_id, unsigned long args,
                                     unsigned long argc) override;
    long __stdcall reserved20() override { return 1; }
    long __stdcall markUsed() override;
    long __stdcall clone(OB_RTINST** out) override;
    long __stdcall getFieldLValue(unsigned long index, OT_DATA_NODE** out) override
    {
        *out = index < slot_count() ? &slots[index] : nullptr;
        return *out ? 1 : 0;
    }

    unsigned long slot_count() const { return slots ? slots_n : 0; }
    unsigned short group_id() const { return rclass && rclass->group ? rclass->group->id : OB_NO_GROUP; }
    // The routine of the vtable id, with its declaring group and class; null when there is none.
    const OB_PROTO* routine(OB_RUNTIME_CLASS* cls, unsigned long vtable_id, OB_GROUP** group, unsigned short* id);

    obthis* session = nullptr;
    unsigned long slots_n = 0;      // the field slots, as many as the image had when they were made
    OB_RUNTIME_CLASS* rclass = nullptr;
    const char* class_name = "";
    OT_DATA_NODE* slots = nullptr;
    long list_index = -1;
    Binding* binding = nullptr;
    bool dying = false;

private:
    void free_slots();
    void unlist();
};

OB_OBJECT_PROXY* as_proxy(OB_RTINST* o) { return dynamic_cast<OB_OBJECT_PROXY*>(o); }

long OB_OBJECT_PROXY::initialize(obthis* s, OB_RUNTIME_CLASS* cls)
{
    ref_count = counted_count = 0;
    underlying = nullptr;
    session = s;
    rclass = cls;
    class_name = cls->class_name ? cls->class_name : "";
    OB_GROUP* group = cls->group;
    unsigned short class_id = cls->class_id;
    if (ob_class_indirect(s, &group, &class_id) != 1 || !group)
        return OB_E_FAIL;
    // A failed rebuild leaves the proxy without fields and unlisted.
    if (!image_current(s, cls, group, class_id)) {
        rt_trace(s, kTraceClasses, "In OB_OBJECT_PROXY::initialize, Class:\t%s\n%I                       Obinst id: %#08lX\n",
                 class_name, reinterpret_cast<unsigned long>(this));
        return 0;
    }
    // The fields: the class's instance image, each slot's separately stored data its own. The
    // proxy keeps their count: a later rebuild of the class's image does not change its slots.
    const unsigned long count = cls->field_count;
    if (count != 0 && cls->image) {
        slots = static_cast<OT_DATA_NODE*>(qwstg_alc(s->storage, count * sizeof(OT_DATA_NODE), nullptr));
        if (!slots)
            return OB_E_FAIL;
        slots_n = count;
        std::memcpy(slots, cls->image, count * sizeof(OT_DATA_NODE));
        for (unsigned long i = 0; i < count; ++i) {
            OT_DATA_NODE* n = &slots[i];
            if (ot_node_is_array(n)) {
                if (ot_node_style(n) == OT_STYLE_CONST)
                    ob_init_array_field(s, n, group->id);
                else if (n->data)
                    ot_node_set_ptr(n, ot_copy_array(s, static_cast<OB_NARRAY*>(ot_node_ptr(n))));
                continue;
            }
            if (ot_node_style(n) == OT_STYLE_APART && !ot_type_is_class(n->type))
                ot_dup_node_data(s, n);
            ot_init_var_value(s, group, n);
            n->flags &= static_cast<unsigned short>(~OT_FLAG_BUILT);
        }
    }
    list_index = ob_add_group_instance(s, group->id, this);
    rt_trace(s, kTraceClasses, "In OB_OBJECT_PROXY::initialize, Class:\t%s\n%I                       Obinst id: %#08lX\n",
             class_name, reinterpret_cast<unsigned long>(this));
    return 0;
}

long OB_OBJECT_PROXY::deinitialize()
{
    obthis* s = session;
    ObTraceScope scope(s, kTraceInstances, "OB_OBJECT_PROXY::deinitialize");
    const unsigned long handle = rclass ? rclass->class_handle : 0;
    activity(s, RT_TRACE_DESTROY, kActivityDestroy, kActivityBegin, handle, this);
    Binding* b = binding;
    binding = nullptr;
    unbind(s, b);
    dropAllReferences();
    rt_trace(s, kTraceClasses, "In OB_OBJECT_PROXY::deinitialize, Class:     %s\n%I                      Obinst id: %#08lX\n",
             class_name, reinterpret_cast<unsigned long>(this));
    ob_clear_obinst_refs(s, this);
    unlist();
    free_slots();
    activity(s, RT_TRACE_DESTROY, kActivityDestroy, kActivityEnd, handle, this);
    return 0;
}

void OB_OBJECT_PROXY::bind(IQW_ExtProxyObject* native, Library* library)
{
    // The library reference is taken before an earlier binding gives its own back, so that a
    // library both bindings name is not unloaded in between.
    if (binding && binding->native == native && binding->library == library)
        return;
    library->add_ref();
    Binding* earlier = binding;
    binding = new Binding{native, library, 1};
    unbind(session, earlier);
}

void OB_OBJECT_PROXY::unlist()
{
    if (list_index >= 0 && rclass && rclass->group)
        ob_remove_group_instance(session, rclass->group->id, static_cast<unsigned long>(list_index));
    list_index = -1;
}

void OB_OBJECT_PROXY::free_slots()
{
    if (!slots)
        return;
    for (unsigned long i = 0, n = slot_count(); i < n; ++i) {
        OT_DATA_NODE* f = &slots[i];
        if (ot_node_is_array(f)) {
            if (f->data)
                ob_narray_free_values(session, static_cast<OB_NARRAY*>(ot_node_ptr(f)));
            f->data = 0;
        } else if (ot_type_loc(session, f) == 1) {
            ot_free_out_node(session, f);
        }
    }
    qwstg_fee(session->storage, slots);
    slots = nullptr;
}

long __stdcall OB_OBJECT_PROXY::destruct(long delete_flag)
{
    free_slots();
    if (binding) {
        Binding* b = binding;
        binding = nullptr;
        unbind(session, b);
    }
    reset_references();
    if (delete_flag & 1) {
        this->~OB_OBJECT_PROXY();
        ob_rtinst_free(this);
    }
    return 0;
}

long __stdcall OB_OBJECT_PROXY::destroy(long, long force)
{
    try {
        if (dying)
            return 0;
        dying = true;
        obthis* s = session;
        ++s->call_depth;
        const long result = deinitialize();
        if (force || result >= 0)
            destruct(1);
        else
            dying = false;
        --s->call_depth;
        const long level_depth = s->level_count > 0 ? s->levels[s->level_count - 1].call_depth : 0;
        if (s->call_depth == 0 || s->call_depth == level_depth)
            rt_hit_level_0_after_destroy(s);
        return result;
    } catch (...) {
        return OB_E_FAIL;
    }
}

long __stdcall OB_OBJECT_PROXY::getFirstUserField(unsigned long* out)
{
    *out = 0;
    if (!rclass)
        return 0;
    OB_GROUP* g = rclass->group;
    const unsigned short system_class = ob_get_ancestor_system_class(session, &g, rclass->class_id);
    if (system_class != OB_NO_CLASS && g)
        if (OB_RUNTIME_CLASS* sys = ob_get_runtime_class(session, g, system_class))
            *out = sys->field_count;
    return 0;
}

const OB_PROTO* OB_OBJECT_PROXY::routine(OB_RUNTIME_CLASS* cls, unsigned long vtable_id, OB_GROUP** group,
                                         unsigned short* id)
{
    OB_RUNTIME_CLASS* lookup = cls ? cls : rclass;
    if (!lookup)
        return nullptr;
    OB_GROUP* g = lookup->group;
    unsigned short c = lookup->class_id;
    const unsigned short index =
        ob_type_vtable_module_srch(session, &g, &c, static_cast<unsigned short>(vtable_id & 0xFFFF));
    OB_CLASS_ENTRY* e = index != OB_NO_INDEX && g ? ob_get_class_entry(session, &g, &c) : nullptr;
    if (!e || !e->record || !e->protos || index >= e->record->protos)
        return nullptr;
    *group = g;
    *id = c;
    return &e->protos[index];
}

long __stdcall OB_OBJECT_PROXY::invokeStatic(OB_RUNTIME_CLASS* cls, unsigned long vtable_id, unsigned long argc,
                                             OT_DATA_NODE* args, OT_DATA_NODE* out)
{
    try {
        obthis* s = session;
        if (out)
            *out = kNullAny;
        OB_GROUP* g = nullptr;
        unsigned short id = OB_NO_CLASS;
        const OB_PROTO* proto = routine(cls, vtable_id, &g, &id);
        if (!proto) {
            if (!s->pending_exception)
                rt_error(s, ob_invoke_error_for(17, OB_E_INVOKE_NO_ROUTINE));
            return OB_E_INVOKE_NO_ROUTINE;
        }
        // A routine the class inherits from a system class: the system class's own.
        if (g != rclass->group && (id & OB_CLASS_SPACE_MASK) == OB_CLASS_SYSTEM) {
            OB_RUNTIME_CLASS* system = ob_get_runtime_class(s, g, id);
            const long result = system ? ob_rtclass_invoke(s, system, this, vtable_id, argc, args, out) : OB_E_FAIL;
            if (const long error = ob_invoke_error_for(17, result); error && !s->pending_exception)
                rt_error(s, error);
            return result;
        }
        std::vector<OT_DATA_NODE> nodes = argument_nodes(s, argc, args);
        if (nodes.size() != argc || !arguments_pass(s, argc, nodes.data(), false))
            return OB_E_FAIL;
        ob_set_curr_rtinst_and_return(s, this);
        proxy_call(s, g, this, binding ? binding->native : nullptr, class_name, proto, argc ? nodes.data() : nullptr,
                   argc);
        ob_unset_curr_rtinst_and_return(s);
        if (out) {
            const rtData* value = rtReturnValGet(s);
            if (value && value->type) {
                *out = *value;
                out->flags |= OT_FLAG_BORROWED;
            } else {
                *out = kNullAny;
            }
        }
        return 0;
    } catch (...) {
        return OB_E_FAIL;
    }
}

long __stdcall OB_OBJECT_PROXY::invokeStaticAsync(OB_RUNTIME_CLASS* cls, unsigned long vtable_id, unsigned long args,
                                                  unsigned long argc)
{
    try {
        obthis* s = session;
        std::vector<OT_DATA_NODE> nodes = argument_nodes(s, argc, reinterpret_cast<OT_DATA_NODE*>(args));
        if (nodes.size() != argc || !arguments_pass(s, argc, nodes.data(), true))
            return OB_E_FAIL;
        OB_GROUP* g = nullptr;
        unsigned short id = OB_NO_CLASS;
        const OB_PROTO* proto = routine(cls, vtable_id, &g, &id);
        if (!proto || !binding)
            return OB_E_FAIL;
        // The arguments stay the caller's: the list is over its nodes, the result is not used.
        ArgList* list = arglist_new(s, static_cast<long>(argc), argc ? nodes.data() : nullptr);
        Value* ret = value_new_owned(s);
        long result = OB_E_FAIL;
        if (list && ret) {
            OB_GROUP* const saved = s->current_group;
            s->current_group = g;
            ot_init_node_for_type(s, ret->node, (static_cast<unsigned long>(proto->ret_type) << 16) | g->id);
            s->current_group = saved;
            ret->node->flags |= OT_FLAG_NULL;
            OB_EXT_CALLINFO info = {face(list), face(ret), nullptr};
            IQW_ExtSession* x = ob_get_ext_session(s);
            IQW_ExtProxyObject* native = binding->native;
            const char* name = proxy_routine_name(g, *proto);
            long answer = -1;
            RtForeignCallScope foreign;
            // A fault inside changes nothing: the call simply did not succeed.
            if (!guarded([&] { answer = native->Invoke(x, this, name, &info); }) && answer == 0)
                result = 0;
            node_free_data(s, ret->node);
        }
        arglist_destroy(list);
        value_destroy(ret);
        return result;
    } catch (...) {
        return OB_E_FAIL;
    }
}

long __stdcall OB_OBJECT_PROXY::markUsed()
{
    obthis* s = session;
    if (used) {
        rt_trace(s, kTraceMarks, "Already used object is: %#08lX of class %s\n", reinterpret_cast<unsigned long>(this),
                 class_name);
        return 0;
    }
    rt_trace(s, kTraceMarks, "New used object is: %#08lX of class %s\n", reinterpret_cast<unsigned long>(this),
             class_name);
    used = 1;
    if (rclass && rclass->group)
        ob_mark_group_used(s, rclass->group);
    for (unsigned long i = 0, n = slot_count(); i < n; ++i)
        ob_mark_value_references(s, &slots[i]);
    return 0;
}

OB_OBJECT_PROXY::OB_OBJECT_PROXY(const OB_OBJECT_PROXY& source)
    : OB_RTINST(source), session(source.session), rclass(source.rclass), class_name(source.class_name),
      binding(source.binding)
{
    obthis* s = session;
    if (binding)
        ++binding->users;
    const unsigned long count = source.slot_count();
    if (count != 0) {
        slots = static_cast<OT_DATA_NODE*>(qwstg_alc(s->storage, count * sizeof(OT_DATA_NODE), nullptr));
        if (slots) {
            slots_n = count;
            std::memcpy(slots, source.slots, count * sizeof(OT_DATA_NODE));
            for (unsigned long i = 0; i < count; ++i)
                if (!ot_node_is_null(&slots[i]) || ot_node_is_array(&slots[i]))
                    ot_copy_node_value(s, group_id(), &slots[i], 1, 0, 1);
        }
    }
    if (source.list_index >= 0 && rclass && rclass->group)
        list_index = ob_add_group_instance(s, rclass->group->id, this);
}

long __stdcall OB_OBJECT_PROXY::clone(OB_RTINST** out)
{
    void* block = ob_rtinst_alloc(sizeof(OB_OBJECT_PROXY));
    *out = block ? new (block) OB_OBJECT_PROXY(*this) : nullptr;
    return 0;
}

}  // namespace

long proxy_create(obthis* s, OB_RUNTIME_CLASS* cls, OB_RTINST** out)
{
    *out = nullptr;
    if (!s || !cls || !cls->group)
        return OB_E_FAIL;
    ObTraceScope scope(s, kTraceInstances, "OB_OBJECT_PROXY::create");
    void* block = ob_rtinst_alloc(sizeof(OB_OBJECT_PROXY));
    if (!block)
        return OB_E_FAIL;
    auto* p = new (block) OB_OBJECT_PROXY();
    ob_push_current_group(s, cls->group);
    activity(s, RT_TRACE_CREATE, kActivityCreate, kActivityBegin, cls->class_handle, p);
    const long result = p->initialize(s, cls);
    ob_pop_current_group(s, 1);
    activity(s, RT_TRACE_CREATE, kActivityCreate, kActivityEnd, cls->class_handle, p);
    if (result < 0) {
        p->deinitialize();
        p->destruct(1);
        return result;
    }
    *out = p;
    return 0;
}

bool proxy_is(OB_RTINST* object) { return object && as_proxy(object); }

long proxy_bind(obthis* s, OB_RTINST* proxy, IQW_ExtProxyObject* native)
{
    OB_OBJECT_PROXY* p = as_proxy(proxy);
    if (!p || !native)
        return 1;
    Registry* registry = registry_of(s);
    Library* library = registry ? registry->find_by_module(static_cast<HMODULE>(module_of(native))) : nullptr;
    if (library)
        p->bind(native, library);
    return 1;
}

IQW_ExtProxyObject* proxy_native(OB_RTINST* object)
{
    OB_OBJECT_PROXY* p = object ? as_proxy(object) : nullptr;
    return p && p->binding ? p->binding->native : nullptr;
}

}  // namespace qw::ext
