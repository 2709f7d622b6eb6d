// The library built-ins: listings of a library's entries, an entry's source text, creating and
// deleting libraries and a grid definition's pair of entries, importing a grid definition, and the
// session's library list (read, replaced and extended in the runtime mode only).
// Relies on the built-in frame, the library files (LMI_*), the object manager's library list, the
// date-time display masks, the window-layer record (the executable's path) and the grid engine
// the window layer loads.
#include "builtins/files/file_builtins.h"

#include <cstring>
#include <ctime>
#include <mbstring.h>
#include <string>
#include <vector>

#include "builtins/files/messages.h"
#include "builtins/values/builtins.h"
#include "foundation/foundation.h"
#include "foundation/companions.h"
#include "objects/libfiles.h"
#include "values/formats.h"
#include "values/values.h"
#include "windows/windowlayer.h"

namespace qw::builtins {

namespace {

constexpr unsigned long kMostLibraries = 500;
constexpr int kMaskSize = 64;
constexpr size_t kGrowth = 512;

// The kinds of entry by their directory code (1 to 10; the export codes are one less): the
// compiled pattern and the source extension. A grid definition's source is "vud", the one
// extension LibraryImport writes and LibraryDelete removes: named ".sr" plus a letter, as the
// other kinds are, an imported grid could be neither listed nor exported.
struct Kind {
    const char* compiled;
    const char* source;
};
constexpr Kind kKinds[] = {
    {".+\\.apl$", "sra"}, {".+\\.rfo$", "vud"}, {".+\\.fun$", "srf"}, {".+\\.men$", "srm"},
    {".+\\.srp$", "srp"}, {".+\\.srj$", "srj"}, {".+\\.srq$", "srq"}, {".+\\.str$", "srs"},
    {".+\\.udo$", "sru"}, {".+\\.win$", "srw"},
};
constexpr char kGridSource[] = "vud";

// The type name of an entry's extension; null for an extension no listing shows.
struct TypeName {
    const char* extension;
    const char* name;
};
constexpr TypeName kTypeNames[] = {
    {"sra", "Application"}, {"apl", "Application"}, {"vud", "Rowframe"},   {"rfo", "Rowframe"},
    {"srf", "Function"},    {"fun", "Function"},    {"srm", "Menu"},       {"men", "Menu"},
    {"srp", "Pipeline"},    {"srj", "Project"},     {"srq", "Query"},      {"srs", "Structure"},
    {"str", "Structure"},   {"sru", "UserObject"},  {"udo", "UserObject"}, {"srw", "Window"},
    {"win", "Window"},      {"srx", "Proxy"},
};

const char* type_name(const char* extension)
{
    for (const TypeName& t : kTypeNames) {
        if (lstrcmpiA(t.extension, extension) == 0)
            return t.name;
    }
    return nullptr;
}

bool is_compiled_library(const char* path)
{
    const char* dot = std::strrchr(path, '.');
    const char* slash = std::strrchr(path, '\\');
    if (!dot || (slash && slash > dot))
        return false;
    return lstrcmpiA(dot + 1, "exe") == 0 || lstrcmpiA(dot + 1, "qwd") == 0;
}

// The state of one listing, handed to FN_LibraryEntryList.
struct Listing {
    unsigned char date_mask[kMaskSize];
    unsigned char time_mask[kMaskSize];
    std::string text;
    bool compiled;
    bool with_type;
};

// The comma-separated names, trimmed; an empty one kept only when asked (and not the last).
std::vector<std::string> split_names(const char* text, bool keep_empty)
{
    std::vector<std::string> names;
    const std::string all(text);
    size_t at = 0;
    for (;;) {
        const char* start = all.c_str() + at;
        const char* comma = IsDBCS() ? reinterpret_cast<const char*>(_mbschr(reinterpret_cast<const unsigned char*>(start), ','))
                                     : std::strchr(start, ',');
        const size_t end = comma ? static_cast<size_t>(comma - all.c_str()) : all.size();
        std::string name = all.substr(at, end - at);
        name.erase(0, name.find_first_not_of(' ') == std::string::npos ? name.size() : name.find_first_not_of(' '));
        name.erase(name.find_last_not_of(' ') + 1);
        const bool last = !comma;
        if (!name.empty() || (keep_empty && !last))
            names.push_back(name);
        if (last)
            break;
        at = end + 1;
    }
    return names;
}

std::vector<const char*> pointers(const std::vector<std::string>& names)
{
    std::vector<const char*> p;
    for (const std::string& n : names)
        p.push_back(n.c_str());
    return p;
}

}  // namespace

}  // namespace qw::builtins

