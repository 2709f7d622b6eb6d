/* The driver request protocol: the 636-byte driver session block, the request codes and the
 * records that travel through the block (column, table, bind, parameter, type-list and procedure
 * records). This is a binary contract shared by qwcore, qwrfeng and every driver library, so
 * every record is byte-packed and every offset that a peer reads is checked below.
 * Plain C layout over the foundation's containers; included through the front door dbi.h. */
#ifndef QW_DATABASE_DBI_DRIVER_PROTOCOL_H
#define QW_DATABASE_DBI_DRIVER_PROTOCOL_H

#include <stddef.h>
#include <stdint.h>
#include "foundation/foundation.h"

QW_EXTERN_C_BEGIN

#pragma pack(push, 1)

#define DBI_MESSAGE_SIZE 255
#define DBI_DBMS_SIZE 128

/* The driver session block. Texts are owned copies in `storage` unless noted. */
typedef struct DBI_SESSION {
    char message[DBI_MESSAGE_SIZE];     /*   0: last error or notice */
    int32_t request;                    /* 255: DBI_REQUEST code of the call in progress */
    int32_t status;                     /* 259: 0 success, else the driver's native code; 999 ours */
    uint32_t native_handle;             /* 263: the driver's native connection */
    uintptr_t answer;                   /* 267: the request's result */
    void* entry;                        /* 271: driver entry point */
    void* module;                       /* 275: driver library handle */
    char dbms[DBI_DBMS_SIZE];           /* 279: database kind as given */
    char* login_b;                      /* 407 */
    char* login_a;                      /* 411 */
    char* login_c;                      /* 415 */
    char* arg_text;                     /* 419 */
    char* connect_a;                    /* 423 */
    char* connect_c;                    /* 427 */
    char* connect_b;                    /* 431: also the default catalog owner */
    char* connect_d;                    /* 435 */
    char* dbparm;                       /* 439 */
    int32_t arg_int;                    /* 443 */
    uintptr_t arg_ptr;                  /* 447 */
    uintptr_t arg_4;                    /* 451 */
    uintptr_t arg_5;                    /* 455 */
    uintptr_t arg_6;                    /* 459 */
    uintptr_t arg_7;                    /* 463 */
    uintptr_t arg_8;                    /* 467 */
    shlist* columns;                    /* 471: column records of the current statement */
    int32_t select_count;               /* 475 */
    void* select_buffer;                /* 479: array of DBI_BIND */
    char* arg_name;                     /* 483 */
    char* arg_owner;                    /* 487 */
    shhash* format_hash;                /* 491 */
    shhash* valid_hash;                 /* 495 */
    shhash* editstyle_hash;             /* 499 */
    int32_t return_code;                /* 503: 0, 100 or -1 */
    qwstg_context* storage;             /* 507 */
    void* work;                         /* 511 */
    shlist* syntax_lines;               /* 515 */
    char* data_source;                  /* 519: the data source the driver connected to, or null */
    uint8_t reserved_523[4];
    int32_t open_cursor;                /* 527 */
    uint8_t reserved_531[7];
    uint8_t no_delimit;                 /* 538 */
    uint8_t reserved_539[2];
    uint8_t blob_io;                    /* 541 */
    char* return_data;                  /* 542 */
    char* extra_text;                   /* 546 */
    uint8_t prompt;                     /* 550 */
    uint8_t no_catalog;                 /* 551 */
    unsigned long flags;                /* 552 */
    qwstg_subpool* subpool;             /* 556 */
    void* sql_cache;                    /* 560: DBI_SQLCACHE */
    struct DBI_SESSION* parent;         /* 564 */
    shlist* type_list;                  /* 568 */
    uint8_t describing_proc;            /* 572 */
    uint8_t reserved_573;
    uint8_t no_log;                     /* 574 */
    uint8_t dblist_cached;              /* 575 */
    uint8_t tablelist_cached;           /* 576 */
    uint8_t commit_on_disconnect;       /* 577 */
    char quote_char;                    /* 578: 0 means '"' */
    uint32_t cache_seconds;             /* 579 */
    uint32_t cache_time;                /* 583 */
    char* cache_file;                   /* 587: 512-byte buffer */
    void* owner_session;                /* 591 */
    struct DBI_SESSION* blob_session;   /* 595 */
    uint8_t reserved_599[11];
    void* work2;                        /* 610 */
    uint8_t reserved_614[2];
    int32_t server_controlled;          /* 616 */
    int32_t use_context_object;         /* 620 */
    int32_t reserved_624;               /* cleared in clones */
    int32_t state;                      /* 628 */
    int32_t dq_literals;                /* 632 */
} DBI_SESSION;

