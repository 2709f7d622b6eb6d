// The SQL script writer: a CREATE TABLE statement from the columns and one INSERT statement per
// row. The table is named after the output file. Numbers are written with a point whatever the
// locale, names that are not plain identifiers are quoted, texts are single-quoted literals.
// Relies on: the writer frame (internal.h).
#include <cctype>
#include <cstdio>
#include <cstring>

#include "database/saveas/guard.h"
#include "database/saveas/internal.h"

namespace qw::saveas {

namespace {

bool plain_identifier(const char* name)
{
    if (name[0] == '\0' || std::isdigit(static_cast<unsigned char>(name[0])))
        return false;
    for (const char* p = name; *p != '\0'; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (!(c < 0x80 && (std::isalnum(c) || c == '_')))
            return false;
    }
    return true;
}

std::string identifier(const char* name)
{
    if (plain_identifier(name))
        return name;
    return double_quoted(name);
}

std::string literal(const char* text)
{
    std::string out = "'";
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == '\'')
            out += '\'';
        out += *p;
    }
    out += '\'';
    return out;
}

std::string definition(const char* name, long width, int type)
{
    char tail[40];
    switch (type) {
    case QW_SAVE_CHAR:
        std::snprintf(tail, sizeof tail, " char(%ld)", width);
        break;
    case QW_SAVE_NUMBER:
        std::strcpy(tail, " float");
        break;
    case QW_SAVE_DATETIME:
        std::strcpy(tail, " datetime");
        break;
    case QW_SAVE_DATE:
        std::strcpy(tail, " date");
        break;
    case QW_SAVE_TIME:
        std::strcpy(tail, " time");
        break;
    case QW_SAVE_DECIMAL:
        std::snprintf(tail, sizeof tail, " decimal(16, %ld)", width);
        break;
    default:
        return {};
    }
    return "\r\n\t" + identifier(name) + tail;
}

osSaveContext* QWAPI Begin(FileType*, qwstg_context* context, qwstg_subpool* pool, const char* file_name,
                           long rows, long columns, unsigned long flags)
{
    return guarded<osSaveContext*>(nullptr, [&]() -> osSaveContext* {
        osSaveContext* record = osSaveBegin(context, pool, file_name, rows, columns, flags);
        if (record == nullptr)
            return nullptr;
        // the table is named after the record's base name, known only once it is open
        if (!put(record, "CREATE TABLE " + identifier(record->base_name) + " (")) {
            abandon(record);
            return nullptr;
        }
        return record;
    });
}

int QWAPI Header(FileType*, osSaveContext* record, const char* name, long width, int type)
{
    return guarded(0, [&] {
        const char* column = name != nullptr ? name : "";
        const std::string text = definition(column, width, type) + (last_column(record) ? ");" : ",");
        store_slot(record, column, width, type, false);
        return put(record, text);
    });
}

int QWAPI Cell(FileType*, osSaveContext* record, const void* value)
{
    return guarded(0, [&] {
        const osSaveSlot& slot = current_slot(record);
        std::string text = record->current_column == 0
                               ? "\r\nINSERT INTO " + identifier(record->base_name) + " VALUES (\r\n\t"
                               : std::string(",\r\n\t");
        if (value == nullptr) {
            text += "NULL";
        } else {
            switch (slot.type) {
            case QW_SAVE_CHAR:
                text += literal(static_cast<const char*>(value));
                break;
            case QW_SAVE_NUMBER:
            case QW_SAVE_DECIMAL:
                text += point_number(text_form(record, slot.type, value, '.'));
                break;
            // the caller formats dates and times as literals of the script's dialect
            case QW_SAVE_DATETIME:
            case QW_SAVE_DATE:
            case QW_SAVE_TIME:
                text += static_cast<const char*>(value);
                break;
            default:
                break;
            }
        }
        if (last_column(record))
            text += ");";
        return put_cell(record, text);
    });
}

int QWAPI End(FileType*, osSaveContext* record)
{
    return guarded(0, [&] { return finish_with(record, "\r\n"); });
}

}  // namespace

const FileTypeOps kSqlOps{Begin, Header, Cell, End};

}  // namespace qw::saveas
