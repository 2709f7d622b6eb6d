// The Excel workbook writers: BIFF2 bytes of a small table; the BIFF5 and BIFF8 streams of their
// compound files (globals, the sheet's position, cells, worksheet numbers of dates and times, the
// shared strings across CONTINUE records, the temporary streams gone); row limits; and a set of
// files left in bin/saveas_out for the independent readers run after this test.
#include "tests/database_saveas/saveas_fixture.h"

#include <objbase.h>

#include <cstring>
#include <set>

#include "database/saveas/hooks.h"
#include "foundation/mbcs.h"

using namespace saveas_test;

namespace {

// Low byte first: E4 04 gives 0x04E4, which is 1252. The casts keep a byte above 0x7F from being
// sign-extended into the high bits. There is no bounds check, so the caller must know that at + 1
// lies inside the string.
unsigned word_at(const std::string& s, size_t at)
{
    return static_cast<unsigned char>(s[at]) | (static_cast<unsigned char>(s[at + 1]) << 8);
}

// The low word comes first: 8A 13 00 00 gives 0x138A, which is 5002.
unsigned long dword_at(const std::string& s, size_t at)
{
    return word_at(s, at) | (static_cast<unsigned long>(word_at(s, at + 2)) << 16);
}

// The body leaves out the 4 bytes of number and length. The offset is that of those 4 bytes in the
// stream, which makes it comparable with the sheet position stored in a BOUNDSHEET record.
struct Record {
    unsigned number;
    std::string body;
    size_t offset;
};

// The records of a BIFF stream in order.
std::vector<Record> records(const std::string& stream)
{
    std::vector<Record> out;
    // The stored length does not count the record's own 4-byte header, hence the step of 4 +
    // length. The walk ends when fewer than 4 bytes remain, and substr shortens a body that would
    // run past the end, so an empty stream simply gives no records.
    for (size_t at = 0; at + 4 <= stream.size();) {
        const unsigned length = word_at(stream, at + 2);
        out.push_back({word_at(stream, at), stream.substr(at + 4, length), at});
        at += 4 + length;
    }
    return out;
}

// Matches keep their stream order, which the tests rely on when they take the second BOF as the
// sheet's or the last label as the last cell.
std::vector<Record> of_number(const std::vector<Record>& all, unsigned number)
{
    std::vector<Record> out;
    for (const Record& r : all)
        if (r.number == number)
            out.push_back(r);
    return out;
}

// Copied with memcpy because a cell's number starts 6 bytes into its body, where a double need not
// be aligned.
double double_at(const std::string& s, size_t at)
{
    double d = 0;
    std::memcpy(&d, s.data() + at, sizeof d);
    return d;
}

// Widens char by char without any code page, so it fits ASCII paths only.
std::wstring wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// The stream's bytes and the names of the compound file's elements.
struct Compound {
    bool opened = false;
    std::string stream;
    std::set<std::wstring> elements;
};

// A file that is no compound file leaves opened false. A compound file without the named stream
// still has opened true and its elements listed, with stream left empty, so a test should check
// the elements or the records too.
Compound open_compound(const std::string& file, const wchar_t* stream_name)
{
    Compound out;
    IStorage* storage = nullptr;
    if (FAILED(StgOpenStorage(wide(file).c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &storage)))
        return out;
    out.opened = true;
    IEnumSTATSTG* walk = nullptr;
    if (SUCCEEDED(storage->EnumElements(0, nullptr, 0, &walk))) {
        STATSTG stat;
        while (walk->Next(1, &stat, nullptr) == S_OK) {
            out.elements.insert(stat.pwcsName);
            // The enumerator hands over ownership of the name; insert has already copied it into
            // the set.
            CoTaskMemFree(stat.pwcsName);
        }
        walk->Release();
    }
    IStream* stream = nullptr;
    // OpenStream accepts no sharing mode but the exclusive one.
    if (SUCCEEDED(storage->OpenStream(stream_name, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream))) {
        char buffer[4096];
        ULONG got = 0;
        // The end of the stream is a successful read of 0 bytes, so the test on got is what ends
        // the loop.
        while (SUCCEEDED(stream->Read(buffer, sizeof buffer, &got)) && got > 0)
            out.stream.append(buffer, got);
        stream->Release();
    }
    storage->Release();
    return out;
}

void init_ole() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }

