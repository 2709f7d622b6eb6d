// The input method helpers over the input method manager; the input context of a window is taken
// and released within each call. The keyboard language switch chooses among the loaded layouts.
#include "foundation/foundation.h"

#include <imm.h>

namespace {

// These alias the manager's own bits, so the static_assert below ties them to the numbers
// documented for the modes: full-shape katakana, for example, is 1 + 2 + 8 = 0x0B.
constexpr DWORD kNative = IME_CMODE_NATIVE, kKatakana = IME_CMODE_KATAKANA, kFullShape = IME_CMODE_FULLSHAPE;
constexpr DWORD kRoman = 0x40;  // the fourth flag the modes 10 and 11 carry
static_assert(kNative == 1 && kKatakana == 2 && kFullShape == 8, "conversion flags");
// The bits a mode owns, 0x4B together. SetIMEModeToIMM clears exactly these before it sets new
// ones, so a flag added to the table below must be added here too or it would never be cleared
// again.
constexpr DWORD kModeFlags = kNative | kKatakana | kFullShape | kRoman;
constexpr WORD kKoreanLanguage = 0x12;  // LANG_KOREAN

// The conversion flags the modes 4 to 11 set (of kModeFlags).
constexpr DWORD kFlagsOfMode[] = {
    kNative | kFullShape,             // 4
    kNative | kKatakana | kFullShape, // 5
    kNative | kKatakana,              // 6
    kFullShape,                       // 7
    0,                                // 8
    kNative,                          // 9
    kNative | kRoman,                 // 10
    kNative | kFullShape | kRoman,    // 11
};

// Holds a window's input context for one scope. A null window gives a null imc, which callers test
// before use; the destructor gives back only what was obtained. A copy would release the context
// twice, so keep it a local.
struct Context {
    explicit Context(HWND w) : window(w), imc(w ? ImmGetContext(w) : nullptr) {}
    ~Context()
    {
        if (imc)
            ImmReleaseContext(window, imc);
    }
    HWND window;
    HIMC imc;
};

constexpr WORD kRightToLeft = 2;
constexpr WORD kHebrew = 0x0D, kArabic = 0x01, kEnglish = 0x09;  // LANG_HEBREW, LANG_ARABIC, LANG_ENGLISH
constexpr int kMaxLayouts = 64;

// The low word of a layout handle is its language identifier; dropping the sublanguage lets any
// regional variant match, so 0x0409 and 0x0809 both give 0x09.
WORD language_of(HKL layout) { return PRIMARYLANGID(LOWORD(reinterpret_cast<UINT_PTR>(layout))); }

}  // namespace

extern "C" {

long QWAPI shSetKeyboardLanguage(long direction, long)
{
    const WORD right_to_left[] = {kHebrew, kArabic};
    const WORD left_to_right[] = {kEnglish};
    const WORD* wanted = direction == kRightToLeft ? right_to_left : left_to_right;
    const int count = direction == kRightToLeft ? 2 : 1;
    const WORD current = language_of(GetKeyboardLayout(0));
    for (int k = 0; k < count; ++k)
        if (current == wanted[k])
            return 1;
    HKL layouts[kMaxLayouts];
    const int loaded = GetKeyboardLayoutList(kMaxLayouts, layouts);
    // The language is the outer loop, so a Hebrew layout wins over an Arabic one wherever they
    // stand in the list. A layout that refuses activation is passed over and the search goes on.
    for (int k = 0; k < count; ++k)
        for (int i = 0; i < loaded; ++i)
            if (language_of(layouts[i]) == wanted[k] && ActivateKeyboardLayout(layouts[i], 0))
                return language_of(GetKeyboardLayout(0)) == wanted[k] ? 1 : 0;
    return 0;
}

long QWAPI GetIMEModeFromIMM(HWND window)
{
    Context c(window);
    if (!c.imc)
        return 3;
    if (!ImmGetOpenStatus(c.imc))
        return 2;
    DWORD conversion = 0, sentence = 0;
    ImmGetConversionStatus(c.imc, &conversion, &sentence);
    const bool full = (conversion & kFullShape) != 0;
    // Katakana is tested before 0x40, so a conversion holding both reads as 5 or 6, not 10 or 11.
    if (conversion & kNative) {
        if (conversion & kKatakana)
            return full ? 5 : 6;
        if (conversion & kRoman)
            return full ? 11 : 10;
        return full ? 4 : 9;
    }
    return full ? 7 : 8;
}

long QWAPI SetIMEModeToIMM(HWND window, long mode)
{
    Context c(window);
    if (!c.imc)
        return 0;
    // Stays TRUE when no manager call is needed, as for mode 1 on an IME that is already open.
    BOOL ok = TRUE;
    if (mode == 1 || (mode >= 4 && mode <= 11)) {
        if (!ImmGetOpenStatus(c.imc))
            ok = ImmSetOpenStatus(c.imc, TRUE);
    } else if (mode == 2 || mode == 3) {
        if (PRIMARYLANGID(LOWORD(reinterpret_cast<UINT_PTR>(GetKeyboardLayout(0)))) == kKoreanLanguage)
            ImmSimulateHotKey(window, IME_KHOTKEY_ENGLISH);
        ok = ImmSetOpenStatus(c.imc, FALSE);
    }
    if (mode >= 4 && mode <= 11) {
        DWORD conversion = 0, sentence = 0;
        ImmGetConversionStatus(c.imc, &conversion, &sentence);
        // Bits outside the mask survive: 0x119 with mode 9 becomes 0x110, then 0x111.
        conversion = (conversion & ~kModeFlags) | kFlagsOfMode[mode - 4];
        ok = ImmSetConversionStatus(c.imc, conversion, sentence);
    }
    return ok ? 1 : 0;
}

long QWAPI GetComposionString(HWND window, char* buffer, long length)
{
    Context c(window);
    if (!c.imc)
        return 0;
    return ImmGetCompositionStringA(c.imc, GCS_RESULTREADSTR, buffer, static_cast<DWORD>(length > 0 ? length : 0));
}

}  // extern "C"
