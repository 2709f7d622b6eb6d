// The grid engine's bound entries as the window layer calls them: one slot per entry of
// engine_entries.def, null while the engine is not loaded or lacks the entry. The engine is
// another module, so its types are opaque here: a grid instance is a void*.
#ifndef QW_WINDOWS_GRID_ENGINE_H
#define QW_WINDOWS_GRID_ENGINE_H

#include <windows.h>

#include "windows/windowlayer.h"

namespace qw::windows::grid {

enum EngineEntry {
#define FN_RF_ENTRY(name) entry_##name,
#include "windows/grid/engine_entries.def"
#undef FN_RF_ENTRY
    kEngineEntryCount
};
static_assert(kEngineEntryCount == 66, "the engine's bound entries");

// The notification callback a windowless data store registers (the engine's notify function).
typedef void(CALLBACK* NotifyFunc)(HWND window, UINT message, WPARAM wparam, LPARAM lparam, void* environment);

// The signatures of the entries the window layer calls itself.
typedef void*(QWAPI* CompileFn)(const char* syntax, char* error, void* session, unsigned long flags);
typedef void*(QWAPI* LoadLibraryFn)(const char* const* libraries, long count, const char* object, obthis* session);
typedef void*(QWAPI* LoadFileFn)(const WCHAR* file, obthis* session);
typedef long(QWAPI* LoadDataFn)(const WCHAR* file, HWND window);
typedef long(QWAPI* LoadDataProgFn)(const WCHAR* file, void* grid);
typedef HWND(QWAPI* CreateWindowExFn)(DWORD ex_style, const char* class_name, const char* text, DWORD style, int x,
                                      int y, int width, int height, HWND parent, HMENU menu, HINSTANCE module,
                                      void* grid);
typedef void*(QWAPI* CreateObjectStorageFn)(HWND grid, OB_RTINST* object, obthis* session);
typedef long(QWAPI* SetNotifyFuncFn)(void* grid, NotifyFunc callback);
typedef long(QWAPI* DestroyFn)(void* grid);
typedef long(QWAPI* SetLibraryFn)(void* grid, const char* const* names, long count);
typedef long(QWAPI* SetEventFlagsFn)(HWND window, unsigned long first, unsigned long second, void* grid);
typedef LRESULT(QWAPI* SendMessageFn)(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
typedef long(QWAPI* SetBehaviourFn)(long flag);
// The six argument words of the notification being sent (the grid of the window, or without one
// the instance's), and the return code the host leaves for it.
typedef unsigned long*(QWAPI* GetNotifyArgsFn)(HWND window, void* grid);
typedef long(QWAPI* SetRCFn)(HWND window, long code, void* grid);
typedef char*(QWAPI* DefaultArgsFn)(qwstg_context* context, const char* statement, void* session,
                                    const void* arguments, short* index);
typedef void(QWAPI* DefaultArgsFreeFn)(qwstg_context* context, char* text);
typedef long(QWAPI* DragObjectCreateFn)(HWND window, long x, long y, void** object, long* row);
typedef char*(QWAPI* SyntaxFromDescFn)(qwstg_context* context, qwstg_subpool* pool, const void* description,
                                       const char* source, const void* arguments, const char* style, char* error);
typedef int(QWAPI* FreeFn)(void* grid);
typedef void(QWAPI* SyntaxFreeFn)(qwstg_context* context, char* syntax);
typedef HWND(QWAPI* CreateWindowFn)(const char* class_name, const char* text, DWORD style, int x, int y, int width,
                                    int height, HWND parent, HMENU menu, HINSTANCE module, void* grid);
typedef char*(QWAPI* ModifyFn)(HWND window, const char* statements);
typedef char*(QWAPI* DescribeFn)(HWND window, const char* request);
typedef void(QWAPI* StgFreeFn)(HWND window, char* text);
typedef long(QWAPI* SetItemStringFn)(HWND window, long row, short column, const char* text);
typedef long(QWAPI* SetItemDoubleFn)(HWND window, long row, short column, const double* value);
typedef long(QWAPI* SetItemStatusFn)(HWND window, long row, short column, long buffer, long status);
typedef long(QWAPI* GetItemStringFn)(HWND window, long row, short column, char* out, short length, long buffer,
                                     long original);
typedef long(QWAPI* GetItemLengthFn)(HWND window, long row, short column, long buffer, long original);
typedef long(QWAPI* NextModifiedRowFn)(HWND window, long row, long buffer);
typedef long(QWAPI* RowsDiscardFn)(HWND window, long first, long last, long buffer);

// The slot of an entry, null when unbound.
FARPROC engine_slot(EngineEntry entry);
template <typename Fn>
Fn engine_entry(EngineEntry entry)
{
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(engine_slot(entry)));
}
// Puts another entry into a slot and answers the one it held: the tests' stand-ins for the
// engine's notification entries.
FARPROC exchange_engine_slot(EngineEntry entry, FARPROC replacement);
// The process-wide data-store window setting read when the engine was loaded: true when data
// stores get a hidden engine window.
bool data_stores_have_windows();

// What a grid object takes once its engine window, or a windowless data store's grid instance,
// is in place: the instance as its underlying object, the event mask, a fresh object storage in
// its child object and, for a data store, the notification callback.
void attach_grid(obthis* s, CTLDATA* record, HWND window, void* grid);
// A grid control's or data store's window made by the engine from the definition its record
// names (syntax text, an entry of the session's libraries, or a report file with its rows):
// made (the record's window, null for a windowless data store), or no definition, when the
// caller makes an empty grid window itself.
enum class GridCreation { made, no_definition };
GridCreation create_grid(obthis* s, CTLDATA* record, HWND parent, DWORD style, DWORD ex_style, HINSTANCE instance);
// The grid object's child object that holds its object storage (field 27 of a grid control, 2
// of a data store) destroyed and its field cleared; nothing without one.
void destroy_child_storage(obthis* s, CTLDATA* record);
// The swap of an engine window into a grid object: made from the grid instance, or the given
// one; 1, or -1 when no window could be had (the old window then stays).
long swap_in(obthis* s, CTLDATA* record, void* grid, HWND given, bool make_window);
// The grid of a grid control's or data store's record (its object's underlying grid instance),
// its notification's argument words (null without them) and the return code handed back.
void* grid_of(obthis* s, const CTLDATA* record);
const unsigned long* notify_words(obthis* s, const CTLDATA* record);
void set_return_code(obthis* s, const CTLDATA* record, long code);

// A graph control's graph (run-time word 0), null without one; drawn into the item's rectangle
// through the engine (1), or 0 without a graph; whether its focus rectangle is drawn; destroyed
// through the engine, the word cleared.
void* graph_of(CTLDATA* record);
long graph_draw(CTLDATA* record, const DRAWITEMSTRUCT* item);
bool graph_focus_rectangle(CTLDATA* record);
void graph_free(CTLDATA* record);
// A graph control's field assigned by a script: the record filled again and the setting handed to
// the graph, then a repaint; nothing without a graph but for the focus rectangle (33), which is
// kept and repainted.
void graph_update(obthis* s, CTLDATA* record, unsigned long field);
// A part of the graph changed (index 0 to 11 of its run-time parts): that part's record filled
// again in the graph block and handed to the graph, then a repaint.
void graph_part_update(obthis* s, CTLDATA* record, OB_RTINST* part, long index);

}  // namespace qw::windows::grid

#endif
