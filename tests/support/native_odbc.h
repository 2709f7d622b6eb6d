// The test's own ODBC connection (odbc32 straight to the database's driver, none of the runtime):
// what a test makes in a database before the runtime reads it, and the database's own answers
// that the runtime's are checked against.
//
//     qwt::NativeOdbc db("DRIVER=SQLite3;Database=/tmp/x.db");
//     db.run("CREATE TABLE t (a integer)");            // a failure is the test's failure
//     double n = db.number("SELECT COUNT(*) FROM t");   // the first column of the first row
//     auto rows = db.rows("SELECT a FROM t");          // every row's columns as text, "<null>"
#ifndef QW_TESTS_SUPPORT_NATIVE_ODBC_H
#define QW_TESTS_SUPPORT_NATIVE_ODBC_H

#include <windows.h>

#include <sql.h>
#include <sqlext.h>

#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <vector>

namespace qwt {

class NativeOdbc {
public:
    using Rows = std::vector<std::vector<std::string>>;

    explicit NativeOdbc(const std::string& connect)
    {
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_);
        SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_);
        std::string text = connect;
        SQLCHAR out[1024];
        SQLSMALLINT length = 0;
        connected_ = SQL_SUCCEEDED(SQLDriverConnect(dbc_, nullptr, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS,
                                                    out, sizeof out, &length, SQL_DRIVER_NOPROMPT));
    }
    ~NativeOdbc()
    {
        if (connected_)
            SQLDisconnect(dbc_);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
        SQLFreeHandle(SQL_HANDLE_ENV, env_);
    }
    NativeOdbc(const NativeOdbc&) = delete;
    NativeOdbc& operator=(const NativeOdbc&) = delete;

    bool connected() const { return connected_; }
    void run(const std::string& sql) { execute(sql, nullptr); }
    Rows rows(const std::string& sql)
    {
        Rows out;
        execute(sql, &out);
        return out;
    }
    double number(const std::string& sql)
    {
        Rows out = rows(sql);
        if (out.empty() || out[0].empty() || out[0][0] == "<null>") {
            ADD_FAILURE() << sql << ": no number";
            return 0;
        }
        return strtod(out[0][0].c_str(), nullptr);
    }

private:
    void execute(const std::string& sql, Rows* rows)
    {
        SQLHSTMT st = nullptr;
        SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &st);
        std::string text = sql;
        SQLRETURN r = SQLExecDirect(st, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS);
        if (!SQL_SUCCEEDED(r) && r != SQL_NO_DATA) {
            SQLCHAR state[6] = {}, message[512] = {};
            SQLINTEGER native = 0;
            SQLSMALLINT length = 0;
            SQLGetDiagRec(SQL_HANDLE_STMT, st, 1, state, &native, message, sizeof message, &length);
            ADD_FAILURE() << sql << ": " << message;
        }
        SQLSMALLINT columns = 0;
        if (SQL_SUCCEEDED(r) && rows)
            SQLNumResultCols(st, &columns);
        while (columns > 0 && SQL_SUCCEEDED(SQLFetch(st))) {
            std::vector<std::string> row;
            for (SQLSMALLINT c = 1; c <= columns; ++c) {
                char value[256] = "";
                SQLLEN got = 0;
                SQLGetData(st, c, SQL_C_CHAR, value, sizeof value, &got);
                row.push_back(got == SQL_NULL_DATA ? "<null>" : value);
            }
            rows->push_back(row);
        }
        SQLFreeHandle(SQL_HANDLE_STMT, st);
    }

    SQLHENV env_ = nullptr;
    SQLHDBC dbc_ = nullptr;
    bool connected_ = false;
};

}  // namespace qwt

#endif
