// A grid's OLE object activated in place inside a window of the window layer: a real grid window
// under a frame that has a window record, a menu bar and toolbars; the grid's object made by the
// OLE control object from the stored image of a stand-in server, which activates in place and
// UI-activates through the control's container interfaces. The grid's notifications 0x926 to
// 0x930 reach the frame as WM_COMMAND, the frame hands them to the window layer's notification
// entry, and the OLE glue answers them: the session's in-place grid, the toolbars hidden and shown,
// the host's menu groups, the frame state; the frame's activation and the close question reach the
// grid's object while it is active.
#include <gtest/gtest.h>
#include <windows.h>
#include <ole2.h>

#include <string.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/controls.h"
#include "grid/data/data.h"
#include "grid/view/view.h"
#include "ole/ole.h"
#include "standins/oleservers/oleservers.h"
#include "tests/support/ole_control_layer.h"
#include "tests/windows/field_object.h"
#include "tests/windows/fixture.h"
#include "windows/grid/engine.h"
#include "tests/support/ole_control_object.h"
#include "tests/support/format_change.h"

namespace {

using windowstest::FieldObject;
using windowstest::RuntimeSession;
namespace engine = qw::windows::grid;

constexpr int kGridId = 1000;
constexpr unsigned long kMergeField = 21;

// The frame: every WM_COMMAND from a child is recorded with its code and handed to the window
// layer's notification entry, as the window procedure of a window does it.
std::vector<int> g_codes;
LRESULT CALLBACK FrameProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_COMMAND && lparam) {
        g_codes.push_back(HIWORD(wparam));
        return FN_EvtNotify(window, message, wparam, reinterpret_cast<HWND>(lparam));
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

// One menu group entry as the host fills it (140 bytes).
#pragma pack(push, 1)
struct GroupEntry {
    int32_t popup;
    int32_t state;
    char text[128];
    int32_t kind;
};
#pragma pack(pop)
static_assert(sizeof(GroupEntry) == 140, "menu group entry");

const char kSyntax[] =
    "release 9;\nrowframe(units=1)\ndetail(height=60)\n"
    "table(column=(type=long name=a))\n"
    "ole(band=detail name=o x='10' y='5' width='120' height='40' clientname=\"Chart\" displaytype=1)\n"
    "data(1 2)\n";

// An engine entry as the window layer's slot holds it.
template <class Fn>
FARPROC Slot(Fn* entry)
{
    return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(entry));
}

std::string ServerLog(void* control)
{
    IQwServerProbe* probe = qwt::control_object<IQwServerProbe>(control, IID_IQwServerProbe);
    if (!probe)
        return "(no probe)";
    char text[4096] = {};
    probe->Log(text, sizeof text);
    probe->Release();
    return text;
}

// The data the object's server was last given, as text ("" without a server probe).
std::string LastData(void* control)
{
    IQwServerProbe* probe = qwt::control_object<IQwServerProbe>(control, IID_IQwServerProbe);
    char text[256] = {};
    UINT format = 0;
    ULONG size = 0;
    if (probe) {
        probe->LastData(&format, text, sizeof text, &size);
        probe->Release();
    }
    return text;
}

// The compound-file image of a new chart object (a 4-byte length, then the bytes), made through
// the control object's own rows.
std::string ChartImage(COLORREF colour = RGB(0, 0, 160), const char* prog_id = QWS_CHART_PROGID)
{
    QWROIINITINFO info{};
    void* control = nullptr;
    if (QWROI_ControlCreate(&info, &control) != 0)
        return {};
    QWROIINSERTCLASS record{};
    strcpy(record.prog_id, prog_id);
    std::string image;
    IUnknown* unknown = nullptr;
    if (QWROI_ControlInsertClass(control, &record) == 0 && QWROI_ControlGetIUnknown(control, &unknown) == 0 && unknown) {
        IQwServerProbe* probe = nullptr;
        if (SUCCEEDED(unknown->QueryInterface(IID_IQwServerProbe, reinterpret_cast<void**>(&probe))) && probe) {
            probe->SetColour(colour);
            probe->Release();
        }
        image = qwt::OleControlLayer::Image(unknown);
        unknown->Release();
    }
    QWROI_ControlDestroy(control);
    return image;
}

