// Routine lookup: the precedence of search statuses, overload resolution by argument costs
// (numeric, text, any, classes by ancestor distance, variable lists, by-reference arguments,
// access), the ancestor consistency check, the function search of the system functions and the
// lookups of a class's routines by name. Classes are declared in the test group and a small
// system type group; their prototypes and vtables come from tests/support/class_protos.h.
#include "tests/groups/fixture.h"
#include "tests/support/class_protos.h"

#include "objects/types/types.h"

#include <string>

namespace typestest {
namespace {

using qwt::ArgSpec;
using qwt::ProtoSpec;

// These codes serve as formal types in the prototypes and as actual types in the calls. Type 0 is
// written as a plain 0, for no return value and for the variable list.
enum : unsigned short { I = 1, L = 2, R = 3, D = 4, M = 5, S = 6, BOOL = 7, A = 8, UI = 9, UL = 10, C = 18, LL = 20 };

// Each test starts from the chain w_leaf, w_mid, w_base, powerobject, without prototypes. The
// tests add those with give_protos, base before mid before leaf, as a vtable is built on its
// ancestor's.
class RoutineSearch : public ::testing::Test {
protected:
    void SetUp() override
    {
        system = ob_create_group_structure(session, "_typedef");
        ASSERT_NE(system, nullptr);
        saved_system = s()->system_group;
        // The session works with the small group from here on. The root class lives in it and
        // w_base in the test group, so the ancestor chain crosses from one group to the other.
        s()->system_group = system;
        unsigned long st;
        sys_root = ob_type_declare_class(s(), system, "powerobject", 1, OB_SLOT_CLASS, OB_NO_CLASS, OB_NO_CLASS, 0, &st);
        base = declare("w_base", sys_root);
        mid = declare("w_mid", base);
        leaf = declare("w_leaf", mid);
    }
    void TearDown() override
    {
        // The session gets its own system group back before the small one is deleted, so it does
        // not keep a pointer to a deleted group.
        s()->system_group = saved_system;
        ob_del_group_structure(session, system);
    }
    unsigned short declare(const char* name, unsigned short super)
    {
        unsigned long st = 99;
        unsigned short id = ob_type_declare_class(s(), g(), name, 2, OB_SLOT_CLASS, super, OB_NO_CLASS, 0, &st);
        EXPECT_EQ(st, 0u) << name;
        return id;
    }
    obthis* s() { return session.get(); }
    OB_GROUP* g() { return session.group(); }

    // Describes an actual argument that is no variable, such as a constant, which a by-reference
    // parameter refuses. Dimensions and bounds stay unset.
    static OB_ARG_DESCRIPT value(unsigned short type, bool array = false)
    {
        return {type, qwt::kTestGroupId, static_cast<unsigned short>(array ? OB_ACTUAL_ARRAY : 0), 0, nullptr};
    }
    // The same descriptor with the flag that lets a by-reference parameter accept it.
    static OB_ARG_DESCRIPT variable(unsigned short type, bool array = false)
    {
        OB_ARG_DESCRIPT d = value(type, array);
        d.flags |= OB_ACTUAL_VARIABLE;
        return d;
    }

    // The vtable id chosen for a call of `name` on `cls` (-1 for none) and the status.
    long search(unsigned short cls, const char* name, std::vector<OB_ARG_DESCRIPT> args, unsigned long* status,
                long context = 0, long event = 0)
    {
        // Group and id are copies, since the search takes them by address. The slot is returned as
        // a long, so that -1 for no match differs from any unsigned short, 0xFFFF included.
        OB_GROUP* where = g();
        unsigned short id = cls, vid = 0xFFFF, index = 0xFFFF;
        *status = 99;
        OB_PROTO_ROW* row = ob_type_proto_search(s(), &where, &id, name, event, context, 0, args.data(),
                                                 static_cast<unsigned long>(args.size()), status, &index, &vid);
        return row ? vid : -1;
    }
    // The vtable id of a routine by position of its prototype in `cls`.
    unsigned short vid_of(unsigned short cls, unsigned proto)
    {
        // Prototypes are given by their position in the give_protos list of the same class. The
        // slot is read from the class, so the tests need not count inherited rows.
        OB_GROUP* where = g();
        unsigned short id = cls;
        return ob_get_class_entry(s(), &where, &id)->protos[proto].vtable_id;
    }

