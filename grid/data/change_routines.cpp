/* The script routines of the change exchange: GetChanges into a blob or string variable (the
 * string holds the "QWBLOB" text form) and SetChanges from either. Relies on the change blob of
 * this folder and on the interpreter's reference writes. */
#include <string.h>
#include "grid/data/routines.h"

namespace qw::grid::data {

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
    obthis* s = c.s;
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
    rfFreeBlobWorker(g, bytes);
    return rows;
}

long rw_set_changes(RF_INSTANCE* g, RoutineCall& c)
{
    auto* node = reinterpret_cast<OT_DATA_NODE*>(c.arg[0]);
    long mode = c.given >= 2 ? c.arg[1] : 0;
    if (!node)
        return -1;
    obthis* s = c.s;
    void* decoded = nullptr;
    const void* blob = nullptr;
    if (node->type == OT_TYPE_STRING) {
        long r = rfTextToBlob(s->storage, s->lvalue_pool, static_cast<const char*>(ot_node_ptr(node)), &decoded);
        if (r != 0)
            return r;
        blob = decoded;
    } else if (node->type == OT_TYPE_BLOB) {
        blob = ot_node_ptr(node);
    }
    if (!blob)
        return -1;
    long r = rfSetChangesBlobWorker(g, blob, mode);
    if (decoded)
        qwstg_fee(s->storage, decoded);
    return r == 0 ? 1 : r == RF_E_NO_GRID ? -1 : r;
}

}  // namespace qw::grid::data
