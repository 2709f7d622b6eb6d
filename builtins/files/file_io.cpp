// FileOpen, FileRead, FileWrite, FileSeek and FileClose on the session's numbered files, and the
// tests FileExists, FileLength and FileDelete. Line mode reads up to a CR LF, a lone LF or a lone
// CR and writes CR LF after every value; stream mode moves bytes. A file is opened either for
// reading or for writing; append seeks to the end once, at open.
// Relies on the built-in frame, the open-file table and the foundation's open call.
#include "builtins/files/file_builtins.h"

#include <cstring>
#include <vector>

#include "builtins/files/file_support.h"
#include "builtins/values/builtins.h"
#include "foundation/services.h"
#include "interpreter/interpreter.h"

namespace qw::builtins {

namespace {

constexpr long kEndOfFile = -100;

HANDLE handle_of(const FN_FILE_ENTRY* e) { return reinterpret_cast<HANDLE>(static_cast<INT_PTR>(e->handle)); }

const unsigned int kLockStyles[] = {OS_OF_SHARE_EXCLUSIVE, OS_OF_SHARE_DENY_READ, OS_OF_SHARE_DENY_WRITE,
                                    OS_OF_SHARE_DENY_NONE};

// The file opened for the arguments, or -1 (the entry then gone with its number).
long open_entry(obthis* s, const char* name, long mode, long access, long lock, long writemode)
{
    FN_FILE_ENTRY* entry = FN_FileAddEntry(s);
    if (!entry)
        return -1;
    entry->mode = mode;
    entry->access = access;
    unsigned int style = access == FN_FILE_WRITE ? OS_OF_WRITE : OS_OF_READ;
    if (access == FN_FILE_WRITE && writemode == 1)
        style |= OS_OF_CREATE;
    style |= kLockStyles[lock];

    OS_OPENFILE_RECORD parsed;
    long handle = -1;
    if (osOpenFile(name, &parsed, OS_OF_PARSE) == 1) {
        OS_OPENFILE_RECORD record;
        if (osOpenFile(parsed.path, &record, OS_OF_EXIST) == 1)
            handle = osOpenFile(parsed.path, &record, style);
        else if (access == FN_FILE_WRITE)
            handle = osOpenFile(parsed.path, &record, style | OS_OF_CREATE);
    }
    if (handle == -1) {
        FN_FileRemoveEntry(s, entry->number);
        return -1;
    }
    entry->handle = handle;
    if (access == FN_FILE_WRITE && writemode == 0)
        SetFilePointer(handle_of(entry), 0, nullptr, FILE_END);
    return entry->number;
}

// One line from the file's position: its characters into line, the position left behind the line
// end. The characters stored, kEndOfFile, or -1.
long read_line(HANDLE file, std::vector<char>& line)
{
    const DWORD start = SetFilePointer(file, 0, nullptr, FILE_CURRENT);
    if (start == INVALID_SET_FILE_POINTER)
        return -1;
    line.assign(FN_FILE_CHUNK, 0);
    DWORD got = 0;
    if (!ReadFile(file, line.data(), FN_FILE_CHUNK, &got, nullptr))
        return -1;
    if (got == 0) {
        line.clear();
        return kEndOfFile;
    }
    DWORD length = 0;
    while (length < got && line[length] != '\r' && line[length] != '\n')
        ++length;
    DWORD consumed = length;
    if (length < got) {
        consumed = length + 1;
        if (line[length] == '\r') {
            if (length + 1 < got) {
                if (line[length + 1] == '\n')
                    ++consumed;
            } else {
                // The chunk ends in CR: a following LF belongs to the same line end.
                char next = 0;
                DWORD one = 0;
                if (ReadFile(file, &next, 1, &one, nullptr) && one == 1 && next == '\n')
                    ++consumed;
            }
        }
    }
    line.resize(length);
    SetFilePointer(file, static_cast<LONG>(start + consumed), nullptr, FILE_BEGIN);
    return static_cast<long>(length);
}

}  // namespace

}  // namespace qw::builtins

using namespace qw::builtins;

