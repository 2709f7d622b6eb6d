// The open-file call, buffered files in a caller's record and the existence tests.
// Relies on the storage contexts for the buffers (the process heap when no context is given).
#include "foundation/foundation.h"
#include "foundation/services.h"

#include <windows.h>

#include <cstring>

namespace {

constexpr unsigned long kStateRead = 0x52464F53;   // "SOFR"
constexpr unsigned long kStateWrite = OS_FILE_STATE_WRITE;

unsigned short last_error()
{
    DWORD e = GetLastError();
    return (unsigned short)(e ? e : ERROR_FILE_NOT_FOUND);
}

DWORD open_access(unsigned int style)
{
    DWORD access;
    switch (style & 0x0F) {
    case OS_OF_WRITE:
        access = GENERIC_WRITE;
        break;
    case OS_OF_READWRITE:
        access = GENERIC_READ | GENERIC_WRITE;
        break;
    default:
        access = GENERIC_READ;
        break;
    }
    if (style & OS_OF_CREATE)
        access |= GENERIC_WRITE;
    return access;
}

DWORD open_sharing(unsigned int style)
{
    switch (style & 0xF0) {
    case 0:
    case OS_OF_SHARE_DENY_NONE:
        return FILE_SHARE_READ | FILE_SHARE_WRITE;
    case OS_OF_SHARE_DENY_WRITE:
        return FILE_SHARE_READ;
    case OS_OF_SHARE_DENY_READ:
        return FILE_SHARE_WRITE;
    default:  // exclusive, and every value above "deny none"
        return 0;
    }
}

void* buffer_alloc(qwstg_context* context, qwstg_subpool* pool, unsigned long n)
{
    return context ? qwstg_alc(context, n, pool) : QwHeap_malloc(n);
}

void buffer_free(qwstg_context* context, void* block)
{
    if (context)
        qwstg_fee(context, block);
    else
        QwHeap_free(block);
}

bool write_all(OS_FILE* f, const void* data, unsigned long n)
{
    const auto* p = static_cast<const unsigned char*>(data);
    while (n > 0) {
        DWORD done = 0;
        if (!WriteFile(f->handle, p, n, &done, nullptr) || done == 0) {
            f->error = GetLastError();
            return false;
        }
        p += done;
        n -= done;
    }
    return true;
}

bool flush(OS_FILE* f)
{
    if (f->filled == 0)
        return true;
    bool ok = write_all(f, f->buffer, f->filled);
    f->filled = 0;  // a failed buffer is not written again
    return ok;
}

int open_buffered(qwstg_context* context, qwstg_subpool* pool, OS_FILE* file, const char* path,
                  unsigned long buffer_size, bool for_writing)
{
    if (!file)
        return 0;
    memset(file, 0, sizeof *file);
    if (!path)
        return 0;
    if (buffer_size == 0)
        buffer_size = OS_FILE_DEFAULT_BUFFER;
    HANDLE h = for_writing ? CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                         FILE_ATTRIBUTE_NORMAL, nullptr)
                           : CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        file->error = GetLastError();
        return 0;
    }
    auto* buffer = static_cast<unsigned char*>(buffer_alloc(context, pool, buffer_size));
    if (!buffer) {
        CloseHandle(h);
        file->error = ERROR_NOT_ENOUGH_MEMORY;
        return 0;
    }
    file->state = for_writing ? kStateWrite : kStateRead;
    file->handle = h;
    file->context = context;
    file->pool = pool;
    file->buffer = buffer;
    file->buffer_size = buffer_size;
    if (!for_writing) {
        DWORD size = GetFileSize(h, nullptr);
        file->size = size == INVALID_FILE_SIZE ? 0 : size;
    }
    return 1;
}

}  // namespace

