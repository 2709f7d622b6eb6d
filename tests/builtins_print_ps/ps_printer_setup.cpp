// Sets up, once per Wine prefix, the PostScript printer the real-driver print tests use: a PPD of
// ours (a Letter page with its imageable area and a few standard fonts) in the spooler's driver
// folder, Wine's PostScript driver added for it, and the printer "QwTest PostScript" on the port
// "FILE:" (the tests always name a file of their own as the port; "FILE:" itself must never reach
// StartDocA, which would ask for a file name). A printer that already exists is kept. Exit code 0
// when the printer is there.
#include <windows.h>
#include <winspool.h>

#include <cstdio>
#include <string>

namespace {

const char kPrinter[] = "QwTest PostScript";
const char kDriver[] = "Wine PostScript Driver";
const char kDriverFile[] = "wineps.drv";
const char kPpdName[] = "qwtest.ppd";

const char kPpd[] =
    "*PPD-Adobe: \"4.3\"\n"
    "*FormatVersion: \"4.3\"\n"
    "*FileVersion: \"1.0\"\n"
    "*LanguageVersion: English\n"
    "*LanguageEncoding: ISOLatin1\n"
    "*PCFileName: \"QWTEST.PPD\"\n"
    "*Manufacturer: \"Quillenworks\"\n"
    "*Product: \"(Quillenworks Test Printer)\"\n"
    "*ModelName: \"Quillenworks Test Printer\"\n"
    "*NickName: \"Quillenworks Test Printer\"\n"
    "*PSVersion: \"(3010.000) 0\"\n"
    "*LanguageLevel: \"3\"\n"
    "*ColorDevice: False\n"
    "*DefaultColorSpace: Gray\n"
    "*TTRasterizer: Type42\n"
    "*DefaultResolution: 300dpi\n"
    "*OpenUI *PageSize: PickOne\n"
    "*DefaultPageSize: Letter\n"
    "*PageSize Letter/Letter: \"<</PageSize[612 792]/ImagingBBox null>>setpagedevice\"\n"
    "*CloseUI: *PageSize\n"
    "*OpenUI *PageRegion: PickOne\n"
    "*DefaultPageRegion: Letter\n"
    "*PageRegion Letter/Letter: \"<</PageSize[612 792]/ImagingBBox null>>setpagedevice\"\n"
    "*CloseUI: *PageRegion\n"
    "*DefaultImageableArea: Letter\n"
    "*ImageableArea Letter/Letter: \"18 36 594 756\"\n"
    "*DefaultPaperDimension: Letter\n"
    "*PaperDimension Letter/Letter: \"612 792\"\n"
    "*DefaultFont: Courier\n"
    "*Font Courier: Standard \"(002.004S)\" Standard ROM\n"
    "*Font Helvetica: Standard \"(001.006S)\" Standard ROM\n"
    "*Font Times-Roman: Standard \"(001.007S)\" Standard ROM\n";

bool printer_exists()
{
    HANDLE printer = nullptr;
    if (!OpenPrinterA(const_cast<char*>(kPrinter), &printer, nullptr))
        return false;
    ClosePrinter(printer);
    return true;
}

}  // namespace

int main()
{
    if (printer_exists())
        return 0;
    char folder[MAX_PATH] = "";
    DWORD needed = 0;
    if (!GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(folder), sizeof folder, &needed)) {
        fprintf(stderr, "no driver folder (%lu)\n", GetLastError());
        return 1;
    }
    const std::string version_folder = std::string(folder) + "\\3";
    CreateDirectoryA(folder, nullptr);
    CreateDirectoryA(version_folder.c_str(), nullptr);
    const std::string ppd = version_folder + "\\" + kPpdName;
    if (FILE* f = fopen(ppd.c_str(), "wb")) {
        fwrite(kPpd, 1, sizeof kPpd - 1, f);
        fclose(f);
    } else {
        fprintf(stderr, "cannot write %s\n", ppd.c_str());
        return 1;
    }
    DRIVER_INFO_3A driver = {};
    driver.cVersion = 3;
    driver.pName = const_cast<char*>(kDriver);
    driver.pDriverPath = const_cast<char*>(kDriverFile);
    driver.pConfigFile = const_cast<char*>(kDriverFile);
    driver.pDataFile = const_cast<char*>(kPpdName);
    if (!AddPrinterDriverA(nullptr, 3, reinterpret_cast<BYTE*>(&driver)) &&
        GetLastError() != ERROR_PRINTER_DRIVER_ALREADY_INSTALLED) {
        fprintf(stderr, "AddPrinterDriverA failed (%lu)\n", GetLastError());
        return 1;
    }
    PRINTER_INFO_2A info = {};
    info.pPrinterName = const_cast<char*>(kPrinter);
    info.pPortName = const_cast<char*>("FILE:");
    info.pDriverName = const_cast<char*>(kDriver);
    info.pPrintProcessor = const_cast<char*>("WinPrint");
    info.pDatatype = const_cast<char*>("RAW");
    HANDLE printer = AddPrinterA(nullptr, 2, reinterpret_cast<BYTE*>(&info));
    if (!printer && GetLastError() != ERROR_PRINTER_ALREADY_EXISTS) {
        fprintf(stderr, "AddPrinterA failed (%lu)\n", GetLastError());
        return 1;
    }
    if (printer)
        ClosePrinter(printer);
    return printer_exists() ? 0 : 1;
}
