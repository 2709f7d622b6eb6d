/* A grid's window: the creation entries (a window of class qwrf90, none for a windowless store),
 * WM_CREATE (the instance tied to its window and its presentation state built: metrics, renderer,
 * masks, the data-dependent state, timers), the split-scrolling children, the dialog-editor test
 * and the rich-text window. Relies on the rows (grid/data), the object model's hooks and the
 * handler table the wiring fills (handlers.h). */
#include <stdio.h>
#include <string.h>
#include "foundation/foundation.h"
#include "foundation/services.h"
#include "grid/data/data.h"
#include "grid/view/handlers.h"
#include "grid/view/rendering_engine.h"
#include "grid/view/view.h"

namespace {

// Added to each grid window in createGrid, so the split children keep their own areas when the
// grid paints.
constexpr DWORD kClipChildren = WS_CLIPSIBLINGS | WS_CLIPCHILDREN; /* 0x06000000 */
constexpr DWORD kRightToLeftEx = WS_EX_RTLREADING | WS_EX_LEFTSCROLLBAR; /* 0x6000 */
// These low bits travel in the window's style word next to standard ones such as WS_HSCROLL in the
// high half. rfOnCreate stores the whole word in style_flags, so one field answers tests for both
// kinds.
constexpr DWORD kStyleSplit = 0x1;
constexpr DWORD kStyleRowFocus = 0x4;
constexpr DWORD kStyleDropDownChild = 0x10;
constexpr DWORD kStyleNoCurrentSelected = 0x40;
constexpr DWORD kStyleFromWindowText = 0x80;
constexpr DWORD kStyleStore = 0x400;
constexpr DWORD kStyleRightToLeft = 0x800;
constexpr uint32_t kView2Store = 0x80;
constexpr uint32_t kView2NewShell = 0x20;
constexpr uint32_t kView2ChildBarsPlaced = 0x08000000;
constexpr uint32_t kView2NoVerticalChild = 0x80000000;
constexpr uint32_t kViewShowsSelection = 0x100;
constexpr uint32_t kViewPreview = 0x1000;
constexpr uint32_t kViewRecompute = 0x400;
constexpr uint32_t kViewClearedAtCreation = 0x2000 | 0x8000 | 0x2000000;
constexpr UINT kInsertRow = 0x520;
constexpr int kSplitCursor = 4;
constexpr DWORD kChildStyle = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN; /* 0x46000000 */

const RF_VIEW_HANDLERS& handlers() { return rfViewHandlers(); }


/* The library and object a dialog template's window text names: "library(object)"; "rfo" and
 * "typ" stand for the engine's own libraries. */
RF_INSTANCE* instanceFromText(const char* text, obthis* session)
{
    // Without the load hook no instance can come from text, and rfOnCreate then falls back to
    // default processing.
    if (!rfViewHooks().load_library)
        return nullptr;
    char library[MAX_PATH] = {};
    char object[MAX_PATH] = {};
    const char* open = text ? rfFindCharMb(text, '(') : nullptr;
    if (open) {
        // Copies are cut to 259 bytes, so the zero-filled buffers stay terminated. "typ(d_list)"
        // gives library "typ" and object "d_list", and loads from qwcore.dll. A missing ")" takes
        // the rest of the text as the object; text without "(" is all library and leaves the
        // object empty.
        size_t n = static_cast<size_t>(open - text) < sizeof library - 1 ? static_cast<size_t>(open - text) : sizeof library - 1;
        memcpy(library, text, n);
        const char* close = rfFindCharMb(open + 1, ')');
        size_t m = close ? static_cast<size_t>(close - open - 1) : strlen(open + 1);
        memcpy(object, open + 1, m < sizeof object - 1 ? m : sizeof object - 1);
    } else if (text) {
        snprintf(library, sizeof library, "%s", text);
    }
    const char* file = strcmp(library, "rfo") == 0 ? "qwrfo90.dll" : strcmp(library, "typ") == 0 ? "qwcore.dll" : library;
    const char* list[2] = {file, nullptr};
    return rfViewHooks().load_library(list, 1, object, session);
}

void screenMetrics(RF_INSTANCE* inst)
{
    // Fallbacks for when no screen DC can be had; the character sizes also stay when only the
    // metrics call fails.
    inst->char_height = 10;
    inst->char_width = 16;
    inst->screen_dpi_x = inst->screen_dpi_y = 96;
    if (HDC dc = GetDC(nullptr)) {
        TEXTMETRICA tm{};
        if (GetTextMetricsA(dc, &tm)) {
            inst->char_height = static_cast<int16_t>(tm.tmHeight);
            inst->char_width = static_cast<int16_t>(tm.tmAveCharWidth);
        }
        inst->screen_dpi_x = static_cast<int16_t>(GetDeviceCaps(dc, LOGPIXELSX));
        inst->screen_dpi_y = static_cast<int16_t>(GetDeviceCaps(dc, LOGPIXELSY));
        ReleaseDC(nullptr, dc);
    }
    inst->device_dpi_x = inst->screen_dpi_x;
    inst->device_dpi_y = inst->screen_dpi_y;
}

void makeRenderer(RF_INSTANCE* inst)
{
    // An existing screen renderer is kept, so a repeated set-up doesn't create a second one; the
    // active renderer is pointed back at it either way.
    if (!inst->screen_renderer)
        inst->screen_renderer = rfScreenRendererNew(inst);
    inst->renderer = inst->screen_renderer;
}

/* The rows, sort, filter and aggregates the grid starts with. */
void buildDataState(RF_INSTANCE* inst)
{
    // Runs before the definition test, so the index is rebuilt even for an instance without a
    // definition.
    if (rfModelHooks().rebuild_name_index)
        rfModelHooks().rebuild_name_index(inst);
    RF_DEFINITION* def = inst->definition;
    if (!def)
        return;
    // Disk storage has to be open before the initial rows are loaded. Sorting and filtering settle
    // the row set first; aggregates and groups are computed from the result, so keep them last.
    if (def->storage_mode == RF_STORAGE_DISK)
        rfDiskStorageOpen(inst);
    rfLoadInitialRows(inst);
    rfSortRows(inst, 0);
    if (def->filter)
        rfApplyFilter(inst, 0, 0);
    rfAggrRecalcTable(inst);
    rfRegroup(inst);
}

bool isStore(const RF_INSTANCE* inst) { return inst->style_flags & kStyleStore; }

void updateScrollBars(RF_INSTANCE* inst)
{
    // A store gets no scroll bars, and the handler slot may be empty.
    if (!isStore(inst) && handlers().update_scroll_bars)
        handlers().update_scroll_bars(inst);
}

int32_t primaryRows(const RF_INSTANCE* inst) { return inst->definition ? inst->definition->buffers[RF_PRIMARY].count : 0; }

HWND child(RF_INSTANCE* inst, const char* cls, DWORD style, int id)
{
    // Made hidden and with no size: the style lacks WS_VISIBLE and the rectangle is all zeros, so
    // a child shows only once something places it. For a child window the menu argument carries
    // its id. The parent is inst->hwnd, which must already be set.
    return CreateWindowExA(0, cls, "", kChildStyle | style, 0, 0, 0, 0, inst->hwnd,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), rfEngineModule(), nullptr);
}

