// A window's OLE controls through the window layer: the record of an OLE control and an OLE
// custom control gets its control object with the window layer's site, the object placed in it
// activates in place and UI-activates into the session's records, the site's notifications
// reach the parent as WM_COMMAND codes, deactivation (and its refusal, posted for a retry), the
// loop's pre-translation, border space, and the document and frame windows of a window.
#include <gtest/gtest.h>
#include <windows.h>
#include <olectl.h>

#include <string.h>

#include <string>
#include <vector>

#include "ole/control_sys_builtins.h"
#include "objects/libfiles.h"
#include "ole/ole.h"
#include "tests/builtins/builtin_call.h"
#include "tests/support/dialog_watchdog.h"
#include "standins/oleservers/oleservers.h"
#include "tests/windows/field_object.h"
#include "tests/windows/fixture.h"
#include "tests/support/ole_control_object.h"

namespace {

using windowstest::FieldObject;
using windowstest::RuntimeSession;

constexpr unsigned short kOleControl = 16543, kOleCustomControl = 16544;

// The parent of the controls: it keeps the WM_COMMAND notifications it gets.
std::vector<WPARAM> g_commands;
LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_COMMAND)
        g_commands.push_back(wparam);
    return DefWindowProcA(window, message, wparam, lparam);
}

HWND MakeWindow(const char* name, HWND parent, DWORD style, int x, int y, int width, int height, int id = 0)
{
    static const bool registered = [] {
        WNDCLASSA c{};
        c.lpfnWndProc = ParentProc;
        c.hInstance = GetModuleHandleA(nullptr);
        c.lpszClassName = "QwOleWindowsTest";
        return RegisterClassA(&c) != 0;
    }();
    (void)registered;
    return CreateWindowExA(0, "QwOleWindowsTest", name, style, x, y, width, height, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleA(nullptr), nullptr);
}

class OleWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QWROI_Init(), 0);
        g_commands.clear();
        parent = MakeWindow("parent", nullptr, WS_OVERLAPPEDWINDOW, 0, 0, 400, 300);
    }
    void TearDown() override
    {
        for (CTLDATA* r : records) {
            OB_RTINST* object = r->object;
            r->object = nullptr;
            qw::windows::remove_active_object(rt.s, r);
            r->object = object;
            if (r->hwnd)
                DestroyWindow(r->hwnd);
            FN_CtlFree(rt.s, r);
            delete r;
        }
        DestroyWindow(parent);
        QWROI_Term();
    }
    // A control record of the class with its window and its control object; the host out of design
    // mode, so that notifications reach the parent.
    CTLDATA* Create(unsigned short code)
    {
        objects.push_back(std::make_unique<FieldObject>(rt.s));
        FieldObject& o = *objects.back();
        o.clear();
        o.set_int(2, 1);
        o.set_int(4, 10);
        o.set_int(5, 20);
        o.set_int(6, 200);
        o.set_int(7, 100);
        if (code == kOleControl)
            o.set_int(22, 1);  // shown as content
        auto* r = new CTLDATA{};
        records.push_back(r);
        EXPECT_EQ(FN_FieldGetByClass(rt.s, &o, code, r), 1);
        EXPECT_EQ(FN_CtlCreate(rt.s, r, parent), 1);
        if (long* words = static_cast<long*>(r->runtime_data))
            words[FN_OLE_DESIGN_MODE] = 0;
        MoveWindow(r->hwnd, 10, 20, 200, 100, FALSE);
        // known to the window layer as an opened window's control is (its object is the test's)
        OB_RTINST* object = r->object;
        r->object = nullptr;
        EXPECT_NE(FN_ActObjAdd(rt.s, r, parent), nullptr);
        r->object = object;
        FN_CtlSubclass(rt.s, r);
        return r;
    }
    static void* ControlOf(CTLDATA* r)
    {
        return r && r->runtime_data ? reinterpret_cast<void*>(static_cast<long*>(r->runtime_data)[FN_OLE_CONTROL_OBJECT])
                                    : nullptr;
    }
    static int Insert(void* control, const char* prog_id) { return qwt::insert_class(control, prog_id); }

    RuntimeSession rt;
    HWND parent = nullptr;
    std::vector<std::unique_ptr<FieldObject>> objects;
    std::vector<CTLDATA*> records;
};

TEST_F(OleWindows, EachOleControlGetsItsObjectWithTheWindowSite)
{
    for (unsigned short code : {kOleControl, kOleCustomControl}) {
        CTLDATA* r = Create(code);
        ASSERT_NE(r->hwnd, nullptr);
        void* control = ControlOf(r);
        ASSERT_NE(control, nullptr) << code;
        IROIControlSite* site = nullptr;
        ASSERT_EQ(QWROI_ControlGetIROIControlSite(control, &site), 0);
        ASSERT_NE(site, nullptr);
        HWND window = nullptr, doc = nullptr;
        int flag = 1;
        site->Window(&window, &flag);
        EXPECT_EQ(flag, QWROI_SITE_HANDLED);
        EXPECT_EQ(window, r->hwnd);
        site->GetDoc(&doc, &flag);
        EXPECT_EQ(doc, parent);
        RECT rect{};
        site->Rectangle(&rect, &flag);
        EXPECT_EQ(rect.left, 10);
        EXPECT_EQ(rect.top, 20);
        EXPECT_EQ(rect.right, 210);
        EXPECT_EQ(rect.bottom, 120);
        site->Release();
    }
}

TEST_F(OleWindows, TheSitesNotificationsBecomeCommandsToTheParent)
{
    CTLDATA* r = Create(kOleControl);
    void* control = ControlOf(r);
    ASSERT_EQ(Insert(control, QWS_CHART_PROGID), 0);
    IQwServerProbe* probe = qwt::control_object<IQwServerProbe>(control, IID_IQwServerProbe);
    ASSERT_NE(probe, nullptr);
    g_commands.clear();
    probe->RaiseSave();
    probe->RaiseViewChange();
    probe->Release();
    const WPARAM id = static_cast<WPARAM>(GetDlgCtrlID(r->hwnd)) & 0xFFFF;
    ASSERT_EQ(g_commands.size(), 2u);
    EXPECT_EQ(g_commands[0], (static_cast<WPARAM>(38) << 16) | id);  // save: 8 + 30
    EXPECT_EQ(g_commands[1], (static_cast<WPARAM>(37) << 16) | id);  // view change: 7 + 30
}

