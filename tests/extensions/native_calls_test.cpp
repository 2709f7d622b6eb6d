// Native routine calls into the tests' extension library (qwxtest.dll, qwxmin.dll): a class whose
// routines are native (kind 6, naming the library's file) is created, called and destroyed the
// way scripts do it, through the instance's invoke. The library counts what it saw; raised
// errors are caught at the error-exception row.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "objects/instances/local/local.h"
#include "sessions/extensions/ext_session.h"
#include "tests/support/class_protos.h"
#include "tests/support/pcode_asm.h"
#include "tests/support/box_answer.h"

using namespace qwt;

namespace {

// Holds one raised error as plain string copies, so a test can inspect it after the
// RT_ERROR_STRUCT passed to the hook is gone.
struct RaisedError {
    std::string text, extension, object, routine;
};
// Kept at namespace level because record_error is handed no pointer to the fixture. SetUp empties
// it for each test, and tests that expect several errors clear it between calls.
std::vector<RaisedError> g_raised;

// Stands in for the routine that would build an error object. It copies the four texts, turning a
// null pointer into an empty string because std::string must not be built from null. The null
// result means no error object is made. The extension text is read from the field named window.
OB_RTINST* QWAPI record_error(obthis*, RT_ERROR_STRUCT* r, const char*)
{
    g_raised.push_back({r->text ? r->text : "", r->window ? r->window : "", r->object ? r->object : "",
                        r->routine ? r->routine : ""});
    return nullptr;
}

// Indexes into the array that the library's qwxtest_counts fills. SEEN_COUNT comes last and so
// equals the number of counters (5), which sizes the buffer in counts().
enum { SEEN_ATTACH, SEEN_DETACH, SEEN_CREATE, SEEN_DESTROY, SEEN_LIVE, SEEN_COUNT };
// Routine ids are row positions in the table declare() gives to the class. Rows 0 and 1 are the
// constructor and destructor, so the numbering starts at 2 and runs to M_MISBEHAVE = 8. A row
// added or moved there must be matched here, or calls reach a different routine.
enum { M_ADD = 2, M_FAULT_NULL, M_FAULT_RAISE, M_SET_REF, M_SET_READONLY, M_MAKE_OBJECT, M_MISBEHAVE };

constexpr unsigned kNative = OB_IMPL_NATIVE_EXT;

class NativeCalls : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Starts from the current hooks and replaces one entry, so the others keep working. The
        // previous set is kept for TearDown to put back.
        RT_HOOKS hooks = rt_hooks();
        hooks.create_error_exception = [](obthis* s, RT_ERROR_STRUCT* r, const char* c) { return record_error(s, r, c); };
        saved_hooks = rt_exchange_hooks(hooks);
        g_raised.clear();
        s()->gc_time_limit = 0x7FFFFFFF;
    }
    // Instances still held are destroyed first, while the session still has its extension state,
    // because their destructors are native too. The hooks go back last, so an error raised during
    // this clean-up still lands in g_raised.
    void TearDown() override
    {
        for (OB_RTINST*& held : holders) {
            OB_RTINST* instance = held;
            ob_clear_instance_ref_no_del(s(), &held);
            ob_destroy_obinst(s(), instance);
        }
        holders.clear();
        ob_ext_session_destroy(s());
        rt_exchange_hooks(saved_hooks);
    }
    // A class of the library: constructor, destructor and the routines of the library's table.
    unsigned short declare(const char* name, const char* library)
    {
        // Preset to a nonzero value, so the check for 0 passes only if the call really wrote its
        // status.
        unsigned long st = 9;
        const unsigned short id =
            ob_type_declare_class(s(), g(), name, 2, OB_SLOT_CLASS, OB_NO_CLASS, OB_NO_CLASS, 0, &st);
        // EXPECT is used here rather than ASSERT because gtest's fatal assertions need a function
        // returning void, and this one returns the class id.
        EXPECT_EQ(st, 0u);
        EXPECT_EQ(ob_build_instance_image(s(), g(), id), 0);
        const ArgSpec L{OT_TYPE_LONG}, ref_string{OT_TYPE_STRING, 1}, readonly_string{OT_TYPE_STRING, 3};
        // The order of the rows is the contract with the M_ constants: "add" is row 2, "misbehave"
        // row 8. Each row names the library, so one declare() call ties the whole class to a
        // single file.
        give_protos(s(), g(), id,
                    {{"constructor", {}, 0, true, kNative, 0, 0xFFFF, 0xFFFF, library},
                     {"destructor", {}, 0, true, kNative, 0, 0xFFFF, 0xFFFF, library},
                     {"add", {L, L}, OT_TYPE_LONG, false, kNative, 0, 0xFFFF, 0xFFFF, library},
                     {"fault_null", {}, OT_TYPE_LONG, false, kNative, 0, 0xFFFF, 0xFFFF, library},
                     {"fault_raise", {}, OT_TYPE_LONG, false, kNative, 0, 0xFFFF, 0xFFFF, library},
                     {"set_ref", {ref_string}, OT_TYPE_LONG, false, kNative, 0, 0xFFFF, 0xFFFF, library},
                     {"set_readonly", {readonly_string}, OT_TYPE_LONG, false, kNative, 0, 0xFFFF, 0xFFFF, library},
                     {"make_object", {}, OT_TYPE_LONG, false, kNative, 0, 0xFFFF, 0xFFFF, library},
                     {"misbehave", {L}, OT_TYPE_LONG, false, kNative, 0, 0xFFFF, 0xFFFF, library}});
        return id;
    }
    // A failed creation is recorded as a non-fatal failure and gives null, so callers assert on
    // the result before using it. A created instance is kept in holders, and TearDown destroys it
    // unless destroy() did so earlier.
    OB_RTINST* create(unsigned short id)
    {
        OB_RTINST* instance = nullptr;
        EXPECT_EQ(ob_create_local_object(s(), g(), id, nullptr, &instance), 0);
        if (instance) {
            holders.push_back(instance);
            ob_insert_local_inst_ref_dbg(s(), instance, &holders.back(), "test", 1);
        }
        return instance;
    }
    void destroy(OB_RTINST* instance)
    {
        for (auto it = holders.begin(); it != holders.end(); ++it)
            if (*it == instance) {
                ob_clear_instance_ref_no_del(s(), &*it);
                holders.erase(it);
                break;
            }
        ob_destroy_obinst(s(), instance);
    }
    // Calls routine `vid` of the object with the arguments; the long result, or -12345 for none.
    long call(OB_RTINST* o, unsigned short vid, std::vector<OT_DATA_NODE> args = {})
    {
        s()->call_depth = 1;
        // The result starts out flagged null. A call that fails before writing an answer leaves it
        // so, and the caller then sees -12345 instead of a stale number.
        OT_DATA_NODE out = {0, OT_FLAGS_INLINE32 | OT_FLAG_NULL, OT_TYPE_ANY};
        ob_invoke_static(o, nullptr, vid, static_cast<unsigned long>(args.size()), args.empty() ? nullptr : args.data(),
                         &out);
        s()->call_depth = 0;
        // The node stores an unsigned long; the cast brings back the sign, so negative answers
        // compare equal to their signed constants.
        return ot_node_is_null(&out) ? -12345 : static_cast<long>(out.data);
    }
    unsigned short cls_of(OB_RTINST* o)
    {
        unsigned short group_id = 0, class_id = 0;
        ob_get_rtinst_class_id(s(), o, &group_id, &class_id);
        return class_id;
    }
    // Stores the bit pattern of the value: -1 is held as 0xFFFFFFFF in a 32-bit long, and the cast
    // in call() turns it back into -1.
    static OT_DATA_NODE number(long v) { return {static_cast<unsigned long>(v), OT_FLAGS_INLINE32, OT_TYPE_LONG}; }
    // Reads the library's counters without loading it. GetModuleHandleA adds no reference, so
    // looking never keeps the library in memory, which the unload test depends on. If the module
    // or its export is absent, the answer is all zeros, not an error.
    std::vector<long> counts(const char* library)
    {
        std::vector<long> out(SEEN_COUNT);
        HMODULE m = GetModuleHandleA(library);
        auto fn = m ? reinterpret_cast<void(QWAPI*)(long*)>(reinterpret_cast<void*>(GetProcAddress(m, "qwxtest_counts")))
                    : nullptr;
        if (fn)
            fn(out.data());
        return out;
    }
    obthis* s() { return session.get(); }
    OB_GROUP* g() { return session.group(); }

    // Members are destroyed in reverse order of declaration, so the session goes while boxes_ is
    // still alive. Moving this below the session would leave message boxes shown during the
    // session's end unanswered.
    qwt::BoxAnswer boxes_;  // message boxes answered while the fixture lives
    RT_HOOKS saved_hooks = {};
    TestSession session;
    std::vector<OB_RTINST*> holders;
};

