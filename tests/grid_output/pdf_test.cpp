// The PDF export of a grid. The distill method: the PostScript printer installed through a
// recording spooler (by code page, with its driver files copied from the engine's "drivers"),
// the grid printed into a temporary PostScript file on the print fake, and the Ghostscript
// stand-in (bin/gsstandin) run on it: its command line, GS_LIB and the bytes it was given come
// back in the "PDF" it writes. The XSL-FO method: the Java library stand-in (bin/jvmstandin)
// logs every call FOP gets. A graph saved as PDF exports a copy with every other object hidden.
#include <gtest/gtest.h>

#include <windows.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "foundation/companions.h"
#include "graph/hooks.h"
#include "grid/data/data.h"
#include "grid/export/export.h"
#include "grid/expr/eval/eval.h"
#include "grid/export/saveas/saveas.h"
#include "grid/model/model.h"
#include "grid/view/view.h"
#include "tests/support/file_bytes.h"
#include "tests/grid_window/grid_window_env.h"
#include "tests/support/grid_host.h"
#include "tests/support/print_fake.h"

namespace {

// The tests list this printer under the name the export asks the spooler for. The expected call
// lists spell the same name out in full, so a change here must be made there as well.
constexpr char kPrinter[] = "Corvane Rowframe PS";

// The settings go after the data, so a test can add a block such as export.pdf(method=1) without
// touching the rest. The three rows of data(1 2 3) are the 3 that the XSL-FO tests expect as the
// export's answer.
std::string Syntax(const std::string& settings = "")
{
    return "release 9;\nrowframe(units=1)\nheader(height=20)\ndetail(height=10)\n"
           "table(column=(type=long name=a))\n"
           "rectangle(band=header name=block x='0' y='0' height='20' width='30' brush.hatch='6' brush.color='255' "
           "pen.style='5' pen.width='1' pen.color='255' background.mode='2' background.color='0')\n"
           "data(1 2 3)\n" +
           settings;
}

// Answers true for a folder as well as for a file, since only the presence of attributes is
// tested.
bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// GetTempPathA ends its answer with a backslash, so callers append a file name directly. BinFolder
// is the opposite: its callers add the backslash themselves.
std::string TempFolder()
{
    char folder[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    return folder;
}

// The folder of the running test program. Cutting at the last backslash drops both the program
// name and the backslash, so "C:\out\tests.exe" gives "C:\out".
std::string BinFolder()
{
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, sizeof path);
    *strrchr(path, '\\') = 0;
    return path;
}

// Asks Windows rather than getenv, because the C runtime keeps its own copy of the environment and
// would not see a change made through SetEnvironmentVariableA. The buffer starts zeroed, so a
// variable that is not set reads as an empty text.
std::string Env(const char* name)
{
    char value[2048] = {};
    GetEnvironmentVariableA(name, value, sizeof value);
    return value;
}

// The spooler as the tests want it: whether the export's printer exists, the code page, the
// processors and failures; what the export asked of it.
class RecordingSpooler : public RF_PDF_SPOOLER {
public:
    // Puts itself in place as the export's spooler for its own lifetime. previous_ is declared
    // last, so the fields the export may read or write are already built when rfSetPdfSpooler
    // runs. The folder made here is where the export copies the driver files.
    RecordingSpooler() : previous_(rfSetPdfSpooler(this))
    {
        folder = TempFolder() + "qw_pdf_drivers";
        CreateDirectoryA(folder.c_str(), nullptr);
    }
    // Gives the earlier spooler back first, then empties the folder. RemoveDirectoryA removes only
    // an empty folder, so every driver file that the tests can cause to be copied must be in this
    // list; names that were not copied simply fail to delete.
    ~RecordingSpooler() override
    {
        rfSetPdfSpooler(previous_);
        for (const char* name : {"PSCRIPT.DLL", "PSCRPTUI.DLL", "ADIST5.PPD", "ADIST5J.PPD", "ADIST5CS.PPD"})
            DeleteFileA((folder + "\\" + name).c_str());
        RemoveDirectoryA(folder.c_str());
    }
    // The handle only has to be non-null; 7 here and 8 in addPrinter are never used as pointers by
    // this class. The error is set last, so nothing in between can replace it before the export
    // reads it.
    BOOL openPrinter(const char* name, HANDLE* printer) override
    {
        calls.push_back(std::string("open ") + name);
        *printer = exists ? reinterpret_cast<HANDLE>(7) : nullptr;
        if (!exists)
            SetLastError(ERROR_INVALID_PRINTER_NAME);
        return exists;
    }
    BOOL closePrinter(HANDLE) override
    {
        calls.push_back("close");
        return TRUE;
    }
    // Answers the test's own folder instead of the system's driver directory, so that an
    // installation leaves nothing in Windows itself.
    BOOL driverDirectory(char* directory, DWORD size) override
    {
        calls.push_back("driver directory");
        snprintf(directory, size, "%s", folder.c_str());
        return TRUE;
    }
    // Records what it was given before it decides on failure, so the fields are filled even when
    // driver_error makes the call fail. A driver_error of 0 means success.
    BOOL addPrinterDriver(DRIVER_INFO_2A* info) override
    {
        calls.push_back("add driver");
        driver_name = info->pName;
        // A null environment means the current one to the spooler. It is kept as a readable text,
        // because a std::string cannot be made from a null pointer.
        environment = info->pEnvironment ? info->pEnvironment : "(current)";
        driver_path = info->pDriverPath;
        data_file = info->pDataFile;
        config_file = info->pConfigFile;
        if (driver_error)
            SetLastError(driver_error);
        return driver_error == 0;
    }
    // Follows the spooler's size convention: the bytes needed are reported in every case, and a
    // buffer that is too small gets FALSE with nothing written. Each attempt is logged, so the
    // single "processors" in the expected calls also shows that the export's first buffer was
    // large enough.
    BOOL enumPrintProcessors(BYTE* buffer, DWORD size, DWORD* needed, DWORD* count) override
    {
        calls.push_back("processors");
        // The buffer holds n records and then 64 bytes for the names. The names with their closing
        // zeros must fit into those 64: the two default ones take 8 + 9 = 17.
        const DWORD n = static_cast<DWORD>(processors.size());
        *needed = n * sizeof(PRINTPROCESSOR_INFO_1A) + 64;
        if (*needed > size)
            return FALSE;
        auto* info = reinterpret_cast<PRINTPROCESSOR_INFO_1A*>(buffer);
        // The texts start right behind the last record and each pName points into the same buffer,
        // so the answer stays valid exactly as long as the caller's buffer does.
        char* text = reinterpret_cast<char*>(buffer + n * sizeof(PRINTPROCESSOR_INFO_1A));
        for (DWORD i = 0; i < n; ++i) {
            strcpy(text, processors[i].c_str());
            info[i].pName = text;
            text += processors[i].size() + 1;
        }
        *count = n;
        return TRUE;
    }
    // Joins the fields that matter into one log line, so that a single comparison checks the name,
    // the port, the driver and the processor together.
    HANDLE addPrinter(PRINTER_INFO_2A* info) override
    {
        calls.push_back(std::string("add printer ") + info->pPrinterName + " port " + info->pPortName + " driver " +
                        info->pDriverName + " processor " + info->pPrintProcessor);
        if (printer_error) {
            SetLastError(printer_error);
            return nullptr;
        }
        // From now on openPrinter succeeds. The second export of the distill test relies on this
        // to find the printer without installing it again.
        exists = true;
        return reinterpret_cast<HANDLE>(8);
    }
    UINT ansiCodePage() override { return code_page; }

