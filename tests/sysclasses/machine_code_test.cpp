// Machine-code sessions of qwcore.dll end to end: loading the runtime's groups calls their
// registration exports and gives their classes native routine tables, and a call of a system
// routine through the object's invoke reaches what its row names: a stub binding a grid engine
// entry or the rich-text library's, a placeholder, a body. A p-code session gets no tables.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "interpreter/interpreter.h"
#include "objects/instances/local/local.h"
#include "sysclasses/sysclasses.h"
#include "tests/sysclasses/dll_session.h"
#include "tests/support/qwlib/assembler.h"
#include "windows/windowlayer.h"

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
        held_.clear();
    }

    OB_RTINST* system_object(unsigned short code)
    {
        OB_RTINST* o = nullptr;
        EXPECT_EQ(ob_instantiate_system_object(session, code, &o), 0);
        if (o) {
            made.push_back(o);
            hold(o);
        }
        return o;
    }

    long invoke(OB_RTINST* o, unsigned short routine, std::vector<OT_DATA_NODE> args, OT_DATA_NODE* out)
    {
        OT_DATA_NODE none{};
        return ob_invoke_static(o, nullptr, routine, static_cast<unsigned long>(args.size()),
                                args.empty() ? &none : args.data(), out);
    }

    // A call or destroy that ends at call depth 0 collects, and a collection takes an object
    // nothing refers to: a slot of the fixture refers to it until its destroy.
    void hold(OB_RTINST* o)
    {
        held_.push_back(std::make_unique<void*>(o));
        ob_insert_instance_ref(session, o, held_.back().get());
    }

    sctest::DllSession session{1};
    std::vector<OB_RTINST*> made;

private:
    std::vector<std::unique_ptr<void*>> held_;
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

TEST_F(MachineCode, ACallFromPcodeRunsTheGridEnginesEntry)
{
    // Builder-made p-code of a script calls RowCount of a grid control object through the dot
    // call: the call goes through the class's native table to the stub, as from machine code.
    obthis* s = session;
    OB_RTINST* grid = system_object(kGridControl);
    ASSERT_NE(grid, nullptr);
    OB_GROUP* g = ob_loader_find_group(s, sctest::runtime_library(), "__qw_default_application.apl", 0, 0);
    ASSERT_NE(g, nullptr);
    // The call's descriptor in the calling group's pool: routine 335, any class, its name.
    const char name[] = "rowcount";
    const unsigned long name_index = ob_set_const(s, g, name, OB_MAP_STRING, 1, sizeof name);
    unsigned char record[8];
    const unsigned short routine = 335, any_class = OB_NO_CLASS;
    memcpy(record, &routine, 2);
    memcpy(record + 2, &any_class, 2);
    memcpy(record + 4, &name_index, 4);
    const unsigned long d = ob_set_const(s, g, record, OB_MAP_ROUTINE_NAMED_ID, 1, sizeof record);
    const std::string listing = "SM_PUSH_CONST_REF " + std::to_string(reinterpret_cast<unsigned long>(grid)) +
                                "L\n SM_DOTFUNCCALL " + std::to_string(d & 0xFFFF) + " " + std::to_string(d >> 16) +
                                " 0 0\n SM_POP_N_TIMES 1\n SM_RETURN 1 0";
    qwlib::Assembled code = qwlib::assemble(listing, [](const std::string&, const std::string&) -> uint32_t {
        throw std::invalid_argument("no pool constants here");
    });
    OB_PCODE_BLK block{};
    block.code_length = static_cast<unsigned short>(code.code.size() * 2);
    block.stack_depth = code.stack_depth;
    block.code = code.code.data();
    block.work_code_length = block.code_length;
    OB_GROUP* const saved = s->current_group;
    const unsigned short saved_id = s->current_group_id;
    s->current_group = g;
    s->current_group_id = g->id;
    ob_set_curr_rtinst_and_return(s, nullptr);
    const unsigned long answer = rt_execute_pcode(s, nullptr, &block);
    ob_unset_curr_rtinst_and_return(s);
    s->current_group = saved;
    s->current_group_id = saved_id;
    EXPECT_EQ(answer, RT_EXEC_OK);
    unsigned short group_id = 0;
    OT_RETURN_VAL* result = ot_take_return_val(s, &group_id);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->node.data, 0u) << "the no-grid default";
    const SC_STUB_ROW* row = stub_row(kGridControl, 335);
    ASSERT_NE(row, nullptr);
    HMODULE engine = GetModuleHandleA("qwrfeng.dll");
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(reinterpret_cast<void*>(row->cache.load()), reinterpret_cast<void*>(GetProcAddress(engine, "RF_RowCount")));
}

