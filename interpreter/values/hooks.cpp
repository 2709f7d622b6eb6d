// The interpreter's hook table and its trace helpers.
// Relies on the hook-table template and trace channel of the foundation, the session's hook
// table and its trace-event fields.
#include "interpreter/values/hooks.h"
#include "interpreter/values/sql_hooks.h"

#include <cstdarg>
#include <cstdio>

namespace {

// Holds the interpreter's and the SQL hook tables for the whole process, so sessions share the
// rows installed here, while group lookup and tracing work on the session passed in. Rows must be
// installed before a run starts, because the start asks for a missing required row. Constant
// initialisation lets installers run during start-up of other modules.
constinit qw::foundation::HookTable<RT_HOOKS> g_hooks;
constinit qw::foundation::HookTable<RT_SQL_HOOKS> g_sql_hooks;

constexpr size_t kTraceLineMax = 2048;

}  // namespace

void rt_install_hooks(const RT_HOOKS& hooks) { g_hooks.install(hooks); }

const RT_HOOKS& rt_hooks() { return g_hooks.rows(); }

RT_HOOKS rt_exchange_hooks(const RT_HOOKS& hooks) { return g_hooks.exchange(hooks); }

void rt_install_sql_hooks(const RT_SQL_HOOKS& hooks) { g_sql_hooks.install(hooks); }

const RT_SQL_HOOKS& rt_sql_hooks() { return g_sql_hooks.rows(); }

RT_SQL_HOOKS rt_exchange_sql_hooks(const RT_SQL_HOOKS& hooks) { return g_sql_hooks.exchange(hooks); }

const char* rt_missing_required_hook()
{
    const char* missing = g_hooks.missing_required();
    return missing ? missing : ob_missing_session_hook();
}

OB_GROUP* rt_group_by_id(obthis* s, unsigned short id)
{
    if (!s || id == OB_NO_GROUP)
        return nullptr;
    // The pointer is tested with the id because an id alone does not show that a group is held.
    if (s->current_group && s->current_group_id == id)
        return s->current_group;
    if (s->system_group && s->system_group_id == id)
        return s->system_group;
    if (ob_session_hooks().get_group)
        return ob_session_hooks().get_group(s, id);
    return nullptr;
}

void rt_trace(obthis* s, int level, const char* format, ...)
{
    if (!format || !rt_trace_on(s, level))
        return;
    if (s && s->trace)
        sh_dbg_set_this(s->trace);
    char line[kTraceLineMax];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // Passing the finished line through "%s" keeps a percent sign in it, as in "50%", from being
    // read as a format again.
    _sh_dbg_out(level, "%s", line);
}
