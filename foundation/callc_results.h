/* The result size codes of os_callc (dynlib.h) beyond the plain byte counts: a result size that
 * names the register pair an entry leaves its result in rather than a width of EAX or ST0. */
#ifndef QW_FOUNDATION_CALLC_RESULTS_H
#define QW_FOUNDATION_CALLC_RESULTS_H

/* A 64-bit integer result: EDX:EAX stored as 8 bytes, EAX the low word (the standard calling
 * convention; a size of 8 takes ST0 instead, as a double). */
#define OS_CALLC_RESULT_INT64 (-8)

#endif
