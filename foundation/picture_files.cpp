// The readers of picture files: a bitmap file (every bit depth, RLE compressed or not), a JPEG
// picture (through libjpeg), a metafile (picture_metafiles.cpp) and a GIF picture (its frames with their delays and transparent
// colour), each turned into rows of 24-bit pixels. The bytes come from outside: every length,
// offset and code is checked against what the file holds, and a damaged or cut file is refused.
//
// Relies on GDI for the bitmap's own pixel formats and on libjpeg.
#include "foundation/picture_files.h"

#include <setjmp.h>
#include <stdio.h>
#include <string.h>

#include "jpeglib.h"
#include "jerror.h"

namespace qw::pictures {

namespace {

// Pictures larger than this are refused rather than allocated.
constexpr long kMaxSide = 16384;
constexpr unsigned long long kMaxPixels = 64ull * 1024 * 1024;

// The product is taken in 64 bits, so two large sides can't wrap round to a small number. A
// picture of 16384 by 4096 is exactly 64M pixels and passes; one row more is refused.
bool sane_size(long width, long height)
{
    return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide &&
           static_cast<unsigned long long>(width) * static_cast<unsigned long long>(height) <= kMaxPixels;
}

unsigned read16(const unsigned char* p) { return p[0] | (p[1] << 8); }
unsigned long read32(const unsigned char* p)
{
    // The top byte is cast before its shift because a value of 128 or more, shifted by 24 as an
    // int, would run into the sign bit.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<unsigned long>(p[3]) << 24);
}

// ---- bitmap files

constexpr size_t kFileHeader = 14;

// Checks the headers by hand, then lets GDI convert the pixels. The frame is partly filled before
// GDI has succeeded, so its content counts only when the result is true.
bool read_bitmap(const std::vector<unsigned char>& file, Frame& out)
{
    if (file.size() < kFileHeader + sizeof(BITMAPINFOHEADER) || file[0] != 'B' || file[1] != 'M')
        return false;
    const unsigned long offset = read32(&file[10]);
    const unsigned char* header = &file[kFileHeader];
    const unsigned long header_size = read32(header);
    // The size check above guarantees at least 14 bytes, so this subtraction can't wrap.
    if (header_size < sizeof(BITMAPINFOHEADER) || header_size > file.size() - kFileHeader)
        return false;
    BITMAPINFOHEADER info;
    memcpy(&info, header, sizeof info);
    const long width = info.biWidth;
    // A negative height marks rows stored top-down; GDI still sees the sign in the copied header,
    // while the sizes here use the positive value.
    const long height = info.biHeight < 0 ? -info.biHeight : info.biHeight;
    if (!sane_size(width, height) || info.biPlanes != 1)
        return false;
    const unsigned bits = info.biBitCount;
    const DWORD compression = info.biCompression;
    const bool rle = compression == BI_RLE8 || compression == BI_RLE4;
    if (!(bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32))
        return false;
    if (!(compression == BI_RGB || compression == BI_BITFIELDS || (compression == BI_RLE8 && bits == 8) ||
          (compression == BI_RLE4 && bits == 4)))
        return false;
    if (rle && info.biHeight < 0)
        return false;  // RLE pictures are bottom-up only
    // The colour table (or the three masks) follows the header.
    unsigned long colours = bits <= 8 ? (info.biClrUsed ? info.biClrUsed : 1ul << bits) : 0;
    // Besides refusing a table longer than the depth can index (16 entries at 4 bits), this keeps
    // the multiplication by 4 below from overflowing.
    if (bits <= 8 && colours > (1ul << bits))
        return false;
    // The masks follow only the 40-byte header; longer headers hold them inside. A 16-bit picture
    // with masks and the short header thus has a table ending at 14 + 40 + 12 = 66.
    const unsigned long masks = compression == BI_BITFIELDS && header_size == sizeof(BITMAPINFOHEADER) ? 3 : 0;
    const unsigned long table = kFileHeader + header_size + (colours + masks) * 4;
    if (table > file.size() || offset < table - (masks * 4) || offset >= file.size())
        return false;
    // Rows are padded to 32 bits: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4 words, so
    // 16 bytes.
    const unsigned long stride = ((static_cast<unsigned long>(width) * bits + 31) / 32) * 4;
    const unsigned long available = static_cast<unsigned long>(file.size()) - offset;
    // The length of RLE data can't be worked out from the picture's sides, so the header must
    // state it. For the other formats the header's value is ignored and the computed one used.
    unsigned long image_size = rle ? info.biSizeImage : stride * static_cast<unsigned long>(height);
    if (rle && (image_size == 0 || image_size > available))
        return false;
    if (!rle && image_size > available)
        return false;
    // GDI renders the checked bitmap into the frame's 24-bit rows.
    std::vector<unsigned char> described(header_size + (colours + masks) * 4);
    // GDI expects the masks or colours directly behind the header in one block. A copy is used
    // because the image size in it is set below, and the file's bytes are const.
    memcpy(described.data(), header, described.size());
    out.palette.clear();
    for (unsigned long k = 0; bits <= 8 && k < colours; ++k) {
        // The file stores blue first while PALETTEENTRY starts with red, hence the swapped order.
        const unsigned char* quad = header + header_size + k * 4;  // blue, green, red, reserved
        out.palette.push_back({quad[2], quad[1], quad[0], 0});
    }
    auto* source = reinterpret_cast<BITMAPINFO*>(described.data());
    source->bmiHeader.biSizeImage = image_size;
    out.width = width;
    out.height = height;
    out.pixels.assign(static_cast<size_t>(row_bytes(width)) * height, 0);
    BITMAPINFO target = {};
    // The positive height makes the section bottom-up, and its 24-bit rows are padded to four
    // bytes just as row_bytes pads them, so the whole block can be copied at once.
    target.bmiHeader = {sizeof(BITMAPINFOHEADER), width, static_cast<LONG>(height), 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* target_bits = nullptr;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP section = CreateDIBSection(screen, &target, DIB_RGB_COLORS, &target_bits, nullptr, 0);
    bool ok = false;
    if (memory && section && target_bits) {
        HGDIOBJ old = SelectObject(memory, section);
        const int lines = SetDIBitsToDevice(memory, 0, 0, static_cast<DWORD>(width), static_cast<DWORD>(height), 0, 0, 0,
                                            static_cast<UINT>(height), &file[offset], source, DIB_RGB_COLORS);
        // GDI may batch its drawing; the flush makes sure that the pixels are in the section
        // before they are read through target_bits.
        GdiFlush();
        ok = lines > 0;
        if (ok)
            memcpy(out.pixels.data(), target_bits, out.pixels.size());
        // The section has to leave the device context before it can be deleted.
        SelectObject(memory, old);
    }
    if (section)
        DeleteObject(section);
    if (memory)
        DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return ok;
}

// ---- JPEG pictures

struct JpegError {
    // This has to stay the first member: libjpeg hands back a pointer to the manager, and the
    // callbacks cast it to the whole JpegError.
    jpeg_error_mgr manager;
    jmp_buf back;
    bool cut;  // the data ended before the picture did
};

void jpeg_failed(j_common_ptr info)
{
    // libjpeg requires that its error exit does not return. The jump lands in the setjmp branch of
    // read_jpeg, which frees everything.
    longjmp(reinterpret_cast<JpegError*>(info->err)->back, 1);
}

// Warnings are not shown; a picture whose data ends early is refused afterwards.
void jpeg_quiet(j_common_ptr info, int level)
{
    // When its data runs out, libjpeg only warns and carries on with made-up data, so the flag is
    // the one trace of a cut file. A negative level means a warning.
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF)
        reinterpret_cast<JpegError*>(info->err)->cut = true;
}

bool is_jpeg(const std::vector<unsigned char>& file)
{
    return file.size() > 3 && file[0] == 0xFF && file[1] == 0xD8 && file[2] == 0xFF;
}

// Only plain data lives across the jump: the decoder's records and the frame.
bool read_jpeg(const std::vector<unsigned char>& file, Frame& out)
{
    jpeg_decompress_struct info;
    JpegError error;
    // jpeg_std_error fills in every handler, so the two replacements must be set after it.
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jpeg_failed;
    error.manager.emit_message = jpeg_quiet;
    error.cut = false;
    unsigned char* volatile row = nullptr;  // read again after a jump
    // This comes before the first decoder call because any of them may end in jpeg_failed. The row
    // is null until it is allocated, and deleting null does nothing.
    if (setjmp(error.back)) {
        jpeg_destroy_decompress(&info);
        delete[] row;
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
    // The sides are checked before decompression starts, as that is where the decoder allocates
    // for them.
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || !sane_size(static_cast<long>(info.image_width), static_cast<long>(info.image_height))) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // Reading the header sets a default output format, so the choice must fall between that call
    // and the start of decompression.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    const long width = static_cast<long>(info.output_width), height = static_cast<long>(info.output_height);
    if (info.output_components != 3 || !sane_size(width, height)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    out.width = width;
    out.height = height;
    out.pixels.assign(static_cast<size_t>(row_bytes(width)) * height, 0);
    row = new unsigned char[static_cast<size_t>(width) * 3];
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[1] = {const_cast<unsigned char*>(row)};
        // The row number is taken before the read, which advances output_scanline.
        const long y = static_cast<long>(info.output_scanline);
        if (jpeg_read_scanlines(&info, rows, 1) != 1)
            break;
        // Rows go bottom-up, pixels as blue, green, red.
        unsigned char* target = &out.pixels[static_cast<size_t>(height - 1 - y) * row_bytes(width)];
        for (long x = 0; x < width; ++x) {
            const unsigned char* source = rows[0];
            target[x * 3] = source[x * 3 + 2];
            target[x * 3 + 1] = source[x * 3 + 1];
            target[x * 3 + 2] = source[x * 3];
        }
    }
    // The decoder may be finished only after all rows were read; otherwise it reports an error.
    // Finishing reads on to the end marker and can still meet the end of the data, so the flag is
    // tested once more in the result.
    const bool whole = info.output_scanline == info.output_height && !error.cut;
    if (whole)
        jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    delete[] row;
    return whole && !error.cut;
}

// ---- GIF pictures

constexpr int kMaxCodeBits = 12;

// Walks the file once with pos_ as the cursor. The images are drawn one after another onto a
// canvas of the full picture size, and each resulting state of the canvas becomes a frame. The
// reader keeps a reference to the file's bytes and pointers into them, so they must outlive it
// unchanged.
class GifReader {
public:
    explicit GifReader(const std::vector<unsigned char>& file) : f_(file) {}

