// The member-access instructions: plain, typed and any reads of a field, the field found again by
// name when the class may have changed (written back in runtime mode), a field that is gone, null
// objects, the last-dot holder of a temporary object, a field written through its reference pack,
// and the null object an item reference leaves when it fails.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>

#include "objects/instances/local/local.h"
#include "tests/interpreter/test_hooks.h"
#include "tests/support/class_protos.h"
#include "tests/support/test_instance.h"

using namespace qwt;

namespace {

constexpr unsigned short kInline = 0x0500, kApart = 0x0D00;
constexpr unsigned long kLongHandle = (static_cast<unsigned long>(OT_TYPE_LONG) << 16) | OB_NO_GROUP;

class MemberAccess : public ::testing::Test {
protected:
    void SetUp() override
    {
        // No timed collection between the calls: the tests' objects live in their fixtures.
        s()->gc_time_limit = 0x7FFFFFFF;
        unsigned long st = 9;
        base = ob_type_declare_class(s(), g(), "n_base", 2, OB_SLOT_CLASS, OB_NO_CLASS, OB_NO_CLASS, 0, &st);
        child = ob_type_declare_class(s(), g(), "n_child", 2, OB_SLOT_CLASS, base, OB_NO_CLASS, 0, &st);
        ASSERT_EQ(st, 0u);
        field(base, "il_a", OT_TYPE_LONG, kInline);
        field(base, "is_s", OT_TYPE_STRING, kApart);
        field(child, "il_b", OT_TYPE_LONG, kInline);
        ASSERT_EQ(ob_build_instance_image(s(), g(), child), 0);
        for (unsigned short id : {base, child})
            give_protos(s(), g(), id, {{"constructor", {}, 0, true}, {"destructor", {}, 0, true}});
    }
    void field(unsigned short cls, const char* name, unsigned short type, unsigned short flags)
    {
        OB_GROUP* where = g();
        OB_CLASS_ENTRY* e = ob_get_class_entry(s(), &where, &cls);
        ASSERT_NE(e, nullptr);
        unsigned long st = 0;
        EXPECT_NE(ob_var_declare(s(), &e->fields, name, flags, 0, type, &st), OB_NO_INDEX);
    }
    // A new instance of n_child, held by a local record as a variable would hold it, unless it is
    // a temporary.
    OB_RTINST* create(bool temporary = false)
    {
        OB_RTINST* instance = nullptr;
        EXPECT_EQ(ob_create_local_object(s(), g(), child, nullptr, &instance), 0);
        if (instance && !temporary) {
            holders.push_back(instance);
            ob_insert_local_inst_ref_dbg(s(), instance, &holders.back(), "test", 1);
        }
        return instance;
    }
    void TearDown() override
    {
        for (OB_RTINST*& held : holders) {
            OB_RTINST* instance = held;
            ob_clear_instance_ref_no_del(s(), &held);
            ob_destroy_obinst(s(), instance);
        }
        holders.clear();
    }
    // A field reference record of the test group: the field's name and the compiled index.
    unsigned long reference(const char* name, unsigned short index)
    {
        const unsigned long name_index =
            ob_set_const(s(), g(), name, OB_MAP_STRING, 1, static_cast<unsigned long>(strlen(name) + 1));
        unsigned char record[8] = {};
        memcpy(record, &name_index, 4);
        memcpy(record + 4, &index, 2);
        return ob_set_const(s(), g(), record, OB_MAP_FIELD_NAMED_ID, 1, sizeof record);
    }
    const unsigned char* record(unsigned long ref) { return static_cast<unsigned char*>(ob_get_const(s(), g(), ref)); }
    // Reads a field of the object held in local 0 with the instruction `dot`.
    RunResult read(OB_RTINST* object, unsigned long ref, const std::string& dot = "SM_DOT 0")
    {
        Locals locals(s(), {{reinterpret_cast<unsigned long>(object), static_cast<unsigned short>(object ? OT_FLAGS_APART : OT_FLAGS_NULL_APART), child}});
        return run(s(), "SM_PUSH_LOCAL_VAR 0\n SM_PUSH_CONST_LONG " + std::to_string(ref) + "L\n " + dot +
                            "\n SM_RETURN 1 0");
    }
    long live() { return s()->group_table[kTestGroupId].live_instances; }
    obthis* s() { return session.get(); }
    // An error number as raised errors record it.
    long shown(long id) { return rt_normalize_error_id(s(), id); }
    OB_GROUP* g() { return session.group(); }

