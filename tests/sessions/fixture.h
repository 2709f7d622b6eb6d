// Shared pieces of the sessions tests: a request class that records what was run, cancelled and
// aborted (and on which thread), a recording dispatch handler, bounded threads and a watchdog
// that frees a test stuck in a wait, and sessions made in storage of their own.
#ifndef QW_TESTS_SESSIONS_FIXTURE_H
#define QW_TESTS_SESSIONS_FIXTURE_H

#include <windows.h>

#include <stdio.h>

#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dlls/qwcore/wiring.h"
#include "sessions/sessions.h"

namespace sesstest {

constexpr DWORD kBound = 5000;  // ms: every cross-thread wait of a test ends by then

// What the requests of a test did, in order ("N1 run", "L2 cancel", ...).
class Log {
public:
    void add(const std::string& entry)
    {
        std::lock_guard<std::mutex> hold(mutex_);
        entries_.push_back(entry);
    }
    std::vector<std::string> entries()
    {
        std::lock_guard<std::mutex> hold(mutex_);
        return entries_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> entries_;
};

enum class Kind { Sync, LocalAsync, RemoteAsync, Reply };

class TestRequest final : public OB_REQUEST {
public:
    TestRequest(Log& log, std::string name, Kind kind, long result = 0)
        : log_(log), name_(std::move(name)), kind_(kind), result_(result)
    {
    }
    ~TestRequest() override
    {
        if (freed_)
            *freed_ = true;
    }
    std::function<long(obthis*)> body;  // runs in execute after the log entry
    bool throws = false;                // execute throws
    bool abort_throws = false;
    DWORD ran_on = 0;
    bool* freed_ = nullptr;

    long __stdcall execute(obthis* s) override
    {
        ran_on = GetCurrentThreadId();
        log_.add(name_ + " run");
        if (throws)
            throw std::runtime_error("request failed");
        return body ? body(s) : result_;
    }
    long __stdcall abort(obthis*) override
    {
        log_.add(name_ + " abort");
        if (abort_throws)
            throw std::runtime_error("abort failed");
        return 0;
    }
    long __stdcall cancel(obthis*) override
    {
        log_.add(name_ + " cancel");
        return 0;
    }
    long __stdcall is_synchronous() override { return kind_ == Kind::Sync; }
    long __stdcall is_local() override { return kind_ == Kind::LocalAsync; }
    long __stdcall is_reply() override { return kind_ == Kind::Reply; }

private:
    Log& log_;
    std::string name_;
    Kind kind_;
    long result_;
};

// A dispatch handler that pumps one message per call and records pump, message and idle calls.
// It asks the loop to exit on WM_QUIT, on `exit_on` and once the deadline has passed.
class RecordingHandler final : public FN_DISPATCH_HANDLER {
public:
    std::vector<std::string> calls;
    UINT exit_on = 0;
    obthis* attached = nullptr;
    DWORD deadline = GetTickCount() + kBound;

