// Deployment into an executable: the launcher template of qwcore with a class library appended
// that holds the start entry "ob.exe" (read back at start by ob_init_executable), every group the
// build link reached from the application, the resources of its windows and user objects, and
// afterwards the binary companions (".bin") of those windows and user objects.
// Groups of libraries deployed by themselves stay out: the start entry names those libraries and
// their references are bound at run time.
// Relies on the library files (the executable writer), the group layer, the build link and the
// resource collection; machine code goes through the compiler library's code generator.
#include <string.h>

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
constexpr long kWriteOutCancelled = -3;
constexpr unsigned long kWindowKind = 16500;
constexpr unsigned long kGridKind = 16498;
constexpr char kBinaryExtension[] = ".bin";
// A hole in the group table keeps its place in the start entry under a name no entry has.
constexpr char kFreeGroupName[] = "~free.grp";

// The start entry's bytes.
struct StartEntryBytes {
    std::vector<unsigned char> bytes;
    void byte(unsigned char b) { bytes.push_back(b); }
    void u16(unsigned v)
    {
        bytes.push_back(static_cast<unsigned char>(v & 0xFF));
        bytes.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
    }
    void text(const std::string& t)
    {
        bytes.insert(bytes.end(), t.begin(), t.end());
        bytes.push_back(0);
    }
};

