// For tests that compute generated syntax by hand: the metrics GDI gives the default font of
// generated syntax ("MS Sans Serif", 13 pixels), the font clause the writers make of it, and the
// text the rich-text layout leaves on the clipboard.
#ifndef QW_TESTS_GRID_RETRIEVE_SYNTAX_METRICS_H
#define QW_TESTS_GRID_RETRIEVE_SYNTAX_METRICS_H

#include <windows.h>
#include <string>

namespace synttest {

struct Metrics {
    int line = 13, average = 5, points = 8, dpi = 96;
    HFONT font = nullptr;
    Metrics()
    {
        font = CreateFontA(13, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, VARIABLE_PITCH | FF_SWISS, "MS Sans Serif");
        HDC dc = GetDC(nullptr);
        HGDIOBJ old = SelectObject(dc, font);
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        dpi = GetDeviceCaps(dc, LOGPIXELSY);
        line = tm.tmHeight + tm.tmExternalLeading;
        average = tm.tmAveCharWidth;
        points = MulDiv(tm.tmHeight - tm.tmInternalLeading, 72, dpi);
        SelectObject(dc, old);
        ReleaseDC(nullptr, dc);
    }
    ~Metrics() { DeleteObject(font); }
    Metrics(const Metrics&) = delete;
    Metrics& operator=(const Metrics&) = delete;
    /* A one-line text's width, one character at a time. */
    long width(const char* text) const
    {
        HDC dc = GetDC(nullptr);
        HGDIOBJ old = SelectObject(dc, font);
        long w = 0;
        for (const char* p = text; *p; ++p) {
            SIZE size{};
            GetTextExtentPointA(dc, p, 1, &size);
            w += size.cx;
        }
        SelectObject(dc, old);
        ReleaseDC(nullptr, dc);
        return w;
    }
    /* The font clause with the look the defaults give (no border, colour 0, background mode 1 and
     * colour 0), or the one given. */
    std::string clause(bool strike = true, int border = 0, int bg_mode = 1, long bg_color = 0,
                       int weight = 400) const
    {
        return "font.face=\"MS Sans Serif\" font.height=\"-" + std::to_string(points) + "\" font.weight=\"" +
               std::to_string(weight) +
               "\" font.charset=\"0\" font.pitch=\"2\" font.family=\"2\" font.underline=\"0\" "
               "font.italic=\"0\" " +
               (strike ? "font.strikethrough=\"0\" " : "") + "border=\"" + std::to_string(border) +
               "\" color=\"0\" background.mode=\"" + std::to_string(bg_mode) + "\" background.color=\"" +
               std::to_string(bg_color) + "\" ";
    }
};

/* The clipboard's text, or "<none>". */
inline std::string clipboardText()
{
    if (!OpenClipboard(nullptr))
        return "<no clipboard>";
    std::string text = "<none>";
    HANDLE data = GetClipboardData(CF_TEXT);
    if (const char* clip = data ? static_cast<const char*>(GlobalLock(data)) : nullptr) {
        text = clip;
        GlobalUnlock(data);
    }
    CloseClipboard();
    return text;
}

}  // namespace synttest

#endif
