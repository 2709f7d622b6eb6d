// The list view built-ins on list views the window layer made: items whose records hold the texts
// of every column (shown by callback through the window layer's notification row), column
// operations that keep the parts in step, sorts, finds, the Delete key, label editing, the
// records freed as items go, and the picture lists.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "controls/controls.h"
#include "builtins/controls/listview_texts.h"
#include "controls/testing.h"
#include "objects/instances/local/local.h"
#include "tests/builtins/builtin_call.h"
#include "builtins/values/conversion.h"
#include "tests/builtins_controls/control_fixture.h"

namespace controlstest {
namespace {

// Field 32 set: more than one item may be selected.
constexpr unsigned long kDeletionField = 30, kMultipleField = 32, kSortTypeField = 47, kViewField = 48;
// The value of the view field under which columns are shown. Tests that need the icon view set the
// same field to 0.
constexpr long kReportView = 1;

// The column text operations on a record, tabs written as '|'.
TEST(ListViewTexts, PartsAreReplacedInsertedAndRemovedInPlace)
{
    qwt::BoxHook boxes;
    qwt::TestSession session;
    obthis* s = session.get();
    // Builds a record from the text, applies one operation and answers "result:text", so a single
    // string comparison checks both. For example, a refused replace on "a" gives "0:a".
    auto run = [&](const char* text, auto operation) {
        FN_LVITEM_REC* r = qw::builtins::controls::lv_item_new(s);
        std::string t = text;
        for (char& ch : t)
            if (ch == '|')
                ch = '\t';
        // Set after the bars have become tabs, because the tab is what divides a record's text
        // into parts.
        qw::builtins::controls::label_set(s, r, t.c_str(), 0);
        const bool answer = operation(r);
        std::string out = r->text;
        for (char& ch : out)
            if (ch == '\t')
                ch = '|';
        // The text was copied into out before this, so the record can be freed before the result
        // is put together.
        qw::builtins::controls::lv_item_free(s, r);
        return std::to_string(answer) + ":" + out;
    };
    using namespace qw::builtins::controls;
    struct Case {
        const char* text;
        const char* what;
        std::function<bool(FN_LVITEM_REC*)> operation;
        const char* expected;
    };
    // Parts count from 0 here, while the built-ins count columns from 1. Inserting at the number
    // of parts appends an empty part; one further is refused and leaves the text alone.
    // Replacements are tried both longer and shorter than the old part, since the text after it
    // has to move either way. Operations without an answer return true so that they fit the table.
    const Case cases[] = {
        {"a|bb", "replace 1 longer", [&](FN_LVITEM_REC* r) { return label_replace_part(s, r, 1, "xyz"); }, "1:a|xyz"},
        {"a|bb|c", "replace 1 shorter", [&](FN_LVITEM_REC* r) { return label_replace_part(s, r, 1, "x"); }, "1:a|x|c"},
        {"a", "replace missing", [&](FN_LVITEM_REC* r) { return label_replace_part(s, r, 1, "x"); }, "0:a"},
        {"a|b", "insert 0", [&](FN_LVITEM_REC* r) { return label_insert_part(s, r, 0); }, "1:|a|b"},
        {"a|b", "insert 1", [&](FN_LVITEM_REC* r) { return label_insert_part(s, r, 1); }, "1:a||b"},
        {"a|b", "insert at end", [&](FN_LVITEM_REC* r) { return label_insert_part(s, r, 2); }, "1:a|b|"},
        {"a|b", "insert beyond", [&](FN_LVITEM_REC* r) { return label_insert_part(s, r, 3); }, "0:a|b"},
        {"a|b|c", "remove middle", [&](FN_LVITEM_REC* r) { label_remove_part(s, r, 1); return true; }, "1:a|c"},
        {"a|b", "remove last", [&](FN_LVITEM_REC* r) { label_remove_part(s, r, 1); return true; }, "1:a"},
        {"a", "remove only", [&](FN_LVITEM_REC* r) { label_remove_part(s, r, 0); return true; }, "1:"},
        {"a", "pad to 3", [&](FN_LVITEM_REC* r) { return label_pad(s, r, 3); }, "1:a||"},
        {"a|b|c", "keep first", [&](FN_LVITEM_REC* r) { label_keep_first(r); return true; }, "1:a"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(c.text, c.operation), c.expected) << c.what;
    // The count is the number of tabs plus one: a trailing tab still opens an empty third part,
    // and an empty text is one empty part.
    EXPECT_EQ(label_part_count("a\tb\t"), 3);
    EXPECT_EQ(label_part_count(""), 1);
}

// Run on Wine's copy of the list view and on the platform's own.
class ListViewBuiltins : public BothImplementations {
protected:
    // The view field is appended after the caller's fields, so lists made here are in report view.
    // Tests of the icon view build their shape themselves.
    OB_RTINST* list_view(Fields fields = {})
    {
        fields.push_back({kViewField, kReportView});
        return open_one({0, 16534, 10, 10, 300, 200, 10, 24, 0, nullptr, fields});
    }
    // Adds columns "c1", "c2" and so on, with alignment 0 and width 60, and checks that each call
    // answers the new column's number.
    OB_RTINST* with_columns(long count, Fields fields = {})
    {
        OB_RTINST* list = list_view(std::move(fields));
        for (long k = 1; k <= count; ++k)
            EXPECT_EQ(number(fnLVAddColumn, list, {str("c" + std::to_string(k)), int_(0), int_(60)}), k);
        return list;
    }
    // The record's text of the item at a position, tabs shown as '|'.
    static std::string record_text(HWND list, int position)
    {
        LVITEMA item = {};
        item.mask = LVIF_PARAM;
        item.iItem = position;
        // A distinct text for a missing item or record, so that a failed lookup cannot pass for an
        // empty label.
        if (!SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item)) || !item.lParam)
            return "<none>";
        // The item's lParam points to the record the list view keeps for it. The text is copied
        // out, so the caller does not depend on the record living on.
        std::string text = reinterpret_cast<const FN_LVITEM_REC*>(item.lParam)->text;
        for (char& ch : text)
            if (ch == '\t')
                ch = '|';
        return text;
    }
    // What the control shows: the text it asks for by callback.
    static std::string shown(HWND list, int position, int column)
    {
        char text[64] = {};
        LVITEMA item = {};
        item.iSubItem = column;
        item.pszText = text;
        item.cchTextMax = sizeof text;
        // The position and the column count from 0, and column 0 is the label. Texts longer than
        // 63 bytes would be cut by the buffer.
        SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(position), reinterpret_cast<LPARAM>(&item));
        return text;
    }
    // Collects the labels in display order through the callback path, so a check on the result
    // covers both the order of the items and the text their records supply.
    static std::vector<std::string> labels(HWND list)
    {
        std::vector<std::string> all;
        const int count = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
        for (int k = 0; k < count; ++k)
            all.push_back(shown(list, k, 0));
        return all;
    }
};

