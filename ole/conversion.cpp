// Script values and VARIANTs. Out: by the value's type (the type map below), a null value as
// VT_NULL, a by-reference value with VT_BYREF and its data still inline (the caller moves it to
// storage of its own). In: by the VARIANT's type into the target node, strings and doubles in the
// session's lvalue sub-pool, a byte array as a blob in blob mode, an interface as an automation
// object (a variable that already holds one keeps it).
#include "ole/conversion.h"
#include "ole/automation_server.h"

#include <math.h>
#include <string.h>

#include <vector>

#include "diagnostics/ide/ide.h"
#include "objects/instances/local/local.h"
#include "ole/array_iterator.h"
#include "ole/dispatcher.h"
#include "ole/messages.h"

namespace qw::ole {
namespace {

// Outward, ObDataToVariant chooses the VARIANT's type with ValueVarType and StoreValueInVariant
// then writes the data by the script type. Inward, VariantToObData sends single values to
// ConvertOne and arrays to ArrayIterator, and wraps a single by-reference value in a holder node
// through MakeHolder. The typed-argument, return-value and copy-back routines are built on these
// two paths. A holder made for a call from the OLE side is written back and freed by
// CleanUpOLEToQWCallArgument, so the two must stay in step. The exported functions at the end add
// null checks and stop exceptions.
constexpr unsigned short kClassStorage = 16513, kClassStream = 16514;
constexpr unsigned short kClassAdoResultSet = 16522, kClassResultSet = 16627;
constexpr double kSecondsPerDay = 86400.0;
// Half a microsecond in seconds, added before the time of day is truncated to whole microseconds
// so that the cut rounds to the nearest.
constexpr double kRounding = 0.0000005;

// The node a by-reference value designates; other nodes are their own target.
OT_DATA_NODE* Target(obthis* s, OT_DATA_NODE* n)
{
    // A reference without a pack gives null, as does a null node, so callers test the result
    // before they use it.
    if (n && ot_node_is_byref(n)) {
        auto* pack = static_cast<OT_REFPAK*>(ot_node_ptr(n));
        return pack ? ot_refpak_target(s, pack) : nullptr;
    }
    return n;
}

// The class type alone is not enough, since enumeration values carry one too. Arrays and
// references are ruled out because their data pointer is not an instance. A node that passes may
// still hold a null pointer, which callers test separately.
bool IsObjectReference(const OT_DATA_NODE* n)
{
    return ot_type_is_class(n->type) && ot_node_style(n) == OT_STYLE_APART && !ot_node_is_array(n) &&
           !ot_node_is_byref(n);
}

// The block comes back zeroed, which NarrowText relies on for its terminator. Callers must allow
// for null.
void* LvalueBlock(obthis* s, size_t size)
{
    void* p = qwstg_alc(s->storage, size, s->lvalue_pool);
    if (p)
        memset(p, 0, size);
    return p;
}

void SetApart(OT_DATA_NODE* target, void* data, unsigned short type)
{
    *target = OT_DATA_NODE{reinterpret_cast<unsigned long>(data), static_cast<unsigned short>(OT_FLAGS_APART), type};
}

// A copy of a wide text as ANSI in the session's lvalue sub-pool ("" for null).
char* NarrowText(obthis* s, const wchar_t* text, UINT length)
{
    // The length is given explicitly, so the count leaves out a terminator and characters after an
    // embedded null are converted as well. The extra byte of the zeroed block ends the text.
    const int bytes = text && length ? WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(length), nullptr, 0,
                                                           nullptr, nullptr)
                                     : 0;
    auto* out = static_cast<char*>(LvalueBlock(s, static_cast<size_t>(bytes) + 1));
    if (out && bytes)
        WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(length), out, bytes, nullptr, nullptr);
    return out;
}

// Blob rule: the bytes of a byte SAFEARRAY behind a 4-byte count, in storage order.
long BlobFromSafeArray(obthis* s, SAFEARRAY* a, OT_DATA_NODE* target)
{
    // A missing array or one without dimensions leaves the target as it was.
    const UINT dimensions = a ? SafeArrayGetDim(a) : 0;
    if (!dimensions)
        return 0;
    unsigned long count = 1;
    for (UINT d = 1; d <= dimensions; ++d) {
        LONG lower = 0, upper = 0;
        if (FAILED(SafeArrayGetLBound(a, d, &lower)) || FAILED(SafeArrayGetUBound(a, d, &upper)))
            return 0;
        // Bounds are inclusive and the dimensions multiply: 0..3 by 0..2 gives 4 * 3 = 12 bytes.
        // An empty dimension, with its upper bound below its lower, makes the whole count 0 and
        // the blob is then just its count.
        count *= upper >= lower ? static_cast<unsigned long>(upper - lower + 1) : 0;
    }
    // Five extra bytes: four for the count in front and one that stays zero behind the data.
    auto* blob = static_cast<unsigned char*>(qwstg_alc(s->storage, count + 5, nullptr));
    if (!blob)
        return 0;
    memset(blob, 0, count + 5);
    memcpy(blob, &count, 4);
    void* data = nullptr;
    if (count && SUCCEEDED(SafeArrayAccessData(a, &data))) {
        memcpy(blob + 4, data, count);
        SafeArrayUnaccessData(a);
    }
    SetApart(target, blob, OT_TYPE_BLOB);
    return 0;
}

