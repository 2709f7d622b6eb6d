// The prototype and event queries over builder-made classes: argument records with their pass
// modes and bounds, return types, events and their system event names, the kinds and marks of a
// prototype, and the changed-event test of descendants' scripts.
#include "tests/ide/fixture.h"

#include <cstring>

namespace idetest {
namespace {

// The pass mode sits one bit up in an argument's flags: by reference is mode 1, so 1 << 1 = 2, and
// the variable list is mode 2, so 2 << 1 = 4. The records give the mode back shifted down, as
// passMode 1 and 2.
constexpr uint16_t kByRef = 1 << 1, kVarList = 2 << 1;
// Bits of a prototype's flags2, combined with |: ue_mapped carries 0x02 | 0x08 | 0x01 = 0x0B.
constexpr uint8_t kObsoleteMark = 0x01, kLocalMark = 0x02, kExternalMark = 0x08;

// n_user declares of_sum(long a, ref string b, ...) returning long, of_none(), the events
// ue_changed (no system event) and ue_mapped (system event 7, external and obsolete); n_child
// scripts ue_changed with the same signature, n_other with another one.
class Protos : public QueryTest {
protected:
    // The low part of the id is the slot: 0x8004 is slot 4 of the Typedef, the index customise
    // uses to reach n_other again.
    enum : unsigned short { kOther = 0x8004 };

