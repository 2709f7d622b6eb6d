// The tree view built-ins on tree views the window layer made: the script handles of the handle
// table (1, 2, 3 ..., the last freed taken first, grown by 100 slots, a failed growth inserting
// nothing), insertion under parents, finds by navigation code, the records freed through the
// window layer's row as items go, and the image an item without a picture answers.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "controls/controls.h"
#include "controls/testing.h"
#include "objects/instances/local/local.h"
#include "tests/builtins_controls/control_fixture.h"

namespace controlstest {
namespace {

// Run on Wine's copy of the tree view and on the platform's own.
class TreeViewBuiltins : public BothImplementations {
protected:
    // A test that calls this gets a tree with an empty handle table, which is why the tests can
    // expect literal handles counted from 1.
    OB_RTINST* tree_view() { return open_one({0, 16553, 10, 10, 300, 200, 10, 24, 0, nullptr, {}}); }
    // Parent 0 puts the item at the root, and the closing 0 asks for no picture. The answer is the
    // new item's script handle, or -1 when nothing was inserted.
    long last(OB_RTINST* tree, long parent, const char* label)
    {
        return number(fnTVInsertItemLast, tree, {long_(parent), str(label), int_(0)});
    }
    // The table hangs on the control record found from the window. The cast is unchecked, so the
    // window has to be a tree view's.
    static FN_TVHANDLE_TABLE* table(OB_RTINST* tree)
    {
        return static_cast<FN_TVHANDLE_TABLE*>(FN_CtlFromHwnd(hwnd_of(tree))->runtime_data);
    }
    static int children_flag(HWND tree, HTREEITEM item)
    {
        TVITEMA got = {};
        got.mask = TVIF_CHILDREN | TVIF_HANDLE;
        got.hItem = item;
        SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&got));
        return got.cChildren;
    }
    // Answers the control's own HTREEITEM, for use in window messages; the built-ins take script
    // handles instead, and the two are not interchangeable.
    static HTREEITEM first_root(HWND tree)
    {
        return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
    }
};

TEST_P(TreeViewBuiltins, HandlesCountFromOneAndTheLastFreedIsTakenFirst)
{
    OB_RTINST* tree = tree_view();
    EXPECT_EQ(last(tree, 0, "a"), 1);
    EXPECT_EQ(last(tree, 0, "b"), 2);
    EXPECT_EQ(last(tree, 0, "c"), 3);
    EXPECT_EQ(number(fnTVDeleteItem, tree, {long_(2)}), 1);
    EXPECT_EQ(number(fnTVSelectItem, tree, {long_(2)}), -1) << "a deleted item's handle names no item";
    EXPECT_EQ(number(fnTVDeleteItem, tree, {long_(2)}), -1);
    // Handle 2 was freed above, so it is used again before the count goes on to 4.
    EXPECT_EQ(last(tree, 0, "d"), 2);
    // The two refused inserts take no handle: the next one that succeeds gets 4, the first number
    // not yet used.
    EXPECT_EQ(number(fnTVInsertItem, tree, {long_(0), long_(0), str("x"), int_(1)}), -1) << "after 0";
    EXPECT_EQ(number(fnTVInsertItemLast, tree, {long_(77), str("x"), int_(1)}), -1) << "no such parent";
    EXPECT_EQ(number(fnTVInsertItem, tree, {long_(0), long_(1), str("after a"), int_(0)}), 4);
    EXPECT_EQ(number(fnTVInsertItemFirst, tree, {long_(0), str("first"), int_(0)}), 5);
    // Navigation codes from an item: the order is first, a, after a, c, d.
    struct Case {
        long code, from, found;
    };
    // The codes agree with the TVGN_ values of the Windows tree view. From item 1 ("a"), code 1
    // gives the next sibling, 4, and code 2 the previous one, 5; codes 3 and 4 find no parent and
    // no child. Codes 5 to 7 walk the visible items, and code 8 finds no drop target. Code 42 is
    // no navigation code and answers 5, the first root, just as code 0 does.
    for (const Case& c : {Case{0, 0, 5}, Case{1, 1, 4}, Case{2, 1, 5}, Case{4, 1, -1}, Case{3, 1, -1}, Case{5, 0, 5},
                          Case{6, 5, 1}, Case{7, 1, 5}, Case{8, 0, -1}, Case{42, 3, 5}})
        EXPECT_EQ(number(fnTVFindItem, tree, {int_(c.code), long_(c.from)}), c.found) << c.code << " from " << c.from;
    // Code 9 depends on this call: the earlier selection named a deleted item and was refused.
    EXPECT_EQ(number(fnTVSelectItem, tree, {long_(3)}), 1);
    EXPECT_EQ(number(fnTVFindItem, tree, {int_(9), long_(0)}), 3) << "the current item";
}

