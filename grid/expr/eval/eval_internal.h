/* Inside the evaluation folder: what the evaluators share. Reading a column reference's item,
 * computed-field roots by name, aggregate result lists, retrieval arguments, the text helpers and
 * the comparisons of IN, BETWEEN and CASE. Relies on the grid records and the hook rows of
 * eval.h. */
#ifndef QW_GRID_EXPR_EVAL_EVAL_INTERNAL_H
#define QW_GRID_EXPR_EVAL_EVAL_INTERNAL_H

#include <mbstring.h>
#include <string.h>
#include <atomic>
#include "grid/expr/eval/eval.h"
#include "values/values.h"

namespace qw::grid::eval {

/* A count of the script functions called from expressions in the process: every call after a
 * read moves it away from the count the read answered, so two equal reads say that no function
 * was called between them (script_calls.cpp). The count a read answers is marked (odd); a read of
 * an unmarked count marks it. */
extern std::atomic<uint32_t> g_script_calls;
uint32_t markScriptCalls();
inline uint32_t scriptCallCount()
{
    const uint32_t count = g_script_calls.load(std::memory_order_acquire);
    return count & 1 ? count : markScriptCalls();
}

/* An item read for a column reference: the value (null for a null item or a row outside the
 * buffer) and what its release needs. Releases itself. */
class Item {
public:
    Item(RF_EVAL_CONTEXT* c, int column, int32_t row, bool original);
    Item(RF_EVAL_CONTEXT* c, const RF_EXPR_NODE* colref);
    ~Item();
    Item(const Item&) = delete;
    Item& operator=(const Item&) = delete;
    const void* value() const { return value_; }
    int coltype() const { return coltype_; }
    bool inRange() const { return in_range_; }

private:
    RF_INSTANCE* grid_ = nullptr;
    int column_ = 0;
    int mode_ = 0;
    int coltype_ = 0;
    bool in_range_ = false;
    void* value_ = nullptr;
};

/* The row record at a 0-based row of the context's buffer, or null outside it. */
RF_ROW* rowAt(const RF_EVAL_CONTEXT* c, int32_t row);
/* The row's header and this grid's line record of it. */
RF_ROW_HEADER* headerOf(const RF_ROW* row);
RF_LINE_RECORD* lineOf(const RF_EVAL_CONTEXT* c, const RF_ROW* row);

/* A comparison operator (RF_OP_LT to RF_OP_GE) on two number operands: false when either is null. */
int compareNumberOperands(unsigned op, const RF_EXPR_NODE* a, const RF_EXPR_NODE* b, RF_EVAL_CONTEXT* c);

/* The expression of the computed field named by a reference node (codes 204 to 207), or null. */
const RF_EXPR_NODE* computeRoot(const RF_EVAL_CONTEXT* c, const RF_EXPR_NODE* ref);
/* Guards the evaluation of computed-field roots against fields that refer to themselves. */
class ComputeDepth {
public:
    ComputeDepth();
    ~ComputeDepth();
    bool ok() const { return ok_; }

private:
    uint32_t word_;
    bool ok_;
};

/* The entry of an aggregate result reference (91, 170) for the context row: recomputed first
 * when the grid is marked dirty, a running sum too (read first, it would find no results yet);
 * null when there is none. */
void* aggregateEntry(RF_EVAL_CONTEXT* c, const RF_EXPR_NODE* ref);
/* The aggregate node an aggregate result reference stands for, or null. */
const RF_EXPR_NODE* aggregateNode(const RF_EVAL_CONTEXT* c, const RF_EXPR_NODE* ref);
/* The type of a node, an aggregate result reference taking its aggregate's type. */
RF_EXPR_TYPE valueType(const RF_EVAL_CONTEXT* c, const RF_EXPR_NODE* node);

/* The retrieval argument entry of the index, or null. */
const RF_RETRIEVE_ARG* retrieveArg(const RF_EVAL_CONTEXT* c, int index);

/* Operands of the node layouts. */
inline const RF_EXPR_NODE* op(const RF_EXPR_NODE* n, int i)
{
    return reinterpret_cast<const RF_EXPR_QUATERNARY*>(n)->op[i];
}
inline const RF_EXPR_NODE* left(const RF_EXPR_NODE* n) { return reinterpret_cast<const RF_EXPR_BINARY*>(n)->left; }
inline const RF_EXPR_NODE* right(const RF_EXPR_NODE* n) { return reinterpret_cast<const RF_EXPR_BINARY*>(n)->right; }
inline const RF_EXPR_NODE* operand(const RF_EXPR_NODE* n) { return reinterpret_cast<const RF_EXPR_UNARY*>(n)->operand; }
inline const RF_EXPR_NODE* rootExpr(const RF_EXPR_NODE* n) { return reinterpret_cast<const RF_EXPR_ROOT*>(n)->expr; }

/* A string operand, released when it goes. */
class Str {
public:
    Str(const RF_EXPR_NODE* node, RF_EVAL_CONTEXT* c) : grid_(c->grid), s_(rfExprEvalValue(node, c)) {}
    ~Str() { rfStringRelease(grid_, s_); }
    Str(const Str&) = delete;
    Str& operator=(const Str&) = delete;
    bool null() const { return !s_; }
    const char* text() const { return s_ ? s_->text : nullptr; }
    size_t length() const { return s_ ? strlen(s_->text) : 0; }
    RF_EXPR_STRING* take()
    {
        RF_EXPR_STRING* s = s_;
        s_ = nullptr;
        return s;
    }

private:
    RF_INSTANCE* grid_;
    RF_EXPR_STRING* s_;
};

/* Truncation toward zero of a non-null number into the 32-bit range. */
long truncLong(double value);

/* Byte comparison of texts (the multibyte comparison in a multibyte code page): <0, 0, >0. */
int compareBytes(const char* a, const char* b);
/* The locale's case-sensitive comparison (multibyte in a multibyte code page): <0, 0, >0. */
int compareLocale(const char* a, const char* b);

/* Equality and order of a value against an element for IN, BETWEEN and CASE, by value type
 * (RF_TYPE_*): the element's value is evaluated with the evaluator of the type; *null tells a
 * null element. The answer is element - value as -1, 0 or 1. */
struct TypedValue {
    RF_EXPR_TYPE type;
    double number;
    RF_EXPR_STRING* string;
    PSH_TIME time;
};
/* Evaluates a value of the type; null() when it is null. The string is released by release. */
TypedValue evalTyped(const RF_EXPR_NODE* node, RF_EXPR_TYPE type, RF_EVAL_CONTEXT* c);
bool isNull(const TypedValue& v);
void release(RF_INSTANCE* grid, TypedValue& v);
/* a - b as -1, 0, 1 for two non-null values of one type. */
int compareTyped(const TypedValue& a, const TypedValue& b);

/* Script calls of the other evaluators (number, string, boolean, date, time). */
double scriptNumber(const RF_EXPR_NODE* node, RF_EVAL_CONTEXT* c);
RF_EXPR_STRING* scriptString(const RF_EXPR_NODE* node, RF_EVAL_CONTEXT* c);
int scriptBool(const RF_EXPR_NODE* node, RF_EVAL_CONTEXT* c);
PSH_TIME scriptDateTime(const RF_EXPR_NODE* node, RF_EVAL_CONTEXT* c);

/* shdtParse of the text operand of a function node (DATE, DATETIME, TIME, ISDATE, ISTIME) in a
 * mode: 0 with the record in *t, else refused (a null text too) with *t untouched. A constant
 * text's answer is kept in the pass's record of the context, when it has one. */
int parseOperand(const RF_EXPR_NODE* n, RF_EVAL_CONTEXT* c, int mode, PSH_TIME* t);

/* The date and time part functions (124 to 126, 128, 131 to 133, 136, 137) and DAYNAME (127). */
double datePart(const RF_EXPR_NODE* node, RF_EVAL_CONTEXT* c);
RF_EXPR_STRING* dayName(const RF_EXPR_NODE* node, RF_EVAL_CONTEXT* c);

/* IF and CASE of the number and string kinds (143, 258; 144, 259). */
double choiceNumber(const RF_EXPR_NODE* node, RF_EVAL_CONTEXT* c);
RF_EXPR_STRING* choiceString(const RF_EXPR_NODE* node, RF_EVAL_CONTEXT* c);
/* The branch a CASE node chooses (its result, the ELSE result, or null). */
const RF_EXPR_NODE* caseBranch(const RF_EXPR_NODE* node, RF_EVAL_CONTEXT* c);

/* Crosstab values (191 to 194, 198, 228 to 231, 235). */
double crosstabValue(const RF_EXPR_NODE* node, RF_EVAL_CONTEXT* c);

/* PAGE (168), PAGEABS (276), PAGECOUNT (169), PAGEACROSS (243), PAGECOUNTACROSS (244) and
 * ROWHEIGHT (208) for the context row. */
double pageFunction(const RF_EXPR_NODE* node, RF_EVAL_CONTEXT* c);

/* STRING of a value (139, 140, 141, 180). */
RF_EXPR_STRING* stringFunction(const RF_EXPR_NODE* node, RF_EVAL_CONTEXT* c);

/* The texts the evaluators write. */
inline constexpr char kTrue[] = "true";
inline constexpr char kFalse[] = "false";
inline constexpr char kFoPageNumber[] = "<fo:page-number/>";
inline constexpr char kFoPageCount[] = "<fo:page-count/>";
inline constexpr char kMaskGeneral[] = "[GENERAL]";
inline constexpr char kMaskDateTime[] = "[SHORTDATE] [TIME]";
inline constexpr char kMaskDate[] = "[SHORTDATE]";
inline constexpr char kMaskTime[] = "[TIME]";

/* Display-format kinds of rfCompileDisplayMask. */
enum MaskKind { MASK_STRING = 1, MASK_NUMBER = 2, MASK_DATE = 3, MASK_TIME = 5 };

} // namespace qw::grid::eval

#endif
