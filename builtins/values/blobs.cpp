// The blob built-ins: Blob of a text, BlobMid, BlobEdit writing a value's bytes into a blob
// variable in place, and the ANSI and Unicode conversions between texts and blobs (ToAnsi,
// FromAnsi, ToUnicode, FromUnicode, the last two through the process locale's mbstowcs and
// wcstombs). Relies on the frame and the interpreter's reference packs for BlobEdit.
#include "builtins/values/builtins.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace {

using namespace qw::builtins;

// The byte count sits ahead of a blob's data. BlobEdit works on the raw blob pointer and has to
// step over it before writing.
constexpr unsigned long kCountBytes = sizeof(unsigned long);

// The bytes a value puts into a blob (BlobEdit): false for a type that has none.
bool value_bytes(obthis* s, OT_DATA_NODE* node, unsigned char (&inline_bytes)[16], const void*& bytes,
                 unsigned long& size)
{
    if (ot_node_is_array(node) || ot_type_is_class(node->type))
        return false;
    // Fixed-size values are copied into inline_bytes, so none may exceed its 16 bytes. Texts and
    // blobs redirect bytes to the node's own storage, which means the caller must not release the
    // node before it has used them.
    bytes = inline_bytes;
    switch (node->type) {
    case OT_TYPE_INT:
    case OT_TYPE_UINT:
        size = 2;
        std::memcpy(inline_bytes, &node->data, 2);
        return true;
    case OT_TYPE_LONG:
    case OT_TYPE_ULONG:
    case OT_TYPE_REAL:
        size = 4;
        std::memcpy(inline_bytes, &node->data, 4);
        return true;
    case OT_TYPE_BOOL: {
        // A Boolean is widened from its 16-bit form and takes 4 bytes in the blob, not 2.
        const long value = static_cast<short>(node->data & 0xFFFF);
        size = 4;
        std::memcpy(inline_bytes, &value, 4);
        return true;
    }
    case OT_TYPE_DOUBLE:
    case OT_TYPE_LONGLONG:
    case OT_TYPE_DEC:
    case OT_TYPE_DATE:
    case OT_TYPE_TIME:
    case OT_TYPE_DATETIME: {
        // The range test relies on the date, time and datetime type codes lying next to each
        // other; these three share the PSH_TIME layout. The remaining types here, double and
        // longlong, take 8 bytes.
        size = node->type == OT_TYPE_DEC ? sizeof(PSH_DEC) : node->type >= OT_TYPE_DATE && node->type <= OT_TYPE_DATETIME ? sizeof(PSH_TIME) : 8;
        const void* p = ot_get_valptr(s, node);
        if (!p)
            return false;
        std::memcpy(inline_bytes, p, size);
        return true;
    }
    case OT_TYPE_STRING: {
        const char* text = static_cast<const char*>(ot_get_valptr(s, node));
        if (!text)
            return false;
        bytes = text;
        // The terminating zero is written as well: "abc" takes 4 bytes.
        size = static_cast<unsigned long>(strlen(text) + 1);
        return true;
    }
    case OT_TYPE_BLOB: {
        const BlobView view = blob_view(ot_get_valptr(s, node));
        if (!view.bytes)
            return false;
        // Only the data goes in, without the source blob's own count.
        bytes = view.bytes;
        size = view.size;
        return true;
    }
    default:
        return false;
    }
}

}  // namespace

