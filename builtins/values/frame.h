/* The frame every built-in function follows, shared by all families of builtins/: the result
 * nodes with their flag words, the null rule, fresh result data from the session's l-value
 * sub-pool (an empty text is a fresh one-byte block, never a shared constant), the release of
 * argument data, the blob layout, and the refusal of a secured runtime session. Part of the
 * front door builtins/values/builtins.h; include that.
 *
 * A built-in takes the session and the number of arguments the script passed, reads its
 * arguments in order through the interpreter's argument interface, sets its result exactly once
 * and answers 1; it answers 0 only to fail the call after a runtime error. Every return_* helper
 * sets the result and answers 1, so a built-in ends with `return return_long(s, value, null);`.
 *
 * Relies on the interpreter's argument and return interface, value storage and runtime errors. */
#ifndef QW_BUILTINS_VALUES_FRAME_H
#define QW_BUILTINS_VALUES_FRAME_H

#include <stddef.h>

#include "interpreter/interpreter.h"

namespace qw::builtins {

/* Flag words of result nodes (the null flag or-ed in for a null result). */
constexpr unsigned short kFlagsShort = OT_FLAGS_INLINE16; /* integer, unsigned integer, boolean, char */
constexpr unsigned short kFlagsReal = OT_FLAGS_REAL;      /* real */
constexpr unsigned short kFlagsLong = OT_FLAGS_INLINE32;  /* long, unsigned long */
constexpr unsigned short kFlagsApart = OT_FLAGS_APART;    /* string, blob, date, time, datetime, object */
constexpr unsigned short kFlagsEnum = OT_FLAGS_ENUM_CONST; /* a value of an enumeration type */
static_assert(kFlagsShort == 0x0500 && kFlagsReal == 0x0900 && kFlagsLong == 0x1D00 && kFlagsApart == 0x0D00 &&
                  kFlagsEnum == 0x0502,
              "result flag words");

/* Runtime errors the built-ins raise (texts in the interpreter's message table). */
constexpr long kErrDivideByZero = 20501;
constexpr long kErrNullObject = 20502;
constexpr long kErrNegativeValue = 20505;
constexpr long kErrSecuredSession = 20569; /* formatted with the function's script name */

/* True for the numeric simple types: integer, long, real, double, decimal, unsigned integer,
 * unsigned long and longlong. */
bool is_number_type(unsigned short type);

/* The flag word of a result of a simple type (kFlagsApart for the types held apart). */
unsigned short result_flags(unsigned short type);

/* The object a function is called on, null when the object expression is null. */
OB_RTINST* current_object(obthis* s);

/* Sets a result node of the type from its data word, with the null flag when null; answers 1. */
long return_node(obthis* s, unsigned short type, unsigned long data, bool null);
/* A null result of an inline type that keeps a value under the null flag (Asc, IntHigh and the
 * time parts answer -1 there, Randomize 1). */
long return_null_with(obthis* s, unsigned short type, unsigned long data);
long return_int(obthis* s, long value, bool null);
long return_uint(obthis* s, unsigned long value, bool null);
long return_long(obthis* s, long value, bool null);
long return_ulong(obthis* s, unsigned long value, bool null);
long return_bool(obthis* s, bool value, bool null);
long return_char(obthis* s, int value, bool null);
long return_real(obthis* s, float value, bool null);
long return_double(obthis* s, double value, bool null);
long return_longlong(obthis* s, long long value, bool null);
/* The decimal is the built-in's (from ot_get_decarg, ot_convert_to_dec or new_result_data) and is
 * freed; a null pointer gives a null result. */
long return_dec(obthis* s, PSH_DEC* value, bool null);
/* The string, blob and date results below hold no data when null (the runtime's free path skips
 * null nodes, so nothing would free it). A copy of the text (of its first `bytes` bytes for the
 * _n form) as the string result; a null text gives a fresh empty string. */
long return_string(obthis* s, const char* text, bool null);
long return_string_n(obthis* s, const char* text, size_t bytes, bool null);
/* A text already allocated with new_result_text becomes the result (a null text: a fresh empty
 * one). */
long return_owned_string(obthis* s, char* text, bool null);
/* A blob of a copy of the bytes. */
long return_blob(obthis* s, const void* bytes, unsigned long size, bool null);
/* A date, time or datetime result of a copy of the record (all fields zero for a null record). */
long return_time(obthis* s, unsigned short type, const PSH_TIME* value, bool null);
/* A value of an enumeration type (its class handle as the type). */
long return_enum(obthis* s, unsigned short type, long value, bool null);
/* An object of the class handle; a null instance gives a null result. */
long return_object(obthis* s, unsigned short type, OB_RTINST* instance, bool null);

/* Result data from the l-value sub-pool of the session's storage context, zeroed; the text form
 * holds `bytes` bytes and a terminator. Null when the storage is exhausted. */
void* new_result_data(obthis* s, size_t bytes);
char* new_result_text(obthis* s, size_t bytes);
/* Working copies: from the storage context without a pool, freed before the call returns. */
void* new_work(obthis* s, size_t bytes);
void free_work(obthis* s, void* data);

/* Gives back data taken by pointer from an argument (ot_get_valptr_arg, a blob behind a node). */
void give_back(obthis* s, void* data);
/* Releases the data of an argument node the built-in does not use. */
void release(obthis* s, OT_DATA_NODE* node);

/* An argument read by its data (the text, the blob, the record): the evaluated node (a char
 * turned into a one-character string) and its data, null for a null argument. release_arg gives
 * the data back through the node, which never frees constants or the value stack's data. */
struct ArgData {
    OT_DATA_NODE* node;
    void* data;
    bool null;
};
ArgData next_arg_data(obthis* s);
void release_arg(obthis* s, ArgData& arg);
/* The same, given back when the reader goes out of scope, so that a built-in that answers early
 * gives back what it read. */
class NodeArg {
public:
    explicit NodeArg(obthis* s) : s_(s), arg_(next_arg_data(s)) {}
    /* An optional argument, read only when the script passed it: an absent one reads as null, and
     * nothing past the argument count is read or released (there the list holds no node of the
     * call). */
    NodeArg(obthis* s, bool present) : s_(s), arg_(present ? next_arg_data(s) : ArgData{nullptr, nullptr, true}) {}
    ~NodeArg() { release_arg(s_, arg_); }
    NodeArg(const NodeArg&) = delete;
    NodeArg& operator=(const NodeArg&) = delete;

