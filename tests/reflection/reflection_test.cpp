// Reflection on one builder-made group "app": class, type and enumeration definitions found by
// name, their properties read through the routines of the reflection classes, the
// type-information sessions behind them, and the end of a run while scripts still hold
// definitions.
#include "tests/ide/fixture.h"

#include "sessions/window_hooks.h"
#include "windows/events/events.h"

#include <cctype>
#include <string>

#include "sessions/reflection/definitions.h"
#include "sessions/sessions.h"
#include "tests/support/routine_call.h"

namespace {

using Routine = qwt::NativeRoutine;

// Class ids given to super() when the extra classes are built: s_point stands on the first and
// n_inner on the second. The tests see the result as data types and flags, for instance
// "structure" for s_point.
constexpr unsigned short kStructure = 0x4062, kNonVisual = 0x4063;

// The overrides shape the group that the tests then read: customise adds to the type definitions,
// shared_block supplies the variables and customise_group the global names. The remaining members
// are shorthands that call a native routine and unpack its answer. A change to the built classes
// usually means changing expected lists in several tests, since names, order and counts are
// compared exactly.
class Reflection : public idetest::QueryTest {
protected:
    // n_inner (0x8004) : nonvisualobject, declared within n_user; s_point (0x8005) : structure,
    // autoinstantiated; colour (0x8006) an enumeration of three items.
    enum : unsigned short { kInner = 0x8004, kPoint = 0x8005, kColour = 0x8006 };
    // Adds to a Typedef that must already hold n_user and n_child, because slot_of throws when it
    // can't find them. The array details that the builder calls here don't set are patched into
    // the finished tables afterwards, so the patches have to come after the builder chain.
    void customise(qwlib::Typedef& t) override
    {
        // Setting nested to n_user's id is what places this class within n_user: it gives n_user
        // its one nested class and n_inner its enclosing class.
        t.cls("n_inner", kInner).super(kNonVisual).slot().nested = kUser;
        // The reference points into t, so it is used at once, before the enumeration is added.
        qwlib::TypeSlot& point = t.cls("s_point", kPoint).super(kStructure).slot();
        point.autoinstantiate = true;
        // The stored order matters: the enumeration test expects the items back in reverse, blue
        // first and red last.
        t.enumeration("colour", kColour, {{"red", 0}, {"green", 1}, {"blue", 2}});
        // n_user: a bounded and an unbounded array, a function with a by-value and a by-reference
        // argument, an event of its own and the system's constructor event it scripts; n_child: a field of its own and il_count redeclared.
        builder(t, kUser)
            .array_field("il_grid", qwlib::T_LONG,
                         qwlib::array_definition(qwlib::array_item_flags(qwlib::T_LONG), {{1, 3}, {2, 5}}))
            .array_field("il_list", qwlib::T_LONG, qwlib::array_definition(qwlib::array_item_flags(qwlib::T_LONG)))
            .function("of_add", qwlib::T_LONG)
            .arg("ai_value", qwlib::T_LONG)
            .arg("as_text", qwlib::T_STRING, 2)
            .code("SM_RETURN 0 0")
            .event("ue_go", qwlib::kNoEvent)
            .code("SM_RETURN 0 0")
            // the system's constructor event, scripted here with its system event id
            .event("constructor", static_cast<uint16_t>(FN_SysEvtSrch("qwm_constructor")))
            .code("SM_RETURN 0 0")
            // of_match overloads: (ref long array, string) and (string)
            .function("of_match", qwlib::T_LONG)
            .arg("al_values", qwlib::T_LONG, 0x0003)
            .arg("as_name", qwlib::T_STRING)
            .code("SM_RETURN 0 0")
            .function("of_match", qwlib::T_STRING)
            .arg("as_only", qwlib::T_STRING)
            .code("SM_RETURN 0 0")
            // of_locals(long a, ref string b): long x, string y[3] and a compiler temporary
            .function("of_locals", qwlib::T_LONG)
            .arg("a", qwlib::T_LONG)
            .arg("b", qwlib::T_STRING, 2)
            .local("x", qwlib::T_LONG)
            .local("y", qwlib::T_STRING)
            .local("\x01t1", qwlib::T_LONG)
            .code("SM_RETURN 0 0")
            // of_bare(): no locals
            .function("of_bare", qwlib::T_LONG)
            .code("SM_RETURN 0 0");
        // The body is reached again by index because the routines' local tables exist only once
        // the chain above has run. In the chain local() is given just a name and a type, so making
        // y an array takes direct edits to its entry.
        qwlib::ClassBody& body = t.slots[slot_of(t, kUser)].body;
        // Finds of_locals by its shape rather than its name. Its table holds the two arguments and
        // then the three locals, a, b, x, y and the temporary, so it has five entries with y at
        // index 3.
        for (size_t r = 0; r < body.routines.size(); ++r) {
            qwlib::SymBlock& locals = body.routines[r].locals;
            // The size is compared first, so entries[3] is read only in a table that has it.
            // Adding an argument or a local to of_locals breaks this match, and y would then
            // silently stay a scalar until the local variable test fails.
            if (locals.entries.size() != 5 || locals.entries[3].name != "y")
                continue;
            // The entry's flags and its array definition belong together: the flags mark y as an
            // array, and the definition at the same index gives its bounds.
            locals.entries[3].flags = qwlib::kArrayEntryFlags;
            // The array definitions run parallel to the entries, so the list is sized to all five
            // and only index 3, that of y, is filled.
            locals.arraydefs.resize(5);
            locals.arraydefs[3] = qwlib::array_definition(qwlib::array_item_flags(qwlib::T_STRING), {{1, 3}});
        }
        // of_match's first argument is a long array of bounds 1 to 3
        for (qwlib::Proto& p : t.slots[slot_of(t, kUser)].body.protos)
            if (p.name == "of_match" && p.args.size() == 2)
                p.arg_arrays = {qwlib::array_definition(qwlib::array_item_flags(qwlib::T_LONG), {{1, 3}})};
        // The order of the two fields matters, because the next statement marks whichever was
        // added last. With il_count last, back() is the field that n_user also has; the other way
        // round is_name would be marked as the redeclared one.
        builder(t, kChild).field("is_name", qwlib::T_STRING).field("il_count", qwlib::T_LONG);

        // This bit is what the variable test reads back: il_count answers true to overriding its
        // ancestor's value, while is_name, added without the bit, answers false.
        t.slots[slot_of(t, kChild)].body.fields.entries.back().decl |= 0x08;  // redeclared
    }
    // Searches by class id and accepts only a slot marked present. It gives an index instead of a
    // reference because ClassBuilder is made from the Typedef and an index. An unknown id throws,
    // so a mistake in the setup ends the test there and does not change some other class.
    static size_t slot_of(qwlib::Typedef& t, unsigned short id)
    {
        for (size_t i = 0; i < t.slots.size(); ++i)
            if (t.slots[i].class_id == id && t.slots[i].present)
                return i;
        throw std::runtime_error("no such class");
    }
    // Reopens a class that is already in t so that more members can be appended to it, where
    // t.cls() is used to start a new one.
    static qwlib::ClassBuilder builder(qwlib::Typedef& t, unsigned short id) { return {t, slot_of(t, id)}; }

