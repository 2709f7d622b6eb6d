// Requests and replies of component calls: the operation name of a routine (its explicit name,
// or its name and converted signature; events as QWEVT_), the arguments and the optional
// null-indicator section (names ending "__N"), property requests (_set_/_get_), the local
// operations _is_a and _narrow, destroy and release, and on the way back the return value and the
// by-reference arguments.
#include "remote/component_marshaller.h"

#include <stdio.h>
#include <string.h>

#include "diagnostics/ide/ide.h"
#include "objects/instances/local/local.h"
#include "remote/dqw.h"
#include "remote/remote.h"
#include "sessions/sessions.h"

namespace {

constexpr long kErrDynamicFunctionNotFound = 20565;
// System class ids. A declared return type must first be resolved to its system class, as
// obZorResultsetNotify does, before it can be compared with them.
constexpr unsigned short kResultSetClass = 16522;
constexpr unsigned short kResultSetListClass = 16622;
constexpr unsigned long kRootObjectClass = 16480;

// The text must not be null here. The caller owns the copy, which is null if memory runs out.
char* heap_copy(const char* text)
{
    const size_t n = strlen(text) + 1;
    char* copy = static_cast<char*>(QwHeap_malloc(n));
    if (copy)
        memcpy(copy, text, n);
    return copy;
}
const char kNarrow[] = "_narrow__LRCquillobject__CXS";
const char kIsA[] = "_is_a__BXS";

// A null name counts as empty and gives false. "getRow__N" gives true, and so does the bare
// suffix.
bool ends_with_nulls(const char* name)
{
    const size_t n = name ? strlen(name) : 0;
    return n > 2 && strcmp(name + n - 3, "__N") == 0;
}

/* "IDL:" followed by the rest of an id that starts with it (any case), else "IDL:" + text + ":1.0". */
void repository_id(const char* text, char* out, size_t size)
{
    // Only the prefix is normalised: "idl:Acct:1.0" becomes "IDL:Acct:1.0" with its version kept,
    // while plain "Acct" gains both the prefix and ":1.0".
    if (_strnicmp(text, "IDL:", 4) == 0)
        snprintf(out, size, "IDL:%s", text + 4);
    else
        snprintf(out, size, "IDL:%s:1.0", text);
}

/* The routine's name converted for the ORB: "." becomes "__C", "[" and "]" "__", "," "_". */
void append_signature(char* out, size_t size, const char* signature)
{
    size_t n = strlen(out);
    // The margin of four leaves room for the longest piece, three characters, and the final zero.
    // With a size of 256 the last piece starts at 251 at most and the zero lands at 254 at most. A
    // longer signature is cut, but never inside a piece. "S[],a.b" becomes "S_____a__Cb".
    for (const char* c = signature; *c && n + 4 < size; ++c) {
        const char* piece = *c == '.' ? "__C" : (*c == '[' || *c == ']') ? "__" : *c == ',' ? "_" : nullptr;
        if (piece) {
            const size_t k = strlen(piece);
            memcpy(out + n, piece, k);
            n += k;
        } else {
            out[n++] = *c;
        }
    }
    out[n] = 0;
}

}  // namespace

namespace qw::remote {
/* The ORB's operation name of a routine: its explicit name, or its name (events: "QWEVT_" and the
 * name without "+") with "__" and the converted signature. Tests call it. */
void component_operation_name(const char* name, const char* explicit_name, const char* signature, char* out,
                              size_t size)
{
    // An explicit name is taken as it stands: no separator, no signature and no event prefix are
    // added.
    if (explicit_name && *explicit_name) {
        snprintf(out, size, "%s", explicit_name);
        return;
    }
    if (name && name[0] == '+')
        snprintf(out, size, "QWEVT_%s", name + 1);
    else
        snprintf(out, size, "%s", name ? name : "");
    // An event "+changed" with signature "IL" gives "QWEVT_changed__IL". The separator is added
    // even when the signature is empty, so "stop" gives "stop__".
    if (strlen(out) + 2 < size)
        strcat(out, "__");
    append_signature(out, size, signature ? signature : "");
}
}  // namespace qw::remote

