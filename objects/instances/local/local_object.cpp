// The local object: creation with the locked-menu rule, initialisation of the instance image
// under the creation guard, the field operations, invocation with its runtime errors, the mark of
// a collection, copies, deinitialisation and destruction.
// Relies on the runtime classes and class hierarchy of the types layer, the group instance lists,
// the interpreter's value storage and assignment, its runtime errors and the runtime classes'
// invoke operations.
#include "objects/instances/local/local_object.h"

#include <stddef.h>
#include <string.h>

#include <new>

namespace {

// An object's life runs from create to destroy. create resolves the class, has initialize build
// the field image from the class's template and link the object to its parent and group list, then
// runs routine 0 as the constructor. destroy runs routine 1 as the destructor, undoes the links,
// frees the image and releases the block. Between the two, setField stores values by the
// template's field types, and the invoke operations hand calls to the runtime class and raise
// errors for failed ones. The session carries the current group, the call depth and the list of
// initialisations in progress; the creation counter is process-wide.
constexpr int kTraceInstances = 23;
constexpr int kTraceClasses = 25;
constexpr int kTraceMarks = 110;
constexpr char kSource[] = "obobjloc.cpp";
constexpr long kLineParentLink = 443;
constexpr long kLineSetFieldHold = 980;
constexpr long kLineCreatorHold = 250;
constexpr long kErrCircular = 20597;
constexpr unsigned long kMenuOwnerField = 10;
constexpr unsigned short kFlagBuilt = OT_FLAG_BUILT;

enum { kActivityCreate = 5, kActivityDestroy = 6, kActivityBegin = 1, kActivityEnd = 2 };

// Process-wide, as the creation path is: the count of creations in progress and the locked-menu
// switch remembered by the outermost one.
long g_creations = 0;
long g_locked_menu = 0;

// The class id travels in the high word and the group id in the low one: class 0x12 of group 3 is
// sent as 0x00120003, the layout ob_create_obinst takes apart.
void activity(obthis* s, unsigned long kind_bit, long kind, long sub_kind, const OB_OBJECT_LOCAL* o,
              unsigned short group_id, unsigned short class_id)
{
    if (rt_trace_event_wanted(s, kind_bit) && rt_hooks().trace_event)
        rt_hooks().trace_event(s, kind, sub_kind, (static_cast<unsigned long>(class_id) << 16) | group_id,
                               reinterpret_cast<unsigned long>(o), 0);
}

// Without a system group nothing counts as a menu. The status is not looked at: an answer other
// than 1 means no.
bool is_menu(obthis* s, OB_GROUP* group, unsigned short class_id)
{
    long status = 0;
    return s->system_group &&
           ob_is_an_ancestor(s, group, class_id, s->system_group, OB_SYSCLASS_MENU, &status) == 1;
}

// The current group is the class's while it is made.
class CurrentGroup {
public:
    CurrentGroup(obthis* s, OB_GROUP* group) : s_(s), group_(s->current_group), id_(s->current_group_id)
    {
        s->current_group = group;
        s->current_group_id = group->id;
    }
    ~CurrentGroup() { restore(); }
    // May run more than once: create calls it before the constructor event, and the destructor
    // calls it again on the way out, writing the same saved pair. The pointer and the id must
    // change together.
    void restore()
    {
        s_->current_group = group_;
        s_->current_group_id = id_;
    }

private:
    obthis* s_;
    OB_GROUP* group_;
    unsigned short id_;
};

// One initialisation in progress: in the session's list while it lives.
class CreationGuard {
public:
    CreationGuard(obthis* s, OB_OBJECT_LOCAL* o) : s_(s), o_(o) {}
    ~CreationGuard()
    {
        shlist* list = s_->initialising_instances;
        // A guard that never got into the list (checking switched off, no list, a refused entry or
        // a failed insert) has nothing to take out.
        if (!listed_ || !list)
            return;
        for (shlist_node* n = list->first; n; n = n->next)
            if (n->data == o_) {
                // shlist_remove takes no node argument, so the list's current node is pointed at
                // ours first.
                list->current = n;
                shlist_remove(list);
                break;
            }
        // The last guard to leave deletes the list and clears the session's pointer, so that the
        // next enter makes a new list instead of using a freed one.
        if (list->count == 0) {
            shlist_delete(list);
            s_->initialising_instances = nullptr;
        }
    }
    // False (20597 raised) when an instance of the same class is being initialised further out.
    bool enter()
    {
        if (s_->creation_guard)
            return true;
        shlist* list = s_->initialising_instances;
        if (list) {
            // Classes are compared, not objects: if initialising an A needs a B whose
            // initialisation needs another A, the second A is refused, where it would otherwise
            // recurse without end. The guard lives for initialize alone, so a constructor event
            // may create another object of its own class.
            for (shlist_node* n = list->first; n; n = n->next)
                if (static_cast<OB_OBJECT_LOCAL*>(n->data)->rclass == o_->rclass) {
                    // The name reported is that of the list's first entry, which need not be the
                    // class that came up twice.
                    auto* first = static_cast<OB_OBJECT_LOCAL*>(list->first->data);
                    const char* name = first->rclass && first->rclass->class_name ? first->rclass->class_name : "";
                    _rt_formatted_error(s_, kErrCircular, name);
                    return false;
                }
        } else if (!(list = s_->initialising_instances = shlist_new(s_->storage, s_->session_pool))) {
            // Without memory for the list the check is given up, not the creation.
            return true;
        }
        listed_ = shlist_insert(list, o_) != 0;
        return true;
    }

private:
    obthis* s_;
    OB_OBJECT_LOCAL* o_;
    bool listed_ = false;
};

// A class type alone does not make an object reference: a value of such a type that is stored
// inline is a plain number, which setField cuts to 16 bits.
bool is_object_value(const OT_DATA_NODE* n)
{
    return ot_type_is_class(n->type) && ot_node_style(n) == OT_STYLE_APART && !ot_node_is_array(n) &&
           !ot_node_is_byref(n);
}

// Whether a non-null value may go into a field of the template's kind without its data word
// being misread: an object field takes object references only and no other field takes one; a
// field whose value lies apart as a text, date, time or blob takes a value of that type stored
// apart. Numbers convert among themselves as before.
bool value_fits_field(const OT_DATA_NODE* t, const OT_DATA_NODE* value)
{
    // Arrays are let through here because setField tests for them itself; a field of type any
    // takes the value's type along with it.
    if (ot_node_is_array(t) || t->type == OT_TYPE_ANY)
        return true;
    if (ot_type_is_class(t->type)) {
        if (ot_node_style(t) == OT_STYLE_APART)
            return is_object_value(value);
        // The field holds a 16-bit number under a class type, so an object's address would lose
        // its upper half.
        return !is_object_value(value);
    }
    if (is_object_value(value))
        return false;
    switch (t->type) {
    case OT_TYPE_STRING:
    case OT_TYPE_DATE:
    case OT_TYPE_TIME:
    case OT_TYPE_DATETIME:
    case OT_TYPE_BLOB:
        // The type alone is not enough: the data word is going to be used as a pointer, which it
        // is when the value is stored apart. A long offered to a string field is refused.
        return value->type == t->type && ot_node_style(value) == OT_STYLE_APART;
    default:
        return true;
    }
}

// setField has dealt with null values before it gets here, so in its cases this clears a null mark
// left by the field's earlier value.
void copy_null_flag(OT_DATA_NODE* field, const OT_DATA_NODE* value)
{
    field->flags = static_cast<unsigned short>((field->flags & ~OT_FLAG_NULL) | (value->flags & OT_FLAG_NULL));
}

// The session an invoke error of slots 16, 18 and 19 is raised on.
obthis* error_context(obthis* s) { return s->link ? s->link : s; }

}  // namespace

