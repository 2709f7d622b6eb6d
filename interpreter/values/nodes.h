/* Value nodes (OT_DATA_NODE) and the simple types: the 8-byte node every value of the interpreter
 * lives in (stack operands, arguments, fields, array items, variables, constants), its flag word,
 * the simple type codes with their per-type tables, and the typed read and conversion operations.
 * Part of the interpreter's front door (interpreter/interpreter.h); include that.
 *
 * Relies on the session record (objects/objects.h) for the current group and constant pools, and
 * on the decimal conversions of values/values.h. Layouts are i686 and checked below. */
#ifndef QW_INTERPRETER_VALUES_NODES_H
#define QW_INTERPRETER_VALUES_NODES_H

#include <stddef.h>

#include "foundation/foundation.h"
#include "objects/objects.h"
#include "values/values.h"

/* The value node: data word, flag word, type word, in this order. */
struct OT_DATA_NODE {
    unsigned long data;   /* the value, a pointer to it, or a constant-pool index (by style) */
    unsigned short flags;
    unsigned short type;  /* simple type code 0 to 20, or a class handle (0x4000 and above) */
};
static_assert(sizeof(unsigned long) == 4 && sizeof(void*) == 4, "the interpreter's layouts are i686");
static_assert(sizeof(OT_DATA_NODE) == 8, "OT_DATA_NODE is 8 bytes");
static_assert(offsetof(OT_DATA_NODE, flags) == 4 && offsetof(OT_DATA_NODE, type) == 6,
              "OT_DATA_NODE: data u32, flags u16, type u16");

/* ---- flag word */
#define OT_FLAG_NULL 0x0001u
#define OT_FLAG_MODIFIER_MASK 0x003Eu  /* bits 1 to 5 */
#define OT_MODIFIER_SHIFT 1
#define OT_DEC_NO_PLACES 31            /* decimal modifier: no declared places, no rounding */
#define OT_FLAG_ENUM 0x0002u           /* class-typed: an enumeration value, inline 16-bit */
#define OT_FLAG_AUTOINST 0x0004u       /* class-typed: autoinstantiated (value semantics) */
#define OT_FLAG_FIXED_BLOB 0x0002u     /* blob: bit 1 alone, a blob of fixed declared size */
#define OT_FLAG_OTHER_GROUP 0x0002u    /* cursor/dbproc constant: bit 1 alone, another group's */
#define OT_PASS_MASK 0x00C0u
#define OT_PASS_DECLARED 0x0040u       /* only in declaration records of the object manager */
#define OT_PASS_BYREF 0x0080u          /* data word points to an OT_REFPAK */
#define OT_PASS_READONLY 0x00C0u
#define OT_FLAG_BUILT 0x0100u          /* set in every flag word the runtime builds; never tested */
#define OT_STYLE_MASK 0x1C00u
#define OT_STYLE_SHIFT 10
#define OT_FLAG_ARRAY 0x2000u          /* data word points to an OB_NARRAY of items of the type */
/* Bit 15 is this runtime's own: style-3 data that a constant pool owns (ot_resolve_const_ref).
 * The free routines leave such data alone. A plain copy of the node (a stack entry, the return
 * slot) keeps the mark, since it still points into the pool; the routines that give a node a
 * private copy of its data clear it. */
#define OT_FLAG_BORROWED 0x8000u

