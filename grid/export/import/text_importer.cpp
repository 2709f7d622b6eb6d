/* The text importer: the whole source in one NUL-terminated buffer (a copy of the clipboard's text,
 * the caller's string itself, or the whole file), split by the base's text format. */
#include "grid/export/import/import.h"

#include <string.h>
#include <windows.h>

long rfImportClipboardText(qwstg_context* stg, qwstg_subpool* pool, char** out)
{
    if (!IsClipboardFormatAvailable(CF_TEXT) || !shOpenClipboard(nullptr))
        return RF_IMPORT_E_EMPTY;
    long answer = RF_IMPORT_E_EMPTY;
    HANDLE data = GetClipboardData(CF_TEXT);
    const char* text = data ? static_cast<const char*>(GlobalLock(data)) : nullptr;
    if (text) {
        const size_t size = GlobalSize(data);
        const size_t length = strnlen(text, size);
        if (char* copy = static_cast<char*>(qwstg_alc(stg, length + 1, pool))) {
            memcpy(copy, text, length);
            copy[length] = 0;
            *out = copy;
            answer = 0;
        } else {
            answer = RF_IMPORT_E_READ;
        }
        GlobalUnlock(data);
    }
    CloseClipboard();
    return answer;
}

namespace {

/* A NUL with anything but NULs after it (NULs that pad the file's end are its end). */
bool holdsDataAfterNul(const char* bytes, size_t size)
{
    const char* nul = static_cast<const char*>(memchr(bytes, 0, size));
    if (!nul)
        return false;
    for (const char* p = nul; p < bytes + size; ++p)
        if (*p)
            return true;
    return false;
}

/* The whole file in the storage, NUL-terminated. */
long fileText(const char* name, qwstg_context* stg, qwstg_subpool* pool, char** out)
{
    HANDLE file = name ? CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                     nullptr)
                       : INVALID_HANDLE_VALUE;
    if (file == INVALID_HANDLE_VALUE)
        return RF_IMPORT_E_OPEN;
    long answer = 0;
    DWORD high = 0;
    const DWORD size = GetFileSize(file, &high);
    char* buffer = nullptr;
    DWORD got = 0;
    if (size == INVALID_FILE_SIZE || high || size >= 0x7FFFFFFF)
        answer = RF_IMPORT_E_READ;
    else if (size == 0)
        answer = RF_IMPORT_E_EMPTY;
    else if (!(buffer = static_cast<char*>(qwstg_alc(stg, size + 1, pool))))
        answer = RF_IMPORT_E_READ;
    else if (!ReadFile(file, buffer, size, &got, nullptr) || got != size)
        answer = RF_IMPORT_E_READ;
    else if (static_cast<uint8_t>(buffer[0]) == 0xFF && size > 1 && static_cast<uint8_t>(buffer[1]) == 0xFE)
        answer = RF_IMPORT_E_READ; /* UTF-16 text is not read */
    else if (holdsDataAfterNul(buffer, size))
        answer = RF_IMPORT_E_READ; /* the text would end at the NUL and lose what follows */
    CloseHandle(file);
    if (answer) {
        if (buffer)
            qwstg_fee(stg, buffer);
        return answer;
    }
    buffer[size] = 0;
    *out = buffer;
    return 0;
}

} // namespace

CRF_ImportDataTXT::~CRF_ImportDataTXT() { Close(); }

long CRF_ImportDataTXT::Open()
{
    if (start_column_ > end_column_ || start_row_ > end_row_)
        return RF_IMPORT_E_RANGE;
    long answer = RF_IMPORT_E_RANGE;
    if (source_kind_ == RF_IMPORT_CLIPBOARD) {
        answer = rfImportClipboardText(stg_, pool_, &buffer_);
    } else if (source_kind_ == RF_IMPORT_STRING) {
        position_ = source_ ? source_ : "";
        answer = 0;
    } else if (source_kind_ == RF_IMPORT_FILE) {
        answer = fileText(source_, stg_, pool_, &buffer_);
    }
    if (answer)
        return answer;
    if (buffer_)
        position_ = buffer_;
    return SkipRows();
}

void CRF_ImportDataTXT::Close()
{
    if (buffer_)
        qwstg_fee(stg_, buffer_);
    buffer_ = nullptr;
    position_ = nullptr;
}
