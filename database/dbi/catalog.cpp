/* Catalog extras of a session: the three catalog hashes (validation rules, display formats and
 * edit styles) and the edit-style records built from them, the table-list cache file, the key
 * and catalog requests, and the release of column and procedure lists. */
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>
#include "database/dbi/internal.h"

namespace qw::dbi {

// Frees the texts, the records and then the hash itself. The pointer is taken by reference and set
// to null, so a second call does nothing. Texts and records go back to the session's storage, so
// anything put into such a hash has to be allocated there; pointers to its entries are dead
// afterwards.
void free_catalog_hash(DBI_SESSION* s, shhash*& hash)
{
    if (hash == nullptr)
        return;
    for (void* data = shhash_get_first(hash); data != nullptr; data = shhash_get_next(hash)) {
        auto* entry = static_cast<DBI_CATALOG_ENTRY*>(data);
        if (entry->name) qwstg_fee(s->storage, entry->name);
        if (entry->value) qwstg_fee(s->storage, entry->value);
        if (entry->option) qwstg_fee(s->storage, entry->option);
        memset(entry, 0, sizeof *entry);
        qwstg_fee(s->storage, entry);
    }
    shhash_delete(hash);
    hash = nullptr;
}

// The texts a column owns are found by byte offset, not by member name. The table record is not
// released here, because several columns may point to the same one; DBI_CleanUpColumnList deals
// with it.
void free_column_record(qwstg_context* storage, DBI_COLUMN* column)
{
    if (column == nullptr)
        return;
    // Each offset must be the start of an owned text pointer. A change to the layout of DBI_COLUMN
    // has to be carried over here, or the loop would free arbitrary bytes as an address.
    static constexpr size_t kOwnedTexts[] = {0, 8, 12, 44, 52, 64, 80, 84, 259, 271, 275, 279, 303};
    for (size_t offset : kOwnedTexts) {
        char* text;
        // Offsets such as 259 and 271 are not aligned for a pointer, so the value is copied out
        // instead of being read through a cast.
        memcpy(&text, reinterpret_cast<char*>(column) + offset, sizeof text);
        if (text != nullptr)
            qwstg_fee(storage, text);
    }
    memset(column, 0, sizeof *column);
    qwstg_fee(storage, column);
}

// Without a cache file name the two flags are left as they are. Otherwise file, name and flags go
// together, so that the flags do not outlive the file. An empty name is freed but no file is
// deleted for it.
void delete_table_cache(DBI_SESSION* s)
{
    if (s->cache_file == nullptr)
        return;
    if (s->cache_file[0] != 0)
        DeleteFileA(s->cache_file);
    qwstg_fee(s->storage, s->cache_file);
    s->cache_file = nullptr;
    s->dblist_cached = 0;
    s->tablelist_cached = 0;
}

} // namespace qw::dbi

using namespace qw::dbi;

long QWAPI DBI_FreeValidHash(DBI_SESSION* session, shhash** hash)
{
    if (session != nullptr && hash != nullptr)
        free_catalog_hash(session, *hash);
    return 0;
}

// Works in two passes: the distinct table records are gathered while the columns are freed, then
// each table is freed once. Three columns over two tables thus give three column releases and two
// table releases.
long QWAPI DBI_CleanUpColumnList(DBI_SESSION* s)
{
    if (s == nullptr || s->columns == nullptr)
        return 0;
    shlist* tables = shlist_new(s->storage, nullptr);
    for (shlist_node* n = s->columns->first; n; n = n->next) {
        auto* column = static_cast<DBI_COLUMN*>(n->data);
        if (column == nullptr)
            continue;
        // Has to be read before free_column_record, which zeroes and frees the column that holds
        // this pointer.
        if (DBI_TABLE* table = column->table_record) {
            bool seen = false;
            // Tables are compared by address, not by name; a duplicate in the list would be freed
            // twice below.
            for (shlist_node* t = tables ? tables->first : nullptr; t; t = t->next)
                seen = seen || t->data == table;
            if (!seen && tables)
                shlist_insert(tables, table);
        }
        free_column_record(s->storage, column);
    }
    for (shlist_node* t = tables ? tables->first : nullptr; t; t = t->next) {
        auto* table = static_cast<DBI_TABLE*>(t->data);
        if (table->owner) qwstg_fee(s->storage, table->owner);
        if (table->text_141) qwstg_fee(s->storage, table->text_141);
        memset(table, 0, sizeof *table);
        qwstg_fee(s->storage, table);
    }
    if (tables) shlist_delete(tables);
    shlist_delete(s->columns);
    s->columns = nullptr;
    return 0;
}