TEST_F(OleWindows, UIActivationIsRecordedAndDeactivationClearsIt)
{
    CTLDATA* r = Create(kOleControl);
    void* control = ControlOf(r);
    ASSERT_EQ(Insert(control, QWS_CHART_PROGID), 0);
    EXPECT_EQ(fnOleActivateVerb(control, 3), 0);
    EXPECT_EQ(rt.rec->inplace_window, r->hwnd);
    EXPECT_EQ(fnOleDeactivateInPlace(rt.s, nullptr, 0, 0), 1);
    EXPECT_EQ(rt.rec->inplace_window, nullptr);
    EXPECT_EQ(fnOleDeactivateInPlace(rt.s, nullptr, 0, 0), 1);  // nothing left to do
}

TEST_F(OleWindows, ARefusedDeactivationIsPostedForARetryThatClosesTheWindow)
{
    CTLDATA* r = Create(kOleControl);
    void* control = ControlOf(r);
    ASSERT_EQ(Insert(control, QWS_CHART_PROGID), 0);
    ASSERT_EQ(fnOleActivateVerb(control, 3), 0);
    IQwServerProbe* probe = qwt::control_object<IQwServerProbe>(control, IID_IQwServerProbe);
    ASSERT_NE(probe, nullptr);
    probe->RefuseDeactivation(TRUE);
    EXPECT_EQ(fnOleDeactivateInPlace(rt.s, parent, 0, 16), 0);
    EXPECT_EQ(rt.rec->inplace_window, r->hwnd);  // still the UI-active control
    MSG retry{};
    ASSERT_TRUE(PeekMessageA(&retry, r->hwnd, 0x500, 0x500, PM_REMOVE));
    EXPECT_EQ(retry.wParam, reinterpret_cast<WPARAM>(parent));
    EXPECT_EQ(retry.lParam, 16);
    // the retry succeeds once the object lets go, and the close it held back follows
    probe->RefuseDeactivation(FALSE);
    probe->Release();
    DispatchMessageA(&retry);
    EXPECT_EQ(rt.rec->inplace_window, nullptr);
    MSG close{};
    EXPECT_TRUE(PeekMessageA(&close, parent, WM_CLOSE, WM_CLOSE, PM_REMOVE));
}

TEST_F(OleWindows, TheLoopOffersKeysToTheInPlaceActiveObjectFirst)
{
    CTLDATA* r = Create(kOleCustomControl);
    void* control = ControlOf(r);
    ASSERT_EQ(Insert(control, QWS_CONTROL_PROGID), 0);
    ASSERT_EQ(QWROI_ControlUIActivate(control), 0);
    IQwServerProbe* probe = qwt::control_object<IQwServerProbe>(control, IID_IQwServerProbe);
    ASSERT_NE(probe, nullptr);
    HWND inplace = nullptr;
    probe->InPlaceWindow(&inplace);
    probe->Release();
    ASSERT_NE(inplace, nullptr);
    MSG f5{inplace, WM_KEYDOWN, VK_F5, 0, 0, {}};
    MSG f6{inplace, WM_KEYDOWN, VK_F6, 0, 0, {}};
    MSG paint{inplace, WM_PAINT, 0, 0, 0, {}};
    EXPECT_EQ(fnOlePreTranslateMessage(&f5), 1);
    EXPECT_EQ(fnOlePreTranslateMessage(&f6), 0);
    EXPECT_EQ(fnOlePreTranslateMessage(&paint), 0);
}

TEST_F(OleWindows, BorderSpaceIsGrantedOnlyWhereTheControlLeavesIt)
{
    CTLDATA* r = Create(kOleControl);
    void* control = ControlOf(r);
    IROIControlSite* site = nullptr;
    ASSERT_EQ(QWROI_ControlGetIROIControlSite(control, &site), 0);
    RECT client{};
    GetClientRect(parent, &client);
    // the control lies at 10,20 with 200x100: 10 free to the left, 20 above
    RECT too_wide{11, 0, 0, 0};
    int flag = 0;
    site->CheckWindowBorder(&too_wide, &flag);
    EXPECT_NE(flag, QWROI_SITE_HANDLED);
    site->SetWindowBorder(&too_wide, &flag);
    EXPECT_NE(flag, QWROI_SITE_HANDLED);
    RECT clip{};
    site->ClippingRectangle(&clip, &flag);
    EXPECT_EQ(clip.left, client.left);  // nothing was stored
    RECT fits{10, 20, 0, 0};
    site->SetWindowBorder(&fits, &flag);
    EXPECT_EQ(flag, QWROI_SITE_HANDLED);
    site->ClippingRectangle(&clip, &flag);
    EXPECT_EQ(clip.left, client.left + 10);
    EXPECT_EQ(clip.top, client.top + 20);
    EXPECT_EQ(clip.right, client.right - 10);
    EXPECT_EQ(clip.bottom, client.bottom - 20);
    int mdi = 7;
    site->IsMDI(&mdi, &flag);
    EXPECT_EQ(mdi, 0);
    site->Release();
}

