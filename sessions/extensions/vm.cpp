// The virtual-machine object that QW_GetVM hands to native code: one per process, made once
// under the process manager's lock and never freed. It creates sessions of an application
// through the process manager and runs an application's open event in a new session; each
// session it hands out carries one reference of its session object, which the session
// interface's Release gives back.
// Relies on the process manager, the session object and the session interface.
#include <cctype>
#include <new>
#include <string>

#include "sessions/extensions/ext_ops.h"
#include "sessions/process/process_mgr.h"

namespace qw::ext {
namespace {

// The session of a new session object of the application, with one reference handed out.
long create_session(const char* application, const char** libraries, short count, IQW_ExtSession** out)
{
    if (out)
        *out = nullptr;
    OB_PROCESS_MGR* manager = nullptr;
    if (!out || !application || ob_get_process_mgr(&manager) != 0 || !manager)
        return QWX_E_NO_SESSION;
    OB_SESSION_OBJECT* object = nullptr;
    const long r = manager->create_session_for(application, const_cast<char**>(libraries), count < 0 ? 0 : count, 0,
                                               &object);
    obthis* s = r >= 0 && object ? object->session() : nullptr;
    IQW_ExtSession* x = s ? ob_get_ext_session(s) : nullptr;
    if (!x) {
        if (object)
            object->Release();
        return QWX_E_NO_SESSION;
    }
    ++of(x)->handed_refs;
    *out = x;
    return QWX_OK;
}

long QWAPI CreateSession(IQW_ExtVM*, const char* application, const char** libraries, short count,
                         IQW_ExtSession** out)
{
    QWX_GUARD(QWX_E_NO_SESSION, { return create_session(application, libraries, count, out); })
}

long QWAPI RunApplication(IQW_ExtVM*, const char* application, const char** libraries, short count,
                          const char* command_line, IQW_ExtSession** out)
{
    QWX_GUARD(QWX_E_NO_SESSION, {
        if (create_session(application, libraries, count, out) != QWX_OK)
            return QWX_E_NO_SESSION;
        IQW_ExtSession* x = *out;
        ExtSession* e = of(x);
        std::string name = application;
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        OT_DATA_NODE* variable = ob_get_global_var_data(e->s, name.c_str());
        OB_RTINST* object = variable && node_holds_object(variable) && !ot_node_is_null(variable)
                                ? reinterpret_cast<OB_RTINST*>(variable->data)
                                : nullptr;
        if (!object)
            return QWX_E_NO_OPEN;
        frame_hold_object(e, object);
        QWX_CLASS* cls = x->GetClassOfObject(object);
        const long open = cls ? x->GetMethodIdBySignature(cls, "open", 1, "QS", 0) : -1;
        if (open == -1)
            return QWX_E_NO_OPEN;
        OB_EXT_CALLINFO info = {};
        if (x->InitCallInfo(cls, open, &info) != QWX_OK)
            return QWX_E_NO_OPEN;
        if (IQW_ExtValue* argument = info.arguments->Argument(0))
            argument->SetStringText(command_line ? command_line : "");
        x->TriggerEvent(object, open, &info);
        x->FreeCallInfo(&info);
        return QWX_OK;
    })
}

void QWAPI Release(IQW_ExtVM*) {}

const IQW_ExtVMVtbl kVmTable = {CreateSession, RunApplication, Release};

struct Vm {
    const IQW_ExtVMVtbl* vtbl;
};
Vm* volatile g_vm = nullptr;

}  // namespace
}  // namespace qw::ext

using namespace qw::ext;

QW_EXTERN_C long QWAPI QW_GetVM(IQW_ExtVM** out)
{
    try {
        if (!out)
            return 0;
        if (!g_vm) {
            OB_PROCESS_MGR* manager = nullptr;
            if (ob_get_process_mgr(&manager) == 0 && manager) {
                CRITICAL_SECTION* lock = manager->lock();
                EnterCriticalSection(lock);
                if (!g_vm)
                    g_vm = new (std::nothrow) Vm{&kVmTable};
                LeaveCriticalSection(lock);
            }
        }
        *out = reinterpret_cast<IQW_ExtVM*>(g_vm);
        return 0;
    } catch (...) {
        return 0;
    }
}