namespace qw::dbi {
namespace {

// Shared by the three hash requests. The old hash is released before the driver is asked, so a
// request that brings no answer leaves the session with a null hash and not with the former one.
shhash* load_hash(DBI_SESSION* s, shhash*& hash, long request)
{
    free_catalog_hash(s, hash);
    // A session without catalog sends no request and ends with status 0 and no hash, which is not
    // reported as an error.
    if (s->no_catalog) {
        s->answer = 0;
        s->status = 0;
        return nullptr;
    }
    // The answer field is shared by all requests; a value left from an earlier one would otherwise
    // be taken for a hash.
    s->answer = 0;
    call(s, request);
    hash = reinterpret_cast<shhash*>(s->answer);
    return hash;
}

// Null gives 0, and only the first 31 characters are looked at. atoi stops at the first character
// that is not part of the number, so "3,5" gives 3.
int number_of(const char* text)
{
    if (text == nullptr)
        return 0;
    char buffer[32];
    strncpy(buffer, text, sizeof buffer - 1);
    buffer[sizeof buffer - 1] = 0;
    return atoi(buffer);
}

/* Display and data values alternate: a tab after the 1st, 3rd ... text, a '/' after the 2nd, 4th
 * ...; each '/' inside a text doubled. The run stops at the first entry without a text. */
std::string code_table(const std::vector<DBI_CATALOG_ENTRY*>& entries, size_t from)
{
    // The values "Yes", "1", "No", "0" from index 0 give Yes, tab, 1/No, tab, 0/ with the last
    // slash kept. The separator depends on the count from the starting index, not on the index
    // itself.
    std::string out;
    for (size_t i = from, n = 0; i < entries.size() && entries[i]->value != nullptr; ++i, ++n) {
        for (const char* p = entries[i]->value; *p; ++p) {
            if (*p == '/') out += '/';
            out += *p;
        }
        out += (n % 2 == 0) ? '\t' : '/';
    }
    return out;
}

std::string doubled_slashes(const char* text)
{
    std::string out;
    for (const char* p = text ? text : ""; *p; ++p) {
        if (*p == '/') out += '/';
        out += *p;
    }
    return out;
}

} // namespace

} // namespace qw::dbi

long QWAPI DBI_ValidHash(DBI_SESSION* s)
{
    if (s != nullptr) load_hash(s, s->valid_hash, DBIREQ_VALID_HASH);
    return 0;
}

long QWAPI DBI_FormatHash(DBI_SESSION* s)
{
    if (s != nullptr) load_hash(s, s->format_hash, DBIREQ_FORMAT_HASH);
    return 0;
}

long QWAPI DBI_EditStyleHash(DBI_SESSION* s)
{
    if (s != nullptr) load_hash(s, s->editstyle_hash, DBIREQ_EDITSTYLE_HASH);
    return 0;
}

