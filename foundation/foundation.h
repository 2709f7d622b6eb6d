/* Front door of the runtime foundation: every other folder includes this header and nothing else
 * of foundation/ (the foundation services have their own front door, foundation/services.h).
 * Every entry is an undecorated __stdcall export of qwcore (variadic ones are cdecl). */
#ifndef QW_FOUNDATION_FOUNDATION_H
#define QW_FOUNDATION_FOUNDATION_H

#include "foundation/qwapi.h"
#include "foundation/records.h"
#include "foundation/heap.h"
#include "foundation/storage.h"
#include "foundation/threads.h"
#include "foundation/lists.h"
#include "foundation/hash.h"
#include "foundation/grwblk.h"
#include "foundation/sort.h"
#include "foundation/byteorder.h"
#include "foundation/mbcs.h"
#include "foundation/trace.h"
#include "foundation/dynlib.h"
#include "foundation/process.h"
#include "foundation/drawing.h"
#include "foundation/pictures.h"
#include "foundation/ime.h"
#ifdef __cplusplus
#include "foundation/sync.h"
#include "foundation/hook_table.h"
#endif

#endif
