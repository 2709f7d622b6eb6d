/* Inside ole/: QWOLEARRAYITERATOR, where script arrays and SAFEARRAYs meet. It holds a script
 * array, a SAFEARRAY or both (owning neither), walks every element of a multi-dimensional array
 * with the first dimension turning fastest, and copies element by element in either direction,
 * making the missing side with the other side's shape. */
#ifndef QW_OLE_ARRAY_ITERATOR_H
#define QW_OLE_ARRAY_ITERATOR_H

#include <windows.h>
#include <oaidl.h>

#include <vector>

#include "interpreter/interpreter.h"

namespace qw::ole {

class ArrayIterator {
public:
    explicit ArrayIterator(obthis* s) : session_(s) {}

    long Set(VARIANT* variant);
    long Set(SAFEARRAY* array);
    long Set(OT_DATA_NODE* value);
    long CreateSafeArray();
    long CreateObArray();
    /* The script array as a value {array, 0x2D00, element type}; the SAFEARRAY as a VARIANT of
     * its element type with VT_ARRAY. */
    long Get(OT_DATA_NODE* out) const;
    long Get(VARIANT* out) const;
    long CopyFromObArrayToSafeArray();
    long CopyFromSafeArrayToObArray(bool coerce);

    /* Position 0 and every index at its lower bound; false when there is nothing to walk. */
    bool Reset();
    /* The next element; false at the end (and the walk starts again). */
    bool Next();
    long Position() const { return position_; }
    const std::vector<LONG>& Index() const { return index_; }
    unsigned long ElementCount() const { return element_count_; }
    SAFEARRAY* safe_array() const { return safe_; }
    OB_NARRAY* script_array() const { return array_; }
    unsigned short element_type() const { return element_type_; }

private:
    long AllocateVectors(long dimensions);
    long ReadSafeBounds();
    void Count();

    obthis* session_;
    SAFEARRAY* safe_ = nullptr;
    VARTYPE element_vt_ = VT_EMPTY;
    OB_NARRAY* array_ = nullptr;
    unsigned short element_type_ = 0;
    long position_ = 0;
    std::vector<LONG> index_;
    std::vector<OB_ARRAY_BOUND> script_bounds_;
    std::vector<SAFEARRAYBOUND> safe_bounds_;
    unsigned long element_count_ = 0;
};

} // namespace qw::ole

#endif
