// Property sets of a group: the in-memory tree (group, class, routine, argument and field
// properties, each with its list of pairs), loading it from the group's ".prp" entry on first
// question, the find-or-create operations of the declarers, the read operations by name and by
// set, and the stored form. Everything read from an entry is checked where it is read: every
// offset must name a text of the entry's pool. Relies on the constant pools, the entry I/O of this
// folder, class resolution and the Super chain of the types layer, and the string value objects.
#include "objects/groups/group_trace.h"
#include "objects/objects.h"

#include <string.h>

#include <string>

namespace {

constexpr unsigned long kPoolItems = 10;
constexpr unsigned kMaxAncestors = 64;  // a Super chain is never longer (a damaged library)

constexpr OB_SWAP_FIELD kWord[] = {{0, 2}};
constexpr OB_SWAP_FIELD kLong[] = {{0, 4}};
constexpr OB_SWAP_FIELD kPair[] = {{0, 4}, {4, 4}};
const OB_RECORD_LAYOUT kIdLayout = {"property id", 2, kWord, 1};
const OB_RECORD_LAYOUT kCountLayout = {"property count", 4, kLong, 1};
const OB_RECORD_LAYOUT kPairLayout = {"property pair", 8, kPair, 2};

const char* group_name(const OB_GROUP* g)
{
    const char* name = g && g->conpool ? ob_conpool_text(g->conpool, g->name) : nullptr;
    return name ? name : "";
}

bool has_props(const OB_GROUP* g) { return g->property_object && g->property_object != OB_NO_PROPERTIES; }

OB_GROUP_PROPS* props_of(const OB_GROUP* g)
{
    return has_props(g) ? static_cast<OB_GROUP_PROPS*>(g->property_object) : nullptr;
}

void destroy(obthis* s, OB_GROUP_PROPS* props)
{
    if (!props)
        return;
    if (s && props->pool)
        ob_del_conpool(s, props->pool);
    delete props;
}

// A new empty set, replacing the group's current one.
OB_GROUP_PROPS* make_props(obthis* s, OB_GROUP* group)
{
    auto* props = new (std::nothrow) OB_GROUP_PROPS{s, group, nullptr, {}};
    if (!props)
        return nullptr;
    ob_free_group_props(s, group);
    group->property_object = props;
    return props;
}

template <typename T, typename Id>
T* find_in(std::vector<std::unique_ptr<T>>& items, Id T::*id, Id wanted)
{
    for (auto& item : items)
        if ((*item).*id == wanted)
            return item.get();
    return nullptr;
}

// ---- stored form

struct Reader {
    obthis* s;
    OB_CONPOOL* pool;

