/* Finding attributes in the keyword tables and applying raw values to them: attribute roots are
 * parsed through the expression parser in the constant form and entered in the definition's
 * shared roots; plain fields, flags and the edit-style families are set directly. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "grid/model/attrs.h"

namespace rfmodel {
namespace {

bool isYes(const char* s) { return sameWord(s, "yes", true) || sameWord(s, "true", true) || strcmp(s, "1") == 0; }
bool isNo(const char* s) { return sameWord(s, "no", true) || sameWord(s, "false", true) || strcmp(s, "0") == 0; }

bool needs(Compile& c, const char* what, const char* kind)
{
    return rfSyntaxError(&c.ctx, msg::kNeedsKind, what, kind);
}

/* One more slot holds a shared root: its count says how many slots hold it besides one, so that
 * the release of the last of them frees it. */
void holdOnceMore(RF_ATTR_VALUE* root)
{
    if (root->shared < RF_ROOT_KEPT)
        ++root->shared;
}

/* Frees the attribute root that a repeated attribute replaces (the last value holds), through
 * the one release that keeps the definition's shared roots consistent. */
void release(Compile& c, RF_EXPR_NODE* old)
{
    rfAttrRelease(c.ctx.instance, old);
}

/* The root entered in the shared roots for a constant text (no expression part) of the code, or
 * null. Integer roots also match by their unit axis. */
RF_ATTR_VALUE* sharedConstant(Compile& c, unsigned code, uint32_t axis, const char* text)
{
    RF_DEFINITION* def = c.ctx.instance->definition;
    if (!def->shared_roots || strchr(text, '\t'))
        return nullptr;
    for (auto* e = static_cast<RF_ATTR_VALUE*>(shhash_search(def->shared_roots, text)); e;
         e = static_cast<RF_ATTR_VALUE*>(shhash_searchNext(def->shared_roots)))
        if (e->code == code && !e->expr && (code != RF_ROOT_INTEGER || e->axis == axis))
            return e;
    return nullptr;
}

/* An attribute root in the constant form. Numeric kinds take yes/true and no/false as 1 and 0;
 * the root keeps the text as written. */
bool attributeRoot(Compile& c, const AttrDesc& d, const RawItem& item, char* base, const char* what)
{
    const char* text = valueText(item.value);
    if (!text)
        return needs(c, what, "a value");
    unsigned code = d.kind == AK_STR ? RF_ROOT_STRING_CONST
                    : (d.kind == AK_FMT || d.kind == AK_EDIT_FMT) ? RF_ROOT_FORMAT
                                                                   : RF_ROOT_INTEGER;
    const char* parse_text = text;
    char mapped[300];
    if (code == RF_ROOT_INTEGER) {
        const char* tab = strchr(text, '\t');
        size_t n = tab ? static_cast<size_t>(tab - text) : strlen(text);
        char constant[16];
        if (n < sizeof constant) {
            memcpy(constant, text, n);
            constant[n] = 0;
            const char* value = isYes(constant) ? "1" : isNo(constant) ? "0" : nullptr;
            if (value && strlen(text + n) < sizeof mapped - 2) {
                snprintf(mapped, sizeof mapped, "%s%s", value, text + n);
                parse_text = mapped;
            }
        }
    }
    auto** slot = reinterpret_cast<RF_ATTR_VALUE**>(base + d.offset);
    /* a constant given before is the same root: the text alone decides it, so it is not parsed again.
     * Given again to the slot that holds it, its count stays: counted for its own slot, it would
     * outlive the slot's letting it go. */
    if (RF_ATTR_VALUE* known = sharedConstant(c, code, code == RF_ROOT_INTEGER ? d.extra : 0, text)) {
        if (*slot != known) {
            holdOnceMore(known);
            release(c, reinterpret_cast<RF_EXPR_NODE*>(*slot));
            *slot = known;
        }
        return true;
    }
    auto* root = reinterpret_cast<RF_ATTR_VALUE*>(parseRoot(c, parse_text, code, 1, what));
    if (c.ctx.error)
        return false;
    if (root) {
        if (parse_text != text) {
            char* original = copy(c, text);
            if (!original)
                return false;
            qwstg_fee(c.ctx.stg, root->text);
            root->text = original;
        }
        if (code == RF_ROOT_INTEGER)
            root->axis = static_cast<uint16_t>(d.extra);
        RF_ATTR_VALUE* const own = *slot;
        const uint16_t own_shared = own ? own->shared : 0;
        root = rfSyntaxRegisterName(&c.ctx, root);
        if (root && root == own) {
            own->shared = own_shared; /* the slot's own value again: no slot more holds it */
            return true;
        }
    }
    release(c, reinterpret_cast<RF_EXPR_NODE*>(*slot));
    *slot = root;
    return true;
}

