// The component marshaller object: its reference count and trace lines, the setters and getters
// through which the connection driver and the component host set up and read a call, its lists
// of pending references and nested values, the reply event, and its factory and reply callback.
#include "remote/component_marshaller.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <new>

#include "objects/instances/local/local.h"

// {EE7EF630-BF49-11D1-97B1-00805F8A4832}
const GUID IID_ZOR_REPLY_CALLBACK = {0xEE7EF630, 0xBF49, 0x11D1, {0x97, 0xB1, 0x00, 0x80, 0x5F, 0x8A, 0x48, 0x32}};
// {17A3A033-571A-11D2-BF6E-00C04F7947C5}
const GUID IID_ZOR_ASYNC_REPLY = {0x17A3A033, 0x571A, 0x11D2, {0xBF, 0x6E, 0x00, 0xC0, 0x4F, 0x79, 0x47, 0xC5}};
// {A5ECA4F0-0AC5-11D2-9270-080009AC019B}
const GUID IID_ZOR_CONNECTION = {0xA5ECA4F0, 0x0AC5, 0x11D2, {0x92, 0x70, 0x08, 0x00, 0x09, 0xAC, 0x01, 0x9B}};

namespace {

const char kName[] = "ZOR_MARSHALING";
const char kSource[] = "obzorm";
const long kTargetReferenceLine = 5011;

// Null input and a failed allocation both give null, so callers must accept a missing copy. The
// result belongs to the caller and goes back through QwHeap_free.
char* heap_copy(const char* text)
{
    if (!text)
        return nullptr;
    const size_t n = strlen(text) + 1;
    char* copy = static_cast<char*>(QwHeap_malloc(n));
    if (copy)
        memcpy(copy, text, n);
    return copy;
}

}  // namespace

// ---- construction

ZOR_MARSHALING::ZOR_MARSHALING(ZOR_COMPONENT_CONTEXT* c, ZOR_SESSION_HOLDER* h) : context(c), holder(h)
{
    // The callback starts with a count of one, which is the marshaller's own reference and is
    // given up in the destructor. A failed allocation leaves null, which QueryInterface and the
    // destructor both test for.
    callback = new (std::nothrow) ZOR_REPLY_CALLBACK(this);
    if (context) {
        context->AddRef();
        // GetTrace hands over one reference, released in the destructor. The serving constructor
        // makes its own trace object instead, so both sides own exactly one.
        context->GetTrace(&trace);
    }
    // Without a holder s stays null. The cleanup code tests s before it calls into the interpreter
    // or the object manager.
    if (holder)
        s = holder->CurrentSession();
    GetOrbTable(&orb, 0);
}

ZOR_MARSHALING::ZOR_MARSHALING(ZOR_COMPONENT_CONTEXT* c, ZOR_SESSION_HOLDER* h, ZOR_INSTANCE_PROVIDER* p,
                               ZorStream* host_stream_in)
    : context(c), holder(h)
{
    callback = new (std::nothrow) ZOR_REPLY_CALLBACK(this);
    if (context)
        context->AddRef();
    trace = new (std::nothrow) SMI_TRACE();
    if (holder)
        s = holder->CurrentSession();
    provider = p;
    if (provider)
        provider->AddRef();
    // The stream stays the host's: serving_side makes the destructor skip the finish call.
    // host_stream has another job, as together with request_read it opens the serving side's
    // getters.
    stream = host_stream_in;
    host_stream = true;
    serving_side = true;
    GetOrbTable(&orb, 1);
}

ZOR_MARSHALING::~ZOR_MARSHALING()
{
    QwHeap_free(operation_text);
    QwHeap_free(return_class_name);
    QwHeap_free(operation);
    FreeNested();
    if (callback)
        callback->Release();
    if (trace)
        trace->Release();
    // On the calling side the marshaller owns the stream, whether WriteRequest opened it or
    // ReplyArrived took it over, so it is finished here.
    if (!serving_side && stream && stream->ops && stream->ops->finish)
        stream->ops->finish(stream);
    FreePending();
    // The object manager knows the address of the target field and clears it when the instance
    // goes away. The registration has to end before this memory does.
    if (target && s)
        ob_clear_instance_ref_no_del(s, &target);
    if (provider)
        provider->Release();
    // Both null and INVALID_HANDLE_VALUE mean that there is no event.
    if (reply_event != INVALID_HANDLE_VALUE && reply_event)
        CloseHandle(reply_event);
    QwHeap_free(by_reference_positions);
    QwHeap_free(null_indicators);
    if (raised_error && s)
        rt_free_error_struct(s, raised_error);
    if (context)
        context->Release();
}

