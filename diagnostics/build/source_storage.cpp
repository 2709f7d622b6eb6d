// The script source kept beside a compiled group, stored and fetched by the development tools:
// the group-wide blocks (forward declarations, global and shared variables) in reserved entries
// of the group's typedef table, the per-class blocks (whole source, prototypes, instance
// variables) in the class entry, and the source of each routine in its routine record, with the
// routine bookkeeping that storing a routine's source needs.
// Every store takes the caller's block: its bytes are copied into the group's sub-pool and the
// block is freed (qwstg_fee), unless a declaration fails first where that is said.
// Relies on the types layer (typedef tables, class entries, prototypes, vtables, routine lists)
// and the group layer (source loading, time stamps).
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "diagnostics/build/build_support.h"
#include "diagnostics/build/messages.h"
#include "diagnostics/build/source_storage.h"
#include "interpreter/interpreter.h"
#include "objects/objects.h"

namespace qw::diagnostics {

namespace {

constexpr int kSourceLevel = 20;
constexpr char kInitSource[] = "_initsrc";
constexpr char kGlobalSource[] = "_globsrc";
constexpr char kSharedSource[] = "_sharsrc";
constexpr char kForwardHead[] = "forward\r\n";
constexpr char kForwardTail[] = "end forward\r\n";
constexpr char kPrototypesHead[] = "forward prototypes\r\n";
constexpr char kPrototypesTail[] = "end prototypes\r\n";
constexpr unsigned short kNone = 0xFFFF;

OB_GROUP* group_of(obthis* s, unsigned short id)
{
    OB_GROUP* g = ob_get_group(s, id);
    return g ? g : ob_group_data_srch(s, id);
}

// The class entry of a slot of the group's own typedef table, no resolution.
OB_CLASS_ENTRY* own_entry(OB_GROUP* group, unsigned short class_id)
{
    OB_TYPEDEF* t = group ? group->typedefs : nullptr;
    OB_LOOKUP* lookup = t ? t->slot_lookup.lookup : nullptr;
    const unsigned slot = class_id & OB_CLASS_SLOT_MASK;
    if (!lookup || slot >= lookup->used || (class_id & OB_CLASS_SPACE_MASK) == OB_CLASS_SPACE_MASK)
        return nullptr;
    const OB_LOOKUP_ENTRY& e = lookup->entries[slot];
    if ((e.flags & OB_TYPE_REF_MASK) == OB_TYPE_REF_INDIRECT || e.data >= t->descript.slots_used)
        return nullptr;
    OB_CLASS_ENTRY* entry = &t->descript.entries[e.data];
    return entry->slot && (entry->slot->flags & OB_SLOT_PRESENT) ? entry : nullptr;
}

// A class of a handle: its group, id and entry; resolved to the defining class when asked.
struct ClassRef {
    OB_GROUP* group = nullptr;
    unsigned short id = OB_NO_CLASS;
    OB_CLASS_ENTRY* entry = nullptr;
};
ClassRef class_of(obthis* s, unsigned long handle, bool resolve)
{
    ClassRef c;
    c.group = group_of(s, static_cast<unsigned short>(handle & 0xFFFF));
    c.id = static_cast<unsigned short>(handle >> 16);
    if (!c.group || c.id == OB_NO_CLASS)
        return ClassRef();
    if (resolve) {
        c.entry = ob_get_class_entry(s, &c.group, &c.id);
    } else {
        c.entry = own_entry(c.group, c.id);
    }
    return c;
}

unsigned vtable_size(const OB_CLASS_ENTRY* e) { return e && e->record && e->vtable ? e->record->vtable_rows : 0; }

bool is_own_slot(const ClassRef& c, unsigned short index)
{
    if (index >= vtable_size(c.entry))
        return false;
    const OB_VTABLE_ROW& row = c.entry->vtable[index];
    return row.group_id == c.group->id && row.class_id == c.id;
}

// The class that defines a vtable slot (the slot's group and class), or none.
ClassRef defining_class(obthis* s, const ClassRef& c, unsigned short index)
{
    if (index >= vtable_size(c.entry))
        return ClassRef();
    const OB_VTABLE_ROW& row = c.entry->vtable[index];
    ClassRef d;
    d.group = row.group_id == c.group->id ? c.group : group_of(s, row.group_id);
    d.id = row.class_id;
    if (!d.group || d.id == OB_NO_CLASS)
        return ClassRef();
    d.entry = ob_get_class_entry(s, &d.group, &d.id);
    return d;
}

OB_PROTO* proto_at(const OB_CLASS_ENTRY* e, unsigned short proto)
{
    return e && e->protos && e->record && proto < e->record->protos ? &e->protos[proto] : nullptr;
}

// A copy of the caller's block in the group's sub-pool; the caller's block is freed.
char* take_block(obthis* s, OB_GROUP* group, char* text, unsigned long length)
{
    char* copy = static_cast<char*>(qwstg_alc(s->storage, length ? length : 1, group->pool));
    if (copy) {
        if (length && text)
            memcpy(copy, text, length);
        else
            copy[0] = 0;
    }
    if (text)
        qwstg_fee(s->storage, text);
    return copy;
}

void replace_block(obthis* s, char** slot, unsigned long* length_slot, char* block, unsigned long length)
{
    if (*slot)
        qwstg_fee(s->storage, *slot);
    *slot = block;
    *length_slot = length;
}

void mark_modified(obthis* s, OB_GROUP* group) { ob_touch_group(s, group); }

// The class entry of a reserved group entry, declared on first store when asked.
OB_CLASS_ENTRY* reserved_entry(obthis* s, OB_GROUP* group, const char* name, unsigned long kind, bool declare)
{
    if (!group || !group->typedefs)
        return nullptr;
    unsigned short id = ob_type_reference(s, group, name);
    if (id == OB_NO_CLASS && declare) {
        unsigned long status = 0;
        id = ob_type_declare_class(s, group, name, 2, kind, OB_NO_CLASS, OB_NO_CLASS, 0, &status);
    }
    return id == OB_NO_CLASS ? nullptr : own_entry(group, id);
}

long store_variable_block(obthis* s, unsigned short group_id, char* text, unsigned long length, const char* name)
{
    build_trace(s, kSourceLevel, "%s\n", name == kGlobalSource ? "ob_store_global_src" : "ob_store_shared_src");
    OB_GROUP* group = group_of(s, group_id);
    OB_CLASS_ENTRY* e = reserved_entry(s, group, name, OB_SLOT_VAR_BLOCK, true);
    if (!e)
        return 0;  // the caller keeps its text
    char* block = take_block(s, group, text, length);
    if (!block)
        return 0;
    replace_block(s, &e->source, &e->source_length, block, length);
    mark_modified(s, group);
    return 1;
}

char* fetch_variable_block(obthis* s, unsigned short group_id, unsigned long* length, const char* name)
{
    if (length)
        *length = 0;
    ob_load_group_source(s, group_id);
    OB_CLASS_ENTRY* e = reserved_entry(s, group_of(s, group_id), name, OB_SLOT_VAR_BLOCK, false);
    if (!e || !e->source)
        return nullptr;
    if (length)
        *length = e->source_length;
    return e->source;
}

long store_class_block(obthis* s, unsigned long handle, char* text, unsigned long length, bool prototypes)
{
    ClassRef c = class_of(s, handle, false);
    if (!c.entry)
        return 0;
    char* block = take_block(s, c.group, text, length);
    if (!block)
        return 0;
    const unsigned short bit = prototypes ? OB_SOURCE_HAS_PROTOTYPES : OB_SOURCE_HAS_INSTVARS;
    if (prototypes)
        replace_block(s, &c.entry->proto_source, &c.entry->proto_source_length, block, length);
    else
        replace_block(s, &c.entry->instvar_source, &c.entry->instvar_source_length, block, length);
    c.entry->source_flags = static_cast<unsigned short>(length ? c.entry->source_flags | bit
                                                               : c.entry->source_flags & ~bit);
    ob_touch_group(s, c.group);
    return 1;
}

char* fetch_class_block(obthis* s, unsigned long handle, unsigned long* length, bool prototypes)
{
    if (length)
        *length = 0;
    ob_load_group_source(s, static_cast<unsigned short>(handle & 0xFFFF));
    ClassRef c = class_of(s, handle, false);
    if (!c.entry)
        return nullptr;
    if (length)
        *length = prototypes ? c.entry->proto_source_length : c.entry->instvar_source_length;
    return prototypes ? c.entry->proto_source : c.entry->instvar_source;
}

void set_current_routine(OB_CLASS_ENTRY* e, unsigned short index)
{
    e->current_routine = index;
    e->source_flags |= OB_SOURCE_CURRENT_ROUTINE;
}

// Stores the text as the routine's source (the previous one freed).
void store_routine_text(obthis* s, OB_GROUP* group, OB_ROUTINE_REC* routine, char* text, unsigned long length)
{
    char* block = take_block(s, group, text, length);
    if (routine->source)
        qwstg_fee(s->storage, routine->source);
    routine->source = block;
    routine->source_length = block ? length : 0;
    ob_routine_words_changed();
}

// The declaration line of a function's source for the forward prototypes: through the first ')'
// and, after blanks, a THROWS clause with its list of exception names.
bool is_name_start(unsigned char c) { return isalpha(c) || c >= 0x80; }
bool is_name_char(unsigned char c)
{
    return isalnum(c) || c == 0x01 || c == '#' || c == '$' || c == '%' || c == '-' || c == '_' || c >= 0x80;
}

std::string declaration_line(const char* source, unsigned long length)
{
    const std::string text(source, strnlen(source, length));
    const size_t close = text.find(')');
    size_t end = close == std::string::npos ? text.size() : close + 1;
    size_t p = end;
    while (p < text.size() && (text[p] == ' ' || text[p] == '\t'))
        ++p;
    if (p + 6 <= text.size() && _strnicmp(text.c_str() + p, "THROWS", 6) == 0) {
        size_t q = p + 6;
        for (;;) {
            while (q < text.size() && (text[q] == ' ' || text[q] == '\t'))
                ++q;
            if (q >= text.size() || !is_name_start(static_cast<unsigned char>(text[q])))
                break;
            auto name = [&] {
                ++q;
                while (q < text.size() && is_name_char(static_cast<unsigned char>(text[q])))
                    ++q;
            };
            name();
            if (q + 1 < text.size() && text[q] == '`' && is_name_start(static_cast<unsigned char>(text[q + 1]))) {
                ++q;
                name();
            }
            end = q;
            size_t r = q;
            while (r < text.size() && (text[r] == ' ' || text[r] == '\t'))
                ++r;
            if (r >= text.size() || text[r] != ',')
                break;
            q = r + 1;
        }
    }
    return text.substr(0, end);
}

}  // namespace

// The forward-prototypes block of a class: the declaration lines of its script functions that
// have a source.
long build_forward_prototypes(obthis* s, OB_GROUP* group, OB_CLASS_ENTRY* entry)
{
    std::string block;
    const unsigned count = entry && entry->record ? entry->record->protos : 0;
    for (unsigned i = 0; entry && entry->protos && i < count; ++i) {
        const OB_PROTO& p = entry->protos[i];
        if ((p.flags & OB_PROTO_EVENT) || ((p.flags & OB_PROTO_KIND_MASK) >> OB_PROTO_KIND_SHIFT) != 0 ||
            (p.flags2 & 0x01) || p.routine_id == kNone)
            continue;
        long is_event = 0;
        OB_ROUTINE_REC* r = ob_fetch_routine(entry, p.routine_id, &is_event);
        if (!r || is_event || !r->source || r->source_length == 0)
            continue;
        if (block.empty())
            block = kPrototypesHead;
        block += declaration_line(r->source, r->source_length) + "\r\n";
    }
    if (!entry)
        return 0;
    if (entry->forward_protos)
        qwstg_fee(s->storage, entry->forward_protos);
    entry->forward_protos = nullptr;
    entry->forward_protos_length = 0;
    entry->source_flags &= static_cast<unsigned short>(~OB_SOURCE_HAS_FORWARD_PROTOS);
    if (block.empty())
        return 1;
    block += kPrototypesTail;
    char* text = static_cast<char*>(qwstg_alc(s->storage, block.size() + 1, group ? group->pool : nullptr));
    if (!text)
        return 0;
    memcpy(text, block.c_str(), block.size() + 1);
    entry->forward_protos = text;
    entry->forward_protos_length = static_cast<unsigned long>(block.size() + 1);
    entry->source_flags |= OB_SOURCE_HAS_FORWARD_PROTOS;
    return 1;
}

}  // namespace qw::diagnostics