OB_OBJECT_LOCAL* ob_as_local(OB_RTINST* instance) { return dynamic_cast<OB_OBJECT_LOCAL*>(instance); }

// The local objects' table of operations, learnt from the first local object asked about (the
// type is final, so every instance holding it is one).
const void* volatile ob_local_object_table = nullptr;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// The inline readers fetch these words by fixed distances, 44 and 52 bytes into the object. A
// member added or moved ahead of them stops the build here instead of making those readers return
// the wrong word.
static_assert(offsetof(OB_OBJECT_LOCAL, rclass) == kObLocalClassAt && offsetof(OB_OBJECT_LOCAL, image) == kObLocalImageAt,
              "the places the inline readers of local.h read");
#pragma GCC diagnostic pop

namespace {
// The local object behind the instance, through a compare of its table of operations once one is
// learnt; null for another kind.
const OB_OBJECT_LOCAL* local_of(OB_RTINST* instance)
{
    if (!instance)
        return nullptr;
    const void* table = *reinterpret_cast<const void* const*>(instance);
    if (table != ob_local_object_table) {
        // Once a table is learnt, a different one settles the matter without a cast. Until then
        // the slower dynamic_cast decides, and other kinds of instance teach nothing.
        if (ob_local_object_table || !dynamic_cast<OB_OBJECT_LOCAL*>(instance))
            return nullptr;
        ob_local_object_table = table;
    }
    return static_cast<const OB_OBJECT_LOCAL*>(instance);
}
}  // namespace

