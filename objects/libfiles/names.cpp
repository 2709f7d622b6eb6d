/* Entry names and library listings of the object manager: the entry extension of each object
 * kind, source entry names, and the lists of a library's entry names that the loader, the
 * global searches and the build walk. Libraries are read through the session's cache when it is
 * started. Relies on the LMI_* layer, the session record and the foundation's lists. */
#include "objects/libfiles/library.h"
#include "objects/objects.h"

#include <cctype>
#include <cstdio>

namespace {

/* The entry extension of each system class code; any other code is a type group. */
struct EntryKind {
    unsigned short class_code;
    const char* extension;
};
constexpr EntryKind kEntryKinds[] = {
    {16492, ".apl"}, /* application */
    {16498, ".rfo"}, /* grid object */
    {16481, ".fun"}, /* function */
    {16536, ".men"}, /* menu */
    {16482, ".str"}, /* structure */
    {16491, ".udo"}, /* user object */
    {16483, ".udo"},
    {16500, ".win"}, /* window */
};
constexpr const char kTypeGroupExtension[] = ".grp";

const char* extension_of(unsigned short class_code)
{
    for (const EntryKind& kind : kEntryKinds)
        if (kind.class_code == class_code) return kind.extension;
    return kTypeGroupExtension;
}

/* The extension of an entry name, without its dot, or null. */
const char* extension_letters(const char* name)
{
    const char* dot = strrchr(name, '.');
    return dot ? dot + 1 : nullptr;
}

/* The object lists select by the extension's first letter. */
struct ObjectSelection {
    shlist* list;
    bool application;
    bool grid;
};

int QWAPI select_object(LMI_ENTRY_INFO* info, void* data)
{
    const ObjectSelection* selection = static_cast<const ObjectSelection*>(data);
    const char* letters = extension_letters(info->name);
    if (!letters || !letters[0]) return 1;
    bool wanted = strchr("fmuwx", letters[0]) != nullptr || (letters[0] == 's' && letters[1] == 't') ||
                  (selection->application && letters[0] == 'a') || (selection->grid && letters[0] == 'd');
    if (wanted) ob_get_group_in_list(info, selection->list);
    return 1;
}

/* Names of one extension, gathered as texts one after the other. */
struct NameCollection {
    qwstg_context* storage;
    const char* extension;
    LmiVec<char> texts;
    long count;
    bool failed;
};

int QWAPI collect_name(LMI_ENTRY_INFO* info, void* data)
{
    NameCollection* names = static_cast<NameCollection*>(data);
    const char* dot = strrchr(info->name, '.');
    if (!dot || strcmp(dot, names->extension) != 0) return 1;
    uint32_t length = static_cast<uint32_t>(strlen(info->name)) + 1;
    if (!names->texts.reserve(names->storage, names->texts.count + length)) {
        names->failed = true;
        return 1;
    }
    memcpy(names->texts.items + names->texts.count, info->name, length);
    names->texts.count += length;
    names->count += 1;
    return 1;
}

/* Lists a library with a pattern: 1 when it opened. */
long list_library(obthis* session, const char* library, const char* pattern, LMI_LIST_CALLBACK callback,
                  void* data)
{
    LMI_LIBRARY* handle = LMI_OpenRuntimeLibrary(session, session->storage, library);
    if (!handle) return 0;
    LMI_ListEntriesExtended(handle, pattern, callback, data);
    LMI_CloseLibrary(handle);
    return 1;
}

} // namespace

char* QWAPI ob_get_qualified_name(obthis* session, const char* name, unsigned short class_code)
{
    try {
        if (!session || !name) return nullptr;
        const char* extension = extension_of(class_code);
        size_t length = strlen(name);
        char* text = static_cast<char*>(qwstg_alc(session->storage, length + strlen(extension) + 1, nullptr));
        if (!text) return nullptr;
        memcpy(text, name, length);
        strcpy(text + length, extension);
        return text;
    } catch (...) {
        return nullptr;
    }
}

char* QWAPI ob_get_source_entry_name(obthis* session, const char* entry)
{
    try {
        if (!session || !entry) return nullptr;
        const char* letters = extension_letters(entry);
        if (!letters || !letters[0]) return nullptr;
        size_t stem = static_cast<size_t>(letters - entry);
        char* text = static_cast<char*>(qwstg_alc(session->storage, stem + 4, nullptr));
        if (!text) return nullptr;
        memcpy(text, entry, stem);
        text[stem] = 's';
        text[stem + 1] = 'r';
        text[stem + 2] = static_cast<char>(qwstg_ansitolower(static_cast<unsigned char>(letters[0])));
        text[stem + 3] = '\0';
        return text;
    } catch (...) {
        return nullptr;
    }
}