TEST_P(ListViewBuiltins, AnItemKeepsOnePartPerColumnAndTheControlShowsThemByCallback)
{
    OB_RTINST* list = with_columns(3);
    HWND w = hwnd_of(list);
    EXPECT_EQ(number(fnLVAddItem, list, {str("A"), int_(0)}), 1);
    // One part for each of the three columns, hence two tabs after the label even though only a
    // label was given.
    EXPECT_EQ(record_text(w, 0), "A||");
    // Starts with a text so that the empty result for column 3 shows the variable was really
    // written.
    Variable part = variable(OT_TYPE_STRING, "old");
    EXPECT_EQ(number(fnLVGetItem2, list, {int_(1), int_(3), by_ref(part)}), 1);
    EXPECT_EQ(text_of(part), "");
    // Column 4 does not exist in a list of three; reading and writing it are both refused, and the
    // record is not extended to make room.
    EXPECT_EQ(number(fnLVGetItem2, list, {int_(1), int_(4), by_ref(part)}), -1);
    EXPECT_EQ(number(fnLVSetItem2, list, {int_(1), int_(2), str("bb")}), 1);
    EXPECT_EQ(number(fnLVSetItem2, list, {int_(1), int_(4), str("x")}), -1);
    EXPECT_EQ(record_text(w, 0), "A|bb|");
    EXPECT_EQ(shown(w, 0, 0), "A");
    EXPECT_EQ(shown(w, 0, 1), "bb");
    // Inserting at 1 pushes "A" down to the second place; its record moves with it, as the label
    // list shows.
    EXPECT_EQ(number(fnLVInsertItem, list, {int_(1), str("first"), int_(0)}), 1);
    EXPECT_EQ(labels(w), (std::vector<std::string>{"first", "A"}));
    EXPECT_EQ(number(fnLVTotalItems, list), 2);
    EXPECT_EQ(number(fnLVDeleteItem, list, {int_(3)}), -1);
    EXPECT_EQ(number(fnLVDeleteItem, list, {int_(1)}), 1);
    EXPECT_EQ(labels(w), (std::vector<std::string>{"A"}));
    EXPECT_EQ(number(fnLVDeleteItems, list), 1);
    EXPECT_EQ(number(fnLVTotalItems, list), 0);
}

