// Storage strings and the text helpers of the storage layer.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "foundation/foundation.h"

namespace {

// Exercises growing text buffers, in-place edits, character and number conversion, raw memory
// calls, wide text and file removal. Tests that need a storage context run on this fixture, which
// opens one before each test and ends it afterwards; the others use plain TEST. The build calls
// take buffer, capacity and length by address and update them, so a test that swaps the buffer
// must set the counts to match.
class StorageStrings : public ::testing::Test {
protected:
    void SetUp() override { c = qwstg_begin(0); }
    void TearDown() override { qwstg_end(c); }
    qwstg_context* c = nullptr;
};

TEST_F(StorageStrings, BuildGrowsByAQuarterOrAtLeast512) {
    char* text = nullptr;
    long capacity = 0, length = 0;
    // Starting from a null buffer, the first append allocates 0 + max(0, 512) + 3 = 515 and
    // returns the new length.
    EXPECT_EQ(qwstg_str_build(c, nullptr, &text, &capacity, &length, "abc"), 3);
    EXPECT_EQ(capacity, 515);
    EXPECT_EQ(length, 3);
    EXPECT_STREQ(text, "abc");

    // 600 capacity, 590 used, 20 more: 600 + max(150, 512) + 20.
    char* big = static_cast<char*>(qwstg_alc(c, 600, nullptr));
    memset(big, 'a', 590);
    big[590] = '\0';
    capacity = 600;
    length = 590;
    EXPECT_EQ(qwstg_str_build(c, nullptr, &big, &capacity, &length, "01234567890123456789"), 610);
    EXPECT_EQ(capacity, 1132);
    EXPECT_EQ(std::string(big).substr(588), "aa01234567890123456789");

    // Room enough: no growth, the NUL follows the text.
    capacity = 3000;
    // The block must really hold the 3000 bytes claimed in capacity, since the call goes by that
    // figure when deciding whether to grow.
    big = static_cast<char*>(qwstg_realc(c, big, 3000, nullptr));
    EXPECT_EQ(qwstg_str_build(c, nullptr, &big, &capacity, &length, "xy"), 612);
    EXPECT_EQ(capacity, 3000);
    EXPECT_EQ(big[612], '\0');

    // 25 per cent above 512: 4000 + 1000 + 1 when full.
    capacity = 4000;
    length = 3999;
    big = static_cast<char*>(qwstg_realc(c, big, 4000, nullptr));
    big[3999] = '\0';
    // 3999 characters, one more and the NUL need 4001 bytes, one above the capacity.
    qwstg_str_build(c, nullptr, &big, &capacity, &length, "z");
    EXPECT_EQ(capacity, 5001);
}

TEST_F(StorageStrings, BuildCharGrowsBy501) {
    char* text = nullptr;
    long capacity = 0, length = 0;
    qwstg_str_build_char(c, nullptr, &text, &capacity, &length, 'q');
    EXPECT_EQ(capacity, 501);
    EXPECT_EQ(length, 1);
    EXPECT_STREQ(text, "q");
    capacity = 10;
    length = 9;  // capacity - length = 1: grows
    text = static_cast<char*>(qwstg_realc(c, text, 10, nullptr));
    // The one free byte would hold the new character but not its NUL, so the capacity becomes 10 +
    // 501 = 511.
    qwstg_str_build_char(c, nullptr, &text, &capacity, &length, 'r');
    EXPECT_EQ(capacity, 511);
    EXPECT_EQ(length, 10);
    EXPECT_EQ(text[9], 'r');
    EXPECT_EQ(text[10], '\0');
    // Understates the block, which now holds 511 bytes, so writing index 18 and the NUL at 19
    // stays in bounds.
    capacity = 20;
    length = 18;  // 2 left: no growth
    qwstg_str_build_char(c, nullptr, &text, &capacity, &length, 's');
    EXPECT_EQ(capacity, 20);
}

TEST(StorageText, MemcmpAnswersUnsignedDifferenceInSixteenBits) {
    // Bytes compare unsigned: 0x80 - 0x01 = 127, where signed chars would give -129.
    EXPECT_EQ(qwstg_huge_memcmp("ab\x80", "ab\x01", 3), 127);
    EXPECT_EQ(qwstg_huge_memcmp("ab\x01", "ab\x80", 3), -127);
    EXPECT_EQ(qwstg_huge_memcmp("abc", "xyz", 0), 0);
    EXPECT_EQ(qwstg_huge_memcmp("abc", "abc", 3), 0);
}

TEST(StorageText, TrimRemovesTrailingOnly) {
    struct {
        const char* in;
        char ch;
        const char* out;
    } cases[] = {{"xx--", '-', "xx"}, {"", '-', ""}, {"--x--", '-', "--x"}, {"----", '-', ""}, {"ab  ", ' ', "ab"}};
    for (auto& t : cases) {
        char buf[16];
        strcpy(buf, t.in);
        EXPECT_EQ(qwstg_str_trim_char(buf, t.ch), buf);
        EXPECT_STREQ(buf, t.out) << t.in;
    }
    EXPECT_EQ(qwstg_str_trim_char(nullptr, ' '), nullptr);
}

TEST(StorageText, WordCapitals) {
    char buf[64];
    strcpy(buf, "order_line-ITEM total");
    // Underscores and hyphens become spaces one for one, so the length stays; the first letter of
    // a word is raised and the rest lowered.
    qwstg_str_wordcap(buf);
    EXPECT_STREQ(buf, "Order Line Item Total");
    strcpy(buf, "  a__b");
    qwstg_str_wordcap(buf);
    EXPECT_STREQ(buf, "  A  B");
}

TEST(StorageText, CharactersAndNumbers) {
    EXPECT_EQ(qwstg_lchrcmp('a', 'a'), 0);
    EXPECT_LT(qwstg_lchrcmp('a', 'b'), 0);
    EXPECT_GT(qwstg_lchrcmp('b', 'a'), 0);
    EXPECT_EQ(qwstg_ansitoupper('a'), 'A');
    EXPECT_EQ(qwstg_ansitoupper(0xE9), 0xC9);  // e acute in the ANSI code page
    EXPECT_EQ(qwstg_ansitolower('Q'), 'q');
    EXPECT_EQ(qwstg_ansitoupper('1'), '1');
    EXPECT_EQ(qwstg_atou_imp("  1234x"), 1234u);
    EXPECT_EQ(qwstg_atoul_imp("4000000000"), 4000000000ul);
    EXPECT_EQ(qwstg_atou_imp("abc"), 0u);
    EXPECT_EQ(qwstg_atou_imp(nullptr), 0u);
    char* end = nullptr;
    EXPECT_DOUBLE_EQ(qwstg_strtod_imp("2.5rest", &end), 2.5);
    EXPECT_STREQ(end, "rest");
    // Beyond the largest double, about 1.8e308, so the overflow is reported through errno, which
    // is read before another call can change it.
    qwstg_strtod_imp("1e999", &end);
    EXPECT_EQ(errno, 34);
}

TEST(StorageText, HugeTextCalls) {
    char buf[32];
    EXPECT_EQ(qwstg_huge_strlen("hello"), 5u);
    EXPECT_EQ(qwstg_huge_strlen(nullptr), 0u);
    qwstg_huge_strcpy(buf, "find the needle");
    EXPECT_STREQ(qwstg_huge_strstr(buf, "needle"), "needle");
    EXPECT_STREQ(qwstg_huge_strchr(buf, 't'), "the needle");
    EXPECT_EQ(qwstg_huge_strstr(buf, "pin"), nullptr);
    qwstg_huge_memset(buf, 'z', 3);
    EXPECT_EQ(std::string(buf, 4), "zzzd");
    // The buffer starts with zzzd. Copying upward byte by byte would overwrite the d before
    // reading it and give zzzzz, so the copy must behave like memmove.
    qwstg_huge_memcpy(buf + 1, buf, 4);  // overlapping copy
    EXPECT_EQ(std::string(buf, 5), "zzzzd");
}

TEST_F(StorageStrings, WideConversions) {
    // Expects an ANSI code page where byte 0xE9 is U+00E9, as in Windows-1252.
    wchar_t* w = qwstg_strtounicodedup(c, "caf\xe9", nullptr);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(std::wstring(w), L"caf\u00e9");
    char* a = qwstg_unicodetostrdup(c, w, nullptr);
    EXPECT_STREQ(a, "caf\xe9");
    EXPECT_EQ(qwstg_unicodetostrdup(c, nullptr, nullptr), nullptr);
    EXPECT_STREQ(qwstg_ansitostrdup(c, "x", nullptr), "x");
    EXPECT_STREQ(qwstg_strtoansidup(c, "y", nullptr), "y");
}

TEST(StorageText, RemoveFile) {
    char path[MAX_PATH];
    GetTempPathA(MAX_PATH, path);
    strcat(path, "qw_remove.tmp");
    FILE* f = fopen(path, "w");
    ASSERT_NE(f, nullptr);
    // Closed first, because Windows refuses to delete a file that fopen still holds open.
    fclose(f);
    EXPECT_EQ(qwstg_remove_imp(path), 0);
    EXPECT_NE(qwstg_remove_imp(path), 0);
}

}  // namespace
