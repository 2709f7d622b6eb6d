// OB_OBJECT_REMOTE: the runtime instance that stands for an object of another session. Its class
// is found by name in its own session; its fields, routine calls and destruction become remote
// requests sent through its remote reference (a session link within the process), and a caller
// that waits serves nested requests of its own session meanwhile.
// Relies on the call layer of sessions/ (call factories, remote requests, pending calls and
// replies), the class lookups and group instance lists of the object manager, and the
// interpreter's value storage, return values and runtime errors.
#include "remote/remote.h"
#include "remote/dqw.h"

#include <string.h>

#include <new>
#include <vector>

#include "diagnostics/ide/ide.h"
#include "interpreter/interpreter.h"
#include "objects/instances/local/local.h"
#include "sessions/sessions.h"

namespace {

constexpr int kTraceInstances = 23;
constexpr int kTraceClasses = 25;
constexpr int kTraceMarks = 110;
constexpr char kCacheSource[] = "obobjrem";
constexpr long kCacheLine = 639;
constexpr long kErrNotNonVisual = 20577;
constexpr long kErrAsyncReference = 20573;
// An object argument of any other system class stops the call in arguments_pass, unless its class
// is autoinstantiated.
constexpr unsigned short kPassableSystemClasses[] = {16483, 16620, 16522, 16622};

// The copy lives on the QwHeap because a proxy owns its names and gives them back with
// QwHeap_free. Null comes back both for null text and for a failed allocation.
char* heap_copy(const char* text)
{
    if (!text)
        return nullptr;
    const size_t n = strlen(text) + 1;
    auto* copy = static_cast<char*>(QwHeap_malloc(n));
    if (copy)
        memcpy(copy, text, n);
    return copy;
}

// True when the node's pointer is a runtime instance. Such a value is held through an instance
// reference, so the code below drops or keeps that reference instead of freeing storage.
bool is_object_value(const OT_DATA_NODE& n)
{
    return ot_type_is_class(n.type) && ot_node_style(&n) == OT_STYLE_APART && !ot_node_is_array(&n) &&
           !(n.flags & OT_FLAG_ENUM) && (n.flags & OT_PASS_MASK) != OT_PASS_BYREF;
}

// Frees what the node's value owns, not the node itself. Object values are skipped because the
// caller handles their references, and by-reference values because the storage belongs to someone
// else.
void free_value(obthis* s, OT_DATA_NODE* n)
{
    if (is_object_value(*n))
        return;
    if (ot_node_is_array(n)) {
        if (ot_node_ptr(n))
            ot_free_array(s, n);
    } else if ((n->flags & OT_PASS_MASK) != OT_PASS_BYREF && ot_type_loc(s, n) == 1) {
        ot_free_out_node(s, n);
    }
}

// A gap anywhere on the way from instance to class slot counts as not autoinstantiated.
bool autoinstantiated(OB_RTINST* instance)
{
    OB_RUNTIME_CLASS* cls = ob_get_rtinst_class_ref(instance);
    return cls && cls->entry && cls->entry->slot && (cls->entry->slot->flags & OB_SLOT_AUTOINSTANTIATE);
}

}  // namespace

// A proxy owns a count on its session object and on its remote reference, its two name strings,
// its cached field nodes and one place in a group's instance list. create sets these up through
// initialize; destroy tells the peer first, then gives them back through deinitialize and frees
// the block through destruct. Field counts and class names are answered from local data, while
// field access and routine calls each go through make_request and send.
struct OB_OBJECT_REMOTE final : OB_REMOTE_PROXY {
    OB_OBJECT_REMOTE() = default;
    ~OB_OBJECT_REMOTE() = default;

    // Takes over both name strings: a proxy that is made keeps them, and each failure return frees
    // them, so the caller must not free them after the call. Both must come from the QwHeap.
    static long create(OB_SESSION_OBJECT* object, OB_REMOTE_REFERENCE* reference, unsigned long handle, char* actual,
                       char* declared, long value, OB_RTINST** out);

