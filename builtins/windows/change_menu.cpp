// ChangeMenu: a new instance of a menu class made into the script's variable and attached to the
// window as its menu bar (FN_WindowChangeMenu, which the window layer also calls when a window's
// menu property changes), in and outside MDI frames and sheets; Show and Hide of a menu item
// (FN_MenuShowHide), which rebuild the window's bar.
//
// In an MDI frame the new bar reaches the client through a posted WM_MDISETMENU and the frame
// redraws its bar on the private message that follows; the old bar is still shown until then, so
// it is entered in the session's list of menus to destroy (FN_MenuDestroyLater) and freed when
// the frame handles that message.
//
// Relies on the window layer's records, menus and private messages, the toolbars of the custom
// controls, the interpreter's argument and reference packs and the local objects' creation.
#include "builtins/windows/window_builtins.h"

#include <stddef.h>
#include <string.h>

#include "builtins/values/builtins.h"
#include "builtins/windows/called_on.h"
#include "controls/controls.h"
#include "diagnostics/ide/ide.h"
#include "interpreter/interpreter.h"
#include "objects/instances/local/local.h"
#include "windows/windowlayer.h"

namespace qw::builtins {

namespace {

constexpr const char* kReferenceSource = "fnchgmenu";
constexpr long kReferenceLine = 1;
constexpr unsigned long kVisibleField = 2, kMenuNameField = 11, kMenuField = 12;
constexpr DWORD kCaptionBits = 0x00C00000;
constexpr DWORD kRightToLeft = WS_EX_RIGHT;
constexpr UINT kMdiClientId = 2000;
constexpr UINT kDrawMenuBarMessage = 0x80A;
constexpr size_t kWindowMenuText = 64, kFirstItemText = 80;

// The block's menu part is the toolbars' view of it.
static_assert(offsetof(FN_WINDOW_CREATION, menu_items) - offsetof(FN_WINDOW_CREATION, menu_bar) ==
                      offsetof(QW_TOOLBAR_MENU, items) &&
                  offsetof(FN_WINDOW_CREATION, item_count) - offsetof(FN_WINDOW_CREATION, menu_bar) ==
                      offsetof(QW_TOOLBAR_MENU, count),
              "the window creation block embeds the toolbars' menu record");

struct Mdi {
    bool on = false;
    HWND client = nullptr, frame = nullptr;
};

Mdi mdi_of(CTLDATA* r, FN_WINDOW_REC* wr)
{
    Mdi m;
    if (wr->kind == FN_WND_MDI_FRAME) {
        m.frame = r->hwnd;
        m.client = GetDlgItem(r->hwnd, kMdiClientId);
    } else if (wr->kind == FN_WND_MDI_SHEET) {
        m.client = GetParent(r->hwnd);
        m.frame = m.client ? GetParent(m.client) : nullptr;
    }
    m.on = m.client && m.frame;
    return m;
}

void mark_first_item_right_to_left(HMENU bar)
{
    char text[kFirstItemText] = "";
    MENUITEMINFOA info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_TYPE;
    info.dwTypeData = text;
    info.cch = sizeof text;
    if (!GetMenuItemInfoA(bar, 0, TRUE, &info))
        return;
    info.fType |= MFT_RIGHTORDER;
    info.dwTypeData = text;
    SetMenuItemInfoA(bar, 0, TRUE, &info);
}

long text_position(HMENU bar, const char* wanted)
{
    const int count = GetMenuItemCount(bar);
    for (int k = 0; k < count; ++k) {
        char text[kWindowMenuText + 1] = "";
        GetMenuStringA(bar, static_cast<UINT>(k), text, sizeof text, MF_BYPOSITION);
        if (strcmp(text, wanted) == 0)
            return k;
    }
    return -1;
}

// A window record that showed the old bar now shows the new one.
void repoint(FN_WINDOW_REC* wr, HMENU old_bar, HMENU bar, HACCEL accelerators, HMENU window_menu)
{
    if (!wr || wr->menu != old_bar)
        return;
    wr->menu = bar;
    wr->accelerators = accelerators;
    wr->window_menu = window_menu;
}

bool drop_queued(HWND window, UINT message)
{
    MSG msg;
    bool dropped = false;
    while (window && PeekMessageA(&msg, window, message, message, PM_REMOVE | PM_NOYIELD))
        dropped = true;
    return dropped;
}

}  // namespace

}  // namespace qw::builtins

