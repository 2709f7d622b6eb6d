/* Tree operations on expression trees: node copies (deep, with the at-sign substitution, and
 * shallow), row offsets, freeing, the aggregate test, equality and the reference collectors.
 * All of them walk the children of the layout families (nodes.h). They trust the tree. */
#include <mbstring.h>
#include <string.h>
#include "grid/expr/nodes.h"

namespace rfexpr {
namespace {

// A missing text equals nothing, not even another missing one. Callers for whom two nulls are the
// same compare the pointers first, as equal() does for crosstab headers.
bool sameText(const char* a, const char* b)
{
    if (!a || !b)
        return false;
    if (IsDBCS())
        return _mbscmp(reinterpret_cast<const unsigned char*>(a), reinterpret_cast<const unsigned char*>(b)) == 0;
    return strcmp(a, b) == 0;
}

/* A copy of text with every '@' replaced by substitute (a plain copy without one). */
char* substituted(qwstg_context* stg, qwstg_subpool* pool, const char* text, const char* substitute)
{
    if (!text)
        return nullptr;
    if (!substitute)
        return qwstg_strdup(stg, text, pool);
    size_t at = 0, sub = strlen(substitute), n = strlen(text);
    for (const char* s = text; *s; s++)
        at += *s == '@';
    // Each '@' gives up its one byte for sub bytes: "a@b@" with "xyz" has n 4, at 2 and sub 3, so
    // 4 - 2 + 6 + 1 = 9 bytes hold "axyzbxyz" and its terminator.
    char* out = static_cast<char*>(qwstg_alc(stg, n - at + at * sub + 1, pool));
    if (!out)
        return nullptr;
    char* d = out;
    for (const char* s = text; *s; s++) {
        if (*s == '@') {
            memcpy(d, substitute, sub);
            d += sub;
        } else {
            *d++ = *s;
        }
    }
    *d = 0;
    return out;
}

// Tells whether copyNode may copy the node. For the refused codes copyNode returns null, so such a
// child becomes a null slot in the copied parent.
bool hasCopyRule(const RF_EXPR_NODE* n)
{
    unsigned code = n->code;
    if (code > RF_MAX_CODE)
        return true; /* copied by size as a leaf */
    if (code == RF_AGGR_RESULT || code == RF_CUMSUM_RESULT || code == RF_ROOT_EMPTY)
        return false;
    Family f = family(n);
    return f != FAM_UNUSED && f != FAM_SORTKEY;
}

// Copies the node byte by byte, then replaces each child pointer by a copy of that child, then, in
// the deep form, gives the copy its own texts. The shallow form makes new nodes for the whole tree
// too; what it shares with the source are the texts. When a child can't be allocated its slot is
// null and the rest of the tree is still returned.
RF_EXPR_NODE* copyNode(qwstg_context* stg, qwstg_subpool* pool, const RF_EXPR_NODE* n, const char* substitute,
                       bool deep)
{
    if (!n || !hasCopyRule(n))
        return nullptr;
    size_t size = rfExprNodeSize(n);
    // A plain root may be smaller by its code than RF_EXPR_ROOT, yet its fields are reached
    // through that type. The block is therefore of full size, and the bytes beyond the copied ones
    // stay zero.
    size_t alloc = family(n) == FAM_ROOT ? sizeof(RF_EXPR_ROOT) : size;
    auto* c = static_cast<RF_EXPR_NODE*>(qwstg_alc(stg, alloc, pool));
    if (!c)
        return nullptr;
    memset(c, 0, alloc);
    memcpy(c, n, size);
    // The layout of such a code is unknown here, so its bytes are copied and nothing in it is
    // followed.
    if (n->code > RF_MAX_CODE)
        return c;
    // After the memcpy the slots still point at the source's children. Each one has to be
    // replaced, or both trees would hold the same nodes.
    forEachChild(c, [&](RF_EXPR_NODE*& slot) { slot = copyNode(stg, pool, slot, substitute, deep); });
    // From here on the pointers to texts are still the source's, so the texts of a shallow copy
    // last only as long as the source keeps them.
    if (!deep)
        return c;
    switch (family(c)) {
    case FAM_ROOT_BOOL:
    case FAM_ROOT_NUMBER:
    case FAM_ROOT:
    case FAM_ROOT_DATE:
    case FAM_ROOT_BITMAP: {
        auto* r = reinterpret_cast<RF_EXPR_ROOT*>(c);
        // The source text is copied as written; an '@' in it is not replaced.
        r->text = r->text ? qwstg_strdup(stg, r->text, pool) : nullptr;
        // Only this root code gets the substitution in its cached and constant texts. The other
        // two string roots pass null and get plain copies.
        if (c->code == RF_ROOT_STRING) {
            r->cached_text = substituted(stg, pool, r->cached_text, substitute);
            r->constant_text = substituted(stg, pool, r->constant_text, substitute);
        } else if (c->code == RF_ROOT_STRING_CONST || c->code == RF_ROOT_FORMAT) {
            r->cached_text = substituted(stg, pool, r->cached_text, nullptr);
            r->constant_text = substituted(stg, pool, r->constant_text, nullptr);
        }
        // The bitmap stays with the source root. If the copy kept the pointer, two roots would
        // claim the same one.
        if (c->code == RF_ROOT_BITMAP)
            reinterpret_cast<RF_EXPR_ROOT_BITMAP*>(c)->owned = nullptr;
        break;
    }
    case FAM_STRING: {
        auto* s = reinterpret_cast<RF_EXPR_STRCONST*>(c);
        // A constant without a string is copied as an empty one. The substituted text is a
        // temporary that newString turns into the string object, and it is released right after.
        char* t = substituted(stg, pool, s->string ? s->string->text : "", substitute);
        s->string = t ? newString(stg, pool, t) : nullptr;
        qwstg_fee(stg, t);
        break;
    }
    case FAM_COMPREF: {
        auto* r = reinterpret_cast<RF_EXPR_COMPREF*>(c);
        r->name = copyText(stg, pool, r->name);
        break;
    }
    case FAM_XTAB_LONG: {
        auto* x = reinterpret_cast<RF_EXPR_XTAB_LONG*>(c);
        x->header = copyText(stg, pool, x->header);
        break;
    }
    case FAM_EXPRLIST: {
        auto* l = reinterpret_cast<RF_EXPR_LISTNODE*>(c);
        l->text = copyText(stg, pool, l->text);
        break;
    }
    case FAM_CALL: {
        auto* call = reinterpret_cast<RF_EXPR_CALL*>(c);
        call->name = copyText(stg, pool, call->name);
        break;
    }
    default:
        break; /* aggregates keep (share) their DISTINCT list */
    }
    return c;
}

// Recognises a node that freeNode has already emptied: all bytes after the head are zero, children
// included. It means something only for inner nodes, which is why freeNode asks isLeaf first.
bool allZeroBehindHead(const RF_EXPR_NODE* n)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(n);
    size_t size = rfExprNodeSize(n);
    for (size_t i = sizeof(RF_EXPR_NODE); i < size; i++)
        if (bytes[i])
            return false;
    return true;
}

// Families whose fields can rightly be all zero, such as a number constant 0 or a row argument
// with offset 0. Under the cleared test they would be taken for nodes freed before and skipped.
bool isLeaf(const RF_EXPR_NODE* n)
{
    switch (family(n)) {
    case FAM_NONE:
    case FAM_NUMBER:
    case FAM_STRING:
    case FAM_DATETIME:
    case FAM_COLREF:
    case FAM_COMPREF:
    case FAM_ARGREF:
    case FAM_ROWARG:
    case FAM_AGGREF:
    case FAM_XTAB_SHORT:
    case FAM_XTAB_LONG:
    case FAM_UNUSED:
        return true;
    default:
        return false;
    }
}

// Recognises x / sum(x) and cumulativesum(x) / sum(x) where both sides hold the very same argument
// node. Pointers are compared and not contents, because the question is whether one node would be
// freed twice; two equal but separate arguments don't count.
bool isPercentForm(RF_EXPR_NODE* n)
{
    if (n->code != RF_OP_DIV)
        return false;
    auto* div = reinterpret_cast<RF_EXPR_BINARY*>(n);
    if (!div->right || div->right->code != RF_FN_SUM)
        return false;
    auto* sum = reinterpret_cast<RF_EXPR_AGGREGATE*>(div->right);
    if (sum->arg && sum->arg == div->left)
        return true;
    return div->left && div->left->code == RF_FN_CUMSUM &&
           reinterpret_cast<RF_EXPR_AGGREGATE*>(div->left)->arg == sum->arg;
}

/* Calls visit(node) for every node of the tree; the searches do not enter roots of code 43. */
template <class Visit>
void search(RF_EXPR_NODE* n, Visit&& visit)
{
    if (!n)
        return;
    // The parent is visited before its children, so the collectors meet nodes in that order. A
    // node whose children are skipped below is still visited itself.
    visit(n);
    if (n->code == RF_ROOT_FORMAT || n->code > RF_MAX_CODE)
        return;
    forEachChild(n, [&](RF_EXPR_NODE*& child) { search(child, visit); });
}

// Declared ahead because equal() and the two helpers below call each other.
bool equal(const RF_EXPR_NODE* a, const RF_EXPR_NODE* b);

// Two absent lists are equal, an absent and a present one are not. Entries are compared position
// by position, so the same entries in another order differ.
bool distinctEqual(const RF_DISTINCT_LIST* a, const RF_DISTINCT_LIST* b)
{
    if (!a || !b)
        return a == b;
    if (a->count != b->count)
        return false;
    for (unsigned i = 0; i < a->count; i++)
        if (a->entries[i].type != b->entries[i].type || !equal(a->entries[i].expr, b->entries[i].expr))
            return false;
    return true;
}

// Gathers the children of the first node, then walks the second against them. The const_casts are
// there because forEachChild hands out writable slots; both callbacks only read. With more than 64
// children the array is too small and the nodes count as different.
bool childrenEqual(const RF_EXPR_NODE* a, const RF_EXPR_NODE* b)
{
    /* the same code gives the same child count; compare slot by slot */
    RF_EXPR_NODE* ca[64];
    int na = 0, nb = 0;
    bool more = false;
    forEachChild(const_cast<RF_EXPR_NODE*>(a), [&](RF_EXPR_NODE*& slot) {
        if (na < 64)
            ca[na++] = slot;
        else
            more = true;
    });
    bool same = !more;
    forEachChild(const_cast<RF_EXPR_NODE*>(b), [&](RF_EXPR_NODE*& slot) {
        // The guard keeps the read inside the filled part of ca; surplus children are merely
        // counted and fail the final comparison.
        if (nb < na)
            same = same && equal(ca[nb], slot);
        nb++;
    });
    return same && na == nb;
}

// Compares two trees by code, by the fields that matter for the family and by children. Two null
// pointers are equal. Codes above RF_MAX_CODE are never equal, even for the same node, since
// nothing is known of their contents.
bool equal(const RF_EXPR_NODE* a, const RF_EXPR_NODE* b)
{
    if (!a || !b)
        return a == b;
    if (a->code != b->code || a->code > RF_MAX_CODE)
        return false;
    switch (family(a)) {
    case FAM_COLREF: {
        auto *x = reinterpret_cast<const RF_EXPR_COLREF*>(a), *y = reinterpret_cast<const RF_EXPR_COLREF*>(b);
        // The same column at another row offset is a different value.
        return x->column == y->column && x->original == y->original && x->row_offset == y->row_offset;
    }
    case FAM_NUMBER:
        return reinterpret_cast<const RF_EXPR_NUMBER*>(a)->value == reinterpret_cast<const RF_EXPR_NUMBER*>(b)->value;
    case FAM_STRING: {
        auto *x = reinterpret_cast<const RF_EXPR_STRCONST*>(a)->string,
             *y = reinterpret_cast<const RF_EXPR_STRCONST*>(b)->string;
        // Two constants that both lack a string do not count as equal.
        return x && y && sameText(x->text, y->text);
    }
    case FAM_DATETIME: {
        const PSH_TIME &x = reinterpret_cast<const RF_EXPR_DATETIME*>(a)->value,
                       &y = reinterpret_cast<const RF_EXPR_DATETIME*>(b)->value;
        // Only these six fields take part in the comparison.
        return x.year == y.year && x.month == y.month && x.day == y.day && x.hour == y.hour &&
               x.minute == y.minute && x.second == y.second;
    }
    case FAM_ROOT: {
        auto *x = reinterpret_cast<const RF_EXPR_ROOT*>(a), *y = reinterpret_cast<const RF_EXPR_ROOT*>(b);
        // Roots are compared by their expressions. The axis counts for the integer root, and its
        // low byte for the string constant root; source texts, constants and cached values are not
        // looked at. Two roots without an expression are therefore equal when code and axis agree.
        if (a->code == RF_ROOT_INTEGER && x->axis != y->axis)
            return false;
        if (a->code == RF_ROOT_STRING_CONST && (x->axis & 0xFF) != (y->axis & 0xFF))
            return false;
        return equal(x->expr, y->expr);
    }
    case FAM_ROOT_BOOL:
    case FAM_ROOT_NUMBER:
    case FAM_ROOT_DATE:
    case FAM_ROOT_BITMAP:
        return equal(reinterpret_cast<const RF_EXPR_ROOT*>(a)->expr, reinterpret_cast<const RF_EXPR_ROOT*>(b)->expr);
    case FAM_AGGR: {
        auto *x = reinterpret_cast<const RF_EXPR_AGGREGATE*>(a), *y = reinterpret_cast<const RF_EXPR_AGGREGATE*>(b);
        // The argument alone does not settle it: the same aggregate over another scope or with
        // another DISTINCT list has another value.
        return x->scope == y->scope && equal(x->arg, y->arg) && distinctEqual(x->distinct, y->distinct);
    }
    case FAM_RANKED: {
        auto *x = reinterpret_cast<const RF_EXPR_RANKED*>(a), *y = reinterpret_cast<const RF_EXPR_RANKED*>(b);
        return x->scope == y->scope && equal(x->returned, y->returned) && equal(x->sort, y->sort) &&
               equal(x->rank, y->rank) && distinctEqual(x->distinct, y->distinct);
    }
    case FAM_AGGREF: {
        auto *x = reinterpret_cast<const RF_EXPR_AGGREF*>(a), *y = reinterpret_cast<const RF_EXPR_AGGREF*>(b);
        return x->scope == y->scope && x->slot == y->slot;
    }
    case FAM_XTAB_SHORT: {
        auto *x = reinterpret_cast<const RF_EXPR_XTAB_SHORT*>(a), *y = reinterpret_cast<const RF_EXPR_XTAB_SHORT*>(b);
        return x->group == y->group && x->row_offset == y->row_offset;
    }
    case FAM_XTAB_LONG: {
        auto *x = reinterpret_cast<const RF_EXPR_XTAB_LONG*>(a), *y = reinterpret_cast<const RF_EXPR_XTAB_LONG*>(b);
        /* the header text too: crosstabsum(1, 2, "a") and (1, 2, "b") are different values */
        return x->group == y->group && x->level == y->level && x->row_offset == y->row_offset &&
               (x->header == y->header || sameText(x->header, y->header));
    }
    case FAM_COMPREF: {
        auto *x = reinterpret_cast<const RF_EXPR_COMPREF*>(a), *y = reinterpret_cast<const RF_EXPR_COMPREF*>(b);
        return x->word == y->word && sameText(x->name, y->name);
    }
    case FAM_CALL: {
        auto *x = reinterpret_cast<const RF_EXPR_CALL*>(a), *y = reinterpret_cast<const RF_EXPR_CALL*>(b);
        return x->count == y->count && sameText(x->name, y->name) && childrenEqual(a, b);
    }
    case FAM_ARGREF:
        return reinterpret_cast<const RF_EXPR_ARGREF*>(a)->index == reinterpret_cast<const RF_EXPR_ARGREF*>(b)->index;
    case FAM_ROWARG:
        return reinterpret_cast<const RF_EXPR_ROWARG*>(a)->row_offset ==
               reinterpret_cast<const RF_EXPR_ROWARG*>(b)->row_offset;
    // Nothing but the code distinguishes these nodes, and the codes were found equal above.
    case FAM_NONE:
    case FAM_ROOT_EMPTY:
        return true;
    case FAM_VALUELIST:
        return reinterpret_cast<const RF_EXPR_VALUELIST*>(a)->count ==
                   reinterpret_cast<const RF_EXPR_VALUELIST*>(b)->count &&
               childrenEqual(a, b);
    case FAM_EXPRLIST:
        return reinterpret_cast<const RF_EXPR_LISTNODE*>(a)->count ==
                   reinterpret_cast<const RF_EXPR_LISTNODE*>(b)->count &&
               childrenEqual(a, b);
    case FAM_CASE:
        return reinterpret_cast<const RF_EXPR_CASE*>(a)->count == reinterpret_cast<const RF_EXPR_CASE*>(b)->count &&
               childrenEqual(a, b);
    case FAM_SORTKEY:
        // The column is compared directly, because the key holds it as a plain pointer that
        // freeNode, too, leaves to the pool.
        return equal(reinterpret_cast<const RF_EXPR_SORTKEY*>(a)->column,
                     reinterpret_cast<const RF_EXPR_SORTKEY*>(b)->column);
    default:
        // For the remaining families, such as the operators, the code and the children are the
        // whole comparison.
        return childrenEqual(a, b);
    }
}

} // namespace
} // namespace rfexpr