    qwt::TestSession session;
    OB_GROUP* system = nullptr;
    // The session's own system group, held for TearDown.
    OB_GROUP* saved_system = nullptr;
    unsigned short sys_root = 0, base = 0, mid = 0, leaf = 0;
};

// Checks which of two statuses survives when a search meets one after the other.
TEST_F(RoutineSearch, StatusPrecedence)
{
    // The order is not numeric: 4 stays over 3 whichever comes first, and 10 replaces 3 but gives
    // way to 6. A later 0 does not wipe out an earlier 4 or 6.
    const struct {
        unsigned long current, next, result;
    } cases[] = {
        {1, 4, 4}, {4, 3, 4}, {3, 4, 4}, {0, 1, 1}, {2, 1, 2}, {7, 3, 3}, {9, 2, 9}, {5, 8, 8}, {8, 5, 8},
        {3, 10, 10}, {10, 3, 10}, {10, 6, 6}, {0, 6, 6}, {6, 10, 6}, {6, 0, 6}, {4, 0, 4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ob_proto_error_upgrade(s(), c.current, c.next), c.result) << c.current << " then " << c.next;
}

// Each argument has a conversion cost and the cheapest candidate wins. The positions used with
// vid_of count through the whole list: f is 0 and 1, u 2 and 3, t 4 and 5, c 6, a 7 and 8, b 9.
TEST_F(RoutineSearch, NumericAndTextOverloads)
{
    qwt::give_protos(s(), g(), base,
                     {{"f", {{L}}}, {"f", {{D}}}, {"u", {{I}}}, {"u", {{UI}}}, {"t", {{C}}}, {"t", {{C, 0, true}}},
                      {"c", {{S}}}, {"a", {{A}}}, {"a", {{L}}}, {"b", {{L}}}});
    unsigned long st;
    // The capital F also shows that names are compared without regard to case.
    EXPECT_EQ(search(base, "F", {value(I)}, &st), vid_of(base, 0)) << "int to long 2, to double 5";
    EXPECT_EQ(st, 0u);
    EXPECT_EQ(search(base, "f", {value(R)}, &st), vid_of(base, 1)) << "real to double 1, to long 4";
    EXPECT_EQ(search(base, "u", {value(UI)}, &st), vid_of(base, 3)) << "uint to uint 0, to int 6";
    EXPECT_EQ(search(base, "t", {value(S)}, &st), vid_of(base, 5)) << "string to char array 1, to char 2";
    EXPECT_EQ(search(base, "c", {value(C)}, &st), vid_of(base, 6)) << "char to string";
    // The any overload is declared first and would accept an int, so neither order nor mere fit
    // decides; int to long is the cheaper match.
    EXPECT_EQ(search(base, "a", {value(I)}, &st), vid_of(base, 8)) << "any costs more than any typed fit";
    EXPECT_EQ(search(base, "b", {value(A)}, &st), vid_of(base, 9)) << "an any value fits a typed argument";
    // There is one b and a boolean does not convert to its long. The name was found, so the status
    // is the argument type and not a missing routine.
    EXPECT_EQ(search(base, "b", {value(BOOL)}, &st), -1);
    EXPECT_EQ(st, unsigned(OB_PROTO_ARG_TYPE));
    EXPECT_EQ(search(base, "b", {value(L, true)}, &st), -1) << "array to non-array";
    EXPECT_EQ(search(base, "b", {}, &st), -1);
    EXPECT_EQ(st, unsigned(OB_PROTO_ARG_COUNT));
    EXPECT_EQ(search(base, "nosuch", {}, &st), -1);
    EXPECT_EQ(st, unsigned(OB_PROTO_NO_ROUTINE));
}

TEST_F(RoutineSearch, AmbiguityAndVariableLists)
{
    // An argument of type 0 with mode 2 is the variable list, always written last here.
    qwt::give_protos(s(), g(), base,
                     {{"g", {{L}, {D}}}, {"g", {{D}, {L}}}, {"v", {{I}, {0, 2}}}, {"w", {{I}, {0, 2}}}, {"w", {{I}}},
                      {"e", {}}, {"e", {{I}}}});
    unsigned long st;
    // g(long, double) costs 2 and 5, g(double, long) 5 and 2, so neither is at least as good at
    // both positions.
    EXPECT_EQ(search(base, "g", {value(I), value(I)}, &st), -1);
    EXPECT_EQ(st, unsigned(OB_PROTO_AMBIGUOUS)) << "each is cheaper at one position";
    EXPECT_EQ(search(base, "g", {value(L), value(I)}, &st), -1) << "long to double 3 and int to long 2 against 0 and 5";
    // The first g is now cheaper at both positions, so there is a clear winner.
    EXPECT_EQ(search(base, "g", {value(L), value(R)}, &st), vid_of(base, 0)) << "0 and 1 against 3 and 4";

    // v has two formals, but the variable list may stay empty, so one actual is enough. None at
    // all is too few, because the leading int is still needed.
    EXPECT_EQ(search(base, "v", {value(I)}, &st), vid_of(base, 2)) << "one fewer than the formals";
    EXPECT_EQ(search(base, "v", {value(I), value(S), value(D)}, &st), vid_of(base, 2)) << "more than the formals";
    EXPECT_EQ(search(base, "v", {}, &st), -1);
    EXPECT_EQ(st, unsigned(OB_PROTO_ARG_COUNT));
    // Both w routines take one int at the same cost; the one without a variable list is preferred
    // over reporting an ambiguity.
    EXPECT_EQ(search(base, "w", {value(I)}, &st), vid_of(base, 4)) << "the routine without a variable list";
    EXPECT_EQ(search(base, "e", {}, &st), vid_of(base, 5));
}

TEST_F(RoutineSearch, ClassArgumentsAndReferences)
{
    // The definition is stored first, because the prototype of arr refers to it by the value
    // returned.
    const unsigned long bounded = qwt::array_descriptor(s(), g(), {1, 10});
    qwt::give_protos(s(), g(), base,
                     {{"k", {{base}}}, {"k", {{sys_root}}}, {"r", {{mid, 1}}}, {"n", {{I, 1}}},
                      {"arr", {{L, 1, true, bounded}}}, {"lowerbound", {{A, 1}}}});
    unsigned long st;
    // From w_leaf it is two steps up to w_base and three to powerobject, so the nearer ancestor
    // wins.
    EXPECT_EQ(search(base, "k", {value(leaf)}, &st), vid_of(base, 0)) << "distance 2 against 3";
    // powerobject does not descend from w_base, which leaves only the second overload.
    EXPECT_EQ(search(base, "k", {value(sys_root)}, &st), vid_of(base, 1));

    EXPECT_EQ(search(base, "r", {variable(leaf)}, &st), vid_of(base, 2)) << "a descendant by reference";
    // By reference the class may only be the parameter's or a descendant of it. w_base lies above
    // w_mid, so it is refused with a status of its own.
    EXPECT_EQ(search(base, "r", {variable(base)}, &st), -1);
    EXPECT_EQ(st, unsigned(OB_PROTO_REF_DOWNCAST)) << "an ancestor variable to a descendant parameter";
    EXPECT_EQ(search(base, "r", {value(leaf)}, &st), -1);
    EXPECT_EQ(st, unsigned(OB_PROTO_REF_NOT_VARIABLE)) << "a constant by reference";
    // By value a long argument could be converted, but by reference the type must be equal, as the
    // int variable below shows.
    EXPECT_EQ(search(base, "n", {variable(L)}, &st), -1);
    EXPECT_EQ(st, unsigned(OB_PROTO_REF_TYPE)) << "no conversion by reference";
    EXPECT_EQ(search(base, "n", {variable(I)}, &st), vid_of(base, 3));

    // Both ranges hold ten elements; what has to match is the bounds themselves. The descriptor
    // only points to these arrays, so they must live through the searches.
    long good[] = {1, 10}, bad[] = {0, 9};
    OB_ARG_DESCRIPT array = variable(L, true);
    array.dims = 1;
    array.bounds = good;
    EXPECT_EQ(search(base, "arr", {array}, &st), vid_of(base, 4)) << "equal bounds";
    array.bounds = bad;
    EXPECT_EQ(search(base, "arr", {array}, &st), -1) << "other bounds";
    // An any parameter by reference takes a whole array although it is not declared as one.
    EXPECT_EQ(search(base, "lowerbound", {variable(S, true)}, &st), vid_of(base, 5)) << "any by reference";
}

TEST_F(RoutineSearch, AccessEventsAndAncestors)
{
    // The sixth value of a row is the access, 1 for private. In base p is 0, the two q are 1 and
    // 2, open is 3 and h is 4; h returns a long.
    qwt::give_protos(s(), g(), base,
                     {{"p", {{I}}, 0, false, 0, 1}, {"q", {{I}}, 0, false, 0, 1}, {"q", {{S}}},
                      {"open", {{S}}, 0, true}, {"h", {{I}}, L}});
    // mid's h has the same argument but returns a double, and its p takes a long and is not
    // private.
    qwt::give_protos(s(), g(), mid, {{"h", {{I}}, D}, {"p", {{L}}}});
    unsigned long st;
    // With context 2 the private p is out of reach. It is the only p that base sees, so the status
    // reports the access.
    EXPECT_EQ(search(base, "p", {value(I)}, &st, 2), -1);
    EXPECT_EQ(st, unsigned(OB_PROTO_NOT_ACCESSIBLE)) << "the only candidate is private";
    EXPECT_EQ(search(base, "p", {value(I)}, &st, 0), vid_of(base, 0)) << "context 0 reaches everything";
    // q(int) is private and q(string) does not take a double. Both fail, and the type mismatch is
    // the status that remains.
    EXPECT_EQ(search(base, "q", {value(D)}, &st, 2), -1);
    EXPECT_EQ(st, unsigned(OB_PROTO_ARG_TYPE)) << "a later candidate's type mismatch outranks access";

    EXPECT_EQ(search(base, "open", {value(S)}, &st, 0, 1), vid_of(base, 3)) << "an event found with its +";
    EXPECT_EQ(search(base, "open", {value(S)}, &st, 0, 0), -1) << "not as a function";

    // mid overrides h with another return type: the consistency check refuses it.
    OB_GROUP* where = g();
    unsigned short id = mid, ret = 0, index = 0, vid = 0;
    // kind and library start with values that a successful call has to replace, so the checks at
    // the end prove that both were written.
    unsigned long kind = 9;
    const char* library = "x";
    OB_ARG_DESCRIPT one = value(I);
    // h(int) is found in mid, but base's h(int) returns another type. The call gives up with
    // 0xFFFF and leaves no slot behind either.
    EXPECT_EQ(ob_type_proto_ref(s(), &where, &id, "h", 0, 0, &one, 1, &ret, &kind, &library, &index, &vid, &st),
              0xFFFF);
    EXPECT_EQ(st, unsigned(OB_PROTO_ANCESTORS_DIFFER));
    EXPECT_EQ(vid, 0xFFFF);
    where = g();
    id = mid;
    // p(int) in base would fit exactly but is private in this context, so the int is converted and
    // mid's p(long) is taken. The id staying at mid confirms it.
    EXPECT_EQ(ob_type_proto_ref(s(), &where, &id, "p", 0, 2, &one, 1, &ret, &kind, &library, &index, &vid, &st), 1)
        << "the module id of mid's p(long)";
    EXPECT_EQ(st, 0u);
    EXPECT_EQ(id, mid);
    EXPECT_EQ(kind, 0u);
    EXPECT_EQ(library, nullptr);
}

TEST_F(RoutineSearch, FunctionSearchAndNameLookups)
{
    unsigned long st;
    const unsigned short sysfuncs =
        ob_type_declare_class(s(), system, "systemfunctions", 1, OB_SLOT_CLASS, OB_NO_CLASS, OB_NO_CLASS, 0, &st);
    // Fill the slots up to the code of the system functions' class.
    ASSERT_LE(sysfuncs, OB_SYSTEM_FUNCTIONS_CLASS);
    unsigned short last = sysfuncs;
    // Each class takes the next free id, so the loop goes on until the last one has the wanted
    // code.
    for (int n = 0; last < OB_SYSTEM_FUNCTIONS_CLASS; ++n)
        last = ob_type_declare_class(s(), system, ("sys" + std::to_string(n)).c_str(), 1, OB_SLOT_CLASS, OB_NO_CLASS,
                                     OB_NO_CLASS, 0, &st);
    ASSERT_EQ(last, OB_SYSTEM_FUNCTIONS_CLASS);
    // The function goes to the class that has the code, whatever its name, because the search
    // finds system functions by class id.
    qwt::give_protos(s(), system, last, {{"abs", {{D}}, D, false, 5, 0, 0xFFFF, 0, "qwcore.dll"}});

    const unsigned short types[] = {I};
    unsigned short ret = 0;
    // The int argument is converted to the double that abs takes, and the function is found
    // despite the capital letter.
    OB_FUNCCALL_INFO* info = ob_func_search(s(), "Abs", types, 1, &ret, &st);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(st, 0u);
    EXPECT_EQ(info->where, unsigned(OB_FUNC_SYSTEM));
    EXPECT_EQ(info->ret_type, D);
    EXPECT_EQ(info->class_id, OB_SYSTEM_FUNCTIONS_CLASS);
    // The result keeps the caller's spelling and, below, the caller's argument type int, not the
    // name and double of the prototype.
    EXPECT_STREQ(info->name, "Abs");
    EXPECT_STREQ(info->library, "qwcore.dll");
    ASSERT_NE(info->arg_types, nullptr);
    EXPECT_EQ(info->arg_types[0], I);
    // The result belongs to the caller and is released only after its fields were read.
    ob_del_funccall_info(s(), info);
    EXPECT_EQ(ob_func_search(s(), "nosuch", types, 1, &ret, &st), nullptr);
    EXPECT_EQ(st, unsigned(OB_PROTO_NO_ROUTINE));
    const unsigned short text[] = {BOOL};
    EXPECT_EQ(ob_func_search(s(), "abs", text, 1, &ret, &st), nullptr);
    EXPECT_EQ(st, unsigned(OB_PROTO_ARG_TYPE));

    // o has two overloads, while one exists once, is private and ends in a variable list. The
    // lookups below depend on these differences.
    qwt::give_protos(s(), g(), base, {{"o", {{I}, {S}}}, {"o", {{L}}}, {"one", {{I}, {0, 2}}, 0, false, 0, 1}});
    // mid and leaf are processed without prototypes of their own, in order from the root, so
    // whatever the leaf finds further down is inherited from base.
    qwt::give_protos(s(), g(), mid, {});
    qwt::give_protos(s(), g(), leaf, {});
    unsigned short vid = 0;
    unsigned long matches = 0, count = 0;
    long event = 9, varlist = 0;
    unsigned short* arg_types = nullptr;
    // Two routines match, and the outputs describe the first of them: slot, event flag and the
    // types int and string.
    EXPECT_EQ(ob_lookup_class_routine_by_name(s(), g(), base, "O", &vid, &matches, &event, &count, &arg_types, &varlist),
              0);
    EXPECT_EQ(matches, 2u);
    EXPECT_EQ(vid, vid_of(base, 0));
    EXPECT_EQ(event, 0);
    ASSERT_EQ(count, 2u);
    ASSERT_NE(arg_types, nullptr);
    EXPECT_EQ(arg_types[0], I);
    EXPECT_EQ(arg_types[1], S);
    // The type array is the caller's to free, and it is freed before the next call writes a new
    // pointer to the same variable.
    QwHeap_free(arg_types);
    EXPECT_EQ(ob_lookup_class_routine_by_name(s(), g(), base, "one", &vid, &matches, &event, &count, &arg_types,
                                              &varlist),
              0);
    EXPECT_EQ(count, 1u) << "the variable list is not counted";
    EXPECT_EQ(varlist, 1);
    QwHeap_free(arg_types);

    OB_GROUP* found = nullptr;
    OB_PROTO_ROW* row = nullptr;
    // Two overloads and no routine at all give different error codes, and neither yields a row.
    EXPECT_EQ(ob_find_unique_class_routine(s(), g(), leaf, "o", &found, &row, 0), static_cast<long>(0x80040C44));
    EXPECT_EQ(row, nullptr);
    EXPECT_EQ(ob_find_unique_class_routine(s(), g(), leaf, "absent", &found, &row, 0), static_cast<long>(0x80040C41));
    EXPECT_EQ(ob_find_unique_class_routine(s(), g(), leaf, "one", &found, &row, 0), 0);
    EXPECT_EQ(found, g());
    ASSERT_NE(row, nullptr);
    // With public only, a private routine is reported like one that does not exist.
    EXPECT_EQ(ob_find_unique_class_routine(s(), g(), leaf, "one", &found, &row, 1), static_cast<long>(0x80040C41))
        << "public only";
}

}  // namespace
}  // namespace typestest

namespace typestest {
namespace {

// Events declared at run time (the development environment's, OLE controls'): bound to the system
// event of their name when there is one, their parameters from type names; removing one leaves
// the others. Without the system event names nothing is declared.
TEST_F(RoutineSearch, EventsDeclaredAndRemovedAtRunTime)
{
    // open is bound to system event 5 and gets slot 0; calc is a function in slot 1. Both are
    // there before any event is declared at run time.
    qwt::give_protos(s(), g(), base, {{"open", {}, 0, true, 0, 0, 0xFFFF, 5}, {"calc", {}}});
    const unsigned long handle = (static_cast<unsigned long>(base) << 16) | qwt::kTestGroupId;
    OB_TYPES_EVENT_ROWS rows = {};
    // A name table that knows one event, clicked with id 7. It compares exactly, so the name given
    // as Clicked has to arrive here in lower case.
    rows.sys_event_search = [](const char* name) -> long { return std::string(name) == "clicked" ? 7 : -1; };
    // The exchange returns the previous table, which is put back at the end. The table is not tied
    // to the session, so it would otherwise stay in place for later tests.
    const OB_TYPES_EVENT_ROWS saved = ob_exchange_types_event_rows(rows);

    // The three arrays run in parallel: al_x is a long by value, as_text a string by reference.
    const unsigned short by_reference[] = {0, 1};
    const char* const types[] = {"long", "string"};
    const char* const names[] = {"al_x", "as_text"};
    const unsigned short clicked =
        ob_new_event(s(), handle, "Clicked", nullptr, 0, 2, by_reference, types, names, nullptr, 0);
    ASSERT_NE(clicked, 0xFFFF);
    EXPECT_EQ(ob_get_event_id_from_token(s(), handle, 7), clicked) << "bound to the system event of its name";
    // Reads the new event back through the class's prototypes, where its name has the + and lower
    // case of any other event.
    OB_GROUP* where = g();
    unsigned short id = base;
    OB_PROTO_ROW* row = ob_get_prototype(s(), &where, &id, clicked);
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(ob_proto_is_event(*row->proto));
    EXPECT_STREQ(ob_proto_name(where, *row->proto), "+clicked");
    ASSERT_EQ(ob_proto_arg_count(*row->proto), 2u);
    const OB_PROTO_ARG* a = ob_proto_args(where, *row->proto);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a[0].type, 2);  // long
    EXPECT_EQ(ob_arg_pass_mode(a[0]), static_cast<unsigned>(OB_PASS_VALUE));
    EXPECT_EQ(a[1].type, 6);  // string
    EXPECT_EQ(ob_arg_pass_mode(a[1]), static_cast<unsigned>(OB_PASS_REFERENCE));