// Writes the request but does not read an answer; that is left to ReplyArrived and CompleteCall.
// The target and the routine or property index must be set before, and the arguments too when
// there are any. Operations that need no stream are finished here and marked handled_locally.
long ZOR_MARSHALING::WriteRequest()
{
    if (!orb)
        return E_FAIL;
    switch (kind) {
    case ZOR_REQUEST_DESTROY:
    case ZOR_REQUEST_RELEASE: {
        // Neither kind opens a stream; the ORB reference behind the proxy is deleted here. A
        // target that is not a proxy, or a proxy without a handle, has nothing to delete.
        if (OB_REMOTE_PROXY* proxy = target ? ob_as_remote_proxy(target) : nullptr)
            if (auto* reference = reinterpret_cast<ZorObjectRef*>(proxy->getRemoteHandle()))
                orb->delete_ZorObjectRef(reference);
        if (kind == ZOR_REQUEST_DESTROY)
            handled_locally = true;
        return 0;
    }
    case ZOR_REQUEST_INVOKE:
    case ZOR_REQUEST_SET_PROPERTY:
    case ZOR_REQUEST_GET_PROPERTY:
        break;
    default:
        return ZOR_E_INTERNAL;
    }
    // The index is 0xFFFF when none was set or when SetOperationName replaced it. A call by name
    // alone has no prototype to take types from, so it raises an error before any stream is
    // opened.
    if (kind == ZOR_REQUEST_INVOKE && routine == 0xFFFF) {
        rt_error(s, kErrDynamicFunctionNotFound);
        return E_FAIL;
    }
    // A target that is not a proxy leaves the reference null, but a target with a class is
    // required, because operation names and field types come from that class.
    OB_REMOTE_PROXY* proxy = target ? ob_as_remote_proxy(target) : nullptr;
    auto* reference = proxy ? reinterpret_cast<ZorObjectRef*>(proxy->getRemoteHandle()) : nullptr;
    OB_RUNTIME_CLASS* cls = target ? ob_get_rtinst_class_ref(target) : nullptr;
    if (!cls)
        return E_FAIL;
    char name[256] = "";
    if (kind == ZOR_REQUEST_INVOKE) {
        served = target;
        OB_GROUP* g = cls->group;
        unsigned short class_id = cls->class_id;
        // The group and class id are passed by address, so the lookup can change them. From here
        // on g is the group against which the prototype's names and types are resolved.
        OB_PROTO_ROW* row = ob_get_prototype(s, &g, &class_id, routine);
        if (!row || !row->proto || !g || !g->typedefs)
            return E_FAIL;
        const OB_PROTO* p = row->proto;
        // The reply is read later, when g is gone. ReplyArrived and CompleteCall pass this group
        // id to ReadValue as the hint for resolving class ids.
        class_hint = g->id;
        const char* routine_name = ob_conpool_text(g->typedefs->conpool, p->name);
        const char* alias = p->alias != OB_NO_INDEX ? ob_conpool_text(g->typedefs->conpool, p->alias) : nullptr;
        const char* signature = ob_conpool_text(g->typedefs->arg_pool, p->signature);
        qw::remote::component_operation_name(routine_name, alias, signature, name, sizeof name);
        // For a void routine has_return_value stays false, and then no return value is read from
        // the reply.
        if (p->ret_type != OT_TYPE_VOID) {
            has_return_value = true;
            return_value = {0, OT_FLAGS_NULL_APART, p->ret_type};
            if (ot_type_is_class(p->ret_type)) {
                return_is_object = true;
                // An id in the system class space is looked up from the session's current group,
                // any other id from the group of the prototype.
                OB_GROUP* rg = (p->ret_type & OT_CLASS_SPACE_MASK) == OT_CLASS_SYSTEM ? s->current_group : g;
                unsigned short rid = p->ret_type;
                // The class is named by one number, class id in the high 16 bits and group id in
                // the low 16: id 0x4005 in group 3 is 0x40050003. ob_class_indirect may have
                // changed both, so they are packed only afterwards.
                if (ob_class_indirect(s, &rg, &rid) == 1 && rg &&
                    obIsClassAutoinstantiate(s, (static_cast<unsigned long>(rid) << 16) | rg->id) == 1)
                    return_value.flags = static_cast<unsigned short>((return_value.flags & ~0x003Au) | OT_FLAG_AUTOINST);
            } else {
                ot_init_node_for_type(s, &return_value, (static_cast<unsigned long>(p->ret_type) << 16) | 0xFFFF);
            }
        }
        if (strcmp(name, kIsA) == 0 || strcmp(name, kNarrow) == 0) {
            // Set before the arguments are checked, so CompleteCall looks for no stream on the
            // failing paths either. The result is already in return_value or in this method's
            // return code.
            handled_locally = true;
            const bool is_a = strcmp(name, kIsA) == 0;
            // _is_a takes the id as its only argument. _narrow takes it second, because its first
            // argument is the variable that receives the object.
            OT_DATA_NODE* text_node = arguments && argument_count >= (is_a ? 1 : 2) ? &arguments[is_a ? 0 : 1] : nullptr;
            if (!text_node || ot_node_is_null(text_node))
                return E_FAIL;
            char id[512];
            const char* text = static_cast<const char*>(ot_get_valptr(s, text_node));
            repository_id(text ? text : "", id, sizeof id);
            long code = 0;
            if (is_a) {
                const unsigned char answer = orb->ZorObjectRef_isa(&code, reference, id);
                // A call that ends with a non-zero code counts as "no", whatever the answer byte
                // holds.
                return_value = {static_cast<unsigned long>(code == 0 && answer ? 1 : 0), OT_FLAGS_INLINE16, OT_TYPE_BOOL};
                return 0;
            }
            ZorObjectRef* narrowed = orb->ZorObjectRef_narrow(&code, reference, id);
            // _narrow reports through its return value, 0 for success and 1 for failure. A
            // reference that comes back along with an error code still has to be deleted.
            if (!narrowed || code != 0) {
                if (narrowed)
                    orb->delete_ZorObjectRef(narrowed);
                return_value = {1, OT_FLAGS_INLINE32, OT_TYPE_LONG};
                return E_FAIL;
            }
            // A proxy of argument 0's class over the narrowed reference, assigned through it.
            OT_DATA_NODE* object_arg = &arguments[0];
            // The first argument must be a by-reference variable of a class type, since that class
            // decides which proxy is made. Otherwise class_name stays null and no proxy is
            // attempted.
            auto* pack = ot_node_is_byref(object_arg) ? static_cast<OT_REFPAK*>(ot_node_ptr(object_arg)) : nullptr;
            OT_DATA_NODE* variable = pack ? ot_refpak_target(s, pack) : nullptr;
            const char* class_name = variable && ot_type_is_class(variable->type)
                                         ? ot_get_class_name(s, ob_get_group(s, pack->group_id), variable->type)
                                         : nullptr;
            OB_REMOTE_REFERENCE* link = context ? context->GetRemoteReference() : nullptr;
            OB_RTINST* made = nullptr;
            const long rc = class_name && link
                                ? dqw_proxy_create(ob_get_session_object(s), link, reinterpret_cast<unsigned long>(narrowed),
                                                   heap_copy(class_name), heap_copy(class_name), 1, &made)
                                : E_FAIL;
            if (rc != 0 || !made) {
                // The narrowed reference is deleted here only if dqw_proxy_create was not called.
                // Once it has been passed on, it is left to that function even when the call
                // fails.
                if (!class_name || !link)
                    orb->delete_ZorObjectRef(narrowed);
                return_value = {1, OT_FLAGS_INLINE32, OT_TYPE_LONG};
                return E_FAIL;
            }
            ot_assign_ref_obinst(s, pack, made, 0, kRootObjectClass);
            return_value = {0, OT_FLAGS_INLINE32, OT_TYPE_LONG};
            return 0;
        }
        // The test uses the finished operation name, so an explicit name ending in "__N" turns the
        // section on as well. ReadRequest makes the same test on the serving side, which keeps the
        // two in step.
        null_indicator_mode = ends_with_nulls(name);
    } else {
        unsigned long count = 0;
        unsigned long status = 0;
        OB_FIELD_INFO* fields = ob_get_type_field_info(s, cls->group, cls->class_id, &count, &status, 1);
        // The property index counts into the field list of the target's class, and an index past
        // the end is refused. field points into the list, so the list is freed only after the last
        // use of field.
        const OB_FIELD_INFO* field = fields && property < count ? &fields[property] : nullptr;
        if (!field) {
            if (fields)
                ob_free_memory(s, fields);
            return E_FAIL;
        }
        // The operation for a property "balance" is "_set_balance" or "_get_balance", with no
        // signature attached.
        snprintf(name, sizeof name, "%s%s", kind == ZOR_REQUEST_SET_PROPERTY ? "_set_" : "_get_",
                 field->name ? field->name : "");
        const char* type_name = ot_type_is_class(field->type) ? ot_get_class_name(s, cls->group, field->type) : nullptr;
        Trace(kind == ZOR_REQUEST_SET_PROPERTY ? "Write SetProp Request: %u.%s(%s)\r\n" : "Write GetProp Request: %u.%s(%s)\r\n",
              0u, field->name ? field->name : "", type_name ? type_name : "");
        if (kind == ZOR_REQUEST_GET_PROPERTY) {
            has_return_value = true;
            return_value = {0, field->flags, field->type};
            // An array property is read back in the shape its declaration gives (bounded or not).
            if ((field->flags & OT_FLAG_ARRAY) && field->array) {
                // For now data holds the declaration, not a value. The flag tells readers so, and
                // GetReturnValue turns the node into a null if the flag is still set.
                return_value.data = reinterpret_cast<unsigned long>(field->array);
                return_holds_definition = true;
            }
        }
        long code = 0;
        // A property request passes 0 where an invoke passes its wait flag inverted, so it is
        // opened like an invoke whose caller waits.
        stream = orb->new_ZorStream(&code, reference, 0, name);
        long rc = (!stream || code != 0 || stream->status != 0) ? E_FAIL : 0;
        if (rc == 0 && kind == ZOR_REQUEST_SET_PROPERTY && arguments) {
            // The stream carries no type tags and the other side reads by declaration. A value of
            // a type below 0x4000 therefore takes the property's type before it is written, which
            // changes the caller's node.
            if (field->type < 0x4000)
                arguments[0].type = field->type;
            rc = WriteValue(&arguments[0], type_name, 0);
        }
        ob_free_memory(s, fields);
        return rc;
    }

    // An invoke: the stream, the arguments, the null indicators.
    long code = 0;
    // A serving-side marshaller opens a synchronous stream without asking for a connection record.
    // The calling side has to ask, because the record decides which kind of stream is opened.
    if (serving_side) {
        stream = orb->new_ZorStream(&code, reference, wait ? 0 : 1, name);
    } else {
        void* connection = nullptr;
        ZOR_CONNECTION_RECORD* record = nullptr;
        if (!context || context->QueryInterface(IID_ZOR_CONNECTION, &connection) < 0 || !connection)
            return E_FAIL;
        auto* c = static_cast<ZOR_CONNECTION*>(connection);
        const long got = c->GetConnectionRecord(&record);
        c->Release();
        if (got < 0 || !record)
            return E_FAIL;
        // Mode 0 opens a synchronous stream. Mode 1 also needs the asynchronous entry in the ORB
        // table and passes the tag along. Any other combination fails before anything is written.
        if (record->mode == 0)
            stream = orb->new_ZorStream(&code, reference, wait ? 0 : 1, name);
        else if (record->mode == 1 && orb->new_ZorStreamAsync)
            stream = orb->new_ZorStreamAsync(&code, reference, wait ? 0 : 1, name, tag);
        else
            return E_FAIL;
    }
    // Opening can fail in three ways: no stream, an error code, or a stream that already carries a
    // bad status.
    if (!stream || code != 0 || stream->status != 0)
        return E_FAIL;
    long rc = 0;
    // Arguments go out in declaration order and the first failure stops the loop, as the reader
    // could not find its place after a missing value.
    for (unsigned short i = 0; rc == 0 && i < argument_count; ++i)
        rc = WriteValue(&arguments[i], nullptr, 0);
    if (rc == 0 && null_indicator_mode) {
        // A request has no return value yet, so slot 0 is sent as 0 to keep the same layout as in
        // a reply.
        null_indicators[0] = 0;
        for (unsigned short i = 0; i < argument_count; ++i) {
            OT_DATA_NODE* a = &arguments[i];
            // For a by-reference argument the indicator tells whether the variable behind it is
            // null, not the reference itself.
            if (ot_node_is_byref(a)) {
                auto* pack = static_cast<OT_REFPAK*>(ot_node_ptr(a));
                OT_DATA_NODE* t = pack ? ot_refpak_target(s, pack) : nullptr;
                null_indicators[i + 1] = t && ot_node_is_null(t) ? 1 : 0;
            } else {
                null_indicators[i + 1] = ot_node_is_null(a) ? 1 : 0;
            }
        }
        // With two arguments of which the second is null, and no nested values, this writes 3 and
        // then 0, 0, 1. One nested flag would make the count 4 and follow at the end.
        const unsigned long n = argument_count + 1u + (nested_null ? nested_null_count : 0);
        stream->ops->write_ulong(stream, n);
        for (unsigned long i = 0; i <= argument_count; ++i)
            stream->ops->write_boolean(stream, null_indicators[i] ? 1 : 0);
        for (unsigned long i = 0; nested_null && i < nested_null_count; ++i)
            stream->ops->write_boolean(stream, nested_nulls[i] ? 1 : 0);
    }
    // The flags belong to this request only. The list is emptied on failure too, so nothing is
    // carried into a later message.
    QwHeap_free(nested_nulls);
    nested_nulls = nullptr;
    nested_null_count = 0;
    return rc;
}

