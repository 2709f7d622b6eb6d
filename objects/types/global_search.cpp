// Global declarations along the session's library list: global variables, classes and functions
// searched library by library (the runtime library's type groups before its entries, an
// application library's own entries first), the binding of a group's global references to the
// groups that declare them, and the values of global variables in the session's copies of the
// declaring groups' shared blocks; in mode 3 variables found by their names instead of their
// compiled indexes.
// Relies on the global symbol tables, the library list records of the session, entry names and
// the group layer's rows (listing a library's objects, taking a group by its entry).
#include "objects/types/types.h"
#include "objects/groups/group_trace.h"
#include "objects/globals/glbsym.h"
#include "objects/libfiles.h"

#include <string.h>

#include <string>

namespace {

constexpr unsigned short kGlobalFunctionClass = 16481;  // the object kind of global functions
constexpr long kErrorUnresolvable = 20507;
constexpr unsigned short kGlobalReference = 0x0040;  // a variable entry that names a global
constexpr char kTraceNotResolved[] = "Variable not resolved correctly in ob_global_indirect\n";

// The result of one search: the word at offset 8 of the symbol found, the one at offset 6 and the
// declaring group's id; the status of the last step (1: it could look, 0: a group could not be
// had, which ends a library-list search).
struct Found {
    unsigned short word_b = 0xFFFF;
    unsigned short word_a = OB_NO_CLASS;
    long group_id = -1;
    long status = 1;
    bool hit() const { return group_id != -1; }
};

const char* extension(const char* entry)
{
    const char* dot = entry ? strchr(entry, '.') : nullptr;
    return dot ? dot + 1 : "";
}

// A group by its library and entry: looked up by name while a compile list is built, otherwise
// loaded through the group loader.
OB_GROUP* take_group(obthis* s, const char* library, const char* entry)
{
    const auto& rows = ob_types_group_rows();
    return rows.take_group && library && entry ? rows.take_group(s, library, entry) : nullptr;
}

// The declaration of that name and kind in one group.
Found in_group(obthis* s, OB_GROUP* group, const char* name, unsigned long kind)
{
    Found f;
    const OB_GLBSYM* g = group ? ob_glbsym_decl_search(s, group, name, kind) : nullptr;
    if (g && ob_glbsym_mark(*g) == OB_GLBSYM_DECLARATION && group->id != OB_NO_GROUP) {
        f.word_b = g->word_b;
        f.word_a = g->word_a;
        f.group_id = group->id;
    }
    return f;
}

// The entries of one library: for functions only the entry of the function's own name.
Found in_library_entries(obthis* s, LibraryListEntry* lib, const char* name, unsigned long kind)
{
    const auto& rows = ob_types_group_rows();
    OB_GLOBAL_SRCH v = {name, nullptr, kind, -1, 0xFFFF, OB_NO_CLASS, 1, 0};
    std::string qualified;
    if (kind == OB_GLBSYM_FUNCTION) {
        char* q = ob_get_qualified_name(s, name, kGlobalFunctionClass);
        if (!q)
            return {};
        qualified = q;
        qwstg_fee(s->storage, q);
        v.qualified = qualified.c_str();
    }
    if (rows.for_each_lib_object)
        rows.for_each_lib_object(s, lib, &ob_global_srch_in_group, &v);
    Found f;
    f.word_b = v.word;
    f.word_a = v.word_a;
    f.group_id = v.group_id;
    f.status = v.status;
    return f;
}

// One library of the list: the default application's own group first, then its entries.
Found in_library(obthis* s, LibraryListEntry* lib, const char* name, unsigned long kind)
{
    if (s->default_appl_library && lib->name && ob_names_equal(lib->name, s->default_appl_library)) {
        Found f = in_group(s, take_group(s, lib->name, s->default_appl_entry), name, kind);
        if (f.hit())
            return f;
    }
    return in_library_entries(s, lib, name, kind);
}

// The loaded type groups of a library ("g" entries): every one is searched and the last answers.
Found in_type_groups(obthis* s, LibraryListEntry* lib, const char* name)
{
    Found f;
    if (!lib->group_ids)
        return f;
    shlist_node* saved = shlist_get_handle(lib->group_ids);
    for (void* d = shlist_get_first(lib->group_ids); d; d = shlist_get_next(lib->group_ids)) {
        const unsigned long id = reinterpret_cast<unsigned long>(d) - 1;
        if (id >= s->group_count || !s->group_table[id].entry_name ||
            (*extension(s->group_table[id].entry_name) | 0x20) != 'g')
            continue;
        f = in_group(s, ob_types_group(s, static_cast<unsigned short>(id)), name, OB_GLBSYM_CLASS);
    }
    shlist_set_current(lib->group_ids, saved);
    return f;
}

// Walks the library list with its position kept for the caller.
template <class Step>
Found walk_liblist(obthis* s, Step step)
{
    Found f;
    s->status = 0;
    if (!s->liblist)
        return f;
    shlist_node* saved = shlist_get_handle(s->liblist);
    bool first = true;
    for (void* d = shlist_get_first(s->liblist); d && !f.hit() && f.status == 1; first = false) {
        shlist_node* here = shlist_get_handle(s->liblist);
        f = step(static_cast<LibraryListEntry*>(d), first);
        shlist_set_current(s->liblist, here);
        d = shlist_get_next(s->liblist);
    }
    shlist_set_current(s->liblist, saved);
    return f;
}

Found global_class(obthis* s, const char* name)
{
    return walk_liblist(s, [&](LibraryListEntry* lib, bool first) {
        Found f;
        if (lib->kind == OB_LIB_APPLICATION) {
            f = in_library(s, lib, name, OB_GLBSYM_CLASS);
            if (!f.hit() && f.status == 1 && first && s->mode == OB_MODE_RUNTIME)
                f = in_type_groups(s, lib, name);
        } else if (lib->kind == OB_LIB_RUNTIME) {
            f = in_type_groups(s, lib, name);
            if (!f.hit())
                f = in_library(s, lib, name, OB_GLBSYM_CLASS);
        }
        return f;
    });
}

Found global_decl(obthis* s, const char* name, unsigned long kind)
{
    return walk_liblist(s, [&](LibraryListEntry* lib, bool) {
        return lib->kind == OB_LIB_APPLICATION || lib->kind == OB_LIB_RUNTIME ? in_library(s, lib, name, kind)
                                                                             : Found{};
    });
}

// Binds a reference of the group to the declaration it names: 1 bound (or bound already), 0 not.
long bind_symbol(obthis* s, OB_GROUP* group, OB_GLBSYM& g)
{
    if (ob_glbsym_mark(g) != OB_GLBSYM_REFERENCE || ob_glbsym_resolved(g))
        return 1;
    const char* name = ob_conpool_text(group->conpool, g.name);
    if (!name)
        return 0;
    const std::string copy = name;  // the pool may move while groups load
    Found f;
    switch (ob_glbsym_kind(g)) {
    case OB_GLBSYM_VARIABLE:
        f = global_decl(s, copy.c_str(), OB_GLBSYM_VARIABLE);
        break;
    case OB_GLBSYM_CLASS:
        f = global_class(s, copy.c_str());
        break;
    case OB_GLBSYM_FUNCTION:
        f = global_decl(s, copy.c_str(), OB_GLBSYM_FUNCTION);
        break;
    default:
        return 0;
    }
    if (!f.hit()) {
        const auto& rows = ob_types_value_rows();
        if (s->runtime && rows.raise_error)
            rows.raise_error(s, kErrorUnresolvable, copy.c_str());
        return 0;
    }
    g.group_id = static_cast<unsigned short>(f.group_id);
    g.word_b = f.word_b;
    if (ob_glbsym_kind(g) != OB_GLBSYM_CLASS)
        g.word_a = f.word_a;
    g.flags = static_cast<unsigned short>((g.flags & ~OB_GLBSYM_RESOLUTION_MASK) | OB_GLBSYM_RESOLVED);
    return 1;
}

// The session's copy of a group's shared variable.
OT_DATA_NODE* session_shared_node(obthis* s, unsigned short group_id, unsigned long index)
{
    OB_GROUP_ENTRY* e = s->group_table && group_id < s->group_count ? &s->group_table[group_id] : nullptr;
    OB_LOOKUP* l = e && e->shared_symbols ? e->shared_symbols->lookup : nullptr;
    if (!l || index >= l->used)
        return nullptr;
    return reinterpret_cast<OT_DATA_NODE*>(&l->entries[index].data);
}

// ---- mode 3: variables found by name, the compiled indexes being out of date

// A global variable by its name along the library list: the session copy's node and its group.
OT_DATA_NODE* global_by_name(obthis* s, const char* name, OB_GROUP** group)
{
    long group_id = -1;
    const unsigned short index = name ? ob_global_decl_search(s, name, &group_id) : 0xFFFF;
    if (group_id < 0 || index == 0xFFFF)
        return nullptr;
    OT_DATA_NODE* node = session_shared_node(s, static_cast<unsigned short>(group_id), index);
    if (node)
        *group = ob_types_group(s, static_cast<unsigned short>(group_id));
    return node;
}

// Entry `index` of a symbol block: its own node, or the global it refers to.
OT_DATA_NODE* variable_or_global(obthis* s, OB_SYMBLOCK* block, unsigned long index, OB_GROUP** group)
{
    OB_LOOKUP* l = block ? block->lookup : nullptr;
    if (!l || index >= l->used)
        return nullptr;
    OB_LOOKUP_ENTRY& e = l->entries[index];
    if ((e.flags & kGlobalReference) == kGlobalReference)
        return global_by_name(s, ob_lookup_entry_name(l, e), group);
    return reinterpret_cast<OT_DATA_NODE*>(&e.data);
}

// The name of entry `index` of the group's own (compiled) variable block.
const char* compiled_name(const OB_GROUP* g, unsigned short index)
{
    const OB_LOOKUP* l = g && g->shared_symbols ? g->shared_symbols->lookup : nullptr;
    return l && index < l->used ? ob_lookup_entry_name(l, l->entries[index]) : nullptr;
}

OB_SYMBLOCK* session_block(obthis* s, const OB_GROUP* g)
{
    return g && s->group_table && g->id < s->group_count ? s->group_table[g->id].shared_symbols : nullptr;
}

}  // namespace

