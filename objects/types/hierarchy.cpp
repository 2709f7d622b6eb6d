// The class hierarchy across groups: ancestor and descendant tests, lineage comparison, the
// common ancestor, the nearest system class, the Super and Nested chains, and the class queries
// that resolve a handle first. Every pair (group, class id) is resolved with ob_class_indirect.
// Relies on the typedef tables and class resolution.
#include "objects/types/types.h"
#include "objects/types/class_chain.h"

#include <string>

namespace {

// Bounds the chain loops, so a damaged hierarchy that leads back to itself ends the walk instead
// of hanging the session.
constexpr unsigned kMaxChain = OB_MAX_SLOTS;  // no chain is longer than the slots of its groups
constexpr long kMissingAncestor = 25002;      // "Missing ancestor object %s"
constexpr long kMissingAncestorIn = 25003;    // "Missing ancestor object %s in %s"
constexpr long kConflictingAncestor = 25004;  // "Conflicting ancestor object %s in %s and %s"

std::string text_or_empty(const char* text) { return text ? text : ""; }

// A class id means something only together with its group. Two refs can be compared for identity
// only after ob_class_indirect has taken both to the declaring group.
struct ClassRef {
    OB_GROUP* group;
    unsigned short id;
};

// Hands the lookup the addresses of both fields, so the caller's ref may come back changed.
// Callers that need the original pair must keep a copy.
OB_CLASS_ENTRY* class_entry(obthis* s, ClassRef& c) { return ob_get_class_entry(s, &c.group, &c.id); }

// Guards the pointers in order, so a null entry or an entry without a slot is simply not a class.
// A class slot without a record also fails, since there is no Super to walk from.
bool is_class(const OB_CLASS_ENTRY* e) { return e && e->slot && ob_slot_kind(*e->slot) == OB_SLOT_CLASS && e->record; }

// The resolved Super of a resolved class; id 0xC000 at the root or for a class without record.
ClassRef super_of(obthis* s, ClassRef c)
{
    // The entry is fetched before `up` is built, because the Super id is relative to the group
    // that the lookup leaves in `c`. The ref is passed by value, so the caller's own stays
    // untouched.
    OB_CLASS_ENTRY* e = class_entry(s, c);
    ClassRef up = {c.group, e && e->record ? e->record->super : static_cast<unsigned short>(OB_NO_CLASS)};
    // A Super that cannot be resolved is reported like a root, so walkers stop there and cannot
    // tell the two cases apart.
    if (up.id != OB_NO_CLASS && ob_class_indirect(s, &up.group, &up.id) != 1)
        up.id = OB_NO_CLASS;
    return up;
}

// The ancestor walk: true when `target` is a strict ancestor of `from` (both resolved).
bool walk_reaches(obthis* s, ClassRef from, ClassRef target)
{
    // Starts at the Super, not at `from`, which is what makes the test strict. With C under B
    // under A, walking from C reaches B and A, but walking from C to C gives false.
    ClassRef c = super_of(s, from);
    for (unsigned n = 0; c.id != OB_NO_CLASS && n < kMaxChain; ++n) {
        if (c.group == target.group && c.id == target.id)
            return true;
        c = super_of(s, c);
    }
    return false;
}

// Reads the flag of the given class's own slot only; nothing is looked up in its ancestors. A
// class without an entry counts as not autoinstantiated.
bool autoinstantiated(obthis* s, ClassRef c)
{
    OB_CLASS_ENTRY* e = class_entry(s, c);
    return e && (e->slot->flags & OB_SLOT_AUTOINSTANTIATE);
}

// A handle holds the class id in its high 16 bits and the group id in its low 16. For example
// 0x40020007 splits into class 0x4002 and group 7. The group is null when the session does not
// know the id, so callers must allow for that.
ClassRef from_handle(obthis* s, unsigned long handle)
{
    return {ob_types_group(s, static_cast<unsigned short>(handle & 0xFFFF)), static_cast<unsigned short>(handle >> 16)};
}

}  // namespace

