/* The records of the types layer: the typedef table of a group (OB_TYPEDEF) with its type
 * descriptor, the 16-byte slot descriptors, 32-byte class records and the class entries built
 * from them; prototypes (48 bytes) and their argument records, vtable rows, event-map rows,
 * pending vtable patches, indirect-attribute rows, enumeration items; routine lists and routine
 * records. Records marked "stored" are the same in memory and in library entries (little-endian).
 *
 * Class ids: bits 14 and 15 are the id space (0x4000 a class of the system type group, 0x8000 a
 * class of an application group or an indirect reference), bits 0 to 13 the slot, which is the
 * index in the class-slot lookup; that entry's data word holds the class-entry index (declared
 * and inherited types) or a global-symbol index (indirect references). 0xC000: no class.
 *
 * Relies on the group records and the symbol blocks (objects/instances/symbols.h). */
#ifndef QW_OBJECTS_TYPES_TYPE_RECORDS_H
#define QW_OBJECTS_TYPES_TYPE_RECORDS_H

#include <stddef.h>

#include "objects/groups/group_records.h"
#include "objects/instances/symbols.h"

#define OB_CLASS_SPACE_MASK 0xC000u
#define OB_CLASS_SLOT_MASK 0x3FFFu
#define OB_CLASS_SYSTEM 0x4000u
#define OB_CLASS_GROUP 0x8000u
#define OB_MAX_SLOTS 0x4000u          /* 14-bit slots */
#define OB_MAX_ROUTINES 0x8000u       /* 15-bit routine indexes */
#define OB_ROUTINE_EVENT 0x8000u
#define OB_ROUTINE_INDEX_MASK 0x7FFFu

/* Slot descriptor flags. */
#define OB_SLOT_PRESENT 0x0001u
#define OB_SLOT_KIND_MASK 0x000Eu
#define OB_SLOT_KIND_SHIFT 1
#define OB_SLOT_SOURCE_REPLACED 0x0080u
#define OB_SLOT_AUTOINSTANTIATE 0x0100u

/* Slot kinds. */
enum {
    OB_SLOT_CLASS = 0,
    OB_SLOT_ENUM = 1,
    OB_SLOT_INIT_SOURCE = 2,
    OB_SLOT_INDIRECT = 3,
    OB_SLOT_VAR_BLOCK = 4,
    OB_SLOT_INHERITED = 5
};

/* Marks of class-slot lookup entries: entry kind 5 with the declared bit, and the reference
 * kind in bits 6 and 7. */
#define OB_TYPE_ENTRY_FLAGS 0x1500u
#define OB_TYPE_REF_MASK 0x00C0u
#define OB_TYPE_REF_INDIRECT 0x0040u
#define OB_TYPE_REF_INHERITED 0x0080u

/* Stored: the slot descriptor. */
struct OB_TYPE_SLOT {
    unsigned short flags;
    unsigned short class_id;
    unsigned short word1;     /* Enum: item count; Inherited: class id in the defining group */
    unsigned short word2;     /* Inherited: the indirect class id that reaches the defining group */
    unsigned long reserved[2];
};
static_assert(sizeof(OB_TYPE_SLOT) == 16, "OB_TYPE_SLOT is 16 bytes");

/* Stored: the class record of a Class slot. */
struct OB_CLASS_RECORD {
    unsigned short super;
    unsigned short nested;
    unsigned short protos;
    unsigned short function_protos;
    unsigned short event_protos;
    unsigned short local_events;
    unsigned short reserved12;
    unsigned short proto_mark;      /* 0xFFFF none */
    unsigned short vtable_rows;
    unsigned short vtable_functions;
    unsigned short vtable_events;
    unsigned short event_map_rows;
    unsigned short patches;
    unsigned short indirect_rows;
    unsigned short image_items;
    unsigned short reserved30;
};
static_assert(sizeof(OB_CLASS_RECORD) == 32 && offsetof(OB_CLASS_RECORD, patches) == 24 &&
                  offsetof(OB_CLASS_RECORD, image_items) == 28,
              "OB_CLASS_RECORD is 16 words");

/* Stored: a prototype. */
struct OB_PROTO {
    unsigned long name;         /* typedef pool; events with a leading "+" */
    unsigned long signature;    /* argument pool */
    unsigned long args;         /* argument pool: argument records */
    unsigned long alias;        /* typedef pool, 0xFFFF none */
    unsigned long library;      /* typedef pool */
    unsigned short vtable_id;
    unsigned short module_id;   /* 0xFFFF none */
    unsigned short routine_id;  /* 0xFFFF none */
    unsigned short sysfunc;
    unsigned short ret_type;
    unsigned short flags;       /* argument count 0-7, event 8, kind 9-11, access 12-13 */
    unsigned short event_id;
    unsigned char flags2;       /* bit 0 obsolete, 1 local, 3 external */
    unsigned char throws_count;
    unsigned long reserved36;
    unsigned long reserved40;
    unsigned long throws;       /* typedef pool: 16-bit class ids */
};
static_assert(sizeof(OB_PROTO) == 48 && offsetof(OB_PROTO, vtable_id) == 20 && offsetof(OB_PROTO, event_id) == 32 &&
                  offsetof(OB_PROTO, throws) == 44,
              "OB_PROTO is 48 bytes");
