// Script values and VARIANTs, both ways, as tables of (value, VARIANT) pairs computed by hand;
// the SAFEARRAY walk with the first dimension turning fastest; arrays and blobs across.
#include <gtest/gtest.h>
#include <windows.h>

#include <string.h>

#include <string>
#include <vector>

#include "interpreter/interpreter.h"
#include "ole/array_iterator.h"
#include "ole/conversion.h"
#include "ole/dispatcher.h"
#include "tests/support/pcode_asm.h"

using namespace qw::ole;

namespace {

// Gives each test a script session and builds the value nodes it converts. A node is one unsigned
// long of data plus flags and a type: small values sit in the data itself, while wider ones are a
// block elsewhere whose address is the data, so the casts rely on pointers fitting an unsigned
// long.
class Conversion : public ::testing::Test {
protected:
    obthis* s() const { return session_.get(); }
    // The block gets exactly sizeof(T) bytes, so the argument's C++ type must match the type code:
    // 5LL fills the eight bytes of a longlong, where a plain 5 would fill only four.
    template <typename T>
    OT_DATA_NODE apart(unsigned short type, const T& value)
    {
        void* p = qwstg_alc(s()->storage, sizeof value, nullptr);
        memcpy(p, &value, sizeof value);
        return {reinterpret_cast<unsigned long>(p), static_cast<unsigned short>(OT_FLAGS_APART), type};
    }
    OT_DATA_NODE text(const char* t) { return {reinterpret_cast<unsigned long>(ob_dup_string(s(), t)), OT_FLAGS_APART, OT_TYPE_STRING}; }
    // A blob is a 4-byte count followed by the bytes, and the count leaves itself out: three bytes
    // take a block of seven that starts with 3.
    OT_DATA_NODE blob(const std::string& bytes)
    {
        auto* b = static_cast<unsigned char*>(qwstg_alc(s()->storage, bytes.size() + 4, nullptr));
        const unsigned long n = static_cast<unsigned long>(bytes.size());
        memcpy(b, &n, 4);
        memcpy(b + 4, bytes.data(), bytes.size());
        return {reinterpret_cast<unsigned long>(b), OT_FLAGS_APART, OT_TYPE_BLOB};
    }
    OT_DATA_NODE time(unsigned short type, int y, int mo, int d, int h, int mi, int sec)
    {
        PSH_TIME t;
        shdtBuildTime(&t, y, mo, d, h, mi, sec, 0);
        // A date is told from a datetime by this mark in the hour field. It has to be set after
        // shdtBuildTime, which fills in the hour.
        if (type == OT_TYPE_DATE)
            t.hour = PSH_TIME_NO_TIME;
        return apart(type, t);
    }
    // Going through text lets a test state the decimal's digits directly, with no double in
    // between.
    OT_DATA_NODE dec(const char* t)
    {
        PSH_DEC d;
        ConvAsciiToDecimal(&d, t);
        return apart(OT_TYPE_DEC, d);
    }
    static std::string narrow(const OT_DATA_NODE& n) { return static_cast<const char*>(ot_node_ptr(&n)); }
    // Returns a copy, so the fields stay readable whatever later happens to the node.
    static PSH_TIME as_time(const OT_DATA_NODE& n) { return *static_cast<const PSH_TIME*>(ot_node_ptr(&n)); }

