// The tokenizer: scans one token at a time from a caller's text into reference-counted records of
// a storage context, keeps one lookahead token and up to four pushed-back ones. Relies on the
// storage contexts, IsDBCS and the calendar checks of the foundation.
#include "foundation/foundation.h"
#include "foundation/services.h"

#include <windows.h>

#include <cstring>

namespace {

struct Pending {
    SH_TOKEN* token;
    int kind;
    size_t start;  // offset of the token's first character in the text
};

// Offsets of the tokens handed out last, so that a token pushed back keeps its place for the
// rest-of-text kind.
constexpr int kRecentTokens = 8;

}  // namespace

struct shtokenizer {
    qwstg_context* context;
    qwstg_subpool* pool;
    const char* text;
    size_t pos;         // where scanning goes on
    size_t last_start;  // start of the token scanned last
    bool dbcs;
    bool has_lookahead;
    Pending lookahead;
    int pushed;
    Pending pushback[SHTOKEN_MAX_PUSHBACK];
    int recent_next;
    struct {
        const SH_TOKEN* token;
        size_t start;
    } recent[kRecentTokens];
};

namespace {

bool is_letter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
bool is_blank(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// A lead byte with its trail byte under the foundation's code page (the one IsDBCS decided on).
bool is_lead_byte(const shtokenizer* t, const unsigned char* s)
{
    return t->dbcs && s[0] >= 0x80 && fmbsnbcnt(reinterpret_cast<const char*>(s), 1) == 2;
}

size_t count_digits(const unsigned char* s)
{
    size_t n = 0;
    while (is_digit(s[n]))
        ++n;
    return n;
}

long digits_value(const unsigned char* s, size_t n)
{
    long v = 0;
    for (size_t i = 0; i < n; ++i)
        v = v * 10 + (s[i] - '0');
    return v;
}

// Skips blanks and comments; an unterminated block comment runs to the end of the text.
size_t skip_space(const unsigned char* s, size_t p)
{
    for (;;) {
        while (is_blank(s[p]))
            ++p;
        if (s[p] == '/' && s[p + 1] == '*') {
            p += 2;
            while (s[p] && !(s[p] == '*' && s[p + 1] == '/'))
                ++p;
            if (s[p])
                p += 2;
        } else if (s[p] == '/' && s[p + 1] == '/') {
            while (s[p] && s[p] != '\n')
                ++p;
        } else {
            return p;
        }
    }
}

// The length of an exponent (e or E, an optional sign, digits) at e, or 0 when none stands there.
// Nothing past a terminating NUL is read: the sign is looked at only after the letter.
size_t exponent_length(const unsigned char* e)
{
    if (e[0] != 'e' && e[0] != 'E')
        return 0;
    size_t sign = (e[1] == '+' || e[1] == '-') ? 1 : 0;
    if (!is_digit(e[1 + sign]))
        return 0;
    return 1 + sign + count_digits(e + 1 + sign);
}

// A time h:mm:ss or hh:mm:ss[.f or :f] at s: its length, or 0 when the form does not match.
// *valid tells whether the calendar check accepts it.
size_t scan_time(const unsigned char* s, bool* valid)
{
    size_t nh = count_digits(s);
    if (nh < 1 || nh > 2 || s[nh] != ':')
        return 0;
    size_t p = nh + 1;
    if (count_digits(s + p) != 2 || s[p + 2] != ':')
        return 0;
    const unsigned char* minute = s + p;
    p += 3;
    if (count_digits(s + p) != 2)
        return 0;
    const unsigned char* second = s + p;
    p += 2;
    size_t fraction = 0;
    if ((s[p] == '.' || s[p] == ':') && is_digit(s[p + 1])) {
        fraction = count_digits(s + p + 1);
        p += 1 + fraction;
    }
    *valid = fraction <= 6 &&
             sh_cal_valid_time((int)digits_value(s, nh), (int)digits_value(minute, 2),
                               (int)digits_value(second, 2), 0);
    return p;
}

// A date yyyy-m-d at s: its length, or 0 when the form does not match.
size_t scan_date(const unsigned char* s, bool* valid)
{
    if (count_digits(s) != 4 || s[4] != '-')
        return 0;
    size_t nm = count_digits(s + 5);
    if (nm < 1 || nm > 2 || s[5 + nm] != '-')
        return 0;
    size_t pd = 5 + nm + 1;
    size_t nd = count_digits(s + pd);
    if (nd < 1 || nd > 2)
        return 0;
    *valid = sh_cal_valid_date(digits_value(s, 4), (int)digits_value(s + 5, nm), (int)digits_value(s + pd, nd));
    return pd + nd;
}

// Characters that end an operator run (besides the end of the text).
bool ends_operator_run(const unsigned char* s)
{
    unsigned char c = s[0];
    if (c == 0 || c >= 0x80 || is_letter(c) || is_digit(c) || is_blank(c))
        return true;
    switch (c) {
    case '"': case '\'': case '(': case ')': case ',': case '.': case '{': case '}': case ']':
        return true;
    case '#':
        return is_digit(s[1]);       // a column number follows
    case '/':
        return s[1] == '*' || s[1] == '/';  // a comment follows
    default:
        return false;
    }
}

SH_TOKEN* new_token(shtokenizer* t, size_t length)
{
    auto* token = static_cast<SH_TOKEN*>(qwstg_alc(t->context, offsetof(SH_TOKEN, text) + length + 1, t->pool));
    if (token) {
        token->count = 1;
        token->text[length] = 0;
    }
    return token;
}

SH_TOKEN* copy_token(shtokenizer* t, const unsigned char* from, size_t length)
{
    SH_TOKEN* token = new_token(t, length);
    if (token)
        memcpy(token->text, from, length);
    return token;
}

int hex_value(unsigned char c)
{
    if (is_digit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Decodes the escape after a '~' at s (s[0] is the character after the tilde). Answers the
// characters consumed after the tilde and the byte in *out, or 0 when it is no escape.
size_t decode_escape(const unsigned char* s, unsigned char* out)
{
    struct Simple {
        char letter;
        char value;
    };
    static constexpr Simple simple[] = {
        {'"', '"'}, {'\'', '\''}, {'?', '?'}, {'\\', '\\'}, {'~', '~'}, {'a', '\a'}, {'b', '\b'},
        {'f', '\f'}, {'n', '\n'}, {'r', '\r'}, {'t', '\t'}, {'v', '\v'},
    };
    for (const Simple& e : simple) {
        if (s[0] == (unsigned char)e.letter) {
            *out = (unsigned char)e.value;
            return 1;
        }
    }
    int value = -1;
    size_t used = 0;
    if (s[0] >= '0' && s[0] <= '2' && is_digit(s[1]) && is_digit(s[2])) {
        value = (int)digits_value(s, 3);
        used = 3;
    } else if (s[0] == 'h' && hex_value(s[1]) >= 0 && hex_value(s[2]) >= 0) {
        value = hex_value(s[1]) * 16 + hex_value(s[2]);
        used = 3;
    } else if (s[0] == 'o' && s[1] >= '0' && s[1] <= '7' && s[2] >= '0' && s[2] <= '7' && s[3] >= '0' &&
               s[3] <= '7') {
        value = (s[1] - '0') * 64 + (s[2] - '0') * 8 + (s[3] - '0');
        used = 4;
    }
    // A NUL must never enter a token's text, nor a value that does not fit a byte.
    if (value < 1 || value > 255)
        return 0;
    *out = (unsigned char)value;
    return used;
}

// A quoted string starting at s[p] (the quote). The decoded text is never longer than the raw one.
bool scan_string(shtokenizer* t, const unsigned char* s, size_t p, Pending* out)
{
    unsigned char quote = s[p];
    size_t q = p + 1;
    // First pass: find the closing quote so that the token can be sized.
    while (s[q] && s[q] != quote) {
        if (is_lead_byte(t, s + q))
            q += 2;
        else if (s[q] == '~' && s[q + 1])
            q += 2;  // an escaped quote does not close; wider escapes hold no quote
        else
            ++q;
    }
    bool closed = s[q] == quote;
    SH_TOKEN* token = new_token(t, q - (p + 1));
    if (!token)
        return false;
    auto* dst = reinterpret_cast<unsigned char*>(token->text);
    size_t n = 0;
    for (size_t i = p + 1; i < q;) {
        if (is_lead_byte(t, s + i)) {
            dst[n++] = s[i++];
            dst[n++] = s[i++];
        } else if (s[i] == '~' && i + 1 < q) {
            unsigned char byte;
            size_t used = decode_escape(s + i + 1, &byte);
            if (used && i + 1 + used <= q) {
                dst[n++] = byte;
                i += 1 + used;
            } else {
                dst[n++] = s[i++];  // both characters are kept
                dst[n++] = s[i++];
            }
        } else {
            dst[n++] = s[i++];
        }
    }
    dst[n] = 0;
    out->token = token;
    out->kind = closed ? SHTOKEN_STRING : SHTOKEN_INVALID;
    t->pos = closed ? q + 1 : q;
    return true;
}

// Scans the next token from the text into *out. False only when memory runs out.
bool scan(shtokenizer* t, Pending* out)
{
    const auto* s = reinterpret_cast<const unsigned char*>(t->text);
    size_t p = skip_space(s, t->pos);
    out->start = p;
    t->last_start = p;
    unsigned char c = s[p];
    size_t length = 0;
    int kind;

    if (c == 0) {
        kind = SHTOKEN_END;
    } else if (is_letter(c) || c >= 0x80) {
        size_t q = p;
        for (;;) {
            unsigned char d = s[q];
            if (is_lead_byte(t, s + q))
                q += 2;
            else if (is_letter(d) || is_digit(d) || d == '#' || d == '$' || d == '_' || d >= 0x80)
                ++q;
            else if (d == '.' && (is_letter(s[q + 1]) || is_digit(s[q + 1])))
                ++q;
            else
                break;
        }
        kind = SHTOKEN_NAME;
        length = q - p;
    } else if (is_digit(c)) {
        bool date_ok = false, time_ok = false;
        size_t n = scan_date(s + p, &date_ok);
        if (n) {
            kind = date_ok ? SHTOKEN_DATE : SHTOKEN_INVALID;
            size_t b = p + n;
            while (s[b] == ' ' || s[b] == '\t')
                ++b;
            if (b > p + n) {
                size_t m = scan_time(s + b, &time_ok);
                if (m) {
                    kind = date_ok && time_ok ? SHTOKEN_DATETIME : SHTOKEN_INVALID;
                    n = b + m - p;
                }
            }
        } else if ((n = scan_time(s + p, &time_ok)) != 0) {
            kind = time_ok ? SHTOKEN_TIME : SHTOKEN_INVALID;
        } else {
            kind = SHTOKEN_INTEGER;
            n = count_digits(s + p);
            if (s[p + n] == '.') {
                kind = SHTOKEN_REAL;
                n += 1 + count_digits(s + p + n + 1);
            }
        }
        if (kind == SHTOKEN_INTEGER || kind == SHTOKEN_REAL) {
            size_t exponent = exponent_length(s + p + n);
            if (exponent) {
                kind = SHTOKEN_REAL;
                n += exponent;
            }
        }
        length = n;
    } else if (c == '.' && is_digit(s[p + 1])) {
        size_t n = 1 + count_digits(s + p + 1);
        n += exponent_length(s + p + n);
        kind = SHTOKEN_REAL;
        length = n;
    } else if (c == '"' || c == '\'') {
        return scan_string(t, s, p, out);
    } else if (c == '#' && is_digit(s[p + 1])) {
        size_t n = count_digits(s + p + 1);
        out->token = copy_token(t, s + p + 1, n);
        out->kind = SHTOKEN_COLUMN;
        t->pos = p + 1 + n;
        return out->token != nullptr;
    } else {
        struct Single {
            char c;
            int kind;
        };
        static constexpr Single singles[] = {
            {'(', SHTOKEN_LPAREN}, {')', SHTOKEN_RPAREN}, {'{', SHTOKEN_LBRACE}, {'}', SHTOKEN_RBRACE},
            {':', SHTOKEN_COLON},  {'.', SHTOKEN_PERIOD}, {',', SHTOKEN_OPERATOR}, {']', SHTOKEN_OPERATOR},
            {'=', SHTOKEN_OPERATOR},
        };
        kind = -1;
        length = 1;
        for (const Single& e : singles) {
            if (c == (unsigned char)e.c)
                kind = e.kind;
        }
        if (kind < 0) {
            kind = SHTOKEN_OPERATOR;
            while (!ends_operator_run(s + p + length))
                ++length;
        }
    }
    out->token = copy_token(t, s + p, length);
    out->kind = kind;
    t->pos = p + length;
    return out->token != nullptr;
}

// The token to be read next (a pushed-back one first), scanning one when none is pending.
Pending* front(shtokenizer* t)
{
    if (t->pushed > 0)
        return &t->pushback[t->pushed - 1];
    if (!t->has_lookahead) {
        if (!scan(t, &t->lookahead))
            return nullptr;
        t->has_lookahead = true;
    }
    return &t->lookahead;
}

void pop_front(shtokenizer* t)
{
    if (t->pushed > 0)
        --t->pushed;
    else
        t->has_lookahead = false;
}

void remember(shtokenizer* t, const Pending& p)
{
    t->recent[t->recent_next].token = p.token;
    t->recent[t->recent_next].start = p.start;
    t->recent_next = (t->recent_next + 1) % kRecentTokens;
}

void drop_pending(shtokenizer* t)
{
    while (t->pushed > 0)
        shtoken_release(t->context, t->pushback[--t->pushed].token);
    if (t->has_lookahead)
        shtoken_release(t->context, t->lookahead.token);
    t->has_lookahead = false;
}

SH_TOKEN* rest_of_text(shtokenizer* t)
{
    size_t start = t->last_start;
    if (t->pushed > 0)
        start = t->pushback[t->pushed - 1].start;
    else if (t->has_lookahead)
        start = t->lookahead.start;
    size_t end = strlen(t->text);
    if (start > end)
        start = end;
    SH_TOKEN* token = copy_token(t, reinterpret_cast<const unsigned char*>(t->text) + start, end - start);
    if (token) {
        drop_pending(t);
        t->pos = end;
        remember(t, Pending{token, SHTOKEN_REST, start});
    }
    return token;
}

}  // namespace

QW_EXTERN_C shtokenizer* QWAPI shtokenInit(qwstg_context* context, qwstg_subpool* pool, const char* text)
{
    try {
        if (!context || !text)
            return nullptr;
        auto* t = static_cast<shtokenizer*>(qwstg_alc(context, sizeof(shtokenizer), pool));
        if (!t)
            return nullptr;
        memset(t, 0, sizeof *t);
        t->context = context;
        t->pool = pool;
        t->text = text;
        t->dbcs = IsDBCS() != 0;
        return t;
    } catch (...) {
        return nullptr;
    }
}

QW_EXTERN_C void QWAPI shtokenEnd(shtokenizer* tokenizer)
{
    try {
        if (!tokenizer)
            return;
        drop_pending(tokenizer);
        qwstg_fee(tokenizer->context, tokenizer);
    } catch (...) {
    }
}

QW_EXTERN_C SH_TOKEN* QWAPI shtoken(shtokenizer* tokenizer, int kind)
{
    try {
        if (!tokenizer)
            return nullptr;
        if (kind == SHTOKEN_REST)
            return rest_of_text(tokenizer);
        Pending* next = front(tokenizer);
        if (!next || (kind != SHTOKEN_ANY && next->kind != kind))
            return nullptr;
        Pending taken = *next;
        pop_front(tokenizer);
        remember(tokenizer, taken);
        return taken.token;
    } catch (...) {
        return nullptr;
    }
}

QW_EXTERN_C int QWAPI shtokenCheck(shtokenizer* tokenizer, int kind)
{
    SH_TOKEN* token = shtoken(tokenizer, kind);
    if (!token)
        return 0;
    shtoken_release(tokenizer->context, token);
    return 1;
}

QW_EXTERN_C void QWAPI shtokenReject(shtokenizer* tokenizer, SH_TOKEN* token, int kind)
{
    try {
        if (!tokenizer || !token)
            return;
        if (tokenizer->pushed >= SHTOKEN_MAX_PUSHBACK) {
            shtoken_release(tokenizer->context, token);
            return;
        }
        // Where the token stood in the text, for a later rest-of-text request.
        size_t start = tokenizer->has_lookahead ? tokenizer->lookahead.start : tokenizer->last_start;
        for (int i = 1; i <= kRecentTokens; ++i) {
            const auto& r = tokenizer->recent[(tokenizer->recent_next - i + kRecentTokens) % kRecentTokens];
            if (r.token == token) {
                start = r.start;
                break;
            }
        }
        tokenizer->pushback[tokenizer->pushed++] = Pending{token, kind, start};
    } catch (...) {
    }
}

QW_EXTERN_C unsigned long QWAPI shtoken_release(qwstg_context* context, SH_TOKEN* token)
{
    if (!token)
        return 0;
    if (token->count > 1)
        return --token->count;
    token->count = 0;
    qwstg_fee(context, token);
    return 0;
}