extern "C" {

long QWAPI fnBlob(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    ArgData text = next_arg_data(s);
    const auto* bytes = static_cast<const char*>(text.data);
    // The terminating zero is left out, unlike in BlobEdit: "abc" gives a blob of 3 bytes. The
    // length is not measured for a null text.
    const long answer = return_blob(s, bytes, text.null ? 0 : static_cast<unsigned long>(strlen(bytes)), text.null);
    release_arg(s, text);
    return answer;
}

long QWAPI fnToAnsi(obthis* s, unsigned long argc) { return fnBlob(s, argc); }

long QWAPI fnBlobMid(obthis* s, unsigned long argc)
{
    if (!s)
        return 0;
    int start_null = 0, length_null = 0;
    ArgData blob = next_arg_data(s);
    const unsigned long start = ot_get_ulongarg(s, &start_null);
    const unsigned long length = argc > 2 ? ot_get_ulongarg(s, &length_null) : 0;
    const bool null = blob.null || start_null || length_null;
    long answer;
    if (null) {
        answer = return_blob(s, nullptr, 0, true);
    } else {
        const BlobView view = blob_view(blob.data);
        // Positions count from 1, and 0 is treated like 1.
        const unsigned long from = start < 2 ? 0 : start - 1;
        unsigned long take = 0;
        if (from < view.size) {
            const unsigned long rest = view.size - from;
            // Comparing with the rest, rather than adding start and length, cannot overflow. For
            // 10 bytes, start 8 and length 5, from is 7 and rest is 3, so 3 bytes are taken.
            // Without a length the whole rest is taken, and a start behind the end gives an empty
            // blob, not null.
            take = argc > 2 && length < rest ? length : rest;
        }
        answer = return_blob(s, take ? view.bytes + from : nullptr, take, false);
    }
    release_arg(s, blob);
    return answer;
}

// Answers the position just behind the written bytes, so that a script can chain calls. A null or
// zero position, a null value, a type without bytes or a value that does not fit leaves the blob
// unchanged and answers null; the blob never grows.
long QWAPI fnBlobEdit(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    OT_DATA_NODE* ref = ot_get_next_lvalue_arg(s, nullptr);
    int position_null = 0;
    const unsigned long position = ot_get_ulongarg(s, &position_null);
    OT_DATA_NODE* value = ot_get_next_evaled_arg(s);

    OT_REFPAK* pack = ref && ot_node_is_byref(ref) ? static_cast<OT_REFPAK*>(ot_node_ptr(ref)) : nullptr;
    OT_DATA_NODE* target = pack ? ot_refpak_target(s, pack) : nullptr;
    void* blob = target && target->type == OT_TYPE_BLOB && !ot_node_is_null(target) && !ot_node_is_array(target)
                     ? ot_get_valptr(s, target)
                     : nullptr;
    bool written = false;
    unsigned long behind = 0;
    if (blob && !position_null && position > 0 && value && !ot_node_is_null(value)) {
        unsigned char inline_bytes[16];
        const void* bytes = nullptr;
        unsigned long size = 0;
        const BlobView view = blob_view(blob);
        // The size is compared first so that the unsigned view.size - size cannot wrap. In a
        // 10-byte blob a long at position 7 fits (6 <= 6) and the answer is 11; at position 8 it
        // does not (7 > 6).
        if (value_bytes(s, value, inline_bytes, bytes, size) && view.size >= size &&
            position - 1 <= view.size - size) {
            // memmove, because the value may be the very blob being edited, and the two ranges may
            // then overlap.
            std::memmove(static_cast<unsigned char*>(blob) + kCountBytes + (position - 1), bytes, size);
            written = true;
            behind = position + size;
        }
    }
    // Not earlier: for a text or a blob, bytes pointed into this node until the copy was done.
    release(s, value);
    // The write went straight into memory, so the reference pack is told of it here, and only when
    // something changed.
    if (written)
        ot_refpak_written(s, pack);
    return return_ulong(s, behind, !written);
}

long QWAPI fnFromAnsi(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    ArgData blob = next_arg_data(s);
    // The text and the null flag are both taken before the argument is released.
    char* text = blob.null ? nullptr : blob_text(s, blob.data);
    const bool null = blob.null;
    release_arg(s, blob);
    return return_owned_string(s, text, null);
}

long QWAPI fnToUnicode(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    ArgData arg = next_arg_data(s);
    if (arg.null) {
        release_arg(s, arg);
        return return_blob(s, nullptr, 0, true);
    }
    const char* text = static_cast<const char*>(arg.data);
    const size_t length = strlen(text);
    // Never more characters than bytes, and the terminating character.
    auto* wide = static_cast<wchar_t*>(new_work(s, (length + 1) * sizeof(wchar_t)));
    size_t chars = wide ? mbstowcs(wide, text, length + 1) : 0;
    // mbstowcs answers -1 for a byte sequence that is invalid in the locale. The whole text then
    // counts as empty, and the zero set below covers characters converted before the failure.
    if (chars == static_cast<size_t>(-1))
        chars = 0;
    if (wide)
        wide[chars] = 0;
    // The terminating character is part of the blob: "ab" gives 3 characters, 6 bytes. FromUnicode
    // works with or without it.
    const long answer = return_blob(s, wide, static_cast<unsigned long>((chars + 1) * sizeof(wchar_t)), false);
    free_work(s, wide);
    release_arg(s, arg);
    return answer;
}

long QWAPI fnFromUnicode(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    ArgData blob = next_arg_data(s);
    if (blob.null) {
        release_arg(s, blob);
        return return_string(s, nullptr, true);
    }
    const BlobView view = blob_view(blob.data);
    const size_t chars = view.size / sizeof(wchar_t);  // an odd last byte is ignored
    // A copy with a terminating character added, whether or not the blob holds one.
    auto* wide = static_cast<wchar_t*>(new_work(s, (chars + 1) * sizeof(wchar_t)));
    // Two bytes are reckoned for each wide character, since one may become a double-byte
    // character: a 7-byte blob holds 3 characters and asks for 6 bytes.
    char* text = new_result_text(s, chars * 2);
    if (wide && text) {
        std::memcpy(wide, view.bytes, chars * sizeof(wchar_t));
        wide[chars] = 0;
        // Conversion ends at the first zero character, so anything behind an embedded one is
        // dropped.
        size_t bytes = wcstombs(text, wide, chars * 2);
        if (bytes == static_cast<size_t>(-1))
            bytes = 0;
        // wcstombs writes no zero when it fills the limit exactly, so it is set by hand. After a
        // failed conversion it makes the text empty.
        text[bytes] = 0;
    }
    free_work(s, wide);
    release_arg(s, blob);
    return return_owned_string(s, text, false);
}

}  // extern "C"
