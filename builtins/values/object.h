/* The object, class and right-to-left text built-ins: what an object is (TypeOf, ClassName, the
 * class name of an object), the application and parent objects, SetActionCode and Drag on an
 * object, the filling of a new RuntimeError object, FindClass, FindFunctionDefinition and
 * FindType, the right-to-left tests and Reverse. Part of the front door
 * builtins/values/builtins.h; include that. */
#ifndef QW_BUILTINS_VALUES_OBJECT_H
#define QW_BUILTINS_VALUES_OBJECT_H

#include "interpreter/interpreter.h"

/* Class handles of results and system class codes the object built-ins test. */
#define FN_OBJECT_KIND_ENUM 16444      /* TypeOf's enumeration */
#define FN_ROOT_CLASS 16480            /* the parent object */
#define FN_APPLICATION_OBJECT_CLASS 16492
#define FN_GRID_CONTROL_CLASS 16498
#define FN_DATA_STORE_CLASS 16499
#define FN_GRID_CHILD_CLASS 16516
#define FN_OLE_OBJECT_CLASS 16512
#define FN_OLE_CONTROL_CLASS 16543
#define FN_ACTIVEX_CONTROL_CLASS 16544
#define FN_SCRIPT_DEFINITION_CLASS 16566
#define FN_TYPE_DEFINITION_CLASS 16567
#define FN_CLASS_DEFINITION_CLASS 16568

QW_EXTERN_C_BEGIN

/* The object-kind value of a system class code (TypeOf); -1 for a code without one. */
long QWAPI FN_ObjectKindOfClass(unsigned short system_class);

/* ---- objects and classes; the object functions read the object they are called on first */
long QWAPI fnTypeOf(obthis* s, unsigned long argc);
long QWAPI fnClassName(obthis* s, unsigned long argc);
long QWAPI fnObjClassName(obthis* s, unsigned long argc);
long QWAPI fnGetApplication(obthis* s, unsigned long argc);
long QWAPI fnGetParent(obthis* s, unsigned long argc);
long QWAPI fnSetActionCode(obthis* s, unsigned long argc);
long QWAPI fnDrag(obthis* s, unsigned long argc);
long QWAPI fnRuntimeErrorCreate(obthis* s, unsigned long argc);
/* FindClass, FindFunctionDefinition, FindType (name [, library list]): the definition object, or
 * null for an unknown name or a library list with an item that is null or no string. */
long QWAPI fnFindClass(obthis* s, unsigned long argc);
long QWAPI fnFindFunctionDefinition(obthis* s, unsigned long argc);
long QWAPI fnFindType(obthis* s, unsigned long argc);

/* ---- right-to-left text, byte by byte under the user's locale */
long QWAPI fnIsArabic(obthis* s, unsigned long argc);
long QWAPI fnIsAllArabic(obthis* s, unsigned long argc);
long QWAPI fnAnyArabic(obthis* s, unsigned long argc);
long QWAPI fnIsArabicAndNumbers(obthis* s, unsigned long argc);
long QWAPI fnIsHebrew(obthis* s, unsigned long argc);
long QWAPI fnIsAllHebrew(obthis* s, unsigned long argc);
long QWAPI fnAnyHebrew(obthis* s, unsigned long argc);
long QWAPI fnIsHebrewAndNumbers(obthis* s, unsigned long argc);
/* Reverse(text): the characters in reverse order, a double-byte character kept whole. */
long QWAPI fnReverse(obthis* s, unsigned long argc);

QW_EXTERN_C_END

#endif
