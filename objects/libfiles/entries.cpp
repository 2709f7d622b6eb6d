/* Entries of an open library: reading through a checked DAT* chain, writing a new content into
 * fresh blocks and committing it on close (the old content stays readable and whole until the
 * entry's record is rewritten), deleting, directory information and listings by regular
 * expression. One entry is open per handle. Relies on the block store and directory of
 * library.h and the foundation's regular expressions. */
#include "objects/libfiles/library.h"
#include "foundation/services.h"

namespace {

/* Writes the last block and records the new content in the directory. The new blocks are free
 * again when anything fails, so the old content stays. */
long commit(LMI_LIBRARY* library)
{
    LmiWriter& w = library->writer;
    if (w.error == LMI_OK && w.chain.count) {
        w.block.next = 0;
        if (!lmi_write_block(library, w.chain.items[w.chain.count - 1], &w.block)) w.error = LMI_ERR_IO;
    }
    if (w.error != LMI_OK) {
        lmi_release_unreferenced(library, w.chain.items, w.chain.count);
        lmi_flush(library);
        return w.error;
    }
    uint32_t now = lmi_now();
    uint32_t first = w.chain.count ? w.chain.items[0] : 0;
    long index = lmi_find(library, w.name);
    if (index >= 0) {
        const uint32_t ent_block = library->dir.items[index].ent_block;
        LMI_ENT_BLOCK ent = lmi_ent(library, static_cast<uint32_t>(index));
        ent.length = w.length;
        ent.first_data = first;
        ent.data_blocks = w.chain.count;
        ent.modified = w.keep_times ? w.modified : now;
        if (w.keep_times) ent.created = w.created;
        if (!w.keep_comment) memcpy(ent.comment, w.comment, LMI_COMMENT_FIELD);
        /* The old chain, checked before anything refers to the new one. A chain that does not
         * check out is left alone: its blocks are not reused. */
        LmiVec<uint32_t> old = {};
        bool release_old = lmi_collect_chain(library, lmi_ent(library, static_cast<uint32_t>(index)), &old) == LMI_OK;
        long rc = LMI_OK;
        if (library->header.block_count != library->disk_block_count) rc = lmi_write_header(library);
        if (rc == LMI_OK && (!lmi_write_block(library, ent_block, &ent) || !lmi_write_staged(library)))
            rc = LMI_ERR_IO;
        if (rc != LMI_OK) {
            old.release(library->storage);
            lmi_release_unreferenced(library, w.chain.items, w.chain.count);
            lmi_flush(library);
            return rc;
        }
        lmi_ent(library, static_cast<uint32_t>(index)) = ent;
        if (release_old)
            for (uint32_t i = 0; i < old.count; ++i) lmi_release_pending(library, old.items[i]);
        old.release(library->storage);
    } else {
        LmiDirEntry entry = {};
        long rc = lmi_alloc_block(library, &entry.ent_block);
        if (rc != LMI_OK) {
            lmi_release_unreferenced(library, w.chain.items, w.chain.count);
            lmi_flush(library);
            return rc;
        }
        LMI_ENT_BLOCK ent = {};
        memcpy(ent.tag, LMI_TAG_ENT, LMI_TAG_SIZE);
        memcpy(ent.name, w.name, LMI_NAME_FIELD);
        if (!w.keep_comment) memcpy(ent.comment, w.comment, LMI_COMMENT_FIELD);
        ent.created = w.keep_times ? w.created : now;
        ent.modified = w.keep_times ? w.modified : now;
        ent.length = w.length;
        ent.first_data = first;
        ent.data_blocks = w.chain.count;
        uint32_t at = lmi_lower_bound(library, w.name);
        /* The entry's data and record go out now (one call when they are adjacent); the directory
         * that names it waits for the next flush, so a crash before it loses the entry whole. */
        bool written = lmi_write_block(library, entry.ent_block, &ent) && lmi_write_staged(library);
        if (!written || !library->dir.reserve(library->storage, library->dir.count + 1) ||
            !library->records.push(library->storage, ent)) {
            lmi_release_unreferenced(library, &entry.ent_block, 1);
            lmi_release_unreferenced(library, w.chain.items, w.chain.count);
            lmi_flush(library);
            return written ? LMI_ERR_NO_MEMORY : LMI_ERR_IO;
        }
        entry.record = library->records.count - 1;
        memmove(library->dir.items + at + 1, library->dir.items + at,
                (library->dir.count - at) * sizeof(LmiDirEntry));
        library->dir.items[at] = entry;
        library->dir.count += 1;
        library->dir_changed = true;
        library->dirty = true;
        return LMI_OK;
    }
    library->dirty = true;
    /* A replacement is committed by its record, rewritten in place. The flush that frees the old
     * chain for reuse waits when new entries wait for it too: it rewrites the whole directory. */
    return library->dir_changed ? LMI_OK : lmi_flush(library);
}

/* Loads the next block of the chain, checking it against what the entry's record promises. */
long load_next(LMI_LIBRARY* library, LmiReader* r)
{
    if (r->blocks_left == 0 || !lmi_block_in_range(library, r->next)) return LMI_ERR_DAMAGED;
    if (r->ahead_count == 0 || r->next < r->ahead_first || r->next - r->ahead_first >= r->ahead_count) {
        /* A reader's handle reads on past the chain: the entries that follow in the file are
         * often read next, and nothing the directory refers to changes while it is current. A
         * read-write handle reads the chain only (it reuses blocks itself). */
        uint32_t n = library->writable && r->blocks_left < LMI_READ_AHEAD_BLOCKS ? r->blocks_left
                                                                                 : LMI_READ_AHEAD_BLOCKS;
        uint32_t room = library->header.block_count - r->next;
        if (n > room) n = room;
        r->ahead_count = 0;
        uint64_t at = static_cast<uint64_t>(r->next) * LMI_BLOCK_SIZE;
        if (!lmi_read_at(library, at, r->ahead, n * LMI_BLOCK_SIZE)) {
            if (n <= r->blocks_left) return LMI_ERR_IO;
            n = r->blocks_left; /* the chain alone, as far as the file has it */
            if (!lmi_read_at(library, at, r->ahead, n * LMI_BLOCK_SIZE)) return LMI_ERR_IO;
        }
        r->ahead_first = r->next;
        r->ahead_count = n;
    }
    /* The block is used where it was read: it stays until the next read ahead. */
    const LMI_DAT_BLOCK* block =
        reinterpret_cast<const LMI_DAT_BLOCK*>(r->ahead + (r->next - r->ahead_first) * LMI_BLOCK_SIZE);
    uint32_t expected = r->remaining < LMI_DATA_BYTES ? r->remaining : LMI_DATA_BYTES;
    if (memcmp(block->tag, LMI_TAG_DAT, LMI_TAG_SIZE) != 0 || block->used != expected) return LMI_ERR_DAMAGED;
    r->blocks_left -= 1;
    r->remaining -= expected;
    bool last = r->remaining == 0;
    if (last != (block->next == 0) || last != (r->blocks_left == 0)) return LMI_ERR_DAMAGED;
    r->data = block->data;
    r->next = block->next;
    r->used = expected;
    r->pos = 0;
    return LMI_OK;
}

/* Compiles a listing pattern (lower-cased) into a buffer of the storage context. */
long compile_pattern(qwstg_context* storage, const char* pattern, void** compiled)
{
    size_t length = strlen(pattern);
    char* lower = static_cast<char*>(qwstg_alc(storage, length + 1, nullptr));
    if (!lower) return LMI_ERR_NO_MEMORY;
    memcpy(lower, pattern, length + 1);
    fjstrlwr(lower);
    long size = static_cast<long>(256 + 16 * length);
    long rc = LMI_ERR_BAD_NAME;
    for (int attempt = 0; attempt < 8; ++attempt, size *= 2) {
        void* buffer = qwstg_alc(storage, static_cast<size_t>(size), nullptr);
        if (!buffer) {
            rc = LMI_ERR_NO_MEMORY;
            break;
        }
        int result = shregExprCmpl(buffer, lower, size);
        if (result == SHREGEXPR_OK) {
            *compiled = buffer;
            rc = LMI_OK;
            break;
        }
        qwstg_fee(storage, buffer);
        if (result != SHREGEXPR_TOO_SMALL) break;
    }
    qwstg_fee(storage, lower);
    return rc;
}

} // namespace

