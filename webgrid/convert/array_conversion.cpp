// The array and blob half of the converter: SAFEARRAYs and component arrays element by element
// (the first dimension runs fastest), byte SAFEARRAYs and blobs, their VARIANT forms, the table of
// script types and CombineModes. An array operation answers 0 once its arguments pass the
// checks: an element that cannot be copied ends the copy, the rest left as they were.
#include <string.h>

#include <memory>
#include <vector>

#include "webgrid/convert/type_converter.h"

namespace qw::webgrid {
namespace {

// Clearing the pointer makes a second release harmless, which the bounds loop and the per-kind
// temporaries of the copier rely on.
template <class T>
void release(T*& p)
{
    if (p)
        p->Release();
    p = nullptr;
}

// The bytes one element of the kind takes in the element area: a VARIANT for arrays of VARIANTs,
// else the kind's element type (a pointer for texts, objects and nested arrays).
size_t element_size(long kind, bool variants)
{
    if (variants)
        return sizeof(VARIANT);
    switch (QWCOMTypeConverter::ElementVarType(kind)) {
    case VT_UI1:
        return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
        return 2;
    case VT_R8:
    case VT_DATE:
        return 8;
    // Covers VT_I4, VT_UI4 and VT_R4 as well as the pointer types, which take 4 bytes in a 32-bit
    // process.
    default:
        return 4;
    }
}

// Whether the SAFEARRAY's elements fit the element area of the kind; a larger element (a record,
// a wider number) would overrun it.
bool elements_fit(SAFEARRAY* sa, long kind)
{
    return SafeArrayGetElemsize(sa) <= element_size(kind, (sa->fFeatures & FADF_VARIANT) != 0);
}

// One array conversion in one direction.
class QWCOMArrayCopier {
public:
    // Reading a SAFEARRAY into a new component array of the session.
    QWCOMArrayCopier(SAFEARRAY* source, long kind, QWISession* session, long bounded)
        : safearray_(source), session_(session), kind_(kind), converter_(session)
    {
        // A failure anywhere in this constructor returns early and leaves array_ null; the caller
        // learns of it by testing array(). index_ gets at least one entry, so index_[0] can be
        // read and hold the end mark even for an array without dimensions.
        dims_ = SafeArrayGetDim(source);
        bounds_.assign(dims_, SAFEARRAYBOUND{});
        index_.assign(dims_ ? dims_ : 1, 0);
        index_[0] = -1;
        if (CreateQWIArrayBoundsList(&list_) < 0)
            return;
        for (UINT d = 1; d <= dims_; ++d) {
            LONG lower = 0, upper = 0;
            if (FAILED(SafeArrayGetLBound(source, d, &lower)) || FAILED(SafeArrayGetUBound(source, d, &upper)))
                return;
            // The bounds are inclusive, so 0 to 4 gives {5, 0}. bounds_ keeps the SAFEARRAY's own
            // numbering, which the element calls need; only the component array's subscripts are
            // shifted.
            bounds_[d - 1] = {static_cast<ULONG>(upper - lower + 1), lower};
            if (lower != 1)
                shift_ = true;
            QWIArrayBounds* b = nullptr;
            // A dimension that starts at 1 keeps its bounds, any other moves up by one: 0 to 4
            // becomes 1 to 5. The decision is made per dimension, and script_index has to repeat
            // it for each subscript.
            if (lower == 1)
                CreateQWIArrayBounds(lower, upper, session, &b);
            else
                CreateQWIArrayBounds(lower + 1, upper + 1, session, &b);
            if (!b)
                return;
            list_->Add(b);
            b->Release();
        }
        if (bounded)
            CreateQWIArray(list_, kind, session, &array_);
        else
            CreateQWIUnboundedArray(list_, kind, session, &array_);
    }

    // Writing a component array into a SAFEARRAY (null: none yet).
    QWCOMArrayCopier(QWIArray* source, SAFEARRAY* target, long kind, long bounded)
        : safearray_(target), kind_(kind), converter_(nullptr)
    {
        array_ = source;
        // The copier takes its own reference, matched by the destructor, so both directions can
        // release array_ in the same way.
        array_->AddRef();
        unsigned long n = 0;
        array_->GetDimensionCount(&n);
        dims_ = n;
        bounds_.assign(dims_, SAFEARRAYBOUND{});
        index_.assign(dims_ ? dims_ : 1, 0);
        index_[0] = -1;
        // The shift is decided once from the existing target and then holds for every dimension,
        // unlike in the reading direction. Without a target there is no shift, and create() makes
        // a SAFEARRAY with the component array's own bounds.
        shift_ = target && target->cDims > 0 && target->rgsabound[0].lLbound == 0;
        array_->GetBounds(&list_);
        QWIArrayBounds* b = nullptr;
        UINT d = 0;
        // Bounds are taken in list order and capped at dims_, so a longer list cannot write past
        // bounds_. With a zero-based target, component bounds 1 to 5 become {5, 0}; without the
        // shift they become {5, 1}.
        for (long r = list_ ? list_->First(&b) : QWRESULT_FAIL; r >= 0 && b && d < dims_; r = list_->Next(&b)) {
            long lower = 0, upper = 0;
            b->GetLowerBound(&lower);
            b->GetUpperBound(&upper);
            bounds_[d++] = {static_cast<ULONG>(upper - lower + 1), shift_ ? lower - 1 : lower};
            release(b);
        }
        // When the loop stops because dims_ was reached, b still holds the bounds that Next just
        // handed out; this gives that reference back. After a normal end b is already null and
        // nothing happens.
        release(b);
        // With bounded zero, an existing one-dimensional target is resized to the source's bounds
        // before the copy. With bounded non-zero it keeps its size.
        if (!bounded && target && dims_ > 0)
            SafeArrayRedim(target, &bounds_[0]);
    }

