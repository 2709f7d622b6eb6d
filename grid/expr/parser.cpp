/* The expression rules of the grid expression parser: operators with their precedence, operands,
 * primaries, column, computed-field and retrieval-argument references. Reads its text through the
 * tokenizer one wanted token kind at a time, pushing back what it does not want. Function calls
 * are calls.cpp; roots, lists and sort keys are roots.cpp. */
#include <ctype.h>
#include <locale.h>
#include <stdlib.h>
#include <string.h>
#include "grid/expr/parser.h"

namespace rfexpr {

/* ---- Work-state helpers. */

RF_EXPR_NODE* fail(Parser& p, unsigned id)
{
    // The first error wins, so a precise message set deep in a rule survives the more general ones
    // that outer rules report while unwinding.
    if (!p.error)
        p.error = id;
    return nullptr;
}

SH_TOKEN* take(Parser& p, int kind)
{
    return shtoken(p.tok, kind);
}

// The kind must be the one the token was taken with. A null token is ignored.
void give(Parser& p, SH_TOKEN* token, int kind)
{
    if (token)
        shtokenReject(p.tok, token, kind);
}

// A null token is accepted. parseColumnRef relies on this when no name follows the period after a
// column token.
void drop(Parser& p, SH_TOKEN* token)
{
    if (token)
        shtoken_release(p.stg, token);
}

// A name that is not the wanted word goes back, so a false answer leaves the text where it was for
// the next rule.
bool takeWord(Parser& p, const char* word)
{
    SH_TOKEN* t = take(p, SHTOKEN_NAME);
    if (!t)
        return false;
    if (_stricmp(t->text, word) == 0) {
        drop(p, t);
        return true;
    }
    give(p, t, SHTOKEN_NAME);
    return false;
}

// The comparison is exact, case included. Commas and closing brackets are looked for this way,
// since they arrive as operator tokens.
bool takeOperatorText(Parser& p, const char* op)
{
    SH_TOKEN* t = take(p, SHTOKEN_OPERATOR);
    if (!t)
        return false;
    if (strcmp(t->text, op) == 0) {
        drop(p, t);
        return true;
    }
    give(p, t, SHTOKEN_OPERATOR);
    return false;
}

// Peeks by taking and pushing back. A caller may hold an earlier token meanwhile, as parsePrimary
// holds a name while looking for '('. That token must be given back after this call, so that the
// tokens return in reverse order of reading.
bool next(Parser& p, int kind)
{
    SH_TOKEN* t = take(p, kind);
    if (!t)
        return false;
    give(p, t, kind);
    return true;
}

namespace {

/* Entries of the allocation log: the low bit marks a node (whose string it may hold). */
bool logBlock(Parser& p, void* block, bool is_node)
{
    if (p.log_count == p.log_cap) {
        auto* grown = static_cast<void**>(qwstg_realc(p.stg, p.log, sizeof(void*) * (p.log_cap + 32), nullptr));
        // On failure p.log and its counts are left as they were, so finish can still free
        // everything logged so far.
        if (!grown)
            return false;
        p.log = grown;
        p.log_cap += 32;
    }
    // The tag relies on blocks having even addresses: a node at 0x1000 is stored as 0x1001, a
    // plain block at 0x1000 unchanged. finish masks the bit off before it uses the pointer.
    p.log[p.log_count++] = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(block) | (is_node ? 1u : 0u));
    return true;
}

} // namespace

// Every node of the parse must come from here, because finish can free only what is in the log. A
// null result means the error and p.oom are already set, so callers just return null. The caller
// fills in the fields that belong to the code.
RF_EXPR_NODE* node(Parser& p, size_t size, unsigned code)
{
    RF_EXPR_NODE* n = allocNode(p.stg, p.pool, size, code);
    if (n && !logBlock(p, n, true)) {
        // The block never reached the log, so finish would not find it; it has to be freed here.
        qwstg_fee(p.stg, n);
        n = nullptr;
    }
    if (!n) {
        p.oom = true;
        fail(p, RF_MSG_INVALID);
    }
    return n;
}

// Follows the same contract as node, but the entry is logged without the node bit, so finish frees
// it without looking for a code inside.
void* block(Parser& p, size_t size)
{
    void* b = qwstg_alc(p.stg, size, p.pool);
    if (b && !logBlock(p, b, false)) {
        qwstg_fee(p.stg, b);
        b = nullptr;
    }
    if (!b) {
        p.oom = true;
        fail(p, RF_MSG_INVALID);
        return nullptr;
    }
    memset(b, 0, size);
    return b;
}

char* text(Parser& p, const char* s)
{
    // Null in gives null out without an error, so a null result alone does not prove a failure;
    // failed(p) does.
    if (!s)
        return nullptr;
    char* copy = copyText(p.stg, p.pool, s);
    if (copy && !logBlock(p, copy, false)) {
        qwstg_fee(p.stg, copy);
        copy = nullptr;
    }
    if (!copy) {
        p.oom = true;
        fail(p, RF_MSG_INVALID);
    }
    return copy;
}

void finish(Parser& p, bool keep)
{
    if (!keep) {
        // After a failure every logged block is freed singly, newest first, without walking the
        // tree. This also reaches nodes that were never linked to a parent, such as an operator
        // whose right operand did not parse.
        for (int i = p.log_count - 1; i >= 0; i--) {
            auto bits = reinterpret_cast<uintptr_t>(p.log[i]);
            void* block = reinterpret_cast<void*>(bits & ~static_cast<uintptr_t>(1));
            // A string constant owns a reference to its token, which must be released while the
            // node that holds the pointer still exists. Blocks without the tag are not read, since
            // they have no code field.
            if ((bits & 1) && static_cast<RF_EXPR_NODE*>(block)->code == RF_CONST_STRING)
                releaseString(p.stg, static_cast<RF_EXPR_STRCONST*>(block)->string);
            qwstg_fee(p.stg, block);
        }
    }
    // The log and both stacks are working memory and go in either case. With keep set the nodes
    // remain, and the caller holds them through the root.
    qwstg_fee(p.stg, p.log);
    qwstg_fee(p.stg, p.ops);
    qwstg_fee(p.stg, p.vals);
    p.log = nullptr;
    p.ops = p.vals = nullptr;
    // The capacities are cleared with the pointers; a stale capacity would let push write through
    // a null array.
    p.log_count = p.log_cap = p.op_top = p.op_cap = p.val_top = p.val_cap = 0;
}

