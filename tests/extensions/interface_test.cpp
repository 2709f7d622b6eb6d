// The value interface and the session interface, reached through their tables as an extension
// reaches them: typed setters and their refusals, by-reference write-through, argument lists,
// local frames and references, strings, blobs, dates, decimals and arrays, and the answers to
// handles and blocks the session never handed out.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>

#include "objects/instances/local/local.h"
#include "sessions/extensions/ext_session.h"
#include "sessions/sessions.h"
#include "tests/foundation/child_run.h"
#include "tests/support/class_protos.h"
#include "tests/support/pcode_asm.h"
#include "tests/interpreter/scripted_class.h"
#include "values/formats.h"
#include "tests/support/box_answer.h"

using namespace qwt;

namespace {

// Fixture of the tests that follow: a session with one class, n_native, holding a long and a
// string field, and x, the session interface through which the tests act as an extension does.
// Derived fixtures call this SetUp first, because their own classes and calls need the session,
// the group and x.
class Extension : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set to the largest signed 32-bit value. The one test that needs a collection asks for it
        // itself with ob_run_garbage_collection, at a moment it chooses.
        s()->gc_time_limit = 0x7FFFFFFF;
        // Starts at a value other than success, so the check for 0 below also proves that the
        // declaration wrote its status.
        unsigned long st = 9;
        cls = ob_type_declare_class(s(), g(), "n_native", 2, OB_SLOT_CLASS, OB_NO_CLASS, OB_NO_CLASS, 0, &st);
        ASSERT_EQ(st, 0u);
        // Both fields are declared before the instance image is built from them. Their order
        // matters too: il_count comes first and so has field id 0, which a later test relies on.
        field("il_count", OT_TYPE_LONG, OT_FLAGS_INLINE32);
        field("is_name", OT_TYPE_STRING, OT_FLAGS_APART);
        ASSERT_EQ(ob_build_instance_image(s(), g(), cls), 0);
        // The constructor is the first row and the destructor the second, so looking up
        // "constructor" as an event answers 0. The final true marks a row as an event, not a
        // function.
        give_protos(s(), g(), cls, {{"constructor", {}, 0, true}, {"destructor", {}, 0, true}});
        x = ob_get_ext_session(s());
        ASSERT_NE(x, nullptr);
        ASSERT_EQ(ob_get_ext_session(s()), x) << "one per session";
    }
    // Runs before the members are destroyed, so the interface object goes while the session it
    // belongs to still exists.
    void TearDown() override { ob_ext_session_destroy(s()); }
    // Declares one field on the fixture's class. The lookup takes the group and the class id by
    // address, so it gets local copies and cannot change cls. The class's image must be built
    // after the last call of this helper, or the field has no place in an instance.
    void field(const char* name, unsigned short type, unsigned short flags)
    {
        OB_GROUP* where = g();
        unsigned short id = cls;
        OB_CLASS_ENTRY* e = ob_get_class_entry(s(), &where, &id);
        ASSERT_NE(e, nullptr);
        unsigned long st = 0;
        EXPECT_NE(ob_var_declare(s(), &e->fields, name, flags, 0, type, &st), OB_NO_INDEX);
    }
    // Number of instances alive in the test group. Tests compare it with an earlier reading and
    // not with a fixed number.
    long live() { return s()->group_table[kTestGroupId].live_instances; }
    QWX_CLASS* native_class() { return x->FindClassById(x->GetCurrentGroup(), cls); }
    obthis* s() { return session.get(); }
    OB_GROUP* g() { return session.group(); }

    // Declared before the session and therefore destroyed after it, so it is still there while the
    // session is taken down.
    BoxAnswer boxes;
    TestSession session;
    unsigned short cls = OB_NO_CLASS;
    IQW_ExtSession* x = nullptr;
};

// An extension calls through the table by position, so a slot added or removed in the middle would
// send its calls to the wrong routine. Each row pairs a member with its index: GetDouble at 14
// must sit at byte 56 when pointers take 4 bytes. The rows are spread over both tables, so a shift
// shows up near where it begins.
TEST(ExtensionContract, SlotsSitWhereExtensionsReachThem)
{
    struct Row {
        size_t offset, slot;
    } const rows[] = {
        {offsetof(IQW_ExtValueVtbl, GetDouble), 14},
        {offsetof(IQW_ExtValueVtbl, GetBlob), 24},
        {offsetof(IQW_ExtValueVtbl, SetInt), 25},
        {offsetof(IQW_ExtValueVtbl, SetObject), 42},
        {offsetof(IQW_ExtValueVtbl, Destroy), 44},
        {offsetof(IQW_ExtSessionVtbl, AddIntArgument), 14},
        {offsetof(IQW_ExtSessionVtbl, AddArrayArgument), 31},
        {offsetof(IQW_ExtSessionVtbl, GetArrayField), 73},
        {offsetof(IQW_ExtSessionVtbl, SetArrayGlobalVar), 173},
        {offsetof(IQW_ExtSessionVtbl, GetObjectArrayItem), 201},
        {offsetof(IQW_ExtSessionVtbl, SetObjectArrayItem), 218},
        {offsetof(IQW_ExtSessionVtbl, ReleaseStorage3), 276},
    };
    for (const Row& r : rows)
        EXPECT_EQ(r.offset, r.slot * sizeof(void*));
}

// A value with a declared type takes only that type, while an any takes the type of what is
// stored. The test looks at the nodes beneath the list as well as at the answers, because the
// setters write straight into them.
TEST_F(Extension, TypedSettersCheckTheTypeAndAnyTakesIt)
{
    OT_DATA_NODE nodes[2] = {{reinterpret_cast<unsigned long>(ob_dup_string(s(), "keep")), OT_FLAGS_APART, OT_TYPE_STRING},
                             {0, OT_FLAGS_NULL_APART, OT_TYPE_ANY}};
    OB_EXT_ARGLIST* list = ob_ext_arglist_create(s(), 2, nodes);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Count(), 2);
    // Valid positions run from 0 to Count() - 1. With two arguments, 2 and -1 both answer null, so
    // a caller can test the pointer and need not compare with the count.
    EXPECT_EQ(list->Argument(2), nullptr);
    EXPECT_EQ(list->Argument(-1), nullptr);
    IQW_ExtValue* text = list->Argument(0);
    IQW_ExtValue* any = list->Argument(1);

    EXPECT_EQ(text->SetInt(5), QWX_E_WRONG_KIND);
    EXPECT_STREQ(static_cast<const char*>(ot_node_ptr(&nodes[0])), "keep") << "left as it was";
    EXPECT_EQ(any->SetInt(7), QWX_OK);
    EXPECT_EQ(any->GetType(), OT_TYPE_INT);
    EXPECT_EQ(any->GetInt(), 7);
    // The null flag is part of the mask on the left but not of the expected value, so this checks
    // two things at once: the data is now held inline as 16 bits, and the any is no longer null.
    EXPECT_EQ(nodes[1].flags & (OT_STYLE_MASK | OT_FLAG_NULL), OT_FLAGS_INLINE16 & OT_STYLE_MASK);
    EXPECT_EQ(text->SetStringText("new"), QWX_OK);
    EXPECT_STREQ(static_cast<const char*>(ot_node_ptr(&nodes[0])), "new");
    EXPECT_EQ(text->IsNull(), 0);
    EXPECT_EQ(text->SetToNull(), QWX_OK);
    EXPECT_EQ(text->IsNull(), 1);
    EXPECT_EQ(nodes[0].data, 0u) << "the text was freed";
    // No node needs freeing by hand here: the string was freed when it was set to null, and the
    // any holds its int inline, with no block of its own.
    list->Destroy(1);
}

