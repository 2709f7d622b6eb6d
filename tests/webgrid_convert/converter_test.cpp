// The converter between automation values and component values, by tables of pairs worked out
// by hand: texts through the ANSI code page, flags, numbers coerced from other VARIANT types,
// DATE against dates, times and date-times, decimals through a double.
#include <gtest/gtest.h>

#include <windows.h>
#include <oleauto.h>

#include <string>

#include "webgrid/convert/type_converter.h"

namespace {

using qw::webgrid::QWCOMTypeConverter;
using namespace qw::webgrid;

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

DateFields fields(QWIDate* d)
{
    short y = 0;
    long m = 0, day = 0;
    d->GetYear(&y);
    d->GetMonth(&m);
    d->GetDay(&day);
    return {y + 1900, static_cast<int>(m) + 1, static_cast<int>(day)};
}

class Converter : public ::testing::Test {
protected:
    QWCOMTypeConverter c{nullptr};
};

TEST_F(Converter, TextsCrossThroughTheAnsiCodePage)
{
    struct Case {
        const wchar_t* wide;
        UINT length;
        const char* ansi;
    } cases[] = {
        {L"", 0, ""},
        {L"abc", 3, "abc"},
        {L"ab\0cd", 5, "ab"},      // the component string ends at an embedded null
        {L"\x00e9t\x00e9", 3, "\xe9t\xe9"},
        {L"\x4e2d", 1, "?"},       // missing from the code page: its default character
    };
    for (const Case& k : cases) {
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
    for (const char* t : {static_cast<const char*>(nullptr), "", "x\xe9y"}) {
        Held<QWIString> s;
        ASSERT_EQ(CreateQWIString(t, &s.p), QWRESULT_OK);
        BSTR b = nullptr;
        ASSERT_EQ(c.StringToBSTR(&b, s.p), 0);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(std::wstring(b), t && *t ? L"x\x00e9y" : L"");
        SysFreeString(b);
    }
    BSTR b = nullptr;
    EXPECT_EQ(c.StringToBSTR(&b, nullptr), QWCOM_E_NULLARG);
}

TEST_F(Converter, FlagsTakeMinusOneAsTrueAndKeepOtherNumbers)
{
    const std::pair<VARIANT_BOOL, long> in[] = {{-1, 1}, {0, 0}, {1, 1}, {-2, -2}};
    for (auto [flag, expected] : in) {
        long b = 99;
        EXPECT_EQ(c.VariantBoolToBoolean(&b, flag), 0);
        EXPECT_EQ(b, expected) << flag;
    }
    const std::pair<long, VARIANT_BOOL> out[] = {{1, -1}, {0, 0}, {7, -1}, {-3, -1}};
    for (auto [value, expected] : out) {
        VARIANT_BOOL b = 5;
        EXPECT_EQ(c.BooleanToVariantBool(&b, value), 0);
        EXPECT_EQ(b, expected) << value;
    }
    EXPECT_EQ(c.VariantBoolToBoolean(nullptr, -1), QWCOM_E_NULLARG);
}

TEST_F(Converter, VariantsAreReadThroughCoercion)
{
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
    EXPECT_EQ(c.VariantToBoolean(&l, i4), 0);
    EXPECT_EQ(l, 1);
    Held<QWIString> str;
    ASSERT_EQ(c.VariantToString(&str.p, empty), 0);
    EXPECT_EQ(text_of(str.p), "");
    Held<QWIString> num;
    ASSERT_EQ(c.VariantToString(&num.p, i4), 0);
    EXPECT_EQ(text_of(num.p), "-7");
    VariantClear(&text);
}

TEST_F(Converter, CharactersTakeTheFirstByteOfAText)
{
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
    VARIANT ref;
    V_VT(&ref) = VT_BSTR | VT_BYREF;
    V_BSTRREF(&ref) = &digits;
    unsigned char b = 0;
    EXPECT_EQ(c.VariantToCharacter(&b, ref), 0);
    EXPECT_EQ(b, 65);
    V_BSTRREF(&ref) = &letter;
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
    V_VT(&v) = VT_R8 | VT_BYREF;
    V_R8REF(&v) = &target;
    EXPECT_EQ(c.DoubleToVariant(&v, 2.5), 0);
    EXPECT_EQ(V_VT(&v), VT_R8 | VT_BYREF);
    EXPECT_EQ(target, 2.5);

    VARIANT b;
    VariantInit(&b);
    EXPECT_EQ(c.BooleanToVariant(&b, 3), 0);
    EXPECT_EQ(V_VT(&b), VT_BOOL);
    EXPECT_EQ(V_BOOL(&b), VARIANT_TRUE);
}

TEST_F(Converter, DatesCountDaysFromTheEndOf1899)
{
    struct Case {
        DATE in;
        DateFields date;
        DATE back;
    } cases[] = {
        {2.0, {1900, 1, 1}, 2.0},
        {0.0, {1899, 12, 30}, 0.0},
        {-1.25, {1899, 12, 29}, -1.0},
        {1.5, {1900, 1, 0}, 1.0},  // the reference record itself
        {36526.75, {2000, 1, 1}, 36526.0},
    };
    for (const Case& k : cases) {
        Held<QWIDate> d;
        ASSERT_EQ(c.DATEToDate(&d.p, k.in), 0) << k.in;
        const DateFields f = fields(d.p);
        if (k.date.day != 0) {
            Held<QWIDate> expected;
            ASSERT_EQ(CreateQWIDate(static_cast<short>(k.date.year - 1900), k.date.month - 1, k.date.day,
                                    &expected.p),
                      QWRESULT_OK);
            long days = 99;
            ASSERT_EQ(d.p->DaysAfter(expected.p, &days), QWRESULT_OK);
            EXPECT_EQ(days, 0) << k.in << " gave " << f.year << "-" << f.month << "-" << f.day;
        } else {
            EXPECT_EQ(f.year, 1900);
            EXPECT_EQ(f.month, 1);
            EXPECT_EQ(f.day, 0);
        }
        DATE back = 99;
        EXPECT_EQ(c.DateToDATE(&back, d.p), 0);
        EXPECT_EQ(back, k.back) << k.in;
    }
}

TEST_F(Converter, TimesAreTheFractionOfADay)
{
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
        EXPECT_DOUBLE_EQ(back, k.back) << k.in;
    }
}

TEST_F(Converter, DateTimesKeepTheTimeOfDayAsTheAbsoluteFraction)
{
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
    Held<QWIDecimal> dec;
    ASSERT_EQ(c.DoubleToDecimal(&dec.p, 12.5), 0);
    double d = 0;
    EXPECT_EQ(c.DecimalToDouble(&d, dec.p), 0);
    EXPECT_EQ(d, 12.5);

    VARIANT v;
    VariantInit(&v);
    EXPECT_EQ(c.DecimalToVariant(&v, dec.p), 0);
    ASSERT_EQ(V_VT(&v), VT_DECIMAL);
    EXPECT_EQ(V_DECIMAL(&v).scale, 1);
    EXPECT_EQ(V_DECIMAL(&v).Lo32, 125u);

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

    Held<QWIDecimal> null;
    ASSERT_EQ(CreateQWIDecimal(&null.p), QWRESULT_OK);
    VARIANT untouched;
    V_VT(&untouched) = VT_I4;
    V_I4(&untouched) = 5;
    EXPECT_EQ(c.DecimalToVariant(&untouched, null.p), QWRESULT_FAIL);
    EXPECT_EQ(V_VT(&untouched), VT_I4);
}

}  // namespace