OB_RUNTIME_CLASS* ob_local_object_class(obthis* s, OB_RTINST* instance)
{
    const OB_OBJECT_LOCAL* o = local_of(instance);
    // An object of another session answers null, although it is a local object.
    return o && o->session == s ? o->rclass : nullptr;
}

OT_DATA_NODE* ob_local_object_image(OB_RTINST* instance)
{
    const OB_OBJECT_LOCAL* o = local_of(instance);
    return o ? o->image : nullptr;
}

// ---- creation

long OB_OBJECT_LOCAL::create(obthis* s, OB_GROUP* group, unsigned short class_id, OB_RTINST* parent,
                             OB_RTINST** out)
{
    ObTraceScope scope(s, kTraceInstances, "OB_OBJECT_LOCAL::create");
    if (out)
        *out = nullptr;
    // Resolved before the menu check and the change of group, as both must see the real class and
    // not an indirect one.
    if (ob_class_indirect(s, &group, &class_id) != 1 || !group)
        return OB_E_FAIL;
    // The outermost creation takes over the session's switch and clears it, and is not itself
    // checked. Creations nested in it, such as a menu made by a window's constructor event, are
    // refused when the switch was set and the menu's group is locked for reading or writing.
    if (g_creations == 0) {
        g_locked_menu = s->locked_menu;
        s->locked_menu = 0;
    } else {
        s->locked_menu = 0;
        if (g_locked_menu && is_menu(s, group, class_id)) {
            OB_GROUP_ENTRY* e = ob_group_entry(s, group->id);
            if (e && (e->lock_state == OB_LOCK_READ || e->lock_state == OB_LOCK_WRITE))
                return OB_E_FAIL;
        }
    }
    // A destructor does the counting down, so every return below and an exception too lower the
    // count. It covers the constructor event, which is why objects created there count as nested.
    struct Counter {
        Counter() { ++g_creations; }
        ~Counter() { --g_creations; }
    } counting;
    CurrentGroup current(s, group);
    void* block = ob_rtinst_alloc(sizeof(OB_OBJECT_LOCAL));
    if (!block) {
        current.restore();
        activity(s, RT_TRACE_CREATE, kActivityCreate, kActivityEnd, nullptr, group->id, class_id);
        // Out of memory is answered with 0 and a null instance, so callers have to test the
        // instance as well as the result.
        return 0;
    }
    auto* o = new (block) OB_OBJECT_LOCAL();
    activity(s, RT_TRACE_CREATE, kActivityCreate, kActivityBegin, o, group->id, class_id);
    if (o->initialize(s, group, class_id, parent) < 0) {
        // An instance that could not be initialised never runs its constructor: it is unlinked
        // and freed as it stands.
        current.restore();
        o->unlink();
        o->free_image();
        o->destruct(1);
        return OB_E_FAIL;
    }
    // The class's group was current for the initialisation; the constructor event runs with the
    // caller's group current again.
    current.restore();
    // The creator holds the new instance while its constructor runs: a collection at the
    // constructor's return (at call depth 0) must not take an instance nobody refers to yet.
    OB_RTINST* creator_hold = o;
    o->addReference(&creator_hold, 0, kSource, kLineCreatorHold);
    const long result = o->invokeStatic(nullptr, 0, 0, nullptr, nullptr);
    o->removeReference(&creator_hold);
    // The object was fully initialised, so it goes the whole way of destroy: its destructor event
    // runs although the constructor failed, and force frees it whatever that event answers.
    if (result < 0) {
        o->destroy(0, 1);
        return result;
    }
    activity(s, RT_TRACE_CREATE, kActivityCreate, kActivityEnd, o, group->id, class_id);
    if (out)
        *out = o;
    return 0;
}

