/* The frame every script routine of the grid runs (routines.h): security, the object and its
 * grid, the arguments, the null rule, the work or the rich-text message, the mapping of the
 * result and the return value. Everything is caught at the routine's edge, with the grid's error
 * frame armed around the work, so nothing thrown crosses the interpreter's frames. */
#include <string.h>
#include <algorithm>
#include <iterator>
#include "grid/data/error_frame.h"
#include "grid/data/hooks.h"
#include "grid/data/routines.h"

namespace qw::grid::data {

namespace {

/* Runtime errors the routines raise. */
constexpr long kErrorBadColumn = 20506;
constexpr long kErrorSecured = 20569;
/* System classes of the objects a grid routine is called on. */
constexpr unsigned short kClassGridControl = 16498;
constexpr unsigned short kClassDataStore = 16499;
constexpr unsigned short kClassChildGrid = 16516;
/* Enumeration types of the results. */
constexpr unsigned short kTypeBorderStyle = 0x4005;
constexpr unsigned short kTypeItemStatus = 0x4011;
constexpr uint32_t kAnySecurityBit = 0xFFFFFFFFu;

RoutineWorkHook g_work_hook = nullptr;
constinit qw::foundation::HookTable<RF_SCRIPT_HOOKS> g_script_hooks;

const OB_THIS_HEAD* head(obthis* s) { return reinterpret_cast<const OB_THIS_HEAD*>(s); }

long readArgument(obthis* s, char kind, RF_INSTANCE* grid, bool* is_null)
{
    int null_flag = 0;
    long value = 0;
    switch (kind) {
    case 'L':
        value = ot_get_longarg(s, &null_flag);
        break;
    case 'I':
        value = ot_get_intarg(s, &null_flag);
        break;
    case 'C':
        value = rfScriptColumnArg(s, grid, is_null);
        return value;
    case 'B':
    case 'F':
    case 'E':
        value = ot_get_simple_intarg(s, &null_flag);
        break;
    case 'S':
        value = reinterpret_cast<long>(ot_get_valptr_arg(s, &null_flag));
        break;
    case 'O': {
        OB_RTINST* object = nullptr;
        ot_get_obinstarg(s, &object, &null_flag);
        value = reinterpret_cast<long>(object);
        null_flag = null_flag || !object;
        break;
    }
    case 'R': {
        unsigned short* type = nullptr;
        OT_DATA_NODE* node = ot_get_next_lvalue_arg(s, &type);
        value = reinterpret_cast<long>(node);
        null_flag = !node;
        break;
    }
    default: { /* 'A', 'V': the value node of any type */
        OT_DATA_NODE* node = ot_get_next_evaled_arg(s);
        value = reinterpret_cast<long>(node);
        null_flag = !node || (kind == 'A' && ot_node_is_null(node));
        break;
    }
    }
    *is_null = *is_null || null_flag;
    return value;
}

long messageParam(const RoutineCall& call, int16_t word)
{
    if (word >= kArg1)
        return call.arg[word - kArg1];
    return word;
}

long mapResult(RoutineMap map, long r, bool* is_null)
{
    switch (map) {
    case RoutineMap::STATUS:
        return r >= 0 ? 1 : -1;
    case RoutineMap::ZERO:
        return r == 0 ? 1 : -1;
    case RoutineMap::NEG:
        return r < 0 ? -1 : r;
    case RoutineMap::POSITIVE:
        return r > 0 ? 1 : -1;
    case RoutineMap::DONE:
        return 1;
    case RoutineMap::PRINT:
        return r == -1 ? -1 : 1;
    case RoutineMap::NULLNEG:
        if (r < 0)
            *is_null = true;
        return r;
    case RoutineMap::RAW:
    default:
        return r;
    }
}

void setReturn(obthis* s, RF_INSTANCE* grid, const RoutineRow& row, long value, bool is_null, bool worked)
{
    unsigned short null_bit = is_null ? OT_FLAG_NULL : 0;
    OT_DATA_NODE node{};
    switch (row.result) {
    case RoutineResult::INT:
        node = {static_cast<unsigned long>(static_cast<uint16_t>(value)), static_cast<unsigned short>(OT_FLAGS_INLINE16 | null_bit), OT_TYPE_INT};
        break;
    case RoutineResult::BOOL:
        node = {value > 0 ? 1ul : 0ul, static_cast<unsigned short>(OT_FLAGS_INLINE16 | null_bit), OT_TYPE_BOOL};
        break;
    case RoutineResult::BORDER:
    case RoutineResult::ITEMSTATUS:
        node = {static_cast<unsigned long>(static_cast<uint16_t>(value)),
                static_cast<unsigned short>(OT_FLAGS_INLINE16 | OT_FLAG_ENUM | null_bit),
                row.result == RoutineResult::BORDER ? kTypeBorderStyle : kTypeItemStatus};
        break;
    case RoutineResult::DOUBLE: {
        double d = static_cast<double>(value);
        ot_set_return_double(s, &d, is_null);
        return;
    }
    case RoutineResult::DECIMAL:
    case RoutineResult::DATE:
    case RoutineResult::DATETIME:
    case RoutineResult::TIME:
        ot_set_null_return_val(s, row.result == RoutineResult::DECIMAL  ? OT_TYPE_DEC
                                  : row.result == RoutineResult::DATE   ? OT_TYPE_DATE
                                  : row.result == RoutineResult::TIME   ? OT_TYPE_TIME
                                                                        : OT_TYPE_DATETIME);
        return;
    case RoutineResult::STR:
    case RoutineResult::NAME: {
        const char* text = worked && !is_null ? reinterpret_cast<const char*>(value) : nullptr;
        char* copy = is_null ? nullptr : rfScriptStringCopy(s, text ? text : "");
        if (row.result == RoutineResult::STR && text && grid)
            rfPoolFree(grid, const_cast<char*>(text));
        node = {reinterpret_cast<unsigned long>(copy), static_cast<unsigned short>(copy ? OT_FLAGS_APART : OT_FLAGS_NULL_APART),
                OT_TYPE_STRING};
        break;
    }
    case RoutineResult::NONE:
        return;
    case RoutineResult::LONG:
    default:
        node = {static_cast<unsigned long>(value), static_cast<unsigned short>(OT_FLAGS_INLINE32 | null_bit), OT_TYPE_LONG};
        break;
    }
    ot_set_return_val(s, &node);
}

/* The routines that change the grid's rows (the arrays of its buffers, or the rows in them by
 * their numbers), refused while the rows are lent (rows_lent.cpp). */
constexpr RoutineWork kChangingRows[] = {
    rw_delete_row,     rw_insert_row,       rw_reset,           rw_reselect_row,
    rw_sort,           rw_filter,           rw_scroll_next_row, rw_scroll_next_page,
    rw_scroll_to_row,  rw_import_clipboard, rw_import_string,   rw_import_file,
    rw_retrieve,       rw_group_calc,       rw_rows_discard,    rw_rows_copy,
    rw_rows_move,      rw_share_data,       rw_share_data_off,  rw_set_sql_select,
    rw_create_from_rs, rw_set_item,         rw_set_item_status, rw_set_changes,
    rw_set_full_state, rw_update,           rw_reset_update,
};

/* The argument of a routine that names a second grid whose rows it changes (the target of a copy
 * or a move, the grid that gets the shared rows), or -1. */
int secondGridArgument(RoutineWork work)
{
    if (work == rw_rows_copy || work == rw_rows_move)
        return 3;
    return work == rw_share_data ? 0 : -1;
}

/* Whether the routine would change rows that are lent now: the grid's, or the second grid's. The
 * refusal is told by the grid that is asked. */
bool refusedWhileLent(const RoutineRow& row, RF_INSTANCE* grid, const RoutineCall& call)
{
    if (std::find(std::begin(kChangingRows), std::end(kChangingRows), row.work) == std::end(kChangingRows))
        return false;
    if (rfRowsChangeRefused(grid))
        return true;
    const int second = secondGridArgument(row.work);
    if (second < 0)
        return false;
    RF_INSTANCE* target = rfScriptGetGrid(call.s, reinterpret_cast<OB_RTINST*>(call.arg[second]));
    return target && rfRowsChangeRefused(target);
}

long runWork(const RoutineRow& row, RF_INSTANCE* grid, RoutineCall& call)
{
    if (refusedWhileLent(row, grid, call))
        return -1;
    if (row.message && grid->presentation_style == RF_STYLE_RICHTEXT) {
        if (!grid->hwnd)
            return row.no_grid;
        return static_cast<long>(SendMessageA(grid->hwnd, row.message, static_cast<WPARAM>(messageParam(call, row.wparam)),
                                              static_cast<LPARAM>(messageParam(call, row.lparam))));
    }
    if (g_work_hook)
        return g_work_hook(row, grid, call);
    return row.work(grid, call);
}

} // namespace

RoutineWorkHook rfRoutineExchangeWork(RoutineWorkHook hook)
{
    RoutineWorkHook previous = g_work_hook;
    g_work_hook = hook;
    return previous;
}

const RoutineRow* rfFindRoutine(const char* name)
{
    for (int i = 0; i < kRoutineCount; ++i)
        if (strcmp(kRoutines[i].name, name) == 0)
            return &kRoutines[i];
    return nullptr;
}

RF_INSTANCE* rfScriptGetGrid(obthis* s, OB_RTINST* object)
{
    const RF_SCRIPT_HOOKS& hooks = rfScriptHooks();
    if (!object || !hooks.system_class)
        return nullptr;
    unsigned short cls = hooks.system_class(s, object);
    HWND window = hooks.grid_handle ? hooks.grid_handle(s, object) : nullptr;
    if (cls == kClassDataStore || cls == kClassChildGrid) {
        auto* grid = static_cast<RF_INSTANCE*>(hooks.underlying_object ? hooks.underlying_object(s, object) : nullptr);
        if (!rfIsInstance(grid))
            return nullptr;
        if (cls == kClassChildGrid && !rfGridAlive(grid, window))
            return nullptr;
        return grid;
    }
    (void)kClassGridControl; /* a grid control, and any other class, is found through its window */
    return rfInstanceFromWindow(window);
}

int rfScriptColumnArg(obthis* s, RF_INSTANCE* grid, bool* is_null)
{
    OT_DATA_NODE* node = ot_get_next_evaled_arg(s);
    if (!grid || !node || ot_node_is_null(node)) {
        *is_null = true;
        return 0;
    }
    if (node->type == OT_TYPE_STRING) {
        int column = rfColumnNumberByName(grid, static_cast<const char*>(ot_node_ptr(node)));
        if (column <= 0) {
            *is_null = true;
            rt_error(s, kErrorBadColumn);
            return 0;
        }
        return column;
    }
    return static_cast<int>(ot_convert_to_int(s, node));
}

char* rfScriptStringCopy(obthis* s, const char* text)
{
    size_t n = strlen(text) + 1;
    auto* copy = static_cast<char*>(qwstg_alc(head(s)->storage, n, nullptr));
    if (copy)
        memcpy(copy, text, n);
    return copy;
}

long rfRunRoutine(obthis* s, unsigned long count, const RoutineRow& row)
{
    try {
        uint32_t security = head(s)->security;
        if (security && (row.security == kAnySecurityBit || (security & row.security))) {
            _rt_formatted_error(s, kErrorSecured, row.name);
            return 0;
        }
        RoutineCall call{};
        call.s = s;
        call.count = count;
        int object_null = 0;
        ot_get_curr_obinst_expr(s, &call.object, &object_null);
        RF_INSTANCE* grid = rfScriptGetGrid(s, call.object);
        bool is_null = object_null != 0;
        if (strcmp(row.args, "*") != 0) {
            bool optional = false;
            for (const char* a = row.args; *a && call.given < kMaxRoutineArgs; ++a) {
                if (*a == '|') {
                    optional = true;
                    continue;
                }
                if (optional && static_cast<unsigned long>(call.given) >= count)
                    break;
                call.arg[call.given++] = readArgument(s, *a, grid, &call.null_arg);
            }
        }
        if (row.null_rule)
            is_null = is_null || call.null_arg;
        long value = row.no_grid;
        bool worked = false;
        if (grid && !is_null) {
            bool finished = false;
            long result = atEntryEdge(grid, row.no_grid, [&]() -> long {
                const long answer = runWork(row, grid, call);
                finished = true;
                return answer;
            });
            worked = true;
            /* the grid may be gone now: it is not touched again, and a text it answered went
             * with it. A work the frame ended (this grid or another one found gone under it)
             * answered no text: the failure answered in its place is none */
            grid = rfIsInstance(grid) ? grid : nullptr;
            const bool text = row.result == RoutineResult::STR || row.result == RoutineResult::NAME;
            if (text && (!grid || !finished))
                is_null = true;
            value = text ? result : mapResult(row.map, result, &is_null);
            is_null = is_null || call.result_null;
        }
        if (!call.returned)
            setReturn(s, grid, row, value, is_null, worked);
        return row.result == RoutineResult::NONE ? 0 : 1;
    } catch (...) {
        return 0;
    }
}

} // namespace qw::grid::data

void rfScriptInstallHooks(const RF_SCRIPT_HOOKS& rows) { qw::grid::data::g_script_hooks.install(rows); }
RF_SCRIPT_HOOKS rfScriptExchangeHooks(const RF_SCRIPT_HOOKS& rows) { return qw::grid::data::g_script_hooks.exchange(rows); }
const RF_SCRIPT_HOOKS& rfScriptHooks() { return qw::grid::data::g_script_hooks.rows(); }
