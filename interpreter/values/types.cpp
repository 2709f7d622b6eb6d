// The simple types: their tables (display name, attribute class, location; the sorted table of the
// names scripts may write), and the type operations that work on them: name search, attribute
// and location, the common type of a numeric operation, compatibility of declared and actual
// types, sameness of two types and the display name of a type.
// Relies on the foundation's case-insensitive table search and, for class handles, on the class
// tables reached through the interpreter's hooks.
#include "interpreter/interpreter.h"

#include <initializer_list>

namespace {

struct SimpleType {
    const char* display;     // ot_get_class_name
    unsigned char attribute; // ot_type_attr
    unsigned char apart;     // ot_type_loc: 1 when the data lives apart from the node
};

// Indexed by type code. The names beginning with the byte 0x01 cannot be written by a script.
constexpr SimpleType kSimpleTypes[OT_SIMPLE_TYPE_COUNT] = {
    {"\x01void", OT_ATTR_TYPELESS, 0},        {"integer", OT_ATTR_NUMERIC, 0},
    {"long", OT_ATTR_NUMERIC, 0},             {"real", OT_ATTR_NUMERIC, 0},
    {"double", OT_ATTR_NUMERIC, 1},           {"decimal", OT_ATTR_NUMERIC, 1},
    {"string", OT_ATTR_TEXT, 1},              {"boolean", OT_ATTR_IDENTITY, 0},
    {"any", OT_ATTR_TYPELESS, 0},             {"unsignedinteger", OT_ATTR_NUMERIC, 0},
    {"unsignedlong", OT_ATTR_NUMERIC, 0},     {"blob", OT_ATTR_IDENTITY, 1},
    {"date", OT_ATTR_TEXT, 1},                {"time", OT_ATTR_TEXT, 1},
    {"datetime", OT_ATTR_TEXT, 1},            {"\x01" "cursor", OT_ATTR_IDENTITY, 1},
    {"\x01" "dbproc", OT_ATTR_IDENTITY, 1},   {"\x01" "basictype", OT_ATTR_TYPELESS, 0},
    {"character", OT_ATTR_TEXT, 0},           {"objhandle", OT_ATTR_IDENTITY, 0},
    {"longlong", OT_ATTR_NUMERIC, 1},
};

// The names ot_type_srch accepts, sorted without regard to case (the binary search needs it).
constexpr SH_BINSRCH_ROW kTypeNames[] = {
    {"\x01" "basictype", OT_TYPE_BASICTYPE}, {"\x01" "cursor", OT_TYPE_CURSOR},
    {"\x01" "dbproc", OT_TYPE_DBPROC},       {"\x01void", OT_TYPE_VOID},
    {"any", OT_TYPE_ANY},                    {"blob", OT_TYPE_BLOB},
    {"boolean", OT_TYPE_BOOL},               {"char", OT_TYPE_CHAR},
    {"character", OT_TYPE_CHAR},             {"date", OT_TYPE_DATE},
    {"datetime", OT_TYPE_DATETIME},          {"dec", OT_TYPE_DEC},
    {"decimal", OT_TYPE_DEC},                {"double", OT_TYPE_DOUBLE},
    {"int", OT_TYPE_INT},                    {"integer", OT_TYPE_INT},
    {"long", OT_TYPE_LONG},                  {"longlong", OT_TYPE_LONGLONG},
    {"objhandle", OT_TYPE_OBJHANDLE},        {"real", OT_TYPE_REAL},
    {"string", OT_TYPE_STRING},              {"time", OT_TYPE_TIME},
    {"uint", OT_TYPE_UINT},                  {"ulong", OT_TYPE_ULONG},
    {"unsignedint", OT_TYPE_UINT},           {"unsignedinteger", OT_TYPE_UINT},
    {"unsignedlong", OT_TYPE_ULONG},         {"vartype", OT_TYPE_ANY},
};
constexpr long kTypeNameCount = sizeof kTypeNames / sizeof kTypeNames[0];
static_assert(kTypeNameCount == 28, "28 accepted type names");

constexpr char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr int compare_ci(const char* a, const char* b)
{
    for (; *a && lower(*a) == lower(*b); ++a, ++b) {
    }
    return static_cast<unsigned char>(lower(*a)) - static_cast<unsigned char>(lower(*b));
}
constexpr bool sorted_names()
{
    for (long i = 1; i < kTypeNameCount; ++i)
        if (compare_ci(kTypeNames[i - 1].name, kTypeNames[i].name) >= 0)
            return false;
    return true;
}
static_assert(sorted_names(), "the type-name table is sorted by name without regard to case");

bool is_simple(unsigned type) { return type < OT_SIMPLE_TYPE_COUNT; }

bool is_one_of(unsigned type, std::initializer_list<unsigned> types)
{
    for (unsigned t : types)
        if (t == type)
            return true;
    return false;
}

// The scalar half of ot_check_types: is the actual type acceptable where the declared one is?
bool scalar_accepts(obthis* s, OB_GROUP* dg, unsigned d, OB_GROUP* ag, unsigned a, long* relation)
{
    const long a_attr = ot_type_attr(static_cast<unsigned short>(a));
    switch (ot_type_attr(static_cast<unsigned short>(d))) {
    case OT_ATTR_TYPELESS:
        return true;
    case OT_ATTR_NUMERIC:
        return a_attr == OT_ATTR_NUMERIC || a_attr == OT_ATTR_TYPELESS;
    case OT_ATTR_IDENTITY:
        if (a_attr == OT_ATTR_TYPELESS)
            return true;
        if (ot_type_is_class(d) && ot_type_is_class(a)) {
            const long r =
                ob_find_type_ancestor(s, dg, static_cast<unsigned short>(d), ag, static_cast<unsigned short>(a));
            if (r == 1 || r == 2) {
                *relation = r;
                return true;
            }
            return false;
        }
        if (ot_type_is_class(d) || ot_type_is_class(a))
            return false;
        return d == a;
    default:
        return a == d || a_attr == OT_ATTR_TYPELESS || (d == OT_TYPE_CHAR && a == OT_TYPE_STRING) ||
               (d == OT_TYPE_STRING && a == OT_TYPE_CHAR);
    }
}

// A class handle resolved to its defining group and id, as ob_class_indirect answers it.
bool resolve_class(obthis* s, OB_GROUP*& group, unsigned short& id)
{
    return ob_class_indirect(s, &group, &id) == 1;
}

}  // namespace