    long __stdcall QueryInterface(const void* iid, void** out) override
    {
        if (!out)
            return OB_E_FAIL;
        *out = nullptr;
        if (iid && IsEqualGUID(*static_cast<const GUID*>(iid), IID_OB_SESSION_LISTENER)) {
            *out = static_cast<OB_RTINST*>(this);
            return 0;
        }
        return OB_E_NOINTERFACE_RESULT;
    }
    // Bit 0 of the flag decides whether the memory goes too. The block came from ob_rtinst_alloc,
    // so the destructor is called by hand and the block returned with ob_rtinst_free; plain delete
    // would not match. After deinitialize the cache is already empty and free_cache finds nothing
    // to do.
    long __stdcall destruct(long delete_flag) override
    {
        free_cache();
        reset_references();
        if (delete_flag & 1) {
            this->~OB_OBJECT_REMOTE();
            ob_rtinst_free(this);
        }
        return 0;
    }
    long __stdcall destroy(long release, long force) override;
    long __stdcall getClassRef(OB_RUNTIME_CLASS** out) override
    {
        *out = rclass;
        return rclass ? 0 : OB_E_FAIL;
    }
    long __stdcall getClassName(const char** out) override
    {
        *out = actual ? actual : "";
        return 0;
    }
    long __stdcall getParent(OB_RTINST** out) override
    {
        *out = nullptr;
        return 0;
    }
    // Answered from the class found in this session, without a request to the peer.
    long __stdcall getFieldCount(unsigned long* out) override
    {
        *out = rclass ? rclass->field_count : 0;
        return 0;
    }
    // Fields of the system ancestor come first, so its field count is the index of the first user
    // field: an ancestor with 5 fields gives 5. The lookup takes the group by address, and the
    // ancestor is then fetched from whatever group it leaves there.
    long __stdcall getFirstUserField(unsigned long* out) override
    {
        *out = 0;
        if (!rclass)
            return 0;
        OB_GROUP* g = rclass->group;
        const unsigned short system_class = ob_get_ancestor_system_class(session, &g, rclass->class_id);
        if (system_class != OB_NO_CLASS && g)
            if (OB_RUNTIME_CLASS* sys = ob_get_runtime_class(session, g, system_class))
                *out = sys->field_count;
        return 0;
    }
    long __stdcall getField(unsigned long index, OT_DATA_NODE* out) override;
    long __stdcall reserved11(unsigned long, OT_DATA_NODE*) override { return OB_E_FAIL; }
    // The field lives in another session, so there is no address to give; getFieldLValue offers
    // the cached copy instead.
    long __stdcall getFieldAddress(unsigned long, OT_DATA_NODE** out) override
    {
        if (out)
            *out = nullptr;
        return OB_E_FAIL;
    }
    long __stdcall reserved13(unsigned long, unsigned long) override { return OB_E_FAIL; }
    long __stdcall setField(unsigned long index, OT_DATA_NODE* value) override;
    long __stdcall reserved15(unsigned long, unsigned long) override { return OB_E_FAIL; }
    long __stdcall invokeDynamic(OB_RUNTIME_CLASS*, long, const char* name, unsigned long argc, OT_DATA_NODE* args,
                                 OT_DATA_NODE* out) override
    {
        return invoke(-1, name, argc, args, out, true);
    }
    // Only the low 16 bits select the routine: 0x00030012 gives 0x12. The masked number cannot be
    // negative, so invoke never mistakes it for a call by name.
    long __stdcall invokeStatic(OB_RUNTIME_CLASS*, unsigned long vtable_id, unsigned long argc, OT_DATA_NODE* args,
                                OT_DATA_NODE* out) override
    {
        return invoke(static_cast<long>(vtable_id & 0xFFFF), nullptr, argc, args, out, true);
    }
    // The words: routine name, arguments, argument count, event flag.
    long __stdcall invokeDynamicAsync(OB_RUNTIME_CLASS*, unsigned long a, unsigned long b, unsigned long c,
                                      unsigned long) override
    {
        // The words carry pointers, so they are cast back here. With no waiting there is no result
        // to fill, and invoke refuses by-reference arguments.
        return invoke(-1, reinterpret_cast<const char*>(a), c, reinterpret_cast<OT_DATA_NODE*>(b), nullptr, false);
    }
    // The words: vtable id, arguments, argument count.
    long __stdcall invokeStaticAsync(OB_RUNTIME_CLASS*, unsigned long a, unsigned long b, unsigned long c) override
    {
        return invoke(static_cast<long>(a & 0xFFFF), nullptr, c, reinterpret_cast<OT_DATA_NODE*>(b), nullptr, false);
    }
    /* 20: a remote instance */
    long __stdcall reserved20() override { return 1; }
    long __stdcall markUsed() override;
    long __stdcall clone(OB_RTINST** out) override;
    // Fetches the field anew, then hands out the proxy's own cached node. Writing to that node
    // changes only the local copy; setField is what sends a value. The node's address stays good
    // until free_cache, though a later getField of the same index replaces its contents.
    long __stdcall getFieldLValue(unsigned long index, OT_DATA_NODE** out) override
    {
        OT_DATA_NODE ignored;
        if (getField(index, &ignored) < 0 || index >= cache.size()) {
            *out = nullptr;
            return 0;
        }
        *out = cache[index];
        return 1;
    }