extern "C" {

long QWAPI fnFileOpen(obthis* s, unsigned long argc)
{
    if (!s || refused_in_secured_session(s, "FileOpen"))
        return 0;
    NodeArg name(s);
    bool null = name.null();
    long values[4] = {0, 0, 0, 0};  // mode, access, lock, writemode
    unsigned long read = 1;
    for (long& v : values) {
        if (read >= argc || null)
            break;
        int is_null = 0;
        v = ot_get_intarg(s, &is_null);
        ++read;
        null = is_null != 0;
    }
    // Two further texts are read for their null flags only.
    for (int i = 0; i < 2 && !null && read < argc; ++i, ++read) {
        NodeArg ignored(s);
        null = ignored.null();
    }
    const long mode = values[0], access = values[1], lock = values[2], writemode = values[3];
    if (null)
        return return_null_with(s, OT_TYPE_INT, static_cast<unsigned short>(-1));
    if ((mode != 0 && mode != 1) || (access != 0 && access != 1) || lock < 0 || lock > 3 ||
        (writemode != 0 && writemode != 1))
        return return_int(s, -1, false);
    return return_int(s, open_entry(s, name.text(), mode, access, lock, writemode), false);
}

long QWAPI fnFileRead(obthis* s, unsigned long)
{
    if (!s || refused_in_secured_session(s, "FileRead"))
        return 0;
    int number_null = 0;
    const long number = ot_get_intarg(s, &number_null);
    RefArg variable(s);
    if (number_null || !variable.pack)
        return return_null_with(s, OT_TYPE_INT, static_cast<unsigned short>(-1));
    FN_FILE_ENTRY* entry = FN_FileFind(s, number);
    if (!entry || entry->access != FN_FILE_READ)
        return return_int(s, -1, false);
    const bool into_string = variable.type() == OT_TYPE_STRING;
    if (entry->mode == FN_FILE_LINE_MODE) {
        if (!into_string)
            return return_int(s, -1, false);
        std::vector<char> line;
        const long answer = read_line(handle_of(entry), line);
        if (answer >= 0) {
            line.push_back(0);
            variable.assign_string(line.data());
        }
        return return_int(s, answer, false);
    }
    std::vector<char> bytes(FN_FILE_CHUNK + 1, 0);
    DWORD got = 0;
    if (!ReadFile(handle_of(entry), bytes.data(), FN_FILE_CHUNK, &got, nullptr))
        return return_int(s, -1, false);
    if (got == 0)
        return return_int(s, kEndOfFile, false);
    if (into_string)
        variable.assign_string(bytes.data());
    else
        variable.assign_blob(bytes.data(), got);
    return return_int(s, static_cast<long>(got), false);
}

long QWAPI fnFileWrite(obthis* s, unsigned long)
{
    if (!s || refused_in_secured_session(s, "FileWrite"))
        return 0;
    int number_null = 0;
    const long number = ot_get_intarg(s, &number_null);
    NodeArg value(s);
    if (number_null || value.null())
        return return_null_with(s, OT_TYPE_INT, static_cast<unsigned short>(-1));
    FN_FILE_ENTRY* entry = FN_FileFind(s, number);
    if (!entry || entry->access != FN_FILE_WRITE)
        return return_int(s, -1, false);
    const void* bytes = nullptr;
    unsigned long size = 0;
    if (value.type() == OT_TYPE_STRING) {
        bytes = value.text();
        size = static_cast<unsigned long>(std::strlen(value.text()));
    } else if (value.type() == OT_TYPE_BLOB && value.data()) {
        const BlobView view = blob_view(value.data());
        bytes = view.bytes;
        size = view.size;
    } else {
        return return_int(s, -1, false);
    }
    if (size > FN_FILE_CHUNK)
        size = FN_FILE_CHUNK;
    DWORD written = 0;
    if (!WriteFile(handle_of(entry), bytes, size, &written, nullptr))
        return return_int(s, -1, false);
    if (entry->mode == FN_FILE_LINE_MODE) {
        DWORD line_end = 0;
        if (!WriteFile(handle_of(entry), "\r\n", 2, &line_end, nullptr))
            return return_int(s, -1, false);
    }
    return return_int(s, static_cast<long>(written), false);
}

long QWAPI fnFileSeek(obthis* s, unsigned long argc)
{
    if (!s || refused_in_secured_session(s, "FileSeek"))
        return 0;
    int number_null = 0, position_null = 0, origin_null = 0;
    const long number = ot_get_intarg(s, &number_null);
    const long position = ot_get_longarg(s, &position_null);
    const long origin = argc > 2 ? ot_get_intarg(s, &origin_null) : 0;
    if (number_null || position_null || origin_null)
        return return_null_with(s, OT_TYPE_LONG, static_cast<unsigned long>(position));
    FN_FILE_ENTRY* entry = FN_FileFind(s, number);
    if (!entry)
        return return_long(s, -1, false);
    const DWORD moved = SetFilePointer(handle_of(entry), position, nullptr, static_cast<DWORD>(origin));
    return return_long(s, moved == INVALID_SET_FILE_POINTER ? -1 : static_cast<long>(moved), false);
}

long QWAPI fnFileClose(obthis* s, unsigned long)
{
    if (!s || refused_in_secured_session(s, "FileClose"))
        return 0;
    int number_null = 0;
    const long number = ot_get_intarg(s, &number_null);
    if (number_null)
        return return_null_with(s, OT_TYPE_INT, static_cast<unsigned short>(-1));
    FN_FILE_ENTRY* entry = FN_FileFind(s, number);
    if (!entry)
        return return_int(s, -1, false);
    const bool closed = entry->handle != -1 && CloseHandle(handle_of(entry));
    FN_FileRemoveEntry(s, number);
    return return_int(s, closed ? 1 : -1, false);
}

long QWAPI fnFileDelete(obthis* s, unsigned long)
{
    if (!s || refused_in_secured_session(s, "FileDelete"))
        return 0;
    NodeArg name(s);
    if (name.null())
        return return_bool(s, false, true);
    OS_OPENFILE_RECORD record;
    return return_bool(s, osOpenFile(name.text(), &record, OS_OF_DELETE) == 1, false);
}

long QWAPI fnFileExists(obthis* s, unsigned long)
{
    if (!s || refused_in_secured_session(s, "FileExists"))
        return 0;
    NodeArg name(s);
    if (name.null())
        return return_bool(s, false, true);
    return return_bool(s, file_exists(name.text()), false);
}

long QWAPI fnFileLength(obthis* s, unsigned long)
{
    if (!s || refused_in_secured_session(s, "FileLength"))
        return 0;
    NodeArg name(s);
    if (name.null())
        return return_null_with(s, OT_TYPE_LONG, static_cast<unsigned long>(-1));
    OS_OPENFILE_RECORD record;
    if (osOpenFile(name.text(), &record, OS_OF_EXIST) != 1)
        return return_long(s, -1, false);
    OS_OPENFILE_RECORD opened;
    const long handle = osOpenFile(record.path, &opened, OS_OF_READ | OS_OF_SHARE_DENY_NONE);
    if (handle == -1)
        return return_long(s, -1, false);
    HANDLE file = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(handle));
    const DWORD size = SetFilePointer(file, 0, nullptr, FILE_END);
    CloseHandle(file);
    return return_long(s, size == INVALID_SET_FILE_POINTER ? -1 : static_cast<long>(size), false);
}

}  // extern "C"
