// Loading of the grid engine (qwrfeng): on the first need the library is loaded by full path from
// the runtime's folder, its entries bound by name into process-wide slots (engine_entries.def, in
// that order), and the data-store window setting read and handed to the engine. A missing library
// is no error: the slots stay null and the next need tries again. The library stays until qwcore
// is unloaded.
//
// Relies on the window layer's profile reading.
#include "windows/grid/engine.h"

#include "foundation/foundation.h"

namespace qw::windows::grid {

namespace {

constexpr const char* kEngineLibrary = "qwrfeng.dll";

constexpr const char* kEntryNames[] = {
#define FN_RF_ENTRY(name) #name,
#include "windows/grid/engine_entries.def"
#undef FN_RF_ENTRY
};
static_assert(sizeof kEntryNames / sizeof kEntryNames[0] == kEngineEntryCount, "one name per slot");

struct EngineState {
    HMODULE library = nullptr;
    HMODULE loaded = nullptr;  // doubles as the loaded flag
    long stores_get_window = 1;
    FARPROC slots[kEngineEntryCount] = {};
} g_engine;

}  // namespace

FARPROC engine_slot(EngineEntry entry)
{
    return entry >= 0 && entry < kEngineEntryCount ? g_engine.slots[entry] : nullptr;
}

FARPROC exchange_engine_slot(EngineEntry entry, FARPROC replacement)
{
    if (entry < 0 || entry >= kEngineEntryCount)
        return nullptr;
    FARPROC previous = g_engine.slots[entry];
    g_engine.slots[entry] = replacement;
    return previous;
}

bool data_stores_have_windows() { return g_engine.stores_get_window != 0; }

}  // namespace qw::windows::grid

using namespace qw::windows::grid;

extern "C" {

void QWAPI FN_RFEngineLoad(void)
{
    if (g_engine.loaded)
        return;
    // Read on every attempt until one loads the engine, then never again.
    g_engine.stores_get_window = FN_GetDataStoreHWNDUsage();
    // A missing library fails the load quietly: no box about it.
    const UINT mode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE library = os_open_companion(kEngineLibrary);
    SetErrorMode(mode);
    g_engine.library = g_engine.loaded = library;
    if (!library)
        return;
    for (int k = 0; k < kEngineEntryCount; ++k)
        g_engine.slots[k] = GetProcAddress(library, kEntryNames[k]);
    if (auto behaviour = engine_entry<SetBehaviourFn>(entry_rfSetDataStoreHWndBehavior))
        behaviour(g_engine.stores_get_window);
}

void QWAPI FN_RFEngineFree(void)
{
    if (g_engine.library)
        FreeLibrary(g_engine.library);
    g_engine.library = g_engine.loaded = nullptr;
    for (FARPROC& slot : g_engine.slots)
        slot = nullptr;
}

long QWAPI FN_RFSetEventFlags(HWND window, unsigned long first, unsigned long second, void* grid_instance)
{
    auto entry = engine_entry<SetEventFlagsFn>(entry_rfSetEventFlags);
    return entry ? entry(window, first, second, grid_instance) : -1;
}

long QWAPI FN_RFSetRC(HWND window, long code, void* grid_instance)
{
    auto entry = engine_entry<SetRCFn>(entry_rfSetRC);
    return entry && (window || grid_instance) ? entry(window, code, grid_instance) : -1;
}

LRESULT QWAPI FN_RFSendMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    auto entry = engine_entry<SendMessageFn>(entry_rfSendMessage);
    return entry ? entry(window, message, wparam, lparam) : -1;
}

long QWAPI FN_RFDestroyStore(void* grid_instance)
{
    auto entry = engine_entry<DestroyFn>(entry_DS_Destroy);
    return entry && grid_instance ? entry(grid_instance) : -1;
}

char* QWAPI FN_RFDefaultArgs(qwstg_context* context, const char* statement, void* session, const void* arguments,
                             short* index)
{
    if (index != nullptr)
        *index = -2;
    FN_RFEngineLoad();
    auto entry = engine_entry<DefaultArgsFn>(entry_rfDefaultArgs);
    return entry ? entry(context, statement, session, arguments, index) : nullptr;
}

void QWAPI FN_RFDefaultArgsFree(qwstg_context* context, char* text)
{
    if (auto entry = engine_entry<DefaultArgsFreeFn>(entry_rfDefaultArgsFree))
        entry(context, text);
}

char* QWAPI FN_RFSyntaxFromDesc(qwstg_context* context, qwstg_subpool* pool, const void* description,
                                const char* style, char* error)
{
    FN_RFEngineLoad();
    auto entry = engine_entry<SyntaxFromDescFn>(entry_rfSyntaxFromDesc);
    return entry ? entry(context, pool, description, nullptr, nullptr, style, error) : nullptr;
}

void* QWAPI FN_RFCompile(const char* syntax, char* error, void* session)
{
    FN_RFEngineLoad();
    auto entry = engine_entry<CompileFn>(entry_rfCompile);
    return entry ? entry(syntax, error, session, 0) : nullptr;
}

void QWAPI FN_RFFree(void* grid_instance)
{
    if (auto entry = engine_entry<FreeFn>(entry_rfFree); entry && grid_instance)
        entry(grid_instance);
}

void QWAPI FN_RFSyntaxFree(qwstg_context* context, char* syntax)
{
    if (auto entry = engine_entry<SyntaxFreeFn>(entry_rfSyntaxFree); entry && syntax)
        entry(context, syntax);
}

