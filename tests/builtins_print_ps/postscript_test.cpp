// Print jobs on Wine's PostScript driver (the printer the test fixture set up), each writing its
// own file named as the port: the document's title, pages and raw data in the PostScript written,
// and the page the job computed from the driver's sizes. The host-side check then reads the
// texts of the first file back with Ghostscript.
#include <gtest/gtest.h>


#include "builtins/print/print_builtins.h"
#include "tests/builtins/builtin_call.h"
#include "windows/windowlayer.h"
#include "tests/support/file_bytes.h"

namespace qwt {
namespace {

constexpr char kPrinter[] = "QwTest PostScript";

class PostScript : public BuiltinTest {
protected:
    void SetUp() override
    {
        ASSERT_NE(FN_Init(s(), s()->storage, GetModuleHandleA(nullptr), 1), nullptr);
        PRP_SetPrinterAsIs("");
    }
    void TearDown() override
    {
        PRP_SetPrinterAsIs("");
        FN_Uninit(s());
    }
    // The printer with a file of the test's folder as its port; the file's full path.
    std::string printer_to(const char* name)
    {
        char path[MAX_PATH];
        GetFullPathNameA(name, MAX_PATH, path, nullptr);
        DeleteFileA(path);
        EXPECT_EQ(as_int(call(fnSetPrinter, {string_(std::string(kPrinter) + "\twineps.drv\t" + path)})), 1);
        return path;
    }
    static std::string contents(const std::string& path) { return qwt::file_bytes(path); }
    static size_t count(const std::string& text, const std::string& what)
    {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    }
    short on(Builtin b, long job, std::vector<OT_DATA_NODE> rest = {})
    {
        rest.insert(rest.begin(), long_(job));
        return as_int(call(b, rest));
    }
};

TEST_F(PostScript, TwoPagesWithTextsALineAndRawData)
{
    const std::string path = printer_to("qwps_invoice.ps");
    const long job = as_long(call(fnPrintOpen, {string_("Invoice")}));
    ASSERT_GT(job, 0);
    on(fnPrint, job, {string_("First line of the invoice")});
    on(fnPrint, job, {string_("Second line")});
    EXPECT_EQ(on(fnPrintLine, job, {int_(0), int_(1000), int_(4000), int_(1000), int_(10)}), 1);
    EXPECT_EQ(on(fnPrintSend, job, {string_("%QWRAW% 1 2 3")}), 1);
    EXPECT_EQ(on(fnPrintPage, job), 1);
    on(fnPrint, job, {string_("Third line on page two")});
    EXPECT_EQ(on(fnPrintClose, job), 1);

    const std::string ps = contents(path);
    ASSERT_FALSE(ps.empty()) << path;
    EXPECT_NE(ps.find("%%Title: Invoice"), std::string::npos);
    EXPECT_EQ(count(ps, "%%Page: "), 2u);
    EXPECT_NE(ps.find("%%Pages: 2"), std::string::npos);
    EXPECT_NE(ps.find("%QWRAW% 1 2 3"), std::string::npos) << "the raw data verbatim";
}

TEST_F(PostScript, ThePageComesFromTheDriversSizes)
{
    printer_to("qwps_sizes.ps");
    HGLOBAL exported = PRP_StartPrint(nullptr, "sizes", 0);
    ASSERT_NE(exported, nullptr);
    EXPECT_EQ(PRP_GetValue(exported, 0), 7992);
    EXPECT_EQ(PRP_GetValue(exported, 1), 9960);
    PRP_EndPrint(exported);

    const std::string path = printer_to("qwps_breaks.ps");
    const long job = as_long(call(fnPrintOpen, {string_("breaks")}));
    ASSERT_GT(job, 0);
    const long height = on(fnPrintSetFont, job, {int_(0)});
    ASSERT_GT(height, 0);
    // a line whose bottom stays above 9960 keeps the page; the next passes it
    on(fnPrintText, job, {string_("last"), int_(0), int_(9960 - height - 1)});
    EXPECT_EQ(on(fnPrintY, job), 9960 - height - 1);
    on(fnPrint, job, {string_("\f")});
    EXPECT_EQ(on(fnPrintY, job), height * 12 / 10) << "a form feed broke the page, then the line ended";
    on(fnPrint, job, {string_("after the feed")});
    EXPECT_EQ(on(fnPrintClose, job), 1);
    const std::string ps = contents(path);
    EXPECT_EQ(count(ps, "%%Page: "), 2u);
}

}  // namespace
}  // namespace qwt
