// The pipeline record and its lifecycle: create, cancel, close and the destroy functions; the
// keyword tables of the syntax; allocation in the record's storage; the texts and failures.
#include <stdio.h>
#include <string.h>

#include <vector>

#include "database/pipeline/internal.h"
#include "objects/objects.h"

namespace qw::pipeline {

// Builds and tears down the pipeline record and what it owns, and supplies the keyword lookups,
// text helpers and failure reporting used by the parser and the repair. DP_RTCreatePipe takes the
// storage from the session and opens a pool in it; dup, alloc_zero and new_table then draw on that
// pair through the record. Teardown runs from DP_RTClosePipe through DP_DestroyDPinfo to the
// table, blob and bind buffer functions, and the pool goes after them because they still read
// memory taken from it. Failures are left in the record's status, error_side and error_text.
qw::foundation::HookTable<DP_HOOKS> g_hooks;

// Both lookups stop at the first match, so the order counts. "int" stands twice: the keyword reads
// as 6, while codes 6 and 11 both write back as "int".
const TypeKeyword kTypeKeywords[18] = {
    {"char", 1},    {"varchar", 2},  {"double", 3},     {"decimal", 4}, {"int", 6},    {"long", 5},
    {"datetime", 9}, {"date", 7},    {"time", 8},       {"uint", 19},   {"ulong", 20}, {"real", 21},
    {"blob", 15},   {"string", 14},  {"int", 11},       {"timestamp", 18}, {"money", 17}, {"bit", 16},
};

// The position is the option's value: the parser stores the index of the keyword it matched, so
// "refresh" gives 2 and reordering the list would change what a text means.
const char* const kOptionKeywords[5] = {"create", "replace", "refresh", "append", "update"};

namespace {

struct ArgumentKeyword {
    const char* keyword;
    int type;
};
const ArgumentKeyword kArgumentKeywords[] = {
    {"Number", 1}, {"Number array", 2}, {"String", 3}, {"String array", 4}, {"Datetime", 5},
    {"Datatime array", 6}, {"Date", 7}, {"Date array", 8}, {"Time", 9}, {"Time array", 10},
};

}  // namespace

// Ignores case. No entry has code 0, so 0 can stand for an unknown keyword, and the parser refuses
// the type on it.
int32_t type_of_keyword(const char* keyword)
{
    for (const TypeKeyword& k : kTypeKeywords)
        if (_stricmp(k.keyword, keyword) == 0)
            return k.code;
    return 0;
}

// Answers a pointer into the static table, not to be freed, or null for a code without a keyword,
// such as the bind code 22.
const char* keyword_of_type(int32_t code)
{
    for (const TypeKeyword& k : kTypeKeywords)
        if (k.code == code)
            return k.keyword;
    return nullptr;
}

// Folds column types that share one bound form into one code: 1, 2 and 14 bind as 1, while 5, 6
// and 11 bind as 22.
int32_t bind_type_of(int32_t type)
{
    switch (type) {
    case 1: case 2: case 14: return 1;
    case 3: case 16: return 3;
    case 4: case 17: return 4;
    case 5: case 6: case 11: case 22: return 22;
    case 19: case 20: return 20;
    default: return type;  // 7, 8, 9, 18, 21 and blobs keep their code
    }
}

// The whole text must match, apart from case, so " Number" with a leading blank gives 0, which the
// parser treats as a syntax failure.
int argument_type_of(const char* keyword)
{
    for (const ArgumentKeyword& k : kArgumentKeywords)
        if (_stricmp(k.keyword, keyword) == 0)
            return k.type;
    return 0;
}

const char* argument_keyword(int type)
{
    for (const ArgumentKeyword& k : kArgumentKeywords)
        if (k.type == type)
            return k.keyword;
    return nullptr;
}

// A null text gives a null copy, so optional texts can be passed straight through.
char* dup(DPinfo* r, const char* text)
{
    return text ? qwstg_strdup(r->storage, text, r->pool) : nullptr;
}

char* dup(DPinfo* r, const std::string& text)
{
    return qwstg_strdup(r->storage, text.c_str(), r->pool);
}

// Nulls the caller's field through the reference, so a second call on it does nothing; the destroy
// functions and the parser's replacement of repeated attributes rely on this.
void free_text(DPinfo* r, char*& text)
{
    if (text != nullptr)
        qwstg_fee(r->storage, text);
    text = nullptr;
}

// The zero fill lets a half-built table or blob be destroyed, because a pointer not yet set reads
// as null. A failed allocation answers null, which the caller must test.
void* alloc_zero(DPinfo* r, size_t size)
{
    void* p = qwstg_alc(r->storage, size, r->pool);
    if (p != nullptr)
        memset(p, 0, size);
    return p;
}

// Allocates one column more than asked: a count of 3 gives four zeroed elements. The destroy loops
// run up to and including column_count and need that extra one. The caller sets column_count.
DPtable* new_table(DPinfo* r, long count)
{
    const size_t size = offsetof(DPtable, columns) + sizeof(DPcolumn) * static_cast<size_t>(count + 1);
    return static_cast<DPtable*>(alloc_zero(r, size));
}

void free_column_texts(DPinfo* r, DPcolumn& c)
{
    free_text(r, c.column_name);
    free_text(r, c.name);
    free_text(r, c.qualifier);
    free_text(r, c.db_type);
    free_text(r, c.initial_value);
    free_text(r, c.default_value);
}

// A string resource of the module wins; the built-in table serves when there is none, and an id
// found in neither gives an empty text.
std::string message(long id)
{
    char buffer[256] = {};
    if (LoadStringA(os_get_instance(), static_cast<UINT>(id), buffer, sizeof buffer) > 0)
        return buffer;
#define QW_DP_MESSAGE_ROW(number, text) \
    if (id == number)                   \
        return text;
    DP_MESSAGE_TABLE(QW_DP_MESSAGE_ROW)
#undef QW_DP_MESSAGE_ROW
    return std::string();
}

void fail(DPinfo* r, long status, char side, const std::string& text)
{
    r->status = status;
    r->error_side = side;
    // The new text is a std::string of its own, so releasing the old error_text first cannot take
    // the new one with it.
    free_text(r, r->error_text);
    r->error_text = dup(r, text);
}

void fail_session(DPinfo* r, DBI_SESSION* s, char side)
{
    fail(r, s->status, side, s->message);
}

void fail_cannot_open(DPinfo* r)
{
    const std::string text = message(DP_MSG_CANNOT_OPEN);
    const char* name = r->pipeline_name ? r->pipeline_name : "";
    // The message is the format and the name its argument, so the buffer has room for both and the
    // terminator.
    std::vector<char> formatted(text.size() + strlen(name) + 1);
    snprintf(formatted.data(), formatted.size(), text.c_str(), name);
    fail(r, DP_ERR_SYNTAX, 'P', formatted.data());
}

void fail_too_many_columns(DPinfo* r, long count)
{
    char formatted[160];
    snprintf(formatted, sizeof formatted, message(DP_MSG_TOO_MANY_COLUMNS).c_str(), static_cast<int>(count),
             DP_MAX_COLUMNS);
    fail(r, DP_ERR_TOO_MANY_COLUMNS, 'P', formatted);
}

namespace {

void destroy_table(DPinfo* r, DPtable*& table)
{
    if (table != nullptr)
        DP_DestroyDPtable(r, table);
    table = nullptr;
}

}  // namespace

}  // namespace qw::pipeline

