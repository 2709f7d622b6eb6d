/* Query mode's criteria: per column and criteria row a small list of tokens (operator, connector,
 * value) parsed from what the user typed into a criteria cell, the equality rule of columns whose
 * criteria are required, whether a grid's source can take criteria at all, and the search
 * condition all criteria make, in plain SQL or in the painter select's WHERE items, which the
 * retrieve merges into the grid's select. The criteria live in the definition's query record, in
 * the grid's storage. Relies on the database interface (delimited names, date literals), the
 * date parser and the evaluator (the columns' visible attribute). */
#include <ctype.h>
#include <stdio.h>
#include <string.h>
#include <algorithm>
#include <string>
#include <vector>

#include "database/sql/sql.h"
#include "grid/authoring/authoring.h"
#include "grid/authoring/query_record.h"
#include "grid/data/data.h"
#include "values/values.h"

namespace qw::grid::authoring {

namespace {

// Takes an array from the grid's storage and zeroes it, so pointers start null and counts at 0,
// which the cell code below depends on. Suited to plain data only, since no constructor runs. Null
// when the storage is out.
template <class T>
T* poolArray(RF_INSTANCE* g, size_t count)
{
    void* p = qwstg_alc(g->stg, sizeof(T) * count, g->stg_pool);
    if (p)
        memset(p, 0, sizeof(T) * count);
    return static_cast<T*>(p);
}

// Token arrays grow in whole steps of this many entries, so refilling a cell seldom needs a new
// array.
constexpr int16_t kTokenStep = 25;

} // namespace

// Returns the record, creating it on first use when make is set. The definition gets the record
// only after both allocations have succeeded, so a record found there has its column table.
RF_QUERY_RECORD* queryRecord(RF_INSTANCE* g, bool make)
{
    RF_DEFINITION* def = g->definition;
    RF_QUERY_RECORD* r = def->query_record;
    if (!r && make) {
        r = poolArray<RF_QUERY_RECORD>(g, 1);
        StoredCell*** cells = r ? poolArray<StoredCell**>(g, static_cast<size_t>(def->column_limit)) : nullptr;
        if (!cells) {
            // The record itself may have been allocated when its table was not; it is released
            // before giving up.
            if (r)
                qwstg_fee(g->stg, r);
            return nullptr;
        }
        // The column count is fixed at creation, and queryCell and freeCells check against it, as
        // it is the true length of the table.
        r->column_count = def->column_limit;
        r->cells = cells;
        def->query_record = r;
    }
    return r;
}

// Finds a cell through two levels that are filled on demand: a table of rows per column, then the
// cell itself. Without make, null means nothing was ever stored there, which loadCell reads as an
// empty cell. With make, null means a bad position or no storage.
StoredCell* queryCell(RF_INSTANCE* g, RF_QUERY_RECORD* r, int column, int row, bool make)
{
    if (!r || column < 1 || column >= r->column_count || row < 0 || row >= kCellsUsedMax)
        return nullptr;
    // Held by reference so that a table made below is stored in the record and not in a local
    // pointer.
    StoredCell**& cells = r->cells[column];
    // The table must have at least kCellsUsedMax slots, because the row was checked against that
    // limit and not against kCellSlots.
    if (!cells && make)
        cells = poolArray<StoredCell*>(g, kCellSlots);
    if (!cells)
        return nullptr;
    if (!cells[row] && make)
        cells[row] = poolArray<StoredCell>(g, 1);
    return cells[row];
}

// Copies a stored cell into an ordinary vector, so the caller can go on using it after the cell is
// cleared or refilled. A null cell gives no tokens and a null text becomes an empty one.
Cell loadCell(const StoredCell* cell)
{
    Cell out;
    for (int16_t i = 0; cell && i < cell->count; ++i)
        out.push_back({cell->tokens[i].kind, cell->tokens[i].implicit, cell->tokens[i].text ? cell->tokens[i].text : ""});
    return out;
}

// Releases the texts but keeps the token array and its capacity for the next storeCell. Entries
// past the count hold old pointers and must not be read.
void clearCell(RF_INSTANCE* g, StoredCell* cell)
{
    for (int16_t i = 0; i < cell->count; ++i)
        if (cell->tokens[i].text)
            qwstg_fee(g->stg, cell->tokens[i].text);
    cell->count = 0;
}

// Replaces the cell's tokens with copies in the grid's storage. The old content is dropped first,
// so a failure does not bring it back; a caller that may need it takes a copy with loadCell
// beforehand.
bool storeCell(RF_INSTANCE* g, StoredCell* cell, const Cell& tokens)
{
    clearCell(g, cell);
    if (static_cast<size_t>(cell->capacity) < tokens.size()) {
        // Rounds up to a step with at least one entry to spare: 3 tokens give (3 / 25 + 1) * 25 =
        // 25 entries, and 25 tokens give 50.
        const int16_t capacity = static_cast<int16_t>((tokens.size() / kTokenStep + 1) * kTokenStep);
        StoredToken* grown = poolArray<StoredToken>(g, static_cast<size_t>(capacity));
        if (!grown)
            return false;
        // Nothing has to be moved to the new array, since clearCell has already emptied the old
        // one.
        if (cell->tokens)
            qwstg_fee(g->stg, cell->tokens);
        cell->tokens = grown;
        cell->capacity = capacity;
    }
    for (const Token& t : tokens) {
        char* text = qwstg_strdup(g->stg, t.text.c_str(), g->stg_pool);
        if (!text)
            return false;
        // The count rises only after the text was copied, so a failure halfway leaves a shorter
        // cell whose counted tokens are all complete.
        cell->tokens[cell->count++] = {t.kind, t.implicit, text};
    }
    return true;
}

// Releases from the inside out: texts, token array, cell, then the column's table. The record and
// its column table stay, and each column is set back to null so that queryCell can build it anew.
void freeCells(RF_INSTANCE* g, RF_QUERY_RECORD* r)
{
    for (int column = 1; r && column < r->column_count; ++column) {
        StoredCell** cells = r->cells[column];
        if (!cells)
            continue;
        for (int i = 0; i < kCellSlots; ++i)
            if (StoredCell* cell = cells[i]) {
                clearCell(g, cell);
                if (cell->tokens)
                    qwstg_fee(g->stg, cell->tokens);
                qwstg_fee(g->stg, cell);
            }
        qwstg_fee(g->stg, cells);
        r->cells[column] = nullptr;
    }
}

// A column counts as shown when it has no object or its object has no visible expression;
// otherwise the expression's value decides, with 0 meaning hidden.
bool criteriaColumnShown(RF_INSTANCE* g, const RF_COLUMN& c)
{
    return !c.object || !c.object->visible || rfEvalNumericAttr(g, c.object->visible) != 0;
}

bool criteriaRequired(const RF_COLUMN& c)
{
    const RF_GOB* object = c.object;
    // The part may be read as a column's only after the object's kind has been checked; for other
    // kinds the column has no required criteria.
    const auto* part = object && object->kind == RF_KIND_COLUMN ? static_cast<const RF_GOB_COLUMN*>(object->part) : nullptr;
    return part && (part->column_options & RF_COLOPT_CRITERIA_REQUIRED);
}

} // namespace qw::grid::authoring

