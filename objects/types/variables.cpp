// The values of a symbol block's variables: their initial values (simple values as their type
// needs, arrays created with their declared bounds) and the freeing of what they hold apart. The
// values themselves are the interpreter's, reached through the value rows filled in the wiring file.
// Relies on the symbol blocks and the interpreter's value rows.
#include "objects/types/types.h"
#include "objects/types/call_frames.h"
#include "objects/instances/instances.h"
#include "objects/types/array_defs.h"

namespace qw::frames {

// The value rows, where the inline pops of call_frames.h read them.
constinit qw::foundation::HookTable<OB_TYPES_VALUE_ROWS> value_rows_table;

}  // namespace qw::frames

namespace {

using qw::frames::value_rows_table;

constexpr unsigned short kStyleApart = 0x0C00u;
constexpr unsigned short kStyleConst = 0x1000u;

OT_DATA_NODE* node_of(OB_LOOKUP_ENTRY& e) { return reinterpret_cast<OT_DATA_NODE*>(&e.data); }

// The array of a declared array variable, made from its bounds descriptor in the block's pool.
void make_array(obthis* s, OB_GROUP* group, OB_SYMBLOCK* block, OB_LOOKUP_ENTRY& e)
{
    if (e.bounds == OB_LOOKUP_NO_BOUNDS)
        return;
    const unsigned char* definition = qw::types::arraydef_at(block->conpool, e.bounds);
    if (OB_NARRAY* array = qw::types::array_from_def(s, e.type, group ? group->id : OB_NO_GROUP, definition))
        e.data = reinterpret_cast<unsigned long>(array);
}

}  // namespace

void ob_install_types_value_rows(const OB_TYPES_VALUE_ROWS& rows) { value_rows_table.install(rows); }
const OB_TYPES_VALUE_ROWS& ob_types_value_rows() { return value_rows_table.rows(); }
OB_TYPES_VALUE_ROWS ob_exchange_types_value_rows(const OB_TYPES_VALUE_ROWS& rows) { return value_rows_table.exchange(rows); }

QW_EXTERN_C_BEGIN

void QWAPI ob_symblock_free_values(obthis* s, OB_SYMBLOCK* block)
{
    try {
        OB_LOOKUP* l = block ? block->lookup : nullptr;
        const auto& rows = value_rows_table.rows();
        if (!s || !l || !l->entries || !rows.free_node_value)
            return;
        for (unsigned long i = 0; i < l->used; ++i)
            if (OB_LOOKUP_ENTRY& e = l->entries[i]; ob_variable_value_freed(e))
                rows.free_node_value(s, node_of(e));
    } catch (...) {
    }
}

void QWAPI ob_init_symblock_vars(obthis* s, OB_GROUP* group, OB_SYMBLOCK* block, void* routine)
{
    ob_init_routine_locals(s, group, block, routine, 0);
}

QW_EXTERN_C_END

void ob_init_routine_locals(obthis* s, OB_GROUP* group, OB_SYMBLOCK* block, void* routine, unsigned long taken_over)
{
    try {
        OB_LOOKUP* l = block ? block->lookup : nullptr;
        if (!s || !l || !l->entries)
            return;
        OB_ROUTINE_INST* previous = s->routine_inst;
        s->routine_inst = static_cast<OB_ROUTINE_INST*>(routine);
        const auto& rows = value_rows_table.rows();
        for (unsigned long i = 0; i < l->used; ++i) {
            OB_LOOKUP_ENTRY& e = l->entries[i];
            if (!ob_local_gets_initial_value(e, i, taken_over))
                continue;
            if (e.flags & OB_ARRAY_FLAG) {
                if ((e.flags & OB_STYLE_BITS) == kStyleApart)
                    make_array(s, group, block, e);
                else if ((e.flags & OB_STYLE_BITS) == kStyleConst && group)
                    ob_init_array_field(s, node_of(e), group->id);
            } else if (rows.init_var_value) {
                rows.init_var_value(s, group, node_of(e));
            }
        }
        s->routine_inst = previous;
    } catch (...) {
    }
}
