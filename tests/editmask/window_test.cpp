// The "QWEDIT90" window under Wine: key sequences typed with WM_CHAR and WM_KEYDOWN against the
// text and value expected, paste, autoskip with its notification, spin at the ends of its range
// and held down, the code table, the creation record, the locale, and windows of other classes.
#include "tests/editmask/editmask_fixture.h"
#include "tests/support/message_recorder.h"

#include <string>
#include <vector>

using editmask_test::EditMask;

namespace {

constexpr char kParentClass[] = "QwEditMaskTestParent";
constexpr int kEditId = 7;

LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_COMMAND && LOWORD(wparam) == kEditId && HIWORD(wparam) == QWE_EN_AUTOSKIP)
        qwt::RecordEvent("edit", "autoskip");
    return DefWindowProcA(window, message, wparam, lparam);
}

class EditMaskWindow : public EditMask {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(QWE_RegisterClasses(GetModuleHandleA(nullptr)), 1);
        WNDCLASSA wc = {};
        wc.lpfnWndProc = ParentProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = kParentClass;
        RegisterClassA(&wc);
    }
    static void TearDownTestSuite() { QWE_UnregisterClasses(GetModuleHandleA(nullptr)); }

    void SetUp() override {
        EditMask::SetUp();
        parent = CreateWindowExA(0, kParentClass, "", WS_OVERLAPPEDWINDOW, 0, 0, 300, 100, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(parent, nullptr);
    }
    void TearDown() override {
        DestroyWindow(parent);
        EditMask::TearDown();
    }

    HWND edit(QWE_CREATE_RECORD* r) {
        return CreateWindowExA(0, QWE_CLASS_NAME, "", WS_CHILD | WS_VISIBLE, 0, 0, 200, 24, parent,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(kEditId)), GetModuleHandleA(nullptr), r);
    }

    static std::string shown(HWND w) {
        char text[256];
        GetWindowTextA(w, text, sizeof text);
        return text;
    }

    // Types keys: characters as WM_CHAR; {BS} {DEL} {HOME} {END} {LEFT} {RIGHT} {UP} {DOWN} {^V};
    // {KILL} is the focus leaving.
    static void type(HWND w, const std::string& keys) {
        static const struct { const char* name; UINT message; WPARAM key; } kKeys[] = {
            {"BS", WM_CHAR, VK_BACK}, {"DEL", WM_KEYDOWN, VK_DELETE}, {"HOME", WM_KEYDOWN, VK_HOME},
            {"END", WM_KEYDOWN, VK_END}, {"LEFT", WM_KEYDOWN, VK_LEFT}, {"RIGHT", WM_KEYDOWN, VK_RIGHT},
            {"UP", WM_KEYDOWN, VK_UP}, {"DOWN", WM_KEYDOWN, VK_DOWN}, {"^V", WM_CHAR, 0x16},
            {"KILL", WM_KILLFOCUS, 0},
        };
        for (size_t i = 0; i < keys.size(); ++i) {
            if (keys[i] == '{') {
                size_t close = keys.find('}', i);
                std::string name = keys.substr(i + 1, close - i - 1);
                for (const auto& k : kKeys)
                    if (name == k.name)
                        SendMessageA(w, k.message, k.key, 1);
                i = close;
                continue;
            }
            SendMessageA(w, WM_CHAR, static_cast<unsigned char>(keys[i]), 1);
        }
    }

    HWND parent = nullptr;
};

struct KeyCase {
    const char* mask;
    int kind;
    unsigned long options;
    const char* initial;
    const char* spin_range;
    const char* code_table;
    const char* keys;
    const char* text;   // shown afterwards
    const char* value;  // QWE_FmtGetData: text, or date record as in the fixture
};

