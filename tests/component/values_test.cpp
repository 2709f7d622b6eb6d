// Values, arrays, bounds lists and arguments over a session of the fixture library: the kinds a
// new value takes, the getters and setters by value type, Assign, and the subscript checks.
#include <string.h>

#include "interpreter/values/nodes.h"
#include "tests/component/fixture.h"

using namespace comptest;

namespace {

// Builds values, arguments and arrays through the Create functions, drives them through their
// interfaces and compares the answers with fixed expectations. What a getter would hide is read by
// node_of, which copies the raw node behind a value so that its flags and type can be compared
// too. The array tests get their dimensions from bounds_list, which wraps TestBounds objects in a
// list that the array is then created from. The tests take the session from their fixture and pass
// it to the value and array factories, and every object is reference counted.
OT_DATA_NODE node_of(QWIValue* v)
{
    Hold<QWIValueRuntime> face;
    OT_DATA_NODE* node = nullptr;
    // This filler comes back when the interface is refused or gives no node. No expectation below
    // uses 0xDEAD, so a failed lookup shows up as a mismatch rather than as an empty node.
    OT_DATA_NODE out = {0xDEAD, 0xDEAD, 0xDEAD};
    if (v->QueryInterface(&QWIID_QWIValueRuntime, reinterpret_cast<void**>(face.put())) == QWRESULT_OK &&
        face->GetNode(&node) == QWRESULT_OK && node)
        out = *node;
    return out;
}

// One row of the table: the code given to the factory, the code GetType answers afterwards, and
// the node a new value starts with. The two codes can differ: 0 reports 1, 6 reports 4 and 7
// reports 5.
struct KindCase {
    long code;
    long reported;
    unsigned long data;
    unsigned short flags, type;
};

using ComponentValue = SessionTest;

TEST_F(ComponentValue, NewValuesOfEveryKind)
{
    // GetType cannot be read off the node's type alone: 1 and 20 share type 8 and differ in flags
    // (0x0D01 and 0x2D01). The low flag bit is set in every row except 13, and the setters tested
    // further down clear it.
    const KindCase cases[] = {
        {0, 1, 0, 0x0D01, 8},          {1, 1, 0, 0x0D01, 8},          {3, 3, 255, 0x0501, 18},
        {4, 4, 0xFFFF, 0x0501, 1},     {5, 5, 0xFFFF, 0x0501, 9},     {6, 4, 0x7FFF, 0x0501, 1},
        {7, 5, 0xFFFF, 0x0501, 9},     {8, 8, 0x7FFFFFFF, 0x1D01, 2}, {9, 9, 0xFFFFFFFF, 0x1D01, 10},
        {10, 10, 0, 0x0D01, 5},        {11, 11, 0x7CF0BDC2, 0x0901, 3}, {12, 12, 0, 0x0D01, 4},
        {13, 13, 0, 0x0500, 7},        {14, 14, 0, 0x0D01, 12},       {15, 15, 0, 0x0D01, 13},
        {16, 16, 0, 0x0D01, 14},       {17, 17, 0, 0x0D01, 6},        {18, 18, 0, 0x0D01, 11},
        {19, 19, 0, 0x0D01, 0x4060},   {20, 20, 0, 0x2D01, 8},
    };
    for (const KindCase& c : cases) {
        Hold<QWIValue> v;
        // A failure has to end the test here, since the lines below call through v.
        ASSERT_EQ(CreateQWIValue(c.code, session.get(), v.put()), QWRESULT_OK) << c.code;
        OT_DATA_NODE n = node_of(v.get());
        EXPECT_EQ(n.data, c.data) << c.code;
        EXPECT_EQ(n.flags, c.flags) << c.code;
        EXPECT_EQ(n.type, c.type) << c.code;
        long reported = -1;
        v->GetType(&reported);
        EXPECT_EQ(reported, c.reported) << c.code;
    }
    // 2 is the one gap in the codes 0 to 20; 21 and -1 lie just outside them.
    for (long refused : {2L, 21L, -1L}) {
        // The pointer starts as a non-null dummy, so finding null afterwards proves that the
        // refusing factory wrote it. It is a raw pointer because nothing may ever release that
        // dummy.
        QWIValue* v = reinterpret_cast<QWIValue*>(0x1);
        EXPECT_EQ(CreateQWIValue(refused, session.get(), &v), QWRESULT_FAIL) << refused;
        EXPECT_EQ(v, nullptr);
    }
    QWIValue* v = nullptr;
    // Code 4 is accepted in the table above, so the missing session alone causes this refusal.
    EXPECT_EQ(CreateQWIValue(4, nullptr, &v), QWRESULT_FAIL);
}

TEST_F(ComponentValue, CreatingAValueStartsTheSessionsRuntime)
{
    Hold<QWISessionOptions> options;
    ASSERT_EQ(session->QueryInterface(&QWIID_QWISessionOptions, reinterpret_cast<void**>(options.put())), QWRESULT_OK);
    long bit = 0;
    EXPECT_EQ(options->GetOption(0, &bit), QWRESULT_FAIL);  // not started, and asking does not start it
    Hold<QWIValue> v;
    // Created only for its side effect: the same GetOption call that failed before now succeeds.
    value(v, 8);
    EXPECT_EQ(options->GetOption(0, &bit), QWRESULT_OK);
    // The runtime is started by now, so this refusal is about option 7 itself.
    EXPECT_EQ(options->GetOption(7, &bit), QWRESULT_FAIL);
    ASSERT_EQ(options->SetOption(3, 1), QWRESULT_OK);
    EXPECT_EQ(options->GetOption(3, &bit), QWRESULT_OK);
    EXPECT_EQ(bit, 1);
}

TEST_F(ComponentValue, NullNumbersAnswerTheirSentinels)
{
    Hold<QWIValue> i, d, b;
    value(i, 6);
    short sh = 0;
    long l = 0;
    double x = 0;
    EXPECT_EQ(i->GetShort(&sh), QWRESULT_OK);
    // The sentinel follows the getter and not the stored kind: this one value, whose node starts
    // with 0x7FFF, answers 0x7FFF as a short and 0x7FFFFFFF as an int.
    EXPECT_EQ(sh, 0x7FFF);
    EXPECT_EQ(i->GetInt(&l), QWRESULT_OK);
    EXPECT_EQ(l, 0x7FFFFFFF);
    EXPECT_EQ(i->GetDouble(&x), QWRESULT_OK);  // the null bit is tested before the type
    EXPECT_EQ(x, 1e37);
    value(b, 13);
    // A new boolean starts with flags 0x0500, the low bit clear, so it must be made null
    // explicitly. It then has no sentinel to answer, and the getter fails.
    ASSERT_EQ(b->SetNull(1), QWRESULT_OK);
    EXPECT_EQ(b->GetBoolean(&l), QWRESULT_FAIL);
}

TEST_F(ComponentValue, SettersByTheValuesType)
{
    Hold<QWIValue> i, s, any, d;
    value(i, 4);
    ASSERT_EQ(i->SetInt(5), QWRESULT_OK);
    long flag = 0;
    ASSERT_EQ(i->GetBoolean(&flag), QWRESULT_OK);
    EXPECT_EQ(flag, 1);
    ASSERT_EQ(i->SetBoolean(0), QWRESULT_OK);  // an int stays int
    long code = 0;
    i->GetType(&code);
    EXPECT_EQ(code, 4);
    // Setting cleared the low bit: a new value of kind 4 has 0x0501.
    EXPECT_EQ(node_of(i.get()).flags, 0x0500);

    value(s, 17);
    Hold<QWIString> text;
    make_string(text, "kept");
    ASSERT_EQ(s->SetString(text.get()), QWRESULT_OK);
    // The refused setter must leave the string in place, which the read below confirms.
    EXPECT_EQ(s->SetLong(7), QWRESULT_FAIL);
    Hold<QWIString> back;
    ASSERT_EQ(s->GetString(back.put()), QWRESULT_OK);
    EXPECT_EQ(comptest::text(back.get()), "kept");

    // Kind 1 takes its type from the setter: after SetLong it reports 8, and its flags go from
    // 0x0D01 to 0x1D00, which is a new kind 8 value's 0x1D01 without the low bit.
    value(any, 1);
    ASSERT_EQ(any->SetLong(-3), QWRESULT_OK);
    any->GetType(&code);
    EXPECT_EQ(code, 8);
    EXPECT_EQ(node_of(any.get()).flags, 0x1D00);

    value(d, 12);
    EXPECT_EQ(d->SetDouble(2.5), 1);  // success answered as 1
    double x = 0;
    ASSERT_EQ(d->GetDouble(&x), QWRESULT_OK);
    EXPECT_EQ(x, 2.5);
}

TEST_F(ComponentValue, RecordsCopyInAndOut)
{
    Hold<QWIValue> dec, date, blob;
    Hold<QWIDecimal> in, out;
    CreateQWIDecimal(in.put());
    in->FromDouble(12.5);
    value(dec, 10);
    ASSERT_EQ(dec->SetDecimal(in.get()), QWRESULT_OK);
    // A new value of kind 10 has flags 0x0D01, with none of the bits in 0x3E; storing a decimal
    // must set all five.
    EXPECT_EQ(node_of(dec.get()).flags & 0x3E, 0x3E);
    ASSERT_EQ(dec->GetDecimal(out.put()), QWRESULT_OK);
    double x = 0;
    out->ToDouble(&x);
    EXPECT_EQ(x, 12.5);

    Hold<QWIDate> d, back;
    CreateQWIDate(103, 0, 15, d.put());
    value(date, 14);
    ASSERT_EQ(date->SetDate(d.get()), QWRESULT_OK);
    ASSERT_EQ(date->GetDate(back.put()), QWRESULT_OK);
    long day = 0;
    back->GetDay(&day);
    EXPECT_EQ(day, 15);

    Hold<QWIBlob> b, b_back;
    // The length 3 leaves out the literal's terminating zero, and the comparison below covers the
    // same three bytes.
    CreateQWIBlob(3, "xyz", b.put());
    value(blob, 18);
    ASSERT_EQ(blob->SetBlob(b.get()), QWRESULT_OK);
    ASSERT_EQ(blob->GetBlob(b_back.put()), QWRESULT_OK);
    unsigned char* bytes = nullptr;
    ASSERT_EQ(b_back->GetData(&bytes), QWRESULT_OK);
    EXPECT_EQ(memcmp(bytes, "xyz", 3), 0);
}

TEST_F(ComponentValue, AssignByThisValuesKind)
{
    Hold<QWIValue> target, source, any;
    value(target, 8);
    value(source, 8);
    source->SetLong(99);
    ASSERT_EQ(target->Assign(source.get()), QWRESULT_OK);
    long l = 0;
    target->GetLong(&l);
    EXPECT_EQ(l, 99);
    value(any, 1);
    // The same source was accepted by a target of kind 8. A fresh value of kind 1 refuses it and
    // keeps the flags and type it was created with.
    EXPECT_EQ(any->Assign(source.get()), QWRESULT_FAIL);
    OT_DATA_NODE n = node_of(any.get());
    EXPECT_EQ(n.flags, 0x0D01);
    EXPECT_EQ(n.type, 8);

    Hold<QWIValue> copy;
    ASSERT_EQ(target->Clone(copy.put()), QWRESULT_OK);
    // The original changes after the clone was taken, so reading 99 from the copy shows that the
    // two share no number.
    target->SetLong(1);
    copy->GetLong(&l);
    EXPECT_EQ(l, 99);
}

using ComponentArgument = SessionTest;

TEST_F(ComponentArgument, PassModesAndSetValue)
{
    Hold<QWIValue> v, other;
    value(v, 8);
    v->SetLong(1);
    value(other, 8);
    other->SetLong(2);
    Hold<QWIArgument> by_value, copied, by_ref;
    ASSERT_EQ(CreateQWIArgument(v.get(), 2, by_value.put()), QWRESULT_OK);
    // Mode 2 refuses a new value altogether, while modes 1 and 0 below accept one in different
    // ways.
    EXPECT_EQ(by_value->SetValue(other.get()), QWRESULT_FAIL);
    ASSERT_EQ(CreateQWIArgument(v.get(), 1, copied.put()), QWRESULT_OK);
    ASSERT_EQ(copied->SetValue(other.get()), QWRESULT_OK);
    long l = 0;
    v->GetLong(&l);
    EXPECT_EQ(l, 1) << "mode 1 assigns into its own clone";
    Hold<QWIValue> held;
    copied->GetValue(held.put());
    held->GetLong(&l);
    EXPECT_EQ(l, 2);
    ASSERT_EQ(CreateQWIArgument(v.get(), 0, by_ref.put()), QWRESULT_OK);
    ASSERT_EQ(by_ref->SetValue(other.get()), QWRESULT_OK);
    by_ref->GetValue(held.put());
    EXPECT_EQ(held.get(), other.get()) << "mode 0 holds the new value itself";
    long mode = -1;
    by_ref->GetPassMode(&mode);
    EXPECT_EQ(mode, 0);
}

// A bounds object of the test's own: the ArrayBounds definition objects are not there yet.
class TestBounds final : public QWIArrayBounds {
public:
    TestBounds(long lower, long upper) : lower_(lower), upper_(upper) {}
    QWRESULT QWAPI QueryInterface(const QWIID* id, void** out) override
    {
        if (!QWUtil_IsEqualQWIID(id, &QWIID_QWIArrayBounds) && !QWUtil_IsEqualQWIID(id, &QWIID_QWIUnknown))
            return QWRESULT_FAIL;
        // The pointer handed out carries a reference of its own, which the caller must release. A
        // refused id returns earlier and leaves the out pointer untouched.
        AddRef();
        *out = this;
        return QWRESULT_OK;
    }
    unsigned long QWAPI AddRef() override { return ++count_; }
    unsigned long QWAPI Release() override
    {
        // The count is kept in a local because the member no longer exists after the delete.
        unsigned long left = --count_;
        if (!left)
            delete this;
        return left;
    }
    QWRESULT QWAPI GetLowerBound(long* v) override { return *v = lower_, QWRESULT_OK; }
    QWRESULT QWAPI SetLowerBound(long v) override { return lower_ = v, QWRESULT_OK; }
    QWRESULT QWAPI GetUpperBound(long* v) override { return *v = upper_, QWRESULT_OK; }
    QWRESULT QWAPI SetUpperBound(long v) override { return upper_ = v, QWRESULT_OK; }

private:
    // Private, so that only Release can destroy the object; one on the stack would not compile.
    ~TestBounds() = default;
    long lower_, upper_;
    // Starts at the creator's own reference, which the Hold in bounds_list takes over.
    unsigned long count_ = 1;
};

// Fills the caller's list with one bounds object per pair and returns the bare pointer for use
// inside a call. The caller's Hold stays the owner and must outlive that use.
QWIArrayBoundsList* bounds_list(Hold<QWIArrayBoundsList>& list, std::initializer_list<std::pair<long, long>> dims)
{
    EXPECT_EQ(CreateQWIArrayBoundsList(list.put()), QWRESULT_OK);
    for (auto [lower, upper] : dims) {
        Hold<QWIArrayBounds> b(new TestBounds(lower, upper));
        list->Add(b.get());
    }
    return list.get();
}

using ComponentArray = SessionTest;

TEST_F(ComponentArray, TwoDimensionsWithTheirSubscriptChecks)
{
    Hold<QWIArrayBoundsList> list;
    Hold<QWIArray> array;
    // The bounds are inclusive: 1 to 3 by 0 to 1 gives 3 * 2 = 6 items, and the subscripts {3, 1}
    // used below are the upper corner.
    ASSERT_EQ(CreateQWIArray(bounds_list(list, {{1, 3}, {0, 1}}), 8, session.get(), array.put()), QWRESULT_OK);
    unsigned long dims = 0;
    ASSERT_EQ(array->GetDimensionCount(&dims), QWRESULT_OK);
    EXPECT_EQ(dims, 2u);
    Hold<QWIValue> v, got;
    value(v, 8);
    v->SetLong(77);
    const long at[] = {3, 1};
    ASSERT_EQ(array->SetItem(2, at, v.get()), QWRESULT_OK);
    ASSERT_EQ(array->GetItem(2, at, got.put()), QWRESULT_OK);
    long l = 0;
    got->GetLong(&l);
    EXPECT_EQ(l, 77);
    const long other[] = {1, 0};
    ASSERT_EQ(array->GetItem(2, other, got.put()), QWRESULT_OK);
    // Cleared so that the 77 read before cannot be mistaken for this item's content.
    l = 0;
    got->GetLong(&l);
    EXPECT_NE(l, 77) << "a different item";
    // Each set breaks one rule: a third subscript for two dimensions, 0 under the first lower
    // bound of 1, and 2 over the second upper bound of 1.
    const long too_many[] = {1, 0, 0}, below[] = {0, 0}, above[] = {1, 2};
    EXPECT_EQ(array->GetItem(3, too_many, got.put()), QWRESULT_FAIL);
    EXPECT_EQ(array->GetItem(2, below, got.put()), QWRESULT_FAIL);
    EXPECT_EQ(array->SetItem(2, above, v.get()), QWRESULT_FAIL);
}

// A copy of an array reads the bounds of the one it copies into a block of the session's storage
// and gives it back: copies made and released leave the storage as they found it.
TEST_F(ComponentArray, CopiesLeaveNoBlockOfTheSessionBehind)
{
    Hold<QWIArrayBoundsList> list;
    Hold<QWIArray> array;
    ASSERT_EQ(CreateQWIArray(bounds_list(list, {{1, 3}, {0, 1}}), 8, session.get(), array.put()), QWRESULT_OK);
    obthis* vm = nullptr;
    ASSERT_EQ(session->GetVMSession(&vm), QWRESULT_OK);
    ASSERT_NE(vm, nullptr);
    const auto used = [&] {
        qwstg_statistics now = {};
        qwstg_stat(vm->storage, &now);
        return now.used_blocks;
    };
    // One copy is made and released before the baseline is taken, so storage that a first copy may
    // set up for good does not count as left behind.
    Hold<QWIArray> copy;
    ASSERT_EQ(array->Clone(copy.put()), QWRESULT_OK);
    copy.reset();
    const long before = used();
    // Repeating makes a leak add up: one block lost per copy would end three above the baseline.
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(array->Clone(copy.put()), QWRESULT_OK);
        unsigned long dims = 0;
        ASSERT_EQ(copy->GetDimensionCount(&dims), QWRESULT_OK);
        EXPECT_EQ(dims, 2u);
        copy.reset();
    }
    EXPECT_EQ(used(), before);
}

