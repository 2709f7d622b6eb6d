// Helper applications: applications started by a host beside its own, each in a session of its
// own that runs on a session thread and gets its open event as a queued request. A process keeps
// at most ten of them by name.
// Relies on the embedding runtimes, the sessions layer's request queue and session threads, and
// the interpreter's routine execution.
#include "windows/launch/run_cycle.h"

#include <string.h>

#include <new>

#include "controls/controls.h"
#include "interpreter/interpreter.h"
#include "sessions/sessions.h"
#include "windows/messages.h"

namespace qw::windows {

namespace {

struct HelperEntry {
    char* name; // heap copy
    obthis* session;
};

qw::CriticalSection g_helpers_lock;
HelperEntry g_helpers[FN_MAX_HELPERS] = {};
long g_helper_count = 0;

// The open event of the helper's application object, run on the helper's own thread.
class HelperOpenRequest final : public OB_REQUEST {
public:
    HelperOpenRequest(obthis* s, OB_RTINST* object, const char* command_line) : object_(object)
    {
        const char* line = command_line ? command_line : "";
        text_ = static_cast<char*>(qwstg_alc(s->storage, strlen(line) + 1, s->lvalue_pool));
        if (text_)
            strcpy(text_, line);
        storage_ = s->storage;
    }
    ~HelperOpenRequest() override { release(); }
    bool ready() const { return text_ != nullptr; }

    long __stdcall execute(obthis* s) override
    {
        run_open_event(s, object_, text_);
        return 0;
    }
    long __stdcall abort(obthis*) override
    {
        release();
        return 0;
    }
    long __stdcall cancel(obthis*) override
    {
        release();
        return 0;
    }
    long __stdcall is_synchronous() override { return 0; }
    long __stdcall is_local() override { return 1; }
    long __stdcall is_reply() override { return 0; }

private:
    void release()
    {
        if (text_)
            qwstg_fee(storage_, text_);
        text_ = nullptr;
    }
    OB_RTINST* object_;
    char* text_ = nullptr;
    qwstg_context* storage_ = nullptr;
};

bool same_name(const char* a, const char* b) { return CompareStringA(LOCALE_USER_DEFAULT, 0, a, -1, b, -1) == CSTR_EQUAL; }

obthis* find_helper(const char* name)
{
    for (long i = 0; i < g_helper_count; ++i)
        if (same_name(g_helpers[i].name, name))
            return g_helpers[i].session;
    return nullptr;
}

}  // namespace

long helper_count()
{
    g_helpers_lock.enter();
    const long count = g_helper_count;
    g_helpers_lock.leave();
    return count;
}

}  // namespace qw::windows

using namespace qw::windows;

extern "C" {

obthis* QWAPI FN_RunHelperApp(HINSTANCE instance, const char* application, char** libraries, long count,
                              long machine_code, const char* command_line, obthis* share, long* status)
{
    long ignored = 0;
    long& result = status ? *status : ignored;
    result = FN_HELPER_OK;
    const char* name = application ? application : FN_DEFAULT_APPLICATION;
    g_helpers_lock.enter();
    obthis* existing = find_helper(name);
    g_helpers_lock.leave();
    if (existing && record_of(existing) && record_of(existing)->frame_window) {
        BringWindowToTop(record_of(existing)->frame_window);
        return existing;
    }
    qwstg_context* storage = qwstg_begin(0);
    if (!storage) {
        result = FN_HELPER_NO_STORAGE;
        return nullptr;
    }
    long created = 0;
    obthis* s = FN_RuntimeCreate(instance, application, libraries, count, storage, machine_code, share, &created);
    if (!s) {
        qwstg_end(storage);
        result = FN_HELPER_NO_SESSION;
        return nullptr;
    }
    FN_RunSetHelperWindow(s, GetActiveWindow()); // its window layer took its use of the 3D look
    storage->name = text::kHelperStorage;
    // The session thread that destroys the session ends its storage after it.
    s->owned_storage = storage;
    g_helpers_lock.enter();
    if (g_helper_count < FN_MAX_HELPERS) {
        if (char* copy = static_cast<char*>(QwHeap_malloc(strlen(name) + 1))) {
            strcpy(copy, name);
            g_helpers[g_helper_count++] = {copy, s};
        }
    }
    g_helpers_lock.leave();
    auto* request = new (std::nothrow) HelperOpenRequest(s, FN_GetApplicationObInst(s), command_line);
    if (request && !request->ready()) {
        request->destroy();
        request = nullptr;
    }
    ob_activate_session(s);
    if (request && ob_add_request(s, request) != 0)
        request->destroy();
    return s;
}

void QWAPI FN_TerminateHelperApps(void)
{
    HelperEntry entries[FN_MAX_HELPERS];
    g_helpers_lock.enter();
    const long count = g_helper_count;
    memcpy(entries, g_helpers, sizeof entries);
    memset(g_helpers, 0, sizeof g_helpers);
    g_helper_count = 0;
    g_helpers_lock.leave();
    for (long i = 0; i < count; ++i) {
        // The session thread destroys the session when its queue has shut down.
        ob_deactivate_session(entries[i].session, 1);
        QwHeap_free(entries[i].name);
    }
}

}  // extern "C"
