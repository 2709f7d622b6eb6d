// Stand-ins of the OLE control object's rows until OLE controls are built: no control can be
// made (a packed failure and no control), and every entry with a control answers -4008 (no
// control), clearing what it would answer. Replaced in place by the control object.
#include <string.h>

#include "ole/control_rows.h"

namespace {

int QWAPI Create(QWROIINITINFO*, void** out)
{
    if (out)
        *out = nullptr;
    return QWROI_PACK(QWROI_NO_RUNTIME, QWROI_FAILED);
}
int QWAPI GetBinary(void*, QWROIBINARY* record)
{
    if (record)
        memset(record, 0, sizeof *record);
    return QWROI_NO_CONTROL;
}
int QWAPI HasBinary(void*, int* has_binary)
{
    if (has_binary)
        *has_binary = 0;
    return QWROI_NO_CONTROL;
}
int QWAPI GetDataObject(void*, IDataObject** out)
{
    if (out)
        *out = nullptr;
    return QWROI_PACK(QWROI_NO_CONTROL, QWROI_FAILED);
}
int QWAPI GetIsOCX(void*, int* out)
{
    if (out)
        *out = 0;
    return QWROI_PACK(QWROI_NO_CONTROL, QWROI_FAILED);
}

} // namespace

namespace qw::ole {

const QWROI_CONTROL_TABLE& BuiltinControlRows()
{
    // Rows left null answer QWROI_NO_CONTROL in the dispatching entry.
    static const QWROI_CONTROL_TABLE rows = [] {
        QWROI_CONTROL_TABLE t{};
        t.Create = Create;
        t.GetBinary = GetBinary;
        t.HasBinary = HasBinary;
        t.sysGetOleIDataObject = GetDataObject;
        t.GetIsOCX = GetIsOCX;
        return t;
    }();
    return rows;
}

} // namespace qw::ole
