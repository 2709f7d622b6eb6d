// The server half of the browser tests of web grid pages, through the shipped DLLs only.
//
//     qw_web_pages.exe write DIR    every case's page as DIR/<case>.html, the client library files
//                                   beside them, and DIR/manifest.json: what the browser must find
//                                   (the server's formatted texts and evaluated expressions)
//     qw_web_pages.exe apply DIR    for every DIR/<case>.post (action line, context line) the same
//                                   grid in a window, rfSetHTMLAction, and DIR/<case>.rows: the
//                                   answer and the grid's rows as text
//     qw_web_pages.exe serve        the two commands as lines on its input ("write DIR", "apply
//                                   DIR"), each answered "done <exit code>" on its output, until
//                                   the input ends: one process writes the pages and applies what
//                                   they post, as a server does (a page's seal is its process's)
//
// The grids are compiled from the syntax texts below in windows of qwrfeng.dll, given the library
// DIR/picks.qwl that holds the child grid of their drop-down grid column; the page is the grid's
// Describe of rowframe.data.html, the expected texts come from qwcore's formatters and the grid's
// own Evaluate. The [intl] keys of win.ini are set for the run (one case with a locale of its own)
// and put back at the end.
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "database/dbi/dbi.h"
#include "foundation/foundation.h"
#include "grid/data/data.h"
#include "grid/export/saved/saved.h"
#include "grid/model/model.h"
#include "grid/view/view.h"
#include "grid/web/web.h"
#include "objects/libfiles.h"
#include "tests/values/intl_profile.h"
#include "values/formats.h"
#include "values/values.h"

extern "C" {
// C linkage gives the linker no parameter types to compare, so these four declarations must match
// the library's own definitions by hand.
long QWAPI rfGetItemString(HWND w, long row, short column, char* out, short length, long buffer, long original);
long QWAPI rfSetItemStatus(HWND w, long row, short column, long buffer, long status);
long QWAPI rfSetTrans(HWND window, void* session);
long QWAPI rfRetrieve(HWND w, void* arguments, long yield);
}