// Takes the field by reference and clears it, so a later rfCreateChildBars sees null and makes the
// child again. The IsWindow test covers a handle whose window has already gone.
void destroy(HWND& window)
{
    if (window && IsWindow(window))
        DestroyWindow(window);
    window = nullptr;
}

/* The grid window (or, for a store without windows, the windowless set-up). */
HWND createGrid(bool extended, DWORD ex_style, const char* text, DWORD style, int x, int y, int width, int height,
                HWND parent, HMENU menu, RF_INSTANCE* inst);

} // namespace

/* ---- the split-scrolling children */

void rfCreateChildBars(RF_INSTANCE* inst)
{
    inst->view_flags2 &= ~kView2ChildBarsPlaced;
    /* the style the grid was made with: an empty scroll range takes WS_HSCROLL off the window */
    DWORD style = inst->style_flags;
    // Both bits are needed; a split grid without WS_HSCROLL goes to the teardown below. Each child
    // is made only when its field is null, so the function can be called again after a style
    // change without duplicates.
    if ((inst->style_flags & kStyleSplit) && (style & WS_HSCROLL)) {
        if (!inst->hbar_left)
            inst->hbar_left = child(inst, "SCROLLBAR", SBS_HORZ, 1);
        if (!inst->hbar_right)
            inst->hbar_right = child(inst, "SCROLLBAR", SBS_HORZ, 2);
        if (!inst->split_bar)
            inst->split_bar = child(inst, "STATIC", SS_BLACKRECT, 4);
        if (!inst->split_cursor)
            inst->split_cursor = rfLoadEngineCursor(kSplitCursor);
        if (style & WS_VSCROLL) {
            inst->view_flags2 &= ~kView2NoVerticalChild;
            if (!inst->vbar_child)
                inst->vbar_child = child(inst, "SCROLLBAR", SBS_VERT, 3);
            if (!inst->corner_static)
                inst->corner_static = child(inst, "STATIC", 0, 5);
        } else {
            // Without vertical scrolling the two horizontal bars stay, and just the vertical bar
            // and the corner piece go.
            destroy(inst->vbar_child);
            destroy(inst->corner_static);
        }
        return;
    }
    destroy(inst->hbar_left);
    destroy(inst->hbar_right);
    destroy(inst->split_bar);
    destroy(inst->vbar_child);
    destroy(inst->corner_static);
    // The split is over: besides the windows, the cursor and the split position are reset, so a
    // later split starts from 0.
    if (inst->split_cursor)
        DestroyCursor(inst->split_cursor);
    inst->split_cursor = nullptr;
    inst->split_x = 0;
}

