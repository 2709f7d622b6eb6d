// The converter between automation values and component values, by tables of pairs worked out
// by hand: texts through the ANSI code page, flags, numbers coerced from other VARIANT types,
// DATE against dates, times and date-times, decimals through a double.
#include <gtest/gtest.h>

#include <windows.h>
#include <oleauto.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "standins/adorecordset/recordset.h"
#include "tests/component/fixture_library.h"
#include "webgrid/convert/type_converter.h"

namespace {

using qw::webgrid::QWCOMTypeConverter;
using namespace qw::webgrid;

// Owns one reference and gives it back on leaving the scope; &held.p is passed where a call
// returns an object. Only the destructor releases: a pointer written over p replaces the old one
// without releasing it, and a copy of a Held would release the same reference twice.
template <class T>
struct Held {
    T* p = nullptr;
    ~Held()
    {
        if (p)
            p->Release();
    }
};

std::string text_of(QWIString* s)
{
    const char* t = nullptr;
    s->GetText(&t);
    return t ? t : "<none>";
}

struct DateFields {
    int year, month, day;  // as in the calendar
};

// The component counts years from 1900 and months from 0, but days from 1. A record of 100, 0, 1
// therefore comes out as 2000, 1, 1.
DateFields fields(QWIDate* d)
{
    short y = 0;
    long m = 0, day = 0;
    d->GetYear(&y);
    d->GetMonth(&m);
    d->GetDay(&day);
    return {y + 1900, static_cast<int>(m) + 1, static_cast<int>(day)};
}

// The converter is built without a session, which the conversions in these tests do without.
// Arrays and result sets get one from the fixtures further down.
class Converter : public ::testing::Test {
protected:
    QWCOMTypeConverter c{nullptr};
};

TEST_F(Converter, TextsCrossThroughTheAnsiCodePage)
{
    // The length is given apart from the text because a BSTR may hold nulls inside. The expected
    // bytes suppose an ANSI code page such as 1252, in which the accented letter is the single
    // byte E9.
    struct Case {
        const wchar_t* wide;
        UINT length;
        const char* ansi;
    } cases[] = {
        {L"", 0, ""},
        {L"abc", 3, "abc"},
        {L"ab\0cd", 5, "ab"},  // the component string ends at an embedded null
        {L"\x00e9t\x00e9", 3, "\xe9t\xe9"},
        {L"\x4e2d", 1, "?"},  // missing from the code page: its default character
    };
    for (const Case& k : cases) {
        // With length 0 this still allocates a BSTR, so the first row tests an empty text. The
        // null BSTR is a different case and is tested after the loop.
        BSTR b = SysAllocStringLen(k.wide, k.length);
        Held<QWIString> s;
        ASSERT_EQ(c.BSTRToString(&s.p, b), 0);
        EXPECT_EQ(text_of(s.p), k.ansi);
        SysFreeString(b);
    }
    Held<QWIString> s;
    EXPECT_EQ(c.BSTRToString(&s.p, nullptr), QWCOM_E_NULLARG);
    EXPECT_EQ(s.p, nullptr);
    BSTR none = nullptr;
    ASSERT_EQ(c.BSTRRefToString(&s.p, &none), 0);  // through a pointer a null BSTR is empty
    EXPECT_EQ(text_of(s.p), "");
}

TEST_F(Converter, StringsBecomeBstrsAndAStringWithoutTextAnEmptyOne)
{
    // The string object without text and the one with an empty text must both give an allocated
    // BSTR, never a null one.
    for (const char* t : {static_cast<const char*>(nullptr), "", "x\xe9y"}) {
        Held<QWIString> s;
        ASSERT_EQ(CreateQWIString(t, &s.p), QWRESULT_OK);
        BSTR b = nullptr;
        ASSERT_EQ(c.StringToBSTR(&b, s.p), 0);
        ASSERT_NE(b, nullptr);
        // Only the third text has characters, so a single wide literal is enough as the expected
        // value for the non-empty case.
        EXPECT_EQ(std::wstring(b), t && *t ? L"x\x00e9y" : L"");
        SysFreeString(b);
    }
    BSTR b = nullptr;
    EXPECT_EQ(c.StringToBSTR(&b, nullptr), QWCOM_E_NULLARG);
}

TEST_F(Converter, FlagsTakeMinusOneAsTrueAndKeepOtherNumbers)
{
    // Only VARIANT_TRUE (-1) is turned into 1; another number passes unchanged, as -2 shows. Code
    // that compares the result with 1 would not take -2 for true.
    const std::pair<VARIANT_BOOL, long> in[] = {{-1, 1}, {0, 0}, {1, 1}, {-2, -2}};
    for (auto [flag, expected] : in) {
        long b = 99;
        EXPECT_EQ(c.VariantBoolToBoolean(&b, flag), 0);
        EXPECT_EQ(b, expected) << flag;
    }
    // In this direction the number is lost: 7 is written as -1, which would then read back as 1.
    const std::pair<long, VARIANT_BOOL> out[] = {{1, -1}, {0, 0}, {7, -1}, {-3, -1}};
    for (auto [value, expected] : out) {
        // The start value is none of the expected results, so a call that left its destination
        // alone would be noticed.
        VARIANT_BOOL b = 5;
        EXPECT_EQ(c.BooleanToVariantBool(&b, value), 0);
        EXPECT_EQ(b, expected) << value;
    }
    EXPECT_EQ(c.VariantBoolToBoolean(nullptr, -1), QWCOM_E_NULLARG);
}

TEST_F(Converter, VariantsAreReadThroughCoercion)
{
    // One VARIANT for each way a value can arrive: no value, a null, a number, a text, and a
    // reference to a variable of the test. An empty one coerces to 0 or to an empty text, whereas
    // VT_NULL cannot be coerced at all.
    VARIANT empty;
    VariantInit(&empty);
    VARIANT null;
    VariantInit(&null);
    V_VT(&null) = VT_NULL;
    VARIANT i4;
    V_VT(&i4) = VT_I4;
    V_I4(&i4) = -7;
    VARIANT text;
    V_VT(&text) = VT_BSTR;
    V_BSTR(&text) = SysAllocString(L"12.5");
    double r8 = 3.25;
    VARIANT byref;
    V_VT(&byref) = VT_R8 | VT_BYREF;
    V_R8REF(&byref) = &r8;

    double d = -1;
    EXPECT_EQ(c.VariantToDouble(&d, empty), 0);
    EXPECT_EQ(d, 0.0);
    EXPECT_EQ(c.VariantToDouble(&d, i4), 0);
    EXPECT_EQ(d, -7.0);
    EXPECT_EQ(c.VariantToDouble(&d, text), 0);  // the prefix's locale writes a decimal point
    EXPECT_EQ(d, 12.5);
    EXPECT_EQ(c.VariantToDouble(&d, byref), 0);
    EXPECT_EQ(d, 3.25);
    d = 42;
    EXPECT_LT(c.VariantToDouble(&d, null), 0);  // the coercion's own failure, destination kept
    EXPECT_EQ(d, 42.0);

    short s = 0;
    EXPECT_EQ(c.VariantToInteger(&s, i4), 0);
    EXPECT_EQ(s, -7);
    long l = 9;
    EXPECT_EQ(c.VariantToBoolean(&l, empty), 0);
    EXPECT_EQ(l, 0);
    // The long -7 reads as 1 and not as -7, unlike a VARIANT_BOOL of -2 above: coercing to VT_BOOL
    // first reduces every non-zero number to VARIANT_TRUE.
    EXPECT_EQ(c.VariantToBoolean(&l, i4), 0);
    EXPECT_EQ(l, 1);
    Held<QWIString> str;
    ASSERT_EQ(c.VariantToString(&str.p, empty), 0);
    EXPECT_EQ(text_of(str.p), "");
    Held<QWIString> num;
    ASSERT_EQ(c.VariantToString(&num.p, i4), 0);
    EXPECT_EQ(text_of(num.p), "-7");
    // Only this VARIANT owns memory. The one by reference points at the local r8 and must not be
    // freed.
    VariantClear(&text);
}

TEST_F(Converter, CharactersTakeTheFirstByteOfAText)
{
    // A text by value gives its first byte, and both an empty text and a null BSTR give 0 rather
    // than an error.
    struct Case {
        const wchar_t* text;
        unsigned char expected;
    } cases[] = {{L"AB", 'A'}, {L"", 0}, {nullptr, 0}};
    for (const Case& k : cases) {
        VARIANT v;
        V_VT(&v) = VT_BSTR;
        V_BSTR(&v) = k.text ? SysAllocString(k.text) : nullptr;
        unsigned char b = 0x55;
        EXPECT_EQ(c.VariantToCharacter(&b, v), 0);
        EXPECT_EQ(b, k.expected);
        VariantClear(&v);
    }
    // By reference a text is coerced as a number.
    BSTR digits = SysAllocString(L"65"), letter = SysAllocString(L"A");
    // The same type by reference takes another route. "65" is read as the number 65, while by
    // value its first byte would be the digit 6, that is 54.
    VARIANT ref;
    V_VT(&ref) = VT_BSTR | VT_BYREF;
    V_BSTRREF(&ref) = &digits;
    unsigned char b = 0;
    EXPECT_EQ(c.VariantToCharacter(&b, ref), 0);
    EXPECT_EQ(b, 65);
    V_BSTRREF(&ref) = &letter;
    // "A" is no number, so the coercion fails here, although the same letter by value would be
    // accepted.
    EXPECT_LT(c.VariantToCharacter(&b, ref), 0);
    SysFreeString(digits);
    SysFreeString(letter);
}

TEST_F(Converter, WritersStoreThroughAReferenceOrIntoTheClearedVariant)
{
    VARIANT v;
    V_VT(&v) = VT_BSTR;
    V_BSTR(&v) = SysAllocString(L"old");  // freed by the writer
    EXPECT_EQ(c.LongToVariant(&v, 12), 0);
    EXPECT_EQ(V_VT(&v), VT_I4);
    EXPECT_EQ(V_I4(&v), 12);

    double target = 0;
    // The VARIANT now holds a plain long and owns nothing, so it can be given a new type without
    // being cleared first.
    V_VT(&v) = VT_R8 | VT_BYREF;
    V_R8REF(&v) = &target;
    EXPECT_EQ(c.DoubleToVariant(&v, 2.5), 0);
    // The VARIANT must remain a reference to the caller's variable; only the variable changes.
    EXPECT_EQ(V_VT(&v), VT_R8 | VT_BYREF);
    EXPECT_EQ(target, 2.5);

    VARIANT b;
    VariantInit(&b);
    EXPECT_EQ(c.BooleanToVariant(&b, 3), 0);
    EXPECT_EQ(V_VT(&b), VT_BOOL);
    EXPECT_EQ(V_BOOL(&b), VARIANT_TRUE);
}

// A by-reference VARIANT is written only when it refers to storage of the writer's own type (or
// to a VARIANT, which is then written as a plain one); anything else is refused and untouched.
TEST_F(Converter, WritersThroughAReferenceCheckTheReferencedType)
{
    // The referenced variable is the first member and the others lie directly behind it. A double
    // written where a short is expected covers 8 bytes and would overwrite guard and more, so
    // checking all three members detects a write of any of the widths tried below.
    struct Guarded {
        short value = 7;
        short guard = 0x5A5A;
        long more = 0x12345678;
    };
    Held<QWIDecimal> dec;
    ASSERT_EQ(c.DoubleToDecimal(&dec.p, 1.5), 0);
    Held<QWIString> text;
    ASSERT_EQ(CreateQWIString("abc", &text.p), QWRESULT_OK);
    // Some of the referenced types are narrower than what the writer stores and some are wider,
    // such as a short going into a long. The refusal must therefore come from comparing types, not
    // from whether the value would fit.
    struct Case {
        const char* what;
        VARTYPE referenced;
        std::function<long(VARIANT*)> write;
    } cases[] = {
        {"double into a short", VT_I2, [&](VARIANT* v) { return c.DoubleToVariant(v, 2.5); }},
        {"long into a short", VT_I2, [&](VARIANT* v) { return c.LongToVariant(v, 9); }},
        {"short into a long", VT_I4, [&](VARIANT* v) { return c.IntegerToVariant(v, 9); }},
        {"decimal into a long", VT_I4, [&](VARIANT* v) { return c.DecimalToVariant(v, dec.p); }},
        {"string into a short", VT_I2, [&](VARIANT* v) { return c.StringToVariant(v, text.p); }},
        {"date into a short", VT_I2, [&](VARIANT* v) {
             // The record is 1 January 2000. The status is kept in r so that the date can be
             // released before returning.
             QWIDate* d = nullptr;
             CreateQWIDate(100, 0, 1, &d);
             const long r = c.DateToVariant(v, d);
             d->Release();
             return r;
         }},
        {"boolean into a byte", VT_UI1, [&](VARIANT* v) { return c.BooleanToVariant(v, 1); }},
        {"character into a boolean", VT_BOOL, [&](VARIANT* v) { return c.CharacterToVariant(v, 'x'); }},
    };
    for (const Case& k : cases) {
        Guarded storage;
        // No initialisation or clearing is needed: a by-reference VARIANT owns nothing, and both
        // its fields are set before the call.
        VARIANT v;
        V_VT(&v) = k.referenced | VT_BYREF;
        V_BYREF(&v) = &storage;
        EXPECT_EQ(k.write(&v), DISP_E_TYPEMISMATCH) << k.what;
        EXPECT_EQ(V_VT(&v), k.referenced | VT_BYREF) << k.what;
        EXPECT_EQ(V_BYREF(&v), &storage) << k.what;
        EXPECT_EQ(storage.value, 7) << k.what;
        EXPECT_EQ(storage.guard, 0x5A5A) << k.what;
        EXPECT_EQ(storage.more, 0x12345678) << k.what;
    }

    // The writer's own type: stored through the reference.
    VARIANT_BOOL flag = 0;
    VARIANT v;
    V_VT(&v) = VT_BOOL | VT_BYREF;
    V_BOOLREF(&v) = &flag;
    EXPECT_EQ(c.BooleanToVariant(&v, 1), 0);
    EXPECT_EQ(flag, VARIANT_TRUE);
    DECIMAL stored = {};
    V_VT(&v) = VT_DECIMAL | VT_BYREF;
    V_DECIMALREF(&v) = &stored;
    EXPECT_EQ(c.DecimalToVariant(&v, dec.p), 0);
    // A DECIMAL is an integer with a power of ten: 15 with scale 1 is 1.5.
    EXPECT_EQ(stored.scale, 1);
    EXPECT_EQ(stored.Lo32, 15u);

    // A reference to a VARIANT: the VARIANT it refers to is written as a plain one (its text freed).
    VARIANT inner;
    V_VT(&inner) = VT_BSTR;
    V_BSTR(&inner) = SysAllocString(L"old");
    V_VT(&v) = VT_VARIANT | VT_BYREF;
    V_VARIANTREF(&v) = &inner;
    EXPECT_EQ(c.DoubleToVariant(&v, 2.5), 0);
    EXPECT_EQ(V_VT(&v), VT_VARIANT | VT_BYREF);
    EXPECT_EQ(V_VT(&inner), VT_R8);
    EXPECT_EQ(V_R8(&inner), 2.5);
    // A second write through the same reference replaces the double by a text. That text belongs
    // to inner, so inner is the one to clear afterwards, not v.
    EXPECT_EQ(c.StringToVariant(&v, text.p), 0);
    ASSERT_EQ(V_VT(&inner), VT_BSTR);
    EXPECT_EQ(std::wstring(V_BSTR(&inner)), L"abc");
    VariantClear(&inner);
}

TEST_F(Converter, DatesCountDaysFromTheEndOf1899)
{
    // The date is the whole part of the DATE, cut towards zero, and the time of day is dropped:
    // -1.25 is day -1, 29 December 1899, and goes back as -1.0. Day 1 is 31 December 1899, which
    // the component holds as January 1900 with day 0.
    struct Case {
        DATE in;
        DateFields date;
        DATE back;
    } cases[] = {
        {2.0, {1900, 1, 1}, 2.0},          {0.0, {1899, 12, 30}, 0.0},
        {-1.25, {1899, 12, 29}, -1.0},     {1.5, {1900, 1, 0}, 1.0},  // the reference record itself
        {36526.75, {2000, 1, 1}, 36526.0},
    };
    for (const Case& k : cases) {
        Held<QWIDate> d;
        ASSERT_EQ(c.DATEToDate(&d.p, k.in), 0) << k.in;
        const DateFields f = fields(d.p);
        // A day of 0 in the table marks the reference record, whose raw fields are checked. The
        // other dates are compared by their distance in days from a date built for the purpose;
        // there the fields only serve the failure message.
        if (k.date.day != 0) {
            Held<QWIDate> expected;
            ASSERT_EQ(
                CreateQWIDate(static_cast<short>(k.date.year - 1900), k.date.month - 1, k.date.day, &expected.p),
                QWRESULT_OK);
            long days = 99;
            ASSERT_EQ(d.p->DaysAfter(expected.p, &days), QWRESULT_OK);
            EXPECT_EQ(days, 0) << k.in << " gave " << f.year << "-" << f.month << "-" << f.day;
        } else {
            EXPECT_EQ(f.year, 1900);
            EXPECT_EQ(f.month, 1);
            EXPECT_EQ(f.day, 0);
        }
        // The way back gives whole days, so exact comparison is right here, and 36526.75 returns
        // as 36526.
        DATE back = 99;
        EXPECT_EQ(c.DateToDATE(&back, d.p), 0);
        EXPECT_EQ(back, k.back) << k.in;
    }
}

TEST_F(Converter, TimesAreTheFractionOfADay)
{
    // The day is ignored and the fraction is taken without its sign: 123.75 gives 18:00 and
    // returns as 0.75, and -1.25 gives 06:00 and returns as 0.25. The last row is one second,
    // 1/86400 of a day.
    struct Case {
        DATE in;
        long hour, minute, second;
        DATE back;
    } cases[] = {
        {0.75, 18, 0, 0, 0.75},
        {123.75, 18, 0, 0, 0.75},
        {-1.25, 6, 0, 0, 0.25},
        {0.5 - 1e-12, 12, 0, 0, 0.5},  // short of noon by less than the allowance
        {1.0 - 1e-12, 24, 0, 0, 1.0},  // not normalised
        {0.0000115740740741, 0, 0, 1, 1.0 / 86400},
    };
    for (const Case& k : cases) {
        Held<QWITime> t;
        ASSERT_EQ(c.DATEToTime(&t.p, k.in), 0);
        long h = -1, m = -1, s = -1;
        t.p->GetHour(&h);
        t.p->GetMinute(&m);
        t.p->GetSecond(&s);
        EXPECT_EQ(h, k.hour) << k.in;
        EXPECT_EQ(m, k.minute) << k.in;
        EXPECT_EQ(s, k.second) << k.in;
        DATE back = 99;
        EXPECT_EQ(c.TimeToDATE(&back, t.p), 0);
        // The value is computed from hours, minutes and seconds, so the comparison allows for
        // rounding in the last digits.
        EXPECT_DOUBLE_EQ(back, k.back) << k.in;
    }
}

TEST_F(Converter, DateTimesKeepTheTimeOfDayAsTheAbsoluteFraction)
{
    // The sign of a DATE belongs to its day, and the fraction counts forward within that day.
    // -1.25 is split into day -1 and 06:00 and has to be joined again as -(1 + 0.25); simply
    // adding the two parts would give -0.75.
    for (DATE in : {-1.25, 2.75, 0.5, 36526.5}) {
        Held<QWIDateTime> dt;
        ASSERT_EQ(c.DATEToDateTime(&dt.p, in), 0);
        Held<QWIDate> d;
        Held<QWITime> t;
        ASSERT_EQ(dt.p->GetDate(&d.p), QWRESULT_OK);
        ASSERT_EQ(dt.p->GetTime(&t.p), QWRESULT_OK);
        DATE back = 99;
        EXPECT_EQ(c.DateTimeToDATE(&back, dt.p), 0);
        EXPECT_DOUBLE_EQ(back, in);
    }
    // 1899-12-29 06:00:00
    Held<QWIDate> d;
    Held<QWITime> t;
    Held<QWIDateTime> dt;
    // The year is -1 because it counts from 1900, and month 11 is December because months count
    // from 0.
    ASSERT_EQ(CreateQWIDate(-1, 11, 29, &d.p), QWRESULT_OK);
    ASSERT_EQ(CreateQWITime(6, 0, 0, &t.p), QWRESULT_OK);
    ASSERT_EQ(CreateQWIDateTime(d.p, t.p, &dt.p), QWRESULT_OK);
    DATE out = 0;
    EXPECT_EQ(c.DateTimeToDATE(&out, dt.p), 0);
    EXPECT_DOUBLE_EQ(out, -1.25);
    VARIANT v;
    VariantInit(&v);
    EXPECT_EQ(c.DateTimeToVariant(&v, dt.p), 0);
    EXPECT_EQ(V_VT(&v), VT_DATE);
    EXPECT_DOUBLE_EQ(V_DATE(&v), -1.25);
}

TEST_F(Converter, DecimalsCrossThroughADouble)
{
    // 12.5 has an exact binary form, so the passage through a double loses nothing and the results
    // can be compared exactly.
    Held<QWIDecimal> dec;
    ASSERT_EQ(c.DoubleToDecimal(&dec.p, 12.5), 0);
    double d = 0;
    EXPECT_EQ(c.DecimalToDouble(&d, dec.p), 0);
    EXPECT_EQ(d, 12.5);

    VARIANT v;
    VariantInit(&v);
    EXPECT_EQ(c.DecimalToVariant(&v, dec.p), 0);
    ASSERT_EQ(V_VT(&v), VT_DECIMAL);
    // 125 with scale 1, that is 125 / 10.
    EXPECT_EQ(V_DECIMAL(&v).scale, 1);
    EXPECT_EQ(V_DECIMAL(&v).Lo32, 125u);

    // Besides storage of type VT_DECIMAL this writer also accepts a reference to a double, while
    // the reference to a long tried earlier was refused.
    double target = 0;
    VARIANT ref;
    V_VT(&ref) = VT_R8 | VT_BYREF;
    V_R8REF(&ref) = &target;
    EXPECT_EQ(c.DecimalToVariant(&ref, dec.p), 0);
    EXPECT_EQ(V_VT(&ref), VT_R8 | VT_BYREF);  // stays a double
    EXPECT_EQ(target, 12.5);

    // A VT_DECIMAL read back passes through a double.
    Held<QWIDecimal> back;
    ASSERT_EQ(c.VariantToDecimal(&back.p, v), 0);
    EXPECT_EQ(c.DecimalToDouble(&d, back.p), 0);
    EXPECT_EQ(d, 12.5);

    // A decimal just created and never given a value cannot be written. The writer has to fail
    // before it touches the destination, so the VARIANT is still a long afterwards.
    Held<QWIDecimal> null;
    ASSERT_EQ(CreateQWIDecimal(&null.p), QWRESULT_OK);
    VARIANT untouched;
    V_VT(&untouched) = VT_I4;
    V_I4(&untouched) = 5;
    EXPECT_EQ(c.DecimalToVariant(&untouched, null.p), QWRESULT_FAIL);
    EXPECT_EQ(V_VT(&untouched), VT_I4);
}

}  // namespace

