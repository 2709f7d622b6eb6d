// Class validation across groups: the group "app" (built at time 200) holds w_child, which derives
// through an indirect class reference from w_base of the group "w_base" in a second library
// (modified at time 100, and declaring a class named "W_CHILD" as well). Also the indirect
// attribute tables found up a class's ancestors.
#include "tests/groups/fixture.h"

#include "objects/types/types.h"

#include <string>

namespace typestest {
namespace {

using grouptest::GroupTest;

enum : unsigned short { kAppRoot = 0x8000, kApp = 0x8001, kBaseRef = 0x8002, kChild = 0x8003 };

class Validation : public GroupTest {
protected:
    void SetUp() override
    {
        GroupTest::SetUp();
        qwlib::Typedef base;
        base.cls("w_base_root", 0x8000);
        base.cls("w_base", 0x8001).super(0x8000);
        base.cls("W_CHILD", 0x8002).super(0x8000);
        qwlib::Group b("w_base");
        b.modified = 100;
        b.glbsyms.push_back({"w_base", 0xFFFF, 0, 0x8001, qwlib::kDeclClass});
        b.tail = qwlib::tables(qwlib::SymBlock(), base);
        ancestors = library("base.qwd", {{"w_base.win", b.serialize()}});

        qwlib::Typedef t;
        t.cls("app_root", kAppRoot);
        t.cls("app", kApp).super(kAppRoot);
        t.indirect("w_base", kBaseRef, 1);
        t.cls("w_child", kChild).super(kBaseRef);
        qwlib::Group g("app");
        g.built = 200;
        g.glbsyms.push_back({"app", 0xFFFF, 0, kApp, qwlib::kDeclClass});
        g.glbsyms.push_back({"w_base", 0xFFFF, 0, 0, qwlib::kRefClass});
        g.tail = qwlib::tables(qwlib::SymBlock(), t);
        application = library("app.qwd", {{"app.apl", g.serialize()}});
    }
    // The application group along a list of the application library, and the ancestors' one
    // unless it is left out.
    OB_GROUP* load(bool with_ancestors)
    {
        const char* names[] = {application.c_str(), ancestors.c_str()};
        EXPECT_EQ(ob_set_liblist(session, names, with_ancestors ? 2 : 1), 1);
        ob_set_default_appl(session, application.c_str(), "app");
        return ob_loader_find_group(session, application.c_str(), "app.apl", OB_LOCK_NONE, 0);
    }
    unsigned long handle(OB_GROUP* g, unsigned short id) { return g->id | static_cast<unsigned long>(id) << 16; }
    obthis* s() { return session.get(); }

    std::string ancestors, application;
};

// What a finding says, as texts.
std::string describe(const OB_CLASS_PROBLEM& p)
{
    const auto text = [](const char* t) { return std::string(t ? t : "(null)"); };
    return std::to_string(p.kind) + " " + text(p.first_group) + " " + text(p.second_group) + " " +
           text(p.class_name);
}

TEST_F(Validation, AnAncestorGroupModifiedSinceDeclaresTheNameInAnotherCase)
{
    OB_GROUP* app = load(true);
    ASSERT_NE(app, nullptr);
    OB_CLASS_PROBLEM* problems = reinterpret_cast<OB_CLASS_PROBLEM*>(1);
    EXPECT_EQ(ob_validate_class(s(), handle(app, kApp), &problems), 0u) << "modified before the build";
    EXPECT_EQ(problems, nullptr);

    // The ancestor group changes after the build; the mark keeps the passed group from a second
    // examination until it is cleared.
    unsigned short id = kBaseRef;
    OB_GROUP* base = app;
    ASSERT_EQ(ob_class_indirect(s(), &base, &id), 1);
    ASSERT_NE(base, app);
    base->modified = 300;
    EXPECT_EQ(ob_validate_class(s(), handle(app, kChild), &problems), 0u);
    EXPECT_EQ(problems, nullptr);
    ob_group_entry(s(), app->id)->link_state = 0;
    for (int pass = 0; pass < 2; ++pass) {
        ASSERT_EQ(ob_validate_class(s(), handle(app, kApp), &problems), 1u)
            << "a group with findings stays unmarked";
        ASSERT_NE(problems, nullptr);
        EXPECT_EQ(describe(problems[0]), "9 w_base app w_child");
        ob_free_memory(s(), problems);
    }
}

TEST_F(Validation, AClassWhoseAncestorLeftTheListIsOrphaned)
{
    OB_GROUP* app = load(false);
    ASSERT_NE(app, nullptr);
    session.trace({26});
    OB_CLASS_PROBLEM* problems = nullptr;
    ASSERT_EQ(ob_validate_class(s(), handle(app, kApp), &problems), 1u);
    ASSERT_NE(problems, nullptr);
    EXPECT_EQ(describe(problems[0]), "8 app app w_child");
    ob_free_memory(s(), problems);
    const std::string trace = session.trace_text();
    EXPECT_NE(trace.find("ob_validate_class"), std::string::npos) << trace;

    EXPECT_EQ(ob_validate_class(s(), 0xC000u << 16 | app->id, &problems), 0u) << "no class";
    EXPECT_EQ(ob_validate_class(s(), handle(app, kApp) + 0x7F, &problems), 0u) << "no group";
}

TEST_F(Validation, IndirectAttributeTablesAreFoundUpTheAncestors)
{
    OB_GROUP* app = load(true);
    ASSERT_NE(app, nullptr);
    OB_INDIRECT_ROW rows[2] = {};
    unsigned short id = kChild, count = 9;
    EXPECT_EQ(ob_type_indattr_search(s(), app, &id, &count), nullptr);
    EXPECT_EQ(id, kChild) << "untouched";
    EXPECT_EQ(count, 9);

    ob_type_decl_indattr_funcs(s(), app, kAppRoot, rows, 2);
    id = kApp;
    EXPECT_EQ(ob_type_indattr_search(s(), app, &id, &count), rows);
    EXPECT_EQ(id, kAppRoot) << "the ancestor that has the table";
    EXPECT_EQ(count, 2);
    ob_type_decl_indattr_funcs(s(), app, kAppRoot, nullptr, 0);
}

}  // namespace
}  // namespace typestest
