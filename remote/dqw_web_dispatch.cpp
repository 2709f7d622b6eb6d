// The web request of a server session (EXEC_WEB_QW): a web front end names a class, a routine and
// its form and CGI values; the session creates an object of the class, calls the routine with
// the values converted to the declared argument types and sends back its string or blob result
// (a blob routine is called again while it hands out more parts), then destroys the object. Every
// failure is answered with an error text. The application's ConnectionBegin event may refuse the
// request first; its ConnectionEnd event runs after a call that succeeded.
// Relies on the session messages of this folder, the routine search of the object manager, the
// interpreter's routine execution, arrays and runtime errors, and the number and date parsers.
#include <mbstring.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <new>
#include <string>
#include <vector>

#include "diagnostics/ide/ide.h"
#include "objects/instances/local/local.h"
#include "objects/objects.h"
#include "remote/dqw.h"
#include "values/values.h"

namespace {

constexpr unsigned short kConnectionBeginEvent = 23;
constexpr unsigned short kConnectionEndEvent = 24;
constexpr long kNoSuchRoutine = static_cast<long>(0x80040C41);
constexpr long kSeveralRoutines = static_cast<long>(0x80040C44);
constexpr long kRefusedArgument = static_cast<long>(0x80040C45);
constexpr unsigned char kReplyString = 0xF0;
constexpr unsigned char kReplyBlob = 0xF1;
constexpr unsigned char kReplyError = 0xF2;

#define QW_LINE static_cast<long>(__LINE__)

// One name of a web argument list with the values received under it, in arrival order.
struct WebArgument {
    char* name = nullptr;
    std::vector<char*> values;
};

// The user or CGI arguments of a request. Names are compared without regard to case.
class WebArguments {
public:
    WebArguments() = default;
    WebArguments(const WebArguments&) = delete;
    WebArguments& operator=(const WebArguments&) = delete;
    ~WebArguments()
    {
        for (WebArgument& a : entries_) {
            QwHeap_free(a.name);
            for (char* v : a.values)
                QwHeap_free(v);
        }
    }
    // Takes both texts over.
    void Add(char* name, char* value)
    {
        const bool named = name && *name;
        if (!named)
            unnamed_ = true;
        if (named)
            for (WebArgument& a : entries_)
                if (a.name && _mbsicmp(reinterpret_cast<const unsigned char*>(a.name),
                                       reinterpret_cast<const unsigned char*>(name)) == 0) {
                    a.values.push_back(value);
                    QwHeap_free(name);
                    return;
                }
        entries_.push_back({name, {value}});
    }
    const WebArgument* Find(const char* name) const
    {
        if (!name)
            return nullptr;
        for (const WebArgument& a : entries_)
            if (a.name && *a.name &&
                _mbsicmp(reinterpret_cast<const unsigned char*>(a.name), reinterpret_cast<const unsigned char*>(name)) == 0)
                return &a;
        return nullptr;
    }
    const WebArgument* At(size_t index) const { return index < entries_.size() ? &entries_[index] : nullptr; }
    bool HasUnnamed() const { return unnamed_; }

private:
    bool unnamed_ = false;
    std::vector<WebArgument> entries_;
};

struct Exchange {
    obthis* s;
    SMI_CONNECTION* connection;
    SMI_MESSAGE* request;
    SMI_TRACE* trace;
    const char* class_name;
    const char* routine;
};

void web_trace(const Exchange& x, const char* format, ...)
{
    if (!x.trace || !x.trace->IsEnabled(SMI_TRACE_WEB))
        return;
    char line[600];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    x.trace->Printf(SMI_TRACE_WEB, "%s", line);
}

// A reply to the request: its byte and data. The string and blob replies carry the frame's
// success flag, the error reply does not.
long send_reply(const Exchange& x, unsigned char byte, const char* text, const unsigned char* bytes,
                unsigned long length, bool more)
{
    unsigned long sequence = 0;
    const long read = x.request->GetSequenceNumber(&sequence);
    if (read != 0) {
        x.connection->SetError(SMI_E_BAD_HEADER, static_cast<unsigned long>(read), QW_LINE);
        return SMI_E_BAD_HEADER;
    }
    SMI_MESSAGE* reply = nullptr;
    if (x.connection->CreateMessage(&reply) != 0 || !reply)
        return SMI_E_OUT_OF_MEMORY;
    long rc = reply->InitReply(DQW_SESSION_SERVICE_ID, byte == kReplyError ? 0 : 1, sequence, more ? 1 : 0);
    if (rc == 0)
        rc = reply->AddByte(byte);
    if (rc == 0)
        rc = byte == kReplyBlob ? (reply->AddULong(length) | (length ? reply->AddBytes(bytes, length) : 0))
                                : reply->AddString(text);
    x.connection->SetError(0);
    if (rc == 0)
        rc = x.connection->Send(reply, 0);
    reply->Release();
    return rc;
}

void send_error(const Exchange& x, const char* format, const char* a, const char* b = nullptr)
{
    char text[1024];
    snprintf(text, sizeof text, format, a ? a : "", b ? b : "");
    web_trace(x, "          : Sent Error return value '%s'\r\n", text);
    send_reply(x, kReplyError, text, nullptr, 0, false);
}

// Name/value pairs into the list.
long read_pairs(const Exchange& x, DataIter* in, unsigned long count, WebArguments& list)
{
    for (unsigned long i = 0; i < count; ++i) {
        char* name = nullptr;
        char* value = nullptr;
        long rc = in->GetString(nullptr, nullptr, &name);
        if (rc == 0)
            rc = in->GetString(nullptr, nullptr, &value);
        if (rc != 0) {
            QwHeap_free(name);
            QwHeap_free(value);
            return rc;
        }
        // A form's password field (or a connect string among the values) stays out of the trace.
        web_trace(x, "                %s='%.460s'\r\n", name ? name : "<noName>",
                  value ? smi_masked_property(name, value).c_str() : "<null>");
        list.Add(name, value);
    }
    return 0;
}

// Raises the call depth around script run for the request.
struct ServerCall {
    explicit ServerCall(obthis* s) : s_(s) { ++s_->call_depth; }
    ~ServerCall()
    {
        if (--s_->call_depth == 0)
            rt_hit_level_0(s_);
    }
    obthis* s_;
};

// Runs an application event with three empty texts: 1 when a script ran (its 16-bit result in
// *result), 0 when there is none.
long run_application_event(obthis* s, unsigned short event, long* result)
{
    OB_RTINST* application = dqw_application_object(s);
    if (!application)
        return 0;
    rtData args[3];
    for (rtData& a : args)
        a = {reinterpret_cast<unsigned long>(qwstg_strdup(s->storage, "", s->lvalue_pool)), OT_FLAGS_APART,
             OT_TYPE_STRING};
    const long ran = rtRoutineExec(s, s->appl_class, application, RT_BY_CLASS_AND_INSTANCE, 0, args, 3, event, 1, 0);
    if (ran == RT_RAN && result) {
        rtData* value = rtReturnValGet(s);
        if (value && !ot_node_is_null(value))
            *result = static_cast<short>(ot_type_is_class(value->type) ? static_cast<long>(value->data & 0xFFFF)
                                                                        : ot_get_long_value(s, value));
    }
    rtReturnValFree(s);
    return ran == RT_RAN ? 1 : 0;
}

// The ConnectionBegin check: true when the request is admitted.
bool connection_begins(const Exchange& x)
{
    obthis* s = x.s;
    long result = 1;
    long ran = 0;
    RT_ERROR_STRUCT* error = nullptr;
    {
        ServerCall depth(s);
        ran = run_application_event(s, kConnectionBeginEvent, &result);
        error = rt_take_pending_error(s);
    }
    if (error) {
        rt_free_error_struct(s, error);
        send_error(x, "Runtime error calling ConnectionBegin for method '%s' in object '%s'", x.routine, x.class_name);
        return false;
    }
    if (ran && result == 0) {
        send_error(x, "Connect disallowed in ConnectionBegin() event. (trying to call method '%s' in object '%s')",
                   x.routine, x.class_name);
        return false;
    }
    return true;
}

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
    case OT_TYPE_REAL:
        return OT_FLAGS_INLINE32;
    default:
        return OT_FLAGS_APART;
    }
}