    // The table answers -1 for this name, so the event gets a slot but no system event.
    const unsigned short custom = ob_new_event(s(), handle, "ue_custom", "", 0, 0, nullptr, nullptr, nullptr, nullptr, 0);
    ASSERT_NE(custom, 0xFFFF);
    EXPECT_NE(custom, clicked);
    EXPECT_EQ(ob_get_routine_type(s(), handle, custom), 1) << "an event without a system event";
    const char* const unknown[] = {"w_nowhere"};
    EXPECT_EQ(ob_new_event(s(), handle, "ue_bad", nullptr, 0, 1, nullptr, unknown, nullptr, nullptr, 0), 0xFFFF)
        << "a type that does not resolve";

    // Only an existing event can be deleted: calc is refused, ue_custom goes once, and the second
    // try finds nothing.
    EXPECT_EQ(ob_delete_event(s(), handle, vid_of(base, 1)), 0) << "a function, not an event";
    EXPECT_EQ(ob_delete_event(s(), handle, custom), 1);
    EXPECT_EQ(ob_delete_event(s(), handle, custom), 0) << "gone";
    EXPECT_EQ(ob_get_event_id_from_token(s(), handle, 7), clicked) << "the others stay";
    // The event declared with the class keeps its slot as well.
    EXPECT_EQ(ob_get_event_id_from_token(s(), handle, 5), vid_of(base, 0));