TEST_P(ListViewBuiltins, TheDisplayTextFitsTheBufferTheControlGives)
{
    OB_RTINST* list = with_columns(2);
    EXPECT_EQ(number(fnLVAddItem, list, {str("label"), int_(0)}), 1);
    // Fetches the record pointer from the native item. The display request is then built by hand,
    // which lets the test choose buffer sizes the control would not ask for.
    LVITEMA got = {};
    got.mask = LVIF_PARAM;
    SendMessageA(hwnd_of(list), LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&got));
    char buffer[8];
    struct Case {
        int size, column;
        const char* expected;
    };
    // The size includes the terminator: 3 leaves room for "la", and 1 for nothing but the
    // terminator. Column 1 is an empty part and column 5 lies past the last part; both show as
    // empty text.
    for (const Case& c : {Case{8, 0, "label"}, Case{3, 0, "la"}, Case{1, 0, ""}, Case{8, 1, ""}, Case{8, 5, ""}}) {
        // Filled with 'z' before each call, so a text left unterminated or a buffer left untouched
        // shows in the comparison.
        std::memset(buffer, 'z', sizeof buffer);
        NMLVDISPINFOA info = {};
        info.hdr.hwndFrom = hwnd_of(list);
        info.item.mask = LVIF_TEXT;
        info.item.iSubItem = c.column;
        info.item.pszText = buffer;
        info.item.cchTextMax = c.size;
        info.item.lParam = got.lParam;
        FN_ListViewGetDispInfo(&info);
        EXPECT_STREQ(buffer, c.expected) << c.size << " " << c.column;
    }
    std::memset(buffer, 'z', sizeof buffer);
    NMLVDISPINFOA none = {};
    none.item.mask = LVIF_TEXT;
    none.item.pszText = buffer;
    // With size 0 there is no room even for a terminator, so the first byte must stay as it was.
    none.item.cchTextMax = 0;
    none.item.lParam = got.lParam;
    FN_ListViewGetDispInfo(&none);
    EXPECT_EQ(buffer[0], 'z') << "no room: nothing written";
}

TEST_P(ListViewBuiltins, ColumnOperationsKeepEveryItemsPartsInStep)
{
    OB_RTINST* list = with_columns(2);
    HWND w = hwnd_of(list);
    EXPECT_EQ(number(fnLVAddItem, list, {str("a"), int_(0)}), 1);
    EXPECT_EQ(number(fnLVSetItem2, list, {int_(1), int_(2), str("bb")}), 1);
    // A second, shorter text over "bb" checks that nothing of the old part is left behind.
    EXPECT_EQ(number(fnLVSetItem2, list, {int_(1), int_(2), str("x")}), 1);
    EXPECT_EQ(record_text(w, 0), "a|x");
    EXPECT_EQ(number(fnLVAddColumn, list, {str("c3"), int_(1), int_(50)}), 3);
    EXPECT_EQ(record_text(w, 0), "a|x|") << "an empty last part";
    // 5 is not an alignment, and the column count afterwards shows that the refusal comes with no
    // native column left over. Otherwise the columns and the parts of the records would no longer
    // match.
    EXPECT_EQ(number(fnLVAddColumn, list, {str("bad"), int_(5), int_(50)}), -1);
    EXPECT_EQ(number(fnLVTotalColumns, list), 3) << "nothing inserted";
    EXPECT_EQ(number(fnLVDeleteColumn, list, {int_(3)}), 1);
    EXPECT_EQ(record_text(w, 0), "a|x") << "the last part with the tab before it";
    EXPECT_EQ(number(fnLVDeleteColumn, list, {int_(9)}), -1);

    Variable label = variable(OT_TYPE_STRING), alignment = variable(OT_TYPE_INT), width = variable(OT_TYPE_INT);
    EXPECT_EQ(number(fnLVSetColumn, list, {int_(2), str("right"), int_(2), int_(80)}), 1);
    EXPECT_EQ(number(fnLVGetColumn, list, {int_(2), by_ref(label), by_ref(alignment), by_ref(width)}), 1);
    EXPECT_EQ(text_of(label), "right");
    EXPECT_EQ(static_cast<short>(alignment.node.data), 2);
    // The width passes from units to pixels and back, and each step may round, so the expected
    // value makes the same round trip and is not simply 80. The cast keeps the low 16 bits, which
    // hold the int.
    EXPECT_EQ(static_cast<short>(width.node.data),
              FN_ConvertUnits(FN_ConvertUnits(80, FN_PIXELS_FROM_UNITS_X), FN_UNITS_FROM_PIXELS_X));
    EXPECT_EQ(number(fnLVGetColumn, list, {int_(9), by_ref(label), by_ref(alignment), by_ref(width)}), -1);
    // Removing the columns cuts each record back to its label. A second call finds no column to
    // remove and answers -1.
    EXPECT_EQ(number(fnLVDeleteColumns, list), 1);
    EXPECT_EQ(number(fnLVTotalColumns, list), 0);
    EXPECT_EQ(record_text(w, 0), "a") << "the label kept";
    EXPECT_EQ(number(fnLVDeleteColumns, list), -1);
}