TEST_F(NativeCalls, ObjectsOfTwoClassesShareOneLoadedLibraryAndOneAttach)
{
    const unsigned short a = declare("n_alpha", "qwxtest.dll");
    // The same file as for the first class, spelled in capitals. The single attach expected below
    // holds only if library names are matched without regard to case.
    const unsigned short b = declare("n_beta", "QWXTEST.DLL");
    // What the library counted before this session used it (zeros when it is not loaded yet; other
    // tests of this program may have kept it loaded).
    const std::vector<long> earlier = counts("qwxtest.dll");
    OB_RTINST* first = create(a);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(GetModuleHandleA("qwxtest.dll"), nullptr);
    // Taken after the first creation, so the create count below covers just the second and third
    // objects (2). Attach happens during that first creation and is therefore measured against the
    // earlier snapshot instead.
    const std::vector<long> base = counts("qwxtest.dll");
    OB_RTINST* second = create(b);
    OB_RTINST* third = create(a);
    ASSERT_TRUE(second && third);
    std::vector<long> seen = counts("qwxtest.dll");
    EXPECT_EQ(seen[SEEN_CREATE] - base[SEEN_CREATE], 2) << "one native object per instance";
    EXPECT_EQ(seen[SEEN_ATTACH] - earlier[SEEN_ATTACH], 1) << "the session is told once";
    EXPECT_EQ(ob_get_underlying_object(s(), first) != nullptr, true);

    // The constructor run again keeps the native object.
    call(first, 0);
    EXPECT_EQ(counts("qwxtest.dll")[SEEN_CREATE], seen[SEEN_CREATE]);

    EXPECT_EQ(call(first, M_ADD, {number(40), number(2)}), 42);
    destroy(third);
    EXPECT_EQ(counts("qwxtest.dll")[SEEN_DESTROY] - base[SEEN_DESTROY], 1);
    EXPECT_TRUE(g_raised.empty());
    // Ended by hand here so the detach can be counted inside the test. TearDown makes the same
    // call again afterwards.
    ob_ext_session_destroy(s());
    EXPECT_EQ(counts("qwxtest.dll")[SEEN_DETACH] - earlier[SEEN_DETACH], 1) << "told once that the session stops";
}

