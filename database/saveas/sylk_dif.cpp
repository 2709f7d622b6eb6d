// The spreadsheet interchange text writers: SYLK (one cell record per value, rows and columns
// from 1) and DIF (a header of table, vectors, tuples and labels, then one tuple per row).
// Relies on: the writer frame (internal.h).
#include <cstdio>

#include "database/saveas/guard.h"
#include "database/saveas/internal.h"

namespace qw::saveas {

namespace {

constexpr const char* kNullDecimal = "0.0";
constexpr int kDifNumberSize = 16;

// Numbers: a null value is written as the mask renders 0; decimals: as 0.0.
std::string number_form(const osSaveContext* record, int type, const void* value, int size)
{
    if (value != nullptr)
        return text_form(record, type, value, time_separator(record), size);
    if (type == QW_SAVE_DECIMAL)
        return kNullDecimal;
    const double zero = 0.0;
    return text_form(record, type, &zero, time_separator(record), size);
}

bool is_time_type(int type) { return type == QW_SAVE_DATETIME || type == QW_SAVE_DATE || type == QW_SAVE_TIME; }

// A text inside a quoted SYLK or DIF string, as a spreadsheet reads it back into one cell: a line
// break (CR LF, CR or LF) becomes one blank, since neither format has a break a reader takes back
// (the bytes would end the record), and in SYLK a semicolon is doubled so that it does not end the
// record's field. A double quote stays single: readers take the string's first and last quotes as
// its bounds and keep a doubled one as two.
std::string one_line(const char* text, bool sylk)
{
    std::string out;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == '\r' || *p == '\n') {
            if (*p == '\r' && p[1] == '\n')
                ++p;
            out += ' ';
            continue;
        }
        if (sylk && *p == ';')
            out += ';';
        out += *p;
    }
    return out;
}

// ---- SYLK

std::string sylk_text(const char* text) { return "\"" + one_line(text, true) + "\"\r\n"; }

std::string sylk_prefix(const osSaveContext* record)
{
    char text[48];
    if (record->current_column == 0)
        std::snprintf(text, sizeof text, "C;Y%ld;X%d;K", record->current_row + 1, 1);
    else
        std::snprintf(text, sizeof text, "C;X%ld;K", record->current_column + 1);
    return text;
}

osSaveContext* QWAPI SylkBegin(FileType*, qwstg_context* context, qwstg_subpool* pool, const char* file_name,
                               long rows, long columns, unsigned long flags)
{
    return guarded<osSaveContext*>(nullptr, [&]() -> osSaveContext* {
        char text[64];
        std::snprintf(text, sizeof text, "ID;PQW\r\nB;Y%ld;X%ld\r\n", rows, columns);
        return open_with(context, pool, file_name, rows, columns, flags, text);
    });
}

int QWAPI SylkHeader(FileType*, osSaveContext* record, const char* name, long width, int type)
{
    return guarded(0, [&] {
        const char* column = name != nullptr ? name : "";
        std::string text;
        if ((record->flags & QW_SAVE_FLAG_HEADER_ROW) != 0)
            text = sylk_prefix(record) + sylk_text(column);
        store_slot(record, column, width, type, true);
        return put(record, text);
    });
}

int QWAPI SylkCell(FileType*, osSaveContext* record, const void* value)
{
    return guarded(0, [&] {
        const int type = current_slot(record).type;
        std::string text = sylk_prefix(record);
        if (type == QW_SAVE_CHAR)
            text += sylk_text(value != nullptr ? static_cast<const char*>(value) : "");
        else if (type == QW_SAVE_NUMBER || type == QW_SAVE_DECIMAL)
            text += number_form(record, type, value, 30) + "\r\n";
        else if (is_time_type(type))
            text += "\"" + text_form(record, type, value, time_separator(record)) + "\"\r\n";
        return put_cell(record, text);
    });
}

int QWAPI SylkEnd(FileType*, osSaveContext* record)
{
    return guarded(0, [&] { return finish_with(record, "E\r\n"); });
}

// ---- DIF

std::string dif_string(const char* text) { return "1,0\r\n\"" + one_line(text, false) + "\"\r\n"; }

osSaveContext* QWAPI DifBegin(FileType*, qwstg_context* context, qwstg_subpool* pool, const char* file_name,
                              long rows, long columns, unsigned long flags)
{
    return guarded<osSaveContext*>(nullptr, [&]() -> osSaveContext* {
        const std::string text = "TABLE\r\n0,1\r\n\"" + std::string(file_name != nullptr ? file_name : "") +
                                 "\"\r\nVECTORS\r\n0," + std::to_string(columns) + "\r\n\"\"\r\nTUPLES\r\n0," +
                                 std::to_string(rows) + "\r\n\"\"\r\n";
        return open_with(context, pool, file_name, rows, columns, flags, text);
    });
}

int QWAPI DifHeader(FileType*, osSaveContext* record, const char* name, long width, int type)
{
    return guarded(0, [&] {
        const char* column = name != nullptr ? name : "";
        std::string text = "LABEL\r\n" + std::to_string(record->current_column + 1) + ",1\r\n\"" + column +
                           "\"\r\n";
        if (last_column(record))
            text += "DATA\r\n0,0\r\n\"\"\r\n";
        store_slot(record, column, width, type, false);
        return put(record, text);
    });
}

int QWAPI DifCell(FileType*, osSaveContext* record, const void* value)
{
    return guarded(0, [&] {
        const int type = current_slot(record).type;
        std::string text = record->current_column == 0 ? "-1,0\r\nBOT\r\n" : "";
        if (type == QW_SAVE_CHAR)
            text += dif_string(value != nullptr ? static_cast<const char*>(value) : "");
        else if (type == QW_SAVE_NUMBER || type == QW_SAVE_DECIMAL)
            text += "0," + number_form(record, type, value, kDifNumberSize) + "\r\nV\r\n";
        else if (is_time_type(type))
            text += dif_string(text_form(record, type, value, time_separator(record)).c_str());
        return put_cell(record, text);
    });
}

int QWAPI DifEnd(FileType*, osSaveContext* record)
{
    return guarded(0, [&] { return finish_with(record, "-1,0\r\nEOD\r\n"); });
}

}  // namespace

const FileTypeOps kSylkOps{SylkBegin, SylkHeader, SylkCell, SylkEnd};
const FileTypeOps kDifOps{DifBegin, DifHeader, DifCell, DifEnd};

}  // namespace qw::saveas
