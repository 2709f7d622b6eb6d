// The grid engine's own save-as outputs: tab-separated text (type 2 and every unknown type) and
// the worksheet in the BIFF2 record format (type 1). Both write the stored values of the savable
// columns of the primary buffer, one line or worksheet row per grid row, with an optional heading
// line, through a writer record of the runtime's save-as frame.
// Relies on the request's column operations and the writer record's file and default masks.
#include "grid/export/saveas/saveas.h"

#include <cmath>
#include <stdio.h>
#include <string.h>

#include "foundation/foundation.h"
#include "grid/data/data.h"
#include "grid/model/model.h"
#include "values/formats.h"
#include "values/readable_double.h"
#include "values/values.h"

using namespace qw::grid::saveas;

namespace {

constexpr unsigned long kKindSheet = 1;
constexpr unsigned long kKindText = 2;
constexpr int32_t kSheetRowLimit = 65535;
constexpr size_t kLabelLimit = 255;

char decimalSeparator()
{
    char text[8] = ".";
    GetProfileStringA("intl", "sDecimal", ".", text, sizeof text);
    return text[0] ? text[0] : '.';
}

// The writer record of one engine run; closes (flushing) what is still open when it goes.
class Output {
public:
    Output(RF_SAVEAS_REQUEST* r, int32_t columns, unsigned long kind)
    {
        RF_INSTANCE* g = r->grid;
        record_ = osSaveBegin(g->stg, g->stg_pool, r->file, rfBufferRowCount(g->definition, RF_PRIMARY), columns,
                              r->flags);
        if (!record_)
            throw OpenFailure{};
        record_->kind = kind;
    }
    ~Output() { close(); }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    osSaveContext* operator->() const { return record_; }
    // The decimal separator of the save's fractions: read from the settings at the first fraction
    // (a read of the settings costs as much as writing many rows), then kept for the save.
    char fractionSeparator()
    {
        if (fraction_separator_ == '\0')
            fraction_separator_ = decimalSeparator();
        return fraction_separator_;
    }
    void write(const void* bytes, size_t length)
    {
        if (length && osFileWrite(&record_->file, bytes, static_cast<unsigned long>(length)) !=
                          static_cast<long>(length))
            throw WriteFailure{};
    }
    void write(const char* text) { write(text, strlen(text)); }
    // Where up to count bytes may be rendered straight into the file's buffer (null when it has no
    // room for them: write() takes the bytes then), and how many of them are kept.
    char* room(size_t count) { return reinterpret_cast<char*>(osFileRoom(&record_->file, static_cast<unsigned long>(count))); }
    void keep(size_t count) { osFileKeep(&record_->file, static_cast<unsigned long>(count)); }
    void close()
    {
        if (!record_)
            return;
        osFileClose(&record_->file, 1);
        osSaveEnd(record_);
        record_ = nullptr;
    }
    // The slot at the current position takes the column; the position moves on (modulo the count).
    int32_t take(const RF_SAVEAS_REQUEST* r, long width)
    {
        const int32_t p = static_cast<int32_t>(record_->current_column);
        osSaveSlot& slot = record_->slots[p];
        const size_t n = strlen(r->heading) + 1;
        slot.name = static_cast<char*>(qwstg_alc(record_->context, n, record_->pool));
        if (slot.name)
            memcpy(slot.name, r->heading, n);
        slot.width = width;
        slot.type = static_cast<unsigned char>(r->kind);
        record_->width_total += width;
        advance();
        return p;
    }
    // Moves the position on; a new line begins when it comes back to 0.
    bool advance()
    {
        record_->current_column = (record_->current_column + 1) % record_->column_count;
        if (record_->current_column != 0)
            return false;
        ++record_->current_row;
        return true;
    }

private:
    osSaveContext* record_ = nullptr;
    char fraction_separator_ = '\0';
};

// The fraction of a date-time value appended to text with the separator given (nothing for 0
// microseconds).
void appendFraction(char* text, size_t size, const PSH_TIME* value, char separator)
{
    if (!value || value->usec == 0)
        return;
    char digits[8];
    snprintf(digits, sizeof digits, "%6.6ld", static_cast<long>(value->usec));
    for (size_t n = strlen(digits); n > 0 && digits[n - 1] == '0'; --n)
        digits[n - 1] = 0;
    const size_t used = strlen(text);
    snprintf(text + used, size > used ? size - used : 0, "%c%s", separator, digits);
}

// The text of a date, time or date-time value by the writer's default masks.
void dateText(Output& out, int32_t kind, const PSH_TIME* value, char* text, size_t size)
{
    const int mask = kind == RF_SAVEAS_DATETIME ? QW_SAVE_MASK_DATETIME
                     : kind == RF_SAVEAS_DATE   ? QW_SAVE_MASK_DATE
                                                : QW_SAVE_MASK_TIME;
    text[0] = 0;
    shformatDateTime(text, static_cast<int>(size), out->masks[mask], value, 0);
    if (kind != RF_SAVEAS_DATE && value->usec != 0)
        appendFraction(text, size, value, out.fractionSeparator());
}

// A number's text by the default mask, readable as the number itself at the ends of the range.
void numberText(const Output& out, double number, char* text, size_t size)
{
    shformatDouble(text, 31, out->masks[QW_SAVE_MASK_NUMBER], number, 0);
    shKeepDoubleReadable(number, text, size);
}

// The value of a text cell: quoted when it begins with a quote or holds a tab or a line break.
void writeTextCell(Output& out, const char* text)
{
    if (text[0] != '"' && !strpbrk(text, "\t\r\n")) {
        out.write(text);
        return;
    }
    /* at most every byte a quote doubled, and the two quotes around */
    const size_t length = strlen(text);
    if (char* room = out.room(2 * length + 2)) {
        char* q = room;
        *q++ = '"';
        for (const char* p = text; *p; ++p) {
            if (*p == '"')
                *q++ = '"'; /* doubled */
            *q++ = *p;
        }
        *q++ = '"';
        out.keep(static_cast<size_t>(q - room));
        return;
    }
    out.write("\"", 1);
    for (const char* p = text; *p;) {
        /* up to and with the next quote, which is then doubled */
        const char* quote = strchr(p, '"');
        const size_t n = quote ? static_cast<size_t>(quote - p) + 1 : strlen(p);
        out.write(p, n);
        if (quote)
            out.write("\"", 1);
        p += n;
    }
    out.write("\"", 1);
}

void sheetRecord(Output& out, uint16_t type, const void* data, uint16_t length)
{
    const uint8_t header[4] = {static_cast<uint8_t>(type), static_cast<uint8_t>(type >> 8),
                               static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8)};
    out.write(header, 4);
    out.write(data, length);
}

