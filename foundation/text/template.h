/* The template expander: expands the named sections of a text template (the grid engine's client
 * script template) into a growing text buffer, switching optional parts on flags and filling
 * one-character placeholders from an argument object.
 *
 * Template syntax (directives are recognised anywhere in a line):
 *   "#s name"       starts a section (one separator, then letters, digits and underscores); the
 *                   section's text begins right behind the name. Met while expanding, "#s" skips
 *                   the rest of its line.
 *   "#es"           ends the expansion; the rest of the text is never expanded.
 *   "#if NAME"      flag set: expansion goes on right behind the name; clear: right behind the next
 *                   "#eif" (the first one: tests do not nest).
 *   "#eif"          skipped.
 *   "#ifdef NAME"   flag set: the rest of the line is skipped, line end included; clear: expansion
 *                   goes on behind the line that holds the next "#endif".
 *   "#endif"        the rest of its line is skipped, line end included.
 *   "$c"            the argument object's value for the character c (nothing when it has none);
 *                   "$#" writes "#", "$$" writes "$".
 * Every line end (CR, LF or CR LF) is written as CR LF. Any other "#" is copied as it stands. */
#ifndef QW_FOUNDATION_TEXT_TEMPLATE_H
#define QW_FOUNDATION_TEXT_TEMPLATE_H

#include "foundation/qwapi.h"

#ifdef __cplusplus

/* The output buffer: a process-heap text (QwHeap_realloc), always zero-terminated once written,
 * null and 0 until the first write. Appending n bytes when capacity - length <= n grows the
 * capacity by max(capacity / 4, 512) + n. The same layout as the grid engine's HTML buffers. */
struct SH_TEMPLATE_BUFFER {
    char* text;
    unsigned long capacity;
    unsigned long length;
};

/* The source of flags and placeholder values. No virtual destructor: the caller owns it. */
class SH_TEMPLATE_ARGS {
public:
    /* Non-zero when the named flag is set. */
    virtual int TestFlag(const char* name) = 0;
    /* The text that stands for "$c", or null for none. */
    virtual const char* Value(char c) = 0;
};

/* The handle made by shCreateTemplateExpander, in the platform heap. A null args clears every flag
 * and empties every placeholder; a null text, section or buffer writes nothing. Appending stops
 * quietly when memory runs out. */
class SH_TEMPLATE_EXPANDER_HANDLE {
public:
    /* Destroys the expander (shDestroyTemplateExpander calls it). */
    virtual void Destroy() = 0;
    /* Expands from the start of text to its end or its first "#es". */
    virtual void ExpandText(const char* text, SH_TEMPLATE_BUFFER* buffer, SH_TEMPLATE_ARGS* args) = 0;
    /* Finds the first "#s" whose name equals section without regard to case over section's length,
     * with no letter or digit behind that length, and expands from behind the name to its "#es".
     * Nothing is written when no section matches. */
    virtual void ExpandSection(const char* text, const char* section, SH_TEMPLATE_BUFFER* buffer,
                               SH_TEMPLATE_ARGS* args) = 0;

protected:
    ~SH_TEMPLATE_EXPANDER_HANDLE() = default;
};

QW_EXTERN_C_BEGIN

/* A new expander (null only when memory runs out). */
SH_TEMPLATE_EXPANDER_HANDLE* QWAPI shCreateTemplateExpander(void);
/* Destroys it; null is ignored. */
void QWAPI shDestroyTemplateExpander(SH_TEMPLATE_EXPANDER_HANDLE* expander);

QW_EXTERN_C_END

#endif

#endif
