// Controls created from their records under a plain parent window: the class and styles of the
// window made, the initial contents each class sends, and the shared resources a control holds
// until it is freed.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <cstring>

#include "objects/groups/groups.h"
#include "tests/foundation/child_run.h"
#include "tests/windows/field_object.h"
#include "tests/windows/fixture.h"

namespace {

using windowstest::FieldObject;
using windowstest::RuntimeSession;
using windowstest::TestWindow;

class ControlCreation : public ::testing::Test {
protected:
    // A record of the class filled from the object, its window created under the parent.
    CTLDATA* create(FieldObject& object, unsigned short code)
    {
        auto* r = new CTLDATA{};
        records.push_back(r);
        EXPECT_EQ(FN_FieldGetByClass(rt.s, &object, code, r), 1) << code;
        EXPECT_EQ(FN_CtlCreate(rt.s, r, parent.hwnd), 1) << code;
        return r;
    }
    FieldObject& object()
    {
        objects.push_back(std::make_unique<FieldObject>(rt.s));
        FieldObject& o = *objects.back();
        o.clear();
        o.set_int(2, 1);   // visible
        o.set_int(6, 200); // width
        o.set_int(7, 100); // height
        return o;
    }
    void TearDown() override
    {
        for (CTLDATA* r : records) {
            if (r->hwnd)
                DestroyWindow(r->hwnd);
            FN_CtlFree(rt.s, r);
            delete r;
        }
        EXPECT_EQ(qw::windows::shared_resource_count(rt.s), 0) << "every resource released";
    }

