// The process's current printer: its text (device, driver and port separated by commas) and its
// device mode, the entries that read and change them, the spooler's list of printers and ports,
// and the driver's document properties.
//
// The separators (comma, tab) lie below every trail byte of a double-byte code page, so scanning
// bytes for them is safe in every code page. Relies on the print-device seam and the profile.
#include <cstring>

#include "builtins/print/messages.h"
#include "builtins/print/print_builtins.h"
#include "builtins/print/print_device.h"
#include "builtins/print/printers.h"

namespace qw::print {

namespace {

constexpr DWORD kEntryLength = 260;        // a "devices" entry: 259 characters
constexpr DWORD kFirstEnumBlock = 4000;    // the first try of the spooler's list
constexpr DWORD kEnumSlack = 10;           // added to the size the spooler asks for
constexpr size_t kDeviceNameCompared = 31; // a device mode's device name as compared

char g_printer[PRP_PRINTER_TEXT];  // the current printer text; empty: the profile's default
DEVMODEA* g_devmode;               // locked copy in a moveable block, or null

std::string profile_default(DWORD limit)
{
    std::string text(limit, '\0');
    const DWORD n = GetProfileStringA(PRP_TEXT_WINDOWS, PRP_TEXT_DEVICE, "", text.data(), limit);
    text.resize(n);
    return text;
}

void free_devmode()
{
    if (!g_devmode)
        return;
    HGLOBAL block = GlobalHandle(g_devmode);
    GlobalUnlock(block);
    GlobalFree(block);
    g_devmode = nullptr;
}

// The spooler's PRINTER_INFO_1A list in a zeroed moveable block, asked again with the size it
// wants when the first block is too small; null when memory fails.
HGLOBAL enumerate(DWORD* returned)
{
    const PrintDevice& dev = print_device();
    constexpr DWORD kFlags = PRINTER_ENUM_CONNECTIONS | PRINTER_ENUM_LOCAL;
    DWORD size = kFirstEnumBlock;
    for (int attempt = 0; attempt < 2; ++attempt) {
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
        if (!block)
            return nullptr;
        auto* bytes = static_cast<BYTE*>(GlobalLock(block));
        DWORD needed = 0;
        *returned = 0;
        if (bytes && dev.enum_printers(kFlags, 1, bytes, size, &needed, returned)) {
            GlobalUnlock(block);
            return block;
        }
        GlobalUnlock(block);
        GlobalFree(block);
        if (!bytes || needed <= size)
            break;
        size = needed + kEnumSlack;
    }
    // the spooler has nothing to list: an empty list
    *returned = 0;
    return GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(PRINTER_INFO_1A));
}

// The next comma-separated field as strtok finds it (empty fields skipped), cut in place; null
// when none is left.
char* next_field(char** cursor)
{
    char* p = *cursor;
    while (*p == ',')
        ++p;
    if (!*p)
        return nullptr;
    char* field = p;
    while (*p && *p != ',')
        ++p;
    if (*p)
        *p++ = 0;
    *cursor = p;
    return field;
}

std::string printers_text(const std::vector<PrinterPort>& ports)
{
    std::string text;
    for (const PrinterPort& p : ports)
        text += p.name + '\t' + p.driver + '\t' + p.port + "\r\n";
    if (text.size() > 2)
        text.resize(text.size() - 2);
    return text;
}

}  // namespace

std::string printer_text(DWORD limit)
{
    return g_printer[0] ? std::string(g_printer) : profile_default(limit);
}

std::string devices_entry(const std::string& name)
{
    char value[kEntryLength] = "";
    GetProfileStringA(PRP_TEXT_DEVICES, name.c_str(), "", value, kEntryLength);
    return value;
}

bool list_printer_ports(std::vector<PrinterPort>& out, long* count)
{
    out.clear();
    DWORD returned = 0;
    HGLOBAL block = enumerate(&returned);
    if (!block)
        return false;
    const auto* info = static_cast<const PRINTER_INFO_1A*>(GlobalLock(block));
    for (DWORD i = 0; info && i < returned; ++i) {
        if (!info[i].pName)
            continue;
        const std::string name = info[i].pName;
        const std::string entry = devices_entry(name);
        const size_t comma = entry.find(',');
        if (comma == std::string::npos)
            continue;
        const std::string driver = entry.substr(0, comma);
        for (size_t from = comma + 1;;) {
            const size_t next = entry.find(',', from);
            out.push_back({name, driver, entry.substr(from, next == std::string::npos ? next : next - from)});
            if (next == std::string::npos)
                break;
            from = next + 1;
        }
    }
    GlobalUnlock(block);
    GlobalFree(block);
    if (count)
        *count = static_cast<long>(returned);
    return true;
}

void drop_device_mode_of_other(const std::string& device)
{
    if (g_devmode && strncmp(reinterpret_cast<const char*>(g_devmode->dmDeviceName), device.c_str(),
                             kDeviceNameCompared) != 0)
        free_devmode();
}

