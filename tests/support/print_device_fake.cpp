// The fake print device of the print built-ins' tests.
#include "tests/support/print_device_fake.h"

#include <cstring>
#include <map>

#include "builtins/print/messages.h"
#include "builtins/print/print_builtins.h"

namespace qwt {

namespace {

// Plays a printer for the print built-ins without touching a real one. FakePrintDevice's
// constructor installs a table of the functions below and its destructor puts the previous table
// back; in between, the functions find the object through this one pointer, so only one fake may
// live at a time. They log calls into it and take their scripted answers from it. Drawing goes to
// memory bitmaps, and end_page copies each finished page into the fake, which owns the copies
// until it goes.
FakePrintDevice* g_fake;

// What a context from create_dc draws on. The replaced object is kept because it must be selected
// back before the bitmap can be deleted; the pixels belong to the bitmap and go with it.
struct Surface {
    HBITMAP bitmap;
    HGDIOBJ old;
    DWORD* bits;
    int width, height;
};
// Being in this map is what marks a context as made by create_dc; device_size and delete_dc hand
// other contexts straight to GDI.
std::map<HDC, Surface> g_surfaces;

// The name is that of the function in the table, such as "start_doc". Functions that log a call do
// so before asking this, so a failed call shows in the log too.
bool fails(const char* row) { return g_fake->failing.count(row) != 0; }

HBITMAP new_dib(HDC dc, int width, int height, DWORD** bits)
{
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // The negative height stores rows from the top down, so pixel (x, y) is bits[y * width + x];
    // at 32 bits a pixel the rows need no padding.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* data = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &data, nullptr, 0);
    *bits = static_cast<DWORD*>(data);
    return bitmap;
}

HDC create_dc(const char* driver, const char* device, const char* port, const DEVMODEA* mode)
{
    std::string call = std::string("create_dc ") + (driver ? driver : "(null)") + "|" + (device ? device : "(null)") +
                       "|" + (port ? port : "(null)");
    if (mode)
        call += std::string("|mode ") + reinterpret_cast<const char*>(mode->dmDeviceName);
    g_fake->calls.push_back(call);
    if (fails("create_dc"))
        return nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    // The page is given in hundredths of an inch: at 96 dots an inch, 850 becomes 96 * 850 / 100 =
    // 816 pixels. Multiplying first keeps the fraction.
    const int width = GetDeviceCaps(dc, LOGPIXELSX) * g_fake->page_width_inches_x100 / 100;
    const int height = GetDeviceCaps(dc, LOGPIXELSY) * g_fake->page_height_inches_x100 / 100;
    Surface surface = {};
    surface.bitmap = new_dib(dc, width, height, &surface.bits);
    surface.width = width;
    surface.height = height;
    surface.old = SelectObject(dc, surface.bitmap);
    // A new DIB section is all zeros, which is black, so the paper has to be painted.
    PatBlt(dc, 0, 0, width, height, WHITENESS);
    g_surfaces[dc] = surface;
    return dc;
}

int device_size(HDC dc, int index)
{
    auto it = g_surfaces.find(dc);
    // Only the two sizes in millimetres depend on the page. For a memory context GetDeviceCaps
    // describes the screen, not the selected bitmap.
    if (it == g_surfaces.end() || (index != HORZSIZE && index != VERTSIZE))
        return GetDeviceCaps(dc, index);
    // the bitmap's size in the context's own millimetres per pixel
    if (index == HORZSIZE)
        return MulDiv(it->second.width, GetDeviceCaps(dc, HORZSIZE), GetDeviceCaps(dc, HORZRES));
    return MulDiv(it->second.height, GetDeviceCaps(dc, VERTSIZE), GetDeviceCaps(dc, VERTRES));
}

BOOL delete_dc(HDC dc)
{
    auto it = g_surfaces.find(dc);
    if (it == g_surfaces.end())
        return DeleteDC(dc);
    g_fake->calls.push_back("delete_dc");
    // GDI does not delete a bitmap that is still selected into a context, so the old one goes back
    // first. The map entry goes too, since a later context may get the same handle value.
    SelectObject(dc, it->second.old);
    DeleteObject(it->second.bitmap);
    g_surfaces.erase(it);
    return DeleteDC(dc);
}

int start_doc(HDC, const DOCINFOA* info)
{
    g_fake->calls.push_back(std::string("start_doc ") + (info && info->lpszDocName ? info->lpszDocName : "(null)") +
                            "|" + (info && info->lpszOutput ? info->lpszOutput : "(null)"));
    return fails("start_doc") ? SP_ERROR : 1;
}

int start_page(HDC dc)
{
    g_fake->calls.push_back("start_page");
    auto it = g_surfaces.find(dc);
    if (it != g_surfaces.end()) {
        // The caller may have left a mapping mode or origins of its own, under which the white
        // fill would miss part of the page. The fill runs in plain pixels and the caller's state
        // is then restored.
        const int saved = SaveDC(dc);
        SetMapMode(dc, MM_TEXT);
        SetViewportOrgEx(dc, 0, 0, nullptr);
        SetWindowOrgEx(dc, 0, 0, nullptr);
        PatBlt(dc, 0, 0, it->second.width, it->second.height, WHITENESS);
        RestoreDC(dc, saved);
    }
    return fails("start_page") ? SP_ERROR : 1;
}

int end_page(HDC dc)
{
    g_fake->calls.push_back("end_page");
    auto it = g_surfaces.find(dc);
    if (it != g_surfaces.end()) {
        // GDI may hold drawing calls back in a batch; they must reach the bitmap before its memory
        // is read directly.
        GdiFlush();
        FakePrintDevice::Page page = {};
        DWORD* bits = nullptr;
        // Each page gets its own bitmap because start_page wipes the shared surface. The copy is
        // kept even when the function is set to fail.
        page.bitmap = new_dib(dc, it->second.width, it->second.height, &bits);
        page.width = it->second.width;
        page.height = it->second.height;
        memcpy(bits, it->second.bits, static_cast<size_t>(page.width) * page.height * 4);
        page.bits = bits;
        g_fake->pages.push_back(page);
    }
    return fails("end_page") ? SP_ERROR : 1;
}

int end_doc(HDC)
{
    g_fake->calls.push_back("end_doc");
    return fails("end_doc") ? SP_ERROR : 1;
}

// Does not consult the failing set, so naming it there changes nothing.
int abort_doc(HDC)
{
    g_fake->calls.push_back("abort_doc");
    return 1;
}

int set_abort_proc(HDC, ABORTPROC procedure)
{
    // The procedure is only stored; none of the functions here calls it.
    g_fake->abort_procedure = procedure;
    return fails("set_abort_proc") ? SP_ERROR : 1;
}

int escape(HDC, int code, int size, const char* in, void*)
{
    g_fake->calls.push_back("escape " + std::to_string(code));
    // A null input or a size of zero or less adds an empty entry, so there is one entry for each
    // escape call. The length comes from the size, so data with null bytes is kept whole.
    g_fake->pass_through.emplace_back(in ? in : "", in && size > 0 ? static_cast<size_t>(size) : 0);
    return fails("escape") ? -1 : g_fake->escape_answer;
}

BOOL enum_printers(DWORD, DWORD level, BYTE* buffer, DWORD size, DWORD* needed, DWORD* returned)
{
    g_fake->calls.push_back("enum_printers");
    if (fails("enum_printers") || level != 1)
        return FALSE;
    const size_t count = g_fake->printers.size();
    // Room for the records and, behind them, the names with their nulls: printers "A" and "BC"
    // need two records plus 2 + 3 bytes.
    DWORD want = static_cast<DWORD>(count * sizeof(PRINTER_INFO_1A));
    for (const std::string& name : g_fake->printers)
        want += static_cast<DWORD>(name.size() + 1);
    *needed = want;
    // The needed size is already stored here, so a caller can ask with an empty buffer first and
    // call again with enough room.
    if (want > size) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    auto* info = reinterpret_cast<PRINTER_INFO_1A*>(buffer);
    // The names lie in the caller's buffer behind the last record, so the records' pointers hold
    // as long as that buffer does.
    char* text = reinterpret_cast<char*>(buffer + count * sizeof(PRINTER_INFO_1A));
    for (size_t i = 0; i < count; ++i) {
        const std::string& name = g_fake->printers[i];
        memcpy(text, name.c_str(), name.size() + 1);
        info[i] = {PRINTER_ENUM_LOCAL, text, text, nullptr};
        text += name.size() + 1;
    }
    *returned = static_cast<DWORD>(count);
    return TRUE;
}

// A printer handle is the index of the printer in the list, plus one.
BOOL open_printer(const char* name, HANDLE* printer)
{
    g_fake->calls.push_back(std::string("open ") + name);
    // A printer can be listed and still refuse to open; a name that is not listed is refused by
    // the loop's end.
    if (g_fake->unopenable.count(name))
        return FALSE;
    // Adding one keeps the first printer's handle from being null.
    for (size_t i = 0; i < g_fake->printers.size(); ++i)
        if (g_fake->printers[i] == name) {
            *printer = reinterpret_cast<HANDLE>(i + 1);
            return TRUE;
        }
    return FALSE;
}

BOOL close_printer(HANDLE)
{
    g_fake->calls.push_back("close");
    return TRUE;
}

// Bytes of driver data behind the DEVMODEA. The size answered for mode 0 includes them and the
// fill clears them, so the caller's buffer must have that full size.
constexpr WORD kDriverExtra = 8;

LONG document_properties(HWND, HANDLE, const char* device, DEVMODEA* out, DEVMODEA* in, DWORD mode)
{
    g_fake->calls.push_back("properties " + std::to_string(mode));
    if (fails("document_properties"))
        return -1;
    if (!mode)
        return sizeof(DEVMODEA) + kDriverExtra;
    if (in && (mode & DM_IN_BUFFER))
        g_fake->properties_in.push_back(*in);
    if (out && (mode & DM_OUT_BUFFER)) {
        memset(out, 0, sizeof(DEVMODEA) + kDriverExtra);
        if (in && (mode & DM_IN_BUFFER))
            *out = *in;
        // The name and sizes are written over whatever the input mode held, and fill_devmode runs
        // last, so a test has the final word on the fields.
        strncpy(reinterpret_cast<char*>(out->dmDeviceName), device, CCHDEVICENAME - 1);
        out->dmSize = sizeof(DEVMODEA);
        out->dmDriverExtra = kDriverExtra;
        if (g_fake->fill_devmode)
            g_fake->fill_devmode(*out);
    }
    // Only a call that prompts gets the scripted answer; others succeed.
    return (mode & DM_IN_PROMPT) ? g_fake->properties_answer : IDOK;
}

// The defaults the Print dialog answers for PD_RETURNDEFAULT: a device mode and device names of
// the default printer, in moveable blocks the caller frees.
void print_defaults(PRINTDLGA* pd)
{
    pd->hDevMode = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DEVMODEA));
    auto* dm = static_cast<DEVMODEA*>(GlobalLock(pd->hDevMode));
    strncpy(reinterpret_cast<char*>(dm->dmDeviceName), g_fake->default_printer.c_str(), CCHDEVICENAME - 1);
    dm->dmSize = sizeof(DEVMODEA);
    dm->dmCopies = 1;
    dm->dmOrientation = DMORIENT_PORTRAIT;
    dm->dmPrintQuality = DMRES_HIGH;
    dm->dmScale = 100;
    GlobalUnlock(pd->hDevMode);
    const std::string& name = g_fake->default_printer;
    const char kDriver[] = "qwfake";
    const char kPort[] = "LPT1:";
    // The block holds the header and three strings with their nulls. For a printer "P1" that is 8
    // + 7 + 3 + 6 = 24 bytes, with the strings at offsets 8, 15 and 18.
    const size_t size = sizeof(DEVNAMES) + sizeof kDriver + name.size() + 1 + sizeof kPort;
    pd->hDevNames = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    auto* names = static_cast<DEVNAMES*>(GlobalLock(pd->hDevNames));
    char* base = reinterpret_cast<char*>(names);
    names->wDriverOffset = sizeof(DEVNAMES);
    memcpy(base + names->wDriverOffset, kDriver, sizeof kDriver);
    names->wDeviceOffset = static_cast<WORD>(names->wDriverOffset + sizeof kDriver);
    memcpy(base + names->wDeviceOffset, name.c_str(), name.size() + 1);
    names->wOutputOffset = static_cast<WORD>(names->wDeviceOffset + name.size() + 1);
    memcpy(base + names->wOutputOffset, kPort, sizeof kPort);
    GlobalUnlock(pd->hDevNames);
}

