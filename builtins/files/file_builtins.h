/* The file, directory, dialog and library built-ins: a session's numbered open files (the open-file
 * table of its window-layer record), reading and writing them in line and stream mode, file and
 * directory housekeeping, and the open, save and folder dialogs. Front door of builtins/files;
 * every script built-in is an undecorated __stdcall export of qwcore named as the global-function
 * rows of the system type group name it, on the frame of builtins/values.
 *
 * In a secured runtime session every built-in here raises 20569 with its script name and answers
 * 0 without a result. */
#ifndef QW_BUILTINS_FILES_FILE_BUILTINS_H
#define QW_BUILTINS_FILES_FILE_BUILTINS_H

#include <windows.h>

#include <stddef.h>

#include "foundation/qwapi.h"
#include "objects/objects.h"

/* One open file of a script: five 32-bit words, in this order. */
struct FN_FILE_ENTRY {
    long number;   /* the script's file number, 1 or more */
    long mode;     /* FN_FILE_LINE_MODE or FN_FILE_STREAM_MODE */
    long access;   /* FN_FILE_READ or FN_FILE_WRITE */
    long handle;   /* the system's file handle, -1 when none */
    long reserved; /* always 0 */
};
static_assert(sizeof(FN_FILE_ENTRY) == 20 && offsetof(FN_FILE_ENTRY, handle) == 12, "FN_FILE_ENTRY: five words");

enum { FN_FILE_LINE_MODE = 0, FN_FILE_STREAM_MODE = 1 };
enum { FN_FILE_READ = 0, FN_FILE_WRITE = 1 };
/* The number-use array grows by this many bytes at a time and never shrinks. */
enum { FN_FILE_NUMBER_STEP = 32 };
/* The most bytes one read or write moves. */
enum { FN_FILE_CHUNK = 32765 };

QW_EXTERN_C_BEGIN

/* ---- the open-file table of the session's window-layer record */
/* The lowest free number, marked in use (the array grown by 32 zeroed bytes when full); 0 without
 * a window-layer record or memory. */
long QWAPI FN_FileNumberAlloc(obthis* s);
void QWAPI FN_FileNumberFree(obthis* s, long number);
/* A new zeroed entry with its number taken, in the list (made on first use); null on failure. */
FN_FILE_ENTRY* QWAPI FN_FileAddEntry(obthis* s);
/* The entry of the number, or null. */
FN_FILE_ENTRY* QWAPI FN_FileFind(obthis* s, long number);
/* Takes the entry out, frees it and its number; the list goes with its last entry. */
void QWAPI FN_FileRemoveEntry(obthis* s, long number);
/* Closes every file and frees every entry and number; the list goes (the run-end clean-up). */
void QWAPI FN_FileCloseAll(obthis* s);
/* The system's handle of an open number, -1 when the number is not open (exported). */
long QWAPI FN_FileGetHandle(obthis* s, long number);

/* ---- dialogs */
/* GetFileOpenName (open 1) and GetFileSaveName (open 0): 1 OK, 0 cancelled. */
long QWAPI FN_FileNameDialog(obthis* s, unsigned long argc, long open);
/* The hook procedure of the open and save dialogs: centres the dialog on WM_INITDIALOG under
 * Windows before version 4; always 0 (exported). */
UINT_PTR CALLBACK FN_FileDlgHook(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
/* The folder browser's callback: on BFFM_INITIALIZED selects the folder text given as data. */
int CALLBACK FN_BrowseFolderCallback(HWND dialog, UINT message, LPARAM lparam, LPARAM data);

/* ---- script built-ins */
long QWAPI fnGetCurrentDirectory(obthis* s, unsigned long argc);
long QWAPI fnDirectoryExists(obthis* s, unsigned long argc);
long QWAPI fnChangeDirectory(obthis* s, unsigned long argc);
long QWAPI fnCreateDirectory(obthis* s, unsigned long argc);
long QWAPI fnRemoveDirectory(obthis* s, unsigned long argc);
long QWAPI fnFileCopy(obthis* s, unsigned long argc);
long QWAPI fnFileMove(obthis* s, unsigned long argc);
long QWAPI fnGetFolder(obthis* s, unsigned long argc);
long QWAPI fnGetFileOpenName(obthis* s, unsigned long argc);
long QWAPI fnGetFileSaveName(obthis* s, unsigned long argc);
long QWAPI fnFileOpen(obthis* s, unsigned long argc);
long QWAPI fnFileRead(obthis* s, unsigned long argc);
long QWAPI fnFileWrite(obthis* s, unsigned long argc);
long QWAPI fnFileSeek(obthis* s, unsigned long argc);
long QWAPI fnFileClose(obthis* s, unsigned long argc);
long QWAPI fnFileDelete(obthis* s, unsigned long argc);
long QWAPI fnFileExists(obthis* s, unsigned long argc);
long QWAPI fnFileLength(obthis* s, unsigned long argc);

/* ---- libraries */
struct LMI_ENTRY_INFO;
/* The listing callback of LibraryDirectory: appends the entry's line to the listing state (the
 * name without extension, a tab, the modification date and time, a tab, the comment with tabs
 * and line ends made blanks, a tab, the type name for LibraryDirectoryEx, a line feed); 1
 * (exported). */
int QWAPI FN_LibraryEntryList(LMI_ENTRY_INFO* info, void* listing);
/* The listing of the entries of a kind (1 to 10, any other code: all) as a session string, null
 * when the library does not open. */
char* QWAPI FN_LibraryListDirectory(obthis* s, const char* library, long kind, long with_type);
long QWAPI fnLibraryCreate(obthis* s, unsigned long argc);
long QWAPI fnLibraryDelete(obthis* s, unsigned long argc);
long QWAPI fnLibraryDirectory(obthis* s, unsigned long argc);
long QWAPI fnLibraryDirectoryEx(obthis* s, unsigned long argc);
long QWAPI fnLibraryExport(obthis* s, unsigned long argc);
long QWAPI fnLibraryImport(obthis* s, unsigned long argc);
/* The library list, in the runtime mode only: SetLibraryList and AddToLibraryList 1, -1 outside
 * the mode, -2 refused (a library in use left out, no names, more than 500). GetLibraryList joins
 * the names with commas. */
long QWAPI fnSetLibraryList(obthis* s, unsigned long argc);
long QWAPI fnGetLibraryList(obthis* s, unsigned long argc);
long QWAPI fnAddToLibraryList(obthis* s, unsigned long argc);

QW_EXTERN_C_END

#endif
