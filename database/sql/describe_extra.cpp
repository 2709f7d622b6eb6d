/* Completing a SELECT's column descriptions from the catalog (DBI_DescribeExtra): the FROM
 * entries get their table records (request 70), each column is looked up in the catalog by its
 * table (request 64) and takes the catalog's description with the format text for its format
 * name; or, when the driver completes descriptions itself (request 109), it is handed the items
 * (request 110) and the columns are matched to their tables (request 111). */
#include <string.h>
#include <string>
#include "database/sql/sql.h"

namespace {

// Clears nothing itself: callers that read s->answer afterwards set it to 0 first, so a session
// without an entry, or a request left unanswered, reads as "no".
void send(DBI_SESSION* s, long request)
{
    s->request = request;
    if (s->entry != nullptr)
        reinterpret_cast<DBI_ENTRY>(s->entry)(s);
}

bool failed(const DBI_SESSION* s)
{
    return DBI_ErrorSQL(const_cast<DBI_SESSION*>(s)) != 0;
}

// Both texts must end in NUL, since -1 lets the system measure them. A comparison that fails
// returns 0, which counts as different.
bool same_ci(const char* a, const char* b)
{
    return CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, a, -1, b, -1) == CSTR_EQUAL;
}

/* The table record a FROM entry carries in its join-marker word. */
DBI_TABLE* record_of(const DBI_TABLEREF* t)
{
    // The pointer is kept as a 32-bit integer, so the round trip needs pointers of that width.
    // Zero means that no record has been fetched yet.
    return reinterpret_cast<DBI_TABLE*>(static_cast<uintptr_t>(t->join_marker));
}

// Frees the texts a column record owns, found by byte offset, and nulls each slot so that no freed
// pointer stays in the record. keep_name spares the slot at offset 0.
void free_owned_texts(DBI_SESSION* s, DBI_COLUMN* c, bool keep_name)
{
    static constexpr size_t kOwnedTexts[] = {0, 8, 12, 44, 52, 64, 80, 84, 259, 271, 275, 279, 303};
    for (size_t offset : kOwnedTexts) {
        if (offset == 0 && keep_name)
            continue;
        // Offsets such as 259 and 271 are not multiples of four, so the pointer is copied out
        // bytewise instead of being read through a char**.
        char* text;
        memcpy(&text, reinterpret_cast<char*>(c) + offset, sizeof text);
        if (text) qwstg_fee(s->storage, text);
        char* none = nullptr;
        memcpy(reinterpret_cast<char*>(c) + offset, &none, sizeof none);
    }
}

/* The catalog's column over the record: everything but the buffer length at 16 (and, outside a
 * procedure describe, the record's own name). */
void take_catalog_column(DBI_SESSION* s, DBI_COLUMN* record, shlist* answer, char* own_name)
{
    auto* found = static_cast<DBI_COLUMN*>(answer->first->data);
    const int32_t length = record->length;
    const bool keep_name = !s->describing_proc;
    // During the request the name pointed at the item's text, which the item list still owns. The
    // record's own pointer goes back before anything is freed.
    record->name = own_name;
    free_owned_texts(s, record, keep_name);
    // The copy moves ownership of the catalog column's texts to this record, which is why only the
    // bare block of found is freed further down. It also overwrites table_record, so the caller
    // must set that after this call.
    memcpy(record, found, sizeof *record);
    record->length = length;
    if (keep_name) {
        // The record keeps its own name here, so the catalog's copy of the name would have no
        // owner left and is freed.
        if (found->name) qwstg_fee(s->storage, found->name);
        record->name = own_name;
    } else if (own_name) {
        qwstg_fee(s->storage, own_name);
    }
    // The format name becomes the format text of that name, or nothing.
    if (record->format != nullptr) {
        // The lookup has to come before the free, because record->format is the search key. The
        // text found is duplicated, so the hash keeps its own.
        auto* entry = s->format_hash ? static_cast<DBI_CATALOG_ENTRY*>(shhash_search(s->format_hash, record->format))
                                     : nullptr;
        qwstg_fee(s->storage, record->format);
        record->format = (entry && entry->value) ? qwstg_strdup(s->storage, entry->value, nullptr) : nullptr;
    }
    qwstg_fee(s->storage, found);
    // Only the first column of the answer is used; further ones are freed together with all their
    // texts, names included.
    for (shlist_node* n = answer->first->next; n; n = n->next) {
        free_owned_texts(s, static_cast<DBI_COLUMN*>(n->data), false);
        qwstg_fee(s->storage, n->data);
    }
    shlist_delete(answer);
}

