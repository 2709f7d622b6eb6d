// The generator of the runtime's own library, run on the build machine after qwcore.dll links:
// builds "_typedef.grp" (the system type group, from systypes.def) and
// "__qw_default_application.apl" with the test library builder, checks the numbering rules the
// loader relies on, and appends the library to the module behind a TRL* trailer (replacing a
// library appended before).
//
//     qw_typegen <module>            append to the module
//     qw_typegen --library <file>    write the library alone
//     qw_typegen --tables <def> <source> <placeholder list>
//                                    the routine tables of sysclasses/ (the runtime's .def says
//                                    which named functions it exports)
//     qw_typegen --rtc <list> <def>  the rich-text library stand-in's entries
#include "objects/groups/typegen/native_tables.h"
#include "tests/support/qwlib/system_types.h"

#include <cstdio>
#include <exception>
#include <string>

namespace {

// The class entries the loader matches by position (every code from 0x4060 to 0x411D except the
// thirteen enumeration codes among them) and the routine rows the module binds.
bool check_numbering()
{
    const qwlib::SystemCounts n = qwlib::system_counts();
    bool ok = true;
    auto expect = [&](const char* what, size_t got, size_t want) {
        if (got != want) {
            fprintf(stderr, "qw_typegen: %s is %zu, must be %zu\n", what, got, want);
            ok = false;
        }
    };
    expect("the number of class entries", n.class_entries, 177);
    expect("the first class code", n.first_class, 0x4060);
    expect("the last class code", n.last_class, 0x411D);
    expect("the number of enumerations among the class codes", n.enumerations_in_range, 13);
    // The routine rows of the machine-code module: stubs of the grid engine and the rich-text
    // library, named functions and bodies of the runtime.
    expect("the number of classes with routine rows", n.classes_with_rows, 84);
    expect("the number of routine rows", n.rows, 2444);
    expect("the number of stub rows", n.stubs, 1220);
    expect("the number of named rows", n.named, 1181);
    expect("the number of body rows", n.bodies, 43);
    expect("the highest routine index", n.highest_routine, 440);
    printf("qw_typegen: %zu classes, %zu routine rows (%zu named, %zu bodies, %zu stubs), highest routine %u\n",
           n.class_entries, n.rows, n.named, n.bodies, n.stubs, n.highest_routine);
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        if (argc == 5 && std::string(argv[1]) == "--tables")
            return check_numbering() && qw::typegen::write_native_tables(argv[2], argv[3], argv[4]) ? 0 : 1;
        if (argc == 4 && std::string(argv[1]) == "--rtc")
            return qw::typegen::write_rtc_standin(argv[2], argv[3]) ? 0 : 1;
        if (argc == 3 && std::string(argv[1]) == "--library") {
            if (!check_numbering())
                return 1;
            return qwlib::runtime_library().write_file(argv[2]) ? 0 : 1;
        }
        if (argc != 2) {
            fprintf(stderr, "usage: qw_typegen <module> | --library <file> | --tables <def> <source> <list> | "
                            "--rtc <list> <def>\n");
            return 2;
        }
        if (!check_numbering())
            return 1;
        const qwlib::Bytes module = qwlib::read_file(argv[1]);
        if (module.empty()) {
            fprintf(stderr, "qw_typegen: cannot read %s\n", argv[1]);
            return 1;
        }
        if (!qwlib::write_bytes(argv[1], qwlib::with_library(module, qwlib::runtime_library()))) {
            fprintf(stderr, "qw_typegen: cannot write %s\n", argv[1]);
            return 1;
        }
        return 0;
    } catch (const std::exception& e) {
        fprintf(stderr, "qw_typegen: %s\n", e.what());
        return 1;
    }
}