// ---- COM-style base

long ZOR_MARSHALING::QueryInterface(const GUID& iid, void** out)
{
    // Only the reply callback is given out. It is a separate object with its own count, so the
    // reference taken here does not keep the marshaller alive.
    if (IsEqualGUID(iid, IID_ZOR_REPLY_CALLBACK) && callback) {
        callback->AddRef();
        *out = callback;
        return 0;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

unsigned long ZOR_MARSHALING::AddRef()
{
    const long count = InterlockedIncrement(&refs_);
    if (trace)
        trace->RefCountLine(true, kName, this, count);
    return static_cast<unsigned long>(count);
}

// The result is 0 whatever the count, so callers cannot learn from it whether references remain.
// The trace line has to come before the delete, because the destructor releases the trace object.
unsigned long ZOR_MARSHALING::Release()
{
    const long count = InterlockedDecrement(&refs_);
    if (trace)
        trace->RefCountLine(false, kName, this, count);
    if (count == 0)
        delete this;
    return 0;
}

// ---- setting up a call

void ZOR_MARSHALING::SetTag(long value) { tag = value; }
long ZOR_MARSHALING::GetTag() { return tag; }

long ZOR_MARSHALING::SetRequestKind(long value)
{
    kind = value;
    return 0;
}

// The old registration is cleared before the field is overwritten, since it is tied to the address
// of target and not to the instance. Passing null just drops the current target.
long ZOR_MARSHALING::SetTarget(OB_RTINST* instance)
{
    if (target && s)
        ob_clear_instance_ref_no_del(s, &target);
    target = instance;
    // An uncounted reference: the field is cleared when the instance goes away.
    if (instance && s)
        ob_insert_inst_ref_dbg(s, instance, &target, kSource, kTargetReferenceLine);
    return 0;
}

// A routine index and an operation name exclude each other: this setter drops the name, and
// SetOperationName sets the index to 0xFFFF, which WriteRequest refuses for an invoke.
long ZOR_MARSHALING::SetRoutine(unsigned short index, long wait_flag)
{
    QwHeap_free(operation);
    operation = nullptr;
    routine = index;
    wait = wait_flag;
    return 0;
}

long ZOR_MARSHALING::SetOperationName(const char* name, long wait_flag)
{
    QwHeap_free(operation);
    operation = heap_copy(name);
    routine = 0xFFFF;
    wait = wait_flag;
    return 0;
}

long ZOR_MARSHALING::SetPropertyIndex(unsigned short index)
{
    property = index;
    return 0;
}

// The nodes are kept by pointer, not copied, so they must stay in place while the call is written
// or read. Lists left from an earlier set of arguments are dropped first.
long ZOR_MARSHALING::SetArguments(unsigned short count, OT_DATA_NODE* nodes)
{
    argument_count = count;
    arguments = nodes;
    FreeNested();
    QwHeap_free(null_indicators);
    QwHeap_free(by_reference_positions);
    by_reference_positions = nullptr;
    // Slot 0 belongs to the return value and slot i + 1 to argument i, which is why there is one
    // slot even for a call without arguments.
    null_indicators = static_cast<unsigned long*>(QwHeap_calloc(count + 1u, sizeof(unsigned long)));
    if (count) {
        // Holds the 1-based positions of the by-reference arguments, packed to the front. With
        // four arguments of which the second and fourth are by reference it becomes 2, 4, 0, 0; a
        // zero means no position. Entry k belongs to pending record k.
        by_reference_positions = static_cast<unsigned long*>(QwHeap_calloc(count, sizeof(unsigned long)));
        unsigned long k = 0;
        for (unsigned short i = 0; by_reference_positions && nodes && i < count; ++i)
            if (ot_node_is_byref(&nodes[i]))
                by_reference_positions[k++] = i + 1u;
    }
    return 0;
}

// ---- the serving side's getters: only once the host's stream carried a request

long ZOR_MARSHALING::ReleaseProvider()
{
    // Lets the host give up the provider before the marshaller dies. The field is set to null so
    // that the destructor does not release it a second time.
    if (provider)
        provider->Release();
    provider = nullptr;
    return 0;
}

long ZOR_MARSHALING::GetProvider(ZOR_INSTANCE_PROVIDER** out)
{
    // Before ReadRequest has run the output is left untouched and the result is still 0, so
    // callers must initialise it. The same holds for the other getters with this test. The
    // provider comes with a reference for the caller.
    if (host_stream && request_read) {
        if (provider)
            provider->AddRef();
        *out = provider;
    }
    return 0;
}

long ZOR_MARSHALING::GetRoutine(unsigned short* index, long* wait_out)
{
    if (host_stream && request_read) {
        *index = routine;
        *wait_out = wait;
    }
    return 0;
}

long ZOR_MARSHALING::GetOperationName(const char** name, long* wait_out)
{
    // The name is lent, not copied. It lasts until the next SetRoutine, SetOperationName or invoke
    // read by ReadRequest, or until the marshaller is destroyed.
    if (host_stream && request_read) {
        *name = operation;
        *wait_out = wait;
    }
    return 0;
}

long ZOR_MARSHALING::GetPropertyIndex(unsigned short* index)
{
    if (host_stream && request_read)
        *index = property;
    return 0;
}

// Not gated like its neighbours: it gives null until ReadRequest has stored the text of an invoke.
long ZOR_MARSHALING::GetOperationText(const char** text)
{
    *text = operation_text;
    return 0;
}

long ZOR_MARSHALING::GetArgumentCount(unsigned short* count)
{
    if (host_stream && request_read)
        *count = argument_count;
    return 0;
}

long ZOR_MARSHALING::TakeArguments(OT_DATA_NODE** nodes)
{
    if (host_stream && request_read) {
        *nodes = arguments;
        // Forgetting the pointer hands the nodes over to the caller, so a second call yields null.
        // The destructor does not free argument nodes either.
        arguments = nullptr;
    }
    return 0;
}

long ZOR_MARSHALING::GetReturnValue(OT_DATA_NODE* out)
{
    // The node is copied as it stands, so the caller's copy and return_value share whatever data
    // points to. Without a received reply the output is left alone.
    if (reply_received) {
        *out = return_value;
        if (return_holds_definition) {
            // Nothing was read into the declared shape: no array.
            out->data = 0;
            out->flags |= OT_FLAG_NULL;
        }
    }
    return 0;
}

long ZOR_MARSHALING::GetStream(ZorStream** out)
{
    *out = stream;
    // The output is written even on failure, when it is null. The stream is lent and stays under
    // the marshaller's or the host's control.
    return stream ? 0 : E_FAIL;
}

long ZOR_MARSHALING::Nothing() { return 0; }

// ---- abandoning a call and the reply event

long ZOR_MARSHALING::DropReferences(void*)
{
    for (unsigned long i = 0; i < pending_count; ++i) {
        ZOR_PENDING_REFERENCE* p = pending[i];
        if (!p)
            continue;
        if (s) {
            ot_free_val_ptr(s, &p->value);
            if (p->pack)
                ot_free_refpak(s, p->pack);
        }
        // The records stay in the list with an empty value and no package, so that a later
        // FreePending finds nothing to free twice.
        p->value = {0, OT_FLAGS_NULL_APART, OT_TYPE_VOID};
        p->pack = nullptr;
    }
    // A host blocked in WaitForReply must be woken on this path too, as no reply will be written
    // to do it.
    Signal();
    return 0;
}

void ZOR_MARSHALING::Signal()
{
    // Only a caller that waits for a return value blocks on the event.
    if (wait && has_return_value && reply_event != INVALID_HANDLE_VALUE && reply_event)
        SetEvent(reply_event);
}

// Blocks without a time limit until WriteReply or DropReferences signals. The wait test is the
// same as in Signal, so a call that nobody signals is not waited for. The event is closed in every
// case, and a second call returns 0 at once.
long ZOR_MARSHALING::WaitForReply()
{
    long rc = 0;
    if (wait && has_return_value && reply_event != INVALID_HANDLE_VALUE && reply_event) {
        if (WaitForSingleObject(reply_event, INFINITE) != WAIT_OBJECT_0)
            rc = E_FAIL;
        else
            ResetEvent(reply_event);
    }
    if (reply_event != INVALID_HANDLE_VALUE && reply_event)
        CloseHandle(reply_event);
    reply_event = INVALID_HANDLE_VALUE;
    return rc;
}

// ---- lists

long ZOR_MARSHALING::AddPending(const OT_DATA_NODE* value)
{
    // The list grows in steps of pending_step: with 15, the first record allocates 15 slots and
    // the sixteenth makes it 30. The old list is freed only after the new one exists, so a failed
    // allocation leaves it intact.
    if (pending_count == pending_capacity) {
        const unsigned long capacity = pending_capacity + pending_step;
        auto** grown = static_cast<ZOR_PENDING_REFERENCE**>(QwHeap_calloc(capacity, sizeof(void*)));
        if (!grown)
            return E_OUTOFMEMORY;
        if (pending)
            memcpy(grown, pending, pending_count * sizeof(void*));
        QwHeap_free(pending);
        pending = grown;
        pending_capacity = capacity;
    }
    // The zeroed record starts without a package or class name, which the cleanup code relies on
    // when it tests or frees them.
    auto* record = static_cast<ZOR_PENDING_REFERENCE*>(QwHeap_calloc(1, sizeof(ZOR_PENDING_REFERENCE)));
    if (!record)
        return E_OUTOFMEMORY;
    record->value = *value;
    pending[pending_count++] = record;
    return 0;
}

void ZOR_MARSHALING::FreePending()
{
    for (unsigned long i = 0; i < pending_count; ++i) {
        ZOR_PENDING_REFERENCE* p = pending[i];
        if (!p)
            continue;
        // On the calling side the value is only a copy of the argument's reference node, and what
        // it refers to belongs to the caller. Only the serving side owns the values and packages
        // built while reading.
        if (serving_side && s) {
            ot_free_val_ptr(s, &p->value);
            if (p->pack)
                ot_free_refpak(s, p->pack);
        }
        QwHeap_free(p->class_name);
        QwHeap_free(p);
    }
    QwHeap_free(pending);
    pending = nullptr;
    pending_count = pending_capacity = 0;
}

void ZOR_MARSHALING::AddNestedNull(bool null)
{
    // The result goes to a local first, because a failed reallocation leaves the old block valid
    // and still owned by nested_nulls.
    auto* grown = static_cast<unsigned long*>(QwHeap_realloc(nested_nulls, (nested_null_count + 1) * sizeof(unsigned long)));
    if (!grown)
        return;
    nested_nulls = grown;
    nested_nulls[nested_null_count++] = null ? 1 : 0;
}

// Only the address is recorded. The node must not move or go away before read_indicators has set
// its null flag.
void ZOR_MARSHALING::AddNestedNode(OT_DATA_NODE* node)
{
    auto** grown = static_cast<OT_DATA_NODE**>(QwHeap_realloc(nested_nodes, (nested_node_count + 1) * sizeof(void*)));
    if (!grown)
        return;
    nested_nodes = grown;
    nested_nodes[nested_node_count++] = node;
}

// Frees the two lists but not the nodes they point to. The counts go back to zero, so the lists
// can be filled again for the next set of arguments.
void ZOR_MARSHALING::FreeNested()
{
    QwHeap_free(nested_nulls);
    nested_nulls = nullptr;
    nested_null_count = 0;
    QwHeap_free(nested_nodes);
    nested_nodes = nullptr;
    nested_node_count = 0;
}

// ---- tracing under "DumpArgs"

bool ZOR_MARSHALING::Tracing() { return trace && trace->IsEnabled(SMI_TRACE_DUMP_ARGS); }

void ZOR_MARSHALING::Trace(const char* format, ...)
{
    if (!Tracing())
        return;
    // Longer lines are cut to 511 characters. The finished text goes through "%s", so a percent
    // sign in an argument is not taken as a format again.
    char line[512];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    trace->Printf(SMI_TRACE_DUMP_ARGS, "%s", line);
}

void ZOR_MARSHALING::Indent()
{
    if (trace)
        trace->Indent(SMI_TRACE_DUMP_ARGS);
}

void ZOR_MARSHALING::Outdent()
{
    if (trace)
        trace->Outdent(SMI_TRACE_DUMP_ARGS);
}

// ---- the factory and the reply callback

ZOR_MARSHALING_FACTORY::ZOR_MARSHALING_FACTORY(ZOR_COMPONENT_CONTEXT* c, ZOR_SESSION_HOLDER* h)
    : context_(c), holder_(h)
{
    // The context is counted but the holder is not, so the holder must outlive the factory. The
    // factory's own count starts at 0, and its creator must take the first reference.
    if (context_)
        context_->AddRef();
}

ZOR_MARSHALING_FACTORY::~ZOR_MARSHALING_FACTORY()
{
    if (context_)
        context_->Release();
}

long ZOR_MARSHALING_FACTORY::QueryInterface(const GUID&, void** out)
{
    *out = nullptr;
    return E_NOINTERFACE;
}

unsigned long ZOR_MARSHALING_FACTORY::AddRef() { return static_cast<unsigned long>(InterlockedIncrement(&refs_)); }

unsigned long ZOR_MARSHALING_FACTORY::Release()
{
    const long count = InterlockedDecrement(&refs_);
    if (count == 0)
        delete this;
    return static_cast<unsigned long>(count);
}

// A new marshaller has a count of 0. The AddRef here gives the caller its single reference, and
// the matching Release destroys the object.
long ZOR_MARSHALING_FACTORY::CreateMarshaler(void*, ZOR_MARSHALING** out)
{
    *out = new (std::nothrow) ZOR_MARSHALING(context_, holder_);
    if (!*out)
        return E_OUTOFMEMORY;
    (*out)->AddRef();
    return 0;
}

long ZOR_REPLY_CALLBACK::QueryInterface(const GUID&, void** out)
{
    *out = nullptr;
    return E_NOINTERFACE;
}

unsigned long ZOR_REPLY_CALLBACK::AddRef() { return static_cast<unsigned long>(InterlockedIncrement(&refs_)); }

unsigned long ZOR_REPLY_CALLBACK::Release()
{
    const long count = InterlockedDecrement(&refs_);
    if (count == 0)
        delete this;
    return static_cast<unsigned long>(count);
}

// The owner is not counted, so this call and the two below need a marshaller that still exists.
long ZOR_REPLY_CALLBACK::GetStream(ZorStream** out) { return owner_->GetStream(out); }

long ZOR_REPLY_CALLBACK::ReplyArrived(long status, ZorStream* stream) { return owner_->ReplyArrived(status, stream); }

long ZOR_REPLY_CALLBACK::GetOwner(ZOR_MARSHALING** out)
{
    owner_->AddRef();
    *out = owner_;
    return 0;
}

// ---- the asynchronous reply

HRESULT __stdcall ZOR_ASYNC_REPLY::QueryInterface(REFIID iid, void** out)
{
    // CompleteCall uses this id to tell a reply carrier from other requests, then casts the
    // pointer straight back to ZOR_ASYNC_REPLY. The pointer stored must therefore be exactly this
    // class.
    if (IsEqualGUID(iid, IID_ZOR_ASYNC_REPLY)) {
        AddRef();
        *out = this;
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG __stdcall ZOR_ASYNC_REPLY::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&own_refs_)); }

ULONG __stdcall ZOR_ASYNC_REPLY::Release()
{
    const LONG count = InterlockedDecrement(&own_refs_);
    if (count == 0)
        delete this;
    return static_cast<ULONG>(count);
}

// A carrier holds data for CompleteCall and has no work to run, so execute and abort fail while
// cancel has nothing to undo.
long __stdcall ZOR_ASYNC_REPLY::execute(obthis*) { return E_FAIL; }
long __stdcall ZOR_ASYNC_REPLY::abort(obthis*) { return E_FAIL; }
long __stdcall ZOR_ASYNC_REPLY::cancel(obthis*) { return 0; }
long __stdcall ZOR_ASYNC_REPLY::is_synchronous() { return 1; }
long __stdcall ZOR_ASYNC_REPLY::is_local() { return 0; }
long __stdcall ZOR_ASYNC_REPLY::is_reply() { return 1; }
void __stdcall ZOR_ASYNC_REPLY::notify_hook(obthis*) {}

// The stream is lent. The carrier never finishes it; the marshaller that takes it in ReplyArrived
// does.
long ZOR_ASYNC_REPLY::GetStream(ZorStream** out)
{
    *out = stream_;
    return 0;
}

long ZOR_ASYNC_REPLY::Complete() { return 0; }