TEST_P(TreeViewBuiltins, ChildrenSetTheirParentsFlagAndDeletingAllFreesEveryHandle)
{
    OB_RTINST* tree = tree_view();
    HWND w = hwnd_of(tree);
    EXPECT_EQ(last(tree, 0, "root"), 1);
    EXPECT_EQ(last(tree, 1, "one"), 2);
    EXPECT_EQ(last(tree, 1, "two"), 3);
    EXPECT_EQ(children_flag(w, first_root(w)), 1);
    EXPECT_EQ(number(fnTVFindItem, tree, {int_(4), long_(1)}), 2);
    EXPECT_EQ(number(fnTVFindItem, tree, {int_(3), long_(3)}), 1);
    // The children are freed in the order 2, 3, so the inserts below take them back in reverse:
    // "x" gets 3 and "y" gets 2.
    EXPECT_EQ(number(fnTVDeleteItem, tree, {long_(2)}), 1);
    EXPECT_EQ(children_flag(w, first_root(w)), 1) << "a sibling is left";
    EXPECT_EQ(number(fnTVDeleteItem, tree, {long_(3)}), 1);
    EXPECT_EQ(children_flag(w, first_root(w)), 0);

    EXPECT_EQ(last(tree, 1, "x"), 3);
    EXPECT_EQ(last(tree, 0, "y"), 2);
    // Handle 0 stands for the whole tree here, and deleting it also frees the handles of items
    // below the root level, such as "x".
    EXPECT_EQ(number(fnTVDeleteItem, tree, {long_(0)}), 1);
    EXPECT_EQ(number(fnTVFindItem, tree, {int_(0), long_(0)}), -1);
    // Three items were deleted, so three inserts must use up exactly the handles 1, 2 and 3; one
    // that had not been freed would show as a 4. The list is sorted first because the order in
    // which deleting everything frees the handles is not part of the test.
    std::vector<long> again = {last(tree, 0, "p"), last(tree, 0, "q"), last(tree, 0, "r")};
    std::sort(again.begin(), again.end());
    EXPECT_EQ(again, (std::vector<long>{1, 2, 3})) << "every handle was freed";
}

TEST_P(TreeViewBuiltins, TheTableGrowsByAHundredAndAFailedGrowthInsertsNothing)
{
    OB_RTINST* tree = tree_view();
    HWND w = hwnd_of(tree);
    // Handles 1 to 99 are as many as the first 100 slots give out: the table has not grown after
    // them, and the next insert needs it to. The ASSERT stops at the first wrong handle, since the
    // steps below count on exactly 99 items.
    for (long k = 1; k <= 99; ++k)
        ASSERT_EQ(last(tree, 0, "item"), k);
    EXPECT_EQ(table(tree)->capacity, 100);
    // Affects one growth only. The insert that needs it answers -1 and leaves both the control's
    // count and the table as they were, so the insert after it grows the table to 200 and gets
    // handle 100, the number the refused item would have had.
    qw::builtins::controls::tv_fail_next_growth();
    EXPECT_EQ(last(tree, 0, "refused"), -1);
    EXPECT_EQ(SendMessageA(w, TVM_GETCOUNT, 0, 0), 99) << "nothing inserted";
    EXPECT_EQ(last(tree, 0, "hundredth"), 100);
    EXPECT_EQ(table(tree)->capacity, 200);
    EXPECT_EQ(last(tree, 0, "next"), 101);
}