/* Reads the null-indicator section (N, then N booleans) and applies it to the arguments (or the
 * temporaries of a reply) and the nested values. */
static long read_indicators(ZOR_MARSHALING* m, OT_DATA_NODE* values, bool reply)
{
    ZorStream* st = m->stream;
    if (!m->null_indicators)
        return E_FAIL;  // the call's arguments were never set
    unsigned long n = st->ops->read_ulong(st);
    if (st->status != 0)
        return E_FAIL;
    const unsigned long expected = m->argument_count + 1u;
    // A count of zero means that the other side sent no indicators, so the null flags stay as the
    // values were read. Clearing nested_null also keeps nested flags out of a reply that
    // WriteReply sends later.
    if (n == 0) {
        m->nested_null = false;
        return 0;
    }
    if (n != expected) {
        m->nested_null = true;
        // Takes the nested flags off the total, capped so that the unsigned count cannot wrap.
        // With two arguments and three nested nodes a count of 6 leaves 3, the expected number;
        // the nested flags are then read by their own loop further down.
        n -= n > m->nested_node_count ? m->nested_node_count : n;
        if (n != expected)
            m->nested_null = false;
    }
    for (unsigned long i = 0; i < n; ++i) {
        const unsigned char b = st->ops->read_boolean(st);
        if (i <= m->argument_count)
            m->null_indicators[i] = b;  // more indicators than arguments: the rest are read and dropped
    }
    if (st->status != 0)
        return E_FAIL;
    // Only a request is applied here; for a reply CompleteCall uses the stored indicators itself.
    // A by-value argument has its flag set or cleared, while for a by-reference argument the
    // variable behind it is only ever marked null.
    if (!reply) {
        for (unsigned short i = 0; i < m->argument_count; ++i) {
            OT_DATA_NODE* a = &values[i];
            const bool null = m->null_indicators[i + 1] != 0;
            if (ot_node_is_byref(a)) {
                auto* pack = static_cast<OT_REFPAK*>(ot_node_ptr(a));
                OT_DATA_NODE* t = pack ? ot_refpak_target(m->s, pack) : nullptr;
                if (t && null)
                    t->flags |= OT_FLAG_NULL;
            } else if (null) {
                a->flags |= OT_FLAG_NULL;
            } else {
                a->flags &= static_cast<unsigned short>(~OT_FLAG_NULL);
            }
        }
    }
    // Flags are matched to nodes purely by position, so the nodes must have been recorded in the
    // order in which the writer added its flags.
    if (m->nested_null && m->nested_node_count) {
        for (unsigned long i = 0; i < m->nested_node_count; ++i) {
            const unsigned char b = st->ops->read_boolean(st);
            OT_DATA_NODE* node = m->nested_nodes[i];
            if (!node)
                break;
            if (b)
                node->flags |= OT_FLAG_NULL;
            else
                node->flags &= static_cast<unsigned short>(~OT_FLAG_NULL);
        }
    }
    // Only the list of addresses is freed. It is dropped at once because the nodes it points to
    // may be short-lived temporaries.
    QwHeap_free(m->nested_nodes);
    m->nested_nodes = nullptr;
    m->nested_node_count = 0;
    return st->status != 0 ? E_FAIL : 0;
}

