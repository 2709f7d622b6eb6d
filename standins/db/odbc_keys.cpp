// The key requests of our ODBC driver: a table's indexes (request 10, SQLStatistics) and their key
// columns (11), its primary key (199, SQLPrimaryKeys) and its foreign keys (200, SQLForeignKeys),
// as the index entries, key records and foreign-key entries of the driver protocol. Key columns
// are named by their positions in the table record's column list; a table record without one
// counts the table's columns in the data source's order.
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "standins/db/odbc_driver.h"

namespace qw::odbc {

namespace {

// One row value of a catalog result as text ("" for null).
std::string text_at(SQLHSTMT stmt, SQLUSMALLINT number)
{
    char text[256] = {};
    SQLLEN ind = 0;
    if (!succeeded(SQLGetData(stmt, number, SQL_C_CHAR, text, sizeof text, &ind)) || ind == SQL_NULL_DATA)
        return std::string();
    return text;
}

long long_at(SQLHSTMT stmt, SQLUSMALLINT number, long null_value)
{
    SQLINTEGER value = 0;
    SQLLEN ind = 0;
    if (!succeeded(SQLGetData(stmt, number, SQL_C_SLONG, &value, 0, &ind)) || ind == SQL_NULL_DATA)
        return null_value;
    return value;
}

SQLCHAR* sql_text(const char* text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text ? text : "")); }

template <size_t N>
void copy_name(char (&to)[N], const std::string& from)
{
    memset(to, 0, N);
    memcpy(to, from.data(), std::min(from.size(), N - 1));
}

// Runs one catalog call on a statement of its own and hands each row to `row`; a failure is the
// driver's error.
template <class Call, class Row>
bool each_row(DBI_SESSION* s, State& st, Call call, Row row)
{
    Statement statement;
    if (!new_statement(s, st, statement))
        return false;
    const bool ran = succeeded(call(statement.stmt));
    if (!ran)
        fail_odbc(s, SQL_HANDLE_STMT, statement.stmt);
    else
        while (succeeded(SQLFetch(statement.stmt)))
            row(statement.stmt);
    SQLFreeHandle(SQL_HANDLE_STMT, statement.stmt);
    return ran;
}

// The column names of a table in the data source's order.
std::vector<std::string> source_columns(DBI_SESSION* s, State& st, const char* table)
{
    std::vector<std::string> names;
    each_row(
        s, st,
        [&](SQLHSTMT stmt) {
            return SQLColumns(stmt, nullptr, 0, nullptr, 0, sql_text(table), SQL_NTS, nullptr, 0);
        },
        [&](SQLHSTMT stmt) { names.push_back(text_at(stmt, 4)); });
    return names;
}

// The names the key columns are counted among: the table record's column list, else the table's
// columns in the data source.
std::vector<std::string> column_names(DBI_SESSION* s, State& st, const DBI_TABLE& t)
{
    if (t.column_list == nullptr || t.column_list->first == nullptr)
        return source_columns(s, st, t.name);
    std::vector<std::string> names;
    for (shlist_node* n = t.column_list->first; n != nullptr; n = n->next)
        names.emplace_back(
            static_cast<const DBI_COLUMN*>(n->data)->name ? static_cast<const DBI_COLUMN*>(n->data)->name : "");
    return names;
}

// The 1-based position of a column among the names (case ignored), 0 when it is not there.
int32_t position_of(const std::vector<std::string>& names, const std::string& column)
{
    for (size_t i = 0; i < names.size(); ++i)
        if (_stricmp(names[i].c_str(), column.c_str()) == 0)
            return static_cast<int32_t>(i + 1);
    return 0;
}

// Key columns in key order into a record's count and positions (at most 32 are kept).
void put_columns(const std::vector<std::string>& names, const std::vector<std::string>& key, int32_t& count,
                 int32_t (&columns)[DBI_KEY_MAX_COLUMNS])
{
    count = static_cast<int32_t>(std::min<size_t>(key.size(), DBI_KEY_MAX_COLUMNS));
    for (int32_t i = 0; i < count; ++i)
        columns[i] = position_of(names, key[static_cast<size_t>(i)]);
}

struct KeyColumns {
    std::string name;  // the key's name ("" when the source gives none)
    std::vector<std::string> columns;
};