// A library deployed by itself as the started application finds it: its file name without the
// folder, the part from its first '.' replaced by ".dll" (machine code) or ".qwd".
std::string deployed_name(const char* path, bool machine_code)
{
    std::string name = path ? path : "";
    const size_t slash = name.find_last_of("\\/:");
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    const size_t dot = name.find('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return name + (machine_code ? ".dll" : ".qwd");
}

// How many group-table entries the start entry lists: every linked group and the system type
// group keep the ids they had in the build.
unsigned long listed_groups(obthis* s)
{
    unsigned long count = s->linked_groups > 0 ? static_cast<unsigned long>(s->linked_groups) : 0;
    for (unsigned long id = 0; s->group_table && id < s->group_count; ++id)
        if (s->group_table[id].entry_name && (s->group_table[id].link_mark || id == s->system_group_id))
            count = count > id + 1 ? count : id + 1;
    return count < s->group_count ? count : s->group_count;
}

bool write_start_entry(obthis* s, OB_BUILD_REQUEST* request, bool machine_code, bool* opened)
{
    StartEntryBytes out;
    out.byte(ob_session_is_secured(s) ? 0 : 1);
    out.text(s->default_appl_entry ? s->default_appl_entry : "");
    std::vector<std::string> libraries;
    for (shlist_node* n = request->libraries ? request->libraries->first : nullptr; n; n = n->next) {
        const auto* item = static_cast<const OB_BUILD_LIBRARY*>(n->data);
        if (item && item->flag == 1)
            libraries.push_back(deployed_name(item->path, machine_code));
    }
    out.u16(static_cast<unsigned>(libraries.size()));
    for (const std::string& l : libraries)
        out.text(l);
    const unsigned long count = listed_groups(s);
    out.u16(count);
    for (unsigned long id = 0; id < count; ++id)
        out.text(s->group_table[id].entry_name ? s->group_table[id].entry_name : kFreeGroupName);

    *opened = LMI_OpenEntry(s->exe_library, OB_EXE_ENTRY, LMI_MODE_WRITE, nullptr) == LMI_OK;
    if (!*opened)
        return false;
    const long size = static_cast<long>(out.bytes.size());
    const bool written = LMI_WriteEntry(s->exe_library, out.bytes.data(), size) == size;
    return LMI_CloseEntry(s->exe_library) == LMI_OK && written;
}

// The groups that go into the executable's library: listed, not the system type group, not of
// the runtime's own library (the first of the list), not of a library deployed by itself.
std::vector<unsigned short> written_groups(obthis* s)
{
    std::vector<unsigned short> ids;
    const LibraryListEntry* first = s->liblist && s->liblist->first
                                        ? static_cast<const LibraryListEntry*>(s->liblist->first->data)
                                        : nullptr;
    const std::string runtime = first && first->name ? first->name : ob_runtime_library_name(s);
    const unsigned long listed = listed_groups(s);
    for (unsigned long id = 0; id < listed; ++id) {
        const OB_GROUP_ENTRY& e = s->group_table[id];
        const unsigned short gid = static_cast<unsigned short>(id);
        if (!e.entry_name || e.entry_name[0] == '_' || gid == s->system_group_id ||
            build_state().deployed.count(gid) || same_text(ob_get_group_lib(s, gid), runtime.c_str()))
            continue;
        ids.push_back(gid);
    }
    return ids;
}

void create_empty_entry(LMI_LIBRARY* library, const std::string& name)
{
    if (LMI_OpenEntry(library, name.c_str(), LMI_MODE_WRITE, nullptr) == LMI_OK)
        LMI_CloseEntry(library);
}

// Writes every chosen group into the executable's library with the symbol table the build link
// bound: 0 done, else a failure code.
long write_out_groups(obthis* s, OB_BUILD_REQUEST* request)
{
    const std::vector<unsigned short> ids = written_groups(s);
    // All directory entries first.
    for (unsigned short id : ids)
        create_empty_entry(s->exe_library, s->group_table[id].entry_name);
    ResourceSet* set = resource_set(s);
    for (const std::string& text : set ? set->order : std::vector<std::string>()) {
        if (!text.empty() && text.back() == ')') {
            const size_t open = text.rfind('(');
            if (open != std::string::npos)
                create_empty_entry(s->exe_library, text.substr(open + 1, text.size() - open - 2) + ".rfo");
        } else {
            create_empty_entry(s->exe_library, text);
        }
    }
    for (unsigned short id : ids) {
        const std::string entry = s->group_table[id].entry_name;
        const char* lib = ob_get_group_lib(s, id);
        const std::string library = lib ? lib : "";
        OB_GROUP* group = ob_loader_find_group(s, library.c_str(), entry.c_str(), OB_LOCK_NONE, 0);
        if (!group || group->id != id)
            return kWriteOutCancelled;
        // The table the link bound goes out in place of the group's own.
        std::vector<OB_GLBSYM> own;
        auto bound = build_state().symbols.find(id);
        const bool swap = bound != build_state().symbols.end() && group->glbsym &&
                          bound->second.size() == group->glbsym->count;
        if (swap) {
            own.assign(group->glbsym->records, group->glbsym->records + group->glbsym->count);
            std::copy(bound->second.begin(), bound->second.end(), group->glbsym->records);
        }
        long status = 0;
        if (request->machine_code) {
            if (!cm_gen_group_code(s, request, id)) {
                report_request_message(s, request);
                status = kWriteOutCancelled;
            } else {
                ob_free_group_pcode(s, group);
            }
        }
        if (status == 0 && !progress(request, OB_BUILD_PHASE_ENTRY, entry.c_str(), library.c_str()))
            status = kWriteOutCancelled;
        if (status == 0 && ob_save_group_to_library(s, library.c_str(), id, 0, nullptr) != OB_IO_OK)
            status = kWriteOutCancelled;
        if (swap && group->glbsym && group->glbsym->count == own.size())
            std::copy(own.begin(), own.end(), group->glbsym->records);
        if (status != 0)
            return status;
    }
    if (set && !set->order.empty()) {
        const std::string text = set->text();
        LMI_CopyResourceFileBuffer(s->storage, request->progress_window, s->exe_library, request->target,
                                   text.c_str(), static_cast<long>(text.size()));
    }
    return 0;
}

// The ".bin" entries of the written windows and user objects, from their libraries into the
// finished executable; a missing one is no failure.
void copy_binaries(obthis* s, OB_BUILD_REQUEST* request,
                   const std::vector<std::pair<std::string, std::string>>& groups)
{
    LMI_LIBRARY* target = LMI_OpenLibrary(s->storage, request->target, LMI_MODE_WRITE, 0);
    if (!target)
        return;
    for (const auto& [library, entry] : groups) {
        const char kind = kind_letter(entry.c_str());
        if (kind != 'u' && kind != 'w')
            continue;
        LMI_LIBRARY* source = LMI_OpenLibrary(s->storage, library.c_str(), LMI_MODE_READ, 0);
        if (!source)
            continue;
        const std::string binary = class_name_of(entry.c_str()) + kBinaryExtension;
        LMI_CopyEntry(s->storage, binary.c_str(), binary.c_str(), source, target);
        LMI_CloseLibrary(source);
    }
    LMI_CloseLibrary(target);
}

std::vector<std::pair<std::string, std::string>> written_names(obthis* s)
{
    std::vector<std::pair<std::string, std::string>> names;
    for (unsigned short id : written_groups(s)) {
        const char* lib = ob_get_group_lib(s, id);
        names.emplace_back(lib ? lib : "", s->group_table[id].entry_name);
    }
    return names;
}

// Loads the application group and links the project from it: the group, or null (25952).
OB_GROUP* link_application(obthis* s)
{
    // What the build links is read from the libraries: a group loaded before, locked or not, goes.
    ob_clear_unlocked_groups(s);
    ob_clear_loaded_groups(s, s->current_group_id, OB_NO_GROUP);
    OB_GROUP* application = s->default_appl_library && s->default_appl_entry
                                ? ob_loader_find_group(s, s->default_appl_library, s->default_appl_entry,
                                                       OB_LOCK_NONE, 0)
                                : nullptr;
    if (application)
        s->appl_class = ob_class_reference(s, application->id, class_name_of(s->default_appl_entry).c_str());
    s->linked_groups = 0;
    s->build_error = 0;
    trace_step(s, "Before doing link");
    if (!application) {
        ob_build_error(s, OB_BUILD_NO_APPLICATION, nullptr);
    } else {
        ob_lock_group(s, application->id, 0);
        ob_link_project(s, application->id);
        ob_unlock_group(s, application->id);
    }
    trace_step(s, "After doing link");
    return application;
}

// After a build the loader keeps the current group and the application's, nothing it linked.
void clear_after_build(obthis* s)
{
    ob_clear_loaded_groups(s, s->current_group_id, application_group(s));
}

// Closes the executable's library (appending it to the target); a failed build leaves no target.
void finish_target(obthis* s, OB_BUILD_REQUEST* request, long result)
{
    if (s->exe_library) {
        LMI_CloseExecutable(s->exe_library);
        s->exe_library = nullptr;
    }
    if (result != 1 && LMI_DeleteLibrary(s->storage, request->target) != LMI_OK)
        DeleteFileA(request->target);
}

}  // namespace

}  // namespace qw::diagnostics

