// What the demo does at its start, on 10,000 orders: connect through qwODB90.dll to a SQLite file
// of the demo's tables, compile the demo's own grid syntax (demo/orders.grd) into a grid control,
// retrieve and paint its first page into a 32-bpp memory DC; beside a plain program doing the same
// work by hand: SQLDriverConnect with the same connection string, SQLExecDirect of the grid's
// SELECT, SQLGetData of every column of every row as text, and DrawTextA of the texts the grid drew
// on its first page (recorded once in an untimed pass, at its rectangles and with its flags). The
// file is made once through ODBC: twelve customers ("Customer 1" to "Customer 12") and orders 1 to
// 10,000 over them, order x of customer x % 12 + 1. Each run of either side checks the row count
// and the last row's order, 9992 (the last of "Customer 9", last by name).
#include "benchmarks/support/pairs.h"
#include "benchmarks/support/odbc_connection.h"

#include <windows.h>
#include <sql.h>
#include <sqlext.h>
#include <stdio.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dlls/qwrfeng/wiring.h"
#include "grid/data/data.h"
#include "grid/data/database.h"
#include "grid/view/rendering_engine.h"
#include "grid/view/view.h"

namespace {

constexpr int kOrders = 10000, kLastOrder = 9992;
constexpr int kWidth = 1000, kHeight = 700;

int QWAPI answerBox(const char*, const char*, unsigned int) { return IDOK; }

const std::string& ConnectString()
{
    static const std::string text = [] {
        char name[80];
        snprintf(name, sizeof name, "/tmp/qw_bench_demo_start_%lu.db", GetCurrentProcessId());
        return std::string("DRIVER=SQLite3;Database=") + name + ";Timeout=2000";
    }();
    return text;
}

// The demo's grid syntax, read from the source tree.
const std::string& DemoSyntax()
{
    static const std::string text = [] {
        std::ifstream in(QW_DEMO_SYNTAX, std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }();
    return text;
}

using qw::benchmarks::Odbc;

bool MakeFile()
{
    static const bool made = [] {
        Odbc odbc;
        if (!odbc.open(ConnectString()))
            return false;
        odbc.run("DROP TABLE IF EXISTS orders");
        odbc.run("DROP TABLE IF EXISTS customers");
        odbc.run("CREATE TABLE customers (customer_id integer NOT NULL PRIMARY KEY, name varchar(40) NOT NULL)");
        odbc.run("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 12) "
                 "INSERT INTO customers SELECT x, 'Customer ' || x FROM c");
        odbc.run("CREATE TABLE orders (order_id integer NOT NULL PRIMARY KEY, customer_id integer NOT NULL, "
                 "order_date date NOT NULL, status varchar(10) NOT NULL, paid char(1) NOT NULL, quantity integer "
                 "NOT NULL, price numeric(10, 2) NOT NULL, note varchar(60))");
        odbc.run("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 10000) "
                 "INSERT INTO orders SELECT x, x % 12 + 1, '2026-0' || (x % 9 + 1) || '-1' || (x % 9), "
                 "CASE x % 3 WHEN 0 THEN 'open' WHEN 1 THEN 'shipped' ELSE 'closed' END, "
                 "CASE x % 4 WHEN 0 THEN 'N' ELSE 'Y' END, x % 20 + 1, (x % 9000 + 500) / 100.0, '' FROM c");
        return true;
    }();
    return made;
}

// The grid's SELECT, as the demo's syntax gives it.
std::string Select()
{
    const std::string& s = DemoSyntax();
    const size_t at = s.find("retrieve=\"");
    const size_t end = at == std::string::npos ? at : s.find('"', at + 10);
    return end == std::string::npos ? std::string() : s.substr(at + 10, end - at - 10);
}

// A screen renderer that keeps every text the grid drew.
class Recorder : public rf_render_to_screen {
public:
    struct Text {
        std::string text;
        RECT rect;
        UINT flags;
    };
    explicit Recorder(RF_INSTANCE* grid) : rf_render_to_screen(grid) {}
    int32_t drawText(HDC dc, const char* text, int length, RECT* rect, UINT format) override
    {
        texts.push_back({length < 0 ? std::string(text) : std::string(text, static_cast<size_t>(length)), *rect, format});
        return rf_render_to_screen::drawText(dc, text, length, rect, format);
    }
    std::vector<Text> texts;
};

struct Canvas {
    HWND host = nullptr;
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    Canvas()
    {
        host = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, kWidth, kHeight, nullptr, nullptr, nullptr, nullptr);
        HDC screen = GetDC(nullptr);
        dc = CreateCompatibleDC(screen);
        BITMAPINFO info{};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), kWidth, -kHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        SelectObject(dc, bitmap);
        ReleaseDC(nullptr, screen);
    }
};
Canvas& TheCanvas()
{
    static Canvas canvas;
    return canvas;
}