const KeyCase kKeyCases[] = {
    // refused characters, literals stepped over
    {"(###) ###-####", 1, 0, nullptr, nullptr, nullptr, "555123", "(555) 123-    ", "(555) 123-"},
    {"##-##", 1, 0, nullptr, nullptr, nullptr, "1a2b", "12-  ", "12-"},
    {"##/##", 1, 0, nullptr, nullptr, nullptr, "12/34", "12/34", "12/34"},
    {"!!!", 1, 0, nullptr, nullptr, nullptr, "abc", "ABC", "ABC"},
    {"aa", 1, 0, nullptr, nullptr, nullptr, "-x9", "x9", "x9"},
    {"###", 1, 0, nullptr, nullptr, nullptr, "1234", "123", "123"},
    // Backspace and Delete clear positions without shifting the literals
    {"##-##", 1, 0, nullptr, nullptr, nullptr, "123{BS}{BS}", "1 -  ", "1 -"},
    {"##-##", 1, 0, nullptr, nullptr, nullptr, "1234{HOME}{DEL}", " 2-34", " 2-34"},
    {"##-##", 1, 0, nullptr, nullptr, nullptr, "{BS}{BS}", "  -  ", "<null>"},
    // dates and times typed digit by digit
    {"mm/dd/yyyy", 3, 0, nullptr, nullptr, nullptr, "02032001", "02/03/2001", "2001-02-03 -"},
    {"mm/dd/yyyy", 3, 0, nullptr, nullptr, nullptr, "0203", "02/03/    ", "<null>"},
    {"hh:mm", 4, 0, nullptr, nullptr, nullptr, "0930", "09:30", "- 09:30:00.000000"},
    {"hh:mm AM/PM", 4, 0, nullptr, nullptr, nullptr, "0930x p", "09:30 PM", "- 21:30:00.000000"},
    // numbers: free-form digits, one sign and one decimal separator
    {"#,##0.00", 2, 0, nullptr, nullptr, nullptr, "12a34.5.6", "1234.56", "1234.56"},
    {"#,##0", 2, 0, nullptr, nullptr, nullptr, "1-2", "12", "12"},
    // spin: up and down arrows at the range's ends
    {"#,##0.00", 2, QWE_OPT_SPIN, "8", "0~t10", nullptr, "{UP}", "10.00", "10.00"},
    {"#,##0.00", 2, QWE_OPT_SPIN, "8", "0~t10", nullptr, "{UP}{UP}{DOWN}", "5.00", "5.00"},
    {"#,##0.00", 2, QWE_OPT_SPIN, "3", "0~t10", nullptr, "{DOWN}{DOWN}", "0.00", "0.00"},
    {"#,##0.00", 2, 0, "3", "0~t10", nullptr, "{UP}", "3.00", "3.00"},  // no spin, no step
    {"mm/dd/yyyy", 3, QWE_OPT_SPIN, "12/31/2000", nullptr, nullptr, "{HOME}{RIGHT}{RIGHT}{RIGHT}{UP}", "01/01/2001",
     "2001-01-01 -"},
    {"mm/dd/yyyy", 3, QWE_OPT_SPIN, "01/31/2000", nullptr, nullptr, "{HOME}{UP}", "02/29/2000", "2000-02-29 -"},
    {"mm/dd/yyyy", 3, QWE_OPT_SPIN, "01/31/2000", nullptr, nullptr, "{END}{DOWN}", "01/31/1999", "1999-01-31 -"},
    {"mm/dd/yyyy", 3, QWE_OPT_SPIN, "01/02/2001", "01/01/2001~t12/31/2001", nullptr,
     "{HOME}{RIGHT}{RIGHT}{RIGHT}{DOWN}{DOWN}", "01/01/2001", "2001-01-01 -"},
    // code table: its display texts in order, no further than its ends, the data value read
    {"0", 2, QWE_OPT_SPIN | QWE_OPT_CODE_TABLE, nullptr, nullptr, "ten~t10/twenty~t20/thirty~t30", "{UP}", "ten", "10"},
    {"0", 2, QWE_OPT_SPIN | QWE_OPT_CODE_TABLE, nullptr, nullptr, "ten~t10/twenty~t20/thirty~t30",
     "{UP}{UP}{UP}{UP}", "thirty", "30"},
    {"0", 2, QWE_OPT_SPIN | QWE_OPT_CODE_TABLE, "20", nullptr, "ten~t10/twenty~t20/thirty~t30", "{DOWN}{DOWN}",
     "ten", "10"},
    {"xxxxx", 1, QWE_OPT_SPIN | QWE_OPT_CODE_TABLE, nullptr, nullptr, "Red\tR/Green\tG/Blue\tB", "{UP}", "Red", "R"},
    {"xxxxx", 1, QWE_OPT_SPIN | QWE_OPT_CODE_TABLE, nullptr, nullptr, "Red\tR/Green\tG/Blue\tB", "{UP}{UP}", "Green",
     "G"},
    {"xxxxx", 1, QWE_OPT_SPIN | QWE_OPT_CODE_TABLE, nullptr, nullptr, "Red\tR/Green\tG/Blue\tB", "{UP}{UP}{UP}{UP}",
     "Blue", "B"},
    {"xxxxx", 1, QWE_OPT_SPIN | QWE_OPT_CODE_TABLE, "B", nullptr, "Red\tR/Green\tG/Blue\tB", "{DOWN}", "Green", "G"},
    // an entry without a tab is display and data; "//" is a slash
    {"xxxxx", 1, QWE_OPT_SPIN | QWE_OPT_CODE_TABLE, nullptr, nullptr, "Red\tR/Plain/a//b\tAB", "{UP}{UP}", "Plain",
     "Plain"},
    {"xxxxx", 1, QWE_OPT_SPIN | QWE_OPT_CODE_TABLE, nullptr, nullptr, "Red\tR/Plain/a//b\tAB", "{UP}{UP}{UP}", "a/b",
     "AB"},
    // a date's data value is a date
    {"yyyy-mm-dd", 3, QWE_OPT_SPIN | QWE_OPT_CODE_TABLE, nullptr, nullptr, "Start\t2001-01-01/End\t2001-12-31",
     "{UP}{UP}", "End", "2001-12-31 -"},
    // typed texts: a display or data text becomes its entry on leaving; any other is refused and
    // the entry shown before comes back
    {"xxxxx", 1, QWE_OPT_CODE_TABLE, nullptr, nullptr, "Red\tR/Green\tG/Blue\tB", "Green{KILL}", "Green", "G"},
    {"xxxxx", 1, QWE_OPT_CODE_TABLE, nullptr, nullptr, "Red\tR/Green\tG/Blue\tB", "G{KILL}", "Green", "G"},
    {"xxxxx", 1, QWE_OPT_CODE_TABLE, "R", nullptr, "Red\tR/Green\tG/Blue\tB", "Pink{KILL}", "Red", "R"},
    {"xxxxx", 1, QWE_OPT_CODE_TABLE, nullptr, nullptr, "Red\tR/Green\tG/Blue\tB", "Pink{KILL}", "     ", "<null>"},
    {"xxxxx", 1, QWE_OPT_SPIN | QWE_OPT_CODE_TABLE, "R", nullptr, "Red\tR/Green\tG/Blue\tB", "{BS}", "     ", "<null>"},
    {"0", 2, QWE_OPT_CODE_TABLE, nullptr, nullptr, "ten~t10/twenty~t20", "20{KILL}", "twenty", "20"},
    // a refused key leaves the entry shown
    {"#####", 1, QWE_OPT_CODE_TABLE, "G", nullptr, "Red\tR/Green\tG", "x", "Green", "G"},
};

