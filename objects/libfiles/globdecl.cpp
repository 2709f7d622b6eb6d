/* The global-declaration lookup over the library list, used by the build-order walk: per library
 * a hash of the global variables, classes and functions that its compiled entries declare, each
 * read alone (global symbols and constant pool only) through the group layer's reader. A search
 * answers the first library in list order that declares the name. Everything of a list lives in
 * a sub-pool of its own, freed at once. Relies on the LMI_* layer, the session record, the global
 * symbol records and the foundation's hash tables. */
#include "objects/libfiles/library.h"
#include "objects/objects.h"

struct GlobdeclLibrary {
    const char* name;
    shhash* declarations;               /* GlobdeclEntry by lower-cased declared name */
};

struct GlobdeclEntry {
    char* key;
    OB_GLOBDECL_HIT hit;
};

struct OB_GLOBDECL_LIST {
    qwstg_context* storage;
    qwstg_subpool* pool;
    GlobdeclLibrary* libraries;
    long library_count;
};

namespace {

constinit qw::foundation::HookTable<OB_GLBSYM_READER> g_table;
constinit const OB_GLBSYM_READER& g_reader = g_table.rows();

const char* QWAPI entry_key(void* entry, void*)
{
    return static_cast<GlobdeclEntry*>(entry)->key;
}

/* Compiled entries are those that hold a group: the extension begins with a, f, g, m, u, w, x
 * or "st". */
bool holds_group(const char* name)
{
    const char* dot = strrchr(name, '.');
    if (!dot || !dot[1]) return false;
    return strchr("afgmuwx", dot[1]) != nullptr || (dot[1] == 's' && dot[2] == 't');
}

/* The compiled entry names of a library, texts one after the other. */
struct EntryNames {
    qwstg_context* storage;
    LmiVec<char> texts;
};

int QWAPI collect_compiled(LMI_ENTRY_INFO* info, void* data)
{
    EntryNames* names = static_cast<EntryNames*>(data);
    if (!holds_group(info->name)) return 1;
    uint32_t length = static_cast<uint32_t>(strlen(info->name)) + 1;
    if (names->texts.reserve(names->storage, names->texts.count + length)) {
        memcpy(names->texts.items + names->texts.count, info->name, length);
        names->texts.count += length;
    }
    return 1;
}

void add_declarations(OB_GLOBDECL_LIST* list, GlobdeclLibrary* library, const char* entry_name, OB_GROUP* group)
{
    if (!group->glbsym || !group->conpool) return;
    const OB_GLBSYM_TABLE* table = group->glbsym;
    char* entry_copy = nullptr;
    for (unsigned long i = 0; i < table->count; ++i) {
        const OB_GLBSYM& symbol = table->records[i];
        if (ob_glbsym_mark(symbol) != OB_GLBSYM_DECLARATION) continue;
        const char* name = ob_conpool_text(group->conpool, symbol.name);
        if (!name || !name[0]) continue;
        if (!entry_copy) {
            entry_copy = qwstg_strdup(list->storage, entry_name, list->pool);
            if (!entry_copy) return;
        }
        GlobdeclEntry* entry = static_cast<GlobdeclEntry*>(qwstg_alc(list->storage, sizeof(GlobdeclEntry), list->pool));
        char* key = qwstg_strdup(list->storage, name, list->pool);
        if (!entry || !key) return;
        fjstrlwr(key);
        entry->key = key;
        entry->hit.entry_name = entry_copy;
        const char* dot = strchr(entry_copy, '.');
        entry->hit.dot_position = dot ? static_cast<long>(dot - entry_copy) : -1;
        entry->hit.library_name = library->name;
        shhash_insert(library->declarations, entry); /* a name declared twice: the first stays */
    }
}

void read_library(obthis* session, OB_GLOBDECL_LIST* list, GlobdeclLibrary* library)
{
    if (!g_reader.read) return;
    EntryNames names = {session->storage, {}};
    LMI_LIBRARY* handle = LMI_OpenRuntimeLibrary(session, session->storage, library->name);
    if (!handle) return;
    LMI_ListEntriesExtended(handle, ".*", collect_compiled, &names);
    LMI_CloseLibrary(handle);
    for (uint32_t at = 0; at < names.texts.count;) {
        const char* entry_name = names.texts.items + at;
        at += static_cast<uint32_t>(strlen(entry_name)) + 1;
        OB_GROUP* group = g_reader.read(session, library->name, entry_name);
        if (!group) continue;
        add_declarations(list, library, entry_name, group);
        if (g_reader.release) g_reader.release(session, group);
    }
    names.texts.release(session->storage);
}

} // namespace

