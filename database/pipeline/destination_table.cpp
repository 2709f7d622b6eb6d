// The destination table itself: whether it exists, and creating it (replace: dropping it first)
// with its unique key. The driver makes the statements from catalog records the pipeline fills
// (requests 60, 148, 139, 140) and leaves them in syntax_lines; they run in the run's transaction
// when the driver says definitions are transactional (request 132), so a failed create after the
// drop of a replace is rolled back with the drop.
#include <string.h>

#include <string>

#include "database/pipeline/internal.h"

namespace qw::pipeline {

namespace {

long ask(DBI_SESSION* s, int request)
{
    s->request = request;
    s->answer = 0;
    DBI_DatabaseInfo(s);
    const long answer = static_cast<long>(s->answer);
    s->status = 0;
    return answer;
}

DBI_TABLE* new_table_record(DBI_SESSION* s, const DPtable& d)
{
    auto* t = static_cast<DBI_TABLE*>(qwstg_alc(s->storage, sizeof(DBI_TABLE), nullptr));
    if (t == nullptr)
        return nullptr;
    memset(t, 0, sizeof *t);
    if (d.table_name != nullptr)
        strncpy(t->name, d.table_name, sizeof t->name - 1);
    if (d.owner != nullptr)
        t->owner = qwstg_strdup(s->storage, d.owner, nullptr);
    t->column_list = shlist_new(s->storage, nullptr);
    return t;
}

DBI_COLUMN* new_column_record(DBI_SESSION* s, const char* name)
{
    auto* c = static_cast<DBI_COLUMN*>(qwstg_alc(s->storage, sizeof(DBI_COLUMN), nullptr));
    if (c == nullptr)
        return nullptr;
    memset(c, 0, sizeof *c);
    c->name = qwstg_strdup(s->storage, name ? name : "", nullptr);
    return c;
}

void free_table_record(DBI_SESSION* s, DBI_TABLE* t)
{
    if (t == nullptr)
        return;
    for (shlist_node* n = t->column_list ? t->column_list->first : nullptr; n != nullptr; n = n->next) {
        auto* c = static_cast<DBI_COLUMN*>(n->data);
        for (char* text : {c->name, c->text_303, c->text_8, c->text_44, c->text_52, c->format, c->text_80, c->text_84,
                           c->text_271})
            if (text) qwstg_fee(s->storage, text);
        qwstg_fee(s->storage, c);
    }
    if (t->column_list) shlist_delete(t->column_list);
    for (shlist_node* n = t->index_list ? t->index_list->first : nullptr; n != nullptr; n = n->next)
        qwstg_fee(s->storage, n->data);
    if (t->index_list) shlist_delete(t->index_list);
    if (t->primary_key)
        qwstg_fee(s->storage, t->primary_key);
    if (t->owner) qwstg_fee(s->storage, t->owner);
    if (t->text_141) qwstg_fee(s->storage, t->text_141);
    qwstg_fee(s->storage, t);
}

/* A list holding one table record (DP_DestroyCreateBlks frees it). */
shlist* one_table(DBI_SESSION* s, DBI_TABLE* t)
{
    shlist* list = shlist_new(s->storage, nullptr);
    if (list != nullptr && t != nullptr)
        shlist_insert(list, t);
    return list;
}

void destroy_blocks(DBI_SESSION* s, shlist*& list)
{
    if (list == nullptr)
        return;
    for (shlist_node* n = list->first; n != nullptr; n = n->next)
        free_table_record(s, static_cast<DBI_TABLE*>(n->data));
    shlist_delete(list);
    list = nullptr;
}

/* The table record of the create: every destination column with its type. */
shlist* create_blocks(DPinfo* r)
{
    DBI_SESSION* s = r->destination;
    const DPtable& d = *r->destination_table;
    DBI_TABLE* t = new_table_record(s, d);
    if (t == nullptr)
        return nullptr;
    for (int i = 0; i < d.column_count; ++i) {
        const DPcolumn& dc = d.columns[i];
        DBI_COLUMN* c = new_column_record(s, dc.name);
        if (c == nullptr)
            break;
        c->length = dc.length;
        c->native_type = dc.native_type;
        c->type = dc.type;
        c->scale = dc.scale;
        c->nulls = dc.nulls;
        c->has_length = dc.has_length;
        if (dc.default_value != nullptr && dc.default_value[0] != 0)
            c->text_303 = qwstg_strdup(s->storage, dc.default_value, nullptr);
        shlist_insert(t->column_list, c);
    }
    t->value_145 = d.column_count;
    // Each blob's destination column, allowing nulls, after the columns.
    for (shlist_node* n = r->blobs ? r->blobs->first : nullptr; n != nullptr; n = n->next) {
        const auto* b = static_cast<const DPBlob*>(n->data);
        if (!b->created_table || b->destination_column.name == nullptr)
            continue;
        DBI_COLUMN* c = new_column_record(s, b->destination_column.name);
        if (c == nullptr)
            break;
        c->native_type = b->destination_column.native_type;
        c->type = b->destination_column.type;
        c->nulls = DP_NULLS_YES;
        shlist_insert(t->column_list, c);
        ++t->value_145;
    }
    return one_table(s, t);
}

/* A table record whose column list holds the key columns by key position (null without a key
 * name or key columns). */
DBI_TABLE* key_table(DPinfo* r)
{
    DBI_SESSION* s = r->destination;
    const DPtable& d = *r->destination_table;
    if (d.key_name[0] == 0 || d.key_count == 0)
        return nullptr;
    DBI_TABLE* t = new_table_record(s, d);
    if (t == nullptr)
        return nullptr;
    for (int position = 0; position <= d.column_count; ++position)
        for (int i = 0; i < d.column_count; ++i)
            if (d.columns[i].key && d.columns[i].key_position == position)
                if (DBI_COLUMN* c = new_column_record(s, d.columns[i].name))
                    shlist_insert(t->column_list, c);
    return t;
}

/* The primary key: the key table whose record at 349 is the key record (the key name, the key
 * columns 1 to n of the table's column list, the table, the owner). */
DBI_TABLE* primary_key_blocks(DPinfo* r)
{
    DBI_SESSION* s = r->destination;
    const DPtable& d = *r->destination_table;
    DBI_TABLE* t = key_table(r);
    auto* key = t ? static_cast<DBI_KEY*>(qwstg_alc(s->storage, sizeof(DBI_KEY), nullptr)) : nullptr;
    if (key == nullptr)
        return t;
    memset(key, 0, sizeof *key);
    strncpy(key->name, d.key_name, sizeof key->name - 1);
    key->column_count = t->column_list ? static_cast<int32_t>(t->column_list->count) : 0;
    if (key->column_count > DBI_KEY_MAX_COLUMNS)
        key->column_count = DBI_KEY_MAX_COLUMNS;
    for (int32_t i = 0; i < key->column_count; ++i)
        key->columns[i] = i + 1;
    key->table = t;
    if (d.owner != nullptr)
        strncpy(key->owner, d.owner, sizeof key->owner - 1);
    t->primary_key = key;
    return t;
}

/* The unique index: the key table whose index list holds the index record (the key name opens
 * it). */
shlist* index_blocks(DPinfo* r)
{
    DBI_SESSION* s = r->destination;
    const DPtable& d = *r->destination_table;
    DBI_TABLE* t = key_table(r);
    if (t == nullptr)
        return nullptr;
    auto* index = static_cast<DBI_INDEX*>(qwstg_alc(s->storage, sizeof(DBI_INDEX), nullptr));
    if (index != nullptr) {
        memset(index, 0, sizeof *index);
        strncpy(index->name, d.key_name, sizeof index->name - 1);
        index->column_count = d.key_count;
        index->value_261 = 1;
        index->unique = 1;
        if (d.owner != nullptr)
            strncpy(index->owner, d.owner, sizeof index->owner - 1);
        t->index_list = shlist_new(s->storage, nullptr);
        shlist_insert(t->index_list, index);
    }
    return one_table(s, t);
}

/* Has the driver append the statements of a definition request for the list. */
void definition(DPinfo* r, int request, shlist* list)
{
    DBI_SESSION* s = r->destination;
    s->arg_ptr = reinterpret_cast<uintptr_t>(list);
    s->arg_owner = r->destination_table->owner;
    s->arg_int = static_cast<int32_t>(reinterpret_cast<uintptr_t>(r->error_parent));
    s->arg_6 = 60;
    s->no_log = 1;
    s->request = request;
    DBI_DatabaseInfo(s);
    s->no_log = 0;
    s->arg_owner = nullptr;
}

char* copy_text(DBI_SESSION* s, const char* text)
{
    return text ? qwstg_strdup(s->storage, text, nullptr) : nullptr;
}

/* The source statement described with its catalog attributes, and those copied into the create
 * records; false when nothing is to be copied. The column records' words at 48, 56, 60 and 68
 * are their fetch buffers here, not attributes, and stay out of the copy. */
bool describe_source_attributes(DPinfo* r, DBI_TABLE* create)
{
    DBI_SESSION* s = r->source;
    const char* statement = r->source_table ? r->source_table->statement : nullptr;
    if (statement == nullptr)
        return false;
    while (*statement == ' ' || *statement == '\t' || *statement == '\r' || *statement == '\n') ++statement;
    if (_strnicmp(statement, "QWSELECT", 8) != 0 && _strnicmp(statement, "SELECT", 6) != 0)
        return false;
    std::string sql;
    if (!plain_sql(r, s, statement, sql) || !put_default_args(r, s, sql, r->source_table->arguments))
        return false;
    const bool procedure = prepare_source(s, sql.c_str(), 0);
    bool copied = false;
    if (s->status == 0) {
        if (s->columns != nullptr)
            DBI_CleanUpColumnList(s);
        s->describing_proc = 1;
        shlist* columns = nullptr;
        DBI_Describe(s, 0, &columns);
        s->describing_proc = 0;
        if (s->status == 0 && !procedure)
            DBI_DescribeExtra(s, sql.c_str(), &columns);
        columns = s->columns;
        const shlist* targets = create->column_list;
        if (s->status == 0 && columns != nullptr && targets != nullptr && columns->count == targets->count) {
            const auto* first = static_cast<const DBI_COLUMN*>(columns->first->data);
            if (const DBI_TABLE* table = first->table_record) {
                create->data_font = table->data_font;
                create->heading_font = table->heading_font;
                create->label_font = table->label_font;
                create->text_141 = copy_text(r->destination, table->text_141);
            }
            int32_t position = 0;
            for (shlist_node *n = columns->first, *k = targets->first; n && k; n = n->next, k = k->next) {
                const auto* from = static_cast<const DBI_COLUMN*>(n->data);
                auto* to = static_cast<DBI_COLUMN*>(k->data);
                DBI_SESSION* d = r->destination;
                to->text_8 = copy_text(d, from->text_8);
                to->text_44 = copy_text(d, from->text_44);
                to->text_52 = copy_text(d, from->text_52);
                to->format = copy_text(d, from->format);
                to->text_80 = copy_text(d, from->text_80);
                to->text_84 = copy_text(d, from->text_84);
                to->text_271 = copy_text(d, from->text_271);
                to->alignment = from->alignment;
                to->letter_case = from->letter_case;
                to->bitmap = from->bitmap;
                to->display_height = from->display_height;
                to->display_width = from->display_width;
                to->label_position = from->label_position;
                to->heading_position = from->heading_position;
                to->precision = ++position;
            }
            copied = true;
        }
    }
    DBI_Cancel(s);
    if (s->columns != nullptr)
        DBI_CleanUpColumnList(s);
    clear(s);
    return copied;
}

/* The first catalog entry of a name in a hash loaded on demand (null when there is none). */
DBI_CATALOG_ENTRY* catalog_entry(DBI_SESSION* s, shhash* DBI_SESSION::*hash, long (QWAPI* load)(DBI_SESSION*),
                                 const char* name)
{
    if (s->*hash == nullptr && !s->no_catalog) {
        load(s);
        s->status = 0;
    }
    return s->*hash ? static_cast<DBI_CATALOG_ENTRY*>(shhash_search(s->*hash, name)) : nullptr;
}

std::string literal(DBI_SESSION* s, const char* text)
{
    char* doubled = nullptr;
    DBI_DoubleTheQuotes(s, text ? text : "", &doubled);
    std::string out = doubled ? doubled : "";
    if (doubled) qwstg_fee(s->storage, doubled);
    return out;
}

/* The formats, validation rules and edit styles the new columns name that the destination's
 * catalog lacks and the source's has, as statements after the driver's attribute statements. */
void add_catalog_rows(DPinfo* r, DBI_TABLE* create)
{
    DBI_SESSION* src = r->source;
    DBI_SESSION* dst = r->destination;
    std::string owner;
    dst->request = DBIREQ_94;
    dst->answer = 0;
    DBI_DatabaseInfo(dst);
    if (dst->status == 0 && dst->answer != 0 && reinterpret_cast<const char*>(dst->answer)[0] != 0)
        owner = delimited(dst, reinterpret_cast<const char*>(dst->answer)) + ".";
    dst->status = 0;
    std::vector<std::string> handled[3];
    bool added[3] = {};
    auto seen = [&](int kind, const char* name) {
        for (const std::string& h : handled[kind])
            if (h == name) return true;
        handled[kind].push_back(name);
        return false;
    };
    for (shlist_node* n = create->column_list ? create->column_list->first : nullptr; n; n = n->next) {
        const auto* c = static_cast<const DBI_COLUMN*>(n->data);
        if (c->format && c->format[0] && !seen(0, c->format) &&
            !catalog_entry(dst, &DBI_SESSION::format_hash, DBI_FormatHash, c->format))
            if (const DBI_CATALOG_ENTRY* e = catalog_entry(src, &DBI_SESSION::format_hash, DBI_FormatHash, c->format)) {
                DBI_AddSyntaxLine(dst, ("insert into " + owner + "qwcatfmt values('" + literal(dst, e->name) + "', '" +
                                        literal(dst, e->value) + "', " + std::to_string(static_cast<uint32_t>(e->type)) +
                                        ", 0)")
                                           .c_str());
                added[0] = true;
            }
        if (c->text_80 && c->text_80[0] && !seen(1, c->text_80) &&
            !catalog_entry(dst, &DBI_SESSION::valid_hash, DBI_ValidHash, c->text_80))
            if (const DBI_CATALOG_ENTRY* e = catalog_entry(src, &DBI_SESSION::valid_hash, DBI_ValidHash, c->text_80)) {
                DBI_AddSyntaxLine(dst, ("insert into " + owner + "qwcatvld values('" + literal(dst, e->name) + "', '" +
                                        literal(dst, e->value) + "', " + std::to_string(static_cast<uint32_t>(e->type)) +
                                        ", 0, '" + literal(dst, e->option) + "' )")
                                           .c_str());
                added[1] = true;
            }
        if (c->text_271 && c->text_271[0] && !seen(2, c->text_271) &&
            !catalog_entry(dst, &DBI_SESSION::editstyle_hash, DBI_EditStyleHash, c->text_271) &&
            catalog_entry(src, &DBI_SESSION::editstyle_hash, DBI_EditStyleHash, c->text_271)) {
            // Every entry of the style, copied and marked changed, for the driver's statements.
            shlist* entries = shlist_new(dst->storage, nullptr);
            for (auto* e = static_cast<DBI_CATALOG_ENTRY*>(shhash_search(src->editstyle_hash, c->text_271)); e && entries;
                 e = static_cast<DBI_CATALOG_ENTRY*>(shhash_searchNext(src->editstyle_hash))) {
                auto* copy = static_cast<DBI_CATALOG_ENTRY*>(qwstg_alc(dst->storage, sizeof(DBI_CATALOG_ENTRY), nullptr));
                if (copy == nullptr) break;
                memset(copy, 0, sizeof *copy);
                copy->name = copy_text(dst, e->name);
                copy->value = copy_text(dst, e->value);
                copy->type = e->type;
                copy->flags = e->flags;
                copy->option = copy_text(dst, e->option);
                const int32_t changed = 1;
                memcpy(copy->reserved_12, &changed, sizeof changed);
                shlist_insert(entries, copy);
            }
            dst->arg_ptr = reinterpret_cast<uintptr_t>(entries);
            dst->request = DBIREQ_EDIT_UPDATE;
            DBI_DatabaseInfo(dst);
            dst->status = 0;
            dst->arg_ptr = 0;
            for (shlist_node* e = entries ? entries->first : nullptr; e; e = e->next) {
                auto* copy = static_cast<DBI_CATALOG_ENTRY*>(e->data);
                for (char* text : {copy->name, copy->value, copy->option})
                    if (text) qwstg_fee(dst->storage, text);
                qwstg_fee(dst->storage, copy);
            }
            if (entries) shlist_delete(entries);
            added[2] = true;
        }
    }
    // Reloaded on next use.
    if (added[0]) DBI_FreeValidHash(dst, &dst->format_hash);
    if (added[1]) DBI_FreeValidHash(dst, &dst->valid_hash);
    if (added[2]) DBI_FreeValidHash(dst, &dst->editstyle_hash);
}

/* Runs the statement lines; 0 or the first failing status. */
long apply_syntax(DBI_SESSION* s)
{
    for (shlist_node* n = s->syntax_lines ? s->syntax_lines->first : nullptr; n != nullptr; n = n->next) {
        DBI_Step(s, static_cast<DBI_SYNTAX_LINE*>(n->data)->text);
        if (s->status == 100)
            s->status = 0;
        if (s->status != 0)
            return s->status;
    }
    return 0;
}

}  // namespace

bool table_exists(DPinfo* r)
{
    DBI_SESSION* s = r->destination;
    const DPtable& d = *r->destination_table;
    if (d.table_name == nullptr)
        return false;
    s->arg_text = d.table_name;
    s->arg_owner = d.owner;
    s->request = DBIREQ_TABLE_LIST;
    s->answer = 0;
    DBI_DatabaseInfo(s);
    auto* list = reinterpret_cast<shlist*>(s->answer);
    bool found = false;
    for (shlist_node* n = (s->status == 0 && list) ? list->first : nullptr; n != nullptr; n = n->next) {
        auto* t = static_cast<DBI_TABLE*>(n->data);
        // An unquoted name is folded by the databases; a quoted one is compared as written.
        if (d.quoted ? strcmp(t->name, d.table_name) == 0 : _stricmp(t->name, d.table_name) == 0)
            found = true;
    }
    if (list != nullptr) {
        for (shlist_node* n = list->first; n != nullptr; n = n->next) {
            auto* t = static_cast<DBI_TABLE*>(n->data);
            if (t->owner) qwstg_fee(s->storage, t->owner);
            qwstg_fee(s->storage, t);
        }
        shlist_delete(list);
    }
    s->status = 0;
    s->arg_text = nullptr;
    s->arg_owner = nullptr;
    return found;
}

/* Runs the statement lines in the run's transaction rules: inside the transaction when the
 * driver says definitions are (then committed, or rolled back on failure, and a new one begun),
 * otherwise after committing what is open. 0 or the failing status. */
long run_lines(DPinfo* r, bool commit_allowed, bool in_transaction)
{
    DBI_SESSION* s = r->destination;
    long answer = 0;
    if (commit_allowed && !in_transaction) {
        DBI_Commit(s);
        s->status = 0;
    }
    const long status = apply_syntax(s);
    if (status != 0) {
        fail_session(r, s, 'D');
        answer = status;
        if (in_transaction) {
            DBI_RollBack(s);
            DBI_StartTran(s);
            r->status = status;
        }
    } else if (in_transaction) {
        DBI_Commit(s);
        if (s->status != 0) {
            fail_session(r, s, 'D');
            answer = s->status;
        } else {
            DBI_StartTran(s);
            if (s->status != 0) {
                fail_session(r, s, 'D');
                answer = s->status;
            }
        }
    }
    return answer;
}

long create_table(DPinfo* r, bool commit_allowed, bool exists)
{
    DBI_SESSION* s = r->destination;
    DBI_SESSION* cache_owner = s->parent != nullptr ? s->parent : s;
    if (cache_owner->sql_cache != nullptr)
        DBI_SQLCacheFlushEntries(cache_owner, static_cast<DBI_SQLCACHE*>(cache_owner->sql_cache));
    DBI_DeleteSyntaxList(s);
    shlist* blocks = create_blocks(r);
    shlist* index = nullptr;
    long answer = 0;
    if (exists) {
        if (!s->no_catalog)
            definition(r, DBIREQ_60, blocks);
        definition(r, DBIREQ_148, blocks);
    }
    definition(r, DBIREQ_139, blocks);
    // The key: a primary key where the destination can add one to the new table, else a unique
    // index.
    r->key_kind = static_cast<int16_t>(DP_CheckKeytype(s));
    if (r->key_kind == 1) {
        if (DBI_TABLE* key = primary_key_blocks(r)) {
            DBI_CreateNoLogPKeySyntax(s, key, r->destination_table->owner,
                                      static_cast<long>(reinterpret_cast<uintptr_t>(r->error_parent)), 60);
            s->arg_owner = nullptr;
            index = one_table(s, key);
        }
    } else {
        index = index_blocks(r);
        if (index != nullptr)
            definition(r, DBIREQ_140, index);
    }
    if (s->syntax_lines == nullptr || s->syntax_lines->count == 0) {
        fail(r, DP_ERR_NO_CREATE_SYNTAX, 'P', std::string());
        answer = DP_ERR_NO_CREATE_SYNTAX;
    } else {
        const bool in_transaction = commit_allowed && ask(s, DBIREQ_132) != 0;
        answer = run_lines(r, commit_allowed, in_transaction);
        // The extended attributes of the source's columns, in the destination's catalog.
        if (answer == 0 && r->copy_attributes == 1 && !s->no_catalog) {
            DBI_DeleteSyntaxList(s);
            DBI_TABLE* created = static_cast<DBI_TABLE*>(blocks->first->data);
            if (describe_source_attributes(r, created)) {
                s->arg_7 = 0;
                definition(r, DBIREQ_45, blocks);
                add_catalog_rows(r, created);
                if (s->syntax_lines != nullptr && s->syntax_lines->count != 0)
                    answer = run_lines(r, commit_allowed, in_transaction);
            }
        }
        if (commit_allowed && !in_transaction) {
            DBI_StartTran(s);
            if (s->status != 0 && answer == 0) {
                fail_session(r, s, 'D');
                answer = s->status;
            }
        }
    }
    destroy_blocks(s, blocks);
    destroy_blocks(s, index);
    DBI_DeleteSyntaxList(s);
    return answer;
}

}  // namespace qw::pipeline

using namespace qw::pipeline;

long QWAPI DP_TableStatus(DPinfo* r, DBI_SESSION* s, DPtable* t)
{
    if (r == nullptr || s == nullptr || t == nullptr)
        return 0;
    DBI_SESSION* destination = r->destination;
    DPtable* table = r->destination_table;
    r->destination = s;
    r->destination_table = t;
    const bool exists = table_exists(r);
    r->destination = destination;
    r->destination_table = table;
    return exists ? 1 : 0;
}

long QWAPI DP_CheckKeytype(DBI_SESSION* s)
{
    if (s == nullptr)
        return 2;
    if (ask(s, DBIREQ_195) == 0 || ask(s, DBIREQ_269) != 0 || ask(s, DBIREQ_274) != 0)
        return 2;
    return 1;
}
