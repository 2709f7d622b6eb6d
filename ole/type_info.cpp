// Type information read for the automation client and the browsers: a method's declared
// parameter types (through ITypeInfo2 when the type answers it, else by scanning at most 128
// functions), the platform's names of COM types, and pixels against HIMETRIC units.
#include "ole/type_info.h"

#include "ole/messages.h"
#include "ole/utility.h"

namespace qw::ole {
namespace {

// Turns COM type descriptions into three things the layer needs: parameter lists, type names and
// extent conversions. TypeText is the entry for names: it settles the "REF " prefix and the "[]"
// suffix itself and leaves the core to Name, which follows pointers and array elements, while
// UserDefined resolves references to other types and comes back through TypeText for an alias.
// Descriptions obtained from an ITypeInfo go back to the same ITypeInfo, and referenced interfaces
// are released before returning. No state is kept between calls.
constexpr UINT kMaxScannedFunctions = 128;
constexpr int kHimetricPerInch = 2540;

// The names of the VARTYPEs by their low 12 bits; types not listed are "IUnknown".
struct TypeName {
    VARTYPE vt;
    const char* name;
};
constexpr TypeName kTypeNames[] = {
    {VT_EMPTY, "Empty"},          {VT_NULL, "any"},
    {VT_VARIANT, "any"},          {VT_I2, "int"},
    {VT_INT, "int"},              {VT_I4, "long"},
    {VT_ERROR, "long"},           {VT_R4, "real"},
    {VT_R8, "double"},            {VT_CY, "currency"},
    {VT_DATE, "datetime"},        {VT_BSTR, "string"},
    {VT_DISPATCH, "OleObject"},   {VT_BOOL, "boolean"},
    {VT_I1, "signed char"},       {VT_UI1, "unsigned char"},
    {VT_UI2, "unsigned int"},     {VT_UINT, "unsigned int"},
    {VT_UI4, "unsigned long"},    {VT_I8, "signed 64 bit integer"},
    {VT_UI8, "unsigned 64 bit integer"}, {VT_VOID, ""},
    {VT_HRESULT, "HRESULT"},      {VT_SAFEARRAY, "SAFEARRAY"},
    {VT_CARRAY, "CARRAY"},        {VT_LPSTR, "LPSTR"},
    {VT_LPWSTR, "LPWSTR"},        {VT_FILETIME, "filetime"},
    {VT_BLOB, "blob"},            {VT_CLSID, "ClSID"},
};
constexpr char kRefPrefix[] = "REF";
constexpr char kArraySuffix[] = "[]";
constexpr char kUnknownName[] = "IUnknown";
constexpr char kPointerName[] = "Pointer";
constexpr char kUserDefinedName[] = "UserDefined";
constexpr char kAutomationName[] = "OleObject";
constexpr char kEnumerationName[] = "int";
constexpr char kStringName[] = "string";

// vt is stored whole, with bits such as VT_BYREF still in it. The pointed type is read just for
// VT_PTR and VT_SAFEARRAY because lptdesc shares a union with hreftype: for a VT_USERDEFINED the
// same bytes are a reference number, not an address.
Parameter Copy(const ELEMDESC& e)
{
    Parameter p;
    p.vt = e.tdesc.vt;
    if ((e.tdesc.vt == VT_PTR || e.tdesc.vt == VT_SAFEARRAY) && e.tdesc.lptdesc)
        p.pointed = e.tdesc.lptdesc->vt;
    p.flags = e.paramdesc.wParamFlags;
    return p;
}

// Names a type defined elsewhere by its kind. A reference that cannot be resolved, and a kind the
// switch does not list, give "UserDefined". Names of constants are appended to the caller's
// vector, which is not cleared first.
std::string UserDefined(ITypeInfo* info, HREFTYPE reference, std::vector<std::string>* names)
{
    ITypeInfo* referenced = nullptr;
    if (!info || FAILED(info->GetRefTypeInfo(reference, &referenced)) || !referenced)
        return kUserDefinedName;
    std::string text = kUserDefinedName;
    TYPEATTR* attributes = nullptr;
    if (SUCCEEDED(referenced->GetTypeAttr(&attributes)) && attributes) {
        switch (attributes->typekind) {
        case TKIND_ENUM:
            text = kEnumerationName;
            if (names)
                for (WORD i = 0; i < attributes->cVars; ++i) {
                    VARDESC* v = nullptr;
                    if (FAILED(referenced->GetVarDesc(i, &v)) || !v)
                        continue;
                    BSTR name = nullptr;
                    if (SUCCEEDED(referenced->GetDocumentation(v->memid, &name, nullptr, nullptr, nullptr)))
                        names->push_back(AnsiText(name));
                    SysFreeString(name);
                    referenced->ReleaseVarDesc(v);
                }
            break;
        case TKIND_RECORD:
        case TKIND_DISPATCH:
        case TKIND_COCLASS: text = kAutomationName; break;
        // The alias is described in terms of the referenced type information, so that one is
        // passed on, not info. Flags of 0 let a VT_BYREF in the alias produce its own "REF ".
        case TKIND_ALIAS: text = TypeText(referenced, attributes->tdescAlias, 0, names); break;
        default: break;
        }
        referenced->ReleaseTypeAttr(attributes);
    }
    referenced->Release();
    return text;
}

// Works on the low 12 bits, so VT_BYREF | VT_I4 (0x4003) is looked up as VT_I4 and gives "long";
// the dropped bits are TypeText's concern.
std::string Name(ITypeInfo* info, const TYPEDESC& type, std::vector<std::string>* names)
{
    const VARTYPE base = type.vt & 0x0FFF;
    if (base == VT_PTR) {
        if (!type.lptdesc)
            return kPointerName;
        // The target is named before the byte test so that a pointer to an enumeration still
        // collects its constants. A pointer to VT_VOID gets an empty name here and ends as
        // "Pointer"; one to VT_UI1 or VT_I1 is a "string".
        const std::string pointed = Name(info, *type.lptdesc, names);
        const VARTYPE to = type.lptdesc->vt & 0x0FFF;
        if (to == VT_UI1 || to == VT_I1)
            return kStringName;
        return pointed.empty() ? kPointerName : pointed;
    }
    if (base == VT_USERDEFINED)
        return UserDefined(info, type.hreftype, names);
    if (base == VT_SAFEARRAY && type.lptdesc)
        return Name(info, *type.lptdesc, names) + kArraySuffix;  // a SAFEARRAY of a type is an array of it
    for (const TypeName& n : kTypeNames)
        if (n.vt == base)
            return n.name;
    return kUnknownName;
}

} // namespace

// On failure the caller's vector stays as it was; it is cleared just before a found method is
// copied, and must not be null then.
long EnumTypeInfo(ITypeInfo* info, MEMBERID id, std::vector<Parameter>* parameters)
{
    TYPEATTR* attributes = nullptr;
    if (!info || FAILED(info->GetTypeAttr(&attributes)) || !attributes)
        return kTypeInfoNotFound;
    FUNCDESC* found = nullptr;
    ITypeInfo2* info2 = nullptr;
    if (SUCCEEDED(info->QueryInterface(IID_ITypeInfo2, reinterpret_cast<void**>(&info2))) && info2) {
        UINT index = 0;
        // The index is a shortcut whose result is checked: a description with another member id is
        // given back and the scan below takes over.
        if (SUCCEEDED(info2->GetFuncIndexOfMemId(id, INVOKE_FUNC, &index)) &&
            SUCCEEDED(info->GetFuncDesc(index, &found)) && found && found->memid != id) {
            info->ReleaseFuncDesc(found);
            found = nullptr;
        }
    }
    // A type with more than 128 functions is not scanned at all, not even its first 128.
    if (!found && attributes->cFuncs <= kMaxScannedFunctions)
        for (UINT i = 0; i < attributes->cFuncs && !found; ++i) {
            FUNCDESC* d = nullptr;
            if (FAILED(info->GetFuncDesc(i, &d)) || !d)
                continue;
            if ((d->invkind & INVOKE_FUNC) && d->memid == id)
                found = d;
            else
                info->ReleaseFuncDesc(d);
        }
    long result = kTypeInfoNotFound;
    if (found) {
        parameters->clear();
        for (SHORT i = 0; i < found->cParams; ++i)
            parameters->push_back(Copy(found->lprgelemdescParam[i]));
        info->ReleaseFuncDesc(found);
        result = 0;
    }
    info->ReleaseTypeAttr(attributes);
    if (info2)
        info2->Release();
    return result;
}

std::string TypeText(ITypeInfo* info, const TYPEDESC& type, USHORT param_flags, std::vector<std::string>* names)
{
    std::string text;
    // Flags decide when there are any: VT_BYREF counts only with flags of 0. A VT_PTR to VT_I4
    // marked PARAMFLAG_FOUT becomes "REF long".
    if ((param_flags & PARAMFLAG_FOUT) || (param_flags == 0 && (type.vt & VT_BYREF)))
        text = std::string(kRefPrefix) + " ";
    text += Name(info, type, names);
    if (type.vt & VT_ARRAY)
        text += kArraySuffix;
    return text;
}

namespace {

long Convert(HDC dc, long value, int axis, bool to_himetric)
{
    HDC screen = dc ? nullptr : GetDC(nullptr);
    const int per_inch = GetDeviceCaps(dc ? dc : screen, axis);
    if (screen)
        ReleaseDC(nullptr, screen);
    // MulDiv rounds to the nearest whole number. At 96 pixels per inch, 100 pixels give 2540 * 100
    // / 96 = 2645.8, so 2646, and 2646 converts back to 100.
    return to_himetric ? MulDiv(kHimetricPerInch, value, per_inch) : MulDiv(per_inch, value, kHimetricPerInch);
}

} // namespace

long PixelsToHimetricX(HDC dc, long value) { return Convert(dc, value, LOGPIXELSX, true); }
long HimetricToPixelsX(HDC dc, long value) { return Convert(dc, value, LOGPIXELSX, false); }
long PixelsToHimetricY(HDC dc, long value) { return Convert(dc, value, LOGPIXELSY, true); }
long HimetricToPixelsY(HDC dc, long value) { return Convert(dc, value, LOGPIXELSY, false); }

} // namespace qw::ole