namespace {

using qw::webgrid::QWCOMModeObject;

// Makes an array of one or two dimensions, which the caller must destroy. Count and lower bound
// apply to the first dimension; the second is fixed at two elements from 0 and is ignored when
// dims is 1.
SAFEARRAY* bytes(VARTYPE vt, UINT dims, LONG lower, ULONG count)
{
    SAFEARRAYBOUND b[2] = {{count, lower}, {2, 0}};
    return SafeArrayCreate(vt, dims, b);
}

TEST_F(Converter, ByteArraysBecomeBlobsAndBack)
{
    // Two dimensions are refused, and so are elements of two bytes. Signed bytes are accepted as
    // well as unsigned ones.
    struct Case {
        VARTYPE vt;
        UINT dims;
        long status;
    } shapes[] = {{VT_UI1, 2, QWCOM_E_NULLARG}, {VT_I2, 1, QWCOM_E_NULLARG}, {VT_I1, 1, 0}};
    for (const Case& k : shapes) {
        SAFEARRAY* a = bytes(k.vt, k.dims, 0, 3);
        Held<QWIBlob> blob;
        EXPECT_EQ(c.SafeArrayRefToBlob(&blob.p, &a), k.status) << k.vt << " " << k.dims;
        SafeArrayDestroy(a);
    }
    // An empty byte array gives an empty blob.
    SAFEARRAY* empty = bytes(VT_UI1, 1, 0, 0);
    Held<QWIBlob> none;
    ASSERT_EQ(c.SafeArrayRefToBlob(&none.p, &empty), 0);
    ASSERT_NE(none.p, nullptr);
    unsigned long size = 9;
    none.p->GetSize(&size);
    EXPECT_EQ(size, 0u);
    SafeArrayDestroy(empty);
    SAFEARRAY* target = nullptr;
    EXPECT_EQ(c.BlobToSafeArray(&target, none.p), QWCOM_E_NULLARG);

    // Five bytes into a one-based byte array: it becomes 0 to 4 and holds them.
    Held<QWIBlob> five;
    ASSERT_EQ(CreateQWIBlob(5, "\x01\x02\x03\x04\x05", &five.p), QWRESULT_OK);
    // The array starts with another base and with too few elements, so the call has to change its
    // bounds and not merely copy.
    target = bytes(VT_UI1, 1, 1, 2);
    ASSERT_EQ(c.BlobToSafeArray(&target, five.p), 0);
    LONG lower = -1, upper = -1;
    SafeArrayGetLBound(target, 1, &lower);
    SafeArrayGetUBound(target, 1, &upper);
    EXPECT_EQ(lower, 0);
    EXPECT_EQ(upper, 4);
    unsigned char* data = nullptr;
    // Access locks the array, and a locked array can be neither re-dimensioned nor destroyed, so
    // the matching SafeArrayUnaccessData must follow.
    SafeArrayAccessData(target, reinterpret_cast<void**>(&data));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), 5), std::string("\x01\x02\x03\x04\x05", 5));
    SafeArrayUnaccessData(target);

    // Through a VARIANT that refers to a VARIANT holding the array.
    VARIANT holder, ref;
    // The holder only borrows the array. SafeArrayDestroy at the end of the test frees it, so
    // clearing the holder too would free it twice.
    V_VT(&holder) = VT_ARRAY | VT_UI1;
    V_ARRAY(&holder) = target;
    V_VT(&ref) = VT_BYREF | VT_VARIANT;
    V_VARIANTREF(&ref) = &holder;
    Held<QWIBlob> back;
    ASSERT_EQ(c.VariantToBlob(&back.p, &ref), 0);
    back.p->GetSize(&size);
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(c.BlobToVariant(&ref, five.p), E_FAIL);  // a reference to a VARIANT is not written
    VARIANT scalar;
    V_VT(&scalar) = VT_I4;
    V_I4(&scalar) = 1;
    EXPECT_EQ(c.VariantToBlob(&back.p, &scalar), QWCOM_E_NULLARG);
    SafeArrayDestroy(target);
}

