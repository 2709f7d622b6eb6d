// Remote procedure calls of a transaction object, against a driver session block whose entry is
// this test's: the capability and numeric-text requests, the parameter records the driver gets
// (type codes, null indicators, output marks, array indicators), the result buffer, output
// parameters written back, and the errors raised before the procedure runs.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <cstring>
#include <string>
#include <vector>

#include "database/dbi/dbi.h"
#include "tests/foundation/child_run.h"
#include "tests/interpreter/test_hooks.h"
#include "tests/support/class_protos.h"
#include "tests/support/test_instance.h"

using namespace qwt;

namespace {

// The runtime's type numbers for prototypes and values, not the codes in Param::type: an L (2)
// argument reaches the driver as 5, and an S (6) as 2.
enum : unsigned short { L = 2, DEC = 5, S = 6, BLOB = 11 };

// The parameter record as the driver reads it (offsets of the database interface).
struct Param {
    void* value;
    long indicator, length, precision, type;
    unsigned char r20[20];
    unsigned short output, array, r44, numeric_text;
    void* out_record;
    long count;
    unsigned char r56[4];
    void* indicators;
    void* lengths;
    unsigned char r68[12];
};
// With 4-byte pointers and longs the fields add up to 4 + 16 + 20 + 8 + 4 + 4 + 4 + 8 + 12 = 80,
// so the r fields stand at the offsets in their names. Adding or resizing a field shifts those
// after it and the driver reads the wrong ones.
static_assert(sizeof(Param) == 80, "parameter record");

// What the test's driver answers and what it saw.
struct Driver {
    unsigned short caps[12] = {1, 1, 0, 0, 1, 0, 0, 0, 0, 0, 4, 4};  // arrays, indicators (width 4), blobs
    bool rpc = true;
    int calls = 0;
    std::string procedure;
    std::vector<Param> params;
    // A recorded Param points into an inner vector here, so both lists are cleared together.
    // Growth of the outer vector moves the inner ones without moving their buffers, which keeps
    // earlier pointers good.
    std::vector<std::vector<unsigned char>> copies;  // the array values the recorded params point at
    std::vector<std::vector<long>> indicators;
    long result_kind = 0, result_size = 0;
} g_driver;

// Dispatches on the request number: 249 hands out the capabilities, 248 is the procedure call
// itself. Results go back through the session block and the buffers it points to.
void QWAPI driver_entry(DBI_SESSION* s)
{
    switch (s->request) {
    case 249:
        std::memcpy(reinterpret_cast<void*>(s->arg_ptr), g_driver.caps, sizeof g_driver.caps);
        // An answer of 0 makes the runtime refuse the call, the "driver without procedures" case.
        s->answer = g_driver.rpc ? 1 : 0;
        break;
    case 250:
        s->answer = 0;
        break;
    case 248: {
        // Counted before anything is read, so a count of 0 proves that the request never arrived.
        ++g_driver.calls;
        g_driver.procedure = reinterpret_cast<const char*>(s->arg_4);
        auto* list = reinterpret_cast<shlist*>(s->arg_ptr);
        g_driver.params.clear();
        g_driver.copies.clear();
        g_driver.indicators.clear();
        for (shlist_node* n = list->first; n; n = n->next) {
            auto* p = static_cast<Param*>(n->data);
            // The call frees an array's value buffer when it returns: the driver keeps the values.
            Param seen = *p;
            // The buffer holds count items of length bytes each, so three 4-byte longs are copied
            // as 12 bytes. Scalars keep the original pointer, which is not to be read after the
            // call.
            if (p->array && p->value && p->count > 0 && p->length > 0) {
                const auto* bytes = static_cast<const unsigned char*>(p->value);
                g_driver.copies.emplace_back(bytes, bytes + p->count * p->length);
                seen.value = g_driver.copies.back().data();
            }
            g_driver.params.push_back(seen);
            std::vector<long> ind;
            for (long i = 0; p->indicators && i < p->count; ++i)
                ind.push_back(static_cast<long*>(p->indicators)[i]);
            // Pushed even when empty, so that indicators[i] belongs to params[i].
            g_driver.indicators.push_back(ind);
            // Code 2 is text; the 5 bytes are "back" with its terminator, so a shorter buffer is
            // left alone.
            if (p->output && p->type == 2 && p->length >= 5)
                std::memcpy(p->value, "back", 5);
        }
        // Word 0 of the result block is the buffer's address, word 2 its size and word 4 the kind
        // of value wanted. Without a block the recorded kind and size remain those of an earlier
        // call.
        if (auto* block = reinterpret_cast<unsigned long*>(s->arg_5)) {
            g_driver.result_kind = static_cast<long>(block[4]);
            g_driver.result_size = static_cast<long>(block[2]);
            if (g_driver.result_kind == 5)
                *reinterpret_cast<long*>(block[0]) = 77;
            else if (g_driver.result_kind == 2)
                std::strcpy(reinterpret_cast<char*>(block[0]), "from the procedure");
        }
        s->status = 0;
        break;
    }
    default:
        break;
    }
}

// The resolve hook reads this at each call, so a test can disconnect between calls by setting it
// to null, without exchanging the hooks again.
DBI_SESSION* g_connection = nullptr;
int g_status_stored = 0;

// Sets up a class with four remote procedures and routes its transaction object to driver_entry
// through two replaced hooks. Tests call run and then inspect g_driver, the return value and the
// raised errors.
class RemoteCalls : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The driver is a global, so capabilities changed or calls counted by an earlier test
        // would otherwise carry over.
        g_driver = Driver();
        g_status_stored = 0;
        std::memset(&dbi, 0, sizeof dbi);
        dbi.entry = reinterpret_cast<void*>(&driver_entry);
        dbi.storage = s()->storage;
        g_connection = &dbi;
        // Starts from the hooks in force so that only two rows differ; the exchange returns the
        // previous set, which TearDown puts back.
        RT_SQL_HOOKS rows = rt_sql_hooks();
        rows.rtdb_transaction_resolve = [](obthis*, RTDB_OBJECT, long) { return g_connection; };
        rows.rtdb_set_status = [](obthis*, RTDB_OBJECT, DBI_SESSION*) { ++g_status_stored; };
        saved = rt_exchange_sql_hooks(rows);
        unsigned long st = 0;
        cls = ob_type_declare_class(s(), session.group(), "n_tran", 2, OB_SLOT_CLASS, OB_NO_CLASS, OB_NO_CLASS, 0,
                                    &st);
        ASSERT_EQ(st, 0u);
        // The order must match the kInOut to kBlob enumeration, whose values are passed as the
        // vid. Pass mode 1 in {S, 1} makes that parameter by-reference, and the true in proc_longs
        // declares an array.
        give_protos(s(), session.group(), cls,
                    {rpc("proc_in_out", {{L}, {S, 1}}, L, "dbo.proc_in_out"), rpc("proc_decimal", {{DEC}}, S),
                     rpc("proc_longs", {{L, 0, true}}, 0), rpc("proc_blob", {{BLOB}}, 0)});
    }
    void TearDown() override { rt_exchange_sql_hooks(saved); }
    static ProtoSpec rpc(const char* name, std::vector<ArgSpec> args, unsigned short ret, const char* alias = "")
    {
        return {name, std::move(args), ret, false, OB_IMPL_RPC, 0, 0xFFFF, 0xFFFF, "", alias};
    }
    obthis* s() { return session.get(); }
    long run(unsigned short vid, std::vector<OT_DATA_NODE> args)
    {
        s()->call_depth = 1;
        // The class number takes the high 16 bits and the group the low 16: class 0x4001 in group
        // 0x0012 would give 0x40010012.
        const unsigned long handle = (static_cast<unsigned long>(cls) << 16) | kTestGroupId;
        const long r = rtRoutineExec(s(), handle, &transaction, RT_BY_CLASS_AND_INSTANCE, 0, args.data(),
                                     static_cast<unsigned long>(args.size()), vid, 0, 1);
        s()->call_depth = 0;
        return r;
    }
    OB_NARRAY* longs(unsigned short dimensions)
    {
        // The second dimension has the single index 1, so one- and two-dimensional arrays both
        // hold three items and differ only in their dimension count.
        const OB_ARRAY_BOUND bounds[2] = {{1, 3}, {1, 1}};
        OB_NARRAY* a = ot_array_create_bounded(s(), 3, static_cast<unsigned long>(L) << 16 | OB_NO_GROUP,
                                               OT_FLAGS_INLINE32, dimensions, bounds);
        // Items are 10, 20 and 30. The comparison adds bit 0 to the flags of the second one, which
        // marks it null although its data is still 20.
        for (unsigned long i = 0; i < 3; ++i)
            *ot_array_index(s(), a, i) = {10 * (i + 1), static_cast<unsigned short>(OT_FLAGS_INLINE32 | (i == 1)),
                                          L};
        return a;
    }

    // Members are destroyed in reverse order, so the session goes while the recorder still exists,
    // and raised goes before the session.
    Recorder recorder;
    TestSession session;
    RaisedErrors raised;
    RT_SQL_HOOKS saved = {};
    DBI_SESSION dbi;
    TestInstance transaction;
    unsigned short cls = OB_NO_CLASS;
};

