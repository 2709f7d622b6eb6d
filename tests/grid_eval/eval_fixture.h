/* Test support of the evaluation tests: a compiled grid with one column of each kind and two
 * computed fields, rows set through the row store's operations, and the evaluation of expression
 * texts parsed against the grid (for a row, by the evaluator of their kind). */
#ifndef QW_TESTS_GRID_EVAL_EVAL_FIXTURE_H
#define QW_TESTS_GRID_EVAL_EVAL_FIXTURE_H

#include <optional>
#include <string>
#include "grid/data/data.h"
#include "grid/expr/eval/eval.h"
#include "values/values.h"

/* Columns: 1 s char(20), 2 n number, 3 l long, 4 d date, 5 dt datetime, 6 t time,
 * 7 dec decimal(2), 8 k char(10), 9 r real, 10 u ulong. Computed fields: twice = n * 2,
 * label = s + '!'. */
struct EvalGrid {
    /* The fixture's syntax with extra objects, or a syntax of its own. */
    explicit EvalGrid(const std::string& extra = "", const char* syntax = nullptr);
    ~EvalGrid();
    EvalGrid(const EvalGrid&) = delete;
    EvalGrid& operator=(const EvalGrid&) = delete;

    /* Appends an empty row; its 0-based index. */
    int32_t addRow();
    void setText(int32_t row, int column, const char* text);
    void setNumber(int32_t row, int column, double value);
    void setLong(int32_t row, int column, int32_t value);
    void setTime(int32_t row, int column, int year, int month, int day, int hour, int minute, int second,
                 long usec = 0);

    /* The root of a text (any kind), or null with the parser's message kept. */
    RF_EXPR_NODE* parse(const char* text);
    /* Evaluations at a 0-based row (the root's own expression). */
    std::optional<double> number(const char* text, int32_t row = 0);
    std::optional<std::string> string(const char* text, int32_t row = 0);
    int boolean(const char* text, int32_t row = 0);
    PSH_TIME datetime(const char* text, int32_t row = 0);
    std::string describe(const char* request);

    RF_INSTANCE* inst = nullptr;
    std::string message;
    char error[RF_COMPILE_ERROR_SIZE] = "";
};

/* "yyyy-mm-dd hh:mm:ss.ffffff" of a value, "-" for a missing date or time part. */
std::string timeText(const PSH_TIME& t);

#endif
