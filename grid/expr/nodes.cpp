/* Expression nodes: the node-code table (layout family and result type by code), node sizes,
 * result types and display widths, and the small allocation helpers of the folder.
 * Relies on the foundation's storage contexts. */
#include <string.h>
#include <array>
#include "grid/expr/nodes.h"

namespace rfexpr {
namespace {

// Answers questions about expression nodes from their code alone where possible: whether a node is
// a root, how many bytes its record takes, what type it yields and how wide its text may be. The
// ranges below are expanded at compile time into one entry per code, nodeInfo reads that table,
// and family() picks the record layout to which a node pointer is cast. Types and widths that
// depend on operands are found by recursion. The allocation helpers create zeroed nodes and
// reference-counted strings in the caller's storage context. A wrong family in the table therefore
// means reading a node through the wrong record.
constexpr uint8_t S = RF_TYPE_STRING, N = RF_TYPE_NUMBER, B = RF_TYPE_BOOLEAN, T = RF_TYPE_TIME,
                  D = RF_TYPE_DATE, P = RF_TYPE_BITMAP, U = RF_TYPE_UNKNOWN;

// Both ends are inclusive, so a single code is written with first equal to last. The codes need 16
// bits because they run up to 276.
struct Range {
    uint16_t first, last;
    uint8_t family, type;
};

/* Every used code, by ranges of equal layout and type. Codes that are not listed are unused. */
constexpr Range kRanges[] = {
    {0, 23, FAM_BINARY, B},          /* comparisons: number, string, time, date */
    {24, 24, FAM_COLREF, N}, {25, 25, FAM_COLREF, S}, {26, 26, FAM_COLREF, D},
    {27, 27, FAM_COLREF, T}, {28, 28, FAM_COLREF, D},
    {29, 29, FAM_NUMBER, N}, {30, 30, FAM_STRING, S},
    {31, 31, FAM_DATETIME, D}, {32, 32, FAM_DATETIME, T}, {33, 33, FAM_DATETIME, D},
    {34, 34, FAM_ROOT_BOOL, B}, {35, 35, FAM_ROOT_NUMBER, N}, {36, 36, FAM_ROOT, U},
    {37, 37, FAM_ROOT, S}, {38, 38, FAM_ROOT, U}, {39, 39, FAM_ROOT_DATE, D},
    {40, 40, FAM_ROOT_DATE, T}, {41, 41, FAM_ROOT_DATE, D}, {42, 42, FAM_ROOT_BITMAP, P},
    {43, 43, FAM_ROOT, S},
    {44, 45, FAM_BINARY, B}, {46, 46, FAM_UNARY, B}, {47, 47, FAM_UNARY, N},
    {48, 51, FAM_BINARY, N},
    {53, 59, FAM_AGGR, N},
    {71, 71, FAM_AGGR, N}, {72, 72, FAM_AGGR, S}, {73, 73, FAM_AGGR, D}, {74, 74, FAM_AGGR, T},
    {75, 75, FAM_AGGR, N}, {76, 76, FAM_AGGR, S}, {77, 77, FAM_AGGR, D}, {78, 78, FAM_AGGR, T},
    {83, 83, FAM_AGGR, N}, {84, 84, FAM_AGGR, S}, {85, 85, FAM_AGGR, D}, {86, 86, FAM_AGGR, T},
    {87, 87, FAM_AGGR, N}, {88, 88, FAM_AGGR, S}, {89, 89, FAM_AGGR, D}, {90, 90, FAM_AGGR, T},
    {91, 91, FAM_AGGREF, U},
    {92, 92, FAM_UNARY, N}, {93, 93, FAM_UNARY, S}, {94, 96, FAM_BINARY, S},
    {97, 97, FAM_UNARY, N}, {98, 99, FAM_UNARY, S}, {100, 100, FAM_TERNARY, S},
    {101, 101, FAM_TERNARY, N}, {102, 102, FAM_QUATERNARY, S}, {103, 103, FAM_BINARY, S},
    {104, 107, FAM_UNARY, S}, {108, 114, FAM_UNARY, N}, {115, 115, FAM_BINARY, N},
    {116, 117, FAM_UNARY, N}, {118, 118, FAM_BINARY, N}, {119, 122, FAM_UNARY, N},
    {123, 123, FAM_BINARY, N}, {124, 125, FAM_UNARY, N}, {126, 126, FAM_BINARY, N},
    {127, 127, FAM_UNARY, S}, {128, 128, FAM_UNARY, N}, {129, 129, FAM_BINARY, D},
    {130, 130, FAM_NONE, D}, {131, 133, FAM_UNARY, N}, {134, 134, FAM_NONE, T},
    {135, 135, FAM_BINARY, T}, {136, 136, FAM_UNARY, N}, {137, 137, FAM_BINARY, N},
    {138, 138, FAM_UNARY, N}, {139, 141, FAM_BINARY, S}, {142, 142, FAM_UNARY, N},
    {143, 143, FAM_TERNARY, N}, {144, 144, FAM_TERNARY, S}, {145, 145, FAM_TERNARY, U},
    {146, 146, FAM_BINARY, B}, {147, 147, FAM_NONE, S}, {148, 148, FAM_ROWARG, N},
    {149, 154, FAM_UNARY, B}, {156, 156, FAM_UNARY, B}, {157, 157, FAM_QUATERNARY, S},
    {158, 158, FAM_QUATERNARY, N}, {159, 159, FAM_BINARY, N}, {160, 161, FAM_UNARY, D},
    {162, 162, FAM_UNARY, T}, {163, 165, FAM_UNARY, N}, {166, 166, FAM_UNARY, P},
    {168, 169, FAM_NONE, N}, {170, 170, FAM_AGGREF, U}, {171, 174, FAM_AGGR, N},
    {176, 176, FAM_UNARY, D}, {177, 177, FAM_TERNARY, D}, {178, 178, FAM_UNARY, T},
    {179, 179, FAM_BINARY, D}, {180, 180, FAM_BINARY, S}, {181, 181, FAM_UNARY, S},
    {182, 182, FAM_EXPRLIST, TYPE_OF_FIRST},
    {183, 183, FAM_CALL, S}, {184, 184, FAM_CALL, D}, {185, 185, FAM_CALL, N},
    {186, 186, FAM_CALL, B}, {187, 187, FAM_CALL, T},
    {188, 189, FAM_UNARY, S}, {190, 190, FAM_NONE, N},
    {191, 194, FAM_XTAB_SHORT, N}, {198, 198, FAM_XTAB_SHORT, N},
    {202, 202, FAM_TERNARY, D}, {203, 203, FAM_TERNARY, T},
    {204, 204, FAM_COMPREF, N}, {205, 205, FAM_COMPREF, S}, {206, 206, FAM_COMPREF, D},
    {207, 207, FAM_COMPREF, T}, {208, 208, FAM_NONE, N},
    {209, 209, FAM_RANKED, N}, {210, 210, FAM_RANKED, S}, {211, 211, FAM_RANKED, D},
    {212, 212, FAM_RANKED, T}, {213, 213, FAM_RANKED, N}, {214, 214, FAM_RANKED, S},
    {215, 215, FAM_RANKED, D}, {216, 216, FAM_RANKED, T}, {217, 218, FAM_AGGR, N},
    {219, 227, FAM_SORTKEY, U}, {228, 231, FAM_XTAB_LONG, N}, {235, 235, FAM_XTAB_LONG, N},
    {239, 239, FAM_ARGREF, N}, {240, 240, FAM_ARGREF, S}, {241, 241, FAM_ARGREF, D},
    {242, 242, FAM_ARGREF, T}, {243, 244, FAM_NONE, N}, {245, 246, FAM_UNARY, B},
    {247, 247, FAM_ROOT_EMPTY, U}, {248, 248, FAM_TERNARY, B}, {249, 249, FAM_BINARY, B},
    {250, 250, FAM_VALUELIST, TYPE_STORED}, {251, 253, FAM_BINARY, B}, {254, 257, FAM_TERNARY, B},
    {258, 258, FAM_CASE, N}, {259, 259, FAM_CASE, S}, {260, 260, FAM_CASE, D}, {261, 261, FAM_CASE, T},
    {262, 262, FAM_BINARY, TYPE_OF_FIRST}, {263, 268, FAM_UNARY, TYPE_OF_FIRST},
    {269, 270, FAM_TERNARY, N}, {271, 271, FAM_BINARY, B}, {272, 272, FAM_TERNARY, N},
    {273, 275, FAM_UNARY, N}, {276, 276, FAM_NONE, N},
};

// Expands the ranges in order, so a later entry overwrites an earlier one for the same code. A
// range reaching past RF_MAX_CODE would index outside the array, which a constant expression does
// not allow, and the build would fail.
constexpr std::array<NodeInfo, RF_MAX_CODE + 1> buildTable()
{
    std::array<NodeInfo, RF_MAX_CODE + 1> table{};
    // Zero is a valid type value as far as this code can tell, so the gaps are filled explicitly.
    // Code 52, for instance, lies in no range and stays FAM_UNUSED with unknown type.
    for (auto& info : table)
        info = {FAM_UNUSED, U};
    for (const Range& r : kRanges)
        for (unsigned c = r.first; c <= r.last; c++)
            table[c] = {r.family, r.type};
    /* CURRENTROW (270) has no operand; RGB (269) is ternary */
    table[270] = {FAM_NONE, N};
    return table;
}
constexpr auto kTable = buildTable();
// Spot check that the named codes of expr.h still meet the numeric ranges above.
static_assert(kTable[RF_OP_BETWEEN].family == FAM_TERNARY && kTable[RF_FN_SUM].family == FAM_AGGR,
              "node-code table");

} // namespace

// The range check matters because a node's 16-bit code field can hold values far beyond the table;
// those count as unused leaves, which forEachChild does not descend into.
NodeInfo nodeInfo(unsigned code)
{
    if (code > RF_MAX_CODE)
        return {FAM_UNUSED, U};
    return kTable[code];
}

// The caller passes the size because lists, calls and CASE nodes end in arrays of varying length;
// it must cover at least the common node header, since the code is written there.
RF_EXPR_NODE* allocNode(qwstg_context* stg, qwstg_subpool* pool, size_t size, unsigned code)
{
    auto* node = static_cast<RF_EXPR_NODE*>(qwstg_alc(stg, size, pool));
    if (!node)
        return nullptr;
    // Zeroing makes child pointers null and counts 0, so a half-filled node can already be walked
    // or measured.
    memset(node, 0, size);
    node->code = static_cast<uint16_t>(code);
    return node;
}

char* copyText(qwstg_context* stg, qwstg_subpool* pool, const char* text)
{
    return text ? qwstg_strdup(stg, text, pool) : nullptr;
}

// Allocates header and text as one block, with one byte more for the terminator: "abc" takes the
// offset of text plus 4. A null text is stored as an empty string, so a null result means only
// that the allocation failed.
RF_EXPR_STRING* newString(qwstg_context* stg, qwstg_subpool* pool, const char* text)
{
    size_t length = text ? strlen(text) : 0;
    auto* s = static_cast<RF_EXPR_STRING*>(qwstg_alc(stg, offsetof(RF_EXPR_STRING, text) + length + 1, pool));
    if (!s)
        return nullptr;
    // The first reference belongs to the caller, who gives it up through releaseString.
    s->count = 1;
    memcpy(s->text, text ? text : "", length + 1);
    return s;
}

// Only the last holder frees the block: a count of 2 drops to 1 and the string stays, a count of 1
// drops to 0 and it goes. The pointer must not be used after the caller's own release. Null is
// ignored.
void releaseString(qwstg_context* stg, RF_EXPR_STRING* string)
{
    if (string && --string->count == 0)
        qwstg_fee(stg, string);
}

} // namespace rfexpr

