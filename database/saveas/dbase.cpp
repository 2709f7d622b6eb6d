// The dBASE table writers: a dBASE III file (version 3, 32-byte field descriptors, up to 128
// columns and 4000-byte records) and a dBASE II file (version 2, a 521-byte header of 16-byte
// descriptors, up to 32 columns and 1000-byte records). Records are a blank deletion flag and the
// fields in column order, each exactly its width, blank-filled; then the end-of-file marker.
// Numbers are written with a point in every locale.
// Relies on: the writer frame (internal.h), the multibyte upper-casing of the foundation.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "database/saveas/guard.h"
#include "database/saveas/internal.h"

namespace qw::saveas {

namespace {

constexpr char kBlank = ' ';
constexpr char kHeaderEnd = 0x0D;
constexpr char kFileEnd = 0x1A;
constexpr size_t kNameBytes = 11;
constexpr size_t kNameMax = 10;
constexpr long kWidthMax = 255;
constexpr const char* kNullDecimal = "0.0";
constexpr char kOverflow = '*';
constexpr int kRenderSize = 64;

struct Dialect {
    bool three;  // dBASE III, else dBASE II
    char version;
    long max_rows;
    long max_columns;
    long max_record;
};

constexpr Dialect kDbase3{true, 0x03, 1000000000L, 128, 4000};
constexpr Dialect kDbase2{false, 0x02, 65535L, 32, 1000};
constexpr long kDbase2Descriptors = 32;


// The bytes of the header before the record length, with today's date.
std::string fixed_start(const Dialect& d, long rows, long columns)
{
    SYSTEMTIME today;
    GetLocalTime(&today);
    const int year = today.wYear - 1900;
    std::string out(1, d.version);
    if (d.three) {
        out += static_cast<char>(year % 100);
        out += static_cast<char>(today.wMonth);
        out += static_cast<char>(today.wDay);
        dword(out, static_cast<unsigned long>(rows));
        word(out, static_cast<unsigned long>(32 * columns + 33));
    } else {
        word(out, static_cast<unsigned long>(rows));
        out += static_cast<char>(today.wMonth);
        out += static_cast<char>(today.wDay);
        out += static_cast<char>(year);
    }
    return out;
}

char type_letter(const Dialect& d, int type)
{
    switch (type) {
    case QW_SAVE_NUMBER:
    case QW_SAVE_DECIMAL:
        return 'N';
    case QW_SAVE_DATETIME:
    case QW_SAVE_DATE:
        return d.three ? 'D' : 'C';
    default:
        return 'C';
    }
}

// The field width and decimal places of a column, from its type and the width argument.
void field_shape(const Dialect& d, int type, long width, long* field, long* decimals)
{
    width = std::min(width, kWidthMax);
    *decimals = 0;
    switch (type) {
    case QW_SAVE_CHAR:
        *field = width == 0 ? kWidthMax : width;
        break;
    case QW_SAVE_NUMBER:
        *field = 16;
        break;
    case QW_SAVE_DATETIME:
    case QW_SAVE_DATE:
        *field = d.three ? 8 : 10;
        break;
    case QW_SAVE_TIME:
        *field = 8;
        break;
    case QW_SAVE_DECIMAL:
        if (d.three) {
            *field = width > 0 ? 17 : 16;
            *decimals = width;
        } else {
            *field = 16;
        }
        break;
    default:
        *field = width;
        break;
    }
}

std::string descriptor(const Dialect& d, const osSaveSlot& slot)
{
    std::string out(kNameBytes, '\0');
    const char* name = slot.name != nullptr ? slot.name : "";
    std::memcpy(out.data(), name, fitting_bytes(name, kNameMax));
    out += type_letter(d, slot.type);
    if (d.three) {
        out.append(4, '\0');
        out += static_cast<char>(slot.width);
        out += static_cast<char>(slot.decimals);
        out.append(14, '\0');
    } else {
        out += static_cast<char>(slot.width);
        out.append(3, '\0');
    }
    return out;
}

// The record length and the rest of the header, written with the last column.
std::string header_rest(const Dialect& d, const osSaveContext* record)
{
    std::string out;
    word(out, static_cast<unsigned long>(record->width_total));
    if (d.three)
        out.append(20, '\0');
    for (long i = 0; i < record->column_count; ++i)
        out += descriptor(d, record->slots[i]);
    if (d.three) {
        out += kHeaderEnd;
    } else if (record->column_count >= kDbase2Descriptors) {
        out += kHeaderEnd;
    } else {
        out += kHeaderEnd;
        out.append(15, '\0');
        out.append(static_cast<size_t>(16 * (kDbase2Descriptors - record->column_count - 1)), '\0');
        out += '\0';
    }
    return out;
}

osSaveContext* begin(const Dialect& d, qwstg_context* context, qwstg_subpool* pool, const char* file_name,
                     long rows, long columns, unsigned long flags)
{
    if (rows > d.max_rows || columns > d.max_columns)
        return nullptr;
    return open_with(context, pool, file_name, rows, columns, flags, fixed_start(d, rows, columns));
}

int header(const Dialect& d, osSaveContext* record, const char* name, long width, int type)
{
    const bool last = last_column(record);
    const long at = record->current_column;
    long field = 0, decimals = 0;
    field_shape(d, type, width, &field, &decimals);
    store_slot(record, name, field, type, false);
    osSaveSlot& slot = record->slots[at];
    slot.decimals = d.three ? decimals : 0;
    if (slot.name != nullptr)
        fjstrupr(slot.name);
    record->width_total += field;
    if (record->width_total > d.max_record)
        return 0;
    if (!last)
        return 1;
    record->width_total += 1;  // the deletion flag
    record->current_column = 0;
    return put(record, header_rest(d, record));
}

// A number right-aligned in its field, with a point whatever the locale separates decimals with
// (readers of N fields take anything else for the number's end); one too wide for its field
// fills it with stars rather than being cut into another number.
std::string numeric_field(const std::string& shown, size_t width)
{
    const std::string text = point_number(shown);
    if (text.size() > width)
        return std::string(width, kOverflow);
    return std::string(width - text.size(), kBlank) + text;
}

int cell(const Dialect& d, osSaveContext* record, const void* value)
{
    const osSaveSlot& slot = current_slot(record);
    const size_t width = static_cast<size_t>(std::max(slot.width, 0L));
    std::string field(width, kBlank);
    const auto* time = static_cast<const PSH_TIME*>(value);
    char text[32];
    switch (slot.type) {
    case QW_SAVE_NUMBER: {
        const double zero = 0.0;
        const void* number = value != nullptr ? value : &zero;
        field = numeric_field(text_form(record, QW_SAVE_NUMBER, number, time_separator(record), kRenderSize), width);
        break;
    }
    case QW_SAVE_DECIMAL:
        field = numeric_field(value != nullptr ? text_form(record, QW_SAVE_DECIMAL, value, time_separator(record),
                                                           kRenderSize)
                                               : std::string(kNullDecimal),
                              width);
        break;
    case QW_SAVE_DATETIME:
    case QW_SAVE_DATE:
        if (time != nullptr) {
            std::snprintf(text, sizeof text, d.three ? "%04d%02d%02d" : "%04d/%02d/%02d",
                          time->year + 1900, time->month + 1, time->day);
            field.replace(0, std::min(width, std::strlen(text)), text, std::min(width, std::strlen(text)));
        }
        break;
    case QW_SAVE_TIME:
        if (time != nullptr) {
            std::snprintf(text, sizeof text, "%02d:%02d:%02d", time->hour, time->minute, time->second);
            field.replace(0, std::min(width, std::strlen(text)), text, std::min(width, std::strlen(text)));
        }
        break;
    case QW_SAVE_CHAR:
        if (value != nullptr) {
            const char* chars = static_cast<const char*>(value);
            const size_t n = fitting_bytes(chars, width);
            field.replace(0, n, chars, n);
        }
        break;
    default:
        break;
    }
    if (record->current_column == 0)
        field.insert(field.begin(), kBlank);  // the deletion flag
    return put_cell(record, field);
}

osSaveContext* QWAPI Dbase3Begin(FileType*, qwstg_context* context, qwstg_subpool* pool, const char* file_name,
                                 long rows, long columns, unsigned long flags)
{
    return guarded<osSaveContext*>(nullptr, [&] { return begin(kDbase3, context, pool, file_name, rows, columns, flags); });
}

osSaveContext* QWAPI Dbase2Begin(FileType*, qwstg_context* context, qwstg_subpool* pool, const char* file_name,
                                 long rows, long columns, unsigned long flags)
{
    return guarded<osSaveContext*>(nullptr, [&] { return begin(kDbase2, context, pool, file_name, rows, columns, flags); });
}

int QWAPI Dbase3Header(FileType*, osSaveContext* record, const char* name, long width, int type)
{
    return guarded(0, [&] { return header(kDbase3, record, name, width, type); });
}

int QWAPI Dbase2Header(FileType*, osSaveContext* record, const char* name, long width, int type)
{
    return guarded(0, [&] { return header(kDbase2, record, name, width, type); });
}

int QWAPI Dbase3Cell(FileType*, osSaveContext* record, const void* value)
{
    return guarded(0, [&] { return cell(kDbase3, record, value); });
}

int QWAPI Dbase2Cell(FileType*, osSaveContext* record, const void* value)
{
    return guarded(0, [&] { return cell(kDbase2, record, value); });
}

int QWAPI DbaseEnd(FileType*, osSaveContext* record)
{
    return guarded(0, [&] { return finish_with(record, std::string(1, kFileEnd)); });
}

}  // namespace

const FileTypeOps kDbase3Ops{Dbase3Begin, Dbase3Header, Dbase3Cell, DbaseEnd};
const FileTypeOps kDbase2Ops{Dbase2Begin, Dbase2Header, Dbase2Cell, DbaseEnd};

}  // namespace qw::saveas
