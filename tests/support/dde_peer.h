// A DDE partner of the tests: a plain window on a thread of its own that plays a server or a
// client from a small script (answer positively, negatively, busy, with a terminate, or not at
// all) and records every DDE message it got, with its atoms' names and its block's flags, format
// and text. The test posts a client's requests itself, with the peer's window as the sender.
#ifndef QW_TESTS_SUPPORT_DDE_PEER_H
#define QW_TESTS_SUPPORT_DDE_PEER_H

#include <windows.h>

#include <mutex>
#include <string>
#include <vector>

namespace qwt {

class DdePeer {
public:
    enum class Answer { Positive, Negative, Busy, Terminate, Silent };
    struct Script {
        std::string application, topic;  // the pair it serves (empty: accepts no initiate)
        Answer execute = Answer::Positive;
        Answer request = Answer::Positive;  // Positive answers with data
        Answer poke = Answer::Positive;
        Answer advise = Answer::Positive;
        Answer unadvise = Answer::Positive;
        bool answer_terminate = true;
        std::string data = "data";   // the text of its data blocks
        WORD data_flags = 0x3000;    // fResponse | fRelease; add 0x8000 to ask for an acknowledgement
    };
    // One message as it came: the item (or application) and topic names, the block's words and
    // text, and an acknowledgement's status.
    struct Record {
        UINT message = 0;
        HWND sender = nullptr;
        std::string item, topic;
        WORD flags = 0, format = 0, status = 0;
        std::string text;
    };

    explicit DdePeer(Script script);
    ~DdePeer();
    DdePeer(const DdePeer&) = delete;
    DdePeer& operator=(const DdePeer&) = delete;

    HWND window() const { return window_; }
    std::vector<Record> records() const;
    size_t count() const;
    void clear();
    // The script may change between exchanges.
    void set_script(const Script& script);
    // The messages' names in order ("EXECUTE", "TERMINATE", ...).
    std::vector<std::string> names() const;

private:
    static DWORD WINAPI run(void* self);
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    void on_message(UINT message, HWND sender, LPARAM lparam);
    void add(Record r);

    Script script_;
    mutable std::mutex lock_;
    std::vector<Record> records_;
    HANDLE thread_ = nullptr;
    HANDLE ready_ = nullptr;
    DWORD thread_id_ = 0;
    HWND window_ = nullptr;
};

// Pumps the calling thread's messages until the condition holds or the time is up; true when it
// held.
template <typename Condition>
bool pump_until(Condition done, DWORD milliseconds = 3000)
{
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > milliseconds)
            return false;
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        Sleep(5);
    }
    return true;
}

const char* dde_message_name(UINT message);

}  // namespace qwt

#endif
