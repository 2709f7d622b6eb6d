// The member cache of a served class: signatures decoded from operation names, routines found by
// name and encoded signature or as the one routine of a name and then answered from the cache,
// their parameter descriptors, and the fields of the class by name.
#include <gtest/gtest.h>

#include "interpreter/engine/member_cache.h"
#include "tests/interpreter/test_hooks.h"
#include "tests/support/class_protos.h"
#include "tests/support/test_instance.h"

using namespace qwt;

namespace {

TEST(MemberSignatures, DecodeFromIdentifierCharacters)
{
    TestSession s;
    struct Case {
        const char* encoded;
        const char* decoded;  // null: refused
    } cases[] = {
        {"ICemployee__C", "ICemployee."},
        {"L_X1TO10__", "L[1TO10]"},
        {"ICemployee__C__N", "ICemployee."},
        {"LD__N", "LD"},
        {"S", "S"},
        {"", ""},
        // Names from remote clients that end inside a class name or bounds.
        {"ICemployee", nullptr},
        {"L_", nullptr},
        {"L_X1TO10", nullptr},
        {"L_X1TO10_", nullptr},
    };
    for (const Case& c : cases) {
        char* decoded = ob_decode_member_signature(s.get()->storage, c.encoded);
        if (c.decoded) {
            ASSERT_NE(decoded, nullptr) << c.encoded;
            EXPECT_STREQ(decoded, c.decoded) << c.encoded;
        } else {
            EXPECT_EQ(decoded, nullptr) << c.encoded;
        }
        qwstg_fee(s.get()->storage, decoded);
    }
}

// The session context object of a served component: its operation in slot 13 answers the session.
struct Context {
    void** vtable;
    obthis* session;
};
obthis* QWAPI session_of(Context* context) { return context->session; }

// An instance of a class of the test group.
struct ClassInstance : TestInstance {
    long __stdcall getClassRef(OB_RUNTIME_CLASS** out) override
    {
        *out = cls;
        return cls ? 0 : OB_E_FAIL;
    }
    OB_RUNTIME_CLASS* cls = nullptr;
};

class MemberCache : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (void*& slot : slots)
            slot = nullptr;
        slots[13] = reinterpret_cast<void*>(session_of);
        context = {slots, s()};
        unsigned long st = 0;
        cls = ob_type_declare_class(s(), g(), "n_emp", 2, OB_SLOT_CLASS, OB_NO_CLASS, OB_NO_CLASS, 0, &st);
        ASSERT_EQ(st, 0u);
        instance.cls = ob_get_runtime_class(s(), g(), cls);
        ASSERT_NE(instance.cls, nullptr);
        cache = OB_MEMBER_CACHE::create((static_cast<unsigned long>(cls) << 16) | kTestGroupId, 0);
        ASSERT_NE(cache, nullptr);
    }
    void TearDown() override { EXPECT_EQ(cache->Release(), 0); }
    obthis* s() { return session.get(); }
    OB_GROUP* g() { return session.group(); }

    TestSession session;
    void* slots[14];
    Context context;
    unsigned short cls = OB_NO_CLASS;
    ClassInstance instance;
    OB_MEMBER_CACHE* cache = nullptr;
};

