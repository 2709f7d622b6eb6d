// The Lotus worksheet and dBASE table writers: exact bytes of small tables (records, headers,
// descriptors and fields written out by hand), the limits each format refuses, and the cuts.
#include "tests/database_saveas/saveas_fixture.h"

#include <cstring>

#include "foundation/mbcs.h"

using namespace saveas_test;

namespace {

using Lotus = SaveAs;

TEST_F(Lotus, RecordsOfASmallTable)
{
    const std::vector<Column> columns = {{"a", 0, QW_SAVE_CHAR}, {"n", 8, QW_SAVE_NUMBER}, {"p", 2, QW_SAVE_DECIMAL}};
    const std::vector<std::vector<Value>> rows = {{Text("xy"), Number(2.5), Decimal("7.5")},
                                                  {Null(), Number(-1), Null()}};
    const Outcome run = save(QW_SAVE_LOTUS, "w.wks", QW_SAVE_FLAG_HEADER_ROW, columns, rows);
    EXPECT_EQ(run.ended, 1);
    // Each record is a number, a length and a body, and in the body the column comes before the
    // row. A label body is 5 bytes, an apostrophe, the text and a zero: 8 for "a" and 9 for "xy".
    // A number body is 5 bytes and the double, 13.
    const std::string expected =
        bytes({0x00, 0x00, 0x02, 0x00, 0x06, 0x04}) +                                      // BOF
        bytes({0x06, 0x00, 0x08, 0x00, 0, 0, 0, 0, 0x03, 0x00, 0x02, 0x00}) +              // RANGE 0,0 - 3,2
        bytes({0x0F, 0x00, 0x08, 0x00, 0x71, 0, 0, 0, 0, '\'', 'a', 0}) +                 // header labels
        bytes({0x0F, 0x00, 0x08, 0x00, 0x71, 1, 0, 0, 0, '\'', 'n', 0}) +
        bytes({0x0F, 0x00, 0x08, 0x00, 0x71, 2, 0, 0, 0, '\'', 'p', 0}) +
        bytes({0x0F, 0x00, 0x09, 0x00, 0x71, 0, 0, 1, 0, '\'', 'x', 'y', 0}) +            // row 1
        bytes({0x0E, 0x00, 0x0D, 0x00, 0x71, 1, 0, 1, 0}) + double_bytes(2.5) +
        bytes({0x0E, 0x00, 0x0D, 0x00, 0x71, 2, 0, 1, 0}) + double_bytes(7.5) +            // the decimal
        bytes({0x0E, 0x00, 0x0D, 0x00, 0x71, 1, 0, 2, 0}) + double_bytes(-1) +             // row 2: nulls left out
        bytes({0x01, 0x00, 0x00, 0x00});                                                   // EOF
    EXPECT_EQ(run.bytes, expected);
    // Neither the code nor the file's extension may show up in the bytes.
    EXPECT_EQ(save(QW_SAVE_LOTUS_ALT, "w.wk1", QW_SAVE_FLAG_HEADER_ROW, columns, rows).bytes, expected)
        << "both codes write the same bytes";
}

TEST_F(Lotus, RangeLongTextsAndDates)
{
    // Ten rows of nulls separate the two counts in the range record: 3 columns, then 10 rows. The
    // range comes from what begin was told, not from the cells that were written.
    std::vector<std::vector<Value>> rows(10, {Null(), Null(), Null()});
    const Outcome empty = save(QW_SAVE_LOTUS, "r.wks", 0,
                               {{"a", 5, QW_SAVE_CHAR}, {"b", 5, QW_SAVE_CHAR}, {"c", 5, QW_SAVE_CHAR}}, rows);
    EXPECT_EQ(empty.bytes.substr(6, 12), bytes({0x06, 0x00, 0x08, 0x00, 0, 0, 0, 0, 3, 0, 10, 0}));
    // BOF takes 6 bytes, the range 12 and EOF 4.
    EXPECT_EQ(empty.bytes.size(), 18u + 4u) << "null cells leave nothing";

    const std::string long_text(300, 'q');
    const Outcome run = save(QW_SAVE_LOTUS, "l.wks", 0, {{"t", 0, QW_SAVE_CHAR}, {"d", 8, QW_SAVE_DATE}},
                             {{Text(long_text), Time(2001, 2, 3, 0, 0, 0, 0)}});
    // The label starts at 18, after BOF and the range. Its body of 246 bytes is 5 for the
    // position, the apostrophe, 239 characters and the closing zero.
    const std::string label = run.bytes.substr(18, 4 + 246);
    EXPECT_EQ(label.substr(0, 4), bytes({0x0F, 0x00, 246, 0x00})) << "the text is cut to 239 characters";
    EXPECT_EQ(label.substr(9), "'" + std::string(239, 'q') + std::string(1, '\0'));
    // A date goes into the worksheet as a label and not as a number. Its length of 13 is the 5
    // position bytes, the 7 of "'2/3/01" and the closing zero; the last four bytes are EOF.
    EXPECT_EQ(run.bytes.substr(18 + 250), bytes({0x0F, 0x00, 6 + 7, 0x00, 0x71, 1, 0, 0, 0}) + "'2/3/01" +
                                              bytes({0, 0x01, 0x00, 0x00, 0x00}));
}

// dBASE III stores year, month, day with a two-digit year: 2024 gives 24.
std::string today_iii()
{
    SYSTEMTIME t;
    GetLocalTime(&t);
    return bytes({(t.wYear - 1900) % 100, t.wMonth, t.wDay});
}

// dBASE II puts the year last and keeps the years since 1900 in a byte: 2024 gives 124.
std::string today_ii()
{
    SYSTEMTIME t;
    GetLocalTime(&t);
    return bytes({t.wMonth, t.wDay, (t.wYear - 1900) & 0xFF});
}

// The widths given here are not always the field widths. The text keeps its 5, the number becomes
// 16 wide, and the 2 of the decimal is its count of decimals in a field of 17 (III) or 16 (II).
// The datetime becomes an 8-byte D field in III and a 10-character text in II.
const std::vector<Column> kTable = {{"name", 5, QW_SAVE_CHAR},
                                    {"amount", 8, QW_SAVE_NUMBER},
                                    {"d", 8, QW_SAVE_DATETIME},
                                    {"price", 2, QW_SAVE_DECIMAL}};
// The first text is longer than its field, and the second row shows what a null looks like in each
// type.
const std::vector<std::vector<Value>> kRows = {
    {Text("abcdefg"), Number(12.5), Time(2024, 3, 5, 14, 10, 0, 0), Decimal("7.5")},
    {Null(), Null(), Null(), Null()}};

using Dbase = SaveAs;

TEST_F(Dbase, ThreeWritesHeaderDescriptorsAndRecords)
{
    const Outcome run = save(QW_SAVE_DBASE3, "t.dbf", QW_SAVE_FLAG_HEADER_ROW, kTable, kRows);
    EXPECT_EQ(run.headers, 1);
    EXPECT_EQ(run.ended, 1);
    // Pads the name to 11 bytes with zeros, so it must not be longer than that. A descriptor comes
    // to 11 + 1 + 4 + 2 + 14 = 32 bytes.
    auto descriptor = [](const char* name, char type, int width, int decimals) {
        std::string d = name;
        d += zeros(11 - d.size());
        return d + type + zeros(4) + bytes({width, decimals}) + zeros(14);
    };
    // The header is 32 bytes, four descriptors of 32 and the 0x0D: 161. A record is a leading
    // blank and fields of 5, 16, 8 and 17: 47. Numbers are set to the right of their field. A null
    // text or date is left blank, whereas a null number reads 0 and a null decimal 0.0.
    const std::string expected =
        bytes({0x03}) + today_iii() + bytes({2, 0, 0, 0}) + bytes({161, 0}) + bytes({47, 0}) + zeros(20) +
        descriptor("NAME", 'C', 5, 0) + descriptor("AMOUNT", 'N', 16, 0) + descriptor("D", 'D', 8, 0) +
        descriptor("PRICE", 'N', 17, 2) + bytes({0x0D}) +
        " abcde" + blanks(12) + "12.5" + "20240305" + blanks(14) + "7.5" +
        " " + blanks(5) + blanks(15) + "0" + blanks(8) + blanks(14) + "0.0" +
        bytes({0x1A});
    EXPECT_EQ(run.bytes, expected);
    EXPECT_EQ(expected.size(), 161u + 2 * 47u + 1u);
}

TEST_F(Dbase, TwoWritesItsFixedHeaderOfFiveHundredTwentyOneBytes)
{
    const Outcome run = save(QW_SAVE_DBASE2, "t2.dbf", 0, kTable, kRows);
    EXPECT_EQ(run.ended, 1);
    auto descriptor = [](const char* name, char type, int width) {
        std::string d = name;
        d += zeros(11 - d.size());
        return d + type + bytes({width}) + zeros(3);
    };
    // There is room for 32 descriptors of 16 bytes whatever the table uses: 8 + 32 x 16 + 1 = 521.
    // Four are filled, the 0x0D and 15 zeros take the fifth, and 27 stay zero. The record length
    // is 1 + 5 + 16 + 10 + 16 = 48.
    const std::string header = bytes({0x02, 2, 0}) + today_ii() + bytes({48, 0}) + descriptor("NAME", 'C', 5) +
                               descriptor("AMOUNT", 'N', 16) + descriptor("D", 'C', 10) +
                               descriptor("PRICE", 'N', 16) + bytes({0x0D}) + zeros(15) + zeros(27 * 16) + zeros(1);
    ASSERT_EQ(header.size(), 521u);
    EXPECT_EQ(run.bytes, header + " abcde" + blanks(12) + "12.5" + "2024/03/05" + blanks(13) + "7.5" + " " +
                             blanks(5) + blanks(15) + "0" + blanks(10) + blanks(13) + "0.0" + bytes({0x1A}));
}

TEST_F(Dbase, LimitsOfColumnsRowsAndRecordLength)
{
    auto columns = [](int n, long width) { return std::vector<Column>(n, Column{"c", width, QW_SAVE_CHAR}); };
    // The number of columns is known at begin, so too many are refused there and no record is
    // given. Widths arrive with the headers, which is why the record length is checked later.
    EXPECT_TRUE(save(QW_SAVE_DBASE3, "a.dbf", 0, columns(128, 1), {}).begun);
    EXPECT_FALSE(save(QW_SAVE_DBASE3, "b.dbf", 0, columns(129, 1), {}).begun);
    EXPECT_TRUE(save(QW_SAVE_DBASE2, "c.dbf", 0, columns(32, 1), {}).begun);
    EXPECT_FALSE(save(QW_SAVE_DBASE2, "d.dbf", 0, columns(33, 1), {}).begun);

    // With 32 columns dBASE II ends its descriptors with the single byte 0x0D: still 521 bytes.
    const Outcome full = save(QW_SAVE_DBASE2, "e.dbf", 0, columns(32, 1), {});
    ASSERT_EQ(full.bytes.size(), 521u + 1u);
    // 8 + 32 x 16 = 520 is the place right after the last descriptor.
    EXPECT_EQ(full.bytes[520], 0x0D);

    // A 3-column dBASE III header is 32 x 3 + 33 bytes.
    const Outcome three = save(QW_SAVE_DBASE3, "f.dbf", 0, columns(3, 4), {});
    ASSERT_EQ(three.bytes.size(), 129u + 1u);
    // Header length 129, then record length 13: the leading blank and three fields of 4.
    EXPECT_EQ(three.bytes.substr(8, 4), bytes({129, 0, 13, 0}));

    // Widths above 255 are cut; a record longer than 4000 (III) or 1000 (II) bytes is refused at
    // the header that passes it.
    EXPECT_EQ(save(QW_SAVE_DBASE3, "g.dbf", 0, columns(15, 300), {}).headers, 1) << "15 x 255 = 3825";
    // begin accepts this table; the refusal comes from a header call, so headers turns 0 and
    // save() passes no more columns.
    EXPECT_EQ(save(QW_SAVE_DBASE3, "h.dbf", 0, columns(16, 255), {}).headers, 0) << "16 x 255 = 4080";
    EXPECT_EQ(save(QW_SAVE_DBASE2, "i.dbf", 0, columns(3, 255), {}).headers, 1);
    EXPECT_EQ(save(QW_SAVE_DBASE2, "j.dbf", 0, columns(4, 255), {}).headers, 0);
}

TEST_F(Dbase, NamesAreUpperCasedAndCutAndTimesKeepTheirClock)
{
    const Outcome run = save(QW_SAVE_DBASE3, "n.dbf", 0, {{"verylongcolumnname", 3, QW_SAVE_TIME}},
                             {{Time(2024, 3, 5, 14, 10, 9, 0)}});
    // Ten characters are kept, so the eleventh byte of the name remains zero.
    EXPECT_EQ(run.bytes.substr(32, 11), "VERYLONGCO" + zeros(1));
    EXPECT_EQ(run.bytes[43], 'C');
    EXPECT_EQ(run.bytes[48], 8) << "a time field is 8 wide";
    // The data starts at 32 + 32 + 1 = 65. The width of 3 given for the column does not cut the
    // clock, and the day is dropped.
    EXPECT_EQ(run.bytes.substr(65), " 14:10:09" + bytes({0x1A}));
}

// Readers of N fields take anything but a point for the number's end: a point in every locale; a
// value too wide for its field fills it with stars rather than becoming another number.
TEST_F(Dbase, NumbersKeepThePointAndOverflowsAreStars)
{
    // Must come before the saves, so that both writers run under settings with another decimal
    // sign.
    use(formats_test::european_settings());
    const std::vector<Column> columns = {{"n", 8, QW_SAVE_NUMBER}, {"p", 2, QW_SAVE_DECIMAL}};
    const std::vector<std::vector<Value>> rows = {{Number(12.5), Decimal("-1234.25")},
                                                  {Number(1), Decimal("123456789012345678.5")}};
    const Outcome three = save(QW_SAVE_DBASE3, "c3.dbf", 0, columns, rows);
    // The header takes 32 x 2 + 33 = 97 bytes. "-1234.25" has 8 characters and fits into 17; the
    // other decimal has 20 and does not, so the whole field turns to stars.
    EXPECT_EQ(three.bytes.substr(32 * 2 + 33), " " + blanks(12) + "12.5" + blanks(17 - 8) + "-1234.25" + " " +
                                                  blanks(15) + "1" + std::string(17, '*') + bytes({0x1A}));
    const Outcome two = save(QW_SAVE_DBASE2, "c2.dbf", 0, columns, rows);
    // Field 16 instead of 17, hence one blank and one star fewer than in dBASE III.
    EXPECT_EQ(two.bytes.substr(521), " " + blanks(12) + "12.5" + blanks(16 - 8) + "-1234.25" + " " + blanks(15) +
                                         "1" + std::string(16, '*') + bytes({0x1A}));
}

// Under a double-byte ANSI code page (the database_saveas_cp932 run) a cut never ends inside a
// character: of 200 double-byte characters a worksheet label keeps the 119 that fit in 239 bytes,
// and a table's column name keeps "1" and the 4 characters that fit in its 10 bytes.
using DoubleByteCuts = SaveAs;

TEST_F(DoubleByteCuts, WorksheetLabelsAndColumnNamesEndOnAWholeCharacter)
{
    if (!IsDBCS())
        GTEST_SKIP() << "the ANSI code page is not a double-byte one in this run";
    std::string pairs;
    for (int i = 0; i < 200; ++i)
        pairs += "\x93\xfa";
    const Outcome sheet = save(QW_SAVE_LOTUS, "dbcs.wks", 0, {{"t", 0, QW_SAVE_CHAR}}, {{Text(pairs)}});
    // 119 characters make 238 bytes; a 120th would need 240 and pass the limit of 239. The body
    // adds 7 bytes: 5 for the position, the apostrophe and the closing zero.
    EXPECT_EQ(sheet.bytes.substr(18), bytes({0x0F, 0x00, 238 + 7, 0x00, 0x71, 0, 0, 0, 0}) + "'" + pairs.substr(0, 238) +
                                          zeros(1) + bytes({0x01, 0x00, 0x00, 0x00}));
    const Outcome table = save(QW_SAVE_DBASE3, "dbcs.dbf", 0, {{"1" + pairs.substr(0, 10), 4, QW_SAVE_CHAR}}, {});
    ASSERT_GE(table.bytes.size(), 32u + 11u);
    // The name given has 11 bytes. "1" and four pairs make 9, and a fifth pair would end at byte
    // 11, past the limit of 10, so it is dropped whole and two zeros fill the place.
    EXPECT_EQ(table.bytes.substr(32, 11), "1" + pairs.substr(0, 8) + zeros(2));
}

}  // namespace
