// The printer device context of a grid and its device mode, on the fake printer: which printer
// and port, the print settings mapped onto the device mode, who makes the copies, the
// application's device mode, label paper on continuous forms, the driver's prompt and a refused
// merge.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "grid/data/data.h"
#include "grid/view/view.h"
#include "tests/grid_window/grid_window_env.h"
#include "tests/support/grid_host.h"
#include "tests/support/print_fake.h"

namespace {

// Two short rows are enough, since these tests open a device context and never print a page.
constexpr char kSyntax[] = "release 9;\nrowframe(units=2)\ndetail(height=200)\n"
                           "table(column=(type=long name=a))\ndata(1 2)\n";

class PrinterDC : public ::testing::Test {
protected:
    PrinterDC() : grid_(host_, kSyntax, WS_CHILD, 300, 200) {}
    RF_INSTANCE* g() const { return grid_.instance(); }
    void Modify(const std::string& statement)
    {
        char* error = rfModify(grid_.window(), statement.c_str());
        EXPECT_EQ(error, nullptr) << statement << ": " << error;
        rfStgFree(grid_.window(), error);
    }
    // Opens and closes the grid's printer DC: whether one was made.
    bool Open(int prompt = 1)
    {
        // The context is closed at once; the tests afterwards read what the fake recorded about
        // it, such as its device, port and mode.
        HDC dc = rfCreatePrinterDC(g(), prompt);
        if (dc)
            rfPrintDevice()->closeDC(dc);
        return dc != nullptr;
    }
    // This describes the last context opened and needs a non-empty dc_mode, so tests check for one
    // where the grid may have passed none.
    const DEVMODEA& Mode() const { return qwt::PrintFake::Mode(printer_.dc_mode); }
    void ClearSettings()
    {
        // Zero means "not set" for these fields. The bit in print_state is the one that says the
        // driver makes the copies, and the fake's list of calls grows until it is cleared.
        RF_INSTANCE* i = g();
        i->print_orientation = i->print_paper_size = i->print_paper_source = i->print_copies = 0;
        i->print_quality = i->print_color = i->print_duplex = i->print_scale = 0;
        i->view_flags2 &= ~(RF_VIEW2_PRINT_PROMPT | RF_VIEW2_NO_DIALOGS);
        i->print_state &= ~0x10000000u;
        printer_.property_modes.clear();
    }
    // The fake comes first so that it is in place before the grid is built and still there when
    // the grid is destroyed.
    qwt::PrintFake printer_;
    qwt::GridHost host_;
    qwt::GridWindow grid_;
};

TEST_F(PrinterDC, TheNamedPrinterTheApplicationsAndThePrintFile)
{
    Modify("rowframe.print.printername='Ghost'");
    EXPECT_FALSE(Open()) << "not listed, and the default printer is not allowed";
    EXPECT_TRUE(printer_.Calls().empty());

    // The printer name is still the unlisted one; this setting alone turns the failure into a
    // fallback to the application's printer.
    Modify("rowframe.print.canusedefaultprinter=yes");
    ASSERT_TRUE(Open());
    EXPECT_EQ(printer_.dc_device, "Fake600") << "the application's printer";
    EXPECT_EQ(printer_.dc_port, "FAKE:");

    // The entry holds the driver and the port. Only the first comma separates them, so the driver
    // is "laserdrv" and all the rest, with its own comma, is the port.
    printer_.devices["Laser One"] = "laserdrv,LPT1:,extra";
    Modify("rowframe.print.printername='Laser One' rowframe.print.canusedefaultprinter=no");
    ASSERT_TRUE(Open());
    EXPECT_EQ(printer_.dc_device, "Laser One");
    EXPECT_EQ(printer_.dc_driver, "laserdrv");
    EXPECT_EQ(printer_.dc_port, "LPT1:,extra") << "split at the first comma";
    EXPECT_STREQ(g()->printer_device, "Laser One");
    EXPECT_TRUE(printer_.dc_mode.empty()) << "no setting needs a device mode";

    Modify("rowframe.print.filename='c:\\out\\report.prn'");
    ASSERT_TRUE(Open());
    EXPECT_EQ(printer_.dc_port, "c:\\out\\report.prn");
    // The file name replaces the port both in the context and in the grid's own field, while the
    // printer stays the same.
    EXPECT_STREQ(g()->printer_port, "c:\\out\\report.prn");

    Modify("rowframe.print.printername='' rowframe.print.filename=''");
    printer_.app_device.clear();
    EXPECT_FALSE(Open()) << "no application printer";
}

TEST_F(PrinterDC, SettingsMapOntoTheDeviceMode)
{
    // Each case writes one field of the grid and reads one of the device mode through member
    // pointers. Some values do not pass straight through: quality 1 to 4 becomes -4 to -1, and
    // duplex 2 and 3 change places. Values off the scale fall back to the result for 1, as quality
    // 7 and duplex 9 show.
    const struct {
        int16_t RF_INSTANCE::*setting;
        int16_t value;
        DWORD field;
        short DEVMODEA::*target;
        short expected;
    } cases[] = {
        {&RF_INSTANCE::print_orientation, 1, DM_ORIENTATION, &DEVMODEA::dmOrientation, DMORIENT_LANDSCAPE},
        {&RF_INSTANCE::print_orientation, 2, DM_ORIENTATION, &DEVMODEA::dmOrientation, DMORIENT_PORTRAIT},
        {&RF_INSTANCE::print_paper_size, 9, DM_PAPERSIZE, &DEVMODEA::dmPaperSize, 9},
        {&RF_INSTANCE::print_paper_source, 7, DM_DEFAULTSOURCE, &DEVMODEA::dmDefaultSource, 7},
        {&RF_INSTANCE::print_color, 1, DM_COLOR, &DEVMODEA::dmColor, DMCOLOR_COLOR},
        {&RF_INSTANCE::print_color, 2, DM_COLOR, &DEVMODEA::dmColor, DMCOLOR_MONOCHROME},
        {&RF_INSTANCE::print_quality, 1, DM_PRINTQUALITY, &DEVMODEA::dmPrintQuality, -4},
        {&RF_INSTANCE::print_quality, 2, DM_PRINTQUALITY, &DEVMODEA::dmPrintQuality, -3},
        {&RF_INSTANCE::print_quality, 3, DM_PRINTQUALITY, &DEVMODEA::dmPrintQuality, -2},
        {&RF_INSTANCE::print_quality, 4, DM_PRINTQUALITY, &DEVMODEA::dmPrintQuality, -1},
        {&RF_INSTANCE::print_quality, 7, DM_PRINTQUALITY, &DEVMODEA::dmPrintQuality, -4},
        {&RF_INSTANCE::print_duplex, 1, DM_DUPLEX, &DEVMODEA::dmDuplex, 1},
        {&RF_INSTANCE::print_duplex, 2, DM_DUPLEX, &DEVMODEA::dmDuplex, 3},
        {&RF_INSTANCE::print_duplex, 3, DM_DUPLEX, &DEVMODEA::dmDuplex, 2},
        {&RF_INSTANCE::print_duplex, 9, DM_DUPLEX, &DEVMODEA::dmDuplex, 1},
        {&RF_INSTANCE::print_scale, 50, DM_SCALE, &DEVMODEA::dmScale, 50},
    };
    for (const auto& k : cases) {
        // Settings left from the case before would add their own bits to dmFields and break the
        // exact comparison below.
        ClearSettings();
        g()->*k.setting = k.value;
        ASSERT_TRUE(Open()) << k.field << " " << k.value;
        ASSERT_FALSE(printer_.dc_mode.empty()) << k.field << " " << k.value;
        EXPECT_EQ(Mode().*k.target, k.expected) << k.field << " " << k.value;
        EXPECT_EQ(Mode().dmFields, k.field) << "only the setting's own bit: " << k.value;
        EXPECT_STREQ(reinterpret_cast<const char*>(Mode().dmDeviceName), "Fake600");
        // The order matters: the first call gives the size of the buffer, the second fills it with
        // the printer's defaults, and only then can the changed fields be merged.
        EXPECT_EQ(printer_.property_modes, (std::vector<DWORD>{0, DM_OUT_BUFFER, DM_IN_BUFFER | DM_OUT_BUFFER}))
            << "size, the printer's own, the merge";
    }
}

TEST_F(PrinterDC, CustomPaperIsNotMerged)
{
    Modify("rowframe.print.paper.size=256 rowframe.print.custompage.width=100 rowframe.print.custompage.length=150");
    printer_.property_modes.clear();
    ASSERT_TRUE(Open());
    EXPECT_EQ(Mode().dmPaperSize, 256);
    // The width is set in millimetres and the device mode counts tenths, so 100 becomes 1000 and
    // the length 150 becomes 1500.
    EXPECT_EQ(Mode().dmPaperWidth, 1000);
    EXPECT_EQ(Mode().dmPaperLength, 1500);
    EXPECT_EQ(Mode().dmFields, static_cast<DWORD>(DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH));
    EXPECT_EQ(printer_.property_modes, (std::vector<DWORD>{0, DM_OUT_BUFFER})) << "no merge";
}

TEST_F(PrinterDC, TheDriverMakesTheCopiesWhenItCan)
{
    Modify("rowframe.print.copies=3 rowframe.print.collate=no");
    printer_.copies_limit = 5;
    ASSERT_TRUE(Open());
    EXPECT_EQ(Mode().dmCopies, 3);
    EXPECT_EQ(Mode().dmFields, static_cast<DWORD>(DM_COPIES));
    // This bit tells the print job that one pass is enough; without it the job would print the
    // copies itself.
    EXPECT_NE(g()->print_state & 0x10000000u, 0u);

    printer_.copies_limit = 2;
    ASSERT_TRUE(Open());
    // Three copies exceed the limit of 2, so the bit set by the previous opening must be taken
    // back.
    EXPECT_EQ(g()->print_state & 0x10000000u, 0u) << "the job prints each copy";
    EXPECT_TRUE(printer_.dc_mode.empty()) << "nothing set and no prompt: the grid's device mode fails";

    Modify("rowframe.print.collate=yes");
    // The limit is raised again, so a driver that cannot make the copies is ruled out as the
    // reason for the empty list.
    printer_.copies_limit = 5;
    printer_.property_modes.clear();
    ASSERT_TRUE(Open());
    EXPECT_TRUE(printer_.property_modes.empty()) << "collated copies need no device mode";
}

TEST_F(PrinterDC, TheApplicationsDeviceModeOfTheSameDevice)
{
    printer_.app_mode = qwt::PrintFake::DriverMode("Fake600");
    // The reference points into the vector's bytes, so edits through it change the application's
    // mode directly; app_mode must not be resized while it is in use.
    DEVMODEA& app = *reinterpret_cast<DEVMODEA*>(printer_.app_mode.data());
    app.dmOrientation = DMORIENT_LANDSCAPE;
    app.dmPaperSize = DMPAPER_A4;
    app.dmFields = DM_ORIENTATION;

    ASSERT_TRUE(Open());
    EXPECT_EQ(printer_.dc_mode, printer_.app_mode) << "nothing of the grid's: the application's as it is";

    g()->print_color = 2;
    ASSERT_TRUE(Open());
    EXPECT_EQ(Mode().dmFields, 0x7FFE1Fu);
    // The application's dmFields names only the orientation, yet its paper size arrives too: the
    // bytes are taken over as a block and not field by field.
    EXPECT_EQ(Mode().dmPaperSize, DMPAPER_A4) << "the application's first 156 bytes";
    EXPECT_EQ(Mode().dmColor, DMCOLOR_MONOCHROME);

    printer_.merge_answer = -1;
    ASSERT_TRUE(Open());
    EXPECT_EQ(printer_.dc_mode, printer_.app_mode) << "a refused merge: the application's device mode";

    // The device name no longer matches Fake600. The merge is still refused here, so neither the
    // grid's mode nor the application's is left and the context opens with none.
    lstrcpyA(reinterpret_cast<char*>(app.dmDeviceName), "Other");
    ASSERT_TRUE(Open());
    EXPECT_TRUE(printer_.dc_mode.empty()) << "another device's mode is not used";
}

TEST_F(PrinterDC, LabelsOnContinuousFormsSetThePaperLength)
{
    RF_INSTANCE* i = g();
    i->presentation_style = RF_STYLE_LABEL;
    i->label_sheet = 0;
    i->label_rows = 10;
    i->label_height = 1000; // thousandths of an inch
    i->label_rows_spacing = 0;
    i->print_margin_top = i->print_margin_bottom = 0;
    // Ten rows of 1000 are 10 inches, or 254 millimetres, and the device mode counts tenths of a
    // millimetre: 2540. Row spacing and margins are 0, so nothing else enters the sum.
    EXPECT_EQ(rfLabelPaperLength(i, 10000), 2540);
    ASSERT_TRUE(Open());
    EXPECT_EQ(Mode().dmPaperLength, 2540);
    EXPECT_EQ(Mode().dmFields, static_cast<DWORD>(DM_PAPERLENGTH));
    i->presentation_style = 0;
}

TEST_F(PrinterDC, ThePromptAndItsCancel)
{
    Modify("rowframe.print.prompt=yes");
    ASSERT_TRUE(Open(1));
    ASSERT_FALSE(printer_.property_modes.empty());
    EXPECT_EQ(printer_.property_modes.back(), static_cast<DWORD>(DM_IN_BUFFER | DM_OUT_BUFFER | DM_IN_PROMPT));

    printer_.property_modes.clear();
    // The argument 0 switches the prompt off for this call although the grid's setting is still
    // on. With no other setting there is nothing to merge.
    ASSERT_TRUE(Open(0));
    EXPECT_TRUE(printer_.property_modes.empty()) << "without prompting the prompt alone needs no device mode";

    g()->view_flags2 |= RF_VIEW2_NO_DIALOGS;
    // A real setting is needed now: with the prompt suppressed and nothing else set, no device
    // mode would be asked for and the list would stay empty.
    g()->print_orientation = 2;
    ASSERT_TRUE(Open(1));
    EXPECT_EQ(printer_.property_modes.back(), static_cast<DWORD>(DM_IN_BUFFER | DM_OUT_BUFFER))
        << "no print user interface";
    g()->view_flags2 &= ~RF_VIEW2_NO_DIALOGS;

    g()->print_orientation = 3;
    printer_.merge_answer = IDCANCEL;
    printer_.property_modes.clear();
    ASSERT_TRUE(Open(1));
    EXPECT_EQ(printer_.property_modes.back(), static_cast<DWORD>(DM_IN_BUFFER | DM_OUT_BUFFER | DM_IN_PROMPT));
    // Cancelling drops the grid's device mode but not the context, so Open still succeeds.
    EXPECT_TRUE(printer_.dc_mode.empty()) << "the cancelled dialog: the DC without the grid's device mode";

    printer_.open_fails = true;
    // The merge would succeed again, which leaves the failed opening of the printer as the only
    // reason why no device mode is asked for.
    printer_.merge_answer = IDOK;
    printer_.property_modes.clear();
    ASSERT_TRUE(Open(1));
    EXPECT_TRUE(printer_.property_modes.empty()) << "the printer could not be opened";
}

} // namespace