using namespace qw::diagnostics;

extern "C" {

long QWAPI ob_init_source(obthis* s, unsigned short group_id, char* text, unsigned long length)
{
    if (!s)
        return 0;
    build_trace(s, kSourceLevel, "ob_init_source\n");
    OB_GROUP* group = group_of(s, group_id);
    OB_CLASS_ENTRY* e = reserved_entry(s, group, kInitSource, OB_SLOT_INIT_SOURCE, true);
    const unsigned long body = length ? length - 1 : 0;  // the caller's text without its NUL
    std::string block = kForwardHead;
    if (text)
        block.append(text, strnlen(text, body));
    block += kForwardTail;
    if (text)
        qwstg_fee(s->storage, text);
    if (!e)
        return 0;
    char* copy = static_cast<char*>(qwstg_alc(s->storage, block.size() + 1, group->pool));
    if (!copy)
        return 0;
    memcpy(copy, block.c_str(), block.size() + 1);
    replace_block(s, &e->source, &e->source_length, copy, length + 22);
    ob_touch_group(s, group);
    return 1;
}

long QWAPI ob_store_global_src(obthis* s, unsigned short group_id, char* text, unsigned long length)
{
    return s ? store_variable_block(s, group_id, text, length, kGlobalSource) : 0;
}

long QWAPI ob_store_shared_src(obthis* s, unsigned short group_id, char* text, unsigned long length)
{
    return s ? store_variable_block(s, group_id, text, length, kSharedSource) : 0;
}

char* QWAPI ob_get_global_src(obthis* s, unsigned short group_id, unsigned long* length)
{
    if (length)
        *length = 0;
    return s ? fetch_variable_block(s, group_id, length, kGlobalSource) : nullptr;
}

char* QWAPI ob_get_shared_src(obthis* s, unsigned short group_id, unsigned long* length)
{
    if (length)
        *length = 0;
    return s ? fetch_variable_block(s, group_id, length, kSharedSource) : nullptr;
}

unsigned long QWAPI ob_store_source(obthis* s, unsigned long handle, char* text, unsigned long length)
{
    ClassRef c = s ? class_of(s, handle, false) : ClassRef();
    if (!c.entry)
        return 0;
    char* block = take_block(s, c.group, text, length);
    if (!block)
        return 0;
    if (!ob_set_class_entry_source(s, c.group, c.id, block, length)) {
        qwstg_fee(s->storage, block);
        return 0;
    }
    return ob_touch_group(s, c.group);
}

long QWAPI ob_store_prototype_source(obthis* s, unsigned long handle, char* text, unsigned long length)
{
    return s ? store_class_block(s, handle, text, length, true) : 0;
}

long QWAPI ob_store_instvar_source(obthis* s, unsigned long handle, char* text, unsigned long length)
{
    return s ? store_class_block(s, handle, text, length, false) : 0;
}

char* QWAPI ob_get_prototype_source(obthis* s, unsigned long handle, unsigned long* length)
{
    return s ? fetch_class_block(s, handle, length, true) : nullptr;
}

char* QWAPI ob_get_instvar_source(obthis* s, unsigned long handle, unsigned long* length)
{
    return s ? fetch_class_block(s, handle, length, false) : nullptr;
}

long QWAPI ob_is_valid_event_index(obthis* s, unsigned long handle, unsigned short index)
{
    if (!s || (handle >> 16) == OB_NO_CLASS)
        return 0;
    ClassRef c = class_of(s, handle, true);
    return c.entry && index < vtable_size(c.entry) ? 1 : 0;
}

char* QWAPI ob_get_routine_src(obthis* s, unsigned long handle, unsigned short index)
{
    if (!s)
        return nullptr;
    ob_load_group_source(s, static_cast<unsigned short>(handle & 0xFFFF));
    ClassRef c = class_of(s, handle, true);
    if (!c.entry || !is_own_slot(c, index))
        return nullptr;
    set_current_routine(c.entry, index);
    const OB_VTABLE_ROW& row = c.entry->vtable[index];
    OB_ROUTINE_REC* r = row.routine != kNone ? ob_fetch_routine(c.entry, row.routine, nullptr) : nullptr;
    return r ? r->source : nullptr;
}

unsigned long QWAPI ob_store_routine_src(obthis* s, unsigned long handle, unsigned short index, char* text,
                                         unsigned long length)
{
    ClassRef c = s ? class_of(s, handle, false) : ClassRef();
    if (!c.entry || index >= vtable_size(c.entry))
        return kNone;
    if (!is_own_slot(c, index)) {
        // An inherited slot gets a prototype of the class's own, copied from the defining class.
        const OB_VTABLE_ROW& inherited = c.entry->vtable[index];
        OB_GROUP* from = inherited.group_id == c.group->id ? c.group : group_of(s, inherited.group_id);
        unsigned long status = 0;
        if (!from || inherited.class_id == OB_NO_CLASS ||
            ob_type_proto_clone(s, from, inherited.class_id, index, c.group, c.id, &status) == kNone)
            return kNone;
        if (index >= vtable_size(c.entry) || !is_own_slot(c, index))
            return kNone;
    }
    OB_VTABLE_ROW& row = c.entry->vtable[index];
    OB_PROTO* p = proto_at(c.entry, row.proto);
    if (!p)
        return kNone;
    if (p->routine_id == kNone) {
        const unsigned short id = ob_add_routine(s, c.entry->routines, 1, row.proto, c.group->pool);
        if (id == kNone)
            return kNone;
        p->routine_id = id;
        row.routine = id;
    }
    OB_ROUTINE_REC* r = ob_fetch_routine(c.entry, p->routine_id, nullptr);
    if (!r)
        return kNone;
    store_routine_text(s, c.group, r, text, length);
    set_current_routine(c.entry, index);
    mark_modified(s, c.group);
    return index;
}

unsigned short QWAPI ob_get_curr_routine(obthis* s, unsigned long handle)
{
    ClassRef c = s ? class_of(s, handle, false) : ClassRef();
    return c.entry && (c.entry->source_flags & OB_SOURCE_CURRENT_ROUTINE) ? c.entry->current_routine : kNone;
}

unsigned short QWAPI ob_get_curr_function(obthis* s, unsigned long handle)
{
    ClassRef c = s ? class_of(s, handle, false) : ClassRef();
    OB_PROTO* p = c.entry && (c.entry->source_flags & OB_SOURCE_CURRENT_FUNCTION)
                      ? proto_at(c.entry, c.entry->current_function)
                      : nullptr;
    return p ? p->vtable_id : kNone;
}

const char* QWAPI ob_get_function_name(obthis* s, unsigned long handle, unsigned short index)
{
    ClassRef c = s ? class_of(s, handle, true) : ClassRef();
    ClassRef d = c.entry ? defining_class(s, c, index) : ClassRef();
    OB_PROTO* p = d.entry ? proto_at(d.entry, c.entry->vtable[index].proto) : nullptr;
    return p && d.group->typedefs ? ob_conpool_text(d.group->typedefs->conpool, p->name) : nullptr;
}

char* QWAPI ob_get_function_src(obthis* s, unsigned long handle, unsigned short index)
{
    if (!s)
        return nullptr;
    ob_load_group_source(s, static_cast<unsigned short>(handle & 0xFFFF));
    ClassRef c = class_of(s, handle, true);
    ClassRef d = c.entry ? defining_class(s, c, index) : ClassRef();
    OB_PROTO* p = d.entry ? proto_at(d.entry, c.entry->vtable[index].proto) : nullptr;
    OB_ROUTINE_REC* r = p && p->routine_id != kNone ? ob_fetch_routine(d.entry, p->routine_id, nullptr) : nullptr;
    return r ? r->source : nullptr;
}

long QWAPI ob_store_function_src(obthis* s, unsigned long handle, unsigned short index, char* text,
                                 unsigned long length)
{
    ClassRef c = s ? class_of(s, handle, true) : ClassRef();
    if (!c.entry)
        return 0;
    if (is_own_slot(c, index)) {
        OB_VTABLE_ROW& row = c.entry->vtable[index];
        OB_PROTO* p = proto_at(c.entry, row.proto);
        if (p && p->routine_id == kNone) {
            const unsigned short id = ob_add_routine(s, c.entry->routines, 0, row.proto, c.group->pool);
            if (id != kNone) {
                p->routine_id = id;
                row.routine = id;
            }
        }
        OB_ROUTINE_REC* r = p && p->routine_id != kNone ? ob_fetch_routine(c.entry, p->routine_id, nullptr)
                                                        : nullptr;
        if (r) {
            store_routine_text(s, c.group, r, text, length);
            c.entry->current_function = row.proto;
            c.entry->source_flags |= OB_SOURCE_CURRENT_FUNCTION;
            mark_modified(s, c.group);
        }
    }
    return build_forward_prototypes(s, c.group, c.entry);
}

long QWAPI ob_delete_function(obthis* s, unsigned long handle, unsigned short index)
{
    ClassRef c = s ? class_of(s, handle, true) : ClassRef();
    if (!c.entry || index >= vtable_size(c.entry))
        return -1;
    const unsigned short proto = c.entry->vtable[index].proto;
    OB_PROTO* p = proto_at(c.entry, proto);
    if (!p)
        return -1;  // a slot without a prototype
    if (p->routine_id != kNone) {
        if (OB_ROUTINE_REC* r = ob_fetch_routine(c.entry, p->routine_id, nullptr))
            ob_del_routine(s, r);
        p->routine_id = kNone;
    }
    const unsigned short module = p->module_id;
    const long deleted = ob_type_proto_delete(s, c.group, c.id, proto);
    if (deleted == 1) {
        if (module != kNone && c.entry->modules.lookup)
            ob_lookup_delete_entry(s, &c.entry->modules, module);
        build_forward_prototypes(s, c.group, c.entry);
        mark_modified(s, c.group);
    }
    return deleted;
}

void QWAPI ob_delete_routine(obthis* s, unsigned long handle, unsigned short index)
{
    ClassRef c = s ? class_of(s, handle, true) : ClassRef();
    if (!c.entry || !is_own_slot(c, index))
        return;
    OB_VTABLE_ROW& row = c.entry->vtable[index];
    OB_PROTO* p = proto_at(c.entry, row.proto);
    bool lost = false;
    if (p && p->routine_id != kNone) {
        if (OB_ROUTINE_REC* r = ob_fetch_routine(c.entry, p->routine_id, nullptr))
            ob_del_routine(s, r);
        p->routine_id = kNone;
        lost = true;
    }
    row.routine = kNone;
    ClassRef up = c;
    up.id = c.entry->record ? c.entry->record->super : OB_NO_CLASS;
    if (up.id != OB_NO_CLASS && ob_class_indirect(s, &up.group, &up.id) == 1 &&
        (up.entry = ob_get_class_entry(s, &up.group, &up.id)) != nullptr && index < vtable_size(up.entry)) {
        const OB_VTABLE_ROW& inherited = up.entry->vtable[index];
        row.routine = inherited.routine;
        if (inherited.proto != kNone)
            row.proto = inherited.proto;
        row.group_id = inherited.group_id;
        row.class_id = inherited.class_id;
    }
    if (lost && p->module_id != kNone) {
        if (c.entry->modules.lookup)
            ob_lookup_delete_entry(s, &c.entry->modules, p->module_id);
        p->module_id = kNone;
    }
    mark_modified(s, c.group);
}

unsigned short* QWAPI ob_build_forward_prototypes(obthis* s, OB_GROUP* group, OB_CLASS_ENTRY* entry)
{
    return s && entry && build_forward_prototypes(s, group, entry) ? &entry->source_flags : nullptr;
}

long QWAPI ob_decl_and_store_routine_src(obthis* s, unsigned long handle, const char* event_name,
                                         const char* return_type, unsigned long count,
                                         const unsigned short* pass_modes, const char* const* type_names,
                                         const char* const* arg_names, const unsigned short* array_flags,
                                         char* text, unsigned long length)
{
    if (!s || !event_name)
        return 0;
    if (!text) {
        const unsigned short slot = ob_find_first_event(s, &handle, event_name);
        return slot == kNone ? 0 : ob_delete_event(s, handle, slot);
    }
    std::vector<unsigned short> by_reference(count);
    for (unsigned long i = 0; pass_modes && i < count; ++i)
        by_reference[i] = pass_modes[i] == 1 ? 1 : 0;
    const unsigned short slot = ob_new_event(s, handle, event_name, return_type, 0, count, by_reference.data(),
                                             type_names, arg_names, array_flags, 0);
    ClassRef c = slot != kNone ? class_of(s, handle, true) : ClassRef();
    if (!c.entry || slot >= vtable_size(c.entry))
        return 0;
    OB_VTABLE_ROW& row = c.entry->vtable[slot];
    OB_PROTO* p = proto_at(c.entry, row.proto);
    if (!p)
        return 0;
    std::string lower = event_name;
    CharLowerBuffA(lower.data(), static_cast<DWORD>(lower.size()));
    unsigned short routine = kNone;
    unsigned long status = 0;
    // The module's word is the prototype index, as the look-ups of events by name read it.
    const unsigned short module = ob_rout_declare(s, c.group, c.entry, lower.c_str(), nullptr, 1, 0, row.proto,
                                                  row.proto, &routine, c.group->pool, 1, &status);
    p = proto_at(c.entry, c.entry->vtable[slot].proto);
    if (module == kNone || routine == kNone || !p)
        return 0;
    p->module_id = module;
    p->routine_id = routine;
    c.entry->vtable[slot].routine = routine;
    OB_ROUTINE_REC* r = ob_fetch_routine(c.entry, routine, nullptr);
    if (!r)
        return 0;
    store_routine_text(s, c.group, r, text, length);
    mark_modified(s, c.group);
    return 1;
}

}  // extern "C"

