// Value storage: releasing what a node owns, default values of variables, constant-pool data
// copied out, resolved in place or stored back, copies for assignment and for the value stack,
// equality of two values, the value stack's array, field lvalues, and the release and deep copy
// of array values.
// Relies on the session's value memory and constant pools, the arrays of objects/instances, the
// date and decimal helpers of values/, and the hooks for runtime instances and other groups.
#include "interpreter/interpreter.h"

#include <mbstring.h>
#include <windows.h>

#include <cstring>

namespace {

constexpr const char* kSource = "ottools";
constexpr long kLineAutoinstRef = 516;
constexpr long kLineCountedCopyRef = 2765;
constexpr long kLineLocalCopyRef = 2767;
constexpr int kTraceStorage = 3;
constexpr int kErrNullObject = 20502;
constexpr unsigned kCursorGroupOffset = OT_DB_RECORD_SIZE - sizeof(OB_GROUP*);
constexpr unsigned short kGroupRefFlagsKeep = 0xF3C3;  // clears style bits 10-11 and modifiers 2-5
constexpr unsigned short kGroupRefFlagsSet = 0x1002;   // style 4, modifier bit 1 alone

bool in_value_stack(const obthis* s, const void* p)
{
    if (!s->stack_base || !p)
        return false;
    const auto* b = reinterpret_cast<const unsigned char*>(s->stack_base);
    const auto* q = static_cast<const unsigned char*>(p);
    return q >= b && q < b + s->stack_capacity * sizeof(OT_STACK_ENTRY);
}

bool is_style(const OT_DATA_NODE* n, unsigned style) { return ot_node_style(n) == style; }

void set_style(OT_DATA_NODE* n, unsigned style)
{
    n->flags = static_cast<unsigned short>((n->flags & ~OT_STYLE_MASK) | OT_STYLE_FLAGS(style));
}

bool is_db_type(unsigned type) { return type == OT_TYPE_CURSOR || type == OT_TYPE_DBPROC; }
bool is_time_type(unsigned type)
{
    return type == OT_TYPE_DATE || type == OT_TYPE_TIME || type == OT_TYPE_DATETIME;
}

// A cursor or dbproc constant that refers to a value of another group (modifier bit 1 alone).
bool is_group_ref(const OT_DATA_NODE* n)
{
    return is_db_type(n->type) && (n->flags & OT_FLAG_MODIFIER_MASK) == OT_FLAG_OTHER_GROUP;
}

// Size of the data at p for a node of the type (p already resolved).
unsigned long size_of_data(unsigned type, const void* p)
{
    switch (type) {
    case OT_TYPE_DOUBLE:
    case OT_TYPE_LONGLONG:
        return 8;
    case OT_TYPE_DEC:
        return sizeof(PSH_DEC);
    case OT_TYPE_STRING:
        return p ? static_cast<unsigned long>(strlen(static_cast<const char*>(p))) + 1 : 0;
    case OT_TYPE_BLOB:
        return p ? ob_blob_length(p) + OB_BLOB_OVERHEAD : 0;
    case OT_TYPE_DATE:
    case OT_TYPE_TIME:
    case OT_TYPE_DATETIME:
        return sizeof(PSH_TIME);
    case OT_TYPE_CURSOR:
    case OT_TYPE_DBPROC:
        return OT_DB_RECORD_SIZE;
    default:
        return 0;
    }
}

void* copy_bytes(obthis* s, const void* p, unsigned long size, qwstg_subpool* pool)
{
    if (!p || !size)
        return nullptr;
    void* copy = qwstg_alc(s->storage, size, pool);
    if (copy)
        memcpy(copy, p, size);
    return copy;
}

// The kind under which ob_set_const stores a value of the type; false when none does.
bool const_kind(unsigned type, unsigned long* kind)
{
    switch (type) {
    case OT_TYPE_DOUBLE: *kind = OT_CONST_DOUBLE; return true;
    case OT_TYPE_DEC: *kind = OT_CONST_DEC; return true;
    case OT_TYPE_STRING:
    case OT_TYPE_BLOB: *kind = OT_CONST_TEXT; return true;
    case OT_TYPE_DATE:
    case OT_TYPE_TIME:
    case OT_TYPE_DATETIME: *kind = OT_CONST_TIME; return true;
    case OT_TYPE_LONGLONG: *kind = OT_CONST_LONGLONG; return true;
    case OT_TYPE_CURSOR:
    case OT_TYPE_DBPROC: *kind = OB_MAP_DB_STATEMENT; return true;
    default: return false;
    }
}

// The group a copied cursor or dbproc record came from (kept in its last four bytes).
OB_GROUP* db_record_group(const void* record)
{
    OB_GROUP* g;
    memcpy(&g, static_cast<const unsigned char*>(record) + kCursorGroupOffset, sizeof g);
    return g;
}
void set_db_record_group(void* record, OB_GROUP* g)
{
    memcpy(static_cast<unsigned char*>(record) + kCursorGroupOffset, &g, sizeof g);
}

// Stores the node's style-3 data as a constant of the current group; releases the old data when
// asked. The node keeps its value when the pool refuses.
void value_to_const(obthis* s, OT_DATA_NODE* node, long* success, bool release)
{
    long ok = 0;
    unsigned long kind;
    if (s && node && is_style(node, OT_STYLE_APART) && !ot_node_is_array(node) && node->data &&
        const_kind(node->type, &kind)) {
        void* data = ot_node_ptr(node);
        if (is_db_type(node->type) && s->mode == OB_MODE_SAVE_NATIVE) {
            OB_GROUP* owner = db_record_group(data);
            if (owner && owner != s->current_group) {
                ot_store_group_ref_as_const(s, node, owner->id, success);
                if (success && *success && release)
                    qwstg_fee(s->storage, data);
                return;
            }
        }
        unsigned long size = size_of_data(node->type, data);
        unsigned long index = ob_set_const(s, s->current_group, data, kind, 1, size);
        if (index != OB_CONPOOL_REFUSED) {
            if (release && !(node->flags & OT_FLAG_BORROWED))
                qwstg_fee(s->storage, data);
            node->flags &= static_cast<unsigned short>(~OT_FLAG_BORROWED);
            set_style(node, OT_STYLE_CONST);
            node->data = index;
            ok = 1;
        }
    }
    if (success)
        *success = ok;
}

}  // namespace