using namespace rfexpr;

// A deep copy that shares no nodes or source texts with the original. A substitute replaces '@' in
// string constants and in the cached and constant texts of RF_ROOT_STRING; null copies them as
// they are.
RF_EXPR_NODE* rfExprCopy(qwstg_context* stg, qwstg_subpool* pool, const RF_EXPR_NODE* node, const char* substitute)
{
    return copyNode(stg, pool, node, substitute, true);
}

// Copies all nodes but not their texts, so node fields can be changed without touching the
// original while the texts remain the original's.
RF_EXPR_NODE* rfExprCopyShallow(qwstg_context* stg, qwstg_subpool* pool, const RF_EXPR_NODE* node)
{
    return copyNode(stg, pool, node, nullptr, false);
}

// Sets the offset in each reference of the tree that carries one; the value replaces the old
// offset and is not added to it. The fields have 16 bits, so 40000 would be stored as -25536. It
// also goes into format roots, which search() does not enter.
void rfExprSetRowOffset(RF_EXPR_NODE* node, int value)
{
    if (!node || node->code > RF_MAX_CODE)
        return;
    switch (family(node)) {
    case FAM_COLREF:
        reinterpret_cast<RF_EXPR_COLREF*>(node)->row_offset = static_cast<int16_t>(value);
        return;
    case FAM_ROWARG:
        reinterpret_cast<RF_EXPR_ROWARG*>(node)->row_offset = static_cast<int16_t>(value);
        return;
    case FAM_XTAB_SHORT:
        reinterpret_cast<RF_EXPR_XTAB_SHORT*>(node)->row_offset = static_cast<int16_t>(value);
        return;
    case FAM_XTAB_LONG:
        reinterpret_cast<RF_EXPR_XTAB_LONG*>(node)->row_offset = static_cast<int16_t>(value);
        return;
    default:
        forEachChild(node, [&](RF_EXPR_NODE*& child) { rfExprSetRowOffset(child, value); });
    }
}

