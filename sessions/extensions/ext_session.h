/* The native-extension side of a session: its extension session object, made on first need and
 * destroyed with the session, and the collector's marking of what native code holds. */
#ifndef QW_SESSIONS_EXTENSIONS_EXT_SESSION_H
#define QW_SESSIONS_EXTENSIONS_EXT_SESSION_H

#include "objects/objects.h"
#include "interpreter/interpreter.h"
#include "sessions/extensions/extensions.h"
#include "sessions/extensions/window_rows.h"

QW_EXTERN_C_BEGIN
/* The session's extension session object, created on the first call; null without memory. */
IQW_ExtSession* QWAPI ob_get_ext_session(obthis* s);
/* An argument list over the caller's nodes (values incoming), or with `count` null nodes of its
 * own when nodes is null; destroyed through its slot 3 with flag 1. */
OB_EXT_ARGLIST* QWAPI ob_ext_arglist_create(obthis* s, long count, struct OT_DATA_NODE* nodes);
/* Marks everything native code holds through the session (frames, references, values). */
void QWAPI ob_ext_mark_references(obthis* s);
/* The body of a native routine for generated machine code: the session's current instance and
 * argument list, the argument count in the low 16 bits, the routine's prototype index; 0, or
 * E_FAIL when no class object can be had or the constructor made no native object. */
long QWAPI obMtppNormalBody(obthis* s, unsigned long count, OB_GROUP* group, unsigned long class_handle,
                            unsigned long unused, unsigned long routine);
/* The process's virtual-machine object (made on the first call, never freed); 0. */
long QWAPI QW_GetVM(IQW_ExtVM** out);
/* The window class a native visual object makes its control of (null when it faults or names
 * none), the control window of a native visual object (null when it faults), and the system
 * event id a message of its control maps to (0xFFFF none, -1 when it faults): the window layer's
 * calls. */
const char* QWAPI ob_ext_get_visual_class_name(IQW_ExtVisualObject* native);
void* QWAPI ob_ext_create_visual_object(IQW_ExtVisualObject* native, unsigned long ex_style, const char* text,
                                        unsigned long style, long x, long y, long width, long height, void* parent,
                                        void* instance);
long QWAPI ob_ext_call_visual_event(IQW_ExtVisualObject* native, void* window, unsigned long message,
                                    unsigned long wparam, long lparam);
/* A visual extension class drawn without an instance: arguments 2 to 5 and 8 to 13 are passed
 * through to the library's draw entry; 6 is the group id (low half), 7 the class handle. */
void QWAPI DrawMtppObject(obthis* s, void* dc, unsigned long a2, unsigned long a3, unsigned long a4, unsigned long a5,
                          unsigned long group_id, unsigned long class_handle, unsigned long a8, unsigned long a9,
                          unsigned long a10, unsigned long a11, unsigned long a12, unsigned long a13);
/* The import of extension libraries into a class library, from a command line: element 0 is
 * not read; then the target library and file patterns of extension libraries, or "+", the target
 * and the patterns (appending to the target instead of replacing it). 1 when at least one library
 * was imported. Reports on the standard output. */
long QWAPI ob_save_dll_to_qwd(long argc, char** argv);
/* The destroy body of the system class "ResultSet" (the session's current instance): releases the
 * COM result set of its field 1 and sets the field null; 1. */
long QWAPI QWADO_Destroy_Object(obthis* s, unsigned long argc);
QW_EXTERN_C_END

/* Destroys the session's native-extension session object. */
void ob_ext_session_destroy(obthis* s);
/* The rows the lower floors call (qwcore's wiring file fills them): a kind-6 routine run (1 done,
 * 0 failed), a deleted group's class object released, a loader's registry freed. */
long ob_ext_native_call(obthis* s, OB_GROUP* group, unsigned short class_id, OB_RTINST* instance,
                        unsigned short proto_index, OT_DATA_NODE* args, unsigned long count);
void ob_ext_remove_group(obthis* s, OB_GROUP* group);
void ob_ext_registry_free(void* registry);

#endif
