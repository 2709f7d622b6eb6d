// The drop-down list built-ins on drop-down lists with and without an edit part: items, the
// selection that clears into the object's text, the edit part's selection with clear and
// replace, the edit child found by its class, and the horizontal extent from the widest item.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "tests/builtins_controls/control_fixture.h"

namespace controlstest {
namespace {

// The text field must match the one that drop_down() puts in the shape, since field_text reads the
// selection's text through it.
constexpr unsigned long kEditField = 26, kSortedField = 29, kHScrollField = 31, kTextField = 25;

class DropDownBuiltins : public ControlTest {
protected:
    // The items are added by window message, not through fnCOMBOAddItem, so these tests do not
    // depend on that built-in.
    OB_RTINST* filled(const std::vector<std::string>& items, ControlTest::Fields fields = {})
    {
        OB_RTINST* combo = open_one(drop_down(std::move(fields)));
        for (const std::string& item : items)
            SendMessageA(hwnd_of(combo), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
        return combo;
    }
    static std::string window_text(HWND window)
    {
        char text[256] = {};
        GetWindowTextA(window, text, sizeof text);
        return text;
    }
};

TEST_F(DropDownBuiltins, ItemsAreFoundInsertedAndDeletedFromOne)
{
    OB_RTINST* combo = open_one(drop_down({{kSortedField, 1}}));
    // The rows build on each other. Sorting gives apple, banana, so "b" is found at 2; "aaa" stays
    // at 3 where it was inserted, despite the sorting. Deleting item 1 answers the 2 items left,
    // banana and aaa, which is why "ban" is then item 1.
    expect_answers(combo, {
        {"AddItem banana", fnCOMBOAddItem, {str("banana")}, 1},
        {"AddItem apple sorts", fnCOMBOAddItem, {str("apple")}, 1},
        {"FindItem b", fnCOMBOFindItem, {str("b"), int_(0)}, 2},
        {"FindItem x", fnCOMBOFindItem, {str("x"), int_(0)}, -1},
        {"InsertItem at 3 of a sorted list", fnCOMBOInsertItem, {str("aaa"), int_(3)}, 3},
        {"TotalItems", fnCOMBOTotalItems, {}, 3},
        {"DeleteItem 1 of three", fnCOMBODeleteItem, {int_(1)}, 2},
        {"DeleteItem 9", fnCOMBODeleteItem, {int_(9)}, -1},
        {"SelectItem ban", fnCOMBOSelectItem, {str("ban"), int_(0)}, 1},
        {"SelectItem 2", fnCOMBOSelectItem, {int_(2)}, 2},
    });
    EXPECT_EQ(combo_items(hwnd_of(combo)), (std::vector<std::string>{"banana", "aaa"}));
    EXPECT_EQ(text(fnCOMBOText, combo, {int_(2)}), "aaa");
    // Past the last item the answer is an empty string, not null, which text() checks.
    EXPECT_EQ(text(fnCOMBOText, combo, {int_(7)}), "");
    EXPECT_EQ(number(fnCOMBOReset, combo), 1);
    EXPECT_EQ(number(fnCOMBOTotalItems, combo), 0);
}

TEST_F(DropDownBuiltins, SelectingNothingStoresTheEmptyTextAndWithoutAnEditPartTheSelectionFunctionsRefuse)
{
    OB_RTINST* combo = filled({"apple", "banana"});
    EXPECT_EQ(number(fnCOMBOSelectItem, combo, {int_(2)}), 2);
    EXPECT_EQ(number(fnCOMBOSelectItem, combo, {int_(0)}), 0);
    EXPECT_EQ(SendMessageA(hwnd_of(combo), CB_GETCURSEL, 0, 0), CB_ERR) << "the selection cleared";
    EXPECT_EQ(field_text(combo, kTextField), "");
    // A text that is not found answers 0 here, while FindItem answers -1 for the same case.
    EXPECT_EQ(number(fnCOMBOSelectItem, combo, {str("zzz"), int_(0)}), 0);
    for (Builtin b : {fnCOMBOClear, fnCOMBOCopy, fnCOMBOCut, fnCOMBOPaste, fnCOMBOPosition, fnCOMBOSelectedLength,
                      fnCOMBOSelectedStart})
        EXPECT_EQ(number(b, combo), -1);
    EXPECT_EQ(number(fnCOMBOSelectText, combo, {int_(1), int_(2)}), -1);
    EXPECT_EQ(number(fnCOMBOReplaceText, combo, {str("x")}), -1);
    // The one refusal without a -1: a string result has to stay a string, so it is empty.
    EXPECT_EQ(text(fnCOMBOSelectedText, combo), "");
}

TEST_F(DropDownBuiltins, TheEditPartsSelectionIsReadClearedAndReplaced)
{
    OB_RTINST* combo = filled({"apple"}, {{kEditField, 1}});
    HWND edit = FN_FindChildByClass(hwnd_of(combo), "EDIT");
    ASSERT_NE(edit, nullptr) << "found without regard to case";
    EXPECT_EQ(FN_FindChildByClass(hwnd_of(combo), "listbox"), nullptr);
    SetWindowTextA(edit, "hello");
    // Start 2 and length 3 cover the second to fourth characters of "hello", which are "ell".
    // Positions count from 1, so the position and start read back as 2.
    EXPECT_EQ(number(fnCOMBOSelectText, combo, {int_(2), int_(3)}), 3);
    EXPECT_EQ(number(fnCOMBOPosition, combo), 2);
    EXPECT_EQ(number(fnCOMBOSelectedStart, combo), 2);
    EXPECT_EQ(number(fnCOMBOSelectedLength, combo), 3);
    EXPECT_EQ(text(fnCOMBOSelectedText, combo), "ell");
    EXPECT_EQ(number(fnCOMBOClear, combo), 3);
    EXPECT_EQ(window_text(edit), "ho");
    EXPECT_EQ(number(fnCOMBOClear, combo), 0) << "nothing selected";

    // The edits above may have set the modified flag. Clearing it lets the last check show that
    // ReplaceText itself sets it.
    SendMessageA(edit, EM_SETMODIFY, FALSE, 0);
    // Nothing is selected after the clear, so the text goes in at the caret, between "h" and "o",
    // and the answer is the 3 characters inserted.
    EXPECT_EQ(number(fnCOMBOReplaceText, combo, {str("XYZ")}), 3);
    EXPECT_EQ(window_text(edit), "hXYZo");
    EXPECT_NE(SendMessageA(edit, EM_GETMODIFY, 0, 0), 0);
}

TEST_F(DropDownBuiltins, TheExtentIsTheWidestItemInTheControlsFontPlusTwo)
{
    const std::vector<std::string> items = {"short", "a rather longer item text", "mid size"};
    OB_RTINST* combo = filled(items, {{kHScrollField, 1}});
    HWND window = hwnd_of(combo);
    HDC dc = GetDC(window);
    // A fresh device context has the system font, whose widths would not match the control's. The
    // old font is put back before the context is released.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(window, WM_GETFONT, 0, 0)));
    long widest = 0;
    for (const std::string& item : items) {
        SIZE size = {};
        GetTextExtentPoint32A(dc, item.c_str(), static_cast<int>(item.size()), &size);
        widest = std::max(widest, size.cx);
    }
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    // Called directly on the control's record, after all items are in, because the extent is
    // worked out from the items present. A widest item of 120 pixels must give 122.
    FN_ComboSetExtent(s, FN_CtlFromHwnd(window));
    EXPECT_EQ(SendMessageA(window, CB_GETHORIZONTALEXTENT, 0, 0), widest + 2);
}

}  // namespace
}  // namespace controlstest
