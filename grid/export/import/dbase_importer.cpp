/* The dBase importer: the header of a dBase II or III file read into field descriptors, then the
 * records one at a time, deleted ones passed; every field becomes a text for the grid's conversion.
 * A header whose fields do not fit its record length is damaged: no field is read past a record. */
#include "grid/export/import/import.h"

#include <stdio.h>
#include <string.h>
#include <windows.h>

namespace {

constexpr int kDbase2 = 2, kDbase3 = 3;
constexpr DWORD kDbase2Header = 521, kDbase2Fields = 32, kDbase2Descriptor = 16;
constexpr DWORD kDbase3Header = 32, kDbase3Descriptor = 32;
constexpr char kFieldsEnd = 0x0D, kFileEnd = 0x1A, kDeleted = '*';
constexpr int kMaxFields = 1024;

struct Field {
    char name[11];
    char type;
    // Read from a single byte, so 0 to 255; the buffer in ReadValue is sized on that.
    int32_t length;
    int32_t offset; /* in the record, after the deletion flag */
    int32_t decimals;
};

// Puts the low byte first whatever the alignment: the bytes 0x41 0x01 give 0x0141, which is 321.
uint16_t le16(const uint8_t* b) { return static_cast<uint16_t>(b[0] | b[1] << 8); }

// ReadFile also succeeds when the file ends early, so the byte count has to match as well.
bool readAll(HANDLE file, void* into, DWORD size)
{
    DWORD got = 0;
    return ReadFile(file, into, size, &got, nullptr) && got == size;
}

} // namespace

// The importer's state between calls, kept in the storage and reached through the base's buffer_.
// No constructor runs for it; Open zeroes it.
struct CRF_ImportDataDBF::Context {
    int header_kind;
    HANDLE file;
    Field* fields; /* count of them, in file order */
    int count;
    int current;
    char* record;
    int32_t record_length;
    int date_order; /* 0 month-day-year, 1 day-month-year, 2 year-month-day */
};

CRF_ImportDataDBF::CRF_ImportDataDBF(RF_INSTANCE* grid, qwstg_context* stg, qwstg_subpool* pool,
                                     const RF_IMPORT_REQUEST* request)
    : CRF_ImportData(grid, stg, pool, request)
{
    format_ = RF_IMPORT_DBASE;
}

// Close may already have run by now; it does nothing once buffer_ is null.
CRF_ImportDataDBF::~CRF_ImportDataDBF() { Close(); }

namespace {

/* The field descriptors of the header after the version byte: 0, -7 damaged, -10 another version. */
long readHeader(CRF_ImportDataDBF::Context* c, uint8_t version, qwstg_context* stg, qwstg_subpool* pool);

} // namespace

// On success the start row's record is already in memory, ready for ReadValue. On failure
// everything acquired so far has been released through Close.
long CRF_ImportDataDBF::Open()
{
    if (start_column_ > end_column_ || start_row_ > end_row_)
        return RF_IMPORT_E_RANGE;
    auto* c = static_cast<Context*>(qwstg_alc(stg_, sizeof(Context), pool_));
    if (!c)
        return RF_IMPORT_E_READ;
    memset(c, 0, sizeof *c);
    // Zeroed memory would leave a null handle, which Close would not recognise as unopened; it
    // tests for INVALID_HANDLE_VALUE.
    c->file = INVALID_HANDLE_VALUE;
    c->date_order = static_cast<int>(GetProfileIntA("intl", "iDate", 0));
    // Set before anything else can fail, because Close finds the context through buffer_.
    buffer_ = reinterpret_cast<char*>(c);
    long answer = 0;
    uint8_t version = 0;
    c->file = source_kind_ == RF_IMPORT_FILE && source_
                  ? CreateFileA(source_, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)
                  : INVALID_HANDLE_VALUE;
    // Each step runs only if the ones before it succeeded. The record buffer comes last because
    // its size is known only from the header.
    if (source_kind_ != RF_IMPORT_FILE)
        answer = RF_IMPORT_E_RANGE;
    else if (c->file == INVALID_HANDLE_VALUE)
        answer = RF_IMPORT_E_OPEN;
    else if (!readAll(c->file, &version, 1))
        answer = RF_IMPORT_E_READ;
    else if ((answer = readHeader(c, version, stg_, pool_)) == 0 &&
             !(c->record = static_cast<char*>(qwstg_alc(stg_, static_cast<size_t>(c->record_length), pool_))))
        answer = RF_IMPORT_E_READ;
    if (!answer)
        answer = SkipRows();
    if (answer)
        Close();
    return answer;
}