/* Log-in flags. */
#define DBI_FLAG_FORCE_PROMPT 0x4u
#define DBI_FLAG_PRIVATE_LIBRARY 0x1000u

/* The interface's own failures. */
#define DBI_STATUS_INTERFACE 999
#define DBI_STATUS_CONVERSION 140
#define DBI_RC_OK 0
#define DBI_RC_NOT_FOUND 100
#define DBI_RC_ERROR (-1)

/* The entry point of a driver library. */
typedef void(QWAPI* DBI_ENTRY)(DBI_SESSION* session);

/* A font of the catalog, laid out like the platform's LOGFONT: a height of 0 means none given, a
 * negative height is points, a positive one 1/64 of the screen font's height. */
typedef struct DBI_FONT {
    int32_t height;             /*  0 */
    int32_t width;              /*  4 */
    int32_t escapement;         /*  8 */
    int32_t orientation;        /* 12 */
    int32_t weight;             /* 16 */
    uint8_t italic;             /* 20 */
    uint8_t underline;          /* 21 */
    uint8_t strike_out;         /* 22 */
    uint8_t char_set;           /* 23 */
    uint8_t out_precision;      /* 24 */
    uint8_t clip_precision;     /* 25 */
    uint8_t quality;            /* 26 */
    uint8_t pitch_and_family;   /* 27 */
    char face[32];              /* 28 */
} DBI_FONT;

/* Column record: 365 bytes, allocated by the driver in the session's storage. */
typedef struct DBI_COLUMN {
    char* name;                 /*   0 */
    uint32_t reserved_4;
    char* text_8;               /*   8: catalog label text */
    char* text_12;              /*  12: the column's expression or database name */
    int32_t length;             /*  16: value buffer length */
    int32_t native_type;        /*  20 */
    int32_t type;               /*  24: driver type code */
    int32_t bind_type;          /*  28: the type the caller wants the value in */
    int32_t scale;              /*  32 */
    int32_t precision;          /*  36 */
    int32_t nulls;              /*  40: 20 nulls allowed, 21 not null */
    char* text_44;              /*  44: catalog heading text */
    void* data;                 /*  48: value buffer the fetch fills */
    char* text_52;              /*  52: catalog comment */
    int32_t* indicator;         /*  56: -1 null, else the value's length */
    int32_t indicator_size;     /*  60 */
    char* format;               /*  64: display format name, then its text */
    int32_t large_value;        /*  68: 1 for a long text or blob read in pieces */
    int32_t alignment;          /*  72: catalog justification, 23 left, 24 right, 25 centre */
    int32_t letter_case;        /*  76: catalog case, 27 upper, 28 lower */
    char* text_80;              /*  80: catalog validation rule name */
    char* text_84;              /*  84: catalog initial value */
    int32_t word_88;            /*  88 */
    int32_t has_length;         /*  92 */
    int32_t bitmap;             /*  96: catalog flag, the value names a picture */
    struct DBI_TABLE* table_record; /* 100: shared by the columns of one table */
    uint8_t reserved_104[8];
    int32_t word_112;           /* 112: 4 in records built by the grid engine */
    int32_t word_116;           /* 116 */
    uint8_t reserved_120[2];
    int32_t word_122;           /* 122 */
    char table[129];            /* 126 */
    uint8_t reserved_255[4];
    char* text_259;             /* 259 */
    uint8_t reserved_263[8];
    char* text_271;             /* 271: catalog edit-style name */
    char* tag;                  /* 275: catalog tag text */
    char* text_279;             /* 279 */
    uint8_t reserved_283[8];
    int32_t by_reference;       /* 291 */
    uint8_t reserved_295[8];
    char* text_303;             /* 303 */
    int32_t display_height;     /* 307: catalog, 1/64 of the screen font's height; 0 none */
    int32_t display_width;      /* 311: catalog, 1/32 of the screen font's average width; 0 none */
    int32_t label_position;     /* 315: catalog, 23 left, 24 right, 25 centre */
    int32_t heading_position;   /* 319: catalog, 23 left, 24 right, 25 centre */
    int32_t identity;           /* 323: the database generates the value */
    int32_t computed;           /* 327: an expression of the select list, not a column */
    uint8_t reserved_331[34];
} DBI_COLUMN;

