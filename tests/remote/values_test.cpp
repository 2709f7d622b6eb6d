// Values of the remote-object protocol on the wire: the bytes of simple values, arrays, structures,
// object references and by-reference arguments, what reads back from them, and the failures of
// bodies that name classes the reader does not have or that end early.
#include "tests/ide/fixture.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "remote/dqw_values.h"
#include "sessions/sessions.h"

namespace {

using Bytes = std::vector<unsigned char>;
using qw::remote::WireSide;

class WireValues : public idetest::QueryTest {
protected:
    // Adds the library entry s_point, a structure with a long and a string, for the tests to send.
    // Field order matters: the helpers below reach il_x as the first user field and is_tag as the
    // one after it.
    void more_entries(std::vector<std::pair<std::string, qwlib::Bytes>>& entries) override
    {
        qwlib::Typedef p;
        p.cls("s_point", 0x8000).super(kStructureClass).field("il_x", qwlib::T_LONG).field("is_tag", qwlib::T_STRING);
        p.slots[0].autoinstantiate = true;
        // The vtables are worked out against the system classes before the typedef goes into the
        // group, because the serialised entry has to contain them.
        qwlib::assign_vtables(p, &qwlib::system_typedef());
        qwlib::Group pg("s_point");
        pg.glbsyms.push_back({"s_point", 0xFFFF, 0, 0x8000, qwlib::kDeclClass});
        pg.tail = qwlib::tables(qwlib::SymBlock(), p);
        entries.push_back({"s_point.str", pg.serialize()});
    }
    // The ancestor given to s_point, which makes its instances structures that cross by value and
    // not by reference.
    static constexpr uint16_t kStructureClass = 0x4062;

    void SetUp() override
    {
        // The base class comes first: it provides the session that everything below refers to.
        QueryTest::SetUp();
        s()->gc_time_limit = 0x7FFFFFFF;
        s()->mode = OB_MODE_RUNTIME;  // system types are found by name in a runtime session
        SMI_SERVICE_MANAGER* manager = nullptr;
        smi_get_service_manager(&manager);
        connection_ = new SMI_CONNECTION(manager);
        // The fixture's own reference, given back in TearDown.
        connection_->AddRef();
        side_.s = s();
        side_.connection = connection_;
        side_.exporter = ob_get_session_object(s());
        // This side's id. A reference read back with the same id means an object of this session;
        // one with another id belongs to the peer.
        side_.session_id = 0x51;
        // write_value and read_value add their by-reference records to the fixture's list, where
        // the tests can look at them.
        side_.refs = &refs_;
    }
    void TearDown() override
    {
        // The records hold values of the session, so they are freed while it still exists.
        qw::remote::free_records(s(), refs_);
        connection_->Release();
        QueryTest::TearDown();
    }

