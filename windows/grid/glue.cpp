// The window layer's side of grid controls and data stores: a grid made from a syntax text on
// the script's request (Create), the engine's window swapped into the object while its control
// record keeps its address, the window of a grid's record, and the notifications of a
// windowless data store.
//
// Relies on the bound engine entries, the control records and their fill, the subclassing of
// controls and the object fields of objects/.
#include "windows/grid/engine.h"
#include "windows/procedure/window_record.h"

#include <string.h>

#include "windows/events/events.h"
#include "windows/records/layer_state.h"
#include "diagnostics/ide/ide.h"
#include "objects/objects.h"
#include "objects/instances/local/local.h"

namespace qw::windows::grid {

namespace {

constexpr unsigned long kGridStorageField = 27, kStoreStorageField = 2;
constexpr unsigned long kStorageHandleField = 1;
constexpr unsigned short kGridChildClass = 16521;
constexpr unsigned short kNestedGridClass = 16516;
constexpr DWORD kFullCaption = 0x00C00000, kMinMaxBoxes = 0x00030000, kSystemMenu = 0x00080000;
constexpr long kErrorTextSize = 256;

unsigned short code_of(const CTLDATA* r) { return static_cast<unsigned short>(r->class_code & 0xFFFF); }
bool is_store(const CTLDATA* r) { return code_of(r) == FN_CLASS_DATA_STORE; }
unsigned long storage_field(const CTLDATA* r) { return is_store(r) ? kStoreStorageField : kGridStorageField; }

HINSTANCE module_instance(obthis* s)
{
    FN_RUNTIME_REC* rec = record_of(s);
    return rec && rec->module_instance ? rec->module_instance : GetModuleHandleA(nullptr);
}

void CALLBACK store_notify(HWND window, UINT message, WPARAM wparam, LPARAM lparam, void* environment);

bool has_field(OB_RTINST* object, unsigned long index)
{
    unsigned long count = 0;
    return object && object->getFieldCount(&count) >= 0 && index < count;
}

}  // namespace

// The grid's object storage in a fresh child object, the event mask, and for a data store its
// notification callback: what a grid object needs once its engine window (or, for a windowless
// data store, its grid instance) is in place.
void attach_grid(obthis* s, CTLDATA* r, HWND window, void* grid)
{
    if (!s || !r || !r->object)
        return;
    ob_set_underlying_object(s, r->object, grid);
    if (auto mask = fn_layer_hooks().rowframe_set_event_mask)
        mask(s, r, grid);
    void* storage = nullptr;
    if (auto make = engine_entry<CreateObjectStorageFn>(entry_rfCreateObjectStorage))
        storage = make(window, r->object, s);
    OB_RTINST* child = nullptr;
    // The class may declare no storage field: then the grid has no object storage child.
    if (has_field(r->object, storage_field(r)) && ob_instantiate_child_object(s, r->object, kGridChildClass, storage_field(r), &child) && child)
        ob_set_ulong_field(s, child, kStorageHandleField, reinterpret_cast<unsigned long>(storage));
    if (is_store(r))
        if (auto notify = engine_entry<SetNotifyFuncFn>(entry_DS_SetNotifyFunc))
            notify(grid, store_notify);
}

namespace {

void CALLBACK store_notify(HWND window, UINT message, WPARAM wparam, LPARAM lparam, void* environment)
{
    // A windowless store has no window of its own: the notification goes on without one, to the
    // store whose routine runs in the session the grid was made for.
    const FN_DS_NOTIFY notify = {window ? GetParent(window) : nullptr, message, wparam,
                                 reinterpret_cast<HWND>(lparam), environment};
    FN_DSNotify(&notify);
}

}  // namespace

// The field's counted reference is the child's only one as a rule: letting go of it first would
// destroy the child there, and the destroy after it would reach a freed object. The child is
// destroyed first, which clears every reference to it (the field's and any a script kept), and
// the field then holds a null.
void destroy_child_storage(obthis* s, CTLDATA* r)
{
    if (!s || !r || !r->object || !has_field(r->object, storage_field(r)))
        return;
    if (OB_RTINST* child = ob_get_inst_field(s, r->object, storage_field(r))) {
        ob_destroy_obinst(s, child);
        ob_set_obinst_field(s, r->object, storage_field(r), nullptr);
    }
}

namespace {

// A definition text that holds syntax rather than a name: names carry no parentheses.
bool is_syntax(const char* text) { return strchr(text, '(') != nullptr; }

// The extension after the last "." of a name, multibyte-aware; null without one.
const char* extension_of(const char* name)
{
    const char* dot = nullptr;
    for (const char* p = name; *p; p = CharNextA(p))
        if (*p == '.')
            dot = p;
    return dot ? dot + 1 : nullptr;
}

void* definition_from_libraries(obthis* s, const char* name)
{
    auto load = engine_entry<LoadLibraryFn>(entry_rfLoadLibrary);
    if (!load)
        return nullptr;
    unsigned long count = 0;
    char** libraries = ob_get_liblist(s, &count);
    void* definition = load(libraries, static_cast<long>(count), name, s);
    if (libraries)
        ob_free_memory(s, libraries);
    return definition;
}

}  // namespace

GridCreation create_grid(obthis* s, CTLDATA* r, HWND parent, DWORD style, DWORD ex_style, HINSTANCE instance)
{
    FN_RFEngineLoad();
    const auto* words = static_cast<const long*>(r->class_data);
    const char* name = words ? reinterpret_cast<const char*>(words[0]) : nullptr;
    void* definition = nullptr;
    WCHAR report[MAX_PATH] = L"";
    if (name && *name) {
        if (is_syntax(name)) {
            if (auto compile = engine_entry<CompileFn>(entry_rfCompile))
                definition = compile(name, nullptr, s, 0);
        } else if (const char* extension = extension_of(name); !extension) {
            definition = definition_from_libraries(s, name);
        } else if (lstrcmpiA(extension, "mtr") == 0 &&
                   MultiByteToWideChar(CP_ACP, 0, name, -1, report, MAX_PATH) > 0) {
            if (auto load = engine_entry<LoadFileFn>(entry_rfLoadFile))
                definition = load(report, s);
        }
    }
    if (r->object)
        ob_set_underlying_object(s, r->object, definition);
    if (!definition)
        return GridCreation::no_definition;
    bool grey_close = false;
    if ((style & kFullCaption) && (style & kMinMaxBoxes) && !(style & kSystemMenu)) {
        style |= kSystemMenu;
        grey_close = true;
    }
    auto create = engine_entry<CreateWindowExFn>(entry_rfCreateWindowEx);
    r->hwnd = create ? create(ex_style, r->class_name, r->text ? r->text : "", style, r->x, r->y, r->width, r->height,
                              parent, nullptr, instance, definition)
                     : nullptr;
    if (r->hwnd && grey_close)
        if (HMENU menu = GetSystemMenu(r->hwnd, FALSE))
            EnableMenuItem(menu, SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
    const bool windowless_store = !r->hwnd && is_store(r) && !data_stores_have_windows();
    FN_RUNTIME_REC* rec = record_of(s);
    if (rec && rec->running && r->object && (r->hwnd || windowless_store))
        attach_grid(s, r, r->hwnd, definition);
    if (report[0]) {
        if (r->hwnd) {
            if (auto load = engine_entry<LoadDataFn>(entry_rfLoadData))
                load(report, r->hwnd);
        } else if (windowless_store) {
            if (auto load = engine_entry<LoadDataProgFn>(entry_rfLoadDataProg))
                load(report, definition);
        }
    }
    return GridCreation::made;
}

void* grid_of(obthis* s, const CTLDATA* r)
{
    return s && r && r->object ? ob_get_underlying_object(s, r->object) : nullptr;
}

const unsigned long* notify_words(obthis* s, const CTLDATA* r)
{
    auto entry = engine_entry<GetNotifyArgsFn>(entry_rfGetNotifyArgs);
    void* grid = grid_of(s, r);
    if (!entry || (!r->hwnd && !grid))
        return nullptr;
    return entry(r->hwnd, grid);
}

void set_return_code(obthis* s, const CTLDATA* r, long code)
{
    auto entry = engine_entry<SetRCFn>(entry_rfSetRC);
    void* grid = grid_of(s, r);
    if (entry && (r->hwnd || grid))
        entry(r->hwnd, code, grid);
}

// The swap of a new engine window (or, given, one the engine made) into the grid object.
long swap_in(obthis* s, CTLDATA* r, void* grid, HWND given, bool make_window)
{
    if (!s || !r || !r->object)
        return -1;
    // 1. A fresh record filled from the object; what the fill makes anew is the copy's own.
    CTLDATA copy = *r;
    copy.class_name = nullptr;
    copy.class_data = nullptr;
    copy.text = is_store(r) ? nullptr : copy.text;
    copy.first_child = nullptr;
    if (!FN_FieldFill(s, &copy)) {
        FN_CtlFreeKindData(s, &copy);
        return -1;
    }
    bool grey_close = false;
    if ((copy.style & kFullCaption) == kFullCaption && (copy.style & kMinMaxBoxes) && !(copy.style & kSystemMenu)) {
        copy.style |= kSystemMenu;
        grey_close = true;
    }
    // 2. The new window in the old one's place.
    HWND old = r->hwnd;
    HWND focus = GetFocus();
    const bool had_focus = old && focus && (focus == old || IsChild(old, focus));
    HWND parent = old ? GetParent(old) : nullptr;
    if (!parent && is_store(r))
        parent = GetDesktopWindow();
    const long id = old ? GetWindowLongA(old, GWL_ID) : 0;
    HWND window = given;
    if (make_window) {
        auto create = engine_entry<CreateWindowExFn>(entry_rfCreateWindowEx);
        window = create ? create(copy.ex_style, copy.class_name, copy.text ? copy.text : "", copy.style, copy.x, copy.y,
                                 copy.width, copy.height, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                 module_instance(s), grid)
                        : nullptr;
    }
    const bool windowless_store = !window && is_store(r) && !data_stores_have_windows();
    if (!window && !windowless_store) {
        FN_CtlFreeKindData(s, &copy);
        return -1;
    }
    if (window && grey_close)
        if (HMENU menu = GetSystemMenu(window, FALSE))
            EnableMenuItem(menu, SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
    // 3. and 4. The old storage object and the old window (or a windowless store's instance) go.
    destroy_child_storage(s, r);
    if (old) {
        SendMessageA(old, WM_SETICON, ICON_BIG, 0);
        SendMessageA(old, WM_SETICON, ICON_SMALL, 0);
        detach_control_record(old);
        FN_CtlUnsubclass(s, r);
        DestroyWindow(old);
    } else if (is_store(r)) {
        if (void* previous = ob_get_underlying_object(s, r->object); previous && previous != grid)
            FN_RFDestroyStore(previous);
        ob_set_underlying_object(s, r->object, nullptr);
    }
    // 5. The record keeps its address and takes the new window.
    if (r->runtime_data == copy.runtime_data)
        r->runtime_data = nullptr;
    FN_CtlFreeKindData(s, r);
    copy.first_child = r->first_child;
    copy.hwnd = window;
    copy.previous_proc = nullptr;
    *r = copy;
    if (window) {
        attach_control_record(window, r);
        if (!is_store(r))
            ob_set_long_field(s, r->object, 0, reinterpret_cast<long>(window));
    }
    if (r->owner_window && IsWindow(r->owner_window))
        FN_WndBuildTabOrder(s, r->owner_window);
    // 6. The grid becomes the object's.
    attach_grid(s, r, window, grid);
    // 7. and 8.
    if (window && had_focus) {
        SetFocus(window);
        FN_WndSetActiveCtl(window);
    }
    FN_CtlSubclass(s, r);
    return 1;
}

}  // namespace qw::windows::grid

using namespace qw::windows;
using namespace qw::windows::grid;

extern "C" {

HWND QWAPI FN_RFGetHandle(obthis* s, OB_RTINST* object)
{
    if (!s || !object)
        return nullptr;
    const unsigned short code = ob_get_obinst_system_class(s, object);
    if (code == kNestedGridClass)
        return reinterpret_cast<HWND>(ob_get_long_field(s, object, 0));
    if (code != FN_CLASS_GRID_CONTROL && code != FN_CLASS_DATA_STORE)
        return nullptr;
    CTLDATA* r = FN_CtlFromObInst(s, object);
    return r ? r->hwnd : nullptr;
}

long QWAPI FN_GridOleDeactivate(HWND grid, long retried, HWND window)
{
    using DeactivateFn = int(QWAPI*)(HWND, int, LPARAM);
    auto deactivate = engine_entry<DeactivateFn>(entry_rfOleDeactivate);
    return deactivate ? deactivate(grid, static_cast<int>(retried), reinterpret_cast<LPARAM>(window)) : 1;
}

void* QWAPI FN_GridOleControlInfo(HWND grid)
{
    using InfoFn = void*(QWAPI*)(HWND);
    auto info = engine_entry<InfoFn>(entry_rfOleGetControlInfo);
    return info ? info(grid) : nullptr;
}

void QWAPI FN_GridOleActivate(HWND grid, long activate)
{
    using ActivateFn = void(QWAPI*)(HWND, int);
    if (auto activated = engine_entry<ActivateFn>(entry_rfOleIPactivate))
        activated(grid, static_cast<int>(activate));
}

void QWAPI FN_GridOleResize(HWND grid)
{
    using ResizeFn = void(QWAPI*)(HWND);
    if (auto resize = engine_entry<ResizeFn>(entry_rfOleIPResize))
        resize(grid);
}

long QWAPI FN_RFDragObjectCreate(obthis* s, OB_RTINST* grid, void** object, long* row)
{
    const CTLDATA* r = s && grid ? FN_CtlFromObInst(s, grid) : nullptr;
    HWND window = r ? r->hwnd : nullptr;
    auto create = engine_entry<DragObjectCreateFn>(entry_rfDragObjectCreate);
    if (!window || !create)
        return -1;
    const DWORD at = GetMessagePos();
    POINT point = {static_cast<short>(LOWORD(at)), static_cast<short>(HIWORD(at))};
    ScreenToClient(window, &point);
    return static_cast<short>(create(window, point.x, point.y, object, row));
}

HWND QWAPI GR_GetHandle(obthis* s, OB_RTINST* object)
{
    const CTLDATA* r = s && object ? FN_CtlFromObInst(s, object) : nullptr;
    return r ? r->hwnd : nullptr;
}

long QWAPI GR_IsRowframe(obthis* s, OB_RTINST* object)
{
    const CTLDATA* r = s && object ? FN_CtlFromObInst(s, object) : nullptr;
    return r && (code_of(r) == FN_CLASS_GRID_CONTROL || code_of(r) == FN_CLASS_DATA_STORE) ? 1 : 0;
}

void* QWAPI GR_GetPGraph(obthis* s, OB_RTINST* object)
{
    const CTLDATA* r = s && object ? FN_CtlFromObInst(s, object) : nullptr;
    const auto* run = r && code_of(r) == FN_CLASS_GRAPH ? static_cast<void* const*>(r->runtime_data) : nullptr;
    return run ? run[0] : nullptr;
}

long QWAPI GR_IsGraphTypeScatter(obthis* s, OB_RTINST* object)
{
    constexpr long kScatter = 13;
    const CTLDATA* r = s && object ? FN_CtlFromObInst(s, object) : nullptr;
    const auto* words = r && code_of(r) == FN_CLASS_GRAPH ? static_cast<const long*>(r->class_data) : nullptr;
    return words && words[0] == kScatter ? 1 : 0;
}

long QWAPI FN_RowframeCreateSwap(obthis* s, CTLDATA* record, void* grid)
{
    return swap_in(s, record, grid, nullptr, true);
}

long QWAPI FN_RowframeChange(obthis* s, OB_RTINST* object, HWND window, void* grid)
{
    CTLDATA* r = s && object ? FN_CtlFromObInst(s, object) : nullptr;
    if (!r || (!window && !is_store(r)))
        return -1;
    return swap_in(s, r, grid, window, false);
}

long QWAPI fnrfCreate(obthis* s, unsigned long argc)
{
    if (!s)
        return 0;
    OB_RTINST* object = nullptr;
    int flag = 0;
    ot_get_curr_obinst_expr(s, &object, &flag);
    int text_null = 0;
    const char* syntax = static_cast<const char*>(ot_get_valptr_arg(s, &text_null));
    OT_REFPAK* error = nullptr;
    bool null = !object || text_null || !syntax;
    if (argc >= 2) {
        OT_DATA_NODE* ref = ot_get_next_lvalue_arg(s, nullptr);
        error = ref && ot_node_is_byref(ref) ? static_cast<OT_REFPAK*>(ot_node_ptr(ref)) : nullptr;
        null = null || !error;
    }
    long answer = -1;
    char message[kErrorTextSize] = "";
    CTLDATA* r = null ? nullptr : FN_CtlFromObInst(s, object);
    if (r) {
        FN_RFEngineLoad();
        auto compile = engine_entry<CompileFn>(entry_rfCompile);
        void* grid = compile ? compile(syntax, error ? message : nullptr, s, 0) : nullptr;
        if (grid) {
            unsigned long count = 0;
            char** libraries = ob_get_liblist(s, &count);
            if (auto set_library = engine_entry<SetLibraryFn>(entry_rfSetLibrary))
                set_library(grid, libraries, static_cast<long>(count));
            if (libraries)
                ob_free_memory(s, libraries);
            answer = FN_RowframeCreateSwap(s, r, grid);
            if (answer != 1)
                if (auto release = engine_entry<DestroyFn>(entry_rfFree))
                    release(grid);
        }
        if (answer != 1 && error) {
            char* copy = qwstg_strdup(s->storage, message, nullptr);
            ot_assign_ref_string(s, error, copy, 0);
        }
    }
    OT_DATA_NODE node = {null ? 0ul : static_cast<unsigned short>(answer),
                         static_cast<unsigned short>(OT_FLAGS_INLINE16 | (null ? OT_FLAG_NULL : 0)), OT_TYPE_INT};
    ot_set_return_val(s, &node);
    return 1;
}

}  // extern "C"
