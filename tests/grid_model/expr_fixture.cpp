/* The hand-built grid of the expression tests and the tree dump. */
#include "expr_fixture.h"
#include <stdio.h>
#include <string.h>
#include <initializer_list>
#include <string_view>
#include "dlls/qwrfeng/wiring.h"

/* the rows the DLL's attach installs, before any test runs */
static const bool kWiring = (qw::qwrfeng::install_wiring(), true);

namespace {

// A row's position gives the column its number: row 0 becomes #1, so reordering rows changes the
// #n in the expected dumps.
struct ColumnSpec {
    const char* name;
    uint8_t type;
    int32_t width;
};
/* columns 1 to 8 */
const ColumnSpec kColumns[] = {
    {"emp_name", RF_COLTYPE_CHAR, 20}, {"salary", RF_COLTYPE_NUMBER, 8},  {"dept", RF_COLTYPE_LONG, 8},
    {"hired", RF_COLTYPE_DATE, 10},    {"start_time", RF_COLTYPE_TIME, 8}, {"stamp", RF_COLTYPE_DATETIME, 20},
    {"photo", RF_COLTYPE_BLOB, 0},     {"code", RF_COLTYPE_CHAR, 5},
};

} // namespace

// Storage must begin first, as the arrays and names below are allocated from it. rfExprContext
// comes last, once the definition and groups are in place; until then expr_context is null.
ExprGrid::ExprGrid()
{
    grid.stg = qwstg_begin(0);
    memcpy(grid.tag, RF_INSTANCE_TAG, RF_INSTANCE_TAG_SIZE);
    grid.definition = &def;
    const int n = sizeof(kColumns) / sizeof(kColumns[0]);
    // Eight columns plus the unused slot 0 give 9, so #8 is the highest number accepted and #9 is
    // refused.
    def.column_limit = n + 1;
    def.columns = static_cast<RF_COLUMN*>(qwstg_alc(grid.stg, sizeof(RF_COLUMN) * (n + 1), nullptr));
    memset(def.columns, 0, sizeof(RF_COLUMN) * (n + 1));
    for (int i = 0; i < n; i++) {
        def.columns[i + 1].name = qwstg_strdup(grid.stg, kColumns[i].name, nullptr);
        def.columns[i + 1].coltype = kColumns[i].type;
        def.columns[i + 1].display_length = kColumns[i].width;
    }
    /* arguments: dept_arg number, names string list, when_arg date */
    auto* args = static_cast<RF_ARG_LIST*>(qwstg_alc(grid.stg, 2 + 3 * sizeof(RF_ARG_DECL), nullptr));
    args->count = 3;
    RF_ARG_DECL* a = rfArgEntries(args);
    // The index here is the $ number in a dump; the last field is 1 for the list argument and 0
    // for the single ones.
    a[0] = {qwstg_strdup(grid.stg, "dept_arg", nullptr), RF_ARG_TYPE_NUMBER, 0};
    a[1] = {qwstg_strdup(grid.stg, "names", nullptr), RF_ARG_TYPE_STRING, 1};
    a[2] = {qwstg_strdup(grid.stg, "when_arg", nullptr), RF_ARG_TYPE_DATE, 0};
    def.args = args;
    /* two group levels with their records */
    auto* g = static_cast<RF_GROUP*>(qwstg_alc(grid.stg, 2 * sizeof(RF_GROUP), nullptr));
    memset(g, 0, 2 * sizeof(RF_GROUP));
    g[0].level = 0;
    g[0].next = &g[1];
    g[1].level = 1;
    g[1].prev = &g[0];
    grid.groups = g;
    // Levels are stored from 0 but written from 1 in expressions, so "for group 2" gives scope 1
    // and "for group 3" is an error.
    grid.group_levels = 2;
    rfExprContext(&grid);
}

ExprGrid::~ExprGrid()
{
    qwstg_end(grid.stg);
}

RF_EXPR_NODE* ExprGrid::parse(const char* text, unsigned wanted, int constant_form)
{
    grid.expr_context->text = text;
    // Not initialised here, so message relies on rfExprParse leaving a terminated string even on
    // success, which the tests expect to be empty.
    char buf[RF_EXPR_MESSAGE_SIZE];
    RF_EXPR_NODE* root = rfExprParse(grid.expr_context, wanted, constant_form, buf);
    message = buf;
    return root;
}

namespace {

/* Concatenation by appending: GCC 12 at -O3 reports a false -Wrestrict overlap inside
 * operator+(const char*, std::string&&), which the optimized build would stop on. */
std::string join(std::initializer_list<std::string_view> parts)
{
    // The views may point into temporaries such as a std::to_string result; those live until the
    // calling full expression ends, after the copy made here.
    std::string s;
    for (std::string_view p : parts)
        s.append(p);
    return s;
}

std::string children(const std::initializer_list<const RF_EXPR_NODE*>& nodes)
{
    std::string s;
    for (const RF_EXPR_NODE* n : nodes)
        s += join({" ", dump(n)});
    return s;
}

} // namespace

