// A builder-made application around its Message object, the shape of the applications the tests
// run as processes of their own: its create event makes the Message object (the global variable
// "message"), its open event takes the command line and runs the given code, its close event
// returns. A run's exit code is what the open event leaves in message.longparam.
//
//     qwlib::MessageApplication app{"printapp"};
//     app.open = ... + qwlib::set_exit_code(" SM_PUSH_CONST_LONG 7L\n") + " SM_RETURN 0 0";
//     qwlib::write_executable("printapp.exe", qwlib::read_file("qwlaunch.exe"), app.library());
#ifndef QW_TESTS_SUPPORT_QWLIB_MESSAGE_APPLICATION_H
#define QW_TESTS_SUPPORT_QWLIB_MESSAGE_APPLICATION_H

#include <string>
#include <utility>
#include <vector>

#include "tests/support/qwlib/library.h"
#include "tests/support/qwlib/types_model.h"

namespace qwlib {

// The shared lookup opens with the Message object's two entries (the variable, then the entry the
// scripts reach it by); the application's own variables follow, from kFirstSharedVariable on.
inline constexpr uint16_t kMessageVariable = 0, kMessageReference = 1, kFirstSharedVariable = 2;

struct MessageApplication {
    explicit MessageApplication(std::string class_name) : name(std::move(class_name)) {}

    std::string name;                      // the application's class; its group is "<name>.apl"
    std::string open;                      // the open event's code: local 0 is "commandline"
    std::vector<LookupEntry> open_locals;  // the open event's locals after the command line
    std::vector<LookupEntry> variables;    // the application's shared variables

    // The library of an executable: the group and its "ob.exe".
    Library library() const;
};

// The code that leaves the value the given code pushes (a long) in message.longparam, the run's
// exit code.
std::string set_exit_code(const std::string& value);

}  // namespace qwlib

#endif