    bool read(std::vector<Frame>& frames)
    {
        // The signature takes 6 bytes and the screen description 7, so the fixed fields read below
        // are all present.
        if (f_.size() < 13 || memcmp(f_.data(), "GIF", 3) != 0)
            return false;
        width_ = static_cast<long>(read16(&f_[6]));
        height_ = static_cast<long>(read16(&f_[8]));
        if (!sane_size(width_, height_))
            return false;
        const unsigned char packed = f_[10];
        pos_ = 13;
        if (packed & 0x80) {
            // The low three bits give the table size as a power of two: 0 means 2 entries, 7 means
            // 256 entries or 768 bytes.
            global_count_ = 2u << (packed & 7);
            if (!take(global_count_ * 3, &global_))
                return false;
        }
        canvas_.assign(static_cast<size_t>(width_) * height_ * 3, 0);
        // Both values wait here from a control extension until the next image uses them.
        long delay = 0;
        int transparent = -1;
        while (pos_ < f_.size()) {
            const unsigned char kind = f_[pos_++];
            if (kind == 0x3B)
                break;  // the trailer
            if (kind == 0x21) {
                if (pos_ >= f_.size())
                    return false;
                const unsigned char label = f_[pos_++];
                const unsigned char* block = nullptr;
                // The six bytes are the block's length, its four data bytes and the terminator.
                // The cursor stays put, so skip_blocks passes over this block like any other
                // extension.
                if (label == 0xF9 && pos_ + 6 <= f_.size() && f_[pos_] == 4) {
                    block = &f_[pos_ + 1];
                    // The file counts in hundredths of a second: 7 becomes 70 milliseconds.
                    delay = static_cast<long>(read16(block + 1)) * 10;
                    transparent = (block[0] & 1) ? block[3] : -1;
                }
                if (!skip_blocks())
                    return false;
                continue;
            }
            if (kind != 0x2C || !read_image(frames, delay, transparent))
                return frames.empty() ? false : true;  // a damaged later frame ends the picture
            // A control extension applies to one image only; without this reset the next image
            // would inherit its delay and transparent index.
            transparent = -1;
            delay = 0;
        }
        // Running out of bytes without a trailer is accepted as long as at least one frame was
        // read.
        return !frames.empty();
    }

private:
    bool take(size_t count, const unsigned char** out)
    {
        // pos_ never exceeds the file's size, so the subtraction can't wrap, whereas pos_ + count
        // might.
        if (count > f_.size() - pos_)
            return false;
        *out = &f_[pos_];
        pos_ += count;
        return true;
    }
    // Passes over a chain of blocks, each led by its length byte, and leaves the cursor just
    // behind the zero that ends the chain.
    bool skip_blocks()
    {
        for (;;) {
            if (pos_ >= f_.size())
                return false;
            const size_t length = f_[pos_++];
            if (length == 0)
                return true;
            if (length > f_.size() - pos_)
                return false;
            pos_ += length;
        }
    }

