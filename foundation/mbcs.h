/* Multibyte text, locale settings and number texts. IsDBCS is decided once from the ANSI code page
 * (GetCPInfo MaxCharSize > 1); when it is set, callers use the multibyte routines (_mbscpy,
 * _mbscat, _mbschr, _mbsrchr, _mbscmp, _mbsicmp, fjstrupr, fjstrlwr), otherwise byte copies,
 * strchr, lstrcmpA, lstrcmpiA, CharUpperA and CharLowerA.
 * The [intl] settings of WIN.INI are read at load and again by qwshr_intl (on WM_WININICHANGE);
 * readers that keep copies (the number formats, the date parser with iDate) take them again when
 * the settings' generation (intl_generation.h) moves. */
#ifndef QW_FOUNDATION_MBCS_H
#define QW_FOUNDATION_MBCS_H

#include <stddef.h>
#include "foundation/qwapi.h"

QW_EXTERN_C_BEGIN

int QWAPI IsDBCS(void);

/* Case change in place, stepping over double-byte characters; answer the text (null passes).
 * The n forms change at most the first n bytes. */
char* QWAPI fjstrupr(char* text);
char* QWAPI fjstrlwr(char* text);
char* QWAPI fjstrnupr(char* text, size_t n);
char* QWAPI fjstrnlwr(char* text, size_t n);
/* Characters of a text (a double-byte character counts once). */
size_t QWAPI fmbslen(const char* text);
/* Bytes of the first n characters. */
size_t QWAPI fmbsnbcnt(const char* text, size_t n);
/* Characters in the first nbytes bytes (a lead byte at the end counts as a character). */
size_t QWAPI fmbsnccnt(const char* text, size_t nbytes);

/* 1 when the whole text is a real number under the locale separators, else 0: blanks, a sign
 * directly before a digit or the decimal separator, digits (the thousands separator counts like a
 * digit in the integer part), at most one decimal separator with digits, an exponent e/E with
 * optional sign and 1 to 3 digits below 309, blanks; at least one digit. Null or "" give 0. */
int QWAPI shIsValidReal(const char* text);
/* Copies text dropping thousands separators and writing "." for each decimal separator; out may
 * be text. Answers out. */
char* QWAPI shNormalizeReal(char* out, const char* text);
/* The same, keeping the locale decimal separator (for strtod under the process C locale). */
char* QWAPI shNormalizeRealbyLocale(char* out, const char* text);
/* Non-zero when the character (low byte) is right-to-left (CT_CTYPE2 C2_RIGHTTOLEFT). */
int QWAPI shIsCharRTL(int ch);

/* The cached [intl] settings. */
typedef struct QWSHR_INTL {
    char sDecimal[8];      /* "." */
    char sThousand[8];     /* "," */
    char sCurrency[16];    /* "$" */
    long iCurrency;        /* 0 */
    long iNegCurr;         /* 0 */
    long iCurrDigits;      /* 2 */
    char sTime[8];         /* ":" */
    char sShortDate[80];   /* "m/d/yy" */
    char sLongDate[80];    /* "mmmm d, yyyy" */
    char s1159[16];        /* "AM" */
    char s2359[16];        /* "PM" */
} QWSHR_INTL;

/* (Re)reads the [intl] keys of WIN.INI into the process settings. */
void QWAPI qwshr_intl(void);
/* Copies the current settings into *out (read at first use when not yet read). */
void QWAPI qwshr_get_intl(QWSHR_INTL* out);

QW_EXTERN_C_END

#endif