// Puts an OLE initialiser in the writers' hooks for the length of each test, since the BIFF5 and
// BIFF8 writers refuse to begin without one. The exchange answers the hooks that were set before,
// and TearDown puts those back, so a test may install other hooks of its own without restoring
// them.
class Workbooks : public SaveAs {
protected:
    void SetUp() override
    {
        SaveAs::SetUp();
        // Zeroed first, so the hooks this fixture does not set are null.
        SAVEAS_HOOKS rows{};
        rows.ole_init_thread = init_ole;
        previous_ = saveas_exchange_hooks(rows);
    }
    void TearDown() override
    {
        saveas_exchange_hooks(previous_);
        SaveAs::TearDown();
    }
    SAVEAS_HOOKS previous_{};
};

const std::vector<Column> kColumns = {{"name", 10, QW_SAVE_CHAR}, {"n", 8, QW_SAVE_NUMBER}};

TEST_F(Workbooks, Biff2RecordsOfASmallTable)
{
    const Outcome run = save(QW_SAVE_EXCEL_BIFF2, "b2.xls", QW_SAVE_FLAG_HEADER_ROW, kColumns,
                             {{Text("ab"), Number(2.5)}, {Null(), Null()}});
    EXPECT_EQ(run.ended, 1);
    // Each length counts what follows the 4-byte record header. A label holds 8 bytes and its
    // text, so "name" makes 12 and "ab" makes 10; a number holds 7 bytes and the double, 15 in
    // total. The row of nulls adds no record, and the EOF comes right after 2.5.
    EXPECT_EQ(run.bytes, bytes({0x09, 0x00, 0x04, 0x00, 0x02, 0x00, 0x10, 0x00}) +          // BOF
                             bytes({0x42, 0x00, 0x02, 0x00, 0xE4, 0x04}) +                   // CODEPAGE 1252
                             bytes({0x00, 0x00, 0x08, 0x00, 0, 0, 2, 0, 0, 0, 2, 0}) +       // DIMENSIONS
                             bytes({0x04, 0x00, 12, 0x00, 0, 0, 0, 0, 0, 0, 0, 4}) + "name" +  // header labels
                             bytes({0x04, 0x00, 9, 0x00, 0, 0, 1, 0, 0, 0, 0, 1}) + "n" +
                             bytes({0x04, 0x00, 10, 0x00, 1, 0, 0, 0, 0, 0, 0, 2}) + "ab" +  // row 1
                             bytes({0x03, 0x00, 0x0F, 0x00, 1, 0, 1, 0, 0, 0, 0}) + double_bytes(2.5) +
                             bytes({0x0A, 0x00, 0x00, 0x00}));
}