TEST_F(EditMaskWindow, KeySequencesGiveTheTextAndValue) {
    for (const KeyCase& c : kKeyCases) {
        SCOPED_TRACE(std::string(c.mask) + " typed " + c.keys);
        QWE_CREATE_RECORD r = record(c.mask, c.kind, c.options);
        r.initial = c.initial;
        r.spin_range = c.spin_range;
        r.spin_increment = 5;
        r.code_table = c.code_table;
        HWND w = edit(&r);
        ASSERT_NE(w, nullptr);
        type(w, c.keys);
        EXPECT_EQ(shown(w), c.text);
        bool dated = c.kind >= QWE_KIND_DATE && c.kind <= QWE_KIND_DATETIME;
        EXPECT_EQ(dated ? time_of(w) : text_of(w), c.value);
        DestroyWindow(w);
    }
}

TEST_F(EditMaskWindow, CodeTableValuesSetFromOutsideShowTheirEntries) {
    QWE_CREATE_RECORD r = record("xxxxx", QWE_KIND_STRING, QWE_OPT_CODE_TABLE);
    r.code_table = "Red\tR/Green\tG/Blue\tB";
    HWND w = edit(&r);
    ASSERT_NE(w, nullptr);
    auto data_string = [&] {
        char* text = QWE_FmtGetDataString(w);
        std::string out = text ? text : "<null>";
        qwstg_fee(QWE_GetStorage(w), text);
        return out;
    };
    const struct { const char* set; const char* shown; const char* value; const char* data; } kCases[] = {
        {"B", "Blue", "B", "B"},              // a data value
        {"Green", "Green", "G", "G"},         // a display text
        {"Teal", "Teal ", "Teal", "Teal "},  // neither: through the mask, as without a table
        {"", "     ", "<null>", "     "},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.set);
        ASSERT_EQ(QWE_FmtSetDataString(w, c.set), 1);
        EXPECT_EQ(shown(w), c.shown);
        EXPECT_EQ(text_of(w), c.value);
        EXPECT_EQ(data_string(), c.data);
    }
    ASSERT_EQ(QWE_FmtSetData(w, "R"), 1);
    EXPECT_EQ(shown(w), "Red");
    // A new table keeps the value and shows it by the new table; without one the data shows.
    ASSERT_EQ(QWE_SetSpin(w, 1, nullptr, "Rot\tR/Gruen\tG", QWE_SPIN_CODE_TABLE), 1);
    EXPECT_EQ(shown(w), "Rot");
    ASSERT_EQ(QWE_SetSpin(w, 1, nullptr, nullptr, 0), 1);
    EXPECT_EQ(shown(w), "R    ");
    EXPECT_EQ(text_of(w), "R");
    DestroyWindow(w);

    // A number's value finds its entry; the data text "null!" is the null value.
    QWE_CREATE_RECORD n = record("#,##0.00", QWE_KIND_NUMBER, QWE_OPT_SPIN | QWE_OPT_CODE_TABLE);
    n.code_table = "none\tnull!/ten\t10";
    w = edit(&n);
    double ten = 10;
    ASSERT_EQ(QWE_FmtSetData(w, &ten), 1);
    EXPECT_EQ(shown(w), "ten");
    type(w, "{DOWN}");
    EXPECT_EQ(shown(w), "none");
    EXPECT_EQ(text_of(w), "<null>");
    EXPECT_EQ(data_string(), "");
    DestroyWindow(w);
}

