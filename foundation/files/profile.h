/* The product INI file: the configuration of the runtime and the tools ("DataStore Behavior",
 * "Graph", the database section, colours ...).
 *
 * Its folder is the value InitPath under the registry key "Software\Corvane\" + tool name + "\9.0"
 * (HKEY_CURRENT_USER first, then HKEY_LOCAL_MACHINE), else the entry InitPath90 or InitPath of the
 * tool's section of WIN.INI, else the folder of the runtime's module. The file is the tool name
 * with ".ini" in that folder. A deployed application uses the tool name "qw". The location is
 * looked up on every read, so a changed setting is seen at once. A missing file, or a location
 * that makes a path of 260 characters or more, reads every key as its default. */
#ifndef QW_FOUNDATION_FILES_PROFILE_H
#define QW_FOUNDATION_FILES_PROFILE_H

#include "foundation/qwapi.h"

QW_EXTERN_C_BEGIN

#define OS_PROFILE_DEFAULT_TOOL "qw"
#define OS_PROFILE_KEY_PREFIX "Software\\Corvane\\"
#define OS_PROFILE_KEY_VERSION "\\9.0"
#define OS_PROFILE_VALUE "InitPath"
#define OS_PROFILE_WININI_KEY90 "InitPath90"
#define OS_PROFILE_EXTENSION ".ini"
#define OS_PROFILE_TOOL_MAX 64

/* A string of the product INI file into buffer (size bytes, always terminated), the default (null:
 * "") when the key is absent. Answers the characters copied, as GetPrivateProfileString does. */
unsigned long QWAPI OS_UtilGetProfStr(const char* section, const char* key, const char* default_text,
                                      char* buffer, unsigned long size);
/* An integer of the product INI file: optional blanks and sign, then decimal digits; the default
 * when the key is absent or holds no number. */
int QWAPI OS_UtilGetProfInt(const char* section, const char* key, int default_value);
/* The full path of the product INI file into buffer; answers its length, or 0 when it does not fit
 * (the buffer then holds ""). */
unsigned long QWAPI OS_UtilGetProfFile(char* buffer, unsigned long size);
/* Sets the tool name (null or "" restores "qw"; cut at OS_PROFILE_TOOL_MAX - 1 characters). */
void QWAPI OS_UtilSetProfTool(const char* tool);

QW_EXTERN_C_END

#endif