namespace {

// Frees children first, then the node's texts, then the node. Each node is zeroed before release
// so that a second path to it can be noticed. cleared_test turns that check on; it is off just for
// the SUM of a percent form.
void freeNode(qwstg_context* stg, RF_EXPR_NODE* node, bool cleared_test)
{
    if (!node)
        return;
    // Its contents are unknown, so the block is released without looking for children or texts.
    if (node->code > RF_MAX_CODE) {
        qwstg_fee(stg, node);
        return;
    }
    if (cleared_test && !isLeaf(node) && allZeroBehindHead(node))
        return; /* cleared before: reached a second time */
    // The return comes before any child is touched, so a shared root keeps its whole subtree.
    if (family(node) == FAM_ROOT && reinterpret_cast<RF_EXPR_ROOT*>(node)->shared)
        return; /* belongs to the definition's table of shared roots */
    if (isPercentForm(node)) {
        /* the SUM shares its argument with the division (or the CUMULATIVESUM): free it once. The
         * SUM is freed without the cleared test, which its emptied fields would otherwise pass. */
        auto* div = reinterpret_cast<RF_EXPR_BINARY*>(node);
        reinterpret_cast<RF_EXPR_AGGREGATE*>(div->right)->arg = nullptr;
        // For x / sum(x) this frees x itself; for cumulativesum(x) / sum(x) it frees the
        // CUMULATIVESUM and x below it. The SUM then has no argument left to free.
        freeNode(stg, div->left, true);
        freeNode(stg, div->right, false);
        // Both sides are gone, so the general walk over the children below must find null slots
        // and not the old pointers.
        div->left = div->right = nullptr;
    }
    forEachChild(node, [&](RF_EXPR_NODE*& child) {
        freeNode(stg, child, true);
        // The null slot is part of what makes this node recognisable as cleared.
        child = nullptr;
    });
    if (rfExprIsRoot(node)) {
        auto* r = reinterpret_cast<RF_EXPR_ROOT*>(node);
        qwstg_fee(stg, r->text);
        // The cached and constant texts are owned blocks in string roots only, so they are not
        // released for other root codes.
        if (isStringRoot(node->code)) {
            qwstg_fee(stg, r->cached_text);
            qwstg_fee(stg, r->constant_text);
        }
    }
    switch (family(node)) {
    case FAM_STRING:
        // String constants hold an object made by newString, which has to go through releaseString
        // and not straight to qwstg_fee.
        releaseString(stg, reinterpret_cast<RF_EXPR_STRCONST*>(node)->string);
        break;
    case FAM_COMPREF:
        qwstg_fee(stg, reinterpret_cast<RF_EXPR_COMPREF*>(node)->name);
        break;
    case FAM_CALL:
        qwstg_fee(stg, reinterpret_cast<RF_EXPR_CALL*>(node)->name);
        break;
    case FAM_XTAB_LONG:
        qwstg_fee(stg, reinterpret_cast<RF_EXPR_XTAB_LONG*>(node)->header);
        break;
    case FAM_EXPRLIST:
        qwstg_fee(stg, reinterpret_cast<RF_EXPR_LISTNODE*>(node)->text);
        break;
    default:
        break; /* DISTINCT lists and the column under a sort key go with the pool */
    }
    // This must stay the last use of the contents: family(), rfExprIsRoot() and rfExprNodeSize()
    // all depend on the code that is wiped here.
    memset(node, 0, rfExprNodeSize(node));
    qwstg_fee(stg, node);
}

} // namespace

