/* The child grids of a saved grid: the definitions of the drop-down grid columns' children in
 * "rfstg" (written once per child name, with the "rflookup" table of names to child numbers),
 * their OLE data in "ole_%d_%d", the rows of drop-down and nested children in the buffer's nested
 * storage, and the nested-storage record a loaded grid keeps so that a child's definition is read
 * from the report file when it is first needed (rfLoadRF). Relies on the element wrappers and the
 * row-data stream of the saved grid, and on the edit-style table of the rows (grid/data). */
#include <stdio.h>
#include <string.h>
#include <string>
#include <vector>
#include "grid/data/data.h"
#include "grid/export/saved/saved_internal.h"

namespace qw::grid::exporting {

namespace {

constexpr size_t kLookupName = 42;
constexpr size_t kLookupEntry = 44;
/* A child grid's own children are walked at most this deep (each level is a separate grid). */
constexpr int kMaxChildDepth = 16;

struct LookupEntry {
    char name[kLookupName];
    uint16_t number;
};

/* The nested-storage record of a grid loaded from a saved grid (RF_INSTANCE.report_file), on the
 * process heap: the lookup of child names, the storages kept open and the report file's name. */
struct NestStorage {
    std::vector<LookupEntry> lookup;
    IStorage* open = nullptr;   /* the top storage, for a storage without a file name */
    IStorage* nested = nullptr; /* "neststg", for the rows of nested children loaded later */
    std::wstring file;
};

NestStorage* recordOf(RF_INSTANCE* grid) { return static_cast<NestStorage*>(grid->report_file); }

NestStorage* makeRecord(RF_INSTANCE* grid)
{
    if (!grid->report_file)
        grid->report_file = new NestStorage();
    return recordOf(grid);
}

/* The column part of a column object with the drop-down grid edit style, or null. */
RF_GOB_COLUMN* dropDownPart(RF_GOB* object)
{
    if (object->kind != RF_KIND_COLUMN || !object->part)
        return nullptr;
    auto* part = static_cast<RF_GOB_COLUMN*>(object->part);
    return (part->edit_flags & RF_EDIT_KIND_MASK) == RF_EDIT_DDRF ? part : nullptr;
}

/* The child grid kept for a drop-down grid column (its edit-style entry's grid), or null. */
RF_INSTANCE* dropDownChild(RF_INSTANCE* grid, RF_GOB_COLUMN* part)
{
    RF_EDIT_STYLE* entry = rfEditStyleAt(grid, part->edit_style_index);
    RF_INSTANCE* child = entry ? entry->dropdown_grid : nullptr;
    return rfIsInstance(child) ? child : nullptr;
}

/* What the walk over a grid's children writes into. */
struct ChildWalk {
    IStorage* olestg;
    IStorage* rfstg;
    std::vector<LookupEntry> entries;
    std::vector<std::string> names; /* every name met, long ones too */
    uint16_t last = 0;
};

/* One child's definition: "source_%d" and "object_%d" of a fresh compile of its syntax, and its
 * OLE data. 1, or 0 when it cannot be had or written. */
int saveChildDefinition(ChildWalk& walk, RF_INSTANCE* child, uint16_t number)
{
    char* syntax = rfDescribeCore(child, "rowframe.syntax");
    RF_INSTANCE* fresh = syntax && *syntax != '!' ? rfCompile(syntax, nullptr, child->session, 0) : nullptr;
    int ok = 0;
    if (fresh) {
        char source[32], object[32];
        snprintf(source, sizeof source, "source_%u", number);
        snprintf(object, sizeof object, "object_%u", number);
        IStream* s = nullptr;
        IStream* o = nullptr;
        RF_IMAGE_WRITER writer{};
        writer.stg = fresh->stg;
        writer.pool = qwstg_new_pool(fresh->stg);
        if (writer.pool)
            qwstg_set_pool_name(fresh->stg, writer.pool, "rfSaveRF");
        size_t size = 0;
        const void* bytes = writer.pool && rfImageWriteDefinition(&writer, fresh) ? rfImageBytes(&writer, &size) : nullptr;
        ok = bytes && CreateStream(walk.rfstg, source, &s) &&
             WriteWholeStream(s, syntax, static_cast<unsigned long>(strlen(syntax))) &&
             CreateStream(walk.rfstg, object, &o) && WriteWholeStream(o, bytes, static_cast<unsigned long>(size));
        rfImageWriterFree(&writer);
        if (writer.pool)
            qwstg_free_pool(fresh->stg, writer.pool);
        ReleaseAll(s);
        ReleaseAll(o);
        rfFree(fresh);
    }
    rfPoolFree(child, syntax);
    /* the child's OLE data are the live child's */
    for (int i = 0; ok && i < child->object_count; ++i)
        if (child->object_order[i]->kind == RF_KIND_OLE)
            ok = SaveOleObjectData(child, child->object_order[i], walk.olestg, number) == RF_STG_OK;
    return ok;
}

void walkChildren(ChildWalk& walk, RF_INSTANCE* grid, int depth);

/* One child met by the walk: its definition written when its name is new, then its own children. */
void visitChild(ChildWalk& walk, const char* name, RF_INSTANCE* child, int depth)
{
    bool met = false;
    for (const std::string& n : walk.names)
        met = met || n == name;
    bool written = true;
    if (!met) {
        walk.names.push_back(name);
        /* a name that does not fit its 42-byte entry is not entered: two long names would be
         * cut to one entry. Such a child loads from the library list. */
        if (strlen(name) < kLookupName) {
            uint16_t number = ++walk.last;
            written = saveChildDefinition(walk, child, number) != 0;
            if (written) {
                LookupEntry e{};
                strcpy(e.name, name);
                e.number = number;
                walk.entries.push_back(e);
            }
        }
    }
    if (written)
        walkChildren(walk, child, depth + 1);
}

/* Visits the drop-down grid columns of a grid, then the nested report objects of every primary
 * row, and within each the child's own children. */
void walkChildren(ChildWalk& walk, RF_INSTANCE* grid, int depth)
{
    if (depth > kMaxChildDepth)
        return;
    for (int i = 0; i < grid->object_count; ++i) {
        RF_GOB_COLUMN* part = dropDownPart(grid->object_order[i]);
        const char* name = part ? part->edit.name : nullptr;
        RF_INSTANCE* child = part ? dropDownChild(grid, part) : nullptr;
        if (name && *name && child)
            visitChild(walk, name, child, depth);
    }
    int32_t rows = rfBufferRowCount(rfDataOwner(grid)->definition, RF_PRIMARY);
    for (int32_t r = 0; r < rows; ++r)
        for (int i = 0; i < grid->object_count; ++i) {
            RF_GOB* object = grid->object_order[i];
            auto* report = object->kind == RF_KIND_REPORT ? static_cast<RF_GOB_REPORT*>(object->part) : nullptr;
            if (!report || !report->dataobject || !*report->dataobject)
                continue;
            RF_INSTANCE* child = rfNestResolve(grid, r, object);
            if (!child)
                continue;
            visitChild(walk, report->dataobject, child, depth);
            rfNestRelease(child);
        }
}

/* The name of a drop-down child's rows stream. */
bool dropDownStreamName(char* out, size_t size, RF_INSTANCE* grid, const RF_GOB_COLUMN* part)
{
    int n = snprintf(out, size, "dataddrf_%d_%d_%ld", rfNestDepth(grid), part->column,
                     static_cast<long>(part->row_in_detail));
    if (rfIsNestedChild(grid)) {
        char* long_name = rfNestNameLong(grid);
        if (long_name && n > 0 && static_cast<size_t>(n) < size)
            n = snprintf(out + n, size - static_cast<size_t>(n), "_%s", long_name) + n;
        rfPoolFree(grid, long_name);
    }
    return n > 0 && static_cast<size_t>(n) < size;
}

/* Reads "rflookup": at most (size - 4) / 44 entries, each name ending inside its 42 bytes. */
bool readLookup(IStorage* rfstg, std::vector<LookupEntry>& out)
{
    IStream* stream = nullptr;
    if (!OpenStream(rfstg, "rflookup", &stream))
        return false;
    Transfer x;
    uint32_t count = 0;
    bool ok = x.Open(stream, true) && x.Get32(&count) && count <= x.Left() / kLookupEntry;
    std::vector<LookupEntry> entries;
    for (uint32_t i = 0; ok && i < count; ++i) {
        unsigned char raw[kLookupEntry];
        ok = x.Get(raw, sizeof raw) && memchr(raw, 0, kLookupName);
        if (ok) {
            LookupEntry e{};
            memcpy(e.name, raw, kLookupName);
            memcpy(&e.number, raw + kLookupName, 2);
            entries.push_back(e);
        }
    }
    ReleaseAll(stream);
    if (ok)
        out.swap(entries);
    return ok;
}

const LookupEntry* findChild(const NestStorage* record, const char* name)
{
    for (const LookupEntry& e : record->lookup)
        if (_stricmp(e.name, name) == 0)
            return &e;
    return nullptr;
}

/* "datanest_%ld_%d" (or "crossnest_...") of a nested child, with its nested-name suffixes; false
 * when it does not fit. */
bool nestedStreamName(char* out, size_t size, const char* prefix, long row_number, int object_number,
                      const char* nested_name, const char* long_name)
{
    int n = snprintf(out, size, "%s_%ld_%d%s%s%s%s", prefix, row_number + 1, object_number,
                     nested_name ? "_" : "", nested_name ? nested_name : "", long_name ? "_" : "",
                     long_name ? long_name : "");
    return n > 0 && static_cast<size_t>(n) < size;
}

} // namespace

long SaveNestedData(IStorage* nested, RF_INSTANCE* grid, int buffer, bool headers, RF_ROW* row, int32_t index)
{
    if (!nested || buffer != RF_PRIMARY)
        return RF_STG_OK;
    /* rows are named by their identity when they carry headers (not in a processing-5 grid) */
    long number = headers && grid->presentation_style != 5
                      ? static_cast<long>(rfRowHeader(row)->row_id)
                      : static_cast<long>(index);
    for (int i = 0; i < grid->object_count; ++i) {
        RF_GOB* object = grid->object_order[i];
        if (object->kind != RF_KIND_REPORT || !object->part)
            continue;
        RF_INSTANCE* child = rfNestResolve(grid, index, object);
        if (!child)
            continue;
        char* name = rfNestName(child);
        char* long_name = rfNestDepth(child) > 1 ? rfNestNameLong(child) : nullptr;
        long result = rfSaveNestedChild(nested, child, name, long_name,
                                        static_cast<RF_GOB_REPORT*>(object->part)->report_number, number);
        rfPoolFree(child, name);
        rfPoolFree(child, long_name);
        rfNestRelease(child);
        if (result != RF_STG_OK)
            return RF_STG_E_STORAGE;
    }
    return RF_STG_OK;
}

long SaveDropDownData(RF_INSTANCE* grid, IStorage* nested)
{
    if (!nested)
        return RF_STG_OK;
    for (int i = 0; i < grid->object_count; ++i) {
        RF_GOB_COLUMN* part = dropDownPart(grid->object_order[i]);
        RF_INSTANCE* child = part ? dropDownChild(grid, part) : nullptr;
        if (!child)
            continue;
        char name[300];
        IStream* stream = nullptr;
        long result = RF_STG_E_STORAGE;
        if (dropDownStreamName(name, sizeof name, grid, part) && CreateStream(nested, name, &stream)) {
            RF_BUFFER* buf = rfBuffer(child, RF_PRIMARY);
            result = rfDataStreamWrite(stream, nested, child, buf->rows, buf->count, nullptr, RF_PRIMARY);
        }
        ReleaseAll(stream);
        if (result != RF_STG_OK)
            return RF_STG_E_STORAGE;
    }
    return RF_STG_OK;
}

long LoadDropDownData(RF_INSTANCE* grid, IStorage* storage)
{
    if (!storage)
        return RF_STG_OK;
    for (int i = 0; i < grid->object_count; ++i) {
        RF_GOB_COLUMN* part = dropDownPart(grid->object_order[i]);
        RF_INSTANCE* child = part ? dropDownChild(grid, part) : nullptr;
        if (!child)
            continue;
        char name[300];
        IStream* stream = nullptr;
        if (!dropDownStreamName(name, sizeof name, grid, part) || !OpenStream(storage, name, &stream))
            continue;
        rfResetData(child);
        long result = rfDataStreamRead(stream, child, nullptr, storage, RF_PRIMARY);
        ReleaseAll(stream);
        if (result != RF_STG_OK)
            return RF_STG_E_STORAGE;
    }
    return RF_STG_OK;
}

void KeepChildLookup(RF_INSTANCE* definition, IStorage* storage)
{
    IStorage* rfstg = nullptr;
    if (!OpenStorage(storage, "rfstg", RF_STGM_READ, &rfstg))
        return;
    NestStorage* record = makeRecord(definition);
    if (record->file.empty()) {
        /* a memory image has no file to read children from later: its storage is kept instead */
        STATSTG stat{};
        if (storage->Stat(&stat, STATFLAG_DEFAULT) == S_OK) {
            if (stat.type != RF_STG_MEMORY && stat.pwcsName)
                record->file = stat.pwcsName;
            CoTaskMemFree(stat.pwcsName);
        }
    }
    readLookup(rfstg, record->lookup);
    ReleaseAll(rfstg);
}

void KeepOpenStorage(RF_INSTANCE* grid, IStorage* storage)
{
    NestStorage* record = recordOf(grid);
    if (!record || !record->file.empty() || record->open == storage)
        return;
    ReleaseAll(record->open);
    record->open = storage;
    storage->AddRef();
}

void KeepNestedStorage(RF_INSTANCE* grid, IStorage* nested)
{
    NestStorage* record = recordOf(grid);
    if (!record || !nested || record->nested == nested)
        return;
    ReleaseAll(record->nested);
    record->nested = nested;
    nested->AddRef();
}

void ReleaseKeptStorages(RF_INSTANCE* grid)
{
    NestStorage* record = recordOf(grid);
    if (!record)
        return;
    ReleaseAll(record->nested);
    ReleaseAll(record->open);
}

} // namespace qw::grid::exporting

