// Text and memory helpers of the storage layer: the growing storage strings, trimming and word
// capitals, the "huge" memory and text calls (any length), character comparison and case in the
// ANSI code page, number reading, and the wide/multibyte conversions into a storage context.
// Relies on: the storage contexts, IsDBCS and the multibyte C runtime for double-byte text.
#include <windows.h>

#include <mbstring.h>

#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "foundation/mbcs.h"
#include "foundation/mbcs_internal.h"
#include "foundation/storage.h"

namespace {

constexpr long kBuildMinGrowth = 512;    // least growth of a storage string
constexpr long kBuildGrowthPercent = 25;
constexpr long kBuildCharGrowth = 501;   // growth of a storage string by one character

bool is_lead(unsigned char c) { return qw::mbcs::is_lead(c); }

bool is_blank(char c) { return c == ' ' || c == '\t'; }

template <class T>
T read_unsigned(const char* text) {
    T value = 0;
    if (!text)
        return 0;
    while (is_blank(*text))
        ++text;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        if (is_lead(*p) || *p < '0' || *p > '9')
            break;
        value = value * 10 + (*p - '0');
    }
    return value;
}

}  // namespace

extern "C" {

long QWAPI qwstg_str_build(qwstg_context* context, qwstg_subpool* pool, char** text, long* capacity,
                           long* length, const char* add) {
    if (!text || !capacity || !length)
        return 0;
    if (!add)
        return *length;
    long n = static_cast<long>(strlen(add));
    if (*capacity - *length <= n) {
        long growth = *capacity * kBuildGrowthPercent / 100;
        long new_capacity = *capacity + (growth > kBuildMinGrowth ? growth : kBuildMinGrowth) + n;
        char* p = static_cast<char*>(qwstg_realc(context, *text, static_cast<size_t>(new_capacity), pool));
        if (!p)
            return *length;
        *text = p;
        *capacity = new_capacity;
    }
    // The copy moves whole bytes, NUL included; a double-byte character is never split because
    // the whole text is copied.
    memcpy(*text + *length, add, static_cast<size_t>(n) + 1);
    *length += n;
    return *length;
}

long QWAPI qwstg_str_build_char(qwstg_context* context, qwstg_subpool* pool, char** text,
                                long* capacity, long* length, int ch) {
    if (!text || !capacity || !length)
        return 0;
    if (*capacity - *length <= 1) {
        long new_capacity = *capacity + kBuildCharGrowth;
        char* p = static_cast<char*>(qwstg_realc(context, *text, static_cast<size_t>(new_capacity), pool));
        if (!p)
            return *length;
        *text = p;
        *capacity = new_capacity;
    }
    (*text)[*length] = static_cast<char>(ch);
    *length += 1;
    (*text)[*length] = '\0';
    return *length;
}

char* QWAPI qwstg_str_trim_char(char* text, int ch) {
    if (!text)
        return text;
    // Walked forward by whole characters: the trail byte of a double-byte character may have the
    // value of ch (a backslash, say) and must not be cut off.
    const char c = static_cast<char>(ch);
    unsigned char* p = reinterpret_cast<unsigned char*>(text);
    size_t i = 0, run = SIZE_MAX;  // run: where the trailing characters equal to ch begin
    while (p[i]) {
        if (is_lead(p[i]) && p[i + 1]) {
            run = SIZE_MAX;
            i += 2;
            continue;
        }
        if (static_cast<char>(p[i]) == c) {
            if (run == SIZE_MAX)
                run = i;
        } else {
            run = SIZE_MAX;
        }
        ++i;
    }
    if (run != SIZE_MAX)
        text[run] = '\0';
    return text;
}

void QWAPI qwstg_str_wordcap(char* text) {
    if (!text)
        return;
    bool word_start = true;
    for (unsigned char* p = reinterpret_cast<unsigned char*>(text); *p; ++p) {
        if (*p == '-' || *p == '_')
            *p = ' ';
        if (*p == ' ') {
            word_start = true;
            continue;
        }
        if (is_lead(*p)) {  // a double-byte character passes unchanged
            word_start = false;
            if (p[1])
                ++p;
            continue;
        }
        *p = static_cast<unsigned char>(word_start ? qwstg_ansitoupper(*p) : qwstg_ansitolower(*p));
        word_start = false;
    }
}

void* QWAPI qwstg_huge_memcpy(void* dst, const void* src, size_t length) {
    if (dst && src && length)
        memmove(dst, src, length);
    return dst;
}

void* QWAPI qwstg_huge_memset(void* dst, int byte, size_t length) {
    if (dst && length)
        memset(dst, byte, length);
    return dst;
}

short QWAPI qwstg_huge_memcmp(const void* a, const void* b, size_t length) {
    if (!a || !b)
        return 0;
    const unsigned char* x = static_cast<const unsigned char*>(a);
    const unsigned char* y = static_cast<const unsigned char*>(b);
    for (size_t i = 0; i < length; ++i)
        if (x[i] != y[i])
            return static_cast<short>(x[i] - y[i]);
    return 0;
}

size_t QWAPI qwstg_huge_strlen(const char* text) { return text ? strlen(text) : 0; }

char* QWAPI qwstg_huge_strcpy(char* dst, const char* src) {
    if (dst && src)
        memmove(dst, src, strlen(src) + 1);
    return dst;
}

char* QWAPI qwstg_huge_strchr(const char* text, int ch) {
    return text ? const_cast<char*>(strchr(text, ch)) : nullptr;
}

char* QWAPI qwstg_huge_strstr(const char* text, const char* find) {
    return text && find ? const_cast<char*>(strstr(text, find)) : nullptr;
}

int QWAPI qwstg_lchrcmp(unsigned int ch1, unsigned int ch2) {
    auto spell = [](unsigned int ch, char* out) {
        int i = 0;
        if (ch > 0xFF)
            out[i++] = static_cast<char>(ch >> 8);
        out[i++] = static_cast<char>(ch);
        out[i] = '\0';
    };
    char a[3], b[3];
    spell(ch1, a);
    spell(ch2, b);
    if (IsDBCS())
        return _mbscmp(reinterpret_cast<const unsigned char*>(a), reinterpret_cast<const unsigned char*>(b));
    return lstrcmpA(a, b);
}

namespace {

// The case of every single byte in the ANSI code page, asked of the system once (the code page is
// decided at the load): a lookup costs no call. Lead bytes of a double-byte code page map to
// themselves here as they do in the system's mapping; the multibyte helpers step over them.
struct CaseTable {
    unsigned char upper[256];
    unsigned char lower[256];
    CaseTable() {
        for (int ch = 0; ch < 256; ++ch) {
            // CharUpperA/CharLowerA treat an argument below 0x10000 as one character.
            upper[ch] = static_cast<unsigned char>(
                reinterpret_cast<UINT_PTR>(CharUpperA(reinterpret_cast<LPSTR>(static_cast<UINT_PTR>(ch)))));
            lower[ch] = static_cast<unsigned char>(
                reinterpret_cast<UINT_PTR>(CharLowerA(reinterpret_cast<LPSTR>(static_cast<UINT_PTR>(ch)))));
        }
    }
};

const CaseTable& case_table() {
    static const CaseTable table;
    return table;
}

}  // namespace

int QWAPI qwstg_ansitoupper(int ch) { return case_table().upper[static_cast<unsigned char>(ch)]; }

int QWAPI qwstg_ansitolower(int ch) { return case_table().lower[static_cast<unsigned char>(ch)]; }

unsigned int QWAPI qwstg_atou_imp(const char* text) { return read_unsigned<unsigned int>(text); }

unsigned long QWAPI qwstg_atoul_imp(const char* text) { return read_unsigned<unsigned long>(text); }

double QWAPI qwstg_strtod_imp(const char* text, char** end) {
    if (!text) {
        if (end)
            *end = nullptr;
        return 0.0;
    }
    static_assert(ERANGE == 34, "callers test errno 34 for an overflow");
    errno = 0;
    return strtod(text, end);
}

int QWAPI qwstg_remove_imp(const char* path) { return path ? remove(path) : -1; }

char* QWAPI qwstg_unicodetostrdup(qwstg_context* context, const wchar_t* text, qwstg_subpool* pool) {
    if (!text)
        return nullptr;
    int n = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0)
        return nullptr;
    char* out = static_cast<char*>(qwstg_alc(context, static_cast<size_t>(n), pool));
    if (out && WideCharToMultiByte(CP_ACP, 0, text, -1, out, n, nullptr, nullptr) <= 0) {
        qwstg_fee(context, out);
        return nullptr;
    }
    return out;
}

wchar_t* QWAPI qwstg_strtounicodedup(qwstg_context* context, const char* text, qwstg_subpool* pool) {
    if (!text)
        return nullptr;
    int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (n <= 0)
        return nullptr;
    wchar_t* out = static_cast<wchar_t*>(qwstg_alc(context, static_cast<size_t>(n) * sizeof(wchar_t), pool));
    if (out && MultiByteToWideChar(CP_ACP, 0, text, -1, out, n) <= 0) {
        qwstg_fee(context, out);
        return nullptr;
    }
    return out;
}

char* QWAPI qwstg_ansitostrdup(qwstg_context* context, const char* text, qwstg_subpool* pool) {
    return qwstg_strdup(context, text, pool);
}

char* QWAPI qwstg_strtoansidup(qwstg_context* context, const char* text, qwstg_subpool* pool) {
    return qwstg_strdup(context, text, pool);
}

}  // extern "C"
