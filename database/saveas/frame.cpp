// The writer frame: writer objects by file-type code, the writer record, the position
// bookkeeping and the text forms of values that every text-producing writer shares.
// Relies on: the buffered files, storage contexts and [intl] settings of the foundation, the
// display formats of values.
#include <windows.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "database/saveas/internal.h"
#include "foundation/thread_records.h"
#include "values/formats.h"
#include "values/readable_double.h"

namespace qw::saveas {

namespace {

// Carries a save from opening its output file to releasing its record, and turns values into the
// text that writers put out. CreateFileType picks the table of operations for a file-type code.
// osSaveBegin builds the record with its file, masks and column slots; the put functions write
// through it, and either finish or abandon closes the file and hands the record to osSaveEnd.
// Rendering takes its masks from that record, while the separators sit in a per-thread cache keyed
// by the record's address. Failures come back as 0 or a null pointer.
constexpr const char* kDefaultMasks[4] = {"[GENERAL]", "[SHORTDATE]", "[TIME]", "[SHORTDATE] [TIME]"};

// The bytes of the character starting at text: 2 for a double-byte character, else 1.
size_t char_bytes(const char* text, bool dbcs)
{
    // A lead byte right before the terminator counts as one byte, so a loop stepping by this
    // result can't jump over the end of the string.
    return (dbcs && IsDBCSLeadByte(static_cast<BYTE>(*text)) && text[1] != '\0') ? 2 : 1;
}

// The last path element of the name, up to its first point, at most 259 characters.
void derive_base_name(const char* name, char* out)
{
    // Stepping by whole characters matters because the second byte of a double-byte character can
    // have the value of a backslash, which would otherwise cut the name in its middle.
    // "C:\data\my.report.csv" gives "my"; a name ending in a separator gives an empty result.
    const bool dbcs = IsDBCS() != 0;
    const char* start = name;
    for (const char* p = name; *p != '\0';) {
        const size_t n = char_bytes(p, dbcs);
        if (n == 1 && (*p == '\\' || *p == '/' || *p == ':'))
            start = p + 1;
        p += n;
    }
    size_t length = 0;
    for (const char* p = start; *p != '\0' && *p != '.';) {
        const size_t n = char_bytes(p, dbcs);
        // A double-byte character that would not fit whole is left out, keeping the last byte for
        // the terminator.
        if (length + n > QW_SAVE_BASE_NAME_SIZE - 1)
            break;
        std::memcpy(out + length, p, n);
        length += n;
        p += n;
    }
    out[length] = '\0';
}

}  // namespace

int put(osSaveContext* record, const void* data, size_t count)
{
    // Writing nothing counts as success and never reaches the file, so writers may pass empty
    // heads, tails and cells.
    if (count == 0)
        return 1;
    // A short write is a failure too: the result is 1 only when the file reports the full count.
    return osFileWrite(&record->file, data, static_cast<unsigned long>(count)) == static_cast<long>(count) ? 1 : 0;
}

int put(osSaveContext* record, const char* text) { return put(record, text, std::strlen(text)); }

// The record is released even when the close fails, so the caller must not touch it after either
// result. The outcome of the close is kept first, because the file is a member of the record that
// osSaveEnd frees.
int finish(osSaveContext* record)
{
    const int closed = osFileClose(&record->file, 1) != 0 ? 1 : 0;
    osSaveEnd(record);
    return closed;
}

int finish_with(osSaveContext* record, const std::string& tail)
{
    // Both ways out release the record, through abandon or finish, so a caller must not clean up
    // again after a 0.
    if (!put(record, tail)) {
        abandon(record);
        return 0;
    }
    return finish(record);
}

void abandon(osSaveContext* record)
{
    osFileClose(&record->file, 0);
    osSaveEnd(record);
}

osSaveContext* open_with(qwstg_context* context, qwstg_subpool* pool, const char* file_name, long rows,
                         long columns, unsigned long flags, const std::string& head)
{
    osSaveContext* record = osSaveBegin(context, pool, file_name, rows, columns, flags);
    if (record == nullptr)
        return nullptr;
    // When the head can't be written the record is already gone on return; a null result leaves
    // the caller nothing to release.
    if (!put(record, head)) {
        abandon(record);
        return nullptr;
    }
    return record;
}

// Low byte first, whatever the higher bits hold: 0x1234 is appended as 34 12.
void word(std::string& out, unsigned long value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

void dword(std::string& out, unsigned long value)
{
    // The low half goes first, so 0x12345678 becomes 78 56 34 12.
    word(out, value & 0xFFFF);
    word(out, value >> 16);
}

int put_cell(osSaveContext* record, const std::string& text)
{
    if (!put(record, text))
        return 0;
    // Reached only after the whole text was written; a failed cell leaves the position as it was.
    advance(record);
    return 1;
}

void store_slot(osSaveContext* record, const char* name, long width, int type, bool by_row)
{
    osSaveSlot& slot = record->slots[record->current_column];
    // A slot filled earlier gives back its old name before taking the new copy. The test works
    // from the first round on because osSaveBegin zeroes the slots.
    if (slot.name != nullptr)
        qwstg_fee(record->context, slot.name);
    // The slot owns a copy, freed here or in osSaveEnd, and a null name is stored as an empty
    // string.
    slot.name = qwstg_strdup(record->context, name != nullptr ? name : "", record->pool);
    slot.width = width;
    slot.type = static_cast<unsigned char>(type);
    // The position wraps after the last column: with three columns the calls fill slots 0, 1, 2
    // and then 0 again. The row moves on only at that wrap, and only when the caller asks for it
    // and the record has the header-row flag.
    if (++record->current_column >= record->column_count) {
        record->current_column = 0;
        if (by_row && (record->flags & QW_SAVE_FLAG_HEADER_ROW) != 0)
            ++record->current_row;
    }
}


namespace {

// The separators of the output a thread is writing, read once per output: osSaveBegin forgets
// them, the first value of the record reads them again. Kept in a thread record, read for every
// value written (a thread_local one is a call into the threads library per read); where none can
// be made, every value reads the settings again.
struct OutputSeparators {
    const osSaveContext* record = nullptr;
    char time = ':';
    char decimal = '.';
};

OutputSeparators separators_of(const osSaveContext* record)
{
    // Stands in when the thread has no kept record. Returning the separators by value is what lets
    // this local serve the same path.
    OutputSeparators read;
    OutputSeparators* kept = qw::foundation::thread_record<OutputSeparators>();
    if (kept == nullptr)
        kept = &read;
    // Without a record there is no output to tie the settings to, so a null one reads them each
    // time. Otherwise two records used in turn on one thread reread them at every switch.
    if (kept->record != record || record == nullptr) {
        QWSHR_INTL intl;
        qwshr_get_intl(&intl);
        kept->record = record;
        // Only the first character of the setting is used; an empty setting falls back to the
        // colon, or to the point for decimals.
        kept->time = intl.sTime[0] != '\0' ? intl.sTime[0] : ':';
        kept->decimal = intl.sDecimal[0] != '\0' ? intl.sDecimal[0] : '.';
    }
    return *kept;
}

}  // namespace

size_t fitting_bytes(const char* text, size_t width)
{
    const bool dbcs = IsDBCS() != 0;
    size_t n = 0;
    while (text[n] != '\0') {
        const size_t step = char_bytes(text + n, dbcs);
        // Stops before a character that would be split: two double-byte characters with a width of
        // 3 give 2, not 3.
        if (n + step > width)
            break;
        n += step;
    }
    return n;
}

char time_separator(const osSaveContext* record) { return separators_of(record).time; }
char decimal_separator(const osSaveContext* record) { return separators_of(record).decimal; }

// The mask output is bounded by size, but the fraction is appended behind it without a further
// check. The buffer must therefore have room beyond size for the separator, up to six digits and
// the terminator, as text_form provides with kFractionRoom. An unknown type leaves an empty string
// and returns 0.
size_t render(const osSaveContext* record, int type, const void* value, char fraction_separator, char* out,
              int size)
{
    out[0] = '\0';
    const int is_null = value == nullptr ? 1 : 0;
    const auto* time = static_cast<const PSH_TIME*>(value);
    switch (type) {
    case QW_SAVE_NUMBER: {
        const double number = is_null ? 0.0 : *static_cast<const double*>(value);
        shformatDouble(out, size, record->masks[QW_SAVE_MASK_NUMBER], number, is_null);
        if (!is_null)
            shKeepDoubleReadable(number, out, static_cast<size_t>(size));
        break;
    }
    case QW_SAVE_DECIMAL:
        shformatDecimal(out, size, record->masks[QW_SAVE_MASK_NUMBER], static_cast<const PSH_DEC*>(value), is_null);
        break;
    case QW_SAVE_DATE:
        shformatDateTime(out, size, record->masks[QW_SAVE_MASK_DATE], time, is_null);
        break;
    case QW_SAVE_DATETIME:
    case QW_SAVE_TIME:
        shformatDateTime(out, size, record->masks[type == QW_SAVE_TIME ? QW_SAVE_MASK_TIME : QW_SAVE_MASK_DATETIME],
                         time, is_null);
        break;
    default:
        return 0;
    }
    size_t length = std::strlen(out);
    // Plain dates are left out, and the null test must come before time is read.
    if ((type == QW_SAVE_DATETIME || type == QW_SAVE_TIME) && !is_null && time->usec != 0) {
        char digits[16];
        // The padding to six digits keeps the place value before the trailing zeros go: 5000
        // microseconds become "005000" and then "005", while 120000 become "12". As usec is not 0
        // here, at least one digit remains.
        std::snprintf(digits, sizeof digits, "%6.6ld", static_cast<long>(time->usec));
        size_t n = std::strlen(digits);
        while (n > 0 && digits[n - 1] == '0')
            --n;
        out[length++] = fraction_separator;
        std::memcpy(out + length, digits, n);
        length += n;
        out[length] = '\0';
    }
    return length;
}

std::string text_form(const osSaveContext* record, int type, const void* value, char fraction_separator, int size)
{
    std::string out(static_cast<size_t>(size) + kFractionRoom, '\0');
    // The string is first made large enough for render to write into, then cut to the length it
    // returns.
    out.resize(render(record, type, value, fraction_separator, out.data(), size));
    return out;
}

// Works on text already formatted, keeping digits, signs and exponent letters. A run of other
// characters, however long, becomes a single point, so "12,5" gives "12.5".
std::string point_number(const std::string& shown)
{
    std::string out;
    bool in_separator = false;
    for (char c : shown) {
        const bool kept = std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == 'e' ||
                          c == 'E';
        if (kept) {
            out += c;
            in_separator = false;
        } else if (!in_separator) {
            out += '.';
            in_separator = true;
        }
    }
    return out;
}

// Quotes inside the text are doubled: a"b comes out as "a""b". Going byte by byte is enough here,
// since the second byte of a double-byte character is never the quote's value in the Windows code
// pages.
std::string double_quoted(const char* text)
{
    std::string out = "\"";
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == '"')
            out += '"';
        out += *p;
    }
    out += '"';
    return out;
}

