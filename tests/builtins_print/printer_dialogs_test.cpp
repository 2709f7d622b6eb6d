// The Printer Setup dialog (modeless on resource 1001, driven by the fake's steps) and the Print
// dialog wrapper QCL_PrintDlg (the fake's Print dialog records what it got and answers).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "builtins/print/messages.h"
#include "tests/builtins_print/print_fixture.h"

namespace qwt {
namespace {

using SetupDialog = PrintTest;

// LB_GETTEXT takes no buffer size, so an entry may have at most 299 characters here. The test with
// the overlong printer name does not call this helper.
std::vector<std::string> list_entries(HWND list)
{
    std::vector<std::string> entries;
    const LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        char text[300] = "";
        SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        entries.emplace_back(text);
    }
    return entries;
}

// Returns the width in pixels of the longest entry as the list box itself draws it, or 0 for no
// entries, to compare with the horizontal extent the dialog set.
LONG widest_entry(HWND list, const std::vector<std::string>& entries)
{
    HDC dc = GetDC(list);
    // A fresh DC carries the system font, so the list's own font has to be selected or the widths
    // would not match. The old font goes back before the DC is released.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(list, WM_GETFONT, 0, 0)));
    LONG widest = 0;
    for (const std::string& e : entries) {
        SIZE size = {};
        GetTextExtentPoint32A(dc, e.c_str(), static_cast<int>(e.size()), &size);
        widest = std::max(widest, size.cx);
    }
    SelectObject(dc, old);
    ReleaseDC(list, dc);
    return widest;
}

TEST_F(SetupDialog, ListsEveryPortSelectsTheCurrentPrinterAndTakesTheChosenEntry)
{
    add_printer("QwFake Alpha", "qwfake,LPT1:,LPT2:");
    add_printer("QwFake Beta", "betadrv,COM1:");
    // LPT2: is the second port, so the entry to be selected is index 1 and not the 0 that a match
    // on the name alone would give.
    PRP_SetPrinterAsIs("QwFake Alpha,qwfake,LPT2:");
    struct {
        DEVMODEA mode;
    } alpha = {};
    strcpy(reinterpret_cast<char*>(alpha.mode.dmDeviceName), "QwFake Alpha");
    alpha.mode.dmSize = sizeof(DEVMODEA);
    // Stores a device mode for Alpha so that the later switch to Beta has something to drop.
    PRP_SetDevMode(&alpha.mode);

    std::vector<std::string> entries;
    // The start values differ from each other and from the expected results, so the checks fail if
    // the steps never run: -1 for the extent cannot equal -2 for the measured width.
    LRESULT selected = -1, extent = -1;
    LONG measured = -2;
    bool focused = false;
    // The steps run inside PRP_PrinterSetup while the dialog exists, so window state has to be
    // copied to these locals there and checked after the call returns.
    device_.setup_steps = [&](HWND dialog) {
        HWND list = GetDlgItem(dialog, PRP_SETUP_LIST);
        entries = list_entries(list);
        selected = SendMessageA(list, LB_GETCURSEL, 0, 0);
        focused = GetFocus() == list;
        extent = SendMessageA(list, LB_GETHORIZONTALEXTENT, 0, 0);
        measured = widest_entry(list, entries);
        // Index 2 is Beta on COM1:. LB_SETCURSEL sends the dialog no LBN_SELCHANGE, so OK must
        // work from the list's selection and not from a notification.
        SendMessageA(list, LB_SETCURSEL, 2, 0);
        SendMessageA(dialog, WM_COMMAND, IDOK, 0);
    };
    EXPECT_EQ(PRP_PrinterSetup(nullptr), 0);
    EXPECT_EQ(entries, (std::vector<std::string>{"QwFake Alpha on LPT1:", "QwFake Alpha on LPT2:", "QwFake Beta on COM1:"}));
    EXPECT_EQ(selected, 1) << "the current printer's port";
    EXPECT_TRUE(focused);
    EXPECT_EQ(extent, measured);
    EXPECT_EQ(current(), "QwFake Beta,betadrv,COM1:");
    EXPECT_EQ(PRP_GetDevMode(), nullptr) << "Alpha's device mode dropped";

    // Cancel changes nothing; the current printer is found from the top
    device_.setup_steps = [&](HWND dialog) {
        HWND list = GetDlgItem(dialog, PRP_SETUP_LIST);
        selected = SendMessageA(list, LB_GETCURSEL, 0, 0);
        // Moves the selection away from the current printer first, otherwise a Cancel that stored
        // the entry would go unnoticed.
        SendMessageA(list, LB_SETCURSEL, 0, 0);
        SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    };
    EXPECT_EQ(PRP_PrinterSetup(nullptr), 0);
    EXPECT_EQ(selected, 2);
    EXPECT_EQ(current(), "QwFake Beta,betadrv,COM1:");

    // OK with Alpha's second port keeps Alpha's driver with that port only
    PRP_SetPrinterAsIs("QwFake Alpha,qwfake");
    device_.setup_steps = [&](HWND dialog) {
        HWND list = GetDlgItem(dialog, PRP_SETUP_LIST);
        selected = SendMessageA(list, LB_GETCURSEL, 0, 0);
        // Index 1 is Alpha on LPT2:. The driver entry is "qwfake,LPT1:,LPT2:", and only the chosen
        // port may end up in the printer text.
        SendMessageA(list, LB_SETCURSEL, 1, 0);
        SendMessageA(dialog, WM_COMMAND, IDOK, 0);
    };
    EXPECT_EQ(PRP_PrinterSetup(nullptr), 0);
    EXPECT_EQ(selected, 0) << "a text without a port finds the printer's first entry";
    EXPECT_EQ(current(), "QwFake Alpha,qwfake,LPT2:");
}

TEST_F(SetupDialog, TheSetupButtonRunsTheDriverPropertiesOfTheSelectedPrinterAndStays)
{
    add_printer("QwFake Alpha", "qwfake,LPT1:");
    add_printer("QwFake Beta", "betadrv,COM1:");
    PRP_SetPrinterAsIs("QwFake Alpha,qwfake,LPT1:");
    bool still_open = false;
    device_.setup_steps = [&](HWND dialog) {
        SendMessageA(GetDlgItem(dialog, PRP_SETUP_LIST), LB_SETCURSEL, 1, 0);
        // Drops the calls made while the dialog was being set up, leaving just those the button
        // causes.
        device_.calls.clear();
        SendMessageA(dialog, WM_COMMAND, PRP_SETUP_BUTTON, 0);
        // SendMessageA returns after the button has been handled, so this reads the state between
        // the button and the Cancel below.
        still_open = IsWindowVisible(dialog) != 0 || IsWindow(dialog);
        SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    };
    PRP_PrinterSetup(nullptr);
    EXPECT_TRUE(still_open);
    EXPECT_EQ(device_.calls, (std::vector<std::string>{"open QwFake Beta", "properties 0", "properties 6", "close"}));
    // The device mode from the driver properties stays although the dialog was cancelled, so it
    // can belong to Beta while the current printer is still Alpha.
    ASSERT_NE(PRP_GetDevMode(), nullptr);
    EXPECT_STREQ(reinterpret_cast<const char*>(PRP_GetDevMode()->dmDeviceName), "QwFake Beta");
    EXPECT_EQ(current(), "QwFake Alpha,qwfake,LPT1:") << "the printer itself changes only with OK";
}

TEST_F(SetupDialog, OkKeepsThePrinterWhenTheTextWouldBeTooLong)
{
    const std::string name(200, 'n');
    // The full text would be 200 + 1 + 6 + 1 + 120 = 328 characters: name, comma, driver, comma,
    // port.
    add_printer(name, "qwfake," + std::string(120, 'p'));
    PRP_SetPrinterAsIs("QwFake Alpha,qwfake,LPT1:");
    device_.setup_steps = [&](HWND dialog) {
        SendMessageA(GetDlgItem(dialog, PRP_SETUP_LIST), LB_SETCURSEL, 0, 0);
        SendMessageA(dialog, WM_COMMAND, IDOK, 0);
    };
    PRP_PrinterSetup(nullptr);
    EXPECT_EQ(current(), "QwFake Alpha,qwfake,LPT1:");
}

using PrintDialog = PrintTest;

// Builds attributes that ask for a page range. Fields not set here stay 0, which leaves the
// printer name null.
QCL_PRINTDLG_ATTRS page_range(long from, long to, long min, long max)
{
    QCL_PRINTDLG_ATTRS a = {};
    a.page_numbers = 1;
    a.from_page = from;
    a.to_page = to;
    a.min_page = min;
    a.max_page = max;
    a.copies = 1;
    a.collate = 1;
    return a;
}

TEST_F(PrintDialog, PageNumbersFillTheRangeOrRefuseWithoutADialog)
{
    // From and to pages of 0 count as not given and are filled from the limits, here 1 and 10.
    QCL_PRINTDLG_ATTRS a = page_range(0, 0, 1, 10);
    EXPECT_EQ(QCL_PrintDlg(nullptr, &a), 1);
    ASSERT_EQ(device_.print_dialogs.size(), 1u);
    EXPECT_EQ(device_.print_dialogs[0].nFromPage, 1);
    EXPECT_EQ(device_.print_dialogs[0].nToPage, 10);
    EXPECT_EQ(device_.print_dialogs[0].Flags & PD_PAGENUMS, static_cast<DWORD>(PD_PAGENUMS));
    // The request for the defaults comes before the dialog and is not among the recorded
    // print_dialogs, which hold one entry.
    EXPECT_EQ(device_.calls.front(), "print_dialog " + std::to_string(PD_RETURNDEFAULT));

    // In the last row -2 lies inside -5..10, so the limits do not refuse it; -4 is the answer to a
    // from page below 1.
    const struct {
        long from, to, min, max, answer;
    } refusals[] = {
        {5, 8, 6, 10, -3},   // from below the min page
        {1, 11, 1, 10, -2},  // to above the max page
        {0, 4, 0, 10, -4},   // a from page of 0 taken from a min page of 0
        {-2, 4, -5, 10, -4},
    };
    for (const auto& r : refusals) {
        // The successful call above left a dialog recorded, which would break the empty check.
        device_.print_dialogs.clear();
        QCL_PRINTDLG_ATTRS b = page_range(r.from, r.to, r.min, r.max);
        EXPECT_EQ(QCL_PrintDlg(nullptr, &b), r.answer) << r.from << ".." << r.to;
        EXPECT_TRUE(device_.print_dialogs.empty()) << "no dialog";
    }
}

TEST_F(PrintDialog, TheAttributesReachTheDialogAndComeBack)
{
    char printer[256] = "unchanged";
    QCL_PRINTDLG_ATTRS a = {};
    a.selection = 1;
    a.no_page_numbers = 1;
    a.collate = 1;
    a.copies = 4;
    a.print_to_file = 1;
    a.hide_print_to_file = 1;
    a.from_page = 2;
    a.to_page = 3;
    a.min_page = 1;
    a.max_page = 9;
    a.printer_name = printer;
    // These fields have their own numbering: orientation 1 is landscape and 2 portrait, colour 1
    // is colour and 2 monochrome, the reverse of the DEVMODE values; duplex 3 becomes
    // DMDUP_VERTICAL.
    a.orientation = 1;
    a.colour = 2;
    a.duplex = 3;
    a.paper_size = DMPAPER_A4;
    a.paper_source = DMBIN_MANUAL;
    a.scale = 50;
    a.quality = 2;
    device_.print_dialog_answer = [](PRINTDLGA& pd, DEVMODEA* dm) {
        // Replaces all the flags, so PD_COLLATE and PD_SELECTION are gone from the answer.
        pd.Flags = PD_PAGENUMS | PD_NOSELECTION | PD_DISABLEPRINTTOFILE | 0x40000;
        // Read as a signed 16-bit value, 40000 would come back as -25536.
        pd.nFromPage = 40000;  // zero-extended from 16 bits
        pd.nToPage = 40001;
        pd.nCopies = 2;
        dm->dmOrientation = DMORIENT_PORTRAIT;
        dm->dmColor = DMCOLOR_COLOR;
        dm->dmDuplex = DMDUP_SIMPLEX;
        dm->dmPaperSize = DMPAPER_LETTER;
        dm->dmDefaultSource = 0;
        dm->dmScale = 75;
        dm->dmPrintQuality = DMRES_DRAFT;
        dm->dmCopies = 7;
        // Differs from the name in the device names, so the test shows which of the two reaches
        // the caller's buffer.
        strcpy(reinterpret_cast<char*>(dm->dmDeviceName), "QwFake Other");
        return TRUE;
    };
    EXPECT_EQ(QCL_PrintDlg(nullptr, &a), 1);

    ASSERT_EQ(device_.print_dialogs.size(), 1u);
    const PRINTDLGA& got = device_.print_dialogs[0];
    // Compares the whole value, so any extra flag passed to the dialog fails too.
    EXPECT_EQ(got.Flags, static_cast<DWORD>(PD_SELECTION | PD_NOPAGENUMS | PD_COLLATE | PD_PRINTTOFILE | PD_HIDEPRINTTOFILE));
    EXPECT_EQ(got.nFromPage, 2);
    EXPECT_EQ(got.nToPage, 3);
    EXPECT_EQ(got.nMinPage, 1);
    EXPECT_EQ(got.nMaxPage, 9);
    EXPECT_EQ(got.nCopies, 4);
    // The recorded mode holds what went in: 4 copies, not the 7 the answer writes.
    const DEVMODEA& mode = device_.print_dialog_modes[0];
    EXPECT_EQ(mode.dmCopies, 4);
    EXPECT_EQ(mode.dmCollate, DMCOLLATE_TRUE);
    EXPECT_EQ(mode.dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(mode.dmColor, DMCOLOR_MONOCHROME);
    EXPECT_EQ(mode.dmDuplex, DMDUP_VERTICAL);
    EXPECT_EQ(mode.dmPaperSize, DMPAPER_A4);
    EXPECT_EQ(mode.dmDefaultSource, DMBIN_MANUAL);
    EXPECT_EQ(mode.dmScale, 50);
    EXPECT_EQ(mode.dmPrintQuality, DMRES_MEDIUM);

    // The flags are rebuilt from the answer, so selection and no_page_numbers, both 1 on the way
    // in, are cleared.
    EXPECT_EQ(a.all_pages, 0);
    EXPECT_EQ(a.page_numbers, 1);
    EXPECT_EQ(a.selection, 0);
    EXPECT_EQ(a.no_page_numbers, 0);
    EXPECT_EQ(a.no_selection, 1);
    EXPECT_EQ(a.print_to_file, 0);
    EXPECT_EQ(a.disable_print_to_file, 1);
    EXPECT_EQ(a.hide_print_to_file, 0);
    EXPECT_EQ(a.from_page, 40000);
    EXPECT_EQ(a.to_page, 40001);
    EXPECT_EQ(a.collate, 1) << "collate came back 0: set again";
    EXPECT_EQ(a.copies, 7) << "and the copies taken from the device mode";
    EXPECT_STREQ(printer, "QwFake Default") << "the device names' printer, which differs";
    EXPECT_EQ(a.orientation, 2);
    EXPECT_EQ(a.colour, 1);
    EXPECT_EQ(a.duplex, 1);
    EXPECT_EQ(a.paper_size, DMPAPER_LETTER);
    EXPECT_EQ(a.paper_source, DMBIN_MANUAL) << "a source of 0 leaves the field";
    EXPECT_EQ(a.scale, 75);
    EXPECT_EQ(a.quality, 4) << "draft";
}

TEST_F(PrintDialog, AllPagesAndTheQualityScale)
{
    const struct {
        short quality_back;
        // The DMRES constants are negative, from -4 for high to -1 for draft, and map to 1 to 4. A
        // positive value such as 600 is a resolution and passes unchanged.
        short expected;
    } qualities[] = {{DMRES_HIGH, 1}, {DMRES_MEDIUM, 2}, {DMRES_LOW, 3}, {DMRES_DRAFT, 4}, {600, 600}, {0, 0}};
    for (const auto& q : qualities) {
        QCL_PRINTDLG_ATTRS a = {};
        a.collate = 1;
        const short back = q.quality_back;
        device_.print_dialog_answer = [back](PRINTDLGA& pd, DEVMODEA* dm) {
            // PD_ALLPAGES is 0 and cannot be tested as a bit; all pages follows from neither
            // PD_PAGENUMS nor PD_SELECTION being set.
            pd.Flags = PD_COLLATE;
            dm->dmPrintQuality = back;
            // Even when the dialog answers FALSE, the attributes are still written back, as the
            // checks below rely on.
            return FALSE;
        };
        EXPECT_EQ(QCL_PrintDlg(nullptr, &a), 0) << "the dialog's answer";
        EXPECT_EQ(a.all_pages, 1);
        EXPECT_EQ(a.quality, q.expected) << q.quality_back;
    }
}

}  // namespace
}  // namespace qwt