// One start of the grid side: the rows it retrieved (-1 when something failed); the texts of its
// first page go to `recorder` when one is given.
long GridStart(Recorder** recorder)
{
    Canvas& c = TheCanvas();
    qwstg_context* storage = qwstg_begin(0);
    DBI_SESSION* s = nullptr;
    const std::string parm = "ConnectString='" + ConnectString() + "'";
    DBI_LogIn(storage, "ODBC", "", "", "", parm.c_str(), 0, &s);
    if (s && s->status == 0)
        DBI_Connect(s, "", "", "", "");
    char error[RF_COMPILE_ERROR_SIZE] = {};
    RF_INSTANCE* grid = s && s->status == 0 ? rfCompile(DemoSyntax().c_str(), error, nullptr, 0) : nullptr;
    long rows = -1;
    if (grid) {
        HWND window = rfCreateWindowEx(0, "qwrf90", "", WS_CHILD | WS_VISIBLE, 0, 0, kWidth, kHeight, c.host,
                                       reinterpret_cast<HMENU>(1), nullptr, grid);
        rfSetTransWorker(grid, s);
        rows = rfOpRetrieve(grid, 0, nullptr);
        double last = 0;
        rfGetItemDoubleWorker(grid, rows, 1, &last, RF_PRIMARY, 0);
        void* saved = grid->renderer;
        if (recorder) {
            *recorder = new Recorder(grid);
            grid->renderer = *recorder;
        }
        const RECT client{0, 0, kWidth, kHeight};
        rfPaintDC(window, c.dc, &client);
        GdiFlush();
        grid->renderer = saved;
        if (last != kLastOrder)
            rows = -1;
        DestroyWindow(window);
    }
    if (s) {
        DBI_Disconnect(s);
    }
    qwstg_end(storage);
    return rows;
}

const std::vector<Recorder::Text>& FirstPage()
{
    static const std::vector<Recorder::Text> texts = [] {
        Recorder* recorder = nullptr;
        const long rows = GridStart(&recorder);
        std::vector<Recorder::Text> kept;
        if (recorder && rows == kOrders)
            kept = recorder->texts;
        delete recorder;
        return kept;
    }();
    return texts;
}

bool Ready(benchmark::State& state)
{
    osSetMessageBoxHook(answerBox);
    qw::qwrfeng::install_wiring();
    rfEngineInit(GetModuleHandleA(nullptr));
    if (!MakeFile()) {
        state.SkipWithError("no SQLite ODBC driver");
        return false;
    }
    if (DemoSyntax().empty() || Select().empty()) {
        state.SkipWithError("the demo's grid syntax cannot be read");
        return false;
    }
    if (FirstPage().empty()) {
        state.SkipWithError("the grid did not retrieve the orders or drew nothing");
        return false;
    }
    return true;
}

void DemoStart(benchmark::State& state)
{
    if (!Ready(state))
        return;
    for (auto _ : state)
        if (GridStart(nullptr) != kOrders)
            state.SkipWithError("the grid retrieved other rows");
}

void PlainStart(benchmark::State& state)
{
    if (!Ready(state))
        return;
    Canvas& c = TheCanvas();
    const std::vector<Recorder::Text>& texts = FirstPage();
    const std::string select = Select();
    HBRUSH paper = CreateSolidBrush(RGB(255, 255, 255));
    HGDIOBJ old_brush = SelectObject(c.dc, paper);
    SetBkMode(c.dc, TRANSPARENT);
    for (auto _ : state) {
        Odbc odbc;
        if (!odbc.open(ConnectString())) {
            state.SkipWithError("cannot connect");
            break;
        }
        SQLHSTMT stmt;
        SQLAllocHandle(SQL_HANDLE_STMT, odbc.dbc, &stmt);
        SQLExecDirect(stmt, (SQLCHAR*)select.c_str(), SQL_NTS);
        SQLSMALLINT columns = 0;
        SQLNumResultCols(stmt, &columns);
        int rows = 0;
        char value[128], order[16] = "";
        SQLLEN got = 0;
        while (SQL_SUCCEEDED(SQLFetch(stmt))) {
            ++rows;
            SQLGetData(stmt, 1, SQL_C_CHAR, order, sizeof order, &got);
            for (SQLSMALLINT k = 2; k <= columns; ++k)
                SQLGetData(stmt, k, SQL_C_CHAR, value, sizeof value, &got);
        }
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        PatBlt(c.dc, 0, 0, kWidth, kHeight, PATCOPY);
        for (const Recorder::Text& t : texts) {
            RECT r = t.rect;
            DrawTextA(c.dc, t.text.c_str(), -1, &r, t.flags);
        }
        GdiFlush();
        if (rows != kOrders || atoi(order) != kLastOrder)
            state.SkipWithError("the plain loop fetched other rows");
    }
    SelectObject(c.dc, old_brush);
    DeleteObject(paper);
}

}  // namespace

QW_BENCHMARK_PAIR(demoStart, DemoStart, PlainStart,
                  "SQLDriverConnect, SQLExecDirect and SQLGetData of every column of the grid's SELECT, and DrawTextA "
                  "of the texts of its first page")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5);
