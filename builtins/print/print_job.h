/* Inside builtins/print: the built-ins' print job. Its record lives in a moveable global block
 * whose handle is the job number the script keeps; only numbers in the session's table of open
 * jobs are jobs (any other number, another moveable block included, is an invalid job and every
 * operation answers its neutral value). Every operation draws in MM_HIENGLISH: thousandths of an
 * inch from the top left of the printable area, y downwards, negated for the device. */
#ifndef QW_BUILTINS_PRINT_PRINT_JOB_H
#define QW_BUILTINS_PRINT_PRINT_JOB_H

#include <windows.h>

#include <string>

#include "foundation/foundation.h"
#include "objects/objects.h"

/* The built-ins' job record; fields in this order. */
struct FN_PRINT_JOB {
    ABORTPROC abort_procedure;  /* while the document is open */
    long current_font;          /* 0 the default font, 1 to 8 a slot */
    TEXTMETRICA metrics;        /* of the selected font */
    HFONT default_font;         /* DEVICE_DEFAULT_FONT */
    long tabs[40];              /* tab widths, 300 at the start */
    long spacing;               /* tenths of the font height */
    long map_mode;              /* MM_HIENGLISH */
    HWND window;                /* disabled while the job runs; may be null */
    long x, y;                  /* the cursor, y downwards */
    long page_started;
    HDC dc;
    long page_height, page_width;
    HFONT fonts[8];             /* slots 1 to 8 */
    long vertical_tab;          /* lines */
};

namespace qw::print {

constexpr long kNoTab = -1;  // print(): no tab given

// Opens a job on the current printer: the job number, or -1 (the window enabled again, nothing
// left allocated).
long job_open(obthis* s, HWND window, const char* document);
// Ends (or, cancelling, aborts) the document and frees the job: 1, 0 for an invalid job.
long job_close(obthis* s, long job, bool cancel);
// Ends the page (an empty one when nothing was printed on it): 1, 0 for an invalid job.
long job_new_page(obthis* s, long job);
// The text with control characters at the cursor; tab1 first moves the cursor right to it; then
// a line break without tab2, else the cursor right to tab2. 1, 0 for an invalid job.
long job_print(obthis* s, long job, long tab1, const char* text, long tab2);
// The text without control characters at x, y in the slot's font (negative: the current one) for
// this call only: the cursor x after it, 0 for an invalid job.
long job_print_at(obthis* s, long job, const char* text, long x, long y, long slot);
// The width of the text in the current font; -2 for an invalid job.
long job_text_width(obthis* s, long job, const char* text, bool* valid);
long job_cursor(obthis* s, long job, bool y);
// The slot (1 to 8) defined: the slot, or -1.
long job_define_font(obthis* s, long job, long slot, const char* face, long height, long weight, long pitch,
                     long family, long italic, long underline);
// The slot made current (0 or an empty slot: the default font): the font's height, -1 on failure,
// 0 for an invalid job.
long job_set_font(obthis* s, long job, long slot);
// The line spacing factor: 0, or -1 (spacing 1.2) for a factor not above 0 or too large.
long job_set_spacing(obthis* s, long job, float factor);
// Raw printer data: the escape's answer, -1 for a bad length or an invalid job.
long job_pass_through(obthis* s, long job, const char* text, long null_character);
// Shapes: 0, or -1 when the drawing fails or the job is invalid.
enum class Shape { line, rectangle, round_rectangle, oval };
long job_shape(obthis* s, long job, Shape shape, long x1, long y1, long x2, long y2, long corner_width,
               long corner_height, long pen_width);
// A picture file at x, y (a width or height of 0: its own size): 0, or -1.
long job_picture(obthis* s, long job, const char* file, long x, long y, long width, long height);
// An image of the window's client area (a null window: the screen) at x, y in the size given
// (thousandths of an inch, or pixels of the screen when `pixels`): 1, or -1.
long job_window_image(obthis* s, long job, HWND window, long x, long y, long width, long height, bool pixels);
// A grid printed into the job's device context by the grid engine: through the grid's window, or
// without one through its grid instance (a windowless data store); 1, or -1 when the job is
// invalid, the engine cannot be had, neither is given, or the engine fails.
long job_grid(obthis* s, long job, HWND window, void* object);
// The device context of a job, or null.
HDC job_dc(obthis* s, long job);
// A font of the job's kind: from the metrics of the font selected (height, weight, character set,
// pitch and family), the face given (its character set from the printer's fonts) or the device
// context's own, a positive height in thousandths of an inch, a negative one in points of the
// window's screen, 0 keeping the height; weight above 0; italic and underline.
LOGFONTA font_description(HDC dc, const TEXTMETRICA& metrics, HWND window, const char* face, long height,
                          long weight, long italic, long underline);
// Drawing on a job's device context (y downwards): a shape (0 or -1), a picture file (0 or -1).
long draw_shape(HDC dc, Shape shape, long x1, long y1, long x2, long y2, long corner_width, long corner_height,
                long pen_width);
long draw_picture(HDC dc, long map_mode, HWND window, qwstg_context* storage, const char* file, long x, long y,
                  long width, long height);
// The pass-through block of a text of 1 to 32764 characters (its length as a 16-bit little-endian
// count, then the bytes, those equal to a null character above 0 made 0); empty for another
// length.
std::string pass_through_block(const char* text, long null_character);
// The abort procedure every job installs.
BOOL abort_pump(HDC dc, int error);
// True for an open job of the session.
bool job_valid(obthis* s, long job);

}  // namespace qw::print

#endif
