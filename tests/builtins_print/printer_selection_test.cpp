// The current printer: SetPrinter, GetPrinter and GetPrinters, the printer information the grid
// engine and the fonts read, the stored device mode, and the refusals of a secured session.
#include <gtest/gtest.h>

#include <cstring>

#include "controls/hooks.h"

#include "tests/builtins_print/print_fixture.h"

namespace qwt {
namespace {

using Selection = PrintTest;

// A device name alone takes its driver and ports from the printer's devices entry, while a text
// with two tabs brings its own driver and port and is accepted once a device context can be made
// with them. The current printer is kept with commas but answered with tabs, so the test compares
// both forms.
TEST_F(Selection, SetPrinterTakesTheProfileEntryOrTestsTheGivenDriver)
{
    add_printer("QwFake Alpha", "qwfake,LPT1:,LPT2:");

    EXPECT_EQ(as_int(call(fnSetPrinter, {string_("QwFake Alpha")})), 1);
    EXPECT_EQ(current(), "QwFake Alpha,qwfake,LPT1:,LPT2:") << "the device alone takes driver and ports";
    // Of the three commas in the stored text, the first two become tabs. The one between LPT1: and
    // LPT2: stays, because it belongs to the port list.
    EXPECT_EQ(text(call(fnGetPrinter, {})), "QwFake Alpha\tqwfake\tLPT1:,LPT2:") << "the first two commas";

    // Emptied first, so that the comparison below sees the work of this one call. The driver given
    // differs from the "qwfake" of the entry, which shows that the entry does not override it.
    device_.calls.clear();
    EXPECT_EQ(as_int(call(fnSetPrinter, {string_("QwFake Alpha\totherdrv\tC:\\out.prn")})), 1);
    EXPECT_EQ(current(), "QwFake Alpha,otherdrv,C:\\out.prn");
    EXPECT_EQ(device_.calls, (std::vector<std::string>{"create_dc otherdrv|QwFake Alpha|C:\\out.prn", "delete_dc"}))
        << "the driver tested with a device context";

    // The next text is well formed, so its -1 comes from the device context that could not be
    // made.
    device_.failing = {"create_dc"};
    const OT_RETURN_VAL refused = call(fnSetPrinter, {string_("QwFake Alpha\tbroken\tLPT9:")});
    EXPECT_EQ(as_int(refused), -1);
    EXPECT_EQ(refused.node.flags, 0x0500);
    EXPECT_EQ(as_int(call(fnSetPrinter, {string_("QwFake Alpha\tno second tab")})), -1);
    EXPECT_EQ(as_int(call(fnSetPrinter, {string_("QwFake Missing")})), -1) << "no devices entry";
    const OT_RETURN_VAL null = call(fnSetPrinter, {null_of(OT_TYPE_STRING)});
    EXPECT_EQ(as_int(null), -1);
    EXPECT_FALSE(is_null(null)) << "SetPrinter answers -1, not null";
    EXPECT_EQ(current(), "QwFake Alpha,otherdrv,C:\\out.prn") << "each refusal leaves the printer";
}

// Lengths on both sides of the limit: a text of 155 characters must survive the round trip
// unchanged, and longer ones must be refused whole, never cut and stored.
TEST_F(Selection, ATextTooLongForThePrinterIsRefusedAndALongOneRoundTrips)
{
    const std::string name(120, 'n');
    add_printer(name, "qwfake,LPT1:");
    const std::string port = "C:\\" + std::string(20, 'p') + ".prn";
    // 120 + 1 + 6 + 1 + 27 characters of the tab form, 150 with the comma form's padding below
    const std::string printer = name + "\tqwfake\t" + port;
    EXPECT_EQ(as_int(call(fnSetPrinter, {string_(printer)})), 1);
    const std::string got = text(call(fnGetPrinter, {}));
    EXPECT_GT(got.size(), 80u) << "GetPrinter answers the whole text";
    EXPECT_EQ(got, printer);
    // Feeding the answer back checks that GetPrinter's tab form is one SetPrinter accepts, so a
    // program can save the printer and restore it later.
    EXPECT_EQ(as_int(call(fnSetPrinter, {string_(got)})), 1) << "SetPrinter(GetPrinter()) gives the same printer";
    EXPECT_EQ(text(call(fnGetPrinter, {})), printer);

    const std::string huge(400, 'h');
    // The entry has the first 250 characters of the name, so a 400-character name cut to that
    // length would find a printer. The -1 below shows that it is not cut.
    add_printer(huge.substr(0, 250), "qwfake,LPT1:");
    EXPECT_EQ(as_int(call(fnSetPrinter, {string_(huge)})), -1);
    // 250 + 1 + 6 + 1 + 60 = 318 characters. The device name has an entry here, so it is the
    // length of the whole text that counts.
    EXPECT_EQ(as_int(call(fnSetPrinter, {string_(huge.substr(0, 250) + "\tqwfake\t" + std::string(60, 'x'))})), -1)
        << "device, driver and port past 299 characters";
    EXPECT_EQ(text(call(fnGetPrinter, {})), printer) << "the current printer stays";
    EXPECT_EQ(PRP_SetPrinterAsIs(huge.c_str()), -1);
}

// One line for each port, so a printer with two ports appears twice, and the lines are separated
// by CR LF with none after the last.
TEST_F(Selection, GetPrintersListsEveryPortOfEveryPrinterWithItsDriver)
{
    EXPECT_EQ(text(call(fnGetPrinters, {})), "") << "no printers";
    add_printer("QwFake Alpha", "qwfake,LPT1:,LPT2:");
    add_printer("QwFake Plain", "nocomma");
    add_printer("QwFake Beta", "betadrv,COM1:");
    EXPECT_EQ(text(call(fnGetPrinters, {})),
              "QwFake Alpha\tqwfake\tLPT1:\r\nQwFake Alpha\tqwfake\tLPT2:\r\nQwFake Beta\tbetadrv\tCOM1:")
        << "a devices value without a comma skips its printer";
    // Three is also the number of lines listed here, but the next test gets 3 for nine lines. The
    // count is of printers, including the one whose entry is skipped in the text.
    char buffer[200];
    EXPECT_EQ(PRP_GetPrinters(buffer, sizeof buffer), 3) << "the printers enumerated";
}

// The length needed has to come from the actual names and ports: each line is 100 + 1 + 3 + 1 + 3
// + 2 = 110 bytes, nine lines make 990, and without the last CR LF 988 remain.
TEST_F(Selection, GetPrintersOfLongNamesAndManyPortsWritesOnlyWhatTheLengthAllows)
{
    std::string expected;
    for (char c : {'a', 'b', 'c'}) {
        const std::string name(100, c);
        add_printer(name, "drv,P1:,P2:,P3:");
        for (const char* port : {"P1:", "P2:", "P3:"})
            expected += name + "\tdrv\t" + port + "\r\n";
    }
    // Drops the CR LF after the last line, as the list has separators and no ending.
    expected.resize(expected.size() - 2);
    ASSERT_GT(expected.size(), 3u * 260u) << "more than the 260 bytes a printer was allowed";
    // The length includes the terminator: 989 for the 988 characters.
    EXPECT_EQ(PRP_GetPrintersLen(), static_cast<long>(expected.size()) + 1);
    EXPECT_EQ(text(call(fnGetPrinters, {})), expected);

    // Five bytes more than the length passed below, filled with a mark, so that a write past that
    // length shows.
    std::vector<char> buffer(expected.size() + 1 + 4, '#');
    const long short_length = static_cast<long>(expected.size());  // one short of the terminator
    // With a length of 988 the text is cut to 987 characters and its terminator takes the last
    // byte allowed. The count stays 3 although the text is cut.
    EXPECT_EQ(PRP_GetPrinters(buffer.data(), short_length), 3);
    EXPECT_EQ(std::string(buffer.data()), expected.substr(0, expected.size() - 1));
    EXPECT_EQ(std::string(buffer.data() + short_length, 5), std::string(5, '#')) << "nothing past the length";
}

TEST_F(Selection, PrinterInfoSplitsTheCurrentPrinterAtItsCommas)
{
    // The second case has two ports and answers the first, so the third field ends at the next
    // comma. A text with fewer than two commas answers 0.
    const struct {
        const char* text;
        long answer;
        const char *device, *driver, *port;
    } cases[] = {
        {"QwFake Alpha,qwfake,LPT1:", 1, "QwFake Alpha", "qwfake", "LPT1:"},
        {"QwFake Alpha,qwfake,LPT1:,LPT2:", 1, "QwFake Alpha", "qwfake", "LPT1:"},
        {"QwFake Alpha,qwfake", 0, nullptr, nullptr, nullptr},
        {"QwFake Alpha", 0, nullptr, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        // Stores the text without a devices entry; this test adds no printer.
        PRP_SetPrinterAsIs(c.text);
        char buffer[PRP_PRINTER_TEXT];
        char *driver = nullptr, *device = nullptr, *port = nullptr;
        EXPECT_EQ(PRP_GetPrinterInfo(&driver, &device, &port, buffer), c.answer) << c.text;
        if (!c.answer)
            continue;
        EXPECT_STREQ(device, c.device);
        EXPECT_STREQ(driver, c.driver);
        EXPECT_STREQ(port, c.port);
        // Eight bytes hold "QwFake " and a terminator, so no comma is left to split at. This call
        // comes after the comparisons because it is given the same three pointers.
        char small[8];
        EXPECT_EQ(PRP_GetPrinterInfoEx(&driver, &device, &port, small, sizeof small), 0) << "cut to its buffer";
    }
}

// The controls reach the printer through a function in their hook table. It takes driver, device
// and port in that order, while the printer's text begins with the device.
TEST_F(Selection, TheFontsOfTheCustomControlsReachTheCurrentPrinter)
{
    PRP_SetPrinterAsIs("QwFake Alpha,qwfake,LPT1:");
    char driver[PRP_PRINTER_TEXT], device[PRP_PRINTER_TEXT], port[PRP_PRINTER_TEXT];
    auto row = controls_hooks().rows().get_printer_info;
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row(driver, device, port), 1);
    EXPECT_STREQ(driver, "qwfake");
    EXPECT_STREQ(device, "QwFake Alpha");
    EXPECT_STREQ(port, "LPT1:");
    PRP_SetPrinterAsIs("QwFake Alpha,qwfake");
    EXPECT_EQ(row(driver, device, port), 0);
}

TEST_F(Selection, TheDeviceModeIsCopiedWithItsDriverBytes)
{
    // The extra bytes directly follow the structure, where a driver's private data lies.
    // dmDriverExtra announces them, and a copy of dmSize bytes alone would lose them.
    struct {
        DEVMODEA mode;
        unsigned char extra[8];
    } given = {};
    strcpy(reinterpret_cast<char*>(given.mode.dmDeviceName), "QwFake Alpha");
    given.mode.dmSize = sizeof(DEVMODEA);
    given.mode.dmDriverExtra = sizeof given.extra;
    memcpy(given.extra, "driver!", 8);
    DEVMODEA* stored = PRP_SetDevMode(&given.mode);
    ASSERT_NE(stored, nullptr);
    EXPECT_NE(stored, &given.mode);
    EXPECT_EQ(PRP_GetDevMode(), stored);
    EXPECT_EQ(GlobalSize(GlobalHandle(stored)), sizeof(DEVMODEA) + 8);
    EXPECT_STREQ(reinterpret_cast<const char*>(stored) + sizeof(DEVMODEA), "driver!");
    // Null clears the store, and the getter then answers null.
    EXPECT_EQ(PRP_SetDevMode(nullptr), nullptr);
    EXPECT_EQ(PRP_GetDevMode(), nullptr);
}

// The steps build on each other: the mode confirmed first is the one that the cancelled, failed
// and changed-printer calls start from.
TEST_F(Selection, SetupPrinterStoresTheConfirmedDeviceModeAndKeepsItOnCancel)
{
    add_printer("QwFake Alpha", "qwfake,LPT1:");
    add_printer("QwFake Beta", "qwfake,LPT2:");
    EXPECT_EQ(PRP_SetupPrinter(nullptr), -1) << "no current printer";

    PRP_SetPrinterAsIs("QwFake Alpha,qwfake,LPT1:");
    device_.fill_devmode = [](DEVMODEA& m) { m.dmCopies = 3; };
    EXPECT_EQ(PRP_SetupPrinter(nullptr), 1);
    // DocumentProperties with mode 0 asks for the size of the buffer. The dialog's own call then
    // has 4 | 2 = 6.
    EXPECT_EQ(device_.calls, (std::vector<std::string>{"open QwFake Alpha", "properties 0", "properties 6", "close"}))
        << "DM_IN_PROMPT | DM_OUT_BUFFER without a stored mode";
    ASSERT_NE(PRP_GetDevMode(), nullptr);
    EXPECT_EQ(PRP_GetDevMode()->dmCopies, 3);
    EXPECT_STREQ(reinterpret_cast<const char*>(PRP_GetDevMode()->dmDeviceName), "QwFake Alpha");

    device_.calls.clear();
    device_.properties_answer = IDCANCEL;
    // A value the store must not take: 3 after the cancel shows that the dialog's output is stored
    // on confirmation alone.
    device_.fill_devmode = [](DEVMODEA& m) { m.dmCopies = 9; };
    EXPECT_EQ(PRP_SetupPrinter(nullptr), 0);
    EXPECT_EQ(device_.calls, (std::vector<std::string>{"open QwFake Alpha", "properties 0", "properties 14", "close"}))
        << "with DM_IN_BUFFER and the stored mode";
    ASSERT_EQ(device_.properties_in.size(), 1u);
    EXPECT_EQ(device_.properties_in[0].dmCopies, 3);
    EXPECT_EQ(PRP_GetDevMode()->dmCopies, 3) << "cancel keeps the stored mode";

    device_.properties_answer = -1;
    EXPECT_EQ(PRP_SetupPrinter(nullptr), 0);
    EXPECT_EQ(PRP_GetDevMode()->dmCopies, 3);

    // the stored mode of Alpha does not go to Beta's driver, and is dropped
    device_.properties_answer = IDCANCEL;
    device_.properties_in.clear();
    device_.calls.clear();
    PRP_SetPrinterAsIs("QwFake Beta,qwfake,LPT2:");
    EXPECT_EQ(PRP_SetupPrinter(nullptr), 0);
    // The third call, after the open and the size query. 6 instead of 14 means that no input mode
    // was passed.
    EXPECT_EQ(device_.calls[2], "properties 6");
    EXPECT_TRUE(device_.properties_in.empty());
    EXPECT_EQ(PRP_GetDevMode(), nullptr);

    device_.unopenable = {"QwFake Beta"};
    EXPECT_EQ(PRP_SetupPrinter(nullptr), -1);
}

// Printer and entry are both set up, so the -1 comes from the missing window and not from a
// missing printer.
TEST_F(Selection, PrintSetupAndSetupPrinterNeedAnActiveFrameWindow)
{
    add_printer("QwFake Alpha", "qwfake,LPT1:");
    PRP_SetPrinterAsIs("QwFake Alpha,qwfake,LPT1:");
    EXPECT_EQ(as_int(call(fnPrintSetup, {})), -1);
    EXPECT_EQ(as_int(call(fnSetupPrinter, {})), -1);
    EXPECT_EQ(device_.calls, std::vector<std::string>{}) << "no dialog";
}

// Each builtin must stop before its work, report error 69 under its script name and return a void
// value. The name for fnSetupPrinter in the message is "SetupPrint".
TEST_F(Selection, ASecuredSessionRefusesThePrinterBuiltins)
{
    const struct {
        const char* name;
        Builtin builtin;
    } cases[] = {
        {"SetPrinter", fnSetPrinter}, {"GetPrinter", fnGetPrinter},  {"GetPrinters", fnGetPrinters},
        {"PrintSetup", fnPrintSetup}, {"SetupPrint", fnSetupPrinter},
    };
    s()->security = OB_SECURE_MODE_ALL;
    for (const auto& c : cases) {
        // A start value other than 0, so that the 0 expected below must have been written by the
        // call.
        long answer = -7;
        const OT_RETURN_VAL r = call(c.builtin, {string_("QwFake Alpha")}, &answer, 0);
        EXPECT_EQ(answer, 0) << c.name;
        EXPECT_EQ(take_errors(), std::vector<long>{69}) << c.name;
        // Position 0 means that the message begins with this sentence; more text may follow it.
        EXPECT_EQ(last_error_text().find(std::string("Function ") + c.name + " cannot be called from a secured runtime session"), 0u)
            << last_error_text();
        EXPECT_EQ(r.node.type, OT_TYPE_VOID) << c.name;
    }
    s()->security = 0;
}

}  // namespace
}  // namespace qwt
