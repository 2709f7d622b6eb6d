// Packing and unpacking of the values a call between sessions carries. A packed node keeps its
// flags; a simple value keeps its type and has its data copied into the destination's storage;
// the other kinds point at a record and carry a tag of this file in the type word, which the
// unpacking replaces with the receiving session's type.
// Relies on the interpreter's value storage, arrays, reference packs and assignment, the class
// lookups of the object manager, session objects with their handles and links, and the shared
// objects' row up to the remote layer for new proxies.
#include "sessions/calls/value_packing.h"

#include <string.h>

#include <new>

#include "diagnostics/ide/ide.h"
#include "objects/instances/local/local.h"
#include "sessions/process/session_object.h"
#include "sessions/shared/shared_objects.h"

namespace qw::calls {
namespace {

constexpr char kRefSource[] = "obinprcm";
constexpr long kRefLine = 1;
constexpr unsigned short kRootClass = 16480;

// Type words of packed records.
constexpr unsigned short kTagEnum = 0xFFF0;
constexpr unsigned short kTagObject = 0xFFF1;
constexpr unsigned short kTagArray = 0xFFF2;
constexpr unsigned short kTagByRef = 0xFFF3;
constexpr unsigned short kKeepMask = static_cast<unsigned short>(~(OT_FLAG_BORROWED | OT_PASS_MASK));

struct EnumRecord {
    char* class_name;
    unsigned short value;
};

struct ObjectRecord {
    long by_value;
    char* class_name;
    OB_INSTANCE_HANDLE* handle;     // by reference: one reference, for the proxy to come
    OB_SESSION_OBJECT* owner;       // the handle's session object (the handle holds it)
    unsigned long field_count;      // by value
    OT_DATA_NODE* fields;
};

struct ArrayRecord {
    unsigned short element_type;
    char* element_class;            // class-typed items
    long bounded;
    unsigned short item_flags;
    unsigned short dimensions;
    unsigned long count;
    OB_ARRAY_BOUND* bounds;
    OT_DATA_NODE* items;
};

void* alloc(obthis* s, size_t size) { return qwstg_alc(s->storage, size ? size : 1, s->lvalue_pool); }

char* copy_text(obthis* s, const char* text) { return qwstg_strdup(s->storage, text ? text : "", s->lvalue_pool); }

bool is_object_node(const OT_DATA_NODE* n)
{
    return ot_type_is_class(n->type) && ot_node_style(n) == OT_STYLE_APART && !(n->flags & OT_FLAG_ENUM);
}

bool autoinstantiated(OB_RTINST* instance)
{
    OB_RUNTIME_CLASS* cls = ob_get_rtinst_class_ref(instance);
    return cls && cls->entry && cls->entry->slot && (cls->entry->slot->flags & OB_SLOT_AUTOINSTANTIATE);
}

// The class of a name in the receiving session: its handle (group id low half), or 0.
unsigned long class_handle_of(obthis* s, const char* name)
{
    unsigned short group_id = OB_NO_GROUP;
    const unsigned long handle = name && *name ? ob_global_reference(s, name, &group_id) : 0;
    const auto type = static_cast<unsigned short>(handle >> 16);
    if (!handle || !ot_type_is_class(type) || (type & OT_CLASS_SPACE_MASK) == OT_NO_CLASS)
        return 0;
    return handle;
}

// Lets a handle go on its own session's thread (its last release touches that session).
class HandleRelease final : public OB_REQUEST {
public:
    explicit HandleRelease(OB_INSTANCE_HANDLE* handle) : handle_(handle) {}
    ~HandleRelease() override
    {
        if (handle_)
            handle_->Release();
    }
    long __stdcall execute(obthis*) override
    {
        OB_INSTANCE_HANDLE* h = handle_;
        handle_ = nullptr;
        h->Release();
        return 0;
    }
    long __stdcall abort(obthis*) override { return 0; }
    long __stdcall cancel(obthis*) override { return 0; }
    long __stdcall is_synchronous() override { return 0; }
    long __stdcall is_local() override { return 0; }
    long __stdcall is_reply() override { return 0; }

private:
    OB_INSTANCE_HANDLE* handle_;
};

void release_handle_later(OB_SESSION_OBJECT* owner, OB_INSTANCE_HANDLE* handle)
{
    if (!handle)
        return;
    auto* request = new (std::nothrow) HandleRelease(handle);
    if (!request)
        return;  // kept: a handle released on the wrong thread would touch another session
    request->AddRef();
    owner->add_request(request);
    request->Release();
}

// The typed 8-, 12- and 16-byte values and the texts: a copy in the destination.
long pack_simple(const Sides& sd, const OT_DATA_NODE* in, OT_DATA_NODE* out)
{
    *out = *in;
    out->flags &= kKeepMask;
    const bool null = ot_node_is_null(in);
    auto* node = const_cast<OT_DATA_NODE*>(in);
    void* block = nullptr;
    switch (in->type) {
    case OT_TYPE_DOUBLE: {
        const double v = null ? 0.0 : ot_get_double_value(sd.from, node);
        if ((block = alloc(sd.to, sizeof v)))
            memcpy(block, &v, sizeof v);
        break;
    }
    case OT_TYPE_LONGLONG: {
        const long long v = null ? 0 : ot_get_longlong_value(sd.from, node);
        if ((block = alloc(sd.to, sizeof v)))
            memcpy(block, &v, sizeof v);
        break;
    }
    case OT_TYPE_DEC: {
        PSH_DEC v = {};
        if (!null)
            if (PSH_DEC* d = ot_get_dec_value(sd.from, node)) {
                v = *d;
                qwstg_fee(sd.from->storage, d);
            }
        if ((block = alloc(sd.to, sizeof v)))
            memcpy(block, &v, sizeof v);
        break;
    }
    case OT_TYPE_STRING: {
        const char* text = null ? nullptr : static_cast<const char*>(ot_get_valptr(sd.from, node));
        block = copy_text(sd.to, text);
        break;
    }
    case OT_TYPE_BLOB: {
        const auto* blob = null ? nullptr : static_cast<const unsigned char*>(ot_get_valptr(sd.from, node));
        unsigned long length = 0;
        if (blob)
            memcpy(&length, blob, sizeof length);
        if ((block = alloc(sd.to, sizeof length + length))) {
            memcpy(block, &length, sizeof length);
            if (length)
                memcpy(static_cast<unsigned char*>(block) + sizeof length, blob + sizeof length, length);
        }
        break;
    }
    case OT_TYPE_DATE:
    case OT_TYPE_TIME:
    case OT_TYPE_DATETIME: {
        PSH_TIME v = {};
        if (!null)
            if (const void* t = ot_get_valptr(sd.from, node))
                memcpy(&v, t, sizeof v);
        if ((block = alloc(sd.to, sizeof v)))
            memcpy(block, &v, sizeof v);
        break;
    }
    default:
        // Inline values: the data word is the value.
        if (ot_node_style(in) == OT_STYLE_APART || ot_node_style(in) == OT_STYLE_CONST)
            return OB_E_FAIL;
        return 0;
    }
    if (!block)
        return OB_E_FAIL;
    ot_node_set_ptr(out, block);
    out->flags = static_cast<unsigned short>((out->flags & ~OT_STYLE_MASK) | OT_STYLE_FLAGS(OT_STYLE_APART));
    return 0;
}

long pack_enum(const Sides& sd, const OT_DATA_NODE* in, OT_DATA_NODE* out)
{
    auto* r = static_cast<EnumRecord*>(alloc(sd.to, sizeof(EnumRecord)));
    const char* name = ot_get_class_name(sd.from, sd.from->current_group, in->type);
    if (!r || !name || !*name)
        return OB_E_FAIL;
    r->class_name = copy_text(sd.to, name);
    r->value = static_cast<unsigned short>(in->data & 0xFFFF);
    *out = {reinterpret_cast<unsigned long>(r), static_cast<unsigned short>(in->flags & kKeepMask), kTagEnum};
    return 0;
}

long pack_object(const Sides& sd, const OT_DATA_NODE* in, OT_DATA_NODE* out)
{
    auto* instance = static_cast<OB_RTINST*>(ot_node_ptr(in));
    if (ot_node_is_null(in) || !instance) {
        *out = {0, OT_FLAGS_APART | OT_FLAG_NULL, kRootClass};
        return 0;
    }
    auto* r = static_cast<ObjectRecord*>(alloc(sd.to, sizeof(ObjectRecord)));
    if (!r)
        return OB_E_FAIL;
    memset(r, 0, sizeof *r);
    r->class_name = copy_text(sd.to, ob_rtinst_class_name(instance));
    if (autoinstantiated(instance)) {
        r->by_value = 1;
        if (instance->getFieldCount(&r->field_count) < 0)
            return OB_E_FAIL;
        r->fields = static_cast<OT_DATA_NODE*>(alloc(sd.to, r->field_count * sizeof(OT_DATA_NODE)));
        if (!r->fields)
            return OB_E_FAIL;
        for (unsigned long i = 0; i < r->field_count; ++i) {
            OT_DATA_NODE field = {};
            if (instance->getField(i, &field) < 0 || pack_value({sd.from, sd.to, sd.from_object, sd.to_object, nullptr},
                                                                &field, &r->fields[i]) < 0)
                return OB_E_FAIL;
        }
    } else {
        if (sd.from_object->instance_handle_for(instance, &r->handle) < 0 || !r->handle)
            return OB_E_FAIL;
        r->owner = sd.from_object;
    }
    *out = {reinterpret_cast<unsigned long>(r), OT_FLAGS_APART, kTagObject};
    return 0;
}

long pack_array(const Sides& sd, const OT_DATA_NODE* in, OT_DATA_NODE* out)
{
    auto* a = static_cast<OB_NARRAY*>(ot_node_ptr(in));
    if (!a) {
        *out = *in;
        out->flags &= kKeepMask;
        return 0;
    }
    auto* r = static_cast<ArrayRecord*>(alloc(sd.to, sizeof(ArrayRecord)));
    if (!r)
        return OB_E_FAIL;
    memset(r, 0, sizeof *r);
    r->element_type = ob_narray_item_type(a);
    if (ot_type_is_class(r->element_type)) {
        const char* name = ot_get_class_name(sd.from, ob_get_group(sd.from, ob_narray_group_id(a)), r->element_type);
        if (!name || !*name)
            return OB_E_FAIL;
        r->element_class = copy_text(sd.to, name);
    }
    r->bounded = ot_is_array_unbounded(sd.from, a) ? 0 : 1;
    r->item_flags = a->item_flags;
    r->dimensions = a->dimensions;
    r->count = ot_array_num_items(sd.from, a);
    if (r->bounded) {
        r->bounds = static_cast<OB_ARRAY_BOUND*>(alloc(sd.to, r->dimensions * sizeof(OB_ARRAY_BOUND)));
        if (!r->bounds)
            return OB_E_FAIL;
        memcpy(r->bounds, a->bounds, r->dimensions * sizeof(OB_ARRAY_BOUND));
    }
    r->items = static_cast<OT_DATA_NODE*>(alloc(sd.to, r->count * sizeof(OT_DATA_NODE)));
    if (!r->items)
        return OB_E_FAIL;
    for (unsigned long i = 0; i < r->count; ++i) {
        OT_DATA_NODE* item = ot_array_index(sd.from, a, i);
        if (!item || pack_value({sd.from, sd.to, sd.from_object, sd.to_object, nullptr}, item, &r->items[i]) < 0)
            return OB_E_FAIL;
    }
    *out = {reinterpret_cast<unsigned long>(r), static_cast<unsigned short>(in->flags & kKeepMask), kTagArray};
    return 0;
}

long pack_by_reference(const Sides& sd, const OT_DATA_NODE* in, OT_DATA_NODE* out)
{
    auto* pack = static_cast<OT_REFPAK*>(ot_node_ptr(in));
    const OT_DATA_NODE* target = pack ? ot_refpak_target(sd.from, pack) : nullptr;
    if (!target || !sd.ref_items)
        return OB_E_FAIL;
    OT_DATA_NODE value = *target;
    value.flags &= kKeepMask;
    auto* item = new (std::nothrow) RefItem{*in, {}, false, {}, nullptr};
    if (!item)
        return OB_E_FAIL;
    sd.ref_items->push_back(item);
    if (pack_value({sd.from, sd.to, sd.from_object, sd.to_object, nullptr}, &value, &item->target_value) < 0)
        return OB_E_FAIL;
    *out = {reinterpret_cast<unsigned long>(item), OT_PASS_BYREF, kTagByRef};
    return 0;
}

// ---- unpacking

// The depth is raised while objects are made, so that no collection at depth 0 takes them.
struct Depth {
    explicit Depth(obthis* s) : s_(s) { ++s_->call_depth; }
    ~Depth()
    {
        if (--s_->call_depth == 0)
            rt_hit_level_0(s_);
    }
    obthis* s_;
};

OB_RTINST* new_proxy(OB_SESSION_OBJECT* receiver, OB_SESSION_OBJECT* peer, unsigned long id, const char* class_name)
{
    auto create = ob_shared_object_hooks().create_remote_object;
    OB_SESSION_LINK* link = nullptr;
    if (!create || receiver->link_to(peer, &link) < 0 || !link)
        return nullptr;
    OB_RTINST* proxy = create(receiver, link, static_cast<long>(id), class_name);
    link->Release();
    return proxy;
}

OB_RTINST* unpack_reference(obthis* s, OB_SESSION_OBJECT* receiver, ObjectRecord* r)
{
    OB_INSTANCE_HANDLE* handle = r->handle;
    r->handle = nullptr;
    if (!handle)
        return nullptr;
    OB_RTINST* instance = handle->get_instance();
    OB_REMOTE_PROXY* proxy = ob_as_remote_proxy(instance);
    if (!proxy) {
        // An object of the sending session: a proxy here, which keeps the handle's reference.
        OB_RTINST* made = new_proxy(receiver, r->owner, static_cast<unsigned long>(handle->get_id()), r->class_name);
        if (!made)
            release_handle_later(r->owner, handle);
        return made;
    }
    // A proxy of the sender: the object it stands for, here or in a third session.
    OB_RTINST* result = nullptr;
    OB_SESSION_OBJECT* peer = nullptr;
    IUnknown* reference = proxy->getRemoteReference();
    if (reference && SUCCEEDED(reference->QueryInterface(IID_OB_SESSION_OBJECT, reinterpret_cast<void**>(&peer))) &&
        peer) {
        OB_INSTANCE_HANDLE* remote = nullptr;
        if (peer->instance_handle_by_id(static_cast<long>(proxy->getRemoteHandle()), &remote) == 0 && remote) {
            if (peer == receiver) {
                result = remote->get_instance();
                remote->Release();
            } else if (!(result = new_proxy(receiver, peer, proxy->getRemoteHandle(), r->class_name))) {
                release_handle_later(peer, remote);
            }
        }
        peer->Release();
    }
    (void)s;
    release_handle_later(r->owner, handle);
    return result;
}

OB_RTINST* unpack_by_value(obthis* s, OB_SESSION_OBJECT* receiver, ObjectRecord* r, unsigned long* handle_out)
{
    const unsigned long handle = class_handle_of(s, r->class_name);
    OB_RTINST* instance = handle ? ob_create_obinst(s, handle) : nullptr;
    if (!instance)
        return nullptr;
    unsigned long count = 0;
    bool ok = instance->getFieldCount(&count) >= 0 && count == r->field_count;
    for (unsigned long i = 0; ok && i < count; ++i) {
        OT_DATA_NODE v = r->fields[i];
        ok = unpack_value(s, receiver, &v, false) == 0 && instance->setField(i, &v) >= 0;
    }
    if (!ok) {
        ob_destroy_obinst(s, instance);
        return nullptr;
    }
    *handle_out = handle;
    return instance;
}

long unpack_array(obthis* s, OB_SESSION_OBJECT* receiver, OT_DATA_NODE* node)
{
    auto* r = static_cast<ArrayRecord*>(ot_node_ptr(node));
    unsigned long type_handle = static_cast<unsigned long>(r->element_type) << 16 | OB_NO_GROUP;
    if (r->element_class && !(type_handle = class_handle_of(s, r->element_class)))
        return OB_E_FAIL;
    OB_NARRAY* a = r->bounded ? ot_array_create_bounded(s, r->count, type_handle, r->item_flags, r->dimensions, r->bounds)
                              : ot_array_create_unbounded(s, type_handle, r->item_flags);
    if (!a)
        return OB_E_FAIL;
    ot_array_set_free_data(s, a, 1);
    for (unsigned long i = 0; i < r->count; ++i) {
        OT_DATA_NODE v = r->items[i];
        OT_DATA_NODE* item = ot_array_index(s, a, i);
        if (!item || unpack_value(s, receiver, &v, false) < 0) {
            ob_narray_free_values(s, a);
            return OB_E_FAIL;
        }
        if (ot_type_loc(s, item) == 1)
            ot_free_out_node(s, item);
        if (is_object_node(&v)) {
            item->type = v.type;
            ot_assign_lvalue_obinst(s, item, static_cast<OB_RTINST*>(ot_node_ptr(&v)), ot_node_is_null(&v) ? 1 : 0);
        } else {
            *item = v;
        }
    }
    const auto type = static_cast<unsigned short>(type_handle >> 16);
    *node = {reinterpret_cast<unsigned long>(a), static_cast<unsigned short>(OT_FLAGS_ARRAY | (node->flags & OT_FLAG_NULL)),
             type};
    return 0;
}

}  // namespace

long pack_value(const Sides& sd, const OT_DATA_NODE* in, OT_DATA_NODE* out)
{
    try {
        if (!in || !out)
            return OB_E_FAIL;
        if ((in->flags & OT_PASS_MASK) == OT_PASS_BYREF)
            return pack_by_reference(sd, in, out);
        if (ot_node_is_array(in))
            return pack_array(sd, in, out);
        if (!ot_type_is_class(in->type))
            return pack_simple(sd, in, out);
        if (is_object_node(in))
            return pack_object(sd, in, out);
        return pack_enum(sd, in, out);
    } catch (...) {
        return OB_E_FAIL;
    }
}

long unpack_value(obthis* s, OB_SESSION_OBJECT* receiver, OT_DATA_NODE* node, bool counted)
{
    try {
        switch (node->type) {
        case kTagByRef: {
            auto* item = static_cast<RefItem*>(ot_node_ptr(node));
            if (unpack_value(s, receiver, &item->target_value, true) < 0)
                return OB_E_FAIL;
            item->target_pack = ot_build_simple_refpak(s, &item->target_value, OB_NO_GROUP);
            if (!item->target_pack)
                return OB_E_FAIL;
            *node = {reinterpret_cast<unsigned long>(item->target_pack),
                     static_cast<unsigned short>(OT_FLAGS_APART | OT_PASS_BYREF | (item->target_value.flags & OT_FLAG_ARRAY)),
                     item->target_value.type};
            return 0;
        }
        case kTagArray: {
            Depth depth(s);
            return unpack_array(s, receiver, node);
        }
        case kTagEnum: {
            auto* r = static_cast<EnumRecord*>(ot_node_ptr(node));
            const unsigned long handle = class_handle_of(s, r->class_name);
            if (!handle)
                return OB_E_FAIL;
            const bool null = ot_node_is_null(node);
            *node = {null ? 0u : r->value, static_cast<unsigned short>(OT_FLAGS_ENUM_CONST | (null ? OT_FLAG_NULL : 0)),
                     static_cast<unsigned short>(null ? OT_NO_CLASS : handle >> 16)};
            return 0;
        }
        case kTagObject: {
            auto* r = static_cast<ObjectRecord*>(ot_node_ptr(node));
            Depth depth(s);
            unsigned long handle = 0;
            OB_RTINST* instance = r->by_value ? unpack_by_value(s, receiver, r, &handle) : unpack_reference(s, receiver, r);
            if (!instance)
                return OB_E_FAIL;
            if (!handle)
                handle = ob_get_obinst_class_hndl(s, instance);
            *node = {reinterpret_cast<unsigned long>(instance), OT_FLAGS_APART, static_cast<unsigned short>(handle >> 16)};
            if (counted)
                ob_insert_inst_ref_dbg(s, instance, &node->data, kRefSource, kRefLine);
            return 0;
        }
        default:
            return 0;  // simple values and null objects are values of the receiver already
        }
    } catch (...) {
        return OB_E_FAIL;
    }
}

void release_value(obthis* s, OT_DATA_NODE* node, bool counted)
{
    if (is_object_node(node) && !ot_node_is_array(node)) {
        if (counted && ot_node_ptr(node))
            ob_clear_instance_ref_no_del(s, &node->data);
    } else if (ot_node_is_array(node)) {
        if (ot_node_ptr(node))
            ot_free_array(s, node);
    } else if (ot_type_loc(s, node) == 1) {
        ot_free_out_node(s, node);
    }
    *node = {0, OT_FLAGS_NULL_APART, OT_TYPE_VOID};
}

}  // namespace qw::calls
