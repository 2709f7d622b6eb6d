/* What the files of the saved grid share: the buffered transfer over a stream, the element
 * wrappers that take ANSI names, and the child-grid steps of the row streams. */
#ifndef QW_GRID_EXPORT_SAVED_SAVED_INTERNAL_H
#define QW_GRID_EXPORT_SAVED_SAVED_INTERNAL_H

#include "foundation/services.h"
#include "grid/export/saved/saved.h"

namespace qw::grid::exporting {

/* The message a rich-text grid refreshes its control on after a load. */
constexpr UINT kRichTextRefresh = 3051;

/* A 64000-byte transfer block (global heap, movable, locked while in use) over one stream. A
 * reader knows the bytes the stream has left, so that no length read from it is used unchecked. */
class Transfer {
public:
    Transfer() = default;
    ~Transfer();
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;
    /* Takes the block; reading, the stream's size from Stat (a stream read from its start). */
    bool Open(IStream* stream, bool reading);
    bool Put(const void* data, unsigned long n);
    bool Put32(uint32_t v);
    bool Put16(uint16_t v);
    bool Put8(uint8_t v);
    /* Writes out what is waiting; false once any write failed. */
    bool Flush();
    bool Fail() { return !(failed_ = true); }
    /* Exactly n bytes, or false (nothing is read beyond the stream's end). */
    bool Get(void* data, unsigned long n);
    bool Get32(uint32_t* v);
    bool Get16(uint16_t* v);
    bool Get8(uint8_t* v);
    unsigned long Left() const { return left_; }

private:
    HGLOBAL handle_ = nullptr;
    OS_STG_TRANSFER t_{};
    unsigned long left_ = 0;
    bool failed_ = false;
};

/* Element wrappers with ANSI names (at most 263 characters, else refused): 1, or 0 with *out null. */
int CreateStorage(IStorage* parent, const char* name, IStorage** out);
int CreateStream(IStorage* parent, const char* name, IStream** out);
int OpenStorage(IStorage* parent, const char* name, DWORD mode, IStorage** out);
int OpenStream(IStorage* parent, const char* name, IStream** out);
/* The whole content of a stream in a block of the context (size + 1 bytes, NUL-terminated), or
 * null when it cannot be read or its size does not fit. */
char* ReadWholeStream(IStream* stream, qwstg_context* stg, qwstg_subpool* pool, unsigned long* size);
/* A stream name as older releases wrote it: without the underscores after its first eight
 * characters. */
void OlderStreamName(const char* name, char* out, size_t size);
/* Writes bytes through a transfer block; 1 or 0. */
int WriteWholeStream(IStream* stream, const void* bytes, unsigned long size);

/* The 1-based number of an object in the order of the syntax (its OLE stream's number); 0 none. */
int ObjectNumber(RF_INSTANCE* grid, RF_GOB* object);
/* An OLE object's kept data into "ole_%d" (or "ole_%d_%d" for a child number): 0 or -8. */
long SaveOleObjectData(RF_INSTANCE* grid, RF_GOB* object, IStorage* olestg, unsigned child);
/* The OLE data of every OLE object of a definition, from "olestg" of the storage. */
void LoadOleObjects(RF_INSTANCE* definition, IStorage* storage, unsigned child);
/* A definition from an "object" stream's image, or from the child number's source stream. */
RF_INSTANCE* DefinitionFromObject(IStorage* storage, IStream* object, obthis* session, unsigned child);

/* The nested-storage record of a loaded grid: the child lookup of "rfstg" and the storages kept
 * for loading children later. */
void KeepChildLookup(RF_INSTANCE* definition, IStorage* storage);
void KeepOpenStorage(RF_INSTANCE* grid, IStorage* storage);
void KeepNestedStorage(RF_INSTANCE* grid, IStorage* nested);

/* The child grids' steps of the row streams: the nested children of one row of the primary buffer
 * and the drop-down children (0, or -8), and the drop-down children's rows read back. */
long SaveNestedData(IStorage* nested, RF_INSTANCE* grid, int buffer, bool headers, RF_ROW* row, int32_t index);
long SaveDropDownData(RF_INSTANCE* grid, IStorage* nested);
long LoadDropDownData(RF_INSTANCE* grid, IStorage* storage);

/* Drops the storages a grid kept from a load (rfLoadData releases them before it returns). */
void ReleaseKeptStorages(RF_INSTANCE* grid);

/* Sets or clears bits of RF_INSTANCE.export_flags for the life of a scope. */
class FlagScope {
public:
    FlagScope(RF_INSTANCE* grid, uint32_t flag, bool on) : grid_(grid), flag_(flag), was_(grid->export_flags & flag)
    {
        grid->export_flags = on ? grid->export_flags | flag : grid->export_flags & ~flag;
    }
    ~FlagScope() { grid_->export_flags = (grid_->export_flags & ~flag_) | was_; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    RF_INSTANCE* grid_;
    uint32_t flag_;
    uint32_t was_;
};

template <class T> void ReleaseAll(T*& element)
{
    if (element)
        element->Release();
    element = nullptr;
}

} // namespace qw::grid::exporting

#endif
