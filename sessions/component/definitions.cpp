// The component view of the definition objects: the faces of class, type, enumeration, script,
// variable, cardinality and enumeration-item definitions over the reflection layer's operations,
// the three definition lists, and the creators that find a class, type or script definition along
// a library list of their own.
// Relies on the reflection layer's definitions (sessions/reflection), the strings and the session
// objects of this layer.
#include <cstring>
#include <string>
#include <vector>

#include "objects/objects.h"
#include "objects/libfiles.h"
#include "sessions/component/data_objects.h"
#include "sessions/component/object_model.h"
#include "sessions/reflection/definitions.h"
#include "sessions/sessions.h"

using namespace qw::reflection;

namespace qw::component {

namespace {

// ---- the faces' common part ----

Definition* owner_of(const void* face) { return face ? static_cast<const Face*>(face)->owner : nullptr; }
template <class T>
T* as(const void* face)
{
    return dynamic_cast<T*>(owner_of(face));
}

const void* table_for(Definition* d);

// Gives the face the table of the component view (once: faces handed out keep it).
void* adopt(Definition* d)
{
    if (!d)
        return nullptr;
    Face* face = d->face();
    if (const void* table = table_for(d))
        face->table = static_cast<const void* const*>(table);
    return face;
}

template <class I>
QWRESULT QWAPI query(I* This, const QWIID* id, void** out)
{
    Definition* d = owner_of(This);
    if (!d || !id || !out || !d->answers(*reinterpret_cast<const GUID*>(id)))
        return QWRESULT_FAIL;
    d->add_ref();
    *out = This;
    return QWRESULT_OK;
}
template <class I>
unsigned long QWAPI add_ref(I* This)
{
    Definition* d = owner_of(This);
    return d ? static_cast<unsigned long>(d->add_ref()) : 0;
}
template <class I>
unsigned long QWAPI release(I* This)
{
    Definition* d = owner_of(This);
    return d ? static_cast<unsigned long>(d->release()) : 0;
}

// A definition through its face with one reference for the caller; the result passes through.
template <class Out>
QWRESULT definition_out(long result, Definition* d, Out** out)
{
    *out = nullptr;
    if (result < 0 || !d)
        return result < 0 ? result : kNone;
    adopt(d);
    d->add_ref();
    *out = reinterpret_cast<Out*>(d->face());
    return QWRESULT_OK;
}

QWRESULT text_out(long result, const std::string& text, QWIString** out)
{
    *out = nullptr;
    if (result < 0)
        return result;
    return new_string(text.c_str(), out);
}

QWRESULT number_out(long result, long value, long* out)
{
    *out = value;
    return result;
}

// ---- lists ----

template <class Self, class List, class Item, const QWIID* Id>
class DefinitionList : public ListObject<Self, Count::Plain, List, Item> {
public:
    void* face(const QWIID& id) { return same_id(&id, *Id) ? this->primary() : nullptr; }
};
class ClassList final
    : public DefinitionList<ClassList, QWIClassDefinitionList, QWIClassDefinition, &QWIID_QWIClassDefinitionList> {};
class VariableList final : public DefinitionList<VariableList, QWIVariableDefinitionList, QWIVariableDefinition,
                                                 &QWIID_QWIVariableDefinitionList> {};
class ScriptList final
    : public DefinitionList<ScriptList, QWIScriptDefinitionList, QWIScriptDefinition, &QWIID_QWIScriptDefinitionList> {};

// A new list of the definitions, each added through its face.
template <class Self, class List, class Item, class T>
QWRESULT list_out(long result, const std::vector<T*>& items, List** out)
{
    *out = nullptr;
    if (result < 0)
        return result;
    List* list = nullptr;
    if (hand_out<Self>(&list) < 0)
        return QWRESULT_FAIL;
    for (T* d : items)
        if (d && list->Add(static_cast<Item*>(adopt(d))) < 0) {
            list->Release();
            return QWRESULT_FAIL;
        }
    *out = list;
    return QWRESULT_OK;
}

// ---- type faces ----

#define QWI_TYPE_FACE_OPS(I)                                                                                   \
    QWRESULT QWAPI I##_GetName(I* This, QWIString** out)                                                      \
    {                                                                                                          \
        if (!out)                                                                                              \
            return QWRESULT_FAIL;                                                                              \
        std::string t;                                                                                         \
        return text_out(as<TypeDefinition>(This)->name(&t), t, out);                                           \
    }                                                                                                          \
    QWRESULT QWAPI I##_GetLibraryName(I* This, QWIString** out)                                               \
    {                                                                                                          \
        if (!out)                                                                                              \
            return QWRESULT_FAIL;                                                                              \
        std::string t;                                                                                         \
        return text_out(as<TypeDefinition>(This)->library_name(&t), t, out);                                   \
    }                                                                                                          \
    QWRESULT QWAPI I##_GetDataTypeOf(I* This, QWIString** out)                                                \
    {                                                                                                          \
        if (!out)                                                                                              \
            return QWRESULT_FAIL;                                                                              \
        std::string t;                                                                                         \
        return text_out(as<TypeDefinition>(This)->data_type_of(&t), t, out);                                   \
    }                                                                                                          \
    QWRESULT QWAPI I##_GetCategory(I* This, long* out)                                                        \
    {                                                                                                          \
        return out ? number_out(kOk, as<TypeDefinition>(This)->category, out) : QWRESULT_FAIL;                 \
    }                                                                                                          \
    QWRESULT QWAPI I##_GetIsVariableLength(I* This, long* out)                                                \
    {                                                                                                          \
        return out ? number_out(kOk, as<TypeDefinition>(This)->variable_length, out) : QWRESULT_FAIL;          \
    }                                                                                                          \
    QWRESULT QWAPI I##_GetIsSystemType(I* This, long* out)                                                    \
    {                                                                                                          \
        return out ? as<TypeDefinition>(This)->is_system_type(out) : QWRESULT_FAIL;                            \
    }                                                                                                          \
    QWRESULT QWAPI I##_GetIsVisualType(I* This, long* out)                                                    \
    {                                                                                                          \
        return out ? as<TypeDefinition>(This)->is_visual_type(out) : QWRESULT_FAIL;                            \
    }                                                                                                          \
    QWRESULT QWAPI I##_GetIsStructure(I* This, long* out)                                                     \
    {                                                                                                          \
        return out ? as<TypeDefinition>(This)->is_structure(out) : QWRESULT_FAIL;                              \
    }
#define QWI_TYPE_FACE_TABLE(I)                                                                                 \
    &query<I>, &add_ref<I>, &release<I>, &I##_GetName, &I##_GetLibraryName, &I##_GetDataTypeOf,               \
        &I##_GetCategory, &I##_GetIsVariableLength, &I##_GetIsSystemType, &I##_GetIsVisualType,               \
        &I##_GetIsStructure

QWI_TYPE_FACE_OPS(QWITypeDefinition)
QWI_TYPE_FACE_OPS(QWIEnumerationDefinition)
QWI_TYPE_FACE_OPS(QWIClassDefinition)

const QWITypeDefinitionVtbl kSimpleFace = {QWI_TYPE_FACE_TABLE(QWITypeDefinition)};

// ---- enumerations ----

long enum_item(const void* face, long item, EnumerationItem** out)
{
    EnumerationItem** items = nullptr;
    unsigned long count = 0;
    *out = nullptr;
    const long r = as<EnumerationDefinition>(face)->items(&items, &count);
    if (r < 0)
        return r;
    if (item < 1 || static_cast<unsigned long>(item) > count)
        return kNoItems;
    *out = items[item - 1];
    return kOk;
}
QWRESULT QWAPI enum_value(QWIEnumerationDefinition* This, long item, long* out)
{
    if (!out)
        return QWRESULT_FAIL;
    EnumerationItem* i = nullptr;
    const long r = enum_item(This, item, &i);
    return number_out(r, i ? i->value : 0, out);
}
QWRESULT QWAPI enum_name(QWIEnumerationDefinition* This, long item, QWIString** out)
{
    if (!out)
        return QWRESULT_FAIL;
    EnumerationItem* i = nullptr;
    const long r = enum_item(This, item, &i);
    return text_out(r, i ? i->item_name : std::string(), out);
}
QWRESULT QWAPI enum_count(QWIEnumerationDefinition* This, long* out)
{
    if (!out)
        return QWRESULT_FAIL;
    EnumerationItem** items = nullptr;
    unsigned long count = 0;
    const long r = as<EnumerationDefinition>(This)->items(&items, &count);
    return number_out(r, static_cast<long>(count), out);
}
const QWIEnumerationDefinitionVtbl kEnumerationFace = {QWI_TYPE_FACE_TABLE(QWIEnumerationDefinition), &enum_value,
                                                       &enum_name, &enum_count};

QWRESULT QWAPI item_name(QWIEnumerationItemDefinition* This, QWIString** out)
{
    return out ? text_out(kOk, as<EnumerationItem>(This)->item_name, out) : QWRESULT_FAIL;
}
QWRESULT QWAPI item_value(QWIEnumerationItemDefinition* This, long* out)
{
    return out ? number_out(kOk, as<EnumerationItem>(This)->value, out) : QWRESULT_FAIL;
}
const QWIEnumerationItemDefinitionVtbl kItemFace = {&query<QWIEnumerationItemDefinition>,
                                                    &add_ref<QWIEnumerationItemDefinition>,
                                                    &release<QWIEnumerationItemDefinition>, &item_name, &item_value};

// ---- classes ----

using CD = QWIClassDefinition;
ClassDefinition* cls(const void* face) { return as<ClassDefinition>(face); }

QWRESULT QWAPI class_ancestor(CD* This, CD** out)
{
    if (!out)
        return QWRESULT_FAIL;
    ClassDefinition* d = nullptr;
    const long r = cls(This)->ancestor(&d);
    return definition_out(r, d, out);
}
QWRESULT QWAPI class_within(CD* This, CD** out)
{
    if (!out)
        return QWRESULT_FAIL;
    ClassDefinition* d = nullptr;
    const long r = cls(This)->within_class(&d);
    return definition_out(r, d, out);
}
QWRESULT QWAPI class_autoinstantiate(CD* This, long* out)
{
    return out ? cls(This)->is_autoinstantiate(out) : QWRESULT_FAIL;
}
std::vector<Definition*> nested_of(ClassDefinition* d, long* result)
{
    Face** faces = nullptr;
    unsigned long count = 0;
    *result = d->nested_classes(&faces, &count);
    std::vector<Definition*> out;
    for (unsigned long i = 0; i < count; ++i)
        out.push_back(faces[i]->owner);
    return out;
}
template <class T>
T* at(const std::vector<T*>& list, long index)
{
    return index >= 0 && static_cast<size_t>(index) < list.size() ? list[index] : nullptr;
}
QWRESULT QWAPI class_nested(CD* This, long index, CD** out)
{
    if (!out)
        return QWRESULT_FAIL;
    long r = 0;
    const std::vector<Definition*> list = nested_of(cls(This), &r);
    return definition_out(r < 0 ? r : (at(list, index) ? kOk : kNone), at(list, index), out);
}
QWRESULT QWAPI class_nested_list(CD* This, QWIClassDefinitionList** out)
{
    if (!out)
        return QWRESULT_FAIL;
    long r = 0;
    const std::vector<Definition*> list = nested_of(cls(This), &r);
    return list_out<ClassList, QWIClassDefinitionList, QWIClassDefinition>(r, list, out);
}
QWRESULT QWAPI class_variable(CD* This, long index, QWIVariableDefinition** out)
{
    if (!out)
        return QWRESULT_FAIL;
    const std::vector<VariableDefinition*>* list = nullptr;
    const long r = cls(This)->variables(&list);
    return definition_out(r < 0 ? r : (at(*list, index) ? kOk : kNone), at(*list, index), out);
}
QWRESULT QWAPI class_variable_list(CD* This, QWIVariableDefinitionList** out)
{
    if (!out)
        return QWRESULT_FAIL;
    const std::vector<VariableDefinition*>* list = nullptr;
    const long r = cls(This)->variables(&list);
    return list_out<VariableList, QWIVariableDefinitionList, QWIVariableDefinition>(r, *list, out);
}
QWRESULT QWAPI class_routine(CD* This, long index, QWIScriptDefinition** out)
{
    if (!out)
        return QWRESULT_FAIL;
    const std::vector<ScriptDefinition*>* list = nullptr;
    const long r = cls(This)->scripts(&list);
    return definition_out(r < 0 ? r : (at(*list, index) ? kOk : kNone), at(*list, index), out);
}
QWRESULT QWAPI class_routine_list(CD* This, QWIScriptDefinitionList** out)
{
    if (!out)
        return QWRESULT_FAIL;
    const std::vector<ScriptDefinition*>* list = nullptr;
    const long r = cls(This)->scripts(&list);
    return list_out<ScriptList, QWIScriptDefinitionList, QWIScriptDefinition>(r, *list, out);
}
QWRESULT QWAPI class_find_matching(CD* This, QWIString* name, QWIString** types, long count, QWIScriptDefinition** out)
{
    const char* function = text_of(name);
    if (!out || !function || !types || count <= 0)
        return QWRESULT_FAIL;
    *out = nullptr;
    std::vector<std::string> texts;
    for (long i = 0; i < count; ++i) {
        const char* t = text_of(types[i]);
        if (!t)
            return QWRESULT_FAIL;
        texts.emplace_back(t);
    }
    ScriptDefinition* found = cls(This)->find_matching_function(function, texts);
    return definition_out(found ? kOk : kNone, found, out);
}
QWRESULT QWAPI class_binary_entry(CD* This, QWIString** out)
{
    if (!out)
        return QWRESULT_FAIL;
    ClassDefinition* d = cls(This);
    std::string library, name;
    long r = d->library_name(&library);
    if (r >= 0)
        r = d->name(&name);
    if (r < 0)
        return text_out(r, "", out);
    std::string text;
    if (LMI_LIBRARY* lib = LMI_OpenLibrary(d->runtime()->storage, library.c_str(), LMI_MODE_READ, 0)) {
        if (char* hex = LMI_GetHexAsciiForEntry(d->runtime()->storage, lib, (name + ".bin").c_str())) {
            text = hex;
            qwstg_fee(d->runtime()->storage, hex);
        }
        LMI_CloseLibrary(lib);
    }
    return text_out(kOk, text, out);
}
QWRESULT QWAPI class_num_nested(CD* This, long* out)
{
    if (!out)
        return QWRESULT_FAIL;
    long r = 0;
    const std::vector<Definition*> list = nested_of(cls(This), &r);
    return number_out(r, static_cast<long>(list.size()), out);
}
QWRESULT QWAPI class_num_variables(CD* This, long* out)
{
    if (!out)
        return QWRESULT_FAIL;
    const std::vector<VariableDefinition*>* list = nullptr;
    const long r = cls(This)->variables(&list);
    return number_out(r, static_cast<long>(list->size()), out);
}
QWRESULT QWAPI class_num_scripts(CD* This, long* out)
{
    if (!out)
        return QWRESULT_FAIL;
    const std::vector<ScriptDefinition*>* list = nullptr;
    const long r = cls(This)->scripts(&list);
    return number_out(r, static_cast<long>(list->size()), out);
}

// ---- property sets: the named texts design tools attach to classes, routines, arguments and
// instance variables, as the group layer hands them over (an ancestor's pairs first)

using PropertySet = std::vector<std::pair<std::string, std::string>>;

class PropertyCollector final : public OB_PROP_RECEIVER {
public:
    explicit PropertyCollector(PropertySet* pairs) : pairs_(pairs) {}
    HRESULT __stdcall QueryInterface(REFIID, void** out) override
    {
        if (out)
            *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG __stdcall AddRef() override { return 1; }
    ULONG __stdcall Release() override { return 1; }
    HRESULT __stdcall Reserved3() override { return S_OK; }
    HRESULT __stdcall Receive(StringValue* name, StringValue* value) override
    {
        pairs_->emplace_back(text_of_value(name), text_of_value(value));
        return S_OK;
    }

private:
    static std::string text_of_value(StringValue* v)
    {
        const char* t = nullptr;
        return v && v->GetText(&t) >= 0 && t ? t : "";
    }
    PropertySet* pairs_;
};

unsigned long class_handle(unsigned short class_id, unsigned short group)
{
    return (static_cast<unsigned long>(class_id) << 16) | group;
}

// The set of the definition behind a face; empty for kinds that have none (shared and global
// variables, simple types, enumerations).
PropertySet properties_of(const void* face)
{
    PropertySet pairs;
    Definition* d = owner_of(face);
    obthis* rt = d ? d->runtime() : nullptr;
    if (!rt)
        return pairs;
    PropertyCollector collector(&pairs);
    if (auto* c = dynamic_cast<ClassDefinition*>(d)) {
        ob_get_class_property_set(rt, class_handle(c->type, c->group), &collector);
    } else if (auto* sd = dynamic_cast<ScriptDefinition*>(d)) {
        ob_get_routine_property_set(rt, class_handle(sd->declaring_class, sd->group), sd->vtable_id, &collector);
    } else if (auto* v = dynamic_cast<VariableDefinition*>(d)) {
        const unsigned long handle = class_handle(v->owner_class, v->group);
        if (v->argument_form) {
            ob_get_routine_arg_property_set(rt, handle, v->vtable_id, v->index, &collector);
        } else if (v->kind == kInstance) {
            // An instance variable is known to the group's properties by its field index.
            OB_GROUP* g = resolve_group(rt, v->group);
            unsigned short id = v->owner_class;
            OB_CLASS_ENTRY* owner = g ? ob_get_class_entry(rt, &g, &id) : nullptr;
            const std::string name = v->name();
            const unsigned short field =
                owner ? ob_type_field_search(rt, g, id, name.c_str(), nullptr, nullptr) : static_cast<unsigned short>(0xFFFF);
            if (field != 0xFFFF)
                ob_get_field_property_set(rt, handle, field, &collector);
        }
    }
    return pairs;
}

// Name and value by zero-based position: the empty string past the end.
template <class I>
QWRESULT property_text(I* This, long position, bool value, QWIString** out)
{
    if (!out)
        return QWRESULT_FAIL;
    const PropertySet pairs = properties_of(This);
    if (position < 0 || static_cast<size_t>(position) >= pairs.size())
        return text_out(kOk, "", out);
    const auto& pair = pairs[static_cast<size_t>(position)];
    return text_out(kOk, value ? pair.second : pair.first, out);
}
template <class I>
QWRESULT QWAPI property_name(I* This, long position, QWIString** out)
{
    return property_text(This, position, false, out);
}
template <class I>
QWRESULT QWAPI property_value(I* This, long position, QWIString** out)
{
    return property_text(This, position, true, out);
}
// The position and value of the first pair of that name (exact comparison); 0 and the empty
// string when none.
template <class I>
QWRESULT QWAPI property_find(I* This, long* position, QWIString* name, QWIString** value)
{
    const char* wanted = text_of(name);
    if (!position || !wanted || !value)
        return QWRESULT_FAIL;
    *position = 0;
    const PropertySet pairs = properties_of(This);
    for (size_t i = 0; i < pairs.size(); ++i)
        if (pairs[i].first == wanted) {
            *position = static_cast<long>(i);
            return text_out(kOk, pairs[i].second, value);
        }
    return text_out(kOk, "", value);
}
template <class I>
QWRESULT QWAPI property_count(I* This, long* out)
{
    return out ? number_out(kOk, static_cast<long>(properties_of(This).size()), out) : QWRESULT_FAIL;
}

const QWIClassDefinitionVtbl kClassFace = {QWI_TYPE_FACE_TABLE(QWIClassDefinition),
                                           &class_ancestor,
                                           &class_within,
                                           &class_autoinstantiate,
                                           &class_nested,
                                           &class_nested_list,
                                           &class_variable,
                                           &class_variable_list,
                                           &class_routine,
                                           &class_routine_list,
                                           &class_find_matching,
                                           &class_binary_entry,
                                           &class_num_nested,
                                           &class_num_variables,
                                           &class_num_scripts,
                                           &property_name<CD>,
                                           &property_value<CD>,
                                           &property_find<CD>,
                                           &property_count<CD>};

// ---- scripts ----

using SD = QWIScriptDefinition;
ScriptDefinition* script(const void* face) { return as<ScriptDefinition>(face); }

QWRESULT QWAPI script_name(SD* This, QWIString** out)
{
    if (!out)
        return QWRESULT_FAIL;
    ScriptDefinition* d = script(This);
    return text_out(d->proto() ? kOk : kNone, d->name(), out);
}
QWRESULT QWAPI script_signature(SD* This, QWIString** out)
{
    if (!out)
        return QWRESULT_FAIL;
    OB_GROUP* g = nullptr;
    const OB_PROTO* p = script(This)->proto(&g);
    const OB_CONPOOL* pool = p && g->typedefs ? g->typedefs->arg_pool : nullptr;
    const char* text = pool ? ob_conpool_text(pool, p->signature) : nullptr;
    return text_out(p ? kOk : kNone, text ? text : "", out);
}
QWRESULT QWAPI script_kind(SD* This, long* out) { return out ? script(This)->kind(out) : QWRESULT_FAIL; }
QWRESULT QWAPI script_return_type(SD* This, QWITypeDefinition** out)
{
    if (!out)
        return QWRESULT_FAIL;
    TypeDefinition* t = nullptr;
    const long r = script(This)->return_type(&t);
    return definition_out(r, t, out);
}
QWRESULT QWAPI script_return_cardinality(SD* This, QWIVariableCardinalityDefinition** out)
{
    if (!out)
        return QWRESULT_FAIL;
    ScriptDefinition* d = script(This);
    return definition_out(d->proto() ? kOk : kNone, d->proto() ? d->return_cardinality() : nullptr, out);
}
QWRESULT QWAPI script_vtable(SD* This, long* out)
{
    ScriptDefinition* d = script(This);
    return out ? number_out(d->proto() ? kOk : kNone, d->vtable_id, out) : QWRESULT_FAIL;
}
QWRESULT QWAPI script_source(SD* This, QWIString** out)
{
    return out ? text_out(script(This)->proto() ? kOk : kNone, "", out) : QWRESULT_FAIL;
}
QWRESULT QWAPI script_scripted(SD* This, long* out) { return out ? script(This)->is_scripted(out) : QWRESULT_FAIL; }
QWRESULT QWAPI script_locally_defined(SD* This, long* out)
{
    return out ? script(This)->is_locally_defined(out) : QWRESULT_FAIL;
}
QWRESULT QWAPI script_locally_scripted(SD* This, long* out)
{
    return out ? script(This)->is_locally_scripted(out) : QWRESULT_FAIL;
}
QWRESULT prototype_text(SD* This, long wanted_kind, unsigned long OB_PROTO::*field, QWIString** out)
{
    if (!out)
        return QWRESULT_FAIL;
    ScriptDefinition* d = script(This);
    const OB_PROTO* p = d->proto();
    std::string text;
    if (p && (wanted_kind < 0 || d->routine_kind() == wanted_kind) && p->*field != 0xFFFF)
        text = d->text(p->*field);
    return text_out(p ? kOk : kNone, text, out);
}
QWRESULT QWAPI script_external(SD* This, QWIString** out) { return prototype_text(This, 0x400, &OB_PROTO::library, out); }
QWRESULT QWAPI script_system(SD* This, QWIString** out) { return prototype_text(This, 0xA00, &OB_PROTO::library, out); }
QWRESULT QWAPI script_alias(SD* This, QWIString** out) { return prototype_text(This, -1, &OB_PROTO::alias, out); }
QWRESULT QWAPI script_event_name(SD* This, QWIString** out)
{
    if (!out)
        return QWRESULT_FAIL;
    long id = -1;
    const long r = script(This)->event_id(&id);
    const auto name_of = ob_window_hooks().sys_event_name;
    const char* text = id >= 0 && name_of ? name_of(id) : nullptr;
    return text_out(r, text ? text : "", out);
}
QWRESULT QWAPI script_event_id(SD* This, long* out) { return out ? script(This)->event_id(out) : QWRESULT_FAIL; }
QWRESULT QWAPI script_rpc(SD* This, long* out)
{
    ScriptDefinition* d = script(This);
    return out ? number_out(d->proto() ? kOk : kNone, d->routine_kind() == 0x800 ? 1 : 0, out) : QWRESULT_FAIL;
}
QWRESULT QWAPI script_external_event(SD* This, long* out)
{
    const OB_PROTO* p = script(This)->proto();
    return out ? number_out(p ? kOk : kNone, p && (p->flags2 & 0x08) ? 1 : 0, out) : QWRESULT_FAIL;
}
QWRESULT QWAPI script_num_arguments(SD* This, long* out)
{
    if (!out)
        return QWRESULT_FAIL;
    const std::vector<VariableDefinition*>* list = nullptr;
    const long r = script(This)->arguments(&list);
    return number_out(r, r < 0 ? -1 : static_cast<long>(list->size()), out);
}
QWRESULT QWAPI script_argument(SD* This, long index, QWIVariableDefinition** out)
{
    if (!out)
        return QWRESULT_FAIL;
    const std::vector<VariableDefinition*>* list = nullptr;
    const long r = script(This)->arguments(&list);
    return definition_out(r < 0 ? r : (at(*list, index) ? kOk : kNone), at(*list, index), out);
}
QWRESULT QWAPI script_argument_list(SD* This, QWIVariableDefinitionList** out)
{
    if (!out)
        return QWRESULT_FAIL;
    const std::vector<VariableDefinition*>* list = nullptr;
    const long r = script(This)->arguments(&list);
    return list_out<VariableList, QWIVariableDefinitionList, QWIVariableDefinition>(r, *list, out);
}
QWRESULT QWAPI script_num_locals(SD* This, long* out)
{
    if (!out)
        return QWRESULT_FAIL;
    const std::vector<VariableDefinition*>* list = nullptr;
    const long r = script(This)->locals(&list);
    return number_out(r, r < 0 ? -1 : static_cast<long>(list->size()), out);
}
QWRESULT QWAPI script_local(SD* This, long index, QWIVariableDefinition** out)
{
    if (!out)
        return QWRESULT_FAIL;
    const std::vector<VariableDefinition*>* list = nullptr;
    const long r = script(This)->locals(&list);
    return definition_out(r < 0 ? r : (at(*list, index) ? kOk : kNone), at(*list, index), out);
}
QWRESULT QWAPI script_local_list(SD* This, QWIVariableDefinitionList** out)
{
    if (!out)
        return QWRESULT_FAIL;
    const std::vector<VariableDefinition*>* list = nullptr;
    const long r = script(This)->locals(&list);
    return list_out<VariableList, QWIVariableDefinitionList, QWIVariableDefinition>(r, *list, out);
}
QWRESULT QWAPI script_access(SD* This, long* out) { return out ? script(This)->access(out) : QWRESULT_FAIL; }
QWRESULT QWAPI script_thrown(SD* This, long index, CD** out)
{
    if (!out)
        return QWRESULT_FAIL;
    const std::vector<ClassDefinition*>* list = nullptr;
    const long r = script(This)->thrown_classes(&list);
    return definition_out(r < 0 ? r : (at(*list, index) ? kOk : kNone), at(*list, index), out);
}
QWRESULT QWAPI script_num_thrown(SD* This, long* out)
{
    if (!out)
        return QWRESULT_FAIL;
    const std::vector<ClassDefinition*>* list = nullptr;
    const long r = script(This)->thrown_classes(&list);
    return number_out(r, r < 0 ? -1 : static_cast<long>(list->size()), out);
}
const QWIScriptDefinitionVtbl kScriptFace = {
    &query<SD>,           &add_ref<SD>,         &release<SD>,          &script_name,           &script_signature,
    &script_kind,         &script_return_type,  &script_return_cardinality, &script_vtable,    &script_source,
    &script_scripted,     &script_locally_defined, &script_locally_scripted, &script_external, &script_system,
    &script_alias,        &script_event_name,   &script_event_id,      &script_rpc,            &script_external_event,
    &script_num_arguments, &script_argument,    &script_argument_list, &script_num_locals,     &script_local,
    &script_local_list,   &script_access,       &property_name<SD>,    &property_value<SD>,     &property_find<SD>,
    &property_count<SD>,  &script_thrown,       &script_num_thrown};

// ---- variables ----

using VD = QWIVariableDefinition;
VariableDefinition* variable(const void* face) { return as<VariableDefinition>(face); }

QWRESULT QWAPI variable_name(VD* This, QWIString** out)
{
    return out ? text_out(kOk, variable(This)->name(), out) : QWRESULT_FAIL;
}
QWRESULT QWAPI variable_type(VD* This, QWITypeDefinition** out)
{
    if (!out)
        return QWRESULT_FAIL;
    TypeDefinition* t = nullptr;
    const long r = variable(This)->type_info(&t);
    return definition_out(r, t, out);
}
QWRESULT QWAPI variable_cardinality(VD* This, long* out)
{
    if (!out)
        return QWRESULT_FAIL;
    VariableCardinality* c = nullptr;
    const long r = variable(This)->cardinality(&c);
    return number_out(r, c ? c->cardinality : 0, out);
}
QWRESULT QWAPI variable_cardinality_definition(VD* This, QWIVariableCardinalityDefinition** out)
{
    if (!out)
        return QWRESULT_FAIL;
    VariableCardinality* c = nullptr;
    const long r = variable(This)->cardinality(&c);
    return definition_out(r, c, out);
}
// The node a variable starts from: an instance variable's in its class's instance image, another
// the declaration's own (a constant resolved); an argument has none. False without a value.
bool initial_node(VariableDefinition* d, OT_DATA_NODE* out)
{
    const OB_LOOKUP_ENTRY* e = d->table_entry();
    obthis* rt = d->runtime();
    if (!e || !rt)
        return false;
    OT_DATA_NODE n = {e->data, e->flags, e->type};
    if (d->kind == kInstance) {
        OB_GROUP* g = resolve_group(rt, d->group);
        unsigned short id = d->owner_class;
        OB_CLASS_ENTRY* owner = g ? ob_get_class_entry(rt, &g, &id) : nullptr;
        const std::string name = d->name();
        const unsigned short slot = owner ? ob_type_field_search(rt, g, id, name.c_str(), nullptr, nullptr)
                                          : static_cast<unsigned short>(0xFFFF);
        if (owner && !owner->image)
            ob_build_instance_image(rt, g, id);
        if (owner && owner->image && owner->record && slot < owner->record->image_items)
            n = {owner->image[slot].data, owner->image[slot].flags, owner->image[slot].type};
    }
    if (ot_node_is_array(&n))
        return false;
    if (ot_node_style(&n) == OT_STYLE_CONST)
        ot_resolve_const_ref(rt, resolve_group(rt, d->group), &n);
    *out = n;
    return true;
}

// A value over a copy of the initial node, in a session over the definition's runtime; an
// argument's initial value is a null integer, an array variable has none.
QWRESULT QWAPI variable_initial_value(VD* This, QWIValue** out)
{
    if (!out)
        return QWRESULT_FAIL;
    *out = nullptr;
    VariableDefinition* d = variable(This);
    obthis* rt = d->runtime();
    if (!rt)
        return kNone;
    OT_DATA_NODE node = {0, static_cast<unsigned short>(OT_FLAGS_INLINE16 | OT_FLAG_NULL), OT_TYPE_INT};
    if (d->kind != kArgument && !initial_node(d, &node))
        return kNone;
    QWISessionRuntime* session = nullptr;
    if (CreateQWISessionRuntime(rt, &session) < 0)
        return QWRESULT_FAIL;
    QWISession* primary = nullptr;
    QWRESULT r = session->QueryInterface(&QWIID_QWISession, reinterpret_cast<void**>(&primary));
    session->Release();
    QWIValueRuntime* value = nullptr;
    if (r >= 0) {
        r = CreateQWIValueRuntime(&node, primary, &value);
        primary->Release();
    }
    if (r < 0)
        return r;
    r = value->QueryInterface(&QWIID_QWIValue, reinterpret_cast<void**>(out));
    value->Release();
    return r;
}
#define QWI_VARIABLE_FLAG(fn, op)                                                   \
    QWRESULT QWAPI fn(VD* This, long* out) { return out ? variable(This)->op(out) : QWRESULT_FAIL; }
QWI_VARIABLE_FLAG(variable_overrides, overrides_ancestor_value)
QWI_VARIABLE_FLAG(variable_read, read_access)
QWI_VARIABLE_FLAG(variable_write, write_access)
QWI_VARIABLE_FLAG(variable_constant, is_constant)
QWI_VARIABLE_FLAG(variable_argument_kind, argument_kind)
QWI_VARIABLE_FLAG(variable_locally_defined, is_locally_defined)
QWRESULT QWAPI variable_kind(VD* This, long* out)
{
    return out ? number_out(kOk, variable(This)->kind, out) : QWRESULT_FAIL;
}
QWRESULT QWAPI variable_user_defined(VD* This, long* out)
{
    return out ? number_out(kOk, variable(This)->user_defined, out) : QWRESULT_FAIL;
}
QWRESULT QWAPI variable_dimensions(VD* This, long* out)
{
    if (!out)
        return QWRESULT_FAIL;
    VariableCardinality* c = nullptr;
    const long r = variable(This)->cardinality(&c);
    if (r < 0)
        return number_out(r, 0, out);
    if (!c->cardinality)
        return number_out(kDoesNotApply, 0, out);
    return number_out(kOk, static_cast<long>(c->bounds().size()), out);
}
QWRESULT QWAPI variable_dimension_bounds(VD* This, long dimension, long* bounds)
{
    if (!bounds)
        return QWRESULT_FAIL;
    bounds[0] = bounds[1] = 0;
    VariableCardinality* c = nullptr;
    const long r = variable(This)->cardinality(&c);
    if (r < 0)
        return r;
    if (!c->cardinality || dimension < 1 || static_cast<size_t>(dimension) > c->bounds().size())
        return kDoesNotApply;
    bounds[0] = c->bounds()[dimension - 1]->lower;
    bounds[1] = c->bounds()[dimension - 1]->upper;
    return QWRESULT_OK;
}
const QWIVariableDefinitionVtbl kVariableFace = {
    &query<VD>,          &add_ref<VD>,           &release<VD>,           &variable_name,
    &variable_type,      &variable_cardinality,  &variable_cardinality_definition, &variable_initial_value,
    &variable_overrides, &variable_read,         &variable_write,        &variable_constant,
    &variable_argument_kind, &variable_kind,     &variable_locally_defined, &variable_user_defined,
    &variable_dimensions, &variable_dimension_bounds, &property_name<VD>, &property_value<VD>,
    &property_find<VD>,  &property_count<VD>};

// ---- cardinality ----

using KD = QWIVariableCardinalityDefinition;
QWRESULT QWAPI cardinality_value(KD* This, long* out)
{
    return out ? number_out(kOk, as<VariableCardinality>(This)->cardinality, out) : QWRESULT_FAIL;
}
QWRESULT cardinality_bound(KD* This, long dimension, bool upper, long* out)
{
    if (!out)
        return QWRESULT_FAIL;
    const std::vector<ArrayBounds*>& bounds = as<VariableCardinality>(This)->bounds();
    if (dimension < 1 || static_cast<size_t>(dimension) > bounds.size())
        return number_out(kNone, 0, out);
    const ArrayBounds* b = bounds[dimension - 1];
    return number_out(kOk, upper ? b->upper : b->lower, out);
}
QWRESULT QWAPI cardinality_lower(KD* This, long dimension, long* out) { return cardinality_bound(This, dimension, false, out); }
QWRESULT QWAPI cardinality_upper(KD* This, long dimension, long* out) { return cardinality_bound(This, dimension, true, out); }
QWRESULT QWAPI cardinality_dimensions(KD* This, long* out)
{
    return out ? number_out(kOk, static_cast<long>(as<VariableCardinality>(This)->bounds().size()), out)
               : QWRESULT_FAIL;
}
const QWIVariableCardinalityDefinitionVtbl kCardinalityFace = {&query<KD>,         &add_ref<KD>,     &release<KD>,
                                                               &cardinality_value, &cardinality_lower,
                                                               &cardinality_upper, &cardinality_dimensions};

const void* table_for(Definition* d)
{
    if (auto* t = dynamic_cast<TypeDefinition*>(d)) {
        switch (t->category) {
        case kSimple:
            return &kSimpleFace;
        case kEnumeration:
            return dynamic_cast<EnumerationDefinition*>(d) ? static_cast<const void*>(&kEnumerationFace)
                                                            : static_cast<const void*>(&kSimpleFace);
        default:
            return dynamic_cast<ClassDefinition*>(d) ? static_cast<const void*>(&kClassFace)
                                                      : static_cast<const void*>(&kSimpleFace);
        }
    }
    if (dynamic_cast<ScriptDefinition*>(d))
        return &kScriptFace;
    if (dynamic_cast<VariableDefinition*>(d))
        return &kVariableFace;
    if (dynamic_cast<VariableCardinality*>(d))
        return &kCardinalityFace;
    if (dynamic_cast<EnumerationItem*>(d))
        return &kItemFace;
    return nullptr;  // the array bounds keep the table they were made with
}

// The definition found through a session made for the library list: it keeps that session, and
// carries only the caller's reference.
template <class Out>
QWRESULT find_with_own_session(QWIString* name, QWIString* libraries, Out** out,
                               QWRESULT (QWAPI QWISession::*find)(QWIString*, Out**))
{
    if (!out)
        return QWRESULT_FAIL;
    *out = nullptr;
    if (!name || !libraries)
        return QWRESULT_FAIL;
    QWISession* session = nullptr;
    if (CreateQWISession(nullptr, libraries, 1, nullptr, &session) < 0 || !session)
        return QWRESULT_FAIL;
    Out* found = nullptr;
    const QWRESULT r = (session->*find)(name, &found);
    Definition* d = r >= 0 ? owner_of(found) : nullptr;
    if (!d) {
        session->Release();
        return r < 0 ? r : QWRESULT_FAIL;
    }
    if (d->held)  // found before through another creator: the session given then is kept
        session->Release();
    else
        d->held = session;
    *out = found;
    return r;
}

}  // namespace

void* adopt_definition_face(void* face) { return face ? adopt(owner_of(face)) : nullptr; }

}  // namespace qw::component

using namespace qw::component;

extern "C" {

QWRESULT QWAPI CreateQWIClassDefList(QWIClassDefinitionList** out) { return hand_out<ClassList>(out); }
QWRESULT QWAPI CreateQWIVariableDefList(QWIVariableDefinitionList** out) { return hand_out<VariableList>(out); }
QWRESULT QWAPI CreateQWIScriptDefList(QWIScriptDefinitionList** out) { return hand_out<ScriptList>(out); }

QWRESULT QWAPI CreateQWIClassDef(QWIString* name, QWIString* libraries, QWIClassDefinition** out)
{
    return find_with_own_session(name, libraries, out, &QWISession::FindClassDefinition);
}

QWRESULT QWAPI CreateQWIScriptDef(QWIString* name, QWIString* libraries, QWIScriptDefinition** out)
{
    return find_with_own_session(name, libraries, out, &QWISession::FindScriptDefinition);
}

QWRESULT QWAPI CreateQWITypeDef(QWIString* name, QWIString* libraries, QWITypeDefinition** out)
{
    return find_with_own_session(name, libraries, out, &QWISession::FindTypeDefinition);
}

}  // extern "C"
