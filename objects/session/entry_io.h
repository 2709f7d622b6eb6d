/* Stored forms inside a library entry, as seen from a session: the status codes of group
 * reading and writing, the byte-order layouts of stored records (one table per record kind,
 * from which the swap routines are derived), taking records from the session's read buffer
 * and appending them to the entry open for writing (ob_write).
 *
 * A session has at most one entry open. Reading: whoever opens the entry reads it whole into
 * read_buffer/read_len and sets read_pos to 0; the readers then take records one after the
 * other. Writing: whoever opens the entry for writing sets open_library and entry_write
 * (LMI_WriteEntry), and ob_write appends through them.
 *
 * Relies on the session record and the foundation's byte-order helpers. */
#ifndef QW_OBJECTS_SESSION_ENTRY_IO_H
#define QW_OBJECTS_SESSION_ENTRY_IO_H

#include "objects/session/session.h"

/* Status codes of reading and writing (kept in the session status word by the loader). */
enum {
    OB_IO_OK = 0,
    OB_IO_OPEN_FAILED = 1,   /* library or entry cannot be opened, or not read whole */
    OB_IO_BAD_TABLE = 2,     /* a table of the group cannot be read (damaged or short) */
    OB_IO_WRITE_FAILED = 3,  /* a write did not write all bytes */
    OB_IO_TOO_OLD = 5,
    OB_IO_NO_ENTRY = 6,
    OB_IO_WRONG_KIND = 7,
    OB_IO_CANNOT_CREATE = 10,
    OB_IO_NOT_LOADABLE = 14
};

/* Format versions of stored groups. */
#define OB_FORMAT_VERSION 0x000300C1ul          /* written by this system (196801) */
#define OB_FORMAT_FULL_READ_MIN 0x000300C1ul    /* a full read needs a version above 196800 */
#define OB_FORMAT_OLDEST 0x00010000ul           /* versions up to 0xFFFF are refused */
#define OB_FORMAT_OLD_GLBSYM_MAX 0x00030002ul   /* 10-byte global symbols up to here */
#define OB_FORMAT_POOL_NO_MAP_MAX 0x00030000ul  /* pool header of 4 bytes, no mapping area */
#define OB_FORMAT_POOL_OLD_MAP_MAX 0x00030010ul /* older mapping layout up to here */

/* One 16-, 32- or 64-bit field of a stored record that the byte-order routine swaps. */
struct OB_SWAP_FIELD {
    unsigned short offset;
    unsigned short width;
};

/* The stored layout of one record kind: its size and the fields that are swapped. */
struct OB_RECORD_LAYOUT {
    const char* name;
    unsigned long size;
    const OB_SWAP_FIELD* fields;
    unsigned long field_count;
};

/* Swaps every listed field of the record in place and answers the address behind it. Runs
 * unconditionally: the writers and readers below call it only while the process-wide
 * native-data flag (shGetFlipDataNative) is 0, which never happens on this platform. */
unsigned char* ob_flip_record(unsigned char* record, const OB_RECORD_LAYOUT& layout);

/* Copies the next record of the read buffer to `out` in native order and advances the read
 * position. 0 when the record would end beyond the buffer (the caller fails with
 * OB_IO_BAD_TABLE); nothing is copied then. */
int ob_take_record(obthis* s, void* out, const OB_RECORD_LAYOUT& layout);
/* The same for raw bytes (texts, data areas): no swapping. */
int ob_take_bytes(obthis* s, void* out, unsigned long length);
/* Bytes left in the read buffer behind the read position. */
unsigned long ob_read_remaining(const obthis* s);

/* Appends one record in stored byte order (the record is restored afterwards): 0 or the
 * ob_write status. */
long ob_write_record(obthis* s, void* record, const OB_RECORD_LAYOUT& layout);

QW_EXTERN_C_BEGIN

/* Appends `length` bytes to the entry open for writing: 0, or 3 when not all bytes were
 * written (traced "Failure writing library entry\n" at level 0). */
long QWAPI ob_write(obthis* s, const void* data, long length);

QW_EXTERN_C_END

#endif