bool holds_any(const char* text, const char* set)
{
    const bool dbcs = IsDBCS() != 0;
    if (!dbcs)
        return std::strpbrk(text, set) != nullptr; /* every character one byte */
    for (const char* p = text; *p != '\0';) {
        const size_t n = char_bytes(p, dbcs);
        // Only single-byte characters are compared, so a second byte that happens to equal a
        // member of the set, such as a backslash, is no match.
        if (n == 1 && std::strchr(set, *p) != nullptr)
            return true;
        p += n;
    }
    return false;
}

}  // namespace qw::saveas

using namespace qw::saveas;

extern "C" FileType* QWAPI CreateFileType(unsigned int type)
{
    try {
        // Codes without a case of their own keep this text table and the plain size, so an unknown
        // code yields a text writer, not a null pointer.
        const FileTypeOps* ops = &kTextOps;
        size_t size = sizeof(FileType);
        switch (type) {
        case QW_SAVE_CSV:
            ops = &kCsvOps;
            break;
        case QW_SAVE_SQL:
            ops = &kSqlOps;
            break;
        case QW_SAVE_CLIPBOARD:
            ops = &kClipboardOps;
            break;
        case QW_SAVE_SYLK:
            ops = &kSylkOps;
            break;
        case QW_SAVE_DIF:
            ops = &kDifOps;
            break;
        case QW_SAVE_XML:
            ops = &kXmlOps;
            // The XML and BIFF8 writers need more state than a FileType, so their cases raise the
            // size as well as the table. A new writer with its own state must do both.
            size = sizeof(XmlWriter);
            break;
        case QW_SAVE_LOTUS:
        case QW_SAVE_LOTUS_ALT:
            ops = &kLotusOps;
            break;
        case QW_SAVE_DBASE3:
            ops = &kDbase3Ops;
            break;
        case QW_SAVE_DBASE2:
            ops = &kDbase2Ops;
            break;
        case QW_SAVE_EXCEL_BIFF2:
            ops = &kBiff2Ops;
            break;
        case QW_SAVE_EXCEL_BIFF5:
            ops = &kBiff5Ops;
            break;
        case QW_SAVE_EXCEL_BIFF8:
            ops = &kBiff8Ops;
            size = kBiff8WriterSize;
            break;
        default:
            break;
        }
        auto* writer = static_cast<FileType*>(QwHeap_malloc(size));
        if (writer == nullptr)
            return nullptr;
        // No constructor runs on this memory: a writer's state begins as all zero bytes, and only
        // the table pointer is set.
        std::memset(writer, 0, size);
        writer->ops = ops;
        return writer;
    } catch (...) {
        // Exceptions end here and become a null result, so none crosses the C interface.
        return nullptr;
    }
}

