// The definition requests of our ODBC driver: the statements that create or drop a table and
// create its unique index, made from the catalog records the caller filled and appended to the
// session's syntax_lines (the caller runs them). Column types are named by the data source
// itself (SQLGetTypeInfo of the column's native type); names that need it are quoted.
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "standins/db/odbc_driver.h"

namespace qw::odbc {

namespace {

// Gives the form in which a name goes into a statement. A plain name comes back as it is; another
// is wrapped in the connection's quote character with that character doubled inside, so with a
// double quote my"tab becomes "my""tab". A null word gives an empty string, while an empty word
// counts as needing quotes and gives just the two quote characters.
std::string quoted_name(const State& st, const char* word)
{
    if (word == nullptr)
        return std::string();
    if (!needs_delimiting(word))
        return word;
    std::string out(1, st.conn->quote);
    for (const char* p = word; *p; ++p) {
        if (*p == st.conn->quote)
            out += st.conn->quote;
        out += *p;
    }
    return out + st.conn->quote;
}

// The owner comes from the session's arg_owner, not from the table record. It is put in front only
// when it is not empty and differs from connect_b; the comparison is case-sensitive, and with no
// connect_b a given owner is always written. Owner and name are quoted one by one, so the dot
// between them stays outside the quotes.
std::string table_name(DBI_SESSION* s, const State& st, const DBI_TABLE& t)
{
    std::string out;
    const char* owner = s->arg_owner;
    if (owner != nullptr && owner[0] != 0 && (s->connect_b == nullptr || strcmp(owner, s->connect_b) != 0))
        out = quoted_name(st, owner) + ".";
    return out + quoted_name(st, t.name);
}

/* The data source's name of a native type, or "" when it has none. */
std::string type_name(DBI_SESSION* s, State& st, int32_t native)
{
    Statement statement;
    if (!new_statement(s, st, statement))
        return std::string();
    std::string name;
    // Only the first row is read: a data source lists the types matching the asked code with the
    // closest one first, and column 1 holds the name.
    if (succeeded(SQLGetTypeInfo(statement.stmt, static_cast<SQLSMALLINT>(native))) &&
        succeeded(SQLFetch(statement.stmt))) {
        char text[130] = {};
        SQLLEN ind = 0;
        if (succeeded(SQLGetData(statement.stmt, 1, SQL_C_CHAR, text, sizeof text, &ind)) && ind != SQL_NULL_DATA)
            name = text;
    }
    // The handle is freed on this one path whether or not a row was found, so name has to be a
    // copy by now.
    SQLFreeHandle(SQL_HANDLE_STMT, statement.stmt);
    return name;
}

// Adds one statement to syntax_lines, making the list at the first call. List, record and text
// copy come from the session's storage, so callers may pass a temporary string.
void append_line(DBI_SESSION* s, const std::string& text)
{
    if (s->syntax_lines == nullptr)
        s->syntax_lines = shlist_new(s->storage, nullptr);
    auto* line = static_cast<DBI_SYNTAX_LINE*>(qwstg_alc(s->storage, sizeof(DBI_SYNTAX_LINE), nullptr));
    if (s->syntax_lines == nullptr || line == nullptr)
        return;
    line->text = qwstg_strdup(s->storage, text.c_str(), nullptr);
    shlist_insert(s->syntax_lines, line);
}

// Builds the whole CREATE TABLE text in one pass over the column list. A column id without a
// length and a required column name of length 30 give a body like (id integer, name varchar(30)
// NOT NULL), with the type words taken from the data source.
std::string create_table(DBI_SESSION* s, State& st, const DBI_TABLE& t)
{
    std::string out = "CREATE TABLE " + table_name(s, st, t) + " (";
    bool first = true;
    for (shlist_node* n = t.column_list ? t.column_list->first : nullptr; n != nullptr; n = n->next) {
        const auto* c = static_cast<const DBI_COLUMN*>(n->data);
        std::string type = type_name(s, st, c->native_type);
        // A native type the data source has no name for still needs a type word, or the statement
        // would not parse.
        if (type.empty())
            type = "varchar";
        out += (first ? "" : ", ") + quoted_name(st, c->name) + " " + type;
        first = false;
        if (c->has_length) {
            char extra[40];
            // These two types carry digits after the point, so length 10 and scale 2 give (10,2);
            // the other types get the length alone, as in (30).
            const bool scaled = c->type == DBI_TYPE_DECIMAL || c->type == DBI_TYPE_DOUBLE2;
            if (scaled)
                snprintf(extra, sizeof extra, "(%ld,%ld)", static_cast<long>(c->length), static_cast<long>(c->scale));
            else
                snprintf(extra, sizeof extra, "(%ld)", static_cast<long>(c->length));
            out += extra;
        }
        // 21 is the code that catalog() in the driver stores in nulls for a column reported as
        // SQL_NO_NULLS.
        if (c->nulls == 21)
            out += " NOT NULL";
    }
    return out + ")";
}

}  // namespace

// Turns the key record's column positions into names and builds the ALTER TABLE text. With columns
// id, line, qty and key positions 2, 1 the result ends in PRIMARY KEY (line, id): the key's order
// counts, not the table's. Without a table, a key or key columns nothing is produced.
void primary_key_syntax(DBI_SESSION* s, State& st)
{
    auto* t = reinterpret_cast<const DBI_TABLE*>(s->arg_ptr);
    const auto* key = t ? static_cast<const DBI_KEY*>(t->primary_key) : nullptr;
    if (key == nullptr || key->column_count <= 0)
        return;
    std::vector<const char*> names;
    for (shlist_node* n = t->column_list ? t->column_list->first : nullptr; n != nullptr; n = n->next)
        names.push_back(static_cast<const DBI_COLUMN*>(n->data)->name);
    std::string columns;
    // The cap keeps the loop inside the fixed columns array even if column_count claims more.
    const int32_t count = key->column_count < DBI_KEY_MAX_COLUMNS ? key->column_count : DBI_KEY_MAX_COLUMNS;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t position = key->columns[i];
        // Positions count from 1, so 0 is refused as well as one past the last column; the valid
        // ones are shifted down by one to index names.
        if (position < 1 || static_cast<size_t>(position) > names.size() || names[position - 1] == nullptr)
            return;  // a key column the table record does not hold: no statement
        columns += (columns.empty() ? "" : ", ") + quoted_name(st, names[position - 1]);
    }
    const std::string text = "ALTER TABLE " + table_name(s, st, *t) + " ADD " +
                             (key->name[0] ? "CONSTRAINT " + quoted_name(st, key->name) + " " : std::string()) +
                             "PRIMARY KEY (" + columns + ")";
    // With no_log set the statement joins syntax_lines like the other definitions; otherwise the
    // caller gets a pointer to a copy in the session's storage as the answer.
    if (s->no_log) {
        append_line(s, text);
        return;
    }
    s->answer = reinterpret_cast<uintptr_t>(qwstg_strdup(s->storage, text.c_str(), nullptr));
}

