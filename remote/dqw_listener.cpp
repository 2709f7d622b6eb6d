// The listener of the remote-object protocol: a service-manager listener whose every accepted line
// gets the session service, so that each client is served in a session of its own. Its driver,
// location and application come from its properties; the driver "Local" cannot listen.
// Relies on the service manager's listeners and the session service of this folder.
#include <string.h>

#include <algorithm>

#include "remote/dqw.h"

namespace {
// How long a stop waits for the connection ends of its lines' sessions to have run.
constexpr DWORD kEndsDeadline = 60000;
}

DQW_LISTENER::DQW_LISTENER()
{
    SMI_SERVICE_MANAGER* manager = nullptr;
    smi_get_service_manager(&manager);
    if (manager && manager->CreateListener(&listener_) == 0 && listener_)
        listener_->SetValue(reinterpret_cast<long>(this));
}

DQW_LISTENER::~DQW_LISTENER()
{
    if (listening_)
        StopListening();
    // The manager's list holds the one reference that CreateListener handed out.
    if (listener_) {
        SMI_SERVICE_MANAGER* manager = nullptr;
        smi_get_service_manager(&manager);
        if (manager)
            manager->RemoveListener(listener_);
    }
}

void DQW_LISTENER::EndQueued(obthis* session)
{
    qw::Lock lock(ends_lock_);
    ends_.push_back(session);
}

void DQW_LISTENER::EndDone(obthis* session)
{
    {
        qw::Lock lock(ends_lock_);
        const auto at = std::find(ends_.begin(), ends_.end(), session);
        if (at != ends_.end())
            ends_.erase(at);
    }
    ends_changed_.set();
}

void DQW_LISTENER::WaitForEnds(DWORD milliseconds)
{
    // A stop asked from a script of one of the lines' sessions cannot wait for that session's own
    // end: it runs after the script returns.
    auto* current = static_cast<obthis*>(rt_get_current_this());
    const DWORD start = GetTickCount();
    for (;;) {
        bool pending;
        {
            qw::Lock lock(ends_lock_);
            pending = std::any_of(ends_.begin(), ends_.end(), [&](obthis* s) { return s != current; });
        }
        const DWORD spent = GetTickCount() - start;
        if (!pending || spent >= milliseconds || !ends_changed_.valid())
            return;
        ends_changed_.wait(milliseconds - spent);
    }
}

unsigned long DQW_LISTENER::AddRef() { return static_cast<unsigned long>(InterlockedIncrement(&refs_)); }

unsigned long DQW_LISTENER::Release()
{
    const long n = InterlockedDecrement(&refs_);
    if (n == 0)
        delete this;
    return static_cast<unsigned long>(n);
}

long DQW_LISTENER::SetProperty(const char* name, const char* value)
{
    return listener_ ? listener_->SetProperty(name, value) : SMI_E_FAIL;
}

long DQW_LISTENER::StartListening()
{
    if (!listener_)
        return SMI_E_FAIL;
    if (listening_) {
        listener_->SetError(SMI_E_ALREADY_LISTENING, static_cast<long>(__LINE__));
        return SMI_E_ALREADY_LISTENING;
    }
    const char* driver = listener_->GetProperty("__DriverName", "");
    if (_stricmp(driver, "Local") == 0) {
        listener_->SetError(DQW_E_LOCAL_DRIVER, static_cast<long>(__LINE__));
        return DQW_E_LOCAL_DRIVER;
    }
    dqw_register_session_service();
    const long rc = listener_->StartListening(0);
    if (rc >= 0)
        listening_ = 1;
    listener_->GetTrace()->Printf(SMI_TRACE_CONNECTION,
                                  "DQW30 Listener  (%08lX): Start Listening : application(%s), location(%s), "
                                  "driver(%s). %s (%08X)\r\n",
                                  reinterpret_cast<unsigned long>(this),
                                  listener_->GetProperty("__ApplicationName", ""),
                                  listener_->GetProperty("__Location", ""), driver, rc >= 0 ? "SUCCEEDED" : "FAILED",
                                  rc);
    auto* s = static_cast<obthis*>(rt_get_current_this());
    dqw_trace_memory(listener_->GetTrace(), s, s ? s->session_object : nullptr);
    return rc;
}

long DQW_LISTENER::StopListening()
{
    if (!listener_)
        return SMI_E_FAIL;
    // Listening until the lines are closed and the transport stopped; one stop at a time.
    if (!listening_ || InterlockedExchange(&stopping_, 1)) {
        listener_->SetError(SMI_E_NOT_LISTENING, static_cast<long>(__LINE__));
        return SMI_E_NOT_LISTENING;
    }
    listener_->CloseAll();
    // The lines' connection ends run in their sessions: the stop is over once they have.
    WaitForEnds(kEndsDeadline);
    const long rc = listener_->StopListening();
    listening_ = 0;
    stopping_ = 0;
    listener_->GetTrace()->Printf(SMI_TRACE_CONNECTION, "DQW31 Listener  (%08lX): Stop Listening  : %s (%08X)\r\n",
                                  reinterpret_cast<unsigned long>(this), rc >= 0 ? "SUCCEEDED" : "FAILED", rc);
    return rc;
}

static DWORD WINAPI stop_listening(void* p)
{
    auto* listener = static_cast<DQW_LISTENER*>(p);
    if (listener->IsListening())
        listener->StopListening();
    listener->Release();
    return 0;
}

void dqw_listener_stop_later(DQW_LISTENER* listener)
{
    if (!listener)
        return;
    listener->AddRef();
    HANDLE thread = CreateThread(nullptr, 0, stop_listening, listener, 0, nullptr);
    if (thread)
        CloseHandle(thread);
    else
        listener->Release();
}