TEST(TypeTable, LooksUpTheFirstMatchingRowWithoutRegardToCase)
{
    const char* name = nullptr;
    // The lookup works by either key: with a null C type the VARTYPE decides, and in the next call
    // the C type's text does.
    EXPECT_EQ(qw::webgrid::GetTypeNameOfAutomationType(nullptr, VT_R8, &name), S_OK);
    EXPECT_STREQ(name, "double");
    EXPECT_EQ(qw::webgrid::GetTypeNameOfAutomationType("SAFEARRAY **", 0, &name), S_OK);
    EXPECT_STREQ(name, "blob");
    EXPECT_EQ(qw::webgrid::GetTypeNameOfAutomationType(nullptr, VT_DISPATCH, &name), S_OK);
    EXPECT_STREQ(name, "Instance");
    EXPECT_EQ(qw::webgrid::GetCTypeName("BLOB", &name), S_OK);
    // The text returned for the C type ends in a blank, and the comparison includes it.
    EXPECT_STREQ(name, "SAFEARRAY ** ");
    // A VARIANT_BOOL is itself a short in C, and the first matching row decides, so the answer is
    // boolean rather than a name for whole numbers.
    EXPECT_EQ(qw::webgrid::GetTypeNameOfCType("short", &name), S_OK);
    EXPECT_STREQ(name, "boolean");
    EXPECT_EQ(qw::webgrid::GetTypeNameOfCType("void", &name), S_OK);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(qw::webgrid::GetCTypeName("nosuch", &name), E_FAIL);
    EXPECT_EQ(qw::webgrid::GetCTypeName(nullptr, &name), E_INVALIDARG);
    VARTYPE vt = 0;
    EXPECT_EQ(qw::webgrid::GetAutomationType("Date", nullptr, &vt), S_OK);
    EXPECT_EQ(vt, VT_DATE);
    EXPECT_EQ(qw::webgrid::GetAutomationType("date", nullptr, nullptr), E_INVALIDARG);
    // The value passed by pointer selects the form the caller asks about: for blob, form 0 answers
    // 0 and form 1 answers 1.
    long flag = 7;
    const long c_form = 0, automation_form = 1;
    EXPECT_EQ(qw::webgrid::GetTypeFlag("blob", &c_form, &flag), S_OK);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(qw::webgrid::GetTypeFlag("blob", &automation_form, &flag), S_OK);
    EXPECT_EQ(flag, 1);
    // An unknown name succeeds here, unlike in GetCTypeName, and leaves the flag as it was. A
    // caller can only notice this if it gave the flag a value beforehand.
    flag = 7;
    EXPECT_EQ(qw::webgrid::GetTypeFlag("nosuch", &automation_form, &flag), S_OK);
    EXPECT_EQ(flag, 7);
}

