/* The grid's script routines through their exported entries: one table, a row per routine, with
 * the expected no-grid value, result mapping, security refusal, null rule and rich-text message
 * written from the routine descriptions; then the routines with argument handling of their own
 * (SaveAs, the imports, GetRowId) and the grid messages. A recording work stands in for the
 * operations, and recording rows for the script objects and the subsystems above. */
#include <gtest/gtest.h>
#include <string.h>
#include <string>
#include <vector>
#include "dlls/qwrfeng/wiring.h"
#include "grid/data/error_frame.h"
#include "grid/data/hooks.h"
#include "grid/data/routines.h"
#include "tests/support/pcode_asm.h"
#include "objects/instances/local/local.h"
#include "tests/support/test_instance.h"

using namespace qw::grid::data;

namespace {

const bool kWiring = (qw::qwrfeng::install_wiring(), true);

const char kSyntax[] =
    "release 9;\ndetail(height=80)\ntable(column=(type=char(10) name=a) column=(type=long name=b))\n"
    "column(band=detail id=1 name=a x=1 y=1 width=50 height=20 tabsequence=10)\n"
    "data(\"r1\" 1 \"r2\" 2 \"r3\" 3)\n";

/* The script object the routines are called on: a data store whose native object is the grid. */
OB_RTINST* const kObject = reinterpret_cast<OB_RTINST*>(0x5150);
RF_INSTANCE* g_grid = nullptr;
unsigned short g_class = 16499;

/* What the recording work saw, and what it answers. */
struct Work {
    int calls = 0;
    std::string routine;
    std::vector<long> args;
    long answer = 0;
    const char* text = nullptr;  /* the answer of the text routines */
    RF_INSTANCE* gone = nullptr; /* a grid the work finds gone, leaving for the frame */
} g_work;

long recordWork(const RoutineRow& row, RF_INSTANCE* grid, RoutineCall& call)
{
    ++g_work.calls;
    g_work.routine = row.name;
    g_work.args.assign(call.arg, call.arg + call.given);
    if (g_work.gone)
        throw GridGone{g_work.gone, 1536};
    if (row.result == RoutineResult::STR)
        return reinterpret_cast<long>(g_work.text ? qwstg_strdup(grid->stg, g_work.text, grid->stg_pool) : nullptr);
    if (row.result == RoutineResult::NAME)
        return reinterpret_cast<long>(g_work.text);
    return g_work.answer;
}

/* The runtime errors raised, by their message ids. */
std::vector<long> g_raised;
OB_RTINST* recordError(obthis* s, RT_ERROR_STRUCT* record, const char*)
{
    for (long id : {20506L, 20512L, 20569L})
        if (rt_normalize_error_id(s, id) == record->number)
            g_raised.push_back(id);
    return nullptr;
}

/* A session, a grid behind the object, the recording work and rows. */
struct Script {
    Script()
    {
        char error[RF_COMPILE_ERROR_SIZE] = {};
        g_grid = rfCompile(kSyntax, error, nullptr, 0);
        EXPECT_TRUE(g_grid) << error;
        rfSetupInstance(g_grid);
        g_class = 16499;
        RF_SCRIPT_HOOKS rows{};
        rows.system_class = [](obthis*, OB_RTINST* o) -> unsigned short { return o == kObject ? g_class : 0; };
        rows.underlying_object = [](obthis*, OB_RTINST*) -> void* { return g_grid; };
        saved_script = rfScriptExchangeHooks(rows);
        saved_work = rfRoutineExchangeWork(recordWork);
        RT_HOOKS h = rt_hooks();
        h.create_error_exception = recordError;
        saved_rt = rt_exchange_hooks(h);
        g_work = Work();
        g_raised.clear();
    }
    ~Script()
    {
        rfScriptExchangeHooks(saved_script);
        rfRoutineExchangeWork(saved_work);
        rt_exchange_hooks(saved_rt);
        rfFree(g_grid);
        g_grid = nullptr;
    }
    void secure(unsigned long bits) { reinterpret_cast<OB_THIS_HEAD*>(session.get())->security = bits; }
    /* Calls an entry on the object with the arguments; the entry's answer and the return slot. */
    long call(long(QWAPI* entry)(obthis*, unsigned long), std::vector<OT_DATA_NODE> args, OT_DATA_NODE* out,
              OB_RTINST* object = kObject)
    {
        obthis* s = session.get();
        ob_set_curr_rtinst_and_return(s, object);
        ot_set_arglist(s, args.empty() ? nullptr : args.data(), nullptr);
        long answer = entry(s, static_cast<unsigned long>(args.size()));
        ob_unset_curr_rtinst_and_return(s);
        unsigned short group;
        OT_RETURN_VAL* slot = ot_take_return_val(s, &group);
        *out = slot ? slot->node : OT_DATA_NODE{};
        return answer;
    }
    qwt::TestSession session;
    RF_SCRIPT_HOOKS saved_script;
    RoutineWorkHook saved_work;
    RT_HOOKS saved_rt;
};

OT_DATA_NODE longArg(long v) { return {static_cast<unsigned long>(v), OT_FLAGS_INLINE32, OT_TYPE_LONG}; }
OT_DATA_NODE intArg(long v) { return {static_cast<unsigned long>(static_cast<uint16_t>(v)), OT_FLAGS_INLINE16, OT_TYPE_INT}; }
OT_DATA_NODE flagArg(bool v) { return {v ? 1ul : 0ul, OT_FLAGS_INLINE16, OT_TYPE_BOOL}; }
OT_DATA_NODE textArg(const char* t) { return {reinterpret_cast<unsigned long>(t), OT_FLAGS_APART | OT_FLAG_BORROWED, OT_TYPE_STRING}; }
OT_DATA_NODE nullLong() { return {0, OT_FLAGS_INLINE32 | OT_FLAG_NULL, OT_TYPE_LONG}; }

/* An argument of the kind a routine reads there. */
OT_DATA_NODE argOf(char kind)
{
    switch (kind) {
    case 'S':
        return textArg("x");
    case 'O':
        return {reinterpret_cast<unsigned long>(kObject), OT_FLAGS_APART, 0x4001};
    case 'F':
        return flagArg(true);
    case 'B':
    case 'E':
    case 'I':
    case 'C':
        return intArg(2);
    default:
        return longArg(2);
    }
}

long resultOf(const OT_DATA_NODE& n)
{
    if (n.type == OT_TYPE_LONG)
        return static_cast<long>(n.data);
    return static_cast<int16_t>(n.data);
}

/* Result kinds and mappings as the routine descriptions give them. */
enum Kind { INT_, LONG_, BOOL_, TEXT, BORDER_, STATUSENUM, NUMBER, NOVALUE, OTHER };
enum Mapping { STATUS_, ZERO_, NEG_, RAW_, POS_, DONE_, PRINT_, NULLNEG_, SELF };
constexpr unsigned long kAny = 0xFFFFFFFFu;

struct Expected {
    const char* name;
    long(QWAPI* entry)(obthis*, unsigned long);
    const char* args; /* the arguments the test passes */
    Kind kind;
    Mapping mapping;
    long no_grid;
    unsigned long security;
    unsigned message; /* rich-text message, 0 none */
    long wparam, lparam; /* -1: the first argument, -2: the second */
};

#define R(n) #n, RF_##n
const Expected kExpected[] = {
    {R(AcceptText), "", INT_, STATUS_, 1, 0, 0x53A, 0, 0},
    {R(DeleteRow), "L", INT_, NEG_, -1, 0, 0x51B, 0, -1},
    {R(InsertRow), "L", LONG_, RAW_, -1, 0, 0x520, 0, -1},
    {R(Reset), "", INT_, POS_, 1, 0, 0x531, 0, 0},
    {R(ReselectRow), "L", INT_, NEG_, -1, 0, 0x53E, 0, -1},
    {R(RowCount), "", LONG_, RAW_, 0, 0, 0x528, 0, 0},
    {R(DeletedCount), "", LONG_, RAW_, 0, 0, 0x529, 0, 0},
    {R(FilteredCount), "", LONG_, RAW_, 0, 0, 0x52A, 0, 0},
    {R(ModifiedCount), "", LONG_, RAW_, 0, 0, 0x52B, 0, 0},
    {R(Sort), "", INT_, STATUS_, 1, 0, 0x51C, 0, 0},
    {R(SetSort), "S", INT_, STATUS_, 1, 0, 0x51D, 0, -1},
    {R(Filter), "", INT_, STATUS_, -1, 0, 0x51E, 0, 0},
    {R(SetFilter), "S", INT_, STATUS_, -1, 0, 0x51F, 0, -1},
    {R(GetRow), "", LONG_, RAW_, 0, 0, 0x521, 0, 0},
    {R(GetColumn), "", INT_, RAW_, 0, 0, 0x522, 0, 0},
    {R(GetColumnName), "", TEXT, RAW_, 0, 0, 0x522, 1, 0},
    {R(SetRow), "L", INT_, STATUS_, -1, 0, 0, 0, 0},
    {R(SetColumn), "C", INT_, STATUS_, 1, 0, 0, 0, 0},
    {R(ScrollNextRow), "", LONG_, NEG_, -1, 0, 0x524, 0, 0},
    {R(ScrollPriorRow), "", LONG_, NEG_, -1, 0, 0x525, 0, 0},
    {R(ScrollNextPage), "", LONG_, NEG_, -1, 0, 0x526, 0, 0},
    {R(ScrollPriorPage), "", LONG_, NEG_, -1, 0, 0x527, 0, 0},
    {R(ScrollToRow), "L", INT_, PRINT_, -1, 0, 0x523, 0, -1},
    {R(SelectRow), "LF", INT_, STATUS_, 1, 0, 0x535, -2, -1},
    {R(GetSelectedRow), "L", LONG_, NEG_, -1, 0, 0x536, 0, -1},
    {R(IsSelected), "L", BOOL_, POS_, 0, 0, 0x539, 0, -1},
    {R(GetClickedColumn), "", INT_, NEG_, -1, 0, 0x537, 0, 0},
    {R(GetClickedRow), "", LONG_, NEG_, -1, 0, 0x538, 0, 0},
    {R(SetTabOrder), "CI", INT_, NEG_, -1, 0, 0x532, -1, -2},
    {R(GetBorderStyle), "C", BORDER_, NULLNEG_, -1, 0, 0x53F, -1, 0},
    {R(SetBorderStyle), "CE", INT_, STATUS_, 1, 0, 0x540, -1, -2},
    {R(GetSQLSelect), "", TEXT, RAW_, 0, 0, 0, 0, 0},
    {R(SetSQLSelect), "S", INT_, STATUS_, 1, 0, 0x53D, 0, -1},
    {R(Update), "", INT_, STATUS_, 1, 4, 0, 0, 0},
    {R(SaveAs), "", INT_, STATUS_, 1, kAny, 0, 0, 0},
    {R(Print), "", INT_, PRINT_, -1, 4, 0, 0, 0},
    {R(PrintCancel), "", INT_, DONE_, -1, 64, 0x547, 0, 0},
    {R(ImportClipboard), "", LONG_, RAW_, -1, 0, 0, 0, 0},
    {R(ImportString), "S", LONG_, RAW_, -1, 0, 0, 0, 0},
    {R(ImportFile), "S", LONG_, RAW_, -1, kAny, 0, 0, 0},
    {R(Retrieve), "", LONG_, NEG_, -1, 4, 0, 0, 0},
    {R(ClearValues), "C", INT_, STATUS_, -1, 0, 0, 0, 0},
    {R(GetValue), "CI", TEXT, RAW_, 0, 0, 0, 0, 0},
    {R(SetValue), "CIS", INT_, STATUS_, -1, 0, 0, 0, 0},
    {R(GetFormat), "C", TEXT, RAW_, 0, 0, 0, 0, 0},
    {R(SetFormat), "CS", INT_, STATUS_, -1, 0, 0, 0, 0},
    {R(GetValidate), "C", TEXT, RAW_, 0, 0, 0, 0, 0},
    {R(SetValidate), "CS", INT_, STATUS_, -1, 0, 0, 0, 0},
    {R(GetText), "", TEXT, RAW_, 0, 0, 0, 0, 0},
    {R(SetText), "S", INT_, STATUS_, -1, 0, 0, 0, 0},
    {R(Find), "SLL", LONG_, RAW_, -1, 0, 0, 0, 0},
    {R(FindGroupChange), "LI", LONG_, RAW_, -1, 0, 0, 0, 0},
    {R(FindRequired), "BRRRF", INT_, ZERO_, -1, 0, 0, 0, 0},
    {R(GetNextModified), "LB", LONG_, NEG_, -1, 0, 0, 0, 0},
    {R(GetSQLPreview), "", TEXT, RAW_, 0, 0, 0, 0, 0},
    {R(SetSQLPreview), "S", INT_, STATUS_, -1, 0, 0, 0, 0},
    {R(GetUpdateStatus), "RR", INT_, STATUS_, -1, 0, 0, 0, 0},
    {R(DBCancel), "", INT_, NEG_, -1, 0, 0, 0, 0},
    {R(DBErrorCode), "", LONG_, RAW_, 0, 0, 0, 0, 0},
    {R(DBErrorMessage), "", TEXT, RAW_, 0, 0, 0, 0, 0},
    {R(GroupCalc), "", INT_, STATUS_, -1, 0, 0, 0, 0},
    {R(OleActivate), "LCI", INT_, STATUS_, -1, 0, 0, 0, 0},
    {R(SetPosition), "SSF", INT_, STATUS_, -1, 0, 0, 0, 0},
    {R(SetDetailHeight), "LLL", INT_, STATUS_, -1, 0, 0, 0, 0},
    {R(RowsDiscard), "LLB", INT_, STATUS_, -1, 0, 0, 0, 0},
    {R(RowsCopy), "LLBOLB", INT_, STATUS_, -1, 0, 0, 0, 0},
    {R(RowsMove), "LLBOLB", INT_, STATUS_, -1, 0, 0, 0, 0},
    {R(ResetUpdate), "", INT_, STATUS_, -1, 0, 0, 0, 0},
    {R(ResetTransObject), "", INT_, STATUS_, -1, 4, 0, 0, 0},
    {R(ShareData), "O", INT_, ZERO_, -1, 0, 0, 0, 0},
    {R(ShareDataOff), "", INT_, ZERO_, -1, 0, 0, 0, 0},
    {R(GetRowId), "L", LONG_, RAW_, 0, 0, 0, 0, 0},
    {R(GetRowFromId), "L", LONG_, RAW_, 0, 0, 0, 0, 0},
    {R(GetStateStatus), "", NOVALUE, RAW_, 0, 0, 0, 0, 0},
    {R(GetMessageText), "", TEXT, RAW_, 0, 0, 0, 0, 0},
    {R(Describe), "S", TEXT, RAW_, 0, 0, 0, 0, 0},
    {R(Modify), "S", TEXT, RAW_, 0, 0, 0, 0, 0},
    {R(CrosstabDialog), "", INT_, STATUS_, -1, 0, 0, 0, 0},
    {R(GetBandAtPointer), "", TEXT, RAW_, 0, 0, 0, 0, 0},
    {R(GetObjectAtPointer), "", TEXT, RAW_, 0, 0, 0, 0, 0},
    {R(GenerateHTMLForm), "RRS", INT_, STATUS_, -1, 0, 0, 0, 0},
    {R(SetHTMLAction), "SS", INT_, RAW_, -1, 0, 0, 0, 0},
    {R(SaveAsAscii), "S", INT_, STATUS_, -1, kAny, 0, 0, 0},
    {R(GenerateResultSet), "", INT_, NEG_, -1, 0, 0, 0, 0},
    {R(GetChild), "SR", INT_, STATUS_, -1, 0, 0, 0, 0},
    {R(GenerateResultSet_RS), "R", INT_, NEG_, -1, 0, 0, 0, 0},
    {R(CreateFrom_RS), "O", INT_, NEG_, -1, 0, 0, 0, 0},
    {R(Clear), "", INT_, RAW_, -1, 0, 0, 0, 0},
    {R(Copy), "", INT_, RAW_, -1, 0, 0, 0, 0},
    {R(Cut), "", INT_, RAW_, -1, 0, 0, 0, 0},
    {R(Paste), "", INT_, RAW_, -1, 0, 0, 0, 0},
    {R(ReplaceText), "S", INT_, RAW_, -1, 0, 0, 0, 0},
    {R(Scroll), "I", INT_, RAW_, -1, 0, 0, 0, 0},
    {R(SelectText), "II", INT_, RAW_, -1, 0, 0, 0, 0},
    {R(Undo), "", INT_, RAW_, -1, 0, 0, 0, 0},
    {R(CanUndo), "", BOOL_, RAW_, 0, 0, 0, 0, 0},
    {R(LineCount), "", INT_, RAW_, -1, 0, 0, 0, 0},
    {R(Position), "", INT_, RAW_, -1, 0, 0, 0, 0},
    {R(SelectedStart), "", INT_, RAW_, -1, 0, 0, 0, 0},
    {R(SelectedLength), "", INT_, RAW_, -1, 0, 0, 0, 0},
    {R(SelectedLine), "", INT_, RAW_, -1, 0, 0, 0, 0},
    {R(SelectedText), "", TEXT, RAW_, 0, 0, 0, 0, 0},
    {R(TextLine), "", TEXT, RAW_, 0, 0, 0, 0, 0},
    {R(GetItemString), "LC", TEXT, RAW_, 0, 0, 0, 0, 0},
    {R(GetItemFormattedString), "LC", TEXT, RAW_, 0, 0, 0, 0, 0},
    {R(GetItemUnformattedString), "LC", TEXT, RAW_, 0, 0, 0, 0, 0},
    {R(GetItemNumber), "LC", NUMBER, RAW_, 0, 0, 0, 0, 0},
    {R(GetItemDecimal), "LC", OTHER, RAW_, 0, 0, 0, 0, 0},
    {R(GetItemDate), "LC", OTHER, RAW_, 0, 0, 0, 0, 0},
    {R(GetItemDateTime), "LC", OTHER, RAW_, 0, 0, 0, 0, 0},
    {R(GetItemTime), "LC", OTHER, RAW_, 0, 0, 0, 0, 0},
    {R(GetItemStatus), "LCB", STATUSENUM, RAW_, -1, 0, 0, 0, 0},
    {R(SetItemStatus), "LCBE", INT_, STATUS_, -1, 0, 0, 0, 0},
    {R(SetItem), "LCL", INT_, STATUS_, -1, 0, 0, 0, 0},
    {R(GetChanges), "R", LONG_, RAW_, -1, 0, 0, 0, 0},
    {R(SetChanges), "L", INT_, RAW_, -1, 0, 0, 0, 0},
    {R(GetFullState), "R", LONG_, RAW_, -1, 0, 0, 0, 0},
    {R(SetFullState), "L", INT_, RAW_, -1, 0, 0, 0, 0},
    {R(GetTrans), "O", INT_, RAW_, -1, 0, 0, 0, 0},
    {R(SetTrans), "O", INT_, RAW_, -1, 4, 0, 0, 0},
    {R(SetTransObject), "O", INT_, STATUS_, -1, 4, 0, 0, 0},
};
#undef R

std::vector<OT_DATA_NODE> argsOf(const char* kinds)
{
    std::vector<OT_DATA_NODE> args;
    for (const char* k = kinds; *k; ++k)
        args.push_back(argOf(*k));
    return args;
}

/* What a mapping makes of a work result. */
long mapped(Mapping m, long r)
{
    switch (m) {
    case STATUS_: return r >= 0 ? 1 : -1;
    case ZERO_: return r == 0 ? 1 : -1;
    case NEG_: return r < 0 ? -1 : r;
    case POS_: return r > 0 ? 1 : -1;
    case DONE_: return 1;
    case PRINT_: return r == -1 ? -1 : 1;
    default: return r;
    }
}

TEST(Routines, TheTableHasEveryRoutineOnce)
{
    EXPECT_EQ(sizeof kExpected / sizeof kExpected[0], 121u);
    EXPECT_EQ(kRoutineCount, 121);
    for (const Expected& e : kExpected)
        EXPECT_NE(rfFindRoutine(e.name), nullptr) << e.name;
}

TEST(Routines, NoGridValueOfEveryRoutine)
{
    Script script;
    g_class = 0; /* an object of no grid class */
    for (const Expected& e : kExpected) {
        SCOPED_TRACE(e.name);
        OT_DATA_NODE out{};
        long answer = script.call(e.entry, argsOf(e.args), &out);
        EXPECT_EQ(g_work.calls, 0);
        if (e.kind == NOVALUE) {
            EXPECT_EQ(answer, 0);
            continue;
        }
        EXPECT_EQ(answer, 1);
        if (strchr(e.args, 'C')) { /* a column needs a grid to be read: null */
            EXPECT_TRUE(out.flags & OT_FLAG_NULL);
        } else if (e.kind == TEXT) {
            EXPECT_STREQ(reinterpret_cast<const char*>(out.data), "");
        } else if (e.kind == BOOL_) {
            EXPECT_EQ(out.data, 0u);
        } else if (e.kind != OTHER && e.kind != NUMBER) {
            EXPECT_FALSE(out.flags & OT_FLAG_NULL);
            EXPECT_EQ(resultOf(out), e.no_grid);
        }
    }
}

TEST(Routines, MappingOfNegativeZeroAndPositiveWorkResults)
{
    Script script;
    for (const Expected& e : kExpected) {
        if (e.kind != INT_ && e.kind != LONG_ && e.kind != BOOL_)
            continue;
        for (long r : {-3L, -1L, 0L, 5L}) {
            SCOPED_TRACE(std::string(e.name) + " " + std::to_string(r));
            g_work.answer = r;
            g_work.calls = 0;
            OT_DATA_NODE out{};
            EXPECT_EQ(script.call(e.entry, argsOf(e.args), &out), 1);
            if (std::string(e.name) == "GetStateStatus")
                continue;
            EXPECT_EQ(g_work.calls, 1);
            EXPECT_EQ(g_work.routine, e.name);
            if (e.kind == BOOL_) {
                EXPECT_EQ(out.data, r > 0 ? 1u : 0u);
            } else {
                EXPECT_EQ(resultOf(out), mapped(e.mapping, r));
            }
            EXPECT_FALSE(out.flags & OT_FLAG_NULL);
        }
    }
}

TEST(Routines, TextResultsAreCopiesAndNoTextIsEmpty)
{
    Script script;
    for (const Expected& e : kExpected) {
        if (e.kind != TEXT)
            continue;
        SCOPED_TRACE(e.name);
        OT_DATA_NODE out{};
        g_work.text = "answer";
        script.call(e.entry, argsOf(e.args), &out);
        EXPECT_EQ(out.type, OT_TYPE_STRING);
        EXPECT_STREQ(reinterpret_cast<const char*>(out.data), "answer");
        g_work.text = nullptr;
        script.call(e.entry, argsOf(e.args), &out);
        EXPECT_STREQ(reinterpret_cast<const char*>(out.data), "");
    }
}

TEST(Routines, ATextWorkThatLeftForTheFrameGivesNull)
{
    // another grid (a child the work reached) found gone: the routine's own grid lives on
    Script script;
    RF_INSTANCE* const other = reinterpret_cast<RF_INSTANCE*>(0x6160);
    for (const Expected& e : kExpected) {
        if (e.kind != TEXT)
            continue;
        SCOPED_TRACE(e.name);
        OT_DATA_NODE out{};
        g_work.gone = other;
        script.call(e.entry, argsOf(e.args), &out);
        g_work.gone = nullptr;
        EXPECT_EQ(out.type, OT_TYPE_STRING);
        EXPECT_TRUE(out.flags & OT_FLAG_NULL);
        EXPECT_EQ(out.data, 0u);
    }
}

TEST(Routines, SecuredSessionsAreRefusedBeforeAnyArgument)
{
    Script script;
    for (unsigned long bits : {4ul, 64ul, 1ul}) {
        script.secure(bits);
        for (const Expected& e : kExpected) {
            SCOPED_TRACE(std::string(e.name) + " " + std::to_string(bits));
            bool refused = e.security == kAny || (e.security & bits);
            g_work.calls = 0;
            g_raised.clear();
            OT_DATA_NODE out{};
            long answer = script.call(e.entry, argsOf(e.args), &out);
            if (refused) {
                EXPECT_EQ(answer, 0);
                EXPECT_EQ(g_work.calls, 0);
                EXPECT_EQ(g_raised, std::vector<long>{20569});
            } else {
                EXPECT_TRUE(g_raised.empty());
            }
        }
    }
    script.secure(0);
}

TEST(Routines, NullArgumentGivesNullAndNoWork)
{
    Script script;
    const char* passed_on[] = {"SetSort", "SetFilter", "GetRowId", "GetRowFromId", "SaveAsAscii", "ImportString",
                               "ImportFile"};
    for (const Expected& e : kExpected) {
        if (!*e.args || e.kind == NOVALUE)
            continue;
        bool keeps = false;
        for (const char* n : passed_on)
            keeps = keeps || strcmp(n, e.name) == 0;
        if (keeps || e.args[0] != 'L')
            continue;
        SCOPED_TRACE(e.name);
        std::vector<OT_DATA_NODE> args = argsOf(e.args);
        args[0] = nullLong();
        g_work.calls = 0;
        OT_DATA_NODE out{};
        EXPECT_EQ(script.call(e.entry, args, &out), 1);
        EXPECT_EQ(g_work.calls, 0);
        EXPECT_TRUE(out.flags & OT_FLAG_NULL);
    }
    /* SetSort passes a null text on as none (the operation asks) and never answers null */
    OT_DATA_NODE out{};
    script.call(RF_SetSort, {{0, OT_FLAGS_NULL_APART, OT_TYPE_STRING}}, &out);
    EXPECT_EQ(g_work.calls, 1);
    EXPECT_EQ(g_work.args, std::vector<long>{0});
    EXPECT_FALSE(out.flags & OT_FLAG_NULL);
}

/* The rich-text grid's window: it records the messages it gets and answers 4 (the column's name
 * when it is asked for one). */
std::vector<std::vector<long>> g_sent;
const char kRichName[] = "rich";
LRESULT CALLBACK richTextProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m >= 0x517 && m <= 0x556) {
        g_sent.push_back({static_cast<long>(m), static_cast<long>(wp), static_cast<long>(lp)});
        return m == 0x522 && wp == 1 ? reinterpret_cast<LRESULT>(kRichName) : 4;
    }
    return DefWindowProcA(w, m, wp, lp);
}