enum : unsigned short { kInOut, kDecimal, kLongs, kBlob };

TEST_F(RemoteCalls, ParametersResultAndOutputs)
{
    char text[] = "in";
    OT_DATA_NODE variable = {reinterpret_cast<unsigned long>(ob_dup_string(s(), text)), OT_FLAGS_APART, S};
    // A by-reference parameter refuses a plain value; the pack carries the variable's address,
    // which lets the output text reach it.
    OT_DATA_NODE by_ref = {reinterpret_cast<unsigned long>(ot_build_simple_refpak(s(), &variable, OB_NO_GROUP)),
                           OT_PASS_BYREF, S};
    ASSERT_EQ(run(kInOut, {{9, OT_FLAGS_INLINE32, L}, by_ref}), RT_RAN);
    EXPECT_EQ(g_driver.procedure, "dbo.proc_in_out") << "the external name";
    ASSERT_EQ(g_driver.params.size(), 2u);
    EXPECT_EQ(g_driver.params[0].type, 5);
    EXPECT_EQ(g_driver.params[0].output, 0);
    EXPECT_EQ(g_driver.params[1].type, 2);
    EXPECT_EQ(g_driver.params[1].output, 1);
    EXPECT_EQ(g_driver.params[1].length, 32767) << "room for the procedure's text";
    EXPECT_EQ(g_driver.result_kind, 5);
    EXPECT_EQ(rtReturnValGet(s())->data, 77u);
    EXPECT_STREQ(static_cast<const char*>(ot_node_ptr(&variable)), "back") << "the output parameter";
    // Counted over the whole test, so this holds only before the second call.
    EXPECT_EQ(g_status_stored, 1);

    // A null decimal goes as a numeric text with the null indicator; a string result comes from
    // the 32767-byte buffer.
    ASSERT_EQ(run(kDecimal, {{0, OT_FLAGS_NULL_APART, DEC}}), RT_RAN);
    ASSERT_EQ(g_driver.params.size(), 1u);
    EXPECT_EQ(g_driver.params[0].type, 2);
    EXPECT_EQ(g_driver.params[0].indicator, -1);
    EXPECT_EQ(g_driver.params[0].length, 44);
    EXPECT_EQ(g_driver.params[0].numeric_text, 1);
    EXPECT_EQ(g_driver.result_size, 32767);
    EXPECT_STREQ(static_cast<const char*>(ot_node_ptr(rtReturnValGet(s()))), "from the procedure");

    // Three longs with a null second one: an indicator array of 4-byte entries.
    OT_DATA_NODE array = {reinterpret_cast<unsigned long>(longs(1)), OT_FLAGS_ARRAY | OT_PASS_READONLY, L};
    ASSERT_EQ(run(kLongs, {array}), RT_RAN);
    ASSERT_EQ(g_driver.params.size(), 1u);
    EXPECT_EQ(g_driver.params[0].array, 1);
    EXPECT_EQ(g_driver.params[0].count, 3);
    EXPECT_EQ(g_driver.params[0].length, 4);
    EXPECT_THAT(g_driver.indicators[0], ::testing::ElementsAre(0, -1, 0));
    // Read from the driver's copy: item 2 occupies bytes 8 to 11 of the 12 kept.
    EXPECT_EQ(static_cast<long*>(g_driver.params[0].value)[2], 30);
}

