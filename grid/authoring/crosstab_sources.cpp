/* The source names of a crosstab: the names of the source columns and expressions its definition
 * stands on, read from the crosstab object's source-names text and checked as identifiers. */
#include <string.h>
#include <initializer_list>
#include "foundation/foundation.h"
#include "grid/authoring/authoring.h"

namespace {

constexpr long kNameBuckets = 17;
constexpr size_t kNameMax = 261;

bool lead(unsigned char c) { return IsDBCS() && IsDBCSLeadByte(c); }

bool asciiLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

/* An identifier character after the first: a letter, digit, byte of 128 and above, "_" or "$". */
bool nameChar(unsigned char c)
{
    return asciiLetter(c) || (c >= '0' && c <= '9') || c >= 128 || c == '_' || c == '$';
}

/* The length of the next piece (up to the next "," outside a double-byte pair); -1 when a lead
 * byte has no trail byte. */
long pieceLength(const char* text)
{
    long n = 0;
    while (text[n] && text[n] != ',') {
        if (lead(static_cast<unsigned char>(text[n]))) {
            if (!text[n + 1])
                return -1;
            n++;
        }
        n++;
    }
    return n;
}

/* A piece is a name: not empty, none of the reserved words, a letter or a byte of 128 and above
 * first, identifier characters after it, at most 261 bytes. */
bool validName(const char* piece, long n)
{
    if (n <= 0 || static_cast<size_t>(n) > kNameMax)
        return false;
    for (const char* reserved : {"column", "rowframe", "data"})
        if (static_cast<size_t>(n) == strlen(reserved) && _strnicmp(piece, reserved, static_cast<size_t>(n)) == 0)
            return false;
    auto first = static_cast<unsigned char>(piece[0]);
    if (!asciiLetter(first) && first < 128)
        return false;
    for (long i = 1; i < n; i++)
        if (!nameChar(static_cast<unsigned char>(piece[i])))
            return false;
    return true;
}

const char* QWAPI lowerKey(void* entry, void*) { return static_cast<const char*>(entry); }

const RF_GOB_CROSSTAB* crosstabOf(RF_INSTANCE* grid)
{
    if (!grid || !grid->foreground_band)
        return nullptr;
    for (RF_GOB* g = grid->foreground_band->first_object; g; g = g->next)
        if (g->kind == RF_KIND_CROSSTAB)
            return static_cast<const RF_GOB_CROSSTAB*>(g->part);
    return nullptr;
}

}  // namespace

shlist* rfCrosstabSourceList(RF_INSTANCE* grid)
{
    const RF_GOB_CROSSTAB* crosstab = crosstabOf(grid);
    if (!crosstab || !crosstab->source_names || !grid->stg)
        return nullptr;
    qwstg_context* stg = grid->stg;
    qwstg_subpool* pool = grid->stg_pool;
    shhash* seen = shhash_new(kNameBuckets, lowerKey, 1, SHHASH_MODE_TEXT, stg, pool);
    shlist* list = seen ? shlist_new(stg, pool) : nullptr;
    shlist* keys = list ? shlist_new(stg, pool) : nullptr; /* the lower-case forms the hash holds */
    bool ok = keys != nullptr;
    for (const char* at = crosstab->source_names; ok && *at;) {
        long n = pieceLength(at);
        ok = validName(at, n);
        char* name = ok ? static_cast<char*>(qwstg_alc(stg, static_cast<size_t>(n) + 1, pool)) : nullptr;
        char* key = name ? static_cast<char*>(qwstg_alc(stg, static_cast<size_t>(n) + 1, pool)) : nullptr;
        if (!key) {
            qwstg_fee(stg, name);
            ok = false;
            break;
        }
        memcpy(name, at, static_cast<size_t>(n));
        name[n] = 0;
        memcpy(key, name, static_cast<size_t>(n) + 1);
        fjstrlwr(key);
        /* names that differ only in letter case are the same name */
        ok = shlist_insert(keys, key) && shhash_insert(seen, key) == SHHASH_INSERTED;
        if (!ok || !shlist_insert(list, name)) {
            qwstg_fee(stg, name);
            ok = false;
            break;
        }
        at += n;
        if (*at == ',') {
            at++;
            while (*at == ' ')
                at++;
            ok = *at != 0; /* a name must follow the comma */
        }
    }
    if (seen)
        shhash_delete(seen);
    if (keys) {
        for (void* k = shlist_get_first(keys); k; k = shlist_get_next(keys))
            qwstg_fee(stg, k);
        shlist_delete(keys);
    }
    if (list && (!ok || shlist_get_count(list) == 0)) {
        rfDeleteCrosstabSourceList(grid, list);
        list = nullptr;
    }
    return ok ? list : nullptr;
}

QW_EXTERN_C void QWAPI rfDeleteCrosstabSourceList(RF_INSTANCE* grid, shlist* list)
{
    if (!list || !grid)
        return;
    for (void* name = shlist_get_first(list); name; name = shlist_get_next(list))
        qwstg_fee(grid->stg, name);
    shlist_delete(list);
}