// Fills the three session hashes on first need and skips those already present. It stops at the
// first failure, leaving the hashes loaded so far in the session.
bool load_hashes(DBI_SESSION* s)
{
    if (s->valid_hash == nullptr) {
        DBI_ValidHash(s);
        if (failed(s)) return false;
    }
    if (s->format_hash == nullptr) {
        DBI_FormatHash(s);
        if (failed(s)) return false;
    }
    if (s->editstyle_hash == nullptr) {
        DBI_EditStyleHash(s);
        if (failed(s)) return false;
    }
    return true;
}

#pragma pack(push, 1)
/* One item handed to the driver that completes descriptions itself: 454 bytes. */
struct DriverItem {
    char name[129];
    char qualifier[129];
    char owner[129];
    DBI_COLUMN* record;
    uint8_t spare[63];
};
#pragma pack(pop)
// Three names of 129 bytes, a 4-byte pointer and 63 spare bytes give 387 + 4 + 63 = 454. Both the
// packing and 32-bit pointers are needed for this to hold.
static_assert(sizeof(DriverItem) == 454, "item of the driver path");

// Key callback of the driver path's hash: the key lies inside the entry, so the name must be
// final, upper-casing included, before the entry is inserted.
const char* QWAPI item_name(void* entry, void*)
{
    return static_cast<DriverItem*>(entry)->name;
}

} // namespace

