// The Lotus worksheet writer: fixed-layout records of a 16-bit opcode, a 16-bit body length and
// the body, little-endian, rows and columns from 0; texts as labels, numbers and decimals as
// 8-byte doubles, dates and times as labels of their text forms.
// Relies on: the writer frame (internal.h), the decimal conversions of values.
#include <algorithm>
#include <cstring>

#include "database/saveas/guard.h"
#include "database/saveas/internal.h"
#include "values/values.h"

namespace qw::saveas {

namespace {

constexpr unsigned short kBof = 0x0000;
constexpr unsigned short kEof = 0x0001;
constexpr unsigned short kRange = 0x0006;
constexpr unsigned short kNumber = 0x000E;
constexpr unsigned short kLabel = 0x000F;
constexpr unsigned short kVersion = 0x0406;
constexpr unsigned char kFormat = 0x71;
constexpr char kLabelPrefix = '\'';
constexpr size_t kLabelMax = 239;
constexpr long kWidthCap = 239;
constexpr long kWidthLimit = 240;
constexpr int kTimeTextSize = 99;

std::string record_head(unsigned short opcode, size_t length)
{
    std::string out;
    word(out, opcode);
    word(out, static_cast<unsigned long>(length));
    return out;
}

// A label at the cell: the format byte, column, row, the apostrophe prefix, the text and a zero.
std::string label(long column, long row, const char* text, size_t length)
{
    std::string out = record_head(kLabel, length + 7);
    out += static_cast<char>(kFormat);
    word(out, static_cast<unsigned long>(column));
    word(out, static_cast<unsigned long>(row));
    out += kLabelPrefix;
    out.append(text, length);
    out += '\0';
    return out;
}

std::string cell_label(long column, long row, const char* text)
{
    return label(column, row, text, fitting_bytes(text, kLabelMax));
}

std::string number(long column, long row, double value)
{
    std::string out = record_head(kNumber, 13);
    out += static_cast<char>(kFormat);
    word(out, static_cast<unsigned long>(column));
    word(out, static_cast<unsigned long>(row));
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
    return out;
}

osSaveContext* QWAPI LotusBegin(FileType*, qwstg_context* context, qwstg_subpool* pool, const char* file_name,
                                long rows, long columns, unsigned long flags)
{
    return guarded<osSaveContext*>(nullptr, [&]() -> osSaveContext* {
        std::string head = record_head(kBof, 2);
        word(head, kVersion);
        head += record_head(kRange, 8);
        word(head, 0);
        word(head, 0);
        word(head, static_cast<unsigned long>(columns));
        word(head, static_cast<unsigned long>(rows));
        return open_with(context, pool, file_name, rows, columns, flags, head);
    });
}

int QWAPI LotusHeader(FileType*, osSaveContext* record, const char* name, long width, int type)
{
    return guarded(0, [&] {
        const char* column = name != nullptr ? name : "";
        if (width >= kWidthLimit || (type == QW_SAVE_CHAR && width == 0))
            width = kWidthCap;
        // A column name is written whole: only cell texts are cut.
        std::string text;
        if ((record->flags & QW_SAVE_FLAG_HEADER_ROW) != 0)
            text = label(record->current_column, 0, column, std::strlen(column));
        store_slot(record, column, width, type, true);
        return put(record, text);
    });
}

int QWAPI LotusCell(FileType*, osSaveContext* record, const void* value)
{
    return guarded(0, [&] {
        const int type = current_slot(record).type;
        const long column = record->current_column;
        const long row = record->current_row;
        std::string text;
        if (value == nullptr) {
            // A null value leaves its cell empty.
        } else if (type == QW_SAVE_CHAR) {
            text = cell_label(column, row, static_cast<const char*>(value));
        } else if (type == QW_SAVE_NUMBER) {
            text = number(column, row, *static_cast<const double*>(value));
        } else if (type == QW_SAVE_DECIMAL) {
            double d = 0.0;
            ConvDecToDouble(&d, static_cast<const PSH_DEC*>(value));
            text = number(column, row, d);
        } else if (type == QW_SAVE_DATETIME || type == QW_SAVE_DATE || type == QW_SAVE_TIME) {
            const std::string shown = text_form(record, type, value, time_separator(record), kTimeTextSize);
            text = cell_label(column, row, shown.c_str());
        }
        return put_cell(record, text);
    });
}

int QWAPI LotusEnd(FileType*, osSaveContext* record)
{
    return guarded(0, [&] { return finish_with(record, record_head(kEof, 0)); });
}

}  // namespace

const FileTypeOps kLotusOps{LotusBegin, LotusHeader, LotusCell, LotusEnd};

}  // namespace qw::saveas