void* pool_block(obthis* s, size_t size) { return qwstg_alc(s->storage, size ? size : 1, s->lvalue_pool); }

// A text as a value of the declared type: 0, or 0x80040C45 for a text that does not convert (the
// node is then the null value of the type). A missing or empty text is the null value.
long convert_text(obthis* s, unsigned short type, const char* text, OT_DATA_NODE* out)
{
    const unsigned short flags = inline_flags(type);
    *out = {0, static_cast<unsigned short>(flags | OT_FLAG_NULL), type};
    if (!text || !*text)
        return 0;
    switch (type) {
    case OT_TYPE_INT:
    case OT_TYPE_BOOL:
    case OT_TYPE_LONG:
    case OT_TYPE_UINT:
    case OT_TYPE_ULONG:
        if (!shIsValidReal(text))
            return kRefusedArgument;
        out->data = type == OT_TYPE_INT || type == OT_TYPE_BOOL ? static_cast<unsigned short>(atoi(text))
                    : type == OT_TYPE_LONG                      ? static_cast<unsigned long>(atol(text))
                    : type == OT_TYPE_UINT                      ? static_cast<unsigned short>(qwstg_atou_imp(text))
                                                                : qwstg_atoul_imp(text);
        break;
    case OT_TYPE_REAL:
    case OT_TYPE_DOUBLE:
    case OT_TYPE_DEC: {
        if (!shIsValidReal(text))
            return kRefusedArgument;
        std::string normal(strlen(text) + 1, '\0');
        shNormalizeReal(&normal[0], text);
        if (type == OT_TYPE_REAL) {
            const float f = static_cast<float>(atof(normal.c_str()));
            memcpy(&out->data, &f, sizeof f);
        } else if (type == OT_TYPE_DOUBLE) {
            auto* block = static_cast<double*>(pool_block(s, sizeof(double)));
            if (!block)
                return SMI_E_OUT_OF_MEMORY;
            *block = atof(normal.c_str());
            ot_node_set_ptr(out, block);
        } else {
            auto* block = static_cast<PSH_DEC*>(pool_block(s, sizeof(PSH_DEC)));
            if (!block)
                return SMI_E_OUT_OF_MEMORY;
            memset(block, 0, sizeof *block);
            if (!ConvAsciiToDecimal(block, normal.c_str())) {
                qwstg_fee(s->storage, block);
                return kRefusedArgument;
            }
            ot_node_set_ptr(out, block);
        }
        break;
    }
    case OT_TYPE_STRING:
    case OT_TYPE_ANY: {
        char* copy = qwstg_strdup(s->storage, text, s->lvalue_pool);
        if (!copy)
            return SMI_E_OUT_OF_MEMORY;
        *out = {0, OT_FLAGS_APART, OT_TYPE_STRING};
        ot_node_set_ptr(out, copy);
        return 0;
    }
    case OT_TYPE_BLOB: {
        const unsigned long n = static_cast<unsigned long>(strlen(text));
        auto* block = static_cast<unsigned char*>(pool_block(s, 4 + n));
        if (!block)
            return SMI_E_OUT_OF_MEMORY;
        memcpy(block, &n, 4);
        memcpy(block + 4, text, n);
        ot_node_set_ptr(out, block);
        break;
    }
    case OT_TYPE_DATE:
    case OT_TYPE_TIME:
    case OT_TYPE_DATETIME: {
        PSH_TIME parsed = {};
        const int mode = type == OT_TYPE_DATE ? SHDT_MODE_DATE : type == OT_TYPE_TIME ? SHDT_MODE_TIME : SHDT_MODE_DATETIME;
        if (shdtParse(&parsed, text, mode) != 0)
            return kRefusedArgument;
        auto* block = static_cast<PSH_TIME*>(pool_block(s, sizeof(PSH_TIME)));
        if (!block)
            return SMI_E_OUT_OF_MEMORY;
        *block = parsed;
        ot_node_set_ptr(out, block);
        break;
    }
    case OT_TYPE_CHAR:
        out->data = static_cast<unsigned char>(text[0]);
        break;
    default:
        return kRefusedArgument;
    }
    out->flags = flags;
    return 0;
}