    // The body bytes of one value written.
    Bytes write(const OT_DATA_NODE& node, const char* declared = nullptr, long* rc = nullptr)
    {
        DataBlob* blob = shmi_CreateDataBlob();
        const long result = qw::remote::write_value(side_, blob, &node, declared);
        // A test that expects a failure passes rc and judges the result itself; for the others any
        // result but zero is a failure.
        if (rc)
            *rc = result;
        else
            EXPECT_EQ(result, 0) << std::hex << result;
        // A new blob starts with a message header. It is skipped, so the expected bytes begin with
        // the value's tag.
        Bytes out(blob->Buffer() + SHMI_HEADER_SIZE, blob->Buffer() + blob->GetSize());
        blob->Release();
        return out;
    }
    // Reads one value from body bytes; rc is the reader's answer.
    long read(const Bytes& bytes, OT_DATA_NODE* out, unsigned short* group = nullptr)
    {
        DataBlob* blob = shmi_CreateDataBlob();
        // An empty body adds nothing, and data() of an empty vector need not be a usable pointer.
        if (!bytes.empty())
            blob->AddBytes(bytes.data(), static_cast<unsigned long>(bytes.size()));
        DataIter* in = blob->GetBlobIterator();
        const long rc = qw::remote::read_value(side_, in, out, true, group);
        // The buffer is gone before the caller looks at the value, so whatever was read must have
        // been copied out of it.
        in->Release();
        blob->Release();
        return rc;
    }
    OT_DATA_NODE text(const char* t)
    {
        // The text is copied into the session's storage and the node holds its address. The
        // address has to fit into an unsigned long, here and in the other nodes built from
        // pointers.
        return {reinterpret_cast<unsigned long>(qwstg_strdup(s()->storage, t, s()->lvalue_pool)), OT_FLAGS_APART,
                OT_TYPE_STRING};
    }
    OT_DATA_NODE real(double value)
    {
        // A double does not fit into a node's data word, so it lives in a block of its own and the
        // node points at it.
        auto* block = static_cast<double*>(qwstg_alc(s()->storage, sizeof(double), s()->lvalue_pool));
        *block = value;
        return {reinterpret_cast<unsigned long>(block), OT_FLAGS_APART, OT_TYPE_DOUBLE};
    }
    // Makes an s_point with both fields set. User fields do not start at index zero, so the first
    // one's index is asked for and the second follows it.
    OB_RTINST* point(long x, const char* tag)
    {
        unsigned short group_id = 0;
        OB_RTINST* p = ob_create_obinst(s(), ob_global_reference(s(), "s_point", &group_id));
        unsigned long field = 0;
        p->getFirstUserField(&field);
        OT_DATA_NODE vx = {static_cast<unsigned long>(x), OT_FLAGS_INLINE32, OT_TYPE_LONG};
        OT_DATA_NODE vt = text(tag);
        p->setField(field, &vx);
        p->setField(field + 1, &vt);
        return p;
    }
    // The offset counts from the first user field: 0 is il_x and 1 is is_tag.
    long field_long(OB_RTINST* p, unsigned long offset)
    {
        unsigned long field = 0;
        p->getFirstUserField(&field);
        OT_DATA_NODE v = {};
        p->getField(field + offset, &v);
        return static_cast<long>(v.data);
    }
    std::string field_text(OB_RTINST* p, unsigned long offset)
    {
        unsigned long field = 0;
        p->getFirstUserField(&field);
        OT_DATA_NODE v = {};
        p->getField(field + offset, &v);
        const char* t = static_cast<const char*>(ot_get_valptr(s(), &v));
        // A field without text reads as an empty string, so that it can be compared like any
        // other.
        return t ? t : "";
    }
    unsigned long field_count(OB_RTINST* p)
    {
        unsigned long n = 0;
        p->getFieldCount(&n);
        return n;
    }

    SMI_CONNECTION* connection_ = nullptr;
    WireSide side_;
    std::vector<qw::remote::RefRecord*> refs_;
};

Bytes be32(unsigned long v)
{
    // The highest byte comes first: 0x51 becomes 00 00 00 51, whatever the order in this machine's
    // memory.
    return {static_cast<unsigned char>(v >> 24), static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 8),
            static_cast<unsigned char>(v)};
}
// The left side is taken by value and extended, so expected bodies can be put together from parts
// without changing these.
Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// The length counts the closing zero: "ab" is 00 00 00 03 'a' 'b' 00, and the empty text has
// length 1.
Bytes text_bytes(const char* t)
{
    const size_t n = strlen(t) + 1;
    return be32(static_cast<unsigned long>(n)) + Bytes(t, t + n);
}

