/* The toolbar set's own records and the calls between its files (model, layout, painting, windows
 * and mouse). Everything lives in the set's storage sub-pool and is freed with it. Not a front
 * door: only files of controls/ include it. */
#ifndef QW_CONTROLS_TOOLBAR_H
#define QW_CONTROLS_TOOLBAR_H

#include <windows.h>

#include "controls/controls.h"
#include "foundation/foundation.h"

namespace qw::controls::toolbar {

/* A growing array of pointers in the set's sub-pool (the set's groups, a group's items, a
 * window's groups). */
template <class T>
struct PoolList {
    T** data = nullptr;
    int count = 0;
    int capacity = 0;

    T* at(int i) const { return data[i]; }
    T** begin() const { return data; }
    T** end() const { return data + count; }
    bool empty() const { return count == 0; }
    int find(const T* value) const
    {
        for (int i = 0; i < count; ++i)
            if (data[i] == value)
                return i;
        return -1;
    }
    bool insert(qwstg_context* context, qwstg_subpool* pool, int at, T* value)
    {
        if (count == capacity) {
            int grown = capacity ? capacity * 2 : 8;
            void* block = data ? qwstg_realc(context, data, sizeof(T*) * grown, pool)
                               : qwstg_alc(context, sizeof(T*) * grown, pool);
            if (!block)
                return false;
            data = static_cast<T**>(block);
            capacity = grown;
        }
        for (int i = count; i > at; --i)
            data[i] = data[i - 1];
        data[at] = value;
        ++count;
        return true;
    }
    bool append(qwstg_context* context, qwstg_subpool* pool, T* value) { return insert(context, pool, count, value); }
    void remove_at(int at)
    {
        for (int i = at; i + 1 < count; ++i)
            data[i] = data[i + 1];
        --count;
    }
    bool remove(const T* value)
    {
        int at = find(value);
        if (at < 0)
            return false;
        remove_at(at);
        return true;
    }
};

struct ToolBarSlot {
    long count;    /* groups using it; the caption goes at 0 */
    long visible;
    short alignment;
    short docked_alignment;
    long offset;
    long row;
    char* caption;
    RECT docked;   /* the group's rectangle in its side window */
    RECT floating; /* left, top, width, height in the frame's client */
};

/* Pressed item marks besides command ids. */
constexpr WORD kNoItem = 0xFFFF;
constexpr WORD kDragging = 0xFFFE;
constexpr WORD kCloseBox = 0xFFFD;

struct ToolGroup {
    ToolBarSlot* slot;
    long shown;
    HWND window;
    WORD id;
    WORD group_class;
    WORD bar;
    HWND owner;
    WORD pressed;
    int close_pressed;
    int cursor_x, cursor_y;
    PoolList<ToolItem> items;
    WORD flags;
    int drop_pressed;
};

struct Metrics {
    int column_width, row_height, inset;
    int button_width, button_height;
    int gap_x, gap_y;
    int separator_width, separator_height;
    int picture_width, picture_height;
    int picture_x, picture_y;
    SIZE sample_text, sample_picture;
    int drop_width, drop_height;
};


}  // namespace qw::controls::toolbar

/* The set (declared in the front door as an opaque handle). */
struct ToolBar {
    using ToolBarSlot = qw::controls::toolbar::ToolBarSlot;
    using Metrics = qw::controls::toolbar::Metrics;
    template <class T>
    using PoolList = qw::controls::toolbar::PoolList<T>;
    using ToolGroup = qw::controls::toolbar::ToolGroup;
    obthis* session;
    qwstg_context* context;
    qwstg_subpool* pool;
    HWND frame, notify, client;
    int bottom_reserve;
    HWND tooltip, dropdown;
    WORD flags;
    ToolBarSlot frame_slots[16], sheet_slots[16];
    short pressed_group;
    BYTE ids[QWTB_GROUP_ID_COUNT];
    PoolList<ToolGroup> groups;
    int cursor; /* FN_ToolGroupFirst / Next */
    int click_flag;
    HINSTANCE module, frame_module;
    HBITMAP face_up, face_down;
    HMENU menu;
    int frame_width, border_width;
    int drag_zone;
    int caption_height;
    HPEN frame_pen, border_pen;
    RECT drag_rect;
    RECT zones[5];
    RECT inner;
    SIZE shapes[3];
    POINT anchor;
    HFONT caption_font, control_font;
    HBRUSH hatch_brush;
    HBITMAP hatch_bitmap, checked_bitmap;
    Metrics m;
    HFONT text_font;
    HBRUSH face_brush, highlight_brush, shadow_brush, checked_brush;
    HBITMAP drop_up, drop_down, glyph;
    SIZE glyph_size;
    POINT glyph_pos;
    COLORREF mapped[3];
    int mapped_set;
    RECT painter_rect;
    obthis* private_session; /* the menu painter's own, ended with the set */
};