    // The pointer is handed out without an added reference.
    IUnknown* __stdcall getRemoteReference() override { return reference; }
    unsigned long __stdcall getRemoteHandle() override { return handle; }
    unsigned long __stdcall getRemoteHandle2() override { return handle; }
    long __stdcall getCreationValue() override { return creation_value; }
    long __stdcall changeClass(const char* class_name) override;
    long __stdcall getDeclaredClassName(const char** out) override
    {
        *out = declared;
        return 0;
    }

    // Not counted: it is taken from the session object, whose count the proxy holds.
    obthis* session = nullptr;
    OB_SESSION_OBJECT* object = nullptr;  // counted
    OB_REMOTE_REFERENCE* reference = nullptr; // counted
    // Names the object within the peer; ob_remote_session_proxy fills it from the instance id.
    unsigned long handle = 0;
    // Owned QwHeap string, as is the declared name. Either may be null: getClassName then answers
    // an empty string, while getDeclaredClassName passes the null on.
    char* actual = nullptr;
    char* declared = nullptr;
    long creation_value = 0;
    // The local class used for field counts and listing. changeClass can replace it without
    // touching the actual name.
    OB_RUNTIME_CLASS* rclass = nullptr;
    // Place in the instance list of the group of rclass; negative while not listed. It has meaning
    // only together with the class it was listed under.
    long list_index = -1;
    // Set while destroy runs. Its wait for the reply serves nested requests, which may reach
    // destroy again; the second call then returns 0 at once.
    bool dying = false;
    std::vector<OT_DATA_NODE*> cache;  // one node per field fetched, in the session's storage

private:
    void initialize(obthis* s, OB_SESSION_OBJECT* so, OB_REMOTE_REFERENCE* ref, unsigned long h, char* a, char* d,
                    long value, OB_RUNTIME_CLASS* cls);
    void deinitialize();
    void free_cache();
    OB_REMOTE_REQUEST* make_request(long kind, long wait);
    long send(OB_REMOTE_REQUEST* request);
    long invoke(long routine, const char* name, unsigned long argc, OT_DATA_NODE* args, OT_DATA_NODE* out, bool wait);
    bool arguments_pass(const OT_DATA_NODE* args, unsigned long argc, bool wait);
    void list_in(OB_RUNTIME_CLASS* cls);
    void list_out();
};

