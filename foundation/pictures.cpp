// Pictures, images, icons and pointers loaded from files for the window side: the file found as
// given or beside a file of the library list (else as an entry of those libraries, through the
// row up to the library files), its picture read (picture_files.cpp) into a DIB
// section and its rows (osLoadPicture), images of a picture at a requested size with every frame
// of an animated picture (osImage*, osAnimatedPicture*), and icon and pointer files checked
// before the platform reads them (osLoadIcon, osLoadIconEx, osLoadCursor).
//
// Relies on the storage contexts and GDI.
#include "foundation/pictures.h"

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "foundation/drawing.h"
#include "foundation/picture_files.h"
#include "foundation/picture_hooks.h"

namespace qw::pictures {

namespace {

bool exists(const std::string& path)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The file as named, else beside each file of the library list.
std::string find_file(const char* name, const char* const* library_list)
{
    if (!name || !*name)
        return {};
    if (exists(name))
        return name;
    for (const char* const* library = library_list; library && *library; ++library) {
        std::string folder = *library;
        const size_t slash = folder.find_last_of("\\/");
        if (slash == std::string::npos)
            continue;
        folder.resize(slash + 1);
        if (exists(folder + name))
            return folder + name;
    }
    return {};
}

qw::foundation::HookTable<OS_PICTURE_HOOKS> g_hooks;

// The bytes of the entry of that name in the first library of the list that holds one.
bool read_entry(const char* name, const char* const* library_list, std::vector<unsigned char>& bytes)
{
    const auto read_entry = g_hooks.rows().read_library_entry;
    if (!read_entry || !name || !*name)
        return false;
    for (const char* const* library = library_list; library && *library; ++library) {
        bytes.clear();
        if (read_entry(*library, name, &bytes) && !bytes.empty() && bytes.size() <= kMaxFileBytes)
            return true;
    }
    bytes.clear();
    return false;
}

// The picture's bytes: the file as found, else the entry of that name in a library of the list.
bool read_named(const char* name, const char* const* library_list, std::vector<unsigned char>& bytes)
{
    const std::string path = find_file(name, library_list);
    if (!path.empty())
        return read_file(path.c_str(), bytes);
    return read_entry(name, library_list, bytes);
}

BITMAPINFOHEADER header_of(long width, long height)
{
    return {sizeof(BITMAPINFOHEADER), width, height, 1, 24, BI_RGB, static_cast<DWORD>(row_bytes(width) * height),
            0, 0, 0, 0};
}

// A 24-bit DIB section holding the frame's rows.
HBITMAP section_of(const Frame& frame)
{
    BITMAPINFO info = {};
    info.bmiHeader = header_of(frame.width, frame.height);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap && bits)
        memcpy(bits, frame.pixels.data(), frame.pixels.size());
    return bitmap;
}

// The frame at the size asked, in a 24-bit DIB section: the image keeps the picture's own colours
// on every display. A bitmap compatible with a palette display would hold the colours of the
// palette selected while it was made (the default one, whatever the picture's palette), so that
// drawing it with the picture's palette realised could not give them back.
HBITMAP scaled_of(const Frame& frame, HDC dc, long width, long height)
{
    HDC screen = dc ? dc : GetDC(nullptr);
    BITMAPINFO target = {};
    target.bmiHeader = header_of(width, height);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &target, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC memory = CreateCompatibleDC(screen);
    if (bitmap && memory) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        BITMAPINFO info = {};
        info.bmiHeader = header_of(frame.width, frame.height);
        SetStretchBltMode(memory, COLORONCOLOR);
        StretchDIBits(memory, 0, 0, width, height, 0, 0, frame.width, frame.height, frame.pixels.data(), &info,
                      DIB_RGB_COLORS, SRCCOPY);
        SelectObject(memory, old);
    }
    if (memory)
        DeleteDC(memory);
    if (!dc)
        ReleaseDC(nullptr, screen);
    return bitmap;
}

bool is_animated_pointer(const std::vector<unsigned char>& file)
{
    return file.size() >= 12 && memcmp(file.data(), "RIFF", 4) == 0 && memcmp(&file[8], "ACON", 4) == 0;
}

unsigned long word32(const unsigned char* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<unsigned long>(p[3]) << 24);
}

bool animated_pointer_sound(const std::vector<unsigned char>& file);

