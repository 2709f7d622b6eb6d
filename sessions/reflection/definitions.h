/* Inside reflection: the type-information session records and the native definition objects
 * behind the reflection classes (ClassDefinitionObject and its descendants).
 *
 * A type-information session record is the session in which names are resolved for one library
 * list: the asking session itself, or an auxiliary session made for exactly that list and kept
 * by the asking session. Every definition built in a record is registered in it, so that the
 * record's end detaches the definitions from the script objects that still hold them (their
 * routines then answer null) and frees them.
 *
 * Relies on the object manager (groups, types, local objects), the interpreter's runtime errors
 * and the native-object binding of diagnostics/ide. */
#ifndef QW_SESSIONS_REFLECTION_DEFINITIONS_H
#define QW_SESSIONS_REFLECTION_DEFINITIONS_H

#include <map>
#include <set>
#include <string>

#include "diagnostics/ide/ide.h"
#include "objects/objects.h"

namespace qw::reflection {

/* Internal results of the definition operations. */
constexpr long kOk = 0;
constexpr long kNotSupported = static_cast<long>(0x80040c80L);
constexpr long kDoesNotApply = static_cast<long>(0x80040c82L);
constexpr long kNone = static_cast<long>(0x80040c83L);
constexpr long kNoItems = static_cast<long>(0x80040c86L);
/* What a component face answers for an id it does not know, or a face operation not built. */
constexpr long kComponentFailure = static_cast<long>(0x80043c00L);

constexpr unsigned short kNoGroup = 0xFFFF;
constexpr unsigned short kNoType = 0xC000;

/* Type categories (enumeration 16605). */
enum Category : long { kSimple = 0, kEnumeration = 1, kClass = 2 };

/* System classes reflection knows. */
constexpr unsigned short kRootClass = 16480;
constexpr unsigned short kStructureClass = 16482;
constexpr unsigned short kVisualClass = 16486;
constexpr unsigned short kApplicationClass = 16492;
constexpr unsigned short kGlobalFunctionsClass = 16569;

struct Definition;
struct ClassDefinition;
struct Face;

/* What reflection keeps per class entry: the ancestor and within-class definitions, and the faces
 * of the nested classes. */
struct ClassCache {
    ClassDefinition* ancestor = nullptr;
    ClassDefinition* within = nullptr;
    Face** nested = nullptr;        /* process heap */
    unsigned long nested_count = 0;
    bool nested_built = false;
};

}  // namespace qw::reflection

/* One library list asked about by a session. */
struct OB_TYPEINFO_SESSION {
    virtual ~OB_TYPEINFO_SESSION();

    obthis* runtime = nullptr;      /* where names are resolved: the owner, or the auxiliary session */
    obthis* owner = nullptr;        /* keeps the record in its list */
    char** names = nullptr;         /* process-heap copies; null for the owner's own list */
    unsigned long count = 0;
    long refs = 0;
    shlist* owner_list = nullptr;
    qwstg_context* storage = nullptr; /* of the auxiliary session */
    /* The class caches of this record, by class entry. They are kept here, not in the class
     * entries, because the system type group's entries are shared by the auxiliary sessions. */
    std::map<const OB_CLASS_ENTRY*, qw::reflection::ClassCache> caches;
    /* Every definition built in this record and not yet destroyed. */
    std::set<qw::reflection::Definition*> built;
    bool ending = false;            /* the record is being destroyed: definitions free nothing else */
};

namespace qw::reflection {

/* A component face: the table of operations, and the definition it belongs to. */
struct Face {
    const void* const* table;
    Definition* owner;
};

/* The base of every native definition object. Its first operations are those of the native
 * object (class name, destruction, script object, attach); then AddRef, Release, the group id and
 * the pinned group id. */
struct Definition : OB_NATIVE_OBJECT {
    explicit Definition(OB_TYPEINFO_SESSION* record);
    ~Definition() override;

