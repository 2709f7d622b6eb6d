// Typedef tables: builder-written groups read whole and re-written byte for byte, damaged and
// mutated tables refused with status 2, declaring types in memory, class entries and class
// resolution across system, indirect and looping slots.
#include "tests/groups/fixture.h"

#include "objects/types/types.h"
#include "tests/support/qwlib/system_types.h"
#include "tests/support/qwlib/vtable.h"

namespace typestest {
namespace {

using grouptest::GroupTest;
using qwlib::Bytes;

// A group of two classes, one enumeration and a filler slot: an application class with a field,
// an event with code and a function with arguments, and a second class inheriting from it.
qwlib::Group model_group(qwlib::Typedef* out = nullptr)
{
    // Class ids are 0x8000 plus the slot index. Going from 0x8000 to 0x8002 leaves slot 1 as the
    // filler, and the enumeration pushed last lands in slot 3, which matches its id 0x8003. In the
    // chain, arg() and code() belong to the event or function named just before them.
    qwlib::Typedef t;
    t.cls("app", 0x8000)
        .super(0x406C)
        .field("ii_count", 2)
        .field("is_name", 6)
        .event("open", 2)
        .code("SM_RETURN 0 0")
        .function("f_sum", 2)
        .arg("a", 1)
        .arg("b", 6, 2)
        .code("SM_RETURN 0 0");
    t.cls("w_child", 0x8002).super(0x8000);
    qwlib::TypeSlot colour;
    colour.name = "colour";
    colour.kind = qwlib::kSlotEnum;
    colour.class_id = 0x8003;
    colour.items = {{"red", 0}, {"green", 5}};
    t.slots.push_back(colour);
    qwlib::Group g("app");
    g.glbsyms.push_back({"app", 0xFFFF, 0, 0x8000, qwlib::kDeclClass});
    // The tail is made from the table as it is now. A later change to the table reaches the group
    // only if the tail is built again.
    g.tail = qwlib::tables(qwlib::SymBlock(), t);
    // The caller gets a copy to change and to build another tail from.
    if (out)
        *out = t;
    return g;
}

// The model group's bytes with its typedef table changed first.
template <typename Change>
Bytes changed_model(Change change)
{
    qwlib::Typedef t;
    // Only the table is wanted, the returned group is dropped. The name and global symbol below
    // repeat those of model_group, so that the change is the sole difference between the two
    // groups.
    model_group(&t);
    change(t);
    qwlib::Group g("app");
    g.glbsyms.push_back({"app", 0xFFFF, 0, 0x8000, qwlib::kDeclClass});
    g.tail = qwlib::tables(qwlib::SymBlock(), t);
    return g.serialize();
}

// These tests store built groups as entries of a library file and load them by entry name, so the
// reader works on real stored bytes. A refused group shows as a null pointer together with its
// status.
class TypedefRead : public GroupTest {};

TEST_F(TypedefRead, BuilderGroupLoadsWholeAndAsTheModelSays)
{
    std::string path = library("app.qwd", {{"app.apl", model_group().serialize()}});
    // Starting from 99 shows that the reader really sets the status, also when it reports 0.
    unsigned long status = 99;
    OB_GROUP* g = read(path, "app.apl", &status);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(status, 0u);
    ASSERT_NE(g->typedefs, nullptr);
    const OB_TYPE_DESCRIPT& d = g->typedefs->descript;
    EXPECT_EQ(d.slots_used, 4u) << "the filler counts";
    // Only the two classes have a record; the enumeration and the filler take a slot without one.
    EXPECT_EQ(d.records_used, 2u);
    EXPECT_EQ(d.slots[1].flags & OB_SLOT_PRESENT, 0);

    // Names are found whatever their case, and the result is a class id, not a slot index.
    EXPECT_EQ(ob_type_reference(session, g, "APP"), 0x8000);
    EXPECT_EQ(ob_type_reference(session, g, "W_Child"), 0x8002);
    EXPECT_EQ(ob_type_reference(session, g, "colour"), 0x8003);
    EXPECT_EQ(ob_type_reference(session, g, "absent"), OB_NO_CLASS);

    // Group and id are both input and output: resolving a class may move them to another group.
    // Here the class is the group's own, so they come back unchanged.
    OB_GROUP* where = g;
    unsigned short id = 0x8000;
    OB_CLASS_ENTRY* app = ob_get_class_entry(session, &where, &id);
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(where, g);
    EXPECT_EQ(ob_class_entry_id(app), 0x8000);
    ASSERT_NE(app->record, nullptr);
    EXPECT_EQ(app->record->super, 0x406C);
    EXPECT_EQ(app->record->nested, OB_NO_CLASS);
    EXPECT_EQ(app->record->protos, 2);
    EXPECT_EQ(app->record->event_protos, 1);
    EXPECT_EQ(app->record->function_protos, 1);
    // Only the event has a row in the event map; the function adds none, so there is one row for
    // two prototypes.
    EXPECT_EQ(app->record->event_map_rows, 1);
    ASSERT_NE(app->event_map, nullptr);
    EXPECT_EQ(app->event_map[0].event_id, 2);
    EXPECT_EQ(app->event_map[0].vtable_id, 0);

    // The prototypes and the routines they name.
    ASSERT_NE(app->proto_rows, nullptr);
    const OB_PROTO& open = *app->proto_rows[0].proto;
    // A prototype holds its name as a position in the constant pool. Events are stored with a
    // leading plus sign, which keeps an event and a function of the same name apart.
    EXPECT_STREQ(ob_conpool_text(g->typedefs->conpool, open.name), "+open");
    // Event bit and index 0 give 0x8000; the function is routine 1 without the bit. Both routines
    // sit in one list.
    EXPECT_EQ(open.routine_id, 0x8000);
    EXPECT_EQ(open.flags & OB_PROTO_EVENT, OB_PROTO_EVENT);
    const OB_PROTO& sum = app->protos[1];
    EXPECT_EQ(sum.routine_id, 0x0001);
    EXPECT_EQ(sum.flags & OB_PROTO_ARG_COUNT_MASK, 2);
    // sum.args is a byte offset into the argument pool, so it is added to the data pointer before
    // the cast to argument rows.
    const auto* args = reinterpret_cast<const OB_PROTO_ARG*>(g->typedefs->arg_pool->data + sum.args);
    EXPECT_EQ(args[1].type, 6);
    EXPECT_EQ(args[1].flags, 2);
    EXPECT_STREQ(ob_conpool_text(g->typedefs->conpool, args[1].name), "b");

    long is_event = 0;
    OB_ROUTINE_REC* r = ob_fetch_routine(app, open.routine_id, &is_event);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(is_event, 1);
    EXPECT_EQ(r->header->state, 1);
    ASSERT_NE(r->pcode, nullptr);
    // The length counts bytes: three 16-bit words make 6.
    EXPECT_EQ(r->pcode->code_length, 6) << "SM_RETURN and its two operands";
    // The class has routines 0 and 1, so index 2 finds nothing.
    EXPECT_EQ(ob_fetch_routine(app, 2, &is_event), nullptr);

    EXPECT_EQ(ob_looksym_reference(session, &app->fields, "IS_NAME"), 1);
    // The module lookup needs the plus sign for events, just as the stored names have it.
    EXPECT_EQ(ob_looksym_reference(session, &app->modules, "+open"), 0);
    EXPECT_EQ(ob_looksym_reference(session, &app->modules, "f_sum"), 1);

    where = g;
    id = 0x8003;
    OB_CLASS_ENTRY* colour = ob_get_class_entry(session, &where, &id);
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(ob_slot_kind(*colour->slot), static_cast<unsigned>(OB_SLOT_ENUM));
    // For an enumeration, word1 of the slot is the number of its items.
    ASSERT_EQ(colour->slot->word1, 2);
    EXPECT_EQ(colour->enum_items[1].value, 5);
    // Item names are in the pool of the enumeration lookup, not in the one that serves prototypes
    // and arguments.
    EXPECT_STREQ(ob_conpool_text(g->typedefs->enum_lookup.conpool, colour->enum_items[1].name), "green");
    // The entries and rows fetched above point into the group, so it goes last.
    ob_del_group_structure(session, g);
}

TEST_F(TypedefRead, LoadedGroupIsWrittenBackByteForByte)
{
    // The class tables a load builds are the system type group's rows followed by the class's own:
    // the builder numbers the vtables over the same system classes.
    qwlib::Typedef t;
    qwlib::Group model = model_group(&t);
    qwlib::assign_vtables(t, &qwlib::system_typedef());
    // The tail from model_group still has the old vtable numbers, so it is built again after
    // assign_vtables has changed the table.
    model.tail = qwlib::tables(qwlib::SymBlock(), t);
    const Bytes built = model.serialize();
    std::string from = library("from.qwd", {{"app.apl", built}});
    std::string to = folder + "to.qwd";
    ASSERT_EQ(LMI_CreateLibrary(session.get()->storage, to.c_str(), nullptr), 0);
    const char* names[] = {from.c_str()};
    // The library list holds the source alone, so the group is loaded from there and not from the
    // target.
    ob_set_liblist(session, names, 1);
    // The main class descends from the system class "application": the runtime's own type group.
    char module[MAX_PATH];
    // This call only forms a full path from the current directory and does not look for the file.
    // A missing module shows up at the open below.
    ASSERT_NE(GetFullPathNameA("qwcore.dll", MAX_PATH, module, nullptr), 0u);
    ASSERT_EQ(ob_open_typedef_group(session, module, "_typedef.grp", 0), 1);
    OB_GROUP* g = ob_loader_find_group(session, from.c_str(), "app.apl", OB_LOCK_NONE, 0);
    ASSERT_NE(g, nullptr);
    ASSERT_NE(g->typedefs, nullptr);
    EXPECT_EQ(ob_save_group_to_library(session, to.c_str(), g->id, 0, nullptr), 0);
    // Comparing all bytes also covers what the loader computed afresh, such as the vtable numbers.
    EXPECT_EQ(entry_bytes(to, "app.apl"), built);
}

TEST_F(TypedefRead, EmptyTableIsItsHeaderPoolsAndLookups)
{
    qwlib::Group model("empty");
    model.tail = qwlib::tables(qwlib::SymBlock(), qwlib::Typedef());
    std::string path = library("empty.qwd", {{"empty.grp", model.serialize()}});
    unsigned long status = 99;
    OB_GROUP* g = read(path, "empty.grp", &status);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(g->typedefs->descript.slots_used, 0u);
    // With no slots there is no array at all, so code has to look at the count before it touches
    // the pointer.
    EXPECT_EQ(g->typedefs->descript.slots, nullptr);
    OB_GROUP* where = g;
    unsigned short id = 0x8000;
    // Id 0x8000 means slot 0, which is already past the end of an empty table.
    EXPECT_EQ(ob_get_class_entry(session, &where, &id), nullptr);
    ob_del_group_structure(session, g);
}

// Damage the builder's table in ways a reader must notice: indexes past their arrays.
TEST_F(TypedefRead, BodiesWhoseIndexesLeaveTheirArraysAreRefused)
{
    const auto variant = [](auto change) { return changed_model(change); };
    // Each case changes one value of the class "app", which has two prototypes and two routines.
    // Routine 7, module 9 and prototypes 4 and 5 are thus past their arrays, vtable row 30 is past
    // the class's table, and a routine state of 2 is neither deleted (0) nor defined (1).
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"routine_of_proto.apl", variant([](qwlib::Typedef& t) { t.slots[0].body.protos[1].routine_id = 7; })},
        {"module_of_proto.apl", variant([](qwlib::Typedef& t) { t.slots[0].body.protos[0].module_id = 9; })},
        {"proto_of_routine.apl", variant([](qwlib::Typedef& t) { t.slots[0].body.routines[0].proto = 4; })},
        {"event_map_vtable.apl", variant([](qwlib::Typedef& t) { t.slots[0].body.event_map[0].second = 30; })},
        {"patch_proto.apl", variant([](qwlib::Typedef& t) { t.slots[0].body.patches.push_back({0, 5, 0}); })},
        {"routine_state.apl", variant([](qwlib::Typedef& t) { t.slots[0].body.routines[1].state = 2; })},
    };
    // All variants share one library, but each is read by its own name, so one refusal does not
    // hide the next.
    std::vector<std::pair<std::string, Bytes>> entries;
    for (const auto& c : cases)
        entries.push_back({c.name, c.bytes});
    std::string path = library("bad.qwd", entries);
    for (const auto& c : cases) {
        unsigned long status = 99;
        EXPECT_EQ(read(path, c.name, &status), nullptr) << c.name;
        EXPECT_EQ(status, static_cast<unsigned long>(OB_IO_BAD_TABLE)) << c.name;
    }
}

