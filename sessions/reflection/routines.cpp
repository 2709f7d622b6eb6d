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

// Type ids in the system type group, stamped as the type word of returned nodes, so that a null
// answer carries its class too. return_list also builds its fallback class handle from one of
// them.
constexpr unsigned short kClassDefinitionClass = 16568;
constexpr unsigned short kTypeDefinitionClass = 16567;
constexpr unsigned short kScriptDefinitionClass = 16566;
constexpr unsigned short kVariableDefinitionClass = 16606;
constexpr unsigned short kArrayBoundsClass = 16607;
constexpr unsigned short kEnumerationItemClass = 16608;
constexpr unsigned short kCardinalityClass = 16611;
// Enumeration types of the values answered through return_enum. None of them is 0, which lets
// variable_value take 0 to mean a boolean answer.
constexpr unsigned short kVariableKindEnum = 16600;
constexpr unsigned short kAccessEnum = 16601;
constexpr unsigned short kArgumentKindEnum = 16602;
constexpr unsigned short kCardinalityEnum = 16603;
constexpr unsigned short kCategoryEnum = 16605;

// The instance stays null when the interpreter sets none. The flag is required by the call and not
// used here.
OB_RTINST* current_instance(obthis* s)
{
    OB_RTINST* instance = nullptr;
    int flag = 0;
    ot_get_curr_obinst_expr(s, &instance, &flag);
    return instance;
}

// The dynamic_cast yields null both for an object with no native pointer and for one holding a
// definition of another kind, so a routine has a single pointer to test before it answers null.
template <typename T>
T* native(obthis* s)
{
    return dynamic_cast<T*>(ob_get_native_ptr_field(s, current_instance(s)));
}

// Results built by hand end here. A null answer drops the data to 0 and adds the null flag but
// keeps the type: return_bool(s, 1, true) stores data 0, the 16-bit inline flags plus
// OT_FLAG_NULL, and the boolean type. The 1 returned is the routine's own result, not the script's
// value.
long set_node(obthis* s, unsigned long data, unsigned short flags, unsigned short type, bool null)
{
    OT_DATA_NODE node = {null ? 0ul : data, static_cast<unsigned short>(flags | (null ? OT_FLAG_NULL : 0)), type};
    ot_set_return_val(s, &node);
    return 1;
}

// A null pointer answers a null string, while a pointer to an empty text answers an empty string
// that is not null; callers rely on the difference.
long return_string(obthis* s, const std::string* text)
{
    if (!text)
        return set_node(s, 0, OT_FLAGS_APART, OT_TYPE_STRING, true);
    // The node keeps a bare pointer, and callers often pass a local string that ends with the
    // routine, so the text is copied into the session's lvalue pool. The extra byte holds the
    // terminator: "abc" takes 4 bytes. A failed allocation answers a null string.
    char* copy = static_cast<char*>(qwstg_alc(s->storage, text->size() + 1, s->lvalue_pool));
    if (!copy)
        return set_node(s, 0, OT_FLAGS_APART, OT_TYPE_STRING, true);
    std::memcpy(copy, text->c_str(), text->size() + 1);
    return set_node(s, reinterpret_cast<unsigned long>(copy), OT_FLAGS_APART, OT_TYPE_STRING, false);
}
// Any nonzero value becomes 1, so a raw field or flag word can be passed.
long return_bool(obthis* s, long value, bool null) { return set_node(s, value ? 1 : 0, OT_FLAGS_INLINE16, OT_TYPE_BOOL, null); }
long return_long(obthis* s, long value, bool null)
{
    return set_node(s, static_cast<unsigned long>(value), OT_FLAGS_INLINE32, OT_TYPE_LONG, null);
}
long return_ulong(obthis* s, unsigned long value, bool null) { return set_node(s, value, OT_FLAGS_INLINE32, OT_TYPE_ULONG, null); }
// The value is cut to its low 16 bits before it is stored: 0x10002 would be answered as 2.
long return_enum(obthis* s, unsigned short type, long value, bool null)
{
    return set_node(s, static_cast<unsigned short>(value), OT_FLAGS_ENUM_CONST, type, null);
}
// A null instance becomes a null node of the given class, so lookups that find nothing need no
// branch of their own.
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

// Declared ahead because return_upper_bound and list_item read their arguments through these two.
bool first_dimension(obthis* s, unsigned long argc, bool* null);
bool item_index(obthis* s, unsigned long argc, long* index);

// A new dynamic array of the definitions' script objects, made in the asking session, its items
// of the system class of that name.
template <typename T>
long return_list(obthis* s, unsigned short code, const char* class_name, const std::vector<T*>& items)
{
    // The class is looked up by name in the system group first; the numeric code serves when there
    // is no system group or the name gives no class.
    unsigned long status = 0;
    unsigned long handle = s->system_group ? ob_get_local_class(s, s->system_group, class_name, 1, &status) : 0;
    // A handle holds the class id in its high 16 bits and the group id in the low ones. With code
    // 16606 (0x40DE) the fallback is 0x40DE0000 combined with the system group's id.
    if ((handle >> 16) == kNoType || handle == 0)
        handle = (static_cast<unsigned long>(code) << 16) | s->system_group_id;
    // Taken from the handle and not from code, so the returned node has the same item class as the
    // array even when the name resolved to another id.
    const unsigned short item_class = static_cast<unsigned short>(handle >> 16);
    // A null definition still takes its place as a null instance, so array positions match list
    // positions.
    std::vector<OB_RTINST*> instances;
    for (T* item : items)
        instances.push_back(item ? item->script_object(s) : nullptr);
    // An empty list passes a count of 0, and data() may then be null.
    OB_NARRAY* array = ot_object_array(s, handle, instances.data(), static_cast<unsigned long>(instances.size()));
    if (!array)
        return set_node(s, 0, OT_FLAGS_ARRAY, item_class, true);
    return set_node(s, reinterpret_cast<unsigned long>(array), OT_FLAGS_ARRAY, item_class, false);
}