/* Storage styles (bits 10 to 12). */
enum {
    OT_STYLE_INLINE16_INIT = 0,  /* 16-bit inline; a new node holds 0xFFFF */
    OT_STYLE_INLINE16 = 1,       /* 16-bit inline (int, uint, boolean, char, enumeration) */
    OT_STYLE_REAL = 2,           /* IEEE single inline */
    OT_STYLE_APART = 3,          /* pointer to data the node owns (or an object instance) */
    OT_STYLE_CONST = 4,          /* index into the current group's constant pool */
    OT_STYLE_INLINE16_INIT5 = 5, /* as style 0 */
    OT_STYLE_OBINST = 6,         /* obsolete */
    OT_STYLE_INLINE32 = 7        /* 32-bit inline (long, ulong); fixed blob: its size */
};
#define OT_STYLE_FLAGS(style) ((unsigned short)((style) << OT_STYLE_SHIFT))
inline unsigned ot_node_style(const OT_DATA_NODE* n) { return (n->flags & OT_STYLE_MASK) >> OT_STYLE_SHIFT; }
inline bool ot_node_is_null(const OT_DATA_NODE* n) { return (n->flags & OT_FLAG_NULL) != 0; }
inline bool ot_node_is_array(const OT_DATA_NODE* n) { return (n->flags & OT_FLAG_ARRAY) != 0; }
inline bool ot_node_is_byref(const OT_DATA_NODE* n) { return (n->flags & OT_PASS_MASK) == OT_PASS_BYREF; }
inline unsigned ot_node_modifier(const OT_DATA_NODE* n)
{
    return (n->flags & OT_FLAG_MODIFIER_MASK) >> OT_MODIFIER_SHIFT;
}
inline void* ot_node_ptr(const OT_DATA_NODE* n) { return reinterpret_cast<void*>(n->data); }
inline void ot_node_set_ptr(OT_DATA_NODE* n, const void* p) { n->data = reinterpret_cast<unsigned long>(p); }

/* The flag words the runtime writes (bit 0 is or-ed in for null). */
#define OT_FLAGS_INLINE16 0x0500u
#define OT_FLAGS_REAL 0x0900u
#define OT_FLAGS_APART 0x0D00u
#define OT_FLAGS_NULL_APART 0x0C01u
#define OT_FLAGS_INLINE32 0x1D00u
#define OT_FLAGS_ARRAY 0x2D00u
#define OT_FLAGS_ENUM_CONST 0x0502u

/* ---- simple type codes */
enum {
    OT_TYPE_VOID = 0,
    OT_TYPE_INT = 1,
    OT_TYPE_LONG = 2,
    OT_TYPE_REAL = 3,
    OT_TYPE_DOUBLE = 4,
    OT_TYPE_DEC = 5,
    OT_TYPE_STRING = 6,
    OT_TYPE_BOOL = 7,
    OT_TYPE_ANY = 8,
    OT_TYPE_UINT = 9,
    OT_TYPE_ULONG = 10,
    OT_TYPE_BLOB = 11,
    OT_TYPE_DATE = 12,
    OT_TYPE_TIME = 13,
    OT_TYPE_DATETIME = 14,
    OT_TYPE_CURSOR = 15,
    OT_TYPE_DBPROC = 16,
    OT_TYPE_BASICTYPE = 17,
    OT_TYPE_CHAR = 18,
    OT_TYPE_OBJHANDLE = 19,
    OT_TYPE_LONGLONG = 20,
    OT_SIMPLE_TYPE_COUNT = 21
};

/* Class handles in a type word: the top two bits say where the class lives. */
#define OT_CLASS_SPACE_MASK 0xC000u
#define OT_CLASS_SYSTEM 0x4000u   /* a class of the session's system type group */
#define OT_CLASS_GROUP 0x8000u    /* a class of the group that accompanies the value */
#define OT_NO_CLASS 0xC000u
#define OT_CLASS_SLOT_MASK 0x3FFFu
inline bool ot_type_is_class(unsigned type) { return (type & OT_CLASS_SPACE_MASK) != 0; }

/* A plain push copies a variable's node, so the copy designates data the variable still owns (a
 * text, blob, record, value held apart or array; objects are counted instead). The copy carries
 * the borrowed mark: a consumer that takes such a value over (a call's parameter, a return, an
 * assignment) copies it, and no free routine releases it through the copy. */
inline void ot_mark_borrowed_copy(OT_DATA_NODE* n)
{
    if ((n->flags & OT_STYLE_MASK) == OT_STYLE_FLAGS(OT_STYLE_APART) && n->data &&
        (n->flags & OT_PASS_MASK) != OT_PASS_BYREF && ((n->flags & OT_FLAG_ARRAY) || !ot_type_is_class(n->type)))
        n->flags |= OT_FLAG_BORROWED;
}