using namespace qw::grid::authoring;

namespace {

// These types have their values written into the SQL without quotes, so parse and
// rfCriteriaToWhere hold them to number syntax.
bool numericColumn(uint8_t type)
{
    return type == RF_COLTYPE_NUMBER || type == RF_COLTYPE_DECIMAL || type == RF_COLTYPE_REAL ||
           type == RF_COLTYPE_LONG || type == RF_COLTYPE_ULONG;
}

/* ---- The tokens of a criteria text. */
enum Lex { kEnd, kWord, kNumber, kString, kSymbol };
// For a string the text is what stands between the quotes, with doubled quotes made single, while
// start still points at the opening quote.
struct Lexeme {
    Lex kind;
    std::string text;
    size_t start; /* offset in the text */
};

// Bytes from 128 up count as word characters, which keeps letters outside ASCII in one piece. The
// argument is unsigned because isalnum is undefined for negative values.
bool wordChar(unsigned char c) { return isalnum(c) || c == '_' || c == '$' || c == '.' || c >= 128; }

// Splits the text into lexemes closed by one kEnd, so the parser may look one lexeme past any that
// is not the end. An unclosed quote instead gives a single marker lexeme without kEnd, which the
// parser must test for first.
std::vector<Lexeme> lex(const char* text)
{
    std::vector<Lexeme> out;
    const size_t n = strlen(text);
    size_t i = 0;
    while (true) {
        while (i < n && isspace(static_cast<unsigned char>(text[i])))
            ++i;
        if (i >= n)
            break;
        const size_t start = i;
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\'' || c == '"') {
            std::string s;
            for (++i; i < n; ++i) {
                if (static_cast<unsigned char>(text[i]) == c) {
                    // A doubled quote stands for one quote and does not end the string: 'O''Hara'
                    // becomes O'Hara. The other kind of quote is an ordinary character inside.
                    if (i + 1 < n && static_cast<unsigned char>(text[i + 1]) == c) {
                        s += text[++i];
                        continue;
                    }
                    break;
                }
                s += text[i];
            }
            // The end of the text was reached without a closing quote. The marker cannot be
            // mistaken for a typed symbol, as those have two characters at most.
            if (i >= n)
                return {{kSymbol, "unclosed", start}};
            ++i;
            out.push_back({kString, s, start});
        } else if (isdigit(c)) {
            // Several points are let through here, so "1.2.3" is one number lexeme; isNumber turns
            // it down later.
            while (i < n && (isdigit(static_cast<unsigned char>(text[i])) || text[i] == '.'))
                ++i;
            Lex kind = kNumber;
            while (i < n && wordChar(static_cast<unsigned char>(text[i]))) {
                kind = kWord; /* 12abc is a word */
                ++i;
            }
            out.push_back({kind, std::string(text + start, i - start), start});
        } else if (wordChar(c)) {
            while (i < n && wordChar(static_cast<unsigned char>(text[i])))
                ++i;
            out.push_back({kWord, std::string(text + start, i - start), start});
        } else {
            ++i;
            // Joins the two-character operators "<=", "<>" and ">="; every other symbol stands
            // alone.
            if ((c == '<' && i < n && (text[i] == '=' || text[i] == '>')) || (c == '>' && i < n && text[i] == '='))
                ++i;
            out.push_back({kSymbol, std::string(text + start, i - start), start});
        }
    }
    out.push_back({kEnd, "", n});
    return out;
}

