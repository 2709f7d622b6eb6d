// The post-back through the shipped engine: a page's posted sort text is a visitor's text, so it
// sorts by columns and expressions of them but reads no profile and calls no script function.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "foundation/storage.h"
#include "grid/model/model.h"
#include "grid/view/view.h"
#include "grid/web/web.h"

extern "C" long QWAPI rfGetItemString(HWND w, long row, short column, char* out, short length, long buffer,
                                      long original);

namespace {

constexpr char kSyntax[] =
    "release 9;\nrowframe(units=1)\ndetail(height=20)\n"
    "table(column=(type=char(20) name=name) column=(type=long name=n))\n"
    "column(band=detail id=1 name=name x=\"0\" y=\"0\" width=\"60\" height=\"16\")\n"
    "column(band=detail id=2 name=n x=\"70\" y=\"0\" width=\"60\" height=\"16\")\n"
    "htmlgen(pagesize=10)\ndata(\"r1\" 1 \"r2\" 2 \"r3\" 3)\n";

class ShippedPostBack : public ::testing::Test {
protected:
    void SetUp() override
    {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "qw_posted_text_host";
        RegisterClassA(&wc);
        host_ = CreateWindowA(wc.lpszClassName, "", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr,
                              wc.hInstance, nullptr);
        ASSERT_NE(host_, nullptr);
    }
    void TearDown() override { DestroyWindow(host_); }
    HWND Grid()
    {
        char error[RF_COMPILE_ERROR_SIZE] = {};
        RF_INSTANCE* grid = rfCompile(kSyntax, error, nullptr, 0);
        EXPECT_NE(grid, nullptr) << error;
        if (!grid)
            return nullptr;
        HWND w = rfCreateWindowEx(0, "qwrf90", "", WS_CHILD, 0, 0, 300, 200, host_, reinterpret_cast<HMENU>(7),
                                  nullptr, grid);
        if (!w)
            rfFree(grid);
        return w;
    }
    static std::string Rows(HWND w)
    {
        std::string all;
        for (long r = 1; r <= 3; ++r) {
            char text[32] = {};
            rfGetItemString(w, r, 1, text, sizeof text, 0, 0);
            all += (all.empty() ? "" : " ") + std::string(text);
        }
        return all;
    }
    HWND host_ = nullptr;
};

TEST_F(ShippedPostBack, APostedSortIsTypedText)
{
    char folder[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    const std::string file = std::string(folder) + "qw_shipped_posted_sort.ini";
    ASSERT_TRUE(WritePrivateProfileStringA("s", "k", "yes", file.c_str()));
    struct Case {
        const char* what;
        std::string sort;
        const char* rows;
    } cases[] = {
        {"a profile read", "if(ProfileString('" + file + "','s','k','')='yes', 0-n, n) A", "r1 r2 r3"},
        {"a profile number", "ProfileInt('" + file + "','s','n',0) - n A", "r1 r2 r3"},
        {"a script function", "of_secret(n) A", "r1 r2 r3"},
        {"a column", "n D", "r3 r2 r1"},
        {"an expression of columns", "0 - n A", "r3 r2 r1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HWND w = Grid();
        ASSERT_NE(w, nullptr);
        std::string quoted;
        for (char ch : c.sort) {
            if (ch == '\'' || ch == '~')
                quoted += '~';
            quoted += ch;
        }
        rfSetHTMLAction(w, "SORT", ("(htmlrf 0)(1 )((sortString '" + quoted + "'))").c_str());
        EXPECT_EQ(Rows(w), c.rows);
        DestroyWindow(w);
    }
    DeleteFileA(file.c_str());
}

// SORT without a posted sort text answers -5 and asks nothing; the sort text of a post without an
// action goes with its grid window.
TEST_F(ShippedPostBack, ASortNeedsItsPostedTextAndAKeptTextGoesWithTheGrid)
{
    HWND w = Grid();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(rfSetHTMLAction(w, "SORT", "(htmlrf 0)"), -5);
    EXPECT_EQ(Rows(w), "r1 r2 r3");
    DestroyWindow(w);
    auto heap_blocks = [] {
        qwstg_statistics s{};
        qwstg_stat(nullptr, &s);
        return s.used_blocks;
    };
    // The first round makes what the process keeps once.
    for (int round = 0; round < 2; ++round) {
        const long before = heap_blocks();
        w = Grid();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(rfSetHTMLAction(w, "", "(htmlrf 0)(1 )((sortString 'n D'))"), 0);
        DestroyWindow(w);
        if (round == 1) {
            EXPECT_EQ(heap_blocks(), before);
        }
    }
}

}  // namespace
