// Local objects of classes declared in the test group with instance images of the test's own:
// creation, the group instance list, fields by template type, the creation guard, creation by
// class name with its errors, copies, the invoke errors, and the exception object of a runtime
// error.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "objects/instances/local/local.h"
#include "tests/foundation/child_run.h"
#include "tests/interpreter/test_hooks.h"
#include "tests/support/class_protos.h"
#include "tests/support/test_instance.h"

using namespace qwt;

namespace {

constexpr OT_DATA_NODE kLong{0, OT_FLAGS_INLINE32, OT_TYPE_LONG};
constexpr OT_DATA_NODE kNullString{0, OT_FLAGS_NULL_APART, OT_TYPE_STRING};

class LocalObjects : public ::testing::Test {
protected:
    // Errors raised outside any routine reach the unhandled-error path when a routine frame ends
    // at call depth 0: its box is answered.
    Recorder recorder_;

    // A class of the test group whose instance image is `fields`.
    unsigned short declare(const char* name, std::vector<OT_DATA_NODE> fields, unsigned short super = OB_NO_CLASS,
                           long autoinstantiate = 0, unsigned long kind = OB_SLOT_CLASS)
    {
        unsigned long status = 99;
        unsigned short id = ob_type_declare_class(s(), g(), name, 2, kind, super, OB_NO_CLASS, autoinstantiate, &status);
        EXPECT_EQ(status, 0u) << name;
        OB_GROUP* group = g();
        unsigned short class_id = id;
        OB_CLASS_ENTRY* e = ob_get_class_entry(s(), &group, &class_id);
        if (e && e->record && !fields.empty()) {
            images_.push_back(std::move(fields));
            e->image = reinterpret_cast<OB_IMAGE_NODE*>(images_.back().data());
            e->record->image_items = static_cast<unsigned short>(images_.back().size());
        }
        // Every class has the constructor and destructor events (vtable ids 0 and 1), here
        // without scripts.
        if (kind == OB_SLOT_CLASS)
            give_protos(s(), g(), id, {{"constructor", {}, 0, true}, {"destructor", {}, 0, true}});
        return id;
    }
    OB_RTINST* create(unsigned short id)
    {
        OB_RTINST* instance = nullptr;
        EXPECT_EQ(ob_create_local_object(s(), g(), id, nullptr, &instance), 0);
        return instance;
    }
    OT_DATA_NODE field(OB_RTINST* instance, unsigned long index)
    {
        OT_DATA_NODE n = {};
        EXPECT_EQ(instance->getField(index, &n), 0);
        return n;
    }
    long live() { return s()->group_table[kTestGroupId].live_instances; }
    obthis* s() { return session.get(); }
    OB_GROUP* g() { return session.group(); }