TEST_F(MemberCache, RoutinesAreFoundOnceAndAnsweredFromTheCache)
{
    give_protos(s(), g(), cls,
                {{"setvalue", {{OT_TYPE_LONG, 1}}, OT_TYPE_INT, false, 0, 0, 0xFFFF, 0xFFFF, {}, {}, "RL"},
                 {"setvalue", {{OT_TYPE_STRING}}, OT_TYPE_INT, false, 0, 0, 0xFFFF, 0xFFFF, {}, {}, "S"},
                 {"compute", {{OT_TYPE_DOUBLE, 3}, {OT_TYPE_INT, 0, true}}, OT_TYPE_DOUBLE},
                 {"gather", {{OT_TYPE_ANY, 2}}}});

    // By name and encoded signature: the second overload.
    OB_MEMBER_ROUTINE* r = nullptr;
    EXPECT_GE(cache->lookupRoutine(&context, "setvalue__S", &instance, &r), 0);
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->name, "setvalue__S");
    EXPECT_EQ(r->vtable_id, 1);
    EXPECT_EQ(r->ret_type, OT_TYPE_INT);
    ASSERT_EQ(r->arg_count, 1u);
    EXPECT_EQ(r->args[0].type, OT_TYPE_STRING);
    EXPECT_EQ(r->args[0].flags, 0x00);

    // The one routine of a name, with its parameters' passing styles and array bit.
    OB_MEMBER_ROUTINE* c = nullptr;
    EXPECT_GE(cache->lookupRoutine(&context, "compute", &instance, &c), 0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->vtable_id, 2);
    ASSERT_EQ(c->arg_count, 2u);
    EXPECT_EQ(c->args[0].flags & OT_PASS_MASK, OT_PASS_READONLY);
    EXPECT_EQ(c->args[1].flags & (OT_FLAG_ARRAY | OT_PASS_MASK), OT_FLAG_ARRAY);

    // A second lookup needs neither the class nor the instance.
    OB_MEMBER_ROUTINE* again = nullptr;
    EXPECT_EQ(cache->lookupRoutine(&context, "compute", nullptr, &again), 0);
    EXPECT_EQ(again, c);

    // Overloads without a signature are ambiguous; a variable argument list is refused; an
    // unknown name fails; none of them is kept.
    OB_MEMBER_ROUTINE* none = nullptr;
    EXPECT_LT(cache->lookupRoutine(&context, "setvalue", &instance, &none), 0);
    EXPECT_LT(cache->lookupRoutine(&context, "gather", &instance, &none), 0);
    EXPECT_LT(cache->lookupRoutine(&context, "nosuch", &instance, &none), 0);
    EXPECT_LT(cache->lookupRoutine(&context, "setvalue__ICemp", &instance, &none), 0);  // malformed
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(shhash_get_count(cache->routines), 2);
}

TEST_F(MemberCache, FieldsByName)
{
    OB_MEMBER_FIELD* f = nullptr;
    EXPECT_EQ(cache->lookupField("il_salary", &context, &instance, &f), E_FAIL);  // no fields yet
    EXPECT_EQ(cache->fields, nullptr);

    OB_GROUP* where = g();
    unsigned short id = cls;
    OB_CLASS_ENTRY* e = ob_get_class_entry(s(), &where, &id);
    unsigned long st = 0;
    ASSERT_NE(ob_var_declare(s(), &e->fields, "is_name", 0x0D00, 0, OT_TYPE_STRING, &st), OB_NO_INDEX);
    ASSERT_NE(ob_var_declare(s(), &e->fields, "il_salary", 0x0500, 0, OT_TYPE_LONG, &st), OB_NO_INDEX);
    ASSERT_EQ(ob_build_instance_image(s(), g(), cls), 0);

    EXPECT_EQ(cache->lookupField("il_salary", &context, &instance, &f), 0);
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(f->name, "il_salary");
    EXPECT_EQ(f->count, 1u);
    EXPECT_EQ(f->index, 1u);
    EXPECT_EQ(f->descriptor[1] >> 16, static_cast<unsigned long>(OT_TYPE_LONG));
    EXPECT_EQ(cache->lookupField("nosuch", &context, &instance, &f), 0);
    EXPECT_EQ(f, nullptr);
}

TEST_F(MemberCache, OnlyIUnknownIsAnswered)
{
    static const unsigned char unknown[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
    static const unsigned char other[16] = {1};
    void* out = nullptr;
    EXPECT_EQ(cache->QueryInterface(other, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(cache->QueryInterface(unknown, &out), S_OK);
    EXPECT_EQ(out, cache);
    EXPECT_EQ(cache->Release(), 1);  // the reference the query added
}

}  // namespace