#define OB_PROTO_ARG_COUNT_MASK 0x00FFu
#define OB_PROTO_EVENT 0x0100u
#define OB_PROTO_KIND_SHIFT 9
#define OB_PROTO_KIND_MASK 0x0E00u
#define OB_PROTO_ACCESS_SHIFT 12
#define OB_PROTO_ACCESS_MASK 0x3000u

/* Stored (in the argument pool): one argument of a prototype. */
struct OB_PROTO_ARG {
    unsigned long name;         /* typedef pool, lower case; 0xFFFF none */
    unsigned long array;        /* typedef pool: array descriptor */
    unsigned short type;
    unsigned short flags;       /* bit 0 array, bits 1-2 pass mode */
};
static_assert(sizeof(OB_PROTO_ARG) == 12, "OB_PROTO_ARG is 12 bytes");

/* A row of a class's prototype pointer array: the record and the call machinery's cached word.
 * An external function's cached entry address holds only for the root session that bound it
 * (its library is open in that session's list) and only while no root session has closed its
 * libraries since: the group, and so the row, is shared by every session of the loader, and any
 * other root session binds again, opening the library in its own list. */
struct OB_PROTO_ROW {
    OB_PROTO* proto;
    unsigned long cached;
    obthis* bound_by;    /* the root session of `cached`, null before the first bind */
    unsigned long epoch; /* the external libraries' closing count (ot_dll_library_epoch) then */
};

/* A row of a class's prototype listing (ob_get_type_proto_names); the texts and argument records
 * are those of the declaring group's pools. */
struct OB_PROTO_NAME_ROW {
    unsigned short group_id;
    unsigned short class_id;
    unsigned short proto;             /* index in the class's prototypes */
    unsigned short vtable_id;
    unsigned long event;              /* 1 an event, else 0 */
    const char* name;                 /* with "+" for an event */
    const char* class_name;
    unsigned long library;            /* 1 for a function of a library (Dll, SysDll) */
    unsigned long rpc;                /* 1 for a remote procedure */
    unsigned short event_id;          /* 0xFFFF for a function */
    unsigned short ret_type;
    const OB_PROTO_ARG* args;         /* null without arguments */
    unsigned long arg_count;
};
static_assert(sizeof(void*) != 4 || (sizeof(OB_PROTO_NAME_ROW) == 40 && offsetof(OB_PROTO_NAME_ROW, name) == 12 &&
                                     offsetof(OB_PROTO_NAME_ROW, event_id) == 28 &&
                                     offsetof(OB_PROTO_NAME_ROW, args) == 32),
              "OB_PROTO_NAME_ROW is 40 bytes");

/* A vtable row (built, never stored); an empty row is 0xFFFF four times. */
struct OB_VTABLE_ROW {
    unsigned short routine;
    unsigned short proto;
    unsigned short group_id;
    unsigned short class_id;
};
static_assert(sizeof(OB_VTABLE_ROW) == 8, "OB_VTABLE_ROW is 8 bytes");

/* Stored: event-map rows (ascending event id) and pending vtable patches. */
struct OB_EVENT_MAP_ROW {
    unsigned short event_id;
    unsigned short vtable_id;
};
struct OB_VTABLE_PATCH {
    unsigned short vtable_index;
    unsigned short proto;
    unsigned short word;
};
static_assert(sizeof(OB_EVENT_MAP_ROW) == 4 && sizeof(OB_VTABLE_PATCH) == 6, "event map and patches");

/* Stored: an indirect-attribute row, one routine that serves an indirect field of the class. */
struct OB_INDIRECT_ROW {
    unsigned long name;       /* the routine's name in the group's typedef pool */
    unsigned long field;      /* the field's index in the class's field lookup */
    unsigned short kind;      /* OB_INDATTR_GET or OB_INDATTR_SET */
    unsigned short form;      /* 0, or OB_INDATTR_SECOND_FORM */
    unsigned long reserved;
};
static_assert(sizeof(OB_INDIRECT_ROW) == 16, "OB_INDIRECT_ROW is 16 bytes");
#define OB_INDATTR_GET 1u
#define OB_INDATTR_SET 2u
#define OB_INDATTR_SECOND_FORM 1u

