/* Grid syntax generated from a statement (rfSyntaxFromSQL): the entry, the table block of the
 * described result columns (types, validation, update table and key, names, retrieve or
 * procedure, arguments, the group style's sort), the generated names of result columns
 * (rfGenTableName), the column width rule, and the script function SyntaxFromSQL of transaction
 * objects (RF_SyntaxFromSQL), which runs it over the transaction's connection.
 * Relies on the database interface (prepare, describe, the FROM list, the unique key and the
 * catalog), the default retrieval arguments and the shared writers of syntax_gen.h. */
#include <ctype.h>
#include <mbstring.h>
#include <stdio.h>
#include <string.h>
#include <algorithm>
#include <string>
#include <windows.h>

#include "database/esql/esql.h"
#include "database/sql/sql.h"
#include "grid/authoring/syntax_gen.h"
#include "grid/data/data.h"
#include "interpreter/interpreter.h"

namespace qw::grid::authoring::syntax {

namespace {

// generatedName applies this limit after the label and row suffixes are added, while the number
// writeColumnName appends to a duplicate comes on top of it.
constexpr size_t kGeneratedNameMax = 261;

bool startsWith(const char* text, const char* prefix) { return _strnicmp(text, prefix, strlen(prefix)) == 0; }

// Bytes from 128 up count as letters, so names with national characters keep them.
bool identifierChar(unsigned char c) { return isalnum(c) || c == '_' || c == '$' || c >= 128; }

/* The column type of the table block by database type code, and its default justification. */
bool columnType(const DBI_COLUMN& c, std::string& type, int& justification)
{
    // Turns a type code into the text after "type=". The described length counts one more than the
    // syntax shows, so a length of 21 gives char(20).
    char text[48];
    // The numeric types keep 24, while text, date and time types replace it with 23. tableFromSQL
    // uses the result only for a column that has no valid alignment of its own.
    justification = 24;
    switch (c.type) {
    case 1:
    case 2:
    case 14:
        snprintf(text, sizeof text, "char(%ld)", static_cast<long>(c.length) - 1);
        type = text;
        justification = 23;
        return true;
    case 4:
    case 17:
        snprintf(text, sizeof text, "decimal(%d)", static_cast<int>(c.scale));
        type = text;
        return true;
    case 21:
        type = "real";
        return true;
    case 5:
    case 6:
    case 11:
    case 22:
        type = "long";
        return true;
    case 19:
    case 20:
        type = "ulong";
        return true;
    case 3:
    case 16:
        type = "number";
        return true;
    case 7:
        type = "date";
        justification = 23;
        return true;
    case 8:
        type = "time";
        justification = 23;
        return true;
    case 9:
        type = "datetime";
        justification = 23;
        return true;
    case 18:
        type = "timestamp";
        justification = 23;
        return true;
    default:
        // The caller gives up the whole table block on false and names the column in the error.
        return false;
    }
}

/* The text that stands for the column's value in a converted validation rule. */
const char* placeholder(int type)
{
    // gettext() yields a string, so a rule on another type has to compare a converted value. The
    // blanks around each text keep it from joining its neighbours in the rule.
    if (isCharType(type))
        return " gettext() ";
    if (isNumericType(type))
        return " real(gettext()) ";
    switch (type) {
    case 7:
        return " date(gettext()) ";
    case 8:
        return " time(gettext()) ";
    case 9:
        return " datetime(gettext()) ";
    default:
        // writeValidation takes null to mean that a rule on this type cannot be expressed.
        return nullptr;
    }
}

/* A catalog rule or message as a grid expression inside double quotes: "@column" references
 * become the placeholder, quotes and tildes are escaped for the syntax text. */
std::string convertRule(const char* text, const char* value)
{
    // A small state machine over the rule text. With the numeric placeholder, "@age > 0" becomes "
    // real(gettext())  > 0": the '@' starts a reference, the letters are dropped, and the blank
    // after them triggers the replacement and is then copied itself.
    std::string out;
    const bool dbcs = rfIsMultibyteCP() != 0;
    enum { normal, reference, single, dquote } state = normal;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        // Double-byte pairs are taken whole, because a trail byte can have the value of '@' or
        // '~'. Within a reference they belong to the column name and are dropped. The test of p[1]
        // keeps a lone lead byte at the end from moving p past the terminator.
        if (dbcs && _ismbblead(*p) && p[1]) {
            if (state != reference) {
                out += static_cast<char>(p[0]);
                out += static_cast<char>(p[1]);
            }
            ++p;
            continue;
        }
        const char c = static_cast<char>(*p);
        switch (state) {
        case reference:
            if (identifierChar(*p))
                continue;
            // The character that ends a name still has to be treated as ordinary text, hence the
            // fall through: a quote directly after a reference is escaped and opens a literal.
            out += value;
            state = normal;
            [[fallthrough]];
        case normal:
            // An '@' before a digit, a blank or the end is copied unchanged. Only the normal state
            // looks for references, so an '@' inside a quoted literal also stays.
            if (c == '@' && (isalpha(p[1]) || p[1] >= 0x80)) {
                state = reference;
            } else if (c == '\'') {
                out += "~'";
                state = single;
            } else if (c == '~' && (p[1] == '\'' || p[1] == '"')) {
                // A quote already escaped in the rule needs both of its characters escaped: ~'
                // becomes ~~~'. It opens no literal, so the state stays normal.
                out += "~~~";
                out += static_cast<char>(*++p);
            } else if (c == '"') {
                out += "~\"";
                state = dquote;
            } else {
                out += c;
            }
            break;
        case single:
        case dquote: {
            const char closing = state == single ? '\'' : '"';
            // An escaped closing quote does not end the literal. Thus 'it~'s' becomes ~'it~~~'s~',
            // and only the last quote returns to the normal state.
            if (c == '~' && p[1] == closing) {
                out += "~~~";
                out += static_cast<char>(*++p);
            } else if (c == '\'' || c == '"' || c == '~') {
                out += '~';
                out += c;
                if (c == closing)
                    state = normal;
            } else {
                out += c;
            }
            break;
        }
        }
    }
    // A reference at the very end of the text has no following character to trigger its
    // replacement.
    if (state == reference)
        out += value;
    return out;
}

/* The validation clauses of a column whose catalog names a rule. */
void writeValidation(Gen& g, const DBI_COLUMN& c)
{
    // The catalog entry is found by the rule name in text_80. Without a hash table or a matching
    // entry the column gets no validation clauses.
    auto* rule = g.session->valid_hash
                     ? static_cast<const DBI_CATALOG_ENTRY*>(shhash_search(g.session->valid_hash, c.text_80))
                     : nullptr;
    if (!rule)
        return;
    // Empty strings count as absent, so an entry with a message but no rule writes validationmsg
    // alone.
    const char* text = rule->value && *rule->value ? rule->value : nullptr;
    const char* message = rule->option && *rule->option ? rule->option : nullptr;
    const char* value = placeholder(c.type);
    if (text && !value)
        return; /* a timestamp's rule cannot be checked, nor its message shown */
    if (text)
        g.out += " validation=\"" + convertRule(text, value) + "\"";
    // A message is string text, so its references take the unconverted gettext() whatever the
    // column's type.
    if (message)
        g.out += " validationmsg=\"" + convertRule(message, " gettext() ") + "\"";
}

/* Prepares and describes the defaulted statement; false with message 58 in the error text. */
bool describe(Gen& g, const std::string& statement)
{
    DBI_SESSION* s = g.session;
    int16_t unused = 0;
    char* defaulted = rfDefaultArgs(g.stg, statement.c_str(), s, g.args, &unused);
    if (!defaulted) {
        fail(g, kMsgBadArguments, nullptr);
        return false;
    }
    // The flag set here later decides between retrieve and procedure, and whether the FROM list is
    // parsed at all.
    g.procedure = rfIsProcedureText(defaulted);
    rfPrepareStatement(s, defaulted, g.procedure);
    rfDefaultArgsFree(g.stg, defaulted);
    // Describe runs only after a successful prepare, so the single status check below covers both
    // calls and s->message still holds the text of the one that failed.
    if (s->status == 0)
        DBI_Describe(s, 0, nullptr);
    if (s->status != 0) {
        char* text = rfLoadMessageText(g.stg, g.pool, kMsgDescribeFailed, nullptr, s->message, statement.c_str());
        if (g.error && text) {
            // strncpy adds no terminator when the message fills the space, so the last byte is set
            // by hand. The caller's error buffer must hold at least 256 bytes.
            strncpy(g.error, text, 255);
            g.error[255] = 0;
        }
        return false;
    }
    if (!g.procedure) {
        /* the catalog's attributes are a bonus: their failure is no failure */
        DBI_DescribeExtra(s, statement.c_str(), nullptr);
        s->status = 0;
        s->message[0] = 0;
    }
    return true;
}

}  // namespace

