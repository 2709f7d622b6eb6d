// The prototype and event queries: the events of a class with their system event names, and per
// vtable id the name, arguments, return type, access, kind, throws list and signature of the
// routine's prototype, whether an event is declared externally, and whether a descendant's event
// script still matches the event's declaration. A vtable id the class does not have gives null
// or 0 with every out argument cleared; nothing is read past a class's tables. Relies on the
// types layer's class entries, vtables and prototypes and on the interpreter's type names.
#include "diagnostics/ide/results.h"

#include "interpreter/interpreter.h"

namespace {

// Turns a class handle and a vtable id into facts about a routine's prototype. Each query first
// resolves the handle with class_of; those that take a vtable id then use prototype_of, which
// finds the prototype together with the class that declares it. Names, types, arguments and
// signatures are read through that declaring class's group, because offsets and type ids belong to
// its pools and not to those of the class asked about. The event list instead walks the ancestor
// chain itself. The hook table here supplies system event names and is shared by all sessions.
constinit qw::foundation::HookTable<OB_IDE_HOOKS> g_hooks;

// Bits of a prototype's flags2. kObsolete is bit 0, so masking with it already gives the 0 or 1
// that callers receive.
constexpr unsigned char kObsolete = 0x01, kLocal = 0x02, kExternal = 0x08;
constexpr unsigned kMaxChain = 64;  // a Super chain longer than this is broken
constexpr unsigned kKindDll = 2;

// A null entry means the handle could not be used; group and class_id may still be filled then, so
// the entry is the field to test.
struct ClassRef {
    OB_GROUP* group = nullptr;
    unsigned short class_id = OB_NO_CLASS;
    OB_CLASS_ENTRY* entry = nullptr;
};

// The class of a handle, resolved to the group and id that define it: only classes (not
// enumerations or other typedef kinds) of the system or a group's space.
ClassRef class_of(obthis* s, OB_CLASS_HNDL handle)
{
    ClassRef c;
    const unsigned short id = ob_class_hndl_class(handle);
    const unsigned space = id & OB_CLASS_SPACE_MASK;
    if (space != OB_CLASS_SYSTEM && space != OB_CLASS_GROUP)
        return c;
    const unsigned short group_id = ob_class_hndl_group(handle);
    c.group = group_id == OB_NO_GROUP ? nullptr : ob_get_group(s, group_id);
    c.class_id = id;
    // Both addresses are in and out: the lookup may replace the group and id with those of the
    // defining class, and later comparisons depend on these resolved values.
    c.entry = ob_get_class_entry(s, &c.group, &c.class_id);
    // Callers read entry->record without a test of their own, so an entry without a record is
    // dropped here.
    if (c.entry && (!c.entry->record || !c.entry->slot || ob_slot_kind(*c.entry->slot) != OB_SLOT_CLASS))
        c.entry = nullptr;
    return c;
}

// The prototype of a vtable id of the class and the class that declares it.
struct Found {
    OB_PROTO* proto = nullptr;
    OB_GROUP* group = nullptr;  // declaring
    unsigned short class_id = OB_NO_CLASS;
    const OB_TYPEDEF* typedefs() const { return group ? group->typedefs : nullptr; }
};

// Either everything is found or an empty Found comes back: a non-null proto guarantees a group
// with typedefs, which the helpers below dereference unchecked.
Found prototype_of(obthis* s, OB_CLASS_HNDL handle, unsigned short vtable_id)
{
    Found f;
    const ClassRef c = class_of(s, handle);
    if (!c.entry)
        return f;
    f.group = c.group;
    f.class_id = c.class_id;
    // The search starts at the class asked about and leaves the declaring class in group and
    // class_id, which is how inheritance is recognised later.
    OB_PROTO_ROW* row = ob_get_prototype(s, &f.group, &f.class_id, vtable_id);
    f.proto = row ? row->proto : nullptr;
    if (!f.proto || !f.typedefs())
        f = Found{};
    return f;
}

const char* pool_text(const OB_CONPOOL* pool, unsigned long offset) { return pool ? ob_conpool_text(pool, offset) : nullptr; }

// A prototype's name past the event mark.
const char* name_of(const Found& f)
{
    // An event stored as "+clicked" is answered as "clicked"; a name without the mark is returned
    // whole. The result points into the pool.
    const char* name = pool_text(f.typedefs()->conpool, f.proto->name);
    return name && *name == '+' ? name + 1 : name;
}

const char* return_type_of(obthis* s, const Found& f)
{
    // A type id of 0 means no return type and gives null. Other ids are named in the declaring
    // group.
    return f.proto->ret_type ? ot_get_class_name(s, f.group, f.proto->ret_type) : nullptr;
}

unsigned long access_of(const OB_PROTO* p) { return (p->flags & OB_PROTO_ACCESS_MASK) >> OB_PROTO_ACCESS_SHIFT; }
unsigned long arg_count_of(const OB_PROTO* p) { return p->flags & OB_PROTO_ARG_COUNT_MASK; }

// The argument records of a prototype; null for none (or when its records lie outside the pool).
OB_PROTOARG_INFO* args_of(obthis* s, const Found& f)
{
    const unsigned long n = arg_count_of(f.proto);
    const OB_CONPOOL* args = f.typedefs()->arg_pool;
    const OB_CONPOOL* names = f.typedefs()->conpool;
    // The offset is compared with the pool size first, so the subtraction cannot wrap below zero.
    // Dividing the remaining bytes, instead of multiplying n, keeps a large count from
    // overflowing.
    if (!n || !args || f.proto->args > args->size || (args->size - f.proto->args) / sizeof(OB_PROTO_ARG) < n)
        return nullptr;
    // Fields the loop does not assign keep the block's initial contents, so it counts on
    // result_block handing out zeroed memory.
    auto* out = static_cast<OB_PROTOARG_INFO*>(qw::ide::result_block(s, n * sizeof(OB_PROTOARG_INFO)));
    if (!out)
        return nullptr;
    const auto* a = reinterpret_cast<const OB_PROTO_ARG*>(args->data + f.proto->args);
    for (unsigned long i = 0; i < n; ++i) {
        OB_PROTOARG_INFO& r = out[i];
        // Bit 0 of the flags marks an array and bits 1 and 2 hold the pass mode: flags 5 (binary
        // 101) give isArray 1 and pass mode 2.
        r.passMode = (a[i].flags >> 1) & 3u;
        // The marker for a variable argument list has neither name nor type to look up; only its
        // pass mode is filled in.
        if (r.passMode == OB_PASS_VARLIST)
            continue;
        r.name = a[i].name == OB_NO_INDEX ? nullptr : pool_text(names, a[i].name);
        r.typeName = ot_get_class_name(s, f.group, a[i].type);
        r.isArray = a[i].flags & 1u;
        // The decoder gets the bytes left in the pool as its limit. The text it returns passes to
        // the caller, who must free it apart from the record array.
        if (r.isArray && names && a[i].array <= names->size)
            r.bounds = qw::types::arraydef_bounds_text(s, names->data + a[i].array, names->size - a[i].array);
    }
    return out;
}

// Out arguments are optional, so a null pointer is skipped; others become 0 or null before any
// lookup can fail.
template <typename T>
void clear(T* out)
{
    if (out)
        *out = T{};
}

const char* system_event_name(unsigned short id)
{
    const auto& hooks = g_hooks.rows();
    // The range is tested before the hook is called, so id 660 never reaches it. An id out of
    // range, an empty hook and a null answer all end as "".
    const char* name = id <= OB_LAST_SYSTEM_EVENT && hooks.sys_event_name ? hooks.sys_event_name(id) : nullptr;
    return name ? name : "";
}

}  // namespace