// The host must have given typed argument nodes through SetArguments first: their declarations
// tell ReadValue what comes next in the stream, and argument_count is the number of values read.
long ZOR_MARSHALING::ReadRequest(long request_kind, ZOR_INSTANCE_PROVIDER* from, const char* name, OB_RTINST* instance)
{
    if (ends_with_nulls(name))
        null_indicator_mode = true;
    served = instance;
    // Opens the getters such as GetRoutine and TakeArguments. It is set before the stream is
    // checked, so they also answer after a failed read.
    request_read = true;
    // A provider passed in takes precedence over the one held, but it is used only for the id in
    // the trace lines. It is neither stored nor counted.
    ZOR_INSTANCE_PROVIDER* source = from ? from : provider;
    const unsigned long id = source ? source->GetId() : 0;
    if (!stream)
        return E_FAIL;
    switch (request_kind) {
    case ZOR_REQUEST_DESTROY:
    case ZOR_REQUEST_RELEASE:
        return 0;
    case ZOR_REQUEST_INVOKE: {
        QwHeap_free(operation_text);
        QwHeap_free(operation);
        const size_t n = name ? strlen(name) + 1 : 1;
        // Two separate copies, because their lifetimes differ: SetRoutine and SetOperationName
        // free operation but leave operation_text alone. A missing name is stored as an empty
        // string.
        operation_text = static_cast<char*>(QwHeap_malloc(n));
        operation = static_cast<char*>(QwHeap_malloc(n));
        if (operation_text)
            memcpy(operation_text, name ? name : "", n);
        if (operation)
            memcpy(operation, name ? name : "", n);
        Trace("Read Invoke Request: %u.%s\r\n", id, name ? name : "");
        const unsigned short* hint = class_hint != 0xFFFF ? &class_hint : nullptr;
        long rc = 0;
        for (unsigned short i = 0; rc == 0 && i < argument_count; ++i)
            rc = ReadValue(&arguments[i], 1, hint);
        // The indicators follow the last argument, so they can be read only once all values are
        // in, and before end_arguments closes the section.
        if (rc == 0 && null_indicator_mode)
            rc = read_indicators(this, arguments, false);
        if (rc == 0)
            stream->ops->end_arguments(stream);
        return rc == 0 ? 0 : E_FAIL;
    }
    case ZOR_REQUEST_SET_PROPERTY: {
        Trace("Read SetProp Request: %u.%s\r\n", id, name ? name : "");
        // A property request carries exactly one value, read into the first argument node.
        const long rc = arguments ? ReadValue(&arguments[0], 1, nullptr) : E_FAIL;
        if (rc == 0)
            stream->ops->end_arguments(stream);
        return rc == 0 ? 0 : E_FAIL;
    }
    case ZOR_REQUEST_GET_PROPERTY:
        Trace("Read GetProp Request: %u.%s\r\n", id, name ? name : "");
        stream->ops->end_arguments(stream);
        return 0;
    default:
        return E_FAIL;
    }
}

