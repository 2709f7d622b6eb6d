// Font substitution against the faces installed in the test prefix (taken from the enumeration,
// never assumed), one settings file per case; and the font lists with their face and size boxes.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "controls/controls.h"
#include "controls/testing.h"
#include "foundation/foundation.h"
#include "tests/controls/window_fixture.h"
#include "tests/support/dib_canvas.h"

namespace {

// Makes fonts through the substitution and fills face and size boxes, then compares the results
// with the faces that GDI enumerates in the same process. Names are compared through this
// lower-case form, since face names ignore case. The substitution tests write a settings file
// beside the executable and reset the loaded substitution before asking for a font. The font list
// tests build one shFont for each test and add a private raster font before it, so that both kinds
// of face are present.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

struct Face {
    std::string name;
    bool truetype;
};

// EnumFonts callback that keeps one record for each name, ignoring case. A face seen more than
// once counts as TrueType as soon as one of its entries is.
int CALLBACK collect_faces(const LOGFONTA* lf, const TEXTMETRICA*, DWORD type, LPARAM param) {
    auto* faces = reinterpret_cast<std::vector<Face>*>(param);
    for (auto& f : *faces) {
        if (lower(f.name) == lower(lf->lfFaceName)) {
            f.truetype = f.truetype || (type & TRUETYPE_FONTTYPE);
            // A nonzero answer continues the enumeration; 0 would end it at this face.
            return 1;
        }
    }
    faces->push_back({lf->lfFaceName, (type & TRUETYPE_FONTTYPE) != 0});
    return 1;
}

std::vector<Face> installed_faces() {
    std::vector<Face> faces;
    HDC screen = GetDC(nullptr);
    // Without a family name EnumFonts reports one font of each available typeface.
    EnumFontsA(screen, nullptr, reinterpret_cast<FONTENUMPROCA>(collect_faces), reinterpret_cast<LPARAM>(&faces));
    ReleaseDC(nullptr, screen);
    return faces;
}

// Builds the path of the settings file in the executable's directory. Cutting just after the last
// backslash keeps the separator.
std::string settings_path() {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string p = path;
    return p.substr(0, p.rfind('\\') + 1) + "qwfnt90.ini";
}

// The face of a font made through the substitution, as GetObject reports it.
std::string created_face(const std::string& asked) {
    // The creation may replace the face name, so the name is read back from the font itself. GDI
    // stores at most 31 characters of it.
    HFONT font = shCreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, asked.c_str());
    LOGFONTA lf{};
    GetObjectA(font, sizeof lf, &lf);
    DeleteObject(font);
    return lf.lfFaceName;
}

class FontSubstitution : public ::testing::Test {
protected:
    void SetUp() override {
        // Collects names that can be both asked for and read back unchanged: shorter than 32
        // characters, and without the leading '@' that marks the faces for vertical writing.
        for (const auto& f : installed_faces())
            if (f.truetype && f.name.size() < 32 && f.name[0] != '@')
                truetype.push_back(lower(f.name));
        // A substitution needs one installed face to replace and a different one to replace it
        // with. Skipping in SetUp keeps the test body from running.
        if (truetype.size() < 2)
            GTEST_SKIP() << "the prefix has fewer than two TrueType faces";
    }
    // Removes both the file and the substitution loaded from it, so that no later test gets fonts
    // by this test's rules.
    void TearDown() override {
        DeleteFileA(settings_path().c_str());
        qw::controls::reset_font_substitution();
    }
    std::vector<std::string> truetype;
};

