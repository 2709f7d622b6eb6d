// rfGenJSFile: writes the client library (or groups of it) from the client script template into a
// script file that pages load instead of carrying the library inline. The expansion already ends
// every line with CR LF, so the file is written as binary: its lines end with one CR LF.
#include "grid/web/web.h"

#include <stdio.h>

namespace qw::grid::web {

namespace {

constexpr long kFailed = static_cast<long>(0x80004005u);
constexpr long kCannotOpen = static_cast<long>(0x80000000u);

// A grid without web or table settings: the default object name, no browser, the HTML 3.2 writer.
constexpr char kPlainGrid[] = "release 9;\ndetail(height=20)\ntable(column=(type=long name=n))\n";

const char* const kCommon[] = {
    "CommonClass", "RF_ShowCodeTableDisplayValue", "RF_Between", "RF_BetweenByFunc", "RF_In", "RF_InByFunc"};
const char* const kDates[] = {"DatetimeManagement", "RF_FormatDate",     "RF_DaysAfter",    "RF_SecondsAfter",
                              "RF_DatetimeToDate",  "RF_DatetimeToTime", "RF_RelativeDate", "RF_RelativeTime",
                              "RF_DatetimeCompare", "RF_DateCompare",    "RF_TimeCompare",  "RF_DayNumber",
                              "RF_DayName"};
const char* const kNumbers[] = {"NumberManagement", "RF_FormatNumber", "RF_Fact", "RF_Sign", "RF_Truncate"};
const char* const kStrings[] = {"StringManagement", "RF_FormatString", "RF_LeftTrim", "RF_RightTrim",
                                "RF_ConvertLike",   "RF_Fill",         "RF_Mid",      "RF_Replace",
                                "RF_Right",         "RF_Space",        "RF_WordCap"};

struct GridHolder {
    RF_INSTANCE* grid;
    ~GridHolder()
    {
        if (grid)
            rfFree(grid);
    }
};

long write_library(const char* fileName, const RF_JS_FILE_OPTIONS* options)
{
    if (!fileName || !*fileName || !options)
        return kFailed;
    FILE* file = fopen(fileName, "wb");
    if (!file)
        return kCannotOpen;
    const char* text = rfHtmlClientTemplate();
    char error[RF_COMPILE_ERROR_SIZE] = {};
    GridHolder plain{text ? rfCompile(kPlainGrid, error, nullptr, 0) : nullptr};
    if (!text || !plain.grid) {
        fclose(file);
        return kFailed;
    }
    {
        CrfHTMLGenContext context(plain.grid);
        CrfHTMLTemplateArgs args(&context);
        context.inputForm = 1;
        context.clientEvents = options->clientEvents;
        context.clientScriptable = options->clientScriptable;
        context.javaScript40 = options->javaScript40;
        auto write = [&](const char* section) {
            RF_HTML_BUFFER out = {};
            if (context.tagWriter)
                context.tagWriter->ExpandSection(text, section, &args, &out);
            if (out.text)
                fwrite(out.text, 1, out.length, file);
            rfHtmlBufFree(&out);
        };
        auto group = [&](long wanted, const auto& sections) {
            if (wanted == 1)
                for (const char* section : sections)
                    write(section);
        };
        write("CommonClassHeader");
        group(options->common, kCommon);
        group(options->dates, kDates);
        group(options->numbers, kNumbers);
        group(options->strings, kStrings);
    }
    fclose(file);
    return 0;
}

}  // namespace

}  // namespace qw::grid::web

long QWAPI rfGenJSFile(const char* fileName, const RF_JS_FILE_OPTIONS* options)
{
    try {
        return qw::grid::web::write_library(fileName, options);
    } catch (...) {
        return static_cast<long>(0x80004005u);
    }
}
