// The events the system classes declare, against the tables that fire them: a message or a
// control's notification becomes a system event, and the class's event of that id is the one its
// scripts handle.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <set>
#include <string>

#include "tests/support/qwlib/system_types.h"
#include "windows/events/events.h"
#include "windows/records/records.h"

namespace windowstest {
namespace {

// What the class's events are named for the system event a message or notification maps to.
TEST(ClassEvents, AMessageOrNotificationReachesTheClassesEventOfItsName)
{
    const struct {
        unsigned short cls;
        bool notification;  // a code of the class's notification table, else a window message
        long code;
        const char* sysevent;
        const char* event;
    } kRows[] = {
        {16500, false, WM_KEYDOWN, "qwm_keydown", "key"},
        {16500, false, WM_SIZE, "qwm_size", "resize"},
        {16500, false, WM_TIMER, "qwm_timer", "timer"},
        {16500, false, WM_SYSKEYDOWN, "qwm_syskeydown", "systemkey"},
        {16500, false, WM_ACTIVATE, "qwm_activate", "activate"},
        {16520, true, BN_CLICKED, "qwm_bnclicked", "clicked"},
        {16558, true, 16, "qwm_bnsetfocus", "getfocus"},
        {16520, false, WM_RBUTTONDOWN, "qwm_rbuttondown", "rbuttondown"},
        {16518, true, BN_DOUBLECLICKED, "qwm_bndoubleclicked", "doubleclicked"},
        {16523, true, CBN_SELCHANGE, "qwm_cbnselchange", "selectionchanged"},
        {16524, true, CBN_KILLFOCUS, "qwm_cbnkillfocus", "losefocus"},
        {16531, true, LBN_DBLCLK, "qwm_lbndblclk", "doubleclicked"},
        {16549, true, 0x60C, "qwm_enmodified", "modified"},
        {16557, true, EN_SETFOCUS, "qwm_ensetfocus", "getfocus"},
        {16528, true, SB_LINEUP, "qwm_sbnlineup", "lineleft"},
        {16555, true, SB_LINEUP, "qwm_sbnlineup", "lineup"},
        {16556, true, SB_PAGEDOWN, "qwm_sbnpagedown", "pagedown"},
        {16554, true, 90, "qwm_dragdrop", "dragdrop"},
        {16491, true, 26, "qwm_uondragenter", "dragenter"},
        {16498, true, 0x100, "qwm_rfnitemchange", "itemchanged"},
        {16498, true, 0x90F, "qwm_rfnsql", "sqlpreview"},
        {16499, true, 0x301, "qwm_rfnretrieveend", "retrieveend"},
        {16534, true, -108, "qwm_lvncolumnclick", "headerclicked"},
        {16534, true, -5, "qwm_lvnrclicked", "rightclicked"},
        {16553, true, -402, "qwm_tvnselchanged", "selectionchanged"},
        {16553, true, -405, "qwm_tvnitemexpanding", "itemexpanding"},
        {16551, true, -552, "qwm_tcnselchanging", "selectionchanging"},
        {16547, true, 4, "qwm_renfileexists", "fileexists"},
        {16543, true, 37, "qwm_omnviewchange", "viewchange"},
        {16544, true, 35, "qwm_omndragdrop", "dragdrop"},
    };
    for (const auto& r : kRows) {
        SCOPED_TRACE(std::to_string(r.cls) + " " + r.event);
        const unsigned short id = r.notification
                                      ? FN_NotifyEvent(qw::windows::control_kind(r.cls), r.code)
                                      : FN_MsgEvent(static_cast<UINT>(r.code));
        EXPECT_EQ(id, FN_SysEvtSrch(r.sysevent));
        EXPECT_EQ(qwlib::system_event_name(r.cls, id, "none"), r.event);
    }
}

// Every system event a class's events are bound to comes to that class: from a window message,
// from its kind's notification table, or from the few the layer fires itself.
TEST(ClassEvents, EveryDeclaredEventCanReachItsClass)
{
    std::set<unsigned short> messages;
    for (UINT m = 0; m < 0x400; ++m)
        messages.insert(FN_MsgEvent(m));
    const std::set<std::string> fired_directly = {
        "qwm_constructor",     "qwm_destructor",       "qwm_other",          "qwm_open",
        "qwm_closequery",      "qwm_deactivate",       "qwm_lbuttonclk",     "qwm_help",
        "qwm_tbnmoved",        "qwm_lvnsort",          "qwm_tvnsort",        "qwm_tvnitempopulate",
        "qwm_tvnitemcollapsed", "qwm_tvnitemcollapsing", "qwm_pipestart",    "qwm_pipemeter",
        "qwm_pipeend",         "qwm_dragdrop",         "qwm_dragenter",      "qwm_dragleave",
        "qwm_dragwithin"};
    long classes = 0;
    for (const qwlib::TypeSlot& slot : qwlib::system_typedef().slots) {
        if (!slot.present || slot.kind != qwlib::kSlotClass || slot.class_id < 16483 || slot.class_id > 16559)
            continue;
        const qwlib::ClassLayout l = qwlib::class_layout(qwlib::system_typedef(), slot.class_id);
        const long kind = qw::windows::control_kind(slot.class_id);
        classes += !l.event_map.empty();
        for (const auto& [id, vtable] : l.event_map) {
            const std::string name = FN_SysEvtName(id);
            if (fired_directly.count(name) || messages.count(id))
                continue;
            bool notified = false;
            for (long code = -600; code < 0xD00 && !notified; ++code)
                notified = kind && FN_NotifyEvent(kind, code) == id;
            EXPECT_TRUE(notified) << slot.name << "." << l.rows[vtable].name << " is bound to " << name;
        }
    }
    EXPECT_GT(classes, 50);
}

}  // namespace
}  // namespace windowstest
