// Reflection on one builder-made group "app": class, type and enumeration definitions found by
// name, their properties read through the routines of the reflection classes, the
// type-information sessions behind them, and the end of a run while scripts still hold
// definitions.
#include "tests/ide/fixture.h"

#include <cctype>
#include <string>

#include "sessions/sessions.h"

namespace {

using Routine = long(QWAPI*)(obthis*, unsigned long);

constexpr unsigned short kStructure = 0x4062, kNonVisual = 0x4063;

class Reflection : public idetest::QueryTest {
protected:
    // n_inner (0x8004) : nonvisualobject, declared within n_user; s_point (0x8005) : structure,
    // autoinstantiated; colour (0x8006) an enumeration of three items.
    enum : unsigned short { kInner = 0x8004, kPoint = 0x8005, kColour = 0x8006 };
    void customise(qwlib::Typedef& t) override
    {
        t.cls("n_inner", kInner).super(kNonVisual).slot().nested = kUser;
        qwlib::TypeSlot& point = t.cls("s_point", kPoint).super(kStructure).slot();
        point.autoinstantiate = true;
        t.enumeration("colour", kColour, {{"red", 0}, {"green", 1}, {"blue", 2}});
    }
    // n_user, n_child, s_point and colour are global names of the group; n_inner is not.
    void customise_group(qwlib::Group& g) override
    {
        for (auto [name, id] : {std::pair<const char*, unsigned short>{"n_user", kUser}, {"n_child", kChild},
                                {"s_point", kPoint}, {"colour", kColour}})
            g.glbsyms.push_back({name, 0xFFFF, 0, id, qwlib::kDeclClass});
    }