// The primary key: its name and its columns in key order (no columns: the table has none).
KeyColumns primary_key_of(DBI_SESSION* s, State& st, const char* table)
{
    std::vector<std::pair<long, std::string>> seq;
    KeyColumns key;
    each_row(
        s, st,
        [&](SQLHSTMT stmt) { return SQLPrimaryKeys(stmt, nullptr, 0, nullptr, 0, sql_text(table), SQL_NTS); },
        [&](SQLHSTMT stmt) {
            seq.emplace_back(long_at(stmt, 5, 0), text_at(stmt, 4));
            key.name = text_at(stmt, 6);
        });
    std::stable_sort(seq.begin(), seq.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [position, column] : seq)
        key.columns.push_back(column);
    return key;
}

// The indexes of a table with their columns in key order, and whether each is unique.
struct IndexColumns {
    std::string name;
    bool unique = false;
    std::vector<std::pair<long, std::string>> columns;  // ordinal in the index, column name
};

std::vector<IndexColumns> indexes_of(DBI_SESSION* s, State& st, const char* table)
{
    std::vector<IndexColumns> indexes;
    each_row(
        s, st,
        [&](SQLHSTMT stmt) {
            return SQLStatistics(stmt, nullptr, 0, nullptr, 0, sql_text(table), SQL_NTS, SQL_INDEX_ALL, SQL_QUICK);
        },
        [&](SQLHSTMT stmt) {
            if (long_at(stmt, 7, SQL_TABLE_STAT) == SQL_TABLE_STAT)
                return;  // the table's own statistics row
            const std::string name = text_at(stmt, 6), column = text_at(stmt, 9);
            if (name.empty())
                return;
            auto it = std::find_if(indexes.begin(), indexes.end(),
                                   [&](const IndexColumns& i) { return i.name == name; });
            if (it == indexes.end()) {
                indexes.push_back({name, long_at(stmt, 4, 1) == SQL_FALSE, {}});
                it = indexes.end() - 1;
            }
            it->columns.emplace_back(long_at(stmt, 8, static_cast<long>(it->columns.size() + 1)), column);
        });
    for (IndexColumns& i : indexes)
        std::stable_sort(i.columns.begin(), i.columns.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    return indexes;
}

std::vector<std::string> names_of(const IndexColumns& index)
{
    std::vector<std::string> names;
    for (const auto& [ordinal, column] : index.columns)
        names.push_back(column);
    return names;
}

// Whether two keys have the same columns in any order: a source may report the primary key's
// columns in table order (SQLite's driver does) while its index has them in key order.
bool same_columns(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    if (a.size() != b.size())
        return false;
    for (const std::string& column : a)
        if (position_of(b, column) == 0)
            return false;
    return true;
}

// The primary key's index: the one of its name, else a unique one over its columns.
bool is_primary(const IndexColumns& index, const KeyColumns& key)
{
    if (key.columns.empty())
        return false;
    if (!key.name.empty() && index.name == key.name)
        return true;
    return index.unique && same_columns(names_of(index), key.columns);
}

DBI_TABLE* table_of(DBI_SESSION* s) { return reinterpret_cast<DBI_TABLE*>(s->arg_ptr); }

template <class T>
T* new_record(DBI_SESSION* s)
{
    auto* r = static_cast<T*>(qwstg_alc(s->storage, sizeof(T), nullptr));
    if (r != nullptr)
        memset(r, 0, sizeof *r);
    return r;
}

const char* owner_of(const DBI_TABLE& t) { return t.owner ? t.owner : ""; }

}  // namespace

void table_indexes(DBI_SESSION* s, State& st)
{
    DBI_TABLE* t = table_of(s);
    s->arg_6 = 0;
    if (t == nullptr)
        return;
    const KeyColumns key = primary_key_of(s, st, t->name);
    if (s->status != 0)
        return;
    const std::vector<IndexColumns> indexes = indexes_of(s, st, t->name);
    if (s->status != 0)
        return;
    shlist* list = shlist_new(s->storage, nullptr);
    for (const IndexColumns& i : indexes) {
        auto* index = new_record<DBI_INDEX>(s);
        if (list == nullptr || index == nullptr)
            break;
        copy_name(index->name, i.name);
        index->value_261 = 1;
        index->unique = i.unique ? 1 : 0;
        index->table = t;
        copy_name(index->owner, owner_of(*t));
        index->primary = is_primary(i, key) ? 'Y' : 'N';
        if (index->primary == 'Y')
            s->arg_6 = 1;
        shlist_insert(list, index);
    }
    s->answer = reinterpret_cast<uintptr_t>(list);
}