unsigned typeMessage(RF_EXPR_TYPE wanted)
{
    switch (wanted) {
    case RF_TYPE_STRING: return RF_MSG_EXPECT_STRING;
    case RF_TYPE_NUMBER: return RF_MSG_EXPECT_NUMBER;
    case RF_TYPE_BOOLEAN: return RF_MSG_EXPECT_BOOLEAN;
    case RF_TYPE_TIME: return RF_MSG_EXPECT_TIME;
    case RF_TYPE_DATE: return RF_MSG_EXPECT_DATETIME;
    // Any type without a case of its own ends up with the bitmap message.
    default: return RF_MSG_EXPECT_BITMAP;
    }
}

namespace {

/* ---- Operators: 17 rows {text, node code}; "^" is found by a direct comparison because the
 *      case-insensitive order of the table does not hold for it. */
constexpr RF_KEYWORD kOperators[] = {
    {"*", RF_OP_MUL}, {"+", RF_OP_ADD}, {"-", RF_OP_SUB}, {"/", RF_OP_DIV},
    {"<", RF_OP_LT}, {"<=", RF_OP_LE}, {"<>", RF_OP_NE}, {"=", RF_OP_EQ},
    {">", RF_OP_GT}, {">=", RF_OP_GE}, {"AND", RF_OP_AND}, {"BETWEEN", RF_OP_BETWEEN},
    {"IN", RF_OP_IN}, {"LIKE", RF_OP_LIKE}, {"NOT", RF_OP_NOT}, {"OR", RF_OP_OR},
    {"^", RF_OP_POWER},
};

// Takes names as well as symbols, so "and" and "Between" are found here too. RF_KEYWORD_NONE tells
// readOperator that the token is not an operator.
unsigned lookupOperator(const char* s)
{
    unsigned id = rfKeywordLookup(s, kOperators, sizeof(kOperators) / sizeof(kOperators[0]));
    if (id == RF_KEYWORD_NONE && strcmp(s, "^") == 0)
        id = RF_OP_POWER;
    return id;
}

/* Reads an operator (an operator token, else a name); pushes back anything else. */
bool readOperator(Parser& p, unsigned* code)
{
    // Symbols are tried first, then names, because AND, OR, NOT, LIKE, IN and BETWEEN are spelled
    // as words. The kind is remembered for the push back.
    SH_TOKEN* t = take(p, SHTOKEN_OPERATOR);
    int kind = SHTOKEN_OPERATOR;
    if (!t) {
        t = take(p, SHTOKEN_NAME);
        kind = SHTOKEN_NAME;
    }
    if (!t)
        return false;
    unsigned id = lookupOperator(t->text);
    // This push back is what ends an expression cleanly. A comma in an IN list or the word
    // "escape" after a pattern is no operator of the table, so it returns to the tokenizer, where
    // parseInList or the LIKE branch then finds it.
    if (id == RF_KEYWORD_NONE) {
        give(p, t, kind);
        return false;
    }
    drop(p, t);
    *code = id;
    return true;
}

// There is no lower bound, so the comparison codes must stay the first ones in the numbering, with
// RF_OP_GE the last of them.
bool isComparison(unsigned code) { return code <= RF_OP_GE; }
// IN and BETWEEN are pushed with their typed codes already chosen, so these two tests must cover
// the typed variants as well; precedence depends on it.
bool isIn(unsigned code) { return code == RF_OP_IN || (code >= RF_OP_IN_STRING && code <= RF_OP_IN_TIME); }
bool isBetween(unsigned code) { return code >= RF_OP_BETWEEN && code <= RF_OP_BETWEEN_TIME; }

// A higher number binds tighter. AND and OR share level 1, so a OR b AND c groups from the left as
// (a OR b) AND c. 0 marks a code that may not stand on the operator stack.
int precedence(unsigned code)
{
    if (code == RF_OP_AND || code == RF_OP_OR)
        return 1;
    if (isComparison(code))
        return 2;
    // This level serves the NOT of NOT LIKE, NOT IN and NOT BETWEEN. It must stay below level 4,
    // so that the test itself is reduced first and NOT then receives its boolean result. A leading
    // NOT does not pass through the stack; parseOperand builds it.
    if (code == RF_OP_NOT)
        return 3;
    if (code == RF_OP_LIKE || isIn(code) || isBetween(code))
        return 4;
    if (code == RF_OP_ADD || code == RF_OP_SUB)
        return 5;
    if (code == RF_OP_MUL || code == RF_OP_DIV)
        return 6;
    if (code == RF_OP_POWER)
        return 7;
    return 0;
}

/* ---- The two stacks (in the context's pool, growing by 10 entries). */
bool push(Parser& p, RF_EXPR_NODE**& stack, int& top, int& cap, RF_EXPR_NODE* n)
{
    // The stack pointer and capacity are references because growing may move the array. Frames
    // therefore remember their bases as indexes, which stay valid, and not as pointers.
    if (top == cap) {
        auto* grown = static_cast<RF_EXPR_NODE**>(
            qwstg_realc(p.stg, stack, sizeof(RF_EXPR_NODE*) * (cap + 10), p.pool));
        if (!grown) {
            p.oom = true;
            fail(p, RF_MSG_INVALID);
            return false;
        }
        stack = grown;
        cap += 10;
    }
    stack[top++] = n;
    return true;
}

} // namespace

bool pushValue(Parser& p, RF_EXPR_NODE* n) { return push(p, p.vals, p.val_top, p.val_cap, n); }

