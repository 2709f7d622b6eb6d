// The component marshaller object as the connection driver and the component host drive it: its
// reference count, the getters that answer only once the host's stream carried a request, the
// arguments handed out once, and the reply event that only a waiting call with a return value
// uses.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>

#include "remote/component_marshaller.h"
#include "standins/orb/orb_standin.h"

namespace {

// Builds a marshaller as the component host does, on a stream that the host owns. It comes back
// with a count of 0, so callers add a reference first.
struct Server {
    ZOR_MARSHALING* make(ZorStream* stream) { return new ZOR_MARSHALING(nullptr, nullptr, nullptr, stream); }
};

TEST(ComponentMarshaller, CountsItsReferencesAndLendsItsReplyCallback)
{
    auto* m = new ZOR_MARSHALING(nullptr, nullptr);
    EXPECT_EQ(m->AddRef(), 1u);
    void* callback = nullptr;
    ASSERT_EQ(m->QueryInterface(IID_ZOR_REPLY_CALLBACK, &callback), 0);
    ZOR_MARSHALING* owner = nullptr;
    static_cast<ZOR_REPLY_CALLBACK*>(callback)->GetOwner(&owner);
    EXPECT_EQ(owner, m);
    // GetOwner hands out a counted reference. It and the callback's must both be given back, or
    // the last Release of the test would not return 0.
    owner->Release();
    static_cast<ZOR_REPLY_CALLBACK*>(callback)->Release();
    // A dummy value that is not null shows that a refused interface clears the out pointer.
    void* other = reinterpret_cast<void*>(1);
    EXPECT_EQ(m->QueryInterface(IID_ZOR_ASYNC_REPLY, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    ZorStream* stream = reinterpret_cast<ZorStream*>(1);
    EXPECT_EQ(m->GetStream(&stream), E_FAIL);  // no stream yet
    // A kind that does not exist is refused with an error code before a stream is needed; there is
    // none here.
    m->kind = 9;
    EXPECT_EQ(m->WriteRequest(), static_cast<long>(0x80042001));
    EXPECT_EQ(m->Release(), 0u);
}

TEST(ComponentMarshaller, TheServingSidesGettersAnswerOnceARequestWasRead)
{
    ZorStream* stream = ZorTest_NewLoopbackStream(1);
    ZOR_MARSHALING* m = Server().make(stream);
    m->AddRef();
    OT_DATA_NODE args[2] = {};
    m->SetArguments(2, args);
    m->SetRoutine(7, 0);
    unsigned short count = 0;
    unsigned short routine = 0;
    // Starts at 5 so that the 0 seen after ReadRequest must come from SetRoutine's second
    // argument.
    long wait = 5;
    OT_DATA_NODE* taken = nullptr;
    m->GetArgumentCount(&count);
    m->GetRoutine(&routine, &wait);
    m->TakeArguments(&taken);
    // The values were set above, yet the getters still report nothing, because no request has been
    // read from the stream.
    EXPECT_EQ(count, 0);
    EXPECT_EQ(routine, 0);
    EXPECT_EQ(taken, nullptr);

    ASSERT_EQ(m->ReadRequest(ZOR_REQUEST_DESTROY, nullptr, "x", nullptr), 0);
    m->GetArgumentCount(&count);
    m->GetRoutine(&routine, &wait);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(routine, 7);
    EXPECT_EQ(wait, 0);
    m->TakeArguments(&taken);
    EXPECT_EQ(taken, args);
    m->TakeArguments(&taken);  // handed out once
    EXPECT_EQ(taken, nullptr);
    EXPECT_EQ(m->ReadRequest(42, nullptr, "x", nullptr), E_FAIL);

    // The return value is the caller's only once the reply came.
    OT_DATA_NODE mine = {5, OT_FLAGS_INLINE32, OT_TYPE_LONG};
    // No reply was received, so the node must keep its own 5.
    m->GetReturnValue(&mine);
    EXPECT_EQ(mine.data, 5u);
    m->Release();
    stream->ops->finish(stream);  // the host's stream stays the host's
}

TEST(ComponentMarshaller, OnlyAWaitingCallWithAReturnValueUsesTheReplyEvent)
{
    // The event is signalled when the caller waits and a return value is expected; each of the
    // other two rows takes away one of these conditions.
    struct Case {
        long wait;
        bool has_return_value;
        bool signalled;
    };
    for (const Case c : {Case{1, true, true}, Case{0, true, false}, Case{1, false, false}}) {
        ZorStream* stream = ZorTest_NewLoopbackStream(1);
        ZOR_MARSHALING* m = Server().make(stream);
        m->AddRef();
        // A manual-reset event, not signalled at first. Looking at it does not use up the signal,
        // so the timeout checked at the end proves that WaitForReply itself reset it.
        HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        HANDLE mine = nullptr;
        // WaitForReply closes the marshaller's handle. This second handle to the same event lets
        // the test look at its state afterwards.
        DuplicateHandle(GetCurrentProcess(), event, GetCurrentProcess(), &mine, 0, FALSE, DUPLICATE_SAME_ACCESS);
        m->reply_event = event;
        m->wait = c.wait;
        m->has_return_value = c.has_return_value;
        m->DropReferences(nullptr);
        EXPECT_EQ(WaitForSingleObject(mine, 0) == WAIT_OBJECT_0, c.signalled) << c.wait << c.has_return_value;
        // With no signal set it must return at once; waiting for one here would block the test.
        EXPECT_EQ(m->WaitForReply(), 0);  // a signalled event is reset, every event closed
        EXPECT_EQ(m->reply_event, INVALID_HANDLE_VALUE);
        EXPECT_EQ(WaitForSingleObject(mine, 0), static_cast<DWORD>(WAIT_TIMEOUT));
        CloseHandle(mine);
        m->Release();
        stream->ops->finish(stream);
    }
}

// A context whose trace object writes RefCount and DumpArgs lines to a log file.
class TracingContext final : public ZOR_COMPONENT_CONTEXT {
public:
    explicit TracingContext(const std::string& options)
    {
        // The trace object already exists, since member initialisers run before the constructor's
        // body. This reference is the context's own and the destructor gives it back.
        trace->AddRef();
        trace->SetOptions(options.c_str());
    }
    ~TracingContext() { trace->Release(); }
    long QueryInterface(const GUID&, void** out) override { return *out = nullptr, E_NOINTERFACE; }
    unsigned long AddRef() override { return 2; }
    unsigned long Release() override { return 1; }
    long GetTrace(SMI_TRACE** out) override
    {
        // The caller receives a counted reference and has to release it, so the trace can outlast
        // a single use.
        trace->AddRef();
        return *out = trace, 0;
    }
    long GetPackageName(const char** out) override { return *out = "pkg", 0; }
    OB_REMOTE_REFERENCE* GetRemoteReference() override { return nullptr; }
    SMI_TRACE* trace = new SMI_TRACE;
};

TEST(ComponentMarshaller, TracesItsReferenceCountAndTheValuesItWrites)
{
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    const std::string path = std::string(dir) + "qw_zor_marshaling.log";
    // Lines left from an earlier run could satisfy the searches below, so the log starts out
    // absent.
    DeleteFileA(path.c_str());
    {
        // The block ends the marshaller and then the context before the log is read, so their
        // trace references have been given back by then.
        TracingContext context("RefCount=1,DumpArgs=1,Log='" + path + "'");
        auto* m = new ZOR_MARSHALING(&context, nullptr);
        EXPECT_EQ(m->AddRef(), 1u);
        m->stream = ZorTest_NewLoopbackStream(1);
        OT_DATA_NODE seven = {7, OT_FLAGS_INLINE32, OT_TYPE_LONG};
        OT_DATA_NODE null = {0, OT_FLAGS_NULL_APART, OT_TYPE_STRING};
        m->WriteValue(&seven, nullptr, 0);
        m->WriteValue(&null, nullptr, 0);
        m->Release();
    }
    // Binary mode keeps the \r\n line ends as written; in text mode they would be read as \n and
    // the searches would fail.
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    const std::string log = all.str();
    // The marshaller's address stands between the parentheses and differs from run to run, so the
    // line is checked by the fragments on either side of it.
    EXPECT_NE(log.find("SMI   AddRef  ZOR_MARSHALING("), std::string::npos) << log;
    EXPECT_NE(log.find(") refCount(1)\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Write LONG: value(7)\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Write Simple: type(6) NULL\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Release ZOR_MARSHALING("), std::string::npos) << log;
    DeleteFileA(path.c_str());
}

}  // namespace