class GridInPlace : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QWROI_Init(), 0);
        ASSERT_EQ(QWC_RegisterAllClasses(GetModuleHandleA(nullptr)), 1);
        g_codes.clear();
        WNDCLASSA c{};
        c.lpfnWndProc = FrameProc;
        c.hInstance = GetModuleHandleA(nullptr);
        c.lpszClassName = "QwGridInPlaceFrame";
        RegisterClassA(&c);
        frame = CreateWindowExA(0, c.lpszClassName, "frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                                640, 400, nullptr, nullptr, c.hInstance, nullptr);
        ASSERT_NE(frame, nullptr);
        rt.rec->frame_window = frame;
        MakeMenuBar();
        MakeToolbars();
        // the frame known to the window layer as a window with its window record
        frame_record.class_code = FN_CLASS_WINDOW;
        frame_record.hwnd = frame;
        frame_record.runtime_data = &frame_window;
        ASSERT_NE(FN_ActObjAdd(rt.s, &frame_record, nullptr), nullptr);

        // the engine's in-place entries as the window layer binds them
        saved[0] = engine::exchange_engine_slot(engine::entry_rfOleGetControlInfo,
                                                Slot(rfOleGetControlInfo));
        saved[1] = engine::exchange_engine_slot(engine::entry_rfOleDeactivate, Slot(rfOleDeactivate));
        saved[2] = engine::exchange_engine_slot(engine::entry_rfOleIPactivate, Slot(rfOleIPactivate));
        saved[3] = engine::exchange_engine_slot(engine::entry_rfOleIPResize, Slot(rfOleIPResize));

        MakeGrid();
    }
    void TearDown() override
    {
        if (grid && IsWindow(grid))
            DestroyWindow(grid);
        for (CTLDATA* r : {&grid_record, &frame_record}) {
            r->object = nullptr;
            qw::windows::remove_active_object(rt.s, r);
        }
        for (FN_MENU_ITEM& item : items)
            item.object = nullptr;
        if (rt.rec->menubar_list)
            for (shlist_node* node = rt.rec->menubar_list->first; node; node = node->next)
                node->data = nullptr;
        engine::exchange_engine_slot(engine::entry_rfOleGetControlInfo, saved[0]);
        engine::exchange_engine_slot(engine::entry_rfOleDeactivate, saved[1]);
        engine::exchange_engine_slot(engine::entry_rfOleIPactivate, saved[2]);
        engine::exchange_engine_slot(engine::entry_rfOleIPResize, saved[3]);
        FN_ToolBarUninit(toolbars);
        qwstg_end(toolbar_storage);
        DestroyWindow(frame);
        DestroyMenu(bar);
        QWC_UnregisterAllClasses();
        QWROI_Term();
    }

    // File (merge option 0), Edit (1: not merged), a hidden View (0), Window (2) and Help (4); an
    // item of the File pop-up (option 0) is in the same collection as the bar's own items.
    void MakeMenuBar()
    {
        bar = CreateMenu();
        struct Item {
            const char* text;
            long option;
            long visible;
            long top_level;
        };
        const Item shape[] = {{"&File", 0, 1, 1}, {"&Edit", 1, 1, 1}, {"&View", 0, 0, 1},
                              {"&Window", 2, 1, 1}, {"&Help", 4, 1, 1}, {"&Open", 0, 1, 0}};
        long position = 0;
        HMENU file = nullptr;
        for (size_t k = 0; k < std::size(shape); ++k) {
            const Item& i = shape[k];
            item_objects.push_back(std::make_unique<FieldObject>(rt.s));
            FieldObject& o = *item_objects.back();
            o.clear();
            o.set_int(kMergeField, i.option);
            FN_MENU_ITEM& r = items[k];
            r = FN_MENU_ITEM{};
            r.owner = frame;
            r.top_menu = bar;
            r.visible = i.visible;
            r.top_level = i.top_level;
            if (i.top_level) {
                r.menu = bar;
                if (i.visible) {
                    r.sub_menu = CreatePopupMenu();
                    if (!file)
                        file = r.sub_menu;
                    AppendMenuA(bar, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(r.sub_menu), i.text);
                    r.position = position++;
                } else {
                    r.position = -1;
                }
            } else {
                r.menu = file;
                AppendMenuA(file, MF_STRING, 10001, i.text);
                r.position = 0;
            }
            ASSERT_EQ(FN_ActMenuAdd(rt.s, &r), 1);
            r.object = &o;  // the test's object, held by the test (no counted reference)
        }
        EnableMenuItem(bar, 3, MF_BYPOSITION | MF_GRAYED);  // Help greyed
        frame_window.menu = bar;
        SetMenu(frame, bar);
    }

    // The frame's MDI client, and a toolbar set on it with one bar of two buttons, shown.
    void MakeToolbars()
    {
        CLIENTCREATESTRUCT mdi{nullptr, 5000};
        client = CreateWindowExA(0, "MDICLIENT", nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 10, 10, frame,
                                 reinterpret_cast<HMENU>(2000), GetModuleHandleA(nullptr), &mdi);
        toolbar_storage = qwstg_begin(4096);
        toolbars = FN_ToolBarInit(toolbar_storage, nullptr, client, 0);
        ASSERT_NE(toolbars, nullptr);
        ToolGroupInfo info{};
        info.group_class = QWTB_CLASS_FRAME;
        info.owner = frame;
        info.visible = 1;
        info.alignment = QWTB_ALIGN_TOP;
        info.caption = "Bar";
        group = LOWORD(FN_ToolGroupCreate(toolbars, &info));
        FN_ToolItemAddBitmap(toolbars, group, 1280, "Cut,Cut", nullptr);
        FN_ToolItemAddBitmap(toolbars, group, 1282, "Copy,Copy", nullptr);
        FN_ToolBarSize(toolbars, 2);
        ShowWindow(FN_ToolGroupFind(toolbars, group), SW_SHOWNA);
        frame_window.toolbar = toolbars;
    }
    bool ToolbarShown() const
    {
        HWND w = FN_ToolGroupFind(toolbars, group);
        return w && IsWindowVisible(w);
    }

    virtual const char* Syntax() const { return kSyntax; }
    // The server of the object's stored image.
    virtual const char* ProgId() const { return QWS_CHART_PROGID; }
    // The grid window under the frame, known to the window layer as the frame's grid control, and
    // the stored image of a chart in its OLE object.
    void MakeGrid()
    {
        char error[256] = "";
        instance = static_cast<RF_INSTANCE*>(rfCompile(Syntax(), error, rt.s, 0));
        ASSERT_NE(instance, nullptr) << error;
        grid = rfCreateWindowEx(0, "qwrf90", "", WS_CHILD | WS_VISIBLE, 20, 60, 400, 200, frame,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(kGridId)), nullptr, instance);
        ASSERT_NE(grid, nullptr);
        grid_object = std::make_unique<FieldObject>(rt.s);
        grid_object->clear();
        grid_record.class_code = FN_CLASS_GRID_CONTROL;
        grid_record.hwnd = grid;
        grid_record.class_data = grid_words;
        ASSERT_NE(FN_ActObjAdd(rt.s, &grid_record, frame), nullptr);
        grid_record.object = grid_object.get();

        for (RF_GOB* o = instance->detail_band->first_object; o; o = o->next)
            if (o->name && strcmp(o->name, "o") == 0)
                object = o;
        ASSERT_NE(object, nullptr);
        const std::string image = ChartImage(RGB(0, 0, 160), ProgId());
        ASSERT_GT(image.size(), 512u);
        auto* block = static_cast<char*>(qwstg_alc(instance->stg, image.size(), instance->stg_pool));
        memcpy(block, image.data(), image.size());
        static_cast<RF_GOB_OLE*>(object->part)->data = block;
    }

    // The object drawn once for row 0, as the paint pass does (into the DC given, else a scratch
    // bitmap): its control is made then.
    void* Draw(HDC into = nullptr)
    {
        HDC dc = into ? into : CreateCompatibleDC(nullptr);
        HDC screen = GetDC(nullptr);
        HBITMAP bitmap = into ? nullptr : CreateCompatibleBitmap(screen, 400, 200);
        ReleaseDC(nullptr, screen);
        HGDIOBJ old = bitmap ? SelectObject(dc, bitmap) : nullptr;
        RF_PAINT_CONTEXT c;
        rfPaintContextInit(&c, dc);
        c.band = instance->detail_band;
        instance->eval_row = 0;
        rfDrawObjectOfKind(instance, &c, object);
        rfPaintContextEnd(&c);
        if (bitmap) {
            SelectObject(dc, old);
            DeleteObject(bitmap);
            DeleteDC(dc);
        }
        auto* part = static_cast<RF_GOB_OLE*>(object->part);
        auto* entry = part->controls ? static_cast<RF_OLE_CONTROL_ENTRY*>(part->controls[0]) : nullptr;
        return entry ? entry->control : nullptr;
    }
    // The primary verb, as the object's Activate method runs it, into the frame.
    int Activate(void* control)
    {
        QWROIACTIVATION a{};
        a.kind = 7;
        a.parent = frame;
        a.rect = RECT{30, 65, 150, 105};
        return QWROI_ControlActivate(control, &a);
    }

    RuntimeSession rt;
    HWND frame = nullptr, client = nullptr, grid = nullptr;
    HMENU bar = nullptr;
    FN_MENU_ITEM items[6] = {};
    std::vector<std::unique_ptr<FieldObject>> item_objects;
    FN_WINDOW_REC frame_window{};
    CTLDATA frame_record{}, grid_record{};
    long grid_words[FN_GRID_CLASS_WORDS] = {};
    std::unique_ptr<FieldObject> grid_object;
    qwstg_context* toolbar_storage = nullptr;
    ToolBar* toolbars = nullptr;
    int group = 0;
    RF_INSTANCE* instance = nullptr;
    RF_GOB* object = nullptr;
    FARPROC saved[4] = {};
};

