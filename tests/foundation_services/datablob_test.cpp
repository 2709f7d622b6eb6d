// The data blob through its shmi_ entries: the exact bytes of an image, reading it back value for
// value, and readers that meet truncated or lying lengths; then the virtual operations that the
// remote message builds on.
#include "foundation/foundation.h"
#include "foundation/services.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

std::vector<unsigned char> image(DataBlob* blob)
{
    DataIter* it = shmi_DataBlob_GetBlobIterator(blob);
    shmi_DataIter_MoveTo(it, 0);
    const unsigned char* p = shmi_DataIter_GetBlockPointer(it);
    std::vector<unsigned char> bytes(p, p + shmi_DataBlob_GetSize(blob));
    shmi_DataIter_Release(it);
    return bytes;
}

TEST(DataBlob, NewBlobHoldsTheHeaderAlone)
{
    DataBlob* blob = shmi_CreateDataBlob();
    ASSERT_NE(blob, nullptr);
    EXPECT_EQ(shmi_DataBlob_GetSize(blob), 10u);
    EXPECT_EQ(image(blob), (std::vector<unsigned char>{0x00, 0x0A, 'M', 'I', 'B', 'L', 'O', 'B', 0, 0}));
    EXPECT_EQ(shmi_DataBlob_Release(blob), 0u);
}

TEST(DataBlob, ValuesAreBigEndianBackToBackAndReadBack)
{
    DataBlob* blob = shmi_CreateDataBlob();
    PSH_DEC dec = {PSH_DEC_SIGN_NEGATIVE, 2, {12345, 0, 0, 0, 1}, 0};
    PSH_TIME when = {123456, 101, 1, 28, 13, 5, 9, 0};  // 2001-02-28 13:05:09.123456
    EXPECT_EQ(shmi_DataBlob_addString(blob, "hi"), 0);
    EXPECT_EQ(shmi_DataBlob_addUShort(blob, 0x1234), 0);
    EXPECT_EQ(shmi_DataBlob_addDecimal(blob, &dec), 0);
    EXPECT_EQ(shmi_DataBlob_addDateTime(blob, &when), 0);
    EXPECT_EQ(shmi_DataBlob_addDouble(blob, 1.5), 0);
    EXPECT_EQ(shmi_DataBlob_addFloat(blob, -2.0f), 0);
    EXPECT_EQ(shmi_DataBlob_addLong(blob, -2), 0);
    EXPECT_EQ(shmi_DataBlob_addString(blob, nullptr), 0);
    const unsigned char bytes[] = {0x04, 0x00, 0x00, 0x00, 'h', 'i', 0, 7};  // {u32 4 in machine order, 4 bytes}
    EXPECT_EQ(shmi_DataBlob_addShBlob(blob, bytes), 0);
    for (int i = 0; i < 5000; ++i)  // well past the first 4096 bytes of buffer
        ASSERT_EQ(shmi_DataBlob_addByte(blob, (unsigned char)i), 0);

    const std::vector<unsigned char> expected_start = {
        0x00, 0x0A, 'M', 'I', 'B', 'L', 'O', 'B', 0, 0,                   // header
        0x00, 0x00, 0x00, 0x03, 'h', 'i', 0,                               // string, length 3
        0x12, 0x34,                                                        // ushort
        0x00, 0x01, 0x00, 0x02, 0x30, 0x39, 0, 0, 0, 0, 0, 0, 0x00, 0x01,  // decimal
        0x00, 0x01, 0xE2, 0x40, 0x00, 0x65, 0x01, 0x1C, 0x0D, 0x05, 0x09,  // date/time
        0x3F, 0xF8, 0, 0, 0, 0, 0, 0,                                      // double 1.5
        0xC0, 0x00, 0x00, 0x00,                                            // float -2
        0xFF, 0xFF, 0xFF, 0xFE,                                            // long -2
        0xFF, 0xFF, 0xFF, 0xFF,                                            // null string
        0x00, 0x00, 0x00, 0x04, 'h', 'i', 0, 7,                            // blob of 4 bytes
    };
    std::vector<unsigned char> all = image(blob);
    ASSERT_EQ(all.size(), expected_start.size() + 5000);
    EXPECT_EQ(std::vector<unsigned char>(all.begin(), all.begin() + expected_start.size()), expected_start);

    DataIter* it = shmi_DataBlob_GetDataIterator(blob);
    EXPECT_EQ(shmi_DataIter_GetCurrentPosition(it), 10u);
    char* text = nullptr;
    unsigned short us = 0;
    PSH_DEC dec2;
    PSH_TIME when2;
    double d = 0;
    float f = 0;
    long l = 0;
    unsigned long ul = 0;
    EXPECT_EQ(shmi_DataIter_GetString(it, nullptr, nullptr, &text), 0);
    EXPECT_STREQ(text, "hi");
    QwHeap_free(text);
    EXPECT_EQ(shmi_DataIter_GetUShort(it, &us), 0);
    EXPECT_EQ(us, 0x1234);
    EXPECT_EQ(shmi_DataIter_GetDecimal(it, &dec2), 0);
    EXPECT_EQ(memcmp(&dec, &dec2, sizeof dec), 0);
    EXPECT_EQ(shmi_DataIter_GetDateTime(it, &when2), 0);
    EXPECT_EQ(memcmp(&when, &when2, sizeof when), 0);
    EXPECT_EQ(shmi_DataIter_GetDouble(it, &d), 0);
    EXPECT_EQ(d, 1.5);
    EXPECT_EQ(shmi_DataIter_GetFloat(it, &f), 0);
    EXPECT_EQ(f, -2.0f);
    EXPECT_EQ(shmi_DataIter_GetLong(it, &l), 0);
    EXPECT_EQ(l, -2);
    text = const_cast<char*>("not null");
    EXPECT_EQ(shmi_DataIter_GetString(it, nullptr, nullptr, &text), 0);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(shmi_DataIter_GetULong(it, &ul), 0);
    EXPECT_EQ(ul, 4u);
    EXPECT_EQ(shmi_DataIter_Advance(it, 4), 0);
    for (int i = 0; i < 5000; ++i) {
        unsigned char b = 0;
        ASSERT_EQ(shmi_DataIter_GetByte(it, &b), 0);
        ASSERT_EQ(b, (unsigned char)i);
    }
    unsigned long end = shmi_DataIter_GetCurrentPosition(it);
    EXPECT_EQ(end, shmi_DataBlob_GetSize(blob));
    unsigned char b = 0;
    EXPECT_EQ(shmi_DataIter_GetByte(it, &b), SHMI_E_END_OF_DATA);
    EXPECT_EQ(shmi_DataIter_GetCurrentPosition(it), end);

    shmi_DataIter_Reset(it);
    EXPECT_EQ(shmi_DataIter_GetCurrentPosition(it), 10u);
    EXPECT_EQ(shmi_DataIter_Release(it), 0u);
    shmi_DataBlob_Release(blob);
}

