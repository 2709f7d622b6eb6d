/* Front door of the object manager: the session context obthis and its life cycle, value memory,
 * constant pools and global symbol tables, groups (the group table, the loader, stored groups,
 * the library list), the arrays of the instances, runtime instances, symbol blocks, typedef tables, classes and
 * routine lists. Code outside objects/ includes this header
 * only (the class-library files have their own front door, objects/libfiles.h). */
#ifndef QW_OBJECTS_OBJECTS_H
#define QW_OBJECTS_OBJECTS_H

#include "objects/obthis_head.h"
#include "objects/session/session.h"
#include "objects/session/entry_io.h"
#include "objects/groups/group_records.h"
#include "objects/memory/memory.h"
#include "objects/constants/conpool.h"
#include "objects/globals/glbsym.h"
#include "objects/groups/groups.h"
#include "objects/instances/instances.h"
#include "objects/instances/rtinst.h"
#include "objects/instances/symbols.h"
#include "objects/types/types.h"

#endif
