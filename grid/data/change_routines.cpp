/* The script routines of the change and full-state exchange: GetChanges and GetFullState into a
 * blob or string variable (the string holds the "QWBLOB" text form), SetChanges and SetFullState
 * from either. Relies on the change blob of this folder, the full state of the export (through
 * its rows) and on the interpreter's reference writes. */
#include <string.h>
#include "grid/data/hooks.h"
#include "grid/data/routines.h"

namespace qw::grid::data {

namespace {

/* Gives the bytes to the referenced blob or string variable (the "QWBLOB" text form); a
 * variable of another type receives nothing. */
void assignBytes(obthis* s, OT_DATA_NODE* node, const char* bytes, long n)
{
    auto* pack = static_cast<OT_REFPAK*>(ot_node_ptr(node));
    if (pack->type == OT_TYPE_BLOB) {
        auto* blob = static_cast<char*>(qwstg_alc(s->storage, static_cast<size_t>(n) + 5, s->lvalue_pool));
        if (blob) {
            uint32_t count = static_cast<uint32_t>(n);
            memcpy(blob, &count, sizeof count);
            memcpy(blob + sizeof count, bytes, static_cast<size_t>(n));
            blob[sizeof count + static_cast<size_t>(n)] = 0;
            ot_assign_ref_blob(s, pack, blob, 0);
        }
    } else if (pack->type == OT_TYPE_STRING) {
        char* text = nullptr;
        if (rfBlobToText(s->storage, s->lvalue_pool, bytes, static_cast<uint32_t>(n), &text) == 0)
            ot_assign_ref_string(s, pack, text, 0);
    }
}

/* The blob of a blob or string argument, {u32 count, bytes}: a string is decoded into *decoded
 * (the caller frees it). 0, the text reader's code for a malformed text, -1 for another type. */
long blobArgument(obthis* s, OT_DATA_NODE* node, const void** blob, void** decoded)
{
    *blob = nullptr;
    *decoded = nullptr;
    if (node->type == OT_TYPE_STRING) {
        long r = rfTextToBlob(s->storage, s->lvalue_pool, static_cast<const char*>(ot_node_ptr(node)), decoded);
        if (r != 0)
            return r;
        *blob = *decoded;
    } else if (node->type == OT_TYPE_BLOB) {
        *blob = ot_node_ptr(node);
    }
    return *blob ? 0 : -1;
}

}  // namespace

long rw_get_changes(RF_INSTANCE* g, RoutineCall& c)
{
    auto* node = reinterpret_cast<OT_DATA_NODE*>(c.arg[0]);
    const char* passed = c.given >= 2 ? reinterpret_cast<const char*>(c.arg[1]) : nullptr;
    if (!node || !ot_node_is_byref(node))
        return -1;
    char* bytes = nullptr;
    long rows = 0;
    long n = rfGetChangesBlobWorker(g, &bytes, passed, &rows);
    if (n <= 0)
        return n == -1 ? 0 : n;
    assignBytes(c.s, node, bytes, n);
    rfFreeBlobWorker(g, bytes);
    return rows;
}

long rw_set_changes(RF_INSTANCE* g, RoutineCall& c)
{
    auto* node = reinterpret_cast<OT_DATA_NODE*>(c.arg[0]);
    long mode = c.given >= 2 ? c.arg[1] : 0;
    if (!node)
        return -1;
    const void* blob = nullptr;
    void* decoded = nullptr;
    long r = blobArgument(c.s, node, &blob, &decoded);
    if (r != 0)
        return r;
    /* a script's blob (or the one decoded from its text) carries its true length: the interpreter
     * made the count word itself */
    uint32_t count = 0;
    memcpy(&count, blob, sizeof count);
    r = rfSetChangesBlobWorker(g, blob, sizeof count + static_cast<size_t>(count), mode);
    if (decoded)
        qwstg_fee(c.s->storage, decoded);
    return r == 0 ? 1 : r == RF_E_NO_GRID ? -1 : r;
}

/* GetFullState(state by reference): the full-state writer's result; the variable receives the
 * image only when one was made. */
long rw_get_full_state(RF_INSTANCE* g, RoutineCall& c)
{
    auto* node = reinterpret_cast<OT_DATA_NODE*>(c.arg[0]);
    const RF_DATA_HOOKS& hooks = rfDataHooks();
    if (!node || !ot_node_is_byref(node) || !hooks.get_full_state)
        return -1;
    char* bytes = nullptr;
    long result = -1;
    long n = hooks.get_full_state(g, &bytes, &result);
    if (n > 0 && bytes)
        assignBytes(c.s, node, bytes, n);
    if (bytes)
        rfFreeBlobWorker(g, bytes);
    return result;
}

/* SetFullState(state): the full-state reader's result, 0 for a new grid without a window, -1
 * when no new grid took the old one's place. */
long rw_set_full_state(RF_INSTANCE* g, RoutineCall& c)
{
    auto* node = reinterpret_cast<OT_DATA_NODE*>(c.arg[0]);
    const RF_DATA_HOOKS& hooks = rfDataHooks();
    if (!node || !hooks.set_full_state)
        return -1;
    const void* blob = nullptr;
    void* decoded = nullptr;
    long r = blobArgument(c.s, node, &blob, &decoded);
    if (r != 0)
        return -1;
    uint32_t count = 0;
    memcpy(&count, blob, sizeof count);
    r = hooks.set_full_state(g, c.s, c.object, static_cast<const char*>(blob) + sizeof count,
                             static_cast<long>(count));
    if (decoded)
        qwstg_fee(c.s->storage, decoded);
    return r;
}

}  // namespace qw::grid::data
