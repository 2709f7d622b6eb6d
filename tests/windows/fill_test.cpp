// Control records filled from object fields: class names, styles, geometry with the unit round
// trip written back, fonts, enumerations reset in the object, and the class data words.
#include <gtest/gtest.h>

#include <string.h>

#include "tests/windows/field_object.h"
#include "tests/windows/fixture.h"

namespace {

using windowstest::RuntimeSession;

class RecordFill : public ::testing::Test {
protected:
    void set_int(unsigned long f, long v) { obj.set_int(f, v); }
    void set_str(unsigned long f, const char* t) { obj.set_str(f, t); }
    long get_int(unsigned long f) { return obj.get_int(f); }

    CTLDATA* fill(unsigned short code)
    {
        EXPECT_EQ(FN_FieldGetByClass(rt.s, &obj, code, &record), 1) << code;
        return &record;
    }
    void TearDown() override { FN_CtlFreeKindData(rt.s, &record); }
    long word(unsigned k) const { return static_cast<const long*>(record.class_data)[k]; }

    RuntimeSession rt;
    windowstest::FieldObject obj{rt.s};
    CTLDATA record{};
};

TEST_F(RecordFill, StylesAndClassNamesByClass)
{
    struct Case {
        unsigned short code;
        std::vector<std::pair<unsigned long, long>> ints;
        const char* class_name;
        DWORD style;
        DWORD ex_style;
    };
    const Case cases[] = {
        // Window type 0 with title bar (9), control menu (13) and a background.
        {16500, {{2, 1}, {8, 1}, {9, 1}, {13, 1}, {20, 0}}, "FNWND390", 0x16C80000, 0},
        // Child window: disabled, and WS_CHILD.
        {16500, {{20, 1}}, "FNWND390", 0x4E000000, 0},
        // Pop-up and response windows take the pop-up class; client edge (39) and palette (40).
        {16500, {{20, 2}, {8, 1}, {39, 1}}, "FNWNS390", 0x86000000, 0x0200},
        {16500, {{20, 3}, {8, 1}, {40, 1}}, "FNWNS390", 0x86000000, 0x0188},
        // Single-line edit: automatic scroll, password, selection kept, upper case, read-only.
        {16549, {{2, 1}, {24, 1}, {27, 1}, {28, 1}, {29, 1}, {32, 1}}, "edit", 0x540009A8, 0},
        // ...right to left: right-aligned with the reading-order bits; lower case; disabled.
        {16549, {{34, 1}, {35, 1}, {29, 2}}, "edit", 0x4C000012, 0x3000},
        // Command button, the default one.
        {16520, {{2, 1}, {21, 1}, {24, 1}}, "button", 0x54000001, 0},
        // Check box: automatic three-state with the text on the left.
        {16519, {{23, 1}, {25, 1}, {28, 1}, {27, 1}}, "button", 0x44000026, 0},
        {16519, {{23, 1}}, "button", 0x44000002, 0},
        {16519, {{23, 1}, {28, 1}}, "button", 0x44000005, 0},
        // Radio buttons: automatic and not.
        {16545, {{23, 1}, {26, 1}}, "button", 0x44000009, 0},
        {16545, {{23, 1}}, "button", 0x44000004, 0},
        {16526, {{23, 1}}, "button", 0x44000007, 0},
        {16518, {{23, 1}}, "button", 0x4400000B, 0},
        // List box: sorted, with tab stops, vertical scroll bar.
        {16531, {{23, 1}, {26, 1}, {27, 1}}, "listbox", 0x44200183, 0},
        // Extended style 0x1000 keeps the tab stops off.
        {16531, {{23, 1}, {35, 1}}, "listbox", 0x44000101, 0x7000},
        // Drop-down list (neither edit nor list shown), sorted; an editable drop-down.
        {16523, {{24, 1}, {29, 1}}, "combobox", 0x44000503, 0},
        {16523, {{24, 1}, {26, 1}}, "combobox", 0x44000402, 0},
        {16523, {{24, 1}, {26, 1}, {30, 1}}, "combobox", 0x44000401, 0},
        {16538, {{24, 1}, {28, 1}, {31, 2}}, "edit", 0x44200106, 0},
        {16528, {}, "scrollbar", 0x44000000, 0},
        {16555, {}, "scrollbar", 0x44000001, 0},
        {16527, {}, "msctls_progress32", 0x44000000, 0},
        {16535, {{2, 1}}, "mdiclient", 0x56000001, 0},
        // List view: every "zero adds" field set, sort (28) and the view (48) 1; then none set.
        {16534, {{2, 1}, {24, 1}, {28, 1}, {29, 1}, {32, 1}, {34, 1}, {35, 1}, {36, 1}, {37, 1}, {48, 1}},
         "QWListView32_90", 0x54000101, 0},
        {16534, {{24, 1}, {31, 1}}, "QWListView32_90", 0x4400E28C, 0},
        // Tree view: every "adds" field set; then none (35 and 36 zero add 0x20 and 0x80).
        {16553, {{24, 1}, {29, 1}, {31, 1}, {32, 1}, {33, 1}, {34, 1}, {35, 1}, {36, 1}, {37, 1}, {38, 1},
                 {39, 1}, {40, 1}},
         "QWTreeView32_90", 0x4400171F, 0},
        {16553, {{24, 1}}, "QWTreeView32_90", 0x440000A0, 0},
        // Grid control: title bar, control menu, both boxes and scroll bars, the grid's split and
        // live scrolling; then disabled with the resizable border (21); then framed (22) with
        // the box type of field 26 and right to left; the type alone gives no border.
        {16498, {{2, 1}, {12, 1}, {13, 1}, {16, 1}, {17, 1}, {18, 1}, {19, 1}, {20, 1}, {24, 1}, {25, 1}},
         "qwrf90", 0x56FB0003, 0},
        {16498, {{21, 1}, {22, 1}, {26, 2}}, "qwrf90", 0x4E840000, 0},
        {16498, {{12, 1}, {22, 1}, {26, 2}, {28, 1}}, "qwrf90", 0x46800800, 0x7000},
        {16498, {{12, 1}, {26, 2}}, "qwrf90", 0x46000000, 0},
    };
    for (const Case& c : cases) {
        obj.clear();
        for (auto [f, v] : c.ints)
            set_int(f, v);
        FN_CtlFreeKindData(rt.s, &record);
        fill(c.code);
        EXPECT_STREQ(record.class_name, c.class_name) << c.code;
        EXPECT_EQ(record.style, c.style) << c.code << " " << std::hex << record.style;
        EXPECT_EQ(record.ex_style & ~WS_EX_CLIENTEDGE, c.ex_style & ~WS_EX_CLIENTEDGE) << c.code;
        EXPECT_EQ(record.class_code & 0xFFFF, c.code);
        EXPECT_EQ(record.object, &obj);
    }
}

TEST_F(RecordFill, UnknownClassLeavesOnlyObjectAndCode)
{
    EXPECT_EQ(FN_FieldGetByClass(rt.s, &obj, 16493, &record), 0);
    EXPECT_EQ(record.class_code, 16493u);
    EXPECT_EQ(record.object, &obj);
    EXPECT_EQ(record.class_name, nullptr);
    EXPECT_EQ(record.class_data, nullptr);
}

TEST_F(RecordFill, GeometryIsWrittenBackWhenTheRoundTripChangesIt)
{
    // At 96 pixels per inch: 100 units across are 22 pixels, which are 101 units; 100 down are
    // 25 pixels and stay; 32 across are 7 pixels and stay; 101 down are 25 pixels, 100 units.
    set_int(4, 100);
    set_int(5, 100);
    set_int(6, 32);
    set_int(7, 101);
    fill(16549);
    EXPECT_EQ(record.x, 22);
    EXPECT_EQ(record.y, 25);
    EXPECT_EQ(record.width, 7);
    EXPECT_EQ(record.height, 25);
    EXPECT_EQ(get_int(4), 101);
    EXPECT_EQ(get_int(5), 100);
    EXPECT_EQ(get_int(6), 32);
    EXPECT_EQ(get_int(7), 100);
}

TEST_F(RecordFill, FontGroup)
{
    fill(16520);
    EXPECT_EQ(record.font_description.lfHeight, -1) << "an all-zero font means the parent's";
    EXPECT_EQ(record.font_description.lfFaceName[0], 0);

    set_int(12, -10);   // size
    set_int(13, 700);   // weight
    set_int(14, 204);   // character set
    set_int(15, 2);     // pitch
    set_int(16, 3);     // family
    set_int(18, 1);     // italic
    FN_CtlFreeKindData(rt.s, &record);
    fill(16520);
    const LOGFONTA& f = record.font_description;
    EXPECT_EQ(f.lfHeight, -10);
    EXPECT_EQ(f.lfWeight, 700);
    EXPECT_EQ(f.lfCharSet, 0) << "no face name: character set 0";
    EXPECT_STREQ(f.lfFaceName, "System");
    EXPECT_EQ(f.lfPitchAndFamily, 0x32);
    EXPECT_EQ(f.lfItalic, 1);

    set_str(17, "Arial");
    set_int(15, 7);  // out of range: pitch 0
    set_int(16, 9);  // out of range: no family
    FN_CtlFreeKindData(rt.s, &record);
    fill(16520);
    EXPECT_STREQ(record.font_description.lfFaceName, "Arial");
    EXPECT_EQ(record.font_description.lfCharSet, 204);
    EXPECT_EQ(record.font_description.lfPitchAndFamily, 0);
}

TEST_F(RecordFill, TextsPointersAndDragSettings)
{
    set_str(1, "tag");
    set_str(24, "Hello");
    set_str(20, "");
    set_int(10, 1);
    fill(16518);
    EXPECT_STREQ(record.tag, "tag");
    EXPECT_STREQ(record.text, "Hello");
    EXPECT_EQ(record.text, reinterpret_cast<char*>(obj.fields[24].data)) << "texts stay the object's";
    EXPECT_EQ(record.pointer_name, nullptr) << "an empty pointer is none";
    EXPECT_STREQ(record.drag_icon_name, "none!");
    EXPECT_EQ(record.auto_drag, 1);
}

TEST_F(RecordFill, EnumerationsOutOfRangeAreResetInTheObject)
{
    set_int(25, 5);  // static-text alignment
    fill(16518);
    EXPECT_EQ(word(0), 0);
    EXPECT_EQ(get_int(25), 0);

    FN_CtlFreeKindData(rt.s, &record);
    set_int(21, 7);  // trackbar tick marks
    set_int(20, 1);  // slider shown
    fill(16529);
    EXPECT_EQ(get_int(21), 0);
    EXPECT_EQ(record.style, 0x44000021u) << "no tick style bits";
    FN_CtlFreeKindData(rt.s, &record);
    set_int(21, 2);
    fill(16529);
    EXPECT_EQ(record.style, 0x44000029u);
}

TEST_F(RecordFill, WindowClassDataAndRefillKeepsRunTimeData)
{
    set_str(11, "m_main");
    set_int(20, 0);
    set_int(21, 2);
    set_int(42, 1);
    fill(16500);
    EXPECT_STREQ(reinterpret_cast<const char*>(word(0)), "m_main");
    EXPECT_EQ(word(2), 2);
    EXPECT_STREQ(reinterpret_cast<const char*>(word(3)), "appicon!") << "no icon: the application's";
    EXPECT_EQ(word(14), 1);
    ASSERT_NE(record.runtime_data, nullptr);
    void* runtime = record.runtime_data;
    static_cast<long*>(runtime)[5] = 1234;
    record.hwnd = reinterpret_cast<HWND>(0x42);

    set_int(21, 1);
    EXPECT_EQ(FN_FieldRefill(rt.s, &record), 1);
    EXPECT_EQ(word(2), 1) << "the class data is rebuilt";
    EXPECT_EQ(record.runtime_data, runtime);
    EXPECT_EQ(static_cast<long*>(runtime)[5], 1234);
    EXPECT_EQ(record.hwnd, reinterpret_cast<HWND>(0x42)) << "what the fill does not write is kept";
}

TEST_F(RecordFill, GridControlClassDataNamesItsDefinitionAndIcon)
{
    set_str(15, "d_rows");
    set_str(14, "Rows");
    set_int(8, 30);
    fill(16498);
    EXPECT_STREQ(reinterpret_cast<const char*>(word(0)), "d_rows");
    EXPECT_STREQ(reinterpret_cast<const char*>(word(1)), "appicon!") << "no icon: the application's";
    EXPECT_EQ(word(2), 0);
    EXPECT_STREQ(record.text, "Rows");
    EXPECT_EQ(record.tab_order, 30);

    FN_CtlFreeKindData(rt.s, &record);
    set_str(23, "grid.ico");
    fill(16498);
    EXPECT_STREQ(reinterpret_cast<const char*>(word(1)), "grid.ico");
}

TEST_F(RecordFill, ListsFromArrayFields)
{
    struct Case {
        std::vector<const char*> items;
        long expected;  // items in the list, -1 for none
    };
    const Case cases[] = {{{"a", "b", "c"}, 3}, {{""}, -1}, {{"", ""}, 2}, {{}, -1}};
    for (const Case& c : cases) {
        obj.clear();
        switch (c.items.size()) {
        case 0: break;
        case 1: obj.set_strings(34, {c.items[0]}); break;
        case 2: obj.set_strings(34, {c.items[0], c.items[1]}); break;
        default: obj.set_strings(34, {c.items[0], c.items[1], c.items[2]}); break;
        }
        FN_CtlFreeKindData(rt.s, &record);
        fill(16523);
        auto** list = reinterpret_cast<char**>(word(1));
        if (c.expected < 0) {
            EXPECT_EQ(list, nullptr) << c.items.size();
            continue;
        }
        ASSERT_NE(list, nullptr);
        for (long k = 0; k < c.expected; ++k)
            EXPECT_STREQ(list[k], c.items[k]);
        EXPECT_EQ(list[c.expected], nullptr) << "the list ends with a null";
    }

    // Tab stops: the count, then the stops; one zero stop gives none. Picture indexes end at 0x7FFF.
    obj.clear();
    obj.set_ints(29, {5, 12});
    obj.set_ints(36, {3, 1});
    FN_CtlFreeKindData(rt.s, &record);
    fill(16532);
    const auto* stops = reinterpret_cast<const long*>(word(0));
    ASSERT_NE(stops, nullptr);
    EXPECT_EQ(stops[0], 2);
    EXPECT_EQ(stops[1], 5);
    EXPECT_EQ(stops[2], 12);
    const auto* pictures = reinterpret_cast<const long*>(word(2));
    ASSERT_NE(pictures, nullptr);
    EXPECT_EQ(pictures[0], 3);
    EXPECT_EQ(pictures[1], 1);
    EXPECT_EQ(pictures[2], 0x7FFF);
    obj.set_ints(29, {0});
    FN_CtlFreeKindData(rt.s, &record);
    fill(16531);
    EXPECT_EQ(word(0), 0);
}

TEST_F(RecordFill, ListAndTreeViewClassData)
{
    set_int(24, 1);
    set_int(30, 1);
    set_int(42, 1);
    set_int(45, 1);
    set_int(47, 3);
    obj.set_strings(49, {"large.bmp", "other.bmp"});
    obj.set_ints(50, {4, 5});
    obj.set_long(62, 0x123456);
    fill(16534);
    EXPECT_EQ(word(0), 1);
    EXPECT_EQ(word(1), 0);
    ASSERT_NE(word(2), 0);
    EXPECT_STREQ(reinterpret_cast<char**>(word(2))[1], "other.bmp");
    EXPECT_EQ(reinterpret_cast<char**>(word(2))[2], nullptr);
    ASSERT_NE(word(3), 0);
    EXPECT_EQ(reinterpret_cast<long*>(word(3))[2], 0x7FFF);
    EXPECT_EQ(word(15), 0x123456);
    EXPECT_EQ(word(16), 3);
    EXPECT_EQ(word(18), 0x1003) << "2, and 1 for field 42, 0x1000 for field 45";
    FN_CtlFreeKindData(rt.s, &record);

    obj.clear();
    set_int(24, 1);
    set_int(28, 2);
    set_int(30, 1);
    set_int(41, 1);
    obj.set_strings(46, {"state.bmp"});
    fill(16553);
    EXPECT_EQ(word(0), 2);
    EXPECT_EQ(word(1), 1);
    EXPECT_EQ(word(2), 0) << "no picture names";
    ASSERT_NE(word(6), 0);
    EXPECT_STREQ(reinterpret_cast<char**>(word(6))[0], "state.bmp");
    EXPECT_EQ(word(10), 1);
    EXPECT_NE(record.runtime_data, nullptr);
}

}  // namespace