using namespace qw::grid::exporting;

long rfSaveChildObjects(IStorage* storage, RF_INSTANCE* grid)
{
    if (!rfIsInstance(grid))
        return RF_STG_E_ARGUMENT;
    try {
        ChildWalk walk{};
        IStream* lookup = nullptr;
        bool ok = OpenStorage(storage, "olestg", RF_STGM_UPDATE, &walk.olestg) &&
                  CreateStorage(storage, "rfstg", &walk.rfstg) && CreateStream(walk.rfstg, "rflookup", &lookup);
        if (ok) {
            walkChildren(walk, grid, 0);
            std::string bytes(4 + kLookupEntry * walk.entries.size(), '\0');
            uint32_t count = static_cast<uint32_t>(walk.entries.size());
            memcpy(&bytes[0], &count, 4);
            for (size_t i = 0; i < walk.entries.size(); ++i) {
                memcpy(&bytes[4 + i * kLookupEntry], walk.entries[i].name, kLookupName);
                memcpy(&bytes[4 + i * kLookupEntry + kLookupName], &walk.entries[i].number, 2);
            }
            ok = WriteWholeStream(lookup, bytes.data(), static_cast<unsigned long>(bytes.size()));
        }
        ReleaseAll(lookup);
        ReleaseAll(walk.rfstg);
        ReleaseAll(walk.olestg);
        return ok ? 1 : RF_STG_E_STORAGE;
    } catch (...) {
        return RF_STG_E_STORAGE;
    }
}