bool expressionRoot(Compile& c, const AttrDesc& d, const RawItem& item, char* base, const char* what)
{
    const char* text = valueText(item.value);
    if (!text)
        return needs(c, what, "an expression");
    unsigned code = d.kind == AK_EXPR ? RF_ANY_ROOT
                    : d.kind == AK_BOOLEXPR ? RF_ROOT_BOOLEAN
                    : d.kind == AK_STREXPR ? RF_ROOT_STRING
                                           : RF_EXPR_LIST;
    RF_EXPR_NODE* root = parseRoot(c, text, code, 0, what);
    if (c.ctx.error)
        return false;
    auto** slot = reinterpret_cast<RF_EXPR_NODE**>(base + d.offset);
    release(c, *slot);
    *slot = root;
    return true;
}

bool textField(Compile& c, char** slot, const RawItem& item, const char* what)
{
    const char* text = valueText(item.value);
    if (!text)
        return needs(c, what, "a text");
    char* s = copy(c, text);
    if (!s)
        return false;
    qwstg_fee(c.ctx.stg, *slot);
    *slot = s;
    return true;
}

void setFamily(char* column_part, uint32_t family)
{
    auto* flags = reinterpret_cast<uint32_t*>(column_part + offsetof(RF_GOB_COLUMN, edit_flags));
    if ((*flags & RF_EDIT_KIND_MASK) != family)
        *flags = family; /* a family word starts the style afresh */
}

} // namespace

const char* valueText(const RawValue& v)
{
    switch (v.kind) {
    case RV_STRING:
    case RV_NUMBER:
    case RV_WORD:
        return v.text;
    default:
        return nullptr;
    }
}

int valueBool(const RawValue& v)
{
    const char* text = valueText(v);
    if (!text)
        return -1;
    return isYes(text) ? 1 : isNo(text) ? 0 : -1;
}

bool valueLong(const RawValue& v, long* out)
{
    const char* text = valueText(v);
    if (!text)
        return false;
    int b = valueBool(v);
    if (b >= 0 && v.kind == RV_WORD) {
        *out = b;
        return true;
    }
    char* end = nullptr;
    double d = strtod(text, &end);
    if (end == text)
        return false;
    while (*end == ' ')
        end++;
    if (*end)
        return false;
    *out = static_cast<long>(d);
    return true;
}

bool findAttr(Compile& c, const AttrBlock& block, char* base, const char* name, Found* out)
{
    return walkAttr(&c, block, base, name, out);
}

