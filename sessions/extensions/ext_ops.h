// What the files of the session interface share: the table, the checks of what native code hands
// back, and the hand-out records of classes, groups and handles.
#ifndef QW_SESSIONS_EXTENSIONS_EXT_OPS_H
#define QW_SESSIONS_EXTENSIONS_EXT_OPS_H

#include "sessions/extensions/ext_records.h"

namespace qw::ext {

const IQW_ExtSessionVtbl* ext_session_table();
// A kind-6 routine run as a native call (native_calls.cpp): 1 done, 0 failed.
long native_call(obthis* s, OB_GROUP* group, unsigned short class_id, OB_RTINST* instance, unsigned short proto_index,
                 OT_DATA_NODE* args, unsigned long count);
// A routine of a proxy's class served by its bound native object, as a proxy-call record on the
// session's native-call stack (failures raise 20599 without a library name); 0, or E_FAIL without
// memory.
long proxy_call(obthis* s, OB_GROUP* group, OB_RTINST* proxy, IQW_ExtProxyObject* native, const char* class_name,
                const OB_PROTO* proto, OT_DATA_NODE* args, unsigned long count);
// The name a proxy's native object knows a routine by: its alias when it has one, else its name.
const char* proxy_routine_name(OB_GROUP* group, const OB_PROTO& proto);
// Tells every extension library that the session stops using it (nothing while none is loaded).
void ext_session_detach_libraries(obthis* s);

bool object_known(ExtSession* e, OB_RTINST* object);
bool value_known(ExtSession* e, IQW_ExtValue* value);
bool callinfo_known(ExtSession* e, OB_EXT_CALLINFO* info);
bool class_known(ExtSession* e, OB_RUNTIME_CLASS* cls);
bool group_known(ExtSession* e, OB_GROUP* group);
bool array_known(ExtSession* e, OB_NARRAY* array);
QWX_CLASS* hand_class(ExtSession* e, OB_RUNTIME_CLASS* cls);
QWX_GROUP* hand_group(ExtSession* e, OB_GROUP* group);
// A field, variable or item node handed out as a handle, valid while the frame lives.
void note_view(ExtSession* e, OT_DATA_NODE* node);

}  // namespace qw::ext

#endif