    bool id(unsigned short* out) { return ob_take_record(s, out, kIdLayout) != 0; }
    bool count(unsigned long* out)
    {
        // Each counted item takes at least four bytes: a count beyond the entry is damage.
        return ob_take_record(s, out, kCountLayout) != 0 && *out <= ob_read_remaining(s) / 4;
    }
    bool list(OB_PROP_LIST& list)
    {
        unsigned long n = 0;
        if (!count(&n))
            return false;
        for (unsigned long i = 0; i < n; ++i) {
            unsigned long pair[2];
            if (!ob_take_record(s, pair, kPairLayout))
                return false;
            const char* name = ob_conpool_text(pool, pair[0]);
            const char* value = ob_conpool_text(pool, pair[1]);
            if (!name || !value)
                return false;
            list.append(pair[0], pair[1]);
            OB_GTRACE(s, OB_TRACE_PROPERTIES, "Read property: '%s' = '%s'\n", name, value);
        }
        return true;
    }
};

bool read_class(Reader& r, OB_GROUP_PROPS* props)
{
    obthis* s = r.s;
    unsigned short class_id = 0;
    if (!r.id(&class_id))
        return false;
    OB_GTRACE(s, OB_TRACE_PROPERTIES, "Read class properties (class id:%d)\n", class_id);
    auto& cls = props->classes.emplace_back(new OB_CLASS_PROPS{s, props, class_id, {s, props->pool}, {}, {}});
    unsigned long routines = 0;
    if (!r.list(cls->list) || !r.count(&routines))
        return false;
    OB_GTRACE(s, OB_TRACE_PROPERTIES, "Read routine properties (class id:%d) : %d routine props\n", class_id,
              static_cast<int>(routines));
    for (unsigned long i = 0; i < routines; ++i) {
        unsigned short vtable_id = 0;
        if (!r.id(&vtable_id))
            return false;
        OB_GTRACE(s, OB_TRACE_PROPERTIES, "Read routine properties (vtableID:%d)\n", vtable_id);
        auto& routine = cls->routines.emplace_back(
            new OB_ROUTINE_PROPS{s, cls.get(), vtable_id, {s, props->pool}, {}});
        unsigned long args = 0;
        if (!r.list(routine->list) || !r.count(&args))
            return false;
        for (unsigned long a = 0; a < args; ++a) {
            unsigned long arg_id = 0;
            if (!ob_take_record(s, &arg_id, kCountLayout))
                return false;
            auto& arg = routine->args.emplace_back(new OB_ARG_PROPS{s, routine.get(), arg_id, {s, props->pool}});
            if (!r.list(arg->list))
                return false;
        }
    }
    unsigned long fields = 0;
    if (!r.count(&fields))
        return false;
    OB_GTRACE(s, OB_TRACE_PROPERTIES, "Read field properties   (class id:%d) : %d field props\n", class_id,
              static_cast<int>(fields));
    for (unsigned long i = 0; i < fields; ++i) {
        unsigned long field_id = 0;
        if (!ob_take_record(s, &field_id, kCountLayout))
            return false;
        OB_GTRACE(s, OB_TRACE_PROPERTIES, "Read field properties (field id:%d)\n", static_cast<int>(field_id));
        auto& field = cls->fields.emplace_back(new OB_FIELD_PROPS{s, cls.get(), field_id, {s, props->pool}});
        if (!r.list(field->list))
            return false;
    }
    return true;
}

struct Writer {
    obthis* s;

