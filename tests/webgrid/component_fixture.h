// The fixture of the web grid component's tests: one component object made through
// qwrfweb.dll's class factory and driven through IDispatch, a SQLite file of three rows reached
// through our ODBC driver, and context services of the test's own that record the component's
// trace and transaction votes.
#ifndef QW_TESTS_WEBGRID_COMPONENT_FIXTURE_H
#define QW_TESTS_WEBGRID_COMPONENT_FIXTURE_H

#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>
#include <sql.h>
#include <sqlext.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "sessions/component/component.h"
#include "sessions/services/context_services.h"
#include "tests/support/page_context.h"

namespace qwt::webgrid {

// Makes one grid object per test and drives it by method name over a throwaway database file.
// Component loads the library and takes the object from its class factory; retrieved then builds
// the file, creates the grid, connects it and fetches the rows, and call carries each request and
// returns an Answer. Stored data is checked past the component, over a separate ODBC connection.
// Traced installs recorders for log lines and votes before the object is made and removes them
// after it is released.
const CLSID kClsid = {0x9EDE9371, 0xD7D7, 0x11D5, {0xA2, 0x1D, 0x00, 0xC0, 0x4F, 0x60, 0xFA, 0x75}};

// The id is the key and has no update mark, while name and price can be updated; price is in the
// table but has no column on the band. The ORDER BY fixes the row numbers whatever the order of
// insertion.
constexpr const char* kSyntax =
    "release 9;\ndetail(height=20)\n"
    "table(column=(type=long name=id dbname=\"wg_t.id\" key=yes) column=(type=char(20) name=name "
    "dbname=\"wg_t.name\" update=yes) column=(type=number name=price dbname=\"wg_t.price\" update=yes)"
    " retrieve=\"SELECT id, name, price FROM wg_t ORDER BY id\" update=\"wg_t\" updatewhere=0)\n"
    "column(band=detail id=1 name=id x=\"0\" y=\"0\" width=\"60\" height=\"16\" tabsequence=10)\n"
    "column(band=detail id=2 name=name x=\"70\" y=\"0\" width=\"60\" height=\"16\" tabsequence=20)\n";

typedef HRESULT(WINAPI* GetClassObjectFn)(REFCLSID, REFIID, void**);

// Widens char by char without a code page, so it suits plain ASCII texts only.
inline std::wstring wide(const std::string& t) { return std::wstring(t.begin(), t.end()); }
// Keeps the low byte of each character; a null pointer, which is a valid empty BSTR, gives an
// empty string.
inline std::string narrow(const wchar_t* t)
{
    std::string out;
    for (; t && *t; ++t)
        out += static_cast<char>(*t);
    return out;
}

// One argument of a call.
struct Arg {
    // A text argument owns its BSTR, but Arg has no destructor and copying it copies only the
    // pointer. Component::call clears the arguments after Invoke, so an Arg passed there must not
    // be used or cleared again.
    VARIANT v;
    Arg(const char* t)
    {
        V_VT(&v) = VT_BSTR;
        V_BSTR(&v) = t ? SysAllocString(wide(t).c_str()) : nullptr;
    }
    Arg(long n)
    {
        V_VT(&v) = VT_I4;
        V_I4(&v) = n;
    }
    // Without this overload a plain int would be ambiguous between long, double and bool.
    Arg(int n) : Arg(static_cast<long>(n)) {}
    Arg(double d)
    {
        V_VT(&v) = VT_R8;
        V_R8(&v) = d;
    }
    Arg(bool b)
    {
        V_VT(&v) = VT_BOOL;
        V_BOOL(&v) = b ? VARIANT_TRUE : VARIANT_FALSE;
    }
};

// Owns the returned VARIANT and clears it. Copying is deleted because two owners would free the
// same BSTR; moving empties the source, so its destructor frees nothing.
struct Answer {
    HRESULT hr = E_FAIL;
    VARIANT v;
    Answer() { VariantInit(&v); }
    ~Answer() { VariantClear(&v); }
    Answer(const Answer&) = delete;
    Answer(Answer&& o) noexcept : hr(o.hr), v(o.v) { VariantInit(&o.v); }
    // Converts into a second VARIANT, so the answer keeps its type and a text of digits can be
    // read as a number too.
    long number() const
    {
        VARIANT c;
        VariantInit(&c);
        VariantChangeType(&c, const_cast<VARIANT*>(&v), 0, VT_I4);
        return V_I4(&c);
    }
    // Does not convert: -1.0 marks an answer that is no double, as <not text> does for one that is
    // no string.
    double real() const { return V_VT(&v) == VT_R8 ? V_R8(&v) : -1.0; }
    std::string text() const { return V_VT(&v) == VT_BSTR ? narrow(V_BSTR(&v)) : "<not text>"; }
};

// GetTempFileNameA creates an empty file when its number is 0; it is deleted so that only the
// unique name remains for the database.
inline std::string temp_file(const char* prefix)
{
    char folder[MAX_PATH], file[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    GetTempFileNameA(folder, prefix, 0, file);
    DeleteFileA(file);
    return file;
}

// The connection text for the file, with the host's path under Wine (as our driver gives it).
inline std::string connect_text(const std::string& file)
{
    typedef char*(__cdecl * UnixNameFn)(const WCHAR*);
    auto unix_name = reinterpret_cast<UnixNameFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    std::string path = file;
    // Only Wine exports this function, so on Windows the pointer is null and the path stays as it
    // is. The returned text comes from the process heap and must be freed there.
    if (unix_name) {
        std::wstring w = wide(file);
        if (char* host = unix_name(w.c_str())) {
            path = host;
            HeapFree(GetProcessHeap(), 0, host);
        }
    }
    return "DRIVER=SQLite3;Database=" + path + ";Timeout=2000";
}

// Runs the statements on the file through our ODBC driver, stopping at the first that fails; the
// first column of the last one's rows, each followed by ";", goes to `rows` when one is given.
inline bool run_sql(const std::string& file, std::initializer_list<const char*> statements,
                    std::string* rows = nullptr)
{
    SQLHENV env = nullptr;
    SQLHDBC dbc = nullptr;
    SQLHSTMT stmt = nullptr;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        return false;
    // ODBC needs the version set before a connection can be allocated from the environment.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    std::string connect = connect_text(file);
    // With NOPROMPT a bad connection text fails instead of opening a dialog, which would hang the
    // tests.
    bool ok = SQL_SUCCEEDED(SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(connect.data()), SQL_NTS,
                                             nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT));
    if (ok) {
        SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
        for (const char* sql : statements) {
            // Closes the cursor of the statement before, as the handle cannot execute again while
            // one is open; before the first it does nothing.
            SQLFreeStmt(stmt, SQL_CLOSE);
            ok = ok &&
                 SQL_SUCCEEDED(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql)), SQL_NTS));
        }
        if (ok && rows) {
            char text[256];
            SQLLEN got = 0;
            // Only the last statement's cursor is still open here. The fetch ends the loop with
            // SQL_NO_DATA, which does not count as success; three names give "one;two;three;".
            while (SQL_SUCCEEDED(SQLFetch(stmt))) {
                SQLGetData(stmt, 1, SQL_C_CHAR, text, sizeof text, &got);
                *rows += std::string(got == SQL_NULL_DATA ? "<null>" : text) + ";";
            }
        }
        // The handles go in reverse order, and the connection must be disconnected before it can
        // be freed.
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        SQLDisconnect(dbc);
    }
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return ok;
}

