// The runtime side of the native-extension interface, shared by the files of this folder: value
// objects and argument lists over value nodes, the typed value-node routines, and the session
// object with its native-call stack, local frames and references.
//
// Nothing here lets a C++ exception out: every operation reached through an interface table
// catches at its edge (QWX_GUARD) and answers its failure value.
//
// Relies on the interpreter's value nodes and storage, the instances' counted references and the
// session record's extension slot.
#ifndef QW_SESSIONS_EXTENSIONS_EXT_RECORDS_H
#define QW_SESSIONS_EXTENSIONS_EXT_RECORDS_H

#include <list>
#include <string>
#include <unordered_set>
#include <vector>

#include "interpreter/interpreter.h"
#include "sessions/extensions/ext_session.h"
#include "sessions/extensions/extensions.h"

namespace qw::ext {

// Runs the body; any C++ exception becomes the failure answer.
#define QWX_GUARD(failure, ...) \
    try {                       \
        __VA_ARGS__             \
    } catch (...) {             \
        return failure;         \
    }

// The zero of a result type (multi-word types cannot be written T{} in a macro).
template <class T>
T none()
{
    return T{};
}

constexpr unsigned short kNoGroup = 0xFFFF;
constexpr unsigned short kNoClass = 0xC000;
constexpr char kSource[] = "obnmthd";
constexpr long kFrameRefLine = 722;
constexpr long kGlobalRefLine = 823;

// The type words of the typed families.
enum class Ty {
    Int, Uint, Boolean, Long, Ulong, Real, Double, Decimal, Char, String, StringText, Blob, Date, Time,
    DateTime, LongLong, Object, Array
};
// The simple type code of a type word (Object and Array: 0, they take the value's own type).
unsigned short type_code(Ty t);
// 16-bit inline, 32-bit inline, real inline, or stored apart.
unsigned short style_flags(Ty t);

// A datum travelling in or out of a typed operation.
struct Datum {
    unsigned long word = 0;   // inline scalars, pointers, handles
    double dbl = 0;
    long long ll = 0;
    float real = 0;
};

// ---- value objects
enum class ValueKind { Owned, View, NoNode };
struct Value {
    const IQW_ExtValueVtbl* vtbl;
    OT_DATA_NODE* node;
    obthis* s;
    long incoming;
    unsigned short group_id;
    unsigned short class_id;
    OT_DATA_NODE own;
    ValueKind kind;
    bool in_list;   // one of an argument list's values: the list destroys it
};
Value* value_new_owned(obthis* s);
Value* value_new_view(obthis* s, OT_DATA_NODE* node);
void value_destroy(Value* v);
inline IQW_ExtValue* face(Value* v) { return reinterpret_cast<IQW_ExtValue*>(v); }
inline Value* of(IQW_ExtValue* v) { return reinterpret_cast<Value*>(v); }
// The node a value works on: a by-reference node's target (plain node, object field, field item).
OT_DATA_NODE* resolve(obthis* s, OT_DATA_NODE* node);
// Every value object of this process that is alive (handed out and not destroyed).
bool value_alive(IQW_ExtValue* v);

// ---- argument lists
struct ArgList {
    const OB_EXT_ARGLISTVtbl* vtbl;
    obthis* s;
    long count;
    Value* values;
    OT_DATA_NODE* nodes;
    bool own_nodes;
};
// Over the caller's nodes (values incoming), or over `count` zeroed nodes of its own (null nodes).
ArgList* arglist_new(obthis* s, long count, OT_DATA_NODE* nodes);
void arglist_destroy(ArgList* list);
inline OB_EXT_ARGLIST* face(ArgList* l) { return reinterpret_cast<OB_EXT_ARGLIST*>(l); }
inline ArgList* of(OB_EXT_ARGLIST* l) { return reinterpret_cast<ArgList*>(l); }

// ---- value-node routines
// Frees what a node holds apart (text, record, array, object reference) and leaves the data 0.
void node_free_data(obthis* s, OT_DATA_NODE* node);
// Stores a typed datum into the node: the node takes the type and style, the old data freed, a
// storage copy of texts, blobs and records made, the null bit cleared. Object and Array count
// the reference and copy the array. Answers false when memory ran out (the node null then).
bool node_store(obthis* s, OT_DATA_NODE* node, Ty t, const Datum& d);
// The typed datum of a node; null nodes and nodes of another kind answer 0.
Datum node_read(OT_DATA_NODE* node, Ty t);
bool node_holds_object(const OT_DATA_NODE* node);
// New records in the session's storage: a date (hour 255), a time (year 0x8001, byte 11 clear),
// a datetime 1900-01-01 00:00:00, a zero decimal, a blob of `length` bytes.
PSH_TIME* new_date(obthis* s);
PSH_TIME* new_time(obthis* s);
PSH_TIME* new_datetime(obthis* s);
PSH_DEC* new_decimal(obthis* s);
void* new_blob(obthis* s, const void* data, unsigned long length);

// ---- sessions
// A counted reference to an instance, held by a stable record of a list.
struct HeldRef {
    OB_RTINST* object;
    long count;
};
using RefList = std::list<HeldRef>;
void refs_add(obthis* s, RefList& list, OB_RTINST* object, long line);
void refs_remove(obthis* s, RefList& list, OB_RTINST* object);
void refs_clear(obthis* s, RefList& list);

struct Frame {
    std::list<OB_RTINST*> objects;       // each with a counted reference at its element
    std::vector<OT_DATA_NODE*> nodes;    // nodes of the frame's own strings, blobs, records, arrays
    std::unordered_set<OT_DATA_NODE*> views;  // field, variable and item nodes handed as handles
    std::vector<Value*> values;
};

struct CallRecord {
    obthis* s = nullptr;
    OB_GROUP* group = nullptr;
    OB_RTINST* instance = nullptr;
    void* proto = nullptr;
    std::vector<Frame*> frames;          // innermost last; the first is the record's own
    RefList local_refs;
    OB_EXT_CALLINFO* current = nullptr;
    // An operation failed in a way the native routine cannot be told of (an indirect field that
    // does not exist or cannot be read): the call fails with 20599 when the routine returns.
    bool failed = false;
};

struct ExtSession {
    const IQW_ExtSessionVtbl* vtbl;
    obthis* s;
    std::vector<CallRecord*> stack;      // the base record first
    RefList globals;
    std::vector<Value*> held;            // values of initialised call information
    std::vector<Value*> acquired;
    std::vector<std::pair<std::string, long>> props;
    std::unordered_set<void*> handed_blocks;  // texts and records the caller frees with a release
    std::unordered_set<const void*> classes;  // runtime classes handed out
    std::unordered_set<const void*> groups;   // groups handed out
    long handed_refs = 0;                // session-object references handed to native code
    std::vector<std::pair<unsigned short, unsigned short>> global_ids;  // by global id: {variable index, group id}
};
inline IQW_ExtSession* face(ExtSession* e) { return reinterpret_cast<IQW_ExtSession*>(e); }
inline ExtSession* of(IQW_ExtSession* e) { return reinterpret_cast<ExtSession*>(e); }
ExtSession* ext_of(obthis* s);

CallRecord* call_new(obthis* s, OB_GROUP* group, OB_RTINST* instance, void* proto);
void call_delete(CallRecord* record);
Frame* frame_new();
void frame_delete(obthis* s, Frame* frame);
CallRecord* innermost_call(ExtSession* e);
Frame* innermost_frame(ExtSession* e);
// Files into the innermost frame of the innermost call (answers what it was given).
OB_RTINST* frame_hold_object(ExtSession* e, OB_RTINST* object);
OT_DATA_NODE* frame_new_node(ExtSession* e);
Value* frame_hold_value(ExtSession* e, Value* v);
// Whether a handle names a node that a live frame owns or handed out.
bool handle_known(ExtSession* e, OT_DATA_NODE* handle, bool* owned);

}  // namespace qw::ext

#endif
