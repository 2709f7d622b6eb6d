/* Rows written through stored procedures: a method of kind "SP" turns the row into the
 * procedure's parameter list (column values, new or original, computed fields, expressions and
 * unused placeholders), the call goes through the database interface's remote-procedure call after
 * a SQL preview, and output parameters are copied back into the row's items. The caller checks
 * the rows affected. Relies on the database interface, the evaluator and the row store. */
#include <stddef.h>
#include <stdio.h>
#include <string.h>
#include "grid/data/update.h"
#include "values/values.h"

namespace {

/* The parameter record of the remote-procedure call: 80 bytes, read and filled by the driver. */
#pragma pack(push, 1)
struct RF_PROC_PARAM {
    // Every buffer a record points to comes from the session's storage, and procedureArgsFree
    // gives it back there; a null pointer is simply skipped.
    void* data;
    int32_t indicator; /* -1 null */
    int32_t length;
    int32_t scale; /* decimal data */
    int32_t type;  /* the driver's type code */
    uint8_t reserved20[16];
    int32_t text_size; /* the text buffer of a number passed as text */
    uint16_t output;
    uint16_t reserved42[2];
    uint16_t decimal_text;
    void* out_48; /* buffers the database interface may fill on output */
    uint8_t reserved52[8];
    void* out_60;
    void* out_64;
    uint8_t reserved68[12];
};
#pragma pack(pop)
// These offsets hold only with 4-byte pointers: data takes bytes 0 to 3, three int32_t fields
// follow, and type lands at 16. A build with 8-byte pointers stops here instead of handing the
// driver a shifted record.
static_assert(sizeof(RF_PROC_PARAM) == 80 && offsetof(RF_PROC_PARAM, type) == 16 &&
                  offsetof(RF_PROC_PARAM, text_size) == 36 && offsetof(RF_PROC_PARAM, output) == 40 &&
                  offsetof(RF_PROC_PARAM, decimal_text) == 46 && offsetof(RF_PROC_PARAM, out_48) == 48 &&
                  offsetof(RF_PROC_PARAM, out_60) == 60 && offsetof(RF_PROC_PARAM, out_64) == 64,
              "procedure parameter record");

constexpr int32_t kText = 2, kDouble = 3, kDate = 7, kTime = 8, kDateTime = 9, kTimestamp = 18, kUnused = 20,
                  kReal = 21;
constexpr int kDateLength = 44, kTimestampBytes = 32, kDecimalText = 44, kNumberText = 36;
// Only kOrig is tested when a column value is picked; any other value code takes the row's current
// item.
enum : uint16_t { kOrig = 4, kNew = 5 };
enum : uint16_t { kOut = 2, kInOut = 3 };

// Zero filling matters to the callers: a fresh record means not null, not an output and no
// buffers, so they set only the fields that differ. The result may be null.
void* alloc(DBI_SESSION* s, size_t size)
{
    void* p = qwstg_alc(s->storage, size, s->subpool);
    if (p)
        memset(p, 0, size);
    return p;
}

// The length counts the terminating zero, so "abc" is passed with length 4. Null text still gets a
// one-byte zeroed buffer and length 1, with the indicator set to -1.
void textParam(DBI_SESSION* s, RF_PROC_PARAM* p, const char* text)
{
    size_t length = text ? strlen(text) : 0;
    p->type = kText;
    p->data = alloc(s, length + 1);
    if (p->data && text)
        memcpy(p->data, text, length + 1);
    p->length = static_cast<int32_t>(length + 1);
    if (!text)
        p->indicator = -1;
}

// size is the number of bytes allocated and copied, while length is what the record reports; the
// two differ for dates, which copy a PSH_TIME but report kDateLength. A null value keeps its
// zeroed buffer and is marked by the indicator.
void fixedParam(DBI_SESSION* s, RF_PROC_PARAM* p, int32_t type, const void* value, size_t size, int32_t length)
{
    p->type = type;
    p->data = alloc(s, size);
    p->length = length;
    if (!value)
        p->indicator = -1;
    else if (p->data)
        memcpy(p->data, value, size);
}

// The value is copied into a buffer of the record's own, because the fetched item is released at
// the end of this function, before the procedure is called.
void columnParam(RF_UPDATE_CONTEXT& u, RF_PROC_PARAM* p, const RF_METHOD_ARG& a, RF_ROW* row)
{
    DBI_SESSION* s = u.session;
    RF_DEFINITION* def = u.definition;
    int c = a.column;
    const RF_COLUMN& col = def->columns[c];
    RF_ROW_HEADER* h = rfRowHeader(row);
    RF_ITEM_SLOT slot = row->items[c];
    // A row keeps an original only for some columns; where there is none, the current item is sent
    // even though the original was asked for.
    if (a.value == kOrig && h->originals && h->originals[c] != RF_NO_ORIGINAL)
        slot = h->originals[c];
    void* value = rfItemValueFetch(u.grid, c, def->storage_mode, slot);
    if (a.direction == kOut || a.direction == kInOut)
        p->output = 1;
    switch (col.coltype) {
    case RF_COLTYPE_CHAR:
        textParam(s, p, static_cast<const char*>(value));
        if (!value)
            p->length = 1;
        break;
    case RF_COLTYPE_NUMBER:
        fixedParam(s, p, kDouble, value, sizeof(double), sizeof(double));
        break;
    case RF_COLTYPE_DATETIME:
    case RF_COLTYPE_DATE:
    case RF_COLTYPE_TIME:
        fixedParam(s, p,
                   col.coltype == RF_COLTYPE_DATETIME ? kDateTime
                   : col.coltype == RF_COLTYPE_DATE   ? kDate
                                                      : kTime,
                   value, sizeof(PSH_TIME), kDateLength);
        break;
    case RF_COLTYPE_TIMESTAMP:
        p->type = kTimestamp;
        p->data = alloc(s, kTimestampBytes);
        p->length = kTimestampBytes;
        if (!value)
            p->indicator = -1;
        else if (p->data)
            snprintf(static_cast<char*>(p->data), kTimestampBytes, "%s", static_cast<const char*>(value));
        break;
    case RF_COLTYPE_DECIMAL:
        p->type = kText;
        p->data = alloc(s, kDecimalText);
        p->length = kDecimalText;
        // The decimal travels as text, so this mark and the scale taken from the value go with it;
        // procedureOutputs converts the text back.
        p->decimal_text = 1;
        if (!value)
            p->indicator = -1;
        else if (p->data) {
            ConvDecimalToAscii(static_cast<char*>(p->data), static_cast<const PSH_DEC*>(value));
            p->scale = static_cast<const PSH_DEC*>(value)->scale;
        }
        break;
    case RF_COLTYPE_REAL:
        if (u.numbers_as_text) {
            p->type = kText;
            p->data = alloc(s, kNumberText);
            p->text_size = kNumberText;
            if (!value)
                p->indicator = -1;
            else if (p->data) {
                std::string text = rfUpdateNumberText(u, *static_cast<const float*>(value));
                snprintf(static_cast<char*>(p->data), kNumberText, "%s", text.c_str());
                // Unlike textParam, the length here leaves out the terminating zero, and the
                // indicator repeats it: "12.5" gives 4 in both. The size of the whole buffer is in
                // text_size.
                p->length = static_cast<int32_t>(strlen(static_cast<char*>(p->data)));
                p->indicator = p->length;
            }
        } else {
            fixedParam(s, p, kReal, value, sizeof(float), sizeof(float));
        }
        break;
    case RF_COLTYPE_LONG:
    case RF_COLTYPE_ULONG:
        fixedParam(s, p, kUnused, value, sizeof(int32_t), sizeof(int32_t));
        break;
    // The record stays without a type or data, and procedureOutputs passes over it because data is
    // null.
    default:
        break;
    }
    rfItemValueRelease(u.grid, c, def->storage_mode, value);
}

/* The computed field of the name (ignoring case) formatted for the row; null when there is none. */
char* computeText(RF_UPDATE_CONTEXT& u, const char* name, int32_t index)
{
    RF_INSTANCE* g = u.grid;
    // The first computed field with the name wins. The returned text belongs to the caller, which
    // frees it to the grid's storage.
    for (int32_t i = 0; name && i < g->compute_count; i++) {
        RF_GOB* object = g->computes[i];
        if (!object || !object->name || _stricmp(object->name, name) != 0)
            continue;
        // a row of another buffer is formatted for the current row, as the evaluator has no other
        const int32_t saved = g->eval_row;
        g->eval_row = u.buffer == RF_PRIMARY ? index : u.definition->current_row;
        long result = 0;
        char* text = rfFormatValue(g, object, &result);
        // The evaluation row is state of the whole grid, so it is put back before anything else
        // evaluates an expression.
        g->eval_row = saved;
        return text;
    }
    return nullptr;
}

// Adds one record per argument, in argument order, whatever its source, because procedureOutputs
// later pairs arguments and records by position. On false the list may be partly filled, and the
// caller still has to free it.
bool procedureArgs(RF_UPDATE_CONTEXT& u, const RF_METHOD& m, int32_t index, RF_ROW** rows, shlist* list)
{
    DBI_SESSION* s = u.session;
    for (uint16_t i = 0; i < m.arg_count; i++) {
        const RF_METHOD_ARG& a = m.args[i];
        auto* p = static_cast<RF_PROC_PARAM*>(alloc(s, sizeof(RF_PROC_PARAM)));
        if (!p)
            return false;
        switch (a.source) {
        case RF_MARG_UNUSED:
            p->type = kUnused;
            p->data = alloc(s, 8);
            p->indicator = -1;
            break;
        case RF_MARG_EXPRESSION:
        case RF_MARG_COMPUTE: {
            char* text = a.source == RF_MARG_EXPRESSION
                             ? (a.expression ? rfValueToTextAt(u.grid, a.expression, index) : nullptr)
                             : computeText(u, a.compute_name ? a.compute_name : a.name, index);
            // A missing text is passed as an empty string and then marked null; the text itself
            // came from the grid's storage, so it is freed there and not to the session's.
            textParam(s, p, text ? text : "");
            if (!text)
                p->indicator = -1;
            else
                qwstg_fee(u.grid->stg, text);
            break;
        }
        case RF_MARG_COLUMN:
            // Columns count from 1 and column_limit is exclusive: with a limit of 4, columns 1 to
            // 3 are valid. For any other number the record stays zeroed but is still added, which
            // keeps the later positions right.
            if (a.column >= 1 && a.column < u.definition->column_limit)
                columnParam(u, p, a, rows[index]);
            break;
        default:
            break;
        }
        if (!shlist_insert(list, p)) {
            qwstg_fee(s->storage, p);
            return false;
        }
    }
    return true;
}

/* The output arguments' values into their columns; false when the disk storage could not take one
 * (its item keeps the old value). */
bool procedureOutputs(RF_UPDATE_CONTEXT& u, const RF_METHOD& m, int32_t index, RF_ROW** rows, shlist* list)
{
    RF_INSTANCE* g = u.grid;
    RF_DEFINITION* def = u.definition;
    shlist_node* n = list->first;
    // Arguments and records advance together, so even a skipped argument must step to the next
    // node.
    for (uint16_t i = 0; i < m.arg_count && n; i++, n = n->next) {
        const RF_METHOD_ARG& a = m.args[i];
        auto* p = static_cast<RF_PROC_PARAM*>(n->data);
        if ((a.direction != kOut && a.direction != kInOut) || a.column < 1 || a.column >= def->column_limit ||
            !p->data)
            continue;
        int c = a.column;
        void* value = nullptr;
        switch (def->columns[c].coltype) {
        case RF_COLTYPE_CHAR:
            // The item needs a copy in the grid's storage, since the record's buffer is freed
            // right after the outputs are taken.
            value = qwstg_strdup(g->stg, static_cast<const char*>(p->data), g->stg_pool);
            break;
        case RF_COLTYPE_TIMESTAMP:
            value = qwstg_alc(g->stg, kTimestampBytes, g->stg_pool);
            if (value)
                snprintf(static_cast<char*>(value), kTimestampBytes, "%s", static_cast<const char*>(p->data));
            break;
        case RF_COLTYPE_DECIMAL: {
            PSH_DEC d{};
            ConvAsciiToDecimal(&d, static_cast<const char*>(p->data));
            value = rfItemValueCopy(g, c, &d);
            break;
        }
        case RF_COLTYPE_REAL:
            // This must follow the same flag as columnParam, which decides whether the buffer
            // holds characters or a binary float.
            if (u.numbers_as_text) {
                float f = static_cast<float>(atof(static_cast<const char*>(p->data)));
                value = rfItemValueCopy(g, c, &f);
            } else {
                value = rfItemValueCopy(g, c, p->data);
            }
            break;
        case RF_COLTYPE_NUMBER:
        case RF_COLTYPE_DATETIME:
        case RF_COLTYPE_DATE:
        case RF_COLTYPE_TIME:
        case RF_COLTYPE_LONG:
        case RF_COLTYPE_ULONG:
            value = rfItemValueCopy(g, c, p->data);
            break;
        default:
            continue; /* blobs keep their item */
        }
        // The old slot is remembered before the store replaces it and freed only after the store
        // succeeded; on failure the item still uses it.
        const RF_ITEM_SLOT old = rows[index]->items[c];
        if (!rfItemValueStore(g, def->storage_mode, rows, index, c, value))
            return false; /* the item keeps the old value */
        rfItemValueFreeStored(g, rfRowHeader(rows[index]), c, def->storage_mode, old);
    }
    return true;
}

// Also serves a list that was only partly filled. A record's buffers go first, since their
// pointers are read from the record.
void procedureArgsFree(DBI_SESSION* s, shlist* list)
{
    for (shlist_node* n = list->first; n; n = n->next) {
        auto* p = static_cast<RF_PROC_PARAM*>(n->data);
        for (void* buffer : {p->out_60, p->out_64, p->out_48, p->data})
            if (buffer)
                qwstg_fee(s->storage, buffer);
        qwstg_fee(s->storage, p);
    }
    shlist_delete(list);
}

}  // namespace