    bool id(unsigned short v) { return ob_write_record(s, &v, kIdLayout) == OB_IO_OK; }
    bool count(unsigned long v) { return ob_write_record(s, &v, kCountLayout) == OB_IO_OK; }
    bool list(const OB_PROP_LIST& list)
    {
        if (!count(list.count()))
            return false;
        for (unsigned long i = 0; i < list.count(); ++i) {
            unsigned long pair[2] = {list.name_offset(i), list.value_offset(i)};
            if (ob_write_record(s, pair, kPairLayout) != OB_IO_OK)
                return false;
            OB_GTRACE(s, OB_TRACE_PROPERTIES, "Write property: '%s' = '%s'\n", list.name(i), list.value(i));
        }
        return true;
    }
};

bool write_class(Writer& w, const OB_CLASS_PROPS& cls)
{
    obthis* s = w.s;
    OB_GTRACE(s, OB_TRACE_PROPERTIES, "Write class properties (class id:%d)\n", cls.class_id);
    if (!w.id(cls.class_id) || !w.list(cls.list))
        return false;
    OB_GTRACE(s, OB_TRACE_PROPERTIES, "Write routine properties (class id:%d) : %d routine props\n", cls.class_id,
              static_cast<int>(cls.routines.size()));
    if (!w.count(static_cast<unsigned long>(cls.routines.size())))
        return false;
    for (const auto& routine : cls.routines) {
        OB_GTRACE(s, OB_TRACE_PROPERTIES, "Write routine properties (vtableID:%d)\n", routine->vtable_id);
        if (!w.id(routine->vtable_id) || !w.list(routine->list))
            return false;
        OB_GTRACE(s, OB_TRACE_PROPERTIES, "Write routine arg properties (vtableID:%d) : %d arg properties\n",
                  routine->vtable_id, static_cast<int>(routine->args.size()));
        if (!w.count(static_cast<unsigned long>(routine->args.size())))
            return false;
        for (const auto& arg : routine->args) {
            OB_GTRACE(s, OB_TRACE_PROPERTIES, "Write routine arg properties (arg id:%d)\n",
                      static_cast<int>(arg->arg_id));
            if (!w.count(arg->arg_id) || !w.list(arg->list))
                return false;
        }
    }
    OB_GTRACE(s, OB_TRACE_PROPERTIES, "Write field properties   (class id:%d) : %d field props\n", cls.class_id,
              static_cast<int>(cls.fields.size()));
    if (!w.count(static_cast<unsigned long>(cls.fields.size())))
        return false;
    for (const auto& field : cls.fields) {
        OB_GTRACE(s, OB_TRACE_PROPERTIES, "Write field properties (field id:%d)\n",
                  static_cast<int>(field->field_id));
        if (!w.count(field->field_id) || !w.list(field->list))
            return false;
    }
    return true;
}

// ---- the read operations

// The loaded group and resolved class a handle names; false when either is missing.
bool resolve(obthis* s, unsigned long handle, OB_GROUP** group, unsigned short* class_id)
{
    *group = s ? ob_get_group(s, static_cast<unsigned short>(handle & 0xFFFF)) : nullptr;
    *class_id = static_cast<unsigned short>(handle >> 16);
    return *group && ob_class_indirect(s, group, class_id) == 1 && *group;
}

// The selectors of the four kinds of lists (group and class id to list), never creating one.
auto class_list(obthis* s)
{
    return [s](OB_GROUP* g, unsigned short id) -> const OB_PROP_LIST* {
        const OB_CLASS_PROPS* c = ob_find_class_props(s, g, id, 0);
        return c ? &c->list : nullptr;
    };
}
auto field_list(obthis* s, unsigned long field_id)
{
    return [s, field_id](OB_GROUP* g, unsigned short id) -> const OB_PROP_LIST* {
        const OB_FIELD_PROPS* f = ob_find_field_props(s, g, id, field_id, 0);
        return f ? &f->list : nullptr;
    };
}
auto routine_list(obthis* s, unsigned short vtable_id)
{
    return [s, vtable_id](OB_GROUP* g, unsigned short id) -> const OB_PROP_LIST* {
        const OB_ROUTINE_PROPS* r = ob_find_routine_props(s, g, id, vtable_id, 0);
        return r ? &r->list : nullptr;
    };
}
auto arg_list(obthis* s, unsigned short vtable_id, unsigned long arg_id)
{
    return [s, vtable_id, arg_id](OB_GROUP* g, unsigned short id) -> const OB_PROP_LIST* {
        const OB_ARG_PROPS* a = ob_find_routine_arg_props(s, g, id, vtable_id, arg_id, 0);
        return a ? &a->list : nullptr;
    };
}

// A property by name from the list a selector picks for the resolved class of the handle.
template <typename Select>
const char* property(obthis* s, unsigned long handle, const char* name, Select select)
{
    try {
        OB_GROUP* group = nullptr;
        unsigned short class_id = OB_NO_CLASS;
        if (!resolve(s, handle, &group, &class_id))
            return nullptr;
        const OB_PROP_LIST* list = select(group, class_id);
        return list ? list->find(name) : nullptr;
    } catch (...) {
        return nullptr;
    }
}

void hand_over(const OB_PROP_LIST& list, OB_PROP_RECEIVER* receiver)
{
    for (unsigned long i = 0; i < list.count(); ++i) {
        StringValue* name = nullptr;
        StringValue* value = nullptr;
        if (CreateString(list.name(i), &name) != S_OK)
            name = nullptr;
        if (CreateString(list.value(i), &value) != S_OK)
            value = nullptr;
        receiver->Receive(name, value);
        if (name)
            name->Release();
        if (value)
            value->Release();
    }
}

// A set: the ancestors' pairs first, root first; the class id of the handle as it stands.
template <typename Select>
long set_of(obthis* s, unsigned long handle, OB_PROP_RECEIVER* receiver, Select select, unsigned depth)
{
    const unsigned short class_id = static_cast<unsigned short>(handle >> 16);
    if (!s || !receiver || class_id == OB_NO_CLASS || depth > kMaxAncestors)
        return E_FAIL;
    long result = 0;
    const unsigned long parent = ob_get_parent_class(s, handle);
    if (static_cast<unsigned short>(parent >> 16) != OB_NO_CLASS)
        result = set_of(s, parent, receiver, select, depth + 1);
    if (result < 0)
        return result;
    OB_GROUP* group = ob_get_group(s, static_cast<unsigned short>(handle & 0xFFFF));
    if (const OB_PROP_LIST* list = group ? select(group, class_id) : nullptr)
        hand_over(*list, receiver);
    return result;
}

template <typename Select>
long property_set(obthis* s, unsigned long handle, OB_PROP_RECEIVER* receiver, Select select)
{
    try {
        return set_of(s, handle, receiver, select, 0);
    } catch (...) {
        return E_FAIL;
    }
}

}  // namespace

