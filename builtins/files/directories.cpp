// The directory built-ins (thin calls on the system's directory functions, on the path as given),
// FileCopy and FileMove, whose source must pass the existence test of the system's file search.
// Relies on the built-in frame and the existence test of file_support.
#include "builtins/files/file_builtins.h"

#include "builtins/files/file_support.h"
#include "builtins/values/builtins.h"

using namespace qw::builtins;

namespace {

// The integer answer of a directory call on one path: 1 done, -1 failed, null for a null path.
template <typename Call>
long path_call(obthis* s, const char* name, Call call)
{
    if (!s || refused_in_secured_session(s, name))
        return 0;
    NodeArg path(s);
    if (path.null())
        return return_null_with(s, OT_TYPE_INT, static_cast<unsigned short>(-1));
    return return_int(s, call(path.text()) ? 1 : -1, false);
}

constexpr long kSourceNotFound = -1, kCopyFailed = -2;

}  // namespace

extern "C" {

long QWAPI fnGetCurrentDirectory(obthis* s, unsigned long)
{
    if (!s || refused_in_secured_session(s, "GetCurrentDirectory"))
        return 0;
    char folder[MAX_PATH] = "";
    if (!GetCurrentDirectoryA(MAX_PATH, folder))
        folder[0] = 0;
    return return_string(s, folder, false);
}

long QWAPI fnDirectoryExists(obthis* s, unsigned long)
{
    if (!s || refused_in_secured_session(s, "DirectoryExists"))
        return 0;
    NodeArg path(s);
    if (path.null())
        return return_bool(s, false, true);
    const DWORD attributes = GetFileAttributesA(path.text());
    return return_bool(s, attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY), false);
}

long QWAPI fnChangeDirectory(obthis* s, unsigned long)
{
    return path_call(s, "ChangeDirectory", [](const char* p) { return SetCurrentDirectoryA(p) != 0; });
}

long QWAPI fnCreateDirectory(obthis* s, unsigned long)
{
    return path_call(s, "CreateDirectory", [](const char* p) { return CreateDirectoryA(p, nullptr) != 0; });
}

long QWAPI fnRemoveDirectory(obthis* s, unsigned long)
{
    return path_call(s, "RemoveDirectory", [](const char* p) { return RemoveDirectoryA(p) != 0; });
}

long QWAPI fnFileCopy(obthis* s, unsigned long argc)
{
    if (!s || refused_in_secured_session(s, "FileCopy"))
        return 0;
    NodeArg source(s);
    NodeArg target(s);
    int replace_null = 0;
    const bool replace = argc > 2 ? ot_get_intarg(s, &replace_null) != 0 : false;
    if (source.null() || target.null() || replace_null)
        return return_null_with(s, OT_TYPE_INT, static_cast<unsigned short>(-1));
    if (!file_exists(source.text()))
        return return_int(s, kSourceNotFound, false);
    return return_int(s, CopyFileA(source.text(), target.text(), replace ? FALSE : TRUE) ? 1 : kCopyFailed, false);
}

long QWAPI fnFileMove(obthis* s, unsigned long)
{
    if (!s || refused_in_secured_session(s, "FileMove"))
        return 0;
    NodeArg source(s);
    NodeArg target(s);
    if (source.null() || target.null())
        return return_null_with(s, OT_TYPE_INT, static_cast<unsigned short>(-1));
    if (!file_exists(source.text()))
        return return_int(s, kSourceNotFound, false);
    return return_int(s, MoveFileA(source.text(), target.text()) ? 1 : kCopyFailed, false);
}

}  // extern "C"