TEST_P(TreeViewBuiltins, AnItemWithoutAPictureAnswersNoImageAndWithoutAnObjectTheFunctionsAnswerMinusOne)
{
    // The function is called directly, with no tree view behind it. The zeroed structure has a
    // null lParam, so there is no item record to take a picture from.
    NMTVDISPINFOA info = {};
    info.item.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    info.item.iImage = info.item.iSelectedImage = I_IMAGECALLBACK;
    FN_TreeViewGetDispInfo(&info);
    EXPECT_EQ(info.item.iImage, I_IMAGENONE);
    EXPECT_EQ(info.item.iSelectedImage, I_IMAGENONE);

    EXPECT_EQ(number(fnTVGetItemAtPointer, nullptr), -1);
    // An object made this way has its class number in the high word and the system group in the
    // low one, but no window was opened for it. Deleting with handle 0, which answers 1 on a live
    // tree, must therefore answer -1 like the others.
    OB_RTINST* loose = ob_create_obinst(s, (16553ul << 16) | s->system_group_id);
    ASSERT_NE(loose, nullptr);
    EXPECT_EQ(number(fnTVInsertItemLast, loose, {long_(0), str("a"), int_(0)}), -1);
    EXPECT_EQ(number(fnTVFindItem, loose, {int_(0), long_(0)}), -1);
    EXPECT_EQ(number(fnTVDeleteItem, loose, {long_(0)}), -1);
    EXPECT_EQ(number(fnTVDataSource2, loose, {{reinterpret_cast<unsigned long>(loose), OT_FLAGS_APART, 16553}}), -1);
}

TEST_P(TreeViewBuiltins, ItemsOpenCloseAndSortByTheirTexts)
{
    OB_RTINST* tree = tree_view();
    HWND w = hwnd_of(tree);
    const long top = last(tree, 0, "top");
    for (const char* label : {"c", "A", "b"})
        last(tree, top, label);
    // The first child of "top" is "c", so "z" and "y" go under "c". The handles run top 1, c 2, A
    // 3, b 4, z 5, y 6, and sorting moves the items without changing them.
    const long inner = number(fnTVFindItem, tree, {int_(4), long_(top)});
    last(tree, inner, "z");
    last(tree, inner, "y");
    // tv_item_of turns the script handle into the control's own item, which the message needs. The
    // state is read from the control, so the check does not rest on what the expand and collapse
    // built-ins answer.
    auto expanded = [&](long h) {
        TVITEMA got = {};
        got.mask = TVIF_STATE | TVIF_HANDLE;
        got.hItem = qw::builtins::controls::tv_item_of(FN_CtlFromHwnd(w), h);
        got.stateMask = TVIS_EXPANDED;
        SendMessageA(w, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&got));
        return (got.state & TVIS_EXPANDED) != 0;
    };
    EXPECT_EQ(number(fnTVExpandItem, tree, {long_(top)}), 1);
    EXPECT_TRUE(expanded(top));
    EXPECT_EQ(number(fnTVExpandItem, tree, {long_(top)}), 1) << "already open";
    EXPECT_EQ(number(fnTVCollapseItem, tree, {long_(top)}), 1);
    EXPECT_FALSE(expanded(top));
    // After the first opening the control keeps TVIS_EXPANDEDONCE on the item, even once it is
    // closed. Opening it again takes that path and must still answer 1.
    EXPECT_EQ(number(fnTVExpandItem, tree, {long_(top)}), 1) << "opened once before";
    EXPECT_TRUE(expanded(top));
    EXPECT_EQ(number(fnTVExpandItem, tree, {long_(99)}), -1);

    auto children = [&](long parent) {
        std::vector<long> order;
        for (long h = number(fnTVFindItem, tree, {int_(4), long_(parent)}); h > 0;
             h = number(fnTVFindItem, tree, {int_(1), long_(h)}))
            order.push_back(h);
        return order;
    };
    // Holds the handles 2, 3, 4 in insertion order. Ascending therefore reads 3, 4, 2 and
    // descending 2, 4, 3. The size is asserted next because the expectations index into the list.
    const std::vector<long> made = children(top);  // c, A, b
    ASSERT_EQ(made.size(), 3u);
    EXPECT_EQ(number(fnTVSort, tree, {long_(top), int_(1)}), 1);
    EXPECT_EQ(children(top), (std::vector<long>{made[1], made[2], made[0]})) << "A b c";
    EXPECT_EQ(number(fnTVSort, tree, {long_(top), int_(2)}), 1);
    EXPECT_EQ(children(top), (std::vector<long>{made[0], made[2], made[1]})) << "c b A";
    // Type 7 is no sort type and is refused.
    EXPECT_EQ(number(fnTVSort, tree, {long_(top), int_(7)}), -1);
    // Handle 0 is refused here, although deleting accepts it as the whole tree.
    EXPECT_EQ(number(fnTVSortAll, tree, {long_(0), int_(1)}), -1) << "SortAll needs an item";
    // Read before the deep sort so that the change shows: 5, 6 (z, y) becomes 6, 5 (y, z).
    const std::vector<long> deep = children(inner);  // z, y
    EXPECT_EQ(number(fnTVSortAll, tree, {long_(top), int_(1)}), 1);
    EXPECT_EQ(children(top), (std::vector<long>{made[1], made[2], made[0]}));
    EXPECT_EQ(children(inner), (std::vector<long>{deep[1], deep[0]})) << "every level";
    // "inner" has not been opened before this, so its expanded state shows that the call reaches
    // below the item it was given.
    EXPECT_EQ(number(fnTVExpandAll, tree, {long_(top)}), 1);
    EXPECT_TRUE(expanded(inner));
}