TEST_F(Workbooks, Biff5SheetPositionCellsAndWorksheetNumbers)
{
    const std::string file = "books.xls";  // base name of 5 characters
    // The header row takes row 0, so the first data row is row 1. The three dates are chosen
    // around the start of the day count: one just after it, one past the end of February 1900 and
    // one before it.
    const Outcome run = save(QW_SAVE_EXCEL_BIFF5, file, QW_SAVE_FLAG_HEADER_ROW,
                             {{"name", 10, QW_SAVE_CHAR}, {"d", 8, QW_SAVE_DATE}, {"t", 8, QW_SAVE_TIME},
                              {"p", 2, QW_SAVE_DECIMAL}},
                             {{Text("ab"), Time(1900, 1, 1, 0, 0, 0, 0), Time(2000, 1, 1, 12, 0, 0, 0), Decimal("7.5")},
                              {Null(), Time(1900, 3, 1, 0, 0, 0, 0), Null(), Null()},
                              {Null(), Time(1899, 12, 1, 0, 0, 0, 0), Null(), Null()}});
    EXPECT_EQ(run.ended, 1);
    const Compound book = open_compound(path(file), L"Book");
    ASSERT_TRUE(book.opened);
    // With the final stream as the single element, any temporary stream the writer used has been
    // removed.
    EXPECT_EQ(book.elements, (std::set<std::wstring>{L"Book"}));
    const std::vector<Record> all = records(book.stream);
    const std::vector<Record> bofs = of_number(all, 0x0809);
    // One BOF opens the globals and the second opens the worksheet.
    ASSERT_EQ(bofs.size(), 2u);
    EXPECT_EQ(bofs[1].offset, 568u) << "563 + the name's length";
    const std::vector<Record> sheet = of_number(all, 0x0085);
    ASSERT_EQ(sheet.size(), 1u);
    // The first 4 bytes of BOUNDSHEET must be the stream offset of the sheet's BOF, because a
    // reader jumps there. The name follows from byte 6, with its length in one byte.
    EXPECT_EQ(dword_at(sheet[0].body, 0), 568u);
    EXPECT_EQ(sheet[0].body.substr(6), std::string(1, 5) + "books");
    EXPECT_EQ(of_number(all, 0x0031).size(), 5u);
    EXPECT_EQ(of_number(all, 0x00E0).size(), 19u);
    const std::vector<Record> dimensions = of_number(all, 0x0200);
    ASSERT_EQ(dimensions.size(), 1u);
    EXPECT_EQ(dimensions[0].body, bytes({0, 0, 4, 0, 0, 0, 5, 0, 0, 0})) << "rows + 1, columns + 1";

    const std::vector<Record> labels = of_number(all, 0x0204);
    // Four header labels and "ab"; the null texts in rows 2 and 3 leave no record.
    ASSERT_EQ(labels.size(), 5u);
    EXPECT_EQ(labels[0].body, bytes({0, 0, 0, 0, 0, 0, 4, 0}) + "name");
    EXPECT_EQ(labels[4].body, bytes({1, 0, 0, 0, 0, 0, 2, 0}) + "ab");
    struct Expected {
        unsigned row, column, xf;
        double value;
    };
    // Row, column, cell format, value. Days count from 1899-12-30, so 1900-01-01 is 2 and
    // 1900-03-01 is 2 + 31 + 28 = 61, while 1899-12-01, before the start, is expected as 1. A time
    // column drops its day: noon on 2000-01-01 is 0.5. The decimal arrives as an ordinary double.
    const Expected numbers[] = {{1, 1, 16, 2.0}, {1, 2, 18, 0.5}, {1, 3, 0, 7.5}, {2, 1, 16, 61.0}, {3, 1, 16, 1.0}};
    const std::vector<Record> cells = of_number(all, 0x0203);
    ASSERT_EQ(cells.size(), std::size(numbers));
    for (size_t i = 0; i < cells.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(word_at(cells[i].body, 0), numbers[i].row);
        EXPECT_EQ(word_at(cells[i].body, 2), numbers[i].column);
        EXPECT_EQ(word_at(cells[i].body, 4), numbers[i].xf);
        EXPECT_DOUBLE_EQ(double_at(cells[i].body, 6), numbers[i].value);
    }
    EXPECT_EQ(all.back().number, 0x000Au);
    EXPECT_EQ(all[all.size() - 2].number, 0x023Eu) << "WINDOW2 before the last EOF";
}

