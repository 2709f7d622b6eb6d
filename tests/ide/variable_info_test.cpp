// The debugger's variable and field records: the fields of an instance with their values and of
// a class as declared, "this" and "parent", the shared and global variables of a group, and the
// locals of the running routine (global references and hidden names left out), with the
// watchpoints set on the values they describe.
#include "tests/ide/fixture.h"

#include "interpreter/interpreter.h"

#include <string>
#include <vector>

namespace idetest {
namespace {

using Fields = QueryTest;

// The record of the field of that name among `count` records, or null.
const OB_VARIABLE_INFO* named(const OB_VARIABLE_INFO* records, unsigned long count, const char* name)
{
    // The scan is linear and the match is exact in case. Records without a name are skipped, as
    // std::string cannot be built from null. The result points into the records, so it is good
    // only until they are freed.
    for (unsigned long i = 0; i < count; ++i)
        if (records[i].name && std::string(records[i].name) == name)
            return &records[i];
    return nullptr;
}

TEST_F(Fields, InstanceFieldsCarryTheirValues)
{
    OB_RTINST* user = create(kUser);
    ASSERT_NE(user, nullptr);
    unsigned long count = 0;
    OB_VARIABLE_INFO* records = ob_get_obinst_field_info(s(), user, &count, 1);
    ASSERT_NE(records, nullptr);
    const OB_VARIABLE_INFO* own = named(records, count, "il_count");
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own, &records[count - 1]) << "ancestors' fields first";
    // The slot is copied out because own points into the records, which are freed next.
    const unsigned short slot = own->index;
    ob_free_memory(s(), records);

    // Storing 42 after creation shows that the record reads the instance's current value and not
    // the declared one. The lookup below also finds il_count when asked in capitals.
    ob_set_long_field(s(), user, slot, 42);
    OB_VARIABLE_INFO* r = ob_named_field_info(s(), user, "IL_COUNT");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->index, slot);
    EXPECT_STREQ(r->typeName, "long");
    EXPECT_EQ(r->data, 42u);
    EXPECT_EQ(r->typeId, OT_TYPE_LONG);
    // For a field of an instance the owner is the instance itself; class-level records have none.
    EXPECT_EQ(r->owner, user);
    EXPECT_TRUE(r->flags & OB_VARINFO_FIELD);
    EXPECT_EQ(r->watchpoint, nullptr);
    EXPECT_EQ(ob_get_info_watchpoint(s(), r), nullptr);
    ob_free_memory(s(), r);
    EXPECT_EQ(ob_named_field_info(s(), user, "il_none"), nullptr);

    count = 9;
    // Without an instance there are no fields: the result is null and the count is still stored.
    EXPECT_EQ(ob_get_obinst_field_info(s(), nullptr, &count, 0), nullptr);
    EXPECT_EQ(count, 0u);
}

// The watch list a debug session starts with, for the records' watchpoints.
class WatchList {
public:
    // The list comes from the session's storage and pool, so the session must outlive this object.
    // Holding the list in an object also removes it when a failing ASSERT returns early.
    explicit WatchList(obthis* s) : s_(s) { s_->watchpoints = shlist_new(s->storage, s->session_pool); }
    ~WatchList()
    {
        // The pointer is cleared after the list is deleted, so that the session does not keep the
        // address of freed memory.
        shlist_delete(s_->watchpoints);
        s_->watchpoints = nullptr;
    }

private:
    // Borrowed, not owned.
    obthis* s_;
};

TEST_F(Fields, AFieldRecordCarriesTheWatchpointOnItsSlot)
{
    OB_RTINST* user = create(kUser);
    ASSERT_NE(user, nullptr);
    WatchList list(s());
    OB_VARIABLE_INFO* r = ob_named_field_info(s(), user, "il_count");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->watchpoint, nullptr) << "nobody watches it yet";
    // The record tells which slot to watch. It is freed right afterwards while the watchpoint
    // stays, and a fresh record for the same slot must find the same watchpoint.
    RT_WATCHPOINT* w = rt_create_watchpoint(s(), r, RT_WATCH_FIELD, 0, 0);
    ASSERT_NE(w, nullptr);
    ob_free_memory(s(), r);
    r = ob_named_field_info(s(), user, "il_count");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->watchpoint, w);
    EXPECT_EQ(ob_get_info_watchpoint(s(), r), w);
    ob_free_memory(s(), r);
    // The watchpoint goes before the end of the scope, where WatchList deletes the list that holds
    // it.
    rt_delete_watchpoint(s(), w);
}

