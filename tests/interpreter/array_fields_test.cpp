// Array fields: an instance's array variables get their arrays when it is made, from the array
// definitions its class image refers to: the window's control array and the description area's
// value arrays of the runtime's own type group (from the built qwcore.dll), and arrays of a
// library's own classes (bounded, several dimensions, inherited from a system class, damaged),
// also when the class is created by name from the library list.
#include "tests/groups/fixture.h"

#include <windows.h>

#include "interpreter/interpreter.h"
#include "objects/instances/local/local.h"
#include "tests/support/qwlib/system_types.h"
#include "tests/support/box_answer.h"

namespace {

constexpr unsigned short kWindowClass = 16500, kDescriptionArea = 16502;
constexpr unsigned short kControlObject = 16488, kParameterType = 16453;
constexpr unsigned short kApp = 0x8001, kChildWindow = 0x8002, kDamaged = 0x8003;

// Group "app": class app (a nonvisual object: its own fields from 1) with a bounded long array
// "scores[0 TO 9]", an int array "grid[2,3]", an int "count", a long array "box[1 TO 3, 0 TO 4]"
// and an int array "span[-2 TO 1]"; w_child, a window of its own;
// damaged, whose array field names a definition its group does not hold.
qwlib::Group app_group()
{
    qwlib::Typedef t;
    t.cls("app", kApp)
        .super(qwlib::kSysNonVisual)
        .array_field("scores", qwlib::T_LONG, qwlib::array_definition(0x1C00, {{0, 9}}))
        .array_field("grid", qwlib::T_INT, qwlib::array_definition(0x0400, {{1, 2}, {1, 3}}))
        .field("count", qwlib::T_INT)
        .array_field("box", qwlib::T_LONG, qwlib::array_definition(0x1C00, {{1, 3}, {0, 4}}))
        .array_field("span", qwlib::T_INT, qwlib::array_definition(0x0400, {{-2, 1}}));
    t.cls("w_child", kChildWindow).super(qwlib::kSysWindow);
    t.cls("damaged", kDamaged).super(qwlib::kSysNonVisual).array_field("lost", qwlib::T_INT, qwlib::array_definition(0x0400));
    qwlib::assign_vtables(t, &qwlib::system_typedef());
    qwlib::ClassBody& damaged = t.slots[kDamaged & 0x3FFF].body;
    damaged.image_arraydefs[1].clear();
    damaged.image[1] = {0x7FF0, 0, qwlib::kArrayImageFlags, qwlib::T_INT};
    qwlib::Group g("app");
    g.glbsyms.push_back({"app", 0xFFFF, 0, kApp, qwlib::kDeclClass});
    g.tail = qwlib::tables(qwlib::SymBlock(), t);
    return g;
}

class ArrayFields : private qwt::BoxAnswer, public grouptest::GroupTest {
protected:
    void SetUp() override
    {
        GroupTest::SetUp();
        path = library("app.qwd", {{"app.apl", app_group().serialize()}});
        const char* names[] = {path.c_str()};
        ASSERT_EQ(ob_set_liblist(session, names, 1), 1);
        ob_set_default_appl(session, path.c_str(), "app");
        char module[MAX_PATH];
        ASSERT_NE(GetFullPathNameA("qwcore.dll", MAX_PATH, module, nullptr), 0u);
        ASSERT_EQ(ob_open_typedef_group(session, module, "_typedef.grp", 0), 1);
        OB_GROUP* g = ob_loader_find_group(session, path.c_str(), "app.apl", OB_LOCK_NONE, 0);
        ASSERT_NE(g, nullptr);
        library_group = g;
    }
    void TearDown() override
    {
        for (OB_RTINST* o : made)
            ob_destroy_obinst(s(), o);
        GroupTest::TearDown();
    }
    obthis* s() { return session.get(); }
    OB_RTINST* system_object(unsigned short code)
    {
        OB_RTINST* o = nullptr;
        EXPECT_EQ(ob_instantiate_system_object(s(), code, &o), 0);
        if (o)
            made.push_back(o);
        return o;
    }
    OB_RTINST* object(unsigned short class_id)
    {
        OB_RTINST* o = nullptr;
        EXPECT_EQ(ob_create_local_object(s(), library_group, class_id, nullptr, &o), 0);
        if (o)
            made.push_back(o);
        return o;
    }