// The request record is read and written by offset: storage at 4, pool at 8, the finished style at
// 36. The return value is 0 in every case, so success shows only as a non-null pointer at 36.
long QWAPI DBI_EditStyleInfo(DBI_SESSION* s, void* request_record, const char* style)
{
    if (s == nullptr || request_record == nullptr)
        return 0;
    auto* record = static_cast<unsigned char*>(request_record);
    qwstg_context* storage;
    qwstg_subpool* pool;
    memcpy(&storage, record + 4, sizeof storage);
    memcpy(&pool, record + 8, sizeof pool);
    // Cleared before the remaining checks, so that each later early return leaves null there and
    // not a stale pointer.
    DBI_EDIT_STYLE* none = nullptr;
    memcpy(record + 36, &none, sizeof none);
    if (s->editstyle_hash == nullptr || style == nullptr || storage == nullptr)
        return 0;
    // The strings and vectors can throw. The exception ends here, and since the result is stored
    // as the last step, the caller then finds null.
    try {
        std::vector<DBI_CATALOG_ENTRY*> e;
        // One style is spread over several entries under the same key. Their order carries the
        // meaning: the switch below reads them by position.
        for (void* p = shhash_search(s->editstyle_hash, style); p; p = shhash_searchNext(s->editstyle_hash))
            e.push_back(static_cast<DBI_CATALOG_ENTRY*>(p));
        if (e.empty())
            return 0;
        auto* out = static_cast<DBI_EDIT_STYLE*>(qwstg_alc(storage, sizeof(DBI_EDIT_STYLE), pool));
        if (out == nullptr)
            return 0;
        memset(out, 0, sizeof *out);
        out->flags = e[0]->flags;
        copy_text(out->name, sizeof out->name, style);
        std::vector<char*> texts;  // freed when the record is not made
        auto text = [&](const std::string& v) {
            char* copy = qwstg_strdup(storage, v.c_str(), pool);
            texts.push_back(copy);
            return copy;
        };
        auto has_value = [&](size_t i) { return i < e.size() && e[i]->value != nullptr && e[i]->value[0] != 0; };
        // A missing entry or option reads as an empty string, so taking its first character gives
        // 0 and needs no further check.
        auto option = [&](size_t i) -> const char* { return i < e.size() && e[i]->option ? e[i]->option : ""; };
        bool made = true;
        switch (e[0]->type) {
        case 85: {  // check box
            const bool third_state = (e[0]->flags & 0x40000000) != 0;
            // Label and on value, off value and, with the third state, one more entry are needed:
            // 3 or 4 in all. Values "Active", "Y", "N" give Active, tab, Y/Active, tab, N.
            if (e.size() < (third_state ? 4u : 3u)) { made = false; break; }
            const std::string label = e[0]->value ? e[0]->value : "";
            std::string v = label + "\t" + (e[1]->value ? e[1]->value : "") + "/" + doubled_slashes(label.c_str()) +
                            "\t" + (e[2]->value ? e[2]->value : "");
            if (third_state)
                v += "/" + label + "\t" + (e[3]->value ? e[3]->value : "");
            out->code_table = text(v);
            break;
        }
        case 86: {  // radio buttons
            out->limit = static_cast<int16_t>(number_of(e[0]->value));
            // Entry 0 holds the limit, so the pairs start at 1. Without any pair the style is not
            // made, unlike the drop-down list, which may have no code table.
            std::string table = code_table(e, 1);
            if (e.size() < 2 || table.empty()) { made = false; break; }
            out->code_table = text(table);
            break;
        }
        case 87:  // drop-down list
            out->limit = static_cast<int16_t>(number_of(e[0]->value));
            out->flag_char = option(0)[0];
            if (e.size() > 1) out->code_table = text(code_table(e, 1));
            break;
        case 88: {  // drop-down grid
            if (!has_value(0) || !has_value(1) || !has_value(2)) { made = false; break; }
            out->grid_name = text(e[0]->value);
            out->limit = static_cast<int16_t>(number_of(e[0]->option));
            out->display_column = text(e[1]->value);
            out->flag_char = option(1)[0];
            out->data_column = text(e[2]->value);
            // One option carries two numbers: "3,5" sets number_63 to 3 and number_70 to 5.
            // Without a comma number_70 is 0.
            out->number_63 = static_cast<int16_t>(number_of(e[2]->option));
            const char* comma = strchr(option(2), ',');
            out->number_70 = static_cast<int16_t>(comma ? number_of(comma + 1) : 0);
            break;
        }
        case 89:  // edit
            out->limit = static_cast<int16_t>(number_of(e[0]->value));
            out->flag_char = option(0)[0];
            // Entry 1 must exist even when its value is empty; the code table, if there is one,
            // starts at entry 2.
            if (e.size() < 2) { made = false; break; }
            if (has_value(1)) out->format = text(e[1]->value);
            out->second_format = option(1)[0] != 0 ? 1 : 0;
            if (e.size() > 2) out->code_table = text(code_table(e, 2));
            break;
        case 90: {  // edit mask
            out->format = text(e[0]->value ? e[0]->value : "");
            // The option is read by character position: the first selects mask_kind, the second
            // sets second_format unless it is '0', the third is flag_char. "21X" gives 4, 1 and
            // 'X'.
            const char* o = option(0);
            switch (o[0]) {
            case '0': out->mask_kind = 1; break;
            case '1': out->mask_kind = 2; break;
            case '2': out->mask_kind = 4; break;
            case '3': out->mask_kind = 5; break;
            case '4': out->mask_kind = 3; break;
            default: out->mask_kind = 0; break;
            }
            out->second_format = (o[0] && o[1] && o[1] != '0') ? 1 : 0;
            // The third character is read only if the first two exist, which keeps the access
            // within the terminator.
            out->flag_char = (o[0] && o[1]) ? o[2] : 0;
            // First entry of the code table: 1, or 2 when the flag below shows that entry 1 is
            // used for the data column and limit.
            size_t next = 1;
            if (e[0]->flags & 0x20000000) {
                if (e.size() < 2) { made = false; break; }
                out->data_column = text(e[1]->value ? e[1]->value : "");
                out->limit = static_cast<int16_t>(number_of(e[1]->option));
                next = 2;
            }
            if ((e[0]->flags & 0x8000000) && e.size() > next)
                out->code_table = text(code_table(e, next));
            break;
        }
        default:
            made = false;
            break;
        }
        if (!made) {
            // A style can be rejected after some texts were copied, so they are released along
            // with the record; the slot at 36 is still null.
            for (char* t : texts) if (t) qwstg_fee(storage, t);
            qwstg_fee(storage, out);
            return 0;
        }
        memcpy(record + 36, &out, sizeof out);
    } catch (...) {
    }
    return 0;
}