    qwt::TestSession session_;
};

TEST_F(Conversion, ValuesLeaveAsTheTypeMapSays)
{
    // The bits are compared, not the signed value: uint 65535 leaves as VT_I2 with 0xFFFF, which
    // reads as -1 through iVal, and ulong 4000000000 keeps its 32 bits in a VT_I4. True must
    // become 0xFFFF, the VARIANT_TRUE of Automation, not 1.
    const struct {
        const char* what;
        OT_DATA_NODE value;
        VARTYPE vt;
        long long bits;  // the data field's first 8 bytes
    } rows[] = {
        {"int", {7, OT_FLAGS_INLINE16, OT_TYPE_INT}, VT_I2, 7},
        {"uint", {65535, OT_FLAGS_INLINE16, OT_TYPE_UINT}, VT_I2, 0xFFFF},
        {"long", {static_cast<unsigned long>(-5), OT_FLAGS_INLINE32, OT_TYPE_LONG}, VT_I4, 0xFFFFFFFB},
        {"ulong", {4000000000u, OT_FLAGS_INLINE32, OT_TYPE_ULONG}, VT_I4, 4000000000u},
        {"boolean true", {1, OT_FLAGS_INLINE16, OT_TYPE_BOOL}, VT_BOOL, 0xFFFF},
        {"boolean false", {0, OT_FLAGS_INLINE16, OT_TYPE_BOOL}, VT_BOOL, 0},
        {"char", {'A', OT_FLAGS_INLINE16, OT_TYPE_CHAR}, VT_UI1, 'A'},
        {"null long", {0, OT_FLAGS_INLINE32 | OT_FLAG_NULL, OT_TYPE_LONG}, VT_NULL, 0},
        {"null longlong", {0, OT_FLAGS_APART | OT_FLAG_NULL, OT_TYPE_LONGLONG}, VT_NULL, 0},
    };
    for (const auto& r : rows) {
        // The table is const and the conversion takes a pointer to a modifiable node, so each row
        // is converted from a copy.
        OT_DATA_NODE value = r.value;
        VARIANT v;
        ASSERT_EQ(ObDataToVariant(s(), &value, &v, nullptr), 0) << r.what;
        EXPECT_EQ(v.vt, r.vt) << r.what;
        long long bits = 0;
        // Only the bytes that belong to the VARTYPE are copied into the zeroed bits, so -5
        // compares as 0xFFFFFFFB without sign extension. VT_NULL falls under the four-byte case,
        // which means a null must also leave lVal zero.
        memcpy(&bits, &v.lVal, r.vt == VT_I2 || r.vt == VT_BOOL ? 2 : r.vt == VT_UI1 ? 1 : 4);
        EXPECT_EQ(bits, r.bits) << r.what;
        VariantClear(&v);
    }
}

TEST_F(Conversion, NumbersTextsDatesAndBlobsLeaveWithTheirValues)
{
    VARIANT v;
    // A real keeps the float's own bit pattern in the data field. Assigning 1.5f to data would
    // convert it to the integer 1, hence the memcpy.
    OT_DATA_NODE real = {0, OT_FLAGS_REAL, OT_TYPE_REAL};
    const float f = 1.5f;
    memcpy(&real.data, &f, 4);
    ASSERT_EQ(ObDataToVariant(s(), &real, &v, nullptr), 0);
    EXPECT_EQ(v.vt, VT_R4);
    EXPECT_EQ(v.fltVal, 1.5f);

    OT_DATA_NODE d = apart(OT_TYPE_DOUBLE, 2.25);
    ASSERT_EQ(ObDataToVariant(s(), &d, &v, nullptr), 0);
    EXPECT_EQ(v.vt, VT_R8);
    EXPECT_EQ(v.dblVal, 2.25);

    OT_DATA_NODE decimal = dec("12.5");
    ASSERT_EQ(ObDataToVariant(s(), &decimal, &v, nullptr), 0);
    EXPECT_EQ(v.vt, VT_R8) << "a decimal leaves as a double";
    EXPECT_EQ(v.dblVal, 12.5);

    // The single byte 0xE9 must widen to U+00E9, so the text is converted through a code page and
    // not taken as UTF-8.
    OT_DATA_NODE t = text("caf\xe9");
    ASSERT_EQ(ObDataToVariant(s(), &t, &v, nullptr), 0);
    ASSERT_EQ(v.vt, VT_BSTR);
    EXPECT_STREQ(v.bstrVal, L"caf\u00e9");
    VariantClear(&v);

    // A VARIANT date counts days from 1899-12-30, and its fraction is the time of day whatever the
    // sign: 1899-12-29 06:00 is day -1 with a quarter day, written -1.25 and not -0.75. The
    // OT_TYPE_TIME row carries 1900-01-01, yet must give 0.75 and not 2.75, so its date part is
    // dropped.
    const struct {
        OT_DATA_NODE value;
        double date;
    } dates[] = {
        {time(OT_TYPE_DATE, 1900, 1, 1, 0, 0, 0), 2.0},
        {time(OT_TYPE_DATETIME, 2000, 1, 1, 12, 0, 0), 36526.5},
        {time(OT_TYPE_DATETIME, 1899, 12, 29, 6, 0, 0), -1.25},
        {time(OT_TYPE_TIME, 1900, 1, 1, 18, 0, 0), 0.75},
    };
    for (const auto& row : dates) {
        OT_DATA_NODE value = row.value;
        ASSERT_EQ(ObDataToVariant(s(), &value, &v, nullptr), 0);
        EXPECT_EQ(v.vt, VT_DATE);
        EXPECT_DOUBLE_EQ(v.date, row.date);
    }

    // The explicit length makes the string independent of a terminator, so bytes of any value
    // could be used here.
    OT_DATA_NODE bytes = blob(std::string("\x01\x02\x03", 3));
    ASSERT_EQ(ObDataToVariant(s(), &bytes, &v, nullptr), 0);
    ASSERT_EQ(v.vt, VT_ARRAY | VT_UI1);
    // Both start at -1, a value neither bound should have, so a call that fails to fill them in
    // shows up. The upper bound is inclusive: three bytes give 0 to 2.
    LONG lower = -1, upper = -1;
    SafeArrayGetLBound(v.parray, 1, &lower);
    SafeArrayGetUBound(v.parray, 1, &upper);
    EXPECT_EQ(lower, 0);
    EXPECT_EQ(upper, 2);
    unsigned char* data = nullptr;
    SafeArrayAccessData(v.parray, reinterpret_cast<void**>(&data));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), 3), std::string("\x01\x02\x03", 3));
    // The access lock has to be given up first: a locked SAFEARRAY cannot be destroyed, and
    // VariantClear would fail and leave it allocated.
    SafeArrayUnaccessData(v.parray);
    VariantClear(&v);

    // Only a longlong with a value is refused. A null one converts to VT_NULL, as the table of the
    // previous test shows, so the null check comes before the type is looked up.
    OT_DATA_NODE big = apart(OT_TYPE_LONGLONG, 5LL);
    EXPECT_EQ(ObDataToVariant(s(), &big, &v, nullptr), -6113) << "a longlong has no VARTYPE";
}

