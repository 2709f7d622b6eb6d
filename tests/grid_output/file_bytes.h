// The bytes of a file as a string (empty when it cannot be read), for the output tests.
#ifndef QW_TESTS_GRID_OUTPUT_FILE_BYTES_H
#define QW_TESTS_GRID_OUTPUT_FILE_BYTES_H

#include <stdio.h>

#include <string>

inline std::string FileBytes(const std::string& path)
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

#endif
