// The extended column attributes of our ODBC driver, kept in ordinary tables of the connected
// database: qwcatfmt (display formats), qwcatvld (validation rules), qwcatedt (edit styles, one
// row per entry in order), qwcatcol (the attributes of one column of a table) and qwcattbl (of a
// table). A database without them answers empty catalogs; the statements that write them create
// the tables first. Tables and columns are matched ignoring case (the databases fold unquoted
// names differently); the owner is stored but not matched. Every name and text goes into the
// statements as a literal with its quotes doubled.
#include <string.h>

#include <string>
#include <vector>

#include "database/sql/sql.h"
#include "standins/db/odbc_driver.h"

namespace qw::odbc {

namespace {

// The name is what the presence check looks up and the queries select from. The create text is
// both the statement queued and the key by which ensure_table recognises a create already waiting,
// so it has to reach the syntax lines unchanged.
struct CatalogTable {
    const char* name;
    const char* create;
};

constexpr CatalogTable kFormats = {
    "qwcatfmt", "create table qwcatfmt (fmt_name varchar(30) not null, fmt_frmt varchar(254) not null, "
                "fmt_type smallint, fmt_flags integer)"};
constexpr CatalogTable kRules = {
    "qwcatvld", "create table qwcatvld (vld_name varchar(30) not null, vld_valid varchar(254) not null, "
                "vld_type smallint, vld_flags integer, vld_msg varchar(254))"};
// The order of these columns matters: edit_update_syntax inserts without naming columns, so a
// column moved or added here needs the same change in its list of values.
constexpr CatalogTable kStyles = {
    "qwcatedt", "create table qwcatedt (edt_name varchar(30) not null, edt_edit varchar(254), edt_valu "
                "varchar(254), edt_type integer, edt_flags integer, edt_seqn smallint not null)"};
// These names are repeated in kColumnTexts and kColumnNumbers, through which rows are written and
// read. An attribute present in only one of the two places would make the insert fail or never be
// filled.
constexpr CatalogTable kColumns = {
    "qwcatcol", "create table qwcatcol (col_tnam varchar(129) not null, col_ownr varchar(129), col_cnam "
                "varchar(129) not null, col_labl varchar(254), col_hdr varchar(254), col_cmnt varchar(254), "
                "col_mask varchar(30), col_ptrn varchar(30), col_init varchar(254), col_edit varchar(30), "
                "col_jtfy integer, col_case integer, col_bmap integer, col_dhgt integer, col_dwid integer, "
                "col_lpos integer, col_hpos integer, col_tag varchar(254))"};
// Each font takes eight columns named "tbl_", the font's letter and a three-letter suffix.
// write_syntax and describe_attributes build the names from these parts, so the suffixes must stay
// the same for all three fonts.
constexpr CatalogTable kTables = {
    "qwcattbl", "create table qwcattbl (tbl_name varchar(129) not null, tbl_ownr varchar(129), tbl_cmnt varchar(254), "
                "tbl_fhgt integer, tbl_fwgt integer, tbl_fitl char(1), tbl_funl char(1), tbl_fstr char(1), "
                "tbl_fchr integer, tbl_fptc integer, tbl_ffce varchar(32), "
                "tbl_hhgt integer, tbl_hwgt integer, tbl_hitl char(1), tbl_hunl char(1), tbl_hstr char(1), "
                "tbl_hchr integer, tbl_hptc integer, tbl_hfce varchar(32), "
                "tbl_lhgt integer, tbl_lwgt integer, tbl_litl char(1), tbl_lunl char(1), tbl_lstr char(1), "
                "tbl_lchr integer, tbl_lptc integer, tbl_lfce varchar(32))"};

// The text attributes of qwcatcol and the fields they fill.
struct ColumnText {
    // Written in lower case, because query_named lowers the names the database reports and field()
    // then compares them exactly.
    const char* name;
    // A member pointer lets one table drive the test for attributes, the insert and the reading
    // back. free_attribute_texts lists the same eight fields by hand, so a text added here has to
    // be added there too.
    char* DBI_COLUMN::*field;
};
constexpr ColumnText kColumnTexts[] = {{"col_labl", &DBI_COLUMN::text_8},  {"col_hdr", &DBI_COLUMN::text_44},
                                       {"col_cmnt", &DBI_COLUMN::text_52}, {"col_mask", &DBI_COLUMN::format},
                                       {"col_ptrn", &DBI_COLUMN::text_80}, {"col_init", &DBI_COLUMN::text_84},
                                       {"col_edit", &DBI_COLUMN::text_271}, {"col_tag", &DBI_COLUMN::tag}};
// Its number attributes. A catalog made before the sizes, positions and tag were kept lacks their
// columns: they then read as not given, and are written only where the table has them.
struct ColumnNumber {
    const char* name;
    // Zero stands for "not given": a column whose numbers are all 0 and whose texts are all empty
    // gets no row.
    int32_t DBI_COLUMN::*field;
};
constexpr ColumnNumber kColumnNumbers[] = {
    {"col_jtfy", &DBI_COLUMN::alignment},      {"col_case", &DBI_COLUMN::letter_case},
    {"col_bmap", &DBI_COLUMN::bitmap},         {"col_dhgt", &DBI_COLUMN::display_height},
    {"col_dwid", &DBI_COLUMN::display_width},  {"col_lpos", &DBI_COLUMN::label_position},
    {"col_hpos", &DBI_COLUMN::heading_position}};
// The three fonts of qwcattbl, each by the letter its columns carry.
struct TableFont {
    // The letter goes between "tbl_" and the suffix: 'h' with "hgt" gives tbl_hhgt, the height of
    // the heading font.
    char letter;
    DBI_FONT DBI_TABLE::*field;
};
constexpr TableFont kTableFonts[] = {
    {'f', &DBI_TABLE::data_font}, {'h', &DBI_TABLE::heading_font}, {'l', &DBI_TABLE::label_font}};

/* A row of a catalog table by its lower-cased column names. */
using NamedRow = std::vector<std::pair<std::string, std::string>>;

// The pointer leads into the row and is good only as long as the row lives. Null means the table
// has no such column, which differs from a column that is present with an empty text.
const std::string* field(const NamedRow& row, const std::string& name)
{
    for (const auto& [key, value] : row)
        if (key == name)
            return &value;
    return nullptr;
}

// A missing column, an empty text and a database null all come out as 0, which the callers treat
// as not given.
int number(const NamedRow& row, const std::string& name)
{
    const std::string* v = field(row, name);
    return v ? atoi(v->c_str()) : 0;
}

// Looks at the first character only, so a padded value still counts. A missing column or an empty
// text is no.
bool yes(const NamedRow& row, const std::string& name)
{
    const std::string* v = field(row, name);
    return v && !v->empty() && (v->at(0) == 'Y' || v->at(0) == 'y' || v->at(0) == '1');
}

/* A text as a literal: in single quotes, each quote doubled; null for none. */
std::string literal(DBI_SESSION* s, const char* text)
{
    // NULL goes out without quotes, while an empty text becomes ''. Inside lowered_match a null
    // value would give a comparison that matches no row.
    if (text == nullptr)
        return "NULL";
    char* doubled = nullptr;
    // The text O'Brien ends up as 'O''Brien'. The doubled copy comes from the session's storage
    // and is given back once the string holds its characters.
    DBI_DoubleTheQuotes(s, text, &doubled);
    std::string out = "'" + std::string(doubled ? doubled : "") + "'";
    if (doubled) qwstg_fee(s->storage, doubled);
    return out;
}

// Asks the ODBC catalog for an object of type TABLE, so a view of that name is not found. One
// fetched row is enough for a yes.
bool table_present(DBI_SESSION* s, State& st, const char* name)
{
    Statement statement;
    if (!new_statement(s, st, statement))
        return false;
    const bool found = succeeded(SQLTables(statement.stmt, nullptr, 0, nullptr, 0,
                                           reinterpret_cast<SQLCHAR*>(const_cast<char*>(name)), SQL_NTS,
                                           reinterpret_cast<SQLCHAR*>(const_cast<char*>("TABLE")), SQL_NTS)) &&
                       succeeded(SQLFetch(statement.stmt));
    SQLFreeHandle(SQL_HANDLE_STMT, statement.stmt);
    // A lookup that fails counts as "absent" and leaves no error behind. The reset also wipes a
    // status set by an earlier step, so a caller that cares about a failure must read s->status
    // before the next lookup.
    s->status = 0;
    s->message[0] = 0;
    return found;
}

/* The rows of a query on a catalog table, each column as text (null as ""); nothing when the
 * table is absent (so that a reader never fails a transaction), a failure in the session. */
std::vector<std::vector<std::string>> query(DBI_SESSION* s, State& st, const CatalogTable& table, const std::string& sql,
                                            int columns)
{
    std::vector<std::vector<std::string>> rows;
    if (!table_present(s, st, table.name))
        return rows;
    Statement statement;
    if (!new_statement(s, st, statement))
        return rows;
    if (!succeeded(SQLExecDirect(statement.stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS))) {
        // The diagnostics belong to the statement handle, so they are collected before the handle
        // is freed below.
        fail_odbc(s, SQL_HANDLE_STMT, statement.stmt);
    } else {
        while (succeeded(SQLFetch(statement.stmt))) {
            std::vector<std::string> row;
            for (int k = 1; k <= columns; ++k)
                row.push_back(column_text(statement.stmt, static_cast<SQLUSMALLINT>(k)));
            rows.push_back(row);
        }
    }
    SQLFreeHandle(SQL_HANDLE_STMT, statement.stmt);
    return rows;
}

/* The rows of "select *" on a catalog table, by column name (so that columns a table lacks read
 * as absent); nothing when the table is absent, a failure in the session. */
std::vector<NamedRow> query_named(DBI_SESSION* s, State& st, const CatalogTable& table, const std::string& where)
{
    std::vector<NamedRow> rows;
    if (!table_present(s, st, table.name))
        return rows;
    Statement statement;
    if (!new_statement(s, st, statement))
        return rows;
    const std::string sql = std::string("select * from ") + table.name + (where.empty() ? "" : " where " + where);
    SQLSMALLINT count = 0;
    if (!succeeded(SQLExecDirect(statement.stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS)) ||
        !succeeded(SQLNumResultCols(statement.stmt, &count))) {
        fail_odbc(s, SQL_HANDLE_STMT, statement.stmt);
    } else {
        std::vector<std::string> names;
        for (SQLUSMALLINT k = 1; k <= count; ++k) {
            // Room for a name of 129 characters and its terminator.
            SQLCHAR name[130] = {};
            SQLSMALLINT length = 0, type = 0, digits = 0, nullable = 0;
            SQLULEN size = 0;
            SQLDescribeCol(statement.stmt, k, name, sizeof name, &length, &type, &size, &digits, &nullable);
            std::string lowered = reinterpret_cast<char*>(name);
            // Databases that fold names to upper case report COL_LABL; lowering makes it match
            // "col_labl". The cast to unsigned char is needed because tolower is undefined for
            // negative values other than EOF.
            for (char& ch : lowered) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
            names.push_back(lowered);
        }
        while (succeeded(SQLFetch(statement.stmt))) {
            NamedRow row;
            for (SQLUSMALLINT k = 1; k <= count; ++k)
                row.emplace_back(names[k - 1], column_text(statement.stmt, k));
            rows.push_back(row);
        }
    }
    SQLFreeHandle(SQL_HANDLE_STMT, statement.stmt);
    return rows;
}

/* The lower-cased column names of a catalog table that exists (none when it does not). */
std::vector<std::string> table_columns(DBI_SESSION* s, State& st, const CatalogTable& table)
{
    std::vector<std::string> names;
    if (!table_present(s, st, table.name))
        return names;
    Statement statement;
    if (!new_statement(s, st, statement))
        return names;
    // The condition is false for every row, so the statement yields the column descriptions
    // without reading any data.
    const std::string sql = std::string("select * from ") + table.name + " where 1 = 0";
    SQLSMALLINT count = 0;
    if (succeeded(SQLExecDirect(statement.stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS)) &&
        succeeded(SQLNumResultCols(statement.stmt, &count))) {
        for (SQLUSMALLINT k = 1; k <= count; ++k) {
            SQLCHAR name[130] = {};
            SQLSMALLINT length = 0, type = 0, digits = 0, nullable = 0;
            SQLULEN size = 0;
            SQLDescribeCol(statement.stmt, k, name, sizeof name, &length, &type, &size, &digits, &nullable);
            std::string lowered = reinterpret_cast<char*>(name);
            for (char& ch : lowered) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
            names.push_back(lowered);
        }
    }
    SQLFreeHandle(SQL_HANDLE_STMT, statement.stmt);
    // The column list is only advice for the inserts, so a failure here is not left in the
    // session.
    s->status = 0;
    s->message[0] = 0;
    return names;
}

// A database null and an empty text both become a null pointer, so readers have one form of "not
// given" to test. Otherwise the result is a copy from the session's storage, which
// free_attribute_texts or the record's owner gives back there.
char* text_or_null(DBI_SESSION* s, const std::string& text)
{
    return text.empty() ? nullptr : qwstg_strdup(s->storage, text.c_str(), nullptr);
}

// The key callback handed to shhash_new: entries are filed under their name.
const char* QWAPI entry_name(void* entry, void*)
{
    return static_cast<DBI_CATALOG_ENTRY*>(entry)->name;
}

/* The table a described item belongs to: its qualifier (a FROM entry's correlation names that
 * entry's table), or the only FROM entry. */
const DBI_TABLEREF* table_of(const shlist* tables, const char* qualifier)
{
    // An empty qualifier ends the loop at once. With "from emp e, dept", the qualifier "e" finds
    // emp by its correlation name and "DEPT" finds dept by its table name; the first entry that
    // matches either way wins.
    for (shlist_node* n = tables ? tables->first : nullptr; n && qualifier[0]; n = n->next) {
        auto* t = static_cast<const DBI_TABLEREF*>(n->data);
        if (_stricmp(t->correlation, qualifier) == 0 || _stricmp(t->table, qualifier) == 0)
            return t;
    }
    if (tables != nullptr && tables->count == 1 && qualifier[0] == 0)
        return static_cast<const DBI_TABLEREF*>(tables->first->data);
    // Reached for an unknown qualifier, or for none with several tables. describe_attributes then
    // tries the FROM tables one after the other.
    return nullptr;
}

// Both sides are lowered by the database itself: for col_tnam and Emp the text is lower(col_tnam)
// = lower('Emp').
std::string lowered_match(DBI_SESSION* s, const char* column, const char* value)
{
    return std::string("lower(") + column + ") = lower(" + literal(s, value) + ")";
}

// Queues deletes and runs nothing. Each delete is guarded by a lookup, since naming a table that
// does not exist would make the queued run fail.
void drop_syntax(DBI_SESSION* s, State& st, const DBI_TABLE& t)
{
    if (table_present(s, st, kColumns.name))
        DBI_AddSyntaxLine(s, ("delete from qwcatcol where " + lowered_match(s, "col_tnam", t.name)).c_str());
    if (table_present(s, st, kTables.name))
        DBI_AddSyntaxLine(s, ("delete from qwcattbl where " + lowered_match(s, "tbl_name", t.name)).c_str());
}

/* The create of a catalog table that neither exists nor is created by a statement waiting in
 * syntax_lines already (requests 45 and 217 go into one run). */
void ensure_table(DBI_SESSION* s, State& st, const CatalogTable& table)
{
    // The whole statement text is compared. When three columns of a new table have attributes, the
    // first call queues the create of qwcatcol and the other two find it here; a second create
    // would fail.
    for (shlist_node* n = s->syntax_lines ? s->syntax_lines->first : nullptr; n; n = n->next)
        if (strcmp(static_cast<DBI_SYNTAX_LINE*>(n->data)->text, table.create) == 0)
            return;
    if (!table_present(s, st, table.name))
        DBI_AddSyntaxLine(s, table.create);
}

// An empty text counts the same as a null one. Since write_syntax queues the deletes before it
// asks this, a column whose attributes were all cleared loses its old row and gets no new one.
bool has_attributes(const DBI_COLUMN& c)
{
    for (const ColumnText& t : kColumnTexts)
        if (c.*t.field != nullptr && (c.*t.field)[0] != 0)
            return true;
    for (const ColumnNumber& n : kColumnNumbers)
        if (c.*n.field != 0)
            return true;
    return false;
}

// Height 0 marks a font that is not given, whatever its other fields hold; describe_attributes
// applies the same test when it reads.
bool has_fonts(const DBI_TABLE& t)
{
    for (const TableFont& f : kTableFonts)
        if ((t.*f.field).height != 0)
            return true;
    return false;
}

/* The columns of a catalog table that the statements may write: all of them when the table is
 * made by this run, else those the existing table has. */
bool writable(const std::vector<std::string>& present, const char* name)
{
    // An empty list comes from table_columns for a table that does not exist yet. The create text
    // that will make it has every column.
    if (present.empty())
        return true;
    for (const std::string& p : present)
        if (p == name)
            return true;
    return false;
}

/* "insert into <table> (<names>) values (<values>)" of the pairs the table can take. */
std::string insert_of(const char* table, const std::vector<std::string>& present,
                      const std::vector<std::pair<std::string, std::string>>& pairs)
{
    std::string names, values;
    // Names and values grow in the same pass, so they stay in step when a pair is left out. If the
    // table lacks col_tag, both the name and its value are dropped. The values must already be SQL
    // text: a literal, a number or NULL.
    for (const auto& [name, value] : pairs) {
        if (!writable(present, name.c_str()))
            continue;
        names += (names.empty() ? "" : ", ") + name;
        values += (values.empty() ? "" : ", ") + value;
    }
    return std::string("insert into ") + table + " (" + names + ") values (" + values + ")";
}

/* Request 45: the attribute rows of the table records in arg_ptr's list, replacing any left. The
 * catalog tables the rows need are created first, with those of the formats and validation rules
 * the columns name (the caller adds their rows). */
void write_syntax(DBI_SESSION* s, State& st, const shlist* list)
{
    const std::string owner = literal(s, s->arg_owner ? s->arg_owner : "");
    // Read once, ahead of the loop. A create queued further down does not change the answer,
    // because these lists describe the tables as they are before the queued statements run.
    const std::vector<std::string> table_present_columns = table_columns(s, st, kTables);
    const std::vector<std::string> column_present_columns = table_columns(s, st, kColumns);
    for (shlist_node* n = list ? list->first : nullptr; n; n = n->next) {
        const auto* t = static_cast<const DBI_TABLE*>(n->data);
        // The deletes are queued ahead of this table's inserts; the other way round they would
        // remove the new rows.
        drop_syntax(s, st, *t);
        if ((t->text_141 != nullptr && t->text_141[0] != 0) || has_fonts(*t)) {
            ensure_table(s, st, kTables);
            std::vector<std::pair<std::string, std::string>> pairs = {
                {"tbl_name", literal(s, t->name)}, {"tbl_ownr", owner},
                {"tbl_cmnt", literal(s, t->text_141 && t->text_141[0] ? t->text_141 : nullptr)}};
            for (const TableFont& f : kTableFonts) {
                const DBI_FONT& font = t->*f.field;
                // The font's eight columns are left out of the insert and so stay null, which
                // reads back as height 0, not given.
                if (font.height == 0)
                    continue;
                const std::string p = std::string("tbl_") + f.letter;
                // The face is a fixed array that may be filled to its last byte without a
                // terminator, so the length is bounded by the array's size.
                const std::string face(font.face, strnlen(font.face, sizeof font.face));
                pairs.push_back({p + "hgt", std::to_string(font.height)});
                pairs.push_back({p + "wgt", std::to_string(font.weight)});
                pairs.push_back({p + "itl", font.italic ? "'Y'" : "'N'"});
                pairs.push_back({p + "unl", font.underline ? "'Y'" : "'N'"});
                pairs.push_back({p + "str", font.strike_out ? "'Y'" : "'N'"});
                pairs.push_back({p + "chr", std::to_string(font.char_set)});
                pairs.push_back({p + "ptc", std::to_string(font.pitch_and_family)});
                pairs.push_back({p + "fce", literal(s, face.c_str())});
            }
            DBI_AddSyntaxLine(s, insert_of(kTables.name, table_present_columns, pairs).c_str());
        }
        for (shlist_node* k = t->column_list ? t->column_list->first : nullptr; k; k = k->next) {
            const auto* c = static_cast<const DBI_COLUMN*>(k->data);
            if (!has_attributes(*c))
                continue;
            ensure_table(s, st, kColumns);
            // The row only refers to a format or a rule by name; its table is prepared here even
            // though this function adds no rows to it.
            if (c->format && c->format[0]) ensure_table(s, st, kFormats);
            if (c->text_80 && c->text_80[0]) ensure_table(s, st, kRules);
            std::vector<std::pair<std::string, std::string>> pairs = {
                {"col_tnam", literal(s, t->name)}, {"col_ownr", owner}, {"col_cnam", literal(s, c->name)}};
            for (const ColumnText& text : kColumnTexts) {
                const char* value = c->*text.field;
                // Empty texts are stored as NULL, while the numbers below are stored as 0. Both
                // read back as not given.
                pairs.push_back({text.name, literal(s, value && value[0] ? value : nullptr)});
            }
            for (const ColumnNumber& value : kColumnNumbers)
                pairs.push_back({value.name, std::to_string(c->*value.field)});
            DBI_AddSyntaxLine(s, insert_of(kColumns.name, column_present_columns, pairs).c_str());
        }
    }
}

/* Request 217: the entries of arg_ptr's list replace the rows of their styles, in order. */
void edit_update_syntax(DBI_SESSION* s, State& st, const shlist* entries)
{
    // Queued first, and even for an empty list, so the deletes and inserts that follow always have
    // a table to work on. That is why they need no presence check of their own.
    ensure_table(s, st, kStyles);
    std::vector<std::string> names;
    std::vector<int> sequence;
    for (shlist_node* n = entries ? entries->first : nullptr; n; n = n->next) {
        const auto* e = static_cast<const DBI_CATALOG_ENTRY*>(n->data);
        const std::string name = e->name ? e->name : "";
        // names and sequence run in parallel, one slot for each style seen so far. The comparison
        // is exact, as is the one in the delete, so names that differ in case are separate styles.
        size_t at = 0;
        while (at < names.size() && names[at] != name) ++at;
        if (at == names.size()) {
            names.push_back(name);
            sequence.push_back(0);
            // Queued only at the first entry of a style; repeated later it would remove the rows
            // just inserted for it.
            DBI_AddSyntaxLine(s, ("delete from qwcatedt where edt_name = " + literal(s, name.c_str())).c_str());
        }
        // The counter is raised before use, so rows count from 1. Entries A, A, B give: delete A,
        // insert A with 1, insert A with 2, delete B, insert B with 1. Entries of one style need
        // not stand together in the list.
        DBI_AddSyntaxLine(s, ("insert into qwcatedt values (" + literal(s, name.c_str()) + ", " + literal(s, e->value) +
                              ", " + literal(s, e->option) + ", " + std::to_string(e->type) + ", " +
                              std::to_string(e->flags) + ", " + std::to_string(++sequence[at]) + ")")
                                 .c_str());
    }
}

}  // namespace

// Each of the three queries yields five columns in one order: name, value, type, flags, option.
// One loop can therefore build the entries for every catalog. A request that is neither the format
// nor the validation one reads the edit styles.
void catalog_hash(DBI_SESSION* s, State& st, long request)
{
    std::string sql;
    const CatalogTable* table = &kFormats;
    if (request == DBIREQ_FORMAT_HASH) {
        // Formats have no fifth attribute; the empty text keeps the row five columns wide and
        // becomes a null option.
        sql = "select fmt_name, fmt_frmt, fmt_type, fmt_flags, '' from qwcatfmt order by fmt_name";
    } else if (request == DBIREQ_VALID_HASH) {
        table = &kRules;
        sql = "select vld_name, vld_valid, vld_type, vld_flags, vld_msg from qwcatvld order by vld_name";
    } else {
        table = &kStyles;
        // Sorting by sequence within the name makes the entries of a style go into the hash in the
        // order they were written.
        sql = "select edt_name, edt_edit, edt_type, edt_flags, edt_valu from qwcatedt order by edt_name, edt_seqn";
    }
    const auto rows = query(s, st, *table, sql, 5);
    // After a failure s->answer is left as it was. An absent table is no failure and goes on to an
    // empty hash.
    if (s->status != 0)
        return;
    shhash* hash = shhash_new(259, entry_name, 0, SHHASH_MODE_TEXT, s->storage, nullptr);
    for (const auto& row : rows) {
        auto* e = static_cast<DBI_CATALOG_ENTRY*>(qwstg_alc(s->storage, sizeof(DBI_CATALOG_ENTRY), nullptr));
        if (hash == nullptr || e == nullptr)
            break;
        // Clears the fields that are not assigned below.
        memset(e, 0, sizeof *e);
        e->name = qwstg_strdup(s->storage, row[0].c_str(), nullptr);
        e->value = text_or_null(s, row[1]);
        e->type = atoi(row[2].c_str());
        e->flags = atoi(row[3].c_str());
        e->option = text_or_null(s, row[4]);
        shhash_insert(hash, e);
    }
    s->answer = reinterpret_cast<uintptr_t>(hash);
}

// Works in two passes: table comments and fonts first, then column attributes. arg_ptr holds the
// list of FROM entries and arg_text, in spite of its type, the hash of described items; without
// either there is nothing to do.
void describe_attributes(DBI_SESSION* s, State& st)
{
    auto* tables = reinterpret_cast<shlist*>(s->arg_ptr);
    auto* items = reinterpret_cast<shhash*>(s->arg_text);
    if (tables == nullptr || items == nullptr)
        return;
    // The table comments, into the FROM entries' table records.
    for (shlist_node* n = tables->first; n; n = n->next) {
        auto* ref = static_cast<DBI_TABLEREF*>(n->data);
        // join_marker carries the address of the entry's table record as a number, 0 for none. A
        // record that already has a comment is skipped, fonts included.
        auto* record = reinterpret_cast<DBI_TABLE*>(static_cast<uintptr_t>(ref->join_marker));
        if (record == nullptr || record->text_141 != nullptr)
            continue;
        const auto rows = query_named(s, st, kTables, lowered_match(s, "tbl_name", ref->table));
        if (rows.empty())
            continue;
        const NamedRow& row = rows[0];
        if (const std::string* comment = field(row, "tbl_cmnt"))
            record->text_141 = text_or_null(s, *comment);
        for (const TableFont& f : kTableFonts) {
            const std::string p = std::string("tbl_") + f.letter;
            // The font is built apart and assigned whole, so a font that is not given leaves the
            // record's own untouched.
            DBI_FONT font = {};
            font.height = number(row, p + "hgt");
            if (font.height == 0)
                continue;  // not given
            font.weight = number(row, p + "wgt");
            font.italic = yes(row, p + "itl") ? 1 : 0;
            font.underline = yes(row, p + "unl") ? 1 : 0;
            font.strike_out = yes(row, p + "str") ? 1 : 0;
            font.char_set = static_cast<uint8_t>(number(row, p + "chr"));
            font.pitch_and_family = static_cast<uint8_t>(number(row, p + "ptc"));
            if (const std::string* face = field(row, p + "fce"))
                strncpy(font.face, face->c_str(), sizeof font.face - 1);
            record->*f.field = font;
        }
    }
    // One described item still waiting for its attributes. The name points into the hash's own
    // item, a null table means that any FROM table may supply it, and the record turns null once
    // it is filled.
    struct Item {
        const char* name;
        const DBI_TABLEREF* table;
        DBI_COLUMN* record;
    };
    std::vector<Item> pending;
    for (void* e = shhash_get_first(items); e; e = shhash_get_next(items)) {
        const char* name = static_cast<const char*>(e);
        // An item is a flat block: the name at its start, the qualifier at offset 129 and the
        // address of its column record at offset 387. That offset is odd, so the pointer is copied
        // out bytewise instead of being read in place.
        const char* qualifier = name + 129;
        DBI_COLUMN* record = nullptr;
        memcpy(&record, name + 387, sizeof record);
        if (record != nullptr)
            pending.push_back({name, table_of(tables, qualifier), record});
    }
    for (shlist_node* n = tables->first; n; n = n->next) {
        auto* ref = static_cast<const DBI_TABLEREF*>(n->data);
        // One query for each FROM entry fetches the rows of all its columns, however many items
        // are waiting.
        const auto rows = query_named(s, st, kColumns, lowered_match(s, "col_tnam", ref->table));
        // Stops at the first failure and leaves it in the session; records filled from earlier
        // tables keep their attributes.
        if (s->status != 0)
            return;
        for (Item& item : pending) {
            // Entries are compared by address, which works because table_of returns pointers from
            // this same list. For an unqualified "name" with "from emp, dept", emp is tried first,
            // and dept only when emp has no attribute row for it.
            if (item.record == nullptr || (item.table != nullptr && item.table != ref))
                continue;
            for (const auto& row : rows) {
                const std::string* name = field(row, "col_cnam");
                if (name == nullptr || _stricmp(name->c_str(), item.name) != 0)
                    continue;
                DBI_COLUMN* c = item.record;
                // Gives back the old texts before the pointers are overwritten, as nothing else
                // here would still refer to them.
                free_attribute_texts(s, c);
                for (const ColumnText& text : kColumnTexts) {
                    const std::string* value = field(row, text.name);
                    c->*text.field = value ? text_or_null(s, *value) : nullptr;
                }
                for (const ColumnNumber& value : kColumnNumbers)
                    c->*value.field = number(row, value.name);
                // Reads sizeof c->table bytes from ref->table, so the source field must be at
                // least that long.
                memcpy(c->table, ref->table, sizeof c->table);
                item.record = nullptr;  // taken from its first table
                break;
            }
        }
    }
}

// Only queues statements. What arg_ptr's list holds depends on the request: catalog entries for
// the edit update, table records otherwise. DBIREQ_60 queues the deletes alone, and any other
// request also queues the new rows.
void attribute_syntax(DBI_SESSION* s, State& st, long request)
{
    if (request == DBIREQ_EDIT_UPDATE) {
        edit_update_syntax(s, st, reinterpret_cast<shlist*>(s->arg_ptr));
        return;
    }
    auto* list = reinterpret_cast<shlist*>(s->arg_ptr);
    if (request == DBIREQ_60) {
        for (shlist_node* n = list ? list->first : nullptr; n; n = n->next)
            drop_syntax(s, st, *static_cast<const DBI_TABLE*>(n->data));
        return;
    }
    write_syntax(s, st, list);
}

// The texts must come from this session's storage. Each pointer is cleared after its text is given
// back, so a second call does nothing; the number attributes are left alone.
void free_attribute_texts(DBI_SESSION* s, DBI_COLUMN* c)
{
    for (char** text : {&c->text_8, &c->text_44, &c->text_52, &c->format, &c->text_80, &c->text_84, &c->text_271, &c->tag}) {
        if (*text) qwstg_fee(s->storage, *text);
        *text = nullptr;
    }
}

}  // namespace qw::odbc
