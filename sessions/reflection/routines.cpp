// The routines of the reflection classes, bound by name from the system type group's routine
// tables: each finds the native definition behind the object it runs for (field 0) and answers
// the operation's value, or null when there is no definition or nothing to answer.
// Relies on the interpreter's argument readers and return slot, and the definition objects.
#include "sessions/reflection/definitions.h"

#include <cstring>
#include <string>

#include "interpreter/interpreter.h"
#include "sessions/sessions.h"

namespace qw::reflection {
namespace {

constexpr unsigned short kClassDefinitionClass = 16568;
constexpr unsigned short kEnumerationItemClass = 16608;
constexpr unsigned short kCategoryEnum = 16605;

OB_RTINST* current_instance(obthis* s)
{
    OB_RTINST* instance = nullptr;
    int flag = 0;
    ot_get_curr_obinst_expr(s, &instance, &flag);
    return instance;
}

template <typename T>
T* native(obthis* s)
{
    return dynamic_cast<T*>(ob_get_native_ptr_field(s, current_instance(s)));
}

long set_node(obthis* s, unsigned long data, unsigned short flags, unsigned short type, bool null)
{
    OT_DATA_NODE node = {null ? 0ul : data, static_cast<unsigned short>(flags | (null ? OT_FLAG_NULL : 0)), type};
    ot_set_return_val(s, &node);
    return 1;
}

long return_string(obthis* s, const std::string* text)
{
    if (!text)
        return set_node(s, 0, OT_FLAGS_APART, OT_TYPE_STRING, true);
    char* copy = static_cast<char*>(qwstg_alc(s->storage, text->size() + 1, s->lvalue_pool));
    if (!copy)
        return set_node(s, 0, OT_FLAGS_APART, OT_TYPE_STRING, true);
    std::memcpy(copy, text->c_str(), text->size() + 1);
    return set_node(s, reinterpret_cast<unsigned long>(copy), OT_FLAGS_APART, OT_TYPE_STRING, false);
}
long return_bool(obthis* s, long value, bool null) { return set_node(s, value ? 1 : 0, OT_FLAGS_INLINE16, OT_TYPE_BOOL, null); }
long return_long(obthis* s, long value, bool null)
{
    return set_node(s, static_cast<unsigned long>(value), OT_FLAGS_INLINE32, OT_TYPE_LONG, null);
}
long return_ulong(obthis* s, unsigned long value, bool null) { return set_node(s, value, OT_FLAGS_INLINE32, OT_TYPE_ULONG, null); }
long return_enum(obthis* s, unsigned short type, long value, bool null)
{
    return set_node(s, static_cast<unsigned short>(value), OT_FLAGS_ENUM_CONST, type, null);
}
long return_object(obthis* s, unsigned short type, OB_RTINST* instance)
{
    return set_node(s, reinterpret_cast<unsigned long>(instance), OT_FLAGS_APART, type, instance == nullptr);
}
// A definition's script object made in the asking session (the definition is not referenced by
// it: its owner keeps it).
long return_definition(obthis* s, unsigned short type, Definition* d)
{
    return return_object(s, type, d ? d->script_object(s) : nullptr);
}

// The result of a text operation: null without a definition or with nothing to answer.
template <typename T>
long text_of(obthis* s, long (T::*operation)(std::string*))
{
    T* d = native<T>(s);
    std::string text;
    const long r = d ? (d->*operation)(&text) : kNone;
    return return_string(s, r == kNone ? nullptr : &text);
}

template <typename T>
long flag_of(obthis* s, long (T::*operation)(long*))
{
    T* d = native<T>(s);
    long value = 0;
    const long r = d ? (d->*operation)(&value) : kNone;
    return return_bool(s, value, r == kNone);
}

// The dimension argument of the bound routines: true with no argument or a dimension 1; null
// (a null dimension) reported apart.
bool first_dimension(obthis* s, unsigned long argc, bool* null)
{
    *null = false;
    if (argc == 0)
        return true;
    OT_DATA_NODE* arg = ot_get_next_evaled_arg(s);
    if (!arg || ot_node_is_null(arg)) {
        *null = true;
        return false;
    }
    return static_cast<long>(arg->data) == 1;
}

// The index of an item routine: (subscript count, subscripts); the first subscript minus 1, index
// 0 for a count other than 1; false for other calls.
bool item_index(obthis* s, unsigned long argc, long* index)
{
    if (argc != 2)
        return false;
    OT_DATA_NODE* count = ot_get_next_evaled_arg(s);
    OT_DATA_NODE* subscripts = ot_get_next_evaled_arg(s);
    if (!count || ot_node_is_null(count) || !subscripts)
        return false;
    if (count->data != 1) {
        *index = 0;
        return true;
    }
    const long* values = static_cast<const long*>(ot_get_valptr(s, subscripts));
    if (!values)
        return false;
    *index = values[0] - 1;
    return true;
}

}  // namespace
}  // namespace qw::reflection