// An upper-bound routine: the count for dimension 1 (or none), -1 for another, null for a null
// dimension or without a definition (the script count: -1 without one).
long return_upper_bound(obthis* s, unsigned long argc, bool have, long count, long missing_value = 0,
                        bool missing_null = true)
{
    // The dimension is read before the definition is looked at, so the argument is consumed on
    // every path. With a list of 3, no argument or dimension 1 answers 3, dimension 2 answers -1,
    // and a null dimension answers null.
    bool null = false;
    const bool first = first_dimension(s, argc, &null);
    if (null)
        return return_long(s, 0, true);
    if (!have)
        return return_long(s, missing_value, missing_null && first);
    return return_long(s, first ? count : -1, false);
}

// The item of a list routine, or null.
template <typename T>
T* list_item(obthis* s, unsigned long argc, const std::vector<T*>* list)
{
    // With 3 items, subscript 1 gives index 0 and the first item; subscript 0 gives index -1 and
    // subscript 4 gives index 3, both answered with null. A null list is caught first, so callers
    // may pass the pointer a failed operation left unset.
    long index = -1;
    if (!list || !item_index(s, argc, &index) || index < 0 || static_cast<size_t>(index) >= list->size())
        return nullptr;
    return (*list)[index];
}

// The result of a text operation: null without a definition or with nothing to answer.
template <typename T>
long text_of(obthis* s, long (T::*operation)(std::string*))
{
    // The kNone code alone makes the answer null; with another code the text is answered as it
    // stands, even empty. The local text may go afterwards because return_string copies it.
    T* d = native<T>(s);
    std::string text;
    const long r = d ? (d->*operation)(&text) : kNone;
    return return_string(s, r == kNone ? nullptr : &text);
}

// Operation is deduced as the whole member function type, so const and non-const operations both
// fit. The value is preset to 0, so an operation that returns a code other than kNone without
// writing it answers false.
template <typename T, typename Operation>
long flag_of(obthis* s, Operation T::*operation)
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
    // Without arguments none may be fetched; the missing dimension counts as the first.
    if (argc == 0)
        return true;
    OT_DATA_NODE* arg = ot_get_next_evaled_arg(s);
    if (!arg || ot_node_is_null(arg)) {
        *null = true;
        // A null dimension also returns false, so callers have to test the null flag before they
        // take false to mean another dimension.
        return false;
    }
    return static_cast<long>(arg->data) == 1;
}