void QWAPI ob_sanitize_qw_name(obthis*, char* out, unsigned long count, const char* name)
{
    // The marks of the script language become letters of their own, so that two names that differ
    // only in them stay apart; any other byte is escaped by its hex code.
    static constexpr struct {
        unsigned char from;
        char to;
    } kMarks[] = {{0x01, 'H'}, {'#', 'N'}, {'$', 'L'}, {'%', 'R'}, {'-', 'D'}, {'.', '_'}, {'@', 'A'}};
    if (!out || count == 0)
        return;
    unsigned long used = 0;
    const unsigned long room = count - 1;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name ? name : ""); *p && used < room; ++p) {
        char mark = 0;
        for (const auto& m : kMarks)
            if (m.from == *p)
                mark = m.to;
        if (mark)
            out[used++] = mark;
        else if (*p < 0x80 && (isalnum(*p) || *p == '_'))
            out[used++] = static_cast<char>(tolower(*p));
        else if (room - used >= 3)
            used += static_cast<unsigned long>(snprintf(out + used, 4, "X%02X", *p));
        else
            out[used++] = 'X';
    }
    out[used] = '\0';
}

long QWAPI ob_list_lib_entries(obthis* session, const char* library, shlist* list, LMI_LIST_CALLBACK callback,
                               const char* pattern)
{
    try {
        if (!session || !callback) return 0;
        ObTraceScope trace(session, OB_TRACE_VALIDATION, "ob_list_lib_entries");
        return list_library(session, library, pattern, callback, list);
    } catch (...) {
        return 0;
    }
}

int QWAPI ob_get_group_in_list(LMI_ENTRY_INFO* info, void* list)
{
    try {
        if (!info || !list) return 1;
        char* copy = qwstg_strdup_malloc(info->name);
        if (copy && !shlist_insert(static_cast<shlist*>(list), copy)) QwHeap_free(copy);
        return 1;
    } catch (...) {
        return 1;
    }
}

shlist* QWAPI ob_list_lib_objects(obthis* session, const char* library, long application, long grid)
{
    try {
        if (!session) return nullptr;
        ObTraceScope trace(session, OB_TRACE_VALIDATION, "ob_list_lib_objects");
        ObjectSelection selection = {shlist_new(session->storage, session->session_pool), application != 0,
                                     grid != 0};
        if (!selection.list) return nullptr;
        if (!list_library(session, library, ".*", select_object, &selection)) {
            shlist_delete(selection.list);
            return nullptr;
        }
        return selection.list;
    } catch (...) {
        return nullptr;
    }
}

void QWAPI ob_free_lib_object_list(obthis* session, shlist* list)
{
    try {
        (void)session;
        if (!list) return;
        for (shlist_node* node = list->first; node; node = node->next) QwHeap_free(node->data);
        shlist_delete(list);
    } catch (...) {
    }
}

char** QWAPI ob_get_objnames_of_class_in_lib(obthis* session, unsigned short class_code, const char* library,
                                             long* count)
{
    try {
        if (count) *count = 0;
        if (!session) return nullptr;
        ObTraceScope trace(session, OB_TRACE_VALIDATION, "ob_get_objnames_of_class_in_lib");
        NameCollection names = {session->storage, extension_of(class_code), {}, 0, false};
        char** result = nullptr;
        if (list_library(session, library, ".*", collect_name, &names) && !names.failed && names.count > 0) {
            size_t pointers = static_cast<size_t>(names.count) * sizeof(char*);
            result = static_cast<char**>(qwstg_alc(session->storage, pointers + names.texts.count, nullptr));
            if (result) {
                char* text = reinterpret_cast<char*>(result) + pointers;
                memcpy(text, names.texts.items, names.texts.count);
                for (long i = 0; i < names.count; ++i) {
                    result[i] = text;
                    text += strlen(text) + 1;
                }
                if (count) *count = names.count;
            }
        }
        names.texts.release(session->storage);
        return result;
    } catch (...) {
        return nullptr;
    }
}
