// Table descriptions for the tools that define pipelines: the source description of a query
// (DP_genSQLData, with the keys of its tables, DP_setKeys) and the description of an existing
// destination table from the catalog (DP_getTblDef, with its unique key, DP_getKeyDef). The run
// of a pipeline does not use them.
#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "database/pipeline/internal.h"

namespace qw::pipeline {

namespace {

constexpr size_t kMaxProcedureName = 127;
constexpr size_t kKeyNameTable = 29;

void clear_args(DBI_SESSION* s)
{
    s->arg_text = nullptr;
    s->arg_owner = nullptr;
}

/* The names of a unique key (each ended by a NUL, the list by an empty name). */
std::vector<std::string> key_names(const char* key)
{
    std::vector<std::string> out;
    for (const char* p = key; p != nullptr && *p != 0; p += strlen(p) + 1)
        out.push_back(p);
    return out;
}

std::vector<std::string> unique_key(DBI_SESSION* s, const char* table, const char* owner)
{
    char* key = nullptr;
    DBI_UniqueKey(s, table, owner, &key);
    s->status = 0;
    std::vector<std::string> out = key_names(key);
    if (key != nullptr)
        qwstg_fee(s->storage, key);
    return out;
}

std::string after_last_dot(const char* name)
{
    const char* dot = name ? strrchr(name, '.') : nullptr;
    return dot ? dot + 1 : (name ? name : "");
}

/* The tables of the statement's FROM clause, in clause order. */
std::vector<DBI_TABLEREF> from_tables(DBI_SESSION* s, const std::string& sql)
{
    std::vector<DBI_TABLEREF> out;
    shlist* tables = nullptr;
    long correlation = 0;
    DBI_ParseFrom(s, sql.c_str(), &tables, &correlation);
    for (shlist_node* n = tables ? tables->first : nullptr; n != nullptr; n = n->next)
        out.push_back(*static_cast<DBI_TABLEREF*>(n->data));
    DBI_FreePrepList(s, &tables);
    s->status = 0;
    return out;
}

/* The keys of the query's tables: the first table whose unique key the query selects whole. */
void set_keys(DPinfo* r, DBI_SESSION* s, DPtable& t, const std::vector<DBI_TABLEREF>& tables)
{
    const bool had_key_name = t.key_name[0] != 0;
    for (const DBI_TABLEREF& table : tables) {
        const std::vector<std::string> key = unique_key(s, table.table, table.owner[0] ? table.owner : nullptr);
        if (key.empty())
            continue;
        std::vector<int> matched;
        for (const std::string& name : key) {
            int found = -1;
            for (int i = 0; i < t.column_count && found < 0; ++i) {
                const DPcolumn& c = t.columns[i];
                if (_stricmp(after_last_dot(c.name).c_str(), name.c_str()) == 0 &&
                    (c.qualifier == nullptr || _stricmp(c.qualifier, table.table) == 0))
                    found = i;
            }
            if (found < 0)
                break;
            matched.push_back(found);
        }
        if (matched.size() != key.size()) {
            for (int i = 0; i < t.column_count; ++i)
                t.columns[i].in_unique_key = 0;
            if (!had_key_name) {
                t.key_count = 0;
                for (int i = 0; i < t.column_count; ++i)
                    t.columns[i].key = t.columns[i].key_position = 0;
            }
            continue;
        }
        for (size_t k = 0; k < matched.size(); ++k) {
            DPcolumn& c = t.columns[matched[k]];
            c.in_unique_key = 1;
            if (c.qualifier == nullptr)
                c.qualifier = dup(r, table.table);
            if (!had_key_name) {
                c.key = 1;
                c.key_position = static_cast<int16_t>(k + 1);
                ++t.key_count;
            }
        }
        if (!had_key_name && t.key_count != 0) {
            std::string name = std::string(table.table).substr(0, kKeyNameTable) + "_x";
            memcpy(t.key_name, name.c_str(), name.size() + 1);
        }
        break;
    }
    r->keys_found = t.key_count != 0 ? 1 : 0;
    clear_args(s);
}

}  // namespace

bool plain_sql(DPinfo* r, DBI_SESSION* s, const char* statement, std::string& out)
{
    while (*statement == ' ' || *statement == '\t' || *statement == '\r' || *statement == '\n') ++statement;
    out = statement;
    if (_strnicmp(statement, "QWSELECT", 8) != 0)
        return true;
    char* sql = nullptr;
    DBI_QWToSQL(statement, r->storage, r->pool, s, &sql);
    char* squished = nullptr;
    if (sql != nullptr && s->status == 0)
        DBI_SquishSyntax(r->storage, r->pool, sql, &squished);
    if (sql) qwstg_fee(r->storage, sql);
    if (squished == nullptr) {
        fail_session(r, s, 'S');
        return false;
    }
    out = squished;
    qwstg_fee(r->storage, squished);
    return true;
}

bool put_default_args(DPinfo* r, DBI_SESSION* s, std::string& sql, DPargList* arguments)
{
    // The grid engine puts default values in for the retrieval arguments, so that the statement
    // can be prepared and described before their values are known. Without the engine only a
    // statement that declares none can be described.
    const DP_HOOKS& hooks = g_hooks.rows();
    const bool engine = hooks.default_args && hooks.default_args_free;
    if (!engine && (arguments == nullptr || arguments->count == 0))
        return true;
    char* defaults = engine ? hooks.default_args(r->storage, sql.c_str(), s, arguments) : nullptr;
    if (defaults == nullptr)
        return false;
    sql = defaults;
    hooks.default_args_free(r->storage, defaults);
    return true;
}

}  // namespace qw::pipeline

