/* The generation of the [intl] settings (mbcs.h), a front door of its own: a number that changes
 * whenever qwshr_intl reads them again, 0 before the first read. A copy of the settings taken while
 * it stayed the same is still the settings in force, so a caller that reads them for every value
 * (the number formats) keeps its own copy. */
#ifndef QW_FOUNDATION_INTL_GENERATION_H
#define QW_FOUNDATION_INTL_GENERATION_H

namespace qw {

unsigned long intl_generation();

}  // namespace qw

#endif