std::string ownName(const DBI_COLUMN& c)
{
    // The part after the last dot is the column's own name: "dbo.emp.name" gives "name".
    // Expressions are returned whole, since the dot in "price*1.1" separates no qualifier.
    const char* name = c.name ? c.name : "";
    if (isExpression(c))
        return name;
    const char* dot = strrchr(name, '.');
    return dot ? dot + 1 : name;
}

bool isExpression(const DBI_COLUMN& c)
{
    /* the catalog completion marks the expressions of the select list; without it a call, an
     * operator or a literal in the item's text makes it one (a quoted name with a blank stays a
     * column) */
    return c.computed != 0 || (c.name && strpbrk(c.name, "()+-*/|'\"") != nullptr);
}

std::string tableName(const DBI_COLUMN& c)
{
    // The name in the column itself goes before that of its table record. Both are fixed arrays
    // that may be full without a terminator, hence strnlen.
    if (c.table[0])
        return std::string(c.table, strnlen(c.table, sizeof c.table));
    return c.table_record
               ? std::string(c.table_record->name, strnlen(c.table_record->name, sizeof c.table_record->name))
               : std::string();
}

/* The grid name of a result column (see rfGenTableName). */
std::string generatedName(const DBI_COLUMN& c, bool suffix, int index, int mode, int tables, int number)
{
    // The order of steps matters: base name, label suffix, row number, cut to length, first
    // character, reserved word, replacement of invalid characters, lower case. For "Last Name" of
    // table emp, with two tables, a label suffix, index 0 and a mode other than 1, the result is
    // emp_last_name_t_1.
    char numbered[32];
    std::string name;
    if (isExpression(c)) {
        // The number is padded to four digits, so the third column becomes compute_0003.
        snprintf(numbered, sizeof numbered, "compute_%4.4d", number);
        name = numbered;
    } else if (!c.name || !*c.name) {
        snprintf(numbered, sizeof numbered, "column_%4.4d", number);
        name = numbered;
    } else {
        // With several tables the table name goes in front, so that equal column names from
        // different tables stay apart. A column without a known table gets no prefix.
        if (tables >= 2) {
            name = tableName(c);
            if (!name.empty())
                name += "_";
        }
        name += ownName(c);
    }
    if (suffix)
        name += "_t";
    // The index counts from zero but is written from one. A negative index, or mode 1, leaves the
    // number out.
    if (mode != 1 && index >= 0)
        name += "_" + std::to_string(index + 1);
    // The cut can fall in the middle of a double-byte character; the loop below removes the lead
    // byte left over.
    if (name.size() > kGeneratedNameMax)
        name.resize(kGeneratedNameMax);
    const bool dbcs = rfIsMultibyteCP() != 0;
    // The first character is replaced, not preceded: "1st" becomes "cst".
    if (!name.empty() && !isalpha(static_cast<unsigned char>(name[0])) &&
        static_cast<unsigned char>(name[0]) < 128)
        name[0] = 'c';
    // "column" is itself a keyword of the table block. The comparison ignores case because lower
    // case is applied only at the end.
    if (_stricmp(name.c_str(), "column") == 0)
        name += "_c";
    for (size_t i = 0; i < name.size(); ++i) {
        const auto ch = static_cast<unsigned char>(name[i]);
        if (dbcs && _ismbblead(ch)) {
            if (i + 1 == name.size()) {
                name.pop_back(); /* a lead byte without its trail byte */
                break;
            }
            // The trail byte is skipped together with its lead byte; tested alone it could be
            // replaced by '_' and spoil the character.
            ++i;
            continue;
        }
        if (!identifierChar(ch))
            name[i] = '_';
    }
    // _mbslwr leaves trail bytes alone. Both calls work in place and keep the length.
    if (dbcs)
        _mbslwr(reinterpret_cast<unsigned char*>(name.data()));
    else
        CharLowerA(name.data());
    return name;
}

