// Runtime instances: the reference list (growth, dense removal, updates, moves), the default
// answers of the base, copies, and clearing a slot, which collects an instance left without
// records unless the session holds it.
#include <gtest/gtest.h>

#include <string>

#include "tests/interpreter/test_hooks.h"
#include "tests/support/test_instance.h"

using namespace qwt;

namespace {

// An instance that answers only what the base answers.
struct PlainInstance : OB_RTINST {
    ~PlainInstance() { reset_references(); }
};

TEST(ReferenceList, GrowsByFifteenAndStaysDense)
{
    PlainInstance inst;
    OB_RTINST* words[31];
    for (int i = 0; i < 31; ++i) {
        words[i] = &inst;
        inst.addReference(&words[i], i % 2, "test", i);
        if (i == 0) {
            EXPECT_EQ(inst.capacity, 15u) << "the first record";
        }
        if (i == 15) {
            EXPECT_EQ(inst.capacity, 30u) << "the sixteenth record";
        }
    }
    EXPECT_EQ(inst.capacity, 45u);
    EXPECT_EQ(inst.ref_count, 31u);
    EXPECT_EQ(inst.counted_count, 16u) << "local flag 0 makes a counted record";

    // Removing record 0 moves the last record (slot 30) into its place and clears the word.
    EXPECT_EQ(inst.removeReference(&words[0]), 0);
    EXPECT_EQ(words[0], nullptr);
    EXPECT_EQ(inst.ref_count, 30u);
    EXPECT_EQ(inst.counted_count, 15u);
    EXPECT_EQ(inst.refs[0].slot, &words[30]);
    EXPECT_EQ(inst.refs[30].slot, nullptr);
    EXPECT_EQ(inst.removeReference(&words[0]), OB_E_FAIL) << "no record holds that slot any more";

    // A slot that no longer points at the instance loses its record and keeps its word.
    PlainInstance other;
    words[5] = &other;
    EXPECT_EQ(inst.removeReference(&words[5]), 0);
    EXPECT_EQ(words[5], &other);

    // Moved words: the record follows when the old word still points at the instance.
    OB_RTINST* moved = &inst;
    EXPECT_EQ(inst.updateReference(&words[1], &moved), 0);
    EXPECT_EQ(inst.updateReference(&words[1], &moved), OB_E_FAIL);
    EXPECT_EQ(inst.removeReference(&moved), 0);

    inst.dropAllReferences();
    EXPECT_EQ(words[2], nullptr) << "every word that still pointed at it is cleared";
    EXPECT_EQ(words[5], &other);
    EXPECT_EQ(inst.refs, nullptr);
    EXPECT_EQ(inst.ref_count + inst.counted_count + inst.capacity, 0u);
}

// Holds given back in the reverse order of their taking (a call's hold is the newest record while
// the call lasts) leave the older ones as they were; a slot held twice, once counted, gives back
// its newest hold first.
TEST(ReferenceList, TheNewestHoldGoesFirst)
{
    PlainInstance inst;
    OB_RTINST* words[4] = {&inst, &inst, &inst, &inst};
    for (int i = 0; i < 4; ++i)
        inst.addReference(&words[i], 0, "test", i);
    EXPECT_EQ(inst.removeReference(&words[3]), 0);
    EXPECT_EQ(inst.removeReference(&words[2]), 0);
    EXPECT_EQ(inst.ref_count, 2u);
    EXPECT_EQ(inst.counted_count, 2u);
    EXPECT_EQ(inst.refs[0].slot, &words[0]);
    EXPECT_EQ(inst.refs[1].slot, &words[1]);
    EXPECT_EQ(words[2], nullptr);
    EXPECT_EQ(words[1], &inst);

    OB_RTINST* twice = &inst;
    inst.addReference(&twice, 1, "test", 10);  // not counted
    inst.addReference(&twice, 0, "test", 11);  // counted, the newest
    EXPECT_EQ(inst.removeReference(&twice), 0);
    EXPECT_EQ(inst.ref_count, 3u);
    EXPECT_EQ(inst.counted_count, 2u) << "the counted hold, the newest, went";
    EXPECT_EQ(inst.refs[2].slot, &twice);
    EXPECT_EQ(inst.refs[2].counted, 0);
}

// A moved word held twice takes both its records along: none is left at the old address, which
// the clearing of every slot would otherwise write.
TEST(ReferenceList, AMovedWordTakesEveryHoldAlong)
{
    PlainInstance inst;
    OB_RTINST* old_word = &inst;
    inst.addReference(&old_word, 1, "test", 1);  // not counted
    inst.addReference(&old_word, 0, "test", 2);  // counted
    OB_RTINST* new_word = &inst;
    EXPECT_EQ(inst.updateReference(&old_word, &new_word), 0);
    ASSERT_EQ(inst.ref_count, 2u);
    EXPECT_EQ(inst.refs[0].slot, &new_word);
    EXPECT_EQ(inst.refs[1].slot, &new_word);
    EXPECT_EQ(inst.updateReference(&old_word, &new_word), OB_E_FAIL) << "no record holds the old address";
    inst.dropAllReferences();
    EXPECT_EQ(new_word, nullptr);
    EXPECT_EQ(old_word, &inst) << "the old word is no slot any more";
}

TEST(ReferenceList, MoveReferencesRepointsEveryWord)
{
    PlainInstance from, to, elsewhere;
    OB_RTINST* a = &from;
    OB_RTINST* b = &elsewhere;  // no longer points at `from`: re-pointed all the same
    from.addReference(&a, 0, "t", 1);
    from.addReference(&b, 1, "t", 2);
    EXPECT_EQ(from.moveReferencesTo(&to), 0);
    EXPECT_EQ(a, &to);
    EXPECT_EQ(b, &to);
    EXPECT_EQ(to.ref_count, 2u);
    EXPECT_EQ(to.counted_count, 1u);
    EXPECT_EQ(from.ref_count, 0u);
    EXPECT_EQ(from.refs, nullptr);
}

TEST(RuntimeInstance, BaseAnswersNotSupported)
{
    PlainInstance inst;
    OB_RUNTIME_CLASS* cls = reinterpret_cast<OB_RUNTIME_CLASS*>(1);
    OB_RTINST* parent = &inst;
    void* itf = &inst;
    unsigned long count = 7;
    EXPECT_EQ(inst.QueryInterface(nullptr, &itf), static_cast<long>(0x80004002L));
    EXPECT_EQ(itf, nullptr);
    EXPECT_EQ(inst.getClassRef(&cls), OB_E_NOT_SUPPORTED);
    EXPECT_EQ(cls, nullptr) << "slot 5 clears its out value";
    EXPECT_EQ(inst.getParent(&parent), OB_E_NOT_SUPPORTED);
    EXPECT_EQ(parent, nullptr) << "slot 7 clears its out value";
    EXPECT_EQ(inst.getFieldCount(&count), OB_E_NOT_SUPPORTED);
    EXPECT_EQ(count, 7u) << "other slots leave it";
    EXPECT_EQ(inst.destroy(1, 1), OB_E_NOT_SUPPORTED);
    EXPECT_EQ(inst.invokeStatic(nullptr, 0, 0, nullptr, nullptr), OB_E_NOT_SUPPORTED);
    EXPECT_EQ(inst.reserved20(), 0);
    EXPECT_EQ(inst.getFieldLValue(0, nullptr), 1);
    EXPECT_EQ(inst.AddRef(), 1);
    EXPECT_EQ(inst.Release(), 1);

    // The used mark, and markIfReferenced, which needs a counted record.
    OB_RTINST* word = &inst;
    inst.addReference(&word, 1, "t", 1);
    inst.markIfReferenced();
    EXPECT_EQ(inst.isUsed(), 0) << "a local record does not keep it";
    inst.addReference(&word, 0, "t", 2);
    inst.markIfReferenced();
    EXPECT_EQ(inst.isUsed(), 1);
    inst.clearUsed();
    EXPECT_EQ(inst.isUsed(), 0);

    TestSession s;
    EXPECT_EQ(ob_destroy_rtinst(s, &inst), 0) << "a failed destroy reports 0";
    unsigned short group = 0, id = 0;
    EXPECT_EQ(ob_get_rtinst_class_id(s, &inst, &group, &id), 0);
    EXPECT_EQ(group, 0xFFFFu);
    EXPECT_EQ(id, 0xC000u);
}

TEST(RuntimeInstance, CopyHandsOverAnInstanceWithoutRecords)
{
    TestSession s;
    PlainInstance inst;
    inst.underlying = &s;
    inst.used = 1;
    EXPECT_EQ(ob_copy_rtinst(s, nullptr), nullptr);
    EXPECT_EQ(ob_copy_rtinst(s, &inst), &inst);
    OB_RTINST* word = &inst;
    inst.addReference(&word, 1, "t", 1);
    OB_RTINST* copy = ob_copy_rtinst(s, &inst);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, &inst);
    EXPECT_EQ(copy->underlying, &s) << "the copy keeps the underlying object and the used mark";
    EXPECT_EQ(copy->used, 1);
    EXPECT_EQ(copy->ref_count, 0u) << "and starts without records";
    copy->destruct(1);
}

