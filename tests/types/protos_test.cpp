// Prototypes and vtables: signature texts, duplicates in the workspace, processing into a class,
// vtables built from the root down with overriding slots, the event map in ascending event ids,
// the prototype a slot answers (Local or first declaration) and deleting a prototype.
#include "tests/groups/fixture.h"

#include "objects/types/array_defs.h"
#include "objects/types/types.h"

#include <string>
#include <vector>

namespace typestest {
namespace {

enum : unsigned short { kInt = 1, kLong = 2, kString = 6 };

// Every test starts and ends with an empty prototype workspace. The usual path is proto() to put
// prototypes into it, then ob_type_process_protos to turn them into the tables of one class; a
// test that goes on to a second class clears the workspace in between, so the second class starts
// from an empty list.
class Protos : public ::testing::Test {
protected:
    void SetUp() override { ob_proto_workspace_clear(s()); }
    void TearDown() override { ob_proto_workspace_clear(s()); }

    // Returns the new class id and drops the status, so a failed declaration shows only in the
    // checks that follow. OB_NO_CLASS as super makes a root.
    unsigned short declare_class(const char* name, unsigned short super)
    {
        unsigned long st = 0;
        return ob_type_declare_class(s(), g(), name, 2, OB_SLOT_CLASS, super, OB_NO_CLASS, 0, &st);
    }
    // The lookup takes group and id by address, so it gets local copies and the caller's id stays
    // as it was.
    OB_CLASS_ENTRY* entry(unsigned short id)
    {
        OB_GROUP* where = g();
        return ob_get_class_entry(s(), &where, &id);
    }
    // One prototype into the workspace: status in *st.
    unsigned short proto(const char* name, bool event, unsigned short ret, std::vector<OB_PROTO_ARG> args = {},
                         unsigned short event_id = 0xFFFF, bool local = false, unsigned long* st = nullptr)
    {
        // 99 is no status these tests expect, so a declaration that leaves the status unwritten
        // cannot pass for success.
        unsigned long status = 99;
        // The default event id 0xFFFF binds no system event, while 0 binds the first one. An empty
        // list goes in as a null pointer with count 0.
        const unsigned short i =
            ob_type_proto_decl(s(), g(), 0, name, event, ret, OB_NO_INDEX, args.empty() ? nullptr : args.data(),
                               args.size(), 0, nullptr, nullptr, 0, 0, 0, 0, local, event_id, 0, nullptr, 0, &status);
        if (st)
            *st = status;
        return i;
    }
    // Packs the passing mode above bit 0, which says that an array definition follows: mode 1
    // without an array gives 2, mode 0 with one gives 1, mode 3 with one gives 7. The argument has
    // no name.
    static OB_PROTO_ARG arg(unsigned short type, unsigned mode = 0, unsigned long array = OB_NO_INDEX)
    {
        return {OB_NO_INDEX, array, type, static_cast<unsigned short>((mode << 1) | (array != OB_NO_INDEX ? 1 : 0))};
    }
    // Builds an array definition: a 16-bit word with the number of dimensions and 0x8000 for
    // bounded, a zero word, then lower and upper bound of each dimension. {1, 10} gives 0x8001, 0,
    // 1, 10 in 12 bytes. The copy counts 4 bytes a value, so it needs a 32-bit long.
    unsigned long bounds(std::vector<long> pairs, bool bounded = true)
    {
        std::vector<unsigned char> d(4 + pairs.size() * 4);
        const unsigned short head[2] = {static_cast<unsigned short>((bounded ? 0x8000 : 0) | (pairs.size() / 2)), 0};
        memcpy(d.data(), head, 4);
        if (!pairs.empty())
            memcpy(d.data() + 4, pairs.data(), pairs.size() * 4);
        return ob_add_const_data(s(), g()->typedefs->conpool, d.data(), 0, 1, static_cast<unsigned long>(d.size()));
    }
    // Puts the signature into a std::string before the session's buffer is given back. A null
    // result becomes "(null)", which makes the comparison fail with a readable text instead of
    // constructing a string from null.
    std::string signature(unsigned short ret, std::vector<OB_PROTO_ARG> args)
    {
        char* text = ob_build_proto_signature(s(), g(), "f", ret, args.data(), args.size());
        std::string out = text ? text : "(null)";
        qwstg_fee(s()->storage, text);
        return out;
    }
    // A class handle carries the class id in the high 16 bits and the group id in the low 16.
    unsigned long handle(unsigned short id) const { return (static_cast<unsigned long>(id) << 16) | qwt::kTestGroupId; }
    obthis* s() { return session.get(); }
    OB_GROUP* g() { return session.group(); }