TEST_F(FontSubstitution, SettingsFilesAgainstTheInstalledFaces) {
    const std::string a = truetype[0], b = truetype[1];
    // 40 characters, more than the 31 a LOGFONT can hold.
    const std::string long_name(40, 'q');
    struct Case {
        std::string file;   // empty: no settings file
        std::string asked;
        std::string expected;
    };
    const std::string subst = "[FontSubstitutes]\n" + a + "=" + b + "\n";
    // Each row is a file, a request and the resulting face. An installed face is replaced only
    // under a force option. Asking for "qwalias2" gives "qwalias1" and not its replacement b, as a
    // result is not looked up again. "qwnosuchface", which no other entry of its file names, is
    // not used, so the asked face stays, in lower case. An overlong name does not work on either
    // side of an entry: as the request it is merely cut to 31 characters, as the replacement it
    // leaves "qwalias3".
    const Case cases[] = {
        {"", a, a},
        {subst, a, a},                                                 // installed: not without force
        {subst + "[Options]\nForceSubstitution=YES\n", a, b},
        {subst + "[Options]\nForceSubstitution=true\n", a, b},
        {subst + "[Options]\nForceSubstitution=1\n", a, b},
        {subst + "[Options]\nForceSubstitution=no\n", a, a},
        {"[FontSubstitutes]\nqwfakeface=qwnosuchface\n", "QwFakeFace", "qwfakeface"},
        {"[FontSubstitutes]\nqwalias1=" + b + "\nqwalias2=qwalias1\n", "qwalias2", "qwalias1"},  // one level
        {"[FontSubstitutes]\nqwalias1=" + b + "\nqwalias2=qwalias1\n", "QWALIAS1", b},
        {"[FontSubstitutes]\n" + long_name + "=" + b + "\n", long_name, long_name.substr(0, 31)},
        {"[FontSubstitutes]\nqwalias3=" + long_name + "\n", "qwalias3", "qwalias3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file + " asked " + c.asked);
        // Rows without a file must not find the one of the row before.
        DeleteFileA(settings_path().c_str());
        // The temporary stream is closed at the end of the statement, so the text is on disk
        // before the font is asked for.
        if (!c.file.empty())
            std::ofstream(settings_path()) << c.file;
        // Drops the state of the previous row, so that the next font follows the file just
        // written.
        qw::controls::reset_font_substitution();
        EXPECT_EQ(created_face(c.asked), c.expected);
    }
}

TEST_F(FontSubstitution, IndirectFontsAreLowerCaseWithTheDefaultCharacterSet) {
    LOGFONTA lf{};
    lf.lfHeight = -12;
    // A character set other than the default, to show that it is replaced; SYMBOL_CHARSET below is
    // the one that has to survive.
    lf.lfCharSet = ANSI_CHARSET;
    lstrcpyA(lf.lfFaceName, "QwMixedCase");
    HFONT font = shCreateFontIndirect(&lf);
    LOGFONTA out{};
    GetObjectA(font, sizeof out, &out);
    EXPECT_STREQ(out.lfFaceName, "qwmixedcase");
    EXPECT_EQ(out.lfCharSet, DEFAULT_CHARSET);
    DeleteObject(font);
    lf.lfCharSet = SYMBOL_CHARSET;
    font = shCreateFontIndirect(&lf);
    GetObjectA(font, sizeof out, &out);
    EXPECT_EQ(out.lfCharSet, SYMBOL_CHARSET);
    DeleteObject(font);
}

// The height a window is given, seen beneath the caller.
struct SizeWatch {
    // Stands in for the window's procedure, notes the first requested height and passes every
    // message on. Requests with SWP_NOSIZE are left out because their cy has no meaning.
    static LRESULT CALLBACK proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
        if (m == WM_WINDOWPOSCHANGING && !height && !(reinterpret_cast<WINDOWPOS*>(lp)->flags & SWP_NOSIZE))
            height = reinterpret_cast<WINDOWPOS*>(lp)->cy;
        return CallWindowProcA(original, w, m, wp, lp);
    }
    // Must hold the replaced procedure before a message arrives. Both members are static, so one
    // window can be watched at a time.
    static inline WNDPROC original = nullptr;
    // 0 means that nothing has been recorded yet. It is not set back, so a second use has to zero
    // it first.
    static inline int height = 0;  // the first size asked for
};

// Wine's bitmap font Courier, copied beside the test by the build: the face list's raster face.
std::string raster_font_path() {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string p = path;
    return p.substr(0, p.rfind('\\') + 1) + "coure.fon";
}

class FontList : public qw_test::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // The process's own raster face, added before the list is made.
        ASSERT_GT(AddFontResourceExA(raster_font_path().c_str(), FR_PRIVATE, nullptr), 0);
        context = qwstg_begin(0);
        // 16 is the item height, on which the drop-down test below bases its expected 12 * 16
        // pixels.
        list = shFontNew(context, nullptr, 8, 16, SH_FONT_SCREEN | SH_FONT_PRINTER);
        ASSERT_NE(list, nullptr);
    }
    // Undoes SetUp in reverse: the list before the context it was made in, and the raster font
    // last. RemoveFontResourceExA needs the same flags as the call that added the font.
    void TearDown() override {
        shFontDelete(list);
        qwstg_end(context);
        RemoveFontResourceExA(raster_font_path().c_str(), FR_PRIVATE, nullptr);
        WindowTest::TearDown();
    }
    // Answers the first face of the wanted kind, or null. A scalable face must also be marked 't',
    // so that scalable faces of another kind are passed over.
    const SH_FONT_FACE* face_of(bool scalable) const {
        for (const SH_FONT_FACE* f = list->first; f; f = f->next)
            if ((f->scalable != 0) == scalable && (!scalable || f->kind == 't'))
                return f;
        return nullptr;
    }
    // List boxes and combo boxes use different message numbers for the same questions, hence the
    // flag.
    std::vector<std::string> items(HWND box, bool combo) {
        std::vector<std::string> out;
        LRESULT n = SendMessageA(box, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < n; ++i) {
            char text[64] = "";
            SendMessageA(box, combo ? CB_GETLBTEXT : LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
            out.push_back(text);
        }
        return out;
    }
    qwstg_context* context = nullptr;
    shFont* list = nullptr;
};

