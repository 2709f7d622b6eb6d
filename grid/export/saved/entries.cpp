/* The load and save entries: a grid definition from a class library, a memory image, an open
 * storage or a report file; a grid's rows from a report file, an open storage or one named
 * stream; and the grid, its definition or parts of its data written into files, open storages
 * and class libraries. Report files are compound files or own-format files (QWStgOpenStorage
 * opens either). No exception leaves an entry. Relies on the saved grid's writers and readers. */
#include <stdio.h>
#include <string.h>
#include <initializer_list>
#include "grid/data/data.h"
#include "grid/export/saved/saved_internal.h"

using namespace qw::grid::exporting;

namespace {

constexpr unsigned long kPageSize = 8192;

/* How many bytes from the address on lie in committed, readable pages (up to the largest image
 * size the reader takes). */
size_t readableFrom(const void* address)
{
    constexpr size_t kMost = 0x7FFFFFF0u;
    constexpr DWORD kReadable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                                PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    const auto* start = static_cast<const char*>(address);
    const char* at = start;
    while (static_cast<size_t>(at - start) < kMost) {
        MEMORY_BASIC_INFORMATION info;
        if (VirtualQuery(at, &info, sizeof info) != sizeof info || info.State != MEM_COMMIT ||
            (info.Protect & (PAGE_GUARD | PAGE_NOACCESS)) || !(info.Protect & kReadable))
            break;
        const char* end = static_cast<const char*>(info.BaseAddress) + info.RegionSize;
        if (end <= at)
            break;
        at = end;
    }
    const size_t readable = static_cast<size_t>(at - start);
    return readable < kMost ? readable : kMost;
}

/* The grid of a window; null when the window holds none. */
RF_INSTANCE* gridOf(HWND window) { return window ? rfInstanceFromWindow(window) : nullptr; }

IStorage* openFile(const WCHAR* file, DWORD mode)
{
    IStorage* storage = nullptr;
    if (!file || QWStgOpenStorage(file, nullptr, mode, nullptr, 0, &storage) != S_OK)
        return nullptr;
    return storage;
}

/* Opens the file for update and runs the step on it; with commit, a step that answered RF_STG_OK
 * is committed. The step's result, or RF_STG_E_STORAGE when the file cannot be opened or the
 * commit fails. */
template <class Step>
long onFileForUpdate(const WCHAR* file, bool commit, Step step)
{
    IStorage* storage = openFile(file, RF_STGM_UPDATE);
    if (!storage)
        return RF_STG_E_STORAGE;
    long result = step(storage);
    if (commit && result == RF_STG_OK && storage->Commit(STGC_DEFAULT) != S_OK)
        result = RF_STG_E_STORAGE;
    ReleaseAll(storage);
    return result;
}

/* The image of a definition in a writer of a sub-pool of its storage; null when it fails. */
struct ImageOf {
    ImageOf(RF_INSTANCE* definition, const char* pool_name) : stg(definition->stg)
    {
        writer.stg = stg;
        writer.pool = qwstg_new_pool(stg);
        if (writer.pool)
            qwstg_set_pool_name(stg, writer.pool, pool_name);
        ok = writer.pool && rfImageWriteDefinition(&writer, definition);
    }
    ~ImageOf()
    {
        rfImageWriterFree(&writer);
        if (writer.pool)
            qwstg_free_pool(stg, writer.pool);
    }
    qwstg_context* stg;
    RF_IMAGE_WRITER writer{};
    bool ok = false;
};

/* "source" and "object" into a storage: the image writer's result, 0 when a stream cannot be had. */
long saveDefinition(IStorage* storage, const char* syntax, RF_INSTANCE* definition, const char* pool_name)
{
    if (!storage || !syntax || !rfIsInstance(definition))
        return 0;
    IStream* source = nullptr;
    IStream* object = nullptr;
    long result = 0;
    if (CreateStream(storage, "source", &source) &&
        WriteWholeStream(source, syntax, static_cast<unsigned long>(strlen(syntax))) &&
        CreateStream(storage, "object", &object)) {
        ImageOf image(definition, pool_name);
        size_t size = 0;
        const void* bytes = image.ok ? rfImageBytes(&image.writer, &size) : nullptr;
        result = bytes && WriteWholeStream(object, bytes, static_cast<unsigned long>(size)) ? 1 : 0;
    }
    ReleaseAll(source);
    ReleaseAll(object);
    return result;
}

/* Copies a stream's bytes whole through a block of the given context. */
bool copyStream(IStream* from, IStream* to, qwstg_context* stg, qwstg_subpool* pool)
{
    unsigned long size = 0;
    char* bytes = ReadWholeStream(from, stg, pool, &size);
    bool ok = bytes && WriteWholeStream(to, bytes, size);
    if (bytes)
        qwstg_fee(stg, bytes);
    return ok;
}

/* One named row-data stream of a file into the grid's primary buffer, without row headers. */
long loadNamedStream(RF_INSTANCE* grid, const WCHAR* file, const char* name)
{
    if (!file || !name)
        return RF_STG_E_ARGUMENT;
    IStorage* storage = openFile(file, RF_STGM_READ_FILE);
    if (!storage)
        return RF_STG_E_STORAGE;
    IStream* stream = nullptr;
    if (!OpenStream(storage, name, &stream)) {
        char older[300];
        OlderStreamName(name, older, sizeof older);
        OpenStream(storage, older, &stream);
    }
    long result = RF_STG_E_STORAGE;
    if (stream) {
        RF_QUERY_ASIDE aside(grid); /* into the data rows, not the criteria rows */
        FlagScope headers(grid, RF_EXPORTF_ROW_HEADERS, false);
        result = rfDataStreamRead(stream, grid, nullptr, storage, RF_PRIMARY);
    }
    ReleaseAll(stream);
    ReleaseAll(storage);
    return result;
}

/* The worker of rfLoadData and rfLoadDataProg. */
long loadReportData(const WCHAR* file, RF_INSTANCE* grid)
{
    if (!file)
        return RF_STG_E_ARGUMENT;
    /* a file that cannot be opened, or is neither a compound nor an own-format file, is a failure */
    IStorage* storage = openFile(file, RF_STGM_READ_FILE);
    if (!storage)
        return RF_STG_E_STORAGE;
    long result = rfLoadDataStorage(storage, grid, 0);
    ReleaseKeptStorages(grid);
    ReleaseAll(storage);
    return result;
}

} // namespace