// A blob whose payload is the given bytes, read by a fresh reader.
struct Payload {
    explicit Payload(std::vector<unsigned char> bytes)
    {
        blob = shmi_CreateDataBlob();
        for (unsigned char c : bytes)
            shmi_DataBlob_addByte(blob, c);
        it = shmi_DataBlob_GetDataIterator(blob);
    }
    ~Payload()
    {
        shmi_DataIter_Release(it);
        shmi_DataBlob_Release(blob);
    }
    DataBlob* blob;
    DataIter* it;
};

TEST(DataBlob, TruncatedAndLyingLengthsFailWithoutMoving)
{
    struct Case {
        std::vector<unsigned char> payload;
        long result;
        const char* text;  // when the read succeeds
    };
    const Case strings[] = {
        {{0xFF, 0xFF, 0xFF, 0xF0, 'a', 'b', 'c'}, SHMI_E_END_OF_DATA, nullptr},  // would wrap pos + n
        {{0x00, 0x00, 0x00, 0x05, 'a', 'b'}, SHMI_E_END_OF_DATA, nullptr},
        {{0x00, 0x00, 0x00}, SHMI_E_END_OF_DATA, nullptr},
        {{0x00, 0x00, 0x00, 0x03, 'a', 'b', 'c'}, 0, "abc"},  // no terminator in the image: one added
        {{0x00, 0x00, 0x00, 0x00}, 0, ""},
    };
    qwstg_context* ctx = qwstg_begin(0);
    for (const Case& c : strings) {
        Payload p(c.payload);
        char* text = nullptr;
        EXPECT_EQ(shmi_DataIter_GetString(p.it, ctx, nullptr, &text), c.result);
        if (c.result == 0) {
            EXPECT_STREQ(text, c.text);
            qwstg_fee(ctx, text);
        } else {
            EXPECT_EQ(shmi_DataIter_GetCurrentPosition(p.it), 10u);
        }
    }
    qwstg_end(ctx);

    // Every typed read checks its size against what is left.
    Payload p({1, 2, 3});
    unsigned long ul;
    double d;
    PSH_DEC dec;
    PSH_TIME t;
    unsigned short us;
    unsigned char b;
    EXPECT_EQ(shmi_DataIter_GetULong(p.it, &ul), SHMI_E_END_OF_DATA);
    EXPECT_EQ(shmi_DataIter_GetDouble(p.it, &d), SHMI_E_END_OF_DATA);
    EXPECT_EQ(shmi_DataIter_GetDecimal(p.it, &dec), SHMI_E_END_OF_DATA);
    EXPECT_EQ(shmi_DataIter_GetDateTime(p.it, &t), SHMI_E_END_OF_DATA);
    EXPECT_EQ(shmi_DataIter_GetCurrentPosition(p.it), 10u);
    EXPECT_EQ(shmi_DataIter_GetUShort(p.it, &us), 0);
    EXPECT_EQ(us, 0x0102);
    EXPECT_EQ(shmi_DataIter_GetByte(p.it, &b), 0);
    EXPECT_EQ(shmi_DataIter_GetCurrentPosition(p.it), 13u);
}