void writeColumnName(Gen& g, const DBI_COLUMN& c, bool suffix, int index, int number, bool duplicates)
{
    // g.qualify asks for the table prefix even with a single table, which generatedName gives only
    // from two tables up.
    const int tables = g.qualify && g.table_count < 2 ? 2 : g.table_count;
    std::string name = generatedName(c, suffix, index, g.rows_per_detail, tables, number);
    if (name.empty())
        return;
    // g.names holds the names already given out, so a failed insert means a duplicate.
    if (g.names.insert(name).second) {
        g.out += " name=" + name + " ";
        return;
    }
    // Without duplicates a repeated name writes nothing. A crosstab goes on regardless: it
    // reserves a numbered name below but does not write it.
    if (!duplicates && g.style != kCrosstab)
        return;
    std::string unique;
    // The first free number is taken: three columns named id become id, id_1 and id_2.
    for (int n = 1; n < 100000 && unique.empty(); ++n) {
        std::string candidate = name + "_" + std::to_string(n);
        if (!g.names.count(candidate))
            unique = candidate;
    }
    if (!unique.empty()) {
        g.names.insert(unique);
    } else {
        unique = name + "_" + std::to_string(g.name_suffix++);
    }
    if (g.style != kCrosstab)
        g.out += " name=" + unique + " ";
}