// At least one value must lie above base, since the first one is read without a check and sets the
// type for the rest.
RF_EXPR_NODE* valueList(Parser& p, int base)
{
    int count = p.val_top - base;
    RF_EXPR_TYPE type = rfExprNodeType(p.vals[base]);
    for (int i = 1; i < count; i++)
        if (rfExprNodeType(p.vals[base + i]) != type)
            return fail(p, RF_MSG_INVALID);
    // The items follow the header in the same block: a list of three takes the offset of items
    // plus three pointers.
    auto* list = reinterpret_cast<RF_EXPR_VALUELIST*>(
        node(p, offsetof(RF_EXPR_VALUELIST, items) + sizeof(RF_EXPR_NODE*) * count, RF_VALUE_LIST));
    if (!list)
        return nullptr;
    list->count = static_cast<uint16_t>(count);
    list->type = type;
    for (int i = 0; i < count; i++)
        list->items[i] = p.vals[base + i];
    // Lowering the top removes the items at once and leaves the enclosing frame's operands as they
    // were before the list.
    p.val_top = base;
    return reinterpret_cast<RF_EXPR_NODE*>(list);
}

namespace {

// The base keeps a frame from consuming operands of the expression around it; running out is an
// error even when the stack still holds outer values.
RF_EXPR_NODE* popValue(Parser& p, int base)
{
    if (p.val_top <= base)
        return fail(p, RF_MSG_OPERAND_UNDERFLOW);
    return p.vals[--p.val_top];
}

/* Pops the top operator of the frame, gives it its operands and checks and retypes it. */
bool reduceTop(Parser& p, int op_base, int val_base)
{
    if (p.op_top <= op_base) {
        fail(p, RF_MSG_OPERATOR_UNDERFLOW);
        return false;
    }
    // The operator leaves its stack here and returns as an operand on the value stack, so the
    // result of one reduction feeds the next.
    RF_EXPR_NODE* op = p.ops[--p.op_top];
    // NOT is the one unary operator on the stack; a minus sign is made into RF_OP_NEG by
    // parseOperand and never gets here.
    if (op->code == RF_OP_NOT) {
        RF_EXPR_NODE* a = popValue(p, val_base);
        if (!a)
            return false;
        if (rfExprNodeType(a) != RF_TYPE_BOOLEAN) {
            fail(p, RF_MSG_EXPECT_BOOLEAN);
            return false;
        }
        reinterpret_cast<RF_EXPR_UNARY*>(op)->operand = a;
        return pushValue(p, op);
    }
    // The right operand was pushed last and so comes off first. If it is missing, the left one is
    // not tried and the underflow is already recorded.
    RF_EXPR_NODE* right = popValue(p, val_base);
    RF_EXPR_NODE* left = right ? popValue(p, val_base) : nullptr;
    if (!left)
        return false;
    RF_EXPR_TYPE tl = rfExprNodeType(left), tr = rfExprNodeType(right);
    unsigned code = op->code;
    auto failWith = [&](unsigned id) {
        fail(p, id);
        return false;
    };
    if (isComparison(code)) {
        // No conversion takes place: both sides must have the same type. Numbers keep the plain
        // code, while strings, times and dates are shifted by an offset to the code of their own
        // comparison.
        if (tl != tr)
            return failWith(RF_MSG_TYPES_MATCH);
        switch (tl) {
        case RF_TYPE_NUMBER:
            break;
        case RF_TYPE_STRING:
            // A string column tested for equality with a constant gets a code of its own, with the
            // column always on the left. 'x' = name is therefore turned round to name = 'x', which
            // is valid because equality is symmetric; the ordering operators take the offset path
            // instead.
            if (code == RF_OP_EQ && ((left->code == RF_COL_STRING && right->code == RF_CONST_STRING) ||
                                     (left->code == RF_CONST_STRING && right->code == RF_COL_STRING))) {
                code = RF_STRCOL_EQ_CONST;
                if (left->code == RF_CONST_STRING) {
                    RF_EXPR_NODE* swap = left;
                    left = right;
                    right = swap;
                }
            } else {
                code += RF_CMP_STRING_OFFSET;
            }
            break;
        case RF_TYPE_TIME:
            code += RF_CMP_TIME_OFFSET;
            break;
        case RF_TYPE_DATE:
            code += RF_CMP_DATE_OFFSET;
            break;
        default:
            return failWith(RF_MSG_EXPECT_NUMBER);
        }
    } else if (code == RF_OP_AND || code == RF_OP_OR) {
        if (tl != RF_TYPE_BOOLEAN || tr != RF_TYPE_BOOLEAN)
            return failWith(RF_MSG_EXPECT_BOOLEAN);
    } else if (code == RF_OP_ADD) {
        // One string operand is enough to make + a concatenation: 'a' + 1 becomes RF_OP_CONCAT
        // over a string and a number, and the number node is kept as it is.
        if (tl == RF_TYPE_STRING || tr == RF_TYPE_STRING)
            code = RF_OP_CONCAT;
        else if (tl != RF_TYPE_NUMBER || tr != RF_TYPE_NUMBER)
            return failWith(RF_MSG_EXPECT_NUMBER);
    } else if (code == RF_OP_MUL || code == RF_OP_SUB || code == RF_OP_DIV || code == RF_OP_POWER) {
        if (tl != RF_TYPE_NUMBER || tr != RF_TYPE_NUMBER)
            return failWith(RF_MSG_EXPECT_NUMBER);
    } else if (code == RF_OP_LIKE) {
        if (tl != RF_TYPE_STRING || tr != RF_TYPE_STRING)
            return failWith(RF_MSG_EXPECT_STRING);
    } else if (isIn(code) || isBetween(code)) {
        // For IN the right operand is the value list, which has the type of its items; for BETWEEN
        // it is the lower bound.
        if (tl != tr)
            return failWith(RF_MSG_INVALID);
    }
    // The final code is stored before family(op) is asked, so the layout is chosen by the retyped
    // code. For LIKE and BETWEEN only the first two slots are filled here; parseFrame puts the
    // escape or the upper bound in the third.
    op->code = static_cast<uint16_t>(code);
    if (family(op) == FAM_TERNARY) {
        auto* t = reinterpret_cast<RF_EXPR_TERNARY*>(op);
        t->op[0] = left;
        t->op[1] = right;
    } else {
        auto* b = reinterpret_cast<RF_EXPR_BINARY*>(op);
        b->left = left;
        b->right = right;
    }
    return pushValue(p, op);
}

/* Reduces every operator of the frame whose precedence is at least the new one's, then pushes it. */
bool pushOperator(Parser& p, RF_EXPR_NODE* op, int op_base, int val_base)
{
    // The new operator must be pushed before its right operand, because the loop below may reduce
    // earlier operators and these take whatever lies on top of the value stack.
    int prec = precedence(op->code);
    if (prec == 0) {
        fail(p, RF_MSG_PRECEDENCE);
        return false;
    }
    // Reducing on equal precedence makes operators group from the left: 10 - 4 - 3 is (10 - 4) - 3
    // = 3, and 2 ^ 3 ^ 2 is (2 ^ 3) ^ 2 = 64. Operators below op_base belong to an enclosing
    // expression and are not touched.
    while (p.op_top > op_base && precedence(p.ops[p.op_top - 1]->code) >= prec)
        if (!reduceTop(p, op_base, val_base))
            return false;
    return push(p, p.ops, p.op_top, p.op_cap, op);
}

} // namespace