    std::string path;
    OB_GROUP* library_group = nullptr;
    std::vector<OB_RTINST*> made;
};

// A dynamic array of items of `type`, empty, in the field.
void expect_dynamic(obthis* s, OB_RTINST* o, unsigned long field, unsigned short type)
{
    SCOPED_TRACE("field " + std::to_string(field));
    const OT_DATA_NODE* node = ob_get_field_data(s, o, field);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->flags & (OT_FLAG_ARRAY | OT_STYLE_MASK), OT_FLAG_ARRAY | OT_STYLE_FLAGS(OT_STYLE_APART));
    unsigned long count = 99;
    OB_NARRAY* a = ob_get_array_field(s, o, field, &count);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->kind, OB_NARRAY_DYNAMIC);
    EXPECT_EQ(ob_narray_item_type(a), type);
    EXPECT_EQ(count, 0u);
}

TEST_F(ArrayFields, WindowControlArray)
{
    OB_RTINST* w = system_object(kWindowClass);
    ASSERT_NE(w, nullptr);
    expect_dynamic(s(), w, 22, kControlObject);
    // It grows as a script's assignment to control[3] grows it: every new item a null object.
    OB_NARRAY* controls = ob_get_array_field(s(), w, 22, nullptr);
    ASSERT_NE(ob_array_index(s(), controls, 3, nullptr), nullptr);
    unsigned long count = 0;
    ob_get_array_field(s(), w, 22, &count);
    EXPECT_EQ(count, 3u);
    const OT_DATA_NODE* item = ob_array_index(s(), controls, 1, nullptr);
    EXPECT_EQ(item->type, kControlObject);
    EXPECT_EQ(item->data, 0u);
    EXPECT_EQ(item->flags & OT_STYLE_MASK, OT_STYLE_FLAGS(OT_STYLE_APART));

    // Every window gets an array of its own.
    OB_RTINST* other = system_object(kWindowClass);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(ob_get_array_field(s(), other, 22, nullptr), controls);
    expect_dynamic(s(), other, 22, kControlObject);
}

TEST_F(ArrayFields, DescriptionAreaValueArrays)
{
    OB_RTINST* area = system_object(kDescriptionArea);
    ASSERT_NE(area, nullptr);
    // Types 1 to 12 carry int, long, real, double, decimal, string, boolean, uint, ulong, date,
    // time, datetime: field type + 2 for inputs, type + 16 for outputs.
    const unsigned short by_type[12] = {1, 2, 3, 4, 5, 6, 7, 9, 10, 12, 13, 14};
    expect_dynamic(s(), area, 2, kParameterType);
    expect_dynamic(s(), area, 16, kParameterType);
    for (unsigned long t = 1; t <= 12; ++t) {
        expect_dynamic(s(), area, t + 2, by_type[t - 1]);
        expect_dynamic(s(), area, t + 16, by_type[t - 1]);
    }
    EXPECT_EQ(ob_get_field_data(s(), area, 15)->type, OT_TYPE_INT) << "the output count stays a plain field";

    // New items start with their type's initial value: a string item an empty text, a parameter
    // type an enumeration value.
    OT_DATA_NODE* text = ob_array_index(s(), ob_get_array_field(s(), area, 22, nullptr), 2, nullptr);
    ASSERT_NE(text, nullptr);
    ASSERT_NE(ot_node_ptr(text), nullptr);
    EXPECT_STREQ(static_cast<const char*>(ot_node_ptr(text)), "");
    OT_DATA_NODE* type = ob_array_index(s(), ob_get_array_field(s(), area, 16, nullptr), 1, nullptr);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->flags & (OT_STYLE_MASK | OT_FLAG_ENUM), OT_STYLE_FLAGS(OT_STYLE_INLINE16) | OT_FLAG_ENUM);
}

