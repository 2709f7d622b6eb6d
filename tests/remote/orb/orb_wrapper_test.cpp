// The script ORB class's built-ins on an instance of the system class: the wrapper made and kept
// in field 1, an ORB started with the init text's "-ORB" pairs only, and the refusals and codes of
// the conversions before an ORB exists, and references turned into proxies and back.
#include "tests/ide/fixture.h"

#include <string>
#include <vector>

#include "remote/remote.h"
#include "sessions/sessions.h"
#include "standins/orb/orb_standin.h"

namespace {

using Routine = long(QWAPI*)(obthis*, unsigned long);

// Each test gets an ORB instance whose field 1 already holds the answer of Create, and ends by
// checking that Destroy cleared that field.
class OrbBuiltins : public idetest::QueryTest {
protected:
    static constexpr uint16_t kOrb = 0x8004;
    // As 16384 is 0x4000, the sum is simply 16623, or 0x40EF: the id of the system class that
    // n_orb inherits from.
    void customise(qwlib::Typedef& t) override { t.cls("n_orb", kOrb).super(0x4000 + (16623 - 16384)); }
    void customise_group(qwlib::Group& g) override { g.glbsyms.push_back({"n_user", 0xFFFF, 0, kUser, qwlib::kDeclClass}); }
    void SetUp() override
    {
        // The base fixture comes first, since the session and the group used below are its work.
        QueryTest::SetUp();
        s()->gc_time_limit = 0x7FFFFFFF;
        s()->mode = OB_MODE_RUNTIME;
        ZorTest_Reset();
        ASSERT_EQ(ob_create_local_object(s(), group, kOrb, nullptr, &orb_), 0);
        ASSERT_NE(orb_, nullptr);
        // The class's create body keeps the answer in field 1.
        const OT_DATA_NODE made = call(DQWORB_Create);
        ASSERT_EQ(made.type, OT_TYPE_LONG);
        ASSERT_NE(made.data, 0u);
        // The LONG answer is stored as an inline ULONG. Create only returns the value, so the
        // field must be set here before a test calls another built-in.
        OT_DATA_NODE field = {made.data, OT_FLAGS_INLINE32, OT_TYPE_ULONG};
        orb_->setField(1, &field);
    }
    void TearDown() override
    {
        // Destroy needs the instance and its field 1, so it runs before the instance is destroyed.
        // It must answer 0 and leave the field at 0.
        EXPECT_EQ(call(DQWORB_Destroy).data, 0u);
        OT_DATA_NODE field = {};
        orb_->getField(1, &field);
        EXPECT_EQ(field.data, 0u);
        ob_destroy_obinst(s(), orb_);
        ZorTest_Reset();
        QueryTest::TearDown();
    }
    // Runs a built-in as a script call would: the instance is made current, the arguments are set,
    // and the result is taken from the session. The routine itself answers 1 when it handled the
    // call and 0 when it refused; a refusal gives back an empty node.
    OT_DATA_NODE call(Routine routine, std::vector<OT_DATA_NODE> args = {}, long handled = 1)
    {
        ob_set_curr_rtinst_and_return(s(), orb_);
        // The list points into the vector, which is a by-value parameter and so lives until the
        // routine has returned.
        ot_set_arglist(s(), args.data(), nullptr);
        EXPECT_EQ(routine(s(), static_cast<unsigned long>(args.size())), handled);
        ob_unset_curr_rtinst_and_return(s());
        unsigned short g;
        // Taken after a refusal as well, before the next call can set its own.
        OT_RETURN_VAL* r = ot_take_return_val(s(), &g);
        return r && handled ? r->node : OT_DATA_NODE{};
    }
    OT_DATA_NODE text(const char* t)
    {
        // The text is copied into the session's storage, and the node carries the pointer as an
        // unsigned long, so this depends on 32-bit pointers.
        return {reinterpret_cast<unsigned long>(qwstg_strdup(s()->storage, t, s()->lvalue_pool)), OT_FLAGS_APART,
                OT_TYPE_STRING};
    }
    std::string orb_arguments()
    {
        char buffer[512];
        ZorTest_OrbArguments(buffer, sizeof buffer);
        return buffer;
    }
    OB_RTINST* orb_ = nullptr;
};

TEST_F(OrbBuiltins, InitStartsAnOrbWithTheOrbPairsOfTheText)
{
    struct Case {
        const char* text;  // null: a null argument
        const char* arguments;
    };
    const Case cases[] = {
        {"ORBNameServiceURL='iiop://host:9000'", "2: -ORBNameServiceURL iiop://host:9000"},
        {"NAME=x", "0:"},
        {nullptr, "0:"},
    };
    // One wrapper serves all three cases, so Init can be repeated. The quoted pair becomes two
    // arguments, the name with a leading dash and the value without its quotes; the other texts
    // give none and still succeed.
    for (const Case& c : cases) {
        OT_DATA_NODE argument = c.text ? text(c.text) : OT_DATA_NODE{0, OT_FLAGS_NULL_APART, OT_TYPE_STRING};
        const OT_DATA_NODE r = call(DQWORB_Init, {argument});
        EXPECT_EQ(r.type, OT_TYPE_LONG);
        EXPECT_EQ(static_cast<long>(r.data), 0) << (c.text ? c.text : "(null)");
        EXPECT_EQ(orb_arguments(), c.arguments);
    }
    // A failing ORB start is not a refusal: the built-in still handles the call, and the failure
    // appears as the value -1.
    ZorTest_SetOrbFailure(17);  // INITIALIZE
    EXPECT_EQ(static_cast<long>(call(DQWORB_Init, {text("")}).data), -1);
}

TEST_F(OrbBuiltins, ConversionsBeforeAnOrbOrWithAWrongCallAreRefusedOrFail)
{
    // Starts as a null object. The by-reference node below wraps this variable, so a built-in can
    // store the proxy in it.
    OT_DATA_NODE variable = {0, OT_FLAGS_NULL_APART, 0x4060};
    OT_DATA_NODE reference = {reinterpret_cast<unsigned long>(ot_build_simple_refpak(s(), &variable, 0xFFFF)),
                              OT_PASS_BYREF, 0x4060};
    // Before Init: no ORB.
    EXPECT_EQ(static_cast<long>(call(DQWORB_StringToObject, {text("IOR:00"), reference}).data), -1);
    // Three arguments are refused.
    call(DQWORB_StringToObject, {text("IOR:00"), reference, text("x")}, 0);
    // The same wrapper now gets its ORB, with an empty text and therefore no arguments of its own.
    call(DQWORB_Init, {text("")}, 1);
    // With an ORB the reference becomes a proxy of the variable's class (a system class here) over
    // an unconnected application-server link.
    EXPECT_EQ(static_cast<long>(call(DQWORB_ResolveInitialReferences, {text("TransactionCurrent"), reference}).data), 0);
    if (auto* proxy = static_cast<OB_RTINST*>(ot_node_ptr(&variable))) {
        EXPECT_NE(ob_as_remote_proxy(proxy), nullptr);
        // The variable gives up its hold without deleting the object, and only then is the proxy
        // destroyed, so the variable is not left pointing at a dead instance.
        ob_clear_instance_ref_no_del(s(), &variable.data);
        proxy->destroy(0, 1);
    } else {
        ADD_FAILURE() << "no proxy";
    }
    // A null object has no reference: a null string.
    const OT_DATA_NODE none = call(DQWORB_ObjectToString, {{0, OT_FLAGS_NULL_APART, 0x4060}});
    // The answer keeps the string type although its value is null, so a caller has to test for
    // null before using the text.
    EXPECT_EQ(none.type, OT_TYPE_STRING);
    EXPECT_TRUE(ot_node_is_null(&none));
    ot_free_refpak(s(), static_cast<OT_REFPAK*>(ot_node_ptr(&reference)));
}

TEST_F(OrbBuiltins, AReferenceBecomesAProxyAndItsTextAgain)
{
    call(DQWORB_Init, {text("")}, 1);
    OT_DATA_NODE variable = {0, OT_FLAGS_NULL_APART, kUser};
    // A class declared in the group is looked up with the group's id, where the system class in
    // the test above is given 0xFFFF.
    OT_DATA_NODE reference = {reinterpret_cast<unsigned long>(ot_build_simple_refpak(s(), &variable, group->id)),
                              OT_PASS_BYREF, kUser};
    ASSERT_EQ(static_cast<long>(call(DQWORB_StringToObject, {text("IOR:0042"), reference}).data), 0);
    auto* proxy = static_cast<OB_RTINST*>(ot_node_ptr(&variable));
    ASSERT_NE(proxy, nullptr);
    ASSERT_NE(ob_as_remote_proxy(proxy), nullptr);
    // Here the proxy is passed as an ordinary object argument, not through the by-reference node,
    // as this built-in only reads it.
    const OT_DATA_NODE back = call(DQWORB_ObjectToString, {{reinterpret_cast<unsigned long>(proxy), OT_FLAGS_APART, kUser}});
    ASSERT_EQ(back.type, OT_TYPE_STRING);
    EXPECT_STREQ(static_cast<const char*>(ot_node_ptr(&back)), "IOR:0042");
    ob_clear_instance_ref_no_del(s(), &variable.data);
    proxy->destroy(0, 1);
    ot_free_refpak(s(), static_cast<OT_REFPAK*>(ot_node_ptr(&reference)));
    // Checked while the ORB still exists, since Destroy runs in TearDown: destroying the proxy
    // alone has to release its reference.
    EXPECT_EQ(ZorTest_Live(2), 0) << "no reference left";
}

}  // namespace
