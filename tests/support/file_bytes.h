// The whole of a file as bytes in a string, for tests that compare what a writer produced: empty
// when the file cannot be read. Portable C++, header only: any test program may include it.
#ifndef QW_TESTS_SUPPORT_FILE_BYTES_H
#define QW_TESTS_SUPPORT_FILE_BYTES_H

#include <stdio.h>

#include <string>

namespace qwt {

inline std::string file_bytes(const std::string& path)
{
    std::string out;
    if (FILE* f = fopen(path.c_str(), "rb")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
            out.append(buffer, n);
        fclose(f);
    }
    return out;
}

}  // namespace qwt

#endif
