// Programs of the build machine run from a Windows program under Wine, which starts a Unix program
// as it starts its own: for the tests the outside readers of written files (pdftotext, xmllint,
// Python's modules) and the host's file tools, for the runtime's Java library the host's FOP,
// given the files by their host paths.
#ifndef QW_STANDINS_HOST_HOST_PROGRAM_H
#define QW_STANDINS_HOST_HOST_PROGRAM_H

#include <string>
#include <vector>

namespace qwt {

// The host's path of a file named by its Windows path (the path itself outside Wine).
std::string HostPath(const std::string& windows_path);

// Runs the host program (its host path first, then its arguments, each passed as it is) and
// waits for it, at most `timeout_ms`; its exit code, or -1 when it could not start or did not end.
// What it wrote to its standard output and error goes to `output` when one is given.
int RunHostProgram(const std::vector<std::string>& argv, std::string* output = nullptr, unsigned timeout_ms = 60000);

}  // namespace qwt

#endif
