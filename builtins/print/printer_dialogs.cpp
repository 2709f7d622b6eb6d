// The Printer Setup dialog (resource 1001) with its procedure, and QCL_PrintDlg, the common Print
// dialog filled from and written back to an attribute structure.
// Relies on the current printer's entries, the print-device seam and the foundation's centring.
#include <windows.h>
#include <commdlg.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "builtins/print/messages.h"
#include "builtins/print/print_builtins.h"
#include "builtins/print/print_device.h"
#include "builtins/print/printers.h"
#include "foundation/foundation.h"

namespace qw::print {

namespace {

constexpr DWORD kDefaultPrinterLimit = 100;  // the profile's default printer as the dialog reads it
constexpr size_t kPrinterNameLimit = 255;    // a device-names block's device name as copied

// The dialog's own record: the printers and ports its list shows, by list index.
struct SetupDialog {
    std::vector<PrinterPort> entries;
};

SetupDialog* dialog_record(HWND dialog)
{
    return reinterpret_cast<SetupDialog*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

std::string entry_text(const PrinterPort& p) { return p.name + PRP_TEXT_ON + p.port; }

void fill_list(HWND dialog, SetupDialog* record)
{
    HWND list = GetDlgItem(dialog, PRP_SETUP_LIST);
    list_printer_ports(record->entries, nullptr);
    HDC dc = GetDC(list);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(list, WM_GETFONT, 0, 0)));
    LONG widest = 0;
    for (size_t i = 0; i < record->entries.size(); ++i) {
        const std::string text = entry_text(record->entries[i]);
        const LRESULT at = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        if (at >= 0)
            SendMessageA(list, LB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(i));
        SIZE size = {};
        GetTextExtentPointA(dc, text.c_str(), static_cast<int>(text.size()), &size);
        widest = std::max(widest, size.cx);
    }
    SelectObject(dc, old);
    ReleaseDC(list, dc);
    SendMessageA(list, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(widest), 0);

    // the current printer's entry: the device, and " on " with the port when the text has one
    const std::string current = printer_text(kDefaultPrinterLimit);
    const size_t first = current.find(',');
    const size_t second = first == std::string::npos ? first : current.find(',', first + 1);
    std::string wanted = current.substr(0, first);
    if (second != std::string::npos)
        wanted += PRP_TEXT_ON + current.substr(second + 1);
    const LRESULT found = SendMessageA(list, LB_FINDSTRING, static_cast<WPARAM>(-1),
                                       reinterpret_cast<LPARAM>(wanted.c_str()));
    if (found != LB_ERR) {
        SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(found), 0);
        SetFocus(list);
    }
}

// The selected entry, or null.
const PrinterPort* selected(HWND dialog, SetupDialog* record)
{
    HWND list = GetDlgItem(dialog, PRP_SETUP_LIST);
    const LRESULT at = SendMessageA(list, LB_GETCURSEL, 0, 0);
    if (at == LB_ERR || !record)
        return nullptr;
    const LRESULT index = SendMessageA(list, LB_GETITEMDATA, static_cast<WPARAM>(at), 0);
    return index >= 0 && static_cast<size_t>(index) < record->entries.size() ? &record->entries[index] : nullptr;
}

// OK: the selected printer becomes the current one, with the selected port in place of the
// entry's ports. A text too long for the current printer leaves it as it was.
void take_selected(const PrinterPort& entry)
{
    std::string value = devices_entry(entry.name);
    const size_t comma = value.find(',');
    if (!entry.port.empty())
        value = (comma == std::string::npos ? value : value.substr(0, comma)) + ',' + entry.port;
    const std::string text = entry.name + ',' + value;
    if (text.size() >= PRP_PRINTER_TEXT)
        return;
    drop_device_mode_of_other(entry.name);
    PRP_SetPrinterAsIs(text.c_str());
}

short to_script_quality(short dm)
{
    if (dm >= DMRES_HIGH && dm <= DMRES_DRAFT)  // -4 .. -1
        return static_cast<short>(dm + 5);
    return dm > 4 ? dm : 0;
}

}  // namespace

}  // namespace qw::print

