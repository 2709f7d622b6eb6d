/* Inside ole/: what the layer reads of COM type information. The declared parameter types of a
 * method (so that arguments are converted to them), the platform's text for a declared type, and
 * the pixel and HIMETRIC conversions of OLE extents. */
#ifndef QW_OLE_TYPE_INFO_H
#define QW_OLE_TYPE_INFO_H

#include <windows.h>
#include <oaidl.h>

#include <string>
#include <vector>

namespace qw::ole {

/* A declared parameter: its VARTYPE, the pointed-to VARTYPE of a VT_PTR or VT_SAFEARRAY, and its
 * parameter flags. */
struct Parameter {
    VARTYPE vt = VT_EMPTY;
    VARTYPE pointed = VT_EMPTY;
    USHORT flags = 0;
};

/* QWOLE_EnumTypeInfo: the parameters of the method with that member id; 0, or -6000 when it is
 * not found. */
long EnumTypeInfo(ITypeInfo* info, MEMBERID id, std::vector<Parameter>* parameters);

/* QWOLE_TypeText: "REF " for a by-reference type, the type's name, "[]" behind an array. With
 * enumeration_names, a type that is an enumeration with constants leaves their names there, in
 * declaration order. */
std::string TypeText(ITypeInfo* info, const TYPEDESC& type, USHORT param_flags,
                     std::vector<std::string>* enumeration_names = nullptr);

long PixelsToHimetricX(HDC dc, long value);
long HimetricToPixelsX(HDC dc, long value);
long PixelsToHimetricY(HDC dc, long value);
long HimetricToPixelsY(HDC dc, long value);

} // namespace qw::ole

#endif
