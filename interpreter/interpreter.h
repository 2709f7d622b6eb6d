/* Front door of the script interpreter: value nodes and simple types, value storage and strings,
 * the interpreter's built-ins and array accessors, the value stack and p-code engine with its
 * opcode table, and the argument and return-value interface of built-in functions. Code outside
 * interpreter/ includes this header only. Exports are undecorated __stdcall entries of qwcore. */
#ifndef QW_INTERPRETER_INTERPRETER_H
#define QW_INTERPRETER_INTERPRETER_H

#include "objects/objects.h"
#include "interpreter/values/nodes.h"
#include "interpreter/values/hooks.h"
#include "interpreter/values/storage.h"
#include "interpreter/values/builtins.h"
#include "interpreter/engine/engine.h"
#include "interpreter/engine/opcodes.h"
#include "interpreter/calls/calls.h"

#endif