TEST_F(WireValues, SimpleValuesAndWhatReadsBack)
{
    // A null value is its tag with the top bit set and nothing behind it: int is 0x01, so a null
    // int is the single byte 0x81.
    const unsigned short null_inline = OT_FLAGS_INLINE16 | OT_FLAG_NULL;
    struct Case {
        const char* what;
        OT_DATA_NODE node;
        Bytes bytes;
        // Kept apart from the node's type, because an objhandle is written with its own tag 0x13
        // but comes back as an unsigned long.
        unsigned short type_back;
    } cases[] = {
        {"int -2", {0xFFFE, OT_FLAGS_INLINE16, OT_TYPE_INT}, {0x01, 0xFF, 0xFE}, OT_TYPE_INT},
        {"long 1", {1, OT_FLAGS_INLINE32, OT_TYPE_LONG}, {0x02, 0, 0, 0, 1}, OT_TYPE_LONG},
        {"true", {1, OT_FLAGS_INLINE16, OT_TYPE_BOOL}, {0x07, 0x01}, OT_TYPE_BOOL},
        {"uint 65535", {0xFFFF, OT_FLAGS_INLINE16, OT_TYPE_UINT}, {0x09, 0xFF, 0xFF}, OT_TYPE_UINT},
        {"objhandle 7", {7, OT_FLAGS_INLINE32, OT_TYPE_OBJHANDLE}, {0x13, 0, 0, 0, 7}, OT_TYPE_ULONG},
        {"char A", {'A', OT_FLAGS_INLINE16, OT_TYPE_CHAR}, {0x12, 'A'}, OT_TYPE_CHAR},
        {"null int", {0, null_inline, OT_TYPE_INT}, {0x81}, OT_TYPE_INT},
        {"null string", {0, OT_FLAGS_NULL_APART, OT_TYPE_STRING}, {0x86}, OT_TYPE_STRING},
        {"null double", {0, OT_FLAGS_NULL_APART, OT_TYPE_DOUBLE}, {0x84}, OT_TYPE_DOUBLE},
        {"empty string", text(""), {0x06, 0, 0, 0, 1, 0}, OT_TYPE_STRING},
        {"string", text("ab"), {0x06, 0, 0, 0, 3, 'a', 'b', 0}, OT_TYPE_STRING},
        {"string without text", {0, OT_FLAGS_APART, OT_TYPE_STRING}, {0x06, 0xFF, 0xFF, 0xFF, 0xFF}, OT_TYPE_STRING},
        {"double 1.5", real(1.5), {0x04, 0x3F, 0xF8, 0, 0, 0, 0, 0, 0}, OT_TYPE_DOUBLE},
        {"any without value", {0, OT_FLAGS_NULL_APART, OT_TYPE_ANY}, {0x88}, OT_TYPE_ANY},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(write(c.node), c.bytes);
        OT_DATA_NODE back = {};
        unsigned short group = 0;
        // Reads the expected bytes and not the written ones, so a mistake shared by writer and
        // reader would not cancel out.
        ASSERT_EQ(read(c.bytes, &back, &group), 0);
        EXPECT_EQ(back.type, c.type_back);
        // Simple types belong to no group; compare the enumeration test, where the system group is
        // returned.
        EXPECT_EQ(group, 0xFFFF);
        EXPECT_EQ(ot_node_is_null(&back), ot_node_is_null(&c.node));
        if (ot_node_is_null(&back)) {
            EXPECT_EQ(back.data, 0u) << "a null value allocates nothing";
        } else if (c.type_back == OT_TYPE_STRING) {
            const char* got = static_cast<const char*>(ot_node_ptr(&back));
            const char* want = static_cast<const char*>(ot_node_ptr(&c.node));
            // Distinguishes a string without text, sent as length FF FF FF FF, from an empty one
            // of length 1. The former is not null, yet its pointer is.
            EXPECT_EQ(got == nullptr, want == nullptr);
            if (got && want) {
                EXPECT_STREQ(got, want);
            }
        } else if (c.type_back == OT_TYPE_DOUBLE) {
            // The one double in the table that is not null is 1.5.
            EXPECT_EQ(*static_cast<double*>(ot_node_ptr(&back)), 1.5);
        } else {
            EXPECT_EQ(back.data, c.node.data);
        }
        // Frees the text or double that the reader allocated for this case.
        qw::remote::release_value(s(), &back, true);
    }
}

TEST_F(WireValues, TypesWithoutAWireFormAreRefused)
{
    // A longlong: E01 after its tag went into the buffer.
    long rc = 0;
    auto* block = static_cast<long long*>(qwstg_alc(s()->storage, 8, s()->lvalue_pool));
    *block = 5;
    // The tag is written before the type is refused, so 0x14 remains in the body. A caller has to
    // go by the result and not by the bytes.
    EXPECT_EQ(write({reinterpret_cast<unsigned long>(block), OT_FLAGS_APART, OT_TYPE_LONGLONG}, nullptr, &rc), (Bytes{0x14}));
    EXPECT_EQ(rc, SMI_E_INTERNAL);
    EXPECT_EQ(connection_->GetErrorCode(), SMI_E_INTERNAL);
    // The reader refuses the same tags, the reserved one, and a body that ends early.
    struct Case {
        // The short bodies each promise more than they hold: a long with two of its four bytes, a
        // text of nine with one, and nothing at all. The last claims 0x10000000 elements, which
        // must be refused by comparison with the bytes left.
        Bytes bytes;
        long rc;
    } cases[] = {
        {{0x14, 0, 0, 0, 0, 0, 0, 0, 5}, SMI_E_INTERNAL},
        {{0x0F}, SMI_E_INTERNAL},
        {{0x7B}, SMI_E_INTERNAL},
        {{0x02, 0, 0}, SHMI_E_END_OF_DATA},
        {{0x06, 0, 0, 0, 9, 'a'}, SHMI_E_END_OF_DATA},
        {{}, SHMI_E_END_OF_DATA},
        // An array claiming more elements than bytes are left.
        {Bytes{0x79, 0x02, 0x2D, 0x00} + be32(0x10000000), SHMI_E_END_OF_DATA},
    };
    for (const Case& c : cases) {
        OT_DATA_NODE back = {};
        EXPECT_EQ(read(c.bytes, &back), c.rc) << std::hex << c.rc;
        // A failed read leaves nothing in the node, so the caller has nothing to release.
        EXPECT_EQ(back.data, 0u);
    }
    qwstg_fee(s()->storage, block);
}

