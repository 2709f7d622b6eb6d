// Enumerations: item values, sorted items, lookups by name in the group and the system type
// group, names by value, and the enumeration test of class ids.
#include "tests/groups/fixture.h"

#include "objects/types/types.h"

namespace typestest {
namespace {

// Declares enumerations through the session's three-step protocol of reset, one call per item and
// process, then reads them back through the listing and lookup calls. One helper hides the
// declaration order and another turns the returned rows into name and value pairs, so the tests
// compare whole lists. The last test instead writes a built group to a temporary library file and
// reads it in, which covers the stored form.
class Enumerations : public ::testing::Test {
protected:
    // A negative value means the item has no value of its own: the flag passed is then 0 and the
    // item gets its position. An item with an explicit negative value therefore can't be declared
    // through this helper.
    unsigned short declare_enum(OB_GROUP* g, const char* name, std::initializer_list<std::pair<const char*, long>> items)
    {
        // Starts non-zero so that the check for 0 proves the call wrote a status.
        unsigned long st = 99;
        const unsigned short id = ob_type_declare_class(session, g, name, 2, OB_SLOT_ENUM, OB_NO_CLASS, OB_NO_CLASS, 0, &st);
        EXPECT_EQ(st, 0u);
        // The session gathers the items between this reset and the process call below, so
        // declarations of two enumerations must not be interleaved.
        ob_enum_decl_reset(session);
        for (const auto& [item, value] : items)
            EXPECT_EQ(ob_enum_entry_decl(session, g, id, item, value >= 0, value), 1) << item;
        ob_enum_decl_process(session, g, id);
        return id;
    }
    std::vector<std::pair<std::string, long>> listed(unsigned short id)
    {
        unsigned long n = 0;
        OB_ENUM_INFO* rows = ob_get_type_enum_info(session, session.group(), id, &n);
        // The names are copied into strings because the rows are given back to the session's
        // storage before the return.
        std::vector<std::pair<std::string, long>> out;
        for (unsigned long i = 0; i < n; ++i)
            out.push_back({rows[i].name, rows[i].value});
        if (rows)
            qwstg_fee(session.get()->storage, rows);
        return out;
    }
    qwt::TestSession session;
};

using Items = std::vector<std::pair<std::string, long>>;

TEST_F(Enumerations, ValuesCountPositionsAndItemsListByName)
{
    const unsigned short id = declare_enum(session.group(), "e_letters", {{"c", -1}, {"b", 5}, {"a", -1}});
    // The position counts explicit items too: a is third and gets 2, neither 1 nor 6, so b = 5
    // does not restart the count.
    EXPECT_EQ(listed(id), (Items{{"a", 2}, {"b", 5}, {"c", 0}})) << "c, b = 5, a: 0, 5, 2 by position";
    const unsigned short case_id = declare_enum(session.group(), "e_case", {{"Zeta", -1}, {"alpha", -1}});
    // The order ignores case; by character code, Zeta would come before alpha.
    EXPECT_EQ(listed(case_id), (Items{{"alpha", 1}, {"Zeta", 0}}));
    EXPECT_EQ(ob_is_type_enum(session, session.group(), id), 1);
    // The mask clears the top two bits of the class id, which takes it out of the class id range.
    EXPECT_EQ(ob_is_type_enum(session, session.group(), id & 0x3FFF), 0) << "a simple type code";
    // This form takes one long with the class id in the high word and the group id in the low
    // word.
    EXPECT_EQ(ob_is_class_enum(session, (static_cast<unsigned long>(id) << 16) | qwt::kTestGroupId), 1);
}

TEST_F(Enumerations, ReferenceNameByValueAndSharedItems)
{
    const unsigned short first = declare_enum(session.group(), "e_first", {{"x", 3}, {"y", 3}});
    const unsigned short second = declare_enum(session.group(), "e_second", {{"x", 7}});
    long value = 0;
    unsigned short cls = 0, group = 0;
    // The upper-case name finds x, so the lookup ignores case. Both enumerations declare x, and
    // the answers must all come from the second: 7, its class and its group.
    ASSERT_EQ(ob_enum_reference(session, session.group(), "X", &value, &cls, &group), 1);
    EXPECT_EQ(value, 7) << "the enumeration declared last";
    EXPECT_EQ(cls, second);
    EXPECT_EQ(group, qwt::kTestGroupId);
    EXPECT_EQ(listed(first), (Items{{"x", 3}, {"y", 3}}));
    EXPECT_STREQ(ob_get_enum_name_by_value(session, session.group(), first, 3), "x") << "the one that sorts first";
    EXPECT_EQ(ob_get_enum_name_by_value(session, session.group(), first, 4), nullptr);
    EXPECT_EQ(ob_enum_reference(session, session.group(), "absent", &value, &cls, &group), 0);

    // An item of the system type group, from a group that does not declare it.
    OB_GROUP* system = ob_create_group_structure(session, "_typedef");
    ASSERT_NE(system, nullptr);
    OB_GROUP* saved = session.get()->system_group;
    session.get()->system_group = system;
    declare_enum(system, "alignment", {{"left", -1}, {"right", -1}});
    ASSERT_EQ(ob_enum_reference(session, session.group(), "right", &value, &cls, &group), 1);
    // right is the second item and has no explicit value, so its position 1 is its value.
    EXPECT_EQ(value, 1);
    EXPECT_EQ(group, system->id);
    session.get()->system_group = saved;
    ob_del_group_structure(session, system);
}

TEST_F(Enumerations, ItemsAreWrittenAndReadWithTheTable)
{
    // A builder group with an enumeration reads back with its items' names in the enumeration pool.
    qwlib::Typedef t;
    qwlib::TypeSlot colour;
    colour.name = "colour";
    colour.kind = qwlib::kSlotEnum;
    // The same id is used to ask for the items after the read.
    colour.class_id = 0x8000;
    colour.items = {{"blue", 2}, {"red", 0}};
    t.slots.push_back(colour);
    qwlib::Group model("colour");
    model.tail = qwlib::tables(qwlib::SymBlock(), t);
    qwlib::Library lib;
    lib.add("colour.grp", model.serialize());
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    // The process id in the name keeps test processes running at the same time off each other's
    // file.
    const std::string path = std::string(temp) + "qwenum_" + std::to_string(GetCurrentProcessId()) + ".qwd";
    ASSERT_TRUE(lib.write_file(path));
    unsigned long status = 99;
    OB_GROUP* g = ob_read_group_from_library(session, path.c_str(), "colour.grp", 9, &status);
    // Deleted before the checks, so a failed read leaves no file behind; the group is used
    // afterwards without it.
    DeleteFileA(path.c_str());
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(status, 0u);
    unsigned long n = 0;
    OB_ENUM_INFO* rows = ob_get_type_enum_info(session, g, 0x8000, &n);
    ASSERT_EQ(n, 2u);
    EXPECT_STREQ(rows[0].name, "blue");
    EXPECT_EQ(rows[1].value, 0);
    qwstg_fee(session.get()->storage, rows);
    ob_del_group_structure(session, g);
}

}  // namespace
}  // namespace typestest