// The order written is the return value, the by-reference values, then the null indicators.
// CompleteCall reads them in the same order, and nothing in the stream marks where one ends, so
// both must change together.
long ZOR_MARSHALING::WriteReply(OT_DATA_NODE* value, long free_it)
{
    Trace("Write Invoke Reply:\r\n");
    Indent();
    long rc = 0;
    if (has_return_value && value) {
        if (s->flags & OB_FLAG_RESULT_SETS) {
            // The routine streamed its result sets already: only a result-set type may say so.
            auto* pending_reply = static_cast<ZOR_PENDING_REPLY*>(s->pending_reply);
            if (!pending_reply || (pending_reply->type != kResultSetClass && pending_reply->type != kResultSetListClass)) {
                // The failure is recorded on the stream as well as in the result.
                stream->status = ZOR_MARSHAL;
                Outdent();
                return E_FAIL;
            }
        } else {
            rc = WriteValue(value, return_class_name, 0);
        }
    }
    Trace("Write Returned Reference Args: (%u)\r\n", pending_count);
    for (unsigned long i = 0; rc == 0 && i < pending_count; ++i) {
        ZOR_PENDING_REFERENCE* p = pending[i];
        rc = WriteValue(&p->value, p->class_name, 0);
        // Has to happen before the value is freed below. Pending record i belongs to the i-th
        // by-reference argument: if those are arguments 2 and 4, the second record sets indicator
        // 4.
        if (null_indicator_mode && by_reference_positions && null_indicators)
            null_indicators[by_reference_positions[i]] = ot_node_is_null(&p->value) ? 1 : 0;
        ot_free_val_ptr(s, &p->value);
        if (p->pack)
            ot_free_refpak(s, p->pack);
        // FreePending runs over the same records later and would otherwise free the package again.
        p->pack = nullptr;
    }
    if (rc == 0 && null_indicator_mode && null_indicators) {
        null_indicators[0] = has_return_value && value && ot_node_is_null(value) ? 1 : 0;
        const unsigned long n = argument_count + 1u + (nested_null ? nested_null_count : 0);
        stream->ops->write_ulong(stream, n);
        for (unsigned long i = 0; i <= argument_count; ++i)
            stream->ops->write_boolean(stream, null_indicators[i] ? 1 : 0);
        for (unsigned long i = 0; nested_null && i < nested_null_count; ++i)
            stream->ops->write_boolean(stream, nested_nulls[i] ? 1 : 0);
    }
    QwHeap_free(nested_nulls);
    nested_nulls = nullptr;
    nested_null_count = 0;
    Outdent();
    // Comes after the last write, so a host blocked in WaitForReply does not go on while the reply
    // is still half written.
    Signal();
    if (free_it && value)
        ot_free_val_ptr(s, value);
    return rc;
}

