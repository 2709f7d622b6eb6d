/* SaveAs files left for readers that share no code with the writers (tests/grid_export/
 * read_exports.py, run on the build machine after this test): workbooks of types 1 and 15 holding
 * texts beyond ASCII, the SQL script of a grid without a database and the database that the script
 * of a grid connected for the save makes through our ODBC driver, SYLK and DIF of texts with
 * line breaks, tabs, quotes and semicolons. They go to bin/export_out_<ANSI code page>, as the
 * program also runs under a double-byte code page. */
#include <gtest/gtest.h>
#include <windows.h>
#include <objbase.h>

#include <string>

#include "database/dbi/dbi.h"
#include "database/saveas/hooks.h"
#include "dlls/qwrfeng/wiring.h"
#include "grid/data/data.h"
#include "grid/export/export.h"
#include "tests/support/file_bytes.h"

namespace {

const bool kWiring = (qw::qwrfeng::install_wiring(), true);

class ReaderFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        CoInitialize(nullptr);
        // qwcore's wiring initialises OLE for the workbook writers; this program links no qwcore.
        SAVEAS_HOOKS rows{};
        rows.ole_init_thread = [] { CoInitialize(nullptr); };
        previous_ = saveas_exchange_hooks(rows);
        folder_ = "export_out_" + std::to_string(GetACP());
        CreateDirectoryA(folder_.c_str(), nullptr);
    }
    void TearDown() override
    {
        rfFree(grid_);
        saveas_exchange_hooks(previous_);
        CoUninitialize();
    }
    RF_INSTANCE* Use(const char* table, const char* data)
    {
        char error[RF_COMPILE_ERROR_SIZE] = {};
        const std::string syntax =
            std::string("release 9;\nrowframe(units=1)\ndetail(height=20)\ntable(") + table + ")\n" + data + "\n";
        grid_ = rfCompile(syntax.c_str(), error, nullptr, 0);
        EXPECT_TRUE(grid_) << error;
        if (grid_) {
            rfSetupInstance(grid_);
            grid_->view_flags2 |= RF_VIEW2_NO_DIALOGS;
        }
        return grid_;
    }
    std::string Out(const char* file) const { return folder_ + "\\" + file; }
    RF_INSTANCE* grid_ = nullptr;
    std::string folder_;
    SAVEAS_HOOKS previous_{};
};

// The reader takes the workbook's own code page: "Caf\xE9 M\xFCller" under 1252, the Japanese
// for "Japan" (two double-byte characters) under 932.
TEST_F(ReaderFiles, WorkbooksInTheAnsiCodePage)
{
    ASSERT_TRUE(Use("column=(type=char(30) name=t) column=(type=long name=n)", "data(\"x\" 1)"));
    const char* text = GetACP() == 932 ? "\x93\xfa\x96\x7b text" : "Caf\xE9 M\xFCller";
    ASSERT_EQ(rfSetItemStringWorker(grid_, 1, 1, text), RF_OK);
    EXPECT_EQ(rfOpSaveAs(grid_, 1, Out("book1.xls").c_str()), 1);
    EXPECT_EQ(rfOpSaveAs(grid_, 15, Out("book15.xls").c_str()), 1);
}

// A text longer than a label holds: the label keeps the whole characters that fit in its 255 bytes
// (127 of the 200 double-byte characters under 932, 255 of the 300 accented letters under 1252).
TEST_F(ReaderFiles, WorkbooksCutALongTextOnAWholeCharacter)
{
    ASSERT_TRUE(Use("column=(type=char(500) name=t) column=(type=long name=n)", "data(\"x\" 1)"));
    std::string text;
    if (GetACP() == 932)
        for (int i = 0; i < 200; ++i)
            text += "\x93\xfa";
    else
        text.assign(300, '\xE9');
    ASSERT_EQ(rfSetItemStringWorker(grid_, 1, 1, text.c_str()), RF_OK);
    EXPECT_EQ(rfOpSaveAs(grid_, 1, Out("long1.xls").c_str()), 1);
    EXPECT_EQ(rfOpSaveAs(grid_, 15, Out("long15.xls").c_str()), 1);
}