namespace {

// The class of a name in the session: its runtime class, or null.
OB_RUNTIME_CLASS* class_named(obthis* s, const char* name)
{
    if (!name || !*name)
        return nullptr;
    unsigned short group_id = OB_NO_GROUP;
    // The reference packs two ids: 0x00210003 means class 0x0021 in group 3.
    const unsigned long h = ob_global_reference(s, name, &group_id);
    unsigned short class_id = static_cast<unsigned short>(h >> 16);
    if (!h || !ot_type_is_class(class_id) || (class_id & OT_CLASS_SPACE_MASK) == OT_NO_CLASS ||
        (class_id & OT_CLASS_SPACE_MASK) == OT_CLASS_SYSTEM) {
        // A system class (the ORB object class of application-server references, the declared
        // class of a value) is declared by the session's system type group, not along the library
        // list: a group that names one refers to that group's.
        OB_GROUP* system = s->system_group;
        // Same packing, but only the class half is needed since the group is already known.
        const unsigned long sh = system ? ob_class_reference(s, system->id, name) : 0;
        const unsigned short system_id = static_cast<unsigned short>(sh >> 16);
        if (!sh || !ot_type_is_class(system_id) || (system_id & OT_CLASS_SPACE_MASK) == OT_NO_CLASS)
            return nullptr;
        return ob_get_runtime_class(s, system, system_id);
    }
    // The group table itself: the session's current group may be another one than its id says
    // while a built-in runs.
    OB_GROUP* group = ob_get_group(s, static_cast<unsigned short>(h & 0xFFFF));
    // The lookup may rewrite its arguments, so it works on copies; the fallback below still needs
    // the original group and class id.
    unsigned short resolved = class_id;
    OB_GROUP* defining = group;
    // An indirect slot names the group that defines the class; a class of the group itself stays.
    if (defining && ob_class_indirect(s, &defining, &resolved) == 1 && defining)
        return ob_get_runtime_class(s, defining, resolved);
    if (!group)
        return nullptr;
    return ob_get_runtime_class(s, group, class_id);
}

}  // namespace

long OB_OBJECT_REMOTE::create(OB_SESSION_OBJECT* so, OB_REMOTE_REFERENCE* ref, unsigned long h, char* a, char* d,
                              long value, OB_RTINST** out)
{
    if (out)
        *out = nullptr;
    // Without a session or a place for the result nothing can be built, but the strings were
    // handed over and are freed all the same.
    obthis* s = so ? so->session() : nullptr;
    if (!s || !out) {
        QwHeap_free(a);
        QwHeap_free(d);
        return OB_E_FAIL;
    }
    ObTraceScope scope(s, kTraceInstances, "OB_OBJECT_REMOTE::create");
    // The actual class may be unknown in this session; the declared class then stands in for it.
    OB_RUNTIME_CLASS* cls = class_named(s, a);
    if (!cls)
        cls = class_named(s, d);
    void* block = cls ? ob_rtinst_alloc(sizeof(OB_OBJECT_REMOTE)) : nullptr;
    if (!block) {
        QwHeap_free(a);
        QwHeap_free(d);
        return OB_E_FAIL;
    }
    auto* proxy = new (block) OB_OBJECT_REMOTE();
    OB_GROUP* const group = s->current_group;
    const unsigned short group_id = s->current_group_id;
    // initialize runs with the class's group as the current one. Group pointer and id are switched
    // and put back as a pair so that they keep agreeing.
    s->current_group = cls->group;
    s->current_group_id = cls->group ? cls->group->id : OB_NO_GROUP;
    proxy->initialize(s, so, ref, h, a, d, value, cls);
    s->current_group = group;
    s->current_group_id = group_id;
    *out = proxy;
    return 0;
}

void OB_OBJECT_REMOTE::initialize(obthis* s, OB_SESSION_OBJECT* so, OB_REMOTE_REFERENCE* ref, unsigned long h, char* a,
                                  char* d, long value, OB_RUNTIME_CLASS* cls)
{
    // The session must be set before list_in, which uses it to reach the group's instance list.
    session = s;
    object = so;
    object->AddRef();
    reference = ref;
    if (reference)
        reference->AddRef();
    handle = h;
    actual = a;
    declared = d;
    creation_value = value;
    list_in(cls);
    rt_trace(s, kTraceClasses,
             "In OB_OBJECT_REMOTE::initialize, Actual Class:     %s As Class:\t%s\n%I                       Obinst id: %#08lX\n",
             actual ? actual : "", declared ? declared : "", reinterpret_cast<unsigned long>(this));
}

