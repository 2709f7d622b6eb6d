// The SQL script of a table whose cells hold hostile texts, run statement by statement through our
// ODBC driver on SQLite: it recreates the table with the same values and touches nothing else. The
// database is left in bin/saveas_out/script.db, which the independent readers open with the build
// machine's own SQLite (tests/database_saveas/read_files.py).
#include "tests/database_saveas/saveas_fixture.h"

#include "database/dbi/dbi.h"

using namespace saveas_test;

namespace {

using SqlScript = SaveAs;

// The statements of a script: a CREATE TABLE, then one INSERT a row, each ending with ";".
std::vector<std::string> statements(const std::string& script)
{
    std::vector<std::string> out;
    const std::string next = "\r\nINSERT INTO ";
    size_t start = 0;
    while (start < script.size()) {
        size_t end = script.find(next, start);
        std::string one = script.substr(start, end == std::string::npos ? std::string::npos : end - start);
        while (!one.empty() && (one.back() == '\n' || one.back() == '\r' || one.back() == ';'))
            one.pop_back();
        out.push_back(one);
        if (end == std::string::npos)
            break;
        start = end + 2;
    }
    return out;
}

TEST_F(SqlScript, HostileTextsRecreateTheirTableAndTouchNothingElse)
{
    CreateDirectoryA("saveas_out", nullptr);
    char folder[MAX_PATH];
    ASSERT_NE(GetFullPathNameA("saveas_out", MAX_PATH, folder, nullptr), 0u);
    const std::string script_file = std::string(folder) + "\\t.sql";
    const std::string database = std::string(folder) + "\\script.db";
    DeleteFileA(script_file.c_str());
    DeleteFileA(database.c_str());

    // The table t (from the file's name), with a column whose name is no plain identifier.
    FileType* writer = CreateFileType(QW_SAVE_SQL);
    ASSERT_NE(writer, nullptr);
    osSaveContext* record = writer->ops->begin(writer, context_, nullptr, script_file.c_str(), 4, 2, 0);
    ASSERT_NE(record, nullptr);
    writer->ops->header(writer, record, "name", 40, QW_SAVE_CHAR);
    writer->ops->header(writer, record, "order date", 40, QW_SAVE_CHAR);
    const char* cells[][2] = {{"O'Neil", "\"; DROP TABLE keep; --"},
                              {"a\\b'", "'); DELETE FROM keep; --"},
                              {"plain", "x"},
                              {"';", "\"t\""}};
    for (const auto& row : cells)
        for (const char* cell : row)
            ASSERT_EQ(writer->ops->cell(writer, record, cell), 1);
    ASSERT_EQ(writer->ops->end(writer, record), 1);
    QwHeap_free(writer);
    const std::vector<std::string> run = statements(read(script_file));
    ASSERT_EQ(run.size(), 5u) << read(script_file);

    DBI_SESSION* s = nullptr;
    const std::string dbparm = "ConnectString='DRIVER=SQLite3;Database=" + database + ";Timeout=2000'";
    DBI_LogIn(context_, "ODBC", "", nullptr, nullptr, dbparm.c_str(), 0, &s);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->status, 0) << s->message;
    DBI_Connect(s, "", "", "", "");
    ASSERT_EQ(s->status, 0) << s->message;
    DBI_Step(s, "CREATE TABLE keep (k integer)");
    DBI_Step(s, "INSERT INTO keep VALUES (1)");
    for (const std::string& statement : run) {
        DBI_Step(s, statement.c_str());
        EXPECT_EQ(s->status, 0) << statement << ": " << s->message;
    }
    DBI_Commit(s);
    DBI_Disconnect(s);
}

}  // namespace