TEST_F(ComponentArray, ElementKindsAndClassesAreChecked)
{
    Hold<QWIArrayBoundsList> list;
    bounds_list(list, {{1, 2}});
    // 19 and 20 are valid for single values but not as element kinds; 2 and 21 are refused for
    // both.
    for (long refused : {2L, 19L, 20L, 21L}) {
        Hold<QWIArray> array;
        EXPECT_EQ(CreateQWIArray(list.get(), refused, session.get(), array.put()), QWRESULT_FAIL) << refused;
    }
    Hold<QWIArray> unbounded;
    EXPECT_EQ(CreateQWIUnboundedArray(list.get(), 17, session.get(), unbounded.put()), QWRESULT_OK);
    Hold<QWIString> unknown, known;
    make_string(unknown, "no_such_class");
    make_string(known, kFixtureClass);
    Hold<QWIArray> objects;
    EXPECT_EQ(CreateQWIArrayOfObject(list.get(), unknown.get(), session.get(), objects.put()), QWRESULT_FAIL);
    EXPECT_EQ(CreateQWIArrayOfObject(list.get(), known.get(), session.get(), objects.put()), QWRESULT_OK);
    // Kind 8 with this session works in the tests above, so the null list is what is refused here.
    EXPECT_EQ(CreateQWIArray(nullptr, 8, session.get(), objects.put()), QWRESULT_FAIL);
}

TEST_F(ComponentArray, BoundsNeedTheDefinitionObjectsAndASession)
{
    QWIArrayBounds* bounds = reinterpret_cast<QWIArrayBounds*>(0x1);
    EXPECT_EQ(CreateQWIArrayBounds(1, 3, nullptr, &bounds), QWRESULT_FAIL);
    EXPECT_EQ(bounds, nullptr);
    // With no out pointer either, the call must fail without trying to write null through it.
    EXPECT_EQ(CreateQWIArrayBounds(1, 3, nullptr, nullptr), QWRESULT_FAIL);
}

}  // namespace