TEST_F(EditMaskWindow, DateWindowAnswersItsKindAndARecordWithoutTime) {
    QWE_CREATE_RECORD r = record("mm/dd/yyyy", QWE_KIND_DATE);
    HWND w = edit(&r);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(QWE_FmtGetDataType(w), QWE_KIND_DATE);
    ASSERT_EQ(QWE_FmtSetDataString(w, "02/03/2001"), 1);
    auto* t = static_cast<PSH_TIME*>(QWE_FmtGetData(w));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->year, 101);
    EXPECT_EQ(t->month, 1);
    EXPECT_EQ(t->day, 3);
    EXPECT_EQ(t->hour, PSH_TIME_NO_TIME);
    qwstg_fee(storage, t);
    EXPECT_EQ(shown(w), "02/03/2001");
    // Text set from outside goes through the mask.
    EXPECT_FALSE(SetWindowTextA(w, "not a date"));
    EXPECT_EQ(shown(w), "02/03/2001");
    DestroyWindow(w);
}

TEST_F(EditMaskWindow, AutoskipNotifiesTheParentWhenTheLastPositionIsTyped) {
    qwt::MessageRecorder rec;
    QWE_CREATE_RECORD r = record("##-#", QWE_KIND_STRING, QWE_OPT_AUTOSKIP);
    HWND w = edit(&r);
    ASSERT_NE(w, nullptr);
    rec.Watch(w, "edit");
    type(w, "12x3");
    EXPECT_TRUE(rec.Matches({{"edit", WM_CHAR, '1'},
                             {"edit", WM_CHAR, '2'},
                             {"edit", WM_CHAR, 'x'},
                             {"edit", WM_CHAR, '3'},
                             qwt::Event("edit", "autoskip")}));
    // Without autoskip the full mask stays quiet.
    rec.Clear();
    ASSERT_EQ(QWE_SetAutoskip(w, 0), 1);
    type(w, "{BS}4");
    EXPECT_TRUE(rec.Matches({{"edit", WM_CHAR, VK_BACK}, {"edit", WM_CHAR, '4'}}));
    EXPECT_EQ(shown(w), "12-4");
    EXPECT_TRUE(SendMessageA(w, EM_GETMODIFY, 0, 0));
    DestroyWindow(w);
}