using namespace qw::diagnostics;

extern "C" {

long QWAPI ob_create_executable(obthis* s, OB_BUILD_REQUEST* request, long reserved)
{
    (void)reserved;
    if (!s || !request || !request->target)
        return 0;
    try {
        begin_build(request);
        long generation = 0;
        if (s->trace && sh_dbg_query(s->trace, kLeakReportLevel))
            generation = qwstg_nextGeneration();
        trace_step(s, "Starting .exe generation");
        const long saved_mode = s->mode;
        s->mode = OB_MODE_BUILD;
        progress(request, OB_BUILD_PHASE_START, nullptr, nullptr);
        long result = 0;
        if (request->machine_code) {
            if (!cm_gen_exe_setup(s, request))
                report_request_message(s, request);
        } else {
            s->exe_library = LMI_CreateExecutable(s->storage,
                                                  reinterpret_cast<const LMI_BUILD_REQUEST_HEAD*>(request), 0);
        }
        std::vector<std::pair<std::string, std::string>> binaries;
        if (!s->exe_library) {
            ob_build_error(s, OB_BUILD_CREATE_FAILED, nullptr);
        } else {
            link_application(s);
            create_resource_set(s);
            trace_step(s, "Before resolving resources");
            if (resolve_resources(s) != 1) {
                ob_build_error(s, OB_BUILD_RESOURCES_FAILED, nullptr);
            } else if (!s->build_error) {
                trace_step(s, "Before writing ob.exe");
                bool opened = false;
                if (!write_start_entry(s, request, request->machine_code != 0, &opened)) {
                    ob_build_error(s, OB_BUILD_WRITE_FAILED, nullptr);
                } else {
                    trace_step(s, "Before writing out all groups");
                    binaries = written_names(s);
                    if (write_out_groups(s, request) != 0)
                        ob_build_error(s, OB_BUILD_WRITE_FAILED, nullptr);
                    else
                        result = 1;
                    trace_step(s, "After writing out all groups");
                }
            }
            finish_target(s, request, result);
            free_resource_set(s);
        }
        trace_step(s, "Before deleting groups");
        s->mode = saved_mode;
        ob_free_liblist_caches(s);
        ob_clear_unlocked_groups(s);
        trace_step(s, "Before finishing up");
        if (request->machine_code && !cm_gen_finish_up(s, request, result != 1)) {
            report_request_message(s, request);
            result = 0;
        }
        trace_step(s, "Before writing out binaries");
        if (result == 1)
            copy_binaries(s, request, binaries);
        trace_step(s, "Finished .exe generation");
        clear_after_build(s);
        if (generation)
            qwstg_dumpLeaks(generation);
        begin_build(nullptr);
        return result;
    } catch (...) {
        begin_build(nullptr);
        return 0;
    }
}

long QWAPI ob_create_launcher(obthis* s, OB_BUILD_REQUEST* request, shlist* objects)
{
    if (!s || !request || !objects || !request->target)
        return 0;
    try {
        begin_build(request);
        const long saved_mode = s->mode;
        s->mode = OB_MODE_BUILD;
        long result = 0;
        std::vector<std::pair<std::string, std::string>> binaries;
        s->exe_library = LMI_CreateExecutable(s->storage, reinterpret_cast<const LMI_BUILD_REQUEST_HEAD*>(request),
                                              0);
        if (!s->exe_library) {
            ob_build_error(s, OB_BUILD_CREATE_FAILED, nullptr);
        } else {
            create_resource_set(s);
            link_application(s);
            for (shlist_node* n = objects->first; n && !s->build_error; n = n->next) {
                const auto* item = static_cast<const OB_REPORT_ITEM*>(n->data);
                if (!item || !item->name)
                    continue;
                if (item->kind == kGridKind) {
                    check_grid_reference(s, item->name, nullptr, nullptr);
                } else if (item->kind == kWindowKind) {
                    const unsigned short id = ob_group_reference(s, item->library, item->name, kWindowKind);
                    OB_GROUP* group = id != OB_NO_GROUP ? ob_get_group(s, id) : nullptr;
                    OB_GROUP_ENTRY* e = group ? ob_group_entry(s, id) : nullptr;
                    if (group && e && !e->link_mark)
                        link_group_for_build(s, group);
                }
            }
            bool opened = false;
            if (!s->build_error && write_start_entry(s, request, false, &opened) && resolve_resources(s) == 1 &&
                !s->build_error) {
                binaries = written_names(s);
                result = write_out_groups(s, request) == 0 ? 1 : 0;
            }
            finish_target(s, request, result);
            free_resource_set(s);
        }
        s->mode = saved_mode;
        ob_free_liblist_caches(s);
        ob_clear_unlocked_groups(s);
        if (result == 1)
            copy_binaries(s, request, binaries);
        clear_after_build(s);
        begin_build(nullptr);
        return result;
    } catch (...) {
        begin_build(nullptr);
        return 0;
    }
}

}  // extern "C"
