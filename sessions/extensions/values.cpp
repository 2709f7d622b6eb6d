// The value interface and argument lists of native extensions, with the typed value-node routines
// that the session interface shares: a value object works on one value node (its own, a view of a
// field, variable, item or argument node, or none), resolving a by-reference node to its target
// before every read and write. Setters check the node's type (an any node takes the setter's),
// refuse an incoming read-only argument and store a session-storage copy.
// Relies on the interpreter's value storage and counted instance references.
#include <cstring>
#include <mutex>
#include <new>

#include "objects/instances/local/local.h"
#include "sessions/extensions/ext_records.h"

namespace qw::ext {
namespace {

struct TypeRow {
    unsigned short code;
    unsigned short style;
};
// Indexed by Ty.
constexpr TypeRow kTypes[] = {
    {OT_TYPE_INT, OT_FLAGS_INLINE16},       {OT_TYPE_UINT, OT_FLAGS_INLINE16},
    {OT_TYPE_BOOL, OT_FLAGS_INLINE16},      {OT_TYPE_LONG, OT_FLAGS_INLINE32},
    {OT_TYPE_ULONG, OT_FLAGS_INLINE32},     {OT_TYPE_REAL, OT_FLAGS_REAL},
    {OT_TYPE_DOUBLE, OT_FLAGS_APART},       {OT_TYPE_DEC, OT_FLAGS_APART},
    {OT_TYPE_CHAR, OT_FLAGS_INLINE16},      {OT_TYPE_STRING, OT_FLAGS_APART},
    {OT_TYPE_STRING, OT_FLAGS_APART},       {OT_TYPE_BLOB, OT_FLAGS_APART},
    {OT_TYPE_DATE, OT_FLAGS_APART},         {OT_TYPE_TIME, OT_FLAGS_APART},
    {OT_TYPE_DATETIME, OT_FLAGS_APART},     {OT_TYPE_LONGLONG, OT_FLAGS_APART},
    {0, OT_FLAGS_APART},                    {0, OT_FLAGS_APART},
};
static_assert(sizeof kTypes / sizeof kTypes[0] == static_cast<size_t>(Ty::Array) + 1, "one row per type word");

constexpr unsigned short kKeepMask = OT_PASS_MASK | OT_FLAG_MODIFIER_MASK;
constexpr unsigned short kDecimalModifier = OT_DEC_NO_PLACES << OT_MODIFIER_SHIFT;

std::mutex g_live_lock;
std::unordered_set<const void*>& live_values()
{
    static std::unordered_set<const void*> values;
    return values;
}

bool is_object_value(const OT_DATA_NODE* n)
{
    return ot_type_is_class(n->type) && ot_node_style(n) == OT_STYLE_APART && !ot_node_is_array(n);
}

// Whether a reference record of the object is the node's own. A node may hold an object lent to
// it without one (a native call's copy of its caller's argument): the lender keeps the object.
bool holds_own_reference(const OT_DATA_NODE* n)
{
    const auto* o = reinterpret_cast<const OB_RTINST*>(n->data);
    for (unsigned long i = 0; i < o->ref_count; ++i)
        if (o->refs[i].slot == &n->data)
            return true;
    return false;
}

}  // namespace

unsigned short type_code(Ty t) { return kTypes[static_cast<int>(t)].code; }
unsigned short style_flags(Ty t) { return kTypes[static_cast<int>(t)].style; }

bool node_holds_object(const OT_DATA_NODE* n) { return n && is_object_value(n) && (n->flags & OT_PASS_MASK) != OT_PASS_BYREF; }

OT_DATA_NODE* resolve(obthis* s, OT_DATA_NODE* node)
{
    if (!node || (node->flags & OT_PASS_MASK) != OT_PASS_BYREF)
        return node;
    auto* pack = static_cast<OT_REFPAK*>(ot_node_ptr(node));
    if (!pack || !pack->target)
        return nullptr;
    switch (pack->kind) {
    case OT_REFPAK_SIMPLE:
        return resolve(s, static_cast<OT_DATA_NODE*>(pack->target));
    case OT_REFPAK_FIELD:
        return ot_get_field_lv(s, static_cast<OB_RTINST*>(pack->target), pack->field);
    case OT_REFPAK_FIELD_ITEM:
        return ot_get_field_item_lv(s, static_cast<OB_RTINST*>(pack->target), pack->field, pack->item);
    default:
        return nullptr;
    }
}

void node_free_data(obthis* s, OT_DATA_NODE* n)
{
    if (!n || !n->data)
        return;
    if (n->flags & OT_FLAG_BORROWED) {
        n->flags &= static_cast<unsigned short>(~OT_FLAG_BORROWED);
        n->data = 0;
        return;
    }
    if ((n->flags & OT_PASS_MASK) == OT_PASS_BYREF || ot_node_style(n) != OT_STYLE_APART) {
        if (ot_node_style(n) != OT_STYLE_APART && !ot_node_is_array(n))
            n->data = 0;
        return;
    }
    if (ot_node_is_array(n)) {
        ot_free_array(s, n);
    } else if (ot_type_is_class(n->type)) {
        // A lent object is forgotten: clearing it would destroy an object its lender may hold
        // without a record, whenever native code stores over an object argument.
        if (holds_own_reference(n))
            ob_clear_instance_ref(s, &n->data);
    } else {
        qwstg_fee(s->storage, ot_node_ptr(n));
    }
    n->data = 0;
}

PSH_TIME* new_date(obthis* s)
{
    PSH_TIME* t = ob_alloc_time(s);
    if (t) {
        *t = {};
        t->day = 1;
        t->hour = PSH_TIME_NO_TIME;
    }
    return t;
}
PSH_TIME* new_time(obthis* s)
{
    PSH_TIME* t = ob_alloc_time(s);
    if (t) {
        *t = {};
        t->day = 1;
        t->year = PSH_TIME_NO_DATE;
        t->spare = 0;
    }
    return t;
}
PSH_TIME* new_datetime(obthis* s)
{
    PSH_TIME* t = ob_alloc_time(s);
    if (t) {
        *t = {};
        t->day = 1;
    }
    return t;
}
PSH_DEC* new_decimal(obthis* s)
{
    PSH_DEC* d = ob_alloc_dec(s);
    if (d)
        ZeroDecimal(d);
    return d;
}
void* new_blob(obthis* s, const void* data, unsigned long length)
{
    void* b = ob_alloc_blob(s, length);
    if (b && length && data)
        std::memcpy(ob_blob_bytes(b), data, length);
    return b;
}

bool node_store(obthis* s, OT_DATA_NODE* n, Ty t, const Datum& d)
{
    const unsigned short code = type_code(t);
    void* copy = nullptr;
    unsigned long word = d.word;
    switch (t) {
    case Ty::Int:
    case Ty::Uint:
    case Ty::Boolean:
        word = d.word & 0xFFFF;
        break;
    case Ty::Char:
        word = d.word & 0xFF;
        break;
    case Ty::Real:
        std::memcpy(&word, &d.real, 4);
        break;
    case Ty::Double:
        copy = ob_dup_double(s, &d.dbl);
        break;
    case Ty::LongLong:
        copy = ob_dup_longlong(s, &d.ll);
        break;
    case Ty::Decimal:
        copy = d.word ? ob_dup_dec(s, reinterpret_cast<const PSH_DEC*>(d.word)) : nullptr;
        break;
    case Ty::Date:
    case Ty::Time:
    case Ty::DateTime:
        copy = d.word ? ob_dup_time(s, reinterpret_cast<const PSH_TIME*>(d.word)) : nullptr;
        break;
    case Ty::String:
    case Ty::StringText: {
        const char* text = reinterpret_cast<const char*>(d.word);
        if (t == Ty::String) {
            auto* h = reinterpret_cast<OT_DATA_NODE*>(d.word);
            text = h && !ot_node_is_null(h) && h->type == OT_TYPE_STRING ? static_cast<const char*>(ot_node_ptr(h)) : nullptr;
        }
        copy = ob_dup_string(s, text ? text : "");
        if (!text) {
            // A null handle stores a null string.
            node_free_data(s, n);
            n->flags = static_cast<unsigned short>((n->flags & kKeepMask) | OT_FLAGS_APART | OT_FLAG_NULL);
            n->type = code;
            qwstg_fee(s->storage, copy);
            return true;
        }
        break;
    }
    case Ty::Blob: {
        auto* h = reinterpret_cast<OT_DATA_NODE*>(d.word);
        if (h == n)
            return true;
        const void* blob = h && !ot_node_is_null(h) && h->type == OT_TYPE_BLOB ? ot_node_ptr(h) : nullptr;
        copy = blob ? ob_dup_blob(s, blob) : nullptr;
        if (!blob) {
            node_free_data(s, n);
            n->flags = static_cast<unsigned short>((n->flags & OT_PASS_MASK) | OT_FLAGS_APART | OT_FLAG_NULL);
            n->type = code;
            return true;
        }
        break;
    }
    case Ty::Object: {
        auto* o = reinterpret_cast<OB_RTINST*>(d.word);
        if (o && node_holds_object(n) && !ot_node_is_null(n) && reinterpret_cast<OB_RTINST*>(n->data) == o)
            return true;
        node_free_data(s, n);
        if (!o) {
            n->flags = static_cast<unsigned short>((n->flags & kKeepMask) | OT_FLAGS_APART | OT_FLAG_NULL);
            return true;
        }
        unsigned short group_id = kNoGroup, class_id = kNoClass;
        ob_get_rtinst_class_id(s, o, &group_id, &class_id);
        if (n->type == OT_TYPE_ANY || !ot_type_is_class(n->type))
            n->type = class_id;
        unsigned short modifier = 0;
        if (ob_is_rtinst_autoinstantiate(s, o)) {
            if (OB_RTINST* c = ob_copy_rtinst(s, o))
                o = c;
            modifier = OT_FLAG_AUTOINST;
        }
        n->data = reinterpret_cast<unsigned long>(o);
        n->flags = static_cast<unsigned short>((n->flags & OT_PASS_MASK) | OT_FLAGS_APART | modifier);
        ob_insert_inst_ref_dbg(s, o, &n->data, kSource, __LINE__);
        return true;
    }
    case Ty::Array: {
        auto* a = reinterpret_cast<OB_NARRAY*>(d.word);
        if (ot_node_is_array(n) && !ot_node_is_null(n) && reinterpret_cast<OB_NARRAY*>(n->data) == a)
            return true;
        OB_NARRAY* dup = a ? ot_copy_array(s, a) : nullptr;
        if (a && !dup)
            return false;
        node_free_data(s, n);
        if (n->type == OT_TYPE_ANY && a)
            n->type = ob_narray_item_type(a);
        n->data = reinterpret_cast<unsigned long>(dup);
        n->flags = static_cast<unsigned short>((n->flags & kKeepMask) | OT_FLAGS_ARRAY | (dup ? 0 : OT_FLAG_NULL));
        return true;
    }
    default:
        break;
    }
    if (style_flags(t) == OT_FLAGS_APART && !copy) {
        return false;
    }
    const unsigned short old_type = n->type;
    node_free_data(s, n);
    unsigned short keep = static_cast<unsigned short>(n->flags & kKeepMask);
    if (t == Ty::Decimal && old_type == OT_TYPE_ANY)
        keep = static_cast<unsigned short>((keep & ~OT_FLAG_MODIFIER_MASK) | kDecimalModifier);
    if (t == Ty::Blob)
        keep &= static_cast<unsigned short>(~OT_FLAG_MODIFIER_MASK);
    n->type = code;
    n->flags = static_cast<unsigned short>(keep | style_flags(t));
    n->data = copy ? reinterpret_cast<unsigned long>(copy) : word;
    return true;
}

Datum node_read(OT_DATA_NODE* n, Ty t)
{
    Datum d;
    if (!n || ot_node_is_null(n))
        return d;
    const bool apart = ot_node_style(n) == OT_STYLE_APART && !ot_node_is_array(n) && n->data;
    switch (t) {
    case Ty::Int:
    case Ty::Uint:
    case Ty::Boolean:
        d.word = n->data & 0xFFFF;
        break;
    case Ty::Char:
        d.word = n->data & 0xFF;
        break;
    case Ty::Long:
    case Ty::Ulong:
        d.word = n->data;
        break;
    case Ty::Real:
        if (n->type == OT_TYPE_REAL)
            std::memcpy(&d.real, &n->data, 4);
        break;
    case Ty::Double:
        if (apart && n->type == OT_TYPE_DOUBLE)
            d.dbl = *static_cast<const double*>(ot_node_ptr(n));
        break;
    case Ty::LongLong:
        if (apart && n->type == OT_TYPE_LONGLONG)
            d.ll = *static_cast<const long long*>(ot_node_ptr(n));
        break;
    case Ty::Decimal:
    case Ty::Date:
    case Ty::Time:
    case Ty::DateTime:
        if (apart && n->type == type_code(t))
            d.word = n->data;
        break;
    case Ty::String:
    case Ty::StringText:
    case Ty::Blob:
        d.word = reinterpret_cast<unsigned long>(n);
        break;
    case Ty::Object:
        if (node_holds_object(n))
            d.word = n->data;
        break;
    case Ty::Array:
        if (ot_node_is_array(n))
            d.word = n->data;
        break;
    }
    return d;
}

// ---- the value interface
namespace {

const IQW_ExtValueVtbl* table_for(ValueKind kind);

OT_DATA_NODE* target(IQW_ExtValue* This)
{
    Value* v = of(This);
    return v && v->node ? resolve(v->s, v->node) : nullptr;
}
bool read_only_incoming(Value* v)
{
    return v->incoming && v->node && (v->node->flags & OT_PASS_MASK) == OT_PASS_READONLY;
}

QWX_CLASS* QWAPI GetClass(IQW_ExtValue* This)
{
    QWX_GUARD(nullptr, {
        OT_DATA_NODE* n = target(This);
        if (!n || !is_object_value(n))
            return nullptr;
        Value* v = of(This);
        if (!ot_node_is_null(n) && n->data)
            return ob_get_rtinst_class_ref(reinterpret_cast<OB_RTINST*>(n->data));
        if (v->class_id == kNoClass)
            return nullptr;
        OB_GROUP* g = v->group_id == kNoGroup ? v->s->current_group : rt_group_by_id(v->s, v->group_id);
        return g ? ob_get_runtime_class(v->s, g, v->class_id) : nullptr;
    })
}
long QWAPI GetType(IQW_ExtValue* This)
{
    QWX_GUARD(0, {
        OT_DATA_NODE* n = target(This);
        return n ? n->type : 0;
    })
}
long QWAPI IsArray(IQW_ExtValue* This)
{
    QWX_GUARD(0, {
        OT_DATA_NODE* n = target(This);
        return n && ot_node_is_array(n) ? 1 : 0;
    })
}
long QWAPI IsObject(IQW_ExtValue* This)
{
    QWX_GUARD(0, {
        OT_DATA_NODE* n = target(This);
        return n && is_object_value(n) ? 1 : 0;
    })
}
long QWAPI IsEnum(IQW_ExtValue* This)
{
    QWX_GUARD(0, {
        OT_DATA_NODE* n = target(This);
        return n && ot_type_is_class(n->type) && ot_node_style(n) != OT_STYLE_APART ? 1 : 0;
    })
}
long QWAPI IsByRef(IQW_ExtValue* This)
{
    QWX_GUARD(0, {
        Value* v = of(This);
        return v && v->node && (v->node->flags & OT_PASS_MASK) == OT_PASS_BYREF ? 1 : 0;
    })
}
long QWAPI IsNull(IQW_ExtValue* This)
{
    QWX_GUARD(1, {
        OT_DATA_NODE* n = target(This);
        return !n || ot_node_is_null(n) ? 1 : 0;
    })
}
long QWAPI SetToNull(IQW_ExtValue* This)
{
    QWX_GUARD(QWX_E_FAILED, {
        Value* v = of(This);
        if (!v)
            return QWX_E_NULL_POINTER;
        if (read_only_incoming(v))
            return QWX_E_READ_ONLY;
        OT_DATA_NODE* n = target(This);
        if (!n)
            return QWX_E_NULL_POINTER;
        node_free_data(v->s, n);
        n->flags |= OT_FLAG_NULL;
        n->data = 0;
        return QWX_OK;
    })
}
long QWAPI IsReadOnly(IQW_ExtValue* This)
{
    QWX_GUARD(0, {
        Value* v = of(This);
        return v && v->node && (v->node->flags & OT_PASS_MASK) == OT_PASS_READONLY ? 1 : 0;
    })
}
// The one Destroy; what differs between the three kinds is what destroying frees (the kind).
void QWAPI Destroy(IQW_ExtValue* This, unsigned long flags)
{
    try {
        Value* v = of(This);
        if (v && !v->in_list && (flags & 1))
            value_destroy(v);
    } catch (...) {
    }
}

// The typed setter: type check (an any node takes the type), the read-only refusal, the store.
long set_typed(IQW_ExtValue* This, Ty t, const Datum& d)
{
    Value* v = of(This);
    if (!v)
        return QWX_E_NULL_POINTER;
    OT_DATA_NODE* n = target(This);
    if (!n)
        return QWX_E_NULL_POINTER;
    if (t == Ty::Long && ot_type_is_class(n->type) && ot_node_style(n) != OT_STYLE_APART) {
        // An enumeration value takes the number as it stands.
        if (read_only_incoming(v))
            return QWX_E_READ_ONLY;
        n->data = static_cast<unsigned short>(d.word);
        n->flags &= static_cast<unsigned short>(~OT_FLAG_NULL);
        return QWX_OK;
    }
    if (t == Ty::Object) {
        if (!(is_object_value(n) || n->type == OT_TYPE_ANY) || ot_node_is_array(n))
            return QWX_E_WRONG_KIND;
    } else if (t == Ty::Array) {
        if (!ot_node_is_array(n) && n->type != OT_TYPE_ANY)
            return QWX_E_WRONG_KIND;
    } else {
        if (n->type != type_code(t) && n->type != OT_TYPE_ANY)
            return QWX_E_WRONG_KIND;
        if (ot_node_is_array(n) && n->type != OT_TYPE_ANY)
            return QWX_E_WRONG_KIND;
        if (n->type == OT_TYPE_ANY) {
            node_free_data(v->s, n);
            n->flags = static_cast<unsigned short>((n->flags & ~(OT_FLAG_ARRAY | OT_STYLE_MASK)) | style_flags(t));
        }
    }
    if (read_only_incoming(v))
        return QWX_E_READ_ONLY;
    return node_store(v->s, n, t, d) ? QWX_OK : QWX_E_NO_MEMORY;
}

#define QWX_DATUM_Int(x) d.word = static_cast<unsigned short>(x)
#define QWX_DATUM_Uint(x) d.word = static_cast<unsigned short>(x)
#define QWX_DATUM_Boolean(x) d.word = static_cast<unsigned short>(x)
#define QWX_DATUM_Long(x) d.word = static_cast<unsigned long>(x)
#define QWX_DATUM_Ulong(x) d.word = static_cast<unsigned long>(x)
#define QWX_DATUM_Real(x) d.real = (x)
#define QWX_DATUM_Double(x) d.dbl = (x)
#define QWX_DATUM_LongLong(x) d.ll = (x)
#define QWX_DATUM_Char(x) d.word = static_cast<unsigned char>(x)
#define QWX_DATUM_Decimal(x) d.word = reinterpret_cast<unsigned long>(x)
#define QWX_DATUM_String(x) d.word = reinterpret_cast<unsigned long>(x)
#define QWX_DATUM_StringText(x) d.word = reinterpret_cast<unsigned long>(x)
#define QWX_DATUM_Blob(x) d.word = reinterpret_cast<unsigned long>(x)
#define QWX_DATUM_Object(x) d.word = reinterpret_cast<unsigned long>(x)
#define QWX_DATUM_Array(x) d.word = reinterpret_cast<unsigned long>(x)
#define QWX_DATUM_Time(x) d.word = reinterpret_cast<unsigned long>(x)
#define QWX_DATUM_Date(x) d.word = reinterpret_cast<unsigned long>(x)
#define QWX_DATUM_DateTime(x) d.word = reinterpret_cast<unsigned long>(x)

#define QWX_DEFINE_SETTER(X, I, slot, T)                      \
    long QWAPI Set##T(IQW_ExtValue* This, QWX_IN_##T value)   \
    {                                                         \
        QWX_GUARD(QWX_E_FAILED, {                             \
            Datum d;                                          \
            QWX_DATUM_##T(value);                             \
            return set_typed(This, Ty::T, d);                 \
        })                                                    \
    }
QWX_VALUE_SET_TYPES(QWX_DEFINE_SETTER, _, _, 0)

}  // namespace

// Shared with the session interface: a datum turned back into the C type of a type word.
#define QWX_RESULT_Int(d) static_cast<short>((d).word)
#define QWX_RESULT_Uint(d) static_cast<unsigned short>((d).word)
#define QWX_RESULT_Boolean(d) static_cast<short>((d).word)
#define QWX_RESULT_Long(d) static_cast<long>((d).word)
#define QWX_RESULT_Ulong(d) static_cast<unsigned long>((d).word)
#define QWX_RESULT_Real(d) (d).real
#define QWX_RESULT_Double(d) (d).dbl
#define QWX_RESULT_LongLong(d) (d).ll
#define QWX_RESULT_Char(d) static_cast<unsigned short>((d).word & 0xFF)
#define QWX_RESULT_Decimal(d) reinterpret_cast<PSH_DEC*>((d).word)
#define QWX_RESULT_String(d) reinterpret_cast<QWX_HANDLE>((d).word)
#define QWX_RESULT_Blob(d) reinterpret_cast<QWX_HANDLE>((d).word)
#define QWX_RESULT_Object(d) reinterpret_cast<QWX_OBJECT*>((d).word)
#define QWX_RESULT_Array(d) reinterpret_cast<QWX_ARRAY*>((d).word)
#define QWX_RESULT_Time(d) reinterpret_cast<PSH_TIME*>((d).word)
#define QWX_RESULT_Date(d) reinterpret_cast<PSH_TIME*>((d).word)
#define QWX_RESULT_DateTime(d) reinterpret_cast<PSH_TIME*>((d).word)

namespace {

#define QWX_DEFINE_GETTER(X, I, slot, T)                                       \
    QWX_OUT_##T QWAPI Get##T(IQW_ExtValue* This)                               \
    {                                                                          \
        QWX_GUARD(none<QWX_OUT_##T>(), {                                             \
            const Datum d = node_read(target(This), Ty::T);                    \
            return QWX_RESULT_##T(d);                                          \
        })                                                                     \
    }
QWX_VALUE_GET_TYPES(QWX_DEFINE_GETTER, _, _, 0)

#define QWX_FILL_ROW(I, slot, result, name, params) t.name = &name;
#define QWX_FILL_ROW0(I, slot, result, name) t.name = &name;
IQW_ExtValueVtbl make_table()
{
    IQW_ExtValueVtbl t = {};
    QWX_EXTVALUE_ROWS(QWX_FILL_ROW, QWX_FILL_ROW0, _)
    return t;
}

const IQW_ExtValueVtbl* table_for(ValueKind kind)
{
    static const IQW_ExtValueVtbl owned = make_table();
    static const IQW_ExtValueVtbl view = make_table();
    static const IQW_ExtValueVtbl none = make_table();
    switch (kind) {
    case ValueKind::Owned:
        return &owned;
    case ValueKind::View:
        return &view;
    default:
        return &none;
    }
}

Value* value_new(obthis* s, ValueKind kind, OT_DATA_NODE* node)
{
    auto* v = new (std::nothrow) Value{};
    if (!v)
        return nullptr;
    v->vtbl = table_for(kind);
    v->s = s;
    v->kind = kind;
    v->group_id = kNoGroup;
    v->class_id = kNoClass;
    v->node = kind == ValueKind::Owned ? &v->own : node;
    if (kind == ValueKind::Owned)
        v->own = {0, OT_FLAGS_NULL_APART, OT_TYPE_ANY};
    std::lock_guard<std::mutex> lock(g_live_lock);
    live_values().insert(v);
    return v;
}

}  // namespace

