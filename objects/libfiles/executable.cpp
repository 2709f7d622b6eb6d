/* Executables with an appended library. LMI_CreateExecutable writes the launcher template kept
 * among qwcore's resources to the target, lets the compiler library add the application's
 * resources, and hands out a temporary library "<target>.tmp" for the build to write into; the
 * executable itself is never written block by block, so a crash during a build leaves no half
 * executable. LMI_CloseExecutable appends the finished library behind the image and closes it
 * with its TRL* trailer. Relies on the library layer, the foundation's module instance and dynamic
 * loading, and Win32 resources and files. */
#include "objects/libfiles/library.h"

#include <stdio.h>

namespace {

const char kTemporaryExtension[] = ".tmp";

bool write_template(const char* target, long selector)
{
    long id = LMI_TEMPLATE_RESOURCE + selector;
    if (id < 1 || id > 0xFFFF) return false;
    HMODULE module = os_get_instance();
    HRSRC resource = FindResourceA(module, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(10) /* RT_RCDATA */);
    if (!resource) return false;
    HGLOBAL loaded = LoadResource(module, resource);
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    DWORD size = SizeofResource(module, resource);
    if (!bytes || size == 0) return false;
    HANDLE file = CreateFileA(target, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD done = 0;
    bool written = WriteFile(file, bytes, size, &done, nullptr) && done == size;
    CloseHandle(file);
    return written;
}

/* cm_addResourcesToExe of the compiler library, loaded for this one call. */
bool add_resources(qwstg_context* storage, const char* target, const LMI_BUILD_REQUEST_HEAD* request)
{
    HMODULE compiler = os_open_companion(LMI_COMPILER_LIBRARY);
    if (!compiler) return false;
    LMI_ADD_RESOURCES_FN add =
        reinterpret_cast<LMI_ADD_RESOURCES_FN>(os_get_funcptr(LMI_ADD_RESOURCES_ENTRY, compiler));
    bool ok = add && add(storage, target, request->source_library, request->template_selector, request) != 0;
    os_closelib(compiler);
    return ok;
}

/* Appends the standalone library in `temp` to `target` and writes the trailer. */
long append_library(const char* temp, const char* target)
{
    HANDLE source = CreateFileA(temp, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                nullptr);
    if (source == INVALID_HANDLE_VALUE) return LMI_ERR_IO;
    HANDLE image = CreateFileA(target, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (image == INVALID_HANDLE_VALUE) {
        CloseHandle(source);
        return LMI_ERR_IO;
    }
    long rc = LMI_OK;
    LARGE_INTEGER image_size = {};
    LARGE_INTEGER library_size = {};
    LMI_HDR_BLOCK header = {};
    DWORD done = 0;
    if (!GetFileSizeEx(image, &image_size) || !GetFileSizeEx(source, &library_size) ||
        !ReadFile(source, &header, LMI_BLOCK_SIZE, &done, nullptr) || done != LMI_BLOCK_SIZE) {
        rc = LMI_ERR_IO;
    } else if (static_cast<uint64_t>(library_size.QuadPart) != static_cast<uint64_t>(header.block_count) * LMI_BLOCK_SIZE ||
               static_cast<uint64_t>(image_size.QuadPart) + library_size.QuadPart + LMI_BLOCK_SIZE > 0xFFFFFFFFull) {
        rc = LMI_ERR_DAMAGED;
    }
    LARGE_INTEGER start = {};
    if (rc == LMI_OK && (!SetFilePointerEx(image, start, nullptr, FILE_END) ||
                         !SetFilePointerEx(source, start, nullptr, FILE_BEGIN)))
        rc = LMI_ERR_IO;
    const DWORD chunk = 64 * 1024;
    unsigned char* buffer = rc == LMI_OK ? static_cast<unsigned char*>(QwHeap_malloc(chunk)) : nullptr;
    if (rc == LMI_OK && !buffer) rc = LMI_ERR_NO_MEMORY;
    while (rc == LMI_OK) {
        DWORD n = 0;
        if (!ReadFile(source, buffer, chunk, &n, nullptr)) rc = LMI_ERR_IO;
        if (rc != LMI_OK || n == 0) break;
        if (!WriteFile(image, buffer, n, &done, nullptr) || done != n) rc = LMI_ERR_IO;
    }
    QwHeap_free(buffer);
    if (rc == LMI_OK) {
        LMI_TRL_BLOCK trailer = {};
        memcpy(trailer.tag, LMI_TAG_TRL, LMI_TAG_SIZE);
        trailer.base = static_cast<uint32_t>(image_size.QuadPart);
        trailer.block_count = header.block_count;
        if (!WriteFile(image, &trailer, LMI_BLOCK_SIZE, &done, nullptr) || done != LMI_BLOCK_SIZE) rc = LMI_ERR_IO;
    }
    CloseHandle(image);
    CloseHandle(source);
    return rc;
}

} // namespace

LMI_LIBRARY* QWAPI LMI_CreateExecutable(qwstg_context* storage, const LMI_BUILD_REQUEST_HEAD* request,
                                        long reserved)
{
    try {
        (void)reserved;
        if (!storage || !request) return nullptr;
        char target[MAX_PATH];
        char temp[MAX_PATH];
        if (!lmi_full_path(request->target, target) || strlen(target) + sizeof kTemporaryExtension > MAX_PATH)
            return nullptr;
        snprintf(temp, sizeof temp, "%s%s", target, kTemporaryExtension);
        if (!write_template(target, request->template_selector)) {
            DeleteFileA(target);
            return nullptr;
        }
        LMI_LIBRARY* library = nullptr;
        if (add_resources(storage, target, request)) {
            DeleteFileA(temp); /* a leftover of a build that did not finish */
            if (LMI_CreateLibrary(storage, temp, nullptr) == LMI_OK &&
                lmi_open_path(storage, temp, true, &library) == LMI_OK) {
                library->exe_target = qwstg_strdup(storage, target, nullptr);
                library->exe_temp = qwstg_strdup(storage, temp, nullptr);
                if (library->exe_target && library->exe_temp) return library;
                lmi_close_for_good(library);
            }
            DeleteFileA(temp);
        }
        DeleteFileA(target);
        return nullptr;
    } catch (...) {
        return nullptr;
    }
}

long QWAPI LMI_CloseExecutable(LMI_LIBRARY* library)
{
    try {
        if (!lmi_is_handle(library) || !library->exe_target) return LMI_ERR_IO;
        char target[MAX_PATH];
        char temp[MAX_PATH];
        lstrcpynA(target, library->exe_target, MAX_PATH);
        lstrcpynA(temp, library->exe_temp, MAX_PATH);
        long rc = lmi_close_for_good(library);
        if (rc == LMI_OK) rc = append_library(temp, target);
        DeleteFileA(temp);
        if (rc != LMI_OK) DeleteFileA(target);
        return rc;
    } catch (...) {
        return LMI_ERR_IO;
    }
}
