// A stand-in for the rich-text control library's side of its messages (0xB00 to 0xCFF): a window
// procedure that records each message with its parameters and answers it from fixed rules, so a
// test compares the messages an accessor sent with the sequence it must send.
#ifndef QW_TESTS_OLE_WINDOW_OBJECTS_RTE_PROBE_H
#define QW_TESTS_OLE_WINDOW_OBJECTS_RTE_PROBE_H

#include <windows.h>

#include <ostream>
#include <vector>

namespace rteprobe {

struct Sent {
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
    bool operator==(const Sent& o) const
    {
        return message == o.message && wparam == o.wparam && lparam == o.lparam;
    }
};
std::ostream& operator<<(std::ostream& out, const Sent& s);

// What the probe was sent, in order.
extern std::vector<Sent> g_sent;
// The answers that tests change: the caret message's and the current band's.
extern LRESULT g_caret_answer, g_band_answer;
// The fixed answers: the extent message, the line count, the character format (whose block gets
// the values 11 to 14, the bytes 1 and 2 and the face "Quill Serif"); a line's length is ten times
// its number, its text "third"; the caret block's pointers get 10, 20, 30 and 40 (as many as its
// count says).
constexpr LRESULT kExtendAnswer = 7, kLineCount = 12, kFormatAnswer = 54;

// Records and answers a message of the library's range; any other goes to DefWindowProcA.
LRESULT CALLBACK probe_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// Whether the message is one of the library's.
inline bool is_library_message(UINT message) { return message >= 0xB00 && message < 0xD00; }

}  // namespace rteprobe

#endif