// Numbers at the ends of the double range in the engine's tab-separated text: the largest, written
// with 15 digits, would read back as an infinity.
TEST_F(ReaderFiles, TextKeepsTheEndsOfTheDoubleRange)
{
    ASSERT_TRUE(Use("column=(type=number name=n) column=(type=char(10) name=t)",
                    "data(0 \"max\" 0 \"-max\" 0 \"least\")"));
    const double values[] = {1.7976931348623157e308, -1.7976931348623157e308, 4.9406564584124654e-324};
    for (long row = 1; row <= 3; ++row)
        ASSERT_EQ(rfSetItemDoubleWorker(grid_, row, 1, &values[row - 1]), RF_OK);
    EXPECT_EQ(rfOpSaveAs(grid_, 2, Out("range.txt").c_str()), 3);
}

// One row of a grid without a database: its dates and times become literals the SQL shell reads.
TEST_F(ReaderFiles, SqlScriptWithoutAConnection)
{
    ASSERT_TRUE(Use("column=(type=char(10) name=c) column=(type=date name=d) column=(type=datetime name=dt) "
                    "column=(type=time name=tm)",
                    "data(\"x\" 2000-01-04 2001-02-03 05:11:47 05:11:47)"));
    EXPECT_EQ(rfOpSaveAs(grid_, 10, Out("r.sql").c_str()), 1);
}

int g_boxes = 0;
int QWAPI countBox(const char*, const char*, unsigned)
{
    ++g_boxes;
    return IDOK;
}

