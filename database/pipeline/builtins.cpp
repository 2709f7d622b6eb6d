/* The pipeline object's routines (create, destroy, Start, Repair, Cancel), the callback through
 * which a running pipeline reports to the script (FN_PipelineNotify), and the loading of a
 * pipeline definition from the session's libraries when the object's name field is assigned.
 * Field 1 of the object holds a record's address as a long that any script can change: every
 * routine accepts only records that create made in the same session and not yet destroyed.
 * Relies on: the built-in frame (builtins/values), transaction objects (database/esql), the window
 * layer's events and control records, the library files. */
#include <string.h>

#include <mutex>
#include <set>
#include <utility>

#include "builtins/values/builtins.h"
#include "database/esql/esql.h"
#include "database/pipeline/internal.h"
#include "diagnostics/ide/ide.h"
#include "objects/instances/local/local.h"
#include "objects/libfiles.h"
#include "objects/objects.h"
#include "windows/windowlayer.h"

namespace qw::pipeline {

namespace {

constexpr unsigned long kFieldRecord = 1, kFieldSyntax = 2, kFieldName = 3, kFieldRead = 4, kFieldWritten = 5,
                        kFieldErrors = 6;
constexpr unsigned short kDataStoreClass = 16499;
constexpr long kEventEnd = 645, kEventMeter = 646, kEventStart = 647;
/* The longest entry name a library holds, without the NUL. */
constexpr size_t kEntryNameMax = 127;
constexpr const char kEntryExtension[] = ".srp";

/* The records create made, with their session. */
std::mutex g_live_lock;
std::set<std::pair<obthis*, DPinfo*>>& live()
{
    static std::set<std::pair<obthis*, DPinfo*>> records;
    return records;
}

bool is_live(obthis* s, DPinfo* r)
{
    std::lock_guard<std::mutex> lock(g_live_lock);
    return r != nullptr && live().count({s, r}) != 0;
}

OB_RTINST* current_object(obthis* s, bool* null)
{
    OB_RTINST* object = nullptr;
    int is_null = 0;
    ot_get_curr_obinst_expr(s, &object, &is_null);
    *null = is_null != 0 || object == nullptr;
    return object;
}

OB_RTINST* object_arg(obthis* s, bool* null)
{
    OB_RTINST* object = nullptr;
    int is_null = 0;
    ot_get_obinstarg(s, &object, &is_null);
    *null = is_null != 0 || object == nullptr;
    return object;
}

/* The live record of the object's field 1, or null (a forged or stale address included). */
DPinfo* record_of_object(obthis* s, OB_RTINST* object)
{
    auto* r = reinterpret_cast<DPinfo*>(static_cast<uintptr_t>(static_cast<unsigned long>(
        ob_get_long_field(s, object, kFieldRecord))));
    return is_live(s, r) ? r : nullptr;
}

/* ---- retrieval values */

bool number_of(const OT_DATA_NODE* n, double* out)
{
    switch (n->type) {
    case OT_TYPE_INT: *out = static_cast<short>(n->data & 0xFFFF); return true;
    case OT_TYPE_UINT: *out = static_cast<unsigned short>(n->data & 0xFFFF); return true;
    case OT_TYPE_BOOL: *out = (n->data & 0xFFFF) != 0 ? 1 : 0; return true;
    case OT_TYPE_LONG: *out = static_cast<long>(n->data); return true;
    case OT_TYPE_ULONG: *out = static_cast<unsigned long>(n->data); return true;
    case OT_TYPE_REAL: {
        float f;
        memcpy(&f, &n->data, sizeof f);
        *out = f;
        return true;
    }
    case OT_TYPE_DOUBLE: memcpy(out, ot_node_ptr(n), sizeof *out); return true;
    case OT_TYPE_DEC: ConvDecToDouble(out, static_cast<const PSH_DEC*>(ot_node_ptr(n))); return true;
    default: return false;
    }
}

uint8_t kind_of_type(unsigned short type)
{
    switch (type) {
    case OT_TYPE_INT: case OT_TYPE_LONG: case OT_TYPE_REAL: case OT_TYPE_DOUBLE: case OT_TYPE_DEC:
    case OT_TYPE_BOOL: case OT_TYPE_UINT: case OT_TYPE_ULONG:
        return DP_VALUE_NUMBER;
    case OT_TYPE_STRING: return DP_VALUE_TEXT;
    case OT_TYPE_DATE: return DP_VALUE_DATE;
    case OT_TYPE_TIME: return DP_VALUE_TIME;
    case OT_TYPE_DATETIME: return DP_VALUE_DATETIME;
    default: return 0;
    }
}

/* A copy of one value in the record's storage, or null (a null value, another type). */
void* copy_value(DPinfo* r, const OT_DATA_NODE* n)
{
    if (n == nullptr || ot_node_is_null(n))
        return nullptr;
    switch (kind_of_type(n->type)) {
    case DP_VALUE_NUMBER: {
        double d = 0;
        number_of(n, &d);
        void* p = qwstg_alc(r->storage, sizeof d, nullptr);
        if (p) memcpy(p, &d, sizeof d);
        return p;
    }
    case DP_VALUE_TEXT: {
        const char* t = static_cast<const char*>(ot_node_ptr(n));
        return qwstg_strdup(r->storage, t ? t : "", nullptr);
    }
    case DP_VALUE_DATE: case DP_VALUE_TIME: case DP_VALUE_DATETIME: {
        void* p = qwstg_alc(r->storage, sizeof(PSH_TIME), nullptr);
        if (p) memcpy(p, ot_node_ptr(n), sizeof(PSH_TIME));
        return p;
    }
    default: return nullptr;
    }
}

/* Reads the retrieval values after the three objects into a new block: DP_ERR_ARGUMENTS for an
 * array whose items are of different types (the block freed), else 0. */
long read_values(obthis* s, DPinfo* r, unsigned long count, DPargs** out)
{
    *out = nullptr;
    if (count == 0)
        return 0;
    auto* values = static_cast<DPargs*>(
        qwstg_alc(r->storage, offsetof(DPargs, values) + count * sizeof(DPvalue), nullptr));
    if (values == nullptr)
        return DP_ERR_ARGUMENTS;
    memset(values, 0, offsetof(DPargs, values) + count * sizeof(DPvalue));
    long result = 0;
    for (unsigned long i = 0; i < count; ++i) {
        OT_DATA_NODE* n = ot_get_next_evaled_arg_no_convert(s);
        DPvalue& v = values->values[values->count++];
        v.items = -1;
        if (n == nullptr || result != 0)
            continue;
        if (!ot_node_is_array(n)) {
            v.kind = kind_of_type(n->type);
            v.value = copy_value(r, n);
            continue;
        }
        auto* array = static_cast<OB_NARRAY*>(ot_node_ptr(n));
        const unsigned long items = array ? ot_array_num_items(s, array) : 0;
        v.kind = kind_of_type(n->type);
        void** list = static_cast<void**>(qwstg_alc(r->storage, (items ? items : 1) * sizeof(void*), nullptr));
        if (list == nullptr)
            continue;
        memset(list, 0, (items ? items : 1) * sizeof(void*));
        v.value = list;
        v.items = static_cast<int16_t>(items);
        unsigned short item_type = 0;
        for (unsigned long k = 0; k < items; ++k) {
            const OT_DATA_NODE* item = ot_array_index(s, array, k);
            if (item == nullptr || ot_node_is_null(item))
                continue;
            // An array of type any holds values of their own types: all must be one.
            if (item_type != 0 && item->type != item_type && n->type == OT_TYPE_ANY) {
                result = DP_ERR_ARGUMENTS;
                break;
            }
            item_type = item->type;
            if (v.kind == 0)
                v.kind = kind_of_type(item->type);
            list[k] = copy_value(r, item);
        }
    }
    if (result != 0) {
        free_argument_values(r, values);
        return result;
    }
    *out = values;
    return 0;
}

/* The caller record attached to a pipeline record by create. */
DPcaller* caller_of(DPinfo* r) { return static_cast<DPcaller*>(r->caller); }

void set_transaction_failure(obthis* s, OB_RTINST* transaction, const DPstatus* st)
{
    if (transaction == nullptr)
        return;
    rtdb_set_status(s, transaction, -1, st->database_code, ob_get_long_field(s, transaction, RTDB_TR_ROWS), 0,
                    st->error_text ? st->error_text : "");
}

}  // namespace

}  // namespace qw::pipeline