TEST_F(Conversion, ByReferenceValueLeavesWithByrefAndItsDataInline)
{
    // The holder's data is the address of the reference pack, and the pack leads to this local
    // node, so both must outlive the conversion.
    OT_DATA_NODE target = {42, OT_FLAGS_INLINE32, OT_TYPE_LONG};
    OT_REFPAK* pack = ot_build_simple_refpak(s(), &target, 0xFFFF);
    OT_DATA_NODE holder = {reinterpret_cast<unsigned long>(pack), static_cast<unsigned short>(OT_FLAGS_INLINE32 | OT_PASS_BYREF),
                           OT_TYPE_LONG};
    VARIANT v;
    ASSERT_EQ(ObDataToVariant(s(), &holder, &v, nullptr), 0);
    // VT_BYREF is only a mark here: the union holds the number 42 itself, not a pointer to it.
    // Reading plVal would take 42 for an address, so whoever passes this VARIANT on must first
    // supply a real pointer.
    EXPECT_EQ(v.vt, VT_I4 | VT_BYREF);
    EXPECT_EQ(v.lVal, 42);
    ot_free_refpak(s(), pack);
}

TEST_F(Conversion, VariantsArriveAsScriptValues)
{
    VARIANT v;
    OT_DATA_NODE out;
    VariantInit(&v);
    for (VARTYPE empty : {VT_EMPTY, VT_NULL}) {
        v.vt = empty;
        // The target starts as a long holding 5, so the checks prove that type, flags and data are
        // all replaced.
        out = {5, OT_FLAGS_INLINE32, OT_TYPE_LONG};
        ASSERT_EQ(VariantToObData(s(), &v, &out, 0), 0);
        EXPECT_EQ(out.flags, 0x0D01) << "a null OLE object reference, not a null long";
        EXPECT_EQ(out.type, kClassOleObject);
        EXPECT_EQ(out.data, 0u);
    }
    // A 16-bit value fills only the low half of data: -2 arrives as 0xFFFE, not 0xFFFFFFFE, while
    // a VT_I4 uses all 32 bits. A boolean is normalized, so both 1 and -1 arrive as 1.
    const struct {
        VARTYPE vt;
        long value;
        unsigned short type, flags;
        unsigned long data;
    } rows[] = {
        {VT_I2, -2, OT_TYPE_INT, OT_FLAGS_INLINE16, 0xFFFE},
        {VT_UI2, 7, OT_TYPE_INT, OT_FLAGS_INLINE16, 7},
        {VT_I4, -9, OT_TYPE_LONG, OT_FLAGS_INLINE32, static_cast<unsigned long>(-9)},
        {VT_ERROR, 11, OT_TYPE_LONG, OT_FLAGS_INLINE32, 11},
        {VT_BOOL, 1, OT_TYPE_BOOL, OT_FLAGS_INLINE16, 1},
        {VT_BOOL, -1, OT_TYPE_BOOL, OT_FLAGS_INLINE16, 1},
        {VT_BOOL, 0, OT_TYPE_BOOL, OT_FLAGS_INLINE16, 0},
        {VT_UI1, 200, OT_TYPE_CHAR, OT_FLAGS_INLINE16, 200},
    };
    for (const auto& r : rows) {
        VariantInit(&v);
        v.vt = r.vt;
        v.lVal = 0;
        // Copies as many low bytes of the long as the VARTYPE has, relying on little-endian order.
        // lVal was zeroed just before, so the bytes beyond them are known.
        memcpy(&v.lVal, &r.value, r.vt == VT_UI1 ? 1 : r.vt == VT_I4 || r.vt == VT_ERROR ? 4 : 2);
        out = {};
        ASSERT_EQ(VariantToObData(s(), &v, &out, 0), 0) << r.vt;
        EXPECT_EQ(out.type, r.type) << r.vt;
        EXPECT_EQ(out.flags, r.flags) << r.vt;
        EXPECT_EQ(out.data, r.data) << r.vt;
    }

    VariantInit(&v);
    v.vt = VT_R8;
    v.dblVal = 2.5;
    // The node passed in is read as well as written: its type steers the result. The same 2.5
    // becomes a decimal here, and a double below, where the target is a long.
    OT_DATA_NODE decimal = dec("0");
    ASSERT_EQ(VariantToObData(s(), &v, &decimal, 0), 0);
    EXPECT_EQ(decimal.type, OT_TYPE_DEC) << "a decimal target stays decimal";
    double back = 0;
    ConvDecToDouble(&back, static_cast<PSH_DEC*>(ot_node_ptr(&decimal)));
    EXPECT_EQ(back, 2.5);
    out = {0, OT_FLAGS_INLINE32, OT_TYPE_LONG};
    ASSERT_EQ(VariantToObData(s(), &v, &out, 0), 0);
    EXPECT_EQ(out.type, OT_TYPE_DOUBLE);
    EXPECT_EQ(*static_cast<double*>(ot_node_ptr(&out)), 2.5);

    v.vt = VT_CY;
    // A currency is a 64-bit integer in units of 1/10000, so 123450 stands for 12.345. It arrives
    // as a double, although VarTypeToType has only OT_TYPE_VOID for VT_CY.
    v.cyVal.int64 = 123450;  // 12.345
    ASSERT_EQ(VariantToObData(s(), &v, &out, 0), 0);
    EXPECT_EQ(out.type, OT_TYPE_DOUBLE);
    EXPECT_DOUBLE_EQ(*static_cast<double*>(ot_node_ptr(&out)), 12.345);

    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(L"na\u00efve");
    ASSERT_EQ(VariantToObData(s(), &v, &out, 0), 0);
    EXPECT_EQ(out.type, OT_TYPE_STRING);
    EXPECT_EQ(narrow(out), "na\xefve");
    VariantClear(&v);
    // VariantClear has set the type back to VT_EMPTY, so it must be given again before the next
    // conversion.
    v.vt = VT_BSTR;
    v.bstrVal = nullptr;
    ASSERT_EQ(VariantToObData(s(), &v, &out, 0), 0);
    EXPECT_EQ(narrow(out), "") << "a null BSTR is the empty string";
}

