// The finders of reflection (a class, a type by name, optionally along another library list), the
// component hosts' lookups and the ArrayBounds creator.
// Relies on the type-information sessions, the object manager's global searches and the
// interpreter's simple type names.
#include "sessions/reflection/definitions.h"

#include <windows.h>

#include <cstring>
#include <string>

#include "interpreter/interpreter.h"
#include "sessions/sessions.h"

namespace qw::reflection {
namespace {

struct Found {
    unsigned short id = kNoType;
    unsigned short group = kNoGroup;
};

// A global class along the runtime session's library list: first the list's global search, then
// library by library an application class of that name; the system type group last.
Found search_global(obthis* rt, const char* name)
{
    Found f;
    long group = -1;
    f.id = ob_liblist_global_search(rt, name, &group);
    if (group >= 0) {
        f.group = static_cast<unsigned short>(group);
        return f;
    }
    f.id = kNoType;
    if (rt->liblist) {
        shlist_node* saved = shlist_get_handle(rt->liblist);
        for (void* d = shlist_get_first(rt->liblist); d; d = shlist_get_next(rt->liblist)) {
            const auto* lib = static_cast<LibraryListEntry*>(d);
            unsigned short g = kNoGroup;
            const OB_CLASS_HNDL handle =
                lib->name ? ob_global_reference_in_lib(rt, name, lib->name, &g, kApplicationClass) : 0xC0000000ul;
            if (ob_class_hndl_class(handle) != kNoType && g != kNoGroup) {
                f.id = ob_class_hndl_class(handle);
                f.group = g;
                break;
            }
        }
        shlist_set_current(rt->liblist, saved);
    }
    if (f.id == kNoType && rt->system_group) {
        const unsigned short id = ob_type_reference(rt, rt->system_group, name);
        if (id != kNoType && id != 0xFFFF) {
            f.id = id;
            f.group = rt->system_group_id;
        }
    }
    return f;
}

Found search_class(obthis* rt, const char* name)
{
    const char* tick = std::strchr(name, '`');
    if (!tick)
        return search_global(rt, name);
    // global`class: the class of that name in the group of the global.
    Found f;
    const std::string global(name, tick);
    long group = -1;
    ob_liblist_global_search(rt, global.c_str(), &group);
    OB_GROUP* g = group >= 0 ? resolve_group(rt, static_cast<unsigned short>(group)) : nullptr;
    if (g) {
        f.id = ob_type_reference(rt, g, tick + 1);
        f.group = g->id;
    }
    return f;
}

bool usable_class(const Found& f) { return f.id != 0xFFFF && f.id != kNoType && (f.id & 0xC000) != 0; }

long answer(Definition* d, void** face)
{
    if (face)
        *face = d ? d->face() : nullptr;
    return d ? kOk : kNone;
}

}  // namespace

long find_class(obthis* s, const char* name, char** libraries, long count, Definition** out)
{
    *out = nullptr;
    OB_TYPEINFO_SESSION* record =
        s && name ? ob_get_typeinfo_session(s, libraries, count > 0 ? static_cast<unsigned long>(count) : 0) : nullptr;
    if (!record)
        return kNone;
    obthis* rt = record->runtime;
    const Found f = search_class(rt, name);
    OB_GROUP* g = usable_class(f) ? resolve_group(rt, f.group) : nullptr;
    if (!g || ob_is_type_enum(rt, g, f.id) == 1)
        return kNone;
    *out = new ClassDefinition(record, f.id, f.group, kClass, f.group, 0);
    return kOk;
}

long find_type(obthis* s, const char* name, char** libraries, long count, Definition** out)
{
    *out = nullptr;
    OB_TYPEINFO_SESSION* record =
        s && name ? ob_get_typeinfo_session(s, libraries, count > 0 ? static_cast<unsigned long>(count) : 0) : nullptr;
    if (!record)
        return kNone;
    obthis* rt = record->runtime;
    if (!std::strchr(name, '`')) {
        const long simple = ot_type_srch(name);
        if (simple >= 0) {
            *out = new TypeDefinition(record, static_cast<unsigned short>(simple), rt->system_group_id, kSimple,
                                      rt->system_group_id, 0);
            return kOk;
        }
    }
    const Found f = search_class(rt, name);
    if (!usable_class(f) || !resolve_group(rt, f.group))
        return kNone;
    *out = make_type_definition(record, f.id, f.group, f.group, 0);
    return kOk;
}

// A global function: the prototype of that name in the class that declares it (the declaration's
// index when no prototype carries the name).
long find_function(obthis* s, const char* name, char** libraries, long count, Definition** out)
{
    *out = nullptr;
    OB_TYPEINFO_SESSION* record =
        s && name ? ob_get_typeinfo_session(s, libraries, count > 0 ? static_cast<unsigned long>(count) : 0) : nullptr;
    if (!record)
        return kNone;
    obthis* rt = record->runtime;
    long group_id = -1;
    unsigned short class_id = kNoType;
    const unsigned short index = ob_global_func_decl_search(rt, name, &group_id, &class_id);
    if (group_id < 0 || class_id == 0xFFFF || class_id == kNoType)
        return kNone;
    OB_GROUP* g = resolve_group(rt, static_cast<unsigned short>(group_id));
    unsigned short id = class_id;
    OB_CLASS_ENTRY* e = g ? ob_get_class_entry(rt, &g, &id) : nullptr;
    if (!e || !e->record || !e->protos || !g->typedefs)
        return kNone;
    unsigned short routine = 0xFFFF;
    for (unsigned short p = 0; p < e->record->protos && routine == 0xFFFF; ++p) {
        const char* text = g->typedefs->conpool ? ob_conpool_text(g->typedefs->conpool, e->protos[p].name) : nullptr;
        if (text && lstrcmpiA(text, name) == 0)
            routine = p;
    }
    if (routine == 0xFFFF && index < e->record->protos)
        routine = index;
    if (routine == 0xFFFF)
        return kNone;
    *out = new ScriptDefinition(record, g->id, id, routine, e->protos[routine].vtable_id, g->id, kNoGroup, 0);
    return kOk;
}

}  // namespace qw::reflection