    void __stdcall destroy() override {}
    void __stdcall attach(obthis* s) override
    {
        attached = s;
        calls.push_back(s ? "attach" : "detach");
    }
    long __stdcall pump(long* got_message, long* exit_loop) override
    {
        MSG msg;
        *got_message = PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE) ? 1 : 0;
        if (*got_message) {
            calls.push_back("message " + std::to_string(msg.message));
            if (msg.message == WM_QUIT || (exit_on && msg.message == exit_on))
                *exit_loop = 1;
            else
                DispatchMessageA(&msg);
        } else {
            calls.push_back("pump");
        }
        if (static_cast<LONG>(GetTickCount() - deadline) > 0) {
            calls.push_back("deadline");
            *exit_loop = 1;
        }
        return 0;
    }
    long __stdcall idle() override
    {
        calls.push_back("idle");
        return 0;
    }
};

// A thread whose end is waited for with a bound.
class Thread {
public:
    explicit Thread(std::function<void()> body) : body_(std::move(body))
    {
        handle_ = CreateThread(nullptr, 0, &Thread::run, this, 0, &id_);
    }
    ~Thread()
    {
        if (handle_) {
            WaitForSingleObject(handle_, kBound);
            CloseHandle(handle_);
        }
    }
    bool join(DWORD timeout = kBound) { return handle_ && WaitForSingleObject(handle_, timeout) == WAIT_OBJECT_0; }
    DWORD id() const { return id_; }

private:
    static DWORD WINAPI run(void* self)
    {
        static_cast<Thread*>(self)->body_();
        return 0;
    }
    std::function<void()> body_;
    HANDLE handle_ = nullptr;
    DWORD id_ = 0;
};

// Runs `rescue` when the test has not dismissed it within the bound: the rescue ends a wait
// the test is stuck in, so the test fails on its checks instead of hanging.
class Watchdog {
public:
    explicit Watchdog(std::function<void()> rescue, DWORD timeout = kBound)
        : rescue_(std::move(rescue)), timeout_(timeout), thread_([this] {
              if (WaitForSingleObject(done_, timeout_) == WAIT_TIMEOUT) {
                  fired = true;
                  rescue_();
              }
          })
    {
    }
    ~Watchdog()
    {
        SetEvent(done_);
        thread_.join();
        CloseHandle(done_);
    }
    bool fired = false;

private:
    HANDLE done_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::function<void()> rescue_;
    DWORD timeout_;
    Thread thread_;
};

// A session in a storage context of its own, for tests whose session goes on another thread;
// a traced one writes the sessions level of its channel to a file of its own.
// The DLL's rows, installed once: tests that stand in for the window layer exchange its rows
// afterwards, and a later install would put the real ones back under them.
inline void install_wiring_once()
{
    static const bool installed = (qw::qwcore::install_wiring(), true);
    (void)installed;
}

struct OwnSession {
    explicit OwnSession(bool traced = false)
    {
        install_wiring_once();
        storage = qwstg_begin(0);
        char dir[MAX_PATH], file[MAX_PATH];
        if (traced && storage && GetTempPathA(sizeof dir, dir) && GetTempFileNameA(dir, "qws", 0, file)) {
            trace_file = file;
            channel = sh_dbg_init(storage);
            sh_dbg_outfile(channel, file);
            sh_dbg_header(channel, 0);
            sh_dbg_set(channel, OB_TRACE_SESSIONS);
            sh_dbg_on(channel);
        }
        s = storage ? ob_mgr_init(channel, storage) : nullptr;
    }
    ~OwnSession()
    {
        if (s)
            ob_mgr_terminate(s);
        if (channel)
            sh_dbg_close(channel);
        if (storage)
            qwstg_end(storage);
        if (!trace_file.empty())
            DeleteFileA(trace_file.c_str());
    }
    std::string trace_text() const
    {
        std::string text;
        if (FILE* f = fopen(trace_file.c_str(), "rb")) {
            char buffer[4096];
            size_t n;
            while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
                text.append(buffer, n);
            fclose(f);
        }
        return text;
    }
    sh_dbg_channel* channel = nullptr;
    std::string trace_file;
    obthis* release()
    {
        obthis* out = s;
        s = nullptr;
        return out;
    }
    qwstg_context* storage = nullptr;
    obthis* s = nullptr;
};

inline void own(obthis* s, DWORD thread = GetCurrentThreadId())
{
    ob_enter_critical_section(s);
    s->owner_thread = static_cast<long>(thread);
    ob_leave_critical_section(s);
}

}  // namespace sesstest



namespace sesstest {

// A request the test holds a reference on, so it can be read after the queue let go of it.
class Held {
public:
    Held(Log& log, const std::string& name, Kind kind, long result = 0) : r_(new TestRequest(log, name, kind, result))
    {
        r_->AddRef();
    }
    ~Held() { r_->Release(); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    TestRequest* operator->() const { return r_; }
    TestRequest* get() const { return r_; }

private:
    TestRequest* r_;
};

}  // namespace sesstest
#endif