// A mode object with two fixed modes that records the last value it was given. Each method does
// its work and returns 0 in one comma expression.
struct Modes : QWCOMModeObject {
    long a, b, value = -1;
    Modes(long x, long y) : a(x), b(y) {}
    long __stdcall GetFirstMode(long* m) override { return *m = a, 0; }
    long __stdcall GetSecondMode(long* m) override { return *m = b, 0; }
    long __stdcall SetValue(long v) override { return value = v, 0; }
};

TEST(CombineModes, FoldsTwoModesIntoOne)
{
    // Each row holds the first mode, the second mode and the expected result. A 1 on either side
    // wins over a 2, a 2 wins over a 0, and 3 counts like 1: the pair 2, 1 and the pair 3, 0 both
    // give 1.
    const long cases[][3] = {{0, 2, 2}, {1, 0, 1}, {2, 2, 2}, {0, 0, 0}, {3, 0, 1}, {2, 1, 1}};
    for (const auto& k : cases) {
        Modes m(k[0], k[1]);
        long combined = -1, first = -1, second = -1;
        EXPECT_EQ(qw::webgrid::CombineModes(&m, &combined, &first, &second, 42), 0);
        EXPECT_EQ(combined, k[2]) << k[0] << "," << k[1];
        EXPECT_EQ(first, k[0]);
        EXPECT_EQ(second, k[1]);
        // The last argument must reach the object through SetValue, besides the modes being read
        // and combined.
        EXPECT_EQ(m.value, 42);
    }
    EXPECT_EQ(qw::webgrid::CombineModes(nullptr, nullptr, nullptr, nullptr, 0), QWRESULT_FAIL);
}

}  // namespace

