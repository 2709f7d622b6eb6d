/* PDF export through PostScript (save-as type 19, the default "distill" method): the grid is
 * printed into a temporary PostScript file on the export's own PostScript printer (installed on
 * the port FILE: from the driver files shipped beside the engine when it is missing, unless the
 * grid prints to its own printer), and Ghostscript's console program converts the file into the
 * PDF. Also the choice between this method and the XSL-FO one. Relies on the grid's print job
 * (through the grid operation layer), the PDF settings of grid/export and the print spooler. */
#include "grid/export/saveas/saveas.h"

#include <windows.h>
#include <mbstring.h>
#include <winspool.h>

#include <stdio.h>
#include <string.h>

#include <string>

#include "foundation/foundation.h"
#include "grid/data/data.h"
#include "grid/export/export.h"
#include "grid/model/model.h"

namespace {

constexpr char kPrinterName[] = "Corvane Rowframe PS";
constexpr char kPrinterPort[] = "FILE:";
constexpr char kTempPrefix[] = "rfe";
constexpr char kPrintProcessor[] = "winprint";
constexpr char kOldEnvironment[] = "Windows 4.0";
// Names that are joined to a directory bring their own leading backslash, because
// rfEngineDirectory returns its path without a closing one.
constexpr char kDriversFolder[] = "\\drivers";
constexpr char kGhostscriptKey[] = "SOFTWARE\\GNU Ghostscript";
constexpr char kGhostscriptProgram[] = "gswin32c.exe";
constexpr char kGhostscriptLibVariable[] = "GS_LIB";
// With -dBATCH Ghostscript quits after the last file, and with -dNOPAUSE it does not wait for a
// key between pages. Without them runToEnd could wait forever.
constexpr char kGhostscriptOptions[] = " -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -sOutputFile=";
// The text after -c is run as PostScript, and -f ends it so that the next argument is read as a
// file name again.
constexpr char kGhostscriptInput[] = " -c .setpdfwrite -f ";
constexpr DWORD kPollMilliseconds = 200;
// The COM code E_FAIL. As a 32-bit long it is negative, which is what the callers test for.
constexpr long kGenericFailure = static_cast<long>(0x80004005u);
constexpr size_t kProcessorBuffer = 512;

/* The printer driver and its description file by the ANSI code page. */
struct DistillerDriver {
    UINT code_page;
    const char* driver;
    const char* ppd;
};
constexpr DistillerDriver kDrivers[] = {
    {936, "Acrobat Distiller CS", "\\ADIST5CS.PPD"}, {950, "Acrobat Distiller CT", "\\ADIST5CT.PPD"},
    {932, "Acrobat Distiller J", "\\ADIST5J.PPD"},   {949, "Acrobat Distiller K", "\\ADIST5K.PPD"},
};
constexpr DistillerDriver kDefaultDriver = {0, "Acrobat Distiller", "\\ADIST5.PPD"};

// Code page 932 picks ADIST5J.PPD, for example, while 1252 is not in the table and gets the
// default entry. The 0 in the default entry is not compared with anything.
const DistillerDriver& driverFor(UINT code_page)
{
    for (const DistillerDriver& d : kDrivers)
        if (d.code_page == code_page)
            return d;
    return kDefaultDriver;
}

/* The Ghostscript versions looked for below the engine's directory, in order. */
constexpr const char* kGhostscriptVersions[] = {"gs7.05", "gs7.06"};

RF_PDF_SPOOLER g_windows_spooler;
// Points to the spooler in use and is not null: rfSetPdfSpooler turns a null argument into the
// built-in object.
RF_PDF_SPOOLER* g_spooler = &g_windows_spooler;

// Must be called right after the failed call, before another one changes the last error. Error 5,
// for example, becomes 0x80070005, a negative long.
long win32Failure()
{
    const DWORD e = GetLastError();
    return e ? static_cast<long>(0x80070000u | (e & 0xFFFF)) : 0;
}

bool fileExists(const std::string& path)
{
    const DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

/* Copies a shipped file into the driver directory; a file already there is kept. */
bool copyShipped(const std::string& from_folder, const std::string& to_folder, const char* name)
{
    const std::string to = to_folder + name;
    if (fileExists(to))
        return true;
    // TRUE makes CopyFileA refuse to overwrite, so a file that appears after the check above is
    // kept too, and the copy then reports failure.
    return CopyFileA((from_folder + name).c_str(), to.c_str(), TRUE) != 0;
}

/* The last point of a file name (after its last folder separator), multibyte-aware when the code
 * page is. */
char* extensionPoint(char* name)
{
    // In some multibyte code pages the second byte of a character can equal a backslash, and a
    // plain byte search would split the name there. Looking only after the last separator keeps a
    // point in a folder name from being taken: C:\my.dir\rfe1 has none.
    const bool multibyte = IsDBCS() != 0;
    char* slash = multibyte ? reinterpret_cast<char*>(_mbsrchr(reinterpret_cast<unsigned char*>(name), '\\'))
                            : strrchr(name, '\\');
    char* from = slash ? slash + 1 : name;
    return multibyte ? reinterpret_cast<char*>(_mbsrchr(reinterpret_cast<unsigned char*>(from), '.'))
                     : strrchr(from, '.');
}

/* Puts a text in one of the grid's print settings, keeping the old one for the restore. */
void borrowSetting(RF_INSTANCE* g, char** slot, const char* value)
{
    *slot = qwstg_strdup(g->stg, value, g->stg_pool);
}
// Frees the copy made by borrowSetting and puts the old pointer back. The old text is neither
// copied nor freed in between, so the caller must hold on to its pointer.
void returnSetting(RF_INSTANCE* g, char** slot, char* previous)
{
    if (*slot)
        qwstg_fee(g->stg, *slot);
    *slot = previous;
}

/* Runs the command and waits for it to end: 1 when it ended, -1 when it could not be started or
 * its end could not be learnt. */
long runToEnd(char* command)
{
    STARTUPINFOA start{};
    start.cb = sizeof start;
    PROCESS_INFORMATION process{};
    // With no separate program name, Windows takes the first quoted part of the command as the
    // program and searches the path if it has no folder. DETACHED_PROCESS keeps the console
    // program from using a console of this process.
    if (!CreateProcessA(nullptr, command, nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr, nullptr, &start,
                        &process))
        return -1;
    long result = -1;
    for (;;) {
        DWORD code = 0;
        if (!GetExitCodeProcess(process.hProcess, &code))
            break;
        // The exit code only shows whether the process has ended; its value is not passed on.
        if (code != STILL_ACTIVE) {
            result = 1;
            break;
        }
        Sleep(kPollMilliseconds);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return result;
}

// Prints the grid to a temporary PostScript file and has Ghostscript convert it. The printer is
// made ready first, so a failure there returns before any print setting is touched. Once the
// settings are borrowed, a failed print still runs through the removal of the temporary file and
// the return of the settings.
long distill(RF_INSTANCE* g, const char* pdf)
{
    /* the name goes into Ghostscript's command line between double quotes: one inside it could
     * end the quoting and add options of the caller's choice (no file name holds one) */
    if (pdf && strchr(pdf, '"'))
        return -1;
    long own = rfPdfEnsurePrinter(g);
    if (own < 0)
        return -1;
    char postscript[MAX_PATH];
    if (!rfPdfTempName(postscript, "ps"))
        return -1;
    // Only the pointers are saved; the texts stay allocated while the borrowed copies take their
    // place.
    char* previous_file = g->print_filename;
    char* previous_printer = g->printer_name;
    borrowSetting(g, &g->print_filename, postscript);
    // 0 means the export's own printer is used, so its name is borrowed for the job. With 1 the
    // grid's printer setting is left as it is, and the same test below decides what is returned.
    if (own == 0)
        borrowSetting(g, &g->printer_name, kPrinterName);

    long result = rfOpPrint(g, 0, 0);
    if (result >= 0) {
        RF_WAIT_CURSOR wait;
        char program[MAX_PATH];
        if (rfFindGhostscript(g, program) >= 0 && pdf && *pdf) {
            // Room for three paths of up to 260 characters, 780 in all, plus the 87 characters of
            // fixed options and quotes, which fit in the remaining 128.
            char command[3 * MAX_PATH + 128];
            rfGhostscriptCommand(program, pdf, postscript, command, sizeof command);
            result = runToEnd(command);
        }
    } else {
        result = -1;
    }
    if (result < -1)
        result = -1;
    // Removed whether or not the conversion worked, and only after runToEnd has waited, since
    // Ghostscript reads this file.
    qwstg_remove_imp(postscript);
    returnSetting(g, &g->print_filename, previous_file);
    if (own == 0)
        returnSetting(g, &g->printer_name, previous_printer);
    return result;
}

} // namespace

/* ---- the spooler */
BOOL RF_PDF_SPOOLER::openPrinter(const char* name, HANDLE* printer)
{
    return OpenPrinterA(const_cast<char*>(name), printer, nullptr);
}
BOOL RF_PDF_SPOOLER::closePrinter(HANDLE printer) { return ClosePrinter(printer); }
BOOL RF_PDF_SPOOLER::driverDirectory(char* directory, DWORD size)
{
    DWORD needed = 0;
    // The needed size is not passed on; a buffer that is too small simply makes the call fail.
    return GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(directory), size, &needed);
}
BOOL RF_PDF_SPOOLER::addPrinterDriver(DRIVER_INFO_2A* info)
{
    return AddPrinterDriverA(nullptr, 2, reinterpret_cast<BYTE*>(info));
}
BOOL RF_PDF_SPOOLER::enumPrintProcessors(BYTE* buffer, DWORD size, DWORD* needed, DWORD* count)
{
    return EnumPrintProcessorsA(nullptr, nullptr, 1, buffer, size, needed, count);
}
HANDLE RF_PDF_SPOOLER::addPrinter(PRINTER_INFO_2A* info)
{
    return AddPrinterA(nullptr, 2, reinterpret_cast<BYTE*>(info));
}
UINT RF_PDF_SPOOLER::ansiCodePage() { return GetACP(); }

RF_PDF_SPOOLER* rfPdfSpooler() { return g_spooler; }
RF_PDF_SPOOLER* rfSetPdfSpooler(RF_PDF_SPOOLER* spooler)
{
    // Null stands for the built-in spooler, so passing the returned value back in restores the
    // earlier state. Only the pointer is kept: an object set here must stay alive until it is
    // replaced.
    RF_PDF_SPOOLER* previous = g_spooler == &g_windows_spooler ? nullptr : g_spooler;
    g_spooler = spooler ? spooler : &g_windows_spooler;
    return previous;
}

/* ---- the pieces */
long rfEngineDirectory(char* buffer, size_t size)
{
    HMODULE module = nullptr;
    // The address of this very function identifies the module that contains it, whether a library
    // or the program itself. The reference count is left unchanged, so there is no handle to
    // release.
    if (!buffer || size < 2 ||
        !GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCSTR>(&rfEngineDirectory), &module))
        return -1;
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(module, path, sizeof path);
    // A length that fills the buffer means the path was cut, and a cut path would name the wrong
    // folder.
    if (n == 0 || n >= sizeof path)
        return -1;
    char* slash = strrchr(path, '\\');
    if (!slash)
        return -1;
    *slash = 0;
    if (strlen(path) >= size)
        return -1;
    strcpy(buffer, path);
    return 0;
}

