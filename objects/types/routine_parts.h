// The parts of a routine record (its locals, constant pool and p-code) that a running frame keeps
// when the record is declared again or deleted meanwhile: between the routine list (routines.cpp),
// which gives them up, and the routine stack (frames.cpp), whose frame frees them when it closes.
#ifndef QW_OBJECTS_TYPES_ROUTINE_PARTS_H
#define QW_OBJECTS_TYPES_ROUTINE_PARTS_H

#include "objects/types/types.h"

QW_EXTERN_C_BEGIN

/* Whether a frame on the session's routine stack runs the record's parts (its locals and constant
 * pool, and its p-code when `with_code`): the outermost such frame then keeps them and frees them
 * (ob_free_routine_parts) when it closes, and the caller must not free them. */
long ob_frames_keep_routine_parts(obthis* s, const OB_ROUTINE_REC* routine, long with_code);
/* Whether a frame on the session's routine stack runs a routine of the group (its id, or its
 * p-code or constant pool in the group's pool) that goes: the pool is then kept, with everything
 * of the group in it, and freed (qwstg_free_pool) once no frame of the session runs it, by the
 * level-0 work after the call (ob_frames_free_kept_pools, types.h) or with the routine stack; the
 * caller must not free it. */
long ob_frames_keep_group_pool(obthis* s, qwstg_context* storage, qwstg_subpool* pool, unsigned short group_id);
/* Frees the record's locals and constant pool, and its p-code when `with_code`. */
void ob_free_routine_parts(obthis* s, OB_ROUTINE_REC* routine, long with_code);

QW_EXTERN_C_END

#endif
