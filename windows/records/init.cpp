// FN_Init and FN_Uninit: the window-layer record of a session, and the layer's window classes
// and property atom, registered at the first FN_Init of the process and unregistered at the last
// FN_Uninit. Runtimes are created on any thread (helper applications, component hosts), so the
// use count and the registration are kept under one lock.
// Relies on the session record, the 3D look of the custom controls and OLE.
#include "windows/windowlayer.h"

#include <ole2.h>
#include <string.h>

#include "controls/controls.h"
#include "windows/messages.h"
#include "windows/records/layer_state.h"

namespace qw::windows {

namespace {

qw::CriticalSection g_lock;
long g_uses = 0;          // FN_Init calls without their FN_Uninit, under g_lock
ATOM g_property_atom = 0; // the "CTLDATA" atom while the classes are registered

struct WindowClassRow {
    const char* name;
    UINT style;
    WNDPROC procedure;
    int extra_bytes;
    int background; // system colour index; the brush is that colour + 1
};
const WindowClassRow kWindowClasses[] = {
    {text::kWindowClass, CS_GLOBALCLASS | CS_DBLCLKS, FN_WindowWnd, 8, COLOR_WINDOW},
    {text::kSaveBitsWindowClass, CS_GLOBALCLASS | CS_DBLCLKS | CS_SAVEBITS, FN_WindowWnd, 8, COLOR_WINDOW},
    {text::kUserObjectClass, CS_GLOBALCLASS | CS_DBLCLKS, FN_UserCustomWnd, 8, COLOR_WINDOW},
    {text::kHelpBarClass, CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS, FN_HelpWnd, 0, COLOR_BTNFACE},
};

// The pattern brush's bitmap: rows alternate 0xAAAA and 0x5555, a half-tone checkerboard.
HBRUSH make_pattern_brush()
{
    WORD rows[16];
    for (int i = 0; i < 16; ++i)
        rows[i] = (i & 1) ? 0x5555 : 0xAAAA;
    HBITMAP bitmap = CreateBitmap(16, 16, 1, 1, rows);
    if (!bitmap)
        return nullptr;
    HBRUSH brush = CreatePatternBrush(bitmap);
    DeleteObject(bitmap);
    return brush;
}

void register_classes(HINSTANCE module)
{
    g_property_atom = GlobalAddAtomA(text::kControlProperty);
    for (const WindowClassRow& row : kWindowClasses) {
        WNDCLASSA wc = {};
        wc.style = row.style;
        wc.lpfnWndProc = row.procedure;
        wc.cbWndExtra = row.extra_bytes;
        wc.hInstance = module;
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(row.background + 1));
        wc.lpszClassName = row.name;
        RegisterClassA(&wc);
    }
}

void unregister_classes(HINSTANCE module)
{
    for (const WindowClassRow& row : kWindowClasses)
        UnregisterClassA(row.name, module);
    if (g_property_atom)
        GlobalDeleteAtom(g_property_atom);
    g_property_atom = 0;
}

}  // namespace

HINSTANCE runtime_module()
{
    HMODULE module = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&runtime_module), &module);
    return module;
}

ATOM control_property() { return g_property_atom; }

long init_use_count()
{
    g_lock.enter();
    const long uses = g_uses;
    g_lock.leave();
    return uses;
}

}  // namespace qw::windows

using namespace qw::windows;

extern "C" FN_RUNTIME_REC* QWAPI FN_Init(obthis* s, qwstg_context* storage, HINSTANCE exe_instance, long embedded)
{
    if (!s || !storage)
        return nullptr;
    auto* rec = static_cast<FN_RUNTIME_REC*>(qwstg_alc(storage, sizeof(FN_RUNTIME_REC), nullptr));
    if (!rec)
        return nullptr;
    g_lock.enter();
    if (g_uses++ == 0)
        register_classes(runtime_module());
    g_lock.leave();

    memset(rec, 0, sizeof *rec);
    rec->embedded = embedded ? 1 : 0;
    rec->show_command = -1;
    rec->runtime_instance = runtime_module();
    rec->exe_instance = exe_instance;
    rec->storage = storage;
    if (!rec->embedded)
        rec->pattern_brush = make_pattern_brush();
    s->window_record = rec;
    OleInitialize(nullptr);
    if (!rec->embedded && fn_layer_hooks().create_class_objects)
        rec->com_class_objects = fn_layer_hooks().create_class_objects(s);
    QWC_Initialize(exe_instance);
    return rec;
}

extern "C" void QWAPI FN_Uninit(obthis* s)
{
    FN_RUNTIME_REC* rec = record_of(s);
    if (!rec)
        return;
    // the Idle timer's table entry must not outlive the session
    if (rec->idle_armed)
        FN_IdleArm(s, 0);
    forget_private_messages(s);
    g_lock.enter();
    if (g_uses > 0 && --g_uses == 0)
        unregister_classes(runtime_module());
    g_lock.leave();

    if (rec->com_class_objects && fn_layer_hooks().destroy_class_objects)
        fn_layer_hooks().destroy_class_objects(s, rec->com_class_objects);
    rec->com_class_objects = nullptr;
    OleUninitialize();
    QWC_Terminate(); /* every session's FN_Init took a use of the 3D look */
    if (rec->pattern_brush)
        DeleteObject(rec->pattern_brush);
    if (rec->active_objects)
        shlist_delete(rec->active_objects);
    if (rec->file_numbers)
        qwstg_fee(rec->storage, rec->file_numbers);
    if (rec->command_line)
        qwstg_fee(rec->storage, rec->command_line);
    qwstg_fee(rec->storage, rec);
    s->window_record = nullptr;
    if (fn_layer_hooks().ole_term)
        fn_layer_hooks().ole_term(s);
}