using namespace rfexpr;

// Goes by family rather than by a code range, because the roots are not contiguous: 34 to 43 and
// also 247.
int rfExprIsRoot(const RF_EXPR_NODE* node)
{
    if (!node)
        return 0;
    switch (family(node)) {
    case FAM_ROOT_BOOL:
    case FAM_ROOT_NUMBER:
    case FAM_ROOT:
    case FAM_ROOT_DATE:
    case FAM_ROOT_BITMAP:
    case FAM_ROOT_EMPTY:
        return 1;
    default:
        return 0;
    }
}

// Most codes have a fixed type in the table. For the rest the function follows the first operand
// until it meets a node with a fixed or stored type; a missing operand ends the search as unknown.
RF_EXPR_TYPE rfExprNodeType(const RF_EXPR_NODE* node)
{
    if (!node)
        return RF_TYPE_UNKNOWN;
    NodeInfo info = nodeInfo(node->code);
    switch (info.type) {
    case TYPE_STORED:
        return static_cast<RF_EXPR_TYPE>(reinterpret_cast<const RF_EXPR_VALUELIST*>(node)->type);
    case TYPE_OF_FIRST:
        // The codes marked TYPE_OF_FIRST use three layouts, so the code decides the cast. A list
        // keeps its items behind a count and must not be read as a unary node.
        if (node->code == RF_EXPR_LIST) {
            auto* list = reinterpret_cast<const RF_EXPR_LISTNODE*>(node);
            return list->count > 0 ? rfExprNodeType(list->items[0]) : RF_TYPE_UNKNOWN;
        }
        if (node->code == RF_WHEN_RANGE)
            return rfExprNodeType(reinterpret_cast<const RF_EXPR_BINARY*>(node)->left);
        return rfExprNodeType(reinterpret_cast<const RF_EXPR_UNARY*>(node)->operand);
    default:
        return static_cast<RF_EXPR_TYPE>(info.type);
    }
}

