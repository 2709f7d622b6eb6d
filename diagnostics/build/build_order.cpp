// Build order: which compiled entries of the library list must be compiled, and in which order,
// and the class hierarchy of one kind of class. Both are computed from the stored headers and the
// global symbol tables of the compiled entries: an entry is examined after the entries it
// inherits from, which makes the order of the examined entries the compile order.
// Relies on the group layer (headers, groups by name, locks), the global-declaration lookup of
// the library files and the types layer's class lookups.
#include "diagnostics/diagnostics.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "diagnostics/build/messages.h"
#include "objects/libfiles.h"

namespace qw::diagnostics {

void build_trace(obthis* s, int level, const char* format, ...)
{
    sh_dbg_channel* channel = s->trace;
    if (!channel || !sh_dbg_query(channel, level))
        return;
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    sh_dbg_channel* previous = sh_dbg_get_this();
    sh_dbg_set_this(channel);
    _sh_dbg_out(level, "%s", text);
    sh_dbg_set_this(previous);
}

namespace {

constexpr int kTraceList = 52;
constexpr int kTraceEntry = 53;
constexpr unsigned long kOldestWithStamp = 0x00010000ul;
constexpr unsigned long kCurrentFormat = 0x000300C1ul;
constexpr unsigned short kPartiallyBuiltMask = 0x001C;
constexpr unsigned short kPartiallyBuilt = 0x0004;

const char* state_name(long state)
{
    static constexpr const char* kNames[] = {"OB_CMP_INHERITED",       "OB_CMP_REFERENCE",   "OB_CMP_VERSION",
                                             "OB_CMP_PARTIALLY_BUILT", "OB_CMP_DONTCOMPILE", "OB_CMP_DEFERRED"};
    return state >= 0 && state < static_cast<long>(sizeof kNames / sizeof kNames[0]) ? kNames[state] : "<unknown>";
}

int QWAPI collect_name(LMI_ENTRY_INFO* info, void* data)
{
    static_cast<std::vector<std::string>*>(data)->push_back(info->name);
    return 1;
}

// The entry names of a library that match the pattern, in directory order.
std::vector<std::string> entries_of(obthis* s, const char* library, const char* pattern)
{
    std::vector<std::string> names;
    LMI_LIBRARY* handle = LMI_OpenRuntimeLibrary(s, s->storage, library);
    if (!handle)
        return names;
    LMI_ListEntriesExtended(handle, pattern, collect_name, &names);
    LMI_CloseLibrary(handle);
    return names;
}

std::string key_of(const std::string& library, const std::string& entry) { return library + " " + entry; }

bool partially_built(unsigned short flags) { return (flags & kPartiallyBuiltMask) == kPartiallyBuilt; }

const char* symbol_name(const OB_GROUP* group, const OB_GLBSYM& symbol)
{
    return group->conpool ? ob_conpool_text(group->conpool, symbol.name) : nullptr;
}

// A class name the system type group does not know either.
bool unknown_class(obthis* s, const char* name)
{
    return !s->system_group || ob_type_reference(s, s->system_group, name) == OB_NO_CLASS;
}

bool has_extension(const std::string& entry, const char* const* extensions)
{
    const size_t dot = entry.find('.');
    if (dot == std::string::npos)
        return false;
    for (const char* const* e = extensions; *e; ++e)
        if (entry.compare(dot + 1, std::string::npos, *e) == 0)
            return true;
    return false;
}

bool compiled_library(const char* name)
{
    const char* dot = strrchr(name, '.');
    return dot && _stricmp(dot, ".qwd") == 0;
}

// ---- the compile list ----

struct Node {
    std::string library;
    std::string entry;
    long state;
    unsigned long stamp;
};

class CompileList {
public:
    CompileList(obthis* s, OB_GLOBDECL_LIST* declarations) : s_(s), declarations_(declarations)
    {
        for (shlist_node* n = s->liblist ? s->liblist->first : nullptr; n; n = n->next)
            if (auto* record = static_cast<LibraryListEntry*>(n->data);
                record && record->name && record->kind == OB_LIB_APPLICATION)
                application_.insert(record->name);
    }

