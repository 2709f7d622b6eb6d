// The array fields of the list controls and the multi-line edit, filled item by item by the
// create routine of a script class (builder-made p-code) and taken by the control the window layer
// makes: items shown, their picture indexes as item data or item pictures, tab stops and picture
// names in the control's record.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/builtins_controls/control_fixture.h"
#include "tests/support/qwlib/system_types.h"

namespace controlstest {
namespace {

// One item assignment of the create routine: this.<field>[item] = value, the item counted from 1
// (the p-code's index from 0).
struct Assign {
    // The name and index both go into the p-code's field operand, so they must belong together in
    // the class tested: the items are field 30 in a list box but 34 in a drop-down list.
    const char* field;
    int index, item;
    std::string text;  // a string item, or empty for the integer below
    long number = 0;
};

// Writes the p-code text of one assignment: push this and the field, take the member, push the
// zero-based index, make the element assignable, then push and store the value. Item 1 is written
// as index 0 and item 2 as index 1, so an item must be at least 1.
std::string assign(const Assign& a)
{
    std::string code = " SM_PUSH_THIS\n SM_PUSH_CONST_LONG field(" + std::string(a.field) + " " +
                       std::to_string(a.index) + ")\n SM_DOT 0\n SM_PUSH_CONST_ULONG " + std::to_string(a.item - 1) +
                       " 0\n SM_INDEX_LV\n";
    // An empty text selects the integer form, so a row cannot assign an empty string. Rows for
    // integers pass "" to reach the number behind it.
    if (!a.text.empty())
        return code + " SM_PUSH_CONST_STRING string(" + a.text + ")\n SM_ASSIGN_STRING 0\n";
    return code + " SM_PUSH_CONST_INT " + std::to_string(a.number) + "\n SM_ASSIGN_INT 0\n";
}

// The record's class data word k as a null-terminated string list, and as a tab-stop list (count
// first).
std::vector<std::string> strings_of(CTLDATA* r, unsigned k)
{
    std::vector<std::string> all;
    // The class data is read as an array of longs whose word k holds a pointer. A missing record,
    // missing class data or a null word gives an empty list, so the caller's comparison fails
    // instead of the test crashing.
    auto** list = r && r->class_data ? reinterpret_cast<char**>(static_cast<long*>(r->class_data)[k]) : nullptr;
    for (; list && *list; ++list)
        all.push_back(*list);
    return all;
}
std::vector<long> stops_of(CTLDATA* r, unsigned k)
{
    auto* list = r && r->class_data ? reinterpret_cast<const long*>(static_cast<long*>(r->class_data)[k]) : nullptr;
    // The first long is the count and is not itself a stop: the longs 2, 8, 20 give the range from
    // list + 1 to list + 3, which is {8, 20}.
    return list ? std::vector<long>(list + 1, list + 1 + list[0]) : std::vector<long>{};
}

std::vector<long> item_data(HWND w, UINT count_message, UINT data_message)
{
    std::vector<long> all;
    // An error answer of -1 leaves the loop without a pass, so the result is empty and the
    // comparison in the check reports it.
    const long count = static_cast<long>(SendMessageA(w, count_message, 0, 0));
    for (long k = 0; k < count; ++k)
        all.push_back(static_cast<long>(SendMessageA(w, data_message, static_cast<WPARAM>(k), 0)));
    return all;
}

using Strings = std::vector<std::string>;
using Longs = std::vector<long>;

// One row of the table. The id is both the id declared for the script class and the one its
// control is opened with, and the name also labels failures, so both must be unique among the
// rows.
struct Case {
    const char* name;
    unsigned short id, system_class;
    std::vector<Assign> script;
    std::function<void(HWND, CTLDATA*, const Strings& items)> check;  // items: a list's or drop-down's
};

const std::vector<Case>& cases()
{
    // Built once and read twice in a test: more_classes declares a class from each row, and the
    // test body opens a control of each. A new control class therefore needs only a new row.
    static const std::vector<Case> all = {
        {"lb_filled", 0x8010, 16531,
         {{"item", 30, 1, "apple"}, {"item", 30, 2, "banana"}, {"tabstop", 29, 1, "", 8}, {"tabstop", 29, 2, "", 20}},
         [](HWND, CTLDATA* r, const Strings& items) {
             EXPECT_EQ(items, (Strings{"apple", "banana"}));
             // The word holding a list depends on the class: the tab stops are in word 0 here, but
             // in word 1 for the multi-line edit below.
             EXPECT_EQ(stops_of(r, 0), (Longs{8, 20}));
         }},
        {"plb_filled", 0x8011, 16532,
         {{"item", 30, 1, "one"}, {"item", 30, 2, "two"}, {"itempictureindex", 36, 1, "", 2},
          {"itempictureindex", 36, 2, "", 1}, {"picturename", 37, 1, "first.bmp"}, {"picturename", 37, 2, "second.bmp"}},
         [](HWND w, CTLDATA* r, const Strings& items) {
             EXPECT_EQ(items, (Strings{"one", "two"}));
             // The picture indexes come back as item data just as the script gave them, counted
             // from 1, while the list view below shows them counted from 0.
             EXPECT_EQ(item_data(w, LB_GETCOUNT, LB_GETITEMDATA), (Longs{2, 1}));
             EXPECT_EQ(strings_of(r, 3), (Strings{"first.bmp", "second.bmp"}));
         }},
        {"ddlb_filled", 0x8012, 16523,
         {{"item", 34, 1, "red"}, {"item", 34, 2, "green"}, {"item", 34, 3, "blue"}},
         [](HWND, CTLDATA*, const Strings& items) { EXPECT_EQ(items, (Strings{"red", "green", "blue"})); }},
        {"ddplb_filled", 0x8013, 16524,
         {{"item", 34, 1, "red"}, {"item", 34, 2, "green"}, {"itempictureindex", 38, 1, "", 3},
          {"itempictureindex", 38, 2, "", 4}, {"picturename", 39, 1, "red.bmp"}},
         [](HWND w, CTLDATA* r, const Strings& items) {
             EXPECT_EQ(items, (Strings{"red", "green"}));
             EXPECT_EQ(item_data(w, CB_GETCOUNT, CB_GETITEMDATA), (Longs{3, 4}));
             EXPECT_EQ(strings_of(r, 3), (Strings{"red.bmp"}));
         }},
        {"mle_filled", 0x8014, 16538, {{"tabstop", 34, 1, "", 12}, {"tabstop", 34, 2, "", 30}},
         [](HWND, CTLDATA* r, const Strings&) { EXPECT_EQ(stops_of(r, 1), (Longs{12, 30})); }},
        {"lv_filled", 0x8015, 16534,
         {{"item", 49, 1, "north"}, {"item", 49, 2, "south"},
          {"itempictureindex", 50, 1, "", 2}, {"largepicturename", 51, 1, "large.bmp"},
          {"smallpicturename", 55, 1, "small.bmp"}, {"statepicturename", 59, 1, "state.bmp"}},
         [](HWND w, CTLDATA* r, const Strings&) {
             // A failed ASSERT here leaves only this check function; the test body goes on with
             // the next row.
             ASSERT_EQ(SendMessageA(w, LVM_GETITEMCOUNT, 0, 0), 2);
             Strings shown;
             Longs images;
             for (int k = 0; k < 2; ++k) {
                 char text[32] = {};
                 LVITEMA item = {};
                 item.mask = LVIF_TEXT | LVIF_IMAGE;
                 item.iItem = k;
                 item.pszText = text;
                 // The size counts the terminating null, so an item text of up to 31 characters
                 // fits.
                 item.cchTextMax = sizeof text;
                 SendMessageA(w, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
                 shown.push_back(text);
                 images.push_back(item.iImage);
             }
             EXPECT_EQ(shown, (Strings{"north", "south"}));
             EXPECT_EQ(images, (Longs{1, -1})) << "picture 2 is image 1; the second item has none";
             // The large, small and state picture names each have their own word, so a list stored
             // in the wrong place fails its own comparison.
             EXPECT_EQ(strings_of(r, 4), (Strings{"large.bmp"}));
             EXPECT_EQ(strings_of(r, 8), (Strings{"small.bmp"}));
             EXPECT_EQ(strings_of(r, 12), (Strings{"state.bmp"}));
         }},
        {"tv_filled", 0x8016, 16553,
         {{"picturename", 42, 1, "closed.bmp"}, {"picturename", 42, 2, "open.bmp"},
          {"statepicturename", 46, 1, "checked.bmp"}},
         [](HWND, CTLDATA* r, const Strings&) {
             EXPECT_EQ(strings_of(r, 2), (Strings{"closed.bmp", "open.bmp"}));
             EXPECT_EQ(strings_of(r, 6), (Strings{"checked.bmp"}));
         }},
    };
    return all;
}

class ArrayFields : public BothImplementations {
protected:
    std::vector<std::pair<std::string, unsigned short>> more_classes(qwlib::Typedef& t) override
    {
        std::vector<std::pair<std::string, unsigned short>> declared;
        for (const Case& c : cases()) {
            std::string code;
            // The assignments run in the order of the row, all in one create routine that the
            // appended return closes.
            for (const Assign& a : c.script)
                code += assign(a);
            t.cls(c.name, c.id).super(c.system_class).event("create", qwlib::kNoEvent).code(code + " SM_RETURN 0 0").vtable(0);
            declared.push_back({c.name, c.id});
        }
        return declared;
    }
};

TEST_P(ArrayFields, AScriptFillsTheArraysItemByItemAndTheControlTakesThem)
{
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        // Only the multi-line edit is opened with a text, an empty one in field 25. The other
        // classes pass field 0 and a null text.
        const unsigned long text_field = c.system_class == 16538 ? 25 : 0;
        const unsigned long enabled_field = c.system_class == 16531 || c.system_class == 16532 ? 23 : 24;
        // The script class's id stands first in the shape, where the fixture's ready-made shapes
        // have 0. That is what ties the control to its create routine.
        OB_RTINST* control =
            open_one({c.id, c.system_class, 10, 10, 200, 120, 10, enabled_field, text_field, text_field ? "" : nullptr, {}});
        ASSERT_NE(control, nullptr);
        ASSERT_TRUE(IsWindow(hwnd_of(control)));
        const HWND w = hwnd_of(control);
        const bool list = c.system_class == 16531 || c.system_class == 16532;
        const bool drop_down = c.system_class == 16523 || c.system_class == 16524;
        // Items are read only from list boxes and drop-down lists, since the LB_ and CB_ messages
        // have no such meaning for the other classes. Those checks get an empty list and ignore
        // it.
        c.check(w, FN_CtlFromObInst(s, control), list ? list_items(w) : drop_down ? combo_items(w) : Strings{});
    }
}

// The parameter reaches force_own_implementations in the fixture's SetUp, so the whole table runs
// once for each implementation.
INSTANTIATE_TEST_SUITE_P(OwnAndCopy, ArrayFields, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Own" : "WinesCopy"; });

}  // namespace
}  // namespace controlstest
