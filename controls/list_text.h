/* Texts of the list controls (header, list view, tree view, check list): the heap copies they own,
 * the bounded copy into a caller's buffer, the fitting of a text into a width with "...", and the
 * tracking line the header and the list view draw.
 * All are multibyte aware under IsDBCS: a cut never splits a double-byte character.
 * Not a front door: only files of controls/ include it. */
#ifndef QW_CONTROLS_LIST_TEXT_H
#define QW_CONTROLS_LIST_TEXT_H

#include <windows.h>

#include <initializer_list>

#include "controls/controls.h"

namespace qw::controls {

/* Size of the text buffers of the list controls (fitting, callback texts). */
constexpr int kListTextBuffer = 260;

/* A heap copy of the text (QwHeap), null for a null text or when memory runs out. */
char* copy_text(const char* text);
/* Frees a text of copy_text; null and the callback marker (char*)-1 are ignored. */
void free_text(char* text);
/* Copies at most size - 1 bytes of text into buffer and terminates it; a null text gives "". A size
 * of 0 or less copies nothing (the buffer is not touched). Answers the bytes copied. */
int copy_to_buffer(char* buffer, int size, const char* text);
/* The text cut to fit width pixels in the device context's font: whole when it fits (cut to
 * size - 1 bytes), else the longest prefix narrower than width less the width of "..." (at least
 * one character), followed by "...". */
void fit_text(HDC dc, int width, const char* text, char* buffer, int size);
/* The width of the text in the device context's font. */
int text_width(HDC dc, const char* text, int length = -1);
/* A heap copy of the window's text (free with QwHeap_free); null when memory runs out. */
char* window_text(HWND window);

/* The tracking line of dividers: a vertical line at x from top to bottom, drawn with the white
 * pen in XOR mode, so that drawing it again erases it. */
void xor_vertical_line(HWND window, int x, int top, int bottom);

/* A one-image list of w by h for dragging: draw(dc, mask) paints the picture on a white colour
 * bitmap (mask false) and again on a white monochrome mask (mask true), with the font selected.
 * Null when the list cannot be made; the caller owns it. */
template <typename Draw>
QWImageList drag_image(HWND window, HFONT font, int w, int h, Draw draw) {
    QWImageList list = QWImageList_Create(w, h, ILC_MASK, 1, 1);
    if (!list)
        return nullptr;
    HDC window_dc = GetDC(window);
    HDC mem = CreateCompatibleDC(window_dc);
    HBITMAP colour = CreateCompatibleBitmap(window_dc, w, h);
    HBITMAP mask = CreateBitmap(w, h, 1, 1, nullptr);
    HGDIOBJ old_font = SelectObject(mem, font);
    for (bool masking : {false, true}) {
        HGDIOBJ old = SelectObject(mem, masking ? mask : colour);
        RECT all{0, 0, w, h};
        FillRect(mem, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        SetBkMode(mem, TRANSPARENT);
        draw(mem, masking);
        SelectObject(mem, old);
    }
    SelectObject(mem, old_font);
    QWImageList_Add(list, colour, mask);
    DeleteObject(colour);
    DeleteObject(mask);
    DeleteDC(mem);
    ReleaseDC(window, window_dc);
    return list;
}

}  // namespace qw::controls

#endif