TEST_F(OleWindows, TheDocumentWindowIsTheMdiChildThatHoldsTheControl)
{
    HWND frame = MakeWindow("frame", nullptr, WS_OVERLAPPEDWINDOW, 0, 0, 500, 400);
    HWND client = MakeWindow("client", frame, WS_CHILD, 0, 0, 500, 400, 2000);
    HWND sheet = MakeWindow("sheet", client, WS_CHILD, 0, 0, 300, 200);
    HWND inner = MakeWindow("inner", sheet, WS_CHILD, 0, 0, 100, 100);
    HWND control = MakeWindow("control", inner, WS_CHILD, 0, 0, 50, 50);
    HWND plain = MakeWindow("plain", nullptr, WS_OVERLAPPEDWINDOW, 0, 0, 100, 100);
    HWND plain_control = MakeWindow("plain control", plain, WS_CHILD, 0, 0, 10, 10);
    EXPECT_EQ(fnOleFrameWindow(control), frame);
    EXPECT_EQ(fnOleFrameWindow(frame), frame);
    EXPECT_EQ(fnOleDocWindow(control), sheet);
    EXPECT_EQ(fnOleDocWindow(sheet), frame);  // a window that is itself an MDI child
    EXPECT_EQ(fnOleDocWindow(plain_control), plain);
    DestroyWindow(frame);
    DestroyWindow(plain);
}

TEST_F(OleWindows, AControlWithoutObjectDrawsNothingOfItsOwnAndFreesCleanly)
{
    CTLDATA* r = Create(kOleCustomControl);
    ASSERT_NE(ControlOf(r), nullptr);
    HDC dc = GetDC(r->hwnd);
    RECT rect{0, 0, 20, 20};
    EXPECT_EQ(fnOleControlDraw(r, dc, &rect), 1);
    ReleaseDC(r->hwnd, dc);
    fnOleControlDestroy(r);
    EXPECT_EQ(ControlOf(r), nullptr);
    EXPECT_EQ(fnOleControlDraw(r, nullptr, &rect), 0);
}

} // namespace

// ---- the script OLE control's built-ins, called on the control's object as scripts call them

namespace {

OT_DATA_NODE Text(obthis* s, const char* text)
{
    return {reinterpret_cast<unsigned long>(ob_dup_string(s, text)), OT_FLAGS_APART, OT_TYPE_STRING};
}
OT_DATA_NODE Int(long value, bool null = false)
{
    return {static_cast<unsigned long>(value) & 0xFFFF, static_cast<unsigned short>(OT_FLAGS_INLINE16 | (null ? OT_FLAG_NULL : 0)),
            OT_TYPE_INT};
}
struct Answer {
    short value;
    bool null;
};
Answer Call(obthis* s, qwt::Builtin builtin, std::vector<OT_DATA_NODE> args, OB_RTINST* object)
{
    long handled = 0;
    const OT_RETURN_VAL r = qwt::call_builtin(s, builtin, std::move(args), object, &handled);
    EXPECT_EQ(handled, 1);
    return {static_cast<short>(r.node.data & 0xFFFF), (r.node.flags & OT_FLAG_NULL) != 0};
}

std::string ProbeLog(void* control)
{
    IQwServerProbe* probe = qwt::control_object<IQwServerProbe>(control, IID_IQwServerProbe);
    char log[2048] = {};
    if (probe) {
        probe->Log(log, sizeof log);
        probe->Release();
    }
    return log;
}

} // namespace

// Insert by class and verbs reach the control object and answer its low word; a null argument
// gives a null result and no work; a three-argument insert with a null storage object does
// nothing (-99); an object that no control record knows answers -99.
TEST_F(OleWindows, TheControlBuiltInsReachTheControlObject)
{
    CTLDATA* r = Create(kOleControl);
    void* control = ControlOf(r);
    ASSERT_NE(control, nullptr);
    OB_RTINST* o = objects.back().get();
    Answer a = Call(rt.s, fnInsertClass, {Text(rt.s, QWS_PICTURE_PROGID)}, o);
    EXPECT_EQ(a.value, 0);
    EXPECT_FALSE(a.null);
    a = Call(rt.s, fnDoVerb, {Int(-1)}, o);
    EXPECT_EQ(a.value, 0);
    EXPECT_NE(ProbeLog(control).find("DoVerb -1"), std::string::npos) << ProbeLog(control);
    a = Call(rt.s, fnDoVerb, {Int(0, true)}, o);
    EXPECT_TRUE(a.null);
    EXPECT_EQ(a.value, -99);
    EXPECT_EQ(ProbeLog(control).find("DoVerb 0"), std::string::npos) << "nothing ran";
    OB_RTINST* no_storage = nullptr;
    a = Call(rt.s, fnInsertClass,
             {Text(rt.s, QWS_CHART_PROGID), {reinterpret_cast<unsigned long>(no_storage), OT_FLAGS_APART | OT_FLAG_NULL, 16509},
              Text(rt.s, "member")},
             o);
    EXPECT_TRUE(a.null);
    EXPECT_EQ(a.value, -99);
    EXPECT_EQ(Call(rt.s, fnOLEClear, {}, o).value, 0);

    FieldObject stranger(rt.s);
    stranger.clear();
    a = Call(rt.s, fnOLEClear, {}, &stranger);
    EXPECT_EQ(a.value, -99);
    EXPECT_FALSE(a.null);
    EXPECT_EQ(fnOleDrag(rt.s, &stranger), -99);
}

// A by-reference argument and the variable behind it.
class Variable {
public:
    Variable(obthis* s, unsigned short type) : s_(s), node_{0, OT_FLAGS_INLINE32, type}
    {
        pack_ = ot_build_simple_refpak(s, &node_, 0xFFFF);
    }
    ~Variable() { ot_free_refpak(s_, pack_); }
    OT_DATA_NODE Arg() const
    {
        return {reinterpret_cast<unsigned long>(pack_), static_cast<unsigned short>(OT_FLAGS_INLINE32 | OT_PASS_BYREF),
                node_.type};
    }
    OT_DATA_NODE* Target() const { return ot_refpak_target(s_, pack_); }
    std::string Text() const
    {
        const auto* t = static_cast<const char*>(ot_node_ptr(Target()));
        return t ? t : "<null>";
    }
    std::string Bytes() const
    {
        const auto* b = static_cast<const char*>(ot_node_ptr(Target()));
        int32_t n = 0;
        if (!b)
            return "<null>";
        memcpy(&n, b, sizeof n);
        return std::string(b + sizeof n, static_cast<size_t>(n));
    }

private:
    obthis* s_;
    OT_DATA_NODE node_;
    OT_REFPAK* pack_ = nullptr;
};

