// The project link on the run-time path: the global symbols of the application group bound to
// the groups that declare them, one symbol at a time, and the reporter of what cannot be bound.
// A group's own declarations resolve to the group itself; a reference is looked up in the global
// declarations of the library list (the first library that declares the name) and the declaring
// group is found or loaded.
// Relies on the group layer, the library files' declaration hashes, the types layer's class
// references and the interpreter's runtime errors.
#include "diagnostics/diagnostics.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "diagnostics/build/build_support.h"
#include "diagnostics/build/project_link.h"
#include "diagnostics/build/messages.h"
#include "interpreter/interpreter.h"
#include "objects/libfiles.h"

namespace qw::diagnostics {

namespace {

constexpr long kErrOutOfDate = 20511;
constexpr long kErrUnresolvable = 20507;
constexpr size_t kTextSize = 1024;

struct MessageRow {
    long number;
    const char* text;
};
constexpr MessageRow kMessages[] = {
#define QW_BUILD_MESSAGE_ROW(id, text) {id, text},
    OB_BUILD_MESSAGES(QW_BUILD_MESSAGE_ROW)
#undef QW_BUILD_MESSAGE_ROW
};

// The declaration hashes of the library list, built once per link on the linking thread.
thread_local OB_GLOBDECL_LIST* g_declarations_for_link = nullptr;

const char* symbol_name(OB_GROUP* group, const OB_GLBSYM& symbol)
{
    return group && group->conpool ? ob_conpool_text(group->conpool, symbol.name) : nullptr;
}

void write_unresolved(OB_GLBSYM* symbol)
{
    symbol->group_id = OB_NO_GROUP;
    symbol->word_a = OB_NO_CLASS;
    symbol->word_b = OB_NO_INDEX;
    symbol->flags &= static_cast<unsigned short>(~OB_GLBSYM_RESOLUTION_MASK);
}

void write_resolved(OB_GLBSYM* symbol, unsigned short group_id, unsigned short word_b)
{
    symbol->group_id = group_id;
    symbol->word_b = word_b;
    symbol->flags = static_cast<unsigned short>((symbol->flags & ~OB_GLBSYM_RESOLUTION_MASK) | OB_GLBSYM_RESOLVED);
}

// The declaring group's own declaration of the name and kind, or null.
OB_GLBSYM* declaration_in(obthis* s, OB_GROUP* group, const char* name, unsigned kind)
{
    OB_GLBSYM* found = ob_glbsym_decl_search(s, group, name, kind);
    return found && ob_glbsym_mark(*found) == OB_GLBSYM_DECLARATION ? found : nullptr;
}

// The group that declares the name, through the declaration hashes of the library list.
OB_GROUP* declaring_group(obthis* s, const char* name)
{
    OB_GLOBDECL_LIST* list = g_declarations_for_link;
    const bool own_list = !list;
    if (own_list)
        list = ob_build_globdecl_hash_list(s);
    OB_GLOBDECL_HIT* hit = list ? ob_search_globdecl_hash_list(s, list, name) : nullptr;
    OB_GROUP* group = nullptr;
    if (hit && hit->entry_name && hit->library_name)
        group = ob_loader_find_group(s, hit->library_name, hit->entry_name, OB_LOCK_NONE, 0);
    if (own_list && list)
        ob_free_globdecl_hash_list(s, list);
    return group;
}

long unresolved_number(unsigned kind)
{
    switch (kind) {
    case OB_GLBSYM_VARIABLE: return OB_BUILD_UNRESOLVED_VARIABLE;
    case OB_GLBSYM_CLASS: return OB_BUILD_UNRESOLVED_CLASS;
    default: return OB_BUILD_UNRESOLVED_FUNCTION;
    }
}

const char* group_name(obthis* s, OB_GROUP* group)
{
    const char* name = group ? ob_get_group_name(s, group->id) : nullptr;
    return name ? name : "";
}

}  // namespace

// The build link of one group and, through its references, of every group it reaches: each
// counted once; references into libraries deployed by themselves are left to the run-time link.
// The bound symbol table is kept for the writer, which loads the group again.
long link_group_for_build(obthis* s, OB_GROUP* group)
{
    BuildState& state = build_state();
    OB_GROUP_ENTRY* e = ob_group_entry(s, group->id);
    if (e)
        e->link_mark = 1;
    ++s->linked_groups;
    if (deployed_by_itself(state.request, ob_get_group_lib(s, group->id)))
        state.deployed.insert(group->id);
    long result = 1;
    for (unsigned long i = 0; group->glbsym && i < group->glbsym->count && result == 1; ++i) {
        OB_GLBSYM* symbol = &group->glbsym->records[i];
        symbol->flags &= static_cast<unsigned short>(~OB_GLBSYM_RESOLUTION_MASK);
        result = ob_resolve_indirect_reference(s, group, symbol);
        symbol = &group->glbsym->records[i];
        const unsigned short id = symbol->group_id;
        if (result != 1 || !ob_glbsym_resolved(*symbol) || id == OB_NO_GROUP || id == group->id)
            continue;
        OB_GROUP_ENTRY* target = ob_group_entry(s, id);
        if (target && !target->link_mark) {
            if (OB_GROUP* other = ob_get_group(s, id))
                result = link_group_for_build(s, other);
        }
        symbol = &group->glbsym->records[i];
        if (state.deployed.count(id)) {
            symbol->flags &= static_cast<unsigned short>(~OB_GLBSYM_RESOLUTION_MASK);
            symbol->group_id = OB_NO_GROUP; // bound at run time
        }
    }
    if (group->glbsym)
        state.symbols[group->id].assign(group->glbsym->records, group->glbsym->records + group->glbsym->count);
    else
        state.symbols[group->id].clear();
    return result;
}


const char* build_message(long number)
{
    for (const MessageRow& row : kMessages)
        if (row.number == number)
            return row.text;
    return "";
}

}  // namespace qw::diagnostics