/* Stored: an instance-image node (the value node an instance's field starts from). */
struct OB_IMAGE_NODE {
    unsigned long data;
    unsigned short flags;
    unsigned short type;
};
static_assert(sizeof(OB_IMAGE_NODE) == 8, "OB_IMAGE_NODE is a value node");

/* Stored: an enumeration item. */
struct OB_ENUM_ITEM {
    unsigned long name;         /* typedef pool */
    short value;
    unsigned short reserved;
};
static_assert(sizeof(OB_ENUM_ITEM) == 8, "OB_ENUM_ITEM is 8 bytes");

/* Stored: a routine header {state 1 defined / 0 not, prototype index}. */
struct OB_ROUTINE_HEADER {
    unsigned short state;
    unsigned short proto;
};

/* A routine of a class: its code, its locals and its constants. A routine instance is a copy
 * with a lookup of locals of its own. */
struct OB_ROUTINE_REC {
    OB_ROUTINE_HEADER* header;
    char* source;
    unsigned long source_length;
    OB_PCODE_BLK* pcode;
    OB_SYMBLOCK locals;
    OB_CONPOOL* conpool;
};
struct OB_ROUTINE_INST : OB_ROUTINE_REC {};

struct OB_ROUTLIST {
    unsigned short capacity;
    OB_ROUTINE_REC* records;
    unsigned long records_growth;
    unsigned long records_bytes;
    OB_ROUTINE_HEADER* headers;
    unsigned long headers_growth;
    unsigned long headers_bytes;
    unsigned long step;
    unsigned long used;
};

/* One record of the session's routine stack: the routine instance of a call, the ids of its
 * routine, the opener's two words, and the session state at the push that the caller restores
 * when the frame is popped. */
struct OB_ROUTINE_FRAME {
    OB_ROUTINE_INST* routine;
    unsigned short group_id;
    unsigned short class_id;
    unsigned short routine_id;
    unsigned short reserved;
    unsigned long caller[2];
    unsigned long class_handle;
    unsigned long pc;
    OB_PCODE_BLK* pcode;        /* the session's block, or the routine's own when it had none */
    void* running_record;       /* the session's running routine record at the push */
    OB_CONPOOL* routine_pool;   /* the running routine's pool at the push */
    unsigned long line;
    unsigned long debug_line;
    unsigned long trace_line;
};
static_assert(sizeof(OB_ROUTINE_FRAME) == 52 && offsetof(OB_ROUTINE_FRAME, caller) == 12 &&
                  offsetof(OB_ROUTINE_FRAME, pcode) == 28 && offsetof(OB_ROUTINE_FRAME, line) == 40,
              "OB_ROUTINE_FRAME field order");

/* The locals of a routine instance: its own lookup's entries, whose value nodes (at offset 12 of
 * each 20-byte entry) the variable pushes address by the compiled local index. Null when the
 * index lies beyond the locals. */
inline OB_LOOKUP_ENTRY* ob_routine_local(OB_ROUTINE_INST* inst, unsigned long index)
{
    OB_LOOKUP* l = inst ? inst->locals.lookup : nullptr;
    return l && index < l->used ? &l->entries[index] : nullptr;
}

/* One field of a class's listing (ob_get_type_field_info), ancestors' fields first. */
struct OB_FIELD_INFO {
    const char* name;           /* in the declaring class's field pool */
    unsigned long data;         /* value node: initial value or array definition */
    unsigned short flags;
    unsigned short type;
    unsigned short group_id;    /* of the declaring class */
    unsigned short class_id;
    const void* array;          /* the array's bounds descriptor, or null */
    unsigned char access;
    unsigned char read_access;
    unsigned char write_access;
    unsigned char field_flags;  /* OB_FIELD_* */
    unsigned short slot;        /* in the instance image, 0xFFFF none */
    unsigned short reserved;
    const char* set_function;
    const char* get_function;
    const char* indirect_texts[2];
};
static_assert(sizeof(OB_FIELD_INFO) == 44 && offsetof(OB_FIELD_INFO, group_id) == 12 &&
                  offsetof(OB_FIELD_INFO, access) == 20 && offsetof(OB_FIELD_INFO, slot) == 24 &&
                  offsetof(OB_FIELD_INFO, set_function) == 28 && offsetof(OB_FIELD_INFO, indirect_texts) == 36,
              "OB_FIELD_INFO is 44 bytes");
#define OB_FIELD_CONSTANT 0x01u
#define OB_FIELD_INDIRECT 0x02u
#define OB_FIELD_WRITABLE 0x04u
#define OB_FIELD_READABLE 0x08u
#define OB_FIELD_INHERITED 0x10u
#define OB_FIELD_SYSTEM 0x20u

