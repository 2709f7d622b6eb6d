/* The request operations: each stores its code and arguments in the block, calls the driver
 * and copies back the fields it defines. Multi-step operations stop at the first step that
 * DBI_ErrorSQL reports. */
#include <stdlib.h>
#include <string.h>
#include "database/dbi/internal.h"

using namespace qw::dbi;

namespace {

// Sends statement, fetch, describe, literal and blob requests to the driver through the session
// block. Callers' pointers go into the block uncopied, call runs the driver, and results come back
// through answer or columns. The usual return value is 0 whatever happened, so success is read
// from the status with is_error. Operations of several steps, such as DBI_Step and
// DBI_Command_Tran, test it between steps because each step relies on the one before.
template <class T>
void store_answer(DBI_SESSION* s, T* out)
{
    if (out != nullptr)
        *out = (T)(s->answer);
}

/* A request whose result is the driver's answer: cleared first, so that a driver that refuses
 * the request (and answers nothing) leaves no earlier request's answer to be read. */
template <class T>
void ask(DBI_SESSION* s, long request, T* out)
{
    s->answer = 0;
    call(s, request);
    store_answer(s, out);
}

long send(DBI_SESSION* s, long request)
{
    call(s, request);
    return 0;
}

long send_text(DBI_SESSION* s, long request, const char* text)
{
    s->arg_text = const_cast<char*>(text);
    call(s, request);
    return 0;
}

} // namespace

long QWAPI DBI_Prepare(DBI_SESSION* s, const char* text, long option)
{
    s->arg_text = const_cast<char*>(text);
    s->arg_int = option;
    return send(s, DBIREQ_PREPARE);
}

long QWAPI DBI_PrepareWithParms(DBI_SESSION* s, const char* text, shlist* parameters, const char* name)
{
    if (name != nullptr)
        s->arg_name = const_cast<char*>(name);
    s->arg_ptr = reinterpret_cast<uintptr_t>(parameters);
    s->arg_text = const_cast<char*>(text);
    return send(s, DBIREQ_PREPARE_PARMS);
}

long QWAPI DBI_Describe(DBI_SESSION* s, long option, shlist** columns)
{
    s->arg_int = option;
    send(s, DBIREQ_DESCRIBE);
    if (columns != nullptr)
        *columns = s->columns;
    return 0;
}

// A null text leaves arg_text as it stands. With bind nonzero the driver binds first, and a bind
// error ends the call before anything is executed.
long QWAPI DBI_Execute(DBI_SESSION* s, long bind, const char* text)
{
    if (text != nullptr)
        s->arg_text = const_cast<char*>(text);
    if (bind != 0) {
        call(s, DBIREQ_BIND);
        if (is_error(s))
            return 0;
    }
    return send(s, DBIREQ_EXECUTE);
}

long QWAPI DBI_FetchNext(DBI_SESSION* s, shlist** columns)
{
    send(s, DBIREQ_FETCH_NEXT);
    if (columns != nullptr)
        *columns = s->columns;
    return 0;
}

// These senders copy nothing out; what the driver reports stays in the block.
long QWAPI DBI_FetchFirst(DBI_SESSION* s) { return send(s, DBIREQ_FETCH_FIRST); }
long QWAPI DBI_FetchPrev(DBI_SESSION* s) { return send(s, DBIREQ_FETCH_PRIOR); }
long QWAPI DBI_FetchRandom(DBI_SESSION* s) { return send(s, DBIREQ_FETCH_RANDOM); }
long QWAPI DBI_FetchRelative(DBI_SESSION* s) { return send(s, DBIREQ_FETCH_RELATIVE); }
long QWAPI DBI_FetchLast(DBI_SESSION* s) { return send(s, DBIREQ_FETCH_LAST); }
long QWAPI DBI_RuntimeFetchNext(DBI_SESSION* s) { return send(s, DBIREQ_RUNTIME_FETCH); }
long QWAPI DBI_AltFetchNext(DBI_SESSION* s) { return send(s, DBIREQ_FETCH_NEXT_ALT); }
long QWAPI DBI_GetNextResultSet(DBI_SESSION* s) { return send(s, DBIREQ_NEXT_RESULT_SET); }
long QWAPI DBI_DynamicBind(DBI_SESSION* s) { return send(s, DBIREQ_BIND); }
long QWAPI DBI_Cancel(DBI_SESSION* s) { return send(s, DBIREQ_CANCEL); }

long QWAPI DBI_Rows(DBI_SESSION* s, long* rows)
{
    ask(s, DBIREQ_ROWS, rows);
    return 0;
}