// The argument values of one call of the routine, in declaration order.
class CallArguments {
public:
    explicit CallArguments(obthis* s) : s_(s) {}
    CallArguments(const CallArguments&) = delete;
    CallArguments& operator=(const CallArguments&) = delete;
    ~CallArguments() { Free(); }
    void Free()
    {
        for (OT_DATA_NODE& n : nodes_) {
            if (ot_node_is_array(&n)) {
                if (ot_node_ptr(&n))
                    ot_free_array(s_, &n);
            } else if (!ot_node_is_null(&n) && ot_type_loc(s_, &n) == 1) {
                ot_free_out_node(s_, &n);
            }
        }
        nodes_.clear();
    }
    // Builds the values from the argument lists (see the dispatch's rules).
    void Build(OB_GROUP* group, const OB_PROTO& proto, const WebArguments& user, const WebArguments& cgi)
    {
        Free();
        const OB_PROTO_ARG* args = ob_proto_args(group, proto);
        const unsigned long count = proto.flags & OB_PROTO_ARG_COUNT_MASK;
        size_t position = 0;
        for (unsigned long i = 0; i < count && args; ++i) {
            const OB_PROTO_ARG& a = args[i];
            const char* name = a.name != 0xFFFF && group->typedefs ? ob_conpool_text(group->typedefs->conpool, a.name)
                                                                   : nullptr;
            const WebArgument* found = cgi.Find(name);
            if (!found && user.HasUnnamed())
                found = user.At(position++);
            if (!found)
                found = user.Find(name);
            const unsigned pass = (a.flags >> 1) & 3;
            const bool array = (a.flags & 1) != 0;
            OT_DATA_NODE node = {0, static_cast<unsigned short>(inline_flags(a.type) | OT_FLAG_NULL), a.type};
            if (array && pass != 1) {
                OB_NARRAY* values = ot_array_create_unbounded(s_, (static_cast<unsigned long>(a.type) << 16) | group->id,
                                                              ot_get_array_item_style(s_, (static_cast<unsigned long>(a.type) << 16) | group->id));
                for (size_t v = 0; values && found && v < found->values.size(); ++v) {
                    OT_DATA_NODE* item = ot_array_index(s_, values, static_cast<unsigned long>(v));
                    OT_DATA_NODE converted;
                    convert_text(s_, a.type, found->values[v], &converted);
                    if (item) {
                        if (ot_type_loc(s_, item) == 1 && !ot_node_is_null(item))
                            ot_free_out_node(s_, item);
                        *item = converted;
                    }
                }
                node = {0, OT_FLAGS_ARRAY, a.type};
                ot_node_set_ptr(&node, values);
            } else if (!array && (pass == 0 || pass == 3)) {
                // A refused conversion leaves the null value of the type.
                convert_text(s_, a.type, found && !found->values.empty() ? found->values[0] : nullptr, &node);
            }
            // By-reference and variable-argument parameters get the null value.
            nodes_.push_back(node);
        }
    }
    // After the call: the routine's frame frees the values it was handed and the call frees those
    // no routine took, so none is left to free here.
    void HandedOver() { nodes_.clear(); }
    rtData* data() { return nodes_.empty() ? nullptr : nodes_.data(); }
    unsigned long size() const { return static_cast<unsigned long>(nodes_.size()); }

private:
    obthis* s_;
    std::vector<OT_DATA_NODE> nodes_;
};