    RuntimeSession rt;
    TestWindow parent;
    std::vector<std::unique_ptr<FieldObject>> objects;
    std::vector<CTLDATA*> records;
};

std::string class_of(HWND window)
{
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

TEST_F(ControlCreation, WindowClassAndStylesByClass)
{
    struct Case {
        unsigned short code;
        const char* window_class;
        DWORD type_bits;  // the low word of the style the control keeps
    } const cases[] = {
        {16518, "button", BS_OWNERDRAW}, {16519, "button", BS_CHECKBOX}, {16520, "button", BS_PUSHBUTTON},
        {16545, "button", BS_RADIOBUTTON}, {16526, "button", BS_GROUPBOX}, {16531, "listbox", LBS_NOTIFY | LBS_NOINTEGRALHEIGHT},
        {16523, "combobox", CBS_DROPDOWNLIST}, {16549, "edit", 0x0100}, {16538, "edit", ES_MULTILINE | 0x0100},
        {16528, "scrollbar", SBS_HORZ}, {16555, "scrollbar", SBS_VERT}, {16527, "msctls_progress32", 0},
        {16529, "msctls_trackbar32", TBS_AUTOTICKS | TBS_ENABLESELRANGE},
    };
    for (const Case& c : cases) {
        CTLDATA* r = create(object(), c.code);
        ASSERT_NE(r->hwnd, nullptr) << c.code;
        EXPECT_EQ(lstrcmpiA(class_of(r->hwnd).c_str(), c.window_class), 0) << c.code << " " << class_of(r->hwnd);
        const DWORD style = GetWindowLongA(r->hwnd, GWL_STYLE);
        EXPECT_EQ(style & WS_CHILD, WS_CHILD) << c.code;
        EXPECT_EQ(style & WS_VISIBLE, WS_VISIBLE) << c.code;
        EXPECT_EQ(GetParent(r->hwnd), parent.hwnd);
        EXPECT_EQ(style & c.type_bits, c.type_bits) << c.code << " " << std::hex << style;
    }
}

// The rich-text edit: the rich-text library's control, given its creation record laid out by byte.
TEST_F(ControlCreation, RichTextEditsGetTheLibrarysControlAndTheirCreationRecord)
{
    FieldObject& o = object();
    o.set_long(22, RGB(1, 2, 3));   // text colour
    o.set_long(15, RGB(4, 5, 6));   // background colour
    o.set_int(13, 7);
    o.set_int(21, 8);               // the last of 16 to 21
    o.set_int(29, 9);               // the last of 23 to 29
    o.set_int(30, 10);
    o.set_int(36, 11);
    o.set_int(34, 12);              // the last of 31 to 34
    o.set_str(35, "word wrap");
    o.set_int(37, 13);
    o.set_int(38, 1);               // enabled
    o.set_int(42, 1);               // framed: the three-dimensional border
    CTLDATA* r = create(o, 16547);
    ASSERT_NE(r->hwnd, nullptr);
    EXPECT_EQ(class_of(r->hwnd), "QWRTC80");
    EXPECT_EQ(r->border, 3);
    const auto* bytes = static_cast<const unsigned char*>(r->class_data);
    auto at = [&](size_t k) {
        long v;
        memcpy(&v, bytes + k, sizeof v);
        return v;
    };
    EXPECT_EQ(at(0), static_cast<long>(RGB(1, 2, 3)));
    EXPECT_EQ(at(4), 7);
    EXPECT_EQ(at(32), 8);
    EXPECT_EQ(at(60), 9);
    EXPECT_EQ(at(80), static_cast<long>(RGB(4, 5, 6)));
    EXPECT_EQ(at(84), 10);
    EXPECT_EQ(at(114), 11);
    EXPECT_EQ(at(130), 12);
    EXPECT_STREQ(reinterpret_cast<const char*>(at(134)), "word wrap");
    EXPECT_EQ(bytes[142] | (bytes[143] << 8), 13);
    EXPECT_EQ(bytes[144] | bytes[145], 0);
    EXPECT_EQ(at(88), 0) << "bytes not listed stay 0";
}

TEST_F(ControlCreation, DrawingObjectsHaveNoWindow)
{
    CTLDATA* r = create(object(), 16546);
    EXPECT_EQ(r->hwnd, nullptr);
}

TEST_F(ControlCreation, InitialContents)
{
    FieldObject& list = object();
    list.set_strings(30, {"alpha", "beta", "gamma"});
    list.set_ints(29, {8});
    CTLDATA* box = create(list, 16531);
    EXPECT_EQ(SendMessageA(box->hwnd, LB_GETCOUNT, 0, 0), 3);
    char text[16] = {};
    SendMessageA(box->hwnd, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, "beta");

    // A picture list box's item data follow the picture indexes while they last (0x7FFF ends them).
    FieldObject& pictures = object();
    pictures.set_strings(30, {"a", "b", "c"});
    pictures.set_ints(36, {7, 9});
    CTLDATA* picture_box = create(pictures, 16532);
    EXPECT_EQ(SendMessageA(picture_box->hwnd, LB_GETITEMDATA, 0, 0), 7);
    EXPECT_EQ(SendMessageA(picture_box->hwnd, LB_GETITEMDATA, 1, 0), 9);
    EXPECT_EQ(SendMessageA(picture_box->hwnd, LB_GETITEMDATA, 2, 0), 0);

    // A drop-down list selects the item that its text names.
    FieldObject& drop = object();
    drop.set_strings(34, {"red", "green", "blue"});
    drop.set_str(25, "green");
    drop.set_int(33, 5);
    CTLDATA* combo = create(drop, 16523);
    EXPECT_EQ(SendMessageA(combo->hwnd, CB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessageA(combo->hwnd, CB_GETCURSEL, 0, 0), 1);

    // A multi-line edit's limit is capped at 32768; a single-line edit takes its own.
    FieldObject& multi = object();
    multi.set_int(24, 1);
    multi.set_int(33, 40000);  // a limit is read as an unsigned 16-bit value
    EXPECT_EQ(SendMessageA(create(multi, 16538)->hwnd, EM_GETLIMITTEXT, 0, 0), 32768);
    FieldObject& single = object();
    single.set_int(24, 1);
    single.set_int(30, 12);
    single.set_str(25, "hello");
    CTLDATA* edit = create(single, 16549);
    EXPECT_EQ(SendMessageA(edit->hwnd, EM_GETLIMITTEXT, 0, 0), 12);
    GetWindowTextA(edit->hwnd, text, sizeof text);
    EXPECT_STREQ(text, "hello");

    // Check marks: checked, and the third state over it.
    FieldObject& checked = object();
    checked.set_int(23, 1);
    checked.set_int(26, 1);
    EXPECT_EQ(SendMessageA(create(checked, 16519)->hwnd, BM_GETCHECK, 0, 0), BST_CHECKED);
    FieldObject& third = object();
    third.set_int(23, 1);
    third.set_int(28, 1);
    third.set_int(26, 1);
    third.set_int(29, 1);
    EXPECT_EQ(SendMessageA(create(third, 16519)->hwnd, BM_GETCHECK, 0, 0), BST_INDETERMINATE);
    FieldObject& radio = object();
    radio.set_int(23, 1);
    radio.set_int(25, 1);
    EXPECT_EQ(SendMessageA(create(radio, 16545)->hwnd, BM_GETCHECK, 0, 0), BST_CHECKED);

    // Ranges: a scroll bar's range and position; a trackbar's page size only with a line size.
    FieldObject& scroll = object();
    scroll.set_int(14, 10);
    scroll.set_int(15, 90);
    scroll.set_int(16, 40);
    CTLDATA* bar = create(scroll, 16528);
    int low = 0, high = 0;
    GetScrollRange(bar->hwnd, SB_CTL, &low, &high);
    EXPECT_EQ(low, 10);
    EXPECT_EQ(high, 90);
    EXPECT_EQ(GetScrollPos(bar->hwnd, SB_CTL), 40);
    FieldObject& track = object();
    track.set_int(14, 50);  // maximum
    track.set_int(17, 7);   // page size
    CTLDATA* trackbar = create(track, 16529);
    EXPECT_EQ(SendMessageA(trackbar->hwnd, TBM_GETRANGEMAX, 0, 0), 50);
    EXPECT_NE(SendMessageA(trackbar->hwnd, TBM_GETPAGESIZE, 0, 0), 7) << "no line size: the default page";
}

TEST_F(ControlCreation, DisabledSingleLineEditIsDisabledAfterCreation)
{
    FieldObject& single = object();  // enabled field 24 zero
    CTLDATA* edit = create(single, 16549);
    EXPECT_NE(edit->style & WS_DISABLED, 0u);
    EXPECT_FALSE(IsWindowEnabled(edit->hwnd));
}

TEST_F(ControlCreation, ControlsShareFontsAndBrushesUntilFreed)
{
    auto button = [&](const char* face) -> FieldObject& {
        FieldObject& o = object();
        o.set_int(21, 1);
        o.set_int(12, -9);
        o.set_str(17, face);
        return o;
    };
    CTLDATA* first = create(button("Arial"), 16520);
    CTLDATA* second = create(button("Arial"), 16520);
    ASSERT_NE(first->font, nullptr);
    EXPECT_EQ(first->font, second->font);
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(first->hwnd, WM_GETFONT, 0, 0)), first->font);
    EXPECT_EQ(qw::windows::shared_resource_count(rt.s), 1);

    FieldObject& text = object();
    text.set_int(23, 1);
    text.set_long(22, 0x00336699);  // background
    CTLDATA* label = create(text, 16518);
    ASSERT_NE(label->background_brush, nullptr);
    LOGBRUSH brush = {};
    GetObjectA(label->background_brush, sizeof brush, &brush);
    EXPECT_EQ(brush.lbColor, 0x00336699u);
    EXPECT_EQ(label->font, nullptr) << "an all-zero font: the parent's";
    EXPECT_EQ(qw::windows::shared_resource_count(rt.s), 2);

    HFONT font = first->font;
    FN_CtlResFree(rt.s, first);
    EXPECT_EQ(first->font, nullptr);
    EXPECT_NE(GetObjectType(font), 0u) << "the second button still holds it";
    FN_CtlResFree(rt.s, second);
    EXPECT_EQ(GetObjectType(font), 0u);
}

TEST_F(ControlCreation, ControlColourAnswers)
{
    FieldObject& text = object();
    text.set_int(23, 1);
    text.set_long(21, 0x000000FF);  // text colour
    text.set_long(22, 0x00FFFFFF);
    CTLDATA* label = create(text, 16518);
    HDC dc = GetDC(label->hwnd);
    EXPECT_EQ(FN_CtlColor(rt.s, label, dc), label->background_brush);
    EXPECT_EQ(GetTextColor(dc), 0x000000FFu);
    EXPECT_EQ(GetBkColor(dc), 0x00FFFFFFu);
    label->background_colour = 0x20000000;
    EXPECT_EQ(FN_CtlColor(rt.s, label, dc), GetStockObject(NULL_BRUSH)) << "transparent";
    CTLDATA* bar = create(object(), 16528);
    EXPECT_EQ(FN_CtlColor(rt.s, bar, dc), nullptr) << "scroll bars take the default colours";
    ReleaseDC(label->hwnd, dc);
}

// A window object of the system type group whose control array holds real controls: the chain
// follows the array, each control a window under the parent.
TEST_F(ControlCreation, CreateAllBuildsTheChainInArrayOrder)
{
    char module[MAX_PATH];
    ASSERT_NE(GetFullPathNameA("qwcore.dll", MAX_PATH, module, nullptr), 0u);
    ASSERT_EQ(ob_open_typedef_group(rt.s, module, "_typedef.grp", 0), 1);
    auto system_object = [&](unsigned short code) {
        return ob_create_obinst(rt.s, static_cast<unsigned long>(code) << 16 | rt.s->system_group_id);
    };
    OB_RTINST* window = system_object(16500);
    ASSERT_NE(window, nullptr);
    // The window and each control held by slots of the test's own, which their destroys clear:
    // the records and the array let go of the controls, and the controls' fields of the window,
    // before the test's end destroys what is left.
    OB_RTINST* window_held = window;
    ob_insert_local_inst_ref_dbg(rt.s, window, &window_held, "creation_test", __LINE__);
    EXPECT_EQ(FN_CtlCreateAll(rt.s, window, parent.hwnd), nullptr) << "no controls";

    const unsigned short codes[] = {16518, 16549, 16520};
    OB_NARRAY* controls = ob_narray_create_dynamic(rt.s, nullptr, static_cast<unsigned long>(16488) << 16 | rt.s->system_group_id,
                                                   sizeof(OT_DATA_NODE), OT_FLAGS_APART, 0, 0, nullptr);
    ASSERT_NE(controls, nullptr);
    std::vector<OB_RTINST*> made;
    made.reserve(3);
    for (unsigned k = 0; k < 3; ++k) {
        OB_RTINST* control = system_object(codes[k]);
        ASSERT_NE(control, nullptr);
        made.push_back(control);
        ob_insert_local_inst_ref_dbg(rt.s, control, &made.back(), "creation_test", __LINE__);
        auto* item = static_cast<OT_DATA_NODE*>(ob_narray_item(rt.s, controls, k, true));
        *item = {reinterpret_cast<unsigned long>(control), OT_FLAGS_APART, 16488};
    }
    OT_DATA_NODE* field = ob_get_field_data(rt.s, window, 22);
    ASSERT_NE(field, nullptr);
    const OT_DATA_NODE saved = *field;
    *field = {reinterpret_cast<unsigned long>(controls), OT_FLAGS_ARRAY, field->type};

    CTLDATA* first = FN_CtlCreateAll(rt.s, window, parent.hwnd);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first, reinterpret_cast<CTLDATA*>(-1));
    unsigned k = 0;
    for (CTLDATA* r = first; r; r = r->next_sibling, ++k) {
        ASSERT_LT(k, 3u);
        EXPECT_EQ(r->class_code & 0xFFFF, codes[k]);
        EXPECT_EQ(r->object, made[k]);
        EXPECT_TRUE(IsWindow(r->hwnd));
        EXPECT_EQ(GetParent(r->hwnd), parent.hwnd);
    }
    EXPECT_EQ(k, 3u);
    for (CTLDATA* r = first; r; r = r->next_sibling)
        DestroyWindow(r->hwnd);
    FN_CtlFreeAll(rt.s, first);

    *field = saved;
    ob_narray_free(rt.s, controls);
    for (OB_RTINST* control : made)
        if (control)
            ob_destroy_obinst(rt.s, control);
    if (window_held)
        ob_destroy_obinst(rt.s, window_held);
}

// Under the heap's fill switch an object destroyed twice reads as filled bytes the second time.
TEST(ControlCreationUnderTheFillSwitch, TheControlsOfTheChainGoOnce)
{
    EXPECT_EQ(qw_test::run_child("QW_HEAP_FILL", "1", "ControlCreation.CreateAllBuildsTheChainInArrayOrder"), 0u);
}

}  // namespace