// Two ways an argument can arrive from a caller: by reference, where a write must reach the
// caller's variable, and read-only, where each setter must refuse and leave the text as it is.
TEST_F(Extension, IncomingReadOnlyRefusesAndByReferenceWritesThrough)
{
    OT_DATA_NODE caller = {reinterpret_cast<unsigned long>(ob_dup_string(s(), "before")), OT_FLAGS_APART, OT_TYPE_STRING};
    OT_DATA_NODE nodes[2] = {{0, OT_FLAGS_APART, OT_TYPE_STRING},
                             {reinterpret_cast<unsigned long>(ob_dup_string(s(), "fixed")),
                              static_cast<unsigned short>(OT_FLAGS_APART | OT_PASS_READONLY), OT_TYPE_STRING}};
    // The reference pack points at the caller's variable. The node then holds the pack in place of
    // a text and carries the by-reference flag, which tells the value to write through the pack
    // and not into the node.
    OT_REFPAK* pack = ot_build_simple_refpak(s(), &caller, OB_NO_GROUP);
    ASSERT_NE(pack, nullptr);
    nodes[0].data = reinterpret_cast<unsigned long>(pack);
    nodes[0].flags = OT_PASS_BYREF;
    OB_EXT_ARGLIST* list = ob_ext_arglist_create(s(), 2, nodes);
    ASSERT_NE(list, nullptr);
    IQW_ExtValue* by_ref = list->Argument(0);
    IQW_ExtValue* read_only = list->Argument(1);

    EXPECT_EQ(by_ref->IsByRef(), 1);
    EXPECT_EQ(by_ref->SetStringText("after"), QWX_OK);
    EXPECT_STREQ(static_cast<const char*>(ot_node_ptr(&caller)), "after") << "the caller's variable";
    EXPECT_EQ(read_only->IsReadOnly(), 1);
    EXPECT_EQ(read_only->SetStringText("changed"), QWX_E_READ_ONLY);
    EXPECT_EQ(read_only->SetToNull(), QWX_E_READ_ONLY);
    EXPECT_STREQ(static_cast<const char*>(ot_node_ptr(&nodes[1])), "fixed");
    // A list value starts without a declared type.
    EXPECT_EQ(read_only->GetClass(), nullptr);
    // The list goes first, since it works on the nodes. What the nodes refer to is still the
    // test's to free: the caller's text, which by now is "after", the read-only text, and last the
    // pack that pointed at the caller's variable.
    list->Destroy(1);
    ob_free_value(s(), ot_node_ptr(&caller));
    ob_free_value(s(), ot_node_ptr(&nodes[1]));
    qwstg_fee(s()->storage, pack);
}

// Handles and blocks are valid only if the session handed them out and their frame is still open.
// Everything else is refused or ignored by the calls here, and the frame depth ends where it
// began.
TEST_F(Extension, FramesOwnWhatTheyHandOutAndRefuseWhatTheyDidNot)
{
    EXPECT_EQ(x->Release(), 0) << "no reference was handed out";
    const unsigned long depth = s()->call_depth;
    // The answer is the new depth, one more than before, and PopLocalFrame answers the depth it
    // returns to. The call depth of the session is the counter behind both.
    EXPECT_EQ(x->PushLocalFrame(), static_cast<long>(depth + 1));
    QWX_HANDLE text = x->NewString("hello");
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(x->GetString(text), "hello");
    EXPECT_EQ(x->GetStringLength(text), 5);
    // Releasing frees the text but the frame still knows the handle. That is why reading it gives
    // null and a second release still answers QWX_OK, unlike the decimal text further down, whose
    // second release is an error.
    EXPECT_EQ(x->ReleaseString(text), QWX_OK);
    EXPECT_EQ(x->GetString(text), nullptr) << "released: null";
    EXPECT_EQ(x->ReleaseString(text), QWX_OK) << "twice frees nothing";

    const unsigned char bytes[] = {1, 2, 3};
    QWX_HANDLE blob = x->NewBlob(bytes, 3);
    ASSERT_NE(blob, nullptr);
    EXPECT_EQ(x->GetBlobLength(blob), 3);
    EXPECT_EQ(std::memcmp(x->GetBlobData(blob), bytes, 3), 0);
    // Handles of strings and blobs have the same C++ type, so the compiler cannot catch a mix-up.
    // The call checks the kind at run time and leaves the blob's three bytes alone.
    EXPECT_EQ(x->SetString(blob, "text"), QWX_E_NULL_POINTER) << "a blob handle is no string";
    EXPECT_EQ(x->GetBlobLength(blob), 3);

    OT_DATA_NODE foreign = {reinterpret_cast<unsigned long>(ob_dup_string(s(), "vm")), OT_FLAGS_APART, OT_TYPE_STRING};
    EXPECT_EQ(x->SetString(&foreign, "x"), QWX_E_NULL_POINTER);
    // QWX_OK here does not mean that something was freed. For a node the session never handed out
    // the call does nothing, and the next check reads the text to prove it; the test frees it
    // afterwards.
    EXPECT_EQ(x->ReleaseString(&foreign), QWX_OK);
    EXPECT_STREQ(static_cast<const char*>(ot_node_ptr(&foreign)), "vm") << "not the session's: left alone";
    ob_free_value(s(), ot_node_ptr(&foreign));

    // A block on the stack, which no session call can have allocated. Releasing it must be refused
    // and must not reach the allocator.
    char stack_block[8] = {};
    EXPECT_EQ(x->ReleaseStorage1(stack_block), QWX_E_NULL_POINTER);
    PSH_DEC* dec = x->NewDecimal();
    ASSERT_NE(dec, nullptr);
    EXPECT_EQ(x->SetDecimal(dec, "12.50"), QWX_OK);
    char* dtext = x->DecimalToString(dec);
    ASSERT_NE(dtext, nullptr);
    EXPECT_STREQ(dtext, "12.50");
    EXPECT_EQ(x->ReleaseDecimalString(dtext), QWX_OK);
    EXPECT_EQ(x->ReleaseDecimalString(dtext), QWX_E_NULL_POINTER) << "freed once";
    // A text that is no number also answers QWX_OK, so the answer cannot be used to detect bad
    // input. The five parts of the magnitude are joined with "or", so one part left non-zero is
    // enough to fail the check.
    EXPECT_EQ(x->SetDecimal(dec, "abc"), QWX_OK);
    EXPECT_EQ(dec->mag[0] | dec->mag[1] | dec->mag[2] | dec->mag[3] | dec->mag[4], 0) << "left zero";

    EXPECT_EQ(x->PopLocalFrame(), static_cast<long>(depth));
    EXPECT_EQ(x->GetString(text), nullptr) << "the frame's handle is gone with it";
    // One pop more than there were pushes. The depth stays where it was, so an extension that pops
    // too often cannot remove frames that were open before its own.
    EXPECT_EQ(x->PopLocalFrame(), static_cast<long>(depth)) << "the record's own frames stay";
    EXPECT_EQ(s()->call_depth, depth);
}