    std::deque<std::vector<OT_DATA_NODE>> images_;  // outlives the session, which holds the entries
    TestSession session;
};

TEST_F(LocalObjects, CreatedInitialisedListedAndDestroyed)
{
    const unsigned short point = declare("n_point", {{5, OT_FLAGS_INLINE32, OT_TYPE_LONG}, kNullString, kLong});
    session.trace({23});
    OT_DATA_NODE out = {};
    ASSERT_EQ(ob_create_object(s(), &out, g(), point), 1);
    EXPECT_EQ(out.flags, OT_FLAGS_APART);
    EXPECT_EQ(out.type, point);
    auto* inst = static_cast<OB_RTINST*>(ot_node_ptr(&out));
    EXPECT_EQ(field(inst, 0).data, 5u) << "the template's value";
    EXPECT_TRUE((field(inst, 1).flags & OT_FLAG_NULL)) << "a null string stays null";
    OT_DATA_NODE past = {};
    EXPECT_EQ(inst->getField(3, &past), OB_E_FAIL) << "the field count is the limit";
    unsigned short group_id = 0, class_id = 0;
    EXPECT_EQ(ob_get_rtinst_class_id(s(), inst, &group_id, &class_id), 1);
    EXPECT_EQ(group_id, kTestGroupId);
    EXPECT_EQ(class_id, point);
    EXPECT_STREQ(ob_rtinst_class_name(inst), "n_point");
    EXPECT_EQ(live(), 1);
    char line[160];
    snprintf(line, sizeof line, "Adding object to group %d '%s' instlist: %#08lX\n", kTestGroupId,
             s()->group_table[kTestGroupId].entry_name, word_of(inst));
    EXPECT_NE(session.trace_text().find(line), std::string::npos) << session.trace_text();

    // The field interface reads and writes the nodes.
    ob_set_long_field(s(), inst, 2, -7);
    EXPECT_EQ(ob_get_long_field(s(), inst, 2), -7);
    ob_set_int_field(s(), inst, 2, 70000);
    EXPECT_EQ(ob_get_int_field(s(), inst, 2), 4464) << "16 bits kept";
    ob_set_ptr_field(s(), inst, 1, ob_dup_string(s(), "taken"));
    EXPECT_STREQ(static_cast<const char*>(ob_get_ptr_field(s(), inst, 1)), "taken");
    ob_set_ptr_field(s(), inst, 1, nullptr);
    EXPECT_EQ(ob_get_ptr_field(s(), inst, 1), nullptr);
    EXPECT_EQ(ob_checked_field_data(inst, 3), nullptr);

    ob_destroy_obinst(s(), inst);
    EXPECT_EQ(live(), 0) << "destroyed instances leave the list";
}

// The window layer reads and writes a local object's fields straight from its image: the nodes are
// the ones its field operation answers; another kind of instance has none.
TEST_F(LocalObjects, TheImageHoldsTheNodesTheFieldAddressesAnswer)
{
    const unsigned short point = declare("n_point", {{5, OT_FLAGS_INLINE32, OT_TYPE_LONG}, kNullString, kLong});
    OB_RTINST* inst = create(point);
    ASSERT_NE(inst, nullptr);
    OT_DATA_NODE* image = ob_local_object_image(inst);
    ASSERT_NE(image, nullptr);
    for (unsigned long k = 0; k < 3; ++k) {
        OT_DATA_NODE* node = nullptr;
        ASSERT_EQ(inst->getFieldAddress(k, &node), 0);
        EXPECT_EQ(image + k, node) << k;
    }
    EXPECT_EQ(image[0].data, 5u);
    TestInstance other(nullptr, 3);
    EXPECT_EQ(ob_local_object_image(&other), nullptr);
    EXPECT_EQ(ob_local_object_image(nullptr), nullptr);
    EXPECT_EQ(ob_local_object_image(inst), image) << "the kind learnt stays";
    ob_destroy_obinst(s(), inst);
}

// A 32-bit integer field given an address by ob_set_ptr_field (a system class's handle to its
// native object) holds it as its value: neither replacing it nor the object's end frees what it
// points to, here two blocks of a storage context of the maker's own; a text field still takes its
// text over.
TEST_F(LocalObjects, AnIntegerFieldHoldsAnAddressItsMakerFrees)
{
    const unsigned short holder = declare("n_holder", {kLong, {0, OT_FLAGS_INLINE32, OT_TYPE_ULONG}, kNullString});
    OB_RTINST* inst = create(holder);
    ASSERT_NE(inst, nullptr);
    qwstg_context* own = qwstg_begin(0);
    void* record = qwstg_alc(own, 24, nullptr);
    void* next = qwstg_alc(own, 24, nullptr);
    const auto own_blocks = [&] {
        qwstg_statistics stats{};
        qwstg_stat(own, &stats);
        return stats.used_blocks;
    };
    ASSERT_EQ(own_blocks(), 2);

    ob_set_ptr_field(s(), inst, 0, record);
    EXPECT_EQ(ob_get_ptr_field(s(), inst, 0), record);
    ob_set_ptr_field(s(), inst, 0, next);
    EXPECT_EQ(ob_get_long_field(s(), inst, 0), static_cast<long>(reinterpret_cast<unsigned long>(next)));
    ob_set_ptr_field(s(), inst, 1, record);
    EXPECT_EQ(ob_get_ulong_field(s(), inst, 1), reinterpret_cast<unsigned long>(record));
    EXPECT_EQ(own_blocks(), 2) << "the replaced address is not freed";
    ob_set_ptr_field(s(), inst, 1, nullptr);
    EXPECT_EQ(ob_get_ptr_field(s(), inst, 1), nullptr);
    EXPECT_EQ(own_blocks(), 2);

    ob_set_ptr_field(s(), inst, 1, record);
    ob_set_ptr_field(s(), inst, 2, ob_dup_string(s(), "taken"));
    ob_destroy_obinst(s(), inst);
    EXPECT_EQ(own_blocks(), 2) << "the object's end leaves the maker's blocks";
    qwstg_fee(own, record);
    qwstg_fee(own, next);
    EXPECT_EQ(own_blocks(), 0);
    qwstg_end(own);
}

TEST_F(LocalObjects, SetFieldByTemplateType)
{
    const unsigned short all = declare("n_all", {{0, OT_FLAGS_INLINE16, OT_TYPE_INT}, {0, OT_FLAGS_INLINE16, OT_TYPE_CHAR},
                                                 kLong, kNullString, {0, OT_FLAG_NULL, OT_TYPE_ANY},
                                                 {0, OT_FLAGS_ARRAY, OT_TYPE_LONG}});
    OB_RTINST* inst = create(all);
    ASSERT_NE(inst, nullptr);
    struct Case {
        unsigned long index;
        OT_DATA_NODE value;
        long result;
        unsigned long data;
    } cases[] = {
        {0, {70000, OT_FLAGS_INLINE32, OT_TYPE_LONG}, 0, 4464},  // int: the low 16 bits
        {1, {0x1241, OT_FLAGS_INLINE16, OT_TYPE_INT}, 0, 0x41},  // char: the low byte
        {2, {123456, OT_FLAGS_INLINE32, OT_TYPE_LONG}, 0, 123456},
        {5, {9, OT_FLAGS_INLINE32, OT_TYPE_LONG}, OB_E_FAIL, 0},  // an array field needs an array
    };
    for (Case& c : cases) {
        EXPECT_EQ(inst->setField(c.index, &c.value), c.result) << c.index;
        if (c.result == 0) {
            EXPECT_EQ(field(inst, c.index).data, c.data) << c.index;
            EXPECT_FALSE((field(inst, c.index).flags & OT_FLAG_NULL)) << c.index;
        }
    }
    // A string value's block is taken over, not copied.
    char* text = ob_dup_string(s(), "abc");
    OT_DATA_NODE str = {reinterpret_cast<unsigned long>(text), OT_FLAGS_APART, OT_TYPE_STRING};
    EXPECT_EQ(inst->setField(3, &str), 0);
    EXPECT_EQ(reinterpret_cast<void*>(field(inst, 3).data), text);
    // A null value into an any field: null, of the value's type.
    OT_DATA_NODE null_long = {0, OT_FLAGS_INLINE32 | OT_FLAG_NULL, OT_TYPE_LONG};
    EXPECT_EQ(inst->setField(4, &null_long), 0);
    EXPECT_TRUE((field(inst, 4).flags & OT_FLAG_NULL));
    EXPECT_EQ(field(inst, 4).type, OT_TYPE_LONG);
    // ob_set_field stores a copy: the caller's text stays the caller's.
    char* mine = ob_dup_string(s(), "mine");
    OT_DATA_NODE copy_me = {reinterpret_cast<unsigned long>(mine), OT_FLAGS_APART, OT_TYPE_STRING};
    EXPECT_EQ(ob_set_field(s(), inst, 3, &copy_me), 0);
    EXPECT_NE(reinterpret_cast<void*>(field(inst, 3).data), mine);
    EXPECT_STREQ(static_cast<const char*>(reinterpret_cast<void*>(field(inst, 3).data)), "mine");
    qwstg_fee(s()->storage, mine);
    ob_destroy_obinst(s(), inst);
}

TEST_F(LocalObjects, ObjectFieldsHoldLocalReferences)
{
    const unsigned short child = declare("n_child", {kLong});
    const unsigned short holder = declare("n_holder", {kLong, {0, OT_FLAGS_NULL_APART, child}});
    OB_RTINST* outer = create(holder);
    OB_RTINST* inner = create(child);
    ASSERT_TRUE(outer && inner);
    ob_set_obinst_field(s(), outer, 1, inner);
    EXPECT_EQ(ob_get_inst_field(s(), outer, 1), inner);
    EXPECT_EQ(inner->ref_count, 1u);
    EXPECT_EQ(inner->counted_count, 0u) << "a field's record is local";
    // Destroying the holder frees its fields: the child loses its last record and is collected.
    ob_destroy_obinst(s(), outer);
    EXPECT_EQ(live(), 0);
}

// A value of the wrong kind is refused and leaves the field as it was: its data word would be
// read as an instance or a block it is not.
TEST_F(LocalObjects, SetFieldRefusesValuesOfAnotherKind)
{
    const unsigned short child = declare("n_child", {kLong});
    const unsigned short holder = declare("n_holder", {kLong, {0, OT_FLAGS_NULL_APART, child}, kNullString});
    OB_RTINST* outer = create(holder);
    OB_RTINST* inner = create(child);
    ASSERT_TRUE(outer && inner);
    ob_set_obinst_field(s(), outer, 1, inner);
    OT_DATA_NODE number = {5, OT_FLAGS_INLINE32, OT_TYPE_LONG};
    OT_DATA_NODE object = {reinterpret_cast<unsigned long>(inner), OT_FLAGS_APART, child};
    struct Case {
        unsigned long index;
        OT_DATA_NODE* value;
    } cases[] = {
        {1, &number},  // a long into an object field
        {0, &object},  // an object into a long field
        {2, &number},  // a long into a string field
    };
    for (const Case& c : cases) {
        OT_DATA_NODE before = field(outer, c.index);
        OT_DATA_NODE v = *c.value;
        EXPECT_EQ(outer->setField(c.index, &v), OB_E_FAIL) << c.index;
        EXPECT_EQ(field(outer, c.index).data, before.data) << c.index;
        EXPECT_EQ(field(outer, c.index).flags, before.flags) << c.index;
    }
    EXPECT_EQ(ob_get_inst_field(s(), outer, 1), inner) << "the object field still holds its instance";
    EXPECT_EQ(inner->ref_count, 1u);
    ob_destroy_obinst(s(), outer);
    EXPECT_EQ(live(), 0);
}

TEST_F(LocalObjects, CircularInitialisationRaisesNamingTheOutermostClass)
{
    // An autoinstantiated class whose field is an autoinstantiated instance of itself.
    const unsigned short loop = declare("n_loop", {}, OB_NO_CLASS, 1);
    declare("n_loop", {kLong, {0, OT_FLAGS_NULL_APART | OT_FLAG_AUTOINST, loop}}, OB_NO_CLASS, 1);
    RaisedErrors raised;
    OB_RTINST* inst = create(loop);
    ASSERT_NE(inst, nullptr);
    ASSERT_EQ(raised.records().size(), 1u);
    EXPECT_EQ(raised.records()[0].text.rfind("Cannot save n_loop because of a circular reference problem.", 0), 0u)
        << raised.records()[0].text;
    EXPECT_EQ(raised.take_number(), 97);
    EXPECT_EQ(field(inst, 1).data, 0u) << "the inner instance was not made";
    EXPECT_EQ(live(), 1);
    EXPECT_EQ(s()->initialising_instances, nullptr) << "the guard's list goes with the last initialisation";
    ob_destroy_obinst(s(), inst);
}

TEST_F(LocalObjects, CreationByName)
{
    declare("n_point", {kLong});
    declare("n_auto", {kLong}, OB_NO_CLASS, 1);
    declare("e_kind", {}, OB_NO_CLASS, 0, OB_SLOT_ENUM);
    struct Case {
        const char* name;
        long result;
        long error;
        const char* text;
    } cases[] = {
        {"w_nothere", OB_E_CREATE_NO_CLASS, 30, "Cannot find data type w_nothere"},
        {"e_kind", OB_E_CREATE_ENUM, 30, "Cannot find data type e_kind"},
        {"n_auto", OB_E_CREATE_AUTOINST, 31, "Cannot 'create' autoinstantiate user object n_auto"},
    };
    RaisedErrors raised;
    for (const Case& c : cases) {
        OT_DATA_NODE out = {1, 0, 0};
        EXPECT_EQ(ob_create_object_using(s(), &out, nullptr, c.name), c.result) << c.name;
        EXPECT_EQ(out.data, 0u) << c.name;
        EXPECT_EQ(out.flags, OT_FLAGS_APART | OT_FLAG_NULL) << c.name;
        ASSERT_EQ(raised.records().size(), 1u) << c.name;
        EXPECT_EQ(raised.records()[0].text.rfind(c.text, 0), 0u) << raised.records()[0].text;
        EXPECT_EQ(raised.take_number(), c.error) << c.name;
    }
    OT_DATA_NODE unknown = {};
    ob_create_object_using(s(), &unknown, nullptr, "w_nothere");
    EXPECT_EQ(unknown.type, OB_NO_CLASS);
    raised.take_number();

    OT_DATA_NODE out = {};
    EXPECT_EQ(ob_create_object_using(s(), &out, nullptr, "N_POINT"), 0) << "names compare without case";
    EXPECT_EQ(out.flags, OT_FLAGS_APART);
    ASSERT_NE(out.data, 0u);
    EXPECT_EQ(raised.take_number(), 0);
    ob_destroy_obinst(s(), static_cast<OB_RTINST*>(ot_node_ptr(&out)));
}

TEST_F(LocalObjects, CreationIntoAReferencedVariable)
{
    const unsigned short base = declare("n_base", {kLong});
    const unsigned short derived = declare("n_derived", {kLong, kLong}, base);
    // The variable is the owner's field 1, of class n_base; a by-reference argument designates it.
    const unsigned short owner_class = declare("w_host", {kLong, {0, OT_FLAGS_NULL_APART, base}});
    OB_RTINST* owner = create(owner_class);
    ASSERT_NE(owner, nullptr);
    OB_RTINST* holder = owner;  // a counted record keeps the owner through collections
    owner->addReference(&holder, 0, "test", 1);
    RaisedErrors raised;

    OT_REFPAK* pack = ot_build_field_refpak(s(), kTestGroupId, owner, 1, 0, 0);
    ASSERT_NE(pack, nullptr);
    OT_DATA_NODE arg = {reinterpret_cast<unsigned long>(pack), OT_PASS_BYREF, base};
    OB_RTINST* made = ot_create_obinst_at_lval(s(), &arg, 0, owner);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(ob_get_inst_field(s(), owner, 1), made);
    EXPECT_STREQ(ob_rtinst_class_name(made), "n_base") << "the variable's own class";
    EXPECT_EQ(ob_get_parent_obinst(s(), made), owner);
    EXPECT_EQ(live(), 2);

    // By name: a descendant replaces it, and the first object, no longer referred to, goes.
    OB_RTINST* named = ot_create_obinst_with_name(s(), &arg, 0, "N_DERIVED", owner);
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(ob_get_inst_field(s(), owner, 1), named);
    EXPECT_STREQ(ob_rtinst_class_name(named), "n_derived");
    EXPECT_EQ(live(), 2) << "the owner and the derived object";
    EXPECT_EQ(raised.take_number(), 0);

    // An unknown name raises 20522 naming the class and leaves the variable alone.
    EXPECT_EQ(ot_create_obinst_with_name(s(), &arg, 0, "n_nothere", owner), nullptr);
    ASSERT_EQ(raised.records().size(), 1u);
    EXPECT_EQ(raised.records()[0].text.rfind("Unknown object type: n_nothere", 0), 0u) << raised.records()[0].text;
    EXPECT_EQ(raised.take_number(), 22);
    EXPECT_EQ(ob_get_inst_field(s(), owner, 1), named);

    // A node that is not a by-reference argument makes nothing.
    OT_DATA_NODE plain = {0, OT_FLAGS_NULL_APART, base};
    EXPECT_EQ(ot_create_obinst_at_lval(s(), &plain, 0, nullptr), nullptr);
    EXPECT_EQ(live(), 2);

    // A class whose ancestor does not resolve is made only with the ancestor checks off.
    const unsigned short orphan = declare("n_orphan", {kLong}, 0x8030);
    OB_RTINST* orphan_host = create(declare("w_orphan_host", {kLong, {0, OT_FLAGS_NULL_APART, orphan}}));
    ASSERT_NE(orphan_host, nullptr);
    OT_REFPAK* orphan_pack = ot_build_field_refpak(s(), kTestGroupId, orphan_host, 1, 0, 0);
    ASSERT_NE(orphan_pack, nullptr);
    OT_DATA_NODE orphan_arg = {reinterpret_cast<unsigned long>(orphan_pack), OT_PASS_BYREF, orphan};
    EXPECT_EQ(ot_create_obinst_at_lval(s(), &orphan_arg, 0, orphan_host), nullptr);
    ASSERT_EQ(raised.records().size(), 1u);
    EXPECT_EQ(raised.records()[0].text.rfind("Missing ancestor object ", 0), 0u) << raised.records()[0].text;
    raised.take_number();
    EXPECT_EQ(ob_get_inst_field(s(), orphan_host, 1), nullptr) << "nothing made";
    EXPECT_EQ(live(), 3);
    s()->ancestor_check = 0;
    OB_RTINST* unchecked = ot_create_obinst_at_lval(s(), &orphan_arg, 0, orphan_host);
    s()->ancestor_check = 1;
    EXPECT_NE(unchecked, nullptr);
    EXPECT_EQ(ob_get_inst_field(s(), orphan_host, 1), unchecked);
    ot_free_refpak(s(), orphan_pack);
    ob_destroy_obinst(s(), orphan_host);

    EXPECT_EQ(ot_assign_global_var_obinst(s(), "gv_nowhere", named), 0) << "no such global";
    ot_free_refpak(s(), pack);
    ob_destroy_obinst(s(), owner);
    EXPECT_EQ(holder, nullptr);
    EXPECT_EQ(live(), 0) << "the field held the derived object";
    (void)derived;
}

TEST_F(LocalObjects, CopiesAreDeep)
{
    const unsigned short named = declare("n_named", {kNullString, kLong});
    OB_RTINST* inst = create(named);
    ASSERT_NE(inst, nullptr);
    ob_set_ptr_field(s(), inst, 0, ob_dup_string(s(), "original"));
    EXPECT_EQ(ob_copy_rtinst(s(), inst), inst) << "nobody holds it: handed over";
    OB_RTINST* holder = inst;
    inst->addReference(&holder, 1, "test", 1);
    OB_RTINST* copy = ob_copy_rtinst(s(), inst);
    ASSERT_NE(copy, inst);
    EXPECT_STREQ(static_cast<const char*>(ob_get_ptr_field(s(), copy, 0)), "original");
    EXPECT_NE(ob_get_ptr_field(s(), copy, 0), ob_get_ptr_field(s(), inst, 0)) << "the text is the copy's own";
    EXPECT_EQ(live(), 2);
    ob_destroy_obinst(s(), copy);
    ob_destroy_obinst(s(), inst);
    EXPECT_EQ(holder, nullptr) << "the dying instance clears the words that point at it";
    EXPECT_EQ(live(), 0);
}

TEST_F(LocalObjects, ParentLinkIsALocalReference)
{
    const unsigned short owner_class = declare("w_owner", {kLong});
    const unsigned short part_class = declare("cb_part", {kLong});
    OB_RTINST* owner = create(owner_class);
    OB_RTINST* part = nullptr;
    ASSERT_EQ(ob_create_local_object(s(), g(), part_class, owner, &part), 0);
    EXPECT_EQ(ob_get_parent_obinst(s(), part), owner);
    EXPECT_EQ(ob_get_primary_rtinst(s(), part), owner);
    EXPECT_EQ(owner->ref_count, 1u);
    EXPECT_EQ(owner->counted_count, 0u);
    ob_destroy_obinst(s(), owner);
    OB_RTINST* parent = owner;
    EXPECT_EQ(part->getParent(&parent), 0);
    EXPECT_EQ(parent, nullptr) << "a dying parent clears its children's links";
    ob_destroy_obinst(s(), part);
}

TEST(InvokeErrors, ResultsMapToTheSlotsErrors)
{
    struct Case {
        long result;
        long static_call, dynamic_call, posted_static, posted_dynamic;
    } cases[] = {
        {OB_E_INVOKE_ARG_COUNT, 20584, 20584, 20584, 20584},
        {OB_E_INVOKE_NOT_ACCESSIBLE, 20583, 20583, 20583, 20583},
        {OB_E_INVOKE_BAD_REF_ARG, 20585, 20585, 20585, 20585},
        {OB_E_INVOKE_AMBIGUOUS, 20586, 20586, 20586, 20586},
        {OB_E_INVOKE_HALTED, 0, 20565, 20521, 20565},
        {OB_E_INVOKE_HALTED_ON_ENTRY, 0, 20565, 20521, 20565},
        {OB_E_INVOKE_NO_ROUTINE, 20521, 20565, 20521, 20565},
        {OB_E_FAIL, 20521, 20565, 20521, 20565},
        {0, 0, 0, 0, 0},
        {OB_S_NOT_RUN, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ob_invoke_error_for(17, c.result), c.static_call) << std::hex << c.result;
        EXPECT_EQ(ob_invoke_error_for(16, c.result), c.dynamic_call) << std::hex << c.result;
        EXPECT_EQ(ob_invoke_error_for(19, c.result), c.posted_static) << std::hex << c.result;
        EXPECT_EQ(ob_invoke_error_for(18, c.result), c.posted_dynamic) << std::hex << c.result;
    }
}

TEST_F(LocalObjects, DivideByZeroLeavesADivideByZeroErrorPending)
{
    const std::vector<OT_DATA_NODE> error_fields = {kLong, kNullString, kNullString, kNullString, kNullString, kLong,
                                                    kLong};
    const unsigned short runtime_error = declare("RuntimeError", error_fields);
    declare("DivideByZeroError", error_fields, runtime_error);
    RunResult r = run(s(), "SM_PUSH_CONST_DOUBLE double(1)\n SM_PUSH_CONST_DOUBLE double(0)\n SM_DIV_DOUBLE\n"
                           " SM_RETURN 1 0");
    OB_RTINST* exception = s()->pending_exception;
    ASSERT_NE(exception, nullptr);
    EXPECT_STREQ(ob_rtinst_class_name(exception), "DivideByZeroError");
    EXPECT_EQ(ob_get_long_field(s(), exception, 6), 1) << "the number, normalised";
    const char* text = static_cast<const char*>(ob_get_ptr_field(s(), exception, 1));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text).rfind("Divide by zero", 0), 0u) << text;
    s()->pending_exception = nullptr;
    ob_destroy_obinst(s(), exception);
    (void)r;
}