RF_INSTANCE* QWAPI rfLoadRF(RF_INSTANCE* grid, const char* child)
{
    if (!rfIsInstance(grid) || !child)
        return nullptr;
    try {
        NestStorage* record = recordOf(grid);
        if (!record || (record->file.empty() && !record->open))
            return nullptr;
        const LookupEntry* entry = findChild(record, child);
        if (!entry)
            return nullptr;
        unsigned number = entry->number;
        IStorage* top = record->open;
        if (top)
            top->AddRef();
        else if (QWStgOpenStorage(record->file.c_str(), nullptr, RF_STGM_READ_FILE, nullptr, 0, &top) != S_OK)
            top = nullptr;
        IStorage* rfstg = nullptr;
        RF_INSTANCE* definition = nullptr;
        if (top && OpenStorage(top, "rfstg", RF_STGM_READ, &rfstg)) {
            char name[32];
            snprintf(name, sizeof name, "object_%u", number);
            IStream* object = nullptr;
            if (OpenStream(rfstg, name, &object))
                definition = DefinitionFromObject(rfstg, object, grid->session, number);
            ReleaseAll(object);
            if (definition)
                LoadOleObjects(definition, top, number);
        }
        ReleaseAll(rfstg);
        ReleaseAll(top);
        return definition;
    } catch (...) {
        return nullptr;
    }
}

