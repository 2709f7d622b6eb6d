// The growable text buffer of the web generation and the three escapes of generated text. Every
// writer appends by the same growth rule, so buffers pass freely between the tag writer, the
// template expander and the page assembly. Relies on the shared heap and the ANSI code page.
#include "grid/web/web.h"

#include <windows.h>

#include <atomic>

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

namespace qw::grid::web {

namespace {

// A single character's growth: smaller steps than a text's, as every escape appends byte by byte.
constexpr unsigned long kCharGrowth = 501;
constexpr unsigned long kMinGrowth = 512;

bool grow_to(RF_HTML_BUFFER* buffer, unsigned long capacity)
{
    auto* text = static_cast<char*>(QwHeap_realloc(buffer->text, capacity));
    if (!text)
        return false;
    buffer->text = text;
    buffer->capacity = capacity;
    return true;
}

// Whether the code page has lead bytes at all, kept for the last code page asked about (a word of
// the code page, a known bit and the answer, so that threads asking at once read whole answers).
bool has_lead_bytes(UINT cp)
{
    static std::atomic<uint32_t> known{0};
    constexpr uint32_t kKnown = 0x10000u, kLeadBytes = 0x20000u;
    const uint32_t last = known.load(std::memory_order_relaxed);
    if ((last & kKnown) && (last & 0xFFFFu) == (cp & 0xFFFFu) && cp <= 0xFFFFu)
        return (last & kLeadBytes) != 0;
    CPINFO info{};
    const bool lead = !GetCPInfo(cp, &info) || info.LeadByte[0] != 0;
    if (cp <= 0xFFFFu)
        known.store((cp & 0xFFFFu) | kKnown | (lead ? kLeadBytes : 0u), std::memory_order_relaxed);
    return lead;
}

// A lead byte of the code page followed by a byte that completes a character with it.
bool is_double_byte(const char* p, unsigned codePage)
{
    UINT cp = codePage ? codePage : CP_ACP;
    if (static_cast<BYTE>(p[0]) < 0x80 || !has_lead_bytes(cp))
        return false;
    if (!IsDBCSLeadByteEx(cp, static_cast<BYTE>(p[0])) || p[1] == 0)
        return false;
    WCHAR wide[2];
    return MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, p, 2, wide, 2) == 1;
}

// Walks text, copying double-byte pairs whole and handing every other byte to escape_byte, which
// appends its replacement or answers false to have the byte copied.
template <typename EscapeByte>
void escape(RF_HTML_BUFFER* buffer, const char* text, unsigned codePage, EscapeByte escape_byte)
{
    if (!text)
        return;
    for (const char* p = text; *p; ++p) {
        if (is_double_byte(p, codePage)) {
            rfHtmlBufAppendChar(buffer, p[0]);
            rfHtmlBufAppendChar(buffer, p[1]);
            ++p;
            continue;
        }
        if (!escape_byte(p))
            rfHtmlBufAppendChar(buffer, *p);
    }
}

}  // namespace

int rfHtmlBufAppend(RF_HTML_BUFFER* buffer, const char* text, size_t count)
{
    if (count == 0)
        return 1;
    if (buffer->capacity - buffer->length <= count) {
        unsigned long quarter = buffer->capacity * 25 / 100;
        unsigned long growth = quarter > kMinGrowth ? quarter : kMinGrowth;
        if (!grow_to(buffer, buffer->capacity + growth + static_cast<unsigned long>(count)))
            return 0;
    }
    char* to = buffer->text + buffer->length;
    if (count <= 16) {
        /* the tags and entities of a page: shorter than a call of the runtime's copy */
        for (size_t i = 0; i < count; ++i)
            to[i] = text[i];
    } else {
        memcpy(to, text, count);
    }
    buffer->length += static_cast<unsigned long>(count);
    buffer->text[buffer->length] = 0;
    return 1;
}

int rfHtmlBufReserve(RF_HTML_BUFFER* buffer, unsigned long capacity)
{
    if (capacity <= buffer->capacity)
        return 1;
    const bool empty = !buffer->text;
    if (!grow_to(buffer, capacity))
        return 0;
    if (empty) {
        buffer->length = 0;
        buffer->text[0] = 0;
    }
    return 1;
}

int rfHtmlBufAppendStr(RF_HTML_BUFFER* buffer, const char* text)
{
    return text ? rfHtmlBufAppend(buffer, text, strlen(text)) : 1;
}

int rfHtmlBufAppendChar(RF_HTML_BUFFER* buffer, char c)
{
    if (buffer->capacity - buffer->length <= 1 && !grow_to(buffer, buffer->capacity + kCharGrowth))
        return 0;
    buffer->text[buffer->length++] = c;
    buffer->text[buffer->length] = 0;
    return 1;
}

int rfHtmlBufAppendFormat(RF_HTML_BUFFER* buffer, const char* format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (n < 0)
        return 0;
    return rfHtmlBufAppend(buffer, text, n < (int)sizeof text ? (size_t)n : sizeof text - 1);
}

void rfHtmlBufFree(RF_HTML_BUFFER* buffer)
{
    if (buffer->text)
        QwHeap_free(buffer->text);
}

