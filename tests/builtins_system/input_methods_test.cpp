// The input method built-ins and helpers, and GetEnvironment into an object of the test: the
// modes through the input method manager of Wine, the control records that choose the IME field,
// and the environment fields against the platform's own answers.
#include "tests/builtins_system/system_fixture.h"

#include <imm.h>

#include "tests/support/test_instance.h"

namespace qwt {
namespace {

class InputMethods : public SystemBuiltins {};

long handle_of(HWND w) { return static_cast<long>(reinterpret_cast<LONG_PTR>(w)); }

TEST_F(InputMethods, ModesThroughTheInputMethodManager)
{
    TestWindow window;
    HIMC own = ImmGetContext(window.hwnd);
    if (!own)
        GTEST_SKIP() << "no input context on this system";
    ImmReleaseContext(window.hwnd, own);
    for (long mode : {2L, 4L, 5L, 6L, 7L, 8L, 9L, 10L, 11L}) {
        EXPECT_EQ(SetIMEModeToIMM(window.hwnd, mode), 1) << mode;
        EXPECT_EQ(GetIMEModeFromIMM(window.hwnd), mode) << mode;
        EXPECT_EQ(as_int(call(fnIMEGetMode, {long_(handle_of(window.hwnd))})), mode);
    }
    char reading[16];
    EXPECT_EQ(GetComposionString(window.hwnd, reading, sizeof reading), 0) << "no composition";
    EXPECT_EQ(text(call(fnIMEGetCompositionText, {long_(handle_of(window.hwnd))})), "");

    HIMC removed = ImmAssociateContext(window.hwnd, nullptr);
    EXPECT_EQ(GetIMEModeFromIMM(window.hwnd), 3) << "no input context";
    EXPECT_EQ(SetIMEModeToIMM(window.hwnd, 4), 0);
    ImmAssociateContext(window.hwnd, removed);
    EXPECT_EQ(as_int(call(fnIMEGetMode, {null_of(OT_TYPE_LONG)})), -1);
}

TEST_F(InputMethods, SetModeStoresInTheFieldOfTheClass)
{
    TestWindow window;
    TestInstance edit(nullptr, 40);
    TestInstance other(nullptr, 40);
    TestWindow other_window;
    ASSERT_NE(control(16523, window.hwnd, &edit), nullptr);
    ASSERT_NE(control(16400, other_window.hwnd, &other), nullptr);
    SetIMEModeToIMM(window.hwnd, 9);
    const long before = GetIMEModeFromIMM(window.hwnd);

    EXPECT_EQ(as_int(call(fnIMESetMode, {long_(handle_of(window.hwnd)), int_(12)})), -1);
    EXPECT_TRUE(edit.fields[12].flags & OT_FLAG_NULL) << "nothing stored";
    EXPECT_EQ(as_int(call(fnIMESetMode, {long_(handle_of(window.hwnd)), int_(0)})), before);
    EXPECT_EQ(static_cast<short>(edit.fields[12].data), 0);
    EXPECT_EQ(GetIMEModeFromIMM(window.hwnd), before) << "mode 0 is never applied";
    EXPECT_EQ(as_int(call(fnIMESetMode, {long_(handle_of(window.hwnd)), int_(4)})), before);
    EXPECT_EQ(static_cast<short>(edit.fields[12].data), 4);

    TestWindow bare;
    EXPECT_EQ(as_int(call(fnIMESetMode, {long_(handle_of(bare.hwnd)), int_(4)})), -1) << "no control record";

    // The property routines on the control's object.
    EXPECT_EQ(as_int(call_builtin(s(), fnSetIMEModeProp, {int_(0)}, &edit)), 1);
    EXPECT_EQ(static_cast<short>(edit.fields[12].data), 0);
    EXPECT_EQ(as_int(call_builtin(s(), fnSetIMEModeProp, {int_(13)}, &edit)), 0) << "outside 0 to 11";
    EXPECT_EQ(as_int(call_builtin(s(), fnSetIMEModeProp, {int_(7)}, &edit)), 1);
    EXPECT_EQ(as_int(call_builtin(s(), fnGetIMEModeProp, {}, &edit)), 7);
    EXPECT_EQ(as_int(call_builtin(s(), fnGetIMEModeProp, {}, &other)), 1) << "a class without the field";

    TestInstance grid(nullptr, 40);
    TestWindow grid_window;
    ASSERT_NE(control(16547, grid_window.hwnd, &grid), nullptr);
    EXPECT_EQ(as_int(call_builtin(s(), fnSetIMEModeProp, {int_(0)}, &grid)), 1);
    grid.fields[37].data = 6;
    grid.fields[37].flags = OT_FLAGS_INLINE16;
    EXPECT_EQ(as_int(call_builtin(s(), fnGetIMEModeProp, {}, &grid)), 6) << "field 37";
}

// The keyboard's direction under the process's locale: Wine gives a process one layout, English
// under the usual locale, Hebrew (040d) under he_IL.UTF-8 and Arabic (0401) under ar_SA.UTF-8
// (the entries builtins_system_he and builtins_system_ar). The direction already in effect answers
// 1 at once; the other finds no layout of its languages and answers 0, the layout unchanged.
TEST(KeyboardLanguage, BothDirectionsUnderTheProcessLayout)
{
    const struct {
        UINT code_page;
        WORD language;
        long right_to_left, left_to_right;
    } kLocales[] = {
        {1252, LANG_ENGLISH, 0, 1},
        {1255, LANG_HEBREW, 1, 0},
        {1256, LANG_ARABIC, 1, 0},
    };
    for (const auto& l : kLocales) {
        if (l.code_page != GetACP())
            continue;
        const HKL before = GetKeyboardLayout(0);
        ASSERT_EQ(PRIMARYLANGID(LOWORD(reinterpret_cast<UINT_PTR>(before))), l.language);
        EXPECT_EQ(shSetKeyboardLanguage(2, 0), l.right_to_left);
        EXPECT_EQ(GetKeyboardLayout(0), before);
        EXPECT_EQ(shSetKeyboardLanguage(1, 0), l.left_to_right);
        EXPECT_EQ(GetKeyboardLayout(0), before);
        return;
    }
    GTEST_SKIP() << "no case for code page " << GetACP();
}

// Closing the IME under the Korean layout (ko_KR.UTF-8: layout e0010412, the entry
// builtins_system_ko) goes through the Korean English hot key first; the IME ends closed.
TEST_F(InputMethods, KoreanLayoutClosesWithTheEnglishHotKey)
{
    if (PRIMARYLANGID(LOWORD(reinterpret_cast<UINT_PTR>(GetKeyboardLayout(0)))) != LANG_KOREAN)
        GTEST_SKIP() << "the keyboard layout is not Korean in this run";
    TestWindow window;
    HIMC own = ImmGetContext(window.hwnd);
    ASSERT_NE(own, nullptr) << "the Korean layout has an input context";
    ImmReleaseContext(window.hwnd, own);
    for (long mode : {2L, 3L}) {
        ASSERT_EQ(SetIMEModeToIMM(window.hwnd, 1), 1) << "opened first";
        EXPECT_EQ(SetIMEModeToIMM(window.hwnd, mode), 1) << mode;
        HIMC imc = ImmGetContext(window.hwnd);
        EXPECT_FALSE(ImmGetOpenStatus(imc)) << mode;
        ImmReleaseContext(window.hwnd, imc);
        EXPECT_EQ(GetIMEModeFromIMM(window.hwnd), 2) << "closed";
    }
}

TEST_F(InputMethods, GetEnvironmentFillsTheFields)
{
    TestInstance env(nullptr, 17);
    auto variable_of_env = variable({word_of(&env), OT_FLAGS_APART, 0x4200});
    EXPECT_EQ(as_int(call(fnGetEnvironment, {by_ref(*variable_of_env)})), 1);
    auto field = [&](int i) { return static_cast<long>(env.fields[i].data); };
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof version;
    GetVersionExA(&version);
    HDC screen = GetDC(nullptr);
    const int bits = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(field(0), 1);
    EXPECT_EQ(field(1), 9);
    EXPECT_EQ(field(2), 0);
    EXPECT_EQ(field(3), 1);
    EXPECT_EQ(field(4), 7204);
    EXPECT_EQ(field(5), version.dwPlatformId == VER_PLATFORM_WIN32_NT ? 1 : 0);
    EXPECT_EQ(field(6), LOBYTE(LOWORD(GetVersion())));
    EXPECT_EQ(field(7), HIBYTE(LOWORD(GetVersion())));
    EXPECT_EQ(field(11), 0);
    EXPECT_EQ(field(12), GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(field(13), GetSystemMetrics(SM_CYSCREEN));
    EXPECT_EQ(static_cast<unsigned long>(field(14)), 1ul << (bits % 32));
    EXPECT_EQ(field(15), 9) << "English";
    rec()->run_flags |= FN_RUN_FROM_EXECUTABLE;
    call(fnGetEnvironment, {by_ref(*variable_of_env)});
    EXPECT_EQ(field(0), 0);
}

}  // namespace
}  // namespace qwt
