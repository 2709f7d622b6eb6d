// Bitmap files written into the temporary folder, for tests that load pictures by file name: one
// of one colour in 24 bits, and one of 8 bits whose colour table (hence its palette) holds two.
#ifndef QW_TESTS_SUPPORT_BITMAP_FILE_H
#define QW_TESTS_SUPPORT_BITMAP_FILE_H

#include <windows.h>

#include <fstream>
#include <string>
#include <vector>

namespace qw_test {

inline std::vector<unsigned char> one_colour_bitmap(int width, int height, COLORREF colour)
{
    const int row = (width * 3 + 3) & ~3;
    std::vector<unsigned char> b(54 + static_cast<size_t>(row * height), 0);
    auto put32 = [&](size_t at, unsigned long v) {
        for (int k = 0; k < 4; ++k)
            b[at + k] = static_cast<unsigned char>(v >> (8 * k));
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, static_cast<unsigned long>(b.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<unsigned long>(width));
    put32(22, static_cast<unsigned long>(height));
    b[26] = 1;
    b[28] = 24;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            unsigned char* p = &b[54 + static_cast<size_t>(y * row + x * 3)];
            p[0] = GetBValue(colour);
            p[1] = GetGValue(colour);
            p[2] = GetRValue(colour);
        }
    return b;
}

// A 2 x 1 bitmap of 8 bits with a colour table of two colours: the left pixel the first, the right
// one the second.
inline std::vector<unsigned char> two_colour_palette_bitmap(COLORREF left, COLORREF right)
{
    std::vector<unsigned char> b(54 + 8 + 4, 0);
    auto put32 = [&](size_t at, unsigned long v) {
        for (int k = 0; k < 4; ++k)
            b[at + k] = static_cast<unsigned char>(v >> (8 * k));
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, static_cast<unsigned long>(b.size()));
    put32(10, 62);
    put32(14, 40);
    put32(18, 2);
    put32(22, 1);
    b[26] = 1;
    b[28] = 8;
    put32(46, 2);
    auto quad = [](COLORREF c) {  // blue, green, red, 0
        return (static_cast<unsigned long>(GetRValue(c)) << 16) | (static_cast<unsigned long>(GetGValue(c)) << 8) |
               GetBValue(c);
    };
    put32(54, quad(left));
    put32(58, quad(right));
    b[62] = 0;
    b[63] = 1;
    return b;
}

// The file "qw_<tag>_<process id>_<name>" of the temporary folder holding the bytes; its path.
inline std::string write_temp_file(const char* tag, const char* name, const std::vector<unsigned char>& b)
{
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    std::string path = std::string(folder) + "qw_" + tag + "_" + std::to_string(GetCurrentProcessId()) + "_" + name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()),
                                                static_cast<std::streamsize>(b.size()));
    return path;
}

// The same, holding a one-colour bitmap.
inline std::string write_bitmap_file(const char* tag, const char* name, int width, int height, COLORREF colour)
{
    return write_temp_file(tag, name, one_colour_bitmap(width, height, colour));
}

}  // namespace qw_test

#endif