bool qw::values::owns_data(const obthis* s, const OT_DATA_NODE* node)
{
    const void* p = ot_node_ptr(node);
    return is_style(node, OT_STYLE_APART) && !ot_type_is_class(node->type) && !ot_node_is_null(node) && p &&
           p != node + 1 && !in_value_stack(s, p) && !(node->flags & OT_FLAG_BORROWED);
}

extern "C" {

void QWAPI ot_free_val_ptr(obthis* s, OT_DATA_NODE* node)
{
    if (!s || !node)
        return;
    void* p = ot_node_ptr(node);
    if (qw::values::owns_data(s, node)) {
        qwstg_fee(s->storage, p);
    } else if (rt_trace_on(s, kTraceStorage)) {
        rt_trace(s, kTraceStorage, "ot_free_val_ptr not freeing: %#08lX\n", node->data);
        rt_trace(s, kTraceStorage, "expr_stack: %#08lX\n", reinterpret_cast<unsigned long>(s->stack_base));
        rt_trace(s, kTraceStorage, "expr_stack_size: %u\n", static_cast<unsigned>(s->stack_capacity));
        rt_trace(s, kTraceStorage, "node: %#08lX\n", reinterpret_cast<unsigned long>(node));
    }
    node->data = 0;
}

void QWAPI ot_free_out_node(obthis* s, OT_DATA_NODE* node)
{
    if (!s || !node || ot_node_is_null(node) || !is_style(node, OT_STYLE_APART))
        return;
    if (node->flags & OT_FLAG_BORROWED)
        return;
    if (ot_node_is_array(node)) {
        ot_free_array(s, node);
    } else if (!ot_type_is_class(node->type) || ot_node_is_byref(node)) {
        if (node->data)
            ot_free_val_ptr(s, node);
    } else if (node->data) {
        ob_clear_instance_ref(s, &node->data);
    }
}

void QWAPI ot_init_var_value(obthis* s, OB_GROUP* group, OT_DATA_NODE* node)
{
    if (!s || !node)
        return;
    if (is_style(node, OT_STYLE_CONST))
        ot_copy_const_data(s, group, node);
    else if (ot_type_loc(s, node))
        ot_alloc_default_value(s, node, group, s->lvalue_pool);
}

void QWAPI ot_alloc_default_value(obthis* s, OT_DATA_NODE* node, OB_GROUP* group, qwstg_subpool* pool)
{
    if (!s || !node || ot_node_is_array(node) || ot_node_is_byref(node))
        return;
    if (ot_type_is_class(node->type)) {
        if ((node->flags & OT_FLAG_AUTOINST) && is_style(node, OT_STYLE_APART) && !node->data &&
            s->mode != OB_MODE_SAVE_NATIVE && rt_hooks().create_local_object) {
            OB_RTINST* inst = rt_hooks().create_local_object(s, group, node->type);
            ot_node_set_ptr(node, inst);
            if (inst)
                inst->addReference(&node->data, 1, kSource, kLineAutoinstRef);
        }
        return;
    }
    if (!is_style(node, OT_STYLE_APART) || node->data) {
        if (node->type == OT_TYPE_BLOB && is_style(node, OT_STYLE_INLINE32)) {
            unsigned long length = node->data;
            void* blob = ob_alloc_counted_block(s, length, pool);
            if (blob) {
                memset(ob_blob_bytes(blob), 0, length);
                ot_node_set_ptr(node, blob);
                set_style(node, OT_STYLE_APART);
            }
        }
        return;
    }
    void* data = nullptr;
    switch (node->type) {
    case OT_TYPE_DOUBLE:
    case OT_TYPE_LONGLONG:
        if ((data = qwstg_alc(s->storage, 8, pool)))
            memset(data, 0, 8);
        break;
    case OT_TYPE_DEC:
        if ((data = qwstg_alc(s->storage, sizeof(PSH_DEC), pool)))
            ZeroDecimal(static_cast<PSH_DEC*>(data));
        break;
    case OT_TYPE_STRING:
        if ((data = qwstg_alc(s->storage, 1, pool)))
            *static_cast<char*>(data) = 0;
        break;
    case OT_TYPE_BLOB:
        data = ob_alloc_counted_block(s, 0, pool);
        break;
    case OT_TYPE_DATE:
    case OT_TYPE_DATETIME:
        if ((data = qwstg_alc(s->storage, sizeof(PSH_TIME), pool)))
            shdtBuildTime(static_cast<PSH_TIME*>(data), 1900, 1, 1, 0, 0, 0, 0);
        break;
    case OT_TYPE_TIME:
        if ((data = qwstg_alc(s->storage, sizeof(PSH_TIME), pool)))
            shdtBuildTime(static_cast<PSH_TIME*>(data), 0, 0, 0, 0, 0, 0, 0);
        break;
    default:
        break;
    }
    if (data)
        ot_node_set_ptr(node, data);
}

void* QWAPI ot_copy_const_data(obthis* s, OB_GROUP* group, OT_DATA_NODE* node)
{
    if (!s || !node)
        return nullptr;
    if (!is_style(node, OT_STYLE_CONST))
        return ot_node_ptr(node);
    OB_GROUP* from = group;
    const void* data;
    if (is_group_ref(node)) {
        // {symbol of the referenced group, the constant's index in that group}
        const auto* ref = static_cast<const OT_GROUP_REF_CONST*>(ob_get_const(s, group, node->data));
        from = ref ? ob_get_glbsym_group(s, group, ref->symbol) : nullptr;
        data = from ? ob_get_const(s, from, ref->data) : nullptr;
        node->flags &= static_cast<unsigned short>(~OT_FLAG_MODIFIER_MASK);
    } else {
        data = ob_get_const(s, group, node->data);
    }
    void* copy = copy_bytes(s, data, size_of_data(node->type, data), s->lvalue_pool);
    if (copy && is_db_type(node->type))
        set_db_record_group(copy, from);
    ot_node_set_ptr(node, copy);
    node->flags &= static_cast<unsigned short>(~OT_FLAG_BORROWED);
    set_style(node, OT_STYLE_APART);
    return copy;
}

void* QWAPI ot_copy_group_const_data(obthis* s, OT_DATA_NODE* node, unsigned short group_id)
{
    if (!s || !node || !is_db_type(node->type) || !is_style(node, OT_STYLE_CONST))
        return node ? ot_node_ptr(node) : nullptr;
    OB_GROUP* group = rt_group_by_id(s, group_id);
    const void* data = group ? ob_get_const(s, group, node->data) : nullptr;
    void* copy = copy_bytes(s, data, OT_DB_RECORD_SIZE, s->lvalue_pool);
    if (copy)
        set_db_record_group(copy, group);
    ot_node_set_ptr(node, copy);
    set_style(node, OT_STYLE_APART);
    return copy;
}

unsigned long QWAPI ot_resolve_const_ref(obthis* s, OB_GROUP* group, OT_DATA_NODE* node)
{
    if (!s || !node)
        return 0;
    if (is_style(node, OT_STYLE_CONST) && !is_db_type(node->type)) {
        ot_node_set_ptr(node, ob_get_const(s, group, node->data));
        set_style(node, OT_STYLE_APART);
        // The pool owns the data: mark it so that no free routine releases it.
        node->flags |= OT_FLAG_BORROWED;
    }
    return node->data;
}

void QWAPI ot_convert_value_to_const(obthis* s, OT_DATA_NODE* node, long* success)
{
    value_to_const(s, node, success, true);
}

void QWAPI ot_store_node_as_const(obthis* s, OT_DATA_NODE* node, long* success)
{
    value_to_const(s, node, success, false);
}

void QWAPI ot_store_group_ref_as_const(obthis* s, OT_DATA_NODE* node, unsigned short group_id, long* success)
{
    long ok = 0;
    OB_GROUP* current = s ? s->current_group : nullptr;
    OB_GROUP* referenced = s ? rt_group_by_id(s, group_id) : nullptr;
    const char* name = referenced && referenced->conpool ? ob_conpool_text(referenced->conpool, referenced->name)
                                                         : nullptr;
    if (node && current && name) {
        unsigned short declaring = group_id, type = OB_NO_CLASS;
        unsigned long handle = static_cast<unsigned long>(OB_NO_CLASS) << 16;
        if (const OB_GLBSYM* decl = ob_glbsym_decl_search(s, current, name, OB_GLBSYM_CLASS)) {
            declaring = decl->group_id;
            type = decl->word_a;
            handle = decl->group_id | (static_cast<unsigned long>(decl->word_b) << 16);
        } else {
            type = ob_type_reference(s, referenced, name);
            handle = (static_cast<unsigned long>(type) << 16) | group_id;
        }
        unsigned short symbol = ob_add_glbsym_class(s, current, name, 0, 2, declaring, type, handle);
        if (symbol != OB_NO_INDEX) {
            OT_GROUP_REF_CONST record = {symbol, node->data};
            unsigned long index = ob_set_const(s, current, &record, OT_CONST_GROUP_REF, 1, sizeof record);
            if (index != OB_CONPOOL_REFUSED) {
                node->flags = static_cast<unsigned short>((node->flags & kGroupRefFlagsKeep) | kGroupRefFlagsSet);
                node->data = index;
                ok = 1;
            }
        }
    }
    if (success)
        *success = ok;
}

void QWAPI ot_dup_node_data(obthis* s, OT_DATA_NODE* node)
{
    if (!s || !node || !node->data)
        return;
    const void* data = ot_get_valptr(s, node);
    void* copy = copy_bytes(s, data, size_of_data(node->type, data), s->lvalue_pool);
    ot_node_set_ptr(node, copy);
    node->flags &= static_cast<unsigned short>(~OT_FLAG_BORROWED);
    if (is_style(node, OT_STYLE_CONST))
        set_style(node, OT_STYLE_APART);
}

void QWAPI ot_copy_node_value(obthis* s, unsigned short group_id, OT_DATA_NODE* node, long copy_text,
                              long counted, long add_reference)
{
    if (!s || !node)
        return;
    if (ot_node_is_array(node)) {
        if (node->data)
            ot_node_set_ptr(node, ot_copy_array(s, static_cast<OB_NARRAY*>(ot_node_ptr(node))));
        node->flags &= static_cast<unsigned short>(~OT_FLAG_BORROWED);
        return;
    }
    if (ot_type_is_class(node->type)) {
        if (!is_style(node, OT_STYLE_APART) || ot_node_is_byref(node) || !node->data)
            return;
        auto* inst = static_cast<OB_RTINST*>(ot_node_ptr(node));
        if (node->flags & OT_FLAG_AUTOINST) {
            inst = ob_copy_rtinst(s, inst);
            ot_node_set_ptr(node, inst);
        }
        if (add_reference && inst)
            inst->addReference(&node->data, counted ? 0 : 1, kSource, counted ? kLineCountedCopyRef : kLineLocalCopyRef);
        return;
    }
    if (ot_type_loc(s, node) == 0 || !node->data)
        return;
    if (node->type == OT_TYPE_BLOB && copy_text) {
        ot_node_set_ptr(node, ob_dup_blob(s, ot_get_valptr(s, node)));
        node->flags &= static_cast<unsigned short>(~OT_FLAG_BORROWED);
        set_style(node, OT_STYLE_APART);
    } else if (is_style(node, OT_STYLE_CONST)) {
        ot_copy_const_data(s, rt_group_by_id(s, group_id), node);
    } else if (copy_text) {
        ot_dup_node_data(s, node);
    }
}

void QWAPI ot_copy_stack_value(obthis* s, unsigned long depth)
{
    if (!s || !depth || depth > ot_stack_depth(s))
        return;
    OT_DATA_NODE* node = &ot_stack_top(s, depth)->node;
    if (ot_node_is_array(node)) {
        if (node->data)
            ot_node_set_ptr(node, ot_copy_array(s, static_cast<OB_NARRAY*>(ot_node_ptr(node))));
        node->flags &= static_cast<unsigned short>(~OT_FLAG_BORROWED);
        return;
    }
    if (ot_node_is_null(node))
        return;
    void* data = ot_get_valptr(s, node);
    void* copy;
    if (node->type == OT_TYPE_STRING)
        copy = ob_dup_string(s, static_cast<const char*>(data));
    else if (node->type == OT_TYPE_BLOB)
        copy = data ? ob_dup_blob(s, data) : nullptr;
    else if (is_time_type(node->type))
        copy = ob_dup_time(s, static_cast<const PSH_TIME*>(data));
    else
        return;
    ot_node_set_ptr(node, copy);
    node->flags = OT_FLAGS_APART;
}

void QWAPI ot_clear_value_stack(obthis* s)
{
    if (!s)
        return;
    s->stack_base = nullptr;
    s->stack_capacity = 0;
    s->stack_top = nullptr;
}

void QWAPI ot_free_value_stack(obthis* s)
{
    if (!s)
        return;
    qwstg_fee(s->storage, s->stack_base);
    ot_clear_value_stack(s);
}

long QWAPI ot_is_value_equal(obthis* s, OT_DATA_NODE* a, OT_DATA_NODE* b)
{
    if (!s || !a || !b)
        return 0;
    const void* pa = ot_node_is_null(a) ? nullptr : ot_get_valptr(s, a);
    const void* pb = ot_node_is_null(b) ? nullptr : ot_get_valptr(s, b);
    switch (a->type) {
    case OT_TYPE_DOUBLE: {
        double x = pa ? *static_cast<const double*>(pa) : 0.0;
        double y = pb ? *static_cast<const double*>(pb) : 0.0;
        return x == y;
    }
    case OT_TYPE_DEC:
        return CompareDecimal(static_cast<const PSH_DEC*>(pa), static_cast<const PSH_DEC*>(pb)) == 0;
    case OT_TYPE_STRING: {
        const char* x = pa ? static_cast<const char*>(pa) : "";
        const char* y = pb ? static_cast<const char*>(pb) : "";
        return ot_ansi_strcmp(s, x, y) == 0;
    }
    case OT_TYPE_BLOB: {
        unsigned long nx = pa ? ob_blob_length(pa) : 0, ny = pb ? ob_blob_length(pb) : 0;
        if (nx != ny)
            return 0;
        return nx == 0 || memcmp(static_cast<const unsigned char*>(pa) + OB_BLOB_COUNT_SIZE,
                                 static_cast<const unsigned char*>(pb) + OB_BLOB_COUNT_SIZE, nx) == 0;
    }
    case OT_TYPE_DATE:
        return shdtDiffDate(static_cast<const PSH_TIME*>(pa), static_cast<const PSH_TIME*>(pb)) == 0;
    case OT_TYPE_TIME:
        return shdtDiffTime(static_cast<const PSH_TIME*>(pa), static_cast<const PSH_TIME*>(pb)) == 0;
    case OT_TYPE_DATETIME:
        return shdtDiffDate(static_cast<const PSH_TIME*>(pa), static_cast<const PSH_TIME*>(pb)) == 0 &&
               shdtDiffTime(static_cast<const PSH_TIME*>(pa), static_cast<const PSH_TIME*>(pb)) == 0;
    case OT_TYPE_LONGLONG: {
        long long x = 0, y = 0;
        if (pa)
            memcpy(&x, pa, sizeof x);
        if (pb)
            memcpy(&y, pb, sizeof y);
        return x == y;
    }
    default:
        return 1;
    }
}

unsigned long QWAPI ot_get_data_size(obthis* s, OT_DATA_NODE* node, OB_GROUP* group)
{
    if (!s || !node)
        return 0;
    const void* p = is_style(node, OT_STYLE_CONST) ? ob_get_const(s, group, node->data) : ot_node_ptr(node);
    return size_of_data(node->type, p);
}

OT_DATA_NODE* QWAPI ot_get_field_lv(obthis* s, OB_RTINST* instance, unsigned long field)
{
    if (!s)
        return nullptr;
    if (!instance) {
        rt_error(s, kErrNullObject);
        return nullptr;
    }
    OT_DATA_NODE* node = nullptr;
    if (instance->getFieldLValue(field, &node) != 1)
        return nullptr;
    return node;
}

OT_DATA_NODE* QWAPI ot_get_field_item_lv(obthis* s, OB_RTINST* instance, unsigned long field, unsigned long item)
{
    if (!s)
        return nullptr;
    if (!instance) {
        rt_error(s, kErrNullObject);
        return nullptr;
    }
    OT_DATA_NODE value = {};
    if (instance->getField(field, &value) < 0)
        return nullptr;
    if (!ot_node_is_array(&value) || !value.data)
        return nullptr;
    return ot_array_index(s, static_cast<OB_NARRAY*>(ot_node_ptr(&value)), item);
}

long QWAPI ot_free_array(obthis* s, OT_DATA_NODE* node)
{
    // A borrowed copy's array is its variable's.
    if (!s || !node || !node->data || (node->flags & OT_FLAG_BORROWED))
        return 0;
    long result = ob_narray_free_values(s, static_cast<OB_NARRAY*>(ot_node_ptr(node)));
    node->data = 0;
    return result;
}

OB_NARRAY* QWAPI ot_copy_array(obthis* s, OB_NARRAY* array)
{
    if (!s || !array)
        return nullptr;
    OB_NARRAY* copy = ob_narray_duplicate(s, s->lvalue_pool, array);
    if (!copy)
        return nullptr;
    const unsigned short group_id = ob_narray_group_id(copy);
    const unsigned long count = ob_narray_item_count(copy);
    for (unsigned long i = 0; i < count; ++i) {
        auto* item = static_cast<OT_DATA_NODE*>(ob_narray_item(s, copy, i, false));
        if (item)
            ot_copy_node_value(s, group_id, item, 1, 1, 1);
    }
    copy->owns_values = 1;
    return copy;
}

}  // extern "C"