// Wine's list view takes a new first column (the labels become column 2, the labels empty); the
// platform's own keeps its first column first and refuses.
TEST_P(ListViewBuiltins, InsertColumnAtOneTakesAnyAlignmentAsLeft)
{
    OB_RTINST* list = with_columns(1);
    HWND w = hwnd_of(list);
    EXPECT_EQ(number(fnLVAddItem, list, {str("a"), int_(0)}), 1);
    // The alignment 5, which AddColumn refuses, is accepted here and falls back to left.
    const long made = number(fnLVInsertColumn, list, {int_(1), str("new"), int_(5), int_(50)});
    if (GetParam()) {
        EXPECT_EQ(made, -1);
        // When the native control refuses the column, the records must not gain a part either, or
        // the texts would be shifted against the columns.
        EXPECT_EQ(record_text(w, 0), "a");
        return;
    }
    EXPECT_EQ(made, 1);
    // The new first column takes an empty part at the front, so the old label "a" becomes the
    // second part.
    EXPECT_EQ(record_text(w, 0), "|a");
    LVCOLUMNA column = {};
    column.mask = LVCF_FMT;
    SendMessageA(w, LVM_GETCOLUMNA, 0, reinterpret_cast<LPARAM>(&column));
    EXPECT_EQ(column.fmt & LVCFMT_JUSTIFYMASK, LVCFMT_LEFT);
    EXPECT_EQ(number(fnLVDeleteColumn, list, {int_(1)}), 1);
    EXPECT_EQ(record_text(w, 0), "|a") << "deleting column 1 changes no text";
}

TEST_P(ListViewBuiltins, SortsByLabelAndAnsweredPositionsComeBeforeTheResort)
{
    // The sort type in the field makes the list sort itself after each added item. The calls to
    // Sort further down show type 1 as ascending and type 2 as descending.
    OB_RTINST* list = with_columns(1, {{kSortTypeField, 1}});
    HWND w = hwnd_of(list);
    EXPECT_EQ(number(fnLVAddItem, list, {str("c"), int_(0)}), 1);
    // "A" is appended behind "c" as item 2 and then moves to the front. A caller who uses the
    // answer as an index on a sorted list can therefore reach another item.
    EXPECT_EQ(number(fnLVAddItem, list, {str("A"), int_(0)}), 2) << "the position before sorting";
    EXPECT_EQ(number(fnLVAddItem, list, {str("b"), int_(0)}), 3);
    EXPECT_EQ(labels(w), (std::vector<std::string>{"A", "b", "c"})) << "without regard to case";
    EXPECT_EQ(number(fnLVSort, list, {int_(2)}), 1);
    EXPECT_EQ(labels(w), (std::vector<std::string>{"c", "b", "A"}));
    // 7 is not a sort type, so the call is refused.
    EXPECT_EQ(number(fnLVSort, list, {int_(7)}), -1);
    // Without a script for the sort event every comparison answers 0: the items stay, in some order.
    EXPECT_EQ(number(fnLVSort, list, {int_(3), int_(1)}), 1);
    // The copy is sorted before comparing, because the control promises no order for items that
    // compare as equal. What has to hold is that no item is lost or doubled.
    std::vector<std::string> after = labels(w);
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, (std::vector<std::string>{"A", "b", "c"}));
    EXPECT_EQ(record_text(w, 0).empty(), false);

    OB_RTINST* empty = with_columns(1);
    // Type 3 without its second argument is refused, while type 1 on the same empty list succeeds
    // with nothing to do.
    EXPECT_EQ(number(fnLVSort, empty, {int_(3)}), -1);
    EXPECT_EQ(number(fnLVSort, empty, {int_(1)}), 1);
}