bool applyAttr(Compile& c, const Found& f, const RawItem& item, const char* what)
{
    const AttrDesc& d = *f.desc;
    char* field = f.base + d.offset;
    long number = 0;
    int yes = -1;
    switch (d.kind) {
    case AK_INT:
    case AK_BOOL:
    case AK_STR:
    case AK_FMT:
        return attributeRoot(c, d, item, f.base, what);
    case AK_EXPR:
    case AK_BOOLEXPR:
    case AK_STREXPR:
    case AK_LIST:
        return expressionRoot(c, d, item, f.base, what);
    case AK_TEXT:
        return textField(c, reinterpret_cast<char**>(field), item, what);
    case AK_I16:
    case AK_I32:
        if (!valueLong(item.value, &number))
            return needs(c, what, "a number");
        if (d.kind == AK_I16)
            *reinterpret_cast<int16_t*>(field) = static_cast<int16_t>(number);
        else
            *reinterpret_cast<int32_t*>(field) = static_cast<int32_t>(number);
        return true;
    case AK_FLAG8:
    case AK_FLAG16:
        if ((yes = valueBool(item.value)) < 0)
            return needs(c, what, "yes or no");
        if (d.kind == AK_FLAG8)
            *reinterpret_cast<uint8_t*>(field) = static_cast<uint8_t>(yes);
        else
            *reinterpret_cast<uint16_t*>(field) = static_cast<uint16_t>(yes);
        return true;
    case AK_BIT16:
    case AK_BIT32:
        if ((yes = valueBool(item.value)) < 0)
            return needs(c, what, "yes or no");
        if (d.kind == AK_BIT16) {
            auto* w = reinterpret_cast<uint16_t*>(field);
            *w = static_cast<uint16_t>(yes ? (*w | d.extra) : (*w & ~d.extra));
        } else {
            auto* w = reinterpret_cast<uint32_t*>(field);
            *w = yes ? (*w | d.extra) : (*w & ~d.extra);
        }
        return true;
    default:
        break;
    }
    /* the edit-style families: base is the column part */
    setFamily(f.base, d.extra);
    auto* flags = reinterpret_cast<uint32_t*>(f.base + offsetof(RF_GOB_COLUMN, edit_flags));
    switch (d.kind) {
    case AK_EDIT_BIT:
        if ((yes = valueBool(item.value)) < 0)
            return needs(c, what, "yes or no");
        *flags = yes ? (*flags | d.extra2) : (*flags & ~d.extra2);
        return true;
    case AK_EDIT_CASE: {
        const char* text = valueText(item.value);
        uint32_t upper = d.extra2, lower = d.extra2 >> 1;
        *flags &= ~(upper | lower);
        if (text && _stricmp(text, "upper") == 0)
            *flags |= upper;
        else if (text && _stricmp(text, "lower") == 0)
            *flags |= lower;
        else if (!text || _stricmp(text, "any") != 0)
            return needs(c, what, "upper, lower or any");
        return true;
    }
    case AK_EDIT_I16:
        if (!valueLong(item.value, &number))
            return needs(c, what, "a number");
        *reinterpret_cast<int16_t*>(field) = static_cast<int16_t>(number);
        return true;
    case AK_EDIT_FLAG16:
        if ((yes = valueBool(item.value)) < 0)
            return needs(c, what, "yes or no");
        *reinterpret_cast<int16_t*>(field) = static_cast<int16_t>(yes);
        return true;
    case AK_EDIT_TEXT:
        if (d.extra2)
            *flags |= d.extra2;
        return textField(c, reinterpret_cast<char**>(field), item, what);
    case AK_EDIT_FMT:
        return attributeRoot(c, d, item, f.base, what);
    default:
        return rfSyntaxError(&c.ctx, msg::kCannotBeSetHere, what);
    }
}

} // namespace rfmodel

namespace {
const char* QWAPI rootText(void* entry, void*)
{
    return static_cast<RF_ATTR_VALUE*>(entry)->text;
}
} // namespace

RF_ATTR_VALUE* rfSyntaxRegisterName(RF_SYNTAX_CONTEXT* ctx, RF_ATTR_VALUE* root)
{
    if (!ctx || !root || !root->text || (root->flags & RF_EXPR_FLAG_UNSHARED))
        return root;
    unsigned code = root->code;
    if (code != RF_ROOT_INTEGER && code != RF_ROOT_STRING && code != RF_ROOT_STRING_CONST && code != RF_ROOT_FORMAT)
        return root;
    RF_DEFINITION* def = ctx->instance ? ctx->instance->definition : nullptr;
    if (!def)
        return root;
    if (!def->shared_roots) {
        def->shared_roots = shhash_new(257, rootText, 0, SHHASH_MODE_TEXT, ctx->stg, ctx->pool);
        if (!def->shared_roots)
            return root;
    }
    for (auto* e = static_cast<RF_ATTR_VALUE*>(shhash_search(def->shared_roots, root->text)); e;
         e = static_cast<RF_ATTR_VALUE*>(shhash_searchNext(def->shared_roots))) {
        if (e != root && e->code == root->code && e->axis == root->axis &&
            rfExprEqual(reinterpret_cast<RF_EXPR_NODE*>(e), reinterpret_cast<RF_EXPR_NODE*>(root))) {
            rfExprFree(ctx->stg, reinterpret_cast<RF_EXPR_NODE*>(root));
            rfmodel::holdOnceMore(e);
            return e;
        }
    }
    shhash_insert(def->shared_roots, root);
    return root;
}