TEST_F(Conversion, DatesArriveWithTheirTimeOfDay)
{
    // The way back has the same rule for negative dates: -1.25 is day -1 plus six hours. Rounding
    // down to day -2 and adding 0.75 would give 1899-12-28 18:00 instead. Zero is a real date,
    // 1899-12-30 at midnight, and not a null.
    const struct {
        double date;
        int year, month, day, hour, minute, second;
    } rows[] = {
        {-1.25, 1899, 12, 29, 6, 0, 0},
        {2.0, 1900, 1, 1, 0, 0, 0},
        {0.0, 1899, 12, 30, 0, 0, 0},
        {36526.75, 2000, 1, 1, 18, 0, 0},
    };
    for (const auto& r : rows) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_DATE;
        v.date = r.date;
        OT_DATA_NODE out = {};
        ASSERT_EQ(VariantToObData(s(), &v, &out, 0), 0);
        ASSERT_EQ(out.type, OT_TYPE_DATETIME);
        const PSH_TIME t = as_time(out);
        // PSH_TIME counts years from 1900 and months from 0, so 1899 is held as -1 and December as
        // 11. The day counts from 1.
        EXPECT_EQ(t.year + 1900, r.year) << r.date;
        EXPECT_EQ(t.month + 1, r.month) << r.date;
        EXPECT_EQ(t.day, r.day) << r.date;
        EXPECT_EQ(t.hour, r.hour) << r.date;
        EXPECT_EQ(t.minute, r.minute) << r.date;
        EXPECT_EQ(t.second, r.second) << r.date;
    }
}

