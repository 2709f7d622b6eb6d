// The recording graph engine: each row of the grid's graph table logs its call to the recorder
// that is installed (see graph_recorder.h).
#include "tests/support/graph_recorder.h"

#include <stdio.h>

namespace qwt {

// Turns the calls that the grid makes on its graph engine into lines of text that a test can
// compare. The constructor fills a table with functions that take no recorder argument, so they
// reach the recorder through this shared pointer, which has to be set before the table goes in.
// Creation hands out numbers as handles, and later calls print them back. Series and item numbers
// come from counters on the same recorder. The two show calls also paint the graph's rectangle,
// and the destructor puts the earlier table back before it clears the pointer.
GraphRecorder* GraphRecorder::current = nullptr;

namespace {

std::string hex(const void* p)
{
    char b[24];
    snprintf(b, sizeof b, "0x%lx", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p)));
    return b;
}

// Seventeen significant digits identify a double exactly, and %g drops trailing zeros: 5.0 reads
// "5", 0.1 reads "0.10000000000000001".
std::string num(double v)
{
    char b[40];
    snprintf(b, sizeof b, "%.17g", v);
    return b;
}

// Lines that arrive while no recorder is installed are dropped, so the engine functions can call
// this without a check.
void record(const std::string& line)
{
    if (GraphRecorder::current)
        GraphRecorder::current->log(line);
}

// The year counts from 1900 and the month from 0, so year 124, month 0, day 31 prints as
// 2024-01-31. The pointer must not be null.
std::string pt(const PSH_TIME* t)
{
    char b[48];
    snprintf(b, sizeof b, "%d-%02d-%02d %02d:%02d:%02d", t->year + 1900, t->month + 1, t->day, t->hour, t->minute,
             t->second);
    return b;
}

void fill(long x, long y, long width, long height, HDC dc)
{
    // A RECT holds edges, not a size. FillRect leaves out the right and bottom edges, so exactly
    // width by height pixels are painted.
    RECT r{x, y, x + width, y + height};
    HBRUSH brush = CreateSolidBrush(GraphRecorder::kGraphInk);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

} // namespace

// The type decides how data is read: 4 as a double, 6 as a text, 13 and 14 as a PSH_TIME of which
// only the time or the date is printed. Only a text may have null data; the other three are read
// even when the null bit is set.
std::string DescribeValueNode(const RF_GRAPH_VALUE_NODE& n)
{
    std::string s;
    char b[64];
    switch (n.type) {
    case 4:
        s = "n:" + num(*static_cast<const double*>(n.data));
        break;
    case 6:
        s = std::string("t:") + (n.data ? static_cast<const char*>(n.data) : "");
        break;
    case 13: {
        auto* t = static_cast<const PSH_TIME*>(n.data);
        snprintf(b, sizeof b, "h:%02d:%02d:%02d", t->hour, t->minute, t->second);
        s = b;
        break;
    }
    case 14: {
        auto* t = static_cast<const PSH_TIME*>(n.data);
        snprintf(b, sizeof b, "d:%d-%02d-%02d", t->year + 1900, t->month + 1, t->day);
        s = b;
        break;
    }
    default:
        snprintf(b, sizeof b, "?%u", n.type);
        s = b;
    }
    // The low byte is masked off so that the null bit does not disturb this check: 0x0D01 adds
    // only " null", while 0x0001 adds both marks.
    if ((n.flags & 0xFF00u) != 0x0D00u)
        s += " badflags";
    if (n.flags & 1u)
        s += " null";
    return s;
}

