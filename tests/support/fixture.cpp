// The session fixture and the run harness of the interpreter tests.
// Relies on the session life cycle (ob_mgr_init, ob_mgr_terminate), constant pools, the trace
// channel of the foundation, the interpreter's current-instance stack and return slot, and qwcore's
// wiring, which fills the hook rows a run needs.
#include "tests/support/pcode_asm.h"

#include "dlls/qwcore/wiring.h"
#include "tests/support/file_bytes.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace qwt {

TestSession::TestSession()
{
    qw::qwcore::install_wiring();
    storage_ = qwstg_begin(0);
    channel_ = storage_ ? sh_dbg_init(storage_) : nullptr;
    char dir[MAX_PATH], file[MAX_PATH];
    if (!storage_ || !channel_ || !GetTempPathA(sizeof dir, dir) || !GetTempFileNameA(dir, "qwt", 0, file))
        throw std::runtime_error("no storage context or trace file for the test session");
    trace_file_ = file;
    sh_dbg_outfile(channel_, file);
    sh_dbg_header(channel_, 0);
    s_ = ob_mgr_init(channel_, storage_);
    if (!s_)
        throw std::runtime_error("ob_mgr_init failed");
    // A real group, registered in the session's loader under the test id, so that the accessor
    // and every lookup by id find it.
    group_ = ob_create_group_structure(s_, "test");
    GroupLoader* loader = group_ ? ob_session_loader(s_) : nullptr;
    if (!loader || loader->registerGroup(s_, group_, kTestLibrary, "test.grp", OB_LOCK_NONE, OB_LOAD_FULL, 1,
                                         kTestGroupId) != 0 ||
        ob_get_group(s_, kTestGroupId) != group_)
        throw std::runtime_error("the test group cannot be registered");
    s_->current_group = group_;
    s_->current_group_id = kTestGroupId;
}

TestSession::~TestSession()
{
    if (s_)
        ob_mgr_terminate(s_);
    if (channel_)
        sh_dbg_close(channel_);
    if (storage_)
        qwstg_end(storage_);
    if (!trace_file_.empty())
        DeleteFileA(trace_file_.c_str());
}

OB_GROUP* TestSession::group() const
{
    const OB_GROUP_ENTRY* e = s_ && kTestGroupId < s_->group_count ? &s_->group_table[kTestGroupId] : nullptr;
    return e && e->slot && e->slot->group == group_ ? group_ : nullptr;
}

void TestSession::trace(std::initializer_list<int> levels)
{
    for (int level : levels)
        sh_dbg_set(channel_, level);
    sh_dbg_on(channel_);
}

std::string TestSession::trace_text() const
{
    return file_bytes(trace_file_);
}

double RunResult::as_double() const
{
    double d = 0;
    if (value())
        memcpy(&d, value(), sizeof d);
    return d;
}

long long RunResult::as_longlong() const
{
    long long v = 0;
    if (value())
        memcpy(&v, value(), sizeof v);
    return v;
}

PSH_DEC RunResult::as_dec() const
{
    PSH_DEC d = {};
    if (value())
        memcpy(&d, value(), sizeof d);
    return d;
}

RunResult run(obthis* s, OB_PCODE_BLK* block, OB_CLASS_ENTRY* class_entry)
{
    RunResult r;
    ob_set_curr_rtinst_and_return(s, nullptr);
    r.code = rt_execute_pcode(s, class_entry, block);
    ob_unset_curr_rtinst_and_return(s);
    if (OT_RETURN_VAL* slot = ot_take_return_val(s, &r.group_id)) {
        r.has_slot = true;
        r.slot = *slot;
        r.in_buffer = slot->node.data == reinterpret_cast<unsigned long>(slot->buffer);
    }
    return r;
}

RunResult run(obthis* s, const std::string& listing)
{
    std::unique_ptr<Routine> routine = assemble(s, listing);
    return run(s, routine->block());
}

RunResult run_by_handlers(obthis* s, const std::string& listing)
{
    // Asking for line events makes the engine take its debug loop, which calls every handler.
    static unsigned long lines = 2;
    const long saved_switch = s->trace_event_switch;
    void* const saved_options = s->trace_event_options;
    s->trace_event_switch = 1;
    s->trace_event_options = &lines;
    RunResult r = run(s, listing);
    s->trace_event_switch = saved_switch;
    s->trace_event_options = saved_options;
    return r;
}

}  // namespace qwt
