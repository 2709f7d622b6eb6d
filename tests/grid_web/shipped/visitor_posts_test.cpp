// Post-backs a visitor writes by hand, through the shipped engine only: a grid window of
// qwrfeng.dll over a table of twelve rows on SQLite and on PostgreSQL, its page (rows 1 to 5) as the
// engine writes it, and rfSetHTMLAction with what the visitor posts. A post may change only what
// the page offered: its rows, through its editable objects, and rows inserted or deleted only where
// the page has the means. Every refused post answers -5 and leaves the grid's rows, the page it
// writes and the table (read back with the host's sqlite3 and psql) as they were; the posts a
// person's page makes still write the table.
#include <windows.h>

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "database/dbi/dbi.h"
#include "foundation/storage.h"
#include "grid/model/model.h"
#include "grid/view/view.h"
#include "grid/web/web.h"
#include "standins/host/host_program.h"
#include "tests/support/db_targets.h"
#include "tests/support/page_context.h"
#include "tests/support/shipped_grid.h"

extern "C" {
long QWAPI rfGetItemString(HWND w, long row, short column, char* out, short length, long buffer, long original);
long QWAPI rfSetTrans(HWND window, void* session);
long QWAPI rfRetrieve(HWND w, void* arguments, long yield);
}

namespace {

// The grid's offer: clientscriptable gives the client's insert and delete methods.
std::string syntax(bool scriptable, const char* objects = "")
{
    return std::string(
               "release 9;\nrowframe(units=1 htmlrf=yes)\nheader(height=24)\ndetail(height=24)\n"
               "table(column=(type=long name=id dbname=\"wv_rows.id\" key=yes update=yes)"
               " column=(type=char(20) name=name dbname=\"wv_rows.name\" update=yes)"
               " column=(type=long name=n dbname=\"wv_rows.n\" update=yes)"
               " column=(type=char(20) name=secret dbname=\"wv_rows.secret\" update=yes)"
               " column=(type=char(20) name=shown dbname=\"wv_rows.shown\" update=yes)"
               " column=(type=char(20) name=note dbname=\"wv_rows.note\" update=yes)"
               " retrieve=\"SELECT id, name, n, secret, shown, note FROM wv_rows ORDER BY id\" update=\"wv_rows\" "
               "updatewhere=0)\n"
               // The key is typed on new rows only; secret has no object; shown is protected and
               // note display only.
               "column(band=detail id=1 name=id x=0 y=0 width=40 height=20 tabsequence=10 "
               "protect=\"0~tif(isrownew(), 0, 1)\")\n"
               "column(band=detail id=2 name=name x=42 y=0 width=80 height=20 tabsequence=20)\n"
               "column(band=detail id=3 name=n x=124 y=0 width=40 height=20 tabsequence=30)\n"
               "column(band=detail id=5 name=shown x=166 y=0 width=60 height=20 tabsequence=40 protect=1)\n"
               "column(band=detail id=6 name=note x=228 y=0 width=60 height=20 tabsequence=50 "
               "edit.displayonly=yes)\n") +
           objects +
           "htmlgen(browser=\"Mozilla/4.0 (compatible; MSIE 5.5; Windows NT 5.0)\" selflink=\"post\" pagesize=5 "
           "clientscriptable=" +
           (scriptable ? "1" : "0") + ")\n";
}

using Target = qwt::DbTarget;

std::string sqliteFile() { return qwt::SqliteTestFile("visitor_posts"); }

// A value of the connection text (Server=..., Port=...).
std::string entry(const std::string& connect, const char* name)
{
    const std::string key = std::string(name) + "=";
    size_t at = 0;
    while (at < connect.size()) {
        size_t end = connect.find(';', at);
        if (end == std::string::npos)
            end = connect.size();
        if (_strnicmp(connect.c_str() + at, key.c_str(), key.size()) == 0)
            return connect.substr(at + key.size(), end - at - key.size());
        at = end + 1;
    }
    return "";
}

// The page with what every page draws anew taken out: its generation number and seal, and the
// style classes named by sequence numbers ("htmlrf3B").
std::string withoutGeneration(std::string page)
{
    for (size_t at = page.find("htmlrf"); at != std::string::npos; at = page.find("htmlrf", at + 6)) {
        const size_t end = page.find_first_not_of("0123456789ABCDEF", at + 6);
        if (end != std::string::npos && end > at + 6 &&
            (page[end] == ' ' || page[end] == '{' || page[end] == '\r'))
            page.replace(at + 6, end - at - 6, "#");
    }
    const std::string head = "htmlrf.context = \"(htmlrf ";
    size_t at = page.find(head);
    if (at == std::string::npos)
        return page;
    size_t open = page.find('(', at + head.size());
    size_t close = page.find('\'', page.find('\'', open) + 1);
    if (open != std::string::npos && close != std::string::npos)
        page.replace(open + 1, close - open, "G");
    return page;
}

class VisitorPosts : public ::testing::TestWithParam<Target> {
protected:
    static void TearDownTestSuite() { DeleteFileA(("Z:" + sqliteFile()).c_str()); }
    void SetUp() override
    {
        storage_ = qwstg_begin(0);
        const std::string parm = "ConnectString='" + GetParam().connect + "'";
        DBI_LogIn(storage_, "ODBC", "", "", "", parm.c_str(), 0, &session_);
        ASSERT_NE(session_, nullptr);
        ASSERT_EQ(session_->status, 0) << session_->message;
        DBI_Connect(session_, "", "", "", "");
        ASSERT_EQ(session_->status, 0) << session_->message;
        Step("DROP TABLE IF EXISTS wv_rows");
        Step("CREATE TABLE wv_rows (id integer primary key, name varchar(20), n integer, secret varchar(20), "
             "shown varchar(20), note varchar(20))");
        for (int id = 1; id <= 12; ++id) {
            const std::string i = std::to_string(id);
            Step(("INSERT INTO wv_rows VALUES (" + i + ", 'n" + i + "', " + i + ", 's" + i + "', 'v" + i +
                  "', 't" + i + "')")
                     .c_str());
        }
    }
    void TearDown() override
    {
        for (HWND w : grids_)
            DestroyWindow(w);
        if (session_ && session_->status == 0) {
            Step("DROP TABLE IF EXISTS wv_rows");
            DBI_Disconnect(session_);
        }
        qwstg_end(storage_);
    }
    void Step(const char* sql)
    {
        DBI_Step(session_, sql);
        ASSERT_EQ(session_->status, 0) << sql << ": " << session_->message;
        DBI_Commit(session_);
    }
    // A grid window of the syntax on the table, retrieved.
    HWND Grid(const std::string& text)
    {
        HWND w = shipped::GridWindow(host_.window, text, 300, 200);
        if (!w)
            return nullptr;
        grids_.push_back(w);
        rfSetTrans(w, session_);
        EXPECT_EQ(rfRetrieve(w, nullptr, 0), 12);
        return w;
    }
    static std::string Page(HWND w) { return shipped::Describe(w, "rowframe.data.html"); }
    // The grid's rows, "id:name:n:secret:shown:note" a row.
    static std::string Rows(HWND w)
    {
        std::string out;
        for (long row = 1;; ++row) {
            std::string line;
            for (short c = 1; c <= 6; ++c) {
                char text[64] = {};
                if (rfGetItemString(w, row, c, text, sizeof text, 0, 0) < 0)
                    return out;
                line += (c > 1 ? ":" : "") + std::string(text);
            }
            out += line + "\n";
        }
    }
    // The table as the database's own client reads it, "id|name|n|secret|shown|note" a row.
    std::string Table()
    {
        const char* select = "SELECT id, name, n, secret, shown, note FROM wv_rows ORDER BY id";
        std::string out;
        int rc;
        if (std::string(GetParam().name) == "SQLite") {
            rc = qwt::RunHostProgram({"/usr/bin/sqlite3", sqliteFile(), select}, &out);
        } else {
            const std::string& c = GetParam().connect;
            rc = qwt::RunHostProgram({"/usr/bin/psql", "-X", "-A", "-t", "-h", entry(c, "Server"), "-p",
                                      entry(c, "Port"), "-U", entry(c, "UID"), "-d", entry(c, "Database"), "-c",
                                      select},
                                     &out);
        }
        EXPECT_EQ(rc, 0) << out;
        return out;
    }
    // The table as first made, with the rows changed as given ("id" -> its whole row, or "" for none).
    static std::string TableWith(std::vector<std::pair<int, std::string>> changes)
    {
        std::string out;
        for (int id = 1; id <= 50; ++id) {
            std::string line;
            if (id <= 12) {
                const std::string i = std::to_string(id);
                line = i + "|n" + i + "|" + i + "|s" + i + "|v" + i + "|t" + i;
            }
            for (const auto& [changed, text] : changes)
                if (changed == id)
                    line = text;
            if (!line.empty())
                out += line + "\n";
        }
        return out;
    }

