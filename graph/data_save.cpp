/* A graph's data written through the runtime's save-as writers: a table of three columns (series,
 * category, value; named after the axis labels) with one row per data point that has a value; the
 * file, its type and the headers asked for with the graph data file prompt when no file is named
 * (the clipboard needs none). And the graph's picture copied to the clipboard as a bitmap of its
 * size. */
#include "graph/graph_record.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "database/saveas/saveas.h"
#include "graph/dialogs/dialogs.h"

namespace qw::graph {
namespace {

constexpr long kCancelled = 1;
constexpr long kValueWidth = 255;
constexpr UINT kPromptTitle = 1500;   /* "Save Graph Data As" */
constexpr UINT kPromptFilters = 1501; /* the writers' file types */

/* The writer's column type of an axis: numbers, date-times by the kind of the first value, texts. */
int columnType(long axis_type, const Value* first)
{
    if (axis_type == kTypeNumber)
        return QW_SAVE_NUMBER;
    if (axis_type != kTypeDateTime)
        return QW_SAVE_CHAR;
    const long kind = first ? dateTimeKind(first->time) : 3;
    return kind == 4 ? QW_SAVE_DATE : kind == 5 ? QW_SAVE_TIME : QW_SAVE_DATETIME;
}

/* One cell of a value in its column's type: the writer's answer. */
int writeCell(FileType* writer, osSaveContext* record, int type, const Value& v)
{
    if (type == QW_SAVE_NUMBER) {
        double d = 0.0;
        return writer->ops->cell(writer, record, valueNumber(v, &d) ? &d : nullptr);
    }
    if (type != QW_SAVE_CHAR)
        return writer->ops->cell(writer, record, v.type == kTypeDateTime ? &v.time : nullptr);
    const std::string text = valueFormat(v, nullptr);
    return writer->ops->cell(writer, record, text.c_str());
}

/* Asks for the file with the graph data file prompt, starting with the headers box as the heading
 * option says: 0 with the name, the writer code and the heading chosen (the prompt's filters are
 * listed in the order of the writers' codes, so the chosen filter is the code); 1 when the user
 * cancelled; -1 when the prompt could not be shown. */
long askFile(const Graph* g, std::string* name, long* code, long* heading)
{
    BGR_DATAFILE_REQUEST request{};
    request.storage = g->storage;
    request.pool = g->pool;
    request.headers = *heading < 0 ? 1 : 0;
    const long answer = promptDataFile(g->window, &request, kPromptTitle, kPromptFilters);
    if (answer == -1)
        return kCancelled;
    if (answer != 0)
        return -1;
    *name = request.file_name;
    *code = request.file_type;
    *heading = request.headers ? -1 : 0;
    return 0;
}

long saveData(Graph* g, const char* file, long type, long heading)
{
    std::string name = file ? file : "";
    long code = static_cast<int16_t>(type & 0x7FFF);
    if (code != QW_SAVE_CLIPBOARD && name.empty()) {
        if (const long asked = askFile(g, &name, &code, &heading); asked != 0)
            return asked;
    }
    // the points that have a value, in series order
    struct Row {
        const Series* series;
        const Item* item;
    };
    std::vector<Row> rows;
    size_t name_width = 0;
    for (const Series& s : g->series) {
        name_width = std::max(name_width, s.name.size());
        for (const Item& it : s.items)
            if (!it.null)
                rows.push_back({&s, &it});
    }
    const int category_type = columnType(g->settings[kSetCategoryType], rows.empty() ? nullptr : &rows[0].item->x);
    const int value_type = columnType(g->settings[kSetValueType], rows.empty() ? nullptr : &rows[0].item->y);
    FileType* writer = CreateFileType(static_cast<unsigned int>(code));
    if (!writer)
        return -1;
    const unsigned long flags = heading < 0 ? QW_SAVE_FLAG_HEADER_ROW : 0;
    osSaveContext* record = writer->ops->begin(writer, g->storage, g->pool, name.empty() ? nullptr : name.c_str(),
                                               static_cast<int16_t>(rows.size()), 3, flags);
    if (!record) {
        QwHeap_free(writer);
        return -1;
    }
    int ok = writer->ops->header(writer, record, g->axes[0].label.c_str(), static_cast<long>(name_width) + 1,
                                 QW_SAVE_CHAR) >= 0 &&
             writer->ops->header(writer, record, g->axes[1].label.c_str(), kValueWidth, category_type) >= 0 &&
             writer->ops->header(writer, record, g->axes[2].label.c_str(), kValueWidth, value_type) >= 0;
    for (size_t r = 0; ok && r < rows.size(); ++r) {
        // each point keeps its own category (a scatter graph's x value)
        ok = writer->ops->cell(writer, record, rows[r].series->name.c_str()) >= 0 &&
             writeCell(writer, record, category_type, rows[r].item->x) >= 0 &&
             writeCell(writer, record, value_type, rows[r].item->y) >= 0;
    }
    const long result = writer->ops->end(writer, record);
    QwHeap_free(writer);
    return ok ? result : -1;
}

}  // namespace
}  // namespace qw::graph

using namespace qw::graph;

extern "C" {

long QWAPI BGR_SaveAs(void* graph, const char* file, long type, long heading)
{
    Graph* g = asGraph(graph);
    return g ? saveData(g, file, type, heading) : -1;
}

long QWAPI BGR_Clipboard(void* graph)
{
    Graph* g = asGraph(graph);
    if (!g || g->width <= 0 || g->height <= 0)
        return -1;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP picture = CreateCompatibleBitmap(screen, g->width, g->height);
    long result = -1;
    if (dc && picture) {
        HGDIOBJ old = SelectObject(dc, picture);
        const RECT all = {0, 0, g->width, g->height};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        BGR_ShowGraphDirect(graph, dc, dc, 0, 0, g->width, g->height);
        SelectObject(dc, old);
        if (shOpenClipboard(g->window)) {
            EmptyClipboard();
            if (SetClipboardData(CF_BITMAP, picture)) {
                picture = nullptr;  // the clipboard's now
                result = 0;
            }
            CloseClipboard();
        }
    }
    if (picture)
        DeleteObject(picture);
    if (dc)
        DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return result;
}

}  // extern "C"