long ZOR_MARSHALING::ReplyArrived(long status, ZorStream* reply)
{
    if (!reply)
        return E_FAIL;
    // Stored before the status is looked at, so on the calling side the destructor finishes the
    // stream even when the call failed.
    stream = reply;
    // Of the failing codes only a closed connection keeps a meaning of its own, as abnormal
    // termination; the others become the internal error.
    if (status < 0)
        return status == ZOR_E_CONNECTION_CLOSED ? ZOR_E_ABNORMAL_TERMINATION : ZOR_E_INTERNAL;
    // Returns with reply_received still false, so GetReturnValue leaves its output alone.
    if (reply->no_reply_body)
        return status;
    reply_received = true;
    Trace("Read Invoke Reply:\r\n");
    const unsigned short* hint = class_hint != 0xFFFF ? &class_hint : nullptr;
    long rc = has_return_value ? ReadValue(&return_value, 0, hint) : 0;
    for (unsigned long i = 0; rc == 0 && i < pending_count; ++i) {
        OT_DATA_NODE temporary = pending[i]->value;
        auto* pack = static_cast<OT_REFPAK*>(ot_node_ptr(&temporary));
        OT_DATA_NODE* t = pack ? ot_refpak_target(s, pack) : nullptr;
        if (!t)
            continue;
        // The variable's current node serves as the pattern for the type to read. The passing bits
        // are cleared so that it is read as a plain value. Old data is dropped except for an
        // array, whose node keeps it for ReadValue.
        OT_DATA_NODE read = *t;
        read.flags &= static_cast<unsigned short>(~OT_PASS_MASK);
        if (!ot_node_is_array(&read))
            read.data = 0;
        rc = ReadValue(&read, 0, hint);
        // The value is read into a separate node and assigned only on success, so a failed read
        // does not overwrite the script's variable.
        if (rc == 0)
            AssignThroughReference(&temporary, &read);
    }
    return rc;
}