TEST_F(LocalObjects, CollectionKeepsWhatIsReachable)
{
    const unsigned short part = declare("n_part", {kLong});
    const unsigned short whole = declare("n_whole", {kLong, {0, OT_FLAGS_NULL_APART, part}});
    OB_RTINST* kept = create(whole);
    OB_RTINST* child = create(part);
    OB_RTINST* orphan = create(part);
    OB_RTINST* loose = create(part);
    ASSERT_TRUE(kept && child && orphan && loose);
    OB_RTINST* counted_word = kept;  // a counted record keeps an instance alive
    kept->addReference(&counted_word, 0, "test", 1);
    ob_set_obinst_field(s(), kept, 1, child);  // reached through a field of a kept instance
    OB_RTINST* local_word = orphan;  // a local record alone does not
    orphan->addReference(&local_word, 1, "test", 2);
    EXPECT_EQ(live(), 4);

    // Not yet: inside a collection, or unforced within the time limit.
    s()->gc_collecting = 1;
    ob_run_garbage_collection(s(), 1);
    EXPECT_EQ(live(), 4);
    s()->gc_collecting = 0;
    s()->gc_last_time = GetTickCount();
    s()->gc_time_limit = 60000;
    ob_run_garbage_collection(s(), 0);
    EXPECT_EQ(live(), 4);

    session.trace({111});
    ob_run_garbage_collection(s(), 1);
    EXPECT_EQ(live(), 2);
    EXPECT_EQ(local_word, nullptr) << "the swept instance cleared the words that pointed at it";
    EXPECT_EQ(ob_get_inst_field(s(), kept, 1), child);
    EXPECT_EQ(s()->gc_collecting, 0);
    char unreferenced[96], unused[96];
    snprintf(unreferenced, sizeof unreferenced, "Collecting unreferenced instance: %#08lX of class n_part\n", word_of(loose));
    snprintf(unused, sizeof unused, "Collecting unused instance: %#08lX of class n_part\n", word_of(orphan));
    const std::string trace = session.trace_text();
    EXPECT_NE(trace.find(unreferenced), std::string::npos) << trace;
    EXPECT_NE(trace.find(unused), std::string::npos) << trace;
    EXPECT_NE(ob_get_group(s(), kTestGroupId), nullptr) << "a group with live instances in use stays";
    ob_destroy_obinst(s(), kept);
}

