// Global declarations along the library list and the binding of a group's global references: a
// library of two entries declares a global variable, a global function and classes; the test
// group refers to them and reaches the variable's value in the session's copy of its group.
#include "tests/groups/fixture.h"

#include "objects/globals/glbsym.h"
#include "objects/types/types.h"

#include <string>
#include <vector>

namespace typestest {
namespace {

using grouptest::GroupTest;
using grouptest::main_class_group;

std::vector<std::string> g_errors;

class Globals : public GroupTest {
protected:
    void SetUp() override
    {
        GroupTest::SetUp();
        qwlib::LookupEntry total;
        total.name = "gi_total";
        total.type = 2;
        total.flags = 0x0500;
        path = library(
            "app.qwd",
            {{"app.apl",
              main_class_group("app", {{"gi_total", 0xFFFF, 2, 0, qwlib::kDeclVariable}}, {total}).serialize()},
             {"f_calc.fun",
              main_class_group("f_calc", {{"f_calc", 0xFFFF, 0x8001, 3, qwlib::kDeclFunction}}).serialize()},
             {"w_win.win", main_class_group("w_win").serialize()}});
        const char* names[] = {path.c_str()};
        ASSERT_EQ(ob_set_liblist(session, names, 1), 1);
        ob_set_default_appl(session, path.c_str(), "app");
        OB_TYPES_VALUE_ROWS rows = ob_types_value_rows();
        rows.raise_error = [](obthis*, long number, const char* argument) {
            g_errors.push_back(std::to_string(number) + " " + argument);
        };
        rows.raise_error3 = [](obthis*, long number, const char* a, const char* b, const char* c) {
            g_errors.push_back(std::to_string(number) + " " + a + "|" + b + "|" + c);
        };
        saved = ob_exchange_types_value_rows(rows);
        g_errors.clear();
    }
    void TearDown() override
    {
        ob_exchange_types_value_rows(saved);
        GroupTest::TearDown();
    }
    const char* group_name(long id) { return id < 0 ? "(none)" : ob_get_group_name(session, static_cast<unsigned short>(id)); }
    // w_win's group and its main class.
    OB_GROUP* win_group(unsigned short* win)
    {
        long id = -1;
        *win = ob_liblist_global_search(s(), "w_win", &id);
        return ob_types_group(s(), static_cast<unsigned short>(id));
    }
    // w_win's group given a control class cb_ok nested in w_win and a field cb_ok of w_win of
    // that type.
    struct WinControl {
        OB_GROUP* group = nullptr;
        unsigned short win = OB_NO_CLASS, control = OB_NO_CLASS;
        OB_CLASS_ENTRY* win_entry = nullptr;
    };
    WinControl win_with_control()
    {
        WinControl w;
        w.group = win_group(&w.win);
        unsigned long st = 0;
        w.control = w.group ? ob_type_declare_class(s(), w.group, "cb_ok", 2, OB_SLOT_CLASS, OB_NO_CLASS, w.win, 0, &st)
                            : OB_NO_CLASS;
        OB_GROUP* where = w.group;
        unsigned short id = w.win;
        w.win_entry = st == 0 && w.group ? ob_get_class_entry(s(), &where, &id) : nullptr;
        if (w.win_entry && ob_var_declare(s(), &w.win_entry->fields, "cb_ok", 0x0500, 0, w.control, &st) == OB_NO_INDEX)
            w.win_entry = nullptr;
        return w;
    }
    obthis* s() { return session.get(); }