// Prepares text for a quoted SQL literal: O'Hara becomes O''Hara. The surrounding quotes are the
// caller's to add.
std::string doubledQuotes(const std::string& text)
{
    std::string out;
    for (char c : text) {
        out += c;
        if (c == '\'')
            out += '\'';
    }
    return out;
}

/* A signed integer or decimal number, with blanks around it at most. */
bool signedNumber(const std::string& text)
{
    size_t i = 0, n = text.size();
    while (i < n && isspace(static_cast<unsigned char>(text[i])))
        ++i;
    if (i < n && (text[i] == '-' || text[i] == '+'))
        ++i;
    // Blanks may also stand between the sign and the digits, so "- 5" is a number.
    while (i < n && isspace(static_cast<unsigned char>(text[i])))
        ++i;
    size_t digits = 0, points = 0;
    for (; i < n && (isdigit(static_cast<unsigned char>(text[i])) || text[i] == '.'); ++i)
        (text[i] == '.' ? points : digits)++;
    while (i < n && isspace(static_cast<unsigned char>(text[i])))
        ++i;
    // Everything must have been consumed, with at least one digit and at most one point: "-2.5"
    // and "7." pass, "." and "1.2.3" fail.
    return i == n && digits > 0 && points <= 1;
}

bool isNumber(const Lexeme& l) { return l.kind == kNumber && std::count(l.text.begin(), l.text.end(), '.') <= 1; }