    // safearray_ is not destroyed here: it belongs to the caller, also when create() made it,
    // since the caller stores it in its own slot.
    ~QWCOMArrayCopier()
    {
        release(list_);
        release(array_);
    }

    // Borrowed: the reference goes away with the copier, so a caller that keeps the array must add
    // its own.
    QWIArray* array() const { return array_; }
    SAFEARRAY* safearray() const { return safearray_; }
    // A new SAFEARRAY of the kind's elements with the component array's bounds.
    SAFEARRAY* create() { return safearray_ = SafeArrayCreate(ElementVarType(kind_), dims_, bounds_.data()); }

    long copy_to_array() { return visit(&QWCOMArrayCopier::element_to_array); }
    long copy_to_safearray() { return visit(&QWCOMArrayCopier::element_to_safearray); }

private:
    static VARTYPE ElementVarType(long kind) { return QWCOMTypeConverter::ElementVarType(kind); }

    // Runs one step per element until next_index sets the end mark or a step answers a negative
    // status. The public conversions drop the returned status, which is why a copy that stops
    // early still answers 0 there.
    long visit(long (QWCOMArrayCopier::*step)())
    {
        first_index();
        long status = 0;
        while (dims_ > 0 && index_[0] >= 0 && status >= 0) {
            status = (this->*step)();
            next_index();
        }
        return status;
    }
    void first_index()
    {
        if (dims_ == 0)
            return;
        for (UINT d = 0; d < dims_; ++d)
            index_[d] = bounds_[d].lLbound;
    }
    void next_index()
    {
        // Counts like an odometer with the first dimension as the fastest wheel. For bounds 0 to 1
        // and 0 to 2 the order is (0,0), (1,0), (0,1), (1,1), (0,2), (1,2). When the last
        // dimension wraps too, index_[0] becomes -1, the mark that visit and both steps test.
        for (UINT d = 0; d < dims_; ++d) {
            if (++index_[d] < bounds_[d].lLbound + static_cast<LONG>(bounds_[d].cElements))
                return;
            index_[d] = bounds_[d].lLbound;
        }
        index_[0] = -1;
    }
    // The component array's subscripts of the current element.
    std::vector<long> script_index(bool reading) const
    {
        std::vector<long> i(index_.begin(), index_.end());
        // When reading, a dimension that starts at 1 was not shifted by the constructor and is
        // skipped here: for lower bounds 0 and 1, the SAFEARRAY element (0,1) is component element
        // (1,1). When writing, the shift applies to all dimensions, so each subscript gets one
        // added.
        if (shift_)
            for (UINT d = 0; d < dims_; ++d)
                if (!reading || bounds_[d].lLbound != 1)
                    ++i[d];
        return i;
    }

