// The hook-table template: only non-null rows are installed, exchange and reset, and the first
// required row that is missing is named.
#include <gtest/gtest.h>

#include "foundation/foundation.h"

namespace {

// Builds a hook table of one optional and two required rows and takes it through install, exchange
// and reset, checking after the steps which rows are filled and which required row is named as
// missing. The steps share one table, so each expectation depends on the calls before it.
#define TEST_HOOKS_TABLE(X)                                                                                       \
    X(optional, int, first, (int a))                                                                              \
    X(required, int, second, (int a, int b))                                                                      \
    X(required, void, third, ())

QW_HOOK_ROWS(TEST_HOOKS, TEST_HOOKS_TABLE)

int one(int) { return 1; }
int two(int, int) { return 2; }
// Same signature as two but a different function, so a pointer comparison shows which of them the
// second row holds.
int other(int, int) { return 3; }
void none() {}

TEST(HookTable, InstallsOnlyFilledRowsAndNamesTheFirstMissingRequiredOne)
{
    qw::foundation::HookTable<TEST_HOOKS> table;
    EXPECT_STREQ(table.missing_required(), "second");

    TEST_HOOKS rows = {};
    rows.second = two;
    table.install(rows);
    EXPECT_STREQ(table.missing_required(), "third");

    TEST_HOOKS more = {};
    more.first = one;
    more.third = none;
    table.install(more);  // second stays as installed before
    EXPECT_EQ(table.rows().second, two);
    EXPECT_EQ(table.rows().first, one);
    EXPECT_EQ(table.missing_required(), nullptr) << "an optional row may stay empty";

    TEST_HOOKS stand_in = {};
    stand_in.second = other;
    // The new table fills second alone, so third becomes the first required gap, while previous
    // keeps all three old rows for the swap back below.
    const TEST_HOOKS previous = table.exchange(stand_in);
    EXPECT_EQ(previous.first, one);
    EXPECT_EQ(table.rows().first, nullptr) << "exchange replaces the whole table";
    EXPECT_STREQ(table.missing_required(), "third");
    table.exchange(previous);
    EXPECT_EQ(table.rows().second, two);

    table.reset();
    EXPECT_EQ(table.rows().second, nullptr);
    EXPECT_STREQ(table.missing_required(), "second");
}

}  // namespace