// A null owner is replaced by the session's connect_b. The answer is cleared first, so *key
// becomes null if the driver sets nothing.
long QWAPI DBI_UniqueKey(DBI_SESSION* s, const char* table, const char* owner, char** key)
{
    s->arg_text = const_cast<char*>(table);
    s->arg_owner = const_cast<char*>(owner ? owner : s->connect_b);
    s->answer = 0;
    call(s, DBIREQ_UNIQUE_KEY);
    if (key) *key = reinterpret_cast<char*>(s->answer);
    return 0;
}

// *result is set only when the request succeeds and is null otherwise. A null owner is passed on
// unchanged, unlike in DBI_UniqueKey.
long QWAPI DBI_PrimaryKeyReferences(DBI_SESSION* s, const char* table, const char* owner, void* record, void** result)
{
    if (result) *result = nullptr;
    s->arg_text = const_cast<char*>(table);
    s->arg_owner = const_cast<char*>(owner);
    s->arg_ptr = reinterpret_cast<uintptr_t>(record);
    call(s, DBIREQ_PK_REFERENCES);
    if (result && !is_error(s)) *result = reinterpret_cast<void*>(s->answer);
    return 0;
}

long QWAPI DBI_GetForeignKYOptions(DBI_SESSION* s, void* options)
{
    // The caller's buffer must hold at least 12 bytes; they are zeroed before the driver receives
    // its address.
    if (options != nullptr) memset(options, 0, 12);
    s->arg_ptr = reinterpret_cast<uintptr_t>(options);
    call(s, DBIREQ_FK_OPTIONS);
    return 0;
}

namespace qw::dbi {
namespace {

DBI_CATALOG_ENTRY* copy_entry(DBI_SESSION* s, const DBI_CATALOG_ENTRY* from)
{
    auto* entry = static_cast<DBI_CATALOG_ENTRY*>(qwstg_alc(s->storage, sizeof(DBI_CATALOG_ENTRY), s->subpool));
    if (entry == nullptr)
        return nullptr;
    *entry = *from;
    // After the structure copy both records point to the caller's texts. The copy needs its own,
    // because free_catalog_hash will free them with the entry.
    entry->name = dup(s, from->name);
    entry->value = dup(s, from->value);
    entry->option = dup(s, from->option);
    return entry;
}

}  // namespace
}  // namespace qw::dbi

// Runs the driver's statements in one transaction and then brings the loaded edit-style hash into
// line. It returns 0 even on failure; the outcome is in the session's status and message.
long QWAPI DBI_EditUpdate(DBI_SESSION* s, shlist* styles, long option)
{
    if (s == nullptr)
        return 0;
    // The driver writes the catalog statements into syntax_lines.
    s->arg_ptr = reinterpret_cast<uintptr_t>(styles);
    s->arg_int = option;
    call(s, DBIREQ_EDIT_UPDATE);
    // No transaction is open yet, so there is nothing to roll back; only the statement list is
    // released.
    if (is_error(s)) {
        DBI_DeleteSyntaxList(s);
        return 0;
    }
    DBI_StartTran(s);
    if (is_error(s)) {
        DBI_DeleteSyntaxList(s);
        return 0;
    }
    bool failed = false;
    // Stops at the first failing statement, so the session still holds that statement's error when
    // the loop ends.
    for (shlist_node* n = s->syntax_lines ? s->syntax_lines->first : nullptr; n && !failed; n = n->next) {
        DBI_Step(s, static_cast<DBI_SYNTAX_LINE*>(n->data)->text);
        failed = is_error(s);
    }
    const auto* first = styles && styles->first ? static_cast<const DBI_CATALOG_ENTRY*>(styles->first->data) : nullptr;
    // Only the type of the first entry decides. With type 1 the whole hash is read again; with
    // other types copies of the entries are added to the present one. A hash that was never loaded
    // is left alone.
    const bool reload = s->editstyle_hash != nullptr && first != nullptr && first->type == 1;
    if (!failed && !reload && s->editstyle_hash != nullptr)
        for (shlist_node* n = styles ? styles->first : nullptr; n; n = n->next)
            if (DBI_CATALOG_ENTRY* entry = copy_entry(s, static_cast<const DBI_CATALOG_ENTRY*>(n->data)))
                shhash_insert(s->editstyle_hash, entry);
    if (failed) {
        // The rollback's answer must not hide the statement that failed.
        char message[DBI_MESSAGE_SIZE];
        memcpy(message, s->message, sizeof message);
        const auto status = s->status;
        DBI_RollBack(s);
        memcpy(s->message, message, sizeof message);
        s->status = status;
    } else {
        DBI_Commit(s);
    }
    DBI_DeleteSyntaxList(s);
    // Read after the commit, so that the new hash reflects the finished change. After a rollback
    // the old hash stays in place.
    if (reload && !failed)
        DBI_EditStyleHash(s);
    return 0;
}
