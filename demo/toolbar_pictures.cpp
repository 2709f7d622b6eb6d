// The pictures of the orders window's toolbar buttons: 16 by 16 pixel maps, written into the
// demo's library as bitmap files (entries "tb_save.bmp" ...), where the runtime finds a picture
// name that is no file, as a compiled application carries its pictures. Letters: K black,
// G grey, S silver (the button face once the bar maps it), W white, N navy, U blue, B green,
// R red, Y yellow, M maroon.
#include "demo/toolbar_pictures.h"

#include <stdexcept>
#include <string>

namespace qw::demo {

namespace {

constexpr int kSide = 16;

struct Picture {
    const char* entry;
    const char* rows[kSide];
};

const Picture kPictures[] = {
    {kSavePicture,
     {"SSSSSSSSSSSSSSSS",
      "SKKKKKKKKKKKKKKS",
      "SKNWWWWWWWWWWNKS",
      "SKNWWWWWWWWWWNKS",
      "SKNWGGGGGGGGWNKS",
      "SKNWWWWWWWWWWNKS",
      "SKNWGGGGGGGGWNKS",
      "SKNWWWWWWWWWWNKS",
      "SKNNNNNNNNNNNNKS",
      "SKNNGGGGGGGGNNKS",
      "SKNNGKKGGGGGNNKS",
      "SKNNGKKGGGGGNNKS",
      "SKNNGKKGGGGGNNKS",
      "SKNNGGGGGGGGNNKS",
      "SKKKKKKKKKKKKKKS",
      "SSSSSSSSSSSSSSSS"}},
    {kPreviewPicture,
     {"SKKKKKKKKKSSSSSS",
      "SKWWWWWWWKKSSSSS",
      "SKWGGGGGWKWKSSSS",
      "SKWWWWWWWKKKKSSS",
      "SKWGGGKKKKWWKSSS",
      "SKWWWKWWWWKWKSSS",
      "SKWGKWWUUWWKKSSS",
      "SKWWKWUWWWWKKSSS",
      "SKWWKWWWWWWKKSSS",
      "SKWWKWWWWWWKKSSS",
      "SKWWWKWWWWKKKSSS",
      "SKWWWWKKKKKKKKSS",
      "SKWWWWWWWWWKKKKS",
      "SKWWWWWWWWWWKKKK",
      "SKKKKKKKKKKKSKKK",
      "SSSSSSSSSSSSSSSS"}},
    {kInsertRowPicture,
     {"SSSSSSSSSSSSSSSS",
      "KKKKKKKKKKKKSSSS",
      "KWWWKWWWWWWKSSSS",
      "KKKKKKKKKKKKSSSS",
      "KWWWKWWWWWWKSSSS",
      "KKKKKKKKKKKKSSSS",
      "KWWWKWWWWWWKSSSS",
      "KKKKKKKKKKKKSSSS",
      "SSSSSSSSSSSSSSSS",
      "SSSSSSSSSSBBBSSS",
      "KKKKKKKKKKBBBSSS",
      "KYYYKYYYBBBBBBBS",
      "KYYYKYYYBBBBBBBS",
      "KKKKKKKKBBBBBBBS",
      "SSSSSSSSSSBBBSSS",
      "SSSSSSSSSSBBBSSS"}},
    {kDeleteRowPicture,
     {"SSSSSSSSSSSSSSSS",
      "KKKKKKKKKKKKSSSS",
      "KWWWKWWWWWWKSSSS",
      "KKKKKKKKKKKKSSSS",
      "KWWWKWWWWWWKSSSS",
      "KKKKKKKKKKKKSSSS",
      "SSSSSSSSSSSSSSSS",
      "SSSSSSSSRRSSSSRR",
      "KKKKKKKKSRRSSRRS",
      "KYYYKYYYSSRRRRSS",
      "KYYYKYYYSSSRRSSS",
      "KKKKKKKKSSRRRRSS",
      "SSSSSSSSSRRSSRRS",
      "SSSSSSSSRRSSSSRR",
      "SSSSSSSSSSSSSSSS",
      "SSSSSSSSSSSSSSSS"}},
    {kSortPicture,
     {"SSSSSSSSSSSSSSSS",
      "SSSNSSSSSSKKKKKS",
      "SSNNNSSSSSSSSKSS",
      "SNNNNNSSSSSSKSSS",
      "NNSNSNNSSSSKSSSS",
      "SSSNSSSSSSKKKKKS",
      "SSSNSSSSSSSSSSSS",
      "SSSNSSSSSSSSSSSS",
      "SSSNSSSSSSSKKSSS",
      "SSSNSSSSSSKSSKSS",
      "SSSNSSSSSSKSSKSS",
      "SSSNSSSSSSKKKKSS",
      "SSSNSSSSSSKSSKSS",
      "SSSNSSSSSSKSSKSS",
      "SSSNSSSSSSSSSSSS",
      "SSSSSSSSSSSSSSSS"}},
    {kFilterPicture,
     {"SSSSSSSSSSSSSSSS",
      "SKKKKKKKKKKKKKKS",
      "SKWWWWWWWWWWWWKS",
      "SSKWUUUUUUUUWKSS",
      "SSSKWUUUUUUWKSSS",
      "SSSSKWUUUUWKSSSS",
      "SSSSSKWUUWKSSSSS",
      "SSSSSSKUUKSSSSSS",
      "SSSSSSKUUKSSSSSS",
      "SSSSSSKUUKSSSSSS",
      "SSSSSSKUUKSSSSSS",
      "SSSSSSKUUKSSSSSS",
      "SSSSSSKUUKKSSSSS",
      "SSSSSSKUUKKSSSSS",
      "SSSSSSSKKKSSSSSS",
      "SSSSSSSSSSSSSSSS"}},
};

// The colour of a letter as blue, green, red (a bitmap's order).
void colour(char letter, unsigned char* bgr)
{
    struct Entry {
        char letter;
        unsigned char r, g, b;
    };
    static const Entry table[] = {{'K', 0, 0, 0},       {'G', 128, 128, 128}, {'S', 192, 192, 192},
                                  {'W', 255, 255, 255}, {'N', 0, 0, 128},     {'U', 0, 0, 255},
                                  {'B', 0, 128, 0},     {'R', 255, 0, 0},     {'Y', 255, 255, 0},
                                  {'M', 128, 0, 0}};
    for (const Entry& e : table)
        if (e.letter == letter) {
            bgr[0] = e.b;
            bgr[1] = e.g;
            bgr[2] = e.r;
            return;
        }
    throw std::invalid_argument(std::string("no colour for the letter ") + letter);
}

void put16(qwlib::Bytes& out, unsigned v)
{
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}
void put32(qwlib::Bytes& out, unsigned long v)
{
    put16(out, static_cast<unsigned>(v & 0xFFFF));
    put16(out, static_cast<unsigned>((v >> 16) & 0xFFFF));
}

}  // namespace

qwlib::Bytes bitmap_file(const char* const rows[], int width, int height)
{
    // A 24-bit bitmap file, its rows bottom up, each padded to four bytes.
    const unsigned long stride = (static_cast<unsigned long>(width) * 3 + 3) & ~3ul;
    const unsigned long header = 14 + 40, size = header + stride * static_cast<unsigned long>(height);
    qwlib::Bytes out;
    out.push_back('B');
    out.push_back('M');
    put32(out, size);
    put32(out, 0);
    put32(out, header);
    put32(out, 40);
    put32(out, static_cast<unsigned long>(width));
    put32(out, static_cast<unsigned long>(height));
    put16(out, 1);
    put16(out, 24);
    for (int k = 0; k < 6; ++k)
        put32(out, 0);  // no compression, the image size and resolutions left to the reader, no palette
    for (int y = height - 1; y >= 0; --y) {
        const std::string row = rows[y];
        if (row.size() != static_cast<size_t>(width))
            throw std::invalid_argument("a picture row of " + std::to_string(row.size()) + " pixels: " + row);
        for (char letter : row) {
            unsigned char bgr[3];
            colour(letter, bgr);
            out.insert(out.end(), bgr, bgr + 3);
        }
        out.resize(out.size() + (stride - static_cast<unsigned long>(width) * 3), 0);
    }
    return out;
}

void add_toolbar_pictures(qwlib::Library& lib)
{
    for (const Picture& p : kPictures)
        lib.add(p.entry, bitmap_file(p.rows, kSide, kSide));
}

}  // namespace qw::demo
