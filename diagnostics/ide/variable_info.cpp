// The variable and field records of the debugger (OB_VARIABLE_INFO): the locals of the running
// routine, the shared and global variables of a group, the special names "this" and "parent",
// the fields of an instance with their values and the declared fields of a class. A record names
// the lookup table (variables) or the instance (fields) it describes, so that a watchpoint can be
// set on it, and carries the watchpoint already set on its value (null when nobody watches it).
// Relies on the symbol lookups, the types layer's field listing, class resolution and
// enumerations, the local objects' fields and the interpreter's type names, reference packs and
// constants.
#include "diagnostics/ide/results.h"

#include "interpreter/interpreter.h"
#include "objects/instances/local/local.h"

#include <vector>

namespace {

constexpr unsigned kDeclIndirect = 0x02, kDeclConstant = 0x04;
constexpr unsigned short kFlag200 = 0x0200;
constexpr unsigned short kRefGlobal = 0x0040, kRefArgument = 0x0080;
constexpr unsigned short kSpecialFlags = OT_FLAGS_APART;  // 0x0D00

bool hidden(const char* name) { return !name || name[0] == '\x01'; }
unsigned short ref_kind(const OB_LOOKUP_ENTRY& e) { return e.flags & OT_PASS_MASK; }

OB_GROUP* group_of(obthis* s, unsigned short group_id)
{
    return group_id == OB_NO_GROUP ? nullptr : ob_get_group(s, group_id);
}

// The item name of an enumerated value, its type looked up in the system type group for system
// ids.
const char* enum_item(obthis* s, OB_GROUP* group, const OT_DATA_NODE& n)
{
    const unsigned space = n.type & OB_CLASS_SPACE_MASK;
    if (space != OB_CLASS_SYSTEM && space != OB_CLASS_GROUP)
        return nullptr;
    OB_GROUP* g = space == OB_CLASS_SYSTEM ? s->system_group : group;
    if (!ob_is_type_enum(s, g, n.type))
        return nullptr;
    return ob_get_enum_name_by_value(s, g, n.type, static_cast<short>(n.data & 0xFFFF));
}

void copy_value(obthis* s, OB_GROUP* group, OB_VARIABLE_INFO* r, const OT_DATA_NODE& n)
{
    r->data = n.data;
    r->valueFlags = n.flags;
    r->typeId = n.type;
    r->enumItemName = enum_item(s, group, n);
}

// The watchpoint set on the node a record describes, or null.
void* watch_of(obthis* s, const OT_DATA_NODE* node)
{
    return node && s->watchpoints ? rt_find_watchpoint_for_address(s, node) : nullptr;
}

// Entry `index` of a lookup table of the group.
void describe_variable(obthis* s, OB_GROUP* group, OB_LOOKUP* table, unsigned long index, OB_VARIABLE_INFO* r)
{
    OB_LOOKUP_ENTRY& e = table->entries[index];
    const unsigned decl = e.decl & 0xFF;
    r->index = static_cast<unsigned short>(index);
    r->name = ob_lookup_entry_name(table, e);
    r->typeName = ot_get_class_name(s, group, e.type);
    r->access = e.flags >> 14;
    r->readAccess = (decl >> 4) & 3;
    r->writeAccess = (decl >> 6) & 3;
    const bool constant = (decl & kDeclConstant) != 0;
    r->flags = (constant ? OB_VARINFO_CONSTANT : OB_VARINFO_WRITABLE) | OB_VARINFO_READABLE |
               ((decl & kDeclIndirect) ? OB_VARINFO_INDIRECT : 0) | ((e.flags & kFlag200) ? OB_VARINFO_FLAG_200 : 0);
    r->owner = table;
    // The variable's own node, or for an argument passed by reference the caller's variable or
    // field that its reference pack names.
    OT_DATA_NODE value = {};
    OT_DATA_NODE* target = rt_watchpoint_target(s, r);
    if (target)
        value = *target;
    r->watchpoint = watch_of(s, target);
    if (constant && ot_node_style(&value) == OT_STYLE_CONST)
        ot_resolve_const_ref(s, group, &value);
    copy_value(s, group, r, value);
}

// A field of the listing, with its value read from the instance when there is one.
void describe_field(obthis* s, OB_GROUP* group, const OB_FIELD_INFO& f, OB_RTINST* instance, unsigned short index,
                    OB_VARIABLE_INFO* r)
{
    r->index = index;
    r->name = f.name;
    OB_GROUP* declaring = group_of(s, f.group_id);
    r->typeName = ot_get_class_name(s, declaring ? declaring : group, f.type);
    r->access = f.access;
    r->readAccess = f.read_access;
    r->writeAccess = f.write_access;
    r->flags = (f.field_flags & 0x3Fu) | OB_VARINFO_FIELD;
    r->setFunctionName = f.set_function;
    r->getFunctionName = f.get_function;
    r->indirectText1 = f.indirect_texts[0];
    r->indirectText2 = f.indirect_texts[1];
    r->owner = instance;
    OT_DATA_NODE value = {f.data, f.flags, f.type};
    if (instance && index != OB_NO_INDEX) {
        ob_get_field(s, instance, index, &value);
        if (s->watchpoints)
            r->watchpoint = watch_of(s, ot_get_field_lv(s, instance, index));
    }
    copy_value(s, declaring ? declaring : group, r, value);
    if (!instance) {
        r->enumItemName = nullptr;
        if (f.flags & OT_FLAG_ARRAY)
            r->data = reinterpret_cast<unsigned long>(f.array);
    }
    if (r->valueFlags & kFlag200)
        r->flags |= OB_VARINFO_FLAG_200;
}

OB_VARIABLE_INFO* single(obthis* s) { return qw::ide::result_record<OB_VARIABLE_INFO>(s); }

// The class of a handle: classes only (not enumerations or other typedef kinds).
bool class_of_handle(obthis* s, OB_CLASS_HNDL handle, OB_GROUP** group, unsigned short* class_id)
{
    const unsigned short id = ob_class_hndl_class(handle);
    const unsigned space = id & OB_CLASS_SPACE_MASK;
    if (space != OB_CLASS_SYSTEM && space != OB_CLASS_GROUP)
        return false;
    *group = group_of(s, ob_class_hndl_group(handle));
    *class_id = id;
    OB_CLASS_ENTRY* e = ob_get_class_entry(s, group, class_id);
    return e && e->record && e->slot && ob_slot_kind(*e->slot) == OB_SLOT_CLASS;
}

// The field listing of a class (mode 0: constants and indirect fields too), or empty.
struct FieldList {
    FieldList(obthis* s, OB_GROUP* group, unsigned short class_id, long mode) : s_(s)
    {
        unsigned long status = 0;
        fields = ob_get_type_field_info(s, group, class_id, &count, &status, mode);
        if (!fields)
            count = 0;
    }
    ~FieldList()
    {
        if (fields)
            ob_free_memory(s_, fields);
    }
    FieldList(const FieldList&) = delete;
    FieldList& operator=(const FieldList&) = delete;