long OB_OBJECT_LOCAL::initialize(obthis* s, OB_GROUP* group, unsigned short class_id, OB_RTINST* parent_instance)
{
    ref_count = counted_count = 0;
    underlying = nullptr;
    session = s;
    if (ob_class_indirect(s, &group, &class_id) != 1 || !group)
        return OB_E_FAIL;
    rclass = class_id != OB_NO_CLASS ? ob_get_runtime_class(s, group, class_id) : nullptr;
    if (!rclass)
        return OB_E_FAIL;
    // Lives to the end of this function, so the class stays listed while the fields are built.
    CreationGuard guard(s, this);
    if (!guard.enter())
        return OB_E_FAIL;

    const unsigned long count = rclass->field_count;
    if (count != 0 && rclass->image) {
        image = static_cast<OT_DATA_NODE*>(qwstg_alc(s->storage, count * sizeof(OT_DATA_NODE), nullptr));
        if (!image)
            return OB_E_FAIL;
        // The copy is shallow: until the loop below has passed a field, its pointer is the
        // template's. Each array or other value stored apart must get its own data, or free_image
        // would later free what the class and its other instances use.
        memcpy(image, rclass->image, count * sizeof(OT_DATA_NODE));
        for (unsigned long i = 0; i < count; ++i) {
            OT_DATA_NODE* n = &image[i];
            if (ot_node_is_array(n)) {
                // A constant-style array has no array object to copy yet and is set up from its
                // description; another one is copied when it has data.
                if (ot_node_style(n) == OT_STYLE_CONST)
                    ob_init_array_field(s, n, group->id);
                else if (n->data)
                    ot_node_set_ptr(n, ot_copy_array(s, static_cast<OB_NARRAY*>(ot_node_ptr(n))));
                continue;
            }
            // Class-typed fields are left out: they are not blocks of data to duplicate, and
            // ot_init_var_value below deals with them.
            if (ot_node_style(n) == OT_STYLE_APART && !ot_type_is_class(n->type))
                ot_dup_node_data(s, n);
            ot_init_var_value(s, group, n);
            n->flags &= static_cast<unsigned short>(~kFlagBuilt);
        }
    }

    parent = parent_instance;
    // A nested class created without a parent is attached to the session's current instance, which
    // may itself be null.
    if (!parent && ob_get_nested_class(s, group, class_id) != OB_NO_CLASS)
        parent = s->instance;
    // The reference is recorded under the address of the member, and unlink must give back that
    // same address.
    if (parent)
        parent->addReference(&parent, 1, kSource, kLineParentLink);
    list_index = ob_add_group_instance(s, group->id, this);

    // The owner field has index 10, so the image needs at least 11 fields before it may be
    // touched.
    if (s->run_mode && count > kMenuOwnerField && image && is_menu(s, group, class_id)) {
        OB_RTINST* owner = nullptr;
        if (OB_RTINST* current = s->instance) {
            OB_OBJECT_LOCAL* c = ob_as_local(current);
            // A menu made while another menu is current takes over that menu's owner, so nested
            // menus share one owner. Under any other current instance the owner is that instance's
            // primary one, and without a current instance it is null.
            if (c && c->rclass && is_menu(s, c->rclass->group, c->rclass->class_id))
                owner = c->image && c->field_count() > kMenuOwnerField
                            ? static_cast<OB_RTINST*>(ot_node_ptr(&c->image[kMenuOwnerField]))
                            : nullptr;
            else
                owner = ob_get_primary_rtinst(s, current);
        }
        ot_assign_lvalue_obinst(s, &image[kMenuOwnerField], owner, owner == nullptr);
    }
    rt_trace(s, kTraceClasses,
             "In OB_OBJECT_LOCAL::initialize, Class:     %s\n%I                       Obinst id: %#08lX Class id: %d\n",
             rclass->class_name ? rclass->class_name : "", reinterpret_cast<unsigned long>(this), class_id);
    return 0;
}

// ---- the end of an instance