TEST_F(NativeCalls, ByReferenceWritesThroughAndReadOnlyRefuses)
{
    OB_RTINST* o = create(declare("n_refs", "qwxtest.dll"));
    ASSERT_NE(o, nullptr);
    // The node carries the string's address in an unsigned long, which fits because both are 32
    // bits wide in this build. OT_FLAGS_APART marks data held outside the node, unlike the inline
    // numbers from number().
    OT_DATA_NODE variable = {reinterpret_cast<unsigned long>(ob_dup_string(s(), "before")), OT_FLAGS_APART,
                             OT_TYPE_STRING};
    // The pack refers to the local variable, so variable must outlive the call. The test frees the
    // pack itself at the end.
    OT_REFPAK* pack = ot_build_simple_refpak(s(), &variable, OB_NO_GROUP);
    EXPECT_EQ(call(o, M_SET_REF, {{reinterpret_cast<unsigned long>(pack), OT_PASS_BYREF, OT_TYPE_STRING}}), QWX_OK);
    EXPECT_STREQ(static_cast<const char*>(ot_node_ptr(&variable)), "from native") << "the caller's variable";

    // A by-value argument's data is the call's (it frees it, as for every invoke).
    OT_DATA_NODE fixed = {reinterpret_cast<unsigned long>(ob_dup_string(s(), "fixed")), OT_FLAGS_APART, OT_TYPE_STRING};
    EXPECT_EQ(call(o, M_SET_READONLY, {fixed}), QWX_E_READ_ONLY);
    EXPECT_TRUE(g_raised.empty());
    // Frees whatever string the variable holds now, which is the one written by the native routine
    // and not the "before" it started with. The node named fixed is not freed here, since the call
    // already did that.
    ob_free_value(s(), ot_node_ptr(&variable));
    qwstg_fee(s()->storage, pack);
}

