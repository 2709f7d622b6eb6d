// Open, OpenWithParm, OpenSheet, OpenSheetWithParm, Close and CloseWithReturn: a window object
// made into the script's variable and opened by the window layer (which returns from a response
// window only when it has closed), or opened as a sheet of an MDI frame; an open window brought
// to the top (an open sheet activated) instead; and a window asked to close.
// Relies on the built-in frame, the interpreter's argument and reference packs, the local objects'
// creation and the window layer's records and FN_WndOpen.
#include "builtins/windows/window_builtins.h"

#include "builtins/values/builtins.h"
#include "builtins/windows/called_on.h"
#include "interpreter/interpreter.h"
#include "objects/instances/local/local.h"
#include "objects/libfiles.h"
#include "windows/windowlayer.h"

namespace qw::builtins {

namespace {

constexpr const char* kOpenReferenceSource = "fnshow";
constexpr long kOpenReferenceLine = 1;
constexpr unsigned long kWindowTypeField = 20;
constexpr long kResponseWindow = 3;

struct OpenArgs {
    OT_REFPAK* pack = nullptr;
    OT_DATA_NODE* variable = nullptr;   // the node the variable's pack designates
    OT_DATA_NODE* parameter = nullptr;  // OpenWithParm, OpenSheetWithParm
    ArgData class_name = {nullptr, nullptr, true};
    bool has_class_name = false;
    OT_DATA_NODE* parent = nullptr;     // the parent window; a sheet's frame
    OT_DATA_NODE* position = nullptr;   // a sheet's window-menu position, counted from 1
    OT_DATA_NODE* arrangement = nullptr;
    bool null = false;                  // a null class name or parent: no work, a null result
};

// How an instance made into the variable is opened: a window (with its parent window) or a
// sheet (in its frame, at a position and arrangement).
struct Opener {
    bool sheet;
    HWND window;
    long position;
    long arrangement;
};

// The arguments after the variable, alike in both forms: the parameter (the WithParm forms), then
// a class name or the parent (a sheet's frame), the parent after a class name; `read` counts the
// arguments read.
void read_after_variable(obthis* s, unsigned long argc, bool with_parameter, OpenArgs& a, unsigned long& read)
{
    if (with_parameter && read < argc) {
        a.parameter = ot_get_next_evaled_arg(s);
        ++read;
    }
    if (read < argc) {
        ArgData next = next_arg_data(s);
        ++read;
        if (next.node && next.node->type == OT_TYPE_STRING) {
            a.class_name = next;
            a.has_class_name = true;
            if (next.null)
                a.null = true;
            if (read < argc) {
                a.parent = ot_get_next_evaled_arg(s);
                ++read;
            }
        } else {
            a.parent = next.node;
        }
    }
}

OpenArgs read_open_args(obthis* s, unsigned long argc, bool with_parameter)
{
    OpenArgs a;
    const RefArg variable(s);
    unsigned long read = 1;
    a.pack = variable.pack;
    a.variable = variable.target;
    read_after_variable(s, argc, with_parameter, a, read);
    if (a.parent && ot_node_is_null(a.parent))
        a.null = true;
    if (!a.variable)
        a.null = true;
    return a;
}

// OpenSheet's arguments: the variable, the parameter (OpenSheetWithParm), a class name or the
// frame, the frame after a class name, then the position and the arrangement when passed.
OpenArgs read_sheet_args(obthis* s, unsigned long argc, bool with_parameter)
{
    OpenArgs a = read_open_args(s, argc > 1 ? 1 : argc, false);
    unsigned long read = 1;
    read_after_variable(s, argc, with_parameter, a, read);
    if (read < argc) {
        a.position = ot_get_next_evaled_arg(s);
        ++read;
    }
    if (read < argc) {
        a.arrangement = ot_get_next_evaled_arg(s);
        ++read;
    }
    for (const OT_DATA_NODE* node : {a.parent, a.position, a.arrangement})
        if (node && ot_node_is_null(node))
            a.null = true;
    if (!a.parent)
        a.null = true;
    return a;
}

long long_of(obthis* s, OT_DATA_NODE* node, long absent)
{
    return node ? ot_get_long_value(s, node) : absent;
}


// An instance of the variable's class (or of the class named) made into the variable and opened:
// the opener's answer; the instance destroyed when it could not be opened.
long open_new_instance(obthis* s, OpenArgs& a, bool with_parameter, const Opener& opener)
{
    if (with_parameter && a.parameter)
        FN_MessageSetParm(s, a.parameter);
    OB_RTINST* window = make_into_variable(
        s, a.pack, a.variable, a.has_class_name ? static_cast<const char*>(a.class_name.data) : nullptr, s->instance);
    long result = -1;
    if (window) {
        if (!with_parameter && !opener.sheet)
            FN_MessageClearParms(s);
        // A response window runs its modal loop inside the open: the object handed to it lives
        // until then.
        OB_RTINST* parameter_object = with_parameter ? object_of(a.parameter) : nullptr;
        OB_RTINST* parameter_hold = nullptr;
        if (parameter_object && ob_get_int_field(s, window, kWindowTypeField) == kResponseWindow) {
            parameter_hold = parameter_object;
            ob_insert_inst_ref_dbg(s, parameter_object, &parameter_hold, kOpenReferenceSource, kOpenReferenceLine);
        }
        OB_RTINST* hold = window;
        ob_insert_inst_ref_dbg(s, window, &hold, kOpenReferenceSource, kOpenReferenceLine);
        result = opener.sheet ? FN_WndOpenSheet(s, window, opener.window, opener.position, opener.arrangement)
                              : FN_WndOpen(s, window, opener.window);
        if (hold)
            ob_clear_instance_ref(s, &hold);
        if (parameter_hold)
            ob_clear_instance_ref(s, &parameter_hold);
        if (result == -1)
            ob_destroy_obinst(s, window);
    }
    LMI_StopRuntimeWorkUnit(s, s->storage);
    return result;
}

// Steps 4 to 7 of an open: the result, 1 or -1.
long open_window(obthis* s, OpenArgs& a, bool with_parameter, bool* raised)
{
    *raised = false;
    HWND parent_window = nullptr;
    if (a.parent) {
        CTLDATA* parent = FN_CtlFromObInst(s, object_of(a.parent));
        if (!parent || !parent->hwnd) {
            *raised = rt_error(s, kErrNullObject) == 0;
            return -1;
        }
        parent_window = parent->hwnd;
    }
    if (OB_RTINST* held = object_of(a.variable)) {
        CTLDATA* r = FN_CtlFromObInst(s, held);
        if (!r || !r->hwnd)
            return -1;
        BringWindowToTop(r->hwnd);
        return 1;
    }
    return open_new_instance(s, a, with_parameter, {false, parent_window, -1, 0});
}

// Steps 4 to 7 of a sheet's open: the result, 1 or -1.
long open_sheet(obthis* s, OpenArgs& a, bool with_parameter, bool* raised)
{
    *raised = false;
    OB_RTINST* held = object_of(a.variable);
    CTLDATA* sheet = held ? FN_CtlFromObInst(s, held) : nullptr;
    if (held && (!sheet || !sheet->hwnd))
        return -1;
    CTLDATA* frame = FN_CtlFromObInst(s, object_of(a.parent));
    if (!frame || !frame->hwnd) {
        *raised = rt_error(s, kErrNullObject) == 0;
        return -1;
    }
    if (sheet) {
        // An open sheet is activated in its client; another open window comes to the top.
        const FN_WINDOW_REC* wr = FN_WndRecord(sheet);
        if (wr && wr->kind == FN_WND_MDI_SHEET)
            SendMessageA(GetParent(sheet->hwnd), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(sheet->hwnd), 0);
        else
            BringWindowToTop(sheet->hwnd);
        return 1;
    }
    // The script counts positions from 1; -1 is the default.
    const long position = a.position ? long_of(s, a.position, 0) - 1 : -1;
    return open_new_instance(s, a, with_parameter, {true, frame->hwnd, position, long_of(s, a.arrangement, 0)});
}

long open(obthis* s, unsigned long argc, bool with_parameter, bool sheet)
{
    if (!s)
        return 0;
    OpenArgs a = sheet ? read_sheet_args(s, argc, with_parameter) : read_open_args(s, argc, with_parameter);
    bool raised = false;
    long answer = 1;
    if (a.null) {
        answer = return_int(s, 0, true);
    } else {
        const long result = sheet ? open_sheet(s, a, with_parameter, &raised) : open_window(s, a, with_parameter, &raised);
        // A null parameter does not stop the open; the result carries the null flag.
        const bool null_parameter = with_parameter && a.parameter && ot_node_is_null(a.parameter);
        answer = return_int(s, result, null_parameter);
        if (raised)
            answer = 0;
    }
    release(s, a.parameter);
    release(s, a.parent);
    release(s, a.position);
    release(s, a.arrangement);
    if (a.has_class_name)
        release_arg(s, a.class_name);
    return answer;
}

// The window of the running event, and whether the window lies above it: its parent, or the
// parent's parent, and so on.
bool is_above_running_window(obthis* s, HWND window)
{
    FN_RUNTIME_REC* rec = s->window_record;
    HWND running = rec ? rec->event_window : nullptr;
    for (HWND w = running ? GetParent(running) : nullptr; w; w = GetParent(w))
        if (w == window)
            return true;
    return false;
}

}  // namespace

}  // namespace qw::builtins

