// The text, SQL script, XML, SYLK and DIF writers: exact bytes of small tables, the quoting and escaping of
// hostile values, the frame's base names and position bookkeeping, and the clipboard.
#include "tests/database_saveas/saveas_fixture.h"
#include "tests/values/intl_profile.h"

#include <cstring>
#include <iterator>

using namespace saveas_test;

namespace {

// Each test builds a small table, hands it to a writer and checks what comes out byte for byte.
// Most go through the fixture's save(), whose Outcome carries the results of the steps (begun,
// headers, cells, ended) and the bytes of the file; the Frame tests call osSaveBegin and osSaveEnd
// or the writer's operations themselves. A writer is driven in one order: begin, a header call per
// column, the cells row by row, end, and then the writer is freed. Writers, Frame and Clipboard
// are aliases of the one SaveAs fixture, so a change to it reaches every group.
const std::vector<Column> kNameAmount = {{"name", 10, QW_SAVE_CHAR}, {"amount", 8, QW_SAVE_NUMBER}};
// The same moment goes through three column types, and each keeps its own part: with stamp below,
// "at" gives the date and time, "t" the time alone and "d" the date alone.
const std::vector<Column> kStamp = {{"at", 8, QW_SAVE_DATETIME}, {"t", 8, QW_SAVE_TIME}, {"d", 8, QW_SAVE_DATE}};

struct Case {
    const char* what;
    unsigned code;
    const char* file;
    unsigned long flags;
    // A column's number is a length for char and a count of decimals for decimal: the SQL cases
    // turn {"name", 10} into char(10) and {"amount", 2} into decimal(16, 2). For float, date, time
    // and datetime columns it leaves no trace in the SQL.
    std::vector<Column> columns;
    std::vector<std::vector<Value>> rows;
    // The file's whole content, line ends included. A null differs by writer: nothing in text, CSV
    // and XML, NULL in SQL, and in SYLK K"" for texts and datetimes, K0 for numbers and K0.0 for
    // decimals.
    std::string expected;
};

using Writers = SaveAs;

TEST_F(Writers, ExactBytes)
{
    // Half a second is 500000 microseconds and is expected as the single digit 5: trailing zeros
    // are dropped. Whether a point or a colon stands before it depends on the writer, which is why
    // the text cases and the CSV, XML and SYLK cases differ.
    const Value stamp = Time(2001, 2, 3, 10, 20, 30, 500000);
    // In the SQL cases a char value is quoted with its quotes doubled, while a date or time
    // arrives as text that already is a literal and is written unchanged. In the XML cases the
    // element names follow the file's base name and the columns: a blank or "<" becomes an
    // underscore, a leading digit gets one before it ("2nd col<" gives _2nd_col_), and "(None)"
    // gives column. The control characters 1 and 31 vanish from a value, but a tab stays.
    const Case cases[] = {
        {"tab: a leading quote is quoted, a comma or an inner quote is not, a null is empty",
         QW_SAVE_TEXT,
         "t.txt",
         QW_SAVE_FLAG_HEADER_ROW,
         kNameAmount,
         {{Text("\"x\""), Number(12.5)},
          {Text("a,b"), Null()},
          {Text("a\"b"), Number(-3)},
          {Text("a\tb"), Number(0)}},
         "name\tamount\r\n\"\"\"x\"\"\"\t12.5\r\na,b\t\r\na\"b\t-3\r\n\"a\tb\"\t0\r\n"},
        {"tab: texts longer than a rendered value's room, and one just within it, as they stand",
         QW_SAVE_TEXT,
         "t.txt",
         0,
         kNameAmount,
         {{Text(std::string(100, 'w')), Number(1)}, {Text(std::string(72, 'v')), Number(2)},
          {Text(std::string(73, 'u')), Null()}},
         std::string(100, 'w') + "\t1\r\n" + std::string(72, 'v') + "\t2\r\n" + std::string(73, 'u') + "\t\r\n"},
        {"tab without a header row; fractions take the decimal separator",
         QW_SAVE_TEXT,
         "t.txt",
         0,
         kStamp,
         {{stamp, stamp, stamp}, {Null(), Null(), Null()}},
         "2/3/01 10:20:30.5\t10:20:30.5\t2/3/01\r\n\t\t\r\n"},
        {"csv: commas, quotes and line breaks are quoted",
         QW_SAVE_CSV,
         "t.csv",
         QW_SAVE_FLAG_HEADER_ROW,
         kNameAmount,
         {{Text("a,b"), Number(1)},
          {Text("line\r\nbreak"), Number(2)},
          {Text("say \"hi\""), Number(3)},
          {Text("plain"), Null()}},
         "name,amount\r\n\"a,b\",1\r\n\"line\r\nbreak\",2\r\n\"say \"\"hi\"\"\",3\r\nplain,\r\n"},
        {"csv: fractions take the time separator",
         QW_SAVE_CSV,
         "t.csv",
         0,
         kStamp,
         {{stamp, stamp, stamp}},
         "2/3/01 10:20:30:5,10:20:30:5,2/3/01\r\n"},
        {"sql script",
         QW_SAVE_SQL,
         "t.sql",
         0,
         {{"name", 10, QW_SAVE_CHAR}, {"amount", 2, QW_SAVE_DECIMAL}},
         {{Text("O'Hara"), Decimal("12.5")}},
         "CREATE TABLE t (\r\n\tname char(10),\r\n\tamount decimal(16, 2));\r\nINSERT INTO t VALUES "
         "(\r\n\t'O''Hara',"
         "\r\n\t12.5);\r\n"},
        {"sql script: quoted names, caller's date literals, nulls",
         QW_SAVE_SQL,
         "my report.sql",
         QW_SAVE_FLAG_HEADER_ROW,
         {{"order date", 0, QW_SAVE_DATETIME},
          {"n", 8, QW_SAVE_NUMBER},
          {"say \"x\"", 5, QW_SAVE_CHAR},
          {"d", 0, QW_SAVE_DATE},
          {"t", 0, QW_SAVE_TIME}},
         {{Text("'2001-02-03 10:20:30'"), Number(0.5), Null(), Text("'2001-02-03'"), Null()},
          {Null(), Null(), Text("'); DELETE FROM t; --"), Null(), Text("'10:20:30'")}},
         "CREATE TABLE \"my report\" (\r\n\t\"order date\" datetime,\r\n\tn float,\r\n\t\"say \"\"x\"\"\" "
         "char(5),\r\n\td date,"
         "\r\n\tt time);\r\n"
         "INSERT INTO \"my report\" VALUES (\r\n\t'2001-02-03 10:20:30',\r\n\t0.5,\r\n\tNULL,\r\n\t'2001-02-03',"
         "\r\n\tNULL);\r\n"
         "INSERT INTO \"my report\" VALUES (\r\n\tNULL,\r\n\tNULL,\r\n\t'''); DELETE FROM t; --',\r\n\tNULL,"
         "\r\n\t'10:20:30');\r\n"},
        {"xml: names from the file and columns, every markup character escaped",
         QW_SAVE_XML,
         "my report.xml",
         0,
         {{"name", 20, QW_SAVE_CHAR}, {"(None)", 8, QW_SAVE_NUMBER}, {"2nd col<", 5, QW_SAVE_CHAR}},
         {{Text("a &amp; b & c"), Number(1.5), Text("<x y=\"1\">")}, {Null(), Null(), Text("ok\x01\x1f\t")}},
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<my_report>\r\n"
         "\t<my_report_row>\r\n\t\t<name>a &amp;amp; b &amp; c</name>\r\n\t\t<column>1.5</column>\r\n"
         "\t\t<_2nd_col_>&lt;x y=&quot;1&quot;&gt;</_2nd_col_>\r\n\t</my_report_row>\r\n"
         "\t<my_report_row>\r\n\t\t<name></name>\r\n\t\t<column></column>\r\n\t\t<_2nd_col_>ok\t</_2nd_col_>\r\n"
         "\t</my_report_row>\r\n</my_report>\r\n"},
        {"xml: ANSI text becomes UTF-8, datetimes take the time separator",
         QW_SAVE_XML,
         "1.data.xml",
         0,
         {{"caf\xe9", 9, QW_SAVE_CHAR}, {"at", 8, QW_SAVE_DATETIME}},
         {{Text("caf\xe9 \xa3"), stamp}},
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<_1>\r\n\t<_1_row>\r\n\t\t<caf_>caf\xc3\xa9 "
         "\xc2\xa3</caf_>\r\n"
         "\t\t<at>2/3/01 10:20:30:5</at>\r\n\t</_1_row>\r\n</_1>\r\n"},
        {"sylk: a header row puts the first data row at Y2; nulls; semicolons doubled, quotes kept",
         QW_SAVE_SYLK,
         "s.slk",
         QW_SAVE_FLAG_HEADER_ROW,
         {{"name;x", 10, QW_SAVE_CHAR},
          {"amount", 8, QW_SAVE_NUMBER},
          {"price", 2, QW_SAVE_DECIMAL},
          {"at", 8, QW_SAVE_DATETIME}},
         {{Text("a;b\"c"), Number(2.5), Decimal("1.25"), stamp}, {Null(), Null(), Null(), Null()}},
         "ID;PQW\r\nB;Y2;X4\r\n"
         "C;Y1;X1;K\"name;;x\"\r\nC;X2;K\"amount\"\r\nC;X3;K\"price\"\r\nC;X4;K\"at\"\r\n"
         "C;Y2;X1;K\"a;;b\"c\"\r\nC;X2;K2.5\r\nC;X3;K1.25\r\nC;X4;K\"2/3/01 10:20:30:5\"\r\n"
         "C;Y3;X1;K\"\"\r\nC;X2;K0\r\nC;X3;K0.0\r\nC;X4;K\"\"\r\nE\r\n"},
        {"sylk without a header row starts the data at Y1",
         QW_SAVE_SYLK,
         "s.slk",
         0,
         kNameAmount,
         {{Text("x"), Number(1)}},
         "ID;PQW\r\nB;Y1;X2\r\nC;Y1;X1;K\"x\"\r\nC;X2;K1\r\nE\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome run = save(c.code, c.file, c.flags, c.columns, c.rows);
        // A failed ASSERT leaves the whole test, so later cases do not run after a begin that
        // failed; a failed EXPECT below lets the loop go on to the next case.
        ASSERT_TRUE(run.begun);
        EXPECT_EQ(run.headers, 1);
        EXPECT_EQ(run.cells, 1);
        EXPECT_EQ(run.ended, 1);
        EXPECT_EQ(run.bytes, c.expected);
    }
}

// A save many times the file buffer's size: the buffer's end falls inside texts of every length,
// numbers and datetimes with and without a fraction, and every byte still comes out in order.
// Every so often a text holds one character that shapes a line (or starts with a quote), which
// quotes it in the writers that split on it and leaves it as it stands in the other.
TEST_F(Writers, LongSavesKeepEveryByteAcrossTheFileBuffer)
{
    // The two flags say which writer must quote a text once `added` is in it. They are stated by
    // hand and not worked out from the text, so they hold only for texts of plain letters around
    // the added character.
    struct Shaping {
        const char* added;
        bool at_start;
        bool tab_quotes;
        bool csv_quotes;
    };
    // The last two entries differ only in place: a quote at the end matters to CSV alone, a quote
    // at the start to both. The fifth entry therefore needs a text that is not empty, or its quote
    // would be a leading one. The first row to break that would be 21243 (a multiple of 97 that
    // picks this entry), beyond the 12000 rows made here; keep it in mind when raising the count.
    const Shaping shapings[] = {{"\t", false, true, false}, {"\r", false, true, true},  {"\n", false, true, true},
                                {",", false, false, true},   {"\"", false, false, true}, {"\"", true, true, true}};
    // Builds the expected form apart from the writers: the text between quotes, with each quote
    // inside doubled, or the text untouched when no quoting is due.
    const auto quoted = [](const std::string& text, bool quote) {
        if (!quote)
            return text;
        std::string out = "\"";
        for (char c : text)
            out += c == '"' ? std::string("\"\"") : std::string(1, c);
        return out + "\"";
    };
    const std::vector<Column> columns = {
        {"name", 100, QW_SAVE_CHAR}, {"amount", 8, QW_SAVE_NUMBER}, {"at", 8, QW_SAVE_DATETIME}};
    std::vector<std::vector<Value>> rows;
    std::string tab;
    std::string csv;
    for (int i = 0; i < 12000; ++i) {
        // Lengths run from 0 to 96 and letters from a to z, on cycles of different length, so the
        // same text seldom meets the same place in the buffer. Row 100 has length 3 and letter 22
        // counted from a, thus "www".
        std::string text(static_cast<size_t>(i % 97), static_cast<char>('a' + i % 26));
        bool tab_quotes = false;
        bool csv_quotes = false;
        if (i % 37 == 5) {
            // One row in 37 is shaped, and i / 37 counts those rows, so the six entries take
            // turns: row 5 gets the tab, row 42 the carriage return, row 79 the line feed.
            const Shaping& shaping = shapings[(i / 37) % std::size(shapings)];
            text = shaping.at_start ? shaping.added + text : text + shaping.added;
            tab_quotes = shaping.tab_quotes;
            csv_quotes = shaping.csv_quotes;
        }
        // Every third row has no fraction. The largest product, 11999 * 7919 = 95020081, fits the
        // 32-bit long of Windows; many more rows could overflow it.
        const long usec = (i % 3 == 0) ? 0 : (i * 7919L) % 1000000;
        // Adding 1000000 and cutting the first digit pads the fraction to six places. Row 10 has
        // 79190 microseconds: "1079190" becomes "079190", and the loop below trims it to "07919".
        // Without the padding the leading zero would be lost and the expected time would be wrong.
        std::string fraction = usec == 0 ? "" : std::to_string(1000000 + usec).substr(1);
        while (!fraction.empty() && fraction.back() == '0')
            fraction.pop_back();
        const std::string number = std::to_string(i - 500);
        const std::string when = "2/3/01 10:20:30";
        tab += quoted(text, tab_quotes) + "\t" + number + "\t" + when + (usec ? "." + fraction : "") + "\r\n";
        csv += quoted(text, csv_quotes) + "," + number + "," + when + (usec ? ":" + fraction : "") + "\r\n";
        rows.push_back({Text(text), Number(i - 500), Time(2001, 2, 3, 10, 20, 30, usec)});
    }
    // Guards the test's own premise: with less than 524288 bytes of expected text it stops here,
    // so a smaller table cannot pass without exercising the buffer's edge many times.
    ASSERT_GT(tab.size(), 8u * 64 * 1024);
    for (const auto& [code, expected] : {std::pair{QW_SAVE_TEXT, &tab}, std::pair{QW_SAVE_CSV, &csv}}) {
        SCOPED_TRACE(code);
        const Outcome run = save(code, "long.txt", 0, columns, rows);
        EXPECT_EQ(run.cells, 1);
        EXPECT_EQ(run.ended, 1);
        // Compared inside EXPECT_TRUE so that a failure reports the two sizes; EXPECT_EQ would
        // print both texts, each over half a megabyte.
        EXPECT_TRUE(run.bytes == *expected) << "sizes " << run.bytes.size() << " and " << expected->size();
    }
}

// DIF names the file as begin was given it, and writes its labels whatever the flags say.
TEST_F(Writers, DifLabelsAndTuples)
{
    // The flags are 0, yet four labels are expected. The counts in the head come from the table (4
    // vectors, 2 tuples). A text or date is a 1,0 line followed by the quoted value, with inner
    // quotes left single; a number is 0,value followed by V. Nulls become "" for the text and the
    // date, 0 for the number and 0.0 for the decimal.
    const Outcome run = save(QW_SAVE_DIF, "d.dif", 0,
                             {{"name", 10, QW_SAVE_CHAR},
                              {"amount", 8, QW_SAVE_NUMBER},
                              {"d", 8, QW_SAVE_DATE},
                              {"price", 2, QW_SAVE_DECIMAL}},
                             {{Text("say \"x\""), Number(2.5), Time(2001, 2, 3, 0, 0, 0, 0), Decimal("7.5")},
                              {Null(), Null(), Null(), Null()}});
    EXPECT_EQ(run.ended, 1);
    EXPECT_EQ(run.bytes,
              "TABLE\r\n0,1\r\n\"" + path("d.dif") +
                  "\"\r\nVECTORS\r\n0,4\r\n\"\"\r\nTUPLES\r\n0,2\r\n\"\"\r\n"
                  "LABEL\r\n1,1\r\n\"name\"\r\nLABEL\r\n2,1\r\n\"amount\"\r\nLABEL\r\n3,1\r\n\"d\"\r\n"
                  "LABEL\r\n4,1\r\n\"price\"\r\nDATA\r\n0,0\r\n\"\"\r\n"
                  "-1,0\r\nBOT\r\n1,0\r\n\"say \"x\"\"\r\n0,2.5\r\nV\r\n1,0\r\n\"2/3/01\"\r\n0,7.5\r\nV\r\n"
                  "-1,0\r\nBOT\r\n1,0\r\n\"\"\r\n0,0\r\nV\r\n1,0\r\n\"\"\r\n0,0.0\r\nV\r\n"
                  "-1,0\r\nEOD\r\n");
}

TEST_F(Writers, UnassignedCodesWriteTabSeparatedText)
{
    // The comma and the inner quote tell the formats apart: a CSV writer would put this text in
    // quotes, the tab-separated one leaves it as it stands.
    const std::vector<std::vector<Value>> rows = {{Text("a,\"b"), Number(2)}};
    for (unsigned code : {0u, 2u, 14u, 16u, 255u}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(save(code, "u.txt", QW_SAVE_FLAG_HEADER_ROW, kNameAmount, rows).bytes,
                  "name\tamount\r\na,\"b\t2\r\n");
    }
}

TEST_F(Writers, SqlNumbersKeepThePointUnderACommaLocale)
{
    // With a decimal comma, 12.5 would become 12,5 and read as two values in the INSERT list. The
    // second number also shows that no thousands separator gets in.
    use(formats_test::european_settings());
    const Outcome run = save(QW_SAVE_SQL, "t.sql", 0, {{"a", 8, QW_SAVE_NUMBER}, {"b", 2, QW_SAVE_DECIMAL}},
                             {{Number(12.5), Decimal("-1234.25")}});
    EXPECT_EQ(run.bytes,
              "CREATE TABLE t (\r\n\ta float,\r\n\tb decimal(16, 2));\r\nINSERT INTO t VALUES (\r\n\t12.5,"
              "\r\n\t-1234.25);\r\n");
}

TEST_F(Writers, BeginFailsWhenTheFileCannotBeCreated)
{
    for (unsigned code : {QW_SAVE_TEXT, QW_SAVE_CSV, QW_SAVE_SQL, QW_SAVE_XML, QW_SAVE_SYLK, QW_SAVE_DIF}) {
        SCOPED_TRACE(code);
        // The writer exists before any file does, so creating it succeeds even here; only begin
        // can tell that the file cannot be made.
        FileType* writer = CreateFileType(code);
        ASSERT_NE(writer, nullptr);
        const std::string file = path("missing\\folder\\x.txt");
        EXPECT_EQ(writer->ops->begin(writer, context_, nullptr, file.c_str(), 1, 1, 0), nullptr);
        // A begin that answered null leaves no record, so there is nothing to pass to end; the
        // writer itself still belongs to the caller and is freed.
        QwHeap_free(writer);
    }
}

// Files for the independent readers (read_files.py): texts with every character that shapes a
// delimited line or an XML document, and ANSI letters above 127, each beside a number.
TEST_F(Writers, LeaveAwkwardTextsForTheIndependentReaders)
{
    // The result is ignored because the folder may be there already, from an earlier run or from
    // the range test below. Both tests use this fixed folder, so their file names must stay
    // different.
    CreateDirectoryA("saveas_out", nullptr);
    char folder[MAX_PATH];
    ASSERT_NE(GetFullPathNameA("saveas_out", MAX_PATH, folder, nullptr), 0u);
    folder_ = folder;
    // The numbers 1 to 11 name the rows, so a reader can tell which text went wrong. "=1+2" and
    // "-7" are texts that look like a formula and a number, and the last row pairs a null with a
    // number.
    const std::vector<std::vector<Value>> rows = {
        {Text("a,b;c"), Number(1)},          {Text("say \"hi\""), Number(2)}, {Text("\"lead"), Number(3)},
        {Text("cr lf\r\nlf\ncr\r."), Number(4)}, {Text("tab\there"), Number(5)}, {Text("=1+2"), Number(6)},
        {Text("-7"), Number(7)},             {Text(" pad "), Number(8)},       {Text("<&>'"), Number(9)},
        {Text("caf\xe9 \x80 \xff"), Number(10)}, {Null(), Number(11)},
    };
    for (const auto& [code, file] : {std::pair{QW_SAVE_TEXT, "awkward.txt"}, std::pair{QW_SAVE_CSV, "awkward.csv"},
                                     std::pair{QW_SAVE_XML, "awkward.xml"}}) {
        SCOPED_TRACE(file);
        const Outcome run = save(code, file, QW_SAVE_FLAG_HEADER_ROW, kNameAmount, rows);
        // Only the success of the steps is checked here; the content is left to the readers.
        EXPECT_TRUE(run.begun && run.cells && run.ended);
    }
}

// Numbers at the ends of the double range for the independent readers: the largest, written with
// 15 digits, would read back as an infinity.
TEST_F(Writers, LeaveTheEndsOfTheDoubleRangeForTheIndependentReaders)
{
    CreateDirectoryA("saveas_out", nullptr);
    char folder[MAX_PATH];
    ASSERT_NE(GetFullPathNameA("saveas_out", MAX_PATH, folder, nullptr), 0u);
    folder_ = folder;
    // At 15 digits both the largest double and its neighbour, "near max", round up to
    // 1.79769313486232e308, which is above the range. "least" is the smallest positive double, the
    // one nearest to being lost as zero.
    const std::vector<std::vector<Value>> rows = {{Text("max"), Number(1.7976931348623157e308)},
                                                  {Text("-max"), Number(-1.7976931348623157e308)},
                                                  {Text("least"), Number(4.9406564584124654e-324)},
                                                  {Text("near max"), Number(1.7976931348623155e308)}};
    for (const auto& [code, file] : {std::pair{QW_SAVE_TEXT, "range.txt"}, std::pair{QW_SAVE_CSV, "range.csv"},
                                     std::pair{QW_SAVE_XML, "range.xml"}}) {
        SCOPED_TRACE(file);
        const Outcome run = save(code, file, 0, kNameAmount, rows);
        EXPECT_TRUE(run.begun && run.cells && run.ended);
    }
}

// The decimal separator of fractions is the process setting, read again by every output and by
// every thread's first output (the record of one output may lie where the last one lay).
TEST_F(Writers, FractionsTakeTheSettingInForceAtEachOutputOnEachThread)
{
    const std::vector<std::vector<Value>> rows = {{Time(2001, 2, 3, 10, 20, 30, 500000)}};
    const std::vector<Column> at = {{"at", 8, QW_SAVE_DATETIME}};
    IntlProfile intl;
    intl.set("sDecimal", ",");
    EXPECT_EQ(save(QW_SAVE_TEXT, "t.txt", 0, at, rows).bytes, "2/3/01 10:20:30,5\r\n");
    intl.set("sDecimal", ".");
    EXPECT_EQ(save(QW_SAVE_TEXT, "t.txt", 0, at, rows).bytes, "2/3/01 10:20:30.5\r\n");

    // Changed after this thread's last output, which used the point. The new thread must find the
    // comma by itself, and the last save of the test must find it on this thread, so a separator
    // remembered from before fails one of the two checks.
    intl.set("sDecimal", ",");
    using Self = std::remove_pointer_t<decltype(this)>;
    // A thread body is a plain function and captures nothing, so the test object, the table and
    // the place for the result travel through this struct. It lies on the test's stack, so the
    // thread must be done with it before the test returns.
    struct Run {
        Self* test;
        const std::vector<Column>* at;
        const std::vector<std::vector<Value>>* rows;
        std::string bytes;
        static DWORD WINAPI body(void* parameter)
        {
            auto* run = static_cast<Run*>(parameter);
            run->bytes = run->test->save(QW_SAVE_TEXT, "u.txt", 0, *run->at, *run->rows).bytes;
            return 0;
        }
    } run{this, &at, &rows, {}};
    HANDLE thread = CreateThread(nullptr, 0, Run::body, &run, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    // The wait also puts the thread's write of run.bytes before the read below; reading it earlier
    // would be a race.
    ASSERT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
    CloseHandle(thread);
    EXPECT_EQ(run.bytes, "2/3/01 10:20:30,5\r\n");
    EXPECT_EQ(save(QW_SAVE_TEXT, "t.txt", 0, at, rows).bytes, "2/3/01 10:20:30,5\r\n");
}

using Frame = SaveAs;

TEST_F(Frame, BaseNames)
{
    // The base name starts after the last backslash, slash or colon and ends at the first dot
    // after that. Dots in folder names do not count: "C:\some.dir\my.table.txt" gives "my". A name
    // that starts with a dot, or a path that ends in a separator, gives an empty base name and no
    // failure.
    const struct {
        const char* file;
        const char* base;
    } cases[] = {
        {"C:\\some.dir\\my.table.txt", "my"},
        {"report", "report"},
        {"a/b:c.d", "c"},
        {"\\folder\\.hidden", ""},
        {"x\\", ""},
    };
    for (const auto& c : cases) {
        osSaveContext* record = osSaveBegin(context_, nullptr, c.file, 0, 1, QW_SAVE_FLAG_NO_FILE);
        ASSERT_NE(record, nullptr);
        EXPECT_STREQ(record->base_name, c.base) << c.file;
        osSaveEnd(record);
    }
    const std::string longest(300, 'n');
    osSaveContext* record = osSaveBegin(context_, nullptr, longest.c_str(), 0, 1, QW_SAVE_FLAG_NO_FILE);
    ASSERT_NE(record, nullptr);
    // A name that is too long is cut to 259 characters and still ended by a null; begin does not
    // refuse it.
    EXPECT_EQ(std::string(record->base_name), longest.substr(0, 259));
    osSaveEnd(record);
}

TEST_F(Frame, NoFileFlagOpensNothingAndTheRecordIsReady)
{
    const std::string file = path("never.txt");
    // A file left by an earlier run would make the attribute check below fail although begin
    // opened nothing.
    DeleteFileA(file.c_str());
    osSaveContext* record = osSaveBegin(context_, nullptr, file.c_str(), 7, 3, QW_SAVE_FLAG_NO_FILE | 1);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(GetFileAttributesA(file.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(record->context, context_);
    EXPECT_EQ(record->row_count, 7);
    EXPECT_EQ(record->column_count, 3);
    EXPECT_EQ(record->flags, QW_SAVE_FLAG_NO_FILE | 1u);
    EXPECT_EQ(record->current_row, 0);
    // Begin makes a slot for each of the three columns, but a name gets there only with the header
    // call, so the last slot is still empty.
    EXPECT_EQ(record->slots[2].name, nullptr);
    // the compiled [GENERAL] mask renders numbers
    char out[30];
    shformatDouble(out, sizeof out, record->masks[QW_SAVE_MASK_NUMBER], 2.5, 0);
    EXPECT_STREQ(out, "2.5");
    osSaveEnd(record);
}

TEST_F(Frame, NullCellsAdvanceThePosition)
{
    FileType* writer = CreateFileType(QW_SAVE_TEXT);
    const std::string file = path("p.txt");
    osSaveContext* record = writer->ops->begin(writer, context_, nullptr, file.c_str(), 2, 2, 0);
    ASSERT_NE(record, nullptr);
    writer->ops->header(writer, record, "a", 1, QW_SAVE_CHAR);
    writer->ops->header(writer, record, "b", 1, QW_SAVE_NUMBER);
    // The header calls do not move the cell position: after both columns it still stands at the
    // first cell. With flags 0 they write no line either, but the names are kept in the slots, as
    // checked below.
    EXPECT_EQ(record->current_column, 0);
    writer->ops->cell(writer, record, nullptr);
    EXPECT_EQ(record->current_column, 1);
    writer->ops->cell(writer, record, nullptr);
    // The second of two columns wraps the position to column 0 and moves on to row 1, so a null
    // counts as a full cell. If it did not, each later value of the table would land one column
    // too early.
    EXPECT_EQ(record->current_column, 0);
    EXPECT_EQ(record->current_row, 1);
    EXPECT_STREQ(record->slots[1].name, "b");
    // Two rows were announced and one was written; end still succeeds, and the file holds just
    // that row. It is read only after end, once the writer is done with it.
    EXPECT_EQ(writer->ops->end(writer, record), 1);
    QwHeap_free(writer);
    EXPECT_EQ(read(file), "\t\r\n");
}

// The clipboard's text, or "(none)" when it holds no text.
std::string clipboard_text()
{
    std::string text = "(none)";
    if (!OpenClipboard(nullptr))
        return "(not opened)";
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
        // The text is copied while the block is locked and the clipboard open. The handle stays
        // the clipboard's own, so it is unlocked but never freed here.
        text = static_cast<const char*>(GlobalLock(data));
        GlobalUnlock(data);
    }
    CloseClipboard();
    return text;
}

void set_clipboard(const char* text)
{
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // The clipboard takes only movable memory, and the extra byte holds the terminating null. Once
    // SetClipboardData has succeeded the system owns the block, so there is no GlobalFree.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, std::strlen(text) + 1);
    std::strcpy(static_cast<char*>(GlobalLock(block)), text);
    GlobalUnlock(block);
    SetClipboardData(CF_TEXT, block);
    CloseClipboard();
}

using Clipboard = SaveAs;

TEST_F(Clipboard, KeepsAllOfALongText)
{
    // Four rows of 2501 characters make over 10000 in all, and the digit at the end of each shows
    // a lost or repeated row. The row added after them has a leading quote, which must be quoted
    // as in a file: "q becomes """q".
    const std::string long_text(2500, 'q');
    std::vector<std::vector<Value>> rows;
    std::string expected = "name\tamount\r\n";
    for (int i = 0; i < 4; ++i) {
        rows.push_back({Text(long_text + std::to_string(i)), Number(i)});
        expected += long_text + std::to_string(i) + "\t" + std::to_string(i) + "\r\n";
    }
    rows.push_back({Text("\"q"), Null()});
    expected += "\"\"\"q\"\t\r\n";
    const Outcome run = save(QW_SAVE_CLIPBOARD, "unused.txt", QW_SAVE_FLAG_HEADER_ROW, kNameAmount, rows);
    EXPECT_EQ(run.ended, 1);
    EXPECT_EQ(run.bytes, "");  // no file
    EXPECT_EQ(clipboard_text(), expected);
}

TEST_F(Clipboard, AnEmptyTableEmptiesIt)
{
    // Without a text there beforehand, "(none)" could be true before the save and would prove
    // nothing. With no rows and no header row the old text must go, not stay.
    set_clipboard("before");
    const Outcome run = save(QW_SAVE_CLIPBOARD, "unused.txt", 0, kNameAmount, {});
    EXPECT_EQ(run.ended, 1);
    EXPECT_EQ(clipboard_text(), "(none)");
}

// Holds the clipboard open from a window of another thread until released.
struct Holder {
    // Both events are manual-reset and start unset. They are initialised before the constructor's
    // body starts the thread, which uses them at once.
    HANDLE opened = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE thread = nullptr;
    static DWORD WINAPI Hold(void* self)
    {
        auto* h = static_cast<Holder*>(self);
        // The window is made on this thread because the thread that opens the clipboard must close
        // it, and only the thread that made a window can destroy it.
        HWND window = CreateWindowA("STATIC", "holder", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        OpenClipboard(window);
        SetEvent(h->opened);
        WaitForSingleObject(h->release, INFINITE);
        CloseClipboard();
        DestroyWindow(window);
        return 0;
    }
    Holder()
    {
        thread = CreateThread(nullptr, 0, Hold, this, 0, nullptr);
        // The constructor returns only after the thread has tried to open the clipboard, so the
        // save in the test cannot get there first; the bound keeps a stuck thread from hanging the
        // test.
        WaitForSingleObject(opened, 10000);
    }
    ~Holder()
    {
        // The order matters: the thread is let go, then awaited, and only then are the handles
        // closed, since it may still be waiting on the release event.
        SetEvent(release);
        WaitForSingleObject(thread, 10000);
        CloseHandle(thread);
        CloseHandle(opened);
        CloseHandle(release);
    }
};

TEST_F(Clipboard, EndAnswersZeroWhenAnotherWindowHoldsIt)
{
    set_clipboard("kept");
    {
        // The inner block ends the holder before the clipboard is read again; while it was held,
        // clipboard_text() would answer "(not opened)". The old text must survive, so a save that
        // cannot open the clipboard has to leave it untouched.
        Holder holder;
        const Outcome run = save(QW_SAVE_CLIPBOARD, "unused.txt", 0, kNameAmount, {{Text("x"), Number(1)}});
        EXPECT_EQ(run.ended, 0);
    }
    EXPECT_EQ(clipboard_text(), "kept");
}

}  // namespace
