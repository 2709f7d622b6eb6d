/* The recording test driver qwTST90.dll (database kind "TST"): it records every request with a
 * copy of the block and of its texts, and answers each request code as a test scripted it.
 * Tests reach its entries with GetProcAddress on the loaded library. */
#ifndef QW_STANDINS_DB_RECORDING_DRIVER_H
#define QW_STANDINS_DB_RECORDING_DRIVER_H

#include "database/dbi/dbi.h"

QW_EXTERN_C_BEGIN

/* The texts a record keeps, by index. */
enum TST_TEXT {
    TST_ARG_TEXT, TST_LOGIN_A, TST_LOGIN_B, TST_LOGIN_C, TST_CONNECT_A, TST_CONNECT_B, TST_CONNECT_C,
    TST_CONNECT_D, TST_DBPARM, TST_ARG_NAME, TST_ARG_OWNER, TST_TEXT_COUNT
};
#define TST_TEXT_SIZE 512

typedef struct TST_RECORD {
    DBI_SESSION block;                          /* the block as the request arrived */
    const DBI_SESSION* address;                 /* the block's address */
    char text[TST_TEXT_COUNT][TST_TEXT_SIZE];   /* copies of the texts the block pointed to */
    unsigned char present[TST_TEXT_COUNT];      /* 0 where the pointer was null */
} TST_RECORD;

/* A scripted answer runs after the driver stored status 0, return code 0, answer 0 and an empty
 * message; it may change anything in the block. */
typedef void(QWAPI* TST_HANDLER)(DBI_SESSION* session);

void QWAPI QW_DB_Rout(DBI_SESSION* session);
/* Forgets every record and every scripted answer. */
void QWAPI TST_Reset(void);
long QWAPI TST_RecordCount(void);
/* The record of call index (0 first), null past the end. */
const TST_RECORD* QWAPI TST_Record(long index);
/* Scripted outcome of a request code, applied at every call of it until reset. */
void QWAPI TST_SetAnswer(long request, long status, long return_code, uintptr_t answer, const char* message);
/* Scripted handler of a request code (null removes it); runs after the scripted outcome. */
void QWAPI TST_SetHandler(long request, TST_HANDLER handler);

QW_EXTERN_C_END

#endif