long OB_OBJECT_LOCAL::deinitialize()
{
    obthis* s = session;
    ObTraceScope scope(s, kTraceInstances, "OB_OBJECT_LOCAL::deinitialize");
    // Both ids are read now because the closing trace event still needs them after the object is
    // unlinked.
    const unsigned short gid = group_id();
    const unsigned short cid = rclass ? rclass->class_id : OB_NO_CLASS;
    activity(s, RT_TRACE_DESTROY, kActivityDestroy, kActivityBegin, this, gid, cid);
    // The halt mark is lifted so that the destructor event can run while the session is halting.
    // Afterwards the old value comes back unless the event set its own: 1 before and 0 after gives
    // 1 again, while a new 2 stays.
    const long halt = s->halt;
    s->halt = 0;
    const long result = invokeStatic(nullptr, 1, 0, nullptr, nullptr);
    if (!s->halt)
        s->halt = halt;
    // References to the object are dropped after the destructor event, whose script may still use
    // them, and before the fields are freed.
    dropAllReferences();
    rt_trace(s, kTraceClasses, "In OB_OBJECT_LOCAL::deinitialize, Class:     %s\n%I                      Obinst id: %#08lX\n",
             rclass && rclass->class_name ? rclass->class_name : "", reinterpret_cast<unsigned long>(this));
    ob_clear_obinst_refs(s, this);
    unlink();
    free_image();
    activity(s, RT_TRACE_DESTROY, kActivityDestroy, kActivityEnd, this, gid, cid);
    return result < 0 ? result : 0;
}

// Works after a failed initialize as well as at a normal end. Clearing the parent and the index
// makes a second call do nothing.
void OB_OBJECT_LOCAL::unlink()
{
    if (parent)
        parent->removeReference(&parent);
    parent = nullptr;
    if (list_index >= 0 && rclass && rclass->group)
        ob_remove_group_instance(session, rclass->group->id, static_cast<unsigned long>(list_index));
    list_index = -1;
}

void OB_OBJECT_LOCAL::free_image()
{
    if (!image)
        return;
    // The class is needed for the field count, and so are the session and its storage: this has to
    // run before the object itself is released.
    for (unsigned long i = 0, n = field_count(); i < n; ++i) {
        OT_DATA_NODE* f = &image[i];
        if (ot_node_is_array(f)) {
            if (f->data)
                ob_narray_free_values(session, static_cast<OB_NARRAY*>(ot_node_ptr(f)));
            f->data = 0;
        } else if (ot_type_loc(session, f) == 1) {
            ot_free_out_node(session, f);
        }
    }
    qwstg_fee(session->storage, image);
    image = nullptr;
}

long __stdcall OB_OBJECT_LOCAL::destruct(long delete_flag)
{
    // On the usual way deinitialize has already freed the image and set it to null, so this serves
    // direct callers.
    if (image)
        free_image();
    reset_references();
    // create built the object in a block from ob_rtinst_alloc, hence the destructor call by hand
    // and the matching free. The object must not be touched after this.
    if (delete_flag & 1) {
        this->~OB_OBJECT_LOCAL();
        ob_rtinst_free(this);
    }
    return 0;
}

// The first argument is not read. Without force, a failed destructor event keeps the block, but
// its image and links are gone by then.
long __stdcall OB_OBJECT_LOCAL::destroy(long, long force)
{
    try {
        // A collection that runs while the destructor ends (at call depth 0) finds the dying
        // instance without records: it is already on its way out.
        if (dying)
            return 0;
        dying = true;
        // Kept in a local because destruct frees this object, and the lines after it still work on
        // the session.
        obthis* s = session;
        // The raised depth keeps calls made by the destructor event from looking like a return to
        // the top level.
        ++s->call_depth;
        const long result = deinitialize();
        if (force || result >= 0)
            destruct(1);
        else
            dying = false;
        --s->call_depth;
        // The work put off until the top is reached runs at depth 0 or at the depth where the
        // innermost level began: with a level begun at depth 3, a destroy called at depth 3
        // triggers it.
        const long level_depth = s->level_count > 0 ? s->levels[s->level_count - 1].call_depth : 0;
        if (s->call_depth == 0 || s->call_depth == level_depth)
            rt_hit_level_0_after_destroy(s);
        return result;
    } catch (...) {
        return OB_E_FAIL;
    }
}

// ---- queries and fields

long __stdcall OB_OBJECT_LOCAL::getClassRef(OB_RUNTIME_CLASS** out)
{
    *out = rclass;
    return 0;
}