    // A fresh spooler has no printer, so the export goes through the whole installation. Tests
    // that are not about installing set this to true.
    bool exists = false;
    UINT code_page = 1252;
    // WinPrint comes second on purpose: the expected "processor WinPrint" then shows that the
    // export picks it by name and not because it is the first in the list.
    std::vector<std::string> processors{"hpprint", "WinPrint"};
    // Windows error codes to fail with; 0 lets the call succeed.
    DWORD driver_error = 0, printer_error = 0;
    std::string folder;
    std::vector<std::string> calls;
    std::string driver_name, environment, driver_path, data_file, config_file;

private:
    RF_PDF_SPOOLER* previous_;
};

// The print fake whose printer writes a PostScript text into the port it prints to (the file).
class PostScriptPrinter : public qwt::PrintFake {
public:
    // Makes the export's printer known to the print fake, in the "driver,port" form of a Windows
    // device entry.
    PostScriptPrinter() { devices[kPrinter] = "winspool,FILE:"; }
    int endDoc(HDC dc) override
    {
        if (FILE* f = fopen(dc_port.c_str(), "wb")) {
            fputs("%!PS-Adobe-3.0 of the grid\n", f);
            fclose(f);
        }
        return PrintFake::endDoc(dc);
    }
};

// The Ghostscript installation the registry names: the stand-in's folder.
class GhostscriptKey {
public:
    // GS_DLL names the library, and the export takes its folder to find gswin32c.exe beside it.
    // The sizes include the closing zero, as REG_SZ data must.
    explicit GhostscriptKey(const std::string& dll, const char* lib = "C:\\gs\\lib;C:\\gs\\fonts")
    {
        HKEY key = nullptr;
        RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\GNU Ghostscript\\7.05", 0, nullptr, 0, KEY_ALL_ACCESS,
                        nullptr, &key, nullptr);
        RegSetValueExA(key, "GS_DLL", 0, REG_SZ, reinterpret_cast<const BYTE*>(dll.c_str()),
                       static_cast<DWORD>(dll.size() + 1));
        RegSetValueExA(key, "GS_LIB", 0, REG_SZ, reinterpret_cast<const BYTE*>(lib), static_cast<DWORD>(strlen(lib) + 1));
        RegCloseKey(key);
    }
    // The version key goes first, because RegDeleteKeyA refuses a key that still has subkeys. Both
    // have to go, or a later lookup in the same test would still find an installation in the
    // registry.
    ~GhostscriptKey()
    {
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\GNU Ghostscript\\7.05");
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\GNU Ghostscript");
    }
};

// Each test starts without the target file, so a file found afterwards was written by that test.
// host_ is a member and therefore outlives the grid windows, which the tests create as locals.
class Pdf : public ::testing::Test {
protected:
    void SetUp() override
    {
        pdf_ = TempFolder() + "qw_pdf_test.pdf";
        DeleteFileA(pdf_.c_str());
        // A null value removes the variable. The distill test leaves it at "3", and the next test
        // must not inherit that.
        SetEnvironmentVariableA("QW_GS_STANDIN_EXIT", nullptr);
    }
    void TearDown() override { DeleteFileA(pdf_.c_str()); }
    // The "PDF" of the Ghostscript stand-in, line by line up to the input.
    std::string standin() const { return qwt::file_bytes(pdf_); }
    std::string StandinFolder() const { return BinFolder() + "\\gsstandin"; }

    qwt::GridHost host_;
    std::string pdf_;
};