/* A number literal written with '.', whatever the locale's decimal separator. */
double numberValue(const char* s)
{
    // Works on a copy, as the text belongs to the token. At most 63 characters are used.
    char buf[64];
    size_t n = strlen(s);
    if (n >= sizeof buf)
        n = sizeof buf - 1;
    memcpy(buf, s, n);
    buf[n] = 0;
    // strtod expects the separator of the current locale. Where that is a comma, "1.5" is changed
    // to "1,5" and read as 1.5; without the change it would stop at the point and give 1.
    const lconv* lc = localeconv();
    char sep = lc && lc->decimal_point && lc->decimal_point[0] ? lc->decimal_point[0] : '.';
    for (char* c = buf; *c; c++)
        if (*c == '.')
            *c = sep;
    return strtod(buf, nullptr);
}

namespace {

/* Digits of a date, time or datetime token: yyyy-m-d, h:mm:ss with a fraction after '.' or ':'. */
const char* readNumber(const char* s, long* value, int* digits)
{
    // Answers the position of the first character that is not a digit. Without digits the value is
    // 0 and the position does not move, so a missing field reads as 0.
    long v = 0;
    int d = 0;
    while (*s >= '0' && *s <= '9') {
        v = v * 10 + (*s - '0');
        s++;
        d++;
    }
    *value = v;
    if (digits)
        *digits = d;
    return s;
}

// The year is stored relative to PSH_TIME_YEAR_BASE and the month from zero: 2024-3-7 gives month
// 2 and day 7. The fields are narrowed without a range check, so the text must already be a valid
// date. Answers the position after the day, where a datetime continues.
const char* readDate(const char* s, PSH_TIME* t)
{
    long y, m, d;
    s = readNumber(s, &y, nullptr);
    if (*s == '-')
        s++;
    s = readNumber(s, &m, nullptr);
    if (*s == '-')
        s++;
    s = readNumber(s, &d, nullptr);
    t->year = static_cast<int16_t>(y - PSH_TIME_YEAR_BASE);
    t->month = static_cast<uint8_t>(m - 1);
    t->day = static_cast<uint8_t>(d);
    return s;
}

void readTime(const char* s, PSH_TIME* t)
{
    long h, mi, se;
    s = readNumber(s, &h, nullptr);
    if (*s == ':')
        s++;
    s = readNumber(s, &mi, nullptr);
    if (*s == ':')
        s++;
    // Seconds left out, as in 10:05, read as 0.
    s = readNumber(s, &se, nullptr);
    long usec = 0;
    if (*s == '.' || *s == ':') {
        int digits = 0;
        readNumber(s + 1, &usec, &digits);
        // The fraction is scaled to microseconds by its number of digits: .25 reads as 25 with two
        // digits, and four more steps make it 250000. Leading zeros count as digits, so .05
        // becomes 50000.
        for (; digits < 6; digits++)
            usec *= 10;
    }
    t->hour = static_cast<uint8_t>(h);
    t->minute = static_cast<uint8_t>(mi);
    t->second = static_cast<uint8_t>(se);
    t->usec = static_cast<int32_t>(usec);
}

} // namespace

/* The value of a date (15), time (16) or datetime (17) token. */
void tokenDateTime(const char* s, int kind, PSH_TIME* t)
{
    // Everything starts at zero, then the missing half is marked by a special value:
    // PSH_TIME_NO_DATE in the year of a pure time, PSH_TIME_NO_TIME in the hour of a pure date.
    // Any kind other than time or date is read as a datetime.
    memset(t, 0, sizeof *t);
    if (kind == SHTOKEN_TIME) {
        t->year = PSH_TIME_NO_DATE;
        readTime(s, t);
        return;
    }
    s = readDate(s, t);
    if (kind == SHTOKEN_DATE) {
        t->hour = PSH_TIME_NO_TIME;
        return;
    }
    while (*s == ' ' || *s == '\t')
        s++;
    readTime(s, t);
}