long rfSaveNestedChild(IStorage* nested, RF_INSTANCE* child, const char* nested_name, const char* long_name,
                       int object_number, long row_number)
{
    if (!nested || !rfIsInstance(child))
        return RF_STG_E_ARGUMENT;
    try {
        char name[300], cross[300];
        if (!nestedStreamName(name, sizeof name, "datanest", row_number, object_number, nested_name, long_name) ||
            !nestedStreamName(cross, sizeof cross, "crossnest", row_number, object_number, nested_name, long_name))
            return RF_STG_E_STORAGE;
        IStream* stream = nullptr;
        long result = RF_STG_E_STORAGE;
        if (CreateStream(nested, name, &stream)) {
            RF_BUFFER* buf = rfBuffer(child, RF_PRIMARY);
            result = rfDataStreamWrite(stream, nested, child, buf->rows, buf->count, cross, RF_PRIMARY);
        }
        ReleaseAll(stream);
        return result;
    } catch (...) {
        return RF_STG_E_STORAGE;
    }
}

long rfLoadNestedData(IStorage* nested, RF_INSTANCE* child, const char* nested_name, const char* long_name,
                      int object_number, long row_number)
{
    if (!nested || !rfIsInstance(child))
        return RF_STG_E_ARGUMENT;
    try {
        char name[300];
        if (!nestedStreamName(name, sizeof name, "datanest", row_number, object_number, nested_name, long_name))
            return RF_STG_E_STORAGE;
        IStream* stream = nullptr;
        if (!OpenStream(nested, name, &stream)) {
            char older[300];
            OlderStreamName(name, older, sizeof older);
            if (!OpenStream(nested, older, &stream))
                return RF_STG_E_STORAGE;
        }
        rfResetData(child);
        IStorage* own = nullptr;
        OpenStorage(nested, "neststg", RF_STGM_READ, &own);
        long result = rfDataStreamRead(stream, child, own, nested, RF_PRIMARY);
        ReleaseAll(own);
        ReleaseAll(stream);
        if (result == RF_STG_OK) {
            rfSortRows(child);
            if (child->definition->filter)
                rfApplyFilter(child, 0, 0);
            rfAggrRecalcTable(child);
            if (child->definition->sort || child->definition->filter || child->groups)
                rfRegroup(child);
            if (child->definition->share_list)
                rfShareRowsChanged(child, 0);
        }
        return result;
    } catch (...) {
        return RF_STG_E_STORAGE;
    }
}

IStorage* rfKeptNestedStorage(RF_INSTANCE* grid)
{
    NestStorage* record = rfIsInstance(grid) ? recordOf(grid) : nullptr;
    return record ? record->nested : nullptr;
}

int rfReportFileSource(RF_INSTANCE* grid)
{
    NestStorage* record = rfIsInstance(grid) ? recordOf(grid) : nullptr;
    if (!record)
        return 0;
    return record->open ? 2 : record->file.empty() ? 0 : 1;
}

void rfReportFileNameOnce(RF_INSTANCE* grid, const wchar_t* name)
{
    NestStorage* record = makeRecord(grid);
    if (record->file.empty())
        record->file = name;
}

void rfSavedModelRows(RF_MODEL_HOOKS* rows) { rows->release_report_file = rfReleaseReportFile; }

void rfReleaseReportFile(RF_INSTANCE* grid)
{
    NestStorage* record = grid ? recordOf(grid) : nullptr;
    if (!record)
        return;
    ReleaseKeptStorages(grid);
    grid->report_file = nullptr;
    delete record;
}