    Node* find(const std::string& library, const std::string& entry)
    {
        auto it = by_key_.find(key_of(library, entry));
        return it == by_key_.end() ? nullptr : it->second;
    }

    // Examines one entry; answers its stamp.
    unsigned long classify(const std::string& library, const std::string& entry, bool walking, bool forced)
    {
        build_trace(s_, kTraceEntry, "Processing: %s in %s\n", entry.c_str(), library.c_str());
        long error = 0;
        OB_GROUP_HEADER_INFO* header = ob_read_group_header(s_, library.c_str(), entry.c_str(), &error);
        const unsigned long version = header ? header->version : 0;
        if (header)
            ob_free_memory(s_, header);
        // An entry too old to carry a stamp, or one whose header or group cannot be read, is
        // compiled, and so keeps its dependents compiling.
        if (version < kOldestWithStamp)
            return set_state(library, entry, OB_CMP_VERSION, 0);
        OB_GROUP* group = ob_get_group_by_name(s_, library.c_str(), entry.c_str());
        if (!group)
            return set_state(library, entry, OB_CMP_VERSION, 0);
        unsigned long stamp = group->modified;
        const bool partial = partially_built(group->flags);

        // A class reached again while its own ancestors are examined inherits from itself: it is
        // looked at once only.
        const std::string key = key_of(library, entry);
        if (!visiting_.insert(key).second)
            return stamp;
        struct Leave {
            std::set<std::string>& set;
            const std::string& key;
            ~Leave() { set.erase(key); }
        } leave{visiting_, key};

        if (!find(library, entry)) {
            bool changed = false, unknown = false;
            for (unsigned long i = 0; group->glbsym && i < group->glbsym->count; ++i) {
                const OB_GLBSYM symbol = group->glbsym->records[i];
                if (ob_glbsym_kind(symbol) != OB_GLBSYM_CLASS || ob_glbsym_mark(symbol) != OB_GLBSYM_REFERENCE ||
                    ob_glbsym_level(symbol) != 0)
                    continue;
                const char* name = symbol_name(group, symbol);
                bool system = false;
                OB_GLOBDECL_HIT* hit = declaration(name, &system);
                if (system)
                    continue;
                if (hit) {
                    unsigned long dependency_stamp = 0;
                    changed |= check_dependency(hit->library_name, hit->entry_name, group, forced,
                                                &dependency_stamp);
                    if (static_cast<long>(dependency_stamp) > static_cast<long>(stamp))
                        stamp = dependency_stamp;
                } else if (!name || unknown_class(s_, name)) {
                    unknown = true;
                }
            }
            if (changed || unknown)
                return set_state(library, entry, unknown || partial ? OB_CMP_PARTIALLY_BUILT : OB_CMP_INHERITED,
                                 stamp);
        }
        if (version < kCurrentFormat || partial || forced)
            return set_state(library, entry, partial ? OB_CMP_PARTIALLY_BUILT : OB_CMP_VERSION, stamp);
        if (!walking) {
            if (!find(library, entry))
                set_state(library, entry, OB_CMP_DEFERRED, stamp);
            return stamp;
        }
        if (references_changed(group))
            return set_state(library, entry, OB_CMP_REFERENCE, stamp);
        Node* node = find(library, entry);
        if (!node || node->state == OB_CMP_DEFERRED)
            set_state(library, entry, OB_CMP_DONTCOMPILE, stamp);
        return stamp;
    }

    const std::vector<std::unique_ptr<Node>>& nodes() const { return nodes_; }

private:
    unsigned long set_state(const std::string& library, const std::string& entry, long state, unsigned long stamp)
    {
        Node* node = find(library, entry);
        if (!node) {
            nodes_.push_back(std::make_unique<Node>(Node{library, entry, state, stamp}));
            node = nodes_.back().get();
            by_key_[key_of(library, entry)] = node;
        } else {
            node->state = state;
        }
        build_trace(s_, kTraceEntry, "\tAdding: %s in %s to compile list (%ul)\n", entry.c_str(), library.c_str(),
              static_cast<unsigned>(state));
        return stamp;
    }