namespace {

// The script of the class's create or destroy event, declared with the signature it inherits.
long store_inherited_event_src(obthis* s, unsigned long handle, const char* name, char* text, unsigned long length)
{
    unsigned long declaring = handle;
    const unsigned short slot = ob_find_first_event(s, &declaring, name);
    if (slot == kNone)
        return 0;
    OB_GROUP* group = group_of(s, static_cast<unsigned short>(declaring & 0xFFFF));
    unsigned short class_id = static_cast<unsigned short>(declaring >> 16);
    OB_PROTO_ROW* row = group ? ob_get_prototype(s, &group, &class_id, slot) : nullptr;
    if (!row || !row->proto || !group->typedefs)
        return 0;
    const OB_PROTO& p = *row->proto;
    const unsigned long count = p.flags & OB_PROTO_ARG_COUNT_MASK & 0x7F;
    std::vector<unsigned short> modes(count), arrays(count);
    std::vector<const char*> names(count), types(count);
    const OB_CONPOOL* pool = group->typedefs->arg_pool;
    const bool fits = pool && p.args <= pool->size && (pool->size - p.args) / sizeof(OB_PROTO_ARG) >= count;
    const auto* args = count && fits ? reinterpret_cast<const OB_PROTO_ARG*>(pool->data + p.args) : nullptr;
    if (count && !args)
        return 0;
    for (unsigned long i = 0; args && i < count; ++i) {
        modes[i] = static_cast<unsigned short>((args[i].flags >> 1) & 3);
        arrays[i] = static_cast<unsigned short>(args[i].flags & 1);
        names[i] = args[i].name != 0xFFFF ? ob_conpool_text(group->typedefs->conpool, args[i].name) : "";
        types[i] = ot_get_class_name(s, group, args[i].type);
    }
    const char* return_type = p.ret_type ? ot_get_class_name(s, group, p.ret_type) : nullptr;
    return ob_decl_and_store_routine_src(s, handle, name, return_type, count, modes.data(), types.data(),
                                         names.data(), arrays.data(), text, length);
}

// The vtable ids (own prototypes) or slot numbers (whole vtable) of a class's functions or events.
unsigned short* vtable_ids(obthis* s, unsigned long handle, long with_external, long whole, bool events,
                           long* count)
{
    *count = 0;
    ClassRef c = class_of(s, handle, true);
    if (!c.entry)
        return nullptr;
    std::vector<unsigned short> ids;
    auto kind_of = [](const OB_PROTO& p) { return (p.flags & OB_PROTO_KIND_MASK) >> OB_PROTO_KIND_SHIFT; };
    auto is_kind = [events](const OB_PROTO& p) { return ((p.flags & OB_PROTO_EVENT) != 0) == events; };
    if (!whole) {
        const unsigned n = c.entry->record ? c.entry->record->protos : 0;
        for (unsigned i = 0; c.entry->protos && i < n; ++i) {
            const OB_PROTO& p = c.entry->protos[i];
            const unsigned kind = kind_of(p);
            if (is_kind(p) && (with_external || (kind != 2 && kind != 4 && kind != 5 && !(p.flags2 & 0x08))))
                ids.push_back(p.vtable_id);
        }
    } else {
        for (unsigned v = 0; v < vtable_size(c.entry); ++v) {
            const OB_VTABLE_ROW& row = c.entry->vtable[v];
            if (row.group_id == kNone || row.class_id == OB_NO_CLASS || row.proto == kNone)
                continue;
            OB_GROUP* g = group_of(s, row.group_id);
            unsigned short id = row.class_id;
            OB_CLASS_ENTRY* defining = g ? ob_get_class_entry(s, &g, &id) : nullptr;
            OB_PROTO* p = proto_at(defining, row.proto);
            if (!p || !is_kind(*p))
                continue;
            const unsigned kind = kind_of(*p);
            if (with_external ? kind == 4 : (kind == 2 || kind == 4 || kind == 5))
                continue;
            ids.push_back(static_cast<unsigned short>(v));
        }
    }
    auto* out = static_cast<unsigned short*>(qwstg_alc(s->storage, (ids.empty() ? 1 : ids.size()) * 2, nullptr));
    if (!out)
        return nullptr;
    std::copy(ids.begin(), ids.end(), out);
    *count = static_cast<long>(ids.size());
    return out;
}

}  // namespace