// Follows one distill export from end to end: install the printer, print to a temporary file, run
// Ghostscript on it, clean up. It goes in through rfSaveAsDispatch first and through rfSaveAsPdf
// the second time, so both entries are covered.
TEST_F(Pdf, TheDistillMethodInstallsItsPrinterPrintsPostScriptAndRunsGhostscript)
{
    RecordingSpooler spooler;
    PostScriptPrinter printer;
    GhostscriptKey key(StandinFolder() + "\\gsdll32.dll");
    const std::string syntax = Syntax();
    qwt::GridWindow grid(host_, syntax.c_str());
    RF_INSTANCE* g = grid.instance();
    EXPECT_EQ(rfSaveAsDispatch(g, pdf_.c_str(), 19), 1) << "Ghostscript ran to its end";

    const std::string drivers = spooler.folder;
    // The order is part of the check. The printer is looked for first, and only its absence leads
    // to the installation. The failed open leaves no handle, so the one "close" belongs to the
    // handle that addPrinter returned.
    EXPECT_EQ(spooler.calls, (std::vector<std::string>{
                                 "open Corvane Rowframe PS", "driver directory", "add driver", "processors",
                                 "add printer Corvane Rowframe PS port FILE: driver Acrobat Distiller processor WinPrint",
                                 "close"}));
    EXPECT_EQ(spooler.driver_name, "Acrobat Distiller");
    EXPECT_EQ(spooler.environment, "(current)") << "Windows NT";
    EXPECT_EQ(spooler.driver_path, drivers + "\\PSCRIPT.DLL");
    EXPECT_EQ(spooler.data_file, drivers + "\\ADIST5.PPD");
    EXPECT_EQ(spooler.config_file, drivers + "\\PSCRPTUI.DLL");
    EXPECT_EQ(qwt::file_bytes(drivers + "\\ADIST5.PPD"), "stand-in ADIST5.PPD of the PDF export's PostScript printer\n")
        << "copied from the engine's drivers folder";

    // The grid printed on the export's printer into a temporary .ps file.
    EXPECT_EQ(printer.dc_device, kPrinter);
    // The temporary name differs from run to run, so it is taken from the print fake and then used
    // to build the expected command line.
    const std::string ps = printer.dc_port;
    // Searching backwards from position 0 can match only at the start, so this is a "starts with"
    // test.
    EXPECT_EQ(ps.rfind(TempFolder() + "rfe", 0), 0u) << ps;
    EXPECT_EQ(ps.substr(ps.size() - 3), ".ps");
    EXPECT_FALSE(Exists(ps)) << "the PostScript file is removed";
    // The export borrows these two fields of the grid for the print. If they were not put back,
    // the user's next ordinary print would go to the PDF printer and into a file.
    EXPECT_EQ(g->printer_name, nullptr) << "the grid's own settings are back";
    EXPECT_EQ(g->print_filename, nullptr);

    const std::string program = StandinFolder() + "\\gswin32c.exe";
    // Both paths stand in double quotes, so a blank in the temporary folder does not split them.
    // Code given after -c runs until -f, which ends it and introduces the input file. The last
    // line shows that the PostScript file still existed while Ghostscript ran.
    EXPECT_EQ(standin(), "%PDF-standin\ncommand: \"" + program +
                             "\" -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -sOutputFile=\"" + pdf_ +
                             "\" -c .setpdfwrite -f \"" + ps +
                             "\"\nGS_LIB: C:\\gs\\lib;C:\\gs\\fonts\ninput:\n%!PS-Adobe-3.0 of the grid\n");

    // Installed once: the next export finds the printer, and Ghostscript's exit code is not read.
    spooler.calls.clear();
    SetEnvironmentVariableA("QW_GS_STANDIN_EXIT", "3");
    EXPECT_EQ(rfSaveAsPdf(g, pdf_.c_str()), 1);
    EXPECT_EQ(spooler.calls, (std::vector<std::string>{"open Corvane Rowframe PS", "close"}));
}

TEST_F(Pdf, ThePrinterDriverFollowsTheCodePage)
{
    struct Case {
        UINT code_page;
        const char* driver;
        const char* ppd;
    };
    // The code page picks both the driver name and its PPD file: 932 is Japanese, 936 Simplified
    // Chinese, and 1252 represents the default branch.
    const Case cases[] = {{932, "Acrobat Distiller J", "\\ADIST5J.PPD"},
                          {936, "Acrobat Distiller CS", "\\ADIST5CS.PPD"},
                          {1252, "Acrobat Distiller", "\\ADIST5.PPD"}};
    const std::string syntax = Syntax();
    qwt::GridWindow grid(host_, syntax.c_str());
    // A new spooler for each case starts with no printer, so the installation runs every time. The
    // previous one has deleted its files by then, so the check for the PPD file cannot be met by a
    // copy from an earlier case.
    for (const Case& c : cases) {
        RecordingSpooler spooler;
        spooler.code_page = c.code_page;
        EXPECT_EQ(rfPdfEnsurePrinter(grid.instance()), 0) << c.code_page;
        EXPECT_EQ(spooler.driver_name, c.driver);
        EXPECT_EQ(spooler.data_file, spooler.folder + c.ppd);
        EXPECT_TRUE(Exists(spooler.folder + c.ppd)) << c.ppd;
    }
}