namespace {

// The file buffer of a save: a save writes every byte of its file once, front to back, and under
// a loaded system each write of the buffer costs more than filling it; four times the files'
// default buffer writes a million rows in a quarter of the writes.
constexpr unsigned long kSaveBuffer = 64 * 1024;

}  // namespace

extern "C" osSaveContext* QWAPI osSaveBegin(qwstg_context* context, qwstg_subpool* pool, const char* file_name,
                                            long rows, long columns, unsigned long flags)
{
    try {
        if (context == nullptr || columns < 0)
            return nullptr;
        // The slots lie at the end of the record in the same block, one per column. Zero columns
        // still get one slot, because store_slot writes to slot 0 before it looks at the count.
        const size_t size = offsetof(osSaveContext, slots) +
                            sizeof(osSaveSlot) * static_cast<size_t>(columns > 0 ? columns : 1);
        auto* record = static_cast<osSaveContext*>(qwstg_alc(context, size, pool));
        if (record == nullptr)
            return nullptr;
        std::memset(record, 0, size);
        // A new record can be given the address of one already freed, and the cache would then
        // pass off the old separators as current. Clearing the key forces a fresh read; a thread
        // that has no cache yet doesn't get one made here.
        if (OutputSeparators* kept = qw::foundation::thread_record_if_made<OutputSeparators>())
            kept->record = nullptr;
        if (file_name != nullptr && (flags & QW_SAVE_FLAG_NO_FILE) == 0 &&
            !osFileOpenNew(context, pool, &record->file, file_name, kSaveBuffer)) {
            // Freed directly rather than through osSaveEnd: the record's context isn't set yet,
            // and no slot holds a name.
            qwstg_fee(context, record);
            return nullptr;
        }
        record->context = context;
        record->pool = pool;
        record->row_count = rows;
        record->column_count = columns;
        record->flags = flags;
        shformatCmplNumericMask(record->masks[QW_SAVE_MASK_NUMBER], kDefaultMasks[0], QW_SAVE_MASK_COMPILED);
        // The mask numbers serve as indexes into kDefaultMasks too, so the order of that array and
        // of the mask constants must stay in step.
        for (int m = QW_SAVE_MASK_DATE; m <= QW_SAVE_MASK_DATETIME; ++m)
            shformatCmplDateTimeMask(record->masks[m], kDefaultMasks[m], QW_SAVE_MASK_COMPILED);
        if (file_name != nullptr)
            derive_base_name(file_name, record->base_name);
        return record;
    } catch (...) {
        return nullptr;
    }
}

// Releases memory only; finish and abandon close the file before they call it. The names go before
// the record, since the record holds both their pointers and the context needed to free them.
extern "C" void QWAPI osSaveEnd(osSaveContext* record)
{
    if (record == nullptr)
        return;
    for (long i = 0; i < record->column_count; ++i)
        if (record->slots[i].name != nullptr)
            qwstg_fee(record->context, record->slots[i].name);
    qwstg_fee(record->context, record);
}