// The index of an item routine: (subscript count, subscripts); the first subscript minus 1, index
// 0 for a count other than 1; false for other calls.
bool item_index(obthis* s, unsigned long argc, long* index)
{
    // Returns before any argument is fetched, leaving index as the caller set it; the callers
    // preset it to -1.
    if (argc != 2)
        return false;
    // Arguments arrive in call order, the count before the subscripts. Both are fetched before
    // either is tested, so a null count still consumes the pair.
    OT_DATA_NODE* count = ot_get_next_evaled_arg(s);
    OT_DATA_NODE* subscripts = ot_get_next_evaled_arg(s);
    if (!count || ot_node_is_null(count) || !subscripts)
        return false;
    // The subscripts are not looked at on this path, so an access with [2, 3] picks the first item
    // just as one without subscripts does.
    if (count->data != 1) {
        *index = 0;
        return true;
    }
    // Subscript 3 becomes index 2. No upper limit is known here, so each caller compares the index
    // with its own list before using it.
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

// The object's class is turned into a name and looked up again through the finder, so the answer
// is the definition reflection gives for that name in the session's own library list.
long QWAPI QuillObject_getClassDefinition(obthis* s, unsigned long)
{
    OB_RTINST* object = current_instance(s);
    OB_RTINST* found = nullptr;
    if (object) {
        const OB_CLASS_HNDL handle = ob_get_obinst_class_hndl(s, object);
        const unsigned short id = ob_class_hndl_class(handle), group = ob_class_hndl_group(handle);
        // An object without a class id is not asked for a name; it ends as a null answer.
        const char* name = id == kNoType ? nullptr : ob_class_name(s, handle);
        if (name) {
            std::string wanted = name;
            const char* group_name = ob_get_group_name(s, group);
            // A class that lives inside another object's group needs the qualified form: u_item in
            // group w_main is looked up as w_main`u_item. A class named like its group, or one of
            // the system group, keeps its plain name. The comparison is exact, including case.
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
    // The pointer is read before the field is cleared, and the field is cleared before the
    // release, so the script object never points at a definition that the release may have
    // destroyed. Afterwards native() finds nothing for this object and its routines take their
    // no-definition path.
    OB_NATIVE_OBJECT* n = ob_get_native_ptr_field(s, object);
    ob_set_native_ptr_field(s, object, nullptr);
    // A null pointer or a native object that is no Definition fails the cast and is not released.
    if (auto* d = dynamic_cast<Definition*>(n))
        d->release();
    // The routine has no value to give, so the return slot is told so explicitly; the result is 1
    // as with set_node.
    ot_no_return_val(s);
    return 1;
}

// The text routines differ in the member operation they name; text_of does the lookup, the call
// and the null handling.
long QWAPI TypeDefinition_GetName(obthis* s, unsigned long) { return text_of(s, &TypeDefinition::name); }
long QWAPI TypeDefinition_GetLibraryName(obthis* s, unsigned long) { return text_of(s, &TypeDefinition::library_name); }
long QWAPI TypeDefinition_GetDataTypeOf(obthis* s, unsigned long) { return text_of(s, &TypeDefinition::data_type_of); }

long QWAPI TypeDefinition_GetCategory(obthis* s, unsigned long)
{
    TypeDefinition* d = native<TypeDefinition>(s);
    // The 0 is a filler: without a definition set_node discards the data and answers a null
    // enumeration value.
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

// Ids of 0 or above 0xBFFF count as no data type. A data type of 16568 (0x40B8) goes through
// make_type_definition, while 0xC000 gives the simple type. The new definition takes over d's
// record.
long QWAPI TypeDefinition_GetClassType(obthis* s, unsigned long)
{
    TypeDefinition* d = native<TypeDefinition>(s);
    if (!d)
        return return_object(s, kClassDefinitionClass, nullptr);
    // A new, unshared definition of the data type; no data type gives a simple type of no type.
    TypeDefinition* made = d->data_type == 0 || d->data_type > 0xBFFF
                               ? new TypeDefinition(d->record, kNoType, d->data_group, kSimple, kNoGroup, 0)
                               : make_type_definition(d->record, d->data_type, d->data_group, d->data_group, 0);
    // The definition was made just above and no list or field here holds it, unlike the ones
    // answered through return_definition.
    return return_object(s, kClassDefinitionClass, definition_script_object(made, s));
}

// The operation's result code is not looked at: found stays null unless the operation sets it, and
// a null definition is answered as a null object.
long QWAPI ClassDef_GetAncestor(obthis* s, unsigned long)
{
    ClassDefinition* d = native<ClassDefinition>(s);
    ClassDefinition* found = nullptr;
    if (d)
        d->ancestor(&found);
    return return_definition(s, kClassDefinitionClass, found);
}

// Works as ClassDef_GetAncestor does, with found alone deciding between an object and null.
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

// The dimension is read and the nested classes are asked for before any answer is chosen. Without
// a definition, dimension 1 answers null and dimension 2 answers -1.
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
    // A definition whose nested classes cannot be listed counts 0 of them; this is not a null
    // answer.
    return return_long(s, first ? (r == kOk ? static_cast<long>(count) : 0) : -1, false);
}

long QWAPI ClassDef_GetNestedClass(obthis* s, unsigned long argc)
{
    ClassDefinition* d = native<ClassDefinition>(s);
    long index = -1;
    Face** faces = nullptr;
    unsigned long count = 0;
    Definition* found = nullptr;
    // The order of the tests matters: index is set by item_index and count by nested_classes, so
    // the range check has to come after both. With 2 nested classes, subscript 2 reads faces[1]
    // and subscript 3 answers null.
    if (d && item_index(s, argc, &index) && d->nested_classes(&faces, &count) == kOk && index >= 0 &&
        static_cast<unsigned long>(index) < count)
        found = faces[index]->owner;
    // The list holds component faces, so owner is followed to reach the definition that can make a
    // script object.
    return return_definition(s, kClassDefinitionClass, found);
}

long QWAPI ClassDef_GetNestedClassList(obthis* s, unsigned long)
{
    ClassDefinition* d = native<ClassDefinition>(s);
    Face** faces = nullptr;
    unsigned long count = 0;
    std::vector<Definition*> items;
    // A failed listing leaves items empty and is answered as an empty array.
    if (d && d->nested_classes(&faces, &count) == kOk)
        for (unsigned long i = 0; i < count; ++i)
            items.push_back(faces[i]->owner);
    // A null array is kept for the case of no definition, which sets it apart from a class with no
    // nested classes.
    if (!d)
        return set_node(s, 0, OT_FLAGS_ARRAY, kClassDefinitionClass, true);
    return return_list(s, kClassDefinitionClass, "CLASSDEFINITION", items);
}

long QWAPI ClassDef_GetNumVariables(obthis* s, unsigned long argc)
{
    ClassDefinition* d = native<ClassDefinition>(s);
    const std::vector<VariableDefinition*>* list = nullptr;
    const bool have = d && d->variables(&list) == kOk;
    // The test passed on is whether a definition exists, not whether its variables could be read:
    // a failed read counts 0, and have merely guards the use of list.
    return return_upper_bound(s, argc, d != nullptr, have ? static_cast<long>(list->size()) : 0);
}

long QWAPI ClassDef_GetVariable(obthis* s, unsigned long argc)
{
    ClassDefinition* d = native<ClassDefinition>(s);
    // Stays null unless the operation sets it, and list_item answers null for a null list.
    const std::vector<VariableDefinition*>* list = nullptr;
    if (d)
        d->variables(&list);
    return return_definition(s, kVariableDefinitionClass, list_item(s, argc, list));
}

long QWAPI ClassDef_GetVariableList(obthis* s, unsigned long)
{
    ClassDefinition* d = native<ClassDefinition>(s);
    const std::vector<VariableDefinition*>* list = nullptr;
    if (!d)
        return set_node(s, 0, OT_FLAGS_ARRAY, kVariableDefinitionClass, true);
    d->variables(&list);
    return return_list(s, kVariableDefinitionClass, "VARIABLEDEFINITION", *list);
}

long QWAPI ClassDef_GetNumScripts(obthis* s, unsigned long argc)
{
    ClassDefinition* d = native<ClassDefinition>(s);
    const std::vector<ScriptDefinition*>* list = nullptr;
    // Guards list->size(); as with the variable count, a failed read of the scripts counts 0.
    const bool have = d && d->scripts(&list) == kOk;
    // Without a definition the script count answers -1, not null.
    return return_upper_bound(s, argc, d != nullptr, have ? static_cast<long>(list->size()) : 0, -1, false);
}

long QWAPI ClassDef_GetRoutine(obthis* s, unsigned long argc)
{
    ClassDefinition* d = native<ClassDefinition>(s);
    const std::vector<ScriptDefinition*>* list = nullptr;
    if (d)
        d->scripts(&list);
    return return_definition(s, kScriptDefinitionClass, list_item(s, argc, list));
}

long QWAPI ClassDef_GetRoutineList(obthis* s, unsigned long)
{
    ClassDefinition* d = native<ClassDefinition>(s);
    const std::vector<ScriptDefinition*>* list = nullptr;
    if (!d)
        return set_node(s, 0, OT_FLAGS_ARRAY, kScriptDefinitionClass, true);
    d->scripts(&list);
    return return_list(s, kScriptDefinitionClass, "SCRIPTDEFINITION", *list);
}

// Takes a function name and an array of texts, copies the texts in array order and leaves the
// choice of script to find_matching_function. A different number of arguments, or a null one,
// answers a null object.
long QWAPI ClassDef_FindMatchingFunction(obthis* s, unsigned long argc)
{
    ClassDefinition* d = native<ClassDefinition>(s);
    // The name has to be fetched before the list, since the reader hands out arguments in order.
    OT_DATA_NODE* name = argc == 2 ? ot_get_next_evaled_arg(s) : nullptr;
    OT_DATA_NODE* list = argc == 2 ? ot_get_next_evaled_arg_no_convert(s) : nullptr;
    ScriptDefinition* found = nullptr;
    if (d && name && list && !ot_node_is_null(name) && !ot_node_is_null(list)) {
        const char* function = static_cast<const char*>(ot_get_valptr(s, name));
        // A list argument that is no array leaves array null and the count 0, so the loop never
        // touches it.
        OB_NARRAY* array = ot_node_is_array(list) ? static_cast<OB_NARRAY*>(ot_node_ptr(list)) : nullptr;
        const unsigned long count = array ? ot_array_num_items(s, array) : 0;
        std::vector<std::string> texts;
        bool missing = false;
        // Array items are numbered from 1 to count, and the loop stops at the first item without a
        // text.
        for (unsigned long i = 1; i <= count && !missing; ++i) {
            OT_DATA_NODE* item = ob_array_item(s, array, i);
            const char* text = item && !ot_node_is_null(item) ? static_cast<const char*>(ot_get_valptr(s, item)) : nullptr;
            // One null item gives up the whole search, because dropping it would match a shorter
            // list than the script passed.
            missing = text == nullptr;
            if (text)
                texts.emplace_back(text);
        }
        // An empty array still searches, with no texts, while an array holding "long" and a null
        // item does not search at all.
        if (!missing && function)
            found = d->find_matching_function(function, texts);
    }
    return return_definition(s, kScriptDefinitionClass, found);
}

// ---- ScriptDefinition ----

long QWAPI ScriptDef_GetName(obthis* s, unsigned long)
{
    ScriptDefinition* d = native<ScriptDefinition>(s);
    // A definition may exist without a prototype; its name is then not asked for and the answer is
    // null.
    const std::string name = d && d->proto() ? d->name() : std::string();
    return return_string(s, d && d->proto() ? &name : nullptr);
}

long QWAPI ScriptDef_GetReturnType(obthis* s, unsigned long)
{
    ScriptDefinition* d = native<ScriptDefinition>(s);
    TypeDefinition* type = nullptr;
    if (d)
        d->return_type(&type);
    return return_definition(s, kTypeDefinitionClass, type);
}

long QWAPI ScriptDef_GetKind(obthis* s, unsigned long)
{
    ScriptDefinition* d = native<ScriptDefinition>(s);
    long value = 0;
    const long r = d ? d->kind(&value) : kNone;
    // Answered as a plain unsigned long, unlike the access and variable kinds, which are typed as
    // enumeration values.
    return return_ulong(s, static_cast<unsigned long>(value), r == kNone);
}

long QWAPI ScriptDef_GetSource(obthis* s, unsigned long)
{
    // The routines' source texts are not kept by the runtime's groups: the empty string.
    ScriptDefinition* d = native<ScriptDefinition>(s);
    // Needs a prototype just as ScriptDef_GetName does; without one the answer is null and not
    // empty.
    const std::string empty;
    return return_string(s, d && d->proto() ? &empty : nullptr);
}

long QWAPI ScriptDef_GetIsScripted(obthis* s, unsigned long) { return flag_of(s, &ScriptDefinition::is_scripted); }
long QWAPI ScriptDef_GetIsLocallyScripted(obthis* s, unsigned long)
{
    return flag_of(s, &ScriptDefinition::is_locally_scripted);
}
long QWAPI ScriptDef_GetIsLocallyDefined(obthis* s, unsigned long)
{
    return flag_of(s, &ScriptDefinition::is_locally_defined);
}

namespace {
// A text of the prototype for one routine kind (any kind for -1), else the empty string.
long prototype_text(obthis* s, long wanted_kind, unsigned long OB_PROTO::*field)
{
    // There are three outcomes: null without a prototype, the empty string when the routine is of
    // another kind or the field is 0xFFFF, and otherwise the text the field refers to.
    ScriptDefinition* d = native<ScriptDefinition>(s);
    const OB_PROTO* p = d ? d->proto() : nullptr;
    if (!p)
        return return_string(s, nullptr);
    std::string text;
    // For a routine of kind 0x400, ScriptDef_GetExternalUserFunction reads the library text, while
    // ScriptDef_GetSystemFunction, which wants 0xA00, answers the empty string.
    if (wanted_kind < 0 || d->routine_kind() == wanted_kind)
        text = p->*field == 0xFFFF ? std::string() : d->text(p->*field);
    return return_string(s, &text);
}
}  // namespace

long QWAPI ScriptDef_GetExternalUserFunction(obthis* s, unsigned long)
{
    return prototype_text(s, 0x400, &OB_PROTO::library);
}
// Reads the same prototype field as ScriptDef_GetExternalUserFunction; the routine kind decides
// which of the two answers a text.
long QWAPI ScriptDef_GetSystemFunction(obthis* s, unsigned long) { return prototype_text(s, 0xA00, &OB_PROTO::library); }
long QWAPI ScriptDef_GetAliasName(obthis* s, unsigned long) { return prototype_text(s, -1, &OB_PROTO::alias); }

long QWAPI ScriptDef_GetIsRPCFunction(obthis* s, unsigned long)
{
    ScriptDefinition* d = native<ScriptDefinition>(s);
    // The kind is compared once a prototype is known to exist; without one the answer is null and
    // not false.
    const bool have = d && d->proto();
    return return_bool(s, have && d->routine_kind() == 0x800, !have);
}

long QWAPI ScriptDef_GetIsExternalEvent(obthis* s, unsigned long)
{
    ScriptDefinition* d = native<ScriptDefinition>(s);
    const OB_PROTO* p = d ? d->proto() : nullptr;
    // The test on p comes first so that flags2 is read from an existing prototype; the masked bit
    // then becomes true or false.
    return return_bool(s, p && (p->flags2 & 0x08), !p);
}

long QWAPI ScriptDef_GetEventId(obthis* s, unsigned long)
{
    ScriptDefinition* d = native<ScriptDefinition>(s);
    // Preset to -1, the value ScriptDef_GetEventIdName also treats as having no name; a null
    // answer needs the kNone code.
    long id = -1;
    const long r = d ? d->event_id(&id) : kNone;
    return return_long(s, id, r == kNone);
}

long QWAPI ScriptDef_GetEventIdName(obthis* s, unsigned long)
{
    ScriptDefinition* d = native<ScriptDefinition>(s);
    long id = -1;
    if (!d || d->event_id(&id) == kNone)
        return return_string(s, nullptr);
    // The name comes from a window hook that may be absent. A negative id, a missing hook or an
    // unknown id all answer the empty string; null is left for a script that has no event id to
    // give.
    const auto name_of = ob_window_hooks().sys_event_name;
    const char* text = id >= 0 && name_of ? name_of(id) : nullptr;
    // A std::string must not be built from a null pointer, so a missing text is replaced first.
    const std::string name = text ? text : "";
    return return_string(s, &name);
}

long QWAPI ScriptDef_GetAccess(obthis* s, unsigned long)
{
    ScriptDefinition* d = native<ScriptDefinition>(s);
    long value = 0;
    const long r = d ? d->access(&value) : kNone;
    return return_enum(s, kAccessEnum, value, r == kNone);
}

long QWAPI ScriptDef_GetArgument(obthis* s, unsigned long argc)
{
    ScriptDefinition* d = native<ScriptDefinition>(s);
    const std::vector<VariableDefinition*>* list = nullptr;
    if (d)
        d->arguments(&list);
    return return_definition(s, kVariableDefinitionClass, list_item(s, argc, list));
}

long QWAPI ScriptDef_GetArgumentList(obthis* s, unsigned long)
{
    ScriptDefinition* d = native<ScriptDefinition>(s);
    const std::vector<VariableDefinition*>* list = nullptr;
    // Because of the short circuit, list is dereferenced below after arguments() has returned kOk.
    // A failure answers a null array, and a script without arguments can still answer an empty
    // one.
    if (!d || d->arguments(&list) != kOk)
        return set_node(s, 0, OT_FLAGS_ARRAY, kVariableDefinitionClass, true);
    return return_list(s, kVariableDefinitionClass, "VARIABLEDEFINITION", *list);
}

long QWAPI ScriptDef_ArgsUpperBound(obthis* s, unsigned long argc)
{
    ScriptDefinition* d = native<ScriptDefinition>(s);
    const std::vector<VariableDefinition*>* list = nullptr;
    const bool have = d && d->arguments(&list) == kOk;
    // Here have covers the success of the read too, so arguments that cannot be read are treated
    // like a missing definition and not counted as 0.
    return return_upper_bound(s, argc, have, have ? static_cast<long>(list->size()) : 0);
}

long QWAPI ScriptDef_GetLocalVariable(obthis* s, unsigned long argc)
{
    ScriptDefinition* d = native<ScriptDefinition>(s);
    const std::vector<VariableDefinition*>* list = nullptr;
    if (d)
        d->locals(&list);
    return return_definition(s, kVariableDefinitionClass, list_item(s, argc, list));
}

long QWAPI ScriptDef_GetLocalVariableList(obthis* s, unsigned long)
{
    ScriptDefinition* d = native<ScriptDefinition>(s);
    const std::vector<VariableDefinition*>* list = nullptr;
    // Locals follow the same rule as arguments: a failed read is a null array.
    if (!d || d->locals(&list) != kOk)
        return set_node(s, 0, OT_FLAGS_ARRAY, kVariableDefinitionClass, true);
    return return_list(s, kVariableDefinitionClass, "VARIABLEDEFINITION", *list);
}

long QWAPI ScriptDef_LocsUpperBound(obthis* s, unsigned long argc)
{
    ScriptDefinition* d = native<ScriptDefinition>(s);
    const std::vector<VariableDefinition*>* list = nullptr;
    const bool have = d && d->locals(&list) == kOk;
    // As with the arguments, locals that cannot be read take the no-definition path of
    // return_upper_bound.
    return return_upper_bound(s, argc, have, have ? static_cast<long>(list->size()) : 0);
}

// ---- VariableDefinition ----

long QWAPI VariableDef_GetName(obthis* s, unsigned long)
{
    VariableDefinition* d = native<VariableDefinition>(s);
    const std::string name = d ? d->name() : std::string();
    return return_string(s, d ? &name : nullptr);
}

long QWAPI VariableDef_GetTypeInfo(obthis* s, unsigned long)
{
    VariableDefinition* d = native<VariableDefinition>(s);
    TypeDefinition* type = nullptr;
    if (d)
        d->type_info(&type);
    return return_definition(s, kTypeDefinitionClass, type);
}

// Answers another definition object, on which the VariableCardinalityDef routines then read the
// kind of cardinality and the bounds.
long QWAPI VariableDef_GetCardinality(obthis* s, unsigned long)
{
    VariableDefinition* d = native<VariableDefinition>(s);
    VariableCardinality* c = nullptr;
    if (d)
        d->cardinality(&c);
    return return_definition(s, kCardinalityClass, c);
}

// Finds the node that holds the starting value, resolves it if it is a constant reference, then
// answers it by type. Values held outside the node are copied on the way out, so the script does
// not receive a pointer into the group's or image's data.
long QWAPI VariableDef_GetInitialValue(obthis* s, unsigned long)
{
    VariableDefinition* d = native<VariableDefinition>(s);
    const OB_LOOKUP_ENTRY* e = d ? d->table_entry() : nullptr;
    if (!e)  // no definition, or an argument: a null integer
        return set_node(s, 0, OT_FLAGS_INLINE16, OT_TYPE_INT, true);
    // A working copy of the node: replacing it or resolving it below leaves the lookup entry
    // itself unchanged.
    OT_DATA_NODE n = {e->data, e->flags, e->type};
    // The definition's group and class ids are looked up in its own runtime session, while the
    // answer is set in s, the session that asked.
    obthis* rt = d->runtime();
    if (d->kind == kInstance) {
        // An instance variable starts from its node in the class's instance image.
        OB_GROUP* g = resolve_group(rt, d->group);
        unsigned short id = d->owner_class;
        // Both g and id are passed by address, and the calls below use whatever this lookup leaves
        // in them.
        OB_CLASS_ENTRY* owner = g ? ob_get_class_entry(rt, &g, &id) : nullptr;
        const std::string name = d->name();
        // The slot is searched by name in the owning class, since the image is indexed by field
        // and not by lookup entry.
        const unsigned short slot =
            owner ? ob_type_field_search(rt, g, id, name.c_str(), nullptr, nullptr) : static_cast<unsigned short>(0xFFFF);
        // The image is built on demand and has to exist before the slot is read; the check below
        // still allows for a build that leaves none.
        if (owner && !owner->image)
            ob_build_instance_image(rt, g, id);
        // The slot is checked against the record's item count before the image is indexed. If any
        // step came to nothing, n keeps the node of the lookup entry.
        if (owner && owner->image && owner->record && slot < owner->record->image_items)
            n = {owner->image[slot].data, owner->image[slot].flags, owner->image[slot].type};
    }
    // Arrays leave before the type switch: an array node's type word is its item type, so the
    // cases below would take the array for a single value.
    if (ot_node_is_array(&n)) {
        ot_no_return_val(s);
        return 1;
    }
    // Has to come before the null test and the type are read, as both look at n, and resolving may
    // change it.
    if (ot_node_style(&n) == OT_STYLE_CONST)
        ot_resolve_const_ref(rt, resolve_group(rt, d->group), &n);
    const bool null = ot_node_is_null(&n);
    const unsigned short type = n.type;
    // Ids from 0x4000 up are classes and enumerations, such as 16601 (0x40D9). kNoType is let
    // through to the default case, which answers no value.
    if (type >= 0x4000 && type != kNoType) {
        // An object or an enumeration value: the node's word typed with its type.
        const unsigned short flags = ot_node_style(&n) == OT_STYLE_APART ? OT_FLAGS_APART : OT_FLAGS_ENUM_CONST;
        return set_node(s, null ? 0 : n.data, flags, type, null);
    }
    // Null for a null value, so the cases below leave their zeroed local untouched and pass the
    // null on separately.
    const void* data = null ? nullptr : ot_node_ptr(&n);
    switch (type) {
    case OT_TYPE_INT:
    case OT_TYPE_UINT:
    case OT_TYPE_BOOL:
    case OT_TYPE_CHAR:
        // These types use the low 16 bits of the word; the mask drops the rest, so 0x0001FFFF is
        // answered as 0xFFFF.
        return set_node(s, n.data & 0xFFFF, OT_FLAGS_INLINE16, type, null);
    case OT_TYPE_LONG:
    case OT_TYPE_ULONG:
        return set_node(s, n.data, OT_FLAGS_INLINE32, type, null);
    case OT_TYPE_REAL:
        // The word is passed on unchanged, with no conversion of the number.
        return set_node(s, n.data, OT_FLAGS_REAL, type, null);
    case OT_TYPE_DOUBLE: {
        // Copied out with memcpy, so the stored bytes need no particular alignment; a null value
        // sends 0 with the null argument set to 1.
        double v = 0;
        if (data)
            std::memcpy(&v, data, sizeof v);
        ot_set_return_double(s, &v, null ? 1 : 0);
        return 1;
    }
    case OT_TYPE_LONGLONG: {
        long long v = 0;
        if (data)
            std::memcpy(&v, data, sizeof v);
        ot_set_return_longlong(s, &v, null ? 1 : 0);
        return 1;
    }
    case OT_TYPE_DEC: {
        PSH_DEC v = {};
        if (data)
            std::memcpy(&v, data, sizeof v);
        ot_set_return_dec(s, &v, null ? 1 : 0);
        return 1;
    }
    case OT_TYPE_STRING: {
        // A value that is not null but has no data is answered as the empty string.
        const std::string text = data ? static_cast<const char*>(data) : "";
        return null ? set_node(s, 0, OT_FLAGS_APART, type, true) : return_string(s, &text);
    }
    case OT_TYPE_BLOB:
    case OT_TYPE_DATE:
    case OT_TYPE_TIME:
    case OT_TYPE_DATETIME: {
        if (null)
            return set_node(s, 0, OT_FLAGS_APART, type, true);
        // The date and time types share one size. A blob is its length word followed by that many
        // bytes, so with a 4-byte length a blob of 10 bytes copies 14.
        unsigned long size = sizeof(PSH_TIME);
        if (type == OT_TYPE_BLOB) {
            unsigned long length = 0;
            // A blob without data keeps length 0, and the copy then consists of the length word
            // alone.
            if (data)
                std::memcpy(&length, data, sizeof length);
            size = sizeof length + length;
        }
        // Placed in the same pool as the texts of return_string, with one byte to spare after the
        // value.
        auto* copy = static_cast<unsigned char*>(qwstg_alc(s->storage, size + 1, s->lvalue_pool));
        if (!copy)
            return set_node(s, 0, OT_FLAGS_APART, type, true);
        // Clears the spare last byte and, when there is no data, leaves a valid blob of length 0.
        std::memset(copy, 0, size + 1);
        if (data)
            std::memcpy(copy, data, size);
        return set_node(s, reinterpret_cast<unsigned long>(copy), OT_FLAGS_APART, type, false);
    }
    default:
        // Types without a case, kNoType among them, set no return value, as arrays do.
        ot_no_return_val(s);
        return 1;
    }
}

namespace {
// A flag or an enumerated value of a variable: 0x80040c80 and 0x80040c82 answer the default.
long variable_value(obthis* s, long (VariableDefinition::*operation)(long*) const, unsigned short enum_type)
{
    // An enum_type of 0 selects a boolean answer. Since value starts at 0, codes other than kNone
    // that write nothing answer false or enumeration value 0, while kNone or a missing definition
    // answers null.
    VariableDefinition* d = native<VariableDefinition>(s);
    long value = 0;
    const long r = d ? (d->*operation)(&value) : kNone;
    if (enum_type)
        return return_enum(s, enum_type, value, r == kNone);
    return return_bool(s, value, r == kNone);
}
}  // namespace

long QWAPI VariableDef_GetOverridesAncestorValue(obthis* s, unsigned long)
{
    return variable_value(s, &VariableDefinition::overrides_ancestor_value, 0);
}
// Read and write access share one enumeration type, the same one ScriptDef_GetAccess answers with.
long QWAPI VariableDef_GetReadAccess(obthis* s, unsigned long)
{
    return variable_value(s, &VariableDefinition::read_access, kAccessEnum);
}
long QWAPI VariableDef_GetWriteAccess(obthis* s, unsigned long)
{
    return variable_value(s, &VariableDefinition::write_access, kAccessEnum);
}
long QWAPI VariableDef_GetIsConstant(obthis* s, unsigned long)
{
    return variable_value(s, &VariableDefinition::is_constant, 0);
}
long QWAPI VariableDef_GetArgumentKind(obthis* s, unsigned long)
{
    return variable_value(s, &VariableDefinition::argument_kind, kArgumentKindEnum);
}
long QWAPI VariableDef_GetIsLocallyDefined(obthis* s, unsigned long)
{
    return variable_value(s, &VariableDefinition::is_locally_defined, 0);
}

long QWAPI VariableDef_GetKind(obthis* s, unsigned long)
{
    VariableDefinition* d = native<VariableDefinition>(s);
    // The field answered here is the one VariableDef_GetInitialValue compares with kInstance to
    // choose where the value comes from.
    return return_enum(s, kVariableKindEnum, d ? d->kind : 0, !d);
}

long QWAPI VariableDef_GetIsUserDefined(obthis* s, unsigned long)
{
    VariableDefinition* d = native<VariableDefinition>(s);
    return return_bool(s, d ? d->user_defined : 0, !d);
}

long QWAPI VariableDef_GetIsControl(obthis* s, unsigned long)
{
    VariableDefinition* d = native<VariableDefinition>(s);
    long value = 0;
    const long r = d ? d->is_control(&value) : kNone;
    return return_bool(s, value, r == kNone);
}

// ---- VariableCardinalityDefinition ----

long QWAPI VariableCardinalityDef_GetCardinality(obthis* s, unsigned long)
{
    VariableCardinality* d = native<VariableCardinality>(s);
    return return_enum(s, kCardinalityEnum, d ? d->cardinality : 0, !d);
}

long QWAPI VariableCardinalityDef_GetArrayDefn(obthis* s, unsigned long argc)
{
    VariableCardinality* d = native<VariableCardinality>(s);
    // The definition is tested first because bounds() is called on it; list_item then gets the
    // address of the definition's own list, not of a copy.
    return return_definition(s, kArrayBoundsClass, d ? list_item(s, argc, &d->bounds()) : nullptr);
}

long QWAPI VariableCardinalityDef_GetArrayDefns(obthis* s, unsigned long)
{
    VariableCardinality* d = native<VariableCardinality>(s);
    // bounds() reports no failure, so a missing definition is the one case that answers a null
    // array before return_list is reached.
    if (!d)
        return set_node(s, 0, OT_FLAGS_ARRAY, kArrayBoundsClass, true);
    return return_list(s, kArrayBoundsClass, "ARRAYBOUNDS", d->bounds());
}

long QWAPI VariableCardinalityDef_UpperBound(obthis* s, unsigned long argc)
{
    VariableCardinality* d = native<VariableCardinality>(s);
    // Counts the bounds held, one for each array dimension: a variable with two dimensions answers
    // 2 for dimension 1 of this list, and -1 when asked for dimension 2.
    return return_upper_bound(s, argc, d != nullptr, d ? static_cast<long>(d->bounds().size()) : 0);
}

// Needs no definition. The lists of these classes start at 1, which matches the 1 that item_index
// subtracts: no argument or dimension 1 answers 1, dimension 2 answers -1, and a null dimension
// answers null.
long QWAPI fn1DLowerBound(obthis* s, unsigned long argc)
{
    bool null = false;
    const bool first = first_dimension(s, argc, &null);
    return return_long(s, first ? 1 : -1, null);
}

long QWAPI ArrayBounds_getLowerbound(obthis* s, unsigned long)
{
    ArrayBounds* d = native<ArrayBounds>(s);
    // The bound itself may be 0, so a missing definition is told apart by the null flag and not by
    // the value.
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
    // The address is of the item's own field, which is fine to hand over because return_string
    // copies the text.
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
    // kNoItems stands in for a missing definition, so the test below treats it like an enumeration
    // whose items cannot be read.
    const long r = d ? d->items(&items, &count) : kNoItems;
    // A failed read is null for dimension 1, where ClassDef_GetNumNstClasses would answer 0;
    // another dimension answers -1 whether or not the items were read.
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
    // The subscripts are read first and the items asked for after, so index and count are both set
    // when the range is checked. Subscript 1 reads items[0].
    if (d && item_index(s, argc, &index) && d->items(&items, &count) == kOk && index >= 0 &&
        static_cast<unsigned long>(index) < count)
        found = items[index];
    return return_definition(s, kEnumerationItemClass, found);
}

long QWAPI EnumerationDefinition_GetEnumerationList(obthis* s, unsigned long)
{
    EnumerationDefinition* d = native<EnumerationDefinition>(s);
    EnumerationItem** items = nullptr;
    unsigned long count = 0;
    // The items pointer and count are used below after items() has returned kOk.
    if (!d || d->items(&items, &count) != kOk)
        return set_node(s, 0, OT_FLAGS_ARRAY, kEnumerationItemClass, true);
    // return_list takes a vector, so the plain array is wrapped in one; the pointers are copied
    // and not the items, and a count of 0 gives an empty array.
    return return_list(s, kEnumerationItemClass, "ENUMERATIONITEMDEFINITION",
                       std::vector<EnumerationItem*>(items, items + count));
}

}  // extern "C"