// New dates and times are not simply zeroed: the part a value does not use has its own fixed
// content, checked first. After that, values are set and split again to show that nothing is lost
// on the way.
TEST_F(Extension, DatesAndTimesSplitAsBuilt)
{
    PSH_TIME* date = x->NewDate();
    PSH_TIME* time = x->NewTime();
    PSH_TIME* datetime = x->NewDateTime();
    ASSERT_TRUE(date && time && datetime);
    EXPECT_EQ(date->hour, 255);
    // The member is a signed short, so 0x8001 has to be cast to compare equal; as a signed value
    // it is -32767.
    EXPECT_EQ(time->year, static_cast<short>(0x8001));
    EXPECT_EQ(time->spare, 0);
    EXPECT_EQ(datetime->year, 0);
    EXPECT_EQ(datetime->day, 1);
    EXPECT_EQ(x->SetDate(date, 2003, 7, 15), QWX_OK);
    short y = 0, m = 0, d = 0, h = 0, mi = 0;
    EXPECT_EQ(x->SplitDate(date, &y, &m, &d), QWX_OK);
    EXPECT_EQ(y, 2003);
    EXPECT_EQ(m, 7);
    EXPECT_EQ(d, 15);
    // Seconds arrive as a double and are stored in two parts: 12.5 becomes second 12 and usec
    // 500000. SplitTime joins them again, 12 + 500000 / 1000000 = 12.5.
    EXPECT_EQ(x->SetTime(time, 10, 20, 12.5), QWX_OK);
    EXPECT_EQ(time->second, 12);
    EXPECT_EQ(time->usec, 500000);
    double sec = 0;
    EXPECT_EQ(x->SplitTime(time, &h, &mi, &sec), QWX_OK);
    EXPECT_EQ(h, 10);
    EXPECT_EQ(mi, 20);
    EXPECT_DOUBLE_EQ(sec, 12.5);
    EXPECT_EQ(x->SetDate(nullptr, 1, 1, 1), QWX_E_NULL_POINTER);
    EXPECT_EQ(x->CopyDateTime(nullptr, date), QWX_E_NULL_POINTER);
}

// Covers a bounded array of two dimensions, where the order of the items matters, and a dynamic
// one, which grows when it is written past its end.
TEST_F(Extension, ArraysAddressItemsFirstDimensionFastest)
{
    const long bounds[] = {2, 1, 3, 1};  // {upper, lower} per dimension: 1..2 x 1..3
    QWX_ARRAY* a = x->NewBoundedSimpleArray(OT_TYPE_LONG, 2, bounds);
    ASSERT_NE(a, nullptr);
    // The item count is the product of the extents, 2 * 3 = 6.
    EXPECT_EQ(x->GetArrayLength(a), 6);
    const long i21[] = {2, 1}, i12[] = {1, 2}, i03[] = {0, 3};
    EXPECT_EQ(x->SetLongArrayItem(a, i21, 21), QWX_OK);
    EXPECT_EQ(x->SetLongArrayItem(a, i12, 12), QWX_OK);
    // The item is fetched by its flat position counted from 0. With the first dimension fastest
    // that is (i - 1) + 2 * (j - 1), so (2,1) is at 1 and (1,2) is at 2.
    EXPECT_EQ(static_cast<OT_DATA_NODE*>(ob_narray_item(s(), a, 1, false))->data, 21u) << "(2,1) is the second";
    EXPECT_EQ(static_cast<OT_DATA_NODE*>(ob_narray_item(s(), a, 2, false))->data, 12u) << "(1,2) is the third";
    short is_null = 0;
    // An index outside the bounds reads as 0 with is_null set. Since 0 is also an ordinary value,
    // only is_null tells the two apart.
    EXPECT_EQ(x->GetLongArrayItem(a, i03, &is_null), 0);
    EXPECT_EQ(is_null, 1) << "below the lower bound";
    // Upper bound 1 with lower bound 2 describes no items at all, and no array is made from it.
    const long reversed[] = {1, 2};
    EXPECT_EQ(x->NewBoundedSimpleArray(OT_TYPE_LONG, 1, reversed), nullptr);

    QWX_ARRAY* dyn = x->NewUnboundedSimpleArray(OT_TYPE_INT);
    ASSERT_NE(dyn, nullptr);
    const long one[] = {1}, zero_index[] = {0}, three[] = {3};
    // Writing item 3 of an empty dynamic array makes its length 3. Items 1 and 2 come into being
    // without having been set, and item 1 reads as 0 below.
    EXPECT_EQ(x->SetIntArrayItem(dyn, three, 9), QWX_OK);
    EXPECT_EQ(x->GetArrayLength(dyn), 3);
    EXPECT_EQ(x->GetIntArrayItem(dyn, three, &is_null), 9);
    EXPECT_EQ(is_null, 0);
    // The write at index 0 answers QWX_OK although nothing is stored, as the null read after it
    // shows. An extension cannot rely on the answer to find a wrong index here.
    EXPECT_EQ(x->SetIntArrayItem(dyn, zero_index, 5), QWX_OK);
    EXPECT_EQ(x->GetIntArrayItem(dyn, zero_index, &is_null), 0);
    EXPECT_EQ(is_null, 1) << "index 0 of a dynamic array is outside it";
    EXPECT_EQ(x->GetIntArrayItem(dyn, one, &is_null), 0);
    OB_NARRAY stranger = {};
    EXPECT_EQ(x->GetArrayLength(&stranger), 0) << "an array the session never handed out";
}