TEST_P(ListViewBuiltins, FindsBySelectionAndLabel)
{
    OB_RTINST* list = with_columns(1, {{kMultipleField, 1}});
    HWND w = hwnd_of(list);
    for (const char* label : {"apple", "banana", "blueberry"})
        number(fnLVAddItem, list, {str(label), int_(0)});
    EXPECT_EQ(number(fnLVSelectedIndex, list), -1);
    LVITEMA state = {};
    state.state = state.stateMask = LVIS_SELECTED;
    // Native positions 1 and 2 are items 2 and 3 to the built-ins. The selection is set by
    // message, and SelectedIndex then answers the lower one, 2.
    SendMessageA(w, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&state));
    SendMessageA(w, LVM_SETITEMSTATE, 2, reinterpret_cast<LPARAM>(&state));
    EXPECT_EQ(number(fnLVSelectedIndex, list), 2);
    EXPECT_EQ(number(fnLVTotalSelected, list), 2);
    // The first number is the item after which the search starts, and 0 means from the top. "bl"
    // after item 2 finds 3. "ap" after item 3 has nothing left to look at, so it is found at 1
    // only when wrapping is on. Without the partial flag the whole label is given.
    expect_answers(list, {
        {"label whole", fnLVFindItem1, {int_(0), str("banana"), bool_(false), bool_(false)}, 2},
        {"label part", fnLVFindItem1, {int_(2), str("bl"), bool_(true), bool_(false)}, 3},
        {"label part, no wrap", fnLVFindItem1, {int_(3), str("ap"), bool_(true), bool_(false)}, -1},
        {"label part, wrap", fnLVFindItem1, {int_(3), str("ap"), bool_(true), bool_(true)}, 1},
        {"next selected", fnLVFindItem2, {int_(0), int_(9), bool_(false), bool_(true), bool_(false), bool_(false)}, 2},
        {"selected after 2", fnLVFindItem2, {int_(2), int_(9), bool_(false), bool_(true), bool_(false), bool_(false)}, 3},
        {"cut", fnLVFindItem2, {int_(0), int_(9), bool_(false), bool_(false), bool_(true), bool_(false)}, -1},
    });
}

TEST_P(ListViewBuiltins, TheDeleteKeyDeletesTheSelectedItemsOnlyWithTheSwitchSet)
{
    // Runs with the switch off and then on, with a new list each time, so the second round does
    // not depend on what the first one left.
    for (const bool on : {false, true}) {
        OB_RTINST* list = with_columns(1, {{kDeletionField, on ? 1 : 0}, {kMultipleField, 1}});
        HWND w = hwnd_of(list);
        for (const char* label : {"a", "b", "c"})
            number(fnLVAddItem, list, {str(label), int_(0)});
        LVITEMA state = {};
        state.state = state.stateMask = LVIS_SELECTED;
        // The first and the last items are selected with a gap between them. Deleting the first
        // moves the last from position 2 to 1, so a loop that kept the old positions would miss it
        // or take "b".
        SendMessageA(w, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&state));
        SendMessageA(w, LVM_SETITEMSTATE, 2, reinterpret_cast<LPARAM>(&state));
        NMLVKEYDOWN key = {};
        key.hdr.hwndFrom = w;
        key.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(w));
        key.hdr.code = LVN_KEYDOWN;
        key.wVKey = VK_DELETE;
        // The notification goes to the parent window, as the control itself would send it. This
        // takes the window layer's normal route and needs no keyboard focus.
        SendMessageA(GetParent(w), WM_NOTIFY, key.hdr.idFrom, reinterpret_cast<LPARAM>(&key));
        const std::vector<std::string> left = on ? std::vector<std::string>{"b"} : std::vector<std::string>{"a", "b", "c"};
        EXPECT_EQ(labels(w), left) << on;
    }
}

TEST_P(ListViewBuiltins, AnEditedLabelIsKeptInTheRecordAndShown)
{
    OB_RTINST* list = with_columns(2);
    HWND w = hwnd_of(list);
    number(fnLVAddItem, list, {str("old"), int_(0)});
    number(fnLVSetItem2, list, {int_(1), int_(2), str("second")});
    // A writable array, because pszText is not a pointer to const.
    char edited[] = "new label";
    NMLVDISPINFOA info = {};
    info.hdr.hwndFrom = w;
    info.item.iItem = 0;
    info.item.pszText = edited;
    // The request names the window and the item position and carries no lParam, so the record has
    // to be found from those two. Only the first part changes; "second" must survive.
    FN_ListViewEndLabelEdit(&info);
    EXPECT_EQ(record_text(w, 0), "new label|second");
    EXPECT_EQ(shown(w, 0, 0), "new label");
    info.item.pszText = nullptr;  // a cancelled edit
    FN_ListViewEndLabelEdit(&info);
    EXPECT_EQ(record_text(w, 0), "new label|second");
}