RF_INSTANCE* QWAPI rfLoadLibrary(const char* const* libraries, long count, const char* entry, obthis* session)
{
    if (!libraries || count <= 0 || !entry)
        return nullptr;
    try {
        char name[300];
        snprintf(name, sizeof name, strchr(entry, '.') ? "%s" : "%s.rfo", entry);
        qwstg_context* stg = qwstg_begin_nofast(kPageSize);
        if (!stg)
            return nullptr;
        RF_IMAGE_READER reader{};
        reader.stg = stg;
        reader.session = session;
        RF_INSTANCE* definition = nullptr;
        if (rfImageLoadBytes(&reader, libraries, static_cast<int>(count), name))
            definition = rfImageRead(&reader, 1);
        rfImageReaderFree(&reader);
        qwstg_end(stg);
        if (!definition)
            return nullptr;
        definition->object_name = qwstg_strdup(definition->stg, entry, definition->stg_pool);
        if (!definition->object_name || rfSetLibrary(definition, libraries, count) != RF_OK) {
            rfFree(definition);
            return nullptr;
        }
        return definition;
    } catch (...) {
        return nullptr;
    }
}

RF_INSTANCE* QWAPI rfLoadMemory(const void* image)
{
    if (!image)
        return nullptr;
    try {
        /* the caller's block has no stated size: the image is measured within the memory that can
         * be read from its start, header first */
        const size_t size = rfImageMeasure(image, readableFrom(image));
        if (size == 0)
            return nullptr;
        qwstg_context* stg = qwstg_begin_nofast(kPageSize);
        if (!stg)
            return nullptr;
        RF_IMAGE_READER reader{};
        reader.stg = stg;
        RF_INSTANCE* definition = rfImageLoadMemory(&reader, image, size) ? rfImageRead(&reader, 1) : nullptr;
        rfImageReaderFree(&reader);
        qwstg_end(stg);
        return definition;
    } catch (...) {
        return nullptr;
    }
}