// Sort type 3: the tree view's sort event compares each pair by their script handles; its
// answer orders them (here: by handle, last first), and the tree is marked as sorting meanwhile.
TEST_P(TreeViewBuiltins, AScriptSortOrdersByTheSortEventsAnswer)
{
    // This window class brings the script whose sort event answers the comparisons; the class
    // number 0 used by the other trees would not do here.
    OB_RTINST* tree = open_one({windowstest::kSortedTreeClassId, 16553, 10, 10, 300, 200, 10, 24, 0, nullptr, {}});
    const long top = last(tree, 0, "top");
    std::vector<long> made;
    for (const char* label : {"a", "b", "c"})
        made.push_back(last(tree, top, label));
    EXPECT_EQ(number(fnTVSort, tree, {long_(top), int_(3)}), 1);
    std::vector<long> order;
    for (long h = number(fnTVFindItem, tree, {int_(4), long_(top)}); h > 0; h = number(fnTVFindItem, tree, {int_(1), long_(h)}))
        order.push_back(h);
    EXPECT_EQ(order, (std::vector<long>{made[2], made[1], made[0]}));
    const auto& calls = windowstest::tree_sort_calls();
    // With no recorded calls the loop below would check nothing and still pass.
    ASSERT_FALSE(calls.empty());
    // Which pairs are compared, and how often, is up to the sort, so only what holds for any pair
    // is checked: both handles are children of "top", they differ, and the tree was marked as
    // sorting when the event ran.
    for (const auto& call : calls) {
        EXPECT_TRUE(std::find(made.begin(), made.end(), call.first) != made.end()) << call.first;
        EXPECT_TRUE(std::find(made.begin(), made.end(), call.second) != made.end()) << call.second;
        EXPECT_NE(call.first, call.second);
        EXPECT_TRUE(call.sorting);
    }
    EXPECT_FALSE(qw::builtins::controls::tv_sorting(hwnd_of(tree))) << "the mark goes with the sort";
}

// Pictures: the first attaches the picture list; the state list keeps a placeholder at 0, so the
// first state picture is index 1 of a list of two, and the list goes with its last real picture.
TEST_P(TreeViewBuiltins, PictureAndStateListsAreMadeOnTheFirstAndGoWithTheLast)
{
    const std::string picture = bitmap_file(16, 16);
    OB_RTINST* tree = tree_view();
    HWND w = hwnd_of(tree);
    EXPECT_EQ(SendMessageA(w, TVM_GETIMAGELIST, TVSIL_NORMAL, 0), 0);
    // The rows depend on each other and have to stay in this order. Deleting fails while there is
    // no list, then the two added pictures get the numbers 1 and 2. The file that cannot be loaded
    // takes no number, so 3 is still past the end.
    expect_answers(tree, {{"no list to delete from", fnTVDeletePicture, {int_(1)}, -1},
                          {"first picture", fnTVAddPicture, {str(picture)}, 1},
                          {"second picture", fnTVAddPicture, {str(picture)}, 2},
                          {"a name that loads as nothing", fnTVAddPicture, {str("no such picture.bmp")}, -1},
                          {"overlay", fnTVSetOverlayPicture, {int_(1), int_(2)}, 1},
                          {"past the pictures", fnTVDeletePicture, {int_(3)}, -1}});
    // The window and the handle table refer to the same list. Once the last picture goes both must
    // drop it, or one of them would keep a list that is no longer in use.
    EXPECT_EQ(SendMessageA(w, TVM_GETIMAGELIST, TVSIL_NORMAL, 0), reinterpret_cast<LRESULT>(table(tree)->pictures));
    expect_answers(tree, {{"second", fnTVDeletePicture, {int_(2)}, 1}, {"first", fnTVDeletePicture, {int_(1)}, 1}});
    EXPECT_EQ(SendMessageA(w, TVM_GETIMAGELIST, TVSIL_NORMAL, 0), 0) << "detached";
    EXPECT_EQ(table(tree)->pictures, nullptr);
    EXPECT_EQ(number(fnTVDeletePictures, tree), -1);

    EXPECT_EQ(number(fnTVAddStatePicture, tree, {str(picture)}), 1);
    // Asks the window again at each call, because the list goes and a new one is made during the
    // test; a value kept from before would be stale.
    auto state_list = [&] { return reinterpret_cast<QWImageList>(SendMessageA(w, TVM_GETIMAGELIST, TVSIL_STATE, 0)); };
    ASSERT_NE(state_list(), nullptr);
    EXPECT_EQ(QWImageList_GetImageCount(state_list()), 2) << "the placeholder and the picture";
    EXPECT_EQ(number(fnTVAddStatePicture, tree, {str(picture)}), 2);
    // Index 0 cannot be deleted: a tree view reads state image 0 as "no state image", so the
    // placeholder keeps the real pictures counted from 1.
    expect_answers(tree, {{"the placeholder is no state picture", fnTVDeleteStatePicture, {int_(0)}, -1},
                          {"past the state pictures", fnTVDeleteStatePicture, {int_(3)}, -1},
                          {"second", fnTVDeleteStatePicture, {int_(2)}, 1},
                          {"first", fnTVDeleteStatePicture, {int_(1)}, 1}});
    EXPECT_EQ(state_list(), nullptr) << "only the placeholder was left";
    EXPECT_EQ(number(fnTVDeleteStatePictures, tree), -1);
    // The new list starts with its own placeholder, so the picture is number 1 again. This time
    // the whole list is deleted in one call.
    EXPECT_EQ(number(fnTVAddStatePicture, tree, {str(picture)}), 1);
    EXPECT_EQ(number(fnTVDeleteStatePictures, tree), 1);
    EXPECT_EQ(state_list(), nullptr);
    // Deleted last, because each add above loads the picture from this file by name.
    DeleteFileA(picture.c_str());
}