/* Parses the text into the cell's tokens: false rejects it. */
bool parse(RF_INSTANCE* g, const char* text, int column, bool earlier, Cell& cell)
{
    // The grammar is an optional connector, an optional operator and one value. On false the cell
    // may be partly filled, and the caller must discard it.
    const bool numeric = numericColumn(g->definition->columns[column].coltype);
    const std::vector<Lexeme> t = lex(text);
    size_t i = 0;
    if (t[0].kind == kSymbol && t[0].text == "unclosed")
        return false;
    auto word = [&](const char* w) { return t[i].kind == kWord && _stricmp(t[i].text.c_str(), w) == 0; };
    // A connector needs an earlier criterion to join to. It is looked for only at the start of the
    // cell: in a text column "> 5 and < 9" is the operator ">" with the value "5 and < 9", and in
    // a numeric column it is rejected.
    if (word("and") || word("or")) {
        if (!earlier)
            return false;
        cell.push_back({kTokenConnector, 0, t[i].text});
        ++i;
    }
    // Takes the text as typed from the given lexeme to the end, including inner blanks and quotes.
    auto rest = [&](size_t from) { return std::string(text + t[from].start); };
    std::string prefix;
    bool op = false;
    if (word("like")) {
        cell.push_back({kTokenOperator, 0, "like"});
        op = true;
        ++i;
    } else if (word("not")) {
        // A "not" without "like" after it is no operator but the beginning of the value, so it is
        // held back as a prefix.
        if (t[i + 1].kind == kWord && _stricmp(t[i + 1].text.c_str(), "like") == 0) {
            cell.push_back({kTokenOperator, 0, "not like"});
            op = true;
            i += 2;
        } else {
            prefix = "not ";
            ++i;
        }
    } else if (word("in")) {
        cell.push_back({kTokenOperator, 0, "in"});
        ++i;
        // The list is rebuilt in SQL form instead of being copied: in a text column, in (a, 'b c')
        // becomes ('a','b c'). Nothing may follow the closing parenthesis.
        if (!(t[i].kind == kSymbol && t[i].text == "("))
            return false;
        std::string list = "(";
        for (++i;; ++i) {
            const Lexeme& item = t[i];
            // A numeric column takes plain numbers only; other columns also take words and
            // strings, which get quotes below.
            if (numeric ? !isNumber(item) : (item.kind != kWord && item.kind != kString && item.kind != kNumber))
                return false;
            if (list.size() > 1)
                list += ",";
            list += numeric ? item.text : "'" + doubledQuotes(item.text) + "'";
            ++i;
            // The loop's own increment then steps over the comma, so another item is required
            // after it.
            if (t[i].kind == kSymbol && t[i].text == ",")
                continue;
            if (t[i].kind == kSymbol && t[i].text == ")" && t[i + 1].kind == kEnd)
                break;
            return false;
        }
        cell.push_back({kTokenValue, 0, list + ")"});
        return true;
    }
    // Comparison symbols are looked for only when no word operator or "not" came before and the
    // text does not start with a word.
    if (!op && prefix.empty() && t[i].kind != kWord) {
        static const char* const kOperators[] = {"<", "<=", "<>", "=", ">", ">="};
        if (t[i].kind == kSymbol) {
            bool known = false;
            for (const char* o : kOperators)
                known = known || t[i].text == o;
            if (known) {
                cell.push_back({kTokenOperator, 0, t[i].text});
                op = true;
                // A sign belongs to the value and is left in place. Any other symbol rejects the
                // text, so a ":name" value can only follow an operator.
                ++i;
            } else if (t[i].text != "-" && t[i].text != "+") {
                return false;
            }
        }
    }
    // The operator was not typed, and the flag 1 records that: abc is stored as an implied "=" and
    // the value "abc".
    if (!op)
        cell.push_back({kTokenOperator, 1, "="});
    if (t[i].kind == kEnd)
        return prefix.empty() ? false : (cell.push_back({kTokenValue, 0, "not"}), true);
    if (!prefix.empty() || (!op && t[i].kind == kWord)) {
        /* a value that starts with a word */
        if (numeric)
            return false;
        // The whole remainder is the value, so New York needs no quotes.
        cell.push_back({kTokenValue, 0, prefix + rest(i)});
        return true;
    }
    // A value of one lexeme is taken from the lexeme, which drops a string's quotes; anything
    // longer is kept just as typed.
    if (numeric && isNumber(t[i]) && t[i + 1].kind == kEnd)
        cell.push_back({kTokenValue, 0, t[i].text});
    else if (t[i].kind == kString && t[i + 1].kind == kEnd)
        cell.push_back({kTokenValue, 0, t[i].text});
    else
        cell.push_back({kTokenValue, 0, rest(i)});
    /* a numeric column's value goes into the SQL unquoted: it must be a number (or, in a nested
       report, the name of a parent column), never text that would change the statement */
    const std::string& value = cell.back().text;
    // An empty value is fine to index, since a string yields a zero character at its own length.
    if (numeric && !signedNumber(value) && !(value[0] == ':' && rfIsNestedChild(g)))
        return false;
    return true;
}

