/* Drawing helpers of the window side: three-dimensional and flat edges, filled middles,
 * transparent bitmaps, recolouring of bitmaps to the system colours, and the wheel's lines per
 * notch. The custom controls, the window layer and the grid engine draw with them. */
#ifndef QW_FOUNDATION_DRAWING_H
#define QW_FOUNDATION_DRAWING_H

#include <windows.h>
#include "foundation/qwapi.h"

QW_EXTERN_C_BEGIN

/* Edge bits of osDrawEdge3D: outer raised 1, outer sunken 2, inner raised 4, inner sunken 8. */
#define OS_EDGE_RAISEDOUTER 0x0001
#define OS_EDGE_SUNKENOUTER 0x0002
#define OS_EDGE_RAISEDINNER 0x0004
#define OS_EDGE_SUNKENINNER 0x0008
/* Side bits shared by the drawing helpers: left 1, top 2, right 4, bottom 8. */
#define OS_SIDE_LEFT 0x0001
#define OS_SIDE_TOP 0x0002
#define OS_SIDE_RIGHT 0x0004
#define OS_SIDE_BOTTOM 0x0008
#define OS_SIDE_ALL 0x000F
/* osDrawEdge3D: fill the middle with COLOR_BTNFACE; use the soft colours. */
#define OS_EDGE_MIDDLE 0x0800
#define OS_EDGE_SOFT 0x1000
/* osDrawEdge2D and osDrawMiddle: black stock object, white stock object, colour is a system
 * colour index (otherwise it is an RGB value). */
#define OS_DRAW_BLACK 0x0010
#define OS_DRAW_WHITE 0x0020
#define OS_DRAW_SYSCOLOR 0x0040

/* A three-dimensional edge on the given sides: an outer line (raised or sunken), then one pixel
 * further in an inner line, then the middle when asked. */
void QWAPI osDrawEdge3D(HDC dc, const RECT* rect, UINT edge, UINT sides);
/* One-pixel lines along the given sides (a closed frame when all four are set). */
void QWAPI osDrawEdge2D(HDC dc, const RECT* rect, COLORREF colour, UINT flags);
/* Fills the rectangle moved in by the inset on the sides of flag bits 0-3. */
void QWAPI osDrawMiddle(HDC dc, const RECT* rect, COLORREF colour, UINT flags, int inset);
/* Draws the bitmap at (x, y), leaving its pixels of the transparent colour unpainted. */
void QWAPI osDrawTransparentBitmap(HDC dc, HBITMAP bitmap, int x, int y, COLORREF transparent);

/* Sets palette entry index of a palette bitmap (a DIB section of at most 8 bits per pixel, as
 * LoadImage with LR_CREATEDIBSECTION makes) to the current system colour; a bitmap without a
 * palette is left as it is. Answers the result of releasing the screen device context. The storage
 * arguments are kept for callers and not used. */
int QWAPI shBitmapColor(void* context, void* owner, HBITMAP bitmap, int index, int sys_colour);
/* Recolours the bitmap in place: every pixel (or palette entry) of colour from[i] becomes to[i]. */
void QWAPI shBitmapColorMap(void* context, void* owner, HBITMAP bitmap, const COLORREF* from,
                            const COLORREF* to, int count);
/* The greys 0x808080, 0xC0C0C0 and 0xDFDFDF become the current button shadow, face and
 * highlight colours. */
void QWAPI shBitmapColorMap3D(void* context, void* owner, HBITMAP bitmap);

/* Lines to scroll per wheel notch: the system setting when the system reports a wheel, else the
 * old wheel driver's answer; -1 when neither is there. */
int QWAPI shMouseWheelScrollLines(void);
/* The wheel driver's registered message ("MSWHEEL_ROLLMSG", the delta in its word parameter) sent
 * as WM_MOUSEWHEEL to the window with the focus (else the message's window); 1 when it was that
 * message, else 0. */
int QWAPI shMouseWheelMessageFilter(MSG* msg);

/* Centres the window over its parent without resizing or activating it: a child window in its
 * parent's client area, a top-level window over its owner (in the middle of the work area without
 * one), kept inside the work area (window_helpers.cpp). */
void QWAPI shCenterWindow(HWND window);
/* Non-zero when a printer is there to print on: a default printer is set, or the print spooler
 * lists a local or connected printer (window_helpers.cpp). */
int QWAPI shIsThereAPrinter(void);
/* OpenClipboard for the owner (null for the task), tried again for up to half a second while
 * another window holds the clipboard open: a clipboard viewer or the display's clipboard manager
 * opens it for a moment after each change. Non-zero once open (window_helpers.cpp). */