void ob_install_glbsym_reader(const OB_GLBSYM_READER& reader) { g_table.install(reader); }

OB_GLBSYM_READER ob_exchange_glbsym_reader(const OB_GLBSYM_READER& reader) { return g_table.exchange(reader); }

OB_GLOBDECL_LIST* QWAPI ob_build_globdecl_hash_list(obthis* session)
{
    try {
        if (!session) return nullptr;
        ObTraceScope trace(session, OB_TRACE_VALIDATION, "ob_build_globdecl_hash_list");
        OB_GLOBDECL_LIST* list = static_cast<OB_GLOBDECL_LIST*>(qwstg_alc(session->storage, sizeof(OB_GLOBDECL_LIST), nullptr));
        if (!list) return nullptr;
        memset(list, 0, sizeof *list);
        list->storage = session->storage;
        list->pool = qwstg_new_pool(session->storage);
        long count = session->liblist ? session->liblist->count : 0;
        if (list->pool && count > 0)
            list->libraries = static_cast<GlobdeclLibrary*>(
                qwstg_alc(session->storage, static_cast<size_t>(count) * sizeof(GlobdeclLibrary), list->pool));
        if (!list->pool || (count > 0 && !list->libraries)) {
            ob_free_globdecl_hash_list(session, list);
            return nullptr;
        }
        for (shlist_node* node = count > 0 ? session->liblist->first : nullptr; node && list->library_count < count;
             node = node->next) {
            const LibraryListEntry* entry = static_cast<const LibraryListEntry*>(node->data);
            if (!entry || !entry->name) continue;
            GlobdeclLibrary& library = list->libraries[list->library_count];
            library.name = qwstg_strdup(session->storage, entry->name, list->pool);
            library.declarations = shhash_new(OB_GLOBDECL_BUCKETS, entry_key, 1, SHHASH_MODE_TEXT, session->storage,
                                              list->pool);
            if (!library.name || !library.declarations) {
                ob_free_globdecl_hash_list(session, list);
                return nullptr;
            }
            list->library_count += 1;
            read_library(session, list, &library);
        }
        return list;
    } catch (...) {
        return nullptr;
    }
}

OB_GLOBDECL_HIT* QWAPI ob_search_globdecl_hash_list(obthis* session, OB_GLOBDECL_LIST* list, const char* name)
{
    try {
        (void)session;
        if (!list || !name) return nullptr;
        size_t length = strlen(name);
        char key[256];
        if (length >= sizeof key) return nullptr;
        memcpy(key, name, length + 1);
        fjstrlwr(key);
        for (long i = 0; i < list->library_count; ++i) {
            GlobdeclEntry* entry = static_cast<GlobdeclEntry*>(shhash_search(list->libraries[i].declarations, key));
            if (entry) return &entry->hit;
        }
        return nullptr;
    } catch (...) {
        return nullptr;
    }
}

void QWAPI ob_free_globdecl_hash_list(obthis* session, OB_GLOBDECL_LIST* list)
{
    try {
        (void)session;
        if (!list) return;
        for (long i = 0; i < list->library_count; ++i) shhash_delete(list->libraries[i].declarations);
        if (list->pool) qwstg_free_pool(list->storage, list->pool);
        qwstg_fee(list->storage, list);
    } catch (...) {
    }
}
