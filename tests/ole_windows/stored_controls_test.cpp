// Where a window's OLE custom control gets its object from, in a builder-made executable's
// session: the data the record holds, the stored data of the class whose group bears the
// control's stored-data name (the block its binary key selects), or, for a record without object,
// the stored data of the class that name names; and an object invisible at run time, which
// leaves its control hidden and its visible field 0.
#include <gtest/gtest.h>
#include <windows.h>
#include <ole2.h>

#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "dlls/qwcore/wiring.h"
#include "objects/instances/local/local.h"
#include "ole/ole.h"
#include "standins/oleservers/oleservers.h"
#include "builtins/values/object.h"
#include "builtins/windows/window_builtins.h"
#include "tests/builtins/builtin_call.h"
#include "tests/support/ole_control_object.h"
#include "tests/support/qwlib/executable.h"
#include "tests/support/qwlib/system_types.h"
#include "tests/windows/executable_session.h"
#include "windows/records/layer_state.h"

namespace {

constexpr unsigned short kOleCustomControl = 16544, kStoredClassId = 0x8001;
constexpr char kMiscKey[] = "Software\\QwStandins\\" QWS_CONTROL_PROGID;

// What the control's events did in the script: clicks counted, the last value Changed gave.
OT_DATA_NODE g_clicks = {0, OT_FLAGS_INLINE32, OT_TYPE_LONG};
OT_DATA_NODE g_changed = {0, OT_FLAGS_INLINE32, OT_TYPE_LONG};
std::string Ref(const OT_DATA_NODE* node) { return std::to_string(reinterpret_cast<unsigned long>(node)) + "L"; }

// The compound-file image of a new object of the class, as a container saves it.
std::string ImageOf(REFCLSID clsid)
{
    std::string out;
    ILockBytes* bytes = nullptr;
    IStorage* storage = nullptr;
    IOleObject* object = nullptr;
    IPersistStorage* persist = nullptr;
    if (SUCCEEDED(CreateILockBytesOnHGlobal(nullptr, TRUE, &bytes)) &&
        SUCCEEDED(StgCreateDocfileOnILockBytes(bytes, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &storage)) &&
        SUCCEEDED(OleCreate(clsid, IID_IOleObject, OLERENDER_NONE, nullptr, nullptr, storage,
                            reinterpret_cast<void**>(&object))) &&
        SUCCEEDED(object->QueryInterface(IID_IPersistStorage, reinterpret_cast<void**>(&persist))) &&
        SUCCEEDED(OleSave(persist, storage, TRUE))) {
        persist->SaveCompleted(nullptr);
        storage->Commit(STGC_DEFAULT);
        STATSTG stat{};
        HGLOBAL memory = nullptr;
        if (SUCCEEDED(bytes->Stat(&stat, STATFLAG_NONAME)) && SUCCEEDED(GetHGlobalFromILockBytes(bytes, &memory))) {
            out.assign(static_cast<const char*>(GlobalLock(memory)), stat.cbSize.LowPart);
            GlobalUnlock(memory);
        }
    }
    if (persist)
        persist->Release();
    if (object) {
        object->Close(OLECLOSE_NOSAVE);
        object->Release();
    }
    if (storage)
        storage->Release();
    if (bytes)
        bytes->Release();
    return out;
}

std::string Block(const std::string& bytes)
{
    const int32_t n = static_cast<int32_t>(bytes.size());
    return std::string(reinterpret_cast<const char*>(&n), sizeof n) + bytes;
}

LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    return DefWindowProcA(window, message, wparam, lparam);
}

