// String dictionary value objects: a chained hash table from key texts to objects, with the
// entries also linked in insertion order, so that enumerations (and the files written from them)
// come out in a stable order. A dictionary that ignores case compares and hashes a case-folded
// copy of each key. Relies on value_base.h and the foundation's multibyte helpers.
#include <string.h>

#include "values/value_base.h"

namespace qwv {
namespace {

// Bounds the table a caller can ask for: 1048576 pointers, which is 8 MB when a pointer takes 8
// bytes.
constexpr long kMaxBuckets = 1L << 20;

// A linked entry sits in two lists at once: the singly linked chain of its bucket and the doubly
// linked insertion order. link and unlink must change both together.
struct Entry {
    StringValue* key;  // counted; its text is the key as given
    char* match;       // the text compared and hashed (case-folded when the dictionary ignores case)
    // Kept so that unlink finds the same bucket that link chose, without hashing the text again.
    unsigned long hash;
    IUnknown* value;   // counted, may be null
    Entry* chain;      // next in the bucket
    Entry* prev;       // insertion order
    Entry* next;
};

// Bytes are read as unsigned, so characters above 127 hash alike whatever the sign of char. The
// multiplication is meant to wrap, and the empty text gives the starting value.
unsigned long hash_text(const char* text)
{
    unsigned long h = 2166136261u;  // FNV-1a
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != '\0'; ++p)
        h = (h ^ *p) * 16777619u;
    return h;
}

// The bucket count is fixed for the life of the object: more entries make longer chains, never a
// larger table.
class DictionaryImpl final : public ValueBase<DictionaryImpl, StringDictionary> {
public:
    // Takes over the bucket array, which must come zeroed from QwHeap. bucket_count must be above
    // zero, as hashes are reduced modulo it.
    DictionaryImpl(Entry** buckets, long bucket_count, bool ignore_case)
        : buckets_(buckets), bucket_count_(bucket_count), ignore_case_(ignore_case)
    {
    }
    ~DictionaryImpl()
    {
        // The entries go before the table, because unlink still writes to the bucket heads.
        Clear();
        QwHeap_free(buckets_);
    }

    HRESULT __stdcall Insert(StringValue* key, IUnknown* value) override
    {
        const char* text;
        if (!text_of(key, text))
            return E_POINTER;
        return insert(key, text, value);
    }

    HRESULT __stdcall InsertText(const char* key, IUnknown* value) override
    {
        if (key == nullptr)
            return E_POINTER;
        // Without a key object, insert makes one from the text if the key is new.
        return insert(nullptr, key, value);
    }

    HRESULT __stdcall GetCount(long* count) override
    {
        if (count == nullptr)
            return E_POINTER;
        *count = count_;
        return S_OK;
    }

    HRESULT __stdcall Remove(StringValue* key) override
    {
        const char* text;
        if (!text_of(key, text))
            return E_POINTER;
        return RemoveText(text);
    }

    HRESULT __stdcall RemoveText(const char* key) override
    {
        if (key == nullptr)
            return E_POINTER;
        Entry* e = find(key);
        if (e == nullptr)
            return QWV_E_NOTFOUND;
        // Unlinked first, so that code run by the releases in destroy finds a dictionary that no
        // longer holds the entry.
        unlink(e);
        destroy(e);
        return S_OK;
    }

    HRESULT __stdcall Lookup(StringValue* key, IUnknown** value) override
    {
        const char* text;
        // Cleared before the key is checked, so a bad key also leaves null behind. A null value
        // pointer is turned down in LookupText.
        if (value != nullptr)
            *value = nullptr;
        if (!text_of(key, text))
            return E_POINTER;
        return LookupText(text, value);
    }

    HRESULT __stdcall LookupText(const char* key, IUnknown** value) override
    {
        if (value == nullptr || key == nullptr)
            return E_POINTER;
        *value = nullptr;
        Entry* e = find(key);
        if (e == nullptr)
            return QWV_E_NOTFOUND;
        *value = e->value;
        // The caller gets its own reference. A key stored with a null value answers S_OK with
        // null, which differs from a missing key.
        add_ref(*value);
        return S_OK;
    }

    HRESULT __stdcall Clear() override
    {
        // first_ is read afresh on each turn, since the releases in destroy may change the
        // dictionary.
        while (first_ != nullptr) {
            Entry* e = first_;
            unlink(e);
            destroy(e);
        }
        return S_OK;
    }

    HRESULT __stdcall GetKeyEnumerator(ValueEnumerator** keys) override { return enumerate(true, keys); }
    HRESULT __stdcall GetValueEnumerator(ValueEnumerator** values) override { return enumerate(false, values); }

private:
    // The text that keys are compared by: the key itself, or its case-folded copy.
    char* match_text(const char* key) const
    {
        // The caller owns the copy: insert keeps it in the entry, find frees it after the search.
        char* copy = copy_text(key, strlen(key));
        if (copy != nullptr && ignore_case_) {
            if (IsDBCS())
                fjstrupr(copy);
            else if (*copy != '\0')
                CharUpperBuffA(copy, static_cast<DWORD>(strlen(copy)));
        }
        return copy;
    }

