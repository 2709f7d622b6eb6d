/* The input method helpers: the IME mode numbers 1 to 11 of scripts translated to and from the
 * input method manager's open state and conversion flags of a window's input context, the
 * reading string of the last composition, and the switch of the keyboard input language. Part of the foundation's front door
 * (foundation/foundation.h); include that. */
#ifndef QW_FOUNDATION_IME_H
#define QW_FOUNDATION_IME_H

#include <windows.h>

#include "foundation/qwapi.h"

QW_EXTERN_C_BEGIN

/* The window's mode: 3 without an input context, 2 while the IME is closed; while it is open, by
 * the conversion flags (native 1, katakana 2, full shape 8, 0x40): native and katakana 5 (full
 * shape) or 6; native with 0x40 11 or 10; native alone 4 or 9; not native 7 or 8. */
long QWAPI GetIMEModeFromIMM(HWND window);
/* Sets the mode: 0 without an input context; 1 and 4 to 11 open a closed IME, 2 and 3 close it
 * (a Korean keyboard first gets the English hot key); 4 to 11 then set the conversion flags of
 * their number. 1 when the last manager call succeeded, else 0. */
long QWAPI SetIMEModeToIMM(HWND window, long mode);
/* The reading string of the current composition result, at most length bytes: the byte count, 0
 * without an input context, negative on a manager error. */
long QWAPI GetComposionString(HWND window, char* buffer, long length);

/* Switches the thread's keyboard input language: direction 2 to a right-to-left layout (Hebrew,
 * else Arabic), any other to an English one, among the layouts the system has loaded; the second
 * argument is unused. 1 when such a layout is active afterwards (it may have been already), 0
 * when none is loaded. */
long QWAPI shSetKeyboardLanguage(long direction, long unused);

QW_EXTERN_C_END

#endif
