/* What a DLL's wiring leaves in its hook tables, printed for the wiring check
 * (cmake/check_wiring.py): one line per row, "<table> <row> <required|optional> <filled|empty>".
 * A dump program runs the DLL's own install function first, exactly as process attach does, then
 * prints every table of that DLL. With "--empty <table>.<row>" it empties that row of the live
 * table after the wiring ran (the check's own test plants an empty row so). */
#ifndef QW_TESTS_WIRING_ROWS_ROWS_DUMP_H
#define QW_TESTS_WIRING_ROWS_ROWS_DUMP_H

#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/hook_table.h"

namespace qwt::wiring {

// The row named "<table>.<row>" by --empty, or empty.
inline std::string& planted_empty()
{
    static std::string name;
    return name;
}

inline void read_arguments(int argc, char** argv)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--empty") == 0)
            planted_empty() = argv[i + 1];
}

// Prints the rows of one table; planted says whether the planted row was one of them and emptied.
template <class Rows>
void print_rows(const char* table, const Rows& rows)
{
    Rows::each_row([&](const char* name, qw::foundation::HookNeed need, auto row) {
        std::printf("%s %s %s %s\n", table, name, need == qw::foundation::HookNeed::required ? "required" : "optional",
                    rows.*row ? "filled" : "empty");
    });
}

// A copy of the rows with the planted row emptied, when it is a row of this table.
template <class Rows>
bool plant(const char* table, Rows* rows)
{
    bool planted = false;
    Rows::each_row([&](const char* name, qw::foundation::HookNeed, auto row) {
        if (planted_empty() == std::string(table) + "." + name) {
            rows->*row = nullptr;
            planted = true;
        }
    });
    return planted;
}

// A table that the dump reads and may change through its owner's exchange.
template <class Rows>
void dump(const char* table, Rows (*exchange)(const Rows&))
{
    Rows rows = exchange({});
    plant(table, &rows);
    exchange(rows);
    print_rows(table, rows);
}

// A table kept in a HookTable the owner hands out.
template <class Rows>
void dump(const char* table, qw::foundation::HookTable<Rows>& held)
{
    Rows rows = held.rows();
    if (plant(table, &rows))
        held.exchange(rows);
    print_rows(table, held.rows());
}

// A table whose owner answers only the rows in force (no exchange): read only.
template <class Rows>
void dump(const char* table, const Rows& (*in_force)())
{
    Rows rows = in_force();
    if (plant(table, &rows)) {
        std::printf("%s cannot be emptied: its owner has no exchange\n", planted_empty().c_str());
        return;
    }
    print_rows(table, rows);
}

}  // namespace qwt::wiring

// One table by its struct's name, which the check matches against the tree's QW_HOOK_ROWS lists.
#define QW_DUMP_ROWS(Rows, door) qwt::wiring::dump<Rows>(#Rows, door)

#endif
