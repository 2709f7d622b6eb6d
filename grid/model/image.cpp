/* The compiled image of a grid ("XRF"): a relocatable form of a definition kept in class-library
 * entries and in the "object" stream of a saved grid. Version 1 holds the canonical syntax of the
 * definition and recompiles it, so the image reproduces exactly what the syntax round trip does.
 * The export and import settings are not in that text: their links write records of their own
 * (SaveToImage), with their attribute roots as attribute records, and the reader hands those to
 * the export subsystem after the compile. An image whose root has no setting records (one written
 * before the settings had records) carries their blocks in its syntax text, which then sets them.
 *
 * Layout: a 16-byte header ("XRF", byte-order flag, u16 version, u16 header size, u32 record
 * count, u32 root reference), then the records in reference order (reference n is record n,
 * 0 is none), each a u32 payload length, u16 kind, u16 reserved and the payload padded to 4
 * bytes. Numbers are in the writer's byte order; the flag says which (0 little-endian) and the
 * reader swaps. The bytes come from outside: every length, reference and count is checked once,
 * when the image is loaded, so that the reader behind that gate can trust them. */
#include <stdio.h>
#include <string.h>
#include "grid/model/compiler.h"
#include "grid/model/hooks.h"
#include "objects/libfiles.h"

namespace {

constexpr char kMagic[3] = {'X', 'R', 'F'};
constexpr uint16_t kVersion = 1;
constexpr uint16_t kHeaderSize = 16;
constexpr size_t kRecordHead = 8;
constexpr uint8_t kLittleEndian = 0;
constexpr uint8_t kBigEndian = 1;
/* Files are written through a buffer of this size. */
constexpr size_t kFileBuffer = 64000;
/* Pointer-table entries per column and object, and the table's bound: the table is sized for the
 * items, and no image holds more records than the bound (the settings' records come on top of
 * the items', so the items' share is no cap). */
constexpr uint32_t kEntriesPerItem = 21;
constexpr uint32_t kMaxEntries = 16000;
/* The root record: the syntax text's reference, the references of the export and the import
 * settings' records, the import-trace switch (bit 0) and the reference of the trace file's name.
 * A root of the first three words only is read as one without setting records. */
constexpr size_t kRootSize = 20;
constexpr size_t kShortRootSize = 12;
constexpr uint32_t kRootImportTrace = 1;
/* An attribute record: the root code (u16), a reserved u16, the reference of its text. */
constexpr size_t kAttrSize = 8;

struct Header {
    char magic[3];
    uint8_t order;
    uint16_t version;
    uint16_t header_size;
    uint32_t count;
    uint32_t root;
};
static_assert(sizeof(Header) == kHeaderSize && offsetof(Header, count) == 8 && offsetof(Header, root) == 12,
              "image header layout");

uint8_t ownOrder()
{
    const uint16_t probe = 1;
    return *reinterpret_cast<const uint8_t*>(&probe) ? kLittleEndian : kBigEndian;
}

uint16_t swap16(uint16_t v) { return static_cast<uint16_t>((v >> 8) | (v << 8)); }
uint32_t swap32(uint32_t v)
{
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

size_t padded(size_t n) { return (n + 3) & ~static_cast<size_t>(3); }

/* An address already written and its reference. */
struct Written {
    char key[12];
    uint32_t reference;
};

const char* QWAPI writtenKey(void* entry, void*)
{
    return static_cast<Written*>(entry)->key;
}

bool grow(RF_IMAGE_WRITER* w, size_t more)
{
    if (w->failed)
        return false;
    if (w->length + more <= w->capacity)
        return true;
    size_t capacity = w->capacity ? w->capacity : 1024;
    while (capacity < w->length + more)
        capacity *= 2;
    auto* grown = static_cast<char*>(w->bytes ? qwstg_realc(w->stg, w->bytes, capacity, w->pool)
                                              : qwstg_alc(w->stg, capacity, w->pool));
    if (!grown) {
        w->failed = 1;
        return false;
    }
    w->bytes = grown;
    w->capacity = capacity;
    return true;
}

/* Appends a record of the kind with room for length bytes (zeroed); its reference, or 0. */
uint32_t appendRecord(RF_IMAGE_WRITER* w, unsigned kind, const void* data, size_t length, char** payload)
{
    if (w->count >= kMaxEntries || length > 0x7FFFFFF0u || !grow(w, kRecordHead + padded(length))) {
        w->failed = 1;
        return 0;
    }
    char* at = w->bytes + w->length;
    uint32_t n = static_cast<uint32_t>(length);
    uint16_t k = static_cast<uint16_t>(kind), reserved = 0;
    memcpy(at, &n, 4);
    memcpy(at + 4, &k, 2);
    memcpy(at + 6, &reserved, 2);
    memset(at + kRecordHead, 0, padded(length));
    if (data)
        memcpy(at + kRecordHead, data, length);
    w->length += kRecordHead + padded(length);
    if (payload)
        *payload = at + kRecordHead;
    return ++w->count;
}

Written* findWritten(RF_IMAGE_WRITER* w, const void* address, char* key)
{
    snprintf(key, sizeof(Written::key), "%lu", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(address)));
    return static_cast<Written*>(shhash_search(w->written, key));
}

bool remember(RF_IMAGE_WRITER* w, const char* key, uint32_t reference)
{
    auto* e = static_cast<Written*>(qwstg_alc(w->stg, sizeof(Written), w->pool));
    if (e) {
        memcpy(e->key, key, sizeof e->key);
        e->reference = reference;
    }
    if (!e || !shhash_insert(w->written, e)) {
        qwstg_fee(w->stg, e);
        w->failed = 1;
        return false;
    }
    return true;
}

} // namespace