using namespace qw::pipeline;

DPtable* QWAPI DP_genSQLData(DPinfo* r, const char* statement, DPargList* arguments)
{
    if (r == nullptr || r->source == nullptr || statement == nullptr)
        return nullptr;
    try {
        DBI_SESSION* s = r->source;
        r->status = 0;
        r->error_side = 0;
        std::string sql;
        if (!plain_sql(r, s, statement, sql))
            return nullptr;
        if (!put_default_args(r, s, sql, arguments)) {
            const std::string text = message(DP_MSG_INVALID_ARGUMENTS);
            std::vector<char> formatted(text.size() + sql.size() + 1);
            snprintf(formatted.data(), formatted.size(), text.c_str(), sql.c_str());
            fail(r, DP_ERR_ARGUMENTS, 'P', formatted.data());
            return nullptr;
        }
        const char* text = sql.c_str();
        const bool procedure = prepare_source(s, text, 0);
        r->source_is_procedure = procedure ? 1 : 0;
        if (s->status != 0) {
            fail_session(r, s, 'S');
            return nullptr;
        }
        if (s->columns != nullptr)
            DBI_CleanUpColumnList(s);
        s->describing_proc = 1;
        shlist* columns = nullptr;
        DBI_Describe(s, 0, &columns);
        s->describing_proc = 0;
        if (s->status != 0) {
            fail_session(r, s, 'S');
            return nullptr;
        }
        if (!procedure) {
            DBI_DescribeExtra(s, text, &columns);
            columns = s->columns;
            clear(s);
        }
        const long count = columns ? columns->count : 0;
        if (count > DP_MAX_COLUMNS) {
            fail_too_many_columns(r, count);
            DBI_Cancel(s);
            DBI_CleanUpColumnList(s);
            return nullptr;
        }
        DPtable* t = new_table(r, count);
        if (t == nullptr)
            return nullptr;
        t->column_count = static_cast<int16_t>(count);
        t->statement = dup(r, statement);
        std::vector<DBI_TABLEREF> tables;
        if (procedure) {
            std::string name;
            if (const char* word = strstr(sql.c_str(), "execute")) {
                word += 7;
                while (*word == ' ') ++word;
                while (*word && *word != ' ' && *word != ';' && name.size() < kMaxProcedureName) name += *word++;
            }
            if (name.empty() || !DP_Parsetname(r, t, s, name.c_str(), quote_of(s))) {
                free_text(r, t->table_name);
                free_text(r, t->owner);
                t->table_name = dup(r, "output");
                t->owner = dup(r, s->connect_b);
            }
        } else {
            tables = from_tables(s, sql);
            std::string joined;
            for (const DBI_TABLEREF& table : tables)
                joined += (joined.empty() ? "" : "/") + std::string(table.table);
            t->table_name = dup(r, joined);
            t->owner = dup(r, tables.empty() ? s->connect_b : tables.back().owner);
        }
        // A name the driver does not take as a column name (an expression) becomes compute_nnnn.
        shlist* types = s->type_list;
        if (types == nullptr) {
            s->request = DBIREQ_252;
            s->answer = 0;
            DBI_DatabaseInfo(s);
            if (s->status == 0)
                s->type_list = types = reinterpret_cast<shlist*>(s->answer);
            s->status = 0;
        }
        int i = 0;
        for (shlist_node* n = columns ? columns->first : nullptr; n != nullptr; n = n->next, ++i) {
            const auto* c = static_cast<const DBI_COLUMN*>(n->data);
            DPcolumn& dc = t->columns[i];
            bool usable = c->name != nullptr && c->name[0] != 0;
            if (usable) {
                s->request = DBIREQ_19;
                s->arg_ptr = reinterpret_cast<uintptr_t>(c->name);
                DBI_DatabaseInfo(s);
                usable = s->status == 0;
                s->status = 0;
            }
            char generated[16];
            snprintf(generated, sizeof generated, "compute_%4.4d", i + 1);
            dc.name = dup(r, usable ? c->name : generated);
            if (c->table[0] != 0)
                dc.qualifier = dup(r, c->table);
            dc.native_type = c->native_type;
            dc.type = c->type;
            dc.scale = c->scale;
            dc.width = c->length;
            dc.length = c->precision > 0 ? c->precision : c->length - 1;
            dc.nulls = c->nulls == DP_NULLS_NO ? DP_NULLS_NO : DP_NULLS_YES;
            dc.bind_type = bind_type_of(dc.type);
            DP_MatchQWtype(r->storage, r->pool, types, &dc, dc.type, 1);
        }
        DBI_Cancel(s);
        DBI_CleanUpColumnList(s);
        clear(s);
        if (procedure)
            r->keys_found = 0;
        else
            set_keys(r, s, *t, tables);
        return t;
    } catch (...) {
        r->status = DP_ERR_SYNTAX;
        return nullptr;
    }
}