extern "C" {

long QWAPI ot_type_srch(const char* name)
{
    return shBinSrchi(name, kTypeNames, kTypeNameCount);
}

long QWAPI ot_type_attr(unsigned short type)
{
    if (is_simple(type))
        return kSimpleTypes[type].attribute;
    if (type == OT_NO_CLASS || !ot_type_is_class(type))
        return OT_ATTR_TYPELESS;
    return OT_ATTR_IDENTITY;
}

long QWAPI ot_type_loc(obthis*, OT_DATA_NODE* node)
{
    if (!node)
        return 0;
    if (ot_node_is_array(node))
        return 1;
    if (is_simple(node->type))
        return kSimpleTypes[node->type].apart;
    if (node->type == OT_NO_CLASS || !ot_type_is_class(node->type))
        return 0;
    return (node->flags & OT_FLAG_ENUM) ? 0 : 1;
}

unsigned short QWAPI ot_math_type_convert(unsigned short a, unsigned short b)
{
    if (ot_type_attr(a) == OT_ATTR_TYPELESS)
        return b;
    if (ot_type_attr(b) == OT_ATTR_TYPELESS)
        return a;
    // The result when b is one of the listed types, else b.
    auto when = [b](std::initializer_list<unsigned> types, unsigned result) {
        return static_cast<unsigned short>(is_one_of(b, types) ? result : b);
    };
    switch (a) {
    case OT_TYPE_DOUBLE:
        return OT_TYPE_DOUBLE;
    case OT_TYPE_REAL:
        return when({OT_TYPE_INT, OT_TYPE_LONG, OT_TYPE_DEC, OT_TYPE_UINT, OT_TYPE_ULONG, OT_TYPE_LONGLONG}, OT_TYPE_REAL);
    case OT_TYPE_DEC:
        return when({OT_TYPE_INT, OT_TYPE_LONG, OT_TYPE_UINT, OT_TYPE_ULONG, OT_TYPE_LONGLONG}, OT_TYPE_DEC);
    case OT_TYPE_INT:
    case OT_TYPE_LONG:
        if (b == OT_TYPE_INT)
            return OT_TYPE_LONG;
        return when({OT_TYPE_UINT}, OT_TYPE_ULONG);
    case OT_TYPE_UINT:
    case OT_TYPE_ULONG:
        return when({OT_TYPE_INT, OT_TYPE_LONG, OT_TYPE_UINT}, OT_TYPE_ULONG);
    case OT_TYPE_LONGLONG:
        return when({OT_TYPE_INT, OT_TYPE_LONG, OT_TYPE_UINT, OT_TYPE_ULONG}, OT_TYPE_LONGLONG);
    default:
        return b;
    }
}

long QWAPI ot_check_types(obthis* s, OB_GROUP* declared_group, unsigned short declared_type, long declared_array,
                          OB_GROUP* actual_group, unsigned short actual_type, long actual_array,
                          long* class_relation)
{
    long relation_store = 0;
    long* relation = class_relation ? class_relation : &relation_store;
    *relation = 0;
    if (declared_type == OT_NO_CLASS || actual_type == OT_NO_CLASS)
        return OT_TYPES_NO_CLASS;
    const unsigned d = declared_type, a = actual_type;
    const bool da = declared_array != 0, aa = actual_array != 0;
    if (da && aa) {
        if ((d == OT_TYPE_STRING && a == OT_TYPE_CHAR) || (d == OT_TYPE_CHAR && a == OT_TYPE_STRING))
            return OT_TYPES_MATCH;
        return scalar_accepts(s, declared_group, d, actual_group, a, relation) ? OT_TYPES_MATCH
                                                                              : OT_TYPES_ARRAYS_DIFFER;
    }
    if (da != aa) {
        const unsigned array_type = da ? d : a, scalar_type = da ? a : d;
        if ((array_type == OT_TYPE_CHAR && scalar_type == OT_TYPE_STRING) || scalar_type == OT_TYPE_ANY)
            return OT_TYPES_MATCH;
        return OT_TYPES_ARRAY_SCALAR;
    }
    return scalar_accepts(s, declared_group, d, actual_group, a, relation) ? OT_TYPES_MATCH
                                                                          : OT_TYPES_SCALARS_DIFFER;
}

long QWAPI ot_is_same_type(obthis* s, OB_GROUP* group_a, unsigned short type_a, OB_GROUP* group_b,
                           unsigned short type_b)
{
    if (!ot_type_is_class(type_a) || !ot_type_is_class(type_b))
        return !ot_type_is_class(type_a) && !ot_type_is_class(type_b) && type_a == type_b;
    OB_GROUP* ga = group_a;
    OB_GROUP* gb = group_b;
    unsigned short ia = type_a, ib = type_b;
    if (!resolve_class(s, ga, ia) || !resolve_class(s, gb, ib))
        return 0;
    return ia == ib && rt_group_id(ga) == rt_group_id(gb);
}

const char* QWAPI ot_get_class_name(obthis* s, OB_GROUP* group, unsigned short type)
{
    if (is_simple(type))
        return kSimpleTypes[type].display;
    if (!ot_type_is_class(type) || type == OT_NO_CLASS)
        return "";
    OB_GROUP* owner = group;
    if ((type & OT_CLASS_SPACE_MASK) == OT_CLASS_SYSTEM && s && s->system_group)
        owner = s->system_group;
    const char* name = ob_type_slot_name(s, owner, type);
    return name ? name : "";
}

}  // extern "C"