// Finishes a call after WriteRequest. An asynchronous connection delivers the reply in a carrier
// object, which is passed to ReplyArrived. A synchronous one, and the serving side, read from the
// stream that is already open.
long ZOR_MARSHALING::CompleteCall(long status, void* async_reply)
{
    if (handled_locally)
        return 0;
    if (!serving_side) {
        void* connection = nullptr;
        ZOR_CONNECTION_RECORD* record = nullptr;
        if (!context || context->QueryInterface(IID_ZOR_CONNECTION, &connection) < 0 || !connection)
            return E_FAIL;
        auto* c = static_cast<ZOR_CONNECTION*>(connection);
        const long got = c->GetConnectionRecord(&record);
        c->Release();
        if (got < 0 || !record)
            return E_FAIL;
        if (record->mode == 1) {
            if (status < 0)
                return status == ZOR_E_CONNECTION_CLOSED ? ReplyArrived(status, nullptr) : status;
            // Without a carrier there is no reply to read, and the call counts as complete.
            if (!async_reply)
                return 0;
            void* reply = nullptr;
            if (static_cast<OB_REQUEST*>(async_reply)->QueryInterface(IID_ZOR_ASYNC_REPLY, &reply) < 0 || !reply)
                return E_FAIL;
            auto* carrier = static_cast<ZOR_ASYNC_REPLY*>(reply);
            ZorStream* reply_stream = nullptr;
            carrier->GetStream(&reply_stream);
            const long rc = ReplyArrived(status, reply_stream);
            // Releases the reference that QueryInterface added. The stream stays usable, as the
            // carrier only lends it and ReplyArrived has stored it.
            carrier->Release();
            return rc;
        }
        if (record->mode != 0)
            return E_FAIL;
    }
    if (!stream)
        return E_FAIL;
    if (!reply_received)
        return ReadException();  // the stream's status announces an exception
    const unsigned short* hint = class_hint != 0xFFFF ? &class_hint : nullptr;
    long rc = has_return_value ? ReadValue(&return_value, 0, hint) : 0;
    // Values are collected here because the null indicators arrive only after all of them. With
    // indicators in use, assignment to the script's variables waits until both are known.
    OT_DATA_NODE* temporaries = pending_count ? static_cast<OT_DATA_NODE*>(QwHeap_calloc(pending_count, sizeof(OT_DATA_NODE))) : nullptr;
    for (unsigned long i = 0; rc == 0 && i < pending_count; ++i) {
        auto* pack = static_cast<OT_REFPAK*>(ot_node_ptr(&pending[i]->value));
        OT_DATA_NODE* t = pack ? ot_refpak_target(s, pack) : nullptr;
        if (!t || !temporaries)
            return E_FAIL;
        temporaries[i] = *t;
        // The null flag is cleared as well, so a variable that was null before the call does not
        // pass its old state to the value coming back.
        temporaries[i].flags &= static_cast<unsigned short>(~(OT_PASS_MASK | OT_FLAG_NULL));
        if (!ot_node_is_array(&temporaries[i]))
            temporaries[i].data = 0;
        rc = ReadValue(&temporaries[i], 0, hint);
        if (rc == 0 && !null_indicator_mode)
            AssignThroughReference(&pending[i]->value, &temporaries[i]);
    }
    if (rc == 0 && null_indicator_mode) {
        rc = read_indicators(this, temporaries, true);
        // Indicator 0 speaks for the return value. What was read is freed first, because the node
        // is then marked null.
        if (rc == 0 && null_indicators[0] && has_return_value) {
            ot_free_val_ptr(s, &return_value);
            return_value.flags |= OT_FLAG_NULL;
        }
        for (unsigned long i = 0; rc == 0 && i < pending_count; ++i) {
            // Positions are 1-based and match the indicator slots directly, so 0 can stand for
            // none. For by-reference arguments 2 and 4, the second record looks at indicator 4.
            const unsigned long position = by_reference_positions ? by_reference_positions[i] : 0;
            if (position && null_indicators[position])
                temporaries[i].flags |= OT_FLAG_NULL;
            AssignThroughReference(&pending[i]->value, &temporaries[i]);
        }
    }
    QwHeap_free(temporaries);
    return rc;
}