    // Moves one element in three stages: from the SAFEARRAY into the raw area, from the area into
    // a new QWIValue by store, and from there into the component array by SetItem. Each stage runs
    // only if the one before succeeded, while the cleanup at the end runs for all of them.
    long element_to_array()
    {
        if (index_[0] < 0 || !safearray_)
            return 0;
        QWIValue* value = nullptr;
        if (const long r = CreateQWIValue(kind_, session_, &value); r < 0)
            return r;
        unsigned char area[16] = {};
        static_assert(sizeof area >= sizeof(VARIANT), "the area takes any element that fits a kind");
        VARIANT element, coerced;
        VariantInit(&element);
        VariantInit(&coerced);
        long status = 0;
        USHORT features = safearray_->fFeatures;
        // SafeArrayGetElement writes as many bytes as the SAFEARRAY's element size says, whatever
        // the buffer holds, so the size must be checked before the call.
        if (!elements_fit(safearray_, kind_)) {
            value->Release();
            return QWCOM_E_ELEMENTTYPE;
        }
        if (features & FADF_VARIANT) {
            // Elements of a VARIANT array may each have another type, so each is coerced to the
            // kind's type first. The 8 bytes copied are the data part of the coerced VARIANT,
            // which puts the value at the start of the area, as in the branch for plain elements.
            if (FAILED(SafeArrayGetElement(safearray_, index_.data(), &element)) ||
                FAILED(VariantChangeType(&coerced, &element, 0, ElementVarType(kind_))))
                status = QWCOM_E_ELEMENTACCESS;
            else
                memcpy(area, &V_UI1(&coerced), 8);
        } else if (FAILED(SafeArrayGetElement(safearray_, index_.data(), area))) {
            status = QWCOM_E_ELEMENTACCESS;
        }
        if (status == 0)
            status = store(value, area);
        if (status >= 0) {
            const std::vector<long> i = script_index(true);
            status = array_->SetItem(dims_, i.data(), value);
        }
        // SafeArrayGetElement returns a fresh copy of a BSTR, which has to be freed here. From a
        // VARIANT array the pointer in the area still belongs to coerced, and VariantClear frees
        // it; freeing it here too would free it twice. After a failed read the area is zero and
        // SysFreeString ignores null.
        if (kind_ == QWI_TYPE_STRING && !(features & FADF_VARIANT)) {
            BSTR copy = nullptr;
            memcpy(&copy, area, sizeof copy);
            SysFreeString(copy);
        }
        VariantClear(&element);
        VariantClear(&coerced);
        value->Release();
        return status;
    }

    // The 8-byte element area into the value, by kind.
    long store(QWIValue* v, const unsigned char* area)
    {
        short i16;
        unsigned short u16;
        long i32;
        unsigned long u32;
        float f;
        double d;
        // The bytes are copied into typed locals rather than read through cast pointers, which
        // avoids alignment and aliasing trouble. Only the local that fits kind_ has a meaning; the
        // area is at least 8 bytes, so the wide reads stay inside it.
        memcpy(&i16, area, 2);
        memcpy(&u16, area, 2);
        memcpy(&i32, area, 4);
        memcpy(&u32, area, 4);
        memcpy(&f, area, 4);
        memcpy(&d, area, 8);
        switch (kind_) {
        case QWI_TYPE_CHAR:
            return v->SetChar(static_cast<char>(area[0]));
        case QWI_TYPE_INT:
            return v->SetInt(i16);
        case QWI_TYPE_UINT:
            return v->SetUInt(u16);
        case QWI_TYPE_SHORT:
            return v->SetShort(i16);
        case QWI_TYPE_USHORT:
            return v->SetUShort(u16);
        case QWI_TYPE_LONG:
            return v->SetLong(i32);
        case QWI_TYPE_ULONG:
            return v->SetULong(u32);
        case QWI_TYPE_REAL:
            return v->SetReal(f);
        case QWI_TYPE_DOUBLE:
            return v->SetDouble(d);
        case QWI_TYPE_BOOLEAN: {
            VARIANT_BOOL b = 0;
            converter_.BooleanToVariantBool(&b, i16);
            return v->SetBoolean(b);
        }
        // Decimals travel as doubles, matching VT_R8 in ElementVarType, so digits beyond a
        // double's precision are lost on the way.
        case QWI_TYPE_DECIMAL:
            return with_object<QWIDecimal>(converter_.DoubleToDecimal(&decimal_, d), decimal_,
                                           [&](QWIDecimal* o) { return v->SetDecimal(o); });
        case QWI_TYPE_DATE:
            return with_object<QWIDate>(converter_.DATEToDate(&date_, d), date_,
                                        [&](QWIDate* o) { return v->SetDate(o); });
        case QWI_TYPE_TIME:
            return with_object<QWITime>(converter_.DATEToTime(&time_, d), time_,
                                        [&](QWITime* o) { return v->SetTime(o); });
        case QWI_TYPE_DATETIME:
            return with_object<QWIDateTime>(converter_.DATEToDateTime(&datetime_, d), datetime_,
                                            [&](QWIDateTime* o) { return v->SetDateTime(o); });
        case QWI_TYPE_STRING: {
            BSTR b = nullptr;
            memcpy(&b, area, sizeof b);
            QWIString* s = nullptr;
            const long r = converter_.BSTRRefToString(&s, &b);
            if (r != 0)
                return r;
            const long set = v->SetString(s);
            s->Release();
            return set;
        }
        default:
            return QWCOM_E_ELEMENTTYPE;
        }
    }

    template <class T, class F>
    static long with_object(long status, T*& object, F set)
    {
        // object is a reference to the member because the converter call that fills it is another
        // argument of the same call. A pointer passed by value could be read before it was filled.
        // Releasing through the reference also sets the member back to null for the next element.
        if (status != 0) {
            release(object);
            return status;
        }
        const long r = set(object);
        release(object);
        return r;
    }

