// What every grid window test needs: qwrfeng's rows, the engine's classes registered in the test
// program, and message boxes answered by a hook for the whole run; the recording handler table.
#ifndef QW_TESTS_GRID_WINDOW_GRID_WINDOW_ENV_H
#define QW_TESTS_GRID_WINDOW_GRID_WINDOW_ENV_H

#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "grid/view/handlers.h"

namespace gw {

// Two columns and four stored rows.
constexpr char kSyntax[] =
    "release 9;\ndetail(height=80)\ntable(column=(type=char(10) name=a) column=(type=long name=b)"
    " update=\"t\")\n"
    "column(band=detail id=1 name=a x=1 y=1 width=50 height=20 tabsequence=10)\n"
    "column(band=detail id=2 name=b x=60 y=1 width=50 height=20 tabsequence=20)\n"
    "data(\"r1\" 1 \"r2\" 2 \"r3\" 3 \"r4\" 4)\n";
// The same grid without rows.
constexpr char kEmptySyntax[] =
    "release 9;\ndetail(height=80)\ntable(column=(type=char(10) name=a) column=(type=long name=b))\n"
    "column(band=detail id=1 name=a x=1 y=1 width=50 height=20 tabsequence=10)\n"
    "column(band=detail id=2 name=b x=60 y=1 width=50 height=20 tabsequence=20)\n";

// Puts a handler table in place for one test and the previous one back.
class HandlerSwap {
public:
    explicit HandlerSwap(const RF_VIEW_HANDLERS& rows) : saved_(rfViewExchangeHandlers(rows)) {}
    ~HandlerSwap() { rfViewExchangeHandlers(saved_); }

private:
    RF_VIEW_HANDLERS saved_;
};

// The handler table of the wiring with changes.
RF_VIEW_HANDLERS WiredHandlers();

// The pixels within `around` of a shown grid that its current cell's focus frame changes: the
// window painted with the focus frame switched off, then on, and the two compared.
std::vector<POINT> FocusFramePixels(HWND window, RF_INSTANCE* grid, const RECT& around);

// Whether every point lies on the edge of the rectangle (its outermost rows and columns).
bool OnEdge(const std::vector<POINT>& points, const RECT& rect);

} // namespace gw

#endif
