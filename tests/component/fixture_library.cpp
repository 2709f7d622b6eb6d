// The component tests' class library, written with the test library builder.
#include "tests/component/fixture_library.h"

#include "tests/support/qwlib/group_model.h"
#include "tests/support/qwlib/library.h"
#include "tests/support/qwlib/system_types.h"
#include "tests/support/qwlib/vtable.h"

namespace comptest {
namespace {

// Appends the low byte first on any machine: 0x8000 goes in as 00 80 00 00.
void put32(qwlib::Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The group's property entry: the class's pairs, and those of one field (by its field index).
qwlib::Bytes property_entry(uint16_t class_id, uint32_t field)
{
    // The pool collects the texts while the body is built, and the body names a text by the number
    // that pool.text answers for it. The two need separate buffers because the pool stands first
    // in the entry but is complete only after the last list.
    qwlib::ConPool pool;
    qwlib::Bytes body;
    // Writes the number of pairs, then two 32-bit text numbers per pair, so the class's two pairs
    // take 4 + 2 * 8 = 20 bytes.
    auto list = [&](std::initializer_list<std::pair<const char*, const char*>> pairs) {
        put32(body, static_cast<uint32_t>(pairs.size()));
        for (const auto& [name, value] : pairs) {
            put32(body, pool.text(name));
            put32(body, pool.text(value));
        }
    };
    put32(body, 1);
    // The class id takes 16 bits, low byte first: 0x8000 becomes 00 80.
    body.push_back(static_cast<uint8_t>(class_id));
    body.push_back(static_cast<uint8_t>(class_id >> 8));
    list({{"tag", "one"}, {"colour", "red"}});
    put32(body, 0);  // routines
    put32(body, 1);  // fields
    put32(body, field);
    list({{"unit", "cm"}});
    // Serialised only now, since a text added to the pool after this point would be missing from
    // the entry while the body still named it.
    qwlib::Bytes b = pool.serialize();
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

}  // namespace

// Counted from the system class's layout instead of being a fixed number, so the index of il_plain
// in the p-code and the ids the tests expect move together if that layout changes.
size_t inherited_field_count() { return qwlib::class_layout(qwlib::system_typedef(), qwlib::kSysNonVisual).image.size(); }

// Builds the groups of comp and compother in memory, adds them with the application, property and
// binary entries to one library, and writes that to `path` as the last step. The answer is that of
// the write.
bool write_fixture_library(const std::string& path)
{
    using namespace qwlib;
    constexpr uint16_t kByRef = 1 << 1;
    // Pushes the first argument and returns it. The int, string, date and blob routines share
    // this; double and decimal arguments are pushed with instructions of their own.
    const char* answer = "SM_PUSH_LOCAL_VAR 0\n SM_RETURN 1 0";
    // The id by which comp's group refers to compother. of_take declares its argument with it, and
    // t.indirect below ties it to the name, so the two uses must agree.
    constexpr uint16_t kOtherRef = 0x8001;
    constexpr uint16_t kClassDefinitionObject = 16565;  // the system class every definition derives from  // the class of the other group, through global symbol 1
    // il_plain, the first field of the class's own, in the instance: after the inherited ones.
    const std::string plain = "field(il_plain " + std::to_string(inherited_field_count()) + ")";
    // The accessor routines reach il_plain by its index. of_get_twice multiplies it by 2, so 21
    // reads as 42; of_set_twice stores its argument as it comes, so setting 5 leaves 5 in il_plain
    // and reads back as 10. The read-only property names the same get routine and an empty set
    // routine.
    Typedef t;
    t.cls(kFixtureClass, 0x8000)
        .super(kSysNonVisual)
        .field("il_plain", T_LONG)
        .indirect_field(kTwiceProperty, T_LONG, "of_get_twice", "of_set_twice")
        .field("il_start", T_LONG)
        .indirect_field(kReadOnlyProperty, T_LONG, "of_get_twice", "")
        .function("of_get_twice", T_LONG)
        .code("SM_PUSH_THIS\n SM_PUSH_CONST_LONG " + plain + "\n SM_DOT 0\n SM_PUSH_CONST_LONG 2L\n SM_MULT_LONG\n"
              " SM_RETURN 1 0")
        .function("of_set_twice", T_LONG).arg("a", T_LONG)
        .code("SM_PUSH_THIS\n SM_PUSH_CONST_LONG " + plain + "\n SM_DOT_LV 1\n SM_PUSH_LOCAL_VAR 0\n SM_ASSIGN_LONG 2\n"
              " SM_PUSH_CONST_LONG 0L\n SM_RETURN 1 0")
        .function("of_long", T_LONG).arg("a", T_LONG)
        .code("SM_PUSH_LOCAL_VAR 0\n SM_PUSH_CONST_LONG 1L\n SM_ADD_LONG\n SM_RETURN 1 0")
        .function("of_int", T_INT).arg("a", T_INT).code(answer)
        .function("of_double", T_DOUBLE).arg("a", T_DOUBLE).code("SM_PUSH_LOCAL_VAR_DOUBLE 0\n SM_RETURN 1 0")
        .function("of_string", T_STRING).arg("a", T_STRING).code(answer)
        .function("of_date", T_DATE).arg("a", T_DATE).code(answer)
        .function("of_decimal", T_DEC).arg("a", T_DEC).code("SM_PUSH_LOCAL_VAR_DEC 0\n SM_RETURN 1 0")
        .function("of_blob", T_BLOB).arg("a", T_BLOB).code(answer)
        .function("of_setref", T_LONG).arg("a", T_LONG, kByRef)
        .code("SM_PUSH_LOCAL_ARGREF_RP 0\n SM_PUSH_CONST_LONG " + std::to_string(kStoredByReference) +
              "L\n SM_ASSIGN_LONG 1\n SM_PUSH_CONST_LONG 0L\n SM_RETURN 1 0")
        .function("of_fail", T_DOUBLE).arg("a", T_DOUBLE).arg("b", T_DOUBLE).local("x", T_LONG).local("y", T_STRING)
        .code("SM_PUSH_LOCAL_VAR_DOUBLE 0\n SM_PUSH_LOCAL_VAR_DOUBLE 1\n SM_DIV_DOUBLE\n SM_RETURN 1 0")
        .throws(0x8000)
        .function("of_defname", T_STRING)
        .code("SM_PUSH_THIS\n SM_DOTFUNCCALL call(18 c000 getclassdefinition) 0 0\n SM_POP_N_TIMES 1\n"
              " SM_DOTFUNCCALL call(20 c000 name) 0 0\n SM_POP_N_TIMES 1\n SM_RETURN 1 0")
        .function("of_definition", kClassDefinitionObject)
        .code("SM_PUSH_THIS\n SM_DOTFUNCCALL call(18 c000 getclassdefinition) 0 0\n SM_POP_N_TIMES 1\n SM_RETURN 1 0")
        .function("of_take", T_LONG).arg("a", kOtherRef)
        .code("SM_PUSH_CONST_LONG " + std::to_string(kTakenOther) + "L\n SM_RETURN 1 0");
    // The last argument is an index into g.glbsyms: compother must stay the second symbol pushed
    // there.
    t.indirect(kOtherClass, kOtherRef, 1);
    assign_vtables(t, &system_typedef());
    TypeSlot& comp = t.slots[0];
    // il_start, the last field, starts as a long of its own (inline, not null).
    comp.body.image.back() = {static_cast<uint16_t>(kStartValue), 0, 0x1D00, T_LONG};
    Group g(kFixtureClass);
    // Symbol 0 declares the class of this group; symbol 1 below only refers to the one declared in
    // the other group.
    g.glbsyms.push_back({kFixtureClass, 0xFFFF, 0, 0x8000, kDeclClass});
    g.glbsyms.push_back({kOtherClass, 0xFFFF, 0, 0, kRefClass});
    g.tail = tables(SymBlock(), t);

    // The class of another group, which of_take takes.
    Typedef other_types;
    // Declared in its own typedef with the id 0x8000, the same as comp has in its group: class ids
    // count within a group, which is why comp needs 0x8001 for this class.
    other_types.cls(kOtherClass, 0x8000).super(kSysNonVisual).field("il_other", T_LONG);
    assign_vtables(other_types, &system_typedef());
    Group other(kOtherClass);
    other.glbsyms.push_back({kOtherClass, 0xFFFF, 0, 0x8000, kDeclClass});
    other.tail = tables(SymBlock(), other_types);

    Library lib;
    lib.add(std::string(kFixtureClass) + ".udo", g.serialize());
    lib.add(std::string(kOtherClass) + ".udo", other.serialize());
    // With N inherited fields the image holds N + 2 values, il_plain at N and il_start at N + 1.
    // The accessor properties have no value in it, so the last index is that of il_start.
    const uint32_t start_field = static_cast<uint32_t>(comp.body.image.size() - 1);
    lib.add(std::string(kFixtureClass) + ".prp", property_entry(0x8000, start_field));
    // The same bytes as kBinaryEntryText spells in hexadecimal; change both together.
    lib.add(std::string(kFixtureClass) + ".bin", Bytes{0x00, 0x1F, 0xA0, 0xFF});
    lib.add(std::string(kFixtureApplication) + ".apl", application_group(kFixtureApplication).serialize());
    return lib.write_file(path);
}

}  // namespace comptest
