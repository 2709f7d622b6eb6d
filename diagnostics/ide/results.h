// The result blocks of the information queries: zero-filled, in the session's storage, in the
// sub-pool the session keeps for query results; the caller frees them with ob_free_memory. A
// list whose length is known only at the end is grown as it fills and shrunk to its size.
#ifndef QW_DIAGNOSTICS_IDE_RESULTS_H
#define QW_DIAGNOSTICS_IDE_RESULTS_H

#include "diagnostics/ide/ide.h"

#include <cstring>

namespace qw::ide {

inline void* result_block(obthis* s, unsigned long size)
{
    void* p = qwstg_alc(s->storage, size ? size : 1, s->result_pool);
    if (p)
        memset(p, 0, size);
    return p;
}

template <typename T>
T* result_record(obthis* s)
{
    return static_cast<T*>(result_block(s, sizeof(T)));
}

// A list of records built in the result sub-pool.
template <typename T>
class ResultList {
public:
    explicit ResultList(obthis* s) : s_(s) {}
    ~ResultList()
    {
        if (items_)
            ob_free_memory(s_, items_);
    }
    ResultList(const ResultList&) = delete;
    ResultList& operator=(const ResultList&) = delete;

    // A zero-filled record at the end, or null when memory ran out.
    T* add()
    {
        if (count_ == capacity_) {
            const unsigned long grown = capacity_ ? capacity_ * 2 : 8;
            void* p = ob_realloc_memory_dbg(s_, items_, grown * sizeof(T), s_->result_pool);
            if (!p)
                return nullptr;
            items_ = static_cast<T*>(p);
            capacity_ = grown;
        }
        T* item = &items_[count_++];
        memset(static_cast<void*>(item), 0, sizeof(T));
        return item;
    }
    unsigned long size() const { return count_; }
    T* data() { return items_; }

    // The records, shrunk to their count, with the count in *count; null and 0 when empty.
    T* release(unsigned long* count)
    {
        if (count)
            *count = count_;
        if (count_ == 0)
            return nullptr;
        T* out = items_;
        if (count_ < capacity_)
            if (void* p = ob_realloc_memory_dbg(s_, items_, count_ * sizeof(T), s_->result_pool))
                out = static_cast<T*>(p);
        items_ = nullptr;
        count_ = capacity_ = 0;
        return out;
    }

private:
    obthis* s_;
    T* items_ = nullptr;
    unsigned long count_ = 0;
    unsigned long capacity_ = 0;
};

}  // namespace qw::ide

#endif