namespace {

constexpr unsigned long kSmallestPark = 1024, kLargestPark = 16ul << 20;

// The thread's kept page body, freed with the thread.
struct Parked {
    RF_HTML_BUFFER buffer{};
    ~Parked() { rfHtmlBufFree(&buffer); }
};

Parked& parked()
{
    thread_local Parked p;
    return p;
}

}  // namespace

void rfHtmlBufPark(RF_HTML_BUFFER* buffer)
{
    if (!buffer->text)
        return;
    if (buffer->capacity < kSmallestPark || buffer->capacity > kLargestPark) {
        rfHtmlBufFree(buffer);
        return;
    }
    RF_HTML_BUFFER& kept = parked().buffer;
    rfHtmlBufFree(&kept);
    kept = RF_HTML_BUFFER{buffer->text, buffer->capacity, 0};
}

int rfHtmlBufReservePage(RF_HTML_BUFFER* buffer, unsigned long capacity)
{
    RF_HTML_BUFFER& kept = parked().buffer;
    if (capacity > buffer->capacity && kept.text && kept.capacity >= capacity &&
        kept.capacity > buffer->length) {
        RF_HTML_BUFFER taken = kept;
        kept = RF_HTML_BUFFER{};
        taken.length = buffer->text ? buffer->length : 0;
        if (taken.length)
            memcpy(taken.text, buffer->text, taken.length);
        taken.text[taken.length] = 0;
        rfHtmlBufFree(buffer);
        *buffer = taken;
        return 1;
    }
    return rfHtmlBufReserve(buffer, capacity);
}

namespace {

// Appends the bytes from run up to end, if any.
void appendRun(RF_HTML_BUFFER* buffer, const char* run, const char* end)
{
    if (end > run)
        rfHtmlBufAppend(buffer, run, static_cast<size_t>(end - run));
}

// The HTML escape walks the text as escape() does, but copies each run of bytes it keeps in one
// append: a cell's text is mostly such a run, and a page is mostly cells.
void htmlEscape(RF_HTML_BUFFER* buffer, const char* text, int keepNewlines, unsigned codePage, bool strict)
{
    if (!text)
        return;
    const char* run = text;
    const char* p = text;
    for (; *p; ++p) {
        const char* replacement;
        switch (*p) {
        case '"':
            replacement = "&quot;";
            break;
        case '<':
            replacement = "&lt;";
            break;
        case '>':
            replacement = "&gt;";
            break;
        case '&':
            // Composed text that is already escaped is not escaped twice; data always is.
            if (!strict && (strncmp(p, "&amp;", 5) == 0 || strncmp(p, "&nbsp;", 6) == 0))
                continue;
            replacement = "&amp;";
            break;
        case '\r':
            replacement = "";
            break;
        case '\n':
            if (keepNewlines)
                continue;
            replacement = "<BR>";
            break;
        default:
            // a double-byte character stays whole, its trail byte unread
            if (static_cast<BYTE>(*p) >= 0x80 && is_double_byte(p, codePage))
                ++p;
            continue;
        }
        appendRun(buffer, run, p);
        rfHtmlBufAppendStr(buffer, replacement);
        run = p + 1;
    }
    appendRun(buffer, run, p);
}

}  // namespace

void rfHtmlEscape(RF_HTML_BUFFER* buffer, const char* text, int keepNewlines, unsigned codePage)
{
    htmlEscape(buffer, text, keepNewlines, codePage, false);
}

void rfHtmlEscapeValue(RF_HTML_BUFFER* buffer, const char* text, int keepNewlines, unsigned codePage)
{
    htmlEscape(buffer, text, keepNewlines, codePage, true);
}

void rfUrlEncode(RF_HTML_BUFFER* buffer, const char* text, unsigned codePage)
{
    static const char kEncoded[] = " \"`#%&/:;<=>?@[\\]^{|}~";
    escape(buffer, text, codePage, [&](const char* p) {
        if (*p == 0 || !strchr(kEncoded, *p))
            return false;
        rfHtmlBufAppendFormat(buffer, "%%%2X", static_cast<unsigned char>(*p));
        return true;
    });
}

void rfScriptEscape(RF_HTML_BUFFER* buffer, const char* text, unsigned codePage)
{
    escape(buffer, text, codePage, [&](const char* p) {
        const char* replacement = nullptr;
        switch (*p) {
        case '"':
            replacement = "\\\"";
            break;
        case '\r':
            replacement = "\\r";
            break;
        case '\n':
            replacement = "\\n";
            break;
        case '\\':
            replacement = "\\\\";
            break;
        case '/':
        case '!':
            // "</script" would end the page's script element in the middle of the literal, and
            // "<!--" followed by "<script" would keep it open past its end tag, so that the page's
            // later scripts never ran: the character after a '<' is escaped, which a script reads
            // as the character itself.
            if (p == text || p[-1] != '<')
                return false;
            replacement = *p == '/' ? "\\/" : "\\!";
            break;
        default:
            return false;
        }
        rfHtmlBufAppendStr(buffer, replacement);
        return true;
    });
}

}  // namespace qw::grid::web
