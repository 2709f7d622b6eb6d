// What a build collects beside the link: the resources of the windows and user objects it
// reached (picture, icon and pointer files, grid objects and what those use), and the reports
// of what an application or one object uses, as a tree of items.
// A window or user object tells its resources through the control records the window layer
// fills from an instance of it; grid objects tell theirs through the grid engine, bound by name.
// Relies on the group layer, the window layer's control records, the library files and the
// build link.
#include <string.h>

#include <string>
#include <vector>

#include "diagnostics/build/build_support.h"
#include "diagnostics/build/messages.h"
#include "diagnostics/build/project_link.h"
#include "objects/instances/local/local.h"
#include "objects/libfiles.h"
#include "windows/windowlayer.h"

namespace qw::diagnostics {

namespace {

constexpr char kGridEngine[] = "qwrfeng.dll";
constexpr char kGridExtension[] = ".rfo";
constexpr char kFunctionExtension[] = ".fun";
constexpr unsigned long kUnresolvedKind = 0xC000;
constexpr unsigned short kInReports = OB_GLBSYM_IN_REPORTS;

using ResourceNamesFn = shlist*(QWAPI*)(qwstg_context*, qwstg_subpool*, const char*, const char*);

ResourceNamesFn resource_names_entry()
{
    static ResourceNamesFn entry;
    if (!entry)
        if (HMODULE engine = os_open_companion(kGridEngine))
            entry = reinterpret_cast<ResourceNamesFn>(os_get_funcptr("rfInfoResourceNames", engine));
    return entry;
}

bool ends_with(const std::string& text, const char* tail)
{
    const size_t n = strlen(tail);
    return text.size() >= n && _stricmp(text.c_str() + text.size() - n, tail) == 0;
}

bool report_mode(const obthis* s) { return s->mode == OB_MODE_APPL_REPORT || s->mode == OB_MODE_OBJECT_REPORT; }

// The library of the list that holds the grid object (kind 1, the runtime's, excepted), or "".
std::string library_of_grid(obthis* s, const std::string& entry)
{
    for (shlist_node* n = s->liblist ? s->liblist->first : nullptr; n; n = n->next) {
        const auto* lib = static_cast<const LibraryListEntry*>(n->data);
        if (lib && lib->kind != OB_LIB_RUNTIME && lib->name &&
            LMI_FindEntry(s->storage, entry.c_str(), lib->name) == LMI_OK)
            return lib->name;
    }
    return std::string();
}

long link_function_group(obthis* s, const std::string& name, OB_GROUP* referrer)
{
    OB_GLOBDECL_LIST* list = ob_build_globdecl_hash_list(s);
    OB_GLOBDECL_HIT* hit = list ? ob_search_globdecl_hash_list(s, list, name.c_str()) : nullptr;
    OB_GROUP* group = hit && hit->entry_name && hit->library_name
                          ? ob_loader_find_group(s, hit->library_name, hit->entry_name, OB_LOCK_NONE, 0)
                          : nullptr;
    if (list)
        ob_free_globdecl_hash_list(s, list);
    if (!group)
        return ob_build_error(s, OB_BUILD_UNRESOLVED_FUNCTION, referrer, name.c_str());
    OB_GROUP_ENTRY* e = ob_group_entry(s, group->id);
    return e && !e->link_mark ? link_group_for_build(s, group) : 1;
}

}  // namespace

long check_file_resource(obthis* s, const char* name, OB_GROUP* group)
{
    if (!name || !*name || name[strlen(name) - 1] == '!')
        return 1;  // none, or a stock resource
    if (GetFileAttributesA(name) == INVALID_FILE_ATTRIBUTES)
        return ob_build_error(s, OB_BUILD_UNRESOLVED_RESOURCE, group, name);
    if (ResourceSet* set = resource_set(s))
        set->add(name);
    return 1;
}

long check_grid_reference(obthis* s, const char* name, OB_GROUP* group, shlist* report)
{
    if (!name || !*name)
        return 1;
    std::string object = name;
    if (ends_with(object, kGridExtension))
        object.resize(object.size() - strlen(kGridExtension));
    const std::string library = library_of_grid(s, object + kGridExtension);
    if (library.empty()) {
        ob_build_error(s, OB_BUILD_UNRESOLVED_GRID, group, object.c_str());
        return 0;
    }
    if (report_mode(s)) {
        if (report)
            add_report_item(s, report, library_text(s, library.c_str()), object.c_str(), FN_CLASS_GRID_CONTROL, 0);
        return 1;
    }
    ResourceSet* set = resource_set(s);
    if (!set || deployed_by_itself(build_state().request, library.c_str()) ||
        !set->add(library + "(" + object + ")"))
        return 1;
    ResourceNamesFn names_of = resource_names_entry();
    shlist* names = names_of ? names_of(s->storage, s->temp_pool, library.c_str(), object.c_str()) : nullptr;
    std::vector<std::string> used;
    if (names) {
        for (shlist_node* n = names->first; n; n = n->next)
            if (n->data)
                used.emplace_back(static_cast<const char*>(n->data));
        shlist_deleteFree(names);
    }
    long result = 1;
    for (auto it = used.rbegin(); it != used.rend() && result == 1; ++it) {
        if (ends_with(*it, kGridExtension))
            result = check_grid_reference(s, it->c_str(), group, report);
        else if (ends_with(*it, kFunctionExtension))
            result = link_function_group(s, it->substr(0, it->size() - strlen(kFunctionExtension)), group);
        else
            set->add(*it);
    }
    return result;
}

namespace {

const char* word_text(const CTLDATA* r, int place)
{
    return r->class_data ? reinterpret_cast<const char*>(static_cast<const long*>(r->class_data)[place / 4])
                         : nullptr;
}

// One control record and, for user objects and tabs, the controls inside.
long check_record(obthis* s, const CTLDATA* r, OB_GROUP* group, shlist* report)
{
    long result = 1;
    const unsigned short code = static_cast<unsigned short>(r->class_code & 0xFFFF);
    switch (code) {
    case FN_CLASS_GRID_CONTROL:
    case FN_CLASS_DATA_STORE:
        result = check_grid_reference(s, word_text(r, 0), group, report);
        if (result == 1 && code == FN_CLASS_GRID_CONTROL)
            result = check_file_resource(s, word_text(r, 4), group);
        break;
    case FN_CLASS_WINDOW:
        result = check_file_resource(s, word_text(r, 12), group);
        break;
    case FN_CLASS_PICTURE:
        result = check_file_resource(s, word_text(r, 4), group);
        break;
    case FN_CLASS_PICTURE_BUTTON:
        result = check_file_resource(s, word_text(r, 16), group);
        if (result == 1)
            result = check_file_resource(s, word_text(r, 20), group);
        break;
    default:
        break;
    }
    if (result == 1)
        result = check_file_resource(s, r->pointer_name, group);
    if (result == 1)
        result = check_file_resource(s, r->drag_icon_name, group);
    if (result == 1 && (code == FN_CLASS_USER_OBJECT || code == FN_CLASS_TAB) && r->object) {
        CTLDATA* inner = FN_CtlCreateAll(s, r->object, nullptr);
        if (inner && inner != reinterpret_cast<CTLDATA*>(-1)) {
            for (const CTLDATA* c = inner; c && result == 1; c = c->next_sibling)
                result = check_record(s, c, group, report);
            FN_CtlFreeAll(s, inner);
        }
    }
    return result;
}

}  // namespace

long resolve_group_resources(obthis* s, OB_GROUP* group, const char* entry, shlist* report)
{
    const std::string name = class_name_of(entry);
    const unsigned long handle = ob_class_reference(s, group->id, name.c_str());
    if ((handle & 0xFFFF) == OB_NO_GROUP || (handle >> 16) == OB_NO_CLASS)
        return 1;
    // Only visual user objects and windows have control records (a non-visual class has none).
    const char kind = kind_letter(entry);
    OB_GROUP* defining = group;
    const unsigned short system_class = ob_get_ancestor_system_class(s, &defining,
                                                                     static_cast<unsigned short>(handle >> 16));
    if (system_class != (kind == 'u' ? FN_CLASS_USER_OBJECT : FN_CLASS_WINDOW))
        return 1;
    OB_RTINST* instance = ob_create_obinst(s, handle);
    if (!instance)
        return 1;
    auto* record = static_cast<CTLDATA*>(qwstg_alc(s->storage, sizeof(CTLDATA), nullptr));
    long result = 1;
    if (record) {
        memset(record, 0, sizeof *record);
        const long filled = kind == 'u' ? FN_FieldGetUO(s, instance, record) : FN_FieldGetWN(s, instance, record);
        if (filled) {
            result = check_record(s, record, group, report);
            CTLDATA* controls = FN_CtlCreateAll(s, instance, nullptr);
            if (controls && controls != reinterpret_cast<CTLDATA*>(-1)) {
                for (const CTLDATA* c = controls; c && result == 1; c = c->next_sibling)
                    result = check_record(s, c, group, report);
                FN_CtlFreeAll(s, controls);
            }
            FN_CtlFree(s, record);
        }
        qwstg_fee(s->storage, record);
    }
    ob_destroy_rtinst(s, instance);
    return result;
}

long resolve_resources(obthis* s)
{
    long result = 1;
    std::vector<std::pair<std::string, std::string>> reached;
    for (unsigned long id = 0; s->group_table && id < s->group_count; ++id) {
        const OB_GROUP_ENTRY& e = s->group_table[id];
        const char* ext = extension_of(e.entry_name);
        if (!e.entry_name || !e.link_mark || build_state().deployed.count(static_cast<unsigned short>(id)) ||
            (tolower(static_cast<unsigned char>(*ext)) != 'u' && tolower(static_cast<unsigned char>(*ext)) != 'w'))
            continue;
        const char* library = ob_get_group_lib(s, static_cast<unsigned short>(id));
        reached.emplace_back(library ? library : "", e.entry_name);
    }
    for (const auto& [library, entry] : reached) {
        OB_GROUP* group = ob_loader_find_group(s, library.c_str(), entry.c_str(), OB_LOCK_NONE, 0);
        if (group && resolve_group_resources(s, group, entry.c_str(), nullptr) != 1)
            result = 0;
        ob_clear_unlocked_groups(s);
    }
    return result;
}

namespace {

unsigned long kind_of_entry(const char* entry)
{
    const char* ext = extension_of(entry);
    switch (tolower(static_cast<unsigned char>(*ext))) {
    case 'a':
        return 16492;
    case 'd':
        return FN_CLASS_GRID_CONTROL;
    case 'f':
        return 16481;
    case 'm':
        return 16536;
    case 's':
        return tolower(static_cast<unsigned char>(ext[1])) == 't' ? 16482 : FN_CLASS_WINDOW;
    case 'u':
        return FN_CLASS_USER_OBJECT;
    default:
        return FN_CLASS_WINDOW;
    }
}

OB_REPORT_ITEM* new_item(obthis* s, const char* library, const char* name, unsigned long kind, unsigned long flags)
{
    auto* item = static_cast<OB_REPORT_ITEM*>(qwstg_alc(s->storage, sizeof(OB_REPORT_ITEM), nullptr));
    if (!item)
        return nullptr;
    item->library = library;
    item->name = qwstg_strdup(s->storage, name, nullptr);
    item->children = shlist_new(s->storage, nullptr);
    item->kind = kind;
    item->flags = flags;
    return item;
}

long walk_group(obthis* s, OB_GROUP* group, OB_REPORT_ITEM* parent, const char* entry);

// The entry name of a group of the session's table ("w_main.win"), or null.
const char* entry_name_of(obthis* s, unsigned short id)
{
    OB_GROUP_ENTRY* e = ob_group_entry(s, id);
    return e ? e->entry_name : nullptr;
}

}  // namespace

const char* library_text(obthis* s, const char* library)
{
    for (shlist_node* n = s->liblist ? s->liblist->first : nullptr; n; n = n->next) {
        const auto* lib = static_cast<const LibraryListEntry*>(n->data);
        if (lib && same_text(lib->name, library))
            return lib->name;
    }
    return nullptr;
}

OB_REPORT_ITEM* add_report_item(obthis* s, shlist* list, const char* library, const char* name, unsigned long kind,
                                unsigned long flags)
{
    if (!list || !name || name[0] == '_')
        return nullptr;
    for (shlist_node* n = list->first; n; n = n->next)
        if (same_text(static_cast<OB_REPORT_ITEM*>(n->data)->name, name))
            return nullptr;
    OB_REPORT_ITEM* item = new_item(s, library, name, kind, flags);
    if (item)
        shlist_insert(list, item);
    return item;
}

namespace {

long walk_group(obthis* s, OB_GROUP* group, OB_REPORT_ITEM* parent, const char* entry)
{
    if (OB_GROUP_ENTRY* e = ob_group_entry(s, group->id))
        e->link_mark = 1;
    long result = 1;
    std::vector<unsigned short> to_walk;
    for (unsigned long i = 0; group->glbsym && i < group->glbsym->count && result == 1; ++i) {
        OB_GLBSYM* symbol = &group->glbsym->records[i];
        const unsigned kind = ob_glbsym_kind(*symbol);
        if (ob_glbsym_mark(*symbol) == OB_GLBSYM_DECLARATION)
            continue;
        result = ob_resolve_indirect_reference(s, group, symbol);
        symbol = &group->glbsym->records[i];
        if (kind != OB_GLBSYM_CLASS && kind != OB_GLBSYM_FUNCTION)
            continue;
        const unsigned long flags = symbol->flags & kInReports;
        const unsigned short id = symbol->group_id;
        if (!ob_glbsym_resolved(*symbol) || id == OB_NO_GROUP) {
            const char* name = group->conpool ? ob_conpool_text(group->conpool, symbol->name) : nullptr;
            add_report_item(s, parent->children, nullptr, name, kUnresolvedKind, flags);
            continue;
        }
        const char* declaring_entry = entry_name_of(s, id);
        if (!declaring_entry || id == group->id)
            continue;
        const std::string object = class_name_of(declaring_entry);
        OB_REPORT_ITEM* item = add_report_item(s, parent->children, library_text(s, ob_get_group_lib(s, id)),
                                               object.c_str(), kind_of_entry(declaring_entry), flags);
        OB_GROUP_ENTRY* e = ob_group_entry(s, id);
        if (item && s->mode == OB_MODE_APPL_REPORT && e && !e->link_mark)
            to_walk.push_back(id);
    }
    const char kind = static_cast<char>(tolower(static_cast<unsigned char>(*extension_of(entry))));
    if (kind == 'u' || kind == 'w')
        resolve_group_resources(s, group, entry, parent->children);
    for (unsigned short id : to_walk) {
        OB_GROUP_ENTRY* e = ob_group_entry(s, id);
        OB_GROUP* other = e && !e->link_mark ? ob_get_group(s, id) : nullptr;
        if (!other)
            continue;
        const char* other_entry = entry_name_of(s, id);
        const std::string object = class_name_of(other_entry);
        for (shlist_node* n = parent->children->first; n; n = n->next) {
            auto* child = static_cast<OB_REPORT_ITEM*>(n->data);
            if (same_text(child->name, object.c_str())) {
                walk_group(s, other, child, other_entry);
                break;
            }
        }
    }
    return result;
}

void clear_marks(obthis* s)
{
    for (unsigned long id = 0; s->group_table && id < s->group_count; ++id)
        s->group_table[id].link_mark = 0;
}

OB_REPORT_ITEM* report_of(obthis* s, const char* library, const char* entry, long mode)
{
    const long saved = s->mode;
    s->mode = mode;
    clear_marks(s);
    OB_REPORT_ITEM* root = nullptr;
    OB_GROUP* group = library && entry ? ob_loader_find_group(s, library, entry, OB_LOCK_NONE, 0) : nullptr;
    if (group) {
        const std::string object = class_name_of(entry);
        root = new_item(s, library_text(s, library), object.c_str(), kind_of_entry(entry), 0);
        if (root) {
            ob_lock_group(s, group->id, 0);
            walk_group(s, group, root, entry);
            ob_unlock_group(s, group->id);
        }
    }
    s->mode = saved;
    ob_free_liblist_caches(s);
    ob_clear_unlocked_groups(s);
    return root;
}

}  // namespace

}  // namespace qw::diagnostics