TEST(Routines, RichTextGridsGetTheMessageWithItsParameters)
{
    Script script;
    WNDCLASSA wc{};
    wc.lpfnWndProc = richTextProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "qwTestRichTextGrid";
    RegisterClassA(&wc);
    HWND window = CreateWindowA(wc.lpszClassName, "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    g_grid->presentation_style = RF_STYLE_RICHTEXT;
    g_grid->hwnd = window;
    for (const Expected& e : kExpected) {
        if (!e.message)
            continue;
        SCOPED_TRACE(e.name);
        std::vector<OT_DATA_NODE> args = argsOf(e.args);
        g_sent.clear();
        g_work.calls = 0;
        OT_DATA_NODE out{};
        script.call(e.entry, args, &out);
        ASSERT_EQ(g_sent.size(), 1u);
        EXPECT_EQ(g_work.calls, 0);
        auto param = [&](long word) { return word == -1 ? 2L : word == -2 ? (e.args[1] == 'F' ? 1L : 2L) : word; };
        EXPECT_EQ(g_sent[0], (std::vector<long>{static_cast<long>(e.message), param(e.wparam),
                                                e.lparam == -1 && e.args[0] == 'S' ? g_sent[0][2] : param(e.lparam)}));
    }
    g_grid->hwnd = nullptr;
    DestroyWindow(window);
}

/* ---- routines with argument handling of their own */

struct SaveAsCall {
    long type;
    std::string file;
} g_save;
int g_saves = 0;

TEST(Routines, SaveAsTypeValuesAndHeadings)
{
    Script script;
    rfRoutineExchangeWork(nullptr); /* the routine's own work */
    RF_DATA_HOOKS rows = rfDataHooks();
    rows.save_as = [](RF_INSTANCE*, long type, const char* file) -> long {
        ++g_saves;
        g_save = {type, file ? file : "<ask>"};
        return 0;
    };
    RF_DATA_HOOKS saved = rfDataExchangeHooks(rows);
    const long kCodes[19] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 17, 18, 19, 20};
    for (long v = 0; v <= 18; ++v)
        for (bool headings : {false, true}) {
            SCOPED_TRACE(std::to_string(v) + (headings ? " with headings" : ""));
            OT_DATA_NODE out{};
            script.call(RF_SaveAs, {textArg("out.txt"), intArg(v), flagArg(headings)}, &out);
            EXPECT_EQ(g_save.type, headings ? -kCodes[v] : kCodes[v]);
            EXPECT_EQ(g_save.file, "out.txt");
            EXPECT_EQ(resultOf(out), 1);
        }
    OT_DATA_NODE out{};
    script.call(RF_SaveAs, {}, &out);
    EXPECT_EQ(g_save.type, -2);
    EXPECT_EQ(g_save.file, "<ask>");
    rfDataExchangeHooks(saved);
}