/* ---- writer */

int rfImageWriteBlock(RF_IMAGE_WRITER* w, RF_IMAGE_BLOCK* out, const void* address, size_t length, unsigned kind)
{
    out->reference = 0;
    out->pointer = nullptr;
    out->error = 1;
    out->offset = 0;
    if (!w || w->failed || !w->written)
        return 0;
    char key[sizeof(Written::key)];
    if (address) {
        if (Written* e = findWritten(w, address, key)) {
            out->reference = e->reference; /* written before: nothing to fill */
            out->error = 0;
            return 1;
        }
    }
    char* payload = nullptr;
    uint32_t reference = appendRecord(w, kind, address, length, &payload);
    if (!reference || (address && !remember(w, key, reference)))
        return 0;
    out->reference = reference;
    out->pointer = payload;
    out->offset = static_cast<size_t>(payload - w->bytes);
    out->error = 0;
    return 1;
}

void* rfImageWriterPayload(RF_IMAGE_WRITER* w, const RF_IMAGE_BLOCK* b)
{
    if (!w || w->failed || !w->bytes || !b || !b->reference || b->offset < kHeaderSize + kRecordHead ||
        b->offset >= w->length)
        return nullptr;
    return w->bytes + b->offset;
}

void rfImagePut32(void* at, uint32_t value)
{
    memcpy(at, &value, 4);
}

void rfImagePut16(void* at, uint16_t value)
{
    memcpy(at, &value, 2);
}

uint32_t rfImageWriteAttr(RF_IMAGE_WRITER* w, const RF_ATTR_VALUE* attr)
{
    if (!attr || !w || w->failed)
        return 0;
    RF_IMAGE_BLOCK b;
    if (!rfImageWriteBlock(w, &b, attr, kAttrSize, RF_IMAGE_ATTR))
        return 0;
    if (!b.pointer)
        return b.reference; /* the root was written before */
    /* the block holds a copy of the root's first bytes: its own words replace them */
    memset(b.pointer, 0, kAttrSize);
    uint32_t text = rfImageWriteString(w, attr->text ? attr->text : "");
    char* at = static_cast<char*>(rfImageWriterPayload(w, &b));
    if (!text || !at) {
        w->failed = 1;
        return 0;
    }
    rfImagePut16(at, static_cast<uint16_t>(attr->code));
    rfImagePut32(at + 4, text);
    return b.reference;
}

uint32_t rfImageWriteString(RF_IMAGE_WRITER* w, const char* text)
{
    if (!text)
        return 0;
    RF_IMAGE_BLOCK b;
    return rfImageWriteBlock(w, &b, text, strlen(text) + 1, RF_IMAGE_STRING) ? b.reference : 0;
}

