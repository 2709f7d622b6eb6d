/* The fixed head of the session record (obthis), the only part of it that code outside
 * qwcore may read directly: the grid engine takes the interpreter context, the storage
 * context and the security word from these offsets. Everything behind offset 16 is private
 * to qwcore and reached through calls. Relies on nothing but the C compiler. */
#ifndef QW_OBJECTS_OBTHIS_HEAD_H
#define QW_OBJECTS_OBTHIS_HEAD_H

#include <stddef.h>

#ifdef __cplusplus
struct obthis;
struct qwstg_context;
#endif

/* Offsets of the four head fields; fixed for good because other libraries read them. */
#define OBTHIS_OFFSET_SELF 0     /* the record's own address (identity check) */
#define OBTHIS_OFFSET_LINK 4     /* runtime-context link: the session built-ins make their calls on */
#define OBTHIS_OFFSET_STORAGE 8  /* the session's storage context */
#define OBTHIS_OFFSET_SECURITY 12 /* security word: non-zero in a secured runtime session */
#define OBTHIS_HEAD_SIZE 16

/* Bits of the security word (a secured session has any bit set). */
#define OB_SECURE_NO_ERROR_BOX_0 0x00000001u /* bits 0 and 2 of the root's word: no error box */
#define OB_SECURE_NO_GRID_DB_PRINT 0x00000004u /* grid database and print built-ins refused */
#define OB_SECURE_NO_INTERNET 0x00000008u    /* the "Internet" service refused */
#define OB_SECURE_NO_PRINT_CANCEL 0x00000040u /* PrintCancel refused */
#define OB_SECURE_MODE_ALL 0xFFFFFF9Fu       /* secure mode: every bit but 0x60 */
#define OB_SECURE_PLUGIN 0xFFFFFFBFu         /* the plug-in's word */

#ifdef __cplusplus
/* The head as a record, for readers in other libraries. qwcore's obthis begins with the same
 * four fields (checked there). */
struct OB_THIS_HEAD {
    obthis* self;
    obthis* link;
    qwstg_context* storage;
    unsigned long security;
};
static_assert(offsetof(OB_THIS_HEAD, self) == OBTHIS_OFFSET_SELF, "obthis head: self");
static_assert(offsetof(OB_THIS_HEAD, link) == OBTHIS_OFFSET_LINK, "obthis head: link");
static_assert(offsetof(OB_THIS_HEAD, storage) == OBTHIS_OFFSET_STORAGE, "obthis head: storage");
static_assert(offsetof(OB_THIS_HEAD, security) == OBTHIS_OFFSET_SECURITY, "obthis head: security");
static_assert(sizeof(OB_THIS_HEAD) == OBTHIS_HEAD_SIZE, "obthis head: size");
#endif

#endif
