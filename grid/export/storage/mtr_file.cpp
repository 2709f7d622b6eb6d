// The own report file format: its writer and its checked reader, and the entries that make, open
// and serialise own storages (files and memory images). Layout, little-endian u32 throughout:
//   banner      65, then the 65 banner bytes
//   storage     type (1 file-backed root and every child, 3 memory root), name length (NUL
//               counted), name, number of child storages
//   stream      2, name length, name, data length, data
//   end tag     0xE100F17E
// A file is the banner, the root's record, its body and the end tag; a body is the storage's
// stream records, then each child's record and body (pre-order). The reader checks every length
// and count against the bytes left before it uses them, and refuses an end tag met while
// announced children are unread, a storage nested too deep and bytes after the end tag.
#include <string.h>
#include "grid/export/storage/tree.h"

namespace qw::grid::storage {
namespace {

static_assert(sizeof(RF_MTR_BANNER) - 1 == RF_MTR_BANNER_LENGTH, "the banner has its fixed length");

// ---- Writing through the root's backing.

struct Sink {
    Tree* tree;
    bool ok;

    void Put(const void* bytes, unsigned long count)
    {
        if (!ok || count == 0)
            return;
        if (tree->kind == RF_STG_FILE)
            ok = osFileWrite(&tree->file, bytes, count) == static_cast<long>(count);
        else
            ok = tree->blob->AddBytes(bytes, count) == 0;
    }
    void PutU32(unsigned long value)
    {
        unsigned char b[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                              static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
        Put(b, 4);
    }
    void PutName(const char* name)
    {
        unsigned long n = static_cast<unsigned long>(strlen(name)) + 1;
        PutU32(n);
        Put(name, n);
    }
};

void WriteStorage(Sink& sink, const OwnStorage* storage, bool root)
{
    if (root) {
        sink.PutU32(RF_MTR_BANNER_LENGTH);
        sink.Put(RF_MTR_BANNER, RF_MTR_BANNER_LENGTH);
    }
    sink.PutU32(root ? storage->head.tree->kind : RF_STG_FILE);
    sink.PutName(storage->head.name);
    sink.PutU32(storage->child_count);
    for (const OwnStream* s = storage->first_stream; s; s = s->next) {
        sink.PutU32(RF_MTR_RECORD_STREAM);
        sink.PutName(s->head.name);
        sink.PutU32(s->length);
        sink.Put(s->data, s->length);
    }
    for (const OwnStorage* c = storage->first_child; c; c = c->next)
        WriteStorage(sink, c, false);
}

// ---- Reading from bytes in memory or from an open file, within the bytes there are.

struct Source {
    const unsigned char* bytes; /* memory, or null for the file */
    OS_FILE* file;
    unsigned long left;
    qwstg_context* context; /* for the names read */