TEST_F(GridInPlace, UIActivationHidesTheFrameToolbarsAndItsEndShowsThemAgain)
{
    void* control = Draw();
    ASSERT_NE(control, nullptr) << "the object's control made from its stored image";
    ASSERT_TRUE(ToolbarShown());
    g_codes.clear();
    ASSERT_GE(Activate(control), 0) << ServerLog(control);
    EXPECT_NE(ServerLog(control).find("UIActivate"), std::string::npos) << ServerLog(control);
    EXPECT_EQ(g_codes, (std::vector<int>{0x926}));
    EXPECT_EQ(rt.rec->inplace_grid, grid) << "the session routes the frame's questions to the grid";
    RF_OLE_INPLACE* ip = rfOleGetControlInfo(grid);
    ASSERT_NE(ip, nullptr);
    EXPECT_EQ(ip->frame_child, client) << "the room for border space is the frame's client, not the frame";
    EXPECT_EQ(ip->active_object, object);
    EXPECT_FALSE(ToolbarShown());
    EXPECT_EQ(grid_words[FN_GRID_TOOLBAR_WORD], reinterpret_cast<long>(toolbars)) << "the grid keeps the list it hid";

    // the frame's deactivation and activation reach the object; its bars come back meanwhile
    fnOleFrameActivated(rt.s, frame, 1, 0);
    EXPECT_TRUE(ToolbarShown());
    fnOleFrameActivated(rt.s, frame, 1, 1);
    EXPECT_FALSE(ToolbarShown());
    const std::string log = ServerLog(control);
    // the grid tells its object as of its document window
    EXPECT_NE(log.find("DocActivate 0\nDocActivate 1\n"), std::string::npos) << log;

    // a close question: the grid's object lets go, the interface ends, the bars come back
    g_codes.clear();
    EXPECT_EQ(fnOleQueryFrameHook(rt.s, frame), 1);
    EXPECT_EQ(g_codes, (std::vector<int>{0x927}));
    EXPECT_EQ(rt.rec->inplace_grid, nullptr);
    EXPECT_TRUE(ToolbarShown());
    EXPECT_EQ(grid_words[FN_GRID_TOOLBAR_WORD], 0);
    EXPECT_EQ(fnOleQueryFrameHook(rt.s, frame), 1) << "nothing left in the way";
    EXPECT_EQ(g_codes, (std::vector<int>{0x927}));
}