/* Table record: 559 bytes. */
typedef struct DBI_TABLE {
    char name[129];             /*   0 */
    int32_t value_129;          /* 129 */
    char* owner;                /* 133 */
    int32_t value_137;          /* 137 */
    char* text_141;             /* 141: catalog comment of the table */
    int32_t value_145;          /* 145 */
    int32_t index_count;        /* 149 */
    DBI_FONT data_font;         /* 153: catalog fonts of the table's columns */
    DBI_FONT heading_font;      /* 213 */
    DBI_FONT label_font;        /* 273 */
    shlist* column_list;        /* 333 */
    shlist* index_list;         /* 337 */
    void* owned_341;            /* 341 */
    uint8_t reserved_345[4];
    void* primary_key;          /* 349: 426-byte key record */
    shlist* foreign_keys;       /* 353 */
    uint8_t reserved_357[130];
    int32_t columns_only;       /* 487: non-zero stops the explode after the columns */
    int32_t value_491;          /* 491 */
    int32_t unique_by_driver;   /* 495 */
    int32_t value_499;          /* 499 */
    int32_t value_503;          /* 503 */
    uint8_t reserved_507[4];
    char* text_511;             /* 511 */
    uint8_t reserved_515[44];
} DBI_TABLE;

/* Index entry: 412 bytes, one per index of a table (request 10 makes the list, request 11 fills
 * the key columns). The key columns are named by their 1-based positions in the table record's
 * column list. */
#define DBI_KEY_MAX_COLUMNS 32
typedef struct DBI_INDEX {
    char name[129];                       /*   0 */
    int32_t column_count;                 /* 129 */
    int32_t columns[DBI_KEY_MAX_COLUMNS]; /* 133 */
    int32_t value_261;                    /* 261: 1 */
    int32_t unique;                       /* 265: non-zero for a unique index */
    char byte_269;                        /* 269 */
    uint8_t reserved_270[3];
    struct DBI_TABLE* table; /* 273: the table record */
    uint8_t reserved_277[4];
    char owner[129]; /* 281 */
    char primary;    /* 410: 'Y' for the primary key's index */
    uint8_t reserved_411;
} DBI_INDEX;

/* Key record: 426 bytes, the primary key of a table (request 199, or made from its index). */
typedef struct DBI_KEY {
    char name[129];                       /*   0 */
    int32_t column_count;                 /* 129 */
    int32_t columns[DBI_KEY_MAX_COLUMNS]; /* 133 */
    struct DBI_TABLE* table;              /* 261 */
    char owner[129];                      /* 265 */
    char byte_394;                        /* 394: the index's byte 269 */
    uint8_t reserved_395[31];
} DBI_KEY;

/* Foreign-key entry (request 200): the key record of the referencing columns, then the table it
 * refers to and the positions of the referenced columns among that table's columns. */
typedef struct DBI_FOREIGN_KEY {
    DBI_KEY key;                                     /*   0 */
    char referenced_table[129];                      /* 426 */
    char referenced_owner[129];                      /* 555 */
    char referenced_key[129];                        /* 684: the referenced key's name, if known */
    int32_t referenced_columns[DBI_KEY_MAX_COLUMNS]; /* 813 */
} DBI_FOREIGN_KEY;

