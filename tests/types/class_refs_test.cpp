// A group's references to classes by name, on the group w_win of a library whose other group,
// app (: app_root), declares the global variable gi_total: the class of a name as w_win sees it,
// the inherited secondary class of app's class, the classification of a name used in a class of
// w_win, deleting and renaming a type, and the variables found by name in mode 3.
#include "tests/groups/fixture.h"

#include "objects/types/types.h"

#include <string>

namespace typestest {
namespace {

using grouptest::GroupTest;
using grouptest::main_class_group;

constexpr unsigned short kLong = 2, kInline32 = 0x1D00, kGlobalReference = 0x0040;

class ClassRefs : public GroupTest {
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
             {"w_win.win", main_class_group("w_win").serialize()}});
        const char* names[] = {path.c_str()};
        ASSERT_EQ(ob_set_liblist(session, names, 1), 1);
        ob_set_default_appl(session, path.c_str(), "app");
        win = ob_loader_find_group(session, path.c_str(), "w_win.win", OB_LOCK_NONE, 0);
        ASSERT_NE(win, nullptr);
    }
    obthis* s() { return session.get(); }
    OB_GROUP* g() { return win; }
    unsigned short declare(const char* name, unsigned short super = OB_NO_CLASS,
                           unsigned short nested = OB_NO_CLASS)
    {
        unsigned long st = 9;
        const unsigned short id = ob_type_declare_class(s(), g(), name, 2, OB_SLOT_CLASS, super, nested, 0, &st);
        EXPECT_EQ(st, 0u) << name;
        return id;
    }
    void field(unsigned short class_id, const char* name, unsigned short decl = 0)
    {
        OB_GROUP* where = g();
        unsigned short id = class_id;
        OB_CLASS_ENTRY* e = ob_get_class_entry(s(), &where, &id);
        ASSERT_NE(e, nullptr);
        unsigned long st = 9;
        ASSERT_NE(ob_var_declare(s(), &e->fields, name, kInline32, decl, kLong, &st), OB_NO_INDEX) << name;
    }
    unsigned long handle(unsigned short id) { return g()->id | static_cast<unsigned long>(id) << 16; }

    std::string path;
    OB_GROUP* win = nullptr;
};

TEST_F(ClassRefs, TheClassOfANameIsTheGroupsOwnOrReferencedThroughTheList)
{
    const unsigned short own = declare("n_own");
    unsigned long st = 9;
    EXPECT_EQ(ob_get_local_class(s(), g(), "N_OWN", 0, &st), handle(own));
    EXPECT_EQ(st, 0u);

    // Only looking: the class where it is declared, nothing added here.
    const unsigned long looked = ob_get_local_class(s(), g(), "app", 1, &st);
    EXPECT_EQ(looked >> 16, 0x8001u);
    EXPECT_STREQ(ob_get_group_name(s(), static_cast<unsigned short>(looked & 0xFFFF)), "app");
    EXPECT_EQ(ob_type_reference(s(), g(), "app"), OB_NO_CLASS);

    // Referenced: an indirect slot of this group that resolves to app's class.
    const unsigned long referenced = ob_get_local_class(s(), g(), "app", 0, &st);
    EXPECT_EQ(st, 0u);
    EXPECT_EQ(referenced & 0xFFFF, g()->id);
    OB_GROUP* where = g();
    unsigned short id = static_cast<unsigned short>(referenced >> 16);
    EXPECT_EQ(ob_is_class_indirect(s(), g(), id), 1);
    ASSERT_EQ(ob_class_indirect(s(), &where, &id), 1);
    EXPECT_EQ(id, 0x8001);
    EXPECT_EQ(where->id, looked & 0xFFFF);
    EXPECT_EQ(ob_get_local_class(s(), g(), "app", 0, &st), referenced) << "found as the group's own now";

    EXPECT_EQ(ob_get_local_class(s(), g(), "nothing", 0, &st) >> 16, OB_NO_CLASS);
    EXPECT_EQ(st, 2u);
}

TEST_F(ClassRefs, ASecondaryClassIsInheritedThroughTheQualifiersGroup)
{
    session.trace({22});
    unsigned long st = 9;
    const unsigned short id = ob_decl_indirect_sec_class(s(), g(), "app", "app_root", &st);
    ASSERT_NE(id, OB_NO_CLASS);
    EXPECT_EQ(st, 0u);
    EXPECT_EQ(ob_type_reference(s(), g(), "app`app_root"), id);
    OB_GROUP* where = g();
    unsigned short resolved = id;
    ASSERT_EQ(ob_class_indirect(s(), &where, &resolved), 1);
    EXPECT_EQ(resolved, 0x8000);
    EXPECT_STREQ(ob_get_group_name(s(), where->id), "app");
    EXPECT_NE(session.trace_text().find("Declare indirect inherited class \"app`app_root\" in group w_win\n"),
              std::string::npos)
        << session.trace_text();
    EXPECT_EQ(ob_decl_indirect_sec_class(s(), g(), "app", "app_root", &st), id) << "declared once";

    EXPECT_EQ(ob_decl_indirect_sec_class(s(), g(), "app", "nope", &st), OB_NO_CLASS);
    EXPECT_EQ(st, 2u);
    EXPECT_EQ(ob_decl_indirect_sec_class(s(), g(), "w_none", "app_root", &st), OB_NO_CLASS);
    EXPECT_EQ(st, 2u);
}

