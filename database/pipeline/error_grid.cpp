// The error grid of refused rows: a grid window of the engine, generated from a description of
// the message column and the destination's columns, one row per refused row with the database's
// message and the row's values as text. The transfer checks its window (closing it stops a run
// with -11), and Repair reads back the rows the user changed.
#include <stdio.h>
#include <string.h>

#include <vector>

#include "database/pipeline/internal.h"

namespace qw::pipeline {

namespace {

constexpr uint32_t kGridStyleBits = 0x800003;
constexpr int32_t kGridControlId = 8502;
constexpr double kLargeNumber = 2147483647.0;
// The column description the engine generates from: the count at 4, 64-byte entries from 6 with
// the name at 0 (41 bytes), the type at 41, the length at 42 and the heading's address at 46.
constexpr size_t kDescHeader = 6;
constexpr size_t kDescEntry = 64;
constexpr uint8_t kCharType = 1;
constexpr int32_t kMessageLength = 256;
constexpr int32_t kOtherLength = 44;
// Grid messages: append a row, accept the pending edit, the row count and the modified count.
constexpr UINT kInsertRow = 0x520;
constexpr UINT kAcceptText = 0x53A;
constexpr UINT kRowCount = 0x528;
// Columns per Modify text for the destination's columns.
constexpr int kModifyBatch = 100;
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

/* The error grid's column description: the message column, then one character column per
 * destination column, as long as a character column's width and 44 for every other type. */
std::vector<uint8_t> describe_columns(DPinfo* r, const std::string& message_heading)
{
    const DPtable& d = *r->destination_table;
    const int count = d.column_count + 1;
    std::vector<uint8_t> desc(kDescHeader + kDescEntry * static_cast<size_t>(count));
    const int16_t count16 = static_cast<int16_t>(count);
    memcpy(&desc[4], &count16, sizeof count16);
    for (int k = 0; k < count; ++k) {
        uint8_t* entry = &desc[kDescHeader + kDescEntry * static_cast<size_t>(k)];
        snprintf(reinterpret_cast<char*>(entry), 41, "column_%d", k + 1);
        entry[41] = kCharType;
        int32_t length = kMessageLength;
        const char* heading = message_heading.c_str();
        if (k > 0) {
            const DPcolumn& c = d.columns[k - 1];
            const bool text = c.type == 1 || c.type == 2 || c.type == 14;
            length = text && c.width > 0 ? c.width : kOtherLength;
            heading = c.name ? c.name : "";
        }
        memcpy(entry + 42, &length, sizeof length);
        memcpy(entry + 46, &heading, sizeof heading);
    }
    return desc;
}

/* Runs modify statements on the grid; false when one was refused. */
bool modify(HWND window, const std::string& statements)
{
    char* error = g_hooks.rows().grid_modify(window, statements.c_str());
    if (error == nullptr)
        return true;
    g_hooks.rows().grid_text_free(window, error);
    return false;
}

bool have_grid_rows()
{
    const DP_HOOKS& h = g_hooks.rows();
    return h.grid_syntax && h.grid_syntax_free && h.grid_compile && h.grid_free && h.grid_window && h.grid_modify &&
           h.grid_text_free && h.grid_set_text && h.grid_set_status && h.grid_get_text && h.grid_text_length &&
           h.grid_next_modified && h.grid_discard;
}

/* The error grid's record and window, made with the first refused row; null when the grid could
 * not be made (the run then sees no error window). */
DPerrorGrid* create_grid(DPinfo* r)
{
    if (!have_grid_rows())
        return nullptr;
    DPstatus* st = r->status_record;
    const std::string heading = message(DP_MSG_ERROR_MESSAGE);
    const std::vector<uint8_t> desc = describe_columns(r, heading);
    char style[96];
    snprintf(style, sizeof style, "rowframe(color= %ld units=2 processing=1 row.resize=0) ",
             static_cast<long>(GetSysColor(COLOR_BTNFACE)));
    char error[512] = {};
    char* syntax = g_hooks.rows().grid_syntax(r->storage, r->pool, desc.data(), style, error);
    if (syntax == nullptr)
        return nullptr;
    void* definition = g_hooks.rows().grid_compile(syntax, error);
    g_hooks.rows().grid_syntax_free(r->storage, syntax);
    if (definition == nullptr)
        return nullptr;
    auto* g = static_cast<DPerrorGrid*>(alloc_zero(r, sizeof(DPerrorGrid)));
    if (g == nullptr) {
        g_hooks.rows().grid_free(definition);
        return nullptr;
    }
    g->session = st->session;
    g->script_session = r->session;
    g->storage = r->storage;
    g->pool = r->pool;
    g->definition = definition;
    g->instance = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(r->instance));
    g->parent = r->error_parent != nullptr && IsWindow(r->error_parent) ? r->error_parent : nullptr;
    g->style = r->error_window_style | kGridStyleBits;
    g->control_id = r->error_object_kind == 2 ? 0 : kGridControlId;
    // A child window needs its parent; without one the grid is a window of its own. Only a
    // child window takes the control id (for any other it would name a menu).
    DWORD style_bits = g->style;
    if (g->parent == nullptr)
        style_bits &= ~static_cast<DWORD>(WS_CHILD);
    const int id = (style_bits & WS_CHILD) ? g->control_id : 0;
    g->window = g_hooks.rows().grid_window(style_bits, g->x, g->y, g->width, g->height, g->parent, id, g->instance,
                                           definition);
    if (g->window == nullptr) {
        g_hooks.rows().grid_free(definition);
        qwstg_fee(r->storage, g);
        return nullptr;
    }
    g->definition = nullptr;  // the window's now
    if (r->error_object_kind != 2)
        ShowWindow(g->window, SW_SHOW);
    const DPtable& d = *r->destination_table;
    bool modified = modify(g->window, "rowframe.SELECTED.MOUSE=NO rowframe.GRID.COLUMNMOVE=NO") &&
                    modify(g->window, "#1.Edit.DisplayOnly=yes #1.width=2500 #1.background.mode=1");
    const long window_colour = static_cast<long>(GetSysColor(COLOR_WINDOW));
    for (int first = 0; modified && first < d.column_count; first += kModifyBatch) {
        std::string text;
        char one[128];
        for (int i = first; i < d.column_count && i < first + kModifyBatch; ++i) {
            const int n = i + 2;
            snprintf(one, sizeof one, "#%d.width=1000 #%d.background.mode=0 #%d.background.color=%ld ", n, n, n,
                     window_colour);
            text += one;
        }
        modified = modify(g->window, text);
    }
    if (!modified) {
        DestroyWindow(g->window);
        qwstg_fee(r->storage, g);
        return nullptr;
    }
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
    if (g == nullptr || !IsWindow(g->window)) {
        // A refused row with no grid to keep it would be lost: the run stops as when the
        // error window was closed.
        r->status = DP_ERR_ERROR_WINDOW_CLOSED;
        r->running = 0;
        return;
    }
    HWND w = g->window;
    SendMessageA(w, WM_SETREDRAW, FALSE, 0);
    const long at = static_cast<long>(SendMessageA(w, kInsertRow, 0, 0));
    if (at > 0) {
        g_hooks.rows().grid_set_text(w, at, 1, one_line(r->destination->message).c_str());
        const DPtable& d = *r->destination_table;
        PSH_TIME now{};
        for (int i = 0; i < d.column_count; ++i) {
            const Cell v = destination_cell(x.values, d, i, row, now);
            if (!v.null)
                g_hooks.rows().grid_set_text(w, at, static_cast<short>(i + 2), value_text(v, x.decimal_separator).c_str());
        }
        g_hooks.rows().grid_set_status(w, at, 0, 0);
    }
    SendMessageA(w, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(w, nullptr, TRUE);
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
    else if (g->definition != nullptr && g_hooks.rows().grid_free)
        g_hooks.rows().grid_free(g->definition);
    qwstg_fee(r->storage, g);
    st->error_grid = nullptr;
    st->error_window = nullptr;
    r->error_rows_shown = 0;
}

long error_grid_accept(const DPinfo* r)
{
    HWND w = r->status_record->error_window;
    SendMessageA(w, kAcceptText, 0, 0);
    return static_cast<long>(SendMessageA(w, 0x52B, 0, 0));
}

long error_grid_row_count(const DPinfo* r)
{
    return static_cast<long>(SendMessageA(r->status_record->error_window, kRowCount, 0, 0));
}

long error_grid_next_modified(const DPinfo* r, long after)
{
    return g_hooks.rows().grid_next_modified ? g_hooks.rows().grid_next_modified(r->status_record->error_window, after) : 0;
}

bool error_grid_text(const DPinfo* r, long row, short column, std::string& out)
{
    HWND w = r->status_record->error_window;
    out.clear();
    long length = g_hooks.rows().grid_text_length(w, row, column);
    if (length < 0)
        return false;
    if (length > 32766)
        length = 32766;
    std::vector<char> buffer(static_cast<size_t>(length) + 1);
    const long code = g_hooks.rows().grid_get_text(w, row, column, buffer.data(), static_cast<short>(length + 1));
    if (code != 0)
        return false;
    buffer[static_cast<size_t>(length)] = 0;
    out = buffer.data();
    return true;
}

void error_grid_discard(const DPinfo* r, long row)
{
    g_hooks.rows().grid_discard(r->status_record->error_window, row, row);
}

void error_grid_refuse(const DPinfo* r, long row, const std::string& message)
{
    HWND w = r->status_record->error_window;
    g_hooks.rows().grid_set_text(w, row, 1, one_line(message.c_str()).c_str());
    g_hooks.rows().grid_set_status(w, row, 0, 0);
}

}  // namespace qw::pipeline
