// Multibyte text helpers (IsDBCS, case changes that step over double-byte characters, character
// counts), number texts under the locale separators, and the [intl] settings of WIN.INI.
// Relies on: kernel32 code-page and profile calls, user32 case mapping, the C runtime's _setmbcp.
#include "foundation/mbcs.h"

#include <windows.h>

#include <atomic>  // before mbctype.h, whose _M1 and _M2 macros the standard headers use as names

#include <mbctype.h>

#include <cstring>

#include "foundation/intl_generation.h"
#include "foundation/mbcs_internal.h"
#include "foundation/storage.h"
#include "foundation/sync.h"

namespace {

// ---- code page

struct CodePage {
    UINT cp;
    bool dbcs;
};

// A code page the system cannot describe counts as single-byte, so text is then handled byte by
// byte.
CodePage detect(UINT cp) {
    CPINFO info;
    bool dbcs = GetCPInfo(cp, &info) && info.MaxCharSize > 1;
    return CodePage{cp, dbcs};
}

// Handed out by reference because set_codepage replaces the value through it; is_lead and IsDBCS
// see the new page from their next call.
CodePage& code_page() {
    static CodePage cp = detect(CP_ACP);  // decided once, at the first use (the load)
    return cp;
}

// ---- [intl]

struct IntlText {
    // One row per text setting. The offset and size let read_intl fill the structure in a loop, so
    // a new setting needs only a field and a row.
    const char* key;
    const char* fallback;
    size_t offset;
    size_t size;
};
struct IntlNumber {
    const char* key;
    long fallback;
    size_t offset;
};

// The field name doubles as the profile key through #k, so renaming a field would change which key
// is read.
#define QW_INTL_TEXT(k, d) {#k, d, offsetof(QWSHR_INTL, k), sizeof(QWSHR_INTL::k)}
constexpr IntlText kIntlTexts[] = {
    QW_INTL_TEXT(sDecimal, "."),      QW_INTL_TEXT(sThousand, ","),          QW_INTL_TEXT(sCurrency, "$"),
    QW_INTL_TEXT(sTime, ":"),         QW_INTL_TEXT(sShortDate, "m/d/yy"),    QW_INTL_TEXT(sLongDate, "mmmm d, yyyy"),
    QW_INTL_TEXT(s1159, "AM"),        QW_INTL_TEXT(s2359, "PM"),
};
#undef QW_INTL_TEXT
#define QW_INTL_NUMBER(k, d) {#k, d, offsetof(QWSHR_INTL, k)}
constexpr IntlNumber kIntlNumbers[] = {
    QW_INTL_NUMBER(iCurrency, 0),
    QW_INTL_NUMBER(iNegCurr, 0),
    QW_INTL_NUMBER(iCurrDigits, 2),
};
#undef QW_INTL_NUMBER
constexpr const char* kIntlSection = "intl";

// The lock guards values and read together. The generation is atomic so that intl_generation can
// be polled without taking the lock.
struct Intl {
    qw::CriticalSection lock;
    QWSHR_INTL values{};
    bool read = false;
    std::atomic<unsigned long> generation{0};
};

Intl& intl() {
    static Intl state;
    return state;
}

void read_intl(QWSHR_INTL* out) {
    // The size passed is that of the field, so an overlong profile text is cut to fit with its
    // NUL: sDecimal keeps at most 7 characters.
    for (const IntlText& t : kIntlTexts)
        GetProfileStringA(kIntlSection, t.key, t.fallback, reinterpret_cast<char*>(out) + t.offset,
                          static_cast<DWORD>(t.size));
    for (const IntlNumber& n : kIntlNumbers)
        *reinterpret_cast<long*>(reinterpret_cast<char*>(out) + n.offset) =
            static_cast<long>(GetProfileIntA(kIntlSection, n.key, n.fallback));
}

struct Separators {
    char decimal;
    char thousand;  // 0 when it would be the decimal separator too
};

// Reduces both settings to their first byte, with "." for an empty decimal. If both are ",",
// thousand becomes 0 and a comma is read as the decimal separator; otherwise normalize would drop
// it and turn "1,5" into 15.
Separators separators() {
    QWSHR_INTL s;
    qwshr_get_intl(&s);
    Separators sep{s.sDecimal[0] ? s.sDecimal[0] : '.', s.sThousand[0]};
    if (sep.thousand == sep.decimal)
        sep.thousand = 0;
    return sep;
}

// ---- case and counting

template <class Map>
char* change_case(char* text, size_t limit, Map map) {
    if (!text)
        return text;
    unsigned char* p = reinterpret_cast<unsigned char*>(text);
    for (size_t i = 0; i < limit && p[i]; ++i) {
        // A trail byte can have the value of an ASCII letter, as in Shift-JIS, and mapping it
        // would produce a different character. A lead byte right before the NUL ends the loop,
        // since skipping its trail would step over the terminator.
        if (qw::mbcs::is_lead(p[i])) {
            if (!p[i + 1])
                break;
            ++i;  // the trail byte stays as it is
            continue;
        }
        p[i] = static_cast<unsigned char>(map(p[i]));
    }
    return text;
}

struct Span {
    size_t chars;
    size_t bytes;
};

// Walks whole characters (a complete double-byte character is one) up to the NUL, max_chars
// characters, or the first character that starts at or beyond max_bytes.
Span walk(const char* text, size_t max_chars, size_t max_bytes) {
    Span s{0, 0};
    if (!text)
        return s;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (s.chars < max_chars && s.bytes < max_bytes && p[s.bytes]) {
        // A character that starts below max_bytes is taken whole, so bytes may end one past the
        // limit. For one single-byte and one double-byte character with max_bytes 2, the walk
        // gives 2 characters and 3 bytes. A lead byte before the NUL counts as one byte, which
        // keeps the walk inside the text.
        s.bytes += qw::mbcs::is_lead(p[s.bytes]) && p[s.bytes + 1] ? 2 : 1;
        ++s.chars;
    }
    return s;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_blank(char c) { return c == ' ' || c == '\t'; }

constexpr int kMaxExponentDigits = 3;
constexpr int kExponentLimit = 309;  // 1e309 and above overflow a double

char* normalize(char* out, const char* text, bool keep_decimal) {
    if (!out)
        return out;
    if (!text) {
        *out = '\0';
        return out;
    }
    Separators sep = separators();
    // The writer never gets ahead of the reader, because each character read yields at most one
    // written; that is what allows out and text to be the same buffer. With "." for thousands and
    // "," for decimals, "1.234,5" becomes "1234.5", or "1234,5" when the decimal is kept.
    char* w = out;
    for (const char* r = text; *r; ++r) {
        if (sep.thousand && *r == sep.thousand)
            continue;
        *w++ = (!keep_decimal && *r == sep.decimal) ? '.' : *r;
    }
    *w = '\0';
    return out;
}

}  // namespace

namespace qw::mbcs {

bool is_lead(unsigned char c) {
    const CodePage& cp = code_page();
    return cp.dbcs && IsDBCSLeadByteEx(cp.cp, c);
}

void set_codepage(UINT cp) {
    // Zero goes back to the ANSI code page, for this state and for the C runtime alike. Both must
    // change together, or the _mbs routines would split characters differently from is_lead.
    code_page() = detect(cp ? cp : GetACP());
    _setmbcp(cp ? static_cast<int>(cp) : _MB_CP_ANSI);
}

}  // namespace qw::mbcs

extern "C" {

int QWAPI IsDBCS(void) { return code_page().dbcs ? 1 : 0; }

char* QWAPI fjstrupr(char* text) { return change_case(text, SIZE_MAX, qwstg_ansitoupper); }
char* QWAPI fjstrlwr(char* text) { return change_case(text, SIZE_MAX, qwstg_ansitolower); }
char* QWAPI fjstrnupr(char* text, size_t n) { return change_case(text, n, qwstg_ansitoupper); }
char* QWAPI fjstrnlwr(char* text, size_t n) { return change_case(text, n, qwstg_ansitolower); }

size_t QWAPI fmbslen(const char* text) { return walk(text, SIZE_MAX, SIZE_MAX).chars; }

size_t QWAPI fmbsnbcnt(const char* text, size_t n) { return walk(text, n, SIZE_MAX).bytes; }

size_t QWAPI fmbsnccnt(const char* text, size_t nbytes) { return walk(text, SIZE_MAX, nbytes).chars; }

// A single pass over the text that checks form only and converts nothing. Each stage moves p past
// what it accepts, and the text is valid if p has reached the NUL at the end.
int QWAPI shIsValidReal(const char* text) {
    if (!text || !*text)
        return 0;
    Separators sep = separators();
    const char* p = text;
    while (is_blank(*p))
        ++p;
    if (*p == '+' || *p == '-') {
        ++p;
        if (!is_digit(*p) && *p != sep.decimal)
            return 0;
    }
    int digits = 0;
    // The position of thousands separators is not checked, so "1,2,3" passes with a comma
    // separator. They do not count as digits, so "," alone fails below.
    while (is_digit(*p) || (sep.thousand && *p == sep.thousand)) {
        digits += is_digit(*p);
        ++p;
    }
    // Digits may be missing on one side of the separator: "5." and ".5" pass, while "." fails on
    // the digit count.
    if (*p == sep.decimal) {
        ++p;
        while (is_digit(*p)) {
            ++digits;
            ++p;
        }
    }
    if (digits == 0)
        return 0;
    if (*p == 'e' || *p == 'E') {
        ++p;
        if (*p == '+' || *p == '-')
            ++p;
        int n = 0, value = 0;
        while (is_digit(*p)) {
            // Refusing a fourth digit also keeps value at 999 or less, so it cannot overflow.
            if (++n > kMaxExponentDigits)
                return 0;
            value = value * 10 + (*p - '0');
            ++p;
        }
        // The exponent's sign plays no part in the limit: 1e308 passes, and both 1e309 and 1e-309
        // are refused.
        if (n == 0 || value >= kExponentLimit)
            return 0;
    }
    while (is_blank(*p))
        ++p;
    return *p == '\0' ? 1 : 0;
}

char* QWAPI shNormalizeReal(char* out, const char* text) { return normalize(out, text, false); }

char* QWAPI shNormalizeRealbyLocale(char* out, const char* text) { return normalize(out, text, true); }

int QWAPI shIsCharRTL(int ch) {
    char c = static_cast<char>(ch);
    WORD type = 0;
    if (!GetStringTypeExA(LOCALE_USER_DEFAULT, CT_CTYPE2, &c, 1, &type))
        return 0;
    // CT_CTYPE2 gives one class per character, not a set of flags, hence the comparison for
    // equality.
    return type == C2_RIGHTTOLEFT ? 1 : 0;
}

void QWAPI qwshr_intl(void) {
    // The profile is read into a local copy before the lock is taken, so readers wait only for the
    // copy and never see a half-filled structure.
    QWSHR_INTL fresh{};
    read_intl(&fresh);
    Intl& s = intl();
    qw::Lock lock(s.lock);
    s.values = fresh;
    s.read = true;
    // Raised after the values are in place. A caller keeping a copy should read the generation
    // first and the settings second; a change in between then shows as a newer number next time.
    s.generation.fetch_add(1, std::memory_order_release);
}

void QWAPI qwshr_get_intl(QWSHR_INTL* out) {
    if (!out)
        return;
    Intl& s = intl();
    {
        // This scope ends before qwshr_intl is called, which takes the same lock. Two threads may
        // both find the settings unread and read them in turn, which raises the generation twice.
        qw::Lock lock(s.lock);
        if (s.read) {
            *out = s.values;
            return;
        }
    }
    qwshr_intl();
    qw::Lock lock(s.lock);
    *out = s.values;
}

}  // extern "C"

unsigned long qw::intl_generation() { return intl().generation.load(std::memory_order_acquire); }
