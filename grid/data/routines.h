/* The frame of the grid's script routines and the row type of the routine table
 * (routine_table.h): how a routine refuses a secured session, finds the grid behind its object,
 * reads its arguments, applies the null rule, does its work or sends its message to a rich-text
 * grid, maps the result and sets the script's return value. Internal to grid/data. */
#ifndef QW_GRID_DATA_ROUTINES_H
#define QW_GRID_DATA_ROUTINES_H

#include "grid/data/data.h"
#include "grid/data/routine_table.h"
#include "interpreter/interpreter.h"

namespace qw::grid::data {

enum class RoutineResult { INT, LONG, BOOL, DOUBLE, DECIMAL, DATE, DATETIME, TIME, STR, NAME, BORDER, ITEMSTATUS, NONE };
enum class RoutineMap { STATUS, ZERO, NEG, RAW, POSITIVE, DONE, PRINT, NULLNEG };

/* The arguments a routine read, in script order. */
constexpr int kMaxRoutineArgs = 10;
struct RoutineCall {
    obthis* s;
    unsigned long count;     /* the arguments the script passed */
    int given;               /* the arguments read */
    long arg[kMaxRoutineArgs];
    bool null_arg;           /* an argument read was null */
    bool result_null;        /* the work asks for a null result */
    bool returned;           /* the work set the return value itself (typed values) */
    OB_RTINST* object;
};

using RoutineWork = long (*)(RF_INSTANCE* grid, RoutineCall& call);

struct RoutineRow {
    const char* name;        /* without the "RF_" prefix, as security errors name it */
    const char* args;
    RoutineResult result;
    RoutineMap map;
    long no_grid;
    uint32_t security;
    RoutineWork work;
    uint16_t message;
    int16_t wparam;          /* 0 or 1 as they are; kArg1 + n - 1 the n-th argument */
    int16_t lparam;
    bool null_rule;
};
constexpr int16_t kArg1 = 101;

/* The works of the rows (routines.cpp and the files of the operations they call). */
#define RF_ROUTINE_WORK_DECL(name, args, result, map, no_grid, security, work, message, wp, lp, rule) \
    long work(RF_INSTANCE* grid, RoutineCall& call);
RF_ROUTINE_TABLE(RF_ROUTINE_WORK_DECL)
#undef RF_ROUTINE_WORK_DECL

/* The table, in the order of routine_table.h. */
extern const RoutineRow kRoutines[];
extern const int kRoutineCount;
const RoutineRow* rfFindRoutine(const char* name);

/* Runs a routine: 1, or 0 when the session's security refused it. */
long rfRunRoutine(obthis* s, unsigned long count, const RoutineRow& row);

/* Tests put a recording work in place of every row's own (null: the rows' own again). */
using RoutineWorkHook = long (*)(const RoutineRow& row, RF_INSTANCE* grid, RoutineCall& call);
RoutineWorkHook rfRoutineExchangeWork(RoutineWorkHook hook);

/* The grid behind a script object (grid control, data store, child grid); null for none. */
RF_INSTANCE* rfScriptGetGrid(obthis* s, OB_RTINST* object);
/* Reads the next argument as a column: a number, or a name looked up in the grid (an unknown
 * name raises 20506). 0 and the null flag for no grid or a null argument. */
int rfScriptColumnArg(obthis* s, RF_INSTANCE* grid, bool* is_null);
/* 1 when the object's class has a script for the retrieve-row event (the retrieve then yields). */
int rfScriptRetrieveYields(obthis* s, OB_RTINST* object);
/* Retrieve with its arguments (the count of the call above 0). */
long rfScriptRetrieveWithArgs(RF_INSTANCE* grid, RoutineCall& call);
/* The variable a reference argument designates (itself, an object's field or an item of one),
 * or null; *pack receives the reference for the assignments. */
OT_DATA_NODE* rfReferencedVariable(obthis* s, long arg, OT_REFPAK** pack);
/* A copy of text in the session's storage, for a return value. */
char* rfScriptStringCopy(obthis* s, const char* text);

} // namespace qw::grid::data

#endif