TEST(DataBlob, VirtualReadsOfBooleansSignedShortsAndBlobs)
{
    // 01 02 | FF FE | 00 00 00 02 'a' 'b' | 00 00 00 09 'x'
    Payload p({0x01, 0x02, 0xFF, 0xFE, 0x00, 0x00, 0x00, 0x02, 'a', 'b', 0x00, 0x00, 0x00, 0x09, 'x'});
    int truth = -1;
    EXPECT_EQ(p.it->GetBoolean(&truth), 0);
    EXPECT_EQ(truth, 1);
    EXPECT_EQ(p.it->GetBoolean(&truth), 0);
    EXPECT_EQ(truth, 0);  // only a 1 byte is true
    short s = 0;
    EXPECT_EQ(p.it->GetShort(&s), 0);
    EXPECT_EQ(s, -2);

    qwstg_context* ctx = qwstg_begin(0);
    void* block = nullptr;
    EXPECT_EQ(p.it->GetBlob(ctx, nullptr, &block), 0);
    ASSERT_NE(block, nullptr);
    const unsigned char expected[] = {0x02, 0x00, 0x00, 0x00, 'a', 'b'};  // {u32 n in machine order, n bytes}
    EXPECT_EQ(memcmp(block, expected, sizeof expected), 0);
    qwstg_fee(ctx, block);

    // A blob that claims 9 bytes where 1 is left: refused, the position stays at its length.
    unsigned long at = p.it->GetCurrentPosition();
    block = nullptr;
    EXPECT_EQ(p.it->GetBlob(ctx, nullptr, &block), SHMI_E_END_OF_DATA);
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(p.it->GetCurrentPosition(), at);
    unsigned char type = 0;
    EXPECT_EQ(p.it->MoveTo(at + 4), 0);
    EXPECT_EQ(p.it->GetType(&type), 0);
    EXPECT_EQ(type, 'x');
    EXPECT_EQ(p.it->GetBoolean(&truth), SHMI_E_END_OF_DATA);
    qwstg_end(ctx);
}

TEST(DataBlob, MovesAtOrBeyondTheSizeAreRefused)
{
    Payload p({1, 2, 3});  // size 13
    const struct {
        bool move_to;
        unsigned long arg;
        long result;
        unsigned long position;
    } steps[] = {
        {true, 13, SHMI_E_END_OF_DATA, 10}, {true, 12, 0, 12},
        {false, 1, SHMI_E_END_OF_DATA, 12}, {false, 0, 0, 12},
        {true, 0xFFFFFFFFUL, SHMI_E_END_OF_DATA, 12}, {true, 0, 0, 0},
        {false, 0xFFFFFFFFUL, SHMI_E_END_OF_DATA, 0}, {false, 11, 0, 11},
    };
    for (const auto& s : steps) {
        long rc = s.move_to ? shmi_DataIter_MoveTo(p.it, s.arg) : shmi_DataIter_Advance(p.it, s.arg);
        EXPECT_EQ(rc, s.result) << (s.move_to ? "MoveTo " : "Advance ") << s.arg;
        EXPECT_EQ(shmi_DataIter_GetCurrentPosition(p.it), s.position);
    }
}

TEST(DataBlob, ReaderSeesOnlyTheSizeAtItsMaking)
{
    Payload p({9});
    shmi_DataBlob_addByte(p.blob, 8);  // written after the reader was made
    unsigned char b;
    EXPECT_EQ(shmi_DataIter_GetSize(p.it), 11u);
    EXPECT_EQ(shmi_DataIter_GetByte(p.it, &b), 0);
    EXPECT_EQ(shmi_DataIter_GetByte(p.it, &b), SHMI_E_END_OF_DATA);
}

