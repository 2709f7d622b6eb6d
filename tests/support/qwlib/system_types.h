// The runtime's own library, built from its description: the system type group "_typedef.grp"
// (objects/groups/typegen/systypes.def: every system class and enumeration at its fixed code,
// with fields, events and routines at their fixed indexes), the default application group
// "__qw_default_application.apl" and the plug-ins' context-keyword group. The build appends them
// to qwcore.dll; tests use the same model to build application groups against the system classes
// (Supers, vtable ids, fields).
#ifndef QW_TESTS_SUPPORT_QWLIB_SYSTEM_TYPES_H
#define QW_TESTS_SUPPORT_QWLIB_SYSTEM_TYPES_H

#include "tests/support/qwlib/executable.h"
#include "tests/support/qwlib/vtable.h"

namespace qwlib {

// Simple type codes of fields, arguments and return types.
enum : uint16_t {
    T_INT = 1, T_LONG = 2, T_REAL = 3, T_DOUBLE = 4, T_DEC = 5, T_STRING = 6, T_BOOL = 7, T_ANY = 8,
    T_UINT = 9, T_ULONG = 10, T_BLOB = 11, T_DATE = 12, T_TIME = 13, T_DATETIME = 14, T_CHAR = 18,
    T_LONGLONG = 20
};

// Codes of the system classes that fixtures name.
enum : uint16_t {
    kSysRoot = 0x4060,
    kSysNonVisual = 0x4063,
    kSysApplication = 0x406C,
    kSysWindow = 0x4074,
    kSysTransaction = 0x4075,
    kSysDescriptionArea = 0x4076,
    kSysStagingArea = 0x4077,
    kSysError = 0x4078,
    kSysMessage = 0x407A,
    kSysFunctions = 0x40B9,
    kSysRuntimeError = 0x40F7
};

// The listing of a call of the system function at `row` with `count` arguments on the stack: the
// call leaves its result aside, and SM_POP_N_TIMES pops the arguments and pushes the result.
std::string system_call(int row, int count);

// The system event id of a "qwm_*" name (windows/sysevents.def), kNoEvent when unknown.
uint16_t sysevent_id(const std::string& name);

// The system type group's model, vtables assigned; built once. Throws std::runtime_error when
// the description breaks a rule (a member off its fixed index, a Super that is missing).
const Typedef& system_typedef();
// The class of the system type group with that name (case-insensitive), or null.
const TypeSlot* system_class(const std::string& name);

// The name of the event that the system class (or an ancestor) declares for a system event id, or
// `otherwise` when it declares none. A script class handles an inherited event under its name: a
// second event of the same id would not be in the class's event map.
std::string system_event_name(uint16_t code, uint16_t event_id, const std::string& otherwise);

// An application group "<name>.apl": its class (0x8000) derives from the system application class
// and has an open and a close event with the given code, on the application's event slots.
Group application_group(const std::string& name, const std::string& open_code = "SM_RETURN 0 0",
                        const std::string& close_code = "SM_RETURN 0 0");

// The entries of the runtime's own library.
Group system_type_group();
Group default_application_group();
Group plugin_context_keyword_group();  // "plugincontextkeyword.udo"
Library runtime_library();

// The machine-code modules of the runtime's groups (the routine tables of sysclasses/), from the
// same description: per class the group defines, in the group's class order, its rows in the
// order written.
struct NativeBody {
    std::string kind;  // FORWARD, CLASSNAME, ... (systypes.def), or a body of a small module
    uint16_t first = 0, second = 0, field = 0, type = 0;
};
struct NativeRow {
    uint16_t vtable = 0;
    char kind = 0;  // 'S' a stub binding entry of lib, 'N' the runtime's function entry, 'B' the body entry
    std::string lib, entry;
    NativeBody body;
};
struct NativeClass {
    uint16_t code = 0;    // the system class code, or the class id within the group
    size_t routines = 0;  // the class's routine count
    std::vector<NativeRow> rows;
};
struct NativeModule {
    std::string name;  // the base name of the group whose export registers it; empty: not registered
    std::string symbol;  // the C++ name of its tables
    std::vector<NativeClass> classes;
};
// The system type group's, the default application's and the context keywords' modules, then the
// window plug-in's and the window ActiveX's (which nothing can register). Throws
// std::runtime_error when a row breaks a rule: an index repeated in a class or not below its
// routine count, a stub of another library than the grid engine and the rich-text library, a body
// without kind, a field a body writes not declared with the type it writes.
std::vector<NativeModule> native_modules();

// The enumerated-event table: for each class of the window layer and each non-visual class of the
// same block of codes, its events (its own and inherited, create and destroy aside) in slot order,
// each with the value of its name in the enumeration of script events ("clicked!" ...). Throws
// std::runtime_error when an event's name is no item of that enumeration or an item names no
// event.
struct EnumeratedEvent {
    uint16_t class_code = 0;
    uint16_t value = 0;
    uint16_t slot = 0;
};
std::vector<EnumeratedEvent> enumerated_events();

// The counts the description is checked against (see the generator).
struct SystemCounts {
    size_t class_entries = 0;          // present classes from 0x4060
    uint16_t first_class = 0, last_class = 0;
    size_t enumerations_in_range = 0;  // enumerations among the class codes
    size_t classes_with_rows = 0;      // classes with at least one routine served by a library
    size_t rows = 0, named = 0, bodies = 0, stubs = 0;
    uint16_t highest_routine = 0;
    size_t enumerated_events = 0, enumerated_classes = 0;  // the enumerated-event table's rows and classes
    size_t script_events = 0;                              // items of the script events' enumeration
};
SystemCounts system_counts();

}  // namespace qwlib

#endif