// Climbs to the outermost window, takes the module behind its class and compares the bare file
// name without regard to case: "C:\tools\DLGEDIT.EXE" gives 1. A failed lookup gives 0.
int rfIsDialogEditorHost(HWND window)
{
    HWND top = window;
    for (HWND up = GetParent(top); up; up = GetParent(up))
        top = up;
    auto module = reinterpret_cast<HMODULE>(GetClassLongA(top, GCL_HMODULE));
    if (!module)
        return 0;
    char path[256] = {};
    if (!GetModuleFileNameA(module, path, sizeof path))
        return 0;
    /* the name after the last ":" or the last "\" that is a character of its own */
    const char* name = path;
    for (const char* p = path; *p;) {
        // In a double-byte code page the second byte of a character can equal "\", so pairs are
        // skipped whole. The p[1] test keeps a lone lead byte at the end from carrying p past the
        // terminator.
        if (IsDBCSLeadByte(static_cast<BYTE>(*p)) && p[1]) {
            p += 2;
            continue;
        }
        if (*p == ':' || *p == '\\')
            name = p + 1;
        ++p;
    }
    return lstrcmpiA(name, "dlgedit.exe") == 0 ? 1 : 0;
}

/* ---- WM_CREATE */

LRESULT rfOnCreate(HWND window, CREATESTRUCTA* create)
{
    auto* inst = static_cast<RF_INSTANCE*>(create->lpCreateParams);
    bool from_text = false;
    // The style bit wins over a passed instance: the grid is then loaded from the window text.
    if ((create->style & kStyleFromWindowText) || !rfIsInstance(inst)) {
        inst = instanceFromText(create->lpszName, nullptr);
        from_text = true;
        // The window is still created here, but with no instance tied to it.
        if (!rfIsInstance(inst))
            return DefWindowProcA(window, WM_CREATE, 0, reinterpret_cast<LPARAM>(create));
    }
    inst->session_mark = 0;
    // Set early because the child windows made further down use it as their parent.
    inst->hwnd = window;
    rfQuietSetsOff(inst);
    inst->style_flags = static_cast<uint32_t>(create->style);
    if (inst->style_flags & kStyleStore)
        inst->view_flags2 |= kView2Store;
    if (LOBYTE(LOWORD(GetVersion())) >= 4)
        inst->view_flags2 |= kView2NewShell;
    screenMetrics(inst);
    makeRenderer(inst);
    inst->event_mask[0] = inst->event_mask[1] = 0xFFFFFFFFu;
    char decimal[256] = ".";
    GetProfileStringA("intl", "sDecimal", ".", decimal, sizeof decimal);
    // Just the first byte of the setting is kept, "." when there is no entry.
    inst->decimal_char = decimal[0];
    if (inst->presentation_style == RF_STYLE_LABEL && handlers().label_style_setup)
        handlers().label_style_setup(inst);
    // An existing placement block is kept. The preview bit is set here before the test below, so a
    // new composite also gets its device scale.
    if ((inst->view_flags2 & RF_VIEW2_COMPOSITE) && !inst->nest_placement) {
        inst->nest_placement = qwstg_alc(inst->stg, sizeof(RF_NEST_PLACEMENT), inst->stg_pool);
        if (inst->nest_placement)
            memset(inst->nest_placement, 0, sizeof(RF_NEST_PLACEMENT));
        inst->view_flags |= kViewPreview;
    }
    if ((inst->view_flags & kViewPreview) && handlers().device_scale)
        handlers().device_scale(inst);
    rfSetDefaultMasks(inst);
    inst->view_flags2 &= ~kView2NoVerticalChild;
    SetScrollRange(window, SB_VERT, 0, 0, FALSE);
    SetScrollRange(window, SB_HORZ, 0, 0, FALSE);
    // Ties the instance to the window. Up to this point slot 0 still holds zero, so messages sent
    // by the earlier calls find no instance there.
    SetWindowLongA(window, 0, reinterpret_cast<LONG>(inst));
    // Must come before the row-focus test: style 0x10 adds 0x4 here, and the later test then sets
    // row_indicator_mode to 1.
    if (inst->style_flags & kStyleDropDownChild) {
        inst->view_flags &= ~kViewShowsSelection;
        inst->style_flags |= kStyleRowFocus;
    }
    if (inst->style_flags & kStyleNoCurrentSelected)
        inst->view_flags &= ~kViewShowsSelection;
    if (inst->style_flags & kStyleRowFocus) {
        inst->view_flags &= ~kViewShowsSelection;
        inst->row_indicator_mode = 1; /* the focus rectangle */
    }
    if (inst->style_flags & kStyleSplit)
        rfCreateChildBars(inst);
    buildDataState(inst);
    // A nested child skips the page layout, yet still gets its row positions and scroll bars
    // below.
    if (!rfIsNestedChild(inst)) {
        updateScrollBars(inst);
        rfLayoutPages(inst, nullptr);
    }
    rfUpdateRowPositions(inst);
    updateScrollBars(inst);
    rfRefreshTimerStart(inst);
    if (from_text && rfIsDialogEditorHost(window) && primaryRows(inst) == 0) {
        // Posted rather than sent, so the two rows are inserted after creation has finished. This
        // happens only for an empty grid loaded from text inside the dialog editor.
        PostMessageA(window, kInsertRow, 0, 0);
        PostMessageA(window, kInsertRow, 0, 0);
    } else if (primaryRows(inst) > 0) {
        if (!isStore(inst) && handlers().set_focus_cell)
            handlers().set_focus_cell(inst, 0, 0, 0, 1);
        inst->view_flags |= kViewRecompute;
    }
    // Cleared late, so these bits are off after creation even if a step above turned them on.
    inst->view_flags &= ~kViewClearedAtCreation;
    if (!inst->export_templates && rfModelHooks().default_links)
        rfModelHooks().default_links(inst);
    inst->anim_count = inst->anim_capacity = 0;
    inst->anim_entries = nullptr;
    return 0;
}