// The session's exceptions hold their objects: a collection at call depth 0 (where nothing on the
// stacks refers to them) keeps the caught exception, the pending one it becomes, and the pending
// one until the unhandled-error path takes it or a restart clears it; the next collection then
// takes the object nobody refers to.
TEST_F(LocalObjects, TheSessionsExceptionsLiveUntilTheSessionLetsGoOfThem)
{
    const std::vector<OT_DATA_NODE> fields = {kLong,       kNullString, kNullString, kNullString,
                                              kNullString, kLong,       kLong};
    declare("DivideByZeroError", fields, declare("RuntimeError", fields));
    const std::string raise = "SM_PUSH_CONST_DOUBLE double(1)\n SM_PUSH_CONST_DOUBLE double(0)\n SM_DIV_DOUBLE\n";
    // An exception in the finally block waits in the caught field until the statement ends.
    const std::string in_finally = "SM_PUSH_TRY catch fin\n SM_GOSUB fin\n SM_PUSH_CONST_INT 4\n SM_RETURN 1 0\n"
                                   "catch:\n SM_PUSH_CONST_INT 2\n SM_RETURN 1 0\n"
                                   "fin:\n";
    run(s(), in_finally + raise + "SM_POP\n SM_RETURN_SUB");
    OB_RTINST* caught = s()->caught_exception;
    ASSERT_NE(caught, nullptr);
    ASSERT_EQ(s()->call_depth, 0);
    ob_run_garbage_collection(s(), 1);
    EXPECT_EQ(live(), 1);
    ob_pop_exception(s());
    ASSERT_EQ(s()->pending_exception, caught);
    ob_run_garbage_collection(s(), 1);
    ASSERT_EQ(live(), 1);
    EXPECT_EQ(ob_get_long_field(s(), caught, 6), 1) << "the number, read after the collections";
    RT_ERROR_STRUCT* taken = rt_take_pending_error(s());
    ASSERT_NE(taken, nullptr);
    rt_free_error_struct(s(), taken);
    EXPECT_EQ(s()->pending_exception, nullptr);
    ob_run_garbage_collection(s(), 1);
    EXPECT_EQ(live(), 0) << "let go of, the exception goes with the next collection";

    run(s(), raise + "SM_RETURN 1 0");
    ASSERT_NE(s()->pending_exception, nullptr);
    ob_run_garbage_collection(s(), 1);
    EXPECT_EQ(live(), 1);
    ob_mgr_restart(s());
    ob_run_garbage_collection(s(), 1);
    EXPECT_EQ(live(), 0) << "a restart lets go of the pending exception";
}