using namespace qw::reflection;

extern "C" {

long QWAPI QuillObject_getClassDefinition(obthis* s, unsigned long)
{
    OB_RTINST* object = current_instance(s);
    OB_RTINST* found = nullptr;
    if (object) {
        const OB_CLASS_HNDL handle = ob_get_obinst_class_hndl(s, object);
        const unsigned short id = ob_class_hndl_class(handle), group = ob_class_hndl_group(handle);
        const char* name = id == kNoType ? nullptr : ob_class_name(s, handle);
        if (name) {
            std::string wanted = name;
            const char* group_name = ob_get_group_name(s, group);
            if (group != s->system_group_id && group_name && std::strcmp(group_name, name) != 0)
                wanted = std::string(group_name) + "`" + name;
            found = ob_class_definition_from_name(s, wanted.c_str(), nullptr, 0);
        }
    }
    return return_object(s, kClassDefinitionClass, found);
}

long QWAPI ClassDefinitionObject_destroyObject(obthis* s, unsigned long)
{
    OB_RTINST* object = current_instance(s);
    OB_NATIVE_OBJECT* n = ob_get_native_ptr_field(s, object);
    ob_set_native_ptr_field(s, object, nullptr);
    if (auto* d = dynamic_cast<Definition*>(n))
        d->release();
    ot_no_return_val(s);
    return 1;
}

long QWAPI TypeDefinition_GetName(obthis* s, unsigned long) { return text_of(s, &TypeDefinition::name); }
long QWAPI TypeDefinition_GetLibraryName(obthis* s, unsigned long) { return text_of(s, &TypeDefinition::library_name); }
long QWAPI TypeDefinition_GetDataTypeOf(obthis* s, unsigned long) { return text_of(s, &TypeDefinition::data_type_of); }

long QWAPI TypeDefinition_GetCategory(obthis* s, unsigned long)
{
    TypeDefinition* d = native<TypeDefinition>(s);
    return return_enum(s, kCategoryEnum, d ? d->category : 0, !d);
}

long QWAPI TypeDefinition_GetIsVariableLength(obthis* s, unsigned long)
{
    TypeDefinition* d = native<TypeDefinition>(s);
    return return_bool(s, d ? d->variable_length : 0, !d);
}

long QWAPI TypeDefinition_GetIsSystemType(obthis* s, unsigned long) { return flag_of(s, &TypeDefinition::is_system_type); }
long QWAPI TypeDefinition_GetIsVisualType(obthis* s, unsigned long) { return flag_of(s, &TypeDefinition::is_visual_type); }
long QWAPI TypeDefinition_GetIsStructure(obthis* s, unsigned long) { return flag_of(s, &TypeDefinition::is_structure); }

long QWAPI TypeDefinition_GetClassType(obthis* s, unsigned long)
{
    TypeDefinition* d = native<TypeDefinition>(s);
    if (!d)
        return return_object(s, kClassDefinitionClass, nullptr);
    // A new, unshared definition of the data type; no data type gives a simple type of no type.
    TypeDefinition* made = d->data_type == 0 || d->data_type > 0xBFFF
                               ? new TypeDefinition(d->record, kNoType, d->data_group, kSimple, kNoGroup, 0)
                               : make_type_definition(d->record, d->data_type, d->data_group, d->data_group, 0);
    return return_object(s, kClassDefinitionClass, definition_script_object(made, s));
}

long QWAPI ClassDef_GetAncestor(obthis* s, unsigned long)
{
    ClassDefinition* d = native<ClassDefinition>(s);
    ClassDefinition* found = nullptr;
    if (d)
        d->ancestor(&found);
    return return_definition(s, kClassDefinitionClass, found);
}

long QWAPI ClassDef_GetWithInClass(obthis* s, unsigned long)
{
    ClassDefinition* d = native<ClassDefinition>(s);
    ClassDefinition* found = nullptr;
    if (d)
        d->within_class(&found);
    return return_definition(s, kClassDefinitionClass, found);
}

long QWAPI ClassDef_GetIsAutoinstantiate(obthis* s, unsigned long)
{
    return flag_of(s, &ClassDefinition::is_autoinstantiate);
}

long QWAPI ClassDef_GetNumNstClasses(obthis* s, unsigned long argc)
{
    ClassDefinition* d = native<ClassDefinition>(s);
    bool null = false;
    const bool first = first_dimension(s, argc, &null);
    Face** faces = nullptr;
    unsigned long count = 0;
    const long r = d ? d->nested_classes(&faces, &count) : kNone;
    if (null || (!d && first))
        return return_long(s, 0, true);
    return return_long(s, first ? (r == kOk ? static_cast<long>(count) : 0) : -1, false);
}

long QWAPI ClassDef_GetNestedClass(obthis* s, unsigned long argc)
{
    ClassDefinition* d = native<ClassDefinition>(s);
    long index = -1;
    Face** faces = nullptr;
    unsigned long count = 0;
    Definition* found = nullptr;
    if (d && item_index(s, argc, &index) && d->nested_classes(&faces, &count) == kOk && index >= 0 &&
        static_cast<unsigned long>(index) < count)
        found = faces[index]->owner;
    return return_definition(s, kClassDefinitionClass, found);
}

long QWAPI ClassDef_GetNestedClassList(obthis* s, unsigned long)
{
    // Lists of definitions are not handed to scripts yet.
    return set_node(s, 0, OT_FLAGS_ARRAY, kClassDefinitionClass, true);
}

long QWAPI fn1DLowerBound(obthis* s, unsigned long argc)
{
    bool null = false;
    const bool first = first_dimension(s, argc, &null);
    return return_long(s, first ? 1 : -1, null);
}

long QWAPI ArrayBounds_getLowerbound(obthis* s, unsigned long)
{
    ArrayBounds* d = native<ArrayBounds>(s);
    return return_long(s, d ? d->lower : 0, !d);
}

long QWAPI ArrayBounds_getUpperbound(obthis* s, unsigned long)
{
    ArrayBounds* d = native<ArrayBounds>(s);
    return return_long(s, d ? d->upper : 0, !d);
}

long QWAPI EnumerationItemDefinition_getName(obthis* s, unsigned long)
{
    EnumerationItem* d = native<EnumerationItem>(s);
    return return_string(s, d ? &d->item_name : nullptr);
}

long QWAPI EnumerationItemDefinition_getValue(obthis* s, unsigned long)
{
    EnumerationItem* d = native<EnumerationItem>(s);
    return return_ulong(s, d ? static_cast<unsigned long>(d->value) : 0, !d);
}

long QWAPI EnumerationDefinition_EnumUpperBound(obthis* s, unsigned long argc)
{
    EnumerationDefinition* d = native<EnumerationDefinition>(s);
    bool null = false;
    const bool first = first_dimension(s, argc, &null);
    EnumerationItem** items = nullptr;
    unsigned long count = 0;
    const long r = d ? d->items(&items, &count) : kNoItems;
    if (null || (first && r != kOk))
        return return_long(s, 0, true);
    return return_long(s, first ? static_cast<long>(count) : -1, false);
}

long QWAPI EnumerationDefinition_GetEnumeration(obthis* s, unsigned long argc)
{
    EnumerationDefinition* d = native<EnumerationDefinition>(s);
    long index = -1;
    EnumerationItem** items = nullptr;
    unsigned long count = 0;
    Definition* found = nullptr;
    if (d && item_index(s, argc, &index) && d->items(&items, &count) == kOk && index >= 0 &&
        static_cast<unsigned long>(index) < count)
        found = items[index];
    return return_definition(s, kEnumerationItemClass, found);
}

long QWAPI EnumerationDefinition_GetEnumerationList(obthis* s, unsigned long)
{
    return set_node(s, 0, OT_FLAGS_ARRAY, kEnumerationItemClass, true);
}

}  // extern "C"