TEST_F(ArrayFields, LibraryClassArrays)
{
    OB_RTINST* app = object(kApp);
    ASSERT_NE(app, nullptr);
    // scores[0 TO 9]: ten long items of 0, static, with its bounds.
    unsigned long count = 0;
    OB_NARRAY* scores = ob_get_array_field(s(), app, 1, &count);
    ASSERT_NE(scores, nullptr);
    EXPECT_EQ(scores->kind, OB_NARRAY_STATIC);
    EXPECT_EQ(count, 10u);
    EXPECT_EQ(scores->dimensions, 1);
    EXPECT_EQ(scores->bounds[0].lower, 0);
    EXPECT_EQ(scores->bounds[0].upper, 9);
    EXPECT_EQ(ob_narray_item_type(scores), OT_TYPE_LONG);
    const OT_DATA_NODE* tenth = ob_array_index(s(), scores, 10, nullptr);
    ASSERT_NE(tenth, nullptr);
    EXPECT_EQ(tenth->data, 0u);
    EXPECT_FALSE(ot_node_is_null(tenth));
    // grid[2,3]: six items in two dimensions.
    OB_NARRAY* grid = ob_get_array_field(s(), app, 2, &count);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(count, 6u);
    EXPECT_EQ(grid->dimensions, 2);
    EXPECT_EQ(grid->bounds[1].upper, 3);
    EXPECT_FALSE(ot_node_is_array(ob_get_field_data(s(), app, 3))) << "count is no array";
    // box[1 TO 3, 0 TO 4]: 3 x 5 items; span[-2 TO 1]: 4 items.
    const struct {
        unsigned long field, items;
        std::vector<OB_ARRAY_BOUND> bounds;
    } shapes[] = {{4, 15, {{1, 3}, {0, 4}}}, {5, 4, {{-2, 1}}}};
    for (const auto& c : shapes) {
        SCOPED_TRACE("field " + std::to_string(c.field));
        OB_NARRAY* a = ob_get_array_field(s(), app, c.field, &count);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->kind, OB_NARRAY_STATIC);
        EXPECT_EQ(count, c.items);
        ASSERT_EQ(a->dimensions, c.bounds.size());
        for (size_t d = 0; d < c.bounds.size(); ++d) {
            EXPECT_EQ(a->bounds[d].lower, c.bounds[d].lower) << "dimension " << d + 1;
            EXPECT_EQ(a->bounds[d].upper, c.bounds[d].upper) << "dimension " << d + 1;
        }
    }

    // Two instances never share an array.
    OB_RTINST* second = object(kApp);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(ob_get_array_field(s(), second, 1, nullptr), scores);

    // A window of the library's own has the control array its system ancestor declares.
    OB_RTINST* child = object(kChildWindow);
    ASSERT_NE(child, nullptr);
    expect_dynamic(s(), child, 22, kControlObject);
}