using namespace qw::pipeline;
using namespace qw::builtins;

QW_EXTERN_C_BEGIN

void QWAPI FN_PipelineNotify(DPstatus* st, void* caller_record)
{
    auto* caller = static_cast<DPcaller*>(caller_record);
    if (st == nullptr || caller == nullptr)
        return;
    auto* s = static_cast<obthis*>(caller->session);
    try {
        switch (st->kind) {
        case DP_NOTIFY_METER:
            if (caller->pipeline_object) {
                ob_set_long_field(s, static_cast<OB_RTINST*>(caller->pipeline_object), kFieldRead, st->rows_read);
                ob_set_long_field(s, static_cast<OB_RTINST*>(caller->pipeline_object), kFieldWritten,
                                  st->rows_written);
                ob_set_long_field(s, static_cast<OB_RTINST*>(caller->pipeline_object), kFieldErrors,
                                  st->rows_in_error);
                FN_EvtFire(s, static_cast<OB_RTINST*>(caller->pipeline_object), 0, 0, kEventMeter);
            }
            break;
        case DP_NOTIFY_START:
            if (caller->pipeline_object)
                FN_EvtFire(s, static_cast<OB_RTINST*>(caller->pipeline_object), 0, 0, kEventStart);
            break;
        case DP_NOTIFY_END:
            if (caller->pipeline_object)
                FN_EvtFire(s, static_cast<OB_RTINST*>(caller->pipeline_object), 0, 0, kEventEnd);
            break;
        case DP_NOTIFY_ERROR_GRID:
            // The refused rows stay in the pipeline's own error window until the grid's window
            // can take the error object's place.
            break;
        case DP_NOTIFY_CLOSE:
            qwstg_fee(s->storage, caller);
            break;
        case DP_NOTIFY_DB_ERROR:
            set_transaction_failure(s,
                                    static_cast<OB_RTINST*>(st->result == DP_ERR_SOURCE ? caller->source_transaction
                                                                                        : caller->destination_transaction),
                                    st);
            break;
        default: break;
        }
    } catch (...) {
    }
}