// A SQLite file with three rows: ids 1, 2, 3, names "one", "two", "three", prices 1.25, 2.5, 30.
inline bool make_database(const std::string& file)
{
    // Inserts the rows out of id order, so that a missing sort would show.
    return run_sql(file, {"CREATE TABLE wg_t (id integer primary key, name varchar(20), price numeric)",
                          "INSERT INTO wg_t VALUES (2, 'two', 2.5)", "INSERT INTO wg_t VALUES (1, 'one', 1.25)",
                          "INSERT INTO wg_t VALUES (3, 'three', 30)"});
}

// The names of the rows of the file, in id order, as the database holds them now.
inline std::string stored_names(const std::string& file)
{
    std::string names;
    // A new connection sees only committed changes. A failed query gives an empty text, just as an
    // empty table does.
    run_sql(file, {"SELECT name FROM wg_t ORDER BY id"}, &names);
    return names;
}

class Component : public ::testing::Test {
protected:
    // COM is initialised once for the suite, on the thread that runs the tests.
    static void SetUpTestSuite() { CoInitialize(nullptr); }
    static void TearDownTestSuite() { CoUninitialize(); }
    // A failed ASSERT here skips the test body, but TearDown still runs, so it must cope with a
    // grid that was never made.
    void SetUp() override
    {
        module = LoadLibraryA("qwrfweb.dll");
        ASSERT_NE(module, nullptr);
        auto get = reinterpret_cast<GetClassObjectFn>(
            reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
        ASSERT_NE(get, nullptr);
        IClassFactory* factory = nullptr;
        ASSERT_EQ(get(kClsid, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
        const HRESULT hr = factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&grid));
        // Released before the result is checked, so a failed creation does not leave the factory
        // behind.
        factory->Release();
        ASSERT_EQ(hr, S_OK);
        ASSERT_NE(grid, nullptr);
    }
    void TearDown() override
    {
        // The order matters: the code of Release lies in the module, so the grid goes before the
        // library, and the file is deleted last, when the grid no longer uses it.
        if (grid)
            grid->Release();
        FreeLibrary(module);
        if (!database.empty())
            DeleteFileA(database.c_str());
    }

    // Looks the name up for each call and invokes it as a method. A failed lookup returns its
    // error in hr with an empty value.
    Answer call(const char* name, std::vector<Arg> args = {})
    {
        Answer a;
        std::wstring w = wide(name);
        LPOLESTR names[] = {w.data()};
        DISPID id = 0;
        a.hr = grid->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
        if (FAILED(a.hr))
            return a;
        // DISPPARAMS takes the last argument first. These are bare copies that share the BSTRs of
        // args, so only the originals are cleared, once Invoke is done.
        std::vector<VARIANT> reversed;
        for (auto it = args.rbegin(); it != args.rend(); ++it)
            reversed.push_back(it->v);
        DISPPARAMS params = {reversed.empty() ? nullptr : reversed.data(), nullptr,
                             static_cast<UINT>(reversed.size()), 0};
        UINT bad = 0;
        a.hr = grid->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &a.v, nullptr, &bad);
        for (Arg& arg : args)
            VariantClear(&arg.v);
        return a;
    }

