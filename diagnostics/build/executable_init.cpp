// The start entry of an executable: the entry "ob.exe" of the library appended to it, written by
// the build, is read back and sets the session up to run the application.
//
// "ob.exe": u8 open mode (0: the build ran in a secured session), the application's entry name,
// u16 count and the names of the libraries deployed by themselves, u16 count and the entry names
// of the session group table in the build's order; texts end with a zero byte, counts are
// little-endian. It is read whole and checked before anything is set.
// Relies on the library files, the group layer and the interpreter's runtime errors.
#include "diagnostics/diagnostics.h"

#include <string.h>

#include <string>
#include <vector>

#include "interpreter/interpreter.h"
#include "objects/libfiles.h"

namespace qw::diagnostics {

namespace {

constexpr unsigned long kFailed = 0xC000ul << 16;
constexpr unsigned long kMaxEntryBytes = 1ul << 20; // far beyond any group table
constexpr unsigned short kApplicationClass = 16492;
constexpr unsigned long kOutOfDateStatus = OB_IO_TOO_OLD;
constexpr long kErrApplication = 25000;
constexpr long kErrSystemGroup = 25001;
constexpr long kErrOutOfDate = 20511;

struct StartEntry {
    unsigned char open_mode = 1;
    std::string application;
    std::vector<std::string> libraries;
    std::vector<char> group_names; // consecutive zero-terminated names, as the group table takes them
    unsigned long group_count = 0;
    std::vector<std::string> groups;
};

class Reader {
public:
    explicit Reader(const std::vector<unsigned char>& bytes) : bytes_(bytes) {}
    bool byte(unsigned char* out)
    {
        if (pos_ + 1 > bytes_.size())
            return false;
        *out = bytes_[pos_++];
        return true;
    }
    bool u16(unsigned short* out)
    {
        if (pos_ + 2 > bytes_.size())
            return false;
        *out = static_cast<unsigned short>(bytes_[pos_] | (bytes_[pos_ + 1] << 8));
        pos_ += 2;
        return true;
    }
    // A text that ends with a zero byte inside the entry and is not empty.
    bool text(std::string* out)
    {
        const void* end = memchr(bytes_.data() + pos_, 0, bytes_.size() - pos_);
        if (!end)
            return false;
        const size_t length = static_cast<const unsigned char*>(end) - (bytes_.data() + pos_);
        out->assign(reinterpret_cast<const char*>(bytes_.data() + pos_), length);
        pos_ += length + 1;
        return length > 0;
    }

private:
    const std::vector<unsigned char>& bytes_;
    size_t pos_ = 0;
};

bool parse(const std::vector<unsigned char>& bytes, StartEntry* entry)
{
    Reader r(bytes);
    unsigned short count = 0;
    if (!r.byte(&entry->open_mode) || !r.text(&entry->application) || !r.u16(&count))
        return false;
    for (unsigned short i = 0; i < count; ++i) {
        std::string name;
        if (!r.text(&name))
            return false;
        entry->libraries.push_back(name);
    }
    if (!r.u16(&count))
        return false;
    for (unsigned short i = 0; i < count; ++i) {
        std::string name;
        if (!r.text(&name))
            return false;
        entry->groups.push_back(name);
        entry->group_names.insert(entry->group_names.end(), name.begin(), name.end());
        entry->group_names.push_back(0);
    }
    entry->group_count = count;
    return true;
}

bool read_start_entry(obthis* s, const char* library, StartEntry* entry)
{
    LMI_LIBRARY* lib = LMI_OpenRuntimeLibrary(s, s->storage, library);
    if (!lib)
        return false;
    std::vector<unsigned char> bytes;
    char name[] = OB_EXE_ENTRY;
    LMI_ENTRY_INFO info;
    bool ok = LMI_EntryInformation(lib, name, &info) == LMI_OK && info.length <= kMaxEntryBytes &&
              LMI_OpenEntry(lib, OB_EXE_ENTRY, LMI_MODE_READ, nullptr) == LMI_OK;
    if (ok) {
        bytes.resize(info.length);
        ok = info.length == 0 || LMI_ReadEntry(lib, bytes.data(), static_cast<long>(info.length)) ==
                                     static_cast<long>(info.length);
        LMI_CloseEntry(lib);
    }
    LMI_CloseLibrary(lib);
    return ok && parse(bytes, entry);
}

// The first table entry whose name begins with '_' is the system type group.
bool open_system_group(obthis* s)
{
    for (unsigned long id = 0; id < s->group_count && s->group_table; ++id) {
        OB_GROUP_ENTRY& e = s->group_table[id];
        if (!e.entry_name || e.entry_name[0] != '_')
            continue;
        const char* library = e.library && e.library->name ? e.library->name : ob_runtime_library_name(s);
        if (!ob_open_typedef_group(s, library, e.entry_name, 0))
            return false;
        if (OB_GROUP_ENTRY* system = ob_group_entry(s, s->system_group_id))
            system->lock_state = OB_LOCK_SYSTEM;
        return true;
    }
    return false;
}

std::string without_extension(const std::string& entry)
{
    const size_t dot = entry.rfind('.');
    return dot == std::string::npos ? entry : entry.substr(0, dot);
}

bool is_application_entry(const std::string& entry)
{
    const size_t dot = entry.rfind('.');
    return dot != std::string::npos && dot + 1 < entry.size() && (entry[dot + 1] == 'a' || entry[dot + 1] == 'A');
}

// The application's group: by library and entry in the group table, else the first library of the
// list that holds an application of that name. OB_NO_GROUP with the library that failed to read it.
unsigned short find_application(obthis* s, const char* exe_library, const std::string& entry, std::string* library,
                                unsigned long* status)
{
    *status = 0;
    unsigned short id = ob_find_group_id(s, exe_library, entry.c_str());
    if (id != OB_NO_GROUP) {
        *library = exe_library;
        return id;
    }
    const std::string name = without_extension(entry);
    unsigned long count = 0;
    char** libraries = ob_get_liblist(s, &count);
    for (unsigned long i = 0; i < count && id == OB_NO_GROUP; ++i) {
        if (LMI_FindEntry(s->storage, entry.c_str(), libraries[i]) != LMI_OK)
            continue;
        s->status = 0;
        id = ob_group_reference(s, libraries[i], name.c_str(), kApplicationClass);
        *status = s->status;
        if (id != OB_NO_GROUP)
            *library = libraries[i];
        else
            break;
    }
    if (libraries)
        ob_free_memory(s, libraries);
    return id;
}

}  // namespace

}  // namespace qw::diagnostics

