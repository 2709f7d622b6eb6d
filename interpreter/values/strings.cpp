// Strings, character arrays and blobs of the interpreter: character arrays to text and back,
// one-character strings, code-page aware case conversion and comparison, concatenation of texts
// and blobs, and the concatenations of compiled machine code that write the return slot.
// Relies on the session's value memory, the arrays of objects/instances and the foundation's
// multibyte helpers.
#include "interpreter/interpreter.h"

#include <mbstring.h>
#include <windows.h>

#include <cstring>

namespace {

constexpr int kErrStringTooLong = 20516;
constexpr unsigned long kCatLimit = 0xFFFFFFFEul;  // the joined length that is refused
constexpr unsigned short kJoinedFlags = 0x0C00;  // stored apart, as the machine code reads it
constexpr unsigned long kCharArrayHandle = (static_cast<unsigned long>(OT_TYPE_CHAR) << 16) | OB_NO_GROUP;

void set_char_item(OT_DATA_NODE* item, unsigned char c)
{
    item->data = c;
    item->flags = OT_FLAGS_INLINE16;
    item->type = OT_TYPE_CHAR;
}

// Writes a null value of the type into the return slot (machine-code concatenations).
void set_null_slot(obthis* s, unsigned short type)
{
    if (!s->return_slot)
        return;
    ot_clear_return_slot(s->return_slot);
    s->return_slot->node.flags = OT_FLAGS_NULL_APART;
    s->return_slot->node.type = type;
    s->return_slot->group_id = OB_NO_GROUP;
    s->value_returned = 1;
}

long set_joined_slot(obthis* s, void* joined, unsigned short type)
{
    if (!joined) {
        long raised = rt_error(s, kErrStringTooLong);
        set_null_slot(s, type);
        return raised ? 1 : 0;
    }
    if (s->return_slot) {
        ot_clear_return_slot(s->return_slot);
        ot_node_set_ptr(&s->return_slot->node, joined);
        s->return_slot->node.flags = kJoinedFlags;
        s->return_slot->node.type = type;
        s->return_slot->group_id = OB_NO_GROUP;
        s->value_returned = 1;
    }
    return 1;
}

}  // namespace