long lmi_usable(LMI_LIBRARY* library, bool refresh)
{
    if (!lmi_is_handle(library)) return LMI_ERR_IO;
    long rc = lmi_ensure_open(library);
    if (rc == LMI_OK && refresh) rc = lmi_refresh_if_changed(library);
    if (rc == LMI_OK) rc = library->load_error;
    return rc;
}

void lmi_reader_start(LmiReader* reader, const LMI_ENT_BLOCK& ent, bool keep_ahead)
{
    reader->next = ent.first_data;
    reader->remaining = ent.length;
    reader->blocks_left = ent.data_blocks;
    reader->pos = reader->used = 0;
    reader->error = LMI_OK;
    if (!keep_ahead) reader->ahead_count = 0;
}

long lmi_reader_read(LMI_LIBRARY* library, LmiReader* reader, void* buffer, uint32_t length)
{
    if (reader->error != LMI_OK) return reader->error;
    unsigned char* out = static_cast<unsigned char*>(buffer);
    uint32_t total = 0;
    while (total < length) {
        if (reader->pos == reader->used) {
            if (reader->remaining == 0) break;
            long rc = load_next(library, reader);
            if (rc != LMI_OK) {
                reader->error = rc;
                return rc;
            }
        }
        uint32_t n = reader->used - reader->pos;
        if (n > length - total) n = length - total;
        memcpy(out + total, reader->data + reader->pos, n);
        reader->pos += n;
        total += n;
    }
    return static_cast<long>(total);
}