/* Bind record of embedded fetches: 68 bytes. */
typedef struct DBI_BIND {
    void* data;                 /*  0 */
    int32_t* indicator;         /*  4: -1 null */
    int32_t length;             /*  8: at least 40 */
    int32_t type;               /* 12: driver type code */
    uint8_t driver[52];         /* 16: the driver's select information */
} DBI_BIND;

/* Bound parameter record: 98 bytes (requests 224, 243-246). */
typedef struct DBI_PARAM {
    void* value;                /*  0 */
    int32_t indicator;          /*  4: -1 null, else 0 or the text length */
    int32_t length;             /*  8: text length */
    int32_t reserved_12;
    int32_t type;               /* 16: 2 text, else the bind type code */
    int32_t native_type;        /* 20 */
    char name[46];              /* 24: the marker's name */
    int32_t precision;          /* 70 */
    int32_t scale;              /* 74 */
    int32_t buffer_size;        /* 78 */
    int32_t max_length;         /* 82 */
    uint8_t reserved_86[12];
} DBI_PARAM;

/* Entry of the DBMS's data type list (request 252). */
typedef struct DBI_TYPE_ENTRY {
    char name[129];             /*   0 */
    int32_t native_type;        /* 129 */
    int32_t type;               /* 133: column type code */
    int32_t takes_length;       /* 137 */
    int32_t takes_scale;        /* 141 */
} DBI_TYPE_ENTRY;

/* Procedure entry of the procedure list (request 73). */
typedef struct DBI_PROC_ENTRY {
    char name[260];             /*   0 */
    char* owner;                /* 260 */
    uint8_t reserved_264[12];
    int32_t type;               /* 276: result type code */
    int32_t is_function;        /* 280 */
    char* text_284;             /* 284 */
} DBI_PROC_ENTRY;

/* Entry of the catalog hashes (validation rules, display formats, edit styles), keyed by name,
 * several per name in catalog order: 58 bytes. */
typedef struct DBI_CATALOG_ENTRY {
    char* name;                 /*  0 */
    char* value;                /*  4 */
    int32_t type;               /*  8: the style's kind in the first entry of an edit style */
    uint8_t reserved_12[4];
    int32_t flags;              /* 16 */
    uint8_t reserved_20[2];
    char* option;               /* 22: the entry's option text */
    uint8_t reserved_26[32];
} DBI_CATALOG_ENTRY;

/* The edit-style record of DBI_EditStyleInfo: 72 bytes. */
typedef struct DBI_EDIT_STYLE {
    uint8_t reserved_0[4];
    int32_t flags;              /*  4 */
    char* code_table;           /*  8: code table or value text */
    char* grid_name;            /* 12 */
    char* data_column;          /* 16: also the spin range of an edit mask */
    char* display_column;       /* 20 */
    char* format;               /* 24: display format or mask */
    char name[31];              /* 28 */
    int32_t second_format;      /* 59 */
    int16_t number_63;          /* 63 */
    int16_t limit;              /* 65 */
    char flag_char;             /* 67 */
    int16_t mask_kind;          /* 68 */
    int16_t number_70;          /* 70 */
} DBI_EDIT_STYLE;

/* One statement line of syntax_lines, appended by a driver's definition requests (139 create,
 * 148 drop, 140 index, 45 attributes); its first field is the statement's text. */
typedef struct DBI_SYNTAX_LINE {
    char* text;
} DBI_SYNTAX_LINE;

/* One DBParm item: 44 bytes. */
typedef struct DBI_PARM {
    char* name;
    char* text;                 /* null unless the value was quoted (or a plain word) */
    int32_t number;
    uint8_t reserved[32];
} DBI_PARM;

#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(DBI_SESSION) == 636, "driver session block");
static_assert(offsetof(DBI_SESSION, request) == 255 && offsetof(DBI_SESSION, status) == 259 &&
                  offsetof(DBI_SESSION, native_handle) == 263 && offsetof(DBI_SESSION, answer) == 267 &&
                  offsetof(DBI_SESSION, entry) == 271 && offsetof(DBI_SESSION, module) == 275 &&
                  offsetof(DBI_SESSION, dbms) == 279,
              "block head");
