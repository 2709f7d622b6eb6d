// The class hierarchy: ancestor tests, lineage with autoinstantiated classes, the common ancestor,
// the nearest system class, Super and Nested chains and the handle queries, on classes declared
// in the test group and a small system type group.
#include "tests/groups/fixture.h"

#include "objects/types/types.h"

namespace typestest {
namespace {

// Builds one small class graph before each test and queries it through the ancestor, lineage and
// handle functions. User classes live in the session's test group and two system classes in a
// second group, so walking up from w_leaf crosses groups: w_leaf, w_mid, w_base, window,
// powerobject. Classes are passed as a group plus id, or as one packed handle. GoogleTest creates
// a new fixture object per test, so changes to group fields stay within one test.
class Hierarchy : public ::testing::Test {
protected:
    void SetUp() override
    {
        system = ob_create_group_structure(session, "_typedef");
        ASSERT_NE(system, nullptr);
        // The session's own system group is kept here because TearDown must put it back before the
        // replacement is deleted.
        saved_system = s()->system_group;
        s()->system_group = system;
        unsigned long st;
        // 0x4000 a system root, 0x4001 a system class under it.
        sys_root = ob_type_declare_class(s(), system, "powerobject", 1, OB_SLOT_CLASS, OB_NO_CLASS, OB_NO_CLASS, 0, &st);
        sys_class = ob_type_declare_class(s(), system, "window", 1, OB_SLOT_CLASS, sys_root, OB_NO_CLASS, 0, &st);
        // base : window, mid : base, leaf : mid, other : window; auto_a and auto_b : auto_a autoinstantiated.
        base = declare("w_base", sys_class);
        // Declaration order matters: each Super is passed as the id returned by an earlier declare
        // call.
        mid = declare("w_mid", base);
        leaf = declare("w_leaf", mid);
        other = declare("w_other", sys_class);
        auto_a = declare("n_auto", OB_NO_CLASS, 1);
        // Declared with autoinst 0; HandleQueries expects it to count as autoinstantiated all the
        // same, through its Super n_auto.
        auto_b = declare("n_auto_child", auto_a);
        nested = declare("cb_ok", OB_NO_CLASS, 0, leaf);
    }
    void TearDown() override
    {
        // Restored before the delete, so the session never points at a freed group.
        s()->system_group = saved_system;
        ob_del_group_structure(session, system);
    }
    unsigned short declare(const char* name, unsigned short super, long autoinst = 0,
                           unsigned short enclosing = OB_NO_CLASS)
    {
        // Starts at 99 so that a call which leaves the status unwritten fails the check for 0.
        unsigned long st = 99;
        unsigned short id =
            ob_type_declare_class(s(), g(), name, 2, OB_SLOT_CLASS, super, enclosing, autoinst, &st);
        EXPECT_EQ(st, 0u) << name;
        return id;
    }
    // Packs the class id into the high 16 bits and the test group's id into the low 16; shifting a
    // result right by 16 gives the class id back.
    unsigned long handle(unsigned short id) const { return (static_cast<unsigned long>(id) << 16) | qwt::kTestGroupId; }
    obthis* s() { return session.get(); }
    OB_GROUP* g() { return session.group(); }