TEST_F(FontList, OneEntryPerFaceMarkedTrueTypeWhenSeenSo) {
    // The list was asked for screen and printer fonts, but the printer flag is dropped when there
    // is no printer.
    EXPECT_EQ(list->flags, SH_FONT_SCREEN);  // no printer in the prefix
    const auto faces = installed_faces();
    EXPECT_EQ(list->count, static_cast<int>(faces.size()));
    std::set<std::string> seen;
    int checked = 0;
    for (const SH_FONT_FACE* f = list->first; f; f = f->next) {
        // insert() reports false in its second member for a name already present, so a face listed
        // twice fails here.
        EXPECT_TRUE(seen.insert(lower(f->name)).second) << f->name;
        for (const auto& installed : faces)
            if (lower(installed.name) == lower(f->name)) {
                EXPECT_EQ(f->kind == 't', installed.truetype) << f->name;
                ++checked;
            }
    }
    // Neither side repeats a name, so equal numbers mean that each listed face was found in the
    // enumeration.
    EXPECT_EQ(checked, list->count);
    const SH_FONT_FACE* arial = nullptr;
    for (const SH_FONT_FACE* f = list->first; f; f = f->next)
        if (lstrcmpiA(f->name, "Arial") == 0)
            arial = f;
    // "Arial" is the initial face where it exists; otherwise it is the first of the list.
    EXPECT_EQ(list->current, arial ? arial : list->first);
}

TEST_F(FontList, TrueTypeFacesListTheSixteenSizes) {
    const SH_FONT_FACE* tt = face_of(true);
    ASSERT_NE(tt, nullptr);
    HWND box = child("ListBox", 0, 0, 0, 100, 200);
    // Loading the sizes also makes the named face the current one, as checked below.
    shFontLoadPoints(list, tt->name, box);
    const std::vector<std::string> expected = {"8",  "9",  "10", "11", "12", "14", "16", "18",
                                               "20", "22", "24", "26", "28", "36", "48", "72"};
    EXPECT_EQ(items(box, false), expected);
    EXPECT_EQ(list->current, tt);

    // A drop-down size box is made at most 12 item heights of the list high.
    HWND combo = child("ComboBox", CBS_DROPDOWN | WS_VSCROLL, 0, 0, 100, 300);
    // The watch is installed before the sizes are loaded, so that the first resize is caught.
    SizeWatch::original = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(combo, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SizeWatch::proc)));
    shFontLoadPoints(list, tt->name, combo);
    // Sixteen sizes at 16 pixels each would take 256 pixels, so the limit of 192 applies.
    EXPECT_EQ(SizeWatch::height, 12 * 16);
    EXPECT_EQ(items(combo, true).size(), 16u);
}

TEST_F(FontList, RasterFacesListTheirSizesSortedOnce) {
    const SH_FONT_FACE* raster = face_of(false);
    ASSERT_NE(raster, nullptr) << "the raster face the fixture added";
    EXPECT_STREQ(raster->name, "Courier");
    HWND box = child("ListBox", 0, 0, 0, 100, 200);
    shFontLoadPoints(list, raster->name, box);
    const auto sizes = items(box, false);
    // With an empty list the comparison loop would pass without testing anything.
    ASSERT_FALSE(sizes.empty());
    // Strictly smaller rules out repeated sizes as well as wrong order. The texts are compared as
    // numbers, because "10" sorts before "8" as text.
    for (size_t i = 1; i < sizes.size(); ++i)
        EXPECT_LT(std::stoi(sizes[i - 1]), std::stoi(sizes[i]));
}