using namespace qw::pipeline;

void dp_install_hooks(const DP_HOOKS& hooks)
{
    g_hooks.install(hooks);
}

DP_HOOKS dp_exchange_hooks(const DP_HOOKS& hooks)
{
    return g_hooks.exchange(hooks);
}

DPinfo* QWAPI DP_RTCreatePipe(void* session, DP_CALLBACK callback)
{
    try {
        if (session == nullptr)
            return nullptr;
        qwstg_context* storage = static_cast<OB_THIS_HEAD*>(session)->storage;
        // Allocated without a pool, since the record's own pool does not exist yet.
        auto* r = static_cast<DPinfo*>(qwstg_alc(storage, sizeof(DPinfo), nullptr));
        if (r == nullptr)
            return nullptr;
        memset(r, 0, sizeof *r);
        // alloc_zero reads storage and pool from the record, so both must be set before the status
        // record is allocated.
        r->storage = storage;
        r->session = session;
        r->pool = qwstg_new_pool(storage);
        r->status_record = static_cast<DPstatus*>(alloc_zero(r, sizeof(DPstatus)));
        if (r->pool == nullptr || r->status_record == nullptr) {
            if (r->pool) qwstg_free_pool(storage, r->pool);
            qwstg_fee(storage, r);
            return nullptr;
        }
        r->status_record->callback = callback;
        r->commit = r->parsed_commit = 100;
        r->errors = r->parsed_errors = 100;
        return r;
    } catch (...) {
        return nullptr;
    }
}

// Only lowers the flag. The repair loop tests running on each pass and ends by itself, so the work
// may go on for a moment after this returns.
long QWAPI DP_RTCancelPipe(DPinfo* record)
{
    if (record != nullptr)
        record->running = 0;
    return 0;
}

long QWAPI DP_RTClosePipe(DPinfo* r)
{
    if (r == nullptr)
        return -1;
    try {
        // A running pipe is left untouched: the caller has to cancel it, let it end and close
        // again.
        if (r->running == 1) {
            r->status_record->result = DP_ERR_CLOSE_RUNNING;
            return DP_ERR_CLOSE_RUNNING;
        }
        DPstatus* st = r->status_record;
        st->kind = DP_NOTIFY_CLOSE;
        // The callback runs while the record is still whole, before anything is released.
        if (st->callback != nullptr)
            st->callback(st, r->caller);
        r->caller = nullptr;
        close_error_grid(r);
        // The sessions belong to the caller's transaction objects: nothing is disconnected.
        r->source = nullptr;
        // Must be cleared before DP_DestroyDPinfo, which disconnects a destination it still finds.
        r->destination = nullptr;
        DP_DestroyDPinfo(r);
        // Frees what is left in the pool, the status record among it, so the fields that pointed
        // there are nulled next. The record itself is outside the pool and stays allocated.
        qwstg_free_pool(r->storage, r->pool);
        r->pool = nullptr;
        r->status_record = nullptr;
        r->error_text = nullptr;
        r->repair_buffer = nullptr;
        r->argument_values = nullptr;
        return 0;
    } catch (...) {
        return -1;
    }
}