static_assert(offsetof(DBI_SESSION, login_b) == 407 && offsetof(DBI_SESSION, login_a) == 411 &&
                  offsetof(DBI_SESSION, login_c) == 415 && offsetof(DBI_SESSION, arg_text) == 419 &&
                  offsetof(DBI_SESSION, connect_a) == 423 && offsetof(DBI_SESSION, connect_c) == 427 &&
                  offsetof(DBI_SESSION, connect_b) == 431 && offsetof(DBI_SESSION, connect_d) == 435 &&
                  offsetof(DBI_SESSION, dbparm) == 439,
              "block texts");
static_assert(offsetof(DBI_SESSION, arg_int) == 443 && offsetof(DBI_SESSION, arg_ptr) == 447 &&
                  offsetof(DBI_SESSION, arg_4) == 451 && offsetof(DBI_SESSION, arg_8) == 467 &&
                  offsetof(DBI_SESSION, columns) == 471 && offsetof(DBI_SESSION, select_count) == 475 &&
                  offsetof(DBI_SESSION, select_buffer) == 479 && offsetof(DBI_SESSION, arg_name) == 483 &&
                  offsetof(DBI_SESSION, arg_owner) == 487 && offsetof(DBI_SESSION, format_hash) == 491 &&
                  offsetof(DBI_SESSION, editstyle_hash) == 499 && offsetof(DBI_SESSION, return_code) == 503 &&
                  offsetof(DBI_SESSION, storage) == 507 && offsetof(DBI_SESSION, work) == 511 &&
                  offsetof(DBI_SESSION, syntax_lines) == 515,
              "block arguments");
static_assert(offsetof(DBI_SESSION, data_source) == 519 && offsetof(DBI_SESSION, open_cursor) == 527 && offsetof(DBI_SESSION, no_delimit) == 538 &&
                  offsetof(DBI_SESSION, blob_io) == 541 && offsetof(DBI_SESSION, return_data) == 542 &&
                  offsetof(DBI_SESSION, extra_text) == 546 && offsetof(DBI_SESSION, prompt) == 550 &&
                  offsetof(DBI_SESSION, no_catalog) == 551 && offsetof(DBI_SESSION, flags) == 552 &&
                  offsetof(DBI_SESSION, subpool) == 556 && offsetof(DBI_SESSION, sql_cache) == 560 &&
                  offsetof(DBI_SESSION, parent) == 564 && offsetof(DBI_SESSION, type_list) == 568 &&
                  offsetof(DBI_SESSION, describing_proc) == 572 && offsetof(DBI_SESSION, no_log) == 574,
              "block state");
static_assert(offsetof(DBI_SESSION, commit_on_disconnect) == 577 && offsetof(DBI_SESSION, quote_char) == 578 &&
                  offsetof(DBI_SESSION, cache_seconds) == 579 && offsetof(DBI_SESSION, cache_time) == 583 &&
                  offsetof(DBI_SESSION, cache_file) == 587 && offsetof(DBI_SESSION, owner_session) == 591 &&
                  offsetof(DBI_SESSION, blob_session) == 595 && offsetof(DBI_SESSION, work2) == 610 &&
                  offsetof(DBI_SESSION, server_controlled) == 616 &&
                  offsetof(DBI_SESSION, use_context_object) == 620 && offsetof(DBI_SESSION, reserved_624) == 624 &&
                  offsetof(DBI_SESSION, state) == 628 && offsetof(DBI_SESSION, dq_literals) == 632,
              "block tail");
