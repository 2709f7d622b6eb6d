// Type names to records, for callers that declare or look up routines by the names of their
// types (the development environment, OLE's control events, the member cache): the type word of
// a name, the argument records of a prototype and its throws list.
// Relies on the group's types, the global class search and the interpreter's simple type names
// (a value row filled in the wiring file).
#include "objects/types/types.h"

#include <ctype.h>
#include <string.h>

#include <string>

namespace {

constexpr unsigned short kArgArray = 0x0001;
constexpr unsigned short kArgModeShift = 1;
constexpr unsigned short kArgModeMask = 0x0006;
constexpr unsigned long kNoName = 0xFFFF;

// A simple type's code, or -1 (without the interpreter's names every name is a class name).
long simple_type(const char* name)
{
    const auto& rows = ob_types_value_rows();
    return rows.simple_type && name ? rows.simple_type(name) : -1;
}

// The type word of a declared type name: a simple type, else a class the group knows (or comes
// to refer to); 0 for an empty name (void), 0xC000 for none.
unsigned short declared_type(obthis* s, OB_GROUP* group, const char* name)
{
    if (!name || !*name)
        return 0;
    const long simple = simple_type(name);
    if (simple >= 0)
        return static_cast<unsigned short>(simple);
    unsigned long status = 0;
    return static_cast<unsigned short>(ob_get_local_class(s, group, name, 0, &status) >> 16);
}

}  // namespace

QW_EXTERN_C_BEGIN

unsigned short QWAPI ob_resolve_type_name(obthis* s, OB_GROUP* group, const char* name)
{
    try {
        if (!s || !name)
            return OB_NO_CLASS;
        const long simple = simple_type(name);
        if (simple >= 0)
            return static_cast<unsigned short>(simple);
        if (group) {
            const unsigned short own = ob_type_reference(s, group, name);
            if (own != OB_NO_CLASS)
                return own;
        }
        long group_id = -1;
        return ob_liblist_global_search(s, name, &group_id);
    } catch (...) {
        return OB_NO_CLASS;
    }
}

long QWAPI ob_create_proto_args(obthis* s, unsigned short group_id, const char* return_type, unsigned long count,
                                const unsigned short* pass_modes, const char* const* type_names,
                                const char* const* arg_names, const unsigned short* array_flags,
                                unsigned short* out_return, OB_PROTO_ARG** out_args)
{
    OB_GROUP* group = nullptr;
    OB_PROTO_ARG* args = nullptr;
    try {
        if (out_args)
            *out_args = nullptr;
        group = s ? ob_types_group(s, group_id) : nullptr;
        OB_TYPEDEF* t = group ? group->typedefs : nullptr;
        if (!t || (count && (!type_names || !pass_modes)) || count > OB_PROTO_ARG_COUNT_MASK)
            return 0;
        ObTraceScope scope(s, OB_TRACE_DECLARATIONS, "ob_create_proto_args");
        const unsigned short ret = declared_type(s, group, return_type);
        if (ret == OB_NO_CLASS)
            return 0;
        if (count) {
            args = static_cast<OB_PROTO_ARG*>(qwstg_alc(s->storage, count * sizeof(OB_PROTO_ARG), group->pool));
            if (!args)
                return 0;
        }
        for (unsigned long i = 0; i < count; ++i) {
            OB_PROTO_ARG& a = args[i];
            a.type = declared_type(s, group, type_names[i]);
            if (a.type == OB_NO_CLASS || !type_names[i] || !*type_names[i])
                throw 0;
            a.flags = static_cast<unsigned short>(((pass_modes[i] << kArgModeShift) & kArgModeMask) |
                                                  (array_flags && array_flags[i] ? kArgArray : 0));
            a.array = 0;
            a.name = kNoName;
            if (arg_names && arg_names[i]) {
                std::string lower = arg_names[i];
                for (char& c : lower)
                    c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
                a.name = ob_add_const_data(s, t->conpool, lower.c_str(), OB_MAP_STRING, 1,
                                           static_cast<unsigned long>(lower.size() + 1));
                if (a.name == OB_CONPOOL_REFUSED)
                    throw 0;
            }
        }
        if (out_return)
            *out_return = ret;
        if (out_args)
            *out_args = args;
        else if (args)
            qwstg_fee(s->storage, args);
        return 1;
    } catch (...) {
        if (args)
            qwstg_fee(s->storage, args);
        return 0;
    }
}

long QWAPI ob_create_proto_throws_list(obthis* s, unsigned short group_id, unsigned long count,
                                       const char* const* class_names, unsigned short** out_list)
{
    unsigned short* list = nullptr;
    try {
        if (out_list)
            *out_list = nullptr;
        OB_GROUP* group = s ? ob_types_group(s, group_id) : nullptr;
        if (!group || !out_list || (count && !class_names))
            return 0;
        ObTraceScope scope(s, OB_TRACE_DECLARATIONS, "ob_create_proto_throws_list");
        if (count) {
            list = static_cast<unsigned short*>(qwstg_alc(s->storage, count * sizeof(unsigned short), nullptr));
            if (!list)
                return 0;
            memset(list, 0, count * sizeof(unsigned short));
        }
        for (unsigned long i = 0; i < count; ++i) {
            unsigned long status = 0;
            const unsigned short id = class_names[i] && *class_names[i]
                                          ? static_cast<unsigned short>(
                                                ob_get_local_class(s, group, class_names[i], 0, &status) >> 16)
                                          : OB_NO_CLASS;
            if (id == OB_NO_CLASS)
                throw 0;
            list[i] = id;
        }
        *out_list = list;
        return 1;
    } catch (...) {
        if (list)
            qwstg_fee(s->storage, list);
        return 0;
    }
}

QW_EXTERN_C_END