TEST_F(Workbooks, Biff8WithoutTextsHasNoStringTableAndItsTemporaryStreamsGo)
{
    // Flags of 0 leave out the header row. The column names would otherwise be texts themselves
    // and bring a string table into the file.
    const Outcome run = save(QW_SAVE_EXCEL_BIFF8, "n8.xls", 0, {{"n", 8, QW_SAVE_NUMBER}, {"at", 8, QW_SAVE_DATETIME}},
                             {{Number(1.5), Time(1900, 1, 2, 6, 0, 0, 0)}, {Null(), Null()}});
    EXPECT_EQ(run.ended, 1);
    const Compound book = open_compound(path("n8.xls"), L"Workbook");
    ASSERT_TRUE(book.opened);
    EXPECT_EQ(book.elements, (std::set<std::wstring>{L"Workbook"}));
    const std::vector<Record> all = records(book.stream);
    // With no text in any cell, the string table record is left out altogether rather than written
    // empty.
    EXPECT_TRUE(of_number(all, 0x00FC).empty());
    EXPECT_EQ(of_number(all, 0x00E0).size(), 24u);
    EXPECT_EQ(of_number(all, 0x0293).size(), 6u);
    const std::vector<Record> bofs = of_number(all, 0x0809);
    ASSERT_EQ(bofs.size(), 2u);
    EXPECT_EQ(dword_at(of_number(all, 0x0085).at(0).body, 0), bofs[1].offset) << "BOUNDSHEET gives the sheet's BOF";
    // The row bounds take 4 bytes each here, against 2 in BIFF5. The end values are 2 rows and 2
    // columns, without the extra 1 that the BIFF5 test expects.
    EXPECT_EQ(of_number(all, 0x0200).at(0).body, bytes({0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 2, 0, 0, 0}));
    const std::vector<Record> rows = of_number(all, 0x0208);
    // The second row holds nothing but nulls and gets no ROW record, although DIMENSIONS counts
    // it.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].body, bytes({0, 0, 0, 0, 2, 0, 0xFF, 0, 0, 0, 0x54, 0x30, 0, 1, 0x12, 0}));
    const std::vector<Record> cells = of_number(all, 0x0203);
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(word_at(cells[1].body, 4), 22u) << "a datetime's cell format";
    // Day 3 for 1900-01-02, plus 6 hours of 24, which is 0.25.
    EXPECT_DOUBLE_EQ(double_at(cells[1].body, 6), 3.25);
}

TEST_F(Workbooks, Biff8StringsContinueAcrossRecords)
{
    // The short strings fill records until some must break across a boundary; the last one is
    // longer than a whole record, so it has to break.
    std::vector<std::vector<Value>> rows;
    for (int i = 0; i < 5000; ++i)
        rows.push_back({Text("abcd")});
    rows.push_back({Text(std::string(10000, 'z'))});
    const Outcome run = save(QW_SAVE_EXCEL_BIFF8, "s8.xls", QW_SAVE_FLAG_HEADER_ROW, {{"t", 0, QW_SAVE_CHAR}}, rows);
    EXPECT_EQ(run.ended, 1);
    const Compound book = open_compound(path("s8.xls"), L"Workbook");
    const std::vector<Record> all = records(book.stream);
    const std::vector<Record> sst = of_number(all, 0x00FC);
    ASSERT_EQ(sst.size(), 1u);
    EXPECT_EQ(dword_at(sst[0].body, 0), 5002u) << "total: the header label and every cell";
    EXPECT_EQ(dword_at(sst[0].body, 4), 5002u) << "unique: strings are not shared";
    // Every record stays within 8228 bytes with its header; the strings' bytes add up.
    size_t string_bytes = sst[0].body.size() - 8;
    EXPECT_LE(sst[0].body.size() + 4, 8228u);
    const std::vector<Record> more = of_number(all, 0x003C);
    // The body limit is 8228 - 4 = 8224 bytes. The strings take 45010 bytes and the two totals 8
    // more, 45018 in all, which needs six records: the SST and five CONTINUE.
    ASSERT_EQ(more.size(), 5u);
    for (const Record& r : more) {
        EXPECT_LE(r.body.size() + 4, 8228u);
        string_bytes += r.body.size();
    }
    // Each string is its count, an option byte per piece and its characters: the header "t" and
    // 5000 x "abcd" (two of which, 2348 and 3523, reach a record's end and go on in the next one,
    // with a second option byte), then the long text in two pieces.
    EXPECT_EQ(string_bytes, (2 + 1 + 1) + 5000 * (2 + 1 + 4) + 2 + (2 + 10000 + 2));
    // The long text is the last string: its pieces begin with the option byte 0.
    EXPECT_EQ(more.back().body[0], '\0');
    const std::vector<Record> labels = of_number(all, 0x00FD);
    ASSERT_EQ(labels.size(), 5002u);
    // Row, column, cell format and string index. The header label took row 0 and string 0, so the
    // last of the 5001 data rows has 5001 (0x1389) for both.
    EXPECT_EQ(labels.back().body, bytes({0x89, 0x13, 0, 0, 15, 0, 0x89, 0x13, 0, 0})) << "row 5001, string 5001";
    // 5001 data rows and the header row make 5002, or 0x138A.
    EXPECT_EQ(of_number(all, 0x0200).at(0).body.substr(4, 4), bytes({0x8A, 0x13, 0, 0})) << "rows + 1";
}