// Two elements in the first dimension and three in the second, filled in memory order. The first
// index moves fastest in memory, so element (i, j) holds i + 2j + 1: (1, 0) is 2, (0, 1) is 3 and
// (1, 2) is 6. The caller owns the array.
SAFEARRAY* bytes_2x3()
{
    SAFEARRAYBOUND b[2] = {{2, 0}, {3, 0}};
    SAFEARRAY* a = SafeArrayCreate(VT_UI1, 2, b);
    unsigned char* data = nullptr;
    SafeArrayAccessData(a, reinterpret_cast<void**>(&data));
    for (int i = 0; i < 6; ++i)
        data[i] = static_cast<unsigned char>(i + 1);
    SafeArrayUnaccessData(a);
    return a;
}

TEST_F(Conversion, ByteArraysBecomeBlobsInBlobMode)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_ARRAY | VT_UI1;
    v.parray = bytes_2x3();
    OT_DATA_NODE out = {};
    // The last argument, 1, asks for a blob. The two dimensions are flattened in memory order, and
    // only the total of six bytes survives, not the shape.
    ASSERT_EQ(VariantToObData(s(), &v, &out, 1), 0);
    ASSERT_EQ(out.type, OT_TYPE_BLOB);
    const auto* b = static_cast<const unsigned char*>(ot_node_ptr(&out));
    EXPECT_EQ(*reinterpret_cast<const unsigned long*>(b), 6u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 4), 6), std::string("\x01\x02\x03\x04\x05\x06", 6));
    VariantClear(&v);

    v.vt = VT_ARRAY | VT_UI1;
    // One dimension with no elements: the array exists but has no data, which must stay distinct
    // from a null.
    SAFEARRAYBOUND none = {0, 0};
    v.parray = SafeArrayCreate(VT_UI1, 1, &none);
    out = {};
    ASSERT_EQ(VariantToObData(s(), &v, &out, 1), 0);
    ASSERT_EQ(out.type, OT_TYPE_BLOB);
    EXPECT_FALSE(ot_node_is_null(&out)) << "an empty byte array is an empty blob";
    EXPECT_EQ(*static_cast<const unsigned long*>(ot_node_ptr(&out)), 0u);
    VariantClear(&v);
}

TEST_F(Conversion, SafeArrayWalkTurnsTheFirstDimensionFastest)
{
    SAFEARRAY* a = bytes_2x3();
    ArrayIterator it(s());
    ASSERT_EQ(it.Set(a), 0);
    EXPECT_EQ(it.ElementCount(), 6u);
    std::vector<std::pair<LONG, LONG>> seen;
    // Reset goes to the first element and must succeed before Index is read. The loop records a
    // position before it calls Next, so the first element is not skipped and the last is still
    // taken when Next returns false.
    ASSERT_TRUE(it.Reset());
    do
        seen.push_back({it.Index()[0], it.Index()[1]});
    while (it.Next());
    const std::vector<std::pair<LONG, LONG>> expected = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}, {1, 2}};
    EXPECT_EQ(seen, expected);

    ASSERT_EQ(it.CopyFromSafeArrayToObArray(false), 0);
    OT_DATA_NODE array;
    // Get hands over the script array that the copy before it built, so the two calls must come in
    // this order.
    ASSERT_EQ(it.Get(&array), 0);
    EXPECT_EQ(array.type, OT_TYPE_CHAR);
    auto* items = static_cast<OB_NARRAY*>(ot_node_ptr(&array));
    ASSERT_EQ(ot_array_num_items(s(), items), 6u);
    // Script elements are addressed by one running number that follows the walk. Had the second
    // dimension turned fastest, item 1 would be element (0, 1) with the value 3.
    EXPECT_EQ(ot_array_index(s(), items, 1)->data, 2u) << "script element 1 is SAFEARRAY element (1, 0)";
    EXPECT_EQ(ot_array_index(s(), items, 2)->data, 3u);
    SafeArrayDestroy(a);
}