using namespace qw::builtins;

extern "C" {

int QWAPI FN_LibraryEntryList(LMI_ENTRY_INFO* info, void* data)
{
    auto* listing = static_cast<Listing*>(data);
    if (!info || !listing)
        return 1;
    const char* dot = std::strrchr(info->name, '.');
    if (!dot)
        return 1;
    const char* extension = dot + 1;
    if (!listing->compiled && _strnicmp(extension, "sr", 2) != 0 && lstrcmpiA(extension, kGridSource) != 0)
        return 1;
    const char* type = type_name(extension);
    if (!type)
        return 1;
    const time_t modified = static_cast<time_t>(info->modified);
    std::tm local = {};
    if (const std::tm* t = std::localtime(&modified))
        local = *t;
    PSH_TIME stamp = {};
    shdtBuildTime(&stamp, local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                  local.tm_sec, 0);
    char date[64] = "", time_text[64] = "";
    shformatDateTime(date, sizeof date, listing->date_mask, &stamp, 0);
    shformatDateTime(time_text, sizeof time_text, listing->time_mask, &stamp, 0);
    std::string comment(info->comment);
    for (char& c : comment) {
        if (c == '\t' || c == '\r' || c == '\n')
            c = ' ';
    }
    std::string line(info->name, static_cast<size_t>(dot - info->name));
    line += '\t';
    line += date;
    line += ' ';
    line += time_text;
    line += '\t';
    line += comment;
    line += '\t';
    if (listing->with_type)
        line += type;
    line += '\n';
    // The text grows by the larger of a quarter of its size and 512 bytes, plus the line.
    std::string& text = listing->text;
    if (text.size() + line.size() > text.capacity())
        text.reserve(text.capacity() + std::max(text.capacity() / 4, kGrowth) + line.size());
    text += line;
    return 1;
}

char* QWAPI FN_LibraryListDirectory(obthis* s, const char* library, long kind, long with_type)
{
    if (!s || !library)
        return nullptr;
    LMI_LIBRARY* lib = LMI_OpenLibrary(s->storage, library, LMI_MODE_READ, 0);
    if (!lib)
        return nullptr;
    Listing listing;
    std::memset(listing.date_mask, 0, sizeof listing.date_mask);
    std::memset(listing.time_mask, 0, sizeof listing.time_mask);
    listing.compiled = is_compiled_library(library);
    listing.with_type = with_type != 0;
    std::string pattern = ".*";
    if (kind >= 1 && kind <= 10)
        pattern = listing.compiled ? std::string(kKinds[kind - 1].compiled)
                                   : std::string(".+\\.") + kKinds[kind - 1].source + "$";
    shformatCmplDateTimeMask(listing.date_mask, "[GENERAL]", kMaskSize);
    shformatCmplDateTimeMask(listing.time_mask, "hh:mm:ss", kMaskSize);
    LMI_ListEntriesExtended(lib, pattern.c_str(), FN_LibraryEntryList, &listing);
    LMI_CloseLibrary(lib);
    return qwstg_strdup(s->storage, listing.text.c_str(), s->lvalue_pool);
}

long QWAPI fnLibraryCreate(obthis* s, unsigned long argc)
{
    if (!s || refused_in_secured_session(s, "LibraryCreate"))
        return 0;
    NodeArg library(s);
    const bool with_comment = argc > 1;
    NodeArg comment(s, with_comment);
    if (library.null() || (with_comment && comment.null()))
        return return_null_with(s, OT_TYPE_INT, static_cast<unsigned short>(-1));
    const long r = LMI_CreateLibrary(s->storage, library.text(), with_comment ? comment.text() : nullptr);
    return return_int(s, r == 0 ? 1 : -1, false);
}

long QWAPI fnLibraryDelete(obthis* s, unsigned long argc)
{
    if (!s || refused_in_secured_session(s, "LibraryDelete"))
        return 0;
    NodeArg library(s);
    if (argc < 3) {
        if (library.null())
            return return_null_with(s, OT_TYPE_INT, static_cast<unsigned short>(-1));
        return return_int(s, LMI_DeleteLibrary(s->storage, library.text()) == 0 ? 1 : -1, false);
    }
    NodeArg entry(s);
    int kind_null = 0;
    ot_get_intarg(s, &kind_null);  // read, but it does not choose the entries
    if (library.null() || entry.null() || kind_null)
        return return_null_with(s, OT_TYPE_INT, static_cast<unsigned short>(-1));
    LMI_LIBRARY* lib = LMI_OpenLibrary(s->storage, library.text(), LMI_MODE_WRITE, 0);
    if (!lib)
        return return_int(s, -1, false);
    const std::string compiled = std::string(entry.text()) + ".rfo";
    const std::string source = std::string(entry.text()) + "." + kGridSource;
    const bool deleted = LMI_DeleteEntry(lib, compiled.c_str()) == 0 && LMI_DeleteEntry(lib, source.c_str()) == 0;
    LMI_CloseLibrary(lib);
    return return_int(s, deleted ? 1 : -1, false);
}

namespace {

long directory(obthis* s, bool with_type)
{
    if (!s || refused_in_secured_session(s, "LibraryDirectory"))
        return 0;
    NodeArg library(s);
    int kind_null = 0;
    const long kind = ot_get_intarg(s, &kind_null);
    if (library.null() || kind_null)
        return return_string(s, nullptr, true);
    char* text = FN_LibraryListDirectory(s, library.text(), kind, with_type ? 1 : 0);
    return return_owned_string(s, text, false);
}

}  // namespace

long QWAPI fnLibraryDirectory(obthis* s, unsigned long) { return directory(s, false); }
long QWAPI fnLibraryDirectoryEx(obthis* s, unsigned long) { return directory(s, true); }

long QWAPI fnLibraryExport(obthis* s, unsigned long)
{
    if (!s || refused_in_secured_session(s, "LibraryExport"))
        return 0;
    NodeArg library(s), entry(s);
    int kind_null = 0;
    const long kind = ot_get_intarg(s, &kind_null);
    if (library.null() || entry.null() || kind_null)
        return return_string(s, nullptr, true);
    // Any other code names the extension "sr", which no entry has.
    std::string name = std::string(entry.text()) + "." + (kind >= 0 && kind <= 9 ? kKinds[kind].source : "sr");
    LMI_LIBRARY* lib = LMI_OpenLibrary(s->storage, library.text(), LMI_MODE_READ, 0);
    if (!lib)
        return return_string(s, "", false);
    std::string text;
    std::vector<char> lowered(name.begin(), name.end());
    lowered.push_back(0);
    LMI_ENTRY_INFO info;
    if (LMI_EntryInformation(lib, lowered.data(), &info) == 0 && LMI_OpenEntry(lib, lowered.data(), LMI_MODE_READ, nullptr) == 0) {
        std::vector<char> bytes(info.length + 1, 0);
        const long got = info.length ? LMI_ReadEntry(lib, bytes.data(), static_cast<long>(info.length)) : 0;
        if (got > 0)
            text.assign(bytes.data(), static_cast<size_t>(got));
        LMI_CloseEntry(lib);
    }
    LMI_CloseLibrary(lib);
    return return_string(s, text.c_str(), false);
}

namespace {

constexpr long kGridDefinitionKind = 0;
constexpr size_t kCompileErrorSize = 256;

void* engine_entry(HMODULE engine, const char* name)
{
    return engine ? reinterpret_cast<void*>(GetProcAddress(engine, name)) : nullptr;
}

// A grid definition imported into a library: the syntax compiled by the grid engine the window
// layer loads (its error text into `message`), written as the source entry "<entry>.vud" and saved
// compiled as "<entry>.rfo". 1 when both were written, else -1.
long import_grid(obthis* s, const char* library, const char* entry, const char* syntax, const char* comment,
                 char* message)
{
    using Compile = void*(QWAPI*)(const char* syntax, char* error, void* session, unsigned long flags);
    using Free = int(QWAPI*)(void* grid);
    using Save = long(QWAPI*)(void* grid, const char* library, const char* entry);
    FN_RFEngineLoad();
    HMODULE engine = os_loaded_companion("qwrfeng.dll");
    auto compile = reinterpret_cast<Compile>(engine_entry(engine, "rfCompile"));
    auto free_grid = reinterpret_cast<Free>(engine_entry(engine, "rfFree"));
    auto save = reinterpret_cast<Save>(engine_entry(engine, "rfSaveLibrary"));
    if (!compile || !free_grid || !save)
        return -1;
    void* grid = compile(syntax, message, s, 0);
    if (!grid)
        return -1;
    bool written = false;
    if (LMI_LIBRARY* lib = LMI_OpenLibrary(s->storage, library, LMI_MODE_READ_WRITE, 0)) {
        const std::string source = std::string(entry) + "." + kGridSource;
        if (LMI_OpenEntry(lib, source.c_str(), LMI_MODE_WRITE, comment) == 0) {
            const long length = static_cast<long>(std::strlen(syntax));
            written = LMI_WriteEntry(lib, syntax, length) == length;
            // A short write counts as a failure.
            written = LMI_CloseEntry(lib) == 0 && written;
        }
        LMI_CloseLibrary(lib);
    }
    long answer = -1;
    if (written) {
        const std::string compiled = std::string(entry) + ".rfo";
        if (save(grid, library, compiled.c_str()) != 0)
            answer = 1;
        LMI_RemoveLibraryHashEntry(s, library);
    }
    free_grid(grid);
    return answer;
}

}  // namespace

long QWAPI fnLibraryImport(obthis* s, unsigned long argc)
{
    if (!s || refused_in_secured_session(s, "LibraryImport"))
        return 0;
    NodeArg library(s), entry(s);
    int kind_null = 0;
    const long kind = ot_get_intarg(s, &kind_null);
    NodeArg syntax(s);
    OT_DATA_NODE* ref = ot_get_next_lvalue_arg(s, nullptr);
    OT_REFPAK* errors = ref && ot_node_is_byref(ref) ? static_cast<OT_REFPAK*>(ot_node_ptr(ref)) : nullptr;
    if (errors && !ot_refpak_target(s, errors))
        errors = nullptr;
    const bool with_comment = argc > 5;
    NodeArg comment(s, with_comment);
    const bool null = library.null() || entry.null() || kind_null || syntax.null() || !errors ||
                      (with_comment && comment.null());
    const char* name = entry.text();
    const bool blank = IsDBCS() ? _mbschr(reinterpret_cast<const unsigned char*>(name), ' ') != nullptr
                                : std::strchr(name, ' ') != nullptr;
    if (blank && errors) {
        ot_assign_ref_string(s, errors, qwstg_strdup(s->storage, kInvalidEntryName, s->lvalue_pool), 0);
        return return_int(s, -1, null);
    }
    if (null)
        return return_null_with(s, OT_TYPE_INT, static_cast<unsigned short>(-1));
    char message[kCompileErrorSize] = "";
    const long answer = kind == kGridDefinitionKind ? import_grid(s, library.text(), name, syntax.text(),
                                                                  with_comment ? comment.text() : nullptr, message)
                                                    : -1;
    ot_assign_ref_string(s, errors, qwstg_strdup(s->storage, message, s->lvalue_pool), 0);
    return return_int(s, answer, false);
}

long QWAPI fnSetLibraryList(obthis* s, unsigned long)
{
    if (!s || refused_in_secured_session(s, "SetLibraryList"))
        return 0;
    NodeArg list(s);
    if (list.null())
        return return_null_with(s, OT_TYPE_INT, static_cast<unsigned short>(-1));
    if (ob_get_mode(s) != OB_MODE_RUNTIME)
        return return_int(s, -1, false);
    FN_RUNTIME_REC* rec = qw::windows::record_of(s);
    char executable[MAX_PATH] = "";
    GetModuleFileNameA(rec ? rec->exe_instance : nullptr, executable, MAX_PATH);
    std::vector<std::string> names = split_names(list.text(), true);
    names.insert(names.begin(), executable);
    if (names.size() > kMostLibraries)
        return return_int(s, -2, false);
    const std::vector<const char*> p = pointers(names);
    const long valid = ob_validate_liblist(s, p.data(), static_cast<unsigned long>(p.size()));
    if (valid <= 0)
        return return_int(s, valid, false);
    return return_int(s, ob_set_liblist(s, p.data(), static_cast<unsigned long>(p.size())), false);
}

long QWAPI fnAddToLibraryList(obthis* s, unsigned long)
{
    if (!s || refused_in_secured_session(s, "AddToLibraryList "))
        return 0;
    NodeArg list(s);
    long answer = -1;
    bool null = list.null();
    if (!null && ob_get_mode(s) == OB_MODE_RUNTIME) {
        const std::vector<std::string> names = split_names(list.text(), false);
        if (names.empty() || names.size() > kMostLibraries) {
            answer = -2;
        } else {
            const std::vector<const char*> p = pointers(names);
            answer = ob_add_liblist(s, p.data(), static_cast<unsigned long>(p.size())) == 1 ? 1 : -2;
        }
    }
    LMI_RefreshRuntimeLibList(s);
    if (null)
        return return_null_with(s, OT_TYPE_INT, static_cast<unsigned short>(-1));
    return return_int(s, answer, false);
}

long QWAPI fnGetLibraryList(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    unsigned long count = 0;
    char** names = ob_get_liblist(s, &count);
    std::string joined;
    for (unsigned long i = 0; names && i < count; ++i) {
        if (i)
            joined += ',';
        joined += names[i];
    }
    if (names)
        qwstg_fee(s->storage, names);
    return return_string(s, joined.c_str(), false);
}

}  // extern "C"