// Dispatch rule: an interface arrives as an automation object.
long FromDispatch(obthis* s, IDispatch* pointer, OT_DATA_NODE* target)
{
    // A null interface becomes a null reference of the root object class.
    // CleanUpOLEToQWCallArgument recognises that class and frees no data for it.
    if (!pointer) {
        *target = OT_DATA_NODE{0, static_cast<unsigned short>(OT_FLAGS_APART | OT_FLAG_NULL), kClassRootObject};
        return 0;
    }
    OB_RTINST* instance = nullptr;
    // The target's present content matters: if it already refers to an automation object, that
    // instance is used again, so other variables that refer to it see the new pointer too.
    // Otherwise a new OLE object is made, and if that fails the target stays unchanged.
    if (IsObjectReference(target) && ot_node_ptr(target) &&
        IsAutomationClass(SystemClassOf(s, static_cast<OB_RTINST*>(ot_node_ptr(target)))))
        instance = static_cast<OB_RTINST*>(ot_node_ptr(target));
    else if (ob_instantiate_system_object(s, kClassOleObject, &instance) < 0 || !instance)
        return 0;
    // A dispatcher tied to a control keeps its pointer, and one that already holds this very
    // pointer is not assigned again.
    if (Dispatcher* d = DispatcherOf(s, instance))
        if (!d->control && d->dispatch != pointer)
            d->Assign(pointer);
    *target = OT_DATA_NODE{reinterpret_cast<unsigned long>(instance), static_cast<unsigned short>(OT_FLAGS_APART),
                           kClassOleObject};
    return 0;
}

// One value (not an array in blob-off mode) of the VARIANT's type into the target.
long ConvertOne(obthis* s, VARIANT* source, OT_DATA_NODE* target, int blob_mode)
{
    const VARTYPE vt = source->vt;
    const bool byref = (vt & VT_BYREF) != 0;
    // The mask drops the array and by-reference flags: 0x4003, a VT_I4 by reference, gives 3,
    // which is VT_I4. The flags are looked at separately.
    const VARTYPE base = vt & 0x0FFF;
    void* p = byref ? source->byref : static_cast<void*>(&source->lVal);
    // Empty and null carry no data, so a missing pointer is acceptable for those two alone.
    if (!p && base != VT_EMPTY && base != VT_NULL)
        return 0;
    switch (base) {
    case VT_EMPTY:
    case VT_NULL:
        *target = OT_DATA_NODE{0, static_cast<unsigned short>(OT_FLAGS_APART | OT_FLAG_NULL), kClassOleObject};
        return 0;
    // Both are read as unsigned so that the upper half of the node's data stays clear: -1 is
    // stored as 0xFFFF.
    case VT_I2:
    case VT_UI2:
        *target = OT_DATA_NODE{*static_cast<unsigned short*>(p), static_cast<unsigned short>(OT_FLAGS_INLINE16),
                               OT_TYPE_INT};
        return 0;
    case VT_I4:
    case VT_ERROR:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
        *target = OT_DATA_NODE{*static_cast<unsigned long*>(p), static_cast<unsigned short>(OT_FLAGS_INLINE32),
                               OT_TYPE_LONG};
        return 0;
    // The sign is extended to 16 bits first: the byte 0xFF becomes 0xFFFF, which is -1 as a script
    // integer.
    case VT_I1:
        *target = OT_DATA_NODE{static_cast<unsigned short>(static_cast<short>(*static_cast<signed char*>(p))),
                               static_cast<unsigned short>(OT_FLAGS_INLINE16), OT_TYPE_INT};
        return 0;
    // The four bytes of the float are copied as they are; there is no numeric conversion.
    case VT_R4:
        *target = OT_DATA_NODE{*static_cast<unsigned long*>(p), static_cast<unsigned short>(OT_FLAGS_REAL), OT_TYPE_REAL};
        return 0;
    // A 64-bit value does not fit in the node's data word, so it gets a block of its own and the
    // node points to it.
    case VT_I8:
    case VT_UI8: {
        auto* value = static_cast<long long*>(LvalueBlock(s, sizeof(long long)));
        if (!value)
            return 0;
        memcpy(value, p, sizeof(long long));
        SetApart(target, value, OT_TYPE_LONGLONG);
        return 0;
    }
    case VT_R8:
    case VT_CY:
    case VT_DECIMAL: {
        double d = 0;
        if (base == VT_R8) {
            d = *static_cast<double*>(p);
        } else {
            VARIANT copy, as_double;
            VariantInit(&copy);
            VariantInit(&as_double);
            copy.vt = base;
            if (base == VT_CY)
                copy.cyVal = *static_cast<CY*>(p);
            else
                copy.decVal = *static_cast<DECIMAL*>(p), copy.vt = VT_DECIMAL;
            if (FAILED(VariantChangeType(&as_double, &copy, 0, VT_R8)))
                return 0;
            d = as_double.dblVal;
        }
        // The type the target had on entry has a say: a VT_R8 or VT_CY going to a decimal target
        // becomes a decimal rather than a double. Callers that want this must preset the type, as
        // CopyBackToReferenceArgument does.
        if (target->type == OT_TYPE_DEC || base == VT_DECIMAL) {
            PSH_DEC* dec = ob_alloc_dec(s);
            if (!dec)
                return 0;
            ConvDoubleToDecimal(dec, &d);
            SetApart(target, dec, OT_TYPE_DEC);
            return 0;
        }
        auto* value = static_cast<double*>(LvalueBlock(s, sizeof(double)));
        if (!value)
            return 0;
        *value = d;
        SetApart(target, value, OT_TYPE_DOUBLE);
        return 0;
    }
    case VT_DATE: {
        PSH_TIME* t = ob_alloc_time(s);
        if (!t)
            return 0;
        DateToDateTime(*static_cast<DATE*>(p), t);
        SetApart(target, t, OT_TYPE_DATETIME);
        return 0;
    }
    case VT_BSTR: {
        BSTR text = *static_cast<BSTR*>(p);
        // A BSTR carries its own length, so that is used instead of a search for a terminator. A
        // null BSTR is an ordinary empty string.
        char* copy = NarrowText(s, text, text ? SysStringLen(text) : 0);
        if (copy)
            SetApart(target, copy, OT_TYPE_STRING);
        return 0;
    }
    // The target is handed on untouched, since FromDispatch looks at the object it already holds.
    case VT_DISPATCH:
        return FromDispatch(s, *static_cast<IDispatch**>(p), target);
    // VARIANT_TRUE is -1, while a script boolean is stored as 1, so the value is normalised rather
    // than copied.
    case VT_BOOL:
        *target = OT_DATA_NODE{*static_cast<VARIANT_BOOL*>(p) != 0 ? 1ul : 0ul,
                               static_cast<unsigned short>(OT_FLAGS_INLINE16), OT_TYPE_BOOL};
        return 0;
    case VT_VARIANT: {
        if (!byref)
            return 0;
        // The inner VARIANT goes through the whole conversion again, so it may itself hold an
        // array or a blob.
        const long r = VariantToObData(s, static_cast<VARIANT*>(p), target, blob_mode);
        return r;
    }
    case VT_UI1:
        // In the by-reference form the pointer leads to a SAFEARRAY pointer, not to the array,
        // hence the extra step.
        if (blob_mode && (vt & VT_ARRAY))
            return BlobFromSafeArray(s, byref ? *static_cast<SAFEARRAY**>(p) : source->parray, target);
        *target = OT_DATA_NODE{*static_cast<unsigned char*>(p), static_cast<unsigned short>(OT_FLAGS_INLINE16),
                               OT_TYPE_CHAR};
        return 0;
    default:
        return 0;  // VT_UNKNOWN and the types without a script type leave the target as it was
    }
}

