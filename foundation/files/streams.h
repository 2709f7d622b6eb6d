/* Buffered transfer over an OLE stream, as the grid's row-data streams use it: the caller gives a
 * locked global block (64000 bytes) and zeroes the counters; reads refill the block from the
 * stream, writes go out whenever the block is full. */
#ifndef QW_FOUNDATION_FILES_STREAMS_H
#define QW_FOUNDATION_FILES_STREAMS_H

#include <objidl.h>
#include "foundation/qwapi.h"

QW_EXTERN_C_BEGIN

#define OS_STG_TRANSFER_SIZE 64000

typedef struct OS_STG_TRANSFER {
    unsigned char* buffer;      /* the caller's block */
    IStream* stream;
    unsigned long available;    /* reading: bytes in the block; writing: bytes waiting */
    unsigned long position;     /* reading: the next byte of the block */
    unsigned long buffer_size;  /* the block's size; 0 means OS_STG_TRANSFER_SIZE */
} OS_STG_TRANSFER;

/* Up to n bytes into buffer; answers the bytes read (fewer at the stream's end, 0 there). */
unsigned long QWAPI osStgFileRead(OS_STG_TRANSFER* transfer, void* buffer, unsigned long n);
/* Buffers n bytes: answers n, or 0 when a full block cannot be written. Null data writes out what
 * is waiting and answers 1 (0 when that fails). */
unsigned long QWAPI osStgFileWrite(OS_STG_TRANSFER* transfer, const void* data, unsigned long n);

QW_EXTERN_C_END

#endif