// The entry an instance's class table holds for a routine is the one the group's registration
// export hands out for that class and routine; nothing past the table.
TEST_F(MachineCode, AFunctionsVtableEntryIsItsClassTablesRow)
{
    OB_RTINST* grid = system_object(kGridControl);
    ASSERT_NE(grid, nullptr);
    const VTABLE_INFO* info = nullptr;
    getVtableInfo__typedef(session, 7, &info);
    ASSERT_NE(info, nullptr);
    const VTABLE_INFO_CLASS* entry = nullptr;
    for (unsigned i = 0; i < 177 && !entry; ++i)
        if (info->classes[i].class_code == kGridControl)
            entry = &info->classes[i];
    ASSERT_NE(entry, nullptr);
    void* handed_out = nullptr;
    for (unsigned long r = entry->first; r < entry->end; ++r) {
        VTABLE_INFO_ENTRY row;
        memcpy(&row, &info->rows[r], sizeof row);
        if (row.routine == 335)
            handed_out = reinterpret_cast<void*>(row.implementation);
    }
    ASSERT_NE(handed_out, nullptr);
    EXPECT_EQ(ob_get_func_vtable_entry(grid, 335), handed_out) << "RowCount";
    OB_RUNTIME_CLASS* cls = nullptr;
    ASSERT_EQ(grid->getClassRef(&cls), 0);
    EXPECT_EQ(ob_get_func_vtable_entry(grid, cls->native_slots), nullptr) << "past the table";
    EXPECT_EQ(ob_get_func_vtable_entry(nullptr, 335), nullptr);
}

// A routine whose slot of the class table holds no entry: a function fails with a null value, an
// event succeeds with a null value of its return type, as an event without a script does (the
// system class's event declares none: a null of type any).
TEST_F(MachineCode, AMissingEntryFailsAFunctionAndAnswersANullEventValue)
{
    constexpr unsigned short kRowCount = 335, kGetFocusEvent = 60;
    OB_RTINST* grid = system_object(kGridControl);
    ASSERT_NE(grid, nullptr);
    OB_RUNTIME_CLASS* cls = nullptr;
    ASSERT_EQ(grid->getClassRef(&cls), 0);
    ASSERT_NE(cls->native_table, nullptr);
    ASSERT_GT(cls->native_slots, kRowCount);
    void** const own = cls->native_table;
    std::vector<void*> table(own, own + cls->native_slots);
    table[kRowCount] = nullptr;
    table[kGetFocusEvent] = nullptr;
    cls->native_table = table.data();
    OT_DATA_NODE out{1, OT_FLAGS_INLINE32, OT_TYPE_LONG};
    EXPECT_EQ(invoke(grid, kRowCount, {}, &out), kFail) << "a function without its entry did not run";
    EXPECT_TRUE(out.flags & OT_FLAG_NULL);
    out = {1, OT_FLAGS_INLINE32, OT_TYPE_STRING};
    EXPECT_EQ(invoke(grid, kGetFocusEvent, {}, &out), 0);
    EXPECT_TRUE(out.flags & OT_FLAG_NULL);
    EXPECT_EQ(out.type, OT_TYPE_ANY);
    cls->native_table = own;
}