std::string plainName(Gen& g, const DBI_COLUMN& c, int number)
{
    // Mode 1 drops the row number, and nothing is reserved in g.names, so the same column can be
    // asked for repeatedly.
    return generatedName(c, false, 0, 1, g.table_count, number);
}

long columnWidth(Gen& g, const DBI_COLUMN& c)
{
    /* a catalog display width is in 1/32 of the screen font's average width, and not capped */
    if (c.display_width > 0) {
        // With an average width of 8 pixels, a display width of 320 gives 8 * 320 * 2 / 64 = 80
        // pixels before conversion to units.
        long width = pixelsToUnitsX(g, (g.screen_average * c.display_width * 2) / 64);
        if (g.query)
            width = std::max(width, pixelsToUnitsX(g, g.dpi_x));
        return width;
    }
    // Types with a fixed display form get a fixed number of characters; the others use their
    // described length, or 8 when it is zero.
    const long characters = isNumericType(c.type) || c.type == DBI_TYPE_DATE ? 12
                            : c.type == DBI_TYPE_TIME                        ? 10
                            : c.type == DBI_TYPE_DATETIME                    ? 22
                            : c.length                                       ? c.length
                                                                             : 8;
    // The cap comes first and the query minimum of dpi_x pixels, one inch, second, so the minimum
    // wins if the two conflict.
    long width = std::min(pixelsToUnitsX(g, g.column_font.average * characters), g.max_width);
    if (g.query)
        width = std::max(width, pixelsToUnitsX(g, g.dpi_x));
    return width;
}

// Zero means that the catalog gives no height. With a font height of 16 pixels, a display height
// of 64 gives 16 * 64 * 2 / 128 = 16 pixels.
long catalogHeight(Gen& g, const DBI_COLUMN& c)
{
    /* in 1/64 of the screen font's height */
    return c.display_height > 0 ? pixelsToUnitsY(g, (g.screen_height * c.display_height * 2) / 128) : 0;
}

