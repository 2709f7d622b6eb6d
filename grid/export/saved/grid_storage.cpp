/* The saved grid in one storage: the element wrappers, the writers of the top elements ("FSInfo",
 * "source", "object", "RSM", "olestg", "rfstg", the row buffers with their nested storages and
 * the original values) and their readers (the definition from "object" or "source", the OLE data,
 * the rows of the three buffers and the refresh after a load). Relies on the model's compiler,
 * Describe and image writer, the rows (grid/data) and the state table of grid/data. */
#include <stdio.h>
#include <string.h>
#include "grid/data/data.h"
#include "grid/data/hooks.h"
#include "grid/export/saved/saved_internal.h"
#include "grid/view/view.h"

namespace qw::grid::exporting {

namespace {

/* Element names are built in a buffer of 264 wide characters; a longer name is refused. */
constexpr int kNameBuffer = 264;
constexpr unsigned kFsInfoSize = 68;
constexpr uint16_t kFsInfoVersion = 90;

bool wideName(const char* name, WCHAR* out)
{
    return name && MultiByteToWideChar(CP_ACP, 0, name, -1, out, kNameBuffer) > 0;
}

} // namespace

int CreateStorage(IStorage* parent, const char* name, IStorage** out)
{
    *out = nullptr;
    WCHAR wide[kNameBuffer];
    if (!parent || !wideName(name, wide) || parent->CreateStorage(wide, RF_STGM_CREATE, 0, 0, out) != S_OK) {
        *out = nullptr;
        return 0;
    }
    return 1;
}

int CreateStream(IStorage* parent, const char* name, IStream** out)
{
    *out = nullptr;
    WCHAR wide[kNameBuffer];
    if (!parent || !wideName(name, wide) || parent->CreateStream(wide, RF_STGM_CREATE, 0, 0, out) != S_OK) {
        *out = nullptr;
        return 0;
    }
    return 1;
}

int OpenStorage(IStorage* parent, const char* name, DWORD mode, IStorage** out)
{
    *out = nullptr;
    WCHAR wide[kNameBuffer];
    if (!parent || !wideName(name, wide) || parent->OpenStorage(wide, nullptr, mode, nullptr, 0, out) != S_OK) {
        *out = nullptr;
        return 0;
    }
    return 1;
}

int OpenStream(IStorage* parent, const char* name, IStream** out)
{
    *out = nullptr;
    WCHAR wide[kNameBuffer];
    if (!parent || !wideName(name, wide) || parent->OpenStream(wide, nullptr, RF_STGM_READ, 0, out) != S_OK) {
        *out = nullptr;
        return 0;
    }
    return 1;
}

char* ReadWholeStream(IStream* stream, qwstg_context* stg, qwstg_subpool* pool, unsigned long* size)
{
    Transfer x;
    if (!x.Open(stream, true) || x.Left() == 0xFFFFFFFFul)
        return nullptr;
    unsigned long n = x.Left();
    auto* bytes = static_cast<char*>(qwstg_alc(stg, n + 1, pool));
    if (!bytes)
        return nullptr;
    if (!x.Get(bytes, n)) {
        qwstg_fee(stg, bytes);
        return nullptr;
    }
    bytes[n] = 0;
    if (size)
        *size = n;
    return bytes;
}

void OlderStreamName(const char* name, char* out, size_t size)
{
    size_t at = 0;
    for (size_t i = 0; name[i] && at + 1 < size; ++i)
        if (i < 8 || name[i] != '_')
            out[at++] = name[i];
    out[at] = 0;
}

int WriteWholeStream(IStream* stream, const void* bytes, unsigned long size)
{
    Transfer x;
    return x.Open(stream, false) && x.Put(bytes, size) && x.Flush();
}

/* The 1-based number of an object in the order of the syntax: what its OLE stream is named by. */
int ObjectNumber(RF_INSTANCE* grid, RF_GOB* object)
{
    for (int i = 0; i < grid->object_count; ++i)
        if (grid->object_order[i] == object)
            return i + 1;
    return 0;
}

/* "ole_%d", or "ole_%d_%d" for a child definition's object. */
void OleStreamName(char* name, size_t size, int number, unsigned child)
{
    if (child == RF_OWN_CHILD)
        snprintf(name, size, "ole_%d", number);
    else
        snprintf(name, size, "ole_%d_%u", number, child);
}

/* One OLE object's kept data (32-bit length, then the bytes) into its stream; an object without
 * data writes nothing. 0 or -8. */
long SaveOleObjectData(RF_INSTANCE* grid, RF_GOB* object, IStorage* olestg, unsigned child)
{
    auto* part = static_cast<RF_GOB_OLE*>(object->part);
    if (!part || !part->data)
        return RF_STG_OK;
    char name[32];
    OleStreamName(name, sizeof name, ObjectNumber(grid, object), child);
    uint32_t n;
    memcpy(&n, part->data, 4);
    IStream* stream = nullptr;
    bool ok = CreateStream(olestg, name, &stream) && WriteWholeStream(stream, part->data, n + 4);
    ReleaseAll(stream);
    return ok ? RF_STG_OK : RF_STG_E_STORAGE;
}

/* One OLE object's data back from its stream; a missing stream or a short or damaged one leaves
 * the object unchanged. */
void LoadOleObjectData(RF_INSTANCE* grid, RF_GOB* object, IStorage* olestg, unsigned child)
{
    auto* part = static_cast<RF_GOB_OLE*>(object->part);
    int number = ObjectNumber(grid, object);
    if (!part || !number)
        return;
    char name[32];
    OleStreamName(name, sizeof name, number, child);
    IStream* stream = nullptr;
    if (!OpenStream(olestg, name, &stream))
        return;
    Transfer x;
    uint32_t n = 0;
    if (x.Open(stream, true) && x.Get32(&n) && n <= x.Left()) {
        auto* block = static_cast<unsigned char*>(qwstg_alc(grid->stg, n + 4, grid->stg_pool));
        if (block) {
            memcpy(block, &n, 4);
            if (x.Get(block + 4, n)) {
                if (part->data)
                    qwstg_fee(grid->stg, part->data);
                part->data = block;
            } else {
                qwstg_fee(grid->stg, block);
            }
        }
    }
    ReleaseAll(stream);
}

/* Every OLE object of a definition from "olestg" (the child number's streams for a child). */
void LoadOleObjects(RF_INSTANCE* definition, IStorage* storage, unsigned child)
{
    if (!(definition->view_flags2 & RF_VIEW2_OLE_OBJECTS))
        return;
    IStorage* olestg = nullptr;
    if (!OpenStorage(storage, "olestg", RF_STGM_READ, &olestg))
        return;
    for (int i = 0; i < definition->object_count; ++i)
        if (definition->object_order[i]->kind == RF_KIND_OLE)
            LoadOleObjectData(definition, definition->object_order[i], olestg, child);
    ReleaseAll(olestg);
}

/* A definition from the image bytes of an "object" stream, or compiled from the source stream of
 * the child number when the stream holds no loadable image. */
RF_INSTANCE* DefinitionFromObject(IStorage* storage, IStream* object, obthis* session, unsigned child)
{
    RF_INSTANCE* definition = nullptr;
    qwstg_context* stg = qwstg_begin_nofast(8192);
    if (!stg)
        return nullptr;
    unsigned long size = 0;
    char* bytes = ReadWholeStream(object, stg, nullptr, &size);
    RF_IMAGE_READER reader{};
    reader.stg = stg;
    reader.session = session;
    if (bytes && rfImageLoadMemory(&reader, bytes, size))
        definition = rfImageRead(&reader, 1);
    rfImageReaderFree(&reader);
    qwstg_end(stg);
    if (!definition)
        definition = rfCompileFromSource(storage, session, child);
    if (definition) {
        /* a loaded definition looks nothing up in libraries until it is given a list */
        definition->library_list = nullptr;
        definition->library_search = nullptr;
        definition->library_count = 0;
    }
    return definition;
}

} // namespace qw::grid::exporting