// An icon or pointer directory's bytes: its reserved word, its kind (1 icon, 2 pointer) and its
// entries inside the bytes.
bool directory_sound(const std::vector<unsigned char>& file, unsigned expected_kind)
{
    if (file.size() < 6 || file[0] != 0 || file[1] != 0)
        return false;
    const unsigned kind = file[2] | (file[3] << 8), count = file[4] | (file[5] << 8);
    if (kind != expected_kind || count == 0 || 6 + count * 16ul > file.size())
        return false;
    for (unsigned k = 0; k < count; ++k) {
        const unsigned char* entry = &file[6 + k * 16];
        const unsigned long size = word32(entry + 8), offset = word32(entry + 12);
        if (size == 0 || offset > file.size() || size > file.size() - offset)
            return false;
    }
    return true;
}

// An icon or pointer file's bytes (see directory_sound); an animated pointer is a RIFF "ACON"
// file, checked chunk by chunk.
bool icon_bytes_sound(const std::vector<unsigned char>& file, bool pointer)
{
    if (pointer && is_animated_pointer(file))
        return animated_pointer_sound(file);
    return directory_sound(file, pointer ? 2u : 1u);
}

// The chunks of an animated pointer: each inside the RIFF's length and the file; the header
// ("anih", 36 bytes) with at least one frame and no more frames than the frame list ("LIST"
// "fram") holds, each frame ("icon") a sound pointer or icon file; the step sequence ("seq ") and
// the step rates ("rate"), when there, hold every step, and the sequence names frames only.
bool animated_pointer_sound(const std::vector<unsigned char>& file)
{
    constexpr unsigned long kHeaderSize = 36, kSequenceFlag = 2, kMaxSteps = 4096;
    const unsigned long riff = word32(&file[4]);
    if (riff < 4 || riff > file.size() - 8)
        return false;
    const unsigned long end = 8 + riff;
    const unsigned char* header = nullptr;
    const unsigned char* sequence = nullptr;
    unsigned long frames = 0, sequence_size = 0, rate_size = 0;
    bool rates = false;
    auto is = [&](unsigned long at, const char* id) { return memcmp(&file[at], id, 4) == 0; };
    for (unsigned long at = 12; at + 8 <= end;) {
        const unsigned long size = word32(&file[at + 4]), data = at + 8;
        if (size > end - data)
            return false;
        if (is(at, "anih")) {
            if (size < kHeaderSize)
                return false;
            header = &file[data];
        } else if (is(at, "seq ")) {
            sequence = &file[data];
            sequence_size = size;
        } else if (is(at, "rate")) {
            rates = true;
            rate_size = size;
        } else if (is(at, "LIST") && size >= 4 && is(data, "fram")) {
            for (unsigned long f = data + 4; f + 8 <= data + size;) {
                const unsigned long frame_size = word32(&file[f + 4]), frame = f + 8;
                if (frame_size > data + size - frame)
                    return false;
                if (is(f, "icon")) {
                    const std::vector<unsigned char> bytes(file.begin() + static_cast<long>(frame),
                                                           file.begin() + static_cast<long>(frame + frame_size));
                    if (!directory_sound(bytes, 2) && !directory_sound(bytes, 1))
                        return false;
                    ++frames;
                }
                f = frame + frame_size + (frame_size & 1);
            }
        }
        at = data + size + (size & 1);
    }
    if (!header)
        return false;
    const unsigned long frame_count = word32(header + 4), step_count = word32(header + 8), flags = word32(header + 32);
    const unsigned long steps = step_count ? step_count : frame_count;
    if (frame_count == 0 || frame_count > frames || steps > kMaxSteps)
        return false;
    if (rates && rate_size < steps * 4)
        return false;
    if (flags & kSequenceFlag) {
        if (!sequence || sequence_size < steps * 4)
            return false;
        for (unsigned long k = 0; k < steps; ++k)
            if (word32(sequence + k * 4) >= frame_count)
                return false;
    }
    return true;
}

bool icon_file_sound(const std::string& path, bool pointer)
{
    std::vector<unsigned char> file;
    return read_file(path.c_str(), file) && icon_bytes_sound(file, pointer);
}

