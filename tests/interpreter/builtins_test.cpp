// The interpreter's own built-ins and the array-declaration accessors, and the run life cycle.
#include <gtest/gtest.h>

#include <windows.h>

#include <utility>
#include <vector>

#include "tests/interpreter/test_hooks.h"
#include "tests/support/test_instance.h"
#include "tests/support/qwlib/types_model.h"

using namespace qwt;

namespace {

OT_DATA_NODE node(unsigned long data, unsigned short flags, unsigned short type) { return {data, flags, type}; }

// Calls a script built-in with its arguments and hands back its return slot.
template <typename Builtin>
OT_RETURN_VAL call(obthis* s, Builtin builtin, std::initializer_list<OT_DATA_NODE> args)
{
    // The arguments need contiguous, writable nodes that live until the built-in has returned,
    // since ot_set_arglist receives only their address. An initializer_list holds const elements,
    // hence the vector.
    std::vector<OT_DATA_NODE> list(args);
    // The order matters: the return frame is set up first, then the argument list, then the
    // built-in runs. The result is taken only after the frame is unset, and is copied out because
    // ot_take_return_val hands back a pointer.
    ob_set_curr_rtinst_and_return(s, nullptr);
    ot_set_arglist(s, list.empty() ? nullptr : list.data(), nullptr);
    EXPECT_EQ(builtin(s, 0), 1);
    ob_unset_curr_rtinst_and_return(s);
    unsigned short group;
    return *ot_take_return_val(s, &group);
}

TEST(Builtins, RandomNumbers)
{
    TestSession s;
    // The checks hold for any sequence, so the seed makes runs repeatable but no expected value
    // depends on it.
    ot_randomize(s, 17);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(ot_rand(s, 1), 1);
    // A limit below 1 leaves no number to draw, and the result is 0.
    EXPECT_EQ(ot_rand(s, 0), 0);
    EXPECT_EQ(ot_rand(s, -5), 0);
    bool in_range = true;
    // The 200 results are gathered into one flag, so a bad range gives one failure and not one for
    // each draw.
    for (int i = 0; i < 200; ++i) {
        long r = ot_rand(s, 6);
        in_range = in_range && r >= 1 && r <= 6;
    }
    EXPECT_TRUE(in_range);
}

TEST(Builtins, SystemMemoryFillsItsThreeReferenceArguments)
{
    TestSession s;
    // Three long variables reached through reference packs, as by-reference arguments pass them.
    OT_DATA_NODE vars[3] = {{0, OT_FLAGS_INLINE32 | OT_FLAG_NULL, OT_TYPE_LONG},
                            {0, OT_FLAGS_INLINE32 | OT_FLAG_NULL, OT_TYPE_LONG},
                            {0, OT_FLAGS_INLINE32 | OT_FLAG_NULL, OT_TYPE_LONG}};
    OT_REFPAK* packs[3];
    for (int i = 0; i < 3; ++i)
        packs[i] = ot_build_simple_refpak(s, &vars[i], OB_NO_GROUP);
    // The node's data is the address of the pack, not the value, so the built-in writes through
    // the pack into vars.
    auto by_ref = [](void* pack) { return node(reinterpret_cast<unsigned long>(pack), 0x1C80, OT_TYPE_LONG); };
    OT_RETURN_VAL total = call(s, ot_system_memory, {by_ref(packs[0]), by_ref(packs[1]), by_ref(packs[2])});
    // Read after the call and compared with what the call reported: storage that grew in between
    // would make the totals differ. The total appears twice, as the return value and in the first
    // argument.
    qwstg_statistics now;
    qwstg_stat(s.get()->storage, &now);
    EXPECT_EQ(total.node.type, OT_TYPE_LONG);
    EXPECT_EQ(static_cast<long>(total.node.data), now.total_size);
    EXPECT_EQ(static_cast<long>(vars[0].data), now.total_size);
    EXPECT_EQ(static_cast<long>(vars[2].data), now.bytes_free);
    // The variables started as null, so the built-in has to clear the null flag besides storing
    // the number. The packs were built by this test and are freed by it.
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(vars[i].flags & OT_FLAG_NULL);
        ot_free_refpak(s, packs[i]);
    }
    EXPECT_GT(now.bytes_in_use, 0);
}