using namespace qw::grid::exporting;

namespace {

/* The refresh steps' own rows: the rows' operations and the presentation's rows of grid/data. */
int sortRows(RF_INSTANCE* grid) { return rfSortRows(grid); }
int applyFilter(RF_INSTANCE* grid) { return rfApplyFilter(grid, 0, 0); }
long groupCalc(RF_INSTANCE* grid) { return rfOpGroupCalc(grid); }
void layoutPages(RF_INSTANCE* grid)
{
    if (rfDataHooks().layout_pages)
        rfDataHooks().layout_pages(grid, 0);
}
void scrollBars(RF_INSTANCE* grid)
{
    if (rfDataHooks().update_scroll_bars)
        rfDataHooks().update_scroll_bars(grid);
}
void richTextRefresh(RF_INSTANCE* grid)
{
    if (grid->hwnd)
        SendMessageA(grid->hwnd, kRichTextRefresh, 0, 0);
}
void rowPositions(RF_INSTANCE* grid)
{
    if (rfDataHooks().update_row_positions)
        rfDataHooks().update_row_positions(grid);
}
void graphObjects(RF_INSTANCE* grid) { rfDestroyGraphObjects(grid); }
void shareChanged(RF_INSTANCE* grid) { rfShareRowsChanged(grid, 0); }
void repaint(RF_INSTANCE* grid)
{
    if (rfDataHooks().screen_invalidate)
        rfDataHooks().screen_invalidate(grid, nullptr, 1);
    else if (grid->hwnd)
        InvalidateRect(grid->hwnd, nullptr, TRUE);
}
void focusCell(RF_INSTANCE* grid)
{
    if (rfDataHooks().set_focus_cell)
        rfDataHooks().set_focus_cell(grid, grid->definition->current_row, grid->definition->current_column, 0);
}

RF_LOAD_REFRESH g_refresh = {sortRows,    applyFilter,     groupCalc,    rfAggrRecalcTable, rfRegroup,
                             layoutPages, scrollBars,      richTextRefresh, rowPositions,  graphObjects,
                             shareChanged, repaint,        focusCell};

const unsigned char kFsInfo[kFsInfoSize] = {kFsInfoSize, 0, kFsInfoVersion, 0};

/* The refresh after rows were loaded (not for a crosstab's source rows). */
void refreshAfterLoad(RF_INSTANCE* grid, bool row_headers)
{
    RF_DEFINITION* def = grid->definition;
    bool nested_child = rfIsNestedChild(grid);
    bool plain = !row_headers && !grid->report_file;
    if (plain)
        g_refresh.sort_rows(grid);
    g_refresh.group_calc(grid);
    if (plain && def->filter)
        g_refresh.apply_filter(grid);
    g_refresh.aggregates(grid);
    bool structure = def->nested_report_count > 0 || (grid->model_flags & RF_MODEL_CROSSTAB_DYNAMIC);
    if (def->sort || def->filter || def->share_list || grid->groups || structure) {
        g_refresh.regroup(grid);
        if (!nested_child)
            g_refresh.layout_pages(grid);
    }
    if (grid->hwnd)
        g_refresh.scroll_bars(grid);
    if (grid->presentation_style == RF_STYLE_RICHTEXT) {
        g_refresh.richtext_refresh(grid);
        return;
    }
    g_refresh.row_positions(grid);
    g_refresh.scroll_bars(grid);
    if (grid->state_flags & RF_STATE_GRAPH_OBJECTS)
        g_refresh.graph_objects(grid);
    if (def->share_list)
        g_refresh.share_changed(grid);
    g_refresh.repaint(grid);
    g_refresh.focus_cell(grid);
}

/* Writes one buffer's rows stream and its nested storage. */
long saveBuffer(RF_INSTANCE* grid, IStorage* storage, const char* data_name, const char* nest_name, int buffer)
{
    IStream* data = nullptr;
    IStorage* nest = nullptr;
    long result = RF_STG_E_STORAGE;
    if (CreateStream(storage, data_name, &data) && CreateStorage(storage, nest_name, &nest)) {
        RF_BUFFER* buf = rfBuffer(grid, buffer);
        result = rfDataStreamWrite(data, nest, grid, buf->rows, buf->count, nullptr, buffer);
    }
    ReleaseAll(data);
    ReleaseAll(nest);
    return result;
}

long saveOriginals(RF_INSTANCE* grid, IStorage* storage, const char* name, int buffer)
{
    IStream* stream = nullptr;
    long result = RF_STG_E_STORAGE;
    if (CreateStream(storage, name, &stream)) {
        RF_BUFFER* buf = rfBuffer(grid, buffer);
        result = rfOriginalsStreamWrite(stream, grid, buf->rows, buf->count);
    }
    ReleaseAll(stream);
    return result;
}

/* Reads a buffer's stream when it is there (its nested storage may be missing): 0 when absent. */
long loadBuffer(RF_INSTANCE* grid, IStorage* storage, const char* data_name, const char* nest_name, int buffer)
{
    IStream* data = nullptr;
    if (!OpenStream(storage, data_name, &data))
        return RF_STG_OK;
    IStorage* nest = nullptr;
    OpenStorage(storage, nest_name, RF_STGM_READ, &nest);
    long result = rfDataStreamRead(data, grid, nest, storage, buffer);
    ReleaseAll(nest);
    ReleaseAll(data);
    return result;
}

long loadOriginals(RF_INSTANCE* grid, IStorage* storage, const char* name, int buffer)
{
    IStream* stream = nullptr;
    if (!OpenStream(storage, name, &stream))
        return RF_STG_OK;
    long result = rfOriginalsStreamRead(stream, grid, buffer);
    ReleaseAll(stream);
    return result;
}

} // namespace