TEST_F(NativeCalls, FaultsAndShortCallsRaise20599AndTheSessionRunsOn)
{
    OB_RTINST* o = create(declare("n_faults", "qwxtest.dll"));
    ASSERT_NE(o, nullptr);
    for (unsigned short vid : {static_cast<unsigned short>(M_FAULT_NULL), static_cast<unsigned short>(M_FAULT_RAISE)}) {
        // Cleared on each pass, so the count of exactly one and index 0 refer to this routine's
        // error and not to the previous one's.
        g_raised.clear();
        call(o, vid);
        ASSERT_EQ(g_raised.size(), 1u) << vid;
        EXPECT_EQ(g_raised[0].text, "Error calling method of a QWNI object");
        EXPECT_EQ(g_raised[0].extension, "qwxtest.dll");
        EXPECT_EQ(g_raised[0].object, "n_faults");
        EXPECT_EQ(g_raised[0].routine, vid == M_FAULT_NULL ? "fault_null" : "fault_raise");
    }
    // Proves that neither fault left the object or the session unusable: the same instance still
    // answers 1 + 2 = 3.
    EXPECT_EQ(call(o, M_ADD, {number(1), number(2)}), 3) << "the session runs on";

    // Machine code's entry with fewer arguments than the routine declares: refused, nothing written.
    g_raised.clear();
    OT_DATA_NODE one = number(1);
    // This entry takes its object and arguments from the session instead of from parameters, so
    // both fields are set by hand and put back right after the call.
    OB_RTINST* const saved_instance = s()->instance;
    const OT_ARGLIST saved_args = s()->args;
    s()->instance = o;
    // Supplies one node where "add" declares two longs.
    s()->args = {&one, nullptr, 0};
    // The class id goes in the high 16 bits and the group id in the low ones: class 5 in group 2
    // would give 0x00050002. The call itself answers 0, so the refusal shows in the raised error.
    EXPECT_EQ(obMtppNormalBody(s(), 0x10001, g(), (static_cast<unsigned long>(cls_of(o)) << 16) | kTestGroupId, 0, M_ADD), 0);
    s()->instance = saved_instance;
    s()->args = saved_args;
    ASSERT_EQ(g_raised.size(), 1u);
    EXPECT_EQ(g_raised[0].text, "Error calling method of a QWNI object");
    // The argument node still holds its 1, so the refused call did not use it as a place for a
    // result.
    EXPECT_EQ(one.data, 1u);
}