using namespace qw::builtins;

extern "C" {

long QWAPI FN_WindowChangeMenu(obthis* s, CTLDATA* window, OB_RTINST* menu, long replacing, long position)
{
    FN_WINDOW_REC* wr = FN_WndRecord(window);
    FN_RUNTIME_REC* rec = s ? s->window_record : nullptr;
    if (!wr || !rec || !window->hwnd)
        return -1;
    const Mdi mdi = mdi_of(window, wr);
    HMENU old_bar = wr->menu;
    HACCEL old_accelerators = wr->accelerators;
    const int old_count = old_bar ? GetMenuItemCount(old_bar) : 0;
    char window_menu_text[kWindowMenuText + 1] = "";
    if (old_bar) {
        FN_ActMenuRemove(s, window->hwnd);
        OB_RTINST* current = window->object ? ob_get_inst_field(s, window->object, kMenuField) : nullptr;
        if (current && current != menu) {
            // Destroyed before the field lets go: the field's reference may be the old menu's
            // last, and letting go of it would destroy the menu there, before this destroy.
            ob_destroy_obinst(s, current);
            ob_set_obinst_field(s, window->object, kMenuField, nullptr);
        }
        if (mdi.on && !replacing) {
            for (int k = 0; k < old_count; ++k)
                if (wr->window_menu && GetSubMenu(old_bar, k) == wr->window_menu) {
                    position = k;
                    GetMenuStringA(old_bar, static_cast<UINT>(k), window_menu_text, sizeof window_menu_text,
                                   MF_BYPOSITION);
                    break;
                }
            FN_ToolBarRemoveGroups(s, window->hwnd);
        }
    }
    FN_WINDOW_CREATION block = {s, window, nullptr, nullptr, 0, position, nullptr, nullptr};
    HMENU bar = FN_MenuBarAttach(s, &block, menu);
    if (!bar) {
        FN_MenuFreeItems(s, &block);
        return -1;
    }
    if (window->ex_style & kRightToLeft)
        mark_first_item_right_to_left(bar);
    HACCEL accelerators = FN_MenuBuildAccelerators(s, &block, window->hwnd);
    if (window->object) {
        const char* class_name = ob_get_obinst_class_name(s, menu);
        ob_set_ptr_field(s, window->object, kMenuNameField,
                         qwstg_strdup(s->storage, class_name ? class_name : "", s->lvalue_pool));
        ob_set_obinst_field(s, window->object, kMenuField, menu);
    }
    bool destroy_now = !mdi.on;
    if (mdi.on) {
        FN_ToolBarFromMenu(s, window->hwnd, reinterpret_cast<const QW_TOOLBAR_MENU*>(&block.menu_bar));
        FN_ToolBarPurgeGroups(s, window->hwnd);
        const int count = GetMenuItemCount(bar);
        if (!replacing && count != old_count && window_menu_text[0])
            position = text_position(bar, window_menu_text);
        HMENU window_menu = position != -1 ? GetSubMenu(bar, position > 0 ? position : 0) : nullptr;
        if (!window_menu)
            window_menu = GetSubMenu(bar, count < 2 ? 0 : count - 2);
        if (old_bar) {
            // Every window that showed the old bar, this one among them, shows the new one.
            repoint(FN_WndRecord(FN_CtlFromHwnd(mdi.frame)), old_bar, bar, accelerators, window_menu);
            for (HWND sheet = GetWindow(mdi.client, GW_CHILD); sheet; sheet = GetWindow(sheet, GW_HWNDNEXT))
                if (!GetWindow(sheet, GW_OWNER))
                    repoint(FN_WndRecord(FN_CtlFromHwnd(sheet)), old_bar, bar, accelerators, window_menu);
        } else {
            repoint(wr, nullptr, bar, accelerators, window_menu);
        }
        HWND active = reinterpret_cast<HWND>(SendMessageA(mdi.client, WM_MDIGETACTIVE, 0, 0));
        if (!active)
            active = mdi.frame;
        FN_WINDOW_REC* shown = FN_WndRecord(FN_CtlFromHwnd(active));
        if (shown && shown->menu == bar) {
            rec->accelerators = accelerators;
            const bool dropped = drop_queued(mdi.client, WM_MDISETMENU);
            drop_queued(mdi.frame, kDrawMenuBarMessage);
            PostMessageA(mdi.client, WM_MDISETMENU, reinterpret_cast<WPARAM>(bar),
                         reinterpret_cast<LPARAM>(window_menu));
            PostMessageA(mdi.frame, kDrawMenuBarMessage, 0, 0);
            destroy_now = dropped;
        } else {
            // The old bar is not on the frame: nothing shows it any more.
            destroy_now = true;
        }
    } else {
        wr->menu = bar;
        wr->accelerators = accelerators;
        SetMenu(window->hwnd, bar);
        if (window->hwnd == rec->frame_window)
            rec->accelerators = accelerators;
    }
    FN_MenuFreeItems(s, &block);
    if (old_bar) {
        if (destroy_now || !FN_MenuDestroyLater(s, mdi.frame, old_bar))
            DestroyMenu(old_bar);
    }
    if (old_accelerators && old_accelerators != accelerators)
        DestroyAcceleratorTable(old_accelerators);
    return 1;
}

long QWAPI FN_MenuShowHide(obthis* s, FN_MENU_ITEM* record, long visible)
{
    FN_RUNTIME_REC* rec = s ? s->window_record : nullptr;
    if (!rec || !record)
        return -1;
    if (rec->menu_lock || (record->visible != 0) == (visible != 0))
        return 1;
    CTLDATA* window = FN_CtlFromHwnd(record->owner);
    OB_RTINST* menu = window && window->object ? FN_WndMenuInstGet(s, window->object) : nullptr;
    if (!menu)
        return -1;
    OB_RTINST* item = record->object;
    const long before = item ? ob_get_int_field(s, item, kVisibleField) : 0;
    if (item)
        ob_set_int_field(s, item, kVisibleField, visible ? 1 : 0);
    const long answer = FN_WindowChangeMenu(s, window, menu, 0, -1);
    if (answer == -1 && item)
        ob_set_int_field(s, item, kVisibleField, before);
    return answer;
}

long QWAPI fnChangeMenu(obthis* s, unsigned long argc)
{
    if (!s)
        return 0;
    OB_RTINST* window_object = nullptr;
    int flag = 0;
    ot_get_curr_obinst_expr(s, &window_object, &flag);
    const RefArg ref(s);
    OT_REFPAK* const pack = ref.pack;
    OT_DATA_NODE* const variable = ref.target;
    long position = 0;
    if (argc > 1) {
        int null = 0;
        position = ot_get_intarg(s, &null);
        if (null)
            return return_int(s, 0, true);
    }
    CTLDATA* window = FN_CtlFromObInst(s, window_object);
    if (!window || (window->style & kCaptionBits) != kCaptionBits || !variable ||
        !ot_type_is_class(variable->type) || (variable->type & OT_CLASS_SPACE_MASK) == OT_CLASS_SYSTEM)
        return return_int(s, -1, false);
    OB_RTINST* menu = make_into_variable(s, pack, variable, nullptr, nullptr);
    if (!menu) {
        return_int(s, -1, false);
        return rt_error(s, kErrNullObject) ? 1 : 0;
    }
    if (s->window_record && s->window_record->menu_lock) {
        ob_destroy_obinst(s, menu);
        return return_int(s, -1, false);
    }
    OB_RTINST* hold = menu;
    ob_insert_inst_ref_dbg(s, menu, &hold, kReferenceSource, kReferenceLine);
    const long result = FN_WindowChangeMenu(s, window, menu, 1, argc > 1 ? position - 1 : -1);
    if (hold)
        ob_clear_instance_ref(s, &hold);
    if (result == -1)
        ob_destroy_obinst(s, menu);
    return return_int(s, result, false);
}

}  // extern "C"