long rfIsWindowsNT(int* nt)
{
    OSVERSIONINFOA version{};
    // The structure's size must be set before the call, which fails otherwise.
    version.dwOSVersionInfoSize = sizeof version;
    if (!nt || !GetVersionExA(&version))
        return -1;
    *nt = version.dwPlatformId == VER_PLATFORM_WIN32_NT;
    return 0;
}

// Writes a full path into name, which must hold MAX_PATH characters, and returns 1, or 0 on
// failure. The file itself is not left behind; the print job creates it.
int rfPdfTempName(char* name, const char* extension)
{
    char folder[MAX_PATH];
    const DWORD n = GetTempPathA(sizeof folder, folder);
    if (n == 0 || n >= sizeof folder || !GetTempFileNameA(folder, kTempPrefix, 0, name))
        return 0;
    // With a number of 0, GetTempFileNameA creates an empty file to reserve its name. Only the
    // name is wanted, with another extension, so that file is removed.
    qwstg_remove_imp(name);
    char* point = extensionPoint(name);
    const size_t keep = point ? static_cast<size_t>(point - name) : strlen(name);
    // Counts the point and leaves room for the final zero. With "ps", 256 characters before the
    // point give 259 and fit; 257 give 260 and are refused.
    if (keep + 1 + strlen(extension) >= MAX_PATH)
        return 0;
    name[keep] = '.';
    strcpy(name + keep + 1, extension);
    return 1;
}