HANDLE animated_pointer_from_bytes(const std::vector<unsigned char>& file, long width, long height)
{
    char folder[MAX_PATH], path[MAX_PATH];
    if (!GetTempPathA(MAX_PATH, folder) || !GetTempFileNameA(folder, "qwa", 0, path))
        return nullptr;
    HANDLE out = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr);
    bool written = false;
    if (out != INVALID_HANDLE_VALUE) {
        DWORD count = 0;
        written = WriteFile(out, file.data(), static_cast<DWORD>(file.size()), &count, nullptr) && count == file.size();
        CloseHandle(out);
    }
    HANDLE pointer = nullptr;
    if (written) {
        const UINT flags = LR_LOADFROMFILE | (width || height ? 0 : LR_DEFAULTSIZE);
        pointer = LoadImageA(nullptr, path, IMAGE_CURSOR, static_cast<int>(width), static_cast<int>(height), flags);
    }
    DeleteFileA(path);
    return pointer;
}

// An icon or pointer from the bytes of a sound icon or pointer file (an entry of a library): the
// picture of the directory nearest the size asked (the system's size without one; the deeper
// colours on a tie) made by the platform from its image; a pointer's image is given its hot spot
// first, as the platform's pointer resources hold it. An animated pointer is handed to the
// platform's pointer file loader through a temporary file of its checked bytes.
HANDLE icon_from_bytes(const std::vector<unsigned char>& file, UINT type, long width, long height)
{
    const bool pointer = type == IMAGE_CURSOR;
    if (is_animated_pointer(file))
        return pointer ? animated_pointer_from_bytes(file, width, height) : nullptr;
    const int cx = width ? static_cast<int>(width) : GetSystemMetrics(pointer ? SM_CXCURSOR : SM_CXICON);
    const int cy = height ? static_cast<int>(height) : GetSystemMetrics(pointer ? SM_CYCURSOR : SM_CYICON);
    const unsigned count = file[4] | (file[5] << 8);
    const unsigned char* best = nullptr;
    long best_distance = 0;
    unsigned best_depth = 0;
    for (unsigned k = 0; k < count; ++k) {
        const unsigned char* entry = &file[6 + k * 16];
        const int w = entry[0] ? entry[0] : 256, h = entry[1] ? entry[1] : 256;
        const long distance = labs(w - cx) + labs(h - cy);
        const unsigned depth = pointer ? 0 : entry[6] | (entry[7] << 8);
        if (!best || distance < best_distance || (distance == best_distance && depth > best_depth)) {
            best = entry;
            best_distance = distance;
            best_depth = depth;
        }
    }
    const unsigned long size = word32(best + 8), offset = word32(best + 12);
    constexpr unsigned long kImageHeader = sizeof(BITMAPINFOHEADER);
    if (size < kImageHeader)
        return nullptr;
    std::vector<unsigned char> image;
    if (pointer) {
        image.assign(best + 4, best + 8);  // the hot spot's x and y
    }
    image.insert(image.end(), file.begin() + static_cast<long>(offset), file.begin() + static_cast<long>(offset + size));
    constexpr DWORD kIconFormat = 0x00030000;
    return CreateIconFromResourceEx(image.data(), static_cast<DWORD>(image.size()), pointer ? FALSE : TRUE, kIconFormat,
                                    cx, cy, LR_DEFAULTCOLOR);
}

// An icon or pointer file found as pictures are, or the entry of that name in a library of the
// list; its bytes checked before the platform reads them.
HANDLE load_icon_file(const char* name, const char* const* library_list, UINT type, long width, long height)
{
    const bool pointer = type == IMAGE_CURSOR;
    const std::string path = find_file(name, library_list);
    if (path.empty()) {
        std::vector<unsigned char> entry;
        if (!read_entry(name, library_list, entry) || !icon_bytes_sound(entry, pointer))
            return nullptr;
        return icon_from_bytes(entry, type, width, height);
    }
    if (!icon_file_sound(path, pointer))
        return nullptr;
    const UINT flags = LR_LOADFROMFILE | (width || height ? 0 : LR_DEFAULTSIZE);
    return LoadImageA(nullptr, path.c_str(), type, width, height, flags);
}

// The image's palette selected into a device context (in the background: drawing does not take
// the foreground palette from the window that has it) and realised while it lives.
class SelectedPalette {
public:
    SelectedPalette(HDC dc, HPALETTE palette) : dc_(dc)
    {
        if (palette) {
            old_ = SelectPalette(dc, palette, TRUE);
            RealizePalette(dc);
        }
    }
    ~SelectedPalette()
    {
        if (old_)
            SelectPalette(dc_, old_, TRUE);
    }
    SelectedPalette(const SelectedPalette&) = delete;
    SelectedPalette& operator=(const SelectedPalette&) = delete;

private:
    HDC dc_;
    HPALETTE old_ = nullptr;
};