    Entry* find(const char* key) const
    {
        // Only a dictionary that ignores case needs a folded copy of the key looked for.
        char* folded = ignore_case_ ? match_text(key) : nullptr;
        if (ignore_case_ && folded == nullptr)
            return nullptr;
        const char* match = folded != nullptr ? folded : key;
        unsigned long h = hash_text(match);
        Entry* e = buckets_[h % static_cast<unsigned long>(bucket_count_)];
        // Different hashes can share a bucket: with 8 buckets, 13 and 21 both fall in bucket 5.
        // The stored hash is compared first, so strcmp runs only when the full hashes agree.
        while (e != nullptr && !(e->hash == h && strcmp(e->match, match) == 0))
            e = e->chain;
        QwHeap_free(folded);
        return e;
    }

    HRESULT insert(StringValue* key, const char* text, IUnknown* value)
    {
        // A known key gets the new value but keeps its first key object and its place in the
        // order. When case is ignored, inserting "abc" over "ABC" still enumerates "ABC".
        if (Entry* e = find(text)) {
            // Counted before the old value is released, because both may be the same object with
            // no other reference. The entry already holds the new value when release runs.
            add_ref(value);
            IUnknown* old = e->value;
            e->value = value;
            release(old);
            return S_OK;
        }
        // Zeroed memory lets destroy take a half-built entry, since the fields not yet set are
        // null.
        Entry* e = static_cast<Entry*>(QwHeap_calloc(1, sizeof(Entry)));
        if (e == nullptr)
            return E_OUTOFMEMORY;
        e->match = match_text(text);
        if (key != nullptr) {
            key->AddRef();
            e->key = key;
        } else if (FAILED(CreateString(text, &e->key))) {
            e->key = nullptr;
        }
        // The entry is not linked and its value is not set yet, so destroy leaves the table and
        // the caller's value alone.
        if (e->match == nullptr || e->key == nullptr) {
            destroy(e);
            return E_OUTOFMEMORY;
        }
        e->hash = hash_text(e->match);
        e->value = value;
        add_ref(value);
        // Linking comes last: nothing after it can fail, so the lists hold complete entries only.
        link(e);
        return S_OK;
    }

    // Puts the entry at the head of its bucket and at the tail of the insertion order. The hash
    // must be set before.
    void link(Entry* e)
    {
        Entry*& bucket = buckets_[e->hash % static_cast<unsigned long>(bucket_count_)];
        e->chain = bucket;
        bucket = e;
        e->prev = last_;
        e->next = nullptr;
        (last_ != nullptr ? last_->next : first_) = e;
        last_ = e;
        ++count_;
    }

    void unlink(Entry* e)
    {
        // p points at the link that leads to the entry, so the bucket head and a link in mid-chain
        // are changed the same way. The entry must be in the table, as the walk has no check for
        // the end of the chain.
        Entry** p = &buckets_[e->hash % static_cast<unsigned long>(bucket_count_)];
        while (*p != e)
            p = &(*p)->chain;
        *p = e->chain;
        (e->prev != nullptr ? e->prev->next : first_) = e->next;
        (e->next != nullptr ? e->next->prev : last_) = e->prev;
        --count_;
    }

    // Frees an unlinked entry; its key and value are released last, as they may reach back here.
    static void destroy(Entry* e)
    {
        StringValue* key = e->key;
        IUnknown* value = e->value;
        QwHeap_free(e->match);
        QwHeap_free(e);
        release(key);
        release(value);
    }

    HRESULT enumerate(bool keys, ValueEnumerator** out)
    {
        if (out == nullptr)
            return E_POINTER;
        *out = nullptr;
        // One slot more than needed, so an empty dictionary does not ask for zero bytes and a null
        // result means only that memory ran out.
        IUnknown** items = static_cast<IUnknown**>(QwHeap_malloc(static_cast<size_t>(count_ + 1) * sizeof(IUnknown*)));
        if (items == nullptr)
            return E_OUTOFMEMORY;
        long n = 0;
        // The array borrows the pointers without counting them. make_enumerator takes the
        // references, so only the array itself is freed afterwards.
        for (Entry* e = first_; e != nullptr; e = e->next)
            items[n++] = keys ? static_cast<IUnknown*>(e->key) : e->value;
        HRESULT hr = make_enumerator(items, n, out);
        QwHeap_free(items);
        return hr;
    }

    Entry** buckets_;
    long bucket_count_;
    bool ignore_case_;
    // first_ and last_ are both null exactly when the dictionary is empty.
    Entry* first_ = nullptr;
    Entry* last_ = nullptr;
    long count_ = 0;
};

}  // namespace
}  // namespace qwv

using namespace qwv;

extern "C" {

HRESULT QWAPI CreateStringDictionaryWithFlags(long buckets, long flags, StringDictionary** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    // Zero or a negative count selects the default, and a count above the limit is lowered to it.
    // Neither is an error.
    if (buckets <= 0)
        buckets = QWV_DICT_DEFAULT_BUCKETS;
    if (buckets > kMaxBuckets)
        buckets = kMaxBuckets;
    Entry** table = static_cast<Entry**>(QwHeap_calloc(static_cast<size_t>(buckets), sizeof(Entry*)));
    if (table == nullptr)
        return E_OUTOFMEMORY;
    DictionaryImpl* d = new (std::nothrow) DictionaryImpl(table, buckets, (flags & QWV_DICT_IGNORE_CASE) != 0);
    // The table belongs to the dictionary only once that exists, so here it must be freed by hand.
    // hand_out then answers E_OUTOFMEMORY.
    if (d == nullptr)
        QwHeap_free(table);
    return hand_out(d, out);
}

HRESULT QWAPI CreateStringDictionary(StringDictionary** out)
{
    return CreateStringDictionaryWithFlags(QWV_DICT_DEFAULT_BUCKETS, 0, out);
}

}  // extern "C"