// The declarations the loaded group keeps for its array fields, as the builder wrote them into
// the library, read through the accessors native code uses.
TEST_F(ArrayFields, StoredDeclarationsReadThroughTheAccessors)
{
    unsigned long count = 0, status = 0;
    OB_FIELD_INFO* info = ob_get_type_field_info(s(), library_group, kApp, &count, &status, 1);
    ASSERT_NE(info, nullptr);
    const struct {
        const char* name;
        std::vector<std::pair<long, long>> bounds;
    } cases[] = {{"scores", {{0, 9}}}, {"grid", {{1, 2}, {1, 3}}}, {"box", {{1, 3}, {0, 4}}}, {"span", {{-2, 1}}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const OB_FIELD_INFO* f = nullptr;
        for (unsigned long i = 0; i < count; ++i)
            if (info[i].name && std::string(info[i].name) == c.name)
                f = &info[i];
        ASSERT_NE(f, nullptr);
        ASSERT_NE(f->array, nullptr);
        EXPECT_EQ(ot_get_arraydef_style(s(), f->array), 1);
        ASSERT_EQ(ot_get_arraydef_no_dims(s(), f->array), c.bounds.size());
        const long* bounds = ot_get_arraydef_bounds(s(), f->array);
        for (unsigned long d = 1; d <= c.bounds.size(); ++d) {
            EXPECT_EQ(ot_get_arraydef_lower_bound(s(), bounds, d), c.bounds[d - 1].first);
            EXPECT_EQ(ot_get_arraydef_upper_bound(s(), bounds, d), c.bounds[d - 1].second);
        }
    }
    ob_free_memory(s(), info);
}

// A class created by name for no calling object, while another group is current, is found along
// the library list (the group of the library's global class declaration), with its arrays.
TEST_F(ArrayFields, CreatedByNameAlongTheLibraryList)
{
    ASSERT_NE(s()->current_group, library_group);
    OT_DATA_NODE node = {};
    ASSERT_EQ(ob_create_object_using(s(), &node, nullptr, "app"), 0);
    auto* o = static_cast<OB_RTINST*>(ot_node_ptr(&node));
    ASSERT_NE(o, nullptr);
    made.push_back(o);
    EXPECT_EQ(node.type, kApp);
    unsigned short group = 0, id = 0;
    ASSERT_EQ(ob_get_rtinst_class_id(s(), o, &group, &id), 1);
    EXPECT_EQ(group, library_group->id);
    unsigned long count = 0;
    EXPECT_NE(ob_get_array_field(s(), o, 1, &count), nullptr);
    EXPECT_EQ(count, 10u);
}

// A reference pack to one item of an array field writes that item back, and only that one.
TEST_F(ArrayFields, ItemReferencePackWritesTheItem)
{
    OB_RTINST* o = object(kApp);
    ASSERT_NE(o, nullptr);
    // The pack holds the instance while it lives; dropping the pack's hold must not collect it.
    OB_RTINST* hold = nullptr;
    ob_insert_instance_ref(s(), o, &hold);
    const OT_DATA_NODE typed = {0, OT_FLAGS_INLINE32, OT_TYPE_LONG};
    OT_DATA_NODE ref = {};
    ob_instance_flditemupdate_refpkt(s(), &ref, o, library_group->id, 0x10001, &typed, 2);
    EXPECT_EQ(ref.flags, OT_PASS_BYREF);
    EXPECT_EQ(ref.type, OT_TYPE_LONG);
    auto* pack = static_cast<OT_REFPAK*>(ot_node_ptr(&ref));
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(pack->field, 1u) << "the field index is taken as 16 bits";
    ot_assign_ref_long(s(), pack, 4711, 0);
    OB_NARRAY* scores = ob_get_array_field(s(), o, 1, nullptr);
    EXPECT_EQ(ob_array_index(s(), scores, 3, nullptr)->data, 4711u);
    EXPECT_EQ(ob_array_index(s(), scores, 2, nullptr)->data, 0u);
    ot_free_refpak(s(), pack);
    ob_clear_instance_ref_no_del(s(), &hold);

    ob_instance_flditemupdate_refpkt(s(), &ref, nullptr, library_group->id, 1, &typed, 0);
    EXPECT_EQ(ref.data, 0u) << "no instance, no pack";
}

TEST_F(ArrayFields, MissingDefinitionLeavesNullArray)
{
    OB_RTINST* o = object(kDamaged);
    ASSERT_NE(o, nullptr) << "the instance is made all the same";
    const OT_DATA_NODE* node = ob_get_field_data(s(), o, 1);
    EXPECT_TRUE(ot_node_is_array(node));
    EXPECT_EQ(ot_node_style(node), static_cast<unsigned>(OT_STYLE_APART)) << "no longer read as a constant";
    EXPECT_EQ(ob_get_array_field(s(), o, 1, nullptr), nullptr);

    // ob_init_array_field refuses what is no array field of storage style 4.
    OT_DATA_NODE plain = {5, OT_FLAGS_INLINE16, OT_TYPE_INT};
    EXPECT_EQ(ob_init_array_field(s(), &plain, library_group->id), 0);
    EXPECT_EQ(plain.data, 5u);
}

}  // namespace