namespace {

// Expects the file to stand just past the version byte. On success the file stands at the first
// record, and each field's offset and length lie within record_length.
long readHeader(CRF_ImportDataDBF::Context* c, uint8_t version, qwstg_context* stg, qwstg_subpool* pool)
{
    auto addField = [&](const uint8_t* d, int length_at, int decimals_at) {
        Field& f = c->fields[c->count];
        memcpy(f.name, d, sizeof f.name);
        f.type = static_cast<char>(d[11]);
        f.length = d[length_at];
        f.decimals = d[decimals_at];
        // Offsets are not read but summed from the lengths, starting at 1 to pass the deletion
        // flag: lengths 10 and 5 give offsets 1 and 11, so the record needs at least 16 bytes.
        f.offset = c->count ? c->fields[c->count - 1].offset + c->fields[c->count - 1].length : 1;
        ++c->count;
    };
    if (version == 2) {
        // One byte shorter than the header because the version byte is already consumed; every
        // index into this array is therefore the file offset less one.
        uint8_t header[kDbase2Header - 1];
        if (!readAll(c->file, header, sizeof header))
            return RF_IMPORT_E_READ;
        c->header_kind = kDbase2;
        c->record_length = le16(header + 5);
        c->fields = static_cast<Field*>(qwstg_alc(stg, sizeof(Field) * kDbase2Fields, pool));
        if (!c->fields)
            return RF_IMPORT_E_READ;
        for (DWORD i = 0; i < kDbase2Fields; ++i) {
            // Descriptors start at file offset 8. Their table has a fixed 32 places, and a
            // terminator in the first byte of one ends it early.
            const uint8_t* d = header + 7 + i * kDbase2Descriptor;
            if (d[0] == kFieldsEnd)
                break;
            addField(d, 12, 15);
        }
    } else if (version == 3 || version == 0x83) {
        uint8_t header[kDbase3Header - 1];
        if (!readAll(c->file, header, sizeof header))
            return RF_IMPORT_E_READ;
        c->header_kind = kDbase3;
        const DWORD header_length = le16(header + 7);
        c->record_length = le16(header + 9);
        // Must come before the subtraction below, which is unsigned and would wrap for a shorter
        // header.
        if (header_length < kDbase3Header + 1)
            return RF_IMPORT_E_READ;
        // How many descriptors fit between the fixed part and the terminator: a header length of
        // 161 leaves 128 bytes, so 4 fields.
        const DWORD slots = (header_length - kDbase3Header - 1) / kDbase3Descriptor;
        if (slots > kMaxFields)
            return RF_IMPORT_E_READ;
        c->fields = static_cast<Field*>(qwstg_alc(stg, sizeof(Field) * (slots ? slots : 1), pool));
        if (!c->fields)
            return RF_IMPORT_E_READ;
        // Counts the bytes of the file consumed so far, the version byte included. With 4 fields
        // it is 160 before the terminator and 161 after it.
        DWORD at = kDbase3Header;
        for (;;) {
            uint8_t d[kDbase3Descriptor];
            // The first byte is read alone because it may be the terminator, with no full
            // descriptor behind it.
            if (!readAll(c->file, d, 1))
                return RF_IMPORT_E_READ;
            ++at;
            if (d[0] == kFieldsEnd)
                break;
            // The array was allocated for slots fields, so one more descriptor is refused before
            // addField could write past its end.
            if (static_cast<DWORD>(c->count) >= slots || !readAll(c->file, d + 1, kDbase3Descriptor - 1))
                return RF_IMPORT_E_READ;
            at += kDbase3Descriptor - 1;
            addField(d, 16, 17);
        }
        /* what lies between the terminator and the header's length is passed */
        for (uint8_t skip; at < header_length; ++at)
            if (!readAll(c->file, &skip, 1))
                return RF_IMPORT_E_READ;
    } else {
        return RF_IMPORT_E_VERSION;
    }
    // Offsets never decrease, so if the last field ends within the record, all of them do. A
    // record longer than its fields is accepted.
    const Field* last = c->count ? &c->fields[c->count - 1] : nullptr;
    if (c->record_length < 1 || (last && last->offset + last->length > c->record_length))
        return RF_IMPORT_E_READ;
    return 0;
}

} // namespace