    Recorder recorder;
    TestSession session;
    std::deque<OB_RTINST*> holders;  // the variables' words
    unsigned short base = OB_NO_CLASS, child = OB_NO_CLASS;
};

TEST_F(MemberAccess, FieldsReadByIndexAndFoundAgainByName)
{
    RaisedErrors raised;
    OB_RTINST* object = create();
    ASSERT_NE(object, nullptr);
    ob_set_long_field(s(), object, 0, 11);
    ob_set_long_field(s(), object, 2, 22);

    // A current class: the compiled index is used and the record marked resolved.
    const unsigned long current = reference("il_b", 2);
    EXPECT_EQ(read(object, current).as_long(), 22);
    unsigned long name = 0;
    memcpy(&name, record(current), 4);
    EXPECT_EQ(name, 0xFFFFu);

    // The group was modified after it was built: an ancestor may have changed, the name decides.
    g()->modified = g()->built + 10;
    const unsigned long moved = reference("il_b", 0);
    EXPECT_EQ(read(object, moved).as_long(), 22) << "found by name";
    unsigned short index = 0;
    memcpy(&index, record(moved) + 4, 2);
    EXPECT_EQ(index, 0) << "left for the next run to check without runtime mode";
    s()->runtime = 1;
    EXPECT_EQ(read(object, moved).as_long(), 22);
    memcpy(&index, record(moved) + 4, 2);
    memcpy(&name, record(moved), 4);
    EXPECT_EQ(index, 2) << "written back in runtime mode";
    EXPECT_EQ(name, 0xFFFFu);
    EXPECT_EQ(raised.take_number(), 0);

    // A field that is gone: 20513, and a null of the object's type in its place.
    const RunResult gone = read(object, reference("il_gone", 0));
    EXPECT_EQ(raised.take_number(), shown(20513));
    EXPECT_TRUE(gone.is_null());
    EXPECT_EQ(gone.node().type, child);
}

TEST_F(MemberAccess, NullObjectsRaise20502AndLeaveANullOfTheirType)
{
    RaisedErrors raised;
    const unsigned long ref = reference("il_a", 0);
    const RunResult plain = read(nullptr, ref);
    EXPECT_EQ(raised.take_number(), shown(20502));
    EXPECT_TRUE(plain.is_null());
    EXPECT_EQ(plain.node().type, child);
    const RunResult typed = read(nullptr, ref, "SM_DOT_DOUBLE 0");
    EXPECT_EQ(raised.take_number(), shown(20502));
    EXPECT_TRUE(typed.is_null());
    EXPECT_EQ(typed.node().type, OT_TYPE_DOUBLE);
    EXPECT_DOUBLE_EQ(typed.as_double(), 0.0);
}

TEST_F(MemberAccess, TypedAndAnyReadsCopyTheValue)
{
    // An instance without a class: its compiled indices stand.
    static double d = 2.5;
    static long long ll = -9;
    TestInstance object(nullptr, 3);
    object.fields[0] = {reinterpret_cast<unsigned long>(&d), OT_FLAGS_APART, OT_TYPE_DOUBLE};
    object.fields[1] = {reinterpret_cast<unsigned long>(&ll), OT_FLAGS_APART, OT_TYPE_LONGLONG};
    object.fields[2] = {0, OT_FLAGS_APART | OT_FLAG_NULL, OT_TYPE_DOUBLE};
    struct Case {
        unsigned short index;
        const char* dot;
        unsigned short type;
        bool null;
    } cases[] = {{0, "SM_DOT_DOUBLE 0", OT_TYPE_DOUBLE, false}, {0, "SM_DOT_ANY 0", OT_TYPE_DOUBLE, false},
                 {1, "SM_DOT_LONGLONG 0", OT_TYPE_LONGLONG, false}, {1, "SM_DOT_ANY 0", OT_TYPE_LONGLONG, false},
                 {2, "SM_DOT_DOUBLE 0", OT_TYPE_DOUBLE, true}};
    for (const Case& c : cases) {
        const RunResult r = read(&object, reference("x", c.index), c.dot);
        ASSERT_EQ(r.code, RT_EXEC_OK) << c.dot;
        EXPECT_EQ(r.node().type, c.type) << c.dot;
        EXPECT_EQ(r.is_null(), c.null) << c.dot;
        if (c.type == OT_TYPE_DOUBLE)
            EXPECT_DOUBLE_EQ(r.as_double(), c.null ? 0.0 : 2.5) << c.dot;
        else
            EXPECT_EQ(r.as_longlong(), -9) << c.dot;
    }
    EXPECT_EQ(object.ref_count, 0u) << "the instruction's hold is released";
}

TEST_F(MemberAccess, AStringOfATemporaryObjectOutlivesTheRead)
{
    OB_RTINST* temporary = create(true);
    ASSERT_NE(temporary, nullptr);
    ob_set_ptr_field(s(), temporary, 1, ob_dup_string(s(), "kept"));
    const long before = live();
    const RunResult r = read(temporary, reference("is_s", 1));
    ASSERT_EQ(r.code, RT_EXEC_OK);
    EXPECT_STREQ(r.as_text(), "kept");
    EXPECT_EQ(s()->last_dot_object, temporary);
    EXPECT_EQ(live(), before) << "held until the next plain read";

    // The next plain read (a long field of another object) lets it go.
    OB_RTINST* other = create();
    EXPECT_EQ(read(other, reference("il_a", 0)).code, RT_EXEC_OK);
    EXPECT_EQ(s()->last_dot_object, nullptr);
    EXPECT_EQ(live(), before) << "the temporary went, the other object came";
}

TEST_F(MemberAccess, ReferencePacksWriteTheFieldAndFailuresKeepTheStackShape)
{
    RaisedErrors raised;
    OB_RTINST* object = create();
    ASSERT_NE(object, nullptr);
    {
        Locals locals(s(), {{reinterpret_cast<unsigned long>(object), OT_FLAGS_APART, child}});
        const RunResult r = run(s(), "SM_PUSH_LOCAL_VAR 0\n SM_PUSH_CONST_LONG " + std::to_string(reference("il_b", 2)) +
                                         "L\n SM_DOT_LV 1\n SM_PUSH_CONST_LONG 5 0\n SM_ASSIGN_LONG 2\n"
                                         " SM_PUSH_CONST_LONG 1 0\n SM_RETURN 1 0");
        ASSERT_EQ(r.code, RT_EXEC_OK);
    }
    EXPECT_EQ(ob_get_long_field(s(), object, 2), 5);
    EXPECT_EQ(raised.take_number(), 0);

    // An item reference of a null object, or with a null index, leaves a null object.
    const unsigned long ref = reference("il_b", 2);
    const struct {
        OB_RTINST* object;
        const char* index;
        long error;
    } cases[] = {{nullptr, "SM_PUSH_CONST_LONG 1 0", 20502}, {object, "SM_PUSH_NULL 2", 20503}};
    for (const auto& c : cases) {
        Locals locals(s(), {{reinterpret_cast<unsigned long>(c.object), static_cast<unsigned short>(c.object ? OT_FLAGS_APART : OT_FLAGS_NULL_APART), child}});
        const RunResult r = run(s(), "SM_PUSH_LOCAL_VAR 0\n SM_PUSH_CONST_LONG " + std::to_string(ref) + "L\n " +
                                         c.index + "\n SM_DOT_FLD_UPDATE_INDEX_RP\n SM_RETURN 1 0");
        EXPECT_EQ(raised.take_number(), shown(c.error));
        EXPECT_TRUE(r.is_null()) << c.error;
        EXPECT_EQ(r.node().type, OT_NO_CLASS) << c.error;
    }
}

}  // namespace