long QWAPI fnpipeCreate(obthis* s, unsigned long)
{
    if (s == nullptr)
        return 0;
    try {
        bool null = false;
        OB_RTINST* object = current_object(s, &null);
        if (null)
            return return_long(s, 0, true);
        (void)object;
        DPinfo* r = FN_RtActive(s) ? DP_RTCreatePipe(s, FN_PipelineNotify) : nullptr;
        if (r != nullptr) {
            auto* caller = static_cast<DPcaller*>(qwstg_alc(s->storage, sizeof(DPcaller), nullptr));
            if (caller == nullptr) {
                DP_RTClosePipe(r);
                qwstg_fee(r->storage, r);
                r = nullptr;
            } else {
                memset(caller, 0, sizeof *caller);
                caller->session = s;
                r->caller = caller;
                std::lock_guard<std::mutex> lock(g_live_lock);
                live().insert({s, r});
            }
        }
        return return_long(s, static_cast<long>(reinterpret_cast<uintptr_t>(r)), false);
    } catch (...) {
        return 0;
    }
}

long QWAPI fnpipeDestroy(obthis* s, unsigned long)
{
    if (s == nullptr)
        return 0;
    try {
        bool null = false;
        OB_RTINST* object = current_object(s, &null);
        if (null)
            return return_int(s, 0, true);
        DPinfo* r = record_of_object(s, object);
        if (r == nullptr || !FN_RtActive(s))
            return return_int(s, -1, false);
        const long closed = DP_RTClosePipe(r);
        if (closed == DP_ERR_CLOSE_RUNNING)
            return return_int(s, DP_ERR_CLOSE_RUNNING, false);
        {
            std::lock_guard<std::mutex> lock(g_live_lock);
            live().erase({s, r});
        }
        qwstg_fee(r->storage, r);
        ob_set_long_field(s, object, kFieldRecord, 0);
        return return_int(s, closed == 0 ? 1 : -1, false);
    } catch (...) {
        return 0;
    }
}

long QWAPI fnCancel(obthis* s, unsigned long)
{
    if (s == nullptr)
        return 0;
    try {
        bool null = false;
        OB_RTINST* object = current_object(s, &null);
        if (null)
            return return_int(s, 0, true);
        DPinfo* r = record_of_object(s, object);
        if (r == nullptr)
            return return_int(s, -1, false);
        DP_RTCancelPipe(r);
        return return_int(s, 1, false);
    } catch (...) {
        return 0;
    }
}

long QWAPI fnRepair(obthis* s, unsigned long)
{
    if (s == nullptr)
        return 0;
    try {
        bool null = false, null_transaction = false;
        OB_RTINST* object = current_object(s, &null);
        OB_RTINST* transaction = object_arg(s, &null_transaction);
        if (null || null_transaction)
            return return_int(s, 0, true);
        RTDB_CONNECTION* connection = rtdb_transaction_resolve(s, transaction, 1);
        DPinfo* r = record_of_object(s, object);
        if (connection == nullptr || r == nullptr)
            return return_int(s, -1, false);
        if (DPcaller* caller = caller_of(r))
            caller->destination_transaction = transaction;
        const long answer =
            DP_RTRepairPipe(r, connection->session, ob_get_int_field(s, transaction, RTDB_TR_AUTOCOMMIT));
        return return_int(s, answer == 0 ? 1 : answer, false);
    } catch (...) {
        return 0;
    }
}