    bool read_image(std::vector<Frame>& frames, long delay, int transparent)
    {
        const unsigned char* d = nullptr;
        if (!take(9, &d))
            return false;
        const long left = static_cast<long>(read16(d)), top = static_cast<long>(read16(d + 2));
        const long w = static_cast<long>(read16(d + 4)), h = static_cast<long>(read16(d + 6));
        const unsigned char packed = d[8];
        const unsigned char* palette = global_;
        size_t palette_count = global_count_;
        if (packed & 0x80) {
            palette_count = 2u << (packed & 7);
            if (!take(palette_count * 3, &palette))
                return false;
        }
        // The image must have a table, its own or the global one, and lie wholly on the canvas.
        // The pixel writes below rely on this and check no bounds themselves.
        if (!palette || w <= 0 || h <= 0 || left + w > width_ || top + h > height_)
            return false;
        std::vector<unsigned char> indexes;
        // Decoding finishes before anything is drawn, so a damaged image leaves the canvas as it
        // was.
        if (!decode(static_cast<size_t>(w) * h, indexes))
            return false;
        // Interlaced rows come in four passes.
        std::vector<long> rows(static_cast<size_t>(h));
        // rows[k] is the canvas row, relative to the image's top, of the k-th decoded row. With 10
        // rows the order is 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
        if (packed & 0x40) {
            long k = 0;
            for (long start : {0L, 4L, 2L, 1L}) {
                const long step = start == 0 ? 8 : start == 4 ? 8 : start == 2 ? 4 : 2;
                for (long y = start; y < h; y += step)
                    rows[static_cast<size_t>(k++)] = y;
            }
        } else {
            for (long y = 0; y < h; ++y)
                rows[static_cast<size_t>(y)] = y;
        }
        const bool has_transparent = transparent >= 0 && static_cast<size_t>(transparent) < palette_count;
        // The first frame starts on the transparent colour, so what it leaves shows through.
        if (frames.empty() && has_transparent)
            for (size_t p = 0; p < canvas_.size(); p += 3)
                memcpy(&canvas_[p], &palette[transparent * 3], 3);
        for (long k = 0; k < h; ++k) {
            for (long x = 0; x < w; ++x) {
                const unsigned index = indexes[static_cast<size_t>(k) * w + x];
                // A skipped pixel keeps what earlier frames left on the canvas. The second test
                // also keeps the palette read below inside its table.
                if (static_cast<int>(index) == transparent || index >= palette_count)
                    continue;
                unsigned char* p = &canvas_[(static_cast<size_t>(top + rows[static_cast<size_t>(k)]) * width_ + left + x) * 3];
                p[0] = palette[index * 3];
                p[1] = palette[index * 3 + 1];
                p[2] = palette[index * 3 + 2];
            }
        }
        Frame frame;
        frame.width = width_;
        frame.height = height_;
        frame.delay = delay;
        for (size_t k = 0; k < palette_count; ++k)
            frame.palette.push_back({palette[k * 3], palette[k * 3 + 1], palette[k * 3 + 2], 0});
        // The transparent entry is recorded as a colour because the frame's 24-bit rows no longer
        // hold indexes.
        if (has_transparent) {
            const unsigned char* t = &palette[transparent * 3];
            frame.transparent = RGB(t[0], t[1], t[2]);
            frame.has_transparent = true;
        }
        frame.pixels.assign(static_cast<size_t>(row_bytes(width_)) * height_, 0);
        // The canvas is top-down in red, green, blue; the frame is bottom-up in blue, green, red.
        for (long y = 0; y < height_; ++y) {
            unsigned char* target = &frame.pixels[static_cast<size_t>(height_ - 1 - y) * row_bytes(width_)];
            const unsigned char* source = &canvas_[static_cast<size_t>(y) * width_ * 3];
            for (long x = 0; x < width_; ++x) {
                target[x * 3] = source[x * 3 + 2];
                target[x * 3 + 1] = source[x * 3 + 1];
                target[x * 3 + 2] = source[x * 3];
            }
        }
        frames.push_back(std::move(frame));
        return true;
    }