// Server side: the converted value moves into a fresh node that the target then designates.
long MakeHolder(obthis* s, OT_DATA_NODE* target)
{
    auto* copy = static_cast<OT_DATA_NODE*>(qwstg_alc(s->storage, sizeof(OT_DATA_NODE), nullptr));
    if (!copy)
        return 0;
    *copy = *target;
    // The copy is a second node that holds the instance, so the reference is entered under the
    // copy's own address.
    if (IsObjectReference(copy) && ot_node_ptr(copy))
        ob_insert_inst_ref_dbg(s, static_cast<OB_RTINST*>(ot_node_ptr(copy)), copy, __FILE__, __LINE__);
    // If no pack can be built, the target keeps its plain value instead of becoming a reference.
    OT_REFPAK* pack = ot_build_simple_refpak(s, copy, 0xFFFF);
    if (!pack)
        return 0;
    *target = OT_DATA_NODE{reinterpret_cast<unsigned long>(pack),
                           static_cast<unsigned short>((copy->flags & ~OT_PASS_MASK) | OT_PASS_BYREF), copy->type};
    return 0;
}

// Walks through references to VARIANTs until something else is found: a VARIANT that refers to one
// of type VT_I4 yields the VT_I4 one. The walk also stops at a null inner pointer, so a non-null
// argument gives a non-null result.
VARIANT* Innermost(VARIANT* v)
{
    while (v && v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal)
        v = v->pvarVal;
    return v;
}

} // namespace

// VT_NULL stands for "no counterpart" here, and callers test for it. The map loses detail:
// unsigned types share the signed VARIANT type of their width, and a decimal travels as VT_R8.
VARTYPE TypeToVarType(unsigned short type)
{
    switch (type) {
    case OT_TYPE_INT:
    case OT_TYPE_UINT: return VT_I2;
    case OT_TYPE_LONG:
    case OT_TYPE_ULONG: return VT_I4;
    case OT_TYPE_REAL: return VT_R4;
    case OT_TYPE_DOUBLE:
    case OT_TYPE_DEC: return VT_R8;
    case OT_TYPE_STRING: return VT_BSTR;
    case OT_TYPE_BOOL: return VT_BOOL;
    case OT_TYPE_ANY: return VT_VARIANT;
    // This is the element type alone; for a blob StoreValueInVariant adds the array flag when it
    // builds the array.
    case OT_TYPE_BLOB:
    case OT_TYPE_CHAR: return VT_UI1;
    case OT_TYPE_DATE:
    case OT_TYPE_TIME:
    case OT_TYPE_DATETIME: return VT_DATE;
    case kClassAutomation:
    case kClassOleObject:
    case kClassClientTransaction:
    case kClassAdoResultSet:
    case kClassResultSet: return VT_DISPATCH;
    case kClassStorage: return VT_STORAGE;
    case kClassStream: return VT_STREAM;
    default: return VT_NULL;
    }
}