// Null when there is no grid, definition or export chain, or no entry with id 1. Callers take null
// as having no settings.
IRF_DataTemplateList* rfPdfSettings(RF_INSTANCE* g)
{
    IRF_DataTemplateList* head = g && g->definition ? rfExportChain(g->definition) : nullptr;
    return head ? head->FindById(1) : nullptr;
}

// Returns 1 when the grid prints to its own printer, 0 when the export's printer exists or has
// just been installed, and a negative code on failure. Installing copies the files, registers the
// driver and then adds the printer, because each step refers to the one before.
long rfPdfEnsurePrinter(RF_INSTANCE* g)
{
    if (rfPdfSwitch(g, rfPdfSettings(g), RF_PDF_DISTILL_CUSTOM_POSTSCRIPT) != 0)
        return 1;
    RF_PDF_SPOOLER* spooler = rfPdfSpooler();
    HANDLE printer = nullptr;
    if (spooler->openPrinter(kPrinterName, &printer) && printer) {
        spooler->closePrinter(printer);
        return 0;
    }
    /* install it from the driver files shipped beside the engine */
    char engine[MAX_PATH], drivers[MAX_PATH];
    int nt = 0;
    if (rfEngineDirectory(engine, sizeof engine) < 0 || rfIsWindowsNT(&nt) < 0 ||
        !spooler->driverDirectory(drivers, sizeof drivers))
        return kGenericFailure;
    const std::string shipped = std::string(engine) + kDriversFolder;
    const char* driver_file = nt ? "\\PSCRIPT.DLL" : "\\PSCRIPT.DRV";
    // Outside NT one file serves as both driver and configuration module, so the second copy below
    // is skipped.
    const char* config_file = nt ? "\\PSCRPTUI.DLL" : driver_file;
    const DistillerDriver& chosen = driverFor(spooler->ansiCodePage());
    if (!copyShipped(shipped, drivers, driver_file) || (nt && !copyShipped(shipped, drivers, config_file)) ||
        !copyShipped(shipped, drivers, chosen.ppd))
        return kGenericFailure;
    // These strings must live until the driver is registered, as the structure below only points
    // into them.
    std::string driver_path = std::string(drivers) + driver_file, data_path = std::string(drivers) + chosen.ppd,
                config_path = std::string(drivers) + config_file;
    DRIVER_INFO_2A driver{};
    driver.cVersion = 0;
    driver.pName = const_cast<char*>(chosen.driver);
    // A null environment means that of the running system.
    driver.pEnvironment = nt ? nullptr : const_cast<char*>(kOldEnvironment);
    driver.pDriverPath = driver_path.data();
    driver.pDataFile = data_path.data();
    driver.pConfigFile = config_path.data();
    if (!spooler->addPrinterDriver(&driver))
        return win32Failure();
    // The call puts structures at the start of the buffer and their texts behind them, hence the
    // alignment. If the list does not fit in 512 bytes, the call fails and so does the
    // installation.
    alignas(PRINTPROCESSOR_INFO_1A) BYTE buffer[kProcessorBuffer];
    DWORD needed = 0, count = 0;
    if (!spooler->enumPrintProcessors(buffer, sizeof buffer, &needed, &count) || count == 0)
        return kGenericFailure;
    auto* processors = reinterpret_cast<PRINTPROCESSOR_INFO_1A*>(buffer);
    // The first processor listed is the fallback; winprint is taken when present, in upper or
    // lower case. The chosen name points into the buffer, which must stay intact until the printer
    // is added.
    const char* processor = processors[0].pName;
    const bool multibyte = IsDBCS() != 0;
    for (DWORD i = 0; i < count; ++i) {
        const char* name = processors[i].pName;
        if (name && (multibyte ? _mbsicmp(reinterpret_cast<const unsigned char*>(name),
                                          reinterpret_cast<const unsigned char*>(kPrintProcessor)) == 0
                               : _stricmp(name, kPrintProcessor) == 0)) {
            processor = name;
            break;
        }
    }
    PRINTER_INFO_2A info{};
    info.pPrinterName = const_cast<char*>(kPrinterName);
    info.pPortName = const_cast<char*>(kPrinterPort);
    // Must be the name registered above, since the printer is tied to its driver by name.
    info.pDriverName = const_cast<char*>(chosen.driver);
    info.pPrintProcessor = const_cast<char*>(processor);
    HANDLE added = spooler->addPrinter(&info);
    if (!added)
        return win32Failure();
    // Closing the handle leaves the printer installed, so the next export finds it with
    // openPrinter and skips all of this.
    spooler->closePrinter(added);
    return 0;
}

