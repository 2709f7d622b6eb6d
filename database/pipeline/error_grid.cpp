// The error grid of refused rows. The grid engine's window is not reachable yet, so the pipeline
// keeps the rows itself (the message and each value as text) behind a plain window that stands
// for the grid's: the transfer checks that window as it would the grid's (closing it stops a
// run with -11), and Repair reads the rows the caller changed.
#include <stdio.h>
#include <string.h>

#include "database/pipeline/internal.h"

namespace qw::pipeline {

namespace {

constexpr uint32_t kGridStyleBits = 0x800003;
constexpr int32_t kGridControlId = 8502;
constexpr double kLargeNumber = 2147483647.0;

/* The message as one line: tabs, carriage returns and line feeds become blanks. */
std::string one_line(const char* text)
{
    std::string out = text ? text : "";
    for (char& c : out)
        if (c == '\t' || c == '\r' || c == '\n')
            c = ' ';
    return out;
}

/* A value as the error grid shows it. */
std::string value_text(const Cell& v, char separator)
{
    if (v.null)
        return std::string();
    char text[128] = {};
    char mask[128] = {};
    switch (v.bind_type) {
    case 1: case 18: return static_cast<const char*>(v.data);
    case 3: case 21: {
        const double d = v.bind_type == 3 ? *static_cast<const double*>(v.data) : *static_cast<const float*>(v.data);
        const bool large = d > kLargeNumber || d < -kLargeNumber;
        shformatCmplNumericMask(mask, large ? "0.0##############e+##0" : "[GENERAL]", sizeof mask);
        shformatDouble(text, sizeof text, mask, d, 0);
        return text;
    }
    case 4: {
        ConvDecimalToAscii(text, static_cast<const PSH_DEC*>(v.data));
        if (separator != 0)
            if (char* point = strchr(text, '.'))
                *point = separator;
        return text;
    }
    case 20: snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(*static_cast<const uint32_t*>(v.data))); return text;
    case 22: snprintf(text, sizeof text, "%ld", static_cast<long>(*static_cast<const int32_t*>(v.data))); return text;
    case 7: case 8: case 9: {
        const char* format = v.bind_type == 7 ? "[SHORTDATE]" : v.bind_type == 8 ? "[TIME]" : "[SHORTDATE] [TIME]";
        shformatCmplDateTimeMask(mask, format, sizeof mask);
        shformatDateTime(text, sizeof text, mask, static_cast<const PSH_TIME*>(v.data), 0);
        return text;
    }
    default: return std::string();
    }
}

/* The error grid's record and its stand-in window, made with the first refused row. */
DPerrorGrid* create_grid(DPinfo* r)
{
    DPstatus* st = r->status_record;
    auto* g = static_cast<DPerrorGrid*>(alloc_zero(r, sizeof(DPerrorGrid)));
    if (g == nullptr)
        return nullptr;
    g->session = st->session;
    g->script_session = r->session;
    g->storage = r->storage;
    g->pool = r->pool;
    g->instance = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(r->instance));
    g->parent = r->error_parent;
    g->style = r->error_window_style | kGridStyleBits;
    g->control_id = r->error_object_kind == 2 ? 0 : kGridControlId;
    auto* rows = new ErrorGridRows();
    rows->headings.push_back(message(DP_MSG_ERROR_MESSAGE));
    const DPtable& d = *r->destination_table;
    for (int i = 0; i < d.column_count; ++i)
        rows->headings.push_back(d.columns[i].name ? d.columns[i].name : "");
    g->rows = rows;
    const bool child = g->parent != nullptr && IsWindow(g->parent);
    g->window = CreateWindowExA(0, "STATIC", "", child ? WS_CHILD : WS_POPUP, 0, 0, 0, 0, child ? g->parent : nullptr,
                                child ? reinterpret_cast<HMENU>(static_cast<uintptr_t>(g->control_id)) : nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    st->error_grid = g;
    st->error_window = g->window;
    r->error_rows_shown = 1;
    return g;
}

}  // namespace

void add_error_row(Transfer& x, long row)
{
    DPinfo* r = x.r;
    DPstatus* st = r->status_record;
    DPerrorGrid* g = st->error_grid;
    // A run that refuses rows makes a new grid; Repair adds to the one it repairs.
    if (g != nullptr && !x.repair && x.error_count == 1) {
        close_error_grid(r);
        g = nullptr;
    }
    if (g == nullptr)
        g = create_grid(r);
    if (g == nullptr)
        return;
    auto* rows = static_cast<ErrorGridRows*>(g->rows);
    ErrorRow out;
    out.values.push_back(one_line(r->destination->message));
    out.nulls.push_back(false);
    const DPtable& d = *r->destination_table;
    PSH_TIME now{};
    for (int i = 0; i < d.column_count; ++i) {
        const Cell v = destination_cell(x.values, d, i, row, now);
        out.values.push_back(value_text(v, x.decimal_separator));
        out.nulls.push_back(v.null);
    }
    rows->rows.push_back(std::move(out));
}

bool error_window_alive(const DPinfo* r)
{
    const DPstatus* st = r->status_record;
    return st->error_window != nullptr && IsWindow(st->error_window);
}

void close_error_grid(DPinfo* r)
{
    DPstatus* st = r->status_record;
    if (st == nullptr || st->error_grid == nullptr)
        return;
    DPerrorGrid* g = st->error_grid;
    if (g->window != nullptr && IsWindow(g->window))
        DestroyWindow(g->window);
    delete static_cast<ErrorGridRows*>(g->rows);
    qwstg_fee(r->storage, g);
    st->error_grid = nullptr;
    st->error_window = nullptr;
    r->error_rows_shown = 0;
}

ErrorGridRows* error_grid_rows(DPinfo* r)
{
    if (r == nullptr || r->status_record == nullptr || r->status_record->error_grid == nullptr)
        return nullptr;
    return static_cast<ErrorGridRows*>(r->status_record->error_grid->rows);
}

}  // namespace qw::pipeline