long QWAPI DP_setKeys(DPinfo* r, const char* statement, DPtable* t)
{
    if (r == nullptr || r->source == nullptr || statement == nullptr || t == nullptr)
        return -1;
    std::string sql;
    if (!plain_sql(r, r->source, statement, sql))
        return -1;
    set_keys(r, r->source, *t, from_tables(r->source, sql));
    return 0;
}

long QWAPI DP_getKeyDef(DPinfo* r, DBI_SESSION* s, DPtable* t, DPtable* source)
{
    if (r == nullptr || s == nullptr || t == nullptr)
        return 0;
    const std::vector<std::string> key = unique_key(s, t->table_name, t->owner);
    const int limit = source != nullptr ? std::min<int>(t->column_count, source->column_count) : t->column_count;
    auto clear_keys = [&] {
        for (int i = 0; i < t->column_count; ++i)
            t->columns[i].key = t->columns[i].key_position = 0;
        t->key_count = 0;
        t->key_name[0] = 0;
    };
    clear_keys();
    if (!key.empty() && t->table_name != nullptr) {
        const std::string name = std::string(t->table_name).substr(0, kKeyNameTable);
        memcpy(t->key_name, name.c_str(), name.size() + 1);
        for (const std::string& k : key) {
            int found = -1;
            for (int i = 0; i < limit && found < 0; ++i)
                if (t->columns[i].name != nullptr && _stricmp(t->columns[i].name, k.c_str()) == 0)
                    found = i;
            if (found < 0) {
                clear_keys();
                break;
            }
            t->columns[found].key = 1;
            t->columns[found].key_position = static_cast<int16_t>(++t->key_count);
        }
    }
    clear_args(s);
    return 0;
}