// ---- OB_PROP_LIST

long __stdcall OB_PROP_LIST::add(const char* name, const char* value)
{
    try {
        if (!s_ || !pool_ || !name || !value)
            return E_FAIL;
        const unsigned long n = ob_add_const_data(s_, pool_, name, OB_MAP_STRING, 1,
                                                  static_cast<unsigned long>(strlen(name) + 1));
        const unsigned long v = ob_add_const_data(s_, pool_, value, OB_MAP_STRING, 1,
                                                  static_cast<unsigned long>(strlen(value) + 1));
        if (!ob_conpool_text(pool_, n) || !ob_conpool_text(pool_, v))
            return E_FAIL;
        append(n, v);
        return 0;
    } catch (...) {
        return E_FAIL;
    }
}

const char* OB_PROP_LIST::name(unsigned long i) const
{
    return i < names_.size() ? ob_conpool_text(pool_, names_[i]) : nullptr;
}

const char* OB_PROP_LIST::value(unsigned long i) const
{
    return i < values_.size() ? ob_conpool_text(pool_, values_[i]) : nullptr;
}

const char* OB_PROP_LIST::find(const char* wanted) const
{
    if (!wanted)
        return nullptr;
    for (unsigned long i = 0; i < names_.size(); ++i) {
        const char* n = name(i);
        if (n && strcmp(n, wanted) == 0)
            return value(i);
    }
    return nullptr;
}

void OB_PROP_LIST::append(unsigned long name, unsigned long value)
{
    names_.push_back(name);
    values_.push_back(value);
}

// ---- the tree

OB_GROUP_PROPS* ob_load_group_props(obthis* s, OB_GROUP* group)
{
    if (!s || !group || group->property_object == OB_NO_PROPERTIES)
        return nullptr;
    const std::string entry = std::string(group_name(group)) + OB_PROPERTY_EXT;
    const char* library = ob_get_group_lib(s, group->id);
    long r = library ? ob_open_lib_for_read(s, library) : static_cast<long>(OB_IO_OPEN_FAILED);
    if (r != OB_IO_OK) {
        _sh_dbg_out(0, "Error %d opening library %s\n", static_cast<int>(r), library ? library : "");
        return nullptr;
    }
    OB_GROUP_PROPS* props = nullptr;
    r = ob_open_entry_for_read(s, entry.c_str());
    if (r == OB_IO_NO_ENTRY) {
        group->property_object = OB_NO_PROPERTIES;
    } else if (r == OB_IO_OK) {
        props = make_props(s, group);
        if (props && ob_read_group_props(s, props) != 1) {
            // A damaged entry gives no properties; it is not read again.
            ob_free_group_props(s, group);
            group->property_object = OB_NO_PROPERTIES;
            props = nullptr;
        }
    }
    ob_close_entry(s);
    ob_close_lib(s);
    return props;
}

OB_GROUP_PROPS* ob_get_group_props(obthis* s, OB_GROUP* group, long create)
{
    if (!s || !group)
        return nullptr;
    if (OB_GROUP_PROPS* props = props_of(group))
        return props;
    // A declarer adds to the stored properties: an empty set made without loading them would
    // replace them when the group is saved.
    OB_GROUP_PROPS* props = ob_load_group_props(s, group);
    if (props || !create)
        return props;
    props = make_props(s, group);
    if (props && !(props->pool = ob_init_conpool(s, kPoolItems, group->pool))) {
        ob_free_group_props(s, group);
        return nullptr;
    }
    return props;
}

