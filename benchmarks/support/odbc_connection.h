// A plain ODBC connection for the benchmarks' own set-up and references: the environment and the
// connection of a connect string, statements run without a result, both handles freed at the end.
#ifndef QW_BENCHMARKS_SUPPORT_ODBC_CONNECTION_H
#define QW_BENCHMARKS_SUPPORT_ODBC_CONNECTION_H

#include <windows.h>
#include <sql.h>
#include <sqlext.h>

#include <string>

namespace qw::benchmarks {

struct Odbc {
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    bool open(const std::string& connect)
    {
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
            return false;
        SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
        SQLCHAR out[512];
        SQLSMALLINT length = 0;
        return SQL_SUCCEEDED(SQLDriverConnect(dbc, nullptr, (SQLCHAR*)connect.c_str(), SQL_NTS, out, sizeof out,
                                              &length, SQL_DRIVER_NOPROMPT));
    }
    void run(const char* sql)
    {
        SQLHSTMT stmt;
        SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
        SQLExecDirect(stmt, (SQLCHAR*)sql, SQL_NTS);
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    }
    ~Odbc()
    {
        if (dbc) {
            SQLDisconnect(dbc);
            SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        }
        if (env)
            SQLFreeHandle(SQL_HANDLE_ENV, env);
    }
};

}  // namespace qw::benchmarks

#endif