uint16_t g_kind = 0;
std::string g_source;

TEST(Routines, ImportKindWords)
{
    Script script;
    rfRoutineExchangeWork(nullptr);
    RF_DATA_HOOKS rows = rfDataHooks();
    rows.import = [](RF_INSTANCE*, RF_IMPORT_REQUEST* r) -> long {
        g_kind = r ? r->kind : 0;
        g_source = r && r->source ? r->source : "";
        return 3;
    };
    RF_DATA_HOOKS saved = rfDataExchangeHooks(rows);
    auto type = [](long v) { return OT_DATA_NODE{static_cast<unsigned long>(v), OT_FLAGS_INLINE16 | OT_FLAG_ENUM, 16458}; };
    struct Case {
        long(QWAPI* entry)(obthis*, unsigned long);
        std::vector<OT_DATA_NODE> args;
        uint16_t kind;
    } cases[] = {
        {RF_ImportClipboard, {}, 257},
        {RF_ImportString, {textArg("a\tb")}, 258},
        {RF_ImportFile, {textArg("f.txt")}, 4},
        {RF_ImportString, {type(1), textArg("t")}, 258},
        {RF_ImportString, {type(2), textArg("t")}, 2050},
        {RF_ImportString, {type(15), textArg("t")}, 1026},
        {RF_ImportClipboard, {type(15)}, 1025},
        {RF_ImportFile, {type(7), textArg("f.dbf")}, 520},
        {RF_ImportFile, {type(8), textArg("f.dbf")}, 520},
        {RF_ImportString, {type(7), textArg("t")}, 128},
        {RF_ImportFile, {type(1), textArg("f.txt"), longArg(2), longArg(5)}, 264},
    };
    for (const Case& c : cases) {
        g_kind = 0;
        OT_DATA_NODE out{};
        script.call(c.entry, c.args, &out);
        EXPECT_EQ(g_kind, c.kind);
        EXPECT_EQ(resultOf(out), 3);
    }
    OT_DATA_NODE out{};
    script.call(RF_ImportClipboard, {{0, OT_FLAGS_INLINE16 | OT_FLAG_ENUM | OT_FLAG_NULL, 16458}}, &out);
    EXPECT_EQ(resultOf(out), -3); /* a null import type */
    rfDataExchangeHooks(saved);
}