TEST_F(Conversion, ScriptArrayBoundsBecomeASafeArrayFromZero)
{
    // The script array runs from 5 to 7, three items. The SAFEARRAY keeps the count but not the
    // lower bound, so script element 5, holding 10, becomes index 0.
    const OB_ARRAY_BOUND bounds = {5, 7};
    OB_NARRAY* a = ot_array_create_bounded(s(), 3, (static_cast<unsigned long>(OT_TYPE_LONG) << 16) | 0xFFFF, 0, 1, &bounds);
    ASSERT_NE(a, nullptr);
    // ot_array_index counts from 0 whatever the declared bounds are, so the items are reached with
    // 0 to 2 and not 5 to 7.
    for (unsigned long i = 0; i < 3; ++i)
        *ot_array_index(s(), a, i) = {10 * (i + 1), OT_FLAGS_INLINE32, OT_TYPE_LONG};
    OT_DATA_NODE value = {reinterpret_cast<unsigned long>(a), OT_FLAGS_ARRAY, OT_TYPE_LONG};
    VARIANT v;
    ASSERT_EQ(ObDataToVariant(s(), &value, &v, nullptr), 0);
    ASSERT_EQ(v.vt, VT_ARRAY | VT_I4);
    LONG lower = -1, upper = -1;
    SafeArrayGetLBound(v.parray, 1, &lower);
    SafeArrayGetUBound(v.parray, 1, &upper);
    EXPECT_EQ(lower, 0);
    EXPECT_EQ(upper, 2);
    for (LONG i = 0; i < 3; ++i) {
        LONG item = 0;
        SafeArrayGetElement(v.parray, &i, &item);
        EXPECT_EQ(item, 10 * (i + 1));
    }

    // Back into the existing array: an empty SAFEARRAY clears its items.
    SAFEARRAYBOUND none = {0, 0};
    SAFEARRAY* empty = SafeArrayCreate(VT_I4, 1, &none);
    ArrayIterator back(s());
    // The first Set names the script array to write into and the second the SAFEARRAY to read
    // from. Because a target is already there, the copy changes it in place: item 0 held 10 and
    // must read 0 afterwards.
    ASSERT_EQ(back.Set(&value), 0);
    ASSERT_EQ(back.Set(empty), 0);
    ASSERT_EQ(back.CopyFromSafeArrayToObArray(false), 0);
    EXPECT_EQ(ot_array_index(s(), a, 0)->data, 0u);
    SafeArrayDestroy(empty);
    VariantClear(&v);
}

// The walk of a script array reads its bounds into a block of the session's storage, and gives the
// block back there: a conversion leaves the storage as it found it.
TEST_F(Conversion, AScriptArrayWalkLeavesNoBlockOfTheSessionBehind)
{
    const OB_ARRAY_BOUND bounds = {1, 3};
    OB_NARRAY* a = ot_array_create_bounded(s(), 3, (static_cast<unsigned long>(OT_TYPE_LONG) << 16) | 0xFFFF, 0, 1, &bounds);
    ASSERT_NE(a, nullptr);
    OT_DATA_NODE value = {reinterpret_cast<unsigned long>(a), OT_FLAGS_ARRAY, OT_TYPE_LONG};
    // Taken after the array is created, so the array's own blocks are in both counts and only what
    // the conversions leave behind can differ.
    qwstg_statistics before = {};
    qwstg_stat(s()->storage, &before);
    // Each round clears its VARIANT, whose SAFEARRAY is not the session's. A block kept per
    // conversion would raise the count by three.
    for (int i = 0; i < 3; ++i) {
        VARIANT v;
        ASSERT_EQ(ObDataToVariant(s(), &value, &v, nullptr), 0);
        VariantClear(&v);
    }
    qwstg_statistics after = {};
    qwstg_stat(s()->storage, &after);
    EXPECT_EQ(after.used_blocks, before.used_blocks);
}

