/* Inside the engine: the values of one call held in the caller's frame, a few of them in place
 * and more in the heap, so that a call with the usual handful of arguments allocates nothing. */
#ifndef QW_INTERPRETER_ENGINE_SMALL_ARRAY_H
#define QW_INTERPRETER_ENGINE_SMALL_ARRAY_H

#include <cstddef>
#include <memory>

namespace qw::engine {

template <class T, std::size_t N = 8>
class SmallArray {
public:
    SmallArray() = default;
    SmallArray(const SmallArray&) = delete;
    SmallArray& operator=(const SmallArray&) = delete;

    // n values, each a copy of `fill` (or the values from `from`).
    void assign(std::size_t n, const T& fill)
    {
        reserve(n);
        for (std::size_t i = 0; i < n; ++i)
            data_[i] = fill;
        size_ = n;
    }
    void assign(const T* from, std::size_t n)
    {
        reserve(n);
        for (std::size_t i = 0; i < n; ++i)
            data_[i] = from[i];
        size_ = n;
    }
    void push_back(const T& value)
    {
        if (size_ == capacity_) {
            std::unique_ptr<T[]> grown(new T[capacity_ * 2]);
            for (std::size_t i = 0; i < size_; ++i)
                grown[i] = data_[i];
            heap_ = std::move(grown);
            data_ = heap_.get();
            capacity_ *= 2;
        }
        data_[size_++] = value;
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T* data() { return data_; }
    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }

private:
    void reserve(std::size_t n)
    {
        if (n <= capacity_)
            return;
        heap_.reset(new T[n]);
        data_ = heap_.get();
        capacity_ = n;
    }

    T inline_[N] = {};
    std::unique_ptr<T[]> heap_;
    T* data_ = inline_;
    std::size_t size_ = 0;
    std::size_t capacity_ = N;
};

}  // namespace qw::engine

#endif
