// The generated class bodies, run the way a machine-code session runs them: a system class of the
// runtime's type group gets a native routine table of the test's own, with the body under test at
// its routine and recorders at the routines the body invokes, and the object's invoke calls it.
// The recorders see the routines invoked in order with their arguments; the fields show what was
// written.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "interpreter/interpreter.h"
#include "objects/instances/local/local.h"
#include "sysclasses/sysclasses.h"
#include "tests/interpreter/test_hooks.h"
#include "tests/support/pcode_asm.h"
#include "tests/support/box_answer.h"

namespace {

using namespace qw::sysclasses;

constexpr long kFail = static_cast<long>(0x80004005L);

// One call a recorder saw: its routine and the text or data word of its first argument.
struct Call {
    unsigned routine;
    unsigned long argument_count;
    std::string text;
    unsigned long data;
    unsigned short flags;
};
std::vector<Call> g_calls;
long g_answers[64];           // what recorder r answers (1 by default)
OT_DATA_NODE g_results[64];   // the value it returns with answer 1 (type 0: none)

template <unsigned R>
long QWAPI recorder(obthis* s, unsigned long n)
{
    Call c{R, n, "", 0, 0};
    if (n && s->args.args) {
        const OT_DATA_NODE& a = s->args.args[0];
        c.data = a.data;
        c.flags = a.flags;
        if (a.type == OT_TYPE_STRING && a.data && !(a.flags & OT_FLAG_NULL))
            c.text = reinterpret_cast<const char*>(a.data);
        // A by-reference field: the routine writes through the packet.
        if (R == 21 && (a.flags & OT_PASS_MASK) == 0 && a.type == 0 && a.data)
            ot_assign_ref_ulong(s, reinterpret_cast<OT_REFPAK*>(a.data), 77, 0);
    }
    g_calls.push_back(c);
    if (g_results[R].type) {
        OT_DATA_NODE v = g_results[R];
        if (v.type == OT_TYPE_STRING && v.data)
            v.data = reinterpret_cast<unsigned long>(ob_dup_string(s, reinterpret_cast<const char*>(v.data)));
        ot_set_return_val(s, &v);
    }
    return g_answers[R];
}

SC_MODULE g_module{{-1}, true, nullptr, 0};

template <const SC_BODY* B, long (*Kind)(obthis*, const SC_BODY&)>
long QWAPI body(obthis* s, unsigned long)
{
    return Kind(s, *B);
}

const SC_BODY kForward21{&g_module, 21, 0, 0, 0};
const SC_BODY kForward22{&g_module, 22, 0, 0, 0};
const SC_BODY kClassName26{&g_module, 26, 0, 0, 0};
const SC_BODY kHandle1{&g_module, 21, 0, 1, OT_TYPE_LONG};
const SC_BODY kTwoStep{&g_module, 27, 23, 0, 0};
const SC_BODY kFieldRef2{&g_module, 21, 0, 2, 0};
const SC_BODY kSetUint{&g_module, 0, 0, 2, OT_TYPE_UINT};
const SC_BODY kSetAny{&g_module, 0, 0, 1, OT_TYPE_ANY};
const SC_BODY kGetUint{&g_module, 0, 0, 2, OT_TYPE_UINT};
const SC_BODY kGetAny{&g_module, 0, 0, 1, OT_TYPE_ANY};
const SC_BODY kGetString{&g_module, 0, 0, 1, OT_TYPE_STRING};
const SC_BODY kSetString{&g_module, 0, 0, 1, OT_TYPE_STRING};

class Bodies : private qwt::BoxAnswer, public ::testing::Test {
protected:
    void SetUp() override
    {
        g_calls.clear();
        for (long& a : g_answers)
            a = 1;
        for (OT_DATA_NODE& r : g_results)
            r = {};
        s = session.get();
        ASSERT_NE(GetFullPathNameA("qwcore.dll", MAX_PATH, module, nullptr), 0u);
        if (with_library_list) {
            // The runtime library's own groups name the system classes through the library list,
            // where the runtime library's type groups answer: linked statically, the runtime's
            // own name would be this executable, so the session names the DLL as its runtime.
            s->runtime_library = qwstg_strdup(s->storage, module, s->session_pool);
            const char* names[] = {module};
            ASSERT_EQ(ob_set_liblist(s, names, 1), 1);
            s->mode = OB_MODE_RUNTIME;
        }
        ASSERT_EQ(ob_open_typedef_group(s, module, "_typedef.grp", 0), 1);
        s->machine_code = 1;
    }
    void TearDown() override
    {
        for (OB_RTINST* o : made)
            ob_destroy_obinst(s, o);
        held_.clear();
        for (auto& [cls, table] : tables) {
            cls->native_table = nullptr;
            cls->native_slots = 0;
        }
        s->machine_code = 0;
    }