    bool Take(void* out, unsigned long count)
    {
        if (count > left)
            return false;
        if (bytes) {
            memcpy(out, bytes, count);
            bytes += count;
        } else if (count && osFileRead(file, out, count) != static_cast<long>(count)) {
            return false;
        }
        left -= count;
        return true;
    }
    bool TakeU32(unsigned long* value)
    {
        unsigned char b[4];
        if (!Take(b, 4))
            return false;
        *value = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<unsigned long>(b[3]) << 24);
        return true;
    }
    /* A name of at least one byte that ends with its only NUL; in the context, or null. */
    char* TakeName()
    {
        unsigned long n = 0;
        if (!TakeU32(&n) || n < 1 || n > left)
            return nullptr;
        char* name = static_cast<char*>(qwstg_alc(context, n, nullptr));
        if (!name)
            return nullptr;
        if (!Take(name, n) || name[n - 1] != '\0' || strlen(name) != n - 1) {
            qwstg_fee(context, name);
            return nullptr;
        }
        return name;
    }
};

bool ReadStream(Source& src, OwnStorage* storage)
{
    char* name = src.TakeName();
    unsigned long length = 0;
    bool ok = name && src.TakeU32(&length) && length <= src.left;
    OwnStream* stream = ok ? storage->AddStream(name, nullptr) : nullptr;
    qwstg_fee(src.context, name);
    if (!stream)
        return false;
    if (length == 0)
        return true;
    stream->data = static_cast<unsigned char*>(qwstg_alc(src.context, length, nullptr));
    if (!stream->data)
        return false;
    stream->capacity = length;
    if (!src.Take(stream->data, length))
        return false;
    stream->length = length;
    return true;
}

/* Reads a body with children announced children; *next receives the word that follows it (the
 * type of the next storage record, or the end tag). */
bool ReadBody(Source& src, OwnStorage* storage, unsigned long children, int depth, unsigned long* next)
{
    unsigned long word = 0;
    if (!src.TakeU32(&word))
        return false;
    while (word == RF_MTR_RECORD_STREAM) {
        if (!ReadStream(src, storage) || !src.TakeU32(&word))
            return false;
    }
    for (unsigned long i = 0; i < children; i++) {
        // Every child storage is written with type 1: anything else, the end tag among them, is a
        // damaged or truncated file.
        if (word != RF_STG_FILE || depth >= RF_MTR_MAX_DEPTH)
            return false;
        char* name = src.TakeName();
        unsigned long grandchildren = 0;
        bool ok = name && src.TakeU32(&grandchildren);
        OwnStorage* child = ok ? storage->AddChild(name, nullptr) : nullptr;
        qwstg_fee(src.context, name);
        if (!child || !ReadBody(src, child, grandchildren, depth + 1, &word))
            return false;
    }
    *next = word;
    return true;
}

bool ReadRoot(Source& src, OwnStorage* root)
{
    unsigned long length = 0, type = 0, children = 0, end = 0;
    char banner[RF_MTR_BANNER_LENGTH];
    if (!src.TakeU32(&length) || length != RF_MTR_BANNER_LENGTH || !src.Take(banner, RF_MTR_BANNER_LENGTH) ||
        memcmp(banner, RF_MTR_BANNER, RF_MTR_BANNER_LENGTH) != 0)
        return false;
    // The stored type and name of the root are not used: the root keeps its own.
    char* name = src.TakeU32(&type) ? src.TakeName() : nullptr;
    bool ok = name && src.TakeU32(&children);
    qwstg_fee(src.context, name);
    return ok && ReadBody(src, root, children, 0, &end) && end == RF_MTR_END_TAG && src.left == 0;
}

/* The ANSI form of a wide name, in a block of the process heap (or null). */
char* AnsiName(const WCHAR* wide)
{
    int n = WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    char* ansi = n > 0 ? static_cast<char*>(QwHeap_malloc(n)) : nullptr;
    if (ansi)
        WideCharToMultiByte(CP_ACP, 0, wide, -1, ansi, n, nullptr, nullptr);
    return ansi;
}

}  // namespace

bool WriteTree(OwnStorage* root)
{
    Tree* tree = root->head.tree;
    if (tree->kind == RF_STG_FILE) {
        // Every commit writes the whole tree from the start of the file.
        if (tree->file_open)
            osFileClose(&tree->file, 1);
        tree->file_open = false;
        if (!osFileOpenNew(tree->context, nullptr, &tree->file, root->head.name, 0))
            return false;
    } else {
        tree->blob->Reset();
    }
    Sink sink{tree, true};
    WriteStorage(sink, root, true);
    sink.PutU32(RF_MTR_END_TAG);
    if (tree->kind == RF_STG_FILE && !osFileClose(&tree->file, 1))
        sink.ok = false;
    return sink.ok;
}

bool ReadTree(OwnStorage* root, const unsigned char* bytes, unsigned long size, OS_FILE* file)
{
    Source src{bytes, file, size, root->head.tree->context};
    return ReadRoot(src, root);
}

}  // namespace qw::grid::storage

using namespace qw::grid::storage;