    // An empty table has no name search, so even a plain event without parameters is refused.
    ob_exchange_types_event_rows(OB_TYPES_EVENT_ROWS{});
    EXPECT_EQ(ob_new_event(s(), handle, "ue_later", nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, 0), 0xFFFF)
        << "without the system event names";
    ob_exchange_types_event_rows(saved);
}

TEST_F(RoutineSearch, EventsOfAClass)
{
    // open has event id 5 and close 3, so the order of ids is the reverse of the order of slots.
    // calc has no event id.
    qwt::give_protos(s(), g(), base,
                     {{"open", {}, 0, true, 0, 0, 0xFFFF, 5}, {"close", {}, 0, true, 0, 0, 0xFFFF, 3}, {"calc", {}}});
    // mid has no prototypes of its own, so the queries through its handle have to find base's.
    qwt::give_protos(s(), g(), mid, {});
    OB_GROUP* where = g();
    unsigned short id = base;
    OB_CLASS_ENTRY* e = ob_get_class_entry(s(), &where, &id);
    unsigned short rid = 0xFFFF;
    unsigned long st = 9;
    // Only open gets a routine, and it is declared under its name without the +. close stays a
    // slot without a script.
    ob_rout_declare(s(), g(), e, "open", nullptr, 1, 0, 0, 0, &rid, g()->pool, 1, &st);
    ASSERT_EQ(st, 0u);
    const unsigned long base_handle = (static_cast<unsigned long>(base) << 16) | qwt::kTestGroupId;
    const unsigned long mid_handle = (static_cast<unsigned long>(mid) << 16) | qwt::kTestGroupId;

    EXPECT_EQ(ob_get_event_id_from_token(s(), mid_handle, 5), vid_of(base, 0));
    EXPECT_EQ(ob_get_event_id_from_token(s(), mid_handle, 3), vid_of(base, 1)) << "a slot without a script too";
    // 4 falls between the rows 3 and 5, so a gap is tested as well as an id beyond the end.
    EXPECT_EQ(ob_get_event_id_from_token(s(), mid_handle, 4), 0xFFFF);
    EXPECT_EQ(ob_get_event_id_from_token(s(), mid_handle, 9), 0xFFFF) << "beyond the last row";

    unsigned short slot = 0;
    // The search goes by name to the event id and also gives the slot. For a function both come
    // back as 0xFFFF.
    EXPECT_EQ(ob_get_event_token_id(s(), mid_handle, "open", &slot), 5) << "found in the ancestor's modules";
    EXPECT_EQ(slot, vid_of(base, 0));
    EXPECT_EQ(ob_get_event_token_id(s(), mid_handle, "calc", &slot), 0xFFFF) << "not an event";
    EXPECT_EQ(slot, 0xFFFF);

    EXPECT_STREQ(ob_get_routine_name(s(), base_handle, rid), "open");
    // No routine has this id, so the answer is null rather than an empty name.
    EXPECT_EQ(ob_get_routine_name(s(), base_handle, 40), nullptr);
}

}  // namespace
}  // namespace typestest