// Every byte of the tables behind the pool set to 0xFF in turn, and every cut: a group either
// loads or fails with status 2, and never faults.
TEST_F(TypedefRead, MutatedTablesLoadOrFailWithStatusTwo)
{
    qwlib::Group model = model_group();
    const Bytes good = model.serialize();
    // The tail is the last part of the stored group, so its start is the full size less its own
    // size.
    const size_t tail_at = good.size() - model.tail.size();
    std::vector<std::pair<std::string, Bytes>> entries;
    // The loop takes every third byte from the start of the tail, which bounds the number of
    // entries. A byte that was 0xFF already gives the unchanged group, which may rightly load.
    for (size_t at = tail_at; at < good.size(); at += 3) {
        Bytes b = good;
        b[at] = 0xFF;
        // The entry name holds the offset, so a failure message tells which byte was changed.
        entries.push_back({"m" + std::to_string(at) + ".apl", b});
    }
    // Here n is the length that is kept: at least one byte of the tail, and never the whole group.
    for (size_t n = tail_at + 1; n < good.size(); n += 7)
        entries.push_back({"c" + std::to_string(n) + ".apl", Bytes(good.begin(), good.begin() + n)});
    std::string path = library("mutated.qwd", entries);
    size_t loaded = 0;
    for (const auto& [name, bytes] : entries) {
        unsigned long status = 99;
        OB_GROUP* g = read(path, name, &status);
        if (g) {
            ++loaded;
            EXPECT_EQ(status, 0u) << name;
            // Each loaded group is freed at once, so the many entries do not pile up in the
            // session.
            ob_del_group_structure(session, g);
        } else {
            EXPECT_EQ(status, static_cast<unsigned long>(OB_IO_BAD_TABLE)) << name;
        }
    }
    // A reader that accepted every entry would pass the checks in the loop; this one asks for at
    // least one refusal.
    EXPECT_LT(loaded, entries.size()) << "most damage is noticed";
}

