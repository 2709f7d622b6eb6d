// The SQL instructions' operands: host variables popped from the value stack into an array of
// their own, and the statement text of PREPARE and EXECUTE IMMEDIATE.
// Relies on the interpreter's value stack and value reads.
#include <string.h>

#include "database/esql/internal.h"

QW_EXTERN_C_BEGIN

OT_DATA_NODE* QWAPI rtdb_pop_hostvars(obthis* s, unsigned long n)
{
    if (!s || n == 0)
        return nullptr;
    // The nodes, then an inline area per node for the values a stack entry holds in its own
    // (doubles, decimals, long longs): the array outlives the entries it was popped from.
    const size_t nodes = sizeof(OT_DATA_NODE) * n;
    auto* block = static_cast<unsigned char*>(qwstg_alc(s->storage, nodes + OT_INLINE_SIZE * n, s->lvalue_pool));
    if (!block)
        return nullptr;
    auto* vars = reinterpret_cast<OT_DATA_NODE*>(block);
    for (unsigned long i = n; i-- > 0;) {
        OT_STACK_ENTRY* e = ot_stack_pop(s);
        vars[i] = e->node;
        if (ot_type_is_inline_held(&e->node) && ot_node_ptr(&e->node) == e->inline_area) {
            unsigned char* area = block + nodes + OT_INLINE_SIZE * i;
            memcpy(area, e->inline_area, OT_INLINE_SIZE);
            ot_node_set_ptr(&vars[i], area);
        }
    }
    return vars;
}

char* QWAPI rtdb_pop_string(obthis* s)
{
    if (!s)
        return nullptr;
    OT_STACK_ENTRY* e = ot_stack_pop(s);
    if (ot_node_is_null(&e->node))
        return const_cast<char*>("");
    // A char value or char array is converted into a new string of the session's storage, which
    // the instruction releases after the statement; a conversion that failed answers null.
    const bool converted = e->node.type == OT_TYPE_CHAR;
    char* text = ot_get_string_value(s, &e->node);
    return text || converted ? text : const_cast<char*>("");
}

QW_EXTERN_C_END
