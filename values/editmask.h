/* Front door of the edit masks (values/editmask/): the window class "QWEDIT90" with its spin
 * control, and the edit-mask engine behind it, which also works without a window (the grid's
 * painting and the web generator format values through a windowless context). Every entry is an
 * undecorated __stdcall function of qwcore.
 * Relies on: the display formats (values/formats.h) for the number characters and the date codes,
 * which the edit masks share with the display masks; the values core for dates and decimals; the
 * [intl] settings of the foundation (re-read on WM_WININICHANGE); the product INI's key
 * AutoCompleteDates of section "Edit Mask Behaviors", read at the first mask compile.
 *
 * ==== The edit-mask language ====
 *
 * String masks (kind 1): one mask character per position of the text.
 *   #  a digit               a  a letter or a digit          x  any character
 *   !  any character, made upper-case                        ^  any character, made lower-case
 *   \c the literal character c (so \# is a literal #); every other character is literal.
 *   A mask of a string control without any of # a x ! ^ is taken as free text (no positions).
 * Number masks (kinds 2 number and 6 decimal): the display-mask number characters (0 # , . % and
 *   the sign and currency literals; the first section only). Typing is free-form: digits, one
 *   leading "-" and, when the mask has fraction places, one [intl] sDecimal are taken, the [intl]
 *   sThousand is passed over; the text is formatted through the mask when a value is set and when
 *   the control loses the focus.
 * Date and time masks (kinds 3 date, 4 time, 5 datetime): the display-mask date codes in their
 *   fixed-width forms: dd mm yy yyyy hh nn (or mm after an hour or before a second) ss f...ffffff
 *   and AM/PM A/P am/pm a/p; d m h n s are taken as their two-digit forms. Names of months and
 *   days (mmm, dddd) cannot be typed and make the mask invalid. Every digit is one position.
 *   With AutoCompleteDates=yes, a date with a blank year takes the current year, and a four-digit
 *   year typed with two digits takes the current century.
 *   yy is always 00 to 49 = 20xx, 50 to 99 = 19xx.
 *
 * Typing over a positional mask (string, date and time kinds): a character that does not fit its
 * position is refused with MessageBeep and the caret stays; literals are stepped over; Backspace
 * and Delete clear positions to the blank " " without shifting the literals (a selection clears
 * all its positions); a paste (WM_PASTE, Ctrl+V) types its characters through the same rules and
 * stops at the first refused one; when the last free position is typed and the control has
 * autoskip, the parent gets WM_COMMAND with notification QWE_EN_AUTOSKIP (0x903).
 *
 * Double-byte characters (a lead and a trail byte of the ANSI code page, typed as two WM_CHARs or
 * one WM_IME_CHAR) take two positions of a positional mask: the next free position and the one
 * after it, both of which must take the character (x, ! and ^ always, a when it is a letter or
 * digit, # and the AM/PM marker never); a literal or the mask's end right after that position
 * refuses it, so a character is never parted. A lead byte whose trail makes no character of the
 * code page is refused with it. Backspace, Delete, a selection and a character typed over half of
 * one clear the whole character. Positions, caret and selection count bytes (an edit control that
 * counts characters is read and set through QWXPGetSelEx and QWXPSetSelEx).
 *
 * Values: a positional mask with no position filled, and an empty number text, are null.
 * QWE_FmtGetData answers a storage block: the text for string, number and decimal kinds (number
 * texts as shown, in the locale's form with its separators), a PSH_TIME for the date and time kinds
 * (dates with hour 255, times with year 0x8001); null for a null value or an incomplete or
 * impossible date.
 *
 * Spin (options QWE_OPT_SPIN): the up and down buttons, or the arrow keys, step a number by the
 * increment within the spin range "min~tmax" (min, a tab or "~t" or "~", max; dates as date
 * texts, either end may be empty), a date by one day (by a month or a year when the caret stands
 * in that field), a time by one unit of the field at the caret (minutes elsewhere). A button held
 * down captures the mouse and steps again after the keyboard delay (SPI_GETKEYBOARDDELAY: 250 ms
 * for each step of 0 to 3, plus 250) and then at the keyboard speed (SPI_GETKEYBOARDSPEED 0 to 31:
 * every 400 ms down to every 33 ms), through the timer QWE_SPIN_TIMER of the spin window, while the
 * pointer stays over it, until the button is released or the capture is lost; a held button is
 * drawn pressed. Under an active visual style the buttons are the style's spin parts, else
 * DrawFrameControl's scroll arrows.
 *
 * Code table (QWE_OPT_CODE_TABLE, or QWE_SPIN_CODE_TABLE of QWE_SetSpin): "display<tab>data/
 * display<tab>data/..." ("~t" is a tab too, "//" a slash; an entry without a tab is its own display
 * and data text). The spin walks the entries in order, Up to the next and Down to the one before,
 * holding at the ends (a value outside the table starts at the first entry), and shows each
 * entry's display text as written, outside the mask. The value read (QWE_FmtGetData, and the text
 * QWE_FmtGetDataString answers) is the entry's data text (a date record for the date kinds; null
 * for the data text "null!"). A value or text set from outside that is an entry's data text (or
 * else its display text) shows that entry; any other is set through the mask as without a table.
 * Typing over an entry leaves it (a positional mask starts from its blank text; Backspace and
 * Delete clear it whole); on leaving the control (WM_KILLFOCUS) a typed display or data text
 * becomes its entry, and any other typed text is refused: a beep, and the entry shown before (or
 * nothing) comes back. A typed text reads as the data text of the entry it names until then.
 *
 * Bounds: a mask longer than QWE_MAX_MASK, a value or spin range longer than QWE_MAX_TEXT and a
 * code table longer than QWE_MAX_CODE_TABLE are refused (0 or null) and change nothing.
 *
 * Targets: the entries marked "target" take either a "QWEDIT90" window or a context made by
 * QWE_CreateEMC_NoWinHandle; anything else (another class's window, a freed context) answers 0 or
 * null. The spin entries take the window.
 */
