// Registration of the list controls' classes: through qwcore.dll the list view, header and tree
// view are copies of Wine's common-controls classes and the check list derives from the list box;
// in-process with the own implementations forced they run the own procedures; unregistration
// leaves none of them.
#include <gtest/gtest.h>

#include <windows.h>

#include "controls/controls.h"
#include "controls/testing.h"

namespace {

struct Copy {
    const char* system;
    const char* name;
};
const Copy kCopies[] = {
    {"SysListView32", QW_LISTVIEW_CLASS}, {"SysHeader32", QW_HEADER_CLASS}, {"SysTreeView32", QW_TREEVIEW_CLASS}};

TEST(ListRegistrationThroughModule, CopiesOfTheSystemClassesAndTheCheckList)
{
    HMODULE module = LoadLibraryA("qwcore.dll");
    ASSERT_NE(module, nullptr);
    for (const Copy& c : kCopies) {
        WNDCLASSA system{}, copy{};
        ASSERT_TRUE(GetClassInfoA(module, c.system, &system)) << c.system;
        ASSERT_TRUE(GetClassInfoA(module, c.name, &copy)) << c.name;
        EXPECT_EQ(copy.lpfnWndProc, system.lpfnWndProc) << c.name;
        EXPECT_EQ(copy.cbWndExtra, system.cbWndExtra) << c.name;
        EXPECT_TRUE(copy.style & CS_GLOBALCLASS) << c.name;
        EXPECT_EQ(copy.hInstance, module) << c.name;
    }
    WNDCLASSA box{}, check{};
    ASSERT_TRUE(GetClassInfoA(nullptr, "listbox", &box));
    ASSERT_TRUE(GetClassInfoA(module, QW_CHECKLIST_CLASS, &check));
    EXPECT_EQ(check.cbWndExtra, box.cbWndExtra + 4);
    EXPECT_EQ(reinterpret_cast<void*>(check.lpfnWndProc),
              reinterpret_cast<void*>(GetProcAddress(module, "QWCheckListProc")));

    // The check images and the divider cursors are resources of qwcore.dll.
    EXPECT_NE(FindResourceA(module, MAKEINTRESOURCEA(11002), MAKEINTRESOURCEA(2)), nullptr);
    for (int id : {12000, 12001})
        EXPECT_NE(FindResourceA(module, MAKEINTRESOURCEA(id), "QWCURSOR"), nullptr) << id;

    ASSERT_TRUE(FreeLibrary(module));
    WNDCLASSA gone{};
    for (const char* name : {QW_LISTVIEW_CLASS, QW_HEADER_CLASS, QW_TREEVIEW_CLASS, QW_CHECKLIST_CLASS})
        EXPECT_FALSE(GetClassInfoA(nullptr, name, &gone)) << name;
}

TEST(ListRegistrationForced, OwnProceduresAndNothingLeftAfterUnregistration)
{
    qw::controls::force_own_implementations(true);
    ASSERT_EQ(QWC_RegisterAllClasses(GetModuleHandleA(nullptr)), 1);
    const struct {
        const char* name;
        WNDPROC proc;
    } own[] = {
        {QW_LISTVIEW_CLASS, QWListViewProc}, {QW_HEADER_CLASS, QWHeaderProc}, {QW_TREEVIEW_CLASS, QWTreeProc}};
    for (const auto& o : own) {
        WNDCLASSA wc{};
        ASSERT_TRUE(GetClassInfoA(GetModuleHandleA(nullptr), o.name, &wc)) << o.name;
        EXPECT_EQ(wc.lpfnWndProc, o.proc) << o.name;
    }
    QWC_UnregisterAllClasses();
    qw::controls::force_own_implementations(false);
    WNDCLASSA gone{};
    for (const char* name : {QW_LISTVIEW_CLASS, QW_HEADER_CLASS, QW_TREEVIEW_CLASS, QW_CHECKLIST_CLASS})
        EXPECT_FALSE(GetClassInfoA(GetModuleHandleA(nullptr), name, &gone)) << name;
}

}  // namespace
