/* SaveAs files left for readers that share no code with the writers (tests/grid_export/
 * read_exports.py, run on the build machine after this test): workbooks of types 1 and 15 holding
 * texts beyond ASCII, the SQL script of a grid without a database, SYLK and DIF of texts with
 * line breaks, tabs, quotes and semicolons. They go to bin/export_out_<ANSI code page>, as the
 * program also runs under a double-byte code page. */
#include <gtest/gtest.h>
#include <windows.h>
#include <objbase.h>

#include <string>

#include "database/saveas/hooks.h"
#include "dlls/qwrfeng/wiring.h"
#include "grid/data/data.h"
#include "grid/export/export.h"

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

// One row of a grid without a database: its dates and times become literals the SQL shell reads.
TEST_F(ReaderFiles, SqlScriptWithoutAConnection)
{
    ASSERT_TRUE(Use("column=(type=char(10) name=c) column=(type=date name=d) column=(type=datetime name=dt) "
                    "column=(type=time name=tm)",
                    "data(\"x\" 2000-01-04 2001-02-03 05:11:47 05:11:47)"));
    EXPECT_EQ(rfOpSaveAs(grid_, 10, Out("r.sql").c_str()), 1);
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
