// The BLOB blocks of a run: their columns fitted to both databases, and the key columns and fixed
// statement parts that move each blob row by row (the moving itself is with the destination's
// statements).
#include <string.h>

#include <string>

#include "database/pipeline/internal.h"

namespace qw::pipeline {

namespace {

// Readies the blob columns of a run for being copied row by row. adjust_blobs fits the destination
// types and splits the written column and table names into their parts; set_blobs follows, since
// it works on those parts, turning key names into source column indexes and building the delimited
// names and statement pieces. Both rewrite the blob records in place, freeing each old text as a
// new one takes over.
constexpr int kMaxBlobKeys = 32;

}  // namespace

void adjust_blobs(DPinfo* r)
{
    DBI_SESSION* src = r->source;
    DBI_SESSION* dst = r->destination;
    for (shlist_node* n = r->blobs ? r->blobs->first : nullptr; n != nullptr; n = n->next) {
        auto* b = static_cast<DPBlob*>(n->data);
        DPcolumn& d = b->destination_column;
        DP_MatchQWtype(r->storage, r->pool, dst->type_list, &d, d.type, 0);
        if (d.column_name != nullptr) {
            DP_Parsecname(r, &d, d.column_name, quote_of(dst));
            free_text(r, d.column_name);
        }
        DPcolumn& c = b->source_column;
        if (c.column_name != nullptr) {
            DP_Parsecname(r, &c, c.column_name, quote_of(src));
            free_text(r, c.column_name);
        }
        if (b->source_table != nullptr) {
            DPtable* names = new_table(r, 0);
            if (names != nullptr) {
                DP_Parsetname(r, names, src, b->source_table, quote_of(src));
                free_text(r, b->source_table);
                // The two strings move from the temporary table record to the blob. Clearing them
                // there before DP_DestroyDPtable keeps the blob's pointers from being freed along
                // with it.
                b->source_table = names->table_name;
                free_text(r, b->owner);
                b->owner = names->owner;
                names->table_name = names->owner = nullptr;
                DP_DestroyDPtable(r, names);
            }
        }
    }
    PDP_Adjustnames(r, src, r->source_table);
}

long set_blobs(DPinfo* r)
{
    DBI_SESSION* src = r->source;
    DPtable& t = *r->source_table;
    for (shlist_node* n = r->blobs ? r->blobs->first : nullptr; n != nullptr; n = n->next) {
        auto* b = static_cast<DPBlob*>(n->data);
        // Counting restarts at zero, so keys from an earlier call do not add up.
        b->key_count = 0;
        std::string list = b->key_list ? b->key_list : "";
        if (list.empty()) {
            fail(r, DP_ERR_BLOB_KEYS, 'P', std::string());
            return DP_ERR_BLOB_KEYS;
        }
        size_t start = 0;
        // Walks a list separated by slashes: for "id/line" the first slash is at 2, giving "id",
        // then start is 3 and the rest, "line", ends the loop. A trailing slash leaves an empty
        // name to be looked up as well.
        for (;;) {
            const size_t slash = list.find('/', start);
            const std::string name = list.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
            int found = -1;
            // Case is ignored, and the first matching column wins.
            for (int i = 0; i < t.column_count && found < 0; ++i)
                if (t.columns[i].name != nullptr && _stricmp(t.columns[i].name, name.c_str()) == 0)
                    found = i;
            // More keys than the blob record holds fail as a name that does not match.
            if (found < 0 || b->key_count == kMaxBlobKeys) {
                fail(r, DP_ERR_BLOB_KEYS, 'P', std::string());
                return DP_ERR_BLOB_KEYS;
            }
            b->key_columns[b->key_count++] = static_cast<int16_t>(found);
            if (slash == std::string::npos)
                break;
            start = slash + 1;
        }
        // A temporary record that borrows the blob's pointers to build the name; it owns nothing
        // and must not be destroyed.
        DPtable names{};
        names.table_name = b->source_table;
        names.owner = b->owner;
        const std::string table = statement_name(src, names);
        free_text(r, b->written_source_table);
        b->written_source_table = dup(r, table);
        free_text(r, b->select_prefix);
        // The text stops after WHERE, so the key conditions still have to be added behind it.
        b->select_prefix = dup(r, " FROM " + table + " WHERE ");
        // Delimited into a separate string first, because the old name is freed before the new one
        // is stored. The bare name is gone afterwards, so a second call would start from the
        // delimited form.
        const std::string source_name = delimited(src, b->source_column.name);
        free_text(r, b->source_column.name);
        b->source_column.name = dup(r, source_name);
        const std::string destination_name = delimited(r->destination, b->destination_column.name);
        free_text(r, b->destination_column.name);
        b->destination_column.name = dup(r, destination_name);
    }
    for (int i = 0; i < t.column_count; ++i) {
        free_text(r, t.columns[i].column_name);
        // column_name takes the delimited form while name stays bare, since the key lookup above
        // compares against name.
        t.columns[i].column_name = dup(r, delimited(src, t.columns[i].name));
    }
    return 0;
}

}  // namespace qw::pipeline
