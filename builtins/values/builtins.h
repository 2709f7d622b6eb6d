/* Front door of the built-in functions of values: the frame every built-in follows (frame.h) and
 * the exported built-ins of this folder, each an undecorated __stdcall entry of qwcore named as
 * the rows of the system type group's routine tables name it. Code outside builtins/values
 * includes this header only.
 *
 * Every script built-in takes the session and the number of arguments the script passed and
 * answers 1, or 0 to fail the call after a runtime error (frame.h). */
#ifndef QW_BUILTINS_VALUES_BUILTINS_H
#define QW_BUILTINS_VALUES_BUILTINS_H

#include "builtins/values/frame.h"
#include "builtins/values/conversion.h"
#include "builtins/values/strings_math_dates.h"
#include "builtins/values/object.h"
#include "builtins/values/hooks.h"
#include "builtins/values/ref_arg.h"

#endif
