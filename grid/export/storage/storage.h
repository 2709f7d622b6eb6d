/* Front door of the grid's own storage objects: trees of named storages and streams held in
 * memory behind the platform's IStorage and IStream interfaces, read and written in one piece in
 * the engine's own report file format (banner, storage and stream records in pre-order, end tag).
 * They serve temporary storage files, report files that are not compound files, and the grid's
 * report images in memory. Compound files stay the platform's (StgCreateDocfile, StgOpenStorage).
 * Every reader of a stored file or image checks each length and count against the bytes left, so
 * damaged or truncated input answers E_FAIL and leaves no tree. An element handed out keeps its
 * tree alive: the tree ends when its root and every element handed out have been released.
 * Relies on the foundation only (buffered files, storage contexts, the data blob). */
#ifndef QW_GRID_EXPORT_STORAGE_STORAGE_H
#define QW_GRID_EXPORT_STORAGE_STORAGE_H

#include <windows.h>
#include <objidl.h>
#include "foundation/foundation.h"

/* The own format's fixed parts, little-endian u32 throughout. */
#define RF_MTR_BANNER "Quillenworks platform-independent report file format, since 1997."
#define RF_MTR_BANNER_LENGTH 65
#define RF_MTR_END_TAG 0xE100F17EUL
#define RF_MTR_RECORD_STREAM 2UL
#define RF_MTR_MAX_DEPTH 128 /* storages nested deeper are refused as damaged */

/* The backing kinds of a root: the type word of its storage record. Child storages are 1. */
#define RF_STG_FILE 1UL
#define RF_STG_MEMORY 3UL

QW_EXTERN_C_BEGIN

/* A file-backed own storage whose file is created at once (a null name makes a temporary file,
 * "rfe" in the temporary folder). Mode and reserved are not used. 0, or E_FAIL with *out null. */
HRESULT QWAPI QWStgCreateDocfile(const WCHAR* name, DWORD mode, DWORD reserved, IStorage** out);
/* A compound file goes to the platform's StgOpenStorage with these arguments unchanged; any other
 * file is read whole as the own format into a tree in memory, and closed again. E_FAIL (with
 * *out null) when it cannot be opened or is damaged. */
HRESULT QWAPI QWStgOpenStorage(const WCHAR* name, IStorage* priority, DWORD mode, SNB exclude, DWORD reserved,
                               IStorage** out);

QW_EXTERN_C_END

/* Report images in memory (internal to qwrfeng). */

/* A memory-backed own storage named name ("Temp" for null); mode and reserved are not used. 0, or
 * E_OUTOFMEMORY / STG_E_INVALIDPOINTER with *out null. */
long rfStgCreateMemory(const WCHAR* name, DWORD mode, DWORD reserved, IStorage** out);
/* The image of a memory-backed own storage: the format's bytes ending with the end tag, in a
 * block of context and pool (of the process heap, QwHeap_free, when context is null), with its
 * size. Anything else (a file-backed or platform storage, or no memory) gives null and size 0. */
void* rfStgMemoryImage(IStorage* storage, qwstg_context* context, qwstg_subpool* pool, unsigned long* size);
/* A memory storage "Temp" read back from an image; the four words are not used. 0, or E_FAIL
 * (damaged or truncated image), E_INVALIDARG or E_OUTOFMEMORY, with *out null. */
long rfStgOpenMemory(const void* image, unsigned long size, long unused1, long unused2, long unused3, long unused4,
                     IStorage** out);

/* Non-zero when storage is one of the own storage objects (a root or a child). */
int rfStgIsOwn(IStorage* storage);

#endif