namespace {

// These names go through quoted() into htmlgen(browser=...), so the choice of browser is the
// grid's own and no real browser takes part in writing a page.
const char kIE[] = "Mozilla/4.0 (compatible; MSIE 5.5; Windows NT 5.0)";
const char kOpera[] = "Mozilla/4.0 (compatible; Opera 6.0; Windows)";
const char kNavigator6[] = "Mozilla/5.0 (Windows; U; Windows NT 5.0; en-US; rv:0.9.4) Gecko/20011128 Netscape6/6.2.1";

// The char value that must come back unchanged: quotes, a tilde, CR LF, a script end tag, the start
// of a comment and a script tag (which would keep the page's script element open past its end),
// and a double-byte text (Shift-JIS bytes are plain bytes in the page's Latin-1 code page).
const char kBadText[] = "a\"b'c~d\r\ne</script><!--<script>f\x82\xa0g";

// A syntax-text string literal: tildes escape quotes and tildes.
std::string quoted(const std::string& s)
{
    // For example a"b~c becomes "a~"b~~c", and a CR LF pair becomes ~r~n, so the literal stays on
    // one line of the syntax. Other bytes, tabs and double-byte text included, pass unchanged.
    std::string out = "\"";
    for (char c : s) {
        // The tilde itself has to be escaped, or a tilde in the text would take the character
        // after it as an escape.
        if (c == '"' || c == '~')
            out += '~';
        if (c == '\r')
            out += "~r";
        else if (c == '\n')
            out += "~n";
        else
            out += c;
    }
    return out + "\"";
}

// The order of these sixteen columns is a contract. The id numbers in objects(), the values in
// rows(), the SELECT list and the loop in rowsText() all count on it, so a column added or moved
// here has to be changed in each of them and in kCreateTable.
const char kColumns[] =
    "table(column=(type=long name=id key=yes dbname=\"items.id\" update=yes) column=(type=char(60) name=name dbname=\"items.name\" update=yes)"
    " column=(type=long name=n dbname=\"items.n\" update=yes validation=\"n >= 0\" validationmsg=\"'n must not be negative'\")"
    " column=(type=date name=d dbname=\"items.d\" update=yes) column=(type=number name=amount dbname=\"items.amount\" update=yes)"
    " column=(type=time name=t dbname=\"items.t\" update=yes) column=(type=datetime name=dt dbname=\"items.dt\" update=yes)"
    " column=(type=char(10) name=colour dbname=\"items.colour\" update=yes values=\"Red\tR/Bl~\"ue\tB/\")"
    " column=(type=char(2) name=flag dbname=\"items.flag\" update=yes) column=(type=char(4) name=size dbname=\"items.size\" update=yes"
    " values=\"Small\tS/Large\tL/\") column=(type=decimal(2) name=price dbname=\"items.price\" update=yes)"
    " column=(type=char(20) name=code dbname=\"items.code\" update=yes) column=(type=char(20) name=secret dbname=\"items.secret\" update=yes)"
    " column=(type=char(200) name=note dbname=\"items.note\" update=yes) column=(type=char(10) name=pick dbname=\"items.pick\" update=yes)"
    " column=(type=char(1) name=rb dbname=\"items.rb\" update=yes values=\"One\t1/Two\t2/\")"
    " retrieve=\"SELECT id, name, n, d, amount, t, dt, colour, flag, size, price, code, secret, note, pick, rb"
    " FROM items ORDER BY id\" update=\"items\")\n";

// The table the grids retrieve from and update, on SQLite through our ODBC driver.
const char kCreateTable[] =
    "CREATE TABLE items (id integer primary key, name varchar(60), n integer, d date, amount double precision,"
    " t time, dt timestamp, colour varchar(10), flag varchar(2), size varchar(4), price numeric(10,2),"
    " code varchar(20), secret varchar(20), note varchar(200), pick varchar(10), rb varchar(1))";

// Objects: every edit style, two computed fields (one over a column, one over the other), a
// display format of each type and the buttons of the post-back.
std::string objects(bool detailOnly = false)
{
    // The id of a column object is the 1-based place of its column in kColumns, so id=3 is n for
    // both objects name=n and name=n2. The computed fields chain: with n = 2 on row 2, twice is 4
    // and twiceplus is 5, which needs twice computed first.
    std::string s =
        "column(band=detail id=1 name=id x=0 y=0 width=30 height=20 font.face=\"Arial\" font.height=\"-10\" tabsequence=0 "
        "format=\"[general]\")\n"
        "column(band=detail id=2 name=name x=32 y=0 width=80 height=20 font.face=\"Arial\" font.height=\"-10\" tabsequence=10 edit.required=yes "
        "edit.nilisnull=yes)\n"
        "column(band=detail id=3 name=n x=114 y=0 width=40 height=20 font.face=\"Arial\" font.height=\"-10\" tabsequence=20 format=\"#,##0\")\n"
        "column(band=detail id=4 name=d x=156 y=0 width=70 height=20 font.face=\"Arial\" font.height=\"-10\" tabsequence=30)\n"
        "column(band=detail id=5 name=amount x=228 y=0 width=70 height=20 font.face=\"Arial\" font.height=\"-10\" tabsequence=40 format=\"\\$#,##0.00\")\n"
        "column(band=detail id=6 name=t x=300 y=0 width=60 height=20 font.face=\"Arial\" font.height=\"-10\" tabsequence=50 format=\"hh:mm:ss\")\n"
        "column(band=detail id=7 name=dt x=362 y=0 width=110 height=20 font.face=\"Arial\" font.height=\"-10\" tabsequence=60)\n"
        "column(band=detail id=8 name=colour x=474 y=0 width=60 height=20 font.face=\"Arial\" font.height=\"-10\" tabsequence=70 edit.codetable=yes "
        "edit.validatecode=yes)\n"
        "column(band=detail id=9 name=flag x=536 y=0 width=40 height=20 font.face=\"Arial\" font.height=\"-10\" tabsequence=80 checkbox.text=\"F\" "
        "checkbox.on=\"Y'\" checkbox.off=\"N~\"\")\n"
        "column(band=detail id=10 name=size x=578 y=0 width=90 height=20 font.face=\"Arial\" font.height=\"-10\" tabsequence=90 ddlb.limit=0)\n"
        "column(band=detail id=11 name=price x=670 y=0 width=60 height=20 font.face=\"Arial\" font.height=\"-10\" tabsequence=100 "
        "editmask.mask=\"###.00\")\n"
        "column(band=detail id=12 name=code x=732 y=0 width=60 height=20 font.face=\"Arial\" font.height=\"-10\" tabsequence=110 "
        "format=\"@@~\"-~\"@@\" edit.case=upper edit.limit=6)\n"
        "column(band=detail id=13 name=secret x=794 y=0 width=60 height=20 font.face=\"Arial\" font.height=\"-10\" tabsequence=120 edit.password=yes "
        "edit.required=yes edit.nilisnull=yes)\n"
        "column(band=detail id=14 name=note x=856 y=0 width=80 height=40 font.face=\"Arial\" font.height=\"-10\" tabsequence=130)\n"
        "column(band=detail id=15 name=pick x=938 y=0 width=60 height=20 font.face=\"Arial\" font.height=\"-10\" tabsequence=140 ddrf.name=\"d_picks\" "
        "ddrf.displaycolumn=\"label\" ddrf.datacolumn=\"code\" ddrf.autoretrieve=no)\n"
        "column(band=detail id=16 name=rb x=1084 y=0 width=90 height=20 font.face=\"Arial\" font.height=\"-10\" tabsequence=150 radiobuttons.columns=2)\n"
        "compute(band=detail expression=\"n * 2\" name=twice x=1000 y=0 width=40 height=20)\n"
        "compute(band=detail expression=\"twice + 1\" name=twiceplus x=1042 y=0 width=40 height=20)\n"
        // a second object of the column n, and a computed field the page's script cannot compute
        "column(band=detail id=3 name=n2 x=1176 y=0 width=40 height=20 font.face=\"Arial\" font.height=\"-10\" tabsequence=160)\n"
        "compute(band=detail expression=\"sum(n for all)\" name=total x=1218 y=0 width=40 height=20)\n";
    // The expression page asks for the detail objects alone, adds its own computed fields after
    // them and has no buttons in its header.
    if (detailOnly)
        return s;
    return s +
           "button(band=header text=\"Update\" x=0 y=0 width=60 height=20 font.face=\"Arial\" font.height=\"-10\" action=13 name=b_update)\n"
           "button(band=header text=\"Next\" x=62 y=0 width=60 height=20 font.face=\"Arial\" font.height=\"-10\" action=4 name=b_next)\n";
}

// Three rows, two a page; row 2 is the one the editing tests change, row 1's note carries the bad
// characters, and each row a password no page may show ("hush-" and its number).
std::string rows()
{
    // Coded columns hold the data value and not the shown text: "R" for Red, "S" for Small. The
    // flag values are the checkbox's own on and off texts, Y' and N", so a quote of each kind
    // travels through the page as a value. The amounts cover a positive, a negative and a zero.
    return "data(1 \"first\" 1 2004-03-01 1234.5 10:05:07 2004-03-01 10:05:07 \"R\" \"Y'\" \"S\" 12.50 \"abcd\" "
           "\"hush-1\" " +
           quoted(kBadText) +
           " \"p\" \"1\"\n"
           "2 \"second\" 2 2004-12-31 -3 23:59:58 1999-12-31 23:59:58 \"B\" \"N~\"\" \"L\" 0.5 \"efgh\" \"hush-2\" "
           "\"two\" \"p\" \"2\"\n"
           "3 \"third\" 3 2000-02-29 0 00:00:00 2000-02-29 00:00:00 \"R\" \"Y'\" \"S\" 1.00 \"ij\" \"hush-3\" \"three\" \"p\" \"1\")\n";
}

// One entry drives both commands: write makes <name>.html from it, and apply rebuilds the same
// grid to take <name>.post. The last two members have defaults, so an entry in kCases may leave
// them out.
struct Case {
    // Used as a file stem in DIR by both commands, so two cases of one name would overwrite each
    // other's files.
    const char* name;
    const char* browser;
    bool scriptable;
    bool events;
    bool dateLocale;   // the short date dd.MM.yyyy, decimal "," and thousands "."
    // Joined directly behind the clientevents setting, so a text that is not empty has to begin
    // with a blank.
    const char* extra; // further htmlgen settings
    bool nextPage = false;     // the page of the second page of rows
    bool noFormatting = false; // without client formatting
};

// The special entries each vary one thing: ie_next shows the second page of rows, ie_unformatted
// turns client formatting off, locale runs under the other [intl] keys, and files names the four
// script files that writeLibraryFiles() generates under the same names.
const Case kCases[] = {
    {"ie", kIE, false, false, false, ""},
    {"ie_scriptable", kIE, true, false, false, ""},
    {"ie_events", kIE, true, true, false, ""},
    {"ie_next", kIE, true, true, false, "", true},
    {"ie_unformatted", kIE, false, false, false, "", false, true},
    {"opera", kOpera, false, false, false, ""},
    {"opera_scriptable", kOpera, true, true, false, ""},
    {"nav6", kNavigator6, false, false, false, ""},
    {"nav6_scriptable", kNavigator6, true, true, false, ""},
    {"nav6_events", kNavigator6, false, true, false, ""},
    {"locale", kIE, false, false, true, ""},
    {"files", kIE, false, false, false,
     " commonjsfile=\"common.js\" datejsfile=\"dates.js\" numberjsfile=\"numbers.js\" stringjsfile=\"strings.js\""},
};

// Both write() and apply() build their grid from this text, so a post meets a grid of the same
// columns, settings and rows as the page it came from.
std::string syntaxOf(const Case& c)
{
    // With pagesize=2 the three rows of rows() make two pages: rows 1 and 2, then row 3 alone.
    std::string settings = std::string("htmlgen(browser=") + quoted(c.browser) +
                           " selflink=\"post\" pagesize=2 clientvalidation=1 clientcomputedfields=1 "
                           "clientformatting=" + (c.noFormatting ? "0" : "1") +
                           (c.scriptable ? " clientscriptable=1" : " clientscriptable=0") +
                           (c.events ? " clientevents=1" : " clientevents=0") +
                           c.extra + ")\n";
    return std::string("release 9;\nrowframe(units=1 color=16777215 htmlrf=yes)\n"
                       "header(height=24)\nsummary(height=0)\nfooter(height=0)\ndetail(height=44)\n") +
           kColumns + objects() + settings + rows();
}

// Holds the locale keys for one scope. It has to be constructed before the grid is compiled or a
// text is formatted, and it has to live until the last text of that scope has been taken.
class Locale {
public:
    explicit Locale(bool own)
    {
        // All five keys are set in either case, so a scope does not depend on what ran before it.
        // Only the first three differ between the two locales; the long date and the time get the
        // same value in both.
        intl_.set("sShortDate", own ? "dd.MM.yyyy" : nullptr);
        intl_.set("sDecimal", own ? "," : nullptr);
        intl_.set("sThousand", own ? "." : nullptr);
        intl_.set("sLongDate", nullptr);
        intl_.set("sTime", nullptr);
    }

private:
    IntlProfile intl_;
};

// The parent of the grid windows, which are created with WS_CHILD and so need one. It is never
// shown, and it has to outlive the grids, since destroying a parent window destroys its children
// too.
class Host {
public:
    Host()
    {
        // Zeroed first, so the fields not set below (icon, cursor, background, menu) are null.
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "qw_web_pages_host";
        RegisterClassA(&wc);
        window = CreateWindowA("qw_web_pages_host", "", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr,
                               wc.hInstance, nullptr);
    }
    ~Host() { DestroyWindow(window); }
    HWND window;
};

// The library of the drop-down grid's child, made once a run: d_picks, two codes with their labels.
std::string g_library;

// Leaves the path in g_library, which gridWindow() hands to each grid and run() compares to see
// whether the library of a folder has been made. The result is true only when the library was
// created, the child compiled and the child saved.
bool makeLibrary(const std::string& dir)
{
    g_library = dir + "\\picks.qwl";
    // A library left by an earlier run is removed so that the creation below starts without one.
    // The result is ignored because on a first run there is nothing to delete.
    DeleteFileA(g_library.c_str());
    qwstg_context* storage = qwstg_begin(0);
    const long made = LMI_CreateLibrary(storage, g_library.c_str(), "picks");
    qwstg_end(storage);
    char error[RF_COMPILE_ERROR_SIZE] = {};
    // Compiled only when the creation returned 0. Otherwise child stays null and saved comes out
    // false without a call to rfSaveLibrary.
    RF_INSTANCE* child = made == 0 ? rfCompile("release 9;\ndetail(height=18)\n"
                                               "table(column=(type=char(10) name=code) column=(type=char(20) name=label))\n"
                                               "column(band=detail id=1 name=code x=1 y=1 width=40 height=16)\n"
                                               "column(band=detail id=2 name=label x=45 y=1 width=80 height=16)\n"
                                               "data(\"p\" \"Pea\" \"q\" \"Queue\")\n",
                                               error, nullptr, 0)
                                     : nullptr;
    // The entry is stored as d_picks.rfo, while the column pick in objects() refers to it as
    // d_picks. Its two columns, code and label, are the data and display columns named there.
    const bool saved = child && rfSaveLibrary(child, g_library.c_str(), "d_picks.rfo") == 1;
    // The instance was only needed for saving and gets no window, so it is freed here whether or
    // not the save worked.
    if (child)
        rfFree(child);
    // Shows both the creation code and the compile message: a code of 0 with an empty message
    // points at the save.
    if (!saved)
        fprintf(stderr, "library %s: %ld %s\n", g_library.c_str(), made, error);
    return saved;
}

// A grid window of the syntax under the host, on the library list of the child grid; null with
// the compile message on stderr.
HWND gridWindow(HWND host, const std::string& syntax)
{
    char error[RF_COMPILE_ERROR_SIZE] = {};
    RF_INSTANCE* grid = rfCompile(syntax.c_str(), error, nullptr, 0);
    if (!grid) {
        fprintf(stderr, "compile: %s\n", error);
        return nullptr;
    }
    const char* libraries[] = {g_library.c_str()};
    // The library list is put on the instance before the window takes it over. The list is empty
    // only if makeLibrary() has not run.
    if (!g_library.empty())
        rfSetLibrary(grid, libraries, 1);
    HWND w = rfCreateWindowEx(0, "qwrf90", "", WS_CHILD, 0, 0, 300, 200, host, reinterpret_cast<HMENU>(7),
                              nullptr, grid);
    // Without a window nothing else holds the instance, so it is freed here. After a successful
    // creation callers deal only with the window and end it with DestroyWindow.
    if (!w)
        rfFree(grid);
    return w;
}

// A session on the SQLite file of the run folder.
class Database {
public:
    // Logs in and connects, and leaves the outcome in ok instead of throwing. Callers have to look
    // at ok before they use the session, which may be null after a failed login.
    explicit Database(const std::string& dir)
    {
        // The driver gets the path in the host's form: Z:\tmp\pages becomes /tmp/pages, and the
        // database file is then /tmp/pages/items.db.
        std::string file = dir;
        if (file.size() > 2 && file[1] == ':')
            file = file.substr(2); // Z: is the host's root
        for (char& c : file)
            if (c == '\\')
                c = '/';
        const std::string parm = "ConnectString='DRIVER=SQLite3;Database=" + file + "/items.db;Timeout=2000'";
        storage_ = qwstg_begin(0);
        // The login sets session through its last argument, and the connect is tried only on a
        // session whose status is 0. The connect reports into the same status, which is why the
        // status is read again for ok.
        DBI_LogIn(storage_, "ODBC", "", "", "", parm.c_str(), 0, &session);
        if (session && session->status == 0)
            DBI_Connect(session, "", "", "", "");
        ok = session && session->status == 0;
        if (!ok)
            fprintf(stderr, "database: %s\n", session ? session->message : "no session");
    }
    ~Database()
    {
        // Disconnects only what was connected, and ends the storage last, because the session was
        // made on it at login.
        if (ok)
            DBI_Disconnect(session);
        qwstg_end(storage_);
    }
    // Runs one statement and commits it at once, so each statement stands by itself. It reads
    // session without a check, so ok must be true before the call.
    bool Step(const char* sql)
    {
        DBI_Step(session, sql);
        if (session->status != 0) {
            fprintf(stderr, "%s: %s\n", sql, session->message);
            return false;
        }
        DBI_Commit(session);
        return true;
    }
    // Public because seededGrid() gives it to the grid with rfSetTrans. This object therefore has
    // to outlive the window's use of the session.
    DBI_SESSION* session = nullptr;
    bool ok = false;

private:
    qwstg_context* storage_ = nullptr;
};

// A grid of the case on a fresh table: the rows of its data block are inserted through the grid's
// own update (Update posted without a context), which then retrieves them again.
HWND seededGrid(HWND host, const std::string& syntax, Database& db)
{
    // The table is dropped and made again for each grid, so the changes one case posts are not
    // seen by the next, and inserting ids 1 to 3 meets no existing key. A failed session ends
    // here, before Step() would use it.
    if (!db.ok || !db.Step("DROP TABLE IF EXISTS items") || !db.Step(kCreateTable))
        return nullptr;
    HWND w = gridWindow(host, syntax);
    if (!w)
        return nullptr;
    // The session has to be set before the Update below, which writes through it.
    rfSetTrans(w, db.session);
    // The bound is the number of rows in rows(). A row added there has to be counted here too, or
    // it would not be marked for inserting.
    for (long row = 1; row <= 3; ++row)
        rfSetItemStatus(w, row, 0, 0, 3); // new and modified: inserted by the update
    // Here 1 is the answer that means success, unlike PageNext in write(), where the expected
    // answer is 0.
    const short rc = rfSetHTMLAction(w, "Update", "");
    if (rc != 1) {
        fprintf(stderr, "seeding the table: %d\n", rc);
        DestroyWindow(w);
        return nullptr;
    }
    return w;
}

std::string describe(HWND w, const std::string& request)
{
    // The returned text belongs to the window's storage and has to go back through rfStgFree. It
    // is copied first, so the result stays usable after the window is destroyed. A null answer
    // becomes an empty string, which write() reports as a missing page.
    char* text = rfDescribe(w, request.c_str());
    std::string out = text ? text : "";
    if (text)
        rfStgFree(w, text);
    return out;
}

std::string json(const std::string& s)
{
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x80) {
            // A backslash, the letter u, four digits and the closing zero take seven bytes.
            char u[8];
            snprintf(u, sizeof u, "\\u%04x", c); // Latin-1: the byte is the code point
            out += u;
        } else
            out += static_cast<char>(c);
    }
    return out + "\"";
}

