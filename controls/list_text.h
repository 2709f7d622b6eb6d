/* Texts of the list controls (header, list view, tree view, check list): the heap copies they own,
 * the bounded copy into a caller's buffer, and the fitting of a text into a width with "...".
 * All are multibyte aware under IsDBCS: a cut never splits a double-byte character.
 * Not a front door: only files of controls/ include it. */
#ifndef QW_CONTROLS_LIST_TEXT_H
#define QW_CONTROLS_LIST_TEXT_H

#include <windows.h>

namespace qw::controls {

/* Size of the text buffers of the list controls (fitting, callback texts). */
constexpr int kListTextBuffer = 260;

/* A heap copy of the text (QwHeap), null for a null text or when memory runs out. */
char* copy_text(const char* text);
/* Frees a text of copy_text; null and the callback marker (char*)-1 are ignored. */
void free_text(char* text);
/* Copies at most size - 1 bytes of text into buffer and terminates it; a null text gives "". A size
 * of 0 or less copies nothing (the buffer is not touched). Answers the bytes copied. */
int copy_to_buffer(char* buffer, int size, const char* text);
/* The text cut to fit width pixels in the device context's font: whole when it fits (cut to
 * size - 1 bytes), else the longest prefix narrower than width less the width of "..." (at least
 * one character), followed by "...". */
void fit_text(HDC dc, int width, const char* text, char* buffer, int size);
/* The width of the text in the device context's font. */
int text_width(HDC dc, const char* text, int length = -1);

}  // namespace qw::controls

#endif