    long element_to_safearray()
    {
        if (index_[0] < 0 || !safearray_)
            return 0;
        const std::vector<long> i = script_index(false);
        QWIValue* value = nullptr;
        if (array_->GetItem(dims_, i.data(), &value) < 0 || !value)
            return QWCOM_E_ELEMENTACCESS;
        unsigned char area[16] = {};
        long status = fetch(value, area);
        if (status >= 0) {
            // A VARIANT array needs its element wrapped with a type word; the 8 bytes of the area
            // become its data part. A BSTR wrapped this way is only borrowed by element, so
            // element is not cleared and the string is freed once, below.
            if (safearray_->fFeatures & FADF_VARIANT) {
                VARIANT element;
                VariantInit(&element);
                V_VT(&element) = ElementVarType(kind_);
                memcpy(&V_UI1(&element), area, 8);
                SafeArrayPutElement(safearray_, index_.data(), &element);
            } else if (kind_ == QWI_TYPE_STRING) {
                BSTR b = nullptr;
                memcpy(&b, area, sizeof b);
                // For BSTR elements SafeArrayPutElement expects the string pointer itself, not the
                // address of a variable holding it as for numbers.
                SafeArrayPutElement(safearray_, index_.data(), b);
            } else {
                SafeArrayPutElement(safearray_, index_.data(), area);
            }
            // SafeArrayPutElement stores its own copy of the string, both as a plain element and
            // inside a VARIANT, so the BSTR made by fetch is freed in either case.
            if (kind_ == QWI_TYPE_STRING) {
                BSTR b = nullptr;
                memcpy(&b, area, sizeof b);
                SysFreeString(b);
            }
        }
        value->Release();
        return status;
    }

    // The value into the 8-byte element area, by kind.
    long fetch(QWIValue* v, unsigned char* area)
    {
        switch (kind_) {
        case QWI_TYPE_CHAR: {
            char c = 0;
            const long r = v->GetChar(&c);
            area[0] = static_cast<unsigned char>(c);
            return r;
        }
        case QWI_TYPE_INT: {
            long x = 0;
            const long r = v->GetInt(&x);
            // The value arrives as a long but the element has 16 bits, so only the low half is
            // kept: 70000 is stored as 4464.
            const short n = static_cast<short>(x);
            memcpy(area, &n, 2);
            return r;
        }
        case QWI_TYPE_UINT: {
            unsigned long x = 0;
            const long r = v->GetUInt(&x);
            const unsigned short n = static_cast<unsigned short>(x);
            memcpy(area, &n, 2);
            return r;
        }
        case QWI_TYPE_SHORT: {
            short x = 0;
            const long r = v->GetShort(&x);
            memcpy(area, &x, 2);
            return r;
        }
        case QWI_TYPE_USHORT: {
            unsigned short x = 0;
            const long r = v->GetUShort(&x);
            memcpy(area, &x, 2);
            return r;
        }
        case QWI_TYPE_LONG: {
            long x = 0;
            const long r = v->GetLong(&x);
            memcpy(area, &x, 4);
            return r;
        }
        case QWI_TYPE_ULONG: {
            unsigned long x = 0;
            const long r = v->GetULong(&x);
            memcpy(area, &x, 4);
            return r;
        }
        case QWI_TYPE_REAL: {
            float x = 0;
            const long r = v->GetReal(&x);
            memcpy(area, &x, 4);
            return r;
        }
        case QWI_TYPE_DOUBLE: {
            double x = 0;
            const long r = v->GetDouble(&x);
            memcpy(area, &x, 8);
            return r;
        }
        case QWI_TYPE_BOOLEAN: {
            long x = 0;
            const long r = v->GetBoolean(&x);
            // Any non-zero value becomes VARIANT_TRUE, which is -1 with all bits set, not 1.
            const VARIANT_BOOL b = x ? VARIANT_TRUE : VARIANT_FALSE;
            memcpy(area, &b, 2);
            return r;
        }
        case QWI_TYPE_DECIMAL:
            return to_double<QWIDecimal>(v->GetDecimal(&decimal_), decimal_, area, [&](double* d, QWIDecimal* o) {
                return converter_.DecimalToDouble(d, o);
            });
        case QWI_TYPE_DATE:
            return to_double<QWIDate>(v->GetDate(&date_), date_, area,
                                      [&](double* d, QWIDate* o) { return converter_.DateToDATE(d, o); });
        case QWI_TYPE_TIME:
            return to_double<QWITime>(v->GetTime(&time_), time_, area,
                                      [&](double* d, QWITime* o) { return converter_.TimeToDATE(d, o); });
        case QWI_TYPE_DATETIME:
            return to_double<QWIDateTime>(
                v->GetDateTime(&datetime_), datetime_, area,
                [&](double* d, QWIDateTime* o) { return converter_.DateTimeToDATE(d, o); });
        case QWI_TYPE_STRING: {
            QWIString* s = nullptr;
            long r = v->GetString(&s);
            if (r < 0)
                return r;
            BSTR b = nullptr;
            r = converter_.StringToBSTR(&b, s);
            release(s);
            // Copied even when the conversion failed, so the area then holds whatever b was left
            // as; the status r tells the caller whether to use it.
            memcpy(area, &b, sizeof b);
            return r;
        }
        default:
            return QWCOM_E_ELEMENTTYPE;
        }
    }

