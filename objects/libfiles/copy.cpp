/* Copying between libraries: entries with their comment and times (LMI_CopyEntry, LMI_MoveEntry),
 * an entry as hexadecimal text, and the resources of a build (files and grid objects named in a
 * text) into a library. Every copy reads through its own checked chain reader, so the source's
 * open entry is not disturbed, and writes through a replacement that is committed only when the
 * whole copy went through. Relies on the entries and block store of library.h and Win32 files. */
#include "objects/libfiles/library.h"

#include <stdio.h>

namespace {

const uint32_t kChunk = 4096;

/* A chain reader of its own (its read-ahead is too big for the stack), in the library's
 * storage context. */
class ReaderOf {
public:
    explicit ReaderOf(LMI_LIBRARY* library)
        : storage_(library->storage), reader_(static_cast<LmiReader*>(qwstg_alc(storage_, sizeof(LmiReader), nullptr)))
    {
    }
    ~ReaderOf()
    {
        if (reader_) qwstg_fee(storage_, reader_);
    }
    ReaderOf(const ReaderOf&) = delete;
    ReaderOf& operator=(const ReaderOf&) = delete;
    LmiReader* get() const { return reader_; }

private:
    qwstg_context* storage_;
    LmiReader* reader_;
};

/* Copies one entry (its record taken by value: the target's commit may move the directory of the
 * same handle) into `target` as `name`, lower-cased and checked already. */
long copy_entry(LMI_LIBRARY* source, LMI_ENT_BLOCK ent, LMI_LIBRARY* target, const char* name)
{
    lmi_begin_write(target, name, ent.comment);
    LmiWriter& w = target->writer;
    w.keep_times = true;
    w.created = ent.created;
    w.modified = ent.modified;
    ReaderOf reader(source);
    if (!reader.get()) {
        w.error = LMI_ERR_NO_MEMORY;
        return lmi_close_entry(target);
    }
    lmi_reader_start(reader.get(), ent);
    unsigned char buffer[kChunk];
    for (;;) {
        long n = lmi_reader_read(source, reader.get(), buffer, kChunk);
        if (n < 0) {
            w.error = n;
            break;
        }
        if (n == 0) break;
        if (lmi_write_bytes(target, buffer, static_cast<uint32_t>(n)) < 0) break;
    }
    return lmi_close_entry(target);
}

/* Copy and move: the source entry, the checked target name, then the copy (and the delete). */
long transfer(const char* name, const char* new_name, LMI_LIBRARY* source, LMI_LIBRARY* target, bool move)
{
    long rc = lmi_usable(source, true);
    if (rc == LMI_OK) rc = lmi_usable(target, true);
    if (rc != LMI_OK) return rc;
    char source_name[LMI_NAME_FIELD];
    char target_name[LMI_NAME_FIELD];
    long index = lmi_lower_name(name, source_name) ? lmi_find(source, source_name) : -1;
    if (index < 0) return LMI_ERR_NO_ENTRY;
    const char* wanted = new_name ? new_name : name;
    if (!lmi_name_is_valid(wanted, false) || !lmi_lower_name(wanted, target_name)) return LMI_ERR_BAD_NAME;
    if (!target->writable || (move && !source->writable)) return LMI_ERR_READ_ONLY;
    if (move && source == target && strcmp(source_name, target_name) == 0) return LMI_OK;
    rc = copy_entry(source, lmi_ent(source, static_cast<uint32_t>(index)), target, target_name);
    if (rc != LMI_OK || !move) return rc;
    return LMI_DeleteEntry(source, source_name);
}

/* A file's bytes as the entry `name` (a resource: the name may hold folders). */
long copy_file(LMI_LIBRARY* target, const char* file_name, const char* name)
{
    HANDLE file = CreateFileA(file_name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return LMI_ERR_IO;
    lmi_begin_write(target, name, nullptr);
    unsigned char buffer[kChunk];
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(file, buffer, kChunk, &n, nullptr)) {
            target->writer.error = LMI_ERR_IO;
            break;
        }
        if (n == 0) break;
        if (lmi_write_bytes(target, buffer, n) < 0) break;
    }
    CloseHandle(file);
    return lmi_close_entry(target);
}

/* "library(object)": the grid object's ".rfo" entry and, when present, its ".bin" entry. */
long copy_grid_object(qwstg_context* storage, LMI_LIBRARY* target, const char* library_name,
                      const char* object)
{
    LMI_LIBRARY* source = LMI_OpenLibrary(storage, library_name, LMI_MODE_READ, 0);
    if (!source) return LMI_ERR_NO_LIBRARY;
    char entry[LMI_NAME_FIELD + 8];
    snprintf(entry, sizeof entry, "%s.rfo", object);
    long rc = LMI_CopyEntry(storage, entry, nullptr, source, target);
    if (rc == LMI_OK) {
        snprintf(entry, sizeof entry, "%s.bin", object);
        char lower[LMI_NAME_FIELD];
        if (lmi_lower_name(entry, lower) && lmi_find(source, lower) >= 0)
            rc = LMI_CopyEntry(storage, entry, nullptr, source, target);
    }
    lmi_close_for_good(source);
    return rc;
}