Value* value_new_owned(obthis* s) { return value_new(s, ValueKind::Owned, nullptr); }
Value* value_new_view(obthis* s, OT_DATA_NODE* node) { return value_new(s, ValueKind::View, node); }
void value_destroy(Value* v)
{
    if (!v)
        return;
    {
        std::lock_guard<std::mutex> lock(g_live_lock);
        live_values().erase(v);
    }
    delete v;
}
bool value_alive(IQW_ExtValue* v)
{
    if (!v)
        return false;
    std::lock_guard<std::mutex> lock(g_live_lock);
    return live_values().count(v) != 0;
}

// ---- argument lists
namespace {

long QWAPI Count(OB_EXT_ARGLIST* This)
{
    QWX_GUARD(0, { return This ? of(This)->count : 0; })
}
IQW_ExtValue* QWAPI Argument(OB_EXT_ARGLIST* This, long index)
{
    QWX_GUARD(nullptr, {
        ArgList* l = of(This);
        return l && index >= 0 && index < l->count ? face(&l->values[index]) : nullptr;
    })
}
OT_DATA_NODE* QWAPI Nodes(OB_EXT_ARGLIST* This)
{
    QWX_GUARD(nullptr, { return This ? of(This)->nodes : nullptr; })
}
void QWAPI Destroy(OB_EXT_ARGLIST* This, unsigned long flags)
{
    try {
        if (This && (flags & 1))
            arglist_destroy(of(This));
    } catch (...) {
    }
}
#undef QWX_FILL_ROW
#undef QWX_FILL_ROW0
#define QWX_FILL_ROW(I, slot, result, name, params) t.name = &name;
#define QWX_FILL_ROW0(I, slot, result, name) t.name = &name;
const OB_EXT_ARGLISTVtbl* arglist_table()
{
    static const OB_EXT_ARGLISTVtbl table = [] {
        OB_EXT_ARGLISTVtbl t = {};
        QWX_ARGLIST_ROWS(QWX_FILL_ROW, QWX_FILL_ROW0, _)
        return t;
    }();
    return &table;
}

}  // namespace