void index_columns(DBI_SESSION* s, State& st)
{
    auto* t = reinterpret_cast<DBI_TABLE*>(s->arg_text);
    auto* index = reinterpret_cast<DBI_INDEX*>(s->arg_ptr);
    if (t == nullptr || index == nullptr)
        return;
    const std::vector<IndexColumns> indexes = indexes_of(s, st, t->name);
    if (s->status != 0)
        return;
    const auto it = std::find_if(indexes.begin(), indexes.end(),
                                 [&](const IndexColumns& i) { return i.name == index->name; });
    if (it == indexes.end())
        return;  // gone since the list was made: no key columns
    put_columns(column_names(s, st, *t), names_of(*it), index->column_count, index->columns);
}

void primary_key(DBI_SESSION* s, State& st)
{
    DBI_TABLE* t = table_of(s);
    if (t == nullptr)
        return;
    KeyColumns key = primary_key_of(s, st, t->name);
    if (s->status != 0 || key.columns.empty())
        return;
    // The key's own index has its columns in key order.
    for (const IndexColumns& i : indexes_of(s, st, t->name))
        if (is_primary(i, key)) {
            key.columns = names_of(i);
            break;
        }
    s->status = 0;
    auto* record = new_record<DBI_KEY>(s);
    if (record == nullptr)
        return;
    copy_name(record->name, key.name);
    put_columns(column_names(s, st, *t), key.columns, record->column_count, record->columns);
    record->table = t;
    copy_name(record->owner, owner_of(*t));
    s->answer = reinterpret_cast<uintptr_t>(record);
}

void foreign_keys(DBI_SESSION* s, State& st)
{
    DBI_TABLE* t = table_of(s);
    if (t == nullptr)
        return;
    // One key per name; a source that names none starts each key at its first column.
    struct Found {
        std::string name, table, owner, referenced_key;
        std::vector<std::pair<long, std::string>> columns, referenced;
    };
    std::vector<Found> found;
    const bool ran = each_row(
        s, st,
        [&](SQLHSTMT stmt) {
            return SQLForeignKeys(stmt, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0,
                                  sql_text(t->name), SQL_NTS);
        },
        [&](SQLHSTMT stmt) {
            const std::string name = text_at(stmt, 12), table = text_at(stmt, 3);
            const long seq = long_at(stmt, 9, 1);
            if (found.empty() || (name.empty() ? seq <= 1 : found.back().name != name) ||
                found.back().table != table)
                found.push_back({name, table, text_at(stmt, 2), text_at(stmt, 13), {}, {}});
            found.back().columns.emplace_back(seq, text_at(stmt, 8));
            found.back().referenced.emplace_back(seq, text_at(stmt, 4));
        });
    if (!ran)
        return;
    const std::vector<std::string> names = column_names(s, st, *t);
    shlist* list = shlist_new(s->storage, nullptr);
    for (Found& f : found) {
        auto* record = new_record<DBI_FOREIGN_KEY>(s);
        if (list == nullptr || record == nullptr)
            break;
        auto by_seq = [](const auto& a, const auto& b) { return a.first < b.first; };
        std::stable_sort(f.columns.begin(), f.columns.end(), by_seq);
        std::stable_sort(f.referenced.begin(), f.referenced.end(), by_seq);
        std::vector<std::string> local, remote;
        for (const auto& c : f.columns)
            local.push_back(c.second);
        for (const auto& c : f.referenced)
            remote.push_back(c.second);
        copy_name(record->key.name, f.name);
        put_columns(names, local, record->key.column_count, record->key.columns);
        record->key.table = t;
        copy_name(record->key.owner, owner_of(*t));
        copy_name(record->referenced_table, f.table);
        copy_name(record->referenced_owner, f.owner);
        copy_name(record->referenced_key, f.referenced_key);
        int32_t count = 0;
        put_columns(source_columns(s, st, f.table.c_str()), remote, count, record->referenced_columns);
        shlist_insert(list, record);
    }
    s->answer = reinterpret_cast<uintptr_t>(list);
}

}  // namespace qw::odbc
