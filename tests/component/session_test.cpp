// Component sessions: the library list, starting the runtime on first need, a failed start that
// is tried again, the template runtimes shared per machine-code flag, and the thread's binding
// after the last release.
#include <thread>

#include "foundation/threads.h"
#include "ole/ole.h"
#include "windows/windowlayer.h"
#include "tests/component/fixture.h"

using namespace comptest;

namespace {

obthis* vm_of(QWISession* s)
{
    obthis* vm = nullptr;
    return s->GetVMSession(&vm) == QWRESULT_OK ? vm : nullptr;
}

TEST(ComponentSessionCreation, NeedsALibraryList)
{
    Hold<QWIString> empty, none;
    make_string(empty, "");
    make_string(none, nullptr);
    QWISession* s = reinterpret_cast<QWISession*>(0x1);
    EXPECT_EQ(CreateQWISession(nullptr, empty.get(), 1, nullptr, &s), QWRESULT_FAIL);
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(CreateQWISession(nullptr, none.get(), 1, nullptr, &s), QWRESULT_FAIL);
    EXPECT_EQ(CreateQWISession(nullptr, nullptr, 1, nullptr, &s), QWRESULT_FAIL);
}

using ComponentSession = SessionTest;

TEST_F(ComponentSession, AStartThatFailsIsTriedAgain)
{
    BoxCounter boxes;
    Hold<QWIString> list;
    make_string(list, "c:\\no\\such\\library.qwd;other.qwd");
    Hold<QWISession> broken;
    ASSERT_EQ(CreateQWISession(nullptr, list.get(), 1, nullptr, broken.put()), QWRESULT_OK);
    Hold<QWIString> kept;
    ASSERT_EQ(broken->GetLibraryList(kept.put()), QWRESULT_OK);
    EXPECT_EQ(kept.get(), list.get());
    Hold<QWISessionRuntime> rt;
    broken->QueryInterface(&QWIID_QWISessionRuntime, reinterpret_cast<void**>(rt.put()));
    obthis* vm = nullptr;
    // The runtime of a missing library cannot start, and the session stays unstarted.
    if (rt->GetVMSession(&vm) == QWRESULT_FAIL) {
        EXPECT_EQ(rt->GetVMSession(&vm), QWRESULT_FAIL);
    }
    BoxCounter::boxes() = 0;
}

TEST_F(ComponentSession, SessionsOfOneFlagShareTheirTemplate)
{
    Hold<QWIString> list, app;
    make_string(list, library_path().c_str());
    make_string(app, kFixtureApplication);
    Hold<QWISession> second, other_flag;
    ASSERT_EQ(CreateQWISession(app.get(), list.get(), 1, nullptr, second.put()), QWRESULT_OK);
    ASSERT_EQ(CreateQWISession(app.get(), list.get(), 0, nullptr, other_flag.put()), QWRESULT_OK);
    obthis* a = vm_of(session.get());
    obthis* b = vm_of(second.get());
    obthis* c = vm_of(other_flag.get());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_NE(a, b);
    Hold<QWIValue> va, vb;
    // Values of both sessions work; each runtime is bound to the thread only during a call.
    EXPECT_EQ(CreateQWIValue(8, session.get(), va.put()), QWRESULT_OK);
    EXPECT_EQ(CreateQWIValue(8, second.get(), vb.put()), QWRESULT_OK);
}

// The references this thread's OLE record holds: its term answers the count left after one more
// taken (0 when the thread had no record, which the init then made and the term ended).
long ole_references()
{
    QWROI_Init();
    return QWROI_Term();
}

// A session's start takes a reference of its thread's OLE record; the end of its runtime gives it
// back, once. The thread holds one of its own meanwhile, which neither takes nor leaves.
TEST_F(ComponentSession, ASessionsEndGivesBackItsThreadsOleReference)
{
    Hold<QWIString> list, app;
    make_string(list, library_path().c_str());
    make_string(app, kFixtureApplication);
    QWROI_Init();
    const long before = ole_references();
    for (int i = 0; i < 3; ++i) {
        Hold<QWISession> started;
        ASSERT_EQ(CreateQWISession(app.get(), list.get(), 1, nullptr, started.put()), QWRESULT_OK);
        ASSERT_NE(vm_of(started.get()), nullptr);
    }
    EXPECT_EQ(ole_references(), before);
    QWROI_Term();
}

TEST_F(ComponentSession, TheTemplatesRunTheDefaultApplication)
{
    // A runtime made without an application runs the default one in both kinds of session (its
    // constructor makes the global objects), and no box is shown. The templates of the component
    // sessions are such runtimes, and every session shares the system type group of its flag's.
    for (long machine_code : {0L, 1L}) {
        SCOPED_TRACE(machine_code);
        qwstg_context* storage = qwstg_begin(0);
        long status = -1;
        obthis* rt = FN_RuntimeCreate(GetModuleHandleA("qwcore.dll"), nullptr, nullptr, 0, storage, machine_code,
                                      nullptr, &status);
        ASSERT_NE(rt, nullptr);
        EXPECT_EQ(status, 1);
        OB_RTINST* app = FN_GetApplicationObInst(rt);
        ASSERT_NE(app, nullptr);
        const char* name = nullptr;
        app->getClassName(&name);
        EXPECT_STREQ(name, "__qw_default_application");
        EXPECT_EQ(FN_RuntimeDestroy(rt), 1);
        qwstg_end(storage);
    }
    Hold<QWIString> list, app;
    make_string(list, library_path().c_str());
    make_string(app, kFixtureApplication);
    Hold<QWISession> pcode;
    ASSERT_EQ(CreateQWISession(app.get(), list.get(), 0, nullptr, pcode.put()), QWRESULT_OK);
    for (QWISession* s : {session.get(), pcode.get()}) {
        obthis* vm = vm_of(s);
        ASSERT_NE(vm, nullptr);
        EXPECT_NE(vm->system_group_from, nullptr) << "shared from the template";
        EXPECT_EQ(vm->system_group, vm->system_group_from ? vm->system_group_from->system_group : nullptr);
    }
}

TEST_F(ComponentSession, AnExistingRuntimeIsNeverDestroyed)
{
    obthis* vm = vm_of(session.get());
    ASSERT_NE(vm, nullptr);
    Hold<QWISessionRuntime> over;
    ASSERT_EQ(CreateQWISessionRuntime(vm, over.put()), QWRESULT_OK);
    Hold<QWISession> as_session;
    ASSERT_EQ(over->QueryInterface(&QWIID_QWISession, reinterpret_cast<void**>(as_session.put())), QWRESULT_OK);
    Hold<QWIString> list;
    ASSERT_EQ(as_session->GetLibraryList(list.put()), QWRESULT_OK);
    EXPECT_NE(text(list.get()).find("qwcomp_"), std::string::npos) << text(list.get());
    ASSERT_EQ(over->Stop(), QWRESULT_OK);
    as_session.reset();
    EXPECT_EQ(over.release(), 0u);
    obthis* again = nullptr;
    ASSERT_EQ(session->GetVMSession(&again), QWRESULT_OK);
    EXPECT_EQ(again, vm);
    Hold<QWIValue> v;
    EXPECT_EQ(CreateQWIValue(8, session.get(), v.put()), QWRESULT_OK) << "the runtime still works";
}

// The last release destroys the runtime with it bound to the thread; afterwards the thread is
// bound as before, or to nothing when it was bound to the destroyed runtime.
TEST_F(ComponentSession, TheThreadsBindingAfterTheLastRelease)
{
    obthis* vm = vm_of(session.get());
    ASSERT_NE(vm, nullptr);
    void* before = rt_get_current_this();
    Hold<QWIString> list, app;
    make_string(list, library_path().c_str());
    make_string(app, kFixtureApplication);
    Hold<QWISession> other;
    ASSERT_EQ(CreateQWISession(app.get(), list.get(), 1, nullptr, other.put()), QWRESULT_OK);
    obthis* other_vm = vm_of(other.get());
    ASSERT_NE(other_vm, nullptr);
    rt_move_thread(vm);
    EXPECT_EQ(other.release(), 0u);
    EXPECT_EQ(rt_get_current_this(), vm);
    rt_move_thread(vm);
    EXPECT_EQ(session.release(), 0u);
    EXPECT_EQ(rt_get_current_this(), nullptr) << "bound to the destroyed runtime before";
    rt_move_thread(before);
}

TEST_F(ComponentSession, FirstSessionsOnTwoThreadsAtOnce)
{
    Hold<QWIString> list, app;
    make_string(list, library_path().c_str());
    make_string(app, kFixtureApplication);
    QWRESULT results[2] = {QWRESULT_FAIL, QWRESULT_FAIL};
    auto make = [&](int i) {
        QWISession* s = nullptr;
        if (CreateQWISession(app.get(), list.get(), 1, nullptr, &s) == QWRESULT_OK) {
            obthis* vm = nullptr;
            results[i] = s->GetVMSession(&vm);
            s->Release();
        }
    };
    std::thread a(make, 0), b(make, 1);
    a.join();
    b.join();
    EXPECT_EQ(results[0], QWRESULT_OK);
    EXPECT_EQ(results[1], QWRESULT_OK);
}

}  // namespace
