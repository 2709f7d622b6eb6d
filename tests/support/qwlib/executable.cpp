// The "ob.exe" writer and the appender of libraries to executables and modules.
#include "tests/support/qwlib/executable.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace qwlib {
namespace {

// Builds the start record of an executable, replaces the library behind an image, and writes or
// runs the result. write_executable hands the launcher to with_library, where without_library
// first cuts off a library appended earlier, and write_bytes puts the bytes on disk.
// run_executable starts a program as a child process and reports how it ended.
void text(Out& out, const std::string& s)
{
    out.raw(s.data(), s.size());
    out.u8(0);
}

}  // namespace

Bytes ObExe::serialize() const
{
    std::vector<std::string> names = groups;
    // ObExe("demo.apl") ends up with the groups _typedef.grp and demo.apl; an application the
    // caller already listed keeps its place.
    if (std::find(names.begin(), names.end(), application) == names.end())
        names.push_back(application);
    Out out;
    out.u8(open_mode);
    text(out, application);
    out.u16(static_cast<uint32_t>(libraries.size()));
    for (const std::string& l : libraries)
        text(out, l);
    out.u16(static_cast<uint32_t>(names.size()));
    for (const std::string& g : names)
        text(out, g);
    return out.bytes;
}

Bytes without_library(const Bytes& image)
{
    if (image.size() < 2 * kBlock || memcmp(&image[image.size() - kBlock], "TRL*", 4) != 0)
        return image;
    const uint32_t base = get_u32(image, image.size() - kBlock + 4);
    // The base is tested before it indexes the image, and a trailer whose base does not lead to
    // HDR* leaves the image whole.
    if (base > image.size() - kBlock || memcmp(&image[base], "HDR*", 4) != 0)
        return image;
    return Bytes(image.begin(), image.begin() + base);
}

Bytes with_library(const Bytes& image, const Library& lib) { return lib.append_to(without_library(image)); }

bool write_bytes(const std::string& path, const Bytes& bytes)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose runs even after a short write, and its result counts because buffered bytes may reach
    // the file only then.
    return fclose(f) == 0 && ok;
}

bool write_executable(const std::string& path, const Bytes& launcher, const Library& lib)
{
    // read_file answers no bytes for a file it cannot open, so a missing launcher stops here and
    // no file is created.
    return !launcher.empty() && write_bytes(path, with_library(launcher, lib));
}

#ifdef _WIN32
// (The host build of the generator has no processes to start.)
ChildRun run_executable(const std::string& exe, const std::string& arguments, unsigned long timeout_ms)
{
    std::string line = "\"" + exe + "\"" + (arguments.empty() ? "" : " " + arguments);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    ChildRun result;
    // A failed start answers finished = false with exit code 0, so the exit code means something
    // only once finished is checked.
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return result;
    if (WaitForSingleObject(process.hProcess, timeout_ms) == WAIT_OBJECT_0) {
        result.finished = true;
        DWORD code = 0;
        GetExitCodeProcess(process.hProcess, &code);
        result.exit_code = code;
    } else {
        TerminateProcess(process.hProcess, 99);
        result.exit_code = 99;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return result;
}
#endif

}  // namespace qwlib
