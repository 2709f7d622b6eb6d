/* The built-in function vocabulary of grid expressions: 119 names in ascending order with their
 * function codes and signatures, the search table derived from them, and the parser's message
 * texts. Relies on nothing but the records of expr.h. */
#include <string.h>
#include <array>
#include "grid/expr/functions.h"

namespace rfexpr {
namespace {

// Holds the rows that tie each function name to its code, signature and help text, and turns them
// at compile time into two exported arrays: names with codes for the keyword search, and help
// texts with codes for the listing. A name is looked up in the first array, and functionByCode
// then leads from the code back to a row and its signature. Both arrays come from the same rows,
// so an edit here reaches them together, while static asserts hold the row counts and the order of
// names. Message texts sit in a separate table read by rfExprMessageText. All of it is constant
// data, so no call order matters.
constexpr FunctionInfo kFunctions[] = {
    {"ABS", 138, SIG_N, "abs( x )"},
    {"ACOS", 275, SIG_N, "acos( x )"},
    {"ASC", 92, SIG_S, "asc( s )"},
    {"ASIN", 274, SIG_N, "asin( s )"},
    {"ATAN", 273, SIG_N, "atan( s )"},
    {"AVG", 54, SIG_AGGR_NUM, "avg( #x for %s )"},
    {"BITMAP", 166, SIG_S, "bitmap ( s )"},
    {"CASE", 258, SIG_CASE, "case( x when a then b when c then d... else e)"},
    {"CEILING", 108, SIG_N, "ceiling( x )"},
    {"CHAR", 93, SIG_N, "char( x )"},
    {"COS", 109, SIG_N, "cos( x )"},
    {"COUNT", 55, SIG_AGGR_ANY, "count( #x for %s )"},
    {"CROSSTABAVG", 192, SIG_CROSSTAB, "crosstabavg( 1 )"},
    {"CROSSTABCOUNT", 193, SIG_CROSSTAB, "crosstabcount( 1 )"},
    {"CROSSTABMAX", 198, SIG_CROSSTAB, "crosstabmax( 1 )"},
    {"CROSSTABMIN", 194, SIG_CROSSTAB, "crosstabmin( 1 )"},
    {"CROSSTABSUM", 191, SIG_CROSSTAB, "crosstabsum( 1 )"},
    {"CUMAVG", 61, SIG_REJECTED, nullptr},
    {"CUMCOUNT", 60, SIG_REJECTED, nullptr},
    {"CUMMAX", 63, SIG_REJECTED, nullptr},
    {"CUMMIN", 67, SIG_REJECTED, nullptr},
    {"CUMPCT", 62, SIG_CUMPERCENT, "cumulativePercent( #x for %s )"},
    {"CUMSUM", 59, SIG_AGGR_NUM, "cumulativeSum( #x for %s )"},
    {"CUMULATIVEAVG", 61, SIG_REJECTED, nullptr},
    {"CUMULATIVECOUNT", 60, SIG_REJECTED, nullptr},
    {"CUMULATIVEMAX", 63, SIG_REJECTED, nullptr},
    {"CUMULATIVEMIN", 67, SIG_REJECTED, nullptr},
    {"CUMULATIVEPERCENT", 62, SIG_CUMPERCENT, nullptr},
    {"CUMULATIVESUM", 59, SIG_AGGR_NUM, nullptr},
    {"CURRENTROW", 270, SIG_NONE, "currentRow()"},
    {"DATE", 160, SIG_DATE, "date( s )"},
    {"DATETIME", 161, SIG_DATETIME, "datetime( s )"},
    {"DAY", 124, SIG_D, "day( d )"},
    {"DAYNAME", 127, SIG_D, "dayname( d )"},
    {"DAYNUMBER", 125, SIG_D, "daynumber( d )"},
    {"DAYSAFTER", 126, SIG_DD, "daysafter( d, d )"},
    {"DESCRIBE", 181, SIG_S, "describe( s )"},
    {"EXP", 110, SIG_N, "exp( x )"},
    {"FACT", 111, SIG_N, "fact( x )"},
    {"FILL", 95, SIG_SN, "fill( s, x )"},
    {"FIRST", 71, SIG_AGGR_ANY, "first( #x for %s )"},
    {"GETROW", 148, SIG_GETROW, "getrow()"},
    {"GETTEXT", 147, SIG_NONE, "gettext()"},
    {"HOUR", 132, SIG_TD, "hour( t )"},
    {"IF", 143, SIG_IF, "if( b, t, f )"},
    {"INT", 112, SIG_N, "int( x )"},
    {"INTEGER", 165, SIG_S, "integer( s )"},
    {"ISDATE", 154, SIG_S, "isDate( s )"},
    {"ISNULL", 151, SIG_ISNULL, "isNull( x )"},
    {"ISNUMBER", 149, SIG_S, "isNumber( s )"},
    {"ISROWMODIFIED", 245, SIG_OPTNUM, "isRowModified()"},
    {"ISROWNEW", 246, SIG_OPTNUM, "isRowNew()"},
    {"ISSELECTED", 156, SIG_OPTNUM, "isSelected()"},
    {"ISTIME", 150, SIG_S, "isTime( s )"},
    {"LARGE", 209, SIG_RANKED, "large( #x, #x, n for %s )"},
    {"LAST", 75, SIG_AGGR_ANY, "last( #x for %s )"},
    {"LASTPOS", 272, SIG_POS, "lastpos( s, s, x )"},
    {"LEFT", 96, SIG_SN, "left( s, n )"},
    {"LEFTTRIM", 99, SIG_S, "leftTrim( s )"},
    {"LEN", 97, SIG_S, "len( s )"},
    {"LOG", 113, SIG_N, "log( x )"},
    {"LOGTEN", 114, SIG_N, "logten( x )"},
    {"LONG", 163, SIG_S, "long( s )"},
    {"LOOKUPDISPLAY", 189, SIG_LOOKUP, "lookupdisplay( #x )"},
    {"LOWER", 98, SIG_S, "lower( s )"},
    {"MATCH", 146, SIG_SS, "match( s, s )"},
    {"MAX", 83, SIG_AGGR_ANY, "max( #x for %s )"},
    {"MEDIAN", 217, SIG_AGGR_NUM, "median( #x for %s )"},
    {"MID", 100, SIG_MID, "mid( s, start, len )"},
    {"MIN", 87, SIG_AGGR_ANY, "min( #x for %s )"},
    {"MINUTE", 133, SIG_TD, "minute( t )"},
    {"MOD", 115, SIG_NN, "mod( x, y )"},
    {"MODE", 218, SIG_AGGR_NUM, "mode( #x for %s )"},
    {"MONTH", 128, SIG_D, "month( d )"},
    {"NOW", 134, SIG_NONE, "now()"},
    {"NUMBER", 142, SIG_S, "number( s )"},
    {"PAGE", 168, SIG_NONE, "page()"},
    {"PAGEABS", 276, SIG_NONE, "pageabs()"},
    {"PAGEACROSS", 243, SIG_NONE, "pageAcross()"},
    {"PAGECOUNT", 169, SIG_NONE, "pageCount()"},
    {"PAGECOUNTACROSS", 244, SIG_NONE, "pageCountAcross()"},
    {"PERCENT", 52, SIG_PERCENT, "percent( #x for %s)"},
    {"PI", 116, SIG_N, "pi( x )"},
    {"POS", 101, SIG_POS, "pos( s, s, x )"},
    {"PREVIOUS", 79, SIG_REJECTED, nullptr},
    {"PROFILEINT", 158, SIG_SSSN, "profileint( s, s, s, x)"},
    {"PROFILESTRING", 157, SIG_SSSS, "profilestring( s, s, s, s)"},
    {"RAND", 117, SIG_N, "rand( x )"},
    {"REAL", 164, SIG_S, "real( s )"},
    {"RELATIVEDATE", 129, SIG_DN, "relativedate( d, x )"},
    {"RELATIVETIME", 135, SIG_TN, "relativetime( t, x )"},
    {"REPLACE", 102, SIG_REPLACE, "replace( s, x, y, s )"},
    {"RGB", 269, SIG_NNN, "rgb( r, g, b)"},
    {"RIGHT", 103, SIG_SN, "right( s, n )"},
    {"RIGHTTRIM", 104, SIG_S, "rightTrim( s )"},
    {"ROUND", 118, SIG_NN, "round( x, x )"},
    {"ROWCOUNT", 190, SIG_NONE, "rowcount()"},
    {"ROWHEIGHT", 208, SIG_NONE, "rowheight()"},
    {"SECOND", 136, SIG_TD, "second( t )"},
    {"SECONDSAFTER", 137, SIG_TT, "secondsafter( t, t )"},
    {"SIGN", 119, SIG_N, "sign( x )"},
    {"SIN", 120, SIG_N, "sin( x )"},
    {"SMALL", 213, SIG_RANKED, "small( #x, #x, n for %s )"},
    {"SPACE", 105, SIG_N, "space( x )"},
    {"SQRT", 121, SIG_N, "sqrt( x )"},
    {"STDEV", 171, SIG_AGGR_NUM, "stdev( #x for %s )"},
    {"STDEVP", 172, SIG_AGGR_NUM, "stdevp( #x for %s )"},
    {"STRING", 139, SIG_STRING, "string( x, s )"},
    {"SUM", 53, SIG_AGGR_NUM, "sum( #x for %s )"},
    {"TAN", 122, SIG_N, "tan( x )"},
    {"TIME", 162, SIG_TIME, "time( s )"},
    {"TODAY", 130, SIG_NONE, "today()"},
    {"TRIM", 106, SIG_S, "trim( s )"},
    {"TRUNCATE", 123, SIG_NN, "truncate( x, y )"},
    {"UPPER", 107, SIG_S, "upper( s )"},
    {"VAR", 173, SIG_AGGR_NUM, "var( #x for %s )"},
    {"VARP", 174, SIG_AGGR_NUM, "varp( #x for %s )"},
    {"WORDCAP", 188, SIG_S, "wordcap( s )"},
    {"YEAR", 131, SIG_D, "year( d )"},
};
// Counts rows, not distinct codes: CUMSUM and CUMULATIVESUM both have code 59 and count as two.
constexpr unsigned kCount = sizeof(kFunctions) / sizeof(kFunctions[0]);
// Adding or removing a name stops the build until this number is changed too, so the vocabulary
// cannot grow or shrink by accident.
static_assert(kCount == 119, "the function table has 119 names");

// Compares each name with the one before it, byte by byte as written. The binary search of
// rfKeywordLookup folds letters to lower case instead; the two orders agree because the names
// consist of the letters A to Z only. A name with an underscore could pass here and still be out
// of order for the search, since that character sorts after the capitals but before the small
// letters.
constexpr bool ascending()
{
    for (unsigned i = 1; i < kCount; i++) {
        const char* a = kFunctions[i - 1].name;
        const char* b = kFunctions[i].name;
        // Stops at the first difference or at the end of a, so b is never read past its own
        // terminator.
        while (*a && *a == *b) {
            a++;
            b++;
        }
        // A name that is a prefix of the next passes, since its terminator is the smaller byte:
        // DATE before DATETIME compares 0 with 'T'. Equal names end with 0 against 0 and fail, so
        // duplicates are refused as well.
        if (static_cast<unsigned char>(*a) >= static_cast<unsigned char>(*b))
            return false;
    }
    return true;
}
static_assert(ascending(), "function names in ascending order");

// Keeps only name and code of each row, in unchanged order, which the binary search depends on.
// The name pointers refer to the same literals as kFunctions.
constexpr std::array<RF_KEYWORD, kCount> deriveTable()
{
    // The empty braces are needed: before C++20 a constexpr function may not declare an
    // uninitialised variable.
    std::array<RF_KEYWORD, kCount> table{};
    for (unsigned i = 0; i < kCount; i++)
        table[i] = {kFunctions[i].name, kFunctions[i].code};
    return table;
}
constexpr auto kSearchTable = deriveTable();

/* The help listing: one row per function that has a help text, in the vocabulary's order (the
 * names that share a code keep the first name's row). */
constexpr unsigned countHelp()
{
    // Must apply the same test as deriveHelp, because the result becomes the size of its array. If
    // fewer rows were counted than copied, the copy would run past the end and fail to compile; if
    // more, null rows would trail the listing.
    unsigned n = 0;
    for (const FunctionInfo& f : kFunctions)
        n += f.help != nullptr;
    return n;
}
constexpr unsigned kHelpCount = countHelp();
// The 11 names without a row are the nine SIG_REJECTED ones and the second names CUMULATIVEPERCENT
// and CUMULATIVESUM, so 119 - 11 = 108.
static_assert(kHelpCount == 108, "the help table has 108 rows");

// Reuses the keyword record with the help text in the place of the name, so a row's text is a
// usage line such as "abs( x )" and not a name to look up.
constexpr std::array<RF_KEYWORD, kHelpCount> deriveHelp()
{
    std::array<RF_KEYWORD, kHelpCount> table{};
    unsigned n = 0;
    // n advances only for copied rows, which keeps the result free of gaps where names are
    // skipped.
    for (const FunctionInfo& f : kFunctions)
        if (f.help)
            table[n++] = {f.help, f.code};
    return table;
}
constexpr auto kHelpTable = deriveHelp();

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

// Scans from the top and returns the first row of a shared code: 62 gives CUMPCT, not
// CUMULATIVEPERCENT, and so the row that has the help text. The row is static data, valid for the
// whole run and not to be freed.
const FunctionInfo* functionByCode(unsigned code)
{
    for (const FunctionInfo& f : kFunctions)
        if (f.code == code)
            return &f;
    // Codes of typed variants have no row: FIRST is listed as 71 only, so 72, its string form,
    // ends here. Callers must expect null.
    return nullptr;
}

} // namespace rfexpr

// A const object at namespace scope has internal linkage unless an earlier declaration makes it
// extern, so the declaration in expr.h must stay visible here.
const RF_KEYWORD* const rfFunctionTable = rfexpr::kSearchTable.data();
// The tables carry no end marker, so a reader needs this count to know where to stop.
const unsigned rfFunctionTableCount = rfexpr::kCount;
const RF_KEYWORD* const rfFunctionHelpTable = rfexpr::kHelpTable.data();
const unsigned rfFunctionHelpTableCount = rfexpr::kHelpCount;

// Returns a static text that the caller must not free. The ids have gaps, so a plain scan is used
// rather than indexing; an id without an entry, such as 16, gives null.
const char* rfExprMessageText(unsigned id)
{
    for (const auto& m : rfexpr::kMessages)
        if (m.id == id)
            return m.text;
    return nullptr;
}