long __stdcall OB_OBJECT_LOCAL::getClassName(const char** out)
{
    if (!rclass)
        return OB_E_FAIL;
    *out = rclass->class_name ? rclass->class_name : "";
    return 0;
}

long __stdcall OB_OBJECT_LOCAL::getParent(OB_RTINST** out)
{
    *out = parent;
    return 0;
}

long __stdcall OB_OBJECT_LOCAL::getFieldCount(unsigned long* out)
{
    *out = field_count();
    return 0;
}

long __stdcall OB_OBJECT_LOCAL::getFirstUserField(unsigned long* out)
{
    *out = 0;
    if (!rclass)
        return 0;
    OB_GROUP* g = rclass->group;
    // The system ancestor's fields come first in the image, so their count is the index of the
    // first field declared by a script: 11 system fields take 0 to 10, and the answer is 11. It
    // stays 0 when no such ancestor is found.
    const unsigned short system_class = ob_get_ancestor_system_class(session, &g, rclass->class_id);
    if (system_class != OB_NO_CLASS && g)
        if (OB_RUNTIME_CLASS* sys = ob_get_runtime_class(session, g, system_class))
            *out = sys->field_count;
    return 0;
}

long __stdcall OB_OBJECT_LOCAL::getField(unsigned long index, OT_DATA_NODE* out)
{
    if (!image || index >= field_count())
        return OB_E_FAIL;
    *out = image[index];
    return 0;
}

// The index is ignored; the answer is field 0.
long __stdcall OB_OBJECT_LOCAL::reserved11(unsigned long, OT_DATA_NODE* out) { return getField(0, out); }

// The index is not checked against the field count, unlike in getField; ob_checked_field_data does
// that for callers who cannot vouch for it.
long __stdcall OB_OBJECT_LOCAL::getFieldAddress(unsigned long index, OT_DATA_NODE** out)
{
    *out = image ? &image[index] : nullptr;
    return 0;
}

long __stdcall OB_OBJECT_LOCAL::getFieldLValue(unsigned long index, OT_DATA_NODE** out)
{
    *out = image ? &image[index] : nullptr;
    return 1;
}

