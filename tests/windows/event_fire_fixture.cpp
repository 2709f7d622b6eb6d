// The session of the firing tests: an executable with the application and a control class whose
// events are served by evt_record, loaded as the launcher loads one.
#include "tests/windows/event_fire_fixture.h"

#include <cstring>

#include "dlls/qwcore/wiring.h"
#include "objects/instances/local/local.h"
#include "sessions/sessions.h"
#include "interpreter/interpreter.h"
#include "tests/support/message_recorder.h"
#include "tests/support/qwlib/system_types.h"

namespace windowstest {

// One recorder serves the whole process, because evt_record is reached as an exported function and
// gets no fixture pointer. Its contents outlive a test, which is why SetUp assigns a fresh one.
Recorder& recorder()
{
    static Recorder r;
    return r;
}

// SetUp walks this list up to the nullptr and drops the first four characters of each name, so an
// entry has to begin with "qwm_". Adding a name also changes what the tests can use as an event
// without a script: qwm_timer and qwm_bnsetfocus are fired on the grounds that they are not in the
// list.
const char* const kDeclaredEvents[] = {
    "qwm_bnclicked",      "qwm_activateapp",   "qwm_cbdeletestring",  "qwm_emsetpasswordchar", "qwm_paint",
    "qwm_dropfiles",      "qwm_changecbchain", "qwm_custom01",        "qwm_lbsetcaretindex",   "qwm_lbsetsel",
    "qwm_lbsetitemheight", "qwm_endsession",   "qwm_bmsetstyle",      "qwm_cbseteditsel",      "qwm_hscrollclipboard",
    "qwm_setcursor",      "qwm_initmenupopup", "qwm_lbselitemrange",  "qwm_showwindow",        "qwm_setfont",
    "qwm_settext",        "qwm_lbfindstring",  "qwm_emreplacesel",    "qwm_emgetline",         "qwm_gettext",
    "qwm_char",           "qwm_keydown",       "qwm_lbuttondown",     "qwm_move",              "qwm_emsetrect",
    "qwm_emgetrect",      "qwm_lbgetitemrect", "qwm_vkeytoitem",      "qwm_menuselect",        "qwm_emsetsel",
    "qwm_hscroll",        "qwm_windowposchanged", "qwm_dragdrop",     "qwm_sbnthumbtrack",     "qwm_command",
    "qwm_other",          "qwm_lvnitemchanged", "qwm_lvnendlabeledit", "qwm_tvnselchanged",    "qwm_tcnselchanged",
    "qwm_cbnselchange",   "qwm_lbnselchange",  "qwm_cbnmodified",     "qwm_close",             "qwm_rfnretrieverow",
    "qwm_rfnitemchange",  "qwm_rfnbuttonclicked", "qwm_rfnsql",       "qwm_rfnlbuttonclk",     "qwm_rfnkey",
    "qwm_rfndragdrop",    nullptr};

namespace {

// Modes 1 and 2 turn x and y pixels into units, modes 3 and 4 turn them back. The way back is an
// integer division that drops the remainder: y 4 becomes 12, and 12 + 100 = 112 goes back as 37.
long test_units(long value, long mode)
{
    // Hand-checkable stand-in scales: x units are half pixels, y units a third.
    switch (mode) {
    case 1: return value * 2;
    case 2: return value * 3;
    case 3: return value / 2;
    case 4: return value / 3;
    default: return 0;
    }
}

// The added 1000 shows that a handle went through this hook: item 0x11 (17) reaches the event as
// 1017.
long test_tree_handle(obthis*, HWND, void* item) { return static_cast<long>(reinterpret_cast<ULONG_PTR>(item)) + 1000; }

}  // namespace

// Builds the executable in memory, starts the session from it and creates the window that
// control() registers its records on. The layer hooks are exchanged before the session starts, and
// TearDown puts them back after it has stopped.
void EventFiring::SetUp()
{
    recorder() = Recorder();
    qw::qwcore::install_wiring();
    // The current table is copied and two rows are replaced, so the other rows stay as they were.
    // The exchange hands back the previous table, which is kept for TearDown.
    FN_LAYER_HOOKS mine = fn_layer_hooks();
    mine.convert_units = test_units;
    mine.treeview_item_handle = test_tree_handle;
    layer_hooks_ = fn_exchange_layer_hooks(mine);

    char module[MAX_PATH];
    // The event routines are looked up in the test executable itself, where evt_record is
    // exported. The "@8" is the stdcall suffix for its two four-byte parameters, so a change of
    // its signature changes the name to give here.
    GetModuleFileNameA(nullptr, module, MAX_PATH);
    qwlib::Typedef t;
    t.cls("evtapp", 0x8000)
        .super(qwlib::kSysApplication)
        .event("close", static_cast<uint16_t>(FN_SysEvtSrch("qwm_close")))
        .sysdll(module, "evt_record@8")
        .vtable(19)
        .event("idle", qwlib::kNoEvent)
        .sysdll(module, "evt_record@8")
        .vtable(20);
    auto cls = t.cls("evtctl", 0x8001).super(16520);
    for (const char* const* name = kDeclaredEvents; *name; ++name) {
        const long id = FN_SysEvtSrch(*name);
        // An event the button class declares is handled under its name.
        cls.event(qwlib::system_event_name(16520, static_cast<uint16_t>(id), std::string("ev_") + (*name + 4)),
                  static_cast<uint16_t>(id));
        // Index -1 asks for the number of arguments only; the loop then asks for them one by one.
        // The declarations therefore follow the runtime's own event table and need no second list
        // here.
        long count = 0;
        FN_LookupEventDecl(id, &count, nullptr, nullptr, nullptr, -1);
        for (long a = 0; a < count; ++a) {
            unsigned short type = 0;
            long by_reference = 0;
            const char* arg = nullptr;
            FN_LookupEventDecl(id, nullptr, &type, &by_reference, &arg, a);
            cls.arg(arg, type, static_cast<uint16_t>(by_reference ? 1 << 1 : 0));
        }
        cls.sysdll(module, "evt_record@8");
    }
    cls.event("ue_plain", qwlib::kNoEvent).arg("a", qwlib::T_LONG).arg("b", qwlib::T_STRING).sysdll(module, "evt_record@8");
    cls.event("ue_x", qwlib::kNoEvent)
        .arg("a", qwlib::T_LONG)
        .arg("b", qwlib::T_STRING, 1 << 1)  // by reference
        .sysdll(module, "evt_record@8");
    qwlib::assign_vtables(t, &qwlib::system_typedef());
    qwlib::Group g("evtapp");
    // The ids 0x8000 and 0x8001 repeat those given to cls above, and control_class is built from
    // the second one. The two system classes are references by name, with id 0.
    g.glbsyms.push_back({"evtapp", 0xFFFF, 0, 0x8000, qwlib::kDeclClass});
    g.glbsyms.push_back({"evtctl", 0xFFFF, 0, 0x8001, qwlib::kDeclClass});
    g.glbsyms.push_back({"application", 0xFFFF, 0, 0, qwlib::kRefClass});
    g.glbsyms.push_back({"commandbutton", 0xFFFF, 0, 0, qwlib::kRefClass});
    g.tail = qwlib::tables(qwlib::SymBlock(), t);
    qwlib::Library lib;
    lib.add("evtapp.apl", g.serialize());
    lib.add(qwlib::kObExeEntry, qwlib::ObExe("evtapp.apl").serialize());
    // A failed start leaves SetUp here. GoogleTest still calls TearDown, which then finds no
    // records and a null window_.
    ASSERT_TRUE(session_.start(lib, "evtfire"));
    storage = session_.storage;
    channel = session_.channel;
    s = session_.s;
    rec = session_.rec;
    const unsigned long app_class = session_.app_class;
    // A class handle has the type's id in its high word; the low word is taken over from the
    // application's class, which lies in the same group. With a low word of 5 the result is
    // 0x80010005.
    control_class = (0x8001ul << 16) | (app_class & 0xFFFF);

    // From the second test in a process on, the name is already registered and the call fails. The
    // result is not looked at, since the first registration still serves CreateWindowA.
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "QwEventTest";
    RegisterClassA(&wc);
    window_ = CreateWindowA("QwEventTest", "", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, wc.hInstance, nullptr);
}

// Gives null when the object cannot be created or the record cannot be registered. The record
// belongs to records_ and is deleted in TearDown, so a test must not delete it. Only the pointer
// of the tag is kept, so the text has to outlive the record.
CTLDATA* EventFiring::control(HWND hwnd, unsigned short class_code, const char* tag)
{
    OB_RTINST* object = ob_create_obinst(s, control_class);
    if (!object)
        return nullptr;
    auto* record = new CTLDATA{};
    record->class_code = class_code;
    record->object = object;
    record->hwnd = hwnd;
    record->tag = const_cast<char*>(tag);
    // The record is registered under the fixture's window even when its own hwnd is a child window
    // or null, as for a data store.
    if (!FN_ActObjAdd(s, record, window_))
        return nullptr;
    records_.push_back(record);
    return record;
}

// Takes things down in the reverse order of their making: records and objects, the window, the
// session, then the layer hooks, so that the stopping session still finds the hooks it ran with.
void EventFiring::TearDown()
{
    for (CTLDATA* record : records_) {
        qw::windows::remove_active_object(s, record);
        // Destroyed before the record lets go of it: the record's reference may be the object's
        // last, and letting go of it would destroy the object there, before this destroy; the
        // destroy clears the record's slot with every other one.
        if (OB_RTINST* object = record->object)
            ob_destroy_obinst(s, object);
        ob_clear_instance_ref(s, &record->object);
        delete record;
    }
    if (window_)
        DestroyWindow(window_);
    session_.stop();
    fn_exchange_layer_hooks(layer_hooks_);
}

}  // namespace windowstest