long QWAPI DBI_GetSelectItems(DBI_SESSION* s, long* count)
{
    ask(s, DBIREQ_SELECT_COUNT, count);
    return 0;
}

long QWAPI DBI_GetSelectInfo(DBI_SESSION* s, DBI_BIND* records, long count)
{
    s->select_count = count;
    s->select_buffer = records;
    return send(s, DBIREQ_SELECT_INFO);
}

long QWAPI DBI_BindSelectBuffer(DBI_SESSION* s, DBI_BIND* records, long count)
{
    s->select_buffer = records;
    s->select_count = count;
    return send(s, DBIREQ_BIND_SELECT);
}

long QWAPI DBI_RuntimeExecute(DBI_SESSION* s, const char* name, long cursor_flag, const char* text)
{
    s->arg_name = const_cast<char*>(name);
    s->arg_text = const_cast<char*>(text);
    s->arg_ptr = static_cast<uintptr_t>(cursor_flag);
    return send(s, DBIREQ_RUNTIME_EXECUTE);
}

// The same text is sent twice, to be prepared and then executed; a prepare error skips the
// execute.
long QWAPI DBI_Step(DBI_SESSION* s, const char* text)
{
    send_text(s, DBIREQ_PREPARE_IMMEDIATE, text);
    if (is_error(s))
        return 0;
    return send_text(s, DBIREQ_EXECUTE_IMMEDIATE, text);
}

// Start, prepare, execute and commit run in that order, and an error stops the rest. A failed step
// returns 0 with neither commit nor rollback done here, so the caller must read the status and
// settle the transaction.
long QWAPI DBI_Command_Tran(DBI_SESSION* s, const char* text)
{
    DBI_StartTran(s);
    if (is_error(s))
        return 0;
    send_text(s, DBIREQ_PREPARE_IMMEDIATE, text);
    if (is_error(s))
        return 0;
    send_text(s, DBIREQ_EXECUTE_IMMEDIATE, text);
    if (is_error(s))
        return 0;
    return DBI_Commit(s);
}

namespace {

/* Copies the statement with every "?" outside quotes replaced by the driver's marker text.
 * Null when the driver gave an empty marker or memory ran out. */
char* rewrite_markers(DBI_SESSION* s, const char* text)
{
    long capacity = 0, length = 0;
    char* out = nullptr;
    char quote = 0;
    long marker = 0;
    char one[2] = {0, 0};
    char marker_buffer[80];
    for (const char* p = text; *p != 0; ++p) {
        if (quote != 0) {
            if (*p == quote) {
                // A doubled quote does not end the quoted part: in 'it''s ?' the first of the pair
                // is appended here, the second by the common append below, and the ? is still
                // copied as plain text.
                if (p[1] == quote) {
                    one[0] = *p;
                    qwstg_str_build(s->storage, nullptr, &out, &capacity, &length, one);
                    ++p;
                } else {
                    quote = 0;
                }
            }
        } else if (*p == '\'' || *p == '"') {
            quote = *p;
        } else if (*p == '?') {
            marker_buffer[0] = 0;
            // Markers are numbered from 1 in text order: if the driver answers :1 and :2, then a =
            // ? and b = '?' and c = ? becomes a = :1 and b = '?' and c = :2.
            s->arg_int = ++marker;
            s->arg_ptr = reinterpret_cast<uintptr_t>(marker_buffer);
            s->answer = 0;
            call(s, DBIREQ_MARKER_TEXT);
            const char* marker_text = reinterpret_cast<const char*>(s->answer);
            if (marker_text == nullptr || *marker_text == 0) {
                if (out) qwstg_fee(s->storage, out);
                return nullptr;
            }
            // Appended at once because the next marker reuses the buffer; the continue keeps the ?
            // itself out of the copy.
            qwstg_str_build(s->storage, nullptr, &out, &capacity, &length, marker_text);
            continue;
        }
        one[0] = *p;
        qwstg_str_build(s->storage, nullptr, &out, &capacity, &length, one);
    }
    // An empty text has built nothing; the empty string returned for it keeps null as the sign of
    // failure.
    if (out == nullptr)
        out = qwstg_strdup(s->storage, "", nullptr);
    return out;
}

long describe_with_markers(DBI_SESSION* s, const char* text, long can_request, long describe_request)
{
    // An answer of 0, also what remains when the driver does not answer, ends the operation before
    // anything is prepared.
    s->answer = 0;
    call(s, can_request);
    if (s->answer == 0)
        return 0;
    char* rewritten = rewrite_markers(s, text ? text : "");
    if (rewritten == nullptr)
        return 0;
    if (*rewritten == 0) {
        qwstg_fee(s->storage, rewritten);
        return 0;
    }
    send_text(s, DBIREQ_PREPARE_IMMEDIATE, rewritten);
    // The copy is freed next, so the block must not keep its address; the execute below therefore
    // goes out with a null arg_text.
    s->arg_text = nullptr;
    qwstg_fee(s->storage, rewritten);
    if (is_error(s))
        return 0;
    s->answer = 0;
    call(s, DBIREQ_NEEDS_EXECUTE);
    // An answer of 0 leads to the execute; any other goes straight from prepare to describe.
    if (s->answer == 0) {
        call(s, DBIREQ_EXECUTE_IMMEDIATE);
        if (is_error(s))
            return 0;
    }
    // rewrite_markers leaves the last marker number here, 2 after two markers, and the describe
    // must not take it for its option.
    s->arg_int = 0;
    return send(s, describe_request);
}

} // namespace

