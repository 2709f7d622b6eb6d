// Runtimes made for hosts: a session with the default application object for an embedding host
// (FN_RuntimeCreate), the minimum form without the window layer, the child sessions of a component
// host, the private sessions of the development environment's tools, and their destruction.
// Relies on the object manager's session life cycle and groups, the interpreter's run state, the
// context services and the project link (a row of the layer's hook table).
#include "windows/launch/run_cycle.h"

#include <string.h>

#include <string>

#include "interpreter/interpreter.h"
#include "sessions/sessions.h"
#include "windows/messages.h"

namespace qw::windows {

namespace {

constexpr const char* kSystemTypeGroup = "_typedef.grp";
constexpr long kHostFailed = static_cast<long>(0x80004005L); // E_FAIL

bool runs_under_component_host()
{
    ContextService* service = QW_GetContextService(QW_CONTEXT_TRANSACTION);
    if (!service)
        return false;
    const long code = service->server_code();
    return code == 1 || code == 2 || code == 3 || code == 5;
}

// The application's group referenced, its class found and made the default application: the
// class handle, or a failed one.
unsigned long reference_application(obthis* s, const char* name)
{
    const unsigned short group = ob_group_reference(s, nullptr, name, FN_APPLICATION_CLASS);
    if (group == OB_NO_GROUP)
        return failed_class_handle();
    const unsigned long handle = ob_class_reference(s, group, name);
    if (is_failed_class_handle(handle))
        return handle;
    ob_set_default_appl(s, ob_get_group_lib(s, group), name);
    return handle;
}

long link_application(obthis* s, unsigned long class_handle)
{
    const auto& hooks = fn_layer_hooks();
    return hooks.link_project ? hooks.link_project(s, static_cast<unsigned short>(class_handle & 0xFFFF)) : 0;
}

enum class RuntimeForm { full, minimum };

obthis* create_runtime(RuntimeForm form, HINSTANCE instance, const char* application, char** libraries,
                       long count, qwstg_context* storage, long machine_code, obthis* share)
{
    const bool full = form == RuntimeForm::full;
    sh_dbg_channel* channel = full && share ? share->trace : sh_dbg_init(storage);
    storage->name = full ? text::kRuntimeCreateStorage : text::kRuntimeCreateMinimumStorage;
    obthis* s = ob_mgr_init(channel, storage);
    if (!s)
        return nullptr;
    ob_set_mode(s, OB_MODE_RUNTIME);
    if (full && runs_under_component_host())
        s->flags |= OB_FLAG_COMPONENT;
    s->flags |= OB_FLAG_HOST_SESSION;
    rt_init(s, storage);
    s->run_mode = 0;
    s->machine_code = machine_code == 1 ? 1 : 0;
    bool ok = !full || FN_Init(s, storage, instance, 1);
    if (ok)
        ob_set_liblist(s, libraries, static_cast<unsigned long>(count < 0 ? 0 : count));
    ok = ok && rt_start_run(s);
    if (ok) {
        char path[MAX_PATH] = "";
        GetModuleFileNameA(instance, path, sizeof path);
        ob_free_memory(s, s->exe_file);
        s->exe_file = qwstg_strdup(s->storage, path, s->session_pool);
        ok = share ? ob_share_typedef_group(s, share) != 0
                   : ob_open_typedef_group(s, OB_RUNTIME_LIBRARY, kSystemTypeGroup, 0) != 0;
    }
    unsigned long handle = failed_class_handle();
    if (ok) {
        handle = reference_application(s, application ? application : FN_DEFAULT_APPLICATION);
        ok = !is_failed_class_handle(handle) && (handle & 0xFFFF) != OB_NO_GROUP;
    }
    if (ok && full && !s->service_context)
        QW_CreateContext(&s->service_context);
    ok = ok && link_application(s, handle) == 1;
    if (ok && full)
        ok = FN_AppCreate(s, handle) != 0;
    if (!ok) {
        if (full)
            FN_RuntimeDestroy(s);
        else
            FN_RuntimeDestroyMinimum(s);
        return nullptr;
    }
    return s;
}

// "app.apl" gives "app".
std::string entry_without_extension(const char* entry)
{
    std::string name = entry ? entry : "";
    if (const size_t dot = name.rfind('.'); dot != std::string::npos)
        name.erase(dot);
    return name;
}

// The two creating entries: the runtime of the form asked for, its status 1 on success, 0 when no
// runtime was made (no storage context given, or the set-up failed).
obthis* create_reporting(RuntimeForm form, HINSTANCE instance, const char* application, char** libraries, long count,
                         qwstg_context* storage, long machine_code, obthis* share, long* status)
{
    obthis* s = storage ? create_runtime(form, instance, application, libraries, count, storage, machine_code, share)
                        : nullptr;
    if (status)
        *status = s ? 1 : 0;
    return s;
}

}  // namespace

obthis* create_private_session(HINSTANCE instance)
{
    qwstg_context* storage = qwstg_begin(0);
    if (!storage)
        return nullptr;
    storage->name = text::kPrivateSessionStorage;
    sh_dbg_channel* channel = sh_dbg_init(storage);
    obthis* s = channel ? ob_mgr_init(channel, storage) : nullptr;
    if (s) {
        ob_set_mode(s, OB_MODE_RUNTIME);
        s->flags |= OB_FLAG_HOST_SESSION;
        rt_init(s, storage);
        s->run_mode = 0;
        if (FN_Init(s, storage, instance, 1))
            return s;
        ob_mgr_terminate(s);
    }
    if (channel)
        sh_dbg_close(channel);
    qwstg_end(storage);
    return nullptr;
}

void end_private_session(obthis* s)
{
    if (!s)
        return;
    qwstg_context* storage = s->storage;
    sh_dbg_channel* channel = s->trace;
    FN_Uninit(s);
    ob_mgr_terminate(s);
    sh_dbg_close(channel);
    qwstg_end(storage);
}

}  // namespace qw::windows