TEST(Builtins, GarbageCollectionTimeLimit)
{
    TestSession s;
    EXPECT_EQ(call(s, ot_GarbageCollectGetTimeLimit, {}).node.data, 500u);
    // Setting the limit returns the one it replaces, here the initial 500.
    OT_RETURN_VAL previous = call(s, ot_GarbageCollectSetTimeLimit, {node(100, OT_FLAGS_INLINE32, OT_TYPE_LONG)});
    EXPECT_EQ(previous.node.data, 500u);
    EXPECT_EQ(previous.node.type, OT_TYPE_LONG);
    EXPECT_EQ(call(s, ot_GarbageCollectGetTimeLimit, {}).node.data, 100u);
    // A null argument gives a null result and changes nothing: the limit stays at 100, although
    // the null node carries a 7 in its data.
    OT_RETURN_VAL null = call(s, ot_GarbageCollectSetTimeLimit, {node(7, OT_FLAGS_INLINE32 | OT_FLAG_NULL, OT_TYPE_LONG)});
    EXPECT_TRUE(null.node.flags & OT_FLAG_NULL);
    EXPECT_EQ(s.get()->gc_time_limit, 100u);

    // Both collect at once, whatever the time limit: the time of the last collection moves.
    s.get()->gc_last_time = 0;
    EXPECT_EQ(call(s, ot_GarbageCollect, {}).node.type, OT_TYPE_VOID);
    EXPECT_NE(s.get()->gc_last_time, 0u);
    // Zeroed again, or the time left by the first collection would satisfy the check on the
    // second.
    s.get()->gc_last_time = 0;
    rt_garbage_collection_hack();  // the session bound to this thread
    EXPECT_NE(s.get()->gc_last_time, 0u);
}

// The bounds area of a declaration is the declaration read as 32-bit words: word 0 the header
// (dimensions and style, the items' flags), dimension n at words 2n-1 (lower) and 2n (upper).
TEST(Builtins, ArrayDeclarationBoundsArea)
{
    TestSession s;
    // The header 0x00094002 splits into 9 for the items' flags in the upper half, 0x4000 read as
    // style 1, and 2 dimensions. The four bounds all differ, so an accessor that is one word off
    // returns a visibly wrong number.
    const long area[] = {0x00094002, 11, 22, 33, 44};
    EXPECT_EQ(ot_get_arraydef_lower_bound(s, area, 1), 11) << "word 1";
    EXPECT_EQ(ot_get_arraydef_upper_bound(s, area, 1), 22) << "word 2";
    EXPECT_EQ(ot_get_arraydef_lower_bound(s, area, 2), 33) << "word 3";
    EXPECT_EQ(ot_get_arraydef_upper_bound(s, area, 2), 44) << "word 4";
    // The area starts at the header and not behind it. That is why dimension 1 is found at words 1
    // and 2; a pointer already moved past the header would shift every bound by one word.
    EXPECT_EQ(ot_get_arraydef_bounds(s, area), area);
    EXPECT_EQ(ot_get_arraydef_no_dims(s, area), 2);
    EXPECT_EQ(ot_get_arraydef_style(s, area), 1);
    EXPECT_EQ(ot_get_arraydef_varinfo(s, area), 9);
    EXPECT_EQ(ot_get_arraydef_bounds(s, nullptr), nullptr);
    EXPECT_EQ(ot_get_arraydef_lower_bound(s, nullptr, 1), 0);
    // By the 2n rule dimension 0 would land on word 0 and return the header as a bound; the
    // accessor gives 0 instead.
    EXPECT_EQ(ot_get_arraydef_upper_bound(s, area, 0), 0) << "dimensions count from 1";
}