    // The grid of the syntax, connected to a fresh file of three rows and retrieved.
    void retrieved(const char* syntax = kSyntax, long rows = 3)
    {
        database = temp_file("qwg");
        ASSERT_TRUE(make_database(database));
        // An empty text is the success answer of create, and the calls must keep this order:
        // syntax, connection, retrieve. A failed ASSERT leaves only this method, so the calling
        // test goes on.
        ASSERT_EQ(call("create", {Arg(syntax)}).text(), "");
        const std::string parm = "ConnectString='DRIVER=SQLite3;Database=" + database + ";Timeout=2000'";
        ASSERT_EQ(call("settrans", {Arg("ODBC"), Arg(parm.c_str()), Arg(""), Arg(""), Arg(""), Arg(""), Arg("")})
                      .number(),
                  1);
        const long got = call("retrieve").number();
        // The error calls after << run only when the assertion fails.
        ASSERT_EQ(got, rows) << call("getlasterrorstring").text() << " / " << call("getlasterror").number();
    }

    HMODULE module = nullptr;
    IDispatch* grid = nullptr;
    std::string database;
};


// ---- trace and transaction votes through the process's context services

struct Recorder {
    std::vector<std::string> lines;
};
// One list for the whole process, shared by both services and the tests, so Traced clears it
// before each test.
inline Recorder& recorded()
{
    static Recorder r;
    return r;
}