using namespace qw::builtins;

extern "C" {

long QWAPI fnOpenWnd(obthis* s, unsigned long argc) { return open(s, argc, false, false); }

long QWAPI fnOpenWithParm(obthis* s, unsigned long argc) { return open(s, argc, true, false); }

long QWAPI fnOpenSheet(obthis* s, unsigned long argc) { return open(s, argc, false, true); }

long QWAPI fnOpenSheetWithParm(obthis* s, unsigned long argc) { return open(s, argc, true, true); }

long QWAPI fnCloseWnd(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    int null = 0;
    OB_RTINST* window = nullptr;
    ot_get_obinstarg(s, &window, &null);
    if (null)
        return return_int(s, 0, true);
    CTLDATA* r = FN_CtlFromObInst(s, window);
    if (!r || !r->hwnd)
        return return_int(s, -1, false);
    // Inside the window's own close query the close is already under way.
    FN_WINDOW_REC* wr = FN_WndRecord(r);
    if (wr && wr->close_query)
        return return_int(s, 1, false);
    FN_MessageClearParms(s);
    return return_int(s, SendMessageA(r->hwnd, WM_CLOSE, 0, 0) == 0 ? 1 : -1, false);
}

long QWAPI fnCloseWithReturn(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    int null = 0;
    OB_RTINST* window = nullptr;
    ot_get_obinstarg(s, &window, &null);
    OT_DATA_NODE* value = ot_get_next_evaled_arg(s);
    long answer;
    if (null) {
        answer = return_int(s, 0, true);
    } else {
        CTLDATA* r = FN_CtlFromObInst(s, window);
        long result = -1;
        FN_WINDOW_REC* wr = FN_WndRecord(r);
        if (wr && r->hwnd && wr->kind == FN_WND_RESPONSE && !is_above_running_window(s, r->hwnd)) {
            FN_MessageSetParm(s, value);
            result = SendMessageA(r->hwnd, WM_CLOSE, 0, 0) == 0 ? 1 : -1;
        }
        answer = return_int(s, result, value && ot_node_is_null(value));
    }
    release(s, value);
    return answer;
}

}  // extern "C"
