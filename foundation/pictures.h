/* Pictures, images, icons and pointers of the window side, loaded from files: bitmaps (also RLE
 * compressed), JPEG and GIF pictures into a device-independent bitmap (osLoadPicture), images
 * made from them at a requested size and drawn (osImage*), animated pictures (a GIF picture with
 * several frames) and icon and pointer files (osLoadIcon, osLoadIconEx, osLoadCursor). Picture files are outside input: a damaged or cut file answers failure.
 * Part of the foundation's front door (foundation/foundation.h). */
#ifndef QW_FOUNDATION_PICTURES_H
#define QW_FOUNDATION_PICTURES_H

#include <windows.h>

#include "foundation/qwapi.h"
#include "foundation/storage.h"

QW_EXTERN_C_BEGIN

/* A picture that osLoadPicture loaded: a bitmap of the picture (a 24-bit DIB section), its size
 * and its pixel rows again in the storage context (bottom-up 24-bit rows, each padded to four
 * bytes, described by info). The caller frees the bitmap (DeleteObject) and the two blocks
 * (qwstg_fee), and the palette when there is one: the picture's own colour table for a picture
 * of 256 colours or fewer (a bitmap of 8 bits or fewer, a GIF picture), null for the others. */
typedef struct osPictureRecord {
    HBITMAP bitmap;
    HPALETTE palette;
    long width, height;
    BITMAPINFO* info;
    void* bits;
    unsigned long flags; /* OS_PICTURE_TRANSPARENT: the picture names a transparent colour */
    COLORREF transparent;
} osPictureRecord;
#define OS_PICTURE_TRANSPARENT 0x80000000ul

/* Loads a picture file into the record, by its content (a bitmap, JPEG or GIF picture; a GIF
 * picture's first frame): non-zero on success, 0 (the record cleared) when the file cannot be
 * found, read or understood. A name that is not found as given is looked for beside each file of
 * the null-terminated library list. The three zero arguments and the object context are kept
 * for callers. */
long QWAPI osLoadPicture(qwstg_context* storage, qwstg_subpool* pool, HDC dc, const char* name,
                         osPictureRecord* picture, const char* const* library_list, long reserved1,
                         long reserved2, long reserved3, void* object_context);

/* The request of osImageCreate: fourteen words. */
typedef struct osImageRequest {
    qwstg_context* storage;
    qwstg_subpool* pool;
    HDC dc;
    const char* name;
    const char* const* library_list;
    const char* tag;           /* not read */
    unsigned long flags;       /* OS_IMAGE_* */
    COLORREF transparent;      /* with OS_IMAGE_TRANSPARENT */
    void* session;             /* not read */
    long width, height;        /* the size asked for */
    long page;                 /* 16-bit; not read */
    long rotation;             /* 16-bit; not read */
    void* file_resolver;       /* not read */
} osImageRequest;
#define OS_IMAGE_TRANSPARENT 0x80000000ul /* the request's transparent colour is valid */
#define OS_IMAGE_OWN_SIZE 0x20000000ul    /* osImageCreate: the picture's own size, not the size asked for */
#define OS_IMAGE_STRETCH 0x20000000ul     /* osImageCreateMemory: stretched to the size asked, else its own */

/* An image: the picture at its size (for an animated picture the current frame), with its
 * frames. */
typedef struct osImageRecord {
    HBITMAP bitmap;
    long width, height;
    unsigned long flags; /* OS_IMAGE_TRANSPARENT: transparent is drawn as nothing */
    COLORREF transparent;
    qwstg_context* storage;
    long frame_count;    /* 1 for a still picture */
    long frame;          /* the current frame */
    HBITMAP* frames;     /* frame_count bitmaps at the image's size (frames[0] is bitmap at first) */
    long* delays;        /* milliseconds per frame */
    HPALETTE palette;    /* the picture's colour table (see osPictureRecord), or null; the image's */
} osImageRecord;

/* An image of the picture file at the size asked (or its own), or null when it cannot be loaded
 * or the size is empty. */
osImageRecord* QWAPI osImageCreate(const osImageRequest* request);
/* An image of picture bytes in memory (a bitmap file's bytes, a JPEG or GIF picture), read by the
 * readers of the picture files: stretched to the size asked with OS_IMAGE_STRETCH, else at the
 * picture's own size (the request's name and library list are not read). Null for bytes that are
 * no picture, a damaged or cut one, or an empty size; never a read past `count` bytes. */
osImageRecord* QWAPI osImageCreateMemory(const osImageRequest* request, const void* bytes, unsigned long count);
/* Draws the current frame at (x, y) with its palette selected and realised in the background; the
 * transparent colour, when there is one, is left. */
void QWAPI osImageDraw(osImageRecord* image, HDC dc, long x, long y);
void QWAPI osImageDestroy(osImageRecord* image);
/* Prints the current frame at (x, y) as a device-independent bitmap (a printer DC need not take
 * a compatible bitmap): 1 when printed, 0 for nothing to print or a refusing device. */
long QWAPI osImagePrint(osImageRecord* image, HDC dc, long x, long y);

/* What osImageCreateWindow makes: the storage of the record, the device context the image is for
 * (not read), and the size in device units. */
typedef struct osImageWindowRequest {
    qwstg_context* storage;
    HDC dc;
    long width, height;
} osImageWindowRequest;
/* A snapshot of the window's client area (or, for a null window, of the screen) scaled to the size
 * asked, or null. */
osImageRecord* QWAPI osImageCreateWindow(const osImageWindowRequest* request, HWND window);

/* Animated pictures: non-zero for an image of several frames (rewound to its first), the next
 * frame (after the last the first), the current frame drawn in a window, and the current frame's
 * delay (non-zero when the image is animated). */
long QWAPI osAnimatedPictureReset(osImageRecord* image);
void QWAPI osAnimatedPictureNext(osImageRecord* image);
void QWAPI osAnimatedPictureDraw(osImageRecord* image, HWND window, long x, long y);
long QWAPI osAnimatedPictureTimer(osImageRecord* image, long* delay);

/* An icon or pointer file (found as osLoadPicture finds pictures, a library entry included, an
 * animated pointer too) at the system's size, or at the size given; null when it cannot be loaded
 * or its directory or chunks reach past its bytes. */
HICON QWAPI osLoadIcon(qwstg_context* storage, qwstg_subpool* pool, HWND window, const char* name, long reserved,
                       const char* const* library_list);
HICON QWAPI osLoadIconEx(qwstg_context* storage, qwstg_subpool* pool, HWND window, const char* name,
                         long reserved, const char* const* library_list, long width, long height);
HCURSOR QWAPI osLoadCursor(qwstg_context* storage, qwstg_subpool* pool, HWND window, const char* name,
                           long reserved, const char* const* library_list);

QW_EXTERN_C_END

#endif
