/* The system classes' native routines in sessions that run machine code: the routine tables of the
 * runtime's own groups (generated from objects/groups/typegen/systypes.def into the build tree),
 * their registration with the group loader, the stubs that bind the grid engine's and the
 * rich-text library's entries by name, the placeholder of a function the runtime does not export
 * yet, and the bodies of the generated class routines.
 *
 * Every native routine has one form, (session, argument count) in the standard calling convention:
 * 1 success (the value is what the routine stored with ot_set_return_val), 0 failure (the invoke
 * answers E_FAIL), anything else success without a value. Arguments travel as the session's
 * current argument list.
 *
 * Nothing in qwcore links against this folder: the loader finds the registration exports by name
 * at run time. */
#ifndef QW_SYSCLASSES_SYSCLASSES_H
#define QW_SYSCLASSES_SYSCLASSES_H

#include <stddef.h>

#include <atomic>

#include "foundation/qwapi.h"
#include "objects/types/native_tables.h"

/* Only forward declarations of the runtime's records: the generated tables include this header
 * beside their own declarations of the functions they name. */
struct obthis;
struct OB_GROUP;

/* A stub's row: the library and entry it binds and its own cache word, null until bound and then
 * never cleared (the bound library is pinned for the life of the process first). */
struct SC_STUB_ROW {
    const char* library;
    const char* entry;
    std::atomic<OB_NATIVE_ROUTINE> cache;
};
static_assert(sizeof(SC_STUB_ROW) == 12, "SC_STUB_ROW: library, entry, cache word");

/* A generated module's state: its index word (process-wide, -1 until its first registration; the
 * element of the session's module group-id array it owns) and how a session that never
 * registered it finds its group: the session's system type group; or, for a small module, the
 * group named `group` that defines its class `class_code` in the current object's lineage (a
 * p-code session reaches a body through its prototype, which leaves the caller's group current);
 * else the current group. */
struct SC_MODULE {
    std::atomic<long> index;
    bool system_types;
    const char* group;
    unsigned short class_code;
};

/* A generated body's parameters, from its description row. */
struct SC_BODY {
    SC_MODULE* module;
    unsigned short first, second;  /* the routines it invokes */
    unsigned short field;          /* the field it reads or writes */
    unsigned short type;           /* the field's type */
};

/* A function the runtime does not export yet: its row points at this one's placeholder. */
struct SC_MISSING {
    const char* name;
};

/* What a row of a generated module is, for the tests and the trace listing: a stub of a library's
 * entry ('S'), a named function of the runtime ('N'), the placeholder of one it does not export
 * yet ('P'), or a body ('B', named by its export). */
struct SC_ROW_DESCRIPTOR {
    unsigned short class_code;
    unsigned short routine;
    char kind;
    const char* library;
    const char* name;
    const SC_STUB_ROW* stub;  /* a stub's row with its cache word, else null */
};

namespace qw::sysclasses {

/* Module ids of the five generated modules, and their index words. */
enum : int {
    SC_MODULE_TYPEDEF, SC_MODULE_DEFAULT_APPLICATION, SC_MODULE_CONTEXT_KEYWORDS, SC_MODULE_WINDOW_PLUGIN,
    SC_MODULE_WINDOW_ACTIVEX, SC_MODULE_COUNT
};
extern SC_MODULE g_modules[SC_MODULE_COUNT];

/* The tables of a module (generated). */
const VTABLE_INFO* sc_module_tables(int module);

/* The registration: stores the tables' address through out, assigns the module's index on its
 * first registration in the process and stores the group id's low 16 bits at it in the session's
 * module group-id array (a gap before it is filled with 0xFFFF), all under the root lock. */
void sc_register_module(obthis* s, SC_MODULE& module, const VTABLE_INFO* tables, unsigned long group_id,
                        const VTABLE_INFO** out);
/* The module's group in the session: through its element of the module group-id array when the
 * session registered it, else as the module record says. */
OB_GROUP* sc_module_group(obthis* s, const SC_MODULE& module);

/* One call of a stub (the six steps of the template): depth and status, the system type group's
 * module group made current, the entry bound on first use, called, everything restored. */
long sc_run_stub(obthis* s, SC_STUB_ROW* row, unsigned long argument_count);
/* Raises 20521 for a missing function, traces its name, answers 0. */
long sc_run_placeholder(obthis* s, const char* name);

/* The body kinds (sysclasses/bodies.cpp), each 1 when the routine ran, 0 when it failed. */
long sc_body_forward(obthis* s, const SC_BODY& b);
long sc_body_classname(obthis* s, const SC_BODY& b);
long sc_body_handle(obthis* s, const SC_BODY& b);
long sc_body_fieldref(obthis* s, const SC_BODY& b);
long sc_body_twostep(obthis* s, const SC_BODY& b);
long sc_body_setuint(obthis* s, const SC_BODY& b);
long sc_body_setany(obthis* s, const SC_BODY& b);
long sc_body_getuint(obthis* s, const SC_BODY& b);
long sc_body_getany(obthis* s, const SC_BODY& b);
long sc_body_getstring(obthis* s, const SC_BODY& b);
long sc_body_setstring(obthis* s, const SC_BODY& b);
long sc_body_appcreate(obthis* s, const SC_BODY& b);
long sc_body_appdestroy(obthis* s, const SC_BODY& b);
long sc_body_contextkeywords(obthis* s, const SC_BODY& b);
long sc_body_winplugin(obthis* s, const SC_BODY& b);
long sc_body_winactivex(obthis* s, const SC_BODY& b);

}  // namespace qw::sysclasses

/* Every stub is its own instance, with its own row and cache. */
template <SC_STUB_ROW* Row>
long QWAPI sc_stub(obthis* s, unsigned long argument_count)
{
    return qw::sysclasses::sc_run_stub(s, Row, argument_count);
}

template <const SC_MISSING* Missing>
long QWAPI sc_placeholder(obthis* s, unsigned long)
{
    return qw::sysclasses::sc_run_placeholder(s, Missing->name);
}

QW_EXTERN_C_BEGIN

/* The registration exports of the three modules the loader can find. */
/* The descriptors of a module's rows (module: SC_MODULE_*), row 1 on, in stored order; null with
 * count 0 for another module. */
const SC_ROW_DESCRIPTOR* QWAPI sc_module_descriptors(long module, unsigned long* count);
void QWAPI getVtableInfo__typedef(obthis* session, unsigned long group_id, const VTABLE_INFO** out);
void QWAPI getVtableInfo___qw_default_application(obthis* session, unsigned long group_id, const VTABLE_INFO** out);
void QWAPI getVtableInfo_plugincontextkeyword(obthis* session, unsigned long group_id, const VTABLE_INFO** out);

QW_EXTERN_C_END

#endif