OT_DATA_NODE Blob(obthis* s, const std::string& bytes)
{
    void* blob = ob_alloc_blob(s, static_cast<unsigned long>(bytes.size()));
    memcpy(static_cast<char*>(blob) + sizeof(int32_t), bytes.data(), bytes.size());
    return {reinterpret_cast<unsigned long>(blob), OT_FLAGS_APART, OT_TYPE_BLOB};
}
OT_DATA_NODE NullText() { return {0, static_cast<unsigned short>(OT_FLAGS_APART | OT_FLAG_NULL), OT_TYPE_STRING}; }

// The clipboard built-ins between two controls: a copy pastes the first control's object, with
// its data, into the second; a cut empties the source, after which its copy finds nothing there
// (-1); an embedded copy gives no link to paste (-1); Paste Special with an empty clipboard shows
// no dialog (-1), and with the object on it shows the dialog, whose cancel answers 1.
TEST_F(OleWindows, TheClipboardBuiltInsCarryAnObjectToAnotherControl)
{
    CTLDATA* ra = Create(kOleControl);
    CTLDATA* rb = Create(kOleControl);
    OB_RTINST* a = objects[0].get();
    OB_RTINST* b = objects[1].get();
    ASSERT_EQ(Insert(ControlOf(ra), QWS_PICTURE_PROGID), 0);
    ASSERT_EQ(Insert(ControlOf(rb), QWS_CHART_PROGID), 0);
    long handled = 0;
    qwt::call_builtin(rt.s, QWROI_ControlsysSetDataString, {NullText(), Text(rt.s, "from a")}, a, &handled);
    OpenClipboard(nullptr);
    EmptyClipboard();
    CloseClipboard();
    EXPECT_EQ(Call(rt.s, fnPasteSpecial, {}, b).value, -1) << "nothing to paste: no dialog";

    EXPECT_EQ(Call(rt.s, fnOLECopy, {}, a).value, 0);
    EXPECT_EQ(Call(rt.s, fnOLEPaste, {}, b).value, 0);
    char type[64] = {};
    QWROI_ControlUserClassName(ControlOf(rb), type, sizeof type);
    EXPECT_STREQ(type, QWS_PICTURE_TYPE);
    Variable text(rt.s, OT_TYPE_STRING);
    qwt::call_builtin(rt.s, QWROI_ControlsysGetDataString, {NullText(), text.Arg()}, b, &handled);
    EXPECT_EQ(text.Text(), "from a") << "the object came with its data";
    {
        qwt::DialogWatchdog dog({}, IDCANCEL, 20000);
        EXPECT_EQ(Call(rt.s, fnPasteSpecial, {}, b).value, 1) << "cancelled";
        ASSERT_TRUE(dog.Wait());
    }

    EXPECT_EQ(Call(rt.s, fnPasteLink, {}, b).value, -1) << "an embedded copy is no link";
    memset(type, 0, sizeof type);
    QWROI_ControlUserClassName(ControlOf(rb), type, sizeof type);
    EXPECT_STREQ(type, QWS_PICTURE_TYPE) << "a paste that cannot be made keeps the object";
    EXPECT_EQ(Call(rt.s, fnOLECut, {}, a).value, 0);
    int has = 1;
    QWROI_ControlHasBinary(ControlOf(ra), &has);
    EXPECT_EQ(has, 0) << "a cut empties the source";
    EXPECT_EQ(Call(rt.s, fnOLECopy, {}, a).value, -1) << "nothing there";
    EXPECT_EQ(Call(rt.s, fnOLECut, {}, a).value, -1);
    OpenClipboard(nullptr);
    EmptyClipboard();
    CloseClipboard();
}