using namespace qw::windows;

extern "C" {

obthis* QWAPI FN_RuntimeCreate(HINSTANCE instance, const char* application, char** libraries, long count,
                               qwstg_context* storage, long machine_code, obthis* share, long* status)
{
    return create_reporting(RuntimeForm::full, instance, application, libraries, count, storage, machine_code,
                            share, status);
}

long QWAPI FN_RuntimeDestroy(obthis* s)
{
    if (!s)
        return 1;
    FN_AppCleanup(s);
    rt_stop_run(s);
    ob_unshare_typedef_group(s);
    FN_Uninit(s);
    // The reference ob_set_session_icontext took on the host's service factory.
    ob_set_session_icontext(s, nullptr);
    // The session's counted reference to its service context (its own, or a host's) is given
    // back once the session has ended: ob_mgr_terminate frees the record that holds it.
    auto* context = static_cast<IUnknown*>(s->service_context);
    ob_mgr_terminate(s);
    if (context)
        context->Release();
    return 1;
}

obthis* QWAPI FN_RuntimeCreateMinimum(HINSTANCE instance, const char* application, char** libraries,
                                      long count, qwstg_context* storage, long machine_code, obthis* share,
                                      long* status)
{
    return create_reporting(RuntimeForm::minimum, instance, application, libraries, count, storage, machine_code,
                            share, status);
}

long QWAPI FN_RuntimeDestroyMinimum(obthis* s)
{
    if (!s)
        return 1;
    rt_stop_run(s);
    ob_unshare_typedef_group(s);
    ob_mgr_terminate(s);
    return 1;
}

long QWAPI FN_RuntimeCreateChild(obthis* parent, qwstg_context* storage, obthis** child)
{
    if (child)
        *child = nullptr;
    if (!parent || !storage || !child)
        return kHostFailed;
    obthis* s = ob_mgr_init_child(parent, storage);
    if (!s)
        return kHostFailed;
    ob_set_mode(s, OB_MODE_RUNTIME);
    s->flags |= OB_FLAG_HOST_SESSION;
    rt_init(s, storage);
    s->machine_code = parent->machine_code;
    std::string name = entry_without_extension(parent->default_appl_entry);
    if (name.empty())
        name = FN_DEFAULT_APPLICATION;
    bool ok = FN_Init(s, storage, FN_GetExeInstance(parent), 1) && rt_start_run(s);
    // The child's application derives from the system classes: it reaches them through the
    // parent's system type group, as an embedding runtime given a session to share does.
    if (ok && !s->system_group && parent->system_group)
        ok = ob_share_typedef_group(s, parent) != 0;
    const unsigned long handle = ok ? reference_application(s, name.c_str()) : failed_class_handle();
    ok = ok && !is_failed_class_handle(handle) && FN_AppCreate(s, handle);
    if (!ok) {
        FN_RuntimeDestroy(s);
        return kHostFailed;
    }
    *child = s;
    return 0;
}

}  // extern "C"
