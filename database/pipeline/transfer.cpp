// The run of a pipeline: check the record and the sessions, read the syntax, fit the destination
// description to the destination, create or replace its table, run the source statement with its
// retrieval arguments, fetch the rows in blocks, write each block, commit every so many rows,
// keep the refused rows, stop on cancel, on a closed error window or at the error limit, and tell
// the caller through the status record's callback. The loop pumps the thread's messages between
// blocks, so scripts (a Cancel among them) run inside a transfer.
#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "database/pipeline/internal.h"
#include "database/sql/sql.h"

namespace qw::pipeline {

// Kind and phase are stored even without a callback, and the phase stays in the record afterwards;
// finish reuses it when it reports a database error. The callback may change the record, for
// example set running to 0, so callers test running again afterwards.
void notify(DPinfo* r, int kind, int phase)
{
    DPstatus* st = r->status_record;
    st->kind = kind;
    st->phase = phase;
    if (st->callback != nullptr)
        st->callback(st, r->caller);
}

/* Every waiting message of the thread; a WM_QUIT stops the run and is posted again, so that the
 * application still ends. */
void pump(DPinfo* r)
{
    // Dispatching runs window procedures, and through them scripts that may cancel the run. Code
    // after a call to pump must therefore not rely on a value of running read before it.
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // Messages behind the WM_QUIT stay in the queue, since the function returns at once.
            // Posting the quit again and pumping on would find the same message over and over.
            r->running = 0;
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

void clear(DBI_SESSION* s)
{
    // The loops here treat a nonzero status as a reason to stop, so a result that has been dealt
    // with must be cleared before the session is used again.
    s->status = 0;
    s->return_code = 0;
    s->message[0] = 0;
}

void commit_and_begin(DBI_SESSION* s)
{
    DBI_Commit(s);
    // The outcome has to be saved before clear wipes it. A new transaction is started only if the
    // commit succeeded.
    const bool failed = s->status != 0;
    clear(s);
    if (!failed)
        DBI_StartTran(s);
    clear(s);
}

void rollback_and_begin(DBI_SESSION* s)
{
    DBI_RollBack(s);
    clear(s);
    DBI_StartTran(s);
    clear(s);
}

/* Commits are allowed unless the destination is in autocommit with commit=1 and the driver
 * answers request 240 non-zero; never with commit=-1. */
bool commits_allowed(DPinfo* r, DBI_SESSION* dst, long autocommit)
{
    bool allowed = true;
    if (autocommit && r->commit == 1) {
        dst->request = DBIREQ_240;
        // The answer starts at 0, so a driver that leaves the request unanswered counts as
        // allowing commits. The status is reset afterwards so that an unsupported request does not
        // look like a failed destination.
        dst->answer = 0;
        DBI_DatabaseInfo(dst);
        allowed = dst->answer == 0;
        dst->status = 0;
    }
    return allowed && r->commit != -1;
}

bool prepare_source(DBI_SESSION* s, const char* text, long option)
{
    while (*text == ' ') ++text;
    // Text starting with "execute" or a digit is prepared as a procedure and answers true; other
    // text is prepared as an ordinary statement and answers false.
    if (!DBI_DoCompareFirst(text, "execute") && !isdigit(static_cast<unsigned char>(*text))) {
        DBI_Prepare(s, text, option);
        return false;
    }
    // Up to five leading digits name the result set (1 without them).
    long set = 0;
    int digits = 0;
    // "3 execute p" gives set 3 and leaves "execute p", while a plain "execute p" gives set 1.
    // Stopping at five digits keeps the number at 99999 or less; a sixth digit would stay in the
    // text.
    while (digits < 5 && isdigit(static_cast<unsigned char>(*text))) {
        set = set * 10 + (*text++ - '0');
        ++digits;
    }
    while (*text == ' ') ++text;
    DBI_ProcPrepare(s, text, digits ? set : 1);
    return true;
}

namespace {

// The size compared here includes the closing zero. A column of length 260 needs 261 bytes and
// stays inside its element, while length 261 needs 262 and gets buffers of its own.
constexpr int kIndirectFrom = 262;  // texts this long live in their own buffers
constexpr int kIndirectCapacity = 261;
constexpr long kHugeArray = 64000;

/* ---- the source statement */

std::string argument_literal(DPinfo* r, uint8_t kind, const void* value)
{
    // A null value becomes the bare word NULL, without quotes, whatever its kind.
    if (value == nullptr)
        return "NULL";
    switch (kind) {
    case DP_VALUE_TEXT: {
        std::string out = "'";
        for (const char* p = static_cast<const char*>(value); *p; ++p) {
            // A quote inside the text is doubled, so O'Brien becomes 'O''Brien' and does not end
            // the literal early.
            if (*p == '\'')
                out += '\'';
            out += *p;
        }
        return out + "'";
    }
    case DP_VALUE_NUMBER: {
        char mask[64] = {}, text[64] = {};
        shformatCmplNumericMask(mask, "[GENERAL]", sizeof mask);
        shformatDouble(text, sizeof text, mask, *static_cast<const double*>(value), 0);
        return text;
    }
    default: {
        // Works on a copy, since the masking below would otherwise alter the caller's value. A
        // date loses its time part and a time loses its date part, and other kinds keep both.
        PSH_TIME t = *static_cast<const PSH_TIME*>(value);
        if (kind == DP_VALUE_DATE) t.hour = PSH_TIME_NO_TIME;
        if (kind == DP_VALUE_TIME) t.year = PSH_TIME_NO_DATE;
        char* literal = nullptr;
        DBI_DateString(r->source, &t, &literal);
        const std::string out = literal ? literal : "NULL";
        // Resets what the conversion left on the source session, so that it is not taken for the
        // result of the statement prepared next.
        clear(r->source);
        return out;
    }
    }
}

/* The statement with each ":name" of a declared argument replaced by its value as a literal;
 * false when a name is not declared. Quoted literals of the statement are copied untouched. */
bool substitute(DPinfo* r, const std::string& statement, const DPargList& declared, const DPargs& values,
                std::string& out)
{
    // One pass over the statement in which inserted values go straight to out and are not scanned
    // again, so a ":" inside a value is not taken for another argument. After a false answer, out
    // holds a partial text.
    out.clear();
    const char* p = statement.c_str();
    while (*p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (IsDBCSLeadByte(c) && p[1]) {
            out.append(p, 2);
            p += 2;
        } else if (c == '\'') {
            out += *p++;
            while (*p) {
                // A doubled quote is part of the literal and does not end it. Both characters are
                // taken together, otherwise the second would be read as the start of a new
                // literal.
                if (*p == '\'' && p[1] == '\'') {
                    out += "''";
                    p += 2;
                } else if (*p == '\'') {
                    out += *p++;
                    break;
                } else {
                    out += *p++;
                }
            }
        } else if (c == ':' && (isalpha(static_cast<unsigned char>(p[1])) || (static_cast<unsigned char>(p[1]) & 0x80))) {
            // Only a colon followed by a letter or a high byte starts a name, so ":30" is copied
            // as plain text.
            ++p;
            std::string name;
            while (*p && (isalnum(static_cast<unsigned char>(*p)) || *p == '_' || *p == '$' ||
                          (static_cast<unsigned char>(*p) & 0x80))) {
                // The lead byte is taken here and its second byte just below, without testing that
                // byte on its own. Otherwise a second byte that is not a letter or digit would cut
                // the name short.
                if (IsDBCSLeadByte(static_cast<unsigned char>(*p)) && p[1])
                    name += *p++;
                name += *p++;
            }
            int found = -1;
            // Names match without regard to case. The search does not stop at the first hit, so if
            // a name is declared twice the last declaration counts.
            for (int i = 0; i < declared.count; ++i)
                if (_stricmp(declared.args[i].name, name.c_str()) == 0)
                    found = i;
            // Values are matched to declarations by position, so a declared name with no value at
            // its index fails just like an undeclared one.
            if (found < 0 || found >= values.count)
                return false;
            const DPvalue& v = values.values[found];
            // Negative items marks a single value; otherwise value points to an array of that many
            // pointers. A list holding 1, 2 and 3 turns "in (:ids)" into "in (1,2,3)".
            if (v.items < 0) {
                out += argument_literal(r, v.kind, v.value);
            } else {
                auto* items = static_cast<void* const*>(v.value);
                for (int k = 0; k < v.items; ++k) {
                    if (k) out += ",";
                    out += argument_literal(r, v.kind, items ? items[k] : nullptr);
                }
            }
        } else {
            out += *p++;
        }
    }
    return true;
}

/* Whether a described column's type fits a source bind type; the value size of its elements. */
bool bind_form(int32_t described, int32_t bind, int32_t& value_size)
{
    // Sets the size as a side effect and returns true, so it can stand at the end of a condition
    // and run only when the bind type fits.
    auto numeric_size = [&](int32_t b) {
        value_size = b == 3 ? 8 : b == 4 ? static_cast<int32_t>(sizeof(PSH_DEC)) : 4;
        return true;
    };
    switch (described) {
    // The size is left untouched for these types; execute_select works it out from the described
    // length instead.
    case 1: case 2: case 14: return bind == 1;
    case 3: case 4: case 16: case 17: return (bind == 3 || bind == 4 || bind == 22) && numeric_size(bind);
    case 5: case 6: case 11: case 22: return (bind == 22 || bind == 3 || bind == 21 || bind == 4) && numeric_size(bind);
    case 7: case 8: case 9:
        value_size = sizeof(PSH_TIME);
        return bind == 7 || bind == 8 || bind == 9;
    case 18:
        value_size = 32;
        return bind == 18;
    case 19: case 20: return (bind == 20 || bind == 3 || bind == 21 || bind == 4) && numeric_size(bind);
    case 21: return (bind == 3 || bind == 21 || bind == 4 || bind == 22) && numeric_size(bind);
    default: return false;
    }
}

/* Bind arrays of elements of stride bytes: the indicator, then the value (or, indirect, a pointer
 * to a text of its own and that text's capacity). */
bool make_bind_array(DPinfo* r, DPcolumn& c, long rows, int32_t value_size, bool text)
{
    // An indirect element holds only a pointer and a capacity, so long texts take memory by what
    // the rows really contain and not by the full column length for each row.
    c.indirect = text && value_size >= kIndirectFrom ? 1 : 0;
    const int32_t inline_size = c.indirect ? static_cast<int32_t>(sizeof(char*) + sizeof(int32_t)) : value_size;
    c.element_size = inline_size;
    // Adds 4 bytes for the indicator and rounds up to a multiple of 8. A text of length 10 has a
    // value size of 11, which makes 15 bytes and a stride of 16.
    c.stride = (inline_size + 4 + 7) / 8 * 8;
    const size_t total = static_cast<size_t>(c.stride) * static_cast<size_t>(rows);
    c.huge = total > static_cast<size_t>(kHugeArray) ? 1 : 0;
    // The memory must start zeroed, because copy_row reads a null pointer in an indirect element
    // as "no buffer yet".
    c.bind_array = alloc_zero(r, total);
    return c.bind_array != nullptr;
}

long execute_select(DPinfo* r)
{
    DBI_SESSION* s = r->source;
    DPtable& t = *r->source_table;
    std::string statement = t.statement;
    // Leading blanks and line breaks are skipped only for this test and for the translation; an
    // ordinary statement keeps them.
    size_t lead = 0;
    while (lead < statement.size() && strchr(" \t\r\n", statement[lead])) ++lead;
    if (_strnicmp(statement.c_str() + lead, "QWSELECT", 8) == 0) {
        char* sql = nullptr;
        DBI_QWToSQL(statement.c_str() + lead, r->storage, r->pool, s, &sql);
        char* squished = nullptr;
        // The translated SQL is an intermediate that is released once squished. If either step
        // gives nothing, squished stays null and one check below covers both.
        if (sql != nullptr) {
            DBI_SquishSyntax(r->storage, r->pool, sql, &squished);
            qwstg_fee(r->storage, sql);
        }
        if (squished == nullptr) {
            fail_session(r, s, 'S');
            return s->status != 0 ? s->status : DP_ERR_SYNTAX;
        }
        // Copied into the string before the storage behind squished is released.
        statement = squished;
        qwstg_fee(r->storage, squished);
    }
    if (t.arguments != nullptr && t.arguments->count > 0) {
        DPargs* asked = nullptr;
        const DPargs* values = r->argument_values;
        // Values supplied with the record are used first, and asking happens only without them.
        // asked stays null when the record supplies the values, so the release below does not
        // touch the record's own.
        if (values == nullptr) {
            if (!ask_argument_values(r, t.arguments, &asked) || asked == nullptr)
                return DP_ERR_ARGUMENTS;
            values = asked;
        }
        std::string substituted;
        const bool ok = substitute(r, statement, *t.arguments, *values, substituted);
        free_argument_values(r, asked);
        if (!ok)
            return DP_ERR_ARGUMENTS;
        statement = substituted;
    }
    prepare_source(s, statement.c_str(), 1);
    if (s->status != 0) {
        fail_session(r, s, 'S');
        return s->status;
    }
    // Columns left from an earlier statement are removed before the new ones are described.
    if (s->columns != nullptr)
        DBI_CleanUpColumnList(s);
    // The flag is raised for the describe call alone and must be lowered before the status check,
    // which may return.
    s->describing_proc = 1;
    shlist* columns = nullptr;
    DBI_Describe(s, 1, &columns);
    s->describing_proc = 0;
    if (s->status != 0) {
        fail_session(r, s, 'S');
        return s->status;
    }
    // With commit=50 a block holds 50 rows, so each full block can end on a commit. For a commit
    // of 0, a negative one, or one of 100 and over, the largest block is used.
    t.rows_per_block = (r->commit >= 1 && r->commit <= 99) ? r->commit : DP_MAX_BLOCK_ROWS;
    const long count = columns ? columns->count : 0;
    // The description in the syntax must have as many columns as the statement delivers, as the
    // two lists are then paired by position. On a mismatch the loop does not run at all.
    bool fits = count == t.column_count;
    int i = 0;
    for (shlist_node* n = fits ? columns->first : nullptr; n != nullptr && fits; n = n->next, ++i) {
        auto* c = static_cast<DBI_COLUMN*>(n->data);
        DPcolumn& sc = t.columns[i];
        int32_t value_size = 0;
        if (!bind_form(c->type, sc.bind_type, value_size)) {
            fits = false;
            break;
        }
        const bool text = sc.bind_type == 1;
        // A described length of 0 or less counts as 1, so a text element has room for at least one
        // character and its closing zero.
        if (text)
            value_size = c->length > 0 ? c->length : 1;
        // The driver delivers the value in the form the pair decides.
        c->bind_type = sc.bind_type;
        // The scale from the syntax overrides the described one for this bind type, and like the
        // bind type it has to be set before DBI_Execute.
        if (sc.bind_type == 4 && sc.has_scale)
            c->scale = sc.scale;
        if (!make_bind_array(r, sc, t.rows_per_block + 1, text ? value_size + 1 : value_size, text))
            fits = false;
    }
    if (!fits) {
        fail(r, DP_ERR_COLUMNS_DIFFER, 'P', message(DP_MSG_COLUMNS_DIFFER));
        return DP_ERR_COLUMNS_DIFFER;
    }
    DBI_Execute(s, 1, nullptr);
    if (s->status != 0) {
        fail_session(r, s, 'S');
        return s->status;
    }
    // Marks the cursor as open. Each path that later calls DBI_Cancel on the source sets this back
    // to 0.
    s->open_cursor = 3;
    return 0;
}

/* Copies the current row of the source's column records into element row of the bind arrays. */
void copy_row(DPinfo* r, long row)
{
    DBI_SESSION* s = r->source;
    DPtable& t = *r->source_table;
    int i = 0;
    for (shlist_node* n = s->columns ? s->columns->first : nullptr; n != nullptr && i < t.column_count;
         n = n->next, ++i) {
        auto* c = static_cast<DBI_COLUMN*>(n->data);
        DPcolumn& sc = t.columns[i];
        char* element = static_cast<char*>(sc.bind_array) + row * sc.stride;
        // A missing indicator and any negative one are both stored as -1, so readers of the bind
        // array have one form of null to test.
        const int32_t indicator = (c->indicator == nullptr || *c->indicator < 0) ? -1 : *c->indicator;
        // The value sits 4 bytes into the element, where an 8-byte number or a pointer may be
        // misaligned. Copying with memcpy avoids reading or writing through such an address.
        memcpy(element, &indicator, 4);
        if (indicator < 0 || c->data == nullptr)
            continue;
        if (sc.bind_type == 1 || sc.bind_type == 18) {
            const char* text = static_cast<const char*>(c->data);
            // The search for the end stops at the column's length, so text that fills its buffer
            // without a closing zero is not overrun.
            size_t length = strnlen(text, c->length > 0 ? static_cast<size_t>(c->length) : 0);
            if (sc.indirect) {
                char* own = nullptr;
                int32_t capacity = 0;
                // Buffers belong to the row position and are kept from block to block, so a later
                // block reuses what an earlier one allocated and grows it only when a text does
                // not fit.
                memcpy(&own, element + 4, sizeof own);
                memcpy(&capacity, element + 4 + sizeof own, 4);
                if (own == nullptr || static_cast<size_t>(capacity) < length + 1) {
                    // Asks for 262 bytes beyond the text so that slightly longer texts later need
                    // no new allocation. A text of 300 asks for 562 bytes, but with a width of 400
                    // the request is cut to 401, the width and its closing zero.
                    size_t want = length + kIndirectFrom;
                    if (sc.width > 0 && want > static_cast<size_t>(sc.width) + 1)
                        want = static_cast<size_t>(sc.width) + 1;
                    if (own == nullptr && want < kIndirectCapacity + 1u)
                        want = kIndirectCapacity + 1;
                    char* grown = static_cast<char*>(own ? qwstg_realc(r->storage, own, want, r->pool)
                                                         : qwstg_alc(r->storage, want, r->pool));
                    if (grown != nullptr) {
                        own = grown;
                        capacity = static_cast<int32_t>(want);
                    }
                }
                // Without any buffer the value is stored as null, so the indicator already written
                // has to be overwritten.
                if (own == nullptr) {
                    const int32_t null = -1;
                    memcpy(element, &null, 4);
                    continue;
                }
                // Applies when a buffer exists but could not be grown, or when the width capped
                // its size; the text is then cut to leave room for the closing zero.
                if (length + 1 > static_cast<size_t>(capacity))
                    length = static_cast<size_t>(capacity) - 1;
                memcpy(own, text, length);
                own[length] = 0;
                memcpy(element + 4, &own, sizeof own);
                memcpy(element + 4 + sizeof own, &capacity, 4);
            } else {
                const size_t room = static_cast<size_t>(sc.element_size) - 1;
                if (length > room) length = room;
                memcpy(element + 4, text, length);
                element[4 + length] = 0;
            }
        } else {
            // Copies a fixed number of bytes, which is right only because execute_select gave the
            // source column the same bind type from which element_size was computed.
            memcpy(element + 4, c->data, static_cast<size_t>(sc.element_size));
        }
    }
}

/* Up to a block of rows; answers the rows fetched (the source status says whether more come). */
long fetch_block(DPinfo* r)
{
    DBI_SESSION* s = r->source;
    long rows = 0;
    // Stops at a full block or at the first nonzero status. With blocks of 50, a source of 120
    // rows gives 50, 50 and 20, the last with status 1; a source of 100 gives two full blocks and
    // then an empty one with status 1.
    while (rows < r->source_table->rows_per_block && s->status == 0) {
        shlist* columns = nullptr;
        DBI_FetchNext(s, &columns);
        if (s->status != 0)
            break;
        copy_row(r, rows);
        ++rows;
    }
    return rows;
}

void transfer_data(DPinfo* r, bool commit_allowed)
{
    DBI_SESSION* src = r->source;
    DBI_SESSION* dst = r->destination;
    DPstatus* st = r->status_record;
    Transfer x;
    begin_transfer(x, r);
    x.values = r->source_table;
    st->rows_read = st->rows_written = st->rows_in_error = 0;
    st->repair = 0;
    // pending stands for work that a stop would still have to roll back. It is dropped once the
    // final commit or a rollback has been done, so the code after the loop does not roll back
    // again.
    bool pending = commit_allowed;
    // An interval of 0 means no commits along the way, just the one at the end of the source.
    const long interval = r->commit > 0 ? r->commit : 0;
    if (r->option == DP_OPTION_REFRESH) {
        // The old rows go before any new one is written. With an interval the deletion is
        // committed at once; without one it stays in the same transaction as the new rows, so a
        // later rollback brings the old rows back.
        if (delete_all(x) != 0) {
            fail_session(r, dst, 'D');
            if (commit_allowed && interval > 0)
                rollback_and_begin(dst);
            r->running = 0;
            notify(r, DP_NOTIFY_END, DP_PHASE_STOPPED);
            end_transfer(x);
            DBI_Cancel(src);
            src->open_cursor = 0;
            return;
        }
        if (commit_allowed && interval > 0)
            commit_and_begin(dst);
    }
    // Set before the start notification, so that a cancel made in that callback is seen by the
    // first test in the loop and not overwritten.
    r->running = 1;
    notify(r, DP_NOTIFY_START, DP_PHASE_START);
    long last_commit = 0;
    bool source_failed = false;
    while (src->status == 0 && dst->status == 0) {
        if (r->running == 0)
            break;
        const long rows = fetch_block(r);
        st->rows_read += rows;
        notify(r, DP_NOTIFY_METER, DP_PHASE_READ);
        pump(r);
        // Once rows have been refused, closing their window ends the run. The test follows the
        // pump because that is where the closing would be handled.
        if (st->rows_in_error != 0 && !error_window_alive(r)) {
            r->status = DP_ERR_ERROR_WINDOW_CLOSED;
            r->running = 0;
        }
        // Status 1 marks the end of the source, yet the same fetch may have brought rows, and
        // these must still be written.
        if ((src->status == 0 || src->status == 1) && rows > 0 && r->running == 1) {
            x.first_row = 0;
            x.rows = rows;
            st->rows_written += write_block(x);
            // The error grid is announced once, with the first refused rows, and the count is
            // stored beforehand so that the callback can read it. Later blocks only update the
            // count.
            if (st->rows_in_error == 0 && x.error_count != 0) {
                st->rows_in_error = x.error_count;
                notify(r, DP_NOTIFY_ERROR_GRID, DP_PHASE_ERROR_GRID);
            }
            st->rows_in_error = x.error_count;
            notify(r, DP_NOTIFY_METER, DP_PHASE_WRITTEN);
            pump(r);
            if (src->status != 0 && src->status != 1) {
                source_failed = true;
                break;
            }
            if (dst->status == 0) {
                // A Cancel from the notifications of this block commits nothing more: what was
                // written since the last commit is rolled back below.
                if (r->running != 1)
                    break;
                // Integer division shows whether the written rows have passed another multiple of
                // the interval. With an interval of 500, 480 rows give 0 and no commit, while 600
                // give 1 and a commit. A block that passes several multiples commits once.
                if (commit_allowed && interval > 0 && st->rows_written / interval > last_commit) {
                    last_commit = st->rows_written / interval;
                    commit_and_begin(dst);
                    // Has the insert and update statements prepared again for the new transaction.
                    x.insert_prepare = x.update_prepare = true;
                } else if (commit_allowed && src->status == 1) {
                    commit_and_begin(dst);
                    pending = false;
                }
                // After the last block the source status is 1, so the loop condition ends the run
                // here without another fetch.
                continue;
            }
            // The destination failed: a database error, or the error limit reached.
            if (x.error_count < x.error_limit || x.error_limit == 0) {
                // An error limit of 0 means there is none, so a failure is then reported as a
                // database error however many rows were refused.
                fail_session(r, dst, 'D');
            } else {
                fail(r, DP_ERR_ERROR_LIMIT, 'P', message(DP_MSG_ERROR_LIMIT));
            }
            if (commit_allowed)
                rollback_and_begin(dst);
            clear(dst);
            pending = false;
            break;
        }
        // Reached with no rows to write when the source ended exactly on a block boundary; the
        // blocks written since the last commit are committed here.
        if (src->status == 1) {
            if (commit_allowed) {
                commit_and_begin(dst);
                pending = false;
            }
        } else if (src->status != 0) {
            source_failed = true;
        }
        break;
    }
    if (source_failed) {
        // Rows written since the last commit are undone, while blocks committed earlier stay in
        // the destination.
        if (commit_allowed)
            rollback_and_begin(dst);
        clear(dst);
        fail_session(r, src, 'S');
        if (commit_allowed)
            pending = false;
    }
    // Read before the end notification, whose callback could change running, and before running is
    // reset below.
    const bool stopped = r->running == 0;
    if (stopped && commit_allowed && pending)
        rollback_and_begin(dst);
    notify(r, DP_NOTIFY_END, stopped ? DP_PHASE_STOPPED : DP_PHASE_END);
    r->running = 0;
    end_transfer(x);
    DBI_Cancel(src);
    src->open_cursor = 0;
}

/* The data type list of a session, asked once. */
shlist* type_list(DBI_SESSION* s)
{
    // The list is kept on the session, so later runs reuse it. A failed request leaves it null and
    // the next call asks again; the status is reset so that the failure does not stop the
    // pipeline.
    if (s->type_list == nullptr) {
        s->request = DBIREQ_252;
        s->answer = 0;
        DBI_DatabaseInfo(s);
        if (s->status == 0)
            s->type_list = reinterpret_cast<shlist*>(s->answer);
        s->status = 0;
    }
    return s->type_list;
}

long finish(DPinfo* r)
{
    DPstatus* st = r->status_record;
    st->result = r->status;
    // For a failure on one of the sessions, the caller gets a general source or destination
    // result, and the database's own code only through the notification.
    if (r->status != 0 && (r->error_side == 'S' || r->error_side == 'D')) {
        st->database_code = r->status;
        st->error_text = r->error_text;
        st->result = r->error_side == 'S' ? DP_ERR_SOURCE : DP_ERR_DESTINATION;
        notify(r, DP_NOTIFY_DB_ERROR, st->phase);
        // The text pointer is borrowed from the record, and DP_RTRunPipe frees that text
        // afterwards, so the status record must not keep it.
        st->database_code = 0;
        st->error_text = nullptr;
    }
    return st->result;
}

}  // namespace

}  // namespace qw::pipeline

using namespace qw::pipeline;

long QWAPI DP_RTRunPipe(DPinfo* r, const char* syntax)
{
    if (r == nullptr || r->status_record == nullptr)
        return -1;
    DPstatus* st = r->status_record;
    try {
        st->instance = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(r->instance));
        st->error_parent = r->error_parent;
        r->status = 0;
        r->error_side = 0;
        // The transfer pumps messages, so a script can call this function again in the middle of a
        // run. That inner call is turned away before it can destroy the tables in use.
        if (r->running == 1)
            return DP_ERR_RUNNING;
        if (r->source == nullptr || r->destination == nullptr) {
            r->status = DP_ERR_NO_SESSION;
        } else if (r->destination->prompt) {
            // A destination session with prompt set is refused before the old descriptions are
            // touched.
            r->status = DP_ERR_PROMPT;
        } else {
            DPtable* old_source = r->source_table;
            DPtable* old_destination = r->destination_table;
            // The record lets go of the old tables before they are destroyed, so it does not point
            // to freed memory in the meantime.
            r->source_table = r->destination_table = nullptr;
            if (old_source) DP_DestroyDPtable(r, old_source);
            if (old_destination) DP_DestroyDPtable(r, old_destination);
            free_text(r, r->source_connect);
            free_text(r, r->destination_connect);
            // A null syntax counts as length 0 and is still handed to the reader, which decides
            // the outcome through the status.
            const size_t length = syntax ? strlen(syntax) : 0;
            DP_TextToBlocks(r, syntax, length > 64000 ? 1 : 0);
            // A source without a statement does not run.
            if (r->status == 0 && (r->source_table->statement == nullptr || r->source_table->statement[0] == 0))
                fail_cannot_open(r);
        }
        DBI_SESSION* src = r->source;
        DBI_SESSION* dst = r->destination;
        if (r->status == 0) {
            // Types and names are fitted to the destination before the table is looked up, created
            // or written, as those steps work from this description.
            PDP_Adjusttypes(r, type_list(dst), r->destination_table, 0);
            PDP_Adjustnames(r, dst, r->destination_table);
            if (r->blobs != nullptr) {
                // Called for its effect alone: it fills the source session's type list before the
                // blobs are adjusted.
                type_list(src);
                adjust_blobs(r);
            }
            const bool exists = table_exists(r);
            // Create insists that the table is absent. The second test relies on the numeric order
            // of the options, so a new option's place in that order decides whether it needs an
            // existing table.
            if (exists && r->option == DP_OPTION_CREATE)
                r->status = DP_ERR_TABLE_EXISTS;
            else if (!exists && r->option >= DP_OPTION_REFRESH)
                r->status = DP_ERR_NO_TABLE;
            const bool commit_allowed = commits_allowed(r, dst, r->destination_autocommit);
            if (r->status == 0) {
                if (r->option == DP_OPTION_CREATE || r->option == DP_OPTION_REPLACE) {
                    const long answer = create_table(r, commit_allowed, exists);
                    if (answer != 0)
                        r->status = answer;
                } else if (r->option == DP_OPTION_UPDATE && r->destination_table->key_count == 0) {
                    // An update has to find the rows to change by key, so a destination without
                    // key columns is refused before the source statement runs.
                    fail(r, DP_ERR_NO_KEY, 'P', std::string());
                }
            }
            if (r->status == 0) {
                const long answer = execute_select(r);
                if (answer != 0) {
                    // A status already set by the failing step is kept, as it says more than the
                    // returned code.
                    if (r->status == 0) r->status = answer;
                    DBI_Cancel(src);
                    src->open_cursor = 0;
                } else {
                    // The fetch loop runs only while the source status is 0, so anything left from
                    // executing must be cleared first.
                    clear(src);
                    if (r->blobs != nullptr && set_blobs(r) != 0) {
                        DBI_Cancel(src);
                        src->open_cursor = 0;
                    } else {
                        transfer_data(r, commit_allowed);
                    }
                }
            }
        }
        const long result = finish(r);
        // Freed only after finish, whose notification still hands this text to the caller.
        if (r->status != 0)
            free_text(r, r->error_text);
        // The session may be null here, since the path for a missing session also runs through
        // this cleanup.
        if (src != nullptr && src->columns != nullptr)
            DP_DestroyColumnList(r, src);
        // Only the row buffers go. The tables stay in the record, where DP_BlocksToText can still
        // write them out, until the next run replaces them.
        if (r->source_table) DP_DestroyBindBuffer(r, r->source_table);
        if (r->destination_table) DP_DestroyBindBuffer(r, r->destination_table);
        return result;
    } catch (...) {
        // Without this reset, the next call would be refused as already running.
        r->running = 0;
        st->result = DP_ERR_SYNTAX;
        return DP_ERR_SYNTAX;
    }
}