long QWAPI DP_DestroyDPinfo(DPinfo* r)
{
    if (r == nullptr)
        return -1;
    DP_DestroyDPBlobList(r, r->blobs);
    r->blobs = nullptr;
    destroy_table(r, r->source_table);
    destroy_table(r, r->destination_table);
    destroy_table(r, r->spare_table1);
    destroy_table(r, r->spare_table2);
    destroy_table(r, r->existing_destination);
    free_text(r, r->pipeline_name);
    free_text(r, r->spare_text1);
    free_text(r, r->spare_text2);
    free_text(r, r->source_connect);
    free_text(r, r->destination_connect);
    // DP_RTClosePipe has already cleared this; a direct call with a destination still set ends
    // that session.
    if (r->destination != nullptr) {
        DBI_Disconnect(r->destination);
        r->destination = nullptr;
    }
    return 0;
}

long QWAPI DP_DestroyDPtable(DPinfo* r, DPtable* t)
{
    if (r == nullptr || t == nullptr)
        return -1;
    // Comes first because it finds the buffers through the table's columns and stride, which go
    // away with the table.
    DP_DestroyBindBuffer(r, t);
    for (int i = 0; i <= t->column_count; ++i)
        free_column_texts(r, t->columns[i]);
    free_text(r, t->table_name);
    free_text(r, t->written_name);
    free_text(r, t->owner);
    free_text(r, t->database);
    free_text(r, t->statement);
    free_text(r, t->statement_buffer);
    free_text(r, t->insert_text);
    free_text(r, t->update_text);
    free_text(r, t->spare_text);
    if (t->arguments != nullptr)
        qwstg_fee(r->storage, t->arguments);
    qwstg_fee(r->storage, t);
    return 0;
}

long QWAPI DP_DestroyDPBlob(DPinfo* r, DPBlob* b)
{
    if (r == nullptr || b == nullptr)
        return -1;
    free_text(r, b->source_table);
    free_text(r, b->written_source_table);
    free_text(r, b->owner);
    free_text(r, b->key_list);
    free_text(r, b->select_prefix);
    free_text(r, b->spare_text);
    // Both columns are embedded in the blob, so only their texts are released one by one.
    free_column_texts(r, b->source_column);
    free_column_texts(r, b->destination_column);
    if (b->value != nullptr)
        qwstg_fee(r->storage, b->value);
    qwstg_fee(r->storage, b);
    return 0;
}

long QWAPI DP_DestroyDPBlobList(DPinfo* r, shlist* list)
{
    if (r == nullptr || list == nullptr)
        return -1;
    for (shlist_node* n = list->first; n != nullptr; n = n->next)
        DP_DestroyDPBlob(r, static_cast<DPBlob*>(n->data));
    shlist_delete(list);
    return 0;
}

long QWAPI DP_DestroyBindBuffer(DPinfo* r, DPtable* t)
{
    if (r == nullptr || t == nullptr)
        return -1;
    for (int i = 0; i <= t->column_count; ++i) {
        DPcolumn& c = t->columns[i];
        if (c.bind_array != nullptr) {
            if (c.indirect) {
                // Each element holds the indicator, a pointer to its own text and its capacity.
                const long rows = t->rows_per_block > 0 ? t->rows_per_block + 1 : 1;
                // A block of 100 rows has 101 elements; the repair buffer, with rows_per_block 0,
                // has one.
                for (long row = 0; row < rows; ++row) {
                    char* element = static_cast<char*>(c.bind_array) + row * c.stride;
                    char* text = nullptr;
                    // The pointer follows the 4-byte indicator and may be unaligned, hence the
                    // copy.
                    memcpy(&text, element + 4, sizeof text);
                    if (text != nullptr)
                        qwstg_fee(r->storage, text);
                }
            }
            qwstg_fee(r->storage, c.bind_array);
            c.bind_array = nullptr;
        }
        if (c.default_bind != nullptr) {
            qwstg_fee(r->storage, c.default_bind);
            c.default_bind = nullptr;
        }
    }
    return 0;
}

long QWAPI DP_DestroyColumnList(DPinfo* r, DBI_SESSION* s)
{
    if (r == nullptr || s == nullptr)
        return -1;
    // The transfer reads the values from the buffers the driver attached at describe (in the
    // form it asked for), so the column list is all there is to release.
    DBI_CleanUpColumnList(s);
    return 0;
}