namespace {

TEST_F(MemberAccess, AnyToObjectConversion)
{
    RaisedErrors raised;
    // Errors raised outside a routine stay pending until a routine ends at depth 0 (the destructor
    // of a refused instance): each is taken and cleared.
    const auto take = [&] {
        const long number = raised.take_number();
        if (s()->pending_error)
            rt_free_error_struct(s(), s()->pending_error);
        s()->pending_error = nullptr;
        return number;
    };
    unsigned long st = 9;
    const unsigned short other = ob_type_declare_class(s(), g(), "n_other", 2, OB_SLOT_CLASS, OB_NO_CLASS, OB_NO_CLASS, 0, &st);
    OB_RTINST* object = create();
    ASSERT_NE(object, nullptr);
    const auto convert = [&](OT_DATA_NODE value, unsigned short target) {
        Locals locals(s(), {value});
        return run(s(), "SM_PUSH_LOCAL_VAR 0\n SM_CNV_ANY_TO_OBJECT 1 " + std::to_string(target) + "\n SM_RETURN 1 0");
    };
    const OT_DATA_NODE held = {reinterpret_cast<unsigned long>(object), OT_FLAGS_APART, child};
    // An instance of a descendant passes; of an unrelated class it is 20519.
    EXPECT_EQ(convert(held, base).node().data, reinterpret_cast<unsigned long>(object));
    EXPECT_EQ(take(), 0);
    convert(held, other);
    EXPECT_EQ(take(), shown(20519));

    // A two-dimensional array is 20561.
    const OB_ARRAY_BOUND square[] = {{1, 2}, {1, 2}};
    OB_NARRAY* grid = ot_array_create_bounded(s(), 4, kLongHandle, OT_FLAGS_INLINE32, 2, square);
    convert({reinterpret_cast<unsigned long>(grid), OT_FLAGS_ARRAY, OT_TYPE_ANY}, child);
    EXPECT_EQ(take(), shown(20561));
    OT_DATA_NODE grid_node = {reinterpret_cast<unsigned long>(grid), OT_FLAGS_ARRAY, OT_TYPE_LONG};
    ot_free_array(s(), &grid_node);

    // An array fills the user fields in order; another item count than fields is 20548.
    OB_NARRAY* three = ot_array_create_unbounded(s(), (static_cast<unsigned long>(OT_TYPE_ANY) << 16) | OB_NO_GROUP,
                                                 OT_FLAGS_INLINE32);
    *ob_array_index(s(), three, 1, nullptr) = {4, OT_FLAGS_INLINE32, OT_TYPE_LONG};
    *ob_array_index(s(), three, 2, nullptr) = {0, OT_FLAGS_NULL_APART, OT_TYPE_STRING};
    *ob_array_index(s(), three, 3, nullptr) = {6, OT_FLAGS_INLINE32, OT_TYPE_LONG};
    OB_RTINST* filled = ot_convert_array_to_object(s(), three, static_cast<unsigned long>(child) << 16);
    ASSERT_NE(filled, nullptr);
    EXPECT_EQ(ob_get_long_field(s(), filled, 0), 4);
    EXPECT_EQ(ob_get_long_field(s(), filled, 2), 6);
    ob_destroy_obinst(s(), filled);
    *ob_array_index(s(), three, 4, nullptr) = {7, OT_FLAGS_INLINE32, OT_TYPE_LONG};
    EXPECT_EQ(ot_convert_array_to_object(s(), three, static_cast<unsigned long>(child) << 16), nullptr);
    EXPECT_EQ(take(), shown(20548));
    OT_DATA_NODE three_node = {reinterpret_cast<unsigned long>(three), OT_FLAGS_ARRAY, OT_TYPE_ANY};
    ot_free_array(s(), &three_node);
}

}  // namespace