static_assert(sizeof(DBI_COLUMN) == 365, "column record");
static_assert(offsetof(DBI_COLUMN, length) == 16 && offsetof(DBI_COLUMN, native_type) == 20 &&
                  offsetof(DBI_COLUMN, type) == 24 && offsetof(DBI_COLUMN, scale) == 32 &&
                  offsetof(DBI_COLUMN, nulls) == 40 && offsetof(DBI_COLUMN, format) == 64 &&
                  offsetof(DBI_COLUMN, has_length) == 92 && offsetof(DBI_COLUMN, table_record) == 100 &&
                  offsetof(DBI_COLUMN, word_112) == 112 && offsetof(DBI_COLUMN, word_122) == 122 &&
                  offsetof(DBI_COLUMN, table) == 126 && offsetof(DBI_COLUMN, text_259) == 259 &&
                  offsetof(DBI_COLUMN, by_reference) == 291 && offsetof(DBI_COLUMN, text_303) == 303 &&
                  offsetof(DBI_COLUMN, alignment) == 72 && offsetof(DBI_COLUMN, letter_case) == 76 &&
                  offsetof(DBI_COLUMN, bitmap) == 96 && offsetof(DBI_COLUMN, text_271) == 271 &&
                  offsetof(DBI_COLUMN, tag) == 275 && offsetof(DBI_COLUMN, display_height) == 307 &&
                  offsetof(DBI_COLUMN, display_width) == 311 && offsetof(DBI_COLUMN, label_position) == 315 &&
                  offsetof(DBI_COLUMN, heading_position) == 319 && offsetof(DBI_COLUMN, identity) == 323 &&
                  offsetof(DBI_COLUMN, computed) == 327,
              "column record fields");
static_assert(sizeof(DBI_FONT) == 60 && offsetof(DBI_FONT, weight) == 16 && offsetof(DBI_FONT, face) == 28,
              "catalog font");
static_assert(sizeof(DBI_TABLE) == 559, "table record");
static_assert(offsetof(DBI_TABLE, owner) == 133 && offsetof(DBI_TABLE, index_count) == 149 &&
                  offsetof(DBI_TABLE, data_font) == 153 && offsetof(DBI_TABLE, heading_font) == 213 &&
                  offsetof(DBI_TABLE, label_font) == 273 &&
                  offsetof(DBI_TABLE, column_list) == 333 && offsetof(DBI_TABLE, primary_key) == 349 &&
                  offsetof(DBI_TABLE, foreign_keys) == 353 && offsetof(DBI_TABLE, columns_only) == 487 &&
                  offsetof(DBI_TABLE, value_503) == 503 && offsetof(DBI_TABLE, text_511) == 511,
              "table record fields");
static_assert(sizeof(DBI_INDEX) == 412 && offsetof(DBI_INDEX, column_count) == 129 &&
                  offsetof(DBI_INDEX, columns) == 133 && offsetof(DBI_INDEX, value_261) == 261 &&
                  offsetof(DBI_INDEX, unique) == 265 && offsetof(DBI_INDEX, byte_269) == 269 &&
                  offsetof(DBI_INDEX, table) == 273 && offsetof(DBI_INDEX, owner) == 281 &&
                  offsetof(DBI_INDEX, primary) == 410,
              "index entry");
static_assert(sizeof(DBI_KEY) == 426 && offsetof(DBI_KEY, column_count) == 129 &&
                  offsetof(DBI_KEY, columns) == 133 && offsetof(DBI_KEY, table) == 261 &&
                  offsetof(DBI_KEY, owner) == 265 && offsetof(DBI_KEY, byte_394) == 394,
              "key record");
static_assert(sizeof(DBI_FOREIGN_KEY) == 941 && offsetof(DBI_FOREIGN_KEY, referenced_table) == 426 &&
                  offsetof(DBI_FOREIGN_KEY, referenced_owner) == 555 &&
                  offsetof(DBI_FOREIGN_KEY, referenced_key) == 684 &&
                  offsetof(DBI_FOREIGN_KEY, referenced_columns) == 813,
              "foreign-key entry");
static_assert(sizeof(DBI_BIND) == 68 && offsetof(DBI_BIND, type) == 12, "bind record");
static_assert(sizeof(DBI_PARAM) == 98 && offsetof(DBI_PARAM, type) == 16 && offsetof(DBI_PARAM, name) == 24 &&
                  offsetof(DBI_PARAM, precision) == 70 && offsetof(DBI_PARAM, buffer_size) == 78 &&
                  offsetof(DBI_PARAM, max_length) == 82,
              "parameter record");