    // Each declaration must be followed at once by its mark() call, because mark() writes to the
    // last prototype of the class.
    void customise(qwlib::Typedef& t) override
    {
        qwlib::ClassBuilder user(t, 1);
        // The variable list is an argument of its own, with an empty name and type 0, so of_sum
        // counts three arguments.
        user.function("of_sum", qwlib::T_LONG).arg("a", qwlib::T_LONG).arg("b", qwlib::T_STRING, kByRef).arg("", 0, kVarList);
        mark(user, "LSRV", kLocalMark);
        user.function("of_none", 0);
        mark(user, "Q", kLocalMark);
        user.event("ue_changed", qwlib::kNoEvent).arg("ai_x", qwlib::T_INT);
        mark(user, "QI", kLocalMark);
        user.event("ue_mapped", 7);
        mark(user, "Q", kLocalMark | kExternalMark | kObsoleteMark);
        qwlib::ClassBuilder child(t, 3);
        child.event("ue_changed", qwlib::kNoEvent).arg("ai_x", qwlib::T_INT);
        mark(child, "QI", 0);
        // n_child repeats the signature "QI" while n_other gets "QL"; that difference is what the
        // changed-event test compares. The chained call keeps no builder, so a new one is opened
        // on slot 4, which holds only if n_other is the fifth class.
        t.cls("n_other", kOther).super(kUser).event("ue_changed", qwlib::kNoEvent).arg("al_x", qwlib::T_LONG);
        mark(qwlib::ClassBuilder(t, 4), "QL", 0);
    }
    // Completes the prototype declared last in the builder's class. At least one must exist, since
    // back() on an empty list is undefined.
    static void mark(qwlib::ClassBuilder b, const char* signature, uint8_t flags2)
    {
        b.slot().body.protos.back().signature = signature;
        b.slot().body.protos.back().flags2 = flags2;
    }
    // The vtable id of a routine of n_user by name.
    unsigned short vtable(const char* name)
    {
        // Tries the ids in rising order and returns the first whose name matches. Only ids 0 to
        // 399 are tried, so a routine placed higher would be reported as not found.
        for (unsigned short id = 0; id < 400; ++id) {
            const char* found = nullptr;
            unsigned long obsolete = 0;
            // An id without a routine leaves no name, so the result and the pointer are tested
            // before strcmp, which must not get null.
            if (ob_get_proto_name_info(s(), handle(kUser), id, &found, &obsolete) && found && strcmp(found, name) == 0)
                return id;
        }
        // A fatal ASSERT cannot be used in a function that returns a value, so the failure is
        // recorded and 0xFFFF is returned.
        ADD_FAILURE() << name << " not found";
        return 0xFFFF;
    }
};

TEST_F(Protos, ArgumentRecordsReturnTypeAndAccess)
{
    // The outs start with values the query would not give, so one that it fails to write shows up
    // in the checks.
    unsigned long count = 9, access = 9;
    const char* ret = "x";
    OB_PROTOARG_INFO* args = ob_get_protoarg_info(s(), handle(kUser), vtable("of_sum"), &count, &ret, &access);
    ASSERT_NE(args, nullptr);
    EXPECT_EQ(count, 3u);
    EXPECT_STREQ(ret, "long");
    EXPECT_EQ(access, 0u);
    EXPECT_STREQ(args[0].name, "a");
    EXPECT_STREQ(args[0].typeName, "long");
    EXPECT_EQ(args[0].passMode, 0u);
    EXPECT_STREQ(args[1].name, "b");
    EXPECT_STREQ(args[1].typeName, "string");
    EXPECT_EQ(args[1].passMode, 1u);
    EXPECT_EQ(args[1].isArray, 0u);
    EXPECT_EQ(args[1].bounds, nullptr);
    EXPECT_EQ(args[2].passMode, 2u) << "the variable list ends the arguments";
    // The records are one block owned by the caller and freed through the session; nothing reads
    // args after this.
    ob_free_memory(s(), args);

    // No arguments: a null array, the count 0 still stored, no return type.
    count = 9;
    ret = "x";
    EXPECT_EQ(ob_get_protoarg_info(s(), handle(kUser), vtable("of_none"), &count, &ret, &access), nullptr);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(ret, nullptr);

    // A vtable id the class lacks: null and every out cleared.
    count = access = 9;
    ret = "x";
    EXPECT_EQ(ob_get_protoarg_info(s(), handle(kUser), 0x7FFF, &count, &ret, &access), nullptr);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(ret, nullptr);
    EXPECT_EQ(access, 0u);
    // The id 0x0002 lacks the 0x8000 bit that the group's own classes have.
    EXPECT_EQ(ob_get_protoarg_info(s(), ob_make_class_hndl(group->id, 0x0002), 0, &count, &ret, &access), nullptr)
        << "a simple type has no prototypes";
}

TEST_F(Protos, ProtoInfoOfFunctionsAndEvents)
{
    unsigned long count = 0, access = 0, obsolete = 9, is_event = 9, inherited = 9;
    const char *name = nullptr, *ret = nullptr, *dll = "x";
    unsigned short event_id = 0x1234;
    // The id was found in n_user but is asked of n_child: a descendant keeps its ancestor's vtable
    // ids, and inherited tells that the routine comes from above.
    OB_PROTOARG_INFO* args = ob_get_proto_info(s(), handle(kChild), vtable("of_sum"), &count, &name, &ret, &access,
                                               &dll, &obsolete, &event_id, &is_event, &inherited);
    ASSERT_NE(args, nullptr);
    ob_free_memory(s(), args);
    EXPECT_STREQ(name, "of_sum");
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(is_event, 0u);
    EXPECT_EQ(event_id, 0x1234) << "a function leaves the event id alone";
    EXPECT_EQ(dll, nullptr);
    EXPECT_EQ(inherited, 1u) << "declared by n_user";
    EXPECT_EQ(obsolete, 0u);

    // The same outs are used again, so each must be rewritten: is_event goes from 0 to 1,
    // inherited from 1 to 0, obsolete from 0 to 1 and event_id from 0x1234 to 7.
    args = ob_get_proto_info(s(), handle(kUser), vtable("ue_mapped"), &count, &name, &ret, &access, &dll, &obsolete,
                             &event_id, &is_event, &inherited);
    EXPECT_EQ(args, nullptr);
    EXPECT_STREQ(name, "ue_mapped") << "without the event mark";
    EXPECT_EQ(is_event, 1u);
    EXPECT_EQ(event_id, 7);
    EXPECT_EQ(obsolete, 1u);
    EXPECT_EQ(inherited, 0u);
    // Only ue_mapped was marked with 0x08. An ordinary event and an unknown id both answer 0.
    EXPECT_EQ(ob_get_proto_is_external_event(s(), handle(kUser), vtable("ue_mapped")), 1);
    EXPECT_EQ(ob_get_proto_is_external_event(s(), handle(kUser), vtable("ue_changed")), 0);
    EXPECT_EQ(ob_get_proto_is_external_event(s(), handle(kUser), 0x7FFF), 0);

    name = "x";
    obsolete = 9;
    EXPECT_EQ(ob_get_proto_name_info(s(), handle(kUser), 0x7FFF, &name, &obsolete), nullptr);
    EXPECT_EQ(name, nullptr);
    EXPECT_EQ(obsolete, 0u);
    EXPECT_STREQ(ob_get_method_signature(s(), handle(kUser), vtable("of_sum")), "LSRV");
    EXPECT_EQ(ob_get_method_signature(s(), handle(kUser), 0x7FFF), nullptr);

    const char* throws = "x";
    unsigned short declaring = 0;
    EXPECT_EQ(ob_get_proto_throws_info(s(), handle(kChild), vtable("of_sum"), &throws, &count, &declaring), 0u);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(throws, nullptr);
    // What comes back is the id of the group that holds the declaring class, not a class id.
    EXPECT_EQ(declaring, group->id);
}

TEST_F(Protos, ChangedEventsOfDescendants)
{
    // One id taken from n_user serves all the classes below, because a script for an inherited
    // event keeps the event's id.
    const unsigned short changed = vtable("ue_changed");
    EXPECT_EQ(ob_was_event_prototype_changed(s(), handle(kChild), changed), 0) << "same signature";
    EXPECT_EQ(ob_was_event_prototype_changed(s(), handle(kOther), changed), 1) << "another signature";
    EXPECT_EQ(ob_was_event_prototype_changed(s(), handle(kUser), changed), 0) << "the declaring class";
    EXPECT_EQ(ob_was_event_prototype_changed(s(), handle(kUser), vtable("of_sum")), 0) << "a function";
    EXPECT_EQ(ob_was_event_prototype_changed(s(), handle(kUser), 0x7FFF), 0);
}

// The text lives in one static buffer that the next call overwrites. The longest result,
// "qwm_65535", takes 10 bytes with its terminator and fits the 16.
const char* QWAPI test_event_name(unsigned short id)
{
    static char text[16];
    snprintf(text, sizeof text, "qwm_%u", id);
    return text;
}

TEST_F(Protos, ClassEventsAncestorsFirstWithTheirSystemNames)
{
    OB_IDE_HOOKS rows = {};
    // A lambda without captures converts to the plain function pointer the row needs. It also
    // checks that the query asks for no id beyond the last system event.
    rows.sys_event_name = [](unsigned short id) -> const char* {
        EXPECT_LE(id, OB_LAST_SYSTEM_EVENT);
        return test_event_name(id);
    };
    const OB_IDE_HOOKS saved = ob_ide_exchange_hooks(rows);
    unsigned long count = 0;
    OB_EVENT_INFO* events = ob_get_class_event_info(s(), handle(kChild), &count);
    // The hooks are put back before the first ASSERT, since a failing one leaves the test at once
    // and would keep the test's row installed.
    ob_ide_exchange_hooks(saved);
    ASSERT_NE(events, nullptr);
    // Guards the indexes below: count is unsigned, so count - 2 would wrap around for 0 or 1.
    ASSERT_GE(count, 2u);
    // n_user's own events come last (n_child declares none); the system ancestors' before them.
    const OB_EVENT_INFO& changed = events[count - 2];
    const OB_EVENT_INFO& mapped = events[count - 1];
    EXPECT_STREQ(changed.name, "ue_changed");
    EXPECT_STREQ(changed.systemEventName, "") << "no system event";
    EXPECT_EQ(changed.groupId, group->id);
    EXPECT_EQ(changed.classId, kUser);
    EXPECT_EQ(changed.vtableId, vtable("ue_changed"));
    EXPECT_STREQ(mapped.name, "ue_mapped");
    EXPECT_STREQ(mapped.systemEventName, "qwm_7");
    // Written as i + 2 < count so that nothing is subtracted from the unsigned count. The mask
    // keeps the top two bits: a class of this group, such as 0x8001, gives 0x8000, and a system
    // ancestor must not.
    for (unsigned long i = 0; i + 2 < count; ++i)
        EXPECT_NE(events[i].classId & 0xC000, 0x8000) << "ancestors first: " << events[i].name;
    ob_free_memory(s(), events);

    // The wiring's row gives the window layer's names; without a row the names are empty.
    events = ob_get_class_event_info(s(), handle(kUser), &count);
    ASSERT_NE(events, nullptr);
    EXPECT_STREQ(events[count - 1].systemEventName, "qwm_bmsetstyle");
    ob_free_memory(s(), events);
    // An empty set of hooks stands in for one query only and is exchanged back before the checks.
    const OB_IDE_HOOKS wired = ob_ide_exchange_hooks(OB_IDE_HOOKS{});
    events = ob_get_class_event_info(s(), handle(kUser), &count);
    ob_ide_exchange_hooks(wired);
    ASSERT_NE(events, nullptr);
    EXPECT_STREQ(events[count - 1].systemEventName, "");
    ob_free_memory(s(), events);

    count = 9;
    EXPECT_EQ(ob_get_class_event_info(s(), ob_make_class_hndl(group->id, OB_NO_CLASS), &count), nullptr);
    EXPECT_EQ(count, 0u);
}

}  // namespace
}  // namespace idetest
