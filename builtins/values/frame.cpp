// The built-in frame's result nodes, result and working memory, argument release, blobs and the
// secured-session refusal. Relies on the interpreter's return interface and value storage.
#include "builtins/values/frame.h"

#include <cstring>

namespace qw::builtins {

namespace {

// Data held apart goes to the return slot, which owns it from then on. A null result holds no
// data: nothing would free it.
long return_apart(obthis* s, unsigned short type, void* data, bool null)
{
    if (null && data) {
        qwstg_fee(s->storage, data);
        data = nullptr;
    }
    // The null flag also goes on when the data pointer is null, so a result whose allocation
    // failed reaches the script as a null value, not as a non-null node with nothing behind it.
    OT_DATA_NODE node = {reinterpret_cast<unsigned long>(data),
                         static_cast<unsigned short>(kFlagsApart | (null || !data ? OT_FLAG_NULL : 0)), type};
    ot_set_return_val(s, &node);
    return 1;
}

}  // namespace

// Not a test of how a value is stored: double, decimal and longlong are numbers too, yet
// result_flags gives them the flag word of data held apart, while boolean and char sit in the node
// and answer false here.
bool is_number_type(unsigned short type)
{
    switch (type) {
    case OT_TYPE_INT:
    case OT_TYPE_LONG:
    case OT_TYPE_REAL:
    case OT_TYPE_DOUBLE:
    case OT_TYPE_DEC:
    case OT_TYPE_UINT:
    case OT_TYPE_ULONG:
    case OT_TYPE_LONGLONG:
        return true;
    default:
        return false;
    }
}

// The class handle of an enumeration falls to the default as well, which is why return_enum writes
// kFlagsEnum itself and does not go through return_node.
unsigned short result_flags(unsigned short type)
{
    switch (type) {
    case OT_TYPE_INT:
    case OT_TYPE_UINT:
    case OT_TYPE_BOOL:
    case OT_TYPE_CHAR:
        return kFlagsShort;
    case OT_TYPE_REAL:
        return kFlagsReal;
    case OT_TYPE_LONG:
    case OT_TYPE_ULONG:
        return kFlagsLong;
    default:
        return kFlagsApart;
    }
}

long return_node(obthis* s, unsigned short type, unsigned long data, bool null)
{
    OT_DATA_NODE node = {null ? 0ul : data, static_cast<unsigned short>(result_flags(type) | (null ? OT_FLAG_NULL : 0)),
                         type};
    ot_set_return_val(s, &node);
    return 1;
}

// Unlike return_node, the data word survives under the null flag. Hour of a null argument passes
// -1 cut to 16 bits, so the node holds 0xFFFF and is still null.
long return_null_with(obthis* s, unsigned short type, unsigned long data)
{
    OT_DATA_NODE node = {data, static_cast<unsigned short>(result_flags(type) | OT_FLAG_NULL), type};
    ot_set_return_val(s, &node);
    return 1;
}

long return_int(obthis* s, long value, bool null)
{
    // The cast keeps the low 16 bits and leaves the upper half of the data word zero: -1 is stored
    // as 0xFFFF, and 70000 becomes 4464.
    return return_node(s, OT_TYPE_INT, static_cast<unsigned short>(value), null);
}
long return_uint(obthis* s, unsigned long value, bool null)
{
    return return_node(s, OT_TYPE_UINT, static_cast<unsigned short>(value), null);
}
OB_RTINST* current_object(obthis* s)
{
    OB_RTINST* instance = nullptr;
    int null = 0;
    ot_get_curr_obinst_expr(s, &instance, &null);
    // The null flag of the expression decides, not the pointer alone.
    return null ? nullptr : instance;
}

long return_long(obthis* s, long value, bool null)
{
    return return_node(s, OT_TYPE_LONG, static_cast<unsigned long>(value), null);
}
long return_ulong(obthis* s, unsigned long value, bool null) { return return_node(s, OT_TYPE_ULONG, value, null); }
long return_bool(obthis* s, bool value, bool null) { return return_node(s, OT_TYPE_BOOL, value ? 1 : 0, null); }
long return_char(obthis* s, int value, bool null)
{
    // Going through unsigned char stops a negative char from spreading its sign over the data
    // word: -1 is stored as 0xFF.
    return return_node(s, OT_TYPE_CHAR, static_cast<unsigned char>(value), null);
}

long return_real(obthis* s, float value, bool null)
{
    unsigned long bits = 0;
    static_assert(sizeof bits == sizeof value, "a real is held in the data word");
    // The bit pattern is copied, not the number converted: 1.0 is stored as 0x3F800000, where a
    // cast would store 1.
    std::memcpy(&bits, &value, sizeof bits);
    return return_node(s, OT_TYPE_REAL, bits, null);
}

long return_double(obthis* s, double value, bool null)
{
    // A double is wider than the 32-bit data word, so it takes the interpreter's own setter;
    // return_longlong does the same.
    ot_set_return_double(s, &value, null ? 1 : 0);
    return 1;
}

long return_longlong(obthis* s, long long value, bool null)
{
    ot_set_return_longlong(s, &value, null ? 1 : 0);
    return 1;
}

long return_dec(obthis* s, PSH_DEC* value, bool null)
{
    if (!value) {
        ot_set_return_dec(s, nullptr, 1);
        return 1;
    }
    // The caller must not use or free the decimal after this call, whether or not the result is
    // null.
    ot_set_return_dec(s, value, null ? 1 : 0);  // frees the record
    return 1;
}

long return_string(obthis* s, const char* text, bool null) { return return_string_n(s, text, text ? strlen(text) : 0, null); }

long return_string_n(obthis* s, const char* text, size_t bytes, bool null)
{
    if (null)
        return return_apart(s, OT_TYPE_STRING, nullptr, true);
    // The block comes zeroed and one byte longer than the text, so the copy below needs no
    // terminator of its own.
    char* copy = new_result_text(s, text ? bytes : 0);
    if (copy && text && bytes)
        std::memcpy(copy, text, bytes);
    return return_apart(s, OT_TYPE_STRING, copy, false);
}

long return_owned_string(obthis* s, char* text, bool null)
{
    // Only a non-null result gets the empty text. When null is set, a text passed in is freed by
    // return_apart, so it has to come from the session's storage.
    if (!text && !null)
        text = new_result_text(s, 0);
    return return_apart(s, OT_TYPE_STRING, text, null);
}

long return_blob(obthis* s, const void* bytes, unsigned long size, bool null)
{
    if (null)
        return return_apart(s, OT_TYPE_BLOB, nullptr, true);
    // The count goes first, then the bytes: 5 bytes take a block of 9. An empty blob still gets
    // its 4-byte count and so is not null.
    auto* blob = static_cast<unsigned char*>(new_result_data(s, sizeof(unsigned long) + size));
    if (blob) {
        std::memcpy(blob, &size, sizeof size);
        if (bytes && size)
            std::memcpy(blob + sizeof size, bytes, size);
    }
    return return_apart(s, OT_TYPE_BLOB, blob, false);
}

long return_time(obthis* s, unsigned short type, const PSH_TIME* value, bool null)
{
    if (null)
        return return_apart(s, type, nullptr, true);
    auto* record = static_cast<PSH_TIME*>(new_result_data(s, sizeof(PSH_TIME)));
    if (record && value)
        *record = *value;
    return return_apart(s, type, record, false);
}

long return_enum(obthis* s, unsigned short type, long value, bool null)
{
    OT_DATA_NODE node = {null ? 0ul : static_cast<unsigned short>(value),
                         static_cast<unsigned short>(kFlagsEnum | (null ? OT_FLAG_NULL : 0)), type};
    ot_set_return_val(s, &node);
    return 1;
}

long return_object(obthis* s, unsigned short type, OB_RTINST* instance, bool null)
{
    null = null || !instance;
    OT_DATA_NODE node = {null ? 0ul : reinterpret_cast<unsigned long>(instance),
                         static_cast<unsigned short>(kFlagsApart | (null ? OT_FLAG_NULL : 0)), type};
    ot_set_return_val(s, &node);
    return 1;
}

void* new_result_data(obthis* s, size_t bytes)
{
    // A request for no bytes still takes one, so a null pointer here means that the storage gave
    // nothing.
    void* data = qwstg_alc(s->storage, bytes ? bytes : 1, s->lvalue_pool);
    if (data)
        std::memset(data, 0, bytes ? bytes : 1);
    return data;
}

char* new_result_text(obthis* s, size_t bytes) { return static_cast<char*>(new_result_data(s, bytes + 1)); }

void* new_work(obthis* s, size_t bytes)
{
    void* data = qwstg_alc(s->storage, bytes ? bytes : 1, nullptr);
    if (data)
        std::memset(data, 0, bytes ? bytes : 1);
    return data;
}

void free_work(obthis* s, void* data) { qwstg_fee(s->storage, data); }

// Null is accepted, so a caller can pass on the result of a failed blob_text without testing it.
void give_back(obthis* s, void* data)
{
    if (data)
        qwstg_fee(s->storage, data);
}

void release(obthis* s, OT_DATA_NODE* node)
{
    // An array argument stays with its owner: its items are not the built-in's to free one by one.
    if (node && !ot_node_is_array(node))
        ot_free_val_ptr(s, node);
}

ArgData next_arg_data(obthis* s)
{
    ArgData arg = {ot_get_next_evaled_arg(s), nullptr, true};
    if (arg.node && !ot_node_is_null(arg.node) && !ot_node_is_array(arg.node)) {
        arg.data = ot_get_valptr(s, arg.node);
        // A number held in the node has no data pointer and is marked null here too; NodeArg::null
        // therefore asks the node's flag instead.
        arg.null = arg.data == nullptr;
    }
    return arg;
}

void release_arg(obthis* s, ArgData& arg)
{
    release(s, arg.node);
    arg.data = nullptr;
}

// The view points into the blob itself, so it must not be used once the argument's data is
// released. A null blob gives size 0 and null bytes.
BlobView blob_view(const void* blob)
{
    BlobView view = {0, nullptr};
    if (blob) {
        std::memcpy(&view.size, blob, sizeof view.size);
        view.bytes = static_cast<const unsigned char*>(blob) + sizeof view.size;
    }
    return view;
}

// A 5-byte blob holding a, b, 0, c, d gives the text "ab" in a 3-byte block; without a zero byte
// all 5 are taken. The caller owns the text.
char* blob_text(obthis* s, const void* blob)
{
    const BlobView view = blob_view(blob);
    const void* zero = view.bytes ? std::memchr(view.bytes, 0, view.size) : nullptr;
    const size_t length = zero ? static_cast<const unsigned char*>(zero) - view.bytes : view.size;
    char* text = new_result_text(s, length);
    if (text && length)
        std::memcpy(text, view.bytes, length);
    return text;
}

bool refused_in_secured_session(obthis* s, const char* script_name)
{
    if (!ob_session_is_secured(s))
        return false;
    _rt_formatted_error(s, kErrSecuredSession, script_name);
    return true;
}

OB_NARRAY* new_string_array(obthis* s, const char* const* texts, unsigned long count)
{
    // The handle carries the item type in its upper 16 bits and the group in the lower ones.
    const unsigned long handle = static_cast<unsigned long>(OT_TYPE_STRING) << 16 | OB_NO_GROUP;
    OB_NARRAY* array = ot_array_create_unbounded(s, handle, ot_get_array_item_style(s, handle));
    if (!array)
        return nullptr;
    // Makes the array responsible for freeing the texts duplicated into its items below.
    ot_array_set_free_data(s, array, 1);
    for (unsigned long i = 0; i < count; ++i) {
        OT_DATA_NODE* item = ot_array_index(s, array, i);
        // An item that cannot be had ends the filling; the array is still returned with the texts
        // stored so far.
        if (!item)
            break;
        // The item's previous value is released before its pointer is overwritten.
        ot_free_val_ptr(s, item);
        ot_node_set_ptr(item, qwstg_strdup(s->storage, texts[i], s->lvalue_pool));
        item->flags = OT_FLAGS_APART;
        item->type = OT_TYPE_STRING;
    }
    return array;
}

}  // namespace qw::builtins
