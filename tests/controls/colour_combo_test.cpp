// The foundation's colour combo boxes over the platform's colour list, named from the controls'
// strings (600 onward): the entries, their item data, the selection of a colour by its class or
// exact value, the measured height and one drawn item's sample.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "controls/controls.h"
#include "foundation/foundation.h"

namespace {

// Fills, measures and draws a colour combo box through the foundation's functions and reads the
// results back with combo box messages and pixel reads. The fixture's combo is a hidden popup with
// owner-drawn items that keep their strings, so the entry names can be fetched as text. The
// filling test calls shInitColorCombo repeatedly on that one window, while the drawing test uses a
// child of its own and a bitmap.
class ColourCombo : public ::testing::Test {
protected:
    void SetUp() override
    {
        combo = CreateWindowExA(0, "COMBOBOX", "", WS_POPUP | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS,
                                0, 0, 200, 200, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(combo, nullptr);
    }
    void TearDown() override { DestroyWindow(combo); }
    int count() const { return static_cast<int>(SendMessageA(combo, CB_GETCOUNT, 0, 0)); }
    int selection() const { return static_cast<int>(SendMessageA(combo, CB_GETCURSEL, 0, 0)); }
    unsigned long data(int i) const { return static_cast<unsigned long>(SendMessageA(combo, CB_GETITEMDATA, i, 0)); }
    std::string text(int i) const
    {
        // CB_GETLBTEXT takes no buffer size, so an entry may have at most 63 characters here.
        char t[64] = "";
        SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(t));
        return t;
    }
    HWND combo = nullptr;
};

TEST_F(ColourCombo, ThePlainColoursTheClassesAndTransparentOnRequest)
{
    // A COLORREF holds red in its lowest byte, so 0x0000FF is red. The last argument, 0 here,
    // leaves out the "Transparent" entry.
    shInitColorCombo(nullptr, combo, 0x0000FF, 0);
    ASSERT_EQ(count(), 24);
    EXPECT_EQ(text(0), "Black");
    EXPECT_EQ(text(19), "Medium Gray");
    EXPECT_EQ(data(19), 0xA4A0A0u);
    EXPECT_EQ(text(20), "Window Background");
    EXPECT_EQ(data(23), 0x4000000u);
    EXPECT_EQ(selection(), 2) << "red, by its exact value";
    shInitColorCombo(nullptr, combo, 0x20FFFFFF, 1);
    // 25 and not 49: filling the same box again replaces the earlier entries.
    ASSERT_EQ(count(), 25);
    EXPECT_EQ(text(24), "Transparent");
    EXPECT_EQ(selection(), 24);
    // The top byte picks the class entry and the lower bits do not matter: 0x40000005 selects 20
    // just as 0x40000000 does. With a top byte of 0 the value must match an entry exactly, so
    // 0x123456 selects nothing.
    struct Case {
        unsigned long colour;
        int selection;
    } const cases[] = {
        {0x40000000, 20}, {0x40000005, 20}, {0x02000000, 21}, {0x10000000, 22}, {0x04000000, 23},
        {0x123456, -1},   {0x20FFFFFF, -1},  // transparent is not offered
    };
    for (const Case& c : cases) {
        shInitColorCombo(nullptr, combo, c.colour, 0);
        EXPECT_EQ(selection(), c.selection) << std::hex << c.colour;
    }
}

TEST_F(ColourCombo, AnItemIsMeasuredFromTheFontAndDrawnWithItsSample)
{
    HWND dialog = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // The child's identifier 77 equals measure.CtlID below, which is how the measuring function
    // can find the box in the dialog.
    HWND child = CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | CBS_DROPDOWNLIST, 0, 0, 100, 100, dialog,
                                 reinterpret_cast<HMENU>(77), nullptr, nullptr);
    MEASUREITEMSTRUCT measure{};
    measure.CtlID = 77;
    shMeasureColorCombo(dialog, &measure);
    HDC screen = GetDC(child);
    // If the box has no font, selecting null fails and leaves the DC's default system font, the
    // one such a box uses.
    HGDIOBJ old = SelectObject(screen, reinterpret_cast<HFONT>(SendMessageA(child, WM_GETFONT, 0, 0)));
    TEXTMETRICA tm{};
    GetTextMetricsA(screen, &tm);
    SelectObject(screen, old);
    ReleaseDC(child, screen);
    EXPECT_EQ(measure.itemHeight, static_cast<UINT>(tm.tmHeight + 2));
    // Destroying the parent destroys the child as well.
    DestroyWindow(dialog);

    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO bi{};
    // The negative height makes the rows run from top to bottom. At 32 bits per pixel the drawn
    // colours are kept exactly.
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), 120, -20, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP canvas = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old_canvas = SelectObject(dc, canvas);
    DRAWITEMSTRUCT draw{};
    draw.itemID = 0;
    draw.hDC = dc;
    draw.rcItem = {0, 0, 120, 20};
    // The sample's colour comes from the item data, so no combo box is needed to draw the item.
    draw.itemData = 0x00FF00;  // lime
    shDrawColorCombo(&draw);
    EXPECT_EQ(GetPixel(dc, 8, 10), RGB(0, 255, 0)) << "inside the sample";
    EXPECT_EQ(GetPixel(dc, 2, 10), GetSysColor(COLOR_WINDOWTEXT)) << "its frame";
    SelectObject(dc, old_canvas);
    DeleteObject(canvas);
    DeleteDC(dc);
}

}  // namespace