// Besides writing the block, this fills columns, column_count, table_count, key_marks and
// updatable in g, which the naming functions partly depend on. On false g.out may already hold
// part of the block.
bool tableFromSQL(Gen& g)
{
    DBI_SESSION* s = g.session;
    g.table_count = 1;
    std::string statement;
    // Without a source nothing is described, and the columns already in the session are used.
    if (g.source) {
        // The stored select form is converted to SQL for describing and parsing only; the retrieve
        // clause below still gets g.source as it was passed.
        if (startsWith(g.source, "QWSELECT")) {
            char* sql = nullptr;
            DBI_QWToSQL(g.source, g.stg, g.pool, s, &sql);
            statement = sql ? sql : "";
            if (sql)
                qwstg_fee(g.stg, sql);
        } else {
            statement = g.source;
        }
        std::replace(statement.begin(), statement.end(), '\r', ' ');
        std::replace(statement.begin(), statement.end(), '\n', ' ');
        if (!describe(g, statement))
            return false;
    }
    g.columns.clear();
    // These pointers refer to the session's own records, so the alignment set further down changes
    // them there too.
    for (shlist_node* n = s->columns ? s->columns->first : nullptr; n; n = n->next)
        g.columns.push_back(static_cast<DBI_COLUMN*>(n->data));
    if (g.columns.size() > static_cast<size_t>(kMaxColumns)) {
        // The figure in the message is a literal and has to be changed together with kMaxColumns.
        fail(g, kMsgTooManyColumns, "1000");
        return false;
    }
    g.column_count = static_cast<int>(g.columns.size());
    g.out += "\r\ntable(";

    /* the update table: one table of a select, with a key among the result columns */
    bool updatable = !g.report && g.source;
    // From here on each test can only withdraw updatable, not grant it again.
    std::string table, owner;
    if (g.source && !g.procedure) {
        shlist* tables = nullptr;
        DBI_ParseFrom(s, statement.c_str(), &tables, nullptr);
        const int count = tables ? static_cast<int>(shlist_get_count(tables)) : 0;
        // The count also steers naming: from two tables up, generated names carry the table
        // prefix. An empty or unparsed list counts as one table.
        g.table_count = std::max(count, 1);
        if (count == 1 && g.style != kGroup) {
            const auto* ref = static_cast<const DBI_TABLEREF*>(tables->first->data);
            table = ref->table;
            owner = ref->owner;
        } else {
            updatable = false;
        }
        // The table and owner were copied into strings above, so the list can go. Clearing the
        // status keeps a failed parse from counting as a failure of the generation.
        DBI_FreePrepList(s, &tables);
        s->status = 0;
    } else {
        updatable = false;
    }
    std::string update_table = table;
    g.key_marks.assign(g.columns.size(), 0);
    if (updatable) {
        char* key = nullptr;
        DBI_UniqueKey(s, table.c_str(), owner.empty() ? nullptr : owner.c_str(), &key);
        s->status = 0;
        if (!key)
            updatable = false;
        // The owner is written only when it differs, case included, from the session's login_b, or
        // when that is null.
        if (updatable && !owner.empty() && (!s->login_b || strcmp(owner.c_str(), s->login_b) != 0))
            update_table = owner + "." + table;
        // A single expression in the select list makes the whole result not updatable.
        for (const DBI_COLUMN* c : g.columns)
            updatable = updatable && !isExpression(*c);
        // The key is a run of terminated strings closed by an empty one, such as "id\0line\0\0".
        // Each part must appear among the result columns; one missing part ends the search and the
        // update.
        for (const char* k = key; updatable && k && *k; k += strlen(k) + 1) {
            bool found = false;
            for (size_t i = 0; i < g.columns.size() && !found; ++i)
                if (_stricmp(ownName(*g.columns[i]).c_str(), k) == 0) {
                    found = true;
                    // A timestamp column in the key rules out updating. The mark is set even so,
                    // but marks are read only while updatable holds.
                    updatable = g.columns[i]->type != DBI_TYPE_TIMESTAMP;
                    g.key_marks[i] = 1;
                }
            updatable = updatable && found;
        }
        if (key)
            DBI_FreeMem(s, key);
    }

    for (size_t i = 0; i < g.columns.size(); ++i) {
        DBI_COLUMN& c = *g.columns[i];
        // The same one-based number goes into the name and the dbname of an expression, so an
        // unduplicated compute_0003 reads the same in both.
        const int number = static_cast<int>(i) + 1;
        std::string type;
        int justification = 0;
        if (!columnType(c, type, justification)) {
            fail(g, kMsgUnsupportedType, c.name ? c.name : "");
            return false;
        }
        // Only these three alignments are kept from the catalog; any other value gives way to the
        // default of the type.
        if (c.alignment != 23 && c.alignment != 24 && c.alignment != 25)
            c.alignment = justification;
        g.out += "\r\n\tcolumn=(type=" + type;
        if (c.text_80 && *c.text_80)
            writeValidation(g, c);
        if (updatable)
            g.out += g.key_marks[i] ? " update=yes key=yes" : " update=yes";
        if (c.identity)
            g.out += " identity=yes";
        g.out += c.type == 14 ? " updatewhereclause = no" : " updatewhereclause = yes";
        if (c.text_84 && *c.text_84) {
            g.out += " initial=\"";
            appendEscaped(g, c.text_84);
            g.out += "\" ";
        }
        if (c.text_271 && *c.text_271)
            writeValues(g, c.text_271);
        // Index -1 leaves out the row number, and duplicates is set so that a repeated column
        // still gets a name of its own.
        writeColumnName(g, c, false, -1, number, true);
        g.out += " dbname=\"";
        if (isExpression(c)) {
            append(g, "compute_%4.4d", number);
        } else {
            // Catalog names are outside text: a '~' or '"' in them must not end the value.
            if (c.table_record) {
                appendEscaped(g, tableName(c).c_str());
                g.out += ".";
            }
            appendEscaped(g, ownName(c).c_str());
        }
        g.out += "\")";
    }
    if (g.source) {
        // The original source is written, line breaks included, and not the statement used for
        // describing.
        g.out += g.procedure ? "\r\n\tprocedure=\"" : "\r\n\tretrieve=\"";
        appendEscaped(g, g.source);
        g.out += "\"";
    } else {
        g.out += "\r\n\tretrieve=\"\"";
    }
    if (updatable) {
        g.out += "\r\n\tupdate=\"";
        appendEscaped(g, update_table.c_str());
        g.out += "\" updatewhere=1";
    }
    g.updatable = updatable;
    if (g.args)
        writeArguments(g);
    if (g.style == kGroup) {
        g.out += " sort=\"";
        // Group columns count from one, and numbers outside the result are skipped. Columns dept
        // and region give sort="dept a region a ".
        for (int column : g.group_columns)
            if (column >= 1 && column <= g.column_count)
                g.out += plainName(g, *g.columns[column - 1], column) + " a ";
        g.out += "\"";
    }
    g.out += ")";
    return true;
}

}  // namespace qw::grid::authoring::syntax