    // The class's native routine table: these routines, nothing else.
    void give(unsigned short code, std::vector<std::pair<unsigned, OB_NATIVE_ROUTINE>> routines)
    {
        give(ob_get_runtime_class(s, s->system_group, code), std::move(routines));
    }
    OB_RTINST* make(unsigned short code)
    {
        OB_RTINST* o = nullptr;
        EXPECT_EQ(ob_instantiate_system_object(s, code, &o), 0);
        if (o) {
            made.push_back(o);
            // A call or destroy that ends at call depth 0 collects, and a collection takes an
            // object nothing refers to: a slot of the fixture refers to it until its destroy.
            held_.push_back(std::make_unique<void*>(o));
            o->addReference(held_.back().get(), 0, __FILE__, __LINE__);
        }
        return o;
    }
    long invoke(OB_RTINST* o, unsigned routine, std::vector<OT_DATA_NODE> args = {}, OT_DATA_NODE* out = nullptr)
    {
        OT_DATA_NODE none{};
        return ob_invoke_static(o, nullptr, routine, static_cast<unsigned long>(args.size()),
                                args.empty() ? &none : args.data(), out);
    }
    std::vector<unsigned> routines() const
    {
        std::vector<unsigned> out;
        for (const Call& c : g_calls)
            out.push_back(c.routine);
        return out;
    }

    void give(OB_RUNTIME_CLASS* cls, std::vector<std::pair<unsigned, OB_NATIVE_ROUTINE>> routines)
    {
        ASSERT_NE(cls, nullptr);
        auto& table = tables.emplace_back(cls, std::vector<void*>(64, nullptr)).second;
        for (auto& [r, f] : routines)
            table[r] = reinterpret_cast<void*>(f);
        cls->native_table = table.data();
        cls->native_slots = static_cast<unsigned long>(table.size());
    }

