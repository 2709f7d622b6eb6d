/* The texts of the file and library built-ins, each written once; the string table of files.rc
 * carries them under their fixed ids. */
#ifndef QW_BUILTINS_FILES_MESSAGES_H
#define QW_BUILTINS_FILES_MESSAGES_H

/* LibraryImport of an entry name holding a blank. */
#define FN_STRING_INVALID_ENTRY_NAME 319
#define FN_TEXT_INVALID_ENTRY_NAME "Invalid entry name"

#ifndef RC_INVOKED
namespace qw::builtins {
inline constexpr const char* kInvalidEntryName = FN_TEXT_INVALID_ENTRY_NAME;
}
#endif

#endif