TEST(LocalObjectsUnderTheHeapFill, TheSessionsExceptionsLiveUntilTheSessionLetsGoOfThem)
{
    EXPECT_EQ(qw_test::run_child("QW_HEAP_FILL", "1", "LocalObjects.TheSessionsExceptionsLive*"), 0u);
}

// A collection at call depth 0 runs after the outermost call returned and before its caller read
// the value: the destructor it runs for an instance nobody refers to leaves that value alone.
TEST_F(LocalObjects, ACollectionAtDepthZeroKeepsTheValueTheLastCallReturned)
{
    ASSERT_NE(create(declare("n_part", {kLong})), nullptr);
    ob_set_curr_rtinst_and_return(s(), nullptr);
    OT_DATA_NODE answer{42, OT_FLAGS_INLINE32, OT_TYPE_LONG};
    ot_set_return_val(s(), &answer);
    ob_unset_curr_rtinst_and_return(s());
    ASSERT_EQ(s()->call_depth, 0);
    ob_run_garbage_collection(s(), 1);
    EXPECT_EQ(live(), 0);
    const rtData* returned = rtReturnValGet(s());
    ASSERT_NE(returned, nullptr);
    EXPECT_EQ(returned->type, OT_TYPE_LONG);
    EXPECT_EQ(returned->data, 42u);
}

