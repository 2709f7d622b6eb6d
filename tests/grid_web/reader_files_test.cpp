// Files of the grid's page, XML and XSL-FO exports left in bin/web_out for readers that share no
// code with the writers (tests/grid_web/read_exports.py: Python's html.parser and XML parser, run
// on the build machine after this test): items whose stored texts look like markup, and a compute
// that must give each row its own value in every export.
#include "grid/data/data.h"
#include "grid/export/export.h"
#include "tests/support/grid_host.h"
#include "tests/support/syntax_quoted.h"

#include <gtest/gtest.h>
#include <objbase.h>

#include <string>

namespace {

class WebReaderFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        CoInitialize(nullptr);
        CreateDirectoryA("web_out", nullptr);
    }
    void TearDown() override
    {
        if (grid_)
            rfFree(grid_);
        CoUninitialize();
    }
    RF_INSTANCE* Use(const std::string& syntax)
    {
        grid_ = qwt::CompileGrid(syntax.c_str());
        if (grid_)
            rfSetupInstance(grid_);
        return grid_;
    }
    static std::string Out(const char* file) { return std::string("web_out\\") + file; }
    RF_INSTANCE* grid_ = nullptr;
};

// Stored texts that look like markup or entities, under a heading text object whose doubled
// ampersand is the text objects' own rule (one ampersand shown).
TEST_F(WebReaderFiles, ItemsKeepTheirStoredText)
{
    const std::string syntax =
        "release 9;\nrowframe(units=1 color=16777215)\nheader(height=20)\nsummary(height=0)\nfooter(height=0)\n"
        "detail(height=20)\ntable(column=(type=char(20) name=t))\n"
        "text(band=header text=\"Save && Exit\" name=t_t x=\"0\" y=\"0\" width=\"100\" height=\"16\")\n"
        "column(band=detail id=1 name=t x=\"0\" y=\"0\" width=\"100\" height=\"16\")\n"
        "data(" +
        qwt::syntax_quoted("&amp; a") + " " + qwt::syntax_quoted("&nbsp;x") + " " +
        qwt::syntax_quoted("<b>&amp; x</b>") + " " + qwt::syntax_quoted("a & b") + " " +
        qwt::syntax_quoted("\"q\"") + ")\n";
    ASSERT_NE(Use(syntax), nullptr);
    ASSERT_EQ(rfBufferRowCount(grid_->definition, RF_PRIMARY), 5);
    EXPECT_EQ(rfOpSaveAs(grid_, 14, Out("items14.html").c_str()), 5);
    EXPECT_EQ(rfOpSaveAs(grid_, 16, Out("items16.html").c_str()), 5);
    EXPECT_EQ(rfOpSaveAs(grid_, 18, Out("items.fo").c_str()), 5);
}

// A compute of the detail over three rows: 2, 4 and 6 in the XML of a template, the page and the
// XSL-FO document.
TEST_F(WebReaderFiles, AComputeGivesEachRowItsValue)
{
    const std::string xml = "<?xml version=\"1.0\"?><rows><row __qwband=\"detail\"><twice>twice</twice></row></rows>";
    const std::string syntax =
        "release 9;\nrowframe(units=1 color=16777215)\nheader(height=0)\nsummary(height=0)\nfooter(height=0)\n"
        "detail(height=20)\ntable(column=(type=long name=id))\n"
        "column(band=detail id=1 name=id x=\"0\" y=\"0\" width=\"50\" height=\"16\")\n"
        "compute(band=detail expression=\"id * 2\" name=twice x=\"60\" y=\"0\" width=\"50\" height=\"16\")\n"
        "export.xml(useTemplate=\"t1\" template=(name=\"t1\" xml=" +
        qwt::syntax_quoted(xml) + "))\ndata(1 2 3)\n";
    ASSERT_NE(Use(syntax), nullptr);
    ASSERT_EQ(rfBufferRowCount(grid_->definition, RF_PRIMARY), 3);
    EXPECT_EQ(rfOpSaveAs(grid_, 17, Out("compute.xml").c_str()), 1) << "the XML save answers 1";
    EXPECT_EQ(rfOpSaveAs(grid_, 14, Out("compute.html").c_str()), 3);
    EXPECT_EQ(rfOpSaveAs(grid_, 18, Out("compute.fo").c_str()), 3);
}

}  // namespace