// The session of an executable whose group "oapp" declares the custom control class
// "ole_stored"; the library holds the group's stored data "oapp.bin" (blocks: "abc", a chart, a
// control) and the class's "ole_stored.bin" (a chart).
class StoredControls : public ::testing::Test {
protected:
    void SetUp() override
    {
        qw::qwcore::install_wiring();
        ASSERT_EQ(OleInitialize(nullptr), S_OK);
        chart = ImageOf(CLSID_QwsChart);
        const std::string control = ImageOf(CLSID_QwsControl);
        ASSERT_GT(chart.size(), 512u);
        ASSERT_GT(control.size(), 512u);

        qwlib::Typedef t;
        t.cls("oapp", 0x8000).super(qwlib::kSysApplication);
        // The stand-in control's events: Clicked binds by its lower-cased name, Changed(long)
        // by "OCX_" and its name.
        t.cls("ole_stored", kStoredClassId)
            .super(kOleCustomControl)
            .event("clicked", qwlib::kNoEvent)
            .code("SM_PUSH_CONST_REF " + Ref(&g_clicks) + "\n SM_INCR_LONG 0 0\n SM_RETURN 0 0")
            .event("ocx_changed", qwlib::kNoEvent)
            .arg("value", qwlib::T_LONG)
            .code("SM_PUSH_CONST_REF " + Ref(&g_changed) + "\n SM_PUSH_LOCAL_VAR 0\n SM_ASSIGN_LONG 0\n SM_RETURN 0 0");
        qwlib::assign_vtables(t, &qwlib::system_typedef());
        qwlib::Group g("oapp");
        g.glbsyms.push_back({"oapp", 0xFFFF, 0, 0x8000, qwlib::kDeclClass});
        g.glbsyms.push_back({"ole_stored", 0xFFFF, 0, kStoredClassId, qwlib::kDeclClass});
        g.glbsyms.push_back({"application", 0xFFFF, 0, 0, qwlib::kRefClass});
        g.glbsyms.push_back({"olecustomcontrol", 0xFFFF, 0, 0, qwlib::kRefClass});
        g.tail = qwlib::tables(qwlib::SymBlock(), t);
        qwlib::Library lib;
        lib.add("oapp.apl", g.serialize());
        lib.add(qwlib::kObExeEntry, qwlib::ObExe("oapp.apl").serialize());
        auto bytes = [](const std::string& text) { return qwlib::Bytes(text.begin(), text.end()); };
        lib.add("oapp.bin", bytes(Block("abc") + Block(chart) + Block(control)));
        lib.add("ole_stored.bin", bytes(Block(chart)));
        ASSERT_TRUE(session.start(lib, "olestored"));
        s = session.s;
        ASSERT_EQ(QWROI_Init(), 0);

        WNDCLASSA c{};
        c.lpfnWndProc = ParentProc;
        c.hInstance = GetModuleHandleA(nullptr);
        c.lpszClassName = "QwOleStoredTest";
        RegisterClassA(&c);
        parent = CreateWindowExA(0, "QwOleStoredTest", "", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr,
                                 c.hInstance, nullptr);
    }
    void TearDown() override
    {
        RegDeleteKeyA(HKEY_CURRENT_USER, kMiscKey);
        for (CTLDATA* r : records) {
            if (r->hwnd)
                DestroyWindow(r->hwnd);
            FN_CtlFree(s, r);
            delete r;
        }
        DestroyWindow(parent);
        QWROI_Term();
        session.stop();
        OleUninitialize();
    }
    // An object of "ole_stored" with the stored-data name and binary key, shown.
    OB_RTINST* Object(const char* stored_name, long key)
    {
        OB_RTINST* o = ob_create_obinst(s, (static_cast<unsigned long>(kStoredClassId) << 16) | (session.app_class & 0xFFFF));
        EXPECT_NE(o, nullptr);
        if (!o)
            return nullptr;
        qw::windows::set_object_long_field(o, 2, 1);
        qw::windows::set_object_long_field(o, 6, 200);
        qw::windows::set_object_long_field(o, 7, 100);
        qw::windows::set_object_long_field(o, 22, key);
        char* text = static_cast<char*>(qwstg_alc(s->storage, strlen(stored_name) + 1, s->lvalue_pool));
        strcpy(text, stored_name);
        qw::windows::set_object_text_field(s, o, 21, text);
        held.push_back(std::make_unique<void*>(o));  // as a script's variable holds it
        o->addReference(held.back().get(), 0, "stored_controls", __LINE__);
        return o;
    }
    // The record of the object; before its window is made, the maker's changes to it.
    template <class Change>
    CTLDATA* Create(OB_RTINST* o, Change change)
    {
        auto* r = new CTLDATA{};
        records.push_back(r);
        EXPECT_EQ(FN_FieldGetByClass(s, o, kOleCustomControl, r), 1);
        change(r);
        EXPECT_EQ(FN_CtlCreate(s, r, parent), 1);
        return r;
    }
    CTLDATA* Create(OB_RTINST* o)
    {
        return Create(o, [](CTLDATA*) {});
    }
    // The object's handle field (0) given its window and the window its record, as a window's open
    // links its controls: the built-ins called on the object find its record by them.
    static void Link(OB_RTINST* o, CTLDATA* r)
    {
        qw::windows::set_object_long_field(o, 0, reinterpret_cast<long>(r->hwnd));
        SetPropA(r->hwnd, MAKEINTATOM(qw::windows::control_property()), r);
    }
    static std::string TypeOf(CTLDATA* r)
    {
        void* control = r->runtime_data ? reinterpret_cast<void*>(static_cast<long*>(r->runtime_data)[FN_OLE_CONTROL_OBJECT])
                                        : nullptr;
        char type[128] = "";
        if (control)
            QWROI_ControlUserClassName(control, type, sizeof type);
        return control ? type : "(no control)";
    }

    windowstest::ExecutableSession session;
    obthis* s = nullptr;
    HWND parent = nullptr;
    std::string chart;
    std::vector<std::unique_ptr<void*>> held;
    std::vector<CTLDATA*> records;
};