uint32_t rfImagePointerToOffset(RF_IMAGE_WRITER* w, const void* pointer)
{
    if (!w || !pointer || !w->written)
        return 0;
    char key[sizeof(Written::key)];
    Written* e = findWritten(w, pointer, key);
    return e ? e->reference : 0;
}

int rfImageWriteDefinition(RF_IMAGE_WRITER* w, RF_INSTANCE* inst)
{
    if (!w || !w->stg || !rfIsInstance(inst) || !inst->definition)
        return 0;
    w->bytes = nullptr;
    w->length = w->capacity = 0;
    w->count = 0;
    w->failed = 0;
    w->root = 0;
    int32_t columns = inst->definition->column_limit > 0 ? inst->definition->column_limit - 1 : 0;
    uint32_t items = static_cast<uint32_t>(columns + inst->object_count);
    w->limit = items * kEntriesPerItem < kMaxEntries ? items * kEntriesPerItem : kMaxEntries;
    if (w->limit < 4)
        w->limit = 4;
    w->written = shhash_new(w->limit / 4 + 1, writtenKey, 1, SHHASH_MODE_TEXT, w->stg, w->pool);
    if (!w->written || !grow(w, kHeaderSize)) {
        w->failed = 1;
        return 0;
    }
    w->length = kHeaderSize;
    char* syntax = rfSyntaxWriteBody(inst);
    if (!syntax) {
        w->failed = 1;
        return 0;
    }
    uint32_t root_words[kRootSize / 4] = {};
    w->root = appendRecord(w, RF_IMAGE_ROOT, root_words, kRootSize, nullptr);
    root_words[0] = w->root ? rfImageWriteString(w, syntax) : 0;
    const RF_DEFINITION* def = inst->definition;
    auto save = rfModelHooks().save_image_chains;
    if (!root_words[0] || !save || !save(inst, w, &root_words[1], &root_words[2]))
        w->failed = 1;
    root_words[3] = (def->flags & RF_DEFF_IMPORT_TRACE) ? kRootImportTrace : 0;
    if (!w->failed && def->import_trace_file && *def->import_trace_file &&
        !(root_words[4] = rfImageWriteString(w, def->import_trace_file)))
        w->failed = 1;
    /* freed only now: the writer finds texts by their address, and a text made after the free
     * could take this one's */
    rfPoolFree(inst, syntax);
    if (w->failed)
        return 0;
    memcpy(w->bytes + kHeaderSize + kRecordHead, root_words, kRootSize); /* the root is the first record */
    Header h;
    memcpy(h.magic, kMagic, 3);
    h.order = ownOrder();
    h.version = kVersion;
    h.header_size = kHeaderSize;
    h.count = w->count;
    h.root = w->root;
    memcpy(w->bytes, &h, sizeof h);
    return 1;
}

const void* rfImageBytes(const RF_IMAGE_WRITER* w, size_t* size)
{
    if (!w || w->failed || !w->bytes || !w->root) {
        if (size)
            *size = 0;
        return nullptr;
    }
    if (size)
        *size = w->length;
    return w->bytes;
}

int rfImageWriteFile(RF_IMAGE_WRITER* w, const char* path)
{
    size_t size = 0;
    const char* bytes = static_cast<const char*>(rfImageBytes(w, &size));
    if (!bytes || !path)
        return 0;
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    bool ok = true;
    for (size_t at = 0; ok && at < size; at += kFileBuffer) {
        DWORD n = static_cast<DWORD>(size - at < kFileBuffer ? size - at : kFileBuffer), done = 0;
        ok = WriteFile(file, bytes + at, n, &done, nullptr) && done == n;
    }
    CloseHandle(file);
    return ok ? 1 : 0;
}

int16_t rfImageWriteLibraryEntry(RF_IMAGE_WRITER* w, const char* library, const char* entry)
{
    size_t size = 0;
    const char* bytes = static_cast<const char*>(rfImageBytes(w, &size));
    if (!bytes || !library || !entry)
        return 0;
    LMI_LIBRARY* lib = LMI_OpenLibrary(w->stg, library, 3, 0);
    if (!lib)
        return 0;
    bool ok = LMI_OpenEntry(lib, entry, 3, nullptr) == 0;
    for (size_t at = 0; ok && at < size; at += kFileBuffer) {
        long n = static_cast<long>(size - at < kFileBuffer ? size - at : kFileBuffer);
        ok = LMI_WriteEntry(lib, bytes + at, n) == n;
    }
    ok = LMI_CloseEntry(lib) == 0 && ok;
    ok = LMI_CloseLibrary(lib) == 0 && ok;
    return ok ? 1 : 0;
}