    // Calls a routine as the interpreter does, on the object, with the arguments.
    OT_RETURN_VAL call(Routine routine, OB_RTINST* on, std::vector<OT_DATA_NODE> args = {})
    {
        ob_set_curr_rtinst_and_return(s(), on);
        ot_set_arglist(s(), args.empty() ? nullptr : args.data(), nullptr);
        EXPECT_EQ(routine(s(), static_cast<unsigned long>(args.size())), 1);
        ob_unset_curr_rtinst_and_return(s());
        unsigned short g;
        return *ot_take_return_val(s(), &g);
    }
    static bool is_null(const OT_RETURN_VAL& r) { return (r.node.flags & OT_FLAG_NULL) != 0; }
    static std::string text(const OT_RETURN_VAL& r)
    {
        EXPECT_EQ(r.node.type, OT_TYPE_STRING);
        const char* p = reinterpret_cast<const char*>(r.node.data);
        return p && !is_null(r) ? p : "<null>";
    }
    static OB_RTINST* object(const OT_RETURN_VAL& r)
    {
        return is_null(r) ? nullptr : reinterpret_cast<OB_RTINST*>(r.node.data);
    }
    std::string name_of(OB_RTINST* definition) { return text(call(TypeDefinition_GetName, definition)); }
    bool flag(Routine routine, OB_RTINST* on)
    {
        const OT_RETURN_VAL r = call(routine, on);
        EXPECT_EQ(r.node.type, OT_TYPE_BOOL);
        EXPECT_FALSE(is_null(r));
        return r.node.data != 0;
    }
    OB_RTINST* find_class(const char* name) { return ob_class_definition_from_name(s(), name, nullptr, 0); }
    OB_RTINST* find_type(const char* name) { return ob_type_definition_from_name(s(), name, nullptr, 0); }
    static OT_DATA_NODE long_(long v) { return {static_cast<unsigned long>(v), OT_FLAGS_INLINE32, OT_TYPE_LONG}; }
    // The (subscript count, subscripts) arguments of an item routine.
    std::vector<OT_DATA_NODE> item(long subscript)
    {
        subscripts_ = subscript;
        return {{1, OT_FLAGS_INLINE32, OT_TYPE_ULONG},
                {reinterpret_cast<unsigned long>(&subscripts_), OT_FLAGS_APART, OT_TYPE_LONG}};
    }

private:
    long subscripts_ = 0;
};

TEST_F(Reflection, ClassDefinitionsOfTheGroup)
{
    const struct {
        const char* find;
        const char* name;
        const char* data_type;
        bool visual, structure, system, autoinstantiate;
    } rows[] = {
        {"app", "app", "application", false, false, false, false},
        {"n_user", "app`n_user", "userobject", true, false, false, false},
        {"n_child", "app`n_child", "userobject", true, false, false, false},
        {"s_point", "app`s_point", "structure", false, true, false, true},
        {"userobject", "userobject", "userobject", true, false, true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.find);
        OB_RTINST* d = find_class(row.find);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(name_of(d), row.name);
        EXPECT_EQ(text(call(TypeDefinition_GetDataTypeOf, d)), row.data_type);
        const OT_RETURN_VAL category = call(TypeDefinition_GetCategory, d);
        EXPECT_EQ(category.node.type, 16605);
        EXPECT_EQ(category.node.data, 2u);
        EXPECT_FALSE(flag(TypeDefinition_GetIsVariableLength, d));
        EXPECT_EQ(flag(TypeDefinition_GetIsVisualType, d), row.visual);
        EXPECT_EQ(flag(TypeDefinition_GetIsStructure, d), row.structure);
        EXPECT_EQ(flag(TypeDefinition_GetIsSystemType, d), row.system);
        EXPECT_EQ(flag(ClassDef_GetIsAutoinstantiate, d), row.autoinstantiate);
    }
    EXPECT_EQ(text(call(TypeDefinition_GetLibraryName, find_class("n_user"))), path);
    EXPECT_EQ(find_class("colour"), nullptr) << "an enumeration is no class";
    EXPECT_EQ(find_class("no_such_class"), nullptr);
    EXPECT_EQ(name_of(find_class("app`n_child")), "app`n_child") << "global`class";
}

TEST_F(Reflection, AncestorsEnclosingAndNestedClasses)
{
    OB_RTINST* child = find_class("n_child");
    OB_RTINST* user = object(call(ClassDef_GetAncestor, child));
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(name_of(user), "app`n_user");
    OB_RTINST* system = object(call(ClassDef_GetAncestor, user));
    ASSERT_NE(system, nullptr) << "a system ancestor is a definition too";
    EXPECT_EQ(name_of(system), "userobject");
    EXPECT_TRUE(flag(TypeDefinition_GetIsSystemType, system));
    EXPECT_EQ(object(call(ClassDef_GetWithInClass, user)), nullptr);

    EXPECT_EQ(find_class("n_inner"), nullptr) << "not a global name";
    OB_RTINST* inner = find_class("app`n_inner");
    OB_RTINST* within = object(call(ClassDef_GetWithInClass, inner));
    ASSERT_NE(within, nullptr);
    EXPECT_EQ(name_of(within), "app`n_user");

    OB_RTINST* owner = find_class("n_user");
    EXPECT_EQ(call(ClassDef_GetNumNstClasses, owner).node.data, 1u);
    EXPECT_EQ(static_cast<long>(call(ClassDef_GetNumNstClasses, owner, {long_(2)}).node.data), -1);
    OB_RTINST* nested = object(call(ClassDef_GetNestedClass, owner, item(1)));
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(name_of(nested), "app`n_inner");
    EXPECT_EQ(object(call(ClassDef_GetNestedClass, owner, item(2))), nullptr);
    EXPECT_EQ(call(ClassDef_GetNumNstClasses, find_class("n_child")).node.data, 0u);
}

TEST_F(Reflection, TypeDefinitionsAndEnumerationItems)
{
    const struct {
        const char* name;
        const char* class_name;
        unsigned long category;
        bool variable_length;
    } rows[] = {{"string", "SimpleTypeDefinition", 0, true}, {"blob", "SimpleTypeDefinition", 0, true},
                {"any", "SimpleTypeDefinition", 0, true},     {"long", "SimpleTypeDefinition", 0, false},
                {"colour", "EnumerationDefinition", 1, false}, {"n_user", "ClassDefinition", 2, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        OB_RTINST* d = find_type(row.name);
        ASSERT_NE(d, nullptr);
        EXPECT_STREQ(ob_get_native_ptr_field(s(), d)->class_name(), row.class_name);
        EXPECT_EQ(call(TypeDefinition_GetCategory, d).node.data, row.category);
        EXPECT_EQ(flag(TypeDefinition_GetIsVariableLength, d), row.variable_length);
        EXPECT_FALSE(flag(TypeDefinition_GetIsSystemType, d));
    }
    EXPECT_EQ(name_of(find_type("long")), "long");
    EXPECT_EQ(text(call(TypeDefinition_GetDataTypeOf, find_type("long"))), "long");

    // The items come out in the reverse order of the enumeration's list (red, green, blue as
    // stored).
    OB_RTINST* colour = find_type("colour");
    EXPECT_EQ(call(EnumerationDefinition_EnumUpperBound, colour).node.data, 3u);
    EXPECT_EQ(static_cast<long>(call(EnumerationDefinition_EnumUpperBound, colour, {long_(2)}).node.data), -1);
    const struct {
        long subscript;
        const char* name;
        unsigned long value;
    } items[] = {{1, "blue", 2}, {2, "green", 1}, {3, "red", 0}};
    for (const auto& i : items) {
        OB_RTINST* item_object = object(call(EnumerationDefinition_GetEnumeration, colour, item(i.subscript)));
        ASSERT_NE(item_object, nullptr) << i.subscript;
        EXPECT_EQ(text(call(EnumerationItemDefinition_getName, item_object)), i.name);
        EXPECT_EQ(call(EnumerationItemDefinition_getValue, item_object).node.data, i.value);
    }
    EXPECT_EQ(object(call(EnumerationDefinition_GetEnumeration, colour, item(4))), nullptr);
    EXPECT_EQ(find_type("no_such_type"), nullptr);
}

TEST_F(Reflection, BoundRoutinesAndMissingDefinitions)
{
    // fn1DLowerBound: 1 without argument or with dimension 1, -1 for another, null for a null one.
    EXPECT_EQ(call(fn1DLowerBound, nullptr).node.data, 1u);
    EXPECT_EQ(call(fn1DLowerBound, nullptr, {long_(1)}).node.data, 1u);
    EXPECT_EQ(static_cast<long>(call(fn1DLowerBound, nullptr, {long_(2)}).node.data), -1);
    EXPECT_TRUE(is_null(call(fn1DLowerBound, nullptr, {{0, OT_FLAGS_INLINE32 | OT_FLAG_NULL, OT_TYPE_LONG}})));

    // An object without its native definition answers null.
    OB_RTINST* bare = create(kUser);
    for (Routine r : {TypeDefinition_GetName, TypeDefinition_GetIsStructure, ClassDef_GetAncestor,
                      TypeDefinition_GetCategory, EnumerationDefinition_EnumUpperBound})
        EXPECT_TRUE(is_null(call(r, bare)));
}

TEST_F(Reflection, EveryObjectAnswersItsClassDefinition)
{
    OB_RTINST* instance = create(kChild);
    OB_RTINST* d = object(call(QuillObject_getClassDefinition, instance));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(name_of(d), "app`n_child") << "found under the qualified name";
    EXPECT_TRUE(is_null(call(QuillObject_getClassDefinition, nullptr)));
}

TEST_F(Reflection, TheOwnListHasOneRecord)
{
    OB_TYPEINFO_SESSION* first = ob_get_typeinfo_session(s(), nullptr, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ob_get_typeinfo_session(s(), nullptr, 0), first);
    char* none[] = {nullptr};
    EXPECT_EQ(ob_get_typeinfo_session(s(), none, 0), first) << "a count of 0 is the own list";
    // Releasing the record of the own list never destroys it.
    ob_release_typeinfo_session(first);
    ob_release_typeinfo_session(first);
    EXPECT_EQ(ob_get_typeinfo_session(s(), nullptr, 0), first);
}

TEST_F(Reflection, AnotherLibraryListHasAnAuxiliarySessionOfItsOwn)
{
    // A library the session's own list does not hold: the group n_other standing for its class.
    std::string other = library("other.qwl", {{"n_other.udo", grouptest::main_class_group("n_other").serialize()}});
    std::string upper = other;
    for (char& c : upper)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    char* list[] = {other.data()};
    char* other_case[] = {upper.data()};
    // The auxiliary sessions load from the asking session's runtime library: the built one (in this
    // program "qwcore.dll" names the program itself).
    char module[MAX_PATH];
    ASSERT_NE(GetFullPathNameA("qwcore.dll", MAX_PATH, module, nullptr), 0u);
    s()->runtime_library = qwstg_strdup(s()->storage, module, nullptr);
    OB_TYPEINFO_SESSION* record = ob_get_typeinfo_session(s(), list, 1);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(ob_get_typeinfo_session(s(), list, 1), record) << "the same list shares its record";
    OB_TYPEINFO_SESSION* second = ob_get_typeinfo_session(s(), other_case, 1);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, record) << "names compare exactly";
    EXPECT_EQ(shlist_get_count(s()->typeinfo_sessions), 2);

    // Names are resolved in the auxiliary session; the definition's script object is the asking
    // session's.
    EXPECT_EQ(find_class("n_other"), nullptr);
    OB_RTINST* d = ob_class_definition_from_name(s(), "n_other", list, 1);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(name_of(d), "n_other") << "the class that names its group";
    EXPECT_EQ(text(call(TypeDefinition_GetLibraryName, d)), other);
    OB_RTINST* root = object(call(ClassDef_GetAncestor, d));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(name_of(root), "n_other`n_other_root");
    EXPECT_EQ(ob_get_typeinfo_session(s(), list, 1), record);
    // The last definition gone, the record stays with its session for the next question.
    call(ClassDefinitionObject_destroyObject, d);
    EXPECT_EQ(ob_get_typeinfo_session(s(), list, 1), record);
    EXPECT_EQ(name_of(ob_class_definition_from_name(s(), "n_other", list, 1)), "n_other");
    ob_free_typeinfo_sessions(s());
    EXPECT_EQ(s()->typeinfo_sessions, nullptr);
}

TEST_F(Reflection, ADefinitionHeldAfterTheRecordsEndReadsNull)
{
    OB_RTINST* d = find_class("n_user");
    OB_RTINST* ancestor = object(call(ClassDef_GetAncestor, d));
    ASSERT_NE(ancestor, nullptr);
    EXPECT_EQ(name_of(d), "app`n_user");
    ob_free_typeinfo_sessions(s());
    EXPECT_EQ(s()->typeinfo_sessions, nullptr);
    EXPECT_EQ(ob_get_native_ptr_field(s(), d), nullptr);
    EXPECT_TRUE(is_null(call(TypeDefinition_GetName, d)));
    EXPECT_TRUE(is_null(call(ClassDef_GetAncestor, ancestor)));
    // The script objects' own end finds nothing to release.
    call(ClassDefinitionObject_destroyObject, d);
    // A new question makes a new record.
    EXPECT_EQ(name_of(find_class("n_user")), "app`n_user");
}

TEST_F(Reflection, ScriptObjectsReleaseTheirDefinitionsAndGroupLocks)
{
    OB_GROUP_ENTRY* entry = ob_group_entry(s(), group->id);
    ASSERT_NE(entry, nullptr);
    const long locks = entry->lock_count;
    OB_RTINST* d = find_class("n_user");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(entry->lock_count, locks + 1) << "a referenced definition pins its group";
    call(ClassDefinitionObject_destroyObject, d);
    EXPECT_EQ(entry->lock_count, locks);
    EXPECT_EQ(ob_get_native_ptr_field(s(), d), nullptr);
}

TEST_F(Reflection, AFailedGroupLockIsNotGivenBack)
{
    OB_GROUP_ENTRY* entry = ob_group_entry(s(), group->id);
    ASSERT_NE(entry, nullptr);
    const long state = entry->lock_state, count = entry->lock_count;
    entry->lock_state = OB_LOCK_SYSTEM;  // refuses the read/write lock
    OB_RTINST* d = find_class("n_user");
    ASSERT_NE(d, nullptr) << "the definition stands; the run has its error 20588";
    entry->lock_state = OB_LOCK_READ;
    entry->lock_count = 5;
    call(ClassDefinitionObject_destroyObject, d);
    EXPECT_EQ(entry->lock_count, 5) << "the last release takes no lock it did not take";
    entry->lock_state = state;
    entry->lock_count = count;
}

}  // namespace