    // The names of a definition's list through its count and item routines.
    std::vector<OB_RTINST*> items(Routine count, Routine item_of, OB_RTINST* on)
    {
        // Null items are kept as null pointers in their place, so the vector's length equals the
        // count and index i holds subscript i + 1. Callers have to test each pointer before using
        // it.
        std::vector<OB_RTINST*> out;
        // The cast to a signed long makes an answer of -1, which ClassDef_GetNumScripts gives for
        // an object without a definition, end the loop before its first round and yield an empty
        // list.
        const long n = static_cast<long>(call(count, on).node.data);
        for (long i = 1; i <= n; ++i)
            out.push_back(object(call(item_of, on, item(i))));
        return out;
    }
    // Gives the first item whose name matches exactly, or null. With overloads such as the two
    // of_match functions it can reach only the first, which is why the matching test tells them
    // apart by their arguments.
    OB_RTINST* named(Routine count, Routine item_of, Routine name_of_item, OB_RTINST* on, const std::string& name)
    {
        for (OB_RTINST* i : items(count, item_of, on))
            if (i && text(call(name_of_item, i)) == name)
                return i;
        return nullptr;
    }
    // Inherited variables are found too, since the class's list includes those of its ancestors:
    // il_grid is declared in n_user but can be asked of n_child.
    OB_RTINST* variable(OB_RTINST* cls, const std::string& name)
    {
        return named(ClassDef_GetNumVariables, ClassDef_GetVariable, VariableDef_GetName, cls, name);
    }
    // Works along the inherited scripts as well, so of_add, written in n_user, is found on
    // n_child.
    OB_RTINST* script(OB_RTINST* cls, const std::string& name)
    {
        return named(ClassDef_GetNumScripts, ClassDef_GetRoutine, ScriptDef_GetName, cls, name);
    }
    // A shared variable ss_shared and a global variable gl_global of the group.
    qwlib::SymBlock shared_block() override
    {
        // Both entries are declared alike apart from name and type. What makes gl_global a global
        // variable is its row among the group's global symbols, added in customise_group;
        // ss_shared has no such row and is reported as shared.
        qwlib::SymBlock b;
        b.entries.push_back({"ss_shared", 0, 0, 0x0000FFFF, 0, qwlib::kDeclared, qwlib::T_STRING});
        b.entries.push_back({"gl_global", 0, 0, 0x0000FFFF, 0, qwlib::kDeclared, qwlib::T_LONG});
        return b;
    }
    // n_user, n_child, s_point and colour are global names of the group; n_inner is not.
    void customise_group(qwlib::Group& g) override
    {
        // The 1 agrees with gl_global's index in the block made by shared_block, counted from 0,
        // just as the class rows below carry a class id in that place. Reordering the block means
        // revisiting this row.
        g.glbsyms.push_back({"gl_global", 0xFFFF, 0, 1, qwlib::kDeclVariable});
        // Leaving n_inner out is deliberate: the nesting test needs a class that can't be found by
        // its plain name but is found as app`n_inner.
        for (auto [name, id] : {std::pair<const char*, unsigned short>{"n_user", kUser}, {"n_child", kChild},
                                {"s_point", kPoint}, {"colour", kColour}})
            g.glbsyms.push_back({name, 0xFFFF, 0, id, qwlib::kDeclClass});
    }

    // Calls a routine as the interpreter does, on the object, with the arguments.
    OT_RETURN_VAL call(Routine routine, OB_RTINST* on, std::vector<OT_DATA_NODE> args = {})
    {
        // The number of arguments is part of what is being tested: the count routines answer the
        // item count when called with none, and take one argument as a dimension.
        return qwt::call_routine(s(), routine, on, std::move(args));
    }
    static bool is_null(const OT_RETURN_VAL& r) { return (r.node.flags & OT_FLAG_NULL) != 0; }
    static std::string text(const OT_RETURN_VAL& r)
    {
        // Null becomes the visible text "<null>", so a comparison with "" passes only for a string
        // that is really there and empty, as with the event name of ue_go.
        EXPECT_EQ(r.node.type, OT_TYPE_STRING);
        const char* p = reinterpret_cast<const char*>(r.node.data);
        return p && !is_null(r) ? p : "<null>";
    }
    static OB_RTINST* object(const OT_RETURN_VAL& r)
    {
        // A null answer turns into a null pointer, which lets the tests compare directly with
        // nullptr whatever the data part holds.
        return is_null(r) ? nullptr : reinterpret_cast<OB_RTINST*>(r.node.data);
    }
    std::string name_of(OB_RTINST* definition) { return text(call(TypeDefinition_GetName, definition)); }
    bool flag(Routine routine, OB_RTINST* on)
    {
        // The null check keeps a null answer from passing as false. Without it, an EXPECT_FALSE on
        // a flag could succeed on an object that has no definition at all.
        const OT_RETURN_VAL r = call(routine, on);
        EXPECT_EQ(r.node.type, OT_TYPE_BOOL);
        EXPECT_FALSE(is_null(r));
        return r.node.data != 0;
    }
    // No list and a count of 0 mean the session's own library list. The other tests pass a list of
    // file names to the same function to look elsewhere.
    OB_RTINST* find_class(const char* name) { return ob_class_definition_from_name(s(), name, nullptr, 0); }
    // Accepts more than find_class does: simple types such as long and enumerations such as colour
    // are found here, while find_class answers null for colour.
    OB_RTINST* find_type(const char* name) { return ob_type_definition_from_name(s(), name, nullptr, 0); }
    // The value travels in the node itself, as the inline flag says, so nothing has to outlive the
    // call.
    static OT_DATA_NODE long_(long v) { return {static_cast<unsigned long>(v), OT_FLAGS_INLINE32, OT_TYPE_LONG}; }
    // The (subscript count, subscripts) arguments of an item routine.
    std::vector<OT_DATA_NODE> item(long subscript)
    {
        // The second argument carries the address of this member, not the number, so the member
        // has to outlive the call that reads it. Each use overwrites the last one: pass the result
        // straight to a call and don't keep two of them. For item(3) the arguments are a count of
        // 1 and the address of a long holding 3.
        subscripts_ = subscript;
        return {{1, OT_FLAGS_INLINE32, OT_TYPE_ULONG},
                {reinterpret_cast<unsigned long>(&subscripts_), OT_FLAGS_APART, OT_TYPE_LONG}};
    }

    // True when the instance is among the live instances of the system type group, where the
    // definitions' script objects are made; the instance itself is not read.
    bool live(OB_RTINST* instance)
    {
        // Only addresses are compared, so the question can be put about an instance that may
        // already be destroyed. Without an entry for the group the loop does not start and the
        // answer is false.
        const unsigned short id = s()->system_group_id;
        const OB_GROUP_ENTRY* e = ob_group_entry(s(), id);
        for (long i = 0; e && i < e->instances.count; ++i)
            if (ob_group_live_instance(s(), id, i) == instance)
                return true;
        return false;
    }

private:
    // Storage for the subscript whose address item() hands out.
    long subscripts_ = 0;
};

// Runs the same questions over the application class, visual and nested system-based classes, a
// structure and a system class, so that each flag is seen both true and false, except variable
// length, which no class has.
TEST_F(Reflection, ClassDefinitionsOfTheGroup)
{
    // The names show the qualification rule. A class of the group is answered as group`class, such
    // as app`n_user, but the class that shares its group's name is plain "app", and a system class
    // carries no group either.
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
        // The category is 2 for every class here, the structure included. The type test below gets
        // 0 for simple types and 1 for the enumeration through the same routine.
        const OT_RETURN_VAL category = call(TypeDefinition_GetCategory, d);
        EXPECT_EQ(category.node.type, 16605);
        EXPECT_EQ(category.node.data, 2u);
        EXPECT_FALSE(flag(TypeDefinition_GetIsVariableLength, d));
        EXPECT_EQ(flag(TypeDefinition_GetIsVisualType, d), row.visual);
        EXPECT_EQ(flag(TypeDefinition_GetIsStructure, d), row.structure);
        EXPECT_EQ(flag(TypeDefinition_GetIsSystemType, d), row.system);
        EXPECT_EQ(flag(ClassDef_GetIsAutoinstantiate, d), row.autoinstantiate);
    }
    // The library is the file the fixture built the group into.
    EXPECT_EQ(text(call(TypeDefinition_GetLibraryName, find_class("n_user"))), path);
    EXPECT_EQ(find_class("colour"), nullptr) << "an enumeration is no class";
    EXPECT_EQ(find_class("no_such_class"), nullptr);
    EXPECT_EQ(name_of(find_class("app`n_child")), "app`n_child") << "global`class";
}