// Native code reaches the accessors through qwcore.dll's exports: the builder's 1 TO 3, 0 TO 4.
TEST(Builtins, ArrayDeclarationAccessorsOfTheShippedRuntime)
{
    TestSession s;
    HMODULE core = LoadLibraryA("qwcore.dll");
    ASSERT_NE(core, nullptr);
    using Bounds = const long*(QWAPI*)(obthis*, const void*);
    using Bound = long(QWAPI*)(obthis*, const long*, unsigned long);
    // GetProcAddress returns a generic function pointer, or null for a name that is not exported.
    // The step through void* allows the cast to the real signature, and the assertion below stops
    // the test before a null is called.
    auto bounds = reinterpret_cast<Bounds>(reinterpret_cast<void*>(GetProcAddress(core, "ot_get_arraydef_bounds")));
    auto lower = reinterpret_cast<Bound>(reinterpret_cast<void*>(GetProcAddress(core, "ot_get_arraydef_lower_bound")));
    auto upper = reinterpret_cast<Bound>(reinterpret_cast<void*>(GetProcAddress(core, "ot_get_arraydef_upper_bound")));
    ASSERT_TRUE(bounds && lower && upper);
    // The same two dimensions pass through the builder and then the exported accessors, so both
    // have to agree on where the words lie.
    const qwlib::Bytes declaration = qwlib::array_definition(0x1C00, {{1, 3}, {0, 4}});
    const long* area = bounds(s, declaration.data());
    EXPECT_EQ(lower(s, area, 1), 1);
    EXPECT_EQ(upper(s, area, 1), 3);
    EXPECT_EQ(lower(s, area, 2), 0);
    EXPECT_EQ(upper(s, area, 2), 4);
    // The header the builder makes for 0x1C00 and two dimensions, written out by hand. Word 1 is
    // 11 and word 4 is 44, so these checks do not depend on the builder.
    const long words[] = {0x1C004002, 11, 22, 33, 44};
    EXPECT_EQ(lower(s, words, 1), 11);
    EXPECT_EQ(upper(s, words, 2), 44);
}

// Definitions as the library files store them, written by the library builder: its bytes (by
// hand) and what the accessors read of them.
TEST(Builtins, ArrayDeclarationsOfTheBuilder)
{
    TestSession s;
    // One declaration from both sides: bounds is the builder's input, stored the exact bytes
    // expected from it, dims and style what the accessors should read back.
    struct Case {
        std::vector<std::pair<int32_t, int32_t>> bounds;
        qwlib::Bytes stored;
        unsigned short dims, style;
    };
    // The words are little-endian: 02 40 09 00 is 0x00094002, and FE FF FF FF is the lower bound
    // -2. Negative bounds are stored as plain two's complement.
    const Case cases[] = {
        {{{1, 3}, {0, 4}},
         {0x02, 0x40, 0x09, 0x00, 1, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0},
         2, 1},
        {{{-2, 1}}, {0x01, 0x40, 0x09, 0x00, 0xFE, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0}, 1, 1},
        {{{0, 4}, {2, 5}, {-1, 1}},
         {0x03, 0x40, 0x09, 0x00, 0, 0, 0, 0, 4, 0, 0, 0, 2, 0, 0, 0, 5, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0},
         3, 1},
        {{}, {0x01, 0x00, 0x09, 0x00, 1, 0, 0, 0, 0, 0, 0, 0}, 1, 0},  // unbounded: a placeholder pair
    };
    for (const Case& c : cases) {
        const qwlib::Bytes declaration = qwlib::array_definition(9, c.bounds);
        SCOPED_TRACE(c.dims);
        EXPECT_EQ(declaration, c.stored);
        EXPECT_EQ(ot_get_arraydef_no_dims(s, declaration.data()), c.dims);
        EXPECT_EQ(ot_get_arraydef_style(s, declaration.data()), c.style);
        EXPECT_EQ(ot_get_arraydef_varinfo(s, declaration.data()), 9);
        const long* bounds = ot_get_arraydef_bounds(s, declaration.data());
        // The loop follows the bounds given to the builder, not the dimension count read back. For
        // the unbounded case it does not run at all: the count reads 1 there, but its pair 1, 0 is
        // only checked as stored bytes.
        for (unsigned long d = 1; d <= c.bounds.size(); ++d) {
            EXPECT_EQ(ot_get_arraydef_lower_bound(s, bounds, d), c.bounds[d - 1].first) << "dimension " << d;
            EXPECT_EQ(ot_get_arraydef_upper_bound(s, bounds, d), c.bounds[d - 1].second) << "dimension " << d;
        }
    }
}