// An instance without records that the session holds as its current instance (a native routine
// running on an object its caller made) stays through a collection at call depth 0, and goes with
// the first collection after the call.
TEST_F(LocalObjects, ACollectionKeepsTheCurrentInstanceWithoutRecords)
{
    OB_RTINST* current = create(declare("n_part", {kLong}));
    ASSERT_NE(current, nullptr);
    ob_set_curr_rtinst_and_return(s(), current);
    ASSERT_EQ(s()->call_depth, 0);
    ob_run_garbage_collection(s(), 1);
    EXPECT_EQ(live(), 1);
    EXPECT_EQ(ob_get_long_field(s(), current, 0), 0);
    ob_unset_curr_rtinst_and_return(s());
    ob_run_garbage_collection(s(), 1);
    EXPECT_EQ(live(), 0);
}

// The level-0 work of an instance a collection at call depth 0 destroys waits until the collection
// is over: no error is reported, nor the exception taken off the session, on its way.
TEST_F(LocalObjects, ACollectionReportsThePendingErrorOnlyWhenItIsOver)
{
    const std::vector<OT_DATA_NODE> fields = {kLong,       kNullString, kNullString, kNullString,
                                              kNullString, kLong,       kLong};
    declare("DivideByZeroError", fields, declare("RuntimeError", fields));
    run(s(), "SM_PUSH_CONST_DOUBLE double(1)\n SM_PUSH_CONST_DOUBLE double(0)\n SM_DIV_DOUBLE\n SM_RETURN 1 0");
    ASSERT_NE(s()->pending_exception, nullptr);
    ASSERT_NE(create(declare("n_part", {kLong})), nullptr);
    ASSERT_EQ(live(), 2);
    const size_t boxes = g_recorded.boxes.size();
    ob_run_garbage_collection(s(), 1);
    EXPECT_EQ(live(), 1) << "the instance nothing refers to went, the exception stays";
    EXPECT_NE(s()->pending_exception, nullptr);
    EXPECT_EQ(g_recorded.boxes.size(), boxes);
    rt_hit_level_0(s());
    EXPECT_EQ(s()->pending_exception, nullptr);
    EXPECT_EQ(g_recorded.boxes.size(), boxes + 1);
}