namespace qw::controls::toolbar {

/* ---- model (toolbar_model.cpp) ---- */
ToolGroup* find_group(ToolBar* set, int id);
void notify(ToolBar* set, int code, int low, HWND window);
void clear_menu_help(ToolBar* set);
void menu_select(ToolBar* set, const ToolItem* item);
const char* item_tip(const ToolItem* item);
int item_command(const ToolItem* item);
bool item_is_wide(const ToolItem* item);
void item_tip_update(ToolBar* set, ToolGroup* group, ToolItem* item);

/* ---- layout (toolbar_layout.cpp) ---- */
void compute_metrics(ToolBar* set);
void relayout(ToolBar* set);
void layout_side(ToolBar* set, HWND window, int shift);
void layout_float(ToolBar* set, ToolGroup* group);
long float_extent(ToolBar* set, ToolGroup* group, int width);
void place_group(ToolBar* set, ToolGroup* show, ToolGroup* hide, int flags);
PoolList<ToolGroup>* window_groups(HWND window);
void sort_window(HWND window);
int side_rows(PoolList<ToolGroup>* groups);
HWND side_window(ToolBar* set, int alignment);
void remove_tips(ToolBar* set, HWND window);
void add_tips(ToolBar* set, HWND window);
constexpr int kPlaceNow = 1;
constexpr int kPlaceNotify = 8;

/* ---- painting (toolbar_paint.cpp) ---- */
void build_faces(ToolBar* set);
void delete_faces(ToolBar* set);
void create_brushes(ToolBar* set);
void delete_brushes(ToolBar* set);
char colour_letter(unsigned long colour);
void repaint_item(ToolBar* set, ToolItem* item, int state, HWND window);
HBITMAP load_picture(ToolBar* set, int id, HWND owner);

/* ---- the model (toolbar_model.cpp) ---- */
/* Gives an item's picture (or down picture) back: a shared one to the session through the
 * controls' rows, its own one deleted. */
void release_picture(ToolBar* set, ToolItem* item, bool down);
/* A button appended to the group with no picture yet. */
ToolItem* append_button(ToolBar* set, ToolGroup* group, int id, const char* text);

/* ---- the pop-ups beside a button (buttondd.cpp) ---- */
/* Where a pop-up of that size goes beside the button (screen coordinates), inside the work area:
 * placement 1 to the left, 2 above, 3 to the right, any other below. */
POINT popup_position(const RECT& button, SIZE size, int placement);
/* The two classes of a pop-up control: the owner (global class, one extra word, arrow cursor,
 * button-face background) and its pop-up (the same plus CS_SAVEBITS). */
bool register_popup_classes(const char* owner, WNDPROC owner_proc, const char* popup, WNDPROC popup_proc);
void unregister_popup_classes(const char* owner, const char* popup);
/* Paints a button of a command that no bar item holds (a pop-up's entry): rectangle in the
 * record's own form (left, top, right, bottom), its picture loaded for the paint. */
void paint_command_button(ToolBar* set, HDC dc, int id, const RECT& rect, int state, char* text);

/* ---- windows and mouse (toolbar_windows.cpp) ---- */
bool register_bar_classes();
HWND create_side_window(ToolBar* set);
HWND create_float_window(ToolBar* set, ToolGroup* group);
void dock_group(ToolBar* set, ToolGroup* group, int alignment, long row, long offset);
void float_group(ToolBar* set, ToolGroup* group);
void toggle_shown(ToolBar* set, ToolGroup* group, int notify);
void close_dropdown(ToolBar* set);
void fire_size_event(ToolBar* set);
ToolBar* window_set(HWND window);
void drop_hot_item();
struct HotItem {
    ToolItem* item;
    ToolGroup* group;
    HWND window;
    UINT_PTR timer;
};
HotItem& hot_item();

}  // namespace qw::controls::toolbar

#endif