void OB_OBJECT_REMOTE::list_in(OB_RUNTIME_CLASS* cls)
{
    // A class without a group leaves list_index at -1, and list_out then has nothing to remove.
    rclass = cls;
    if (rclass && rclass->group)
        list_index = ob_add_group_instance(session, rclass->group->id, this);
}

void OB_OBJECT_REMOTE::list_out()
{
    // Must run while rclass is still the class the index was obtained for. Resetting the index
    // makes a repeated call do nothing.
    if (list_index >= 0 && rclass && rclass->group)
        ob_remove_group_instance(session, rclass->group->id, static_cast<unsigned long>(list_index));
    list_index = -1;
}

void OB_OBJECT_REMOTE::free_cache()
{
    // Object values give up the instance reference registered for the node, other values are
    // freed, and then the node itself returns to the session's storage, where getField allocated
    // it.
    for (OT_DATA_NODE*& node : cache) {
        if (!node)
            continue;
        if (is_object_value(*node)) {
            if (ot_node_ptr(node))
                ob_clear_instance_ref_no_del(session, &node->data);
        } else {
            free_value(session, node);
        }
        qwstg_fee(session->storage, node);
        node = nullptr;
    }
    cache.clear();
}

// The order matters: the cache, the trace and the instance list all need the session, and the
// session pointer came from the session object, so that object is released only after them.
void OB_OBJECT_REMOTE::deinitialize()
{
    obthis* s = session;
    ObTraceScope scope(s, kTraceInstances, "OB_OBJECT_REMOTE::deinitialize");
    free_cache();
    if (reference)
        reference->Release();
    reference = nullptr;
    dropAllReferences();
    rt_trace(s, kTraceClasses, "In OB_OBJECT_REMOTE::deinitialize, Class:     %s\n%I                      Obinst id: %#08lX\n",
             rclass && rclass->class_name ? rclass->class_name : "", reinterpret_cast<unsigned long>(this));
    ob_clear_obinst_refs(s, this);
    list_out();
    if (object)
        object->Release();
    object = nullptr;
    QwHeap_free(actual);
    QwHeap_free(declared);
    actual = declared = nullptr;
}

long __stdcall OB_OBJECT_REMOTE::destroy(long release, long force)
{
    try {
        if (dying)
            return 0;
        dying = true;
        long result = OB_E_FAIL;
        // A proxy made by clone has no remote reference, so it sends nothing and the result stays
        // OB_E_FAIL. It then goes away only with release or force set.
        if (reference && session)
            if (OB_REMOTE_REQUEST* r = make_request(release ? OB_CALL_RELEASE : OB_CALL_DESTROY, 1)) {
                result = release ? r->write_release(this) : r->write_destroy(this);
                if (result >= 0)
                    result = send(r);
                r->Release();
            }
        // A release that cannot be sent has nobody left to tell: the proxy goes all the same, so
        // that no group's instance list keeps it.
        if (result < 0 && !force && !release) {
            // The peer did not confirm the destruction, so the proxy stays whole and the flag is
            // cleared to let a later destroy try again.
            dying = false;
            return result;
        }
        if (session)
            deinitialize();
        // This frees the object itself; after it only the local result may be used.
        destruct(1);
        return result;
    } catch (...) {
        return OB_E_FAIL;
    }
}

// ---- requests

OB_REMOTE_REQUEST* OB_OBJECT_REMOTE::make_request(long kind, long wait)
{
    // Builds a request on a new call message from the reference's call factory. The caller gets
    // one reference and must release it; null means that some step failed.
    OB_INPROC_CALL_FACTORY* factory = nullptr;
    if (!reference || reference->QueryInterface(IID_OB_INPROC_CALL_FACTORY, reinterpret_cast<void**>(&factory)) < 0 ||
        !factory)
        return nullptr;
    OB_CALL_MESSAGE* message = nullptr;
    const long made = factory->create_call(object, &message);
    factory->Release();
    if (made < 0 || !message)
        return nullptr;
    // A failed allocation gives null instead of throwing, so the message is still released below.
    auto* request = new (std::nothrow) OB_REMOTE_REQUEST(message, kind, wait);
    message->Release();
    if (request)
        request->AddRef();
    return request;
}

