// The fixture of the information-query tests: the runtime's own system type group opened from
// qwcore.dll, and a group "app" written by the test library builder whose classes descend from
// system classes, loaded along the library list and made current. Runtime errors are answered by
// the box hook for the fixture's whole life.
#ifndef QW_TESTS_IDE_FIXTURE_H
#define QW_TESTS_IDE_FIXTURE_H

#include "tests/groups/fixture.h"

#include "diagnostics/ide/ide.h"
#include "objects/instances/local/local.h"
#include "tests/support/qwlib/system_types.h"
#include "tests/support/box_answer.h"

#include <memory>
#include <vector>

namespace idetest {

constexpr unsigned short kUserObject = 16491, kGridControl = 16498, kApplication = 16492;

// Message boxes answered, before the session is made and until after it has ended.
using BoxHook = qwt::BoxAnswer;

class QueryTest : private BoxHook, public grouptest::GroupTest {
protected:
    // app (0x8000) : application; n_user (0x8001) : userobject; u_grid (0x8002) : the grid control;
    // n_child (0x8003) : n_user.
    enum : unsigned short { kApp = 0x8000, kUser = 0x8001, kGrid = 0x8002, kChild = 0x8003 };

    void SetUp() override
    {
        GroupTest::SetUp();
        path = write_library("app.qwd");
        const char* names[] = {path.c_str()};
        ASSERT_EQ(ob_set_liblist(session, names, 1), 1);
        ob_set_default_appl(session, path.c_str(), "app");
        char module[MAX_PATH];
        ASSERT_NE(GetFullPathNameA("qwcore.dll", MAX_PATH, module, nullptr), 0u);
        ASSERT_EQ(ob_open_typedef_group(session, module, "_typedef.grp", 0), 1);
        group = ob_loader_find_group(session, path.c_str(), "app.apl", OB_LOCK_NONE, 0);
        ASSERT_NE(group, nullptr);
        // The library list took the session's first group away: the application's group is
        // current, as while an application runs.
        ob_push_current_group(session, group);
    }
    void TearDown() override
    {
        // Each destroy that ends at call depth 0 may collect: the others stay held until theirs. A
        // destroy empties the slots that refer to the instance, so one the test destroyed is skipped.
        for (const auto& held : instances_)
            if (*held)
                ob_destroy_obinst(s(), static_cast<OB_RTINST*>(*held));
        instances_.clear();
        GroupTest::TearDown();
    }
    // The library of the fixture's classes and the test's (customise and the others below), written
    // to the file: the path.
    std::string write_library(const char* file)
    {
        qwlib::Typedef t;
        t.cls("app", kApp).super(qwlib::kSysApplication);
        t.cls("n_user", kUser).super(kUserObject).field("il_count", qwlib::T_LONG);
        t.cls("u_grid", kGrid).super(kGridControl);
        t.cls("n_child", kChild).super(kUser);
        customise(t);
        qwlib::assign_vtables(t, &qwlib::system_typedef());
        finish(t);
        qwlib::Group g("app");
        g.glbsyms.push_back({"app", 0xFFFF, 0, kApp, qwlib::kDeclClass});
        customise_group(g);
        g.tail = qwlib::tables(shared_block(), t);
        std::vector<std::pair<std::string, qwlib::Bytes>> entries = {{"app.apl", g.serialize()}};
        more_entries(entries);
        return library(file, entries);
    }
    // More classes of the group, before the vtables are assigned; changes after it.
    virtual void customise(qwlib::Typedef&) {}
    virtual void finish(qwlib::Typedef&) {}
    // More global symbols of the group (the first, 0, is the group's own class).
    virtual void customise_group(qwlib::Group&) {}
    // The group's shared and global variables.
    virtual qwlib::SymBlock shared_block() { return {}; }
    // More entries of the library, after the group's.
    virtual void more_entries(std::vector<std::pair<std::string, qwlib::Bytes>>&) {}

    OB_RTINST* create(unsigned short class_id)
    {
        OB_RTINST* instance = nullptr;
        EXPECT_EQ(ob_create_local_object(s(), group, class_id, nullptr, &instance), 0) << std::hex << class_id;
        if (instance) {
            // A collection (any call or destroy that ends at call depth 0) takes an instance
            // nothing refers to: the fixture's slot refers to it until the fixture goes.
            instances_.push_back(std::make_unique<void*>(instance));
            instance->addReference(instances_.back().get(), 0, "ide_fixture", __LINE__);
        }
        return instance;
    }
    unsigned long handle(unsigned short class_id) const { return ob_make_class_hndl(group->id, class_id); }
    obthis* s() { return session.get(); }

    std::string path;
    OB_GROUP* group = nullptr;

private:
    std::vector<std::unique_ptr<void*>> instances_;
};

}  // namespace idetest

#endif
