/* The records of a running property sheet and of its pages, shared by the sheet (propsheet.cpp)
 * and its keyboard handling (propsheet_keys.cpp). Internal to controls/. */
#ifndef QW_CONTROLS_PROPSHEET_H
#define QW_CONTROLS_PROPSHEET_H

#include <windows.h>

#include "controls/controls.h"

namespace qw::controls {

struct SheetPage {
    QWPROPSHEETPAGE psp;  // the caller's page; owned strings replace its pointers
    HWND window;
    HWND sheet;
    BOOL changed;
    int cx, cy;  // the template's size, dialog units
    RECT rect;
    int image;
    BOOL owns_template, owns_icon_name;
};

struct Sheet {
    HWND frame;
    QWPROPSHEETHEADER header;
    int count;
    int current;
    RECT page_rect;
    HBRUSH background;
    int capacity;
    SheetPage** pages;
    HWND focus;
    HWND ok;
    HWND default_button;
    HWND owner;
    BOOL focus_in_page;
    BOOL key_handled;
    BOOL cancel_to_close;
    int result;
    QWImageList images;
    BOOL ended;
};

inline HWND current_page_window(const Sheet& s)
{
    return s.current >= 0 && s.current < s.count ? s.pages[s.current]->window : nullptr;
}
inline bool is_wizard(const Sheet& s) { return (s.header.dwFlags & PSH_WIZARD) != 0; }

/* ---- propsheet.cpp ---- */
/* Selects a page (asking the current one first when ask is set): 0, or 1 when it refused. */
int sheet_set_cur_sel(Sheet& s, int index, bool ask);

/* ---- propsheet_keys.cpp ---- */
/* The sheet's dialog keyboard across the frame and its current page: whether the message was
 * consumed. */
bool sheet_is_sheet_message(Sheet& s, MSG* message);
void sheet_set_default_button(Sheet& s, HWND button);
/* The default button for a control that took the focus: itself when a push button, else OK. */
void sheet_default_for(Sheet& s, HWND control);

}  // namespace qw::controls

#endif