RF_LOAD_REFRESH rfExchangeLoadRefresh(const RF_LOAD_REFRESH& steps)
{
    RF_LOAD_REFRESH old = g_refresh;
    g_refresh = steps;
    return old;
}

static long saveReportFile(RF_INSTANCE* grid, IStorage* storage, long row_headers);

long QWAPI rfSaveReportFile(RF_INSTANCE* grid, IStorage* storage, long row_headers)
{
    if (!rfIsInstance(grid) || !storage)
        return -1;
    try {
        return saveReportFile(grid, storage, row_headers);
    } catch (...) {
        return -1;
    }
}

static long saveReportFile(RF_INSTANCE* grid, IStorage* storage, long row_headers)
{
    RF_QUERY_ASIDE aside(grid); /* a grid in query mode saves its data rows and their count */
    char* syntax = rfDescribeCore(grid, "rowframe.syntax");
    if (!syntax || !*syntax || *syntax == '!') {
        rfPoolFree(grid, syntax);
        return -1;
    }
    RF_INSTANCE* fresh = rfCompile(syntax, nullptr, grid->session, 0);
    long result = -1;
    if (fresh) {
        IStream* fsinfo = nullptr;
        if (CreateStream(storage, "FSInfo", &fsinfo))
            WriteWholeStream(fsinfo, kFsInfo, sizeof kFsInfo);
        ReleaseAll(fsinfo);
        bool ok = rfSaveStorageStg(storage, syntax, fresh, grid, 0) > 0;
        /* the fresh definition keeps no OLE data: the grid's own objects are saved */
        if (ok && (grid->view_flags2 & RF_VIEW2_OLE_OBJECTS))
            ok = rfSaveOleObjects(storage, grid) == RF_STG_OK;
        ok = ok && rfSaveChildObjects(storage, grid) > 0;
        ok = ok && rfSaveAllBuffers(grid, storage, row_headers) == RF_STG_OK;
        if (ok)
            result = rfBufferRowCount(rfDataOwner(grid)->definition, RF_PRIMARY);
        rfFree(fresh);
    }
    rfPoolFree(grid, syntax);
    return result;
}

