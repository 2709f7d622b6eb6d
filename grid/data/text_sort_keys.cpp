/* The locale's sort keys of texts for the sorts (see text_sort_keys.h). */
#include "grid/data/text_sort_keys.h"
#include <string.h>
#include <windows.h>

namespace qw::grid::data {

unsigned char* KeyArena::take(size_t n)
{
    // What is left of the old block is given up, not reused. Keys already handed out stay valid,
    // because a growing vector moves the owning pointers and not the arrays.
    if (n > left_) {
        size_t size = n > kBlock ? n : kBlock;
        blocks_.emplace_back(new unsigned char[size]);
        next_ = blocks_.back().get();
        left_ = size;
    }
    unsigned char* p = next_;
    next_ += n;
    left_ -= n;
    return p;
}

bool makeSortKey(const char* text, KeyArena& arena, TextKey& key)
{
    constexpr DWORD kFlags = LCMAP_SORTKEY | LOCALE_USE_CP_ACP;
    unsigned char small[512];
    // The length -1 takes in the terminator. A result of 0 means either a key longer than 512
    // bytes or a failure; the size query below tells the two apart.
    int n = LCMapStringA(GetThreadLocale(), kFlags, text, -1, reinterpret_cast<char*>(small), sizeof small);
    if (n > 0) {
        unsigned char* p = arena.take(static_cast<size_t>(n));
        memcpy(p, small, static_cast<size_t>(n));
        key = {p, static_cast<uint32_t>(n)};
        return true;
    }
    n = LCMapStringA(GetThreadLocale(), kFlags, text, -1, nullptr, 0);
    if (n <= 0)
        return false;
    unsigned char* p = arena.take(static_cast<size_t>(n));
    if (LCMapStringA(GetThreadLocale(), kFlags, text, -1, reinterpret_cast<char*>(p), n) != n)
        return false;
    key = {p, static_cast<uint32_t>(n)};
    return true;
}

int compareKeys(const TextKey& a, const TextKey& b)
{
    int r = memcmp(a.bytes, b.bytes, a.size < b.size ? a.size : b.size);
    if (r)
        return r < 0 ? -1 : 1;
    // The keys agree over their common length, so the shorter sorts first: sizes 3 and 5 give -1.
    return a.size < b.size ? -1 : a.size > b.size ? 1 : 0;
}

}  // namespace qw::grid::data