// Sends a request and, if it wants a reply, waits until one arrives. The result is the reply's
// status, or the first failure on the way. Callers read returned values from the request only
// after a result of 0 or more.
long OB_OBJECT_REMOTE::send(OB_REMOTE_REQUEST* request)
{
    obthis* s = session;
    long result;
    // When the reply asks for a retry, the same request goes out again with its own pending call
    // for that round.
    do {
        QWIID address = {};
        ob_queue_get_reply_address(s, &address);
        request->set_reply_address(&address);
        const bool wants = request->wants_reply();
        const long sequence = request->get_sequence_number();
        // Pushed before the request is handed over, so that even an immediate reply finds its
        // pending call.
        if (wants && ob_queue_push_pending_call(s, sequence) < 0)
            return OB_E_FAIL;
        result = reference->add_request(request);
        // A one-way call ends here; the result says only whether the request was accepted.
        if (!wants)
            return result;
        if (result < 0) {
            // The pending call is answered at once, so that the wait below only pops it.
            if (OB_REQUEST* reply = ob_reply_request_create(sequence)) {
                reply->AddRef();
                ob_add_request(s, reply);
                reply->Release();
            }
        }
        OB_REQUEST* reply = nullptr;
        const long waited = ob_wait_for_reply(s, &reply);
        // Only the arrival of this reply matters here; the answer itself is read from the
        // request's own message below.
        if (reply)
            reply->Release();
        // Checked only after the wait, which had to take the pending call off first. A failed send
        // is reported ahead of a failed wait.
        if (result < 0)
            return result;
        if (waited < 0)
            return waited;
        reference->reserved9();
        result = request->message()->read_reply(0, 0);
    } while (result == OB_E_CALL_RETRY);
    return result;
}

// Checks the arguments before a request is made. The first one that cannot pass raises its runtime
// error and ends the check.
bool OB_OBJECT_REMOTE::arguments_pass(const OT_DATA_NODE* args, unsigned long argc, bool wait)
{
    for (unsigned long i = 0; i < argc; ++i) {
        const OT_DATA_NODE& n = args[i];
        // Without a wait no reply is read, so a changed value could not come back to the caller's
        // variable.
        if (!wait && (n.flags & OT_PASS_MASK) == OT_PASS_BYREF) {
            rt_error(session, kErrAsyncReference);
            return false;
        }
        // Plain values and null objects need no class check.
        if (!is_object_value(n) || ot_node_is_null(&n) || !ot_node_ptr(&n))
            continue;
        auto* instance = static_cast<OB_RTINST*>(ot_node_ptr(&n));
        if (autoinstantiated(instance))
            continue;
        const unsigned short system_class = ob_get_obinst_system_class(session, instance);
        bool passable = false;
        for (unsigned short c : kPassableSystemClasses)
            passable = passable || system_class == c;
        if (!passable) {
            rt_error(session, kErrNotNonVisual);
            return false;
        }
    }
    return true;
}

