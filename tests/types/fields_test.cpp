// Fields of a class: the instance image starts with the ancestor's, constants and indirect fields
// take no slot, the listing puts ancestors' fields first, and the lookups answer image slots.
#include "tests/groups/fixture.h"

#include "objects/types/types.h"

namespace typestest {
namespace {

// Builds a two-level class pair whose fields mix ordinary, constant and indirect ones, then checks
// three views of them: the built instance image, the lookups by name and the field listing. The
// fixture declares the fields before a test builds or lists anything, and the slot numbers in all
// three views follow from that order: ii_a 0, is_b 1, il_d 2.
constexpr unsigned short kDeclared = 0x0500;  // declared, inline style
// Differs from kDeclared only in bit 0x0800.
constexpr unsigned short kApart = 0x0D00;      // declared, held apart

class Fields : public ::testing::Test {
protected:
    void SetUp() override
    {
        unsigned long st = 0;
        base = ob_type_declare_class(s(), g(), "n_base", 2, OB_SLOT_CLASS, OB_NO_CLASS, OB_NO_CLASS, 0, &st);
        // The base must exist first, since its id is passed here as the ancestor.
        child = ob_type_declare_class(s(), g(), "n_child", 2, OB_SLOT_CLASS, base, OB_NO_CLASS, 0, &st);
        field(base, "ii_a", 1, kDeclared, 0);
        field(base, "ic_limit", 2, kDeclared, 0x0004);  // a constant
        field(base, "is_b", 6, kApart, 0);
        field(base, "ix_ind", 2, kDeclared, 0x0002);    // an indirect field
        field(child, "il_d", 2, kDeclared, 0);
    }
    // The class id is taken by value because the entry lookup receives its address and may change
    // it; the caller's id stays as it was.
    void field(unsigned short cls, const char* name, unsigned short type, unsigned short flags, unsigned short decl)
    {
        OB_GROUP* where = g();
        OB_CLASS_ENTRY* e = ob_get_class_entry(s(), &where, &cls);
        ASSERT_NE(e, nullptr);
        unsigned long st = 0;
        EXPECT_NE(ob_var_declare(s(), &e->fields, name, flags, decl, type, &st), OB_NO_INDEX);
    }
    OB_CLASS_ENTRY* entry(unsigned short id)
    {
        OB_GROUP* where = g();
        return ob_get_class_entry(s(), &where, &id);
    }
    obthis* s() { return session.get(); }
    OB_GROUP* g() { return session.group(); }

    qwt::TestSession session;
    unsigned short base = 0, child = 0;
};

TEST_F(Fields, TheImageStartsWithTheAncestors)
{
    // Only the child is asked for, yet the base's image must exist afterwards too, because the
    // child's begins with a copy of its layout: two base slots plus il_d make three.
    ASSERT_EQ(ob_build_instance_image(s(), g(), child), 0);
    OB_CLASS_ENTRY* b = entry(base);
    OB_CLASS_ENTRY* c = entry(child);
    EXPECT_EQ(b->record->image_items, 2) << "built first, without the constant and the indirect field";
    ASSERT_EQ(c->record->image_items, 3);
    EXPECT_EQ(c->image[0].type, 1);
    EXPECT_EQ(c->image[1].type, 6);
    EXPECT_EQ(c->image[2].type, 2);
    // The class id goes in the high word. The answer is the address of the image entry itself, and
    // slot 3, one past the end, gives null.
    EXPECT_EQ(ob_get_field_init_value(s(), g(), static_cast<unsigned long>(child) << 16, 2),
              reinterpret_cast<OT_DATA_NODE*>(&c->image[2]));
    EXPECT_EQ(ob_get_field_init_value(s(), g(), static_cast<unsigned long>(child) << 16, 3), nullptr);

    unsigned short type = 0, flags = 0;
    // The search ignores case and covers only the class's own fields, but answers the slot in the
    // whole image: il_d is the child's only field and still gets 2.
    EXPECT_EQ(ob_type_field_search(s(), g(), child, "IL_D", &type, &flags), 2);
    EXPECT_EQ(type, 2);
    EXPECT_EQ(ob_type_field_search(s(), g(), child, "is_b", &type, &flags), 0xFFFF) << "not its own";
    EXPECT_EQ(ob_type_field_search(s(), g(), base, "ic_limit", &type, &flags), 0xFFFF) << "no slot";
    OB_GROUP* where = g();
    // A copy, because the reference call climbs to the ancestor that declares the field and writes
    // that class's id back.
    unsigned short id = child;
    EXPECT_EQ(ob_type_field_ref(s(), &where, &id, "is_b", 0, 0, &type, &flags), 1);
    EXPECT_EQ(id, base);
    EXPECT_EQ(flags, kApart);
}

TEST_F(Fields, TheListingPutsAncestorsFirst)
{
    // The status starts at 9 so that the 0 expected below must have been written by the call.
    unsigned long count = 0, status = 9;
    OB_FIELD_INFO* all = ob_get_type_field_info(s(), g(), child, &count, &status, 0);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(status, 0u);
    ASSERT_EQ(count, 5u);
    // Slot 0xFFFF marks a field without a slot, so is_b gets 1 although it is listed third. The
    // four inherited rows have flag 0x10 set, and the child's own il_d does not.
    const struct {
        const char* name;
        unsigned short slot;
        unsigned char flags;
    } expected[] = {{"ii_a", 0, 0x1C}, {"ic_limit", 0xFFFF, 0x19}, {"is_b", 1, 0x1C}, {"ix_ind", 0xFFFF, 0x1E},
                    {"il_d", 2, 0x0C}};
    for (unsigned i = 0; i < count; ++i) {
        EXPECT_STREQ(all[i].name, expected[i].name);
        EXPECT_EQ(all[i].slot, expected[i].slot) << expected[i].name;
        EXPECT_EQ(all[i].field_flags, expected[i].flags) << expected[i].name;
    }
    EXPECT_EQ(all[4].class_id, child);
    ob_free_memory(s(), all);

    // With 1 as the last argument the rows without a slot are left out, so five become three and
    // il_d moves from index 4 to index 2.
    OB_FIELD_INFO* slotted = ob_get_type_field_info(s(), g(), child, &count, &status, 1);
    ASSERT_EQ(count, 3u);
    EXPECT_STREQ(slotted[2].name, "il_d");
    ob_free_memory(s(), slotted);

    // The count still holds 3 from the listing above, so the 0 expected below shows that a failed
    // call resets it.
    EXPECT_EQ(ob_get_type_field_info(s(), g(), 0x8033, &count, &status, 0), nullptr);
    EXPECT_EQ(status, 2u) << "the class does not resolve";
    EXPECT_EQ(count, 0u);
}

}  // namespace
}  // namespace typestest