TEST_F(EditMaskWindow, PasteTypesThroughTheMaskAndStopsAtARefusal) {
    const char* text = "5551234567xyz";
    ASSERT_TRUE(OpenClipboard(parent));
    EmptyClipboard();
    HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, strlen(text) + 1);
    std::memcpy(GlobalLock(data), text, strlen(text) + 1);
    GlobalUnlock(data);
    SetClipboardData(CF_TEXT, data);
    CloseClipboard();
    QWE_CREATE_RECORD r = record("(###) ###-####", QWE_KIND_STRING);
    HWND w = edit(&r);
    type(w, "{^V}");
    EXPECT_EQ(shown(w), "(555) 123-4567");
    QWE_CREATE_RECORD d = record("##-##", QWE_KIND_STRING);
    HWND w2 = edit(&d);
    type(w2, "9");
    SendMessageA(w2, WM_PASTE, 0, 0);  // three fives fit, the "1" finds the mask full
    EXPECT_EQ(shown(w2), "95-55");
    DestroyWindow(w);
    DestroyWindow(w2);
}

TEST_F(EditMaskWindow, CutCopiesTheSelectionAndClearsItsPositions) {
    QWE_CREATE_RECORD r = record("(###) ###-####", QWE_KIND_STRING);
    r.initial = "5551234567";
    HWND w = edit(&r);
    ASSERT_EQ(shown(w), "(555) 123-4567");
    SendMessageA(w, EM_SETSEL, 3, 8);
    SendMessageA(w, WM_CUT, 0, 0);
    EXPECT_EQ(shown(w), "(55 )   3-4567");
    ASSERT_TRUE(OpenClipboard(parent));
    HANDLE data = GetClipboardData(CF_TEXT);
    ASSERT_NE(data, nullptr);
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(data)), "5) 12");
    GlobalUnlock(data);
    CloseClipboard();
    DestroyWindow(w);
}