// Level pictures: the items already at the level take them, later items that ask for no
// picture too, an item inserted with a picture keeps its own; other levels are left alone.
TEST_P(TreeViewBuiltins, LevelPicturesReachTheItemsAtTheirLevel)
{
    OB_RTINST* tree = tree_view();
    HWND w = hwnd_of(tree);
    // Gives picture, selected picture, state picture and overlay, in that order. The last two are
    // packed into the item's state, bits 12 to 15 and bits 8 to 11, so a state of 0x3100 reads as
    // state picture 3 and overlay 1.
    auto image_of = [&](long h) {
        TVITEMA got = {};
        got.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE | TVIF_HANDLE;
        got.hItem = qw::builtins::controls::tv_item_of(FN_CtlFromHwnd(w), h);
        got.stateMask = 0xFF00;
        SendMessageA(w, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&got));
        return std::vector<long>{got.iImage, got.iSelectedImage, static_cast<long>(got.state >> 12 & 15),
                                 static_cast<long>(got.state >> 8 & 15)};
    };
    const long root = last(tree, 0, "root");
    const long child = last(tree, root, "child");
    const long grandchild = last(tree, child, "grandchild");
    const std::vector<long> before = image_of(root);
    // Levels count from 1 at the root, which is why level 0 is refused and level 2 means the
    // children of "root". The arguments after the level are picture, selected picture, state
    // picture and overlay.
    expect_answers(tree, {{"level 0", fnTVSetLevelPictures, {int_(0), int_(1), int_(1), int_(0), int_(0)}, -1},
                          {"a negative picture", fnTVSetLevelPictures, {int_(2), int_(1), int_(-1), int_(0), int_(0)}, -1},
                          {"level 2", fnTVSetLevelPictures, {int_(2), int_(1), int_(2), int_(3), int_(1)}, 1}});
    // The level table runs from level 1 up to the highest one set, so setting level 2 alone makes
    // two entries, the first of them all zeros.
    EXPECT_EQ(table(tree)->level_count, 2);
    // Pictures are numbered from 1 in script and from 0 in the control, so 1 and 2 arrive as 0 and
    // 1. State picture and overlay are stored as they are, since 0 means none for both.
    EXPECT_EQ(image_of(child), (std::vector<long>{0, 1, 3, 1})) << "picture 1, selected 2, state 3, overlay 1";
    EXPECT_EQ(image_of(root), before) << "level 1 has no entry";
    EXPECT_EQ(image_of(grandchild), before) << "below the level";
    const long plain = last(tree, root, "plain");
    // Picture 4 becomes index 3 and serves as the selected picture too.
    const long own = number(fnTVInsertItemLast, tree, {long_(root), str("own"), int_(4)});
    EXPECT_EQ(image_of(plain), (std::vector<long>{0, 1, 3, 1}));
    EXPECT_EQ(image_of(own), (std::vector<long>{3, 3, 3, 1})) << "its own picture, the level's state pictures";
    // Level 1 has zeros: no picture (the callback marker, which Wine's copy answers as the
    // display-information answer, I_IMAGENONE) and no state pictures.
    const std::vector<long> second_root = image_of(last(tree, 0, "second root"));
    EXPECT_LT(second_root[0], 0);
    EXPECT_LT(second_root[1], 0);
    EXPECT_EQ(second_root[2], 0);
    EXPECT_EQ(second_root[3], 0);
}

