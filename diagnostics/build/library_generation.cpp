// Deployment into libraries: a compiled library from one source library (its compiled entries,
// no sources), a dynamic library through the compiler library's code generator for machine code,
// and the consolidated library that gathers the entries of several libraries (all of them, or
// only those the application uses) into one target.
// Relies on the library files, the group loader, the build link and the resource collection.
#include <string.h>

#include <set>
#include <string>
#include <vector>

#include "diagnostics/build/build_support.h"
#include "diagnostics/build/messages.h"
#include "diagnostics/build/project_link.h"
#include "objects/groups/maintenance.h"
#include "objects/libfiles.h"

namespace qw::diagnostics {

namespace {

constexpr int kLeakReportLevel = 7;
constexpr size_t kConsolidatedWarningLimit = 1024;
constexpr char kGridPattern[] = ".*\\.rfo";
constexpr unsigned short kUserObjectKind = 16491;

enum { kOwnLibrary = 0, kUsedEntries = 1, kUsedAndGrids = 2, kEveryEntry = 3 };

bool level_on(obthis* s, int level) { return s->trace && sh_dbg_query(s->trace, level); }

// The entries a machine-code build generates code for.
bool has_code(const char* entry)
{
    const char* ext = extension_of(entry);
    const char c = static_cast<char>(tolower(static_cast<unsigned char>(*ext)));
    return strchr("afgmuwx", c) || (c == 's' && tolower(static_cast<unsigned char>(ext[1])) == 't');
}

bool generate_dynamic_library(obthis* s, OB_BUILD_REQUEST* request, const std::vector<std::string>& entries)
{
    trace_step(s, "Starting .dll generation");
    const long saved_mode = s->mode;
    s->mode = OB_MODE_BUILD;
    bool ok = cm_gen_exe_setup(s, request) != nullptr;
    if (!ok)
        report_request_message(s, request);
    for (size_t i = 0; ok && i < entries.size(); ++i) {
        if (!has_code(entries[i].c_str()))
            continue;
        OB_GROUP* group = ob_loader_find_group(s, request->source_library, entries[i].c_str(), OB_LOCK_NONE, 0);
        if (!group) {
            ok = false;
        } else if (!cm_gen_group_code(s, request, group->id)) {
            report_request_message(s, request);
            ok = false;
        }
    }
    if (s->exe_library) {
        LMI_CloseLibrary(s->exe_library);
        s->exe_library = nullptr;
    }
    if (!cm_gen_finish_up(s, request, ok ? 0 : 1)) {
        if (ok)
            report_request_message(s, request);
        ok = false;
    }
    s->mode = saved_mode;
    ob_clear_unlocked_groups(s);
    trace_step(s, "Finished .dll generation");
    return ok;
}

// The name with its last extension made ".qwd".
std::string compiled_name(const std::string& library)
{
    const size_t slash = library.find_last_of("\\/:");
    const size_t dot = library.rfind('.');
    const std::string stem = dot != std::string::npos && (slash == std::string::npos || dot > slash)
                                 ? library.substr(0, dot)
                                 : library;
    return stem + ".qwd";
}

bool opens_for_reading(obthis* s, const char* library)
{
    LMI_LIBRARY* lib = LMI_OpenLibrary(s->storage, library, LMI_MODE_READ, 0);
    if (lib)
        LMI_CloseLibrary(lib);
    return lib != nullptr;
}

char* session_text(obthis* s, const std::string& text) { return qwstg_strdup(s->storage, text.c_str(), nullptr); }

}  // namespace

long create_library(obthis* s, OB_BUILD_REQUEST* request)
{
    long generation = 0;
    if (level_on(s, kLeakReportLevel))
        generation = qwstg_nextGeneration();
    progress(request, OB_BUILD_PHASE_START, nullptr, nullptr);
    std::vector<std::string> entries;
    bool ok = list_entries(s, request->source_library, ".*", &entries);
    if (ok && request->machine_code) {
        ok = generate_dynamic_library(s, request, entries);
    } else if (ok) {
        const long created = LMI_CreateLibrary(s->storage, request->target, nullptr);
        ok = created == LMI_OK || created == LMI_ERR_EXISTS;
        LMI_LIBRARY* target = ok ? LMI_OpenLibrary(s->storage, request->target, LMI_MODE_WRITE, 0) : nullptr;
        ok = target && copy_entries(s, request, entries, request->source_library, target, nullptr);
        if (target)
            LMI_CloseLibrary(target);
    }
    if (generation)
        qwstg_dumpLeaks(generation);
    return ok ? 1 : 0;
}

}  // namespace qw::diagnostics