// Null is allowed. The caller's pointer is not reset, and a shared root passed in stays as it is.
void rfExprFree(qwstg_context* stg, RF_EXPR_NODE* node)
{
    freeNode(stg, node, true);
}

// Once an aggregate is found the remaining nodes are no longer tested, though search() still walks
// them. Aggregates below a format root are not seen.
int rfExprHasAggregate(const RF_EXPR_NODE* node)
{
    bool found = false;
    search(const_cast<RF_EXPR_NODE*>(node), [&](RF_EXPR_NODE* n) { found = found || isAggregateCode(n->code); });
    return found ? 1 : 0;
}

// After the first nonzero answer test is not called again. The test must not free or relink nodes,
// because the walk goes on to the children of the node it was given.
int rfExprAnyNode(const RF_EXPR_NODE* node, int (*test)(void* arg, const RF_EXPR_NODE* node), void* arg)
{
    bool found = false;
    search(const_cast<RF_EXPR_NODE*>(node), [&](RF_EXPR_NODE* n) { found = found || test(arg, n) != 0; });
    return found ? 1 : 0;
}

int rfExprEqual(const RF_EXPR_NODE* a, const RF_EXPR_NODE* b)
{
    return equal(a, b) ? 1 : 0;
}

namespace {
// Puts the nodes themselves, not copies, into the holder's list, so the entries are good only as
// long as the tree lives. Without a holder or a list it does nothing.
template <class Want>
void collect(RF_LIST_HOLDER* holder, RF_EXPR_NODE* node, Want&& want)
{
    if (!holder || !holder->list)
        return;
    search(node, [&](RF_EXPR_NODE* n) {
        if (want(n->code))
            shlist_insert(holder->list, n);
    });
}
} // namespace

