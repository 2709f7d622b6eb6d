// The process's [intl] settings as each thread's formatting sees them: a thread keeps its own copy,
// read at its first value and again after every change of the settings; formatting leaves the
// thread's last error as it was.
#include <windows.h>

#include "tests/values/intl_profile.h"
#include "tests/values_formats/formats_fixture.h"

using namespace formats_test;

namespace {

std::string format_amount()
{
    Mask m(shformatCmplNumericMask, "#,##0.00");
    char out[kOutSize] = {};
    shformatDouble(out, kOutSize, m.bytes, 1234.5, 0);
    return out;
}

// A thread that formats on each signal of `go` until `stop` is set, its texts in turn.
struct Formatter {
    HANDLE go = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    HANDLE done = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    volatile bool stop = false;
    std::string text;
    DWORD error_after = 0;

    static DWORD WINAPI run(void* parameter)
    {
        auto* f = static_cast<Formatter*>(parameter);
        while (WaitForSingleObject(f->go, 10000) == WAIT_OBJECT_0 && !f->stop) {
            f->text = format_amount();
            SetLastError(4321);
            const std::string again = format_amount();
            f->error_after = again == f->text ? GetLastError() : 0;
            SetEvent(f->done);
        }
        return 0;
    }
    bool turn()
    {
        SetEvent(go);
        return WaitForSingleObject(done, 10000) == WAIT_OBJECT_0;
    }
    ~Formatter()
    {
        CloseHandle(go);
        CloseHandle(done);
    }
};

TEST(ThreadSettings, EachThreadReadsTheSettingsAtItsFirstValueAndAfterEveryChange)
{
    qw::formats::set_intl_override(nullptr);
    IntlProfile intl;
    intl.set("sDecimal", ",");
    intl.set("sThousand", ".");
    EXPECT_EQ(format_amount(), "1.234,50");

    Formatter other;
    HANDLE thread = CreateThread(nullptr, 0, Formatter::run, &other, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    ASSERT_TRUE(other.turn());
    EXPECT_EQ(other.text, "1.234,50");  // its first value
    EXPECT_EQ(other.error_after, 4321u);

    intl.set("sDecimal", ".");
    intl.set("sThousand", "'");
    ASSERT_TRUE(other.turn());
    EXPECT_EQ(other.text, "1'234.50");
    EXPECT_EQ(format_amount(), "1'234.50");

    other.stop = true;
    SetEvent(other.go);
    EXPECT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
    CloseHandle(thread);
}

}  // namespace