TEST_F(StoredControls, TheGroupNamedByTheStoredNameGivesTheBlockOfTheKey)
{
    struct Case {
        const char* name;
        long key;
        const char* type;
    };
    const Case cases[] = {
        {"oapp.w_main", 1, QWS_CHART_TYPE},    // cut at the ".", the second block
        {"OAPP", 2, QWS_CONTROL_TYPE},         // the group's name in any case, the third block
        {"oapp", 3, ""},                       // no fourth block: the control starts empty
        {"w_main.oapp", 1, ""},                // no class of the object's is in a group of that name
        {"", 1, ""},                           // no stored data
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.name) + " " + std::to_string(k.key));
        EXPECT_EQ(TypeOf(Create(Object(k.name, k.key))), k.type);
    }
}

TEST_F(StoredControls, DataTheRecordHoldsIsTakenInPlaceOfStoredData)
{
    const std::string block = Block(chart);
    // the object's stored data would give the control
    CTLDATA* r = Create(Object("oapp", 2), [&](CTLDATA* made) {
        static_cast<long*>(made->class_data)[FN_OLE_BINARY_WORD] = reinterpret_cast<long>(block.data());
    });
    EXPECT_EQ(TypeOf(r), QWS_CHART_TYPE);
    static_cast<long*>(r->class_data)[FN_OLE_BINARY_WORD] = 0;  // the maker's, not the record's
}

TEST_F(StoredControls, WithoutObjectTheStoredNameNamesTheClass)
{
    struct Case {
        const char* name;
        long index;
        const char* type;
    };
    const Case cases[] = {
        {"ole_stored.x", 0, QWS_CHART_TYPE},  // "ole_stored.bin" of the class's library
        {"ole_stored", 1, ""},                // no second block
        {"no_such_class.x", 0, ""},           // no class of that name
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CTLDATA* r = Create(Object("", 0), [&](CTLDATA* made) {
            made->object = nullptr;
            auto* words = static_cast<long*>(made->class_data);
            words[FN_OLE_STORED_NAME_WORD] = reinterpret_cast<long>(k.name);
            words[FN_OLE_STORED_INDEX_WORD] = k.index;
        });
        EXPECT_EQ(TypeOf(r), k.type);
    }
}

TEST_F(StoredControls, WhileTheApplicationRunsAnObjectInvisibleAtRunTimeStaysHidden)
{
    session.rec->running = 1;
    struct Case {
        DWORD misc;
        long visible;  // the object's field 2 afterwards, and the window's own visibility
    };
    const Case cases[] = {{OLEMISC_INVISIBLEATRUNTIME, 0}, {0, 1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.misc);
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, kMiscKey, &key), ERROR_SUCCESS);
        RegSetValueExA(key, "MiscStatus", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&k.misc), sizeof k.misc);
        RegCloseKey(key);
        OB_RTINST* o = Object("oapp", 2);
        CTLDATA* r = Create(o);
        ASSERT_EQ(TypeOf(r), QWS_CONTROL_TYPE);
        EXPECT_EQ(qw::windows::object_long_field(o, 2), k.visible);
        EXPECT_EQ((GetWindowLongA(r->hwnd, GWL_STYLE) & WS_VISIBLE) != 0, k.visible != 0);
    }
    session.rec->running = 0;
}

// The control object's ExtentChanged row, counted and passed on to the control's own.
QWROI_CONTROL_TABLE g_own_rows{};
int g_extent_changes = 0;
int QWAPI CountedExtentChanged(void* control, int flag)
{
    ++g_extent_changes;
    return g_own_rows.ExtentChanged(control, flag);
}

