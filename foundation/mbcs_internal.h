// Internal view of the multibyte state: the code page that decides lead bytes, and the switch
// that tests use to run the double-byte paths under a single-byte system code page.
#ifndef QW_FOUNDATION_MBCS_INTERNAL_H
#define QW_FOUNDATION_MBCS_INTERNAL_H

#include <windows.h>

namespace qw::mbcs {

// Non-zero when c starts a double-byte character (never outside a double-byte code page).
bool is_lead(unsigned char c);

// Makes the process behave as under code page cp (0 returns to the system's ANSI code page),
// including the C runtime's multibyte routines. For tests only.
void set_codepage(UINT cp);

}  // namespace qw::mbcs

#endif
