// Values of component calls on the wire, written by the component marshaller onto a loopback
// stream of our ORB stand-in and read back from it: the stream operation and placeholder of each
// simple type, bounded arrays without a count in subscript order, unbounded ones with their count,
// structures as their fields alone, and what a failed read leaves.
#include "tests/ide/fixture.h"

#include <string>

#include "remote/component_marshaller.h"
#include "standins/orb/orb_standin.h"

namespace {

// Lends the session without owning it, so it must be deleted after the marshaller that uses it.
class Holder final : public ZOR_SESSION_HOLDER {
public:
    explicit Holder(obthis* s) : s_(s) {}
    obthis* CurrentSession() override { return s_; }

private:
    obthis* s_;
};

// One marshaller without a component context writes to a loopback stream and reads from the same
// stream. A test compares the written items as text, or reads them back into nodes that name the
// wanted types.
class ComponentValues : public idetest::QueryTest {
protected:
    // Adds two library entries besides the test's own: the structure s_point and the union
    // u_choice. Both declare the type code 0x8000, so the code identifies a class only together
    // with its group.
    void more_entries(std::vector<std::pair<std::string, qwlib::Bytes>>& entries) override
    {
        qwlib::Typedef p;
        p.cls("s_point", 0x8000).super(kStructureClass).field("il_x", qwlib::T_LONG).field("is_tag", qwlib::T_STRING);
        p.slots[0].autoinstantiate = true;
        // The vtables are assigned before the tables are built, because the entry's tail is made
        // from the typedef as it stands then.
        qwlib::assign_vtables(p, &qwlib::system_typedef());
        qwlib::Group pg("s_point");
        pg.glbsyms.push_back({"s_point", 0xFFFF, 0, 0x8000, qwlib::kDeclClass});
        pg.tail = qwlib::tables(qwlib::SymBlock(), p);
        entries.push_back({"s_point.str", pg.serialize()});
        // A union whose discriminator and member are longs (the member's type code travels as a
        // one-character text), kept in its fields.
        qwlib::Typedef u;
        // The marshaller works through these routines. The discriminator type is the constant 2
        // and _v returns the same code as a character, so both parts travel as longs; _d is
        // overloaded as getter and setter. The listings address the fields by the numbers 3 and 4,
        // so a field added in front of them would break the routines.
        u.cls("u_choice", 0x8000)
            .super(16621)
            .field("il_d", qwlib::T_LONG)
            .field("il_v", qwlib::T_LONG)
            .function("getdiscriminatortype", qwlib::T_LONG)
            .code("SM_PUSH_CONST_LONG 2L\n SM_RETURN 1 0")
            .function("_d", qwlib::T_LONG)
            .code("SM_PUSH_THIS\n SM_PUSH_CONST_LONG field(il_d 3)\n SM_DOT 0\n SM_RETURN 1 0")
            .function("_d", qwlib::T_LONG)
            .arg("al", qwlib::T_LONG)
            .code("SM_PUSH_THIS\n SM_PUSH_CONST_LONG field(il_d 3)\n SM_DOT_LV 1\n SM_PUSH_LOCAL_VAR 0\n"
                  " SM_ASSIGN_LONG 2\n SM_PUSH_CONST_LONG 0L\n SM_RETURN 1 0")
            .function("_v", qwlib::T_STRING)
            .code("SM_PUSH_CONST_STRING string(\x02)\n SM_RETURN 1 0")
            .function("getvalue", qwlib::T_LONG)
            .code("SM_PUSH_THIS\n SM_PUSH_CONST_LONG field(il_v 4)\n SM_DOT 0\n SM_RETURN 1 0")
            .function("setvalue", qwlib::T_LONG)
            .arg("al", qwlib::T_LONG)
            .code("SM_PUSH_THIS\n SM_PUSH_CONST_LONG field(il_v 4)\n SM_DOT_LV 1\n SM_PUSH_LOCAL_VAR 0\n"
                  " SM_ASSIGN_LONG 2\n SM_PUSH_CONST_LONG 0L\n SM_RETURN 1 0");
        qwlib::assign_vtables(u, &qwlib::system_typedef());
        qwlib::Group ug("u_choice");
        ug.glbsyms.push_back({"u_choice", 0xFFFF, 0, 0x8000, qwlib::kDeclClass});
        ug.tail = qwlib::tables(qwlib::SymBlock(), u);
        entries.push_back({"u_choice.udo", ug.serialize()});
    }
    static constexpr uint16_t kStructureClass = 0x4062;
    static constexpr uint16_t kUnion = 0x8004;
    // A class of the CORBA union class.
    void customise(qwlib::Typedef& t) override { t.cls("u_pick", kUnion).super(16621); }
    void customise_group(qwlib::Group& g) override { g.glbsyms.push_back({"u_pick", 0xFFFF, 0, kUnion, qwlib::kDeclClass}); }

