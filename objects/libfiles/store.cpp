/* The block store of an open library: positioned reads and writes of whole blocks, allocation
 * from the free blocks or at the end, and the flush that writes the directory, the header, the
 * free chain and the trailer in an order that keeps the file readable at every step:
 *   1. a changed directory goes to fresh NOD* blocks (the old chain stays whole meanwhile);
 *   2. the header switches to it and raises the generation;
 *   3. only then are released blocks marked FRE*, and the trailer written.
 * An appended library keeps a trailer at its end meanwhile: one goes to the grown end before a
 * block beyond the old end is written, and the flush moves it back behind the header's count.
 * New entries wait for the flush, which runs once per batch (see lmi_flush in library.h), and
 * adjacent block writes are staged into one call. Relies on the handle of library.h and Win32 files. */
#include "objects/libfiles/library.h"
#include "objects/session/session.h"

LMI_WRITE_OBSERVER lmi_write_observer = nullptr;
LMI_WRITE_FAULT lmi_write_fault = nullptr;

namespace {

/* A seek and a plain read or write: under the emulated file system this costs a fraction of a
 * transfer positioned through an OVERLAPPED offset. */
bool transfer(LMI_LIBRARY* library, uint64_t offset, void* data, DWORD length, bool writing)
{
    if (library->file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(static_cast<uint64_t>(library->base) + offset);
    if (!SetFilePointerEx(library->file, at, nullptr, FILE_BEGIN)) return false;
    if (writing && lmi_write_fault && lmi_write_fault(data, static_cast<uint64_t>(at.QuadPart), length))
        return false;
    DWORD done = 0;
    BOOL ok = writing ? WriteFile(library->file, data, length, &done, nullptr)
                      : ReadFile(library->file, data, length, &done, nullptr);
    if (ok && done == length && writing && lmi_write_observer)
        lmi_write_observer(data, static_cast<uint64_t>(at.QuadPart), length);
    return ok && done == length;
}

/* An appended library must end with its trailer at every step: before a block at or beyond the
 * trailer is written, a trailer goes to the grown end (the blocks between are not the header's
 * yet, which the reader allows). */
bool grow_trailer(LMI_LIBRARY* library, uint32_t blocks)
{
    if (!library->appended || blocks <= library->trailer_at) return true;
    LMI_TRL_BLOCK trailer = {};
    memcpy(trailer.tag, LMI_TAG_TRL, LMI_TAG_SIZE);
    trailer.base = library->base;
    trailer.block_count = blocks;
    if (!transfer(library, static_cast<uint64_t>(blocks) * LMI_BLOCK_SIZE, &trailer, LMI_BLOCK_SIZE, true))
        return false;
    library->trailer_at = blocks;
    return true;
}

/* Writes the staged run of adjacent blocks in one call. */
bool write_staged(LMI_LIBRARY* library)
{
    if (library->staged_count == 0) return true;
    if (!grow_trailer(library, library->staged_first + library->staged_count)) return false;
    DWORD length = library->staged_count * LMI_BLOCK_SIZE;
    library->staged_count = 0;
    return transfer(library, static_cast<uint64_t>(library->staged_first) * LMI_BLOCK_SIZE, library->staged,
                    length, true);
}

/* The highest block count a library may reach: every offset, the trailer's included, must stay
 * a 32-bit number. */
uint32_t max_block_count(const LMI_LIBRARY* library)
{
    uint64_t room = 0xFFFFFFFFull - library->base - LMI_BLOCK_SIZE;
    return static_cast<uint32_t>(room / LMI_BLOCK_SIZE);
}

bool set_end(LMI_LIBRARY* library, uint64_t length)
{
    if (!write_staged(library)) return false;
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(library->base + length);
    if (lmi_write_fault && lmi_write_fault(nullptr, static_cast<uint64_t>(at.QuadPart), 0)) return false;
    bool ok = SetFilePointerEx(library->file, at, nullptr, FILE_BEGIN) && SetEndOfFile(library->file);
    if (ok && lmi_write_observer) lmi_write_observer(nullptr, static_cast<uint64_t>(at.QuadPart), 0);
    return ok;
}

/* Step 1 of the flush: the directory in NOD* blocks taken from the free ones. */
long write_directory(LMI_LIBRARY* library, LmiVec<uint32_t>* fresh)
{
    uint32_t needed = (library->dir.count + LMI_NODE_SLOTS - 1) / LMI_NODE_SLOTS;
    for (uint32_t i = 0; i < needed; ++i) {
        uint32_t block = 0;
        long rc = lmi_alloc_block(library, &block);
        if (rc != LMI_OK) return rc;
        if (!fresh->push(library->storage, block)) return LMI_ERR_NO_MEMORY;
    }
    for (uint32_t i = 0; i < needed; ++i) {
        LMI_NOD_BLOCK node = {};
        memcpy(node.tag, LMI_TAG_NOD, LMI_TAG_SIZE);
        node.next = i + 1 < needed ? fresh->items[i + 1] : 0;
        uint32_t first = i * LMI_NODE_SLOTS;
        uint32_t left = library->dir.count - first;
        node.used = left < LMI_NODE_SLOTS ? left : LMI_NODE_SLOTS;
        for (uint32_t k = 0; k < node.used; ++k) node.slots[k] = library->dir.items[first + k].ent_block;
        if (!lmi_write_block(library, fresh->items[i], &node)) return LMI_ERR_IO;
    }
    return LMI_OK;
}

/* The read-write handles open in this process, so that a reader of the same file can have their
 * committed entries flushed before it reads the directory. */
CRITICAL_SECTION* writers_lock()
{
    static CRITICAL_SECTION lock;
    static const bool ready = (InitializeCriticalSection(&lock), true);
    (void)ready;
    return &lock;
}
LMI_LIBRARY* writers = nullptr;

} // namespace

void lmi_register_writer(LMI_LIBRARY* library)
{
    EnterCriticalSection(writers_lock());
    library->owner_thread = GetCurrentThreadId();
    library->next_writer = writers;
    writers = library;
    LeaveCriticalSection(writers_lock());
}

void lmi_unregister_writer(LMI_LIBRARY* library)
{
    EnterCriticalSection(writers_lock());
    for (LMI_LIBRARY** at = &writers; *at; at = &(*at)->next_writer) {
        if (*at == library) {
            *at = library->next_writer;
            break;
        }
    }
    library->next_writer = nullptr;
    LeaveCriticalSection(writers_lock());
}

void lmi_flush_writers_of(const char* key)
{
    /* Only this thread's writers: another thread's handle is its own to use. A flush that fails
     * leaves the reader with the directory as the file holds it. */
    EnterCriticalSection(writers_lock());
    DWORD thread = GetCurrentThreadId();
    for (LMI_LIBRARY* w = writers; w; w = w->next_writer)
        if (w->owner_thread == thread && w->file != INVALID_HANDLE_VALUE && strcmp(w->key, key) == 0) lmi_flush(w);
    LeaveCriticalSection(writers_lock());
}

bool lmi_is_handle(const LMI_LIBRARY* library)
{
    return library && library->magic == LMI_HANDLE_MAGIC;
}

bool lmi_read_at(LMI_LIBRARY* library, uint64_t offset, void* data, DWORD length)
{
    uint64_t staged_at = static_cast<uint64_t>(library->staged_first) * LMI_BLOCK_SIZE;
    uint64_t staged_end = staged_at + static_cast<uint64_t>(library->staged_count) * LMI_BLOCK_SIZE;
    if (library->staged_count && offset < staged_end && offset + length > staged_at && !write_staged(library))
        return false;
    return transfer(library, offset, data, length, false);
}

bool lmi_write_at(LMI_LIBRARY* library, uint64_t offset, const void* data, DWORD length)
{
    /* Writes reach the file in the order they were made: the staged run goes first. */
    return write_staged(library) && transfer(library, offset, const_cast<void*>(data), length, true);
}

bool lmi_write_staged(LMI_LIBRARY* library)
{
    return write_staged(library);
}

bool lmi_block_in_range(const LMI_LIBRARY* library, uint32_t block)
{
    return block >= 1 && block < library->header.block_count;
}

bool lmi_read_block(LMI_LIBRARY* library, uint32_t block, void* data)
{
    return lmi_block_in_range(library, block) &&
           lmi_read_at(library, static_cast<uint64_t>(block) * LMI_BLOCK_SIZE, data, LMI_BLOCK_SIZE);
}

bool lmi_write_block(LMI_LIBRARY* library, uint32_t block, const void* data)
{
    if (!lmi_block_in_range(library, block)) return false;
    /* A block that does not continue the staged run sends the run out first, so the file sees
     * every write in the order it was made, only in fewer calls. */
    if (library->staged_count &&
        (block != library->staged_first + library->staged_count || library->staged_count == LMI_STAGE_BLOCKS) &&
        !write_staged(library))
        return false;
    if (library->staged_count == 0) library->staged_first = block;
    memcpy(library->staged + library->staged_count * LMI_BLOCK_SIZE, data, LMI_BLOCK_SIZE);
    library->staged_count += 1;
    return true;
}

long lmi_alloc_block(LMI_LIBRARY* library, uint32_t* block)
{
    if (library->free_blocks.count > 0) {
        *block = library->free_blocks.items[--library->free_blocks.count];
        if (library->free_clean > library->free_blocks.count)
            library->free_clean = library->free_blocks.count;
    } else {
        if (library->header.block_count >= max_block_count(library)) return LMI_ERR_IO;
        *block = library->header.block_count++;
    }
    library->dirty = true;
    return LMI_OK;
}

void lmi_release_unreferenced(LMI_LIBRARY* library, const uint32_t* blocks, uint32_t count)
{
    /* A block that cannot be recorded is only lost to reuse; the next read-write open finds it. */
    for (uint32_t i = 0; i < count; ++i) library->free_blocks.push(library->storage, blocks[i]);
    library->dirty = true;
}

void lmi_release_pending(LMI_LIBRARY* library, uint32_t block)
{
    library->pending.push(library->storage, block);
    library->dirty = true;
}

long lmi_collect_chain(LMI_LIBRARY* library, const LMI_ENT_BLOCK& ent, LmiVec<uint32_t>* out)
{
    uint32_t block = ent.first_data;
    for (uint32_t k = 0; k < ent.data_blocks; ++k) {
        struct {
            char tag[LMI_TAG_SIZE];
            uint32_t next;
        } head;
        if (!lmi_block_in_range(library, block)) return LMI_ERR_DAMAGED;
        if (!lmi_read_at(library, static_cast<uint64_t>(block) * LMI_BLOCK_SIZE, &head, sizeof head))
            return LMI_ERR_IO;
        if (memcmp(head.tag, LMI_TAG_DAT, LMI_TAG_SIZE) != 0) return LMI_ERR_DAMAGED;
        if (!out->push(library->storage, block)) return LMI_ERR_NO_MEMORY;
        block = head.next;
    }
    return block == 0 ? LMI_OK : LMI_ERR_DAMAGED;
}

long lmi_write_header(LMI_LIBRARY* library)
{
    /* The header never counts blocks beyond an appended library's trailer. */
    if (!write_staged(library) || !grow_trailer(library, library->header.block_count)) return LMI_ERR_IO;
    bool written = lmi_write_at(library, 0, &library->header, LMI_BLOCK_SIZE);
    lmi_signal_change(library); /* a write that failed may still have changed the file */
    ob_declarations_changed();  /* the directory it names may list other entries */
    if (!written) return LMI_ERR_IO;
    library->disk_block_count = library->header.block_count;
    return LMI_OK;
}

long lmi_flush(LMI_LIBRARY* library)
{
    if (!library->writable || !library->dirty) return LMI_OK;
    qwstg_context* storage = library->storage;
    LMI_HDR_BLOCK& header = library->header;

    LmiVec<uint32_t> fresh = {};
    if (library->dir_changed) {
        long rc = write_directory(library, &fresh);
        if (rc != LMI_OK) {
            lmi_release_unreferenced(library, fresh.items, fresh.count);
            fresh.release(storage);
            return rc;
        }
    }

    /* What becomes free once the header no longer refers to it. */
    LmiVec<uint32_t> released = {};
    bool recorded = released.reserve(storage, library->pending.count +
                                                  (library->dir_changed ? library->nodes.count : 0));
    if (recorded) {
        for (uint32_t i = 0; i < library->pending.count; ++i) released.push(storage, library->pending.items[i]);
        if (library->dir_changed)
            for (uint32_t i = 0; i < library->nodes.count; ++i) released.push(storage, library->nodes.items[i]);
    }

    uint32_t free_head = 0;
    if (recorded && released.count) free_head = released.items[released.count - 1];
    else if (library->free_blocks.count) free_head = library->free_blocks.items[library->free_blocks.count - 1];

    header.first_free = free_head;
    if (library->dir_changed) header.first_node = fresh.count ? fresh.items[0] : 0;
    header.entry_count = library->dir.count;
    header.generation += 1;
    header.modified = lmi_now();
    long rc = lmi_write_header(library);
    if (rc != LMI_OK) {
        header.generation -= 1;
        lmi_release_unreferenced(library, fresh.items, fresh.count);
        fresh.release(storage);
        released.release(storage);
        return rc;
    }

    /* The file now refers to the new directory: the old one and the pending blocks are free. */
    if (library->dir_changed) {
        library->nodes.release(storage);
        library->nodes = fresh;
        fresh = {};
        library->dir_changed = false;
    }
    if (recorded) {
        for (uint32_t i = 0; i < released.count; ++i) library->free_blocks.push(storage, released.items[i]);
        library->pending.count = 0;
    }
    released.release(storage);

    for (uint32_t i = library->free_clean; i < library->free_blocks.count; ++i) {
        LMI_FRE_BLOCK free_block = {};
        memcpy(free_block.tag, LMI_TAG_FRE, LMI_TAG_SIZE);
        free_block.next = i > 0 ? library->free_blocks.items[i - 1] : 0;
        if (!lmi_write_block(library, library->free_blocks.items[i], &free_block)) return LMI_ERR_IO;
        library->free_clean = i + 1;
    }

    uint64_t end = static_cast<uint64_t>(header.block_count) * LMI_BLOCK_SIZE;
    if (library->appended) {
        LMI_TRL_BLOCK trailer = {};
        memcpy(trailer.tag, LMI_TAG_TRL, LMI_TAG_SIZE);
        trailer.base = library->base;
        trailer.block_count = header.block_count;
        if (!lmi_write_at(library, end, &trailer, LMI_BLOCK_SIZE)) return LMI_ERR_IO;
        end += LMI_BLOCK_SIZE;
    }
    if (!set_end(library, end)) return LMI_ERR_IO;
    library->trailer_at = header.block_count;
    library->dirty = false;
    return LMI_OK;
}