// An image of decoded frames at the size asked, or at the first frame's own size; null for an
// empty size or when the storage or GDI fails.
osImageRecord* image_of(const osImageRequest* request, const std::vector<Frame>& frames, bool own)
{
    const long width = own ? frames.front().width : request->width;
    const long height = own ? frames.front().height : request->height;
    if (width <= 0 || height <= 0)
        return nullptr;
    qwstg_context* storage = request->storage;
    auto* image = static_cast<osImageRecord*>(qwstg_alc(storage, sizeof(osImageRecord), request->pool));
    if (!image)
        return nullptr;
    memset(image, 0, sizeof *image);
    image->storage = storage;
    image->width = width;
    image->height = height;
    const size_t count = frames.size();
    image->frames = static_cast<HBITMAP*>(qwstg_alc(storage, count * sizeof(HBITMAP), request->pool));
    image->delays = static_cast<long*>(qwstg_alc(storage, count * sizeof(long), request->pool));
    if (!image->frames || !image->delays) {
        osImageDestroy(image);
        return nullptr;
    }
    for (size_t k = 0; k < count; ++k) {
        image->frames[k] = scaled_of(frames[k], request->dc, width, height);
        image->delays[k] = frames[k].delay;
        if (!image->frames[k]) {
            image->frame_count = static_cast<long>(k);
            osImageDestroy(image);
            return nullptr;
        }
    }
    image->frame_count = static_cast<long>(count);
    image->bitmap = image->frames[0];
    image->palette = palette_of(frames.front());
    if (request->flags & OS_IMAGE_TRANSPARENT) {
        image->flags |= OS_IMAGE_TRANSPARENT;
        image->transparent = request->transparent;
    } else if (frames.front().has_transparent) {
        image->flags |= OS_IMAGE_TRANSPARENT;
        image->transparent = frames.front().transparent;
    }
    return image;
}

}  // namespace

}  // namespace qw::pictures

using namespace qw::pictures;