// An indirect field takes no image slot: its id is bit 15 over its place among the indirect fields,
// and the direct fields after it keep their slots. Reading one runs the get routine its class
// records for it (a script here) and hands out what it returned; a field without one, or whose
// get routine is of the second form, reads as null; nothing of the object changes.
TEST_F(Extension, IndirectFieldsHaveTheirOwnIdsAndReadThroughTheirGetRoutines)
{
    unsigned long st = 9;
    const unsigned short id =
        ob_type_declare_class(s(), g(), "n_indirect", 2, OB_SLOT_CLASS, OB_NO_CLASS, OB_NO_CLASS, 0, &st);
    ASSERT_EQ(st, 0u);
    OB_GROUP* where = g();
    unsigned short cid = id;
    OB_CLASS_ENTRY* e = ob_get_class_entry(s(), &where, &cid);
    ASSERT_NE(e, nullptr);
    // Passed as the declaration flags of a field to make it indirect; the direct fields pass 0.
    constexpr unsigned short kIndirect = 0x0002;
    struct Field {
        const char* name;
        unsigned short type, flags, decl;
    } const fields[] = {{"il_first", OT_TYPE_LONG, OT_FLAGS_INLINE32, 0},
                        {"is_shown", OT_TYPE_STRING, OT_FLAGS_APART, kIndirect},
                        {"il_after", OT_TYPE_LONG, OT_FLAGS_INLINE32, 0},
                        {"il_computed", OT_TYPE_LONG, OT_FLAGS_INLINE32, kIndirect},
                        {"il_plain", OT_TYPE_LONG, OT_FLAGS_INLINE32, kIndirect}};
    // The declared indexes, which count direct and indirect fields together and tie the routine
    // rows below to their fields. They are not the field ids: is_shown is declared second but gets
    // id 0x8000, and il_after is declared third but gets id 1.
    unsigned short index[5] = {};
    for (int i = 0; i < 5; ++i) {
        index[i] = ob_var_declare(s(), &e->fields, fields[i].name, fields[i].flags, fields[i].decl, fields[i].type, &st);
        ASSERT_NE(index[i], OB_NO_INDEX) << fields[i].name;
    }
    ASSERT_EQ(ob_build_instance_image(s(), g(), id), 0);
    // The position in this list is what the scripts are attached to: of_shown is row 2 and
    // of_computed row 3. A row inserted before them would move the scripts to other routines.
    give_protos(s(), g(), id,
                {{"constructor", {}, 0, true}, {"destructor", {}, 0, true}, {"of_shown", {}, OT_TYPE_STRING},
                 {"of_computed", {}, OT_TYPE_LONG}});
    Scripts scripts;
    scripts.give(s(), g(), id, 2, "SM_PUSH_CONST_STRING string(shown)\n SM_RETURN 1 0");
    scripts.give(s(), g(), id, 3, "SM_PUSH_CONST_LONG 42L\n SM_RETURN 1 0");
    // is_shown: a get and a set routine; il_computed: a get routine of the second form; il_plain
    // none.
    OB_CONPOOL* names = g()->typedefs->conpool;
    // Each row gives a routine's name, the declared index of its field and whether it gets or
    // sets. of_set_shown has no prototype in the class: only the recording of its name is tested,
    // and it is not called.
    OB_INDIRECT_ROW rows[] = {
        {pool_text(s(), names, "of_shown"), index[1], OB_INDATTR_GET, 0, 0},
        {pool_text(s(), names, "of_set_shown"), index[1], OB_INDATTR_SET, 0, 0},
        {pool_text(s(), names, "of_computed"), index[3], OB_INDATTR_GET, OB_INDATTR_SECOND_FORM, 0},
    };
    ob_type_decl_indattr_funcs(s(), g(), id, rows, 3);

    unsigned long count = 0, status = 9;
    OB_FIELD_INFO* info = ob_get_type_field_info(s(), g(), id, &count, &status, 0);
    ASSERT_EQ(count, 5u);
    EXPECT_STREQ(info[1].get_function, "of_shown");
    EXPECT_STREQ(info[1].set_function, "of_set_shown");
    EXPECT_STREQ(info[3].get_function, "of_computed");
    EXPECT_EQ(info[3].set_function, nullptr);
    EXPECT_EQ(info[0].get_function, nullptr) << "a direct field";
    EXPECT_EQ(info[4].get_function, nullptr);
    ob_free_memory(s(), info);
    // The field is chosen by its place among the indirect fields, not by its id or declared index:
    // 0 is is_shown, 1 is il_computed, 2 is il_plain, and 3 is past the end. A field without
    // routines and a place past the end both answer null.
    OB_INDATTR_FUNC* funcs = ob_field_get_indattr_funcs(s(), g(), id, 0, &count);
    ASSERT_EQ(count, 2u);
    EXPECT_STREQ(funcs[0].name, "of_shown");
    EXPECT_EQ(funcs[0].kind, OB_INDATTR_GET);
    EXPECT_STREQ(funcs[1].name, "of_set_shown");
    EXPECT_EQ(funcs[1].kind, OB_INDATTR_SET);
    ob_free_memory(s(), funcs);
    funcs = ob_field_get_indattr_funcs(s(), g(), id, 1, &count);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(funcs[0].form, OB_INDATTR_SECOND_FORM);
    ob_free_memory(s(), funcs);
    EXPECT_EQ(ob_field_get_indattr_funcs(s(), g(), id, 2, &count), nullptr) << "il_plain has none";
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(ob_field_get_indattr_funcs(s(), g(), id, 3, &count), nullptr) << "there are three";

    QWX_CLASS* c = x->FindClassById(x->GetCurrentGroup(), id);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(x->GetFieldId(c, "il_first"), 0);
    // Bit 15 marks an indirect field and the remaining bits count such fields from 0, so the first
    // is 0x8000 and the second 0x8001. The direct fields are numbered 0 and 1 as if the indirect
    // ones were not there. The name is found in any case.
    EXPECT_EQ(x->GetFieldId(c, "IS_SHOWN"), 0x8000);
    EXPECT_EQ(x->GetFieldId(c, "il_after"), 1);
    EXPECT_EQ(x->GetFieldId(c, "il_computed"), 0x8001);
    EXPECT_EQ(x->GetNumOfFields(c), 2) << "only the direct fields";
    EXPECT_EQ(x->GetFieldType(c, 0x8000), OT_TYPE_STRING);
    EXPECT_EQ(x->GetFieldType(c, 0x8001), OT_TYPE_LONG);
    EXPECT_EQ(x->GetFieldType(c, 0x8003), 0) << "beyond the indirect fields";
    EXPECT_EQ(x->GetFieldName(c, 0x8000), nullptr);
    EXPECT_STREQ(x->GetFieldName(c, 1), "il_after");

    x->PushLocalFrame();
    QWX_OBJECT* o = x->NewObject(c);
    ASSERT_NE(o, nullptr);
    // Gives il_after a known value. It is read again after the indirect reads and the refused
    // write, to show that they left the object's own fields alone.
    ASSERT_EQ(x->SetLongField(o, 1, 7), QWX_OK);
    short is_null = 1;
    QWX_HANDLE shown = x->GetStringField(o, 0x8000, &is_null);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(is_null, 0);
    EXPECT_STREQ(x->GetString(shown), "shown");
    EXPECT_EQ(x->GetLongField(o, 0x8001, &is_null), 0) << "a get routine of the second form";
    EXPECT_EQ(is_null, 1);
    EXPECT_EQ(x->GetLongField(o, 0x8002, &is_null), 0) << "no get routine";
    EXPECT_EQ(is_null, 1);
    EXPECT_EQ(x->GetLongField(o, 0x8005, &is_null), 0) << "no such indirect field: no exception, null";
    EXPECT_EQ(x->IsFieldNull(o, 0x8000), 0);
    EXPECT_EQ(x->SetLongField(o, 0x8001, 3), QWX_E_FAILED) << "no set routine";
    EXPECT_EQ(x->GetLongField(o, 1, &is_null), 7);
    x->PopLocalFrame();
    // Takes the routine rows away from the class while the local array and the scripts they name
    // still exist.
    ob_type_decl_indattr_funcs(s(), g(), id, nullptr, 0);
}