TEST_F(Reflection, AncestorsEnclosingAndNestedClasses)
{
    // The chain is followed one step at a time: n_child to n_user to userobject. The last step
    // leaves the group and still gives a full definition that can be asked for its name and flags.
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
    // The qualified name gets past the missing global symbol, so the class can be reached although
    // its plain name is unknown.
    OB_RTINST* inner = find_class("app`n_inner");
    OB_RTINST* within = object(call(ClassDef_GetWithInClass, inner));
    ASSERT_NE(within, nullptr);
    EXPECT_EQ(name_of(within), "app`n_user");

    OB_RTINST* owner = find_class("n_user");
    EXPECT_EQ(call(ClassDef_GetNumNstClasses, owner).node.data, 1u);
    // An argument to a count routine names a dimension. These lists have only one, so asking for
    // the second gives -1, which is a different answer from the 0 of an empty list.
    EXPECT_EQ(static_cast<long>(call(ClassDef_GetNumNstClasses, owner, {long_(2)}).node.data), -1);
    OB_RTINST* nested = object(call(ClassDef_GetNestedClass, owner, item(1)));
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(name_of(nested), "app`n_inner");
    // One past the end gives null, without an error that stops the test.
    EXPECT_EQ(object(call(ClassDef_GetNestedClass, owner, item(2))), nullptr);
    // Nested classes are not inherited: n_child descends from n_user but lists none.
    EXPECT_EQ(call(ClassDef_GetNumNstClasses, find_class("n_child")).node.data, 0u);
}

// Asks the name lookup for the three kinds of definition and tells them apart both by the native
// object behind the script object and by the category it reports.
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
        // The native object's class name shows which kind of definition was made, independently of
        // the category answered below.
        EXPECT_STREQ(ob_get_native_ptr_field(s(), d)->class_name(), row.class_name);
        EXPECT_EQ(call(TypeDefinition_GetCategory, d).node.data, row.category);
        EXPECT_EQ(flag(TypeDefinition_GetIsVariableLength, d), row.variable_length);
        // Even built-in types such as long and string answer false. In these tests the flag is
        // true for the system class userobject.
        EXPECT_FALSE(flag(TypeDefinition_GetIsSystemType, d));
    }
    EXPECT_EQ(name_of(find_type("long")), "long");
    EXPECT_EQ(text(call(TypeDefinition_GetDataTypeOf, find_type("long"))), "long");

    // The items come out in the reverse order of the enumeration's list (red, green, blue as
    // stored).
    OB_RTINST* colour = find_type("colour");
    EXPECT_EQ(call(EnumerationDefinition_EnumUpperBound, colour).node.data, 3u);
    EXPECT_EQ(static_cast<long>(call(EnumerationDefinition_EnumUpperBound, colour, {long_(2)}).node.data), -1);
    // Subscript k yields the stored item at index 3 - k: subscript 1 gives index 2, blue with
    // value 2, and subscript 3 gives index 0, red with value 0. The values stay with their names;
    // only the order is turned round.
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
    // The enumeration has three items, so subscript 4 is the first one outside it.
    EXPECT_EQ(object(call(EnumerationDefinition_GetEnumeration, colour, item(4))), nullptr);
    EXPECT_EQ(find_type("no_such_type"), nullptr);
}

TEST_F(Reflection, VariablesOfAClass)
{
    OB_RTINST* child = find_class("n_child");
    ASSERT_NE(child, nullptr);
    // Only user-defined variables are collected, because the full list also holds those of the
    // system class at the root, which would tie the expected names to that class.
    std::vector<std::string> own;
    for (OB_RTINST* v : items(ClassDef_GetNumVariables, ClassDef_GetVariable, child))
        if (v && call(VariableDef_GetIsUserDefined, v).node.data)
            own.push_back(text(call(VariableDef_GetName, v)));
    // il_count comes first because it keeps the place n_user gave it, although n_child declares it
    // again. is_name, n_child's own field, follows the ancestor's three. gl_global is absent,
    // since only the application's class lists it.
    EXPECT_EQ(own, (std::vector<std::string>{"il_count", "il_grid", "il_list", "is_name", "ss_shared"}))
        << "ancestors first, a redeclared variable once, the group's shared variables last";

    OB_RTINST* count = variable(child, "il_count");
    ASSERT_NE(count, nullptr);
    EXPECT_TRUE(flag(VariableDef_GetOverridesAncestorValue, count));
    // is_name exists only in n_child, so there is no ancestor value to override.
    EXPECT_FALSE(flag(VariableDef_GetOverridesAncestorValue, variable(child, "is_name")));
    // The kinds met in these tests are 0 for a global variable, 1 for a shared one, 2 for an
    // instance variable, 3 for an argument and 4 for a local variable.
    const OT_RETURN_VAL kind = call(VariableDef_GetKind, count);
    EXPECT_EQ(kind.node.type, 16600);
    EXPECT_EQ(kind.node.data, 2u) << "an instance variable";
    // Access 1 is public. Arguments and local variables, to which access does not apply, answer 0.
    EXPECT_EQ(call(VariableDef_GetReadAccess, count).node.data, 1u) << "public";
    EXPECT_EQ(call(VariableDef_GetWriteAccess, count).node.data, 1u);
    EXPECT_FALSE(flag(VariableDef_GetIsConstant, count));
    // Initial values come typed as their variables, from the class's instance image.
    EXPECT_EQ(call(VariableDef_GetInitialValue, count).node.type, OT_TYPE_LONG);
    EXPECT_EQ(call(VariableDef_GetInitialValue, variable(child, "is_name")).node.type, OT_TYPE_STRING);
    const OT_RETURN_VAL unbounded = call(VariableDef_GetInitialValue, variable(child, "il_list"));
    EXPECT_EQ(unbounded.node.type, OT_TYPE_VOID) << "an array sets no value";
    OB_RTINST* type = object(call(VariableDef_GetTypeInfo, count));
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(name_of(type), "long");

    // Cardinality: scalar, bounded with its bounds, unbounded with the one (0, 0).
    const struct {
        const char* name;
        // 0 is a scalar, 1 an unbounded array and 2 an array with bounds.
        unsigned long cardinality;
        std::vector<std::pair<long, long>> bounds;
    } rows[] = {{"il_count", 0, {}}, {"il_grid", 2, {{1, 3}, {2, 5}}}, {"il_list", 1, {{0, 0}}}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Even a scalar has a cardinality object; it simply lists no bounds.
        OB_RTINST* c = object(call(VariableDef_GetCardinality, variable(child, row.name)));
        ASSERT_NE(c, nullptr);
        const OT_RETURN_VAL cardinality = call(VariableCardinalityDef_GetCardinality, c);
        EXPECT_EQ(cardinality.node.type, 16603);
        EXPECT_EQ(cardinality.node.data, row.cardinality);
        std::vector<std::pair<long, long>> bounds;
        // One item per dimension: il_grid gives (1, 3) and (2, 5). The unbounded il_list also has
        // one item, the pair (0, 0), so the number of items alone doesn't tell an unbounded array
        // from one with a single bounded dimension.
        for (OB_RTINST* b : items(VariableCardinalityDef_UpperBound, VariableCardinalityDef_GetArrayDefn, c))
            bounds.emplace_back(static_cast<long>(call(ArrayBounds_getLowerbound, b).node.data),
                                static_cast<long>(call(ArrayBounds_getUpperbound, b).node.data));
        EXPECT_EQ(bounds, row.bounds);
        // The argument refers to the list of bounds, which has one dimension itself, and not to
        // the variable. That is why il_grid, an array of two dimensions, also answers -1 for
        // dimension 2.
        EXPECT_EQ(static_cast<long>(call(VariableCardinalityDef_UpperBound, c, {long_(2)}).node.data), -1);
    }
}

