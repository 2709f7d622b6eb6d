// The open-file table of a session: the list of FN_FILE_ENTRY records and the number-use bytes of
// the window-layer record, where a new file takes the lowest free number.
// Relies on the window layer's record, the foundation's lists and the record's storage context.
#include "builtins/files/file_builtins.h"

#include <cstring>

#include "foundation/foundation.h"
#include "windows/windowlayer.h"

namespace {

FN_RUNTIME_REC* table_of(obthis* s)
{
    FN_RUNTIME_REC* rec = qw::windows::record_of(s);
    return rec && rec->storage ? rec : nullptr;
}

// Leaves the list's position on the entry of the number; null when it is not there.
FN_FILE_ENTRY* position_on(shlist* list, long number)
{
    if (!list)
        return nullptr;
    for (auto* e = static_cast<FN_FILE_ENTRY*>(shlist_get_first(list)); e;
         e = static_cast<FN_FILE_ENTRY*>(shlist_get_next(list))) {
        if (e->number == number)
            return e;
    }
    return nullptr;
}

}  // namespace

extern "C" {

long QWAPI FN_FileNumberAlloc(obthis* s)
{
    FN_RUNTIME_REC* rec = table_of(s);
    if (!rec)
        return 0;
    for (long i = 0; i < rec->file_numbers_length; ++i) {
        if (!rec->file_numbers[i]) {
            rec->file_numbers[i] = 1;
            return i + 1;
        }
    }
    const long grown = rec->file_numbers_length + FN_FILE_NUMBER_STEP;
    auto* bytes = static_cast<unsigned char*>(qwstg_realc(rec->storage, rec->file_numbers, grown, nullptr));
    if (!bytes)
        return 0;
    std::memset(bytes + rec->file_numbers_length, 0, FN_FILE_NUMBER_STEP);
    const long first = rec->file_numbers_length;
    rec->file_numbers = bytes;
    rec->file_numbers_length = grown;
    rec->file_numbers[first] = 1;
    return first + 1;
}

void QWAPI FN_FileNumberFree(obthis* s, long number)
{
    FN_RUNTIME_REC* rec = table_of(s);
    if (rec && number >= 1 && number <= rec->file_numbers_length)
        rec->file_numbers[number - 1] = 0;
}

FN_FILE_ENTRY* QWAPI FN_FileAddEntry(obthis* s)
{
    FN_RUNTIME_REC* rec = table_of(s);
    if (!rec)
        return nullptr;
    auto* entry = static_cast<FN_FILE_ENTRY*>(qwstg_alc(rec->storage, sizeof(FN_FILE_ENTRY), nullptr));
    if (!entry)
        return nullptr;
    std::memset(entry, 0, sizeof *entry);
    entry->handle = -1;
    if (!rec->open_files)
        rec->open_files = shlist_new(rec->storage, nullptr);
    entry->number = rec->open_files ? FN_FileNumberAlloc(s) : 0;
    if (!entry->number || !shlist_insert(rec->open_files, entry)) {
        if (entry->number)
            FN_FileNumberFree(s, entry->number);
        qwstg_fee(rec->storage, entry);
        if (rec->open_files && shlist_get_count(rec->open_files) == 0) {
            shlist_delete(rec->open_files);
            rec->open_files = nullptr;
        }
        return nullptr;
    }
    return entry;
}

FN_FILE_ENTRY* QWAPI FN_FileFind(obthis* s, long number)
{
    FN_RUNTIME_REC* rec = table_of(s);
    return rec ? position_on(rec->open_files, number) : nullptr;
}

void QWAPI FN_FileRemoveEntry(obthis* s, long number)
{
    FN_RUNTIME_REC* rec = table_of(s);
    if (!rec || !position_on(rec->open_files, number))
        return;
    auto* entry = static_cast<FN_FILE_ENTRY*>(shlist_remove(rec->open_files));
    qwstg_fee(rec->storage, entry);
    FN_FileNumberFree(s, number);
    if (shlist_get_count(rec->open_files) == 0) {
        shlist_delete(rec->open_files);
        rec->open_files = nullptr;
    }
}

void QWAPI FN_FileCloseAll(obthis* s)
{
    FN_RUNTIME_REC* rec = table_of(s);
    if (!rec || !rec->open_files)
        return;
    while (auto* entry = static_cast<FN_FILE_ENTRY*>(shlist_get_first(rec->open_files))) {
        if (entry->handle != -1)
            CloseHandle(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(entry->handle)));
        FN_FileNumberFree(s, entry->number);
        shlist_remove(rec->open_files);
        qwstg_fee(rec->storage, entry);
    }
    shlist_delete(rec->open_files);
    rec->open_files = nullptr;
}

long QWAPI FN_FileGetHandle(obthis* s, long number)
{
    FN_FILE_ENTRY* entry = FN_FileFind(s, number);
    return entry ? entry->handle : -1;
}

}  // extern "C"