long rfSaveStorageStg(IStorage* storage, const char* syntax, RF_INSTANCE* definition, RF_INSTANCE* grid, long)
{
    IStorage* olestg = nullptr;
    if (!CreateStorage(storage, "olestg", &olestg))
        return RF_STG_E_STORAGE;
    ReleaseAll(olestg);
    IStream* source = nullptr;
    IStream* object = nullptr;
    IStream* rsm = nullptr;
    long result = 0;
    RF_IMAGE_WRITER writer{};
    writer.stg = definition->stg;
    writer.pool = qwstg_new_pool(definition->stg);
    if (writer.pool)
        qwstg_set_pool_name(definition->stg, writer.pool, "rfSaveStorageStg");
    if (writer.pool && CreateStream(storage, "source", &source) &&
        WriteWholeStream(source, syntax, static_cast<unsigned long>(strlen(syntax))) &&
        CreateStream(storage, "object", &object)) {
        size_t size = 0;
        const void* bytes = rfImageWriteDefinition(&writer, definition) ? rfImageBytes(&writer, &size) : nullptr;
        result = bytes && WriteWholeStream(object, bytes, static_cast<unsigned long>(size)) ? 1 : 0;
        if (result && (!CreateStream(storage, "RSM", &rsm) || !rfStateTableWrite(grid ? grid : definition, rsm, 5)))
            result = 0;
    }
    rfImageWriterFree(&writer);
    if (writer.pool)
        qwstg_free_pool(definition->stg, writer.pool);
    ReleaseAll(source);
    ReleaseAll(object);
    ReleaseAll(rsm);
    return result;
}