// Show and Hide leave an OLE control invisible at run time as it is; Resize tells the control of a
// new size once and of an unchanged one not at all.
TEST_F(StoredControls, ShowHideAndResizeOfAnOleControl)
{
    session.rec->running = 1;
    const DWORD misc = OLEMISC_INVISIBLEATRUNTIME;
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, kMiscKey, &key), ERROR_SUCCESS);
    RegSetValueExA(key, "MiscStatus", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&misc), sizeof misc);
    RegCloseKey(key);
    OB_RTINST* hidden = Object("oapp", 2);
    CTLDATA* r = Create(hidden);
    ASSERT_EQ(TypeOf(r), QWS_CONTROL_TYPE);
    Link(hidden, r);
    for (const qwt::Builtin builtin : {fnShow, fnHide}) {
        long answer = 0;
        const OT_RETURN_VAL result = qwt::call_builtin(s, builtin, {}, hidden, &answer);
        EXPECT_EQ(static_cast<short>(result.node.data), -1);
        EXPECT_EQ(qw::windows::object_long_field(hidden, 2), 0) << "its Visible field as it was";
        EXPECT_FALSE(GetWindowLongA(r->hwnd, GWL_STYLE) & WS_VISIBLE);
    }

    RegDeleteKeyA(HKEY_CURRENT_USER, kMiscKey);
    OB_RTINST* o = Object("oapp", 2);
    CTLDATA* sized = Create(o);
    ASSERT_EQ(TypeOf(sized), QWS_CONTROL_TYPE);
    Link(o, sized);
    long shown = 0;
    EXPECT_EQ(static_cast<short>(qwt::call_builtin(s, fnShow, {}, o, &shown).node.data), 1) << "a control seen at run time";
    QWROI_CONTROL_TABLE rows{};
    QWROI_ControlExchangeTable(nullptr, &g_own_rows);
    rows = g_own_rows;
    rows.ExtentChanged = CountedExtentChanged;
    QWROI_ControlExchangeTable(&rows, nullptr);
    g_extent_changes = 0;
    const OT_DATA_NODE width = {300, OT_FLAGS_INLINE16, OT_TYPE_INT}, height = {150, OT_FLAGS_INLINE16, OT_TYPE_INT};
    struct Step {
        const char* what;
        int changes;
    };
    for (const Step& step : {Step{"a new size", 1}, Step{"the same size", 1}}) {
        SCOPED_TRACE(step.what);
        long answer = 0;
        const OT_RETURN_VAL result = qwt::call_builtin(s, fnResize, {width, height}, o, &answer);
        EXPECT_EQ(static_cast<short>(result.node.data), 1);
        EXPECT_EQ(g_extent_changes, step.changes);
    }
    QWROI_ControlExchangeTable(&g_own_rows, nullptr);
    session.rec->running = 0;
}

int g_drags = 0;
int QWAPI CountedDrag(void*)
{
    ++g_drags;
    return 0;
}

// Drag of an ActiveX control answers -9 and never reaches the control's drag (an OLE 2 object's
// drag goes through the same row).
TEST_F(StoredControls, DragOfAnActiveXControlAnswersMinusNineAndStartsNoDrag)
{
    OB_RTINST* o = Object("oapp", 2);
    CTLDATA* r = Create(o);
    ASSERT_EQ(TypeOf(r), QWS_CONTROL_TYPE);
    Link(o, r);
    ASSERT_NE(r->runtime_data, nullptr);
    void* control = reinterpret_cast<void*>(static_cast<long*>(r->runtime_data)[FN_OLE_CONTROL_OBJECT]);
    ASSERT_NE(control, nullptr);
    QWROI_CONTROL_TABLE rows{};
    QWROI_ControlExchangeTable(nullptr, &g_own_rows);
    rows = g_own_rows;
    rows.DoDragDrop = CountedDrag;
    QWROI_ControlExchangeTable(&rows, nullptr);
    g_drags = 0;
    long answer = 0;
    const OT_DATA_NODE mode = {1, OT_FLAGS_INLINE16, OT_TYPE_INT};
    const OT_RETURN_VAL result = qwt::call_builtin(s, fnDrag, {mode}, o, &answer);
    EXPECT_EQ(static_cast<short>(result.node.data), -9);
    EXPECT_FALSE(result.node.flags & OT_FLAG_NULL);
    EXPECT_EQ(g_drags, 0);
    EXPECT_EQ(QWROI_ControlDoDragDrop(control), 0);
    EXPECT_EQ(g_drags, 1) << "the row counts a drag";
    QWROI_ControlExchangeTable(&g_own_rows, nullptr);
}

// The stand-in ActiveX control's own events reach the script object's events through the control
// object's sink, with their arguments; an event the script has none for is not a member.
TEST_F(StoredControls, TheControlsEventsReachTheScript)
{
    OB_RTINST* o = Object("oapp", 2);
    CTLDATA* r = Create(o);
    ASSERT_EQ(TypeOf(r), QWS_CONTROL_TYPE);
    void* control = reinterpret_cast<void*>(static_cast<long*>(r->runtime_data)[FN_OLE_CONTROL_OBJECT]);
    IQwServerProbe* probe = qwt::control_object<IQwServerProbe>(control, IID_IQwServerProbe);
    ASSERT_NE(probe, nullptr);
    g_clicks.data = 0;
    g_changed.data = 0;
    EXPECT_EQ(probe->RaiseEvent(QWS_EVENT_CLICKED, 0), S_OK);
    EXPECT_EQ(probe->RaiseEvent(QWS_EVENT_CLICKED, 0), S_OK);
    EXPECT_EQ(probe->RaiseEvent(QWS_EVENT_CHANGED, 42), S_OK);
    EXPECT_EQ(g_clicks.data, 2u);
    EXPECT_EQ(g_changed.data, 42u);
    EXPECT_EQ(probe->RaiseEvent(7, 0), DISP_E_MEMBERNOTFOUND) << "no such event of the control";
    probe->Release();
}

}  // namespace