TEST_P(ListViewBuiltins, WithoutAnObjectOrAControlTheItemFunctionsAnswerMinusOne)
{
    EXPECT_EQ(number(fnLVGetItemAtPointer, nullptr), -1);
    // The answer without an object is a real -1, not a null that happens to read as one.
    EXPECT_FALSE(is_null(call(fnLVGetItemAtPointer, nullptr)));
    OB_RTINST* loose = ob_create_obinst(s, (16534ul << 16) | s->system_group_id);
    ASSERT_NE(loose, nullptr);
    EXPECT_EQ(number(fnLVAddItem, loose, {str("a"), int_(0)}), -1);
    EXPECT_EQ(number(fnLVTotalItems, loose), -1);
    EXPECT_EQ(number(fnLVSort, loose, {int_(1)}), -1);
    EXPECT_EQ(number(fnLVAddColumn, loose, {str("a"), int_(0), int_(10)}), -1);
    // The source passed is itself a list view object without a window, so neither side of the call
    // has a control.
    EXPECT_EQ(number(fnLVDataSource, loose, {{reinterpret_cast<unsigned long>(loose), OT_FLAGS_APART, 16534}}), -1);
}

TEST_P(ListViewBuiltins, TheFirstPictureAttachesAListAndTheLastOneGoneDetachesIt)
{
    const std::string picture = bitmap_file(16, 16);
    OB_RTINST* list = with_columns(1);
    HWND w = hwnd_of(list);
    // The starting state: no image list belongs to the control until the first picture is added.
    EXPECT_EQ(SendMessageA(w, LVM_GETIMAGELIST, LVSIL_NORMAL, 0), 0);
    EXPECT_EQ(number(fnLVAddLargePicture, list, {str(picture)}), 1);
    EXPECT_NE(SendMessageA(w, LVM_GETIMAGELIST, LVSIL_NORMAL, 0), 0);
    EXPECT_EQ(number(fnLVAddLargePicture, list, {str(picture)}), 2);
    // Large and small pictures are numbered apart: two large ones exist, yet the first small one
    // is 1.
    EXPECT_EQ(number(fnLVAddSmallPicture, list, {str(picture)}), 1);
    EXPECT_EQ(number(fnLVAddLargePicture, list, {str("no such picture.bmp")}), -1);
    EXPECT_EQ(number(fnLVSetOverlayPicture, list, {int_(1), int_(2)}), 1);
    EXPECT_EQ(number(fnLVDeleteLargePicture, list, {int_(3)}), -1);
    // The higher number is deleted first, so picture 1 keeps its number for the next call.
    EXPECT_EQ(number(fnLVDeleteLargePicture, list, {int_(2)}), 1);
    EXPECT_EQ(number(fnLVDeleteLargePicture, list, {int_(1)}), 1);
    EXPECT_EQ(SendMessageA(w, LVM_GETIMAGELIST, LVSIL_NORMAL, 0), 0) << "detached";
    EXPECT_EQ(number(fnLVDeleteLargePictures, list), -1);
    // The small pictures are still there after the large list has gone, so this call succeeds
    // where the one for the large pictures was refused.
    EXPECT_EQ(number(fnLVDeleteSmallPictures, list), 1);
    EXPECT_EQ(SendMessageA(w, LVM_GETIMAGELIST, LVSIL_SMALL, 0), 0);
    EXPECT_EQ(number(fnLVSetOverlayPicture, list, {int_(1), int_(1)}), -1) << "no list";
    DeleteFileA(picture.c_str());
}

// The listviewitem structure's fields (hand-written: states 0 to 3, label 4, picture 5, overlay 6,
// state picture 7, x 8, y 9, data 10).
constexpr unsigned short kItemStructure = 16533;
// The values are the field numbers, counted from 0, so the names have to stay in the structure's
// own field order; inserting one would shift those after it.
enum : unsigned long { kFocus, kSelected, kCut, kDropTarget, kLabel, kPicture, kOverlay, kStatePicture, kX, kY, kData };

