/* Front door of the script interpreter: value nodes and simple types, value storage and strings,
 * the value-node side of script arrays, raising runtime errors, the argument and return-value
 * interface of built-in functions with the current-instance stack, the interpreter's built-ins and
 * array accessors, the value stack and p-code engine with its opcode table, and the debugger's
 * support. Code outside
 * interpreter/ includes this header only. Exports are undecorated __stdcall entries of qwcore. */
#ifndef QW_INTERPRETER_INTERPRETER_H
#define QW_INTERPRETER_INTERPRETER_H

#include "objects/objects.h"
#include "interpreter/values/nodes.h"
#include "interpreter/values/hooks.h"
#include "interpreter/values/sql_hooks.h"
#include "interpreter/values/storage.h"
#include "interpreter/values/array_values.h"
#include "interpreter/values/errors.h"
#include "interpreter/calls/calls.h"
#include "interpreter/calls/builtins.h"
#include "interpreter/engine/engine.h"
#include "interpreter/engine/debugger.h"
#include "interpreter/engine/opcodes.h"
#include "interpreter/engine/runtime_class.h"
#include "interpreter/engine/routine_exec.h"
#include "interpreter/operators/operators.h"

#endif