// Calls the routine on the instance and answers its result: true when it succeeded.
bool dispatch(const Exchange& x, OB_RTINST* instance, const WebArguments& user, const WebArguments& cgi)
{
    obthis* s = x.s;
    OB_GROUP* group = nullptr;
    OB_PROTO_ROW* row = nullptr;
    const long found = ob_find_unique_routine(ob_get_session_object(s), instance, x.routine, &group, &row, 1);
    if (found == kSeveralRoutines) {
        send_error(x, "Multiple versions of remote method '%s' in object '%s'", x.routine, x.class_name);
        return false;
    }
    if (found < 0 || !row || !row->proto || !group) {
        send_error(x, "Remote Quillenworks method '%s' not found in object '%s'", x.routine, x.class_name);
        return false;
    }
    const OB_PROTO& proto = *row->proto;
    if (proto.ret_type != OT_TYPE_STRING && proto.ret_type != OT_TYPE_BLOB) {
        send_error(x, "Quillenworks method needs to return a string or blob, method '%s' in object '%s'", x.routine,
                   x.class_name);
        return false;
    }
    const unsigned long handle = ob_get_obinst_class_hndl(s, instance);
    CallArguments args(s);
    ServerCall depth(s);
    for (;;) {
        args.Build(group, proto, user, cgi);
        const long ran = rtRoutineExec(s, handle, instance, RT_BY_CLASS_AND_INSTANCE, 0, args.data(), args.size(),
                                       proto.vtable_id, 0, 0);
        args.HandedOver();
        RT_ERROR_STRUCT* error = rt_take_pending_error(s);
        if (ran != RT_RAN || error) {
            if (error)
                rt_free_error_struct(s, error);
            rtReturnValFree(s);
            send_error(x, "Runtime error calling method '%s' in object '%s'", x.routine, x.class_name);
            return false;
        }
        rtData* value = rtReturnValGet(s);
        const void* data = value && !ot_node_is_null(value) ? ot_node_ptr(value) : nullptr;
        if (proto.ret_type == OT_TYPE_STRING) {
            send_reply(x, kReplyString, static_cast<const char*>(data), nullptr, 0, false);
            web_trace(x, "          : Sent String return value\r\n");
            rtReturnValFree(s);
            return true;
        }
        unsigned long length = 0;
        if (data)
            memcpy(&length, data, 4);
        const bool more = length != 0;
        send_reply(x, kReplyBlob, nullptr, static_cast<const unsigned char*>(data) + 4, length, more);
        web_trace(x, "          : Sent Blob return value, bMoreData(%s)\r\n", more ? "TRUE" : "FALSE");
        rtReturnValFree(s);
        if (!more)
            return true;
    }
}

}  // namespace