/* Attribute classes (ot_type_attr). */
enum {
    OT_ATTR_TYPELESS = 0,
    OT_ATTR_NUMERIC = 1,
    OT_ATTR_IDENTITY = 2,
    OT_ATTR_TEXT = 3
};

/* Answers of ot_check_types. */
enum {
    OT_TYPES_MATCH = 0,
    OT_TYPES_ARRAYS_DIFFER = 1,
    OT_TYPES_SCALARS_DIFFER = 2,
    OT_TYPES_ARRAY_SCALAR = 3,
    OT_TYPES_NO_CLASS = 4
};

/* Bytes of the separately stored data of a cursor or dbproc value. */
#define OT_DB_RECORD_SIZE 56

QW_EXTERN_C_BEGIN

void QWAPI ot_init_data_node(obthis* s, OT_DATA_NODE* node, unsigned short type, unsigned short flags);
void* QWAPI ot_get_valptr(obthis* s, OT_DATA_NODE* node);
void* QWAPI ot_get_node_data(obthis* s, OT_DATA_NODE* node, unsigned short group_id);

long QWAPI ot_get_int_value(obthis* s, OT_DATA_NODE* node);
unsigned long QWAPI ot_get_uint_value(obthis* s, OT_DATA_NODE* node);
long QWAPI ot_get_long_value(obthis* s, OT_DATA_NODE* node);
unsigned long QWAPI ot_get_ulong_value(obthis* s, OT_DATA_NODE* node);
float QWAPI ot_get_float_value(obthis* s, OT_DATA_NODE* node);
double QWAPI ot_get_double_value(obthis* s, OT_DATA_NODE* node);
long long QWAPI ot_get_longlong_value(obthis* s, OT_DATA_NODE* node);
/* A new decimal from the session's storage context (the caller frees it), null for a null node. */
PSH_DEC* QWAPI ot_get_dec_value(obthis* s, OT_DATA_NODE* node);

/* The getters, then the node's separately stored data released (ot_free_val_ptr). */
long QWAPI ot_convert_to_int(obthis* s, OT_DATA_NODE* node);
unsigned long QWAPI ot_convert_to_uint(obthis* s, OT_DATA_NODE* node);
long QWAPI ot_convert_to_long(obthis* s, OT_DATA_NODE* node);
unsigned long QWAPI ot_convert_to_ulong(obthis* s, OT_DATA_NODE* node);
float QWAPI ot_convert_to_float(obthis* s, OT_DATA_NODE* node);
double QWAPI ot_convert_to_double(obthis* s, OT_DATA_NODE* node);
long long QWAPI ot_convert_to_longlong(obthis* s, OT_DATA_NODE* node);
PSH_DEC* QWAPI ot_convert_to_dec(obthis* s, OT_DATA_NODE* node);

/* The text of a string node; a character gives a new 2-byte string, a character array a new
 * string of its characters (both in the lvalue sub-pool). */
char* QWAPI ot_get_string_value(obthis* s, OT_DATA_NODE* node);
/* The character of a character node, or the first byte of a string node's text. */
int QWAPI ot_get_char_value(obthis* s, OT_DATA_NODE* node);

unsigned short QWAPI ot_math_type_convert(unsigned short a, unsigned short b);
long QWAPI ot_check_types(obthis* s, OB_GROUP* declared_group, unsigned short declared_type,
                          long declared_array, OB_GROUP* actual_group, unsigned short actual_type,
                          long actual_array, long* class_relation);
long QWAPI ot_is_same_type(obthis* s, OB_GROUP* group_a, unsigned short type_a, OB_GROUP* group_b,
                           unsigned short type_b);
long QWAPI ot_type_srch(const char* name);
long QWAPI ot_type_attr(unsigned short type);
long QWAPI ot_type_loc(obthis* s, OT_DATA_NODE* node);
const char* QWAPI ot_get_class_name(obthis* s, OB_GROUP* group, unsigned short type);

QW_EXTERN_C_END

#endif