DPtable* QWAPI DP_getTblDef(DPinfo* r, const char* table_name)
{
    if (r == nullptr || r->destination == nullptr)
        return nullptr;
    try {
        DBI_SESSION* s = r->destination;
        r->status = 0;
        DPtable names{};
        if (table_name != nullptr && table_name[0] != 0) {
            while (*table_name == ' ') ++table_name;
            DPtable* holder = new_table(r, 0);
            DP_Parsetname(r, holder, s, table_name, quote_of(s));
            names = *holder;
            qwstg_fee(r->storage, holder);
        }
        // The table list, then the columns of the table found.
        shlist* columns = nullptr;
        bool found = false;
        if (names.table_name != nullptr) {
            DPtable* saved = r->destination_table;
            r->destination_table = &names;
            found = table_exists(r);
            r->destination_table = saved;
        }
        if (found) {
            DBI_TABLE record{};
            strncpy(record.name, names.table_name, sizeof record.name - 1);
            s->arg_int = 1;
            s->arg_ptr = reinterpret_cast<uintptr_t>(&record);
            s->arg_text = names.table_name;
            s->arg_owner = names.owner;
            s->request = DBIREQ_TABLE_COLUMNS;
            s->answer = 0;
            DBI_DatabaseInfo(s);
            columns = s->status == 0 ? reinterpret_cast<shlist*>(s->answer) : nullptr;
            if (columns == nullptr)
                columns = record.column_list;
            s->status = 0;
            clear_args(s);
        }
        const long count = columns ? columns->count : 0;
        DPtable* t = new_table(r, count > DP_MAX_COLUMNS ? 0 : count);
        if (t == nullptr)
            return nullptr;
        t->quoted = names.quoted;
        t->written_name = names.written_name;
        t->table_name = names.table_name;
        t->owner = names.owner;
        t->database = names.database;
        if (count > DP_MAX_COLUMNS) {
            fail_too_many_columns(r, count);
        } else {
            shlist* types = s->type_list;
            t->column_count = static_cast<int16_t>(count);
            int i = 0;
            for (shlist_node* n = columns ? columns->first : nullptr; n != nullptr; n = n->next, ++i) {
                const auto* c = static_cast<const DBI_COLUMN*>(n->data);
                DPcolumn& dc = t->columns[i];
                dc.name = dup(r, c->name);
                dc.native_type = c->native_type;
                dc.type = c->type;
                dc.scale = c->scale;
                dc.length = c->precision > 0 ? c->precision : c->length;
                dc.width = dc.length;
                dc.nulls = c->nulls == DP_NULLS_NO ? DP_NULLS_NO : DP_NULLS_YES;
                dc.initial_value = DP_SetDefaultText(r, dc.type);
                if (c->text_303 != nullptr && c->text_303[0] != 0)
                    dc.default_value = dup(r, c->text_303);
                dc.bind_type = bind_type_of(dc.type);
                DP_MatchQWtype(r->storage, r->pool, types, &dc, dc.type, 0);
                if (dc.type == 1 || dc.type == 2 || dc.type == 14)
                    dc.width = dc.length + 1;
                const DPtable* src = r->source_table;
                if (dc.nulls == DP_NULLS_NO)
                    dc.default_bind = DP_SetDefaultBind(
                        r, (src != nullptr && i < src->column_count) ? src->columns[i].bind_type : dc.bind_type,
                        dc.initial_value);
            }
            DP_getKeyDef(r, s, t, r->source_table);
        }
        for (shlist_node* n = columns ? columns->first : nullptr; n != nullptr; n = n->next) {
            auto* c = static_cast<DBI_COLUMN*>(n->data);
            if (c->name) qwstg_fee(s->storage, c->name);
            qwstg_fee(s->storage, c);
        }
        if (columns != nullptr)
            shlist_delete(columns);
        return t;
    } catch (...) {
        r->status = DP_ERR_SYNTAX;
        return nullptr;
    }
}
