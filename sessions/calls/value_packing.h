/* Values that cross from one session into another: packing copies a node of the source session
 * into the destination session's storage (texts, blobs, numbers kept apart, dates; enumerations
 * and arrays as records that name their classes; objects by value as their fields, by reference as
 * an instance handle of the source session object), unpacking turns the copy into a value of the
 * receiving session (classes found there by name, arrays and by-value objects made there, proxies
 * over the receiving session object's links). Private to sessions/calls.
 *
 * Packing runs on the source session's thread and unpacking on the receiver's: each touches the
 * other session only through its storage context, which locks, and its session object. */
#ifndef QW_SESSIONS_CALLS_VALUE_PACKING_H
#define QW_SESSIONS_CALLS_VALUE_PACKING_H

#include <vector>

#include "interpreter/interpreter.h"
#include "sessions/calls/calls.h"

namespace qw::calls {

/* One by-reference argument of a call. */
struct RefItem {
    OT_DATA_NODE caller_ref;     /* the caller's node: its reference pack */
    OT_DATA_NODE returned;       /* the value after the call, packed into the caller */
    bool has_returned;
    OT_DATA_NODE target_value;   /* packed into the target, unpacked there in place */
    OT_REFPAK* target_pack;      /* built over target_value in the target session */
};

struct Sides {
    obthis* from;
    obthis* to;
    OB_SESSION_OBJECT* from_object;
    OB_SESSION_OBJECT* to_object;
    std::vector<RefItem*>* ref_items;  /* where by-reference arguments go; null: they are refused */
};

/* A copy of the node in the destination; 0, or 0x80004005 at the first failure. */
long pack_value(const Sides& sides, const OT_DATA_NODE* in, OT_DATA_NODE* out);
/* Turns a packed node into a value of the receiving session in place. With counted, an object gets
 * a counted reference record at the node (source "obinprcm"). 0 or 0x80004005. */
long unpack_value(obthis* s, OB_SESSION_OBJECT* receiver, OT_DATA_NODE* node, bool counted);
/* Releases an unpacked value: an object's counted hold is dropped, other data freed. */
void release_value(obthis* s, OT_DATA_NODE* node, bool counted);

}  // namespace qw::calls

#endif