long rfSaveOleObjects(IStorage* storage, RF_INSTANCE* grid)
{
    if (!rfIsInstance(grid))
        return RF_STG_E_ARGUMENT;
    IStorage* olestg = nullptr;
    if (!OpenStorage(storage, "olestg", RF_STGM_UPDATE, &olestg))
        return RF_STG_E_STORAGE;
    long result = RF_STG_OK;
    for (int i = 0; result == RF_STG_OK && i < grid->object_count; ++i)
        if (grid->object_order[i]->kind == RF_KIND_OLE)
            result = SaveOleObjectData(grid, grid->object_order[i], olestg, RF_OWN_CHILD);
    ReleaseAll(olestg);
    return result;
}

long rfSaveAllBuffers(RF_INSTANCE* grid, IStorage* storage, long row_headers)
{
    if (!rfIsInstance(grid) || !storage)
        return RF_STG_E_ARGUMENT;
    RF_QUERY_ASIDE aside(grid); /* the data rows, not the criteria rows */
    FlagScope headers(grid, RF_EXPORTF_ROW_HEADERS, row_headers != 0);
    RF_DEFINITION* def = rfDataOwner(grid)->definition;
    bool deleted = rfBufferRowCount(def, RF_DELETE) > 0;
    bool filtered = rfBufferRowCount(def, RF_FILTER) > 0;
    long result = saveBuffer(grid, storage, "data", "neststg", RF_PRIMARY);
    if (result == RF_STG_OK && deleted)
        result = saveBuffer(grid, storage, "data_deleted", "nestdata_deleted", RF_DELETE);
    if (result == RF_STG_OK && filtered)
        result = saveBuffer(grid, storage, "data_filtered", "nestdata_filtered", RF_FILTER);
    if (result == RF_STG_OK)
        result = saveOriginals(grid, storage, "original_data", RF_PRIMARY);
    if (result == RF_STG_OK && filtered)
        result = saveOriginals(grid, storage, "original_data_filtered", RF_FILTER);
    if (result == RF_STG_OK && deleted)
        result = saveOriginals(grid, storage, "original_data_deleted", RF_DELETE);
    return result;
}

long rfSaveDataByWindow(IStorage* storage, HWND window, long row_headers)
{
    if (window) {
        RF_INSTANCE* grid = rfInstanceFromWindow(window);
        return grid ? rfSaveAllBuffers(grid, storage, row_headers) : RF_STG_E_STORAGE;
    }
    /* the empty-data marker: a saved grid without rows */
    IStream* data = nullptr;
    IStorage* nest = nullptr;
    IStorage* olestg = nullptr;
    const uint32_t none = 0;
    bool ok = CreateStream(storage, "data", &data) && WriteWholeStream(data, &none, 4);
    ok = ok && CreateStorage(storage, "neststg", &nest) && CreateStorage(storage, "olestg", &olestg);
    ReleaseAll(data);
    ReleaseAll(nest);
    ReleaseAll(olestg);
    return ok ? RF_STG_OK : RF_STG_E_STORAGE;
}