// Expanding notifications: the first opening of an item clears the Message object's processed
// mark for its populate event; a closing item's events become collapsing and collapsed.
TEST_P(TreeViewBuiltins, TheFirstOpeningPopulatesAndAClosingItemCollapses)
{
    OB_RTINST* tree = tree_view();
    HWND w = hwnd_of(tree);
    // The state is the item's as the notification reports it. A toggle is decided by
    // TVIS_EXPANDED: set, the item is closing; clear, it is opening. Only an expanding event that
    // opens an item without TVIS_EXPANDEDONCE populates; the expanded event with the same action
    // and state does not.
    struct Case {
        UINT action, state;
        unsigned short event, becomes;
        bool populates;
    } cases[] = {
        {TVE_EXPAND, 0, FN_EVT_qwm_tvnitemexpanding, FN_EVT_qwm_tvnitemexpanding, true},
        {TVE_EXPAND, TVIS_EXPANDEDONCE, FN_EVT_qwm_tvnitemexpanding, FN_EVT_qwm_tvnitemexpanding, false},
        {TVE_COLLAPSE, TVIS_EXPANDEDONCE, FN_EVT_qwm_tvnitemexpanding, FN_EVT_qwm_tvnitemcollapsing, false},
        {TVE_COLLAPSE, TVIS_EXPANDEDONCE, FN_EVT_qwm_tvnitemexpanded, FN_EVT_qwm_tvnitemcollapsed, false},
        {TVE_EXPAND, 0, FN_EVT_qwm_tvnitemexpanded, FN_EVT_qwm_tvnitemexpanded, false},
        {TVE_TOGGLE, TVIS_EXPANDED | TVIS_EXPANDEDONCE, FN_EVT_qwm_tvnitemexpanding, FN_EVT_qwm_tvnitemcollapsing, false},
        {TVE_TOGGLE, 0, FN_EVT_qwm_tvnitemexpanding, FN_EVT_qwm_tvnitemexpanding, true},
    };
    for (const Case& c : cases) {
        NMTREEVIEWA notice = {};
        notice.hdr.hwndFrom = w;
        notice.hdr.code = c.event == FN_EVT_qwm_tvnitemexpanding ? TVN_ITEMEXPANDINGA : TVN_ITEMEXPANDEDA;
        notice.action = c.action;
        notice.itemNew.state = c.state;
        // Set to 1 before each case, so that a 0 afterwards can only come from this call and not
        // from the case before.
        ob_set_int_field(s, rec->message_object, FN_MSG_FIELD_PROCESSED, 1);
        unsigned short id = c.event;
        // The event number goes in and comes out through the pointer: a closing item's expanding
        // event is replaced in place by the collapsing one.
        FN_TreeViewOnExpanding(&notice, &id);
        EXPECT_EQ(id, c.becomes) << c.action << " " << c.state << " " << c.event;
        EXPECT_EQ(ob_get_int_field(s, rec->message_object, FN_MSG_FIELD_PROCESSED), c.populates ? 0 : 1)
            << c.action << " " << c.state << " " << c.event;
    }
}

// The treeviewitem structure's fields (hand-written: states 0 to 6, children 7, handle 8, level 9,
// label 10, pictures 11 and 12, state picture 13, overlay 14, data 15).
constexpr unsigned short kItemStructure = 16552;
// The position in the list is the field number, from kFocus at 0 to kData at 15, so the names have
// to keep the structure's field order.
enum : unsigned long {
    kFocus, kSelected, kBold, kCut, kDropTarget, kExpanded, kExpandedOnce, kChildren, kHandle, kLevel, kLabel,
    kPicture, kSelectedPicture, kStatePicture, kOverlay, kData
};