TEST_F(NativeCalls, MisbehavingCallsGetTheirFailureAnswers)
{
    OB_RTINST* o = create(declare("n_misbehave", "qwxtest.dll"));
    ASSERT_NE(o, nullptr);
    // Pairs each misuse number with the answer expected from the library's routine. Number 7 is
    // left out because it ends in a raised error and is run on its own below.
    struct Case {
        long what, expected;
        const char* name;
    } const cases[] = {
        {1, QWX_E_NULL_POINTER, "a handle after its frame was popped"},
        {2, 0, "ReleaseString twice"},
        {3, QWX_E_NULL_POINTER, "ReleaseStorage1 of a foreign block"},
        {4, QWX_E_NULL_POINTER, "SetString on a blob handle"},
        {5, 0, "PopLocalFrame past the first frame"},
        {6, 0, "Release without a handed reference"},
        {8, QWX_E_NULL_POINTER, "a value and a class never handed out"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(call(o, M_MISBEHAVE, {number(c.what)}), c.expected) << c.name;
    // Checked once after the whole loop: these misuses are reported through the return value alone
    // and must not raise anything.
    EXPECT_TRUE(g_raised.empty());
    // An indirect field that does not exist reads as null, and the call fails when it returns.
    call(o, M_MISBEHAVE, {number(7)});
    ASSERT_EQ(g_raised.size(), 1u);
    EXPECT_EQ(g_raised[0].text, "Error calling method of a QWNI object");
    EXPECT_EQ(g_raised[0].routine, "misbehave");
    g_raised.clear();
    // A failure noted during one call must not carry over to the next, so a plain 2 + 3 has to
    // give 5 with nothing raised.
    EXPECT_EQ(call(o, M_ADD, {number(2), number(3)}), 5);
    EXPECT_TRUE(g_raised.empty()) << "the next call is not failed";
}

TEST_F(NativeCalls, ObjectsNativeCodeMakesAndStoresNowhereAreCollected)
{
    const unsigned short id = declare("n_maker", "qwxtest.dll");
    OB_RTINST* o = create(id);
    ASSERT_NE(o, nullptr);
    // Read after the maker object exists, so that object is in both readings. An equal count
    // afterwards means the extra object made by the native code was already released when the call
    // returned.
    const long live = s()->group_table[kTestGroupId].live_instances;
    EXPECT_EQ(call(o, M_MAKE_OBJECT), 1);
    EXPECT_EQ(s()->group_table[kTestGroupId].live_instances, live) << "gone with the call's frame";
}

TEST_F(NativeCalls, TheLibraryStaysWhileAGroupUsesItAndGoesWithTheLast)
{
    GroupLoader* loader = ob_session_loader(s());
    ASSERT_NE(loader, nullptr);
    OB_GROUP* groups[2] = {};
    const char* names[2] = {"ext_one", "ext_two"};
    unsigned short classes[2] = {};
    // This test uses a library of its own because other tests may keep qwxtest.dll loaded.
    // Starting unloaded also lets the create count below be compared directly, without an earlier
    // snapshot.
    ASSERT_EQ(GetModuleHandleA("qwxgrp.dll"), nullptr) << "only this test loads it";
    for (int i = 0; i < 2; ++i) {
        groups[i] = ob_create_group_structure(s(), names[i]);
        ASSERT_NE(groups[i], nullptr);
        // The two groups take the ids directly after the test group's, so they do not collide with
        // it or with each other.
        const unsigned short id = static_cast<unsigned short>(kTestGroupId + 1 + i);
        ASSERT_EQ(loader->registerGroup(s(), groups[i], kTestLibrary, (std::string(names[i]) + ".grp").c_str(),
                                        OB_LOCK_NONE, OB_LOAD_FULL, 1, id),
                  0u);
        // The new group is made current while its classes are declared and their objects created,
        // then the former one is restored before the next pass.
        OB_GROUP* const saved = s()->current_group;
        s()->current_group = groups[i];
        // The second group has two classes of the library: both go with it.
        std::vector<const char*> class_names = {"n_grouped"};
        if (i == 1)
            class_names.push_back("n_grouped_too");
        for (const char* name : class_names) {
            unsigned long st = 9;
            classes[i] = ob_type_declare_class(s(), groups[i], name, 2, OB_SLOT_CLASS, OB_NO_CLASS, OB_NO_CLASS, 0, &st);
            ASSERT_EQ(st, 0u);
            ASSERT_EQ(ob_build_instance_image(s(), groups[i], classes[i]), 0);
            give_protos(s(), groups[i], classes[i],
                        {{"constructor", {}, 0, true, kNative, 0, 0xFFFF, 0xFFFF, "qwxgrp.dll"},
                         {"destructor", {}, 0, true, kNative, 0, 0xFFFF, 0xFFFF, "qwxgrp.dll"}});
            OB_RTINST* o = nullptr;
            EXPECT_EQ(ob_create_local_object(s(), groups[i], classes[i], nullptr, &o), 0);
            ASSERT_NE(o, nullptr);
            // No instance is left once the loop ends, so what keeps the library loaded afterwards
            // is the groups' use of it, not living objects.
            ob_destroy_obinst(s(), o);
        }
        s()->current_group = saved;
    }
    // One class in the first group and two in the second, each instantiated once: 1 + 2 = 3.
    EXPECT_EQ(counts("qwxgrp.dll")[SEEN_CREATE], 3);
    ob_remove_group(s(), groups[0]);
    EXPECT_NE(GetModuleHandleA("qwxgrp.dll"), nullptr) << "the second group still uses it";
    ob_remove_group(s(), groups[1]);
    EXPECT_EQ(GetModuleHandleA("qwxgrp.dll"), nullptr) << "unloaded with the last";
}

TEST_F(NativeCalls, GlobalFunctionsGoToTheLibrarysEntry)
{
    unsigned long st = 9;
    const unsigned short id =
        ob_type_declare_class(s(), g(), "twice", 2, OB_SLOT_CLASS, OB_NO_CLASS, OB_NO_CLASS, 0, &st);
    ASSERT_EQ(st, 0u);
    // A function class: its events first (rows 0 and 1), as its ancestor gives them.
    give_protos(s(), g(), id,
                {{"constructor", {}, 0, true},
                 {"destructor", {}, 0, true},
                 {"twice", {ArgSpec{OT_TYPE_LONG}}, OT_TYPE_LONG, false, kNative, 0, 0xFFFF, 0xFFFF, "qwxtest.dll"}});
    OT_DATA_NODE args[] = {number(21)};
    s()->call_depth = 1;
    const long r = rtRoutineExec(s(), (static_cast<unsigned long>(id) << 16) | kTestGroupId, nullptr, RT_BY_CLASS, 0,
                                 args, 1, 2, 0, 1);
    // The function's value is fetched from the session; r only tells whether the routine ran. For
    // the argument 21 the value is 42.
    const rtData* value = rtReturnValGet(s());
    s()->call_depth = 0;
    EXPECT_EQ(r, RT_RAN);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(static_cast<long>(value->data), 42);
    EXPECT_TRUE(g_raised.empty());
}

TEST_F(NativeCalls, ALibraryWithoutNotifyOrCreateEntriesIsNeverToldAndMakesNoObject)
{
    const unsigned short id = declare("n_minimal", "qwxmin.dll");
    OB_RTINST* o = nullptr;
    // The constructor makes no native object: it answers E_FAIL, and the creation with it.
    EXPECT_EQ(ob_create_local_object(s(), g(), id, nullptr, &o), static_cast<long>(0x80004005L));
    EXPECT_EQ(o, nullptr);
    ASSERT_NE(GetModuleHandleA("qwxmin.dll"), nullptr);
    const std::vector<long> seen = counts("qwxmin.dll");
    EXPECT_EQ(seen[SEEN_ATTACH], 0) << "never told of the session";
    EXPECT_EQ(seen[SEEN_CREATE], 0);
    // Some error may be raised by the failed creation, and the test allows that. It rules out only
    // those whose text mentions QWNI, the wording used when a native call goes wrong.
    for (const RaisedError& r : g_raised)
        EXPECT_EQ(r.text.find("QWNI"), std::string::npos) << "no entry called through null: " << r.text;
}

TEST_F(NativeCalls, AMissingLibraryRaises20600WithItsName)
{
    // Declaring the class succeeds although the file does not exist; the failure is expected only
    // when an object is created.
    const unsigned short id = declare("n_nowhere", "qwx_no_such_library.dll");
    OB_RTINST* o = nullptr;
    EXPECT_NE(ob_create_local_object(s(), g(), id, nullptr, &o), 0);
    // Must stop the test when nothing was raised, because the checks below read element 0.
    ASSERT_FALSE(g_raised.empty());
    EXPECT_EQ(g_raised[0].text, "Error loading library containing QWNI object");
    EXPECT_EQ(g_raised[0].extension, "qwx_no_such_library.dll");
}

}  // namespace
