/* The invoke operations of a runtime class: running a routine of the class on an instance (or on
 * none) by vtable id, by name and argument types, or posted to the session's request queue. They
 * answer the invocation results (OB_E_INVOKE_*, OB_S_NOT_RUN) and raise no runtime error: the
 * instances that invoke them do. Part of the interpreter's front door (interpreter/interpreter.h).
 *
 * Relies on routine execution. */
#ifndef QW_INTERPRETER_ENGINE_RUNTIME_CLASS_H
#define QW_INTERPRETER_ENGINE_RUNTIME_CLASS_H

#include "interpreter/values/nodes.h"
#include "objects/objects.h"

/* Static invoke: null arguments take the top `argc` value-stack entries; `out`, when given,
 * receives a borrowed copy of the returned slot's node. */
long ob_rtclass_invoke(obthis* s, OB_RUNTIME_CLASS* cls, OB_RTINST* instance, unsigned long vtable_id,
                       unsigned long argc, OT_DATA_NODE* args, OT_DATA_NODE* out);
/* Dynamic invoke: the routine found by name and argument types; an optional call that finds none
 * answers OB_S_NOT_RUN. */
long ob_rtclass_invoke_dynamic(obthis* s, OB_RUNTIME_CLASS* cls, OB_RTINST* instance, long optional,
                               const char* name, unsigned long argc, OT_DATA_NODE* args, OT_DATA_NODE* out);
/* The routine of the class that fits a name and the values passed (functions before events; the
 * values' class groups in group_ids; when null, the current group or an object's own): 1 with
 * its vtable id, else 0 with the lookup's failure status (OB_PROTO_*). The context is the
 * search's access kind: by default a script's (every level of the class's own group), or
 * RT_CONTEXT_PUBLIC for a caller outside the application (public routines only). */
constexpr long RT_CONTEXT_SCRIPT = 1;
constexpr long RT_CONTEXT_PUBLIC = 3;
long rt_find_routine_by_args(obthis* s, OB_RUNTIME_CLASS* cls, const char* name, unsigned long argc,
                             const OT_DATA_NODE* args, const unsigned short* group_ids, unsigned short* vtable_id,
                             unsigned long* status, long context = RT_CONTEXT_SCRIPT);
/* The class an argument value names for a lookup by argument types: an object passed by value
 * names its instance's class and group (its class id means nothing in the current group when it
 * comes from another one); any other value keeps its type and the group given. */
void rt_argument_class(obthis* s, const OT_DATA_NODE* value, unsigned short* type, unsigned short* group_id);
/* The runtime error a call raises for a failure result of an invoke through instance slot 16 to
 * 19 (17 and 19 by vtable id, 16 and 18 by name); 0 for none. */
long ob_invoke_error_for(int slot, long result);
/* Posted invoke: by name when the vtable id is 0xFFFF. */
long ob_rtclass_invoke_async(obthis* s, OB_RUNTIME_CLASS* cls, OB_RTINST* instance, unsigned long vtable_id,
                             const char* name, OT_DATA_NODE* args, unsigned long argc, long event);
/* Posted invoke of a routine of the class by vtable id, with no object (invokeAsyncSimple). */
long ob_rtclass_invoke_async_simple(obthis* s, OB_RUNTIME_CLASS* cls, unsigned long vtable_id, unsigned long argc,
                                    OT_DATA_NODE* args);

#endif