using namespace qw::diagnostics;

extern "C" {

long __cdecl ob_build_error(obthis* s, long number, OB_GROUP* group, ...)
{
    if (!s || s->pending_exception || s->halt)
        return 0;
    va_list arguments;
    va_start(arguments, group);
    if (s->runtime && !s->linking) {
        const char* name = va_arg(arguments, const char*);
        va_end(arguments);
        const unsigned long status = s->status;
        _rt_formatted_error(s, status == OB_IO_TOO_OLD || status == OB_IO_WRONG_KIND ? kErrOutOfDate
                                                                                       : kErrUnresolvable,
                            name ? name : "");
        return 0;
    }
    // Reports and the run-time link record nothing. A build's link records what it cannot bind:
    // an executable with an unbound reference would fail only when the reference is first used.
    if (s->mode == OB_MODE_APPL_REPORT || s->mode == OB_MODE_OBJECT_REPORT || (s->linking && !s->building)) {
        va_end(arguments);
        return 1;
    }
    char text[kTextSize];
    vsnprintf(text, sizeof text, build_message(number), arguments);
    va_end(arguments);
    if (group && number < OB_BUILD_CREATE_FAILED) {
        const size_t used = strlen(text);
        snprintf(text + used, sizeof text - used, build_message(OB_BUILD_REFERENCED_FROM), group_name(s, group));
    }
    if (sh_dbg_channel* channel = s->trace; channel && sh_dbg_query(channel, 0)) {
        sh_dbg_channel* previous = sh_dbg_get_this();
        sh_dbg_set_this(channel);
        _sh_dbg_out(0, "%s\n", text);
        sh_dbg_set_this(previous);
    }
    if (!s->build_errors)
        s->build_errors = shlist_new(s->storage, s->session_pool);
    if (s->build_errors)
        shlist_insert(s->build_errors, qwstg_strdup(s->storage, text, s->session_pool));
    s->build_error = 1;
    return 1;
}

long QWAPI ob_resolve_indirect_reference(obthis* s, OB_GROUP* group, OB_GLBSYM* symbol)
{
    if (!s || !group || !symbol)
        return 0;
    const unsigned kind = ob_glbsym_kind(*symbol);
    if (kind > OB_GLBSYM_FUNCTION)
        return 1; // other kinds count as found in the group itself
    const char* name = symbol_name(group, *symbol);
    if (!name)
        return 0;
    OB_GROUP* declaring = ob_glbsym_mark(*symbol) == OB_GLBSYM_DECLARATION ? group : declaring_group(s, name);
    OB_GLBSYM* declaration = declaring ? declaration_in(s, declaring, name, kind) : nullptr;
    if (!declaration) {
        write_unresolved(symbol);
        return ob_build_error(s, unresolved_number(kind), group, name);
    }
    if (kind == OB_GLBSYM_CLASS) {
        const unsigned long handle = ob_class_reference(s, declaring->id, name);
        const unsigned short class_id = static_cast<unsigned short>(handle >> 16);
        write_resolved(symbol, declaring->id, class_id != OB_NO_CLASS ? class_id : declaration->word_b);
    } else {
        if (kind == OB_GLBSYM_FUNCTION)
            symbol->word_a = declaration->word_a;
        write_resolved(symbol, declaring->id, declaration->word_b);
    }
    return 1;
}

long QWAPI ob_link_project(obthis* s, unsigned short group_id)
{
    if (!s)
        return 0;
    const long saved_mode = s->mode;
    s->linking = 1;
    if (s->mode == OB_MODE_DEBUG)
        s->mode = OB_MODE_DEVELOPMENT;
    if (s->mode == OB_MODE_BUILD)
        s->building = 1;
    // The visited marks are cleared; the symbols of other loaded groups keep their binding (only
    // the linked group's own symbols are bound again here).
    for (unsigned long id = 0; id < s->group_count && s->group_table; ++id)
        s->group_table[id].link_mark = 0;
    long result = 0;
    OB_GROUP* group = ob_get_group(s, group_id);
    if (!group) {
        ob_build_error(s, OB_BUILD_NO_APPLICATION, nullptr);
    } else {
        if (OB_GROUP_ENTRY* e = ob_group_entry(s, group_id); e && saved_mode != OB_MODE_BUILD)
            e->link_mark = 1;
        g_declarations_for_link = ob_build_globdecl_hash_list(s);
        result = 1;
        if (saved_mode == OB_MODE_BUILD) {
            result = link_group_for_build(s, group);
        } else {
            for (unsigned long i = 0; group->glbsym && i < group->glbsym->count && result == 1; ++i) {
                OB_GLBSYM& symbol = group->glbsym->records[i];
                symbol.flags &= static_cast<unsigned short>(~OB_GLBSYM_RESOLUTION_MASK);
                result = ob_resolve_indirect_reference(s, group, &symbol);
            }
        }
        if (g_declarations_for_link)
            ob_free_globdecl_hash_list(s, g_declarations_for_link);
        g_declarations_for_link = nullptr;
    }
    s->mode = saved_mode;
    s->linking = 0;
    s->building = 0;
    return s->pending_exception ? 0 : result;
}

}  // extern "C"