// n_user declares the constant ic_max (= 12) before il_count.
class ConstantFields : public QueryTest {
protected:
    // Slot 1 is n_user. Inserting at the beginning moves il_count one place down in the
    // declarations, which must not change its slot.
    void customise(qwlib::Typedef& t) override
    {
        auto& fields = t.slots[1].body.fields.entries;
        qwlib::LookupEntry constant;
        constant.name = "ic_max";
        constant.type = qwlib::T_LONG;
        constant.decl = 0x0004;  // constant
        constant.flags = OT_FLAGS_INLINE32;
        fields.insert(fields.begin(), constant);
    }
    // The vtable mirror points every field at an image node; a constant holds its value instead.
    void finish(qwlib::Typedef& t) override { t.slots[1].body.fields.entries[0].data = 12; }
};

TEST_F(ConstantFields, AConstantHasNoSlotAndTheNextFieldKeepsItsOwn)
{
    OB_RTINST* user = create(kUser);
    ASSERT_NE(user, nullptr);
    unsigned long slotted = 0, all = 0;
    // Mode 1 leaves the constant out and mode 0 includes it, so comparing the two lists shows what
    // the constant changes.
    OB_VARIABLE_INFO* with_slots = ob_get_obinst_field_info(s(), user, &slotted, 1);
    OB_VARIABLE_INFO* every = ob_get_obinst_field_info(s(), user, &all, 0);
    ASSERT_NE(with_slots, nullptr);
    ASSERT_NE(every, nullptr);
    EXPECT_EQ(all, slotted + 1);
    EXPECT_EQ(named(with_slots, slotted, "ic_max"), nullptr) << "mode 1 lists fields with a slot only";
    const OB_VARIABLE_INFO* constant = named(every, all, "ic_max");
    ASSERT_NE(constant, nullptr);
    // 0xFFFF stands for no slot, so this index must not be used to reach into the instance.
    EXPECT_EQ(constant->index, 0xFFFF);
    EXPECT_EQ(constant->data, 12u) << "the declared value";
    EXPECT_TRUE(constant->flags & OB_VARINFO_CONSTANT);
    EXPECT_FALSE(constant->flags & OB_VARINFO_WRITABLE);
    const OB_VARIABLE_INFO* next = named(every, all, "il_count");
    ASSERT_NE(next, nullptr);
    // In the list of mode 0 the constant comes before il_count, yet the index is the same as in
    // mode 1: it is the slot and not the position in the list.
    EXPECT_EQ(next->index, named(with_slots, slotted, "il_count")->index);
    // Slots count from 0, so with slotted fields the last one is slotted - 1. A constant that used
    // up a slot would push il_count to slotted.
    EXPECT_EQ(next->index, slotted - 1) << "the last slot: the constant takes none";
    // constant and next point into every, so both lists are freed only after the last check on
    // them.
    ob_free_memory(s(), with_slots);
    ob_free_memory(s(), every);
    EXPECT_EQ(ob_named_field_info(s(), user, "ic_max"), nullptr) << "constants are never matched by name";
}

TEST_F(Fields, ClassLevelRecordsAreDeclarationsWithoutOwner)
{
    unsigned long count = 0;
    OB_VARIABLE_INFO* records = ob_get_class_field_info(s(), handle(kChild), &count);
    ASSERT_NE(records, nullptr);
    const OB_VARIABLE_INFO* inherited = named(records, count, "il_count");
    ASSERT_NE(inherited, nullptr) << "n_child inherits n_user's field";
    // Here the index is the place in the returned list, unlike an instance's record, where it is
    // the slot.
    EXPECT_EQ(inherited->index, inherited - records) << "the position in the list";
    EXPECT_EQ(inherited->owner, nullptr);
    EXPECT_EQ(inherited->enumItemName, nullptr);
    EXPECT_TRUE(inherited->flags & OB_VARINFO_FIELD);
    ob_free_memory(s(), records);

    // One id names a simple type and the other no class at all. Neither has fields, and both
    // queries must answer with null and a count of 0.
    for (unsigned short id : {static_cast<unsigned short>(OT_TYPE_LONG), static_cast<unsigned short>(OB_NO_CLASS)}) {
        count = 9;
        EXPECT_EQ(ob_get_class_field_info(s(), handle(id), &count), nullptr) << id;
        EXPECT_EQ(count, 0u) << "set to 0 also when nothing is found";
        count = 9;
        EXPECT_EQ(ob_get_instance_field_info(s(), handle(id), &count), nullptr) << id;
        EXPECT_EQ(count, 0u);
    }
}