// These entry points have C linkage, so the ones with a catch-all turn an exception into their
// failure value rather than let it cross into the caller.
QW_EXTERN_C_BEGIN

unsigned short QWAPI ob_get_nested_class(obthis* s, OB_GROUP* group, unsigned short class_id)
{
    if (!s)
        return OB_NO_CLASS;
    ObTraceScope scope(s, OB_TRACE_DECLARATIONS, "ob_get_nested_class");
    ClassRef c = {group, class_id};
    OB_CLASS_ENTRY* e = class_entry(s, c);
    return e && e->record ? e->record->nested : static_cast<unsigned short>(OB_NO_CLASS);
}

// Climbs the Super chain until the id lies in the system class space, and moves `*group` to the
// group of the class found. A class that is already a system class is returned after resolution
// alone.
unsigned short QWAPI ob_get_ancestor_system_class(obthis* s, OB_GROUP** group, unsigned short class_id)
{
    try {
        if (!s || !group || class_id == OB_NO_CLASS)
            return OB_NO_CLASS;
        ClassRef c = {*group, class_id};
        if (ob_class_indirect(s, &c.group, &c.id) != 1)
            return OB_NO_CLASS;
        // There are two ways to stop early. A root outside the system space gives OB_NO_CLASS and
        // leaves `*group` alone, while a missing record or an unresolvable Super returns the last
        // class reached. The result is therefore not proof of a system class, and callers must
        // test its space bits.
        for (unsigned n = 0; (c.id & OB_CLASS_SPACE_MASK) != OB_CLASS_SYSTEM && n < kMaxChain; ++n) {
            OB_CLASS_ENTRY* e = class_entry(s, c);
            if (!e || !e->record)
                break;
            ClassRef up = {c.group, e->record->super};
            if (up.id == OB_NO_CLASS)
                return OB_NO_CLASS;
            if (ob_class_indirect(s, &up.group, &up.id) != 1)
                break;
            c = up;
        }
        *group = c.group;
        return c.id;
    } catch (...) {
        return OB_NO_CLASS;
    }
}