using namespace qw::diagnostics;

extern "C" {

long QWAPI ob_create_library(obthis* s, OB_BUILD_REQUEST* request)
{
    if (!s || !request || !request->target || !request->source_library)
        return 0;
    try {
        return create_library(s, request);
    } catch (...) {
        return 0;
    }
}

long QWAPI ob_create_consolidated_library(obthis* s, const char* target, long library_count,
                                          const char* const* libraries, const long* kinds, long object_count,
                                          const char* const* objects, const char* resource_file, char*** compiled,
                                          long* compiled_count, char** warning)
{
    if (warning)
        *warning = nullptr;
    if (compiled)
        *compiled = nullptr;
    if (compiled_count)
        *compiled_count = 0;
    if (!s || library_count < 0 || (library_count && (!libraries || !kinds)) || (object_count && !objects))
        return 0;
    try {
        for (long i = 0; i < library_count; ++i)
            if (!libraries[i] || !opens_for_reading(s, libraries[i]))
                return 0;
        bool gathers = resource_file && *resource_file;
        bool uses = false;
        for (long i = 0; i < library_count; ++i) {
            gathers = gathers || kinds[i] != kOwnLibrary;
            uses = uses || kinds[i] == kUsedEntries || kinds[i] == kUsedAndGrids;
        }
        bool created_target = false;
        if (gathers) {
            if (!target || !*target || LMI_CreateLibrary(s->storage, target, nullptr) != LMI_OK)
                return 0;
            created_target = true;
        }
        LMI_LIBRARY* out = gathers ? LMI_OpenLibrary(s->storage, target, LMI_MODE_WRITE, 0) : nullptr;
        if (gathers && !out) {
            LMI_DeleteLibrary(s->storage, target);
            return 0;
        }

        Duplicates duplicates;
        duplicates.limit = warning ? kConsolidatedWarningLimit : 0;
        std::vector<std::string> generated;
        std::vector<std::string> remembered;  // libraries of kinds 1 and 2
        long result = 1;
        for (long i = 0; i < library_count; ++i) {
            const char* library = libraries[i];
            std::vector<std::string> entries;
            switch (kinds[i]) {
            case kOwnLibrary: {
                const std::string name = compiled_name(library);
                generated.push_back(name);
                if (!same_text(name.c_str(), library))
                    LMI_DeleteLibrary(s->storage, name.c_str());
                OB_BUILD_REQUEST own = {};
                own.target = name.c_str();
                own.source_library = library;
                create_library(s, &own);
                break;
            }
            case kEveryEntry:
                result = list_entries(s, library, ".*", &entries) ? 1 : 0;
                copy_entries(s, nullptr, entries, library, out, &duplicates);
                break;
            case kUsedAndGrids:
                result = list_entries(s, library, kGridPattern, &entries) ? 1 : 0;
                copy_entries(s, nullptr, entries, library, out, &duplicates);
                remembered.emplace_back(library);
                break;
            default:
                remembered.emplace_back(library);
                break;
            }
        }

        OB_BUILD_REQUEST request = {};
        const long saved_mode = s->mode;
        std::vector<OB_BUILD_LIBRARY> items;
        shlist* list = nullptr;
        if (uses && result == 1) {
            request.target = target;
            request.source_library = target;
            list = shlist_new(s->storage, nullptr);
            request.libraries = list;
            items.resize(static_cast<size_t>(library_count));
            for (long i = 0; i < library_count; ++i) {
                items[i] = {kinds[i] == kUsedEntries || kinds[i] == kUsedAndGrids ? 0 : 1, libraries[i], {0, 0}};
                shlist_insert(list, &items[i]);
            }
            begin_build(&request);
            s->mode = OB_MODE_BUILD;
            ob_clear_unlocked_groups(s);
            ob_clear_loaded_groups(s, s->current_group_id, application_group(s));
            OB_GROUP* application = s->default_appl_library && s->default_appl_entry
                                        ? ob_loader_find_group(s, s->default_appl_library, s->default_appl_entry,
                                                               OB_LOCK_NONE, 0)
                                        : nullptr;
            s->linked_groups = 0;
            s->build_error = 0;
            if (application) {
                s->appl_class = ob_class_reference(s, application->id,
                                                   class_name_of(s->default_appl_entry).c_str());
                trace_step(s, "Before doing link");
                ob_lock_group(s, application->id, 0);
                if (ob_link_project(s, application->id) != 1)
                    result = 0;
                // Each link clears the marks of the one before: what every link reached is kept.
                std::set<unsigned long> reached;
                auto keep_reached = [&] {
                    for (unsigned long id = 0; s->group_table && id < s->group_count; ++id)
                        if (s->group_table[id].link_mark)
                            reached.insert(id);
                };
                keep_reached();
                for (long i = 0; i < object_count && result == 1; ++i) {
                    const unsigned short id = objects[i]
                                                  ? ob_group_reference(s, nullptr, objects[i], kUserObjectKind)
                                                  : OB_NO_GROUP;
                    if (id != OB_NO_GROUP && ob_link_project(s, id) != 1)
                        result = 0;
                    keep_reached();
                }
                for (unsigned long id : reached)
                    if (id < s->group_count)
                        s->group_table[id].link_mark = 1;
                ob_unlock_group(s, application->id);
            } else {
                ob_build_error(s, OB_BUILD_NO_APPLICATION, nullptr);
                result = 0;
            }
            // What the link loaded from each gathered library goes into the target.
            for (const std::string& library : remembered) {
                std::vector<std::string> used;
                for (unsigned long id = 0; s->group_table && id < s->group_count; ++id) {
                    const OB_GROUP_ENTRY& e = s->group_table[id];
                    if (e.entry_name && e.link_mark && id != s->system_group_id &&
                        same_text(ob_get_group_lib(s, static_cast<unsigned short>(id)), library.c_str()))
                        used.emplace_back(e.entry_name);
                }
                copy_entries(s, nullptr, used, library.c_str(), out, &duplicates);
            }
        }
        if (result == 1 && !s->build_error && (uses || gathers) && out) {
            ResourceSet* set = create_resource_set(s);
            if (uses && resolve_resources(s) != 1)
                result = 0;
            const std::string text = set->text();
            if (result == 1 && !text.empty())
                LMI_CopyResourceFileBuffer(s->storage, nullptr, out, target, text.c_str(),
                                           static_cast<long>(text.size()));
            free_resource_set(s);
        }
        if (result == 1 && resource_file && *resource_file && out) {
            std::string text;
            if (FILE* f = fopen(resource_file, "rb")) {
                char buffer[4096];
                for (size_t n; (n = fread(buffer, 1, sizeof buffer, f)) > 0;)
                    text.append(buffer, n);
                fclose(f);
            } else {
                result = 0;
            }
            if (result == 1 && !text.empty())
                LMI_CopyResourceFileBuffer(s->storage, nullptr, out, target, text.c_str(),
                                           static_cast<long>(text.size()));
        }
        if (s->build_error)
            result = 0;
        if (out)
            LMI_CloseLibrary(out);
        if (result != 1) {
            if (created_target)
                LMI_DeleteLibrary(s->storage, target);
            for (const std::string& name : generated) {
                bool input = false;
                for (long i = 0; i < library_count; ++i)
                    input = input || same_text(name.c_str(), libraries[i]);
                if (!input)
                    LMI_DeleteLibrary(s->storage, name.c_str());
            }
            generated.clear();
        }
        if (compiled && !generated.empty()) {
            auto** names = static_cast<char**>(qwstg_alc(s->storage, generated.size() * sizeof(char*), nullptr));
            for (size_t i = 0; names && i < generated.size(); ++i)
                names[i] = session_text(s, generated[i]);
            *compiled = names;
            if (compiled_count && names)
                *compiled_count = static_cast<long>(generated.size());
        }
        if (warning && !duplicates.text.empty())
            *warning = session_text(s, duplicates.text);
        if (list)
            shlist_delete(list);
        if (uses) {
            begin_build(nullptr);
            s->mode = saved_mode;
            ob_clear_unlocked_groups(s);
            ob_clear_loaded_groups(s, s->current_group_id, application_group(s));
        }
        return result;
    } catch (...) {
        return 0;
    }
}

}  // extern "C"