using namespace qw::grid::authoring::syntax;

namespace {

char* generate(qwstg_context* stg, qwstg_subpool* result_pool, DBI_SESSION* session, const char* sql,
               const RF_ARG_ROWS* args, const char* style, char* error)
{
    Gen g;
    g.session = session;
    if (!begin(g, stg, "rfSyntaxFromSQL", sql, args, style, error))
        return nullptr;
    writeHeader(g);
    // Only an empty statement is refused here; a null one passes on to the layout.
    if (sql && !*sql) {
        fail(g, kMsgEmptySelect, nullptr);
        return nullptr;
    }
    return writeLayout(g, statementSource(), result_pool);
}

}  // namespace

char* QWAPI rfSyntaxFromSQL(qwstg_context* stg, qwstg_subpool* pool, DBI_SESSION* session, const char* sql,
                            const RF_ARG_ROWS* arguments, const char* style, char* error)
{
    // Cleared before any return, so the caller does not read an old message after an early exit.
    if (error)
        error[0] = 0;
    if (!stg || !session)
        return nullptr;
    RF_WAIT_CURSOR wait; /* while the statement is described */
    try {
        // Exceptions such as a failed allocation must not leave this exported function; they end
        // as null, possibly with an empty error text.
        return generate(stg, pool, session, sql, arguments, style, error);
    } catch (...) {
        return nullptr;
    }
}

