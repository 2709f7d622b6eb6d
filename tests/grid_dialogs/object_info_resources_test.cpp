/* The resources a grid object in a library needs, as a design tool lists them: its pictures (up
 * to a TAB), the drop-down and nested grid objects it names; an entry that cannot be loaded gives
 * an empty list. And the report file a tool names for a grid: the first name stays. */
#include <windows.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "dlls/qwrfeng/wiring.h"
#include "grid/authoring/authoring.h"
#include "grid/data/data.h"
#include "grid/export/export.h"
#include "objects/libfiles.h"

namespace {

// Both tests build a small grid from source text with rfCompile. The first saves it into a
// temporary library and frees the instance, so the resource names have to come from the library
// entry, read through a storage context. The second stays in memory and gives the live instance
// its report file names. The wiring call in this constant runs during static initialization,
// before gtest starts a test; the comma operator turns it into a value.
const bool kWiring = (qw::qwrfeng::install_wiring(), true);

std::vector<std::string> texts(shlist* list)
{
    std::vector<std::string> out;
    for (auto* t = static_cast<char*>(shlist_get_first(list)); t; t = static_cast<char*>(shlist_get_next(list)))
        out.push_back(t);
    return out;
}

TEST(InfoResources, APicturesAndTheGridObjectsItNames)
{
    char folder[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    // GetTempPathA ends the folder with a backslash, so the file name follows directly.
    const std::string library = std::string(folder) + "qw_info_resources.qwl";
    // A file left by an aborted run has to go first, so that the library starts empty.
    DeleteFileA(library.c_str());
    qwstg_context* stg = qwstg_begin(0);
    ASSERT_EQ(LMI_CreateLibrary(stg, library.c_str(), "grids"), 0);
    char error[RF_COMPILE_ERROR_SIZE] = {};
    RF_INSTANCE* grid = rfCompile(
        "release 9;\nrowframe(units=1)\nheader(height=40)\ndetail(height=20)\n"
        "table(column=(type=long name=id) column=(type=long name=dept))\n"
        "bitmap(band=header filename=\"logo.bmp~tif(1 = 1, 'a', 'b')\" x=\"1\" y=\"1\" width=\"20\" height=\"20\" name=p1)\n"
        "column(band=detail id=2 x=1 y=1 width=50 height=18 name=dept ddrf.name=d_dept ddrf.displaycolumn=name"
        " ddrf.datacolumn=id)\n"
        "report(band=detail dataobject=\"d_lines\" x=\"60\" y=\"1\" width=\"50\" height=\"18\" name=r1)\n",
        error, nullptr, 0);
    ASSERT_TRUE(grid) << error;
    // Saved as orders.rfo but asked for below as plain orders: the lookup takes the name without
    // its extension.
    ASSERT_EQ(rfSaveLibrary(grid, library.c_str(), "orders.rfo"), 1);
    rfFree(grid);

    shlist* names = rfInfoResourceNames(stg, nullptr, library.c_str(), "orders");
    ASSERT_TRUE(names);
    // The picture's name ends at the ~t, so the if(...) behind it is dropped; d_dept comes from
    // ddrf.name and d_lines from dataobject, both with .rfo added.
    EXPECT_EQ(texts(names), (std::vector<std::string>{"logo.bmp", "d_dept.rfo", "d_lines.rfo"}));
    shlist_deleteFree(names);

    names = rfInfoResourceNames(stg, nullptr, library.c_str(), "nosuch");
    ASSERT_TRUE(names) << "an entry that is not there gives an empty list";
    // The list itself is not null here, so the caller still has to delete it.
    EXPECT_EQ(shlist_get_count(names), 0);
    shlist_delete(names);
    qwstg_end(stg);
    DeleteFileA(library.c_str());
}

TEST(InfoResources, AReportFileNameGivesTheGridItsRecord)
{
    char error[RF_COMPILE_ERROR_SIZE] = {};
    RF_INSTANCE* grid =
        rfCompile("release 9;\nrowframe(units=1)\ndetail(height=20)\ntable(column=(type=long name=x))\n", error, nullptr, 0);
    ASSERT_TRUE(grid) << error;
    EXPECT_EQ(rfReportFileSource(grid), 0);
    rfInfoSetMTRFileName(grid, L"C:\\reports\\first.qwr");
    EXPECT_EQ(rfReportFileSource(grid), 1) << "the grid has a report file's name";
    rfInfoSetMTRFileName(grid, L"C:\\reports\\second.qwr");
    rfInfoSetMTRFileName(nullptr, L"x");
    EXPECT_EQ(rfReportFileSource(grid), 1);
    rfFree(grid);
}

} // namespace
