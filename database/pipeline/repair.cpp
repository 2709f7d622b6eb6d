// Repair: the rows of the error grid that the user changed are written to the destination again,
// each through the same statements as a run (a row refused again goes back to the grid), and
// removed from the grid once written.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "database/pipeline/internal.h"
#include "database/pipeline/messages.h"
#include "foundation/foundation.h"
#include "values/values.h"

namespace qw::pipeline {

namespace {

bool numeric_type(int32_t type)
{
    switch (type) {
    case DBI_TYPE_DOUBLE: case DBI_TYPE_DECIMAL: case DBI_TYPE_LONG: case DBI_TYPE_INTEGER: case DBI_TYPE_INTEGER2:
    case DBI_TYPE_DOUBLE2: case DBI_TYPE_UINT: case DBI_TYPE_ULONG: case DBI_TYPE_REAL: case DBI_TYPE_LONG2:
    case DBI_TYPE_LONGLONG:
        return true;
    default:
        return false;
    }
}

/* The repair buffer: one element per destination column. The error grid shows every value as a
 * text; a numeric column's is read back into a decimal (the grid wrote it with the locale's
 * separators, and the write paths take a decimal as a run does), dates and times keep their type,
 * every other value is a text of its own. */
DPtable* make_repair_buffer(DPinfo* r)
{
    const DPtable& d = *r->destination_table;
    DPtable* t = new_table(r, d.column_count);
    if (t == nullptr)
        return nullptr;
    t->column_count = d.column_count;
    t->rows_per_block = 0;
    for (int i = 0; i < d.column_count; ++i) {
        DPcolumn& c = t->columns[i];
        const int32_t type = d.columns[i].type;
        const bool date = type == 7 || type == 8 || type == 9;
        const bool number = numeric_type(type);
        c.type = date ? type : number ? DBI_TYPE_DECIMAL : 1;
        c.bind_type = c.type;
        c.width = d.columns[i].width < 44 ? 44 : d.columns[i].width;
        c.indirect = date || number ? 0 : 1;
        c.element_size = date     ? static_cast<int32_t>(sizeof(PSH_TIME))
                         : number ? static_cast<int32_t>(sizeof(PSH_DEC))
                                  : static_cast<int32_t>(sizeof(char*) + 4);
        c.stride = (c.element_size + 4 + 7) / 8 * 8;
        c.bind_array = alloc_zero(r, static_cast<size_t>(c.stride));
        if (c.bind_array == nullptr) {
            DP_DestroyDPtable(r, t);
            return nullptr;
        }
    }
    return t;
}

/* A number text of the error grid (the locale's separators, as the grid shows numbers, or as the
 * user typed it) as a decimal; false for a text that reads as no number under the locale. */
bool read_number(const std::string& text, PSH_DEC* out)
{
    if (text.size() >= 128 || !shIsValidReal(text.c_str()))
        return false;
    char plain[128] = {};
    shNormalizeReal(plain, text.c_str());
    char* start = plain;
    while (*start == ' ' || *start == '\t')
        ++start;
    for (char* end = start + strlen(start); end > start && (end[-1] == ' ' || end[-1] == '\t');)
        *--end = 0;
    if (strchr(start, 'e') == nullptr && strchr(start, 'E') == nullptr)
        return ConvAsciiToDecimal(out, start) != 0;
    char* end = nullptr;
    const double value = strtod(start, &end);
    return end != start && *end == 0 && ConvDoubleToDecimal(out, &value) != 0;
}

/* Puts a grid row's texts (columns 2 onward) into the repair buffer; a null item, and a date or
 * time that does not parse, give a null value. Answers the refusal of a number text that reads
 * as no number (empty when the row can be written). */
std::string load_row(DPinfo* r, DPtable& buffer, long row)
{
    std::string text, refusal;
    for (int i = 0; i < buffer.column_count; ++i) {
        DPcolumn& c = buffer.columns[i];
        char* element = static_cast<char*>(c.bind_array);
        const bool null = !error_grid_text(r, row, static_cast<short>(i + 2), text);
        int32_t indicator = null ? -1 : 0;
        if (c.indirect) {
            char* own = nullptr;
            memcpy(&own, element + 4, sizeof own);
            if (own != nullptr)
                qwstg_fee(r->storage, own);
            own = null ? nullptr : dup(r, text);
            if (own == nullptr)
                indicator = -1;
            memcpy(element + 4, &own, sizeof own);
        } else if (!null && c.type == DBI_TYPE_DECIMAL) {
            PSH_DEC value{};
            if (text.empty() || text.find_first_not_of(" \t") == std::string::npos) {
                indicator = -1;
            } else if (read_number(text, &value)) {
                memcpy(element + 4, &value, sizeof value);
            } else if (refusal.empty()) {
                char formatted[512];
                const char* name = r->destination_table->columns[i].name;
                snprintf(formatted, sizeof formatted, message(DP_MSG_NOT_A_NUMBER).c_str(),
                         text.substr(0, 200).c_str(), name ? name : "");
                refusal = formatted;
            }
        } else if (!null) {
            const int mode = c.type == 7 ? SHDT_MODE_DATE : c.type == 8 ? SHDT_MODE_TIME : SHDT_MODE_DATETIME;
            PSH_TIME value{};
            if (shdtParse(&value, text.c_str(), mode) != 0)
                indicator = -1;
            else
                memcpy(element + 4, &value, sizeof value);
        }
        memcpy(element, &indicator, 4);
    }
    return refusal;
}

}  // namespace

}  // namespace qw::pipeline

