/* Files: the open-file call with its 268-byte record, buffered files in a caller's 300-byte
 * record, text files in any of the usual encodings, and the existence tests. */
#ifndef QW_FOUNDATION_FILES_FILES_H
#define QW_FOUNDATION_FILES_FILES_H

#include <stddef.h>
#include <windows.h>
#include "foundation/qwapi.h"
#include "foundation/storage.h"

QW_EXTERN_C_BEGIN

/* ---- osOpenFile: the file test and open call in the manner of the old OpenFile. */
#define OS_OPENFILE_RECORD_SIZE 268
#define OS_OPENFILE_PATH_SIZE 260
#define OS_OPENFILE_PATH_TOO_LONG 111   /* error stored for a name that resolves to 260 or more */

typedef struct OS_OPENFILE_RECORD {
    unsigned short size;     /* 268, written by osOpenFile */
    unsigned short error;    /* 0, or the system error of the failure */
    unsigned char reserved[4];
    char path[OS_OPENFILE_PATH_SIZE];  /* the full path (ANSI) */
} OS_OPENFILE_RECORD;

/* Styles: access in bits 0 to 3, sharing in bits 4 to 7, then the actions. */
#define OS_OF_READ 0x0000
#define OS_OF_WRITE 0x0001
#define OS_OF_READWRITE 0x0002
#define OS_OF_SHARE_EXCLUSIVE 0x0010   /* shares nothing */
#define OS_OF_SHARE_DENY_WRITE 0x0020  /* shares reading */
#define OS_OF_SHARE_DENY_READ 0x0030   /* shares writing */
#define OS_OF_SHARE_DENY_NONE 0x0040   /* shares both, as 0 does; values above share nothing */
#define OS_OF_PARSE 0x0100
#define OS_OF_DELETE 0x0200
#define OS_OF_CREATE 0x1000
#define OS_OF_EXIST 0x4000

/* Parse, delete and create resolve the name against the current folder (GetFullPathNameA), the
 * other styles through the system's file search (SearchPathA without a path). Parse and exist
 * answer 1, delete deletes and answers 1; otherwise the file is opened (create: always created,
 * with write access added) and its handle answered, closed with CloseHandle. Every failure stores
 * the system error (111 for a path of 260 or more; callers read 32 and 80 as "exists") and answers
 * -1. A null name or record answers -1. */
long QWAPI osOpenFile(const char* name, OS_OPENFILE_RECORD* record, unsigned int style);

/* ---- Buffered files in a caller-owned 300-byte record. */
#define OS_FILE_RECORD_SIZE 300
#define OS_FILE_DEFAULT_BUFFER 16284

typedef struct OS_FILE {
    unsigned long state;         /* open for reading, for writing, or closed */
    HANDLE handle;
    qwstg_context* context;
    qwstg_subpool* pool;
    unsigned char* buffer;
    unsigned long buffer_size;
    unsigned long filled;        /* bytes in the buffer */
    unsigned long next;          /* reading: the next byte of the buffer to hand out */
    unsigned long size;          /* reading: the file's size when opened */
    unsigned long error;         /* the last system error */
    unsigned char reserved[OS_FILE_RECORD_SIZE - 10 * 4];
} OS_FILE;

/* Creates (or truncates) the file for buffered writing with a buffer of buffer_size bytes from
 * the context (16284 when 0): 1, or 0 when it cannot be created. */
int QWAPI osFileOpenNew(qwstg_context* context, qwstg_subpool* pool, OS_FILE* file, const char* path,
                        unsigned long buffer_size);
/* Opens an existing file for buffered reading (buffer as above): 1, or 0. */
int QWAPI osFileOpenRead(qwstg_context* context, qwstg_subpool* pool, OS_FILE* file, const char* path,
                         unsigned long buffer_size);
/* The bytes read into buffer: count, fewer at the end or on a read error (the bytes read before
 * it), 0 at the end; -1 for a record not open for reading. */
long QWAPI osFileRead(OS_FILE* file, void* buffer, unsigned long count);
/* Buffers count bytes, writing full buffers out: answers count, or 0 on a write failure (-1 for a
 * record not open for writing). Null data writes out what is buffered: 1, or 0 on a failure. */
long QWAPI osFileWrite(OS_FILE* file, const void* data, unsigned long count);
/* The state word of a record open for writing. */
#define OS_FILE_STATE_WRITE 0x57464F53UL /* "SOFW" */
/* Writing straight into the buffer, for a writer that renders its bytes in place instead of
 * rendering them elsewhere and handing them to osFileWrite: where up to count bytes may go, the
 * buffer's free end when more than count bytes are free there; else null, and osFileWrite takes
 * the bytes. The caller writes at most count bytes there and gives the number it keeps to
 * osFileKeep. The buffer never fills up this way, so the next osFileWrite goes on as after any
 * other. */
static inline unsigned char* osFileRoom(OS_FILE* file, unsigned long count)
{
    return file->state == OS_FILE_STATE_WRITE && file->buffer_size - file->filled > count ? file->buffer + file->filled
                                                                                          : NULL;
}
static inline void osFileKeep(OS_FILE* file, unsigned long count) { file->filled += count; }
/* The size of a file open for reading; 0 for writing (or closed). */
unsigned long QWAPI osFileSize(OS_FILE* file);
/* flush != 0 writes out what is buffered first, and a failed write makes the answer 0; otherwise
 * the answer is flush. The file is closed and the buffer freed in every case; 0 discards what is
 * buffered and never deletes the file. A record that is not open answers 0. */
int QWAPI osFileClose(OS_FILE* file, int flush);

/* ---- Text files. */
#define OS_TEXT_ANSI 0
#define OS_TEXT_UTF8 1
#define OS_TEXT_UTF16LE 2

/* Reads the file from its current position to its end and puts its text, in the ANSI code page,
 * into buffer (at most size - 1 bytes and a NUL): a UTF-16LE or UTF-8 byte-order mark makes it
 * convert, any other file is copied raw. Temporary blocks come from the context. Answers the
 * length put into buffer, or -1 when reading fails or an argument is missing; *encoding (may be
 * null) receives OS_TEXT_ANSI, OS_TEXT_UTF8 or OS_TEXT_UTF16LE. */
long QWAPI osTextFileRead(qwstg_context* context, qwstg_subpool* pool, HANDLE file, char* buffer,
                          unsigned long size, int* encoding);

/* ---- Existence. */
/* Non-zero when path names an existing file (not a folder). */
int QWAPI osFileExists(const char* path);
/* Non-zero when the library file is found on the library search path (SearchPathA; ".dll" is
 * assumed when the name has no extension). */
int QWAPI osLibraryExists(const char* name);

/* Opens the URL in the default browser: 0 when the browser was started with it, else non-zero. */
long QWAPI shRunDefltBrowser(const char* url);

QW_EXTERN_C_END

#ifdef __cplusplus
static_assert(sizeof(OS_OPENFILE_RECORD) == OS_OPENFILE_RECORD_SIZE, "open-file record is 268 bytes");
static_assert(offsetof(OS_OPENFILE_RECORD, error) == 2 && offsetof(OS_OPENFILE_RECORD, path) == 8,
              "error at 2, full path at 8");
static_assert(sizeof(OS_FILE) == OS_FILE_RECORD_SIZE, "buffered file record is 300 bytes");
#endif

#endif
