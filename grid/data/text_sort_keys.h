/* The locale's sort keys of texts, made once per row before a sort (of the rows, or of the groups)
 * and compared byte for byte: two keys compare as the locale's comparison of their texts does
 * (that comparison is defined as the comparison of these keys), at the cost of a memcmp instead of
 * a conversion and a table walk per comparison. A multibyte code page compares bytes and takes
 * none. The keys of one sort live in its arena; making one may throw std::bad_alloc. */
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <memory>
#include <vector>

namespace qw::grid::data {

struct TextKey {
    const unsigned char* bytes; /* null for a null item */
    uint32_t size;
};

/* The key bytes of one sort, in blocks that never move. */
class KeyArena {
public:
    unsigned char* take(size_t n);

private:
    static constexpr size_t kBlock = 1 << 20;
    std::vector<std::unique_ptr<unsigned char[]>> blocks_;
    unsigned char* next_ = nullptr;
    size_t left_ = 0;
};

/* The locale's sort key of a text, as lstrcmpA's comparison makes it (the thread's locale, the
 * process's ANSI code page); false when the system makes none. */
bool makeSortKey(const char* text, KeyArena& arena, TextKey& key);

/* -1, 0 or 1 as the texts of two keys (neither null) compare. */
int compareKeys(const TextKey& a, const TextKey& b);

}  // namespace qw::grid::data