    qwt::TestSession session;
};

// A signature is the return type, then for each argument an optional mode letter (R for mode 1, X
// for 3), the type and the array bounds. The routine's name "f" does not appear in it.
TEST_F(Protos, Signatures)
{
    const unsigned short cls = declare_class("n_thing", OB_NO_CLASS);
    // A lower bound of 1 is left out, so 1 to 10 is written [10]; the next line shows that any
    // other lower bound, 0 here, needs the TO form.
    EXPECT_EQ(signature(kLong, {arg(kInt), arg(kString, 1), arg(kInt, 0, bounds({1, 10}))}), "LIRSI[10]");
    EXPECT_EQ(signature(kLong, {arg(kInt), arg(kString, 1), arg(kInt, 0, bounds({0, 9}))}), "LIRSI[0TO9]");
    EXPECT_EQ(signature(0, {arg(kString, 2)}), "QV") << "a variable list is V alone";
    EXPECT_EQ(signature(0, {arg(kInt, 0, bounds({}, false))}), "QI[]");
    // Q is return type 0. The two dimensions are shortened separately: 1 to 2 becomes 2, while -5
    // to 5 keeps both bounds.
    EXPECT_EQ(signature(0, {arg(kInt, 3, bounds({1, 2, -5, 5}))}), "QXI[2,-5TO5]");
    // A class is written as C, its name and a closing dot, which keeps the name apart from
    // whatever follows it.
    EXPECT_EQ(signature(cls, {arg(cls, 1)}), "Cn_thing.RCn_thing.");
    EXPECT_EQ(signature(20, {}), "K");
}

// A prototype is known by its name and argument types. Declaring one again yields the index of the
// first with status 1; a new one yields status 0.
TEST_F(Protos, DuplicatesInTheWorkspace)
{
    unsigned long st = 0;
    const unsigned short open = proto("open", true, kLong, {}, 0, false, &st);
    EXPECT_EQ(st, 0u);
    EXPECT_EQ(proto("+open", true, kLong, {}, 0, false, &st), open);
    EXPECT_EQ(st, 1u) << "the + is added only when missing";
    const unsigned short f1 = proto("of_set", false, kInt, {arg(kInt)}, 0, false, &st);
    const unsigned short f2 = proto("OF_SET", false, kInt, {arg(kString)}, 0, false, &st);
    EXPECT_EQ(st, 0u) << "an overload";
    EXPECT_NE(f1, f2);
    // The argument types equal those of f1, so the long return type does not make a new row.
    EXPECT_EQ(proto("of_set", false, kLong, {arg(kInt)}, 0, false, &st), f1);
    EXPECT_EQ(st, 1u) << "another return type alone is a duplicate";
    // Five declarations, two of them duplicates, leave open, of_set(int) and of_set(string).
    EXPECT_EQ(ob_proto_workspace_count(s()), 3u);
}

TEST_F(Protos, VtablesFromTheRootDown)
{
    // base: of_a, of_b(int), event clicked (id 30), event open (id 10).
    const unsigned short base = declare_class("n_base", OB_NO_CLASS);
    proto("of_a", false, kInt);
    proto("of_b", false, kInt, {arg(kInt)});
    proto("clicked", true, kLong, {}, 30);
    proto("open", true, kLong, {}, 10);
    // A root class has nothing to inherit, so slots follow the order of declaration: of_a 0,
    // of_b(int) 1, clicked 2, open 3.
    ASSERT_EQ(ob_type_process_protos(s(), g(), base), 1);
    OB_CLASS_ENTRY* b = entry(base);
    ASSERT_NE(b->vtable, nullptr);
    EXPECT_EQ(b->record->protos, 4);
    EXPECT_EQ(b->record->function_protos, 2);
    EXPECT_EQ(b->record->event_protos, 2);
    EXPECT_EQ(b->record->vtable_rows, 4);
    // An ASSERT, because the lines below index the rows.
    ASSERT_EQ(b->record->event_map_rows, 2);
    // The map is sorted by event id and not by slot: open, declared last, comes first with id 10
    // and slot 3, then clicked with id 30 and slot 2.
    EXPECT_EQ(b->event_map[0].event_id, 10);
    EXPECT_EQ(b->event_map[0].vtable_id, 3);
    EXPECT_EQ(b->event_map[1].event_id, 30);

    // child overrides of_b(int) and clicked, overloads of_b(string), adds event rbuttondown (id 20).
    ob_proto_workspace_clear(s());
    // The child's prototypes are declared in another order than the base's, so a slot taken from
    // the position alone would be wrong for all four of them.
    const unsigned short child = declare_class("n_child", base);
    proto("of_b", false, kInt, {arg(kString)});
    proto("clicked", true, kLong, {}, 30);
    proto("of_b", false, kInt, {arg(kInt)});
    proto("rbuttondown", true, kLong, {}, 20);
    ASSERT_EQ(ob_type_process_protos(s(), g(), child), 1);
    OB_CLASS_ENTRY* c = entry(child);
    // Four inherited slots plus two new ones, of_b(string) and rbuttondown; the two overrides add
    // none.
    EXPECT_EQ(c->record->vtable_rows, 6);
    EXPECT_EQ(c->protos[0].vtable_id, 4) << "the overload takes a new slot";
    EXPECT_EQ(c->protos[1].vtable_id, 2) << "the override keeps its ancestor's";
    EXPECT_EQ(c->protos[2].vtable_id, 1);
    EXPECT_EQ(c->protos[3].vtable_id, 5);
    EXPECT_EQ(c->vtable[0].class_id, base) << "inherited rows name their defining class";
    EXPECT_EQ(c->vtable[1].class_id, child);
    // The row's proto is an index into the prototypes of the class named in the same row:
    // of_b(int) is the child's third, so 2.
    EXPECT_EQ(c->vtable[1].proto, 2);
    // The merged map runs 10 to slot 3, 20 to slot 5, 30 to slot 2. The new event goes between the
    // inherited ones.
    ASSERT_EQ(c->record->event_map_rows, 3);
    EXPECT_EQ(c->event_map[1].event_id, 20) << "ascending";
    EXPECT_EQ(c->event_map[1].vtable_id, 5);
    EXPECT_EQ(c->record->vtable_functions, 3);
    EXPECT_EQ(c->record->vtable_events, 3);

    EXPECT_EQ(ob_find_event_vtable_id(s(), g(), child, 20), 5);
    EXPECT_EQ(ob_find_event_vtable_id(s(), g(), child, 5), 0xFFFF) << "below the first row";
    EXPECT_EQ(ob_find_event_vtable_id(s(), g(), child, 31), 0xFFFF) << "above the last";
    // 25 lies inside the range but between the rows 20 and 30, so the search has to compare for
    // equality and not stop at a neighbour.
    EXPECT_EQ(ob_find_event_vtable_id(s(), g(), child, 25), 0xFFFF);
    // 1 stands for an event, 0 for a function and 2 for a slot beyond the table: slot 2 is
    // clicked, 4 is of_b(string), and 9 is past the six rows.
    EXPECT_EQ(ob_get_routine_type(s(), handle(child), 2), 1);
    EXPECT_EQ(ob_get_routine_type(s(), handle(child), 4), 0);
    EXPECT_EQ(ob_get_routine_type(s(), handle(child), 9), 2);

    // Not Local: the slot answers the prototype of its first declaration.
    OB_GROUP* where = g();
    unsigned short id = child;
    // The call moves group and id to the class that answers. The child overrides slot 1, yet the
    // id comes back as base.
    OB_PROTO_ROW* row = ob_get_prototype(s(), &where, &id, 1);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(id, base);
    EXPECT_EQ(row->proto, &b->protos[1]);
    where = g();
    id = child;
    // For the same slot this search stays at the overriding child. With slot 40, past the table,
    // it returns 0xFFFF and sets the id to 0xFFFF too.
    EXPECT_EQ(ob_type_vtable_module_srch(s(), &where, &id, 1), 2);
    EXPECT_EQ(id, child);
    id = child;
    EXPECT_EQ(ob_type_vtable_module_srch(s(), &where, &id, 40), 0xFFFF);
    EXPECT_EQ(id, 0xFFFF);

    unsigned long h = handle(child);
    EXPECT_EQ(ob_find_first_event(s(), &h, "clicked"), 0xFFFF) << "no module names declared";
}

TEST_F(Protos, SystemEventZeroIsAnEventAndNoneIsFFFF)
{
    // System event 0 is a real event (the first of the name table); only 0xFFFF binds none.
    const unsigned short w = declare_class("w_main", OB_NO_CLASS);
    proto("activate", true, kLong, {}, 0);
    proto("ue_custom", true, kLong);
    // Both events get a slot, but only activate gets a row in the event map, because ue_custom
    // keeps the default 0xFFFF.
    ASSERT_EQ(ob_type_process_protos(s(), g(), w), 1);
    OB_CLASS_ENTRY* e = entry(w);
    ASSERT_EQ(e->record->event_map_rows, 1);
    EXPECT_EQ(e->event_map[0].event_id, 0);
    EXPECT_EQ(ob_find_event_vtable_id(s(), g(), w, 0), e->protos[0].vtable_id);
    // ue_custom must not be found under the value that means no event.
    EXPECT_EQ(ob_find_event_vtable_id(s(), g(), w, 0xFFFF), 0xFFFF);
}

TEST_F(Protos, LocalPrototypesAnswerForThemselves)
{
    const unsigned short base = declare_class("n_base", OB_NO_CLASS);
    proto("ue_go", true, kLong);
    ASSERT_EQ(ob_type_process_protos(s(), g(), base), 1);
    ob_proto_workspace_clear(s());
    const unsigned short child = declare_class("n_child", base);
    // The last argument makes the child's ue_go Local; the 0 before it is the event id.
    proto("ue_go", true, kLong, {}, 0, true);
    ASSERT_EQ(ob_type_process_protos(s(), g(), child), 1);
    EXPECT_EQ(entry(child)->record->local_events, 1);
    EXPECT_EQ(ob_has_events(s(), handle(child)), 1);
    // The base declares ue_go as well, yet has none by this count; the class that answers 1 is the
    // one with the Local prototype.
    EXPECT_EQ(ob_has_events(s(), handle(base)), 0);
    OB_GROUP* where = g();
    unsigned short id = child;
    // Here the id stays at the child. Without Local the slot would answer with the first
    // declaration, as slot 1 does in VtablesFromTheRootDown.
    OB_PROTO_ROW* row = ob_get_prototype(s(), &where, &id, 0);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(id, child);
}

TEST_F(Protos, ProcessingLinksRoutinesAndModulesAndDeletingClosesUp)
{
    const unsigned short cls = declare_class("n_calc", OB_NO_CLASS);
    OB_CLASS_ENTRY* e = entry(cls);
    unsigned long st;
    unsigned short r0, r1;
    // Routines come first, because the prototypes are tied to the module index returned here and
    // to the routine id written to r0 and r1.
    const unsigned short m0 = ob_rout_declare(s(), g(), e, "of_one", nullptr, 0, 0, 0, 0, &r0, nullptr, 1, &st);
    const unsigned short m1 = ob_rout_declare(s(), g(), e, "clicked", nullptr, 1, 0, 1, 0, &r1, nullptr, 1, &st);
    const unsigned short p0 = proto("of_one", false, kInt);
    const unsigned short p1 = proto("clicked", true, kLong, {}, 7);
    // The third prototype is tied to no module and no routine, which is the case the script check
    // for slot 2 needs.
    EXPECT_EQ(proto("of_two", false, kInt), 2);
    // The links are set on the workspace rows by index, so this has to happen before the rows are
    // processed into the class.
    ob_update_proto_mod_id(s(), p0, m0);
    ob_update_proto_rout_id(s(), p0, r0);
    ob_update_proto_mod_id(s(), p1, m1);
    EXPECT_EQ(ob_update_proto_rout_id(s(), p1, r1), 1) << "its event bit";
    ASSERT_EQ(ob_type_process_protos(s(), g(), cls), 1);
    EXPECT_EQ(e->record->proto_mark, 0xFFFF) << "the last touched was an event";
    // Processing writes the way back: the module entry holds the index of its prototype, 1 for
    // clicked.
    EXPECT_EQ(e->modules.lookup->entries[m1].data, 1u);
    // The routine id of an event has bit 0x8000 set. It has to be masked off to index the headers,
    // while the vtable row below keeps the full id.
    EXPECT_EQ(e->routines->headers[r1 & 0x7FFF].proto, 1);
    EXPECT_EQ(e->vtable[1].routine, r1);
    EXPECT_EQ(ob_get_routid_from_vtable_id(s(), handle(cls), 1), r1);
    // The class has no ancestor, so prototype index and slot are the same number.
    EXPECT_EQ(ob_get_vtable_id_from_proto_id(s(), handle(cls), 2), 2);
    EXPECT_EQ(ob_does_event_script_exist(s(), handle(cls), 1), 1);
    EXPECT_EQ(ob_does_event_script_exist(s(), handle(cls), 2), 0) << "of_two has no routine";
    EXPECT_STREQ(ob_event_module_name(s(), g(), e, m1), "clicked");

    unsigned long h = handle(cls);
    EXPECT_EQ(ob_find_first_event(s(), &h, "clicked"), 1);
    OB_GROUP* where = g();
    unsigned short id = cls;
    long ok = 0;
    // The search answers with the module index and reports success separately in ok.
    EXPECT_EQ(ob_type_event_script_srch(s(), &where, &id, "clicked", &ok), m1);
    EXPECT_EQ(ok, 1);

    // With of_one gone, clicked moves from 1 to 0 and of_two from 2 to 1, so each stored prototype
    // index above the deleted one has to drop by one.
    ASSERT_EQ(ob_type_proto_delete(s(), g(), cls, p0), 1);
    ASSERT_EQ(e->record->protos, 2);
    EXPECT_STREQ(ob_conpool_text(g()->typedefs->conpool, e->protos[0].name), "+clicked");
    EXPECT_STREQ(ob_conpool_text(g()->typedefs->conpool, e->protos[1].name), "of_two");
    EXPECT_EQ(e->modules.lookup->entries[m1].data, 0u) << "indexes close up";
}

TEST_F(Protos, ExternalEventClassBuildsWithTheWorkspaceHidden)
{
    // The receiving class's vtable comes from its Super alone while another class's prototypes
    // wait in the workspace; they are processed afterwards as if nothing had happened.
    const unsigned short base = declare_class("n_base", OB_NO_CLASS);
    proto("of_a", false, kInt);
    ASSERT_EQ(ob_type_process_protos(s(), g(), base), 1);
    ob_proto_workspace_clear(s());
    // These two stay in the workspace while the receiver's vtable is built.
    proto("of_waiting", false, kInt);
    proto("ue_waiting", true, kLong);
    const unsigned short receiver = declare_class("n_receiver", base);
    unsigned long st = 9;
    EXPECT_EQ(ob_declare_external_event_type(s(), g(), receiver, base, &st), 0);
    EXPECT_EQ(st, 0u);
    OB_CLASS_ENTRY* r = entry(receiver);
    EXPECT_EQ(r->record->protos, 0);
    // The one row is the inherited of_a. Had the waiting prototypes been taken in, there would be
    // three.
    EXPECT_EQ(r->record->vtable_rows, 1) << "its Super's size";
    EXPECT_EQ(ob_declare_external_event_type(s(), g(), OB_NO_CLASS, base, &st), 0);

    const unsigned short other = declare_class("n_other", OB_NO_CLASS);
    // Nothing was declared since, so both prototypes found here are the ones that waited.
    ASSERT_EQ(ob_type_process_protos(s(), g(), other), 1);
    EXPECT_EQ(entry(other)->record->protos, 2) << "the workspace came back";
}

TEST_F(Protos, AClonedPrototypeOwesNothingToTheGroupItCameFrom)
{
    // Group 2 declares n_src (0x8002, behind two fillers) with of_put(string as_text,
    // int ai_list[0 to 9], ref n_src anv_src) and of_odd(n_pad2 anv). The test group names n_src
    // through an indirect slot (0x8001) and knows no n_pad2.
    constexpr unsigned short kOther = 2;
    OB_GROUP* other = ob_create_group_structure(s(), "other");
    ASSERT_NE(other, nullptr);
    // Registers the group under id 2, which the global symbol declared further down uses to reach
    // it.
    ASSERT_EQ(ob_session_loader(s())->registerGroup(s(), other, "other.qwd", "other.grp", OB_LOCK_NONE, OB_LOAD_FULL,
                                                    1, kOther),
              0);
    unsigned long st = 0;
    // The fillers give n_src the id 0x8002 here, whereas the test group knows it as 0x8001. An id
    // copied unchanged would therefore name the wrong slot.
    ob_type_declare_class(s(), other, "n_pad", 2, OB_SLOT_CLASS, OB_NO_CLASS, OB_NO_CLASS, 0, &st);
    ob_type_declare_class(s(), other, "n_pad2", 2, OB_SLOT_CLASS, OB_NO_CLASS, OB_NO_CLASS, 0, &st);
    const unsigned short src = ob_type_declare_class(s(), other, "n_src", 2, OB_SLOT_CLASS, OB_NO_CLASS, OB_NO_CLASS,
                                                     0, &st);
    ASSERT_EQ(src, 0x8002);
    OB_CONPOOL* from = other->typedefs->conpool;
    // Extra texts push the offsets of this pool apart from those of the test group's pool, so an
    // offset copied without its text would not find the right name there.
    for (const char* filler : {"filler one", "filler two", "filler three", "filler four"})
        ob_add_const_data(s(), from, filler, 0, 1, static_cast<unsigned long>(strlen(filler) + 1));
    const auto text = [&](const char* t) {
        return ob_add_const_data(s(), from, t, 0, 1, static_cast<unsigned long>(strlen(t) + 1));
    };
    const long b[2] = {0, 9};
    // The same layout as in bounds(): 0x8001 with the low byte first, a zero word, then 0 and 9.
    unsigned char d[12] = {0x01, 0x80, 0, 0};
    memcpy(d + 4, b, sizeof b);
    // Stored as an array definition and not as plain bytes; the last check of the test looks for
    // that kind of item in the target pool.
    const unsigned long bounds = ob_add_const_data(s(), from, d, OB_MAP_ARRAY_DEF, 1, sizeof d);
    // The last field is the packed flags: 0 by value, 1 for an array, 2 by reference.
    const OB_PROTO_ARG put[] = {{text("as_text"), OB_NO_INDEX, kString, 0},
                                {text("ai_list"), bounds, kInt, 1},
                                {text("anv_src"), OB_NO_INDEX, src, 2}};
    // In this group 0x8001 is n_pad2, a class the test group cannot name.
    const OB_PROTO_ARG odd[] = {{text("anv"), OB_NO_INDEX, 0x8001, 0}};
    ASSERT_EQ(ob_type_proto_decl(s(), other, src, "of_put", 0, kLong, OB_NO_INDEX, put, 3, 0, nullptr, nullptr, 0, 0,
                                 0, 0, 0, 0xFFFF, 0, nullptr, 0, &st),
              0);
    ASSERT_EQ(ob_type_proto_decl(s(), other, src, "of_odd", 0, 0, OB_NO_INDEX, odd, 1, 0, nullptr, nullptr, 0, 0, 0,
                                 0, 0, 0xFFFF, 0, nullptr, 0, &st),
              1);
    ASSERT_EQ(ob_type_process_protos(s(), other, src), 1);

    const unsigned short dst = declare_class("n_dst", OB_NO_CLASS);
    // The symbol points to group 2 and carries n_src's id 0x8002 in the high half of its value;
    // the indirect slot is then declared on it.
    const unsigned short sym = ob_add_glbsym_class(s(), g(), "n_src", 0, 0, kOther, 0, 0x80020000ul);
    ASSERT_EQ(ob_indirect_type_declare(s(), g(), "n_src", sym, &st), 0x8001);
    // n_dst is processed from an empty workspace, so any prototype it has later came from the
    // clone.
    ob_proto_workspace_clear(s());
    ASSERT_EQ(ob_type_process_protos(s(), g(), dst), 1);

    // The failing clone runs first, to show that it leaves the class without a prototype and that
    // a good one still gets index 0 afterwards.
    EXPECT_EQ(ob_type_proto_clone(s(), other, src, 1, g(), dst, &st), 0xFFFF);
    EXPECT_EQ(st, 2u) << "of_odd's n_pad2 has no name here";
    EXPECT_EQ(entry(dst)->record->protos, 0) << "the class keeps what it had";

    const unsigned short index = ob_type_proto_clone(s(), other, src, 0, g(), dst, &st);
    ASSERT_EQ(index, 0);
    EXPECT_EQ(st, 0u);
    // The source group goes before anything is checked, so names, arguments and bounds have to be
    // found in the test group's own pools.
    ob_remove_group(s(), other);

    OB_CLASS_ENTRY* e = entry(dst);
    ASSERT_EQ(e->record->protos, 1);
    const OB_PROTO& p = e->protos[index];
    const OB_TYPEDEF* t = g()->typedefs;
    EXPECT_STREQ(ob_conpool_text(t->arg_pool, p.signature), "LSI[0TO9]RCn_src.");
    ASSERT_EQ(p.flags & OB_PROTO_ARG_COUNT_MASK, 3);
    // The argument rows are read straight from the pool's bytes, so their end is checked against
    // its size first.
    ASSERT_LE(p.args + 3 * sizeof(OB_PROTO_ARG), t->arg_pool->size);
    const auto* args = reinterpret_cast<const OB_PROTO_ARG*>(t->arg_pool->data + p.args);
    EXPECT_STREQ(ob_conpool_text(t->conpool, args[0].name), "as_text");
    EXPECT_STREQ(ob_conpool_text(t->conpool, args[1].name), "ai_list");
    EXPECT_STREQ(ob_conpool_text(t->conpool, args[2].name), "anv_src");
    EXPECT_EQ(args[2].type, 0x8001) << "n_src by this group's slot";
    ASSERT_LE(args[1].array + sizeof d, t->conpool->size);
    EXPECT_EQ(memcmp(t->conpool->data + args[1].array, d, sizeof d), 0) << "the bounds 0 to 9";
    EXPECT_NE(qw::types::arraydef_at(t->conpool, args[1].array), nullptr) << "an array-definition item of the pool";
}

}  // namespace
}  // namespace typestest
