// Values of the remote-object protocol: the writer and reader of one tagged value, with arrays,
// enumerations, structures, object references and by-reference arguments. The reader checks every
// item where it enters (lengths through the buffer reader, tags and class names here) and frees
// what it built of a value that fails half-way.
// Relies on the message buffer and its reader, the interpreter's values, arrays, reference packs
// and stores, the object manager's class lookups and instance creation, and the session object's
// instance handles (the table of exported objects).
#include "remote/dqw_values.h"

#include <stdio.h>
#include <string.h>

#include <new>
#include <string>

#include "diagnostics/ide/ide.h"
#include "objects/instances/local/local.h"
#include "sessions/sessions.h"

namespace qw::remote {
namespace {

// Type given to an object reference that arrives null or undefined: no class name travels with it,
// yet its node still needs a class type.
constexpr unsigned short kRootClass = 0x4060;       // the root class of every object
// Stands for "no class group". It also fills the low half of the type handle of an array whose
// elements are of a simple type.
constexpr unsigned short kNoGroup = 0xFFFF;
constexpr unsigned short kKeepFlags = OT_FLAG_MODIFIER_MASK;  // what a by-reference flags word gives

// Failures recorded on the connection, with this file's line as the last argument (the "%X").
#define QW_FAIL(side, code, ...) fail(side, code, ##__VA_ARGS__, static_cast<long>(__LINE__))

// Returns the code it was given, so a caller records the failure and leaves in one statement. A
// side without a connection gets the code alone.
template <typename... Args>
long fail(WireSide& side, long code, Args... args)
{
    if (side.connection)
        side.connection->SetError(code, args...);
    return code;
}

// Takes the block from the session's storage and lvalue pool, where read_simple also gives it back
// if the read fails. A size of 0 asks for one byte.
void* alloc(obthis* s, size_t size) { return qwstg_alc(s->storage, size ? size : 1, s->lvalue_pool); }

// Tells whether write_object sends the instance by value, as a structure, or by reference. A
// missing link between class, entry and slot counts as not autoinstantiated.
bool autoinstantiated(OB_RTINST* instance)
{
    OB_RUNTIME_CLASS* cls = ob_get_rtinst_class_ref(instance);
    return cls && cls->entry && cls->entry->slot && (cls->entry->slot->flags & OB_SLOT_AUTOINSTANTIATE);
}

// The class of a name in the reading session: its handle (group id in the low half), or 0.
unsigned long class_handle_of(obthis* s, const char* name, unsigned short* group_id = nullptr)
{
    // A handle packs two halves: 0x40600002 is type 0x4060 in group 2. A null or empty name gives
    // 0 without a lookup.
    unsigned short group = kNoGroup;
    const unsigned long handle = name && *name ? ob_global_reference(s, name, &group) : 0;
    const auto type = static_cast<unsigned short>(handle >> 16);
    if (!handle || !ot_type_is_class(type) || (type & OT_CLASS_SPACE_MASK) == OT_NO_CLASS)
        return 0;
    // Written only when the name resolved to a class, so after a failure the caller's variable
    // keeps the value it had before.
    if (group_id)
        *group_id = static_cast<unsigned short>(handle & 0xFFFF);
    return handle;
}

// A null group means the session's current group. An empty name is turned into null, so callers
// need only one test.
const char* class_name_of(obthis* s, OB_GROUP* group, unsigned short type)
{
    const char* name = ot_get_class_name(s, group ? group : s->current_group, type);
    return name && *name ? name : nullptr;
}

// The declared class that a field or item's type names, or none for a simple type.
const char* declared_of(obthis* s, OB_GROUP* group, const OT_DATA_NODE* node)
{
    // Type numbers of enumerations pass the class test too, so the flag has to rule them out here.
    if (!ot_type_is_class(node->type) || (node->flags & OT_FLAG_ENUM))
        return nullptr;
    return class_name_of(s, group, node->type);
}

// Folds any non-zero result of adding to the message buffer into one code, so the write functions
// return out of memory whatever the buffer reported.
long put(long rc) { return rc == 0 ? 0 : SMI_E_OUT_OF_MEMORY; }

// ---- the "DumpArgs" trace: every value written or read, indented inside arrays, structures and
//      references. Its texts are only built when the level is on.

SMI_TRACE* dumping(WireSide& side)
{
    // Gives the trace only while the argument level is on. Callers test the one pointer and skip
    // building texts when it is null.
    SMI_TRACE* t = side.connection ? side.connection->GetTrace() : nullptr;
    return t && t->IsEnabled(SMI_TRACE_DUMP_ARGS) ? t : nullptr;
}

// Indents for as long as it is in scope. The destructor takes the step back on each way out, early
// returns and exceptions included, so the trace depth stays balanced. A null trace makes both ends
// do nothing.
struct DumpIndent {
    explicit DumpIndent(SMI_TRACE* trace) : t(trace)
    {
        if (t)
            t->Indent(SMI_TRACE_DUMP_ARGS);
    }
    ~DumpIndent()
    {
        if (t)
            t->Outdent(SMI_TRACE_DUMP_ARGS);
    }
    SMI_TRACE* t;
};

std::string time_text(const void* block)
{
    // Months are stored from 0 and years from 1900, so month 0, day 5, year 99 prints as 1/5/1999.
    // A null block leaves the structure zeroed and prints 1/0/1900 0:0:0.0000.
    PSH_TIME t = {};
    if (block)
        memcpy(&t, block, sizeof t);
    char text[80];
    snprintf(text, sizeof text, "%d/%d/%04d %d:%d:%d.%04d", t.month + 1, t.day, t.year + 1900, t.hour, t.minute,
             t.second, static_cast<int>(t.usec));
    return text;
}

// One simple value, written (before it goes) or read (as it came).
void dump_simple(SMI_TRACE* t, obthis* s, bool write, const OT_DATA_NODE* in)
{
    // The value getters take a node that is not const; the cast serves them, and this function
    // itself changes nothing in the node.
    auto* node = const_cast<OT_DATA_NODE*>(in);
    const bool null = ot_node_is_null(in);
    const char* verb = write ? "Write" : "Read";
    const char* mark = null ? "NULL " : "";
    const unsigned long mask = SMI_TRACE_DUMP_ARGS;
    // A null being written is traced by its type number alone. ANY and VOID go on to the switch,
    // which has lines of their own for them.
    if (write && null && in->type != OT_TYPE_ANY && in->type != OT_TYPE_VOID) {
        t->Printf(mask, "Write Simple: type(%d) NULL\r\n", static_cast<int>(in->type));
        return;
    }
    switch (in->type) {
    case OT_TYPE_VOID:
        t->Printf(mask, write ? "Write NO TYPE:\r\n" : "Read NO_TYPE:\r\n");
        break;
    case OT_TYPE_ANY:
        t->Printf(mask, write ? "Write ANY: (EMPTY)\r\n" : "Read ANY: EMPTY\r\n");
        break;
    case OT_TYPE_INT:
        // Narrowed to 16 bits with sign, the width the wire carries: a stored 65535 shows as -1.
        // The UINT case below masks to the same 16 bits and shows 65535.
        t->Printf(mask, "%s INT: %svalue(%d)\r\n", verb, write ? "" : mark,
                  null ? 0 : static_cast<int>(static_cast<short>(ot_get_int_value(s, node))));
        break;
    case OT_TYPE_UINT:
        t->Printf(mask, "%s UINT: %svalue(%u)\r\n", verb, write ? "" : mark,
                  null ? 0U : static_cast<unsigned>(ot_get_uint_value(s, node) & 0xFFFF));
        break;
    case OT_TYPE_LONG:
        t->Printf(mask, "%s LONG: %svalue(%d)\r\n", verb, write ? "" : mark,
                  null ? 0 : static_cast<int>(ot_get_long_value(s, node)));
        break;
    case OT_TYPE_ULONG:
    case OT_TYPE_OBJHANDLE:
        t->Printf(mask, "%s ULONG: %svalue(%u)\r\n", verb, write ? "" : mark,
                  null ? 0U : static_cast<unsigned>(in->type == OT_TYPE_ULONG ? ot_get_ulong_value(s, node) : in->data));
        break;
    case OT_TYPE_BOOL:
        t->Printf(mask, "%s BOOL: %svalue(%s)\r\n", verb, write ? "" : mark,
                  !null && ot_get_int_value(s, node) ? "TRUE" : "FALSE");
        break;
    case OT_TYPE_CHAR: {
        // The mask keeps characters above 127 from showing as negative ordinals: -23 becomes 233.
        // When writing, a zero character is shown as a blank so that it does not put a null byte
        // into the text.
        const int c = null ? 0 : ot_get_char_value(s, node) & 0xFF;
        if (write)
            t->Printf(mask, "Write CHAR: value(%c), ordinal(%d)\r\n", c ? c : ' ', c);
        else
            t->Printf(mask, "Read CHAR: %svalue(%d)\r\n", mark, c);
        break;
    }
    case OT_TYPE_REAL:
    case OT_TYPE_DOUBLE: {
        const char* name = in->type == OT_TYPE_REAL ? "FLOAT" : "DOUBLE";
        if (write) {
            t->Printf(mask, "Write %s:\r\n", name);
        } else {
            char value[64] = "NULL ";
            if (!null)
                snprintf(value, sizeof value, "value(%g)",
                         in->type == OT_TYPE_REAL ? static_cast<double>(ot_get_float_value(s, node))
                                                  : ot_get_double_value(s, node));
            t->Printf(mask, "Read %s: %s\r\n", name, value);
        }
        break;
    }
    case OT_TYPE_DEC: {
        char digits[64] = "";
        // The getter hands over a decimal block that has to be given back to the session's storage
        // once its digits are taken.
        if (!null)
            if (PSH_DEC* d = ot_get_dec_value(s, node)) {
                ConvDecimalToAscii(digits, d);
                qwstg_fee(s->storage, d);
            }
        if (write)
            t->Printf(mask, "Write DECIMAL: value(%s)\r\n", digits);
        else if (null)
            t->Printf(mask, "Read DECIMAL: NULL \r\n");
        else
            t->Printf(mask, "Read DECIMAL: value(%s)\r\n", digits);
        break;
    }
    case OT_TYPE_STRING: {
        const char* text = null ? nullptr : static_cast<const char*>(ot_get_valptr(s, node));
        if (!write && !text)
            t->Printf(mask, "Read STRING: NULL\r\n");
        else
            t->Printf(mask, "%s STRING: value(%.30s)\r\n", verb, text ? text : "");
        break;
    }
    case OT_TYPE_BLOB: {
        unsigned long length = 0;
        // The first four bytes of a blob block hold its length; only that is traced, not the
        // contents. A null or missing block shows 0.
        if (const void* block = null ? nullptr : ot_get_valptr(s, node))
            memcpy(&length, block, 4);
        t->Printf(mask, "%s BLOB: %slength(%ld)\r\n", verb, write ? "" : mark, static_cast<long>(length));
        break;
    }
    case OT_TYPE_DATE:
    case OT_TYPE_TIME:
    case OT_TYPE_DATETIME: {
        const std::string value = null ? std::string() : time_text(ot_get_valptr(s, node));
        if (write)
            t->Printf(mask, "Write DATETIME: value(%s)\r\n", value.c_str());
        else if (null)
            t->Printf(mask, "Read DATETIME: NULL \r\n");
        else
            t->Printf(mask, "Read DATETIME: value(%s)\r\n", value.c_str());
        break;
    }
    default:
        break;
    }
}


}  // namespace

OB_RTINST* create_instance(obthis* s, unsigned long handle)
{
    // By the group table: while a call runs the session's current group need not be the one of
    // its current group id.
    OB_GROUP* group = ob_get_group(s, static_cast<unsigned short>(handle & 0xFFFF));
    // Any failure, an unknown group included, comes back as null. The pointer is cleared again
    // after a failed creation so that nothing the call may have left in it gets out.
    OB_RTINST* instance = nullptr;
    if (group && ob_create_local_object(s, group, static_cast<unsigned short>(handle >> 16), nullptr, &instance) != 0)
        instance = nullptr;
    return instance;
}

namespace {

// ---- writing

long write_simple(WireSide& side, DataBlob* out, const OT_DATA_NODE* in)
{
    // Writes the tag byte, which for a simple type is the type number itself, then a payload whose
    // form depends on that type. read_simple must take the same payload for the same type, or each
    // later value in the message is read from the wrong place.
    obthis* s = side.s;
    auto* node = const_cast<OT_DATA_NODE*>(in);
    const unsigned short type = in->type;
    // A null value is a single byte, the type with the null bit set. No payload follows, and
    // read_simple expects none.
    if (ot_node_is_null(in))
        return put(out->AddByte(static_cast<unsigned char>(type | kTagNull)));
    long rc = put(out->AddByte(static_cast<unsigned char>(type)));
    if (rc)
        return rc;
    switch (type) {
    case OT_TYPE_VOID:
    case OT_TYPE_ANY:
        return 0;
    case OT_TYPE_INT:
        // Only the low 16 bits travel, so -1 goes out as 0xFFFF.
        return put(out->AddUShort(static_cast<unsigned short>(ot_get_int_value(s, node))));
    case OT_TYPE_UINT:
        return put(out->AddUShort(static_cast<unsigned short>(ot_get_uint_value(s, node))));
    case OT_TYPE_LONG:
        return put(out->AddULong(static_cast<unsigned long>(ot_get_long_value(s, node))));
    case OT_TYPE_ULONG:
        return put(out->AddULong(ot_get_ulong_value(s, node)));
    case OT_TYPE_OBJHANDLE:
        // The handle may sit in the node itself or in a block apart; both forms go out as the same
        // number. The reader takes it in as a ULONG.
        return put(out->AddULong(ot_node_style(in) == OT_STYLE_APART ? *static_cast<const unsigned long*>(ot_get_valptr(s, node))
                                                                      : in->data));
    case OT_TYPE_REAL:
        return put(out->AddFloat(ot_get_float_value(s, node)));
    case OT_TYPE_DOUBLE:
        return put(out->AddDouble(ot_get_double_value(s, node)));
    case OT_TYPE_DEC: {
        // The getter's block is copied and given back at once. If it gives none, a zero decimal is
        // written, because the tag already in the buffer promises a payload.
        PSH_DEC value = {};
        if (PSH_DEC* d = ot_get_dec_value(s, node)) {
            value = *d;
            qwstg_fee(s->storage, d);
        }
        return put(out->AddDecimal(&value));
    }
    case OT_TYPE_STRING:
        return put(out->AddString(static_cast<const char*>(ot_get_valptr(s, node))));
    case OT_TYPE_BOOL:
        return put(out->AddByte(ot_get_int_value(s, node) ? 1 : 0));
    case OT_TYPE_CHAR:
        return put(out->AddByte(static_cast<unsigned char>(ot_get_char_value(s, node))));
    case OT_TYPE_BLOB: {
        const void* block = ot_get_valptr(s, node);
        // Without a block the length alone is written, as 0, so the reader still finds the length
        // it expects after the tag.
        if (block)
            return put(out->AddShBlob(block));
        return put(out->AddULong(0));
    }
    case OT_TYPE_DATE:
    case OT_TYPE_TIME:
    case OT_TYPE_DATETIME: {
        // Starts zeroed for the same reason as the decimal: a value without a block must still put
        // a full date and time behind its tag.
        PSH_TIME value = {};
        if (const void* t = ot_get_valptr(s, node))
            memcpy(&value, t, sizeof value);
        return put(out->AddDateTime(&value));
    }
    default:
        // Cursors, dbprocs, basic types and longlongs have no form on the wire: the tag stands,
        // the message is not sent.
        return QW_FAIL(side, SMI_E_INTERNAL);
    }
}

long write_enum(WireSide& side, DataBlob* out, const OT_DATA_NODE* in)
{
    // The form is the tag, the enumeration's name and a 16-bit value. The name travels instead of
    // the type number because read_enum looks the type up by name in its own session. A null is
    // the tag alone, with the null bit.
    SMI_TRACE* dump = dumping(side);
    if (ot_node_is_null(in)) {
        if (dump)
            dump->Printf(SMI_TRACE_DUMP_ARGS, "Write Enum: NULL\r\n");
        return put(out->AddByte(kTagEnum | kTagNull));
    }
    // No group is passed, so the name is looked up in the session's current group.
    const char* name = class_name_of(side.s, nullptr, in->type);
    if (!name)
        return QW_FAIL(side, DQW_E_ENUM_NOT_FOUND, "");
    if (dump)
        dump->Printf(SMI_TRACE_DUMP_ARGS, "Write Enum: name(%s), value(%d)\r\n", name, static_cast<int>(in->data & 0xFFFF));
    long rc = put(out->AddByte(kTagEnum));
    if (!rc)
        rc = put(out->AddString(name));
    if (!rc)
        rc = put(out->AddUShort(static_cast<unsigned short>(in->data & 0xFFFF)));
    return rc;
}

// The fields of an autoinstantiated instance: its field count and each field as a full value.
long write_fields(WireSide& side, DataBlob* out, OB_RTINST* instance)
{
    // The count goes first because read_fields compares it with the field count of its own class
    // before it takes any field.
    unsigned long count = 0;
    if (instance->getFieldCount(&count) < 0)
        return QW_FAIL(side, SMI_E_INTERNAL);
    long rc = put(out->AddULong(count));
    OB_RUNTIME_CLASS* cls = ob_get_rtinst_class_ref(instance);
    for (unsigned long i = 0; rc == 0 && i < count; ++i) {
        OT_DATA_NODE field = {};
        if (instance->getField(i, &field) < 0)
            return QW_FAIL(side, SMI_E_INTERNAL);
        // Each field is a complete tagged value and may itself be a structure, so this can lead
        // back here through write_value. The field's type number is resolved in the group of the
        // instance's class, which need not be the current group.
        rc = write_value(side, out, &field, declared_of(side.s, cls ? cls->group : nullptr, &field));
    }
    return rc;
}

long write_object(WireSide& side, DataBlob* out, const OT_DATA_NODE* in, const char* declared)
{
    // Picks one of three forms: a bare tag for a null or undefined reference, a structure with its
    // fields for an autoinstantiated class, or a reference made of session id, instance id and two
    // class names. Only the structure form carries the object's contents.
    auto* instance = static_cast<OB_RTINST*>(ot_node_ptr(in));
    SMI_TRACE* dump = dumping(side);
    if (ot_node_is_null(in) || !instance) {
        if (dump)
            dump->Printf(SMI_TRACE_DUMP_ARGS, "Write Object Reference: %s\r\n", instance ? "NULL" : "UNDEFINED");
        // Null and undefined share one tag and differ in the null bit. read_value carries that bit
        // over into the flags of the node it makes.
        return put(out->AddByte(ot_node_is_null(in) ? kTagUndefinedObject | kTagNull : kTagUndefinedObject));
    }
    const char* name = ob_rtinst_class_name(instance);
    // An autoinstantiated object goes by value: the peer builds an instance of its own, and later
    // changes on one side do not show on the other.
    if (autoinstantiated(instance)) {
        unsigned long fields = 0;
        instance->getFieldCount(&fields);
        if (dump)
            dump->Printf(SMI_TRACE_DUMP_ARGS, "Write Structure: name(%s), numFields(%u)\r\n", name ? name : "",
                         static_cast<unsigned>(fields));
        DumpIndent inside(dump);
        long rc = put(out->AddByte(kTagStructure));
        if (!rc)
            rc = put(out->AddString(name ? name : ""));
        return rc ? rc : write_fields(side, out, instance);
    }
    // The session id tells the reader who owns the instance id. It starts as this side's own and
    // changes only when a proxy goes home to its peer.
    unsigned long session_id = side.session_id;
    unsigned long instance_id = 0;
    OB_REMOTE_PROXY* proxy = ob_as_remote_proxy(instance);
    // Only a proxy whose remote reference is that of this very peer is unwrapped. A proxy for some
    // other session takes the branch below and is exported like an object of this side.
    if (proxy && side.peer_reference && proxy->getRemoteReference() == side.peer_reference) {
        // A proxy of the peer goes back as the peer's own object.
        instance_id = proxy->getRemoteHandle();
        session_id = side.peer_session_id;
        const char* proxy_declared = nullptr;
        proxy->getDeclaredClassName(&proxy_declared);
        // The class declared by the caller wins; the proxy's own declared class only fills the
        // gap.
        if (!declared)
            declared = proxy_declared;
    } else {
        OB_INSTANCE_HANDLE* handle = nullptr;
        if (!side.exporter || side.exporter->instance_handle_for(instance, &handle) < 0 || !handle)
            return QW_FAIL(side, SMI_E_INTERNAL);
        // The reference stays with the export: the peer's proxy gives it back when it goes.
        instance_id = static_cast<unsigned long>(handle->get_id());
    }
    if (dump)
        dump->Printf(SMI_TRACE_DUMP_ARGS, "Write Object Reference: class(%s), asClass(%s), id(%u), session(%u)\r\n",
                     name ? name : "", declared ? declared : "", static_cast<unsigned>(instance_id),
                     static_cast<unsigned>(session_id));
    long rc = put(out->AddByte(kTagObject));
    if (!rc)
        rc = put(out->AddByte(0));
    // The zero byte just written has no meaning to read_object, which reads and drops it. It has
    // to stay, or the ids after it would be read one byte off.
    if (!rc)
        rc = put(out->AddULong(session_id));
    if (!rc)
        rc = put(out->AddULong(instance_id));
    if (!rc)
        rc = put(out->AddString(name ? name : ""));
    if (!rc)
        rc = put(out->AddString(declared ? declared : ""));
    return rc;
}

// The header is the tag, a byte with element kind and bounded flag, two names for class elements,
// the item flags, the bounds if there are any, and the item count. The items follow in index
// order. read_array takes the parts in exactly this order.
long write_array(WireSide& side, DataBlob* out, const OT_DATA_NODE* in, const char* declared)
{
    obthis* s = side.s;
    auto* a = static_cast<OB_NARRAY*>(ot_node_ptr(in));
    if (!a)
        return QW_FAIL(side, SMI_E_INTERNAL);
    const unsigned short element = ob_narray_item_type(a);
    // Element type numbers are resolved in the array's own group, which may differ from the
    // session's current one.
    OB_GROUP* group = ob_get_group(s, ob_narray_group_id(a));
    const bool bounded = ot_is_array_unbounded(s, a) == 0;
    // For a simple element the kind is the type number. For a class element it is replaced below
    // by the enumeration, structure or object tag.
    unsigned char kind = static_cast<unsigned char>(element);
    const char* class_name = nullptr;
    if (ot_type_is_class(element)) {
        class_name = class_name_of(s, group, element);
        if (!class_name)
            return QW_FAIL(side, DQW_E_CLASS_NOT_FOUND, "");
        const unsigned long handle = class_handle_of(s, class_name);
        OB_GROUP* g = handle ? ob_get_group(s, static_cast<unsigned short>(handle & 0xFFFF)) : nullptr;
        // The class lookup gets g and id by address, so the runtime class is then fetched with
        // whatever group and id it leaves in them. The class counts as a structure only if the
        // lookup returns 1 and the slot is marked autoinstantiated.
        unsigned short id = element;
        const bool structure = g && ob_class_indirect(s, &g, &id) == 1 && g &&
                               [&] {
                                   OB_RUNTIME_CLASS* cls = ob_get_runtime_class(s, g, id);
                                   return cls && cls->entry && cls->entry->slot &&
                                          (cls->entry->slot->flags & OB_SLOT_AUTOINSTANTIATE);
                               }();
        // The enumeration flag of the items is tested first, so it wins over the structure test.
        kind = (a->item_flags & OT_FLAG_ENUM) ? kTagEnum : structure ? kTagStructure : kTagObject;
    }
    const unsigned long count = ot_array_num_items(s, a);
    if (SMI_TRACE* dump = dumping(side)) {
        // Written inside the array's indent: the header one step out.
        dump->Outdent(SMI_TRACE_DUMP_ARGS);
        if (class_name)
            dump->Printf(SMI_TRACE_DUMP_ARGS, "Write Array: type(%s), asType(%s), %s, numItems(%u)\r\n", class_name,
                         declared ? declared : "", bounded ? "Bounded" : "Unbounded", static_cast<unsigned>(count));
        else
            dump->Printf(SMI_TRACE_DUMP_ARGS, "Write Array: type(%d), %s, numItems(%u)\r\n", static_cast<int>(element),
                         bounded ? "Bounded" : "Unbounded", static_cast<unsigned>(count));
        for (unsigned short d = 0; bounded && d < a->dimensions; ++d)
            dump->Printf(SMI_TRACE_DUMP_ARGS, "Dimension[%d]: low(%d), high(%d)\r\n", static_cast<int>(d),
                         static_cast<int>(a->bounds[d].lower), static_cast<int>(a->bounds[d].upper));
        dump->Indent(SMI_TRACE_DUMP_ARGS);
    }
    long rc = put(out->AddByte(kTagArray));
    if (!rc)
        rc = put(out->AddByte(static_cast<unsigned char>(kind | (bounded ? kArrayBounded : 0))));
    // Names go out only for the enumeration, structure and object kinds, the same three for which
    // read_array expects them.
    if (!rc && class_name) {
        rc = put(out->AddString(class_name));
        if (!rc)
            rc = put(out->AddString(declared ? declared : ""));
    }
    if (!rc)
        rc = put(out->AddUShort(a->item_flags));
    // The bounds are signed but travel as unsigned 32-bit numbers: a lower bound of -1 goes out as
    // 0xFFFFFFFF and the reader casts it back to -1. An unbounded array has no dimension count at
    // all.
    if (!rc && bounded) {
        rc = put(out->AddUShort(a->dimensions));
        for (unsigned short d = 0; !rc && d < a->dimensions; ++d) {
            rc = put(out->AddULong(static_cast<unsigned long>(a->bounds[d].lower)));
            if (!rc)
                rc = put(out->AddULong(static_cast<unsigned long>(a->bounds[d].upper)));
        }
    }
    if (!rc)
        rc = put(out->AddULong(count));
    for (unsigned long i = 0; !rc && i < count; ++i) {
        OT_DATA_NODE* item = ot_array_index(s, a, i);
        if (!item)
            return QW_FAIL(side, SMI_E_INTERNAL);
        // The header has already named the class once for all the elements, so no element repeats
        // the tag and name that write_object would put first.
        if (kind == kTagStructure) {
            // A structure element is its body alone; a missing one has no body to give.
            auto* instance = static_cast<OB_RTINST*>(ot_node_ptr(item));
            if (ot_node_is_null(item) || !instance)
                return QW_FAIL(side, SMI_E_INTERNAL);
            rc = write_fields(side, out, instance);
        } else {
            // These items are complete values with their own tags. The array's declared class goes
            // along for object references, with the element class standing in when none was
            // declared.
            rc = write_value(side, out, item, declared ? declared : class_name);
        }
    }
    return rc;
}

// Writes the tag, the declared class, the target's flags and then the target's present value. It
// also leaves a record in the side's list, through which store_returned can later put a returned
// value back.
long write_reference(WireSide& side, DataBlob* out, const OT_DATA_NODE* in, const char* declared)
{
    auto* pack = static_cast<OT_REFPAK*>(ot_node_ptr(in));
    OT_DATA_NODE* target = pack ? ot_refpak_target(side.s, pack) : nullptr;
    if (!target || !side.refs)
        return QW_FAIL(side, SMI_E_INTERNAL);
    auto* record = new (std::nothrow) RefRecord;
    if (!record)
        return SMI_E_OUT_OF_MEMORY;
    // Keeps a copy of the caller's node, whose pointer leads to the reference pack. Nothing is
    // copied of the pack itself, so it must still exist when store_returned uses the record.
    record->caller = *in;
    // The record joins the list before anything is written. If a later step fails, free_records
    // still finds and deletes it.
    side.refs->push_back(record);
    long rc = put(out->AddByte(kTagByRef));
    if (!rc)
        rc = put(out->AddString(declared ? declared : ""));
    if (!rc)
        rc = put(out->AddUShort(target->flags));
    // Works on a copy of the node with the passing bits cleared. With by-reference still set,
    // write_value would come straight back here; clearing it in the target would change the
    // caller's variable.
    OT_DATA_NODE value = *target;
    value.flags &= static_cast<unsigned short>(~OT_PASS_MASK);
    return rc ? rc : write_value(side, out, &value, declared);
}

// ---- reading

OT_DATA_NODE null_node(unsigned short type)
{
    return {0, static_cast<unsigned short>(OT_FLAGS_NULL_APART), type};
}

// Tells whether a type's value lies in the node's data field or in a block that data points to.
// The cases of read_simple must store to match, since a number in a node marked apart would be
// taken for an address.
unsigned short inline_flags(unsigned short type)
{
    switch (type) {
    case OT_TYPE_INT:
    case OT_TYPE_UINT:
    case OT_TYPE_BOOL:
    case OT_TYPE_CHAR:
        return OT_FLAGS_INLINE16;
    case OT_TYPE_LONG:
    case OT_TYPE_ULONG:
        return OT_FLAGS_INLINE32;
    case OT_TYPE_REAL:
        return OT_FLAGS_REAL;
    default:
        return OT_FLAGS_APART;
    }
}

// Takes the payload for a kind whose tag read_value has already consumed. Kinds without a wire
// form are refused before anything is read or allocated, and a null takes nothing more from the
// message.
long read_simple(WireSide& side, DataIter* in, unsigned char kind, bool null, OT_DATA_NODE* out)
{
    obthis* s = side.s;
    // An object handle is a plain number to the receiving side, so from here on it is handled as a
    // ULONG.
    unsigned short type = kind == OT_TYPE_OBJHANDLE ? static_cast<unsigned short>(OT_TYPE_ULONG) : kind;
    switch (type) {
    case OT_TYPE_VOID:
    case OT_TYPE_ANY:
        *out = null_node(type);
        return 0;
    case OT_TYPE_INT:
    case OT_TYPE_UINT:
    case OT_TYPE_LONG:
    case OT_TYPE_ULONG:
    case OT_TYPE_REAL:
    case OT_TYPE_DOUBLE:
    case OT_TYPE_DEC:
    case OT_TYPE_STRING:
    case OT_TYPE_BOOL:
    case OT_TYPE_BLOB:
    case OT_TYPE_DATE:
    case OT_TYPE_TIME:
    case OT_TYPE_DATETIME:
    case OT_TYPE_CHAR:
        break;
    default:
        return QW_FAIL(side, SMI_E_INTERNAL);
    }
    const unsigned short flags = inline_flags(type);
    if (null) {
        *out = {0, static_cast<unsigned short>(flags | OT_FLAG_NULL), type};
        return 0;
    }
    *out = {0, flags, type};
    long rc = 0;
    switch (type) {
    case OT_TYPE_INT:
    case OT_TYPE_UINT: {
        unsigned short v = 0;
        rc = in->GetUShort(&v);
        // The 16 bits are stored without sign extension: a sent -1 lies in data as 0xFFFF, and the
        // node's type says how it is to be read.
        out->data = v;
        break;
    }
    case OT_TYPE_LONG:
    case OT_TYPE_ULONG:
        rc = in->GetULong(&out->data);
        break;
    case OT_TYPE_REAL: {
        float f = 0;
        rc = in->GetFloat(&f);
        // Copies the bits and does not convert the number: 1.0 is kept as 0x3F800000. An
        // assignment would store the integer 1 instead.
        memcpy(&out->data, &f, sizeof f);
        break;
    }
    case OT_TYPE_BOOL:
    case OT_TYPE_CHAR: {
        unsigned char b = 0;
        rc = in->GetByte(&b);
        out->data = b;
        break;
    }
    case OT_TYPE_DOUBLE: {
        double v = 0;
        rc = in->GetDouble(&v);
        // The block is allocated only after the number was read. The decimal and date cases
        // allocate first, as the reader fills their block directly, and depend on the cleanup
        // after the switch.
        void* block = rc ? nullptr : alloc(s, sizeof v);
        if (!rc && !block)
            rc = SMI_E_OUT_OF_MEMORY;
        if (block)
            memcpy(block, &v, sizeof v);
        ot_node_set_ptr(out, block);
        break;
    }
    case OT_TYPE_DEC: {
        auto* block = static_cast<PSH_DEC*>(alloc(s, sizeof(PSH_DEC)));
        if (!block)
            return SMI_E_OUT_OF_MEMORY;
        memset(block, 0, sizeof *block);
        rc = in->GetDecimal(block);
        ot_node_set_ptr(out, block);
        break;
    }
    case OT_TYPE_STRING: {
        char* text = nullptr;
        rc = in->GetString(s->storage, s->lvalue_pool, &text);
        ot_node_set_ptr(out, text);
        break;
    }
    case OT_TYPE_BLOB: {
        void* block = nullptr;
        rc = in->GetBlob(s->storage, s->lvalue_pool, &block);
        ot_node_set_ptr(out, block);
        break;
    }
    default: {  // dates and times
        auto* block = static_cast<PSH_TIME*>(alloc(s, sizeof(PSH_TIME)));
        if (!block)
            return SMI_E_OUT_OF_MEMORY;
        memset(block, 0, sizeof *block);
        rc = in->GetDateTime(block);
        ot_node_set_ptr(out, block);
        break;
    }
    }
    // One cleanup for all the cases above: a block already attached to the node goes back to the
    // session's storage, and the node becomes an empty VOID, so the caller is not left with a
    // pointer to freed memory.
    if (rc) {
        if (ot_node_ptr(out))
            qwstg_fee(s->storage, ot_node_ptr(out));
        *out = null_node(OT_TYPE_VOID);
    }
    return rc;
}

// A text read into the process heap (class names); null text reads as none.
long read_name(DataIter* in, char** name)
{
    *name = nullptr;
    return in->GetString(nullptr, nullptr, name);
}

// Owns a text from read_name and frees it at the end of the scope, which covers the many early
// returns of the readers.
struct Name {
    char* text = nullptr;
    ~Name() { QwHeap_free(text); }
    // Hands the text over to the caller, who must now free it. Clearing the member keeps the
    // destructor from freeing it a second time.
    char* release()
    {
        char* t = text;
        text = nullptr;
        return t;
    }
};

// A system enumeration by name: the system type group's own, when no group of the library list
// declares the name (a session whose list lacks the runtime library's type groups).
unsigned long system_enum_of(obthis* s, const char* name, unsigned short* group_id)
{
    // No session, no name or no system group leads to the "no class" id and so to 0.
    OB_GROUP* system = s && name && *name ? s->system_group : nullptr;
    const unsigned short id = system ? ob_type_reference(s, system, name) : OB_NO_CLASS;
    // Only ids from the group's own space or the system space are accepted; an id from any other
    // space is treated as not found.
    const unsigned space = id & OB_CLASS_SPACE_MASK;
    if (id == OB_NO_CLASS || (space != OB_CLASS_GROUP && space != OB_CLASS_SYSTEM))
        return 0;
    // The type group's classes are the system classes of every session.
    const auto type = static_cast<unsigned short>(OB_CLASS_SYSTEM | (id & ~OB_CLASS_SPACE_MASK));
    // The name may belong to a system class that is no enumeration; such a match is refused.
    if (!ob_is_type_enum(s, system, type))
        return 0;
    *group_id = s->system_group_id;
    // Packed like the result of class_handle_of, type in the high half and group in the low half,
    // so read_enum can use either one.
    return (static_cast<unsigned long>(type) << 16) | s->system_group_id;
}

// A null takes nothing more from the message and has no type, since no name was sent. Otherwise
// the name must resolve in this session before the 16-bit value is read.
long read_enum(WireSide& side, DataIter* in, bool null, OT_DATA_NODE* out, unsigned short* group_id)
{
    if (null) {
        *out = {0, static_cast<unsigned short>(OT_FLAGS_ENUM_CONST | OT_FLAG_NULL), OT_NO_CLASS};
        if (SMI_TRACE* dump = dumping(side))
            dump->Printf(SMI_TRACE_DUMP_ARGS, "Read Enum: NULL\r\n");
        return 0;
    }
    Name name;
    long rc = read_name(in, &name.text);
    if (rc)
        return rc;
    unsigned short group = kNoGroup;
    unsigned long handle = class_handle_of(side.s, name.text, &group);
    // The session's own groups are asked first, so an enumeration declared there wins over a
    // system one of the same name.
    if (!handle)
        handle = system_enum_of(side.s, name.text, &group);
    if (!handle)
        return QW_FAIL(side, DQW_E_ENUM_NOT_FOUND, name.text ? name.text : "");
    unsigned short value = 0;
    if ((rc = in->GetUShort(&value)) != 0)
        return rc;
    *out = {value, OT_FLAGS_ENUM_CONST, static_cast<unsigned short>(handle >> 16)};
    if (group_id)
        *group_id = group;
    if (SMI_TRACE* dump = dumping(side))
        dump->Printf(SMI_TRACE_DUMP_ARGS, "Read Enum: name(%s), value(%d)\r\n", name.text ? name.text : "",
                     static_cast<int>(value));
    return 0;
}

// The body of a structure of the named class: the field count and the fields, into a new instance.
long read_fields(WireSide& side, DataIter* in, const char* name, OB_RTINST** made, unsigned long* handle_out)
{
    // Serves both a single structure and the structure elements of an array, which is why the
    // class name is a parameter and not read here. On success the caller owns the new instance; on
    // failure made stays null.
    obthis* s = side.s;
    *made = nullptr;
    const unsigned long handle = class_handle_of(s, name);
    if (!handle)
        return QW_FAIL(side, DQW_E_CLASS_NOT_FOUND, name ? name : "");
    unsigned long count = 0;
    long rc = in->GetULong(&count);
    if (rc)
        return rc;
    OB_RTINST* instance = create_instance(s, handle);
    if (!instance)
        return QW_FAIL(side, DQW_E_CREATE_OBJECT, name);
    unsigned long fields = 0;
    instance->getFieldCount(&fields);
    // The counts must be equal because fields are matched by index alone: 3 sent against a class
    // of 4 is refused before any field is read. The new instance is destroyed, as nobody else
    // knows it.
    if (fields != count) {
        ob_destroy_obinst(s, instance);
        return QW_FAIL(side, DQW_E_FIELD_COUNT, name, static_cast<long>(count), static_cast<long>(fields));
    }
    for (unsigned long i = 0; i < count; ++i) {
        OT_DATA_NODE value = {};
        // Read without a counted reference, since the node is only a carrier on its way into
        // setField.
        rc = read_value(side, in, &value, false, nullptr);
        if (rc == 0 && instance->setField(i, &value) < 0)
            rc = QW_FAIL(side, DQW_E_FIELD_ASSIGNMENT, static_cast<int>(i), name);
        if (rc) {
            // Destroys the instance with the fields already set, so a failure at field 5 does not
            // leave an object with four good ones behind.
            ob_destroy_obinst(s, instance);
            return rc;
        }
    }
    *made = instance;
    *handle_out = handle;
    return 0;
}

// Registers the node as a holder of its instance when the caller asked for a counted reference; a
// node without an instance is left alone. The address of the data field is what gets registered,
// and release_value clears through that same field, so a counted value should be read straight
// into the node that will keep it.
void hold(obthis* s, OT_DATA_NODE* node, bool counted, const char* source)
{
    if (counted && ot_node_ptr(node))
        ob_insert_inst_ref_dbg(s, static_cast<OB_RTINST*>(ot_node_ptr(node)), &node->data, source, __LINE__);
}

// Reads the class name, lets read_fields build the instance, and types the node with the class
// found in this session, not with any number from the peer.
long read_structure(WireSide& side, DataIter* in, OT_DATA_NODE* out, bool counted, unsigned short* group_id)
{
    Name name;
    long rc = read_name(in, &name.text);
    if (rc)
        return rc;
    OB_RTINST* instance = nullptr;
    unsigned long handle = 0;
    SMI_TRACE* dump = dumping(side);
    if (dump)
        dump->Printf(SMI_TRACE_DUMP_ARGS, "Read Structure: name(%s)\r\n", name.text ? name.text : "");
    {
        // The inner block ends the indent as soon as the fields are done.
        DumpIndent inside(dump);
        if ((rc = read_fields(side, in, name.text, &instance, &handle)) != 0)
            return rc;
    }
    *out = {reinterpret_cast<unsigned long>(instance), OT_FLAGS_APART, static_cast<unsigned short>(handle >> 16)};
    hold(side.s, out, counted, "dqwvalue");
    if (group_id)
        *group_id = static_cast<unsigned short>(handle & 0xFFFF);
    return 0;
}

// Reads a reference and turns it into an instance in one of two ways, chosen by the session id: an
// object this side exported comes back as itself, and any other becomes a proxy through the side's
// make_proxy callback.
long read_object(WireSide& side, DataIter* in, OT_DATA_NODE* out, bool counted, unsigned short* group_id)
{
    obthis* s = side.s;
    // Takes the byte that write_object sends as 0; its value is not looked at.
    unsigned char ignored = 0;
    unsigned long session_id = 0, instance_id = 0;
    Name actual, declared;
    long rc = in->GetByte(&ignored);
    if (!rc)
        rc = in->GetULong(&session_id);
    if (!rc)
        rc = in->GetULong(&instance_id);
    if (!rc)
        rc = read_name(in, &actual.text);
    if (!rc)
        rc = read_name(in, &declared.text);
    if (rc)
        return rc;
    if (SMI_TRACE* dump = dumping(side))
        dump->Printf(SMI_TRACE_DUMP_ARGS, "Read Object Reference: class(%s), asClass(%s), id(%u), session(%u)\r\n",
                     actual.text ? actual.text : "", declared.text ? declared.text : "",
                     static_cast<unsigned>(instance_id), static_cast<unsigned>(session_id));
    OB_RTINST* instance = nullptr;
    if (session_id == side.session_id && side.exporter) {
        // One of this side's own objects come back: the object itself.
        OB_INSTANCE_HANDLE* handle = nullptr;
        // The lookup gives a reference on the handle, which is released once the instance has been
        // taken from it. An id that is not in the table leaves instance null and ends in the
        // class-not-found failure below.
        if (side.exporter->instance_handle_by_id(static_cast<long>(instance_id), &handle) == 0 && handle) {
            instance = handle->get_instance();
            handle->Release();
        }
    } else if (side.make_proxy) {
        // write_object sends an empty text when there is no declared class. It becomes null here,
        // so the callback sees "none" and not a class with an empty name.
        if (declared.text && !*declared.text) {
            QwHeap_free(declared.text);
            declared.text = nullptr;
        }
        const char* shown = actual.text ? actual.text : "";
        // The callback is given ownership of both names by release, so the text for a possible
        // error message has to be copied beforehand.
        char* shown_copy = qwstg_strdup_malloc(shown);
        side.make_proxy(side.proxy_context, session_id, instance_id, actual.release(), declared.release(), &instance);
        if (!instance) {
            fail(side, DQW_E_CLASS_NOT_FOUND, shown_copy ? shown_copy : "", static_cast<long>(__LINE__));
            QwHeap_free(shown_copy);
            return DQW_E_CLASS_NOT_FOUND;
        }
        QwHeap_free(shown_copy);
    }
    if (!instance)
        return QW_FAIL(side, DQW_E_CLASS_NOT_FOUND, actual.text ? actual.text : "");
    // The node is typed by the instance's actual class, not by the names in the message, which
    // have done their work by now.
    const unsigned long handle = ob_get_obinst_class_hndl(s, instance);
    *out = {reinterpret_cast<unsigned long>(instance), OT_FLAGS_APART, static_cast<unsigned short>(handle >> 16)};
    hold(s, out, counted, "dqwvalue");
    if (group_id)
        *group_id = static_cast<unsigned short>(handle & 0xFFFF);
    return 0;
}

// Reads the header in the order write_array gives it, checks it, creates the array and then fills
// it item by item. The result reaches the caller's node only when all the items are in.
long read_array(WireSide& side, DataIter* in, bool null, OT_DATA_NODE* out, unsigned short* group_id)
{
    obthis* s = side.s;
    unsigned char element = 0;
    long rc = in->GetByte(&element);
    if (rc)
        return rc;
    const bool bounded = (element & kArrayBounded) != 0;
    const unsigned char kind = element & kTagKindMask;
    // For a simple kind the handle is the type with no group: kind 3 gives 0x0003FFFF. For the
    // three class kinds a name lookup replaces it.
    unsigned long type_handle = static_cast<unsigned long>(kind) << 16 | kNoGroup;
    if (kind == kTagStructure || kind == kTagEnum || kind == kTagObject) {
        Name name, declared;
        if ((rc = read_name(in, &name.text)) != 0 || (rc = read_name(in, &declared.text)) != 0)
            return rc;
        type_handle = class_handle_of(s, name.text);
        // If this session does not know the element class, the declared class is tried in its
        // place. The array is then created with that class as its element type.
        if (!type_handle && declared.text && *declared.text)
            type_handle = class_handle_of(s, declared.text);
        if (!type_handle) {
            const char* tried = declared.text && *declared.text ? declared.text : name.text;
            return QW_FAIL(side, DQW_E_CLASS_NOT_FOUND, tried ? tried : "");
        }
    } else if (kind >= OT_SIMPLE_TYPE_COUNT || kind == OT_TYPE_LONGLONG || kind == OT_TYPE_CURSOR ||
               kind == OT_TYPE_DBPROC || kind == OT_TYPE_BASICTYPE) {
        return QW_FAIL(side, SMI_E_INTERNAL);
    }
    unsigned short item_flags = 0, dimensions = 1;
    if ((rc = in->GetUShort(&item_flags)) != 0)
        return rc;
    std::vector<OB_ARRAY_BOUND> bounds;
    if (bounded) {
        if ((rc = in->GetUShort(&dimensions)) != 0)
            return rc;
        // Checked before the vector is sized and before any bound is read: 1 to 32 dimensions are
        // accepted.
        if (dimensions == 0 || dimensions > 32)
            return QW_FAIL(side, SMI_E_INTERNAL);
        bounds.resize(dimensions);
        for (OB_ARRAY_BOUND& b : bounds) {
            unsigned long lower = 0, upper = 0;
            if ((rc = in->GetULong(&lower)) != 0 || (rc = in->GetULong(&upper)) != 0)
                return rc;
            b.lower = static_cast<long>(lower);
            b.upper = static_cast<long>(upper);
        }
    }
    unsigned long count = 0;
    if ((rc = in->GetULong(&count)) != 0)
        return rc;
    // Every element takes at least one byte: a count beyond what is left is a lie.
    if (count > in->GetSize() - in->GetCurrentPosition())
        return SHMI_E_END_OF_DATA;
    SMI_TRACE* dump = dumping(side);
    if (dump) {
        dump->Printf(SMI_TRACE_DUMP_ARGS, "Read Array: type(%d), %s\r\n", static_cast<int>(type_handle >> 16),
                     bounded ? "Bounded" : "Unbounded");
        for (size_t d = 0; d < bounds.size(); ++d)
            dump->Printf(SMI_TRACE_DUMP_ARGS, "Dimension[%d]: low(%d), high(%d)\r\n", static_cast<int>(d),
                         static_cast<int>(bounds[d].lower), static_cast<int>(bounds[d].upper));
        dump->Printf(SMI_TRACE_DUMP_ARGS, "NumItems(%u)\r\n", static_cast<unsigned>(count));
    }
    DumpIndent inside(dump);
    // Only a bounded array is told the count and bounds when it is created. An unbounded one
    // starts without them and gets its slots from ot_array_index in the loop.
    OB_NARRAY* a = bounded ? ot_array_create_bounded(s, count, type_handle, item_flags, dimensions, bounds.data())
                           : ot_array_create_unbounded(s, type_handle, item_flags);
    if (!a)
        return QW_FAIL(side, SMI_E_INTERNAL);
    ot_array_set_free_data(s, a, 1);
    // A null bit in the tag only marks the node. The array's header and items are in the message
    // all the same and are read in full.
    OT_DATA_NODE result = {reinterpret_cast<unsigned long>(a), static_cast<unsigned short>(OT_FLAGS_ARRAY | (null ? OT_FLAG_NULL : 0)),
                           static_cast<unsigned short>(type_handle >> 16)};
    for (unsigned long i = 0; rc == 0 && i < count; ++i) {
        OT_DATA_NODE* slot = ot_array_index(s, a, i);
        if (!slot) {
            rc = QW_FAIL(side, SMI_E_INTERNAL);
            break;
        }
        OT_DATA_NODE value = {};
        // A structure element has no tag or name of its own, so the class name is taken from the
        // element type found for the header, and read_fields starts directly at the field count.
        if (kind == kTagStructure) {
            OB_RTINST* instance = nullptr;
            unsigned long handle = 0;
            char* name = const_cast<char*>(ot_get_class_name(s, ob_get_group(s, static_cast<unsigned short>(type_handle & 0xFFFF)),
                                                             static_cast<unsigned short>(type_handle >> 16)));
            rc = read_fields(side, in, name, &instance, &handle);
            value = {reinterpret_cast<unsigned long>(instance), OT_FLAGS_APART, static_cast<unsigned short>(handle >> 16)};
        } else {
            rc = read_value(side, in, &value, false, nullptr);
        }
        if (rc)
            break;
        // What the new slot already holds in a block apart is freed first; the assignment below
        // would otherwise lose it.
        if (ot_type_loc(s, slot) == 1)
            ot_free_out_node(s, slot);
        // An object goes in through the interpreter's own assignment, which works on the slot
        // itself. Other values are moved bit by bit: their block now belongs to the slot and must
        // not be released here as well.
        if (is_object_node(&value)) {
            slot->type = value.type;
            ot_assign_lvalue_obinst(s, slot, static_cast<OB_RTINST*>(ot_node_ptr(&value)), ot_node_is_null(&value) ? 1 : 0);
        } else {
            *slot = value;
            // In an array of one simple type the slot takes the array's type, which gives an
            // object handle back the type that read_simple changed to ULONG. In an ANY array each
            // item keeps the type it came with.
            if (kind != OT_TYPE_ANY && !ot_type_is_class(kind))
                slot->type = kind;
        }
    }
    // Frees the array with the items stored so far. The caller's node has not been touched by this
    // function and still holds what read_value put there.
    if (rc) {
        ot_free_array(s, &result);
        return rc;
    }
    *out = result;
    if (group_id)
        *group_id = static_cast<unsigned short>(type_handle & 0xFFFF);
    return 0;
}

// Rebuilds a by-reference argument: the value is kept in a heap record, a reference pack is built
// on it, and the node returned points to the pack. The record belongs to the side's list, so the
// node is good only until free_records runs.
long read_reference(WireSide& side, DataIter* in, OT_DATA_NODE* out, unsigned short* group_id)
{
    obthis* s = side.s;
    if (!side.refs)
        return QW_FAIL(side, SMI_E_INTERNAL);
    Name declared;
    unsigned short flags = 0;
    long rc = read_name(in, &declared.text);
    if (!rc)
        rc = in->GetUShort(&flags);
    if (rc)
        return rc;
    auto* record = new (std::nothrow) RefRecord;
    if (!record)
        return SMI_E_OUT_OF_MEMORY;
    // Reads directly into the record, counted, so the reference is registered on the node that
    // will keep it. The record is not in the list yet, so on failure it has to be deleted here.
    if ((rc = read_value(side, in, &record->value, true, &record->group_id)) != 0) {
        delete record;
        return rc;
    }
    // Only the modifier bits are taken from the peer's flags word. Storage style and the rest stay
    // as the local read set them, since they describe memory on this side.
    record->value.flags = static_cast<unsigned short>((record->value.flags & ~kKeepFlags) | (flags & kKeepFlags));
    // The declared name is kept only if it names a class in this session; otherwise it is freed
    // when the function ends.
    if (declared.text && *declared.text && class_handle_of(s, declared.text))
        record->declared = declared.release();
    // The pack is built on the address of the record's value. The list holds pointers to records,
    // so that address stays good when the list grows.
    record->pack = ot_build_simple_refpak(s, &record->value, OB_NO_GROUP);
    side.refs->push_back(record);
    if (!record->pack)
        return QW_FAIL(side, SMI_E_INTERNAL);
    *out = {reinterpret_cast<unsigned long>(record->pack),
            static_cast<unsigned short>(OT_FLAGS_APART | OT_PASS_BYREF | (record->value.flags & OT_FLAG_ARRAY)),
            record->value.type};
    if (group_id)
        *group_id = record->group_id;
    return 0;
}

}  // namespace

// Class type numbers also occur on enumerations, arrays and references, so the type alone does not
// prove that data points to an instance. This test rules those out before anyone treats the
// pointer as one. It does not look at null: the pointer may still be missing.
bool is_object_node(const OT_DATA_NODE* n)
{
    return ot_type_is_class(n->type) && ot_node_style(n) == OT_STYLE_APART && !(n->flags & OT_FLAG_ENUM) &&
           !ot_node_is_array(n) && (n->flags & OT_PASS_MASK) != OT_PASS_BYREF;
}

long write_value(WireSide& side, DataBlob* out, const OT_DATA_NODE* node, const char* declared)
{
    try {
        if (!node || !out || !side.s)
            return QW_FAIL(side, SMI_E_INTERNAL);
        SMI_TRACE* dump = dumping(side);
        // By-reference has to be tested before the array: a node from read_reference for an array
        // carries the array flag as well, and write_array would take its reference pack for the
        // array.
        if ((node->flags & OT_PASS_MASK) == OT_PASS_BYREF) {
            if (dump)
                dump->Printf(SMI_TRACE_DUMP_ARGS, "Write Reference:\r\n");
            DumpIndent inside(dump);
            return write_reference(side, out, node, declared);
        }
        if (ot_node_is_array(node)) {
            // Opened before the call because write_array steps out once to print its header and
            // then steps back in for the items.
            DumpIndent inside(dump);
            return write_array(side, out, node, declared);
        }
        // An object is held through a pointer apart, so a class-typed node with its value inline
        // is taken as an enumeration, even without the enumeration flag.
        if (ot_type_is_class(node->type) && ot_node_style(node) != OT_STYLE_APART)
            return write_enum(side, out, node);
        if (!ot_type_is_class(node->type)) {
            if (dump)
                dump_simple(dump, side.s, true, node);
            return write_simple(side, out, node);
        }
        if (node->flags & OT_FLAG_ENUM)
            return write_enum(side, out, node);
        return write_object(side, out, node, declared);
    } catch (...) {
        // No exception leaves this function; it becomes an error code. What was already added to
        // the buffer stays there, so after any failure the message is incomplete.
        return QW_FAIL(side, SMI_E_INTERNAL);
    }
}

long read_value(WireSide& side, DataIter* in, OT_DATA_NODE* out, bool counted, unsigned short* group_id)
{
    try {
        // Both results get their defaults before the first step that can fail: no group, and an
        // empty VOID node.
        if (group_id)
            *group_id = kNoGroup;
        *out = null_node(OT_TYPE_VOID);
        if (!in || !side.s)
            return QW_FAIL(side, SMI_E_INTERNAL);
        unsigned char tag = 0;
        long rc = in->GetType(&tag);
        if (rc)
            return rc;
        // The tag byte holds a null bit and a kind: an INT that is null arrives as the INT type
        // number with that bit added, and nothing behind it.
        const bool null = (tag & kTagNull) != 0;
        const unsigned char kind = tag & kTagKindMask;
        switch (kind) {
        case kTagByRef: {
            SMI_TRACE* dump = dumping(side);
            if (dump)
                dump->Printf(SMI_TRACE_DUMP_ARGS, "Read Reference:\r\n");
            DumpIndent inside(dump);
            return read_reference(side, in, out, group_id);
        }
        case kTagArray:
            return read_array(side, in, null, out, group_id);
        case kTagEnum:
            return read_enum(side, in, null, out, group_id);
        case kTagStructure:
            return read_structure(side, in, out, counted, group_id);
        case kTagUndefinedObject:
            if (SMI_TRACE* dump = dumping(side))
                dump->Printf(SMI_TRACE_DUMP_ARGS, "Read Object Reference: %s\r\n", null ? "NULL" : "UNDEFINED");
            *out = {0, static_cast<unsigned short>(OT_FLAGS_APART | (null ? OT_FLAG_NULL : 0)), kRootClass};
            // The root class given to the node is a system class, so its group is the system group
            // of the reading session.
            if (group_id)
                *group_id = side.s->system_group_id;
            return 0;
        case kTagObject:
            return read_object(side, in, out, counted, group_id);
        case kTagReserved:
            return QW_FAIL(side, SMI_E_INTERNAL);
        default:
            // Simple values have no separate tag: the kind is the type number. Kinds that are
            // neither a known tag nor a readable type are refused inside read_simple.
            rc = read_simple(side, in, kind, null, out);
            if (rc == 0)
                if (SMI_TRACE* dump = dumping(side))
                    dump_simple(dump, side.s, false, out);
            return rc;
        }
    } catch (...) {
        return QW_FAIL(side, SMI_E_INTERNAL);
    }
}

// Gives up what a node holds and leaves it as an empty VOID, with no old pointer in it. The
// counted argument must match the one used when the value was read, as it decides whether there is
// a reference to clear.
void release_value(obthis* s, OT_DATA_NODE* node, bool counted)
{
    if (is_object_node(node)) {
        // An uncounted object node never registered a reference, so it is simply forgotten.
        if (counted && ot_node_ptr(node))
            ob_clear_instance_ref_no_del(s, &node->data);
    } else if (ot_node_is_array(node)) {
        if (ot_node_ptr(node))
            ot_free_array(s, node);
    } else if ((node->flags & OT_PASS_MASK) != OT_PASS_BYREF && ot_type_loc(s, node) == 1) {
        ot_free_out_node(s, node);
    }
    *node = null_node(OT_TYPE_VOID);
}

// Puts a returned value into the caller's variable through the pack that write_reference noted, so
// it is meant for records made when writing; read_reference does not set the caller node.
void store_returned(obthis* s, const RefRecord& record, OT_DATA_NODE* value)
{
    ob_call_store_reference(s, static_cast<OT_REFPAK*>(ot_node_ptr(&record.caller)), value);
}

// Frees the records of both directions. The caller node of a written argument is not released,
// since its pack belongs to the calling code.
void free_records(obthis* s, std::vector<RefRecord*>& records)
{
    for (RefRecord* record : records) {
        if (record->pack) {
            // The pack refers to the record's value, so it goes first and the value after it.
            ot_free_refpak(s, record->pack);
            // Counted, to match the way read_reference read this value.
            release_value(s, &record->value, true);
        }
        QwHeap_free(record->declared);
        delete record;
    }
    // The pointers are dead by now; emptying the list lets the side use it again and keeps a
    // second call from freeing them twice.
    records.clear();
}

}  // namespace qw::remote