using namespace qw::diagnostics;

extern "C" unsigned long QWAPI ob_init_executable(obthis* s, const char* library)
{
    if (!s || !library)
        return kFailed;
    ob_free_memory(s, s->exe_file);
    s->exe_file = qwstg_strdup(s->storage, library, s->session_pool);
    StartEntry entry;
    if (!read_start_entry(s, library, &entry))
        return kFailed;
    if (entry.open_mode == 0)
        s->security |= OB_SECURE_MODE_ALL;

    std::vector<const char*> names{library};
    for (const std::string& name : entry.libraries)
        names.push_back(name.c_str());
    ob_set_liblist(s, names.data(), static_cast<unsigned long>(names.size()));
    if (entry.group_count > 0) {
        GroupLoader* loader = ob_session_loader(s);
        if (!loader || loader->initSessionTable(s, entry.group_names.data(), entry.group_count) != 0) {
            rt_error(s, kErrSystemGroup);
            return kFailed;
        }
    }
    if (!open_system_group(s)) {
        rt_error(s, kErrSystemGroup);
        return kFailed;
    }
    std::string application_library;
    unsigned long status = 0;
    const unsigned short id = is_application_entry(entry.application)
                                  ? find_application(s, library, entry.application, &application_library, &status)
                                  : OB_NO_GROUP;
    if (id == OB_NO_GROUP) {
        if (status == kOutOfDateStatus)
            _rt_formatted_error(s, kErrOutOfDate, entry.application.c_str());
        else
            rt_error(s, kErrApplication);
        return kFailed;
    }
    const std::string name = without_extension(entry.application);
    const unsigned long handle = ob_class_reference(s, id, name.c_str());
    if ((handle & 0xFFFF) == OB_NO_GROUP || (handle >> 16) == OB_NO_CLASS) {
        rt_error(s, kErrApplication);
        return kFailed;
    }
    ob_set_default_appl(s, application_library.c_str(), name.c_str());
    return handle;
}