#ifndef QW_VALUES_EDITMASK_H
#define QW_VALUES_EDITMASK_H

#include <windows.h>

#include "foundation/foundation.h"
#include "foundation/qwapi.h"

#define QWE_CLASS_NAME "QWEDIT90"
#define QWE_SPIN_CLASS_NAME "QWEDIT90SPIN"

/* Kinds. */
#define QWE_KIND_STRING 1
#define QWE_KIND_NUMBER 2
#define QWE_KIND_DATE 3
#define QWE_KIND_TIME 4
#define QWE_KIND_DATETIME 5
#define QWE_KIND_DECIMAL 6

/* Alignment word of the creation record. */
#define QWE_ALIGN_CENTER 0x100
#define QWE_ALIGN_RIGHT 0x200

/* Options word of the creation record. */
#define QWE_OPT_AUTOSKIP 1
#define QWE_OPT_SPIN 2
#define QWE_OPT_READONLY 4
#define QWE_OPT_CODE_TABLE 8
/* Option of QWE_SetSpin that selects the code table. */
#define QWE_SPIN_CODE_TABLE 0x08000000

/* The spin window's timer of a held button. */
#define QWE_SPIN_TIMER 1

/* Notification code of WM_COMMAND sent to the parent when a mask with autoskip is full. */
#define QWE_EN_AUTOSKIP 0x903

#define QWE_MAX_MASK 255
#define QWE_MAX_TEXT 1024
#define QWE_MAX_CODE_TABLE 32767

/* The creation record: ten 32-bit words, the WM_CREATE parameter of a "QWEDIT90" window
 * (lpCreateParams) or the argument of QWE_CreateEMC_NoWinHandle. Null texts count as empty. */
typedef struct QWE_CREATE_RECORD {
    qwstg_context* storage;   /* 0: where QWE_FmtGetData and the formatters allocate (null: the context's own) */
    qwstg_subpool* pool;      /* 1 */
    unsigned long align;      /* 2: QWE_ALIGN_* */
    const char* mask;         /* 3 */
    long kind;                /* 4: QWE_KIND_* */
    const char* initial;      /* 5: initial text */
    const char* spin_range;   /* 6 */
    long spin_increment;      /* 7 */
    const char* code_table;   /* 8: values text */
    unsigned long options;    /* 9: QWE_OPT_* */
} QWE_CREATE_RECORD;