void rfImageWriterFree(RF_IMAGE_WRITER* w)
{
    if (!w)
        return;
    if (w->written) {
        for (void* e = shhash_get_first(w->written); e; e = shhash_get_next(w->written))
            qwstg_fee(w->stg, e);
        shhash_delete(w->written);
    }
    qwstg_fee(w->stg, w->bytes);
    w->written = nullptr;
    w->bytes = nullptr;
    w->length = w->capacity = 0;
}

/* ---- reader */

namespace {

uint16_t read16(const RF_IMAGE_READER* r, const char* at)
{
    uint16_t v;
    memcpy(&v, at, 2);
    return r->swap ? swap16(v) : v;
}

uint32_t read32(const RF_IMAGE_READER* r, const char* at)
{
    uint32_t v;
    memcpy(&v, at, 4);
    return r->swap ? swap32(v) : v;
}

/* A string record: a text with its terminator as its last byte. */
bool isString(const RF_IMAGE_READER* r, uint32_t ref)
{
    if (ref == 0 || ref > r->count)
        return false;
    const RF_IMAGE_RECORD& s = r->records[ref - 1];
    return (s.mark & ~RF_IMAGE_RESOLVED) == RF_IMAGE_STRING && s.length > 0 &&
           memchr(s.payload, 0, s.length) == s.payload + s.length - 1;
}

/* The gate: header, every record's bounds, the root with its syntax text and setting records. */
bool check(RF_IMAGE_READER* r)
{
    if (r->size < kHeaderSize || memcmp(r->bytes, kMagic, 3) != 0)
        return false;
    uint8_t order = static_cast<uint8_t>(r->bytes[3]);
    if (order != kLittleEndian && order != kBigEndian)
        return false;
    r->swap = order != ownOrder();
    if (read16(r, r->bytes + 4) != kVersion || read16(r, r->bytes + 6) != kHeaderSize)
        return false;
    uint32_t count = read32(r, r->bytes + 8);
    uint32_t root = read32(r, r->bytes + 12);
    if (count == 0 || count > (r->size - kHeaderSize) / kRecordHead || root == 0 || root > count)
        return false;
    r->records = static_cast<RF_IMAGE_RECORD*>(qwstg_alc(r->stg, sizeof(RF_IMAGE_RECORD) * count, r->pool));
    if (!r->records)
        return false;
    size_t at = kHeaderSize;
    for (uint32_t i = 0; i < count; i++) {
        if (r->size - at < kRecordHead)
            return false;
        uint32_t length = read32(r, r->bytes + at);
        uint16_t kind = read16(r, r->bytes + at + 4);
        if (length > r->size - at - kRecordHead || padded(length) > r->size - at - kRecordHead || kind < RF_IMAGE_ROOT ||
            kind > RF_IMAGE_OPAQUE)
            return false;
        RF_IMAGE_RECORD& e = r->records[i];
        e.payload = r->bytes + at + kRecordHead;
        e.length = length;
        e.mark = kind; /* the kind until the record is resolved */
        at += kRecordHead + padded(length);
    }
    if (at != r->size)
        return false;
    r->count = count;
    r->root = root;
    const RF_IMAGE_RECORD& top = r->records[root - 1];
    if (top.mark != RF_IMAGE_ROOT || top.length < kShortRootSize)
        return false;
    if (!isString(r, read32(r, top.payload)))
        return false;
    if (top.length >= kRootSize) {
        /* the setting records, when there are any, and the trace file's name */
        for (int i = 1; i <= 2; i++) {
            uint32_t ref = read32(r, top.payload + 4 * i);
            if (ref && (ref > count || r->records[ref - 1].mark != RF_IMAGE_OPAQUE))
                return false;
        }
        uint32_t trace = read32(r, top.payload + 16);
        if (trace && !isString(r, trace))
            return false;
    }
    return true;
}

void unload(RF_IMAGE_READER* r)
{
    qwstg_fee(r->stg, r->records);
    qwstg_fee(r->stg, r->bytes);
    r->records = nullptr;
    r->bytes = nullptr;
    r->size = 0;
    r->count = 0;
    r->root = 0;
}

} // namespace