/* The class entry of a slot (memory only). */
struct OB_CLASS_ENTRY {
    char* source;
    unsigned long source_length;
    OB_TYPE_SLOT* slot;
    OB_CLASS_RECORD* record;        /* Class slots only */
    OB_SYMBLOCK fields;
    OB_PROTO* protos;
    OB_PROTO_ROW* proto_rows;
    OB_SYMBLOCK modules;
    OB_ROUTLIST* routines;
    OB_VTABLE_ROW* vtable;
    OB_EVENT_MAP_ROW* event_map;
    OB_VTABLE_PATCH* patches;
    OB_INDIRECT_ROW* indirect;
    OB_IMAGE_NODE* image;
    OB_ENUM_ITEM* enum_items;
    void* runtime_class;
    void* descriptions;
    unsigned long description_count;
    void* wrappers;
    unsigned long wrapper_count;
    unsigned short record_index;    /* of the class record, 0xFFFF none */
    unsigned short image_built;     /* the image was built here, not read */
    /* The source blocks the development tools store beside the compiled class (OB_SOURCE_*
     * bits tell which exist), and the routine and function last stored or fetched. */
    char* proto_source;
    unsigned long proto_source_length;
    char* instvar_source;
    unsigned long instvar_source_length;
    char* forward_protos;
    unsigned long forward_protos_length;
    unsigned short source_flags;
    unsigned short current_routine;   /* vtable index */
    unsigned short current_function;  /* prototype index */
    unsigned short reserved_source;
};
#define OB_SOURCE_HAS_PROTOTYPES 0x10u
#define OB_SOURCE_HAS_INSTVARS 0x20u
#define OB_SOURCE_HAS_FORWARD_PROTOS 0x40u
#define OB_SOURCE_CURRENT_ROUTINE 0x80u   /* current_routine holds one */
#define OB_SOURCE_CURRENT_FUNCTION 0x100u /* current_function holds one */

struct OB_TYPE_DESCRIPT {
    unsigned short slot_capacity;
    unsigned short record_capacity;
    OB_TYPE_SLOT* slots;
    OB_CLASS_ENTRY* entries;
    OB_CLASS_RECORD* records;
    unsigned long slots_bytes, slots_growth;
    unsigned long entries_bytes, entries_growth;
    unsigned long records_bytes, records_growth;
    unsigned long step;
    unsigned long slots_used;
    unsigned long records_used;
};

struct OB_TYPEDEF {
    OB_SYMBLOCK slot_lookup;        /* type name -> slot */
    OB_SYMBLOCK enum_lookup;        /* enumeration value names */
    OB_CONPOOL* conpool;            /* prototype names, libraries, aliases, throws lists */
    OB_TYPE_DESCRIPT descript;
    OB_CONPOOL* arg_pool;           /* signatures, argument records, array bounds */
    qwstg_subpool* pool;
};

/* One entry of a group's class list: the class name (in the group's slot lookup) and its handle,
 * the group id in the low half and the class id in the high half (read as four 16-bit words, the
 * class id is the fourth). */
struct OB_CLASS_NAME_ENTRY {
    const char* name;
    unsigned long handle;
};
static_assert(sizeof(OB_CLASS_NAME_ENTRY) == 8 && offsetof(OB_CLASS_NAME_ENTRY, handle) == 4,
              "OB_CLASS_NAME_ENTRY is 8 bytes");

/* The kind of a slot descriptor. */
inline unsigned ob_slot_kind(const OB_TYPE_SLOT& slot)
{
    return (slot.flags & OB_SLOT_KIND_MASK) >> OB_SLOT_KIND_SHIFT;
}

/* The runtime class of a class: one per class that instances are made of, in the group's
 * sub-pool, made on first request (ob_get_runtime_class). Instances answer it as their class
 * record; callers read the group and the class id first. */
struct OB_RUNTIME_CLASS {
    OB_GROUP* group;
    unsigned short class_id;
    unsigned short reserved;
    unsigned long class_handle;     /* group id low half, class id high half */
    const char* class_name;
    OB_RUNTIME_CLASS* ancestor;     /* null for a root class */
    unsigned long field_count;      /* nodes of the instance-image template */
    OB_IMAGE_NODE* image;           /* the template, in the class entry */
    unsigned long built;            /* when the template was built (the group's build time) */
    void** native_table;            /* routines of a machine-code module, or null */
    unsigned long native_slots;
    void* native_class;             /* native class object of an extension class, or null */
    OB_CLASS_ENTRY* entry;
};
static_assert(offsetof(OB_RUNTIME_CLASS, group) == 0 && offsetof(OB_RUNTIME_CLASS, class_id) == 4,
              "callers read the group and the class id first");

#endif
