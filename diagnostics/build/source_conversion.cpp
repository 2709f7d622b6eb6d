// Stored formats of compiled entries as the development tools see them: the test whether an entry
// is in the current format, and the conversion of a function's source stored in the old form
// (no prototype block) to the form with one, written back to the library.
// Relies on the group layer's entry I/O and the library files' entry names.
#include "diagnostics/diagnostics.h"

#include <string.h>

#include <string>

#include "diagnostics/build/messages.h"
#include "objects/libfiles.h"

namespace qw::diagnostics {

namespace {

constexpr unsigned long kCurrentFormat = 0x000300C1ul;
constexpr unsigned long kLastOldFunctionSource = 5;
constexpr unsigned short kPartiallyBuiltMask = 0x001C;
constexpr unsigned short kPartiallyBuilt = 0x0004;
constexpr char kPrototypesBegin[] = "forward prototypes\r\n";
constexpr char kPrototypesEnd[] = "end prototypes\r\n";

// The format version in the entry's prefix (also for formats the group reader refuses).
bool stored_version(obthis* s, const char* library, const char* entry, unsigned long* version)
{
    if (ob_open_lib_for_read(s, library) != OB_IO_OK)
        return false;
    OB_GROUP_PREFIX prefix;
    const bool ok = ob_open_entry_header_for_read(s, entry, &prefix) == OB_IO_OK;
    ob_close_entry(s);
    ob_close_lib(s);
    *version = prefix.version;
    return ok;
}

// The whole source entry as text; false (traced) when it cannot be read.
bool read_source(obthis* s, const char* library, const char* source, std::string* text)
{
    if (ob_open_lib_for_read(s, library) != OB_IO_OK)
        return false;
    char name[LMI_NAME_FIELD];
    LMI_ENTRY_INFO info;
    long r = strlen(source) < sizeof name ? 0 : LMI_ERR_BAD_NAME;
    if (r == 0) {
        strcpy(name, source);
        r = LMI_EntryInformation(s->open_library, name, &info);
    }
    if (r != 0) {
        build_trace(s, OB_TRACE_STORED_FORMS, "Error %d accessing info on source entry %s\n", static_cast<int>(r),
                    source);
        ob_close_lib(s);
        return false;
    }
    r = ob_open_entry_for_read(s, source);
    if (r != OB_IO_OK) {
        build_trace(s, 0, "Error %d opening source entry %s\n", static_cast<int>(r), source);
        ob_close_lib(s);
        return false;
    }
    ob_io_stat_count(s, 999, s->read_len);
    text->assign(reinterpret_cast<const char*>(s->read_buffer), s->read_len);
    ob_close_entry(s);
    ob_close_lib(s);
    return true;
}

// The old form: a type block, then the "global" declaration line of the function. The new form
// repeats that declaration in a prototype block after the type block.
bool convert(const std::string& old, std::string* result)
{
    const size_t type = old.find("type");
    const size_t end_type = type == std::string::npos ? type : old.find("end type", type);
    const size_t line_end = end_type == std::string::npos ? end_type : old.find('\n', end_type);
    const size_t global = line_end == std::string::npos ? line_end : old.find("global", line_end + 1);
    const size_t paren = global == std::string::npos ? global : old.find(')', global);
    if (paren == std::string::npos)
        return false;
    *result = old.substr(0, line_end + 1) + kPrototypesBegin + old.substr(global, paren + 1 - global) + "\r\n" +
              kPrototypesEnd + old.substr(line_end + 1);
    return true;
}

bool write_source(obthis* s, const char* library, const char* source, const std::string& text)
{
    if (ob_open_lib_for_write(s, library) != OB_IO_OK)
        return false;
    long r = ob_open_entry_for_write(s, source, nullptr);
    if (r != OB_IO_OK) {
        build_trace(s, 0, "Error %d opening source entry %s\n", static_cast<int>(r), source);
        ob_close_lib(s);
        return false;
    }
    r = ob_write(s, text.data(), static_cast<long>(text.size()));
    ob_close_entry(s);
    ob_close_lib(s);
    return r == OB_IO_OK;
}

long convert_entry(obthis* s, const char* library, const char* entry)
{
    unsigned long version = 0;
    if (!stored_version(s, library, entry, &version))
        return 0;
    const char* dot = strrchr(entry, '.');
    if (!dot || (dot[1] | 0x20) != 'f' || version > kLastOldFunctionSource)
        return 1;
    char* name = ob_get_source_entry_name(s, entry);
    if (!name)
        return 0;
    const std::string source = name;
    ob_free_memory(s, name);
    std::string old, converted;
    if (!read_source(s, library, source.c_str(), &old))
        return 0;
    if (!convert(old.c_str(), &converted)) {
        build_trace(s, 0, "Error converting function source\n");
        return 0;
    }
    return write_source(s, library, source.c_str(), converted) ? 1 : 0;
}

} // namespace

} // namespace qw::diagnostics

using namespace qw::diagnostics;

extern "C" {

long QWAPI ob_convert_to_ver2_source(obthis* s, const char* library, const char* entry)
{
    if (!s || !library || !entry)
        return 0;
    try {
        return convert_entry(s, library, entry);
    } catch (...) {
        return 0;
    }
}

long QWAPI ob_is_vers2_obj(obthis* s, const char* library, const char* entry, long* found)
{
    long local = 0;
    long& was_found = found ? *found : local;
    was_found = 0;
    if (!s)
        return 0;
    s->status = OB_IO_OK;
    if (!library || !entry)
        return 0;
    try {
        long error = 0;
        OB_GROUP_HEADER_INFO* header = ob_read_group_header(s, library, entry, &error);
        if (!header) {
            // Present but in a format too old to read: the same answer as an old format.
            if (error == OB_IO_TOO_OLD) {
                was_found = 1;
                s->status = OB_IO_TOO_OLD;
            }
            return 0;
        }
        const unsigned long version = header->version;
        const bool partial = (header->flags & kPartiallyBuiltMask) == kPartiallyBuilt;
        ob_free_memory(s, header);
        was_found = 1;
        if (version < kCurrentFormat) {
            s->status = OB_IO_TOO_OLD;
            return 0;
        }
        if (partial) {
            s->status = OB_IO_WRONG_KIND;
            return 0;
        }
        if (version > kCurrentFormat) {
            s->status = OB_IO_TOO_OLD;
            was_found = 0;
        }
        return 1;
    } catch (...) {
        return 0;
    }
}

} // extern "C"