// An item inserted from a structure takes its states, label, pictures, child flag and data value;
// GetItem gives every field back, with the handle and the level; SetItem changes the item and
// makes it the drop target when the structure asks.
TEST_P(TreeViewBuiltins, AnItemStructureGoesIntoTheItemAndComesBackFieldByField)
{
    OB_RTINST* tree = tree_view();
    HWND w = hwnd_of(tree);
    OB_RTINST* in = structure(kItemStructure);
    ASSERT_NE(in, nullptr);
    // Handle 99 and level 5 are set although an insert must not take them: the item gets handle 1
    // from the table and its level from its place in the tree.
    for (const auto& [field, value] : {std::pair{kBold, 1l}, {kChildren, 1l}, {kPicture, 2l}, {kSelectedPicture, 3l},
                                       {kStatePicture, 1l}, {kOverlay, 17l}, {kHandle, 99l}, {kLevel, 5l}})
        ob_set_int_field(s, in, field, value);
    OT_DATA_NODE label = str("root"), data = long_(7);
    ob_set_field(s, in, kLabel, &label);
    ob_set_field(s, in, kData, &data);
    EXPECT_EQ(number(fnTVInsertItemLast, tree, {long_(0), by_value(in, kItemStructure)}), 1);
    HTREEITEM root = first_root(w);
    char text[32] = "";
    TVITEMA native = {};
    native.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE | TVIF_CHILDREN | TVIF_PARAM;
    native.hItem = root;
    native.stateMask = 0xFFFF;
    native.pszText = text;
    native.cchTextMax = sizeof text;
    ASSERT_TRUE(SendMessageA(w, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&native)));
    EXPECT_STREQ(text, "root");
    EXPECT_EQ(native.iImage, 1);
    EXPECT_EQ(native.iSelectedImage, 2);
    // The overlay has only four bits in the state, so 17 is stored as 1, while state picture 1
    // lands in bit 12.
    EXPECT_EQ(native.state & (TVIS_BOLD | 0xFF00), TVIS_BOLD | (1 << 8) | (1 << 12)) << "overlay 17 modulo 16";
    EXPECT_EQ(native.cChildren, 1);
    // The item's lParam points to the window layer's record, which holds the script handle and the
    // data value. The script's own value, 7, is therefore found in the record and not in lParam
    // itself.
    const auto* record = reinterpret_cast<const FN_TVITEM_REC*>(native.lParam);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->handle, 1) << "the structure's handle is not written";
    EXPECT_EQ(static_cast<long>(record->data.data), 7);

    EXPECT_EQ(last(tree, 1, "child"), 2);
    // Makes the child the current item, so "root" reads below as neither focused nor selected.
    EXPECT_EQ(number(fnTVSelectItem, tree, {long_(2)}), 1);
    OB_RTINST* out = structure(kItemStructure);
    // The variable refers to "out", so each GetItem through it writes into the same structure.
    // Fields left from the item before have to be overwritten: the picture goes from 2 for "root"
    // to 0 for "child".
    Variable held = structure_variable(out, kItemStructure);
    EXPECT_EQ(number(fnTVGetItem, tree, {long_(1), by_ref(held)}), 1);
    struct Expected {
        unsigned long field;
        long value;
    };
    // The values come from the item and not from the structure it was made with: handle 1 for 99,
    // level 1 for 5, overlay 1 for 17. The two expanded states are not compared, as selecting the
    // child opens its closed parent.
    for (const Expected& e : {Expected{kFocus, 0}, {kSelected, 0}, {kBold, 1}, {kCut, 0}, {kDropTarget, 0},
                              {kChildren, 1}, {kHandle, 1}, {kLevel, 1}, {kPicture, 2}, {kSelectedPicture, 3},
                              {kStatePicture, 1}, {kOverlay, 1}})
        EXPECT_EQ(ob_get_int_field(s, out, e.field), e.value) << "field " << e.field;
    EXPECT_EQ(field_text(out, kLabel), "root");
    const OT_DATA_NODE* got = ob_get_field_data(s, out, kData);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(static_cast<long>(got->data), 7);
    // The current item reads as having the focus; a child's level counts from the root's 1.
    EXPECT_EQ(number(fnTVGetItem, tree, {long_(2), by_ref(held)}), 1);
    EXPECT_EQ(ob_get_int_field(s, out, kFocus), 1);
    EXPECT_EQ(ob_get_int_field(s, out, kLevel), 2);
    EXPECT_EQ(ob_get_int_field(s, out, kHandle), 2);
    EXPECT_EQ(ob_get_int_field(s, out, kPicture), 0) << "no picture";

    OT_DATA_NODE renamed = str("renamed");
    ob_set_field(s, in, kLabel, &renamed);
    ob_set_int_field(s, in, kDropTarget, 1);
    ob_set_int_field(s, in, kBold, 0);
    // The item is chosen by the argument 1; the structure still carries handle 99 from the insert.
    // Its bold field is now 0, so the set must clear a state as well as add one.
    EXPECT_EQ(number(fnTVSetItem, tree, {long_(1), by_value(in, kItemStructure)}), 1);
    EXPECT_EQ(SendMessageA(w, TVM_GETNEXTITEM, TVGN_DROPHILITE, 0), reinterpret_cast<LRESULT>(root));
    EXPECT_EQ(number(fnTVGetItem, tree, {long_(1), by_ref(held)}), 1);
    EXPECT_EQ(field_text(out, kLabel), "renamed");
    EXPECT_EQ(ob_get_int_field(s, out, kBold), 0);

    EXPECT_EQ(number(fnTVDeleteItem, tree, {long_(2)}), 1);
    EXPECT_EQ(number(fnTVGetItem, tree, {long_(2), by_ref(held)}), -1) << "a deleted item's handle";
    EXPECT_EQ(number(fnTVSetItem, tree, {long_(2), by_value(in, kItemStructure)}), -1);
    EXPECT_EQ(number(fnTVInsertItem, tree, {long_(0), long_(0), by_value(in, kItemStructure)}), -1) << "after 0";
}

