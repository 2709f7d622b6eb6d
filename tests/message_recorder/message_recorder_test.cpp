// The message recorder against a window class of the test's own: a click fires an event and
// posts a message to itself, whose handling fires another.
#include "tests/support/message_recorder.h"

#include <gtest/gtest.h>

namespace {

constexpr char kClass[] = "QwRecorderProbe";
constexpr UINT kPosted = WM_USER + 2;

LRESULT CALLBACK ProbeProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_LBUTTONDOWN:
        qwt::RecordEvent("w", "clicked");
        PostMessageA(window, kPosted, 0, 0);
        return 0;
    case kPosted:
        qwt::RecordEvent("w", "posted");
        return 0;
    default:
        return DefWindowProcA(window, message, wparam, lparam);
    }
}

std::string FirstLine(const std::string& s) { return s.substr(0, s.find('\n')); }

class Recorder : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = ProbeProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = kClass;
        RegisterClassA(&wc);
    }

    static HWND Probe()
    {
        return CreateWindowExA(0, kClass, "", WS_OVERLAPPED, 0, 0, 100, 80, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
    }

    // Creation, a click, Return, the posted message, destruction.
    void RunProbe()
    {
        rec.WatchClass(kClass, "w");
        HWND w = Probe();
        ASSERT_NE(w, nullptr);
        SendMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, 0);
        SendMessageA(w, WM_KEYDOWN, VK_RETURN, 0);
        qwt::MessageRecorder::Pump();
        DestroyWindow(w);
    }

    qwt::MessageRecorder rec;
};

const std::vector<qwt::Step> kProbeSequence = {
    {"w", WM_NCCREATE},
    {"w", WM_CREATE},
    {"w", WM_LBUTTONDOWN},
    qwt::Event("w", "clicked"),
    {"w", WM_KEYDOWN, VK_RETURN},
    {"w", kPosted},
    qwt::Event("w", "posted"),
    {"w", WM_DESTROY},
    {"w", WM_NCDESTROY},
};

TEST_F(Recorder, SeesCreationSentAndPostedMessagesWithEventsInOrder)
{
    RunProbe();
    EXPECT_TRUE(rec.Matches(kProbeSequence));
    // Optional steps may be absent or present.
    EXPECT_TRUE(rec.Matches({qwt::Optional({"w", WM_SETFOCUS}), {"w", WM_CREATE}, qwt::Event("w", "clicked"),
                             qwt::Optional({"w", kPosted}), qwt::Event("w", "posted")}));
}

TEST_F(Recorder, NamesTheFirstDifference)
{
    RunProbe();
    struct Case {
        const char* what;
        std::vector<qwt::Step> expected;
        const char* first_line;
    };
    const Case cases[] = {
        {"missing message",
         {{"w", WM_CREATE}, {"w", WM_SETTEXT}, {"w", WM_LBUTTONDOWN}},
         "step 2: expected \"w\" WM_SETTEXT, got \"w\" WM_LBUTTONDOWN"},
        {"reordered message and event",
         {{"w", WM_CREATE}, qwt::Event("w", "clicked"), {"w", WM_LBUTTONDOWN}},
         "step 2: expected \"w\" event clicked, got \"w\" WM_LBUTTONDOWN"},
        {"reordered messages",
         {{"w", WM_CREATE}, {"w", WM_LBUTTONDOWN}, qwt::Event("w", "clicked"), {"w", kPosted}, {"w", WM_KEYDOWN}},
         "step 4: expected \"w\" WM_USER+2, got \"w\" WM_KEYDOWN"},
        {"event not expected",
         {{"w", WM_LBUTTONDOWN}, {"w", WM_KEYDOWN}},
         "step 2: expected \"w\" WM_KEYDOWN, got \"w\" event clicked"},
        {"other wParam",
         {{"w", WM_LBUTTONDOWN}, qwt::Event("w", "clicked"), {"w", WM_KEYDOWN, VK_ESCAPE}},
         "step 3: expected \"w\" WM_KEYDOWN wParam=0x1B, got \"w\" WM_KEYDOWN wParam=0xD"},
        {"recording goes on",
         {{"w", WM_LBUTTONDOWN}, qwt::Event("w", "clicked")},
         "step 3: expected the end, got \"w\" event posted"},
        {"recording ends early",
         {qwt::Event("w", "clicked"), qwt::Event("w", "posted"), {"w", WM_NCDESTROY}, {"w", WM_NCDESTROY}},
         "step 4: expected \"w\" WM_NCDESTROY, got the end of the recording"},
        {"other window",
         {{"v", WM_CREATE}},
         "step 1: expected \"v\" WM_CREATE, got \"w\" WM_CREATE"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FirstLine(rec.FirstDifference(c.expected)), c.first_line) << c.what;
        EXPECT_FALSE(rec.Matches(c.expected)) << c.what;
    }
}

TEST_F(Recorder, AlsoComparesMessagesNoStepNames)
{
    RunProbe();
    const std::vector<qwt::Step> expected = {
        {"w", WM_LBUTTONDOWN}, qwt::Event("w", "clicked"), qwt::Event("w", "posted"), {"w", WM_DESTROY}};
    EXPECT_TRUE(rec.Matches(expected));
    rec.Also({WM_KEYDOWN});
    EXPECT_EQ(FirstLine(rec.FirstDifference(expected)), "step 3: expected \"w\" event posted, got \"w\" WM_KEYDOWN");
}

TEST_F(Recorder, RecordsOnlyWatchedWindowsUnderTheirNames)
{
    HWND a = Probe();
    HWND b = Probe();
    ASSERT_TRUE(a && b);
    rec.Watch(a, "first");
    SendMessageA(b, WM_LBUTTONDOWN, 0, 0);  // b is not watched: only its event is recorded
    SendMessageA(a, WM_LBUTTONDOWN, 0, 0);
    qwt::MessageRecorder::Pump();
    DestroyWindow(a);
    DestroyWindow(b);
    EXPECT_TRUE(rec.Matches({qwt::Event("w", "clicked"), {"first", WM_LBUTTONDOWN}, qwt::Event("w", "clicked"),
                             qwt::Event("w", "posted"), {"first", kPosted}, qwt::Event("w", "posted"),
                             {"first", WM_NCDESTROY}}));
    // Once a window is gone its handle no longer counts as watched.
    rec.Clear();
    HWND c = Probe();
    SendMessageA(c, WM_LBUTTONDOWN, 0, 0);
    qwt::MessageRecorder::Pump();
    DestroyWindow(c);
    rec.Also({WM_LBUTTONDOWN, kPosted});
    EXPECT_TRUE(rec.Matches({qwt::Event("w", "clicked"), qwt::Event("w", "posted")}));
}

TEST(RecorderActive, OnlyOneAtATime)
{
    qwt::MessageRecorder first;
    EXPECT_THROW(qwt::MessageRecorder second, std::logic_error);
}

}  // namespace