    qwt::TestSession session;
    OB_GROUP* system = nullptr;
    OB_GROUP* saved_system = nullptr;
    unsigned short sys_root = 0, sys_class = 0, base = 0, mid = 0, leaf = 0, other = 0, auto_a = 0, auto_b = 0,
                   nested = 0;
};

TEST_F(Hierarchy, AncestorTests)
{
    // Set by the ancestor calls: 1 means both classes resolved, which tells a plain "unrelated" 0
    // from a 0 caused by an unresolvable id.
    long status = 0;
    EXPECT_EQ(ob_is_an_ancestor(s(), g(), leaf, g(), leaf, &status), 1);
    EXPECT_EQ(ob_is_an_ancestor_excl(s(), g(), leaf, g(), leaf, &status), 0);
    EXPECT_EQ(ob_is_an_ancestor(s(), g(), leaf, g(), base, &status), 1);
    EXPECT_EQ(ob_is_an_ancestor(s(), g(), leaf, system, sys_root, &status), 1) << "across into the system group";
    EXPECT_EQ(ob_is_an_ancestor(s(), g(), base, g(), leaf, &status), 0);
    EXPECT_EQ(status, 1) << "unrelated, both resolved";
    EXPECT_EQ(ob_is_an_ancestor(s(), g(), 0x8030, g(), base, &status), 0);
    EXPECT_NE(status, 1) << "a class that does not resolve";
}

TEST_F(Hierarchy, FindTypeAncestor)
{
    // Result 1 means a is b or its ancestor, 2 means b is the ancestor of a, 0 means no relation.
    // The sign turns negative for autoinstantiated lineage, except that a class compared with
    // itself still gives 1.
    const struct {
        unsigned short a, b;
        long result;
    } cases[] = {
        {base, leaf, 1}, {leaf, base, 2}, {leaf, leaf, 1}, {other, leaf, 0},
        {auto_a, auto_b, -1}, {auto_b, auto_a, -2}, {auto_a, auto_a, 1}, {OB_NO_CLASS, leaf, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ob_find_type_ancestor(s(), g(), c.a, g(), c.b), c.result) << std::hex << c.a << " " << c.b;
    EXPECT_EQ(ob_find_type_ancestor(s(), system, sys_class, g(), leaf), 1);
    EXPECT_EQ(ob_compare_class_lineage(s(), g(), 0x8031, g(), 0x8031), 1) << "equal ids that do not resolve";
}

TEST_F(Hierarchy, CommonAncestorAndSystemClass)
{
    OB_GROUP* where = g();
    EXPECT_EQ(ob_find_common_ancestor(s(), g(), mid, &where, leaf), mid) << "a class and its direct descendant";
    where = g();
    // The group pointer goes in as the second class's group and comes out as the result's group,
    // hence the reset before each call. Here w_leaf climbs three steps to window and w_other one.
    EXPECT_EQ(ob_find_common_ancestor(s(), g(), leaf, &where, other), sys_class);
    EXPECT_EQ(where, system);

    where = g();
    EXPECT_EQ(ob_get_ancestor_system_class(s(), &where, leaf), sys_class);
    EXPECT_EQ(where, system);
    where = system;
    EXPECT_EQ(ob_get_ancestor_system_class(s(), &where, sys_root), sys_root) << "a system class is its own";
    where = g();
    // The chain n_auto_child, n_auto ends without reaching a system class.
    EXPECT_EQ(ob_get_ancestor_system_class(s(), &where, auto_b), OB_NO_CLASS);
    EXPECT_EQ(where, g()) << "left unchanged";
}

TEST_F(Hierarchy, HandleQueries)
{
    EXPECT_EQ(ob_get_parent_class(s(), handle(mid)), handle(base));
    // Only the class half is compared when there is no parent.
    EXPECT_EQ(ob_get_parent_class(s(), handle(auto_a)) >> 16, OB_NO_CLASS);
    EXPECT_EQ(ob_get_parent_class(s(), handle(base)),
              (static_cast<unsigned long>(sys_class) << 16) | system->id);
    EXPECT_EQ(ob_is_class_inherited(s(), handle(mid)), 1);
    EXPECT_EQ(ob_is_class_inherited(s(), handle(base)), 0) << "its Super is a system class";
    EXPECT_EQ(obIsClassAutoinstantiate(s(), handle(auto_b)), 1);
    EXPECT_EQ(obIsClassAutoinstantiate(s(), handle(leaf)), 0);
    EXPECT_EQ(ob_is_class_enum(s(), handle(leaf)), 0);
    EXPECT_STREQ(ob_class_name(s(), handle(leaf)), "w_leaf");
    EXPECT_EQ(ob_class_name(s(), handle(0x8030)), nullptr);
    // The lookup ignores case: W_MID finds w_mid.
    EXPECT_EQ(ob_class_reference(s(), qwt::kTestGroupId, "W_MID"), handle(mid));
    EXPECT_EQ(ob_class_reference(s(), qwt::kTestGroupId, "absent") >> 16, OB_NO_CLASS);

    OB_GROUP* where = g();
    EXPECT_EQ(ob_get_primary_class(s(), &where, nested), leaf);
    EXPECT_EQ(ob_get_nested_class(s(), g(), nested), leaf);
    // Equal ids match even with no group given.
    EXPECT_EQ(ob_is_same_or_ancestor_class(s(), nullptr, 2, nullptr, 2), 1);
    EXPECT_EQ(ob_is_same_or_ancestor_class(s(), nullptr, 2, g(), leaf), 0);
    EXPECT_EQ(ob_is_same_or_ancestor_class(s(), g(), leaf, g(), mid), 1);
}

TEST_F(Hierarchy, AncestorGroupNewer)
{
    // The system group's modified value is compared with the 1000 in the descendant's group: 999
    // is not newer, 1001 is.
    g()->built = 1000;
    system->modified = 999;
    EXPECT_EQ(ob_is_ancestor_group_newer(s(), g(), leaf), 0);
    system->modified = 1001;
    EXPECT_EQ(ob_is_ancestor_group_newer(s(), g(), leaf), 1);
    EXPECT_EQ(ob_is_ancestor_group_newer(s(), g(), auto_a), 0) << "no Super";
}

}  // namespace
}  // namespace typestest