// gtest applies this to the whole suite, so the test defined after it runs with both parameters as
// well.
INSTANTIATE_TEST_SUITE_P(OwnAndCopy, TreeViewBuiltins, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Own" : "WinesCopy"; });

// The window layer's tree-view notifications: the Delete key deletes the current item only with
// the deletion switch (field 30) on; an edited label the script does not refuse is the item's.
TEST_P(TreeViewBuiltins, TheDeleteKeyNeedsTheSwitchAndAnEditedLabelIsKept)
{
    auto text_of = [](HWND w, HTREEITEM item) {
        char text[32] = "";
        TVITEMA got = {};
        got.mask = TVIF_TEXT | TVIF_HANDLE;
        got.hItem = item;
        got.pszText = text;
        got.cchTextMax = sizeof text;
        SendMessageA(w, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&got));
        return std::string(text);
    };
    // Each round opens its own window, as the switch is given when the control is made. The
    // current item is "b", so "a" remains as the first root whether or not the key deletes, and
    // the label step below works on it in both rounds.
    for (const bool on : {false, true}) {
        OB_RTINST* tree = open_one({0, 16553, 10, 10, 300, 200, 10, 24, 0, nullptr, {{30, on ? 1 : 0}}});
        HWND w = hwnd_of(tree);
        last(tree, 0, "a");
        last(tree, 0, "b");
        ASSERT_EQ(number(fnTVSelectItem, tree, {long_(2)}), 1);
        NMTVKEYDOWN key = {};
        key.hdr.hwndFrom = w;
        key.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(w));
        key.hdr.code = TVN_KEYDOWN;
        key.wVKey = VK_DELETE;
        // Sent to the parent, where a control sends its notifications. SendMessage returns once
        // the message has been handled, so the count can be read at once.
        SendMessageA(GetParent(w), WM_NOTIFY, key.hdr.idFrom, reinterpret_cast<LPARAM>(&key));
        EXPECT_EQ(SendMessageA(w, TVM_GETCOUNT, 0, 0), on ? 1 : 2) << on;
        char edited[] = "renamed";
        NMTVDISPINFOA info = {};
        info.hdr.hwndFrom = w;
        info.hdr.idFrom = key.hdr.idFrom;
        info.hdr.code = TVN_ENDLABELEDITA;
        info.item.hItem = first_root(w);
        // A null text would mean that the edit was cancelled. No edit is open in the control, so
        // the new label can only get there through the handling of this notification.
        info.item.pszText = edited;
        SendMessageA(GetParent(w), WM_NOTIFY, info.hdr.idFrom, reinterpret_cast<LPARAM>(&info));
        EXPECT_EQ(text_of(w, first_root(w)), "renamed");
        DestroyWindow(GetParent(w));
    }
}

}  // namespace
}  // namespace controlstest