long QWAPI fnStart(obthis* s, unsigned long count)
{
    if (s == nullptr)
        return 0;
    try {
        bool null = false, null_source = true, null_destination = true, null_error = true;
        OB_RTINST* object = current_object(s, &null);
        OB_RTINST* source = count > 0 ? object_arg(s, &null_source) : nullptr;
        OB_RTINST* destination = count > 1 ? object_arg(s, &null_destination) : nullptr;
        OB_RTINST* error_object = count > 2 ? object_arg(s, &null_error) : nullptr;
        if (null || (count > 0 && null_source) || (count > 1 && null_destination) || (count > 2 && null_error))
            return return_int(s, 0, true);
        DPinfo* r = record_of_object(s, object);
        if (r == nullptr)
            return return_int(s, -1, false);
        if (r->running == 1)
            return return_int(s, DP_ERR_RUNNING, false);
        DPargs* values = nullptr;
        if (count > 3) {
            const long read = read_values(s, r, count - 3, &values);
            if (read != 0)
                return return_int(s, read, false);
        }
        long answer = -1;
        if (count >= 3) {
            RTDB_CONNECTION* from = rtdb_transaction_resolve(s, source, 1);
            RTDB_CONNECTION* to = rtdb_transaction_resolve(s, destination, 1);
            CTLDATA* control = FN_CtlFromObInst(s, error_object);
            const char* syntax = static_cast<const char*>(ob_get_ptr_field(s, object, kFieldSyntax));
            if (from && to && control && syntax && *syntax) {
                r->source = from->session;
                r->destination = to->session;
                r->argument_values = values;
                if (FN_RUNTIME_REC* rec = qw::windows::record_of(s))
                    r->instance = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(rec->module_instance));
                r->error_parent = control->owner_window;
                r->source_autocommit = static_cast<int16_t>(ob_get_int_field(s, source, RTDB_TR_AUTOCOMMIT));
                r->destination_autocommit =
                    static_cast<int16_t>(ob_get_int_field(s, destination, RTDB_TR_AUTOCOMMIT));
                r->error_window_style = control->style;
                r->error_object_kind = 1;
                if (ob_get_obinst_system_class(s, error_object) == kDataStoreClass) {
                    r->error_object_kind = 2;
                    r->error_window_style &= ~static_cast<uint32_t>(WS_CHILD);
                }
                if (DPcaller* caller = caller_of(r)) {
                    caller->pipeline_object = object;
                    caller->error_object = error_object;
                    caller->source_transaction = source;
                    caller->destination_transaction = destination;
                }
                const long run = DP_RTRunPipe(r, syntax);
                answer = run == 0 ? 1 : run;
                r->argument_values = nullptr;
            }
        }
        free_argument_values(r, values);
        return return_int(s, answer, false);
    } catch (...) {
        return 0;
    }
}

long QWAPI FN_PipelineLoadSyntax(obthis* s, OB_RTINST* object)
{
    if (s == nullptr || object == nullptr)
        return -1;
    try {
        const char* name = static_cast<const char*>(ob_get_ptr_field(s, object, kFieldName));
        if (name == nullptr || *name == 0)
            return 0;
        // A name too long for an entry names none: the syntax stays as it was.
        if (strlen(name) + sizeof kEntryExtension - 1 > kEntryNameMax)
            return 0;
        char entry[kEntryNameMax + 1];
        strcpy(entry, name);
        strcat(entry, kEntryExtension);
        unsigned long count = 0;
        char** libraries = ob_get_liblist(s, &count);
        long loaded = 0;
        for (unsigned long i = 0; i < count && !loaded; ++i) {
            LMI_LIBRARY* library = LMI_OpenRuntimeLibrary(s, s->storage, libraries[i]);
            if (library == nullptr)
                continue;
            if (LMI_OpenEntry(library, entry, 1, nullptr) == 0) {
                LMI_ENTRY_INFO info = {};
                char lowered[kEntryNameMax + 1];
                strcpy(lowered, entry);
                if (LMI_EntryInformation(library, lowered, &info) == 0) {
                    auto* text = static_cast<char*>(qwstg_alc(s->storage, info.length + 1, nullptr));
                    if (text != nullptr) {
                        const long read = LMI_ReadEntry(library, text, static_cast<long>(info.length));
                        if (read >= 0 && static_cast<unsigned long>(read) == info.length) {
                            text[info.length] = 0;
                            ob_set_ptr_field(s, object, kFieldSyntax, text);
                            loaded = 1;
                        } else {
                            qwstg_fee(s->storage, text);
                        }
                    }
                }
                LMI_CloseEntry(library);
                loaded = loaded ? 1 : -1;  // the first library holding the entry wins
            }
            LMI_CloseLibrary(library);
        }
        if (libraries)
            ob_free_memory(s, libraries);
        return loaded > 0 ? 1 : 0;
    } catch (...) {
        return -1;
    }
}

QW_EXTERN_C_END
