// The demo application's builder, run on the build machine: describes the demo with the test
// library builder (the compiler is outside this system) and writes the executable, the launcher
// template with the demo's class library appended behind it and its TRL* trailer.
//
//     qw_demo_builder <qwlaunch.exe> <demo.exe>
//
// The demo is described here, in one place: its application's open event opens the main window
// w_main (Open on the window's global variable): a window with a caption, a title bar, a system
// menu, minimize and maximize boxes and a sizing frame, whose events (constructor, open, close,
// destructor) run scripts of their own, holding a static text and a command button, with the menu
// m_main ("&File" holding "E&xit"). Each click of the button counts in the global variable clicks
// and shows the count in the static text ("Clicks: 1", ...). Closing the window (Exit, its system
// menu, or WM_CLOSE from outside) ends the application, whose close event leaves the exit code 0
// in the Message object's long parameter.
//
// Default property values are written into the class images (as the compiler writes them); texts
// are set by the create routines. The window's create routine creates its controls and lists
// them in its control array (field 22), as compiled windows do; the window layer makes their
// windows when the window opens.
#include "tests/support/qwlib/system_types.h"

#include <cstdio>
#include <exception>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr const char* kApplication = "demo";
constexpr const char* kWindow = "w_main";
constexpr const char* kTitle = "Quillenworks demo";
constexpr uint16_t kApplicationId = 0x8000, kWindowId = 0x8001;

// The window's controls: a class each, derived from the system class, in the order of the
// window's control array.
constexpr uint16_t kStaticTextClass = 16518, kCommandButtonClass = 16520;
struct Control {
    const char* name;
    uint16_t id, super;
    uint16_t text_field, enabled_field;
    const char* text;
    int x, y, width, height;
};
constexpr Control kControls[] = {
    {"st_hello", 0x8002, kStaticTextClass, 24, 23, "Hello from the Quillenworks runtime", 40, 40, 900, 80},
    {"cb_count", 0x8003, kCommandButtonClass, 22, 21, "Count", 40, 160, 300, 100},
};
constexpr uint16_t kStaticTextItem = 1;  // the static text's place in the control array

// The menu: a bar whose one item "&File" holds "E&xit"; the menu item class's fields 4 text, 9 its
// items; the window's fields 11 menu name and 12 menu instance.
constexpr uint16_t kMenuClass = 16536;
struct Menu {
    const char* name;
    uint16_t id;
    const char* text;  // null for the bar
    const char* item;  // the class of its one item, or null
};
constexpr Menu kMenus[] = {
    {"m_main", 0x8004, nullptr, "m_file"},
    {"m_file", 0x8005, "&File", "m_exit"},
    {"m_exit", 0x8006, "E&xit", nullptr},
};
constexpr uint16_t kMenuTextField = 4, kMenuItemsField = 9, kMenuNameField = 11, kMenuInstanceField = 12;
// The window's control array, and the colours of the static text (text 21, background 22) and the
// window's background (23): the system's window text and button face colours.
constexpr uint16_t kControlArrayField = 22;
constexpr long kWindowTextColour = 0x02000000, kButtonFaceColour = 0x04000000;

// Global symbols of the demo's group, in this order; the classes of the controls and menus follow.
enum : uint16_t {
    kSymApplication,
    kSymApplicationRef,
    kSymWindowClass,
    kSymWindowVariable,
    kSymWindowVariableRef,
    kSymClicksVariable,
    kSymClicksVariableRef
};
// A global symbol that refers to a variable (kind 0, not a declaration), bound by name at run time.
constexpr uint16_t kRefVariable = 0x0000;

// The shared lookup: 0 the window's variable, 1 the global reference to it, 2 the click count,
// 3 the global reference to that.
constexpr uint16_t kWindowReference = 1, kClicksVariable = 2, kClicksReference = 3;
// System functions by their routines of the system function class: Open 166, Close 18, String 310.
constexpr int kOpenRoutine = 166, kCloseRoutine = 18, kStringRoutine = 310;

