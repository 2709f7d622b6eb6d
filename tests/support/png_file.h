// A PNG writer over Windows' imaging component, for the pictures tests and scripts make of what
// a person sees: a canvas of a failing check, a screenshot of an application's window.
#ifndef QW_TESTS_SUPPORT_PNG_FILE_H
#define QW_TESTS_SUPPORT_PNG_FILE_H

#include <string>

namespace qwt {

// Writes a 32-bpp top-down image (BGRX rows of width * 4 bytes) as a PNG through Windows' imaging
// component; true when the file was written. Links ole32 and windowscodecs.
bool WritePng(const std::string& path, const void* bits, int width, int height);

}  // namespace qwt

#endif
