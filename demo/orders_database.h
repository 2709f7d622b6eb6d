// The demo's database: the tables it works on, the rows it seeds them with on first run (made
// deterministically here, at build time), and the set-up statements its open event runs.
#ifndef QW_DEMO_ORDERS_DATABASE_H
#define QW_DEMO_ORDERS_DATABASE_H

#include <string>
#include <vector>

namespace qw::demo {

// The DBParm of the embedded default: SQLite through the ODBC driver, the file orders.db beside
// the executable.
constexpr const char* kDefaultDatabaseFile = "orders.db";
// The DBParm of a file in a folder a script gives: head + folder + tail.
std::string sqlite_dbparm_head();
std::string sqlite_dbparm_tail(const std::string& file);

// A table of the demo: the query that finds it there, and the statements that make and seed it
// when it is missing (customers before orders, whose rows name them).
struct TableSetup {
    std::string probe;
    std::vector<std::string> statements;
};
std::vector<TableSetup> table_setups();

}  // namespace qw::demo

#endif