long lmi_begin_write(LMI_LIBRARY* library, const char* name, const char* comment)
{
    if (library->entry_state != LMI_ENTRY_NONE) lmi_close_entry(library);
    LmiWriter& w = library->writer;
    LmiVec<uint32_t> chain = w.chain;
    chain.count = 0;
    memset(&w, 0, sizeof w);
    w.chain = chain;
    lmi_copy_field(w.name, LMI_NAME_FIELD, name);
    w.keep_comment = comment == nullptr;
    lmi_copy_field(w.comment, LMI_COMMENT_FIELD, comment);
    library->entry_state = LMI_ENTRY_WRITING;
    lmi_copy_field(library->entry_name, LMI_NAME_FIELD, name);
    return LMI_OK;
}

long lmi_write_bytes(LMI_LIBRARY* library, const void* data, uint32_t length)
{
    LmiWriter& w = library->writer;
    if (w.error != LMI_OK) return w.error;
    if (length > 0xFFFFFFFFu - w.length) return w.error = LMI_ERR_IO;
    const unsigned char* in = static_cast<const unsigned char*>(data);
    uint32_t done = 0;
    while (done < length) {
        if (w.chain.count == 0 || w.block.used == LMI_DATA_BYTES) {
            uint32_t block = 0;
            long rc = lmi_alloc_block(library, &block);
            if (rc != LMI_OK) return w.error = rc;
            if (!w.chain.push(library->storage, block)) {
                lmi_release_unreferenced(library, &block, 1);
                return w.error = LMI_ERR_NO_MEMORY;
            }
            if (w.chain.count > 1) {
                w.block.next = block;
                if (!lmi_write_block(library, w.chain.items[w.chain.count - 2], &w.block))
                    return w.error = LMI_ERR_IO;
            }
            memset(&w.block, 0, sizeof w.block);
            memcpy(w.block.tag, LMI_TAG_DAT, LMI_TAG_SIZE);
        }
        uint32_t n = LMI_DATA_BYTES - w.block.used;
        if (n > length - done) n = length - done;
        memcpy(w.block.data + w.block.used, in + done, n);
        w.block.used += n;
        w.length += n;
        done += n;
    }
    return static_cast<long>(length);
}

long lmi_close_entry(LMI_LIBRARY* library)
{
    long state = library->entry_state;
    library->entry_state = LMI_ENTRY_NONE;
    library->entry_name[0] = '\0';
    if (state == LMI_ENTRY_READING) return LMI_OK;
    if (state != LMI_ENTRY_WRITING) return LMI_ERR_ENTRY_STATE;
    long rc = commit(library);
    library->writer.chain.count = 0;
    return rc;
}

/* ---- exports ---- */

long QWAPI LMI_OpenEntry(LMI_LIBRARY* library, const char* name, long mode, const char* comment)
{
    try {
        long rc = lmi_usable(library, false);
        if (rc != LMI_OK) return rc;
        if (library->entry_state != LMI_ENTRY_NONE) lmi_close_entry(library);
        char lower[LMI_NAME_FIELD];
        if (mode == LMI_MODE_READ) {
            rc = lmi_refresh_if_changed(library);
            if (rc != LMI_OK) return rc;
            long index = lmi_lower_name(name, lower) ? lmi_find(library, lower) : -1;
            if (index < 0) return LMI_ERR_NO_ENTRY;
            lmi_reader_start(&library->reader, lmi_ent(library, static_cast<uint32_t>(index)), !library->writable);
            library->entry_state = LMI_ENTRY_READING;
            memcpy(library->entry_name, lower, LMI_NAME_FIELD);
            return LMI_OK;
        }
        if (mode != LMI_MODE_WRITE) return LMI_ERR_IO;
        if (!library->writable) return LMI_ERR_READ_ONLY;
        if (!lmi_name_is_valid(name, false) || !lmi_lower_name(name, lower)) return LMI_ERR_BAD_NAME;
        return lmi_begin_write(library, lower, comment);
    } catch (...) {
        return LMI_ERR_IO;
    }
}

long QWAPI LMI_CloseEntry(LMI_LIBRARY* library)
{
    try {
        if (!lmi_is_handle(library)) return LMI_ERR_IO;
        return lmi_close_entry(library);
    } catch (...) {
        return LMI_ERR_IO;
    }
}