namespace {

/* Lower-cases a name into buf (multibyte-aware); false when it does not fit. */
bool lowerName(const char* name, char* buf, size_t size)
{
    // The terminator must fit as well, so with a buffer of kNameMax a name of 261 characters
    // passes and one of 262 does not. Callers treat a name that is too long as unknown, not as an
    // error.
    size_t n = strlen(name);
    if (n >= size)
        return false;
    memcpy(buf, name, n + 1);
    fjstrlwr(buf);
    return true;
}

constexpr size_t kNameMax = 262; /* names are at most 261 characters */

// The common end of both column forms, by number and by name, so the range and type checks stand
// here once.
RF_EXPR_NODE* columnNode(Parser& p, int column, int original, int offset)
{
    RF_EXPR_CONTEXT* c = p.ctx;
    // Columns count from 1 and column_count is an exclusive bound: with a count of 5, columns 1 to
    // 4 are accepted.
    if (!c->columns || column < 1 || column >= c->column_count)
        return fail(p, RF_MSG_COLUMN_NUMBER);
    RF_EXPR_COLUMN_ENTRY& entry = c->columns[column];
    unsigned code;
    switch (entry.coltype) {
    case RF_COLTYPE_CHAR: code = RF_COL_STRING; break;
    case RF_COLTYPE_NUMBER:
    case RF_COLTYPE_DECIMAL:
    case RF_COLTYPE_REAL:
    case RF_COLTYPE_LONG:
    case RF_COLTYPE_ULONG: code = RF_COL_NUMBER; break;
    case RF_COLTYPE_DATETIME: code = RF_COL_DATETIME; break;
    case RF_COLTYPE_DATE: code = RF_COL_DATE; break;
    case RF_COLTYPE_TIME: code = RF_COL_TIME; break;
    default: return fail(p, RF_MSG_COLUMN_NUMBER);
    }
    // The mark is made in the context's column table and not in the node, so it outlasts the
    // parse.
    entry.referenced = 1;
    auto* n = reinterpret_cast<RF_EXPR_COLREF*>(node(p, sizeof(RF_EXPR_COLREF), code));
    if (!n)
        return nullptr;
    n->column = static_cast<uint16_t>(column);
    n->original = static_cast<uint16_t>(original);
    n->row_offset = static_cast<int16_t>(offset);
    return reinterpret_cast<RF_EXPR_NODE*>(n);
}

/* The column of a dotted name: col, t.col, col.original, t.col.original. */
RF_EXPR_COLUMN_ENTRY* columnByName(RF_EXPR_CONTEXT* c, const char* name, int* original)
{
    char buf[kNameMax];
    if (!lowerName(name, buf, sizeof buf))
        return nullptr;
    char* part[4] = {buf, nullptr, nullptr, nullptr};
    int parts = 1;
    // The buffer is cut in place at each dot. The scan goes on to a fourth part so that a name
    // with too many dots is noticed and refused, not silently shortened.
    for (char* s = buf; *s && parts <= 3; s++)
        if (*s == '.') {
            *s = 0;
            part[parts++] = s + 1;
        }
    if (parts > 3)
        return nullptr;
    const char* column = part[0];
    *original = 0;
    // With two parts the second decides: in salary.original it is the keyword, in emp.salary it is
    // the column. Only the column part is looked up; the table prefix is not compared.
    // emp.salary.original gives salary with original set to 1.
    if (parts == 2) {
        if (strcmp(part[1], "original") == 0)
            *original = 1;
        else
            column = part[1];
    } else if (parts == 3) {
        if (strcmp(part[2], "original") != 0)
            return nullptr;
        column = part[1];
        *original = 1;
    }
    return static_cast<RF_EXPR_COLUMN_ENTRY*>(shhash_search(c->column_hash, column));
}

/* A reference to a computed field named by the name (cut at its first dot). */
RF_EXPR_NODE* computeRef(Parser& p, const char* name)
{
    // Null without an error means there is no such field, and parsePrimary goes on to the
    // arguments.
    RF_EXPR_CONTEXT* c = p.ctx;
    char buf[kNameMax];
    if (!lowerName(name, buf, sizeof buf))
        return nullptr;
    if (char* dot = strchr(buf, '.'))
        *dot = 0;
    unsigned code = 0;
    // An object table takes precedence: when it is present the compute table is not consulted,
    // even for a name the object table does not have.
    if (c->object_table) {
        const RF_EXPR_NODE* root = c->compute_root ? c->compute_root(c->object_table, buf) : nullptr;
        // A root flagged as unshared counts as not found.
        if (!root || (root->flags & RF_EXPR_FLAG_UNSHARED))
            return nullptr;
        switch (rfExprNodeType(root)) {
        case RF_TYPE_STRING: code = RF_COMPUTE_STRING; break;
        case RF_TYPE_TIME: code = RF_COMPUTE_TIME; break;
        case RF_TYPE_DATE: code = RF_COMPUTE_DATE; break;
        default: code = RF_COMPUTE_NUMBER; break;
        }
    } else if (c->compute_table) {
        auto* entry = static_cast<RF_EXPR_COMPUTE_ENTRY*>(shhash_search(c->compute_table, buf));
        if (!entry)
            return nullptr;
        switch (entry->result_kind) {
        case 1: code = RF_COMPUTE_STRING; break;
        case 3: code = RF_COMPUTE_DATE; break;
        case 5: code = RF_COMPUTE_TIME; break;
        default: code = RF_COMPUTE_NUMBER; break;
        }
    } else {
        return nullptr;
    }
    auto* n = reinterpret_cast<RF_EXPR_COMPREF*>(node(p, sizeof(RF_EXPR_COMPREF), code));
    if (!n)
        return nullptr;
    // The node keeps its own copy of the lower-cased, cut name. If the copy fails the node is
    // still returned, but the error is recorded and parseFrame then gives up the expression.
    n->name = text(p, buf);
    return reinterpret_cast<RF_EXPR_NODE*>(n);
}

/* A reference to a retrieval argument of the definition's list (or the alternative table). */
RF_EXPR_NODE* argumentRef(Parser& p, const char* name)
{
    // The alternative table is used only when the context has no argument list. The name is
    // compared whole, without cutting at a dot, and the first match wins.
    RF_EXPR_CONTEXT* c = p.ctx;
    int index = -1;
    unsigned code = 0;
    if (c->args) {
        for (unsigned i = 0; i < c->args->count; i++) {
            const RF_ARG_DECL& a = rfArgEntries(c->args)[i];
            if (a.name && _stricmp(a.name, name) == 0) {
                index = static_cast<int>(i);
                // An array argument gets the string code whatever its element type.
                if (a.array || a.type == RF_ARG_TYPE_STRING)
                    code = RF_ARG_STRING;
                else if (a.type == RF_ARG_TYPE_NUMBER)
                    code = RF_ARG_NUMBER;
                else if (a.type == RF_ARG_TYPE_DATE || a.type == RF_ARG_TYPE_DATETIME)
                    code = RF_ARG_DATE;
                else if (a.type == RF_ARG_TYPE_TIME)
                    code = RF_ARG_TIME;
                else
                    code = RF_ARG_STRING;
                break;
            }
        }
    } else if (c->alt_args) {
        for (int i = 0; i < c->alt_arg_count; i++) {
            const RF_EXPR_ALT_ARG& a = c->alt_args[i];
            if (a.name && _stricmp(a.name, name) == 0) {
                index = i;
                switch (a.type) {
                case 1: code = RF_ARG_NUMBER; break;
                case 5: case 7: code = RF_ARG_DATE; break;
                case 9: code = RF_ARG_TIME; break;
                default: code = RF_ARG_STRING; break;
                }
                break;
            }
        }
    }
    // Not found is no error here, because the name may still be a function for parseCall.
    if (index < 0)
        return nullptr;
    auto* n = reinterpret_cast<RF_EXPR_ARGREF*>(node(p, sizeof(RF_EXPR_ARGREF), code));
    // The index counts from zero in whichever of the two lists was searched.
    if (n)
        n->index = static_cast<int16_t>(index);
    return reinterpret_cast<RF_EXPR_NODE*>(n);
}

RF_EXPR_NODE* parseOperand(Parser& p);

RF_EXPR_NODE* parsePrimary(Parser& p)
{
    // The order of the attempts settles clashes of names: a column hides a computed field, which
    // hides a retrieval argument. Null without an error means that nothing here starts an operand,
    // and the caller chooses the message.
    RF_EXPR_NODE* n = parseColumnRef(p);
    if (n || failed(p))
        return n;
    SH_TOKEN* t;
    if ((t = take(p, SHTOKEN_STRING))) {
        auto* s = reinterpret_cast<RF_EXPR_STRCONST*>(node(p, sizeof(RF_EXPR_STRCONST), RF_CONST_STRING));
        if (!s) {
            // Without a node nobody owns the token's reference, so it is released here.
            drop(p, t);
            return nullptr;
        }
        s->string = t; /* the node keeps the token's reference */
        return reinterpret_cast<RF_EXPR_NODE*>(s);
    }
    if ((t = take(p, SHTOKEN_INTEGER)) || (t = take(p, SHTOKEN_REAL))) {
        // The text belongs to the token, so it must be read before the token is dropped.
        double v = numberValue(t->text);
        drop(p, t);
        auto* num = reinterpret_cast<RF_EXPR_NUMBER*>(node(p, sizeof(RF_EXPR_NUMBER), RF_CONST_NUMBER));
        if (num)
            num->value = v;
        return reinterpret_cast<RF_EXPR_NODE*>(num);
    }
    static const struct {
        int kind;
        unsigned code;
    } kDateKinds[] = {{SHTOKEN_DATETIME, RF_CONST_DATETIME}, {SHTOKEN_DATE, RF_CONST_DATE},
                      {SHTOKEN_TIME, RF_CONST_TIME}};
    for (const auto& k : kDateKinds) {
        if ((t = take(p, k.kind))) {
            auto* d = reinterpret_cast<RF_EXPR_DATETIME*>(node(p, sizeof(RF_EXPR_DATETIME), k.code));
            if (d)
                tokenDateTime(t->text, k.kind, &d->value);
            drop(p, t);
            return reinterpret_cast<RF_EXPR_NODE*>(d);
        }
    }
    if ((t = take(p, SHTOKEN_INVALID))) { /* a refused date, or a string without its closing quote */
        drop(p, t);
        return fail(p, RF_MSG_INVALID);
    }
    // The parenthesised part is parsed in a frame of its own, so operators outside cannot reach
    // into it. No node is made for the parentheses; the shape of the tree records the grouping.
    if (shtokenCheck(p.tok, SHTOKEN_LPAREN)) {
        RF_EXPR_NODE* e = parseExpression(p);
        if (!e)
            return failed(p) ? nullptr : fail(p, RF_MSG_INVALID);
        if (!shtokenCheck(p.tok, SHTOKEN_RPAREN))
            return fail(p, RF_MSG_MISSING_PAREN);
        return e;
    }
    if (!(t = take(p, SHTOKEN_NAME)))
        return nullptr;
    // A name followed by '(' is a call, even if a computed field or an argument has the same name.
    if (!next(p, SHTOKEN_LPAREN)) {
        // Each lookup runs only if the one before found nothing and recorded no error, so running
        // out of memory in computeRef is not mistaken for an unknown name.
        if ((n = computeRef(p, t->text)) || failed(p) || (n = argumentRef(p, t->text)) || failed(p)) {
            drop(p, t);
            return n;
        }
    }
    // parseCall reads the name itself, so it must be the next token again. Names that matched
    // nothing above also end up there.
    give(p, t, SHTOKEN_NAME);
    return parseCall(p);
}

RF_EXPR_NODE* parseOperand(Parser& p)
{
    SH_TOKEN* t = take(p, SHTOKEN_NAME);
    if (t) {
        if (_stricmp(t->text, "not") == 0) {
            drop(p, t);
            // A leading NOT takes a complete expression, not one operand: not a = 1 and b = 2
            // negates the whole conjunction.
            RF_EXPR_NODE* e = parseExpression(p);
            if (!e || rfExprNodeType(e) != RF_TYPE_BOOLEAN)
                return failed(p) ? nullptr : fail(p, RF_MSG_EXPECT_BOOLEAN);
            auto* n = reinterpret_cast<RF_EXPR_UNARY*>(node(p, sizeof(RF_EXPR_UNARY), RF_OP_NOT));
            if (n)
                n->operand = e;
            return reinterpret_cast<RF_EXPR_NODE*>(n);
        }
        give(p, t, SHTOKEN_NAME);
    }
    if ((t = take(p, SHTOKEN_OPERATOR))) {
        if (strcmp(t->text, "-") == 0) {
            drop(p, t);
            // The minus applies to a single primary and so binds tighter than any binary operator:
            // -2 ^ 2 is (-2) ^ 2 = 4.
            RF_EXPR_NODE* e = parsePrimary(p);
            if (!e || rfExprNodeType(e) != RF_TYPE_NUMBER)
                return failed(p) ? nullptr : fail(p, RF_MSG_EXPECT_NUMBER);
            auto* n = reinterpret_cast<RF_EXPR_UNARY*>(node(p, sizeof(RF_EXPR_UNARY), RF_OP_NEG));
            if (n)
                n->operand = e;
            return reinterpret_cast<RF_EXPR_NODE*>(n);
        }
        give(p, t, SHTOKEN_OPERATOR);
    }
    return parsePrimary(p);
}

/* The value list of IN: ( expression { , expression } ). */
RF_EXPR_NODE* parseInList(Parser& p, unsigned* code)
{
    if (!shtokenCheck(p.tok, SHTOKEN_LPAREN))
        return fail(p, RF_MSG_INVALID);
    // The items are collected on the shared operand stack. Each nested expression brings the stack
    // back to its own base before its result is pushed, so the items lie side by side above this
    // one.
    int base = p.val_top;
    do {
        RF_EXPR_NODE* e = parseExpression(p);
        if (!e)
            return failed(p) ? nullptr : fail(p, RF_MSG_INVALID);
        if (!pushValue(p, e))
            return nullptr;
    } while (takeOperatorText(p, ","));
    if (!shtokenCheck(p.tok, SHTOKEN_RPAREN))
        return fail(p, RF_MSG_INVALID);
    RF_EXPR_NODE* list = valueList(p, base);
    // The common type of the items selects the typed IN code that the caller gives its operator
    // node; a list of another type, such as boolean, is refused.
    switch (rfExprNodeType(list)) {
    case RF_TYPE_STRING: *code = RF_OP_IN_STRING; break;
    case RF_TYPE_NUMBER: *code = RF_OP_IN; break;
    case RF_TYPE_TIME: *code = RF_OP_IN_TIME; break;
    case RF_TYPE_DATE: *code = RF_OP_IN_DATE; break;
    default: return list ? fail(p, RF_MSG_INVALID) : nullptr;
    }
    return list;
}

} // namespace

