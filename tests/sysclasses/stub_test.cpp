// The routine stub template and the module registration, on rows and modules of the test's own:
// binding by library and entry name (the rich-text library's stand-in answers what the test
// sets), the errors of a missing library or entry, the session fields a stub restores, the halt
// rule, the module group of a session that never registered, the module index and the module
// group-id array, and the pin that keeps a bound library loaded after its session ended.
#include <gtest/gtest.h>

#include <windows.h>

#include <set>
#include <thread>
#include <vector>

#include "interpreter/interpreter.h"
#include "sysclasses/sysclasses.h"
#include "tests/interpreter/test_hooks.h"
#include "tests/support/pcode_asm.h"
#include "tests/support/box_answer.h"

namespace {

using qw::sysclasses::sc_module_group;
using qw::sysclasses::sc_register_module;

// The stand-in's test exports.
typedef void(QWAPI* Probe)(obthis*, unsigned long, const char*);
typedef void(QWAPI* SetAnswer)(long enabled, long answer);
typedef void(QWAPI* SetProbe)(Probe probe);

// What the probe saw inside the entry, and what it does there.
struct Seen {
    std::vector<std::string> entries;
    unsigned long argument_count = 0;
    long depth = 0;
    OB_GROUP* current = nullptr;
    OB_GROUP* switch_to = nullptr;  // the entry changes the current group to this
    bool halt = false;              // the entry halts the session
};
Seen g_seen;

void QWAPI probe(obthis* s, unsigned long argument_count, const char* entry)
{
    g_seen.entries.push_back(entry);
    g_seen.argument_count = argument_count;
    g_seen.depth = s->call_depth;
    g_seen.current = s->current_group;
    if (g_seen.switch_to)
        s->current_group = g_seen.switch_to;
    if (g_seen.halt)
        s->halt = 1;
}

int QWAPI answer_box(const char*, const char*, unsigned int) { return IDOK; }

// The stand-in loaded for the test's own calls (the stubs load it again through the session's
// library list, which gives the same module).
class StandIn {
public:
    StandIn() : module_(LoadLibraryA("qwrtc90.dll"))
    {
        if (module_) {
            set_answer_ = reinterpret_cast<SetAnswer>(reinterpret_cast<void*>(GetProcAddress(module_, "rtc_standin_set_answer")));
            set_probe_ = reinterpret_cast<SetProbe>(reinterpret_cast<void*>(GetProcAddress(module_, "rtc_standin_set_probe")));
        }
    }
    ~StandIn()
    {
        if (set_answer_)
            set_answer_(0, 0);
        if (set_probe_)
            set_probe_(nullptr);
        if (module_)
            FreeLibrary(module_);
    }
    bool ready() const { return set_answer_ && set_probe_; }
    // Every entry answers `answer` and calls nothing of qwcore.
    void answer(long answer) const { set_answer_(1, answer); }
    void watch() const { set_probe_(probe); }

private:
    HMODULE module_;
    SetAnswer set_answer_ = nullptr;
    SetProbe set_probe_ = nullptr;
};

// The session lives inside the message-box hook, from before it is made until after it ended.
using BoxHook = qwt::BoxAnswer;

class Stubs : private BoxHook, public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(standin.ready()) << "qwrtc90.dll beside the test";
        g_seen = Seen();
        standin.watch();
        s = session.get();
        // The system type group's module is not registered here: its stubs take the session's
        // system type group (the test group stands in for it) and the current group goes back.
        s->system_group = session.group();
        s->current_group = nullptr;
        s->current_group_id = 0xFFFF;
    }

    StandIn standin;
    qwt::TestSession session;
    obthis* s = nullptr;
    qwt::RaisedErrors errors;
};

SC_STUB_ROW g_no_library{"qwnosuch.dll", "rtcSelectTextLine", {nullptr}};
SC_STUB_ROW g_no_entry{"qwrtc90.dll", "rtcNoSuchEntry", {nullptr}};
SC_STUB_ROW g_line_a{"qwrtc90.dll", "rtcSelectTextLine", {nullptr}};
SC_STUB_ROW g_line_b{"qwrtc90.dll", "rtcSelectTextLine", {nullptr}};
SC_STUB_ROW g_word{"qwrtc90.dll", "rtcSelectTextWord", {nullptr}};
SC_STUB_ROW g_head{"qwrtc90.dll", "rtcShowHeadFoot", {nullptr}};

