// The information queries of classes and names: enumerations, global names along the library list,
// the global functions and the application's external declarations, the bounds texts of arrays
// and array definitions, and the classes and enumerations of a group. Relies on the types layer
// (class entries, prototypes, the class list, global searches, the bounds formatter), the group
// accessor and the trace channel.
#include "diagnostics/ide/results.h"

#include "interpreter/interpreter.h"
#include "objects/libfiles.h"

namespace {

// The class id sits in the upper 16 bits of a handle and the group id in the lower 16. The cast
// makes the shift work on unsigned long. The lower half here is zero, so a caller recognises a
// miss by the class half, not by the group half.
constexpr unsigned long kNotFound = (unsigned long)OB_NO_CLASS << 16;
constexpr unsigned short kGlobalFunctionKind = 16481;  // the object kind of global functions

// Only the bits under OB_CLASS_SPACE_MASK decide, so an id passes here without its class having to
// exist. Callers use this as a cheap filter before they ask the types layer about the class.
bool is_class_id(unsigned short id)
{
    const unsigned space = id & OB_CLASS_SPACE_MASK;
    return space == OB_CLASS_SYSTEM || space == OB_CLASS_GROUP;
}

// The "no group" id becomes a null group without a lookup, and the callers hand that null on to
// the types layer as it is.
OB_GROUP* group_of(obthis* s, unsigned short group_id)
{
    return group_id == OB_NO_GROUP ? nullptr : ob_get_group(s, group_id);
}

// The name line a traced name query writes at level 26.
void trace_name(obthis* s, const char* name, const char* library = nullptr)
{
    // The level is asked before the text is built, so an untraced query costs no formatting.
    if (!s->trace || !sh_dbg_query(s->trace, OB_TRACE_QUERIES))
        return;
    // A null library picks the short form. ob_global_reference_in_lib passes an empty string for a
    // null library, so its line keeps the Lib part.
    if (library)
        _sh_dbg_out(OB_TRACE_QUERIES, "Name: %s, Lib: %s\n", name ? name : "", library);
    else
        _sh_dbg_out(OB_TRACE_QUERIES, "Name: %s\n", name ? name : "");
}

OB_CLASS_HNDL global_reference(obthis* s, const char* name, unsigned short* group_id)
{
    // A long holding -1 stays distinct from the 16-bit group ids, 65535 included, which an
    // unsigned short could not manage.
    long found_group = -1;
    const unsigned short class_id = ob_liblist_global_search(s, name, &found_group);
    // This is written on a miss too: -1 narrows to 65535. The test for a miss therefore has to
    // look at found_group and not at the narrowed value.
    if (group_id)
        *group_id = static_cast<unsigned short>(found_group);
    if (found_group == -1)
        return kNotFound;
    return ob_make_class_hndl(static_cast<unsigned short>(found_group), class_id);
}

// The vtable id of the prototype behind entry `module` of the class's routine-name lookup.
unsigned short vtable_of_module(obthis* s, OB_GROUP* group, unsigned short class_id, unsigned short module)
{
    OB_CLASS_ENTRY* e = ob_get_class_entry(s, &group, &class_id);
    if (!e || !e->record || !e->protos)
        return OB_NO_INDEX;
    for (unsigned i = 0; i < e->record->protos; ++i)
        if (e->protos[i].module_id == module)
            return e->protos[i].vtable_id;
    return OB_NO_INDEX;
}

}  // namespace

