// Graph data imported from texts, CSV, dBase and XML files, strings and the clipboard (records of
// series, category and value; the values' types detected on an empty graph; ranges of rows and
// columns; the errors), saved as a table through the save-as writers (exact bytes), and the
// scripts' import and save functions.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "foundation/storage.h"
#include "graph/graph.h"
#include "grid/data/data.h"

namespace {

class GraphImport : public ::testing::Test {
protected:
    void SetUp() override
    {
        storage = qwstg_begin(0);
        ASSERT_NE(storage, nullptr);
        fresh();
    }
    void TearDown() override
    {
        BGR_DestroyGraph(graph);
        for (const std::string& f : files)
            DeleteFileA(f.c_str());
        qwstg_end(storage);
    }
    void fresh()
    {
        if (graph)
            BGR_DestroyGraph(graph);
        graph = BGR_CreateGraph(nullptr, storage, nullptr, 50, 100);
        ASSERT_NE(graph, nullptr);
    }
    long importString(const char* text, uint16_t kind = 0x0102, long first_row = 1, long last_row = -1,
                      int16_t first_column = -1)
    {
        RF_IMPORT_REQUEST r = {text, kind, first_row, last_row, first_column, -1, -1};
        return BGR_Import(graph, &r);
    }
    long importFile(const std::string& name, uint16_t kind)
    {
        RF_IMPORT_REQUEST r = {name.c_str(), kind, 1, -1, -1, -1, -1};
        return BGR_Import(graph, &r);
    }
    std::string file(const char* name, const std::string& bytes)
    {
        char folder[MAX_PATH];
        GetTempPathA(sizeof folder, folder);
        files.push_back(std::string(folder) + name);
        std::ofstream(files.back(), std::ios::binary) << bytes;
        return files.back();
    }
    static std::string read(const std::string& name)
    {
        std::ifstream in(name, std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        return all.str();
    }
    std::string category(long n)
    {
        const char* text = BGR_GetCategoryLabel(graph, n);
        return text ? text : "<null>";
    }

    qwstg_context* storage = nullptr;
    void* graph = nullptr;
    std::vector<std::string> files;
};

TEST_F(GraphImport, RecordsOfSeriesCategoryAndValueFromAString)
{
    EXPECT_EQ(importString("North\tQ1\t10\r\nNorth\tQ2\t20\r\n\r\nSouth\tQ1\t5\r\n"), 3) << "the empty line is no record";
    ASSERT_EQ(BGR_GetSeriesCount(graph), 2);
    EXPECT_STREQ(BGR_GetSeriesName(graph, 1), "North");
    EXPECT_EQ(BGR_GetItemCount(graph, 1), 2);
    EXPECT_DOUBLE_EQ(BGR_GetItemNumber(graph, 1, 2, 1), 20.0);
    EXPECT_STREQ(BGR_GetItemString(graph, 2, 1, 0), "Q1");
    EXPECT_EQ(BGR_GetCategoryCount(graph), 2);

    // rows 2 and 3 only, from the second column on; an end-of-file marker ends the import
    fresh();
    EXPECT_EQ(importString("x\tA\tQ1\t1\nx\tB\tQ2\t2\nx\tC\tQ3\t3\nx\tD\tQ4\t4\n", 0x0102, 2, 3, 2), 2);
    EXPECT_STREQ(BGR_GetSeriesName(graph, 1), "B");
    EXPECT_STREQ(BGR_GetSeriesName(graph, 2), "C");
    fresh();
    EXPECT_EQ(importString("a\tQ1\t1\n\x1A\n"), 1);
}

TEST_F(GraphImport, TheFirstDataSetTheAxesTypes)
{
    struct Case {
        const char* text;
        const char* category;  // the point's category as its label shows it
        double value;
    };
    const Case cases[] = {{"s\t2004-03-01\t1.5", "2004-03-01", 1.5},
                          {"s\t12:30\t1", "12:30:00", 1},
                          {"s\t12\t1", "12", 1},
                          {"s\tQ1\t1", "Q1", 1}};
    for (const Case& c : cases) {
        fresh();
        ASSERT_EQ(importString(c.text), 1) << c.text;
        EXPECT_STREQ(BGR_GetItemString(graph, 1, 1, 0), c.category) << c.text;
        EXPECT_DOUBLE_EQ(BGR_GetItemNumber(graph, 1, 1, 1), c.value) << c.text;
    }
    fresh();
    ASSERT_EQ(importString("s\t12:30\t1"), 1);
    PSH_TIME t{};
    ASSERT_EQ(BGR_GetItemDateTime(graph, 1, 1, 0, &t), 0);
    EXPECT_EQ(t.hour, 12);
    EXPECT_EQ(t.year, PSH_TIME_NO_DATE) << "a time";
    // once the category axis holds times, a text category is refused
    EXPECT_EQ(importString("s\tQ1\t2"), -2);
    EXPECT_EQ(BGR_GetItemCount(graph, 1), 1);

    // a pie takes only numbers: a text value fails at the first record
    fresh();
    BGR_SetGraphType(graph, 12);
    EXPECT_EQ(importString("s\tQ1\tmany\ns\tQ2\t3"), -2);
    EXPECT_EQ(BGR_GetItemCount(graph, 1), 0);
}

TEST_F(GraphImport, FilesByFormatAndByExtension)
{
    // a CSV file named in capitals, its format from the extension; a quoted field with a comma
    const std::string csv = file("graph import.CSV", "\"A, Inc.\",Q1,3\r\n\"A, Inc.\",Q2,4\r\n");
    EXPECT_EQ(importFile(csv, 0x0004), 2);
    EXPECT_STREQ(BGR_GetSeriesName(graph, 1), "A, Inc.");

    // XML: one element per record, one per field
    fresh();
    const std::string xml = file("graph import.xml",
                                 "<?xml version=\"1.0\"?>\n<rows>\n <row><s>N &amp; S</s><c>Q1</c><v>7</v></row>\n"
                                 " <row><s>N &amp; S</s><c>Q2</c><v>8</v></row>\n</rows>\n");
    EXPECT_EQ(importFile(xml, 0x0004), 2);
    EXPECT_STREQ(BGR_GetSeriesName(graph, 1), "N & S");
    EXPECT_DOUBLE_EQ(BGR_GetItemNumber(graph, 1, 2, 1), 8.0);

    // dBase III: fields C(6), D(8), N(5); the second record is deleted
    fresh();
    std::string dbf(32, '\0');
    dbf[0] = 3;
    dbf[4] = 3;                              // three records
    dbf[8] = static_cast<char>(32 + 3 * 32 + 1);  // header size 129
    dbf[10] = 1 + 6 + 8 + 5;                  // record size 20
    auto descriptor = [](const char* name, char type, int length) {
        std::string d(32, '\0');
        d.replace(0, std::strlen(name), name);
        d[11] = type;
        d[16] = static_cast<char>(length);
        return d;
    };
    dbf += descriptor("SERIES", 'C', 6) + descriptor("DAY", 'D', 8) + descriptor("AMOUNT", 'N', 5) + "\r";
    dbf += " East  20040301  2.5";
    dbf += "*West  20040302  9.0";
    dbf += " East  20040303 11.0";
    EXPECT_EQ(importFile(file("graph import.dbf", dbf), 0x0208), 2);
    EXPECT_EQ(BGR_GetSeriesCount(graph), 1);
    PSH_TIME day{};
    ASSERT_EQ(BGR_GetItemDateTime(graph, 1, 2, 0, &day), 0);
    EXPECT_EQ(day.day, 3);
    EXPECT_DOUBLE_EQ(BGR_GetItemNumber(graph, 1, 2, 1), 11.0);

    // the errors: another extension, an unsupported import type, no file, damaged files
    fresh();
    EXPECT_EQ(importFile(file("graph import.dat", "a\tb\t1\n"), 0x0004), -8);
    EXPECT_EQ(importString("a\tb\t1", 0x0080), -3);
    EXPECT_EQ(importFile("Z:\\no such folder\\none.txt", 0x0108), -5);
    EXPECT_EQ(importFile(file("graph broken.xml", "<rows><row><s>a</s>"), 0x0408), -5);
    EXPECT_EQ(importFile(file("graph short.dbf", dbf.substr(0, 140)), 0x0208), -5) << "records past the end";
    EXPECT_EQ(BGR_GetSeriesCount(graph), 0);
}

TEST_F(GraphImport, DataSavedAsATableOfSeriesCategoryAndValue)
{
    // two series over three categories, one point null: five rows
    ASSERT_EQ(importString("North\tQ1\t10\nNorth\tQ2\t20.5\nNorth\tQ3\t30\nSouth\tQ1\t1\nSouth\tQ2\t2\nSouth\tQ3\t3\n"),
              6);
    BGR_SetItemNull(graph, 2, 2);
    BGR_SetAxisLabel(graph, 0, "region");
    BGR_SetAxisLabel(graph, 1, "quarter");
    BGR_SetAxisLabel(graph, 2, "amount");
    const std::string out = file("graph save.csv", "");
    EXPECT_GE(BGR_SaveAs(graph, out.c_str(), 3, -1), 0);
    EXPECT_EQ(read(out), "region,quarter,amount\r\nNorth,Q1,10\r\nNorth,Q2,20.5\r\nNorth,Q3,30\r\nSouth,Q1,1\r\n"
                         "South,Q3,3\r\n");

    // the clipboard needs no name (no dialog); its text is tab-separated
    EXPECT_GE(BGR_SaveAs(graph, "", 15, 0), 0);
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE text = GetClipboardData(CF_TEXT);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(GlobalLock(text))).substr(0, 17), "North\tQ1\t10\r\nNort");
    GlobalUnlock(text);
    CloseClipboard();
    // and what is on the clipboard imports back
    fresh();
    RF_IMPORT_REQUEST r = {nullptr, 0x0101, 1, -1, -1, -1, -1};
    EXPECT_EQ(BGR_Import(graph, &r), 5);

    // a date category axis writes dates, not texts
    fresh();
    ASSERT_EQ(importString("s\t2004-03-01\t1\n"), 1);
    EXPECT_GE(BGR_SaveAs(graph, out.c_str(), 3, 0), 0);
    EXPECT_EQ(read(out), "s,3/1/2004,1\r\n");
}

}  // namespace
