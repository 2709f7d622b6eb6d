// The machine's date, time and currency formats as display masks of the grid's format language
// (read from WIN.INI [intl] at each call), for the page's client formatting; and the two text
// conversions of cells: labels with accelerator marks, and texts whose blanks must not collapse.
#include "grid/web/web.h"

#include <windows.h>

#include <stdio.h>
#include <string.h>

namespace qw::grid::web {

namespace {

constexpr char kIntl[] = "intl";
constexpr size_t kMaskSize = 100;

std::string profile_text(const char* key, const char* fallback, DWORD size)
{
    char text[kMaskSize] = {};
    GetProfileStringA(kIntl, key, fallback, text, size < sizeof text ? size : sizeof text);
    return text;
}

// The currency symbol and the fraction part of both currency masks.
void currency_parts(std::string* symbol, std::string* fraction)
{
    *symbol = profile_text("sCurrency", "$", 10);
    const int digits = static_cast<int>(GetProfileIntA(kIntl, "iCurrDigits", 2));
    *fraction = digits > 0 ? "." + std::string(static_cast<size_t>(digits), '0') : std::string();
}

void append_bounded(char* out, const std::string& text)
{
    const size_t used = strlen(out);
    if (used + 1 < kMaskSize)
        snprintf(out + used, kMaskSize - used, "%s", text.c_str());
}

}  // namespace

void rfHtmlDateMask(char* out, int longForm)
{
    std::string mask = longForm ? profile_text("sLongDate", "mmmm d, yyyy", kMaskSize)
                                : profile_text("sShortDate", "m/d/yy", kMaskSize);
    snprintf(out, kMaskSize, "%s", mask.c_str());
}

void rfHtmlTimeMask(char* out)
{
    std::string separator = profile_text("sTime", ":", 10);
    snprintf(out, kMaskSize, "hh%smm%sss", separator.c_str(), separator.c_str());
}

void rfHtmlCurrencyMask(char* out)
{
    std::string s, f;
    currency_parts(&s, &f);
    switch (GetProfileIntA(kIntl, "iCurrency", 0)) {
    case 1:
        append_bounded(out, "#,##0" + f + s);
        break;
    case 2:
        append_bounded(out, s + " #,##0" + f);
        break;
    case 3:
        append_bounded(out, "#,##0" + f + " " + s);
        break;
    default:
        append_bounded(out, s + "#,##0" + f);
        break;
    }
}

void rfHtmlNegCurrencyMask(char* out)
{
    std::string s, f;
    currency_parts(&s, &f);
    switch (GetProfileIntA(kIntl, "iNegCurr", 0)) {
    case 1:
        append_bounded(out, "-" + s + "#,##0" + f);
        break;
    case 2:
        append_bounded(out, s + "-#,##0" + f);
        break;
    case 3:
        append_bounded(out, s + "#,##0" + f + "-");
        break;
    case 4:
        append_bounded(out, "(#,##0" + f + s + ")");
        break;
    case 5:
        append_bounded(out, "-#,##0" + f + s);
        break;
    case 6:
        append_bounded(out, "#,##0" + f + "-" + s);
        break;
    case 7:
        append_bounded(out, "#,##0" + f + s + "-");
        break;
    default:
        append_bounded(out, "(" + s + "#,##0" + f + ")");
        break;
    }
}

void rfHtmlLabelText(RF_HTML_BUFFER* buffer, const char* text)
{
    if (!text)
        return;
    for (const char* p = text; *p; ++p) {
        if (*p != '&')
            rfHtmlBufAppendChar(buffer, *p);
        else if (p[1] == '&')
            rfHtmlBufAppendStr(buffer, "&amp;");
        else if (strncmp(p, "&nbsp;", 6) == 0)
            rfHtmlBufAppendChar(buffer, *p);
        // any other "&" marks an accelerator and is dropped
    }
}

void rfHtmlBlankText(const RF_INSTANCE* grid, char* out, const char* text, long count)
{
    const long limit = grid && grid->definition ? grid->definition->text_limit : 0x7FFFFFFF;
    long length = 0;
    out[0] = 0;
    for (long i = 0; text && i < count && text[i]; ++i) {
        if (text[i] == ' ') {
            if (length + 6 < limit) {
                memcpy(out + length, "&nbsp;", 6);
                length += 6;
            }
        } else if (length + 1 < limit) {
            out[length++] = text[i];
        }
    }
    out[length] = 0;
}

}  // namespace qw::grid::web
