// The conventions every component object shares: ids and their text form, the result text, the
// QueryInterface and counting rules through faces, and the list objects' cursor.
#include <string.h>

#include "tests/component/fixture.h"

using namespace comptest;

namespace {

QWIID parse(const char* t, QWRESULT* result)
{
    Hold<QWIString> s;
    make_string(s, t);
    QWIID id;
    memset(&id, 0xEE, sizeof id);
    *result = QWUtil_QWIIDForString(s.get(), &id);
    return id;
}

struct IdTextCase {
    const char* text;
    bool parses;
};

TEST(ComponentIds, TextFormParsesOnlyItsExactShape)
{
    const IdTextCase cases[] = {
        {"{00000000-0000-0000-0000-000000000000}", true},
        {"   {00000000-0000-0000-0000-000000000000}", true},       // leading blanks
        {"{08851b54-9a48-11d0-98b6-00805f8a0da5}trailing", true},  // lower case, tail ignored
        {"{00000000-0000-0000-0000-00000000000}", false},          // 37 characters
        {"{00000000-0000-0000-0000-000000000000)", false},         // ")" for "}"
        {"{000000000-000-0000-0000-000000000000}", false},         // a hyphen one place off
        {"", false},
    };
    for (const IdTextCase& c : cases) {
        QWRESULT r;
        parse(c.text, &r);
        EXPECT_EQ(r, c.parses ? QWRESULT_OK : QWRESULT_FAIL) << c.text;
    }
    QWIID none;
    EXPECT_EQ(QWUtil_QWIIDForString(nullptr, &none), QWRESULT_FAIL);
}

TEST(ComponentIds, FormatThenParseGivesTheSameBytesInUpperCase)
{
    QWRESULT r;
    QWIID id = parse("{08851b54-9a48-11d0-98b6-00805f8a0da5}", &r);
    ASSERT_EQ(r, QWRESULT_OK);
    EXPECT_EQ(QWUtil_IsEqualQWIID(&id, &QWIID_QWIString), 1);
    Hold<QWIString> s;
    ASSERT_EQ(QWUtil_StringForQWIID(&id, s.put()), QWRESULT_OK);
    EXPECT_EQ(text(s.get()), "{08851B54-9A48-11D0-98B6-00805F8A0DA5}");
    QWCLSID back;
    ASSERT_EQ(QWUtil_QWCLSIDForString(s.get(), &back), QWRESULT_OK);
    EXPECT_EQ(memcmp(&back, &id, sizeof id), 0);
    QWIID other = id;
    other.data4[7] ^= 1;
    EXPECT_EQ(QWUtil_IsEqualQWCLSID(&id, &other), 0);
}

// Every component id is of the one family {08851Bxx-...}: those the web grid asks for, the
// values', the bounds' and the definition lists'.
TEST(ComponentIds, OneFamilyForEveryInterface)
{
    const struct {
        const char* text;
        const QWIID* id;
    } cases[] = {
        {"{08851B38-9A48-11D0-98B6-00805F8A0DA5}", &QWIID_QWISessionRuntime},
        {"{08851B39-9A48-11D0-98B6-00805F8A0DA5}", &QWIID_QWIInstanceRuntime},
        {"{08851B30-9A48-11D0-98B6-00805F8A0DA5}", &QWIID_QWISession},
        {"{08851B34-9A48-11D0-98B6-00805F8A0DA5}", &QWIID_QWIValue},
        {"{08851B37-9A48-11D0-98B6-00805F8A0DA5}", &QWIID_QWIArrayBounds},
        {"{08851B6D-9A48-11D0-98B6-00805F8A0DA5}", &QWIID_QWIClassDefinitionList},
        {"{08851B46-9A48-11D0-98B6-00805F8A0DA5}", &QWIID_QWIGenerator},
    };
    for (const auto& c : cases) {
        QWRESULT r;
        QWIID id = parse(c.text, &r);
        ASSERT_EQ(r, QWRESULT_OK) << c.text;
        EXPECT_EQ(QWUtil_IsEqualQWIID(&id, c.id), 1) << c.text;
    }
}

TEST(ComponentIds, EveryCodeIsDescribedAsTheOneFailure)
{
    for (QWRESULT code : {QWRESULT_FAIL, QWRESULT_OK, 42L}) {
        Hold<QWIString> s;
        ASSERT_EQ(QWUtil_DescriptionFor(code, s.put()), QWRESULT_OK);
        EXPECT_EQ(text(s.get()), "QWRESULT_FAIL");
    }
    EXPECT_EQ(QWRESULT_FAIL, static_cast<QWRESULT>(0x80043c00));
}

TEST(ComponentObjects, QueryInterfaceThroughAFaceAnswersTheWholeObject)
{
    Hold<QWIDate> date;
    ASSERT_EQ(CreateQWIDate(103, 0, 15, date.put()), QWRESULT_OK);
    Hold<QWIDateText> text_face;
    ASSERT_EQ(date->QueryInterface(&QWIID_QWIDateText, reinterpret_cast<void**>(text_face.put())), QWRESULT_OK);
    QWIUnknown* base = nullptr;
    ASSERT_EQ(text_face->QueryInterface(&QWIID_QWIUnknown, reinterpret_cast<void**>(&base)), QWRESULT_OK);
    EXPECT_EQ(static_cast<void*>(base), static_cast<void*>(date.get()));  // the primary interface
    EXPECT_EQ(base->AddRef(), 4u);  // the test's date, the face, the base and this one
    base->Release();
    base->Release();

    void* untouched = reinterpret_cast<void*>(0x1234);
    EXPECT_EQ(date->QueryInterface(&QWIID_QWITime, &untouched), QWRESULT_FAIL);
    EXPECT_EQ(untouched, reinterpret_cast<void*>(0x1234));
    QWIID string_binary = QWIID_QWIString;
    string_binary.data1 = 0x08851B5A;  // no object answers this id of the family
    Hold<QWIString> s;
    make_string(s, "x");
    EXPECT_EQ(s->QueryInterface(&string_binary, &untouched), QWRESULT_FAIL);
    EXPECT_EQ(text_face.release(), 1u);
    EXPECT_EQ(date.release(), 0u);
}

TEST(ComponentObjects, CreatorsRefuseAMissingOutArgument)
{
    EXPECT_EQ(CreateQWIString("a", nullptr), QWRESULT_FAIL);
    EXPECT_EQ(CreateQWIStringList(nullptr), QWRESULT_FAIL);
    EXPECT_EQ(CreateQWIDecimal(nullptr), QWRESULT_FAIL);
    QWIDateTime* out = reinterpret_cast<QWIDateTime*>(0x1234);
    EXPECT_EQ(CreateQWIDateTime(nullptr, nullptr, &out), QWRESULT_FAIL);
    EXPECT_EQ(out, nullptr);  // a failed creator nulls what it was given
}

// The list cursor: moves past either end fail with a null object; Remove takes the first node
// holding the object and moves the cursor off it.
TEST(ComponentLists, CursorAndRemoveRules)
{
    Hold<QWIStringList> list;
    ASSERT_EQ(CreateQWIStringList(list.put()), QWRESULT_OK);
    Hold<QWIString> a, b, c;
    make_string(a, "a");
    make_string(b, "b");
    make_string(c, "c");
    QWIString* got = reinterpret_cast<QWIString*>(0x1);
    EXPECT_EQ(list->First(&got), QWRESULT_FAIL);
    EXPECT_EQ(got, nullptr);
    for (QWIString* s : {a.get(), b.get(), c.get()})
        ASSERT_EQ(list->Add(s), QWRESULT_OK);
    unsigned long count = 0;
    list->Count(&count);
    EXPECT_EQ(count, 3u);

    std::string forward, backward;
    for (QWRESULT r = list->First(&got); r == QWRESULT_OK; r = list->Next(&got)) {
        forward += text(got);
        got->Release();
    }
    EXPECT_EQ(got, nullptr);
    for (QWRESULT r = list->Last(&got); r == QWRESULT_OK; r = list->Previous(&got)) {
        backward += text(got);
        got->Release();
    }
    EXPECT_EQ(forward, "abc");
    EXPECT_EQ(backward, "cba");

    Hold<QWIString> stranger;
    make_string(stranger, "x");
    EXPECT_EQ(list->Remove(stranger.get()), QWRESULT_FAIL);
    list->Count(&count);
    EXPECT_EQ(count, 3u);
    ASSERT_EQ(list->Last(&got), QWRESULT_OK);
    got->Release();
    ASSERT_EQ(list->Remove(c.get()), QWRESULT_OK);  // the tail, which the cursor was on
    EXPECT_EQ(list->Next(&got), QWRESULT_FAIL);
    ASSERT_EQ(list->Last(&got), QWRESULT_OK);
    EXPECT_EQ(text(got), "b");
    got->Release();
    EXPECT_EQ(c.release(), 0u);  // the list gave its reference back
    EXPECT_EQ(list.release(), 0u);
    EXPECT_EQ(a.release(), 0u);  // and the destroyed list its others
}

}  // namespace