// Writing an indirect field runs its set routine with the value, converted to the parameter's
// type; a field with only a get routine cannot be written. An indirect any field reads as a copy
// of what its get routine answers, and an indirect field is an array when that answer is one.
TEST_F(Extension, IndirectFieldsAreWrittenThroughTheirSetRoutines)
{
    unsigned long st = 9;
    const unsigned short id =
        ob_type_declare_class(s(), g(), "n_property", 2, OB_SLOT_CLASS, OB_NO_CLASS, OB_NO_CLASS, 0, &st);
    ASSERT_EQ(st, 0u);
    OB_GROUP* where = g();
    unsigned short cid = id;
    OB_CLASS_ENTRY* e = ob_get_class_entry(s(), &where, &cid);
    ASSERT_NE(e, nullptr);
    constexpr unsigned short kIndirect = 0x0002;
    struct Field {
        const char* name;
        unsigned short type, flags, decl;
    } const fields[] = {{"il_value", OT_TYPE_LONG, OT_FLAGS_INLINE32, 0},
                        {"il_prop", OT_TYPE_LONG, OT_FLAGS_INLINE32, kIndirect},
                        {"il_fixed", OT_TYPE_LONG, OT_FLAGS_INLINE32, kIndirect},
                        {"ia_text", OT_TYPE_ANY, OT_FLAGS_APART, kIndirect},
                        {"il_list", OT_TYPE_LONG, OT_FLAGS_ARRAY, kIndirect}};
    unsigned short index[5] = {};
    for (int i = 0; i < 5; ++i) {
        index[i] = ob_var_declare(s(), &e->fields, fields[i].name, fields[i].flags, fields[i].decl, fields[i].type, &st);
        ASSERT_NE(index[i], OB_NO_INDEX) << fields[i].name;
    }
    ASSERT_EQ(ob_build_instance_image(s(), g(), id), 0);
    give_protos(s(), g(), id,
                {{"constructor", {}, 0, true},
                 {"destructor", {}, 0, true},
                 {"of_prop", {}, OT_TYPE_LONG},
                 {"of_set_prop", {{OT_TYPE_LONG}}},
                 {"of_fixed", {}, OT_TYPE_LONG},
                 {"of_text", {}, OT_TYPE_ANY},
                 {"of_list", {}, OT_TYPE_LONG}});
    // The field reference record of il_value: its name and its compiled index.
    const unsigned long name_index = ob_set_const(s(), g(), "il_value", OB_MAP_STRING, 1, 9);
    // Layout of the record: bytes 0 to 3 hold the constant index of the name, bytes 4 and 5 the
    // field's declared index, and the last two stay zero. The p-code then refers to the field by
    // the constant index of the whole record.
    unsigned char record[8] = {};
    memcpy(record, &name_index, 4);
    memcpy(record + 4, &index[0], 2);
    const std::string value_field =
        std::to_string(ob_set_const(s(), g(), record, OB_MAP_FIELD_NAMED_ID, 1, sizeof record)) + "L";
    Scripts scripts;
    // Routine 2 returns this.il_value and routine 3 assigns its argument, local variable 0, to it.
    // A write through il_prop can therefore be seen in the direct field as well as through the
    // property.
    scripts.give(s(), g(), id, 2, "SM_PUSH_THIS\n SM_PUSH_CONST_LONG " + value_field + "\n SM_DOT 0\n SM_RETURN 1 0");
    scripts.give(s(), g(), id, 3,
                 "SM_PUSH_THIS\n SM_PUSH_CONST_LONG " + value_field +
                     "\n SM_DOT_LV 1\n SM_PUSH_LOCAL_VAR 0\n SM_ASSIGN_LONG 2\n SM_RETURN 0 0");
    scripts.give(s(), g(), id, 4, "SM_PUSH_CONST_LONG 5L\n SM_RETURN 1 0");
    scripts.give(s(), g(), id, 5, "SM_PUSH_CONST_STRING string(any text)\n SM_RETURN 1 0");
    // Builds an array of the two longs 1 and 2 and returns it, which is what makes il_list count
    // as an array field further down.
    scripts.give(s(), g(), id, 6,
                 "SM_PUSH_CONST_LONG 1L\n SM_PUSH_CONST_LONG 2L\n SM_BUILD_UNBOUNDED_ARRAYLIST 2 7424 2\n SM_RETURN 1 0");
    OB_CONPOOL* names = g()->typedefs->conpool;
    OB_INDIRECT_ROW rows[] = {
        {pool_text(s(), names, "of_prop"), index[1], OB_INDATTR_GET, 0, 0},
        {pool_text(s(), names, "of_set_prop"), index[1], OB_INDATTR_SET, 0, 0},
        {pool_text(s(), names, "of_fixed"), index[2], OB_INDATTR_GET, 0, 0},
        {pool_text(s(), names, "of_text"), index[3], OB_INDATTR_GET, 0, 0},
        {pool_text(s(), names, "of_list"), index[4], OB_INDATTR_GET, 0, 0},
    };
    ob_type_decl_indattr_funcs(s(), g(), id, rows, 5);
    QWX_CLASS* c = x->FindClassById(x->GetCurrentGroup(), id);
    ASSERT_NE(c, nullptr);
    const long prop = x->GetFieldId(c, "il_prop"), fixed = x->GetFieldId(c, "il_fixed"),
               text = x->GetFieldId(c, "ia_text"), list = x->GetFieldId(c, "il_list");
    ASSERT_EQ(prop, 0x8000);
    ASSERT_EQ(list, 0x8003);

    x->PushLocalFrame();
    QWX_OBJECT* o = x->NewObject(c);
    ASSERT_NE(o, nullptr);
    short is_null = 1;
    // The value travels from the interface to of_set_prop and from there into il_value. It is then
    // read in both ways, directly under id 0 and through of_prop, so an error in either routine
    // can be told from one in the other.
    EXPECT_EQ(x->SetLongField(o, prop, 7), QWX_OK);
    EXPECT_EQ(x->GetLongField(o, 0, &is_null), 7) << "the set routine wrote the direct field";
    EXPECT_EQ(x->GetLongField(o, prop, &is_null), 7);
    EXPECT_EQ(is_null, 0);
    EXPECT_EQ(x->SetIntField(o, prop, -3), QWX_OK) << "an int converts to the long parameter";
    EXPECT_EQ(x->GetLongField(o, 0, &is_null), -3);
    // Unlike the int before it, a text is not converted to the long parameter. "9" is refused by
    // its type, although it could be read as a number.
    EXPECT_EQ(x->SetStringTextField(o, prop, "9"), QWX_E_WRONG_KIND);
    EXPECT_EQ(x->SetLongField(o, fixed, 1), QWX_E_FAILED) << "no set routine";
    EXPECT_EQ(x->GetLongField(o, fixed, &is_null), 5);
    EXPECT_EQ(x->GetLongField(o, 0, &is_null), -3) << "refused writes change nothing";

    IQW_ExtValue* any = x->GetAnyField(o, text, &is_null);
    ASSERT_NE(any, nullptr);
    EXPECT_EQ(is_null, 0);
    EXPECT_EQ(any->GetType(), OT_TYPE_STRING);
    EXPECT_STREQ(x->GetString(any->GetString()), "any text");
    // GetAnyField serves only fields declared any. il_prop is a long, so the answer is null even
    // though its get routine works.
    EXPECT_EQ(x->GetAnyField(o, prop, &is_null), nullptr) << "not an any field";
    EXPECT_EQ(is_null, 1);

    // The question is put to the class, with no object at hand. il_fixed is the counter-example:
    // its get routine returns the single long 5.
    EXPECT_EQ(x->IsFieldArray(c, list), 1) << "its get routine answers an array";
    EXPECT_EQ(x->IsFieldArray(c, fixed), 0);
    x->PopLocalFrame();
    ob_type_decl_indattr_funcs(s(), g(), id, nullptr, 0);
}