ArgList* arglist_new(obthis* s, long count, OT_DATA_NODE* nodes)
{
    auto* l = new (std::nothrow) ArgList{};
    if (!l)
        return nullptr;
    l->vtbl = arglist_table();
    l->s = s;
    l->count = count < 0 ? 0 : count;
    l->own_nodes = nodes == nullptr;
    if (l->own_nodes && l->count) {
        l->nodes = new (std::nothrow) OT_DATA_NODE[l->count];
        if (!l->nodes) {
            delete l;
            return nullptr;
        }
        for (long i = 0; i < l->count; ++i)
            l->nodes[i] = {0, OT_FLAGS_NULL_APART, OT_TYPE_ANY};
    } else {
        l->nodes = nodes;
    }
    l->values = l->count ? new (std::nothrow) Value[l->count] : nullptr;
    if (l->count && !l->values) {
        if (l->own_nodes)
            delete[] l->nodes;
        delete l;
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(g_live_lock);
    for (long i = 0; i < l->count; ++i) {
        Value& v = l->values[i];
        v = Value{};
        v.vtbl = table_for(ValueKind::View);
        v.node = &l->nodes[i];
        v.s = s;
        v.incoming = l->own_nodes ? 0 : 1;
        v.group_id = kNoGroup;
        v.class_id = kNoClass;
        v.kind = ValueKind::View;
        v.in_list = true;
        live_values().insert(&v);
    }
    return l;
}

void arglist_destroy(ArgList* l)
{
    if (!l)
        return;
    {
        std::lock_guard<std::mutex> lock(g_live_lock);
        for (long i = 0; i < l->count; ++i)
            live_values().erase(&l->values[i]);
    }
    delete[] l->values;
    if (l->own_nodes)
        delete[] l->nodes;
    delete l;
}

}  // namespace qw::ext