static_assert(sizeof(DBI_TYPE_ENTRY) == 145 && offsetof(DBI_TYPE_ENTRY, type) == 133 &&
                  offsetof(DBI_TYPE_ENTRY, takes_scale) == 141,
              "type-list entry");
static_assert(offsetof(DBI_PROC_ENTRY, owner) == 260 && offsetof(DBI_PROC_ENTRY, type) == 276 &&
                  offsetof(DBI_PROC_ENTRY, is_function) == 280 && offsetof(DBI_PROC_ENTRY, text_284) == 284,
              "procedure entry");
static_assert(sizeof(DBI_PARM) == 44, "DBParm item");
static_assert(sizeof(DBI_CATALOG_ENTRY) == 58 && offsetof(DBI_CATALOG_ENTRY, flags) == 16 &&
                  offsetof(DBI_CATALOG_ENTRY, option) == 22,
              "catalog hash entry");
static_assert(sizeof(DBI_EDIT_STYLE) == 72 && offsetof(DBI_EDIT_STYLE, name) == 28 &&
                  offsetof(DBI_EDIT_STYLE, second_format) == 59 && offsetof(DBI_EDIT_STYLE, limit) == 65 &&
                  offsetof(DBI_EDIT_STYLE, flag_char) == 67 && offsetof(DBI_EDIT_STYLE, mask_kind) == 68 &&
                  offsetof(DBI_EDIT_STYLE, number_70) == 70,
              "edit-style record");
#endif