// The group's shared variables belong to every class of it not declared within another; its
// global variables only to the application's class.
TEST_F(Reflection, SharedAndGlobalVariables)
{
    // Drops the instance variables, kind 2, and keeps name and kind of the rest in list order, so
    // the comparison shows both what a class lists and in which order.
    auto kinds = [&](const char* class_name) {
        std::vector<std::pair<std::string, unsigned long>> out;
        for (OB_RTINST* v : items(ClassDef_GetNumVariables, ClassDef_GetVariable, find_class(class_name)))
            if (v && call(VariableDef_GetKind, v).node.data != 2)
                out.emplace_back(text(call(VariableDef_GetName, v)), call(VariableDef_GetKind, v).node.data);
        return out;
    };
    using Kinds = std::vector<std::pair<std::string, unsigned long>>;
    EXPECT_EQ(kinds("n_user"), (Kinds{{"ss_shared", 1}}));
    // The shared variable comes before the global one, in the order of shared_block, and only this
    // class lists gl_global.
    EXPECT_EQ(kinds("app"), (Kinds{{"ss_shared", 1}, {"gl_global", 0}}));
    OB_RTINST* shared = nullptr;
    for (OB_RTINST* v : items(ClassDef_GetNumVariables, ClassDef_GetVariable, find_class("n_user")))
        if (v && text(call(VariableDef_GetName, v)) == "ss_shared")
            shared = v;
    ASSERT_NE(shared, nullptr);
    OB_RTINST* type = object(call(VariableDef_GetTypeInfo, shared));
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(name_of(type), "string");
}

// Covers what a script says of itself, its arguments by value and by reference, and how an event's
// scripted and defined flags change when it is asked of a descendant.
TEST_F(Reflection, ScriptsAndArguments)
{
    OB_RTINST* user = find_class("n_user");
    OB_RTINST* child = find_class("n_child");
    // Asked of n_child on purpose: the function is written in n_user, so return type, access and
    // arguments are all read through inheritance.
    OB_RTINST* add = script(child, "of_add");
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(call(ScriptDef_GetKind, add).node.data, 1u) << "a function";
    EXPECT_EQ(name_of(object(call(ScriptDef_GetReturnType, add))), "long");
    EXPECT_EQ(call(ScriptDef_GetAccess, add).node.data, 1u) << "public";
    // A function that is not external answers an empty string. A null would come back from text()
    // as "<null>" and fail here.
    EXPECT_EQ(text(call(ScriptDef_GetExternalUserFunction, add)), "");

    // The arguments: by value (argument kind 1) and by reference (pass mode 1, kind 0).
    EXPECT_EQ(call(ScriptDef_ArgsUpperBound, add).node.data, 2u);
    // as_text was built with 2 as the third value of arg(), which makes it a reference argument
    // and is reported as kind 0. ai_value was built without it and is reported as kind 1.
    const struct {
        const char* name;
        const char* type;
        unsigned long kind;
    } args[] = {{"ai_value", "long", 1}, {"as_text", "string", 0}};
    for (long i = 0; i < 2; ++i) {
        // The table counts from 0 and the routines from 1, hence i + 1.
        OB_RTINST* a = object(call(ScriptDef_GetArgument, add, item(i + 1)));
        ASSERT_NE(a, nullptr) << i;
        EXPECT_EQ(text(call(VariableDef_GetName, a)), args[i].name);
        EXPECT_EQ(name_of(object(call(VariableDef_GetTypeInfo, a))), args[i].type);
        const OT_RETURN_VAL kind = call(VariableDef_GetArgumentKind, a);
        EXPECT_EQ(kind.node.type, 16602);
        EXPECT_EQ(kind.node.data, args[i].kind);
        EXPECT_EQ(call(VariableDef_GetKind, a).node.data, 3u);
        // Not applicable to an argument: 0, not null.
        const OT_RETURN_VAL read = call(VariableDef_GetReadAccess, a);
        EXPECT_FALSE(is_null(read));
        EXPECT_EQ(read.node.data, 0u);
        EXPECT_FALSE(is_null(call(VariableDef_GetWriteAccess, a)));
    }
    // of_add has two arguments, so the third subscript gives null.
    EXPECT_EQ(object(call(ScriptDef_GetArgument, add, item(3))), nullptr);

    // An event scripted only in the ancestor: scripted, neither locally scripted nor defined.
    const struct {
        OB_RTINST* cls;
        bool scripted, locally_scripted, locally_defined;
    } events[] = {{user, true, true, true}, {child, true, false, false}};
    // The same event is asked of both classes. n_user gives true for all three flags; n_child only
    // for being scripted, because the script it would run belongs to its ancestor.
    for (const auto& e : events) {
        OB_RTINST* go = script(e.cls, "ue_go");
        ASSERT_NE(go, nullptr);
        EXPECT_EQ(call(ScriptDef_GetKind, go).node.data, 0u) << "an event";
        // ue_go was built with kNoEvent, which comes back as -1 and an empty event name. The
        // constructor event below is the opposite case.
        EXPECT_EQ(static_cast<long>(call(ScriptDef_GetEventId, go).node.data), -1) << "no system event";
        EXPECT_EQ(text(call(ScriptDef_GetEventIdName, go)), "");
        EXPECT_EQ(flag(ScriptDef_GetIsScripted, go), e.scripted);
        EXPECT_EQ(flag(ScriptDef_GetIsLocallyScripted, go), e.locally_scripted);
        EXPECT_EQ(flag(ScriptDef_GetIsLocallyDefined, go), e.locally_defined);
    }
    // Without a definition the script count is -1, the variable count null.
    OB_RTINST* bare = create(kUser);
    const OT_RETURN_VAL scripts = call(ClassDef_GetNumScripts, bare);
    EXPECT_FALSE(is_null(scripts));
    EXPECT_EQ(static_cast<long>(scripts.node.data), -1);
    EXPECT_TRUE(is_null(call(ClassDef_GetNumVariables, bare)));
}