TEST(Routines, RowIdsWithOneArgumentUseThePrimaryBuffer)
{
    Script script;
    rfRoutineExchangeWork(nullptr);
    OT_DATA_NODE out{};
    script.call(RF_GetRowId, {longArg(2)}, &out);
    EXPECT_EQ(resultOf(out), 2);
    script.call(RF_GetRowFromId, {longArg(3)}, &out);
    EXPECT_EQ(resultOf(out), 3);
    script.call(RF_GetRowId, {longArg(2), intArg(1)}, &out);
    EXPECT_EQ(resultOf(out), -1); /* the delete buffer is empty */
    script.call(RF_RowCount, {}, &out);
    EXPECT_EQ(resultOf(out), 3);
    script.call(RF_SelectRow, {longArg(0), flagArg(true)}, &out);
    script.call(RF_IsSelected, {longArg(2)}, &out);
    EXPECT_EQ(out.type, OT_TYPE_BOOL);
    EXPECT_EQ(out.data, 1u);
    g_raised.clear();
    script.call(RF_SetColumn, {textArg("nosuch")}, &out);
    EXPECT_EQ(g_raised, std::vector<long>{20506});
    EXPECT_TRUE(out.flags & OT_FLAG_NULL);
    script.call(RF_Describe, {textArg("rowframe.data")}, &out);
    EXPECT_STREQ(reinterpret_cast<const char*>(out.data), "r1\t1\r\nr2\t2\r\nr3\t3");
}