    OB_RTINST* script_object(obthis* s) override;
    void attach_script_object(obthis* s, OB_RTINST* instance) override;
    virtual long add_ref();
    virtual long release();
    virtual unsigned short group_id() const { return kNoGroup; }
    virtual unsigned short pinned_group() const { return kNoGroup; }
    /* The component face, or null (the face's ids are the component view's). */
    Face* face() { return &face_; }
    /* 1 when the face answers the id. */
    virtual bool answers(const GUID& id) const = 0;

    obthis* runtime() const { return record ? record->runtime : nullptr; }

    OB_RTINST* script = nullptr;    /* not counted */
    obthis* script_session = nullptr;
    OB_TYPEINFO_SESSION* record;
    long refs = 0;
    long cache_owned = 0;

protected:
    Face face_;

private:
    bool took_lock_ = false;        /* what the first reference took, given back by the last */
    bool took_record_ = false;
};

/* A face's own id table test. */
bool same_id(const GUID& a, const GUID& b);

/* TypeDefinition, SimpleTypeDefinition, EnumerationDefinition and ClassDefinition. */
struct TypeDefinition : Definition {
    TypeDefinition(OB_TYPEINFO_SESSION* record, unsigned short type, unsigned short group, long category,
                   unsigned short pinned, long owned);
    const char* class_name() const override;
    unsigned short group_id() const override { return group; }
    unsigned short pinned_group() const override { return pinned; }
    bool answers(const GUID& id) const override;

    /* The type operations. */
    long name(std::string* out);
    long library_name(std::string* out);
    long data_type_of(std::string* out);
    long is_system_type(long* out);
    long is_visual_type(long* out) { return has_ancestor(kVisualClass, out); }
    long is_structure(long* out) { return has_ancestor(kStructureClass, out); }

    /* Re-initialises the definition for another type. */
    void init(unsigned short type, unsigned short group, long category, unsigned short pinned, long owned);

    unsigned short type = kNoType;
    unsigned short group = kNoGroup;
    unsigned short data_type = kNoType;
    unsigned short data_group = kNoGroup;
    long category = kSimple;
    long variable_length = 0;
    unsigned short pinned = kNoGroup;

private:
    long has_ancestor(unsigned short system_class, long* out);
};

/* One item of an enumeration. */
struct EnumerationItem : Definition {
    EnumerationItem(OB_TYPEINFO_SESSION* record, const char* item_name, long item_value);
    const char* class_name() const override { return "EnumerationItemDefinition"; }
    bool answers(const GUID& id) const override;
    std::string item_name;
    long value;
};

struct EnumerationDefinition : TypeDefinition {
    using TypeDefinition::TypeDefinition;
    ~EnumerationDefinition() override;
    /* The items, built on first request in the reverse order of the enumeration's list. */
    long items(EnumerationItem*** out, unsigned long* count);

private:
    bool built_ = false;
    EnumerationItem** items_ = nullptr;
    unsigned long count_ = 0;
};

struct ClassDefinition : TypeDefinition {
    using TypeDefinition::TypeDefinition;
    long ancestor(ClassDefinition** out) { return related(false, out); }
    long within_class(ClassDefinition** out) { return related(true, out); }
    long is_autoinstantiate(long* out);
    /* The nested classes, in the order of the walk (faces in the class's cache). */
    long nested_classes(Face*** out, unsigned long* count);

private:
    long related(bool within, ClassDefinition** out);
};

/* One dimension's bounds. */
struct ArrayBounds : Definition {
    ArrayBounds(OB_TYPEINFO_SESSION* record, long lower_bound, long upper_bound);
    const char* class_name() const override { return "ArrayBounds"; }
    bool answers(const GUID& id) const override;
    long lower;
    long upper;
};

/* A new type definition of the kind the handle names: simple below 0x4000, an enumeration,
 * otherwise a class. */
TypeDefinition* make_type_definition(OB_TYPEINFO_SESSION* record, unsigned short type, unsigned short group,
                                     unsigned short pinned, long owned);

/* The loaded group of an id in the runtime session (the last-group cache cleared first). */
OB_GROUP* resolve_group(obthis* runtime, unsigned short id);

/* The script object of a definition for the asking session, with one reference added when it is
 * made now and the definition pins a group. */
OB_RTINST* definition_script_object(Definition* definition, obthis* s);

}  // namespace qw::reflection

#endif