long QWAPI DBI_DescribeInput(DBI_SESSION* s, const char* text)
{
    return describe_with_markers(s, text, DBIREQ_CAN_DESCRIBE_INPUT, DBIREQ_DESCRIBE_INPUT);
}

long QWAPI DBI_DescribeOutput(DBI_SESSION* s, const char* text)
{
    return describe_with_markers(s, text, DBIREQ_CAN_DESCRIBE_OUTPUT, DBIREQ_DESCRIBE_OUTPUT);
}

long QWAPI DBI_Parse(DBI_SESSION* s, const char* text) { return send_text(s, DBIREQ_PARSE, text); }

long QWAPI DBI_OuterJoinSyntax(DBI_SESSION* s, const char* text, char** result)
{
    s->arg_text = const_cast<char*>(text);
    ask(s, DBIREQ_OUTER_JOIN, result);
    return 0;
}

long QWAPI DBI_ExecPlan(DBI_SESSION* s, const char* text, char** plan)
{
    s->arg_text = const_cast<char*>(text);
    ask(s, DBIREQ_EXEC_PLAN, plan);
    return 0;
}

/* ---- literals and identifiers */

long QWAPI DBI_DateString(DBI_SESSION* s, const PSH_TIME* value, char** literal)
{
    s->arg_ptr = reinterpret_cast<uintptr_t>(value);
    ask(s, DBIREQ_DATE_LITERAL, literal);
    return 0;
}

long QWAPI DBI_DecimalString(DBI_SESSION* s, char* text)
{
    s->arg_ptr = reinterpret_cast<uintptr_t>(text);
    return send(s, DBIREQ_DECIMAL_LITERAL);
}

long QWAPI DBI_DoubleString(DBI_SESSION* s, double* value)
{
    s->arg_ptr = reinterpret_cast<uintptr_t>(value);
    return send(s, DBIREQ_DOUBLE_LITERAL);
}

long QWAPI DBI_NumericString(DBI_SESSION* s, char* text, short size, char separator, long use_driver, long flag)
{
    // Only the first comma is replaced, in the caller's own text: 3,14 becomes 3.14. This happens
    // even when use_driver is 0, where the driver is not called.
    if (text != nullptr && separator == ',') {
        if (char* comma = strchr(text, ','))
            *comma = '.';
    }
    if (use_driver == 0)
        return 0;
    s->arg_ptr = reinterpret_cast<uintptr_t>(text);
    s->arg_6 = static_cast<uintptr_t>(static_cast<long>(size));
    s->arg_7 = flag != 0 ? 1 : 0;
    return send(s, DBIREQ_NUMERIC_LITERAL);
}

// output must hold 2 * strlen(word) + 3 bytes, 13 for a word of 5, since arg_6 promises the driver
// that much. It is emptied first, so an empty result tells callers such as append_delimited to use
// the word as it is.
long QWAPI DBI_DelimitReservedWord(DBI_SESSION* s, const char* word, char* output)
{
    if (output == nullptr)
        return 0;
    output[0] = 0;
    if (s->no_delimit != 0 || word == nullptr)
        return 0;
    s->arg_text = const_cast<char*>(word);
    s->arg_ptr = reinterpret_cast<uintptr_t>(output);
    s->arg_6 = 2 * strlen(word) + 3;
    return send(s, DBIREQ_DELIMIT);
}