TEST_F(GridInPlace, BorderSpaceTheObjectSetsOnTheFrameMovesTheMdiClientInsideIt)
{
    void* control = Draw();
    ASSERT_NE(control, nullptr);
    IQwServerProbe* probe = qwt::control_object<IQwServerProbe>(control, IID_IQwServerProbe);
    ASSERT_NE(probe, nullptr);
    const RECT widths{4, 30, 6, 10};
    probe->AskBorderSpace(&widths);
    probe->Release();
    RECT room{};
    GetClientRect(frame, &room);
    rfOleObjectActivate(instance, object);  // the grid learns the frame state (an MDI frame)
    ASSERT_EQ(rfOleGetControlInfo(grid)->in_mdi_frame, 1);
    ASSERT_GE(Activate(control), 0) << ServerLog(control);
    EXPECT_NE(ServerLog(control).find("SetBorderSpace 00000000\n"), std::string::npos) << ServerLog(control);
    // an object that is no ActiveX control: one pixel larger on every side
    RECT now{};
    GetWindowRect(client, &now);
    MapWindowPoints(nullptr, frame, reinterpret_cast<POINT*>(&now), 2);
    EXPECT_EQ(now.left, 4 - 1);
    EXPECT_EQ(now.top, 30 - 1);
    EXPECT_EQ(now.right, room.right - 6 + 1);
    EXPECT_EQ(now.bottom, room.bottom - 10 + 1);
    fnOleQueryFrameHook(rt.s, frame);
}