// Asks whether class_b is class_a itself or one of its ancestors; the descendant comes first.
// `status` receives the last ob_class_indirect result, so a 0 return with status 1 means a real
// "no", and another status means a reference did not resolve.
long QWAPI ob_is_an_ancestor(obthis* s, OB_GROUP* group_a, unsigned short class_a, OB_GROUP* group_b,
                             unsigned short class_b, long* status)
{
    long local = 0;
    // Binding to a local when the caller passes no status lets the rest of the function write it
    // without further null checks.
    long& st = status ? *status : local;
    try {
        st = 0;
        if (!s)
            return 0;
        ClassRef a = {group_a, class_a}, b = {group_b, class_b};
        st = ob_class_indirect(s, &a.group, &a.id);
        if (st == 1)
            st = ob_class_indirect(s, &b.group, &b.id);
        if (st != 1)
            return 0;
        // Identity is tested before the class check, so two references to the same type give 1
        // even when it has no class record to walk from.
        if (a.group == b.group && a.id == b.id)
            return 1;
        if (!is_class(class_entry(s, a)))
            return 0;
        return walk_reaches(s, a, b) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

// The strict form: a class is not its own ancestor here, so equal references give 0.
long QWAPI ob_is_an_ancestor_excl(obthis* s, OB_GROUP* group_a, unsigned short class_a, OB_GROUP* group_b,
                                  unsigned short class_b, long* status)
{
    long local = 0;
    long& st = status ? *status : local;
    try {
        st = 0;
        if (!s)
            return 0;
        ClassRef a = {group_a, class_a}, b = {group_b, class_b};
        // class_b is resolved first and is the only one that reaches `status`. When class_a fails
        // to resolve, the result is 0 while status stays 1.
        st = ob_class_indirect(s, &b.group, &b.id);
        if (st != 1 || ob_class_indirect(s, &a.group, &a.id) != 1 || !is_class(class_entry(s, a)))
            return 0;
        return walk_reaches(s, a, b) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

// Returns 1 when class_a is class_b or its ancestor, 2 when class_b is the ancestor of class_a,
// and 0 when they are unrelated or unresolved.
long QWAPI ob_find_type_ancestor(obthis* s, OB_GROUP* group_a, unsigned short class_a, OB_GROUP* group_b,
                                 unsigned short class_b)
{
    try {
        if (!s)
            return 0;
        ClassRef a = {group_a, class_a}, b = {group_b, class_b};
        if (ob_class_indirect(s, &a.group, &a.id) != 1 || ob_class_indirect(s, &b.group, &b.id) != 1)
            return 0;
        if (a.group == b.group && a.id == b.id)
            return 1;
        if (!is_class(class_entry(s, a)) || !is_class(class_entry(s, b)))
            return 0;
        long result = walk_reaches(s, b, a) ? 1 : walk_reaches(s, a, b) ? 2 : 0;
        // The sign carries extra information: -1 or -2 means the same relation with both classes
        // autoinstantiated. Identical classes have already returned a plain 1, so callers should
        // test for nonzero, not for a positive value.
        if (result && autoinstantiated(s, a) && autoinstantiated(s, b))
            result = -result;
        return result;
    } catch (...) {
        return 0;
    }
}

// Adds a fallback to ob_find_type_ancestor: a 0 becomes 1 when the ids were equal as passed and
// are still equal after resolution. Only ids are compared here, not groups.
long QWAPI ob_compare_class_lineage(obthis* s, OB_GROUP* group_a, unsigned short class_a, OB_GROUP* group_b,
                                    unsigned short class_b)
{
    long result = ob_find_type_ancestor(s, group_a, class_a, group_b, class_b);
    if (result == 0 && class_a == class_b) {
        ClassRef a = {group_a, class_a}, b = {group_b, class_b};
        ob_class_indirect(s, &a.group, &a.id);
        ob_class_indirect(s, &b.group, &b.id);
        if (a.id == b.id)
            result = 1;
    }
    return result;
}

// Climbs from class_a, itself included, and returns the first class that is a strict ancestor of
// class_b, which makes it the nearest one. Each step walks class_b's chain again. `*group_b` is
// both input and output, and changes only on success.
unsigned short QWAPI ob_find_common_ancestor(obthis* s, OB_GROUP* group_a, unsigned short class_a, OB_GROUP** group_b,
                                             unsigned short class_b)
{
    try {
        if (!s || !group_b || class_a == OB_NO_CLASS)
            return OB_NO_CLASS;
        ClassRef b = {*group_b, class_b};
        if (!class_entry(s, b))
            return OB_NO_CLASS;
        ClassRef a = {group_a, class_a};
        if (ob_class_indirect(s, &a.group, &a.id) != 1)
            return OB_NO_CLASS;
        for (unsigned n = 0; a.id != OB_NO_CLASS && n < kMaxChain; ++n) {
            // Because this test is strict, class_b itself is not accepted. With C under B under A,
            // class_a = B and class_b = C give B, but class_a = C and class_b = B give A.
            if (walk_reaches(s, b, a)) {
                *group_b = a.group;
                return a.id;
            }
            a = super_of(s, a);
        }
        return OB_NO_CLASS;
    } catch (...) {
        return OB_NO_CLASS;
    }
}

// Tells whether an ancestor's group was modified after `group` was built. Failure to resolve and
// exceptions also answer 1, so doubt counts as newer; a null session or group answers 0.
long QWAPI ob_is_ancestor_group_newer(obthis* s, OB_GROUP* group, unsigned short class_id)
{
    try {
        if (!s || !group)
            return 0;
        ClassRef c = {group, class_id};
        if (ob_class_indirect(s, &c.group, &c.id) != 1)
            return 1;
        for (unsigned n = 0; c.id != OB_NO_CLASS && (c.id & OB_CLASS_SPACE_MASK) != OB_CLASS_SYSTEM && n < kMaxChain;
             ++n) {
            OB_CLASS_ENTRY* e = class_entry(s, c);
            if (!e || !e->record || e->record->super == OB_NO_CLASS)
                return 0;
            ClassRef up = {c.group, e->record->super};
            // The comparison is against the build time of the starting group throughout, not of
            // the group one step below. If it was built at 100 and a grandparent's group was
            // modified at 120, the answer is 1 even when the parent's group is older.
            if (ob_class_indirect(s, &up.group, &up.id) != 1 || (up.group && up.group->modified > group->built))
                return 1;
            c = up;
        }
        return 0;
    } catch (...) {
        return 1;
    }
}

// Returns 1 when the chain up to the system classes holds together, and 0 after raising the error
// for the first broken link. A null session or group and an exception also give 0, but raise
// nothing here.
long QWAPI ob_check_group_ancestors(obthis* s, OB_GROUP* group, unsigned short class_id)
{
    try {
        if (!s || !group)
            return 0;
        const auto& rows = ob_types_value_rows();
        // Returns 0 so that each failure can raise and leave in one statement. Null texts become
        // empty strings, and without an installed raise_error3 row the failure is reported by the
        // return value alone.
        auto raise = [&](long number, const char* a, const char* b = "", const char* c = "") {
            if (rows.raise_error3)
                rows.raise_error3(s, number, a ? a : "", b ? b : "", c ? c : "");
            return 0L;
        };
        auto group_name = [](const OB_GROUP* g) {
            const char* name = g ? ob_types_group_name(g) : nullptr;
            return name ? name : "";
        };
        ClassRef c = {group, class_id};
        if (ob_class_indirect(s, &c.group, &c.id) != 1)
            return raise(kMissingAncestor, ob_type_slot_name(s, group, class_id));
        for (unsigned n = 0; (c.id & OB_CLASS_SPACE_MASK) != OB_CLASS_SYSTEM && n < kMaxChain; ++n) {
            OB_CLASS_ENTRY* e = class_entry(s, c);
            // A Super in the system space ends the check successfully without being resolved, as
            // does a class with no Super at all.
            if (!e || !e->record || e->record->super == OB_NO_CLASS ||
                (e->record->super & OB_CLASS_SPACE_MASK) == OB_CLASS_SYSTEM)
                return 1;
            // The name is copied because it is used after further lookups, which the returned
            // pointer might not outlive. It is read by the unresolved Super id, which belongs to
            // c.group.
            const std::string name = text_or_empty(ob_type_slot_name(s, c.group, e->record->super));
            ClassRef up = {c.group, e->record->super};
            if (ob_class_indirect(s, &up.group, &up.id) != 1 || !up.group)
                return raise(kMissingAncestor, name.c_str());
            // An ancestor of another group was bound through a global class reference: the
            // library list must still give that group for the name.
            if (up.group != c.group && (up.id & OB_CLASS_SPACE_MASK) != OB_CLASS_SYSTEM) {
                // Starts negative so that a search which sets no group reads as not found, since a
                // group id cannot be negative.
                long listed = -1;
                const unsigned short listed_id = ob_liblist_global_search(s, name.c_str(), &listed);
                if (listed < 0 || listed_id == OB_NO_CLASS)
                    return raise(kMissingAncestorIn, name.c_str(), group_name(c.group));
                // Both parts must match: the same name found in another group, or under another id
                // in the same group, means the bound ancestor is not the one the library list
                // gives.
                if (listed != up.group->id || listed_id != up.id)
                    return raise(kConflictingAncestor, name.c_str(), group_name(up.group),
                                 group_name(ob_types_group(s, static_cast<unsigned short>(listed))));
            }
            c = up;
        }
        return 1;
    } catch (...) {
        return 0;
    }
}

// Rewrites a handle to name the declaring group and class. On failure the class half becomes
// OB_NO_CLASS and the group half is kept, so 0x40020007 gives 0xC0000007.
unsigned long QWAPI ob_classhndl_indirect(obthis* s, unsigned long handle)
{
    ClassRef c = from_handle(s, handle);
    if (!s || ob_class_indirect(s, &c.group, &c.id) != 1 || !c.group)
        return (static_cast<unsigned long>(OB_NO_CLASS) << 16) | (handle & 0xFFFF);
    return (static_cast<unsigned long>(c.id) << 16) | c.group->id;
}

// The class is resolved first, since super_of expects a resolved one. A root and an unresolvable
// class both give OB_NO_CLASS with the group half of the handle that was passed in, not of the
// resolved group.
unsigned long QWAPI ob_get_parent_class(obthis* s, unsigned long handle)
{
    ClassRef c = from_handle(s, handle);
    const unsigned long none = (static_cast<unsigned long>(OB_NO_CLASS) << 16) | (handle & 0xFFFF);
    if (!s || ob_class_indirect(s, &c.group, &c.id) != 1)
        return none;
    ClassRef up = super_of(s, c);
    if (up.id == OB_NO_CLASS || !up.group)
        return none;
    return (static_cast<unsigned long>(up.id) << 16) | up.group->id;
}

// Follows the Nested links outward to the outermost class, resolving each one, and sets `*group`
// to match. A class that is not nested returns its own resolved id; a link that does not resolve
// ends the walk at the last good class.
unsigned short QWAPI ob_get_primary_class(obthis* s, OB_GROUP** group, unsigned short class_id)
{
    if (!s || !group)
        return OB_NO_CLASS;
    ClassRef c = {*group, class_id};
    if (ob_class_indirect(s, &c.group, &c.id) != 1)
        return OB_NO_CLASS;
    for (unsigned n = 0; n < kMaxChain; ++n) {
        OB_CLASS_ENTRY* e = class_entry(s, c);
        if (!e || !e->record || e->record->nested == OB_NO_CLASS)
            break;
        ClassRef out = {c.group, e->record->nested};
        if (ob_class_indirect(s, &out.group, &out.id) != 1)
            break;
        c = out;
    }
    *group = c.group;
    return c.id;
}

long QWAPI ob_is_class_enum(obthis* s, unsigned long handle)
{
    ClassRef c = from_handle(s, handle);
    OB_CLASS_ENTRY* e = s ? class_entry(s, c) : nullptr;
    return e && ob_slot_kind(*e->slot) == OB_SLOT_ENUM ? 1 : 0;
}

long QWAPI obIsClassAutoinstantiate(obthis* s, unsigned long handle)
{
    ClassRef c = from_handle(s, handle);
    return s && autoinstantiated(s, c) ? 1 : 0;
}

// Counts only a direct Super in the group class space, so a class placed directly under a system
// class gives 0, as does a root.
long QWAPI ob_is_class_inherited(obthis* s, unsigned long handle)
{
    ClassRef c = from_handle(s, handle);
    if (!s || ob_class_indirect(s, &c.group, &c.id) != 1)
        return 0;
    ClassRef up = super_of(s, c);
    return up.id != OB_NO_CLASS && (up.id & OB_CLASS_SPACE_MASK) == OB_CLASS_GROUP ? 1 : 0;
}

// Ids with no class space bits are plain types, which have no ancestry and match only by equal id.
// A plain type never matches a class; two classes go to ob_is_an_ancestor, with type_2 as the
// possible ancestor.
long QWAPI ob_is_same_or_ancestor_class(obthis* s, OB_GROUP* group_1, unsigned short type_1, OB_GROUP* group_2,
                                        unsigned short type_2)
{
    const bool class_1 = (type_1 & OB_CLASS_SPACE_MASK) != 0, class_2 = (type_2 & OB_CLASS_SPACE_MASK) != 0;
    if (!class_1 && !class_2)
        return type_1 == type_2 ? 1 : 0;
    if (class_1 != class_2)
        return 0;
    long status = 0;
    return ob_is_an_ancestor(s, group_1, type_1, group_2, type_2, &status);
}

// Looks the name up in the group of each class along the Super chain and stops at the system
// group. `*group` is changed only when a name is found.
unsigned short QWAPI ob_type_reference_in_ancestors(obthis* s, OB_GROUP** group, unsigned short class_id,
                                                    const char* name)
{
    try {
        if (!s || !group || !*group || !name)
            return OB_NO_CLASS;
        ClassRef c = {*group, class_id};
        for (unsigned n = 0; c.group && n < kMaxChain; ++n) {
            if (c.group == s->system_group)
                return OB_NO_CLASS;
            const unsigned short id = ob_type_reference(s, c.group, name);
            // A name that is itself only an indirect reference is passed over, so the search goes
            // on to a group that holds the type directly.
            if (id != OB_NO_CLASS && !ob_is_class_indirect(s, c.group, id)) {
                *group = c.group;
                return id;
            }
            if (c.id == OB_NO_CLASS || ob_class_indirect(s, &c.group, &c.id) != 1)
                return OB_NO_CLASS;
            c = super_of(s, c);
            if (c.id == OB_NO_CLASS)
                return OB_NO_CLASS;
        }
        return OB_NO_CLASS;
    } catch (...) {
        return OB_NO_CLASS;
    }
}

// Returns 1 when handle_2 is the same class as handle_1 or descends from it. The pairs are swapped
// in the call because ob_is_an_ancestor takes the descendant first.
long QWAPI ob_is_class_descendant(obthis* s, unsigned long handle_1, unsigned long handle_2)
{
    try {
        OB_GROUP* g1 = s ? ob_types_group(s, static_cast<unsigned short>(handle_1 & 0xFFFF)) : nullptr;
        OB_GROUP* g2 = s ? ob_types_group(s, static_cast<unsigned short>(handle_2 & 0xFFFF)) : nullptr;
        if (!g1 || !g2)
            return 0;
        long status = 0;
        return ob_is_an_ancestor(s, g2, static_cast<unsigned short>(handle_2 >> 16), g1,
                                 static_cast<unsigned short>(handle_1 >> 16), &status) == 1
                   ? 1
                   : 0;
    } catch (...) {
        return 0;
    }
}

QW_EXTERN_C_END

namespace qw::types {

// Collects the chain from the class upward and returns it reversed, root first and the class
// itself last. An unresolvable start gives an empty vector; an unresolvable Super ends the chain
// there, so the first element need not be the true root.
std::vector<ClassLink> lineage(obthis* s, OB_GROUP* group, unsigned short class_id)
{
    std::vector<ClassLink> chain;
    ClassLink c = {group, class_id, nullptr};
    c.entry = s && class_id != OB_NO_CLASS ? resolve(s, c.group, c.id) : nullptr;
    while (c.entry && chain.size() < kMaxChain) {
        // A repeated entry means the chain loops, and the links gathered so far are returned, each
        // class once. Entries are compared by pointer, so the check does not depend on how a
        // reference was written.
        for (const ClassLink& seen : chain)
            if (seen.entry == c.entry)
                return {chain.rbegin(), chain.rend()};
        chain.push_back(c);
        if (!c.entry->record || c.entry->record->super == OB_NO_CLASS)
            break;
        ClassLink up = {c.group, c.entry->record->super, nullptr};
        up.entry = resolve(s, up.group, up.id);
        c = up;
    }
    return {chain.rbegin(), chain.rend()};
}

}  // namespace qw::types