TEST_F(Pdf, PrinterInstallationFailuresAreReportedAndNothingIsPrinted)
{
    const std::string syntax = Syntax();
    qwt::GridWindow grid(host_, syntax.c_str());
    {
        RecordingSpooler spooler;
        spooler.driver_error = ERROR_ACCESS_DENIED;
        // A Windows error comes back as an HRESULT: ERROR_ACCESS_DENIED is 5, and 0x80070000 with
        // 5 in its low word gives 0x80070005.
        EXPECT_EQ(rfPdfEnsurePrinter(grid.instance()), static_cast<long>(0x80070005u));
    }
    {
        RecordingSpooler spooler;
        spooler.processors.clear();
        // No call has set a Windows error here, so the answer is the general failure E_FAIL
        // instead of a converted code.
        EXPECT_EQ(rfPdfEnsurePrinter(grid.instance()), static_cast<long>(0x80004005u)) << "no print processor";
    }
    {
        RecordingSpooler spooler;
        spooler.printer_error = ERROR_INVALID_PARAMETER;
        PostScriptPrinter printer;
        // The caller of the export sees only -1; the detailed code is available from
        // rfPdfEnsurePrinter alone.
        EXPECT_EQ(rfSaveAsPdf(grid.instance(), pdf_.c_str()), -1);
        EXPECT_TRUE(printer.Calls().empty()) << "nothing printed";
        EXPECT_FALSE(Exists(pdf_));
    }
}

TEST_F(Pdf, AGridThatPrintsItsOwnPostScriptKeepsItsPrinter)
{
    RecordingSpooler spooler;
    PostScriptPrinter printer;
    GhostscriptKey key(StandinFolder() + "\\gsdll32.dll");
    // The text before the tab (~t) is the fixed value and the part behind it is the expression.
    // The fixed value is 0 and the expression gives 1, so reading the wrong half would show at
    // once.
    const std::string syntax = Syntax("export.pdf(method=0 distill.customPostScript=\"0~t1 + 0\")\n");
    qwt::GridWindow grid(host_, syntax.c_str());
    // 1 means that the grid prints with its own printer, 0 that the export's printer is ready, and
    // a negative value is a failure.
    EXPECT_EQ(rfPdfEnsurePrinter(grid.instance()), 1) << "the expression evaluates to 1";
    EXPECT_TRUE(spooler.calls.empty()) << "no printer looked for or installed";
    EXPECT_EQ(rfSaveAsPdf(grid.instance(), pdf_.c_str()), 1);
    EXPECT_EQ(printer.dc_device, printer.app_device) << "the application's printer";
    EXPECT_NE(standin().find("input:\n%!PS-Adobe-3.0 of the grid\n"), std::string::npos);
}

TEST_F(Pdf, APdfNameWithADoubleQuoteIsRefusedBeforeAnythingIsPrinted)
{
    RecordingSpooler spooler;
    // The printer is there, so a lookup would succeed and be logged. The empty call list below
    // therefore shows that the name was refused before the spooler was asked at all.
    spooler.exists = true;
    PostScriptPrinter printer;
    GhostscriptKey key(StandinFolder() + "\\gsdll32.dll");
    const std::string syntax = Syntax();
    qwt::GridWindow grid(host_, syntax.c_str());
    // The quote in the name would close the quoted -sOutputFile argument early, and the rest would
    // be read as a second option naming the ".other" file.
    const std::string injected = pdf_ + "\" -sOutputFile=\"" + pdf_ + ".other";
    EXPECT_EQ(rfSaveAsPdf(grid.instance(), injected.c_str()), -1);
    EXPECT_TRUE(printer.Calls().empty());
    EXPECT_TRUE(spooler.calls.empty());
    EXPECT_FALSE(Exists(pdf_ + ".other"));
}

TEST_F(Pdf, WithoutAPdfNameThePostScriptIsPrintedAndRemovedAndGhostscriptNotRun)
{
    RecordingSpooler spooler;
    spooler.exists = true;
    PostScriptPrinter printer;
    GhostscriptKey key(StandinFolder() + "\\gsdll32.dll");
    const std::string syntax = Syntax();
    qwt::GridWindow grid(host_, syntax.c_str());
    // Without Ghostscript the answer is the print's own 0, unlike the 1 of a complete export.
    EXPECT_EQ(rfSaveAsPdf(grid.instance(), ""), 0) << "the print's answer";
    // Checked first because an empty name never exists: the next line would pass even if nothing
    // had been printed.
    ASSERT_FALSE(printer.dc_port.empty());
    EXPECT_FALSE(Exists(printer.dc_port));
}

