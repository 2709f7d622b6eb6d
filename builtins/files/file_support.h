/* What the file built-ins share inside builtins/files: the by-reference argument they write back
 * through, and the existence test of the system's file search. */
#ifndef QW_BUILTINS_FILES_FILE_SUPPORT_H
#define QW_BUILTINS_FILES_FILE_SUPPORT_H

#include "interpreter/interpreter.h"

namespace qw::builtins {

/* The next argument of a by-reference parameter: its pack (null for a null reference) and the
 * variable it designates. */
struct RefArg {
    explicit RefArg(obthis* s);
    /* The variable's type (OT_TYPE_VOID when there is none). */
    unsigned short type() const;
    bool is_array() const;
    /* The variable's text ("" for another type or a null value). */
    const char* text() const;
    /* Copies of the text and of the bytes, an owned array of strings, written back. */
    void assign_string(const char* text) const;
    void assign_blob(const void* bytes, unsigned long size) const;
    void assign_string_array(OB_NARRAY* array) const;

    obthis* s;
    OT_REFPAK* pack;
    OT_DATA_NODE* target;
};

/* The existence test of the file built-ins: found through the system's file search, or the test
 * failed on a sharing violation (32) or an existing file (80). */
bool file_exists(const char* name);

}  // namespace qw::builtins

#endif