// A proxy of a class whose ancestors' group changed after the class's group was built gets the
// class's instance image built again first, once, when the session checks ancestors; a proxy made
// before keeps the slots it was made with.
TEST_F(Extension, AProxyRebuildsAnImageOlderThanItsAncestors)
{
    unsigned long st = 9;
    const unsigned short base =
        ob_type_declare_class(s(), g(), "n_base", 2, OB_SLOT_CLASS, OB_NO_CLASS, OB_NO_CLASS, 0, &st);
    ASSERT_EQ(st, 0u);
    const unsigned short derived =
        ob_type_declare_class(s(), g(), "n_derived", 2, OB_SLOT_CLASS, base, OB_NO_CLASS, 0, &st);
    ASSERT_EQ(st, 0u);
    // Declares a field and builds the image of that one class again. Classes derived from it are
    // not touched, which is how the test later gets a derived image older than its ancestor.
    auto declare = [&](unsigned short id, const char* name) {
        OB_GROUP* where = g();
        unsigned short cid = id;
        OB_CLASS_ENTRY* e = ob_get_class_entry(s(), &where, &cid);
        ASSERT_NE(e, nullptr);
        ASSERT_NE(ob_var_declare(s(), &e->fields, name, OT_FLAGS_INLINE32, 0, OT_TYPE_LONG, &st), OB_NO_INDEX);
        ASSERT_EQ(ob_build_instance_image(s(), g(), id), 0);
    };
    // The base comes first, so that the image of n_derived already counts il_base: one inherited
    // field and one of its own make the 2 checked below.
    declare(base, "il_base");
    declare(derived, "il_own");
    give_protos(s(), g(), base, {{"constructor", {}, 0, true}, {"destructor", {}, 0, true}});
    give_protos(s(), g(), derived, {});
    QWX_CLASS* c = x->FindClassById(x->GetCurrentGroup(), derived);
    ASSERT_NE(c, nullptr);
    auto fields_of = [](QWX_OBJECT* o) {
        // Starts at a count no class here has, so a call that failed to write its answer would not
        // pass for a right one.
        unsigned long n = 99;
        o->getFieldCount(&n);
        return n;
    };

    x->PushLocalFrame();
    QWX_OBJECT* before = x->NewProxyObject(c);
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(fields_of(before), 2u);
    // The ancestor gains a field; the group counts as changed after it was built.
    declare(base, "il_added");
    // Both classes live in the same group, so its stamps stand for the ancestor's as well. Setting
    // modified one above built makes the images count as out of date, and the old value is put
    // back at the end of the test.
    const unsigned long saved_modified = g()->modified;
    g()->modified = g()->built + 1;
    s()->ancestor_check = 0;
    QWX_OBJECT* unchecked = x->NewProxyObject(c);
    ASSERT_NE(unchecked, nullptr);
    EXPECT_EQ(fields_of(unchecked), 2u) << "the session does not check ancestors";
    // With the check on, the stale image is found and built again before the proxy is made. It now
    // holds il_base, il_added and il_own, hence 3.
    s()->ancestor_check = 1;
    QWX_OBJECT* after = x->NewProxyObject(c);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(fields_of(after), 3u);
    EXPECT_EQ(fields_of(before), 2u) << "made with the old image";
    auto* rc = reinterpret_cast<OB_RUNTIME_CLASS*>(c);
    // The class's own stamp is now above the group's built, so it has reached the modified value
    // of built + 1.
    EXPECT_GT(rc->built, g()->built) << "rebuilt once";
    OT_DATA_NODE* last = nullptr;
    EXPECT_EQ(after->getFieldAddress(2, &last), 0);
    // The older proxy has only the fields 0 and 1, and asking it for field 2 must fail. It was not
    // resized when the class's image changed.
    EXPECT_NE(before->getFieldAddress(2, &last), 0);
    x->PopLocalFrame();
    g()->modified = saved_modified;
}

// Follows two objects made in the same frame. Only one gets a global reference, so the live count
// tells at each step which of them is still there.
TEST_F(Extension, ObjectsLiveWhileAFrameOrAGlobalReferenceHoldsThem)
{
    QWX_CLASS* c = native_class();
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(x->GetClassName(c), "n_native");
    const long before = live();
    x->PushLocalFrame();
    QWX_OBJECT* kept = x->NewObject(c);
    QWX_OBJECT* dropped = x->NewObject(c);
    ASSERT_TRUE(kept && dropped);
    EXPECT_EQ(live(), before + 2);
    EXPECT_EQ(x->GetClassOfObject(kept), c);
    // Taken while the frame is still open. After the pop there would be no object left to refer
    // to.
    x->AddGlobalRef(kept);
    const long count_field = x->GetFieldId(c, "il_count");
    EXPECT_EQ(count_field, 0);
    EXPECT_EQ(x->GetFieldId(c, "no_such"), -1);
    EXPECT_EQ(x->SetLongField(kept, count_field, 42), QWX_OK);
    short is_null = 1;
    EXPECT_EQ(x->GetLongField(kept, count_field, &is_null), 42);
    EXPECT_EQ(is_null, 0);
    const long name_field = x->GetFieldId(c, "is_name");
    EXPECT_EQ(x->SetStringTextField(kept, name_field, "kept"), QWX_OK);
    QWX_HANDLE field_text = x->GetStringField(kept, name_field, &is_null);
    EXPECT_STREQ(x->GetString(field_text), "kept");
    EXPECT_EQ(x->ReleaseString(field_text), QWX_OK);
    EXPECT_STREQ(static_cast<const char*>(ot_node_ptr(ot_get_field_lv(s(), kept, name_field))), "kept")
        << "the field's own text is not the frame's to free";
    x->PopLocalFrame();
    EXPECT_EQ(live(), before + 1) << "the frame's object went with it";
    ob_run_garbage_collection(s(), 1);
    EXPECT_EQ(live(), before + 1) << "the global reference keeps it through a collection";
    // Read through the runtime directly, with the frame gone: the object has kept its field value
    // as well as its place in the count.
    EXPECT_EQ(ob_get_long_field(s(), kept, count_field), 42);
    x->RemoveGlobalRef(kept);
    // No collection runs between this and the line before. Giving up the last reference removes
    // the object at once.
    EXPECT_EQ(live(), before);
}

TEST_F(Extension, CallInformationAndInvocationAnswers)
{
    QWX_CLASS* c = native_class();
    ASSERT_NE(c, nullptr);
    OB_EXT_CALLINFO info = {};
    // A method id of -1 is what the lookups answer when they find nothing. It is refused here and
    // in the invocation below, so an unchecked lookup ends in an error code.
    EXPECT_EQ(x->InitCallInfo(c, -1, &info), QWX_E_NO_METHOD);
    EXPECT_EQ(x->InitCallInfo(nullptr, 0, &info), QWX_E_NULL_POINTER);
    const unsigned long depth = s()->call_depth;
    EXPECT_EQ(x->InvokeObjectFunction(nullptr, 0, &info), QWX_E_NULL_POINTER);
    x->PushLocalFrame();
    QWX_OBJECT* o = x->NewObject(c);
    EXPECT_EQ(x->InvokeObjectFunction(o, -1, &info), QWX_E_NO_METHOD);
    x->PopLocalFrame();
    EXPECT_EQ(s()->call_depth, depth) << "untouched";
    // The third argument chooses the kind: 1 looks among the events and finds the constructor at
    // row 0, while 0 looks among the functions and finds nothing under that name.
    EXPECT_EQ(x->GetMethodIdBySignature(c, "constructor", 1, "", 0), 0) << "empty signature: the first of the name";
    EXPECT_EQ(x->GetMethodIdBySignature(c, "constructor", 0, "", 0), -1) << "not a function";

    // Method 0 declares no parameters, so its list starts empty and each Add call appends to it.
    // Arguments go in although the routine declares none, which lets the list be tested without
    // making a call.
    ASSERT_EQ(x->InitCallInfo(c, 0, &info), QWX_OK);
    EXPECT_EQ(info.arguments->Count(), 0);
    EXPECT_EQ(x->AddLongArgument(&info, 5, 0), QWX_OK);
    EXPECT_EQ(x->AddStringTextArgument(&info, "arg", 0), QWX_OK);
    EXPECT_EQ(x->AddStringArgument(&info, nullptr, 1), QWX_OK);
    ASSERT_EQ(info.arguments->Count(), 3);
    EXPECT_EQ(info.arguments->Argument(0)->GetLong(), 5);
    EXPECT_EQ(info.arguments->Argument(2)->GetType(), 0) << "a null pointer-held argument stays empty";
    // Moves the data and does not copy it: the argument's node is left with 0. From here on the
    // value has its own lifetime and is released separately, after the call information it came
    // from has been freed.
    IQW_ExtValue* acquired = x->AcquireValue(info.arguments->Argument(1));
    ASSERT_NE(acquired, nullptr);
    EXPECT_EQ(info.arguments->Nodes()[1].data, 0u) << "the source gives its data up";
    x->FreeCallInfo(&info);
    EXPECT_EQ(info.arguments, nullptr);
    OB_EXT_CALLINFO stranger = {};
    EXPECT_EQ(x->AddLongArgument(&stranger, 1, 0), QWX_E_NULL_POINTER);
    x->ReleaseValue(acquired);
}

}  // namespace