    template <class T, class F>
    static long to_double(long status, T*& object, unsigned char* area, F convert)
    {
        // A getter that reports success but gives no object counts as an element that cannot be
        // read. A negative status is passed on unchanged.
        if (status < 0 || !object) {
            release(object);
            return status < 0 ? status : QWCOM_E_ELEMENTACCESS;
        }
        double d = 0;
        const long r = convert(&d, object);
        release(object);
        memcpy(area, &d, 8);
        return r;
    }

    SAFEARRAY* safearray_ = nullptr;
    QWIArray* array_ = nullptr;
    // Set only when reading, where CreateQWIValue needs it; the writing direction leaves it null.
    QWISession* session_ = nullptr;
    // The SAFEARRAY's bounds, first dimension first, in the same order as index_.
    std::vector<SAFEARRAYBOUND> bounds_;
    QWIArrayBoundsList* list_ = nullptr;
    long kind_ = 0;
    std::vector<LONG> index_;
    UINT dims_ = 0;
    QWCOMTypeConverter converter_;
    bool shift_ = false;
    // This and the next three are temporaries for one element, null again after each step.
    QWIDecimal* decimal_ = nullptr;
    QWIDate* date_ = nullptr;
    QWITime* time_ = nullptr;
    QWIDateTime* datetime_ = nullptr;
};

// The SAFEARRAY slot a VARIANT holds or refers to, by its type word; E_FAIL for a reference to a
// VARIANT when writing, QWCOM_E_NULLARG for a VARIANT without an array.
long array_slot(VARIANT* v, SAFEARRAY*** slot)
{
    if (V_VT(v) == (VT_BYREF | VT_VARIANT))
        return E_FAIL;
    // Must come before the plain VT_ARRAY test, which is also true for references. In a type word
    // such as 0x6011 (VT_BYREF, VT_ARRAY and VT_UI1) the data is the address of a SAFEARRAY
    // pointer; taken as the array itself it would be misread.
    if ((V_VT(v) & (VT_ARRAY | VT_BYREF)) == (VT_ARRAY | VT_BYREF)) {
        *slot = V_ARRAYREF(v);
        return 0;
    }
    if (V_VT(v) & VT_ARRAY) {
        *slot = &V_ARRAY(v);
        return 0;
    }
    return QWCOM_E_NULLARG;
}

// Reading follows a reference to a VARIANT.
const VARIANT* followed(const VARIANT* v)
{
    // Follows a chain of references of any length. A null reference on the way ends the loop and
    // gives null, so callers check the result rather than only their argument.
    while (v && V_VT(v) == (VT_BYREF | VT_VARIANT))
        v = V_VARIANTREF(v);
    return v;
}

// Indexes run from 0, so the target must be one-dimensional with lower bound 0 and at least length
// elements, as both callers arrange just before. The first failure ends the copy; with report
// false it is not passed on.
long store_bytes(SAFEARRAY* target, const unsigned char* data, unsigned long length, bool report)
{
    long status = 0;
    for (unsigned long i = 0; i < length; ++i) {
        LONG index = static_cast<LONG>(i);
        const HRESULT hr = SafeArrayPutElement(target, &index, const_cast<unsigned char*>(data + i));
        if (FAILED(hr)) {
            status = hr;
            break;
        }
    }
    return report ? status : 0;
}

}  // namespace

// Used to create SAFEARRAYs, to coerce VARIANT elements and, through element_size, to check
// widths, so a change here must be matched in store and fetch, which read and write the area by
// the same kinds. Kinds not listed fall back to VT_UI4.
VARTYPE QWCOMTypeConverter::ElementVarType(long kind)
{
    switch (kind) {
    case QWI_TYPE_CHAR:
        return VT_UI1;
    case QWI_TYPE_INT:
    case QWI_TYPE_SHORT:
        return VT_I2;
    case QWI_TYPE_UINT:
    case QWI_TYPE_USHORT:
        return VT_UI2;
    case QWI_TYPE_LONG:
        return VT_I4;
    case QWI_TYPE_ULONG:
        return VT_UI4;
    case QWI_TYPE_DECIMAL:
    case QWI_TYPE_DOUBLE:
        return VT_R8;
    case QWI_TYPE_REAL:
        return VT_R4;
    case QWI_TYPE_BOOLEAN:
        return VT_BOOL;
    case QWI_TYPE_DATE:
    case QWI_TYPE_TIME:
    case QWI_TYPE_DATETIME:
        return VT_DATE;
    case QWI_TYPE_STRING:
        return VT_BSTR;
    case QWI_TYPE_BLOB:
    case QWI_TYPE_ARRAY:
        return VT_SAFEARRAY;
    case QWI_TYPE_OBJECT:
        return VT_DISPATCH;
    default:
        return VT_UI4;
    }
}

long QWCOMTypeConverter::SafeArrayToArrayWithSession(QWIArray** out, QWISession* session, SAFEARRAY* source,
                                                     long kind, long bounded)
{
    if (!source || !session || !out)
        return QWCOM_E_NULLARG;
    *out = nullptr;
    // Elements larger than the kind's are refused before anything is made.
    if (!elements_fit(source, kind))
        return QWCOM_E_ELEMENTTYPE;
    std::unique_ptr<QWCOMArrayCopier> copier(new (std::nothrow) QWCOMArrayCopier(source, kind, session, bounded));
    // An answer of 0 does not prove that an array was made: after a failed allocation or a failed
    // constructor *out is still null, so callers must test it.
    if (!copier)
        return 0;
    // The copier drops its reference when it goes out of scope, so the caller gets one of its own.
    // The array is handed out even if the copy stopped early.
    if (copier->array()) {
        copier->copy_to_array();
        *out = copier->array();
        (*out)->AddRef();
    }
    return 0;
}

long QWCOMTypeConverter::SafeArrayToArray(QWIArray** out, SAFEARRAY* source, long kind, long bounded)
{
    return SafeArrayToArrayWithSession(out, session_, source, kind, bounded);
}

long QWCOMTypeConverter::SafeArrayRefToArray(QWIArray** out, SAFEARRAY** source, long kind, long bounded)
{
    if (!source)
        return QWCOM_E_NULLARG;
    return SafeArrayToArrayWithSession(out, session_, *source, kind, bounded);
}

long QWCOMTypeConverter::VariantToArray(QWIArray** out, const VARIANT* source, long kind, long bounded)
{
    const VARIANT* v = followed(source);
    if (!v)
        return QWCOM_E_NULLARG;
    SAFEARRAY** slot = nullptr;
    // array_slot is shared with the writing conversions and so takes a non-const VARIANT; here the
    // slot is only read. Its E_FAIL case cannot arise, since followed() has already stepped
    // through references to VARIANTs.
    if (const long r = array_slot(const_cast<VARIANT*>(v), &slot); r != 0)
        return r;
    return SafeArrayRefToArray(out, slot, kind, bounded);
}

long QWCOMTypeConverter::ArrayToSafeArray(SAFEARRAY** target, QWIArray* source, long kind, long bounded)
{
    if (!target || !source)
        return QWCOM_E_NULLARG;
    std::unique_ptr<QWCOMArrayCopier> copier(new (std::nothrow) QWCOMArrayCopier(source, *target, kind, bounded));
    if (!copier)
        return 0;
    // A null *target asks for a new SAFEARRAY, which then belongs to the caller. Its bounds are
    // the component array's, so 1 to 3 stays 1 to 3, while an existing zero-based target is filled
    // from 0. If creation fails, *target stays null and the copy steps do nothing.
    if (!copier->safearray())
        *target = copier->create();
    copier->copy_to_safearray();
    return 0;
}

long QWCOMTypeConverter::ArrayToVariant(VARIANT* target, QWIArray* source, long kind, long bounded)
{
    if (!target || !source)
        return QWCOM_E_NULLARG;
    SAFEARRAY** slot = nullptr;
    // The VARIANT must already have VT_ARRAY in its type word; an empty one is refused with
    // QWCOM_E_NULLARG. Its array pointer may be null, in which case a new array goes into the
    // slot, and the type word is left unchanged.
    if (const long r = array_slot(target, &slot); r != 0)
        return r;
    std::unique_ptr<QWCOMArrayCopier> copier(new (std::nothrow) QWCOMArrayCopier(source, *slot, kind, bounded));
    if (!copier)
        return QWCOM_E_NULLARG;
    if (!copier->safearray())
        *slot = copier->create();
    copier->copy_to_safearray();
    return 0;
}

long QWCOMTypeConverter::SafeArrayRefToBlob(QWIBlob** out, SAFEARRAY** source)
{
    if (!out || !source || !*source)
        return QWCOM_E_NULLARG;
    *out = nullptr;
    SAFEARRAY* a = *source;
    // Only the shape is checked, one dimension of one-byte elements, not the element type.
    if (SafeArrayGetDim(a) != 1 || SafeArrayGetElemsize(a) != 1)
        return QWCOM_E_NULLARG;
    LONG lower = 0, upper = 0;
    if (FAILED(SafeArrayGetLBound(a, 1, &lower)) || FAILED(SafeArrayGetUBound(a, 1, &upper)))
        return QWCOM_E_NULLARG;
    void* data = nullptr;
    // Locks the array while its memory is in use. Each successful call needs the
    // SafeArrayUnaccessData below, or the array stays locked and can be neither resized nor
    // destroyed.
    if (FAILED(SafeArrayAccessData(a, &data)))
        return QWCOM_E_NULLARG;
    // The count comes from the inclusive bounds, so any lower bound works: 5 to 9 gives 5 bytes.
    CreateQWIBlob(static_cast<unsigned long>(upper - lower + 1), data, out);
    SafeArrayUnaccessData(a);
    return 0;
}

long QWCOMTypeConverter::VariantToBlob(QWIBlob** out, const VARIANT* source)
{
    const VARIANT* v = followed(source);
    if (!v)
        return QWCOM_E_NULLARG;
    SAFEARRAY** slot = nullptr;
    // Whatever array_slot answers, the caller sees QWCOM_E_NULLARG, unlike VariantToArray, which
    // passes the code on.
    if (const long r = array_slot(const_cast<VARIANT*>(v), &slot); r != 0)
        return QWCOM_E_NULLARG;
    return SafeArrayRefToBlob(out, slot);
}

namespace {

// The blob's bytes, or QWCOM_E_NULLARG for a blob without any.
long blob_bytes(QWIBlob* blob, unsigned char** data, unsigned long* length)
{
    // The size is asked first, so an empty blob fails before its data is touched. Both blob
    // writers therefore refuse an empty blob and leave their target unchanged.
    if (!blob || blob->GetSize(length) < 0 || *length == 0 || blob->GetData(data) < 0 || !*data)
        return QWCOM_E_NULLARG;
    return 0;
}

}  // namespace

long QWCOMTypeConverter::BlobToSafeArray(SAFEARRAY** target, QWIBlob* source)
{
    if (!target)
        return QWCOM_E_NULLARG;
    unsigned char* data = nullptr;
    unsigned long length = 0;
    if (const long r = blob_bytes(source, &data, &length); r != 0)
        return r;
    SAFEARRAYBOUND bound = {length, 0};
    // A missing target is created; an existing one is resized to 0 to length - 1, so its former
    // size and lower bound do not matter.
    if (!*target) {
        *target = SafeArrayCreate(VT_UI1, 1, &bound);
    } else if (SafeArrayGetDim(*target) != 1 || FAILED(SafeArrayRedim(*target, &bound))) {
        return QWCOM_E_NULLARG;
    }
    if (!*target)
        return QWCOM_E_NULLARG;
    return store_bytes(*target, data, length, false);
}

long QWCOMTypeConverter::BlobToVariant(VARIANT* target, QWIBlob* source)
{
    unsigned char* data = nullptr;
    unsigned long length = 0;
    if (const long r = blob_bytes(source, &data, &length); r != 0)
        return r;
    if (!target)
        return QWCOM_E_NULLARG;
    SAFEARRAY** slot = nullptr;
    if (const long r = array_slot(target, &slot); r != 0)
        return r;
    SAFEARRAYBOUND bound = {length, 0};
    // Unlike BlobToSafeArray this does not create an array: the VARIANT must already hold a
    // one-dimensional one, which is resized to fit. Element failures are reported here, as the
    // last argument of store_bytes is true.
    if (!*slot || SafeArrayGetDim(*slot) != 1 || FAILED(SafeArrayRedim(*slot, &bound)))
        return QWCOM_E_NULLARG;
    return store_bytes(*slot, data, length, true);
}

// ---- the table of script types

namespace {

// One script type with its C and automation names. The two flags belong to the C and the
// automation column; GetTypeFlag picks between them.
struct TypeRow {
    const char* script;
    const char* c_type;
    long c_flag;
    const char* automation;
    long automation_flag;
    VARTYPE vt;
};
// Row order matters because find_row takes the first match and several names and type codes
// repeat. The C type "short" gives "boolean", not "integer"; VT_R8 gives "double", not "decimal";
// "DATE" gives "date". Moving a row can change the reverse lookups.
constexpr TypeRow QWCOMTypeTable[] = {
    {"boolean", "short", 1, "VARIANT_BOOL", 1, VT_BOOL},
    {"character", "wchar_t", 1, "unsigned char", 1, VT_UI1},
    {"integer", "short", 0, "short", 0, VT_I2},
    {"unsignedinteger", "unsigned short", 0, "unsigned short", 0, VT_UI2},
    {"long", "long", 0, "long", 0, VT_I4},
    {"unsignedlong", "unsigned long", 0, "unsigned long", 0, VT_UI4},
    {"real", "float", 0, "float", 0, VT_R4},
    {"double", "double", 0, "double", 0, VT_R8},
    {"decimal", "double", 1, "double", 1, VT_R8},
    {"string", "LPWSTR", 1, "BSTR", 1, VT_BSTR},
    {"date", "struct tm", 1, "DATE", 1, VT_DATE},
    {"time", "struct tm", 1, "DATE", 1, VT_DATE},
    {"datetime", "struct tm", 1, "DATE", 1, VT_DATE},
    {"blob", "SAFEARRAY ** ", 0, "SAFEARRAY **", 1, VT_ARRAY | VT_UI1},
    {"Instance", "LPUNKNOWN", 1, "LPDISPATCH", 1, VT_DISPATCH},
    {"oleobject", "IUnknown *", 1, "IDispatch *", 1, VT_DISPATCH},
    {"resultset", "IUnknown *", 1, "IDispatch *", 1, VT_DISPATCH},
    {"adoresultset", "IUnknown *", 1, "IDispatch *", 1, VT_DISPATCH},
    {"", "void", 0, "void", 0, VT_VOID},
};
static_assert(sizeof QWCOMTypeTable / sizeof QWCOMTypeTable[0] == 19, "19 rows");

// ASCII letters only are folded.
bool same_name(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        char x = *a, y = *b;
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        // Checked before the end test, so a name that is only the beginning of the other differs
        // at its terminator: "long" does not match "longer". Beyond this point x and y are equal,
        // and one NUL test serves both.
        if (x != y)
            return false;
        if (!x)
            return true;
    }
}

template <class Match>
const TypeRow* find_row(Match match)
{
    for (const TypeRow& r : QWCOMTypeTable)
        if (match(r))
            return &r;
    return nullptr;
}

}  // namespace