TEST_F(EditMaskWindow, CreationRecordSetsAlignmentSpinAndReadOnly) {
    QWE_CREATE_RECORD r = record("mm/dd/yyyy", QWE_KIND_DATE, QWE_OPT_SPIN | QWE_OPT_READONLY);
    r.align = QWE_ALIGN_RIGHT;
    r.initial = "02/03/2001";
    HWND w = edit(&r);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(shown(w), "02/03/2001");
    EXPECT_TRUE(GetWindowLongA(w, GWL_STYLE) & ES_RIGHT);
    EXPECT_TRUE(GetWindowLongA(w, GWL_STYLE) & ES_READONLY);
    HWND spin = FindWindowExA(w, nullptr, QWE_SPIN_CLASS_NAME, nullptr);
    ASSERT_NE(spin, nullptr);
    RECT rc;
    GetClientRect(spin, &rc);
    EXPECT_EQ(rc.right, GetSystemMetrics(SM_CXVSCROLL));
    type(w, "1{UP}");  // read-only: neither typing nor spin
    EXPECT_EQ(shown(w), "02/03/2001");
    ASSERT_EQ(QWE_DestroySpin(w), 1);
    EXPECT_EQ(FindWindowExA(w, nullptr, QWE_SPIN_CLASS_NAME, nullptr), nullptr);
    DestroyWindow(w);
}

TEST_F(EditMaskWindow, SpinButtonClicksStepTheValue) {
    QWE_CREATE_RECORD r = record("0", QWE_KIND_NUMBER, QWE_OPT_SPIN);
    r.initial = "1";
    HWND w = edit(&r);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(QWE_SetSpin(w, 2, "0~t4", nullptr, 0), 1);
    HWND spin = FindWindowExA(w, nullptr, QWE_SPIN_CLASS_NAME, nullptr);
    ASSERT_NE(spin, nullptr);
    SendMessageA(spin, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 1));  // upper half
    EXPECT_EQ(shown(w), "3");
    SendMessageA(spin, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 1));
    EXPECT_EQ(shown(w), "4");
    SendMessageA(spin, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 22));  // lower half
    EXPECT_EQ(shown(w), "2");
    DestroyWindow(w);
}

TEST_F(EditMaskWindow, AHeldSpinButtonRepeatsOnItsTimerUntilReleased) {
    QWE_CREATE_RECORD r = record("xxxxx", QWE_KIND_STRING, QWE_OPT_SPIN | QWE_OPT_CODE_TABLE);
    r.code_table = "A\ta/B\tb/C\tc/D\td/E\te/F\tf/G\tg";
    HWND w = edit(&r);
    ASSERT_NE(w, nullptr);
    HWND spin = FindWindowExA(w, nullptr, QWE_SPIN_CLASS_NAME, nullptr);
    ASSERT_NE(spin, nullptr);
    const LPARAM upper = MAKELPARAM(2, 1), lower = MAKELPARAM(2, 22);
    auto tick = [&] { SendMessageA(spin, WM_TIMER, QWE_SPIN_TIMER, 0); };

    SendMessageA(spin, WM_LBUTTONDOWN, MK_LBUTTON, upper);
    EXPECT_EQ(shown(w), "A") << "the press steps once";
    EXPECT_EQ(GetCapture(), spin);
    tick();  // the delay has passed
    tick();
    tick();
    EXPECT_EQ(shown(w), "D");
    EXPECT_EQ(text_of(w), "d");
    SendMessageA(spin, WM_LBUTTONUP, 0, upper);
    EXPECT_NE(GetCapture(), spin);
    tick();
    EXPECT_EQ(shown(w), "D") << "released, it stops";

    // The pointer off the held button pauses the repeat; back over it, the repeat goes on.
    SendMessageA(spin, WM_LBUTTONDOWN, MK_LBUTTON, lower);
    EXPECT_EQ(shown(w), "C");
    SendMessageA(spin, WM_MOUSEMOVE, MK_LBUTTON, upper);
    tick();
    EXPECT_EQ(shown(w), "C");
    SendMessageA(spin, WM_MOUSEMOVE, MK_LBUTTON, lower);
    tick();
    EXPECT_EQ(shown(w), "B");
    // The capture taken away ends it as a release does.
    SetCapture(parent);
    tick();
    EXPECT_EQ(shown(w), "B");
    ReleaseCapture();
    DestroyWindow(w);

    // A read-only mask takes no press.
    QWE_CREATE_RECORD ro = record("0", QWE_KIND_NUMBER, QWE_OPT_SPIN | QWE_OPT_READONLY);
    ro.initial = "5";
    w = edit(&ro);
    spin = FindWindowExA(w, nullptr, QWE_SPIN_CLASS_NAME, nullptr);
    SendMessageA(spin, WM_LBUTTONDOWN, MK_LBUTTON, upper);
    EXPECT_NE(GetCapture(), spin);
    tick();
    EXPECT_EQ(shown(w), "5");
    DestroyWindow(w);
}

