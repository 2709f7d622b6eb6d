// The session's trace file: records written by the control operations, by the producers through
// the hook row and by a p-code run, checked byte for byte against hand-built images (no timer, so
// that no record carries a time); the record sizes and times of the clock timer; the refusals of
// the control operations; the text dump of a closed file and of one that was never closed.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "diagnostics/diagnostics.h"
#include "diagnostics/trace/trace_format.h"
#include "interpreter/interpreter.h"
#include "tests/diagnostics/trace_bytes.h"
#include "tests/support/pcode_asm.h"

namespace tracetest {
namespace {

using qwt::TestSession;

std::string temp_name(const char* stem)
{
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    static int counter = 0;
    return std::string(dir) + stem + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(++counter);
}

std::string file_bytes(const std::string& name, bool text = false)
{
    std::ifstream in(name, text ? std::ios::in : std::ios::in | std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}


uint32_t word_at(const std::string& image, size_t offset)
{
    uint32_t v = 0;
    memcpy(&v, image.data() + offset, sizeof v);
    return v;
}

// A session with an application entry name, one group (the test group, id 1, "test.grp") whose
// modification time is fixed and the library list of the runtime's library and "qwtest.qwd".
class TraceWriter : public ::testing::Test {
protected:
    void SetUp() override
    {
        obthis* s = session.get();
        s->appl_entry = qwstg_strdup(s->storage, "payroll.pbl", nullptr);
        file = temp_name("qwtrace_");
    }
    void TearDown() override
    {
        ob_close_trace(session.get());
        DeleteFileA(file.c_str());
    }
    // Fixes the modification times of the occupied group slots and closes the file.
    OB_TRACE_RESULT close()
    {
        obthis* s = session.get();
        for (unsigned long i = 0; i < s->group_count; ++i)
            s->group_table[i].modified = 0x11223344;
        return ob_close_trace(s);
    }
    obthis* s() { return session.get(); }

    TestSession session;
    std::string file;
};

// The header at close: magic, version, "payroll", no timer, then the tables after the records.
Bytes closed_header(uint32_t group_table, uint32_t library_table, uint32_t activities)
{
    Bytes h;
    h.field("QWTRACE").field("INTEL 01 193").field("payroll");
    h.u32(0).u32(group_table).u32(library_table).u32(1).u32(1).u32(0);  // groupMax patched by caller
    h.u64(0).u64(0).u32(OB_TIMER_NONE).u32(activities);
    for (int i = 0; i < 6; ++i)
        h.u32(0);
    return h;
}

TEST_F(TraceWriter, ControlAndProducersWriteTheRecordsOfTheFormat)
{
    ASSERT_EQ(ob_open_trace(s(), file.c_str(), OB_TIMER_NONE), OB_TRACE_OK);
    ASSERT_NE(s()->trace_event_options, nullptr);
    const unsigned long& enabled = *static_cast<unsigned long*>(s()->trace_event_options);
    EXPECT_EQ(enabled, 0x80u);  // only User events after opening
    EXPECT_EQ(ob_enable_event_trace(s(), OB_ACT_LINE), OB_TRACE_OK);
    EXPECT_EQ(enabled, 0x86u);  // lines bring routines with them
    EXPECT_EQ(ob_disable_event_trace(s(), OB_ACT_ROUTINE), OB_TRACE_OK);
    EXPECT_EQ(enabled, 0x80u);  // and routines take lines away
    EXPECT_EQ(ob_enable_event_trace(s(), OB_ACT_LINE), OB_TRACE_OK);
    EXPECT_EQ(ob_enable_event_trace(s(), OB_ACT_ERROR), OB_TRACE_OK);
    EXPECT_EQ(ob_enable_event_trace(s(), 33), OB_TRACE_OK);  // kind mod 32: bit 1
    EXPECT_EQ(enabled, 0x186u);
    EXPECT_FALSE(rt_trace_event_wanted(s(), RT_TRACE_LINES));  // nothing flows before a run is begun

    ASSERT_EQ(ob_begin_trace(s(), "first run"), OB_TRACE_OK);
    EXPECT_EQ(ob_enable_event_trace(s(), OB_ACT_ESQL), OB_TRACE_BEGUN);
    EXPECT_EQ(ob_disable_event_trace(s(), OB_ACT_LINE), OB_TRACE_BEGUN);
    EXPECT_EQ(enabled, 0x186u);
    EXPECT_EQ(ob_begin_trace(s(), "again"), OB_TRACE_BEGUN);
    EXPECT_TRUE(rt_trace_event_wanted(s(), RT_TRACE_LINES));
    EXPECT_FALSE(rt_trace_event_wanted(s(), RT_TRACE_SQL));

    // A routine with two lines, run by the engine: its line records.
    auto routine = qwt::assemble(session, ".line 7\n SM_PUSH_CONST_INT 5\n .line 9\n SM_RETURN 1 0");
    EXPECT_EQ(qwt::run(s(), routine->block()).code, RT_EXEC_OK);
    // The producers' row: a routine entry and exit on an object, an error with its text.
    ASSERT_NE(rt_hooks().trace_event, nullptr);
    rt_hooks().trace_event(s(), RT_ACTIVITY_ROUTINE, OB_ACT_ENTRY, 0x80020001, 3, 0xABCD0010);
    rt_hooks().trace_event(s(), RT_ACTIVITY_ERROR, OB_ACT_SINGLE, 20001, reinterpret_cast<unsigned long>("bad"), 0);
    rt_hooks().trace_event(s(), RT_ACTIVITY_ROUTINE, OB_ACT_EXIT, 0x80020001, 3, 0xABCD0010);
    EXPECT_EQ(_ob_trace_event(s(), OB_ACT_USER, OB_ACT_SINGLE, 0xFFFFFFFFu, ""), OB_TRACE_OK);
    EXPECT_EQ(_ob_trace_event(s(), OB_ACT_GARBAGE_COLLECT, OB_ACT_ENTRY), OB_TRACE_OK);
    EXPECT_EQ(ob_end_trace(s()), OB_TRACE_OK);
    EXPECT_EQ(ob_end_trace(s()), OB_TRACE_NOT_BEGUN);
    EXPECT_FALSE(rt_trace_event_wanted(s(), RT_TRACE_LINES));
    ASSERT_EQ(close(), OB_TRACE_OK);
    EXPECT_EQ(s()->trace_record, nullptr);
    EXPECT_EQ(s()->trace_event_options, nullptr);

    Bytes records;
    records.u8(9).u8(1).text("first run");
    records.u8(2).u8(3).u32(7);
    records.u8(2).u8(3).u32(9);
    records.u8(1).u8(1).u32(0x80020001).u32(3).u32(0xABCD0010);
    records.u8(8).u8(3).u32(20001).text("bad");
    records.u8(1).u8(2).u32(0x80020001).u32(3).u32(0xABCD0010);
    records.u8(7).u8(3).u32(0xFFFFFFFF).u32(0);  // an empty text: its length word only
    records.u8(10).u8(1);                        // no timer: kind and sub-kind only
    records.u8(9).u8(2);
    const uint32_t group_table = OB_TRACE_HEADER_SIZE + static_cast<uint32_t>(records.b.size());
    Bytes groups;
    groups.u16(qwt::kTestGroupId).u32(0x11223344).text("test.grp");
    const uint32_t library_table = group_table + static_cast<uint32_t>(groups.b.size());
    groups.text(qwt::kTestLibrary);  // the runtime's own library, first in the list, is left out

    const std::string image = file_bytes(file);
    ASSERT_GE(image.size(), static_cast<size_t>(OB_TRACE_HEADER_SIZE));
    Bytes header = closed_header(group_table, library_table, 9);
    const uint32_t group_max = word_at(image, 116);
    EXPECT_GT(group_max, static_cast<uint32_t>(qwt::kTestGroupId));
    memcpy(header.b.data() + 116, &group_max, 4);
    EXPECT_EQ(image, header.b + records.b + groups.b);
}

// The kernel plus user time of the process or the thread so far, in 100 ns units.
uint64_t cpu_time(bool thread)
{
    FILETIME created, exited, kernel, user;
    const BOOL ok = thread ? GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)
                           : GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    auto ticks = [](const FILETIME& f) { return (static_cast<uint64_t>(f.dwHighDateTime) << 32) | f.dwLowDateTime; };
    return ok ? ticks(kernel) + ticks(user) : 0;
}

TEST_F(TraceWriter, TimedRecordsCarryRisingTimesOfTheirTimer)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    const struct {
        long timer;
        uint64_t ticks_per_second;
    } timers[] = {{OB_TIMER_CLOCK, static_cast<uint64_t>(frequency.QuadPart)},
                  {OB_TIMER_PROCESS, 10000000},
                  {OB_TIMER_THREAD, 10000000}};
    for (const auto& t : timers) {
        SCOPED_TRACE(t.timer);
        ASSERT_EQ(ob_open_trace(s(), file.c_str(), t.timer), OB_TRACE_OK);
        ASSERT_EQ(ob_enable_event_trace(s(), OB_ACT_LINE), OB_TRACE_OK);
        ASSERT_EQ(ob_begin_trace(s(), ""), OB_TRACE_OK);
        for (int i = 0; i < 50; ++i)
            EXPECT_EQ(_ob_trace_event(s(), OB_ACT_LINE, OB_ACT_SINGLE, static_cast<unsigned long>(i)), OB_TRACE_OK);
        EXPECT_EQ(_ob_trace_event(s(), OB_ACT_ROUTINE, OB_ACT_ENTRY, 1ul, 2ul, 3ul), OB_TRACE_OK);
        ASSERT_EQ(close(), OB_TRACE_OK);
        // The process and thread timers count CPU time spent so far: no record lies beyond it.
        const uint64_t spent = t.timer == OB_TIMER_CLOCK ? UINT64_MAX : cpu_time(t.timer == OB_TIMER_THREAD);

        const std::string image = file_bytes(file);
        uint64_t ticks = 0, skew = 0;
        memcpy(&ticks, image.data() + 120, 8);
        memcpy(&skew, image.data() + 128, 8);
        EXPECT_EQ(ticks, t.ticks_per_second);
        EXPECT_EQ(word_at(image, 136), static_cast<uint32_t>(t.timer));
        EXPECT_EQ(word_at(image, 140), 53u);
        // Begin entry (2 + 8 + 4 + 0), 50 lines of 14 bytes, a routine of 22, the Begin exit of 10.
        const uint32_t group_table = word_at(image, 100);
        EXPECT_EQ(group_table, OB_TRACE_HEADER_SIZE + 14 + 50 * 14 + 22 + 10);
        uint64_t previous = 0;
        size_t at = OB_TRACE_HEADER_SIZE + 14;
        for (int i = 0; i < 50; ++i, at += 14) {
            ASSERT_EQ(image[at], OB_ACT_LINE);
            uint64_t time = 0;
            memcpy(&time, image.data() + at + 2, 8);
            EXPECT_GE(time, previous);
            EXPECT_LE(time, spent);
            previous = time;
            EXPECT_EQ(word_at(image, at + 10), static_cast<uint32_t>(i));
        }
        if (t.timer == OB_TIMER_CLOCK) {
            EXPECT_GT(skew, 0u);  // writing 53 records took some ticks of the fine clock
        }
    }
}

TEST_F(TraceWriter, ControlRefusals)
{
    EXPECT_EQ(ob_close_trace(s()), OB_TRACE_NOT_OPEN);
    EXPECT_EQ(ob_begin_trace(s(), "x"), OB_TRACE_NOT_OPEN);
    EXPECT_EQ(ob_end_trace(s()), OB_TRACE_NOT_OPEN);
    EXPECT_EQ(ob_enable_event_trace(s(), 1), OB_TRACE_NOT_OPEN);
    EXPECT_EQ(ob_disable_event_trace(s(), 1), OB_TRACE_NOT_OPEN);
    EXPECT_EQ(_ob_trace_event(s(), OB_ACT_LINE, OB_ACT_SINGLE, 1ul), OB_TRACE_NOT_OPEN);
    // A file that cannot be created, a timer that is not one of the four: nothing is open after.
    EXPECT_EQ(ob_open_trace(s(), (temp_name("nofolder_") + "\\x.trc").c_str(), OB_TIMER_NONE), OB_TRACE_OPEN_ERROR);
    EXPECT_EQ(ob_open_trace(s(), file.c_str(), 5), OB_TRACE_BAD_ARGUMENTS);
    EXPECT_EQ(s()->trace_record, nullptr);

    ASSERT_EQ(ob_open_trace(s(), file.c_str(), OB_TIMER_NONE), OB_TRACE_OK);
    const std::string other = temp_name("qwtrace_other_");
    EXPECT_EQ(ob_open_trace(s(), other.c_str(), OB_TIMER_CLOCK), OB_TRACE_ALREADY_OPEN);
    EXPECT_EQ(GetFileAttributesA(other.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(ob_dump_trace(s(), file.c_str(), other.c_str()), OB_TRACE_ALREADY_OPEN);
    EXPECT_EQ(ob_end_trace(s()), OB_TRACE_NOT_BEGUN);
    // The first file is still the one written: closing while begun ends the run first.
    ASSERT_EQ(ob_begin_trace(s(), "r"), OB_TRACE_OK);
    ASSERT_EQ(close(), OB_TRACE_OK);
    const std::string image = file_bytes(file);
    EXPECT_EQ(word_at(image, 140), 2u);
    EXPECT_EQ(image.substr(OB_TRACE_HEADER_SIZE), Bytes().u8(9).u8(1).text("r").u8(9).u8(2).b +
                                                      Bytes().u16(qwt::kTestGroupId).u32(0x11223344).text("test.grp").text("qwtest.qwd").b);
}

TEST_F(TraceWriter, DumpOfAClosedFileAndOfOneNeverClosed)
{
    ASSERT_EQ(ob_open_trace(s(), file.c_str(), OB_TIMER_NONE), OB_TRACE_OK);
    ASSERT_EQ(ob_enable_event_trace(s(), 201), OB_TRACE_OK);  // a plain kind here: bit 9
    ASSERT_EQ(ob_enable_event_trace(s(), OB_ACT_ESQL), OB_TRACE_OK);
    ASSERT_EQ(ob_begin_trace(s(), "label"), OB_TRACE_OK);
    _ob_trace_event(s(), OB_ACT_ESQL, OB_ACT_ENTRY, 15ul);
    _ob_trace_event(s(), OB_ACT_OBJECT_CREATE, OB_ACT_EXIT, 0x40B90000ul, 0ul);
    _ob_trace_event(s(), OB_ACT_USER, OB_ACT_SINGLE, 255ul, "note");
    ASSERT_EQ(close(), OB_TRACE_OK);

    const std::string out = temp_name("qwdump_");
    ASSERT_EQ(ob_dump_trace(s(), file.c_str(), out.c_str()), OB_TRACE_OK);
    const uint32_t group_max = word_at(file_bytes(file), 116);
    const std::string expected = "Magic:           QWTRACE\n"
                                 "Version:         INTEL 01 193\n"
                                 "Application Name:payroll\n"
                                 "Time stamp:      OB_TIMER_NONE\n"
                                 "Platform:        WINTEL32\n"
                                 "Group count:     1\n"
                                 "Group max:\t\t" + std::to_string(group_max) + "\n"
                                 "Group table:     211\n"  // 168 and records of 11, 6, 10, 14 and 2 bytes
                                 "Total Time Skew: 0\n"
                                 "Ticks Per Sec:   0\n"
                                 "Num Activities:  5\n"
                                 "\n"
                                 "\nGroup Table:\n\n"
                                 "Group ID:   1   Mod Time: 11223344   Name: test.grp\n"
                                 "\n\n"
                                 "Library Name: qwtest.qwd\n"
                                 "\n\n"
                                 "Begin Entry    " "   00000005 label\n"
                                 "ESQL Entry     " "   0000000F \n"
                                 "Object Create Exit " "   40B90000 00000000 \n"
                                 "User           " "   000000FF note\n"
                                 "Begin Exit     " "   \n";
    EXPECT_EQ(file_bytes(out, true), expected);  // written in text mode

    // The opening header alone, as a session that never closed leaves it: no tables, no records.
    Bytes never;
    never.field("QWTRACE").field("INTEL 01 193").field("app");
    for (int i = 0; i < 6; ++i)
        never.u32(0);
    never.u64(0).u64(0).u32(OB_TIMER_NONE).u32(0);
    for (int i = 0; i < 6; ++i)
        never.u32(0);
    never.u8(7).u8(3).u32(1).text("lost");  // records that no close counted
    {
        std::ofstream f(file, std::ios::binary | std::ios::trunc);
        f << never.b;
    }
    ASSERT_EQ(ob_dump_trace(s(), file.c_str(), out.c_str()), OB_TRACE_OK);
    const std::string dumped = file_bytes(out, true);
    EXPECT_NE(dumped.find("Group table:     0\n"), std::string::npos);
    EXPECT_NE(dumped.find("Time stamp:      OB_TIMER_NONE\n"), std::string::npos);
    EXPECT_EQ(dumped.substr(dumped.find("Num Activities:")), "Num Activities:  0\n\n\nGroup Table:\n\n\n\n\n\n");
    DeleteFileA(out.c_str());

    EXPECT_EQ(ob_dump_trace(s(), (file + ".missing").c_str(), out.c_str()), OB_TRACE_OPEN_ERROR);
}

}  // namespace
}  // namespace tracetest

namespace tracetest {
namespace {

using Builtin = long(QWAPI*)(obthis*, unsigned long);

// Calls a global built-in as the interpreter does and answers its script result: the trace result,
// or -1 when the result is null.
long call(obthis* s, Builtin builtin, std::vector<OT_DATA_NODE> args)
{
    const unsigned long given = static_cast<unsigned long>(args.size());
    args.push_back({0, OT_FLAG_NULL, OT_TYPE_VOID});
    ob_set_curr_rtinst_and_return(s, nullptr);
    ot_set_arglist(s, args.data(), nullptr);
    EXPECT_EQ(builtin(s, given), 1);
    ob_unset_curr_rtinst_and_return(s);
    unsigned short group;
    const OT_RETURN_VAL* r = ot_take_return_val(s, &group);
    EXPECT_NE(r, nullptr);
    if (!r)
        return 0;
    EXPECT_EQ(r->node.type, OB_TRACE_RESULT_TYPE);
    return (r->node.flags & OT_FLAG_NULL) ? -1 : static_cast<long>(r->node.data & 0xFFFF);
}

OT_DATA_NODE text(obthis* s, const std::string& t)
{
    char* p = static_cast<char*>(qwstg_alc(s->storage, t.size() + 1, nullptr));
    memcpy(p, t.c_str(), t.size() + 1);
    return {reinterpret_cast<unsigned long>(p), OT_FLAGS_APART, OT_TYPE_STRING};
}
OT_DATA_NODE number(long v) { return {static_cast<unsigned long>(v), OT_FLAGS_INLINE32, OT_TYPE_LONG}; }
OT_DATA_NODE small(long v) { return {static_cast<unsigned short>(v), OT_FLAGS_INLINE16, OT_TYPE_INT}; }
OT_DATA_NODE null_text() { return {0, static_cast<unsigned short>(OT_FLAGS_APART | OT_FLAG_NULL), OT_TYPE_STRING}; }

TEST_F(TraceWriter, ScriptFunctionsBracketTheRunWithTheSystemRoutine)
{
    EXPECT_EQ(call(s(), FN_EnableEventTrace, {small(201)}), OB_TRACE_NOT_OPEN);
    EXPECT_EQ(call(s(), FN_OpenTrace, {null_text(), small(OB_TIMER_NONE)}), -1);
    // A wrong count opens nothing and says so, as the other trace functions do.
    const std::vector<std::vector<OT_DATA_NODE>> wrong_counts = {
        {}, {text(s(), file)}, {text(s(), file), small(OB_TIMER_NONE), small(0)}};
    for (const auto& args : wrong_counts) {
        EXPECT_EQ(call(s(), FN_OpenTrace, args), OB_TRACE_BAD_ARGUMENTS) << args.size() << " arguments";
        EXPECT_EQ(s()->trace_record, nullptr);
        EXPECT_EQ(GetFileAttributesA(file.c_str()), INVALID_FILE_ATTRIBUTES) << "no trace file";
    }
    ASSERT_EQ(call(s(), FN_OpenTrace, {text(s(), file), small(OB_TIMER_NONE)}), OB_TRACE_OK);
    EXPECT_EQ(call(s(), FN_EnableEventTrace, {small(201)}), OB_TRACE_OK);
    // 201: statements, routines, collections, user, error, create, destroy.
    EXPECT_EQ(*static_cast<unsigned long*>(s()->trace_event_options), 0x5F2u);
    EXPECT_EQ(call(s(), FN_DisableEventTrace, {small(OB_ACT_OBJECT_DESTROY)}), OB_TRACE_OK);
    EXPECT_EQ(call(s(), FN_TraceUserEvent, {number(1), text(s(), "early")}), OB_TRACE_BAD_ARGUMENTS);  // not begun
    EXPECT_EQ(call(s(), FN_BeginTrace, {}), OB_TRACE_BAD_ARGUMENTS);
    ASSERT_EQ(call(s(), FN_BeginTrace, {null_text()}), OB_TRACE_OK);  // a null label is the empty text
    EXPECT_EQ(call(s(), FN_EnableEventTrace, {small(OB_ACT_LINE)}), OB_TRACE_BEGUN);
    EXPECT_EQ(call(s(), FN_TraceUserEvent, {number(7), null_text()}), -1);
    EXPECT_EQ(call(s(), FN_TraceErrorEvent, {number(300), text(s(), "failed")}), OB_TRACE_OK);
    EXPECT_EQ(call(s(), FN_DumpTrace, {text(s(), file), text(s(), file + ".txt")}), OB_TRACE_ALREADY_OPEN);
    EXPECT_EQ(call(s(), FN_CloseTrace, {small(1)}), OB_TRACE_BAD_ARGUMENTS);
    ASSERT_EQ(call(s(), FN_EndTrace, {}), OB_TRACE_OK);
    EXPECT_EQ(call(s(), FN_EndTrace, {}), OB_TRACE_NOT_BEGUN);
    ASSERT_EQ(close(), OB_TRACE_OK);
    EXPECT_EQ(call(s(), FN_EndTrace, {}), OB_TRACE_NOT_OPEN);

    const std::string image = file_bytes(file);
    const uint32_t group_table = word_at(image, 100);
    ASSERT_GT(group_table, static_cast<uint32_t>(OB_TRACE_HEADER_SIZE));
    Bytes records;
    records.u8(9).u8(1).text("");
    records.u8(1).u8(1).u32(0xFFFFFFFF).u32(0xFFFF).u32(0);
    records.u8(8).u8(3).u32(300).text("failed");
    records.u8(1).u8(2).u32(0xFFFFFFFF).u32(0xFFFF).u32(0);
    records.u8(9).u8(2);
    EXPECT_EQ(image.substr(OB_TRACE_HEADER_SIZE, group_table - OB_TRACE_HEADER_SIZE), records.b);
}

TEST_F(TraceWriter, SecuredSessionsOpenAndDumpNothing)
{
    const unsigned long saved = s()->security;
    s()->security = 1;
    EXPECT_EQ(call(s(), FN_OpenTrace, {text(s(), file), small(OB_TIMER_NONE)}), OB_TRACE_SECURED);
    EXPECT_EQ(call(s(), FN_DumpTrace, {text(s(), file), text(s(), file + ".txt")}), OB_TRACE_SECURED);
    s()->security = saved;
    EXPECT_EQ(s()->trace_record, nullptr);
    EXPECT_EQ(GetFileAttributesA(file.c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
}  // namespace tracetest