// SetItem writes each field into the native item and the record, GetItem reads each back; the
// column given addresses its part of the record's text.
TEST_P(ListViewBuiltins, AnItemStructureGoesIntoTheItemAndComesBackFieldByField)
{
    OB_RTINST* list = with_columns(2);
    HWND w = hwnd_of(list);
    ASSERT_EQ(number(fnLVAddItem, list, {str("A"), int_(0)}), 1);
    OB_RTINST* in = structure(kItemStructure);
    ASSERT_NE(in, nullptr);
    // Focus and drop target are left unset on purpose, so that they can be seen to come back as 0
    // later on.
    for (const auto& [field, value] : {std::pair{kSelected, 1l}, {kCut, 1l}, {kPicture, 3l}, {kOverlay, 18l},
                                       {kStatePicture, 1l}})
        ob_set_int_field(s, in, field, value);
    OT_DATA_NODE label = str("B"), data = long_(42);
    ob_set_field(s, in, kLabel, &label);
    ob_set_field(s, in, kData, &data);
    EXPECT_EQ(number(fnLVSetItem1, list, {int_(1), by_value(in, kItemStructure)}), 1);
    // Overlay 18 is taken modulo 16.
    EXPECT_EQ(SendMessageA(w, LVM_GETITEMSTATE, 0, 0xFFFF), LVIS_SELECTED | LVIS_CUT | (2 << 8) | (1 << 12));
    LVITEMA native = {};
    native.mask = LVIF_IMAGE | LVIF_PARAM;
    SendMessageA(w, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&native));
    // Pictures count from 1 in the structure and from 0 in the native item, so 3 is stored as 2.
    EXPECT_EQ(native.iImage, 2);
    EXPECT_EQ(record_text(w, 0), "B|");
    const auto* record = reinterpret_cast<const FN_LVITEM_REC*>(native.lParam);
    ASSERT_NE(record, nullptr);
    // The data value is kept in the record with its type, so a long comes back as a long. The
    // native lParam is not free for it, since it holds the record pointer.
    EXPECT_EQ(record->data.type, OT_TYPE_LONG);
    EXPECT_EQ(static_cast<long>(record->data.data), 42);
    OT_DATA_NODE second = str("b2");
    ob_set_field(s, in, kLabel, &second);
    // With a column number, the label field goes into that column's part: "b2" becomes the second
    // part and "B" stays.
    EXPECT_EQ(number(fnLVSetItem1, list, {int_(1), int_(2), by_value(in, kItemStructure)}), 1);
    EXPECT_EQ(record_text(w, 0), "B|b2");

    OB_RTINST* out = structure(kItemStructure);
    // The variable refers to the structure, and GetItem fills its fields in place, so the results
    // are read from out directly.
    Variable held = structure_variable(out, kItemStructure);
    EXPECT_EQ(number(fnLVGetItem1, list, {int_(1), by_ref(held)}), 1);
    struct Expected {
        unsigned long field;
        long value;
    };
    // The overlay comes back as 2, the reduced value, and not as the 18 that was written.
    for (const Expected& e : {Expected{kFocus, 0}, {kSelected, 1}, {kCut, 1}, {kDropTarget, 0}, {kPicture, 3},
                              {kOverlay, 2}, {kStatePicture, 1}})
        EXPECT_EQ(ob_get_int_field(s, out, e.field), e.value) << "field " << e.field;
    EXPECT_EQ(field_text(out, kLabel), "B");
    const OT_DATA_NODE* got = ob_get_field_data(s, out, kData);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->type, OT_TYPE_LONG);
    EXPECT_EQ(static_cast<long>(got->data), 42);
    EXPECT_EQ(number(fnLVGetItem1, list, {int_(1), int_(2), by_ref(held)}), 1);
    EXPECT_EQ(field_text(out, kLabel), "b2") << "the column's part";

    EXPECT_EQ(number(fnLVGetItem1, list, {int_(2), by_ref(held)}), -1) << "no second item";
    EXPECT_EQ(number(fnLVSetItem1, list, {int_(2), by_value(in, kItemStructure)}), -1);
    // Items count from 1, so 0 is refused just like a position past the end.
    EXPECT_EQ(number(fnLVSetItem1, list, {int_(0), by_value(in, kItemStructure)}), -1);
}

