// What a test asks of an OLE control made by qwcore's control object: an interface of the object
// it holds, and an object of a class inserted by its ProgID.
#ifndef QW_TESTS_SUPPORT_OLE_CONTROL_OBJECT_H
#define QW_TESTS_SUPPORT_OLE_CONTROL_OBJECT_H

#include <windows.h>

#include <string.h>

#include "ole/ole.h"

namespace qwt {

// The interface of the control's object, null when the control holds none or the object lacks it;
// the caller releases it.
template <class T>
T* control_object(void* control, REFIID iid)
{
    IUnknown* unknown = nullptr;
    if (QWROI_ControlGetIUnknown(control, &unknown) != 0 || !unknown)
        return nullptr;
    void* out = nullptr;
    unknown->QueryInterface(iid, &out);
    unknown->Release();
    return static_cast<T*>(out);
}

// The control's answer to inserting a new object of the class.
inline int insert_class(void* control, const char* prog_id)
{
    QWROIINSERTCLASS record{};
    strcpy(record.prog_id, prog_id);
    return QWROI_ControlInsertClass(control, &record);
}

}  // namespace qwt

#endif
