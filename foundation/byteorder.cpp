// Byte-order swaps of stored fields, in place and alignment-free (fields of stored records are
// often unaligned), and the native-data flag.
#include "foundation/byteorder.h"

#include <cstdint>
#include <cstring>

namespace {

// Shared by the whole process through the two accessors at the end. The swap functions do not
// consult it and swap whatever its value.
volatile long g_flip_native = 1;

// Exchanges bytes from both ends inwards, so 01 02 03 04 becomes 04 03 02 01 and a second call
// restores it. The result points just past the field, ready for the next one.
template <size_t N>
void* swap_bytes(void* field) {
    if (!field)
        return nullptr;
    unsigned char* p = static_cast<unsigned char*>(field);
    for (size_t i = 0; i < N / 2; ++i) {
        unsigned char t = p[i];
        p[i] = p[N - 1 - i];
        p[N - 1 - i] = t;
    }
    return p + N;
}

}  // namespace

extern "C" {

void* QWAPI shFlipShort(void* field) { return swap_bytes<2>(field); }
void* QWAPI shFlipLong(void* field) { return swap_bytes<4>(field); }
void* QWAPI shFlipTimeT(void* field) { return swap_bytes<4>(field); }
void* QWAPI shFlipDouble(void* field) { return swap_bytes<8>(field); }

void* QWAPI shFlipSHDEC(PSH_DEC* value) {
    if (!value)
        return nullptr;
    unsigned char* p = reinterpret_cast<unsigned char*>(value);
    // Each 16-bit word is swapped on its own; reversing the whole record would also change the
    // order of the words.
    for (int w = 0; w < PSH_DEC_WORDS; ++w)
        swap_bytes<2>(p + 2 * w);
    return value + 1;
}

void* QWAPI shFlipSHTime(PSH_TIME* value, int) {
    if (!value)
        return nullptr;
    unsigned char* p = reinterpret_cast<unsigned char*>(value);
    // Only the multi-byte fields are swapped, since single-byte fields have no byte order. The int
    // argument is ignored.
    swap_bytes<4>(p + offsetof(PSH_TIME, usec));
    swap_bytes<2>(p + offsetof(PSH_TIME, year));
    return value + 1;
}

void QWAPI shFlipDataLoopNative(void*, SH_FLIP_FN, long, int) {}

void QWAPI shSetFlipDataNative(int flag) { g_flip_native = flag; }

int QWAPI shGetFlipDataNative(void) { return static_cast<int>(g_flip_native); }

}  // extern "C"
