// The progress bar built-ins (range, step, offset) and the trackbar's selection range: one
// message each, the two 16-bit values packed into the long parameter.
// Relies on the control call of this folder and the common controls' messages.
#include "builtins/controls/control_builtins.h"
#include "builtins/controls/control_call.h"

#include <commctrl.h>

namespace qw::builtins::controls {

namespace {

static_assert(PBM_SETRANGE == 0x401 && PBM_DELTAPOS == 0x403 && PBM_STEPIT == 0x405 && TBM_SETSEL == 0x40A,
              "the progress bar's and trackbar's messages");

// One message with two 16-bit values in the long parameter: 1 once sent, -1 without a record.
long send_pair(obthis* s, UINT message, WPARAM wparam)
{
    Control c(s);
    Args a(s);
    const long low = a.int_();
    const long high = a.int_();
    if (a.null())
        return return_int(s, 0, true);
    if (!c.record)
        return return_int(s, -1, false);
    c.send(message, wparam, MAKELPARAM(low, high));
    return return_int(s, 1, false);
}

}  // namespace

}  // namespace qw::builtins::controls

using namespace qw::builtins;
using namespace qw::builtins::controls;

extern "C" {

long QWAPI fnPRSetRange(obthis* s, unsigned long) { return send_pair(s, PBM_SETRANGE, 0); }

long QWAPI fnPRStepIt(obthis* s, unsigned long)
{
    Control c(s);
    if (!c.record)
        return return_int(s, -1, false);
    c.send(PBM_STEPIT);
    return return_int(s, 1, false);
}

long QWAPI fnPROffsetPos(obthis* s, unsigned long)
{
    Control c(s);
    Args a(s);
    const long increment = a.int_();
    if (a.null())
        return return_int(s, 0, true);
    if (!c.record)
        return return_int(s, -1, false);
    c.send(PBM_DELTAPOS, static_cast<WPARAM>(increment));
    return return_int(s, 1, false);
}

long QWAPI fnTRSetSelectionRange(obthis* s, unsigned long) { return send_pair(s, TBM_SETSEL, TRUE); }

}  // extern "C"
