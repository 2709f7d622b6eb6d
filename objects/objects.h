/* Front door of the object manager's session share: the session context obthis and its life
 * cycle, value memory, constant pools and global symbol tables, with the group records they
 * work on. Code outside objects/ includes this header only. */
#ifndef QW_OBJECTS_OBJECTS_H
#define QW_OBJECTS_OBJECTS_H

#include "objects/obthis_head.h"
#include "objects/session/session.h"
#include "objects/session/entry_io.h"
#include "objects/groups/group_records.h"
#include "objects/memory/memory.h"
#include "objects/constants/conpool.h"
#include "objects/globals/glbsym.h"

#endif