namespace {

TEST_F(Extension, ArrayInformationAndObjectItemsOfTheirClass)
{
    QWX_CLASS* c = native_class();
    ASSERT_NE(c, nullptr);
    // The upper bound comes first, so this is five items, from -1 to 3, and 0 is an index in the
    // middle.
    const long bounds[] = {3, -1};  // -1 to 3
    QWX_ARRAY* a = x->NewBoundedObjectArray(c, 1, bounds);
    ASSERT_NE(a, nullptr);
    QWX_ARRAY_INFO* info = x->GetArrayInfo(a);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->unbounded, 0);
    // For an array of objects the type reported is the class id, not one of the basic type codes.
    EXPECT_EQ(info->type, cls);
    EXPECT_EQ(info->dimensions, 1);
    EXPECT_EQ(info->bounds[0].upper, 3);
    EXPECT_EQ(info->bounds[0].lower, -1);
    EXPECT_EQ(x->ReleaseArrayInfo(info), QWX_OK);
    EXPECT_EQ(x->ReleaseArrayInfo(info), QWX_E_NULL_POINTER) << "freed once";

    x->PushLocalFrame();
    QWX_OBJECT* o = x->NewObject(c);
    const long at_zero[] = {0};
    EXPECT_EQ(x->SetObjectArrayItem(a, at_zero, o), QWX_OK);
    short is_null = 1;
    EXPECT_EQ(x->GetObjectArrayItem(a, at_zero, &is_null), o);
    EXPECT_EQ(is_null, 0);
    x->PopLocalFrame();
    EXPECT_EQ(x->GetEnumItemValue(nullptr, "x"), -1);
    EXPECT_EQ(x->GetEnumItemName("no_such_enum", 1), nullptr);
}

TEST_F(Extension, TheVirtualMachineObjectIsOnePerProcess)
{
    IQW_ExtVM* first = nullptr;
    IQW_ExtVM* second = nullptr;
    EXPECT_EQ(QW_GetVM(&first), 0);
    EXPECT_EQ(QW_GetVM(&second), 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    // An address that cannot be a real object. It lets the test see that a failed CreateSession
    // resets the caller's pointer to null and does not leave it as it was.
    IQW_ExtSession* made = reinterpret_cast<IQW_ExtSession*>(1);
    EXPECT_EQ(first->CreateSession(nullptr, nullptr, 0, &made), QWX_E_NO_SESSION);
    EXPECT_EQ(made, nullptr);
    first->Release();
}

TEST_F(Extension, RunApplicationWithoutAnApplicationObjectAnswersMinus14AndKeepsTheSession)
{
    // Sessions of the process manager made bare: no application object, so no "open" to run.
    OB_WINDOW_HOOKS rows = {};
    // Stands in for the window layer's creation of a session: a bare one is made over the storage
    // passed in. The status is 1 only when that worked.
    rows.runtime_create = [](HINSTANCE, const char*, char**, long, qwstg_context* storage, long, obthis*,
                             long* status) -> obthis* {
        obthis* made = ob_mgr_init(nullptr, storage);
        *status = made ? 1 : 0;
        return made;
    };
    rows.runtime_destroy = [](obthis* gone) {
        ob_mgr_terminate(gone);
        return 1L;
    };
    // Exchanges the whole set of hooks, so those not named above are null during the test. The
    // saved set goes back last, after the sessions are released and the process manager is gone,
    // because both need these rows.
    const OB_WINDOW_HOOKS saved = ob_exchange_window_hooks(rows);
    IQW_ExtVM* vm = nullptr;
    ASSERT_EQ(QW_GetVM(&vm), 0);
    const char* libraries[] = {"app.qwl"};
    IQW_ExtSession* made = nullptr;
    // An error and a session come back together. The caller must release the session even though
    // the application did not run; the count of 1 shows that the manager still holds it.
    EXPECT_EQ(vm->RunApplication("app", libraries, 1, "/x", &made), QWX_E_NO_OPEN);
    ASSERT_NE(made, nullptr) << "the session stays";
    OB_PROCESS_MGR* manager = nullptr;
    ASSERT_EQ(ob_get_process_mgr(&manager), 0);
    EXPECT_EQ(manager->session_count(), 1);
    IQW_ExtSession* second = nullptr;
    EXPECT_EQ(vm->CreateSession("app", libraries, 1, &second), QWX_OK);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, made);
    EXPECT_EQ(manager->session_count(), 2);
    made->Release();
    second->Release();
    EXPECT_EQ(made->Release(), 0) << "one reference was handed out, and it is given back once";
    ob_destroy_process_mgr();
    ob_free_process_mgr();
    ob_exchange_window_hooks(saved);
}

}  // namespace

// The date and time texts are those of the system function "string" of the runtime's own type
// group, found by its signature "SA" (a string from one any).
class SystemTexts : public Extension {
protected:
    // Adds the runtime's own type group to the session, in which the function "string" is found.
    // The base SetUp has to run first, since it sets up the class and the interface.
    void SetUp() override
    {
        Extension::SetUp();
        char module[MAX_PATH];
        // Completes the name against the current directory and does not test whether the file
        // exists. A missing library shows up only when the group is opened.
        ASSERT_NE(GetFullPathNameA("qwcore.dll", MAX_PATH, module, nullptr), 0u);
        ASSERT_EQ(ob_open_typedef_group(s(), module, "_typedef.grp", 0), 1);
    }
    // The formatting library's own text of the moment under a mask of the locale's defaults.
    static std::string formatted(const char* mask, const PSH_TIME& t)
    {
        // Two steps: the mask is compiled into this buffer, and the compiled form is applied to
        // the value. The expected texts are made on the machine that runs the test, so they follow
        // its locale and no fixed date format is written down here.
        unsigned char compiled[512] = {};
        EXPECT_EQ(shformatCmplDateTimeMask(compiled, mask, sizeof compiled), SHFORMAT_OK);
        char out[512] = "";
        shformatDateTime(out, sizeof out, compiled, &t, 0);
        return out;
    }
};

TEST_F(SystemTexts, DatesAndTimesReadAsTheSystemFunctionStringWritesThem)
{
    QWX_CLASS* functions = x->FindClassById(x->GetSystemGroup(), 16569);
    ASSERT_NE(functions, nullptr);
    EXPECT_GE(x->GetMethodIdBySignature(functions, "string", 0, "SA", 1), 0);
    EXPECT_GE(x->GetMethodIdBySignature(functions, "string", 0, "SAS", 1), 0) << "with a format";

    PSH_TIME* date = x->NewDate();
    PSH_TIME* time = x->NewTime();
    PSH_TIME* both = x->NewDateTime();
    ASSERT_TRUE(date && time && both);
    ASSERT_EQ(x->SetDate(date, 2003, 7, 15), QWX_OK);
    ASSERT_EQ(x->SetTime(time, 10, 20, 30.0), QWX_OK);
    ASSERT_EQ(x->SetDateTime(both, 2003, 7, 15, 10, 20, 30.0), QWX_OK);
    // The release function is kept as a pointer to member, so each text goes back through the call
    // of its own kind. All three texts are made before the first is released, so one must not
    // overwrite another.
    struct Case {
        char* text;
        std::string expected;
        decltype(&IQW_ExtSession::ReleaseDateString) release;
    } const cases[] = {
        {x->DateToString(date), formatted("[SHORTDATE]", *date), &IQW_ExtSession::ReleaseDateString},
        {x->TimeToString(time), formatted("[TIME]", *time), &IQW_ExtSession::ReleaseTimeString},
        {x->DateTimeToString(both), formatted("[SHORTDATE] [TIME]", *both), &IQW_ExtSession::ReleaseDateTimeString},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.text, nullptr) << c.expected;
        // The right side is a std::string, so this compares the characters and not the addresses.
        EXPECT_EQ(c.text, c.expected);
        EXPECT_EQ((x->*c.release)(c.text), QWX_OK);
        EXPECT_EQ((x->*c.release)(c.text), QWX_E_NULL_POINTER) << "freed once";
    }
    EXPECT_EQ(x->DateToString(nullptr), nullptr);
}

