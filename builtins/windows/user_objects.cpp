// User objects and other controls placed on an open window or user object while the application
// runs, and removed again: OpenUserObject, OpenUserObjectWithParm and CloseUserObject, with the
// operations the window layer and the tab control built-ins share (FN_UserObjectLink,
// FN_UserObjectClose, FN_CtlFreeChildren, FN_CtlUnlinkChild, FN_CtlArrayRebuild); the window class
// of an external user object loaded from its library (FN_CtlLoadExternalClass, the window layer's
// row); and the VBX item and event-parameter functions, which only answer -1.
//
// A control opened here lives in three places: the session's active-object list, its parent's
// child list (in control-array order) and, through the "CTLDATA" property, on its window.
//
// Relies on the window layer's records, creation, activation, tab order and events, the local
// objects' creation and fields, the interpreter's arrays and argument packs, and the frame.
#include "builtins/windows/window_builtins.h"

#include <string.h>

#include "builtins/windows/called_on.h"
#include "diagnostics/ide/ide.h"
#include "foundation/services.h"
#include "objects/instances/local/local.h"
#include "objects/libfiles.h"

namespace qw::builtins {

namespace {

constexpr const char* kReferenceSource = "fnuser";
constexpr long kReferenceLine = 1;
constexpr unsigned short kControlBaseClass = 16488;
constexpr unsigned long kXField = 4, kYField = 5;
constexpr unsigned long kTabCreateOnDemandField = 34;
constexpr UINT kFirstRunTimeId = 2000;
constexpr DWORD kStandInStyle = 0x44800006;  // WS_CHILD | WS_CLIPSIBLINGS | WS_BORDER | SS_WHITERECT
constexpr const char* kStandInClass = "static";
enum { kKindWord = 0, kClassNameWord = 1, kLibraryWord = 2 };  // class data of a user object

// The control-array field of a window, a user object or a tab control; 0 for other classes.
unsigned long control_array_field(unsigned short code)
{
    switch (code) {
    case FN_CLASS_WINDOW: return 22;
    case FN_CLASS_USER_OBJECT: return 17;
    case FN_CLASS_TAB: return 13;
    default: return 0;
    }
}

bool is_drawing(unsigned short code)
{
    return code == FN_CLASS_LINE || code == FN_CLASS_OVAL || code == FN_CLASS_RECTANGLE ||
           code == FN_CLASS_ROUND_RECTANGLE;
}

// The record whose child list holds the record: found from its window's parent (a drawing object
// lies on the window it is drawn on).
CTLDATA* parent_record(const CTLDATA* r)
{
    HWND w = r->hwnd ? (is_drawing(class_code_of(r)) ? r->hwnd : GetParent(r->hwnd)) : nullptr;
    return w ? FN_CtlFromHwnd(w) : nullptr;
}

bool descends_from_control(obthis* s, OB_RTINST* instance)
{
    const unsigned short code = ob_get_obinst_system_class(s, instance);
    long status = 0;
    return code && s->system_group &&
           ob_is_an_ancestor(s, s->system_group, code, s->system_group, kControlBaseClass, &status) == 1;
}

struct UserObjectArgs {
    OT_REFPAK* pack = nullptr;
    OT_DATA_NODE* variable = nullptr;
    OT_DATA_NODE* parameter = nullptr;
    ArgData class_name = {nullptr, nullptr, true};
    bool has_class_name = false;
    long x = 0, y = 0;
    bool null = false;
};

// (variable [, parameter] [, class name] [, x, y]).
UserObjectArgs read_args(obthis* s, unsigned long argc, bool with_parameter)
{
    UserObjectArgs a;
    const RefArg variable(s);
    unsigned long read = 1;
    a.pack = variable.pack;
    a.variable = variable.target;
    if (!a.variable)
        a.null = true;
    if (with_parameter && read < argc) {
        a.parameter = ot_get_next_evaled_arg(s);
        ++read;
    }
    if (read < argc) {
        ArgData next = next_arg_data(s);
        ++read;
        int null_x = 0, null_y = 0;
        if (next.node && next.node->type == OT_TYPE_STRING) {
            a.class_name = next;
            a.has_class_name = true;
            a.null = a.null || next.null;
            if (read < argc) {
                a.x = ot_get_intarg(s, &null_x);
                ++read;
            }
        } else {
            null_x = !next.node || ot_node_is_null(next.node);
            a.x = null_x ? 0 : ot_get_long_value(s, next.node);
            release_arg(s, next);
        }
        if (read < argc) {
            a.y = ot_get_intarg(s, &null_y);
            ++read;
        }
        a.null = a.null || null_x || null_y;
    }
    return a;
}

// The instance to place: the variable's when it holds one, else a new one made into it with the
// parent object as its parent. Null when none could be made.
OB_RTINST* instance_for(obthis* s, UserObjectArgs& a, OB_RTINST* parent)
{
    if (OB_RTINST* held = object_of(a.variable))
        return held;
    return make_into_variable(s, a.pack, a.variable,
                              a.has_class_name ? static_cast<const char*>(a.class_name.data) : nullptr, parent);
}

// Steps 3 to 7 of OpenUserObject: 1 or -1.
long open_user_object(obthis* s, UserObjectArgs& a, bool with_parameter)
{
    const CalledOn on = called_on(s);
    CTLDATA* parent = on.record;
    if (!parent || !parent->hwnd)
        return -1;
    FN_RUNTIME_REC* rec = s->window_record;
    if (with_parameter && (!rec || !rec->message_object))
        return -1;
    if (OB_RTINST* held = object_of(a.variable); held && FN_CtlFromObInst(s, held))
        return -1;  // already on a window
    if (with_parameter && a.parameter)
        FN_MessageSetParm(s, a.parameter);
    OB_RTINST* instance = instance_for(s, a, on.object);
    if (!instance || !descends_from_control(s, instance))
        return -1;
    auto* r = static_cast<CTLDATA*>(qwstg_alc(s->storage, sizeof(CTLDATA), nullptr));
    if (!r)
        return -1;
    memset(r, 0, sizeof *r);
    if (!FN_FieldGetByClass(s, instance, ob_get_obinst_system_class(s, instance), r)) {
        FN_CtlFreeKindData(s, r);
        qwstg_fee(s->storage, r);
        return -1;
    }
    r->x = pixels_x(a.x);
    r->y = pixels_y(a.y);
    const DWORD visible = r->style & WS_VISIBLE;
    r->style &= ~static_cast<DWORD>(WS_VISIBLE);
    OB_RTINST* hold = instance;
    ob_insert_inst_ref_dbg(s, instance, &hold, kReferenceSource, kReferenceLine);
    long result = -1;
    if (FN_CtlCreate(s, r, parent->hwnd)) {
        r->style |= visible;
        ob_set_int_field(s, instance, kXField, a.x);
        ob_set_int_field(s, instance, kYField, a.y);
        if (!with_parameter)
            FN_MessageClearParms(s);
        FN_UserObjectLink(s, parent, r);
        if (r->style & WS_VISIBLE)
            ShowWindow(r->hwnd, SW_SHOW);
        result = 1;
    } else {
        FN_CtlFreeAll(s, r->first_child);
        r->first_child = nullptr;
        FN_CtlFreeKindData(s, r);
        qwstg_fee(s->storage, r);
    }
    if (hold)
        ob_clear_instance_ref(s, &hold);
    return result;
}

long open(obthis* s, unsigned long argc, bool with_parameter)
{
    UserObjectArgs a = read_args(s, argc, with_parameter);
    long answer;
    if (a.null) {
        answer = return_int(s, 0, true);
    } else {
        const long result = open_user_object(s, a, with_parameter);
        const bool null_parameter = with_parameter && a.parameter && ot_node_is_null(a.parameter);
        answer = return_int(s, result, null_parameter);
    }
    LMI_StopRuntimeWorkUnit(s, s->storage);
    release(s, a.parameter);
    if (a.has_class_name)
        release_arg(s, a.class_name);
    return answer;
}

// The first control id from 2000 upward that no child of the parent window uses.
UINT free_control_id(HWND parent, HWND self)
{
    for (UINT id = kFirstRunTimeId;; ++id) {
        HWND user = GetDlgItem(parent, static_cast<int>(id));
        if (!user || user == self)
            return id;
    }
}

void unlink(CTLDATA* parent, CTLDATA* child)
{
    for (CTLDATA** at = &parent->first_child; *at; at = &(*at)->next_sibling)
        if (*at == child) {
            *at = child->next_sibling;
            child->next_sibling = nullptr;
            return;
        }
}

}  // namespace

}  // namespace qw::builtins