/* ---- grid messages */

TEST(GridMessages, DispatchOfTheMessagesOfThisLayer)
{
    Script script;
    RF_DATA_HOOKS saved = rfDataExchangeHooks(RF_DATA_HOOKS{});
    RF_INSTANCE* g = g_grid;
    RF_GOB* tab[1] = {g->definition->columns[1].object};
    g->definition->tab_columns = tab;
    g->definition->tab_column_count = 1;
    g->definition->current_row = 1;
    g->definition->current_column = 0;
    int handled = 0;
    LRESULT name_address = rfGridDispatch(g, nullptr, 0x522, 1, 0, &handled);
    EXPECT_EQ(name_address, reinterpret_cast<LRESULT>(tab[0]->name)); /* the address of the name */
    EXPECT_STREQ(reinterpret_cast<const char*>(name_address), "a");
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(rfGridDispatch(g, nullptr, 0x522, 0, 0, &handled), 1);
    EXPECT_EQ(rfGridDispatch(g, nullptr, 0x528, 0, 0, &handled), 3);
    EXPECT_EQ(rfGridDispatch(g, nullptr, 0x521, 0, 0, &handled), 2);
    for (UINT m : {0x533u, 0x534u}) {
        rfGridDispatch(g, nullptr, m, 0, 0, &handled);
        EXPECT_EQ(handled, 0) << m; /* default processing */
    }
    EXPECT_EQ(rfGridDispatch(g, nullptr, 0x53C, 0, 0, &handled), -1);
    /* a nested child whose row's child cannot be resolved counts 0 rows */
    g->view_flags2 |= RF_VIEW2_NESTED_CHILD;
    EXPECT_EQ(rfGridDispatch(g, nullptr, 0x528, 0, 0, &handled), 0);
    g->view_flags2 &= ~RF_VIEW2_NESTED_CHILD;
    const char* name = nullptr;
    for (UINT m = 0x517; m <= 0x556; ++m)
        EXPECT_TRUE(rfGridMessageName(m, &name) && name && *name) << m;
    EXPECT_FALSE(rfGridMessageName(0x557, &name));
    g->definition->tab_columns = nullptr;
    g->definition->tab_column_count = 0;
    rfDataExchangeHooks(saved);
}