// Once a column token is read the rule is committed, and anything wrong after it is an error. The
// name form is tentative: a name that is no column goes back, and null without an error lets
// parsePrimary try its other rules.
RF_EXPR_NODE* parseColumnRef(Parser& p)
{
    RF_EXPR_CONTEXT* c = p.ctx;
    int column = 0, original = 0;
    SH_TOKEN* t = take(p, SHTOKEN_COLUMN);
    if (t) {
        column = atoi(t->text);
        drop(p, t);
        if (shtokenCheck(p.tok, SHTOKEN_PERIOD)) {
            SH_TOKEN* w = take(p, SHTOKEN_NAME);
            bool ok = w && _stricmp(w->text, "original") == 0;
            drop(p, w);
            if (!ok)
                return fail(p, RF_MSG_COLUMN_NUMBER);
            original = 1;
        }
    } else {
        if (!c->column_hash || !(t = take(p, SHTOKEN_NAME)))
            return nullptr;
        RF_EXPR_COLUMN_ENTRY* entry = columnByName(c, t->text, &original);
        // A name with '(' after it is left to the call rule even when a column is called the same.
        if (!entry || next(p, SHTOKEN_LPAREN)) {
            give(p, t, SHTOKEN_NAME);
            return nullptr;
        }
        drop(p, t);
        column = entry->column;
    }
    int offset = 0;
    if (SH_TOKEN* o = take(p, SHTOKEN_OPERATOR)) {
        // An opening bracket with a minus arrives as one operator token, so the sign is known from
        // its text: [2] gives a row offset of 2, [-2] one of -2. Any other operator belongs to the
        // expression around the column and goes back.
        bool open = strcmp(o->text, "[") == 0, openNeg = strcmp(o->text, "[-") == 0;
        if (!open && !openNeg) {
            give(p, o, SHTOKEN_OPERATOR);
        } else {
            drop(p, o);
            SH_TOKEN* n = take(p, SHTOKEN_INTEGER);
            // The offset must be an integer literal; an expression is not accepted inside the
            // brackets.
            if (!n)
                return fail(p, RF_MSG_COLUMN_NUMBER);
            offset = atoi(n->text);
            drop(p, n);
            if (!takeOperatorText(p, "]"))
                return fail(p, RF_MSG_COLUMN_NUMBER);
            if (openNeg)
                offset = -offset;
        }
    }
    return columnNode(p, column, original, offset);
}