TEST_F(Stubs, BindingFailuresRaiseAndTryAgain)
{
    standin.answer(1);
    // Errors are recorded by their number as shown: 20514 is 14.
    struct Case {
        OB_NATIVE_ROUTINE stub;
        SC_STUB_ROW* row;
        long error;
        const char* named;
    } cases[] = {{&sc_stub<&g_no_library>, &g_no_library, 14, "qwnosuch.dll"},
                 {&sc_stub<&g_no_entry>, &g_no_entry, 15, "rtcNoSuchEntry"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        for (int call = 0; call < 2; ++call) {
            EXPECT_EQ(c.stub(s, 2), 0);
            ASSERT_EQ(errors.records().size(), 1u);
            EXPECT_NE(errors.records()[0].text.find(c.named), std::string::npos) << errors.records()[0].text;
            EXPECT_EQ(errors.take_number(), c.error);
            EXPECT_EQ(c.row->cache.load(), nullptr);
        }
        EXPECT_TRUE(g_seen.entries.empty());
    }
}

TEST_F(Stubs, AnswersPassThroughAndFieldsComeBack)
{
    OB_GROUP* other = reinterpret_cast<OB_GROUP*>(&g_seen);  // never dereferenced
    const long depth = s->call_depth;
    for (long answer : {1L, 0L, -1L, 7L}) {
        SCOPED_TRACE(answer);
        standin.answer(answer);
        g_seen.switch_to = answer == 7 ? other : nullptr;
        s->status = 99;
        EXPECT_EQ(sc_stub<&g_word>(s, 0x10003), answer);
        // Inside, the system type group was current, one level deeper, the count masked.
        EXPECT_EQ(g_seen.current, session.group());
        EXPECT_EQ(g_seen.depth, depth + 1);
        EXPECT_EQ(g_seen.argument_count, 3u);
        EXPECT_EQ(s->status, 0u);
        EXPECT_EQ(s->current_group, nullptr);
        EXPECT_EQ(s->current_group_id, 0xFFFF);
        EXPECT_EQ(s->call_depth, depth);
    }
    EXPECT_EQ(errors.take_number(), 0);
}

TEST_F(Stubs, EachRowBindsOnItsOwnFirstCall)
{
    standin.answer(1);
    EXPECT_EQ(sc_stub<&g_line_a>(s, 0), 1);
    EXPECT_NE(g_line_a.cache.load(), nullptr);
    EXPECT_EQ(g_line_b.cache.load(), nullptr);
    EXPECT_EQ(sc_stub<&g_line_b>(s, 0), 1);
    EXPECT_EQ(g_line_b.cache.load(), g_line_a.cache.load());
    // Two rows of one entry are two functions.
    EXPECT_NE(reinterpret_cast<void*>(&sc_stub<&g_line_a>), reinterpret_cast<void*>(&sc_stub<&g_line_b>));
    EXPECT_EQ(g_seen.entries, (std::vector<std::string>{"rtcSelectTextLine", "rtcSelectTextLine"}));
}

TEST_F(Stubs, AHaltWhileTheEntryRanAnswersFailure)
{
    standin.answer(1);
    g_seen.halt = true;
    EXPECT_EQ(sc_stub<&g_head>(s, 1), 0);
    EXPECT_EQ(g_seen.entries.size(), 1u);
    s->halt = 0;
}

TEST_F(Stubs, ThePlaceholderRaisesBadFunctionReference)
{
    static const SC_MISSING missing{"fnNotYetThere"};
    session.trace({31});
    EXPECT_EQ(sc_placeholder<&missing>(s, 0), 0);
    EXPECT_EQ(errors.take_number(), 21);  // 20521 as shown
    EXPECT_NE(session.trace_text().find("fnNotYetThere"), std::string::npos);
}

// ---- registration and the module group-id array

class Registration : private BoxHook, public ::testing::Test {
protected:
    qwt::TestSession first, second;
    SC_MODULE module{{-1}, true, nullptr, 0};
    const VTABLE_INFO tables{nullptr, nullptr};
};

const unsigned short* ids(obthis* s) { return static_cast<const unsigned short*>(s->module_groups->items); }

TEST_F(Registration, IndexOncePerProcessIdsPerSession)
{
    const VTABLE_INFO* out = nullptr;
    sc_register_module(first, module, &tables, 0x10021, &out);
    EXPECT_EQ(out, &tables);
    const long index = module.index.load();
    ASSERT_GE(index, 0);
    sc_register_module(first, module, &tables, 0x22, &out);
    sc_register_module(second, module, &tables, 0x33, &out);
    EXPECT_EQ(module.index.load(), index);
    EXPECT_EQ(ids(first.get())[index], 0x22);
    EXPECT_EQ(ids(second.get())[index], 0x33);
    // Elements before the index that no registration stored say "no group", and the array grew
    // to the index plus its step.
    EXPECT_EQ(first.get()->module_groups->count, index + 1);
    EXPECT_GE(first.get()->module_groups->capacity, index + 10);
    for (long i = 0; i < index; ++i)
        EXPECT_EQ(ids(second.get())[i], 0xFFFF) << i;
}

TEST_F(Registration, ASessionThatNeverRegisteredReadsNothingPastItsArray)
{
    SC_MODULE typedefs{{-1}, true, nullptr, 0}, small{{-1}, false, nullptr, 0};
    obthis* s = first.get();
    s->system_group = first.group();
    OB_GROUP* current = reinterpret_cast<OB_GROUP*>(&typedefs);  // never dereferenced
    s->current_group = current;
    EXPECT_EQ(sc_module_group(s, typedefs), first.group());
    EXPECT_EQ(sc_module_group(s, small), current);
    // Registered in another session only: this session's array ends before the index.
    const VTABLE_INFO* out = nullptr;
    sc_register_module(second, typedefs, &tables, 0x44, &out);
    ASSERT_LT(s->module_groups->count, typedefs.index.load() + 1);
    EXPECT_EQ(sc_module_group(s, typedefs), first.group());
}

TEST(RegistrationThreads, EightRootSessionsAtOnceGetOneIndexPerModule)
{
    OS_MESSAGEBOX_HOOK saved = osSetMessageBoxHook(answer_box);
    SC_MODULE modules[3] = {{{-1}, true, nullptr, 0}, {{-1}, false, nullptr, 0}, {{-1}, false, nullptr, 0}};
    const VTABLE_INFO tables{nullptr, nullptr};
    std::vector<std::unique_ptr<qwt::TestSession>> sessions;
    for (int i = 0; i < 8; ++i)
        sessions.push_back(std::make_unique<qwt::TestSession>());
    std::vector<std::thread> threads;
    std::vector<std::vector<long>> seen(8);
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] {
            for (SC_MODULE& m : modules) {
                const VTABLE_INFO* out = nullptr;
                sc_register_module(sessions[i]->get(), m, &tables, static_cast<unsigned long>(i), &out);
                seen[i].push_back(m.index.load());
            }
        });
    for (std::thread& t : threads)
        t.join();
    std::set<long> indexes;
    for (SC_MODULE& m : modules)
        indexes.insert(m.index.load());
    EXPECT_EQ(indexes.size(), 3u);
    for (int i = 0; i < 8; ++i) {
        for (int m = 0; m < 3; ++m) {
            EXPECT_EQ(seen[i][m], modules[m].index.load());
            EXPECT_EQ(ids(sessions[i]->get())[modules[m].index.load()], i);
        }
    }
    sessions.clear();
    osSetMessageBoxHook(saved);
}

// ---- the pin

SC_STUB_ROW g_pinned{"qwrtc90.dll", "rtcShowHeadFoot", {nullptr}};

TEST(StubPin, TheBoundLibraryOutlivesTheSessionThatOpenedIt)
{
    OS_MESSAGEBOX_HOOK saved = osSetMessageBoxHook(answer_box);
    {
        StandIn standin;  // loaded here once more, so that the answer can be set
        standin.answer(5);
        {
            qwt::TestSession a;
            EXPECT_EQ(sc_stub<&g_pinned>(a, 0), 5);
            ot_close_dll_libraries(a);
        }
        qwt::TestSession b;
        EXPECT_EQ(sc_stub<&g_pinned>(b, 0), 5);
    }
    // Every load the test and the sessions made is given back: the pin alone keeps it.
    EXPECT_NE(GetModuleHandleA("qwrtc90.dll"), nullptr);
    osSetMessageBoxHook(saved);
}

}  // namespace