// The destroy of the copy ends at call depth 0: the original, which only the test's local record
// refers to, must still be there for its own destroy (with freed storage filled at once, a second
// destroy of a freed instance reads the fill).
TEST(LocalObjectsUnderTheHeapFill, CopiesAreDeep)
{
    EXPECT_EQ(qw_test::run_child("QW_HEAP_FILL", "1", "LocalObjects.CopiesAreDeep"), 0u);
}

TEST_F(LocalObjects, CreateUsingInstruction)
{
    declare("n_point", {kLong});
    RaisedErrors raised;
    RunResult made = run(s(), "SM_PUSH_CONST_STRING string(n_point)\n SM_CREATE_USING 0\n SM_RETURN 1 0");
    EXPECT_EQ(made.code, RT_EXEC_OK);
    EXPECT_EQ(made.node().flags, OT_FLAGS_APART);
    auto* instance = static_cast<OB_RTINST*>(ot_node_ptr(&made.slot.node));
    ASSERT_NE(instance, nullptr);
    EXPECT_STREQ(ob_rtinst_class_name(instance), "n_point");
    EXPECT_EQ(made.group_id, kTestGroupId);
    EXPECT_EQ(raised.take_number(), 0);
    ob_destroy_obinst(s(), instance);

    // A class nobody declares ends the routine after 20530; a null name raises 20502.
    EXPECT_EQ(run(s(), "SM_PUSH_CONST_STRING string(w_gone)\n SM_CREATE_USING 0\n SM_RETURN 1 0").code, RT_EXEC_FAILED);
    EXPECT_EQ(raised.take_number(), 30);
    RunResult null_name = run(s(), "SM_PUSH_NULL 6\n SM_CREATE_USING 0\n SM_RETURN 1 0");
    EXPECT_EQ(raised.take_number(), 2);
    EXPECT_EQ(null_name.node().data, 0u);
}

}  // namespace
