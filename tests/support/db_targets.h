// The databases a test writes through our ODBC driver: a SQLite file of the run (in the Wine
// prefix's temporary folder, named by the test and the process; see host_temp_file.h) and, when
// the test run started one, the suite's PostgreSQL server (QW_TEST_PG), each named for the
// parameterized test's name.
#ifndef QW_TESTS_SUPPORT_DB_TARGETS_H
#define QW_TESTS_SUPPORT_DB_TARGETS_H

#include "tests/support/host_temp_file.h"

#include <stdlib.h>

#include <string>
#include <vector>

namespace qwt {

struct DbTarget {
    const char* name;
    std::string connect;  // the ODBC connection text
};

// The host path of the run's SQLite file for the stem ("qw_<stem>_<process>.db").
inline std::string SqliteTestFile(const char* stem) { return HostTempFile(stem, "db"); }

inline std::vector<DbTarget> DbTargets(const char* stem)
{
    std::vector<DbTarget> list{{"SQLite", "DRIVER=SQLite3;Database=" + SqliteTestFile(stem) + ";Timeout=2000"}};
    if (const char* pg = getenv("QW_TEST_PG"))
        list.push_back({"PostgreSQL", pg});
    return list;
}

}  // namespace qwt

#endif
