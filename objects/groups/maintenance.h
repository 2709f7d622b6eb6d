/* Maintenance of groups for the development environment and the compiler library: saving a group
 * to a library, moving it to another library of the session's list, replacing or restoring the
 * loaded group of an entry, and the working group kept aside while its entry is read again. A
 * front door of the objects floor of its own (cmake/layers.txt). Exports are undecorated __stdcall
 * entries of qwcore. */
#ifndef QW_OBJECTS_GROUPS_MAINTENANCE_H
#define QW_OBJECTS_GROUPS_MAINTENANCE_H

#include "objects/objects.h"

QW_EXTERN_C_BEGIN

/* 1 when the group was written; a group saved to another library than its entry's is registered
 * there under a new id and its old slot is given back. */
long QWAPI ob_group_save(obthis* s, unsigned short id, const char* library, const char* comment);
/* 1 when the entry now belongs to the library (which must be in the session's list; 0 otherwise,
 * nothing moved). The id stays. */
long QWAPI ob_move_group(obthis* s, unsigned short id, const char* library);
/* Puts a group into the entry's slot (load state 3) with its shared variables initialised; the
 * displaced group record is the caller's. */
void QWAPI ob_replace_group(obthis* s, unsigned short id, OB_GROUP* group);
/* Removes the entry's loaded group, so that the next access reads the entry again. */
void QWAPI ob_restore_group(obthis* s, unsigned short id);
/* Sets the loaded group of an entry aside as the session's working group (the slot is given
 * back), deletes it, or puts it back into the entry's slot (read again when needed). */
void QWAPI ob_save_working_group(obthis* s, unsigned short id);
void QWAPI ob_delete_working_group(obthis* s);
void QWAPI ob_restore_working_group(obthis* s);
/* 1 when the group and its entry took the new name (the entry keeps its extension); 0 with
 * status 10 when the group's pool refuses the name. Another group of the new name in the same
 * library loses its session entry unless it is an ancestor of this one. */
long QWAPI ob_rename_group(obthis* s, unsigned short id, const char* name);
/* The class entries of a library entry (of the id's session entry unless the id is 0xFFFF)
 * deleted by the build support: its answer, 0 without it. */
long QWAPI ob_delete_group_class_entries(obthis* s, const char* library, const char* entry, unsigned short id);
void QWAPI ob_delete_group(obthis* s, unsigned short id);
/* By name and class code (the entry name's extension): the deletion's answer; the session entry
 * of that library entry is freed. */
long QWAPI ob_delete_group_with_name(obthis* s, const char* library, const char* name, unsigned short kind);
/* The build support's copy and move of a library entry's class entries: its answer, 0 without it. */
long QWAPI ob_copy_group_with_name(obthis* s, const char* entry, const char* from_library, const char* to_library);
long QWAPI ob_move_group_with_name(obthis* s, const char* entry, const char* from_library, const char* to_library);
/* A copy of the group under a new name in a library (the entry keeps the old extension): a new
 * empty group into which ob_copy_group_classes declares the old group's types again. */
void QWAPI ob_copy_group(obthis* s, unsigned short id, const char* name, const char* library);
/* Every class and enumeration of `from` declared again in `to` (Supers and enclosing classes by
 * name there; inherited and indirect slots left out), with the class sources, empty prototype
 * records and the routines that have a source: 1 when a class source was copied, else 0. */
long QWAPI ob_copy_group_classes(obthis* s, OB_GROUP* to, OB_GROUP* from);
/* The routines of a class that have a source, declared in the new class on the same prototype
 * indexes, each with its own copy of the source. */
void QWAPI ob_copy_class_routines(obthis* s, OB_GROUP* from_group, OB_CLASS_ENTRY* from, OB_GROUP* to_group,
                                  OB_CLASS_ENTRY* to);

/* The builds' clear of the group loader's session table: every group and its entry goes but the
 * system type group and the two given ones (0xFFFF: none), locked or not, so that what the build
 * links next is read from its library again. */
void QWAPI ob_clear_loaded_groups(obthis* s, unsigned short keep, unsigned short also_keep);

QW_EXTERN_C_END

/* Within the group layer: frees an entry's shared-symbol block with its values and lookup. */
void ob_free_entry_shared_block(obthis* s, OB_GROUP_ENTRY* entry);

#endif