// A grid whose rows come from a database, with its own settings for a SQLite database through
// our ODBC driver and no connection: the save connects for the call, takes the driver's date
// literals (a date-time with its microseconds, which the fixed texts leave out) and disconnects.
// The script then runs statement by statement into a fresh database through the same driver,
// which the reader opens with the build machine's SQLite (sqlconn.db). Settings that cannot
// connect write the fixed texts and report the failure as a retrieve does, without a box.
TEST_F(ReaderFiles, SqlScriptThroughTheGridsOwnConnection)
{
    if (GetACP() == 932)
        GTEST_SKIP() << "the database readers run once, under 1252";
    const char* table = "column=(type=char(10) name=c dbname=\"c\") column=(type=date name=d dbname=\"d\") "
                        "column=(type=datetime name=dt dbname=\"dt\") column=(type=time name=tm dbname=\"tm\") "
                        "retrieve=\"SELECT c, d, dt, tm FROM r\"";
    const std::string syntax = std::string(
                                   "release 9;\nrowframe(units=1 nouserprompt=yes)\ndetail(height=20)\ntable(") +
                               table + ")\ndata(\"x\" 2000-01-04 2001-02-03 05:11:47 05:11:47 \"y\" 1999-12-31 " +
                               "1999-12-31 23:59:58 00:00:01)\n";
    char error[RF_COMPILE_ERROR_SIZE] = {};
    grid_ = rfCompile(syntax.c_str(), error, nullptr, 0);
    ASSERT_TRUE(grid_) << error;
    rfSetupInstance(grid_);
    char folder[MAX_PATH];
    ASSERT_NE(GetFullPathNameA(folder_.c_str(), MAX_PATH, folder, nullptr), 0u);
    auto settings = [&](const std::string& connect) {
        const char* values[] = {"ODBC", "", "", "", "", "", "", nullptr};
        const std::string parm = "ConnectString='" + connect + "'";
        values[7] = parm.c_str();
        for (int i = 0; i < 8; ++i)
            ASSERT_EQ(rfSetDBSettingWorker(grid_, i, values[i]), 0);
    };
    g_boxes = 0;
    const OS_MESSAGEBOX_HOOK saved = osSetMessageBoxHook(countBox);
    const RF_DEFINITION* def = grid_->definition;
    const std::string script = Out("sqlconn.sql");
    settings(std::string("DRIVER=SQLite3;Database=") + folder + "\\source.db;Timeout=2000");
    EXPECT_EQ(rfOpSaveAs(grid_, 10, script.c_str()), 2);
    EXPECT_TRUE(!def->app_session && !def->own_session && !def->session_in_use && !def->cursor_session)
        << "the connection of the call is closed";
    const std::string text = qwt::file_bytes(script);
    EXPECT_NE(text.find("'2001-02-03 05:11:47.000000'"), std::string::npos) << text;

    settings("DRIVER=No Such Driver;Database=x");
    const std::string fixed = Out("sqlfixed.sql");
    EXPECT_EQ(rfOpSaveAs(grid_, 10, fixed.c_str()), 2);
    EXPECT_NE(qwt::file_bytes(fixed).find("'2001-02-03 05:11:47',"), std::string::npos) << qwt::file_bytes(fixed);
    EXPECT_NE(def->db_error_code, 0);
    EXPECT_TRUE(def->db_error_text && *def->db_error_text) << "the refused connection is the grid's last error";
    EXPECT_EQ(g_boxes, 0) << "no box for a grid that prompts nobody";
    EXPECT_TRUE(!def->app_session && !def->own_session && !def->session_in_use);
    osSetMessageBoxHook(saved);

    const std::string database = std::string(folder) + "\\sqlconn.db";
    DeleteFileA(database.c_str());
    qwstg_context* stg = qwstg_begin(0);
    DBI_SESSION* s = nullptr;
    DBI_LogIn(stg, "ODBC", "", nullptr, nullptr,
              ("ConnectString='DRIVER=SQLite3;Database=" + database + ";Timeout=2000'").c_str(), 0, &s);
    ASSERT_TRUE(s && s->status == 0) << (s ? s->message : "no session");
    DBI_Connect(s, "", "", "", "");
    ASSERT_EQ(s->status, 0) << s->message;
    size_t start = 0, end;
    int run = 0;
    while ((end = text.find(";\r\n", start)) != std::string::npos) {
        const std::string statement = text.substr(start, end - start);
        DBI_Step(s, statement.c_str());
        EXPECT_EQ(s->status, 0) << statement << ": " << s->message;
        start = end + 3;
        ++run;
    }
    EXPECT_EQ(run, 3) << "the table and two rows: " << text;
    DBI_Commit(s);
    DBI_Disconnect(s);
    qwstg_end(stg);
}

// Texts with a line break and a tab, with a quote and a semicolon, a long text of many lines,
// each beside a number that must stay in the next column.
TEST_F(ReaderFiles, SylkAndDifKeepEachTextInItsCell)
{
    ASSERT_TRUE(Use("column=(type=char(50000) name=a) column=(type=char(10) name=b) column=(type=long name=n)",
                    "data(\"\" \"\" 7 \"\" \"end\" 8)"));
    ASSERT_EQ(rfSetItemStringWorker(grid_, 1, 1, "line1\r\nline2\ttabbed"), RF_OK);
    ASSERT_EQ(rfSetItemStringWorker(grid_, 1, 2, "a;b\"c"), RF_OK);
    std::string lines;
    for (int i = 0; i < 400; ++i)
        lines += std::string(99, 'x') + (i % 2 ? "\r\n" : "\n");
    ASSERT_EQ(rfSetItemStringWorker(grid_, 2, 1, lines.c_str()), RF_OK);
    EXPECT_EQ(rfOpSaveAs(grid_, 4, Out("lines.slk").c_str()), 2);
    EXPECT_EQ(rfOpSaveAs(grid_, 7, Out("lines.dif").c_str()), 2);
}

}  // namespace
