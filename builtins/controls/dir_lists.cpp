// DirList and DirSelect of list boxes and drop-down lists: a folder's entries listed into the
// control (with the current folder shown by a static text control, through a hidden stand-in
// window that takes the static text's id for the listing), and the selected entry read back.
// Both change the process's current folder and are refused in a secured runtime session.
// Relies on the control call of this folder and the foundation's directory listing.
#include "builtins/controls/control_builtins.h"
#include "builtins/controls/control_call.h"

#include <string.h>

#include "foundation/services.h"

namespace qw::builtins::controls {

namespace {

constexpr const char* kDirListName = "DirList";
constexpr const char* kDirSelectName = "DirSelect";
// The listing writes the file pattern back into a buffer of this size; a longer pattern is
// refused, never cut.
constexpr size_t kPathBuffer = 260;
// The stand-in for the static text: a hidden static window this wide and no higher.
constexpr int kStandInWidth = 480;

bool is_drop_down(const Control& c)
{
    return c.class_code() == FN_CLASS_DROPDOWN_LIST || c.class_code() == FN_CLASS_DROPDOWN_PICTURE_LIST;
}

int control_id(HWND window) { return static_cast<int>(static_cast<unsigned short>(GetDlgCtrlID(window))); }

// The static text control's place taken by a hidden static window with its id while the listing
// writes the current folder into it; the folder then copied into the static text control.
class StandIn {
public:
    explicit StandIn(CTLDATA* static_text) : text_(static_text && static_text->hwnd ? static_text->hwnd : nullptr)
    {
        if (!text_)
            return;
        id_ = GetDlgCtrlID(text_);
        SetWindowLongPtrA(text_, GWLP_ID, -1);
        window_ = CreateWindowExA(0, "static", "", WS_CHILD, 0, 0, kStandInWidth, 0, GetParent(text_),
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(id_)), GetModuleHandleA(nullptr), nullptr);
    }
    ~StandIn()
    {
        if (window_)
            DestroyWindow(window_);
        if (text_)
            SetWindowLongPtrA(text_, GWLP_ID, id_);
    }
    StandIn(const StandIn&) = delete;
    StandIn& operator=(const StandIn&) = delete;

    int id() const { return window_ ? control_id(window_) : 0; }
    void show_folder() const
    {
        if (!window_)
            return;
        char folder[kPathBuffer] = {};
        GetWindowTextA(window_, folder, sizeof folder);
        SetWindowTextA(text_, folder);
    }

private:
    HWND text_;
    HWND window_ = nullptr;
    int id_ = 0;
};

}  // namespace

}  // namespace qw::builtins::controls

using namespace qw::builtins;
using namespace qw::builtins::controls;

extern "C" {

long QWAPI fnDirList(obthis* s, unsigned long argc)
{
    if (refused_in_secured_session(s, kDirListName))
        return 0;
    Control c(s);
    Args a(s);
    const std::string pattern = a.text();
    const unsigned int attributes = static_cast<unsigned short>(a.ulong_());
    OB_RTINST* static_text = argc > 2 ? a.object() : nullptr;
    if (a.null())
        return return_bool(s, false, true);
    if (!c.record || !c.hwnd() || pattern.size() >= kPathBuffer)
        return return_bool(s, false, false);
    char path[kPathBuffer] = {};
    memcpy(path, pattern.c_str(), pattern.size());
    HWND parent = GetParent(c.hwnd());
    StandIn stand_in(static_text ? FN_CtlFromObInst(s, static_text) : nullptr);
    const int list_id = control_id(c.hwnd());
    const int listed = is_drop_down(c) ? osDlgDirListComboBox(parent, path, list_id, stand_in.id(), attributes)
                                       : osDlgDirList(parent, path, list_id, stand_in.id(), attributes);
    if (listed)
        stand_in.show_folder();
    return return_bool(s, listed != 0, false);
}

long QWAPI fnDirSelect(obthis* s, unsigned long)
{
    if (refused_in_secured_session(s, kDirSelectName))
        return 0;
    Control c(s);
    RefArg ref(s);
    if (!ref.pack)
        return return_bool(s, false, true);
    if (!c.record || !c.hwnd())
        return return_bool(s, false, false);
    char selection[kPathBuffer] = {};
    HWND parent = GetParent(c.hwnd());
    const int id = control_id(c.hwnd());
    const BOOL directory = is_drop_down(c) ? DlgDirSelectComboBoxExA(parent, selection, sizeof selection, id)
                                           : DlgDirSelectExA(parent, selection, sizeof selection, id);
    ot_assign_ref_string(s, ref.pack, qwstg_strdup(s->storage, selection, s->lvalue_pool), 0);
    return return_bool(s, directory != FALSE, false);
}

}  // extern "C"