// The structure forms of AddItem and InsertItem: the label padded to the columns, the picture and
// the data value taken, the states and pictures of the state word not; in the icon view a
// position other than 0, 0 places the item.
TEST_P(ListViewBuiltins, AddedAndInsertedStructuresStartWithoutTheirStates)
{
    OB_RTINST* list = with_columns(2);
    HWND w = hwnd_of(list);
    OB_RTINST* in = structure(kItemStructure);
    ASSERT_NE(in, nullptr);
    // A string is used as the data value because it is held by pointer; that is what makes the
    // copy check further down meaningful.
    OT_DATA_NODE label = str("S"), data = str("payload");
    ob_set_field(s, in, kLabel, &label);
    ob_set_field(s, in, kData, &data);
    // The selection and the overlay are set so that the empty state word checked below means they
    // were left out, not that they were missing from the input.
    ob_set_int_field(s, in, kSelected, 1);
    ob_set_int_field(s, in, kOverlay, 1);
    ob_set_int_field(s, in, kPicture, 2);
    EXPECT_EQ(number(fnLVAddItem, list, {by_value(in, kItemStructure)}), 1);
    EXPECT_EQ(number(fnLVInsertItem, list, {int_(1), by_value(in, kItemStructure)}), 1);
    EXPECT_EQ(number(fnLVTotalItems, list), 2);
    EXPECT_EQ(record_text(w, 0), "S|");
    EXPECT_EQ(SendMessageA(w, LVM_GETITEMSTATE, 0, 0xFFFF), 0);
    LVITEMA native = {};
    native.mask = LVIF_IMAGE | LVIF_PARAM;
    SendMessageA(w, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&native));
    // Unlike the states, the picture is taken over: number 2 is native index 1.
    EXPECT_EQ(native.iImage, 1);
    const auto* record = reinterpret_cast<const FN_LVITEM_REC*>(native.lParam);
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->data.type, OT_TYPE_STRING);
    EXPECT_STREQ(static_cast<const char*>(ot_node_ptr(&record->data)), "payload");
    // The record must own its string. If it shared the structure's pointer, freeing or changing
    // one would damage the other.
    EXPECT_NE(ot_node_ptr(&record->data), ot_node_ptr(ob_get_field_data(s, in, kData))) << "a copy";

    // The icon view places the item at the structure's position, in pixels.
    OB_RTINST* icons = open_one({0, 16534, 10, 10, 300, 200, 10, 24, 0, nullptr, {{kViewField, 0}}});
    ob_set_int_field(s, in, kX, 100);
    ob_set_int_field(s, in, kY, 50);
    EXPECT_EQ(number(fnLVAddItem, icons, {by_value(in, kItemStructure)}), 1);
    POINT at = {};
    SendMessageA(hwnd_of(icons), LVM_GETITEMPOSITION, 0, reinterpret_cast<LPARAM>(&at));
    // Each axis has its own conversion from units to pixels, so x and y are checked with different
    // factors.
    EXPECT_EQ(at.x, FN_ConvertUnits(100, FN_PIXELS_FROM_UNITS_X));
    EXPECT_EQ(at.y, FN_ConvertUnits(50, FN_PIXELS_FROM_UNITS_Y));
    OB_RTINST* out = structure(kItemStructure);
    Variable held = structure_variable(out, kItemStructure);
    EXPECT_EQ(number(fnLVGetItem1, icons, {int_(1), by_ref(held)}), 1);
    // Compared with the converted pixel position and not with 100, because converting to pixels
    // and back may round.
    EXPECT_EQ(ob_get_int_field(s, out, kX), FN_ConvertUnits(at.x, FN_UNITS_FROM_PIXELS_X));
    EXPECT_EQ(ob_get_int_field(s, out, kY), FN_ConvertUnits(at.y, FN_UNITS_FROM_PIXELS_Y));
}

// GetOrigin: the report view has no origin; the icon view answers its origin, 0, 0 unscrolled.
TEST_P(ListViewBuiltins, GetOriginAnswersOnlyInTheIconViews)
{
    OB_RTINST* report = with_columns(1);
    Variable x = variable(OT_TYPE_INT), y = variable(OT_TYPE_INT);
    // A starting value the icon view will not answer, so the refused call can be seen to write
    // nothing and the successful one to overwrite both variables.
    x.node = int_(7);
    y.node = int_(7);
    EXPECT_EQ(number(fnLVGetOrigin, report, {by_ref(x), by_ref(y)}), -1);
    EXPECT_EQ(static_cast<short>(x.node.data), 7) << "left as it was";
    OB_RTINST* icons = open_one({0, 16534, 10, 10, 300, 200, 10, 24, 0, nullptr, {{kViewField, 0}}});
    EXPECT_EQ(number(fnLVGetOrigin, icons, {by_ref(x), by_ref(y)}), 1);
    EXPECT_EQ(static_cast<short>(x.node.data), 0);
    EXPECT_EQ(static_cast<short>(y.node.data), 0);
}

// Runs each test above twice, with true for the platform's own control and false for Wine's copy.
// The last argument turns the flag into a readable suffix of the test name.
INSTANTIATE_TEST_SUITE_P(OwnAndCopy, ListViewBuiltins, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Own" : "WinesCopy"; });

}  // namespace
}  // namespace controlstest