/* The equality rule of a required column over all its criteria rows. */
bool equalityHolds(RF_INSTANCE* g, RF_QUERY_RECORD* r, int column)
{
    // Three facts are gathered over the column's rows: an "=" exists, another operator exists, and
    // the criteria are not all joined by "and". An implied "=" counts like a typed one.
    bool equal = false, other = false, broken = false;
    const int first = firstCriteriaCell(g);
    for (int row = first; row < first + RF_CRITERIA_ROWS; ++row) {
        const Cell cell = loadCell(queryCell(g, r, column, row, false));
        bool value_seen = false, connector = false;
        for (const Token& t : cell) {
            if (t.kind == kTokenOperator)
                (t.text == "=" ? equal : other) = true;
            else if (t.kind == kTokenConnector) {
                connector = true;
                // With "or" a row could match without meeting the equality.
                if (_stricmp(t.text.c_str(), "or") == 0)
                    broken = true;
            } else {
                if (value_seen && !connector)
                    broken = true;
                value_seen = true;
                connector = false;
            }
        }
    }
    /* values in different rows with no connector between them count as following each other */
    int rows_with_values = 0;
    for (int row = first; row < first + RF_CRITERIA_ROWS; ++row) {
        const Cell cell = loadCell(queryCell(g, r, column, row, false));
        for (const Token& t : cell)
            if (t.kind == kTokenValue) {
                    // Only the first value of a row matters here: with "= 5" in one row, a second
                    // row "> 3" breaks the rule, while "and > 3" keeps it.
                    bool joined = cell.front().kind == kTokenConnector;
                    if (rows_with_values++ > 0 && !joined)
                        broken = true;
                    break;
                }
    }
    // Without an "=" the rule fails. Equalities alone satisfy it however they are joined; mixed
    // with other operators, they need "and" throughout.
    if (!equal)
        return false;
    return !other || !broken;
}

/* ---- The search condition. */
struct Builder {
    // State of one condition being built. Text is only appended, apart from closeRow, which
    // reopens the last quoted item to put a parenthesis in it.
    RF_INSTANCE* g;
    DBI_SESSION* s;
    bool painter;
    std::string out;
    /* the painter form: the text from its last double quote on is replaced by ")"" */
    void closeRow()
    {
        // For example EXP2 = "5)" becomes EXP2 = "5))". Blanks after the last quote are cut off
        // with it.
        size_t q = out.rfind('"');
        if (q != std::string::npos)
            out.resize(q);
        out += ")\"";
    }
};

// Inside the painter select's quoted items a tilde marks a double quote or tilde as text, so a"b
// is written a~"b.
std::string tildeEscape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '"' || c == '~')
            out += '~';
        out += c;
    }
    return out;
}

/* A column's database name, each of its (at most three) parts delimited when the database asks. */
std::string dbName(DBI_SESSION* s, const RF_COLUMN& c, bool painter)
{
    const char* name = c.db_name && *c.db_name ? c.db_name : c.name;
    if (!name)
        return "";
    // The painter form takes the name undelimited but escaped, and a computed column's text is
    // used whole, because splitting it at points could cut an expression apart.
    if (painter || c.compute)
        return painter ? tildeEscape(name) : name;
    std::string out, part;
    auto flush = [&]() {
        // Room for each character doubled, two delimiters and the terminator.
        std::vector<char> delimited(2 * part.size() + 3, 0);
        DBI_DelimitReservedWord(s, part.c_str(), delimited.data());
        s->arg_text = nullptr;
        // An empty answer means there is nothing to replace, and the part stays as it was.
        out += delimited[0] ? delimited.data() : part;
        part.clear();
    };
    for (const char* p = name; *p; ++p) {
        if (*p == '.') {
            flush();
            out += '.';
        } else {
            part += *p;
        }
    }
    // The last part has no point after it, so the loop leaves it unwritten.
    flush();
    return out;
}

/* A value of the column in the form of its type. */
void writeValue(Builder& b, const RF_COLUMN& c, const std::string& value, bool raw)
{
    // Every form written here ends with the parenthesis that closes the one opened before the
    // column name. A raw value is already SQL, such as an "in" list or NULL, and gets no quotes.
    char* literal = nullptr;
    PSH_TIME t{};
    if (!raw && (c.coltype == RF_COLTYPE_DATETIME || c.coltype == RF_COLTYPE_DATE || c.coltype == RF_COLTYPE_TIME)) {
        const int mode = c.coltype == RF_COLTYPE_DATETIME ? SHDT_MODE_DATETIME
                         : c.coltype == RF_COLTYPE_DATE   ? SHDT_MODE_DATE
                                                          : SHDT_MODE_TIME;
        // When the text does not parse as a date, the literal stays null and the value is written
        // as quoted text further down.
        if (shdtParse(&t, value.c_str(), mode))
            DBI_DateString(b.s, &t, &literal);
    }
    if (numericColumn(c.coltype)) {
        b.out += b.painter ? " EXP2 = \"" + value + ")\" " : " " + value + ")";
    } else if (raw || literal) {
        const std::string v = literal ? std::string(literal) : value;
        b.out += b.painter ? " EXP2 = \"" + v + ")\"" : v + ")";
    } else {
        std::string doubled;
        for (char ch : value) {
            doubled += ch;
            if (ch == '\'')
                doubled += '\'';
        }
        // Quotes are doubled for SQL first and the result is then escaped for the painter item
        // around it.
        b.out += b.painter ? " EXP2 = \"'" + tildeEscape(doubled) + "')\"" : "'" + doubled + "')";
    }
}


