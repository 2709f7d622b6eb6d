/* shtoken: the runtime's tokenizer. The grid expression parser, the SQL descriptor converter, the
 * syntax compiler, the page-range and style-string readers and the remote layer's option texts all
 * read their text through it, so the kind numbers below are fixed for good: never renumber them.
 *
 * A tokenizer reads a zero-terminated text that it does not copy (the text must outlive it). The
 * caller asks for one kind at a time: shtoken answers the next token when it has that kind, else
 * null, and the token stays as lookahead. Blanks (space, tab, CR, LF, FF, VT) and the comments
 * slash-star ... star-slash and slash-slash (to the line end) are skipped between tokens.
 *
 * Kinds and their forms:
 *   0  SHTOKEN_NAME      a letter or a byte >= 128 first, then letters, digits, '#', '$', '_',
 *                        bytes >= 128, and '.' when a letter or digit follows ("emp.name.original")
 *   1  SHTOKEN_OPERATOR  a run of punctuation ("<=", "<>", "<-", "[-", "*" ...). '=' starting a run
 *                        is a token of its own, and ',' and ']' always are. A run ends at a letter,
 *                        digit, blank, quote, parenthesis, comma, period, brace, ']', or a '#' that
 *                        starts a column number
 *   3  SHTOKEN_INTEGER   digits ("-" is never part of a number: "x < -1" is "<", "-", "1")
 *   4  SHTOKEN_REAL      digits with a point and/or an exponent e/E with optional sign, or a point
 *                        followed by digits ("1.5", "2e10", "1.", ".5")
 *   5  SHTOKEN_STRING    text in double or single quotes; the text is without the quotes and with
 *                        the tilde escapes decoded (below)
 *   6  SHTOKEN_PERIOD    "."
 *   7  SHTOKEN_COLON     ":"
 *   8  SHTOKEN_LPAREN    "("
 *   9  SHTOKEN_RPAREN    ")"
 *  11  SHTOKEN_END       end of the text (text ""); asked again it stays at the end
 *  12  SHTOKEN_LBRACE    "{"
 *  13  SHTOKEN_RBRACE    "}"
 *  14  SHTOKEN_COLUMN    '#' followed by digits; the text is the digits ("#12" gives "12")
 *  15  SHTOKEN_DATE      yyyy-m-d (month and day of one or two digits), a valid calendar date
 *  16  SHTOKEN_TIME      h:mm:ss or hh:mm:ss with an optional fraction of 1 to 6 digits after '.'
 *                        or ':', a valid time of day
 *  17  SHTOKEN_DATETIME  a date, blanks, and a time, both valid
 *  18  SHTOKEN_INVALID   a date, time or datetime form that the calendar check refuses
 *                        ("2001-02-30"), or a string whose closing quote is missing (the text is
 *                        what was read of it)
 *  19  SHTOKEN_REST      asked for, never met: the rest of the text, starting with the text of the
 *                        last token read (a pending token's start when one is pending); afterwards
 *                        the tokenizer is at the end of the text
 * Kinds 2 and 10 are unused. SHTOKEN_ANY (-1) accepts the next token whatever its kind.
 *
 * String escapes: ~" ~' ~? ~\ ~~ give the character; ~a ~b ~f ~n ~r ~t ~v give the C control
 * characters; '~' and three decimal digits (first digit 0 to 2) give the byte of that value when it
 * is 1 to 255; ~h and two hex digits and ~o and three octal digits likewise give a byte of 1 to 255.
 * Anything else after '~' (a NUL value included) keeps both characters. Under a double-byte code
 * page a trail byte is never taken for a quote or a tilde.
 *
 * Tokens are reference-counted records in the tokenizer's storage context: {32-bit count, text}.
 * A token handed out carries one reference for the caller, who drops it with shtoken_release (or
 * by hand: decrement count, qwstg_fee at 0). shtokenReject hands a token back to the tokenizer
 * with its reference; at most SHTOKEN_MAX_PUSHBACK are kept (the most recent is read first) and
 * further ones are released at once. */
#ifndef QW_FOUNDATION_TEXT_TOKENIZER_H
#define QW_FOUNDATION_TEXT_TOKENIZER_H

#include <stddef.h>
#include "foundation/qwapi.h"
#include "foundation/storage.h"

QW_EXTERN_C_BEGIN

enum {
    SHTOKEN_ANY = -1,
    SHTOKEN_NAME = 0,
    SHTOKEN_OPERATOR = 1,
    SHTOKEN_INTEGER = 3,
    SHTOKEN_REAL = 4,
    SHTOKEN_STRING = 5,
    SHTOKEN_PERIOD = 6,
    SHTOKEN_COLON = 7,
    SHTOKEN_LPAREN = 8,
    SHTOKEN_RPAREN = 9,
    SHTOKEN_END = 11,
    SHTOKEN_LBRACE = 12,
    SHTOKEN_RBRACE = 13,
    SHTOKEN_COLUMN = 14,
    SHTOKEN_DATE = 15,
    SHTOKEN_TIME = 16,
    SHTOKEN_DATETIME = 17,
    SHTOKEN_INVALID = 18,
    SHTOKEN_REST = 19
};

#define SHTOKEN_MAX_PUSHBACK 4

/* A token: its reference count, then its zero-terminated text. */
typedef struct SH_TOKEN {
    unsigned long count;
    char text[1];
} SH_TOKEN;

typedef struct shtokenizer shtokenizer;

/* A tokenizer over text (not copied), allocated in the context and sub-pool; null for a null
 * context or text, or when memory runs out. */
shtokenizer* QWAPI shtokenInit(qwstg_context* context, qwstg_subpool* pool, const char* text);
/* Frees the tokenizer and drops its references on the tokens it still holds; null is ignored. */
void QWAPI shtokenEnd(shtokenizer* tokenizer);
/* The next token when it has the kind (SHTOKEN_ANY: whatever it is), with one reference for the
 * caller; else null, and the token stays to be read. Null also for a null tokenizer or when memory
 * runs out. SHTOKEN_REST always answers a token (its text may be empty). */
SH_TOKEN* QWAPI shtoken(shtokenizer* tokenizer, int kind);
/* Consumes and releases the next token and answers 1 when it has the kind (SHTOKEN_ANY: any);
 * else 0 and the token stays. */
int QWAPI shtokenCheck(shtokenizer* tokenizer, int kind);
/* Pushes token (of the given kind) back in front of the text, with the caller's reference. */
void QWAPI shtokenReject(shtokenizer* tokenizer, SH_TOKEN* token, int kind);
/* Drops one reference on a token of the tokenizer's context and frees it at 0; null is ignored.
 * Answers the count left. */
unsigned long QWAPI shtoken_release(qwstg_context* context, SH_TOKEN* token);

QW_EXTERN_C_END

#endif