extern "C" {

char* QWAPI ot_get_string_from_chararray(obthis* s, OB_NARRAY* array)
{
    if (!s || !array)
        return nullptr;
    const unsigned long count = ob_narray_item_count(array);
    auto* text = static_cast<char*>(qwstg_alc(s->storage, count + 1, s->lvalue_pool));
    if (!text)
        return nullptr;
    unsigned long used = 0;
    for (; used < count; ++used) {
        const auto* item = static_cast<const OT_DATA_NODE*>(ob_narray_item(s, array, used, false));
        const char c = item ? static_cast<char>(item->data & 0xFF) : 0;
        if (!c)
            break;
        text[used] = c;
    }
    text[used] = 0;
    if (used < count) {
        // The first NUL item ends the text; give back what it does not use.
        if (char* shrunk = static_cast<char*>(qwstg_realc(s->storage, text, used + 1, s->lvalue_pool)))
            text = shrunk;
    }
    return text;
}

void QWAPI ot_create_chararray_from_string(obthis* s, const char* text, OT_DATA_NODE* out)
{
    if (!s || !out)
        return;
    OB_NARRAY* array = ob_narray_create_dynamic(s, s->lvalue_pool, kCharArrayHandle, sizeof(OT_DATA_NODE),
                                                OT_FLAGS_INLINE16, 0, 1, ob_array_item_init_callback);
    if (array && text) {
        const unsigned long length = static_cast<unsigned long>(strlen(text));
        ob_dynarray_grow(s, static_cast<OB_DYNARRAY*>(array->items), length, 0);
        for (unsigned long i = 0; i < length; ++i)
            if (auto* item = static_cast<OT_DATA_NODE*>(ob_narray_item(s, array, i, false)))
                set_char_item(item, static_cast<unsigned char>(text[i]));
    }
    ot_node_set_ptr(out, array);
    out->flags = OT_FLAGS_ARRAY;
    out->type = OT_TYPE_CHAR;
}

void QWAPI ot_create_bounded_chararray_from_string(obthis* s, const char* text, const long* bounds,
                                                   OT_DATA_NODE* out)
{
    if (!s || !out || !bounds)
        return;
    const OB_ARRAY_BOUND bound = {bounds[0], bounds[1]};
    const long span = bound.upper - bound.lower + 1;
    const unsigned long count = span > 0 ? static_cast<unsigned long>(span) : 0;
    OB_NARRAY* array = ob_narray_create_static(s, s->lvalue_pool, count, kCharArrayHandle, sizeof(OT_DATA_NODE),
                                               1, &bound, OT_FLAGS_INLINE16, 0, 1, nullptr);
    if (array) {
        const unsigned long length = text ? static_cast<unsigned long>(strlen(text)) : 0;
        for (unsigned long i = 0; i < count; ++i)
            if (auto* item = static_cast<OT_DATA_NODE*>(ob_narray_item(s, array, i, false)))
                set_char_item(item, i < length ? static_cast<unsigned char>(text[i]) : 0);
    }
    ot_node_set_ptr(out, array);
    out->flags = OT_FLAGS_ARRAY;
    out->type = OT_TYPE_CHAR;
}

char* QWAPI ot_get_string_from_char(obthis* s, int ch)
{
    if (!s)
        return nullptr;
    const char c = static_cast<char>(ch & 0xFF);
    auto* text = static_cast<char*>(qwstg_alc(s->storage, c ? 2 : 1, s->lvalue_pool));
    if (!text)
        return nullptr;
    text[0] = c;
    if (c)
        text[1] = 0;
    return text;
}

char* QWAPI ot_ansi_upper(obthis*, char* text)
{
    if (!text)
        return text;
    if (IsDBCS())
        return fjstrupr(text);
    CharUpperA(text);
    return text;
}

char* QWAPI ot_ansi_lower(obthis*, char* text)
{
    if (!text)
        return text;
    if (IsDBCS())
        return fjstrlwr(text);
    CharLowerA(text);
    return text;
}

int QWAPI ot_ansi_strcmp(obthis*, const char* a, const char* b)
{
    if (IsDBCS())
        return _mbscmp(reinterpret_cast<const unsigned char*>(a ? a : ""),
                       reinterpret_cast<const unsigned char*>(b ? b : ""));
    return lstrcmpA(a ? a : "", b ? b : "");
}

char* QWAPI ot_string_cat(obthis* s, const char* a, const char* b)
{
    if (!s || (!a && !b))
        return nullptr;
    const unsigned long la = a ? static_cast<unsigned long>(strlen(a)) : 0;
    const unsigned long lb = b ? static_cast<unsigned long>(strlen(b)) : 0;
    if (la + lb >= kCatLimit)
        return nullptr;
    auto* text = static_cast<char*>(qwstg_alc(s->storage, la + lb + 1, s->lvalue_pool));
    if (!text)
        return nullptr;
    if (la)
        memcpy(text, a, la);
    if (lb)
        memcpy(text + la, b, lb);
    text[la + lb] = 0;
    return text;
}

void* QWAPI ot_binary_cat(obthis* s, const void* a, const void* b)
{
    if (!s)
        return nullptr;
    const unsigned long la = a ? ob_blob_length(a) : 0;
    const unsigned long lb = b ? ob_blob_length(b) : 0;
    if (la > kCatLimit - lb)
        return nullptr;
    void* blob = ob_alloc_counted_block(s, la + lb, nullptr);
    if (!blob)
        return nullptr;
    unsigned char* bytes = ob_blob_bytes(blob);
    if (la)
        memcpy(bytes, static_cast<const unsigned char*>(a) + OB_BLOB_COUNT_SIZE, la);
    if (lb)
        memcpy(bytes + la, static_cast<const unsigned char*>(b) + OB_BLOB_COUNT_SIZE, lb);
    return blob;
}

long QWAPI otcg_string_cat(obthis* s, const char* a, int a_null, const char* b, int b_null)
{
    if (!s)
        return 0;
    if (a_null || b_null) {
        set_null_slot(s, OT_TYPE_STRING);
        return 1;
    }
    return set_joined_slot(s, ot_string_cat(s, a, b), OT_TYPE_STRING);
}

long QWAPI otcg_binary_cat(obthis* s, const void* a, int a_null, const void* b, int b_null)
{
    if (!s)
        return 0;
    if (a_null || b_null) {
        set_null_slot(s, OT_TYPE_BLOB);
        return 1;
    }
    return set_joined_slot(s, ot_binary_cat(s, a, b), OT_TYPE_BLOB);
}

}  // extern "C"
