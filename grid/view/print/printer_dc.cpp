/* The printer device context of a grid and the device mode that carries its print settings to the
 * driver: the printer print.printername names in WIN.INI's "devices" section, else (only with
 * print.canusedefaultprinter when a name was given) the application's printer, with print.filename
 * as the port when set; the strings of the printer in use replace the grid's. Relies on the print
 * device for everything that reaches the spooler, the driver or the application's printer. */
#include <string.h>

#include <string>

#include "grid/data/data.h"
#include "grid/view/view.h"

namespace {

constexpr DWORD kEntryLength = 300;        /* a "devices" entry as read */
constexpr long kAppPrinterLength = 300;    /* the application's printer text */
constexpr size_t kDeviceNameCompared = 31; /* a device mode's device name as compared */
constexpr size_t kAppModeBytes = 156;      /* the part of the application's device mode taken over */
constexpr DWORD kAppModeFields = 0x7FFE1F; /* the fields that part sets */
constexpr int16_t kCustomPaper = 256;
constexpr uint32_t kDriverCopies = 0x10000000u; /* print_state: the driver makes the copies */
constexpr int16_t kOrientationLandscape = 1;
constexpr int16_t kOrientationAsk = 3;

/* "driver,port" of a devices entry split at its first comma (multibyte-aware). */
bool splitEntry(const char* entry, std::string* driver, std::string* port)
{
    const char* comma = rfFindCharMb(entry, ',');
    if (!comma || comma == entry)
        return false;
    driver->assign(entry, static_cast<size_t>(comma - entry));
    port->assign(comma + 1);
    return true;
}

void replaceString(RF_INSTANCE* g, char** slot, const std::string& text)
{
    if (*slot && text == *slot)
        return;
    if (*slot)
        qwstg_fee(g->stg, *slot);
    *slot = qwstg_strdup(g->stg, text.c_str(), g->stg_pool);
}

bool sameDevice(const char* a, const char* b)
{
    return a && b && strncmp(a, b, kDeviceNameCompared) == 0;
}

/* The application's device mode when it belongs to the device, else null. */
const DEVMODEA* appModeOf(const char* device)
{
    const DEVMODEA* mode = rfPrintDevice()->appDevMode();
    return mode && sameDevice(reinterpret_cast<const char*>(mode->dmDeviceName), device) ? mode : nullptr;
}

bool labelsOnContinuousForms(const RF_INSTANCE* g)
{
    return g->presentation_style == RF_STYLE_LABEL && !g->label_sheet;
}

bool collate(const RF_INSTANCE* g) { return (g->view_flags2 & RF_VIEW2_PRINT_COLLATE) != 0; }

/* Whether the grid's settings need a device mode of their own. */
bool needsDevMode(const RF_INSTANCE* g, int prompt)
{
    return g->print_orientation != 0 || labelsOnContinuousForms(g) || (g->print_copies > 1 && !collate(g)) ||
           g->print_duplex != 0 || g->print_paper_size != 0 || g->print_paper_source != 0 || g->print_color != 0 ||
           g->print_quality != 0 || g->print_scale != 0 || (prompt && (g->view_flags2 & RF_VIEW2_PRINT_PROMPT));
}

short qualityOf(int16_t quality)
{
    switch (quality) {
    case 2: return DMRES_MEDIUM;
    case 3: return DMRES_LOW;
    case 4: return DMRES_DRAFT;
    default: return DMRES_HIGH;
    }
}

/* print.duplex 2 (long edge) and 3 (short edge) give the driver's 3 and 2 */
short duplexOf(int16_t duplex)
{
    switch (duplex) {
    case 2: return DMDUP_HORIZONTAL;
    case 3: return DMDUP_VERTICAL;
    default: return DMDUP_SIMPLEX;
    }
}

/* The grid's settings written into the device mode, each with its field bit. */
void applySettings(RF_INSTANCE* g, DEVMODEA* m)
{
    if (g->print_orientation == 1 || g->print_orientation == 2) {
        m->dmOrientation = g->print_orientation == kOrientationLandscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
        m->dmFields |= DM_ORIENTATION;
    }
    if (g->print_paper_size) {
        m->dmPaperSize = g->print_paper_size;
        m->dmFields |= DM_PAPERSIZE;
        if (g->print_paper_size == kCustomPaper) {
            m->dmPaperLength = static_cast<short>(g->custom_page_length * 10);
            m->dmPaperWidth = static_cast<short>(g->custom_page_width * 10);
            m->dmFields |= DM_PAPERLENGTH | DM_PAPERWIDTH;
        }
    }
    if (g->print_paper_source) {
        m->dmDefaultSource = g->print_paper_source;
        m->dmFields |= DM_DEFAULTSOURCE;
    }
    if (g->print_color) {
        m->dmColor = g->print_color == 1 ? DMCOLOR_COLOR : DMCOLOR_MONOCHROME;
        m->dmFields |= DM_COLOR;
    }
    if (g->print_quality) {
        m->dmPrintQuality = qualityOf(g->print_quality);
        m->dmFields |= DM_PRINTQUALITY;
    }
    if (g->print_duplex) {
        m->dmDuplex = duplexOf(g->print_duplex);
        m->dmFields |= DM_DUPLEX;
    }
    if (g->print_scale) {
        m->dmScale = g->print_scale;
        m->dmFields |= DM_SCALE;
    }
}

/* The driver's copy limit decides who makes the copies. */
void applyCopies(RF_INSTANCE* g, DEVMODEA* m)
{
    if (g->print_copies <= 1 || collate(g) || g->presentation_style == RF_STYLE_RICHTEXT)
        return;
    const int limit = rfPrintDevice()->deviceCapabilities(g->printer_device, g->printer_port, DC_COPIES);
    if (limit >= g->print_copies) {
        g->print_state |= kDriverCopies;
        m->dmCopies = g->print_copies;
        m->dmFields |= DM_COPIES;
    } else {
        g->print_state &= ~kDriverCopies;
    }
}

/* The device mode built on an open printer; null on failure (the block freed). */
DEVMODEA* buildOn(RF_INSTANCE* g, HANDLE printer, int prompt, DEVMODEA** unchanged)
{
    RF_PRINT_DEVICE* device = rfPrintDevice();
    char* name = g->printer_device;
    const LONG size = device->documentProperties(g->hwnd, printer, name, nullptr, nullptr, 0);
    if (size <= 0)
        return nullptr;
    auto* mode = static_cast<DEVMODEA*>(qwstg_alc(g->stg, static_cast<size_t>(size), g->stg_pool));
    if (!mode)
        return nullptr;
    memset(mode, 0, static_cast<size_t>(size));
    if (unchanged) {
        *unchanged = static_cast<DEVMODEA*>(qwstg_alc(g->stg, static_cast<size_t>(size), g->stg_pool));
        if (*unchanged)
            memset(*unchanged, 0, static_cast<size_t>(size));
    }
    if (device->documentProperties(g->hwnd, printer, name, mode, nullptr, DM_OUT_BUFFER) < 0) {
        qwstg_fee(g->stg, mode);
        return nullptr;
    }
    if (unchanged && *unchanged)
        memcpy(*unchanged, mode, static_cast<size_t>(size));
    if (const DEVMODEA* app = appModeOf(name)) {
        memcpy(mode, app, kAppModeBytes < static_cast<size_t>(size) ? kAppModeBytes : static_cast<size_t>(size));
        mode->dmFields = kAppModeFields;
    }
    lstrcpynA(reinterpret_cast<char*>(mode->dmDeviceName), name, kDeviceNameCompared + 1);
    if (labelsOnContinuousForms(g)) {
        const int32_t length =
            g->label_rows * (g->label_height + g->label_rows_spacing) + g->print_margin_top + g->print_margin_bottom;
        mode->dmPaperLength = static_cast<short>(rfLabelPaperLength(g, length));
        mode->dmFields |= DM_PAPERLENGTH;
    }
    applyCopies(g, mode);
    applySettings(g, mode);
    DWORD how = DM_IN_BUFFER | DM_OUT_BUFFER;
    if (prompt && g->print_orientation == kOrientationAsk)
        how |= DM_IN_PROMPT;
    if (prompt && (g->view_flags2 & RF_VIEW2_PRINT_PROMPT) && !(g->view_flags2 & RF_VIEW2_NO_DIALOGS))
        how |= DM_IN_PROMPT;
    if (g->print_paper_size == kCustomPaper)
        return mode;
    bool failed = mode->dmFields == 0 && !(how & DM_IN_PROMPT);
    if (!failed) {
        const LONG answer = device->documentProperties(g->hwnd, printer, name, mode, mode, how);
        /* a cancelled driver dialog keeps nothing of what was asked */
        failed = answer < 0 || ((how & DM_IN_PROMPT) && answer == IDCANCEL);
    }
    if (failed) {
        qwstg_fee(g->stg, mode);
        return nullptr;
    }
    return mode;
}

} // namespace