    // The LZW codes of the image's data blocks into count indexes.
    bool decode(size_t count, std::vector<unsigned char>& out)
    {
        if (pos_ >= f_.size())
            return false;
        const int minimum = f_[pos_++];
        if (minimum < 2 || minimum > 8)
            return false;
        // The blocks are joined first because a code may straddle the border between two of them.
        std::vector<unsigned char> data;
        for (;;) {
            if (pos_ >= f_.size())
                return false;
            const size_t length = f_[pos_++];
            if (length == 0)
                break;
            if (length > f_.size() - pos_)
                return false;
            data.insert(data.end(), f_.begin() + static_cast<long>(pos_), f_.begin() + static_cast<long>(pos_ + length));
            pos_ += length;
        }
        // With a minimum of 2 the codes 0 to 3 are plain indexes, 4 clears the table, 5 ends the
        // data, and the first new entry is 6, read with 3-bit codes.
        const int clear = 1 << minimum, end = clear + 1;
        std::vector<unsigned short> prefix(1 << kMaxCodeBits);
        // An entry is a string stored as its last index (suffix) and the code of the rest
        // (prefix).
        std::vector<unsigned char> suffix(1 << kMaxCodeBits), stack(1 << kMaxCodeBits);
        for (int k = 0; k < clear; ++k)
            suffix[static_cast<size_t>(k)] = static_cast<unsigned char>(k);
        int size = minimum + 1, next = end + 1, old = -1;
        unsigned char first = 0;
        unsigned long accumulator = 0;
        int bits = 0;
        size_t byte = 0;
        out.clear();
        out.reserve(count);
        while (out.size() < count) {
            while (bits < size) {
                // The loop runs only while pixels are missing, so data that runs out here means
                // failure. An end code that comes early is accepted instead and the rest filled
                // up.
                if (byte >= data.size())
                    return out.size() == count;
                accumulator |= static_cast<unsigned long>(data[byte++]) << bits;
                bits += 8;
            }
            // Codes are packed from the low bits up. With 3-bit codes and 10100 in the
            // accumulator, the code is 100, or 4, and 10 stays for the next one.
            int code = static_cast<int>(accumulator & ((1u << size) - 1));
            accumulator >>= size;
            bits -= size;
            if (code == clear) {
                size = minimum + 1;
                next = end + 1;
                old = -1;
                continue;
            }
            if (code == end)
                break;
            // The first code after a clear has no predecessor to extend, so it must be a plain
            // index and adds no entry.
            if (old < 0) {
                if (code >= clear)
                    return false;
                out.push_back(static_cast<unsigned char>(code));
                old = code;
                first = static_cast<unsigned char>(code);
                continue;
            }
            int in = code;
            size_t depth = 0;
            // A code may name the very entry that is about to be added. Its string is the previous
            // string followed by that string's first index, so the index is stacked first and the
            // walk goes on from the old code. Anything beyond next is undefined, which also keeps
            // entries from before a clear out of reach.
            if (code >= next) {
                if (code > next)
                    return false;
                stack[depth++] = first;
                code = old;
            }
            // Each prefix is a smaller code than its entry, so the walk ends at a plain index. It
            // yields the string from its end, and the stack turns it round.
            while (code >= clear) {
                if (depth >= stack.size() || code >= (1 << kMaxCodeBits))
                    return false;
                stack[depth++] = suffix[static_cast<size_t>(code)];
                code = prefix[static_cast<size_t>(code)];
            }
            first = suffix[static_cast<size_t>(code)];
            stack[depth++] = first;
            while (depth > 0 && out.size() < count)
                out.push_back(stack[--depth]);
            // A full table takes no more entries, but its codes stay usable until a clear.
            if (next < (1 << kMaxCodeBits)) {
                prefix[static_cast<size_t>(next)] = static_cast<unsigned short>(old);
                suffix[static_cast<size_t>(next)] = first;
                ++next;
                // The width grows as soon as the next entry needs it: with 3-bit codes, adding
                // entry 7 makes next 8 and the following code is read with 4 bits. It stays at 12
                // bits at most.
                if (next == (1 << size) && size < kMaxCodeBits)
                    ++size;
            }
            // The code as read is remembered, since code itself was changed by the walk.
            old = in;
        }
        // A short image keeps its missing pixels at index 0.
        out.resize(count, 0);
        return true;
    }

