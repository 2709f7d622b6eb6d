// The list box built-ins on list boxes and picture list boxes the window layer made: items found,
// selected, inserted and deleted with 1-based indexes, both kinds of selection, the answers
// without an object or a control, DirList and DirSelect of a folder the test makes, and pictures.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <algorithm>
#include <vector>

#include "controls/controls.h"
#include "objects/instances/local/local.h"
#include "tests/builtins/builtin_call.h"
#include "tests/builtins_controls/control_fixture.h"

namespace controlstest {
namespace {

// Object field numbers, set to 1 in the shape before the window is created: sorting and the kind
// of selection are window styles a list box takes at creation.
constexpr unsigned long kSortedField = 27, kMultipleField = 28;

class ListBoxBuiltins : public ControlTest {
protected:
    // Fills the list by message and not through AddItem, so the tests that use it do not depend on
    // that built-in. In a sorted list box LB_ADDSTRING puts each item at its sorted place.
    OB_RTINST* filled(const std::vector<std::string>& items, ControlTest::Fields fields = {})
    {
        OB_RTINST* list = open_one(list_box(std::move(fields)));
        for (const std::string& item : items)
            SendMessageA(hwnd_of(list), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
        return list;
    }
};

TEST_F(ListBoxBuiltins, ItemsAreFoundSelectedInsertedAndDeletedFromOne)
{
    OB_RTINST* list = open_one(list_box());
    EXPECT_EQ(number(fnLISTAddItem, list, {str("apple")}), 1);
    EXPECT_EQ(number(fnLISTAddItem, list, {str("banana")}), 2);
    // The rows run in order on one list, so later rows rely on earlier ones. Finding "a" after
    // item 1 starts at "banana" and wraps round to 1. Inserting "cherry" at 1 gives three items,
    // and deleting item 1 again answers the 2 that remain. A failed SelectItem answers 0, while a
    // failed FindItem or DeleteItem answers -1.
    expect_answers(list, {
        {"FindItem b", fnLISTFindItem, {str("b"), int_(0)}, 2},
        {"FindItem x", fnLISTFindItem, {str("x"), int_(0)}, -1},
        {"FindItem after the match wraps", fnLISTFindItem, {str("a"), int_(1)}, 1},
        {"SelectItem ban", fnLISTSelectItem, {str("ban"), int_(0)}, 2},
        {"SelectItem x", fnLISTSelectItem, {str("x"), int_(0)}, 0},
        {"SelectItem 1", fnLISTSelectItem, {int_(1)}, 1},
        {"SelectItem 9", fnLISTSelectItem, {int_(9)}, 0},
        {"TotalItems", fnLISTTotalItems, {}, 2},
        {"InsertItem at 1", fnLISTInsertItem, {str("cherry"), int_(1)}, 1},
        {"DeleteItem 1 of three", fnLISTDeleteItem, {int_(1)}, 2},
        {"DeleteItem 5", fnLISTDeleteItem, {int_(5)}, -1},
        {"State 0", fnState, {int_(0)}, -1},
        {"SetTop 2", fnSetTop, {int_(2)}, 1},
    });
    // Read from the control itself: the insert and the delete must have cancelled out, and the
    // refused delete of item 5 must have removed nothing.
    EXPECT_EQ(list_items(hwnd_of(list)), (std::vector<std::string>{"apple", "banana"}));
    EXPECT_EQ(text(fnLISTText, list, {int_(2)}), "banana");
    // An index past the end answers an empty text, while a null index answers null; callers can
    // tell the two apart.
    EXPECT_EQ(text(fnLISTText, list, {int_(3)}), "");
    EXPECT_TRUE(is_null(call(fnLISTText, list, {null_int()})));
    EXPECT_TRUE(is_null(call(fnLISTAddItem, list, {{0, OT_FLAGS_APART | OT_FLAG_NULL, OT_TYPE_STRING}})));
    EXPECT_EQ(number(fnLISTReset, list), 1);
    EXPECT_EQ(number(fnLISTTotalItems, list), 0);
}

TEST_F(ListBoxBuiltins, ASortedListBoxInsertsAtTheSortedPlace)
{
    OB_RTINST* list = filled({"a", "c"}, {{kSortedField, 1}});
    // Position 1 is asked for, but the sorted order wins: "b" lands between "a" and "c", and the
    // answer is the place it really took, 2.
    EXPECT_EQ(number(fnLISTInsertItem, list, {str("b"), int_(1)}), 2);
    EXPECT_EQ(list_items(hwnd_of(list)), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(ListBoxBuiltins, SelectionReadsAlikeInSingleAndMultipleSelection)
{
    OB_RTINST* single = filled({"one", "two", "three"});
    // Nothing is selected yet: the index answers -1 and the text is empty, not null.
    EXPECT_EQ(number(fnSelectedIndex, single), -1);
    EXPECT_EQ(text(fnSelectedItem, single), "");
    EXPECT_EQ(number(fnLISTSelectItem, single, {int_(2)}), 2);
    EXPECT_EQ(number(fnSelectedIndex, single), 2);
    EXPECT_EQ(text(fnSelectedItem, single), "two");
    EXPECT_EQ(number(fnState, single, {int_(2)}), 1);
    EXPECT_EQ(number(fnState, single, {int_(3)}), 0);
    // Setting states and counting the selected items belong to multiple selection; a
    // single-selection list answers -1 to both.
    EXPECT_EQ(number(fnSetState, single, {int_(0), bool_(true)}), -1);
    EXPECT_EQ(number(fnTotalSelected, single), -1);

    OB_RTINST* multiple = filled({"one", "two", "three"}, {{kMultipleField, 1}});
    EXPECT_EQ(number(fnLISTSelectItem, multiple, {int_(2)}), -1) << "by index in multiple selection";
    // Item 3 is selected before item 2 on purpose. SelectedIndex then has to answer 2, the lowest
    // selected position and not the one selected first.
    EXPECT_EQ(number(fnSetState, multiple, {int_(3), bool_(true)}), 1);
    EXPECT_EQ(number(fnSetState, multiple, {int_(2), bool_(true)}), 1);
    EXPECT_EQ(number(fnSelectedIndex, multiple), 2);
    EXPECT_EQ(text(fnSelectedItem, multiple), "two");
    EXPECT_EQ(number(fnTotalSelected, multiple), 2);
    // Index 0 stands for the whole list in multiple selection, both to select and to clear. The
    // same call on the single-selection list above is refused.
    EXPECT_EQ(number(fnSetState, multiple, {int_(0), bool_(true)}), 1) << "every item";
    EXPECT_EQ(number(fnTotalSelected, multiple), 3);
    EXPECT_EQ(number(fnSetState, multiple, {int_(0), bool_(false)}), 1);
    EXPECT_EQ(number(fnTotalSelected, multiple), 0);
    EXPECT_EQ(number(fnTop, multiple), 1);
}

TEST_F(ListBoxBuiltins, WithoutAnObjectFourRaiseNullObjectAndWithoutAControlAllAnswerMinusOne)
{
    for (Builtin b : {fnSelectedIndex, fnTop}) {
        EXPECT_EQ(number(b, nullptr), -1);
        // Exactly one error, number 2, is expected per call. The list of errors accumulates, so it
        // is cleared before the next built-in is tried.
        EXPECT_EQ(errors(), std::vector<long>{2});
        errors().clear();
    }
    for (Builtin b : {fnSetTop, fnState}) {
        EXPECT_EQ(number(b, nullptr, {int_(1)}), -1);
        EXPECT_EQ(errors(), std::vector<long>{2});
        errors().clear();
    }
    // A list box object that is in no window has no control record.
    OB_RTINST* loose = ob_create_obinst(s, (16531ul << 16) | s->system_group_id);
    ASSERT_NE(loose, nullptr);
    EXPECT_EQ(number(fnLISTAddItem, loose, {str("x")}), -1);
    EXPECT_EQ(number(fnLISTTotalItems, loose), -1);
    EXPECT_EQ(number(fnSelectedIndex, loose), -1);
    EXPECT_EQ(text(fnSelectedItem, loose), "");
    EXPECT_EQ(text(fnLISTText, loose, {int_(1)}), "");
    // A missing control is quiet: the functions answer -1 or an empty text and raise nothing,
    // unlike the calls without an object above.
    EXPECT_TRUE(errors().empty());
}

TEST_F(ListBoxBuiltins, ALongItemTextIsReadWhole)
{
    // 70000 bytes is more than a 16-bit length can hold (65535), so a length or buffer cut to 16
    // bits would show as a shorter text. Both ways of reading an item are tried.
    const std::string long_text(70000, 'q');
    OB_RTINST* list = filled({long_text});
    EXPECT_EQ(text(fnLISTText, list, {int_(1)}), long_text);
    EXPECT_EQ(number(fnLISTSelectItem, list, {int_(1)}), 1);
    EXPECT_EQ(text(fnSelectedItem, list), long_text);
}

// DirList and DirSelect on a folder of the test's own, the process's folder put back after.
class DirListBuiltins : public ListBoxBuiltins {
protected:
    void SetUp() override
    {
        ListBoxBuiltins::SetUp();
        // Listing a folder makes it the process's current folder, so the old one is remembered
        // here for TearDown.
        GetCurrentDirectoryA(MAX_PATH, previous_);
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        // The process id in the name keeps test processes running at the same time from sharing
        // one folder.
        folder_ = std::string(temp) + "qw_dirlist_" + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(folder_.c_str(), nullptr);
        CreateDirectoryA((folder_ + "\\sub").c_str(), nullptr);
        // Empty files are enough, since names alone are listed. "c.dat" is the one that *.txt must
        // leave out, and the folder "sub" supplies the directory entry.
        for (const char* name : {"a.txt", "b.txt", "c.dat"})
            if (FILE* f = std::fopen((folder_ + "\\" + name).c_str(), "wb"))
                std::fclose(f);
    }
    void TearDown() override
    {
        // Must come first: Windows does not remove a folder that is a process's current one. The
        // files and "sub" go before the folder itself because RemoveDirectory takes only empty
        // folders.
        SetCurrentDirectoryA(previous_);
        for (const char* name : {"a.txt", "b.txt", "c.dat"})
            DeleteFileA((folder_ + "\\" + name).c_str());
        RemoveDirectoryA((folder_ + "\\sub").c_str());
        RemoveDirectoryA(folder_.c_str());
        ListBoxBuiltins::TearDown();
    }
    char previous_[MAX_PATH] = {};
    std::string folder_;
};

TEST_F(DirListBuiltins, TheFolderIsListedShownInTheStaticTextAndADirectoryEntrySelected)
{
    std::vector<OB_RTINST*> controls = open({list_box(), static_text("before")});
    OB_RTINST* list = controls[0];
    OB_RTINST* label = controls[1];
    HWND label_window = hwnd_of(label);
    // Remembered so the test can check after the listing that the static text still has the same
    // control id.
    const int label_id = GetDlgCtrlID(label_window);
    // With attribute 0 and no static text passed, just the plain files that match are listed, so
    // the whole list can be compared.
    EXPECT_EQ(call(fnDirList, list, {str(folder_ + "\\*.txt"), ulong_(0)}).node.data & 0xFFFF, 1u);
    EXPECT_EQ(list_items(hwnd_of(list)), (std::vector<std::string>{"a.txt", "b.txt"}));
    const OT_RETURN_VAL listed = call(fnDirList, list,
                                      {str(folder_ + "\\*.*"), ulong_(DDL_DIRECTORY),
                                       {reinterpret_cast<unsigned long>(label), OT_FLAGS_APART, 16518}});
    EXPECT_EQ(listed.node.type, OT_TYPE_BOOL);
    EXPECT_EQ(listed.node.data & 0xFFFF, 1u);
    const std::vector<std::string> entries = list_items(hwnd_of(list));
    // DDL_DIRECTORY adds folders in square brackets, and the parent folder can appear too, so the
    // test looks for the entries it knows and does not compare the whole list.
    for (const char* entry : {"a.txt", "c.dat", "[sub]"})
        EXPECT_NE(std::find(entries.begin(), entries.end(), entry), entries.end())
            << entry << " in " << testing::PrintToString(entries);
    char shown[MAX_PATH] = {}, current[MAX_PATH] = {};
    SendMessageA(label_window, WM_GETTEXT, MAX_PATH, reinterpret_cast<LPARAM>(shown));
    GetCurrentDirectoryA(MAX_PATH, current);
    // Compared without regard to case, as Windows treats folder names; the static text has to show
    // the folder the listing made current.
    EXPECT_EQ(lstrcmpiA(shown, current), 0) << shown << " / " << current;
    EXPECT_EQ(GetDlgCtrlID(label_window), label_id) << "the static text has its id back";

    // The position of "[sub]" among the entries is not fixed, so any position from 1 up will do.
    EXPECT_GT(number(fnLISTSelectItem, list, {str("[sub]"), int_(0)}), 0);
    Variable selection = variable(OT_TYPE_STRING);
    const OT_RETURN_VAL selected = call(fnDirSelect, list, {by_ref(selection)});
    EXPECT_EQ(selected.node.data & 0xFFFF, 1u) << "a directory";
    // A directory entry comes back without its brackets and with a backslash added, ready to have
    // a pattern or file name appended; the true answer is what marks it as a directory.
    EXPECT_EQ(text_of(selection), "sub\\");
}

TEST_F(DirListBuiltins, ALongPatternIsRefusedAndASecuredSessionRefusesBoth)
{
    OB_RTINST* list = open_one(list_box());
    char before[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, before);
    // 300 characters exceed MAX_PATH, which is 260. The refusal is false and not null, and the
    // current folder must not have moved.
    const OT_RETURN_VAL refused = call(fnDirList, list, {str(std::string(300, 'x')), ulong_(0)});
    EXPECT_EQ(refused.node.data & 0xFFFF, 0u);
    EXPECT_FALSE(is_null(refused));
    char after[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, after);
    EXPECT_STREQ(before, after);

    s->security = OB_SECURE_MODE_ALL;
    Variable selection = variable(OT_TYPE_STRING);
    for (Builtin b : {fnDirList, fnDirSelect}) {
        // Starts at a value the call is not expected to give, so the 0 checked below must have
        // been written by the call.
        long answer = -7;
        std::vector<OT_DATA_NODE> args = b == fnDirList ? std::vector<OT_DATA_NODE>{str(folder_ + "\\*.*"), ulong_(0)}
                                                        : std::vector<OT_DATA_NODE>{by_ref(selection)};
        const OT_RETURN_VAL r = qwt::call_builtin(s, b, args, list, &answer);
        EXPECT_EQ(answer, 0);
        EXPECT_EQ(r.node.type, OT_TYPE_VOID) << "no result";
        EXPECT_EQ(errors(), std::vector<long>{69});
        errors().clear();
    }
    // The session is put back to unsecured before the final check. That count of 0 covers the
    // overlong pattern as well as the secured calls.
    s->security = 0;
    EXPECT_EQ(SendMessageA(hwnd_of(list), LB_GETCOUNT, 0, 0), 0) << "nothing was listed";
}

TEST_F(ListBoxBuiltins, APictureRaisesTheItemHeightAndItemsKeepTheirPictureIndexes)
{
    const std::string picture = bitmap_file(40, 40);
    OB_RTINST* list = open_one(list_box({}, 16532));
    HWND window = hwnd_of(list);
    CTLDATA* r = FN_CtlFromHwnd(window);
    ASSERT_NE(r, nullptr);
    // A precondition: if the items were already 40 high, the check after adding the picture would
    // prove nothing.
    ASSERT_LT(SendMessageA(window, LB_GETITEMHEIGHT, 0, 0), 40);
    EXPECT_EQ(number(fnPLBAddPicture, list, {str(picture)}), 1);
    EXPECT_EQ(SendMessageA(window, LB_GETITEMHEIGHT, 0, 0), 40);
    // The control's runtime data read as longs: word 0 holds the image list handle, 0 when there
    // is none, and words 1 and 2 hold the picture size, 40 by 40 here.
    auto* words = static_cast<long*>(r->runtime_data);
    ASSERT_NE(words[0], 0) << "the list made";
    EXPECT_EQ(words[1], 40);
    EXPECT_EQ(words[2], 40);
    EXPECT_EQ(ob_get_int_field(s, list, 39), 40) << "the size written back";
    EXPECT_EQ(number(fnPLBAddPicture, list, {str(picture)}), 2);
    EXPECT_EQ(number(fnPLBAddPicture, list, {str("no such picture.bmp")}), -1);

    // The item data keeps the picture index counted from 1. "first" is added with picture 2, then
    // "second" goes in before it with picture 1, so native item 0 holds 1 and item 1 holds 2.
    EXPECT_EQ(number(fnPLBAddItem, list, {str("first"), int_(2)}), 1);
    EXPECT_EQ(number(fnPLBInsertItem, list, {str("second"), int_(1), int_(1)}), 1);
    EXPECT_EQ(SendMessageA(window, LB_GETITEMDATA, 0, 0), 1);
    EXPECT_EQ(SendMessageA(window, LB_GETITEMDATA, 1, 0), 2);

    EXPECT_EQ(number(fnPLBDeletePicture, list, {int_(3)}), -1);
    // Pictures renumber after a delete: with two in the list, deleting 1 makes the other one
    // number 1, so the same call works again and empties the list.
    EXPECT_EQ(number(fnPLBDeletePicture, list, {int_(1)}), 1);
    EXPECT_EQ(QWImageList_GetImageCount(reinterpret_cast<QWImageList>(words[0])), 1);
    EXPECT_EQ(number(fnPLBDeletePicture, list, {int_(1)}), 1);
    EXPECT_EQ(words[0], 0) << "the emptied list destroyed";
    EXPECT_EQ(number(fnPLBDeletePictures, list), -1) << "no list";
    // Adding after the list was destroyed starts a new one, and numbering begins at 1 again.
    // DeletePictures then frees it in one call and clears the handle.
    EXPECT_EQ(number(fnPLBAddPicture, list, {str(picture)}), 1);
    EXPECT_EQ(number(fnPLBDeletePictures, list), 1);
    EXPECT_EQ(words[0], 0);
    DeleteFileA(picture.c_str());
}

}  // namespace
}  // namespace controlstest