// Save As into a file, which the control then holds as its document; once it lets go (Clear),
// another control opens the file and names it, its data saved back there with Save reads in a
// third control opened from the file. Activate runs the verb of its kind; Select answers 0.
TEST_F(OleWindows, TheFileActivateAndSelectBuiltIns)
{
    CTLDATA* ra = Create(kOleControl);
    Create(kOleControl);
    Create(kOleControl);
    OB_RTINST* a = objects[0].get();
    OB_RTINST* b = objects[1].get();
    OB_RTINST* c = objects[2].get();
    ASSERT_EQ(Insert(ControlOf(ra), QWS_PICTURE_PROGID), 0);
    char folder[MAX_PATH], saved[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    GetTempFileNameA(folder, "QWS", 0, saved);
    DeleteFileA(saved);
    long handled = 0;
    const auto doc_file_name = [&](OB_RTINST* o) {
        OT_RETURN_VAL name = qwt::call_builtin(rt.s, QWROI_ControlsysGetDocFileName, {}, o, &handled);
        EXPECT_EQ(handled, 1);
        return name.node.type == OT_TYPE_STRING ? std::string(static_cast<const char*>(ot_node_ptr(&name.node)))
                                                : std::string("<not a string>");
    };
    EXPECT_EQ(doc_file_name(b), "") << "nothing opened yet";

    EXPECT_EQ(Call(rt.s, fnOLESaveAs, {Text(rt.s, saved)}, a).value, 0);
    EXPECT_EQ(Call(rt.s, fnOLEClear, {}, a).value, 0);
    EXPECT_EQ(Call(rt.s, fnOpenOle, {Text(rt.s, saved)}, b).value, 0);
    EXPECT_EQ(doc_file_name(b), saved);
    qwt::call_builtin(rt.s, QWROI_ControlsysSetDataString, {NullText(), Text(rt.s, "saved in b")}, b, &handled);
    EXPECT_EQ(Call(rt.s, fnOLESave, {}, b).value, 0);
    EXPECT_EQ(Call(rt.s, fnOLEClear, {}, b).value, 0);
    EXPECT_EQ(Call(rt.s, fnOpenOle, {Text(rt.s, saved)}, c).value, 0);
    Variable text(rt.s, OT_TYPE_STRING);
    qwt::call_builtin(rt.s, QWROI_ControlsysGetDataString, {NullText(), text.Arg()}, c, &handled);
    EXPECT_EQ(text.Text(), "saved in b");
    EXPECT_EQ(Call(rt.s, fnOLESave, {}, a).value, -1) << "no object";
    EXPECT_EQ(Call(rt.s, fnOLEClear, {}, c).value, 0);

    // Activate: the kinds 1 (show) and 4 (the primary verb) reach DoVerb as -1 and 0; a kind
    // above the last is refused (-9).
    ASSERT_EQ(Insert(ControlOf(ra), QWS_PICTURE_PROGID), 0);
    const struct {
        long kind;
        short answer;
        const char* logged;
    } kinds[] = {{1, 0, "DoVerb -1"}, {4, 0, "DoVerb 0"}, {9, -9, nullptr}};
    for (const auto& k : kinds) {
        EXPECT_EQ(Call(rt.s, fnActivate, {Int(k.kind)}, a).value, k.answer) << k.kind;
        if (k.logged) {
            EXPECT_NE(ProbeLog(ControlOf(ra)).find(k.logged), std::string::npos) << k.kind << ProbeLog(ControlOf(ra));
        }
    }
    EXPECT_TRUE(Call(rt.s, fnActivate, {Int(1, true)}, a).null);
    EXPECT_EQ(Call(rt.s, fnSelectObject, {Int(1)}, a).value, 0);
    EXPECT_EQ(Call(rt.s, fnSelectObject, {Int(0)}, a).value, 0);
    DeleteFileA(saved);
}

// A link names its source: the link stand-in's source read by GetLinkItem; an embedded object has
// none. UpdateLinksDialog on a link whose source cannot be updated shows the Link Connection
// Invalid box (answered 0), on an embedded object no dialog (0), without object -1. LinkTo of a
// missing file answers -1 and leaves the control empty.
TEST_F(OleWindows, TheLinkBuiltIns)
{
    CTLDATA* rl = Create(kOleControl);
    CTLDATA* re = Create(kOleControl);
    OB_RTINST* linked = objects[0].get();
    OB_RTINST* embedded = objects[1].get();
    ASSERT_EQ(Insert(ControlOf(rl), QWS_LINK_PROGID), 0);
    ASSERT_EQ(Insert(ControlOf(re), QWS_PICTURE_PROGID), 0);
    IOleLink* link = qwt::control_object<IOleLink>(ControlOf(rl), IID_IOleLink);
    ASSERT_NE(link, nullptr);
    ASSERT_EQ(link->SetSourceDisplayName(L"C:\\data\\orders.qwd"), S_OK);
    link->Release();
    long handled = 0;
    const auto link_item = [&](OB_RTINST* o) {
        OT_RETURN_VAL item = qwt::call_builtin(rt.s, QWROI_ControlsysGetLinkItem, {}, o, &handled);
        EXPECT_EQ(handled, 1);
        return item.node.type == OT_TYPE_STRING ? std::string(static_cast<const char*>(ot_node_ptr(&item.node)))
                                                : std::string("<not a string>");
    };
    EXPECT_EQ(link_item(linked), "C:\\data\\orders.qwd");
    EXPECT_EQ(link_item(embedded), "");
    const auto update = [&](OB_RTINST* o) {
        return static_cast<short>(qwt::call_builtin(rt.s, QWROI_ControlsysUpdateLinksDialog, {}, o, &handled).node.data);
    };
    {
        qwt::DialogWatchdog dog({}, IDCANCEL, 20000);
        EXPECT_EQ(update(linked), 0);
        ASSERT_TRUE(dog.Wait());
        EXPECT_EQ(dog.Caption(), "Link Connection Invalid");
    }
    EXPECT_EQ(update(embedded), 0) << "nothing to update, no dialog";

    char folder[MAX_PATH], missing[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    GetTempFileNameA(folder, "QWM", 0, missing);
    DeleteFileA(missing);
    EXPECT_EQ(Call(rt.s, fnLinkTo, {Text(rt.s, missing)}, embedded).value, -1);
    int has = 1;
    QWROI_ControlHasBinary(ControlOf(re), &has);
    EXPECT_EQ(has, 0);
    EXPECT_EQ(update(embedded), -1) << "no object";
    EXPECT_TRUE(Call(rt.s, fnLinkTo, {NullText()}, embedded).null);
}

// The class's data built-ins: a text set in a format (null or empty: CF_TEXT; a name: the format
// registered by it; a number) and read back; a blob likewise, read back as the stand-in hands its
// data out (its bytes and a terminating zero); a format the object does not hand out reads -1; the
// short class name. An object without a control object fails every one of them.
TEST_F(OleWindows, TheClassDataBuiltInsSetAndReadTheObjectsData)
{
    CTLDATA* r = Create(kOleControl);
    OB_RTINST* o = objects.back().get();
    ASSERT_EQ(Insert(ControlOf(r), QWS_PICTURE_PROGID), 0);
    const OT_DATA_NODE text_format = {CF_TEXT, OT_FLAGS_INLINE16, OT_TYPE_INT};
    struct Case {
        const char* what;
        OT_DATA_NODE set_format, get_format;
        short get_answer;
        const char* read;
    };
    const Case cases[] = {
        {"null format", NullText(), NullText(), 0, "one"},
        {"empty name", Text(rt.s, ""), text_format, 0, "two"},
        {"format number 1", text_format, Text(rt.s, ""), 0, "three"},
        {"a registered name", Text(rt.s, "QW Private Format"), Text(rt.s, "QW Private Format"), -1, nullptr},
    };
    const char* values[] = {"one", "two", "three", "four"};
    long handled = 0;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& k = cases[i];
        OT_RETURN_VAL set = qwt::call_builtin(rt.s, QWROI_ControlsysSetDataString, {k.set_format, Text(rt.s, values[i])}, o, &handled);
        EXPECT_EQ(static_cast<short>(set.node.data), 0) << k.what;
        Variable text(rt.s, OT_TYPE_STRING);
        OT_RETURN_VAL got = qwt::call_builtin(rt.s, QWROI_ControlsysGetDataString, {k.get_format, text.Arg()}, o, &handled);
        EXPECT_EQ(static_cast<short>(got.node.data), k.get_answer) << k.what;
        if (k.read) {
            EXPECT_EQ(text.Text(), k.read) << k.what;
        }
    }
    EXPECT_NE(ProbeLog(ControlOf(r)).find("SetData " + std::to_string(RegisterClipboardFormatA("QW Private Format"))),
              std::string::npos);

    OT_RETURN_VAL set = qwt::call_builtin(rt.s, QWROI_ControlsysSetDataBinary, {text_format, Blob(rt.s, "abc")}, o, &handled);
    EXPECT_EQ(static_cast<short>(set.node.data), 0);
    Variable blob(rt.s, OT_TYPE_BLOB);
    OT_RETURN_VAL got = qwt::call_builtin(rt.s, QWROI_ControlsysGetDataBinary, {text_format, blob.Arg()}, o, &handled);
    EXPECT_EQ(static_cast<short>(got.node.data), 0);
    EXPECT_EQ(blob.Bytes(), std::string("abc\0", 4));
    set = qwt::call_builtin(rt.s, QWROI_ControlsysSetDataBinary,
                            {text_format, {0, static_cast<unsigned short>(OT_FLAGS_APART | OT_FLAG_NULL), OT_TYPE_BLOB}},
                            o, &handled);
    EXPECT_EQ(static_cast<short>(set.node.data), -1) << "a null blob";

    OT_RETURN_VAL name = qwt::call_builtin(rt.s, QWROI_ControlsysGetClassShortName, {}, o, &handled);
    EXPECT_EQ(handled, 1);
    ASSERT_EQ(name.node.type, OT_TYPE_STRING);
    EXPECT_STREQ(static_cast<const char*>(ot_node_ptr(&name.node)), QWS_PICTURE_TYPE);

    QWROI_ControlClear(ControlOf(r));
    Variable text(rt.s, OT_TYPE_STRING);
    got = qwt::call_builtin(rt.s, QWROI_ControlsysGetDataString, {NullText(), text.Arg()}, o, &handled);
    EXPECT_EQ(static_cast<short>(got.node.data), -1) << "no object";
    set = qwt::call_builtin(rt.s, QWROI_ControlsysSetDataString, {NullText(), Text(rt.s, "x")}, o, &handled);
    EXPECT_EQ(static_cast<short>(set.node.data), -1) << "no object";

    FieldObject stranger(rt.s);
    stranger.clear();
    for (qwt::Builtin routine : {QWROI_ControlsysGetDataString, QWROI_ControlsysSetDataString,
                                 QWROI_ControlsysGetDataBinary, QWROI_ControlsysSetDataBinary}) {
        Variable v(rt.s, OT_TYPE_STRING);
        qwt::call_builtin(rt.s, routine, {NullText(), v.Arg()}, &stranger, &handled);
        EXPECT_EQ(handled, 0);
    }
    for (qwt::Builtin routine : {QWROI_ControlsysGetDocFileName, QWROI_ControlsysGetLinkItem,
                                 QWROI_ControlsysUpdateLinksDialog, QWROI_ControlsysGetClassShortName}) {
        qwt::call_builtin(rt.s, routine, {}, &stranger, &handled);
        EXPECT_EQ(handled, 0);
    }
}

// Save As is refused in a secured runtime session before anything is read: runtime error 20569.
TEST_F(OleWindows, SaveAsIsRefusedInASecuredSession)
{
    qwt::ErrorRecorder errors;
    CTLDATA* r = Create(kOleControl);
    OB_RTINST* o = objects.back().get();
    ASSERT_NE(ControlOf(r), nullptr);
    rt.s->security = 1;
    long handled = 1;
    qwt::call_builtin(rt.s, fnOLESaveAs, {Text(rt.s, "saved.ole")}, o, &handled);
    rt.s->security = 0;
    EXPECT_EQ(handled, 0);
    EXPECT_EQ(errors.take_errors(), (std::vector<long>{69})) << "message 20569 as scripts number it";
    EXPECT_NE(errors.last_error_text().find("SaveAs"), std::string::npos) << errors.last_error_text();
}

// The class's own built-ins take the control object from the object's field 12: the class's long
// name, the object's data as a blob that loads the object again; an object without a control
// object fails the call.
TEST_F(OleWindows, TheClassBuiltInsReadTheControlObject)
{
    CTLDATA* r = Create(kOleControl);
    void* control = ControlOf(r);
    ASSERT_NE(control, nullptr);
    OB_RTINST* o = objects.back().get();
    ASSERT_EQ(Insert(control, QWS_PICTURE_PROGID), 0);
    long handled = 0;
    OT_RETURN_VAL name = qwt::call_builtin(rt.s, QWROI_ControlsysGetClassLongName, {}, o, &handled);
    EXPECT_EQ(handled, 1);
    ASSERT_EQ(name.node.type, OT_TYPE_STRING);
    EXPECT_STREQ(static_cast<const char*>(ot_node_ptr(&name.node)), QWS_PICTURE_TYPE);
    OT_RETURN_VAL data = qwt::call_builtin(rt.s, QWROI_ControlsysGetObjectData, {}, o, &handled);
    EXPECT_EQ(handled, 1);
    ASSERT_EQ(data.node.type, OT_TYPE_BLOB);
    qwt::call_builtin(rt.s, QWROI_ControlsysSetObjectData, {data.node}, o, &handled);
    EXPECT_EQ(handled, 1);

    FieldObject stranger(rt.s);
    stranger.clear();
    qwt::call_builtin(rt.s, QWROI_ControlsysGetClassLongName, {}, &stranger, &handled);
    EXPECT_EQ(handled, 0);
}

// The storage a routine names becomes the control's storage field (25) after a success; a routine
// without one leaves the field as it was, except an insert from a file alone, which leaves the
// control in no storage; Insert Object asks the user with the Insert Object dialog, and a cancel
// (1) changes nothing.
TEST_F(OleWindows, TheStorageARoutineNamesBecomesTheControlsStorageField)
{
    CTLDATA* r = Create(kOleControl);
    ASSERT_NE(ControlOf(r), nullptr);
    FieldObject* o = objects.back().get();
    std::vector<std::unique_ptr<FieldObject>> storages;
    std::vector<void*> natives;
    for (int k = 0; k < 2; ++k) {
        void* native = nullptr;
        ASSERT_EQ(QWROI_StorageCreate(nullptr, &native), 0);
        QWROISTORAGEOPEN open{};
        open.kind = 2;
        ASSERT_EQ(QWROI_StorageOpen(native, &open), 0);
        natives.push_back(native);
        storages.push_back(std::make_unique<FieldObject>(rt.s));
        storages.back()->clear();
        storages.back()->set_long(1, reinterpret_cast<long>(native));
    }
    const auto storage = [&](int k) {
        return OT_DATA_NODE{reinterpret_cast<unsigned long>(storages[k].get()), OT_FLAGS_APART, 16509};
    };
    const auto field = [&] { return reinterpret_cast<OB_RTINST*>(o->fields[25].data); };
    // a compound file of the document stand-in, which opens it as a file object
    char folder[MAX_PATH], document[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    GetTempFileNameA(folder, "QWF", 0, document);
    wchar_t wide[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, document, -1, wide, MAX_PATH);
    IStorage* file = nullptr;
    ASSERT_EQ(StgCreateDocfile(wide, STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, &file), S_OK);
    WriteClassStg(file, CLSID_QwsDocument);
    IStream* contents = nullptr;
    ASSERT_EQ(file->CreateStream(L"Contents", STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_WRITE, 0, 0, &contents),
              S_OK);
    const COLORREF colour = RGB(7, 8, 9);
    contents->Write(&colour, sizeof colour, nullptr);
    contents->Release();
    file->Commit(STGC_DEFAULT);
    file->Release();
    struct Step {
        const char* what;
        qwt::Builtin routine;
        std::vector<OT_DATA_NODE> args;
        int storage;  // the field afterwards: a storage's index, or -1 for none
    };
    const Step steps[] = {
        {"insert by class alone", fnInsertClass, {Text(rt.s, QWS_PICTURE_PROGID)}, -1},
        {"saved into a member", fnOLESaveAs, {storage(0), Text(rt.s, "first")}, 0},
        {"into a member", fnInsertClass, {Text(rt.s, QWS_CHART_PROGID), storage(1), Text(rt.s, "second")}, 1},
        {"opened from a member", fnOpenOle, {storage(0), Text(rt.s, "first")}, 0},
        {"a file alone", fnInsertFile, {Text(rt.s, document)}, -1},
        {"a file into a member", fnInsertFile, {Text(rt.s, document), storage(1), Text(rt.s, "third")}, 1},
    };
    for (const Step& step : steps) {
        Answer a = Call(rt.s, step.routine, step.args, o);
        EXPECT_EQ(a.value, 0) << step.what;
        EXPECT_EQ(field(), step.storage < 0 ? nullptr : storages[step.storage].get()) << step.what;
    }
    char type[64] = {};
    QWROI_ControlUserClassName(ControlOf(r), type, sizeof type);
    EXPECT_STREQ(type, QWS_DOCUMENT_TYPE) << "the document the file holds";
    {
        qwt::DialogWatchdog dog({}, IDCANCEL, 20000);
        Answer a = Call(rt.s, fnInsertObject, {storage(1), Text(rt.s, "third")}, o);
        EXPECT_EQ(a.value, 1);
        ASSERT_TRUE(dog.Wait());
        EXPECT_EQ(dog.Caption(), "Insert Object");
    }
    EXPECT_EQ(field(), storages[1].get()) << "a cancel keeps the field";
    QWROI_ControlClear(ControlOf(r));
    for (void* native : natives)
        QWROI_StorageDestroy(native);
    DeleteFileA(document);
}
namespace {

std::string LogOf(void* control)
{
    IUnknown* unknown = nullptr;
    if (QWROI_ControlGetIUnknown(control, &unknown) != 0 || !unknown)
        return "(no object)";
    IQwServerProbe* probe = nullptr;
    unknown->QueryInterface(IID_IQwServerProbe, reinterpret_cast<void**>(&probe));
    unknown->Release();
    if (!probe)
        return "(no probe)";
    char text[4096] = {};
    probe->Log(text, sizeof text);
    probe->Release();
    return text;
}

// Assignments of an OLE control's fields while the application runs: the window takes its share
// and the control object the rest.
class OleFieldUpdates : public OleWindows {
protected:
    void SetUp() override
    {
        OleWindows::SetUp();
        rt.rec->running = 1;
    }
    void TearDown() override
    {
        rt.rec->running = 0;
        OleWindows::TearDown();
    }
    void Assign(CTLDATA* r, unsigned long field, long value)
    {
        auto* o = static_cast<FieldObject*>(r->object);
        o->set_int(field, value);
        EXPECT_EQ(FN_FieldUpdate(rt.s, r->object, field, 0), 1);
    }
    static long FieldOf(CTLDATA* r, unsigned long field) { return static_cast<FieldObject*>(r->object)->get_int(field); }
    // the control window's own visibility (the test's parent is not shown)
    static bool Shown(CTLDATA* r) { return (GetWindowLongA(r->hwnd, GWL_STYLE) & WS_VISIBLE) != 0; }
};

TEST_F(OleFieldUpdates, AnOleControlsSettingsReachItsObject)
{
    CTLDATA* r = Create(kOleControl);
    void* control = ControlOf(r);
    ASSERT_EQ(Insert(control, QWS_CHART_PROGID), 0);
    struct Case {
        unsigned long field;
        long value;
        int (QWAPI* read)(void*, int*);
    };
    const Case cases[] = {
        {22, 2, QWROI_ControlGetDisplayType},        // shown as an icon
        {20, 1, QWROI_ControlGetContentsAllowed},    // embedding only
        {26, 1, QWROI_ControlGetLinkUpdateOptions},  // manual link updates
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.field);
        Assign(r, k.field, k.value);
        int now = -1;
        ASSERT_EQ(k.read(control, &now), 0);
        EXPECT_EQ(now, k.value);
    }
    // hidden: the window and the object; shown again: the window only (an OLE control's object
    // shows with its window's next paint)
    Assign(r, 2, 0);
    EXPECT_FALSE(Shown(r));
    Assign(r, 2, 1);
    EXPECT_TRUE(Shown(r));
    const std::string log = LogOf(control);
    EXPECT_NE(log.find("DoVerb -3\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("DoVerb -1\n"), std::string::npos) << log;
}

TEST_F(OleFieldUpdates, ACustomControlsAmbientFieldsAndItsVisibility)
{
    CTLDATA* r = Create(kOleCustomControl);
    void* control = ControlOf(r);
    ASSERT_EQ(Insert(control, QWS_CONTROL_PROGID), 0);
    Assign(r, 26, 12);  // text size: the ambient font changed
    Assign(r, 34, 0x0000FF);  // text colour
    Assign(r, 35, 7);   // alignment out of 0 to 2
    EXPECT_EQ(FieldOf(r, 35), 0) << "written back 0";
    EXPECT_EQ(static_cast<long*>(r->class_data)[11], 0);
    std::string log = LogOf(control);
    for (long id : {DISPID_AMBIENT_FONT, DISPID_AMBIENT_FORECOLOR, DISPID_AMBIENT_TEXTALIGN})
        EXPECT_NE(log.find("Ambient " + std::to_string(id) + "\n"), std::string::npos) << id << "\n" << log;

    Assign(r, 2, 0);
    Assign(r, 2, 1);
    EXPECT_TRUE(Shown(r));
    log = LogOf(control);
    EXPECT_NE(log.find("DoVerb -3\n"), std::string::npos) << log;
    EXPECT_NE(log.find("DoVerb -1\n"), std::string::npos) << log;
}

}  // namespace

namespace {

// A library of the test's own whose entries hold stored OLE data: each entry its blocks, each block
// a 32-bit length and its bytes.
class StoredData : public OleWindows {
protected:
    void TearDown() override
    {
        DeleteFileA(path);
        OleWindows::TearDown();
    }
    void MakeLibrary(const std::vector<std::pair<const char*, std::string>>& entries)
    {
        GetTempPathA(MAX_PATH, path);
        lstrcatA(path, "qw_ole_stored.qwl");
        DeleteFileA(path);
        ASSERT_EQ(LMI_CreateLibrary(rt.storage, path, "stored data"), 0);
        LMI_LIBRARY* lib = LMI_OpenLibrary(rt.storage, path, LMI_MODE_READ_WRITE, 0);
        ASSERT_NE(lib, nullptr);
        for (const auto& [name, bytes] : entries) {
            ASSERT_EQ(LMI_OpenEntry(lib, name, LMI_MODE_WRITE, nullptr), 0);
            ASSERT_EQ(LMI_WriteEntry(lib, bytes.data(), static_cast<long>(bytes.size())), static_cast<long>(bytes.size()));
            ASSERT_EQ(LMI_CloseEntry(lib), 0);
        }
        LMI_CloseLibrary(lib);
    }
    static std::string Block(const std::string& bytes)
    {
        const int32_t n = static_cast<int32_t>(bytes.size());
        return std::string(reinterpret_cast<const char*>(&n), sizeof n) + bytes;
    }
    char path[MAX_PATH] = "";
};

TEST_F(StoredData, TheBlockOfTheIndexIsLoadedAndACutEntryLoadsNothing)
{
    // the image of a chart, saved by a control of its own
    void* source = ControlOf(Create(kOleControl));
    ASSERT_EQ(Insert(source, QWS_CHART_PROGID), 0);
    QWROIBINARY binary{};
    ASSERT_EQ(QWROI_ControlGetBinary(source, &binary), 0);
    const std::string chart(static_cast<const char*>(binary.data), binary.size);
    QWROI_ControlFreeBinary(source, &binary);
    ASSERT_GT(chart.size(), 512u);
    std::string cut = Block("xyz");
    cut[0] = 100;  // says 100 bytes, holds 3
    MakeLibrary({{"w_test.bin", Block("abc") + Block(chart)}, {"w_cut.bin", Block("abc") + cut}});

    void* control = ControlOf(Create(kOleControl));
    struct Case {
        const char* name;
        long index;
        long loaded;
    };
    const Case cases[] = {
        {"w_test", 2, 0},   // no third block
        {"w_cut", 1, 0},    // the second block runs past the entry's end
        {"w_none", 0, 0},   // no such entry
        {"w_test", 1, 1},   // the chart
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.name) + " " + std::to_string(k.index));
        EXPECT_EQ(FN_OleLoadStoredData(rt.s, path, k.name, k.index, control), k.loaded);
    }
    char type[128] = "";
    QWROI_ControlUserClassName(control, type, sizeof type);
    EXPECT_STREQ(type, QWS_CHART_TYPE) << "the control holds the chart of the second block";
    EXPECT_EQ(FN_OleLoadStoredData(rt.s, "no-such-library.qwl", "w_test", 1, control), 0);
}

}  // namespace
