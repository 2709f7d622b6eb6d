// What the window tests of both roads share (those that link the window layer and those that run
// qwcore.dll): an event of a test class served by an export of the test program and what that
// export notes, and the end of every window a session still has.
#ifndef QW_TESTS_WINDOWS_SESSION_WINDOWS_H
#define QW_TESTS_WINDOWS_SESSION_WINDOWS_H

#include <windows.h>

#include <string>
#include <vector>

#include "diagnostics/ide/ide.h"
#include "interpreter/interpreter.h"
#include "tests/support/message_recorder.h"
#include "tests/support/qwlib/types_model.h"
#include "windows/windowlayer.h"

namespace windowstest {

// Declares on the class an event of the system event id under that name, with the event's
// declared arguments, served by the export of this program named routine ("name@8").
inline void declare_event(qwlib::ClassBuilder& cls, const std::string& name, long event_id,
                          const std::string& routine)
{
    char module[MAX_PATH];
    GetModuleFileNameA(nullptr, module, MAX_PATH);
    cls.event(name, static_cast<uint16_t>(event_id));
    long count = 0;
    FN_LookupEventDecl(event_id, &count, nullptr, nullptr, nullptr, -1);
    for (long a = 0; a < count; ++a) {
        unsigned short type = 0;
        const char* arg = nullptr;
        FN_LookupEventDecl(event_id, nullptr, &type, nullptr, &arg, a);
        cls.arg(arg, type);
    }
    cls.sysdll(module, routine);
}

// In the routine serving an event: its arguments taken, and the event noted as "<class>.<event>"
// in `seen` and in the message recorder (the object is its class's name).
inline void note_event(obthis* s, unsigned long count, const char* event, std::vector<std::string>& seen)
{
    for (unsigned long i = 0; i < count; ++i)
        ot_get_next_evaled_arg_no_convert(s);
    const char* cls = ob_get_obinst_class_name(s, s->instance);
    seen.push_back(std::string(cls ? cls : "?") + "." + event);
    qwt::RecordEvent(cls ? cls : "?", event);
}

// Destroys every window the session still has (a test's teardown, before the session ends).
inline void destroy_windows(obthis* s)
{
    long count = 0;
    if (HWND* windows = s ? FN_WndCollect(s, nullptr, &count) : nullptr) {
        for (long k = 0; k < count; ++k)
            if (IsWindow(windows[k]))
                DestroyWindow(windows[k]);
        qwstg_fee(s->storage, windows);
    }
}

}  // namespace windowstest

#endif