    obthis* s_;
    OB_FIELD_INFO* fields = nullptr;
    unsigned long count = 0;
};

bool is_slotless(const OB_FIELD_INFO& f) { return (f.field_flags & (OB_FIELD_CONSTANT | OB_FIELD_INDIRECT)) != 0; }

OB_VARIABLE_INFO* instance_fields(obthis* s, OB_RTINST* instance, unsigned long* count, long mode, bool all)
{
    if (count)
        *count = 0;
    const OB_RUNTIME_CLASS* cls = instance ? ob_get_rtinst_class_ref(instance) : nullptr;
    if (!s || !cls || !cls->group)
        return nullptr;
    FieldList list(s, cls->group, cls->class_id, mode);
    qw::ide::ResultList<OB_VARIABLE_INFO> out(s);
    for (unsigned long i = 0; i < list.count; ++i) {
        const OB_FIELD_INFO& f = list.fields[i];
        if (!all && hidden(f.name))
            continue;
        OB_VARIABLE_INFO* r = out.add();
        if (!r)
            return nullptr;
        describe_field(s, cls->group, f, instance, is_slotless(f) ? OB_NO_INDEX : f.slot, r);
    }
    return out.release(count);
}

// The class-level records of a class's fields, `index` their position in the full listing; with
// `instance_part` only the fields marked 0x200 that the class declares itself or that are not
// private.
OB_VARIABLE_INFO* class_fields(obthis* s, OB_CLASS_HNDL handle, unsigned long* count, bool instance_part)
{
    if (count)
        *count = 0;
    OB_GROUP* group = nullptr;
    unsigned short class_id = OB_NO_CLASS;
    if (!s || !class_of_handle(s, handle, &group, &class_id))
        return nullptr;
    FieldList list(s, group, class_id, 0);
    qw::ide::ResultList<OB_VARIABLE_INFO> out(s);
    for (unsigned long i = 0; i < list.count; ++i) {
        const OB_FIELD_INFO& f = list.fields[i];
        const bool own = f.group_id == group->id && f.class_id == class_id;
        if (instance_part && (!(f.flags & kFlag200) || (!own && f.access == 1)))
            continue;
        OB_VARIABLE_INFO* r = out.add();
        if (!r)
            return nullptr;
        describe_field(s, group, f, nullptr, static_cast<unsigned short>(i), r);
    }
    return out.release(count);
}

// The shared/global test of a group's variable: shared when the group's global symbols declare
// no global variable of that name (or one without a declaration index).
bool is_global(obthis* s, OB_GROUP* group, const char* name)
{
    const OB_GLBSYM* g = ob_glbsym_decl_search(s, group, name, OB_GLBSYM_VARIABLE);
    return g && g->word_b != 0xFFFF;
}

OB_LOOKUP* variable_block(obthis* s, unsigned short group_id)
{
    if (!s->group_table || group_id >= s->group_count)
        return nullptr;
    OB_SYMBLOCK* block = s->group_table[group_id].shared_symbols;
    return block ? block->lookup : nullptr;
}

// The session's running routine instance and the group it runs in.
OB_ROUTINE_INST* running_routine(obthis* s) { return s && s->routine_inst ? s->routine_inst : nullptr; }

}  // namespace