TEST(RuntimeInstance, PrimaryIsTheOutermostParent)
{
    TestSession s;
    TestInstance root, middle(&root), leaf(&middle);
    EXPECT_EQ(ob_get_primary_rtinst(s, &leaf), &root);
    EXPECT_EQ(ob_get_primary_rtinst(s, &root), &root);
    EXPECT_EQ(ob_get_primary_rtinst(s, nullptr), nullptr);
    EXPECT_EQ(ob_get_parent_obinst(s, &leaf), &middle);
}

TEST(ClearInstanceRef, CollectsAnInstanceWithoutRecordsUnlessTheSessionHoldsIt)
{
    TestSession s;
    s.trace({111});
    TestInstance inst;
    OB_RTINST* first = &inst;
    OB_RTINST* second = &inst;
    inst.addReference(&first, 1, "t", 1);
    inst.addReference(&second, 0, "t", 2);

    ob_clear_instance_ref(s, &first);
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(inst.destroyed, 0) << "a record is left";

    // The current instance is held by the session: nothing is destroyed.
    OB_RTINST* saved = s.get()->instance;
    s.get()->instance = &inst;
    ob_clear_instance_ref(s, &second);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(inst.destroyed, 0);
    s.get()->instance = saved;

    // The last record of an instance nobody holds: destroyed at once, with force.
    second = &inst;
    inst.addReference(&second, 0, "t", 3);
    ob_clear_instance_ref(s, &second);
    EXPECT_EQ(inst.destroyed, 1);
    EXPECT_EQ(inst.last_force, 1);
    char line[80];
    snprintf(line, sizeof line, "Collecting instance after removal of last reference: %#08lX\n", word_of(&inst));
    EXPECT_NE(s.trace_text().find(line), std::string::npos) << s.trace_text();

    // The removal alone never destroys.
    second = &inst;
    inst.addReference(&second, 0, "t", 4);
    ob_clear_instance_ref_no_del(s, &second);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(inst.destroyed, 1);
    ob_clear_instance_ref(s, &second);  // an empty slot: nothing
    EXPECT_EQ(inst.destroyed, 1);
}

TEST(ClearInstanceRef, HeldByTheReturnSlotAndTheExceptions)
{
    TestSession s;
    TestInstance inst;
    OB_RTINST* word = &inst;
    const auto clear_once = [&] {
        word = &inst;
        inst.addReference(&word, 0, "t", 1);
        ob_clear_instance_ref(s, &word);
    };
    s.get()->pending_exception = &inst;
    clear_once();
    s.get()->pending_exception = nullptr;
    s.get()->caught_exception = &inst;
    clear_once();
    s.get()->caught_exception = nullptr;
    OT_RETURN_VAL* slot = ob_set_curr_rtinst_and_return(s, nullptr);
    slot->node = OT_DATA_NODE{word_of(&inst), OT_FLAGS_APART, 0x8001};
    clear_once();
    EXPECT_EQ(inst.destroyed, 0);
    slot->node = OT_DATA_NODE{0, OT_FLAGS_APART | OT_FLAG_NULL, 0x8001};
    ob_unset_curr_rtinst_and_return(s);
    clear_once();
    EXPECT_EQ(inst.destroyed, 1);
}

}  // namespace