TEST_F(WireValues, ArraysBoundedAndUnbounded)
{
    // A class handle has the type in its upper half and the group in its lower one; plain types
    // use the value for no group.
    constexpr unsigned long kInts = (static_cast<unsigned long>(OT_TYPE_INT) << 16) | OB_NO_GROUP;
    // Two rows by three columns, which makes the 6 items asked for in the next call.
    const OB_ARRAY_BOUND bounds[] = {{1, 2}, {1, 3}};
    OB_NARRAY* grid = ot_array_create_bounded(s(), 6, kInts, OT_FLAGS_INLINE16, 2, bounds);
    ASSERT_NE(grid, nullptr);
    // ot_array_index counts from zero through all dimensions, so item i holds i + 1 and the values
    // run from 1 to 6.
    for (unsigned long i = 0; i < 6; ++i)
        *ot_array_index(s(), grid, i) = {i + 1, OT_FLAGS_INLINE16, OT_TYPE_INT};
    OT_DATA_NODE grid_node = {reinterpret_cast<unsigned long>(grid), OT_FLAGS_ARRAY, OT_TYPE_INT};
    // The flags come from the array itself, high byte first, since creating it decides them.
    const Bytes flags = {static_cast<unsigned char>(grid->item_flags >> 8), static_cast<unsigned char>(grid->item_flags)};
    // In 0x81 the low bits are the element type, 1 for int, and the top bit says that dimensions
    // follow. Then come the flags, the number of dimensions in two bytes, a lower and an upper
    // bound for each, and the item count 6.
    Bytes expected = Bytes{0x79, 0x81} + flags + Bytes{0, 2} + be32(1) + be32(2) + be32(1) + be32(3) + be32(6);
    for (unsigned char i = 1; i <= 6; ++i)
        expected = expected + Bytes{0x01, 0, i};
    const Bytes bytes = write(grid_node);
    EXPECT_EQ(bytes, expected);

    OT_DATA_NODE back = {};
    ASSERT_EQ(read(bytes, &back), 0);
    ASSERT_TRUE(ot_node_is_array(&back));
    auto* a = static_cast<OB_NARRAY*>(ot_node_ptr(&back));
    EXPECT_EQ(ot_is_array_unbounded(s(), a), 0);
    ASSERT_EQ(ot_array_num_dimensions(s(), a), 2);
    EXPECT_EQ(a->bounds[1].lower, 1);
    EXPECT_EQ(a->bounds[1].upper, 3);
    ASSERT_EQ(ot_array_num_items(s(), a), 6u);
    // An inline 16-bit value occupies the lower half of data, so the rest is masked off before
    // comparing.
    EXPECT_EQ(ot_array_index(s(), a, 5)->data & 0xFFFF, 6u);
    qw::remote::release_value(s(), &back, true);

    // Three strings in an unbounded array: no dimension part.
    constexpr unsigned long kStrings = (static_cast<unsigned long>(OT_TYPE_STRING) << 16) | OB_NO_GROUP;
    // An unbounded array starts empty and grows as items beyond its end are asked for.
    OB_NARRAY* list = ot_array_create_unbounded(s(), kStrings, OT_FLAGS_APART);
    const char* words[] = {"a", "bc", ""};
    // ob_array_index takes the script's subscripts, here from 1, whereas ot_array_index counts
    // from 0. So "bc", stored under 2, is found at 1 below.
    for (unsigned long i = 0; i < 3; ++i)
        *ob_array_index(s(), list, i + 1, nullptr) = text(words[i]);
    OT_DATA_NODE list_node = {reinterpret_cast<unsigned long>(list), OT_FLAGS_ARRAY, OT_TYPE_STRING};
    const Bytes list_flags = {static_cast<unsigned char>(list->item_flags >> 8),
                              static_cast<unsigned char>(list->item_flags)};
    const Bytes list_bytes = write(list_node);
    // The type byte is a plain 0x06, without the top bit, and the item count follows the flags
    // directly. Every element still repeats its own tag.
    EXPECT_EQ(list_bytes, (Bytes{0x79, 0x06} + list_flags + be32(3) + Bytes{0x06} + text_bytes("a") + Bytes{0x06} +
                              text_bytes("bc") + Bytes{0x06} + text_bytes("")));
    ASSERT_EQ(read(list_bytes, &back), 0);
    a = static_cast<OB_NARRAY*>(ot_node_ptr(&back));
    EXPECT_NE(ot_is_array_unbounded(s(), a), 0);
    ASSERT_EQ(ot_array_num_items(s(), a), 3u);
    EXPECT_STREQ(static_cast<const char*>(ot_node_ptr(ot_array_index(s(), a, 1))), "bc");
    qw::remote::release_value(s(), &back, true);
    // These two arrays belong to the test; release_value above freed just the copies that were
    // read.
    ot_free_array(s(), &grid_node);
    ot_free_array(s(), &list_node);
}