long run_document_properties(HWND owner, const std::string& device)
{
    const PrintDevice& dev = print_device();
    HANDLE printer = nullptr;
    if (!dev.open_printer(device.c_str(), &printer))
        return -1;
    long answer = 0;
    const LONG size = dev.document_properties(owner, printer, device.c_str(), nullptr, nullptr, 0);
    HGLOBAL block = size > 0 ? GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<SIZE_T>(size)) : nullptr;
    auto* fresh = block ? static_cast<DEVMODEA*>(GlobalLock(block)) : nullptr;
    if (fresh) {
        drop_device_mode_of_other(device);
        const DWORD mode = DM_IN_PROMPT | DM_OUT_BUFFER | (g_devmode ? DM_IN_BUFFER : 0);
        const LONG r = dev.document_properties(owner, printer, device.c_str(), fresh, g_devmode, mode);
        if (r < 0 || r == IDCANCEL) {
            GlobalUnlock(block);
            GlobalFree(block);
        } else {
            free_devmode();
            g_devmode = fresh;
            answer = 1;
        }
    } else if (block) {
        GlobalFree(block);
    }
    dev.close_printer(printer);
    return answer;
}

}  // namespace qw::print

using namespace qw::print;

QW_EXTERN_C long QWAPI PRP_GetPrinterAsIs(char* dst)
{
    if (!g_printer[0])
        GetProfileStringA(PRP_TEXT_WINDOWS, PRP_TEXT_DEVICE, "", g_printer, PRP_PRINTER_TEXT);
    if (dst)
        strcpy(dst, g_printer);
    return 0;
}

QW_EXTERN_C long QWAPI PRP_SetPrinterAsIs(const char* src)
{
    const char* text = src ? src : "";
    if (strlen(text) >= PRP_PRINTER_TEXT)
        return -1;
    strcpy(g_printer, text);
    return 0;
}

QW_EXTERN_C long QWAPI PRP_GetPrinter(char* dst)
{
    std::string text = printer_text(PRP_PRINTER_TEXT);
    if (text.empty() || !dst)
        return 0;
    for (int commas = 0, i = 0; commas < 2 && i < static_cast<int>(text.size()); ++i)
        if (text[i] == ',') {
            text[i] = '\t';
            ++commas;
        }
    strcpy(dst, text.c_str());
    return 1;
}

QW_EXTERN_C long QWAPI PRP_SetPrinter(const char* text)
{
    if (!text || strlen(text) >= PRP_PRINTER_TEXT)
        return -1;
    const char* tab = strchr(text, '\t');
    const std::string device = tab ? std::string(text, tab) : std::string(text);
    const std::string entry = devices_entry(device);
    if (entry.empty())
        return -1;
    std::string result = device + ',';
    if (tab) {
        const char* second = strchr(tab + 1, '\t');
        if (!second)
            return -1;
        const std::string driver(tab + 1, second);
        const std::string port(second + 1);
        const PrintDevice& dev = print_device();
        HDC test = dev.create_dc(driver.c_str(), device.c_str(), port.c_str(), nullptr);
        if (!test)
            return -1;
        dev.delete_dc(test);
        result += driver + ',' + port;
    } else {
        result += entry;
    }
    if (result.size() >= PRP_PRINTER_TEXT)
        return -1;
    strcpy(g_printer, result.c_str());
    return 0;
}

QW_EXTERN_C long QWAPI PRP_GetPrintersLen(void)
{
    std::vector<PrinterPort> ports;
    if (!list_printer_ports(ports, nullptr))
        return -1;
    return static_cast<long>(printers_text(ports).size()) + 1;
}

QW_EXTERN_C long QWAPI PRP_GetPrinters(char* dst, long length)
{
    std::vector<PrinterPort> ports;
    long count = 0;
    if (!list_printer_ports(ports, &count))
        return -1;
    if (dst && length > 0) {
        const std::string text = printers_text(ports);
        const size_t n = text.size() < static_cast<size_t>(length) ? text.size() : static_cast<size_t>(length) - 1;
        memcpy(dst, text.data(), n);
        dst[n] = 0;
    }
    return count;
}

QW_EXTERN_C long QWAPI PRP_GetPrinterInfoEx(char** driver, char** device, char** port, char* buffer, long length)
{
    if (!buffer || length <= 0)
        return 0;
    const std::string text = printer_text(static_cast<DWORD>(length));
    strncpy(buffer, text.c_str(), static_cast<size_t>(length));
    buffer[length - 1] = 0;
    char* cursor = buffer;
    char* dev = next_field(&cursor);
    char* drv = dev ? next_field(&cursor) : nullptr;
    char* prt = drv ? next_field(&cursor) : nullptr;
    if (!prt)
        return 0;
    if (device)
        *device = dev;
    if (driver)
        *driver = drv;
    if (port)
        *port = prt;
    return 1;
}

QW_EXTERN_C long QWAPI PRP_GetPrinterInfo(char** driver, char** device, char** port, char* buffer)
{
    return PRP_GetPrinterInfoEx(driver, device, port, buffer, PRP_PRINTER_TEXT);
}

QW_EXTERN_C DEVMODEA* QWAPI PRP_GetDevMode(void) { return g_devmode; }

QW_EXTERN_C DEVMODEA* QWAPI PRP_SetDevMode(const DEVMODEA* mode)
{
    free_devmode();
    if (!mode)
        return nullptr;
    const SIZE_T size = static_cast<SIZE_T>(mode->dmSize) + mode->dmDriverExtra;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    auto* copy = block ? static_cast<DEVMODEA*>(GlobalLock(block)) : nullptr;
    if (!copy) {
        if (block)
            GlobalFree(block);
        return nullptr;
    }
    memcpy(copy, mode, size);
    g_devmode = copy;
    return copy;
}

QW_EXTERN_C long QWAPI PRP_SetupPrinter(HWND owner)
{
    const std::string text = printer_text(PRP_PRINTER_TEXT);
    const size_t comma = text.find(',');
    const std::string device = text.substr(0, comma);
    if (device.empty())
        return -1;
    return run_document_properties(owner, device);
}
