/* The handlers the grid window procedure calls for input, scrolling, the current cell, printing
 * and OLE objects: one table of rows, filled by qwrfeng's wiring from the presentation's folders.
 * Tests exchange the table for recording rows. A row that is empty is skipped by its caller with
 * a plain answer (0, or nothing). */
#ifndef QW_GRID_VIEW_HANDLERS_H
#define QW_GRID_VIEW_HANDLERS_H

#include <windows.h>
#include <stdint.h>
#include "foundation/hook_table.h"

struct RF_INSTANCE;

#define RF_VIEW_HANDLERS_TABLE(X)                                                                 \
    /* input (mouse and keyboard, focus cell, cursor) */                                         \
    X(optional, LRESULT, on_key_down, (RF_INSTANCE * instance, LPARAM lparam, WPARAM key))       \
    X(optional, LRESULT, on_char, (RF_INSTANCE * instance, LPARAM lparam, WPARAM character))     \
    X(optional, LRESULT, on_sys_char, (RF_INSTANCE * instance, WPARAM character))                \
    X(optional, LRESULT, on_mouse_move, (RF_INSTANCE * instance, LPARAM lparam, WPARAM wparam))  \
    X(optional, LRESULT, on_lbutton_down, (RF_INSTANCE * instance, int x, int y))                \
    X(optional, LRESULT, on_lbutton_up, (RF_INSTANCE * instance, int x, int y))                  \
    X(optional, LRESULT, on_lbutton_dblclk, (RF_INSTANCE * instance, int x, int y))              \
    X(optional, LRESULT, on_rbutton, (RF_INSTANCE * instance, int code, int x, int y))           \
    X(optional, LRESULT, on_timer, (RF_INSTANCE * instance, LPARAM lparam, WPARAM id))           \
    X(optional, void, set_focus_cell, (RF_INSTANCE * instance, int32_t row, int column, int a, int b)) \
    X(optional, void, set_grid_cursor, (RF_INSTANCE * instance, POINT point))                    \
    /* scrolling */                                                                              \
    X(optional, LRESULT, on_hscroll, (RF_INSTANCE * instance, LPARAM bar, int position, WPARAM wparam)) \
    X(optional, LRESULT, on_vscroll, (RF_INSTANCE * instance, LPARAM bar, int position, WPARAM wparam)) \
    X(optional, void, update_scroll_bars, (RF_INSTANCE * instance))                              \
    X(optional, LRESULT, scroll_command, (RF_INSTANCE * instance, UINT code, WPARAM wparam))     \
    /* the current item's edit text put back from its value (the items issue) */                 \
    X(optional, void, cancel_item_edit, (RF_INSTANCE * instance))                                \
    /* printing, OLE objects, graphs */                                                          \
    X(optional, LRESULT, print_cancel_request, (RF_INSTANCE * instance))                         \
    X(optional, int, ole_deactivate, (RF_INSTANCE * instance, int mode, HWND window))            \
    X(optional, int, ole_ipactivate, (RF_INSTANCE * instance, int activate))                     \
    X(optional, void, ole_reset, (RF_INSTANCE * instance, int all))                              \
    X(optional, void, ole_blob_destroy_all, (RF_INSTANCE * instance))                            \
    X(optional, void, label_style_setup, (RF_INSTANCE * instance))                               \
    X(optional, void, device_scale, (RF_INSTANCE * instance))
QW_HOOK_ROWS(RF_VIEW_HANDLERS, RF_VIEW_HANDLERS_TABLE)

/* The rows in force, their installation (non-null rows) and their exchange (tests). */
const RF_VIEW_HANDLERS& rfViewHandlers();
void rfViewInstallHandlers(const RF_VIEW_HANDLERS& rows);
RF_VIEW_HANDLERS rfViewExchangeHandlers(const RF_VIEW_HANDLERS& rows);

#endif