namespace {

// A component session over the component tests' fixture library, started, for the arrays.
class Arrays : public ::testing::Test {
protected:
    // Runs once for each suite that uses this fixture, so the suite derived from it below writes
    // the library again after this one has deleted it. The process id in the name keeps test
    // programs running at the same time apart.
    static void SetUpTestSuite()
    {
        char dir[MAX_PATH];
        GetTempPathA(sizeof dir, dir);
        path() = std::string(dir) + "qwconv_" + std::to_string(GetCurrentProcessId()) + ".qwl";
        ASSERT_TRUE(comptest::write_fixture_library(path()));
    }
    static void TearDownTestSuite() { DeleteFileA(path().c_str()); }
    // A static inside a function gives the suite-level functions and SetUp one shared string,
    // which is assigned through the returned reference.
    static std::string& path()
    {
        static std::string p;
        return p;
    }
    void SetUp() override
    {
        Held<QWIString> list, app;
        ASSERT_EQ(CreateQWIString(path().c_str(), &list.p), QWRESULT_OK);
        ASSERT_EQ(CreateQWIString(comptest::kFixtureApplication, &app.p), QWRESULT_OK);
        ASSERT_EQ(CreateQWISession(app.p, list.p, 1, nullptr, &session.p), QWRESULT_OK);
        converter = std::make_unique<QWCOMTypeConverter>(session.p);
    }
    // The bounds of dimension d (from 1) of a component array.
    static std::pair<long, long> bounds_of(QWIArray* a, unsigned long d)
    {
        // The bounds can only be walked in order, so dimension d takes one First and d - 1 calls
        // of Next. Each object handed out is released before the next is fetched. Past the last
        // dimension b is null and the answer is 0, 0.
        Held<QWIArrayBoundsList> list;
        a->GetBounds(&list.p);
        QWIArrayBounds* b = nullptr;
        list.p->First(&b);
        for (unsigned long i = 1; i < d && b; ++i) {
            b->Release();
            b = nullptr;
            list.p->Next(&b);
        }
        long lower = 0, upper = 0;
        if (b) {
            b->GetLowerBound(&lower);
            b->GetUpperBound(&upper);
            b->Release();
        }
        return {lower, upper};
    }
    // Reads one element, with one index for each dimension. -999 means that there was no element
    // to read, which keeps it apart from an element that holds its initial 0.
    static long long_at(QWIArray* a, std::initializer_list<long> index)
    {
        std::vector<long> i(index);
        Held<QWIValue> v;
        if (a->GetItem(static_cast<unsigned long>(i.size()), i.data(), &v.p) < 0 || !v.p)
            return -999;
        long n = 0;
        v.p->GetLong(&n);
        return n;
    }
    // A one-dimensional component array of longs with bounds 1 to n holding 10, 20, ...
    QWIArray* longs(long n)
    {
        Held<QWIArrayBoundsList> list;
        CreateQWIArrayBoundsList(&list.p);
        Held<QWIArrayBounds> b;
        CreateQWIArrayBounds(1, n, session.p, &b.p);
        list.p->Add(b.p);
        QWIArray* a = nullptr;
        CreateQWIArray(list.p, QWI_TYPE_LONG, session.p, &a);
        // The loop is skipped when creation failed, and the null is returned. Otherwise the caller
        // receives the only reference held here and must release it.
        for (long i = 1; a && i <= n; ++i) {
            Held<QWIValue> v;
            CreateQWIValue(QWI_TYPE_LONG, session.p, &v.p);
            v.p->SetLong(10 * i);
            a->SetItem(1, &i, v.p);
        }
        return a;
    }