TEST_F(GridInPlace, AnObjectThatRefusesToLeaveHoldsTheCloseBackUntilTheRetryClosesTheFrame)
{
    void* control = Draw();
    ASSERT_NE(control, nullptr);
    ASSERT_GE(Activate(control), 0);
    IQwServerProbe* probe = qwt::control_object<IQwServerProbe>(control, IID_IQwServerProbe);
    ASSERT_NE(probe, nullptr);
    probe->RefuseDeactivation(TRUE);
    g_codes.clear();
    EXPECT_EQ(fnOleQueryFrameHook(rt.s, frame), 0) << "the close is held back";
    // the object left its interface (the host's bars come back) but stays in place
    EXPECT_EQ(g_codes, (std::vector<int>{0x927}));
    EXPECT_TRUE(ToolbarShown());
    EXPECT_EQ(rfOleGetControlInfo(grid)->active_object, object);
    MSG retry{};
    ASSERT_TRUE(PeekMessageA(&retry, grid, RF_MSG_OLE_DEACTIVATE_RETRY, RF_MSG_OLE_DEACTIVATE_RETRY, PM_REMOVE));
    EXPECT_EQ(retry.lParam, reinterpret_cast<LPARAM>(frame));
    probe->RefuseDeactivation(FALSE);
    probe->Release();
    DispatchMessageA(&retry);
    EXPECT_EQ(rfOleGetControlInfo(grid)->active_object, nullptr);
    MSG close{};
    EXPECT_TRUE(PeekMessageA(&close, frame, WM_CLOSE, WM_CLOSE, PM_REMOVE)) << "the held-back close comes again";
}

TEST_F(GridInPlace, TheHostAnswersTheObjectsMenuGroupsAndFrameState)
{
    void* control = Draw();
    ASSERT_NE(control, nullptr);
    ASSERT_GE(Activate(control), 0);
    // the questions the control object asks its site when the object merges its menus
    IROIControlSite* site = nullptr;
    ASSERT_EQ(QWROI_ControlGetIROIControlSite(control, &site), 0);
    ASSERT_NE(site, nullptr);
    g_codes.clear();
    int count = -1, flag = -1;
    site->MenuGroupCount(&count, &flag);
    EXPECT_EQ(count, 3) << "File, Window and Help: shown items of the bar with options 0, 2 and 4";
    GroupEntry entries[4] = {};
    site->GetMenuGroups(entries, &flag);
    site->Release();
    EXPECT_EQ(g_codes, (std::vector<int>{0x928, 0x929}));
    struct Expected {
        int position;
        const char* text;
        int kind;
    };
    const Expected expected[] = {{0, "&File", 0}, {2, "&Window", 2}, {3, "&Help", 4}};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(expected[k].text);
        EXPECT_EQ(entries[k].popup, reinterpret_cast<int32_t>(GetSubMenu(bar, expected[k].position)));
        EXPECT_STREQ(entries[k].text, expected[k].text);
        EXPECT_EQ(entries[k].kind, expected[k].kind);
        EXPECT_EQ(entries[k].state, static_cast<int32_t>(GetMenuState(bar, expected[k].position, MF_BYPOSITION) & 0xFF));
    }
    EXPECT_NE(entries[2].state & MF_GRAYED, 0) << "Help is greyed";
    EXPECT_EQ(entries[3].popup, 0) << "nothing beyond the three";

    // the frame state the grid asks for before it opens an object: in an MDI frame or not (a
    // session's top window alone is no MDI frame)
    RF_OLE_INPLACE* ip = rfOleGetControlInfo(grid);
    ASSERT_NE(ip, nullptr);
    ip->in_mdi_frame = 7;
    g_codes.clear();
    rfOleObjectActivate(instance, object);
    ASSERT_FALSE(g_codes.empty());
    EXPECT_EQ(g_codes.front(), 0x930);
    EXPECT_EQ(ip->in_mdi_frame, 1);
    SetWindowLongA(client, GWL_ID, 1999);
    rfOleObjectActivate(instance, object);
    EXPECT_EQ(ip->in_mdi_frame, 0);
    SetWindowLongA(client, GWL_ID, 2000);
}

