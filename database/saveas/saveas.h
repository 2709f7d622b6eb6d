/* Save-as writers: a table of typed values (named columns, rows of values) written to a file or
 * the clipboard in one of the save-as formats. CreateFileType makes a writer object for a
 * file-type code; the object's first word points to its four operations, called in this order:
 * begin once, header once per column, cell once per value (row by row, column by column), end
 * once (also after a failed header or cell); then the caller frees the object with QwHeap_free.
 * When begin answers null the caller calls nothing else and frees the object.
 * osSaveBegin and osSaveEnd open and free the writer record every writer keeps while it works;
 * the grid engine's own renderers open records with them too, so the record's layout is fixed.
 * Relies on: the buffered files and path helpers of the foundation, the display formats of values. */
#ifndef QW_DATABASE_SAVEAS_SAVEAS_H
#define QW_DATABASE_SAVEAS_SAVEAS_H

#include <stddef.h>
#include <windows.h>
#include "foundation/foundation.h"
#include "foundation/services.h"
#ifdef __cplusplus
#include "database/saveas/hooks.h"
#endif

QW_EXTERN_C_BEGIN

/* File-type codes of CreateFileType; every code not listed writes tab-separated text. */
#define QW_SAVE_EXCEL_BIFF2 1
#define QW_SAVE_TEXT 2
#define QW_SAVE_CSV 3
#define QW_SAVE_SYLK 4
#define QW_SAVE_LOTUS 5
#define QW_SAVE_LOTUS_ALT 6
#define QW_SAVE_DIF 7
#define QW_SAVE_DBASE2 8
#define QW_SAVE_DBASE3 9
#define QW_SAVE_SQL 10
#define QW_SAVE_EXCEL_BIFF5 11
#define QW_SAVE_XML 12
#define QW_SAVE_EXCEL_BIFF8 13
#define QW_SAVE_CLIPBOARD 15

/* Column types given to header; cell receives a pointer (null for a null value) to: */
#define QW_SAVE_CHAR 1     /* zero-terminated 8-bit text */
#define QW_SAVE_NUMBER 2   /* 8-byte double */
#define QW_SAVE_DATETIME 3 /* PSH_TIME */
#define QW_SAVE_DATE 4     /* PSH_TIME, time part ignored */
#define QW_SAVE_TIME 5     /* PSH_TIME, date part ignored */
#define QW_SAVE_DECIMAL 6  /* PSH_DEC; the header's width is the number of decimal places */

/* Flags of osSaveBegin and begin. */
#define QW_SAVE_FLAG_HEADER_ROW 0x1 /* write a row of column names where the format has one */
#define QW_SAVE_FLAG_NO_FILE 0x4    /* open no output file */

#define QW_SAVE_BASE_NAME_SIZE 260
#define QW_SAVE_MASK_SIZE 20
#define QW_SAVE_MASK_COMPILED 19 /* the size each default mask is compiled with */

/* The default masks, in the record's order. */
#define QW_SAVE_MASK_NUMBER 0   /* "[GENERAL]" */
#define QW_SAVE_MASK_DATE 1     /* "[SHORTDATE]" */
#define QW_SAVE_MASK_TIME 2     /* "[TIME]" */
#define QW_SAVE_MASK_DATETIME 3 /* "[SHORTDATE] [TIME]" */

typedef struct osSaveSlot {
    char* name; /* copy of the column name in the record's context and pool */
    long width;
    long decimals;      /* set by the dBASE III writer only */
    unsigned char type; /* QW_SAVE_CHAR ... QW_SAVE_DECIMAL */
} osSaveSlot;

/* The clipboard writer opens no file and keeps its text at the start of the file field. */
typedef struct osSaveMemory {
    char* text; /* always zero-terminated once allocated */
    unsigned long capacity;
    unsigned long used;
} osSaveMemory;

struct IStorage;
struct IStream;

typedef struct osSaveContext {
    qwstg_context* context;
    qwstg_subpool* pool;
    struct IStorage* storage; /* compound-file writers only */
    struct IStream* stream;
    long row_count; /* data rows announced to begin */
    long current_row;
    long width_total;
    long column_count;
    long current_column; /* 0-based */
    unsigned long kind;  /* 1 for the workbook writers, 2 for the grid engine's renderers */
    unsigned long flags;
    char base_name[QW_SAVE_BASE_NAME_SIZE];
    unsigned char masks[4][QW_SAVE_MASK_SIZE];
    union {
        OS_FILE file;
        osSaveMemory memory;
    };
    osSaveSlot slots[1]; /* column_count slots */
} osSaveContext;

typedef struct FileType FileType;

typedef struct FileTypeOps {
    osSaveContext*(QWAPI* begin)(FileType* writer, qwstg_context* context, qwstg_subpool* pool,
                                 const char* file_name, long rows, long columns, unsigned long flags);
    int(QWAPI* header)(FileType* writer, osSaveContext* record, const char* name, long width, int type);
    int(QWAPI* cell)(FileType* writer, osSaveContext* record, const void* value);
    int(QWAPI* end)(FileType* writer, osSaveContext* record);
} FileTypeOps;

/* Writer objects of most formats are only the table pointer; some carry state behind it. */
struct FileType {
    const FileTypeOps* ops;
};

/* The writer object for the code, allocated with QwHeap_malloc; null when memory runs out. */
FileType* QWAPI CreateFileType(unsigned int type);
/* A cleared record with one slot per column; creates the file unless file_name is null or flags
 * hold QW_SAVE_FLAG_NO_FILE; compiles the default masks; derives the base name (the last path
 * element up to its first point). Null when memory runs out or the file cannot be created. */
osSaveContext* QWAPI osSaveBegin(qwstg_context* context, qwstg_subpool* pool, const char* file_name, long rows,
                                 long columns, unsigned long flags);
/* Frees the slots' names and the record; does not close the output file. */
void QWAPI osSaveEnd(osSaveContext* record);

QW_EXTERN_C_END

#ifdef __cplusplus
static_assert(offsetof(osSaveContext, row_count) == 16, "writer record layout");
static_assert(offsetof(osSaveContext, flags) == 40, "writer record layout");
static_assert(offsetof(osSaveContext, base_name) == 44, "writer record layout");
static_assert(offsetof(osSaveContext, masks) == 304, "writer record layout");
static_assert(offsetof(osSaveContext, file) == 384, "writer record layout");
static_assert(offsetof(osSaveContext, slots) == 684, "writer record layout");
static_assert(sizeof(osSaveSlot) == 16, "writer slot layout");
#endif

#endif
