// The data store's creation and destruction hooks (routines 21 and 22 of the data store class,
// run by its generated constructor and destructor bodies): the control record that makes the
// store known to the window layer, the grid engine's instance with or without a hidden window
// (the window layer decides), and their release.
//
// Relies on the window layer's records, creation and grid doors, and the object manager.
#include "builtins/windows/window_builtins.h"

#include "builtins/windows/called_on.h"
#include "objects/instances/local/local.h"

namespace qw::builtins {

namespace {

// The storage child object a data store holds its grid's object storage in.
constexpr unsigned long kStoreStorageField = 2;

void free_record(obthis* s, CTLDATA* r)
{
    FN_CtlFree(s, r);
    qwstg_fee(s->storage, r);
}

}  // namespace

}  // namespace qw::builtins

using namespace qw::builtins;

extern "C" {

long QWAPI fnDataStoreCreate(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    OB_RTINST* store = current_object(s);
    auto* r = store ? static_cast<CTLDATA*>(qwstg_alc(s->storage, sizeof(CTLDATA), nullptr)) : nullptr;
    if (!r)
        return return_int(s, -1, false);
    if (!FN_FieldGetByClass(s, store, FN_CLASS_DATA_STORE, r) || !FN_CtlCreate(s, r, GetDesktopWindow())) {
        free_record(s, r);
        return return_int(s, -1, false);
    }
    FN_CtlSubclass(s, r);
    if (!FN_ActObjAdd(s, r, nullptr)) {
        if (r->hwnd)
            DestroyWindow(r->hwnd);
        free_record(s, r);
        return return_int(s, -1, false);
    }
    return return_int(s, 1, false);
}

long QWAPI fnDataStoreDestroy(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    OB_RTINST* store = current_object(s);
    CTLDATA* r = store ? FN_CtlFromObInst(s, store) : nullptr;
    if (!r)
        return return_int(s, -1, false);
    if (HWND window = FN_RFGetHandle(s, store)) {
        // The engine's instance goes with its window.
        DestroyWindow(window);
        qw::windows::remove_active_object(s, r);
        ob_set_underlying_object(s, store, nullptr);
    } else {
        void* grid = ob_get_underlying_object(s, store);
        qw::windows::remove_active_object(s, r);
        FN_RFDestroyStore(grid);
        ob_set_underlying_object(s, store, nullptr);
        unsigned long fields = 0;
        OB_RTINST* child = store->getFieldCount(&fields) >= 0 && kStoreStorageField < fields
                               ? ob_get_inst_field(s, store, kStoreStorageField)
                               : nullptr;
        // Destroyed before the field lets go: the field's reference may be the child's last,
        // and letting go of it would destroy the child there, before this destroy.
        if (child) {
            ob_destroy_obinst(s, child);
            ob_set_obinst_field(s, store, kStoreStorageField, nullptr);
        }
    }
    r->hwnd = nullptr;
    ob_clear_instance_ref(s, &r->object);
    free_record(s, r);
    return return_int(s, 1, false);
}

}  // extern "C"