void rfExprCollectColumnRefs(RF_LIST_HOLDER* holder, RF_EXPR_NODE* node)
{
    // Both ends are included, so the test depends on the column codes being numbered in one run
    // from RF_COL_NUMBER to RF_COL_DATETIME.
    collect(holder, node, [](unsigned c) { return c >= RF_COL_NUMBER && c <= RF_COL_DATETIME; });
}

void rfExprCollectComputeRefs(RF_LIST_HOLDER* holder, RF_EXPR_NODE* node)
{
    // The compute codes likewise have to form one unbroken run between these two.
    collect(holder, node, [](unsigned c) { return c >= RF_COMPUTE_NUMBER && c <= RF_COMPUTE_TIME; });
}

void rfExprCollectCrosstabAggr(RF_LIST_HOLDER* holder, RF_EXPR_NODE* node)
{
    // Two separate blocks of eleven codes each, both ends included; the codes between them, 202 to
    // 227, are left out.
    collect(holder, node, [](unsigned c) { return (c >= 191 && c <= 201) || (c >= 228 && c <= 238); });
}

// Collects the names of the script functions called in the tree, each with ".fun" added. Unlike
// the other collectors it inserts new strings, taken from the holder's storage and pool, so the
// entries do not depend on the tree.
void rfExprCollectFunctions(RF_LIST_HOLDER* holder, RF_EXPR_NODE* node)
{
    if (!holder || !holder->list)
        return;
    search(node, [&](RF_EXPR_NODE* n) {
        // This leaves the visit of one node only. search() still goes on to its children, so calls
        // inside the arguments of other nodes are found.
        if (n->code < RF_SCRIPT_STRING || n->code > RF_SCRIPT_TIME)
            return;
        const char* name = reinterpret_cast<RF_EXPR_CALL*>(n)->name;
        size_t len = name ? strlen(name) : 0;
        // The 5 bytes are ".fun" and its terminator: "calc" needs 4 + 5 = 9. A call without a name
        // gives just ".fun".
        char* s = static_cast<char*>(qwstg_alc(holder->stg, len + 5, holder->pool));
        // When the allocation fails this name is left out, and the caller gets no sign of it.
        if (!s)
            return;
        memcpy(s, name ? name : "", len);
        memcpy(s + len, ".fun", 5);
        shlist_insert(holder->list, s);
    });
}