using namespace qw::builtins;

extern "C" {

long QWAPI fnOpenUserObject(obthis* s, unsigned long argc) { return s ? open(s, argc, false) : 0; }

long QWAPI fnOpenUserObjectWithParm(obthis* s, unsigned long argc) { return s ? open(s, argc, true) : 0; }

long QWAPI fnCloseUserObject(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    int null = 0;
    OB_RTINST* object = nullptr;
    ot_get_obinstarg(s, &object, &null);
    if (null)
        return return_int(s, 0, true);
    CTLDATA* r = object ? FN_CtlFromObInst(s, object) : nullptr;
    return return_int(s, r ? FN_UserObjectClose(s, r) : -1, false);
}

void QWAPI FN_UserObjectLink(obthis* s, CTLDATA* parent, CTLDATA* r)
{
    if (!s || !parent || !r)
        return;
    HWND holder = FN_WndFindParentWnd(r->hwnd);
    if (!holder && class_code_of(parent) == FN_CLASS_WINDOW)
        holder = parent->hwnd;
    FN_ActObjAdd(s, r, holder);
    r->next_sibling = nullptr;
    CTLDATA** end = &parent->first_child;
    while (*end)
        end = &(*end)->next_sibling;
    *end = r;
    FN_CtlSubclass(s, r);
    if (r->hwnd && !is_drawing(class_code_of(r)))
        SetWindowLongA(r->hwnd, GWL_ID, static_cast<LONG>(free_control_id(parent->hwnd, r->hwnd)));
    FN_CtlArrayRebuild(s, parent);
    if (holder) {
        FN_CtlActivateChildren(s, holder, r);
        FN_WndBuildTabOrder(s, holder);
    }
    const unsigned short code = class_code_of(r);
    if (code == FN_CLASS_GROUP_BOX || code == FN_CLASS_RADIO_BUTTON)
        FN_RadioGroupsBuild(parent->hwnd);
    if (r->hwnd)
        InvalidateRect(r->hwnd, nullptr, TRUE);
    const bool on_demand_tab = class_code_of(parent) == FN_CLASS_TAB && parent->object &&
                               ob_get_int_field(s, parent->object, kTabCreateOnDemandField) != 0;
    if (!on_demand_tab)
        FN_EvtFireTree(s, r, FN_EVT_qwm_constructor);
}

long QWAPI FN_UserObjectClose(obthis* s, CTLDATA* r)
{
    if (!s || !r)
        return -1;
    if (r->hwnd)
        FN_EvtFireTree(s, r, FN_EVT_qwm_destructor);
    // The children of a user object go back to their own procedures before its window goes.
    if (class_code_of(r) == FN_CLASS_USER_OBJECT)
        for (CTLDATA* child = r->first_child; child; child = child->next_sibling)
            if (!is_drawing(class_code_of(child)))
                FN_CtlUnsubclass(s, child);
    CTLDATA* parent = parent_record(r);
    if (r->hwnd && !DestroyWindow(r->hwnd))
        return -1;
    r->hwnd = nullptr;
    if (r->object)
        ob_destroy_obinst(s, r->object);
    FN_CtlFreeChildren(s, r);
    if (parent)
        FN_CtlUnlinkChild(s, parent, r);
    if (r->owner_window && IsWindow(r->owner_window))
        FN_WndBuildTabOrder(s, r->owner_window);
    ob_clear_instance_ref(s, &r->object);
    if (FN_ActObjFind(s, r))
        qw::windows::remove_active_object(s, r);
    FN_CtlFreeKindData(s, r);
    qwstg_fee(s->storage, r);
    return 1;
}

void QWAPI FN_CtlFreeChildren(obthis* s, CTLDATA* r)
{
    if (!s || !r)
        return;
    for (CTLDATA* child = r->first_child; child;) {
        CTLDATA* next = child->next_sibling;
        if (FN_ActObjFind(s, child)) {
            ob_clear_instance_ref(s, &child->object);
            qw::windows::remove_active_object(s, child);
        }
        FN_CtlFreeChildren(s, child);
        FN_CtlFree(s, child);
        qwstg_fee(s->storage, child);
        child = next;
    }
    r->first_child = nullptr;
}

void QWAPI FN_CtlUnlinkChild(obthis* s, CTLDATA* parent, CTLDATA* child)
{
    if (!s || !parent || !child)
        return;
    unlink(parent, child);
    FN_CtlArrayRebuild(s, parent);
}

void QWAPI FN_CtlArrayRebuild(obthis* s, CTLDATA* r)
{
    const unsigned long field = r ? control_array_field(class_code_of(r)) : 0;
    OT_DATA_NODE* node = field && r->object ? ob_get_field_data(s, r->object, field) : nullptr;
    if (!node)
        return;
    OB_NARRAY* current = ob_get_array_field(s, r->object, field, nullptr);
    const unsigned long item_class = current ? ot_array_class_hndl(s, current)
                                             : (static_cast<unsigned long>(kControlBaseClass) << 16) | s->system_group_id;
    OB_NARRAY* rebuilt = ot_array_create_unbounded(s, item_class, OT_FLAGS_APART);
    if (!rebuilt)
        return;
    unsigned long k = 0;
    for (CTLDATA* child = r->first_child; child; child = child->next_sibling)
        if (child->object)
            if (OT_DATA_NODE* item = ot_array_index(s, rebuilt, k++))
                ot_assign_lvalue_obinst(s, item, child->object, 0);
    if (current) {
        ob_set_array_field(s, r->object, field, rebuilt);
    } else {
        // A control array the object never had: the field takes the array.
        *node = {reinterpret_cast<unsigned long>(rebuilt), OT_FLAGS_ARRAY, node->type};
    }
}

DWORD QWAPI FN_CtlLoadExternalClass(obthis* s, CTLDATA* r)
{
    if (!s || !r)
        return 0;
    const auto* words = static_cast<const long*>(r->class_data);
    const char* class_name = words ? reinterpret_cast<const char*>(words[kClassNameWord]) : nullptr;
    const char* library = words ? reinterpret_cast<const char*>(words[kLibraryWord]) : nullptr;
    auto* run = static_cast<long*>(r->runtime_data);
    if (class_name && *class_name && library && *library && run) {
        // The library is found along the system's search and loaded from the path found there.
        OS_OPENFILE_RECORD found = {};
        if (osOpenFile(library, &found, OS_OF_EXIST) == 1) {
            HMODULE module = LoadLibraryA(found.path);
            WNDCLASSA info = {};
            if (reinterpret_cast<ULONG_PTR>(module) > 32 && GetClassInfoA(module, class_name, &info)) {
                if (char* copy = qwstg_strdup(s->storage, class_name, nullptr)) {
                    qwstg_fee(s->storage, r->class_name);
                    r->class_name = copy;
                    run[FN_UO_EXTERNAL_MODULE] = reinterpret_cast<long>(module);
                    return r->style | WS_CHILD;
                }
            }
            if (module)
                FreeLibrary(module);
        }
    }
    // A framed white rectangle stands in for a control whose class cannot be had.
    if (char* copy = qwstg_strdup(s->storage, kStandInClass, nullptr)) {
        qwstg_fee(s->storage, r->class_name);
        r->class_name = copy;
    }
    return (r->style & WS_VISIBLE) | kStandInStyle;
}

// The VBX item and event-parameter functions: their arguments are read and given back; -1 (null
// for a null argument).
long QWAPI fnVBXAddItem(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    NodeArg text(s);
    return return_int(s, -1, text.null());
}

long QWAPI fnVBXDeleteItem(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    int null = 0;
    ot_get_intarg(s, &null);
    return return_int(s, -1, null != 0);
}

long QWAPI fnVBXInsertItem(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    NodeArg text(s);
    int null = 0;
    ot_get_intarg(s, &null);
    return return_int(s, -1, text.null() || null);
}

long QWAPI fnEventParmDouble(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    int null = 0;
    ot_get_intarg(s, &null);
    next_ref_arg(s);
    return return_int(s, -1, null != 0);
}

long QWAPI fnEventParmString(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    int null = 0;
    ot_get_intarg(s, &null);
    next_ref_arg(s);
    return return_int(s, -1, null != 0);
}

}  // extern "C"