bool writeFile(const std::string& path, const std::string& text)
{
    // Binary mode keeps the line ends as they are in the text. In text mode a CR LF of the page
    // would be written as CR CR LF.
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
    return true;
}

// False means that the file could not be opened, which apply() takes as a case with nothing
// posted. In that case *text is left as it was.
bool readFile(const std::string& path, std::string* text)
{
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return false;
    char buf[4096];
    size_t n;
    text->clear();
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        text->append(buf, n);
    fclose(f);
    return true;
}

// ---- What the browser must find: formats and expressions -------------------------------------

struct Check {
    std::string js;     // a script expression the page evaluates
    std::string expect; // the server's text
};

// Kind 0 compiles a number mask, 1 a date or time mask and anything else a string mask. The kind
// has to suit the formatter the result is given to, since nothing in the returned bytes is checked
// against it here.
std::vector<unsigned char> compiled(int kind, const char* mask)
{
    std::vector<unsigned char> buffer(256);
    int rc = kind == 0   ? shformatCmplNumericMask(buffer.data(), mask, static_cast<int>(buffer.size()))
             : kind == 1 ? shformatCmplDateTimeMask(buffer.data(), mask, static_cast<int>(buffer.size()))
                         : shformatCmplStringMask(buffer.data(), mask, static_cast<int>(buffer.size()));
    if (rc != SHFORMAT_OK)
        fprintf(stderr, "mask %s: %d\n", mask, rc);
    return buffer;
}