RF_INSTANCE* QWAPI rfLoadStorage(IStorage* storage, obthis* session)
{
    if (!storage)
        return nullptr;
    try {
        IStream* object = nullptr;
        if (!OpenStream(storage, "object", &object))
            return nullptr;
        RF_INSTANCE* definition = DefinitionFromObject(storage, object, session, RF_OWN_CHILD);
        ReleaseAll(object);
        return definition;
    } catch (...) {
        return nullptr;
    }
}

RF_INSTANCE* QWAPI rfLoadFile(const WCHAR* file, obthis* session)
{
    try {
        IStorage* storage = openFile(file, RF_STGM_READ_FILE);
        if (!storage)
            return nullptr;
        RF_INSTANCE* definition = rfLoadFileBlob(nullptr, session, 0, storage);
        ReleaseAll(storage);
        return definition;
    } catch (...) {
        return nullptr;
    }
}

long QWAPI rfLoadData(const WCHAR* file, HWND window)
{
    RF_INSTANCE* grid = gridOf(window);
    if (!grid)
        return RF_STG_E_ARGUMENT;
    if (rfRowsChangeRefusedAtEntry(grid))
        return -1;
    try {
        return loadReportData(file, grid);
    } catch (...) {
        return RF_STG_E_STORAGE;
    }
}

long QWAPI rfLoadDataProg(const WCHAR* file, RF_INSTANCE* grid)
{
    if (!rfIsInstance(grid))
        return RF_STG_E_ARGUMENT;
    if (rfRowsChangeRefusedAtEntry(grid))
        return -1;
    try {
        return loadReportData(file, grid);
    } catch (...) {
        return RF_STG_E_STORAGE;
    }
}

long QWAPI rfLoadDataByWindow(const WCHAR* file, HWND window, const char* stream)
{
    RF_INSTANCE* grid = gridOf(window);
    if (!grid)
        return RF_STG_E_ARGUMENT;
    if (rfRowsChangeRefusedAtEntry(grid))
        return -1;
    try {
        return loadNamedStream(grid, file, stream);
    } catch (...) {
        return RF_STG_E_STORAGE;
    }
}

long QWAPI rfLoadDataFromStream(RF_INSTANCE* grid, const WCHAR* file, const char* stream)
{
    if (!rfIsInstance(grid))
        return RF_STG_E_ARGUMENT;
    if (rfRowsChangeRefusedAtEntry(grid))
        return -1;
    try {
        return loadNamedStream(grid, file, stream);
    } catch (...) {
        return RF_STG_E_STORAGE;
    }
}

void QWAPI rfLoadDataOle(const WCHAR* file, RF_INSTANCE* grid)
{
    if (!file || !rfIsInstance(grid))
        return;
    try {
        IStorage* storage = openFile(file, RF_STGM_READ_FILE);
        if (!storage)
            return;
        LoadOleObjects(grid, storage, RF_OWN_CHILD);
        ReleaseAll(storage);
    } catch (...) {
    }
}

long QWAPI rfSaveData(const WCHAR* file, HWND window)
{
    if (!file)
        return RF_STG_E_ARGUMENT;
    try {
        if (window && !gridOf(window))
            return RF_STG_E_ARGUMENT;
        return onFileForUpdate(file, window != nullptr,
                               [&](IStorage* storage) { return rfSaveDataByWindow(storage, window, 0); });
    } catch (...) {
        return RF_STG_E_STORAGE;
    }
}

