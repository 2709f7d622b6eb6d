// Machine-code sessions of qwcore.dll end to end: loading the runtime's groups calls their
// registration exports and gives their classes native routine tables, and a call of a system
// routine through the object's invoke reaches what its row names: a stub binding a grid engine
// entry or the rich-text library's, a placeholder, a body. A p-code session gets no tables.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "interpreter/interpreter.h"
#include "objects/instances/local/local.h"
#include "sysclasses/sysclasses.h"
#include "tests/sysclasses/dll_session.h"

namespace {

constexpr unsigned short kGridControl = 16498, kRichText = 16547, kTransaction = 16501;
constexpr long kFail = static_cast<long>(0x80004005L);

typedef void(QWAPI* Probe)(obthis*, unsigned long, const char*);
typedef void(QWAPI* SetProbe)(Probe probe);

std::vector<std::string> g_entries;
unsigned long g_argument_count = 0;
void QWAPI probe(obthis*, unsigned long argument_count, const char* entry)
{
    g_entries.push_back(entry);
    g_argument_count = argument_count;
}

// The stub row of a class's routine, through the module's descriptors.
const SC_STUB_ROW* stub_row(unsigned short code, unsigned short routine)
{
    unsigned long count = 0;
    const SC_ROW_DESCRIPTOR* rows = sc_module_descriptors(qw::sysclasses::SC_MODULE_TYPEDEF, &count);
    for (unsigned long i = 0; i < count; ++i)
        if (rows[i].class_code == code && rows[i].routine == routine)
            return rows[i].stub;
    return nullptr;
}

class MachineCode : public ::testing::Test {
protected:
    void SetUp() override
    {
        session.run_with_runtime_library();
        ASSERT_TRUE(session.open_system_types());
    }
    void TearDown() override
    {
        for (OB_RTINST* o : made)
            ob_destroy_obinst(session, o);
    }

    OB_RTINST* system_object(unsigned short code)
    {
        OB_RTINST* o = nullptr;
        EXPECT_EQ(ob_instantiate_system_object(session, code, &o), 0);
        if (o)
            made.push_back(o);
        return o;
    }

    long invoke(OB_RTINST* o, unsigned short routine, std::vector<OT_DATA_NODE> args, OT_DATA_NODE* out)
    {
        OT_DATA_NODE none{};
        return ob_invoke_static(o, nullptr, routine, static_cast<unsigned long>(args.size()),
                                args.empty() ? &none : args.data(), out);
    }

    sctest::DllSession session{1};
    std::vector<OB_RTINST*> made;
};

TEST_F(MachineCode, LoadingTheSystemTypeGroupRegistersItsModule)
{
    obthis* s = session;
    ASSERT_NE(s->system_group, nullptr);
    ASSERT_GT(s->module_groups->count, 0);
    bool found = false;
    for (long i = 0; i < s->module_groups->count; ++i)
        found |= static_cast<const unsigned short*>(s->module_groups->items)[i] == s->system_group->id;
    EXPECT_TRUE(found);
}

TEST_F(MachineCode, AGridControlRoutineRunsTheGridEnginesEntry)
{
    OB_RTINST* grid = system_object(kGridControl);
    ASSERT_NE(grid, nullptr);
    // RowCount of a control without a grid: the entry's default, no error.
    OT_DATA_NODE out{};
    EXPECT_EQ(invoke(grid, 335, {}, &out), 0);
    EXPECT_EQ(out.data, 0u);
    const SC_STUB_ROW* row = stub_row(kGridControl, 335);
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->entry, "RF_RowCount");
    HMODULE engine = GetModuleHandleA("qwrfeng.dll");
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(reinterpret_cast<void*>(row->cache.load()), reinterpret_cast<void*>(GetProcAddress(engine, "RF_RowCount")));
}

TEST_F(MachineCode, ARichTextRoutineReachesTheLibrarysEntry)
{
    HMODULE rtc = LoadLibraryA("qwrtc90.dll");
    ASSERT_NE(rtc, nullptr);
    auto set_probe = reinterpret_cast<SetProbe>(reinterpret_cast<void*>(GetProcAddress(rtc, "rtc_standin_set_probe")));
    ASSERT_NE(set_probe, nullptr);
    g_entries.clear();
    set_probe(probe);
    OB_RTINST* control = system_object(kRichText);
    ASSERT_NE(control, nullptr);
    OT_DATA_NODE arg{1, OT_FLAGS_INLINE32, OT_TYPE_LONG};
    OT_DATA_NODE out{};
    // The stand-in answers as a missing entry does: 20515 and failure.
    EXPECT_EQ(invoke(control, 50, {arg, arg}, &out), kFail);
    set_probe(nullptr);
    EXPECT_EQ(g_entries, std::vector<std::string>{"rtc_attrPointerGet"});
    EXPECT_EQ(g_argument_count, 2u);
    FreeLibrary(rtc);
}

TEST_F(MachineCode, APlaceholderFailsTheInvoke)
{
    // The transaction's routines 21 and 22 are named functions of the database interface.
    OB_RTINST* o = system_object(kTransaction);
    ASSERT_NE(o, nullptr);
    unsigned long count = 0;
    const SC_ROW_DESCRIPTOR* rows = sc_module_descriptors(qw::sysclasses::SC_MODULE_TYPEDEF, &count);
    for (unsigned long i = 0; i < count; ++i) {
        if (rows[i].class_code != 16480 || rows[i].kind != 'P')
            continue;
        SCOPED_TRACE(rows[i].name);
        OT_DATA_NODE out{};
        EXPECT_EQ(invoke(o, rows[i].routine, {}, &out), kFail);
        break;
    }
}

TEST(PcodeSession, GetsNoNativeTables)
{
    sctest::DllSession session{0};
    ASSERT_TRUE(session.open_system_types());
    EXPECT_EQ(session.get()->module_groups->count, 0);
}

}  // namespace