/* The request codes, once: (code, name). */
#define DBI_REQUEST_TABLE(X)                                                                       \
    X(1, COMMIT) X(2, PREPARE_IMMEDIATE) X(3, CONNECT) X(4, DISCONNECT) X(5, EXECUTE_IMMEDIATE)   \
    X(6, ROLLBACK) X(7, DATABASE_LIST) X(8, TABLE_LIST) X(9, TABLE_COLUMNS) X(10, TABLE_INDEXES)  \
    X(11, INDEX_COLUMNS) X(19, 19) X(21, PREPARE) X(22, DESCRIBE) X(23, FETCH_NEXT) X(25, BIND)   \
    X(26, BOUND) X(30, PROC_DESCRIBE) X(35, LOGIN) X(38, ROWS) X(45, 45) X(49, DATE_LITERAL)      \
    X(52, CURSOR_BEGIN) X(53, SELECT_COUNT) X(54, SELECT_INFO) X(55, BIND_SELECT)                 \
    X(56, RUNTIME_FETCH) X(57, DRIVER_OBJECTS) X(58, START_TRAN) X(60, 60) X(61, UNIQUE_KEY)      \
    X(64, COLUMN_INFO) X(67, DIALOG_CONNECT) X(70, TABLE_INFO) X(71, CANCEL) X(73, PROC_LIST)     \
    X(74, PROC_TEXT) X(75, PROC_PREPARE) X(76, PARSE) X(84, OUTER_JOIN) X(86, ATTR_86)            \
    X(88, RUNTIME_EXECUTE) X(89, FORMAT_HASH) X(90, VALID_HASH) X(94, 94) X(95, CAN_POSITIONED)   \
    X(96, NEXT_RESULT_SET) X(97, VIEW_TEXT) X(98, EXEC_PLAN) X(99, TIMESTAMP)                     \
    X(101, CASE_SENSITIVE) X(102, EXECUTE) X(106, SYSTEM_DATABASE_LIST)                           \
    X(109, CAN_DESCRIBE_EXTRA) X(110, DESCRIBE_EXTRA) X(111, COLUMN_TABLE) X(112, CURSOR_SHARES)  \
    X(113, CURSOR_CONNECTED) X(116, CURSOR_ATTACH) X(117, FETCH_NEXT_ALT) X(120, READ_BLOB)       \
    X(121, WRITE_BLOB) X(132, 132) X(136, 136) X(139, 139) X(140, 140) X(148, 148)                \
    X(157, DEFER_DESCRIBE) X(158, CAN_FETCH_FIRST) X(159, CAN_FETCH_PRIOR) X(163, CAN_FETCH_LAST) \
    X(164, FETCH_FIRST) X(165, FETCH_PRIOR) X(166, FETCH_RANDOM) X(167, FETCH_RELATIVE)           \
    X(168, FETCH_LAST) X(169, MAX_STRING) X(170, NEW_DBPARM) X(171, CONNECTED) X(172, DELIMIT)    \
    X(175, NEEDS_EXECUTE) X(176, CAN_DESCRIBE_INPUT) X(177, CAN_DESCRIBE_OUTPUT)                  \
    X(178, DESCRIBE_INPUT) X(179, DESCRIBE_OUTPUT) X(180, MARKER_TEXT) X(182, TABLE_NO_INDEX)     \
    X(184, 184) X(185, 185) X(186, 186) X(190, 190) X(194, 194) X(195, 195) X(199, PRIMARY_KEY)   \
    X(200, FOREIGN_KEYS) X(201, FK_OPTIONS) X(203, CAN_CURSOR_SESSION) X(204, SHARE_CONNECTION)   \
    X(205, CREATE_PK_SYNTAX) X(206, ALTER_PK_SYNTAX) X(207, 207) X(208, CREATE_FK_SYNTAX)         \
    X(209, ALTER_FK_SYNTAX) X(210, PK_REFERENCES) X(215, EDITSTYLE_HASH) X(217, EDIT_UPDATE)      \
    X(219, TERMINATE) X(221, DECIMAL_LITERALS) X(222, DECIMAL_LITERAL) X(223, BIND_STYLE)         \
    X(224, PREPARE_PARMS) X(226, DB_HANDLE) X(232, 232) X(238, 238) X(239, 239) X(240, 240)       \
    X(241, 241) X(242, 242) X(243, 243) X(244, 244) X(245, 245) X(246, 246) X(247, 247)           \
    X(248, RPC) X(249, 249) X(250, NUMERIC_LITERALS) X(251, DOUBLE_LITERAL) X(252, 252)           \
    X(253, 253) X(267, 267) X(269, 269) X(272, 272) X(274, 274) X(275, 275) X(276, IDENTITY)      \
    X(277, 277) X(278, 278) X(289, 289) X(290, 290) X(291, NUMERIC_LITERAL) X(292, 292)           \
    X(294, REUSABLE_AFTER_FAILURE) X(295, 295) X(296, SERVER_TRANSACTIONS)                        \
    X(297, PROC_BIND_STYLE) X(342, POOL_REUSE) X(343, POOL_RETURN)                                \
    X(344, CAN_IDENTIFY_SYSTEM_PROCS)

typedef enum DBI_REQUEST {
#define DBI_REQUEST_ENUM(code, name) DBIREQ_##name = code,
    DBI_REQUEST_TABLE(DBI_REQUEST_ENUM)
#undef DBI_REQUEST_ENUM
} DBI_REQUEST;

/* Driver type codes the system interprets (every other code counts as string). */
enum {
    DBI_TYPE_STRING = 1, DBI_TYPE_TEXT = 2, DBI_TYPE_DOUBLE = 3, DBI_TYPE_DECIMAL = 4,
    DBI_TYPE_LONG = 5, DBI_TYPE_INTEGER = 6, DBI_TYPE_DATE = 7, DBI_TYPE_TIME = 8,
    DBI_TYPE_DATETIME = 9, DBI_TYPE_INTEGER2 = 11, DBI_TYPE_BLOB = 15, DBI_TYPE_BOOLEAN = 16,
    DBI_TYPE_DOUBLE2 = 17, DBI_TYPE_TIMESTAMP = 18, DBI_TYPE_UINT = 19, DBI_TYPE_ULONG = 20,
    DBI_TYPE_REAL = 21, DBI_TYPE_LONG2 = 22, DBI_TYPE_LONGLONG = 23
};

QW_EXTERN_C_END

#endif
