// The system event table: every id another part of the system states, the names and the sorted
// search, patterns and declarations, the message, control-message and notification tables.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "windows/windowlayer.h"

namespace windowstest {
namespace {

TEST(EventTable, StatedIdsAndTheirNames)
{
    static const struct {
        long id;
        const char* name;
    } kIds[] = {{0, "qwm_activate"},          {8, "qwm_bnclicked"},          {10, "qwm_bndoubleclicked"},
                {51, "qwm_cbnmodified"},      {70, "qwm_close"},             {72, "qwm_command"},
                {76, "qwm_constructor"},      {79, "qwm_custom01"},          {153, "qwm_custom75"},
                {168, "qwm_destructor"},      {176, "qwm_dropfiles"},        {177, "qwm_rfclosedropdown"},
                {226, "qwm_rfscrolllinehome"}, {227, "qwm_emcanundo"},       {346, "qwm_lvndeleteitem"},
                {352, "qwm_lvnendlabeledit"}, {433, "qwm_open"},             {434, "qwm_other"},
                {459, "qwm_rbuttondown"},     {460, "qwm_rbuttonup"},        {522, "qwm_tcnselchanged"},
                {523, "qwm_tcnselchanging"},  {526, "qwm_timer"},            {531, "qwm_tvndeleteitem"},
                {539, "qwm_tvnitemcollapsed"}, {540, "qwm_tvnitemcollapsing"}, {541, "qwm_tvnitemexpanded"},
                {542, "qwm_tvnitemexpanding"}, {551, "qwm_tvnsort"},         {637, "qwm_wininichange"},
                {638, "qwm_renhscroll"},      {644, "qwm_renkey"},           {648, "qwm_atxambientchanged"},
                {650, "qwm_atxbeforesave"},   {652, "qwm_component_activate"}, {655, "qwm_contextmenu"},
                {658, "qwm_rfnhtmlcontextapplied"}, {659, "qwm_omnsaveobject"}};
    EXPECT_EQ(FN_SysEvtCount(), 660);
    for (const auto& c : kIds) {
        EXPECT_STREQ(FN_SysEvtName(c.id), c.name) << c.id;
        EXPECT_EQ(FN_SysEvtSrch(c.name), c.id) << c.name;
    }
    EXPECT_STREQ(FN_SysEvtName(FN_SYSEVT_RESERVED), "") << "649 is reserved";
    // The 50 grid events stand together, and the custom events run in order.
    for (long id = 177; id <= 226; ++id)
        EXPECT_EQ(std::string(FN_SysEvtName(id)).substr(0, 6), "qwm_rf") << id;
    for (long n = 1; n <= 75; ++n) {
        const std::string name = std::string("qwm_custom") + (n < 10 ? "0" : "") + std::to_string(n);
        EXPECT_EQ(FN_SysEvtSrch(name.c_str()), 78 + n);
    }
}

TEST(EventTable, SearchIgnoresCaseAndTheSortedTableIsSorted)
{
    EXPECT_EQ(FN_SysEvtSrch("QWM_OTHER"), 434);
    EXPECT_EQ(FN_SysEvtSrch("Qwm_Open"), 433);
    EXPECT_EQ(FN_SysEvtSrch("qwm_nosuchevent"), -1);
    EXPECT_EQ(FN_SysEvtSrch(""), -1);
    EXPECT_EQ(FN_SysEvtSrch(nullptr), -1);
    long count = 0;
    for (long i = 0; FN_SysEvtNameSorted(i); ++i, ++count) {
        if (i > 0) {
            EXPECT_LT(strcmp(FN_SysEvtNameSorted(i - 1), FN_SysEvtNameSorted(i)), 0) << i;
        }
        EXPECT_STREQ(FN_SysEvtName(FN_SysEvtSrch(FN_SysEvtNameSorted(i))), FN_SysEvtNameSorted(i));
    }
    EXPECT_EQ(count, 659) << "every id but the reserved one";
    EXPECT_EQ(FN_SysEvtNameSorted(-1), nullptr);
}

TEST(EventTable, PatternsAndDeclarations)
{
    static const struct {
        const char* event;
        long pattern;
        long count;
        const char* first_name;  // and the last argument's
        unsigned short first_type;
        long first_by_reference;
        const char* last_name;
        unsigned short last_type;
    } kCases[] = {
        {"qwm_activate", 0, 0, nullptr, 0, 0, nullptr, 0},
        {"qwm_activateapp", 1, 1, "activate", 7, 0, "activate", 7},
        {"qwm_emsetpasswordchar", 3, 1, "password", 18, 0, "password", 18},
        {"qwm_cbgetlbtext", 23, 2, "index", 10, 0, "buffer", 6},
        {"qwm_gettext", 24, 1, "buffer", 6, 1, "buffer", 6},
        {"qwm_keydown", 26, 2, "key", 16427, 0, "keyflags", 10},
        {"qwm_lbgetitemrect", 31, 5, "index", 10, 0, "bottom", 2},
        {"qwm_windowposchanged", 36, 6, "hwndafter", 2, 0, "flags", 10},
        {"qwm_dragdrop", 37, 1, "source", 16488, 0, "source", 16488},
        {"qwm_rfndragdrop", 37, 3, "source", 16488, 0, "rfo", 16521},
        {"qwm_rfnsql", 39, 5, "request", FN_TYPE_SQL_REQUEST, 0, "row", 2},
        {"qwm_rfndberror", 39, 5, "sqldbcode", 2, 0, "row", 2},
        {"qwm_lvnitemchanged", 41, 6, "index", 1, 0, "otherchange", 7},
        {"qwm_command", 46, 3, "hwndchild", 2, 0, "notificationcode", 9},
    };
    for (const auto& c : kCases) {
        const long id = FN_SysEvtSrch(c.event);
        ASSERT_GE(id, 0) << c.event;
        EXPECT_EQ(FN_EvtPattern(id), c.pattern) << c.event;
        long count = -1, by_reference = -1;
        unsigned short type = 0;
        const char* name = nullptr;
        EXPECT_EQ(FN_LookupEventDecl(id, &count, &type, nullptr, nullptr, -1), 1);
        EXPECT_EQ(count, c.count) << c.event;
        EXPECT_EQ(type, 2) << "every event returns a long";
        EXPECT_EQ(FN_LookupEventDecl(id + 0x10000, &count, nullptr, nullptr, nullptr, -1), 1);
        EXPECT_EQ(count, c.count) << "the id is taken modulo 65536";
        if (!c.count)
            continue;
        FN_LookupEventDecl(id, nullptr, &type, &by_reference, &name, 0);
        EXPECT_STREQ(name, c.first_name) << c.event;
        EXPECT_EQ(type, c.first_type) << c.event;
        EXPECT_EQ(by_reference, c.first_by_reference) << c.event;
        FN_LookupEventDecl(id, nullptr, &type, &by_reference, &name, c.count - 1);
        EXPECT_STREQ(name, c.last_name) << c.event;
        EXPECT_EQ(type, c.last_type) << c.event;
    }
    EXPECT_EQ(FN_EvtPattern(-1), 0);
    // By-reference arguments are exactly those of the patterns that copy back.
    for (long id = 0; id < FN_SysEvtCount(); ++id) {
        long count = 0;
        FN_LookupEventDecl(id, &count, nullptr, nullptr, nullptr, -1);
        EXPECT_LE(count, 6) << id;
        const long pattern = FN_EvtPattern(id);
        for (long a = 0; a < count; ++a) {
            long by_reference = 0;
            FN_LookupEventDecl(id, nullptr, nullptr, &by_reference, nullptr, a);
            const bool copies_back = pattern == 24 || pattern == 30 || ((pattern == 23 || pattern == 31) && a > 0);
            EXPECT_EQ(by_reference != 0, copies_back) << FN_SysEvtName(id) << " argument " << a;
        }
    }
}

TEST(EventTable, MessagesAndControlMessages)
{
    static const struct {
        unsigned short(QWAPI* lookup)(UINT);
        UINT message;
        const char* event;  // null: none
    } kCases[] = {
        {FN_MsgEvent, 0x000, nullptr},
        {FN_MsgEvent, 0x003, "qwm_move"},
        {FN_MsgEvent, 0x010, "qwm_close"},
        {FN_MsgEvent, 0x111, "qwm_command"},
        {FN_MsgEvent, 0x113, "qwm_timer"},
        {FN_MsgEvent, 0x07B, "qwm_contextmenu"},
        {FN_MsgEvent, 0x3E8, "qwm_ddeexecute"},
        {FN_MsgEvent, 0x3FF, nullptr},
        {FN_MsgEvent, 0x400, nullptr},
        {FN_MsgEvent, 0x0FFFFFFF, nullptr},
        {FN_ButtonMsgEvent, 0, "qwm_bmgetcheck"},
        {FN_ButtonMsgEvent, 4, "qwm_bmsetstyle"},
        {FN_ButtonMsgEvent, 5, nullptr},
        {FN_DropDownMsgEvent, 0, "qwm_cbgeteditsel"},
        {FN_DropDownMsgEvent, 24, "qwm_cbfindstringexact"},
        {FN_EditMsgEvent, 6, "qwm_emlinescroll"},
        {FN_EditMsgEvent, 7, nullptr},
        {FN_EditMsgEvent, 15, nullptr},
        {FN_EditMsgEvent, 17, "qwm_emlinelength"},
        {FN_EditMsgEvent, 34, "qwm_emgetpasswordchar"},
        {FN_EditMsgEvent, 35, nullptr},
        {FN_ListBoxMsgEvent, 0, nullptr},
        {FN_ListBoxMsgEvent, 1, "qwm_lbaddstring"},
        {FN_ListBoxMsgEvent, 4, nullptr},
        {FN_ListBoxMsgEvent, 23, nullptr},
        {FN_ListBoxMsgEvent, 35, "qwm_lbfindstringexact"},
        {FN_GridMsgEvent, 0x515, nullptr},
        {FN_GridMsgEvent, 0x516, "qwm_rfescape"},
        {FN_GridMsgEvent, 0x542, "qwm_rfclosedropdown"},
        {FN_GridMsgEvent, 0x543, nullptr},
        {FN_GridMsgEvent, 0x100, nullptr},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(c.lookup(c.message), c.event ? FN_SysEvtSrch(c.event) : 0xFFFF)
            << std::hex << c.message << " " << (c.event ? c.event : "none");
    // Messages 1024 to 1098 sent to a window are the custom events (message - 945).
    for (UINT m = 1024; m <= 1098; ++m)
        EXPECT_EQ(FN_SysEvtName(m - 945), std::string("qwm_custom") + (m - 1023 < 10 ? "0" : "") +
                                              std::to_string(m - 1023));
}

TEST(EventTable, NotificationCodesByControlKind)
{
    static const struct {
        long kind, code;
        const char* event;
    } kCases[] = {
        {FN_KIND_BUTTON, 0, "qwm_bnclicked"},
        {FN_KIND_BUTTON, 6, nullptr},
        {FN_KIND_GRID, 0x904, "qwm_rfnprocessenter"},
        {FN_KIND_GRID, 0xC00, "qwm_rfnhtmlcontextapplied"},
        {FN_KIND_DROPDOWN, -1, nullptr},  // the error-space code, read as 0xFFFF
        {FN_KIND_DROPDOWN, 19, "qwm_cbnmodified"},
        {FN_KIND_DROPDOWN, 0x10001, "qwm_cbnselchange"},  // only the 16-bit word counts
        {FN_KIND_EDIT, 0x100, "qwm_ensetfocus"},
        {FN_KIND_LISTBOX, 16, "qwm_lbndragdrop"},
        {FN_KIND_SCROLL, 5, "qwm_sbnthumbtrack"},
        {FN_KIND_USER_OBJECT, 0, "qwm_uonexternal01"},
        {FN_KIND_USER_OBJECT, 24, "qwm_uonexternal25"},
        {FN_KIND_USER_OBJECT, 28, "qwm_uondragwithin"},
        {FN_KIND_OLE, 0, "qwm_bnclicked"},
        {FN_KIND_OLE, 21, "qwm_bndragwithin"},
        {FN_KIND_OLE, 35, "qwm_omndragdrop"},
        {FN_KIND_TAB, 90, "qwm_tcndragdrop"},
        {FN_KIND_TAB, -551, "qwm_tcnselchanged"},
        {FN_KIND_RICH_TEXT, 15, "qwm_renkey"},
        {FN_KIND_LIST_VIEW, -106, "qwm_lvnendlabeledit"},
        {FN_KIND_LIST_VIEW, 93, "qwm_lvndragwithin"},
        {FN_KIND_TREE_VIEW, -409, "qwm_tvndeleteitem"},
        {FN_KIND_PROGRESS, 90, "qwm_dragdrop"},
        {FN_KIND_PROGRESS, -2, nullptr},  // a progress bar's WM_NOTIFY has no event
        {FN_KIND_NONE, 0, nullptr},
        {FN_KIND_DRAWING, 0, nullptr},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(FN_NotifyEvent(c.kind, c.code), c.event ? FN_SysEvtSrch(c.event) : 0xFFFF)
            << c.kind << " " << c.code;
    EXPECT_EQ(FN_NotifyEvent(1, 0), 8);
}

}  // namespace
}  // namespace windowstest