char* QWAPI rfGenTableName(qwstg_context* stg, qwstg_subpool* pool, long suffix, long index, long mode,
                           const DBI_COLUMN* column, long tables, long, long number)
{
    if (!stg || !column)
        return nullptr;
    try {
        // A nonzero suffix asks for the "_t" of a label; the unnamed parameter is ignored. The
        // result is a copy allocated from the caller's storage and pool.
        const std::string name = generatedName(*column, suffix != 0, static_cast<int>(index),
                                               static_cast<int>(mode), static_cast<int>(tables),
                                               static_cast<int>(number));
        return qwstg_strdup(stg, name.c_str(), pool);
    } catch (...) {
        return nullptr;
    }
}

/* transaction.SyntaxFromSQL(select, style, ref error): the generated text, or "" with the
 * reason in the error variable; null for a null select or style. */
long QWAPI RF_SyntaxFromSQL(obthis* s, unsigned long count)
{
    try {
        OB_RTINST* transaction = nullptr;
        int object_null = 0;
        ot_get_curr_obinst_expr(s, &transaction, &object_null);
        int null_flag = 0;
        // Each call fetches the next script argument, so select, style and error variable must be
        // read in this order, and the null flag is reset in between.
        const char* sql = count > 0 ? static_cast<const char*>(ot_get_valptr_arg(s, &null_flag)) : nullptr;
        const bool sql_null = null_flag != 0;
        null_flag = 0;
        const char* style = count > 1 ? static_cast<const char*>(ot_get_valptr_arg(s, &null_flag)) : nullptr;
        const bool style_null = null_flag != 0;
        OT_DATA_NODE* variable = nullptr;
        if (count > 2) {
            unsigned short* type = nullptr;
            variable = ot_get_next_lvalue_arg(s, &type);
        }
        qwstg_context* stg = reinterpret_cast<const OB_THIS_HEAD*>(s)->storage;
        // The size matches the 255 characters and terminator that describe can write.
        char error[256] = {};
        char* text = nullptr;
        /* without a connection the transaction object reports it in its own status fields */
        RTDB_CONNECTION* connection = transaction && !object_null ? rtdb_transaction_resolve(s, transaction, 1)
                                                                  : nullptr;
        if (!sql_null && !style_null && connection && connection->session)
            text = rfSyntaxFromSQL(stg, nullptr, connection->session, sql, nullptr, style, error);
        // The variable is assigned on success too, which clears an earlier message in it.
        if (variable && ot_node_is_byref(variable)) {
            auto* pack = static_cast<OT_REFPAK*>(ot_node_ptr(variable));
            if (pack && pack->target)
                ot_assign_ref_string(s, pack, qwstg_strdup(stg, error, s->lvalue_pool), 0);
        }
        const bool is_null = sql_null || style_null;
        // Null is returned only for a null argument; a failed generation or a missing connection
        // gives an empty string. The script gets its own copy, so the generated text is freed
        // below.
        char* copy = is_null ? nullptr : qwstg_strdup(stg, text ? text : "", nullptr);
        if (text)
            qwstg_fee(stg, text);
        // The pointer travels in an unsigned long, which has 32 bits on Windows, so this relies on
        // a 32-bit build.
        OT_DATA_NODE node{reinterpret_cast<unsigned long>(copy),
                          static_cast<unsigned short>(copy ? OT_FLAGS_APART : OT_FLAGS_NULL_APART),
                          OT_TYPE_STRING};
        ot_set_return_val(s, &node);
        return 1;
    } catch (...) {
        return 0;
    }
}
