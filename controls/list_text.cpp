// Texts of the list controls: owned copies, bounded copies into callers' buffers, fitting with
// "...", the divider tracking line. Relies on: the foundation's heap and multibyte test.
#include "controls/list_text.h"

#include <cstring>

#include "foundation/foundation.h"

namespace qw::controls {

namespace {

constexpr char kEllipsis[] = "...";
// A marker, not an address: copy_text, free_text and copy_to_buffer test for it before touching a
// text, while text_width and fit_text expect a real string or null.
const char* const kCallback = reinterpret_cast<const char*>(-1);

// The number of bytes, at most limit, that keeps whole characters of the text.
int whole_characters(const char* text, int limit)
{
    // Without double-byte characters a cut can fall after any byte, so the limit is the answer
    // unread; callers must pass a limit within the text's length.
    if (limit <= 0 || !IsDBCS())
        return limit;
    int at = 0;
    while (at < limit && text[at]) {
        // With limit 5 and a lead byte at offset 4, the step of 2 would reach 6, so the answer is
        // 4. A lead byte right before the terminator counts as one byte, which keeps the walk from
        // passing the end.
        int step = IsDBCSLeadByte(static_cast<BYTE>(text[at])) && text[at + 1] ? 2 : 1;
        if (at + step > limit)
            break;
        at += step;
    }
    return at;
}

}  // namespace

char* copy_text(const char* text)
{
    if (!text || text == kCallback)
        return nullptr;
    size_t n = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(QwHeap_malloc(n));
    if (copy)
        std::memcpy(copy, text, n);
    return copy;
}

void free_text(char* text)
{
    if (text && text != kCallback)
        QwHeap_free(text);
}

int copy_to_buffer(char* buffer, int size, const char* text)
{
    if (!buffer || size <= 0)
        return 0;
    if (!text || text == kCallback)
        text = "";
    int n = static_cast<int>(std::strlen(text));
    if (n > size - 1)
        n = whole_characters(text, size - 1);
    std::memcpy(buffer, text, static_cast<size_t>(n));
    buffer[n] = '\0';
    return n;
}

int text_width(HDC dc, const char* text, int length)
{
    if (!text)
        return 0;
    SIZE size{};
    GetTextExtentPoint32A(dc, text, length < 0 ? static_cast<int>(std::strlen(text)) : length, &size);
    return size.cx;
}

void fit_text(HDC dc, int width, const char* text, char* buffer, int size)
{
    if (!text)
        text = "";
    int n = static_cast<int>(std::strlen(text));
    if (text_width(dc, text, n) <= width) {
        copy_to_buffer(buffer, size, text);
        return;
    }
    // Leaves four bytes for the three dots and the terminator: a buffer of 260 takes at most 256
    // bytes of text.
    if (n > size - 4)
        n = size - 4;
    int room = width - text_width(dc, kEllipsis, 3);
    // The longest prefix narrower than the room: low always fits, high never does.
    int low = 0, high = n;
    // For 8-pixel characters, a room of 50 and n = 10, the middles 5, 7 and 6 measure 40, 56 and
    // 48, and low ends at 6.
    while (low < high - 1) {
        int middle = low + (high - low) / 2;
        int w = text_width(dc, text, middle);
        if (w < room)
            low = middle;
        else if (w > room)
            high = middle;
        else {
            low = middle;
            break;
        }
    }
    // The search halves byte counts and may stop inside a double-byte character, so the result is
    // trimmed to whole characters.
    int keep = whole_characters(text, low);
    if (keep < 1)
        keep = IsDBCS() && IsDBCSLeadByte(static_cast<BYTE>(text[0])) && text[1] ? 2 : 1;
    std::memcpy(buffer, text, static_cast<size_t>(keep));
    std::memcpy(buffer + keep, kEllipsis, sizeof kEllipsis);
}

char* window_text(HWND window) {
    int length = GetWindowTextLengthA(window);
    auto* text = static_cast<char*>(QwHeap_malloc(static_cast<size_t>(length) + 1));
    if (text)
        GetWindowTextA(window, text, length + 1);
    return text;
}

void xor_vertical_line(HWND window, int x, int top, int bottom) {
    HDC dc = GetDC(window);
    HGDIOBJ old_pen = SelectObject(dc, GetStockObject(WHITE_PEN));
    int old_rop = SetROP2(dc, R2_XORPEN);
    MoveToEx(dc, x, top, nullptr);
    // LineTo leaves out its end point, so the pixel at bottom is not drawn.
    LineTo(dc, x, bottom);
    SetROP2(dc, old_rop);
    SelectObject(dc, old_pen);
    ReleaseDC(window, dc);
}

}  // namespace qw::controls
