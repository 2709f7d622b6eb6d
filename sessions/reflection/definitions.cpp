// The native definition objects: their counting with group pinning, their script objects and
// component faces, the type definitions (simple, enumeration, class) with their items, ancestors,
// enclosing and nested classes, and the ArrayBounds objects.
// Relies on the object manager's groups, types and hierarchy, the interpreter's class names and
// runtime errors, and the native-object binding.
#include "sessions/reflection/definitions.h"

#include <windows.h>

#include <cstring>
#include <utility>
#include <vector>

#include "foundation/foundation.h"
#include "interpreter/interpreter.h"
#include "sessions/sessions.h"

namespace qw::reflection {

namespace {

constexpr long kErrOpenPainter = 20588;  // "Cannot ask for ClassDefinition Information on open painter: %s."
constexpr const char* kNoTypeText = "[No Type]";

// Face ids.
constexpr GUID kDefinitionId = {0x7EF297F0, 0x95A5, 0x11D0, {0x8E, 0xCF, 0x00, 0x80, 0x5F, 0x8A, 0x5E, 0x23}};
constexpr GUID kTypeDefinitionId = {0x9EC821C0, 0x9590, 0x11D0, {0x8E, 0xCF, 0x00, 0x80, 0x5F, 0x8A, 0x5E, 0x23}};
constexpr GUID kSimpleTypeId = {0xF2E27720, 0xA63E, 0x11D0, {0x8E, 0xE1, 0x00, 0x80, 0x5F, 0x8A, 0x5E, 0x23}};
constexpr GUID kEnumerationId = {0xF5FB8970, 0xA63E, 0x11D0, {0x8E, 0xE1, 0x00, 0x80, 0x5F, 0x8A, 0x5E, 0x23}};
constexpr GUID kEnumerationItemId = {0x996A1550, 0x95A5, 0x11D0, {0x8E, 0xCF, 0x00, 0x80, 0x5F, 0x8A, 0x5E, 0x23}};
// The array-bounds face answers the id of the component value API's bounds interface.
constexpr GUID kArrayBoundsId = {0x08851B37, 0x9A48, 0x11D0, {0x98, 0xB6, 0x00, 0x80, 0x5F, 0x8A, 0x0D, 0xA5}};

Definition* owner_of(void* face) { return face ? static_cast<Face*>(face)->owner : nullptr; }

// Hands back the same face for each id the definition accepts, so one object serves all its views.
// The reference goes through the virtual add_ref, which means that a query can be the step that
// pins the group. The caller owes a release.
long __stdcall face_query(void* face, const GUID* id, void** out)
{
    Definition* d = owner_of(face);
    if (!d || !id || !out)
        return kComponentFailure;
    if (!d->answers(*id))
        return kComponentFailure;
    d->add_ref();
    *out = face;
    return 0;
}
unsigned long __stdcall face_add_ref(void* face)
{
    Definition* d = owner_of(face);
    return d ? static_cast<unsigned long>(d->add_ref()) : 0;
}
unsigned long __stdcall face_release(void* face)
{
    Definition* d = owner_of(face);
    return d ? static_cast<unsigned long>(d->release()) : 0;
}

// The faces' first three operations. The component layer gives a face the full table of its
// view before it hands the face to a host (sessions/component/definitions.cpp).
const void* const kTypeFace[] = {reinterpret_cast<const void*>(&face_query),
                                 reinterpret_cast<const void*>(&face_add_ref),
                                 reinterpret_cast<const void*>(&face_release)};

// The cast holds because the bounds operations are reached through kBoundsFace, which only the
// ArrayBounds constructor installs.
ArrayBounds* bounds_of(void* face) { return static_cast<ArrayBounds*>(owner_of(face)); }
long __stdcall bounds_get_lower(void* face, long* out)
{
    if (!out)
        return kComponentFailure;
    *out = bounds_of(face)->lower;
    return 0;
}
long __stdcall bounds_set_lower(void* face, long value)
{
    bounds_of(face)->lower = value;
    return 0;
}
long __stdcall bounds_get_upper(void* face, long* out)
{
    if (!out)
        return kComponentFailure;
    *out = bounds_of(face)->upper;
    return 0;
}
long __stdcall bounds_set_upper(void* face, long value)
{
    bounds_of(face)->upper = value;
    return 0;
}
// Callers find an operation by its position, so the order is fixed: query and counting at 0 to 2,
// the lower bound's get and set at 3 and 4, the upper bound's at 5 and 6.
const void* const kBoundsFace[] = {
    reinterpret_cast<const void*>(&face_query),       reinterpret_cast<const void*>(&face_add_ref),
    reinterpret_cast<const void*>(&face_release),     reinterpret_cast<const void*>(&bounds_get_lower),
    reinterpret_cast<const void*>(&bounds_set_lower), reinterpret_cast<const void*>(&bounds_get_upper),
    reinterpret_cast<const void*>(&bounds_set_upper)};

// True for 0x4000 to 0xFFFF except 0xC000, which is kNoType. kRootClass, 16480 or 0x4060, is a
// class handle but not a group handle; 0x8001 is both.
bool is_class_handle(unsigned short type) { return type != kNoType && (type & 0xC000) != 0; }
bool is_group_handle(unsigned short type) { return (type & 0xC000) == 0x8000; }

}  // namespace

bool same_id(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Tries the system group, then the group already loaded in the id's entry, and searches only when
// neither fits. A null runtime or kNoGroup gives null.
OB_GROUP* resolve_group(obthis* runtime, unsigned short id)
{
    if (!runtime || id == kNoGroup)
        return nullptr;
    runtime->last_group = nullptr;
    runtime->last_group_id = kNoGroup;
    if (id == runtime->system_group_id && runtime->system_group)
        return runtime->system_group;
    if (OB_GROUP_ENTRY* e = ob_group_entry(runtime, id); e && e->slot && e->slot->group)
        return e->slot->group;
    return ob_group_data_srch(runtime, id);
}

// ---- the base ----

Definition::Definition(OB_TYPEINFO_SESSION* r) : record(r)
{
    // The base has no table to offer; each derived constructor in this file puts in its own.
    // ob_definition_session answers null for a face whose table is still null.
    face_.table = nullptr;
    face_.owner = this;
    if (record)
        record->built.insert(this);
}

Definition::~Definition()
{
    // An instance left with its pointer would reach freed memory. The field is cleared only while
    // it still points here, so an instance since bound to another native object keeps that
    // binding.
    if (script) {
        OB_RTINST* instance = script;
        script = nullptr;
        if (ob_get_native_ptr_field(script_session, instance) == this)
            ob_set_native_ptr_field(script_session, instance, nullptr);
    }
    if (record)
        record->built.erase(this);
}

OB_RTINST* Definition::script_object(obthis* s) { return ob_native_script_object(s, this, script); }

void Definition::attach_script_object(obthis* s, OB_RTINST* instance)
{
    // Attaching null only forgets the instance; its native pointer field is not written here.
    if (instance == script)
        return;
    script = instance;
    script_session = s;
    if (instance)
        ob_set_native_ptr_field(s, instance, this);
}

// Only the step from 0 to 1 pins: it locks the group and takes a reference on the record, so both
// outlast the script's use of the definition. If the lock is refused, the error is raised and the
// count still grows, but neither flag is set, and the last release then gives back nothing.
long Definition::add_ref()
{
    const unsigned short pinned_id = pinned_group();
    obthis* rt = runtime();
    if (refs == 0 && pinned_id != kNoGroup && rt) {
        bool pinned = true;
        // The system group counts as pinned without a lock. took_lock_ stays false, while the
        // record reference is taken as usual.
        if (pinned_id != rt->system_group_id) {
            pinned = ob_lock_group_readwrite(rt, pinned_id) != 0;
            if (pinned)
                took_lock_ = true;
            else {
                const char* group = ob_get_group_name(rt, pinned_id);
                _rt_formatted_error(rt, kErrOpenPainter, group ? group : "");
            }
        }
        if (pinned && record) {
            ++record->refs;
            took_record_ = true;
        }
    }
    return ++refs;
}

long Definition::release()
{
    const long left = --refs;
    if (left != 0)
        return left;
    // Only what the first reference took is given back.
    OB_TYPEINFO_SESSION* r = record;
    // These values go into locals because the members are gone after "delete this". The unlock
    // must come before the delete, since it asks the object for runtime() and pinned_group(). The
    // record must be released after it, since the destructor still erases the definition from
    // record->built.
    const bool give_record = took_record_;
    void* kept = std::exchange(held, nullptr);
    if (took_lock_)
        ob_unlock_group_readlock(runtime(), pinned_group());
    took_lock_ = took_record_ = false;
    // A cached definition stays alive at a count of 0, and its next add_ref pins again.
    if (!cache_owned)
        delete this;
    if (give_record)
        ob_release_typeinfo_session(r);
    // Last: the object kept may end the runtime the definition lived in.
    if (kept) {
        // Only the start of the component object's table is described: release is its third entry,
        // after query and add_ref.
        struct Counted {
            const struct {
                void* query;
                void* add_ref;
                unsigned long(__stdcall* release)(void*);
            }* table;
        };
        static_cast<Counted*>(kept)->table->release(kept);
    }
    return 0;
}

OB_RTINST* definition_script_object(Definition* d, obthis* s)
{
    if (!d)
        return nullptr;
    // An existing script object is returned without another reference, so repeated calls hold one
    // reference between them, not one each.
    if (d->script)
        return d->script_object(s);
    // The reference is taken before the object is made: a group lock refused raises its error,
    // whose exception is made and constructed at call depth 0, and the collection that ends that
    // call takes any instance nothing refers to, as the new script object would be.
    const bool pins = d->pinned_group() != kNoGroup;
    if (pins)
        d->add_ref();
    OB_RTINST* instance = d->script_object(s);
    // Takes back the reference made above. If it was the only one and the definition is not
    // cache_owned, this deletes d, so a caller that pins a group and gets null must not use d
    // again.
    if (!instance && pins)
        d->release();
    return instance;
}

// ---- type definitions ----

TypeDefinition::TypeDefinition(OB_TYPEINFO_SESSION* r, unsigned short t, unsigned short g, long c, unsigned short p,
                               long owned)
    : Definition(r)
{
    face_.table = kTypeFace;
    init(t, g, c, p, owned);
}

// Sets the type fields and the ownership, but leaves refs, script and record alone. A cached
// definition can therefore be initialised again while a script object is bound to it.
void TypeDefinition::init(unsigned short t, unsigned short g, long c, unsigned short p, long owned)
{
    // release unlocks the group named here at that moment, not the one add_ref saw. The value must
    // stay the same from the first reference to the last.
    pinned = p;
    OB_GROUP* resolved = resolve_group(runtime(), g);
    type = data_type = t;
    group = data_group = g;
    // For a class with a group handle, the data type is the system class found among its
    // ancestors. Other types keep their own handle as data type. The call gets a copy of the group
    // pointer because it may change it; if it comes back null, the class's own group is used.
    if (c == kClass && t != kNoType && is_group_handle(t) && resolved) {
        OB_GROUP* ancestor_group = resolved;
        data_type = ob_get_ancestor_system_class(runtime(), &ancestor_group, t);
        data_group = ancestor_group ? ancestor_group->id : resolved->id;
    }
    if (c == kSimple && (t == OT_TYPE_STRING || t == OT_TYPE_ANY || t == OT_TYPE_BLOB)) {
        data_group = 0;
        variable_length = 1;
    } else {
        variable_length = 0;
    }
    category = c;
    cache_owned = owned;
}

const char* TypeDefinition::class_name() const
{
    switch (category) {
    case kSimple:
        return "SimpleTypeDefinition";
    case kEnumeration:
        return "EnumerationDefinition";
    default:
        return "ClassDefinition";
    }
}

bool TypeDefinition::answers(const GUID& id) const
{
    if (same_id(id, kDefinitionId))
        return true;
    switch (category) {
    case kSimple:
        return same_id(id, kSimpleTypeId);
    case kEnumeration:
        return same_id(id, kEnumerationId);
    default:
        return same_id(id, kTypeDefinitionId);
    }
}

// The empty name comes with kOk for kNoType, type 0 and a class without usable text. A class with
// a group handle is traced to its defining group, whose name goes in front unless it equals the
// class name: class "cb_ok" in group "w_main" gives "w_main`cb_ok", and class "w_main" there gives
// just "w_main".
long TypeDefinition::name(std::string* out)
{
    out->clear();
    if (type == kNoType)
        return kOk;
    obthis* rt = runtime();
    OB_GROUP* g = type == kGlobalFunctionsClass ? rt->system_group : resolve_group(rt, group);
    const char* text = type == 0 ? nullptr : ot_get_class_name(rt, g, type);
    if (!text || static_cast<unsigned char>(text[0]) == 1)
        return kOk;
    *out = text;
    if (is_group_handle(type) && g) {
        OB_GROUP* defining = g;
        unsigned short id = type;
        if (ob_class_indirect(rt, &defining, &id) == 1 && defining) {
            const char* group_name = ob_get_group_name(rt, defining->id);
            const char* class_text = ot_get_class_name(rt, defining, id);
            if (class_text)
                *out = class_text;
            if (group_name && std::strcmp(group_name, out->c_str()) != 0)
                *out = std::string(group_name) + "`" + *out;
        }
    }
    return kOk;
}

long TypeDefinition::library_name(std::string* out)
{
    out->clear();
    const char* library = group == kNoGroup ? nullptr : ob_get_group_lib(runtime(), group);
    if (!library)
        return kNone;
    *out = library;
    return kOk;
}

long TypeDefinition::data_type_of(std::string* out)
{
    // The upper test also catches kNoType, 0xC000, which would otherwise go to the name lookup.
    if (data_type == 0 || data_type > 0xBFFF) {
        *out = kNoTypeText;
        return kOk;
    }
    obthis* rt = runtime();
    const char* text = ot_get_class_name(rt, resolve_group(rt, data_group), data_type);
    *out = text ? text : "";
    return kOk;
}

long TypeDefinition::is_system_type(long* out)
{
    *out = 0;
    if (type == kNoType)
        return kNone;
    if (type < 0x4000)
        return kOk;
    OB_GROUP* g = resolve_group(runtime(), group);
    unsigned short id = type;
    // The top bits count only after the handle is resolved to its defining class: 0x4060 gives 1
    // and 0x8001 gives 0. A class that cannot be resolved leaves 0 with kOk.
    if (g && ob_class_indirect(runtime(), &g, &id) == 1)
        *out = (id & 0xC000) == 0x4000 ? 1 : 0;
    return kOk;
}

long TypeDefinition::has_ancestor(unsigned short system_class, long* out)
{
    *out = 0;
    obthis* rt = runtime();
    OB_GROUP* g = resolve_group(rt, group);
    // A simple type, or a class whose group cannot be resolved, leaves 0 with kOk, so 0 does not
    // prove that the class was examined.
    if (is_class_handle(type) && g && rt->system_group) {
        long status = 0;
        *out = ob_is_an_ancestor(rt, g, type, rt->system_group, system_class, &status) == 1 ? 1 : 0;
    }
    return kOk;
}

// The new object starts with no references. With owned 0 its last release deletes it; otherwise
// release leaves it alive. A handle from 0x4000 up whose group cannot be resolved becomes a class
// definition.
TypeDefinition* make_type_definition(OB_TYPEINFO_SESSION* record, unsigned short type, unsigned short group,
                                     unsigned short pinned, long owned)
{
    if (type < 0x4000)
        return new TypeDefinition(record, type, group, kSimple, pinned, owned);
    OB_GROUP* g = resolve_group(record->runtime, group);
    if (g && ob_is_type_enum(record->runtime, g, type) == 1)
        return new EnumerationDefinition(record, type, group, kEnumeration, pinned, owned);
    return new ClassDefinition(record, type, group, kClass, pinned, owned);
}

// ---- enumerations ----

EnumerationItem::EnumerationItem(OB_TYPEINFO_SESSION* r, const char* text, long item_value)
    : Definition(r), item_name(text ? text : ""), value(item_value)
{
    face_.table = kTypeFace;
    // Keeps release from deleting the item, so the pointers in the enumeration's array stay valid
    // when a script lets an item go.
    cache_owned = 1;
}

bool EnumerationItem::answers(const GUID& id) const { return same_id(id, kEnumerationItemId); }

EnumerationDefinition::~EnumerationDefinition()
{
    // The item objects are the record's: they may still stand behind script objects.
    QwHeap_free(items_);
}

long EnumerationDefinition::items(EnumerationItem*** out, unsigned long* count)
{
    if (!built_) {
        // Set before the work, so a failed or empty build is not tried again: later calls also
        // answer kNoItems.
        built_ = true;
        unsigned long n = 0;
        OB_ENUM_INFO* info = ob_get_enum_info(runtime(), ob_make_class_hndl(group, type), &n);
        if (info && n) {
            items_ = static_cast<EnumerationItem**>(QwHeap_malloc(n * sizeof(EnumerationItem*)));
            if (items_) {
                // With n = 3, items_[0] comes from info[2] and items_[2] from info[0]. Each item
                // copies its name into a std::string, which is why info can be freed below.
                for (unsigned long i = 0; i < n; ++i)
                    items_[i] = new EnumerationItem(record, info[n - 1 - i].name, info[n - 1 - i].value);
                count_ = n;
            }
        }
        if (info)
            ob_free_memory(runtime(), info);
    }
    *out = items_;
    *count = count_;
    return items_ ? kOk : kNoItems;
}

// ---- classes ----

namespace {

// Finds the class entry and accepts it only if its slot is marked present. A non-null result
// therefore has a slot, which callers read without a test. g_out and id_out receive the values as
// ob_get_class_entry left them, not the ones passed in.
OB_CLASS_ENTRY* present_entry(obthis* rt, unsigned short group, unsigned short type, OB_GROUP** g_out,
                              unsigned short* id_out)
{
    OB_GROUP* g = resolve_group(rt, group);
    unsigned short id = type;
    OB_CLASS_ENTRY* entry = g ? ob_get_class_entry(rt, &g, &id) : nullptr;
    if (!entry || !entry->slot || !(entry->slot->flags & OB_SLOT_PRESENT))
        return nullptr;
    if (g_out)
        *g_out = g;
    if (id_out)
        *id_out = id;
    return entry;
}

}  // namespace

// Serves both ancestor() and within_class(): it reads the handle from the entry's record, resolves
// it to the defining group, and answers with a definition cached under the class entry. It adds no
// reference to the result. kNone means that there is no such class or that it could not be
// resolved.
long ClassDefinition::related(bool within, ClassDefinition** out)
{
    *out = nullptr;
    obthis* rt = runtime();
    OB_GROUP* g = nullptr;
    OB_CLASS_ENTRY* entry = present_entry(rt, group, type, &g, nullptr);
    if (!entry || !entry->record)
        return kNone;
    unsigned short handle = within ? entry->record->nested : entry->record->super;
    if (handle == 0xFFFF || handle == kNoType)
        return kNone;
    OB_GROUP* defining = g;
    if (ob_class_indirect(rt, &defining, &handle) != 1 || !defining)
        return kNone;
    // Two definitions of the same class share this cache, so both get the same ancestor object. On
    // later calls the object is initialised again rather than replaced, which keeps pointers and
    // script objects that already refer to it valid.
    ClassCache& cache = record->caches[entry];
    ClassDefinition*& slot = within ? cache.within : cache.ancestor;
    if (!slot)
        slot = new ClassDefinition(record, handle, defining->id, kClass, defining->id, 1);
    else
        slot->init(handle, defining->id, kClass, defining->id, 1);
    *out = slot;
    return kOk;
}

long ClassDefinition::is_autoinstantiate(long* out)
{
    *out = 0;
    OB_CLASS_ENTRY* entry = present_entry(runtime(), group, type, nullptr, nullptr);
    if (!entry)
        return kNone;
    *out = (entry->slot->flags & OB_SLOT_AUTOINSTANTIATE) ? 1 : 0;
    return kOk;
}

// Builds the list once per class entry and then answers from the cache. The array and its faces
// belong to the cache and carry no added reference, so callers must not free them. A class with no
// nested classes gives null and 0 with kOk.
long ClassDefinition::nested_classes(Face*** out, unsigned long* count)
{
    *out = nullptr;
    *count = 0;
    obthis* rt = runtime();
    OB_GROUP* g = nullptr;
    unsigned short id = kNoType;
    OB_CLASS_ENTRY* entry = present_entry(rt, group, type, &g, &id);
    if (!entry)
        return kNone;
    ClassCache& cache = record->caches[entry];
    if (!cache.nested_built) {
        cache.nested_built = true;
        std::vector<Face*> faces;
        // The class, then its ancestors as long as each lies in another application group.
        OB_GROUP* walk_group = g;
        unsigned short walk_id = id;
        // Nested classes of the class itself come first, then those of each ancestor walked. The
        // limit of 64 levels ends the walk even if the ancestor chain runs in a circle.
        for (int depth = 0; walk_group && walk_group->typedefs && depth < 64; ++depth) {
            const OB_TYPE_DESCRIPT& d = walk_group->typedefs->descript;
            for (unsigned long i = 0; i < d.slots_used && d.entries; ++i) {
                const OB_CLASS_ENTRY& e = d.entries[i];
                // A class is nested in the one being walked when its record names walk_id as its
                // enclosing class. Ids are compared within one group, so walk_id must change
                // together with walk_group.
                if (!e.slot || !(e.slot->flags & OB_SLOT_PRESENT) || ob_slot_kind(*e.slot) != OB_SLOT_CLASS ||
                    !e.record || e.record->nested != walk_id)
                    continue;
                auto* nested =
                    new ClassDefinition(record, e.slot->class_id, walk_group->id, kClass, walk_group->id, 1);
                faces.push_back(nested->face());
            }
            // The lookup may rewrite the group and id it is given, so it works on copies. The
            // ancestor's handle is then resolved starting from the group the lookup left.
            OB_GROUP* next_group = walk_group;
            unsigned short walked = walk_id;
            OB_CLASS_ENTRY* walked_entry = ob_get_class_entry(rt, &next_group, &walked);
            unsigned short next = walked_entry && walked_entry->record ? walked_entry->record->super : kNoType;
            if (next == 0xFFFF || next == kNoType || ob_class_indirect(rt, &next_group, &next) != 1 ||
                !next_group || next_group == walk_group || next_group == rt->system_group)
                break;
            walk_group = next_group;
            walk_id = next;
        }
        if (!faces.empty()) {
            // If the allocation fails, nested stays null and nested_count 0, so the pair handed
            // out still agrees.
            cache.nested = static_cast<Face**>(QwHeap_malloc(faces.size() * sizeof(Face*)));
            if (cache.nested) {
                std::memcpy(cache.nested, faces.data(), faces.size() * sizeof(Face*));
                cache.nested_count = static_cast<unsigned long>(faces.size());
            }
        }
    }
    *out = cache.nested;
    *count = cache.nested_count;
    return kOk;
}

// ---- bounds ----

ArrayBounds::ArrayBounds(OB_TYPEINFO_SESSION* r, long lower_bound, long upper_bound)
    : Definition(r), lower(lower_bound), upper(upper_bound)
{
    // cache_owned stays 0 here, unlike for enumeration items, so the last release deletes the
    // bounds object. It pins no group.
    face_.table = kBoundsFace;
}

bool ArrayBounds::answers(const GUID& id) const { return same_id(id, kArrayBoundsId); }

}  // namespace qw::reflection

extern "C" obthis* QWAPI ob_definition_session(void* face)
{
    using namespace qw::reflection;
    // Any component object answers its first operation: only a definition's face answers the
    // definition id, and only then is the face ours to look inside.
    if (!face || !*static_cast<void**>(face))
        return nullptr;
    try {
        using Query = long(__stdcall*)(void*, const GUID*, void**);
        const auto query = reinterpret_cast<Query>((*static_cast<void* const* const*>(face))[0]);
        void* same = nullptr;
        // Success means that the query added a reference. Enumeration items and ArrayBounds accept
        // only their own id, so null comes back for them although they are definitions.
        if (!query || query(face, &kDefinitionId, &same) != 0 || !same)
            return nullptr;
        Definition* d = owner_of(same);
        // The session is read before the reference is given back, because that release may delete
        // the definition.
        obthis* s = d ? d->runtime() : nullptr;
        if (d)
            d->release();
        return s;
    } catch (...) {
        // Keeps C++ exceptions from leaving through the C interface; the caller sees null instead.
        return nullptr;
    }
}