namespace {

RF_EXPR_NODE* parseFrame(Parser& p)
{
    // Operator precedence with two stacks, each used above its own base. For 1 + 2 * 3 the values
    // 1, 2, 3 pile up, because * binds tighter than the waiting +; at the end * takes 2 and 3,
    // then + takes 1 and that product.
    int op_base = p.op_top, val_base = p.val_top;
    RF_EXPR_NODE* operand = parseOperand(p);
    if (!operand || !pushValue(p, operand))
        return nullptr;
    unsigned code;
    while (!failed(p) && readOperator(p, &code)) {
        bool negated = false;
        if (code == RF_OP_NOT) {
            unsigned after;
            if (!readOperator(p, &after))
                return fail(p, RF_MSG_INVALID);
            // The subtraction works only while the comparison codes are numbered so that each
            // operator and its opposite add up to RF_OP_GE. Adding or reordering codes there would
            // break it.
            if (isComparison(after))
                code = RF_OP_GE - after; /* < and >=, <= and >, <> and = swap */
            else if (after == RF_OP_LIKE || after == RF_OP_IN || after == RF_OP_BETWEEN)
                code = after, negated = true;
            else
                return fail(p, RF_MSG_INVALID);
        }
        if (negated) {
            // NOT goes on the stack before the operator it negates. In a + b NOT LIKE c it first
            // closes the sum, then waits below LIKE until the match has been reduced to a boolean.
            RF_EXPR_NODE* n = node(p, sizeof(RF_EXPR_UNARY), RF_OP_NOT);
            if (!n || !pushOperator(p, n, op_base, val_base))
                return nullptr;
        }
        if (code == RF_OP_BETWEEN) {
            // Both bounds are single operands. A full expression for the lower one would take the
            // separating "and" as its own operator.
            RF_EXPR_NODE* low = parseOperand(p);
            if (!low)
                return failed(p) ? nullptr : fail(p, RF_MSG_INVALID);
            if (!takeWord(p, "and"))
                return fail(p, RF_MSG_INVALID);
            RF_EXPR_NODE* high = parseOperand(p);
            if (!high)
                return failed(p) ? nullptr : fail(p, RF_MSG_INVALID);
            unsigned between;
            // The type of the lower bound selects the code.
            switch (rfExprNodeType(low)) {
            case RF_TYPE_STRING: between = RF_OP_BETWEEN_STRING; break;
            case RF_TYPE_NUMBER: between = RF_OP_BETWEEN; break;
            case RF_TYPE_TIME: between = RF_OP_BETWEEN_TIME; break;
            case RF_TYPE_DATE: between = RF_OP_BETWEEN_DATE; break;
            default: return fail(p, RF_MSG_INVALID);
            }
            auto* op = reinterpret_cast<RF_EXPR_TERNARY*>(node(p, sizeof(RF_EXPR_TERNARY), between));
            if (!op)
                return nullptr;
            // The upper bound goes straight into the node, because reduceTop takes just two
            // operands from the stack.
            op->op[2] = high;
            /* the lower bound stays the current operand: arithmetic after the upper bound
             * combines with it, while AND, OR, comparisons and NOT close the BETWEEN */
            if (!pushOperator(p, reinterpret_cast<RF_EXPR_NODE*>(op), op_base, val_base) || !pushValue(p, low))
                return nullptr;
        } else if (code == RF_OP_IN) {
            unsigned in_code = RF_OP_IN;
            RF_EXPR_NODE* list = parseInList(p, &in_code);
            if (!list)
                return nullptr;
            RF_EXPR_NODE* op = node(p, sizeof(RF_EXPR_BINARY), in_code);
            // Pushing the operator may reduce earlier ones, as in a + b IN (1, 2). The list must
            // not be on the value stack until that is done, or + would take it as its right
            // operand.
            if (!op || !pushOperator(p, op, op_base, val_base) || !pushValue(p, list))
                return nullptr;
        } else if (code == RF_OP_LIKE) {
            auto* op = reinterpret_cast<RF_EXPR_TERNARY*>(node(p, sizeof(RF_EXPR_TERNARY), RF_OP_LIKE));
            if (!op || !pushOperator(p, reinterpret_cast<RF_EXPR_NODE*>(op), op_base, val_base))
                return nullptr;
            /* the pattern extends as far as an expression can */
            RF_EXPR_NODE* pattern = parseExpression(p);
            if (!pattern)
                return failed(p) ? nullptr : fail(p, RF_MSG_INVALID);
            // The pattern stopped before this word because "escape" is not an operator. Without
            // the word the pattern stands alone.
            if (takeWord(p, "escape")) {
                RF_EXPR_NODE* escape = parseExpression(p);
                if (!escape)
                    return failed(p) ? nullptr : fail(p, RF_MSG_INVALID);
                // LIKE is still waiting on the operator stack, but op points to the node itself,
                // so it stays valid even if parsing the pattern made the stack move.
                op->op[2] = escape;
            }
            if (!pushValue(p, pattern))
                return nullptr;
        } else {
            RF_EXPR_NODE* op = node(p, sizeof(RF_EXPR_BINARY), code);
            // This reduces what stands to the left before the right operand is read and pushed.
            if (!op || !pushOperator(p, op, op_base, val_base))
                return nullptr;
            RF_EXPR_NODE* right = parseOperand(p);
            if (!right)
                return failed(p) ? nullptr : fail(p, RF_MSG_INVALID_17);
            if (!pushValue(p, right))
                return nullptr;
        }
    }
    if (failed(p))
        return nullptr;
    // No operator follows, so the waiting ones are closed from the top, the tightest binding
    // first.
    while (p.op_top > op_base)
        if (!reduceTop(p, op_base, val_base))
            return nullptr;
    // A well-formed expression leaves exactly one value above the base. Popping it returns both
    // stacks to where the enclosing frame had them.
    if (p.val_top - val_base != 1)
        return fail(p, RF_MSG_STACK);
    return p.vals[--p.val_top];
}

/* Within the bound, the longest path from the node down to a leaf; limit + 1 once it is longer
 * (the walk stops there, so its own recursion stays bounded). */
int treeDepth(RF_EXPR_NODE* n, int limit)
{
    // With a limit of 3, a chain of five nodes is followed to the fourth, which answers 1; the
    // levels above make that 4, one over the limit. A chain of three answers 3.
    if (limit <= 0)
        return 1;
    int deepest = 0;
    forEachChild(n, [&](RF_EXPR_NODE*& child) {
        // Once one child has gone over the bound the result is settled, so its siblings are not
        // walked.
        if (deepest <= limit - 1) {
            int d = treeDepth(child, limit - 1);
            if (d > deepest)
                deepest = d;
        }
    });
    return deepest + 1;
}

} // namespace