HWND QWAPI FN_RFCreateWindow(DWORD style, int x, int y, int width, int height, HWND parent, int control_id,
                             HINSTANCE module, void* grid_instance)
{
    FN_RFEngineLoad();
    auto entry = engine_entry<CreateWindowFn>(entry_rfCreateWindow);
    return entry ? entry("qwrf90", nullptr, style, x, y, width, height, parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(control_id)), module, grid_instance)
                 : nullptr;
}

char* QWAPI FN_RFModify(HWND window, const char* statements)
{
    auto entry = engine_entry<ModifyFn>(entry_rfModify);
    return entry ? entry(window, statements) : nullptr;
}

char* QWAPI FN_RFDescribe(HWND window, const char* request)
{
    auto entry = engine_entry<DescribeFn>(entry_rfDescribe);
    return entry ? entry(window, request) : nullptr;
}

void QWAPI FN_RFStgFree(HWND window, char* text)
{
    if (auto entry = engine_entry<StgFreeFn>(entry_rfStgFree); entry && text)
        entry(window, text);
}

long QWAPI FN_RFSetItemString(HWND window, long row, short column, const char* text)
{
    auto entry = engine_entry<SetItemStringFn>(entry_rfSetItemString);
    return entry ? entry(window, row, column, text) : -1;
}

long QWAPI FN_RFSetItemDouble(HWND window, long row, short column, double value)
{
    auto entry = engine_entry<SetItemDoubleFn>(entry_rfSetItemDouble);
    return entry ? entry(window, row, column, &value) : -1;
}

long QWAPI FN_RFSetItemStatus(HWND window, long row, short column, long buffer, long status)
{
    auto entry = engine_entry<SetItemStatusFn>(entry_rfSetItemStatus);
    return entry ? entry(window, row, column, buffer, status) : -1;
}

long QWAPI FN_RFGetItemString(HWND window, long row, short column, char* out, short length)
{
    auto entry = engine_entry<GetItemStringFn>(entry_rfGetItemString);
    return entry ? entry(window, row, column, out, length, 0, 0) : -1;
}

long QWAPI FN_RFGetItemLength(HWND window, long row, short column)
{
    auto entry = engine_entry<GetItemLengthFn>(entry_rfGetItemLength);
    return entry ? entry(window, row, column, 0, 0) : -1;
}

long QWAPI FN_RFGetNextModifiedRow(HWND window, long row, long buffer)
{
    auto entry = engine_entry<NextModifiedRowFn>(entry_rfGetNextModifiedRow);
    return entry ? entry(window, row, buffer) : -1;
}

long QWAPI FN_RFRowsDiscard(HWND window, long first, long last, long buffer)
{
    auto entry = engine_entry<RowsDiscardFn>(entry_rfRowsDiscard);
    return entry ? entry(window, first, last, buffer) : -1;
}


// The entries of the native accessors (ole/).
typedef long(QWAPI* ColumnTypeFn)(HWND window, short column);
typedef long(QWAPI* CurrentColFn)(HWND window, long kind);
typedef long(QWAPI* SetCurrentRowColFn)(HWND window, long row, long column);
typedef long(QWAPI* GetItemDateTimeFn)(HWND window, long row, short column, PSH_TIME* out, long buffer, long original);
typedef long(QWAPI* GetItemDoubleFn)(HWND window, long row, short column, double* out, long buffer, long original);
typedef long(QWAPI* UnderMouseFn)(HWND window, char* text);

long QWAPI FN_RFGetColumnType(HWND window, short column)
{
    auto entry = engine_entry<ColumnTypeFn>(entry_rfGetColumnType);
    return entry ? entry(window, column) : 0;
}

long QWAPI FN_RFGetCurrentCol(HWND window, long kind)
{
    auto entry = engine_entry<CurrentColFn>(entry_rfGetCurrentCol);
    return entry ? entry(window, kind) : -1;
}

long QWAPI FN_RFSetCurrentRowCol(HWND window, long row, long column)
{
    auto entry = engine_entry<SetCurrentRowColFn>(entry_rfSetCurrentRowCol);
    return entry ? entry(window, row, column) : -1;
}

long QWAPI FN_RFGetItemStringOf(HWND window, long row, short column, char* out, short length, long buffer,
                                long original)
{
    auto entry = engine_entry<GetItemStringFn>(entry_rfGetItemString);
    return entry ? entry(window, row, column, out, length, buffer, original) : -1;
}

long QWAPI FN_RFGetItemDateTime(HWND window, long row, short column, PSH_TIME* out, long buffer, long original)
{
    auto entry = engine_entry<GetItemDateTimeFn>(entry_rfGetItemDateTime);
    return entry ? entry(window, row, column, out, buffer, original) : -1;
}

long QWAPI FN_RFGetItemDouble(HWND window, long row, short column, double* out, long buffer, long original)
{
    auto entry = engine_entry<GetItemDoubleFn>(entry_rfGetItemDouble);
    return entry ? entry(window, row, column, out, buffer, original) : -1;
}

long QWAPI FN_RFGetBandUnderMouse(HWND window, char* text)
{
    auto entry = engine_entry<UnderMouseFn>(entry_rfGetBandUnderMouse);
    return entry ? entry(window, text) : -1;
}

long QWAPI FN_RFGetObjectUnderMouse(HWND window, char* text)
{
    auto entry = engine_entry<UnderMouseFn>(entry_rfGetObjectUnderMouse);
    return entry ? entry(window, text) : -1;
}

}  // extern "C"
