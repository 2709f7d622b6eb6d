/* Walks of the keyword tables over built records: the attributes whose values differ from a
 * reference record (what the syntax writer writes, what two compiles are compared by), and the
 * read-only lookup that Describe uses. Relies on the descriptors of attr_tables.cpp. */
#include <stdio.h>
#include <string.h>
#include "grid/model/attrs.h"

namespace rfmodel {
namespace {

/* The largest record a pointer sub-block makes (font block, rich-text settings). */
constexpr size_t kLargestSubBlock = 256;
static_assert(sizeof(RF_FONT_ATTRS) <= kLargestSubBlock && sizeof(RF_RICHTEXT_SETTINGS) <= kLargestSubBlock,
              "pointer sub-blocks fit the zero record");
const char kZeroBlock[kLargestSubBlock] = {};

bool textDiffers(const char* a, const char* b)
{
    if (!a || !b)
        return a != b;
    return strcmp(a, b) != 0;
}

bool differs(const AttrDesc& d, const char* rec, const char* ref)
{
    if (holdsRoot(d.kind)) {
        auto* a = fieldAt<const RF_EXPR_NODE*>(rec, d.offset);
        auto* b = fieldAt<const RF_EXPR_NODE*>(ref, d.offset);
        return (a == nullptr) != (b == nullptr) || textDiffers(rootText(a), rootText(b));
    }
    switch (d.kind) {
    case AK_TEXT:
    case AK_EDIT_TEXT:
        return textDiffers(fieldAt<const char*>(rec, d.offset), fieldAt<const char*>(ref, d.offset));
    case AK_I16:
    case AK_EDIT_I16:
    case AK_EDIT_FLAG16:
        return fieldAt<int16_t>(rec, d.offset) != fieldAt<int16_t>(ref, d.offset);
    case AK_FLAG16:
        return fieldAt<uint16_t>(rec, d.offset) != fieldAt<uint16_t>(ref, d.offset);
    case AK_I32:
        return fieldAt<int32_t>(rec, d.offset) != fieldAt<int32_t>(ref, d.offset);
    case AK_FLAG8:
        return fieldAt<uint8_t>(rec, d.offset) != fieldAt<uint8_t>(ref, d.offset);
    case AK_BIT16:
        return ((fieldAt<uint16_t>(rec, d.offset) ^ fieldAt<uint16_t>(ref, d.offset)) & d.extra) != 0;
    case AK_BIT32:
        return ((fieldAt<uint32_t>(rec, d.offset) ^ fieldAt<uint32_t>(ref, d.offset)) & d.extra) != 0;
    case AK_EDIT_BIT:
        return ((fieldAt<uint32_t>(rec, d.offset) ^ fieldAt<uint32_t>(ref, d.offset)) & d.extra2) != 0;
    case AK_EDIT_CASE:
        return ((fieldAt<uint32_t>(rec, d.offset) ^ fieldAt<uint32_t>(ref, d.offset)) & (d.extra2 | d.extra2 >> 1)) != 0;
    default:
        return true;
    }
}

} // namespace

void eachDifference(const AttrBlock& block, const char* rec, const char* ref, const char* prefix, bool into_families,
                    DiffVisit visit, void* arg)
{
    char name[RF_NAME_MAX + 2];
    for (unsigned i = 0; i < block.count; i++) {
        const AttrDesc& d = block.attrs[i];
        snprintf(name, sizeof name, "%s%s", prefix, d.name);
        switch (d.kind) {
        case AK_SUB:
            if (isEditFamily(d.sub) && !into_families)
                visit(arg, d, name, rec, ref);
            else
                eachDifference(*d.sub, rec + d.offset, ref + d.offset, name, into_families, visit, arg);
            break;
        case AK_SUBPTR: {
            const char* a = fieldAt<const char*>(rec, d.offset);
            const char* b = fieldAt<const char*>(ref, d.offset);
            if (a || b)
                eachDifference(*d.sub, a ? a : kZeroBlock, b ? b : kZeroBlock, name, into_families, visit, arg);
            break;
        }
        case AK_SPECIAL:
            visit(arg, d, name, rec, ref);
            break;
        default:
            if (differs(d, rec, ref))
                visit(arg, d, name, rec, ref);
            break;
        }
    }
}

bool walkAttr(Compile* make, const AttrBlock& block, char* base, const char* name, Found* out)
{
    unsigned id = rfKeywordLookup(name, block.keys, block.count);
    if (id != RF_KEYWORD_NONE) {
        *out = {&block.attrs[id], base};
        return true;
    }
    const char* dot = strchr(name, '.');
    if (!dot || !dot[1])
        return false;
    char head[RF_NAME_MAX + 2];
    size_t n = static_cast<size_t>(dot - name) + 1;
    if (n >= sizeof head)
        return false;
    memcpy(head, name, n);
    head[n] = 0;
    id = rfKeywordLookup(head, block.keys, block.count);
    if (id == RF_KEYWORD_NONE)
        return false;
    const AttrDesc& d = block.attrs[id];
    if (d.kind == AK_SUB)
        return walkAttr(make, *d.sub, base ? base + d.offset : nullptr, dot + 1, out);
    if (d.kind != AK_SUBPTR)
        return false;
    auto** slot = base ? reinterpret_cast<char**>(base + d.offset) : nullptr;
    if (make && slot && !*slot && !(*slot = static_cast<char*>(alloc(*make, d.extra))))
        return false;
    return walkAttr(make, *d.sub, slot ? *slot : nullptr, dot + 1, out);
}

bool lookupAttr(const AttrBlock& block, char* base, const char* name, Found* out)
{
    return walkAttr(nullptr, block, base, name, out);
}

} // namespace rfmodel

void rfObjectEachRoot(RF_GOB* object, void (*visit)(void* arg, RF_EXPR_NODE* root), void* arg)
{
    using namespace rfmodel;
    if (!object || !visit)
        return;
    auto call = [&](RF_EXPR_NODE* root) {
        if (root)
            visit(arg, root);
    };
    ObjectKind kind{};
    bool known = objectKindOf(object->kind, &kind);
    if (!known || kind.common)
        eachRootSlot(kObjectBlock, reinterpret_cast<char*>(object), call);
    if (known && kind.part && object->part)
        eachRootSlot(*kind.part, static_cast<char*>(object->part), call);
}