TEST(GridMessages, SendMessageAnswersZeroForAWindowThatIsNoGrid)
{
    HWND plain = CreateWindowA("STATIC", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(rfSendMessage(plain, 0x528, 0, 0), 0);
    DestroyWindow(plain);
    EXPECT_EQ(rfSendMessage(plain, 0x528, 0, 0), 0);
}

/* ---- the item-value routines with their real works */

/* RF_GetItemNumber's double, read from the return slot. */
double itemNumber(Script& script, std::vector<OT_DATA_NODE> args, bool* is_null)
{
    obthis* s = script.session.get();
    ob_set_curr_rtinst_and_return(s, kObject);
    ot_set_arglist(s, args.data(), nullptr);
    RF_GetItemNumber(s, static_cast<unsigned long>(args.size()));
    ob_unset_curr_rtinst_and_return(s);
    double d = 0;
    unsigned short group = 0;
    OT_RETURN_VAL* slot = ot_take_return_double(s, &d, &group);
    *is_null = slot && (slot->node.flags & OT_FLAG_NULL);
    return d;
}

TEST(ItemRoutines, GettersCheckTheColumnTypeRowAndName)
{
    Script script;
    rfRoutineExchangeWork(nullptr);
    bool is_null = true;
    EXPECT_EQ(itemNumber(script, {longArg(2), intArg(2)}, &is_null), 2.0);
    EXPECT_FALSE(is_null);
    EXPECT_EQ(itemNumber(script, {longArg(3), textArg("b")}, &is_null), 3.0);
    EXPECT_TRUE(g_raised.empty());
    /* a char column does not fit: 20512, and the initial -1.0 */
    EXPECT_EQ(itemNumber(script, {longArg(2), intArg(1)}, &is_null), -1.0);
    EXPECT_FALSE(is_null);
    EXPECT_EQ(g_raised, std::vector<long>{20512});
    /* a row beyond the buffer: 20506 */
    g_raised.clear();
    itemNumber(script, {longArg(9), intArg(2)}, &is_null);
    EXPECT_EQ(g_raised, std::vector<long>{20506});
    /* an unknown name: 20506 and null */
    g_raised.clear();
    itemNumber(script, {longArg(1), textArg("zz")}, &is_null);
    EXPECT_EQ(g_raised, std::vector<long>{20506});
    EXPECT_TRUE(is_null);
    g_raised.clear();
    OT_DATA_NODE out{};
    EXPECT_EQ(script.call(RF_GetItemString, {longArg(1), intArg(1)}, &out), 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(out.data), "r1");
    script.call(RF_GetItemString, {longArg(1), intArg(2)}, &out);
    EXPECT_STREQ(reinterpret_cast<const char*>(out.data), "");
    EXPECT_EQ(g_raised, std::vector<long>{20512});
}

TEST(ItemRoutines, SetItemConvertsByColumnTypeAndRefusesOtherValues)
{
    Script script;
    rfRoutineExchangeWork(nullptr);
    OT_DATA_NODE out{};
    bool is_null = false;
    /* a string into a long column: -1 and nothing changes */
    EXPECT_EQ(script.call(RF_SetItem, {longArg(1), intArg(2), textArg("7")}, &out), 1);
    EXPECT_EQ(resultOf(out), -1);
    EXPECT_EQ(itemNumber(script, {longArg(1), intArg(2)}, &is_null), 1.0);
    script.call(RF_SetItem, {longArg(1), intArg(2), longArg(7)}, &out);
    EXPECT_EQ(resultOf(out), 1);
    EXPECT_EQ(itemNumber(script, {longArg(1), intArg(2)}, &is_null), 7.0);
    script.call(RF_GetItemStatus, {longArg(1), intArg(2), intArg(0)}, &out);
    EXPECT_EQ(resultOf(out), 1);
    /* a null number sets null and answers 1 */
    script.call(RF_SetItem, {longArg(1), intArg(2), nullLong()}, &out);
    EXPECT_EQ(resultOf(out), 1);
    EXPECT_FALSE(out.flags & OT_FLAG_NULL);
    itemNumber(script, {longArg(1), intArg(2)}, &is_null);
    EXPECT_TRUE(is_null);
    EXPECT_TRUE(g_raised.empty());
}

TEST(ItemRoutines, DateGettersWantTheirOwnKindExactly)
{
    Script script;
    rfRoutineExchangeWork(nullptr);
    rfFree(g_grid);
    char error[RF_COMPILE_ERROR_SIZE] = {};
    g_grid = rfCompile("release 9;\ntable(column=(type=date name=d) column=(type=decimal(2) name=e))\n"
                       "data(2024-05-06 1.25)\n", error, nullptr, 0);
    ASSERT_TRUE(g_grid) << error;
    rfSetupInstance(g_grid);
    OT_DATA_NODE out{};
    EXPECT_EQ(script.call(RF_GetItemDate, {longArg(1), intArg(1)}, &out), 1);
    EXPECT_EQ(out.type, OT_TYPE_DATE);
    ASSERT_FALSE(out.flags & OT_FLAG_NULL);
    const auto* t = reinterpret_cast<const PSH_TIME*>(out.data);
    EXPECT_EQ(t->year + 1900, 2024);
    EXPECT_EQ(t->month + 1, 5);
    EXPECT_EQ(t->day, 6);
    EXPECT_TRUE(g_raised.empty());
    script.call(RF_GetItemDateTime, {longArg(1), intArg(1)}, &out);
    EXPECT_TRUE(out.flags & OT_FLAG_NULL);
    EXPECT_EQ(g_raised, std::vector<long>{20512});
    bool is_null = true;
    EXPECT_EQ(itemNumber(script, {longArg(1), intArg(2)}, &is_null), 1.25);
    EXPECT_FALSE(is_null);
}

/* FindRequired starts where its row and column variables stand and writes what it found back
 * into them and into the name variable, also when it found nothing. */
TEST(FindRequiredRoutine, ReadsItsReferencesAndWritesTheFindBack)
{
    Script script;
    rfRoutineExchangeWork(nullptr);
    rfFree(g_grid);
    char error[RF_COMPILE_ERROR_SIZE] = {};
    g_grid = rfCompile("release 9;\ndetail(height=80)\ntable(column=(type=char(10) name=a) column=(type=long name=b))\n"
                       "column(band=detail id=1 name=a x=1 y=1 width=50 height=20 tabsequence=10)\n"
                       "column(band=detail id=2 name=b_obj x=60 y=1 width=50 height=20 edit.required=yes)\n"
                       "data(\"r1\" 1 \"r2\" 2 \"r3\" 3)\n",
                       error, nullptr, 0);
    ASSERT_TRUE(g_grid) << error;
    rfSetupInstance(g_grid);
    rfRowStoreItem(g_grid, 1, 2, nullptr);
    rfRowStoreItem(g_grid, 2, 2, nullptr);
    obthis* s = script.session.get();
    OT_DATA_NODE row{}, column{}, name{0, OT_FLAGS_NULL_APART, OT_TYPE_STRING};
    OT_REFPAK* packs[3] = {ot_build_simple_refpak(s, &row, OB_NO_GROUP), ot_build_simple_refpak(s, &column, OB_NO_GROUP),
                           ot_build_simple_refpak(s, &name, OB_NO_GROUP)};
    auto find = [&](long from_row, long from_column) {
        row = longArg(from_row);
        column = intArg(from_column);
        OT_DATA_NODE out{};
        const std::vector<OT_DATA_NODE> args = {intArg(RF_PRIMARY),
                                                {reinterpret_cast<unsigned long>(packs[0]), OT_PASS_BYREF, OT_TYPE_LONG},
                                                {reinterpret_cast<unsigned long>(packs[1]), OT_PASS_BYREF, OT_TYPE_INT},
                                                {reinterpret_cast<unsigned long>(packs[2]), OT_PASS_BYREF, OT_TYPE_STRING},
                                                flagArg(false)};
        EXPECT_EQ(script.call(RF_FindRequired, args, &out), 1);
        EXPECT_EQ(resultOf(out), 1);
        return std::to_string(static_cast<long>(row.data)) + " " + std::to_string(static_cast<int16_t>(column.data)) +
               " " + (ot_node_is_null(&name) ? "(null)" : static_cast<const char*>(ot_node_ptr(&name)));
    };
    struct Case {
        long row, column;
        const char* found;
    } cases[] = {
        {1, 1, "2 2 b_obj"}, // the first null required item
        {2, 3, "3 2 b_obj"}, // past the last column: on at column 1 of the next row
        {4, 1, "0 0 "},      // beyond the rows: nothing, and the variables say so
    };
    for (const Case& c : cases)
        EXPECT_EQ(find(c.row, c.column), c.found) << c.row << "/" << c.column;
    for (OT_REFPAK* p : packs)
        ot_free_refpak(s, p);
    ot_free_val_ptr(s, &name);
}

/* GetChild makes the child grid object its variable holds stand for the child of the named report
 * of a composite grid; a name without a child answers -1 and leaves the object alone. */
TEST(GetChildRoutine, TheReferencedObjectStandsForTheChild)
{
    Script script;
    rfRoutineExchangeWork(nullptr);
    RF_DATA_HOOKS rows = rfDataHooks();
    rows.load_child_definition = [](RF_INSTANCE*, RF_INSTANCE*, const char*) -> RF_INSTANCE* {
        char error[RF_COMPILE_ERROR_SIZE] = {};
        return rfCompile("release 9;\ndetail(height=20)\ntable(column=(type=long name=v))\n", error, nullptr, 0);
    };
    rows.load_nested_rows = [](RF_INSTANCE*, RF_INSTANCE*, const char*, const char*, int, long) -> long { return 1; };
    RF_DATA_HOOKS saved = rfDataExchangeHooks(rows);
    rfFree(g_grid);
    char error[RF_COMPILE_ERROR_SIZE] = {};
    g_grid = rfCompile("release 9;\nrowframe(units=1 processing=5)\ndetail(height=60)\ntable(column=(type=long name=id))\n"
                       "report(band=detail dataobject=\"kid\" x=\"0\" y=\"0\" width=\"100\" height=\"50\" name=r1)\n",
                       error, nullptr, 0);
    ASSERT_TRUE(g_grid) << error;
    rfSetupInstance(g_grid);
    obthis* s = script.session.get();
    constexpr unsigned short kChildGridClass = 16516;
    qwt::TestInstance child_object{nullptr, 2};
    OT_DATA_NODE variable{reinterpret_cast<unsigned long>(&child_object), OT_FLAGS_APART, kChildGridClass};
    OT_REFPAK* pack = ot_build_simple_refpak(s, &variable, OB_NO_GROUP);
    const OT_DATA_NODE reference{reinterpret_cast<unsigned long>(pack), OT_PASS_BYREF, kChildGridClass};
    OT_DATA_NODE out{};
    EXPECT_EQ(script.call(RF_GetChild, {textArg("id"), reference}, &out), 1);
    EXPECT_EQ(resultOf(out), -1) << "no object of that name has a child";
    EXPECT_EQ(ob_get_underlying_object(s, &child_object), nullptr);
    EXPECT_EQ(script.call(RF_GetChild, {textArg("R1"), reference}, &out), 1);
    EXPECT_EQ(resultOf(out), 1);
    RF_INSTANCE* child = rfOpGetChild(g_grid, "r1");
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(ob_get_underlying_object(s, &child_object), child);
    EXPECT_EQ(ob_get_long_field(s, &child_object, 0), 0) << "a windowless child has no window";
    EXPECT_TRUE(g_raised.empty());
    ot_free_refpak(s, pack);
    rfDataExchangeHooks(saved);
}

} // namespace
