// The keyboard language switch among the layouts the system has loaded: English for a left-to-right
// control, Hebrew before Arabic for a right-to-left one, and nothing changed when no such layout
// is loaded (the test prefix loads only its own locale's).
#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

#include "foundation/foundation.h"

namespace {

WORD language_of(HKL layout) { return PRIMARYLANGID(LOWORD(reinterpret_cast<UINT_PTR>(layout))); }

std::vector<WORD> loaded_languages()
{
    HKL layouts[64];
    const int count = GetKeyboardLayoutList(64, layouts);
    std::vector<WORD> languages;
    for (int i = 0; i < count; ++i)
        languages.push_back(language_of(layouts[i]));
    return languages;
}

bool loaded(WORD language)
{
    for (WORD l : loaded_languages())
        if (l == language)
            return true;
    return false;
}

TEST(KeyboardLanguage, SwitchesOnlyToALoadedLayoutOfTheDirection)
{
    const HKL before = GetKeyboardLayout(0);
    const bool hebrew = loaded(LANG_HEBREW), arabic = loaded(LANG_ARABIC), english = loaded(LANG_ENGLISH);

    EXPECT_EQ(shSetKeyboardLanguage(2, 0), hebrew || arabic ? 1 : 0);
    if (hebrew) {
        EXPECT_EQ(language_of(GetKeyboardLayout(0)), LANG_HEBREW) << "Hebrew before Arabic";
    } else if (arabic) {
        EXPECT_EQ(language_of(GetKeyboardLayout(0)), LANG_ARABIC);
    } else {
        EXPECT_EQ(GetKeyboardLayout(0), before) << "no right-to-left layout: nothing changes";
    }

    for (long direction : {1L, 0L, 7L}) {  // every direction but 2 is left to right
        EXPECT_EQ(shSetKeyboardLanguage(direction, 0), english ? 1 : 0) << direction;
        if (english) {
            EXPECT_EQ(language_of(GetKeyboardLayout(0)), LANG_ENGLISH) << direction;
        }
    }
    ActivateKeyboardLayout(before, 0);
}

}  // namespace