// A sheet name holds at most 31 characters and none of []:*?/\; the worksheet's position follows
// the name written.
TEST_F(Workbooks, SheetNamesAreCutAndCleaned)
{
    // Brackets sit at characters 11 and 13, inside the part that is kept. Each one becomes an
    // underscore, so cleaning does not change the length and the cut falls after "012", the 31st
    // character.
    const std::string forty = "abcdefghij[k]lmnopqrstuvwxyz0123456789AB";
    ASSERT_EQ(forty.size(), 40u);
    for (unsigned code : {QW_SAVE_EXCEL_BIFF5, QW_SAVE_EXCEL_BIFF8}) {
        SCOPED_TRACE(code);
        const std::string file = forty + ".xls";
        save(code, file, 0, kColumns, {{Text("a"), Number(1)}});
        const Compound book = open_compound(path(file), code == QW_SAVE_EXCEL_BIFF5 ? L"Book" : L"Workbook");
        const std::vector<Record> all = records(book.stream);
        const std::vector<Record> sheet = of_number(all, 0x0085);
        ASSERT_EQ(sheet.size(), 1u);
        const std::string name = "abcdefghij_k_lmnopqrstuvwxyz012";
        // BIFF8 has an option byte between the length and the characters of the name, so the text
        // starts one byte later than in BIFF5.
        const size_t at = code == QW_SAVE_EXCEL_BIFF5 ? 7 : 8;
        EXPECT_EQ(static_cast<unsigned char>(sheet[0].body[6]), 31u);
        EXPECT_EQ(sheet[0].body.substr(at), name);
        // A longer name pushes the sheet's BOF further on, so the stored position has to be worked
        // out from the cut name and not from the 40-character one.
        EXPECT_EQ(dword_at(sheet[0].body, 0), of_number(all, 0x0809).at(1).offset);
        if (code == QW_SAVE_EXCEL_BIFF5) {
            EXPECT_EQ(of_number(all, 0x0809).at(1).offset, 563u + 31u);
        }
    }
    // Nothing precedes the extension here, so no sheet name can be taken from the file, and the
    // writer falls back on a fixed one.
    save(QW_SAVE_EXCEL_BIFF5, ".xls", 0, kColumns, {});
    const std::vector<Record> all = records(open_compound(path(".xls"), L"Book").stream);
    EXPECT_EQ(of_number(all, 0x0085).at(0).body.substr(7), "Sheet1") << "an empty base name";
}

// A text with a byte above 0x7F is written as UTF-16 from the ANSI code page: the option byte 1
// and two bytes a character.
TEST_F(Workbooks, Biff8TextsBeyondAsciiAreWide)
{
    save(QW_SAVE_EXCEL_BIFF8, "w8.xls", 0, {{"t", 0, QW_SAVE_CHAR}}, {{Text("b\xEAta")}, {Text("plain")}});
    const std::vector<Record> all = records(open_compound(path("w8.xls"), L"Workbook").stream);
    const std::vector<Record> sst = of_number(all, 0x00FC);
    ASSERT_EQ(sst.size(), 1u);
    // Byte 8 is where the strings start, after the two totals. The width is chosen string by
    // string: "b\xEAta" has count 4, option 1 and 8 bytes of characters, while "plain" in the same
    // table keeps option 0 and one byte a character.
    EXPECT_EQ(sst[0].body.substr(8), bytes({4, 0, 1, 'b', 0, 0xEA, 0, 't', 0, 'a', 0}) +
                                         bytes({5, 0, 0}) + "plain");
}

// Under a double-byte ANSI code page a shared string is cut at 32767 bytes on a whole character:
// 20000 double-byte characters keep 16383, written as as many UTF-16 units.
using DoubleByteWorkbooks = Workbooks;