// The p-code of the event "open" replaced by hand-made blocks: code that would jump into an
// operand, leave the block, read a local the routine does not have or a constant beyond its pool
// (the routine's 8-byte seed, or with bit 31 the group's 12 bytes: the seed and "app"), overrun
// the stack depth it states or hold an opcode compiled code never contains is refused with
// status 2.
TEST_F(TypedefRead, RoutinesWhoseCodeTheEngineCannotTrustAreRefused)
{
    using Code = std::vector<uint16_t>;
    const auto variant = [](const Code& code, uint16_t depth) {
        return changed_model([&](qwlib::Typedef& t) {
            // Routine 0 is the event "open"; the rest of the model stays intact, so a refusal can
            // only come from this code.
            qwlib::Routine& r = t.slots[0].body.routines[0];
            r.code = code;
            // One line entry at offset 0 suits code of any length, so the line table is never the
            // reason for a refusal.
            r.lines = {{1, 0}};
            r.stack_depth = depth;
        });
    };
    // SM_JUMP 3, SM_RETURN 0, SM_PUSH_LOCAL_VAR 27, SM_PUSH_CONST_LONG 49, SM_DIV_LONG 103,
    // SM_PUSH_CONST_DOUBLE 53, SM_PUSH_CONST_STRING 56, SM_CREATE 42.
    const struct {
        const char* name;
        // Code is given in 16-bit words, but jump targets count bytes. In {3, 4, 0, 0, 0} the jump
        // takes bytes 0 to 3 and target 4 is the return behind it. Target 10 is the end of the
        // five words and still allowed; 2 is the jump's own operand, 5 is odd and 40 lies outside.
        Code code;
        // The depth is what the routine claims to need. Two pushes in a row need 2, so a stated 1
        // is refused. The division case states the 2 it needs, which leaves its opcode as the only
        // cause.
        uint16_t depth;
        // Pool operands are two words, low word first, so {8, 0x8000} is offset 8 with bit 31 set,
        // the group's pool. A double at 0 fills the 8 bytes of the routine's pool, while one at 4
        // would end at 12. "app" with its closing zero takes bytes 8 to 11, so 12 is past the end,
        // and a creation record at 10 has only 2 bytes left.
        bool loads;
    } cases[] = {
        {"jump_over.apl", {3, 4, 0, 0, 0}, 0, true},
        {"jump_to_end.apl", {3, 10, 0, 0, 0}, 0, true},
        {"push_and_return.apl", {49, 2, 0, 0, 1, 0}, 1, true},
        {"jump_into_operand.apl", {3, 2, 0, 0, 0}, 0, false},
        {"jump_odd.apl", {3, 5, 0, 0, 0}, 0, false},
        {"jump_beyond.apl", {3, 40, 0, 0, 0}, 0, false},
        {"local_beyond.apl", {27, 5, 0, 1, 0}, 1, false},
        {"stack_understated.apl", {49, 2, 0, 49, 3, 0, 0, 1, 0}, 1, false},
        {"integer_division.apl", {49, 2, 0, 49, 3, 0, 103, 0, 1, 0}, 2, false},
        {"opcode_beyond_table.apl", {600, 0, 0, 0}, 0, false},
        {"operand_cut.apl", {0, 0, 0, 49, 2}, 1, false},
        {"double_in_routine_pool.apl", {53, 0, 0, 0, 1, 0}, 1, true},
        {"double_past_routine_pool.apl", {53, 4, 0, 0, 1, 0}, 1, false},
        {"text_in_group_pool.apl", {56, 8, 0x8000, 0, 1, 0}, 1, true},
        {"text_past_group_pool.apl", {56, 12, 0x8000, 0, 1, 0}, 1, false},
        {"creation_record_cut.apl", {42, 10, 0x8000, 0, 1, 0}, 1, false},
    };
    std::vector<std::pair<std::string, Bytes>> entries;
    for (const auto& c : cases)
        entries.push_back({c.name, variant(c.code, c.depth)});
    std::string path = library("code.qwd", entries);
    for (const auto& c : cases) {
        unsigned long status = 99;
        OB_GROUP* g = read(path, c.name, &status);
        EXPECT_EQ(g != nullptr, c.loads) << c.name;
        EXPECT_EQ(status, c.loads ? 0u : static_cast<unsigned long>(OB_IO_BAD_TABLE)) << c.name;
        // Cases that are meant to fail leave no group to delete.
        if (g)
            ob_del_group_structure(session, g);
    }
}