QW_EXTERN_C_BEGIN

long QWAPI ob_global_srch_in_group(obthis* s, const char* library, const char* object, void* data)
{
    try {
        auto* v = static_cast<OB_GLOBAL_SRCH*>(data);
        if (!s || !v || !v->name || !object)
            return 1;
        if (v->qualified) {
            if (!ob_names_equal(object, v->qualified))
                return 1;
        } else {
            const char* ext = extension(object);
            if ((*ext | 0x20) == 'a' || (*ext | 0x20) == 'd')
                return 1;
            const size_t stem = strcspn(object, ".");
            if (strlen(v->name) != stem || !ob_names_equal(std::string(object, stem).c_str(), v->name))
                return 1;
        }
        v->matched = 1;
        OB_GROUP* g = take_group(s, library, object);
        const Found f = in_group(s, g, v->name, v->kind);
        v->word = f.word_b;
        v->word_a = f.word_a;
        v->group_id = f.group_id;
        v->status = g ? 1 : 0;
        return 0;
    } catch (...) {
        return 0;
    }
}

char** QWAPI ob_get_global_func_names_in_lib(obthis* s, const char* library, long* count)
{
    if (count)
        *count = 0;
    return s && library ? ob_get_objnames_of_class_in_lib(s, kGlobalFunctionClass, library, count) : nullptr;
}