    std::string path;
    OB_TYPES_VALUE_ROWS saved = {};
};

TEST_F(Globals, DeclarationsAlongTheLibraryList)
{
    long id = 0;
    EXPECT_EQ(ob_global_decl_search(s(), "GI_TOTAL", &id), 0);
    EXPECT_STREQ(group_name(id), "app");
    unsigned short word = 0;
    EXPECT_EQ(ob_global_func_decl_search(s(), "f_calc", &id, &word), 3);
    EXPECT_EQ(word, 0x8001);
    EXPECT_STREQ(group_name(id), "f_calc");
    EXPECT_EQ(ob_liblist_global_search(s(), "w_win", &id), 0x8001);
    EXPECT_STREQ(group_name(id), "w_win");

    EXPECT_EQ(ob_global_decl_search(s(), "f_calc", &id), 0xFFFF) << "a function is no variable";
    EXPECT_EQ(id, -1);
    EXPECT_EQ(ob_global_func_decl_search(s(), "gi_total", &id, &word), 0xFFFF);
    EXPECT_EQ(word, OB_NO_CLASS);
    EXPECT_EQ(ob_liblist_global_search(s(), "w_absent", &id), OB_NO_CLASS);
    EXPECT_EQ(id, -1);
    EXPECT_EQ(ob_is_a_system_class(s(), "w_win"), 0) << "not a class of the runtime library";

    OT_DATA_NODE* node = ob_get_global_var_data(s(), "gi_total");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(reinterpret_cast<OB_LOOKUP_ENTRY*>(reinterpret_cast<char*>(node) - 12)->type, 2);
    EXPECT_EQ(ob_get_global_var_data(s(), "gi_none"), nullptr);
}

TEST_F(Globals, ReferencesAreBoundWhereTheirGroupIsFirstNeeded)
{
    // A group of the session's own, outside the library list, refers to the library's globals.
    OB_GROUP* g = ob_create_group_structure(s(), "h");
    ASSERT_NE(g, nullptr);
    ASSERT_NE(g->shared_symbols, nullptr);
    const long var = ob_add_glbsym_var(s(), g, "gi_total", 0, 0, 0xFFFF, 0, 0);
    const unsigned short cls = ob_add_glbsym_class(s(), g, "f_calc", 0, 0, 0xFFFF, 0, 0);
    ASSERT_GE(var, 0);
    ASSERT_NE(cls, 0xFFFF);

    OB_GROUP* vars = ob_get_glbsym_group(s(), g, static_cast<unsigned long>(var));
    ASSERT_NE(vars, nullptr);
    const OB_GLBSYM& bound = g->glbsym->records[var];
    EXPECT_TRUE(ob_glbsym_resolved(bound));
    EXPECT_EQ(bound.group_id, vars->id);
    EXPECT_EQ(bound.word_b, 0) << "the variable's index in its group";
    OB_GROUP* calc = ob_get_glbsym_group(s(), g, cls);
    ASSERT_NE(calc, nullptr);
    EXPECT_STREQ(group_name(calc->id), "f_calc") << "the class of the function's entry";
    EXPECT_EQ(g->glbsym->records[cls].word_b, 0x8001);

    // A global reference in the shared variables reaches the declaring group's session copy.
    unsigned long st = 0;
    const unsigned short local = ob_var_declare(s(), g->shared_symbols, "gi_total", 0x0540, 0, 2, &st);
    ASSERT_NE(local, OB_NO_INDEX);
    g->shared_symbols->lookup->entries[local].data = static_cast<unsigned long>(var);
    OB_GROUP* where = g;
    unsigned short index = local;
    EXPECT_EQ(ob_global_indirect(s(), &where, &index), ob_get_global_var_data(s(), "gi_total"));
    EXPECT_EQ(where, vars);
    EXPECT_EQ(index, 0);
    EXPECT_TRUE(g_errors.empty());

    // A name nobody declares: not bound; a runtime session raises 20507 for it.
    const long nowhere = ob_add_glbsym_var(s(), g, "gi_nowhere", 0, 0, 0xFFFF, 0, 0);
    EXPECT_EQ(ob_get_glbsym_group(s(), g, static_cast<unsigned long>(nowhere)), nullptr);
    EXPECT_TRUE(g_errors.empty()) << "not in a runtime session";
    s()->runtime = 1;
    EXPECT_EQ(ob_resolve_group_glbsym_refs(s(), g), 0);
    s()->runtime = 0;
    EXPECT_EQ(g_errors, (std::vector<std::string>{"20507 gi_nowhere"}));
    g->shared_symbols->lookup->entries[local].data = static_cast<unsigned long>(nowhere);
    where = g;
    index = local;
    EXPECT_EQ(ob_global_indirect(s(), &where, &index), nullptr);
    EXPECT_EQ(where, g) << "left as it was";
    ob_del_group_structure(s(), g);
}

TEST_F(Globals, AncestorsMustAgreeWithTheLibraryList)
{
    // Group h's classes descend from classes of other groups through global class references.
    OB_GROUP* g = ob_create_group_structure(s(), "h");
    ASSERT_NE(g, nullptr);
    unsigned long st = 0;
    auto declare = [&](const char* name, unsigned short super) {
        const unsigned short id = ob_type_declare_class(s(), g, name, 2, OB_SLOT_CLASS, super, OB_NO_CLASS, 0, &st);
        EXPECT_EQ(st, 0u) << name;
        return id;
    };
    // A reference of h bound by hand to (group, class id), declared as an indirect type of h.
    auto bound_ref = [&](const char* name, const OB_GROUP* to, unsigned short class_id) {
        const unsigned short symbol =
            ob_add_glbsym_class(s(), g, name, 0, 0, to->id, 0, static_cast<unsigned long>(class_id) << 16);
        EXPECT_NE(symbol, OB_NO_INDEX);
        return ob_indirect_type_declare(s(), g, name, symbol, &st);
    };

    // w_win is found along the library list, and its reference is bound there: accepted, and so
    // is a class of h two steps down (the middle class is h's own).
    const unsigned short win = static_cast<unsigned short>(ob_get_local_class(s(), g, "w_win", 0, &st) >> 16);
    ASSERT_EQ(st, 0u);
    const unsigned short child = declare("w_child", win);
    const unsigned short grandchild = declare("w_grandchild", child);
    EXPECT_EQ(ob_check_group_ancestors(s(), g, grandchild), 1);
    EXPECT_EQ(ob_check_group_ancestors(s(), g, declare("w_root", OB_NO_CLASS)), 1) << "no ancestor";
    EXPECT_TRUE(g_errors.empty());

    // A reference bound to another group than the library list now gives for the name (f_calc is
    // the class of the function's entry there).
    long app_id = -1;
    ASSERT_EQ(ob_liblist_global_search(s(), "app", &app_id), 0x8001);
    OB_GROUP* app = ob_types_group(s(), static_cast<unsigned short>(app_id));
    ASSERT_NE(app, nullptr);
    const unsigned short stale = declare("w_stale", bound_ref("f_calc", app, 0x8001));
    EXPECT_EQ(ob_check_group_ancestors(s(), g, stale), 0);

    // A class of a listed group that the library list does not give for its name (no entry of
    // that name declares it).
    const unsigned short inner =
        ob_type_declare_class(s(), app, "n_inner", 2, OB_SLOT_CLASS, OB_NO_CLASS, OB_NO_CLASS, 0, &st);
    ASSERT_EQ(st, 0u);
    const unsigned short unlisted = declare("n_unlisted", bound_ref("n_inner", app, inner));

    // A Super that does not resolve at all.
    const unsigned short orphan = declare("n_orphan", bound_ref("n_gone", app, 0x8030));
    EXPECT_EQ(ob_check_group_ancestors(s(), g, unlisted), 0);
    EXPECT_EQ(ob_check_group_ancestors(s(), g, orphan), 0);
    EXPECT_EQ(ob_check_group_ancestors(s(), g, 0x8040), 0) << "the class itself does not resolve";
    EXPECT_EQ(g_errors, (std::vector<std::string>{"25004 f_calc|app|f_calc", "25003 n_inner|h|", "25002 n_gone||",
                                                  "25002 ||"}));
    ob_del_group_structure(s(), g);
}

TEST_F(Globals, InheritedFieldTypesAreNamedInTheDescendantsGroup)
{
    // w_win's group declares a control class nested in w_win, a field of w_win of that type, and
    // (below) a field whose type is a global reference nobody declares.
    const WinControl w = win_with_control();
    ASSERT_NE(w.win_entry, nullptr);
    OB_GROUP* a = w.group;
    OB_CLASS_ENTRY* win_entry = w.win_entry;
    const unsigned short control = w.control;
    unsigned long st = 0;
    OB_GROUP* where = a;
    unsigned short id = w.win;

    // A descendant of w_win in group h gets a class cb_ok of its own, nested in it, whose Super is
    // the secondary class "w_win`cb_ok" that reaches the ancestor's control.
    OB_GROUP* h = ob_create_group_structure(s(), "h");
    ASSERT_NE(h, nullptr);
    const unsigned short win_ref = static_cast<unsigned short>(ob_get_local_class(s(), h, "w_win", 0, &st) >> 16);
    const unsigned short desc = ob_type_declare(s(), h, "w_desc", 2, OB_SLOT_CLASS, win_ref, OB_NO_CLASS, 0, &st);
    ASSERT_NE(desc, OB_NO_CLASS);
    EXPECT_EQ(st, 0u);
    const unsigned short own = ob_type_reference(s(), h, "cb_ok");
    const unsigned short secondary = ob_type_reference(s(), h, "w_win`cb_ok");
    ASSERT_NE(own, OB_NO_CLASS);
    ASSERT_NE(secondary, OB_NO_CLASS);
    where = h;
    id = own;
    OB_CLASS_ENTRY* own_entry = ob_get_class_entry(s(), &where, &id);
    ASSERT_NE(own_entry, nullptr);
    EXPECT_EQ(where, h) << "a class of h's own";
    EXPECT_EQ(own_entry->record->super, secondary);
    EXPECT_EQ(own_entry->record->nested, desc);
    where = h;
    id = secondary;
    ASSERT_EQ(ob_class_indirect(s(), &where, &id), 1);
    EXPECT_EQ(where, a);
    EXPECT_EQ(id, control) << "the secondary class reaches the ancestor's control";

    // A second descendant finds the type named already.
    const unsigned long slots = h->typedefs->descript.slots_used;
    ob_type_declare(s(), h, "w_desc2", 2, OB_SLOT_CLASS, win_ref, OB_NO_CLASS, 0, &st);
    EXPECT_EQ(st, 0u);
    EXPECT_EQ(h->typedefs->descript.slots_used, slots + 1) << "only w_desc2 itself";

    // Renaming a nested class names the old one again: a fresh group gets cb_ok back.
    OB_GROUP* h2 = ob_create_group_structure(s(), "h2");
    const unsigned short ref2 = static_cast<unsigned short>(ob_get_local_class(s(), h2, "w_win", 0, &st) >> 16);
    const unsigned short desc2 =
        ob_type_declare_class(s(), h2, "w_other", 2, OB_SLOT_CLASS, ref2, OB_NO_CLASS, 0, &st);
    EXPECT_EQ(ob_reinherit_nested_class(s(), "cb_none", h2, desc2), 0);
    EXPECT_EQ(ob_type_reference(s(), h2, "cb_ok"), OB_NO_CLASS);
    EXPECT_EQ(ob_reinherit_nested_class(s(), "cb_ok", h2, desc2), 0);
    EXPECT_NE(ob_type_reference(s(), h2, "cb_ok"), OB_NO_CLASS);

    // A field type the descendant cannot name: status 2, the class itself is declared.
    const unsigned short gone_symbol = ob_add_glbsym_class(s(), a, "n_gone", 0, 0, 0xFFFF, 0, 0);
    const unsigned short gone = ob_indirect_type_declare(s(), a, "n_gone", gone_symbol, &st);
    ASSERT_NE(gone, OB_NO_CLASS);
    ASSERT_NE(ob_var_declare(s(), &win_entry->fields, "n_field", 0x0500, 0, gone, &st), OB_NO_INDEX);
    OB_GROUP* h3 = ob_create_group_structure(s(), "h3");
    const unsigned short ref3 = static_cast<unsigned short>(ob_get_local_class(s(), h3, "w_win", 0, &st) >> 16);
    EXPECT_NE(ob_type_declare(s(), h3, "w_third", 2, OB_SLOT_CLASS, ref3, OB_NO_CLASS, 0, &st), OB_NO_CLASS);
    EXPECT_EQ(st, 2u);
    const unsigned short lost = ob_type_declare(s(), h3, "w_lost", 2, OB_SLOT_CLASS, 0x8030, OB_NO_CLASS, 0, &st);
    EXPECT_EQ(lost, ob_type_reference(s(), h3, "w_lost"));
    EXPECT_EQ(st, 2u) << "a Super that does not resolve";
    for (OB_GROUP* made : {h, h2, h3})
        ob_del_group_structure(s(), made);
}

TEST_F(Globals, StructuresOfTheAncestorsGroupAreNamedThroughTheirSecondaryClass)
{
    // A system type group whose slot 0x62 is the structure class 16482.
    OB_GROUP* system = ob_create_group_structure(s(), "_typedef");
    ASSERT_NE(system, nullptr);
    unsigned long st = 0;
    unsigned short structure = OB_NO_CLASS;
    for (int i = 0; i <= 0x62; ++i) {
        const std::string name = i == 0x62 ? "structure" : "sys_" + std::to_string(i);
        structure = ob_type_declare_class(s(), system, name.c_str(), 1, OB_SLOT_CLASS, OB_NO_CLASS, OB_NO_CLASS, 0, &st);
    }
    ASSERT_EQ(structure, 16482);
    OB_GROUP* saved_system = s()->system_group;
    s()->system_group = system;

    // w_win's group declares a structure inside w_win.
    unsigned short win = OB_NO_CLASS;
    OB_GROUP* a = win_group(&win);
    ASSERT_NE(a, nullptr);
    const unsigned short point = ob_type_declare_class(s(), a, "str_point", 2, OB_SLOT_CLASS, structure, win, 0, &st);
    ASSERT_EQ(st, 0u);

    // A descendant in h names it through "w_win`str_point", not by a class of its own.
    OB_GROUP* h = ob_create_group_structure(s(), "h");
    const unsigned short win_ref = static_cast<unsigned short>(ob_get_local_class(s(), h, "w_win", 0, &st) >> 16);
    EXPECT_NE(ob_type_declare(s(), h, "w_desc", 2, OB_SLOT_CLASS, win_ref, OB_NO_CLASS, 0, &st), OB_NO_CLASS);
    EXPECT_EQ(st, 0u);
    const unsigned short secondary = ob_type_reference(s(), h, "w_win`str_point");
    ASSERT_NE(secondary, OB_NO_CLASS);
    EXPECT_EQ(ob_type_reference(s(), h, "str_point"), OB_NO_CLASS) << "no class of h's own";
    OB_GROUP* where = h;
    unsigned short id = secondary;
    ASSERT_EQ(ob_class_indirect(s(), &where, &id), 1);
    EXPECT_EQ(where, a);
    EXPECT_EQ(id, point);

    ob_del_group_structure(s(), h);
    s()->system_group = saved_system;
    ob_del_group_structure(s(), system);
}

TEST_F(Globals, ANestedDescendantNamesAnInheritedTypeThroughItsSecondaryClass)
{
    // w_win holds a field of its nested control class cb_ok.
    const WinControl w = win_with_control();
    ASSERT_NE(w.win_entry, nullptr);
    OB_GROUP* a = w.group;
    const unsigned short control = w.control;
    unsigned long st = 0;
    OB_GROUP* where = a;
    unsigned short id = w.win;

    // A class nested in w_outer descends from w_win: w_win is no ancestor of its primary class,
    // so the control is named through "w_win`cb_ok" and h gets no cb_ok of its own.
    OB_GROUP* h = ob_create_group_structure(s(), "h");
    const unsigned short outer = ob_type_declare(s(), h, "w_outer", 2, OB_SLOT_CLASS, OB_NO_CLASS, OB_NO_CLASS, 0, &st);
    const unsigned short win_ref = static_cast<unsigned short>(ob_get_local_class(s(), h, "w_win", 0, &st) >> 16);
    EXPECT_NE(ob_type_declare(s(), h, "w_inner", 2, OB_SLOT_CLASS, win_ref, outer, 0, &st), OB_NO_CLASS);
    EXPECT_EQ(st, 0u);
    const unsigned short secondary = ob_type_reference(s(), h, "w_win`cb_ok");
    ASSERT_NE(secondary, OB_NO_CLASS);
    EXPECT_EQ(ob_type_reference(s(), h, "cb_ok"), OB_NO_CLASS);
    where = h;
    id = secondary;
    ASSERT_EQ(ob_class_indirect(s(), &where, &id), 1);
    EXPECT_EQ(where, a);
    EXPECT_EQ(id, control);
    ob_del_group_structure(s(), h);
}

}  // namespace
}  // namespace typestest