TEST_F(DoubleByteWorkbooks, SharedStringsEndOnAWholeCharacter)
{
    if (!IsDBCS())
        GTEST_SKIP() << "the ANSI code page is not a double-byte one in this run";
    std::string pairs;
    // This makes 40000 bytes. The limit of 32767 is odd and would split a pair, so the cut falls
    // back to 32766 bytes, which are 16383 characters.
    for (int i = 0; i < 20000; ++i)
        pairs += "\x93\xfa";
    const Outcome run = save(QW_SAVE_EXCEL_BIFF8, "dbcs8.xls", 0, {{"t", 0, QW_SAVE_CHAR}}, {{Text(pairs)}});
    EXPECT_EQ(run.ended, 1);
    const std::vector<Record> sst = of_number(records(open_compound(path("dbcs8.xls"), L"Workbook").stream), 0x00FC);
    ASSERT_EQ(sst.size(), 1u);
    EXPECT_EQ(word_at(sst[0].body, 8), 16383u) << "the characters of the string";
    EXPECT_EQ(sst[0].body[10], '\x01') << "wide";
}

TEST_F(Workbooks, RowLimitsAndAMissingOleRow)
{
    // A table without rows is still written as a file.
    EXPECT_FALSE(save(QW_SAVE_EXCEL_BIFF2, "l2.xls", 0, kColumns, std::vector<std::vector<Value>>(0)).bytes.empty());
    FileType* writer = CreateFileType(QW_SAVE_EXCEL_BIFF8);
    ASSERT_NE(writer, nullptr);
    const std::string file = path("big.xls");
    // begin is given the row count before any cell, so it can refuse 65536 rows ahead of creating
    // the file. A null record means there is nothing to end; the writer itself still belongs to
    // the caller and is freed.
    EXPECT_EQ(writer->ops->begin(writer, context_, nullptr, file.c_str(), 65536, 1, 0), nullptr);
    QwHeap_free(writer);
    for (unsigned code : {QW_SAVE_EXCEL_BIFF2, QW_SAVE_EXCEL_BIFF5}) {
        writer = CreateFileType(code);
        EXPECT_EQ(writer->ops->begin(writer, context_, nullptr, file.c_str(), 65536, 1, 0), nullptr) << code;
        QwHeap_free(writer);
    }
    EXPECT_EQ(GetFileAttributesA(file.c_str()), INVALID_FILE_ATTRIBUTES) << "a refused table creates nothing";

    // Clears the hooks that SetUp installed. BIFF2 is missing from the loop below because it is a
    // plain file and not a compound one. TearDown puts the earlier hooks back from previous_, so
    // the answer of this exchange can be dropped.
    saveas_exchange_hooks(SAVEAS_HOOKS{});
    for (unsigned code : {QW_SAVE_EXCEL_BIFF5, QW_SAVE_EXCEL_BIFF8}) {
        writer = CreateFileType(code);
        EXPECT_EQ(writer->ops->begin(writer, context_, nullptr, file.c_str(), 1, 1, 0), nullptr) << code;
        QwHeap_free(writer);
    }
}

// A workbook holds a reference of the thread's OLE from its creation to its close, and one whose
// compound file could not be made holds none.
int g_ole_held = 0;

TEST_F(Workbooks, AWorkbookGivesBackTheOleReferenceItTook)
{
    SAVEAS_HOOKS rows{};
    // The lambdas capture nothing, which is why their count lives at namespace scope. Init adds
    // one and term takes one away, so 0 after a run means each reference taken was given back.
    rows.ole_init_thread = [] {
        init_ole();
        ++g_ole_held;
    };
    rows.ole_term_thread = [] {
        --g_ole_held;
        CoUninitialize();
    };
    saveas_exchange_hooks(rows);
    for (unsigned code : {QW_SAVE_EXCEL_BIFF5, QW_SAVE_EXCEL_BIFF8}) {
        SCOPED_TRACE(code);
        g_ole_held = 0;
        EXPECT_EQ(save(code, "held.xls", 0, kColumns, {{Text("ab"), Number(2.5)}}).ended, 1);
        EXPECT_EQ(g_ole_held, 0);
        FileType* writer = CreateFileType(code);
        ASSERT_NE(writer, nullptr);
        // The folder does not exist, so creating the compound file fails after begin was entered.
        // The writer gets no end call on this path, and begin must release any reference it took
        // by itself.
        const std::string nowhere = path("no such folder\\held.xls");
        EXPECT_EQ(writer->ops->begin(writer, context_, nullptr, nowhere.c_str(), 1, 1, 0), nullptr);
        QwHeap_free(writer);
        EXPECT_EQ(g_ole_held, 0) << "a workbook that was not made";
    }
}