    // 1 when the dependency must be compiled or changed after the current group was built.
    bool check_dependency(const char* library, const char* entry, OB_GROUP* current, bool forced,
                          unsigned long* stamp)
    {
        Node* node = find(library, entry);
        if (!node || node->state == OB_CMP_DEFERRED) {
            const unsigned short id = current->id;
            const long locked = ob_lock_group(s_, id, 0);
            *stamp = classify(library, entry, false, forced);
            if (locked)
                ob_unlock_group(s_, id);
            node = find(library, entry);
        } else {
            *stamp = node->stamp;
        }
        const long state = node ? node->state : static_cast<long>(OB_CMP_VERSION);
        return state == OB_CMP_INHERITED || state == OB_CMP_VERSION || state == OB_CMP_PARTIALLY_BUILT ||
               static_cast<long>(*stamp) > static_cast<long>(current->built);
    }

    bool references_changed(OB_GROUP* group)
    {
        static constexpr const char* kSystemVariables[] = {"sqlca", "sqlda", "sqlsa", "error", "message"};
        for (unsigned long i = 0; group->glbsym && i < group->glbsym->count; ++i) {
            const OB_GLBSYM symbol = group->glbsym->records[i];
            if (ob_glbsym_mark(symbol) != OB_GLBSYM_REFERENCE)
                continue;
            const unsigned kind = ob_glbsym_kind(symbol);
            const char* name = symbol_name(group, symbol);
            if (!name)
                continue;
            unsigned long stamp = 0;
            if (kind == OB_GLBSYM_FUNCTION || (kind == OB_GLBSYM_CLASS && ob_glbsym_level(symbol) <= 2)) {
                bool system = false;
                OB_GLOBDECL_HIT* hit = declaration(name, &system);
                if (system)
                    continue;
                if (hit ? check_dependency(hit->library_name, hit->entry_name, group, false, &stamp)
                        : unknown_class(s_, name))
                    return true;
            } else if (kind == OB_GLBSYM_VARIABLE) {
                bool system = false;
                for (const char* v : kSystemVariables)
                    system |= _stricmp(name, v) == 0;
                // A global variable of the application: the application entry is the dependency.
                if (!system && s_->default_appl_library && s_->default_appl_entry &&
                    check_dependency(s_->default_appl_library, s_->default_appl_entry, group, false, &stamp))
                    return true;
            }
        }
        return false;
    }

    // The declaring entry of a name; null when nothing declares it. A declaration of the runtime's
    // own library is found but is no dependency: the system's classes are never compiled.
    OB_GLOBDECL_HIT* declaration(const char* name, bool* system)
    {
        OB_GLOBDECL_HIT* hit = name ? ob_search_globdecl_hash_list(s_, declarations_, name) : nullptr;
        *system = hit && (!hit->library_name || !application_.count(hit->library_name));
        return hit;
    }

