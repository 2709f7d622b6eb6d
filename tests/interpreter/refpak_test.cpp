// Reference packs and the object, array and any assignments: writing back through a pack on a
// variable, an object's field and an item of an array field (with the window layer told, and the
// pack's object reference dropped on release), object references registered and dropped, the
// ancestor check, catch clauses, and the argument arrays of invoked methods.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/interpreter/instruction_cases.h"
#include "tests/interpreter/test_hooks.h"
#include "tests/support/test_instance.h"

using namespace qwt;

namespace {


std::string ref(const void* p) { return "SM_PUSH_CONST_REF " + std::to_string(reinterpret_cast<unsigned long>(p)) + "L\n"; }

// What the object and the window-layer rows saw.
struct Seen {
    std::vector<std::string> calls;
    OT_DATA_NODE field = {};  // the object's field 3
    OB_NARRAY* items = nullptr;  // the array of its field 4
};
Seen g_seen;

// The object: field 3 and the array field 4 are the test's; its records and collection are
// recorded as they change.
struct Object : TestInstance {
    long __stdcall getFieldLValue(unsigned long field, OT_DATA_NODE** node) override
    {
        *node = field == 3 ? &g_seen.field : nullptr;
        return *node ? 1 : 0;
    }
    long __stdcall getField(unsigned long, OT_DATA_NODE* value) override
    {
        *value = {reinterpret_cast<unsigned long>(g_seen.items), 0x2400, OT_TYPE_INT};
        return 0;
    }
    long __stdcall destroy(long, long) override
    {
        g_seen.calls.push_back("collected");
        return 0;
    }
};
Object g_object;
OB_RTINST* const kObject = &g_object;

// The object's records as "<local> local, <counted> counted".
std::string records()
{
    return std::to_string(g_object.ref_count - g_object.counted_count) + " local, " +
           std::to_string(g_object.counted_count) + " counted";
}

class ObjectRows {
public:
    ObjectRows() : hooks_(rows()) { g_seen = Seen(); }

private:
    static RT_HOOKS rows()
    {
        RT_HOOKS h = rt_hooks();
        h.field_update = [](obthis*, OB_RTINST* instance, unsigned long field, unsigned long item) -> long {
            EXPECT_EQ(instance, kObject);
            g_seen.calls.push_back("update " + std::to_string(field) + "," + std::to_string(item) + ": " + records());
            return 1;
        };
        h.field_item_update = [](obthis*, OB_RTINST*, unsigned long field, unsigned long item) -> long {
            g_seen.calls.push_back("item update " + std::to_string(field) + "," + std::to_string(item) + ": " +
                                   records());
            return 1;
        };
        return h;
    }
    HookScope hooks_;
};

TEST(ReferencePacks, WriteBackIntoAVariable)
{
    TestSession s;
    OT_DATA_NODE v = {1, OT_FLAGS_INLINE32, OT_TYPE_LONG};
    OT_REFPAK* pack = ot_build_simple_refpak(s, &v, 7);
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(pack->kind, 0u);
    EXPECT_EQ(pack->type, OT_TYPE_LONG);
    EXPECT_EQ(pack->group_id, OB_NO_GROUP);  // kept only for class-typed targets
    // Mode 1 keeps the pack for the next instruction; mode 2 releases it after the write.
    RunResult r = run(s, ref(pack) + "SM_PUSH_CONST_LONG 2L\n SM_ASSIGN_LONG 1\n" + ref(pack) + "SM_INCR_LONG 1 0\n" +
                             ref(pack) + "SM_PUSH_CONST_LONG 10L\n SM_ADDASSIGN_LONG 2 0\n SM_RETURN 0 0");
    EXPECT_EQ(r.code, RT_EXEC_OK);
    EXPECT_EQ(v.data, 13u);
}

TEST(ReferencePacks, FieldOfAnObject)
{
    TestSession s;
    ObjectRows rows;
    g_seen.field = {0, OT_FLAGS_APART | OT_FLAG_NULL, OT_TYPE_STRING};
    OT_REFPAK* pack = ot_build_field_refpak(s, OB_NO_GROUP, kObject, 3, 0, 1);
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(pack->kind, 1u);
    EXPECT_EQ(pack->type, OT_TYPE_STRING);
    RunResult r = run(s, ref(pack) + "SM_PUSH_CONST_STRING string(abc)\n SM_COPY_CONST_STRING 1\n SM_ASSIGN_STRING 2\n"
                                     " SM_RETURN 0 0");
    EXPECT_EQ(r.code, RT_EXEC_OK);
    EXPECT_STREQ(static_cast<const char*>(ot_node_ptr(&g_seen.field)), "abc");
    EXPECT_FALSE(g_seen.field.flags & OT_FLAG_NULL);
    // The pack holds the object by a counted record while it lives; its release is the last record.
    const std::vector<std::string> expected = {"update 3,0: 0 local, 1 counted", "collected"};
    EXPECT_EQ(g_seen.calls, expected);
    ot_free_val_ptr(s, &g_seen.field);
}

TEST(ReferencePacks, ItemOfAnArrayField)
{
    TestSession s;
    ObjectRows rows;
    OB_ARRAY_BOUND bounds = {1, 3};
    g_seen.items = ot_array_create_bounded(s, 3, static_cast<unsigned long>(OT_TYPE_INT) << 16 | 0xFFFF, 0, 1, &bounds);
    ASSERT_NE(g_seen.items, nullptr);
    OT_REFPAK* pack = ot_build_field_item_refpak(s, 0, OB_NO_GROUP, kObject, 4, 1);
    ASSERT_NE(pack, nullptr);
    RunResult r = run(s, ref(pack) + "SM_PUSH_CONST_INT 42\n SM_ASSIGN_INT 2\n SM_RETURN 0 0");
    EXPECT_EQ(r.code, RT_EXEC_OK);
    EXPECT_EQ(ot_array_index(s, g_seen.items, 1)->data & 0xFFFF, 42u);
    EXPECT_EQ(ot_array_index(s, g_seen.items, 0)->data & 0xFFFF, 0u);
    const std::vector<std::string> expected = {"item update 4,1: 0 local, 1 counted", "collected"};
    EXPECT_EQ(g_seen.calls, expected);
    ob_narray_free_values(s, g_seen.items);
}

TEST(ObjectAssignment, ReferencesRegisteredAndDropped)
{
    TestSession s;
    ObjectRows rows;
    OT_DATA_NODE v = {0, OT_FLAGS_APART | OT_FLAG_NULL, 0x8001};
    const std::string assign = ref(&v) + ref(kObject) + "SM_ASSIGN_OBINST 0\n";
    run(s, assign + assign + "SM_RETURN 0 0");
    // The variable holds the object by one local record; the same instance again changes nothing.
    EXPECT_EQ(records(), "1 local, 0 counted");
    ASSERT_EQ(g_object.ref_count, 1u);
    EXPECT_EQ(g_object.refs[0].slot, &v.data);
    // A null drops the reference, and the object without records is collected.
    run(s, ref(&v) + "SM_PUSH_NULL 32769\n SM_ASSIGN_OBINST 0\n SM_RETURN 0 0");
    EXPECT_EQ(records(), "0 local, 0 counted");
    const std::vector<std::string> expected = {"collected"};
    EXPECT_EQ(g_seen.calls, expected);
    EXPECT_TRUE(v.flags & OT_FLAG_NULL);
    EXPECT_EQ(v.data, 0u);
}

TEST(ObjectAssignment, AncestorCheckRefusesAnUnknownClass)
{
    TestSession s;
    ObjectRows rows;
    RaisedErrors raised;
    OT_DATA_NODE v = {0, OT_FLAGS_APART | OT_FLAG_NULL, 0x8001};
    RunResult r = run(s, ref(&v) + ref(kObject) + "SM_ASSIGN_ANCESTOR 0\n SM_RETURN 0 0");
    EXPECT_EQ(r.code, RT_EXEC_OK);
    EXPECT_EQ(raised.take_number(), 23);
    EXPECT_TRUE(v.flags & OT_FLAG_NULL);
    EXPECT_TRUE(g_seen.calls.empty());
}

TEST(AnyAssignment, DeclaredTypeDecides)
{
    struct Case {
        const char* value;
        unsigned short declared;
        unsigned short type;
        unsigned long data;
    } cases[] = {
        {"SM_PUSH_CONST_LONG 5L", OT_TYPE_ANY, OT_TYPE_LONG, 5},
        {"SM_PUSH_CONST_INT -1", OT_TYPE_ANY, OT_TYPE_INT, 0xFFFF},
        {"SM_PUSH_CONST_INT 7", OT_TYPE_LONG, OT_TYPE_LONG, 7},
    };
    for (const Case& c : cases) {
        TestSession s;
        OT_DATA_NODE v = {0, OT_FLAG_NULL, OT_TYPE_ANY};
        run(s, ref(&v) + c.value + "\n SM_ASSIGN_ANY 0 " + std::to_string(c.declared) + "\n SM_RETURN 0 0");
        EXPECT_EQ(v.type, c.type) << c.value;
        EXPECT_EQ(v.data, c.data) << c.value;
        EXPECT_FALSE(v.flags & OT_FLAG_NULL) << c.value;
    }
    // A string value is taken over as the variable's own (a constant copied first).
    TestSession s;
    OT_DATA_NODE v = {0, OT_FLAG_NULL, OT_TYPE_ANY};
    run(s, ref(&v) + "SM_PUSH_CONST_STRING string(xyz)\n SM_ASSIGN_ANY 0 8\n SM_RETURN 0 0");
    EXPECT_EQ(v.type, OT_TYPE_STRING);
    EXPECT_STREQ(static_cast<const char*>(ot_node_ptr(&v)), "xyz");
    EXPECT_FALSE(v.flags & OT_FLAG_BORROWED);
    ot_free_val_ptr(s, &v);
}

TEST(CatchClause, UnrelatedExceptionStaysCaught)
{
    TestSession s;
    OT_DATA_NODE var = {0, OT_FLAGS_APART | OT_FLAG_NULL, 0x8001};
    OT_REFPAK* pack = ot_build_simple_refpak(s, &var, kTestGroupId);
    s.get()->caught_exception = kObject;  // an instance whose class is not known here
    RunResult r = run(s, ref(pack) + "SM_CATCH_EXCEPTION\n SM_RETURN 1 0");
    EXPECT_EQ(value_text(r), "b0");
    EXPECT_EQ(s.get()->caught_exception, kObject);
    EXPECT_TRUE(var.flags & OT_FLAG_NULL);
    s.get()->caught_exception = nullptr;
}

TEST(InvokedMethodArguments, PacksAndValuesReleased)
{
    TestSession s;
    RaisedErrors raised;
    OB_ARRAY_BOUND bounds = {1, 2};
    OB_NARRAY* args = ot_array_create_bounded(s, 2, static_cast<unsigned long>(OT_TYPE_ANY) << 16 | 0xFFFF, 0, 1, &bounds);
    ASSERT_NE(args, nullptr);
    OT_DATA_NODE target = {0, OT_FLAGS_INLINE32, OT_TYPE_LONG};
    *ot_array_index(s, args, 0) = {reinterpret_cast<unsigned long>(ot_build_simple_refpak(s, &target, 0xFFFF)),
                                   0x1C80, OT_TYPE_LONG};
    *ot_array_index(s, args, 1) = {reinterpret_cast<unsigned long>(ob_dup_string(s, "text")), OT_FLAGS_APART,
                                   OT_TYPE_STRING};
    OT_STACK_ENTRY entry = {};
    entry.node = {reinterpret_cast<unsigned long>(args), 0x2C00, OT_TYPE_ANY};
    qwstg_statistics before, after;
    qwstg_stat(s.get()->storage, &before);
    EXPECT_EQ(ot_free_inv_meth_args(s, &entry, "\2\3"), 1);
    qwstg_stat(s.get()->storage, &after);
    EXPECT_EQ(entry.node.data, 0u);
    EXPECT_LT(after.bytes_in_use, before.bytes_in_use);
    // No array at all is a null object.
    EXPECT_EQ(ot_free_inv_meth_args(s, &entry, "\2"), 1);
    EXPECT_EQ(raised.take_number(), 2);
}

}  // namespace