TEST_F(GridInPlace, NotificationsOfAGridWithoutInPlaceRecordChangeNothing)
{
    // no object was drawn or activated: the grid has no in-place record yet
    ASSERT_EQ(rfOleGetControlInfo(grid), nullptr);
    for (long code : {0x926L, 0x927L, 0x928L, 0x929L, 0x930L})
        EXPECT_EQ(fnOleGridNotify(grid, code), 1) << std::hex << code;
    EXPECT_EQ(fnOleGridNotify(grid, 0x92A), 0) << "not an in-place code";
    EXPECT_EQ(rt.rec->inplace_grid, nullptr);
    EXPECT_TRUE(ToolbarShown());
    EXPECT_EQ(grid_words[FN_GRID_TOOLBAR_WORD], 0);
}

TEST_F(GridInPlace, AnOleControlOfTheFrameHidesItsToolbarsWhileUIActiveToo)
{
    // an OLE control of the frame, with its control object and the window layer's site
    FieldObject o(rt.s);
    o.clear();
    o.set_int(2, 1);
    o.set_int(22, 1);  // shown as content
    CTLDATA r{};
    ASSERT_EQ(FN_FieldGetByClass(rt.s, &o, FN_CLASS_OLE_CONTROL, &r), 1);
    ASSERT_EQ(FN_CtlCreate(rt.s, &r, frame), 1);
    static_cast<long*>(r.runtime_data)[FN_OLE_DESIGN_MODE] = 0;
    MoveWindow(r.hwnd, 450, 60, 150, 100, FALSE);
    OB_RTINST* held = r.object;
    r.object = nullptr;
    ASSERT_NE(FN_ActObjAdd(rt.s, &r, frame), nullptr);
    r.object = held;
    FN_CtlSubclass(rt.s, &r);
    void* control = reinterpret_cast<void*>(static_cast<long*>(r.runtime_data)[FN_OLE_CONTROL_OBJECT]);
    ASSERT_NE(control, nullptr);
    QWROIINSERTCLASS record{};
    strcpy(record.prog_id, QWS_CHART_PROGID);
    ASSERT_EQ(QWROI_ControlInsertClass(control, &record), 0);

    EXPECT_EQ(fnOleActivateVerb(control, 3), 0);
    EXPECT_EQ(rt.rec->inplace_window, r.hwnd);
    EXPECT_FALSE(ToolbarShown());
    EXPECT_EQ(fnOleDeactivateInPlace(rt.s, nullptr, 0, 0), 1);
    EXPECT_EQ(rt.rec->inplace_window, nullptr);
    EXPECT_TRUE(ToolbarShown());

    r.object = nullptr;
    qw::windows::remove_active_object(rt.s, &r);
    r.object = held;
    DestroyWindow(r.hwnd);
    FN_CtlFree(rt.s, &r);
}

// The same grid whose object shows the rows of its range: column a as its target, every row once
// after a mark.
class GridObjectData : public GridInPlace {
protected:
    const char* Syntax() const override
    {
        return "release 9;\nrowframe(units=1)\ndetail(height=60)\n"
               "table(column=(type=long name=a))\n"
               "ole(band=detail name=o x='10' y='5' width='120' height='40' clientname=\"Chart\" displaytype=1 "
               "target=\"a\" range=0)\n"
               "data(1 2)\n";
    }
};