TEST_F(WireValues, StructuresCrossByValue)
{
    OB_RTINST* p = point(12, "x");
    // The upper half of the class handle is the type, which a node stores without its group.
    const unsigned short type = static_cast<unsigned short>(ob_get_obinst_class_hndl(s(), p) >> 16);
    const Bytes bytes = write({reinterpret_cast<unsigned long>(p), OT_FLAGS_APART, type});
    // Asked from the instance, because inherited fields may count as well; the test relies on no
    // more than the two of its own.
    const unsigned long fields = field_count(p);
    ASSERT_GE(fields, 2u);
    const Bytes head = Bytes{0x7C} + text_bytes("s_point") + be32(fields);
    ASSERT_GT(bytes.size(), head.size());
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(head.size())), head);
    // il_x and is_tag are the last two fields, so the body must end with them. Whatever lies
    // between head and tail is not compared.
    const Bytes tail = Bytes{0x02, 0, 0, 0, 12, 0x06} + text_bytes("x");
    EXPECT_EQ(Bytes(bytes.end() - static_cast<long>(tail.size()), bytes.end()), tail);

    OT_DATA_NODE back = {};
    ASSERT_EQ(read(bytes, &back), 0);
    auto* copy = static_cast<OB_RTINST*>(ot_node_ptr(&back));
    ASSERT_NE(copy, nullptr);
    // By value means a second instance with equal fields, not the original.
    EXPECT_NE(copy, p);
    EXPECT_EQ(field_long(copy, 0), 12);
    EXPECT_EQ(field_text(copy, 1), "x");
    qw::remote::release_value(s(), &back, true);
    ob_destroy_obinst(s(), copy);

    // A field count that differs from the class: E12, and no instance survives.
    Bytes wrong = Bytes{0x7C} + text_bytes("s_point") + be32(fields + 1);
    // The count is one too high. The reader has to notice this from the count alone, since no
    // field follows it in the body.
    EXPECT_EQ(read(wrong, &back), static_cast<long>(0x80042066));
    EXPECT_NE(std::string(connection_->GetErrorText()).find("Found " + std::to_string(fields + 1) + ", expected " +
                                                           std::to_string(fields)),
              std::string::npos)
        << connection_->GetErrorText();
    EXPECT_EQ(back.data, 0u);
    // A class the reader does not have: E10 naming it.
    EXPECT_EQ(read(Bytes{0x7C} + text_bytes("s_nowhere") + be32(1), &back), static_cast<long>(0x80042064));
    EXPECT_NE(std::string(connection_->GetErrorText()).find("'s_nowhere'"), std::string::npos);

    // An array of structures names the class once and carries only field counts and fields.
    OB_NARRAY* points = ot_array_create_unbounded(s(), ob_get_obinst_class_hndl(s(), p), OT_FLAGS_APART);
    // The array is created with the full class handle, so every element has the class s_point.
    ASSERT_NE(points, nullptr);
    OB_RTINST* q = point(7, "y");
    ot_assign_lvalue_obinst(s(), ob_array_index(s(), points, 1, nullptr), p, 0);
    ot_assign_lvalue_obinst(s(), ob_array_index(s(), points, 2, nullptr), q, 0);
    OT_DATA_NODE points_node = {reinterpret_cast<unsigned long>(points), OT_FLAGS_ARRAY, type};
    const Bytes array_bytes = write(points_node);
    ASSERT_GE(array_bytes.size(), 2u);
    EXPECT_EQ(array_bytes[0], 0x79);
    // Here the element type is 0x7C, the tag that also starts a single structure.
    EXPECT_EQ(array_bytes[1], 0x7C);
    std::string all(array_bytes.begin(), array_bytes.end());
    // The first and the last occurrence are at the same place, so the name is not repeated for the
    // second element.
    EXPECT_EQ(all.find("s_point"), all.rfind("s_point")) << "the class name once";
    ASSERT_EQ(read(array_bytes, &back), 0);
    auto* a = static_cast<OB_NARRAY*>(ot_node_ptr(&back));
    ASSERT_EQ(ot_array_num_items(s(), a), 2u);
    // Index 1 from zero is the element stored under subscript 2, the point q with 7 and "y".
    auto* second = static_cast<OB_RTINST*>(ot_node_ptr(ot_array_index(s(), a, 1)));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(field_long(second, 0), 7);
    EXPECT_EQ(field_text(second, 1), "y");
    qw::remote::release_value(s(), &back, true);
}