std::string numberText(const char* mask, double value, bool null)
{
    char out[256];
    // The compiled mask is a temporary, which lives until the end of this full expression, so its
    // data pointer is valid throughout the call.
    shformatDouble(out, sizeof out, compiled(0, mask).data(), value, null ? 1 : 0);
    return out;
}

// Takes the value as text, so it becomes a decimal without passing through a double. This
// exercises the decimal formatter next to the one in numberText().
std::string decimalText(const char* mask, const char* value)
{
    PSH_DEC d{};
    ConvAsciiToDecimal(&d, value);
    char out[256];
    shformatDecimal(out, sizeof out, compiled(0, mask).data(), &d, 0);
    return out;
}

std::string dateText(const char* mask, const PSH_TIME& t, bool null)
{
    char out[256];
    shformatDateTime(out, sizeof out, compiled(1, mask).data(), &t, null ? 1 : 0);
    return out;
}

std::string stringText(const char* mask, const char* text, bool null)
{
    char out[256];
    shformatString(out, sizeof out, compiled(2, mask).data(), text, null ? 1 : 0);
    return out;
}

// Takes calendar numbers and stores them in the offsets of PSH_TIME: the year counts from 1900 and
// the month from 0, while the day is kept. 1 March 2004 becomes 104, 2, 1, the same numbers that
// the page's RF_DateClass is given in formatChecks().
PSH_TIME timeOf(int y, int mo, int d, int h, int mi, int s, int us, bool hasDate = true, bool hasTime = true)
{
    PSH_TIME t{};
    // A value without a date is marked in the year alone, with 0x8001, which is -32767 as a short.
    // A value without a time is marked in the hour alone, with 255. The remaining fields are still
    // filled from the arguments.
    t.year = static_cast<short>(hasDate ? y - 1900 : 0x8001);
    t.month = static_cast<unsigned char>(mo - 1);
    t.day = static_cast<unsigned char>(d);
    t.hour = static_cast<unsigned char>(hasTime ? h : 255);
    t.minute = static_cast<unsigned char>(mi);
    t.second = static_cast<unsigned char>(s);
    t.usec = us;
    return t;
}