// Expects arg_ptr to be a list of table records and works on the first one only. An empty or
// missing list adds no line.
void definition_syntax(DBI_SESSION* s, State& st, long request)
{
    auto* list = reinterpret_cast<shlist*>(s->arg_ptr);
    if (list == nullptr || list->first == nullptr)
        return;
    const auto* t = static_cast<const DBI_TABLE*>(list->first->data);
    switch (request) {
    case DBIREQ_139: append_line(s, create_table(s, st, *t)); return;
    case DBIREQ_148: append_line(s, "DROP TABLE " + table_name(s, st, *t)); return;
    case DBIREQ_140:
        // Adds one statement for each entry of index_list, and each index covers the full
        // column_list of the table record in list order.
        for (shlist_node* n = t->index_list ? t->index_list->first : nullptr; n != nullptr; n = n->next) {
            const char* index = static_cast<const char*>(n->data);  // the key name opens the record
            std::string columns;
            for (shlist_node* c = t->column_list ? t->column_list->first : nullptr; c != nullptr; c = c->next)
                columns += (columns.empty() ? "" : ", ") + quoted_name(st, static_cast<const DBI_COLUMN*>(c->data)->name);
            append_line(s, "CREATE UNIQUE INDEX " + quoted_name(st, index) + " ON " + table_name(s, st, *t) + " (" +
                               columns + ")");
        }
        return;
    }
}

}  // namespace qw::odbc