    void SetUp() override
    {
        QueryTest::SetUp();
        s()->gc_time_limit = 0x7FFFFFFF;
        s()->mode = OB_MODE_RUNTIME;
        holder_ = new Holder(s());
        // No context is passed: the values tested here need the session from the holder but no
        // connection or package.
        m_ = new ZOR_MARSHALING(nullptr, holder_);
        m_->AddRef();
        m_->stream = ZorTest_NewLoopbackStream(1);
    }
    void TearDown() override
    {
        m_->Release();  // finishes the calling side's stream
        delete holder_;
        QueryTest::TearDown();
    }
    // Dumping does not consume the items: several tests call this and then read the same values
    // back from the stream.
    std::string written()
    {
        char text[2048];
        ZorTest_Dump(m_->stream, 0, text, sizeof text);
        return text;
    }
    // Finishes the old stream and puts a new one in its place, so that the next dump shows just
    // the next value. The pointer must not be left on a finished stream, as TearDown's Release
    // finishes whatever is there.
    void fresh_stream()
    {
        m_->stream->ops->finish(m_->stream);
        m_->stream = ZorTest_NewLoopbackStream(1);
    }
    // The node points to a copy in the session's lvalue pool, so the text does not depend on the
    // caller's buffer.
    OT_DATA_NODE text(const char* t)
    {
        return {reinterpret_cast<unsigned long>(qwstg_strdup(s()->storage, t, s()->lvalue_pool)), OT_FLAGS_APART,
                OT_TYPE_STRING};
    }
    OT_DATA_NODE null_of(unsigned short type) { return {0, OT_FLAGS_NULL_APART, type}; }
    // The same node as null_of, used in the other role: the type in it tells ReadValue what to
    // take from the stream, and the value is filled in.
    OT_DATA_NODE expected(unsigned short type) { return {0, OT_FLAGS_NULL_APART, type}; }