// ---- declaring types in memory ----

class TypeDeclare : public ::testing::Test {
protected:
    // Declares a type in the given group, or in the session's own when none is given. It also
    // checks on each call that status and id agree: 1 goes with OB_NO_CLASS, 0 with a real id.
    unsigned short declare(const char* name, unsigned short super = OB_NO_CLASS, long autoinst = 0,
                           unsigned long kind = OB_SLOT_CLASS, OB_GROUP* in = nullptr)
    {
        unsigned long status = 99;
        unsigned short id = ob_type_declare_class(session, in ? in : session.group(), name, 2, kind, super,
                                                  OB_NO_CLASS, autoinst, &status);
        EXPECT_EQ(status, id == OB_NO_CLASS ? 1u : 0u) << name;
        return id;
    }
    // The lookup may rewrite group and id, so it works on local copies and the caller's values
    // stay as they were. Null means that the id does not lead to a class entry.
    OB_CLASS_ENTRY* entry(unsigned short id, OB_GROUP* in = nullptr)
    {
        OB_GROUP* g = in ? in : session.group();
        return ob_get_class_entry(session, &g, &id);
    }
    qwt::TestSession session;
};

TEST_F(TypeDeclare, ClassesGetSlotsEntriesAndTheirAncestorsAutoinstantiation)
{
    const unsigned short base = declare("n_base", OB_NO_CLASS, 1);
    // The child asks for no autoinstantiation itself. The flag comes from its Super, which is why
    // the Super has to be declared first.
    const unsigned short child = declare("n_child", base);
    const unsigned short plain = declare("n_plain");
    EXPECT_EQ(base, 0x8000);
    EXPECT_EQ(child, 0x8001);
    EXPECT_EQ(plain, 0x8002);
    ASSERT_NE(entry(child), nullptr);
    EXPECT_EQ(entry(child)->record->super, base);
    EXPECT_TRUE(entry(child)->slot->flags & OB_SLOT_AUTOINSTANTIATE) << "taken from the Super";
    EXPECT_FALSE(entry(plain)->slot->flags & OB_SLOT_AUTOINSTANTIATE);
    EXPECT_EQ(entry(plain)->record->proto_mark, 0xFFFF);

    // Declared again: same slot and entry, new Super.
    OB_CLASS_ENTRY* before = entry(plain);
    // The name matches in spite of its case, so no fourth slot is made and pointers to the entry
    // stay valid.
    EXPECT_EQ(declare("N_PLAIN", base), plain);
    EXPECT_EQ(entry(plain), before);
    EXPECT_EQ(entry(plain)->record->super, base);

    // The lookup entry carries the marks of a declared type.
    const OB_LOOKUP_ENTRY& e = session.group()->typedefs->slot_lookup.lookup->entries[2];
    EXPECT_EQ(e.flags, OB_TYPE_ENTRY_FLAGS);
    EXPECT_EQ(e.type, 0);
    // The lookup stores the slot index 2, not the class id 0x8002.
    EXPECT_EQ(e.data, 2u);
}