using namespace qw::diagnostics;

extern "C" {

OB_REPORT_ITEM* QWAPI ob_create_appl_report(obthis* s)
{
    if (!s)
        return nullptr;
    try {
        create_resource_set(s);
        OB_REPORT_ITEM* root = report_of(s, s->default_appl_library, s->default_appl_entry, OB_MODE_APPL_REPORT);
        free_resource_set(s);
        return root;
    } catch (...) {
        free_resource_set(s);
        return nullptr;
    }
}

OB_REPORT_ITEM* QWAPI ob_create_object_report(obthis* s, const char* library, const char* object,
                                              unsigned short kind)
{
    if (!s || !library || !object)
        return nullptr;
    try {
        const bool own_cache = LMI_StartRuntimeSession(s, s->storage) == LMI_OK;
        create_resource_set(s);
        char* entry = ob_get_qualified_name(s, object, kind);
        OB_REPORT_ITEM* root = entry ? report_of(s, library, entry, OB_MODE_OBJECT_REPORT) : nullptr;
        ob_free_memory(s, entry);
        free_resource_set(s);
        if (own_cache)
            LMI_StopRuntimeSession(s, s->storage);
        return root;
    } catch (...) {
        free_resource_set(s);
        return nullptr;
    }
}

void QWAPI ob_free_appl_report(obthis* s, OB_REPORT_ITEM* item)
{
    if (!s || !item)
        return;
    if (item->children) {
        for (shlist_node* n = item->children->first; n; n = n->next)
            ob_free_appl_report(s, static_cast<OB_REPORT_ITEM*>(n->data));
        shlist_delete(item->children);
    }
    qwstg_fee(s->storage, item->name);
    qwstg_fee(s->storage, item);
}

}  // extern "C"
