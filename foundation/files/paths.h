/* Path texts: the folder and file-name parts of a path, path records, and relative and absolute
 * forms of ";"-separated path lists. Paths use the backslash; a "/" is read as one too where
 * lists are made relative or absolute. */
#ifndef QW_FOUNDATION_FILES_PATHS_H
#define QW_FOUNDATION_FILES_PATHS_H

#include <windows.h>
#include "foundation/qwapi.h"
#include "foundation/storage.h"

QW_EXTERN_C_BEGIN

/* A path record; text is its full path, in the record's context. */
typedef struct OS_PATH {
    char* text;
    qwstg_context* context;
    qwstg_subpool* pool;
} OS_PATH;

/* A record of text made full (GetFullPathNameA); null for a null context or text, or on failure. */
OS_PATH* QWAPI osPathCreate(qwstg_context* context, qwstg_subpool* pool, const char* text);
/* Replaces the extension of the file part (after its last ".") with extension (a leading "." of
 * extension is not doubled), or appends one. 1 done, 0 out of memory or null arguments. */
int QWAPI osPathAddExtension(OS_PATH* path, const char* extension);
void QWAPI osPathDestroy(OS_PATH* path);

/* The part after the last backslash (or after a leading "X:"). Answers its length, or -1 with
 * nothing copied when it needs length or more bytes. */
int QWAPI osFileGetFileName(const char* path, char* destination, int length);
/* The folder part: up to the last backslash, which is dropped except for a root ("C:\", "\").
 * A path without backslash gives its "X:" or "". Answers the length, or -1 (destination "") when it
 * does not fit in size bytes. */
int QWAPI osFileGetDirectory(const char* path, char* destination, int size);

/* Texts on the process heap (freed with QwHeap_free), null for null arguments or no memory. */
/* The folder part of path, as osFileGetDirectory. */
char* QWAPI QW_GetPath(const char* path);
/* Each item of the ";" list made relative to the base folder ("..\lib\a.qwl"); an item that is
 * already relative, or on another drive or share, stays as it is. */
char* QWAPI QW_GetRelativeName(const char* paths, const char* base);
/* Each relative item of the ";" list made absolute against the base folder, with "." and ".."
 * resolved; a "\x" item takes the base's drive; absolute items stay as they are. */
char* QWAPI QW_GetAbsoluteName(const char* paths, const char* base);

/* The module instance of qwcore, which owns the runtime's dialog and string resources. */
HINSTANCE QWAPI shGetInstance(void);

QW_EXTERN_C_END

#endif
