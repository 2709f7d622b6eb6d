// List value objects and the snapshot enumerators that lists and dictionaries hand out. A list is
// a growable array of counted references; an enumerator holds its own counted copy of the items,
// so changing the list while enumerating never invalidates it. Relies on value_base.h.
#include <string.h>

#include "values/value_base.h"

namespace qwv {
namespace {

// A growable array of counted references.
class ItemArray {
public:
    ~ItemArray()
    {
        clear();
        QwHeap_free(items_);
    }

    long count() const { return count_; }
    // Neither checks the index nor adds a reference; both are left to the callers.
    IUnknown* at(long i) const { return items_[i]; }
    IUnknown* const* data() const { return items_; }

    // index must lie in 0 to count_, where count_ appends. When memory runs out the array stays as
    // it was. Null items are stored without counting.
    bool insert(long index, IUnknown* item)
    {
        if (count_ == capacity_) {
            constexpr long kFirstCapacity = 8;
            // The capacity runs 8, 16, 32 and so on, so a long series of appends reallocates
            // rarely.
            long capacity = capacity_ == 0 ? kFirstCapacity : capacity_ * 2;
            // The result goes to a variable of its own, because the old block stays valid when the
            // call fails and items_ must still point to it.
            void* grown = QwHeap_realloc(items_, static_cast<size_t>(capacity) * sizeof(IUnknown*));
            if (grown == nullptr)
                return false;
            items_ = static_cast<IUnknown**>(grown);
            capacity_ = capacity;
        }
        // The ranges overlap, hence memmove. Inserting at 1 into three items moves two pointers,
        // from slots 1 and 2 to slots 2 and 3.
        memmove(items_ + index + 1, items_ + index, static_cast<size_t>(count_ - index) * sizeof(IUnknown*));
        items_[index] = item;
        add_ref(item);
        ++count_;
        return true;
    }

    void remove(long index)
    {
        IUnknown* item = items_[index];
        memmove(items_ + index, items_ + index + 1, static_cast<size_t>(count_ - index - 1) * sizeof(IUnknown*));
        --count_;
        // Released last, when the gap is closed and the count lowered, because the release may
        // destroy the item and run code that uses this array.
        release(item);
    }

    void replace(long index, IUnknown* item)
    {
        // The new item is counted first, in case it is the one already in the slot and this array
        // holds its last reference.
        add_ref(item);
        IUnknown* old = items_[index];
        items_[index] = item;
        release(old);
    }

    // Compares pointers, not contents: two string objects with equal text are different items. Of
    // duplicates, the first is found.
    long find(IUnknown* item) const
    {
        for (long i = 0; i < count_; ++i)
            if (items_[i] == item)
                return i;
        return -1;
    }

    void clear()
    {
        // Release after emptying: a released item may reach back into this array.
        while (count_ > 0)
            remove(count_ - 1);
    }

    // Appends to what is there. After a failure the items copied so far stay, counted, and the
    // destructor releases them.
    bool copy_from(IUnknown* const* items, long count)
    {
        for (long i = 0; i < count; ++i)
            if (!insert(count_, items[i]))
                return false;
        return true;
    }

private:
    IUnknown** items_ = nullptr;
    // Slots from count_ up to capacity_ hold no references, and their contents mean nothing.
    long count_ = 0;
    long capacity_ = 0;
};

class EnumeratorImpl final : public ValueBase<EnumeratorImpl, ValueEnumerator> {
public:
    // The position is taken unchecked. create passes 0 or the position of an existing enumerator,
    // which lies between 0 and the item count.
    bool init(IUnknown* const* items, long count, long position)
    {
        position_ = position;
        return items_.copy_from(items, count);
    }

    // Gives out as many items as are left. With five items and position 3, a request for 4 yields
    // two, sets *fetched to 2 and answers S_FALSE.
    HRESULT __stdcall Next(ULONG count, IUnknown** items, ULONG* fetched) override
    {
        if (fetched != nullptr)
            *fetched = 0;
        // A request for no items needs no array and answers S_OK.
        if (count > 0 && items == nullptr)
            return E_POINTER;
        ULONG given = 0;
        while (given < count && position_ < items_.count()) {
            IUnknown* item = items_.at(position_++);
            // Each item handed out carries a reference that the caller must release. A null item,
            // possible among dictionary values, is handed out as null and counted in given.
            add_ref(item);
            items[given++] = item;
        }
        if (fetched != nullptr)
            *fetched = given;
        return given == count ? S_OK : S_FALSE;
    }

    HRESULT __stdcall Skip(ULONG count) override
    {
        // Never negative, as position_ doesn't pass the count, so the cast below is sound. With
        // two items left, skipping 2 answers S_OK and skipping 3 stops at the end with S_FALSE.
        long left = items_.count() - position_;
        if (count > static_cast<ULONG>(left)) {
            position_ = items_.count();
            return S_FALSE;
        }
        position_ += static_cast<long>(count);
        return S_OK;
    }