GraphRecorder::GraphRecorder()
{
    current = this;
    RF_GRAPH_ENGINE e{};
    e.create_graph = [](void*, qwstg_context*, HWND, long height, long width) -> void* {
        GraphRecorder* r = current;
        // A refused creation is logged too but uses up no handle, so the next success gets the
        // number it would have had anyway.
        if (!r || r->failing()) {
            record("CreateGraph " + std::to_string(height) + " " + std::to_string(width) + " failed");
            return nullptr;
        }
        // The handle is never dereferenced here. Successive graphs get 0x1000, 0x1010, 0x1020.
        void* handle = reinterpret_cast<void*>(r->next_handle);
        r->next_handle += 0x10;
        record("CreateGraph " + std::to_string(height) + " " + std::to_string(width) + " -> " + hex(handle));
        return handle;
    };
    e.destroy_graph = [](void* g) { record("DestroyGraph " + hex(g)); };
    e.show_graph = [](void* g, HDC dc, long x, long y, long w, long h) -> long {
        record("ShowGraph " + hex(g) + " " + hex(dc) + " " + std::to_string(x) + " " + std::to_string(y) + " " +
            std::to_string(w) + " " + std::to_string(h));
        fill(x, y, w, h, dc);
        return 0;
    };
    e.show_graph_direct = [](void* g, HDC measure, HDC dc, long x, long y, long w, long h) -> long {
        record("ShowGraphDirect " + hex(g) + " " + hex(measure) + " " + hex(dc) + " " + std::to_string(x) + " " +
            std::to_string(y) + " " + std::to_string(w) + " " + std::to_string(h));
        fill(x, y, w, h, dc);
        return 0;
    };
// The setter lists expand these once per row into an assignment, and #name makes the listed name
// the start of the logged line.
#define QW_REC_VALUE(X, row, name) \
    e.row = [](void* g, long v) { record(#name " " + hex(g) + " " + std::to_string(v)); };
#define QW_REC_AXIS(X, row, name) \
    e.row = [](void* g, long axis, long v) { record(#name " " + hex(g) + " " + std::to_string(axis) + " " + std::to_string(v)); };
    RF_GRAPH_VALUE_SETTERS(_, QW_REC_VALUE)
    RF_GRAPH_AXIS_SETTERS(_, QW_REC_AXIS)
#undef QW_REC_VALUE
#undef QW_REC_AXIS
    e.set_title = [](void* g, const char* t) { record("SetTitle " + hex(g) + " " + (t ? t : "(null)")); };
    // The record is copied, so a test can look at it after the call. Elements outside 1 to 9 are
    // logged but not stored, as they have no place in the array.
    e.set_display_attributes = [](void* g, long element, BGR_DISPATTR* r) {
        if (current && element >= 1 && element <= 9)
            current->dispattr[element] = *r;
        record("SetDisplayAttributes " + hex(g) + " " + std::to_string(element));
    };
    e.set_font_height = [](void* g, long element, long height) {
        record("SetFontHeight " + hex(g) + " " + std::to_string(element) + " " + std::to_string(height));
    };
    e.create_series = [](void* g, const char* name, long flags) -> long {
        record("CreateSeries " + hex(g) + " '" + (name ? name : "(null)") + "' " + std::to_string(flags));
        return current ? current->next_series++ : 0;
    };
    // Nodes follow the numbers in brackets: a text A and a number 5 in series 0 read
    // "InsertItemObData 0x1000 0 0 [t:A] [n:5]".
    e.insert_item = [](void* g, long series, long flags, RF_GRAPH_VALUE_NODE* nodes, long count) -> long {
        std::string line = "InsertItemObData " + hex(g) + " " + std::to_string(series) + " " + std::to_string(flags);
        for (long i = 0; i < count; ++i)
            line += " [" + DescribeValueNode(nodes[i]) + "]";
        record(line);
        return current ? current->next_item++ : 0;
    };
    e.set_item_null = [](void* g, long series, long item) {
        record("SetItemNull " + hex(g) + " " + std::to_string(series) + " " + std::to_string(item));
    };
    e.axis_label = [](void* g, long axis, const char* t) {
        record("SetAxisLabel " + hex(g) + " " + std::to_string(axis) + " " + (t ? t : "(null)"));
    };
    e.axis_round_to = [](void* g, long axis, double v) {
        record("SetAxisRoundTo " + hex(g) + " " + std::to_string(axis) + " " + num(v));
    };
    e.axis_min_max_val = [](void* g, long axis, double* mn, double* mx) {
        record("SetAxisMinMaxVal " + hex(g) + " " + std::to_string(axis) + " " + num(*mn) + " " + num(*mx));
    };
    e.axis_max_val = [](void* g, long axis, double* v) {
        record("SetAxisMaxVal " + hex(g) + " " + std::to_string(axis) + " " + num(*v));
    };
    e.axis_min_val = [](void* g, long axis, double* v) {
        record("SetAxisMinVal " + hex(g) + " " + std::to_string(axis) + " " + num(*v));
    };
    e.axis_min_max_datetime = [](void* g, long axis, PSH_TIME* mn, PSH_TIME* mx) {
        record("SetAxisMinMaxValDateTime " + hex(g) + " " + std::to_string(axis) + " " + pt(mn) + " " + pt(mx));
    };
    e.axis_max_datetime = [](void* g, long axis, PSH_TIME* v) {
        record("SetAxisMaxValDateTime " + hex(g) + " " + std::to_string(axis) + " " + pt(v));
    };
    e.axis_min_datetime = [](void* g, long axis, PSH_TIME* v) {
        record("SetAxisMinValDateTime " + hex(g) + " " + std::to_string(axis) + " " + pt(v));
    };
    saved_ = rfGraphExchangeEngine(e);
}

GraphRecorder::~GraphRecorder()
{
    rfGraphExchangeEngine(saved_);
    current = nullptr;
}

std::vector<std::string> GraphRecorder::starting(const std::string& prefix) const
{
    std::vector<std::string> out;
    // A longer name can share the prefix: "SetAxisMinMaxVal" also finds SetAxisMinMaxValDateTime
    // unless a space ends it. An empty prefix returns every call.
    for (const std::string& c : calls_)
        if (c.compare(0, prefix.size(), prefix) == 0)
            out.push_back(c);
    return out;
}

}  // namespace qwt