// Inline fields of a class image: 16-bit values, and 32-bit ones for longs.
constexpr uint16_t kInline16 = 0x0500, kInline32 = 0x1D00;

struct Field {
    uint16_t index;
    long value;
    uint16_t type = qwlib::T_INT;
};

void set_default(qwlib::TypeSlot& slot, const Field& f)
{
    if (f.index >= slot.body.image.size())
        throw std::runtime_error("no field " + std::to_string(f.index) + " in " + slot.name);
    const bool wide = f.type == qwlib::T_LONG;
    slot.body.image[f.index] = {static_cast<uint16_t>(f.value & 0xFFFF),
                                static_cast<uint16_t>(wide ? (f.value >> 16) & 0xFFFF : 0), wide ? kInline32 : kInline16,
                                f.type};
}

qwlib::TypeSlot& slot_named(qwlib::Typedef& t, const std::string& name)
{
    for (qwlib::TypeSlot& slot : t.slots)
        if (slot.name == name)
            return slot;
    throw std::runtime_error("no class " + name);
}

// this.control[<item>] = create <name>
std::string create_control(uint16_t item, const std::string& name)
{
    return "SM_PUSH_THIS\n SM_PUSH_CONST_LONG field(control " + std::to_string(kControlArrayField) +
           ")\n SM_DOT 0\n SM_PUSH_CONST_ULONG " + std::to_string(item) +
           " 0\n SM_INDEX_LV\n SM_PUSH_CONST_STRING string(" + name + ")\n SM_CREATE_USING 0\n SM_ASSIGN_OBINST 0\n";
}

// this.<field> = "<text>"
std::string assign_text(const std::string& field, uint16_t index, const std::string& text)
{
    return "SM_PUSH_THIS\n SM_PUSH_CONST_LONG field(" + field + " " + std::to_string(index) +
           ")\n SM_DOT_LV 1\n SM_PUSH_CONST_STRING string(" + text + ")\n SM_ASSIGN_STRING 2\n";
}

// this.item[1] = create <name>, and this.menuid = create <name> with this.menuname = "<name>"
std::string create_item(const std::string& name)
{
    return "SM_PUSH_THIS\n SM_PUSH_CONST_LONG field(item " + std::to_string(kMenuItemsField) +
           ")\n SM_DOT 0\n SM_PUSH_CONST_ULONG 1 0\n SM_INDEX_LV\n SM_PUSH_CONST_STRING string(" + name +
           ")\n SM_CREATE_USING 0\n SM_ASSIGN_OBINST 0\n";
}
std::string create_menu(const std::string& name)
{
    return assign_text("menuname", kMenuNameField, name) + "SM_PUSH_THIS\n SM_PUSH_CONST_LONG field(menuid " +
           std::to_string(kMenuInstanceField) + ")\n SM_DOT_LV 1\n SM_PUSH_CONST_STRING string(" + name +
           ")\n SM_CREATE_USING 0\n SM_ASSIGN_OBINST 2\n";
}

// A call of a system function: its arguments stay on the stack, its result aside, and
// SM_POP_N_TIMES pops the arguments and pushes the result.
std::string call(int routine, int count)
{
    return " SM_PUSH_FUNC_CLASS 0 16569\n SM_CLASS_CALL " + std::to_string(routine) + " " + std::to_string(count) +
           " 0\n SM_POP_N_TIMES " + std::to_string(count) + "\n";
}

// clicks = clicks + 1; w_main.control[1].text = "Clicks: " + String(clicks)
std::string count_click()
{
    const std::string clicks = std::to_string(kClicksReference);
    return " SM_PUSH_LOCAL_GLOBREF_LV " + clicks + "\n SM_INCR_LONG 0 0\n SM_PUSH_LOCAL_GLOBREF " +
           std::to_string(kWindowReference) + "\n SM_PUSH_CONST_LONG field(control " + std::to_string(kControlArrayField) +
           ")\n SM_DOT 0\n SM_PUSH_CONST_ULONG " + std::to_string(kStaticTextItem) +
           " 0\n SM_INDEX\n SM_PUSH_CONST_LONG field(text " + std::to_string(kControls[0].text_field) +
           ")\n SM_DOT_LV 2\n SM_PUSH_CONST_STRING string(Clicks: )\n SM_PUSH_LOCAL_GLOBREF " + clicks + "\n" +
           call(kStringRoutine, 1) + " SM_CAT_STRING\n SM_FREE_POP\n SM_ASSIGN_STRING 2\n";
}