long QWAPI rfSaveObjects(const WCHAR* file, HWND window)
{
    RF_INSTANCE* grid = gridOf(window);
    if (!file || !grid)
        return RF_STG_E_ARGUMENT;
    try {
        return onFileForUpdate(file, false, [&](IStorage* storage) {
            return rfSaveChildObjects(storage, grid) > 0 ? RF_STG_OK : RF_STG_E_STORAGE;
        });
    } catch (...) {
        return RF_STG_E_STORAGE;
    }
}

long QWAPI rfSaveOle(const WCHAR* file, HWND window)
{
    RF_INSTANCE* grid = gridOf(window);
    if (!file || !grid)
        return RF_STG_E_ARGUMENT;
    try {
        return onFileForUpdate(file, true, [&](IStorage* storage) { return rfSaveOleObjects(storage, grid); });
    } catch (...) {
        return RF_STG_E_STORAGE;
    }
}

long QWAPI rfSaveDataCopyStorage(IStorage* destination, IStorage* source, qwstg_context* stg, qwstg_subpool* pool)
{
    if (!destination || !source || !stg)
        return RF_STG_E_ARGUMENT;
    try {
        IStream* to = nullptr;
        IStream* from = nullptr;
        bool ok = CreateStream(destination, "data", &to) && OpenStream(source, "data", &from) &&
                  copyStream(from, to, stg, pool);
        ReleaseAll(to);
        ReleaseAll(from);
        for (const char* name : {"neststg", "rfstg", "olestg"}) {
            IStorage* in = nullptr;
            IStorage* out = nullptr;
            if (ok && OpenStorage(source, name, RF_STGM_READ, &in))
                ok = CreateStorage(destination, name, &out) && in->CopyTo(0, nullptr, nullptr, out) == S_OK;
            ReleaseAll(in);
            ReleaseAll(out);
        }
        if (!ok) {
            rfSaveDataStorage(destination, nullptr);
            return RF_STG_E_STORAGE;
        }
        return RF_STG_OK;
    } catch (...) {
        return RF_STG_E_STORAGE;
    }
}

long QWAPI rfSaveDataCopy(const WCHAR* destination, const WCHAR* source, qwstg_context* stg, qwstg_subpool* pool)
{
    if (!destination || !source || !stg)
        return RF_STG_E_ARGUMENT;
    try {
        IStorage* to = openFile(destination, RF_STGM_UPDATE);
        if (!to)
            return RF_STG_E_STORAGE;
        IStorage* from = openFile(source, RF_STGM_READ_FILE);
        IStream* data_to = nullptr;
        IStream* data_from = nullptr;
        bool ok = from && CreateStream(to, "data", &data_to) && OpenStream(from, "data", &data_from) &&
                  copyStream(data_from, data_to, stg, pool);
        ReleaseAll(data_to);
        ReleaseAll(data_from);
        IStorage* nest_from = nullptr;
        IStorage* nest_to = nullptr;
        if (ok && OpenStorage(from, "neststg", RF_STGM_READ, &nest_from))
            ok = CreateStorage(to, "neststg", &nest_to) && nest_from->CopyTo(0, nullptr, nullptr, nest_to) == S_OK;
        ReleaseAll(nest_from);
        ReleaseAll(nest_to);
        ok = ok && to->Commit(STGC_DEFAULT) == S_OK;
        ReleaseAll(from);
        ReleaseAll(to);
        if (!ok) {
            rfSaveData(destination, nullptr);
            return RF_STG_E_STORAGE;
        }
        return RF_STG_OK;
    } catch (...) {
        return RF_STG_E_STORAGE;
    }
}