// Not the reverse of TypeToVarType; several VARIANT types share one script type. The array and
// by-reference flags are masked off, so a caller that needs them must check them first, as
// TypeDescToType does. An unlisted type gives OT_TYPE_VOID.
unsigned short VarTypeToType(VARTYPE vt)
{
    switch (vt & 0x0FFF) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_VARIANT: return OT_TYPE_ANY;
    case VT_I2:
    case VT_INT: return OT_TYPE_INT;
    case VT_I4:
    case VT_ERROR:
    case VT_I8: return OT_TYPE_LONG;
    case VT_R4: return OT_TYPE_REAL;
    case VT_R8: return OT_TYPE_DOUBLE;
    case VT_DATE: return OT_TYPE_DATETIME;
    case VT_BSTR:
    case VT_LPSTR:
    case VT_LPWSTR: return OT_TYPE_STRING;
    case VT_DISPATCH: return kClassOleObject;
    case VT_BOOL:
    case VT_BLOB_OBJECT: return OT_TYPE_BOOL;
    case VT_I1:
    case VT_UI1: return OT_TYPE_CHAR;
    case VT_UI2:
    case VT_UINT: return OT_TYPE_UINT;
    case VT_UI4:
    case VT_UI8: return OT_TYPE_ULONG;
    case VT_BLOB: return OT_TYPE_BLOB;
    case VT_STREAM:
    case VT_STREAMED_OBJECT: return kClassStream;
    case VT_STORAGE:
    case VT_STORED_OBJECT: return kClassStorage;
    default: return OT_TYPE_VOID;
    }
}

VARTYPE ValueVarType(obthis* s, const OT_DATA_NODE* value)
{
    const VARTYPE vt = TypeToVarType(value->type);
    // For most types the map is enough. A class type it does not list needs a look at the value
    // itself, which may be an enumeration value or an object whose system class decides.
    if (vt != VT_NULL || !ot_type_is_class(value->type))
        return vt;
    if (!IsObjectReference(value))
        return VT_I2;  // an enumeration value
    auto* instance = static_cast<OB_RTINST*>(ot_node_ptr(value));
    // There is no instance to ask for its class, so an empty reference is typed as an interface.
    if (!instance || ot_node_is_null(value))
        return VT_DISPATCH;
    switch (SystemClassOf(s, instance)) {
    case kClassAutomation:
    case kClassOleObject:
    case kClassClientTransaction:
    case kClassAdoResultSet:
    case kClassResultSet: return VT_DISPATCH;
    default: return VT_NULL;
    }
}

void DateToDateTime(DATE date, PSH_TIME* out)
{
    double whole = 0;
    // modf gives both parts the sign of the date: -1.25 splits into -1 and -0.25.
    const double fraction = modf(date, &whole);
    PSH_TIME base;
    shdtBuildTime(&base, 1900, 1, 1, 0, 0, 0, 0);
    *out = base;
    // A DATE counts days from 1899-12-30, so 1900-01-01 is day 2 and the base must be taken off:
    // day -1 becomes -3 from the base, which is 1899-12-29.
    shdtRelativeDate(out, &base, static_cast<long>(whole) - 2);
    // The time of day counts upward even for negative dates, hence the absolute value: -0.25 gives
    // 21600 seconds, which is 06:00.
    const double seconds = fabs(fraction) * kSecondsPerDay + kRounding;
    const long w = static_cast<long>(seconds);
    out->hour = static_cast<uint8_t>(w / 3600);
    out->minute = static_cast<uint8_t>((w % 3600) / 60);
    out->second = static_cast<uint8_t>(w % 60);
    out->usec = static_cast<int32_t>((seconds - w) * 1000000.0);
}

DATE DateTimeToDate(const PSH_TIME* t, unsigned short type)
{
    double days = 0, fraction = 0;
    // A pure time, or a value marked as having no date, leaves the day count at 0, which a DATE
    // reads as 1899-12-30.
    if (type != OT_TYPE_TIME && t->year != PSH_TIME_NO_DATE) {
        PSH_TIME base;
        shdtBuildTime(&base, 1900, 1, 1, 0, 0, 0, 0);
        // The opposite of the shift in DateToDateTime: 1900-01-02 is one day after the base and so
        // day 3; with a time of 12:00 the result is 3.5.
        days = shdtDiffDate(t, &base) + 2;
    }
    if (type != OT_TYPE_DATE && t->hour != PSH_TIME_NO_TIME)
        fraction = (t->hour * 3600.0 + t->minute * 60.0 + t->second + t->usec * 0.000001) / kSecondsPerDay;
    // Before 1899-12-30 a DATE counts its days down and its time of day up (-1.25 is 1899-12-29
    // 06:00), so the fraction is taken away there.
    DATE d = 0;
    VarDateFromR8(days < 0 ? days - fraction : days + fraction, &d);
    return d;
}