    obthis* s_;
    OB_GLOBDECL_LIST* declarations_;
    std::set<std::string> application_;
    std::vector<std::unique_ptr<Node>> nodes_;
    std::unordered_map<std::string, Node*> by_key_;
    std::set<std::string> visiting_;
};

std::vector<const char*> application_libraries(obthis* s)
{
    std::vector<const char*> libraries;
    for (shlist_node* n = s->liblist ? s->liblist->first : nullptr; n; n = n->next) {
        auto* record = static_cast<LibraryListEntry*>(n->data);
        if (record && record->name && record->kind == OB_LIB_APPLICATION && !compiled_library(record->name))
            libraries.push_back(record->name);
    }
    return libraries;
}

char* copy_text(obthis* s, const std::string& text) { return qwstg_strdup(s->storage, text.c_str(), nullptr); }

long compile_list(obthis* s, long build_kind, OB_CMP_ENTRY** out, unsigned long* out_flags)
{
    ObTraceScope scope(s, kTraceList, "ob_build_ordered_compile_list");
    const long saved_mode = ob_get_mode(s);
    ob_set_mode(s, OB_MODE_COMPILE_LIST);
    OB_GLOBDECL_LIST* declarations = ob_build_globdecl_hash_list(s);
    std::vector<std::pair<std::string, std::string>> pairs;
    unsigned long flags = 0;
    {
        CompileList list(s, declarations);
        const bool forced = build_kind == OB_CMP_FULL_BUILD;
        const std::vector<const char*> libraries = application_libraries(s);
        auto examine = [&](const char* library, const std::string& entry) {
            Node* node = list.find(library, entry);
            if (!node || node->state == OB_CMP_DEFERRED)
                list.classify(library, entry, true, forced);
            ob_clear_unlocked_groups(s);
        };
        for (const char* library : libraries)
            for (const std::string& entry : entries_of(s, library, ".+\\.apl"))
                examine(library, entry);
        static constexpr const char* kClassExtensions[] = {"fun", "men", "xxy", "str", "udo", "win", nullptr};
        for (const char* library : libraries) {
            for (const std::string& entry : entries_of(s, library, ".*"))
                if (has_extension(entry, kClassExtensions))
                    examine(library, entry);
            if (build_kind != 0)
                for (const std::string& entry : entries_of(s, library, ".+\\.vud$"))
                    pairs.emplace_back(library, entry);
        }
        for (const auto& node : list.nodes()) {
            const char* entry = node->entry.c_str();
            const char* library = node->library.c_str();
            if (node->state == OB_CMP_DONTCOMPILE || node->state == OB_CMP_DEFERRED) {
                build_trace(s, kTraceList, "Don't Compile: %s in %s type %s\n", entry, library, state_name(node->state));
                continue;
            }
            char* source = ob_get_source_entry_name(s, entry);
            const std::string source_name = source ? source : entry;
            if (source)
                ob_free_memory(s, source);
            pairs.emplace_back(node->library, source_name);
            build_trace(s, kTraceList, "Compile: %s in %s type %s\n", source_name.c_str(), library,
                  state_name(node->state));
            if (node->state == OB_CMP_VERSION)
                flags |= OB_CMP_FLAG_VERSION;
            if (node->state == OB_CMP_PARTIALLY_BUILT)
                flags |= OB_CMP_FLAG_PARTIALLY_BUILT;
        }
    }
    if (flags & OB_CMP_FLAG_PARTIALLY_BUILT)
        build_trace(s, kTraceList, "Compile Inconsistencies.\n");
    if (flags & OB_CMP_FLAG_VERSION)
        build_trace(s, kTraceList, "Version Inconsistencies.\n");
    if (!flags)
        build_trace(s, kTraceList, "No Inconsistencies.\n");
    if (declarations)
        ob_free_globdecl_hash_list(s, declarations);
    ob_set_mode(s, saved_mode);

    OB_CMP_ENTRY* entries = nullptr;
    if (!pairs.empty()) {
        entries = static_cast<OB_CMP_ENTRY*>(qwstg_alc(s->storage, sizeof(OB_CMP_ENTRY) * pairs.size(), nullptr));
        if (!entries)
            return 0;
        for (size_t i = 0; i < pairs.size(); ++i)
            entries[i] = {copy_text(s, pairs[i].first), copy_text(s, pairs[i].second)};
    }
    *out = entries;
    if (out_flags)
        *out_flags = flags;
    return static_cast<long>(pairs.size());
}

// ---- the hierarchy list ----

struct HierItem {
    std::string name;
    unsigned long handle;
    unsigned short ancestor;
};

class HierarchyList {
public:
    explicit HierarchyList(obthis* s) : s_(s) {}

    bool listed(const std::string& key) const { return by_key_.count(key) != 0; }