BOOL print_dialog(PRINTDLGA* pd)
{
    g_fake->calls.push_back("print_dialog " + std::to_string(pd->Flags));
    if (fails("print_dialog"))
        return FALSE;
    // A request for defaults shows no dialog, so it is logged as a call but not kept in
    // print_dialogs.
    if (pd->Flags & PD_RETURNDEFAULT) {
        print_defaults(pd);
        return TRUE;
    }
    g_fake->print_dialogs.push_back(*pd);
    auto* dm = pd->hDevMode ? static_cast<DEVMODEA*>(GlobalLock(pd->hDevMode)) : nullptr;
    // The mode is copied before the script can change it, and an empty one stands for none, so
    // both lists keep the same index for a dialog.
    g_fake->print_dialog_modes.push_back(dm ? *dm : DEVMODEA{});
    BOOL answer = g_fake->print_dialog_answer ? g_fake->print_dialog_answer(*pd, dm) : TRUE;
    if (dm)
        GlobalUnlock(pd->hDevMode);
    return answer;
}

INT_PTR run_setup_dialog(HWND owner)
{
    g_fake->calls.push_back("setup_dialog");
    // Created modeless, so the call returns at once and setup_steps can work the window from here;
    // a modal dialog would wait in its own message loop.
    HWND dialog = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(PRP_DIALOG_SETUP), owner,
                                     PRP_PrtSetDlgProc, 0);
    if (!dialog)
        return -1;
    if (g_fake->setup_steps)
        g_fake->setup_steps(dialog);
    DestroyWindow(dialog);
    return 0;
}

}  // namespace

FakePrintDevice::FakePrintDevice()
{
    // Set before the table is installed, since the functions use this pointer without checking it.
    g_fake = this;
    qw::print::PrintDevice rows = {};
    rows.create_dc = create_dc;
    rows.device_size = device_size;
    rows.delete_dc = delete_dc;
    rows.start_doc = start_doc;
    rows.start_page = start_page;
    rows.end_page = end_page;
    rows.end_doc = end_doc;
    rows.abort_doc = abort_doc;
    rows.set_abort_proc = set_abort_proc;
    rows.escape = escape;
    rows.enum_printers = enum_printers;
    rows.open_printer = open_printer;
    rows.document_properties = document_properties;
    rows.close_printer = close_printer;
    rows.print_dialog = print_dialog;
    rows.run_setup_dialog = run_setup_dialog;
    previous_ = qw::print::set_print_device(rows);
}

FakePrintDevice::~FakePrintDevice()
{
    // The previous table goes back before the pointer is cleared, so that no call through the
    // table meets a null fake.
    qw::print::set_print_device(previous_);
    for (const Page& page : pages)
        DeleteObject(page.bitmap);
    g_fake = nullptr;
}

}  // namespace qwt
