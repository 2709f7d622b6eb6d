/* Array definitions held as constants (inside the types layer), in the layout that
 * arraydef_layout.h states. An array field of storage style 4 (a class image's node, a variable
 * of a symbol block) holds the offset of its definition in the argument pool of its group's
 * typedef table; the array itself is made from it when the instance or the variable gets its
 * initial value. Relies on the constant pools and the interpreter's array row (types.h). */
#ifndef QW_OBJECTS_TYPES_ARRAY_DEFS_H
#define QW_OBJECTS_TYPES_ARRAY_DEFS_H

#include "objects/types/types.h"

namespace qw::types {

/* The definition at `offset` of `pool`, when an array-definition item of the pool's mapping
 * records starts there and is whole; null otherwise (the offset comes from a library file). */
const unsigned char* arraydef_at(const OB_CONPOOL* pool, unsigned long offset);

/* The offset of an equal definition already in `pool`, else of a new item; OB_CONPOOL_REFUSED
 * when the pool refuses it. Images rebuilt from newer ancestors do not grow the pool. */
unsigned long arraydef_add(obthis* s, OB_CONPOOL* pool, const void* definition);

/* A new array of the definition's shape: static with its bounds, or dynamic when it declares
 * none; items of type `type` (of the group `group_id`). Null without the interpreter's row. */
OB_NARRAY* array_from_def(obthis* s, unsigned short type, unsigned short group_id, const unsigned char* definition);

}  // namespace qw::types

#endif
