// A computed field named in another's expression, in a window of the shipped engine: the name finds
// the field's expression as it stands, also after a Modify gave it a new one (the name index keeps
// the object, not a copy of its expression).
#include <windows.h>

#include <gtest/gtest.h>

#include "tests/support/shipped_grid.h"

namespace {

TEST(ComputedNames, ANamedFieldIsEvaluatedWithItsExpressionAfterModify)
{
    shipped::Host host;
    HWND w = shipped::GridWindow(host.window,
                                 "release 9;\nrowframe(units=1)\ndetail(height=20)\ntable(column=(type=long name=a))\n"
                                 "compute(band=detail expression=\"a + 1\" name=calc x=0 y=0 width=40 height=16)\n"
                                 "compute(band=detail expression=\"calc * 2\" name=twice x=50 y=0 width=40 height=16)\n"
                                 "data(3 10)\n",
                                 300, 100);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(shipped::Describe(w, "evaluate('twice', 1) evaluate('twice', 2)"), "8\n22");
    ASSERT_EQ(shipped::Modify(w, "calc.expression='a * 10'"), "");
    EXPECT_EQ(shipped::Describe(w, "evaluate('twice', 1) evaluate('twice', 2) calc.expression"), "60\n200\na * 10");
    DestroyWindow(w);
}

} // namespace
