// What the writers share: the operation tables of each format, the output helpers, the position
// bookkeeping and the text forms of values. Relies on: the writer record of saveas.h.
#ifndef QW_DATABASE_SAVEAS_INTERNAL_H
#define QW_DATABASE_SAVEAS_INTERNAL_H

#include <string>
#include "database/saveas/saveas.h"

namespace qw::saveas {

extern const FileTypeOps kTextOps;
extern const FileTypeOps kCsvOps;
extern const FileTypeOps kClipboardOps;
extern const FileTypeOps kSqlOps;
extern const FileTypeOps kXmlOps;
extern const FileTypeOps kSylkOps;
extern const FileTypeOps kDifOps;
extern const FileTypeOps kLotusOps;
extern const FileTypeOps kDbase3Ops;
extern const FileTypeOps kDbase2Ops;
extern const FileTypeOps kBiff2Ops;
extern const FileTypeOps kBiff5Ops;
extern const FileTypeOps kBiff8Ops;
// The BIFF8 writer's object carries its streams and string-table state behind the table pointer.
extern const size_t kBiff8WriterSize;

// The XML writer's object: the table pointer, then its two element names.
constexpr int kXmlNameSize = 100;
struct XmlWriter {
    const FileTypeOps* ops;
    char root[kXmlNameSize];
    char row[kXmlNameSize];
};

// The whole of count bytes to the output file: 1, or 0 on a short write.
int put(osSaveContext* record, const void* data, size_t count);
int put(osSaveContext* record, const char* text);
inline int put(osSaveContext* record, const std::string& text) { return put(record, text.data(), text.size()); }

// Flushes and closes the output, frees the record: the close's result.
int finish(osSaveContext* record);
// Writes the closing bytes, then finishes: 0, closing without flushing, when the write fails.
int finish_with(osSaveContext* record, const std::string& tail);
// Closes the output without flushing and frees the record (a begin whose first write failed).
void abandon(osSaveContext* record);
// osSaveBegin, then the bytes that precede the first column: null when either fails.
osSaveContext* open_with(qwstg_context* context, qwstg_subpool* pool, const char* file_name, long rows,
                         long columns, unsigned long flags, const std::string& head);
// Little-endian 16- and 32-bit values appended to a record's bytes (the binary formats).
void word(std::string& out, unsigned long value);
void dword(std::string& out, unsigned long value);

// Writes one value's bytes and advances past it: 1, or 0 on a short write (position kept).
int put_cell(osSaveContext* record, const std::string& text);

// Records the slot at the current column and advances; after the last column the column returns
// to 0, and with by_row the row advances when the header row is written.
void store_slot(osSaveContext* record, const char* name, long width, int type, bool by_row);
// Advances past one value: after the last column the column returns to 0 and the row advances.
inline void advance(osSaveContext* record)
{
    if (++record->current_column >= record->column_count) {
        record->current_column = 0;
        ++record->current_row;
    }
}
inline bool last_column(const osSaveContext* record) { return record->current_column + 1 >= record->column_count; }
inline const osSaveSlot& current_slot(const osSaveContext* record)
{
    return record->slots[record->current_column];
}

// The bytes of a text that fit a width of bytes, never ending inside a double-byte character.
size_t fitting_bytes(const char* text, size_t width);

// The separator the fraction rule uses in every writer but tab-separated text: the time separator
// of the [intl] settings, read once per output (the record).
char time_separator(const osSaveContext* record);
// The tab-separated writer's: the first character of the decimal separator.
char decimal_separator(const osSaveContext* record);

// The room the default masks render a value in.
constexpr int kMaskRenderSize = 30;
// The text form of a value of the given type (number, decimal, date, time, datetime) through the
// record's compiled default masks, datetimes and times with the fraction rule. A null value is
// formatted as its mask formats a null (empty for the default masks).
std::string text_form(const osSaveContext* record, int type, const void* value, char fraction_separator,
                      int size = kMaskRenderSize);
// The same into out, which holds size + kFractionRoom bytes: the length written (zero-terminated).
constexpr int kFractionRoom = 8;
size_t render(const osSaveContext* record, int type, const void* value, char fraction_separator, char* out,
              int size = kMaskRenderSize);

// The mask's rendering of a number with whatever the locale separates decimals with made ".":
// the general form holds only digits, signs, the exponent letter and that separator.
std::string point_number(const std::string& shown);

// Text quoted between double quotes with every double quote doubled.
std::string double_quoted(const char* text);
// Whether the text holds one of the bytes of set, stepping over double-byte characters.
bool holds_any(const char* text, const char* set);

}  // namespace qw::saveas

#endif