int rfImageLoadMemory(RF_IMAGE_READER* r, const void* bytes, size_t size)
{
    if (!r || !r->stg)
        return 0;
    unload(r);
    if (!bytes || size < kHeaderSize || size > 0x7FFFFFF0u)
        return 0;
    r->bytes = static_cast<char*>(qwstg_alc(r->stg, size, r->pool));
    if (!r->bytes)
        return 0;
    memcpy(r->bytes, bytes, size);
    r->size = size;
    if (!check(r)) {
        unload(r);
        return 0;
    }
    return 1;
}

size_t rfImageMeasure(const void* bytes, size_t available)
{
    if (!bytes || available < kHeaderSize)
        return 0;
    RF_IMAGE_READER probe{};
    probe.bytes = static_cast<char*>(const_cast<void*>(bytes));
    const char* at = probe.bytes;
    if (memcmp(at, kMagic, 3) != 0)
        return 0;
    const uint8_t order = static_cast<uint8_t>(at[3]);
    if (order != kLittleEndian && order != kBigEndian)
        return 0;
    probe.swap = order != ownOrder();
    if (read16(&probe, at + 4) != kVersion || read16(&probe, at + 6) != kHeaderSize)
        return 0;
    const uint32_t count = read32(&probe, at + 8);
    if (count == 0 || count > kMaxEntries || count > (available - kHeaderSize) / kRecordHead)
        return 0;
    size_t size = kHeaderSize;
    for (uint32_t i = 0; i < count; i++) {
        if (available - size < kRecordHead)
            return 0;
        const size_t length = read32(&probe, at + size);
        if (length > available - size - kRecordHead || padded(length) > available - size - kRecordHead)
            return 0;
        size += kRecordHead + padded(length);
    }
    return size;
}

int rfImageLoadBytes(RF_IMAGE_READER* r, const char* const* libraries, int count, const char* entry)
{
    if (!r || !r->stg || !libraries || !entry)
        return 0;
    for (int i = 0; i < count; i++) {
        LMI_LIBRARY* lib = libraries[i] ? LMI_OpenLibrary(r->stg, libraries[i], 1, 0) : nullptr;
        if (!lib)
            continue;
        char name[LMI_NAME_FIELD];
        snprintf(name, sizeof name, "%s", entry);
        LMI_ENTRY_INFO info{};
        int loaded = 0;
        if (LMI_EntryInformation(lib, name, &info) == 0 && info.length >= kHeaderSize && info.length <= 0x7FFFFFF0u &&
            LMI_OpenEntry(lib, entry, 1, nullptr) == 0) {
            char* bytes = static_cast<char*>(qwstg_alc(r->stg, info.length, r->pool));
            long got = 0;
            while (bytes && got < static_cast<long>(info.length)) {
                long n = LMI_ReadEntry(lib, bytes + got, static_cast<long>(info.length) - got);
                if (n <= 0)
                    break;
                got += n;
            }
            if (bytes && got == static_cast<long>(info.length))
                loaded = rfImageLoadMemory(r, bytes, info.length);
            qwstg_fee(r->stg, bytes);
            LMI_CloseEntry(lib);
        }
        LMI_CloseLibrary(lib);
        if (loaded)
            return 1;
    }
    return 0;
}

const void* rfImageOffsetToPointer(RF_IMAGE_READER* r, uint32_t reference)
{
    if (!r || !r->records || reference == 0 || reference > r->count)
        return nullptr;
    RF_IMAGE_RECORD& e = r->records[reference - 1];
    e.mark |= RF_IMAGE_RESOLVED;
    return e.payload;
}

const char* rfImageRecordOf(RF_IMAGE_READER* r, uint32_t reference, unsigned kind, size_t length)
{
    if (!r || !r->records || reference == 0 || reference > r->count)
        return nullptr;
    const RF_IMAGE_RECORD& e = r->records[reference - 1];
    if ((e.mark & ~RF_IMAGE_RESOLVED) != kind || e.length < length)
        return nullptr;
    return static_cast<const char*>(rfImageOffsetToPointer(r, reference));
}

uint32_t rfImageGet32(const RF_IMAGE_READER* r, const void* at)
{
    return read32(r, static_cast<const char*>(at));
}

