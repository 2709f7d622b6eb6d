// What the current-instance stack still holds of an object: ob_obinst_is_referenced before the
// collector frees it, ob_clear_obinst_refs when it dies.
#include <gtest/gtest.h>

#include <functional>

#include "tests/interpreter/test_hooks.h"
#include "tests/support/test_instance.h"

using namespace qwt;

namespace {

// Puts one object's address in several places reachable from a session's instance stack and checks
// whether the runtime counts that place as a reference, and whether clearing the object's
// references zeroes it. Each table row has a function that sets up the hold and returns a reader
// for the word. The loop runs the row in a session of its own, asks for the reference, clears,
// reads the word and asks again. A second test starts before the session has a stack list, when
// only the current instance can count.
constexpr unsigned short kClass = 0x8001;

// One hold of the object: sets it up and answers a reader of the word that holds it.
using Hold = std::function<std::function<unsigned long()>(obthis*, OB_RTINST*)>;

// Pushes a record whose saved arguments are these nodes (the session's list before the push).
OT_DATA_NODE* push_with_argument(obthis* s, OT_DATA_NODE node)
{
    auto* args = static_cast<OT_DATA_NODE*>(qwstg_alc(s->storage, sizeof(OT_DATA_NODE), nullptr));
    *args = node;
    // List and count must be in the session before the push, because the push is what saves them
    // in the record.
    s->args.args = args;
    s->arg_count = 1;
    ob_set_curr_rtinst_and_return(s, nullptr);
    // Rows read the node through this pointer after the clear, so the 0 they expect shows that the
    // record keeps this very list and not a copy of its nodes.
    return args;
}

TEST(StackReferences, EachHoldIsCountedAndClearedAsItsKindAsks)
{
    // Static, so that the captureless row functions can use it and it outlives each row's session.
    static TestInstance other;
    const struct {
        const char* hold;
        Hold place;
        long referenced;
        // Kept apart from the count because the two can differ: an argument of type 0 is not
        // counted and yet is zeroed.
        bool cleared;
    } rows[] = {
        {"current instance",
         [](obthis* s, OB_RTINST* o) {
             ob_set_curr_rtinst_and_return(s, o);
             return std::function<unsigned long()>([s] { return word_of(s->instance); });
         },
         1, true},
        {"previous instance",
         [](obthis* s, OB_RTINST* o) {
             ob_set_curr_rtinst_and_return(s, o);
             ob_set_curr_rtinst_and_return(s, &other);
             return std::function<unsigned long()>([s] {
                 // Reading pops the record, so this reader gives its answer once only and must run
                 // after the clear.
                 ob_unset_curr_rtinst_and_return(s);  // the previous instance comes back
                 return word_of(s->instance);
             });
         },
         1, true},
        {"result slot of a pushed record",
         [](obthis* s, OB_RTINST* o) {
             OT_RETURN_VAL* slot = ob_set_curr_rtinst_and_return(s, nullptr);
             slot->node = {word_of(o), OT_FLAGS_APART, kClass};
             return std::function<unsigned long()>([slot] { return slot->node.data; });
         },
         1, true},
        {"returned slot",
         [](obthis* s, OB_RTINST* o) {
             OT_RETURN_VAL* slot = ob_set_curr_rtinst_and_return(s, nullptr);
             slot->node = {word_of(o), OT_FLAGS_APART, kClass};
             // The slot still counts after its record is popped, since the caller has yet to take
             // the result from it.
             ob_unset_curr_rtinst_and_return(s);
             return std::function<unsigned long()>([slot] { return slot->node.data; });
         },
         1, true},
        {"class-typed saved argument",
         [](obthis* s, OB_RTINST* o) {
             OT_DATA_NODE* a = push_with_argument(s, {word_of(o), OT_FLAGS_APART, kClass});
             return std::function<unsigned long()>([a] { return a->data; });
         },
         1, true},
        {"saved argument of type 0",
         [](obthis* s, OB_RTINST* o) {
             OT_DATA_NODE* a = push_with_argument(s, {word_of(o), OT_FLAGS_APART, 0});
             return std::function<unsigned long()>([a] { return a->data; });
         },
         0, true},
        {"long argument equal to the address",
         [](obthis* s, OB_RTINST* o) {
             // The word is the same as in the class-typed row. Only the type differs, and it must
             // keep a plain number from being counted or overwritten.
             OT_DATA_NODE* a = push_with_argument(s, {word_of(o), OT_FLAGS_INLINE32, OT_TYPE_LONG});
             return std::function<unsigned long()>([a] { return a->data; });
         },
         0, false},
        {"long result equal to the address",
         [](obthis* s, OB_RTINST* o) {
             OT_RETURN_VAL* slot = ob_set_curr_rtinst_and_return(s, nullptr);
             slot->node = {word_of(o), OT_FLAGS_INLINE32, OT_TYPE_LONG};
             return std::function<unsigned long()>([slot] { return slot->node.data; });
         },
         0, false},
    };
    for (const auto& row : rows) {
        TestSession s;
        TestInstance object;
        std::function<unsigned long()> word = row.place(s, &object);
        EXPECT_EQ(ob_obinst_is_referenced(s, &object), row.referenced) << row.hold;
        ob_clear_obinst_refs(s, &object);
        // Called once, between the clear and the second question, as the reader of the previous
        // instance changes the stack.
        EXPECT_EQ(word(), row.cleared ? 0u : word_of(&object)) << row.hold;
        EXPECT_EQ(ob_obinst_is_referenced(s, &object), 0) << row.hold;
    }
}

TEST(StackReferences, ASessionWithoutAStackHoldsOnlyItsCurrentInstance)
{
    TestSession s;
    TestInstance object;
    ASSERT_EQ(s.get()->instance_stack, nullptr);
    EXPECT_EQ(ob_obinst_is_referenced(s, &object), 0);
    // Set directly and not by a push, so that the session still has no list while the count is
    // taken.
    s.get()->instance = &object;
    EXPECT_EQ(ob_obinst_is_referenced(s, &object), 1);
    ob_clear_obinst_refs(s, &object);
    EXPECT_EQ(s.get()->instance, nullptr);

    ob_init_obinst_ref_list(s);
    shlist* list = s.get()->instance_stack;
    ASSERT_NE(list, nullptr);
    ob_init_obinst_ref_list(s);  // kept, not replaced
    EXPECT_EQ(s.get()->instance_stack, list);
    ob_set_curr_rtinst_and_return(s, &object);  // the push uses the list made
    EXPECT_EQ(s.get()->instance_stack, list);
    // The object is declared after the session and so is destroyed before it. The pop brings back
    // the null instance, and the session no longer has the object as its current one.
    ob_unset_curr_rtinst_and_return(s);
}

}  // namespace
