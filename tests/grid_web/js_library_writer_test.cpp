// rfGenJSFile: the groups of the client library written into a script file by the options, the
// file's line ends, and its refusals.
#include "grid/web/web.h"
#include "tests/support/file_bytes.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

std::string write_file(const RF_JS_FILE_OPTIONS& options, long* result)
{
    char dir[MAX_PATH], path[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    GetTempFileNameA(dir, "rfj", 0, path);
    *result = rfGenJSFile(path, &options);
    std::string written = qwt::file_bytes(path);
    DeleteFileA(path);
    return written;
}

TEST(JsLibraryWriter, GroupsByOptions)
{
    long result = -1;
    const std::string header = write_file({0, 0, 0, 0, 1, 0, 0}, &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(header.rfind("\r\n// Client library of the grid's web pages", 0), 0u) << header;
    EXPECT_EQ(write_file({2, 2, 2, 2, 1, 0, 0}, &result), header);  // only exactly 1 counts

    const std::string common = write_file({1, 0, 0, 1, 1, 0, 0}, &result);
    EXPECT_EQ(common.rfind(header, 0), 0u);
    for (const char* part : {"function HTRF_RowframeClass(", "function RF_IsNumber(", "function RF_InByFunc(",
                             "function RF_In(", "function RF_WordCap(", "function RF_Mid("})
        EXPECT_NE(common.find(part), std::string::npos) << part;
    EXPECT_EQ(common.find("RF_LogTen"), std::string::npos);
    EXPECT_EQ(common.find("function RF_Fact("), std::string::npos);
    EXPECT_EQ(common.find("\r\r\n"), std::string::npos);
    for (const char* directive : {"#if", "#eif", "#endif", "#s ", "#es"})
        EXPECT_EQ(common.find(directive), std::string::npos) << directive;

    // The date group brings the date classes that the script literals of date columns construct.
    const std::string dates = write_file({0, 1, 0, 0, 1, 0, 0}, &result);
    for (const char* part : {"function RF_DateClass(", "function RF_DatetimeClass(", "function RF_TimeClass(",
                             "function RF_DateParse(", "function RF_RelativeDate(", "function RF_DayName("})
        EXPECT_NE(dates.find(part), std::string::npos) << part;
    EXPECT_NE(dates.find("\\s*$/"), std::string::npos);  // "$$" in the template is one dollar sign
}

TEST(JsLibraryWriter, Refusals)
{
    const RF_JS_FILE_OPTIONS options = {1, 0, 0, 0, 1, 0, 0};
    EXPECT_EQ(rfGenJSFile(nullptr, &options), static_cast<long>(0x80004005u));
    EXPECT_EQ(rfGenJSFile("", &options), static_cast<long>(0x80004005u));
    EXPECT_EQ(rfGenJSFile("Z:\\no\\such\\folder\\rf.js", &options), static_cast<long>(0x80000000u));
}

}  // namespace
