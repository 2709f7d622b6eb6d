// Byte-order swaps of stored fields, checked byte by byte.
#include <gtest/gtest.h>

#include <cstring>

#include "foundation/foundation.h"

namespace {

// Each swap works in place and answers the address just past its field, so a caller can walk
// through a record by feeding one answer to the next call.
TEST(ByteOrder, SwapsAnswerTheAddressBehind) {
    unsigned char b[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(shFlipShort(b + 1), b + 3);  // unaligned
    EXPECT_EQ(memcmp(b, "\x01\x03\x02\x04", 4), 0);
    // This starts from the bytes the short swap left, 1 3 2 4, and so gives 4 2 3 1.
    EXPECT_EQ(shFlipLong(b), b + 4);
    EXPECT_EQ(memcmp(b, "\x04\x02\x03\x01", 4), 0);
    EXPECT_EQ(shFlipTimeT(b + 4), b + 8);
    EXPECT_EQ(memcmp(b + 4, "\x08\x07\x06\x05", 4), 0);
    unsigned char d[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(shFlipDouble(d), d + 8);
    EXPECT_EQ(memcmp(d, "\x08\x07\x06\x05\x04\x03\x02\x01", 8), 0);
}

TEST(ByteOrder, DecimalWordsAndTimeFields) {
    PSH_DEC dec;
    const uint16_t words[8] = {0x0001, 0x0203, 0x0405, 0x0607, 0x0809, 0x0A0B, 0x0C0D, 0xEEFF};
    memcpy(&dec, words, sizeof dec);
    EXPECT_EQ(shFlipSHDEC(&dec), &dec + 1);
    EXPECT_EQ(dec.sign, 0x0100);
    EXPECT_EQ(dec.scale, 0x0302);
    EXPECT_EQ(dec.mag[4], 0x0D0C);
    EXPECT_EQ(dec.pad, 0xEEFF);  // the pad word is not one of the seven

    // Only usec and year are wider than a byte and change; month to second keep their values.
    PSH_TIME t{0x01020304, 0x0506, 7, 8, 9, 10, 11, 0};
    EXPECT_EQ(shFlipSHTime(&t, 0), &t + 1);
    EXPECT_EQ(t.usec, 0x04030201);
    EXPECT_EQ(t.year, 0x0605);
    EXPECT_EQ(t.month, 7);
    EXPECT_EQ(t.second, 11);
}

TEST(ByteOrder, NativeFlag) {
    EXPECT_EQ(shGetFlipDataNative(), 1);
    shSetFlipDataNative(0);
    EXPECT_EQ(shGetFlipDataNative(), 0);
    // The flag outlives the call, so it is set back to 1 for the code that follows.
    shSetFlipDataNative(1);
    int data = 0x11223344;
    // A swap would have made this 0x44332211.
    shFlipDataLoopNative(&data, nullptr, 1, 0);
    EXPECT_EQ(data, 0x11223344);
}

}  // namespace
