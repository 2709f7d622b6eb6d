// qwcore's wiring: row by row, which folder fills which seam of the runtime's hook tables.
// A row whose owner is not built yet is listed with its future owner and stays empty; when the
// owner lands, it fills the row here (and, if a run cannot go on without it, marks the row
// required in its table). Calls to the same floor or below are plain calls and appear nowhere
// here. Relies on the front doors of every folder that fills a row.
#include "dlls/qwcore/wiring.h"

#include "interpreter/interpreter.h"
#include "objects/libfiles.h"
#include "objects/objects.h"

namespace qw::qwcore {

namespace {

// The session's life cycle (objects/session) calls the layers built on the session.
void install_session_rows()
{
    OB_SESSION_HOOKS rows = {};
    // objects/groups (not built): group_init, adopt_parent_loader, entry_group, remove_group,
    //   free_group_instances, reset_group_shared, get_group, free_typeinfo_sessions,
    //   free_liblist, release_group_table
    // sessions (not built): request_queue_create, request_queue_flush, request_queue_shutdown,
    //   free_run_lists
    // interpreter/values
    rows.free_value_stack = [](obthis* s) { ot_free_value_stack(s); };
    // objects/libfiles: a cache still started when the session ends
    rows.stop_library_cache = [](obthis* s) { LMI_StopRuntimeSession(s, s->storage); };
    // interpreter/calls
    rows.close_external_libraries = [](obthis* s) { ot_close_dll_libraries(s); };
    ob_install_session_hooks(rows);
}

// The interpreter (interpreter/) calls the layers above it and owners not built yet.
void install_interpreter_rows()
{
    RT_HOOKS rows = {};
    // windows (not built): terminate
    // database (not built): disconnect_all
    // diagnostics (not built): trace_event, reset_breakpoints, debug_check, trace_instruction
    // objects/groups and class tables (not built): class_entry_id, class_indirect,
    //   find_type_ancestor, class_name, type_reference, glbsym_group
    // objects/instances, runtime instances (not built): add_reference, clear_instance_ref,
    //   copy_rtinst, create_local_object, instance_parent, field_lvalue, field_value
    // interpreter operators, assignment, routine execution, exceptions (not built):
    //   array_item_style, assign_ref_long, garbage_collect, run_event, create_error_exception,
    //   exception_dispatch, pop_level_records
    rt_install_hooks(rows);
}

// The global-declaration hashes of the library list (objects/libfiles) call the group layer.
void install_glbsym_reader_rows()
{
    OB_GLBSYM_READER rows = {};
    // objects/groups (not built): read, release
    ob_install_glbsym_reader(rows);
}

}  // namespace

void install_wiring()
{
    install_session_rows();
    install_interpreter_rows();
    install_glbsym_reader_rows();
}

}  // namespace qw::qwcore