namespace typestest {
namespace {

TEST_F(RoutineSearch, DeclarationSupport)
{
    // A class declared before its ancestor gets its Super afterwards.
    const unsigned short early = declare("w_early", OB_NO_CLASS);
    const unsigned long mid_handle = (static_cast<unsigned long>(mid) << 16) | qwt::kTestGroupId;
    // The new Super is passed as a handle, group included.
    EXPECT_EQ(ob_update_class_ref(s(), g(), early, mid_handle), 1);
    long status = 0;
    // base is reached only by way of mid, so this shows that the whole chain is in place, not just
    // the direct Super.
    EXPECT_EQ(ob_is_an_ancestor(s(), g(), early, g(), base, &status), 1);
    EXPECT_EQ(ob_update_class_ref(s(), g(), early, (0x8030ul << 16) | qwt::kTestGroupId), 0) << "does not resolve";

    // An array definition becomes a constant of the group the node refers to.
    const unsigned char definition[12] = {1, 0x40, 0, 0, 1, 0, 0, 0, 10, 0, 0, 0};
    // The node starts with 0x0C00 in the bits 0x1C00; storing the definition has to change them to
    // 0x1000.
    OB_IMAGE_NODE node = {0, 0x0D00, 2};
    ob_set_arraydef(s(), g(), &node, definition);
    EXPECT_EQ(node.flags & 0x1C00, 0x1000);
    // After the call the node's data is an offset into the group's argument pool, where the 12
    // bytes lie unchanged.
    const unsigned char* stored = g()->typedefs->arg_pool->data + node.data;
    EXPECT_EQ(std::memcmp(stored, definition, sizeof definition), 0);
    // A second node in the same starting state, so that equal offsets can only come from the pool
    // finding the definition again.
    OB_IMAGE_NODE again = {0, 0x0D00, 2};
    ob_set_arraydef(s(), g(), &again, definition);
    EXPECT_EQ(again.data, node.data) << "an equal definition is stored once";
}

}  // namespace
}  // namespace typestest
