/* Inside ole/: script values and VARIANTs, both ways. Plain functions without state, run on the
 * thread that owns the session whose values they touch; arrays go through the array iterator,
 * a byte array becomes a blob in blob mode. BSTRs, SAFEARRAYs and interfaces put into a VARIANT
 * belong to it (VariantClear). Results are 0 or a negative OLE code. */
#ifndef QW_OLE_CONVERSION_H
#define QW_OLE_CONVERSION_H

#include <windows.h>
#include <oaidl.h>

#include "interpreter/interpreter.h"

namespace qw::ole {

class Dispatcher;

VARTYPE TypeToVarType(unsigned short type);
unsigned short VarTypeToType(VARTYPE vt);
VARTYPE ValueVarType(obthis* s, const OT_DATA_NODE* value);
/* Writes the value into the VARIANT without changing its vt (a blob excepted); the session
 * object of an automation session serving the call (null for none) wraps script objects. */
long StoreValueInVariant(obthis* s, OT_DATA_NODE* value, VARIANT* destination, void* session_object);
long ObDataToVariant(obthis* s, OT_DATA_NODE* value, VARIANT* result, void* session_object);
long VariantToObData(obthis* s, VARIANT* source, OT_DATA_NODE* target, int blob_mode);
/* Conversion to a declared parameter type; *pass_as_variant_reference becomes 1 when the caller
 * is to pass a VT_BYREF | VT_VARIANT to a copy of the result. */
long ObDataToTypedVariant(obthis* s, OT_DATA_NODE* value, VARIANT* result, const ELEMDESC* declared,
                          int* pass_as_variant_reference);
/* Makes the VARIANT the return value of the running built-in call. */
void SetReturnFromVariant(obthis* s, VARIANT* result, Dispatcher* owner);
/* After an outbound call: a by-reference argument receives what the server left in its VARIANT,
 * which is cleared. */
long CopyBackToReferenceArgument(obthis* s, VARIANT* returned, OT_DATA_NODE* argument);
long CoerceVTypeToQWType(obthis* s, OT_DATA_NODE* value, VARIANT* variant);
/* Server side, after a script routine ran with arguments from VariantToObData: a by-reference
 * argument's value goes back into its VARIANT, and what the conversion made for it is freed. */
long CleanUpOLEToQWCallArgument(obthis* s, VARIANT* source, OT_DATA_NODE* argument, void* session_object);
/* Which arguments (DISPPARAMS order, last first) of a call of the named script routine are
 * converted in blob mode: byte arrays for parameters the routine declares blob. */
long CheckFuncConvertToBlob(obthis* s, OB_RTINST* instance, const char* name, VARIANT* arguments, unsigned count,
                            int* blob_flags);
/* The script type of a declared COM type; *by_reference and *array say how it is passed. */
unsigned short TypeDescToType(ITypeInfo* info, const TYPEDESC* type, bool* by_reference, bool* array);
/* DATE against the 12-byte date/time record. */
void DateToDateTime(DATE date, PSH_TIME* out);
DATE DateTimeToDate(const PSH_TIME* value, unsigned short type);

} // namespace qw::ole

#endif