int QWAPI shOpenClipboard(HWND owner);
/* Opens the URL in the user's default browser through the shell's association of its scheme: 0
 * when the program was started, else non-zero (files/browser.cpp). */
long QWAPI shRunDefltBrowser(const char* url);

/* A record attached to a window under the property "shPROP" (a small movable local block holding
 * the pointer); answers the record. shPropGet locks the block and answers the record (null
 * without one); shPropRelease unlocks it and, for WM_NCDESTROY, removes and frees it: 0 when the
 * window has no such property, else 1 (window_props.cpp). */
void* QWAPI shPropSet(HWND window, void* record);
void* QWAPI shPropGet(HWND window);
int QWAPI shPropRelease(HWND window, UINT message);
/* The index of the item equal to the text (any case, from the start), or -1. */
int QWAPI shIsStringInListBox(HWND list, const char* text, int unused1, int unused2);
int QWAPI shIsStringInDDLB(HWND combo, const char* text, int unused1, int unused2);

/* Owner-drawn colour combo boxes over the platform's colour list: the 20 plain colours, the window
 * background, window text, application workspace and button face classes, and "Transparent"
 * (0x20FFFFFF) when asked for. The item data is the stored colour value; the names are the
 * runtime's strings 600 onward. shInitColorCombo selects the entry of a class bit of the colour,
 * else the entry of exactly that value (colour_combo.cpp). */
void QWAPI shInitColorCombo(void* unused, HWND combo, unsigned long colour, int with_transparent);
void QWAPI shMeasureColorCombo(HWND dialog, MEASUREITEMSTRUCT* item);
void QWAPI shDrawColorCombo(const DRAWITEMSTRUCT* item);

/* Flags of shWinDrawText: the DrawText values it honours and two of its own. */
#define SH_DT_CENTER 0x0001u
#define SH_DT_RIGHT 0x0002u
#define SH_DT_WORDBREAK 0x0010u
#define SH_DT_NOCLIP 0x0100u
#define SH_DT_LINESPACING 0x0200u /* lines round(1.2 * (height - internal leading)) apart */
#define SH_DT_CALCRECT 0x0400u    /* measure only */
#define SH_DT_NOPREFIX 0x0800u
#define SH_DT_JUSTIFY 0x1000u     /* every line that does not end a paragraph is justified */
/* Draws the text (length -1: zero-terminated) broken into lines at the rectangle's width and at
 * line breaks, each line aligned as the flags say, inside the clip region (null: none); with
 * SH_DT_CALCRECT it only measures. The device context's state is put back. Answers the height from
 * the rectangle's top to the bottom of the last line (0 for an empty text); never fails. */
int QWAPI shWinDrawText(HDC dc, const char* text, int length, RECT* rect, UINT flags, HRGN clip);

/* Flags of shDrawText: where the lines sit in the rectangle before it is turned, and the pivot. */
#define SH_ROT_TOP 0x0001u          /* lines from the top */
#define SH_ROT_LEFT 0x0002u
#define SH_ROT_CENTER 0x0004u
#define SH_ROT_RIGHT 0x0008u
#define SH_ROT_VCENTER 0x0010u
#define SH_ROT_BOTTOM 0x0020u
#define SH_ROT_PIVOT_HCENTER 0x0040u /* turned about the horizontal centre (else the left edge) */
#define SH_ROT_PIVOT_TOP 0x0800u     /* and the top edge (else the vertical centre) */
/* Draws the text (lines cut at line breaks) with the font turned by its escapement (tenths of a
 * degree, counter-clockwise): the lines laid out unrotated in the rectangle as the flags say,
 * measured on the measuring context (null: dc), then turned about the pivot. The device context's
 * state is put back. Answers the height of the lines; 0 for a missing argument or font. */
int QWAPI shDrawText(HDC dc, const char* text, RECT* rect, const LOGFONTA* font, UINT flags, HDC measure);

/* Stretches the whole bitmap into the rectangle (COLORONCOLOR, SRCCOPY); on a metafile device
 * context the source is made compatible with the screen. Nothing for a null DC or bitmap. */
void QWAPI osPictureDraw(HDC dc, HBITMAP bitmap, int x, int y, int width, int height);
/* A new bitmap of the size (the device's colour format) holding the bitmap stretched
 * (COLORONCOLOR); null for a null bitmap or an empty size. The caller deletes it. */
HBITMAP QWAPI osPictureSize(HDC dc, HBITMAP bitmap, int width, int height);
/* The rectangle of the device context redrawn in the disabled look: its pixels read back and
 * turned into light greys of their brightness. The storage arguments are kept for callers. */
void QWAPI osDisableSrcImage(void* context, void* owner, HDC dc, int left, int top, int right, int bottom);

QW_EXTERN_C_END

#endif