QW_EXTERN_C long QWAPI osOpenFile(const char* name, OS_OPENFILE_RECORD* record, unsigned int style)
{
    if (!record)
        return -1;
    try {
        record->size = OS_OPENFILE_RECORD_SIZE;
        record->error = 0;
        record->path[0] = 0;
        if (!name) {
            record->error = ERROR_INVALID_PARAMETER;
            return -1;
        }
        if (strlen(name) >= OS_OPENFILE_PATH_SIZE) {
            record->error = OS_OPENFILE_PATH_TOO_LONG;
            return -1;
        }
        char full[4 * MAX_PATH];
        bool by_folder = (style & (OS_OF_PARSE | OS_OF_DELETE | OS_OF_CREATE)) != 0;
        SetLastError(0);
        DWORD n = by_folder ? GetFullPathNameA(name, sizeof full, full, nullptr)
                            : SearchPathA(nullptr, name, nullptr, sizeof full, full, nullptr);
        if (n == 0) {
            record->error = last_error();
            return -1;
        }
        if (n >= OS_OPENFILE_PATH_SIZE) {
            record->error = OS_OPENFILE_PATH_TOO_LONG;
            return -1;
        }
        memcpy(record->path, full, n + 1);
        if (style & OS_OF_PARSE)
            return 1;
        if (style & OS_OF_DELETE) {
            if (!DeleteFileA(full)) {
                record->error = last_error();
                return -1;
            }
            return 1;
        }
        if ((style & OS_OF_EXIST) && !(style & OS_OF_CREATE))
            return 1;  // the search found it
        HANDLE h = CreateFileA(full, open_access(style), open_sharing(style), nullptr,
                               (style & OS_OF_CREATE) ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                               nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            record->error = last_error();
            return -1;
        }
        if (style & OS_OF_EXIST) {  // exist with create: made, then closed
            CloseHandle(h);
            return 1;
        }
        return (long)(INT_PTR)h;
    } catch (...) {
        record->error = ERROR_INVALID_PARAMETER;
        return -1;
    }
}

QW_EXTERN_C int QWAPI osFileOpenNew(qwstg_context* context, qwstg_subpool* pool, OS_FILE* file, const char* path,
                                    unsigned long buffer_size)
{
    return open_buffered(context, pool, file, path, buffer_size, true);
}

QW_EXTERN_C int QWAPI osFileOpenRead(qwstg_context* context, qwstg_subpool* pool, OS_FILE* file, const char* path,
                                     unsigned long buffer_size)
{
    return open_buffered(context, pool, file, path, buffer_size, false);
}

QW_EXTERN_C long QWAPI osFileRead(OS_FILE* file, void* buffer, unsigned long count)
{
    if (!file || file->state != kStateRead || (!buffer && count))
        return -1;
    auto* out = static_cast<unsigned char*>(buffer);
    unsigned long done = 0;
    while (done < count) {
        if (file->next < file->filled) {
            unsigned long n = file->filled - file->next;
            if (n > count - done)
                n = count - done;
            memcpy(out + done, file->buffer + file->next, n);
            file->next += n;
            done += n;
            continue;
        }
        DWORD got = 0;
        unsigned long want = count - done;
        BOOL ok;
        if (want >= file->buffer_size) {  // a large read goes straight to the caller
            ok = ReadFile(file->handle, out + done, want, &got, nullptr);
            done += got;
        } else {
            ok = ReadFile(file->handle, file->buffer, file->buffer_size, &got, nullptr);
            file->filled = got;
            file->next = 0;
        }
        if (!ok)
            file->error = GetLastError();
        if (!ok || got == 0)
            break;
    }
    return (long)done;
}

QW_EXTERN_C long QWAPI osFileWrite(OS_FILE* file, const void* data, unsigned long count)
{
    if (!file || file->state != kStateWrite)
        return -1;
    if (!data)
        return flush(file) ? 1 : 0;
    if (count > file->buffer_size - file->filled) {
        if (!flush(file))
            return 0;
        if (count >= file->buffer_size)
            return write_all(file, data, count) ? (long)count : 0;
    }
    memcpy(file->buffer + file->filled, data, count);
    file->filled += count;
    if (file->filled == file->buffer_size && !flush(file))
        return 0;
    return (long)count;
}

QW_EXTERN_C unsigned long QWAPI osFileSize(OS_FILE* file)
{
    return file && file->state == kStateRead ? file->size : 0;
}

QW_EXTERN_C int QWAPI osFileClose(OS_FILE* file, int flush_flag)
{
    if (!file || (file->state != kStateRead && file->state != kStateWrite))
        return 0;
    int result = flush_flag;
    if (file->state == kStateWrite && flush_flag && !flush(file))
        result = 0;
    CloseHandle(file->handle);
    buffer_free(file->context, file->buffer);
    file->state = 0;
    file->handle = INVALID_HANDLE_VALUE;
    file->buffer = nullptr;
    file->filled = file->next = 0;
    return result;
}

QW_EXTERN_C int QWAPI osFileExists(const char* path)
{
    if (!path || !*path)
        return 0;
    DWORD a = GetFileAttributesA(path);
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

QW_EXTERN_C int QWAPI osLibraryExists(const char* name)
{
    if (!name || !*name)
        return 0;
    char full[MAX_PATH];
    DWORD n = SearchPathA(nullptr, name, ".dll", sizeof full, full, nullptr);
    return n > 0 && n < sizeof full && osFileExists(full);
}
