/* The row of the foundation's pictures up to the class-library files, which lie above the
 * foundation (filled by the DLL's wiring file):
 * - read_library_entry: the whole content of the library's entry of that name into bytes (at most
 *   256 MB): true when it was read. Optional: without it a picture that is no file is not found.
 * With the row, osLoadPicture and osImageCreate read a name that is found as no file, neither as
 * given nor beside a file of the library list, as an entry of each library of the list in turn;
 * an entry's bytes are read as a file's are. */
#ifndef QW_FOUNDATION_PICTURE_HOOKS_H
#define QW_FOUNDATION_PICTURE_HOOKS_H

#include <vector>

#include "foundation/hook_table.h"

#define OS_PICTURE_HOOKS_TABLE(X) \
    X(optional, bool, read_library_entry, (const char* library, const char* entry, std::vector<unsigned char>* bytes))
QW_HOOK_ROWS(OS_PICTURE_HOOKS, OS_PICTURE_HOOKS_TABLE)

void osPictureInstallHooks(const OS_PICTURE_HOOKS& rows);
/* The rows now in force (tests stand in for an owner with exchange). */
qw::foundation::HookTable<OS_PICTURE_HOOKS>& osPictureHooks();

#endif
