/* Graph data imported from a tab-separated or comma-separated text, a dBase file or an XML file,
 * a string or the clipboard: every record gives one data point from three fields (series name,
 * category, value) read from the request's first column on; a series met for the first time is
 * added; each field becomes a typed value of its axis's data type (detected while the graph holds
 * no data yet). Sources are read whole and checked as they are split into records: a file, record
 * or field that cannot be read is an error, never read past its end. */
#include "graph/graph_record.h"

#include <cstring>
#include <string>
#include <vector>

#include "grid/data/data.h"
#include "values/values.h"

namespace qw::graph {
namespace {

using Record = std::vector<std::string>;
using Records = std::vector<Record>;

/* Answers of the import besides the count. */
constexpr long kErrConversion = -2;  /* a field that is no value of its axis's type, or a type refused */
constexpr long kErrFormat = -3;      /* a format that is not recognised */
constexpr long kErrSeries = -4;      /* no series, or a point refused */
constexpr long kErrSource = -5;      /* the source cannot be read (no file, no clipboard text, a damaged file) */
constexpr long kErrExtension = -8;   /* a file extension other than .txt, .csv, .dbf, .xml */
constexpr char kEndOfFile = 0x1A;
constexpr size_t kNameBytes = 256;  /* a series name longer than 255 characters is cut */

bool readFile(const char* name, std::string* out)
{
    HANDLE file = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    bool ok = true;
    char buffer[4096];
    DWORD got = 0;
    while ((ok = ReadFile(file, buffer, sizeof buffer, &got, nullptr) != 0) && got)
        out->append(buffer, got);
    CloseHandle(file);
    return ok;
}

bool readClipboard(std::string* out)
{
    if (!shOpenClipboard(nullptr))
        return false;
    bool ok = false;
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
        if (const char* text = static_cast<const char*>(GlobalLock(data))) {
            out->assign(text, strnlen(text, GlobalSize(data)));
            ok = true;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return ok;
}

/* Lines of fields split at the separator; with quoting (CSV) a field in double quotes may hold the
 * separator, line ends and doubled quotes. Empty lines hold no record. */
Records delimited(const std::string& text, char separator, bool quoting)
{
    Records rows;
    Record row;
    std::string field;
    bool quoted = false, any = false;
    auto endField = [&] {
        row.push_back(field);
        field.clear();
        any = true;
    };
    auto endRow = [&] {
        if (any || !field.empty())
            endField();
        if (!row.empty() && !(row.size() == 1 && row[0].empty()))
            rows.push_back(row);
        row.clear();
        any = false;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (quoting && c == '"' && field.empty()) {
            quoted = true;
        } else if (c == separator) {
            endField();
        } else if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            endRow();
        } else {
            field += c;
        }
    }
    if (any || !field.empty())
        endRow();
    return rows;
}

uint32_t le32(const std::string& b, size_t at)
{
    return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8 | static_cast<uint8_t>(b[at + 2]) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}
uint16_t le16(const std::string& b, size_t at)
{
    return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}

std::string trimmed(const std::string& s)
{
    const size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos)
        return {};
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

/* A dBase II or III table: every record not marked deleted, its fields trimmed; a date field
 * (yyyymmdd) as yyyy-mm-dd. False for a file that does not hold what its header says. */
bool dbase(const std::string& b, Records* rows)
{
    constexpr size_t kHeader = 32, kDescriptor = 32;
    if (b.size() < kHeader)
        return false;
    const uint32_t count = le32(b, 4);
    const size_t header_size = le16(b, 8), record_size = le16(b, 10);
    if (header_size < kHeader + 1 || header_size > b.size() || record_size < 1)
        return false;
    struct Field {
        char type;
        size_t length;
    };
    std::vector<Field> fields;
    size_t width = 1;  // the deletion flag
    for (size_t at = kHeader; at + kDescriptor <= header_size && b[at] != 0x0D; at += kDescriptor) {
        const Field f = {b[at + 11], static_cast<uint8_t>(b[at + 16])};
        fields.push_back(f);
        width += f.length;
    }
    if (fields.empty() || width > record_size)
        return false;
    for (uint32_t r = 0; r < count; ++r) {
        const size_t at = header_size + static_cast<size_t>(r) * record_size;
        if (at + record_size > b.size())
            return false;
        if (b[at] == '*')
            continue;
        Record row;
        size_t pos = at + 1;
        for (const Field& f : fields) {
            std::string value = trimmed(b.substr(pos, f.length));
            if ((f.type == 'D' || f.type == 'd') && value.size() == 8)
                value = value.substr(0, 4) + "-" + value.substr(4, 2) + "-" + value.substr(6, 2);
            row.push_back(value);
            pos += f.length;
        }
        rows->push_back(row);
    }
    return true;
}

std::string decodeEntities(const std::string& s)
{
    static const struct {
        const char* name;
        char c;
    } kEntities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string out;
    for (size_t i = 0; i < s.size();) {
        bool done = false;
        if (s[i] == '&')
            for (const auto& e : kEntities)
                if (s.compare(i, std::strlen(e.name), e.name) == 0) {
                    out += e.c;
                    i += std::strlen(e.name);
                    done = true;
                    break;
                }
        if (!done)
            out += s[i++];
    }
    return out;
}

/* An XML document whose root holds one element per record and each record one element per field:
 * the fields' texts in order. False for a document whose tags do not close. */
bool xml(const std::string& text, Records* rows)
{
    int depth = 0;
    Record row;
    std::string content;
    for (size_t i = 0; i < text.size();) {
        if (text[i] != '<') {
            content += text[i++];
            continue;
        }
        const size_t close = text.find('>', i);
        if (close == std::string::npos)
            return false;
        const std::string tag = text.substr(i + 1, close - i - 1);
        i = close + 1;
        if (tag.empty() || tag[0] == '?' || tag[0] == '!')
            continue;  // the declaration, comments and the document type
        if (tag[0] == '/') {
            if (depth == 3)
                row.push_back(decodeEntities(trimmed(content)));
            if (depth == 2) {
                rows->push_back(row);
                row.clear();
            }
            if (--depth < 0)
                return false;
        } else if (tag.back() == '/') {
            if (depth == 2)
                row.push_back({});  // an empty field
            if (depth == 1)
                rows->push_back({});
        } else {
            ++depth;
        }
        content.clear();
    }
    return depth == 0;
}

/* The format bits of a request, and a file's taken from its extension (0 for another). */
uint16_t formatOf(uint16_t kind)
{
    for (uint16_t f : {RF_IMPORT_TEXT, RF_IMPORT_XML, RF_IMPORT_DBASE, RF_IMPORT_CSV})
        if (kind & f)
            return f;
    return kind;
}
uint16_t kindOfExtension(const char* name)
{
    const char* dot = name ? std::strrchr(name, '.') : nullptr;
    if (!dot)
        return 0;
    static const struct {
        const char* extension;
        uint16_t kind;
    } kExtensions[] = {{".txt", RF_IMPORT_FILE | RF_IMPORT_TEXT},
                       {".dbf", RF_IMPORT_FILE | RF_IMPORT_DBASE},
                       {".xml", RF_IMPORT_FILE | RF_IMPORT_XML},
                       {".csv", RF_IMPORT_FILE | RF_IMPORT_CSV}};
    for (const auto& e : kExtensions)
        if (lstrcmpiA(dot, e.extension) == 0)
            return e.kind;
    return 0;
}

/* The records of a request's source: 0, or an error. */
long readRecords(RF_IMPORT_REQUEST* request, Records* rows)
{
    uint16_t kind = request->kind;
    if ((kind & 0xFF) == RF_IMPORT_FILE_UNTYPED) {
        kind = kindOfExtension(request->source);
        if (!kind)
            return kErrExtension;
    }
    const uint16_t format = formatOf(kind);
    std::string text;
    const uint16_t source = kind & 0xFF;
    bool read = false;
    if (source & RF_IMPORT_CLIPBOARD)
        read = readClipboard(&text);
    else if (source & RF_IMPORT_STRING)
        read = request->source != nullptr && (text = request->source, true);
    else if (source & RF_IMPORT_FILE)
        read = request->source && readFile(request->source, &text);
    switch (format) {
    case 1: case 2: case 8: case RF_IMPORT_TEXT: case RF_IMPORT_CSV:
        if (!read)
            return kErrSource;
        *rows = delimited(text, format == RF_IMPORT_CSV ? ',' : '\t', format == RF_IMPORT_CSV);
        return 0;
    case RF_IMPORT_DBASE:
        return read && dbase(text, rows) ? 0L : kErrSource;
    case RF_IMPORT_XML:
        return read && xml(text, rows) ? 0L : kErrSource;
    default:
        return kErrFormat;
    }
}

/* The value node of a value, pointing into it. */
BGR_VALUE_NODE nodeOf(Value& v)
{
    switch (v.type) {
    case kTypeNumber: return {&v.number, 0, 4};
    case kTypeDateTime: {
        const long kind = dateTimeKind(v.time);
        return {&v.time, 0, static_cast<uint16_t>(kind == 4 ? 12 : kind == 5 ? 13 : 14)};
    }
    default: return {const_cast<char*>(v.text.c_str()), 0, 6};
    }
}

bool holdsData(const Graph* g)
{
    for (const Series& s : g->series)
        if (!s.items.empty())
            return true;
    return false;
}

class WaitCursor {
public:
    WaitCursor() : previous_(SetCursor(LoadCursorA(nullptr, IDC_WAIT))) { ShowCursor(TRUE); }
    ~WaitCursor()
    {
        ShowCursor(FALSE);
        SetCursor(previous_);
    }

private:
    HCURSOR previous_;
};

}  // namespace

long valueFromText(const char* text, long wanted, Value* out)
{
    *out = Value{};
    if (!text)
        text = "";
    if (wanted == 0 || (wanted >= 3 && wanted <= 5)) {
        // a time only with a colon in it, then a date, then both
        static const int kModes[] = {SHDT_MODE_TIME, SHDT_MODE_DATE, SHDT_MODE_DATETIME};
        for (int mode : kModes) {
            if (mode == SHDT_MODE_TIME && !std::strchr(text, ':'))
                continue;
            PSH_TIME t{};
            if (shdtParse(&t, text, mode) == 0) {
                out->type = kTypeDateTime;
                out->time = t;
                out->has_date = t.year != PSH_TIME_NO_DATE;
                out->has_time = t.hour != PSH_TIME_NO_TIME;
                return 0;
            }
        }
        if (wanted != 0)
            return -1;
    }
    if (wanted == 0 || wanted == 2) {
        out->type = kTypeNumber;
        if (valueParse(out, text) == 0)
            return 0;
        if (wanted != 0)
            return -1;
    }
    *out = Value{};
    out->text = text;
    return 0;
}

namespace {

long importData(Graph* g, RF_IMPORT_REQUEST* request)
{
    WaitCursor wait;
    // exactly three columns, from the first asked for
    request->first_target_column = 1;
    request->last_column = static_cast<int16_t>(request->first_column <= 1 ? 3 : request->first_column + 2);
    Records rows;
    if (long r = readRecords(request, &rows))
        return r;
    const long first_row = request->first_row > 0 ? request->first_row : 1;
    const long skip = request->first_column > 1 ? request->first_column - 1 : 0;
    long count = 0, result = 0;
    for (size_t r = static_cast<size_t>(first_row - 1); r < rows.size(); ++r) {
        if (request->last_row > 0 && static_cast<long>(r) + 1 > request->last_row)
            break;
        const Record& row = rows[r];
        auto field = [&](size_t k) -> std::string {
            const size_t at = static_cast<size_t>(skip) + k;
            return at < row.size() ? row[at] : std::string();
        };
        std::string name = field(0);
        if (!name.empty() && name[0] == kEndOfFile)
            break;
        if (name.size() >= kNameBytes)
            name.resize(kNameBytes - 1);
        long series = BGR_GetSeriesByName(g, name.c_str());
        if (series < 1)
            series = BGR_CreateSeries(g, name.c_str(), 0);
        if (series < 1) {
            result = kErrSeries;
            break;
        }
        const bool detect = !holdsData(g);
        Value values[2];
        const std::string category = field(1), value = field(2);
        if (valueFromText(category.c_str(), detect ? 0 : g->settings[kSetCategoryType], &values[0]) != 0 ||
            valueFromText(value.c_str(), detect ? 0 : g->settings[kSetValueType], &values[1]) != 0 ||
            !adoptDataType(g, 1, values[0].type) || !adoptDataType(g, 2, values[1].type)) {
            result = kErrConversion;
            break;
        }
        BGR_VALUE_NODE nodes[2] = {nodeOf(values[0]), nodeOf(values[1])};
        if (BGR_InsertItemObData(g, series, 0, nodes, 2) < 0) {
            result = kErrSeries;
            break;
        }
        ++count;
    }
    if (count > 0)
        g->needs_redraw = true;
    return result ? result : count;
}

}  // namespace
}  // namespace qw::graph

using namespace qw::graph;

extern "C" long QWAPI BGR_Import(void* graph, RF_IMPORT_REQUEST* request)
{
    Graph* g = asGraph(graph);
    if (!g || !request)
        return -1;
    return importData(g, request);
}