// Server side: a by-reference VARIANT arrives as a by-reference argument; what the routine
// assigns to it goes back into the caller's VARIANT (a text as a new BSTR, the old one freed).
TEST_F(Conversion, ByReferenceVariantsReceiveWhatTheRoutineAssigned)
{
    // The VARIANTs hold only the addresses of these two locals, so the results are read from text
    // and number themselves, not from the VARIANTs.
    BSTR text = SysAllocString(L"old");
    LONG number = 4;
    VARIANT by_text, by_number;
    VariantInit(&by_text);
    VariantInit(&by_number);
    by_text.vt = VT_BYREF | VT_BSTR;
    by_text.pbstrVal = &text;
    by_number.vt = VT_BYREF | VT_I4;
    by_number.plVal = &number;
    OT_DATA_NODE text_arg = {}, number_arg = {};
    ASSERT_EQ(VariantToObData(s(), &by_text, &text_arg, 0), 0);
    ASSERT_EQ(VariantToObData(s(), &by_number, &number_arg, 0), 0);
    ASSERT_TRUE(ot_node_is_byref(&text_arg));
    ASSERT_TRUE(ot_node_is_byref(&number_arg));
    auto* text_pack = static_cast<OT_REFPAK*>(ot_node_ptr(&text_arg));
    auto* number_pack = static_cast<OT_REFPAK*>(ot_node_ptr(&number_arg));
    // The old value must be visible to the routine before it assigns anything, so the argument
    // works for input as well as output.
    EXPECT_STREQ(static_cast<const char*>(ot_node_ptr(ot_refpak_target(s(), text_pack))), "old");
    EXPECT_EQ(ot_refpak_target(s(), number_pack)->data, 4u);
    // The routine's assignments.
    ot_assign_ref_string(s(), text_pack, ob_dup_string(s(), "new text"), 0);
    ot_assign_ref_long(s(), number_pack, 99, 0);
    // Copies the pack's current value through the VARIANT's pointer and then releases the holder.
    // text_pack and number_pack must not be used after these two calls.
    EXPECT_EQ(CleanUpOLEToQWCallArgument(s(), &by_text, &text_arg, nullptr), 0);
    EXPECT_EQ(CleanUpOLEToQWCallArgument(s(), &by_number, &number_arg, nullptr), 0);
    EXPECT_STREQ(text, L"new text");
    EXPECT_EQ(number, 99);
    EXPECT_FALSE(ot_node_is_byref(&text_arg)) << "the holder is released";
    // text now points to the new BSTR, which belongs to the test. Clearing by_text would not free
    // it, since VariantClear leaves by-reference data alone.
    SysFreeString(text);
}