void ob_free_group_props(obthis* s, OB_GROUP* group)
{
    if (!group)
        return;
    destroy(s, props_of(group));
    group->property_object = nullptr;
}

OB_CLASS_PROPS* ob_find_class_props(obthis* s, OB_GROUP* group, unsigned short class_id, long create)
{
    OB_GROUP_PROPS* props = ob_get_group_props(s, group, create);
    if (!props)
        return nullptr;
    if (OB_CLASS_PROPS* found = find_in(props->classes, &OB_CLASS_PROPS::class_id, class_id))
        return found;
    if (!create)
        return nullptr;
    return props->classes.emplace_back(new OB_CLASS_PROPS{s, props, class_id, {s, props->pool}, {}, {}}).get();
}

OB_FIELD_PROPS* ob_find_field_props(obthis* s, OB_GROUP* group, unsigned short class_id, unsigned long field_id,
                                    long create)
{
    OB_CLASS_PROPS* cls = ob_find_class_props(s, group, class_id, create);
    if (!cls)
        return nullptr;
    if (OB_FIELD_PROPS* found = find_in(cls->fields, &OB_FIELD_PROPS::field_id, field_id))
        return found;
    if (!create)
        return nullptr;
    return cls->fields.emplace_back(new OB_FIELD_PROPS{s, cls, field_id, {s, cls->owner->pool}}).get();
}

OB_ROUTINE_PROPS* ob_find_routine_props(obthis* s, OB_GROUP* group, unsigned short class_id,
                                        unsigned short vtable_id, long create)
{
    OB_CLASS_PROPS* cls = ob_find_class_props(s, group, class_id, create);
    if (!cls)
        return nullptr;
    if (OB_ROUTINE_PROPS* found = find_in(cls->routines, &OB_ROUTINE_PROPS::vtable_id, vtable_id))
        return found;
    if (!create)
        return nullptr;
    return cls->routines.emplace_back(new OB_ROUTINE_PROPS{s, cls, vtable_id, {s, cls->owner->pool}, {}}).get();
}

OB_ARG_PROPS* ob_find_routine_arg_props(obthis* s, OB_GROUP* group, unsigned short class_id,
                                        unsigned short vtable_id, unsigned long arg_id, long create)
{
    OB_ROUTINE_PROPS* routine = ob_find_routine_props(s, group, class_id, vtable_id, create);
    if (!routine)
        return nullptr;
    if (OB_ARG_PROPS* found = find_in(routine->args, &OB_ARG_PROPS::arg_id, arg_id))
        return found;
    if (!create)
        return nullptr;
    return routine->args.emplace_back(new OB_ARG_PROPS{s, routine, arg_id, {s, routine->owner->owner->pool}})
        .get();
}

long ob_props_enum_next(OB_PROPS_ENUM* e, const char** name, const char** value)
{
    if (name)
        *name = nullptr;
    if (value)
        *value = nullptr;
    if (!e || !e->list || e->index >= e->list->count())
        return E_FAIL;
    if (name)
        *name = e->list->name(e->index);
    if (value)
        *value = e->list->value(e->index);
    ++e->index;
    return 0;
}

long ob_read_group_props(obthis* s, OB_GROUP_PROPS* props)
{
    try {
        if (!s || !props || !props->group)
            return 0;
        if (props->pool)
            ob_del_conpool(s, props->pool);
        props->pool = ob_const_read(s, kPoolItems, props->group->pool, 1);
        unsigned long classes = 0;
        Reader r = {s, props->pool};
        if (!props->pool || !r.count(&classes))
            return 0;
        OB_GTRACE(s, OB_TRACE_PROPERTIES, "Read group properties (%s) : %d entries\n", group_name(props->group),
                  static_cast<int>(classes));
        for (unsigned long i = 0; i < classes; ++i)
            if (!read_class(r, props))
                return 0;
        return 1;
    } catch (...) {
        return 0;
    }
}