extern "C" {

OB_VARIABLE_INFO* QWAPI ob_get_local_var_info(obthis* s, unsigned long* count)
{
    try {
        if (count)
            *count = 0;
        OB_ROUTINE_INST* routine = running_routine(s);
        OB_LOOKUP* table = routine ? routine->locals.lookup : nullptr;
        if (!table)
            return nullptr;
        qw::ide::ResultList<OB_VARIABLE_INFO> out(s);
        for (unsigned long i = 0; i < table->used; ++i) {
            OB_LOOKUP_ENTRY& e = table->entries[i];
            // An argument passed by reference keeps only its pass mark in the flags.
            const bool declared = (e.flags & OB_ENTRY_DECLARED) || ref_kind(e) == kRefArgument;
            if (!declared || ref_kind(e) == kRefGlobal || hidden(ob_lookup_entry_name(table, e)))
                continue;
            OB_VARIABLE_INFO* r = out.add();
            if (!r)
                return nullptr;
            describe_variable(s, s->current_group, table, i, r);
        }
        return out.release(count);
    } catch (...) {
        return nullptr;
    }
}

OB_VARIABLE_INFO* QWAPI ob_named_local_var_info(obthis* s, const char* name)
{
    try {
        OB_ROUTINE_INST* routine = running_routine(s);
        if (!routine || !name || !routine->locals.lookup)
            return nullptr;
        ObTraceScope scope(s, OB_TRACE_QUERIES, "ob_named_local_var_info");
        const unsigned short index = ob_looksym_reference(s, &routine->locals, name);
        OB_LOOKUP* table = routine->locals.lookup;
        if (index == OB_NO_INDEX || index >= table->used || ref_kind(table->entries[index]) == kRefGlobal)
            return nullptr;
        OB_VARIABLE_INFO* r = single(s);
        if (r)
            describe_variable(s, s->current_group, table, index, r);
        return r;
    } catch (...) {
        return nullptr;
    }
}

OB_VARIABLE_INFO* QWAPI ob_named_special_var_info(obthis* s, const char* name)
{
    try {
        if (!s || !name)
            return nullptr;
        ObTraceScope scope(s, OB_TRACE_QUERIES, "ob_named_special_var_info");
        const bool parent = ob_names_equal(name, "parent");
        if (!parent && !ob_names_equal(name, "this"))
            return nullptr;
        OB_RTINST* object = s->instance;
        if (parent && object)
            object = ot_get_nested_obinst(s, object);
        const OB_RUNTIME_CLASS* cls = object ? ob_get_rtinst_class_ref(object) : nullptr;
        if (!cls)
            return nullptr;
        OB_VARIABLE_INFO* r = single(s);
        if (!r)
            return nullptr;
        r->name = parent ? "parent" : "this";
        r->typeName = cls->class_name;
        r->data = reinterpret_cast<unsigned long>(object);
        r->valueFlags = kSpecialFlags;
        r->typeId = cls->class_id;
        r->flags = OB_VARINFO_WRITABLE | OB_VARINFO_READABLE;
        return r;
    } catch (...) {
        return nullptr;
    }
}

OB_VARIABLE_INFO* QWAPI ob_get_shared_var_info(obthis* s, unsigned short group_id, long want_shared, long want_global,
                                               unsigned long* count)
{
    try {
        if (count)
            *count = 0;
        OB_GROUP* group = s ? group_of(s, group_id) : nullptr;
        OB_LOOKUP* table = group ? variable_block(s, group_id) : nullptr;
        if (!table)
            return nullptr;
        const char* own = ob_get_group_name(s, group_id);
        qw::ide::ResultList<OB_VARIABLE_INFO> out(s);
        for (unsigned long i = 0; i < table->used; ++i) {
            OB_LOOKUP_ENTRY& e = table->entries[i];
            const char* name = ob_lookup_entry_name(table, e);
            if (ref_kind(e) == kRefGlobal || hidden(name) || (own && ob_names_equal(name, own)))
                continue;
            const bool global = is_global(s, group, name);
            if (!((want_shared && !global && (e.flags & OB_ENTRY_DECLARED)) || (want_global && global)))
                continue;
            OB_VARIABLE_INFO* r = out.add();
            if (!r)
                return nullptr;
            describe_variable(s, group, table, i, r);
            r->access = r->readAccess = r->writeAccess = 1;
        }
        return out.release(count);
    } catch (...) {
        return nullptr;
    }
}

OB_VARIABLE_INFO* QWAPI ob_get_shared_vars_of_class(obthis* s, unsigned short group_id, long want_shared,
                                                    long want_global, unsigned short class_id, unsigned long* count)
{
    try {
        if (count)
            *count = 0;
        OB_GROUP* group = s ? group_of(s, group_id) : nullptr;
        OB_LOOKUP* table = group ? variable_block(s, group_id) : nullptr;
        if (!table)
            return nullptr;
        OB_GROUP* class_group = (class_id & OB_CLASS_SPACE_MASK) == OB_CLASS_SYSTEM ? s->system_group : group;
        qw::ide::ResultList<OB_VARIABLE_INFO> out(s);
        for (unsigned long i = 0; i < table->used; ++i) {
            OB_LOOKUP_ENTRY& e = table->entries[i];
            const char* name = ob_lookup_entry_name(table, e);
            if (!name || ref_kind(e) == kRefGlobal ||
                ob_is_same_or_ancestor_class(s, group, e.type, class_group, class_id) != 1)
                continue;
            const bool global = is_global(s, group, name);
            if (!((want_shared && !global) || (want_global && global)))
                continue;
            OB_VARIABLE_INFO* r = out.add();
            if (!r)
                return nullptr;
            describe_variable(s, group, table, i, r);
        }
        return out.release(count);
    } catch (...) {
        return nullptr;
    }
}

OB_VARIABLE_INFO* QWAPI ob_named_global_var_info(obthis* s, const char* name)
{
    try {
        if (!s || !name)
            return nullptr;
        ObTraceScope scope(s, OB_TRACE_QUERIES, "ob_named_global_var_info");
        long group_id = -1;
        const unsigned short index = ob_global_decl_search(s, name, &group_id);
        if (group_id < 0 || index == OB_NO_INDEX)
            return nullptr;
        OB_GROUP* group = group_of(s, static_cast<unsigned short>(group_id));
        OB_LOOKUP* table = group ? variable_block(s, static_cast<unsigned short>(group_id)) : nullptr;
        if (!table || index >= table->used)
            return nullptr;
        OB_VARIABLE_INFO* r = single(s);
        if (r)
            describe_variable(s, group, table, index, r);
        return r;
    } catch (...) {
        return nullptr;
    }
}

OB_VARIABLE_INFO* QWAPI ob_named_shared_var_info(obthis* s, unsigned short group_id, const char* name)
{
    try {
        if (!s || !name)
            return nullptr;
        ObTraceScope scope(s, OB_TRACE_QUERIES, "ob_named_shared_var_info");
        OB_GROUP* group = group_of(s, group_id);
        OB_SYMBLOCK* block = group && s->group_table && group_id < s->group_count
                                 ? s->group_table[group_id].shared_symbols
                                 : nullptr;
        const unsigned short index = block ? ob_looksym_reference(s, block, name) : OB_NO_INDEX;
        OB_LOOKUP* table = block ? block->lookup : nullptr;
        if (!table || index == OB_NO_INDEX || index >= table->used || !(table->entries[index].flags & kFlag200))
            return nullptr;
        OB_VARIABLE_INFO* r = single(s);
        if (r)
            describe_variable(s, group, table, index, r);
        return r;
    } catch (...) {
        return nullptr;
    }
}

OB_VARIABLE_INFO* QWAPI ob_get_obinst_field_info(obthis* s, OB_RTINST* instance, unsigned long* count, long mode)
{
    try {
        ObTraceScope scope(s, OB_TRACE_QUERIES, "ob_get_obinst_field_info");
        return instance_fields(s, instance, count, mode, false);
    } catch (...) {
        return nullptr;
    }
}

OB_VARIABLE_INFO* QWAPI ob_get_obinst_all_field_info(obthis* s, OB_RTINST* instance, unsigned long* count, long mode)
{
    try {
        ObTraceScope scope(s, OB_TRACE_QUERIES, "ob_get_obinst_all_field_info");
        return instance_fields(s, instance, count, mode, true);
    } catch (...) {
        return nullptr;
    }
}

OB_VARIABLE_INFO* QWAPI ob_get_class_field_info(obthis* s, OB_CLASS_HNDL handle, unsigned long* count)
{
    try {
        ObTraceScope scope(s, OB_TRACE_QUERIES, "ob_get_class_field_info");
        return class_fields(s, handle, count, false);
    } catch (...) {
        return nullptr;
    }
}

OB_VARIABLE_INFO* QWAPI ob_get_instance_field_info(obthis* s, OB_CLASS_HNDL handle, unsigned long* count)
{
    try {
        ObTraceScope scope(s, OB_TRACE_QUERIES, "ob_get_instance_field_info");
        return class_fields(s, handle, count, true);
    } catch (...) {
        return nullptr;
    }
}

OB_VARIABLE_INFO* QWAPI ob_named_field_info(obthis* s, OB_RTINST* instance, const char* name)
{
    try {
        if (!s || !name)
            return nullptr;
        ObTraceScope scope(s, OB_TRACE_QUERIES, "ob_named_field_info");
        const OB_RUNTIME_CLASS* cls = instance ? ob_get_rtinst_class_ref(instance) : nullptr;
        if (!cls || !cls->group)
            return nullptr;
        FieldList list(s, cls->group, cls->class_id, 1);  // fields with a slot only
        for (unsigned long i = 0; i < list.count; ++i) {
            const OB_FIELD_INFO& f = list.fields[i];
            if (is_slotless(f) || !f.name || !ob_names_equal(f.name, name))
                continue;
            OB_VARIABLE_INFO* r = single(s);
            if (r)
                describe_field(s, cls->group, f, instance, f.slot, r);
            return r;
        }
        return nullptr;
    } catch (...) {
        return nullptr;
    }
}

const char** QWAPI ob_fetch_fields_of_class(obthis* s, OB_CLASS_HNDL handle, unsigned short ancestor,
                                            long selection, unsigned short** types, unsigned long* count)
{
    try {
        if (count)
            *count = 0;
        if (types)
            *types = nullptr;
        if (!s)
            return nullptr;
        ObTraceScope scope(s, OB_TRACE_QUERIES, "ob_fetch_fields_of_class");
        OB_GROUP* group = nullptr;
        unsigned short class_id = OB_NO_CLASS;
        if (!class_of_handle(s, handle, &group, &class_id))
            return nullptr;
        OB_GROUP* ancestor_group = (ancestor & OB_CLASS_SPACE_MASK) == OB_CLASS_SYSTEM ? s->system_group : group;
        FieldList list(s, group, class_id, 0);
        std::vector<const char*> names;
        std::vector<unsigned short> kinds;
        for (unsigned long i = 0; i < list.count; ++i) {
            const OB_FIELD_INFO& f = list.fields[i];
            const bool flagged = (f.flags & kFlag200) != 0;
            const unsigned space = f.type & OB_CLASS_SPACE_MASK;
            if ((selection == 1 && !flagged) || (selection == 2 && flagged) ||
                (space != OB_CLASS_SYSTEM && space != OB_CLASS_GROUP) ||
                (f.flags & OT_STYLE_MASK) != OT_STYLE_FLAGS(OT_STYLE_APART))
                continue;
            OB_GROUP* field_group = group_of(s, f.group_id);
            long status = 0;
            if (ob_is_an_ancestor_excl(s, field_group ? field_group : group, f.type, ancestor_group, ancestor,
                                       &status) != 1)
                continue;
            names.push_back(f.name);
            kinds.push_back(f.type);
        }
        if (names.empty())
            return nullptr;
        auto* out_names = static_cast<const char**>(qw::ide::result_block(s, names.size() * sizeof(const char*)));
        auto* out_types = static_cast<unsigned short*>(qw::ide::result_block(s, kinds.size() * sizeof(unsigned short)));
        if (!out_names || !out_types) {
            ob_free_memory(s, out_names);
            ob_free_memory(s, out_types);
            return nullptr;
        }
        memcpy(out_names, names.data(), names.size() * sizeof(const char*));
        memcpy(out_types, kinds.data(), kinds.size() * sizeof(unsigned short));
        if (types)
            *types = out_types;
        else
            ob_free_memory(s, out_types);
        if (count)
            *count = static_cast<unsigned long>(names.size());
        return out_names;
    } catch (...) {
        return nullptr;
    }
}

const char** QWAPI ob_get_fields_of_class(obthis* s, OB_CLASS_HNDL handle, unsigned short ancestor,
                                          unsigned short** types, unsigned long* count)
{
    return ob_fetch_fields_of_class(s, handle, ancestor, 0, types, count);
}

void* QWAPI ob_get_info_watchpoint(obthis*, const OB_VARIABLE_INFO* info)
{
    return info ? info->watchpoint : nullptr;
}

}  // extern "C"