/* A value naming a column of the parent grid (":name") in a nested report: the parent row's item
 * as text; *null for a null item; " ? " when the item cannot be read. */
std::string parentValue(RF_INSTANCE* g, const std::string& value, bool* null)
{
    *null = false;
    RF_INSTANCE* parent = nullptr;
    int32_t row = 0;
    if (!rfNestParentRow(g, &parent, &row))
        return " ? ";
    /* the parent answers for itself, not through its own parent */
    const uint32_t nested = parent->view_flags2 & RF_VIEW2_NESTED_CHILD;
    // The flag is off only while the parent is read. It is put back with an "or", which leaves the
    // other bits as they are by then.
    parent->view_flags2 &= ~RF_VIEW2_NESTED_CHILD;
    char text[513] = "";
    // The name starts after the colon.
    const int column = rfColumnNumberByName(parent, value.c_str() + 1);
    const long answer = column > 0 ? rfGetItemTextWorker(parent, row + 1, column, text, sizeof text - 1, RF_PRIMARY, 0)
                                   : RF_E_COLUMN;
    parent->view_flags2 |= nested;
    rfQuietSetsOff(parent);
    if (answer == RF_E_NULL) {
        *null = true;
        return " NULL ";
    }
    return answer == RF_OK ? std::string(text) : std::string(" ? ");
}

bool parentReference(RF_INSTANCE* g, const Token& t)
{
    // Outside a nested report a text that starts with a colon is an ordinary value.
    return t.kind == kTokenValue && !t.text.empty() && t.text[0] == ':' && rfIsNestedChild(g);
}

} // namespace

// Returns 1 when criteria can be added, 0 when they cannot and an error code when there is no
// grid.
int rfCanChangeQryMode(RF_INSTANCE* g)
{
    if (!g || !rfIsInstance(g) || !g->definition)
        return RF_E_NO_GRID;
    RF_DEFINITION* def = g->definition;
    // The style test covers a range, so it depends on the order in which the style constants are
    // numbered.
    if (rfIsNestedChild(g) || def->share_owner || (def->flags & RF_DEFF_NO_QUERY) ||
        (g->presentation_style >= RF_STYLE_CROSSTAB && g->presentation_style <= RF_STYLE_RICHTEXT) ||
        def->source_kind != RF_SOURCE_RETRIEVE || !def->select || !*def->select)
        return 0;
    const char* text = def->select;
    auto contains = [](const char* haystack, const char* needle) {
        for (const char* p = haystack; *p; ++p)
            if (_strnicmp(p, needle, strlen(needle)) == 0)
                return p;
        return static_cast<const char*>(nullptr);
    };
    if (_strnicmp(text, "QWSELECT(", 9) == 0)
        return contains(text, " UNION ") ? 0 : 1;
    // The application's own session is preferred, as in the two functions below that build the
    // SQL.
    DBI_SESSION* s = def->app_session ? def->app_session : def->session_in_use;
    long found = 0, offset = 0, length = 0;
    if (s) {
        DBI_LookForKeyWord(s, "union", text, &found, &offset, &length);
        s->arg_text = nullptr;
    } else {
        // Without a session the word is searched for by hand and must have no letter or digit on
        // either side, so "reunion" is passed over.
        for (const char* p = contains(text, "union"); p && !found; p = contains(p + 1, "union"))
            found = (p == text || !isalnum(static_cast<unsigned char>(p[-1]))) && !isalnum(static_cast<unsigned char>(p[5]));
    }
    const char* first = contains(text, "select");
    // A second "select" means a subquery or a combined statement, where there is no single place
    // to add a condition.
    if (found || !first || contains(first + 6, "select"))
        return 0;
    return 1;
}

