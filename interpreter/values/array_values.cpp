// The value-node side of script arrays: items addressed from 1, the initialiser that gives new
// items their flags, type and default value, freeing the values an array owns, resetting every
// item; and the exported accessors of arrays and array declarations.
// Relies on the object manager's arrays (objects/instances) and the value nodes and value storage
// of this folder.
#include "interpreter/interpreter.h"

namespace {

// Style and modifier are packed into one value here; ot_init_node_for_type takes them apart again
// for a single decimal node.
constexpr unsigned short kDecItemFlags = OT_STYLE_FLAGS(OT_STYLE_APART) | (OT_DEC_NO_PLACES << OT_MODIFIER_SHIFT);

// The flags of a class-typed item: an enumeration's 16-bit value, else an object reference,
// marked when its class is autoinstantiated.
unsigned short class_item_flags(obthis* s, unsigned long type_handle)
{
    // The enumeration test comes first, because an enumeration's value sits in the node itself and
    // must not get the style of a reference.
    if (ob_is_class_enum(s, type_handle))
        return OT_STYLE_FLAGS(OT_STYLE_INLINE16) | OT_FLAG_ENUM;
    // The high word of the handle is the type, and its top two bits mark class types: 0x80010005
    // has type 0x8001, which masked with 0xC000 leaves 0x8000. Other types are not asked about
    // autoinstantiation.
    const bool is_class = (type_handle >> 16) & 0xC000;
    if (is_class && obIsClassAutoinstantiate(s, type_handle))
        return OT_STYLE_FLAGS(OT_STYLE_APART) | OT_FLAG_AUTOINST;
    return OT_STYLE_FLAGS(OT_STYLE_APART);
}

}  // namespace

extern "C" {

// The high word alone decides for simple types. Class types need the session to look up their
// class; without one they get the plain apart style.
unsigned short QWAPI ot_get_array_item_style(obthis* s, unsigned long type_handle)
{
    switch (type_handle >> 16) {
    case OT_TYPE_INT:
    case OT_TYPE_BOOL:
    case OT_TYPE_ANY:
    case OT_TYPE_UINT:
    case OT_TYPE_CHAR:
        return OT_STYLE_FLAGS(OT_STYLE_INLINE16);
    case OT_TYPE_LONG:
    case OT_TYPE_ULONG:
    case OT_TYPE_OBJHANDLE:
        return OT_STYLE_FLAGS(OT_STYLE_INLINE32);
    case OT_TYPE_REAL:
        return OT_STYLE_FLAGS(OT_STYLE_REAL);
    case OT_TYPE_DOUBLE:
    case OT_TYPE_STRING:
    case OT_TYPE_BLOB:
    case OT_TYPE_DATE:
    case OT_TYPE_TIME:
    case OT_TYPE_DATETIME:
    case OT_TYPE_LONGLONG:
        return OT_STYLE_FLAGS(OT_STYLE_APART);
    case OT_TYPE_DEC:
        return kDecItemFlags;
    case OT_TYPE_CURSOR:
    case OT_TYPE_DBPROC:
        return OT_STYLE_FLAGS(OT_STYLE_CONST);
    default:
        return s ? class_item_flags(s, type_handle) : OT_STYLE_FLAGS(OT_STYLE_APART);
    }
}

// Sets up a node without releasing what it held: data is overwritten with 0 for most types, so the
// caller must have freed an old value first.
void QWAPI ot_init_node_for_type(obthis* s, OT_DATA_NODE* node, unsigned long type_handle)
{
    if (!node)
        return;
    const auto type = static_cast<unsigned short>(type_handle >> 16);
    // Flags other than the built mark and the modifier survive; the style and the null flag are
    // replaced later, in set, and only for types that get that far.
    const unsigned short kept = node->flags & static_cast<unsigned short>(~(OT_FLAG_BUILT | OT_FLAG_MODIFIER_MASK));
    // Takes style and modifier as plain numbers and shifts them into place itself, so flags that
    // are already packed must be shifted down before the call.
    auto set = [&](unsigned style, unsigned modifier, unsigned long data) {
        node->data = data;
        node->flags = static_cast<unsigned short>((kept & ~(OT_STYLE_MASK | OT_FLAG_NULL)) | OT_STYLE_FLAGS(style) |
                                                  (modifier << OT_MODIFIER_SHIFT));
    };
    node->type = type;
    switch (type) {
    case OT_TYPE_ANY:
    case OT_TYPE_CURSOR:
    case OT_TYPE_DBPROC:
    case OT_TYPE_BASICTYPE:
    case OT_TYPE_OBJHANDLE:
        // Data, style and null flag stay as they were for these types.
        node->flags = kept;  // the type alone
        return;
    default: break;
    }
    if (!(type & 0xC000)) {
        // A code above the last simple type that is no class type either is treated like the types
        // above: only the type is recorded.
        if (type > OT_TYPE_LONGLONG) {
            node->flags = kept;
            return;
        }
        // A simple type: the style and modifier its array items get.
        const unsigned short flags = ot_get_array_item_style(s, type_handle);
        set((flags & OT_STYLE_MASK) >> OT_STYLE_SHIFT, (flags & OT_FLAG_MODIFIER_MASK) >> OT_MODIFIER_SHIFT, 0);
        return;
    }
    OB_GROUP* group = s ? s->current_group : nullptr;
    // The class lookup gets the addresses of the group and the id, so it works on local copies and
    // leaves node->type alone.
    unsigned short class_id = type;
    const OB_CLASS_ENTRY* entry = group ? ob_get_class_entry(s, &group, &class_id) : nullptr;
    // Three outcomes are told apart by style and modifier. An unresolved type is apart with
    // modifier 1, an enumeration is inline with modifier 1, and a class is apart with 2 if
    // autoinstantiated, else 0. The handle for that last question joins the type with the current
    // group's id: type 0x8001 in group 5 gives 0x80010005.
    if (!entry)
        set(OT_STYLE_APART, 1, 0);
    else if (!entry->record)  // not a class: an enumeration
        set(OT_STYLE_INLINE16, 1, 0);
    else
        set(OT_STYLE_APART, obIsClassAutoinstantiate(s, rt_current_group_id(s) | (type_handle & 0xFFFF0000ul)) ? 2 : 0,
            0);
}

void QWAPI ot_clear_array_items(obthis* s, OB_NARRAY* array, long clear) { ob_narray_reset_items(s, array, clear); }

}  // extern "C"

