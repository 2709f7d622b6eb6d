// Executables as the build makes them: the launcher template followed by a class library and its
// TRL* trailer, the library holding "ob.exe" (how the runtime starts the application) and the
// application's groups.
//
//     qwlib::Library lib;
//     lib.add("demo.apl", app_group.serialize());
//     qwlib::ObExe start{"demo.apl"};                  // open mode 1, no separate libraries
//     lib.add(qwlib::kObExeEntry, start.serialize());
//     qwlib::write_executable(out_path, qwlib::read_file(launcher_path), lib);
#ifndef QW_TESTS_SUPPORT_QWLIB_EXECUTABLE_H
#define QW_TESTS_SUPPORT_QWLIB_EXECUTABLE_H

#include "tests/support/qwlib/library.h"

namespace qwlib {

constexpr const char* kObExeEntry = "ob.exe";
constexpr const char* kSystemTypeEntry = "_typedef.grp";

// The entry "ob.exe": open mode byte, the application's entry, the libraries deployed by
// themselves and the group names in the order of the build's group table (texts zero-terminated,
// counts little-endian u16).
struct ObExe {
    std::string application;                            // e.g. "demo.apl"
    std::vector<std::string> libraries;                 // e.g. "shared.qwd"
    std::vector<std::string> groups = {kSystemTypeEntry};  // the application's entry is added when absent
    uint8_t open_mode = 1;                              // 0: the application runs secured

    ObExe() = default;
    explicit ObExe(std::string app) : application(std::move(app)) {}
    Bytes serialize() const;
};

// The image with the library behind it; a library already appended to the image (found through
// its TRL* trailer) is replaced, so appending twice leaves one library.
Bytes with_library(const Bytes& image, const Library& lib);
// The image without an appended library (unchanged when it has none).
Bytes without_library(const Bytes& image);
bool write_bytes(const std::string& path, const Bytes& bytes);
// Writes launcher + library + trailer to `path`; false when the launcher is empty or the file
// cannot be written.
bool write_executable(const std::string& path, const Bytes& launcher, const Library& lib);

// How a child run ended: whether it ended within the time allowed, and its exit code. A run that
// does not end in time is terminated (exit code 99) and counts as unfinished.
struct ChildRun {
    bool finished = false;
    unsigned long exit_code = 0;
};
// Starts the executable with the arguments (the copy in the current folder, beside qwcore.dll)
// and waits for its end.
ChildRun run_executable(const std::string& exe, const std::string& arguments, unsigned long timeout_ms = 60000);

}  // namespace qwlib

#endif
