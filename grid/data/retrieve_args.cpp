/* The retrieval arguments of the Retrieve routine: an optional grid object first (the grid to
 * retrieve), then one entry per argument in the packed list the retrieve reads (16-bit count,
 * then entries of type, element count and value), each value a copy in the session's storage,
 * released after the retrieve. An array argument becomes an entry of its element count and an array
 * of element copies; an array of the type any must hold values of one kind, else it is refused. */
#include <string.h>
#include "grid/data/hooks.h"
#include "grid/data/routines.h"

namespace qw::grid::data {

namespace {

/* Retrieval argument types. */
enum : uint8_t { kArgUnsupported = 0, kArgString = 1, kArgNumber = 2, kArgDateTime = 3, kArgDate = 4, kArgTime = 5 };
constexpr uint16_t kSingleValue = 65535;
constexpr unsigned short kClassGridControl = 16498, kClassDataStore = 16499, kClassChildGrid = 16516;

#pragma pack(push, 1)
struct RetrieveEntry {
    uint8_t type;
    uint16_t count;
    void* value;
};
#pragma pack(pop)
static_assert(sizeof(RetrieveEntry) == 7, "a retrieval argument entry is 7 bytes");

uint8_t argKind(unsigned short type)
{
    switch (type) {
    case OT_TYPE_INT: case OT_TYPE_LONG: case OT_TYPE_REAL: case OT_TYPE_DOUBLE: case OT_TYPE_DEC:
    case OT_TYPE_BOOL: case OT_TYPE_UINT: case OT_TYPE_ULONG:
        return kArgNumber;
    case OT_TYPE_STRING:
        return kArgString;
    case OT_TYPE_DATE:
        return kArgDate;
    case OT_TYPE_TIME:
        return kArgTime;
    case OT_TYPE_DATETIME:
        return kArgDateTime;
    default:
        return kArgUnsupported;
    }
}

void* copyValue(obthis* s, qwstg_context* stg, OT_DATA_NODE* node, uint8_t kind)
{
    if (!node || ot_node_is_null(node) || kind == kArgUnsupported)
        return nullptr;
    if (kind == kArgNumber) {
        auto* d = static_cast<double*>(qwstg_alc(stg, sizeof(double), nullptr));
        if (d)
            *d = ot_convert_to_double(s, node);
        return d;
    }
    if (kind == kArgString)
        return qwstg_strdup(stg, static_cast<const char*>(ot_node_ptr(node)), nullptr);
    void* t = qwstg_alc(stg, sizeof(PSH_TIME), nullptr);
    if (t)
        memcpy(t, ot_node_ptr(node), sizeof(PSH_TIME));
    return t;
}

/* Entry of an array argument: the element kind (the declared element type, or for an array of the
 * type any the kind its values share), the element count and the element copies. False when the
 * values of an array of the type any differ in kind, or the array is too long for the count word. */
bool copyArray(obthis* s, qwstg_context* stg, OT_DATA_NODE* node, RetrieveEntry& entry)
{
    auto* array = static_cast<OB_NARRAY*>(ot_node_ptr(node));
    unsigned long items = array ? ot_array_num_items(s, array) : 0;
    if (items >= kSingleValue)
        return false;
    uint8_t kind = node->type == OT_TYPE_ANY ? static_cast<uint8_t>(kArgUnsupported) : argKind(node->type);
    if (node->type == OT_TYPE_ANY) {
        bool first = true;
        for (unsigned long i = 0; i < items; ++i) {
            OT_DATA_NODE* item = ot_array_index(s, array, i); /* counted from 0 */
            if (!item || ot_node_is_null(item))
                continue;
            uint8_t k = argKind(item->type);
            if (!first && k != kind)
                return false;
            kind = k;
            first = false;
        }
    }
    entry.type = kind;
    entry.count = static_cast<uint16_t>(items);
    entry.value = nullptr;
    if (!items)
        return true;
    auto* elements = static_cast<void**>(qwstg_alc(stg, sizeof(void*) * items, nullptr));
    if (!elements)
        return false;
    for (unsigned long i = 0; i < items; ++i)
        elements[i] = copyValue(s, stg, ot_array_index(s, array, i), kind);
    entry.value = elements;
    return true;
}

void releaseEntry(qwstg_context* stg, const RetrieveEntry& e)
{
    if (!e.value)
        return;
    if (e.count != kSingleValue) {
        auto* elements = static_cast<void**>(e.value);
        for (uint16_t i = 0; i < e.count; ++i)
            if (elements[i])
                qwstg_fee(stg, elements[i]);
    }
    qwstg_fee(stg, e.value);
}

} // namespace

int rfScriptRetrieveYields(obthis* s, OB_RTINST* object)
{
    /* the class's script for the retrieve-row event: its slot in the class table of the system
       types (the datastore and rowframe classes), which differs for data stores */
    constexpr unsigned short kSlotDataStore = 31, kSlotOther = 75, kNoRoutine = 65535;
    const RF_SCRIPT_HOOKS& hooks = rfScriptHooks();
    if (!object || !hooks.routine_at_slot || !hooks.system_class)
        return 0;
    unsigned short slot = hooks.system_class(s, object) == kClassDataStore ? kSlotDataStore : kSlotOther;
    return hooks.routine_at_slot(s, object, slot) != kNoRoutine ? 1 : 0;
}

long rfScriptRetrieveWithArgs(RF_INSTANCE* grid, RoutineCall& call)
{
    obthis* s = call.s;
    qwstg_context* stg = reinterpret_cast<const OB_THIS_HEAD*>(s)->storage;
    unsigned long count = call.count;
    OB_RTINST* target = call.object;
    OT_DATA_NODE* first = ot_get_next_evaled_arg(s);
    /* a grid object first names the grid to retrieve */
    if (first && first->type >= 0x4000 && ot_node_style(first) == OT_STYLE_APART && rfScriptHooks().system_class) {
        auto* object = static_cast<OB_RTINST*>(ot_node_ptr(first));
        unsigned short cls = object ? rfScriptHooks().system_class(s, object) : 0;
        if (cls == kClassGridControl || cls == kClassDataStore || cls == kClassChildGrid) {
            if (ot_node_is_null(first) || !object) {
                call.result_null = true;
                return -1;
            }
            target = object;
            grid = rfScriptGetGrid(s, object);
            if (!grid)
                return -1;
            --count;
            first = count ? ot_get_next_evaled_arg(s) : nullptr;
        }
    }
    char* list = nullptr;
    long result = -1;
    bool refused = false;
    if (count) {
        list = static_cast<char*>(qwstg_alc(stg, 2 + sizeof(RetrieveEntry) * count, nullptr));
        if (!list)
            return -1;
        memset(list, 0, 2 + sizeof(RetrieveEntry) * count);
        *reinterpret_cast<uint16_t*>(list) = static_cast<uint16_t>(count);
        auto* entries = reinterpret_cast<RetrieveEntry*>(list + 2);
        for (unsigned long i = 0; i < count && !refused; ++i) {
            OT_DATA_NODE* node = i == 0 ? first : ot_get_next_evaled_arg(s);
            RetrieveEntry e{kArgUnsupported, kSingleValue, nullptr};
            if (node && ot_node_is_array(node)) {
                refused = !copyArray(s, stg, node, e);
            } else {
                e.type = node ? argKind(node->type) : static_cast<uint8_t>(kArgUnsupported);
                e.value = copyValue(s, stg, node, e.type);
            }
            memcpy(&entries[i], &e, sizeof e);
        }
    }
    int yield = rfScriptRetrieveYields(s, target);
    if (!refused)
        result = grid->presentation_style == RF_STYLE_RICHTEXT
                     ? (grid->hwnd ? static_cast<long>(SendMessageA(grid->hwnd, 0x51A, yield, reinterpret_cast<LPARAM>(list))) : -1)
                     : rfOpRetrieve(grid, yield, list);
    if (list) {
        auto* entries = reinterpret_cast<RetrieveEntry*>(list + 2);
        for (unsigned long i = 0; i < count; ++i) {
            RetrieveEntry e;
            memcpy(&e, &entries[i], sizeof e);
            releaseEntry(stg, e);
        }
        qwstg_fee(stg, list);
    }
    return result;
}

} // namespace qw::grid::data
