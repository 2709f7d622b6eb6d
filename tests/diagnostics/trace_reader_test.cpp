// The trace file reader against hand-made files: the activities in order with their fields and
// descriptions, the table walks, Reset, and the files it refuses.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

#include "diagnostics/trace/trace_reader.h"
#include "tests/diagnostics/trace_bytes.h"

namespace tracereader {
namespace {

using tracetest::Bytes;


// A closed file with the clock timer at 1000 ticks a second: a run with a routine, a line, a
// statement, an object, a user event, then the tables (two groups, one library).
std::string clock_file(const std::string& magic = "QWTRACE", uint32_t groups = 2)
{
    Bytes r;
    r.u8(9).u8(1).u64(5).text("run");
    r.u8(1).u8(1).u64(10).u32(0x80030002).u32(0x12).u32(0xABCD);
    r.u8(2).u8(3).u64(11).u32(42);
    r.u8(4).u8(1).u64(12).u32(451);
    r.u8(5).u8(2).u64(13).u32(0x40B90000).u32(0);
    r.u8(7).u8(3).u64(14).u32(9).text("");
    r.u8(9).u8(2).u64(20);
    const uint32_t group_table = 168 + static_cast<uint32_t>(r.b.size());
    Bytes t;
    t.u16(0).u32(0x01020304).text("_typedef.grp");
    t.u16(2).u32(7).text("w_main.win");
    const uint32_t library_table = group_table + static_cast<uint32_t>(t.b.size());
    t.text("C:\\app\\app.qwd");
    Bytes h;
    h.field(magic).field("INTEL 01 193").field(std::string(32, 'A'));  // a name filling the field
    h.u32(0).u32(group_table).u32(library_table).u32(1).u32(groups).u32(3);
    h.u64(1000).u64(77).u32(2).u32(7);
    for (int i = 0; i < 6; ++i)
        h.u32(0);
    return h.b + r.b + t.b;
}

class TraceReader : public ::testing::Test {
protected:
    void SetUp() override
    {
        char dir[MAX_PATH];
        GetTempPathA(sizeof dir, dir);
        file = std::string(dir) + "qwreader_" + std::to_string(GetCurrentProcessId()) + ".trc";
    }
    void TearDown() override { DeleteFileA(file.c_str()); }
    void write(const std::string& bytes)
    {
        std::ofstream f(file, std::ios::binary | std::ios::trunc);
        f << bytes;
    }
    std::string file;
};

TEST_F(TraceReader, ActivitiesComeInOrderWithTheirFieldsAndDescriptions)
{
    write(clock_file());
    TraceFile reader;
    ASSERT_EQ(reader.Open(file.c_str()), OB_TRACE_OK);
    EXPECT_EQ(reader.Open(file.c_str()), OB_TRACE_ALREADY_OPEN);
    EXPECT_EQ(reader.header().activity_count, 7u);
    EXPECT_EQ(std::string(reader.header().application_name, 32), std::string(32, 'A'));

    struct Expected {
        const char* class_name;
        const char* description;
    } expected[] = {
        {"TraceBeginEnd", "Begin Entry 0000000000000005 run"},
        {"TraceRoutine", "Routine Entry 000000000000000A 2 8003 18 0000ABCD"},
        {"TraceLine", "Line  000000000000000B 42"},
        {"TraceESQL", "ESQL Entry 000000000000000C 451"},
        {"TraceObject", "Object Create Exit 000000000000000D 0 40B9 00000000 Create"},
        {"TraceUser", "User  000000000000000E 9 "},
        {"TraceBeginEnd", "Begin Exit 0000000000000014"},
    };
    for (int pass = 0; pass < 2; ++pass) {
        for (const Expected& e : expected) {
            std::unique_ptr<TraceActivityNode> a(reader.NextActivity());
            ASSERT_NE(a, nullptr) << e.description;
            EXPECT_STREQ(a->class_name(), e.class_name);
            EXPECT_STREQ(a->description(), e.description);
        }
        EXPECT_EQ(reader.NextActivity(), nullptr);  // the group table is reached
        EXPECT_EQ(reader.Reset(), OB_TRACE_OK);     // and the first activity comes again
    }

    TraceGroupItem g;
    ASSERT_TRUE(reader.FirstGroup(g));
    EXPECT_EQ(g.group_id, 0);
    EXPECT_EQ(g.time, 0x01020304u);
    EXPECT_EQ(g.name, "_typedef.grp");
    ASSERT_TRUE(reader.NextGroup(g));
    EXPECT_EQ(g.group_id, 2);
    EXPECT_EQ(g.name, "w_main.win");
    EXPECT_FALSE(reader.NextGroup(g));
    std::string library;
    ASSERT_TRUE(reader.FirstLibrary(library));
    EXPECT_EQ(library, "C:\\app\\app.qwd");
    EXPECT_FALSE(reader.NextLibrary(library));
    EXPECT_EQ(reader.Close(), OB_TRACE_OK);
    EXPECT_EQ(reader.Close(), OB_TRACE_NOT_OPEN);
    EXPECT_EQ(reader.NextActivity(), nullptr);
    EXPECT_EQ(reader.Reset(), OB_TRACE_NOT_OPEN);
}

TEST_F(TraceReader, RefusedFilesAndCutRecords)
{
    TraceFile reader;
    EXPECT_EQ(reader.Open(nullptr), OB_TRACE_OPEN_ERROR);
    EXPECT_EQ(reader.Open((file + ".missing").c_str()), OB_TRACE_OPEN_ERROR);
    struct Case {
        const char* what;
        std::string bytes;
    } refused[] = {
        {"never closed: no groups", clock_file("QWTRACE", 0)},
        {"another magic", clock_file("QWTRACEX")},
        {"a header cut short", clock_file().substr(0, 100)},
    };
    for (const Case& c : refused) {
        write(c.bytes);
        EXPECT_EQ(reader.Open(file.c_str()), OB_TRACE_INVALID_FILE) << c.what;
        EXPECT_FALSE(reader.is_open()) << c.what;
    }
    // Records that stop before the group table: the activities end there, no object is made of
    // the cut one.
    std::string cut = clock_file();
    cut.resize(168 + 19 + 6);  // the Begin record and part of the Routine record
    write(cut);
    ASSERT_EQ(reader.Open(file.c_str()), OB_TRACE_OK);
    std::unique_ptr<TraceActivityNode> first(reader.NextActivity());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->kind, 9u);
    EXPECT_EQ(reader.NextActivity(), nullptr);
}

}  // namespace
}  // namespace tracereader

#include "diagnostics/profiling/timer_values.h"
#include "tests/support/pcode_asm.h"
#include "values/values.h"

namespace tracereader {
namespace {

// Ticks as seconds, cut off after the microseconds.
TEST(TimerValues, TicksBecomeSecondsCutAfterTheMicroseconds)
{
    qwt::TestSession session;
    struct Case {
        int64_t value, ticks_per_second;
        double seconds;
    } cases[] = {
        {15, 10, 1.5},                      // one and a half
        {1, 3, 0.333333},                   // truncated, not rounded
        {2, 3, 0.666666},
        {12345678, 10000000, 1.234567},
        {99, 0, 0},                         // no timer
        {5000000000LL, 1000, 5000000},      // beyond 32 bits of ticks
    };
    for (const Case& c : cases) {
        PSH_DEC* d = timerValueToSeconds(session.get(), c.value, c.ticks_per_second);
        ASSERT_NE(d, nullptr);
        double got = -1;
        ConvDecToDouble(&got, d);
        EXPECT_DOUBLE_EQ(got, c.seconds) << c.value << " / " << c.ticks_per_second;
        qwstg_fee(session.get()->storage, d);
    }
}

}  // namespace
}  // namespace tracereader