TEST_F(WireValues, EnumerationsByName)
{
    constexpr unsigned short kResultEnum = 16562;  // a system enumeration
    // The name is asked from the runtime, so the expected bytes follow the system's own spelling.
    const char* name = ot_get_class_name(s(), s()->current_group, kResultEnum);
    ASSERT_NE(name, nullptr);
    const Bytes bytes = write({3, OT_FLAGS_ENUM_CONST, kResultEnum});
    // An enumeration travels as its name and a two-byte value; the type number itself is not sent,
    // as it need not be the same on the other side.
    EXPECT_EQ(bytes, (Bytes{0x7A} + text_bytes(name) + Bytes{0, 3}));
    // Read back: the system enumeration of that name (found in the system type group, since this
    // fixture's library list has none of the runtime library's type groups).
    OT_DATA_NODE back = {};
    unsigned short group = 0;
    ASSERT_EQ(read(bytes, &back, &group), 0) << connection_->GetErrorText();
    EXPECT_EQ(back.type, kResultEnum);
    EXPECT_EQ(back.data & 0xFFFF, 3u);
    EXPECT_NE(back.flags & OT_FLAG_ENUM, 0);
    // The group tells the caller where the type was found, which a type number alone does not say.
    EXPECT_EQ(group, s()->system_group_id);
    // 0xFA is 0x7A with the null bit. No name follows it, which is why the reader below can give
    // no class.
    EXPECT_EQ(write({0, OT_FLAGS_ENUM_CONST | OT_FLAG_NULL, kResultEnum}), (Bytes{0xFA}));
    ASSERT_EQ(read(Bytes{0xFA}, &back), 0);
    EXPECT_EQ(back.type, OT_NO_CLASS);
    EXPECT_TRUE(ot_node_is_null(&back));
    // An unknown name is an error that repeats the name, and not a plain number without a type.
    EXPECT_EQ(read(Bytes{0x7A} + text_bytes("nosuchenum") + Bytes{0, 1}, &back), static_cast<long>(0x80042065));
    EXPECT_NE(std::string(connection_->GetErrorText()).find("'nosuchenum'"), std::string::npos);
}

// Notes what the reader asked of record_proxy, and supplies the object to answer with; a null give
// makes it fail.
struct Made {
    unsigned long session = 0, id = 0;
    std::string actual, declared;
    OB_RTINST* give = nullptr;
};

long record_proxy(void* context, unsigned long session, unsigned long id, char* actual, char* declared, OB_RTINST** out)
{
    auto* m = static_cast<Made*>(context);
    m->session = session;
    m->id = id;
    m->actual = actual ? actual : "<none>";
    m->declared = declared ? declared : "<none>";
    QwHeap_free(actual);
    QwHeap_free(declared);
    *out = m->give;
    return m->give ? 0 : SMI_E_FAIL;
}

