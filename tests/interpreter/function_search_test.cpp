// The global function search remembers its answers by name and argument types; these tests change
// what the answer must be between two searches (the library list reordered or extended, the
// loaded groups cleared) and call what the second search found: each library's f_same adds its
// own amount, so the value tells which group's function ran.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "interpreter/interpreter.h"
#include "objects/groups/maintenance.h"
#include "objects/objects.h"
#include "tests/support/pcode_asm.h"
#include "tests/support/qwlib/group_model.h"
#include "tests/support/qwlib/library.h"
#include "tests/support/qwlib/system_types.h"
#include "tests/support/qwlib/types_model.h"
#include "tests/support/qwlib/vtable.h"
#include "tests/support/temp_folder.h"

namespace interptest {
namespace {

const unsigned short kDouble[] = {OT_TYPE_DOUBLE};

// The entry of a global function `name`(double) returning double: its argument plus `add`.
qwlib::Bytes function_entry(const std::string& name, int add)
{
    qwlib::Group g(name);
    g.glbsyms.push_back({name, 0xFFFF, 0, 0x8001, qwlib::kDeclClass});
    g.glbsyms.push_back({name, 0xFFFF, 0x8001, 0, qwlib::kDeclFunction});
    qwlib::Typedef t;
    t.cls(name + "_root", 0x8000);
    t.cls(name, 0x8001)
        .super(0x8000)
        .function(name, qwlib::T_DOUBLE)
        .arg("an", qwlib::T_DOUBLE)
        .code("SM_PUSH_LOCAL_VAR_DOUBLE 0\n SM_PUSH_CONST_DOUBLE double(" + std::to_string(add) +
              ")\n SM_ADD_DOUBLE\n SM_RETURN 1 0");
    qwlib::assign_vtables(t, &qwlib::system_typedef());
    g.tail = qwlib::tables(qwlib::SymBlock(), t);
    return g.serialize();
}

class FunctionSearch : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = qwt::make_temp_folder("qwfns_");
        a = write("a.qwd", {{"f_same", 100}});
        b = write("b.qwd", {{"f_same", 200}});
        c = write("c.qwd", {{"f_later", 300}});
    }
    void TearDown() override { qwt::remove_temp_folder(folder); }

    std::string write(const std::string& file, const std::vector<std::pair<std::string, int>>& functions)
    {
        qwlib::Library lib;
        for (const auto& [name, add] : functions)
            lib.add(name + ".fun", function_entry(name, add));
        const std::string path = folder + file;
        EXPECT_TRUE(lib.write_file(path));
        return path;
    }
    void list(std::vector<std::string> paths)
    {
        std::vector<const char*> names;
        for (const std::string& p : paths)
            names.push_back(p.c_str());
        ASSERT_EQ(ob_set_liblist(s(), names.data(), static_cast<unsigned long>(names.size())), 1);
    }

    // What a search for name(double) finds, called with 1; -1 when nothing is found or called.
    double call(const char* name, unsigned long* status = nullptr)
    {
        unsigned long st = 99;
        unsigned short ret = 0;
        OB_FUNCCALL_INFO* info = ob_func_search(s(), name, kDouble, 1, &ret, &st);
        if (status)
            *status = st;
        if (!info)
            return -1;
        EXPECT_EQ(st, unsigned(OB_PROTO_FOUND));
        EXPECT_EQ(ret, OT_TYPE_DOUBLE);
        double one = 1;
        void* args[] = {&one};
        OT_DATA_NODE* r = ot_func_call(s(), info, args);
        double got = -1;
        if (r && !ot_node_is_null(r))
            got = ot_get_double_value(s(), r);
        ot_free_out_node(s(), r);
        ob_del_funccall_info(s(), info);
        return got;
    }
    obthis* s() { return session.get(); }

    qwt::TestSession session;
    std::string folder, a, b, c;
};

TEST_F(FunctionSearch, AnswersFollowTheLibraryList)
{
    list({a, b});
    EXPECT_EQ(call("f_same"), 101);
    EXPECT_EQ(call("f_same"), 101) << "the same answer the second time";
    // Another group's function of the same name and types comes first now.
    list({b, a});
    EXPECT_EQ(call("f_same"), 201);
    list({a, b});
    EXPECT_EQ(call("f_same"), 101);

    // Not found, then a library that has it joins the list.
    unsigned long st = 0;
    EXPECT_EQ(call("f_later", &st), -1);
    EXPECT_EQ(st, unsigned(OB_PROTO_NO_ROUTINE));
    const char* more[] = {c.c_str()};
    ASSERT_EQ(ob_add_liblist(s(), more, 1), 1);
    EXPECT_EQ(call("f_later"), 301);
    // Taken off the list again: not found.
    list({a, b});
    EXPECT_EQ(call("f_later", &st), -1);
    EXPECT_EQ(st, unsigned(OB_PROTO_NO_ROUTINE));
}

TEST_F(FunctionSearch, AnswersOutliveNoGroupTheyName)
{
    list({a, b});
    EXPECT_EQ(call("f_same"), 101);
    // Every loaded group leaves the session: the function's group is read again under the id the
    // search now gives.
    ob_clear_loaded_groups(s(), OB_NO_GROUP, OB_NO_GROUP);
    EXPECT_EQ(call("f_same"), 101);
    // A name differing only in case is the same function; other argument types are another search.
    EXPECT_EQ(call("F_SAME"), 101);
    unsigned long st = 0;
    unsigned short ret = 0;
    const unsigned short text[] = {OT_TYPE_STRING};
    EXPECT_EQ(ob_func_search(s(), "f_same", text, 1, &ret, &st), nullptr);
    EXPECT_NE(st, unsigned(OB_PROTO_FOUND));
}

}  // namespace
}  // namespace interptest