struct TestLogging : LoggingContextService {
    long __stdcall server_code() override { return 1; }
    long __stdcall second() override { return 0; }
    // Does nothing, because the service is a member of the fixture and not allocated on its own.
    void __stdcall destroy(long) override {}
    long __stdcall WriteLog(const char* text) override
    {
        // Stores a copy, so the text need not outlive the call.
        recorded().lines.push_back(text);
        return 0;
    }
};

struct TestTransaction : TransactionContextService {
    long __stdcall server_code() override { return 2; }
    long __stdcall second() override { return 0; }
    void __stdcall destroy(long) override {}
    // Answers 1 for every vote and records it among the log lines, so a test can check the order
    // of both.
    long vote(const char* what)
    {
        recorded().lines.push_back(std::string("vote ") + what);
        return 1;
    }
    long __stdcall SetComplete() override { return vote("SetComplete"); }
    long __stdcall SetAbort() override { return vote("SetAbort"); }
    long __stdcall EnableCommit() override { return vote("EnableCommit"); }
    long __stdcall DisableCommit() override { return vote("DisableCommit"); }
    long __stdcall IsInTransaction() override { return 1; }
    long __stdcall IsTransactionAborted() override { return 0; }
};

class Traced : public Component {
protected:
    // Mixes several ways of writing a value: single quotes around a whole list, braces that
    // enclose a semicolon and a doubled brace, blanks around the equals sign, and a bare value
    // with a comma.
    static constexpr const char* kDbParm =
        "ConnectString='DSN=qw;UID=u;PWD={hqx;tvz}}2}',LogPass = 'pw2',Other=1;Password=ab,zq9";
    typedef ContextService*(WINAPI* SetServiceFn)(long, ContextService*);
    void SetUp() override
    {
        recorded().lines.clear();
        SetEnvironmentVariableA("com.corvane.Rowframe.trace", "yes");
        SetEnvironmentVariableA("com.corvane.Rowframe.trans.logpass", "s3cret");
        SetEnvironmentVariableA("com.corvane.Rowframe.trans.dbparm", kDbParm);
        core = LoadLibraryA("qwcore.dll");
        ASSERT_NE(core, nullptr);
        set_service = reinterpret_cast<SetServiceFn>(
            reinterpret_cast<void*>(GetProcAddress(core, "QW_SetContextService")));
        ASSERT_NE(set_service, nullptr);
        // The former services are kept so that TearDown can put them back.
        old_logging = set_service(QW_CONTEXT_LOGGING, &logging);
        old_transaction = set_service(QW_CONTEXT_TRANSACTION, &transaction);
        Component::SetUp();
    }
    void TearDown() override
    {
        // The grid is released while the recorders are still installed, since they are members
        // that die with the fixture. The core library goes last, as set_service points into it.
        Component::TearDown();
        set_service(QW_CONTEXT_LOGGING, old_logging);
        set_service(QW_CONTEXT_TRANSACTION, old_transaction);
        // A null value removes the variable from the process, so later tests do not inherit it.
        SetEnvironmentVariableA("com.corvane.Rowframe.trace", nullptr);
        SetEnvironmentVariableA("com.corvane.Rowframe.trans.logpass", nullptr);
        SetEnvironmentVariableA("com.corvane.Rowframe.trans.dbparm", nullptr);
        FreeLibrary(core);
    }
    // Matches a whole line exactly; to look for a fragment, search the text from all.
    bool has(const std::string& line) const
    {
        for (const std::string& l : recorded().lines)
            if (l == line)
                return true;
        return false;
    }
    std::string all() const
    {
        std::string t;
        for (const std::string& l : recorded().lines)
            t += l + "\n";
        return t;
    }

    HMODULE core = nullptr;
    SetServiceFn set_service = nullptr;
    ContextService* old_logging = nullptr;
    ContextService* old_transaction = nullptr;
    TestLogging logging;
    TestTransaction transaction;
};

}  // namespace qwt::webgrid

#endif
