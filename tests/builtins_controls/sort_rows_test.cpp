// The sort properties of list and tree views assigned on live controls: the list view's sort
// type (field 47) sorts its items at once, by label in either direction, and 0 leaves the order
// alone; the tree view's (field 41) sorts every level of the tree.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <string>
#include <vector>

#include "tests/builtins_controls/control_fixture.h"

namespace controlstest {
namespace {

constexpr unsigned long kListSortField = 47, kListViewField = 48, kTreeSortField = 41;

// Run on Wine's copies of the list and tree views and on the platform's own.
class SortRows : public BothImplementations {
protected:
    // FN_FieldUpdate is given the field's number and not its value, so the value has to be stored
    // first. The tests read the order straight after this returns, with no message loop run
    // between.
    void assign(OB_RTINST* control, unsigned long field, long value)
    {
        set(control, field, value);
        FN_FieldUpdate(s, control, field, 0);
    }
    // Asks the window itself through messages, so the result is the order the control holds. A
    // label longer than 63 characters would come back cut to fit the buffer.
    static std::vector<std::string> list_labels(HWND list)
    {
        std::vector<std::string> all;
        const int count = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
        for (int k = 0; k < count; ++k) {
            char text[64] = {};
            LVITEMA item = {};
            item.pszText = text;
            item.cchTextMax = sizeof text;
            SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(k), reinterpret_cast<LPARAM>(&item));
            all.push_back(text);
        }
        return all;
    }
    long tree_last(OB_RTINST* tree, long parent, const char* label)
    {
        return number(fnTVInsertItemLast, tree, {long_(parent), str(label), int_(0)});
    }
    // Navigation code 4 finds the first child and code 1 the next sibling. A find with no result
    // answers -1, which ends the loop, so an item without children gives an empty list.
    std::vector<long> children(OB_RTINST* tree, long parent)
    {
        std::vector<long> order;
        for (long h = number(fnTVFindItem, tree, {int_(4), long_(parent)}); h > 0;
             h = number(fnTVFindItem, tree, {int_(1), long_(h)}))
            order.push_back(h);
        return order;
    }
};

TEST_P(SortRows, AListViewsSortTypeSortsItsItemsAtOnce)
{
    OB_RTINST* list = open_one({0, 16534, 10, 10, 300, 200, 10, 24, 0, nullptr, {{kListViewField, 1}}});
    HWND w = hwnd_of(list);
    EXPECT_EQ(number(fnLVAddColumn, list, {str("c1"), int_(0), int_(60)}), 1);
    for (const char* label : {"pear", "Apple", "fig"})
        number(fnLVAddItem, list, {str(label), int_(0)});
    ASSERT_EQ(list_labels(w), (std::vector<std::string>{"pear", "Apple", "fig"}));
    assign(list, kListSortField, 1);
    EXPECT_EQ(list_labels(w), (std::vector<std::string>{"Apple", "fig", "pear"})) << "ascending, any case";
    assign(list, kListSortField, 2);
    EXPECT_EQ(list_labels(w), (std::vector<std::string>{"pear", "fig", "Apple"})) << "descending";
    // The rows stay in the descending order of the step before. Were type 2 still in force, "kiwi"
    // would stand between "pear" and "fig" and not at the end.
    assign(list, kListSortField, 0);
    number(fnLVAddItem, list, {str("kiwi"), int_(0)});
    EXPECT_EQ(list_labels(w), (std::vector<std::string>{"pear", "fig", "Apple", "kiwi"})) << "no sort: added last";
}

TEST_P(SortRows, ATreeViewsSortTypeSortsEveryLevel)
{
    OB_RTINST* tree = open_one({0, 16553, 10, 10, 300, 200, 10, 24, 0, nullptr, {}});
    const long top = tree_last(tree, 0, "top");
    // Declarators are evaluated from left to right, so the children go in as c, A, b, an order
    // that neither sort direction gives.
    const long c = tree_last(tree, top, "c"), a = tree_last(tree, top, "A"), b = tree_last(tree, top, "b");
    // These go under b, so the deeper level is sorted while its parent changes places too.
    const long z = tree_last(tree, b, "z"), y = tree_last(tree, b, "y");
    assign(tree, kTreeSortField, 1);
    EXPECT_EQ(children(tree, top), (std::vector<long>{a, b, c}));
    EXPECT_EQ(children(tree, b), (std::vector<long>{y, z})) << "a deeper level";
    assign(tree, kTreeSortField, 2);
    EXPECT_EQ(children(tree, top), (std::vector<long>{c, b, a}));
    EXPECT_EQ(children(tree, b), (std::vector<long>{z, y}));
}

// The lambda's answer ends the test's name, as in SortRows.ATreeViewsSortTypeSortsEveryLevel/Own;
// gtest needs it to differ for each parameter.
INSTANTIATE_TEST_SUITE_P(OwnAndCopy, SortRows, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Own" : "Copy"; });

}  // namespace
}  // namespace controlstest