// The same texts with freed storage filled at once: a text copied from a result the call had
// already freed (its by-value argument's block, freed twice) reads as the fill.
TEST(SystemTextsUnderTheHeapFill, DatesAndTimesStayUntilTheirRelease)
{
    // The dot in the pattern ends the suite name, so it matches the SystemTexts test above but not
    // this one. Without it the child would start itself again.
    EXPECT_EQ(qw_test::run_child("QW_HEAP_FILL", "1", "SystemTexts.DatesAndTimes*"), 0u);
}

namespace {

// An array passed by value is the callee's own copy: what the routine writes into it stays there,
// the extension's array keeps its items, and each block of the copy is freed once (the storage's
// check reports a block freed twice through the system's assertion box).
class ArraysByValue : public Extension {
protected:
    void SetUp() override
    {
        Extension::SetUp();
        unsigned long st = 9;
        takes = ob_type_declare_class(s(), g(), "n_takes", 2, OB_SLOT_CLASS, OB_NO_CLASS, OB_NO_CLASS, 0, &st);
        ASSERT_EQ(st, 0u);
        ASSERT_EQ(ob_build_instance_image(s(), g(), takes), 0);
        // of_second takes an array of long by value; the true in its parameter marks the array. It
        // is row 2, the row the script is given to. The p-code indexes count from 0, so the
        // constants 0 and 1 there are al[1] and al[2].
        give_protos(s(), g(), takes,
                    {{"constructor", {}, 0, true},
                     {"destructor", {}, 0, true},
                     {"of_second", {{OT_TYPE_LONG, 0, true}}, OT_TYPE_LONG}});
        // al[1] = 99; return al[2]
        scripts.give(s(), g(), takes, 2,
                     "SM_PUSH_LOCAL_VAR 0\n SM_PUSH_CONST_ULONG 0 0\n SM_INDEX_LV\n SM_PUSH_CONST_LONG 99 0\n"
                     " SM_ASSIGN_LONG 0\n SM_PUSH_LOCAL_VAR 0\n SM_PUSH_CONST_ULONG 1 0\n SM_INDEX\n SM_RETURN 1 0");
    }
    // of_second over {10, 20, 30}: its answer, and the extension's items after the call.
    std::vector<long> call(QWX_OBJECT* o)
    {
        QWX_CLASS* c = x->FindClassById(x->GetCurrentGroup(), takes);
        const long method = x->GetMethodIdBySignature(c, "of_second", 0, "", 0);
        OB_EXT_CALLINFO info = {};
        // An empty result can never equal the four expected numbers, so a failed lookup makes the
        // test fail without a separate check here.
        if (method < 0 || x->InitCallInfo(c, method, &info) != QWX_OK)
            return {};
        const long bounds[] = {3, 1};
        QWX_ARRAY* a = x->NewBoundedSimpleArray(OT_TYPE_LONG, 1, bounds);
        for (long i = 1; i <= 3; ++i) {
            const long at[] = {i};
            x->SetLongArrayItem(a, at, 10 * i);
        }
        std::vector<long> out;
        // The call information has the declared parameter's argument: the array is set into it.
        IQW_ExtValue* argument = info.arguments->Argument(0);
        // The steps depend on each other: only when the array was set and the call succeeded are
        // the answer and the items read. A failure leaves the vector empty.
        if (argument && argument->SetArray(a) == QWX_OK && x->InvokeObjectFunction(o, method, &info) == QWX_OK) {
            out.push_back(info.return_value->GetLong());
            // Fetched from the argument after the call. Its first item must still be 10; a 99 here
            // would mean that the callee wrote into the extension's array and not into its own
            // copy.
            QWX_ARRAY* passed = info.arguments->Argument(0)->GetArray();
            short is_null = 0;
            for (long i = 1; passed && i <= 3; ++i) {
                const long at[] = {i};
                out.push_back(x->GetLongArrayItem(passed, at, &is_null));
            }
        }
        // Reached on success and failure alike, and only after the last read, because the answer
        // and the passed array are both reached through the call information.
        x->FreeCallInfo(&info);
        return out;
    }
    // Belongs to the fixture and not to SetUp, so the p-code given to the class lasts through the
    // whole test. As a member of the derived class it is destroyed before the session in the base.
    Scripts scripts;
    unsigned short takes = OB_NO_CLASS;
};

TEST_F(ArraysByValue, TheCalleeWritesItsOwnCopy)
{
    x->PushLocalFrame();
    QWX_OBJECT* o = x->NewObject(x->FindClassById(x->GetCurrentGroup(), takes));
    ASSERT_NE(o, nullptr);
    // First the routine's answer, al[2] = 20, then the three items of the extension's array,
    // unchanged.
    const std::vector<long> expected = {20, 10, 20, 30};
    EXPECT_EQ(call(o), expected);
    EXPECT_EQ(call(o), expected) << "a second call the same";
    x->PopLocalFrame();
}

TEST(ArraysByValueUnderTheHeapCheck, EachBlockOfTheCopyIsFreedOnce)
{
    // The full name picks one test, which skips itself unless the switch is set. The checked calls
    // are therefore made in the child, and an ordinary run of the suite passes them by.
    EXPECT_EQ(qw_test::run_child("QW_HEAP_CHECK", "1", "ArraysByValue.CheckedCallsRaiseNoAssertion"), 0u);
}

// Every box the storage's check shows, its text kept.
std::string g_assertion_boxes;
// Answers IDIGNORE so that the run goes on after an assertion and later ones are recorded too. The
// line break is added even for a null or empty text, so a box without words still leaves a trace.
int QWAPI count_box(const char* text, const char*, unsigned int)
{
    g_assertion_boxes += std::string(text ? text : "") + "\n";
    return IDIGNORE;
}

TEST_F(ArraysByValue, CheckedCallsRaiseNoAssertion)
{
    if (!qw_test::switch_set("QW_HEAP_CHECK"))
        GTEST_SKIP();
    const OS_MESSAGEBOX_HOOK saved = osSetMessageBoxHook(count_box);
    x->PushLocalFrame();
    QWX_OBJECT* o = x->NewObject(x->FindClassById(x->GetCurrentGroup(), takes));
    ASSERT_NE(o, nullptr);
    const std::vector<long> expected = {20, 10, 20, 30};
    EXPECT_EQ(call(o), expected);
    EXPECT_EQ(call(o), expected);
    // The frame is closed while the hook is still in place, so blocks freed with the frame are
    // covered by the check as well. The earlier hook returns only after that.
    x->PopLocalFrame();
    osSetMessageBoxHook(saved);
    EXPECT_EQ(g_assertion_boxes, "");
}

}  // namespace
