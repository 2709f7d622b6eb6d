// The marshaller of object requests: a call message of the call layer whose requests and replies
// travel as session messages of a line. On the client it writes the request (invoke, set and get
// property, destroy, release) when the call layer ends the message, and reads the reply that the
// remote session hands it: the value, the by-reference values stored back into the caller's
// variables, or the runtime error of the server, which the connection's Error event may ignore,
// retry or replace. On the server it reads the request for the call layer's request, which runs
// it in the server session and answers through it.
// Relies on the values on the wire, the session messages, the call layer's call message and
// requests, the object manager's routine and field lookups and the session object's handles.
#include <string.h>

#include <new>
#include <string>
#include <vector>

#include "diagnostics/ide/ide.h"
#include "interpreter/engine/member_cache.h"
#include "objects/instances/local/local.h"
#include "remote/dqw.h"

using qw::remote::RefRecord;
using qw::remote::WireSide;

namespace {

// Used only by get_result_value, for a failure the connection recorded without a number: less the
// base of 20500 it gives 20535 - 20500 = 35, which fits the record's unsigned short.
constexpr long kErrExternalCall = 20535;

// The waiting flag chooses the byte for an invoke only. The default branch stands for release, and
// any kind not named above it would travel as a release too, so a new call kind needs a case here
// and in call_kind.
unsigned char wire_kind(long kind, long wait)
{
    switch (kind) {
    case OB_CALL_INVOKE: return wait ? DQW_INVOKE : DQW_INVOKE_ASYNC;
    case OB_CALL_SET_PROPERTY: return DQW_SET_PROPERTY;
    case OB_CALL_GET_PROPERTY: return DQW_GET_PROPERTY;
    case OB_CALL_DESTROY: return DQW_DELETE_INSTANCE;
    default: return DQW_RELEASE_INSTANCE;
    }
}

// The inverse of wire_kind on the server. Both invoke bytes fold into one call kind, because the
// server constructor keeps the difference in wait_. An unknown byte gives 0, which read_request
// refuses before it reads anything.
long call_kind(unsigned char wire)
{
    switch (wire) {
    case DQW_INVOKE:
    case DQW_INVOKE_ASYNC: return OB_CALL_INVOKE;
    case DQW_SET_PROPERTY: return OB_CALL_SET_PROPERTY;
    case DQW_GET_PROPERTY: return OB_CALL_GET_PROPERTY;
    case DQW_DELETE_INSTANCE: return OB_CALL_DESTROY;
    case DQW_RELEASE_INSTANCE: return OB_CALL_RELEASE;
    default: return 0;
    }
}

// Whether a client may read (or write) the field at the image slot of the class.
bool field_served(obthis* s, OB_RUNTIME_CLASS* cls, unsigned short slot, bool write)
{
    unsigned long count = 0, status = 0;
    // The rows are allocated for the caller and go back through ob_free_memory below. A null
    // result skips the loop, so a class without rows, or without the slot, is not served.
    OB_FIELD_INFO* rows = ob_get_type_field_info(s, cls->group, cls->class_id, &count, &status, 1);
    bool served = false;
    for (unsigned long i = 0; rows && i < count; ++i)
        if (rows[i].slot == slot) {
            // The field's own access and its separate read and write access decide together, and
            // the constant flag goes in beside the direction asked for. The answer is copied into
            // served because the rows are freed before the return.
            served = ob_field_served(rows[i].access, rows[i].read_access, rows[i].write_access,
                                     (rows[i].field_flags & OB_FIELD_CONSTANT) != 0, write);
            break;
        }
    if (rows)
        ob_free_memory(s, rows);
    return served;
}

// The declared classes of a routine's signature text: one entry for the return type, then one
// for each argument, each the class name of a class item ("C", name, ".") and empty for any other
// item. A pass-mode letter ("R", "X", "V") before an argument's item is skipped; "V" has no type
// after it; an array's bounds ("[...]") follow their item.
std::vector<std::string> signature_classes(const std::string& text)
{
    std::vector<std::string> items;
    size_t i = 0;
    while (i < text.size()) {
        std::string name;
        // Pass modes stand before arguments only. While the list is empty the letter belongs to
        // the return type, so an R, X or V there is read as an ordinary item and not skipped.
        if (!items.empty() && (text[i] == 'R' || text[i] == 'X' || text[i] == 'V')) {
            if (text[i++] == 'V') {
                items.push_back(name);
                continue;
            }
        }
        if (i < text.size() && text[i] == 'C') {
            const size_t end = text.find('.', i + 1);
            // A class name without its closing point ends the scan, and the items found so far are
            // returned. The list can therefore be shorter than the argument count, which is why
            // callers compare with its size before they index it.
            if (end == std::string::npos)
                break;
            name = text.substr(i + 1, end - i - 1);
            i = end + 1;
        } else if (i < text.size()) {
            ++i;
        }
        if (i < text.size() && text[i] == '[') {
            const size_t end = text.find(']', i);
            if (end == std::string::npos)
                break;
            i = end + 1;
        }
        items.push_back(name);
    }
    return items;
}

// The signature text of the routine at the vtable id of the class ("" when it has none).
std::string routine_signature(obthis* s, OB_RUNTIME_CLASS* cls, long vtable_id)
{
    // The prototype lookup takes group and class id by address and may change them. The signature
    // offset is then resolved in the pool of the group as the lookup left it, not in cls->group.
    OB_GROUP* group = cls ? cls->group : nullptr;
    unsigned short class_id = cls ? cls->class_id : OB_NO_CLASS;
    OB_PROTO_ROW* row = cls ? ob_get_prototype(s, &group, &class_id, static_cast<unsigned short>(vtable_id)) : nullptr;
    const char* text = row && row->proto && group && group->typedefs
                           ? ob_conpool_text(group->typedefs->arg_pool, row->proto->signature)
                           : nullptr;
    return text ? text : "";
}

// The copy includes the terminating zero and lies on the heap that QwHeap_free serves, because
// destroy frees declared_reply_ that way whether it came from here or from a message reader. Null
// when the heap has no room.
char* heap_copy(const std::string& text)
{
    auto* copy = static_cast<char*>(QwHeap_malloc(text.size() + 1));
    if (copy)
        memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// The name and type class name of the field at an image slot of the class.
bool field_of(obthis* s, OB_RUNTIME_CLASS* cls, long slot, std::string* name, std::string* type_name)
{
    // A negative slot means no property was chosen. It must be refused before the cast below,
    // which would turn -1 into 65535 and compare it as a real slot.
    if (!cls || slot < 0)
        return false;
    unsigned long count = 0, status = 0;
    OB_FIELD_INFO* rows = ob_get_type_field_info(s, cls->group, cls->class_id, &count, &status, 1);
    bool found = false;
    // The first row with the slot and a name ends the search. Both texts are copied into the
    // caller's strings before the rows are freed; a type without a class name gives an empty type
    // name and still counts as found.
    for (unsigned long i = 0; rows && i < count && !found; ++i)
        if (rows[i].slot == static_cast<unsigned short>(slot) && rows[i].name) {
            *name = rows[i].name;
            const char* t = ot_get_class_name(s, ob_get_group(s, rows[i].group_id), rows[i].type);
            *type_name = t ? t : "";
            found = true;
        }
    if (rows)
        ob_free_memory(s, rows);
    return found;
}

// One class serves both ends, and server_ tells them apart. A client call goes set_target,
// end_message, set_reply, read_reply, get_result_value. A server call goes read_request, then the
// getters, then write_result or write_error. Methods called on the wrong end or before their turn
// return OB_E_FAIL, so the flags below are what keeps this order.
class Marshaling final : public OB_CALL_MESSAGE_BASE {
public:
    // Client side.
    Marshaling(DQW_REMOTE_SESSION* remote, OB_SESSION_OBJECT* caller)
        : OB_CALL_MESSAGE_BASE(1), remote_(remote), session_(caller)
    {
        // The connection is taken from the remote session but counted separately, because destroy
        // and the trace lines still use it after the remote session has been released.
        remote_->AddRef();
        session_->AddRef();
        connection_ = remote_->connection();
        connection_->AddRef();
    }
    // Server side.
    Marshaling(SMI_CONNECTION* connection, OB_SESSION_OBJECT* session, SMI_MESSAGE* request, DataIter* body,
               unsigned char kind, unsigned long instance_id)
        : OB_CALL_MESSAGE_BASE(1), connection_(connection), session_(session), request_(request), body_(body),
          server_(true), wire_(kind), target_id_(instance_id)
    {
        // The instance id was already read from the body, so the target is known from the start
        // and read_request goes on with what follows the id. An asynchronous invoke and a release
        // get wait_ = 0, and for these neither write_result nor write_error sends an answer.
        kind_ = call_kind(kind);
        connection_->AddRef();
        session_->AddRef();
        request_->AddRef();
        body_->AddRef();
        wait_ = kind == DQW_INVOKE_ASYNC || kind == DQW_RELEASE_INSTANCE ? 0 : 1;
        has_target_ = true;
    }

    ULONG __stdcall AddRef() override
    {
        const ULONG count = OB_CALL_MESSAGE_BASE::AddRef();
        connection_->GetTrace()->DqwRefCountLine(true, "DQW_MARSHALING", this, static_cast<long>(count));
        return count;
    }
    ULONG __stdcall Release() override
    {
        // The last release lets the connection go with the message: its trace is held across it.
        SMI_TRACE* trace = connection_->GetTrace();
        trace->AddRef();
        // This call may run destroy and delete the object. After it only the local trace and the
        // value of the pointer are used, no member.
        const ULONG count = OB_CALL_MESSAGE_BASE::Release();
        trace->DqwRefCountLine(false, "DQW_MARSHALING", this, static_cast<long>(count));
        trace->Release();
        return count;
    }

    void __stdcall destroy() override
    {
        // The records and values are released through the session, so this must come before
        // session_ is let go at the end.
        obthis* s = session_->session();
        if (s) {
            qw::remote::free_records(s, refs_list_);
            if (has_result_)
                qw::remote::release_value(s, &result_, false);
            // Two sorts of argument are left alone: those passed by reference, and all of them
            // once get_arguments has handed them out, since the routine then owns them. When
            // reading a request failed half way, the values already read are still released here.
            for (OT_DATA_NODE& arg : args_)
                if ((arg.flags & OT_PASS_MASK) != OT_PASS_BYREF && !args_taken_)
                    qw::remote::release_value(s, &arg, true);
        }
        // Which of the three are set depends on the end: the client has the request it wrote and
        // perhaps a reply, the server has the request it received.
        for (SMI_MESSAGE* m : {message_, reply_, request_})
            if (m)
                m->Release();
        if (body_)
            body_->Release();
        if (remote_)
            remote_->Release();
        connection_->Release();
        session_->Release();
        QwHeap_free(declared_reply_);
        delete this;
    }

    long __stdcall set_target(OB_RTINST* proxy) override
    {
        // Only a remote proxy can be a target. Its remote handle is the id by which the server
        // finds the instance, and the proxy itself is kept because end_message takes the class
        // from it to resolve routine and field names.
        OB_REMOTE_PROXY* p = ob_as_remote_proxy(proxy);
        if (!p)
            return OB_E_FAIL;
        target_id_ = p->getRemoteHandle();
        target_ = proxy;
        has_target_ = true;
        return 0;
    }
    long __stdcall end_message() override;
    long __stdcall write_result(OT_DATA_NODE* value, long free_after) override;
    long __stdcall write_error(RT_ERROR_STRUCT* error) override;
    long __stdcall write_exception(OB_RTINST*) override { return E_NOTIMPL; }
    long __stdcall read_reply(long, long) override;
    long __stdcall release_target() override
    {
        OB_INSTANCE_HANDLE* handle = nullptr;
        if (!server_ || !has_target_ || session_->instance_handle_by_id(static_cast<long>(target_id_), &handle) != 0 ||
            !handle)
            return OB_E_FAIL;
        // Cleared before the releases, so a second call, such as the one write_error makes for a
        // failed destroy, fails at the test above and does not give back the export's reference
        // twice. get_target fails from here on as well.
        has_target_ = false;
        handle->Release();  // the one just found
        handle->Release();  // the export's, which the client's proxy held
        return 0;
    }
    long __stdcall get_target(OB_INSTANCE_HANDLE** out) override
    {
        if (!out)
            return OB_E_FAIL;
        *out = nullptr;
        // The target can be had only between a successful read_request and release_target. The
        // handle comes with a reference of its own, which the caller must release.
        if (!server_ || !request_read_ || !has_target_)
            return OB_E_FAIL;
        return session_->instance_handle_by_id(static_cast<long>(target_id_), out);
    }
    long __stdcall get_routine_index(long* index, long* wait) override
    {
        if (!request_read_)
            return OB_E_FAIL;
        *index = server_ ? routine_ : -1;
        *wait = wait_;
        return 0;
    }
    long __stdcall get_routine_name(const char** name, long* wait) override
    {
        if (!request_read_)
            return OB_E_FAIL;
        *name = name_.c_str();
        *wait = wait_;
        return 0;
    }
    long __stdcall get_property_index(long* index) override
    {
        // This is the slot that read_request stored after it had checked the field's type and
        // access, so the caller need not look the name up again.
        if (!request_read_)
            return OB_E_FAIL;
        *index = property_;
        return 0;
    }
    long __stdcall get_description(const char** text) override
    {
        *text = name_.empty() ? OB_CALL_DESCRIPTION : name_.c_str();
        return 0;
    }
    long __stdcall get_argument_count(long* count) override
    {
        if (!request_read_)
            return OB_E_FAIL;
        *count = static_cast<long>(args_.size());
        return 0;
    }
    long __stdcall get_arguments(OT_DATA_NODE** out) override
    {
        *out = nullptr;
        // The pointer leads into args_ itself. It holds as long as the message lives, since only
        // read_request adds to the vector. With no arguments the result is null and the call still
        // succeeds.
        if (!request_read_)
            return OB_E_FAIL;
        args_taken_ = true;  // the routine owns the values it is given
        *out = args_.empty() ? nullptr : args_.data();
        return 0;
    }
    long __stdcall get_result_value(OT_DATA_NODE* out) override;

    long read_request();
    SMI_MESSAGE* message() { return message_; }
    // Server side: the client's session, towards which object references read become proxies.
    void set_peer(DQW_REMOTE_SESSION* peer)
    {
        // The new peer is counted before the old one is released, so that setting the peer already
        // held cannot drop its last reference in between.
        if (peer)
            peer->AddRef();
        if (remote_)
            remote_->Release();
        remote_ = peer;
    }
    void set_reply(SMI_MESSAGE* reply)
    {
        // A null reply is a valid call: it says that none will come. reply_ready_ is set for it
        // too, and read_reply then reports an abnormal termination.
        if (reply)
            reply->AddRef();
        if (reply_)
            reply_->Release();
        reply_ = reply;
        reply_ready_ = true;
    }

private:
    // Built anew for each message, because remote_ may be set after construction. Records of
    // by-reference values go into refs_list_ through w.refs; code that handles a reply sets w.refs
    // to null first. Without a remote session no proxy maker is filled in.
    WireSide side(obthis* s)
    {
        WireSide w;
        w.s = s;
        w.connection = connection_;
        w.exporter = session_;
        // The session's address serves as its id on the wire. It is also the id printed in the
        // trace lines of this class.
        w.session_id = reinterpret_cast<unsigned long>(session_);
        w.refs = &refs_list_;
        if (remote_) {
            w.peer_reference = remote_;
            w.peer_session_id = remote_->peer_session_id();
            // The function captures nothing, so the remote session reaches it through
            // proxy_context. That pointer is not counted, so a WireSide must not outlive the
            // message that built it.
            w.make_proxy = [](void* context, unsigned long, unsigned long id, char* actual, char* declared,
                              OB_RTINST** out) {
                return static_cast<DQW_REMOTE_SESSION*>(context)->MakeProxy(id, actual, declared, out);
            };
            w.proxy_context = remote_;
        }
        return w;
    }
    long send_answer(SMI_MESSAGE* answer)
    {
        // Takes over the caller's reference to the answer and releases it whether or not the
        // sending worked, so callers must not touch the answer afterwards.
        const long rc = connection_->Send(answer, 0);
        answer->Release();
        return rc;
    }
    // The connection's trace when it dumps arguments, else null.
    SMI_TRACE* dumping() const
    {
        SMI_TRACE* t = connection_->GetTrace();
        return t && t->IsEnabled(SMI_TRACE_DUMP_ARGS) ? t : nullptr;
    }
    // The DumpArgs line of a property, destroy or release request; side is "Write" or "Read".
    void dump_request(const char* side, const char* type_name) const
    {
        SMI_TRACE* t = dumping();
        if (!t)
            return;
        if (kind_ == OB_CALL_SET_PROPERTY || kind_ == OB_CALL_GET_PROPERTY)
            t->Printf(SMI_TRACE_DUMP_ARGS, "%s %s Request: %u.%s(%s)\r\n", side,
                      kind_ == OB_CALL_SET_PROPERTY ? "SetProp" : "GetProp", static_cast<unsigned>(target_id_),
                      name_.c_str(), type_name ? type_name : "");
        else if (kind_ == OB_CALL_DESTROY || kind_ == OB_CALL_RELEASE)
            t->Printf(SMI_TRACE_DUMP_ARGS, "%s %s Request: %u\r\n", side,
                      kind_ == OB_CALL_DESTROY ? "Destroy" : "Release", static_cast<unsigned>(target_id_));
    }
    // The destroy and release requests' line, written on both sides under ObjectLife.
    void trace_life() const
    {
        if (kind_ != OB_CALL_DESTROY && kind_ != OB_CALL_RELEASE)
            return;
        connection_->GetTrace()->Printf(SMI_TRACE_OBJECT_LIFE,
                                        kind_ == OB_CALL_DESTROY
                                            ? "DQW44 SessionId (%08lX): Destroy Object: instanceId(%08lX)\r\n"
                                            : "DQW45 SessionId (%08lX): Release Object: instanceId(%08lX)\r\n",
                                        reinterpret_cast<unsigned long>(session_), static_cast<unsigned long>(target_id_));
    }

    DQW_REMOTE_SESSION* remote_ = nullptr;  // the peer's session (client; server: the client's), counted
    SMI_CONNECTION* connection_ = nullptr;  // counted
    OB_SESSION_OBJECT* session_;            // the caller's (client) or the server session's; counted
    SMI_MESSAGE* request_ = nullptr;        // server: the request received
    DataIter* body_ = nullptr;              // server: its reader after the instance id
    bool server_ = false;
    unsigned char wire_ = 0;
    unsigned long target_id_ = 0;
    OB_RTINST* target_ = nullptr;           // client: the proxy (not counted; it outlives the call)
    bool has_target_ = false;
    SMI_MESSAGE* message_ = nullptr;        // client: the request written
    SMI_MESSAGE* reply_ = nullptr;          // client: the reply handed in
    // Set by set_reply and cleared by end_message, so the reply of an earlier attempt is never
    // taken for that of the current request.
    bool reply_ready_ = false;
    // Makes read_reply run once for each reply, and tells get_result_value that an outcome exists.
    bool reply_read_ = false;
    // The by-reference arguments in the order in which they were written or read. The returned
    // values carry no names and are matched by position alone, so both ends must keep this order.
    std::vector<RefRecord*> refs_list_;
    OT_DATA_NODE result_ = {0, OT_FLAGS_NULL_APART, OT_TYPE_ANY};
    // While true, this message owns result_ and must release it. Handing the value out or dropping
    // it clears the flag.
    bool has_result_ = false;
    // A failure waiting to be raised: read_reply sets it and still returns 0, and get_result_value
    // raises the error.
    bool failed_ = false;
    // Opens the getters. read_request sets it as its last step, so a request that was refused or
    // cut short shows no half-read name, count or values.
    bool request_read_ = false;
    std::vector<OT_DATA_NODE> args_;
    bool args_taken_ = false;
    // Server: the class name that the reply's value is declared with, from the signature's return
    // item or from the property's type. Null when the return item is no class or no routine was
    // matched. Owned, freed in destroy.
    char* declared_reply_ = nullptr;
};

// ---- the client: writing the request, reading the reply

long __stdcall Marshaling::end_message()
{
    // The strings and vectors can throw when memory runs out. The catch turns that into a result
    // code, so no exception passes out of the interface method to the call layer.
    try {
        obthis* s = session_->session();
        if (server_ || !s || !has_target_ || (argc_ && !caller_args_))
            return OB_E_FAIL;
        // The same message can be ended again when the call is repeated. The old request and its
        // by-reference records are dropped first; records left over would shift the positions by
        // which returned values are matched.
        if (message_) {
            message_->Release();
            message_ = nullptr;
        }
        qw::remote::free_records(s, refs_list_);
        if (connection_->CreateMessage(&message_) != 0 || !message_)
            return OB_E_FAIL;
        char address[QWI_ID_TEXT_LENGTH + 1];
        dqw_reply_address(s, address);
        long rc = dqw_begin_request(message_, wire_kind(kind_, wait_));
        if (rc == 0)
            rc = message_->AddString(address) | message_->AddULong(target_id_);
        if (rc != 0)
            return OB_E_FAIL;
        WireSide w = side(s);
        OB_RUNTIME_CLASS* cls = target_ ? ob_get_rtinst_class_ref(target_) : nullptr;
        switch (kind_) {
        case OB_CALL_INVOKE: {
            std::string name = name_;
            std::string signature;
            if (routine_ >= 0) {
                // By index: the routine's name and its signature text, by which the server finds
                // the same routine; by name the signature is empty.
                RT_ROUTINE_INFO info = {};
                // The lookup must report exactly one routine with a name, otherwise nothing usable
                // is there to send.
                if (!cls || rtRoutineInfo(s, cls->class_handle, target_, RT_BY_INSTANCE, 0,
                                          static_cast<unsigned long>(routine_), &info) != 1 || !info.name)
                    return OB_E_FAIL;
                // An event's name is marked with a plus sign, so an event "clicked" travels as
                // "+clicked" and a function of that name as "clicked". The text is copied before
                // the next line frees the values of info.
                name = info.is_event ? std::string("+") + info.name : info.name;
                rt_free_call_info_values(s, &info);
                signature = routine_signature(s, cls, routine_);
            }
            // Kept so that get_description can name the routine even when the call was made by
            // index.
            name_ = name;
            if (SMI_TRACE* t = dumping())
                t->Printf(SMI_TRACE_DUMP_ARGS, "Write Invoke Request: %u.%s(%s)\r\n", static_cast<unsigned>(target_id_),
                          name.c_str(), signature.c_str());
            connection_->GetTrace()->Printf(
                SMI_TRACE_OBJECT_CALLS, "DQW48 SessionId (%08lX): Invoke        : instanceId(%08lX), %s(%s), numArgs(%d) %s\r\n",
                reinterpret_cast<unsigned long>(session_), static_cast<unsigned long>(target_id_), name.c_str(),
                signature.c_str(), static_cast<int>(argc_), wait_ ? "SYNCHRONOUS" : "ASYNCHRONOUS");
            rc = message_->AddString(name.c_str()) | message_->AddString(signature.c_str()) | message_->AddUShort(argc_);
            // Each argument with the class its signature item declares.
            const std::vector<std::string> declared = signature_classes(signature);
            // Item 0 of the list is the return type, so argument 0 takes item 1. For a call by
            // name the signature and the list are empty, and each argument is written with a null
            // declared class. The loop stops at the first value that cannot be written.
            for (unsigned short i = 0; rc == 0 && i < argc_; ++i) {
                const std::string* item = i + 1u < declared.size() ? &declared[i + 1u] : nullptr;
                rc = qw::remote::write_value(w, message_, &caller_args_[i], item && !item->empty() ? item->c_str() : nullptr);
            }
            break;
        }
        case OB_CALL_SET_PROPERTY:
        case OB_CALL_GET_PROPERTY: {
            std::string field, type_name;
            // The server looks the field up by its name and compares the type name, so the slot,
            // which belongs to the client's own class image, is not sent.
            if (!field_of(s, cls, property_, &field, &type_name))
                return OB_E_FAIL;
            name_ = field;
            connection_->GetTrace()->Printf(
                SMI_TRACE_OBJECT_CALLS,
                kind_ == OB_CALL_SET_PROPERTY ? "DQW47 SessionId (%08lX): Set Property  : instanceId(%08lX), %s(%s)\r\n"
                                              : "DQW46 SessionId (%08lX): Get Property  : instanceId(%08lX), %s(%s)\r\n",
                reinterpret_cast<unsigned long>(session_), static_cast<unsigned long>(target_id_), field.c_str(),
                type_name.c_str());
            dump_request("Write", type_name.c_str());
            rc = message_->AddString(field.c_str()) | message_->AddString(type_name.c_str());
            if (rc == 0 && kind_ == OB_CALL_SET_PROPERTY) {
                // Setting a property takes just the new value. The guard at the top already made
                // sure that caller_args_ is there when argc_ is not 0.
                if (argc_ != 1)
                    return OB_E_FAIL;
                rc = qw::remote::write_value(w, message_, &caller_args_[0], type_name.c_str());
            }
            break;
        }
        // Destroy and release carry nothing beyond the instance id already written, so only the
        // trace lines are left to do.
        default:
            dump_request("Write", nullptr);
            trace_life();
            break;
        }
        // An earlier reply may still be held in reply_. With the flags cleared, read_reply refuses
        // until set_reply has brought the one for this request.
        reply_ready_ = reply_read_ = failed_ = false;
        return rc == 0 ? 0 : OB_E_FAIL;
    } catch (...) {
        return OB_E_FAIL;
    }
}

long __stdcall Marshaling::read_reply(long, long)
{
    try {
        obthis* s = session_->session();
        if (server_ || !s || !reply_ready_)
            return OB_E_FAIL;
        // A repeated call reports success without reading again; the outcome of the first stays in
        // result_ or failed_. The flag is set before the work so that this holds for a failed
        // reading too.
        if (reply_read_)
            return 0;
        reply_read_ = true;
        long rc = 0;
        DataIter* in = nullptr;
        if (!reply_) {
            connection_->SetError(SMI_E_ABNORMAL_TERMINATION);
            rc = SMI_E_ABNORMAL_TERMINATION;
        } else if (reply_->GetBodyIterator(&in) != 0 || !in) {
            rc = SMI_E_INTERNAL;
        } else {
            unsigned char kind = 0, version = 0;
            rc = dqw_read_header(in, &kind, &version);
            if (rc != 0) {
                connection_->SetError(SMI_E_INTERNAL, static_cast<long>(__LINE__));
                rc = SMI_E_INTERNAL;
            } else if (kind == DQW_ANSWER_DONE) {
                // An answer without a value: has_result_ stays false, and get_result_value hands
                // out a null value of type any.
                rc = 0;
            } else if (kind == DQW_ANSWER_ERROR) {
                rc = dqw_read_error_answer(in, connection_);
            } else if (kind == DQW_ANSWER_VALUE) {
                WireSide w = side(s);
                // Reading the reply must not add records to refs_list_, whose size and order are
                // what the returned values are checked and stored against.
                w.refs = nullptr;
                unsigned short group = 0;
                SMI_TRACE* dump = kind_ == OB_CALL_INVOKE ? dumping() : nullptr;
                if (dump)
                    dump->Printf(SMI_TRACE_DUMP_ARGS, "Read Invoke Reply:\r\n");
                rc = qw::remote::read_value(w, in, &result_, false, &group);
                // Set at once, so that if a later part of the reply fails, the cleanup below knows
                // there is a value to release.
                has_result_ = rc == 0;
                unsigned long returned = 0;
                if (rc == 0)
                    rc = in->GetULong(&returned);
                if (rc == 0 && dump)
                    dump->Printf(SMI_TRACE_DUMP_ARGS, "Read Returned Reference Args: (%u)\r\n",
                                 static_cast<unsigned>(returned));
                // With two by-reference arguments a count of 3 is refused before any is stored,
                // while a count of 1 is accepted and stores into the first argument alone.
                if (rc == 0 && returned > refs_list_.size()) {
                    // More values than by-reference arguments: none is stored past the list.
                    connection_->SetError(SMI_E_MESSAGE_FORMAT, static_cast<unsigned long>(returned),
                                          static_cast<long>(__LINE__));
                    rc = SMI_E_MESSAGE_FORMAT;
                }
                for (unsigned long i = 0; rc == 0 && i < returned; ++i) {
                    OT_DATA_NODE value = {};
                    // Each value is stored as soon as it is read. When the reply breaks off in the
                    // middle, the variables before that point already hold their new values.
                    rc = qw::remote::read_value(w, in, &value, false, nullptr);
                    if (rc == 0)
                        qw::remote::store_returned(s, *refs_list_[i], &value);
                }
                // Running out of data in any of the reads above is reported as a message that did
                // not arrive whole, in place of the reader's own code.
                if (rc == SHMI_E_END_OF_DATA) {
                    connection_->SetError(SMI_E_NOT_FULLY_SENT);
                    rc = SMI_E_NOT_FULLY_SENT;
                }
            } else {
                connection_->SetError(SMI_E_INTERNAL, static_cast<long>(__LINE__));
                rc = SMI_E_INTERNAL;
            }
            in->Release();
        }
        if (rc >= 0)
            return 0;
        // The value is dropped before the Error event is asked, since the event may put a
        // substitute in its place.
        if (has_result_) {
            qw::remote::release_value(s, &result_, false);
            has_result_ = false;
        }
        // The connection's Error event decides: raise, ignore, retry or substitute.
        OT_DATA_NODE substitute = {0, OT_FLAGS_NULL_APART, OT_TYPE_ANY};
        // Ignoring (1) leaves no result, so the caller gets a null value. Retrying (2) is passed
        // to the call layer as OB_E_CALL_RETRY. Substituting (3) makes the event's value the
        // result, owned by this message like one that was read.
        switch (remote_->AskErrorHandler(rc, &substitute)) {
        case 1:
            return 0;
        case 2:
            return OB_E_CALL_RETRY;
        case 3:
            result_ = substitute;
            has_result_ = true;
            return 0;
        default:
            // Raised when the caller takes the result.
            failed_ = true;
            return 0;
        }
    } catch (...) {
        // Success is returned here as well, because failed_ carries the error on to
        // get_result_value, where every failure of a reply is raised.
        failed_ = true;
        return 0;
    }
}

long __stdcall Marshaling::get_result_value(OT_DATA_NODE* out)
{
    obthis* s = session_->session();
    *out = {0, OT_FLAGS_NULL_APART, OT_TYPE_ANY};
    if (!reply_read_ || !s)
        return OB_E_FAIL;
    if (failed_) {
        // The error record is filled from the connection, where read_reply or the error answer of
        // the server left the failure. The lines below replace null texts by empty ones, so that
        // the runtime gets a string in each of these fields.
        RT_ERROR_STRUCT record = {};
        record.session = s;
        connection_->GetErrorInto(&record);
        if (!record.text)
            record.text = const_cast<char*>("");
        if (!record.number)
            record.number = static_cast<unsigned short>(kErrExternalCall - 20500);
        record.window = record.window ? record.window : const_cast<char*>("");
        record.object = record.object ? record.object : const_cast<char*>("");
        record.routine = record.routine ? record.routine : const_cast<char*>("");
        rt_error_using_struct(s, &record, nullptr);
        // Cleared so that the error is raised once; a later call finds neither an error nor a
        // result and returns a null value.
        failed_ = false;
        return OB_E_FAIL;
    }
    if (has_result_) {
        *out = result_;
        // The value now belongs to the caller, and destroy will not release it.
        has_result_ = false;
    }
    return 0;
}

// ---- the server: reading the request, answering

long Marshaling::read_request()
{
    obthis* s = session_->session();
    // A kind of 0 comes from a wire byte that call_kind does not know.
    if (!server_ || !s || !kind_)
        return connection_->SetError(SMI_E_INTERNAL, static_cast<long>(__LINE__)), SMI_E_INTERNAL;
    WireSide w = side(s);
    char* text = nullptr;
    long rc = 0;
    OB_INSTANCE_HANDLE* handle = nullptr;
    // The instance is looked up for every kind, destroy and release included, so an unknown id is
    // refused before the rest of the body is read.
    if (session_->instance_handle_by_id(static_cast<long>(target_id_), &handle) != 0 || !handle) {
        connection_->SetError(DQW_E_NO_INSTANCE);
        return DQW_E_NO_INSTANCE;
    }
    OB_RTINST* instance = handle->get_instance();
    // Gives back only the reference that the lookup added. The one held by the export stays until
    // release_target.
    handle->Release();
    switch (kind_) {
    case OB_CALL_INVOKE: {
        char* signature_text = nullptr;
        unsigned short argc = 0;
        rc = body_->GetString(nullptr, nullptr, &text);
        if (rc == 0)
            rc = body_->GetString(nullptr, nullptr, &signature_text);
        const std::string signature = signature_text ? signature_text : "";
        // The text was copied into signature, so the reader's buffer can go at once. This runs
        // after a failed read too, where the text counts as empty.
        QwHeap_free(signature_text);
        if (rc == 0)
            rc = body_->GetUShort(&argc);
        name_ = text ? text : "";
        if (SMI_TRACE* t = rc == 0 ? dumping() : nullptr)
            t->Printf(SMI_TRACE_DUMP_ARGS, "Read Invoke Request: %u.%s(%s)\r\n", static_cast<unsigned>(target_id_),
                      name_.c_str(), signature.c_str());
        if (rc == 0)
            connection_->GetTrace()->Printf(
                SMI_TRACE_OBJECT_CALLS, "DQW48 SessionId (%08lX): Invoke        : instanceId(%08lX), %s(%s), numArgs(%d) %s\r\n",
                reinterpret_cast<unsigned long>(session_), static_cast<unsigned long>(target_id_), name_.c_str(),
                signature.c_str(), static_cast<int>(argc), wait_ ? "SYNCHRONOUS" : "ASYNCHRONOUS");
        // Values are collected in the order sent. If one cannot be read, those before it stay in
        // args_; the getters remain closed, so destroy still owns and releases them.
        for (unsigned short i = 0; rc == 0 && i < argc; ++i) {
            OT_DATA_NODE value = {};
            rc = qw::remote::read_value(w, body_, &value, true, nullptr);
            if (rc == 0)
                args_.push_back(value);
        }
        // With a signature the routine is the public one of that name and signature, and its
        // return item's class is what the reply's value declares. Without one (or when none
        // fits) the request finds a public routine by name and the values when it runs.
        OB_RUNTIME_CLASS* cls = rc == 0 && instance && !signature.empty() ? ob_get_rtinst_class_ref(instance) : nullptr;
        if (cls) {
            OB_GROUP* group = cls->group;
            unsigned short class_id = cls->class_id, vtable_id = OB_NO_INDEX, found_group = OB_NO_GROUP;
            OB_PROTO_ROW* row = nullptr;
            unsigned long status = 0;
            // The search needs both the name and the signature to fit. When it finds nothing, no
            // error is set and routine_ is left as it was, so the request falls back on the name.
            if (ob_class_proto_search(s, &group, &class_id, name_.c_str(), signature.c_str(), &vtable_id,
                                      &found_group, &row, &status, 1) == S_OK &&
                vtable_id != OB_NO_INDEX) {
                routine_ = vtable_id;
                const std::vector<std::string> declared = signature_classes(signature);
                // An empty first item means that the routine returns no class, and then the
                // reply's value is written without a declared one.
                if (!declared.empty() && !declared[0].empty())
                    declared_reply_ = heap_copy(declared[0]);
            }
        }
        break;
    }
    case OB_CALL_SET_PROPERTY:
    case OB_CALL_GET_PROPERTY: {
        char* type_name = nullptr;
        rc = body_->GetString(nullptr, nullptr, &text);
        if (rc == 0)
            rc = body_->GetString(nullptr, nullptr, &type_name);
        name_ = text ? text : "";
        if (rc == 0)
            dump_request("Read", type_name);
        if (rc == 0)
            connection_->GetTrace()->Printf(
                SMI_TRACE_OBJECT_CALLS,
                kind_ == OB_CALL_SET_PROPERTY ? "DQW47 SessionId (%08lX): Set Property  : instanceId(%08lX), %s(%s)\r\n"
                                              : "DQW46 SessionId (%08lX): Get Property  : instanceId(%08lX), %s(%s)\r\n",
                reinterpret_cast<unsigned long>(session_), static_cast<unsigned long>(target_id_), name_.c_str(),
                type_name ? type_name : "");
        OB_RUNTIME_CLASS* cls = rc == 0 && instance ? ob_get_rtinst_class_ref(instance) : nullptr;
        if (rc == 0) {
            OB_GROUP* group = cls ? cls->group : nullptr;
            unsigned short class_id = cls ? cls->class_id : OB_NO_CLASS;
            unsigned short type = 0, flags = 0;
            const unsigned short slot =
                cls ? ob_type_field_ref(s, &group, &class_id, name_.c_str(), 0, 0, &type, &flags) : 0xFFFF;
            const char* actual_type = slot != 0xFFFF ? ot_get_class_name(s, group, type) : nullptr;
            // The field must exist, have the type the client named (letter case aside) and be open
            // for this direction. The type check stops a client whose class differs from the
            // server's from reading or writing a field of another type. All refusals give the same
            // error, whichever test failed.
            if (slot == 0xFFFF || !actual_type || !type_name || _stricmp(actual_type, type_name) != 0 ||
                !field_served(s, cls, slot, kind_ == OB_CALL_SET_PROPERTY)) {
                connection_->SetError(SMI_E_FAIL);
                rc = SMI_E_FAIL;
            } else {
                property_ = slot;
                if (kind_ == OB_CALL_GET_PROPERTY) {
                    // The text changes owner without being copied. The pointer is set to null so
                    // that the QwHeap_free after the branch does not free what declared_reply_ now
                    // holds.
                    declared_reply_ = type_name;
                    type_name = nullptr;
                } else {
                    // The new value becomes the single argument, which the call layer fetches
                    // through get_arguments as it does those of an invoke.
                    OT_DATA_NODE value = {};
                    rc = qw::remote::read_value(w, body_, &value, true, nullptr);
                    if (rc == 0)
                        args_.push_back(value);
                }
            }
        }
        QwHeap_free(type_name);
        break;
    }
    default:
        dump_request("Read", nullptr);
        trace_life();
        break;
    }
    QwHeap_free(text);
    // Both branches make sure that the connection holds an error to answer with. A more exact one
    // already recorded, such as that of a refused property, is kept; otherwise the reader's code
    // goes into the text of a format error.
    if (rc == SHMI_E_END_OF_DATA) {
        connection_->SetError(SMI_E_NOT_FULLY_SENT);
        rc = SMI_E_NOT_FULLY_SENT;
    } else if (rc != 0 && connection_->GetErrorCode() == 0) {
        connection_->SetError(SMI_E_MESSAGE_FORMAT, static_cast<unsigned long>(rc), static_cast<long>(__LINE__));
        rc = SMI_E_MESSAGE_FORMAT;
    }
    request_read_ = rc == 0;
    return rc;
}

long __stdcall Marshaling::write_result(OT_DATA_NODE* value, long)
{
    try {
        obthis* s = session_->session();
        if (!server_ || !s)
            return OB_E_FAIL;
        // The client is not waiting, so nothing is sent and only the by-reference records are
        // freed.
        if (!wait_) {
            qw::remote::free_records(s, refs_list_);
            return 0;
        }
        SMI_MESSAGE* answer = nullptr;
        if (connection_->CreateMessage(&answer) != 0 || !answer)
            return OB_E_FAIL;
        // A null value makes an answer that says only "done". read_reply expects nothing after
        // that kind, so no by-reference values follow it.
        long rc = dqw_begin_answer(answer, request_, value ? DQW_ANSWER_VALUE : DQW_ANSWER_DONE, true);
        if (rc == 0 && value) {
            WireSide w = side(s);
            // The loop below walks refs_list_ while values are being written, so writing must not
            // add records to it.
            w.refs = nullptr;
            SMI_TRACE* dump = kind_ == OB_CALL_INVOKE ? dumping() : nullptr;
            if (dump)
                dump->Printf(SMI_TRACE_DUMP_ARGS, "Write Invoke Reply:\r\n");
            rc = qw::remote::write_value(w, answer, value, declared_reply_);
            if (rc == 0 && dump)
                dump->Printf(SMI_TRACE_DUMP_ARGS, "Write Returned Reference Args: (%u)\r\n",
                             static_cast<unsigned>(refs_list_.size()));
            // The layout must match read_reply: the result, the count, then each by-reference
            // value in list order. With two such arguments the body is result, 2, first value,
            // second value. The count is written even when it is 0.
            if (rc == 0)
                rc = answer->AddULong(static_cast<unsigned long>(refs_list_.size()));
            for (RefRecord* record : refs_list_)
                if (rc == 0)
                    rc = qw::remote::write_value(w, answer, &record->value, record->declared);
        }
        // The records are freed whether the writing worked or not; their values are in the answer
        // by now or no longer needed.
        qw::remote::free_records(s, refs_list_);
        if (rc != 0) {
            // The value had no form on the wire: the caller gets the error instead.
            answer->Release();
            RT_ERROR_STRUCT record = {};
            record.session = s;
            connection_->GetErrorInto(&record);
            return write_error(&record);
        }
        // The trace line of success is written before the sending and tells of the call itself;
        // the line after it tells whether the answer went out.
        SMI_TRACE* trace = connection_->GetTrace();
        trace->Printf(SMI_TRACE_OBJECT_LIFE, "\t\t\tSUCCEEDED (%08lX)\r\n", 0UL);
        rc = send_answer(answer);
        trace->Printf(SMI_TRACE_OBJECT_LIFE, "DQW49 SessionId (%08lX): Send Result   : %s (%08X)\r\n",
                      reinterpret_cast<unsigned long>(session_), rc < 0 ? "FAILED" : "SUCCEEDED", static_cast<unsigned>(rc));
        return rc;
    } catch (...) {
        return OB_E_FAIL;
    }
}

long __stdcall Marshaling::write_error(RT_ERROR_STRUCT* error)
{
    try {
        obthis* s = session_->session();
        if (!server_)
            return OB_E_FAIL;
        // Unlike write_result, this goes on without a session, so that an error can still be
        // answered when the session has ended; only the records need one.
        if (s)
            qw::remote::free_records(s, refs_list_);
        // A failed destroy or release still ends the client's hold on the instance. If
        // release_target already ran, this call does nothing.
        if (kind_ == OB_CALL_DESTROY || kind_ == OB_CALL_RELEASE)
            release_target();
        // An asynchronous call has nobody to report to, so its error is neither sent nor written
        // to the trace here.
        if (!wait_)
            return 0;
        SMI_ERROR_INFO record;
        record.CopyFrom(error);
        connection_->GetTrace()->Printf(SMI_TRACE_ERRORS,
                                        "DQW SessionId (%08lX): ******* Runtime Error *********: \r\n\t'%s'(%d) "
                                        "\r\n\tscript(%s.%s.%s) line(%d).\r\n",
                                        reinterpret_cast<unsigned long>(session_), record.text ? record.text : "",
                                        static_cast<int>(record.number), record.window ? record.window : "",
                                        record.object ? record.object : "", record.routine ? record.routine : "",
                                        static_cast<int>(record.line));
        SMI_MESSAGE* answer = nullptr;
        if (connection_->CreateMessage(&answer) != 0 || !answer)
            return OB_E_FAIL;
        long rc = dqw_begin_answer(answer, request_, DQW_ANSWER_ERROR, false);
        if (rc == 0)
            rc = dqw_write_error_body(answer, record);
        // An answer that could not be completed is released here, because send_answer, which would
        // otherwise do it, is not reached.
        if (rc != 0) {
            answer->Release();
            return rc;
        }
        connection_->GetTrace()->Printf(SMI_TRACE_OBJECT_LIFE, "\t\t\tFAILED (%08lX)\r\n",
                                        static_cast<unsigned long>(SMI_E_FAIL));
        return send_answer(answer);
    } catch (...) {
        return OB_E_FAIL;
    }
}

}  // namespace

OB_CALL_MESSAGE* dqw_marshaling_create_client(DQW_REMOTE_SESSION* remote, OB_SESSION_OBJECT* caller)
{
    // Null when an argument is missing or memory runs out, so the caller must test the result
    // before using it.
    return remote && caller ? new (std::nothrow) Marshaling(remote, caller) : nullptr;
}

OB_CALL_MESSAGE* dqw_marshaling_create_server(SMI_CONNECTION* connection, OB_SESSION_OBJECT* session,
                                              SMI_MESSAGE* request, DataIter* body, unsigned char kind,
                                              unsigned long instance_id)
{
    // The constructor counts all four objects without testing them, so they are checked here. The
    // peer is not among them; it comes through dqw_marshaling_set_peer.
    if (!connection || !session || !request || !body)
        return nullptr;
    return new (std::nothrow) Marshaling(connection, session, request, body, kind, instance_id);
}

long dqw_marshaling_read_request(OB_CALL_MESSAGE* marshaller)
{
    // The cast is unchecked, here and in the functions below: the message must come from one of
    // the two create functions above. Call this before any getter, and answer the client with the
    // connection's error if it fails.
    return static_cast<Marshaling*>(marshaller)->read_request();
}

SMI_MESSAGE* dqw_marshaling_message(OB_CALL_MESSAGE* marshaller)
{
    // The pointer is not counted. It holds until the message is ended again or destroyed, and it
    // is null before the first end_message.
    return static_cast<Marshaling*>(marshaller)->message();
}

void dqw_marshaling_set_peer(OB_CALL_MESSAGE* marshaller, DQW_REMOTE_SESSION* peer)
{
    // Must come before the request is read, since read_request fixes the peer and the proxy maker
    // when it starts.
    static_cast<Marshaling*>(marshaller)->set_peer(peer);
}

void dqw_marshaling_set_reply(OB_CALL_MESSAGE* marshaller, SMI_MESSAGE* reply)
{
    // Hands in the reply, or null when the connection was lost; read_reply refuses until this has
    // been called.
    static_cast<Marshaling*>(marshaller)->set_reply(reply);
}