extern "C" long QWAPI obZorResultsetNotify(obthis* s)
{
    if (!s)
        return E_FAIL;
    // The flag makes this a one-time notice: later calls succeed without announcing anything
    // again. WriteReply tests the same flag and then does not write the return value itself.
    if (s->flags & OB_FLAG_RESULT_SETS)
        return 0;
    auto* pending_reply = static_cast<ZOR_PENDING_REPLY*>(s->pending_reply);
    if (!pending_reply)
        return E_FAIL;
    s->flags |= OB_FLAG_RESULT_SETS;
    if (ot_type_is_class(pending_reply->type)) {
        OB_GROUP* g = ob_get_group(s, pending_reply->group_id);
        unsigned short id = pending_reply->type;
        if (!g)
            g = s->current_group;
        // A declared class may stand for or descend from a system class. The resolved id is
        // written back into the pending reply, so the comparison below and the later one in
        // WriteReply both see the system class.
        if (g && ob_class_indirect(s, &g, &id) == 1 && g)
            pending_reply->type = ob_get_system_class(s, (static_cast<unsigned long>(id) << 16) | g->id);
    }
    // Only the list type is announced on the stream. For a single result set the session flag set
    // above is enough.
    if (pending_reply->type == kResultSetListClass && pending_reply->stream) {
        try {
            ZOR_ORB_TABLE* table = nullptr;
            // The table itself is not used afterwards; the call only establishes that the ORB
            // library can be reached. It can throw, and the exception must not leave a function
            // with C linkage.
            GetOrbTable(&table, 1);
        } catch (...) {
            return E_FAIL;  // no ORB library to announce them with
        }
        pending_reply->stream->ops->announce_result_sets(pending_reply->stream, 0);
    }
    return 0;
}