uint16_t rfImageGet16(const RF_IMAGE_READER* r, const void* at)
{
    return read16(r, static_cast<const char*>(at));
}

const char* rfImageReadString(RF_IMAGE_READER* r, uint32_t reference)
{
    if (!r || !r->records || !isString(r, reference))
        return nullptr;
    return static_cast<const char*>(rfImageOffsetToPointer(r, reference));
}

RF_ATTR_VALUE* rfImageReadAttr(RF_IMAGE_READER* r, RF_INSTANCE* inst, uint32_t reference, int* failed)
{
    if (reference == 0)
        return nullptr;
    const char* at = rfImageRecordOf(r, reference, RF_IMAGE_ATTR, kAttrSize);
    if (!at || !r->resolved || !rfIsInstance(inst)) {
        *failed = 1;
        return nullptr;
    }
    if (r->resolved[reference - 1])
        return static_cast<RF_ATTR_VALUE*>(r->resolved[reference - 1]);
    unsigned code = rfImageGet16(r, at);
    const char* text = rfImageReadString(r, rfImageGet32(r, at + 4));
    if (!text || code < RF_ROOT_BOOLEAN || code > RF_ROOT_FORMAT) {
        *failed = 1;
        return nullptr;
    }
    if (!*text)
        return nullptr; /* an empty text has no root, as in the syntax */
    RF_EXPR_CONTEXT* ec = inst->expr_context ? inst->expr_context : rfExprContext(inst);
    if (!ec) {
        *failed = 1;
        return nullptr;
    }
    const char* kept = ec->text;
    ec->text = text;
    char message[RF_EXPR_MESSAGE_SIZE];
    RF_EXPR_NODE* root = rfExprParse(ec, code, 1, message);
    ec->text = kept;
    if (!root || message[0]) {
        if (root)
            rfExprFree(inst->stg, root);
        *failed = 1;
        return nullptr;
    }
    r->resolved[reference - 1] = root;
    return reinterpret_cast<RF_ATTR_VALUE*>(root);
}

RF_INSTANCE* rfImageRead(RF_IMAGE_READER* r, int)
{
    if (!r || !r->records)
        return nullptr;
    for (uint32_t i = 0; i < r->count; i++)
        r->records[i].mark &= static_cast<uint16_t>(~RF_IMAGE_RESOLVED);
    const char* root = static_cast<const char*>(rfImageOffsetToPointer(r, r->root));
    const char* syntax = root ? static_cast<const char*>(rfImageOffsetToPointer(r, read32(r, root))) : nullptr;
    if (!syntax)
        return nullptr;
    char error[RF_COMPILE_ERROR_SIZE];
    RF_INSTANCE* inst = rfCompile(syntax, error, r->session, 0);
    if (!inst || r->records[r->root - 1].length < kRootSize)
        return inst; /* the settings, if any, came with the syntax */
    RF_DEFINITION* def = inst->definition;
    bool ok = true;
    uint32_t trace_file = read32(r, root + 16);
    if (trace_file) {
        char* copy = qwstg_strdup(inst->stg, rfImageReadString(r, trace_file), inst->stg_pool);
        ok = copy != nullptr;
        if (ok) {
            qwstg_fee(inst->stg, def->import_trace_file);
            def->import_trace_file = copy;
        }
    }
    def->flags = (read32(r, root + 12) & kRootImportTrace) ? (def->flags | RF_DEFF_IMPORT_TRACE)
                                                             : (def->flags & ~RF_DEFF_IMPORT_TRACE);
    uint32_t exports = read32(r, root + 4), imports = read32(r, root + 8);
    if (ok && (exports || imports)) {
        r->resolved = static_cast<void**>(qwstg_alc(r->stg, sizeof(void*) * r->count, r->pool));
        auto read = rfModelHooks().read_image_chains;
        if (r->resolved) {
            memset(r->resolved, 0, sizeof(void*) * r->count);
            ok = read && read(inst, r, exports, imports);
        } else {
            ok = false;
        }
        qwstg_fee(r->stg, r->resolved);
        r->resolved = nullptr;
    }
    if (!ok) {
        rfFree(inst);
        return nullptr;
    }
    return inst;
}

void rfImageReaderFree(RF_IMAGE_READER* r)
{
    if (r)
        unload(r);
}