long QWAPI rfSaveDataStorage(IStorage* storage, HWND window)
{
    if (!storage)
        return RF_STG_E_ARGUMENT;
    try {
        if (!window) {
            IStream* data = nullptr;
            IStorage* nest = nullptr;
            const uint32_t none = 0;
            bool ok = CreateStream(storage, "data", &data) && WriteWholeStream(data, &none, 4);
            if (ok)
                CreateStorage(storage, "neststg", &nest);
            ReleaseAll(data);
            ReleaseAll(nest);
            return ok ? RF_STG_OK : RF_STG_E_STORAGE;
        }
        RF_INSTANCE* grid = gridOf(window);
        if (!grid)
            return RF_STG_E_ARGUMENT;
        IStream* data = nullptr;
        IStorage* nest = nullptr;
        long result = RF_STG_E_STORAGE;
        RF_QUERY_ASIDE aside(grid); /* the data rows, not the criteria rows */
        if (CreateStream(storage, "data", &data) && CreateStorage(storage, "neststg", &nest)) {
            RF_BUFFER* buf = rfBuffer(grid, RF_PRIMARY);
            result = rfDataStreamWrite(data, nest, grid, buf->rows, buf->count, nullptr, RF_PRIMARY);
        }
        ReleaseAll(data);
        ReleaseAll(nest);
        return result;
    } catch (...) {
        return RF_STG_E_STORAGE;
    }
}

long QWAPI rfSaveFile(const WCHAR* file, const char* syntax, RF_INSTANCE* definition, long, long)
{
    if (!file || !syntax || !rfIsInstance(definition))
        return 0;
    try {
        IStorage* storage = nullptr;
        if (StgCreateDocfile(file, RF_STGM_CREATE, 0, &storage) != S_OK)
            return 0;
        IStorage* olestg = nullptr;
        long result = CreateStorage(storage, "olestg", &olestg) ? saveDefinition(storage, syntax, definition, "rfSaveFile")
                                                                 : RF_STG_E_STORAGE;
        ReleaseAll(olestg);
        if (result > 0 && storage->Commit(STGC_DEFAULT) != S_OK)
            result = 0;
        ReleaseAll(storage);
        return result;
    } catch (...) {
        return 0;
    }
}

long QWAPI rfSaveStorage(IStorage* storage, const char* syntax, RF_INSTANCE* definition, long, long)
{
    try {
        return saveDefinition(storage, syntax, definition, "rfSaveStorage");
    } catch (...) {
        return 0;
    }
}

long QWAPI rfSaveLibrary(RF_INSTANCE* grid, const char* library, const char* entry)
{
    if (!rfIsInstance(grid) || !library || !entry)
        return 0;
    try {
        /* a grid whose structure was built at run time is saved as its current syntax describes it */
        bool fresh = grid->presentation_style == 5 || grid->definition->nested_report_count > 0 ||
                     (grid->model_flags & RF_MODEL_CROSSTAB_DYNAMIC);
        RF_INSTANCE* definition = grid;
        if (fresh) {
            char* syntax = rfDescribeCore(grid, "rowframe.syntax");
            definition = syntax && *syntax != '!' ? rfCompile(syntax, nullptr, grid->session, 0) : nullptr;
            rfPoolFree(grid, syntax);
            if (!definition)
                return 0;
        }
        long result;
        {
            ImageOf image(definition, "rfSaveLibrary");
            result = image.ok ? rfImageWriteLibraryEntry(&image.writer, library, entry) : 0;
        }
        if (fresh)
            rfFree(definition);
        return result;
    } catch (...) {
        return 0;
    }
}

long QWAPI rfSaveDataToStorage(RF_INSTANCE* grid, const WCHAR* file, const char* name)
{
    if (!file || !name || !rfIsInstance(grid))
        return RF_STG_E_ARGUMENT;
    try {
        return onFileForUpdate(file, true, [&](IStorage* storage) {
            IStream* stream = nullptr;
            long result = RF_STG_E_STORAGE;
            if (CreateStream(storage, name, &stream)) {
                RF_QUERY_ASIDE aside(grid); /* the data rows, not the criteria rows */
                FlagScope headers(grid, RF_EXPORTF_ROW_HEADERS, false);
                RF_BUFFER* buf = rfBuffer(grid, RF_PRIMARY);
                result = rfDataStreamWrite(stream, storage, grid, buf->rows, buf->count, nullptr, RF_PRIMARY);
            }
            ReleaseAll(stream);
            return result;
        });
    } catch (...) {
        return RF_STG_E_STORAGE;
    }
}
