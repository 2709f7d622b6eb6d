// Shared pieces of the component tests: a counted hold that releases at the end of a test, and
// reading a string object's text.
#ifndef QW_TESTS_COMPONENT_FIXTURE_H
#define QW_TESTS_COMPONENT_FIXTURE_H

#include <string>
#include <utility>

#include <gtest/gtest.h>

#include <windows.h>

#include "foundation/foundation.h"
#include "sessions/component/component.h"
#include "tests/component/fixture_library.h"

namespace comptest {

// One reference owned by the test, released when it goes (put() hands an out argument).
template <class T>
class Hold {
public:
    Hold() = default;
    explicit Hold(T* p) : p_(p) {}
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    ~Hold() { reset(); }
    void reset()
    {
        if (p_)
            p_->Release();
        p_ = nullptr;
    }
    T** put()
    {
        reset();
        return &p_;
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    // The count left after the test's own release (0 when nothing else holds the object).
    unsigned long release() { return std::exchange(p_, nullptr)->Release(); }

private:
    T* p_ = nullptr;
};

inline std::string text(QWIString* s)
{
    const char* t = nullptr;
    if (!s || s->GetText(&t) < 0 || !t)
        return "<null>";
    return t;
}

inline Hold<QWIString>* make_string(Hold<QWIString>& h, const char* t)
{
    EXPECT_EQ(CreateQWIString(t, h.put()), QWRESULT_OK);
    return &h;
}

// An object made by a Runtime creator (which hands out the runtime face), held by its interface `id`.
template <class Primary, class Runtime, class Record>
void from_runtime(QWRESULT(QWAPI* creator)(const Record*, Runtime**), const Record* record, const QWIID& id,
                  Hold<Primary>& out)
{
    Runtime* face = nullptr;
    ASSERT_EQ(creator(record, &face), QWRESULT_OK);
    EXPECT_EQ(face->QueryInterface(&id, reinterpret_cast<void**>(out.put())), QWRESULT_OK);
    face->Release();
}

// Message boxes counted instead of shown, for the whole life of a test.
class BoxCounter {
public:
    BoxCounter() : previous_(osSetMessageBoxHook(&count)) { boxes() = 0; }
    ~BoxCounter() { osSetMessageBoxHook(previous_); }
    static int& boxes()
    {
        static int n = 0;
        return n;
    }

private:
    static int QWAPI count(const char*, const char*, unsigned int)
    {
        ++boxes();
        return IDOK;
    }
    OS_MESSAGEBOX_HOOK previous_;
};

// A component session over the fixture library (written once per process), not yet started.
class SessionTest : public ::testing::Test {
protected:
    static std::string library_path()
    {
        char dir[MAX_PATH];
        GetTempPathA(sizeof dir, dir);
        return std::string(dir) + "qwcomp_" + std::to_string(GetCurrentProcessId()) + ".qwl";
    }
    // Written for each suite and deleted after it. The first session of each flag is started here,
    // which makes that flag's template runtime (once per process, without an application).
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(write_fixture_library(library_path()));
        BoxCounter boxes;
        for (long flag : {0L, 1L}) {
            Hold<QWIString> list, application;
            Hold<QWISession> s;
            make_string(list, library_path().c_str());
            make_string(application, kFixtureApplication);
            obthis* vm = nullptr;
            if (CreateQWISession(application.get(), list.get(), flag, nullptr, s.put()) == QWRESULT_OK)
                s->GetVMSession(&vm);
        }
    }
    static void TearDownTestSuite() { DeleteFileA(library_path().c_str()); }
    void SetUp() override
    {
        BoxCounter::boxes() = 0;
        Hold<QWIString> list, application;
        make_string(list, library_path().c_str());
        make_string(application, kFixtureApplication);
        ASSERT_EQ(CreateQWISession(application.get(), list.get(), 1, nullptr, session.put()), QWRESULT_OK);
    }
    void TearDown() override
    {
        session.reset();
        EXPECT_EQ(BoxCounter::boxes(), 0) << "a runtime error showed a message box";
    }
    QWIValue* value(Hold<QWIValue>& h, long type)
    {
        EXPECT_EQ(CreateQWIValue(type, session.get(), h.put()), QWRESULT_OK) << type;
        return h.get();
    }
    QWISessionRuntime* runtime_face(Hold<QWISessionRuntime>& h)
    {
        session->QueryInterface(&QWIID_QWISessionRuntime, reinterpret_cast<void**>(h.put()));
        return h.get();
    }

    BoxCounter box_counter;
    Hold<QWISession> session;
};

}  // namespace comptest

#endif