// Returns 1 when the procedure ran and its outputs were stored, 0 on failure or when the preview
// stopped the update, and 2 when the row was gone after the preview event. procedureGuard counts 2
// as done and checks the affected rows only after 1.
int rfUpdateCallProcedure(RF_UPDATE_CONTEXT& u, const RF_METHOD& m, int32_t index, RF_ROW** rows, char kind)
{
    RF_INSTANCE* g = u.grid;
    DBI_SESSION* s = u.session;
    /* the driver says whether it calls procedures */
    uint8_t scratch[64] = {};
    s->arg_ptr = reinterpret_cast<uintptr_t>(scratch);
    s->answer = 0;
    rfUpdateDriverRequest(s, DBIREQ_249);
    // The pointer leads to a local array, so it must not stay in the session after the request.
    s->arg_ptr = 0;
    if (s->answer == 0) {
        // A status set by the driver is kept; otherwise -1 makes the refusal show as a failure.
        if (s->status == 0)
            s->status = -1;
        return 0;
    }
    s->status = 0;
    // This text serves the preview and stays in the context; the call itself uses the procedure
    // name and the parameter list, so editing the preview does not change what runs.
    u.sql = std::string("execute ") + (m.procedure ? m.procedure : "") + " ";
    // The row's address is remembered because the event's script may move or remove rows, which
    // would make the index point elsewhere.
    const RF_ROW* row = rows[index];
    rfSetPreviewText(g, u.sql.c_str());
    if (rfNotifyWanted(g, RFN_SQL)) {
        uint32_t type = kind == RF_UPDATE_DELETE ? 3 : kind == RF_UPDATE_INSERT ? 2 : 4;
        rfSetNotifyWords(g, 3, type, reinterpret_cast<uint32_t>(g->sql_preview), static_cast<uint32_t>(u.buffer),
                         static_cast<uint32_t>(u.row));
        // Only the answer 1 has an effect here. rfUpdateExecute differs: there, any other nonzero
        // answer skips the statement.
        if (rfNotifyAfterEvent(g, RFN_SQL) == 1) {
            rfSetPreviewText(g, nullptr);
            u.stopped = true;
            s->status = -1;
            s->message[0] = 0;
            return 0;
        }
    }
    rfSetPreviewText(g, nullptr);
    // Refreshes both rows and index to where the row is now, so the code below must use these and
    // not values saved earlier.
    if (!rfUpdateFindRow(u, row, rows, index))
        return 2;
    shlist* list = shlist_new(s->storage, s->subpool);
    if (!list) {
        s->status = -1;
        return 0;
    }
    // The parameters are built after the event, so changes its script made to the row are sent.
    if (!procedureArgs(u, m, index, rows, list)) {
        procedureArgsFree(s, list);
        s->status = -1;
        return 0;
    }
    DBI_RPC_DoCall(s, m.procedure, list, nullptr, nullptr, 0);
    if (s->status != 0) {
        procedureArgsFree(s, list);
        return 0;
    }
    // The outputs are read from the records' buffers, so this has to come before the list is
    // freed. The result is held in a variable so that both outcomes free the list.
    const bool kept = procedureOutputs(u, m, index, rows, list);
    procedureArgsFree(s, list);
    if (!kept) {
        rfSessionValueNotKept(s);
        return 0;
    }
    return 1;
}