// The return value is 0 on every path; the outcome is in s->answer and *columns. On success both
// give the session's own column list, whose records are completed in place, not a copy. On failure
// both are zero, though records already completed keep their changes.
long QWAPI DBI_DescribeExtra(DBI_SESSION* s, const char* text, shlist** columns)
{
    if (columns) *columns = nullptr;
    if (s == nullptr)
        return 0;
    if (s->columns == nullptr) {
        strcpy(s->message, "Where is my column list?!");
        s->status = DBI_STATUS_INTERFACE;
        s->return_code = DBI_RC_ERROR;
        s->answer = 0;
        return 0;
    }
    shlist* result = s->columns;
    shlist* tables = nullptr;
    shlist* items = nullptr;
    bool ok = true;
    DBI_ParseFrom(s, text, &tables, nullptr);
    // A statement without tables is no failure: the columns go back just as they were described.
    if (tables == nullptr || tables->count == 0) {
        DBI_FreePrepList(s, &tables);
        if (columns) *columns = result;
        s->answer = reinterpret_cast<uintptr_t>(result);
        return 0;
    }
    for (shlist_node* n = tables->first; ok && n; n = n->next) {
        auto* t = static_cast<DBI_TABLEREF*>(n->data);
        if (record_of(t) != nullptr) continue;
        s->arg_text = reinterpret_cast<char*>(t);
        s->arg_owner = t->owner;
        s->answer = 0;
        send(s, DBIREQ_TABLE_INFO);
        auto* answer = reinterpret_cast<shlist*>(s->answer);
        if (failed(s) || answer == nullptr || answer->count == 0) { ok = false; break; }
        // Only the list is dropped. The table record stays in use through the entry, and columns
        // later take the same pointer as their table_record.
        t->join_marker = static_cast<int32_t>(reinterpret_cast<uintptr_t>(answer->first->data));
        shlist_delete(answer);
    }
    if (ok) DBI_ParseColList(s, text, tables, 0, &items);
    if (ok && (items == nullptr || items->count == 0)) {
        DBI_FreeColBlkList(s, &items);
        DBI_FreePrepList(s, &tables);
        if (columns) *columns = result;
        s->answer = reinterpret_cast<uintptr_t>(result);
        return 0;
    }
    if (ok) ok = load_hashes(s);
    bool driver_path = false;
    // A procedure describe never asks the driver and takes the catalog path below. Whatever status
    // the question leaves is discarded, as the answer alone decides.
    if (ok && !s->describing_proc) {
        s->answer = 0;
        send(s, DBIREQ_CAN_DESCRIBE_EXTRA);
        driver_path = s->answer != 0;
        s->status = 0;
    }
    // Stands in wherever an item or a FROM entry names no owner, so that an unqualified owner and
    // an explicit default one compare equal.
    const char* default_owner = s->connect_b ? s->connect_b : "";
    if (ok && driver_path) {
        s->answer = 0;
        send(s, DBIREQ_CASE_SENSITIVE);
        const bool keep_case = s->answer != 0;
        shhash* hash = shhash_new(259, item_name, 0, SHHASH_MODE_TEXT, s->storage, s->subpool);
        shlist_node* r = s->columns->first;
        // Items and columns are walked in step, the nth item belonging to the nth column, until
        // the shorter list ends. The record pointer moves on before the expression test, so an
        // expression still uses up its column.
        for (shlist_node* n = items->first; n && r; n = n->next) {
            auto* item = static_cast<DBI_COLUMNREF*>(n->data);
            auto* record = static_cast<DBI_COLUMN*>(r->data);
            r = r->next;
            if (item->expression) {  // an expression's record stays as described
                record->computed = 1;
                continue;
            }
            auto* e = static_cast<DriverItem*>(qwstg_alc(s->storage, sizeof(DriverItem), s->subpool));
            if (e == nullptr || hash == nullptr) break;
            // The zeroed block supplies the closing NUL: the name and the owner fill at most 128
            // of their 129 bytes.
            memset(e, 0, sizeof *e);
            strncpy(e->name, item->text ? item->text : "", sizeof e->name - 1);
            if (!keep_case) CharUpperA(e->name);
            memcpy(e->qualifier, item->table, sizeof e->qualifier);
            const char* owner = item->owner[0] ? item->owner : default_owner;
            memcpy(e->owner, owner, strnlen(owner, sizeof e->owner - 1));
            e->record = record;
            // The matching after the request works from record->table, so the item's qualifier is
            // noted there too; an empty one marks the column as unqualified.
            memcpy(record->table, item->table, sizeof record->table);
            shhash_insert(hash, e);
        }
        // With no_catalog set the driver is not asked, but the columns are still matched to tables
        // below. A failure of the request is not fatal either, since the status is reset.
        if (!s->no_catalog) {
            s->arg_ptr = reinterpret_cast<uintptr_t>(tables);
            s->arg_text = reinterpret_cast<char*>(hash);
            send(s, DBIREQ_DESCRIBE_EXTRA);
            s->status = 0;
        }
        for (shlist_node* c = s->columns->first; c; c = c->next) {
            auto* record = static_cast<DBI_COLUMN*>(c->data);
            // A record that already has its table is left alone. The others try the table name
            // first, then a sole FROM entry, and last the driver.
            if (record->table_record != nullptr) continue;
            DBI_TABLEREF* match = nullptr;
            for (shlist_node* n = tables->first; n && !match; n = n->next) {
                auto* t = static_cast<DBI_TABLEREF*>(n->data);
                if (record->table[0] && same_ci(t->table, record->table)) match = t;
            }
            if (!match && tables->count == 1) match = static_cast<DBI_TABLEREF*>(tables->first->data);
            // Only unqualified columns get here unmatched. With FROM a, b the driver is asked
            // about a, then b, and the first nonzero answer settles the table.
            for (shlist_node* n = tables->first; n && !match && !record->table[0]; n = n->next) {
                auto* t = static_cast<DBI_TABLEREF*>(n->data);
                s->arg_ptr = reinterpret_cast<uintptr_t>(t);
                s->arg_text = reinterpret_cast<char*>(record);
                s->answer = 0;
                send(s, DBIREQ_COLUMN_TABLE);
                if (s->answer != 0) {
                    match = t;
                    memcpy(record->table, t->table, sizeof record->table);
                }
            }
            if (match) record->table_record = record_of(match);
        }
        // The entries were allocated here and are freed one by one; the column records they point
        // to belong to the session and stay.
        for (void* e = hash ? shhash_get_first(hash) : nullptr; e; e = shhash_get_next(hash))
            qwstg_fee(s->storage, e);
        if (hash) shhash_delete(hash);
    } else if (ok) {
        shlist_node* r = s->columns->first;
        for (shlist_node* n = items->first; ok && n && r; n = n->next) {
            auto* item = static_cast<DBI_COLUMNREF*>(n->data);
            auto* record = static_cast<DBI_COLUMN*>(r->data);
            r = r->next;
            if (item->expression) {
                record->computed = 1;
                continue;
            }
            // The request passes the record itself, so its name borrows the item's text for the
            // lookup. Either take_catalog_column or the else branch below puts the own name back
            // before the items are freed.
            char* own_name = record->name;
            record->name = item->text;
            const char* owner = item->owner[0] ? item->owner : default_owner;
            DBI_TABLEREF* entry = nullptr;
            shlist* answer = nullptr;
            if (item->table[0]) {
                // A correlation name hides the table name: for FROM emp e, the qualifier e matches
                // this entry and emp does not. The owners must agree as well, after defaults are
                // filled in.
                for (shlist_node* t = tables->first; t && !entry; t = t->next) {
                    auto* ref = static_cast<DBI_TABLEREF*>(t->data);
                    const char* ref_owner = ref->owner[0] ? ref->owner : default_owner;
                    if ((ref->correlation[0] ? same_ci(ref->correlation, item->table) : same_ci(ref->table, item->table)) &&
                        same_ci(ref_owner, owner))
                        entry = ref;
                }
                memcpy(record->table, item->table, sizeof record->table);
                s->arg_text = item->table;
                s->arg_ptr = reinterpret_cast<uintptr_t>(record);
                s->arg_owner = const_cast<char*>(owner);
                s->answer = 0;
                send(s, DBIREQ_COLUMN_INFO);
                if (failed(s)) ok = false;
                else answer = reinterpret_cast<shlist*>(s->answer);
            } else {
                // An unqualified column is looked up in the FROM entries in order, and the first
                // non-empty answer wins. An error ends this loop and the outer one.
                for (shlist_node* t = tables->first; t && ok && !answer; t = t->next) {
                    auto* ref = static_cast<DBI_TABLEREF*>(t->data);
                    s->arg_text = reinterpret_cast<char*>(ref);
                    s->arg_ptr = reinterpret_cast<uintptr_t>(record);
                    s->arg_owner = ref->owner;
                    s->answer = 0;
                    send(s, DBIREQ_COLUMN_INFO);
                    if (failed(s)) ok = false;
                    else if (s->answer != 0 && reinterpret_cast<shlist*>(s->answer)->count > 0) {
                        answer = reinterpret_cast<shlist*>(s->answer);
                        entry = ref;
                    }
                }
            }
            if (ok && answer != nullptr && answer->count > 0) {
                take_catalog_column(s, record, answer, own_name);
                // A qualifier may match no FROM entry although the catalog knows the column; the
                // first table then stands in.
                DBI_TABLEREF* owner_entry = entry ? entry : static_cast<DBI_TABLEREF*>(tables->first->data);
                record->table_record = record_of(owner_entry);
            } else {
                record->name = own_name;
            }
        }
    }
    DBI_FreeColBlkList(s, &items);
    DBI_FreePrepList(s, &tables);
    if (!ok) {
        s->answer = 0;
        return 0;
    }
    s->status = 0;
    s->answer = reinterpret_cast<uintptr_t>(result);
    if (columns) *columns = result;
    return 0;
}
