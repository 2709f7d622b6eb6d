// The guards of the server's two mutexes while another thread holds one: a wait that runs out
// holds nothing, and the work that needs the mutex fails instead of running unguarded; and the
// thread table's rows as the uses of their threads come and go.
#include <gtest/gtest.h>

#include <windows.h>

#include "webgrid/server/server.h"

// IObjectControl, as the transaction server calls it (outside the unnamed namespace, where the
// compiler would take a class nothing derives from for one no object has, and drop its calls).
struct ObjectControl : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Activate() = 0;
    virtual void STDMETHODCALLTYPE Deactivate() = 0;
    virtual BOOL STDMETHODCALLTYPE CanBePooled() = 0;
};

namespace {

using namespace qw::webgrid;

constexpr DWORD kShortWait = 100;

// A thread that takes a guard and keeps it until let go (or, abandoning, ends holding it).
template <class Guard>
class Holder {
public:
    explicit Holder(bool abandon = false) : abandon_(abandon)
    {
        taken_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        go_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        thread_ = CreateThread(nullptr, 0, &Holder::run, this, 0, nullptr);
        WaitForSingleObject(abandon_ ? thread_ : taken_, 10000);
    }
    ~Holder()
    {
        SetEvent(go_);
        WaitForSingleObject(thread_, 10000);
        CloseHandle(thread_);
        CloseHandle(go_);
        CloseHandle(taken_);
    }

private:
    static DWORD WINAPI run(void* p)
    {
        auto* self = static_cast<Holder*>(p);
        if (self->abandon_) {
            new Guard();  // never released: the thread ends owning the mutex
            return 0;
        }
        Guard guard;
        SetEvent(self->taken_);
        WaitForSingleObject(self->go_, 10000);
        return 0;
    }
    bool abandon_;
    HANDLE taken_, go_, thread_;
};

// An object any create function can hand out; counts what was made.
struct Made final : IUnknown {
    LONG refs = 0;
    virtual ~Made() = default;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (!IsEqualIID(iid, IID_IUnknown))
            return E_NOINTERFACE;
        *out = this;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&refs); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const LONG n = InterlockedDecrement(&refs);
        if (n == 0)
            delete this;
        return n;
    }
};
int g_made = 0;
long make(QWISession*, QWIInstance*, IUnknown** out, QWCOMClassInfo*)
{
    ++g_made;
    *out = new Made;
    return 0;
}

class Guards : public ::testing::Test {
protected:
    static void SetUpTestSuite() { QWCOMStartup(); }
    static void TearDownTestSuite() { QWCOMShutdown(); }
    void SetUp() override
    {
        g_made = 0;
        entry.create = &make;
    }
    HRESULT create(IUnknown** out)
    {
        return QWCOMCreateInstance(&entry, nullptr, IID_IUnknown, reinterpret_cast<void**>(out), kShortWait);
    }
    QWCOMClassInfo entry = {};
};

TEST_F(Guards, AFactoryWaitThatRunsOutMakesNoObject)
{
    {
        Holder<FactoryMutex> other;
        FactoryMutex guard(kShortWait);
        EXPECT_FALSE(guard.held());
        IUnknown* out = reinterpret_cast<IUnknown*>(1);
        EXPECT_EQ(create(&out), E_FAIL);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(g_made, 0);
    }
    // Let go, the mutex is had again and the object made.
    FactoryMutex guard(kShortWait);
    EXPECT_TRUE(guard.held());
    IUnknown* out = nullptr;
    ASSERT_EQ(create(&out), S_OK);
    EXPECT_EQ(g_made, 1);
    out->Release();
}

TEST_F(Guards, AnAbandonedMutexCountsAsHeld)
{
    Holder<FactoryMutex> gone(true);
    IUnknown* out = nullptr;
    ASSERT_EQ(create(&out), S_OK);
    EXPECT_EQ(g_made, 1);
    out->Release();
}

TEST_F(Guards, AnObjectControlEventWaitThatRunsOutFails)
{
    auto* control = reinterpret_cast<ObjectControl*>(CreateObjectControl(nullptr, nullptr, kShortWait));
    ASSERT_NE(control, nullptr);
    {
        Holder<QWCOMLock> other;
        QWCOMLock lock(kShortWait);
        EXPECT_FALSE(lock.held());
        EXPECT_EQ(control->Activate(), E_FAIL);
        EXPECT_EQ(control->CanBePooled(), FALSE);
    }
    // Without an owner no event runs; the activation itself succeeds.
    EXPECT_EQ(control->Activate(), S_OK);
    DestroyObjectControl(control);
}

// The thread table: a row counts the objects of its thread and is emptied when the last goes, so
// that its place serves another thread; the table never looks into a session.
TEST_F(Guards, ARowWhoseLastUseIsDroppedIsFreeAgain)
{
    ClearThreadSessions();
    auto* session = reinterpret_cast<QWISession*>(0x1000);
    for (DWORD thread = 1; thread <= kThreadRows; ++thread)
        ASSERT_EQ(RegisterSession(thread, session), S_OK) << thread;
    EXPECT_EQ(RegisterSession(999, session), S_FALSE);  // every row is another thread's
    ASSERT_EQ(AddSessionUse(5), S_OK);
    ASSERT_EQ(DropSessionUse(5), S_OK);
    QWISession* found = nullptr;
    EXPECT_EQ(FindSession(5, &found), S_OK);  // one object of thread 5 is left
    EXPECT_EQ(found, session);
    ASSERT_EQ(DropSessionUse(5), S_OK);
    EXPECT_EQ(FindSession(5, &found), S_FALSE);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(DropSessionUse(5), E_FAIL);  // no row any more
    EXPECT_EQ(AddSessionUse(5), E_FAIL);
    EXPECT_EQ(RegisterSession(999, session), S_OK);  // the freed row
    ClearThread(999);
    EXPECT_EQ(FindSession(999, &found), S_FALSE);
    // An object of a thread that ended gives up no use of the row a new thread of the same id has.
    auto* newer = reinterpret_cast<QWISession*>(0x2000);
    ASSERT_EQ(RegisterSession(999, newer), S_OK);
    EXPECT_EQ(DropSessionUse(999, session), E_FAIL);
    EXPECT_EQ(FindSession(999, &found), S_OK);
    EXPECT_EQ(found, newer);
    ClearThreadSessions();
}

}  // namespace
