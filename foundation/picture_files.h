/* The readers of picture files inside the foundation: a file's bytes read whole, and a bitmap,
 * JPEG or GIF picture (told by its first bytes) turned into frames of bottom-up 24-bit rows.
 * Inside foundation/ only. */
#ifndef QW_FOUNDATION_PICTURE_FILES_H
#define QW_FOUNDATION_PICTURE_FILES_H

#include <windows.h>

#include <vector>

namespace qw::pictures {

/* Picture files above this size are refused. */
constexpr unsigned long kMaxFileBytes = 256ul * 1024 * 1024;

/* One frame of a picture: bottom-up rows of blue, green and red bytes, each row padded to four
 * bytes; a GIF frame's delay in milliseconds and its transparent colour; the colour table of a
 * picture of 256 colours or fewer (a bitmap of 8 bits or fewer, a GIF frame), empty for the
 * others. */
struct Frame {
    long width = 0, height = 0;
    std::vector<unsigned char> pixels;
    long delay = 0;
    bool has_transparent = false;
    COLORREF transparent = 0;
    std::vector<PALETTEENTRY> palette;
};

/* A logical palette of the frame's colour table; null without one. */
HPALETTE palette_of(const Frame& frame);

long row_bytes(long width);
bool read_file(const char* path, std::vector<unsigned char>& out);
/* Metafile pictures (picture_metafiles.cpp): whether the bytes begin as a metafile, and the
 * picture played at its own size; false for a damaged or cut one. */
bool is_metafile(const std::vector<unsigned char>& file);
bool read_metafile(const std::vector<unsigned char>& file, Frame& out);
/* False for bytes that are no picture of these kinds, or a damaged or cut one. */
bool read_picture(const std::vector<unsigned char>& file, std::vector<Frame>& frames);

}  // namespace qw::pictures

#endif
