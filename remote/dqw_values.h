/* Values of the remote-object protocol on the wire: one tag byte per value (the simple type code,
 * bit 7 the null mark; 0x78 by-reference argument, 0x79 array, 0x7A enumeration, 0x7C structure,
 * 0x7D/0xFD undefined/null object, 0x7E object reference) and its big-endian data, written from and
 * read back into the interpreter's value nodes. Private to remote/: the request and reply messages
 * and the session messages build their bodies out of these.
 *
 * Relies on the message buffer and its reader (foundation/blob), the interpreter's values, arrays
 * and reference packs, the class lookups of the object manager and the session object's table of
 * instance handles, which is the table of exported objects. */
#ifndef QW_REMOTE_DQW_VALUES_H
#define QW_REMOTE_DQW_VALUES_H

#include <windows.h>
#include <unknwn.h>

#include <vector>

#include "interpreter/interpreter.h"
#include "remote/smi.h"

struct OB_SESSION_OBJECT;

/* Failures of the values (texts E10 to E14 of the error table). */
#define DQW_E_CLASS_NOT_FOUND ((long)0x80042064)
#define DQW_E_ENUM_NOT_FOUND ((long)0x80042065)
#define DQW_E_FIELD_COUNT ((long)0x80042066)
#define DQW_E_CREATE_OBJECT ((long)0x80042067)
#define DQW_E_FIELD_ASSIGNMENT ((long)0x80042068)

namespace qw::remote {

/* Value tags beside the simple type codes. */
enum : unsigned char {
    kTagNull = 0x80,
    kTagByRef = 0x78,
    kTagArray = 0x79,
    kTagEnum = 0x7A,
    kTagReserved = 0x7B,
    kTagStructure = 0x7C,
    kTagUndefinedObject = 0x7D,
    kTagObject = 0x7E,
    kTagKindMask = 0x7F,
    kArrayBounded = 0x80
};

/* One by-reference argument. On the client: the caller's node (its reference pack). On the
 * server: the value read, the pack built over it and the declared class read with it. */
struct RefRecord {
    OT_DATA_NODE caller = {};
    OT_DATA_NODE value = {0, OT_FLAGS_NULL_APART, OT_TYPE_VOID};
    OT_REFPAK* pack = nullptr;
    char* declared = nullptr;
    unsigned short group_id = 0xFFFF;
};

/* Makes the local proxy of an object reference read from the wire: the peer's session id, the
 * object's instance id there, and heap copies of the class names, which it takes over. */
typedef long (*ProxyMaker)(void* context, unsigned long session_id, unsigned long instance_id, char* actual,
                           char* declared, OB_RTINST** out);

/* The side that writes or reads: its session, the connection whose error object records the
 * failures (may be null in tests, then nothing is recorded), the session object that exports the
 * objects written by reference, the session id written with them, and the maker of proxies for
 * references read. */
struct WireSide {
    obthis* s = nullptr;
    SMI_CONNECTION* connection = nullptr;
    OB_SESSION_OBJECT* exporter = nullptr;
    unsigned long session_id = 0;
    ProxyMaker make_proxy = nullptr;
    void* proxy_context = nullptr;
    std::vector<RefRecord*>* refs = nullptr;  /* where by-reference arguments are recorded */
    IUnknown* peer_reference = nullptr;       /* proxies bound to it are the peer's own objects */
    unsigned long peer_session_id = 0;
};

/* Writes one value with its tag (and the declared class of an object reference): 0 or the code
 * recorded on the connection. */
long write_value(WireSide& side, DataBlob* out, const OT_DATA_NODE* node, const char* declared);
/* Reads one value with its tag into a fresh node; counted enters a counted reference for an
 * object; group_id (may be null) gets the group of a class-typed value, 0xFFFF otherwise. 0, the
 * reader's own code for a short body, or a code recorded on the connection. Nothing of a value
 * that failed half-way is left. */
long read_value(WireSide& side, DataIter* in, OT_DATA_NODE* out, bool counted, unsigned short* group_id);
/* Releases a value that read_value made (an object's counted hold, other data). */
void release_value(obthis* s, OT_DATA_NODE* node, bool counted);
/* Stores a value that came back for a by-reference argument into the caller's variable. */
void store_returned(obthis* s, const RefRecord& record, OT_DATA_NODE* value);
/* Frees the records: on the server the values and packs, on both sides the names. */
void free_records(obthis* s, std::vector<RefRecord*>& records);

/* A new instance of the class that a class handle names (group id in its low half), or null. */
OB_RTINST* create_instance(obthis* s, unsigned long handle);

/* The instance of an object node held by value, or null (null object, no object). */
bool is_object_node(const OT_DATA_NODE* node);

}  // namespace qw::remote

#endif