// Reads whole records into the one shared buffer, so the previous record's bytes are overwritten.
// Deleted records are passed here and thus do not count towards the start row.
long CRF_ImportDataDBF::NextRecord()
{
    Context* c = context();
    if (!c || !c->record)
        return RF_IMPORT_E_NO_RECORD;
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(c->file, c->record, static_cast<DWORD>(c->record_length), &got, nullptr))
            return RF_IMPORT_E_READ;
        // The data may end with or without the one-byte end mark. Any other short read is a
        // cut-off record and an error.
        if (got == 0 || (got == 1 && c->record[0] == kFileEnd))
            return RF_IMPORT_E_NO_RECORD;
        if (got < static_cast<DWORD>(c->record_length))
            return RF_IMPORT_E_READ;
        if (c->record[0] != kDeleted)
            break;
    }
    c->current = 0;
    return 0;
}

// One read happens even for start row 1, as the record must be loaded; start row 3 takes three
// reads and leaves the third current.
long CRF_ImportDataDBF::SkipRows()
{
    long answer = NextRecord();
    for (int32_t i = 1; i < start_row_ && answer == 0; ++i)
        answer = NextRecord();
    return answer;
}

long CRF_ImportDataDBF::ReadValue(char** text)
{
    Context* c = context();
    if (!c)
        return RF_IMPORT_E_READ;
    const Field* f = c->current < c->count ? &c->fields[c->current] : nullptr;
    if (f)
        ++c->current;
    // Without text the field is only stepped over, which costs no conversion or allocation.
    if (!text)
        return 0;
    char value[256 + 16] = {};
    if (f && (f->type == 'C' || f->type == 'L' || f->type == 'N')) {
        int n = f->length;
        memcpy(value, c->record + f->offset, static_cast<size_t>(n));
        // Only trailing blanks go, so a right-aligned number keeps its leading ones. An all-blank
        // field becomes an empty text.
        while (n > 0 && value[n - 1] == ' ')
            --n;
        value[n] = 0;
    } else if (f && f->type == 'D' && f->length >= 8) {
        // The field holds year, month and day as 8 digits. With date order 0, 19991231 becomes
        // 12/31/1999; order 1 gives 31/12/1999 and order 2 gives 1999/12/31.
        const char* d = c->record + f->offset;
        char year[5] = {}, month[3] = {}, day[3] = {};
        memcpy(year, d, 4);
        memcpy(month, d + 4, 2);
        memcpy(day, d + 6, 2);
        if (strcmp(month, "  ") == 0)
            strcpy(month, "01");
        if (strcmp(day, "  ") == 0)
            strcpy(day, "01");
        // A blank month or day counts as 01, but without a year the value stays an empty text.
        if (strcmp(year, "    ") != 0) {
            if (c->date_order == 1)
                snprintf(value, sizeof value, "%s/%s/%s", day, month, year);
            else if (c->date_order == 2)
                snprintf(value, sizeof value, "%s/%s/%s", year, month, day);
            else
                snprintf(value, sizeof value, "%s/%s/%s", month, day, year);
        }
    }
    const size_t length = strlen(value);
    char* copy = static_cast<char*>(qwstg_alc(stg_, length + 1, pool_));
    if (!copy)
        return RF_IMPORT_E_READ;
    memcpy(copy, value, length + 1);
    *text = copy;
    return 0;
}

void CRF_ImportDataDBF::Close()
{
    Context* c = context();
    if (!c)
        return;
    if (c->file != INVALID_HANDLE_VALUE)
        CloseHandle(c->file);
    qwstg_fee(stg_, c->fields);
    qwstg_fee(stg_, c->record);
    // Freed last, since the handle, fields and record are all reached through it.
    qwstg_fee(stg_, c);
    buffer_ = nullptr;
}