// With freed storage filled at once, values read after the call from its freed buffers are the fill.
TEST(RemoteCallsUnderTheHeapFill, ParametersResultAndOutputs)
{
    // The test is found by its name in this string, so renaming the fixture or the test must be
    // repeated here.
    EXPECT_EQ(qw_test::run_child("QW_HEAP_FILL", "1", "RemoteCalls.ParametersResultAndOutputs"), 0u);
}

TEST_F(RemoteCalls, RefusalsBeforeTheProcedureRuns)
{
    OT_DATA_NODE two_dimensions = {reinterpret_cast<unsigned long>(longs(2)), OT_FLAGS_ARRAY | OT_PASS_READONLY,
                                   L};
    // Read-only arguments stay the caller's, which is why this one array can serve three cases.
    OT_DATA_NODE one_dimension = {reinterpret_cast<unsigned long>(longs(1)), OT_FLAGS_ARRAY | OT_PASS_READONLY, L};
    void* empty = ob_alloc_counted_block(s(), 0, nullptr);
    OT_DATA_NODE empty_blob = {reinterpret_cast<unsigned long>(empty), OT_FLAGS_APART | OT_PASS_READONLY, BLOB};
    const struct {
        const char* what;
        unsigned short vid;
        OT_DATA_NODE arg;
        bool connected, rpc, arrays;
        // The number as take_number gives it; those written as differences are less 24999, so
        // 25708 is expected as 709.
        long error;
    } cases[] = {
        {"not connected", kLongs, one_dimension, false, true, true, 25708 - 24999},
        {"a driver without procedures", kLongs, one_dimension, true, false, true, 25006 - 24999},
        {"a driver without arrays", kLongs, one_dimension, true, true, false, 25007 - 24999},
        {"two dimensions", kLongs, two_dimensions, true, true, true, 10},
        {"an empty blob", kBlob, empty_blob, true, true, true, 25008 - 24999},
    };
    for (const auto& c : cases) {
        // All three switches are set anew for every case, so each refusal has one cause and none
        // is left from the case before.
        g_connection = c.connected ? &dbi : nullptr;
        g_driver.rpc = c.rpc;
        g_driver.caps[0] = c.arrays ? 1 : 0;
        EXPECT_EQ(run(c.vid, {c.arg}), RT_FAILED) << c.what;
        EXPECT_EQ(raised.take_number(), c.error) << c.what;
        // The counters are not reset inside the loop, so a call let through by one case also fails
        // the cases after it.
        EXPECT_EQ(g_driver.calls, 0) << c.what;
        EXPECT_EQ(g_status_stored, 0) << c.what;
    }
}

}  // namespace