    shipped::Host host_;
    std::vector<HWND> grids_;
    qwstg_context* storage_ = nullptr;
    DBI_SESSION* session_ = nullptr;
};

TEST_P(VisitorPosts, APostChangesOnlyWhatItsPageOffered)
{
    struct Case {
        const char* what;
        bool scriptable;
        const char* action;
        std::string changes;  // the browser's block, after the page's own context
    } cases[] = {
        {"a row after the page", false, "Update", "(ModifyRow 9 () ((2 0 'EVIL')))"},
        {"a row its key finds after the page", false, "Update", "(ModifyRow 0 ((1 0 '10')) ((2 0 'EVIL')))"},
        {"a column no object shows", false, "Update", "(ModifyRow 0 () ((4 0 'EVIL')))"},
        {"a protected column", false, "Update", "(ModifyRow 0 () ((5 0 'EVIL')))"},
        {"a display-only column", false, "Update", "(ModifyRow 0 () ((6 0 'EVIL')))"},
        {"the key of a kept row", false, "Update", "(ModifyRow 0 () ((1 0 '99')))"},
        {"a column the grid lacks", false, "Update", "(ModifyRow 0 () ((9 0 'EVIL')))"},
        {"a good change beside a bad one", false, "Update",
         "(ModifyRow 1 () ((2 0 'fine')))(ModifyRow 9 () ((2 0 'EVIL')))"},
        {"a delete the page does not offer", false, "Update", "(DeleteRow ((1 0 '2')))"},
        {"an insert the page does not offer", false, "Update", "(InsertRow 5 ((2 0 'EVIL')))"},
        {"a deleted row after the page", true, "Update", "(DeleteRow ((1 0 '10')))"},
        {"a new row's protected column", true, "Update", "(InsertRow 5 ((1 0 '50') (5 0 'EVIL')))"},
        {"the delete action on a row after the page", true, "DeleteRow", "(row 9)"},
        {"records out of the client's order", true, "Update",
         "(DeleteRow ((1 0 '3')))(ModifyRow 0 () ((2 0 'x')))"},
        {"one row deleted twice", true, "Update", "(DeleteRow ((1 0 '3')))(DeleteRow ((1 0 '3')))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HWND w = Grid(syntax(c.scriptable));
        ASSERT_NE(w, nullptr);
        const std::string rows = Rows(w), page = Page(w);
        const std::string context = qwt::PageContext(page);
        ASSERT_NE(context.find("(htmlrf 0)("), std::string::npos) << page.substr(0, 2000);
        EXPECT_EQ(rfSetHTMLAction(w, c.action, (context + "(" + c.changes + ")").c_str()), -5);
        EXPECT_EQ(Rows(w), rows);
        EXPECT_EQ(withoutGeneration(Page(w)), withoutGeneration(page));
        EXPECT_EQ(Table(), TableWith({}));
    }
}

// The server's record of earlier changes comes back only as the server sealed it.
TEST_P(VisitorPosts, AForgedRecordOfEarlierChangesIsRefused)
{
    HWND w = Grid(syntax(false));
    ASSERT_NE(w, nullptr);
    const std::string rows = Rows(w), page = Page(w);
    const std::string context = qwt::PageContext(page);
    const size_t block = context.find(")(") + 2;
    const size_t sealed = context.find('\'', context.find('\'', block) + 1) + 1;
    ASSERT_NE(sealed, std::string::npos) << context;
    const std::string generation = context.substr(block, context.find(' ', block) - block);
    const std::string forged = "(ModifyRow 9 ((1 0 '10')) ((4 0 'EVIL')))";
    const std::string posts[] = {
        // without a seal, under a seal of its own, and beside the page's seal
        "(htmlrf 0)(" + generation + " " + forged + ")",
        "(htmlrf 0)(" + generation + " '" + std::string(64, 'f') + "' " + forged + ")",
        context.substr(0, sealed) + " " + forged + context.substr(sealed),
        // the page's seal over another first row on page
        "(htmlrf 5)" + context.substr(context.find(")(") + 1) + "((ModifyRow 5 () ((2 0 'EVIL'))))",
    };
    for (const std::string& post : posts) {
        SCOPED_TRACE(post);
        EXPECT_EQ(rfSetHTMLAction(w, "Update", post.c_str()), -5);
        EXPECT_EQ(Rows(w), rows);
    }
    EXPECT_EQ(Table(), TableWith({}));
}

// A person's changes: typed on page 1 and carried to page 2 by paging, each request served by a
// grid of its own (as a server keeps nothing between them), then written with Update; rows
// deleted and inserted where the page offers it.
TEST_P(VisitorPosts, APersonsChangesAreWritten)
{
    HWND first = Grid(syntax(false));
    ASSERT_NE(first, nullptr);
    const std::string one = qwt::PageContext(Page(first));
    HWND second = Grid(syntax(false));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(rfSetHTMLAction(second, "PageNext", (one + "((ModifyRow 0 () ((2 0 'first'))))").c_str()), 0);
    const std::string two = qwt::PageContext(Page(second));
    EXPECT_EQ(two.substr(0, 11), "(htmlrf 5)(") << two;
    HWND third = Grid(syntax(false));
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(rfSetHTMLAction(third, "Update", (two + "((ModifyRow 6 () ((2 0 'second') (3 0 '70'))))").c_str()),
              1);
    EXPECT_EQ(Table(), TableWith({{1, "1|first|1|s1|v1|t1"}, {7, "7|second|70|s7|v7|t7"}}));

    HWND offered = Grid(syntax(true));
    ASSERT_NE(offered, nullptr);
    const std::string page = qwt::PageContext(Page(offered));
    EXPECT_EQ(rfSetHTMLAction(
                  offered, "Update",
                  (page + "((DeleteRow ((1 0 '3')))(InsertRow 5 ((1 0 '50') (2 0 'new') (3 0 '5'))))").c_str()),
              1);
    EXPECT_EQ(Table(),
              TableWith({{1, "1|first|1|s1|v1|t1"}, {3, ""}, {7, "7|second|70|s7|v7|t7"}, {50, "50|new|5|||"}}));
}

// The page's row records carry the columns its objects show and the key, never a column the
// server retrieved for its own use.
TEST_P(VisitorPosts, ThePageCarriesOnlyTheColumnsItShows)
{
    HWND w = Grid(syntax(false));
    ASSERT_NE(w, nullptr);
    const std::string page = Page(w);
    EXPECT_NE(page.find("htmlrf.rows[0] = new HTRF_RowClass(\"((1 0 '1'))\",0,1,\"n1\",1,null,\"v1\",\"t1\");"),
              std::string::npos)
        << page;
    EXPECT_EQ(page.find("\"s1\""), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Databases, VisitorPosts, ::testing::ValuesIn(qwt::DbTargets("visitor_posts")),
                         [](const ::testing::TestParamInfo<Target>& info) { return info.param.name; });

}  // namespace
