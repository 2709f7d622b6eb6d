// A session of qwcore.dll made through its exports, for the tests that run the DLL's own tables,
// stubs and bodies (a test that linked the runtime's libraries would run its own copy). The
// message-box hook answers for its whole life.
#ifndef QW_TESTS_SYSCLASSES_DLL_SESSION_H
#define QW_TESTS_SYSCLASSES_DLL_SESSION_H

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "foundation/foundation.h"
#include "objects/objects.h"

namespace sctest {

inline int QWAPI answer_box(const char*, const char*, unsigned int) { return IDOK; }

// The runtime library under its own name: qwcore.dll's loader opens that name from the module
// that holds its code. Named by a path instead, the list would hold it a second time as an
// application library, whose type groups the class search does not reach.
inline const char* runtime_library() { return OB_RUNTIME_LIBRARY; }

class DllSession {
public:
    explicit DllSession(long machine_code) : box_(osSetMessageBoxHook(answer_box))
    {
        storage_ = qwstg_begin(0);
        channel_ = storage_ ? sh_dbg_init(storage_) : nullptr;
        s_ = channel_ ? ob_mgr_init(channel_, storage_) : nullptr;
        if (s_)
            s_->machine_code = machine_code;
    }
    ~DllSession()
    {
        if (s_)
            ob_mgr_terminate(s_);
        if (channel_)
            sh_dbg_close(channel_);
        if (storage_)
            qwstg_end(storage_);
        osSetMessageBoxHook(box_);
    }
    DllSession(const DllSession&) = delete;
    DllSession& operator=(const DllSession&) = delete;

    obthis* get() const { return s_; }
    operator obthis*() const { return s_; }

    // An application's run: the runtime library first on the library list, where the runtime's
    // own groups find the system classes they name.
    void run_with_runtime_library()
    {
        const char* names[] = {runtime_library()};
        ob_set_liblist(s_, names, 1);
        s_->mode = OB_MODE_RUNTIME;
    }

    // Opens the system type group of the runtime library (registering its module in a
    // machine-code session).
    bool open_system_types() { return ob_open_typedef_group(s_, runtime_library(), "_typedef.grp", 0) == 1; }

private:
    OS_MESSAGEBOX_HOOK box_;
    qwstg_context* storage_ = nullptr;
    sh_dbg_channel* channel_ = nullptr;
    obthis* s_ = nullptr;
};

}  // namespace sctest

#endif
