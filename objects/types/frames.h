/* Inside the types layer: the push of a call's routine frame for the routine instances of a call
 * (routine_inst.cpp), which hold the routine's group and record already and hand their arguments
 * to the push. */
#ifndef QW_OBJECTS_TYPES_FRAMES_H
#define QW_OBJECTS_TYPES_FRAMES_H

#include "objects/types/types.h"

/* What a frame is pushed for: the routine record and its group (null for none), the pool of
 * blocks too large for the session's spare frames, the routine's ids, the opener's two words, and
 * the call's `count` argument nodes (two words each, the value and then the flags and the type;
 * null for none). */
struct OB_FRAME_PUSH {
    OB_GROUP* group;
    OB_ROUTINE_REC* record;
    qwstg_subpool* pool;
    unsigned short group_id;
    unsigned short class_id;
    unsigned short routine_id;
    unsigned long word1;
    unsigned long word2;
    const unsigned long* args;
    unsigned long count;
};

/* ob_push_routine for the call: of the first `count` locals, those ob_local_taken_over allows
 * take their argument's node at once and get no initial value; the others get theirs, which the
 * push frees again as it moves their arguments in once the frame is on the stack. There must be a
 * local for each argument given. */
OB_ROUTINE_INST* ob_push_routine_frame(obthis* s, const OB_FRAME_PUSH& push);
/* ob_pop_routine for a session known to be there (the close of a routine instance). */
OB_ROUTINE_INST* ob_pop_routine_frame(obthis* s);
/* The push for a call whose arguments all have a local (or that has none), the routine then the
 * session's running one from the start of its block, with its pool and record; null when no frame
 * was pushed. */
OB_ROUTINE_INST* ob_open_routine_frame(obthis* s, const OB_FRAME_PUSH& push);
/* The pop of the innermost frame, what its caller was running (its routine instance, p-code
 * block, program counter, pool and record) running again. */
void ob_close_routine_frame(obthis* s);

#endif
