// Definitions through their component faces: class, type and script definitions found through a
// session and through the creators that make a session of their own, every kind of face reached,
// the definition lists' cursor rules, and the faces' interface ids.
#include <list>

#include "tests/component/fixture.h"

using namespace comptest;

namespace {

// These three ids are written out by value and lie outside the {08851Bxx-...} family. A simple
// type answers the first and refuses the script id; a class answers the type definition id.
const QWIID kDefinitionId = {0x7EF297F0, 0x95A5, 0x11D0, {0x8E, 0xCF, 0x00, 0x80, 0x5F, 0x8A, 0x5E, 0x23}};
const QWIID kTypeDefinitionId = {0x9EC821C0, 0x9590, 0x11D0, {0x8E, 0xCF, 0x00, 0x80, 0x5F, 0x8A, 0x5E, 0x23}};
const QWIID kScriptId = {0x62FE9CE0, 0x95A5, 0x11D0, {0x8E, 0xCF, 0x00, 0x80, 0x5F, 0x8A, 0x5E, 0x23}};
// The status for something that isn't there: an index past the end, a class that lies within no
// other, or a bound above the dimension count. Where long has 32 bits the cast makes it negative,
// so text_of counts it as a failure.
constexpr long kNone = static_cast<long>(0x80040c83L);

// Adds two helpers to the session fixture: str makes string arguments that live as long as the
// test, and text_of turns a getter with a string out argument into a plain std::string that can be
// compared.
class ComponentDefinitions : public SessionTest {
protected:
    // The returned pointer is borrowed. The fixture keeps the reference, so callers must not
    // release it, and several calls may stand in one argument list.
    QWIString* str(const char* t)
    {
        strings_.emplace_back();
        make_string(strings_.back(), t);
        return strings_.back().get();
    }
    // Takes a callable that fills a string out argument and returns its status. A negative status
    // gives "<failed>", which tells a failing getter apart from one that succeeds with an empty
    // string.
    template <class F>
    static std::string text_of(F&& operation)
    {
        Hold<QWIString> s;
        if (operation(s.put()) < 0)
            return "<failed>";
        return text(s.get());
    }

private:
    // A std::list leaves its elements in place as it grows, so adding a string never moves or
    // copies an earlier holder.
    std::list<Hold<QWIString>> strings_;
};

// Walks from the fixture class to whatever its face can reach: ancestor, scripts, arguments,
// locals, thrown classes, properties and variables. Scripts and variables are searched for by name
// because their positions depend on what is inherited.
TEST_F(ComponentDefinitions, AClassThroughItsFace)
{
    Hold<QWIClassDefinition> comp;
    ASSERT_EQ(session->FindClassDefinition(str(kFixtureClass), comp.put()), QWRESULT_OK);
    EXPECT_EQ(text_of([&](QWIString** o) { return comp->GetName(o); }), kFixtureClass);
    EXPECT_EQ(text_of([&](QWIString** o) { return comp->GetDataTypeOf(o); }), "nonvisualobject");
    EXPECT_EQ(text_of([&](QWIString** o) { return comp->GetLibraryName(o); }), library_path());
    long value = -1;
    EXPECT_EQ(comp->GetCategory(&value), QWRESULT_OK);
    EXPECT_EQ(value, 2);
    EXPECT_EQ(comp->GetIsSystemType(&value), QWRESULT_OK);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(comp->GetName(nullptr), QWRESULT_FAIL) << "a null out argument";

    Hold<QWIClassDefinition> ancestor;
    ASSERT_EQ(comp->GetAncestor(ancestor.put()), QWRESULT_OK);
    EXPECT_EQ(text_of([&](QWIString** o) { return ancestor->GetName(o); }), "nonvisualobject");
    Hold<QWIClassDefinition> within;
    // The fixture class lies within no other class, so the call reports that status and the holder
    // stays empty.
    EXPECT_EQ(comp->GetWithInClass(within.put()), kNone);
    EXPECT_FALSE(within);

    // Its scripts: the functions of the fixture among the inherited ones.
    long scripts = 0;
    ASSERT_EQ(comp->GetNumScripts(&scripts), QWRESULT_OK);
    // The list must agree with the count reported by the class, inherited scripts included.
    Hold<QWIScriptDefinitionList> list;
    ASSERT_EQ(comp->GetRoutineList(list.put()), QWRESULT_OK);
    unsigned long count = 0;
    EXPECT_EQ(list->Count(&count), QWRESULT_OK);
    EXPECT_EQ(count, static_cast<unsigned long>(scripts));
    // A raw pointer, because the search keeps one script and gives back the others. The loop ends
    // at the first match, whose reference then passes to the holder below it.
    QWIScriptDefinition* found_script = nullptr;
    for (long i = 0; i < scripts && !found_script; ++i) {
        QWIScriptDefinition* s = nullptr;
        ASSERT_EQ(comp->GetRoutine(i, &s), QWRESULT_OK);
        if (text_of([&](QWIString** o) { return s->GetName(o); }) == "of_setref")
            found_script = s;
        else
            s->Release();
    }
    Hold<QWIScriptDefinition> setref(found_script);
    ASSERT_TRUE(setref);
    long n = 0;
    EXPECT_EQ(setref->GetNumArguments(&n), QWRESULT_OK);
    EXPECT_EQ(n, 1);
    Hold<QWIVariableDefinition> arg;
    ASSERT_EQ(setref->GetArgument(0, arg.put()), QWRESULT_OK);
    EXPECT_EQ(text_of([&](QWIString** o) { return arg->GetName(o); }), "a");
    EXPECT_EQ(arg->GetArgumentKind(&value), QWRESULT_OK);
    EXPECT_EQ(value, 0) << "by reference";
    // Arguments and variables share one face, but an argument has no read access to report and
    // answers with a status of its own.
    EXPECT_EQ(arg->GetReadAccess(&value), static_cast<long>(0x80040c80L)) << "the argument form";
    Hold<QWITypeDefinition> type;
    ASSERT_EQ(setref->GetReturnType(type.put()), QWRESULT_OK);
    EXPECT_EQ(text_of([&](QWIString** o) { return type->GetName(o); }), "long");
    Hold<QWIVariableCardinalityDefinition> cardinality;
    ASSERT_EQ(setref->GetReturnCardinality(cardinality.put()), QWRESULT_OK);
    EXPECT_EQ(cardinality->GetLowerBound(1, &value), kNone) << "above the dimension count";
    EXPECT_EQ(value, 0);
    EXPECT_EQ(setref->GetNumThrownClasses(&value), QWRESULT_OK);
    EXPECT_EQ(value, 0);

    // of_fail declares that it throws the fixture class itself.
    bool fail_found = false;
    // Here each script sits in a holder local to the loop body, so the early continue releases it
    // too.
    for (long i = 0; i < scripts; ++i) {
        Hold<QWIScriptDefinition> s;
        ASSERT_EQ(comp->GetRoutine(i, s.put()), QWRESULT_OK);
        if (text_of([&](QWIString** o) { return s->GetName(o); }) != "of_fail")
            continue;
        fail_found = true;
        // Its two locals after its two arguments.
        EXPECT_EQ(s->GetNumLocalVariables(&value), QWRESULT_OK);
        EXPECT_EQ(value, 2);
        Hold<QWIVariableDefinition> local;
        // Local variables are indexed from 0 without the arguments: 1 is the second local, "y",
        // and 2 is already past the end although the script also has two arguments.
        ASSERT_EQ(s->GetLocalVariable(1, local.put()), QWRESULT_OK);
        EXPECT_EQ(text_of([&](QWIString** o) { return local->GetName(o); }), "y");
        Hold<QWIVariableDefinition> past;
        EXPECT_EQ(s->GetLocalVariable(2, past.put()), kNone);
        Hold<QWIVariableDefinitionList> locals;
        ASSERT_EQ(s->GetLocalVariableList(locals.put()), QWRESULT_OK);
        unsigned long local_count = 0;
        EXPECT_EQ(locals->Count(&local_count), QWRESULT_OK);
        EXPECT_EQ(local_count, 2u);
        EXPECT_EQ(s->GetNumThrownClasses(&value), QWRESULT_OK);
        EXPECT_EQ(value, 1);
        Hold<QWIClassDefinition> thrown;
        // Thrown classes count from 0 as well, so with one declared class index 1 is past the end.
        ASSERT_EQ(s->GetThrownClass(0, thrown.put()), QWRESULT_OK);
        EXPECT_EQ(text_of([&](QWIString** o) { return thrown->GetName(o); }), kFixtureClass);
        Hold<QWIClassDefinition> beyond;
        EXPECT_EQ(s->GetThrownClass(1, beyond.put()), kNone);
    }
    EXPECT_TRUE(fail_found);

    // An argument starts as a null integer.
    Hold<QWIValue> initial;
    // A null value still carries a type: this argument reports the integer type, while the null
    // variable il_plain further down reports long.
    ASSERT_EQ(arg->GetInitialValue(initial.put()), QWRESULT_OK);
    long is_null = 0, type_code = 0;
    initial->IsNull(&is_null);
    initial->GetType(&type_code);
    EXPECT_EQ(is_null, 1);
    EXPECT_EQ(type_code, QWI_TYPE_INT);

    EXPECT_EQ(text_of([&](QWIString** o) { return comp->GetBinaryEntryText(o); }), kBinaryEntryText);

    // The class's property set: two pairs, by position and by name.
    long properties = 0;
    ASSERT_EQ(comp->GetNumProperties(&properties), QWRESULT_OK);
    EXPECT_EQ(properties, 2);
    // Positions start at 0, so 1 is the second of the two pairs. Asking past the end succeeds with
    // an empty text, where a failure would read "<failed>".
    EXPECT_EQ(text_of([&](QWIString** o) { return comp->GetPropertyName(1, o); }), "colour");
    EXPECT_EQ(text_of([&](QWIString** o) { return comp->GetPropertyValue(1, o); }), "red");
    EXPECT_EQ(text_of([&](QWIString** o) { return comp->GetPropertyValue(2, o); }), "") << "past the end";
    long position = -1;
    Hold<QWIString> found_value;
    ASSERT_EQ(comp->FindProperty(&position, str("colour"), found_value.put()), QWRESULT_OK);
    EXPECT_EQ(position, 1);
    EXPECT_EQ(text(found_value.get()), "red");
    // A name that isn't found is no failure: the call succeeds with position 0 and an empty value.
    // As 0 is also the position of the first pair, position and status alone don't show that the
    // name is missing.
    ASSERT_EQ(comp->FindProperty(&position, str("Colour"), found_value.put()), QWRESULT_OK);
    EXPECT_EQ(position, 0) << "names compare exactly";
    EXPECT_EQ(text(found_value.get()), "");
    EXPECT_EQ(setref->GetNumProperties(&properties), QWRESULT_OK);
    EXPECT_EQ(properties, 0);

    // The variables il_plain (starting null) and il_start (starting at its own value).
    long variables = 0;
    ASSERT_EQ(comp->GetNumVariables(&variables), QWRESULT_OK);
    // One flag for each variable sought, since the checks in the loop would be skipped silently if
    // a name never turned up.
    bool found = false, found_start = false;
    for (long i = 0; i < variables; ++i) {
        Hold<QWIVariableDefinition> v;
        ASSERT_EQ(comp->GetVariable(i, v.put()), QWRESULT_OK);
        const std::string name = text_of([&](QWIString** o) { return v->GetName(o); });
        // This branch does not end the pass; il_start goes on to the next test and leaves there,
        // as any name but il_plain does.
        if (name == "il_start") {
            found_start = true;
            ASSERT_EQ(v->GetInitialValue(initial.put()), QWRESULT_OK);
            long start = 0;
            ASSERT_EQ(initial->GetLong(&start), QWRESULT_OK);
            EXPECT_EQ(start, kStartValue);
            // The value exists, so this failure comes from the null out argument alone.
            EXPECT_EQ(v->GetInitialValue(nullptr), QWRESULT_FAIL);
            long pairs = 0;
            ASSERT_EQ(v->GetNumProperties(&pairs), QWRESULT_OK);
            EXPECT_EQ(pairs, 1);
            EXPECT_EQ(text_of([&](QWIString** o) { return v->GetPropertyValue(0, o); }), "cm");
        }
        if (name != "il_plain")
            continue;
        found = true;
        ASSERT_EQ(v->GetInitialValue(initial.put()), QWRESULT_OK);
        initial->IsNull(&is_null);
        initial->GetType(&type_code);
        EXPECT_EQ(is_null, 1);
        EXPECT_EQ(type_code, QWI_TYPE_LONG);
        EXPECT_EQ(v->GetKind(&value), QWRESULT_OK);
        EXPECT_EQ(value, 2);
        // Asking a plain variable for its dimensions gives a status distinct from the one for a
        // missing item, not a count of zero.
        EXPECT_EQ(v->GetNumDimensions(&value), static_cast<long>(0x80040c82L)) << "not an array";
        Hold<QWITypeDefinition> t;
        ASSERT_EQ(v->GetTypeInfo(t.put()), QWRESULT_OK);
        EXPECT_EQ(text_of([&](QWIString** o) { return t->GetName(o); }), "long");
    }
    EXPECT_TRUE(found);
    EXPECT_TRUE(found_start);
}

TEST_F(ComponentDefinitions, InterfaceIdsAndLists)
{
    Hold<QWITypeDefinition> simple;
    ASSERT_EQ(session->FindTypeDefinition(str("string"), simple.put()), QWRESULT_OK);
    void* same = nullptr;
    EXPECT_EQ(simple->QueryInterface(&kDefinitionId, &same), QWRESULT_OK);
    EXPECT_EQ(same, simple.get());
    // A successful query adds a reference that has to be given back. The void pointer may be cast
    // to the type definition because it was just found equal to that face.
    static_cast<QWITypeDefinition*>(same)->Release();
    // A marker that is never dereferenced; it shows that a refused query does not write to its out
    // argument.
    void* other = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(simple->QueryInterface(&kScriptId, &other), QWRESULT_FAIL);
    EXPECT_EQ(other, reinterpret_cast<void*>(0x1)) << "left as it was";
    long flag = 0;
    EXPECT_EQ(simple->GetIsVariableLength(&flag), QWRESULT_OK);
    EXPECT_EQ(flag, 1);

    Hold<QWIClassDefinition> comp;
    ASSERT_EQ(session->FindClassDefinition(str(kFixtureClass), comp.put()), QWRESULT_OK);
    // A class definition is a type definition too, so it answers that id as well as its own use as
    // a class.
    EXPECT_EQ(comp->QueryInterface(&kTypeDefinitionId, &same), QWRESULT_OK);
    static_cast<QWIClassDefinition*>(same)->Release();

    // The array-bounds face answers the id of the definition faces' table, {08851B37-...}.
    Hold<QWIArrayBounds> bounds;
    ASSERT_EQ(CreateQWIArrayBounds(2, 5, session.get(), bounds.put()), QWRESULT_OK);
    // Spelled out byte by byte so that the shared constant and the face are both checked against
    // the same independent value.
    const QWIID bounds_id = {0x08851B37, 0x9A48, 0x11D0, {0x98, 0xB6, 0x00, 0x80, 0x5F, 0x8A, 0x0D, 0xA5}};
    EXPECT_TRUE(QWUtil_IsEqualQWIID(&QWIID_QWIArrayBounds, &bounds_id));
    EXPECT_EQ(bounds->QueryInterface(&bounds_id, &same), QWRESULT_OK);
    EXPECT_EQ(same, bounds.get());
    static_cast<QWIArrayBounds*>(same)->Release();
    long lower = 0, upper = 0;
    EXPECT_EQ(bounds->GetLowerBound(&lower), QWRESULT_OK);
    EXPECT_EQ(bounds->GetUpperBound(&upper), QWRESULT_OK);
    EXPECT_EQ(lower, 2);
    EXPECT_EQ(upper, 5);

    // The cursor of a list: no next after the last, no previous before the first; Remove of a face
    // not in the list changes nothing.
    Hold<QWIClassDefinitionList> list;
    // The list holds the class first and its ancestor second, and it hands back the very faces
    // that were added, so the checks below compare addresses.
    ASSERT_EQ(CreateQWIClassDefList(list.put()), QWRESULT_OK);
    EXPECT_EQ(list->Add(comp.get()), QWRESULT_OK);
    Hold<QWIClassDefinition> ancestor;
    ASSERT_EQ(comp->GetAncestor(ancestor.put()), QWRESULT_OK);
    EXPECT_EQ(list->Add(ancestor.get()), QWRESULT_OK);
    Hold<QWIClassDefinition> item;
    EXPECT_EQ(list->Last(item.put()), QWRESULT_OK);
    EXPECT_EQ(item.get(), ancestor.get());
    EXPECT_EQ(list->Next(item.put()), QWRESULT_FAIL);
    // First sets the cursor anew after the failed Next, so the following steps don't depend on
    // where that failure left it.
    EXPECT_EQ(list->First(item.put()), QWRESULT_OK);
    EXPECT_EQ(item.get(), comp.get());
    EXPECT_EQ(list->Previous(item.put()), QWRESULT_FAIL);
    Hold<QWIClassDefinition> outsider;
    // A second search for the same class gives a different face. Remove goes by the face and not
    // by the class it describes, so it refuses this one and the count stays at 2.
    ASSERT_EQ(session->FindClassDefinition(str(kFixtureClass), outsider.put()), QWRESULT_OK);
    EXPECT_EQ(list->Remove(outsider.get()), QWRESULT_FAIL);
    unsigned long count = 0;
    EXPECT_EQ(list->Count(&count), QWRESULT_OK);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(list->Remove(comp.get()), QWRESULT_OK);
    EXPECT_EQ(list->Count(&count), QWRESULT_OK);
    EXPECT_EQ(count, 1u);

    // A class without nested classes has an empty list, not a failure.
    Hold<QWIClassDefinitionList> nested;
    ASSERT_EQ(comp->GetNestedClassList(nested.put()), QWRESULT_OK);
    EXPECT_EQ(nested->Count(&count), QWRESULT_OK);
    EXPECT_EQ(count, 0u);
}

// No session is passed to these creators, only a name and a library path, and what they return
// must work and be released without one.
TEST_F(ComponentDefinitions, CreatorsWithASessionOfTheirOwn)
{
    // A simple type has category 0; a class has 2, whether it is a system class or comes from the
    // fixture library.
    const struct {
        const char* name;
        long category;
    } types[] = {{"long", 0}, {"nonvisualobject", 2}, {kFixtureClass, 2}};
    for (const auto& t : types) {
        SCOPED_TRACE(t.name);
        Hold<QWITypeDefinition> type;
        ASSERT_EQ(CreateQWITypeDef(str(t.name), str(library_path().c_str()), type.put()), QWRESULT_OK);
        long category = -1;
        EXPECT_EQ(type->GetCategory(&category), QWRESULT_OK);
        EXPECT_EQ(category, t.category);
        EXPECT_EQ(type.release(), 0u) << "the caller's reference is the only one";
    }
    Hold<QWIClassDefinition> cls;
    ASSERT_EQ(CreateQWIClassDef(str(kFixtureClass), str(library_path().c_str()), cls.put()), QWRESULT_OK);
    EXPECT_EQ(text_of([&](QWIString** o) { return cls->GetName(o); }), kFixtureClass);
    Hold<QWIScriptDefinition> none;
    // An unknown script name gives a negative status and leaves the holder empty.
    EXPECT_LT(CreateQWIScriptDef(str("f_none"), str(library_path().c_str()), none.put()), 0);
    EXPECT_FALSE(none);
    // The cast only supplies an out argument of the expected type. The null name makes the call
    // fail, so no type definition ends up in the script holder.
    EXPECT_EQ(CreateQWITypeDef(nullptr, str(library_path().c_str()), reinterpret_cast<QWITypeDefinition**>(none.put())),
              QWRESULT_FAIL);
    EXPECT_EQ(CreateQWIClassDef(str(kFixtureClass), nullptr, cls.put()), QWRESULT_FAIL);
}

}  // namespace
