/* Test support of the grid-model tests: a hand-built grid (columns, arguments, group records) to
 * parse expressions against, and a compact prefix dump of expression trees to compare with. */
#ifndef QW_TESTS_GRID_MODEL_EXPR_FIXTURE_H
#define QW_TESTS_GRID_MODEL_EXPR_FIXTURE_H

#include <string>
#include "grid/expr/expr.h"
#include "grid/model/model.h"

struct ExprGrid {
    ExprGrid();
    ~ExprGrid();
    /* Parses text for the wanted kind; the first message goes to message. */
    RF_EXPR_NODE* parse(const char* text, unsigned wanted, int constant_form = 0);
    RF_INSTANCE grid{};
    RF_DEFINITION def{};
    std::string message;
};

/* Prefix form of a tree: (code operands...), columns #n, constants as written, roots R<code>. */
std::string dump(const RF_EXPR_NODE* node);

#endif