RF_INSTANCE* rfCompileFromSource(IStorage* storage, obthis* session, unsigned child)
{
    char name[32] = "source";
    if (child < RF_OWN_CHILD)
        snprintf(name, sizeof name, "source_%u", child);
    IStream* stream = nullptr;
    if (!OpenStream(storage, name, &stream))
        return nullptr;
    qwstg_context* stg = qwstg_begin_nofast(8192);
    char* text = stg ? ReadWholeStream(stream, stg, nullptr, nullptr) : nullptr;
    ReleaseAll(stream);
    RF_INSTANCE* definition = text ? rfCompile(text, nullptr, session, 0) : nullptr;
    if (stg)
        qwstg_end(stg);
    return definition;
}

RF_INSTANCE* QWAPI rfLoadFileBlob(void*, obthis* session, long, IStorage* storage)
{
    if (!storage)
        return nullptr;
    try {
        IStream* stream = nullptr;
        if (OpenStream(storage, "FSInfo", &stream)) {
            /* read when present; nothing of it is used */
            unsigned char fsinfo[kFsInfoSize];
            ULONG got = 0;
            stream->Read(fsinfo, sizeof fsinfo, &got);
            ReleaseAll(stream);
        }
        if (!OpenStream(storage, "object", &stream))
            return nullptr;
        RF_INSTANCE* definition = DefinitionFromObject(storage, stream, session, RF_OWN_CHILD);
        ReleaseAll(stream);
        if (!definition)
            return nullptr;
        LoadOleObjects(definition, storage, RF_OWN_CHILD);
        KeepChildLookup(definition, storage);
        return definition;
    } catch (...) {
        return nullptr;
    }
}

long QWAPI rfLoadDataStorage(IStorage* storage, RF_INSTANCE* grid, long row_headers)
{
    if (!storage || !rfIsInstance(grid) || !grid->definition)
        return RF_STG_E_ARGUMENT;
    try {
        IStream* data = nullptr;
        if (!OpenStream(storage, "data", &data))
            return RF_STG_E_STORAGE;
        /* the saved rows become the data rows behind the criteria rows of a grid in query mode */
        RF_QUERY_ASIDE aside(grid);
        IStorage* nest = nullptr;
        OpenStorage(storage, "neststg", RF_STGM_READ, &nest);
        KeepOpenStorage(grid, storage);
        bool source_load = grid->export_flags & RF_EXPORTF_SOURCE_LOAD;
        if (!source_load)
            rfResetData(grid);
        IStream* rsm = nullptr;
        if (OpenStream(storage, "RSM", &rsm))
            rfStateTableRead(grid, rsm, nullptr, 15, 2, 0);
        ReleaseAll(rsm);
        long result;
        {
            FlagScope headers(grid, RF_EXPORTF_ROW_HEADERS, row_headers != 0);
            result = rfDataStreamRead(data, grid, nest, storage, RF_PRIMARY);
            if (result == RF_STG_OK)
                result = loadBuffer(grid, storage, "data_deleted", "nestdata_deleted", RF_DELETE);
            if (result == RF_STG_OK)
                result = loadBuffer(grid, storage, "data_filtered", "nestdata_filtered", RF_FILTER);
        }
        ReleaseAll(data);
        if (result == RF_STG_OK)
            result = loadOriginals(grid, storage, "original_data", RF_PRIMARY);
        if (result == RF_STG_OK)
            result = loadOriginals(grid, storage, "original_data_filtered", RF_FILTER);
        if (result == RF_STG_OK)
            result = loadOriginals(grid, storage, "original_data_deleted", RF_DELETE);
        if (result == RF_STG_OK && !source_load) {
            if (!rfIsNestedChild(grid))
                KeepNestedStorage(grid, nest);
            refreshAfterLoad(grid, row_headers != 0);
            rfStateTableSettle(grid);
        }
        ReleaseAll(nest);
        return result;
    } catch (...) {
        return RF_STG_E_STORAGE;
    }
}