TEST_F(FontList, FacesFillTheBoxAndSelectTheCurrent) {
    HWND box = child("ComboBox", CBS_DROPDOWNLIST, 0, 0, 200, 200);
    shFontLoadFaces(list, box);
    EXPECT_EQ(static_cast<int>(SendMessageA(box, CB_GETCOUNT, 0, 0)), list->count);
    char selected[64] = "";
    // Without a selection the index is CB_ERR, the text stays empty and the comparison fails.
    SendMessageA(box, CB_GETLBTEXT, static_cast<WPARAM>(SendMessageA(box, CB_GETCURSEL, 0, 0)),
                 reinterpret_cast<LPARAM>(selected));
    EXPECT_STREQ(selected, list->current->name);
    // An unknown or overlong name leaves the current face.
    const SH_FONT_FACE* current = list->current;
    EXPECT_EQ(shFontSetCurrent(list, std::string(300, 'x').c_str()), current);
    EXPECT_EQ(shFontSetCurrent(nullptr, "Arial"), nullptr);
    // Takes a face other than the current one, so that the change can be seen. With a single face
    // there is none and the step is left out.
    const SH_FONT_FACE* other = list->first == current ? list->first->next : list->first;
    if (other) {
        // The lower-case name must still find the face: the lookup ignores case.
        EXPECT_EQ(shFontSetCurrent(list, lower(other->name).c_str()), other);
    }
}

TEST(FontInfo, AnswersOnlyForAFaceThatExists) {
    SH_FONT_FACE record{};
    EXPECT_EQ(shGetFontInfoByFaceName(nullptr, SH_FONT_SCREEN, &record), 0);
    EXPECT_EQ(shGetFontInfoByFaceName("", SH_FONT_SCREEN, &record), 0);
    EXPECT_EQ(shGetFontInfoByFaceName("qwnosuchfacexyz", SH_FONT_SCREEN, &record), 0);
    EXPECT_EQ(shGetFontInfoByFaceName(std::string(300, 'x').c_str(), SH_FONT_SCREEN, &record), 0);
    for (const auto& f : installed_faces()) {
        // A face must be TrueType for the 't' expected below, and its name must fit the 31
        // characters of a LOGFONT. The first such face is enough.
        if (!f.truetype || f.name.size() > 31)
            continue;
        EXPECT_EQ(shGetFontInfoByFaceName(lower(f.name).c_str(), SH_FONT_SCREEN | SH_FONT_PRINTER, &record), 1);
        EXPECT_EQ(record.kind, 't');
        EXPECT_EQ(record.scalable, 1);
        // The answer is a record by itself, not linked to others as those of a font list are.
        EXPECT_EQ(record.next, nullptr);
        break;
    }
    MEASUREITEMSTRUCT measure{};
    shFontMeasureItem(&measure, 7, 19);
    // 30 times the 7 passed in: 7 * 30 = 210. The height is taken over as given.
    EXPECT_EQ(measure.itemWidth, 210u);
    EXPECT_EQ(measure.itemHeight, 19u);
}

}  // namespace

namespace {

TEST_F(FontList, TrueTypeItemsCarryTheirMarkOnTheItemBackground) {
    const SH_FONT_FACE* tt = nullptr;
    for (const SH_FONT_FACE* f = list->first; f && !tt; f = f->next)
        if (f->kind == 't')
            tt = f;
    ASSERT_NE(tt, nullptr);
    HWND box = child("ListBox", LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, 0, 0, 200, 100);
    SendMessageA(box, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(tt->name));
    qw_test::Canvas canvas(120, 16);
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_LISTBOX;
    item.itemID = 0;
    item.hwndItem = box;
    item.hDC = canvas.dc();
    // The item is as large as the canvas, so its background reaches the lower left pixel checked
    // below.
    item.rcItem = {0, 0, 120, 16};
    shFontDrawItem(list, &item);
    // Mark 6 at (1, 0): its first row is GGGGGGGGBBBB, B being the item's background.
    EXPECT_EQ(canvas.at(1, 0), RGB(128, 128, 128));
    // Column 9 of the mark is one of the B columns 8 to 11, so the item's background must show
    // there and not a colour of the picture.
    EXPECT_EQ(canvas.at(1 + 9, 0), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(canvas.at(0, 15), GetSysColor(COLOR_WINDOW));
    // A negative item draws nothing.
    qw_test::Canvas untouched(120, 16);
    item.hDC = untouched.dc();
    // Windows uses the item number -1 for an empty list box.
    item.itemID = static_cast<UINT>(-1);
    shFontDrawItem(list, &item);
    // The canvas still shows its initial colour, so not even the background was painted.
    EXPECT_EQ(untouched.at(1, 0), qw_test::kSentinel);
}

}  // namespace