unsigned short QWAPI ob_group_global_decl_search(obthis* s, OB_GROUP* group, const char* name, unsigned long kind,
                                                 long* group_id, unsigned short* word)
{
    const Found f = s && name ? in_group(s, group, name, kind) : Found{};
    if (group_id)
        *group_id = f.group_id;
    if (word)
        *word = f.word_a;
    return f.word_b;
}

unsigned short QWAPI ob_global_decl_search(obthis* s, const char* name, long* group_id)
{
    try {
        const Found f = s && name ? global_decl(s, name, OB_GLBSYM_VARIABLE) : Found{};
        if (group_id)
            *group_id = f.group_id;
        return f.word_b;
    } catch (...) {
        if (group_id)
            *group_id = -1;
        return 0xFFFF;
    }
}

unsigned short QWAPI ob_global_func_decl_search(obthis* s, const char* name, long* group_id, unsigned short* word)
{
    try {
        const Found f = s && name ? global_decl(s, name, OB_GLBSYM_FUNCTION) : Found{};
        if (group_id)
            *group_id = f.group_id;
        if (word)
            *word = f.word_a;
        return f.word_b;
    } catch (...) {
        if (group_id)
            *group_id = -1;
        if (word)
            *word = OB_NO_CLASS;
        return 0xFFFF;
    }
}