// After success the caller must not free the value's data; after a negative result it is still the
// caller's, and set_text in exceptions.cpp frees its string then.
long __stdcall OB_OBJECT_LOCAL::setField(unsigned long index, OT_DATA_NODE* value)
{
    try {
        if (!value || !image || index >= field_count())
            return OB_E_FAIL;
        obthis* s = session;
        OT_DATA_NODE* f = &image[index];
        // The class's template decides the field's kind, not the field's present type, since a
        // field of type any changes its type with each value.
        const auto* t = reinterpret_cast<const OT_DATA_NODE*>(&rclass->image[index]);
        const bool is_null = ot_node_is_null(value);

        // A temporary counted hold keeps the new object alive while the old value is freed.
        // The hold is recorded at the word that the release gives back, so it goes on every path.
        OB_RTINST* held = is_object_value(value) && value->data ? static_cast<OB_RTINST*>(ot_node_ptr(value))
                                                                : nullptr;
        struct Release {
            OB_RTINST* held;
            void* slot;
            ~Release()
            {
                if (held)
                    held->removeReference(&slot);
            }
        } release{held, held};
        if (held)
            held->addReference(&release.slot, 0, kSource, kLineSetFieldHold);

        // The value's data word is taken as the field's kind says: a value of another kind would
        // be read as a pointer of the wrong sort, so it is refused before the old value goes.
        if (!is_null && !value_fits_field(t, value))
            return OB_E_FAIL;
        // A blob's old data is not freed here: a new blob goes through ot_assign_lvalue_blob, and
        // a null just sets the flag.
        if (t->type != OT_TYPE_BLOB || (ot_node_is_array(t) && is_null))
            ot_free_out_node(s, f);
        if (is_null) {
            f->flags |= OT_FLAG_NULL;
            // An any field remembers which type of null it was given.
            if (t->type == OT_TYPE_ANY)
                f->type = value->type;
            return 0;
        }
        if (ot_node_is_array(t)) {
            if (!ot_node_is_array(value))
                return OB_E_FAIL;
            ot_assign_lvalue_array(s, f, static_cast<OB_NARRAY*>(ot_node_ptr(value)), 0);
        } else if (ot_type_is_class(t->type)) {
            if (ot_node_style(t) == OT_STYLE_APART) {
                ot_assign_lvalue_obinst(s, f, static_cast<OB_RTINST*>(ot_node_ptr(value)), 0);
            } else {
                f->data = value->data & 0xFFFF;
                copy_null_flag(f, value);
            }
        } else {
            switch (t->type) {
            case OT_TYPE_INT:
            case OT_TYPE_BOOL:
            case OT_TYPE_UINT:
                // Just the low word is kept: -1 arrives as 0xFFFFFFFF and is stored as 0xFFFF,
                // which ob_get_int_field extends back to -1.
                f->data = value->data & 0xFFFF;
                copy_null_flag(f, value);
                break;
            case OT_TYPE_LONG:
            case OT_TYPE_REAL:
            case OT_TYPE_ULONG:
            case OT_TYPE_CURSOR:
            case OT_TYPE_DBPROC:
            case OT_TYPE_BASICTYPE:
            case OT_TYPE_OBJHANDLE:
                f->data = value->data;
                copy_null_flag(f, value);
                break;
            case OT_TYPE_CHAR:
                f->data = value->data & 0xFF;
                copy_null_flag(f, value);
                break;
            case OT_TYPE_DOUBLE:
                // The getter converts from other numeric types, and the assignment takes the
                // resulting number, not the value's storage. The value is therefore freed right
                // after, here and in the next two cases.
                ot_assign_lvalue_double(s, f, ot_get_double_value(s, value), 0);
                ot_free_out_node(s, value);
                break;
            case OT_TYPE_LONGLONG:
                ot_assign_lvalue_longlong(s, f, ot_get_longlong_value(s, value), 0);
                ot_free_out_node(s, value);
                break;
            case OT_TYPE_DEC:
                ot_assign_lvalue_dec(s, f, ot_get_dec_value(s, value), 0);
                ot_free_out_node(s, value);
                break;
            case OT_TYPE_ANY:
                ot_assign_lvalue_any(s, f, value, OT_TYPE_ANY);
                break;
            case OT_TYPE_BLOB:
                ot_assign_lvalue_blob(s, f, ot_node_ptr(value), 0);
                break;
            case OT_TYPE_STRING:
            case OT_TYPE_DATE:
            case OT_TYPE_TIME:
            case OT_TYPE_DATETIME:
                ot_assign_lvalue_apart(s, f, value);
                break;
            default:
                break;
            }
        }
        if (rclass->group)
            rclass->group->is_new = 1;
        return 0;
    } catch (...) {
        return OB_E_FAIL;
    }
}

// ---- invocation

long __stdcall OB_OBJECT_LOCAL::invokeStatic(OB_RUNTIME_CLASS* cls, unsigned long vtable_id, unsigned long argc,
                                             OT_DATA_NODE* args, OT_DATA_NODE* out)
{
    // A null class means the object's own; passing another one runs that class's routine on this
    // object.
    const long result = ob_rtclass_invoke(session, cls ? cls : rclass, this, vtable_id, argc, args, out);
    // The 17 tells ob_invoke_error_for which operation failed. No error is raised while an
    // exception is pending, as it would cover the first cause; the caller gets the result either
    // way.
    if (const long error = ob_invoke_error_for(17, result); error && !session->pending_exception)
        rt_error(session, error);
    return result;
}

long __stdcall OB_OBJECT_LOCAL::invokeDynamic(OB_RUNTIME_CLASS* cls, long optional, const char* name,
                                              unsigned long argc, OT_DATA_NODE* args, OT_DATA_NODE* out)
{
    const long result =
        ob_rtclass_invoke_dynamic(session, cls ? cls : rclass, this, optional, name, argc, args, out);
    // Raised on the linked session when there is one, whereas invokeStatic raises on the object's
    // own.
    if (const long error = ob_invoke_error_for(16, result); error && !session->pending_exception)
        rt_error(error_context(session), error);
    return result;
}

long __stdcall OB_OBJECT_LOCAL::invokeDynamicAsync(OB_RUNTIME_CLASS* cls, unsigned long a, unsigned long b,
                                                   unsigned long c, unsigned long d)
{
    // The words: routine name, arguments, argument count, event flag.
    const long result = ob_rtclass_invoke_async(session, cls ? cls : rclass, this, 0xFFFF, reinterpret_cast<const char*>(a),
                                                reinterpret_cast<OT_DATA_NODE*>(b), c, static_cast<long>(d));
    if (const long error = ob_invoke_error_for(18, result); error && !session->pending_exception)
        rt_error(error_context(session), error);
    return result;
}