RF_EXPR_NODE* parseExpression(Parser& p)
{
    /* Sub-expressions (parentheses, arguments, patterns, NOT) recurse; machine-made or hostile
     * texts nested without end would overflow the stack, so nesting is bounded, and so is the
     * depth of the finished tree, which every later walk of it (free, copy, compare, evaluate)
     * descends recursively. */
    if (p.nesting >= kMaxNesting)
        return fail(p, RF_MSG_INVALID);
    // parseFrame returns here on success and on error alike, so the count stays balanced.
    p.nesting++;
    RF_EXPR_NODE* n = parseFrame(p);
    p.nesting--;
    // Nesting alone does not bound the tree, since a flat chain grows to the left: 1 + 1 + ...
    // with 1000 operators has a nesting of 1 but a depth of 1001 and is refused.
    if (n && treeDepth(n, kMaxTreeDepth) > kMaxTreeDepth)
        return fail(p, RF_MSG_INVALID);
    return n;
}

} // namespace rfexpr

void rfExprDateTimeValue(const char* text, int token_kind, PSH_TIME* value)
{
    // Gives code outside the parser the same conversion, so a date text has the same value there
    // as in an expression. The kind must be the one the text was recognised as.
    rfexpr::tokenDateTime(text, token_kind, value);
}
