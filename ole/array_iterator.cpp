// The walk and the copies between script arrays and SAFEARRAYs. Script element k (from 0) pairs
// with the k-th index vector of the walk; a SAFEARRAY made from a script array has the script
// array's extents and lower bounds 0. When both sides are given with different shapes the copy
// stays within the smaller one.
#include "ole/array_iterator.h"

#include "diagnostics/ide/ide.h"
#include "ole/conversion.h"
#include "ole/dispatcher.h"
#include "ole/messages.h"

namespace qw::ole {

long ArrayIterator::AllocateVectors(long dimensions)
{
    if (dimensions < 1)
        return kVectorsCount;
    index_.assign(dimensions, 0);
    script_bounds_.assign(dimensions, OB_ARRAY_BOUND{0, 0});
    safe_bounds_.assign(dimensions, SAFEARRAYBOUND{0, 0});
    return 0;
}

void ArrayIterator::Count()
{
    element_count_ = script_bounds_.empty() ? 0 : 1;
    for (const OB_ARRAY_BOUND& b : script_bounds_)
        element_count_ *= b.upper >= b.lower ? static_cast<unsigned long>(b.upper - b.lower + 1) : 0;
    if (safe_) {
        unsigned long safe_count = safe_bounds_.empty() ? 0 : 1;
        for (const SAFEARRAYBOUND& b : safe_bounds_)
            safe_count *= b.cElements;
        if (safe_count < element_count_ || script_bounds_.empty())
            element_count_ = safe_count;
    }
    if (array_ && element_count_ > ot_array_num_items(session_, array_))
        element_count_ = ot_array_num_items(session_, array_);
}

long ArrayIterator::ReadSafeBounds()
{
    if (!safe_ || index_.empty())
        return 0;
    const UINT dimensions = SafeArrayGetDim(safe_);
    for (UINT d = 0; d < index_.size() && d < dimensions; ++d) {
        LONG lower = 0, upper = 0;
        if (FAILED(SafeArrayGetLBound(safe_, d + 1, &lower)))
            return kLowerBoundFailed;
        if (FAILED(SafeArrayGetUBound(safe_, d + 1, &upper)))
            return kUpperBoundFailed;
        safe_bounds_[d] = {static_cast<ULONG>(upper - lower + 1), lower};
        if (!array_)
            script_bounds_[d] = {lower, upper};
    }
    Count();
    return 0;
}

long ArrayIterator::Set(VARIANT* variant)
{
    if (!variant || !(variant->vt & VT_ARRAY))
        return kVariantNotArray;
    SAFEARRAY* a = (variant->vt & VT_BYREF) ? (variant->pparray ? *variant->pparray : nullptr) : variant->parray;
    element_vt_ = variant->vt & ~(VT_ARRAY | VT_BYREF);
    return a ? Set(a) : 0;
}

long ArrayIterator::Set(SAFEARRAY* a)
{
    if (!a)
        return kSetSafeNotArray;
    safe_ = a;
    if (element_vt_ == VT_EMPTY) {
        VARTYPE vt = VT_EMPTY;
        if (SUCCEEDED(SafeArrayGetVartype(a, &vt)))
            element_vt_ = vt;
    }
    if (array_)
        return ReadSafeBounds();
    const long failed = AllocateVectors(SafeArrayGetDim(a));
    if (failed) {
        safe_ = nullptr;
        return failed;
    }
    const long read = ReadSafeBounds();
    if (read)
        safe_ = nullptr;
    position_ = 0;
    return read;
}

long ArrayIterator::Set(OT_DATA_NODE* value)
{
    if (!value || !ot_node_is_array(value))
        return kSetObNotArray;
    auto* a = static_cast<OB_NARRAY*>(ot_node_ptr(value));
    if (!a)
        return kSetObNoArray;
    array_ = a;
    element_type_ = value->type;
    if (ot_array_num_items(session_, a) > 0) {
        OT_DATA_NODE* first = ot_array_index(session_, a, 0);
        if (first && ot_type_is_class(first->type) && ot_node_ptr(first) &&
            IsAutomationClass(SystemClassOf(session_, static_cast<OB_RTINST*>(ot_node_ptr(first)))))
            element_type_ = kClassOleObject;
    }
    if (safe_)
        return ReadSafeBounds();
    OB_ARRAY_INFO* info = ob_get_array_info(session_, value);
    const long dimensions = info ? static_cast<long>(info->dimensionCount) : 1;
    long failed = AllocateVectors(dimensions < 1 ? 1 : dimensions);
    if (!failed) {
        if (info && info->dimensionCount >= 1) {
            for (unsigned long d = 0; d < info->dimensionCount; ++d)
                script_bounds_[d] = {info->bounds[d].lower, info->bounds[d].upper};
        } else {
            // An unbounded array: one dimension over its items, from 1.
            script_bounds_[0] = {1, static_cast<long>(ot_array_num_items(session_, a))};
        }
        Count();
        position_ = 0;
    } else {
        array_ = nullptr;
    }
    if (info)
        ob_free_memory(session_, info);
    return failed;
}

bool ArrayIterator::Reset()
{
    position_ = 0;
    for (size_t d = 0; d < index_.size(); ++d)
        index_[d] = safe_ ? safe_bounds_[d].lLbound : script_bounds_[d].lower;
    return element_count_ > 0 && !index_.empty();
}

bool ArrayIterator::Next()
{
    ++position_;
    if (static_cast<unsigned long>(position_) >= element_count_) {
        Reset();
        return false;
    }
    for (size_t d = 0; d < index_.size(); ++d) {
        const LONG lower = safe_ ? safe_bounds_[d].lLbound : script_bounds_[d].lower;
        const LONG extent = safe_ ? static_cast<LONG>(safe_bounds_[d].cElements) : script_bounds_[d].upper - lower + 1;
        if (++index_[d] < lower + extent)
            return true;
        index_[d] = lower;
    }
    Reset();
    return false;
}

long ArrayIterator::CreateSafeArray()
{
    if (!session_)
        return kCreateSafeNoSession;
    if (!array_)
        return kCreateSafeNoArray;
    const VARTYPE vt = TypeToVarType(element_type_);
    std::vector<SAFEARRAYBOUND> bounds(script_bounds_.size());
    for (size_t d = 0; d < bounds.size(); ++d)
        bounds[d] = {static_cast<ULONG>(script_bounds_[d].upper - script_bounds_[d].lower + 1), 0};
    if (bounds.empty())
        return kCreateSafeBounds;
    SAFEARRAY* made = SafeArrayCreate(vt, static_cast<UINT>(bounds.size()), bounds.data());
    if (!made)
        return kCreateSafeFailed;
    safe_ = made;
    element_vt_ = vt;
    safe_bounds_ = bounds;
    Count();
    return 0;
}

long ArrayIterator::CreateObArray()
{
    if (!session_)
        return kCreateObNoSession;
    if (!safe_)
        return kCreateObNoSafeArray;
    unsigned short type = VarTypeToType(element_vt_);
    unsigned long handle = static_cast<unsigned long>(type) << 16 | 0xFFFF;
    if (IsAutomationClass(type) || (type >= kClassOleObject && type <= kClassClientTransaction)) {
        type = kClassOleObject;
        handle = static_cast<unsigned long>(type) << 16 | session_->system_group_id;
    }
    OB_NARRAY* made = ot_array_create_bounded(session_, element_count_, handle, 0,
                                              static_cast<unsigned short>(script_bounds_.size()), script_bounds_.data());
    if (!made)
        return kCreateObFailed;
    ot_array_set_free_data(session_, made, 1);
    array_ = made;
    element_type_ = type;
    return 0;
}

long ArrayIterator::Get(OT_DATA_NODE* out) const
{
    if (!array_)
        return kGetObNoArray;
    *out = OT_DATA_NODE{reinterpret_cast<unsigned long>(array_), OT_FLAGS_ARRAY, element_type_};
    return 0;
}

long ArrayIterator::Get(VARIANT* out) const
{
    if (!safe_)
        return kGetSafeNoArray;
    VariantInit(out);
    out->vt = element_vt_ | VT_ARRAY;
    out->parray = safe_;
    return 0;
}

long ArrayIterator::CopyFromObArrayToSafeArray()
{
    if (!array_)
        return kCopyToSafeNoArray;
    if (!session_)
        return kCopyToSafeNoSession;
    bool made = false;
    if (!safe_) {
        if (const long failed = CreateSafeArray())
            return failed;
        made = true;
    }
    if (!Reset())
        return 0;
    const bool variants = (safe_->fFeatures & FADF_VARIANT) != 0;
    do {
        OT_DATA_NODE* item = ot_array_index(session_, array_, static_cast<unsigned long>(position_));
        VARIANT v;
        long failed = item ? ObDataToVariant(session_, item, &v, nullptr) : kCopyToSafePut;
        if (!failed) {
            void* data = &v;
            if (!variants) {
                if (v.vt != element_vt_ && v.vt != VT_NULL && v.vt != VT_EMPTY)
                    VariantChangeType(&v, &v, 0, element_vt_);
                const bool pointer = v.vt == VT_BSTR || v.vt == VT_DISPATCH || v.vt == VT_UNKNOWN;
                data = pointer ? static_cast<void*>(v.punkVal) : static_cast<void*>(&v.lVal);
            }
            // A null element of a typed SAFEARRAY keeps the SAFEARRAY's empty value.
            if ((variants || (v.vt != VT_NULL && v.vt != VT_EMPTY)) && FAILED(SafeArrayPutElement(safe_, index_.data(), data)))
                failed = kCopyToSafePut;
            VariantClear(&v);
        }
        if (failed) {
            if (made) {
                SafeArrayDestroy(safe_);
                safe_ = nullptr;
            }
            return failed;
        }
    } while (Next());
    return 0;
}

long ArrayIterator::CopyFromSafeArrayToObArray(bool coerce)
{
    if (!session_)
        return kCopyToObNoSession;
    if (!safe_)
        return kCopyToObNoSafeArray;
    bool made = false;
    if (!array_) {
        if (const long failed = CreateObArray())
            return failed;
        made = true;
    }
    if (element_count_ == 0) {
        ot_clear_array_items(session_, array_, 0);
        return 0;
    }
    Reset();
    const bool variants = (safe_->fFeatures & FADF_VARIANT) != 0;
    do {
        VARIANT v;
        VariantInit(&v);
        HRESULT got;
        if (variants) {
            got = SafeArrayGetElement(safe_, index_.data(), &v);
        } else {
            v.vt = element_vt_;
            got = SafeArrayGetElement(safe_, index_.data(), &v.lVal);
        }
        if (FAILED(got)) {
            VariantInit(&v);
            if (made)
                array_ = nullptr;
            return kCopyToObGet;
        }
        OT_DATA_NODE* item = ot_array_index(session_, array_, static_cast<unsigned long>(position_));
        long failed = 0;
        if (item && coerce) {
            failed = CoerceVTypeToQWType(session_, item, &v);
            if (!failed)
                rtDataFree(session_, item);
        }
        if (item && !failed)
            failed = VariantToObData(session_, &v, item, 0);
        VariantClear(&v);
        if (failed) {
            if (made)
                array_ = nullptr;
            return failed;
        }
    } while (Next());
    return 0;
}

} // namespace qw::ole