TEST_F(TypeDeclare, SlotArraysGrowAndKeepTheirEntriesPointed)
{
    char name[16];
    for (int i = 0; i < 25; ++i) {
        sprintf(name, "c%d", i);
        ASSERT_EQ(declare(name), 0x8000 + i);
    }
    const OB_TYPE_DESCRIPT& d = session.group()->typedefs->descript;
    // Capacity goes 10, 20, 30: the 21st class brings the last growth, and 25 slots are then in
    // use.
    EXPECT_EQ(d.slot_capacity, 30) << "growth step 10";
    // Growing can move the slot and record arrays, so the pointers in each entry have to be set
    // anew. Slot i and record i match here only because all the slots are classes; a filler or an
    // enumeration would shift the records.
    for (int i = 0; i < 25; ++i) {
        OB_CLASS_ENTRY* e = entry(static_cast<unsigned short>(0x8000 + i));
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->slot, &d.slots[i]);
        EXPECT_EQ(e->record, &d.records[i]);
    }
}

TEST_F(TypeDeclare, IndirectReferenceHasNoEntryUntilDeclaredHere)
{
    OB_GROUP* g = session.group();
    // OB_NO_GROUP leaves the symbol unbound: it has a name, but no class behind it yet.
    ASSERT_NE(ob_add_glbsym_class(session, g, "w_far", 0, 0, OB_NO_GROUP, 0, 0), 0xFFFF);
    unsigned long status = 99;
    const unsigned short id = ob_indirect_type_declare(session, g, "w_far", 0, &status);
    EXPECT_EQ(id, 0x8000);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(ob_indirect_type_declare(session, g, "w_far", 0, &status), id) << "the same symbol is reused";
    // The name already leads to an id, although no entry can be had for it. Code that holds an id
    // must therefore still expect a null entry.
    EXPECT_EQ(ob_type_reference(session, g, "w_far"), 0x8000);
    EXPECT_EQ(ob_is_class_indirect(session, g, id), 1);
    EXPECT_EQ(entry(id), nullptr) << "its symbol is not bound";
    EXPECT_EQ(g->typedefs->slot_lookup.lookup->entries[0].flags, OB_TYPE_ENTRY_FLAGS | OB_TYPE_REF_INDIRECT);

    // The declaration takes over the slot of the reference instead of adding one, so ids given out
    // before now lead to the real class.
    const unsigned short own = declare("w_far");
    EXPECT_EQ(own, 0x8000);
    EXPECT_EQ(ob_is_class_indirect(session, g, own), 0);
    EXPECT_NE(entry(own), nullptr);
}