int32_t rfLabelPaperLength(RF_INSTANCE* g, int32_t length)
{
    const int32_t device = rfUnitsToDeviceY(g, length);
    const int dpi = g->screen_dpi_y > 0 ? g->screen_dpi_y : 96;
    return static_cast<int32_t>(static_cast<int64_t>(device) * 254 / dpi);
}

DEVMODEA* rfBuildDevMode(RF_INSTANCE* g, int prompt, DEVMODEA** unchanged)
{
    if (unchanged)
        *unchanged = nullptr;
    if (!g || !g->printer_device || !*g->printer_device)
        return nullptr;
    RF_PRINT_DEVICE* device = rfPrintDevice();
    HANDLE printer = nullptr;
    if (!device->openPrinter(g->printer_device, &printer))
        return nullptr;
    DEVMODEA* mode = buildOn(g, printer, prompt, unchanged);
    device->closePrinter(printer);
    if (!mode && unchanged && *unchanged) {
        qwstg_fee(g->stg, *unchanged);
        *unchanged = nullptr;
    }
    return mode;
}

HDC rfCreatePrinterDC(RF_INSTANCE* g, int prompt)
{
    if (!g)
        return nullptr;
    RF_PRINT_DEVICE* device = rfPrintDevice();
    std::string name, driver, port;
    bool found = false;
    if (g->printer_name && *g->printer_name) {
        char entry[kEntryLength] = {};
        device->profileDevice(g->printer_name, entry, sizeof entry);
        found = splitEntry(entry, &driver, &port);
        if (found)
            name = g->printer_name;
        else if (!(g->print_state & RF_PRINT_CANUSEDEFAULTPRINTER))
            return nullptr;
    }
    if (!found) {
        char text[kAppPrinterLength] = {};
        char *app_driver = nullptr, *app_device = nullptr, *app_port = nullptr;
        if (!device->appPrinter(&app_driver, &app_device, &app_port, text, sizeof text) || !app_device || !*app_device)
            return nullptr;
        name = app_device;
        driver = app_driver ? app_driver : "";
        port = app_port ? app_port : "";
    }
    if (g->print_filename && *g->print_filename)
        port = g->print_filename;
    replaceString(g, &g->printer_device, name);
    replaceString(g, &g->printer_driver, driver);
    replaceString(g, &g->printer_port, port);
    HDC dc = nullptr;
    if (needsDevMode(g, prompt)) {
        if (DEVMODEA* mode = rfBuildDevMode(g, prompt, nullptr)) {
            if (g->print_orientation == kOrientationLandscape)
                mode->dmOrientation = DMORIENT_LANDSCAPE;
            dc = device->openPrinterDC(name.c_str(), driver.c_str(), port.c_str(), mode);
            qwstg_fee(g->stg, mode);
        }
    }
    if (!dc)
        dc = device->openPrinterDC(name.c_str(), driver.c_str(), port.c_str(), appModeOf(name.c_str()));
    return dc;
}
