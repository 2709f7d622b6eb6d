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
#include <vector>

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

struct VariableDefinition;
struct ScriptDefinition;

/* What reflection keeps per class entry: the ancestor and within-class definitions, the faces of
 * the nested classes, and the variable and script lists. */
struct ClassCache {
    ClassDefinition* ancestor = nullptr;
    ClassDefinition* within = nullptr;
    Face** nested = nullptr;        /* process heap */
    unsigned long nested_count = 0;
    bool nested_built = false;
    std::vector<VariableDefinition*> variables;
    bool variables_built = false;
    std::vector<ScriptDefinition*> scripts;
    bool scripts_built = false;
};

}  // namespace qw::reflection

/* One library list asked about by a session. */
struct OB_TYPEINFO_SESSION {
    OB_TYPEINFO_SESSION();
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
    /* A counted component object the definition keeps until its last release (the component
     * session made to find it), or null. */
    void* held = nullptr;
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
    /* The class's variables and scripts, built once per class (the record's cache). */
    long variables(const std::vector<VariableDefinition*>** out);
    long scripts(const std::vector<ScriptDefinition*>** out);
    /* The script of the function of that name whose arguments match the texts, or null. */
    ScriptDefinition* find_matching_function(const char* name, const std::vector<std::string>& texts);
    /* The class entry, resolved to its defining group and id, or null. */
    OB_CLASS_ENTRY* entry(OB_GROUP** group, unsigned short* id);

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

/* One dimension of a variable's cardinality. */
struct VariableCardinality : Definition {
    VariableCardinality(OB_TYPEINFO_SESSION* record, long cardinality, const unsigned char* descriptor);
    ~VariableCardinality() override;
    const char* class_name() const override { return "VariableCardinalityDefinition"; }
    bool answers(const GUID& id) const override;
    /* The bounds (the single (0, 0) of an unbounded array made on first request). */
    const std::vector<ArrayBounds*>& bounds();
    long cardinality;               /* 0 scalar, 1 unbounded, 2 bounded */
    long dimensions;                /* -1 when the descriptor gives none */

private:
    std::vector<ArrayBounds*> bounds_;
};

/* Variable kinds (enumeration 16600). */
enum VariableKind : long { kGlobal = 0, kShared = 1, kInstance = 2, kArgument = 3, kLocal = 4 };

/* A variable of a lookup table (the table form) or an argument of a prototype (the argument
 * form). */
struct VariableDefinition : Definition {
    VariableDefinition(OB_TYPEINFO_SESSION* record, long owned);
    ~VariableDefinition() override;
    const char* class_name() const override { return "VariableDefinition"; }
    bool answers(const GUID& id) const override;
    unsigned short group_id() const override { return group; }
    unsigned short pinned_group() const override { return group; }

    /* The table form: entry `index` of the lookup table of the group's class. */
    void init_table(unsigned short table_group, unsigned short owner, long variable_kind, OB_LOOKUP* table,
                    unsigned short entry_index);
    const OB_LOOKUP_ENTRY* table_entry() const;
    const OB_PROTO_ARG* argument() const;

    std::string name() const;
    long read_access(long* out) const { return access(true, out); }
    long write_access(long* out) const { return access(false, out); }
    long is_constant(long* out) const;
    long is_control(long* out);
    long overrides_ancestor_value(long* out) const;
    long is_locally_defined(long* out) const;
    long argument_kind(long* out) const;
    /* The type definition, made once (one reference held on it). */
    long type_info(TypeDefinition** out);
    /* The cardinality, made once. */
    long cardinality(VariableCardinality** out);

    bool argument_form = false;
    unsigned short group = kNoGroup;        /* of the table or of the declaring class */
    unsigned short owner_class = kNoType;
    long kind = kInstance;
    OB_LOOKUP* lookup = nullptr;
    unsigned short index = 0;
    long overrides = 0;
    long control_candidate = 0;
    long user_defined = 0;
    /* The argument form. */
    unsigned short routine = 0;
    unsigned short vtable_id = 0;

private:
    long access(bool read, long* out) const;
    unsigned short type_handle(unsigned short* type_group) const;
    TypeDefinition* type_ = nullptr;
    VariableCardinality* cardinality_ = nullptr;
};

/* A function or event prototype of a class, as seen from the class described. */
struct ScriptDefinition : Definition {
    ScriptDefinition(OB_TYPEINFO_SESSION* record, unsigned short declaring_group, unsigned short declaring_class,
                     unsigned short routine_index, unsigned short vtable, unsigned short described_group,
                     unsigned short described_class, long owned);
    ~ScriptDefinition() override;
    const char* class_name() const override { return "ScriptDefinition"; }
    bool answers(const GUID& id) const override;
    unsigned short group_id() const override { return group; }
    unsigned short pinned_group() const override { return group; }

    /* The prototype, with its class entry and group, or null. */
    const OB_PROTO* proto(OB_GROUP** declaring = nullptr) const;
    std::string text(unsigned long offset) const;  /* of the declaring group's typedef pool */
    std::string name() const;
    long kind(long* out) const;
    long is_scripted(long* out) const;
    long is_locally_scripted(long* out) const;
    long is_locally_defined(long* out) const;
    long routine_kind() const;      /* bits 9-11 of the prototype's flags, -1 without one */
    long access(long* out) const;
    long event_id(long* out) const;
    long return_type(TypeDefinition** out);
    /* The argument definitions, built once. */
    long arguments(const std::vector<VariableDefinition*>** out);
    /* The local-variable definitions (table form over the routine's locals), built once. */
    long locals(const std::vector<VariableDefinition*>** out);
    /* The classes the prototype says it throws (one reference held on each), built once. */
    long thrown_classes(const std::vector<ClassDefinition*>** out);
    /* The cardinality of the return value (always scalar), made once. */
    VariableCardinality* return_cardinality();

    unsigned short group;           /* declaring */
    unsigned short declaring_class;
    unsigned short routine_index;
    unsigned short vtable_id;
    unsigned short described_group;
    unsigned short described_class;

private:
    bool has_script(unsigned short group_id, unsigned short class_id) const;
    TypeDefinition* return_type_ = nullptr;
    VariableCardinality* return_cardinality_ = nullptr;
    bool thrown_built_ = false;
    std::vector<ClassDefinition*> thrown_;
    bool arguments_built_ = false;
    std::vector<VariableDefinition*> arguments_;
    bool locals_built_ = false;
    std::vector<VariableDefinition*> locals_;
};

/* One argument type text of FindMatchingFunction, read: the type name as it stands (lower case),
 * the pass mode, and the array part (no bounds: an unbounded array). */
struct ArgumentText {
    std::string type_name;
    bool by_reference = false;
    bool array = false;
    std::vector<std::pair<long, long>> bounds;
};
/* False for a parse error (a dimension without a number, a word other than "to", "to" without a
 * number, an array part not closed by "]"). */
bool parse_argument_text(const std::string& text, ArgumentText* out);

/* The access value of a stored access code (0 gives 1, 1 gives 0, 2 and 3 themselves). */
long access_value(unsigned code);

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
