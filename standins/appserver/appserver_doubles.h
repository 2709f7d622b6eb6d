/* Test doubles of the application server's two libraries that the grid engine loads by name:
 * the dispatcher (libzordispatch.dll: the result calls) and the client library (libzorcs.dll: the
 * decimal conversion). Each records every call as one line of text; tests reach the records and
 * the scripted answers with GetProcAddress on the loaded library. Every entry is __stdcall. */
#ifndef QW_STANDINS_APPSERVER_APPSERVER_DOUBLES_H
#define QW_STANDINS_APPSERVER_APPSERVER_DOUBLES_H

#include <stdint.h>
#include "foundation/qwapi.h"

/* The success answer of the result calls. */
#define ZOR_SUCCEED 1000

/* The client library's format record, 172 bytes. */
typedef struct ZOR_CS_FORMAT {
    char name[132];
    int32_t name_length, type, format, max_length, scale, precision, status, count, user_type;
    void* locale;
} ZOR_CS_FORMAT;

QW_EXTERN_C_BEGIN

/* ---- libzordispatch.dll: the result interface as the grid engine calls it. */
long QWAPI ZorInZorvan(void);
long QWAPI ZorBeginResults(long columns);
long QWAPI ZorDescribeCol(long column, long zero, const char* name, long type, long length, long precision,
                          long scale, long one);
long QWAPI ZorBindCol(long column, long zero, long type, void* data, long length, int32_t* data_length,
                      int16_t* indicator);
long QWAPI ZorSendData(void);
long QWAPI ZorEndResults(long rows);
/* The test's side: forget every record and answer; whether the process is inside the server
 * (0 until set); the number of the ZorSendData call (1 first) that fails, 0 for none; the calls
 * recorded so far, one line each. */
void QWAPI ZorTest_Reset(void);
void QWAPI ZorTest_SetInside(long inside);
void QWAPI ZorTest_FailSendAt(long call);
const char* QWAPI ZorTest_Log(void);
/* The current client's user name and password (buffer, its size, out length): the answer the test
 * set (ZOR_SUCCEED gives the texts; 0 until set). */
long QWAPI ZorGetUserName(char* buffer, long size, long* length);
long QWAPI ZorGetPassword(char* buffer, long size, long* length);
void QWAPI ZorTest_SetCredentials(const char* user, const char* password, long answer);

/* ---- libzorcs.dll: the context and the conversion. The double writes "precision,scale:text"
 * into the 35-byte destination, or "bad format" when a format record is not the one expected. */
long QWAPI cs_ctx_global(long version, void** context);
long QWAPI cs_convert(void* context, ZOR_CS_FORMAT* source_format, void* source, ZOR_CS_FORMAT* destination_format,
                      void* destination, void* reserved);

QW_EXTERN_C_END

#ifdef __cplusplus
static_assert(sizeof(ZOR_CS_FORMAT) == 172, "client format record");
#endif

#endif