TEST(Builtins, ArrayAccessors)
{
    TestSession s;
    const OB_ARRAY_BOUND bounds = {0, 3};
    // Item flags of 0 are filled in from the type. In the 0x0C3E checked below, 0x3E is 31 << 1,
    // the places value that means none declared; the longs at the end have no such bits in their
    // 0x1C00.
    OB_NARRAY* a = ot_array_create_bounded(s, 4, static_cast<unsigned long>(OT_TYPE_DEC) << 16 | 0xFFFF, 0, 1, &bounds);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->item_flags, 0x0C3E);  // decimals: stored apart, no declared places
    EXPECT_EQ(ot_array_free_data(s, a), 1);
    // The result is 0 and not the previous setting, which was 1.
    EXPECT_EQ(ot_array_set_free_data(s, a, 0), 0);
    // The class id is the upper half of the handle, so the group part, 0xFFFF here, does not show
    // in it.
    EXPECT_EQ(ot_array_class_id(s, a), OT_TYPE_DEC);
    EXPECT_EQ(ot_array_class_hndl(s, a), static_cast<unsigned long>(OT_TYPE_DEC) << 16 | 0xFFFF);
    EXPECT_EQ(ot_array_num_items(s, a), 4u);
    EXPECT_EQ(ot_is_array_unbounded(s, a), 0);
    // The index is flat and counts from 0 over the items. Index 4 is one past the end, and a
    // bounded array answers with null where an unbounded one would grow.
    EXPECT_EQ(ot_array_index(s, a, 0), static_cast<OT_DATA_NODE*>(a->items));
    EXPECT_EQ(ot_array_index(s, a, 4), nullptr);
    OB_NARRAY* longs = ot_array_create_unbounded(s, static_cast<unsigned long>(OT_TYPE_LONG) << 16 | 0xFFFF, 0);
    EXPECT_EQ(longs->item_flags, 0x1C00);
}

TEST(RunLifeCycle, MissingRequiredRowKeepsTheRunFromStarting)
{
    TestSession s;
    // Starts from the hooks in force and drops a single one, so the refusal can only come from
    // that row. The exchange returns the previous set for putting back.
    OB_SESSION_HOOKS rows = ob_session_hooks();
    rows.stop_library_cache = nullptr;
    const OB_SESSION_HOOKS saved = ob_exchange_session_hooks(rows);
    // A started run clears halt, as the next test shows, so a 1 that survives rt_start_run proves
    // that the refusal came before any of the run's state was touched.
    s.get()->halt = 1;
    EXPECT_STREQ(rt_missing_required_hook(), "stop_library_cache");
    EXPECT_EQ(rt_start_run(s), 0);
    EXPECT_EQ(s.get()->library_cache, nullptr) << "no cache that nobody would stop";
    EXPECT_EQ(s.get()->halt, 1) << "nothing of the run was started";
    // The hooks are not tied to this session, so they must be restored before the successful start
    // below and for the tests that follow. The checks above are EXPECTs, which do not leave the
    // function, so this line is reached even when one fails.
    ob_exchange_session_hooks(saved);

    EXPECT_EQ(rt_missing_required_hook(), nullptr);
    EXPECT_EQ(rt_start_run(s), 1);
    EXPECT_EQ(rt_stop_run(s), 1);
}

TEST(RunLifeCycle, StartAndStopReset)
{
    TestSession s;
    // A lambda can become a plain function pointer only if it captures nothing, so the counter is
    // static. It then outlives the test body and needs its reset for a repeated run.
    static int disconnects;
    disconnects = 0;
    RT_HOOKS h = rt_hooks();
    h.disconnect_all = [](obthis*) { ++disconnects; };
    HookScope hooks(h);
    s.get()->halt = 1;
    EXPECT_EQ(rt_start_run(s), 1);
    EXPECT_FALSE(s.get()->halt);
    EXPECT_NE(s.get()->library_cache, nullptr) << "the run's library cache is started";
    // Nonzero count and halt are planted here so that the checks after the stop show rt_stop_run
    // resetting both.
    s.get()->instruction_count = 9;
    s.get()->halt = 1;
    EXPECT_EQ(rt_stop_run(s), 1);
    EXPECT_EQ(s.get()->library_cache, nullptr) << "and stopped with the run";
    EXPECT_EQ(disconnects, 1);
    EXPECT_EQ(s.get()->instruction_count, 0u);
    EXPECT_FALSE(s.get()->halt);
    // On a session that already exists, rt_init hands back the same session.
    EXPECT_EQ(rt_init(s, s.get()->storage), s.get());

    // The application object is held by a counted reference from the session.
    TestInstance application;
    // The handle goes into appl_class and the object into appl_object. The reference is recorded
    // with the address of that field as its slot, and it is a counted one.
    rt_set_class_handle(s, 0x00050001, &application);
    EXPECT_EQ(s.get()->appl_class, 0x00050001u);
    ASSERT_EQ(application.ref_count, 1u);
    EXPECT_EQ(application.counted_count, 1u);
    EXPECT_EQ(application.refs[0].slot, &s.get()->appl_object);
    // Locals are destroyed in reverse order, so application goes before the session. Clearing the
    // field keeps the session's teardown from finding a pointer to an object that is gone.
    s.get()->appl_object = nullptr;
}

}  // namespace