extern "C" {

long QWAPI ob_store_create_src(obthis* s, unsigned long handle, char* text, unsigned long length)
{
    return s ? store_inherited_event_src(s, handle, "create", text, length) : 0;
}

long QWAPI ob_store_destroy_src(obthis* s, unsigned long handle, char* text, unsigned long length)
{
    return s ? store_inherited_event_src(s, handle, "destroy", text, length) : 0;
}

unsigned short* QWAPI ob_get_function_vtable_ids(obthis* s, unsigned long handle, long with_external, long whole,
                                                 long* count)
{
    long local = 0;
    long& n = count ? *count : local;
    n = 0;
    return s ? vtable_ids(s, handle, with_external, whole, false, &n) : nullptr;
}

unsigned short* QWAPI ob_get_function_vtable_ids_for_ide(obthis* s, unsigned long handle, long with_external,
                                                         long whole, long* count)
{
    return ob_get_function_vtable_ids(s, handle, with_external, whole, count);
}

unsigned short* QWAPI ob_get_event_vtable_ids(obthis* s, unsigned long handle, long with_external, long* count)
{
    long local = 0;
    long& n = count ? *count : local;
    n = 0;
    return s ? vtable_ids(s, handle, with_external, 1, true, &n) : nullptr;
}

}  // extern "C"