TEST_F(MachineCode, AChildGridRoutineReachesTheGridBeneathIt)
{
    // A child grid object (as GetChild makes one) has no window of its own: its routines reach the
    // grid instance it stands over, here a data store's grid given three rows.
    obthis* s = session;
    ASSERT_NE(FN_Init(s, s->storage, GetModuleHandleA(nullptr), 0), nullptr);
    constexpr unsigned short kDataStore = 16499, kChildGrid = 16516;
    constexpr unsigned short kStoreCreate = 90, kStoreInsertRow = 181, kChildRowCount = 138;
    const char syntax[] = "release 9;\ndetail(height=20)\ntable(column=(type=long name=id))\n";
    OB_RTINST* store = nullptr;
    ASSERT_EQ(ob_instantiate_system_object(s, kDataStore, &store), 0);
    ASSERT_NE(store, nullptr);
    hold(store);
    OT_DATA_NODE out{};
    invoke(store, kStoreCreate, {{reinterpret_cast<unsigned long>(syntax), OT_FLAGS_APART | OT_FLAG_BORROWED, OT_TYPE_STRING}},
           &out);
    EXPECT_EQ(static_cast<short>(out.data), 1);
    for (long row = 1; row <= 3; ++row) {
        invoke(store, kStoreInsertRow, {{0, OT_FLAGS_INLINE32, OT_TYPE_LONG}}, &out);
        EXPECT_EQ(static_cast<long>(out.data), row);
    }
    void* grid = ob_get_underlying_object(s, store);
    ASSERT_NE(grid, nullptr);

    OB_RTINST* child = system_object(kChildGrid);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(FN_RFGetHandle(s, child), nullptr);
    ob_set_underlying_object(s, child, grid);
    EXPECT_EQ(invoke(child, kChildRowCount, {}, &out), 0);
    EXPECT_EQ(static_cast<long>(out.data), 3);
    const SC_STUB_ROW* row = stub_row(kChildGrid, kChildRowCount);
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->entry, "RF_RowCount");

    // Once the grid is gone, the child finds nothing: the no-grid default.
    ob_destroy_obinst(s, store);
    EXPECT_EQ(invoke(child, kChildRowCount, {}, &out), 0);
    EXPECT_EQ(out.data, 0u);
    ob_set_underlying_object(s, child, nullptr);
    FN_Uninit(s);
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

typedef void(QWAPI* SetAnswer)(long enabled, long answer);

void QWAPI halting_probe(obthis* s, unsigned long, const char* entry)
{
    g_entries.push_back(entry);
    s->halt = 1;
}