TEST(DataBlob, GrowthZeroesNewBytesAndBlockWritesAdvance)
{
    DataBlob* blob = shmi_CreateDataBlob();
    unsigned char* p = shmi_DataBlob_GetBlockPointer(blob, 9000);
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 9000; ++i)
        ASSERT_EQ(p[i], 0) << i;
    memset(p, 0x5A, 9000);
    EXPECT_EQ(shmi_DataBlob_GetSize(blob), 10u);  // room is not size
    EXPECT_EQ(shmi_DataBlob_Advance(blob, 9000), 0);
    EXPECT_EQ(shmi_DataBlob_GetSize(blob), 9010u);
    EXPECT_EQ(shmi_DataBlob_GetBlockPointer(blob, 0xFFFFFFF0UL), nullptr);  // would pass 32 bits
    EXPECT_NE(shmi_DataBlob_Advance(blob, 0xFFFFFFF0UL), 0);
    EXPECT_EQ(shmi_DataBlob_GetSize(blob), 9010u);

    shmi_DataBlob_Reset(blob);
    EXPECT_EQ(shmi_DataBlob_GetSize(blob), 10u);
    EXPECT_EQ(shmi_DataBlob_SetSize(blob, 100), 0);
    EXPECT_EQ(shmi_DataBlob_GetSize(blob), 110u);
    shmi_DataBlob_addByte(blob, 7);  // written at 10, the size stays
    EXPECT_EQ(shmi_DataBlob_GetSize(blob), 110u);
    EXPECT_EQ(image(blob)[10], 7);
    shmi_DataBlob_Release(blob);
}

TEST(DataBlob, NullObjectsAnswerTheirFailure)
{
    unsigned char b;
    EXPECT_EQ(shmi_DataBlob_GetSize(nullptr), 0u);
    EXPECT_EQ(shmi_DataBlob_addByte(nullptr, 1), SHMI_E_POINTER);
    EXPECT_EQ(shmi_DataBlob_GetDataIterator(nullptr), nullptr);
    EXPECT_EQ(shmi_DataIter_GetByte(nullptr, &b), SHMI_E_POINTER);
    EXPECT_EQ(shmi_DataBlob_Release(nullptr), 0u);
    shmi_DataIter_Reset(nullptr);
}

// The remote message derives from the blob and replaces the destructor and Reset; a received
// message is filled by block writes and its header taken by the raw iterator.
class Message : public DataBlob {
public:
    static int destroyed;
    ~Message() override { ++destroyed; }
    void Reset() override
    {
        DataBlob::Reset();
        cursor_ += 18;
        size_ = cursor_;
    }
};
int Message::destroyed = 0;

TEST(DataBlob, DerivedBlobReplacesResetAndDestructor)
{
    DataBlob* message = new Message;
    ASSERT_TRUE(message->Valid());
    EXPECT_EQ(message->SetSize(0), 0);  // its own Reset runs inside SetSize
    EXPECT_EQ(message->GetSize(), 28u);
    message->AddRef();
    EXPECT_EQ(message->Release(), 1u);
    EXPECT_EQ(Message::destroyed, 0);
    EXPECT_EQ(message->Release(), 0u);
    EXPECT_EQ(Message::destroyed, 1);
}

TEST(DataBlob, ReceivedImageThroughBlockWrites)
{
    DataBlob* blob = shmi_CreateDataBlob();
    blob->BeginBlockWrite();
    EXPECT_EQ(blob->DoingBlockWrite(), 1);
    EXPECT_EQ(blob->GetSize(), 0u);
    const unsigned char wire[] = {0x00, 0x0A, 'M', 'I', 'B', 'L', 'O', 'B', 0, SHMI_FLAG_UNICODE_SENDER, 'x', 'y'};
    memcpy(blob->GetBlockPointer(sizeof wire), wire, sizeof wire);
    EXPECT_EQ(blob->Advance(sizeof wire), 0);
    EXPECT_EQ(blob->GetSize(), sizeof wire);
    EXPECT_EQ(blob->IsUnicodeSender(), 0);  // not known before the header is taken
    DataIter* it = blob->GetRawIterator();
    EXPECT_EQ(blob->IsUnicodeSender(), 1);
    unsigned short us;
    EXPECT_EQ(it->GetUShort(&us), 0);
    EXPECT_EQ(us, ('x' << 8) | 'y');
    EXPECT_EQ(it->GetByte(nullptr), SHMI_E_END_OF_DATA);
    it->Release();

    // A message shorter than a header still gets a reader; its reads fail at once.
    blob->BeginBlockWrite();
    memcpy(blob->GetBlockPointer(4), wire, 4);
    blob->Advance(4);
    it = blob->GetRawIterator();
    EXPECT_EQ(it->GetByte(nullptr), SHMI_E_END_OF_DATA);
    it->Release();
    blob->Release();
}

}  // namespace