    const std::vector<unsigned char>& f_;
    size_t pos_ = 0;
    long width_ = 0, height_ = 0;
    const unsigned char* global_ = nullptr;
    size_t global_count_ = 0;
    std::vector<unsigned char> canvas_;
};

}  // namespace

// Rounds up to a multiple of four: a width of 5 gives 15 bytes, padded to 16.
long row_bytes(long width) { return ((width * 3) + 3) & ~3L; }

bool read_file(const char* path, std::vector<unsigned char>& out)
{
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const DWORD size = GetFileSize(file, nullptr);
    // An empty file is refused here, so a successful read yields at least one byte.
    bool ok = size != INVALID_FILE_SIZE && size > 0 && size <= kMaxFileBytes;
    if (ok) {
        out.resize(size);
        DWORD read = 0;
        // A read that delivers fewer bytes than the size promised counts as a failure, although
        // out has already been resized.
        ok = ReadFile(file, out.data(), size, &read, nullptr) && read == size;
    }
    CloseHandle(file);
    return ok;
}

// The caller owns the returned palette and has to delete it.
HPALETTE palette_of(const Frame& frame)
{
    const size_t count = frame.palette.size();
    if (count == 0 || count > 256)
        return nullptr;
    // LOGPALETTE already contains one entry, so the block is one entry larger than needed.
    std::vector<unsigned char> block(sizeof(LOGPALETTE) + count * sizeof(PALETTEENTRY));
    auto* logical = reinterpret_cast<LOGPALETTE*>(block.data());
    // GDI expects this fixed version number in a logical palette.
    logical->palVersion = 0x300;
    logical->palNumEntries = static_cast<WORD>(count);
    memcpy(logical->palPalEntry, frame.palette.data(), count * sizeof(PALETTEENTRY));
    return CreatePalette(logical);
}

// The first bytes choose a single reader, and its failure is final; no other kind is tried
// afterwards.
bool read_picture(const std::vector<unsigned char>& file, std::vector<Frame>& frames)
{
    frames.clear();
    Frame one;
    // The bitmap test must precede is_metafile, which accepts 18 or more bytes on bytes 2 and 3
    // alone holding 9. In a bitmap these are the low half of the file size, so one of 65545 bytes
    // (0x10009) would pass as a metafile.
    if (file.size() >= 2 && file[0] == 'B' && file[1] == 'M') {
        if (!read_bitmap(file, one))
            return false;
        frames.push_back(std::move(one));
        return true;
    }
    if (is_jpeg(file)) {
        if (!read_jpeg(file, one))
            return false;
        frames.push_back(std::move(one));
        return true;
    }
    if (file.size() >= 6 && memcmp(file.data(), "GIF", 3) == 0)
        return GifReader(file).read(frames);
    if (is_metafile(file)) {
        if (!read_metafile(file, one))
            return false;
        frames.push_back(std::move(one));
        return true;
    }
    return false;
}

}  // namespace qw::pictures