// Common path of the four invoke entries. A negative routine number means the call goes by name,
// otherwise by number. The result is either left in the session's return value, with a copy in
// out, or not fetched at all when wait is false.
long OB_OBJECT_REMOTE::invoke(long routine, const char* name, unsigned long argc, OT_DATA_NODE* args,
                              OT_DATA_NODE* out, bool wait)
{
    try {
        obthis* s = session;
        // The caller finds a null value here if the call fails later on.
        if (out)
            *out = {0, OT_FLAGS_INLINE32 | OT_FLAG_NULL, OT_TYPE_ANY};
        // Without an array the arguments are the top of the value stack.
        std::vector<OT_DATA_NODE> nodes;
        // Counting down from argc keeps call order: with 3 arguments the third from the top is
        // taken first and becomes node 0.
        if (args)
            nodes.assign(args, args + argc);
        else if (argc && ot_stack_depth(s) >= argc)
            for (unsigned long i = argc; i > 0; --i)
                nodes.push_back(ot_stack_top(s, i)->node);
        // A stack holding fewer than argc values leaves the list empty, and the call ends here
        // without raising a runtime error.
        if (nodes.size() != argc)
            return OB_E_INVOKE_ARG_COUNT;
        if (!arguments_pass(nodes.data(), argc, wait))
            return OB_E_FAIL;
        OB_REMOTE_REQUEST* r = make_request(OB_CALL_INVOKE, wait ? 1 : 0);
        long result = OB_E_FAIL;
        if (r) {
            result = routine < 0 ? r->write_invoke_by_name(this, name, static_cast<long>(argc), nodes.data(), wait)
                                 : r->write_invoke(this, routine, static_cast<long>(argc), nodes.data(), wait);
            if (result >= 0) {
                // The proxy is the current instance from before the send until the return value is
                // stored. The matching unset below also runs when the send or the read has failed.
                if (wait)
                    ob_set_curr_rtinst_and_return(s, this);
                result = send(r);
                if (wait) {
                    OT_DATA_NODE value = {0, OT_FLAGS_NULL_APART, OT_TYPE_ANY};
                    if (result >= 0)
                        result = r->read_result(&value);
                    if (result >= 0)
                        ot_set_return_val(s, &value);
                    ob_unset_curr_rtinst_and_return(s);
                    // The node copied to out shares its storage with the session's returned slot;
                    // the borrowed flag marks that out does not own it.
                    if (out && result >= 0 && s->returned_slot) {
                        *out = s->returned_slot->node;
                        out->flags |= OT_FLAG_BORROWED;
                    }
                }
            }
            r->Release();
        }
        // An exception that is already pending says more than the general external call error, so
        // it is kept.
        if (result < 0 && !s->pending_exception)
            _rt_formatted_error(s, OB_ERR_EXTERNAL_CALL, name ? name : OB_CALL_DESCRIPTION);
        return result < 0 ? OB_E_FAIL : 0;
    } catch (...) {
        return OB_E_FAIL;
    }
}

// Asks the peer on each call; the cache does not save a request but gives the fetched value an
// owner. On failure before the value is read, the earlier cached value stays.
long __stdcall OB_OBJECT_REMOTE::getField(unsigned long index, OT_DATA_NODE* out)
{
    try {
        OB_REMOTE_REQUEST* r = make_request(OB_CALL_GET_PROPERTY, 1);
        // A missing request becomes a negative result, which also keeps the null pointer away from
        // send and read_value.
        long result = r ? r->write_getprop(this, static_cast<long>(index)) : OB_E_FAIL;
        OT_DATA_NODE value = {0, OT_FLAGS_NULL_APART, OT_TYPE_ANY};
        if (result >= 0)
            result = send(r);
        if (result >= 0)
            result = r->read_value(&value);
        if (r)
            r->Release();
        if (result < 0)
            return result;
        // Index 4 on an empty cache makes 5 slots, the first four null until they are fetched.
        if (cache.size() <= index)
            cache.resize(index + 1, nullptr);
        OT_DATA_NODE*& node = cache[index];
        // A node that exists is reused, so its old value or instance reference must go before the
        // new value overwrites it.
        if (!node) {
            node = static_cast<OT_DATA_NODE*>(qwstg_alc(session->storage, sizeof(OT_DATA_NODE), nullptr));
            if (!node)
                return OB_E_FAIL;
        } else if (is_object_value(*node)) {
            if (ot_node_ptr(node))
                ob_clear_instance_ref_no_del(session, &node->data);
        } else {
            free_value(session, node);
        }
        *node = value;
        // The reference is registered under the address of the node's data, and the same address
        // is used to clear it. Nodes are therefore allocated one by one: growing the vector moves
        // only pointers, never a registered address.
        if (is_object_value(*node) && ot_node_ptr(node))
            ob_insert_inst_ref_dbg(session, static_cast<OB_RTINST*>(ot_node_ptr(node)), &node->data, kCacheSource,
                                   kCacheLine);
        // A shallow copy: it shares storage with the cached node and holds until that field is
        // fetched again or the cache is freed.
        if (out)
            *out = *node;
        return 0;
    } catch (...) {
        return OB_E_FAIL;
    }
}