HRESULT QWAPI QWStgCreateDocfile(const WCHAR* name, DWORD, DWORD, IStorage** out)
{
    if (!out)
        return STG_E_INVALIDPOINTER;
    *out = nullptr;
    char temp[MAX_PATH];
    char* ansi = nullptr;
    if (name) {
        ansi = AnsiName(name);
    } else {
        char folder[MAX_PATH];
        DWORD n = GetTempPathA(sizeof folder, folder);
        if (n < 1 || n >= sizeof folder || !GetTempFileNameA(folder, "rfe", 0, temp))
            return E_FAIL;
    }
    OwnStorage* root = NewTree(RF_STG_FILE, name ? ansi : temp, nullptr);
    QwHeap_free(ansi);
    if (!root)
        return E_FAIL;
    Tree* tree = root->head.tree;
    if (!osFileOpenNew(tree->context, nullptr, &tree->file, root->head.name, 0)) {
        root->Release();
        return E_FAIL;
    }
    tree->file_open = true;
    *out = root;
    return S_OK;
}

HRESULT QWAPI QWStgOpenStorage(const WCHAR* name, IStorage* priority, DWORD mode, SNB exclude, DWORD reserved,
                               IStorage** out)
{
    if (!out)
        return STG_E_INVALIDPOINTER;
    *out = nullptr;
    if (!name)
        return STG_E_INVALIDNAME;
    if (StgIsStorageFile(name) == S_OK)
        return StgOpenStorage(name, priority, mode, exclude, reserved, out);
    OwnStorage* root = NewTree(RF_STG_FILE, nullptr, name);
    if (!root)
        return E_FAIL;
    OS_FILE file;
    if (!osFileOpenRead(root->head.tree->context, nullptr, &file, root->head.name, 0)) {
        root->Release();
        return E_FAIL;
    }
    bool ok = ReadTree(root, nullptr, osFileSize(&file), &file);
    osFileClose(&file, 0);
    if (!ok) {
        root->Release();
        return E_FAIL;
    }
    *out = root;
    return S_OK;
}

long rfStgCreateMemory(const WCHAR* name, DWORD, DWORD, IStorage** out)
{
    if (!out)
        return STG_E_INVALIDPOINTER;
    *out = NewTree(RF_STG_MEMORY, name ? nullptr : "Temp", name);
    return *out ? S_OK : E_OUTOFMEMORY;
}

void* rfStgMemoryImage(IStorage* storage, qwstg_context* context, qwstg_subpool* pool, unsigned long* size)
{
    if (size)
        *size = 0;
    OwnStorage* own = AsOwn(storage);
    if (!own || !own->IsRoot() || own->head.tree->kind != RF_STG_MEMORY || !size)
        return nullptr;
    DataBlob* blob = own->head.tree->blob;
    void* image = nullptr;
    if (WriteTree(own)) {
        unsigned long n = blob->GetSize() - SHMI_HEADER_SIZE;
        image = context ? qwstg_alc(context, n, pool) : QwHeap_malloc(n);
        if (image) {
            memcpy(image, blob->Buffer() + SHMI_HEADER_SIZE, n);
            *size = n;
        }
    }
    blob->Reset();  // the image is the caller's now; the backing keeps nothing of it
    return image;
}

long rfStgOpenMemory(const void* image, unsigned long size, long, long, long, long, IStorage** out)
{
    if (!out)
        return E_INVALIDARG;
    *out = nullptr;
    if (!image && size)
        return E_INVALIDARG;
    OwnStorage* root = NewTree(RF_STG_MEMORY, "Temp", nullptr);
    if (!root)
        return E_OUTOFMEMORY;
    if (!ReadTree(root, static_cast<const unsigned char*>(image), size, nullptr)) {
        root->Release();
        return E_FAIL;
    }
    *out = root;
    return S_OK;
}

int rfStgIsOwn(IStorage* storage) { return AsOwn(storage) != nullptr; }