// Returns 0 when the cell now holds what was asked and 1 when it was refused. Null and blank text
// empty a criteria cell.
int rfCriteriaCellSet(RF_INSTANCE* g, const char* text, int column, int row)
{
    RF_DEFINITION* def = g->definition;
    const int first = firstCriteriaCell(g);
    if (column < 1 || column >= def->column_limit || row < 0 || row >= first + RF_CRITERIA_ROWS)
        return 1;
    RF_QUERY_RECORD* r = queryRecord(g, true);
    StoredCell* cell = queryCell(g, r, column, row, true);
    if (!cell)
        return 1;
    if (row < first) /* the sort cell keeps whatever it is given, unparsed */
        return storeCell(g, cell, {{kTokenValue, 0, text ? text : ""}}) ? 0 : 1;
    const bool required = criteriaRequired(def->columns[column]);
    const char* p = text ? text : "";
    while (isspace(static_cast<unsigned char>(*p)))
        ++p;
    // Kept because the equality rule can be checked only after the cell has been emptied.
    const Cell before = loadCell(cell);
    if (!*p) {
        clearCell(g, cell);
        if (required && !equalityHolds(g, r, column)) {
            storeCell(g, cell, before); /* the rule keeps what the cell held */
            return 1;
        }
        return 0;
    }
    // Earlier criteria are those the condition writes before this cell: lower columns of the same
    // row and all columns of the rows above. Only with one of them may the text start with "and"
    // or "or".
    bool earlier = false;
    for (int c = 1; c < column && !earlier; ++c)
        earlier = !loadCell(queryCell(g, r, c, row, false)).empty();
    for (int previous = first; previous < row && !earlier; ++previous)
        for (int c = 1; c < def->column_limit && !earlier; ++c)
            earlier = !loadCell(queryCell(g, r, c, previous, false)).empty();
    Cell parsed;
    if (!parse(g, p, column, earlier, parsed)) {
        // Rejected text leaves the cell empty; its former content is not restored.
        clearCell(g, cell);
        return 1;
    }
    if (!storeCell(g, cell, parsed))
        return 1;
    return required && !equalityHolds(g, r, column) ? 1 : 0;
}

// Walks the rows and, within each, the columns, wrapping the whole, each row and each comparison
// in parentheses. With a = 5 and b > 3 in one row and a = 9 in the next, the plain form is (((a =
// 5) and (b > 3)) or ((a = 9))), blanks aside. The result is in the grid's storage.
char* rfCriteriaToWhere(RF_INSTANCE* g)
{
    RF_DEFINITION* def = g->definition;
    RF_QUERY_RECORD* r = queryRecord(g, false);
    DBI_SESSION* s = def->app_session ? def->app_session : def->session_in_use;
    if (!r || !s || !def->select)
        return nullptr;
    Builder b{g, s, _strnicmp(def->select, "QWSELECT", 8) == 0, {}};
    // The connector flag is set by a typed "and" or "or" and cleared by the next operator, which
    // then adds no default of its own.
    bool first_overall = true, connector = false;
    const int first = firstCriteriaCell(g);
    for (int row = first; row < first + RF_CRITERIA_ROWS; ++row) {
        bool first_of_row = true;
        for (int column = 1; column < def->column_limit; ++column) {
            const Cell cell = loadCell(queryCell(g, r, column, row, false));
            const RF_COLUMN& c = def->columns[column];
            // Criteria of hidden columns stay stored but take no part in the condition.
            if (cell.empty() || !criteriaColumnShown(g, c))
                continue;
            const std::string name = dbName(s, c, b.painter);
            bool raw = false;
            for (size_t k = 0; k < cell.size(); ++k) {
                const Token& t = cell[k];
                if (t.kind == kTokenConnector) {
                    // The connector comes before its operator, so when it opens a new row it must
                    // close the previous one itself.
                    const bool row_change = first_of_row && !first_overall;
                    if (b.painter) {
                        if (row_change)
                            b.closeRow();
                        b.out += " LOGIC = \"" + t.text + "\")";
                    } else {
                        b.out += (row_change ? ") " : " ") + t.text + " ";
                    }
                    connector = true;
                } else if (t.kind == kTokenOperator) {
                    // Without a typed connector, rows are joined by "or" and columns within a row
                    // by "and".
                    if (!connector && !first_overall) {
                        if (b.painter) {
                            if (first_of_row) {
                                b.closeRow();
                                b.out += " LOGIC = \"or\") ";
                            } else {
                                b.out += " LOGIC = \"and\") ";
                            }
                        } else {
                            b.out += first_of_row ? ") or " : " and ";
                        }
                    }
                    // Opens one parenthesis for the whole, one for the row and one for the
                    // comparison: the first gets "(((", the first of a later row "((", others "(".
                    std::string open = std::string(first_overall ? "(" : "") + (first_of_row ? "(" : "") + "(";
                    b.out += b.painter ? " WHERE(EXP1 = \"" + open + name + "\" " : open + name;
                    first_overall = first_of_row = connector = false;
                    /* a parent column whose item is null is compared with "is" */
                    bool null = false;
                    // The value is looked up ahead of its turn because the operator is written
                    // first and depends on whether it is null.
                    if (k + 1 < cell.size() && parentReference(g, cell[k + 1]))
                        parentValue(g, cell[k + 1].text, &null);
                    const std::string op = null ? "is" : t.text;
                    b.out += b.painter ? " OP = \"" + op + "\" " : " " + op + " ";
                    // An "in" list was already quoted and joined by parse, so it must be written
                    // unchanged.
                    raw = t.text == "in";
                } else if (parentReference(g, t)) {
                    bool null = false;
                    const std::string value = parentValue(g, t.text, &null);
                    if (null || !numericColumn(c.coltype) || signedNumber(value)) {
                        writeValue(b, c, value, null);
                    } else {
                        /* a parent's text that is no number is quoted, never written bare */
                        const std::string quoted = doubledQuotes(value);
                        b.out += b.painter ? " EXP2 = \"'" + tildeEscape(quoted) + "')\"" : "'" + quoted + "')";
                    }
                } else {
                    writeValue(b, c, t.text, raw);
                }
            }
        }
    }
    // No visible criteria means no condition at all, and the caller gets null instead of empty
    // parentheses.
    if (b.out.empty())
        return nullptr;
    if (b.painter) {
        // The first call closes the last row and the second the whole condition; the parenthesis
        // after them ends the WHERE item, which otherwise a LOGIC entry does.
        b.closeRow();
        b.closeRow();
        b.out += ")";
    } else {
        b.out += "))";
    }
    return qwstg_strdup(g->stg, b.out.c_str(), g->stg_pool);
}