// Gives the size of the node's own record only; children and the text of a string constant are
// separate blocks. For nodes with a trailing array the count must be set before the call.
size_t rfExprNodeSize(const RF_EXPR_NODE* node)
{
    if (!node)
        return 0;
    switch (family(node)) {
    case FAM_BINARY: return sizeof(RF_EXPR_BINARY);
    case FAM_UNARY: return sizeof(RF_EXPR_UNARY);
    case FAM_TERNARY: return sizeof(RF_EXPR_TERNARY);
    case FAM_QUATERNARY: return sizeof(RF_EXPR_QUATERNARY);
    case FAM_NONE: return sizeof(RF_EXPR_NODE);
    case FAM_NUMBER: return sizeof(RF_EXPR_NUMBER);
    case FAM_STRING: return sizeof(RF_EXPR_STRCONST);
    case FAM_DATETIME: return sizeof(RF_EXPR_DATETIME);
    case FAM_COLREF: return sizeof(RF_EXPR_COLREF);
    case FAM_COMPREF: return sizeof(RF_EXPR_COMPREF);
    case FAM_ARGREF: return sizeof(RF_EXPR_ARGREF);
    case FAM_ROWARG: return sizeof(RF_EXPR_ROWARG);
    case FAM_AGGR: return sizeof(RF_EXPR_AGGREGATE);
    case FAM_RANKED: return sizeof(RF_EXPR_RANKED);
    case FAM_AGGREF: return sizeof(RF_EXPR_AGGREF);
    case FAM_XTAB_SHORT: return sizeof(RF_EXPR_XTAB_SHORT);
    case FAM_XTAB_LONG: return sizeof(RF_EXPR_XTAB_LONG);
    case FAM_VALUELIST:
        // Each item is counted as a four-byte slot, so the formula holds for 4-byte pointers.
        // Three items add 12 bytes to the offset of the array.
        return offsetof(RF_EXPR_VALUELIST, items) + 4 * reinterpret_cast<const RF_EXPR_VALUELIST*>(node)->count;
    case FAM_EXPRLIST: {
        // The count is handled as signed here, so a negative one is taken as 0 instead of
        // shrinking the size.
        int n = reinterpret_cast<const RF_EXPR_LISTNODE*>(node)->count;
        return offsetof(RF_EXPR_LISTNODE, items) + 4 * (n > 0 ? n : 0);
    }
    case FAM_CALL: {
        int n = reinterpret_cast<const RF_EXPR_CALL*>(node)->count;
        return offsetof(RF_EXPR_CALL, args) + 4 * (n > 0 ? n : 0);
    }
    case FAM_CASE:
        // A branch is a pair of slots, when and result, so 3 branches add 24 bytes.
        return offsetof(RF_EXPR_CASE, branches) + 8 * reinterpret_cast<const RF_EXPR_CASE*>(node)->count;
    case FAM_SORTKEY: return sizeof(RF_EXPR_SORTKEY);
    case FAM_ROOT_BOOL: return sizeof(RF_EXPR_ROOT_BOOL);
    case FAM_ROOT_NUMBER: return sizeof(RF_EXPR_ROOT_NUMBER);
    // The string root shares the family for walking but has its own record size.
    case FAM_ROOT: return node->code == RF_ROOT_STRING ? 24 : sizeof(RF_EXPR_ROOT);
    case FAM_ROOT_DATE: return sizeof(RF_EXPR_ROOT_DATE);
    case FAM_ROOT_BITMAP: return sizeof(RF_EXPR_ROOT_BITMAP);
    case FAM_ROOT_EMPTY: return 40;
    // Codes without a range also get 40, so a nonzero size does not prove that the code is a used
    // one.
    default: return 40;
    }
}