void put16(uint8_t* at, uint32_t v)
{
    at[0] = static_cast<uint8_t>(v);
    at[1] = static_cast<uint8_t>(v >> 8);
}

void sheetLabel(Output& out, int32_t row, int32_t column, const char* text, bool heading)
{
    uint8_t data[8 + kLabelLimit] = {};
    /* at most the limit's bytes, never ending inside a double-byte character */
    const bool dbcs = IsDBCS() != 0;
    size_t n = 0;
    while (text[n]) {
        const size_t step = dbcs && IsDBCSLeadByte(static_cast<BYTE>(text[n])) && text[n + 1] ? 2 : 1;
        if (n + step > kLabelLimit)
            break;
        n += step;
    }
    put16(data, static_cast<uint32_t>(row));
    put16(data + 2, static_cast<uint32_t>(column));
    data[6] = heading ? 0x7A : 0; /* centred, with borders all round */
    data[7] = static_cast<uint8_t>(n);
    memcpy(data + 8, text, n);
    sheetRecord(out, 0x0004, data, static_cast<uint16_t>(8 + n));
}

void sheetNumber(Output& out, int32_t row, int32_t column, double value)
{
    uint8_t data[15] = {};
    put16(data, static_cast<uint32_t>(row));
    put16(data + 2, static_cast<uint32_t>(column));
    memcpy(data + 7, &value, 8);
    sheetRecord(out, 0x0003, data, sizeof data);
}

// Runs one engine body: every failure becomes -1; query mode is the caller's (rfOpSaveAs).
template <typename Body>
long guarded(Body body)
{
    try {
        return body();
    } catch (const QueryFailure&) {
    } catch (const EditFailure&) {
    } catch (const ContentFailure&) {
    } catch (const OpenFailure&) {
    } catch (const ColumnFailure&) {
    } catch (const WriteFailure&) {
    }
    return -1;
}

}  // namespace

void rfSaveAppendFraction(char* text, size_t size, const PSH_TIME* value)
{
    if (!value || value->usec == 0)
        return;
    appendFraction(text, size, value, decimalSeparator());
}