#ifdef __cplusplus
static_assert(sizeof(QWE_CREATE_RECORD) == 40, "the creation record is ten 32-bit words");
#endif

/* The edit-mask context (private to the engine). */
typedef struct EMC EMC;

QW_EXTERN_C_BEGIN

/* target: compiles mask for kind; 0 for a bad mask or kind, or when the target holds a value of
 * another kind (its mask is then kept). */
int QWAPI QWE_FmtSetMask(void* target, const char* mask, int kind);
/* target: a new block with the value (see above), freed with qwstg_fee of the record's storage
 * context (or of the context answered by QWE_GetStorage); null for a null value. */
void* QWAPI QWE_FmtGetData(void* target);
/* target: the kind; 0 when there is no mask, -1 when target is no edit-mask target. */
int QWAPI QWE_FmtGetDataType(void* target);
/* target: sets the value from text (null or "" sets null); 0 when the text does not fit. */
int QWAPI QWE_FmtSetDataString(void* target, const char* text);
/* target: value is a text (string kind), a double* (number), a PSH_DEC* (decimal) or a PSH_TIME*
 * (date and time kinds); null sets null. 0 when it does not fit. */
int QWAPI QWE_FmtSetData(void* target, const void* value);
/* target: formats value (as for QWE_FmtSetData) through the mask: a 16-byte block whose word 0 is
 * the text (a storage string) and word 1 the colour of the display mask; the caller frees both.
 * Null without a mask. */
void* QWAPI QWE_FmtFormatData(void* target, const void* value);
/* emc (or null: a temporary context made from record) formats value: a storage string of the
 * context's storage; null without a mask. */
char* QWAPI QWE_FmtFormatData_NoWinHandle(EMC* emc, const void* value, const QWE_CREATE_RECORD* record);
/* target: the text a program keeps for the control (the window layer's text field): with a code
 * table the data text of the entry shown or typed, else the text shown; a storage string of the
 * target's storage, freed by the caller; null for no target. */
char* QWAPI QWE_FmtGetDataString(void* target);
/* The storage context the target allocates its answers in. */
qwstg_context* QWAPI QWE_GetStorage(void* target);

/* A context without a window; null for a bad record. */
EMC* QWAPI QWE_CreateEMC_NoWinHandle(const QWE_CREATE_RECORD* record);
void QWAPI QWE_DestroyEMC(EMC* emc);

/* The spin buttons of a "QWEDIT90" window: 1 done, 0 not an edit-mask window. */
int QWAPI QWE_CreateSpin(HWND window);
int QWAPI QWE_DestroySpin(HWND window);
/* increment (16 bits), range text, code-table text, options (QWE_SPIN_CODE_TABLE). */
int QWAPI QWE_SetSpin(HWND window, int increment, const char* range, const char* code_table,
                      unsigned long options);
int QWAPI QWE_SetSpinBkColor(HWND window, COLORREF colour);
/* GetSystemMetrics(SM_CXVSCROLL); the context is not consulted. */
int QWAPI QWE_GetSpinWidth(EMC* emc);
/* Draws the up arrow in the upper half of rect and the down arrow in the lower half. */
int QWAPI QWE_PaintSpin(void* target, HDC dc, const RECT* rect);
int QWAPI QWE_ResetPositionalInfo(HWND window);
/* Recomputes the formatting rectangle, leaving room for the spin buttons. */
int QWAPI QWE_UtilSetFormatRect(HWND window);
int QWAPI QWE_SetAutoskip(HWND window, int flag);

/* Load step: registers the class "QWEDIT90" with its spin control (0 when it could not). */
int QWAPI QWE_RegisterClasses(HINSTANCE module);
/* Unload step: unregisters them again. */
void QWAPI QWE_UnregisterClasses(HINSTANCE module);

QW_EXTERN_C_END

#endif