    bool with_library_list = false;
    char module[MAX_PATH] = {};
    qwt::TestSession session;
    qwt::RaisedErrors errors;
    obthis* s = nullptr;
    std::vector<OB_RTINST*> made;
    std::vector<std::pair<OB_RUNTIME_CLASS*, std::vector<void*>>> tables;

private:
    std::vector<std::unique_ptr<void*>> held_;
};

TEST_F(Bodies, CreationAndDestructionRunTheirRoutines)
{
    // Creating a data store runs its routine 0, which invokes 21; destroying it 1, which invokes 22.
    give(16499, {{0, &body<&kForward21, sc_body_forward>}, {1, &body<&kForward22, sc_body_forward>},
                 {21, &recorder<21>}, {22, &recorder<22>}});
    OB_RTINST* store = make(16499);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(routines(), (std::vector<unsigned>{21}));
    made.clear();
    ob_destroy_obinst(s, store);
    EXPECT_EQ(routines(), (std::vector<unsigned>{21, 22}));
    EXPECT_EQ(errors.take_number(), 0);
}

TEST_F(Bodies, KindsInvokeTheirRoutinesAndWriteTheirFields)
{
    // 16508: the class name the object answers (a derived class's) goes to 26.
    give(16508, {{0, &body<&kClassName26, sc_body_classname>}, {2, &recorder<2>}, {26, &recorder<26>}});
    g_results[2] = {reinterpret_cast<unsigned long>("w_derived"), OT_FLAGS_APART, OT_TYPE_STRING};
    ASSERT_NE(make(16508), nullptr);
    ASSERT_EQ(routines(), (std::vector<unsigned>{2, 26}));
    EXPECT_EQ(g_calls[1].argument_count, 1u);
    EXPECT_EQ(g_calls[1].text, "w_derived");

    // 16509: what 21 answers goes into field 1, a null answer as null.
    g_calls.clear();
    give(16509, {{0, &body<&kHandle1, sc_body_handle>}, {21, &recorder<21>}});
    g_results[21] = {1234, OT_FLAGS_INLINE32, OT_TYPE_LONG};
    OB_RTINST* storage = make(16509);
    ASSERT_NE(storage, nullptr);
    const OT_DATA_NODE* handle = ob_get_field_data(s, storage, 1);
    EXPECT_EQ(handle->data, 1234u);
    EXPECT_FALSE(ot_node_is_null(handle));
    g_results[21] = {0, OT_FLAGS_INLINE32 | OT_FLAG_NULL, OT_TYPE_LONG};
    EXPECT_EQ(invoke(storage, 0), 0);
    EXPECT_TRUE(ot_node_is_null(ob_get_field_data(s, storage, 1)));

    // 16619: 21 gets field 2 by reference and writes it.
    g_calls.clear();
    g_results[21] = {};
    give(16619, {{0, &body<&kFieldRef2, sc_body_fieldref>}, {21, &recorder<21>}});
    OB_RTINST* timing = make(16619);
    ASSERT_NE(timing, nullptr);
    ASSERT_EQ(routines(), (std::vector<unsigned>{21}));
    EXPECT_EQ(g_calls[0].flags, 0);
    EXPECT_EQ(ob_get_field_data(s, timing, 2)->data, 77u);
    EXPECT_EQ(errors.take_number(), 0);
}

TEST_F(Bodies, AFailedInvokeEndsTheBodyAndIsTraced)
{
    // 16580's destroy: when 27 fails, 23 is skipped.
    give(16580, {{1, &body<&kTwoStep, sc_body_twostep>}, {23, &recorder<23>}, {27, &recorder<27>}});
    OB_RTINST* profile = make(16580);
    ASSERT_NE(profile, nullptr);
    session.trace({31});
    g_answers[27] = 0;
    EXPECT_EQ(invoke(profile, 1), kFail);
    EXPECT_EQ(routines(), (std::vector<unsigned>{27}));
    EXPECT_NE(session.trace_text().find("*** WE HAVE A PROBLEM HERE. Error = 80004005 ***"), std::string::npos)
        << session.trace_text();
    // 20521 (21 as shown) for the failed routine, from the invoke that called it.
    ASSERT_FALSE(errors.records().empty());
    EXPECT_EQ(errors.records()[0].number, 21);
    g_answers[27] = 1;
    EXPECT_EQ(invoke(profile, 1), 0);
    EXPECT_EQ(routines(), (std::vector<unsigned>{27, 27, 23}));
}

TEST_F(Bodies, WithoutACurrentObjectTheStatementIsSkipped)
{
    s->instance = nullptr;
    EXPECT_EQ(sc_body_forward(s, kForward21), 1);
    EXPECT_EQ(errors.take_number(), 2);  // 20502 as shown
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(Bodies, AccessorsKeepTheirValues)
{
    give(16621, {{21, &body<&kSetUint, sc_body_setuint>}, {22, &body<&kSetAny, sc_body_setany>},
                 {23, &body<&kGetUint, sc_body_getuint>}, {24, &body<&kGetAny, sc_body_getany>}});
    OB_RTINST* o = make(16621);
    ASSERT_NE(o, nullptr);
    OT_DATA_NODE out{};

    // A double, a longlong and a decimal read back after the body returned and the stack moved on.
    double half = 2.5;
    long long big = 0x123456789ALL;
    EXPECT_EQ(invoke(o, 22, {{reinterpret_cast<unsigned long>(&half), OT_FLAGS_REAL, OT_TYPE_DOUBLE}}), 0);
    EXPECT_EQ(invoke(o, 23, {}, &out), 0);  // another call in between
    ASSERT_EQ(invoke(o, 24, {}, &out), 0);
    ASSERT_EQ(out.type, OT_TYPE_DOUBLE);
    EXPECT_EQ(*static_cast<const double*>(ot_get_valptr(s, &out)), 2.5);
    EXPECT_EQ(invoke(o, 22, {{reinterpret_cast<unsigned long>(&big), OT_FLAGS_REAL, OT_TYPE_LONGLONG}}), 0);
    ASSERT_EQ(invoke(o, 24, {}, &out), 0);
    ASSERT_EQ(out.type, OT_TYPE_LONGLONG);
    EXPECT_EQ(*static_cast<const long long*>(ot_get_valptr(s, &out)), big);

    // The uint round trip and null in, null out.
    EXPECT_EQ(invoke(o, 21, {{40000, OT_FLAGS_INLINE16, OT_TYPE_UINT}}), 0);
    ASSERT_EQ(invoke(o, 23, {}, &out), 0);
    EXPECT_EQ(out.type, OT_TYPE_UINT);
    EXPECT_EQ(out.data & 0xFFFF, 40000u);
    EXPECT_EQ(invoke(o, 21, {{0, OT_FLAGS_INLINE16 | OT_FLAG_NULL, OT_TYPE_UINT}}), 0);
    ASSERT_EQ(invoke(o, 23, {}, &out), 0);
    EXPECT_TRUE(ot_node_is_null(&out));

    // 16629: the string round trip.
    give(16629, {{21, &body<&kGetString, sc_body_getstring>}, {22, &body<&kSetString, sc_body_setstring>}});
    OB_RTINST* holder = make(16629);
    ASSERT_NE(holder, nullptr);
    char text[] = "keep me";
    EXPECT_EQ(invoke(holder, 22, {{reinterpret_cast<unsigned long>(text), OT_FLAGS_APART | OT_FLAG_BORROWED, OT_TYPE_STRING}}), 0);
    text[0] = 'X';
    ASSERT_EQ(invoke(holder, 21, {}, &out), 0);
    ASSERT_EQ(out.type, OT_TYPE_STRING);
    EXPECT_STREQ(static_cast<const char*>(ot_get_valptr(s, &out)), "keep me");
    EXPECT_EQ(errors.take_number(), 0);
}

// The default application's constructor, on its group of the runtime library: the first creation
// that fails (here the third, of the description area, whose constructor fails) ends it with 0,
// after the name and the first two objects. The failed constructor fails the application object's
// creation; its destructor (here one that only looks) sees the name and leaves the objects alone.
SC_MODULE g_application{{-1}, false, "__qw_default_application", 0x8007};
const SC_BODY kAppCreate{&g_application, 0, 0, 0, 0};
std::string g_name_at_destroy;
long QWAPI look_at_name(obthis* s, unsigned long)
{
    OT_DATA_NODE* name = s->instance ? ob_instance_lv(s, s->instance, 0) : nullptr;
    g_name_at_destroy = name && name->data && !ot_node_is_null(name) ? static_cast<const char*>(ot_get_valptr(s, name)) : "(null)";
    return 1;
}

class DefaultApplicationBody : public Bodies {
protected:
    DefaultApplicationBody() { with_library_list = true; }
};

TEST_F(DefaultApplicationBody, AFailedCreationEndsTheConstructor)
{
    OB_GROUP* g = ob_loader_find_group(s, module, "__qw_default_application.apl", 0, 0);
    ASSERT_NE(g, nullptr);
    give(ob_get_runtime_class(s, g, 0x8007), {{0, &body<&kAppCreate, sc_body_appcreate>}, {1, &look_at_name}});
    g_answers[0] = 0;
    give(16502, {{0, &recorder<0>}});  // the description area's constructor fails
    g_name_at_destroy.clear();
    OB_RTINST* app = nullptr;
    EXPECT_NE(ob_create_local_object(s, g, 0x8007, nullptr, &app), 0);
    EXPECT_EQ(app, nullptr);
    EXPECT_EQ(routines(), std::vector<unsigned>{0}) << "the third creation was tried once";
    EXPECT_EQ(g_name_at_destroy, "__qw_default_application");
    const char* expected[] = {"transaction", "(null)", "(null)", "(null)", "message"};
    for (unsigned short i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        OT_DATA_NODE* v = ot_get_shared_var(s, g->id, i);
        ASSERT_NE(v, nullptr);
        const bool held = v->data && !ot_node_is_null(v);
        EXPECT_EQ(held ? ob_rtinst_class_name(reinterpret_cast<OB_RTINST*>(v->data)) : std::string("(null)"), expected[i]);
        if (held)
            made.push_back(reinterpret_cast<OB_RTINST*>(v->data));
    }
}

}  // namespace