TEST_F(GridObjectData, TheObjectIsFedItsRowsAndDrawnThroughTheControlObject)
{
    instance->view_flags2 |= RF_VIEW2_OLE_OBJECTS;
    rfOleReset(grid, 0);  // the rows changed: the range is sent at the next draw
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 400, -200, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    HDC dc = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    HBITMAP canvas = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, canvas);
    RECT all{0, 0, 400, 200};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    void* control = Draw(dc);
    ASSERT_NE(control, nullptr);
    const RECT shown = static_cast<RF_OLE_CONTROL_ENTRY*>(static_cast<RF_GOB_OLE*>(object->part)->controls[0])->rect;
    const COLORREF middle = GetPixel(dc, (shown.left + shown.right) / 2, (shown.top + shown.bottom) / 2);
    SelectObject(dc, old);
    DeleteObject(canvas);
    DeleteDC(dc);
    EXPECT_EQ(middle, RGB(0, 0, 160)) << "the stored chart draws its colour at the object's place";

    IQwServerProbe* probe = qwt::control_object<IQwServerProbe>(control, IID_IQwServerProbe);
    ASSERT_NE(probe, nullptr);
    char text[256] = {};
    UINT format = 0;
    ULONG size = 0;
    probe->LastData(&format, text, sizeof text, &size);
    probe->Release();
    EXPECT_EQ(format, CF_TEXT);
    EXPECT_STREQ(text, "\r\n1\r\n2\r\n") << "the chart's empty first line, then every row, a number bare";
    std::string log = ServerLog(control);
    EXPECT_NE(log.find("SetData 1\nUpdate\n"), std::string::npos) << log;

    // a draw without a change sends nothing; an invalidated object sends its range again
    auto sends = [&] {
        const std::string now = ServerLog(control);
        size_t n = 0;
        for (size_t at = now.find("SetData"); at != std::string::npos; at = now.find("SetData", at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(Draw(), control) << "the control is kept";
    EXPECT_EQ(sends(), 1u);
    rfObjectInvalidate(instance, object, 0, 1);
    EXPECT_EQ(Draw(), control);
    EXPECT_EQ(sends(), 2u);
}

// Rows imported after the object was fed: its range goes to the server again at the next draw,
// the new rows with it.
TEST_F(GridObjectData, AnImportSendsTheObjectItsRowsAgain)
{
    instance->view_flags2 |= RF_VIEW2_OLE_OBJECTS;
    rfOleReset(grid, 0);
    void* control = Draw();
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(LastData(control), "\r\n1\r\n2\r\n");
    RF_IMPORT_REQUEST two = {"3\r\n4", RF_IMPORT_TEXT | RF_IMPORT_STRING, 1, 0, 1, 0, 1};
    ASSERT_EQ(rfOpImport(instance, 0, &two), 2);
    void* again = Draw();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(LastData(again), "\r\n1\r\n2\r\n3\r\n4\r\n") << "every row, the imported ones too";
}

// A host callback reached while the object is fed its rows (the item format that the target's
// lookupdisplay calls stands in for it) discards a row through the grid's window: the rows are lent
// to the send meanwhile, so the discard is refused with -1 and told once through the grid's
// message text, and the object gets every row as the grid keeps them.
const RF_EVAL_HOOKS* g_wired = nullptr;
HWND g_discarding = nullptr;
long g_discarded = 0;
void formatThenDiscard(RF_INSTANCE* grid, char* out, size_t size, int32_t row, int column)
{
    g_wired->format_item_for_display(grid, out, size, row, column);
    if (g_discarding) {
        HWND window = g_discarding;
        g_discarding = nullptr;
        g_discarded = rfRowsDiscard(window, 1, 1, 0);
    }
}

class GridObjectDataCalledBack : public GridObjectData {
protected:
    const char* Syntax() const override
    {
        return "release 9;\nrowframe(units=1)\ndetail(height=60)\n"
               "table(column=(type=long name=a))\n"
               "ole(band=detail name=o x='10' y='5' width='120' height='40' clientname=\"Chart\" displaytype=1 "
               "target=\"lookupdisplay(a)\" range=0)\n"
               "data(1 2)\n";
    }
};

TEST_F(GridObjectDataCalledBack, ARowDiscardedFromACallbackOfTheSendIsRefused)
{
    ASSERT_EQ(rfSetEventFlags(grid, 0x2000, 0, nullptr), RF_OK);  // the host wants the message texts
    instance->view_flags2 |= RF_VIEW2_OLE_OBJECTS;
    rfOleReset(grid, 0);
    RF_EVAL_HOOKS rows = rfEvalHooks();
    rows.format_item_for_display = formatThenDiscard;
    const RF_EVAL_HOOKS wired = rfEvalExchangeHooks(rows);
    g_wired = &wired;
    g_discarding = grid;
    g_discarded = 0;
    g_codes.clear();
    void* control = Draw();
    g_discarding = nullptr;
    rfEvalExchangeHooks(wired);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(g_discarded, -1);
    EXPECT_EQ(std::count(g_codes.begin(), g_codes.end(), RFN_MESSAGETEXT), 1) << "told once";
    EXPECT_EQ(LastData(control), "\r\n\"1\"\r\n\"2\"\r\n") << "both rows, as texts (lookupdisplay's) in quotes";
    EXPECT_EQ(rfSendMessage(grid, 0x528, 0, 0), 2);
    // after the send the discard is made
    EXPECT_EQ(rfRowsDiscard(grid, 1, 1, 0), 0);
    EXPECT_EQ(rfSendMessage(grid, 0x528, 0, 0), 1);
}

// Modify (here of the object's target), the update and the originals dropped, from the same
// callback of the send, are refused as the discard is: each answers its refusal (Modify the text
// told), told once, the object gets both rows (row 1 set from 1 to 5), and row 1 keeps its
// original.
TEST_F(GridObjectDataCalledBack, ModifyTheUpdateAndTheOriginalsDroppedFromACallbackOfTheSendAreRefused)
{
    static const char kLentText[] =
        "The rows cannot change now: the grid is reading them for a graph or a comparison of rows.";
    ASSERT_EQ(rfSetEventFlags(grid, 0x2000, 0, nullptr), RF_OK);  // the host wants the message texts
    const long five = 5;
    ASSERT_EQ(rfSetItemLong(grid, 1, 1, &five), 0);
    instance->view_flags2 |= RF_VIEW2_OLE_OBJECTS;
    HWND w = grid;
    const std::pair<const char*, std::function<long()>> cases[] = {
        {"Modify",
         [w] {
             const char* answer = rfModify(w, "o.target=\"a * 2\"");
             return !answer ? 0L : strcmp(answer, kLentText) == 0 ? -1L : -2L;
         }},
        {"update", [w] { return static_cast<long>(SendMessageA(w, 0x518, 0, 0)); }},
        {"rfClearOriginalValues", [w] { return rfClearOriginalValues(w); }},
    };
    for (const auto& [name, change] : cases) {
        SCOPED_TRACE(name);
        rfOleReset(grid, 0);
        g_codes.clear();
        void* control = nullptr;
        qwt::whileFormatChanges(change, [&] { control = Draw(); });
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(qwt::g_change_answer, -1);
        EXPECT_EQ(std::count(g_codes.begin(), g_codes.end(), RFN_MESSAGETEXT), 1) << "told once";
        EXPECT_EQ(LastData(control), "\r\n\"5\"\r\n\"2\"\r\n");
        EXPECT_EQ(rfGetItemStatus(grid, 1, 0, 0), RF_DATA_MODIFIED);
        double original = 0;
        EXPECT_EQ(rfGetItemDouble(grid, 1, 1, &original, 0, 1), 0);
        EXPECT_EQ(original, 1);
    }
}

// The document and sheet servers get the rows in their own forms.
class GridTransferForms : public GridObjectData {
protected:
    const char* Syntax() const override
    {
        return "release 9;\nrowframe(units=1)\ndetail(height=60)\n"
               "table(column=(type=char(20) name=a) column=(type=long name=b))\n"
               "ole(band=detail name=o x='10' y='5' width='120' height='40' clientname=\"Doc\" displaytype=1 "
               "target=\"a,b\" range=0)\n"
               "data(\"{a}\\\\b\" 7 \"x\" 8)\n";
    }
    void Feed()
    {
        instance->view_flags2 |= RF_VIEW2_OLE_OBJECTS;
        rfOleReset(grid, 0);
        control = Draw();
        ASSERT_NE(control, nullptr);
    }
    void* control = nullptr;
};

class GridDocumentData : public GridTransferForms {
protected:
    const char* ProgId() const override { return QWS_DOCUMENT_PROGID; }
};

TEST_F(GridDocumentData, TheDocumentGetsRichTextWithItsSpecialCharactersEscaped)
{
    Feed();
    IQwServerProbe* probe = qwt::control_object<IQwServerProbe>(control, IID_IQwServerProbe);
    ASSERT_NE(probe, nullptr);
    static char text[65536];
    UINT format = 0;
    ULONG size = 0;
    probe->LastData(&format, text, sizeof text, &size);
    probe->Release();
    EXPECT_EQ(format, RegisterClipboardFormatA("Rich Text Format"));
    const std::string rtf(text);
    EXPECT_EQ(rtf.rfind("{\\rtf", 0), 0u) << rtf.substr(0, 80);
    // two columns of 1500 twips from 1157; each value in its cell, the value's braces and its two
    // backslashes escaped
    EXPECT_NE(rtf.find("\\cellx1157 \\cellx2657 "), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("\\{a\\}\\\\\\\\b\\cell 7\\cell "), std::string::npos) << rtf;
    EXPECT_NE(rtf.find(" x\\cell 8\\cell "), std::string::npos) << rtf;
    EXPECT_EQ(rtf.find("{a}"), std::string::npos);
}

class GridSheetData : public GridTransferForms {
protected:
    const char* ProgId() const override { return QWS_SHEET_PROGID; }
};

TEST_F(GridSheetData, TheSheetGetsItsExtentThenOnePutPerValue)
{
    Feed();
    const std::string log = ServerLog(control);
    // the extent mark (row count, target count) first, then row by row each value as it is
    EXPECT_NE(log.find("Put Cells(2,2)=137\nPut Cells(1,1)={a}\\\\b\nPut Cells(1,2)=7\n"
                       "Put Cells(2,1)=x\nPut Cells(2,2)=8\n"),
              std::string::npos)
        << log;
}

}  // namespace
