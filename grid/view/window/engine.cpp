/* The engine's start-up and shutdown: the window-property atom, the four window classes, the
 * process settings read once (decimal separator, stores get a window, web output on key press)
 * and the corner brush of the scroll bars. Written at attach and by the runtime right after it
 * binds the engine, before any grid exists; read afterwards. Relies on the foundation's product
 * INI reader and multibyte comparison. */
#include <string.h>
#include <initializer_list>
#include "foundation/foundation.h"
#include "foundation/services.h"
#include "grid/view/view.h"

namespace {

struct EngineState {
    HINSTANCE module = nullptr;
    ATOM property_atom = 0;
    char decimal_char = '.';
    long stores_get_window = 1;
    int html_on_key_press = 1;
    HBRUSH corner_brush = nullptr;
};
EngineState g_engine;

constexpr UINT kGridClassStyle = CS_GLOBALCLASS | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW; /* 0x400B */

struct GridClass {
    const char* name;
    WNDPROC procedure;
    UINT style;
    int extra;
    bool light_grey; /* the stock light-grey brush, else COLOR_WINDOW + 1 */
};
const GridClass kClasses[] = {
    {"qwrf90", rfWinProc, kGridClassStyle, 4, false},
    {"qwrflb90", rfWinProcListbox, kGridClassStyle | CS_SAVEBITS, 4, false},
    {"qwrfst90", rfWinProcStatic, kGridClassStyle, 4, false},
    {"QWRTC80RF", rfrte_WndProc, CS_GLOBALCLASS | CS_DBLCLKS, 8, true},
};

/* "YES", "1" and "TRUE" in any case (multibyte-aware), in that order. */
int isYes(const char* text)
{
    for (const char* yes : {"YES", "1", "TRUE"})
        if (lstrcmpiA(text, yes) == 0)
            return 1;
    return 0;
}

} // namespace

int rfEngineInit(HINSTANCE module)
{
    g_engine.property_atom = AddAtomA("rfprop");
    int ok = 1;
    for (const GridClass& c : kClasses) {
        WNDCLASSA wc{};
        wc.style = c.style;
        wc.lpfnWndProc = c.procedure;
        wc.cbWndExtra = c.extra;
        wc.hInstance = module;
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.hbrBackground = c.light_grey ? static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH))
                                        : reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
        wc.lpszClassName = c.name;
        if (!RegisterClassA(&wc))
            ok = 0;
    }
    g_engine.module = module;
    char decimal[10] = ".";
    GetProfileStringA("intl", "sDecimal", ".", decimal, sizeof decimal);
    g_engine.decimal_char = decimal[0];
    g_engine.stores_get_window = 1;
    char flag[10] = {};
    OS_UtilGetProfStr("DataStore Behavior", "HTMLGenOnKeyPress", "YES", flag, sizeof flag);
    g_engine.html_on_key_press = isYes(flag);
    return ok;
}

void rfEngineTerm()
{
    for (const GridClass& c : kClasses)
        UnregisterClassA(c.name, g_engine.module);
    rfDeleteCornerBrush();
}

HINSTANCE rfEngineModule() { return g_engine.module; }

HCURSOR rfLoadEngineCursor(WORD id)
{
    /* the cursor images are kept as QWCURSOR resources (the resource compiler rewrites raw data of
     * the system's cursor types) and made cursors here */
    HRSRC found = FindResourceA(g_engine.module, MAKEINTRESOURCEA(id), "QWCURSOR");
    HGLOBAL held = found ? LoadResource(g_engine.module, found) : nullptr;
    auto* bits = held ? static_cast<BYTE*>(LockResource(held)) : nullptr;
    if (!bits)
        return nullptr;
    return reinterpret_cast<HCURSOR>(CreateIconFromResourceEx(bits, SizeofResource(g_engine.module, found), FALSE,
                                                              0x00030000, 0, 0, LR_DEFAULTCOLOR));
}
char rfEngineDecimalChar() { return g_engine.decimal_char; }
int rfEngineHtmlOnKeyPress() { return g_engine.html_on_key_press; }

HBRUSH rfCornerBrush()
{
    if (!g_engine.corner_brush)
        g_engine.corner_brush = CreateSolidBrush(GetSysColor(COLOR_SCROLLBAR));
    return g_engine.corner_brush;
}

void rfDeleteCornerBrush()
{
    if (g_engine.corner_brush) {
        DeleteObject(g_engine.corner_brush);
        g_engine.corner_brush = nullptr;
    }
}

long rfStoresGetWindow() { return g_engine.stores_get_window; }

QW_EXTERN_C long QWAPI rfSetDataStoreHWndBehavior(long flag)
{
    long previous = g_engine.stores_get_window;
    g_engine.stores_get_window = flag;
    return previous;
}

QW_EXTERN_C long QWAPI WEP(long) { return 1; }

/* ---- the presentation's calls up into grid/export */

namespace {
qw::foundation::HookTable<RF_VIEW_HOOKS> g_view_hooks;
}

void rfViewInstallHooks(const RF_VIEW_HOOKS& rows) { g_view_hooks.install(rows); }
RF_VIEW_HOOKS rfViewExchangeHooks(const RF_VIEW_HOOKS& rows) { return g_view_hooks.exchange(rows); }
const RF_VIEW_HOOKS& rfViewHooks() { return g_view_hooks.rows(); }
