// Forms: a window of a class made as an MDI child in the place of another window (FN_RunForm),
// at that window's place and size, with the form's creation routine run as the hook of the
// window's creation and the global transaction object bound to the form's database session.
//
// Relies on the control records, the window creation block that the window procedure reads in
// the child's WM_CREATE, the object manager's instances and global variables, and the layer's
// transaction row (database/esql).
#include "windows/launch/run_cycle.h"

#include <string.h>

#include "objects/instances/local/local.h"
#include "windows/messages.h"
#include "windows/procedure/window_record.h"
#include "windows/records/layer_state.h"

namespace {
// The global transaction object a form's window works with.
constexpr const char* kTransactionVariable = "sqlca";
// The window's extra word that keeps its control record.
constexpr int kRecordWindowWord = 4;
constexpr const char* kFormReferenceSource = "fnrun";
constexpr long kFormReferenceLine = 3;
}  // namespace

using namespace qw::windows;

extern "C" {

long QWAPI FN_RunForm(obthis* s, FN_FORM_REC* form)
{
    FN_RUNTIME_REC* rec = record_of(s);
    if (!rec || !form || !form->mdi_client || !IsWindow(form->mdi_client))
        return 0;
    rec->frame_window = form->frame;
    rec->mdi_client = form->mdi_client;
    auto* r = static_cast<CTLDATA*>(qwstg_alc(s->storage, sizeof(CTLDATA), nullptr));
    if (!r)
        return 0;
    memset(r, 0, sizeof *r);
    OB_RTINST* window = ob_create_obinst(s, form->window_class);
    if (!window) {
        qwstg_fee(s->storage, r);
        return 0;
    }
    // Held while the window is made (a collection would take an object nobody refers to).
    OB_RTINST* held = window;
    ob_insert_inst_ref_dbg(s, window, &held, kFormReferenceSource, kFormReferenceLine);
    if (!FN_FieldGetWN(s, window, r) || !window_record(r)) {
        FN_CtlFreeKindData(s, r);
        qwstg_fee(s->storage, r);
        ob_clear_instance_ref(s, &held);
        ob_destroy_obinst(s, window);
        return 0;
    }
    window_record(r)->form_value = form->runtime_value;
    const DWORD style = (r->style & (WS_HSCROLL | WS_VSCROLL)) | WS_CLIPCHILDREN;
    // The replaced window gives place and size, restored first when it is maximized or minimized.
    RECT place = {CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT};
    bool placed = false;
    if (form->replaced && IsWindow(form->replaced)) {
        if (IsZoomed(form->replaced) || IsIconic(form->replaced))
            SendMessageA(form->mdi_client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(form->replaced), 0);
        GetWindowRect(form->replaced, &place);
        MapWindowPoints(nullptr, form->mdi_client, reinterpret_cast<POINT*>(&place), 2);
        placed = true;
    }
    FN_WINDOW_CREATION block = {s, r, nullptr, nullptr, 0, -1, form->replaced, reinterpret_cast<void*>(form->hook)};
    if (const auto bind = fn_layer_hooks().set_transaction) {
        if (OT_DATA_NODE* sqlca = ob_get_global_var_data(s, kTransactionVariable);
            sqlca && ot_type_is_class(sqlca->type) && !ot_node_is_null(sqlca))
            bind(s, static_cast<OB_RTINST*>(ot_node_ptr(sqlca)), form->transaction, form->autocommit);
    }
    MDICREATESTRUCTA mdi = {};
    mdi.szClass = text::kWindowClass;
    mdi.szTitle = r->text ? r->text : "";
    mdi.hOwner = runtime_module();
    mdi.x = place.left;
    mdi.y = place.top;
    mdi.cx = placed ? place.right - place.left : CW_USEDEFAULT;
    mdi.cy = placed ? place.bottom - place.top : CW_USEDEFAULT;
    mdi.style = style;
    mdi.lParam = reinterpret_cast<LPARAM>(&block);
    HWND child = reinterpret_cast<HWND>(SendMessageA(form->mdi_client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mdi)));
    if (held)
        ob_clear_instance_ref(s, &held);
    // The creation handler takes the record when the window owns it.
    if (block.record) {
        free_window_record(s, r);
        ob_destroy_obinst(s, window);
        return 0;
    }
    if (!child || !IsWindow(child) || FN_CtlFromHwnd(child) != r)
        return 0;
    SetWindowLongA(child, kRecordWindowWord, reinterpret_cast<LONG>(r));
    return 1;
}

}  // extern "C"
