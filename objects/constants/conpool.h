/* Constant pools (OB_CONPOOL) of groups and routines: a data area of constants addressed by
 * byte offset, and an item table of mapping records, each describing a run of consecutive
 * items of one mapping type. Holds names, texts and typed constants of the compiled code.
 *
 * A new pool starts with one text of seven blanks at offset 0, so no real constant has
 * offset 0. Equal texts are stored once. The data area is limited to OB_CONPOOL_MAX_DATA
 * bytes; an add that would pass it answers OB_CONPOOL_REFUSED. A pool grows only while it is
 * being declared: addresses handed out by ob_get_const stay valid while it does not grow.
 *
 * Stored form: u32 data size, u32 mapping size (records x 8), the data area, the mapping
 * records {u32 offset, u16 type, u16 count}; little-endian.
 *
 * Relies on the session record, its entry I/O and the group record. */
#ifndef QW_OBJECTS_CONSTANTS_CONPOOL_H
#define QW_OBJECTS_CONSTANTS_CONPOOL_H

#include "objects/groups/group_records.h"
#include "objects/session/entry_io.h"

#define OB_CONPOOL_MAX_DATA 65534ul
#define OB_CONPOOL_REFUSED 0xFFFFul
#define OB_CONPOOL_SEED "       "     /* seven blanks */
#define OB_CONPOOL_SEED_SIZE 8ul      /* with its terminator */
#define OB_CONST_GROUP_BIT 0x80000000ul /* index bit: the group's pool, not the routine's */
#define OB_CONST_OFFSET_MASK 0x7FFFFFFFul

/* Initial capacities (in items) used by the declarers. */
#define OB_CONPOOL_ITEMS_GROUP 200
#define OB_CONPOOL_ITEMS_ROUTINE 100
#define OB_CONPOOL_ITEMS_TYPEDEF 100
#define OB_CONPOOL_ITEMS_PROPERTIES 10

/* Mapping types of the item table. */
enum {
    OB_MAP_STRING = 0,
    OB_MAP_SHORT = 1,
    OB_MAP_LONG = 2,
    OB_MAP_FLOAT = 3,
    OB_MAP_DOUBLE = 4,
    OB_MAP_DECIMAL = 5,
    OB_MAP_TIME = 6,
    OB_MAP_FUNC_ARG = 7,
    OB_MAP_ARRAY_DEF = 8,
    OB_MAP_DB_STATEMENT = 9,
    OB_MAP_DB_OUT_VAR = 10,
    OB_MAP_PCODE = 11,
    OB_MAP_FIELD_NAMED_ID = 12,
    OB_MAP_ROUTINE_NAMED_ID = 13,
    OB_MAP_OBINFO = 14,
    OB_MAP_OBDATA = 15,
    OB_MAP_FUNC_TEMPLATE_ARG = 16,
    OB_MAP_FUNC_TEMPLATE = 17,
    OB_MAP_CLASS_NAMED_ID = 18,
    OB_MAP_ARRAY_DATA = 19,
    OB_MAP_DB_VARIABLES = 20,
    OB_MAP_INDIRECT = 21,        /* indirect DB statement / cross-group reference record */
    OB_MAP_UNNAMED_SHORT = 22,
    OB_MAP_LONGLONG = 23,
    OB_MAP_TYPE_COUNT = 24
};

/* One mapping record: `count` consecutive items of `type` starting at `offset`. */
struct OB_CONPOOL_MAP {
    unsigned long offset;
    unsigned short type;
    unsigned short count;
};
static_assert(sizeof(OB_CONPOOL_MAP) == 8, "OB_CONPOOL_MAP is 8 bytes");
static_assert(offsetof(OB_CONPOOL_MAP, type) == 4 && offsetof(OB_CONPOOL_MAP, count) == 6,
              "OB_CONPOOL_MAP layout");

struct OB_CONPOOL {
    unsigned char* data;
    unsigned long size;          /* bytes in use */
    unsigned long capacity;      /* bytes allocated */
    OB_CONPOOL_MAP* maps;
    unsigned long map_count;
    unsigned long map_capacity;
    unsigned long step;          /* the initial size in items: growth step of the item table */
    unsigned long map_end;       /* data offset where the last mapping record's items end */
    qwstg_subpool* pool;
};

/* Row of the mapping-type table: the name the dumps print, and the stored size of one item
 * (0: variable, measured by ob_conpool_item_size). */
struct OB_MAP_TYPE_INFO {
    const char* name;
    unsigned long item_size;
};
const OB_MAP_TYPE_INFO& ob_map_type_info(unsigned type);

/* Stored size of the item of `type` at `item`, or 0 when it does not fit in `room` bytes.
 * Used on data read from files: never reads beyond `room`. */
unsigned long ob_conpool_item_size(unsigned type, const unsigned char* item, unsigned long room);

/* Swaps every typed item of the pool in place (both directions are the same walk; the
 * direction only decides whether a layout word is read before or after it is swapped). */
void ob_conpool_flip_items(OB_CONPOOL* pool, int to_stored);

/* The text at `offset` (bit 31 ignored), or null when the offset lies outside the data area
 * or no terminator follows inside it. */
const char* ob_conpool_text(const OB_CONPOOL* pool, unsigned long offset);

/* Reads a pool of an older entry for its texts alone (the global-symbols reader): versions
 * up to 0x00030000 have a 4-byte header and no mapping area; later ones have the mapping area
 * skipped. The pool has no mapping records. Null when the stored form is damaged. */
OB_CONPOOL* ob_const_read_texts(obthis* s, unsigned long version, qwstg_subpool* pool);

QW_EXTERN_C_BEGIN

OB_CONPOOL* QWAPI ob_init_conpool(obthis* s, unsigned long size, qwstg_subpool* pool);
unsigned long QWAPI ob_add_const_data(obthis* s, OB_CONPOOL* pool, const void* data,
                                      unsigned long kind, unsigned long count,
                                      unsigned long length);
void QWAPI ob_del_conpool(obthis* s, OB_CONPOOL* pool);
long QWAPI ob_const_write(obthis* s, OB_CONPOOL* pool);
/* Reads a pool from the session's read buffer; null when it is damaged or short (the group
 * read then fails with status 2). `flag` is always 1 and not interpreted. */
OB_CONPOOL* QWAPI ob_const_read(obthis* s, unsigned long size, qwstg_subpool* pool, long flag);

void* QWAPI ob_get_const(obthis* s, OB_GROUP* group, unsigned long index);
void* QWAPI ob_get_const_data_ptr(obthis* s, unsigned short group_id, long offset);
unsigned long QWAPI ob_set_const(obthis* s, OB_GROUP* group, const void* data,
                                 unsigned long kind, unsigned long count, unsigned long size);

QW_EXTERN_C_END

#endif
