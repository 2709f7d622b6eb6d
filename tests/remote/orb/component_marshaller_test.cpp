// The component marshaller object as the connection driver and the component host drive it: its
// reference count, the getters that answer only once the host's stream carried a request, the
// arguments handed out once, and the reply event that only a waiting call with a return value
// uses.
#include <gtest/gtest.h>
#include <windows.h>

#include "remote/component_marshaller.h"
#include "standins/orb/orb_standin.h"

namespace {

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
    owner->Release();
    static_cast<ZOR_REPLY_CALLBACK*>(callback)->Release();
    void* other = reinterpret_cast<void*>(1);
    EXPECT_EQ(m->QueryInterface(IID_ZOR_ASYNC_REPLY, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    ZorStream* stream = reinterpret_cast<ZorStream*>(1);
    EXPECT_EQ(m->GetStream(&stream), E_FAIL);  // no stream yet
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
    long wait = 5;
    OT_DATA_NODE* taken = nullptr;
    m->GetArgumentCount(&count);
    m->GetRoutine(&routine, &wait);
    m->TakeArguments(&taken);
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
    m->GetReturnValue(&mine);
    EXPECT_EQ(mine.data, 5u);
    m->Release();
    stream->ops->finish(stream);  // the host's stream stays the host's
}

TEST(ComponentMarshaller, OnlyAWaitingCallWithAReturnValueUsesTheReplyEvent)
{
    struct Case {
        long wait;
        bool has_return_value;
        bool signalled;
    };
    for (const Case c : {Case{1, true, true}, Case{0, true, false}, Case{1, false, false}}) {
        ZorStream* stream = ZorTest_NewLoopbackStream(1);
        ZOR_MARSHALING* m = Server().make(stream);
        m->AddRef();
        HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        HANDLE mine = nullptr;
        DuplicateHandle(GetCurrentProcess(), event, GetCurrentProcess(), &mine, 0, FALSE, DUPLICATE_SAME_ACCESS);
        m->reply_event = event;
        m->wait = c.wait;
        m->has_return_value = c.has_return_value;
        m->DropReferences(nullptr);
        EXPECT_EQ(WaitForSingleObject(mine, 0) == WAIT_OBJECT_0, c.signalled) << c.wait << c.has_return_value;
        EXPECT_EQ(m->WaitForReply(), 0);  // a signalled event is reset, every event closed
        EXPECT_EQ(m->reply_event, INVALID_HANDLE_VALUE);
        EXPECT_EQ(WaitForSingleObject(mine, 0), static_cast<DWORD>(WAIT_TIMEOUT));
        CloseHandle(mine);
        m->Release();
        stream->ops->finish(stream);
    }
}

}  // namespace