// For masks and short texts put into a script expression. A backslash has to be doubled, or the
// script would consume the one in the mask m/d/yyyy \at h. Line ends are not escaped, so the text
// must not hold any. The finished expression is escaped once more by json() for the manifest.
std::string jsQuote(const std::string& s)
{
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

std::vector<Check> formatChecks()
{
    // No expected text is written out here: each comes from the server's formatter, so a check
    // asks whether page and server agree. The texts depend on the [intl] keys, so the caller has
    // to hold the Locale the page is to be compared under.
    std::vector<Check> checks;
    struct Num {
        const char* mask;
        double value;
        bool null;
    };
    // Besides plain values the list covers masks of one to four sections, null with and without a
    // section of its own, a negative value that rounds to zero (-0.4 without decimals), and masks
    // with literal text or a colour.
    const Num numbers[] = {
        {"#,##0.00", 1234.5, false},   {"#,##0;(#,##0)", -3, false},  {"#,##0;-#,##0;zero", 0, false},
        {"#,##0;-#,##0;zero;nothing", 0, true}, {"0.000", 2.675, false}, {"#.##", 0.5, false},
        {"###-####", 5551234, false},  {"0%", 0.256, false},          {"[GENERAL]", 1.0 / 3, false},
        {"[GENERAL]", 12345678, false}, {"[CURRENCY]", -1234.567, false}, {"[CURRENCY]", 99.999, false},
        {"$#,##0.00[RED];($#,##0.00)", -1234.5, false}, {"\"Rs. \"0.00", 7, false}, {"#,##0", -0.4, false},
        {"0.0##e+00", 12345, false},   {"#,##0.00", 1234567.891, false}, {"0", 0, true},
    };
    for (const Num& n : numbers) {
        char value[64];
        // Seventeen significant digits bring a double back exactly, so the page's script parses
        // the very value the server formats. One third is written as 0.33333333333333331.
        snprintf(value, sizeof value, "%.17g", n.value);
        checks.push_back({"RF_FormatNumber(" + jsQuote(n.mask) + ", " + (n.null ? "null" : value) + ")",
                          numberText(n.mask, n.value, n.null)});
    }
    // The page has a single number type, so the server's decimal text is compared with the same
    // page function that the doubles use.
    checks.push_back({"RF_FormatNumber(\"#,##0.000\", 12.5)", decimalText("#,##0.000", "12.5")});
    // Members t and js give the same moment twice, once for the server and once for the page, and
    // have to be changed together.
    struct Date {
        const char* mask;
        PSH_TIME t;
        const char* js;
        bool null;
    };
    // The edges are in the values: hour 13 and hour 0 under an am/pm mask, microseconds 123456
    // under a mask with three fraction digits, a date without a time, a time without a date, and a
    // null with a section of its own.
    const Date dates[] = {
        {"[SHORTDATE]", timeOf(2004, 3, 1, 0, 0, 0, 0, true, false), "new RF_DateClass(104, 2, 1)", false},
        {"[LONGDATE]", timeOf(2004, 3, 1, 0, 0, 0, 0, true, false), "new RF_DateClass(104, 2, 1)", false},
        {"hh:mm:ss", timeOf(0, 1, 1, 10, 5, 7, 0, false, true), "new RF_TimeClass(10, 5, 7, 0)", false},
        {"[TIME]", timeOf(0, 1, 1, 9, 5, 7, 0, false, true), "new RF_TimeClass(9, 5, 7, 0)", false},
        {"dddd, d mmmm yyyy", timeOf(2004, 3, 1, 0, 0, 0, 0, true, false), "new RF_DateClass(104, 2, 1)", false},
        {"ddd dd mmm yy", timeOf(1999, 12, 31, 0, 0, 0, 0, true, false), "new RF_DateClass(99, 11, 31)", false},
        {"h:mm am/pm", timeOf(0, 1, 1, 13, 5, 0, 0, false, true), "new RF_TimeClass(13, 5, 0, 0)", false},
        {"hh:nn:ss.fff A/P", timeOf(0, 1, 1, 0, 5, 9, 123456, false, true), "new RF_TimeClass(0, 5, 9, 123456)",
         false},
        {"yyyy-mm-dd hh:mm", timeOf(2004, 3, 1, 10, 5, 7, 0), "new RF_DatetimeClass(104, 2, 1, 10, 5, 7, 0)",
         false},
        {"[SHORTDATE] [TIME]", timeOf(2004, 3, 1, 10, 5, 7, 0), "new RF_DatetimeClass(104, 2, 1, 10, 5, 7, 0)",
         false},
        {"yyyy;'none'", timeOf(0, 1, 1, 0, 0, 0, 0), "null", true},
        {"m/d/yyyy \\at h", timeOf(2004, 3, 1, 10, 5, 7, 0), "new RF_DatetimeClass(104, 2, 1, 10, 5, 7, 0)",
         false},
    };
    for (const Date& d : dates)
        checks.push_back({std::string("RF_FormatDate(") + jsQuote(d.mask) + ", " + d.js + ")",
                          dateText(d.mask, d.t, d.null)});
    struct Str {
        const char* mask;
        const char* text;
        bool null;
    };
    // One text is shorter than its mask, five characters for six places, and one is null under a
    // mask that has a section for null.
    const Str strings[] = {{"@@-@@", "abcd", false}, {"(@@@) @@@", "12345", false}, {"[GENERAL]", "x y", false},
                           {"@@@;\"(none)\"", "", true}, {"!@", "z", false}};
    for (const Str& s : strings)
        checks.push_back({std::string("RF_FormatString(") + jsQuote(s.mask) + ", " +
                              (s.null ? std::string("null") : jsQuote(s.text)) + ")",
                          stringText(s.mask, s.text, s.null)});
    return checks;
}

// Under the test's own locale: its short date, decimal and thousands characters.
std::vector<Check> localeChecks()
{
    // The caller has to hold a Locale(true), since the expected texts are formatted here and now.
    // Under dd.MM.yyyy the date, 1 March 2004, reads 01.03.2004.
    const PSH_TIME date = timeOf(2004, 3, 1, 0, 0, 0, 0, true, false);
    return {{"RF_FormatDate(\"[SHORTDATE]\", new RF_DateClass(104, 2, 1))", dateText("[SHORTDATE]", date, false)},
            {"RF_FormatNumber(\"#,##0.00\", 1234.5)", numberText("#,##0.00", 1234.5, false)},
            {"RF_FormatNumber(\"[GENERAL]\", 0.5)", numberText("[GENERAL]", 0.5, false)},
            {"RF_FormatNumber(\"[CURRENCY]\", -1234.5)", numberText("[CURRENCY]", -1234.5, false)}};
}

// Expressions, each a computed field of the expression page, evaluated by the grid on row 2.
const char* const kExpressions[] = {
    "mid(name, 2, 3)",
    "replace(name, 2, 3, 'XY')",
    "right(name, 3)",
    "fill(left(name, 2), 5)",
    "wordcap(name + ' wide world')",
    "lefttrim('  ' + name + ' ') + '|'",
    "string(pos(name, 'e', 3))",
    "string(lastpos(name, 'e'))",
    "string(daysafter(d, date(2005, 1, 10)))",
    "string(relativedate(d, 3), 'yyyy-mm-dd')",
    "string(relativetime(t, 5), 'hh:mm:ss')",
    "string(year(dt)) + '/' + string(month(dt)) + '/' + string(day(dt))",
    "string(hour(dt)) + ':' + string(minute(dt)) + ':' + string(second(dt))",
    "dayname(d)",
    "if(name like 's%nd', 'yes', 'no')",
    "if(name like 'sec!_%' escape '!', 'yes', 'no')",
    "if(n between 1 and 3, 'in', 'out')",
    "if(n in (1, 2, 5), 'in', 'out')",
    "string(amount, '#,##0.00;(#,##0.00)')",
    "string(round(amount / 7, 2))",
    "string(truncate(amount / 7, 2))",
    "string(sign(amount))",
    "string(fact(n + 2))",
    "string(logten(n * 500))",
    "string(n[1])",
    "string(n.original * 10)",
    // its source, the comment over its client function, ends no script element and opens no other
    "name + ' */ </script><!--<script> -->'",
};

// Names the fields e0, e1 and so on by their place in kExpressions. expressionChecks() counts the
// same way, so both loops have to go through the whole list in the same order.
std::string expressionObjects()
{
    std::string s;
    int i = 0;
    for (const char* e : kExpressions) {
        // The expression is quoted as a literal of the syntax, so a double quote or tilde in it
        // would be escaped. Fields 20 high are set 22 apart, e0 at 30, e1 at 52 and e2 at 74, so
        // they do not overlap.
        s += "compute(band=detail expression=" + quoted(e) + " name=e" + std::to_string(i) +
             " x=0 y=" + std::to_string(30 + 22 * i) + " width=200 height=20 font.face=\"Arial\" font.height=\"-10\")\n";
        ++i;
    }
    return s;
}

std::string expressionSyntax()
{
    // This grid is never given a session: its rows come straight from the data block. The detail
    // band is much taller than in syntaxOf() to make room for the column of expression fields.
    return std::string("release 9;\nrowframe(units=1 color=16777215 htmlrf=yes)\n"
                       "header(height=24)\nsummary(height=0)\nfooter(height=0)\ndetail(height=620)\n") +
           kColumns + objects(true) + expressionObjects() +
           "htmlgen(browser=" + quoted(kIE) + " selflink=\"post\" clientcomputedfields=1 clientformatting=1)\n" +
           rows();
}

std::vector<Check> expressionChecks(HWND w)
{
    std::vector<Check> checks;
    int i = 0;
    for (const char* e : kExpressions) {
        std::string js = "e" + std::to_string(i); // the computed field, run on row 2
        // The expression is quoted again, here as an argument inside the request: evaluate("...",
        // 2). The grid computes it on row 2, the row on which the page has to run the field.
        std::string value = describe(w, std::string("evaluate(") + quoted(e) + ", 2)");
        checks.push_back({js, value});
        ++i;
    }
    return checks;
}

// Writes one named list without a comma or line end after it, so the caller has to put the
// separator before the next section.
void appendChecks(std::string& manifest, const char* name, const std::vector<Check>& checks)
{
    manifest += std::string("  ") + json(name) + ": [\n";
    // JSON allows no comma after the last element, so the last one gets only a line end.
    for (size_t i = 0; i < checks.size(); ++i)
        manifest += "    {\"js\": " + json(checks[i].js) + ", \"expect\": " + json(checks[i].expect) + "}" +
                    (i + 1 < checks.size() ? ",\n" : "\n");
    manifest += "  ]";
}

int writeLibraryFiles(const std::string& dir)
{
    struct File {
        const char* name;
        RF_JS_FILE_OPTIONS options;
    };
    // The four names have to match those in the files case of kCases, whose page refers to them.
    // Each entry sets a different one of the first four options, and all of them set the last.
    const File files[] = {{"common.js", {1, 0, 0, 0, 0, 0, 1}},
                          {"dates.js", {0, 1, 0, 0, 0, 0, 1}},
                          {"numbers.js", {0, 0, 1, 0, 0, 0, 1}},
                          {"strings.js", {0, 0, 0, 1, 0, 0, 1}}};
    for (const File& f : files) {
        std::string path = dir + "\\" + f.name;
        long rc = rfGenJSFile(path.c_str(), &f.options);
        if (rc != 0) {
            fprintf(stderr, "rfGenJSFile %s: %ld\n", f.name, rc);
            return 1;
        }
    }
    return 0;
}

// Returns 0 when everything has been written and 1 at the first failure. The order of the sections
// matters, because it is also the order of the text in the manifest.
int write(const std::string& dir, HWND host)
{
    CreateDirectoryA(dir.c_str(), nullptr);
    std::string manifest = "{\n  \"pages\": [";
    bool first = true;
    for (const Case& c : kCases) {
        // Comes before the grid, so that compiling, retrieving and writing the page all happen
        // under the locale of the case.
        Locale locale(c.dateLocale);
        Database db(dir);
        HWND w = seededGrid(host, syntaxOf(c), db);
        if (!w)
            return 1;
        // Moves the grid from rows 1 and 2 to row 3 before the page is taken. An answer other than
        // 0 is a failure here.
        if (c.nextPage && rfSetHTMLAction(w, "PageNext", "") != 0) {
            fprintf(stderr, "%s: no next page\n", c.name);
            return 1;
        }
        std::string page = describe(w, "rowframe.data.html");
        DestroyWindow(w);
        if (page.empty()) {
            fprintf(stderr, "%s: no page\n", c.name);
            return 1;
        }
        // The page's bytes are written as they are, and the head names the code page in which the
        // browser is to read them.
        if (!writeFile(dir + "\\" + c.name + ".html",
                       "<HTML><HEAD><META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=windows-1252\">"
                       "</HEAD><BODY>\r\n" +
                           page + "\r\n</BODY></HTML>\r\n"))
            return 1;
        // Only what changes the browser's part of the test is noted. The comma is written before
        // each entry but the first, so none is left over at the end.
        manifest += std::string(first ? "" : ",") + "\n    {\"name\": " + json(c.name) +
                    ", \"scriptable\": " + (c.scriptable ? "true" : "false") +
                    ", \"events\": " + (c.events ? "true" : "false") +
                    ", \"locale\": " + (c.dateLocale ? "true" : "false") + "}";
        first = false;
    }
    manifest += "\n  ],\n";
    {
        // The inner block ends this locale before the standard one below is constructed, so the
        // two never overlap.
        Locale own(true);
        appendChecks(manifest, "localeFormats", localeChecks());
        manifest += ",\n";
    }
    // Lives to the end of the function, so the format texts, the expression page with its values
    // and the HTML 3.2 page are all made under the standard keys.
    Locale locale(false);
    appendChecks(manifest, "formats", formatChecks());
    manifest += ",\n";
    {
        HWND w = gridWindow(host, expressionSyntax());
        if (!w)
            return 1;
        std::string page = describe(w, "rowframe.data.html");
        if (!writeFile(dir + "\\expressions.html", "<HTML><BODY>\r\n" + page + "\r\n</BODY></HTML>\r\n"))
            return 1;
        // Evaluated in the window that gave the page, so the expected values and the page come
        // from the same rows.
        appendChecks(manifest, "expressions", expressionChecks(w));
        DestroyWindow(w);
    }
    {
        // An HTML 3.2 page (no browser named) of a grid in pixels, 712 wide.
        HWND w = gridWindow(host, "release 9;\nrowframe(units=1)\nheader(height=0)\ndetail(height=20)\n"
                                  "table(column=(type=char(10) name=a))\n"
                                  "text(band=detail text=\"wide\" x=\"0\" y=\"0\" width=\"712\" height=\"16\" name=t)\n"
                                  "data(\"x\")\n");
        if (!w)
            return 1;
        const std::string page = describe(w, "rowframe.data.html");
        DestroyWindow(w);
        if (!writeFile(dir + "\\html32.html", "<HTML><BODY>\r\n" + page + "\r\n</BODY></HTML>\r\n"))
            return 1;
    }
    // Gives the checker the exact text of the note in row 1, with its control and high bytes
    // escaped by json().
    manifest += ",\n  \"badText\": " + json(kBadText) + "\n}\n";
    if (writeLibraryFiles(dir) != 0)
        return 1;
    // Written last, after the pages and the library files, so a run that fails earlier does not
    // write a manifest.
    return writeFile(dir + "\\manifest.json", manifest) ? 0 : 1;
}

std::string rowsText(HWND w)
{
    // Only this answer ends the rows. Another negative answer is an item without a value and
    // counts as an empty text.
    constexpr long kNoSuchRow = -1;
    std::string out;
    for (long row = 1;; ++row) {
        std::string line;
        // Has to cover the sixteen columns of kColumns. The computed fields are not columns and
        // are left out.
        for (short c = 1; c <= 16; ++c) {
            char text[512] = {};
            long rc = rfGetItemString(w, row, c, text, sizeof text, 0, 0);
            // For a row past the end this happens at its first column, and the line begun for it
            // is dropped.
            if (rc == kNoSuchRow)
                return out;
            /* a null item reads as nothing */
            line += (c > 1 ? "\t" : "") + std::string(rc < 0 ? "" : text);
        }
        out += json(line) + "\n";
    }
}

// The first row on page as the next page of the grid writes it into its context header.
std::string firstRowOnPage(HWND w)
{
    // The page is written anew after the action, so the answer shows where the grid stands now and
    // not where the posted page stood.
    const std::string page = describe(w, "rowframe.data.html");
    const std::string head = "htmlrf.context = \"(htmlrf ";
    const size_t at = page.find(head);
    if (at == std::string::npos)
        return "?";
    const size_t start = at + head.size();
    // Takes what lies between the head and the next closing bracket. If there is no bracket, the
    // count is larger than the rest and substr stops at the end of the page.
    return page.substr(start, page.find(')', start) - start);
}

int apply(const std::string& dir, HWND host)
{
    for (const Case& c : kCases) {
        std::string post;
        // A case without a post is skipped and gets no .rows file, so a run may apply any subset
        // of the cases.
        if (!readFile(dir + "\\" + c.name + ".post", &post))
            continue;
        size_t eol = post.find('\n');
        // Without a line end the whole file is the action and the context is empty. The line end
        // has to be a bare LF: the file is read in binary, so a CR before it would stay in the
        // action.
        std::string action = post.substr(0, eol);
        // Everything after the first line end belongs to the context, further line ends included.
        std::string context = eol == std::string::npos ? "" : post.substr(eol + 1);
        Locale locale(c.dateLocale);
        Database db(dir);
        HWND w = seededGrid(host, syntaxOf(c), db);
        if (!w)
            return 1;
        // The grid stands as it does after seeding, for ie_next as well, so where the posted page
        // stood has to come from the context. The answer is not judged here but written out for
        // the checker.
        short rc = rfSetHTMLAction(w, action.c_str(), context.c_str());
        // The first line of the file is the answer, the second the first row on the page, and the
        // rest are the rows.
        std::string out = std::to_string(rc) + "\n" + firstRowOnPage(w) + "\n" + rowsText(w);
        DestroyWindow(w);
        if (!writeFile(dir + "\\" + c.name + ".rows", out))
            return 1;
    }
    return 0;
}

} // namespace

