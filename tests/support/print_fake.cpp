// The print device of the presentation tests (print_fake.h).
#include "tests/support/print_fake.h"

#include <string.h>

namespace qwt {

namespace {
constexpr COLORREF kPaper = RGB(255, 255, 255);
constexpr WORD kDriverExtra = 16;
HANDLE const kPrinter = reinterpret_cast<HANDLE>(static_cast<intptr_t>(0x5A5A));

std::vector<BYTE> bytesOf(const DEVMODEA* mode)
{
    if (!mode)
        return {};
    const BYTE* p = reinterpret_cast<const BYTE*>(mode);
    return std::vector<BYTE>(p, p + mode->dmSize + mode->dmDriverExtra);
}
} // namespace

std::vector<BYTE> PrintFake::DriverMode(const char* device)
{
    std::vector<BYTE> bytes(sizeof(DEVMODEA) + kDriverExtra, 0);
    auto* m = reinterpret_cast<DEVMODEA*>(bytes.data());
    lstrcpynA(reinterpret_cast<char*>(m->dmDeviceName), device ? device : "", CCHDEVICENAME);
    m->dmSpecVersion = DM_SPECVERSION;
    m->dmSize = sizeof(DEVMODEA);
    m->dmDriverExtra = kDriverExtra;
    m->dmOrientation = DMORIENT_PORTRAIT;
    m->dmPaperSize = DMPAPER_LETTER;
    m->dmCopies = 1;
    return bytes;
}

LONG PrintFake::documentProperties(HWND, HANDLE printer, char* device, DEVMODEA* out, DEVMODEA* in, DWORD mode)
{
    property_modes.push_back(mode);
    if (printer != kPrinter)
        return -1;
    if (mode == 0)
        return static_cast<LONG>(sizeof(DEVMODEA) + kDriverExtra);
    if (mode & DM_IN_BUFFER) {
        if (merge_answer < 0 || merge_answer == IDCANCEL)
            return merge_answer;
        if (out && in && out != in)
            memcpy(out, in, sizeof(DEVMODEA) + kDriverExtra);
        return merge_answer;
    }
    if (out) {
        const std::vector<BYTE> own = DriverMode(device);
        memcpy(out, own.data(), own.size());
    }
    return IDOK;
}

DWORD PrintFake::profileDevice(const char* device, char* entry, DWORD size)
{
    auto it = devices.find(device ? device : "");
    const std::string text = it == devices.end() ? std::string() : it->second;
    lstrcpynA(entry, text.c_str(), static_cast<int>(size));
    return static_cast<DWORD>(strlen(entry));
}

BOOL PrintFake::openPrinter(const char*, HANDLE* printer)
{
    *printer = open_fails ? nullptr : kPrinter;
    return !open_fails;
}

BOOL PrintFake::closePrinter(HANDLE printer) { return printer == kPrinter; }

int PrintFake::deviceCapabilities(const char*, const char*, WORD capability)
{
    return capability == DC_COPIES ? copies_limit : -1;
}

int PrintFake::setAbortProc(HDC dc, ABORTPROC)
{
    calls_.push_back("setAbortProc");
    return ours(dc) ? 1 : SP_ERROR;
}

HDC PrintFake::resetDC(HDC dc, const DEVMODEA* mode)
{
    ++resets;
    reset_mode = bytesOf(mode);
    return dc;
}

long PrintFake::appPrinter(char** driver, char** device, char** port, char* buffer, long length)
{
    *driver = *device = *port = nullptr;
    if (app_device.empty())
        return 0;
    const std::string text = app_device + "," + app_driver + "," + app_port;
    if (static_cast<long>(text.size()) >= length)
        return 0;
    memcpy(buffer, text.c_str(), text.size() + 1);
    *device = buffer;
    buffer[app_device.size()] = 0;
    *driver = buffer + app_device.size() + 1;
    (*driver)[app_driver.size()] = 0;
    *port = *driver + app_driver.size() + 1;
    return 1;
}

const DEVMODEA* PrintFake::appDevMode()
{
    return app_mode.empty() ? nullptr : reinterpret_cast<const DEVMODEA*>(app_mode.data());
}

long PrintFake::appPrinterSetup(HWND)
{
    ++setups;
    return 0;
}

HDC PrintFake::openPrinterDC(const char* device, const char* driver, const char* port, const DEVMODEA* mode)
{
    calls_.push_back(std::string("open ") + (device ? device : ""));
    dc_device = device ? device : "";
    dc_driver = driver ? driver : "";
    dc_port = port ? port : "";
    dc_mode = bytesOf(mode);
    page_ = std::make_unique<RenderCanvas>(kPageWidth, kPageHeight, kPaper);
    return page_->dc();
}

int PrintFake::startDoc(HDC dc, const DOCINFOA* info)
{
    if (!ours(dc))
        return SP_ERROR;
    calls_.push_back(std::string("startDoc ") + (info && info->lpszDocName ? info->lpszDocName : ""));
    return 1;
}

int PrintFake::startPage(HDC dc)
{
    if (!ours(dc))
        return SP_ERROR;
    calls_.push_back("startPage");
    /* a fresh sheet, whatever clip the last page left selected */
    const int saved = SaveDC(dc);
    SelectClipRgn(dc, nullptr);
    RECT all{0, 0, kPageWidth, kPageHeight};
    HBRUSH paper = CreateSolidBrush(kPaper);
    FillRect(dc, &all, paper);
    DeleteObject(paper);
    RestoreDC(dc, saved);
    return 1;
}

int PrintFake::endPage(HDC dc)
{
    if (!ours(dc))
        return SP_ERROR;
    calls_.push_back("endPage");
    auto copy = std::make_unique<RenderCanvas>(kPageWidth, kPageHeight, kPaper);
    BitBlt(copy->dc(), 0, 0, kPageWidth, kPageHeight, dc, 0, 0, SRCCOPY);
    pages_.push_back(std::move(copy));
    return 1;
}

int PrintFake::endDoc(HDC dc)
{
    calls_.push_back("endDoc");
    return ours(dc) ? 1 : SP_ERROR;
}

int PrintFake::abortDoc(HDC dc)
{
    calls_.push_back("abortDoc");
    return ours(dc) ? 1 : SP_ERROR;
}

int PrintFake::escape(HDC dc, int code, int in_size, const char* in, void*)
{
    if (!ours(dc))
        return 0;
    if (code == QUERYESCSUPPORT && in_size >= static_cast<int>(sizeof(int))) {
        int asked = *reinterpret_cast<const int*>(in);
        calls_.push_back("query " + std::to_string(asked));
        return asked == DRAWPATTERNRECT ? 1 : 0;
    }
    if (code == DRAWPATTERNRECT && in && in_size == static_cast<int>(sizeof(RF_PATTERN_RECT))) {
        RF_PATTERN_RECT rule;
        memcpy(&rule, in, sizeof rule);
        rules.push_back(rule);
        calls_.push_back("rule");
        return 1;
    }
    return 0;
}

int PrintFake::deviceCaps(HDC dc, int index)
{
    if (!ours(dc))
        return GetDeviceCaps(dc, index);
    switch (index) {
    case LOGPIXELSX: case LOGPIXELSY: return kDpi;
    case HORZRES: return kPageWidth;
    case VERTRES: return kPageHeight;
    case PHYSICALWIDTH: return physical_width;
    case PHYSICALHEIGHT: return physical_height;
    case PHYSICALOFFSETX: return offset_x;
    case PHYSICALOFFSETY: return offset_y;
    case HORZSIZE: return kPageWidth * 254 / (kDpi * 10);
    case VERTSIZE: return kPageHeight * 254 / (kDpi * 10);
    case TECHNOLOGY: return DT_RASPRINTER;
    case BITSPIXEL: return bits_per_pixel;
    case PLANES: return 1;
    case NUMCOLORS: return colours;
    default: return GetDeviceCaps(dc, index);
    }
}

BOOL PrintFake::closeDC(HDC dc)
{
    if (!ours(dc))
        return FALSE;
    calls_.push_back("close");
    page_.reset();
    return TRUE;
}

} // namespace qwt