namespace {

// Applied only once, to the final sum in rfExprWidth; the recursion works with uncapped 64-bit
// values.
constexpr int64_t kWidthCap = 32000;

/* The value of a number-constant operand truncated to an integer, or -1 when it is none. */
int64_t constantValue(const RF_EXPR_NODE* node)
{
    // Only a bare number constant counts. Arithmetic over constants gives -1 as well, which
    // callers turn into the default width of 255.
    if (!node || node->code != RF_CONST_NUMBER)
        return -1;
    double v = reinterpret_cast<const RF_EXPR_NUMBER*>(node)->value;
    // A negative constant becomes 0 so that it cannot be mistaken for the -1 that means "no
    // constant".
    if (v < 0)
        return 0;
    // The limit is applied before the cast, because converting a double beyond the range of
    // int64_t is undefined. 2.9 gives 2, and 5e9 gives 1000000000.
    return v > 1e9 ? static_cast<int64_t>(1e9) : static_cast<int64_t>(v);
}

int64_t width(const RF_EXPR_CONTEXT* context, const RF_EXPR_NODE* node);

// Estimates the display width by recursion: special codes first, then a default by result type.
// 255 stands for a width that cannot be told, including that of a missing node.
int64_t width(const RF_EXPR_CONTEXT* context, const RF_EXPR_NODE* node)
{
    if (!node)
        return 255;
    unsigned code = node->code;
    auto unaryOp = [&](const RF_EXPR_NODE* n) { return reinterpret_cast<const RF_EXPR_UNARY*>(n)->operand; };
    // Reads operands through the quaternary record whatever the node's real family, which relies
    // on binary and ternary nodes keeping their operands at the same offsets. The index must stay
    // below the node's own operand count.
    auto op = [&](int i) { return reinterpret_cast<const RF_EXPR_QUATERNARY*>(node)->op[i]; };
    switch (code) {
    // Listed ahead of the type switch at the end, which would otherwise give these codes 6 or 8.
    case RF_SCRIPT_BOOLEAN:
    case RF_SCRIPT_NUMBER:
    case RF_ARG_NUMBER:
    case RF_CASE_NUMBER:
        return 255;
    // These codes all yield a date or a time. Date and time codes not listed, such as 160, reach
    // the final switch and get 255.
    case 26: case 27: case 28: case 31: case 32: case 33: case 39: case 40: case 41:
    case 73: case 74: case 77: case 78: case 85: case 86: case 89: case 90:
    case 129: case 130: case 134: case 135: case 202: case 203: case 206: case 207:
    case 211: case 212: case 215: case 216:
        return 12;
    case RF_COL_STRING: {
        int column = reinterpret_cast<const RF_EXPR_COLREF*>(node)->column;
        // The column number indexes the array directly, and numbers from 1 to column_count - 1 are
        // accepted: with a count of 5, columns 1 to 4. Without a context or outside that range the
        // default applies.
        if (context && context->columns && column >= 1 && column < context->column_count)
            return context->columns[column].width;
        return 255;
    }
    case RF_CONST_STRING: {
        const RF_EXPR_STRING* s = reinterpret_cast<const RF_EXPR_STRCONST*>(node)->string;
        // strlen counts bytes, so a double-byte character counts as two.
        return s ? static_cast<int64_t>(strlen(s->text)) : 256;
    }
    case RF_ROOT_STRING:
    case RF_ROOT_FORMAT:
        return width(context, reinterpret_cast<const RF_EXPR_ROOT*>(node)->expr);
    // The string forms of FIRST, LAST, MAX and MIN return one of the argument's values, so they
    // need no more room than the argument.
    case 72: case 76: case 84: case 88:
        return width(context, reinterpret_cast<const RF_EXPR_AGGREGATE*>(node)->arg);
    // Only the returned expression is shown; the sort and rank operands do not affect the width.
    case 210: case 214:
        return width(context, reinterpret_cast<const RF_EXPR_RANKED*>(node)->returned);
    case 93: case 98: case 99: case 104: case 106: case 107: case 181: case 188:
        return width(context, unaryOp(node));
    // A column of width 20 joined with a two-byte constant gives 22. An operand of unknown width
    // adds its 255.
    case RF_OP_CONCAT:
        return width(context, op(0)) + width(context, op(1));
    // The source text and the replacement are added in full, without deducting the part that is
    // replaced.
    case 102: /* REPLACE */
        return width(context, op(0)) + width(context, op(3));
    // Multiplies the text's width by a constant count: "ab" with 5 gives 10. The 64-bit type is
    // needed, as 255 times 1000000000 exceeds 32 bits.
    case 95: { /* FILL */
        int64_t n = constantValue(op(1));
        return n < 0 ? 255 : width(context, op(0)) * n;
    }
    case 96: case 103: case 100: { /* LEFT, RIGHT, MID */
        int64_t n = constantValue(op(1));
        return n < 0 ? 255 : n;
    }
    case 105: { /* SPACE */
        int64_t n = constantValue(unaryOp(node));
        return n < 0 ? 255 : n;
    }
    case 127: /* DAYNAME */
        return 10;
    // Operand 0 is the condition, so only the two results count: "yes" and "no" give 3.
    case RF_FN_IF_STRING: {
        int64_t a = width(context, op(1)), b = width(context, op(2));
        return a > b ? a : b;
    }
    default:
        break;
    }
    switch (rfExprNodeType(node)) {
    case RF_TYPE_BOOLEAN: return 6;
    case RF_TYPE_NUMBER: return 8;
    default: return 255;
    }
}

} // namespace

// The cap comes before the narrowing cast, so a width of 100000 is returned as 32000 and large
// sums still fit the 32-bit result.
int32_t rfExprWidth(const RF_EXPR_CONTEXT* context, const RF_EXPR_NODE* node)
{
    int64_t w = width(context, node);
    return static_cast<int32_t>(w > kWidthCap ? kWidthCap : w);
}
