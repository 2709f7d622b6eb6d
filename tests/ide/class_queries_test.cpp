// The class and name queries over a builder-made group: global names along the library list and
// their trace, enumerations, the classes and enumerations of a group, the application's external
// functions, and the bounds texts of arrays and array definitions.
#include "tests/ide/fixture.h"

#include "interpreter/interpreter.h"
#include "interpreter/values/hooks.h"

namespace idetest {
namespace {

using Instances = QueryTest;
constexpr unsigned short kStructure = 16482;

// Besides the fixture's classes: the enumeration e_colour (0x8004), the structure s_point (0x8005)
// and, in the application class, an external function and a script function.
class Classes : public QueryTest {
protected:
    enum : unsigned short { kColour = 0x8004, kPoint = 0x8005 };

    void customise(qwlib::Typedef& t) override
    {
        t.enumeration("e_colour", kColour, {{"green", 5}, {"red", 0}});  // stored in name order
        t.cls("s_point", kPoint).super(kStructure);
        qwlib::ClassBuilder(t, 0).function("f_beep", 0).sysdll("user32.dll", "MessageBeep").function("of_plain", 0);
    }
    std::vector<std::pair<std::string, unsigned long>> entries(OB_CLASS_NAME_ENTRY* list, unsigned long count)
    {
        std::vector<std::pair<std::string, unsigned long>> out;
        for (unsigned long i = 0; i < count; ++i)
            out.emplace_back(list[i].name, list[i].handle);
        if (list)
            ob_free_memory(s(), list);
        return out;
    }
};

TEST_F(Classes, GlobalReferencesAlongTheLibraryList)
{
    unsigned short found = 0;
    EXPECT_EQ(ob_global_reference(s(), "app", &found), handle(kApp));
    EXPECT_EQ(found, group->id);
    session.trace({OB_TRACE_QUERIES});
    EXPECT_EQ(ob_global_reference(s(), "nothing", &found) >> 16, OB_NO_CLASS);
    const std::string text = session.trace_text();
    const size_t name = text.find("Name: nothing\n");
    EXPECT_NE(name, std::string::npos) << text;
    EXPECT_LT(text.find("ob_global_reference"), name) << text;
    EXPECT_GT(text.rfind("ob_global_reference"), name) << text;

    EXPECT_EQ(ob_global_reference_of_class(s(), "app", &found, kApplication), handle(kApp));
    EXPECT_EQ(ob_global_reference_of_class(s(), "app", &found, kUserObject) >> 16, OB_NO_CLASS)
        << "a class that does not descend from the code asked for";
    EXPECT_EQ(ob_global_reference_of_class(s(), "nothing", &found, kApplication) >> 16, OB_NO_CLASS);

    // An undeclared function: 0xFFFF, the class half marked, the group half left as it was.
    OB_CLASS_HNDL h = 0x12340077;
    EXPECT_EQ(ob_get_global_func_index(s(), "f_nothing", &h), 0xFFFF);
    EXPECT_EQ(h, 0xC0000077ul);
}

TEST_F(Classes, NamesInOneLibrary)
{
    // A library of its own with the global function f_calc (entry "f_calc.fun").
    qwlib::Typedef t;
    t.cls("f_calc_root", 0x8000);
    t.cls("f_calc", 0x8001).super(0x8000).function("f_calc", qwlib::T_LONG).code("SM_RETURN 0 0");
    qwlib::assign_vtables(t);
    qwlib::Group g("f_calc");
    g.glbsyms.push_back({"f_calc", 0xFFFF, 0x8001, 0, qwlib::kDeclFunction});
    g.tail = qwlib::tables(qwlib::SymBlock(), t);
    const std::string funcs = library("funcs.qwd", {{"f_calc.fun", g.serialize()}});

    OB_CLASS_HNDL h = 0x12340077;
    EXPECT_EQ(ob_get_func_index_in_lib(s(), "f_calc", funcs.c_str(), &h), 0);
    const unsigned short calc_group = ob_class_hndl_group(h);
    EXPECT_NE(calc_group, OB_NO_GROUP);
    EXPECT_EQ(ob_class_hndl_class(h), 0x8001);
    h = 0x12340077;
    EXPECT_EQ(ob_get_func_index_in_lib(s(), "f_none", funcs.c_str(), &h), 0xFFFF);
    EXPECT_EQ(h, 0xC0000077ul) << "the group half is left as it was";

    unsigned short found = 0;
    session.trace({OB_TRACE_QUERIES});
    EXPECT_EQ(ob_global_reference_in_lib(s(), "f_calc", funcs.c_str(), &found, 16481),
              ob_make_class_hndl(calc_group, 0x8001));
    EXPECT_EQ(found, calc_group);
    EXPECT_NE(session.trace_text().find("Name: f_calc, Lib: " + funcs + "\n"), std::string::npos)
        << session.trace_text();
    EXPECT_EQ(ob_global_reference_in_lib(s(), "f_none", funcs.c_str(), &found, 16481) >> 16, OB_NO_CLASS);
}

TEST_F(Classes, Enumerations)
{
    const OT_DATA_NODE colour = {5, OT_FLAGS_ENUM_CONST, kColour}, user = {0, OT_FLAGS_APART, kUser};
    EXPECT_EQ(ob_is_an_enum(s(), group->id, &colour), 1);
    EXPECT_EQ(ob_is_an_enum(s(), group->id, &user), 0);
    unsigned long count = 9;
    OB_ENUM_INFO* items = ob_get_enum_info(s(), handle(kColour), &count);
    ASSERT_NE(items, nullptr);
    ASSERT_EQ(count, 2u);
    EXPECT_STREQ(items[0].name, "green");
    EXPECT_EQ(items[0].value, 5);
    EXPECT_STREQ(items[1].name, "red");
    ob_free_memory(s(), items);
    for (unsigned short id : {0x3FFF, 0xC000, static_cast<int>(kUser)}) {
        count = 9;
        EXPECT_EQ(ob_get_enum_info(s(), handle(id), &count), nullptr) << std::hex << id;
        EXPECT_EQ(count, 0u) << std::hex << id;
    }
    unsigned long n = 0;
    OB_CLASS_NAME_ENTRY* enums = ob_get_enums_within_group(s(), group->id, &n);
    EXPECT_EQ(entries(enums, n),
              (std::vector<std::pair<std::string, unsigned long>>{{"e_colour", handle(kColour)}}));
}

TEST_F(Classes, ClassesOfAGroupByAncestor)
{
    using List = std::vector<std::pair<std::string, unsigned long>>;
    const struct {
        unsigned short filter;
        List expected;
    } rows[] = {
        {kStructure, {{"s_point", handle(kPoint)}}},
        {kUserObject, {{"n_user", handle(kUser)}, {"n_child", handle(kChild)}}},
        {kUser, {{"n_user", handle(kUser)}, {"n_child", handle(kChild)}}},
        {kChild, {{"n_child", handle(kChild)}}},
        {OT_TYPE_LONG, {}},  // a simple type matches no class
    };
    for (const auto& row : rows) {
        unsigned long count = 9;
        OB_CLASS_NAME_ENTRY* list = ob_get_classes_within_group(s(), group->id, row.filter, &count);
        EXPECT_EQ(list == nullptr, row.expected.empty()) << row.filter;
        EXPECT_EQ(entries(list, count), row.expected) << row.filter;
    }
}

TEST_F(Classes, ExternalFunctionsOfTheApplication)
{
    unsigned long count = 9;
    const char** names = ob_get_dll_func_names(s(), &count);
    ASSERT_NE(names, nullptr);
    ASSERT_EQ(count, 1u);
    EXPECT_STREQ(names[0], "f_beep");
    ob_free_memory(s(), names);
}

TEST_F(Instances, NoExternalFunctionsGiveNullAndCountZero)
{
    unsigned long count = 9;
    EXPECT_EQ(ob_get_dll_func_names(s(), &count), nullptr);
    EXPECT_EQ(count, 0u);
}

// w_orphan (0x8006) derives from w_gone (0x8005), a class of a group that no library of the list
// holds. The group's classes are checked with its own class, app, which here derives from a class
// of the group (app_base : application) rather than from the system class directly.
class Orphans : public QueryTest {
protected:
    void customise(qwlib::Typedef& t) override
    {
        t.cls("app_base", 0x8004).super(qwlib::kSysApplication);
        t.slots[kApp & 0x3FFF].super_id = 0x8004;
    }
    void finish(qwlib::Typedef& t) override
    {
        t.indirect("w_gone", 0x8005, 1);
        t.cls("w_orphan", kOrphan).super(0x8005);
    }
    void customise_group(qwlib::Group& g) override
    {
        g.glbsyms.push_back({"w_gone", 0xFFFF, 0, 0, qwlib::kRefClass});
    }
    static constexpr unsigned short kOrphan = 0x8006;
};

TEST_F(Orphans, ClassesWhoseAncestorIsGoneByHandle)
{
    // By the group id, and by a class handle of the group (its low half).
    for (unsigned long asked : {static_cast<unsigned long>(group->id), handle(kUser)}) {
        unsigned long count = 9;
        OB_CLASS_HNDL* orphans = ob_get_orphaned_classes(s(), asked, &count);
        ASSERT_NE(orphans, nullptr) << std::hex << asked;
        ASSERT_EQ(count, 1u);
        EXPECT_EQ(orphans[0], handle(kOrphan));
        ob_free_memory(s(), orphans);
    }
    unsigned long count = 9;
    EXPECT_EQ(ob_get_orphaned_classes(s(), 0x7F, &count), nullptr) << "no such group";
    EXPECT_EQ(count, 0u);
}

TEST_F(Instances, AGroupWithoutOrphansGivesNull)
{
    unsigned long count = 9;
    EXPECT_EQ(ob_get_orphaned_classes(s(), group->id, &count), nullptr);
    EXPECT_EQ(count, 0u);
}

TEST(BoundsTexts, ArraysAndArrayDefinitions)
{
    qwt::TestSession session;
    obthis* s = session;
    const OB_ARRAY_BOUND two[] = {{2, 5}, {0, 9}}, from_one[] = {{1, 10}};
    const struct {
        unsigned long dimensions;
        const OB_ARRAY_BOUND* bounds;
        long unbounded;
        const char* expected;
    } formats[] = {
        {2, two, 0, "[2 TO 5, 0 TO 9]"}, {1, from_one, 0, "[10]"}, {1, two, 0, "[2 TO 5]"}, {1, from_one, 1, "[]"},
    };
    for (const auto& f : formats) {
        char* text = ob_format_array_bounds(s, f.dimensions, f.bounds, f.unbounded);
        EXPECT_STREQ(text, f.expected);
        ob_free_memory(s, text);
    }

    OB_NARRAY* fixed = ob_narray_create_static(s, nullptr, 40, OT_TYPE_LONG << 16 | OB_NO_GROUP, sizeof(OT_DATA_NODE),
                                               2, two, OT_FLAGS_INLINE32, 0, 0, nullptr);
    OB_NARRAY* dynamic = ob_narray_create_dynamic(s, nullptr, OT_TYPE_LONG << 16 | OB_NO_GROUP, sizeof(OT_DATA_NODE),
                                                  OT_FLAGS_INLINE32, 0, 0, nullptr);
    const OT_DATA_NODE fixed_node = {reinterpret_cast<unsigned long>(fixed), OT_FLAGS_ARRAY, OT_TYPE_LONG};
    const OT_DATA_NODE dynamic_node = {reinterpret_cast<unsigned long>(dynamic), OT_FLAGS_ARRAY, OT_TYPE_LONG};
    const OT_DATA_NODE scalar = {7, OT_FLAGS_INLINE32, OT_TYPE_LONG};
    char* text = ob_get_array_bounds_string(s, 0, &fixed_node);
    EXPECT_STREQ(text, "[2 TO 5, 0 TO 9]");
    ob_free_memory(s, text);
    text = ob_get_array_bounds_string(s, 0, &dynamic_node);
    EXPECT_STREQ(text, "[]");
    ob_free_memory(s, text);
    EXPECT_EQ(ob_get_array_bounds_string(s, 0, &scalar), nullptr);
    ob_narray_free(s, fixed);
    ob_narray_free(s, dynamic);

    // A field record of an array carries its array definition: header, a word, bound pairs.
    struct {
        unsigned short header, flags;
        long bounds[2];
    } bounded = {0x4001, 0, {1, 10}}, unbounded = {0x0001, 0, {0, 0}};
    OB_VARIABLE_INFO info = {};
    info.valueFlags = OT_FLAGS_ARRAY;
    info.data = reinterpret_cast<unsigned long>(&bounded);
    text = ob_get_array_bounds_string_from_field_info(s, &info);
    EXPECT_STREQ(text, "[10]");
    ob_free_memory(s, text);
    info.data = reinterpret_cast<unsigned long>(&unbounded);
    text = ob_get_array_bounds_string_from_field_info(s, &info);
    EXPECT_STREQ(text, "[]");
    ob_free_memory(s, text);
    info.valueFlags = OT_FLAGS_INLINE32;
    EXPECT_EQ(ob_get_array_bounds_string_from_field_info(s, &info), nullptr);
}

// A global class of the library list made by its name, as the plug-in start makes its object.
TEST_F(Classes, CreatedByTheirGlobalName)
{
    // The local objects make the instance through the interpreter's row, as qwcore's wiring fills it.
    RT_HOOKS rows = rt_hooks();
    rows.create_local_object = [](obthis* s, OB_GROUP* group, unsigned short class_id) -> OB_RTINST* {
        OB_RTINST* made = nullptr;
        ob_create_local_object(s, group, class_id, nullptr, &made);
        return made;
    };
    const RT_HOOKS saved = rt_exchange_hooks(rows);
    OB_RTINST* instance = reinterpret_cast<OB_RTINST*>(1);
    EXPECT_EQ(rt_create_obinst(s(), "n_nothing", &instance), 0);
    EXPECT_EQ(instance, nullptr);
    for (const char* name : {"app", "APP"}) {
        ASSERT_EQ(rt_create_obinst(s(), name, &instance), 1) << name;
        ASSERT_NE(instance, nullptr);
        unsigned short group_id = 0, class_id = 0;
        ob_get_rtinst_class_id(s(), instance, &group_id, &class_id);
        EXPECT_EQ(group_id, group->id);
        EXPECT_EQ(class_id, kApp);
        ob_destroy_obinst(s(), instance);
    }
    rows.create_local_object = nullptr;
    rt_exchange_hooks(rows);
    EXPECT_EQ(rt_create_obinst(s(), "app", &instance), 0) << "no local objects wired";
    rt_exchange_hooks(saved);
}

}  // namespace
}  // namespace idetest