extern "C" {

OT_DATA_NODE* QWAPI ob_array_index(obthis* s, OB_NARRAY* array, unsigned long index, unsigned short* type)
{
    // Index 0 is refused, since subtracting 1 from it would wrap to the largest unsigned value.
    // Index 1 reads the array's item 0.
    if (!array || index == 0)
        return nullptr;
    auto* item = static_cast<OT_DATA_NODE*>(ob_narray_item(s, array, index - 1, true));
    // The type is written only when an item was found, so the caller's variable keeps its old
    // content on failure.
    if (item && type)
        *type = ob_narray_item_type(array);
    return item;
}

OT_DATA_NODE* QWAPI ob_array_item(obthis* s, OB_NARRAY* array, unsigned long index)
{
    return ob_array_index(s, array, index, nullptr);
}

int QWAPI ob_array_item_init_callback(obthis* s, OB_NARRAY* array, void* item)
{
    if (!s || !array || !item)
        return 1;
    auto* node = static_cast<OT_DATA_NODE*>(item);
    // The built mark is removed from the array's flags, so a new item does not start out marked as
    // built.
    ot_init_data_node(s, node, ob_narray_item_type(array),
                      static_cast<unsigned short>(array->item_flags & ~OT_FLAG_BUILT));
    // Where ot_type_loc answers nonzero, the item also needs a default value. It is made in the
    // session's lvalue pool, with the group named by the array rather than the current one.
    if (ot_type_loc(s, node))
        ot_alloc_default_value(s, node, rt_group_by_id(s, ob_narray_group_id(array)), s->lvalue_pool);
    return 1;
}

long QWAPI ob_narray_free_values(obthis* s, OB_NARRAY* array)
{
    if (!s || !array)
        return 0;
    // The values go first, because the nodes that lead to them are stored in the array. An array
    // that does not own its values is freed without touching them, and the array pointer is
    // invalid afterwards in both cases.
    if (array->owns_values) {
        const unsigned long count = ob_narray_item_count(array);
        for (unsigned long i = 0; i < count; ++i)
            ot_free_out_node(s, static_cast<OT_DATA_NODE*>(ob_narray_item(s, array, i, false)));
    }
    ob_narray_free(s, array);
    return 1;
}

void QWAPI ob_narray_reset_items(obthis* s, OB_NARRAY* array, long clear)
{
    if (!s || !array)
        return;
    const unsigned long count = ob_narray_item_count(array);
    for (unsigned long i = 0; i < count; ++i) {
        auto* node = static_cast<OT_DATA_NODE*>(ob_narray_item(s, array, i, false));
        if (!node)
            continue;
        // The old value must be released before the initialiser below overwrites the node that
        // points to it.
        if (array->owns_values)
            ot_free_out_node(s, node);
        // An array without its own initialiser gets the plain node setup from its item type and
        // flags.
        if (array->init)
            array->init(s, array, node);
        else
            ot_init_data_node(s, node, ob_narray_item_type(array), array->item_flags);
    }
    // Emptying the array comes last, as the loop above still needs its items.
    if (clear)
        ob_narray_clear(s, array);
}

OB_NARRAY* QWAPI ot_array_create_bounded(obthis* s, unsigned long item_count, unsigned long type_handle,
                                         unsigned short item_flags, unsigned short dimensions,
                                         const OB_ARRAY_BOUND* bounds)
{
    if (!s)
        return nullptr;
    // Zero flags ask for the style that belongs to the item type; any other value is used as
    // given.
    if (!item_flags)
        item_flags = ot_get_array_item_style(s, type_handle);
    return ob_narray_create_static(s, s->lvalue_pool, item_count, type_handle, sizeof(OT_DATA_NODE), dimensions,
                                   bounds, item_flags, 0, 1, nullptr);
}

OB_NARRAY* QWAPI ot_array_create_unbounded(obthis* s, unsigned long type_handle, unsigned short item_flags)
{
    if (!s)
        return nullptr;
    if (!item_flags)
        item_flags = ot_get_array_item_style(s, type_handle);
    // Unbounded arrays are created with the callback that prepares an item, where bounded ones
    // pass null in its place.
    return ob_narray_create_dynamic(s, s->lvalue_pool, type_handle, sizeof(OT_DATA_NODE), item_flags, 0, 1,
                                    ob_array_item_init_callback);
}

OT_DATA_NODE* QWAPI ot_array_index(obthis* s, OB_NARRAY* array, unsigned long index)
{
    // Converts an index counted from 0 to the one counted from 1, so 0 reaches the first item. The
    // largest unsigned value wraps to 0 and yields null.
    return ob_array_index(s, array, index + 1, nullptr);
}

// With 0 set, ob_narray_free_values and ob_narray_reset_items leave the items' values unreleased,
// so someone else must own them. The value is returned even when there is no array.
unsigned short QWAPI ot_array_set_free_data(obthis*, OB_NARRAY* array, unsigned short value)
{
    if (array)
        array->owns_values = value;
    return value;
}

unsigned short QWAPI ot_array_free_data(obthis*, OB_NARRAY* array) { return array ? array->owns_values : 0; }

// The handle holds the item type in its high word and the group in its low word; ot_array_class_id
// gives the type alone.
unsigned long QWAPI ot_array_class_hndl(obthis*, OB_NARRAY* array) { return array ? array->class_handle : 0; }

unsigned short QWAPI ot_array_class_id(obthis*, OB_NARRAY* array) { return array ? ob_narray_item_type(array) : 0; }

unsigned short QWAPI ot_array_num_dimensions(obthis*, OB_NARRAY* array) { return array ? array->dimensions : 0; }

unsigned long QWAPI ot_array_num_items(obthis*, OB_NARRAY* array) { return array ? ob_narray_item_count(array) : 0; }

long QWAPI ot_is_array_unbounded(obthis*, OB_NARRAY* array)
{
    return array && array->kind == OB_NARRAY_DYNAMIC;
}

// Array declarations in the layout of objects/types/arraydef_layout.h: the bounds area is the
// declaration read as 32-bit words, its header word first, so dimension n's bounds are its words
// 2n-1 and 2n.
unsigned short QWAPI ot_get_arraydef_no_dims(obthis*, const void* declaration)
{
    return declaration ? static_cast<unsigned short>(qw::types::arraydef_dimensions(declaration)) : 0;
}

unsigned short QWAPI ot_get_arraydef_style(obthis*, const void* declaration)
{
    // The style sits in the top bits of the header word, so shifting down is enough to isolate it.
    return declaration ? static_cast<unsigned short>(qw::types::arraydef_header(declaration) >>
                                                     qw::types::kArraydefStyleShift)
                       : 0;
}

const long* QWAPI ot_get_arraydef_bounds(obthis*, const void* declaration)
{
    // The result is the declaration itself, not a copy, and lives only as long as it does. Word 0
    // is the header, so callers should read bounds through the two functions below.
    return static_cast<const long*>(declaration);
}

unsigned short QWAPI ot_get_arraydef_varinfo(obthis*, const void* declaration)
{
    return declaration ? qw::types::arraydef_varinfo(declaration) : 0;
}

long QWAPI ot_get_arraydef_lower_bound(obthis*, const long* bounds, unsigned long dimension)
{
    // Dimensions count from 1: dimension 2 has its lower bound in word 3 and its upper bound in
    // word 4. Dimension 0 would point before the declaration and answers 0. The number is not
    // checked against the declared dimensions, so the caller must stay within
    // ot_get_arraydef_no_dims.
    return bounds && dimension ? qw::types::arraydef_lower(bounds, dimension) : 0;
}

long QWAPI ot_get_arraydef_upper_bound(obthis*, const long* bounds, unsigned long dimension)
{
    // A 0 can be a real bound or the answer to a null pointer or dimension 0, so callers that must
    // tell these apart have to test their arguments first.
    return bounds && dimension ? qw::types::arraydef_upper(bounds, dimension) : 0;
}

}  // extern "C"