// Conversion to a declared parameter type: the value's own VARIANT changed to the declared type;
// a pointer or an out parameter is by reference, a VARIANT* one is passed as a reference to a
// VARIANT.
TEST_F(Conversion, TypedConversionFollowsTheDeclaredParameter)
{
    // In the VARIANT* row the result stays a plain VT_I4 and as_variant becomes 1: the caller has
    // to pass the VARIANT's address itself. A VARIANT taken by value needs neither a reference nor
    // a change of type, so as_variant stays 0.
    const struct {
        const char* what;
        VARTYPE declared, pointed;
        USHORT flags;
        VARTYPE vt;
        int as_variant;
    } rows[] = {
        {"long to a declared long", VT_I4, 0, PARAMFLAG_FIN, VT_I4, 0},
        {"long to a declared double", VT_R8, 0, PARAMFLAG_FIN, VT_R8, 0},
        {"long to a declared text", VT_BSTR, 0, PARAMFLAG_FIN, VT_BSTR, 0},
        {"long to a pointer to short", VT_PTR, VT_I2, PARAMFLAG_FIN, VT_I2 | VT_BYREF, 0},
        {"long to an out long", VT_I4, 0, PARAMFLAG_FOUT, VT_I4 | VT_BYREF, 0},
        {"long to a VARIANT*", VT_PTR, VT_VARIANT, PARAMFLAG_FIN, VT_I4, 1},
        {"long to a VARIANT", VT_VARIANT, 0, PARAMFLAG_FIN, VT_I4, 0},
    };
    for (const auto& r : rows) {
        OT_DATA_NODE value = {42, OT_FLAGS_INLINE32, OT_TYPE_LONG};
        TYPEDESC pointed = {};
        pointed.vt = r.pointed;
        ELEMDESC declared = {};
        declared.tdesc.vt = r.declared;
        // lptdesc shares a union with other descriptions and has a meaning only for VT_PTR.
        // pointed must live until the conversion has read it.
        if (r.declared == VT_PTR)
            declared.tdesc.lptdesc = &pointed;
        declared.paramdesc.wParamFlags = r.flags;
        VARIANT v;
        int as_variant = 0;
        ASSERT_EQ(ObDataToTypedVariant(s(), &value, &v, &declared, &as_variant), 0) << r.what;
        EXPECT_EQ(v.vt, r.vt) << r.what;
        EXPECT_EQ(as_variant, r.as_variant) << r.what;
        // The by-reference bit is masked off because those results also keep their data inline:
        // the pointer to short row has 42 in iVal, not an address. Only the text owns memory and
        // needs clearing.
        if ((v.vt & ~VT_BYREF) == VT_BSTR) {
            EXPECT_STREQ(v.bstrVal, L"42") << r.what;
            VariantClear(&v);
        } else if ((v.vt & ~VT_BYREF) == VT_R8) {
            EXPECT_EQ(v.dblVal, 42.0) << r.what;
        } else if ((v.vt & ~VT_BYREF) == VT_I2) {
            EXPECT_EQ(v.iVal, 42) << r.what;
        } else {
            EXPECT_EQ(v.lVal, 42) << r.what;
        }
    }
    OT_DATA_NODE null = {0, OT_FLAGS_INLINE32 | OT_FLAG_NULL, OT_TYPE_LONG};
    ELEMDESC declared = {};
    declared.tdesc.vt = VT_I4;
    VARIANT v;
    int as_variant = 0;
    ASSERT_EQ(ObDataToTypedVariant(s(), &null, &v, &declared, &as_variant), 0);
    EXPECT_EQ(v.vt, VT_NULL) << "a null value stays null whatever is declared";
}

TEST_F(Conversion, TypeMapsBothWays)
{
    // VT_NULL is the answer for a type with no VARTYPE, such as a longlong. A blob maps to VT_UI1,
    // its element type; the conversion itself adds VT_ARRAY.
    const struct {
        unsigned short type;
        VARTYPE vt;
    } out[] = {{OT_TYPE_INT, VT_I2},       {OT_TYPE_UINT, VT_I2},   {OT_TYPE_LONG, VT_I4},  {OT_TYPE_ULONG, VT_I4},
               {OT_TYPE_REAL, VT_R4},      {OT_TYPE_DEC, VT_R8},    {OT_TYPE_STRING, VT_BSTR}, {OT_TYPE_ANY, VT_VARIANT},
               {OT_TYPE_BLOB, VT_UI1},     {OT_TYPE_TIME, VT_DATE}, {16512, VT_DISPATCH},  {16513, VT_STORAGE},
               {16514, VT_STREAM},         {OT_TYPE_LONGLONG, VT_NULL}, {16480, VT_NULL}};
    for (const auto& r : out)
        EXPECT_EQ(TypeToVarType(r.type), r.vt) << r.type;
    // The two maps are not inverses: VT_I8 and VT_UI8 give the 32-bit long and ulong, and
    // OT_TYPE_UINT leaves as VT_I2. OT_TYPE_VOID is the answer for currency, decimal and IUnknown.
    const struct {
        VARTYPE vt;
        unsigned short type;
    } in[] = {{VT_EMPTY, OT_TYPE_ANY}, {VT_INT, OT_TYPE_INT},     {VT_I8, OT_TYPE_LONG},    {VT_DATE, OT_TYPE_DATETIME},
              {VT_LPWSTR, OT_TYPE_STRING}, {VT_DISPATCH, 16512}, {VT_BLOB_OBJECT, OT_TYPE_BOOL}, {VT_I1, OT_TYPE_CHAR},
              {VT_UINT, OT_TYPE_UINT}, {VT_UI8, OT_TYPE_ULONG},   {VT_BLOB, OT_TYPE_BLOB},  {VT_STORED_OBJECT, 16513},
              {VT_CY, OT_TYPE_VOID},   {VT_UNKNOWN, OT_TYPE_VOID}, {VT_DECIMAL, OT_TYPE_VOID}};
    for (const auto& r : in)
        EXPECT_EQ(VarTypeToType(r.vt), r.type) << r.vt;
}

} // namespace