unsigned short QWAPI ob_liblist_global_search(obthis* s, const char* name, long* group_id)
{
    try {
        Found f = s && name ? global_class(s, name) : Found{};
        if (group_id)
            *group_id = f.hit() ? f.group_id : -1;
        return f.hit() ? f.word_b : static_cast<unsigned short>(OB_NO_CLASS);
    } catch (...) {
        if (group_id)
            *group_id = -1;
        return OB_NO_CLASS;
    }
}

long QWAPI ob_is_a_system_class(obthis* s, const char* name)
{
    try {
        if (!s || !name || !s->liblist)
            return 0;
        ObTraceScope scope(s, OB_TRACE_VALIDATION, "ob_is_a_system_class");
        shlist_node* saved = shlist_get_handle(s->liblist);
        long answer = 0;
        for (void* d = shlist_get_first(s->liblist); d; d = shlist_get_next(s->liblist)) {
            auto* lib = static_cast<LibraryListEntry*>(d);
            if (lib->kind == OB_LIB_RUNTIME) {
                answer = in_type_groups(s, lib, name).hit() ? 1 : 0;
                break;
            }
        }
        shlist_set_current(s->liblist, saved);
        return answer;
    } catch (...) {
        return 0;
    }
}

OB_GROUP* QWAPI ob_get_appl_info(obthis* s, unsigned short* class_id)
{
    try {
        if (class_id)
            *class_id = OB_NO_CLASS;
        if (!s || !s->default_appl_library || !s->default_appl_entry)
            return nullptr;
        std::string name = s->default_appl_entry;
        name = name.substr(0, name.find('.'));
        OB_GROUP* g = take_group(s, s->default_appl_library, s->default_appl_entry);
        if (g && class_id)
            *class_id = ob_type_reference(s, g, name.c_str());
        return g;
    } catch (...) {
        return nullptr;
    }
}

OB_GLBVAR_ROW* QWAPI ob_get_global_vars_of_class(obthis* s, unsigned short class_id, unsigned long* count)
{
    if (count)
        *count = 0;
    unsigned short ignored = 0;
    OB_GROUP* g = s ? ob_get_appl_info(s, &ignored) : nullptr;
    return g ? ob_glbvars_of_class(s, g, class_id, count) : nullptr;
}

OB_GROUP* QWAPI ob_get_glbsym_group(obthis* s, OB_GROUP* group, unsigned long symbol)
{
    try {
        if (!s || !group || !group->glbsym || symbol >= group->glbsym->count)
            return nullptr;
        OB_GLBSYM& g = group->glbsym->records[symbol];
        if (ob_glbsym_mark(g) == OB_GLBSYM_REFERENCE && !ob_glbsym_resolved(g) && !bind_symbol(s, group, g))
            return nullptr;
        // The binding may have loaded groups and so moved the table.
        return ob_types_group(s, group->glbsym->records[symbol].group_id);
    } catch (...) {
        return nullptr;
    }
}

