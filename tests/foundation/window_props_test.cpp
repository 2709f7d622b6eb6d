// The record a dialog keeps under "shPROP" and the exact-text lookups in list and combo boxes.
#include <gtest/gtest.h>

#include <windows.h>

#include "foundation/foundation.h"

namespace {

TEST(WindowProps, ARecordIsKeptUntilNcDestroyAndReplacedInItsBlock)
{
    HWND w = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    int first = 1, second = 2;
    EXPECT_EQ(shPropGet(w), nullptr);
    EXPECT_EQ(shPropRelease(w, WM_PAINT), 0) << "no property yet";
    EXPECT_EQ(shPropSet(w, &first), &first);
    HANDLE block = GetPropA(w, "shPROP");
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(shPropGet(w), &first);
    EXPECT_EQ(shPropRelease(w, WM_PAINT), 1);
    shPropSet(w, &second);
    EXPECT_EQ(GetPropA(w, "shPROP"), block) << "one block per window";
    EXPECT_EQ(shPropGet(w), &second);
    EXPECT_EQ(shPropRelease(w, WM_NCDESTROY), 1);
    EXPECT_EQ(GetPropA(w, "shPROP"), nullptr);
    EXPECT_EQ(shPropGet(w), nullptr);
    DestroyWindow(w);
}

TEST(WindowProps, ExactTextsAreFoundInListsAndCombosWithoutCase)
{
    HWND list = CreateWindowExA(0, "LISTBOX", "", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    HWND combo =
        CreateWindowExA(0, "COMBOBOX", "", WS_POPUP | CBS_DROPDOWNLIST, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    for (const char* text : {"Arial", "Arial Black", "Courier"}) {
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
    struct Case {
        const char* text;
        int index;
    } const cases[] = {{"Arial Black", 1}, {"arial", 0}, {"Ari", -1}, {"Courier New", -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(shIsStringInListBox(list, c.text, 0, 0), c.index) << c.text;
        EXPECT_EQ(shIsStringInDDLB(combo, c.text, 0, 0), c.index) << c.text;
    }
    EXPECT_EQ(shIsStringInListBox(nullptr, "Arial", 0, 0), -1);
    DestroyWindow(list);
    DestroyWindow(combo);
}

}  // namespace