TEST_F(Fields, ThisAndParentInAnyCase)
{
    OB_RTINST* user = create(kUser);
    ASSERT_NE(user, nullptr);
    OB_RTINST* child = nullptr;
    // The child is created with user as its parent, which is the object that "parent" must lead
    // to.
    ASSERT_EQ(ob_create_local_object(s(), group, kChild, user, &child), 0);
    EXPECT_EQ(ob_named_special_var_info(s(), "this"), nullptr) << "no current object";
    // Both names are resolved from the session's current object: "this" is that object and
    // "parent" the one it was created under.
    s()->instance = child;
    const struct {
        const char* asked;
        const char* name;
        OB_RTINST* object;
        const char* type_name;
        unsigned short type;
    } rows[] = {
        {"THIS", "this", child, "n_child", kChild},
        {"this", "this", child, "n_child", kChild},
        {"Parent", "parent", user, "n_user", kUser},
    };
    for (const auto& row : rows) {
        OB_VARIABLE_INFO* r = ob_named_special_var_info(s(), row.asked);
        ASSERT_NE(r, nullptr) << row.asked;
        // The name comes back in lower case however it was asked for.
        EXPECT_STREQ(r->name, row.name);
        EXPECT_STREQ(r->typeName, row.type_name);
        // The value of an object variable is the address of the object.
        EXPECT_EQ(r->data, reinterpret_cast<unsigned long>(row.object));
        EXPECT_EQ(r->valueFlags, 0x0D00);
        EXPECT_EQ(r->typeId, row.type);
        EXPECT_EQ(r->flags, 0x0Cu);
        EXPECT_EQ(r->owner, nullptr);
        ob_free_memory(s(), r);
    }
    EXPECT_EQ(ob_named_special_var_info(s(), "super"), nullptr);
    // The current object is cleared before it is destroyed, so that the session does not point at
    // a dead instance.
    s()->instance = nullptr;
    ob_destroy_obinst(s(), child);
}

// A group "app" with shared variables: gl_total is declared global by the group's global symbols,
// sl_count and sl_flag are shared (sl_flag with the 0x200 mark), "app" is the group's own name,
// and one name is hidden.
class Variables : public QueryTest {
protected:
    // Calls GroupTest's SetUp directly, past QueryTest's, because this fixture builds and loads a
    // library of its own and sets path and group itself.
    void SetUp() override
    {
        GroupTest::SetUp();
        qwlib::Typedef t;
        t.cls("app_root", 0x8000);
        t.cls("app", 0x8001).super(0x8000);
        qwlib::SymBlock shared;
        // Every variable is a long that holds 7 in the entry itself, so the tests differ only by
        // name and flags.
        const auto entry = [](const char* name, uint16_t flags) {
            qwlib::LookupEntry e;
            e.name = name;
            e.type = OT_TYPE_LONG;
            e.flags = flags;
            e.data = 7;
            return e;
        };
        // The order fixes the indexes the tests expect: gl_total is 0, sl_count 1, sl_flag 2,
        // "app" 3 and the hidden name 4.
        shared.entries = {entry("gl_total", OT_FLAGS_INLINE32), entry("sl_count", OT_FLAGS_INLINE32),
                          entry("sl_flag", OT_FLAGS_INLINE32 | 0x0200), entry("app", OT_FLAGS_INLINE32),
                          entry("\x01hidden", OT_FLAGS_INLINE32)};
        qwlib::Group g("app");
        g.glbsyms.push_back({"app", 0xFFFF, 0, 0x8001, qwlib::kDeclClass});
        // This symbol is what makes gl_total global: it lies in the same table as the shared
        // variables, and the others have no such variable entry.
        g.glbsyms.push_back({"gl_total", 0xFFFF, OT_TYPE_LONG, 0, qwlib::kDeclVariable});
        g.tail = qwlib::tables(shared, t);
        path = library("app.qwd", {{"app.apl", g.serialize()}});
        const char* names[] = {path.c_str()};
        // The library list and the default application are set before the group is looked up in
        // that library.
        ASSERT_EQ(ob_set_liblist(session, names, 1), 1);
        ob_set_default_appl(session, path.c_str(), "app");
        group = ob_loader_find_group(session, path.c_str(), "app.apl", OB_LOCK_NONE, 0);
        ASSERT_NE(group, nullptr);
        ASSERT_NE(ob_get_global_var_data(s(), "gl_total"), nullptr) << "the session's copy of the variables";
    }
    // Takes over the records: it collects the names, checks the access values and frees the block,
    // so the caller must not use the pointer again. Null records are fine as long as count is 0.
    std::vector<std::string> names(OB_VARIABLE_INFO* records, unsigned long count)
    {
        std::vector<std::string> out;
        for (unsigned long i = 0; i < count; ++i) {
            out.push_back(records[i].name);
            EXPECT_EQ(records[i].access, 1u) << records[i].name;
            EXPECT_EQ(records[i].readAccess, 1u);
            EXPECT_EQ(records[i].writeAccess, 1u);
        }
        if (records)
            ob_free_memory(s(), records);
        return out;
    }
};

