/* shregExpr: the regular expressions of the Match and MatchW built-ins, the grid's Match function,
 * the library entry listings (".+\.apl$", ".*") and the LIKE patterns that clients turn into
 * regular expressions.
 *
 * Pattern language (a POSIX-like subset):
 *   c        any other character matches itself (case counts)
 *   .        any one character
 *   [set]    one character of the set: single characters and ranges a-z; "]" first in the set and
 *            "-" first or last are literal; "\" escapes the next character inside a set as well
 *   [^set]   one character not in the set
 *   \c       the character c itself ("\." is a period); a "\" at the end is an error
 *   x* x+ x? the atom before repeated: any number of times, at least once, at most once (greedy)
 *   ^        at the very start of the pattern: the match must begin at the start of the text
 *   $        at the very end of the pattern: the match must end at the end of the text
 *            (elsewhere "^" and "$" are ordinary characters)
 * Errors: a quantifier with no atom before it or after another quantifier, an unclosed set, an
 * empty set, a reversed range, a trailing "\".
 *
 * A pattern is compiled into a caller's buffer, then matched as often as needed. The search is
 * unanchored: the answer is the number of non-overlapping matches found from left to right (an
 * empty match right behind the previous match is not counted). Matching is an iterative
 * backtracker that remembers the states known to fail, so its stack is on the heap and its work is
 * bounded; beyond SHREGEXPR_STEP_LIMIT steps a search gives up and answers the matches found so far.
 *
 * The W forms work on zero-terminated arrays of 16-bit units, where a double-byte character is one
 * unit (lead byte x 256 + trail byte); their buffer length is in bytes like the ANSI one. */
#ifndef QW_FOUNDATION_TEXT_REGEXP_H
#define QW_FOUNDATION_TEXT_REGEXP_H

#include "foundation/qwapi.h"

QW_EXTERN_C_BEGIN

/* Results of the compilers. */
#define SHREGEXPR_OK 0
#define SHREGEXPR_TOO_SMALL 1    /* the caller grows the buffer and tries again */
#define SHREGEXPR_BAD_PATTERN 2
#define SHREGEXPR_BAD_ARGUMENT 3 /* null pattern or buffer */

#define SHREGEXPR_STEP_LIMIT 20000000L

/* Compiles pattern into buffer (length bytes). */
int QWAPI shregExprCmpl(void* buffer, const char* pattern, long length);
/* The number of matches of the compiled pattern in text; 0 for none, for a null argument or for a
 * buffer that holds no compiled ANSI pattern. */
int QWAPI shregExprMatch(const char* text, const void* compiled);
int QWAPI shregExprCmplW(void* buffer, const unsigned short* pattern, long length);
int QWAPI shregExprMatchW(const unsigned short* text, const void* compiled);

QW_EXTERN_C_END

#endif