    // Members are destroyed in reverse order, so the converter goes before the session it was
    // built on.
    Held<QWISession> session;
    std::unique_ptr<QWCOMTypeConverter> converter;
};

TEST_F(Arrays, AZeroBasedSafeArrayBecomesAOneBasedArray)
{
    // A lower bound of 1 is kept, while the other two are raised by one: 0 to 2 becomes 1 to 3,
    // and 5 to 7 becomes 6 to 8. The elements keep their order, so the first and last are looked
    // up at the new bounds.
    struct Case {
        LONG lower;
        std::pair<long, long> bounds;
    } cases[] = {{0, {1, 3}}, {1, {1, 3}}, {5, {6, 8}}};
    for (const Case& k : cases) {
        SAFEARRAYBOUND b = {3, k.lower};
        SAFEARRAY* sa = SafeArrayCreate(VT_I4, 1, &b);
        for (LONG i = 0; i < 3; ++i) {
            LONG at = k.lower + i;
            long value = 100 + i;
            SafeArrayPutElement(sa, &at, &value);
        }
        Held<QWIArray> a;
        ASSERT_EQ(converter->SafeArrayToArray(&a.p, sa, QWI_TYPE_LONG, 1), 0);
        ASSERT_NE(a.p, nullptr);
        EXPECT_EQ(bounds_of(a.p, 1), k.bounds) << k.lower;
        EXPECT_EQ(long_at(a.p, {k.bounds.first}), 100) << k.lower;
        EXPECT_EQ(long_at(a.p, {k.bounds.second}), 102) << k.lower;
        SafeArrayDestroy(sa);
    }
}

TEST_F(Arrays, TwoDimensionsKeepTheirElementsInPlace)
{
    // The dimensions differ in size and in base, so exchanging them would show in the bounds.
    // Element {1, 2} moves to 2 in the zero-based first dimension and stays at 2 in the one-based
    // second, hence the lookup at {2, 2}.
    SAFEARRAYBOUND b[2] = {{2, 0}, {3, 1}};
    SAFEARRAY* sa = SafeArrayCreate(VT_I4, 2, b);
    LONG at[2] = {1, 2};
    long value = 12;
    ASSERT_EQ(SafeArrayPutElement(sa, at, &value), S_OK);
    Held<QWIArray> a;
    ASSERT_EQ(converter->SafeArrayToArray(&a.p, sa, QWI_TYPE_LONG, 1), 0);
    ASSERT_NE(a.p, nullptr);
    unsigned long dims = 0;
    a.p->GetDimensionCount(&dims);
    EXPECT_EQ(dims, 2u);
    EXPECT_EQ(bounds_of(a.p, 1), std::make_pair(1L, 2L));
    EXPECT_EQ(bounds_of(a.p, 2), std::make_pair(1L, 3L));
    EXPECT_EQ(long_at(a.p, {2, 2}), 12);
    SafeArrayDestroy(sa);
}

TEST_F(Arrays, VariantElementsAreCoercedAndABadOneStopsTheCopy)
{
    SAFEARRAYBOUND b = {3, 0};
    SAFEARRAY* sa = SafeArrayCreate(VT_VARIANT, 1, &b);
    // The middle text is no number. The copy ends there, yet the conversion still answers 0, so
    // the status alone does not tell a caller that elements were left out.
    const wchar_t* texts[] = {L"7", L"x", L"9"};
    for (LONG i = 0; i < 3; ++i) {
        VARIANT v;
        V_VT(&v) = VT_BSTR;
        V_BSTR(&v) = SysAllocString(texts[i]);
        SafeArrayPutElement(sa, &i, &v);
        // SafeArrayPutElement stores its own copy of the VARIANT and its text, so the local one is
        // freed in each round.
        VariantClear(&v);
    }
    Held<QWIArray> a;
    ASSERT_EQ(converter->SafeArrayToArray(&a.p, sa, QWI_TYPE_LONG, 1), 0);
    ASSERT_NE(a.p, nullptr);
    EXPECT_EQ(long_at(a.p, {1}), 7);
    EXPECT_EQ(long_at(a.p, {3}), 0);  // never reached: it keeps its initial value
    SafeArrayDestroy(sa);
    VARIANT empty;
    VariantInit(&empty);
    EXPECT_EQ(converter->VariantToArray(&a.p, &empty, QWI_TYPE_LONG, 1), QWCOM_E_NULLARG);
}

// Elements larger than the kind's (a record of 32 bytes read as longs) are refused before any is
// read: the element step would copy them into an area of the kind's size.
TEST_F(Arrays, ElementsLargerThanTheKindsAreRefused)
{
    struct Record {
        unsigned char bytes[32];
    };
    SAFEARRAY* sa = nullptr;
    // The descriptor is filled in by hand because SafeArrayCreate derives the element size from
    // the VARTYPE, and no plain type has elements of 32 bytes. The size and bounds must be set
    // before the data is allocated from them.
    ASSERT_EQ(SafeArrayAllocDescriptor(1, &sa), S_OK);
    sa->cbElements = sizeof(Record);
    sa->rgsabound[0] = {2, 0};
    ASSERT_EQ(SafeArrayAllocData(sa), S_OK);
    ASSERT_EQ(SafeArrayGetElemsize(sa), 32u);
    for (long kind : {QWI_TYPE_LONG, QWI_TYPE_DOUBLE, QWI_TYPE_STRING, QWI_TYPE_BLOB}) {
        Held<QWIArray> a;
        EXPECT_EQ(converter->SafeArrayToArray(&a.p, sa, kind, 1), QWCOM_E_ELEMENTTYPE) << kind;
        EXPECT_EQ(a.p, nullptr) << kind;
    }
    SafeArrayDestroy(sa);
    // A smaller element than the kind's is read as far as it goes: bytes as longs.
    SAFEARRAYBOUND b = {2, 0};
    SAFEARRAY* small = SafeArrayCreate(VT_UI1, 1, &b);
    LONG at = 1;
    // 200 has the top bit of the byte set, so finding 200 and not -56 shows that the rest of the
    // long is zero and not filled with the sign.
    unsigned char byte = 200;
    SafeArrayPutElement(small, &at, &byte);
    Held<QWIArray> a;
    ASSERT_EQ(converter->SafeArrayToArray(&a.p, small, QWI_TYPE_LONG, 1), 0);
    EXPECT_EQ(long_at(a.p, {2}), 200);
    SafeArrayDestroy(small);
}

TEST_F(Arrays, AnArrayIsWrittenIntoASafeArrayOfItsOwnOrTheCallers)
{
    Held<QWIArray> a;
    // longs() hands over its reference, which the Held now owns.
    a.p = longs(4);
    ASSERT_NE(a.p, nullptr);
    // Unbounded into an existing zero-based array of 10: re-dimensioned to 4 from 0.
    SAFEARRAYBOUND ten = {10, 0};
    SAFEARRAY* sa = SafeArrayCreate(VT_I4, 1, &ten);
    ASSERT_EQ(converter->ArrayToSafeArray(&sa, a.p, QWI_TYPE_LONG, 0), 0);
    LONG lower = -1, upper = -1;
    SafeArrayGetLBound(sa, 1, &lower);
    SafeArrayGetUBound(sa, 1, &upper);
    EXPECT_EQ(lower, 0);
    EXPECT_EQ(upper, 3);
    // Index 0 of the SAFEARRAY holds what the component array has at index 1, so the first value
    // is 10.
    LONG i = 0;
    long got = 0;
    SafeArrayGetElement(sa, &i, &got);
    EXPECT_EQ(got, 10);
    SafeArrayDestroy(sa);
    // Bounded: the ten elements stay and the four values land at 0 to 3.
    sa = SafeArrayCreate(VT_I4, 1, &ten);
    ASSERT_EQ(converter->ArrayToSafeArray(&sa, a.p, QWI_TYPE_LONG, 1), 0);
    SafeArrayGetUBound(sa, 1, &upper);
    EXPECT_EQ(upper, 9);
    i = 3;
    SafeArrayGetElement(sa, &i, &got);
    EXPECT_EQ(got, 40);
    SafeArrayDestroy(sa);
    // An empty slot gets a new array of the kind's elements with the array's own bounds.
    sa = nullptr;
    ASSERT_EQ(converter->ArrayToSafeArray(&sa, a.p, QWI_TYPE_LONG, 1), 0);
    ASSERT_NE(sa, nullptr);
    VARTYPE vt = 0;
    SafeArrayGetVartype(sa, &vt);
    EXPECT_EQ(vt, VT_I4);
    SafeArrayGetLBound(sa, 1, &lower);
    SafeArrayGetUBound(sa, 1, &upper);
    // A new array keeps the bounds 1 to 4, whereas the existing zero-based array above was filled
    // from 0.
    EXPECT_EQ(lower, 1);
    EXPECT_EQ(upper, 4);
    SafeArrayDestroy(sa);
    // A reference to a VARIANT is not written.
    VARIANT inner, ref;
    VariantInit(&inner);
    V_VT(&ref) = VT_BYREF | VT_VARIANT;
    V_VARIANTREF(&ref) = &inner;
    EXPECT_EQ(converter->ArrayToVariant(&ref, a.p, QWI_TYPE_LONG, 1), E_FAIL);
}

TEST_F(Arrays, StringsGoIntoAnArrayOfVariantsAsTexts)
{
    Held<QWIArrayBoundsList> list;
    CreateQWIArrayBoundsList(&list.p);
    Held<QWIArrayBounds> b;
    CreateQWIArrayBounds(1, 2, session.p, &b.p);
    list.p->Add(b.p);
    Held<QWIArray> a;
    ASSERT_EQ(CreateQWIArray(list.p, QWI_TYPE_STRING, session.p, &a.p), QWRESULT_OK);
    // Each value is wrapped twice, the text in a string object and that in a value object, and
    // both references are given back at the end of the round.
    for (long i = 1; i <= 2; ++i) {
        Held<QWIValue> v;
        Held<QWIString> t;
        CreateQWIValue(QWI_TYPE_STRING, session.p, &v.p);
        CreateQWIString(i == 1 ? "one" : "two", &t.p);
        v.p->SetString(t.p);
        a.p->SetItem(1, &i, v.p);
    }
    SAFEARRAYBOUND two = {2, 0};
    SAFEARRAY* sa = SafeArrayCreate(VT_VARIANT, 1, &two);
    ASSERT_EQ(converter->ArrayToSafeArray(&sa, a.p, QWI_TYPE_STRING, 1), 0);
    // Index 1 in this zero-based array is the second element, which came from index 2 of the
    // component array.
    LONG i = 1;
    VARIANT got;
    VariantInit(&got);
    SafeArrayGetElement(sa, &i, &got);
    EXPECT_EQ(V_VT(&got), VT_BSTR);
    EXPECT_EQ(std::wstring(V_BSTR(&got)), L"two");
    // SafeArrayGetElement returned a copy of the VARIANT, so its text is freed separately from the
    // array.
    VariantClear(&got);
    SafeArrayDestroy(sa);
}


// Result sets over the stand-in ADO recordset: the recordset goes in as an IDispatch (or a
// VARIANT coerced to one) and the result-set instance gives the same recordset back. Every test
// ends with the recordset's last reference: the instances gave theirs back.
class ResultSets : public Arrays {
protected:
    void SetUp() override
    {
        Arrays::SetUp();
        // The library is not unloaded again, so the recordset's code is still there when TearDown
        // releases it.
        HMODULE stand_in = LoadLibraryA("qwadorecordset.dll");
        ASSERT_NE(stand_in, nullptr);
        auto create = reinterpret_cast<QWS_CREATE_RECORDSET_FN>(
            reinterpret_cast<void*>(GetProcAddress(stand_in, "QWS_CreateRecordset")));
        ASSERT_NE(create, nullptr);
        ASSERT_EQ(create(&recordset), S_OK);
    }
    void TearDown() override
    {
        if (recordset) {
            // The test body's locals are gone by now, so the fixture's reference must be the last.
            // An instance or a call that kept one would make this count non-zero.
            EXPECT_EQ(recordset->Release(), 0u);
        }
    }
    // The recordset a result set answers, with the reference the answer took given back.
    IDispatch* recordset_of(QWIUnknown* result_set)
    {
        // The pointer returned is not owned by the caller. It stays valid because the fixture
        // holds a reference of its own for the whole test, and it is meant for comparing only.
        IDispatch* back = nullptr;
        if (converter->ResultSetToDispatch(&back, result_set) != 0 || !back)
            return nullptr;
        back->Release();
        return back;
    }
    // An instance of the fixture library's class, which is no result set.
    QWIInstance* plain_instance()
    {
        // The caller owns the instance and must check it for null, since the status of the
        // creation is not passed on.
        Held<QWIString> name;
        CreateQWIString(comptest::kFixtureClass, &name.p);
        QWIInstance* made = nullptr;
        session.p->CreateInstanceByName(name.p, &made);
        return made;
    }