// Returns 0 for success, 1 for a failure in the work and 2 for an unknown command. Both ways of
// starting the program, by arguments and by serve, come through here.
int run(const std::string& command, const std::string& dir, HWND host)
{
    CreateDirectoryA(dir.c_str(), nullptr);
    // The library is made once for a folder: while serve gets the same DIR again it is reused, and
    // another DIR gets one of its own.
    if (g_library != dir + "\\picks.qwl" && !makeLibrary(dir))
        return 1;
    if (command == "write")
        return write(dir, host);
    if (command == "apply")
        return apply(dir, host);
    fprintf(stderr, "unknown command %s\n", command.c_str());
    return 2;
}

int main(int argc, char** argv)
{
    if (argc == 2 && strcmp(argv[1], "serve") == 0) {
        // One host window serves all the commands of the session and goes when the input ends.
        Host host;
        char line[2048];
        while (fgets(line, sizeof line, stdin)) {
            std::string text = line;
            // Strips LF and CR alike, so it does not matter which line ends the other process
            // writes.
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
                text.pop_back();
            // Splits at the first blank only, so the folder name may itself contain blanks. A line
            // without a blank has no folder and is answered with 2 without running anything.
            const size_t blank = text.find(' ');
            const int rc = blank == std::string::npos
                               ? 2
                               : run(text.substr(0, blank), text.substr(blank + 1), host.window);
            printf("done %d\n", rc);
            // Output to a pipe is buffered, so without the flush the process waiting for this
            // answer would not get it and both sides would wait for each other.
            fflush(stdout);
        }
        // The exit code says nothing about the commands, since each has had its code on its own
        // done line.
        return 0;
    }
    // The command is checked before the host window is made, so a wrong call has no effect beyond
    // the message.
    if (argc != 3 || (strcmp(argv[1], "write") != 0 && strcmp(argv[1], "apply") != 0)) {
        fprintf(stderr, "usage: qw_web_pages write|apply DIR, or qw_web_pages serve\n");
        return 2;
    }
    Host host;
    return run(argv[1], argv[2], host.window);
}