long QWAPI ob_resolve_group_glbsym_refs(obthis* s, OB_GROUP* group)
{
    try {
        if (!s || !group || !group->glbsym)
            return 1;
        long all = 1;
        for (unsigned long i = 0; i < group->glbsym->count; ++i) {
            OB_GLBSYM& g = group->glbsym->records[i];
            if (ob_glbsym_mark(g) == OB_GLBSYM_REFERENCE && !bind_symbol(s, group, g))
                all = 0;
        }
        return all;
    } catch (...) {
        return 0;
    }
}

OT_DATA_NODE* QWAPI ob_global_indirect(obthis* s, OB_GROUP** group, unsigned short* index)
{
    try {
        if (!s || !group || !*group || !index)
            return nullptr;
        OB_GROUP* g = *group;
        OB_LOOKUP* l = g->shared_symbols ? g->shared_symbols->lookup : nullptr;
        const OB_LOOKUP_ENTRY* e = l && *index < l->used ? &l->entries[*index] : nullptr;
        OB_GROUP* declaring = e && g->glbsym && e->data < g->glbsym->count ? ob_get_glbsym_group(s, g, e->data) : nullptr;
        const OB_GLBSYM* sym = declaring ? &g->glbsym->records[e->data] : nullptr;
        OT_DATA_NODE* node = sym && ob_glbsym_kind(*sym) == OB_GLBSYM_VARIABLE
                                 ? session_shared_node(s, declaring->id, sym->word_b)
                                 : nullptr;
        if (!node) {
            OB_GTRACE(s, 0, kTraceNotResolved);
            return nullptr;
        }
        *group = declaring;
        *index = sym->word_b;
        return node;
    } catch (...) {
        return nullptr;
    }
}

OT_DATA_NODE* QWAPI ob_get_unupdated_global_var(obthis* s, OB_GROUP** group, unsigned short index)
{
    try {
        if (!s || s->mode != OB_MODE_SAVE_NATIVE || !group || !*group)
            return nullptr;
        return global_by_name(s, compiled_name(*group, index), group);
    } catch (...) {
        return nullptr;
    }
}

OT_DATA_NODE* QWAPI ob_get_unupdated_shared_var(obthis* s, OB_GROUP** group, unsigned short index)
{
    try {
        if (!s || s->mode != OB_MODE_SAVE_NATIVE || !group || !*group)
            return nullptr;
        const char* name = compiled_name(*group, index);
        OB_SYMBLOCK* block = session_block(s, *group);
        const unsigned short found = name && block && block->lookup ? ob_looksym_reference(s, block, name)
                                                                    : 0xFFFF;
        return found == 0xFFFF ? nullptr : variable_or_global(s, block, found, group);
    } catch (...) {
        return nullptr;
    }
}

OT_DATA_NODE* QWAPI ob_get_unupdated_routine_var(obthis* s, OB_GROUP** group, unsigned short index)
{
    try {
        if (!s || s->mode != OB_MODE_SAVE_NATIVE || !group)
            return nullptr;
        OB_SYMBLOCK* block = s->routine_inst ? &s->routine_inst->locals : session_block(s, *group);
        return variable_or_global(s, block, index, group);
    } catch (...) {
        return nullptr;
    }
}

OT_DATA_NODE* QWAPI ob_get_global_var_data(obthis* s, const char* name)
{
    try {
        long group_id = -1;
        const unsigned short index = s && name ? ob_global_decl_search(s, name, &group_id) : 0xFFFF;
        if (group_id < 0 || index == 0xFFFF)
            return nullptr;
        return session_shared_node(s, static_cast<unsigned short>(group_id), index);
    } catch (...) {
        return nullptr;
    }
}

QW_EXTERN_C_END
