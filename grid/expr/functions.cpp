/* The built-in function vocabulary of grid expressions: 119 names in ascending order with their
 * function codes and signatures, the search table derived from them, and the parser's message
 * texts. Relies on nothing but the records of expr.h. */
#include <string.h>
#include <array>
#include "grid/expr/functions.h"

namespace rfexpr {
namespace {

constexpr FunctionInfo kFunctions[] = {
    {"ABS", 138, SIG_N},
    {"ACOS", 275, SIG_N},
    {"ASC", 92, SIG_S},
    {"ASIN", 274, SIG_N},
    {"ATAN", 273, SIG_N},
    {"AVG", 54, SIG_AGGR_NUM},
    {"BITMAP", 166, SIG_S},
    {"CASE", 258, SIG_CASE},
    {"CEILING", 108, SIG_N},
    {"CHAR", 93, SIG_N},
    {"COS", 109, SIG_N},
    {"COUNT", 55, SIG_AGGR_ANY},
    {"CROSSTABAVG", 192, SIG_CROSSTAB},
    {"CROSSTABCOUNT", 193, SIG_CROSSTAB},
    {"CROSSTABMAX", 198, SIG_CROSSTAB},
    {"CROSSTABMIN", 194, SIG_CROSSTAB},
    {"CROSSTABSUM", 191, SIG_CROSSTAB},
    {"CUMAVG", 61, SIG_REJECTED},
    {"CUMCOUNT", 60, SIG_REJECTED},
    {"CUMMAX", 63, SIG_REJECTED},
    {"CUMMIN", 67, SIG_REJECTED},
    {"CUMPCT", 62, SIG_CUMPERCENT},
    {"CUMSUM", 59, SIG_AGGR_NUM},
    {"CUMULATIVEAVG", 61, SIG_REJECTED},
    {"CUMULATIVECOUNT", 60, SIG_REJECTED},
    {"CUMULATIVEMAX", 63, SIG_REJECTED},
    {"CUMULATIVEMIN", 67, SIG_REJECTED},
    {"CUMULATIVEPERCENT", 62, SIG_CUMPERCENT},
    {"CUMULATIVESUM", 59, SIG_AGGR_NUM},
    {"CURRENTROW", 270, SIG_NONE},
    {"DATE", 160, SIG_DATE},
    {"DATETIME", 161, SIG_DATETIME},
    {"DAY", 124, SIG_D},
    {"DAYNAME", 127, SIG_D},
    {"DAYNUMBER", 125, SIG_D},
    {"DAYSAFTER", 126, SIG_DD},
    {"DESCRIBE", 181, SIG_S},
    {"EXP", 110, SIG_N},
    {"FACT", 111, SIG_N},
    {"FILL", 95, SIG_SN},
    {"FIRST", 71, SIG_AGGR_ANY},
    {"GETROW", 148, SIG_GETROW},
    {"GETTEXT", 147, SIG_NONE},
    {"HOUR", 132, SIG_TD},
    {"IF", 143, SIG_IF},
    {"INT", 112, SIG_N},
    {"INTEGER", 165, SIG_S},
    {"ISDATE", 154, SIG_S},
    {"ISNULL", 151, SIG_ISNULL},
    {"ISNUMBER", 149, SIG_S},
    {"ISROWMODIFIED", 245, SIG_OPTNUM},
    {"ISROWNEW", 246, SIG_OPTNUM},
    {"ISSELECTED", 156, SIG_OPTNUM},
    {"ISTIME", 150, SIG_S},
    {"LARGE", 209, SIG_RANKED},
    {"LAST", 75, SIG_AGGR_ANY},
    {"LASTPOS", 272, SIG_POS},
    {"LEFT", 96, SIG_SN},
    {"LEFTTRIM", 99, SIG_S},
    {"LEN", 97, SIG_S},
    {"LOG", 113, SIG_N},
    {"LOGTEN", 114, SIG_N},
    {"LONG", 163, SIG_S},
    {"LOOKUPDISPLAY", 189, SIG_LOOKUP},
    {"LOWER", 98, SIG_S},
    {"MATCH", 146, SIG_SS},
    {"MAX", 83, SIG_AGGR_ANY},
    {"MEDIAN", 217, SIG_AGGR_NUM},
    {"MID", 100, SIG_MID},
    {"MIN", 87, SIG_AGGR_ANY},
    {"MINUTE", 133, SIG_TD},
    {"MOD", 115, SIG_NN},
    {"MODE", 218, SIG_AGGR_NUM},
    {"MONTH", 128, SIG_D},
    {"NOW", 134, SIG_NONE},
    {"NUMBER", 142, SIG_S},
    {"PAGE", 168, SIG_NONE},
    {"PAGEABS", 276, SIG_NONE},
    {"PAGEACROSS", 243, SIG_NONE},
    {"PAGECOUNT", 169, SIG_NONE},
    {"PAGECOUNTACROSS", 244, SIG_NONE},
    {"PERCENT", 52, SIG_PERCENT},
    {"PI", 116, SIG_N},
    {"POS", 101, SIG_POS},
    {"PREVIOUS", 79, SIG_REJECTED},
    {"PROFILEINT", 158, SIG_SSSN},
    {"PROFILESTRING", 157, SIG_SSSS},
    {"RAND", 117, SIG_N},
    {"REAL", 164, SIG_S},
    {"RELATIVEDATE", 129, SIG_DN},
    {"RELATIVETIME", 135, SIG_TN},
    {"REPLACE", 102, SIG_REPLACE},
    {"RGB", 269, SIG_NNN},
    {"RIGHT", 103, SIG_SN},
    {"RIGHTTRIM", 104, SIG_S},
    {"ROUND", 118, SIG_NN},
    {"ROWCOUNT", 190, SIG_NONE},
    {"ROWHEIGHT", 208, SIG_NONE},
    {"SECOND", 136, SIG_TD},
    {"SECONDSAFTER", 137, SIG_TT},
    {"SIGN", 119, SIG_N},
    {"SIN", 120, SIG_N},
    {"SMALL", 213, SIG_RANKED},
    {"SPACE", 105, SIG_N},
    {"SQRT", 121, SIG_N},
    {"STDEV", 171, SIG_AGGR_NUM},
    {"STDEVP", 172, SIG_AGGR_NUM},
    {"STRING", 139, SIG_STRING},
    {"SUM", 53, SIG_AGGR_NUM},
    {"TAN", 122, SIG_N},
    {"TIME", 162, SIG_TIME},
    {"TODAY", 130, SIG_NONE},
    {"TRIM", 106, SIG_S},
    {"TRUNCATE", 123, SIG_NN},
    {"UPPER", 107, SIG_S},
    {"VAR", 173, SIG_AGGR_NUM},
    {"VARP", 174, SIG_AGGR_NUM},
    {"WORDCAP", 188, SIG_S},
    {"YEAR", 131, SIG_D},
};
constexpr unsigned kCount = sizeof(kFunctions) / sizeof(kFunctions[0]);
static_assert(kCount == 119, "the function table has 119 names");

constexpr bool ascending()
{
    for (unsigned i = 1; i < kCount; i++) {
        const char* a = kFunctions[i - 1].name;
        const char* b = kFunctions[i].name;
        while (*a && *a == *b) {
            a++;
            b++;
        }
        if (static_cast<unsigned char>(*a) >= static_cast<unsigned char>(*b))
            return false;
    }
    return true;
}
static_assert(ascending(), "function names in ascending order");

constexpr std::array<RF_KEYWORD, kCount> deriveTable()
{
    std::array<RF_KEYWORD, kCount> table{};
    for (unsigned i = 0; i < kCount; i++)
        table[i] = {kFunctions[i].name, kFunctions[i].code};
    return table;
}
constexpr auto kSearchTable = deriveTable();

/* Parser messages (the grid engine's string-table entries the parser reports). */
struct Message {
    uint16_t id;
    const char* text;
};
constexpr Message kMessages[] = {
    {3, "Group level specified is not valid."},
    {8, "Expression is not valid."},
    {11, "'(' expected after function name."},
    {12, "Second and third arguments of IF must be same type."},
    {13, "')' expected to close expression after function."},
    {14, "Invalid argument to function."},
    {15, "Internal error: stack improperly maintained."},
    {17, "Expression is not valid."},
    {18, "Missing closing parenthesis."},
    {19, "Internal error: Operand stack underflow."},
    {20, "Internal error: Operator stack underflow."},
    {21, "Internal error: Precedence does not support operator."},
    {22, "Comma missing."},
    {23, "Expecting TRUE/FALSE expression."},
    {24, "Expecting DATETIME expression."},
    {25, "Expecting NUMBER expression."},
    {26, "Expecting STRING expression."},
    {27, "Expecting TIME expression."},
    {29, "Expecting BITMAP expression."},
    {31, "Column number is not valid."},
    {35, "Aggregate functions cannot be nested with an aggregate function."},
    {36, "Crosstab is not allowed with the percent function."},
    {109, "Types of expressions must match."},
};

} // namespace

const FunctionInfo* functionByCode(unsigned code)
{
    for (const FunctionInfo& f : kFunctions)
        if (f.code == code)
            return &f;
    return nullptr;
}

} // namespace rfexpr

const RF_KEYWORD* const rfFunctionTable = rfexpr::kSearchTable.data();
const unsigned rfFunctionTableCount = rfexpr::kCount;

const char* rfExprMessageText(unsigned id)
{
    for (const auto& m : rfexpr::kMessages)
        if (m.id == id)
            return m.text;
    return nullptr;
}