HRESULT GetCTypeName(const char* script_type, const char** c_type)
{
    if (!script_type || !c_type)
        return E_INVALIDARG;
    const TypeRow* r = find_row([&](const TypeRow& t) { return same_name(t.script, script_type); });
    // An unknown name leaves *c_type untouched. The texts handed out by the lookups are string
    // constants of the table and must not be freed.
    if (!r)
        return E_FAIL;
    *c_type = r->c_type;
    return S_OK;
}

HRESULT GetAutomationType(const char* script_type, const char** automation_type, VARTYPE* vt)
{
    // Either output may be left out, but not both.
    if (!script_type || (!automation_type && !vt))
        return E_INVALIDARG;
    const TypeRow* r = find_row([&](const TypeRow& t) { return same_name(t.script, script_type); });
    if (!r)
        return E_FAIL;
    if (automation_type)
        *automation_type = r->automation;
    if (vt)
        *vt = r->vt;
    return S_OK;
}

HRESULT GetTypeNameOfCType(const char* c_type, const char** script_type)
{
    if (!c_type || !script_type)
        return E_INVALIDARG;
    const TypeRow* r = find_row([&](const TypeRow& t) { return same_name(t.c_type, c_type); });
    if (!r)
        return E_FAIL;
    *script_type = r->script;
    return S_OK;
}