// The steps go from nothing installed to each place in turn. Each key lives in its own block, so
// the registry is empty again before the next step.
TEST_F(Pdf, GhostscriptIsLookedForInTheRegistryThenBesideTheEngineThenOnThePath)
{
    const std::string bin = BinFolder();
    char program[MAX_PATH];
    {
        // Nothing installed: the bare program name, started through the search path, which does
        // not find it.
        ASSERT_EQ(rfFindGhostscript(nullptr, program), 0);
        EXPECT_STREQ(program, "gswin32c.exe");
        RecordingSpooler spooler;
        spooler.exists = true;
        PostScriptPrinter printer;
        const std::string syntax = Syntax();
        qwt::GridWindow grid(host_, syntax.c_str());
        EXPECT_EQ(rfSaveAsPdf(grid.instance(), pdf_.c_str()), -1) << "the program cannot be started";
        EXPECT_FALSE(Exists(printer.dc_port)) << "the PostScript file is removed on failure too";
    }
    {
        // A library name without a path gives no folder to look in, so the search falls through to
        // the bare program name as if there were no key.
        GhostscriptKey key("gsdll32.dll"); /* no folder: not found */
        ASSERT_EQ(rfFindGhostscript(nullptr, program), 0);
        EXPECT_STREQ(program, "gswin32c.exe");
    }
    {
        GhostscriptKey key(StandinFolder() + "\\gsdll32.dll", "D:\\lib");
        ASSERT_EQ(rfFindGhostscript(nullptr, program), 0);
        EXPECT_EQ(std::string(program), StandinFolder() + "\\gswin32c.exe");
        // Finding the program also sets GS_LIB in this process, and a program started from here
        // inherits it.
        EXPECT_EQ(Env("GS_LIB"), "D:\\lib");
    }
    // One shipped beside the engine, in the second version's folder.
    const std::string shipped = bin + "\\gs\\gs7.06\\bin";
    // CreateDirectoryA makes one level at a time, so the folders are created from the outside in
    // and removed from the inside out below.
    CreateDirectoryA((bin + "\\gs").c_str(), nullptr);
    CreateDirectoryA((bin + "\\gs\\gs7.06").c_str(), nullptr);
    CreateDirectoryA(shipped.c_str(), nullptr);
    ASSERT_TRUE(CopyFileA((StandinFolder() + "\\gswin32c.exe").c_str(), (shipped + "\\gswin32c.exe").c_str(), FALSE));
    ASSERT_EQ(rfFindGhostscript(nullptr, program), 0);
    EXPECT_EQ(std::string(program), shipped + "\\gswin32c.exe");
    // For a shipped Ghostscript the library path is built from the folder where it was found: the
    // version's own lib, then the fonts folder shared by the versions.
    EXPECT_EQ(Env("GS_LIB"), bin + "\\gs\\gs7.06\\lib;" + bin + "\\gs\\fonts");
    // The copy has to go, since the search would otherwise find it beside the program in later
    // runs, where the first step expects nothing.
    DeleteFileA((shipped + "\\gswin32c.exe").c_str());
    RemoveDirectoryA(shipped.c_str());
    RemoveDirectoryA((bin + "\\gs\\gs7.06").c_str());
    RemoveDirectoryA((bin + "\\gs").c_str());
}

// ---- the XSL-FO method through the Java library stand-in

// The XSL-FO renderer's row, standing in for the web floor: a fixed document, and the grid it
// was asked for.
RF_INSTANCE* g_rendered = nullptr;
// The text comes from the grid's own storage, as the caller will free it. "<fo:root/>" is 10
// characters long; the length leaves out the closing zero and the capacity of 11 includes it.
void renderFixed(RF_INSTANCE* grid, qwstg_context* stg, qwstg_subpool* pool, char** text, long* length, long* capacity)
{
    g_rendered = grid;
    *text = qwstg_strdup(stg, "<fo:root/>", pool);
    *length = 10;
    *capacity = 11;
}

// Adds the Java side to the PDF fixture: the log, the library's folder and a renderer with a known
// document. All three are process-wide settings, so TearDown has to undo each of them.
class Fop : public Pdf {
protected:
    void SetUp() override
    {
        Pdf::SetUp();
        log_ = TempFolder() + "qw_fop_test.log";
        DeleteFileA(log_.c_str());
        SetEnvironmentVariableA("QW_JVM_STANDIN_LOG", log_.c_str());
        for (const char* name : {"QW_JVM_STANDIN_FAIL", "QW_JVM_STANDIN_NOVM", "QW_FOP_SUPPRESSLOG"})
            SetEnvironmentVariableA(name, nullptr);
        // The Java library's stand-in lies in a folder of its own, which stands for the runtime's.
        qw::foundation::set_companion_folder((BinFolder() + "\\jvmstandin").c_str());
        // The fixture holds its own reference, so the library stays loaded for the whole test
        // whatever the export does with its own.
        java_ = LoadLibraryA((BinFolder() + "\\jvmstandin\\qwjvm90.dll").c_str());
        ASSERT_NE(java_, nullptr);
        // Only the renderer is filled and the other rows stay null. The exchange returns the rows
        // that were in place, which TearDown puts back.
        RF_SAVEAS_HOOKS rows{};
        rows.render_xslfo = renderFixed;
        saved_ = rfSaveAsExchangeHooks(rows);
    }
    void TearDown() override
    {
        rfSaveAsExchangeHooks(saved_);
        SetEnvironmentVariableA("QW_JVM_STANDIN_LOG", nullptr);
        FreeLibrary(java_);
        qw::foundation::set_companion_folder(nullptr);
        DeleteFileA(log_.c_str());
        Pdf::TearDown();
    }
    // The calls in the order they were made; a log that was never written gives an empty list.
    std::vector<std::string> Log() const
    {
        std::vector<std::string> lines;
        const std::string text = qwt::file_bytes(log_);
        size_t at = 0;
        while (at < text.size()) {
            const size_t end = text.find('\n', at);
            // For a last line without a line end, end is npos and the count becomes very large,
            // which substr cuts to what is left. "vm\nend" gives "vm" and "end"; a closing line
            // end adds no empty line.
            lines.push_back(text.substr(at, end - at));
            at = end == std::string::npos ? text.size() : end + 1;
        }
        return lines;
    }
    // The XSL-FO file FOP was given (the first string made).
    std::string FoFile() const
    {
        // The prefix has 8 characters and the closing quote is one more, hence 9. For string
        // "C:\a.fo" the line has 16 characters and 16 - 9 = 7 are the path. Lines starting with
        // "delete string" do not match.
        for (const std::string& line : Log())
            if (line.rfind("string \"", 0) == 0)
                return line.substr(8, line.size() - 9);
        return "";
    }
    std::string log_;
    HMODULE java_ = nullptr;
    RF_SAVEAS_HOOKS saved_{};
};