    IDispatch* recordset = nullptr;
};

TEST_F(ResultSets, ARecordsetBecomesAResultSetThatGivesItBack)
{
    Held<QWIInstance> rs;
    ASSERT_EQ(converter->DispatchToResultSet(&rs.p, recordset), 0);
    ASSERT_NE(rs.p, nullptr);
    EXPECT_EQ(recordset_of(rs.p), recordset);
    Held<QWIInstance> by_ref;
    ASSERT_EQ(converter->DispatchRefToResultSet(&by_ref.p, &recordset), 0);
    EXPECT_NE(by_ref.p, rs.p) << "a result set of its own";
    EXPECT_EQ(recordset_of(by_ref.p), recordset);

    Held<QWIInstance> plain;
    plain.p = plain_instance();
    ASSERT_NE(plain.p, nullptr);
    // The pointer starts as its own address, a handy non-null value, so that the null check below
    // proves the failed call cleared it.
    IDispatch* back = reinterpret_cast<IDispatch*>(&back);
    EXPECT_EQ(converter->ResultSetToDispatch(&back, plain.p), QWRESULT_FAIL) << "not a result set";
    EXPECT_EQ(back, nullptr);
}

TEST_F(ResultSets, MissingArgumentsAndASessionWithoutRuntimeAreRefused)
{
    QWIInstance* rs = reinterpret_cast<QWIInstance*>(&rs);
    EXPECT_EQ(converter->DispatchToResultSet(nullptr, recordset), QWCOM_E_NULLARG);
    EXPECT_EQ(converter->DispatchToResultSet(&rs, nullptr), QWCOM_E_NULLARG);
    EXPECT_EQ(rs, nullptr);
    // The previous call left null here, so the pointer is made non-null again before the next
    // check.
    rs = reinterpret_cast<QWIInstance*>(&rs);
    EXPECT_EQ(converter->DispatchRefToResultSet(&rs, nullptr), QWCOM_E_NULLARG);
    EXPECT_EQ(rs, nullptr);
    EXPECT_EQ(converter->VariantToResultSet(&rs, nullptr), QWCOM_E_NULLARG);
    IDispatch* back = nullptr;
    EXPECT_EQ(converter->ResultSetToDispatch(nullptr, nullptr), QWCOM_E_NULLARG);
    EXPECT_EQ(converter->ResultSetToDispatch(&back, nullptr), QWCOM_E_NULLARG);
    EXPECT_EQ(converter->ResultSetToVariant(nullptr, nullptr), QWCOM_E_NULLARG);
    // All arguments are present this time, so the failure comes from the session and has a
    // different code than a missing argument.
    QWCOMTypeConverter sessionless(nullptr);
    EXPECT_EQ(sessionless.DispatchToResultSet(&rs, recordset), QWRESULT_FAIL);
    EXPECT_EQ(rs, nullptr);
}

TEST_F(ResultSets, VariantsAreCoercedToTheRecordsetFirst)
{
    // The VARIANTs in this test borrow the recordset without adding a reference. None of them may
    // be cleared, as that would release a reference belonging to the fixture.
    IDispatch* held = recordset;
    VARIANT inner;
    V_VT(&inner) = VT_DISPATCH;
    V_DISPATCH(&inner) = recordset;
    struct Case {
        VARTYPE vt;
        void* data;
        long status;
    } cases[] = {
        {VT_DISPATCH, recordset, 0},
        {VT_UNKNOWN, static_cast<IUnknown*>(recordset), 0},
        {VT_BYREF | VT_DISPATCH, &held, 0},
        {VT_BYREF | VT_VARIANT, &inner, 0},
        {VT_DISPATCH, nullptr, QWCOM_E_NULLARG},  // no recordset at all
        {VT_EMPTY, nullptr, DISP_E_TYPEMISMATCH},
        {VT_I4, nullptr, DISP_E_TYPEMISMATCH},
    };
    for (const Case& k : cases) {
        VARIANT v;
        VariantInit(&v);
        V_VT(&v) = k.vt;
        // The members of a VARIANT share their storage, so one pointer-sized assignment serves for
        // the object, the reference and the number. A null VT_DISPATCH passes the coercion and is
        // refused afterwards as a missing argument, while the empty VARIANT and the number already
        // fail in the coercion.
        V_BYREF(&v) = k.data;
        Held<QWIInstance> rs;
        EXPECT_EQ(converter->VariantToResultSet(&rs.p, &v), k.status) << k.vt;
        if (k.status == 0) {
            EXPECT_EQ(recordset_of(rs.p), recordset) << k.vt;
        } else {
            EXPECT_EQ(rs.p, nullptr) << k.vt;
        }
    }
}

TEST_F(ResultSets, TheRecordsetIsWrittenIntoAVariantOrAnObjectSlot)
{
    Held<QWIInstance> rs;
    ASSERT_EQ(converter->DispatchToResultSet(&rs.p, recordset), 0);

    VARIANT v;
    V_VT(&v) = VT_BSTR;
    V_BSTR(&v) = SysAllocString(L"before");  // freed by the write
    ASSERT_EQ(converter->ResultSetToVariant(&v, rs.p), 0);
    EXPECT_EQ(V_VT(&v), VT_DISPATCH);
    EXPECT_EQ(V_DISPATCH(&v), recordset);
    VariantClear(&v);  // the VARIANT owned the reference

    // The reference written into the slot belongs to whoever owns the slot, so the test releases
    // it itself. Clearing v would not do so, because v only refers to the slot.
    IDispatch* slot = nullptr;
    V_VT(&v) = VT_BYREF | VT_DISPATCH;
    V_DISPATCHREF(&v) = &slot;
    ASSERT_EQ(converter->ResultSetToVariant(&v, rs.p), 0);
    EXPECT_EQ(V_VT(&v), VT_BYREF | VT_DISPATCH);
    EXPECT_EQ(V_DISPATCHREF(&v), &slot);
    ASSERT_EQ(slot, recordset);
    slot->Release();

    // A reference to a place narrower than a pointer, or to a VARIANT, takes nothing.
    short narrow[2] = {5, 6};
    V_VT(&v) = VT_BYREF | VT_I2;
    V_I2REF(&v) = narrow;
    EXPECT_EQ(converter->ResultSetToVariant(&v, rs.p), E_FAIL);
    EXPECT_EQ(V_VT(&v), VT_BYREF | VT_I2);
    EXPECT_EQ(narrow[0], 5);
    EXPECT_EQ(narrow[1], 6);
    VARIANT inner;
    VariantInit(&inner);
    V_VT(&v) = VT_BYREF | VT_VARIANT;
    V_VARIANTREF(&v) = &inner;
    EXPECT_EQ(converter->ResultSetToVariant(&v, rs.p), E_FAIL);
    EXPECT_EQ(V_VT(&inner), VT_EMPTY);

    // An instance that is no result set leaves the VARIANT as it was.
    Held<QWIInstance> plain;
    // The conversion has to fail before the destination is cleared or given a new type, so the
    // long 9 must survive.
    plain.p = plain_instance();
    V_VT(&v) = VT_I4;
    V_I4(&v) = 9;
    EXPECT_EQ(converter->ResultSetToVariant(&v, plain.p), QWRESULT_FAIL);
    EXPECT_EQ(V_VT(&v), VT_I4);
    EXPECT_EQ(V_I4(&v), 9);
}

}  // namespace