// of_locals holds five entries, of which two are arguments and one is a temporary. x and the
// temporary are both longs added with local(); what sets the temporary apart is its name, which
// starts with the character \x01.
TEST_F(Reflection, LocalVariablesFollowTheArguments)
{
    OB_RTINST* user = find_class("n_user");
    OB_RTINST* locals = script(user, "of_locals");
    ASSERT_NE(locals, nullptr);
    // x and y; the arguments and the compiler's temporary are not listed.
    EXPECT_EQ(call(ScriptDef_LocsUpperBound, locals).node.data, 2u);
    // Since the arguments are skipped, subscript 1 is x, although x stands at index 2 of the
    // routine's table.
    const struct {
        const char* name;
        const char* type;
        unsigned long cardinality;  // 0 scalar, 1 unbounded array, 2 bounded array
        long upper;
    } expected[] = {{"x", "long", 0, 0}, {"y", "string", 2, 3}};
    for (long i = 0; i < 2; ++i) {
        OB_RTINST* v = object(call(ScriptDef_GetLocalVariable, locals, item(i + 1)));
        ASSERT_NE(v, nullptr) << i;
        EXPECT_EQ(text(call(VariableDef_GetName, v)), expected[i].name);
        EXPECT_EQ(name_of(object(call(VariableDef_GetTypeInfo, v))), expected[i].type);
        EXPECT_EQ(call(VariableDef_GetKind, v).node.data, 4u) << "a local variable";
        const OT_RETURN_VAL read = call(VariableDef_GetReadAccess, v);
        EXPECT_FALSE(is_null(read)) << "not applicable: 0, not null";
        EXPECT_EQ(read.node.data, 0u);
        OB_RTINST* cardinality = object(call(VariableDef_GetCardinality, v));
        ASSERT_NE(cardinality, nullptr);
        EXPECT_EQ(call(VariableCardinalityDef_GetCardinality, cardinality).node.data, expected[i].cardinality);
        // Only y gets here. Its bounds of 1 to 3 come from the array definition that customise
        // patched in at index 3.
        if (expected[i].cardinality == 2) {
            OB_RTINST* bounds = object(call(VariableCardinalityDef_GetArrayDefn, cardinality, item(1)));
            ASSERT_NE(bounds, nullptr);
            EXPECT_EQ(static_cast<long>(call(ArrayBounds_getLowerbound, bounds).node.data), 1);
            EXPECT_EQ(static_cast<long>(call(ArrayBounds_getUpperbound, bounds).node.data), expected[i].upper);
        }
    }
    EXPECT_EQ(object(call(ScriptDef_GetLocalVariable, locals, item(3))), nullptr) << "past the locals";
    // The flag is what marks the answer as an array; the node's data then refers to the array, as
    // the list test shows by reading one.
    const OT_RETURN_VAL list = call(ScriptDef_GetLocalVariableList, locals);
    EXPECT_FALSE(is_null(list));
    EXPECT_TRUE(list.node.flags & OT_FLAG_ARRAY);

    // A routine without locals lists none: an empty array, not null.
    OB_RTINST* bare = script(user, "of_bare");
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(call(ScriptDef_LocsUpperBound, bare).node.data, 0u);
    const OT_RETURN_VAL none = call(ScriptDef_GetLocalVariableList, bare);
    EXPECT_FALSE(is_null(none));
    EXPECT_TRUE(none.node.flags & OT_FLAG_ARRAY);
    EXPECT_EQ(object(call(ScriptDef_GetLocalVariable, bare, item(1))), nullptr);
}