HRESULT GetTypeNameOfAutomationType(const char* automation_type, VARTYPE vt, const char** script_type)
{
    if (!script_type)
        return E_INVALIDARG;
    const TypeRow* r = find_row(
        [&](const TypeRow& t) { return automation_type ? same_name(t.automation, automation_type) : t.vt == vt; });
    if (!r)
        return E_FAIL;
    *script_type = r->script;
    return S_OK;
}

HRESULT GetTypeFlag(const char* script_type, const long* selector, long* flag)
{
    if (!script_type)
        return E_INVALIDARG;
    const TypeRow* r = find_row([&](const TypeRow& t) { return same_name(t.script, script_type); });
    // An unknown type still answers S_OK and leaves *flag as it was, so the caller should set it
    // beforehand. A null or zero selector picks the C flag. "blob" is the one row where the choice
    // matters: 0 for C, 1 for automation.
    if (r && flag)
        *flag = selector && *selector ? r->automation_flag : r->c_flag;
    return S_OK;
}

long CombineModes(QWCOMModeObject* object, long* combined, long* first, long* second, long value)
{
    if (!object)
        return QWRESULT_FAIL;
    long a = 0, b = 0;
    object->GetFirstMode(&a);
    object->GetSecondMode(&b);
    // The result is 0 when both modes are 0, 2 when they are made up of 0 and 2 with at least one
    // 2, and 1 for everything else. So (0,2) and (2,2) give 2, while (1,0) and (1,2) give 1.
    long c = 1;
    if (a == 0 && b == 0)
        c = 0;
    else if ((a == 2 || a == 0) && (b == 2 || b == 0))
        c = 2;
    if (combined)
        *combined = c;
    if (first)
        *first = a;
    if (second)
        *second = b;
    // Runs whichever outputs were asked for, and only after both modes were read, so the values
    // handed out are those from before the call.
    object->SetValue(value);
    return 0;
}

}  // namespace qw::webgrid
