/* The display formats of values, shared copy-on-write from a text element to the values made for
 * it, compiled for a value's type; the display text of a value; and values bound to grid items,
 * stored into, loaded from and made from them. Relies on the format masks of the values layer and
 * on the grid's item entries (grid/data). */
#include <cstring>

#include "graph/graph_record.h"
#include "graph/text_output.h"
#include "grid/data/data.h"
#include "values/formats.h"

namespace qw::graph {
namespace {

constexpr size_t kMaskSize = 512;
constexpr size_t kItemText = 1024;
constexpr char kTimeFormat[] = "[TIME]";
constexpr char kGeneralFormat[] = "[General]";

/* The mask of a text for a data type into out: true when it compiles. */
bool compile(const std::string& text, long type, std::vector<unsigned char>* out)
{
    out->assign(kMaskSize, 0);
    const int size = static_cast<int>(kMaskSize);
    const int r = type == kTypeNumber     ? shformatCmplNumericMask(out->data(), text.c_str(), size)
                  : type >= kTypeDateTime ? shformatCmplDateTimeMask(out->data(), text.c_str(), size)
                                          : shformatCmplStringMask(out->data(), text.c_str(), size);
    if (r != SHFORMAT_OK) {
        out->clear();
        return false;
    }
    return true;
}

/* A date-time record with its missing parts filled: 1900-01-01, midnight. */
PSH_TIME fullRecord(const Value& v)
{
    PSH_TIME t = v.time;
    if (!v.has_date) {
        t.year = 0;
        t.month = 0;
        t.day = 1;
    }
    if (!v.has_time) {
        t.hour = t.minute = t.second = 0;
        t.usec = 0;
    }
    return t;
}

}  // namespace

long valueFormatType(const Value& v)
{
    if (v.type != kTypeDateTime)
        return v.type;
    return v.has_date && !v.has_time ? 4 : !v.has_date && v.has_time ? 5 : 3;
}

long formatSet(FormatRecord* record, const std::string& text, long type)
{
    record->text = text;
    record->type = type;
    if (text.empty()) {
        record->mask.clear();
        return 0;
    }
    return compile(text, type, &record->mask) ? 0 : -1;
}

FormatRecord* valueFormatRecord(Value* v)
{
    if (!v->owns_format || !v->format || v->format.use_count() > 1) {
        v->format = v->format ? std::make_shared<FormatRecord>(*v->format) : std::make_shared<FormatRecord>();
        v->owns_format = true;
    }
    return v->format.get();
}

void valueShareFormat(Value* v, std::shared_ptr<FormatRecord> record)
{
    v->format = std::move(record);
    v->owns_format = false;
}

void dateTimeSetKind(Value* v)
{
    if (v->type != kTypeDateTime)
        return;
    v->has_date = v->time.year != PSH_TIME_NO_DATE;
    v->has_time = v->time.hour != PSH_TIME_NO_TIME;
    const long kind = valueFormatType(*v);
    const char* text = v->format ? v->format->text.c_str() : "";
    const char* wanted = formatForKind(text, kind);
    if (wanted != text)
        formatSet(valueFormatRecord(v), wanted, kind);
}

std::string valueDisplay(Value* v)
{
    if (v->live && v->grid)
        valueLoadFromItem(v, v->grid, v->row, v->column);
    const FormatRecord* record = v->format.get();
    if (!record || record->text.empty())
        return labelText(*v);
    const long type = valueFormatType(*v);
    /* a shared record compiled for another type is compiled again for this value, not changed */
    std::vector<unsigned char> local;
    const std::vector<unsigned char>* mask = &record->mask;
    if (record->type != type) {
        compile(record->text, type, &local);
        mask = &local;
    }
    if (mask->empty())
        return labelText(*v);
    return valueFormat(*v, mask->data());
}

long valueStoreToItem(const Value& v, HWND grid, long row, short column)
{
    switch (v.type) {
    case kTypeNumber:
        return rfSetItemDouble(grid, row, column, &v.number);
    case kTypeDateTime: {
        const PSH_TIME t = fullRecord(v);
        return rfSetItemDateTime(grid, row, column, &t);
    }
    default:
        return rfSetItemString(grid, row, column, v.text.c_str());
    }
}

long valueLoadFromItem(Value* v, HWND grid, long row, short column)
{
    switch (v->type) {
    case kTypeNumber:
        return rfGetItemDouble(grid, row, column, &v->number, 0, 0);
    case kTypeDateTime: {
        PSH_TIME t{};
        const long r = rfGetItemDateTime(grid, row, column, &t, 0, 0);
        if (r == 0) {
            v->time = t;
            dateTimeSetKind(v);
        }
        return r;
    }
    default: {
        char text[kItemText] = {};
        const long r = rfGetItemString(grid, row, column, text, sizeof text - 1, 0, 0);
        v->text = text;
        return r;
    }
    }
}

long valueFromItem(HWND grid, long row, short column, std::shared_ptr<FormatRecord> format, Value* out)
{
    if (!grid || !IsWindow(grid))
        return -2;
    if (!out)
        return -3;
    Value v;
    switch (rfGetColumnType(grid, column)) {
    case RF_COLTYPE_CHAR:
        v.type = kTypeString;
        break;
    case RF_COLTYPE_NUMBER:
    case RF_COLTYPE_DECIMAL:
    case RF_COLTYPE_REAL:
    case RF_COLTYPE_LONG:
    case RF_COLTYPE_ULONG:
        v.type = kTypeNumber;
        break;
    case RF_COLTYPE_DATETIME:
    case RF_COLTYPE_DATE:
    case RF_COLTYPE_TIME:
    case RF_COLTYPE_TIMESTAMP:
        v.type = kTypeDateTime;
        break;
    default:
        return -4;
    }
    valueShareFormat(&v, std::move(format));
    if (const long r = valueLoadFromItem(&v, grid, row, column); r != 0)
        return r;
    *out = std::move(v);
    return 0;
}

void valueBind(Value* v, HWND grid, long row, short column, bool live)
{
    v->grid = grid;
    v->row = row;
    v->column = column;
    v->live = live;
}

}  // namespace qw::graph
