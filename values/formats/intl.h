// The [intl] settings as the display formats see them, and the mask texts that the keywords
// [SHORTDATE], [LONGDATE], [TIME] and [CURRENCY] expand to.
// Relies on: qwshr_get_intl of the foundation (the process settings, read at load and on
// WM_WININICHANGE). A test fixture may put a fixed set in their place for its process.
#ifndef QW_VALUES_FORMATS_INTL_H
#define QW_VALUES_FORMATS_INTL_H

#include <cstddef>

#include "foundation/foundation.h"

namespace qw::formats {

// The settings in force: the fixed set when one is installed, else the process settings. The
// reference stays valid on its thread until the next call.
const QWSHR_INTL& intl_in_force();
void current_intl(QWSHR_INTL* out);
// Installs a fixed set (copied) for the whole process; null goes back to the process settings.
void set_intl_override(const QWSHR_INTL* settings);

// Longest expansion text with its NUL: the two currency masks with every byte of sCurrency
// escaped and 28 fraction zeros each.
constexpr std::size_t kExpansionSize = 256;

// Each writes the mask text of its keyword into out (kExpansionSize bytes).
void short_date_mask(const QWSHR_INTL& intl, char* out);
void long_date_mask(const QWSHR_INTL& intl, char* out);
void time_mask(const QWSHR_INTL& intl, char* out);
void currency_mask(const QWSHR_INTL& intl, char* out);

}  // namespace qw::formats

#endif