long ob_write_group_props(obthis* s, OB_GROUP_PROPS* props)
{
    try {
        if (!s || !props || !props->pool)
            return E_FAIL;
        Writer w = {s};
        if (ob_const_write(s, props->pool) != OB_IO_OK)
            return E_FAIL;
        OB_GTRACE(s, OB_TRACE_PROPERTIES, "Write group properties (%s) : %d class entries\n",
                  group_name(props->group), static_cast<int>(props->classes.size()));
        if (!w.count(static_cast<unsigned long>(props->classes.size())))
            return E_FAIL;
        for (const auto& cls : props->classes)
            if (!write_class(w, *cls))
                return 0;
        return 1;
    } catch (...) {
        return 0;
    }
}

QW_EXTERN_C_BEGIN

const char* QWAPI ob_get_class_property(obthis* s, unsigned long handle, const char* name)
{
    return property(s, handle, name, class_list(s));
}

const char* QWAPI ob_get_field_property(obthis* s, unsigned long handle, unsigned long field_id, const char* name)
{
    return property(s, handle, name, field_list(s, field_id));
}

const char* QWAPI ob_get_routine_property(obthis* s, unsigned long handle, unsigned short vtable_id,
                                          const char* name)
{
    return property(s, handle, name, routine_list(s, vtable_id));
}

const char* QWAPI ob_get_routine_arg_property(obthis* s, unsigned long handle, unsigned short vtable_id,
                                              unsigned long arg_id, const char* name)
{
    return property(s, handle, name, arg_list(s, vtable_id, arg_id));
}

long QWAPI ob_get_class_property_set(obthis* s, unsigned long handle, OB_PROP_RECEIVER* receiver)
{
    return property_set(s, handle, receiver, class_list(s));
}

long QWAPI ob_get_field_property_set(obthis* s, unsigned long handle, unsigned long field_id,
                                     OB_PROP_RECEIVER* receiver)
{
    return property_set(s, handle, receiver, field_list(s, field_id));
}

long QWAPI ob_get_routine_property_set(obthis* s, unsigned long handle, unsigned short vtable_id,
                                       OB_PROP_RECEIVER* receiver)
{
    return property_set(s, handle, receiver, routine_list(s, vtable_id));
}

long QWAPI ob_get_routine_arg_property_set(obthis* s, unsigned long handle, unsigned short vtable_id,
                                           unsigned long arg_id, OB_PROP_RECEIVER* receiver)
{
    return property_set(s, handle, receiver, arg_list(s, vtable_id, arg_id));
}

OB_CLASS_PROPS* QWAPI ob_create_class_properties(obthis* s, OB_GROUP* group, unsigned short class_id)
{
    try {
        return ob_find_class_props(s, group, class_id, 1);
    } catch (...) {
        return nullptr;
    }
}

OB_FIELD_PROPS* QWAPI ob_create_field_properties(obthis* s, OB_GROUP* group, unsigned short class_id,
                                                 unsigned long field_id)
{
    try {
        return ob_find_field_props(s, group, class_id, field_id, 1);
    } catch (...) {
        return nullptr;
    }
}

OB_ROUTINE_PROPS* QWAPI ob_create_routine_properties(obthis* s, OB_GROUP* group, unsigned short class_id,
                                                     unsigned short vtable_id)
{
    try {
        return ob_find_routine_props(s, group, class_id, vtable_id, 1);
    } catch (...) {
        return nullptr;
    }
}

OB_ARG_PROPS* QWAPI ob_create_routine_arg_properties(obthis* s, OB_GROUP* group, unsigned short class_id,
                                                     unsigned short vtable_id, unsigned long arg_id)
{
    try {
        return ob_find_routine_arg_props(s, group, class_id, vtable_id, arg_id, 1);
    } catch (...) {
        return nullptr;
    }
}

void QWAPI ob_generate_typedef(unsigned long, unsigned long, unsigned long) {}

QW_EXTERN_C_END
