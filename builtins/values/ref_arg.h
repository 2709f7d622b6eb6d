/* The next argument of a by-reference parameter, as the built-ins that write back through one see
 * it: its reference pack (null for a null reference or one that designates nothing) and the
 * variable it designates. Part of the built-ins' front door (builtins/values/builtins.h). */
#ifndef QW_BUILTINS_VALUES_REF_ARG_H
#define QW_BUILTINS_VALUES_REF_ARG_H

#include "interpreter/interpreter.h"

namespace qw::builtins {

struct RefArg {
    explicit RefArg(obthis* s);
    /* The variable's type (OT_TYPE_VOID when there is none). */
    unsigned short type() const { return target ? target->type : static_cast<unsigned short>(OT_TYPE_VOID); }
    bool is_array() const;
    /* The variable's text ("" for another type or a null value). */
    const char* text() const;
    /* The object (a structure) the variable holds, or null. */
    OB_RTINST* object() const;
    /* Copies of the text and of the bytes, an owned array of strings, written back. */
    void assign_string(const char* text) const;
    void assign_blob(const void* bytes, unsigned long size) const;
    void assign_string_array(OB_NARRAY* array) const;

    obthis* s;
    OT_REFPAK* pack;
    OT_DATA_NODE* target;
};

}  // namespace qw::builtins

#endif