TEST_F(Fop, FopFormatsTheXslFoFileIntoThePdfWithANullLoggerWhenAsked)
{
    SetEnvironmentVariableA("QW_FOP_SUPPRESSLOG", "1");
    const std::string syntax = Syntax("export.pdf(method=1)\n");
    qwt::GridWindow grid(host_, syntax.c_str());
    EXPECT_EQ(rfSaveAsDispatch(grid.instance(), pdf_.c_str(), 19), 3) << "the primary row count";
    // The grid itself is rendered here, not a copy as in the graph export.
    EXPECT_EQ(g_rendered, grid.instance());
    const std::string fo = FoFile();
    EXPECT_EQ(fo.rfind(TempFolder() + "rfe", 0), 0u) << fo;
    EXPECT_EQ(fo.substr(fo.size() - 3), ".fo");
    // The whole conversation with Java, in order. The stream is closed after run, so the PDF is
    // complete before anything is released. References still held at the end are then deleted in
    // the reverse order of their creation, an object before its class, and "live=0" confirms that
    // none is left.
    EXPECT_EQ(Log(), (std::vector<std::string>{
                         "vm",
                         "find org/apache/fop/apps/Driver",
                         "new Driver",
                         "find org/apache/avalon/framework/logger/NullLogger",
                         "new NullLogger",
                         "call Driver.setLogger(Lorg/apache/avalon/framework/logger/Logger;)V NullLogger",
                         "find org/apache/fop/messaging/MessageHandler",
                         "static MessageHandler.setScreenLogger(Lorg/apache/avalon/framework/logger/Logger;)V NullLogger",
                         "field Driver.RENDER_PDF",
                         "call Driver.setRenderer(I)V 1",
                         "find java/io/File",
                         "string \"" + fo + "\"",
                         "new File(Ljava/lang/String;) \"" + fo + "\"",
                         "find org/apache/fop/apps/InputHandler",
                         "static InputHandler.fileInputSource(Ljava/io/File;)Lorg/xml/sax/InputSource; File",
                         "call Driver.setInputSource(Lorg/xml/sax/InputSource;)V InputSource",
                         "find java/io/FileOutputStream",
                         "string \"" + pdf_ + "\"",
                         "new FileOutputStream(Ljava/lang/String;) \"" + pdf_ + "\"",
                         "delete string " + pdf_,
                         "call Driver.setOutputStream(Ljava/io/OutputStream;)V FileOutputStream",
                         "call Driver.run()V",
                         "call FileOutputStream.close()V",
                         "delete FileOutputStream",
                         "delete FileOutputStream",
                         "delete InputSource",
                         "delete InputHandler",
                         "delete File",
                         "delete string " + fo,
                         "delete File",
                         "delete MessageHandler",
                         "delete NullLogger",
                         "delete NullLogger",
                         "delete Driver",
                         "delete Driver",
                         "release live=0",
                     }));
    EXPECT_EQ(qwt::file_bytes(pdf_), "%PDF-standin FOP\n<fo:root/>");
    EXPECT_FALSE(Exists(fo)) << "the XSL-FO file is removed";
    EXPECT_EQ(rfPdfFailureText(grid.instance()), nullptr);
}

TEST_F(Fop, LoggingStaysOnUnlessTheSwitchIsOneAndXslfopPrintPrintsAfterThePdf)
{
    // A value that is set but is not 1 must not count as a request for silence.
    SetEnvironmentVariableA("QW_FOP_SUPPRESSLOG", "2");
    const std::string syntax = Syntax("export.pdf(method=1 xslfop.print=\"1\")\n");
    qwt::GridWindow grid(host_, syntax.c_str());
    EXPECT_EQ(rfSaveAsPdf(grid.instance(), pdf_.c_str()), 3);
    const std::vector<std::string> log = Log();
    const std::string fo = FoFile();
    // One text with line ends lets a single search check a run of calls that must follow each
    // other without a gap.
    std::string joined;
    for (const std::string& line : log)
        joined += line + "\n";
    EXPECT_EQ(joined.find("NullLogger"), std::string::npos) << joined;
    // Printing begins only after the PDF's stream is closed. It starts FOP a second time, as from
    // its command line, with the two arguments fo and "-print".
    const size_t printed = joined.find("call FileOutputStream.close()V\narray 2\nstring \"-print\"\n"
                                       "element 0 \"" + fo + "\"\nelement 1 \"-print\"\n"
                                       "find org/apache/fop/apps/CommandLineOptions\n"
                                       "new CommandLineOptions([Ljava/lang/String;) String[]\n"
                                       "call CommandLineOptions.getStarter()Lorg/apache/fop/apps/Starter;\n"
                                       "find org/apache/fop/apps/Starter\ncall Starter.run()V\n");
    EXPECT_NE(printed, std::string::npos) << joined;
    EXPECT_EQ(log.back(), "release live=0");
    EXPECT_EQ(qwt::file_bytes(pdf_), "%PDF-standin FOP\n<fo:root/>");
}

TEST_F(Fop, AFailureInsideFopKeepsItsTextAndLeavesTheXslFoFile)
{
    SetEnvironmentVariableA("QW_JVM_STANDIN_FAIL", "run");
    const std::string syntax = Syntax("export.pdf(method=1)\n");
    qwt::GridWindow grid(host_, syntax.c_str());
    EXPECT_EQ(rfSaveAsDispatch(grid.instance(), pdf_.c_str(), 19), -1);
    ASSERT_NE(rfPdfFailureText(grid.instance()), nullptr);
    EXPECT_STREQ(rfPdfFailureText(grid.instance()), "stand-in: run failed");
    const std::string fo = FoFile();
    EXPECT_EQ(qwt::file_bytes(fo), "<fo:root/>") << "left for inspection";
    EXPECT_EQ(Log().back(), "release live=0") << "every reference deleted all the same";
    // The export keeps the file in this case, so the test has to remove it.
    DeleteFileA(fo.c_str());

    // A failure before FOP (no Java VM) keeps nothing new and removes the file.
    SetEnvironmentVariableA("QW_JVM_STANDIN_FAIL", nullptr);
    SetEnvironmentVariableA("QW_JVM_STANDIN_NOVM", "1");
    // Starts the log afresh, so that the next comparison sees only the second export.
    DeleteFileA(log_.c_str());
    EXPECT_EQ(rfSaveAsPdf(grid.instance(), pdf_.c_str()), -1);
    EXPECT_EQ(Log(), (std::vector<std::string>{"no vm"}));
    EXPECT_STREQ(rfPdfFailureText(grid.instance()), "stand-in: run failed") << "the last failure of FOP";
}