void ob_ide_install_hooks(const OB_IDE_HOOKS& rows) { g_hooks.install(rows); }
OB_IDE_HOOKS ob_ide_exchange_hooks(const OB_IDE_HOOKS& rows) { return g_hooks.exchange(rows); }

extern "C" {

// Builds the ancestor chain, then lists the events of each class in it. The count is cleared first
// and filled only by the final release, so an early return leaves it 0.
OB_EVENT_INFO* QWAPI ob_get_class_event_info(obthis* s, OB_CLASS_HNDL handle, unsigned long* count)
{
    try {
        if (count)
            *count = 0;
        if (!s)
            return nullptr;
        ClassRef c = class_of(s, handle);
        if (!c.entry)
            return nullptr;
        // The class and its ancestors, root first.
        std::vector<ClassRef> chain;
        // The limit also ends a chain that loops back on itself; the 64 classes nearest the one
        // asked about are then still listed.
        while (c.entry && chain.size() < kMaxChain) {
            // Inserting at the front turns the upward walk round: for C derived from B derived
            // from A the chain is A, B, C, and events come out in that order.
            chain.insert(chain.begin(), c);
            ClassRef up;
            up.group = c.group;
            // The super id is looked up starting from the group of the class that holds it; the
            // lookup then moves up.group to the ancestor's own group.
            up.class_id = c.entry->record->super;
            if (up.class_id == OB_NO_CLASS)
                break;
            up.entry = ob_get_class_entry(s, &up.group, &up.class_id);
            // An ancestor without a record ends the walk, because the loop would read its super id
            // next; the classes gathered so far are kept.
            if (up.entry && !up.entry->record)
                up.entry = nullptr;
            c = up;
        }
        qw::ide::ResultList<OB_EVENT_INFO> events(s);
        for (const ClassRef& k : chain) {
            const OB_TYPEDEF* t = k.group ? k.group->typedefs : nullptr;
            for (unsigned i = 0; t && k.entry->protos && i < k.entry->record->protos; ++i) {
                const OB_PROTO& p = k.entry->protos[i];
                // Both marks are needed: functions are passed over, and so are events whose record
                // lacks kLocal.
                if (!(p.flags & OB_PROTO_EVENT) || !(p.flags2 & kLocal))
                    continue;
                OB_EVENT_INFO* e = events.add();
                if (!e)
                    return nullptr;
                const char* name = pool_text(t->conpool, p.name);
                // Only events get here, so the first character is dropped as the mark without a
                // test; an empty text is kept as it is, so the pointer does not step past its end.
                e->name = name && *name ? name + 1 : name;
                e->systemEventName = system_event_name(p.event_id);
                e->groupId = k.group->id;
                e->classId = k.class_id;
                e->vtableId = p.vtable_id;
            }
        }
        return events.release(count);
    } catch (...) {
        return nullptr;
    }
}

// The flag is read from the declaring prototype, so an inherited event answers as its ancestor
// declared it. An unknown vtable id gives 0 too.
long QWAPI ob_get_proto_is_external_event(obthis* s, OB_CLASS_HNDL handle, unsigned short vtable_id)
{
    try {
        const Found f = s ? prototype_of(s, handle, vtable_id) : Found{};
        return f.proto && (f.proto->flags2 & kExternal) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

OB_PROTOARG_INFO* QWAPI ob_get_protoarg_info(obthis* s, OB_CLASS_HNDL handle, unsigned short vtable_id,
                                             unsigned long* arg_count, const char** return_type,
                                             unsigned long* access)
{
    try {
        clear(arg_count);
        clear(return_type);
        clear(access);
        const Found f = s ? prototype_of(s, handle, vtable_id) : Found{};
        if (!f.proto)
            return nullptr;
        if (return_type)
            *return_type = return_type_of(s, f);
        if (access)
            *access = access_of(f.proto);
        // The count comes from the prototype, not from the array: when args_of returns null for
        // records outside the pool or a failed allocation, the count can still be above 0. Callers
        // must test the array before indexing it.
        if (arg_count)
            *arg_count = arg_count_of(f.proto);
        return args_of(s, f);
    } catch (...) {
        return nullptr;
    }
}

OB_PROTOARG_INFO* QWAPI ob_get_proto_info(obthis* s, OB_CLASS_HNDL handle, unsigned short vtable_id,
                                          unsigned long* arg_count, const char** name, const char** return_type,
                                          unsigned long* access, const char** dll_name, unsigned long* obsolete,
                                          unsigned short* event_id, unsigned long* is_event,
                                          unsigned long* inherited)
{
    try {
        clear(arg_count);
        clear(name);
        clear(return_type);
        clear(access);
        clear(dll_name);
        clear(obsolete);
        clear(is_event);
        clear(inherited);
        const Found f = s ? prototype_of(s, handle, vtable_id) : Found{};
        if (!f.proto) {
            // event_id is cleared only here, when no prototype is found. For a found routine that
            // is not an event the caller's value stays untouched, so is_event decides whether it
            // means anything.
            clear(event_id);
            return nullptr;
        }
        const OB_PROTO* p = f.proto;
        const bool event = (p->flags & OB_PROTO_EVENT) != 0;
        if (name)
            *name = name_of(f);
        if (return_type)
            *return_type = return_type_of(s, f);
        if (arg_count)
            *arg_count = arg_count_of(p);
        if (access)
            *access = access_of(p);
        if (obsolete)
            *obsolete = p->flags2 & kObsolete;
        if (is_event)
            *is_event = event ? 1 : 0;
        if (event && event_id)
            *event_id = p->event_id;
        // Only prototypes of the DLL kind have their library field read; for the others the name
        // stays null from the clearing above.
        if (dll_name && ((p->flags & OB_PROTO_KIND_MASK) >> OB_PROTO_KIND_SHIFT) == kKindDll)
            *dll_name = pool_text(f.typedefs()->conpool, p->library);
        if (inherited) {
            // The handle is resolved again because prototype_of keeps only the declaring class.
            // Comparing resolved pairs, not the raw handle, gives 0 when the class declares the
            // routine itself and 1 when an ancestor does.
            const ClassRef asked = class_of(s, handle);
            *inherited = asked.group == f.group && asked.class_id == f.class_id ? 0 : 1;
        }
        return args_of(s, f);
    } catch (...) {
        return nullptr;
    }
}

OB_PROTO* QWAPI ob_get_proto_name_info(obthis* s, OB_CLASS_HNDL handle, unsigned short vtable_id, const char** name,
                                       unsigned long* obsolete)
{
    try {
        clear(name);
        clear(obsolete);
        const Found f = s ? prototype_of(s, handle, vtable_id) : Found{};
        if (!f.proto)
            return nullptr;
        if (name)
            *name = name_of(f);
        if (obsolete)
            *obsolete = f.proto->flags2 & kObsolete;
        // This is the type tables' own record, not a copy, so the caller must not free it.
        return f.proto;
    } catch (...) {
        return nullptr;
    }
}

unsigned long QWAPI ob_get_proto_throws_info(obthis* s, OB_CLASS_HNDL handle, unsigned short vtable_id,
                                             const char** throws_text, unsigned long* count,
                                             unsigned short* group_id)
{
    try {
        clear(throws_text);
        clear(count);
        if (group_id)
            *group_id = OB_NO_GROUP;
        const Found f = s ? prototype_of(s, handle, vtable_id) : Found{};
        if (!f.proto)
            return 0;
        const unsigned long n = f.proto->throws_count;
        const OB_CONPOOL* pool = f.typedefs()->conpool;
        // The list is n 16-bit class ids in the typedef pool.
        if (throws_text && n && pool && f.proto->throws <= pool->size && (pool->size - f.proto->throws) / 2 >= n)
            *throws_text = reinterpret_cast<const char*>(pool->data + f.proto->throws);
        if (count)
            *count = n;
        // The class ids in the list belong to the declaring group, so the caller needs this id to
        // resolve them.
        if (group_id)
            *group_id = f.group->id;
        return n;
    } catch (...) {
        return 0;
    }
}

const char* QWAPI ob_get_method_signature(obthis* s, OB_CLASS_HNDL handle, unsigned short vtable_id)
{
    try {
        const Found f = s ? prototype_of(s, handle, vtable_id) : Found{};
        // Signatures lie in the argument pool, unlike names, which come from the typedef pool; the
        // offset is valid only in the declaring group's pool.
        return f.proto ? pool_text(f.typedefs()->arg_pool, f.proto->signature) : nullptr;
    } catch (...) {
        return nullptr;
    }
}

// Compares the signature of the implementing script's prototype (A) with that of the declared one
// (B). Only a real difference gives 1; whenever either side cannot be found, the answer is 0.
long QWAPI ob_was_event_prototype_changed(obthis* s, OB_CLASS_HNDL handle, unsigned short vtable_id)
{
    try {
        if (!s)
            return 0;
        const ClassRef asked = class_of(s, handle);
        if (!asked.entry)
            return 0;
        // A: the prototype of the module that implements the slot in the class's own vtable.
        OB_GROUP* group = asked.group;
        unsigned short class_id = asked.class_id;
        const unsigned short index = ob_type_vtable_module_srch(s, &group, &class_id, vtable_id);
        if (index == OB_NO_INDEX || !group)
            return 0;
        OB_CLASS_ENTRY* e = ob_get_class_entry(s, &group, &class_id);
        // The index counts into the prototypes of the implementing class, so it is checked against
        // that class's record before use.
        if (!e || !e->record || !e->protos || index >= e->record->protos || !group->typedefs)
            return 0;
        const OB_PROTO& a = e->protos[index];
        if (!(a.flags & OB_PROTO_EVENT))
            return 0;
        // B: the prototype declared for the slot.
        const Found b = prototype_of(s, handle, vtable_id);
        // When the class asked about declares the event itself, there is no ancestor's declaration
        // to differ from.
        if (!b.proto || (b.group == asked.group && b.class_id == asked.class_id))
            return 0;
        const char* sig_a = pool_text(group->typedefs->arg_pool, a.signature);
        const char* sig_b = pool_text(b.typedefs()->arg_pool, b.proto->signature);
        // A missing signature counts as empty: two missing ones are equal and give 0, while one
        // missing against a non-empty one gives 1.
        return strcmp(sig_a ? sig_a : "", sig_b ? sig_b : "") != 0 ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

}  // extern "C"