long __stdcall OB_OBJECT_LOCAL::invokeStaticAsync(OB_RUNTIME_CLASS* cls, unsigned long a, unsigned long b,
                                                  unsigned long c)
{
    // The words: vtable id, arguments, argument count.
    const long result = ob_rtclass_invoke_async(session, cls ? cls : rclass, this, a, nullptr,
                                                reinterpret_cast<OT_DATA_NODE*>(b), c, 0);
    if (const long error = ob_invoke_error_for(19, result); error && !session->pending_exception)
        rt_error(error_context(session), error);
    return result;
}

// ---- the mark of a collection

long __stdcall OB_OBJECT_LOCAL::markUsed()
{
    obthis* s = session;
    const char* name = rclass && rclass->class_name ? rclass->class_name : "";
    if (used) {
        rt_trace(s, kTraceMarks, "Already used object is: %#08lX of class %s\n", reinterpret_cast<unsigned long>(this),
                 name);
        return 0;
    }
    rt_trace(s, kTraceMarks, "New used object is: %#08lX of class %s\n", reinterpret_cast<unsigned long>(this), name);
    // Set before anything is followed: a child leads to its parent and the parent's field back to
    // the child, and the test above is what ends that circle.
    used = 1;
    if (rclass && rclass->group)
        ob_mark_group_used(s, rclass->group);
    // A reachable child keeps its parent alive, even when nothing else refers to the parent.
    if (parent)
        parent->markUsed();
    if (image)
        for (unsigned long i = 0, n = field_count(); i < n; ++i)
            ob_mark_value_references(s, &image[i]);
    return 0;
}

// ---- copies

OB_OBJECT_LOCAL::OB_OBJECT_LOCAL(const OB_OBJECT_LOCAL& source)
    : OB_RTINST(source), session(source.session), rclass(source.rclass), parent(source.parent)
{
    obthis* s = session;
    ObTraceScope scope(s, kTraceInstances, "OB_OBJECT_LOCAL copy constructor");
    // The copied pointer has no reference behind it yet; the copy records its own, under the
    // address of its own member, so that its unlink releases that one and not the source's.
    if (parent)
        parent->addReference(&parent, 1, kSource, kLineParentLink);
    const unsigned long count = field_count();
    if (count != 0 && source.image) {
        image = static_cast<OT_DATA_NODE*>(qwstg_alc(s->storage, count * sizeof(OT_DATA_NODE), nullptr));
        if (image) {
            memcpy(image, source.image, count * sizeof(OT_DATA_NODE));
            // After the memcpy both images point to the same data, and copying each value ends
            // that. Null values are skipped, but arrays are copied even when marked null.
            for (unsigned long i = 0; i < count; ++i)
                if (!ot_node_is_null(&image[i]) || ot_node_is_array(&image[i]))
                    ot_copy_node_value(s, group_id(), &image[i], 1, 0, 1);
        }
    }
    // The copy gets its own place in the group's list; taking the source's index would make its
    // unlink remove the source.
    if (rclass && rclass->group)
        list_index = ob_add_group_instance(s, rclass->group->id, this);
    rt_trace(s, kTraceClasses,
             "In OB_OBJECT_LOCAL::copy constructor, Class:     %s\n%I                 From Obinst id: %#08lX\n%I         "
             "          To Obinst id: %#08lX class id: %d\n",
             rclass && rclass->class_name ? rclass->class_name : "", reinterpret_cast<unsigned long>(&source),
             reinterpret_cast<unsigned long>(this), rclass ? rclass->class_id : OB_NO_CLASS);
}

// The copy goes through neither initialize nor the constructor event: its fields hold the source's
// present values. The result is 0 even without memory, so the caller must test the instance.
long __stdcall OB_OBJECT_LOCAL::clone(OB_RTINST** out)
{
    void* block = ob_rtinst_alloc(sizeof(OB_OBJECT_LOCAL));
    *out = block ? new (block) OB_OBJECT_LOCAL(*this) : nullptr;
    return 0;
}
