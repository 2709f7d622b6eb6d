// The rich-text probe (rte_probe.h).
#include "tests/ole_window_objects/rte_probe.h"

#include <stdio.h>
#include <string.h>

namespace rteprobe {

// Every message in the library's range is appended to one shared log before it is answered.
// Nothing here clears the log or restores the two changeable answers, so both carry over until a
// test resets them.
std::vector<Sent> g_sent;
LRESULT g_caret_answer = 1, g_band_answer = 0;

std::ostream& operator<<(std::ostream& out, const Sent& s)
{
    // The stream keeps its base, so without std::dec the parameters would print in hex too.
    return out << "{0x" << std::hex << s.message << std::dec << ", " << s.wparam << ", " << s.lparam << "}";
}

LRESULT CALLBACK probe_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (!is_library_message(message))
        return DefWindowProcA(window, message, wparam, lparam);
    g_sent.push_back({message, wparam, lparam});
    switch (message) {
    case 0xBF0:
        return g_caret_answer;
    case 0xBCE:
        return kExtendAnswer;
    case 0xBBF:
        return kLineCount;
    case 0xBC0:
        return lparam * 10;
    case 0xC2D:
        return g_band_answer;
    case 0xC2F: {
        unsigned char* block = reinterpret_cast<unsigned char*>(lparam);
        const long values[4] = {11, 12, 13, 14};
        // Bytes 0 to 3 stay as the caller left them; the four longs fill 4 to 19, and the face 22
        // to 53, ending at 54, kFormatAnswer.
        memcpy(block + 4, values, sizeof values);
        block[20] = 1;
        block[21] = 2;
        memset(block + 22, 0, 32);
        // Copies 11 characters without a terminator; the zeros set before it end the string.
        memcpy(block + 22, "Quill Serif", 11);
        return kFormatAnswer;
    }
    case 0xBD4: {
        // A wparam of 4 stores "thi" and a zero, yet the answer stays 5.
        snprintf(reinterpret_cast<char*>(lparam), wparam, "third");
        return 5;
    }
    case 0xBC4: {
        // {four pointers, their count}: each pointer given is filled with its position
        auto* block = reinterpret_cast<long**>(lparam);
        const long count = reinterpret_cast<long>(block[4]);
        // A null pointer is skipped without shifting the rest: the third still gets 30.
        for (long i = 0; i < count && i < 4; ++i)
            if (block[i])
                *block[i] = 10 * (i + 1);
        return 1;
    }
    default:
        return 0;
    }
}

}  // namespace rteprobe
