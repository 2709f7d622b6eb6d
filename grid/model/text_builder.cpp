/* The engine's one text builder (rfStrAppend and the writer record over it) and the helpers that
 * write attribute values into syntax and Describe answers: the tilde escaping that the syntax
 * tokenizer decodes, quoted attributes and answer lines. */
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include "grid/model/model.h"

namespace {
/* Makes room for need bytes: max(cap/4, 512) beyond the need. */
bool grow(qwstg_context* stg, qwstg_subpool* pool, char** buf, size_t* cap, size_t need)
{
    if (need <= *cap && *buf)
        return true;
    size_t step = *cap / 4 > 512 ? *cap / 4 : 512;
    size_t grown_cap = need + step;
    auto* grown = static_cast<char*>(*buf ? qwstg_realc(stg, *buf, grown_cap, pool) : qwstg_alc(stg, grown_cap, pool));
    if (!grown)
        return false;
    *buf = grown;
    *cap = grown_cap;
    return true;
}
} // namespace

int rfStrAppend(qwstg_context* stg, qwstg_subpool* pool, char** buf, size_t* cap, size_t* len, const char* text)
{
    return rfStrAppendN(stg, pool, buf, cap, len, text, text ? strlen(text) : 0);
}

int rfStrAppendN(qwstg_context* stg, qwstg_subpool* pool, char** buf, size_t* cap, size_t* len, const char* text,
                 size_t n)
{
    if (!grow(stg, pool, buf, cap, *len + n + 1))
        return 0;
    memcpy(*buf + *len, text ? text : "", n);
    *len += n;
    (*buf)[*len] = 0;
    return 1;
}

void rfWriterAppendN(RF_SYNTAX_WRITER* w, const char* text, size_t n)
{
    if (!w || w->failed)
        return;
    if (!grow(w->stg, w->pool, &w->text, &w->capacity, w->length + n + 1)) {
        w->failed = 1;
        return;
    }
    memcpy(w->text + w->length, text, n);
    w->length += n;
    w->text[w->length] = 0;
}

void rfWriterAppend(RF_SYNTAX_WRITER* w, const char* text)
{
    if (text)
        rfWriterAppendN(w, text, strlen(text));
}

void rfWriterPrintf(RF_SYNTAX_WRITER* w, const char* format, ...)
{
    char buf[512];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    if (n < 0)
        return;
    rfWriterAppendN(w, buf, static_cast<size_t>(n) < sizeof buf ? static_cast<size_t>(n) : sizeof buf - 1);
}

char* rfWriterTake(RF_SYNTAX_WRITER* w)
{
    if (!w->failed && !w->text)
        rfWriterAppendN(w, "", 0);
    if (w->failed) {
        qwstg_fee(w->stg, w->text);
        w->text = nullptr;
    }
    char* text = w->text;
    w->text = nullptr;
    w->capacity = w->length = 0;
    return text;
}

void rfSyntaxEscapeString(RF_SYNTAX_WRITER* w, const char* text)
{
    if (!text)
        return;
    bool dbcs = IsDBCS() != 0;
    const char* run = text;
    for (const char* s = text; *s; s++) {
        unsigned char ch = static_cast<unsigned char>(*s);
        if (dbcs && IsDBCSLeadByte(ch) && s[1]) {
            s++; /* a trail byte is never escaped, whatever its value */
            continue;
        }
        const char* escape = ch == '"' ? "~\"" : ch == '\\' ? "~\\" : ch == '~' ? "~~" : ch == '\t' ? "~t"
                             : ch == '\r' ? "~r" : ch == '\n' ? "~n" : nullptr;
        if (!escape)
            continue;
        rfWriterAppendN(w, run, static_cast<size_t>(s - run));
        rfWriterAppendN(w, escape, 2);
        run = s + 1;
    }
    rfWriterAppend(w, run);
}

void rfSyntaxWriteQuotedAttr(RF_SYNTAX_WRITER* w, const RF_ATTR_VALUE* attr, const char* name)
{
    rfWriterAppend(w, name);
    rfWriterAppendN(w, "=\"", 2);
    rfSyntaxEscapeString(w, attr ? attr->text : nullptr);
    rfWriterAppendN(w, "\" ", 2);
}

void rfSyntaxAppendLine(RF_SYNTAX_WRITER* d, const char* text)
{
    /* an answer that began (even with an empty line) has text */
    if (d->text)
        rfWriterAppendN(d, "\n", 1);
    else
        rfWriterAppendN(d, "", 0);
    rfWriterAppend(d, text);
}