// The write follows the script value's type and does not consult the VARIANT's base type, so the
// caller must have set a matching one; the blob case sets its own. With VT_BYREF the data goes to
// the storage the VARIANT points to, otherwise into the VARIANT itself. The destination must not
// be null.
long StoreValueInVariant(obthis* s, OT_DATA_NODE* value, VARIANT* destination, void* session_object)
{
    VARIANT* v = Innermost(destination);
    const bool byref = (v->vt & VT_BYREF) != 0;
    void* p = byref ? v->byref : static_cast<void*>(&v->lVal);
    if (!p)
        return kUnsupportedType;
    const unsigned short type = value->type;
    switch (type) {
    case OT_TYPE_INT:
    case OT_TYPE_UINT: *static_cast<unsigned short*>(p) = static_cast<unsigned short>(value->data); return 0;
    case OT_TYPE_LONG:
    case OT_TYPE_REAL:
    case OT_TYPE_ULONG: *static_cast<unsigned long*>(p) = value->data; return 0;
    case OT_TYPE_CHAR: *static_cast<unsigned char*>(p) = static_cast<unsigned char>(value->data); return 0;
    case OT_TYPE_BOOL:
        *static_cast<VARIANT_BOOL*>(p) = (value->data & 0xFFFF) ? VARIANT_TRUE : VARIANT_FALSE;
        return 0;
    case OT_TYPE_DOUBLE:
        *static_cast<double*>(p) = ot_node_is_null(value) ? 0.0 : ot_get_double_value(s, value);
        return 0;
    case OT_TYPE_DEC: {
        double d = 0;
        // The double starts at 0, so a null decimal is written as 0.
        if (auto* dec = static_cast<const PSH_DEC*>(ot_get_valptr(s, value)))
            ConvDecToDouble(&d, dec);
        *static_cast<double*>(p) = d;
        return 0;
    }
    case OT_TYPE_STRING: {
        const auto* text = static_cast<const char*>(ot_get_valptr(s, value));
        // A null text leaves the slot with whatever string it had.
        if (!text)
            return 0;
        const int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
        // The count from MultiByteToWideChar includes the terminator: "abc" gives 4, and a string
        // of 3 characters is allocated. SysAllocStringLen adds room for the terminator itself, so
        // writing all 4 below fits.
        BSTR made = SysAllocStringLen(nullptr, n > 0 ? n - 1 : 0);
        BSTR* slot = static_cast<BSTR*>(p);
        if (!made) {
            if (*slot) {  // no memory: the old text takes what fits of the new one
                const UINT room = SysStringLen(*slot);
                memset(*slot, 0, room * sizeof(wchar_t));
                MultiByteToWideChar(CP_ACP, 0, text, -1, *slot, static_cast<int>(room));
            }
            return 0;
        }
        if (n > 1)
            MultiByteToWideChar(CP_ACP, 0, text, -1, made, n);
        // The old string is freed once its replacement exists. The slot must therefore hold null
        // or a real BSTR on entry, never leftover bytes.
        if (*slot)
            SysFreeString(*slot);
        *slot = made;
        return 0;
    }
    case OT_TYPE_BLOB: {
        const auto* blob = static_cast<const unsigned char*>(ot_get_valptr(s, value));
        unsigned long length = 0;
        if (blob)
            memcpy(&length, blob, 4);
        // A null blob has length 0 and becomes an empty array rather than a null one.
        SAFEARRAY* a = SafeArrayCreateVector(VT_UI1, 0, length);
        if (!a)
            return kUnsupportedType;
        void* data = nullptr;
        if (FAILED(SafeArrayAccessData(a, &data))) {
            SafeArrayDestroy(a);
            return kUnsupportedType;
        }
        // The blob's first four bytes are its count; the data follows them.
        if (length)
            memcpy(data, blob + 4, length);
        SafeArrayUnaccessData(a);
        *static_cast<SAFEARRAY**>(p) = a;
        // The type map gave just the element type, so the type is set again with the array flag,
        // and with VT_BYREF when the destination had it.
        v->vt = static_cast<VARTYPE>(VT_ARRAY | VT_UI1 | (byref ? VT_BYREF : 0));
        return 0;
    }
    case OT_TYPE_DATE:
    case OT_TYPE_TIME:
    case OT_TYPE_DATETIME:
        if (auto* t = static_cast<const PSH_TIME*>(ot_get_valptr(s, value)))
            *static_cast<DATE*>(p) = DateTimeToDate(t, type);
        return 0;
    default: break;
    }
    if (ot_type_is_class(type) && IsObjectReference(value)) {
        auto* instance = static_cast<OB_RTINST*>(ot_node_ptr(value));
        if (!instance)
            return 0;
        IDispatch* pointer = nullptr;
        // The interface written here gets a reference of its own, because the receiver of the
        // VARIANT releases one when it clears it. An automation object without a dispatcher is
        // written as a null interface.
        if (IsAutomationClass(SystemClassOf(s, instance))) {
            if (Dispatcher* d = DispatcherOf(s, instance))
                if ((pointer = d->dispatch))
                    pointer->AddRef();
            *static_cast<IDispatch**>(p) = pointer;
        } else if (session_object) {
            // Any other script object is served through the automation session as an object of
            // its own.
            VARIANT wrapped;
            // The local VARIANT is not cleared: its interface passes on to the destination.
            if (WrapInstance(session_object, instance, &wrapped) == 0)
                *static_cast<IDispatch**>(p) = wrapped.pdispVal;
        }
        // Result sets wait for the ADO bridge: without it nothing is written.
        return 0;
    }
    // Object references were dealt with above, so a class type that gets here is treated as a
    // 16-bit enumeration value.
    if (ot_type_is_class(type)) {
        *static_cast<unsigned short*>(p) = static_cast<unsigned short>(value->data);  // an enumeration value
        return 0;
    }
    // A type without a case of its own can still be written when its data is zero; any other
    // content is refused.
    if (value->data == 0) {
        *static_cast<long*>(p) = 0;
        return 0;
    }
    return kUnsupportedType;
}

long ObDataToVariant(obthis* s, OT_DATA_NODE* value, VARIANT* result, void* session_object)
{
    // The zeroing is needed for more than tidiness: StoreValueInVariant frees a string it finds in
    // the slot, so leftover bytes would be taken for a BSTR.
    memset(result, 0, sizeof *result);
    // Noted before Target follows the reference, since the designated node no longer shows that
    // the value came by reference.
    const bool holder = value && ot_node_is_byref(value);
    OT_DATA_NODE* v = Target(s, value);
    if (!v)
        return kUnsupportedType;
    // Null is settled before the type is looked at, so a null value of any type goes out as
    // VT_NULL, without VT_BYREF.
    if (ot_node_is_null(v)) {
        result->vt = VT_NULL;
        return 0;
    }
    if (ot_node_is_array(v)) {
        ArrayIterator it(s);
        // Each step runs if the one before answered 0, and the first other answer is returned. An
        // array is returned without the by-reference flag.
        long r = it.Set(v);
        if (!r)
            r = it.CopyFromObArrayToSafeArray();
        if (!r)
            r = it.Get(result);
        return r;
    }
    result->vt = ValueVarType(s, v);
    const long r = StoreValueInVariant(s, v, result, session_object);
    // The flag is added last. Set earlier, it would make StoreValueInVariant write through the
    // reference pointer, which is still null at that point.
    if (holder)
        result->vt |= VT_BYREF;
    return r;
}

