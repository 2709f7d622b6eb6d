/* Front door of the development-environment support of the diagnostics: the readable dumps of a
 * compiled group (symbol tables, constant pools, classes with their images, fields, modules,
 * prototypes and routines) and of one routine, written to the session's trace channel at levels
 * 43 (group), 44 (class details) and 45 (routine bodies). Exports are undecorated __stdcall
 * entries of qwcore. */
#ifndef QW_DIAGNOSTICS_IDE_IDE_H
#define QW_DIAGNOSTICS_IDE_IDE_H

#include "objects/objects.h"

#define OB_DUMP_LEVEL_GROUP 43
#define OB_DUMP_LEVEL_CLASSES 44
#define OB_DUMP_LEVEL_BODIES 45

QW_EXTERN_C_BEGIN

/* The dump of a group: its header line at level 43, the rest only when level 44 is enabled. */
void QWAPI ob_dump_group(obthis* s, OB_GROUP* group);
/* The dump of one routine record of a class of the group at the given level; a null routine
 * writes "Empty" and "No routine body.". */
void QWAPI ob_dump_routine(obthis* s, OB_GROUP* group, OB_CLASS_ENTRY* entry, OB_PROTO* proto,
                           OB_ROUTINE_REC* routine, long level);
/* The built-in (group entry name [, detail 0-2]): dumps the group found through the loader with
 * levels 43 to 45 enabled as the detail asks; the script result is the long 0. */
int QWAPI ob_extern_dump_group(obthis* s, unsigned long argument_count);

QW_EXTERN_C_END

#endif
