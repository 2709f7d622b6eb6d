// The client script template as the renderers expand it: every section the renderers and the
// client library ask for is there, the fragments come out with the placeholders and flags of a
// generation, and the library parts switch on the page's flags.
#include "grid/model/model.h"
#include "grid/web/web.h"
#include "tests/support/grid_host.h"

#include <gtest/gtest.h>

#include <string>

using namespace qw::grid::web;

namespace {

// One number column in the detail band. The tests below never read its data; the grid is there so
// that a generation context can be built on it.
const char kSyntax[] =
    "release 9;\ndetail(height=20)\ntable(column=(type=long name=n))\n"
    "column(band=detail id=1 name=n x=\"0\" y=\"0\" width=\"60\" height=\"16\" tabsequence=10)\n";

// Expands one section into a buffer of its own and returns the text as a string. The result of
// ExpandSection is not looked at: a section that writes nothing leaves the text null and comes
// back as "", which is what EverySectionIsThere tests for. args may be null where a section is
// wanted without values of a generation.
std::string expand(CrfHTMLTemplateArgs* args, const char* section)
{
    RF_HTML_BUFFER b = {};
    SH_TEMPLATE_EXPANDER expander;
    expander.ExpandSection(rfHtmlClientTemplate(), section, &b, args);
    // The text is copied before the buffer is freed, and a null text is replaced because a
    // std::string must not be built from a null pointer.
    std::string s = b.text ? b.text : "";
    rfHtmlBufFree(&b);
    return s;
}

TEST(ClientTemplate, EverySectionIsThere)
{
    ASSERT_NE(rfHtmlClientTemplate(), nullptr);
    // Every section of the client interface, in the template's order.
    const char* sections[] = {"ControlCreation", "ControlCompletion", "NSLayerFormCtrl", "AssignContext",
                              "RowCreation", "ColumnCreation", "InputEvents", "InputEventsEdit",
                              "InputEventsWithAcceptText", "InputEventsRadio", "InputEventsCheckbox", "TextEvents",
                              "AnchorEvents", "ImgEvents", "ButtonEvents", "ImageButtonEvents", "ComputeEvents",
                              "RegionEvents", "DependentCompute", "DependentColumn", "DefineColumnGob",
                              "ColumnClassDisplayAndDataValues", "CodeTableFunctions", "RF_ShowCodeTableDisplayValue",
                              "DefineComputeGob", "ExprFunction", "DatetimeManagement", "RF_FormatDate",
                              "NumberManagement", "RF_FormatNumber", "StringManagement", "RF_FormatString",
                              "RF_LeftTrim", "RF_RightTrim", "RF_DaysAfter", "RF_SecondsAfter", "RF_Fact", "RF_LogTen",
                              "RF_Sign", "RF_Truncate", "RF_Between", "RF_BetweenByFunc", "RF_In", "RF_InByFunc",
                              "RF_ConvertLike", "RF_Fill", "RF_Mid", "RF_Replace", "RF_Right", "RF_Space", "RF_WordCap",
                              "RF_DatetimeToDate", "RF_DatetimeToTime", "RF_RelativeDate", "RF_RelativeTime",
                              "RF_DatetimeCompare", "RF_DateCompare", "RF_TimeCompare", "RF_DayNumber", "RF_DayName",
                              "IntlDateFormats", "IntlNumberFormats", "CommonClassHeader", "CommonClass"};
    for (const char* s : sections)
        EXPECT_NE(expand(nullptr, s), "") << s;
    // RF_In never finds RF_InByFunc, and each gives its own function.
    EXPECT_NE(expand(nullptr, "RF_In").find("function RF_In("), std::string::npos);
    // The parenthesis in the searched text matters: "function RF_In" alone would also match
    // RF_InByFunc.
    EXPECT_NE(expand(nullptr, "RF_InByFunc").find("function RF_InByFunc("), std::string::npos);
}

TEST(ClientTemplate, FragmentsWithPlaceholdersAndFlags)
{
    RF_INSTANCE* grid = qwt::CompileGrid(kSyntax);
    ASSERT_NE(grid, nullptr);
    {
        // The inner block ends the life of args and ctx before rfFree releases the grid they were
        // built on.
        CrfHTMLGenContext ctx(grid);
        CrfHTMLTemplateArgs args(&ctx);
        args.Set(2, 1, "b_ok");
        args.action = "Update";
        EXPECT_EQ(
            expand(&args, "ButtonEvents"),
            "\r\n onClick=\"htmlrf.buttonPress('Update', 2, 'b_ok'); htmlrf.restoreFocus(); return false;\"");
        // args was built with the address of ctx, so the changed flag takes effect at the next
        // expansion without a new Set. Only the restoreFocus call drops out.
        ctx.inputForm = 0;
        EXPECT_EQ(expand(&args, "ButtonEvents"),
                  "\r\n onClick=\"htmlrf.buttonPress('Update', 2, 'b_ok'); return false;\"");
        // Set back because the library check further down expects the input-form parts first.
        ctx.inputForm = 1;

        args.Set(0, -1, nullptr);
        // The second number is one past the last row: 7 is written as "7 - 1", so the script
        // computes 6 and the page covers rows 5 to 6.
        args.numbers[0] = 5;
        args.numbers[1] = 7;
        args.booleans[0] = 1;
        EXPECT_EQ(expand(&args, "ControlCompletion"),
                  "\r\nhtmlrf.firstRow = 5; htmlrf.lastRow = 7 - 1; htmlrf.bSingleRow = true; "
                  "htmlrf.dataForm = document.htmlrf_dataForm; htmlrf.pageComplete();\r\n");
        // The 3 becomes the row index. The fragment stops at the open parenthesis, so the
        // constructor's arguments must be written after it.
        args.Set(3, -1, "t");
        EXPECT_EQ(expand(&args, "RowCreation"), "\r\nhtmlrf.rows[3] = new HTRF_RowClass(");

        args.Set(-1, -1, nullptr);
        args.body = "false";
        std::string creation = expand(&args, "ControlCreation");
        EXPECT_NE(
            creation.find("htmlrf = new HTRF_RowframeClass(\"htmlrf\", document.htmlrf_submitForm, "
                          "document.htmlrf_submitForm.htmlrf_action, document.htmlrf_submitForm.htmlrf_context);"),
            std::string::npos)
            << creation;
        EXPECT_EQ(creation.find("rowCount"), std::string::npos);  // only on scriptable pages

        // The library's input-form parts exist only on input-form pages.
        std::string library = expand(&args, "CommonClass");
        EXPECT_NE(library.find("function RF_IsNumber("), std::string::npos);
        ctx.inputForm = 0;
        library = expand(&args, "CommonClass");
        EXPECT_EQ(library.find("function RF_IsNumber("), std::string::npos);
        // Shows that the library was still expanded, so RF_IsNumber is not missing merely because
        // the text is empty.
        EXPECT_NE(library.find("HTRF_RowframeClass.prototype.GetFullContext"), std::string::npos);
        // Holds for the whole expanded text: a '#' in a script string or comment of the library
        // would fail here too.
        EXPECT_EQ(library.find('#'), std::string::npos);
    }
    rfFree(grid);
}

}  // namespace