long copy_resource(qwstg_context* storage, LMI_LIBRARY* target, const char* name, size_t length)
{
    if (name[length - 1] == ')') {
        const char* open = nullptr;
        for (const char* p = name; p < name + length; ++p)
            if (*p == '(') open = p;
        if (!open || open == name) return LMI_ERR_BAD_NAME;
        char library_name[MAX_PATH];
        char object[LMI_NAME_FIELD];
        size_t library_length = static_cast<size_t>(open - name);
        size_t object_length = length - library_length - 2;
        if (library_length >= MAX_PATH || object_length == 0 || object_length > LMI_NAME_MAX - 4)
            return LMI_ERR_BAD_NAME;
        memcpy(library_name, name, library_length);
        library_name[library_length] = '\0';
        memcpy(object, open + 1, object_length);
        object[object_length] = '\0';
        return copy_grid_object(storage, target, library_name, object);
    }
    char file_name[MAX_PATH];
    char entry[LMI_NAME_FIELD];
    if (length >= MAX_PATH) return LMI_ERR_BAD_NAME;
    memcpy(file_name, name, length);
    file_name[length] = '\0';
    if (!lmi_name_is_valid(file_name, true) || !lmi_lower_name(file_name, entry)) return LMI_ERR_BAD_NAME;
    return copy_file(target, file_name, entry);
}

} // namespace

char* QWAPI LMI_GetHexAsciiForEntry(qwstg_context* storage, LMI_LIBRARY* library, const char* name)
{
    try {
        if (!storage || lmi_usable(library, true) != LMI_OK) return nullptr;
        char lower[LMI_NAME_FIELD];
        long index = lmi_lower_name(name, lower) ? lmi_find(library, lower) : -1;
        if (index < 0) return nullptr;
        LMI_ENT_BLOCK ent = lmi_ent(library, static_cast<uint32_t>(index));
        if (ent.length > 0x7FFFFFFEu / 2) return nullptr;
        char* text = static_cast<char*>(qwstg_alc(storage, 2 * static_cast<size_t>(ent.length) + 1, nullptr));
        if (!text) return nullptr;
        static const char digits[] = "0123456789ABCDEF";
        ReaderOf reader(library);
        if (!reader.get()) {
            qwstg_fee(storage, text);
            return nullptr;
        }
        lmi_reader_start(reader.get(), ent);
        unsigned char buffer[kChunk];
        char* out = text;
        for (;;) {
            long n = lmi_reader_read(library, reader.get(), buffer, kChunk);
            if (n < 0) {
                qwstg_fee(storage, text);
                return nullptr;
            }
            if (n == 0) break;
            for (long i = 0; i < n; ++i) {
                *out++ = digits[buffer[i] >> 4];
                *out++ = digits[buffer[i] & 15];
            }
        }
        *out = '\0';
        return text;
    } catch (...) {
        return nullptr;
    }
}

long QWAPI LMI_CopyEntry(qwstg_context* storage, const char* name, const char* new_name, LMI_LIBRARY* source,
                         LMI_LIBRARY* target)
{
    try {
        (void)storage;
        return transfer(name, new_name, source, target, false);
    } catch (...) {
        return LMI_ERR_IO;
    }
}

long QWAPI LMI_MoveEntry(qwstg_context* storage, const char* name, const char* new_name, LMI_LIBRARY* source,
                         LMI_LIBRARY* target)
{
    try {
        (void)storage;
        return transfer(name, new_name, source, target, true);
    } catch (...) {
        return LMI_ERR_IO;
    }
}

long QWAPI LMI_CopyResourceFileBuffer(qwstg_context* storage, HWND progress, LMI_LIBRARY* target,
                                      const char* target_path, const char* text, long length)
{
    try {
        (void)progress;
        if (!storage || !text || length < 0) return LMI_ERR_IO;
        bool opened = false;
        if (!target) {
            target = LMI_OpenLibrary(storage, target_path, LMI_MODE_WRITE, 0);
            if (!target) return LMI_ERR_NO_LIBRARY;
            opened = true;
        } else if (!lmi_is_handle(target)) {
            return LMI_ERR_IO;
        } else if (!target->writable) {
            return LMI_ERR_READ_ONLY;
        }
        long rc = LMI_OK;
        const char* end = text + length;
        for (const char* line = text; rc == LMI_OK && line < end;) {
            const char* stop = line;
            while (stop < end && !(stop[0] == '\r' && stop + 1 < end && stop[1] == '\n') && *stop != '\0') ++stop;
            if (stop > line) rc = copy_resource(storage, target, line, static_cast<size_t>(stop - line));
            if (stop < end && *stop == '\0') break;
            line = stop + 2;
        }
        if (opened) {
            long closed = lmi_close_for_good(target);
            if (rc == LMI_OK) rc = closed;
        }
        return rc;
    } catch (...) {
        return LMI_ERR_IO;
    }
}