long rfSaveAsTextRender(RF_SAVEAS_REQUEST* r)
{
    return guarded([r]() -> long {
        rfSaveAsPrepare(r);
        const int32_t n = rfSaveAsColumnMap(r);
        Output out(r, n, kKindText);
        for (int32_t i = 0; i < n; ++i) {
            rfSaveAsDescribeColumn(r, i);
            out.take(r, r->width);
            if (r->flags & RF_SAVEAS_HEADINGS) {
                out.write(r->heading);
                out.write(out->current_column != 0 ? "\t" : "\r\n");
            }
        }
        const int32_t rows = rfBufferRowCount(r->grid->definition, RF_PRIMARY);
        char text[100];
        for (int32_t row = 0; row < rows; ++row)
            for (int32_t i = 0; i < n; ++i) {
                rfSaveAsFetchItem(r, row, i);
                if (r->value) {
                    switch (out->slots[out->current_column].type) {
                    case RF_SAVEAS_TEXT:
                        writeTextCell(out, static_cast<const char*>(r->value));
                        break;
                    case RF_SAVEAS_NUMBER:
                        numberText(out, r->number, text, sizeof text);
                        out.write(text);
                        break;
                    case RF_SAVEAS_DECIMAL:
                        shformatDecimal(text, 31, out->masks[QW_SAVE_MASK_NUMBER], &r->decimal, 0);
                        out.write(text);
                        break;
                    case RF_SAVEAS_DATETIME:
                    case RF_SAVEAS_DATE:
                    case RF_SAVEAS_TIME:
                        dateText(out, out->slots[out->current_column].type, &r->time, text, sizeof text);
                        out.write(text);
                        break;
                    default:
                        throw ColumnFailure{};
                    }
                }
                out.write(out.advance() ? "\r\n" : "\t");
            }
        out.close();
        return rows;
    });
}

long rfSaveAsSheetRender(RF_SAVEAS_REQUEST* r)
{
    const int32_t rows = r && r->grid ? rfBufferRowCount(r->grid->definition, RF_PRIMARY) : 0;
    if (rows > kSheetRowLimit)
        return -1;
    return guarded([r, rows]() -> long {
        rfSaveAsPrepare(r);
        const int32_t n = rfSaveAsColumnMap(r);
        Output out(r, n, kKindSheet);
        const bool headings = (r->flags & RF_SAVEAS_HEADINGS) != 0;
        uint8_t bof[4] = {};
        put16(bof, 2);
        put16(bof + 2, 0x0010);
        sheetRecord(out, 0x0009, bof, 4);
        // CODEPAGE: without it a reader takes the labels' bytes as ASCII.
        uint8_t codepage[2] = {};
        put16(codepage, GetACP());
        sheetRecord(out, 0x0042, codepage, 2);
        uint8_t dimensions[8] = {};
        put16(dimensions + 2, static_cast<uint32_t>(headings ? rows + 1 : rows));
        put16(dimensions + 6, static_cast<uint32_t>(n));
        sheetRecord(out, 0x0000, dimensions, 8);
        for (int32_t i = 0; i < n; ++i) {
            rfSaveAsDescribeColumn(r, i);
            long width = r->width;
            if (headings && static_cast<long>(strlen(r->heading)) > width)
                width = static_cast<long>(strlen(r->heading));
            if (width > 255)
                width = 255;
            // With headings the line of headings counts, so that the data begin at row 1.
            const int32_t p = static_cast<int32_t>(out->current_column);
            out->current_column = (p + 1) % n;
            if (headings && out->current_column == 0)
                ++out->current_row;
            osSaveSlot& slot = out->slots[p];
            slot.type = static_cast<unsigned char>(r->kind);
            slot.width = width;
            out->width_total += width;
            uint8_t colwidth[4] = {static_cast<uint8_t>(p), static_cast<uint8_t>(p)};
            put16(colwidth + 2, static_cast<uint32_t>(width * 256));
            sheetRecord(out, 0x0024, colwidth, 4);
            if (headings)
                sheetLabel(out, 0, p, r->heading, true);
        }
        char text[100];
        for (int32_t row = 0; row < rows; ++row)
            for (int32_t i = 0; i < n; ++i) {
                rfSaveAsFetchItem(r, row, i);
                const int32_t sheet_row = static_cast<int32_t>(out->current_row);
                const int32_t p = static_cast<int32_t>(out->current_column);
                out.advance();
                if (!r->value)
                    continue;
                switch (out->slots[p].type) {
                case RF_SAVEAS_TEXT:
                    sheetLabel(out, sheet_row, p, static_cast<const char*>(r->value), false);
                    break;
                case RF_SAVEAS_NUMBER:
                    sheetNumber(out, sheet_row, p, r->number);
                    break;
                case RF_SAVEAS_DECIMAL: {
                    double d = 0;
                    ConvDecToDouble(&d, &r->decimal);
                    sheetNumber(out, sheet_row, p, d);
                    break;
                }
                case RF_SAVEAS_DATETIME:
                case RF_SAVEAS_DATE:
                case RF_SAVEAS_TIME:
                    dateText(out, out->slots[p].type, &r->time, text, sizeof text);
                    sheetLabel(out, sheet_row, p, text, false);
                    break;
                default:
                    throw ColumnFailure{};
                }
            }
        sheetRecord(out, 0x000A, nullptr, 0);
        out.close();
        return rows;
    });
}
