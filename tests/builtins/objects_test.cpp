// What objects and classes are (TypeOf, ClassName), the application and parent objects,
// SetActionCode, Drag and the filling of a RuntimeError object, on instances of builder-made
// classes over the runtime's own system type group; the reflection lookups by name.
#include "tests/builtins/builtin_call.h"

#include <set>

#include "tests/ide/fixture.h"
#include "tests/support/test_instance.h"
#include "windows/windowlayer.h"

namespace qwt {
namespace {

// A RuntimeError object's stand-in: its fields take the values written into them.
struct ErrorFields : TestInstance {
    ErrorFields() : TestInstance(nullptr, 7) {}
    long __stdcall setField(unsigned long index, OT_DATA_NODE* value) override
    {
        if (index >= fields.size())
            return OB_E_FAIL;
        fields[index] = *value;
        return 0;
    }
};

class Objects : public idetest::QueryTest, public ErrorRecorder {
protected:
    enum : unsigned short { kOleControl = 0x8004, kOleObject = 0x8005 };
    void customise(qwlib::Typedef& t) override
    {
        t.cls("ole_ctl", kOleControl).super(16543);
        t.cls("ole_obj", kOleObject).super(16512);
    }

    OT_RETURN_VAL call(Builtin builtin, std::vector<OT_DATA_NODE> args, OB_RTINST* on = nullptr)
    {
        return call_builtin(s(), builtin, std::move(args), on);
    }
    static OT_DATA_NODE object_node(OB_RTINST* instance, unsigned short type)
    {
        return {reinterpret_cast<unsigned long>(instance), OT_FLAGS_APART, type};
    }
    static bool is_null(const OT_RETURN_VAL& r) { return (r.node.flags & OT_FLAG_NULL) != 0; }
    static std::string text(const OT_RETURN_VAL& r)
    {
        const char* p = reinterpret_cast<const char*>(r.node.data);
        return p ? p : "";
    }
};

TEST(ObjectKinds, EveryKindButThreeBelongsToOneSystemClass)
{
    EXPECT_EQ(FN_ObjectKindOfClass(16498), 18) << "grid control";
    EXPECT_EQ(FN_ObjectKindOfClass(16499), 17) << "data store";
    EXPECT_EQ(FN_ObjectKindOfClass(16492), 2) << "application";
    EXPECT_EQ(FN_ObjectKindOfClass(16480), 80);
    EXPECT_EQ(FN_ObjectKindOfClass(16628), 13);
    EXPECT_EQ(FN_ObjectKindOfClass(16522), -1);
    EXPECT_EQ(FN_ObjectKindOfClass(16484), -1);
    EXPECT_EQ(FN_ObjectKindOfClass(0), -1);
    std::multiset<long> kinds;
    for (unsigned code = 16384; code < 17000; ++code)
        if (long kind = FN_ObjectKindOfClass(static_cast<unsigned short>(code)); kind >= 0)
            kinds.insert(kind);
    EXPECT_EQ(kinds.size(), 134u);
    for (long kind = 0; kind <= 136; ++kind)
        EXPECT_EQ(kinds.count(kind), kind == 1 || kind == 89 || kind == 90 ? 0u : 1u) << kind;
}

TEST_F(Objects, TypeOfAndTheClassNames)
{
    const struct {
        unsigned short class_id;
        long kind;
        const char* name;
    } rows[] = {{kGrid, 18, "u_grid"}, {kApp, 2, "app"}, {kUser, 129, "n_user"}, {kChild, 129, "n_child"}};
    for (const auto& row : rows) {
        OB_RTINST* instance = create(row.class_id);
        ASSERT_NE(instance, nullptr);
        const OT_RETURN_VAL kind = call(fnTypeOf, {}, instance);
        EXPECT_EQ(kind.node.type, 16444) << row.name;
        EXPECT_EQ(kind.node.flags, 0x0502) << row.name;
        EXPECT_EQ(kind.node.data, static_cast<unsigned long>(row.kind)) << row.name;
        EXPECT_EQ(text(call(fnObjClassName, {}, instance)), row.name);
        EXPECT_EQ(text(call(fnClassName, {object_node(instance, row.class_id)})), row.name);
    }
    TestInstance bare;
    EXPECT_TRUE(is_null(call(fnTypeOf, {}, &bare))) << "no system class";
    EXPECT_TRUE(is_null(call(fnTypeOf, {}, nullptr)));
    EXPECT_TRUE(is_null(call(fnObjClassName, {}, nullptr)));
    EXPECT_EQ(text(call(fnObjClassName, {}, &bare)), "");
}

TEST_F(Objects, ClassNameOfValues)
{
    EXPECT_EQ(text(call(fnClassName, {{5, OT_FLAGS_INLINE16, OT_TYPE_INT}})), "integer");
    EXPECT_EQ(text(call(fnClassName, {{'c', OT_FLAGS_INLINE16, OT_TYPE_CHAR}})), "character");
    const OT_RETURN_VAL null_object = call(fnClassName, {{0, OT_FLAGS_NULL_APART, kUser}});
    EXPECT_TRUE(is_null(null_object));
    EXPECT_EQ(text(null_object), "");
    EXPECT_TRUE(take_errors().empty());
    const OT_RETURN_VAL gone = call(fnClassName, {{0, OT_FLAGS_APART, kUser}});
    EXPECT_FALSE(is_null(gone));
    EXPECT_EQ(text(gone), "");
    EXPECT_EQ(take_errors(), std::vector<long>{2}) << "20502 as scripts see it";
}

TEST_F(Objects, ApplicationAndParent)
{
    const OT_RETURN_VAL none = call(fnGetApplication, {});
    EXPECT_EQ(none.node.type, 16492);
    EXPECT_FALSE(is_null(none)) << "an empty reference, never null";
    EXPECT_EQ(none.node.data, 0u);
    FN_RUNTIME_REC record = {};
    record.application = create(kApp);
    s()->window_record = &record;
    EXPECT_EQ(call(fnGetApplication, {}).node.data, reinterpret_cast<unsigned long>(record.application));
    s()->window_record = nullptr;

    TestInstance parent, child(&parent);
    const OT_RETURN_VAL up = call(fnGetParent, {}, &child);
    EXPECT_EQ(up.node.type, 16480);
    EXPECT_EQ(up.node.data, reinterpret_cast<unsigned long>(&parent));
    EXPECT_TRUE(is_null(call(fnGetParent, {}, nullptr)));
}

TEST_F(Objects, SetActionCodeAnswersTheCurrentMessage)
{
    OB_RTINST* window = create(kUser);
    const OT_DATA_NODE code = {77, OT_FLAGS_INLINE32, OT_TYPE_LONG};
    EXPECT_EQ(static_cast<short>(call(fnSetActionCode, {code}, window).node.data), -1) << "no application object";
    FN_RUNTIME_REC record = {};
    TestInstance message(nullptr, 7);
    message.fields[5] = {0, OT_FLAGS_INLINE16, OT_TYPE_INT};
    record.message_object = &message;
    record.application = create(kApp);
    s()->window_record = &record;
    const OT_RETURN_VAL done = call(fnSetActionCode, {code}, window);
    EXPECT_EQ(done.node.data, 1u);
    EXPECT_EQ(message.fields[5].data, 1u) << "processed";
    EXPECT_EQ(message.fields[5].type, OT_TYPE_INT);
    EXPECT_EQ(message.fields[6].data, 77u) << "the return value";
    EXPECT_EQ(message.fields[6].flags & OT_FLAG_NULL, 0);
    const OT_RETURN_VAL null = call(fnSetActionCode, {{0, OT_FLAGS_INLINE32 | OT_FLAG_NULL, OT_TYPE_LONG}}, window);
    EXPECT_TRUE(is_null(null));
    EXPECT_EQ(static_cast<short>(null.node.data), -1) << "-1 under the null flag";
    // A grid without a window or a grid instance: the grid engine is not asked (the grids' own
    // cases run through the real engine in tests/data_store).
    EXPECT_EQ(static_cast<short>(call(fnSetActionCode, {code}, create(kGrid)).node.data), -1);
    s()->window_record = nullptr;
}

TEST_F(Objects, DragOfControls)
{
    const OT_DATA_NODE begin = {0, OT_FLAGS_INLINE16, OT_TYPE_INT};
    OB_RTINST* ole = create(kOleControl);
    EXPECT_EQ(static_cast<short>(call(fnDrag, {begin}, ole).node.data), -99) << "no control site";
    BUILTINS_VALUES_HOOKS rows = builtins_values_hooks();
    rows.ole_drag = [](obthis*, OB_RTINST*) -> long { return -9; };
    const BUILTINS_VALUES_HOOKS saved = builtins_exchange_values_hooks(rows);
    EXPECT_EQ(static_cast<short>(call(fnDrag, {begin}, ole).node.data), -9);
    builtins_exchange_values_hooks(saved);
    EXPECT_EQ(static_cast<short>(call(fnDrag, {{3, OT_FLAGS_INLINE16, OT_TYPE_INT}}, create(kUser)).node.data), -1);
    EXPECT_EQ(static_cast<short>(call(fnDrag, {{0, 0x0501, OT_TYPE_INT}}, create(kUser)).node.data), -1);
    EXPECT_TRUE(is_null(call(fnDrag, {begin}, nullptr)));
}

TEST_F(Objects, StringOfAnOleObjectIsItsDefaultProperty)
{
    OB_RTINST* ole = create(kOleObject);
    OB_RTINST* user = create(kUser);
    ASSERT_NE(ole, nullptr);
    EXPECT_EQ(text(call(fnString, {object_node(ole, kOleObject)})), "") << "no OLE layer: no text";
    BUILTINS_VALUES_HOOKS rows = builtins_values_hooks();
    rows.ole_value_string = [](obthis* s, OB_RTINST*) { return qwstg_strdup(s->storage, "default property", s->lvalue_pool); };
    const BUILTINS_VALUES_HOOKS saved = builtins_exchange_values_hooks(rows);
    const OT_RETURN_VAL r = call(fnString, {object_node(ole, kOleObject)});
    const OT_RETURN_VAL other = call(fnString, {object_node(user, kUser)});
    builtins_exchange_values_hooks(saved);
    EXPECT_FALSE(is_null(r));
    EXPECT_EQ(text(r), "default property");
    EXPECT_EQ(text(other), "") << "only an OLE object has one";
}

TEST_F(Objects, RuntimeErrorObjectReceivesTheCreatingLocation)
{
    ErrorFields error;
    for (unsigned long field : {2ul, 3ul, 4ul})
        error.fields[field] = {0, OT_FLAGS_NULL_APART, OT_TYPE_STRING};
    error.fields[5] = {0, OT_FLAGS_INLINE32 | OT_FLAG_NULL, OT_TYPE_LONG};
    const OT_RETURN_VAL r = call(fnRuntimeErrorCreate, {}, &error);
    EXPECT_EQ(r.node.type, OT_TYPE_VOID) << "no value";
    // Outside any routine: the names of a missing location.
    EXPECT_STREQ(reinterpret_cast<const char*>(error.fields[2].data), "<no group>");
    EXPECT_STREQ(reinterpret_cast<const char*>(error.fields[3].data), "<no class>");
    EXPECT_STREQ(reinterpret_cast<const char*>(error.fields[4].data), "<no rout>");
    EXPECT_EQ(error.fields[5].data, 0u);
    EXPECT_EQ(error.fields[5].flags & OT_FLAG_NULL, 0);
    EXPECT_EQ(s()->flags & OB_FLAG_RAW_ERRORS, 0u) << "the flag is set for the filling only";
}

TEST_F(Objects, ReflectionLookupsByName)
{
    const struct {
        Builtin builtin;
        unsigned short type;
        const char* name;
        bool found;
    } lookups[] = {{fnFindClass, 16568, "app", true},
                   {fnFindType, 16567, "app", true},
                   {fnFindType, 16567, "string", true},
                   {fnFindClass, 16568, "no_such_class", false},
                   // global functions are not described yet
                   {fnFindFunctionDefinition, 16566, "f_none", false}};
    for (const auto& l : lookups) {
        SCOPED_TRACE(l.name);
        char* copy = qwstg_strdup(s()->storage, l.name, nullptr);
        const OT_RETURN_VAL r = call(l.builtin, {{reinterpret_cast<unsigned long>(copy), OT_FLAGS_APART, OT_TYPE_STRING}});
        EXPECT_EQ(is_null(r), !l.found);
        EXPECT_EQ(r.node.type, l.type);
        if (l.found) {
            EXPECT_NE(ob_get_native_ptr_field(s(), reinterpret_cast<OB_RTINST*>(r.node.data)), nullptr);
        }
        EXPECT_TRUE(is_null(call(l.builtin, {{0, OT_FLAGS_NULL_APART, OT_TYPE_STRING}})));
    }
}

}  // namespace
}  // namespace qwt
