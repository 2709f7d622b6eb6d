// The demo application's builder, run on the build machine: describes the demo with the test
// library builder (the compiler is outside this system) and writes the executable, the launcher
// template with the demo's class library appended behind it and its TRL* trailer.
//
//     qw_demo_builder <qwlaunch.exe> <demo.exe>
//
// The demo is described here, in one place: its application's open event opens the main window
// w_main (Open on the window's global variable): a window with a caption, a title bar, a system
// menu, minimize and maximize boxes and a sizing frame, whose events (constructor, open, close,
// destructor) run scripts of their own. Closing the window (its system menu, or WM_CLOSE from
// outside) ends the application, whose close event leaves the exit code 0 in the Message
// object's long parameter.
//
// The window's default property values are written into its class image (as the compiler writes
// them); its title is set by its create routine. Controls wait for the system type description
// to describe a window's control array (field 22): until then a window made from a library has
// no way to list its controls.
#include "tests/support/qwlib/system_types.h"

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr const char* kApplication = "demo";
constexpr const char* kWindow = "w_main";
constexpr const char* kTitle = "Quillenworks demo";
constexpr uint16_t kApplicationId = 0x8000, kWindowId = 0x8001;

// Global symbols of the demo's group, in this order.
enum : uint16_t {
    kSymApplication,
    kSymApplicationRef,
    kSymWindowClass,
    kSymWindowVariable,
    kSymWindowVariableRef
};
// A global symbol that refers to a variable (kind 0, not a declaration), bound by name at run time.
constexpr uint16_t kRefVariable = 0x0000;

// The global reference to the window's variable: entry 1 of the shared lookup.
constexpr uint16_t kWindowReference = 1;
// The system function Open (routine 166 of the system function class).
constexpr int kOpenRoutine = 166;

// Inline fields of a class image: 16-bit values.
constexpr uint16_t kInline16 = 0x0500;

struct Field {
    uint16_t index;
    long value;
    uint16_t type = qwlib::T_INT;
};

void set_default(qwlib::TypeSlot& slot, const Field& f)
{
    if (f.index >= slot.body.image.size())
        throw std::runtime_error("no field " + std::to_string(f.index) + " in " + slot.name);
    slot.body.image[f.index] = {static_cast<uint16_t>(f.value & 0xFFFF), 0, kInline16, f.type};
}

// this.<field> = "<text>"
std::string assign_text(const std::string& field, uint16_t index, const std::string& text)
{
    return "SM_PUSH_THIS\n SM_PUSH_CONST_LONG field(" + field + " " + std::to_string(index) +
           ")\n SM_DOT_LV 1\n SM_PUSH_CONST_STRING string(" + text + ")\n SM_ASSIGN_STRING 2\n";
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

    // The window's create routine sets its title; its events run scripts of their own.
    auto window_class = t.cls(kWindow, kWindowId).super(qwlib::kSysWindow);
    window_class.event("create", qwlib::kNoEvent).code(assign_text("title", 10, kTitle) + "SM_RETURN 0 0").vtable(0);
    for (const char* event : {"qwm_constructor", "qwm_open", "qwm_close", "qwm_destructor"})
        window_class.event(event + 4, static_cast<uint16_t>(qwlib::sysevent_id(event))).code("SM_RETURN 0 0");
    qwlib::assign_vtables(t, &qwlib::system_typedef());

    // Default property values: a visible, enabled main window with its frame.
    qwlib::TypeSlot* window = nullptr;
    for (qwlib::TypeSlot& slot : t.slots)
        if (slot.name == kWindow)
            window = &slot;
    for (const Field& f : std::vector<Field>{{2, 1, qwlib::T_BOOL}, {4, 200}, {5, 200}, {6, 1600}, {7, 1000},
                                             {8, 1, qwlib::T_BOOL}, {9, 1, qwlib::T_BOOL}, {13, 1, qwlib::T_BOOL},
                                             {14, 1, qwlib::T_BOOL}, {15, 1, qwlib::T_BOOL}, {18, 1, qwlib::T_BOOL}})
        set_default(*window, f);
    qwlib::Group g(kApplication);
    g.glbsyms.push_back({kApplication, 0xFFFF, 0, kApplicationId, qwlib::kDeclClass});
    g.glbsyms.push_back({"application", 0xFFFF, 0, 0, qwlib::kRefClass});
    g.glbsyms.push_back({kWindow, 0xFFFF, 0, kWindowId, qwlib::kDeclClass});
    g.glbsyms.push_back({kWindow, 0xFFFF, 0, 0, qwlib::kDeclVariable});
    g.glbsyms.push_back({kWindow, 0xFFFF, 0, 0, kRefVariable});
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
