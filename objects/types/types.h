/* The types layer: typedef tables and class entries, routine lists. What the group layer calls of
 * it stands here (symbol blocks and lookups are objects/instances/symbols.h); what is not built
 * yet are stubs (types_stubs.cpp) that answer "not available": no typedef table is made or read,
 * a stored one is refused (the group read then answers status 2), and a group keeps no class
 * tables.
 *
 * Relies on the group records (objects/groups/group_records.h). */
#ifndef QW_OBJECTS_TYPES_TYPES_H
#define QW_OBJECTS_TYPES_TYPES_H

#include "objects/groups/group_records.h"
#include "objects/session/session.h"
#include "objects/instances/symbols.h"

struct OB_RTINST;

QW_EXTERN_C_BEGIN

/* Values held apart by a block's variables are freed (the value-storage half comes with the
 * interpreter's row; a stub answers nothing freed until then). */
void QWAPI ob_symblock_free_values(obthis* s, OB_SYMBLOCK* block);
/* Initial values of a block's variables for the group. */
void QWAPI ob_init_symblock_vars(obthis* s, OB_GROUP* group, OB_SYMBLOCK* block, void* routine);

/* Typedef tables: a new empty one (null: not available), reading one from the session's read
 * buffer and attaching it to the group (null on failure), writing one (0 or a write status). */
OB_TYPEDEF* QWAPI ob_init_typedef(obthis* s, unsigned long slot_step, unsigned long enum_capacity,
                                  qwstg_subpool* pool);
OB_TYPEDEF* QWAPI ob_typedef_read(obthis* s, unsigned long step, OB_GROUP* group,
                                  qwstg_subpool* pool);
long QWAPI ob_typedef_write(obthis* s, OB_TYPEDEF* table, OB_GROUP* group);

/* The class steps of the post-load work on a group just read (inherited classes, the main-class
 * check, the routine tables, the class tables): 1 keeps the group, 0 drops it. */
long QWAPI ob_group_post_load_classes(obthis* s, OB_GROUP* group, const char* entry,
                                      const char* library, long load_state);
/* Clean-up of class entries: cached type information of a group leaving a session, the
 * out-of-line values of the instance images (when a group structure is deleted), cached routine
 * words of the prototypes, the p-code of every class's routine list. */
void QWAPI ob_free_group_type_cache(obthis* s, OB_GROUP* group);
void QWAPI ob_del_instance_image_ptrs(obthis* s, OB_GROUP* group);
void QWAPI ob_reset_group_proto_cache(obthis* s, OB_GROUP* group);
void QWAPI ob_clear_routlist_pcode(obthis* s, OB_GROUP* group);
/* The main class's stored source text (null: none), and storing a text read from a source entry
 * as it: 1 stored, 0 not available. */
const char* QWAPI ob_group_main_source(obthis* s, OB_GROUP* group);
long QWAPI ob_store_group_main_source(obthis* s, OB_GROUP* group, const char* text);

QW_EXTERN_C_END

#endif
