// The demo application's builder, run on the build machine: describes the orders application
// with the test library builder (the compiler is outside this system) and writes the executable,
// the launcher template with the demo's class library appended behind it and its TRL* trailer.
//
//     qw_demo_builder <qwlaunch.exe> <orders.grd> <demo.exe>
//
// The application "orders": its create routine makes the Message object and the transaction
// object tr_orders; its open event connects tr_orders (orders_scripts.cpp), makes and seeds the
// tables on first run and opens the main window w_orders (orders_window.cpp), whose grid control
// dw_orders shows the orders with the grid syntax of orders.grd; the pictures of its toolbar's
// buttons are bitmap entries of the library (toolbar_pictures.cpp). Closing the window ends the
// application; the Message object's long parameter is the exit code (0, or the failure's code).
#include <cstdio>
#include <exception>
#include <fstream>
#include <sstream>
#include <string>

#include "demo/orders_app.h"
#include "demo/toolbar_pictures.h"
#include "tests/support/qwlib/executable.h"

int main(int argc, char** argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: qw_demo_builder <qwlaunch.exe> <orders.grd> <demo.exe>\n");
        return 2;
    }
    try {
        std::ifstream in(argv[2], std::ios::binary);
        std::stringstream syntax;
        syntax << in.rdbuf();
        if (!in || syntax.str().empty()) {
            fprintf(stderr, "qw_demo_builder: cannot read %s\n", argv[2]);
            return 1;
        }
        qwlib::Library lib;
        const std::string entry = std::string(qw::demo::kApplication) + ".apl";
        lib.add(entry, qw::demo::orders_group(syntax.str()).serialize());
        lib.add(qwlib::kObExeEntry, qwlib::ObExe(entry).serialize());
        qw::demo::add_toolbar_pictures(lib);
        const qwlib::Bytes launcher = qwlib::read_file(argv[1]);
        if (launcher.empty()) {
            fprintf(stderr, "qw_demo_builder: cannot read %s\n", argv[1]);
            return 1;
        }
        if (!qwlib::write_executable(argv[3], launcher, lib)) {
            fprintf(stderr, "qw_demo_builder: cannot write %s\n", argv[3]);
            return 1;
        }
        return 0;
    } catch (const std::exception& e) {
        fprintf(stderr, "qw_demo_builder: %s\n", e.what());
        return 1;
    }
}
