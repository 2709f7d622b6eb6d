/* The platform's own list view, shared by its three files: the records and messages of the data
 * model (listview.cpp), measuring, layout, scrolling, hit testing and painting
 * (listview_layout.cpp), and the mouse, keyboard, incremental search, label editing and header
 * notifications (listview_input.cpp). Every interactive state change goes through
 * set_item_state, so that it is notified. Not a front door. */
#ifndef QW_CONTROLS_LISTVIEW_H
#define QW_CONTROLS_LISTVIEW_H

#include <windows.h>

#include <commctrl.h>

#include "controls/controls.h"

namespace qw::controls::listview {

constexpr LONG kNotPlaced = static_cast<LONG>(0x80000000);
constexpr UINT_PTR kSearchTimer = 1000, kEditTimer = 1001;
constexpr int kEditId = 1002, kHeaderId = 1003;
constexpr int kItemGrowth = 32;
constexpr int kSearchGrowth = 32;
char* const kCallbackText = LPSTR_TEXTCALLBACKA;

/* The first form of the item description (nine fields), of the column description (six fields)
 * and of the hit-test record. */
struct ItemDescription {
    UINT mask;
    int iItem;
    int iSubItem;
    UINT state;
    UINT stateMask;
    LPSTR pszText;
    int cchTextMax;
    int iImage;
    LPARAM lParam;
};
static_assert(sizeof(ItemDescription) == 36);
struct ColumnDescription {
    UINT mask;
    int fmt;
    int cx;
    LPSTR pszText;
    int cchTextMax;
    int iSubItem;
};
static_assert(sizeof(ColumnDescription) == 24);
struct HitTestInfo {
    POINT pt;
    UINT flags;
    int iItem;
};
static_assert(sizeof(HitTestInfo) == 16);

/* One item: its description first, so that the record is copied into notifications as the item. */
struct Item {
    ItemDescription d;
    LONG x, y;  // logical position in large-icon units
    RECT icon, label, state_image;
};

struct Column {
    ColumnDescription d;
    char** texts;  // per item slot: owned text, kCallbackText or null; unused for column 0
    int text_count;
};

struct ListView {
    HWND window;
    DWORD style;
    COLORREF background;
    HBRUSH background_brush;
    COLORREF text_colour;
    COLORREF text_background;
    HFONT font;
    BOOL redraw;
    BOOL layout_dirty;
    BOOL scroll_bars_pending;
    HWND header;
    int header_height;
    HWND edit;
    UINT_PTR edit_timer;
    BOOL click_consumed;
    RECT marquee;
    BOOL marquee_active, drag_pending, ctrl_click_pending;
    QWImageList normal_list;
    int icon_w, icon_h;
    int spacing_x, spacing_y;
    QWImageList small_list;
    int small_w, small_h;
    int cell_width, row_height;
    QWImageList state_list;
    int state_w, state_h;
    UINT_PTR search_timer;
    char* search;
    int search_size;
    RECT client;
    int scroll_x, scroll_y;
    RECT view;
    BOOL has_focus;
    int focus;
    int anchor;
    UINT callback_mask;
    Item* items;
    int count, capacity;
    Column* columns;
    int column_count, column_capacity;
    int wheel_x, wheel_y;
};

inline int view_of(const ListView* lv) { return static_cast<int>(lv->style & LVS_TYPEMASK); }
inline bool in_range(const ListView* lv, int index) { return index >= 0 && index < lv->count; }

/* Data model (listview.cpp). */
LRESULT notify(ListView* lv, NMHDR* hdr, int code);
LRESULT notify_plain(ListView* lv, int code);
LRESULT notify_item(ListView* lv, int code, int item, int sub_item = 0, POINT at = {});
void set_item_state(ListView* lv, int index, UINT value, UINT mask);
const char* item_text(ListView* lv, int index, int column);
int next_item(ListView* lv, int start, UINT flags);

/* Layout and drawing (listview_layout.cpp). */
void measure(ListView* lv, HDC dc);
void layout(ListView* lv);
void ensure_layout(ListView* lv);
void invalidate_item(ListView* lv, int index);
void invalidate_layout(ListView* lv);
void reset_item_sizes(ListView* lv);
void remeasure_item(ListView* lv, int index);
BOOL ensure_visible(ListView* lv, int index, BOOL partial, const RECT* rect);
BOOL scroll(ListView* lv, int dx, int dy, BOOL update_bars);
void update_scroll_bars(ListView* lv);
int hit_test(ListView* lv, HitTestInfo* info);
BOOL arrange(ListView* lv, int code);
BOOL set_column_width(ListView* lv, int column, int width);
LRESULT on_layout_message(ListView* lv, UINT message, WPARAM wparam, LPARAM lparam, bool* handled);
void paint(ListView* lv);
/* Paints the update rectangle (the client area when empty) into the device context. */
void paint(ListView* lv, HDC dc, RECT update);
/* Device context of the window with the control's font selected; release with release_dc. */
HDC font_dc(ListView* lv, HGDIOBJ* old);
void release_dc(ListView* lv, HDC dc, HGDIOBJ old);

/* Interaction (listview_input.cpp). */
LRESULT on_input_message(ListView* lv, UINT message, WPARAM wparam, LPARAM lparam, bool* handled);
HWND begin_label_edit(ListView* lv, int index);
void end_label_edit(ListView* lv);
void end_search(ListView* lv);

}  // namespace qw::controls::listview

#endif