// Double-byte characters under code page 932 (the editmask_cp932 entry): a character takes two
// positions of a positional mask, never parted by a literal or the mask's end. In the texts,
// A = "\x82\xA0" and I = "\x82\xA2" (two hiragana), W = "\x82\x81" (a full-width a), and
// "\x85a" is a lead byte with a letter that are no character of the code page.
class DoubleByteMask : public EditMaskWindow {
protected:
    void SetUp() override {
        if (!IsDBCSLeadByte(0x82))
            GTEST_SKIP() << "the ANSI code page is not code page 932 in this run";
        EditMaskWindow::SetUp();
    }
};

#define A "\x82\xA0"
#define I "\x82\xA2"

TEST_F(DoubleByteMask, ACharacterTakesTwoPositionsAndStaysWhole) {
    const struct {
        const char* mask;
        const char* keys;  // each byte a WM_CHAR
        const char* text;
    } kCases[] = {
        {"xx-xx", A I, A "-" I},          // the literal comes between, not inside
        {"xxxx", A I, A I},
        {"x-xx", A, " -  "},              // one position before the literal: refused
        {"x-xx", "a" A, "a-" A},
        {"xxx", "a" A I, "a" A},          // no room at the end: refused
        {"###", A "1", "1  "},            // digits only
        {"!!", "\x82\x81", "\x82\x60"},  // upper-cased: the full-width A
        {"xx", "\x85" "ab", "b "},         // a lone lead and a letter are refused together
        {"xx-xx", A I "{BS}", A "-  "},   // Backspace clears the character whole
        {"xx-xx", A I "{BS}{BS}", "  -  "},
        {"xxxx", A I "{HOME}b", "b " I},   // a letter over half a character clears the rest
        {"xxxx", A I "{HOME}{DEL}", "  " I},
        {"xxxx", "ab{HOME}" A, A "  "},     // a character over two letters
        // free text (a mask without positions): Backspace takes a character whole
        {"-", "a" A "b{BS}{BS}", "a"},
        {"-", A "\x85" "a" I, A I},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.mask) + " typed " + c.keys);
        QWE_CREATE_RECORD r = record(c.mask, QWE_KIND_STRING);
        HWND w = edit(&r);
        ASSERT_NE(w, nullptr);
        type(w, c.keys);
        EXPECT_EQ(shown(w), c.text);
        DestroyWindow(w);
    }
}

TEST_F(DoubleByteMask, ImeCharactersAndTextsSetFromOutsideTakeTheSamePlaces) {
    QWE_CREATE_RECORD r = record("xx-xx", QWE_KIND_STRING);
    HWND w = edit(&r);
    ASSERT_NE(w, nullptr);
    SendMessageA(w, WM_IME_CHAR, 0x82A0, 1);
    SendMessageA(w, WM_IME_CHAR, 0x82A2, 1);
    EXPECT_EQ(shown(w), A "-" I) << "as its pairs of WM_CHAR";
    EXPECT_EQ(text_of(w), A "-" I);
    SendMessageA(w, WM_IME_CHAR, 'z', 1);
    EXPECT_EQ(shown(w), A "-" I) << "a single byte through the mask: no room";
    ASSERT_EQ(QWE_FmtSetDataString(w, I A), 1);
    EXPECT_EQ(shown(w), I "-" A);
    // Refused, and the text stays: a character cut by the literal, and one past the end.
    EXPECT_EQ(QWE_FmtSetDataString(w, "a" A), 0);
    EXPECT_EQ(QWE_FmtSetDataString(w, A I A), 0);
    EXPECT_EQ(shown(w), I "-" A);
    DestroyWindow(w);
}

