// The object a window built-in is called on, unit conversions and the MDI layout of frames and
// sheets, shared by the window built-ins.
// Relies on the interpreter's argument interface, FN_ConvertUnits and the window layer's records.
#include "builtins/windows/called_on.h"

#include "objects/instances/local/local.h"

namespace qw::builtins {

CalledOn called_on(obthis* s)
{
    CalledOn c;
    int flag = 0;
    ot_get_curr_obinst_expr(s, &c.object, &flag);
    c.record = c.object ? FN_CtlFromObInst(s, c.object) : nullptr;
    return c;
}

long pixels_x(long units) { return FN_ConvertUnits(units, FN_PIXELS_FROM_UNITS_X); }
long pixels_y(long units) { return FN_ConvertUnits(units, FN_PIXELS_FROM_UNITS_Y); }
long units_x(long pixels) { return FN_ConvertUnits(pixels, FN_UNITS_FROM_PIXELS_X); }
long units_y(long pixels) { return FN_ConvertUnits(pixels, FN_UNITS_FROM_PIXELS_Y); }

MdiFrame mdi_frame_of(const CTLDATA* r)
{
    MdiFrame m;
    const FN_WINDOW_REC* wr = FN_WndRecord(r);
    if (!wr || !r->hwnd)
        return m;
    HWND frame = nullptr;
    if (wr->kind == FN_WND_MDI_FRAME) {
        frame = r->hwnd;
    } else if (wr->kind == FN_WND_MDI_SHEET) {
        HWND client = GetParent(r->hwnd);
        frame = client ? GetParent(client) : nullptr;
        const FN_WINDOW_REC* fr = FN_WndRecord(FN_CtlFromHwnd(frame));
        if (!fr || fr->kind != FN_WND_MDI_FRAME)
            frame = nullptr;
    }
    HWND client = frame ? GetDlgItem(frame, kMdiClientId) : nullptr;
    if (client) {
        m.frame = frame;
        m.client = client;
    }
    return m;
}

OT_REFPAK* next_ref_arg(obthis* s)
{
    OT_DATA_NODE* ref = ot_get_next_lvalue_arg(s, nullptr);
    return ref && ot_node_is_byref(ref) ? static_cast<OT_REFPAK*>(ot_node_ptr(ref)) : nullptr;
}

OB_RTINST* make_into_variable(obthis* s, OT_REFPAK* pack, OT_DATA_NODE* variable, const char* class_name,
                              OB_RTINST* creator)
{
    OT_DATA_NODE made = {0, OT_FLAGS_APART | OT_FLAG_NULL, variable->type};
    if (class_name) {
        ob_create_object_using(s, &made, creator, class_name);
    } else {
        OB_GROUP* group = ob_get_group(s, pack->group_id);
        if (!group)
            group = s->current_group;
        if (group)
            ob_create_object(s, &made, group, variable->type);
    }
    OB_RTINST* instance = object_of(&made);
    if (instance) {
        ot_assign_lvalue_obinst(s, variable, instance, 0);
        ot_refpak_written(s, pack);
    }
    return instance;
}

}  // namespace qw::builtins