extern "C" {

long QWAPI osLoadPicture(qwstg_context* storage, qwstg_subpool* pool, HDC, const char* name, osPictureRecord* picture,
                         const char* const* library_list, long, long, long, void*)
{
    if (!picture)
        return 0;
    memset(picture, 0, sizeof *picture);
    try {
        std::vector<unsigned char> file;
        std::vector<Frame> frames;
        if (!storage || !read_named(name, library_list, file) || !read_picture(file, frames))
            return 0;
        const Frame& frame = frames.front();
        auto* info = static_cast<BITMAPINFO*>(qwstg_alc(storage, sizeof(BITMAPINFO), pool));
        void* bits = qwstg_alc(storage, frame.pixels.size(), pool);
        HBITMAP bitmap = info && bits ? section_of(frame) : nullptr;
        if (!bitmap) {
            qwstg_fee(storage, info);
            qwstg_fee(storage, bits);
            return 0;
        }
        memset(info, 0, sizeof *info);
        info->bmiHeader = header_of(frame.width, frame.height);
        memcpy(bits, frame.pixels.data(), frame.pixels.size());
        picture->bitmap = bitmap;
        picture->width = frame.width;
        picture->height = frame.height;
        picture->info = info;
        picture->bits = bits;
        picture->palette = palette_of(frame);
        if (frame.has_transparent) {
            picture->flags |= OS_PICTURE_TRANSPARENT;
            picture->transparent = frame.transparent;
        }
        return 1;
    } catch (...) {
        memset(picture, 0, sizeof *picture);
        return 0;
    }
}

osImageRecord* QWAPI osImageCreate(const osImageRequest* request)
{
    if (!request || !request->storage)
        return nullptr;
    try {
        std::vector<unsigned char> file;
        std::vector<Frame> frames;
        if (!read_named(request->name, request->library_list, file) || !read_picture(file, frames))
            return nullptr;
        return image_of(request, frames, (request->flags & OS_IMAGE_OWN_SIZE) != 0);
    } catch (...) {
        return nullptr;
    }
}

osImageRecord* QWAPI osImageCreateMemory(const osImageRequest* request, const void* bytes, unsigned long count)
{
    if (!request || !request->storage || !bytes || count == 0 || count > kMaxFileBytes)
        return nullptr;
    try {
        // The bytes are outside input (a script's blob): the readers see exactly `count` of them.
        const auto* first = static_cast<const unsigned char*>(bytes);
        const std::vector<unsigned char> data(first, first + count);
        std::vector<Frame> frames;
        if (!read_picture(data, frames))
            return nullptr;
        return image_of(request, frames, (request->flags & OS_IMAGE_STRETCH) == 0);
    } catch (...) {
        return nullptr;
    }
}

void QWAPI osImageDraw(osImageRecord* image, HDC dc, long x, long y)
{
    if (!image || !image->bitmap || !dc)
        return;
    const SelectedPalette palette(dc, image->palette);
    if (image->flags & OS_IMAGE_TRANSPARENT) {
        osDrawTransparentBitmap(dc, image->bitmap, x, y, image->transparent);
        return;
    }
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, image->bitmap);
    BitBlt(dc, x, y, image->width, image->height, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
}

long QWAPI osImagePrint(osImageRecord* image, HDC dc, long x, long y)
{
    if (!image || !image->bitmap || !dc)
        return 0;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = image->width;
    info.bmiHeader.biHeight = image->height; /* bottom-up */
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    const size_t stride = (static_cast<size_t>(image->width) * 3 + 3) & ~static_cast<size_t>(3);
    std::vector<unsigned char> bits(stride * static_cast<size_t>(image->height));
    HDC screen = GetDC(nullptr);
    const int rows = GetDIBits(screen, image->bitmap, 0, static_cast<UINT>(image->height), bits.data(), &info,
                               DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    if (rows <= 0)
        return 0;
    const SelectedPalette palette(dc, image->palette);
    const int done = StretchDIBits(dc, x, y, image->width, image->height, 0, 0, image->width, image->height,
                                   bits.data(), &info, DIB_RGB_COLORS, SRCCOPY);
    return done > 0 ? 1 : 0;
}

void QWAPI osImageDestroy(osImageRecord* image)
{
    if (!image)
        return;
    for (long k = 0; image->frames && k < image->frame_count; ++k)
        if (image->frames[k])
            DeleteObject(image->frames[k]);
    if (image->palette)
        DeleteObject(image->palette);
    qwstg_fee(image->storage, image->frames);
    qwstg_fee(image->storage, image->delays);
    qwstg_fee(image->storage, image);
}

long QWAPI osAnimatedPictureReset(osImageRecord* image)
{
    if (!image || image->frame_count < 2)
        return 0;
    image->frame = 0;
    image->bitmap = image->frames[0];
    return 1;
}

void QWAPI osAnimatedPictureNext(osImageRecord* image)
{
    if (!image || image->frame_count < 2)
        return;
    image->frame = (image->frame + 1) % image->frame_count;
    image->bitmap = image->frames[image->frame];
}

void QWAPI osAnimatedPictureDraw(osImageRecord* image, HWND window, long x, long y)
{
    if (!image || !window)
        return;
    HDC dc = GetDC(window);
    osImageDraw(image, dc, x, y);
    ReleaseDC(window, dc);
}

long QWAPI osAnimatedPictureTimer(osImageRecord* image, long* delay)
{
    if (!image || image->frame_count < 2)
        return 0;
    if (delay)
        *delay = image->delays[image->frame];
    return 1;
}

HICON QWAPI osLoadIcon(qwstg_context*, qwstg_subpool*, HWND, const char* name, long, const char* const* library_list)
{
    try {
        return static_cast<HICON>(load_icon_file(name, library_list, IMAGE_ICON, 0, 0));
    } catch (...) {
        return nullptr;
    }
}

HICON QWAPI osLoadIconEx(qwstg_context*, qwstg_subpool*, HWND, const char* name, long, const char* const* library_list,
                         long width, long height)
{
    try {
        return static_cast<HICON>(load_icon_file(name, library_list, IMAGE_ICON, width, height));
    } catch (...) {
        return nullptr;
    }
}

HCURSOR QWAPI osLoadCursor(qwstg_context*, qwstg_subpool*, HWND, const char* name, long,
                           const char* const* library_list)
{
    try {
        return static_cast<HCURSOR>(load_icon_file(name, library_list, IMAGE_CURSOR, 0, 0));
    } catch (...) {
        return nullptr;
    }
}

}  // extern "C"

void osPictureInstallHooks(const OS_PICTURE_HOOKS& rows) { qw::pictures::g_hooks.install(rows); }
qw::foundation::HookTable<OS_PICTURE_HOOKS>& osPictureHooks() { return qw::pictures::g_hooks; }
