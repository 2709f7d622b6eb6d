// Value objects: the operation slots other libraries call by number, string operations, list and
// dictionary ownership of their items (seen through a probe object that counts its references),
// snapshot enumerators, and the record holders.
#include <windows.h>

#include <string.h>

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "values/values.h"

namespace {

// An object that reports how many references it holds and whether it was destroyed.
class Probe final : public IUnknown {
public:
    // The creator owns the first reference, as the count starts at 1. The flag lives outside the
    // object so that a test can still read it after the probe has deleted itself; it must outlive
    // the probe.
    explicit Probe(bool* destroyed) : destroyed_(destroyed) { *destroyed_ = false; }
    HRESULT __stdcall QueryInterface(REFIID, void** out) override
    {
        *out = nullptr;
        // Every interface is refused, IUnknown included, and no reference is added. A container
        // that takes a probe therefore has to work with the pointer it was given and with AddRef
        // and Release alone.
        return E_NOINTERFACE;
    }
    // A plain increment, not an interlocked one, so a probe may be used from one thread only.
    ULONG __stdcall AddRef() override { return static_cast<ULONG>(++refs_); }
    ULONG __stdcall Release() override
    {
        // The new count is kept in a local because refs_ no longer exists once the object has
        // deleted itself, and the return below still needs it.
        long left = --refs_;
        if (left == 0) {
            *destroyed_ = true;
            delete this;
        }
        return static_cast<ULONG>(left);
    }
    // Reads the count without changing it. The caller must still own a reference, or the object
    // may be gone already.
    long refs() const { return refs_; }

private:
    long refs_ = 1;
    bool* destroyed_;
};

// Calls operation `slot` of a COM-style object through its table, as a caller in another library
// that knows only the slot number does.
template <class... Args>
HRESULT CallSlot(void* object, int slot, Args... args)
{
    using Fn = HRESULT(__stdcall*)(void*, Args...);
    // The first pointer-sized word of the object is the address of its table. Slots 0 to 2 are
    // QueryInterface, AddRef and Release, so slot 3 is the first operation of the object's own.
    void** table = *static_cast<void***>(object);
    // The object goes in as an explicit first argument, where the method expects its this pointer.
    // Nothing checks the argument types against the real signature: each is passed exactly as the
    // caller typed it, so call sites must give the parameter types themselves.
    return reinterpret_cast<Fn>(table[slot])(object, args...);
}

// Copies the text into a std::string, so the result stays valid after the string object is
// released. A null pointer becomes a visible marker instead of undefined behaviour in the
// std::string constructor.
std::string TextOf(StringValue* s)
{
    const char* p = nullptr;
    EXPECT_EQ(s->GetText(&p), S_OK);
    return p != nullptr ? p : "<null>";
}

// Hands the caller the one reference that creation gives; each test has to release it.
StringValue* Str(const char* text)
{
    StringValue* s = nullptr;
    EXPECT_EQ(CreateString(text, &s), S_OK);
    return s;
}

// The text of a string made by an operation, then released.
template <class Op>
std::string Made(Op op)
{
    // Starts as null so that the check in the failure branch notices an operation that fails and
    // still hands out an object.
    StringValue* r = nullptr;
    HRESULT hr = op(&r);
    if (FAILED(hr)) {
        EXPECT_EQ(r, nullptr);
        // A marker in place of the text lets one table hold both good and failing calls, such as
        // the substring cases below.
        return "<failed>";
    }
    std::string t = TextOf(r);
    // Safe only after the text has been copied above, since this is normally the last reference.
    r->Release();
    return t;
}

// The identifiers are spelled out here instead of being taken from the header, so a changed value
// there makes the queries below fail. The two differ only in the last digit of the first field, 0
// against 4.
constexpr GUID kStringIid = {0x5CEEEEB0, 0x6118, 0x11D1, {0x9E, 0x97, 0x00, 0x00, 0xF8, 0x77, 0x8D, 0xC6}};
constexpr GUID kBlobIid = {0x5CEEEEB4, 0x6118, 0x11D1, {0x9E, 0x97, 0x00, 0x00, 0xF8, 0x77, 0x8D, 0xC6}};

TEST(StringValueObject, HoldsACopyAndAnswersItsInterfaces)
{
    char source[] = "Hello";
    StringValue* s = nullptr;
    ASSERT_EQ(CreateString(source, &s), S_OK);
    // Changing the caller's buffer after creation shows that the object has its own copy: the text
    // must still begin with H.
    source[0] = 'J';
    EXPECT_EQ(TextOf(s), "Hello");

    void* same = nullptr;
    EXPECT_EQ(s->QueryInterface(kStringIid, &same), S_OK);
    EXPECT_EQ(same, static_cast<void*>(s));
    EXPECT_EQ(s->QueryInterface(IID_IUnknown, &same), S_OK);
    // A non-null start value proves that a refused query clears the pointer and does not just
    // leave it alone.
    void* other = reinterpret_cast<void*>(1);
    EXPECT_EQ(s->QueryInterface(kBlobIid, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    // Creation gave one reference and the two successful queries one each, while the refused one
    // gave none. That makes 3, so the releases report 2, 1 and 0.
    EXPECT_EQ(s->Release(), 2u);
    EXPECT_EQ(s->Release(), 1u);
    EXPECT_EQ(s->Release(), 0u);

    StringValue* empty = nullptr;
    // A null text is accepted and gives an empty string; only a missing place for the result is an
    // error.
    ASSERT_EQ(CreateString(nullptr, &empty), S_OK);
    EXPECT_EQ(TextOf(empty), "");
    empty->Release();
    EXPECT_EQ(CreateString("x", nullptr), E_POINTER);
}

// Pins the table positions: 3 compares, 5 gives the text, 6 the length, 9 concatenates and 13
// searches. A virtual method inserted or moved ahead of one of these would shift its number and
// break callers that use the slot without the header.
TEST(StringValueObject, SlotNumbersThatOtherLibrariesCall)
{
    StringValue* a = Str("ab");
    StringValue* b = Str("cd");
    const char* text = nullptr;
    EXPECT_EQ(CallSlot(a, 5, &text), S_OK);  // the sixth operation gives the text
    EXPECT_STREQ(text, "ab");
    long length = 0;
    EXPECT_EQ(CallSlot(a, 6, &length), S_OK);
    EXPECT_EQ(length, 2);
    long order = 0;
    EXPECT_EQ(CallSlot(a, 3, static_cast<StringValue*>(b), &order), S_OK);
    EXPECT_EQ(order, -1);
    StringValue* joined = nullptr;
    EXPECT_EQ(CallSlot(a, 9, static_cast<StringValue*>(b), &joined), S_OK);  // concatenation
    EXPECT_EQ(TextOf(joined), "abcd");
    long at = 0;
    // The start is written 0L because CallSlot passes a value with the type it is given, and the
    // position is a long in this interface.
    EXPECT_EQ(CallSlot(joined, 13, static_cast<const char*>("cd"), 0L, &at), S_OK);
    EXPECT_EQ(at, 2);
    // Release returns the remaining count, read here as an HRESULT. The 0 means that the
    // concatenation gave exactly one reference and that the joined string is now gone.
    EXPECT_EQ(CallSlot(joined, 2), 0);  // the third operation releases
    b->Release();
    a->Release();
}

TEST(StringValueObject, CompareExactlyOrWithoutCase)
{
    struct Case {
        const char* a;
        const char* b;
        long exact, no_case;
    };
    // Results are exactly -1, 0 or 1, not just a sign. Lower-case letters have higher character
    // codes than upper-case ones, so "abc" comes after "ABC" in the exact comparison and equals it
    // without case.
    const Case cases[] = {
        {"abc", "abd", -1, -1}, {"abc", "abc", 0, 0}, {"b", "a", 1, 1}, {"abc", "ABC", 1, 0}, {"", "a", -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        StringValue* a = Str(c.a);
        StringValue* b = Str(c.b);
        // 99 is not a possible result, so a comparison that returns success without writing its
        // answer is caught.
        long r = 99;
        EXPECT_EQ(a->Compare(b, &r), S_OK);
        EXPECT_EQ(r, c.exact);
        EXPECT_EQ(a->CompareNoCase(b, &r), S_OK);
        EXPECT_EQ(r, c.no_case);
        a->Release();
        b->Release();
    }
    StringValue* a = Str("a");
    long r;
    EXPECT_EQ(a->Compare(nullptr, &r), E_POINTER);
    a->Release();
}

TEST(StringValueObject, PartsCaseTrimAndSearch)
{
    StringValue* s = Str("Hello world");
    char ch = 0;
    EXPECT_EQ(s->CharAt(4, &ch), S_OK);
    EXPECT_EQ(ch, 'o');
    // The text has 11 characters, so the valid indexes run from 0 to 10 and 11 is the first one
    // refused; the terminator cannot be read this way.
    EXPECT_EQ(s->CharAt(11, &ch), E_INVALIDARG);
    EXPECT_EQ(s->CharAt(-1, &ch), E_INVALIDARG);

    struct Sub {
        long start, length;
        const char* text;
    };
    // With 11 characters, a length of -1 means up to the end, and 100 from position 6 is cut to
    // the 5 that are left. A start of 11, just at the end, gives an empty string; 12 and -1 lie
    // outside and fail.
    const Sub subs[] = {{6, 5, "world"}, {6, -1, "world"}, {6, 100, "world"}, {0, 0, ""},
                        {11, 2, ""},     {12, 1, "<failed>"}, {-1, 2, "<failed>"}};
    for (const Sub& c : subs)
        EXPECT_EQ(Made([&](StringValue** r) { return s->Substring(c.start, c.length, r); }), c.text)
            << c.start << ", " << c.length;

    EXPECT_EQ(Made([&](StringValue** r) { return s->ToUpper(r); }), "HELLO WORLD");
    EXPECT_EQ(Made([&](StringValue** r) { return s->ToLower(r); }), "hello world");
    // A missing operand fails instead of counting as an empty string, and Made checks that no
    // result object is left behind.
    EXPECT_EQ(Made([&](StringValue** r) { return s->Concatenate(nullptr, r); }), "<failed>");
    s->Release();

    struct TrimCase {
        const char* text;
        char ch;
        long side;
        const char* result;
    };
    // Only the given character is removed, and only at the chosen ends: the dash inside "a-b"
    // stays. A text made up wholly of that character becomes an empty string, not a failure.
    const TrimCase trims[] = {{"--ab--", '-', QWV_TRIM_LEFT, "ab--"}, {"--ab--", '-', QWV_TRIM_RIGHT, "--ab"},
                              {"--ab--", '-', QWV_TRIM_BOTH, "ab"},   {"----", '-', QWV_TRIM_BOTH, ""},
                              {"a-b", '-', QWV_TRIM_BOTH, "a-b"},     {"  x ", ' ', QWV_TRIM_BOTH, "x"}};
    for (const TrimCase& c : trims) {
        StringValue* t = Str(c.text);
        EXPECT_EQ(Made([&](StringValue** r) { return t->Trim(c.ch, c.side, r); }), c.result) << c.text;
        t->Release();
    }

    struct FindCase {
        const char* what;
        long from, at;
    };
    // In "abcabc" the text "bc" stands at 1 and 4, so a search from 2 gives 4 and one from 5 finds
    // nothing. A negative start counts as 0, a start past the end finds nothing, and an empty text
    // is found right at the start position.
    const FindCase finds[] = {{"bc", 0, 1}, {"bc", 2, 4}, {"bc", 5, -1}, {"", 3, 3},
                              {"bc", 99, -1}, {"bc", -5, 1}, {"x", 0, -1}};
    StringValue* f = Str("abcabc");
    for (const FindCase& c : finds) {
        // 42 matches no expected position, so a failed search has to write -1 itself.
        long at = 42;
        HRESULT hr = f->Find(c.what, c.from, &at);
        EXPECT_EQ(at, c.at) << c.what << " from " << c.from;
        EXPECT_EQ(hr, c.at >= 0 ? S_OK : QWV_E_NOTFOUND);
    }
    f->Release();
}

TEST(StringValueObject, CountsAreInterlocked)
{
    StringValue* s = Str("shared");
    constexpr int kRounds = 20000;
    std::vector<std::thread> threads;
    // Four threads each add and drop a reference 20000 times. The test's own reference stays in
    // place throughout, so the count cannot reach zero while they run. Increments that were not
    // interlocked could lose updates and leave the count wrong.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([s] {
            for (int i = 0; i < kRounds; ++i) {
                s->AddRef();
                s->Release();
            }
        });
    for (auto& t : threads)
        t.join();
    // Read only after all threads have been joined. A result of 2 means that the count was back at
    // exactly 1 before this call.
    EXPECT_EQ(s->AddRef(), 2u);
    EXPECT_EQ(s->Release(), 1u);
    s->Release();
}

TEST(BlobValueObject, CopiesTheBytes)
{
    // The zero in the middle shows that the length given by the caller counts, not a terminator:
    // all three bytes have to come back.
    unsigned char bytes[] = {'a', 0, 'b'};
    BlobValue* b = nullptr;
    ASSERT_EQ(CreateBlobFromBytes(bytes, 3, &b), S_OK);
    bytes[0] = 'z';
    unsigned long length = 0;
    const unsigned char* data = nullptr;
    EXPECT_EQ(CallSlot(b, 3, &length), S_OK);
    EXPECT_EQ(CallSlot(b, 4, &data), S_OK);
    ASSERT_EQ(length, 3u);
    EXPECT_EQ(memcmp(data, "a\0b", 3), 0);
    void* same = nullptr;
    EXPECT_EQ(b->QueryInterface(kBlobIid, &same), S_OK);
    // Two releases, one for the reference from creation and one for the reference that the query
    // added.
    b->Release();
    b->Release();

    // A null source is allowed when the length is 0. The blob still gives a non-null data pointer,
    // so callers need no special case for an empty one.
    ASSERT_EQ(CreateBlobFromBytes(nullptr, 0, &b), S_OK);
    EXPECT_EQ(b->GetLength(&length), S_OK);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(b->GetBytes(&data), S_OK);
    EXPECT_NE(data, nullptr);
    b->Release();

    // The made-up pointer shows that a failed creation stores null. A null source together with a
    // length of 5 is refused.
    b = reinterpret_cast<BlobValue*>(1);
    EXPECT_EQ(CreateBlobFromBytes(nullptr, 5, &b), E_POINTER);
    EXPECT_EQ(b, nullptr);
}

TEST(ListValueObject, HoldsReferencesAndEnumeratesInOrder)
{
    // The flags are written by the probes' destructing Release, so they must live until the list
    // has let go of the last one.
    bool gone[3];
    Probe* p[3] = {new Probe(&gone[0]), new Probe(&gone[1]), new Probe(&gone[2])};
    ListValue* list = nullptr;
    ASSERT_EQ(CreateList(&list), S_OK);
    for (Probe* x : p)
        EXPECT_EQ(CallSlot(list, 4, static_cast<IUnknown*>(x)), S_OK);  // add
    long count = 0;
    EXPECT_EQ(CallSlot(list, 3, &count), S_OK);
    EXPECT_EQ(count, 3);
    // One reference belongs to the test and one to the list.
    EXPECT_EQ(p[0]->refs(), 2);

    ValueEnumerator* e = nullptr;
    EXPECT_EQ(CallSlot(list, 13, &e), S_OK);  // enumerator
    EXPECT_EQ(list->Remove(p[1]), S_OK);        // the enumerator keeps its own snapshot
    // All three probes come back in the order they were added, even though the middle one has left
    // the list. Each Next gives the caller a reference of its own, which has to be released or the
    // destruction checks at the end would fail.
    for (Probe* x : p) {
        IUnknown* item = nullptr;
        ULONG fetched = 0;
        EXPECT_EQ(e->Next(1, &item, &fetched), S_OK);
        EXPECT_EQ(fetched, 1u);
        EXPECT_EQ(item, x);
        item->Release();
    }
    IUnknown* item = reinterpret_cast<IUnknown*>(1);
    // Starts at 7 to show that Next at the end writes 0 here as well as returning S_FALSE.
    ULONG fetched = 7;
    EXPECT_EQ(e->Next(1, &item, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);

    EXPECT_EQ(e->Reset(), S_OK);
    EXPECT_EQ(e->Skip(2), S_OK);
    ValueEnumerator* copy = nullptr;
    // The clone takes over the position as well as the items: after Reset and Skip(2) its next
    // item is the third. The fetched count may be null here, where a single item is asked for.
    EXPECT_EQ(e->Clone(&copy), S_OK);
    EXPECT_EQ(copy->Next(1, &item, nullptr), S_OK);
    EXPECT_EQ(item, p[2]);
    item->Release();
    EXPECT_EQ(copy->Skip(1), S_FALSE);
    // Both enumerators have to go before the flags are checked, as their snapshots would otherwise
    // keep the removed probe alive.
    copy->Release();
    e->Release();

    EXPECT_EQ(CallSlot(list, 11, static_cast<IUnknown*>(p[1])), QWV_E_NOTFOUND);  // removed already
    EXPECT_EQ(list->GetCount(&count), S_OK);
    EXPECT_EQ(count, 2);

    // The test gives up its own references. The removed probe then has no owner left, while the
    // other two live on through the list until it is released.
    for (Probe* x : p)
        x->Release();
    EXPECT_TRUE(gone[1]);  // only the list held the others
    EXPECT_FALSE(gone[0]);
    EXPECT_FALSE(gone[2]);
    list->Release();
    EXPECT_TRUE(gone[0]);
    EXPECT_TRUE(gone[2]);
}

TEST(ListValueObject, IndexedOperationsCheckTheirIndex)
{
    ListValue* list = nullptr;
    ASSERT_EQ(CreateList(&list), S_OK);
    StringValue* a = Str("a");
    StringValue* b = Str("b");
    StringValue* c = Str("c");
    EXPECT_EQ(list->Add(a), S_OK);
    EXPECT_EQ(list->Add(c), S_OK);
    // Inserting at 1 moves the later items up, so a, c becomes a, b, c. With three items, 4 is
    // past any place where an item could go.
    EXPECT_EQ(list->InsertAt(1, b), S_OK);
    EXPECT_EQ(list->InsertAt(4, b), E_INVALIDARG);
    EXPECT_EQ(list->Add(nullptr), E_POINTER);
    long at = -5;
    EXPECT_EQ(list->IndexOf(c, &at), S_OK);
    EXPECT_EQ(at, 2);
    IUnknown* item = nullptr;
    EXPECT_EQ(list->GetItem(1, &item), S_OK);
    EXPECT_EQ(item, b);
    item->Release();
    // The variable still holds the old pointer to b, so the null check below shows that a failed
    // call clears it.
    EXPECT_EQ(list->GetItem(3, &item), E_INVALIDARG);
    EXPECT_EQ(item, nullptr);
    // Replaces a by c, giving c, b, c; the removal at 1 then leaves c, c. The same object may be
    // in the list more than once.
    EXPECT_EQ(list->SetItem(0, c), S_OK);
    EXPECT_EQ(list->RemoveAt(1), S_OK);
    ListValue* copy = nullptr;
    // The copy has its own items: clearing the original afterwards leaves the copy with its two.
    EXPECT_EQ(list->Clone(&copy), S_OK);
    EXPECT_EQ(list->Clear(), S_OK);
    long count = -1;
    EXPECT_EQ(copy->GetCount(&count), S_OK);
    EXPECT_EQ(count, 2);  // c, c
    EXPECT_EQ(copy->IndexOf(a, &at), QWV_E_NOTFOUND);
    EXPECT_EQ(at, -1);
    // Even index 0 is refused once the list is empty.
    EXPECT_EQ(list->RemoveAt(0), E_INVALIDARG);
    copy->Release();
    list->Release();
    a->Release();
    b->Release();
    c->Release();
}

// Gives the text of the keys in the order in which the enumerator yields them, so a comparison
// with a vector checks both content and order.
std::vector<std::string> Keys(StringDictionary* d)
{
    std::vector<std::string> keys;
    ValueEnumerator* e = nullptr;
    EXPECT_EQ(CallSlot(d, 11, &e), S_OK);  // key enumerator
    IUnknown* item = nullptr;
    while (e->Next(1, &item, nullptr) == S_OK) {
        StringValue* key = nullptr;
        // The enumerator yields plain IUnknown pointers. The query for the string interface adds a
        // second reference to the same key, so both pointers are released in each round.
        EXPECT_EQ(item->QueryInterface(IID_QwStringValue, reinterpret_cast<void**>(&key)), S_OK);
        keys.push_back(TextOf(key));
        key->Release();
        item->Release();
    }
    e->Release();
    return keys;
}

TEST(StringDictionaryObject, InsertLookupReplaceAndRemoveBySlot)
{
    StringDictionary* d = nullptr;
    // The first argument is the number of hash buckets and the second holds the flags; with no
    // flags, keys that differ in case are different keys.
    ASSERT_EQ(CreateStringDictionaryWithFlags(101, 0, &d), S_OK);
    bool gone1, gone2;
    Probe* v1 = new Probe(&gone1);
    Probe* v2 = new Probe(&gone2);
    StringValue* k = Str("name");
    StringValue* other = Str("NAME");

    EXPECT_EQ(CallSlot(d, 3, k, static_cast<IUnknown*>(v1)), S_OK);  // insert adds a reference
    EXPECT_EQ(v1->refs(), 2);
    IUnknown* found = nullptr;
    EXPECT_EQ(CallSlot(d, 8, k, &found), S_OK);  // lookup gives a reference
    EXPECT_EQ(found, v1);
    EXPECT_EQ(v1->refs(), 3);
    found->Release();
    // A failed lookup must overwrite this with null, so that a caller never releases a pointer it
    // was not given.
    found = reinterpret_cast<IUnknown*>(1);
    EXPECT_LT(CallSlot(d, 8, other, &found), 0);  // exact keys by default
    EXPECT_EQ(found, nullptr);

    // Leaves the dictionary as the only owner of v1, so that replacing the value destroys the
    // probe at once and sets gone1.
    v1->Release();
    EXPECT_EQ(d->Insert(k, v2), S_OK);  // replaces, and lets the old value go
    EXPECT_TRUE(gone1);
    long count = 0;
    EXPECT_EQ(d->GetCount(&count), S_OK);
    EXPECT_EQ(count, 1);

    // Removing a key that is not there is reported and leaves the entry for "name" in place, as
    // the next removal shows.
    EXPECT_EQ(CallSlot(d, 5, other), QWV_E_NOTFOUND);
    EXPECT_EQ(CallSlot(d, 5, k), S_OK);  // remove by key
    // Only the test's own reference is left, so removal dropped the one that the dictionary had
    // taken on insertion.
    EXPECT_EQ(v2->refs(), 1);
    EXPECT_EQ(d->Lookup(k, &found), QWV_E_NOTFOUND);
    v2->Release();
    EXPECT_TRUE(gone2);
    other->Release();
    k->Release();
    d->Release();
}

TEST(StringDictionaryObject, KeysComeInInsertionOrderAndMayIgnoreCase)
{
    StringDictionary* d = nullptr;
    ASSERT_EQ(CreateStringDictionaryWithFlags(1, QWV_DICT_IGNORE_CASE, &d), S_OK);  // one chain for all
    EXPECT_EQ(d->InsertText("Zeta", nullptr), S_OK);
    EXPECT_EQ(d->InsertText("alpha", nullptr), S_OK);
    EXPECT_EQ(d->InsertText("Mid", nullptr), S_OK);
    // The entry keeps its place and its first spelling: the key is listed as "alpha", not as
    // "ALPHA", and the count of keys does not grow.
    EXPECT_EQ(d->InsertText("ALPHA", nullptr), S_OK);  // the same key
    EXPECT_EQ(Keys(d), (std::vector<std::string>{"Zeta", "alpha", "Mid"}));
    IUnknown* value = reinterpret_cast<IUnknown*>(1);
    // The return code, not the pointer, tells whether a key is present, because null is a valid
    // value.
    EXPECT_EQ(d->LookupText("zeta", &value), S_OK);  // present, with a null value
    EXPECT_EQ(value, nullptr);
    EXPECT_EQ(d->RemoveText("MID"), S_OK);
    EXPECT_EQ(Keys(d), (std::vector<std::string>{"Zeta", "alpha"}));
    d->Release();

    // Made without flags, the dictionary compares keys exactly, so "k" and "K" are two entries.
    ASSERT_EQ(CreateStringDictionary(&d), S_OK);
    EXPECT_EQ(d->InsertText("k", nullptr), S_OK);
    EXPECT_EQ(d->InsertText("K", nullptr), S_OK);
    EXPECT_EQ(Keys(d), (std::vector<std::string>{"k", "K"}));
    d->Release();
}

TEST(StringDictionaryObject, ManyKeysInFewBuckets)
{
    StringDictionary* d = nullptr;
    // With 500 keys in 3 buckets, at least one chain holds 167 or more, so lookups and removals
    // have to walk long chains.
    ASSERT_EQ(CreateStringDictionaryWithFlags(3, 0, &d), S_OK);
    constexpr int kKeys = 500;
    std::vector<StringValue*> values;
    for (int i = 0; i < kKeys; ++i) {
        values.push_back(Str(std::to_string(i * 7).c_str()));
        ASSERT_EQ(d->InsertText(("key" + std::to_string(i)).c_str(), values.back()), S_OK);
    }
    // Removes key0, key2 and so on, which leaves gaps throughout the chains; the loop below checks
    // that the neighbours can still be reached.
    for (int i = 0; i < kKeys; i += 2)
        ASSERT_EQ(d->RemoveText(("key" + std::to_string(i)).c_str()), S_OK);
    for (int i = 0; i < kKeys; ++i) {
        IUnknown* v = nullptr;
        HRESULT hr = d->LookupText(("key" + std::to_string(i)).c_str(), &v);
        if (i % 2 == 0) {
            EXPECT_EQ(hr, QWV_E_NOTFOUND) << i;
        } else {
            ASSERT_EQ(hr, S_OK) << i;
            EXPECT_EQ(v, values[i]);
            v->Release();
        }
    }
    long count = 0;
    EXPECT_EQ(d->GetCount(&count), S_OK);
    EXPECT_EQ(count, kKeys / 2);
    ValueEnumerator* e = nullptr;
    ASSERT_EQ(d->GetValueEnumerator(&e), S_OK);
    IUnknown* first = nullptr;
    ASSERT_EQ(e->Next(1, &first, nullptr), S_OK);
    // key0 was removed, so the first value in insertion order is the one for key1.
    EXPECT_EQ(first, values[1]);
    first->Release();
    // The enumerator's references must be gone as well as the dictionary's, or the releases below
    // would not come down to 0.
    e->Release();
    d->Release();
    for (StringValue* v : values)
        EXPECT_EQ(v->Release(), 0u);  // the dictionary let go of every value
}

TEST(RecordValueObjects, CopyTheWholeRecordBothWays)
{
    PSH_TIME t;
    shdtBuildTime(&t, 2001, 2, 3, 4, 5, 6, 700);
    // The builder is not given this field. Setting it by hand shows that the holders copy the
    // whole record and not just the date and time parts.
    t.spare = 9;
    // The three kinds share one interface and one record type and differ only in the kind they
    // report, so a single loop can test them all.
    struct Maker {
        HRESULT(__stdcall* create)(const PSH_TIME*, DateTimeValue**);
        HRESULT(__stdcall* copy)(IUnknown*, PSH_TIME*);
        long kind;
    };
    const Maker makers[] = {{CreateDateTimeFromPSH_TIME, CopyDateTimeToPSH_TIME, QWV_KIND_DATETIME},
                            {CreateDateFromPSH_TIME, CopyDateToPSH_TIME, QWV_KIND_DATE},
                            {CreateTimeFromPSH_TIME, CopyTimeToPSH_TIME, QWV_KIND_TIME}};
    for (const Maker& m : makers) {
        SCOPED_TRACE(m.kind);
        DateTimeValue* v = nullptr;
        ASSERT_EQ(m.create(&t, &v), S_OK);
        PSH_TIME back;
        // Cleared first, so that a nonzero byte which the copy leaves out shows up in the
        // comparison.
        memset(&back, 0, sizeof back);
        EXPECT_EQ(m.copy(v, &back), S_OK);
        EXPECT_EQ(memcmp(&back, &t, sizeof t), 0);
        long kind = 0;
        EXPECT_EQ(v->GetKind(&kind), S_OK);
        EXPECT_EQ(kind, m.kind);
        v->Release();
    }
    DateTimeValue* time = nullptr;
    ASSERT_EQ(CreateTimeFromPSH_TIME(&t, &time), S_OK);
    // A time value shows neither the date nor the fraction of the record, although it holds both.
    EXPECT_EQ(Made([&](StringValue** r) { return time->ToString(r); }), "04:05:06");
    time->Release();

    PSH_DEC d;
    ASSERT_NE(ConvAsciiToDecimal(&d, "-12.50"), 0);
    DecimalValue* dv = nullptr;
    ASSERT_EQ(CreateDecimalFromPSH_DEC(&d, &dv), S_OK);
    PSH_DEC dback;
    EXPECT_EQ(CopyDecimalToPSH_DEC(dv, &dback), S_OK);
    EXPECT_EQ(memcmp(&dback, &d, sizeof d), 0);
    // The decimal places belong to the record, so the final zero survives and the text is not
    // shortened to "-12.5".
    EXPECT_EQ(Made([&](StringValue** r) { return dv->ToString(r); }), "-12.50");

    // Wrong kinds and missing arguments.
    StringValue* s = Str("x");
    // An object of another kind is refused with E_NOINTERFACE, a missing one with E_POINTER, so a
    // caller can tell the two apart.
    EXPECT_EQ(CopyDecimalToPSH_DEC(s, &dback), E_NOINTERFACE);
    EXPECT_EQ(CopyDateToPSH_TIME(dv, &t), E_NOINTERFACE);
    EXPECT_EQ(CopyDecimalToPSH_DEC(nullptr, &dback), E_POINTER);
    EXPECT_EQ(CopyDecimalToPSH_DEC(dv, nullptr), E_POINTER);
    s->Release();
    dv->Release();
    // As with the blob, a failed creation has to replace the made-up pointer with null.
    dv = reinterpret_cast<DecimalValue*>(1);
    EXPECT_EQ(CreateDecimalFromPSH_DEC(nullptr, &dv), E_POINTER);
    EXPECT_EQ(dv, nullptr);
    EXPECT_EQ(CreateDateFromPSH_TIME(&t, nullptr), E_POINTER);
}

}  // namespace