// The parser needs no session or library, so this is a plain TEST. FindMatchingFunction is given
// texts of the same form below.
TEST(ArgumentTexts, TheirParts)
{
    using qw::reflection::ArgumentText;
    using Bounds = std::vector<std::pair<long, long>>;
    // A single number n stands for the bounds 1 to n, so "ref long[2 to 5, 3]" gives (2, 5) and
    // (1, 3). Keywords and type names are read without regard to case, bounds may be negative and
    // in parentheses, and empty brackets give an array without bounds. "readonly" is accepted but
    // is not a reference, and "ref" counts only as a word of its own, so "refstring" is a type
    // name.
    const struct {
        const char* text;
        bool ok;
        const char* type;
        bool by_reference, array;
        Bounds bounds;
    } rows[] = {
        {"   REF  Long[3]  ", true, "long", true, true, {{1, 3}}},
        {"string", true, "string", false, false, {}},
        {"readonly string", true, "string", false, false, {}},
        {"ref long[2 to 5, 3]", true, "long", true, true, {{2, 5}, {1, 3}}},
        {"long[ (-2) TO (4) ]", true, "long", false, true, {{-2, 4}}},
        {"long[]", true, "long", false, true, {}},
        {"long [3]", true, "long ", false, true, {{1, 3}}},  // the blank stays part of the name
        {"long[2.5]", false, "long", false, true, {}},
        {"long[two]", false, "long", false, true, {}},
        {"long[2 to]", false, "long", false, true, {}},
        {"long[2 upto 5]", false, "long", false, true, {}},
        {"long[3", false, "long", false, true, {}},
        {"refstring", true, "refstring", false, false, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        // A new result for each row, so nothing is carried over from the text before.
        ArgumentText parsed;
        EXPECT_EQ(qw::reflection::parse_argument_text(row.text, &parsed), row.ok);
        // Type name and array flag are checked for failing texts too: in "long[two]" the name and
        // the bracket are read before the bound goes wrong, so both are already set.
        EXPECT_EQ(parsed.type_name, row.type);
        EXPECT_EQ(parsed.array, row.array);
        // Reference flag and bounds are compared only after success. What a failed parse leaves in
        // them is not fixed by this test.
        if (row.ok) {
            EXPECT_EQ(parsed.by_reference, row.by_reference);
            EXPECT_EQ(parsed.bounds, row.bounds);
        }
    }
}

// A script of a system event names its event through the window layer's event table (its row
// filled here as qwcore's wiring fills it).
TEST_F(Reflection, ASystemEventsScriptNamesItsEvent)
{
    // Starts from a copy of the current rows, so that only the event name row differs and the
    // others go on working as they did.
    OB_WINDOW_HOOKS rows = ob_window_hooks();
    rows.sys_event_name = [](long id) { return FN_SysEvtName(id); };
    // The exchange installs the new rows and returns the old ones, which go back in at the end.
    // The rows are not part of the fixture, so they would otherwise outlast this test.
    const OB_WINDOW_HOOKS saved = ob_exchange_window_hooks(rows);
    OB_RTINST* constructor = script(find_class("n_user"), "constructor");
    ASSERT_NE(constructor, nullptr);
    EXPECT_EQ(call(ScriptDef_GetKind, constructor).node.data, 0u) << "an event";
    // customise looked the id up by name, and the script must still carry it. The next check goes
    // the other way, from the id back to the name through the row set above.
    EXPECT_EQ(static_cast<long>(call(ScriptDef_GetEventId, constructor).node.data), FN_SysEvtSrch("qwm_constructor"));
    EXPECT_EQ(text(call(ScriptDef_GetEventIdName, constructor)), "qwm_constructor");
    ob_exchange_window_hooks(saved);
}

// A system class lists the events it declares, named by their system events, with the system
// events' arguments; its descendants inherit them unscripted.
TEST_F(Reflection, ASystemClassesEventsCarryTheirSystemEventsAndArguments)
{
    // The event names below are answered through this row, so it is set before the first class is
    // asked and the old rows are put back after the last.
    OB_WINDOW_HOOKS rows = ob_window_hooks();
    rows.sys_event_name = [](long id) { return FN_SysEvtName(id); };
    const OB_WINDOW_HOOKS saved = ob_exchange_window_hooks(rows);
    // The name of a script and that of its system event are separate things: clicked on a
    // commandbutton belongs to qwm_bnclicked, and headerclicked on a listview to
    // qwm_lvncolumnclick. An empty argument list is a case of its own and expects a count of 0.
    const struct {
        const char* cls;
        const char* event;
        const char* sysevent;
        std::vector<std::pair<const char*, const char*>> args;  // name, type
    } kEvents[] = {
        {"window", "key", "qwm_keydown", {{"key", "keycode"}, {"keyflags", "unsignedlong"}}},
        {"window", "queryclose", "qwm_closequery", {}},
        {"commandbutton", "clicked", "qwm_bnclicked", {}},
        {"picturebutton", "dragdrop", "qwm_bndragdrop", {{"source", "controlobject"}}},
        {"listview", "headerclicked", "qwm_lvncolumnclick", {{"column", "integer"}}},
        {"rowframe", "itemchanged", "qwm_rfnitemchange", {{"row", "long"}, {"rfo", "rfobject"}, {"data", "string"}}},
    };
    for (const auto& e : kEvents) {
        OB_RTINST* cls = find_class(e.cls);
        ASSERT_NE(cls, nullptr) << e.cls;
        OB_RTINST* event = script(cls, e.event);
        ASSERT_NE(event, nullptr) << e.cls << "." << e.event;
        EXPECT_EQ(call(ScriptDef_GetKind, event).node.data, 0u) << e.event;
        EXPECT_EQ(text(call(ScriptDef_GetEventIdName, event)), e.sysevent);
        // The system class declares the event without a script, yet the event is listed and has
        // its arguments.
        EXPECT_FALSE(flag(ScriptDef_GetIsScripted, event)) << e.event;
        EXPECT_EQ(call(ScriptDef_ArgsUpperBound, event).node.data, e.args.size()) << e.event;
        for (size_t i = 0; i < e.args.size(); ++i) {
            OB_RTINST* a = object(call(ScriptDef_GetArgument, event, item(static_cast<long>(i + 1))));
            ASSERT_NE(a, nullptr) << e.event << " " << i;
            EXPECT_EQ(text(call(VariableDef_GetName, a)), e.args[i].first);
            EXPECT_EQ(name_of(object(call(VariableDef_GetTypeInfo, a))), e.args[i].second);
        }
    }
    ob_exchange_window_hooks(saved);
}

// Picks one of the two of_match overloads from a list of argument texts. The texts go through the
// syntax tested above and must then agree with the declared arguments in number, type and passing.
TEST_F(Reflection, FindMatchingFunction)
{
    OB_RTINST* user = find_class("n_user");
    auto texts = [&](std::vector<std::string> list) {
        // An unbounded string array of the texts, in the session's storage.
        const unsigned long handle = (static_cast<unsigned long>(OT_TYPE_STRING) << 16) | group->id;
        // The handle packs two values into one: the type in the upper 16 bits and the group id in
        // the lower 16. A type of 6 and a group id of 2, for example, would give 0x00060002.
        OB_NARRAY* array = ob_narray_create_dynamic(s(), s()->lvalue_pool, handle, sizeof(OT_DATA_NODE),
                                                    OT_FLAGS_NULL_APART, 0, 1, ob_array_item_init_callback);
        // The array starts empty, so it is grown to the full number of texts before its items are
        // fetched and filled.
        ob_dynarray_grow(s(), static_cast<OB_DYNARRAY*>(array->items), static_cast<unsigned long>(list.size()), 0);
        // Direct access to the array counts from 0, unlike the subscripts handed to the item
        // routines, which start at 1.
        for (size_t i = 0; i < list.size(); ++i) {
            auto* node = static_cast<OT_DATA_NODE*>(ob_narray_item(s(), array, static_cast<unsigned long>(i), false));
            // list is a by-value parameter and its strings end with the lambda, so the nodes must
            // point to copies in the session's storage.
            char* copy = qwstg_strdup(s()->storage, list[i].c_str(), nullptr);
            *node = {reinterpret_cast<unsigned long>(copy), OT_FLAGS_APART, OT_TYPE_STRING};
        }
        return OT_DATA_NODE{reinterpret_cast<unsigned long>(array), OT_FLAGS_ARRAY, OT_TYPE_STRING};
    };
    auto name = [&](const char* text) {
        return OT_DATA_NODE{reinterpret_cast<unsigned long>(qwstg_strdup(s()->storage, text, nullptr)), OT_FLAGS_APART,
                            OT_TYPE_STRING};
    };
    // Both overloads are called of_match, so the name of the first argument shows which was found:
    // al_values for the array version, as_only for the string version.
    auto first_argument = [&](OB_RTINST* found) {
        return text(call(VariableDef_GetName, object(call(ScriptDef_GetArgument, found, item(1)))));
    };
    // The first text reads as a reference to a long array with bounds 1 to 3, which is how
    // al_values was declared together with its patched array definition; the second matches
    // as_name.
    OB_RTINST* by_ref = object(call(ClassDef_FindMatchingFunction, user,
                                    {name("of_match"), texts({"   REF  Long[3]  ", "string"})}));
    ASSERT_NE(by_ref, nullptr);
    EXPECT_EQ(first_argument(by_ref), "al_values");
    // as_only is declared by value, and a text with "readonly" still matches it.
    OB_RTINST* by_value = object(call(ClassDef_FindMatchingFunction, user,
                                      {name("of_match"), texts({"readonly string"})}));
    ASSERT_NE(by_value, nullptr);
    EXPECT_EQ(first_argument(by_value), "as_only");
    // "long [3]" is the subtle one. It parses, but the blank stays in the type name, and "long "
    // matches no type. The last three are refused by the parser itself.
    for (const char* bad : {"no_such_type", "long [3]", "long[2.5]", "long[two]", "long[2 to]"})
        EXPECT_EQ(object(call(ClassDef_FindMatchingFunction, user, {name("of_match"), texts({bad, "string"})})),
                  nullptr)
            << bad;
    EXPECT_EQ(object(call(ClassDef_FindMatchingFunction, user, {name("of_none"), texts({"string"})})), nullptr);
    EXPECT_EQ(object(call(ClassDef_FindMatchingFunction, user, {name("of_match")})), nullptr) << "one argument";
}

TEST_F(Reflection, ListsAreArraysOfScriptObjects)
{
    // The list routines answer with a whole array, while the other tests go through count and
    // item. Here both ways must agree.
    OB_RTINST* child = find_class("n_child");
    const OT_RETURN_VAL list = call(ClassDef_GetVariableList, child);
    ASSERT_FALSE(is_null(list));
    ASSERT_TRUE(list.node.flags & OT_FLAG_ARRAY);
    EXPECT_EQ(list.node.type, 16606);
    auto* array = reinterpret_cast<OB_NARRAY*>(list.node.data);
    const unsigned long n = call(ClassDef_GetNumVariables, child).node.data;
    EXPECT_EQ(ot_array_num_items(s(), array), n);
    // Index 0 of the array is the item that subscript 1 gives.
    auto* first = static_cast<OT_DATA_NODE*>(ob_narray_item(s(), array, 0, false));
    ASSERT_NE(first, nullptr);
    // The pointers are compared, not the names: list and item routine must hand out the same
    // script object for a variable, not two objects that describe it.
    EXPECT_EQ(reinterpret_cast<OB_RTINST*>(first->data), items(ClassDef_GetNumVariables, ClassDef_GetVariable, child)[0]);

    OB_RTINST* colour = find_type("colour");
    const OT_RETURN_VAL enum_list = call(EnumerationDefinition_GetEnumerationList, colour);
    ASSERT_FALSE(is_null(enum_list));
    EXPECT_EQ(ot_array_num_items(s(), reinterpret_cast<OB_NARRAY*>(enum_list.node.data)), 3u);
}

// TypeDefinition_GetClassType (an export no routine row binds): a new definition of the
// definition's data type, never the one asked; an object without its native definition gives null.
TEST_F(Reflection, TheClassTypeIsANewDefinitionOfTheDataType)
{
    // n_user's data type is the system class it is made from.
    const struct {
        const char* name;
        const char* class_name;
        const char* type_name;
    } rows[] = {{"n_user", "ClassDefinition", "userobject"}, {"long", "SimpleTypeDefinition", "long"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        OB_RTINST* d = find_type(row.name);
        ASSERT_NE(d, nullptr);
        OB_RTINST* type = object(call(TypeDefinition_GetClassType, d));
        ASSERT_NE(type, nullptr);
        // Holds for "long" as well, whose data type is itself: the answer has the same name as d
        // and is still another object.
        EXPECT_NE(type, d) << "unshared";
        EXPECT_STREQ(ob_get_native_ptr_field(s(), type)->class_name(), row.class_name);
        EXPECT_EQ(name_of(type), row.type_name);
    }
    EXPECT_TRUE(is_null(call(TypeDefinition_GetClassType, create(kUser))));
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
    // Takes routines of the general, class and enumeration definitions, so that each family is
    // seen to answer null and not to read a definition that isn't there.
    for (Routine r : {TypeDefinition_GetName, TypeDefinition_GetIsStructure, ClassDef_GetAncestor,
                      TypeDefinition_GetCategory, EnumerationDefinition_EnumUpperBound})
        EXPECT_TRUE(is_null(call(r, bare)));
}

TEST_F(Reflection, EveryObjectAnswersItsClassDefinition)
{
    // An ordinary instance of n_child, not a definition. The routine goes from the instance to the
    // definition of its class.
    OB_RTINST* instance = create(kChild);
    OB_RTINST* d = object(call(QuillObject_getClassDefinition, instance));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(name_of(d), "app`n_child") << "found under the qualified name";
    // Without an object the answer is null.
    EXPECT_TRUE(is_null(call(QuillObject_getClassDefinition, nullptr)));
}

TEST_F(Reflection, TheOwnListHasOneRecord)
{
    OB_TYPEINFO_SESSION* first = ob_get_typeinfo_session(s(), nullptr, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ob_get_typeinfo_session(s(), nullptr, 0), first);
    // The count decides, not the pointer: this list is not null, but with a count of 0 it still
    // means the session's own libraries.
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
    // The same path in capitals. On Windows it names the same file, so any difference in the
    // records can only come from how the names are compared.
    std::string upper = other;
    for (char& c : upper)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    // The list holds pointers into these strings, so they must stay alive and unchanged while it
    // is in use.
    char* list[] = {other.data()};
    char* other_case[] = {upper.data()};
    // The auxiliary sessions load from the asking session's runtime library: the built one (in this
    // program "qwcore.dll" names the program itself).
    char module[MAX_PATH];
    ASSERT_NE(GetFullPathNameA("qwcore.dll", MAX_PATH, module, nullptr), 0u);
    // module is a local buffer, so the session gets a copy in its own storage that stays valid
    // after the test body.
    s()->runtime_library = qwstg_strdup(s()->storage, module, nullptr);
    OB_TYPEINFO_SESSION* record = ob_get_typeinfo_session(s(), list, 1);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(ob_get_typeinfo_session(s(), list, 1), record) << "the same list shares its record";
    OB_TYPEINFO_SESSION* second = ob_get_typeinfo_session(s(), other_case, 1);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, record) << "names compare exactly";
    // Nothing has been asked of the own list yet in this test, so the two records are those of the
    // two spellings. A lookup without a list placed before this line could change the number.
    EXPECT_EQ(shlist_get_count(s()->typeinfo_sessions), 2);

    // Names are resolved in the auxiliary session; the definition's script object is the asking
    // session's.
    EXPECT_EQ(find_class("n_other"), nullptr);
    OB_RTINST* d = ob_class_definition_from_name(s(), "n_other", list, 1);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(name_of(d), "n_other") << "the class that names its group";
    EXPECT_EQ(text(call(TypeDefinition_GetLibraryName, d)), other);
    // The ancestor is read from the same foreign library, and its name is qualified by that
    // library's group, n_other.
    OB_RTINST* root = object(call(ClassDef_GetAncestor, d));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(name_of(root), "n_other`n_other_root");
    EXPECT_EQ(ob_get_typeinfo_session(s(), list, 1), record);
    // The last definition gone, the record stays with its session for the next question.
    call(ClassDefinitionObject_destroyObject, d);
    EXPECT_EQ(ob_get_typeinfo_session(s(), list, 1), record);
    EXPECT_EQ(name_of(ob_class_definition_from_name(s(), "n_other", list, 1)), "n_other");
    // Ends the auxiliary sessions, and the session no longer has a list of records.
    ob_free_typeinfo_sessions(s());
    EXPECT_EQ(s()->typeinfo_sessions, nullptr);
}

// The auxiliary session's library files stay open while a definition made in it is held, and
// are closed when the record's count drops back to 1 (only its list's own): another program can
// then take the file for itself. The session is kept and opens the file again for the next question.
TEST_F(Reflection, TheAuxiliarySessionClosesItsLibraryFilesAtTheCountOfOne)
{
    std::string other = library("closing.qwl", {{"n_other.udo", grouptest::main_class_group("n_other").serialize()}});
    char* list[] = {other.data()};
    char module[MAX_PATH];
    ASSERT_NE(GetFullPathNameA("qwcore.dll", MAX_PATH, module, nullptr), 0u);
    s()->runtime_library = qwstg_strdup(s()->storage, module, nullptr);
    // A share mode of 0 makes Windows refuse the open while any other handle to the file exists,
    // so success shows that the auxiliary session has closed it. The handle is closed at once, as
    // it would otherwise keep that session from reading the file again.
    auto taken_alone = [&] {
        HANDLE h = CreateFileA(other.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return false;
        CloseHandle(h);
        return true;
    };

    OB_RTINST* d = ob_class_definition_from_name(s(), "n_other", list, 1);
    ASSERT_NE(d, nullptr);
    // Asking for the record does not count as a use: with the list and one definition the count is
    // still 2 right after this call.
    OB_TYPEINFO_SESSION* record = ob_get_typeinfo_session(s(), list, 1);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->refs, 2) << "the list's and the definition's";
    EXPECT_FALSE(taken_alone()) << "read by the auxiliary session";
    // Ending the only definition takes the count from 2 to 1, and that step closes the files.
    call(ClassDefinitionObject_destroyObject, d);
    EXPECT_EQ(record->refs, 1);
    EXPECT_TRUE(taken_alone()) << "closed at the count of 1";

    OB_RTINST* again = ob_class_definition_from_name(s(), "n_other", list, 1);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(ob_get_typeinfo_session(s(), list, 1), record) << "the session was kept";
    EXPECT_EQ(name_of(again), "n_other");
    // The second round shows that closing works again after the library was reopened, not just the
    // first time.
    call(ClassDefinitionObject_destroyObject, again);
    EXPECT_TRUE(taken_alone());
    ob_free_typeinfo_sessions(s());
}

TEST_F(Reflection, GlobalFunctionsAlongAnotherList)
{
    // The group f_twice: its class on a root class, with the global function f_twice(long).
    qwlib::Group g("f_twice");
    // One name stands for two things, so there are two rows: the first gives the class its id
    // 0x8001, and the second declares the function with that class id in the place before it.
    g.glbsyms.push_back({"f_twice", 0xFFFF, 0, 0x8001, qwlib::kDeclClass});
    g.glbsyms.push_back({"f_twice", 0xFFFF, 0x8001, 0, qwlib::kDeclFunction});
    // The root comes first because the class f_twice refers to it as its ancestor by id.
    qwlib::Typedef t;
    t.cls("f_twice_root", 0x8000);
    t.cls("f_twice", 0x8001).super(0x8000).function("f_twice", qwlib::T_LONG).arg("al_value", qwlib::T_LONG).code(
        "SM_RETURN 0 0");
    // Run after every class and function is in t, and before the tables are made from it, so that
    // what is written to the library is complete.
    qwlib::assign_vtables(t, &qwlib::system_typedef());
    g.tail = qwlib::tables(qwlib::SymBlock(), t);
    // The group is serialised here, so any change to g or t after this point would not reach the
    // file.
    std::string other = library("functions.qwl", {{"f_twice.fun", g.serialize()}});
    char module[MAX_PATH];
    ASSERT_NE(GetFullPathNameA("qwcore.dll", MAX_PATH, module, nullptr), 0u);
    s()->runtime_library = qwstg_strdup(s()->storage, module, nullptr);
    char* list[] = {other.data()};

    // The same name is unknown on the own list, which shows that the hit below really comes from
    // the other library.
    EXPECT_EQ(ob_script_definition_from_name(s(), "f_twice", nullptr, 0), nullptr) << "not on the own list";
    EXPECT_EQ(ob_script_definition_from_name(s(), "f_none", list, 1), nullptr);
    OB_RTINST* f = ob_script_definition_from_name(s(), "f_twice", list, 1);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(text(call(ScriptDef_GetName, f)), "f_twice");
    EXPECT_EQ(call(ScriptDef_GetKind, f).node.data, 1u);
    EXPECT_EQ(name_of(object(call(ScriptDef_GetReturnType, f))), "long");
    EXPECT_EQ(call(ScriptDef_ArgsUpperBound, f).node.data, 1u);
    EXPECT_EQ(text(call(VariableDef_GetName, object(call(ScriptDef_GetArgument, f, item(1))))), "al_value");
    // This second entry point reports success as 0 and hands the definition back through the
    // pointer, which starts as null so that the check shows it was filled.
    void* face = nullptr;
    EXPECT_EQ(ob_find_script_definition(s(), "f_twice", list, 1, &face), 0);
    EXPECT_NE(face, nullptr);
    ob_free_typeinfo_sessions(s());
}

TEST_F(Reflection, ADefinitionHeldAfterTheRecordsEndReadsNull)
{
    // Two objects are held, one found by name and one reached through the other, because both must
    // lose their definitions when the records end.
    OB_RTINST* d = find_class("n_user");
    OB_RTINST* ancestor = object(call(ClassDef_GetAncestor, d));
    ASSERT_NE(ancestor, nullptr);
    EXPECT_EQ(name_of(d), "app`n_user");
    ob_free_typeinfo_sessions(s());
    EXPECT_EQ(s()->typeinfo_sessions, nullptr);
    // Ending the records clears the native pointer in objects that scripts still hold. That is why
    // later questions answer null and do not reach a definition that is gone.
    EXPECT_EQ(ob_get_native_ptr_field(s(), d), nullptr);
    EXPECT_TRUE(is_null(call(TypeDefinition_GetName, d)));
    EXPECT_TRUE(is_null(call(ClassDef_GetAncestor, ancestor)));
    // The script objects' own end finds nothing to release.
    call(ClassDefinitionObject_destroyObject, d);
    // A new question makes a new record.
    EXPECT_EQ(name_of(find_class("n_user")), "app`n_user");
}

// The class manager drops what reflection cached for a class entry when the class goes, alone or
// with its group, so that no later entry at the same address is handed the old definitions. The
// test plants the row the wiring fills with the same call.
TEST_F(Reflection, TheCachesOfAClassGoWithTheClass)
{
    // Copies the current hooks and replaces one row, as with the window hooks above; the old set
    // returns at the end.
    OB_SESSION_HOOKS hooks = ob_session_hooks();
    hooks.free_class_caches = [](obthis* session, const OB_CLASS_ENTRY* entry) {
        ob_free_class_typeinfo_caches(session, entry);
    };
    const OB_SESSION_HOOKS saved = ob_exchange_session_hooks(hooks);
    // The lookup takes the group and the id by address. The lambda passes copies of its own, so
    // whatever it writes there can't change the fixture's group.
    const auto entry_of = [&](unsigned short id) {
        OB_GROUP* g = group;
        return ob_get_class_entry(s(), &g, &id);
    };
    // Both entries are fetched while the classes exist. After n_child is deleted its pointer
    // serves only as a key to look up in the cache, and what it pointed to is not read again.
    const OB_CLASS_ENTRY* child = entry_of(kChild);
    const OB_CLASS_ENTRY* user = entry_of(kUser);
    // Asking for the variables is what fills the cache, so without this loop the later checks for
    // 0 would prove nothing.
    for (const char* name : {"n_child", "n_user"})
        EXPECT_GT(call(ClassDef_GetNumVariables, find_class(name)).node.data, 0u) << name;
    OB_TYPEINFO_SESSION* record = ob_get_typeinfo_session(s(), nullptr, 0);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->caches.count(child), 1u);
    EXPECT_EQ(record->caches.count(user), 1u);

    // Deletes the descendant and leaves its ancestor n_user standing, which lets the next two
    // checks tell one class's cache from another's.
    ASSERT_EQ(ob_type_delete(s(), group, kChild), 1);
    EXPECT_EQ(record->caches.count(child), 0u);
    EXPECT_EQ(record->caches.count(user), 1u) << "the other classes keep theirs";

    // A class rebuilt from ancestors whose group changed after this one was built.
    const unsigned long built = group->built, modified = s()->system_group->modified;
    const long validate = s()->validate;
    // Makes the group look older than its ancestors' group: built at 1000, with the system group
    // modified at 2000. The real values are put back afterwards.
    group->built = 1000;
    s()->system_group->modified = 2000;
    s()->validate = 1;
    EXPECT_EQ(ob_group_post_load_classes(s(), group, "app.apl", path.c_str(), 0), 1);
    EXPECT_EQ(record->caches.count(user), 0u) << "rebuilt from its newer ancestors";
    group->built = built;
    s()->system_group->modified = modified;
    s()->validate = validate;

    // The rebuild emptied the cache, so it is filled once more; otherwise the group's release
    // would have nothing to take.
    EXPECT_GT(call(ClassDef_GetNumVariables, find_class("n_user")).node.data, 0u);
    EXPECT_EQ(record->caches.count(user), 1u);
    ob_free_group_class_caches(s(), group);
    EXPECT_EQ(record->caches.count(user), 0u) << "a group's release takes every class's";
    ob_exchange_session_hooks(saved);
}