TEST_F(ClassRefs, ANameUsedInAClassIsFoundInTheFixedOrder)
{
    // c_base { ic_max constant, il_shared }, c_leaf : c_base { il_own }, c_inner nested in c_leaf.
    const unsigned short base = declare("c_base");
    const unsigned short leaf = declare("c_leaf", base);
    const unsigned short inner = declare("c_inner", OB_NO_CLASS, leaf);
    field(base, "ic_max", 0x0004);
    field(base, "sv_count");
    field(leaf, "il_own");
    unsigned long st = 9;
    ASSERT_NE(ob_var_declare(s(), g()->shared_symbols, "sv_count", kInline32, 0, kLong, &st), OB_NO_INDEX);

    const struct {
        const char* name;
        unsigned short class_id;
        long skip, from_super;
        long found;
        unsigned long kind;
        long constant;
    } rows[] = {
        {"sv_count", leaf, 0, 0, 1, 2, 0},  // the shared variable first
        {"sv_count", leaf, 1, 0, 1, 3, 0},  // skipped: the field of the Super
        {"gi_total", leaf, 0, 0, 1, 1, 0},  // a global variable along the list
        {"il_own", leaf, 0, 0, 1, 3, 0},   {"ic_max", leaf, 0, 0, 1, 3, 1},
        {"il_own", leaf, 0, 1, 0, 99, 0},  // from the Super on
        {"il_own", inner, 0, 0, 1, 4, 0},  // a field of the enclosing class
        {"ic_max", inner, 0, 0, 1, 4, 1},  {"zz", leaf, 0, 0, 0, 99, 0},
    };
    for (const auto& r : rows) {
        unsigned long kind = 99;
        long constant = 7;
        EXPECT_EQ(ob_symbol_search(s(), handle(r.class_id), 0, r.name, r.skip, r.from_super, &kind, &constant),
                  r.found)
            << r.name << " in " << std::hex << r.class_id;
        EXPECT_EQ(kind, r.kind) << r.name;
        EXPECT_EQ(constant, r.constant) << r.name;
    }
    unsigned long kind = 99;
    EXPECT_EQ(ob_symbol_search(s(), handle(leaf), 1, "zz", 0, 0, &kind, nullptr), 0);
    EXPECT_EQ(kind, 2u) << "the search flag marks a miss as shared";
}

TEST_F(ClassRefs, RenamedAndDeletedTypes)
{
    const unsigned short id = declare("n_temp");
    declare("n_other");
    EXPECT_EQ(ob_rename_type_slot(s(), g(), id, "n_renamed"), 1);
    EXPECT_EQ(ob_type_reference(s(), g(), "n_temp"), OB_NO_CLASS);
    EXPECT_EQ(ob_type_reference(s(), g(), "N_RENAMED"), id);
    EXPECT_EQ(ob_rename_type_slot(s(), g(), id, "n_other"), 0) << "a name the group has";

    EXPECT_EQ(ob_type_delete(s(), g(), id), 1);
    EXPECT_EQ(ob_type_reference(s(), g(), "n_renamed"), OB_NO_CLASS);
    OB_GROUP* where = g();
    unsigned short gone = id;
    EXPECT_EQ(ob_get_class_entry(s(), &where, &gone), nullptr);
    EXPECT_NE(declare("n_next"), id) << "the slot is not given again";
    EXPECT_EQ(ob_type_delete(s(), g(), id), 0) << "nothing left to delete";
}

TEST_F(ClassRefs, InMode3VariablesAreFoundByTheirNames)
{
    OB_GROUP* app = ob_loader_find_group(session, path.c_str(), "app.apl", OB_LOCK_NONE, 0);
    ASSERT_NE(app, nullptr);
    OT_DATA_NODE* total = ob_get_global_var_data(s(), "gi_total");
    ASSERT_NE(total, nullptr) << "the session's copy of app's variables";
    OB_GROUP* where = app;
    EXPECT_EQ(ob_get_unupdated_shared_var(s(), &where, 0), nullptr) << "only in mode 3";
    const long mode = ob_set_mode(s(), OB_MODE_SAVE_NATIVE);
    EXPECT_EQ(ob_get_unupdated_shared_var(s(), &where, 0), total);
    EXPECT_EQ(where, app);
    EXPECT_EQ(ob_get_unupdated_global_var(s(), &where, 0), total);
    EXPECT_EQ(ob_get_unupdated_shared_var(s(), &where, 5), nullptr) << "beyond the variables";

    // The running routine's locals: a variable of its own and a reference to the global.
    OB_ROUTINE_INST routine = {};
    ASSERT_EQ(ob_symblock_init(s(), &routine.locals, 7, 4, 64, nullptr), 1);
    const auto declare_local = [&](const char* name, unsigned long data, unsigned short flags) {
        unsigned long status = 0;
        const unsigned short i = ob_looksym_declare(s(), &routine.locals, name, &status);
        OB_LOOKUP_ENTRY& e = routine.locals.lookup->entries[i];
        e.data = data;
        e.flags = flags | OB_ENTRY_DECLARED;
        e.type = kLong;
    };
    declare_local("li_a", 5, kInline32);
    declare_local("gi_total", 0, kInline32 | kGlobalReference);
    s()->routine_inst = &routine;
    where = g();
    OT_DATA_NODE* own = ob_get_unupdated_routine_var(s(), &where, 0);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(*reinterpret_cast<const unsigned long*>(own), 5u) << "its data word";
    EXPECT_EQ(ob_get_unupdated_routine_var(s(), &where, 1), total);
    EXPECT_EQ(where, app);
    EXPECT_EQ(ob_get_unupdated_routine_var(s(), &where, 2), nullptr);
    s()->routine_inst = nullptr;
    ob_set_mode(s(), mode);
    ob_symblock_free(s(), &routine.locals);
}