using namespace qw::reflection;

extern "C" {

long QWAPI ob_find_class_definition(obthis* s, const char* name, char** libraries, long count, void** face)
{
    Definition* d = nullptr;
    find_class(s, name, libraries, count, &d);
    return answer(d, face);
}

long QWAPI ob_find_type_definition(obthis* s, const char* name, char** libraries, long count, void** face)
{
    Definition* d = nullptr;
    find_type(s, name, libraries, count, &d);
    return answer(d, face);
}

long QWAPI ob_find_script_definition(obthis* s, const char* name, char** libraries, long count, void** face)
{
    Definition* d = nullptr;
    find_function(s, name, libraries, count, &d);
    return answer(d, face);
}

OB_RTINST* QWAPI ob_class_definition_from_name(obthis* s, const char* name, char** libraries, long count)
{
    Definition* d = nullptr;
    find_class(s, name, libraries, count, &d);
    return definition_script_object(d, s);
}

OB_RTINST* QWAPI ob_type_definition_from_name(obthis* s, const char* name, char** libraries, long count)
{
    Definition* d = nullptr;
    find_type(s, name, libraries, count, &d);
    return definition_script_object(d, s);
}

OB_RTINST* QWAPI ob_script_definition_from_name(obthis* s, const char* name, char** libraries, long count)
{
    Definition* d = nullptr;
    find_function(s, name, libraries, count, &d);
    return definition_script_object(d, s);
}

long QWAPI OBFindClassDefinition(obthis* s, void*, const char* name, void** definition)
{
    return ob_find_class_definition(s, name, nullptr, 0, definition);
}

long QWAPI OBFindTypeDefinition(obthis* s, void*, const char* name, void** definition)
{
    return ob_find_type_definition(s, name, nullptr, 0, definition);
}

long QWAPI OBFindScriptDefinition(obthis* s, void*, const char* name, void** definition)
{
    return ob_find_script_definition(s, name, nullptr, 0, definition);
}

long QWAPI ob_create_array_bounds_definition(obthis* s, long lower, long upper, void** bounds)
{
    if (bounds)
        *bounds = nullptr;
    OB_TYPEINFO_SESSION* record = s && bounds ? ob_get_typeinfo_session(s, nullptr, 0) : nullptr;
    if (!record)
        return kComponentFailure;
    auto* b = new ArrayBounds(record, lower, upper);
    b->add_ref();
    *bounds = b->face();
    return 0;
}

}  // extern "C"