TEST_F(Variables, SharedAndGlobalVariablesOfAGroup)
{
    using List = std::vector<std::string>;
    // Every row leaves out "app" and the hidden name. The last row selects nothing and must give
    // null with a count of 0.
    const struct {
        long shared, global;
        List expected;
    } rows[] = {
        {1, 0, {"sl_count", "sl_flag"}},
        {0, 1, {"gl_total"}},
        {1, 1, {"gl_total", "sl_count", "sl_flag"}},
        {0, 0, {}},
    };
    for (const auto& row : rows) {
        // The 9 has to be overwritten even when nothing is selected; otherwise names() would read
        // nine records from a null pointer.
        unsigned long count = 9;
        OB_VARIABLE_INFO* records = ob_get_shared_var_info(s(), group->id, row.shared, row.global, &count);
        EXPECT_EQ(names(records, count), row.expected) << row.shared << row.global;
    }

    // Asked in capitals, so the match ignores case. The index and the value 7 are those of the
    // first entry in the group's table.
    OB_VARIABLE_INFO* global = ob_named_global_var_info(s(), "GL_TOTAL");
    ASSERT_NE(global, nullptr);
    EXPECT_EQ(global->index, 0);
    EXPECT_EQ(global->data, 7u);
    EXPECT_STREQ(global->typeName, "long");
    EXPECT_EQ(global->flags, OB_VARINFO_WRITABLE | OB_VARINFO_READABLE);
    EXPECT_NE(global->owner, nullptr) << "the variables' lookup table";
    ob_free_memory(s(), global);
    EXPECT_EQ(ob_named_global_var_info(s(), "nothing"), nullptr);

    // The index 2 is the place in the whole table, counting gl_total and sl_count before it.
    OB_VARIABLE_INFO* flagged = ob_named_shared_var_info(s(), group->id, "sl_flag");
    ASSERT_NE(flagged, nullptr);
    EXPECT_EQ(flagged->index, 2);
    EXPECT_TRUE(flagged->flags & OB_VARINFO_FLAG_200);
    ob_free_memory(s(), flagged);
    EXPECT_EQ(ob_named_shared_var_info(s(), group->id, "sl_count"), nullptr) << "only variables marked 0x200";

    unsigned long count = 0;
    // Only shared variables are asked for, so gl_total is left out of the five longs and four
    // remain.
    OB_VARIABLE_INFO* longs = ob_get_shared_vars_of_class(s(), group->id, 1, 0, OT_TYPE_LONG, &count);
    ASSERT_NE(longs, nullptr);
    EXPECT_EQ(count, 4u) << "of the simple type, without the name rules: sl_count, sl_flag, app, hidden";
    ob_free_memory(s(), longs);
    count = 9;
    // Both kinds are selected, but every variable is a long, so no string is found.
    EXPECT_EQ(ob_get_shared_vars_of_class(s(), group->id, 1, 1, OT_TYPE_STRING, &count), nullptr);
    EXPECT_EQ(count, 0u);
}