// The interpreter's simple type names, for this test: int and string.
long two_simple_types(const char* name)
{
    return _stricmp(name, "int") == 0 ? 1 : _stricmp(name, "string") == 0 ? 6 : -1;
}

// Type names to type words and argument records: simple types, the group's own classes, classes
// along the library list (referenced through a new indirect slot), and names nothing declares.
TEST_F(ClassRefs, TypeNamesBecomeTypeWordsAndArgumentRecords)
{
    OB_TYPES_VALUE_ROWS rows = ob_types_value_rows();
    rows.simple_type = two_simple_types;
    const OB_TYPES_VALUE_ROWS saved = ob_exchange_types_value_rows(rows);
    const unsigned short own = declare("n_own");

    EXPECT_EQ(ob_resolve_type_name(s(), g(), "String"), 6);
    EXPECT_EQ(ob_resolve_type_name(s(), g(), "n_own"), own);
    EXPECT_EQ(ob_resolve_type_name(s(), g(), "app"), 0x8001) << "app's class, where it is declared";
    EXPECT_EQ(ob_resolve_type_name(s(), g(), "n_nowhere"), OB_NO_CLASS);

    // f(int ai_count, ref app a_app[]) returns string.
    const unsigned short modes[] = {0, 1};
    const char* types[] = {"int", "app"};
    const char* names[] = {"AI_Count", "a_app"};
    const unsigned short arrays[] = {0, 1};
    unsigned short ret = 0;
    OB_PROTO_ARG* args = nullptr;
    ASSERT_EQ(ob_create_proto_args(s(), g()->id, "string", 2, modes, types, names, arrays, &ret, &args), 1);
    ASSERT_NE(args, nullptr);
    EXPECT_EQ(ret, 6);
    EXPECT_EQ(args[0].type, 1);
    EXPECT_EQ(args[0].flags, 0);
    EXPECT_STREQ(ob_conpool_text(g()->typedefs->conpool, args[0].name), "ai_count");
    EXPECT_EQ(args[1].flags, 0x0003) << "by reference (mode 1 in bits 1-2), an array";
    EXPECT_EQ(args[1].array, 0u);
    OB_GROUP* where = g();
    unsigned short app = args[1].type;
    EXPECT_EQ(ob_class_indirect(s(), &where, &app), 1) << "an indirect slot of this group to app's class";
    EXPECT_STREQ(ob_get_group_name(s(), where->id), "app");
    qwstg_fee(s()->storage, args);

    // Without names the records carry 0xFFFF; an empty return type is void; a name nothing
    // declares fails the whole call.
    ASSERT_EQ(ob_create_proto_args(s(), g()->id, "", 1, modes, types, nullptr, nullptr, &ret, &args), 1);
    EXPECT_EQ(ret, 0);
    EXPECT_EQ(args[0].name, 0xFFFFu);
    qwstg_fee(s()->storage, args);
    const char* unknown[] = {"int", "n_nowhere"};
    EXPECT_EQ(ob_create_proto_args(s(), g()->id, "", 2, modes, unknown, nullptr, nullptr, &ret, &args), 0);
    EXPECT_EQ(args, nullptr);

    // The throws list: class ids in order, or nothing when one name does not resolve.
    unsigned short* list = nullptr;
    const char* thrown[] = {"n_own", "app"};
    ASSERT_EQ(ob_create_proto_throws_list(s(), g()->id, 2, thrown, &list), 1);
    EXPECT_EQ(list[0], own);
    EXPECT_EQ(list[1] & OB_CLASS_SPACE_MASK, 0x8000);
    qwstg_fee(s()->storage, list);
    const char* bad[] = {"n_own", "n_nowhere"};
    EXPECT_EQ(ob_create_proto_throws_list(s(), g()->id, 2, bad, &list), 0);
    EXPECT_EQ(list, nullptr);
    ob_exchange_types_value_rows(saved);
}

}  // namespace
}  // namespace typestest