#undef A
#undef I

TEST_F(EditMaskWindow, WindowlessContextFormatsAsTheWindowShows) {
    const struct { const char* mask; int kind; const char* input; } kCases[] = {
        {"mm/dd/yyyy", QWE_KIND_DATE, "02/03/2001"},
        {"dd.mm.yy hh:nn", QWE_KIND_DATETIME, "03.02.01 04:05"},
        {"#,##0.00", QWE_KIND_NUMBER, "1234.5"},
        {"(###) ###-####", QWE_KIND_STRING, "5551234567"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.mask);
        QWE_CREATE_RECORD r = record(c.mask, c.kind);
        HWND w = edit(&r);
        ASSERT_EQ(QWE_FmtSetDataString(w, c.input), 1);
        void* value = QWE_FmtGetData(w);
        ASSERT_NE(value, nullptr);
        double number = c.kind == QWE_KIND_NUMBER ? 1234.5 : 0;
        const void* given = c.kind == QWE_KIND_NUMBER ? static_cast<const void*>(&number) : value;
        EXPECT_EQ(format(context(c.mask, c.kind), given), shown(w));
        qwstg_fee(storage, value);
        DestroyWindow(w);
    }
}

TEST_F(EditMaskWindow, NumberUnderADecimalCommaReadsBackTheLocaleText) {
    IntlProfile intl;
    intl.set("sDecimal", ",");
    intl.set("sThousand", ".");
    QWE_CREATE_RECORD r = record("#,##0.00", QWE_KIND_NUMBER);
    HWND w = edit(&r);
    ASSERT_EQ(QWE_FmtSetDataString(w, "1234,5"), 1);
    EXPECT_EQ(shown(w), "1.234,50");
    EXPECT_EQ(text_of(w), "1.234,50");
    type(w, "{END}{BS}{BS}{BS}7,25");     // "1.2347,25": typed free-form
    SendMessageA(w, WM_KILLFOCUS, 0, 0);  // leaving formats it
    EXPECT_EQ(shown(w), "12.347,25");
    DestroyWindow(w);
}

TEST_F(EditMaskWindow, LocaleChangeReformatsTheValue) {
    QWE_CREATE_RECORD r = record("#,##0.00", QWE_KIND_NUMBER);
    HWND w = edit(&r);
    ASSERT_EQ(QWE_FmtSetDataString(w, "1234.5"), 1);
    ASSERT_EQ(shown(w), "1,234.50");
    IntlProfile intl;  // the process settings are read again here, before the control hears of it
    intl.set("sDecimal", ",");
    intl.set("sThousand", ".");
    SendMessageA(w, WM_WININICHANGE, 0, reinterpret_cast<LPARAM>("intl"));
    EXPECT_EQ(shown(w), "1.234,50");
    DestroyWindow(w);
}

TEST_F(EditMaskWindow, OtherWindowsAreNotEditMaskTargets) {
    HWND plain = CreateWindowExA(0, "EDIT", "12", WS_CHILD, 0, 0, 50, 20, parent, nullptr, nullptr, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(QWE_FmtGetData(plain), nullptr);
    EXPECT_EQ(QWE_FmtGetDataType(plain), -1);
    EXPECT_EQ(QWE_FmtSetMask(plain, "##", QWE_KIND_STRING), 0);
    EXPECT_EQ(QWE_CreateSpin(plain), 0);
    DestroyWindow(plain);
    // A window without a record is a plain edit until a mask is set.
    HWND w = edit(nullptr);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(QWE_FmtGetDataType(w), 0);
    type(w, "ab");
    EXPECT_EQ(shown(w), "ab");
    ASSERT_EQ(QWE_FmtSetMask(w, "###", QWE_KIND_STRING), 1);
    type(w, "1x2");
    EXPECT_EQ(shown(w), "12 ");
    DestroyWindow(w);
}

}  // namespace