TEST_F(WireValues, ObjectReferencesAreExportedAndComeBackAsProxiesOrThemselves)
{
    OB_RTINST* user = create(kUser);
    ASSERT_NE(user, nullptr);
    const unsigned short type = static_cast<unsigned short>(ob_get_obinst_class_hndl(s(), user) >> 16);
    // The declared class differs from the actual one on purpose, so the two names can be told
    // apart in the body.
    const Bytes bytes = write({reinterpret_cast<unsigned long>(user), OT_FLAGS_APART, type}, "n_base");
    OB_INSTANCE_HANDLE* handle = nullptr;
    // Writing exported the object, and asking again gives the handle with the same id. The id is
    // read before the handle is released.
    ASSERT_EQ(side_.exporter->instance_handle_for(user, &handle), 0);
    const unsigned long id = static_cast<unsigned long>(handle->get_id());
    handle->Release();
    // Tag and a zero byte, then the session's id, the object's id, the actual class and the
    // declared class.
    EXPECT_EQ(bytes, (Bytes{0x7E, 0} + be32(0x51) + be32(id) + text_bytes("n_user") + text_bytes("n_base")));

    // Read by this side again: the object itself.
    OT_DATA_NODE back = {};
    ASSERT_EQ(read(bytes, &back), 0);
    // The session id in the body is this side's own, so the id leads to the original object; no
    // proxy function has been set yet.
    EXPECT_EQ(ot_node_ptr(&back), user);
    qw::remote::release_value(s(), &back, true);

    // Read by the peer: a proxy made from the ids and names (no declared class: none).
    Made made;
    made.give = create(kChild);
    side_.make_proxy = record_proxy;
    side_.proxy_context = &made;
    // From here on this side is session 0x99, so the 0x51 in the body is foreign and the reader
    // has to ask for a proxy.
    side_.session_id = 0x99;
    ASSERT_EQ(read(Bytes{0x7E, 0} + be32(0x51) + be32(8) + text_bytes("n_user") + text_bytes(""), &back), 0);
    EXPECT_EQ(made.session, 0x51u);
    EXPECT_EQ(made.id, 8u);
    EXPECT_EQ(made.actual, "n_user");
    EXPECT_EQ(made.declared, "<none>");
    EXPECT_EQ(ot_node_ptr(&back), made.give);
    qw::remote::release_value(s(), &back, true);
    // No proxy: E10 with the class name.
    made.give = nullptr;
    EXPECT_EQ(read(Bytes{0x7E, 0} + be32(0x51) + be32(8) + text_bytes("n_gone") + text_bytes(""), &back),
              static_cast<long>(0x80042064));
    EXPECT_NE(std::string(connection_->GetErrorText()).find("'n_gone'"), std::string::npos);

    // Null and undefined references.
    EXPECT_EQ(write({0, OT_FLAGS_NULL_APART, type}), (Bytes{0xFD}));
    // No null flag but no object either: the tag is 0x7D. A reference flagged null has the top bit
    // added, 0xFD.
    EXPECT_EQ(write({0, OT_FLAGS_APART, type}), (Bytes{0x7D}));
    ASSERT_EQ(read(Bytes{0xFD}, &back), 0);
    EXPECT_TRUE(ot_node_is_null(&back));
    // The tag alone names no class, so the reader gives this general type and not n_user's.
    EXPECT_EQ(back.type, 0x4060);
}