// Uses up the value it is given: once the exchange is over, free_value is applied to it whether
// the peer accepted it or not. The cached node is not updated; the next getField brings the new
// value.
long __stdcall OB_OBJECT_REMOTE::setField(unsigned long index, OT_DATA_NODE* value)
{
    try {
        if (!value)
            return OB_E_FAIL;
        OB_REMOTE_REQUEST* r = make_request(OB_CALL_SET_PROPERTY, 1);
        long result = r ? r->write_setprop(this, static_cast<long>(index), value) : OB_E_FAIL;
        if (result >= 0)
            result = send(r);
        if (result >= 0) {
            // The value in the reply is not used; reading it yields the final status.
            OT_DATA_NODE ignored;
            result = r->read_value(&ignored);
        }
        if (r)
            r->Release();
        free_value(session, value);
        return result;
    } catch (...) {
        return OB_E_FAIL;
    }
}

long __stdcall OB_OBJECT_REMOTE::markUsed()
{
    const char* name = rclass && rclass->class_name ? rclass->class_name : "";
    if (used) {
        rt_trace(session, kTraceMarks, "Already used object is: %#08lX of class %s\n",
                 reinterpret_cast<unsigned long>(this), name);
        return 0;
    }
    rt_trace(session, kTraceMarks, "New used object is: %#08lX of class %s\n", reinterpret_cast<unsigned long>(this),
             name);
    // Set before the cached values are marked, so objects that refer to each other in a circle end
    // at the check above.
    used = 1;
    if (rclass && rclass->group)
        ob_mark_group_used(session, rclass->group);
    for (OT_DATA_NODE* node : cache)
        if (node)
            ob_mark_value_references(session, node);
    return 0;
}

// The copy gets the session, the class and a list place of its own, but no remote reference,
// handle, names or cached fields, so its field reads and calls fail. The return is 0 even without
// memory; callers must look at the pointer.
long __stdcall OB_OBJECT_REMOTE::clone(OB_RTINST** out)
{
    void* block = ob_rtinst_alloc(sizeof(OB_OBJECT_REMOTE));
    *out = nullptr;
    if (!block)
        return 0;
    auto* copy = new (block) OB_OBJECT_REMOTE();
    copy->session = session;
    copy->used = used;
    copy->underlying = underlying;
    copy->list_in(rclass);
    *out = copy;
    return 0;
}

// Changes only the local class; nothing is sent. An unknown name leaves the proxy as it was.
long __stdcall OB_OBJECT_REMOTE::changeClass(const char* class_name)
{
    OB_RUNTIME_CLASS* cls = class_named(session, class_name);
    if (!cls)
        return OB_E_FAIL;
    if (cls != rclass) {
        // The old entry must go first, because list_out finds its group through rclass, which
        // list_in replaces.
        list_out();
        list_in(cls);
    }
    return 0;
}

OB_RTINST* ob_remote_session_proxy(OB_SESSION_OBJECT* caller, OB_SESSION_LINK* link, long instance_id,
                                         const char* class_name)
{
    try {
        OB_RTINST* proxy = nullptr;
        // The proxy takes over its name string, so the caller's text is copied first.
        char* actual = heap_copy(class_name);
        if (!actual)
            return nullptr;
        // The status is not needed: create clears the pointer first, so a failure leaves null to
        // return.
        OB_OBJECT_REMOTE::create(caller, link, static_cast<unsigned long>(instance_id), actual, nullptr, 1, &proxy);
        return proxy;
    } catch (...) {
        return nullptr;
    }
}

// Ownership of both strings passes on as in create, and an exception becomes a plain failure code.
long dqw_proxy_create(OB_SESSION_OBJECT* session, OB_REMOTE_REFERENCE* reference, unsigned long handle, char* actual,
                      char* declared, long value, OB_RTINST** out)
{
    try {
        return OB_OBJECT_REMOTE::create(session, reference, handle, actual, declared, value, out);
    } catch (...) {
        return OB_E_FAIL;
    }
}
