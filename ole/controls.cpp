// The exported control entries: each dispatches through one table of rows, the control object's
// own unless a test put a control layer of its own in their place (QWROI_ControlExchangeTable).
// Every entry catches at its edge, so no exception of a row leaves qwcore.
#include <stddef.h>

#include "ole/control.h"
#include "ole/control_rows.h"

static_assert(sizeof(QWROIINITINFO) == 280, "the creation record is 280 bytes");
static_assert(offsetof(QWROIINITINFO, callback) == 260, "callback after the two names");
static_assert(sizeof(QWROIACTIVATION) == 30, "the activation record is 30 bytes");
static_assert(sizeof(QWROIINSERT) == 412, "the insert record is 412 bytes");
static_assert(offsetof(QWROIINSERT, file_name) == 8, "the file name at byte 8");
static_assert(offsetof(QWROIINSERT, help) == 407, "the help word at byte 407");
static_assert(sizeof(QWROIINSERTCLASS) == 262, "the class record is 262 bytes");
static_assert(sizeof(QWROI_DRAW_RECORD) == 28, "the draw record is seven words");

namespace {

QWROI_CONTROL_TABLE& Rows()
{
    static QWROI_CONTROL_TABLE rows = qw::ole::BuiltinControlRows();
    return rows;
}

} // namespace

extern "C" {

#define QWROI_DEFINE_CONTROL_ENTRY(name, params, args)                 \
    int QWAPI QWROI_Control##name params                               \
    {                                                                  \
        try {                                                          \
            auto row = Rows().name;                                    \
            return row ? row args : QWROI_NO_CONTROL;                  \
        } catch (...) {                                                \
            return QWROI_PACK(QWROI_NO_CONTROL, QWROI_FAILED);         \
        }                                                              \
    }
QWROI_CONTROL_ENTRIES(QWROI_DEFINE_CONTROL_ENTRY)
#undef QWROI_DEFINE_CONTROL_ENTRY

int QWAPI QWROI_ControlDialog(QWROI_CONTROL_DIALOG* record)
{
    if (!record)
        return QWROI_PACK(QWROI_NO_CONTROL, QWROI_FAILED);
    try {
        return static_cast<int>(qw::ole::ControlDialog(record));
    } catch (...) {
        return QWROI_PACK(-6004, QWROI_FAILED);
    }
}

int QWAPI QWROI_ControlFreeDialogResult(void* result)
{
    if (result)
        qw::ole::FreeAppMem(&result);
    return 0;
}

void QWAPI QWROI_ControlExchangeTable(const QWROI_CONTROL_TABLE* rows, QWROI_CONTROL_TABLE* previous)
{
    const QWROI_CONTROL_TABLE next = rows ? *rows : qw::ole::BuiltinControlRows();
    if (previous)
        *previous = Rows();
    Rows() = next;
}

} // extern "C"
