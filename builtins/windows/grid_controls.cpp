// What the window built-ins tell the grid engine about a grid control: the event mask (the two
// words of notifications the engine raises, one bit per grid event the control's class
// implements, as one table) and SetRowFocusIndicator. The engine is reached through the window
// layer's grid doors, which answer -1 while no engine is loaded.
//
// Relies on the class events of objects/types, the window layer's records and grid doors, the
// unit conversions and the frame.
#include "builtins/windows/window_builtins.h"

#include "builtins/windows/called_on.h"
#include "objects/instances/local/local.h"

namespace qw::builtins {

namespace {

// The bits every mask carries, whatever the class implements.
constexpr unsigned long kFirstWordBase = 0x80000080, kSecondWordBase = 0x0C000000;

struct GridEventBit {
    unsigned short event;
    unsigned char word;  // 1 or 2
    unsigned long bit;
};
// In the order the mask is built.
constexpr GridEventBit kGridEventBits[] = {
    {FN_EVT_qwm_rfnchanging, 1, 0x40000000},
    {FN_EVT_qwm_rfndberror, 1, 0x20000000},
    {FN_EVT_qwm_rfndragdrop, 1, 0x10000000},
    {FN_EVT_qwm_rfndragenter, 1, 0x08000000},
    {FN_EVT_qwm_rfndragleave, 1, 0x04000000},
    {FN_EVT_qwm_rfndragwithin, 1, 0x02000000},
    {FN_EVT_qwm_rfndropdown, 1, 0x01000000},
    {FN_EVT_qwm_rfngraphcreate, 1, 0x00800000},
    {FN_EVT_qwm_rfnhscroll, 1, 0x00400000},
    {FN_EVT_qwm_rfnitemchange, 1, 0x00200000},
    {FN_EVT_qwm_rfnitemchangefocus, 1, 0x00100000},
    {FN_EVT_qwm_rfnitemvalidationerror, 1, 0x00080000},
    {FN_EVT_qwm_rfnkey, 1, 0x00040000},
    {FN_EVT_qwm_rfnkillfocus, 1, 0x00020000},
    {FN_EVT_qwm_rfnlbuttonclk, 1, 0x00010000},
    {FN_EVT_qwm_rfnlbuttondblclk, 1, 0x00008000},
    {FN_EVT_qwm_rfnlbuttonup, 1, 0x00004000},
    {FN_EVT_qwm_rfnmessagetext, 1, 0x00002000},
    {FN_EVT_qwm_rfnmousemove, 1, 0x00001000},
    {FN_EVT_qwm_rfnprintend, 1, 0x00000800},
    {FN_EVT_qwm_rfnprintmarginchange, 1, 0x00000400},
    {FN_EVT_qwm_rfnprintpage, 1, 0x00000200},
    {FN_EVT_qwm_rfnprintstart, 1, 0x00000100},
    {FN_EVT_qwm_rfnrbuttondblclk, 1, 0x00000040},
    {FN_EVT_qwm_rfnrbuttondown, 1, 0x00000020},
    {FN_EVT_qwm_rfnrbuttonup, 1, 0x00000010},
    {FN_EVT_qwm_rfnresize, 1, 0x00000008},
    {FN_EVT_qwm_rfnretrieveend, 1, 0x00000004},
    {FN_EVT_qwm_rfnretrieverow, 1, 0x00000002},
    {FN_EVT_qwm_rfnretrievestart, 1, 0x00000001},
    {FN_EVT_qwm_rfnrowchange, 2, 0x80000000},
    {FN_EVT_qwm_rfnsetfocus, 2, 0x40000000},
    {FN_EVT_qwm_rfnsql, 2, 0x20000000},
    {FN_EVT_qwm_rfntabdownout, 2, 0x10000000},
    {FN_EVT_qwm_rfnupdateend, 2, 0x02000000},
    {FN_EVT_qwm_rfnupdatestart, 2, 0x01000000},
    {FN_EVT_qwm_rfnvscroll, 2, 0x00800000},
    {FN_EVT_qwm_rfnrowchanging, 2, 0x00400000},
    {FN_EVT_qwm_rfnhtmlcontextapplied, 2, 0x00200000},
};
static_assert(sizeof kGridEventBits / sizeof kGridEventBits[0] == 39, "the grid events of the mask");

// The row focus indicator's message to the grid.
constexpr UINT kSetRowFocusIndicator = 0x541;
static_assert(kSetRowFocusIndicator == 1345, "the grid's row focus indicator message");

unsigned long class_handle_of(obthis* s, OB_RTINST* object)
{
    unsigned short group_id = OB_NO_GROUP, class_id = OB_NO_CLASS;
    if (!ob_get_rtinst_class_id(s, object, &group_id, &class_id))
        return 0;
    return (static_cast<unsigned long>(class_id) << 16) | group_id;
}

// The low 16 bits of a picture control's bitmap, 0 without record or picture.
WPARAM picture_bitmap(obthis* s, OB_RTINST* picture)
{
    CTLDATA* r = picture ? FN_CtlFromObInst(s, picture) : nullptr;
    const osImageRecord* image = r ? FN_CtlPictureImage(r) : nullptr;
    return image ? reinterpret_cast<WPARAM>(image->bitmap) & 0xFFFF : 0;
}

}  // namespace

}  // namespace qw::builtins