    // The index of the entry's record, added first when needed; OB_HIER_NO_ANCESTOR when the entry
    // holds no group.
    unsigned short add(const std::string& library, const std::string& entry)
    {
        const std::string key = key_of(library, entry);
        if (auto it = by_key_.find(key); it != by_key_.end())
            return it->second;
        if (!visiting_.insert(key).second)
            return OB_HIER_NO_ANCESTOR;  // a class that inherits from itself
        OB_GROUP* group = ob_get_group_by_name(s_, library.c_str(), entry.c_str());
        unsigned short index = OB_HIER_NO_ANCESTOR;
        if (group) {
            const std::string name = entry.substr(0, entry.find('.'));
            unsigned short class_id = OB_NO_CLASS;
            std::string ancestor_name;
            for (unsigned long i = 0; group->glbsym && i < group->glbsym->count; ++i) {
                const OB_GLBSYM& symbol = group->glbsym->records[i];
                if (ob_glbsym_kind(symbol) != OB_GLBSYM_CLASS)
                    continue;
                const char* text = symbol_name(group, symbol);
                if (ob_glbsym_mark(symbol) == OB_GLBSYM_DECLARATION && class_id == OB_NO_CLASS)
                    class_id = symbol.word_b;
                else if (ob_glbsym_mark(symbol) == OB_GLBSYM_REFERENCE && ob_glbsym_level(symbol) == 0 &&
                         (symbol.flags & OB_GLBSYM_ANCESTOR) && text && ancestor_name.empty())
                    ancestor_name = text;
            }
            const unsigned short group_id = group->id;
            unsigned short ancestor = OB_HIER_NO_ANCESTOR;
            if (!ancestor_name.empty())
                ancestor = ancestor_index(ancestor_name.c_str(), group_id);
            index = static_cast<unsigned short>(items_.size());
            items_.push_back({name,
                              static_cast<unsigned long>(group_id) | (static_cast<unsigned long>(class_id) << 16),
                              ancestor});
            by_key_[key] = index;
        }
        visiting_.erase(key);
        return index;
    }

    const std::vector<HierItem>& items() const { return items_; }

private:
    unsigned short ancestor_index(const char* name, unsigned short current)
    {
        long declaring = -1;
        ob_liblist_global_search(s_, name, &declaring);
        if (declaring < 0)
            return OB_HIER_NO_ANCESTOR;
        const unsigned short id = static_cast<unsigned short>(declaring);
        OB_GROUP_ENTRY* e = ob_group_entry(s_, id);
        if (!e || e->lock_state == OB_LOCK_SYSTEM)
            return OB_HIER_NO_ANCESTOR;
        const char* library = e->library ? e->library->name : nullptr;
        const char* entry = e->entry_name;
        if (!library || !entry)
            return OB_HIER_NO_ANCESTOR;
        const std::string ancestor_library = library, ancestor_entry = entry;
        const long locked = ob_lock_group(s_, current, 0);
        const unsigned short index = add(ancestor_library, ancestor_entry);
        if (locked)
            ob_unlock_group(s_, current);
        return index;
    }

