// An MDI application end to end: a builder-made executable started as a process of its own beside
// qwcore.dll. Its open event opens an MDI frame with a status line, whose menu bar (a menu class
// with a cascade and an item, built by their create routines) and MDI client come from its create
// routine, and whose open event opens two sheets of one sheet class into the client. The test
// finds the frame, its client, the sheets and the status line from outside, chooses the menu's
// Close item by its command, and the item's clicked event closes the frame and leaves 7 in the
// Message object's long parameter, the exit code. The trace shows the events in order.
#include <gtest/gtest.h>
#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "tests/support/qwlib/executable.h"
#include "tests/support/qwlib/system_types.h"
#include "tests/support/file_bytes.h"

namespace {

constexpr DWORD kRunTimeoutMs = 60000;
constexpr DWORD kPollMs = 100;
constexpr const char* kFrameTitle = "Orders frame";
constexpr const char* kSheetTitle = "Order sheet";
constexpr long kExitCode = 7;

// The classes of the application's group, in slot order, and the system classes they derive from.
enum : uint16_t { kApp = 0x8000, kFrame, kSheet, kClient, kBar, kFileMenu, kCloseItem, kMessageClass };
constexpr uint16_t kMdiClientClass = 16535, kMenuClass = 16536;
// Global symbols, in this order.
enum : uint16_t {
    kSymApp, kSymAppRef, kSymMessageClassRef, kSymFrameClass, kSymSheetClass, kSymClientClass, kSymBarClass,
    kSymFileClass, kSymCloseClass, kSymFrameVar, kSymSheet1Var, kSymSheet2Var, kSymMessageVar, kSymFrameRef,
    kSymSheet1Ref, kSymSheet2Ref, kSymMessageRef
};
// The shared lookup: each global variable, then the global reference the scripts reach it by.
enum : uint16_t { kFrameVar, kFrameRef, kSheet1Var, kSheet1Ref, kSheet2Var, kSheet2Ref, kMessageVar, kMessageRef };

// Fields: window title 10, menu name 11, menu object 12, window type 20 (5: MDI frame with a status
// line), control array 22; menu text 4, items 9; the Message object's long parameter 4.
constexpr uint16_t kFrameWithStatusLine = 5;
// Routines: Open 166, OpenSheet 172 and Close 18 of the system functions; the menu's clicked
// event at vtable 37.
constexpr int kOpenRow = 166, kOpenSheetRow = 172, kCloseRow = 18;

// A system function's call whose result is not kept.
std::string call(int row, int count) { return qwlib::system_call(row, count) + " SM_POP\n"; }
std::string global(uint16_t reference) { return " SM_PUSH_LOCAL_GLOBREF " + std::to_string(reference) + "\n"; }
std::string global_rp(uint16_t reference) { return " SM_PUSH_LOCAL_GLOBREF_RP " + std::to_string(reference) + "\n"; }
// this.<field> = "<text>"
std::string assign_text(const char* field, int index, const std::string& text)
{
    return " SM_PUSH_THIS\n SM_PUSH_CONST_LONG field(" + std::string(field) + " " + std::to_string(index) +
           ")\n SM_DOT_LV 1\n SM_PUSH_CONST_STRING string(" + text + ")\n SM_ASSIGN_STRING 2\n";
}
// this.<field> = create <class>
std::string assign_created(const char* field, int index, const std::string& cls)
{
    return " SM_PUSH_THIS\n SM_PUSH_CONST_LONG field(" + std::string(field) + " " + std::to_string(index) +
           ")\n SM_DOT_LV 1\n SM_PUSH_CONST_STRING string(" + cls + ")\n SM_CREATE_USING 0\n SM_ASSIGN_OBINST 2\n";
}
// this.<array field>[item] = create <class>, the item counted from 0 as p-code indexes are
std::string add_created(const char* field, int index, int item, const std::string& cls)
{
    return " SM_PUSH_THIS\n SM_PUSH_CONST_LONG field(" + std::string(field) + " " + std::to_string(index) +
           ")\n SM_DOT 0\n SM_PUSH_CONST_ULONG " + std::to_string(item) + " 0\n SM_INDEX_LV\n SM_PUSH_CONST_STRING string(" +
           cls + ")\n SM_CREATE_USING 0\n SM_ASSIGN_OBINST 0\n";
}

// A field's default in the image of the class of that name: a 16-bit value of the given type.
void set_default(qwlib::Typedef& t, const std::string& name, uint16_t index, long value, uint16_t type)
{
    for (qwlib::TypeSlot& slot : t.slots)
        if (slot.name == name && index < slot.body.image.size()) {
            slot.body.image[index] = {static_cast<uint16_t>(value & 0xFFFF), 0, 0x0500, type};
            return;
        }
    ADD_FAILURE() << "no field " << index << " in " << name;
}

qwlib::Group mdi_group()
{
    qwlib::Typedef t;
    t.cls("ordersapp", kApp)
        .super(qwlib::kSysApplication)
        .event("create", qwlib::kNoEvent)
        .code(" SM_PUSH_LOCAL_GLOBREF_LV " + std::to_string(kMessageRef) +
              "\n SM_PUSH_CONST_STRING string(message)\n SM_CREATE_USING 0\n SM_ASSIGN_OBINST 0\n SM_RETURN 0 0")
        .vtable(0)
        .event("open", qwlib::kNoEvent)
        .arg("commandline", qwlib::T_STRING)
        .code(global_rp(kFrameRef) + call(kOpenRow, 1) + " SM_RETURN 0 0")
        .event("close", qwlib::kNoEvent)
        .code("SM_RETURN 0 0");
    // The frame: its title, menu and client from its create routine; its open event opens the two
    // sheets into the client.
    auto frame = t.cls("w_orders", kFrame).super(qwlib::kSysWindow);
    frame.event("create", qwlib::kNoEvent)
        .code(assign_text("title", 10, kFrameTitle) + assign_text("menuname", 11, "m_orders") +
              assign_created("menuid", 12, "m_orders") + add_created("control", 22, 0, "mdi_orders") + " SM_RETURN 0 0")
        .vtable(0);
    frame.event("open", qwlib::sysevent_id("qwm_open"))
        .code(global_rp(kSheet1Ref) + global(kFrameRef) + call(kOpenSheetRow, 2) + global_rp(kSheet2Ref) +
              global(kFrameRef) + call(kOpenSheetRow, 2) + " SM_RETURN 0 0");
    frame.event("close", qwlib::sysevent_id("qwm_close")).code("SM_RETURN 0 0");
    auto sheet = t.cls("w_order", kSheet).super(qwlib::kSysWindow);
    sheet.event("create", qwlib::kNoEvent).code(assign_text("title", 10, kSheetTitle) + " SM_RETURN 0 0").vtable(0);
    sheet.event("open", qwlib::sysevent_id("qwm_open")).code("SM_RETURN 0 0");
    sheet.event("close", qwlib::sysevent_id("qwm_close")).code("SM_RETURN 0 0");
    t.cls("mdi_orders", kClient).super(kMdiClientClass);
    // The menu bar holds "&File", which holds "&Close".
    t.cls("m_orders", kBar).super(kMenuClass).event("create", qwlib::kNoEvent)
        .code(add_created("item", 9, 0, "m_file") + " SM_RETURN 0 0")
        .vtable(0);
    t.cls("m_file", kFileMenu).super(kMenuClass).event("create", qwlib::kNoEvent)
        .code(assign_text("text", 4, "&File") + add_created("item", 9, 0, "m_close") + " SM_RETURN 0 0")
        .vtable(0);
    // Close(w_orders); message.longparam = 7
    t.cls("m_close", kCloseItem)
        .super(kMenuClass)
        .event("create", qwlib::kNoEvent)
        .code(assign_text("text", 4, "&Close") + " SM_RETURN 0 0")
        .vtable(0)
        .event("clicked", qwlib::kNoEvent)
        .code(global(kFrameRef) + call(kCloseRow, 1) + global(kMessageRef) +
              " SM_PUSH_CONST_LONG field(longparam 4)\n SM_DOT_LV 1\n SM_PUSH_CONST_LONG " + std::to_string(kExitCode) +
              "L\n SM_ASSIGN_LONG 2\n SM_RETURN 0 0")
        .vtable(37);
    t.indirect("message", kMessageClass, kSymMessageClassRef);
    qwlib::assign_vtables(t, &qwlib::system_typedef());

    // Visible, enabled windows with a title bar, system menu, boxes and a sizing frame; the frame
    // of type 5; visible, enabled menu items.
    for (const char* w : {"w_orders", "w_order"}) {
        const bool is_frame = std::string(w) == "w_orders";
        for (uint16_t f : {2, 8, 9, 13, 14, 15, 18})
            set_default(t, w, f, 1, qwlib::T_BOOL);
        set_default(t, w, 6, is_frame ? 2400 : 1200, qwlib::T_INT);
        set_default(t, w, 7, is_frame ? 1600 : 700, qwlib::T_INT);
    }
    set_default(t, "w_orders", 20, kFrameWithStatusLine, qwlib::T_INT);
    set_default(t, "mdi_orders", 2, 1, qwlib::T_BOOL);
    for (const char* m : {"m_orders", "m_file", "m_close"})
        for (uint16_t f : {2, 5})
            set_default(t, m, f, 1, qwlib::T_BOOL);

    qwlib::Group g("ordersapp");
    const struct {
        const char* name;
        uint16_t data, kind;
    } symbols[] = {
        {"ordersapp", kApp, qwlib::kDeclClass},
        {"application", 0, qwlib::kRefClass},
        {"message", 0, qwlib::kRefClass},
        {"w_orders", kFrame, qwlib::kDeclClass},
        {"w_order", kSheet, qwlib::kDeclClass},
        {"mdi_orders", kClient, qwlib::kDeclClass},
        {"m_orders", kBar, qwlib::kDeclClass},
        {"m_file", kFileMenu, qwlib::kDeclClass},
        {"m_close", kCloseItem, qwlib::kDeclClass},
        {"w_orders", kFrameVar, qwlib::kDeclVariable},
        {"w_sheet1", kSheet1Var, qwlib::kDeclVariable},
        {"w_sheet2", kSheet2Var, qwlib::kDeclVariable},
        {"message", kMessageVar, qwlib::kDeclVariable},
        {"w_orders", 0, qwlib::kRefVariable},
        {"w_sheet1", 0, qwlib::kRefVariable},
        {"w_sheet2", 0, qwlib::kRefVariable},
        {"message", 0, qwlib::kRefVariable},
    };
    static_assert(sizeof symbols / sizeof symbols[0] == kSymMessageRef + 1, "the symbols in their order");
    for (const auto& sym : symbols)
        g.glbsyms.push_back({sym.name, 0xFFFF, 0, sym.data, sym.kind});
    qwlib::SymBlock shared;
    const struct {
        const char* name;
        uint16_t type, symbol;
    } variables[] = {{"w_orders", kFrame, kSymFrameRef},
                     {"w_sheet1", kSheet, kSymSheet1Ref},
                     {"w_sheet2", kSheet, kSymSheet2Ref},
                     {"message", kMessageClass, kSymMessageRef}};
    for (const auto& v : variables)
        qwlib::add_global_object(shared, v.name, v.type, v.symbol);
    g.tail = qwlib::tables(shared, t);
    return g;
}

std::string class_of(HWND w)
{
    char name[64] = {};
    GetClassNameA(w, name, sizeof name);
    return name;
}
std::string text_of(HWND w)
{
    char text[128] = {};
    GetWindowTextA(w, text, sizeof text);
    return text;
}

TEST(MdiApplication, OpensItsFrameAndSheetsAndEndsFromItsMenu)
{
    const std::string exe = "mdiapp_" + std::to_string(GetCurrentProcessId()) + ".exe";
    const std::string dbg = exe.substr(0, exe.size() - 3) + "dbg";
    qwlib::Library lib;
    lib.add("ordersapp.apl", mdi_group().serialize());
    lib.add(qwlib::kObExeEntry, qwlib::ObExe("ordersapp.apl").serialize());
    ASSERT_TRUE(qwlib::write_executable(exe, qwlib::read_file("qwlaunch.exe"), lib));
    DeleteFileA(dbg.c_str());

    std::string line = "\"" + exe + "\" /QWDEBUG";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process));
    // The process ends with the test, whichever way the test leaves.
    struct Ended {
        PROCESS_INFORMATION& p;
        ~Ended()
        {
            if (WaitForSingleObject(p.hProcess, 0) != WAIT_OBJECT_0)
                TerminateProcess(p.hProcess, 99);
            CloseHandle(p.hThread);
            CloseHandle(p.hProcess);
        }
    } ended{process};
    // The frame, once both sheets are in its client.
    HWND frame = nullptr, client = nullptr;
    std::vector<HWND> sheets;
    for (DWORD waited = 0; waited < kRunTimeoutMs; waited += kPollMs) {
        if (WaitForSingleObject(process.hProcess, kPollMs) == WAIT_OBJECT_0)
            break;
        frame = FindWindowA("FNWND390", kFrameTitle);
        client = frame && IsWindowVisible(frame) ? GetDlgItem(frame, 2000) : nullptr;
        sheets.clear();
        for (HWND c = client ? GetWindow(client, GW_CHILD) : nullptr; c; c = GetWindow(c, GW_HWNDNEXT))
            if (!GetWindow(c, GW_OWNER))
                sheets.push_back(c);
        if (sheets.size() == 2)
            break;
    }
    DWORD exit_code = 99;
    if (sheets.size() == 2) {
        EXPECT_EQ(lstrcmpiA(class_of(client).c_str(), "mdiclient"), 0);
        std::set<LONG> ids;
        for (HWND sheet : sheets) {
            EXPECT_EQ(text_of(sheet), kSheetTitle);
            EXPECT_TRUE(GetWindowLongA(sheet, GWL_EXSTYLE) & WS_EX_MDICHILD);
            ids.insert(GetWindowLongA(sheet, GWL_ID));
        }
        EXPECT_EQ(ids, (std::set<LONG>{200, 201})) << "sheet ids from 200";
        // The sheet opened last is the active one.
        HWND active = reinterpret_cast<HWND>(SendMessageA(client, WM_MDIGETACTIVE, 0, 0));
        EXPECT_EQ(GetWindowLongA(active, GWL_ID), 201);
        HWND status = nullptr;
        for (HWND c = GetWindow(frame, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            if (class_of(c) == "FNHELP90")
                status = c;
        ASSERT_NE(status, nullptr) << "the frame's status line";
        EXPECT_EQ(text_of(status), "Ready");
        // The frame has the menu bar its script built. Its items are not readable from another
        // process here (the platform's menus are the owning process's), so the item is chosen by
        // its command id: the first ordinary item of a session takes 10001, and "&Close" is the
        // only one.
        EXPECT_NE(GetMenu(frame), nullptr);
        const UINT close_id = 10001;
        PostMessageA(frame, WM_COMMAND, MAKEWPARAM(close_id, 0), 0);
        if (WaitForSingleObject(process.hProcess, kRunTimeoutMs) == WAIT_OBJECT_0)
            GetExitCodeProcess(process.hProcess, &exit_code);
    }
    const std::string trace = qwt::file_bytes(dbg);
    ASSERT_EQ(sheets.size(), 2u) << "the frame showed with both sheets\n" << trace;
    EXPECT_EQ(exit_code, static_cast<DWORD>(kExitCode)) << trace;

    size_t at = 0;
    for (const char* step : {"Executing event OPEN for class ORDERSAPP", "Executing event OPEN for class W_ORDERS",
                             "Executing event OPEN for class W_ORDER", "Executing event OPEN for class W_ORDER",
                             "End event OPEN for class W_ORDERS", "Executing event CLICKED for class M_CLOSE",
                             // the frame is asked first, then its sheets close with it
                             "Executing event CLOSE for class W_ORDERS", "Executing event CLOSE for class W_ORDER",
                             "Executing event CLOSE for class W_ORDER", "End event CLICKED for class M_CLOSE",
                             "Executing event CLOSE for class ORDERSAPP"}) {
        const size_t found = trace.find(step, at);
        ASSERT_NE(found, std::string::npos) << "expected, in order: " << step << "\n" << trace;
        at = found + 1;
    }
    DeleteFileA(dbg.c_str());
    DeleteFileA(exe.c_str());
}

}  // namespace