/* ---- the creation entries */

namespace {

HWND createGrid(bool extended, DWORD ex_style, const char* text, DWORD style, int x, int y, int width, int height,
                HWND parent, HMENU menu, RF_INSTANCE* inst)
{
    if (!rfIsInstance(inst))
        return nullptr;
    // Leaves before the style changes below, so a rich-text window gets the caller's style
    // untouched.
    if (inst->presentation_style == RF_STYLE_RICHTEXT)
        return rfCreateRichTextWindow(extended ? ex_style : 0, text, style, x, y, width, height, parent, menu, inst);
    // rfCreateChildBars wants both bits; without this a split grid would get no split children.
    if (style & kStyleSplit)
        style |= WS_HSCROLL;
    // Tested before the store case, so a right-to-left store does get a window.
    if (style & kStyleRightToLeft) {
        ex_style = extended ? ex_style | kRightToLeftEx : kRightToLeftEx;
    } else if ((style & kStyleStore) && !rfStoresGetWindow()) {
        if (!extended) {
            rfQuietSetsOff(inst);
            inst->style_flags = style;
        }
        rfSetupInstance(inst);
        // Null is the normal result for a windowless store; the instance has been set up, so
        // callers can't read it as failure.
        return nullptr;
    } else if (!extended) {
        ex_style = 0;
    }
    // inst arrives in rfOnCreate as lpCreateParams. WM_CREATE is handled inside this call, so the
    // rows and presentation state exist when it returns.
    HWND window = CreateWindowExA(ex_style, "qwrf90", text, style | kClipChildren, x, y, width, height, parent, menu,
                                  rfEngineModule(), inst);
    if (!window)
        return nullptr;
    // With a default or zero size there is nothing to restore, so the forced resize is skipped.
    if (width == static_cast<int>(CW_USEDEFAULT) || width == 0 || height == 0)
        return window;
    /* a size that changes twice forces the first WM_SIZE, and with it the first layout */
    MoveWindow(window, x, y, width + 5, height, FALSE);
    // A width of 300 goes to 305 and back to 300; only this second move repaints.
    MoveWindow(window, x, y, width, height, TRUE);
    InvalidateRect(window, nullptr, TRUE);
    return window;
}

} // namespace

// The class name and module handle are ignored: createGrid uses its own class and the engine's
// module. Exceptions are turned into null so that none crosses the C interface.
QW_EXTERN_C HWND QWAPI rfCreateWindow(const char*, const char* text, DWORD style, int x, int y, int width, int height,
                                      HWND parent, HMENU menu, HINSTANCE, RF_INSTANCE* inst)
{
    try {
        return createGrid(false, 0, text, style, x, y, width, height, parent, menu, inst);
    } catch (...) {
        return nullptr;
    }
}

// Differs from the plain entry in honouring ex_style, and in leaving style_flags alone for a
// windowless store.
QW_EXTERN_C HWND QWAPI rfCreateWindowEx(DWORD ex_style, const char*, const char* text, DWORD style, int x, int y,
                                        int width, int height, HWND parent, HMENU menu, HINSTANCE, RF_INSTANCE* inst)
{
    try {
        return createGrid(true, ex_style, text, style, x, y, width, height, parent, menu, inst);
    } catch (...) {
        return nullptr;
    }
}