TEST_F(Fop, WithoutAnXslFoRendererTheMethodFailsBeforeJava)
{
    // TearDown still restores the rows from saved_, so dropping the fixture's renderer here needs
    // no cleanup.
    rfSaveAsExchangeHooks(RF_SAVEAS_HOOKS{});
    const std::string syntax = Syntax("export.pdf(method=1)\n");
    qwt::GridWindow grid(host_, syntax.c_str());
    EXPECT_EQ(rfSaveAsPdf(grid.instance(), pdf_.c_str()), -1);
    EXPECT_TRUE(Log().empty());
}

TEST_F(Fop, TheWiredRowHandsFopTheGridsOwnXslFoDocument)
{
    // saved_ holds the rows that were in place before the fixture put in its own, which makes it
    // the way to the real renderer.
    ASSERT_NE(saved_.render_xslfo, nullptr) << "the wiring fills the row";
    const std::string syntax = Syntax("export.pdf(method=1)\n");
    qwt::GridWindow grid(host_, syntax.c_str());
    RF_INSTANCE* g = grid.instance();
    char* text = nullptr;
    long length = 0, capacity = 0;
    saved_.render_xslfo(g, g->stg, g->stg_pool, &text, &length, &capacity);
    ASSERT_NE(text, nullptr);
    // Copied first, because the renderer's text is given back to the grid's storage on the next
    // line.
    const std::string document(text, static_cast<size_t>(length));
    qwstg_fee(g->stg, text);
    // Equal only if the length leaves out the closing zero and there is no zero inside the
    // document.
    EXPECT_EQ(static_cast<size_t>(length), strlen(document.c_str()));
    EXPECT_GE(capacity, length);
    EXPECT_NE(document.find("<fo:root"), std::string::npos) << document.substr(0, 200);
    EXPECT_NE(document.find("</fo:root>"), std::string::npos);

    // The real renderer goes back into use, so this export runs the same path as the program.
    // TearDown sets the same rows again, which changes nothing.
    rfSaveAsExchangeHooks(saved_);
    EXPECT_EQ(rfSaveAsDispatch(g, pdf_.c_str(), 19), 3) << "the primary row count";
    EXPECT_FALSE(FoFile().empty()) << "FOP was given the document";
}

TEST_F(Fop, ADoubleByteCodePageLoadsTheUserConfigurationBesideTheJavaLibrary)
{
    RecordingSpooler spooler;
    // The FOP path asks the same spooler for the code page, though it installs no printer.
    spooler.code_page = 936;
    const std::string syntax = Syntax("export.pdf(method=1)\n");
    qwt::GridWindow grid(host_, syntax.c_str());
    EXPECT_EQ(rfSaveAsPdf(grid.instance(), pdf_.c_str()), 3);
    const std::string config = BinFolder() + "\\jvmstandin\\fop-0.20.4\\conf\\userconfig.xml";
    std::string joined;
    for (const std::string& line : Log())
        joined += line + "\n";
    // Matched as one run up to Driver.run, because the configuration has to be loaded before FOP
    // starts formatting.
    EXPECT_NE(joined.find("find org/apache/fop/apps/Options\nnew Options\nstring \"" + config +
                          "\"\ncall Options.loadUserconfiguration(Ljava/lang/String;)V \"" + config +
                          "\"\ndelete string " + config + "\ncall Driver.run()V\n"),
              std::string::npos)
        << joined;
}

// The visible attribute of every object of the grid FOP was given: 1 visible, 0 hidden.
int32_t visibility(RF_INSTANCE* g, RF_GOB* o, void* data)
{
    auto* out = static_cast<std::string*>(data);
    // An object without the attribute counts as visible, an expression is evaluated, and otherwise
    // the fixed value is taken. Only the low 16 bits of the result decide. In the grid below, x
    // has the expression if(x > 0, 1, 0), and 5 in the first row gives 1.
    const int32_t v = !o->visible ? 1 : o->visible->dynamic ? rfEvalNumericAttr(g, o->visible) : o->visible->value;
    *out += std::string(o->name ? o->name : "?") + "=" + ((v & 0xFFFF) == 0 ? "0" : "1") + " ";
    return 0;
}
// Filled while the export is rendering, since the copy of the grid can be reached only from inside
// that call. Each render clears it first, so it describes the latest one.
std::string g_visible;
void renderVisibility(RF_INSTANCE* grid, qwstg_context* stg, qwstg_subpool* pool, char** text, long* length,
                      long* capacity)
{
    g_visible.clear();
    rfForEachObject(grid, &g_visible, visibility, 0);
    renderFixed(grid, stg, pool, text, length, capacity);
}