TEST_F(TypeDeclare, ClassEntryIsNullForWhatDoesNotResolve)
{
    declare("only");
    OB_GROUP* none = nullptr;
    unsigned short id = 0x8000;
    EXPECT_EQ(ob_get_class_entry(session, &none, &id), nullptr);
    // Neither id has a slot: OB_NO_CLASS is the mark for no class, and 0x8005 asks for index 5 in
    // a table of one. The casts give the list a single element type.
    for (unsigned short bad : {static_cast<unsigned short>(OB_NO_CLASS), static_cast<unsigned short>(0x8005)})
        EXPECT_EQ(entry(bad), nullptr) << std::hex << bad;
    // Clearing the flag leaves the slot and its entry in the arrays, so the lookup has to test the
    // flag and not just the index.
    session.group()->typedefs->descript.slots[0].flags &= ~OB_SLOT_PRESENT;
    EXPECT_EQ(entry(0x8000), nullptr) << "a deleted slot";
}

TEST_F(TypeDeclare, ClassResolution)
{
    obthis* s = session;
    OB_GROUP* g = session.group();  // registered as group 1
    // A system type group with a present slot 0x6C.
    OB_GROUP* system = ob_create_group_structure(s, "_typedef");
    ASSERT_NE(system, nullptr);
    char name[16];
    // Counting up to and including 0x6C makes 109 slots. Id 0x406C is then the last one present
    // and 0x406D the first one missing.
    for (int i = 0; i <= 0x6C; ++i) {
        sprintf(name, "sys%d", i);
        unsigned long st;
        ob_type_declare_class(s, system, name, 1, OB_SLOT_CLASS, OB_NO_CLASS, OB_NO_CLASS, 0, &st);
    }
    OB_GROUP* saved_system = s->system_group;
    s->system_group = system;

    // A system id needs no starting group: the call fills in the system type group itself.
    OB_GROUP* where = nullptr;
    unsigned short id = 0x406C;
    EXPECT_EQ(ob_class_indirect(s, &where, &id), 1);
    EXPECT_EQ(where, system);
    id = 0x406D;
    EXPECT_EQ(ob_class_indirect(s, &where, &id), 0);
    id = OB_NO_CLASS;
    EXPECT_EQ(ob_class_indirect(s, &where, &id), 0);
    id = 6;
    // A plain type id such as 6 is no class of any group. The result 2 sets it apart from a
    // failure, and the id is left alone.
    EXPECT_EQ(ob_class_indirect(s, &where, &id), 2);
    EXPECT_EQ(id, 6);

    // G (group 1) declares four classes; H reaches G's 0x8003 through a resolved global symbol.
    for (const char* n : {"a", "b", "c", "d"})
        declare(n);
    OB_GROUP* h = ob_create_group_structure(s, "h");
    ASSERT_NE(h, nullptr);
    // The last argument has the class id in its high word: 0x80030000 stands for 0x8003, which is
    // "d", the fourth class of G.
    const unsigned short sym = ob_add_glbsym_class(s, h, "d", 0, 0, qwt::kTestGroupId, 0, 0x80030000ul);
    ASSERT_NE(sym, 0xFFFF);
    unsigned long st;
    const unsigned short remote = ob_indirect_type_declare(s, h, "d", sym, &st);
    where = h;
    id = remote;
    // The search starts at the slot in H and follows its symbol, so both group and id are
    // rewritten to the place where the class really is.
    EXPECT_EQ(ob_class_indirect(s, &where, &id), 1);
    EXPECT_EQ(where, g);
    EXPECT_EQ(id, 0x8003);

    // Two indirect slots of G that name each other: 0x8004 leads to 0x8005 and back.
    const unsigned short to5 = ob_add_glbsym_class(s, g, "l1", 0, 0, qwt::kTestGroupId, 0, 0x80050000ul);
    // Both symbols name slots that do not exist yet. The four classes fill 0x8000 to 0x8003, so
    // the next two declarations get 0x8004 and 0x8005, in that order.
    const unsigned short to4 = ob_add_glbsym_class(s, g, "l2", 0, 0, qwt::kTestGroupId, 0, 0x80040000ul);
    ASSERT_NE(to5, 0xFFFF);
    ASSERT_NE(to4, 0xFFFF);
    EXPECT_EQ(ob_indirect_type_declare(s, g, "l1", to5, &st), 0x8004);
    EXPECT_EQ(ob_indirect_type_declare(s, g, "l2", to4, &st), 0x8005);
    where = g;
    id = 0x8004;
    // The search has to end instead of going round for ever. It reports 0 and sets the id to
    // OB_NO_CLASS, so no half-followed id is left for the caller.
    EXPECT_EQ(ob_class_indirect(s, &where, &id), 0);
    EXPECT_EQ(id, OB_NO_CLASS);
    ob_del_group_structure(s, h);
    // The pointer goes back first; otherwise the session would be left with a system group that
    // has been deleted.
    s->system_group = saved_system;
    ob_del_group_structure(s, system);
}

}  // namespace
}  // namespace typestest