qwlib::Group demo_group()
{
    qwlib::Typedef t;
    t.cls(kApplication, kApplicationId)
        .super(qwlib::kSysApplication)
        .event("open", qwlib::kNoEvent)
        .arg("commandline", qwlib::T_STRING)
        // Open(w_main)
        .code("SM_PUSH_LOCAL_GLOBREF_RP " + std::to_string(kWindowReference) +
              "\n SM_PUSH_FUNC_CLASS 0 16569\n SM_CLASS_CALL " + std::to_string(kOpenRoutine) +
              " 1 0\n SM_POP_N_TIMES 1\n SM_RETURN 0 0")
        .event("close", qwlib::kNoEvent)
        .code("SM_RETURN 0 0");

    // The window's create routine sets its title and creates its controls; its events run scripts
    // of their own.
    std::string create_window = assign_text("title", 10, kTitle) + create_menu(kMenus[0].name);
    for (uint16_t k = 0; k < std::size(kControls); ++k)
        create_window += create_control(static_cast<uint16_t>(k + 1), kControls[k].name);
    auto window_class = t.cls(kWindow, kWindowId).super(qwlib::kSysWindow);
    window_class.event("create", qwlib::kNoEvent).code(create_window + "SM_RETURN 0 0").vtable(0);
    for (const char* event : {"qwm_constructor", "qwm_open", "qwm_close", "qwm_destructor"})
        window_class.event(event + 4, static_cast<uint16_t>(qwlib::sysevent_id(event))).code("SM_RETURN 0 0");
    // Each control's create routine sets its text; the button counts its clicks.
    for (const Control& c : kControls) {
        auto control = t.cls(c.name, c.id)
                           .super(c.super)
                           .event("create", qwlib::kNoEvent)
                           .code(assign_text("text", c.text_field, c.text) + "SM_RETURN 0 0")
                           .vtable(0);
        if (c.super == kCommandButtonClass)
            control.event("clicked", static_cast<uint16_t>(qwlib::sysevent_id("qwm_bnclicked")))
                .code(count_click() + "SM_RETURN 0 0");
    }
    // Each menu's create routine sets its text and creates its item; Exit closes the window.
    for (const Menu& m : kMenus) {
        std::string create = m.text ? assign_text("text", kMenuTextField, m.text) : std::string();
        if (m.item)
            create += create_item(m.item);
        auto menu = t.cls(m.name, m.id).super(kMenuClass).event("create", qwlib::kNoEvent).code(create + "SM_RETURN 0 0").vtable(0);
        if (!m.item)
            menu.event("clicked", qwlib::kNoEvent)
                .code(" SM_PUSH_LOCAL_GLOBREF " + std::to_string(kWindowReference) + "\n" + call(kCloseRoutine, 1) +
                      " SM_POP\n SM_RETURN 0 0");
    }
    qwlib::assign_vtables(t, &qwlib::system_typedef());

    // Default property values: a visible, enabled main window with its frame; visible, enabled
    // controls at their places.
    for (const Field& f : std::vector<Field>{{2, 1, qwlib::T_BOOL}, {4, 200}, {5, 200}, {6, 1600}, {7, 1000},
                                             {8, 1, qwlib::T_BOOL}, {9, 1, qwlib::T_BOOL}, {13, 1, qwlib::T_BOOL},
                                             {14, 1, qwlib::T_BOOL}, {15, 1, qwlib::T_BOOL}, {18, 1, qwlib::T_BOOL},
                                             {23, kButtonFaceColour, qwlib::T_LONG}})
        set_default(slot_named(t, kWindow), f);
    for (const Control& c : kControls) {
        qwlib::TypeSlot& slot = slot_named(t, c.name);
        for (const Field& f : std::vector<Field>{{2, 1, qwlib::T_BOOL}, {4, c.x}, {5, c.y}, {6, c.width},
                                                 {7, c.height}, {c.enabled_field, 1, qwlib::T_BOOL}})
            set_default(slot, f);
    }
    for (const Menu& m : kMenus) {
        qwlib::TypeSlot& slot = slot_named(t, m.name);
        for (const Field& f : std::vector<Field>{{2, 1, qwlib::T_BOOL}, {5, 1, qwlib::T_BOOL}})
            set_default(slot, f);
    }
    qwlib::TypeSlot& text = slot_named(t, kControls[0].name);
    set_default(text, {21, kWindowTextColour, qwlib::T_LONG});
    set_default(text, {22, kButtonFaceColour, qwlib::T_LONG});
    qwlib::Group g(kApplication);
    g.glbsyms.push_back({kApplication, 0xFFFF, 0, kApplicationId, qwlib::kDeclClass});
    g.glbsyms.push_back({"application", 0xFFFF, 0, 0, qwlib::kRefClass});
    g.glbsyms.push_back({kWindow, 0xFFFF, 0, kWindowId, qwlib::kDeclClass});
    g.glbsyms.push_back({kWindow, 0xFFFF, 0, 0, qwlib::kDeclVariable});
    g.glbsyms.push_back({kWindow, 0xFFFF, 0, 0, kRefVariable});
    g.glbsyms.push_back({"clicks", 0xFFFF, 0, kClicksVariable, qwlib::kDeclVariable});
    g.glbsyms.push_back({"clicks", 0xFFFF, 0, 0, kRefVariable});
    for (const Control& c : kControls)
        g.glbsyms.push_back({c.name, 0xFFFF, 0, c.id, qwlib::kDeclClass});
    for (const Menu& m : kMenus)
        g.glbsyms.push_back({m.name, 0xFFFF, 0, m.id, qwlib::kDeclClass});
    // The window's global variable: shared variable 0, a null object of the window's class.
    qwlib::SymBlock shared;
    qwlib::LookupEntry variable;
    variable.name = kWindow;
    variable.flags = 0x0D01;
    variable.type = kWindowId;
    shared.entries.push_back(variable);
    // The scripts reach it through a global reference: the lookup entry names its declaration.
    qwlib::LookupEntry reference;
    reference.name = kWindow;
    reference.data = kSymWindowVariableRef;
    reference.type = qwlib::T_LONG;  // no object value of its own: the collection passes it by
    shared.entries.push_back(reference);
    // The click count: a long, 0 at the start, reached through its global reference.
    qwlib::LookupEntry clicks;
    clicks.name = "clicks";
    clicks.flags = kInline32;
    clicks.type = qwlib::T_LONG;
    shared.entries.push_back(clicks);
    qwlib::LookupEntry clicks_reference;
    clicks_reference.name = "clicks";
    clicks_reference.data = kSymClicksVariableRef;
    clicks_reference.type = qwlib::T_LONG;
    shared.entries.push_back(clicks_reference);
    g.tail = qwlib::tables(shared, t);
    return g;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: qw_demo_builder <qwlaunch.exe> <demo.exe>\n");
        return 2;
    }
    try {
        qwlib::Library lib;
        const std::string entry = std::string(kApplication) + ".apl";
        lib.add(entry, demo_group().serialize());
        lib.add(qwlib::kObExeEntry, qwlib::ObExe(entry).serialize());
        const qwlib::Bytes launcher = qwlib::read_file(argv[1]);
        if (launcher.empty()) {
            fprintf(stderr, "qw_demo_builder: cannot read %s\n", argv[1]);
            return 1;
        }
        if (!qwlib::write_executable(argv[2], launcher, lib)) {
            fprintf(stderr, "qw_demo_builder: cannot write %s\n", argv[2]);
            return 1;
        }
        return 0;
    } catch (const std::exception& e) {
        fprintf(stderr, "qw_demo_builder: %s\n", e.what());
        return 1;
    }
}