// A grid with a graph object "chart", a text and a column whose visibility is an expression.
constexpr char kGraphAndTwoObjects[] =
    "release 9;\nrowframe(units=1)\ndetail(height=60)\n"
    "table(column=(type=char(10) name=c) column=(type=long name=x))\n"
    "graph(band=detail name=chart x='10' y='10' width='50' height='30' graphtype='1' category=\"c\" "
    "values=\"x\")\n"
    "text(band=detail name=label text=\"t\" x='70' y='10' width='40' height='20')\n"
    "column(band=detail id=2 name=x x='120' y='10' width='40' height='20' visible=\"1~tif(x > 0, 1, 0)\")\n"
    "data(\"A\" 5 \"B\" 7)\nexport.pdf(method=1)\n";

TEST_F(Fop, AGraphSavedAsPdfIsTheOnlyVisibleObjectOfACopy)
{
    RF_SAVEAS_HOOKS rows{};
    rows.render_xslfo = renderVisibility;
    rfSaveAsExchangeHooks(rows);
    qwt::GridWindow grid(host_, kGraphAndTwoObjects);
    RF_INSTANCE* g = grid.instance();
    EXPECT_EQ(rfGraphSaveAsPdf(g, "chart", pdf_.c_str()), 0);
    EXPECT_NE(g_rendered, g) << "a copy was exported";
    // The column x is hidden although its expression would give 1, so the copy's attribute was
    // replaced and not merely evaluated.
    EXPECT_EQ(g_visible, "chart=1 label=0 x=0 ");
    EXPECT_EQ(qwt::file_bytes(pdf_), "%PDF-standin FOP\n<fo:root/>");
    std::string original;
    rfForEachObject(g, &original, visibility, 0);
    EXPECT_EQ(original, "chart=1 label=1 x=1 ") << "the grid itself is untouched";

    // An unknown name is not an error: an export takes place and answers 0, with every object
    // hidden.
    EXPECT_EQ(rfGraphSaveAsPdf(g, "nothing", pdf_.c_str()), 0);
    EXPECT_EQ(g_visible, "chart=0 label=0 x=0 ") << "no graph of that name: everything hidden";

    // An export that writes nothing (no XSL-FO renderer) and no grid answer -1.
    rfSaveAsExchangeHooks(RF_SAVEAS_HOOKS{});
    // Removes the file of the exports above, so that the check below speaks only for this call.
    DeleteFileA(pdf_.c_str());
    EXPECT_EQ(rfGraphSaveAsPdf(g, "chart", pdf_.c_str()), -1);
    EXPECT_EQ(GetFileAttributesA(pdf_.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(rfGraphSaveAsPdf(nullptr, "chart", pdf_.c_str()), -1);
}

// The graph engine's row that a script's SaveAs of a grid's graph as PDF takes, as qwrfeng's
// wiring fills it: the same export.
TEST_F(Fop, TheGraphEnginesRowReachesTheExport)
{
    RF_SAVEAS_HOOKS rows{};
    rows.render_xslfo = renderVisibility;
    rfSaveAsExchangeHooks(rows);
    // Taken from the graph engine's own table rather than called by name, so a row left unfilled
    // would fail here.
    auto pdf = graph_hooks().rows().grid_graph_pdf;
    ASSERT_NE(pdf, nullptr);
    qwt::GridWindow grid(host_, kGraphAndTwoObjects);
    // The row's result is not looked at; the rendered visibility and the file show that the export
    // ran.
    pdf(grid.instance(), "chart", pdf_.c_str());
    EXPECT_EQ(g_visible, "chart=1 label=0 x=0 ");
    EXPECT_EQ(qwt::file_bytes(pdf_), "%PDF-standin FOP\n<fo:root/>");
}

} // namespace

namespace {

// The PDF settings set by Modify reach the export: the switch makes the grid print to its own
// printer, the method sends it to FOP; Describe answers what Modify set.
TEST_F(Pdf, SettingsSetByModifyDecideTheMethodAndThePrinter)
{
    const std::string syntax = Syntax();
    qwt::GridWindow grid(host_, syntax.c_str());
    RF_INSTANCE* g = grid.instance();
    EXPECT_EQ(rfPdfSettings(g), nullptr) << "no block, no settings";
    RecordingSpooler spooler;
    spooler.exists = true;
    // Logs calls on the spooler, which is why the list is cleared before the last export.
    EXPECT_EQ(rfPdfEnsurePrinter(g), 0) << "without settings every switch is 0";

    // Setting a property creates the settings block that the syntax did not have. The names are
    // written in mixed case here and in lower case for Describe, so both spellings have to find
    // the same property.
    char* error = rfModify(grid.window(), "export.pdf.distill.customPostScript='1' export.pdf.method=1");
    EXPECT_STREQ(error ? error : "", "");
    rfStgFree(grid.window(), error);
    ASSERT_NE(rfPdfSettings(g), nullptr);
    char* answer = rfDescribe(grid.window(), "export.pdf.distill.custompostscript export.pdf.method");
    ASSERT_NE(answer, nullptr);
    // One line for each property, in the order asked.
    EXPECT_STREQ(answer, "1\n1");
    rfStgFree(grid.window(), answer);
    EXPECT_EQ(rfPdfEnsurePrinter(g), 1);
    // Method 1 with no XSL-FO renderer in place: the FOP path, which fails before Java.
    const RF_SAVEAS_HOOKS saved = rfSaveAsExchangeHooks(RF_SAVEAS_HOOKS{});
    spooler.calls.clear();
    EXPECT_EQ(rfSaveAsPdf(g, pdf_.c_str()), -1);
    EXPECT_TRUE(spooler.calls.empty()) << "the distill path was not taken";
    // This fixture does not restore the rows by itself, so the test must, or later tests would run
    // without a renderer.
    rfSaveAsExchangeHooks(saved);
}

} // namespace
