/* Byte order of stored forms. Stored forms are little-endian, so on this platform the native-data
 * flag is 1 and the record loop does nothing; the single swaps serve data that arrives flagged as
 * the other order. Each swap works in place on a possibly unaligned field and answers the address
 * behind it. */
#ifndef QW_FOUNDATION_BYTEORDER_H
#define QW_FOUNDATION_BYTEORDER_H

#include "foundation/qwapi.h"
#include "foundation/records.h"

QW_EXTERN_C_BEGIN

void* QWAPI shFlipShort(void* field);
void* QWAPI shFlipLong(void* field);
void* QWAPI shFlipTimeT(void* field);      /* 32-bit time value */
void* QWAPI shFlipDouble(void* field);     /* 8 bytes */
/* The seven words of the decimal, each swapped; the pad word stays. */
void* QWAPI shFlipSHDEC(PSH_DEC* value);
/* The microseconds and the year (the byte fields need no swap); flag is not used. */
void* QWAPI shFlipSHTime(PSH_TIME* value, int flag);

typedef void(QWAPI* SH_FLIP_FN)(void* record, int direction);
/* Does nothing on this platform. */
void QWAPI shFlipDataLoopNative(void* records, SH_FLIP_FN routine, long count, int direction);
/* The process-wide native-data flag, 1 at start. */
void QWAPI shSetFlipDataNative(int flag);
int QWAPI shGetFlipDataNative(void);

QW_EXTERN_C_END

#endif