long VariantToObData(obthis* s, VARIANT* source, OT_DATA_NODE* target, int blob_mode)
{
    if (!source || !target)
        return 0;
    long r = 0;
    // An array of bytes in blob mode is the exception that goes on to ConvertOne; other arrays are
    // copied element by element.
    if ((source->vt & VT_ARRAY) && !(blob_mode && (source->vt & 0x0FFF) == VT_UI1)) {
        ArrayIterator it(s);
        r = it.Set(source);
        if (!r)
            r = it.CopyFromSafeArrayToObArray(false);
        if (!r)
            r = it.Get(target);
        return r;
    }
    r = ConvertOne(s, source, target, blob_mode);
    // Must come before MakeHolder, which copies the target's type into both the holder and the
    // reference to it.
    if ((source->vt & 0x0FFF) == VT_VARIANT && (source->vt & VT_BYREF))
        target->type = OT_TYPE_ANY;
    if (!r && (source->vt & VT_BYREF))
        r = MakeHolder(s, target);
    return r;
}

long ObDataToTypedVariant(obthis* s, OT_DATA_NODE* value, VARIANT* result, const ELEMDESC* declared,
                          int* pass_as_variant_reference)
{
    VariantInit(result);
    VARTYPE wanted;
    bool byref;
    // A declared pointer means by reference, and the type it points to is the one wanted: a
    // pointer to VT_I4 gives VT_I4 as the wanted type and a result of VT_I4 with VT_BYREF. Without
    // a described type a VARIANT is assumed.
    if (declared->tdesc.vt == VT_PTR) {
        byref = true;
        wanted = declared->tdesc.lptdesc ? declared->tdesc.lptdesc->vt : static_cast<VARTYPE>(VT_VARIANT);
    } else {
        // An output parameter counts as by reference even when its type does not say so.
        byref = (declared->tdesc.vt & VT_BYREF) || (declared->paramdesc.wParamFlags & PARAMFLAG_FOUT);
        wanted = declared->tdesc.vt & ~VT_BYREF;
    }
    OT_DATA_NODE* v = Target(s, value);
    // A null value is passed as VT_NULL whatever type was declared, and without the by-reference
    // flag.
    if (!v || ot_node_is_null(v)) {
        result->vt = VT_NULL;
        return 0;
    }
    if (ot_node_is_array(v)) {
        ArrayIterator it(s);
        if (!it.Set(v) && !it.CopyFromObArrayToSafeArray())
            it.Get(result);
    } else {
        result->vt = ValueVarType(s, v);
        // No automation session is passed, so a script object that is not an automation object is
        // not wrapped here.
        if (const long r = StoreValueInVariant(s, v, result, nullptr))
            return r;
    }
    if (wanted != VT_VARIANT && wanted != result->vt)
        VariantChangeType(result, result, 0, wanted);
    // Comes after the type change, because VariantChangeType would take the inline data of a
    // VT_BYREF value for a pointer. A reference to a VARIANT needs a second VARIANT to point to,
    // so that case is reported to the caller instead. The flag is set to 1 but not cleared, so the
    // caller must start it at 0.
    if (byref) {
        if (wanted == VT_VARIANT)
            *pass_as_variant_reference = 1;
        else
            result->vt |= VT_BYREF;
    }
    return 0;
}

void SetReturnFromVariant(obthis* s, VARIANT* result, Dispatcher* owner)
{
    // Starts as a null of type any, which is what the script receives when the result's type has
    // no conversion.
    OT_DATA_NODE node = {0, static_cast<unsigned short>(OT_FLAGS_APART | OT_FLAG_NULL), OT_TYPE_ANY};
    // A plain array of bytes is returned as a blob; with any further flag the type no longer
    // matches and blob mode is off.
    VariantToObData(s, result, &node, result->vt == (VT_ARRAY | VT_UI1) ? 1 : 0);
    // A double is handed over by value, so the converted node is of no further use and its data is
    // freed at once.
    if (result->vt == VT_R8) {
        const bool null = ot_node_is_null(&node);
        const double d = null ? 0.0 : *static_cast<double*>(ot_node_ptr(&node));
        ot_set_return_double(s, &d, null ? 1 : 0);
        rtDataFree(s, &node);
        return;
    }
    // An object obtained through a control is tied to the same control. FromDispatch then leaves
    // that object's dispatcher alone.
    if (owner && owner->control && result->vt == VT_DISPATCH && IsObjectReference(&node) && ot_node_ptr(&node))
        if (Dispatcher* d = DispatcherOf(s, static_cast<OB_RTINST*>(ot_node_ptr(&node))))
            d->control = owner->control;
    ot_set_return_val(s, &node);
}

long CoerceVTypeToQWType(obthis* s, OT_DATA_NODE* value, VARIANT* variant)
{
    // A variable of type any takes the value as it comes.
    if (value->type == OT_TYPE_ANY)
        return 0;
    VARTYPE wanted = TypeToVarType(value->type);
    // An object's declared type may have no entry in the map, so a system class is enough to ask
    // for an interface.
    if (IsObjectReference(value) && ot_node_ptr(value) && SystemClassOf(s, static_cast<OB_RTINST*>(ot_node_ptr(value))))
        wanted = VT_DISPATCH;
    // A VT_I4 of 42 returned for a string variable becomes the text "42" here. Blobs and types
    // without a counterpart skip the change and are left to VariantToObData.
    if (wanted != variant->vt && value->type != OT_TYPE_BLOB && wanted != VT_NULL &&
        FAILED(VariantChangeType(variant, variant, 0, wanted)))
        return kCoerceFailed;
    return 0;
}

