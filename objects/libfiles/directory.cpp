/* Opening a library: locating its header (at offset 0, else through the TRL* trailer in the last
 * 512 bytes), checking the header against the file, reading the NOD* chain and every ENT* block
 * into the sorted in-memory directory, and, for a read-write open, checking every DAT* chain so
 * that each block has one owner and rebuilding the free blocks from the blocks nobody owns.
 * Every block number read from the file is range-checked and every chain walked at most once per
 * block; any failure answers LMI_ERR_DAMAGED. Also the library-level exports: create, delete, open,
 * close and find. Relies on the block store (store.cpp) and Win32 files. */
#include "objects/libfiles/library.h"

#include <stdlib.h>

#include <algorithm>

namespace {

bool header_recognised(const LMI_HDR_BLOCK& header)
{
    char product[LMI_PRODUCT_FIELD] = {};
    memcpy(product, LMI_PRODUCT_NAME, sizeof LMI_PRODUCT_NAME - 1);
    return memcmp(header.tag, LMI_TAG_HDR, LMI_TAG_SIZE) == 0 &&
           memcmp(header.product, product, LMI_PRODUCT_FIELD) == 0 &&
           memcmp(header.format, LMI_FORMAT, LMI_FORMAT_FIELD) == 0;
}

bool file_size(HANDLE file, uint64_t* size)
{
    LARGE_INTEGER n;
    if (!GetFileSizeEx(file, &n)) return false;
    *size = static_cast<uint64_t>(n.QuadPart);
    return true;
}

bool read_absolute(HANDLE file, uint64_t at, void* data, DWORD length)
{
    OVERLAPPED where = {};
    where.Offset = static_cast<DWORD>(at);
    where.OffsetHigh = static_cast<DWORD>(at >> 32);
    DWORD done = 0;
    return ReadFile(file, data, length, &done, &where) && done == length;
}

/* Finds the header: sets base, appended and the header. -3 when the file holds no library, -8
 * when the header does not agree with the file, -1 on a read failure. */
long locate(LMI_LIBRARY* library)
{
    uint64_t size = 0;
    if (!file_size(library->file, &size)) return LMI_ERR_IO;
    LMI_HDR_BLOCK header;
    LMI_TRL_BLOCK trailer = {};
    bool found = false;
    bool appended = false;
    uint64_t base = 0;
    if (size >= LMI_BLOCK_SIZE) {
        if (!read_absolute(library->file, 0, &header, LMI_BLOCK_SIZE)) return LMI_ERR_IO;
        found = header_recognised(header);
    }
    if (size >= 2 * LMI_BLOCK_SIZE) {
        if (!read_absolute(library->file, size - LMI_BLOCK_SIZE, &trailer, LMI_BLOCK_SIZE))
            return LMI_ERR_IO;
        bool has_trailer = memcmp(trailer.tag, LMI_TAG_TRL, LMI_TAG_SIZE) == 0;
        if (found) {
            /* A library at offset 0 may still carry a trailer when it was appended to nothing. */
            appended = has_trailer && trailer.base == 0 && trailer.block_count >= header.block_count &&
                       size == (static_cast<uint64_t>(trailer.block_count) + 1) * LMI_BLOCK_SIZE;
        } else if (has_trailer && trailer.base <= size - 2 * LMI_BLOCK_SIZE) {
            base = trailer.base;
            if (!read_absolute(library->file, base, &header, LMI_BLOCK_SIZE)) return LMI_ERR_IO;
            found = appended = header_recognised(header);
        }
    }
    if (!found) return LMI_ERR_NOT_LIBRARY;

    uint64_t blocks = static_cast<uint64_t>(header.block_count) * LMI_BLOCK_SIZE;
    if (header.block_count < 1 || header.first_free >= header.block_count ||
        header.first_node >= header.block_count || header.entry_count >= header.block_count)
        return LMI_ERR_DAMAGED;
    if (appended) {
        /* A write stopped between its first block beyond the old end and the flush leaves blocks
         * after the header's count, with the trailer behind them. */
        if (trailer.block_count < header.block_count ||
            size != base + static_cast<uint64_t>(trailer.block_count) * LMI_BLOCK_SIZE + LMI_BLOCK_SIZE)
            return LMI_ERR_DAMAGED;
    } else if (size < blocks) {
        return LMI_ERR_DAMAGED; /* truncated */
    }
    header.comment[LMI_COMMENT_FIELD - 1] = '\0';
    library->header = header;
    library->disk_block_count = header.block_count;
    library->trailer_at = appended ? trailer.block_count : 0;
    library->base = static_cast<uint32_t>(base);
    library->appended = appended;
    return LMI_OK;
}

bool entry_sound(const LMI_LIBRARY* library, LMI_ENT_BLOCK* ent)
{
    if (memcmp(ent->tag, LMI_TAG_ENT, LMI_TAG_SIZE) != 0) return false;
    ent->name[LMI_NAME_FIELD - 1] = '\0';
    ent->comment[LMI_COMMENT_FIELD - 1] = '\0';
    if (!ent->name[0]) return false;
    if (ent->data_blocks != lmi_data_blocks_for(ent->length)) return false;
    if (ent->length == 0) return ent->first_data == 0;
    return lmi_block_in_range(library, ent->first_data);
}

/* The sort of the reads moves 8-byte keys. */
int compare_keys(const void* a, const void* b)
{
    uint64_t x = *static_cast<const uint64_t*>(a), y = *static_cast<const uint64_t*>(b);
    return x < y ? -1 : x > y;
}

/* ENT* blocks lying within this many blocks of each other are read in one call at open: the
 * blocks between (mostly the entries' data) cost less read along than a call of their own. */
constexpr uint32_t kEntrySpanBlocks = 256;

/* Reads the ENT* blocks of the directory in block order, those that lie within a span of
 * kEntrySpanBlocks in one call, and checks each. */
long read_entry_blocks(LMI_LIBRARY* library)
{
    LmiVec<LmiDirEntry>& dir = library->dir;
    if (dir.count == 0) return LMI_OK;
    qwstg_context* storage = library->storage;
    LmiVec<uint64_t> order = {};
    LmiVec<unsigned char> span = {};
    if (!order.reserve(storage, dir.count) || !span.reserve(storage, kEntrySpanBlocks * LMI_BLOCK_SIZE)) {
        order.release(storage);
        return LMI_ERR_NO_MEMORY;
    }
    for (uint32_t i = 0; i < dir.count; ++i) order.items[i] = (static_cast<uint64_t>(dir.items[i].ent_block) << 32) | i;
    order.count = dir.count;
    qsort(order.items, order.count, sizeof(uint64_t), compare_keys);
    long rc = LMI_OK;
    for (uint32_t i = 0; rc == LMI_OK && i < order.count;) {
        uint32_t first = static_cast<uint32_t>(order.items[i] >> 32);
        uint32_t j = i + 1;
        while (j < order.count && static_cast<uint32_t>(order.items[j] >> 32) - first < kEntrySpanBlocks) ++j;
        uint32_t blocks = static_cast<uint32_t>(order.items[j - 1] >> 32) - first + 1;
        if (!lmi_read_at(library, static_cast<uint64_t>(first) * LMI_BLOCK_SIZE, span.items, blocks * LMI_BLOCK_SIZE)) {
            rc = LMI_ERR_IO;
            break;
        }
        for (; i < j; ++i) {
            const uint32_t at = static_cast<uint32_t>(order.items[i]);
            LMI_ENT_BLOCK& ent = lmi_ent(library, at);
            memcpy(&ent, span.items + (dir.items[at].ent_block - first) * LMI_BLOCK_SIZE, LMI_BLOCK_SIZE);
            if (!entry_sound(library, &ent)) {
                rc = LMI_ERR_DAMAGED;
                break;
            }
            fjstrlwr(ent.name);
        }
    }
    order.release(storage);
    span.release(storage);
    return rc;
}

/* Puts the directory in name order. The writer keeps the NOD* chain in that order, so mostly this
 * is one pass; a chain out of order is sorted (its 8-byte entries, not the records). */
long sort_by_name(LMI_LIBRARY* library)
{
    LmiVec<LmiDirEntry>& dir = library->dir;
    uint32_t i = 1;
    while (i < dir.count && strcmp(lmi_ent(library, i - 1).name, lmi_ent(library, i).name) < 0) ++i;
    if (i >= dir.count) return LMI_OK;
    const LMI_ENT_BLOCK* records = library->records.items;
    std::sort(dir.items, dir.items + dir.count, [records](const LmiDirEntry& a, const LmiDirEntry& b) {
        return strcmp(records[a.record].name, records[b.record].name) < 0;
    });
    return LMI_OK;
}

/* Reads the NOD* chain and every ENT* block. `owned` gets one byte per block, set for the header,
 * the directory blocks and the entry blocks. */
long load_directory(LMI_LIBRARY* library, LmiVec<unsigned char>* owned)
{
    qwstg_context* storage = library->storage;
    uint32_t count = library->header.block_count;
    if (!owned->reserve(storage, count)) return LMI_ERR_NO_MEMORY;
    memset(owned->items, 0, count);
    owned->count = count;
    owned->items[0] = 1;
    if (!library->dir.reserve(storage, library->header.entry_count)) return LMI_ERR_NO_MEMORY;

    for (uint32_t node = library->header.first_node; node != 0;) {
        if (!lmi_block_in_range(library, node) || owned->items[node]) return LMI_ERR_DAMAGED;
        owned->items[node] = 1;
        LMI_NOD_BLOCK block;
        if (!lmi_read_block(library, node, &block)) return LMI_ERR_IO;
        if (memcmp(block.tag, LMI_TAG_NOD, LMI_TAG_SIZE) != 0 || block.used > LMI_NODE_SLOTS)
            return LMI_ERR_DAMAGED;
        if (!library->nodes.push(storage, node)) return LMI_ERR_NO_MEMORY;
        for (uint32_t k = 0; k < block.used; ++k) {
            uint32_t slot = block.slots[k];
            if (!lmi_block_in_range(library, slot) || owned->items[slot]) return LMI_ERR_DAMAGED;
            owned->items[slot] = 1;
            LmiDirEntry entry;
            entry.ent_block = slot;
            entry.record = library->dir.count;
            if (!library->dir.push(storage, entry)) return LMI_ERR_NO_MEMORY;
        }
        node = block.next;
    }
    if (library->dir.count != library->header.entry_count) return LMI_ERR_DAMAGED;
    if (!library->records.reserve(storage, library->dir.count)) return LMI_ERR_NO_MEMORY;
    library->records.count = library->dir.count;
    long rc = read_entry_blocks(library);
    if (rc == LMI_OK) rc = sort_by_name(library);
    if (rc != LMI_OK) return rc;
    for (uint32_t i = 1; i < library->dir.count; ++i)
        if (strcmp(lmi_ent(library, i - 1).name, lmi_ent(library, i).name) == 0)
            return LMI_ERR_DAMAGED;
    return LMI_OK;
}

/* What the ownership check keeps of each block. */
struct BlockHead {
    uint32_t next;
    uint32_t used;
    uint32_t is_data;
};

/* A read-write open checks that every DAT* chain is whole and owns its blocks alone, then frees
 * every block nobody owns (the lowest is taken first). */
long check_ownership(LMI_LIBRARY* library, LmiVec<unsigned char>* owned)
{
    qwstg_context* storage = library->storage;
    uint32_t count = library->header.block_count;
    LmiVec<BlockHead> heads = {};
    LmiVec<unsigned char> chunk = {};
    const uint32_t chunk_blocks = 128;
    long rc = LMI_OK;
    if (!heads.reserve(storage, count) || !chunk.reserve(storage, chunk_blocks * LMI_BLOCK_SIZE)) {
        rc = LMI_ERR_NO_MEMORY;
    }
    for (uint32_t first = 1; rc == LMI_OK && first < count; first += chunk_blocks) {
        uint32_t n = count - first < chunk_blocks ? count - first : chunk_blocks;
        if (!lmi_read_at(library, static_cast<uint64_t>(first) * LMI_BLOCK_SIZE, chunk.items, n * LMI_BLOCK_SIZE)) {
            rc = LMI_ERR_IO;
            break;
        }
        for (uint32_t i = 0; i < n; ++i) {
            const LMI_DAT_BLOCK* block = reinterpret_cast<const LMI_DAT_BLOCK*>(chunk.items + i * LMI_BLOCK_SIZE);
            BlockHead& head = heads.items[first + i];
            head.is_data = memcmp(block->tag, LMI_TAG_DAT, LMI_TAG_SIZE) == 0;
            head.next = block->next;
            head.used = block->used;
        }
    }
    for (uint32_t e = 0; rc == LMI_OK && e < library->dir.count; ++e) {
        const LMI_ENT_BLOCK& ent = lmi_ent(library, e);
        uint32_t block = ent.first_data;
        for (uint32_t k = 0; k < ent.data_blocks; ++k) {
            uint32_t expected = k + 1 < ent.data_blocks ? LMI_DATA_BYTES : ent.length - k * LMI_DATA_BYTES;
            if (!lmi_block_in_range(library, block) || owned->items[block] || !heads.items[block].is_data ||
                heads.items[block].used != expected) {
                rc = LMI_ERR_DAMAGED;
                break;
            }
            owned->items[block] = 1;
            block = heads.items[block].next;
        }
        if (rc == LMI_OK && block != 0) rc = LMI_ERR_DAMAGED;
    }
    heads.release(storage);
    chunk.release(storage);
    if (rc != LMI_OK) return rc;

    for (uint32_t block = count; block-- > 1;) {
        if (!owned->items[block] && !library->free_blocks.push(storage, block)) return LMI_ERR_NO_MEMORY;
    }
    library->free_clean = 0;
    return LMI_OK;
}

/* Locates the header and reads the directory (again, for a refresh). */
long load(LMI_LIBRARY* library)
{
    library->reader.ahead_count = 0; /* read under the directory being replaced */
    library->dir.count = 0;
    library->records.count = 0;
    library->nodes.count = 0;
    library->free_blocks.count = 0;
    library->pending.count = 0;
    long rc = locate(library);
    LmiVec<unsigned char> owned = {};
    if (rc == LMI_OK) rc = load_directory(library, &owned);
    if (rc == LMI_OK && library->writable) rc = check_ownership(library, &owned);
    owned.release(library->storage);
    if (rc != LMI_OK) {
        /* Nothing of a directory that failed a check is used. */
        library->dir.count = 0;
        library->records.count = 0;
        library->nodes.count = 0;
        library->free_blocks.count = 0;
    }
    library->load_error = rc;
    return rc;
}

void free_handle(LMI_LIBRARY* library)
{
    qwstg_context* storage = library->storage;
    if (library->writable) lmi_unregister_writer(library);
    if (library->file != INVALID_HANDLE_VALUE) CloseHandle(library->file);
    library->dir.release(storage);
    library->records.release(storage);
    library->nodes.release(storage);
    library->free_blocks.release(storage);
    library->pending.release(storage);
    library->writer.chain.release(storage);
    if (library->exe_target) qwstg_fee(storage, library->exe_target);
    if (library->exe_temp) qwstg_fee(storage, library->exe_temp);
    library->magic = 0;
    qwstg_fee(storage, library);
}

HANDLE open_file(const char* path, bool writable)
{
    /* Readers share the file with each other and with one writer (the header's generation tells
     * them it changed); a writer shares it with readers only. */
    return CreateFileA(path, writable ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ,
                       writable ? FILE_SHARE_READ : FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool has_library_extension(const char* path)
{
    const char* slash = strrchr(path, '\\');
    const char* dot = strrchr(slash ? slash : path, '.');
    if (!dot) return false;
    static const char* const extensions[] = {".qwl", ".qwd", ".tmp"};
    for (const char* extension : extensions)
        if (lstrcmpiA(dot, extension) == 0) return true;
    return false;
}

} // namespace

long lmi_find(const LMI_LIBRARY* library, const char* name)
{
    uint32_t at = lmi_lower_bound(library, name);
    if (at < library->dir.count && strcmp(lmi_ent(library, at).name, name) == 0) return static_cast<long>(at);
    return -1;
}

uint32_t lmi_lower_bound(const LMI_LIBRARY* library, const char* name)
{
    uint32_t low = 0;
    uint32_t high = library->dir.count;
    while (low < high) {
        uint32_t mid = low + (high - low) / 2;
        if (strcmp(lmi_ent(library, mid).name, name) < 0) low = mid + 1;
        else high = mid;
    }
    return low;
}

void lmi_fill_info(const LMI_LIBRARY* library, uint32_t index, LMI_ENTRY_INFO* info)
{
    const LMI_ENT_BLOCK& ent = lmi_ent(library, index);
    memset(info, 0, sizeof *info);
    memcpy(info->name, ent.name, LMI_NAME_FIELD);
    memcpy(info->comment, ent.comment, LMI_COMMENT_FIELD);
    info->created = ent.created;
    info->modified = ent.modified;
    info->length = ent.length;
    info->ent_block = library->dir.items[index].ent_block;
}

long lmi_refresh_if_changed(LMI_LIBRARY* library)
{
    /* A writer holds the file alone among writers, so only readers can fall behind. */
    if (library->writable) return LMI_OK;
    lmi_flush_writers_of(library->key);
    /* The file's change word has not moved since the header was last checked: no writer wrote a
     * header since, and the handle stayed open, so the file is the one that was read. */
    LONG word = 0;
    bool has_word = lmi_change_word_read(library, &word);
    if (has_word && library->change_seen_valid && library->change_seen == word && library->load_error == LMI_OK)
        return LMI_OK;
    library->change_seen_valid = false;
    /* Every flush raises the generation, so the numbers up to it tell whether the file moved on. */
    const DWORD numbers = offsetof(LMI_HDR_BLOCK, comment);
    LMI_HDR_BLOCK now;
    long rc = LMI_OK;
    if (library->load_error != LMI_OK || !lmi_read_at(library, 0, &now, numbers) ||
        memcmp(&now, &library->header, numbers) != 0)
        rc = load(library);
    if (rc == LMI_OK && has_word) {
        library->change_seen = word;
        library->change_seen_valid = true;
    }
    return rc;
}

long lmi_open_path(qwstg_context* storage, const char* path, bool writable, LMI_LIBRARY** out)
{
    *out = nullptr;
    void* block = qwstg_alc(storage, sizeof(LMI_LIBRARY), nullptr);
    if (!block) return LMI_ERR_NO_MEMORY;
    LMI_LIBRARY* library = static_cast<LMI_LIBRARY*>(block);
    memset(library, 0, sizeof *library);
    library->magic = LMI_HANDLE_MAGIC;
    library->storage = storage;
    library->writable = writable;
    lstrcpynA(library->path, path, MAX_PATH);
    lmi_path_key(path, library->key);
    if (!writable) lmi_flush_writers_of(library->key);
    lmi_attach_change_word(library);
    LONG word = 0;
    bool has_word = !writable && lmi_change_word_read(library, &word);
    library->file = open_file(path, writable);
    if (library->file == INVALID_HANDLE_VALUE) {
        library->writable = false; /* never registered */
        free_handle(library);
        return LMI_ERR_IO;
    }
    long rc = load(library);
    if (rc != LMI_OK) {
        library->writable = false;
        free_handle(library);
        return rc;
    }
    library->change_seen = word;
    library->change_seen_valid = has_word;
    if (writable) lmi_register_writer(library);
    *out = library;
    return LMI_OK;
}

void lmi_close_file(LMI_LIBRARY* library)
{
    if (library->entry_state != LMI_ENTRY_NONE) lmi_close_entry(library);
    if (library->file != INVALID_HANDLE_VALUE) lmi_flush(library); /* the end of a work unit */
    if (library->file != INVALID_HANDLE_VALUE) CloseHandle(library->file);
    library->file = INVALID_HANDLE_VALUE;
    library->change_seen_valid = false; /* anything may write the file while it is closed */
    library->reader.ahead_count = 0;
}

long lmi_ensure_open(LMI_LIBRARY* library)
{
    if (library->file != INVALID_HANDLE_VALUE) return LMI_OK;
    library->file = open_file(library->path, library->writable);
    if (library->file == INVALID_HANDLE_VALUE) return LMI_ERR_IO;
    return lmi_refresh_if_changed(library);
}

long lmi_close_for_good(LMI_LIBRARY* library)
{
    long rc = LMI_OK;
    if (library->file != INVALID_HANDLE_VALUE) {
        if (library->entry_state != LMI_ENTRY_NONE) rc = lmi_close_entry(library);
        long flushed = lmi_flush(library);
        if (rc == LMI_OK) rc = flushed;
    }
    free_handle(library);
    return rc;
}

/* ---- exports ---- */

long QWAPI LMI_CreateLibrary(qwstg_context* storage, const char* path, const char* comment)
{
    try {
        (void)storage;
        char full[MAX_PATH];
        if (!lmi_full_path(path, full) || !has_library_extension(full)) return LMI_ERR_BAD_NAME;
        HANDLE file = CreateFileA(full, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            DWORD error = GetLastError();
            return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? LMI_ERR_EXISTS : LMI_ERR_IO;
        }
        LMI_HDR_BLOCK header = {};
        memcpy(header.tag, LMI_TAG_HDR, LMI_TAG_SIZE);
        memcpy(header.product, LMI_PRODUCT_NAME, sizeof LMI_PRODUCT_NAME - 1);
        memcpy(header.format, LMI_FORMAT, LMI_FORMAT_FIELD);
        header.block_count = 1;
        header.created = header.modified = lmi_now();
        lmi_copy_field(header.comment, LMI_COMMENT_FIELD, comment);
        DWORD done = 0;
        BOOL written = WriteFile(file, &header, LMI_BLOCK_SIZE, &done, nullptr) && done == LMI_BLOCK_SIZE;
        CloseHandle(file);
        if (!written) {
            DeleteFileA(full);
            return LMI_ERR_IO;
        }
        return LMI_OK;
    } catch (...) {
        return LMI_ERR_IO;
    }
}

long QWAPI LMI_DeleteLibrary(qwstg_context* storage, const char* path)
{
    try {
        char full[MAX_PATH];
        if (!storage || !lmi_full_path(path, full)) return LMI_ERR_NOT_LIBRARY;
        LMI_LIBRARY* library = nullptr;
        if (lmi_open_path(storage, full, false, &library) != LMI_OK) return LMI_ERR_NOT_LIBRARY;
        lmi_close_for_good(library);
        return DeleteFileA(full) ? LMI_OK : LMI_ERR_IO;
    } catch (...) {
        return LMI_ERR_IO;
    }
}

LMI_LIBRARY* QWAPI LMI_OpenLibrary(qwstg_context* storage, const char* path, long mode, long reserved)
{
    try {
        (void)reserved;
        if (!storage || mode < LMI_MODE_READ || mode > LMI_MODE_WRITE) return nullptr;
        char full[MAX_PATH];
        if (!lmi_resolve_path(path, true, full)) return nullptr;
        LMI_LIBRARY* library = nullptr;
        lmi_open_path(storage, full, mode != LMI_MODE_READ, &library);
        return library;
    } catch (...) {
        return nullptr;
    }
}

long QWAPI LMI_CloseLibrary(LMI_LIBRARY* library)
{
    try {
        if (!lmi_is_handle(library)) return LMI_ERR_IO;
        if (library->cache) {
            return library->entry_state != LMI_ENTRY_NONE ? lmi_close_entry(library) : LMI_OK;
        }
        if (library->exe_target) return LMI_CloseExecutable(library);
        return lmi_close_for_good(library);
    } catch (...) {
        return LMI_ERR_IO;
    }
}

long QWAPI LMI_FindEntry(qwstg_context* storage, const char* name, const char* library_path)
{
    try {
        LMI_LIBRARY* library = LMI_OpenLibrary(storage, library_path, LMI_MODE_READ, 0);
        if (!library) return LMI_ERR_NO_LIBRARY;
        char lower[LMI_NAME_FIELD];
        long rc = lmi_lower_name(name, lower) && lmi_find(library, lower) >= 0 ? LMI_OK : LMI_ERR_NOT_LIBRARY;
        lmi_close_for_good(library);
        return rc;
    } catch (...) {
        return LMI_ERR_IO;
    }
}