TEST_F(MachineCode, AnEntryThatRanWhileTheRunWasHaltedFailsTheInvoke)
{
    // The entry answers 1 but the halt flag was set while it ran: the stub answers 0, and the
    // object's invoke E_FAIL.
    HMODULE rtc = LoadLibraryA("qwrtc90.dll");
    ASSERT_NE(rtc, nullptr);
    auto set_probe = reinterpret_cast<SetProbe>(reinterpret_cast<void*>(GetProcAddress(rtc, "rtc_standin_set_probe")));
    auto set_answer = reinterpret_cast<SetAnswer>(reinterpret_cast<void*>(GetProcAddress(rtc, "rtc_standin_set_answer")));
    ASSERT_NE(set_probe, nullptr);
    ASSERT_NE(set_answer, nullptr);
    OB_RTINST* control = system_object(kRichText);
    ASSERT_NE(control, nullptr);
    OT_DATA_NODE arg{1, OT_FLAGS_INLINE32, OT_TYPE_LONG};
    OT_DATA_NODE out{};
    g_entries.clear();
    set_answer(1, 1);
    EXPECT_EQ(invoke(control, 50, {arg, arg}, &out), 0) << "not halted, the entry's 1 runs";
    set_probe(halting_probe);
    EXPECT_EQ(invoke(control, 50, {arg, arg}, &out), kFail);
    set_probe(nullptr);
    set_answer(0, 0);
    session.get()->halt = 0;
    EXPECT_EQ(g_entries, std::vector<std::string>{"rtc_attrPointerGet"}) << "it ran once under the probe";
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

// The session's copy of a shared variable of a group (what the group's scripts read).
OT_DATA_NODE* shared_variable(obthis* s, const OB_GROUP* g, unsigned long index)
{
    OB_GROUP_ENTRY* e = g && g->id < s->group_count ? &s->group_table[g->id] : nullptr;
    OB_LOOKUP* l = e && e->shared_symbols ? e->shared_symbols->lookup : nullptr;
    return l && index < l->used ? reinterpret_cast<OT_DATA_NODE*>(&l->entries[index].data) : nullptr;
}

std::string class_of(OT_DATA_NODE* node)
{
    if (!node || ot_node_is_null(node) || !node->data)
        return "(null)";
    const char* name = nullptr;
    reinterpret_cast<OB_RTINST*>(node->data)->getClassName(&name);
    return name ? name : "";
}

// The default application's object: its constructor makes the five global objects into the
// group's shared variables, its destructor destroys them. A machine-code session runs the bodies
// from the module's native table, a p-code session through the routines' prototypes, which leave
// the caller's group current (none here).
class DefaultApplication : public ::testing::TestWithParam<long> {};

TEST_P(DefaultApplication, ItsConstructorMakesTheGlobalsAndItsDestructorEndsThem)
{
    sctest::DllSession session{GetParam()};
    obthis* s = session;
    session.run_with_runtime_library();
    ASSERT_TRUE(session.open_system_types());
    OB_GROUP* g = ob_loader_find_group(s, sctest::runtime_library(), "__qw_default_application.apl", 0, 0);
    ASSERT_NE(g, nullptr);
    OB_RTINST* app = nullptr;
    ASSERT_EQ(ob_create_local_object(s, g, 0x8007, nullptr, &app), 0);
    ASSERT_NE(app, nullptr);
    OT_DATA_NODE name{};
    ASSERT_GE(app->getField(0, &name), 0);
    ASSERT_EQ(name.type, OT_TYPE_STRING);
    EXPECT_STREQ(static_cast<const char*>(ot_get_valptr(s, &name)), "__qw_default_application");

    const char* expected[] = {"transaction", "dynamicdescriptionarea", "dynamicstagingarea", "error", "message"};
    std::vector<OB_RTINST*> globals;
    for (unsigned long i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        OT_DATA_NODE* v = shared_variable(s, g, i);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(class_of(v), expected[i]);
        globals.push_back(reinterpret_cast<OB_RTINST*>(v->data));
    }
    // Five distinct objects.
    for (size_t i = 0; i < globals.size(); ++i)
        for (size_t j = i + 1; j < globals.size(); ++j)
            EXPECT_NE(globals[i], globals[j]);

    ob_destroy_obinst(s, app);
    for (unsigned long i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(class_of(shared_variable(s, g, i)), "(null)") << "the destructor destroyed it";
    }
}

INSTANTIATE_TEST_SUITE_P(BothKindsOfSession, DefaultApplication, ::testing::Values(0L, 1L),
                         [](const auto& info) { return info.param ? "MachineCode" : "Pcode"; });

TEST(PcodeSession, GetsNoNativeTables)
{
    sctest::DllSession session{0};
    ASSERT_TRUE(session.open_system_types());
    EXPECT_EQ(session.get()->module_groups->count, 0);
    session.run_with_runtime_library();
    OB_RTINST* grid = nullptr;
    ASSERT_EQ(ob_instantiate_system_object(session, kGridControl, &grid), 0);
    EXPECT_EQ(ob_get_func_vtable_entry(grid, 335), nullptr) << "a p-code class has no table";
    ob_destroy_obinst(session, grid);
}

}  // namespace