TEST_F(Variables, AGlobalIsWatchedInTheSessionsCopyOfItsGroupsVariables)
{
    WatchList list(s());
    OB_VARIABLE_INFO* global = ob_named_global_var_info(s(), "gl_total");
    ASSERT_NE(global, nullptr);
    // A global is watched at the address of the session's data, the same one
    // ob_get_global_var_data returns, and not in the group's stored table.
    EXPECT_EQ(rt_watchpoint_target(s(), global), ob_get_global_var_data(s(), "gl_total"));
    EXPECT_EQ(global->watchpoint, nullptr);
    RT_WATCHPOINT* w = rt_create_watchpoint(s(), global, RT_WATCH_LOCAL, 0, 0);
    ASSERT_NE(w, nullptr);
    ob_free_memory(s(), global);
    unsigned long count = 0;
    // A list query made after the record is gone must meet the same watchpoint, since it is tied
    // to the data and not to a record. The count is asserted before records[0] is read.
    OB_VARIABLE_INFO* records = ob_get_shared_var_info(s(), group->id, 0, 1, &count);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(records[0].watchpoint, w);
    ob_free_memory(s(), records);
    rt_delete_watchpoint(s(), w);
}

TEST_F(Variables, LocalsOfTheRunningRoutine)
{
    unsigned long count = 9;
    EXPECT_EQ(ob_get_local_var_info(s(), &count), nullptr) << "no routine runs";
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(ob_named_local_var_info(s(), "li_a"), nullptr);

    // The routine is made by hand on the stack: all zero except for its table of locals, which is
    // what these queries read.
    OB_ROUTINE_INST routine = {};
    ASSERT_EQ(ob_symblock_init(s(), &routine.locals, 7, 4, 64, nullptr), 1);
    // Adds a name to the table and fills its entry through the index returned. The declared mark
    // is added here, so callers pass only the flags that differ.
    const auto declare = [&](const char* name, unsigned long data, unsigned short flags, unsigned short type) {
        unsigned long status = 0;
        const unsigned short i = ob_looksym_declare(s(), &routine.locals, name, &status);
        OB_LOOKUP_ENTRY& e = routine.locals.lookup->entries[i];
        e.data = data;
        e.flags = flags | OB_ENTRY_DECLARED;
        e.type = type;
        return i;
    };
    // The reference pack stands for an argument passed by reference and leads to this node, so the
    // node must live as long as the pack.
    OT_DATA_NODE caller = {99, OT_FLAGS_INLINE32, OT_TYPE_LONG};
    OT_REFPAK* pack = ot_build_simple_refpak(s(), &caller, OB_NO_GROUP);
    declare("li_a", 5, OT_FLAGS_INLINE32, OT_TYPE_LONG);
    declare("gl_ref", 0, OT_FLAGS_INLINE32 | 0x0040, OT_TYPE_LONG);  // a global reference
    // A hex escape runs on through every hex digit that follows. The t ends it here; a name
    // starting with a letter from a to f would be swallowed into the escape.
    declare("\x01tmp", 0, OT_FLAGS_INLINE32, OT_TYPE_LONG);
    // With 0x0080 set, data holds the address of the pack and not a value. The query has to follow
    // it to the caller's node, which gives 99.
    const unsigned short by_ref =
        declare("al_out", reinterpret_cast<unsigned long>(pack), OT_FLAGS_INLINE32 | 0x0080, OT_TYPE_LONG);
    // From here the session counts as running this routine, so the same queries that gave null
    // above now find locals.
    s()->routine_inst = &routine;

    OB_VARIABLE_INFO* records = ob_get_local_var_info(s(), &count);
    ASSERT_NE(records, nullptr);
    // Four names are declared and two are described: the global reference and the hidden name drop
    // out.
    ASSERT_EQ(count, 2u);
    EXPECT_STREQ(records[0].name, "li_a");
    EXPECT_EQ(records[0].data, 5u);
    EXPECT_EQ(records[0].owner, routine.locals.lookup);
    EXPECT_STREQ(records[1].name, "al_out");
    // The index is the entry's place in the table of locals, as declare returned it, and not the
    // position among the records.
    EXPECT_EQ(records[1].index, by_ref);
    EXPECT_EQ(records[1].data, 99u) << "the caller's variable";
    ob_free_memory(s(), records);
    OB_VARIABLE_INFO* r = ob_named_local_var_info(s(), "LI_A");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->data, 5u);
    ob_free_memory(s(), r);
    EXPECT_EQ(ob_named_local_var_info(s(), "gl_ref"), nullptr) << "a global reference is not described";

    // The routine is taken out of the session first, so that nothing can reach the pack or the
    // table while they are freed.
    s()->routine_inst = nullptr;
    ot_free_refpak(s(), pack);
    ob_symblock_free(s(), &routine.locals);
}