// Works from the specific layouts to the general: columns, leaves, roots and aggregates are picked
// by code, then rfExprNodeSize tells how many operands to read, and lists and CASE follow. A code
// with its own layout must be caught before the size step, or its fields would be read as operand
// pointers.
std::string dump(const RF_EXPR_NODE* node)
{
    if (!node)
        return "null";
    char buf[64];
    unsigned code = node->code;
    if (code >= RF_COL_NUMBER && code <= RF_COL_DATETIME) {
        auto* c = reinterpret_cast<const RF_EXPR_COLREF*>(node);
        snprintf(buf, sizeof buf, "#%u%s", c->column, c->original ? "o" : "");
        std::string s = buf;
        if (c->row_offset)
            s += join({"[", std::to_string(c->row_offset), "]"});
        return s;
    }
    switch (code) {
    case RF_CONST_NUMBER:
        // %g drops trailing zeros and keeps six significant digits, so 2 prints as 2 but 1234567
        // as 1.23457e+06.
        snprintf(buf, sizeof buf, "%g", reinterpret_cast<const RF_EXPR_NUMBER*>(node)->value);
        return buf;
    case RF_CONST_STRING:
        return join({"'", reinterpret_cast<const RF_EXPR_STRCONST*>(node)->string->text, "'"});
    case RF_COMPUTE_NUMBER:
    case RF_COMPUTE_STRING:
    case RF_COMPUTE_DATE:
    case RF_COMPUTE_TIME:
        return join({"@", reinterpret_cast<const RF_EXPR_COMPREF*>(node)->name});
    case RF_ARG_NUMBER:
    case RF_ARG_STRING:
    case RF_ARG_DATE:
    case RF_ARG_TIME:
        return join({"$", std::to_string(reinterpret_cast<const RF_EXPR_ARGREF*>(node)->index)});
    case RF_AGGR_RESULT:
    case RF_CUMSUM_RESULT: {
        auto* r = reinterpret_cast<const RF_EXPR_AGGREF*>(node);
        snprintf(buf, sizeof buf, "(%u %d:%u)", code, static_cast<int16_t>(r->scope), r->slot);
        return buf;
    }
    case RF_FN_GETROW:
        return "(148)";
    default:
        if (code >= 191 && code <= 201)
            return join({"(", std::to_string(code), ")"});
        break;
    }
    // Only the expression is printed: a root's constant value and text have to be checked on the
    // node itself.
    if (rfExprIsRoot(node))
        return join({"R", std::to_string(code), "(", dump(reinterpret_cast<const RF_EXPR_ROOT*>(node)->expr), ")"});
    std::string head = join({"(", std::to_string(code)});
    if ((code >= 53 && code <= 59) || (code >= 71 && code <= 90) || (code >= 171 && code <= 174) || code == 217 ||
        code == 218) {
        auto* a = reinterpret_cast<const RF_EXPR_AGGREGATE*>(node);
        head += join({":", std::to_string(a->scope)});
        // A null list prints nothing, while DISTINCT without columns has a list of count 0 and
        // prints distinct0.
        if (a->distinct)
            head += join({" distinct", std::to_string(a->distinct->count)});
        return head + children({a->arg}) + ")";
    }
    // Each 4 bytes beyond the first 4 stand for one operand: 8 is unary, 12 binary, 16 ternary,
    // and 20 has four.
    size_t size = rfExprNodeSize(node);
    switch (size) {
    case 4:
        return head + ")";
    case 8:
        // A value list's size depends on its item count and may equal that of a fixed node, so it
        // breaks out to the loop below.
        if (code == RF_VALUE_LIST)
            break;
        return head + children({reinterpret_cast<const RF_EXPR_UNARY*>(node)->operand}) + ")";
    case 12:
        if (code == RF_VALUE_LIST || code == RF_EXPR_LIST)
            break;
        return head + children({reinterpret_cast<const RF_EXPR_BINARY*>(node)->left,
                                reinterpret_cast<const RF_EXPR_BINARY*>(node)->right}) + ")";
    case 16:
        if (code == RF_VALUE_LIST || code == RF_EXPR_LIST || (code >= 258 && code <= 261))
            break;
        {
            auto* t = reinterpret_cast<const RF_EXPR_TERNARY*>(node);
            return head + children({t->op[0], t->op[1], t->op[2]}) + ")";
        }
    case 20:
        if (code == RF_VALUE_LIST || code == RF_EXPR_LIST)
            break;
        {
            auto* q = reinterpret_cast<const RF_EXPR_QUATERNARY*>(node);
            return head + children({q->op[0], q->op[1], q->op[2], q->op[3]}) + ")";
        }
    default:
        break;
    }
    if (code == RF_VALUE_LIST) {
        auto* l = reinterpret_cast<const RF_EXPR_VALUELIST*>(node);
        std::string s = head;
        for (unsigned i = 0; i < l->count; i++)
            s += join({" ", dump(l->items[i])});
        return s + ")";
    }
    if (code == RF_EXPR_LIST) {
        auto* l = reinterpret_cast<const RF_EXPR_LISTNODE*>(node);
        std::string s = head;
        for (int i = 0; i < l->count; i++)
            s += join({" ", dump(l->items[i])});
        return s + ")";
    }
    if (code >= RF_CASE_NUMBER && code <= RF_CASE_TIME) {
        auto* c = reinterpret_cast<const RF_EXPR_CASE*>(node);
        std::string s = head + " " + dump(c->tested);
        // Each branch prints as its value list and then its result: "when 1, 2 then 'a'" becomes
        // [(250 1 2) 'a'].
        for (unsigned i = 0; i < c->count; i++)
            s += join({" [", dump(c->branches[i].when), " ", dump(c->branches[i].result), "]"});
        return s + " else " + dump(c->else_result) + ")";
    }
    // An unhandled layout ends in ?, which shows up as a mismatch with the expected text.
    return head + " ?)";
}