// The native routine behind every event of the test class: it records the argument nodes and
// does what the recorder asks.
extern "C" __declspec(dllexport) long __stdcall evt_record(obthis* s, unsigned long count)
{
    using namespace windowstest;
    // The arguments are those of the latest call alone, while calls, order and first_words grow
    // until a test resets them.
    Recorder& r = recorder();
    ++r.calls;
    r.args.clear();
    FN_RUNTIME_REC* rec = s->window_record;
    OT_DATA_NODE* number = nullptr;
    if (rec && rec->message_object && rec->message_object->getFieldAddress(FN_MSG_FIELD_NUMBER, &number) == 0 &&
        number)
        r.message_number = number->data & 0xFFFF;
    // The running object is s->instance. One without a control record or without a tag is noted as
    // "?".
    CTLDATA* control = FN_CtlFromObInst(s, s->instance);
    r.order.push_back(control && control->tag ? control->tag : "?");
    qwt::RecordEvent(control && control->tag ? control->tag : "?", "event");
    for (unsigned long i = 0; i < count; ++i) {
        OT_DATA_NODE* n = ot_get_next_evaled_arg_no_convert(s);
        if (!n)
            break;
        SeenArg a;
        OT_DATA_NODE* value = n;
        // A by-reference node points to a pack whose target is the real value node. The type is
        // read from the outer node, flags and data from the target.
        if ((n->flags & OT_PASS_MASK) == OT_PASS_BYREF) {
            a.by_reference = true;
            value = static_cast<OT_DATA_NODE*>(static_cast<OT_REFPAK*>(ot_node_ptr(n))->target);
        }
        a.type = n->type;
        a.flags = value->flags;
        a.data = value->data;
        if (value->type == OT_TYPE_STRING && !ot_node_is_null(value) && ot_node_ptr(value))
            a.text = static_cast<const char*>(ot_node_ptr(value));
        // What the event gives back through its by-reference arguments.
        if (a.by_reference && value->type == OT_TYPE_STRING && !r.new_text.empty()) {
            // The new text comes from the session's lvalue pool and replaces the old one, which is
            // freed first if there was one. The recorder has copied the old text by now, so a test
            // still sees what was passed in.
            char* text = static_cast<char*>(qwstg_alc(s->storage, r.new_text.size() + 1, s->lvalue_pool));
            strcpy(text, r.new_text.c_str());
            if (!ot_node_is_null(value) && ot_node_ptr(value))
                qwstg_fee(s->storage, ot_node_ptr(value));
            value->data = reinterpret_cast<unsigned long>(text);
            value->flags = OT_FLAGS_APART;
        }
        if (a.by_reference && value->type == OT_TYPE_LONG)
            value->data += static_cast<unsigned long>(r.add_to_references);
        if (i == 0)
            r.first_words.push_back(a.data);
        r.args.push_back(a);
    }
    // Runs before set_processed and answer are read, so the callback can still change both for
    // this very call.
    if (r.then)
        r.then(s);
    if (r.set_processed && rec && rec->message_object) {
        OT_DATA_NODE* processed = nullptr;
        if (rec->message_object->getFieldAddress(FN_MSG_FIELD_PROCESSED, &processed) == 0 && processed) {
            processed->data = 1;
            processed->flags = OT_FLAGS_INLINE16;
        }
    }
    OT_DATA_NODE result = {static_cast<unsigned long>(r.answer), OT_FLAGS_INLINE32, OT_TYPE_LONG};
    ot_set_return_val(s, &result);
    return 1;
}