long QWAPI LMI_ReadEntry(LMI_LIBRARY* library, void* buffer, long length)
{
    try {
        if (!lmi_is_handle(library) || length < 0 || (!buffer && length > 0)) return LMI_ERR_IO;
        if (library->entry_state != LMI_ENTRY_READING) return LMI_ERR_ENTRY_STATE;
        return lmi_reader_read(library, &library->reader, buffer, static_cast<uint32_t>(length));
    } catch (...) {
        return LMI_ERR_IO;
    }
}

long QWAPI LMI_WriteEntry(LMI_LIBRARY* library, const void* data, long length)
{
    try {
        if (!lmi_is_handle(library)) return LMI_ERR_IO;
        if (!library->writable) return LMI_ERR_READ_ONLY;
        if (library->entry_state != LMI_ENTRY_WRITING) return LMI_ERR_ENTRY_STATE;
        if (length < 0 || (!data && length > 0)) {
            /* A write the caller got wrong must not be committed as if it were whole. */
            return library->writer.error = LMI_ERR_IO;
        }
        return lmi_write_bytes(library, data, static_cast<uint32_t>(length));
    } catch (...) {
        return LMI_ERR_IO;
    }
}

long QWAPI LMI_DeleteEntry(LMI_LIBRARY* library, const char* name)
{
    try {
        long rc = lmi_usable(library, false);
        if (rc != LMI_OK) return rc;
        if (!library->writable) return LMI_ERR_READ_ONLY;
        char lower[LMI_NAME_FIELD];
        long index = lmi_lower_name(name, lower) ? lmi_find(library, lower) : -1;
        if (index < 0) return LMI_ERR_NO_ENTRY;
        if (library->entry_state != LMI_ENTRY_NONE && strcmp(library->entry_name, lower) == 0)
            return LMI_ERR_ENTRY_STATE;
        LmiVec<uint32_t> chain = {};
        if (lmi_collect_chain(library, lmi_ent(library, static_cast<uint32_t>(index)), &chain) == LMI_OK)
            for (uint32_t i = 0; i < chain.count; ++i) lmi_release_pending(library, chain.items[i]);
        chain.release(library->storage);
        lmi_release_pending(library, library->dir.items[index].ent_block);
        memmove(library->dir.items + index, library->dir.items + index + 1,
                (library->dir.count - index - 1) * sizeof(LmiDirEntry));
        library->dir.count -= 1;
        library->dir_changed = true;
        library->dirty = true;
        return lmi_flush(library);
    } catch (...) {
        return LMI_ERR_IO;
    }
}

long QWAPI LMI_EntryInformation(LMI_LIBRARY* library, char* name, LMI_ENTRY_INFO* info)
{
    try {
        long rc = lmi_usable(library, library && library->entry_state == LMI_ENTRY_NONE);
        if (rc != LMI_OK) return rc;
        if (!name || !info) return LMI_ERR_IO;
        fjstrlwr(name);
        long index = strlen(name) <= LMI_NAME_MAX ? lmi_find(library, name) : -1;
        if (index < 0) return LMI_ERR_NO_ENTRY;
        lmi_fill_info(library, static_cast<uint32_t>(index), info);
        return LMI_OK;
    } catch (...) {
        return LMI_ERR_IO;
    }
}

long QWAPI LMI_ListEntriesExtended(LMI_LIBRARY* library, const char* pattern, LMI_LIST_CALLBACK callback,
                                   void* data)
{
    try {
        long rc = lmi_usable(library, library && library->entry_state == LMI_ENTRY_NONE);
        if (rc != LMI_OK) return rc;
        if (!pattern || !callback) return LMI_ERR_IO;
        qwstg_context* storage = library->storage;
        void* compiled = nullptr;
        rc = compile_pattern(storage, pattern, &compiled);
        if (rc != LMI_OK) return rc;
        /* The callback may change the library: the walk goes on from the last name handed out. */
        char last[LMI_NAME_FIELD] = "";
        for (uint32_t at = 0; at < library->dir.count;) {
            const LMI_ENT_BLOCK& ent = lmi_ent(library, at);
            memcpy(last, ent.name, LMI_NAME_FIELD);
            if (shregExprMatch(ent.name, compiled) > 0) {
                LMI_ENTRY_INFO info;
                lmi_fill_info(library, at, &info);
                callback(&info, data);
            }
            at = lmi_lower_bound(library, last);
            if (at < library->dir.count && strcmp(lmi_ent(library, at).name, last) == 0) ++at;
        }
        qwstg_fee(storage, compiled);
        return LMI_OK;
    } catch (...) {
        return LMI_ERR_IO;
    }
}