using namespace qw::pipeline;

long QWAPI DP_RTRepairPipe(DPinfo* r, DBI_SESSION* dst, long autocommit)
{
    if (r == nullptr || r->status_record == nullptr)
        return -1;
    DPstatus* st = r->status_record;
    try {
        r->status = 0;
        r->error_side = 0;
        r->destination = dst;
        if (dst == nullptr || (r->blobs != nullptr && r->source == nullptr))
            st->result = DP_ERR_NO_SESSION;
        else if (dst->prompt)
            st->result = DP_ERR_PROMPT;
        else if (!error_window_alive(r))
            st->result = DP_ERR_ERROR_WINDOW_CLOSED;
        else if (r->running == 1)
            return DP_ERR_RUNNING;
        else
            st->result = 0;
        if (st->result != 0)
            return st->result;
        if (error_grid_accept(r) <= 0 || r->destination_table == nullptr)
            return st->result;
        const bool commit_allowed = commits_allowed(r, dst, autocommit);
        set_default_binds(r);
        if (r->repair_buffer == nullptr)
            r->repair_buffer = make_repair_buffer(r);
        if (r->repair_buffer == nullptr)
            return st->result;
        Transfer x;
        begin_transfer(x, r);
        x.repair = true;
        x.values = r->repair_buffer;
        x.first_row = 0;
        x.rows = 1;
        // The refused rows are counted afresh: the limit applies to this repair.
        st->rows_read = st->rows_written = st->rows_in_error = 0;
        st->repair = 1;
        notify(r, DP_NOTIFY_START, DP_PHASE_START);
        r->repairing = 1;
        r->running = 1;
        const long interval = r->commit > 0 ? r->commit : 0;
        long since_commit = 0;
        bool failed = false;
        while (r->running == 1) {
            const long next = error_grid_next_modified(r, 0);
            if (next <= 0)
                break;
            const std::string refusal = load_row(r, *r->repair_buffer, next);
            st->rows_read += 1;
            if (!refusal.empty()) {
                // refused before any statement, as the destination refuses a value: the row stays
                error_grid_refuse(r, next, refusal);
                st->rows_in_error = ++x.error_count;
                notify(r, DP_NOTIFY_METER, DP_PHASE_READ);
                if (x.error_limit != 0 && x.error_count >= x.error_limit) {
                    fail(r, DP_ERR_ERROR_LIMIT, 'P', message(DP_MSG_ERROR_LIMIT));
                    failed = true;
                    break;
                }
                continue;
            }
            error_grid_discard(r, next);
            notify(r, DP_NOTIFY_METER, DP_PHASE_READ);
            write_block(x);
            st->rows_written += 1;
            st->rows_in_error = x.error_count;
            notify(r, DP_NOTIFY_METER, DP_PHASE_WRITTEN);
            if (dst->status != 0) {
                if (x.error_limit != 0 && x.error_count >= x.error_limit)
                    fail(r, DP_ERR_ERROR_LIMIT, 'P', message(DP_MSG_ERROR_LIMIT));
                else
                    fail_session(r, dst, 'D');
                failed = true;
                break;
            }
            if (commit_allowed && interval > 0 && ++since_commit >= interval) {
                since_commit = 0;
                commit_and_begin(dst);
                x.insert_prepare = x.update_prepare = true;
            }
            pump(r);
            if (!error_window_alive(r)) {
                r->status = DP_ERR_ERROR_WINDOW_CLOSED;
                break;
            }
        }
        const bool stopped = r->running == 0;
        r->repairing = 0;
        if (commit_allowed) {
            if (stopped || failed || r->status != 0)
                rollback_and_begin(dst);
            else
                commit_and_begin(dst);
        }
        clear(dst);
        notify(r, DP_NOTIFY_END, stopped ? DP_PHASE_STOPPED : DP_PHASE_END);
        r->running = 0;
        end_transfer(x);
        if (!error_window_alive(r) || error_grid_row_count(r) == 0)
            r->error_rows_shown = 0;
        DP_DestroyDPtable(r, r->repair_buffer);
        r->repair_buffer = nullptr;
        st->result = r->status;
        if (r->status != 0 && r->error_side == 'D') {
            st->database_code = r->status;
            st->error_text = r->error_text;
            st->result = DP_ERR_DESTINATION;
            notify(r, DP_NOTIFY_DB_ERROR, st->phase);
            st->database_code = 0;
            st->error_text = nullptr;
        }
        if (r->status != 0)
            free_text(r, r->error_text);
        return st->result;
    } catch (...) {
        r->running = 0;
        r->repairing = 0;
        st->result = DP_ERR_SYNTAX;
        return DP_ERR_SYNTAX;
    }
}
