/* The routine tables a machine-code module hands the group loader through its registration export
 * (the runtime's own modules are generated in sysclasses/): the rows {routine, implementation}
 * and one class entry per class the group defines, in the group's class order. Little-endian and
 * packed: machine-code libraries built elsewhere hand out the same layout. */
#ifndef QW_OBJECTS_TYPES_NATIVE_TABLES_H
#define QW_OBJECTS_TYPES_NATIVE_TABLES_H

#include <stddef.h>

#include "foundation/qwapi.h"

struct obthis;

/* Every native routine: (session, argument count); 1 success with the value set through
 * ot_set_return_val, 0 failure, anything else success without a value. */
typedef long(QWAPI* OB_NATIVE_ROUTINE)(obthis* session, unsigned long argument_count);

#pragma pack(push, 1)
/* One row: the routine's vtable id in its class and its implementation. */
struct VTABLE_INFO_ENTRY {
    unsigned short routine;
    OB_NATIVE_ROUTINE implementation;
};
/* One class entry: the rows first .. end - 1 (the loader reads the low 16 bits of the count). */
struct VTABLE_INFO_CLASS {
    unsigned short class_code;
    unsigned long count;
    unsigned long first;
    unsigned long end;
    unsigned long reserved;
};
/* What a registration export hands out: the rows (row 0 is {0, 0}) and the class entries, one per
 * class the group defines, in the group's class order. */
struct VTABLE_INFO {
    const VTABLE_INFO_ENTRY* rows;
    const VTABLE_INFO_CLASS* classes;
};
#pragma pack(pop)
static_assert(sizeof(VTABLE_INFO_ENTRY) == 6 && offsetof(VTABLE_INFO_ENTRY, implementation) == 2,
              "VTABLE_INFO_ENTRY: u16 routine, u32 implementation");
static_assert(sizeof(VTABLE_INFO_CLASS) == 18 && offsetof(VTABLE_INFO_CLASS, count) == 2 &&
                  offsetof(VTABLE_INFO_CLASS, first) == 6 && offsetof(VTABLE_INFO_CLASS, end) == 10 &&
                  offsetof(VTABLE_INFO_CLASS, reserved) == 14,
              "VTABLE_INFO_CLASS: u16 code, u32 count, first, end, reserved");
static_assert(sizeof(VTABLE_INFO) == 8 && offsetof(VTABLE_INFO, classes) == 4, "VTABLE_INFO: rows, classes");

/* A registration export: getVtableInfo_<base name> (session, group id, out). */
typedef void(QWAPI* OB_NATIVE_REGISTRATION)(obthis* session, unsigned long group_id, const VTABLE_INFO** out);

#endif