// n_holder (0x8004) : userobject holds an object field of n_user (the ancestor asked for below),
// two of n_child (which descends from n_user; the second declared with 0x200), a long, and a
// hidden long whose name begins with 0x01.
class ObjectFields : public QueryTest {
protected:
    enum : unsigned short { kHolder = 0x8004 };
    // The order of the fields matters: finish() addresses the three object fields as entries 0, 1
    // and 2.
    void customise(qwlib::Typedef& t) override
    {
        t.cls("n_holder", kHolder)
            .super(kUserObject)
            .field("iu_self", kUser)
            .field("iu_child", kChild)
            .field("iu_flagged", kChild)
            .field("il_n", qwlib::T_LONG)
            .field("\x01hidden", qwlib::T_LONG);
    }
    void finish(qwlib::Typedef& t) override
    {
        auto& fields = t.slots[4].body.fields.entries;
        // Replaces only the style bits of the three object fields and keeps their other flags. The
        // two longs, entries 3 and 4, stay as they were built.
        for (int i : {0, 1, 2})
            fields[i].flags = static_cast<uint16_t>((fields[i].flags & ~OT_STYLE_MASK) | OT_STYLE_FLAGS(OT_STYLE_APART));
        // Marks iu_flagged alone; this bit is what selections 1 and 2 tell apart.
        fields[2].flags |= 0x200;
    }
};

TEST_F(ObjectFields, FieldsOfClassesDescendingStrictlyFromAnAncestor)
{
    const OB_CLASS_HNDL holder = ob_make_class_hndl(group->id, kHolder);
    const struct {
        // 0 takes every matching field, 1 those with the 0x200 mark and 2 those without it.
        long selection;
        std::vector<std::string> names;
    } cases[] = {
        {0, {"iu_child", "iu_flagged"}},
        {1, {"iu_flagged"}},
        {2, {"iu_child"}},
    };
    for (const auto& c : cases) {
        unsigned short* types = nullptr;
        unsigned long count = 0;
        // Names and types come back as two parallel arrays: types[i] is the class of the field
        // names[i]. Each is a block of its own and is freed separately.
        const char** names = ob_fetch_fields_of_class(s(), holder, kUser, c.selection, &types, &count);
        std::vector<std::string> got;
        // The names are copied into strings before the array is freed, and a null result simply
        // leaves got empty.
        for (unsigned long i = 0; names && i < count; ++i) {
            got.push_back(names[i]);
            EXPECT_EQ(types[i], kChild) << names[i];
        }
        EXPECT_EQ(got, c.names) << "selection " << c.selection << ": n_user's own field is not taken";
        ob_free_memory(s(), names);
        ob_free_memory(s(), types);
    }
    unsigned short* types = nullptr;
    unsigned long count = 0;
    // This call takes no selection and finds the same two fields as selection 0.
    const char** names = ob_get_fields_of_class(s(), holder, kUser, &types, &count);
    EXPECT_EQ(count, 2u) << "every selection";
    ob_free_memory(s(), names);
    ob_free_memory(s(), types);

    count = 9;
    // A pointer that is not null and is not followed, there to show that the query clears the out
    // when it finds nothing.
    types = reinterpret_cast<unsigned short*>(1);
    // iu_child and iu_flagged are of n_child itself, and a class does not count as its own
    // descendant.
    EXPECT_EQ(ob_fetch_fields_of_class(s(), holder, kChild, 0, &types, &count), nullptr) << "nothing descends from n_child";
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(types, nullptr);
}

TEST_F(ObjectFields, EveryFieldIncludesTheHiddenOnes)
{
    OB_RTINST* h = create(kHolder);
    ASSERT_NE(h, nullptr);
    unsigned long shown = 0, all = 0;
    // Both calls use mode 0, so the one extra record in the second list is due to the hidden long
    // alone.
    OB_VARIABLE_INFO* visible = ob_get_obinst_field_info(s(), h, &shown, 0);
    OB_VARIABLE_INFO* every = ob_get_obinst_all_field_info(s(), h, &all, 0);
    ASSERT_NE(visible, nullptr);
    ASSERT_NE(every, nullptr);
    EXPECT_EQ(all, shown + 1);
    EXPECT_EQ(named(visible, shown, "\x01hidden"), nullptr);
    EXPECT_NE(named(every, all, "\x01hidden"), nullptr);
    EXPECT_NE(named(every, all, "il_n"), nullptr);
    ob_free_memory(s(), visible);
    ob_free_memory(s(), every);
}

}  // namespace
}  // namespace idetest