// Looks in the registry, then beside the engine, and last falls back to the bare program name. It
// fails only when the engine's folder cannot be learnt; program needs room for MAX_PATH
// characters.
long rfFindGhostscript(RF_INSTANCE*, char* program)
{
    char engine[MAX_PATH];
    if (rfEngineDirectory(engine, sizeof engine) < 0)
        return -1;
    std::string found, library;
    /* the installed Ghostscript: its library's folder holds the console program */
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kGhostscriptKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
        char sub_name[MAX_PATH];
        DWORD sub_length = sizeof sub_name;
        HKEY sub = nullptr;
        // Index 0 means that only the first subkey listed is looked at.
        if (RegEnumKeyExA(key, 0, sub_name, &sub_length, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
            RegOpenKeyExA(key, sub_name, 0, KEY_READ, &sub) == ERROR_SUCCESS) {
            char value[MAX_PATH] = {};
            // One byte is held back because a registry text may come without its final zero, which
            // is added below at the length returned.
            DWORD length = sizeof value - 1, type = 0;
            if (RegQueryValueExA(sub, "GS_DLL", nullptr, &type, reinterpret_cast<BYTE*>(value), &length) ==
                    ERROR_SUCCESS &&
                type == REG_SZ) {
                value[length < sizeof value ? length : sizeof value - 1] = 0;
                if (char* slash = strrchr(value, '\\')) {
                    // Keeps the backslash and drops the library's name: a value of
                    // C:\gs\bin\gsdll32.dll leads to C:\gs\bin\gswin32c.exe.
                    slash[1] = 0;
                    const std::string candidate = std::string(value) + kGhostscriptProgram;
                    if (fileExists(candidate))
                        found = candidate;
                }
            }
            char lib[2 * MAX_PATH] = {};
            length = sizeof lib - 1;
            // The library path is read only when the program was found here, so that it is not
            // paired with a program from elsewhere.
            if (!found.empty() &&
                RegQueryValueExA(sub, kGhostscriptLibVariable, nullptr, &type, reinterpret_cast<BYTE*>(lib),
                                 &length) == ERROR_SUCCESS &&
                type == REG_SZ) {
                lib[length < sizeof lib ? length : sizeof lib - 1] = 0;
                library = lib;
            }
            RegCloseKey(sub);
        }
        RegCloseKey(key);
    }
    /* one shipped beside the engine */
    for (const char* version : kGhostscriptVersions) {
        if (!found.empty())
            break;
        const std::string base = std::string(engine) + "\\gs\\" + version;
        library = base + "\\lib;" + engine + "\\gs\\fonts";
        const std::string candidate = base + "\\bin\\" + kGhostscriptProgram;
        if (fileExists(candidate))
            found = candidate;
    }
    /* else the one the search path finds */
    if (found.empty())
        found = kGhostscriptProgram;
    snprintf(program, MAX_PATH, "%s", found.c_str());
    // Set in this process because runToEnd starts the program with an inherited environment. It
    // therefore has to happen before the start.
    SetEnvironmentVariableA(kGhostscriptLibVariable, library.c_str());
    return 0;
}

// Quotes keep paths with spaces in one piece. The result has the form "gswin32c.exe" -q ...
// -sOutputFile="C:\a b.pdf" -c .setpdfwrite -f "C:\t\rfe1.ps". Text beyond size is cut off, so the
// buffer must be large enough.
void rfGhostscriptCommand(const char* program, const char* pdf, const char* postscript, char* command, size_t size)
{
    snprintf(command, size, "\"%s\"%s\"%s\"%s\"%s\"", program, kGhostscriptOptions, pdf, kGhostscriptInput,
             postscript);
}

long rfSaveAsPdf(RF_INSTANCE* g, const char* file)
{
    IRF_DataTemplateList* link = rfPdfSettings(g);
    auto* settings = link ? static_cast<IRF_ExportDataPDFProperties*>(link->GetProperties()) : nullptr;
    // Only method 1 leads to XSL-FO; another value, or a grid without PDF settings, goes through
    // PostScript.
    if (settings && settings->GetMethod() == 1)
        return rfPdfByXslFo(g, file);
    return distill(g, file);
}