// Takes over the returned VARIANT: it is cleared on each return path, also when there is nothing
// to copy back, so the caller must not use its content afterwards.
long CopyBackToReferenceArgument(obthis* s, VARIANT* returned, OT_DATA_NODE* argument)
{
    if (!argument || !ot_node_is_byref(argument)) {
        VariantClear(returned);
        return 0;
    }
    auto* pack = static_cast<OT_REFPAK*>(ot_node_ptr(argument));
    OT_DATA_NODE* target = pack ? ot_refpak_target(s, pack) : nullptr;
    if (!target) {
        VariantClear(returned);
        return 0;
    }
    const bool blob = target->type == OT_TYPE_BLOB;
    if ((returned->vt & VT_ARRAY) && !blob) {
        ArrayIterator it(s);
        // The iterator fills a copy of the node, and the variable is assigned once all steps have
        // succeeded; an array that cannot be converted leaves it as it was.
        OT_DATA_NODE converted = *target;
        long r = it.Set(returned);
        if (!r)
            r = it.CopyFromSafeArrayToObArray(false);
        if (!r && !it.Get(&converted))
            ot_assign_ref_array(s, pack, it.script_array(), 0, converted.type);
        VariantClear(returned);
        return 0;
    }
    // An empty OLE object variable is given an object first, so that FromDispatch finds one to
    // attach the interface to.
    if (IsObjectReference(target) && !ot_node_ptr(target) && target->type == kClassOleObject) {
        OB_RTINST* made = nullptr;
        if (rt_create_obinst(s, kOleObjectClass, &made) == 1 && made) {
            ot_assign_ref_obinst(s, pack, made, 0, (static_cast<unsigned long>(kClassOleObject) << 16) | s->system_group_id);
            // The target is looked up again, since the assignment went through the pack.
            target = ot_refpak_target(s, pack);
        }
    }
    if (CoerceVTypeToQWType(s, target, returned)) {
        VariantClear(returned);
        return kCoerceFailed;
    }
    const bool dispatch = returned->vt == VT_DISPATCH;
    // For an interface the copy keeps the present object, which FromDispatch may use again. For
    // other values it starts as null but keeps the variable's type, by which ConvertOne chooses
    // between decimal and double.
    OT_DATA_NODE converted = *target;
    if (!dispatch)
        converted = OT_DATA_NODE{0, static_cast<unsigned short>(OT_FLAGS_APART | OT_FLAG_NULL), target->type};
    const long r = VariantToObData(s, returned, &converted, blob ? 1 : 0);
    // Cleared before the result is tested, so that a failed conversion releases it too.
    VariantClear(returned);
    if (r)
        return r;
    // The converted value goes through the pack, so that the variable takes it as an assignment
    // of its own type (a field's window is told).
    if (IsObjectReference(&converted)) {
        // When the same object came back, its dispatcher has already been updated and the variable
        // needs no assignment.
        if (converted.data != target->data || ot_node_is_null(&converted) != ot_node_is_null(target))
            ot_assign_ref_obinst(s, pack, static_cast<OB_RTINST*>(ot_node_ptr(&converted)), ot_node_is_null(&converted),
                                 (static_cast<unsigned long>(converted.type) << 16) | s->system_group_id);
    } else {
        ot_assign_ref_any(s, pack, &converted, target->type);
    }
    return 0;
}

long CleanUpOLEToQWCallArgument(obthis* s, VARIANT* source, OT_DATA_NODE* argument, void* session_object)
{
    if (!argument || !ot_node_is_byref(argument))
        return 0;
    auto* pack = static_cast<OT_REFPAK*>(ot_node_ptr(argument));
    // The target has to be fetched before the pack is freed, as the pack is the way to it.
    OT_DATA_NODE* target = pack ? ot_refpak_target(s, pack) : nullptr;
    if (pack)
        ot_free_refpak(s, pack);
    *argument = OT_DATA_NODE{0, static_cast<unsigned short>(OT_FLAGS_APART | OT_FLAG_NULL), OT_TYPE_ANY};
    if (!target)
        return 0;
    if (source && (source->vt & VT_BYREF)) {
        // The copy that VariantToObData made for the routine: written back, then freed.
        if ((source->vt & VT_ARRAY) && target->type != OT_TYPE_BLOB) {
            ArrayIterator it(s);
            // The script array is set first and the VARIANT second, then the elements are copied
            // from script to VARIANT; a failure in either step skips the copy.
            if (!it.Set(target) && !it.Set(source))
                it.CopyFromObArrayToSafeArray();
        } else {
            StoreValueInVariant(s, target, source, session_object);
        }
        // A null interface arrived as the root object class and has no data to free.
        if (target->type != kClassRootObject)
            rtDataFree(s, target);
        // MakeHolder allocated the node itself as well, so it is freed after its data. In the
        // branch below just the data is freed, because there the node was not made as a holder.
        qwstg_fee(s->storage, target);
    } else if (target->type != kClassRootObject) {
        rtDataFree(s, target);
    }
    return 0;
}

