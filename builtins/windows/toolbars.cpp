// The toolbar bars of an MDI frame (or of a sheet, whose bars its frame shows), numbered 1 to 16
// as the menu items' bar indexes: GetToolbar, GetToolbarPos (docked row and offset, or the
// floating rectangle), SetToolbar and SetToolbarPos. The toolbars keep bar indexes, rows and
// offsets from 0.
// Relies on the toolbars of the custom controls (their window doors), the window layer's window
// record (the toolbar group of each bar), the interpreter's by-reference assignments and the frame.
#include "builtins/windows/window_builtins.h"

#include <optional>

#include "builtins/windows/called_on.h"
#include "controls/controls.h"

namespace qw::builtins {

namespace {

constexpr long kBars = 16;
constexpr unsigned short kToolbarAlignmentType = 16470;

bool bar_in_range(long bar) { return bar >= 1 && bar <= kBars; }

// The toolbar set and the group that shows the bar; false for a bar outside 1 to 16, a window
// without toolbars or a bar no group shows.
struct Bar {
    ToolBar* set = nullptr;
    int group = 0;
};
bool bar_of(const CTLDATA* r, long bar, Bar* out)
{
    const FN_WINDOW_REC* wr = FN_WndRecord(r);
    if (!wr || !r->hwnd || !bar_in_range(bar))
        return false;
    out->set = FN_ToolBarOfWindow(r->hwnd);
    out->group = wr->toolbar_groups[bar - 1];
    return out->set && out->group;
}

// Integer arguments read in order; false when one is null.
template <size_t N>
bool read_ints(obthis* s, long (&values)[N])
{
    bool null = false;
    for (long& v : values) {
        int is_null = 0;
        v = ot_get_intarg(s, &is_null);
        null = null || is_null;
    }
    return !null;
}

}  // namespace

}  // namespace qw::builtins

using namespace qw::builtins;

extern "C" {

long QWAPI fnGetToolbar(obthis* s, unsigned long argc)
{
    if (!s)
        return 0;
    const CalledOn on = called_on(s);
    int null = 0;
    const long bar = ot_get_intarg(s, &null);
    OT_REFPAK* visible = argc > 1 ? next_ref_arg(s) : nullptr;
    OT_REFPAK* alignment = argc > 2 ? next_ref_arg(s) : nullptr;
    OT_REFPAK* title = argc > 3 ? next_ref_arg(s) : nullptr;
    if (null)
        return return_int(s, 0, true);
    long shown = 0, aligned = 0;
    char* caption = nullptr;
    if (!on.record || !on.record->hwnd || !bar_in_range(bar) ||
        !FN_ToolBarGetInfo(s, on.record->hwnd, static_cast<int>(bar - 1), &shown, &aligned, &caption))
        return return_int(s, -1, false);
    if (visible)
        ot_assign_ref_bool(s, visible, shown ? 1 : 0, 0);
    if (alignment)
        ot_assign_ref_enum(s, alignment, static_cast<unsigned short>(aligned), 0, kToolbarAlignmentType);
    if (title)
        ot_assign_ref_string(s, title, qwstg_strdup(s->storage, caption ? caption : "", s->lvalue_pool), 0);
    return return_int(s, 1, false);
}

long QWAPI fnGetToolbarFixedPos(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    const CalledOn on = called_on(s);
    int null = 0;
    const long bar = ot_get_intarg(s, &null);
    OT_REFPAK* row = next_ref_arg(s);
    OT_REFPAK* offset = next_ref_arg(s);
    if (null)
        return return_int(s, 0, true);
    long at_row = 0, at_offset = 0;
    if (!on.record || !on.record->hwnd || !bar_in_range(bar) ||
        !FN_ToolBarGetFixedPos(s, on.record->hwnd, static_cast<int>(bar - 1), &at_row, &at_offset))
        return return_int(s, -1, false);
    if (row)
        ot_assign_ref_int(s, row, static_cast<unsigned short>(at_row + 1), 0);
    if (offset)
        ot_assign_ref_int(s, offset, static_cast<unsigned short>(at_offset + 1), 0);
    return return_int(s, 1, false);
}

long QWAPI fnGetToolbarFloatPos(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    const CalledOn on = called_on(s);
    int null = 0;
    const long bar = ot_get_intarg(s, &null);
    OT_REFPAK* refs[4];
    for (OT_REFPAK*& ref : refs)
        ref = next_ref_arg(s);
    if (null)
        return return_int(s, 0, true);
    RECT place = {};
    if (!on.record || !on.record->hwnd || !bar_in_range(bar) ||
        !FN_ToolBarGetFloatPos(s, on.record->hwnd, static_cast<int>(bar - 1), &place))
        return return_int(s, -1, false);
    const long values[4] = {place.left, place.top, place.right, place.bottom};
    for (int k = 0; k < 4; ++k)
        if (refs[k])
            ot_assign_ref_int(s, refs[k], static_cast<unsigned short>(values[k]), 0);
    return return_int(s, 1, false);
}

long QWAPI fnSetToolbar(obthis* s, unsigned long argc)
{
    if (!s)
        return 0;
    const CalledOn on = called_on(s);
    int bar_null = 0, visible_null = 0, alignment_null = 0;
    const long bar = ot_get_intarg(s, &bar_null);
    const long visible = ot_get_intarg(s, &visible_null);
    OT_DATA_NODE* alignment = argc > 2 ? ot_get_next_evaled_arg(s) : nullptr;
    if (alignment && ot_node_is_null(alignment))
        alignment_null = 1;
    std::optional<NodeArg> title;
    if (argc > 3)
        title.emplace(s);
    long answer;
    if (bar_null || visible_null || alignment_null || (title && title->null())) {
        answer = return_int(s, 0, true);
    } else if (Bar b; !on.record || !bar_of(on.record, bar, &b)) {
        answer = return_int(s, -1, false);
    } else {
        FN_ToolGroupShow(b.set, b.group, visible ? 1 : 0, 1);
        if (alignment)
            FN_ToolGroupMove(b.set, b.group, static_cast<int>(ot_get_long_value(s, alignment)));
        if (title)
            FN_ToolGroupSetCaption(b.set, b.group, title->text());
        answer = return_int(s, 1, false);
    }
    release(s, alignment);
    return answer;
}

long QWAPI fnSetToolbarFixedPos(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    const CalledOn on = called_on(s);
    long v[4];  // bar, row, offset, insert
    if (!read_ints(s, v))
        return return_int(s, 0, true);
    Bar b;
    if (!on.record || !bar_of(on.record, v[0], &b))
        return return_int(s, -1, false);
    FN_ToolGroupSetRow(b.set, b.group, static_cast<int>(v[1] - 1), static_cast<int>(v[2] - 1), v[3] ? 1 : 0);
    return return_int(s, 1, false);
}

long QWAPI fnSetToolbarFloatPos(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    const CalledOn on = called_on(s);
    long v[5];  // bar, x, y, width, height
    if (!read_ints(s, v))
        return return_int(s, 0, true);
    Bar b;
    if (!on.record || !bar_of(on.record, v[0], &b))
        return return_int(s, -1, false);
    // Left x, top y, right width, bottom height, in units: the toolbar converts them.
    RECT place = {v[1], v[2], v[3], v[4]};
    FN_ToolBarSetFloatPos(b.set, b.group, &place);
    return return_int(s, 1, false);
}

}  // extern "C"