TEST_F(WireValues, ByReferenceArgumentsAreRecorded)
{
    OT_DATA_NODE variable = {5, OT_FLAGS_INLINE32, OT_TYPE_LONG};
    // The pack refers to variable itself, so a value stored through it changes this local.
    OT_REFPAK* pack = ot_build_simple_refpak(s(), &variable, OB_NO_GROUP);
    const OT_DATA_NODE by_ref = {reinterpret_cast<unsigned long>(pack), OT_FLAGS_APART | OT_PASS_BYREF, OT_TYPE_LONG};
    const Bytes bytes = write(by_ref);
    // After the tag come the declared name, empty for a simple type, two bytes of flags, and then
    // the current value in its ordinary form.
    EXPECT_EQ(bytes, (Bytes{0x78} + text_bytes("") + Bytes{0x1D, 0x00} + Bytes{0x02, 0, 0, 0, 5}));
    // The writer records the argument, so that the value in the reply can find its way back to the
    // caller's variable.
    ASSERT_EQ(refs_.size(), 1u);
    // Empties the list, so the count of one after the read belongs to the reader alone.
    qw::remote::free_records(s(), refs_);

    // The reading side gives the routine a reference to a value of its own.
    OT_DATA_NODE arg = {};
    ASSERT_EQ(read(bytes, &arg), 0);
    ASSERT_EQ(refs_.size(), 1u);
    EXPECT_TRUE(ot_node_is_byref(&arg));
    OT_DATA_NODE* target = ot_refpak_target(s(), static_cast<OT_REFPAK*>(ot_node_ptr(&arg)));
    // The reference points into the record, so the record has to live until the routine has
    // returned and its value has been sent.
    ASSERT_EQ(target, &refs_[0]->value);
    EXPECT_EQ(target->data, 5u);
    // Stands for the routine's assignment: 9 arrives in the record, from where a reply can take
    // it.
    ot_assign_ref_long(s(), static_cast<OT_REFPAK*>(ot_node_ptr(&arg)), 9, 0);
    EXPECT_EQ(refs_[0]->value.data, 9u);

    // What comes back is stored into the caller's variable.
    qw::remote::RefRecord caller;
    caller.caller = by_ref;
    OT_DATA_NODE returned = {9, OT_FLAGS_INLINE32, OT_TYPE_LONG};
    qw::remote::store_returned(s(), caller, &returned);
    // The variable was 5 and is now 9, changed through the pack and not directly.
    EXPECT_EQ(variable.data, 9u);
    ot_free_refpak(s(), pack);
}

}  // namespace

// Under the trace option DumpArgs every value written and read is a line, indented inside arrays.
TEST_F(WireValues, DumpArgsTracesEveryValue)
{
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    const std::string path = std::string(dir) + "qw_dqw_dumpargs.log";
    // An older log would otherwise spoil the comparison of the whole file.
    DeleteFileA(path.c_str());
    ASSERT_EQ(connection_->SetTraceOptions(("DumpArgs=1, Log='" + path + "'").c_str()), 0);
    constexpr unsigned long kInts = (static_cast<unsigned long>(OT_TYPE_INT) << 16) | OB_NO_GROUP;
    const OB_ARRAY_BOUND bounds[] = {{1, 2}};
    OB_NARRAY* pair = ot_array_create_bounded(s(), 2, kInts, OT_FLAGS_INLINE16, 1, bounds);
    *ot_array_index(s(), pair, 0) = {7, OT_FLAGS_INLINE16, OT_TYPE_INT};
    *ot_array_index(s(), pair, 1) = {8, OT_FLAGS_INLINE16, OT_TYPE_INT};
    OT_DATA_NODE pair_node = {reinterpret_cast<unsigned long>(pair), OT_FLAGS_ARRAY, OT_TYPE_INT};
    OT_DATA_NODE back = {};
    // Writing comes first and reading second, so each value gives its Write lines and then its
    // Read lines.
    ASSERT_EQ(read(write(pair_node), &back), 0);
    qw::remote::release_value(s(), &back, true);
    ASSERT_EQ(read(write(text("hello")), &back), 0);
    qw::remote::release_value(s(), &back, true);
    // For a null the two sides differ: the writer names the type by number, the reader by name and
    // with a value of 0.
    ASSERT_EQ(read(write({0, OT_FLAGS_INLINE32 | OT_FLAG_NULL, OT_TYPE_LONG}), &back), 0);
    ot_free_array(s(), &pair_node);
    connection_->SetTraceOptions("");  // closes the log
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    // The writer knows the item count at the start and puts it into its first line. The reader
    // meets it after the bounds, so it has a line of its own. The indentation must be gone again
    // once the array ends.
    EXPECT_EQ(all.str(),
              "Write Array: type(1), Bounded, numItems(2)\r\n"
              "Dimension[0]: low(1), high(2)\r\n"
              "  Write INT: value(7)\r\n"
              "  Write INT: value(8)\r\n"
              "Read Array: type(1), Bounded\r\n"
              "Dimension[0]: low(1), high(2)\r\n"
              "NumItems(2)\r\n"
              "  Read INT: value(7)\r\n"
              "  Read INT: value(8)\r\n"
              "Write STRING: value(hello)\r\n"
              "Read STRING: value(hello)\r\n"
              "Write Simple: type(2) NULL\r\n"
              "Read LONG: NULL value(0)\r\n");
    in.close();
    DeleteFileA(path.c_str());
}