// Builds the sort order from row 0 of each column, where rfCriteriaCellSet keeps the sort choice.
// Null when sorting is off, nothing is sorted, or the record, session or select is missing.
char* rfCriteriaToOrder(RF_INSTANCE* g)
{
    RF_DEFINITION* def = g->definition;
    RF_QUERY_RECORD* r = queryRecord(g, false);
    DBI_SESSION* s = def->app_session ? def->app_session : def->session_in_use;
    if (!r || !s || !def->select || !querySortOn(g))
        return nullptr;
    const bool painter = _strnicmp(def->select, "QWSELECT", 8) == 0;
    // The cells hold the message texts themselves, so the choices are recognised by comparing with
    // them; text that matches neither sorts descending.
    char* ascending = rfLoadMessageText(g->stg, g->stg_pool, kMsgAscending, nullptr);
    char* unsorted = rfLoadMessageText(g->stg, g->stg_pool, kMsgNotSorted, nullptr);
    std::string out;
    /* the columns in the order of their objects, else by number */
    std::vector<int> columns;
    for (int i = 0; i < g->object_count; ++i) {
        const RF_GOB* object = g->object_order[i];
        if (object->kind == RF_KIND_COLUMN)
            columns.push_back(static_cast<const RF_GOB_COLUMN*>(object->part)->column);
    }
    if (columns.empty())
        for (int column = 1; column < def->column_limit; ++column)
            columns.push_back(column);
    // A column can have several objects, but it is sorted by once, at the place of its first.
    std::vector<bool> seen(static_cast<size_t>(def->column_limit), false);
    for (int column : columns) {
        if (column < 1 || column >= def->column_limit || seen[static_cast<size_t>(column)])
            continue;
        seen[static_cast<size_t>(column)] = true;
        const RF_COLUMN& c = def->columns[column];
        // A column without an object is left out, even when the list was filled by number.
        if (!c.object || !criteriaColumnShown(g, c))
            continue;
        for (const Token& t : loadCell(queryCell(g, r, column, 0, false))) {
            if (t.kind != kTokenValue || (unsorted && t.text == unsorted))
                continue;
            const bool up = ascending && t.text == ascending;
            if (painter) {
                // Column 3 ascending gives ORDER(NAME = "3" ASC = yes) here and "3 asc" in the
                // plain form, where further columns follow after commas.
                out += " ORDER(NAME = \"" + std::to_string(column) + "\" ASC =  " + (up ? "yes) " : "no) ");
            } else {
                if (!out.empty())
                    out += ",";
                out += " " + std::to_string(column) + " " + (up ? "asc " : "desc ");
            }
        }
    }
    // Released only now, since every comparison in the loop needs them.
    rfPoolFree(g, ascending);
    rfPoolFree(g, unsorted);
    return out.empty() ? nullptr : qwstg_strdup(g->stg, out.c_str(), g->stg_pool);
}
