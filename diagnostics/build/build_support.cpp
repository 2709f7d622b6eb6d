// The pieces the deployment steps share: the build in progress, the resource set, the progress
// callback, the copy of entries into a target and the code generator of the compiler library.
// Relies on the library files and the build error reporter.
#include "diagnostics/build/build_support.h"
#include "diagnostics/build/messages.h"

#include <string.h>

#include <mutex>

#include "diagnostics/build/messages.h"
#include "foundation/foundation.h"
#include "objects/libfiles.h"

namespace qw::diagnostics {

namespace {

constexpr int kBuildStepsLevel = 91;
constexpr size_t kDuplicateLineExtra = 7;  // " (", ")\r\n" and the terminator, with room to spare

template <class Fn>
Fn code_generator_entry(const char* name)
{
    // A companion of the platform: taken from the runtime's own folder only.
    if (HMODULE library = os_open_companion(LMI_COMPILER_LIBRARY))
        return reinterpret_cast<Fn>(os_get_funcptr(name, library));
    return nullptr;
}

using SetupFn = void*(QWAPI*)(obthis*, OB_BUILD_REQUEST*);
using GroupCodeFn = long(QWAPI*)(obthis*, OB_BUILD_REQUEST*, unsigned short);
using FinishFn = long(QWAPI*)(obthis*, OB_BUILD_REQUEST*, long);

int QWAPI collect_name(LMI_ENTRY_INFO* info, void* data)
{
    static_cast<std::vector<std::string>*>(data)->emplace_back(info->name);
    return 1;
}

}  // namespace

BuildState& build_state()
{
    static BuildState state;
    return state;
}

void begin_build(OB_BUILD_REQUEST* request)
{
    BuildState& state = build_state();
    state.request = request;
    state.deployed.clear();
    state.symbols.clear();
}

bool same_text(const char* a, const char* b) { return a && b && lstrcmpiA(a, b) == 0; }

const char* extension_of(const char* entry)
{
    const char* dot = entry ? strchr(entry, '.') : nullptr;
    return dot ? dot + 1 : "";
}

std::string class_name_of(const char* entry)
{
    const char* dot = entry ? strchr(entry, '.') : nullptr;
    return dot ? std::string(entry, dot) : std::string(entry ? entry : "");
}

char kind_letter(const char* entry)
{
    return static_cast<char>(tolower(static_cast<unsigned char>(*extension_of(entry))));
}

bool deployed_by_itself(const OB_BUILD_REQUEST* request, const char* library)
{
    if (!request || !request->libraries || !library)
        return false;
    for (shlist_node* n = request->libraries->first; n; n = n->next) {
        const auto* item = static_cast<const OB_BUILD_LIBRARY*>(n->data);
        if (item && item->flag == 1 && same_text(item->path, library))
            return true;
    }
    return false;
}

std::string ResourceSet::text() const
{
    std::string out;
    for (const std::string& name : order)
        out += name + "\r\n";
    return out;
}

ResourceSet* resource_set(obthis* s) { return s ? static_cast<ResourceSet*>(s->resource_set) : nullptr; }

ResourceSet* create_resource_set(obthis* s)
{
    free_resource_set(s);
    s->resource_set = new ResourceSet;
    return resource_set(s);
}

void free_resource_set(obthis* s)
{
    delete resource_set(s);
    s->resource_set = nullptr;
}

bool progress(OB_BUILD_REQUEST* request, long phase, const char* entry, const char* library)
{
    if (!request)
        return true;
    request->phase = phase;
    request->entry = entry;
    request->library = library;
    return !request->progress || request->progress(request) != 0;
}

void trace_step(obthis* s, const char* what)
{
    build_trace(s, kBuildStepsLevel, "%ld '%s'\n", static_cast<long>(GetTickCount()), what);
}

unsigned short application_group(obthis* s)
{
    // A class handle: the group in the low half, 0xC000 in the high half for none.
    const unsigned long handle = s->appl_class;
    return (handle >> 16) == 0xC000 ? OB_NO_GROUP : static_cast<unsigned short>(handle & 0xFFFF);
}

void Duplicates::add(const char* entry, const char* library)
{
    if (!limit)
        return;
    if (text.empty())
        text = build_message(OB_BUILD_DUPLICATES_WARNING);
    const std::string line = std::string(entry) + " (" + (library ? library : "") + ")\r\n";
    if (text.size() + strlen(entry) + strlen(library ? library : "") + kDuplicateLineExtra < limit)
        text += line;
}

bool copied_into_compiled_library(const char* entry)
{
    const char* ext = extension_of(entry);
    if (_strnicmp(ext, "pr", 2) == 0)
        return false;
    return _strnicmp(ext, "sr", 2) != 0 || _stricmp(ext, "srp") == 0;
}

bool list_entries(obthis* s, const char* library, const char* pattern, std::vector<std::string>* out)
{
    LMI_LIBRARY* lib = library ? LMI_OpenLibrary(s->storage, library, LMI_MODE_READ, 0) : nullptr;
    if (!lib)
        return false;
    const bool ok = LMI_ListEntriesExtended(lib, pattern, collect_name, out) == LMI_OK;
    LMI_CloseLibrary(lib);
    return ok;
}

bool copy_entries(obthis* s, OB_BUILD_REQUEST* request, const std::vector<std::string>& entries,
                  const char* source_library, LMI_LIBRARY* target, Duplicates* duplicates, bool filter)
{
    LMI_LIBRARY* source = source_library ? LMI_OpenLibrary(s->storage, source_library, LMI_MODE_READ, 0) : nullptr;
    if (!source || !target) {
        if (source)
            LMI_CloseLibrary(source);
        return false;
    }
    bool ok = true;
    for (const std::string& entry : entries) {
        if (filter && !copied_into_compiled_library(entry.c_str()))
            continue;
        std::string name = entry;
        LMI_ENTRY_INFO info;
        if (LMI_EntryInformation(target, name.data(), &info) == LMI_OK) {
            if (duplicates)
                duplicates->add(entry.c_str(), source_library);
            continue;
        }
        if (!progress(request, OB_BUILD_PHASE_ENTRY, entry.c_str(), source_library) ||
            LMI_CopyEntry(s->storage, entry.c_str(), entry.c_str(), source, target) != LMI_OK) {
            ok = false;
            break;
        }
    }
    LMI_CloseLibrary(source);
    return ok;
}

void report_request_message(obthis* s, const OB_BUILD_REQUEST* request)
{
    if (request)
        ob_build_error(s, request->message_number, nullptr,
                       request->message_argument ? request->message_argument : "");
}

void* cm_gen_exe_setup(obthis* s, OB_BUILD_REQUEST* request)
{
    static SetupFn entry = code_generator_entry<SetupFn>("cm_gen_exe_setup");
    return entry ? entry(s, request) : nullptr;
}

long cm_gen_group_code(obthis* s, OB_BUILD_REQUEST* request, unsigned short group_id)
{
    static GroupCodeFn entry = code_generator_entry<GroupCodeFn>("cm_gen_group_code");
    return entry ? entry(s, request, group_id) : 0;
}

long cm_gen_finish_up(obthis* s, OB_BUILD_REQUEST* request, long failed)
{
    static FinishFn entry = code_generator_entry<FinishFn>("cm_gen_finish_up");
    return entry ? entry(s, request, failed) : 0;
}

}  // namespace qw::diagnostics