    obthis* s_;
    std::vector<HierItem> items_;
    std::unordered_map<std::string, unsigned short> by_key_;
    std::set<std::string> visiting_;
};

char kind_letter(unsigned short kind)
{
    switch (kind) {
    case 16491:
        return 'u';
    case 16492:
        return 'a';
    case 16500:
        return 'w';
    case 16536:
        return 'm';
    default:
        return static_cast<char>(kind & 0xFF);
    }
}

long hierarchy_list(obthis* s, OB_HIER_ENTRY** out, unsigned short class_kind)
{
    ObTraceScope scope(s, kTraceList, "ob_build_hierarchy_list");
    const long saved_mode = ob_get_mode(s);
    ob_set_mode(s, OB_MODE_COMPILE_LIST);
    const char letter = kind_letter(class_kind);
    HierarchyList list(s);
    for (shlist_node* n = s->liblist ? s->liblist->first : nullptr; n; n = n->next) {
        auto* record = static_cast<LibraryListEntry*>(n->data);
        if (!record || !record->name)
            continue;
        const std::string library = record->name;
        for (const std::string& entry : entries_of(s, library.c_str(), ".*")) {
            const size_t dot = entry.find('.');
            if (dot == std::string::npos || entry[dot + 1] != letter || list.listed(key_of(library, entry)))
                continue;
            list.add(library, entry);
        }
    }
    ob_set_mode(s, saved_mode);
    const std::vector<HierItem>& items = list.items();
    OB_HIER_ENTRY* entries = nullptr;
    if (!items.empty()) {
        entries = static_cast<OB_HIER_ENTRY*>(
            qwstg_alc(s->storage, sizeof(OB_HIER_ENTRY) * items.size(), nullptr));
        if (!entries)
            return 0;
        for (size_t i = 0; i < items.size(); ++i)
            entries[i] = {copy_text(s, items[i].name), items[i].handle, items[i].ancestor, 0};
    }
    *out = entries;
    return static_cast<long>(items.size());
}

}  // namespace

}  // namespace qw::diagnostics

using namespace qw::diagnostics;

extern "C" {

long QWAPI ob_build_ordered_compile_list(obthis* s, long build_kind, OB_CMP_ENTRY** entries, unsigned long* flags)
{
    if (flags)
        *flags = 0;
    if (!entries)
        return 0;
    *entries = nullptr;
    if (!s)
        return 0;
    try {
        return compile_list(s, build_kind, entries, flags);
    } catch (...) {
        return 0;
    }
}

void QWAPI ob_free_ordered_compile_list(obthis* s, OB_CMP_ENTRY* entries, long count)
{
    if (!s || !entries)
        return;
    for (long i = 0; i < count; ++i) {
        qwstg_fee(s->storage, entries[i].library);
        qwstg_fee(s->storage, entries[i].entry);
    }
    qwstg_fee(s->storage, entries);
}

long QWAPI ob_build_hierarchy_list(obthis* s, OB_HIER_ENTRY** entries, unsigned short class_kind)
{
    if (!entries)
        return 0;
    *entries = nullptr;
    if (!s)
        return 0;
    try {
        return hierarchy_list(s, entries, class_kind);
    } catch (...) {
        return 0;
    }
}

void QWAPI ob_free_hierarchy_list(obthis* s, OB_HIER_ENTRY* entries, long count)
{
    if (!s || !entries)
        return;
    for (long i = 0; i < count; ++i)
        qwstg_fee(s->storage, entries[i].class_name);
    qwstg_fee(s->storage, entries);
}

}  // extern "C"

// The hash callbacks of the build order's tables in their C form, for callers that keep the
// compile nodes and hierarchy items in a foundation hash: the key of an item, and its release
// (the argument is the session whose storage holds the texts).
extern "C" {

const char* QWAPI ob_get_cmplist_hash_key(void* entry, void*)
{
    return entry ? static_cast<OB_CMPLIST_NODE*>(entry)->key : nullptr;
}

int QWAPI ob_clear_cmplist_hash_node(void* entry, void* session)
{
    auto* node = static_cast<OB_CMPLIST_NODE*>(entry);
    auto* s = static_cast<obthis*>(session);
    if (node && s) {
        qwstg_fee(s->storage, node->entry);
        qwstg_fee(s->storage, node->library);
        qwstg_fee(s->storage, node->key);
        qwstg_fee(s->storage, node);
    }
    return 1;
}

const char* QWAPI ob_get_hierlist_hash_key(void* entry, void*)
{
    return entry ? static_cast<OB_HIERLIST_NODE*>(entry)->key : nullptr;
}

int QWAPI ob_clear_hierlist_hash_node(void* entry, void* session)
{
    auto* item = static_cast<OB_HIERLIST_NODE*>(entry);
    auto* s = static_cast<obthis*>(session);
    if (item && s) {
        qwstg_fee(s->storage, item->key);
        qwstg_fee(s->storage, item);
    }
    return 1;
}

}  // extern "C"