long dqw_web_execute(obthis* s, SMI_CONNECTION* connection, SMI_MESSAGE* request, DataIter* in)
{
    char* class_name = nullptr;
    char* routine = nullptr;
    WebArguments user, cgi;
    Exchange x = {s, connection, request, connection->GetTrace(), "", ""};
    long rc = in->GetString(nullptr, nullptr, &class_name);
    if (rc == 0)
        rc = in->GetString(nullptr, nullptr, &routine);
    x.class_name = class_name ? class_name : "";
    x.routine = routine ? routine : "";
    web_trace(x, "DQW70 Web QW: Execute Request : class(%s), Method(%s) \r\n", x.class_name, x.routine);
    unsigned long count = 0;
    if (rc == 0)
        rc = in->GetULong(&count);
    if (rc == 0) {
        web_trace(x, "            User Arguments (%d)\r\n", static_cast<int>(count));
        rc = read_pairs(x, in, count, user);
    }
    if (rc == 0)
        rc = in->GetULong(&count);
    if (rc == 0) {
        web_trace(x, "            CGI Arguments (%d)\r\n", static_cast<int>(count));
        rc = read_pairs(x, in, count, cgi);
    }
    long status = 0;
    if (rc != 0) {
        if (rc == SHMI_E_END_OF_DATA)
            connection->SetError(SMI_E_NOT_FULLY_SENT);
        else
            connection->SetError(SMI_E_MESSAGE_FORMAT, static_cast<unsigned long>(rc), QW_LINE);
        const std::string text = connection->GetErrorText() ? connection->GetErrorText() : "";
        send_error(x, "Error reading message '%s'", text.c_str());
        status = rc;
    } else {
        OB_RTINST* instance = nullptr;
        if (connection_begins(x)) {
            ServerCall depth(s);
            unsigned short group = 0;
            const unsigned long handle = *x.class_name ? ob_global_reference(s, x.class_name, &group) : 0;
            const auto type = static_cast<unsigned short>(handle >> 16);
            if (handle && (type & OT_CLASS_SPACE_MASK) && (type & OT_CLASS_SPACE_MASK) != OT_NO_CLASS)
                instance = qw::remote::create_instance(s, handle);
            // A counted reference keeps the object while its routine runs, taken before the depth
            // comes back to 0: the collection that may run then takes every object nothing holds.
            if (instance)
                ob_insert_inst_ref_dbg(s, instance, reinterpret_cast<unsigned long*>(&instance), "dqwweb", __LINE__);
            if (RT_ERROR_STRUCT* error = rt_take_pending_error(s))
                rt_free_error_struct(s, error);
        }
        if (!instance) {
            send_error(x, "Could not create remote Quillenworks object '%s'", x.class_name);
            status = SMI_E_FAIL;
        } else {
            OB_RTINST* held = instance;
            const bool ok = dispatch(x, held, user, cgi);
            ob_clear_instance_ref_no_del(s, &instance);
            {
                ServerCall depth(s);
                ob_destroy_obinst(s, held);
                if (RT_ERROR_STRUCT* error = rt_take_pending_error(s))
                    rt_free_error_struct(s, error);
            }
            if (ok) {
                ServerCall depth(s);
                run_application_event(s, kConnectionEndEvent, nullptr);
                if (RT_ERROR_STRUCT* error = rt_take_pending_error(s))
                    rt_free_error_struct(s, error);
            }
            status = ok ? 0 : SMI_E_FAIL;
        }
    }
    QwHeap_free(class_name);
    QwHeap_free(routine);
    return status;
}