extern "C" {

long QWAPI ob_is_an_enum(obthis* s, unsigned short group_id, const OT_DATA_NODE* node)
{
    try {
        return s && node ? ob_is_type_enum(s, group_of(s, group_id), node->type) : 0;
    } catch (...) {
        return 0;
    }
}

OB_ENUM_INFO* QWAPI ob_get_enum_info(obthis* s, OB_CLASS_HNDL handle, unsigned long* count)
{
    try {
        // Cleared before the checks, so an early return or an exception leaves the caller with a
        // count of 0 beside the null result.
        if (count)
            *count = 0;
        const unsigned short class_id = ob_class_hndl_class(handle);
        if (!s || !is_class_id(class_id))
            return nullptr;
        OB_GROUP* group = group_of(s, ob_class_hndl_group(handle));
        if (!ob_is_type_enum(s, group, class_id))
            return nullptr;
        unsigned long n = 0;
        OB_ENUM_INFO* items = ob_get_type_enum_info(s, group, class_id, &n);
        // Keeps the pair consistent: a null list is reported with 0 items whatever the types layer
        // left in n.
        if (!items)
            n = 0;
        if (count)
            *count = n;
        return items;
    } catch (...) {
        return nullptr;
    }
}

OB_CLASS_HNDL QWAPI ob_global_reference(obthis* s, const char* name, unsigned short* group_id)
{
    try {
        if (!s)
            return kNotFound;
        ObTraceScope scope(s, OB_TRACE_QUERIES, "ob_global_reference");
        trace_name(s, name);
        return global_reference(s, name, group_id);
    } catch (...) {
        return kNotFound;
    }
}

// Runs the plain global search first, then accepts the result only if the ancestor query against
// system_class, looked up in the session's system group, answers 1. The group reported through
// group_id comes from the search and stays set when the class is then refused.
OB_CLASS_HNDL QWAPI ob_global_reference_of_class(obthis* s, const char* name, unsigned short* group_id,
                                                 unsigned short system_class)
{
    try {
        if (!s)
            return kNotFound;
        ObTraceScope scope(s, OB_TRACE_QUERIES, "ob_global_reference_of_class");
        trace_name(s, name);
        OB_CLASS_HNDL handle = global_reference(s, name, group_id);
        const unsigned short class_id = ob_class_hndl_class(handle);
        if (class_id == OB_NO_CLASS)
            return handle;
        long status = 0;
        OB_GROUP* group = group_of(s, ob_class_hndl_group(handle));
        // The id filter comes first, so the ancestor query is not made for ids outside the system
        // and group spaces. On refusal only the class half is replaced: a handle with group 5 in
        // its lower half still has 5 there, under OB_NO_CLASS.
        if (!is_class_id(class_id) || ob_is_an_ancestor(s, group, class_id, s->system_group, system_class, &status) != 1)
            handle = (handle & 0xFFFF) | kNotFound;
        return handle;
    } catch (...) {
        return kNotFound;
    }
}

unsigned short QWAPI ob_get_global_func_index(obthis* s, const char* name, OB_CLASS_HNDL* handle)
{
    try {
        if (!s)
            return OB_NO_INDEX;
        long group_id = -1;
        unsigned short class_id = OB_NO_CLASS;
        const unsigned short module = ob_global_func_decl_search(s, name, &group_id, &class_id);
        // A miss is recognised by the group staying -1. The lower half of the caller's handle is
        // read and kept, so *handle must hold a value before the call.
        if (group_id == -1) {
            if (handle)
                *handle = (*handle & 0xFFFF) | kNotFound;
            return OB_NO_INDEX;
        }
        // Set before the prototype is looked for, so the handle can name a class while the result
        // is OB_NO_INDEX. The return value is what tells whether the function has a usable index.
        if (handle)
            *handle = ob_make_class_hndl(static_cast<unsigned short>(group_id), class_id);
        return vtable_of_module(s, group_of(s, static_cast<unsigned short>(group_id)), class_id, module);
    } catch (...) {
        return OB_NO_INDEX;
    }
}

const char** QWAPI ob_get_dll_func_names(obthis* s, unsigned long* count)
{
    try {
        if (count)
            *count = 0;
        if (!s)
            return nullptr;
        unsigned short class_id = OB_NO_CLASS;
        OB_GROUP* group = ob_get_appl_info(s, &class_id);
        OB_CLASS_ENTRY* e = group ? ob_get_class_entry(s, &group, &class_id) : nullptr;
        // The names are offsets into the constant pool of the group's typedefs, so a group without
        // typedefs cannot give a list.
        if (!e || !e->record || !e->protos || !group->typedefs)
            return nullptr;
        qw::ide::ResultList<const char*> names(s);
        for (unsigned i = 0; i < e->record->protos; ++i) {
            const unsigned kind = e->protos[i].flags & OB_PROTO_KIND_MASK;
            // The masked kind is compared as a whole and not bit by bit, because the values
            // overlap: 0x0A00 contains the bit of 0x0800.
            if (kind != 0x0400 && kind != 0x0800 && kind != 0x0A00)
                continue;
            const char** slot = names.add();
            // Giving up here leaves the count at 0, since only release fills it in; a partial list
            // is not returned.
            if (!slot)
                return nullptr;
            *slot = ob_conpool_text(group->typedefs->conpool, e->protos[i].name);
        }
        return names.release(count);
    } catch (...) {
        return nullptr;
    }
}

char* QWAPI ob_get_array_bounds_string(obthis* s, long, const OT_DATA_NODE* node)
{
    try {
        if (!s || !node || !ot_node_is_array(node) || !node->data)
            return nullptr;
        const auto* array = static_cast<const OB_NARRAY*>(ot_node_ptr(node));
        const bool dynamic = array->kind == OB_NARRAY_DYNAMIC;
        // A dynamic array is formatted as one dimension with the flag 1, whatever its dimensions
        // field says. A fixed array with two dimensions passes 2 and 0.
        return ob_format_array_bounds(s, dynamic ? 1 : array->dimensions, array->bounds, dynamic ? 1 : 0);
    } catch (...) {
        return nullptr;
    }
}

char* QWAPI ob_get_array_bounds_string_from_field_info(obthis* s, const OB_VARIABLE_INFO* info)
{
    try {
        if (!s || !info || !(info->valueFlags & OT_FLAG_ARRAY) || !info->data)
            return nullptr;
        return qw::types::arraydef_bounds_text(s, reinterpret_cast<const unsigned char*>(info->data), ~0ul);
    } catch (...) {
        return nullptr;
    }
}

OB_CLASS_NAME_ENTRY* QWAPI ob_get_classes_within_group(obthis* s, unsigned short group_id, unsigned short class_id,
                                                       unsigned long* count)
{
    try {
        if (count)
            *count = 0;
        if (!s)
            return nullptr;
        ObTraceScope scope(s, OB_TRACE_QUERIES, "ob_get_classes_within_group");
        return ob_filter_group_classes(s, group_id, class_id, count);
    } catch (...) {
        return nullptr;
    }
}

OB_CLASS_NAME_ENTRY* QWAPI ob_get_enums_within_group(obthis* s, unsigned short group_id, unsigned long* count)
{
    try {
        return ob_get_group_enum_list(s, group_id, count);
    } catch (...) {
        if (count)
            *count = 0;
        return nullptr;
    }
}

OB_CLASS_HNDL* QWAPI ob_get_orphaned_classes(obthis* s, unsigned long group, unsigned long* count)
{
    try {
        if (count)
            *count = 0;
        if (!s)
            return nullptr;
        ObTraceScope scope(s, OB_TRACE_QUERIES, "ob_get_orphaned_classes");
        // The group's own class is validated with the whole group; each orphaned class of the
        // group is named by its handle.
        const unsigned short group_id = static_cast<unsigned short>(group & 0xFFFF);
        const char* own = ob_get_group_name(s, group_id);
        const OB_CLASS_HNDL main = own ? ob_class_reference(s, group_id, own) : OB_NO_CLASS << 16;
        if (ob_class_hndl_class(main) == OB_NO_CLASS)
            return nullptr;
        OB_CLASS_PROBLEM* problems = nullptr;
        // The records come back in problems, which this function must free once the loop no longer
        // reads their class names.
        const unsigned long found = ob_validate_class(s, main, &problems);
        qw::ide::ResultList<OB_CLASS_HNDL> out(s);
        for (unsigned long i = 0; problems && i < found; ++i) {
            if (problems[i].kind != OB_PROBLEM_ORPHANED || !problems[i].class_name)
                continue;
            const OB_CLASS_HNDL h = ob_class_reference(s, group_id, problems[i].class_name);
            // A reported name that does not resolve to a class of the group is left out, so the
            // list can be shorter than the number of orphan records.
            if (ob_class_hndl_class(h) == OB_NO_CLASS)
                continue;
            OB_CLASS_HNDL* slot = out.add();
            // Leaves the loop instead of returning, so that the problem records are still freed
            // below; the handles gathered so far are then released to the caller.
            if (!slot)
                break;
            *slot = h;
        }
        if (problems)
            ob_free_memory(s, problems);
        return out.release(count);
    } catch (...) {
        return nullptr;
    }
}

}  // extern "C"