    HRESULT __stdcall Reset() override
    {
        position_ = 0;
        return S_OK;
    }

    HRESULT __stdcall Clone(ValueEnumerator** copy) override
    {
        if (copy == nullptr)
            return E_POINTER;
        // The copy starts at the current position, not at the beginning, and then moves on its
        // own.
        return create(items_.data(), items_.count(), position_, copy);
    }

    static HRESULT create(IUnknown* const* items, long count, long position, ValueEnumerator** out)
    {
        EnumeratorImpl* e = new (std::nothrow) EnumeratorImpl();
        if (e != nullptr && !e->init(items, count, position)) {
            // The new object has one reference, so this destroys it and gives back the items
            // already copied.
            e->Release();
            e = nullptr;
        }
        return hand_out(e, out);
    }

private:
    ItemArray items_;
    long position_ = 0;
};

// Null items are refused wherever one could enter, so a list holds none, unlike the values of a
// dictionary.
class ListImpl final : public ValueBase<ListImpl, ListValue> {
public:
    HRESULT __stdcall GetCount(long* count) override
    {
        if (count == nullptr)
            return E_POINTER;
        *count = items_.count();
        return S_OK;
    }

    HRESULT __stdcall Add(IUnknown* item) override { return InsertAt(items_.count(), item); }

    HRESULT __stdcall GetItem(long index, IUnknown** item) override
    {
        if (item == nullptr)
            return E_POINTER;
        *item = nullptr;
        if (!valid(index))
            return E_INVALIDARG;
        *item = items_.at(index);
        // This reference is the caller's; the list keeps its own.
        add_ref(*item);
        return S_OK;
    }

    HRESULT __stdcall SetItem(long index, IUnknown* item) override
    {
        if (item == nullptr)
            return E_POINTER;
        // The index must name an existing item. An index equal to the count is refused here, while
        // InsertAt accepts it.
        if (!valid(index))
            return E_INVALIDARG;
        items_.replace(index, item);
        return S_OK;
    }

    HRESULT __stdcall InsertAt(long index, IUnknown* item) override
    {
        if (item == nullptr)
            return E_POINTER;
        if (index < 0 || index > items_.count())
            return E_INVALIDARG;
        return items_.insert(index, item) ? S_OK : E_OUTOFMEMORY;
    }

    HRESULT __stdcall RemoveAt(long index) override
    {
        if (!valid(index))
            return E_INVALIDARG;
        items_.remove(index);
        return S_OK;
    }

    HRESULT __stdcall IndexOf(IUnknown* item, long* index) override
    {
        // A missing item, null included, sets *index to -1 and answers QWV_E_NOTFOUND.
        if (index == nullptr)
            return E_POINTER;
        *index = items_.find(item);
        return *index >= 0 ? S_OK : QWV_E_NOTFOUND;
    }

    HRESULT __stdcall Clear() override
    {
        items_.clear();
        return S_OK;
    }

    HRESULT __stdcall Remove(IUnknown* item) override
    {
        // Takes out the first occurrence only; further entries of the same object stay.
        long index = items_.find(item);
        if (index < 0)
            return QWV_E_NOTFOUND;
        items_.remove(index);
        return S_OK;
    }

    HRESULT __stdcall Clone(ListValue** copy) override
    {
        if (copy == nullptr)
            return E_POINTER;
        // The new list has its own array but shares the items: each gets one more reference and
        // none is duplicated.
        ListImpl* list = new (std::nothrow) ListImpl();
        if (list != nullptr && !list->items_.copy_from(items_.data(), items_.count())) {
            list->Release();
            list = nullptr;
        }
        return hand_out(list, copy);
    }

    HRESULT __stdcall GetEnumerator(ValueEnumerator** items) override
    {
        if (items == nullptr)
            return E_POINTER;
        return make_enumerator(items_.data(), items_.count(), items);
    }

private:
    bool valid(long index) const { return index >= 0 && index < items_.count(); }

    ItemArray items_;
};

}  // namespace

// Outside the unnamed namespace because the dictionary calls it too. A new enumerator starts
// before the first item.
HRESULT make_enumerator(IUnknown* const* items, long count, ValueEnumerator** out)
{
    return EnumeratorImpl::create(items, count, 0, out);
}

}  // namespace qwv

using namespace qwv;

extern "C" {

HRESULT QWAPI CreateList(ListValue** out)
{
    if (out == nullptr)
        return E_POINTER;
    // A failed allocation gives null, which hand_out stores in *out and reports as E_OUTOFMEMORY.
    return hand_out(new (std::nothrow) ListImpl(), out);
}

}  // extern "C"
