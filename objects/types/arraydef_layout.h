/* The one layout of an array definition (OB_ARRAYDEF), the same in a library file's typedef pools,
 * in a symbol block's pool and in memory (the definitions that field information and the member
 * cache hand out, the ones the extension import and the test library builder write):
 *
 *   offset 0  u16  header: the dimension count in bits 0-13, the array style in bits 14-15
 *                  (either set: a bounded array; both clear: an unbounded one)
 *   offset 2  u16  varinfo: the value flags of the items
 *   offset 4       per dimension a signed 32-bit lower bound, then the upper bound
 *
 * 4 + 8 x dimensions bytes, little-endian, at any alignment (pool items are packed). Read as
 * 32-bit words, word 0 is the header with its varinfo and dimension n (counted from 1) lies at
 * words 2n-1 (lower) and 2n (upper): the bounds area that ot_get_arraydef_bounds answers and that
 * ot_get_arraydef_lower_bound and ot_get_arraydef_upper_bound index is the definition itself.
 *
 * Self-contained: the runtime library generator, built for the build machine (where long has 64
 * bits), includes it too. */
#ifndef QW_OBJECTS_TYPES_ARRAYDEF_LAYOUT_H
#define QW_OBJECTS_TYPES_ARRAYDEF_LAYOUT_H

#include <stdint.h>
#include <string.h>

namespace qw::types {

constexpr uint32_t kArraydefHeaderBytes = 4;
constexpr uint32_t kArraydefPairBytes = 8;
constexpr uint16_t kArraydefDimensionMask = 0x3FFF;
constexpr unsigned kArraydefStyleShift = 14;
constexpr uint16_t kArraydefStyleBits = 0xC000;
constexpr uint16_t kArraydefBounded = 0x4000;  // the style written for a bounded array

constexpr uint32_t arraydef_size_for(uint32_t dimensions)
{
    return kArraydefHeaderBytes + kArraydefPairBytes * dimensions;
}

// Word 2n-1 of the bounds area is the first byte of dimension n's pair.
constexpr uint32_t arraydef_lower_word(uint32_t dimension) { return 2 * dimension - 1; }
constexpr uint32_t arraydef_upper_word(uint32_t dimension) { return 2 * dimension; }
static_assert(4 * arraydef_lower_word(1) == kArraydefHeaderBytes, "the first pair follows the header");
static_assert(4 * (arraydef_upper_word(3) + 1) == arraydef_size_for(3), "the last pair ends the definition");

inline uint16_t arraydef_header(const void* definition)
{
    uint16_t h;
    memcpy(&h, definition, sizeof h);
    return h;
}

inline uint16_t arraydef_varinfo(const void* definition)
{
    uint16_t v;
    memcpy(&v, static_cast<const unsigned char*>(definition) + 2, sizeof v);
    return v;
}

inline uint32_t arraydef_dimensions(const void* definition)
{
    return arraydef_header(definition) & kArraydefDimensionMask;
}

inline bool arraydef_bounded(const void* definition)
{
    return (arraydef_header(definition) & kArraydefStyleBits) != 0;
}

inline uint32_t arraydef_size(const void* definition) { return arraydef_size_for(arraydef_dimensions(definition)); }

// Whether a definition starting with `room` bytes left (of a pool or a file) lies there whole.
inline bool arraydef_whole(const void* definition, uint64_t room)
{
    return definition && room >= kArraydefHeaderBytes && room >= arraydef_size(definition);
}

// The 32-bit word at `index` of a bounds area.
inline int32_t arraydef_word(const void* area, uint32_t index)
{
    int32_t w;
    memcpy(&w, static_cast<const unsigned char*>(area) + 4ull * index, sizeof w);
    return w;
}

inline int32_t arraydef_lower(const void* area, uint32_t dimension)
{
    return arraydef_word(area, arraydef_lower_word(dimension));
}

inline int32_t arraydef_upper(const void* area, uint32_t dimension)
{
    return arraydef_word(area, arraydef_upper_word(dimension));
}

// The bound pairs, dimension 1 first, 8 bytes each (lower, upper): OB_ARRAY_BOUND records.
inline const unsigned char* arraydef_pairs(const void* definition)
{
    return static_cast<const unsigned char*>(definition) + 4 * arraydef_lower_word(1);
}

inline void arraydef_write_header(void* definition, uint16_t header, uint16_t varinfo)
{
    memcpy(definition, &header, sizeof header);
    memcpy(static_cast<unsigned char*>(definition) + 2, &varinfo, sizeof varinfo);
}

inline void arraydef_write_pair(void* definition, uint32_t dimension, int32_t lower, int32_t upper)
{
    auto* p = static_cast<unsigned char*>(definition);
    memcpy(p + 4ull * arraydef_lower_word(dimension), &lower, sizeof lower);
    memcpy(p + 4ull * arraydef_upper_word(dimension), &upper, sizeof upper);
}

}  // namespace qw::types

#endif