using namespace qw::print;

QW_EXTERN_C INT_PTR QWAPI PRP_PrtSetDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG: {
        shCenterWindow(dialog);
        auto* record = new (std::nothrow) SetupDialog;
        SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(record));
        if (record)
            fill_list(dialog, record);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case IDOK:
            if (const PrinterPort* entry = selected(dialog, dialog_record(dialog)))
                take_selected(*entry);
            EndDialog(dialog, IDOK);
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, 0);
            return TRUE;
        case PRP_SETUP_BUTTON:
            if (const PrinterPort* entry = selected(dialog, dialog_record(dialog)))
                run_document_properties(dialog, entry->name);
            return TRUE;
        }
        return FALSE;
    case WM_DESTROY:
        delete dialog_record(dialog);
        SetWindowLongPtrA(dialog, DWLP_USER, 0);
        return FALSE;
    }
    return FALSE;
}

QW_EXTERN_C long QWAPI PRP_PrinterSetup(HWND owner)
{
    print_device().run_setup_dialog(owner);
    return 0;
}

QW_EXTERN_C long QWAPI QCL_PrintDlg(HWND owner, QCL_PRINTDLG_ATTRS* a)
{
    if (!a)
        return 0;
    const PrintDevice& dev = print_device();
    PRINTDLGA pd = {};
    pd.lStructSize = sizeof pd;
    pd.hwndOwner = owner;
    pd.Flags = PD_RETURNDEFAULT;
    dev.print_dialog(&pd);

    struct FlagField {
        short QCL_PRINTDLG_ATTRS::*field;
        DWORD flag;
    };
    static constexpr FlagField kFlags[] = {
        {&QCL_PRINTDLG_ATTRS::page_numbers, PD_PAGENUMS},
        {&QCL_PRINTDLG_ATTRS::selection, PD_SELECTION},
        {&QCL_PRINTDLG_ATTRS::no_page_numbers, PD_NOPAGENUMS},
        {&QCL_PRINTDLG_ATTRS::no_selection, PD_NOSELECTION},
        {&QCL_PRINTDLG_ATTRS::collate, PD_COLLATE},
        {&QCL_PRINTDLG_ATTRS::print_to_file, PD_PRINTTOFILE},
        {&QCL_PRINTDLG_ATTRS::disable_print_to_file, PD_DISABLEPRINTTOFILE},
        {&QCL_PRINTDLG_ATTRS::hide_print_to_file, PD_HIDEPRINTTOFILE},
    };
    DWORD flags = 0;
    for (const FlagField& f : kFlags)
        if (a->*f.field)
            flags |= f.flag;
    pd.nFromPage = static_cast<WORD>(a->from_page);
    pd.nToPage = static_cast<WORD>(a->to_page);
    pd.nMinPage = static_cast<WORD>(a->min_page);
    pd.nMaxPage = static_cast<WORD>(a->max_page);
    pd.nCopies = static_cast<WORD>(a->copies);

    if (auto* dm = pd.hDevMode ? static_cast<DEVMODEA*>(GlobalLock(pd.hDevMode)) : nullptr) {
        dm->dmCopies = static_cast<short>(a->copies);
        dm->dmCollate = a->collate ? DMCOLLATE_TRUE : DMCOLLATE_FALSE;
        dm->dmFields |= DM_COPIES | DM_COLLATE;
        if (a->orientation == 1 || a->orientation == 2) {
            dm->dmOrientation = a->orientation == 1 ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
            dm->dmFields |= DM_ORIENTATION;
        }
        if (a->colour == 1 || a->colour == 2) {
            dm->dmColor = a->colour == 1 ? DMCOLOR_COLOR : DMCOLOR_MONOCHROME;
            dm->dmFields |= DM_COLOR;
        }
        static constexpr short kDuplex[] = {DMDUP_SIMPLEX, DMDUP_HORIZONTAL, DMDUP_VERTICAL};
        if (a->duplex >= 1 && a->duplex <= 3) {
            dm->dmDuplex = kDuplex[a->duplex - 1];
            dm->dmFields |= DM_DUPLEX;
        }
        if (a->paper_size) {
            dm->dmPaperSize = a->paper_size;
            dm->dmFields |= DM_PAPERSIZE;
        }
        if (a->paper_source) {
            dm->dmDefaultSource = a->paper_source;
            dm->dmFields |= DM_DEFAULTSOURCE;
        }
        dm->dmScale = a->scale;
        if (a->scale)
            dm->dmFields |= DM_SCALE;
        if (a->quality >= 1 && a->quality <= 4)
            dm->dmPrintQuality = static_cast<short>(a->quality - 5);  // DMRES_HIGH .. DMRES_DRAFT
        else if (a->quality > 4)
            dm->dmPrintQuality = a->quality;
        if (a->quality > 0)
            dm->dmFields |= DM_PRINTQUALITY;
        GlobalUnlock(pd.hDevMode);
    }

    auto free_blocks = [&pd] {
        if (pd.hDevMode)
            GlobalFree(pd.hDevMode);
        if (pd.hDevNames)
            GlobalFree(pd.hDevNames);
    };
    if (a->page_numbers == 1) {
        long to = a->to_page ? a->to_page : a->max_page;
        long from = a->from_page ? a->from_page : a->min_page;
        long refusal = to > a->max_page ? -2 : from < a->min_page ? -3 : (from <= 0 || to <= 0) ? -4 : 0;
        if (refusal) {
            free_blocks();
            return refusal;
        }
        pd.nFromPage = static_cast<WORD>(from);
        pd.nToPage = static_cast<WORD>(to);
    }

    pd.Flags = flags;
    const BOOL answer = dev.print_dialog(&pd);

    a->all_pages = (pd.Flags & (PD_SELECTION | PD_PAGENUMS)) ? 0 : 1;
    for (const FlagField& f : kFlags)
        a->*f.field = (pd.Flags & f.flag) ? 1 : 0;
    a->from_page = pd.nFromPage;
    a->to_page = pd.nToPage;
    a->min_page = pd.nMinPage;
    a->max_page = pd.nMaxPage;
    a->copies = pd.nCopies;
    if (auto* dm = pd.hDevMode ? static_cast<DEVMODEA*>(GlobalLock(pd.hDevMode)) : nullptr) {
        std::string name(reinterpret_cast<const char*>(dm->dmDeviceName),
                         strnlen(reinterpret_cast<const char*>(dm->dmDeviceName), CCHDEVICENAME));
        if (auto* names = pd.hDevNames ? static_cast<const DEVNAMES*>(GlobalLock(pd.hDevNames)) : nullptr) {
            const char* device = reinterpret_cast<const char*>(names) + names->wDeviceOffset;
            const std::string chosen(device, strnlen(device, kPrinterNameLimit));
            if (chosen != name)
                name = chosen;
            GlobalUnlock(pd.hDevNames);
        }
        if (a->printer_name)
            strcpy(a->printer_name, name.substr(0, kPrinterNameLimit).c_str());
        if (!a->collate) {
            a->copies = static_cast<unsigned short>(dm->dmCopies);
            a->collate = 1;
        }
        a->orientation = dm->dmOrientation == DMORIENT_LANDSCAPE ? 1 : dm->dmOrientation == DMORIENT_PORTRAIT ? 2 : 0;
        a->colour = dm->dmColor == DMCOLOR_COLOR ? 1 : dm->dmColor == DMCOLOR_MONOCHROME ? 2 : 0;
        a->duplex = dm->dmDuplex == DMDUP_SIMPLEX      ? 1
                    : dm->dmDuplex == DMDUP_HORIZONTAL ? 2
                    : dm->dmDuplex == DMDUP_VERTICAL   ? 3
                                                       : 0;
        if (dm->dmPaperSize)
            a->paper_size = dm->dmPaperSize;
        if (dm->dmDefaultSource)
            a->paper_source = dm->dmDefaultSource;
        a->scale = dm->dmScale;
        a->quality = to_script_quality(dm->dmPrintQuality);
        GlobalUnlock(pd.hDevMode);
    }
    free_blocks();
    return answer;
}