using namespace qw::builtins;

extern "C" {

long QWAPI FN_RowframeEventMask(obthis* s, unsigned long class_handle, unsigned long* first, unsigned long* second)
{
    if (!first || !second)
        return 0;
    *first = kFirstWordBase;
    *second = kSecondWordBase;
    if (!s)
        return 0;
    // Only the events the script implements: the grid classes declare every grid event.
    for (const GridEventBit& row : kGridEventBits) {
        const unsigned short slot = ob_get_event_id_from_token(s, class_handle, row.event);
        if (slot != OB_NO_INDEX && ob_is_routine_implemented(s, class_handle, slot))
            *(row.word == 1 ? first : second) |= row.bit;
    }
    return 1;
}

long QWAPI FN_RowframeSetEventMask(obthis* s, CTLDATA* record, void* grid_instance)
{
    if (!s || !record || !record->object)
        return -1;
    unsigned long first = 0, second = 0;
    FN_RowframeEventMask(s, class_handle_of(s, record->object), &first, &second);
    return FN_RFSetEventFlags(record->hwnd, first, second, grid_instance);
}

long QWAPI fnSetRowFocusIndicator(obthis* s, unsigned long argc)
{
    if (!s)
        return 0;
    const CalledOn on = called_on(s);
    OT_DATA_NODE* indicator = ot_get_next_evaled_arg_no_convert(s);
    bool null = !indicator || ot_node_is_null(indicator);
    WPARAM wparam = 0;
    if (!null) {
        if (ot_type_is_class(indicator->type) && ot_node_style(indicator) == OT_STYLE_APART)
            wparam = picture_bitmap(s, object_of(indicator));
        else
            wparam = static_cast<WPARAM>(ot_get_long_value(s, indicator)) & 0xFFFF;
    }
    release(s, indicator);
    LPARAM lparam = -1;
    if (argc >= 2) {
        int x_null = 0, y_null = 0;
        const long x = ot_get_longarg(s, &x_null);
        const long y = argc >= 3 ? ot_get_longarg(s, &y_null) : 0;
        null = null || x_null || y_null;
        const unsigned long low = static_cast<unsigned long>(pixels_x(x)) & 0xFFFF;
        const unsigned long high = argc >= 3 ? (static_cast<unsigned long>(pixels_y(y)) & 0xFFFF) << 16 : 0;
        lparam = static_cast<LPARAM>(low | high);
    }
    if (null)
        return return_int(s, 0, true);
    HWND grid = on.object ? FN_RFGetHandle(s, on.object) : nullptr;
    if (!grid)
        return return_int(s, -1, false);
    return return_int(s, FN_RFSendMessage(grid, kSetRowFocusIndicator, wparam, lparam) >= 0 ? 1 : -1, false);
}

}  // extern "C"