// Files for the independent readers (tests/database_saveas/read_files.py, run after this test):
// the same table in every format they read.
TEST_F(Workbooks, LeaveFilesForTheIndependentReaders)
{
    // Relative to the working directory of the run. These files go here and not through save(),
    // whose folder is a temporary one named after the process.
    CreateDirectoryA("saveas_out", nullptr);
    char folder[MAX_PATH];
    ASSERT_NE(GetFullPathNameA("saveas_out", MAX_PATH, folder, nullptr), 0u);
    const std::vector<Column> columns = {{"name", 12, QW_SAVE_CHAR}, {"amount", 8, QW_SAVE_NUMBER},
                                         {"price", 2, QW_SAVE_DECIMAL}, {"day", 8, QW_SAVE_DATE}};
    // The second name holds bytes above 0x7F. In code page 1252 the last of them, 0x80, is U+20AC,
    // so widening bytes one by one would give a wrong character; it takes a real conversion.
    const std::vector<std::vector<Value>> rows = {
        {Text("alpha"), Number(12.5), Decimal("7.25"), Time(2024, 3, 5, 0, 0, 0, 0)},
        {Text("b\xEAta \x80"), Number(-3), Decimal("0.5"), Time(1999, 12, 31, 0, 0, 0, 0)}};
    const struct {
        unsigned code;
        const char* file;
    } outputs[] = {{QW_SAVE_EXCEL_BIFF2, "table2.xls"}, {QW_SAVE_EXCEL_BIFF5, "table5.xls"},
                   {QW_SAVE_EXCEL_BIFF8, "table8.xls"}, {QW_SAVE_DBASE3, "table3.dbf"}};
    for (const auto& o : outputs) {
        SCOPED_TRACE(o.file);
        FileType* writer = CreateFileType(o.code);
        ASSERT_NE(writer, nullptr);
        const std::string file = std::string(folder) + "\\" + o.file;
        DeleteFileA(file.c_str());
        // The counts 2 and 4 are written by hand and must follow rows and columns when the table
        // changes.
        osSaveContext* record = writer->ops->begin(writer, context_, nullptr, file.c_str(), 2, 4, 1);
        ASSERT_NE(record, nullptr);
        for (const Column& c : columns)
            EXPECT_EQ(writer->ops->header(writer, record, c.name.c_str(), c.width, c.type), 1);
        for (const auto& row : rows)
            for (const Value& v : row)
                EXPECT_EQ(writer->ops->cell(writer, record, v.pointer()), 1);
        EXPECT_EQ(writer->ops->end(writer, record), 1);
        QwHeap_free(writer);
    }
    // Strings that cross the string table's records: a header, 5000 short labels and a long one.
    FileType* writer = CreateFileType(QW_SAVE_EXCEL_BIFF8);
    const std::string file = std::string(folder) + "\\strings8.xls";
    DeleteFileA(file.c_str());
    // The 5001 rows are the 5000 short labels and the long one; the header is not counted.
    osSaveContext* record = writer->ops->begin(writer, context_, nullptr, file.c_str(), 5001, 1, 1);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(writer->ops->header(writer, record, "t", 0, QW_SAVE_CHAR), 1);
    for (int i = 0; i < 5000; ++i)
        EXPECT_EQ(writer->ops->cell(writer, record, "abcd"), 1);
    const std::string long_text(10000, 'z');
    EXPECT_EQ(writer->ops->cell(writer, record, long_text.c_str()), 1);
    EXPECT_EQ(writer->ops->end(writer, record), 1);
    QwHeap_free(writer);
}

}  // namespace