    Holder* holder_ = nullptr;
    ZOR_MARSHALING* m_ = nullptr;
};

TEST_F(ComponentValues, EachSimpleTypeHasItsStreamOperationAndNullsTheirPlaceholder)
{
    double half = 0.5;
    // Needs more than 32 bits, so a write cut to a long would show. Like the double it stays in a
    // local variable, and its node is flagged as borrowed because the memory is not the session's
    // to free.
    long long big = -5000000000LL;
    float quarter = 0.25f;
    unsigned long quarter_bits = 0;
    // A real lies in the node itself as its bit pattern. Copying the bytes keeps the pattern,
    // whereas an assignment would convert 0.25 to the integer 0.
    memcpy(&quarter_bits, &quarter, sizeof quarter);
    struct Case {
        OT_DATA_NODE node;
        const char* items;
    };
    // The values sit where signedness would show: -3 is stored as 65533 and must leave as -3,
    // while 65535 and 4000000000 must not turn negative. A void value writes nothing at all.
    const Case cases[] = {
        {{static_cast<unsigned short>(-3), OT_FLAGS_INLINE16, OT_TYPE_INT}, "short -3"},
        {{65535, OT_FLAGS_INLINE16, OT_TYPE_UINT}, "ushort 65535"},
        {{static_cast<unsigned long>(-7), OT_FLAGS_INLINE32, OT_TYPE_LONG}, "long -7"},
        {{4000000000UL, OT_FLAGS_INLINE32, OT_TYPE_ULONG}, "ulong 4000000000"},
        {{1234, OT_FLAGS_INLINE32, OT_TYPE_OBJHANDLE}, "ulong 1234"},
        {{reinterpret_cast<unsigned long>(&big), OT_FLAGS_APART | OT_FLAG_BORROWED, OT_TYPE_LONGLONG}, "longlong -5000000000"},
        {{quarter_bits, OT_FLAGS_REAL, OT_TYPE_REAL}, "float 0.25"},
        {{reinterpret_cast<unsigned long>(&half), OT_FLAGS_APART | OT_FLAG_BORROWED, OT_TYPE_DOUBLE}, "double 0.5"},
        {text("abc"), "string 'abc'"},
        {{1, OT_FLAGS_INLINE16, OT_TYPE_BOOL}, "bool 1"},
        {{'x', OT_FLAGS_INLINE16, OT_TYPE_CHAR}, "char 120"},
        {{0, OT_FLAGS_INLINE16, OT_TYPE_VOID}, ""},
        // nulls: a placeholder of the type
        {null_of(OT_TYPE_STRING), "string ' '"},
        {null_of(OT_TYPE_CHAR), "char 32"},
        {null_of(OT_TYPE_LONG), "long 0"},
        {null_of(OT_TYPE_BOOL), "bool 0"},
        {null_of(OT_TYPE_BLOB), "binary 0:"},
        {null_of(OT_TYPE_DEC), "binary 2:000c"},        // the decimal 0: scale 0, digit 0, pad 12
        {null_of(OT_TYPE_DATE), "double 15020"},        // 1900-01-01 as a modified Julian day
        {null_of(OT_TYPE_TIME), "double 0"},
        {null_of(OT_TYPE_DATETIME), "double 15020; double 0"},
    };
    for (const Case& c : cases) {
        fresh_stream();
        // WriteValue takes a pointer to a node it may change, and the table is const, so it gets a
        // copy.
        OT_DATA_NODE node = c.node;
        EXPECT_EQ(m_->WriteValue(&node, nullptr, 0), 0) << c.items;
        EXPECT_EQ(written(), c.items);
    }
    // These types have no form on the wire. The write must fail before anything reaches the
    // stream, as a partial value would shift whatever follows.
    for (unsigned short refused : {OT_TYPE_ANY, OT_TYPE_CURSOR, OT_TYPE_DBPROC, OT_TYPE_BASICTYPE}) {
        fresh_stream();
        OT_DATA_NODE node = {0, OT_FLAGS_INLINE16, refused};
        EXPECT_EQ(m_->WriteValue(&node, nullptr, 0), static_cast<long>(0x80042001)) << refused;
        EXPECT_EQ(written(), "");
    }
}

TEST_F(ComponentValues, SimpleValuesReadBackIntoTheirDeclaredTypes)
{
    OT_DATA_NODE in[] = {
        {static_cast<unsigned short>(-3), OT_FLAGS_INLINE16, OT_TYPE_INT},
        {1234, OT_FLAGS_INLINE32, OT_TYPE_OBJHANDLE},
        text("a text"),
        {0, OT_FLAGS_NULL_APART, OT_TYPE_BLOB},
        {'q', OT_FLAGS_INLINE16, OT_TYPE_CHAR},
    };
    for (OT_DATA_NODE& node : in)
        ASSERT_EQ(m_->WriteValue(&node, nullptr, 0), 0);
    // The reads must follow the order of the writes, since the declared type of the node decides
    // which stream operation is used next.
    OT_DATA_NODE a = expected(OT_TYPE_INT);
    OT_DATA_NODE b = expected(OT_TYPE_OBJHANDLE);
    OT_DATA_NODE c = expected(OT_TYPE_STRING);
    OT_DATA_NODE d = expected(OT_TYPE_BLOB);
    OT_DATA_NODE e = expected(OT_TYPE_CHAR);
    for (OT_DATA_NODE* node : {&a, &b, &c, &d, &e})
        ASSERT_EQ(m_->ReadValue(node, 0, nullptr), 0);
    EXPECT_EQ(ot_get_int_value(s(), &a), -3);
    EXPECT_EQ(b.type, OT_TYPE_ULONG);  // an objhandle comes back as a ulong
    EXPECT_EQ(b.data, 1234u);
    EXPECT_STREQ(static_cast<const char*>(ot_get_valptr(s(), &c)), "a text");
    // Nothing but the value was sent, and a text that has arrived is not null.
    EXPECT_FALSE(ot_node_is_null(&c));
    // The blob went out null and comes back as an empty block: without an indicator section the
    // null itself is lost.
    ASSERT_NE(ot_node_ptr(&d), nullptr);
    EXPECT_EQ(ob_blob_length(ot_node_ptr(&d)), 0u);  // a block holding the length 0
    EXPECT_EQ(e.data, static_cast<unsigned long>('q'));
    // These two own storage outside their nodes; the int, the ulong and the char lie in the node
    // and need no free.
    for (OT_DATA_NODE* node : {&c, &d})
        ot_free_val_ptr(s(), node);

    // The stream holds nothing more: a string read fails and leaves a null string.
    OT_DATA_NODE f = expected(OT_TYPE_STRING);
    EXPECT_EQ(m_->ReadValue(&f, 0, nullptr), E_FAIL);
    EXPECT_TRUE(ot_node_is_null(&f));
    EXPECT_EQ(ot_node_ptr(&f), nullptr);
    OT_DATA_NODE any = expected(OT_TYPE_ANY);
    EXPECT_EQ(m_->ReadValue(&any, 0, nullptr), E_FAIL);
}

TEST_F(ComponentValues, BoundedArraysTravelAsTheirItemsInSubscriptOrderUnboundedWithTheirCount)
{
    // The item descriptor: type code in the high word, 0xFFFF in the low word.
    const unsigned long ints = (static_cast<unsigned long>(OT_TYPE_INT) << 16) | 0xFFFF;
    // int[3]
    OB_NARRAY* three = ot_array_create_bounded(s(), 3, ints, OT_FLAGS_INLINE16, 1, std::vector<OB_ARRAY_BOUND>{{1, 3}}.data());
    for (unsigned long i = 0; i < 3; ++i)
        *ot_array_index(s(), three, i) = {10 + i, OT_FLAGS_INLINE16, OT_TYPE_INT};
    OT_DATA_NODE a = {reinterpret_cast<unsigned long>(three), OT_FLAGS_ARRAY, OT_TYPE_INT};
    ASSERT_EQ(m_->WriteValue(&a, nullptr, 0), 0);
    EXPECT_EQ(written(), "short 10; short 11; short 12");

    // [1 to 2, 1 to 3]: the first dimension varies fastest in storage, the last on the wire.
    const OB_ARRAY_BOUND bounds[] = {{1, 2}, {1, 3}};
    OB_NARRAY* grid = ot_array_create_bounded(s(), 6, ints, OT_FLAGS_INLINE16, 2, bounds);
    // The position is (i - 1) + (j - 1) * 2, so (2,3) lies at 1 + 4 = 5, and each value spells its
    // subscripts, here 23. Storage therefore holds 11 21 12 22 13 23, while the wire carries 11 12
    // 13 21 22 23.
    for (long i = 1; i <= 2; ++i)
        for (long j = 1; j <= 3; ++j)
            *ot_array_index(s(), grid, static_cast<unsigned long>((i - 1) + (j - 1) * 2)) = {
                static_cast<unsigned long>(10 * i + j), OT_FLAGS_INLINE16, OT_TYPE_INT};
    fresh_stream();
    OT_DATA_NODE g = {reinterpret_cast<unsigned long>(grid), OT_FLAGS_ARRAY, OT_TYPE_INT};
    ASSERT_EQ(m_->WriteValue(&g, nullptr, 0), 0);
    EXPECT_EQ(written(), "short 11; short 12; short 13; short 21; short 22; short 23");
    // Read back into an array of the same shape: each item at its own subscripts.
    OB_NARRAY* shape = ot_array_create_bounded(s(), 6, ints, OT_FLAGS_INLINE16, 2, bounds);
    OT_DATA_NODE back = {reinterpret_cast<unsigned long>(shape), OT_FLAGS_ARRAY, OT_TYPE_INT};
    ASSERT_EQ(m_->ReadValue(&back, 0, nullptr), 0);
    // Taken from the node after the read, not from shape: the array the node holds now is the one
    // to check and to free.
    auto* read = static_cast<OB_NARRAY*>(ot_node_ptr(&back));
    EXPECT_EQ(ot_array_index(s(), read, 1)->data, 21u);  // (2,1)
    EXPECT_EQ(ot_array_index(s(), read, 2)->data, 12u);  // (1,2)
    EXPECT_EQ(ot_array_index(s(), read, 5)->data, 23u);  // (2,3)

    // An empty unbounded array is its count 0; one of two strings has its count first.
    fresh_stream();
    OB_NARRAY* empty = ot_array_create_unbounded(s(), (static_cast<unsigned long>(OT_TYPE_STRING) << 16) | 0xFFFF, OT_FLAGS_APART);
    OT_DATA_NODE u = {reinterpret_cast<unsigned long>(empty), OT_FLAGS_ARRAY, OT_TYPE_STRING};
    ASSERT_EQ(m_->WriteValue(&u, nullptr, 0), 0);
    EXPECT_EQ(written(), "ulong 0");
    fresh_stream();
    // The stream is written by hand to show the expected layout, count first and then the strings,
    // independently of WriteValue.
    m_->stream->ops->write_ulong(m_->stream, 2);
    m_->stream->ops->write_string(m_->stream, "x", 0);
    m_->stream->ops->write_string(m_->stream, "yz", 0);
    // The array flag with no array behind it: ReadValue has to create one of the size the count
    // gives.
    OT_DATA_NODE list = {0, OT_FLAGS_ARRAY, OT_TYPE_STRING};
    ASSERT_EQ(m_->ReadValue(&list, 0, nullptr), 0);
    auto* strings = static_cast<OB_NARRAY*>(ot_node_ptr(&list));
    ASSERT_NE(strings, nullptr);
    EXPECT_EQ(ot_array_num_items(s(), strings), 2u);
    EXPECT_STREQ(static_cast<const char*>(ot_get_valptr(s(), ot_array_index(s(), strings, 1))), "yz");
    for (OB_NARRAY* arr : {three, grid, read, empty, strings})
        ob_narray_free_values(s(), arr);
}

TEST_F(ComponentValues, AStructureTravelsAsItsFieldsAlone)
{
    unsigned short group_id = 0;
    // The handle carries the type code in its high word, which the nodes below use, and the group
    // id comes back separately.
    const unsigned long handle = ob_global_reference(s(), "s_point", &group_id);
    OB_RTINST* p = ob_create_obinst(s(), handle);
    ASSERT_NE(p, nullptr);
    unsigned long first = 0;
    // Inherited fields come first in the instance, so il_x is found at this index and is_tag right
    // after it.
    p->getFirstUserField(&first);
    OT_DATA_NODE x = {7, OT_FLAGS_INLINE32, OT_TYPE_LONG};
    OT_DATA_NODE tag = text("a");
    p->setField(first, &x);
    p->setField(first + 1, &tag);
    OT_DATA_NODE node = {reinterpret_cast<unsigned long>(p), static_cast<unsigned short>(OT_FLAGS_APART | OT_FLAG_AUTOINST),
                         static_cast<unsigned short>(handle >> 16)};
    ASSERT_EQ(m_->WriteValue(&node, nullptr, 0), 0);
    // Neither the structure's name nor a field count is sent, so the reader must know the
    // declaration and take the fields in its order.
    EXPECT_EQ(written(), "long 7; string 'a'");

    // A null node of the structure's type: ReadValue creates the instance itself and uses the
    // group id to find the class behind the type code.
    OT_DATA_NODE back = {0, static_cast<unsigned short>(OT_FLAGS_NULL_APART | OT_FLAG_AUTOINST),
                         static_cast<unsigned short>(handle >> 16)};
    ASSERT_EQ(m_->ReadValue(&back, 0, &group_id), 0);
    auto* q = static_cast<OB_RTINST*>(ot_node_ptr(&back));
    ASSERT_NE(q, nullptr);
    OT_DATA_NODE v = {};
    q->getField(first, &v);
    EXPECT_EQ(v.data, 7u);
    q->getField(first + 1, &v);
    EXPECT_STREQ(static_cast<const char*>(ot_get_valptr(s(), &v)), "a");
    ob_destroy_obinst(s(), q);
    ob_destroy_obinst(s(), p);
}

TEST_F(ComponentValues, ANullOrUndefinedResultSetIsAnEmptyResultSet)
{
    // The declared type's name decides the form: one result set is two zero counts, a list of
    // result sets is a single zero count. The node's type code is the same in all the rows.
    struct Case {
        unsigned short flags;
        const char* declared;
        const char* items;
    };
    const Case cases[] = {
        {OT_FLAGS_NULL_APART, "resultset", "ulong 0; ulong 0"},
        {OT_FLAGS_APART, "resultset", "ulong 0; ulong 0"},  // undefined: no null flag, no object
        {OT_FLAGS_NULL_APART, "resultsets", "ulong 0"},
    };
    for (const Case& c : cases) {
        fresh_stream();
        OT_DATA_NODE node = {0, c.flags, 0x4000};
        EXPECT_EQ(m_->WriteValue(&node, c.declared, 0), 0) << c.declared;
        EXPECT_EQ(written(), c.items) << c.declared;
    }
    // A reply stream that cannot carry result sets sends them through the server's TDS writer:
    // without one the failure leaves as its CORBA system exception.
    m_->stream->ops->finish(m_->stream);
    // Created with 0 in place of 1, this stream cannot carry result sets itself. fresh_stream()
    // would give one that can, so the exchange is done by hand.
    m_->stream = ZorTest_NewLoopbackStream(0);
    OT_DATA_NODE node = {0, OT_FLAGS_NULL_APART, 0x4000};
    EXPECT_ANY_THROW(m_->WriteValue(&node, "resultset", 0));
}

TEST_F(ComponentValues, ANullUnionHasNothingToWriteAndOtherNullObjectsAreNullReferences)
{
    OT_DATA_NODE none = {0, OT_FLAGS_NULL_APART, kUnion};
    // Without an instance there are no routines to ask for the discriminator, so the write fails
    // and leaves the stream empty.
    EXPECT_EQ(m_->WriteValue(&none, "u_pick", 0), E_FAIL);
    EXPECT_EQ(written(), "");
    fresh_stream();
    OT_DATA_NODE user = {0, OT_FLAGS_NULL_APART, kUser};
    // A null object of an ordinary class can still be sent, as a null reference, and the write
    // succeeds.
    EXPECT_EQ(m_->WriteValue(&user, "n_user", 0), 0);
    EXPECT_EQ(written(), "object null");
}

// A union travels as its discriminator and its member, each by its type, and comes back through
// its routines.
TEST_F(ComponentValues, AUnionWritesItsDiscriminatorAndMemberAndIsReadBack)
{
    unsigned short group_id = 0;
    const unsigned long handle = ob_global_reference(s(), "u_choice", &group_id);
    // The handle is global, so the union is found although it lives in a library entry of its own.
    OB_RTINST* choice = ob_create_obinst(s(), handle);
    ASSERT_NE(choice, nullptr);
    OB_RUNTIME_CLASS* cls = ob_get_rtinst_class_ref(choice);
    unsigned long count = 0, status = 0;
    OB_FIELD_INFO* fields = ob_get_type_field_info(s(), cls->group, cls->class_id, &count, &status, 1);
    unsigned long d_index = 0, v_index = 0;
    for (unsigned long i = 0; fields && i < count; ++i) {
        if (fields[i].name && strcmp(fields[i].name, "il_d") == 0)
            d_index = i;
        if (fields[i].name && strcmp(fields[i].name, "il_v") == 0)
            v_index = i;
    }
    ob_free_memory(s(), fields);
    // Checked before any routine runs: with other positions the listings would read and write the
    // wrong fields, and the later checks would fail for a reason hard to see.
    ASSERT_EQ(d_index, 3u) << "the routines' listings name it so";
    ASSERT_EQ(v_index, 4u);
    OT_DATA_NODE seven = {7, OT_FLAGS_INLINE32, OT_TYPE_LONG}, many = {99, OT_FLAGS_INLINE32, OT_TYPE_LONG};
    ASSERT_EQ(ob_set_field(s(), choice, d_index, &seven), 0);
    ASSERT_EQ(ob_set_field(s(), choice, v_index, &many), 0);
    ASSERT_EQ(m_->WriteUnion(choice), 0);
    EXPECT_EQ(written(), "long 7; long 99");
    // Destroyed before the read, so the values checked below come from the stream and not from
    // this instance.
    ob_destroy_obinst(s(), choice);

    // Read back from what was written.
    OT_DATA_NODE node = {0, OT_FLAGS_NULL_APART, static_cast<unsigned short>(handle >> 16)};
    // The low word of the handle goes along as the hint, because the type code in the node does
    // not say which group declares it.
    const unsigned short hint = static_cast<unsigned short>(handle & 0xFFFF);
    ASSERT_EQ(m_->ReadUnion(&node, 0, &hint), 0);
    auto* read = static_cast<OB_RTINST*>(ot_node_ptr(&node));
    ASSERT_NE(read, nullptr);
    // The fields are looked at directly, past the union's getters, so this checks that the setters
    // stored 7 and 99. The pointers lead into the instance and end with it.
    OT_DATA_NODE* d = ob_get_field_data(s(), read, d_index);
    OT_DATA_NODE* v = ob_get_field_data(s(), read, v_index);
    ASSERT_TRUE(d && v);
    EXPECT_EQ(ot_get_long_value(s(), d), 7);
    EXPECT_EQ(ot_get_long_value(s(), v), 99);
    ob_destroy_obinst(s(), read);
}

}  // namespace