// Counts first so that one allocation has the exact size: it's has 4 characters and 1 quote, so 6
// bytes hold it''s and the NUL. A null text gives an empty string, a failed allocation a null
// copy.
long QWAPI DBI_DoubleTheQuotes(DBI_SESSION* s, const char* text, char** copy)
{
    size_t quotes = 0, length = 0;
    if (text != nullptr)
        for (const char* p = text; *p; ++p, ++length)
            quotes += *p == '\'';
    char* out = static_cast<char*>(qwstg_alc(s->storage, length + quotes + 1, nullptr));
    if (out != nullptr) {
        char* q = out;
        for (size_t i = 0; i < length; ++i) {
            *q++ = text[i];
            if (text[i] == '\'')
                *q++ = '\'';
        }
        *q = 0;
    }
    if (copy != nullptr)
        *copy = out;
    return 0;
}

long QWAPI DBI_GetQWTypeString(DBI_SESSION* s)
{
    // One buffer serves every call and session, so the text behind answer lasts until the next
    // call; copy it to keep it longer.
    static char buffer[250];
    message_text(s->arg_int, buffer, sizeof buffer);
    s->answer = reinterpret_cast<uintptr_t>(buffer);
    return 0;
}

/* ---- handles, identity, blobs */

long QWAPI DBI_DBHandle(DBI_SESSION* s, short kind, void** handle)
{
    // Kind 0 hands the driver the native handle, other kinds the address of the block. Kind 100
    // skips the driver, so the caller gets the block's own address.
    s->arg_ptr = kind != 0 ? reinterpret_cast<uintptr_t>(s) : s->native_handle;
    s->arg_int = kind;
    if (kind != 100)
        call(s, DBIREQ_DB_HANDLE);
    if (handle != nullptr)
        *handle = reinterpret_cast<void*>(s->arg_ptr);
    return 0;
}

long QWAPI DBI_GetTimestamp(DBI_SESSION* s, void** value)
{
    ask(s, DBIREQ_TIMESTAMP, value);
    return 0;
}

long QWAPI DBI_GetIdentityValue(DBI_SESSION* s, void* a, long b, long c, const char* d, const char* e, short f,
                                void** value)
{
    s->arg_ptr = reinterpret_cast<uintptr_t>(a);
    s->arg_6 = static_cast<uintptr_t>(b);
    s->arg_7 = static_cast<uintptr_t>(c);
    s->arg_4 = reinterpret_cast<uintptr_t>(d);
    s->arg_5 = reinterpret_cast<uintptr_t>(e);
    s->arg_int = f;
    ask(s, DBIREQ_IDENTITY, value);
    return 0;
}

HRESULT QWAPI DBI_GetDriverObjects(DBI_SESSION* s, long kind, void* out)
{
    if (s == nullptr || out == nullptr)
        return E_INVALIDARG;
    s->arg_ptr = reinterpret_cast<uintptr_t>(out);
    s->arg_6 = static_cast<uintptr_t>(kind);
    call(s, DBIREQ_DRIVER_OBJECTS);
    // Says only that the request was sent; a driver failure shows in the status.
    return S_OK;
}

namespace {

// arg_ptr is left to the caller, since a write passes its blob there. The clearing afterwards
// spares answer, from which DBI_ReadBlob still has to take its result.
void blob_request(DBI_SESSION* s, long request, qwstg_context* storage, qwstg_subpool* subpool, const char* column,
                  const char* table, const char* from_text)
{
    s->arg_6 = reinterpret_cast<uintptr_t>(storage);
    s->arg_8 = reinterpret_cast<uintptr_t>(subpool);
    s->arg_text = const_cast<char*>(from_text);
    s->arg_4 = reinterpret_cast<uintptr_t>(column);
    s->arg_5 = reinterpret_cast<uintptr_t>(table);
    call(s, request);
    // arg_ptr to arg_8: the six words that named the blob.
    s->arg_ptr = s->arg_4 = s->arg_5 = s->arg_6 = s->arg_7 = s->arg_8 = 0;
}

} // namespace

long QWAPI DBI_ReadBlob(DBI_SESSION* s, qwstg_context* storage, qwstg_subpool* subpool, const char* column,
                        const char* table, const char* from_text, void** blob)
{
    s->answer = 0;
    blob_request(s, DBIREQ_READ_BLOB, storage, subpool, column, table, from_text);
    store_answer(s, blob);
    return 0;
}

long QWAPI DBI_WriteBlob(DBI_SESSION* s, qwstg_context* storage, qwstg_subpool* subpool, const char* column,
                         const char* table, const char* from_text, void* blob)
{
    // Must precede blob_request, which sends arg_ptr and then clears it.
    s->arg_ptr = reinterpret_cast<uintptr_t>(blob);
    blob_request(s, DBIREQ_WRITE_BLOB, storage, subpool, column, table, from_text);
    return 0;
}