    /* By the node's null flag: a number held in the node has no data pointer. */
    bool null() const { return !arg_.node || ot_node_is_null(arg_.node) || ot_node_is_array(arg_.node); }
    unsigned short type() const { return arg_.node ? arg_.node->type : static_cast<unsigned short>(OT_TYPE_VOID); }
    OT_DATA_NODE* node() const { return arg_.node; }
    void* data() const { return arg_.data; }
    /* The text of a string argument; "" for a null argument or another type. */
    const char* text() const
    {
        const char* t = type() == OT_TYPE_STRING ? static_cast<const char*>(arg_.data) : nullptr;
        return t ? t : "";
    }

private:
    obthis* s_;
    ArgData arg_;
};

/* A blob as stored: a 32-bit byte count, then the bytes. */
struct BlobView {
    unsigned long size;
    const unsigned char* bytes;
};
BlobView blob_view(const void* blob);

/* The text of a blob up to its first zero byte (at most its byte count), as a new result text. */
char* blob_text(obthis* s, const void* blob);

/* A new unbounded array of strings that owns copies of the texts, in order (for a by-reference
 * write-back with ot_assign_ref_array); null when the storage is exhausted. */
OB_NARRAY* new_string_array(obthis* s, const char* const* texts, unsigned long count);

/* In a secured runtime session: raises 20569 with the script name and answers true; the
 * built-in then answers 0 and sets no result. */
bool refused_in_secured_session(obthis* s, const char* script_name);

}  // namespace qw::builtins

#endif
