// The demo application's builder, run on the build machine: describes the demo with the test
// library builder (the compiler is outside this system) and writes the executable, the launcher
// template with the demo's class library appended behind it and its TRL* trailer.
//
//     qw_demo_builder <qwlaunch.exe> <demo.exe>
//
// The demo is a windowless application: its class derives from the system application class; its
// open event receives the command line and its close event leaves the exit code in the Message
// object's long parameter, which the run returns. Later forms open a window with controls and a
// grid over an embedded database.
#include "tests/support/qwlib/system_types.h"

#include <cstdio>
#include <exception>

namespace {

constexpr const char* kApplication = "demo";
constexpr const char* kOpenEvent = "SM_RETURN 0 0";
constexpr const char* kCloseEvent = "SM_RETURN 0 0";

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
        lib.add(entry, qwlib::application_group(kApplication, kOpenEvent, kCloseEvent).serialize());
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