TEST_F(Reflection, ScriptObjectsReleaseTheirDefinitionsAndGroupLocks)
{
    OB_GROUP_ENTRY* entry = ob_group_entry(s(), group->id);
    ASSERT_NE(entry, nullptr);
    // Taken as a starting point because the group may already be locked; only the difference made
    // by the definition is checked.
    const long locks = entry->lock_count;
    OB_RTINST* d = find_class("n_user");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(entry->lock_count, locks + 1) << "a referenced definition pins its group";
    call(ClassDefinitionObject_destroyObject, d);
    EXPECT_EQ(entry->lock_count, locks);
    // The object itself is still there after its end routine, but no longer leads to a definition.
    EXPECT_EQ(ob_get_native_ptr_field(s(), d), nullptr);
}

TEST_F(Reflection, AFailedGroupLockIsNotGivenBack)
{
    OB_GROUP_ENTRY* entry = ob_group_entry(s(), group->id);
    ASSERT_NE(entry, nullptr);
    // The test writes straight into the group's lock fields, so both are saved here and restored
    // at the end.
    const long state = entry->lock_state, count = entry->lock_count;
    entry->lock_state = OB_LOCK_SYSTEM;  // refuses the read/write lock
    OB_RTINST* d = find_class("n_user");
    ASSERT_NE(d, nullptr) << "the definition stands; the run has its error 20588";
    // The lock is now made to look held five times by others. If ending the definition gave back a
    // lock it had not obtained, the count would drop to 4.
    entry->lock_state = OB_LOCK_READ;
    entry->lock_count = 5;
    call(ClassDefinitionObject_destroyObject, d);
    EXPECT_EQ(entry->lock_count, 5) << "the last release takes no lock it did not take";
    entry->lock_state = state;
    entry->lock_count = count;
}

// The refused lock raises its error while the script object is made, and the error's exception is
// made at call depth 0, where the collection that ends its construction takes any instance nothing
// refers to.
TEST_F(Reflection, AFailedGroupLocksErrorLeavesTheScriptObjectLive)
{
    OB_GROUP_ENTRY* entry = ob_group_entry(s(), group->id);
    ASSERT_NE(entry, nullptr);
    const long state = entry->lock_state;
    // The refusal is needed only while the definition is made, so the state is put back right
    // after, before any check can leave the test.
    entry->lock_state = OB_LOCK_SYSTEM;
    OB_RTINST* d = find_class("n_child");
    entry->lock_state = state;
    ASSERT_NE(d, nullptr);
    // live() compares the address without reading the object, which matters because d may already
    // be gone here. Stopping on failure also keeps the next call from using it.
    ASSERT_TRUE(live(d)) << "the definition's script object was destroyed before it was answered";
    call(ClassDefinitionObject_destroyObject, d);
}

}  // namespace