long CheckFuncConvertToBlob(obthis* s, OB_RTINST* instance, const char* name, VARIANT* arguments, unsigned count,
                            int* blob_flags)
{
    if (!blob_flags)
        return 0;
    // The caller's array must have room for count flags; they are all 0 unless a match is found
    // below.
    memset(blob_flags, 0, sizeof(int) * count);
    std::vector<bool> candidate(count, false);
    bool any = false;
    for (unsigned k = 0; k < count && arguments; ++k) {
        const VARIANT& v = arguments[k];
        // Two forms qualify: a byte array passed directly, and one inside a VARIANT passed by
        // reference.
        candidate[k] = v.vt == (VT_ARRAY | VT_UI1) ||
                       (v.vt == (VT_BYREF | VT_VARIANT) && v.pvarVal && v.pvarVal->vt == (VT_ARRAY | VT_UI1));
        any = any || candidate[k];
    }
    // Without a candidate the routine lookup is not needed.
    if (!any || !instance || !name)
        return 0;
    unsigned short id = 0;
    unsigned long matches = 0, declared = 0;
    long is_event = 0, varargs = 0;
    unsigned short* types = nullptr;
    const long found = ob_lookup_routine_by_name(s, instance, name, &id, &matches, &is_event, &declared, &types, &varargs);
    // The declared types count when exactly one routine matches and it takes the same number of
    // arguments; with several matches the choice would be open. Arguments lie in reverse order, as
    // in DISPPARAMS: with three of them, arguments[0] belongs to types[2].
    if (found == 0 && matches == 1 && declared == count && types)
        for (unsigned k = 0; k < count; ++k)
            if (candidate[k] && types[count - 1 - k] == OT_TYPE_BLOB)
                blob_flags[k] = 1;
    // The type list is released whether or not the match was good enough to use.
    if (types)
        QwHeap_free(types);
    return 0;
}

// Both output flags are set to true but not reset, so that the recursive calls can add to them;
// the caller must start them at false.
unsigned short TypeDescToType(ITypeInfo* info, const TYPEDESC* type, bool* by_reference, bool* array)
{
    if (!type)
        return OT_TYPE_VOID;
    if (type->vt & VT_BYREF)
        *by_reference = true;
    if (type->vt & VT_ARRAY)
        *array = true;
    switch (type->vt & 0x0FFF) {
    case VT_PTR:
        *by_reference = true;
        // Pointers to pointers collapse into a single by-reference flag, and the innermost type
        // decides the result.
        return TypeDescToType(info, type->lptdesc, by_reference, array);
    case VT_USERDEFINED: {
        ITypeInfo* referenced = nullptr;
        unsigned short result = OT_TYPE_VOID;
        // A type handle has meaning just within the type information it came from. That is why an
        // alias is followed below with the referenced information and not with the original one.
        if (info && SUCCEEDED(info->GetRefTypeInfo(type->hreftype, &referenced)) && referenced) {
            TYPEATTR* attributes = nullptr;
            if (SUCCEEDED(referenced->GetTypeAttr(&attributes)) && attributes) {
                switch (attributes->typekind) {
                // An enumeration is treated as a script integer, while records, dispatch
                // interfaces and classes become OLE objects. Other kinds stay OT_TYPE_VOID.
                case TKIND_ENUM: result = OT_TYPE_INT; break;
                case TKIND_RECORD:
                case TKIND_DISPATCH:
                case TKIND_COCLASS: result = kClassOleObject; break;
                case TKIND_ALIAS: result = TypeDescToType(referenced, &attributes->tdescAlias, by_reference, array); break;
                default: break;
                }
                // Released after the alias has been followed, because its description lies inside
                // the attributes, and before the type information that owns them.
                referenced->ReleaseTypeAttr(attributes);
            }
            referenced->Release();
        }
        return result;
    }
    default:
        return VarTypeToType(type->vt);
    }
}

} // namespace qw::ole

extern "C" long QWAPI QWOLE_CleanUpOLEToQWCallArgument(obthis* s, VARIANT* source, OT_DATA_NODE* argument,
                                                        void* session_object)
{
    // An exception must not cross the C boundary. In this entry and the next, a null session or an
    // exception answers 0, the same as nothing to do.
    try {
        return s ? qw::ole::CleanUpOLEToQWCallArgument(s, source, argument, session_object) : 0;
    } catch (...) {
        return 0;
    }
}

extern "C" long QWAPI QWOLE_CheckFuncConvertToBlob(obthis* s, OB_RTINST* instance, const char* name, VARIANT* arguments,
                                                    unsigned count, int* blob_flags)
{
    try {
        return s ? qw::ole::CheckFuncConvertToBlob(s, instance, name, arguments, count, blob_flags) : 0;
    } catch (...) {
        return 0;
    }
}

extern "C" long QWAPI QWOLE_VariantToObData(obthis* s, VARIANT* source, OT_DATA_NODE* target, int blob_mode)
{
    try {
        // Source and target are checked inside the conversion, which answers 0 when either is
        // null; a missing session is reported as an unsupported type.
        return s ? qw::ole::VariantToObData(s, source, target, blob_mode) : qw::ole::kUnsupportedType;
    } catch (...) {
        return qw::ole::kUnsupportedType;
    }
}

extern "C" long QWAPI QWOLE_ObDataToVariant(obthis* s, OT_DATA_NODE* value, VARIANT* result, void* session_object)
{
    try {
        // Value and result are tested here because ObDataToVariant zeroes the result before it
        // looks at anything else.
        return s && value && result ? qw::ole::ObDataToVariant(s, value, result, session_object)
                                    : qw::ole::kUnsupportedType;
    } catch (...) {
        return qw::ole::kUnsupportedType;
    }
}