namespace {

// The group of the entry `name` + the extension of `kind` in one library, loaded through the
// loader (the class of a library entry: the entry's main class, named as the entry).
struct LibraryClass {
    // Null means the entry was not found or not loaded; class_id then keeps OB_NO_CLASS.
    OB_GROUP* group = nullptr;
    unsigned short class_id = OB_NO_CLASS;
};

LibraryClass class_in_library(obthis* s, const char* name, const char* library, unsigned short kind)
{
    LibraryClass c;
    if (!name || !library)
        return c;
    char* entry = ob_get_qualified_name(s, name, kind);
    if (!entry)
        return c;
    c.group = ob_loader_find_group(s, library, entry, OB_LOCK_NONE, 0);
    // The qualified name is needed only for the loader call, so it is freed whether or not a group
    // was found. The class lookup that follows uses the plain name.
    ob_free_memory(s, entry);
    if (c.group)
        c.class_id = ob_type_reference(s, c.group, name);
    return c;
}

}  // namespace

extern "C" {

OB_CLASS_HNDL QWAPI ob_global_reference_in_lib(obthis* s, const char* name, const char* library,
                                               unsigned short* group_id, unsigned short object_kind)
{
    try {
        if (!s)
            return kNotFound;
        ObTraceScope scope(s, OB_TRACE_QUERIES, "ob_global_reference_in_lib");
        trace_name(s, name, library ? library : "");
        const LibraryClass c = class_in_library(s, name, library, object_kind);
        // Without a group both halves carry their "none" ids, so a miss here yields OB_NO_GROUP in
        // the lower half, unlike kNotFound with its zero. With a group, the handle carries the
        // group id even if the class was not resolved.
        const OB_CLASS_HNDL handle =
            ob_make_class_hndl(c.group ? c.group->id : OB_NO_GROUP, c.group ? c.class_id : OB_NO_CLASS);
        if (group_id)
            *group_id = ob_class_hndl_group(handle);
        return handle;
    } catch (...) {
        return kNotFound;
    }
}

unsigned short QWAPI ob_get_func_index_in_lib(obthis* s, const char* name, const char* library,
                                              OB_CLASS_HNDL* handle)
{
    try {
        // A null session gives an empty result, which runs through the same miss branch as an
        // unknown library or name.
        const LibraryClass c = s ? class_in_library(s, name, library, kGlobalFunctionKind) : LibraryClass{};
        OB_GROUP* group = c.group;
        unsigned short class_id = c.class_id;
        OB_CLASS_ENTRY* e = group && class_id != OB_NO_CLASS ? ob_get_class_entry(s, &group, &class_id) : nullptr;
        const unsigned short module = e ? ob_looksym_reference(s, &e->modules, name) : OB_NO_INDEX;
        // The routine name gives a module number first, and the prototype with that number gives
        // the vtable id. Failure at either step ends as OB_NO_INDEX, so one test below covers them
        // both.
        const unsigned short vtable_id =
            module == OB_NO_INDEX ? OB_NO_INDEX : vtable_of_module(s, group, class_id, module);
        if (vtable_id == OB_NO_INDEX) {
            if (handle)
                *handle = (*handle & 0xFFFF) | kNotFound;
            return OB_NO_INDEX;
        }
        // Built only after the vtable id is known, so here, unlike in ob_get_global_func_index, a
        // valid class half always comes with a valid index.
        if (handle)
            *handle = ob_make_class_hndl(group->id, class_id);
        return vtable_id;
    } catch (...) {
        return OB_NO_INDEX;
    }
}

}  // extern "C"
